#pragma once

#include <sql.h>
#include <sqlext.h>

#include <cstdint>
#include <memory>

#include "Support/TypedDataWrapper/SqlCData.h"
#include "Support/TypedDataWrapper/SqlCTypeMetadata.h"

namespace Kelvo::DSI
{
    class IConnection;
    class IResult;
}

namespace Kelvo::Support
{
    class ISqlToCConverter;
    class SqlCData;
    class SqlData;
    class SqlTypeMetadata;
}

namespace Kelvo::ODBC
{
    class DiagManager;

    /// Converts one cell of the current row whose target is written in one piece (numbers,
    /// dates, any value into a fixed-width C type): the whole value is read from the result
    /// and converted at once. The source holder is made once from the column's metadata; the
    /// converter is made again whenever the target changes (Prepare).
    class FixedWidthCellConverter
    {
    public:
        /// What ConvertFixedWidthType did.
        enum Outcome : std::int32_t
        {
            CONVERTED = 0,
            /// The value is NULL and there is no indicator to report it in.
            NULL_WITHOUT_INDICATOR = 1,
            /// Converted, and a warning (a truncation) was posted for the cell.
            CONVERTED_WITH_WARNING = 2
        };

        /// in_columnNumber counts from 1; the connection, result and diagnostics are borrowed
        /// and must outlive the converter.
        FixedWidthCellConverter(
            DSI::IConnection& in_connection,
            DSI::IResult& in_result,
            DiagManager& in_diagManager,
            std::uint16_t in_columnNumber);
        ~FixedWidthCellConverter();

        FixedWidthCellConverter(const FixedWidthCellConverter&) = delete;
        FixedWidthCellConverter& operator=(const FixedWidthCellConverter&) = delete;

        /// Binds the target (not owned) and makes a converter to it; a null target leaves
        /// everything as it was. The converter made last is kept while the target is the same
        /// holder with the same type, sizes, precision and scale (all a converter takes from
        /// it when made), so a column read row after row makes one. An unsupported pair
        /// throws.
        /// The kept converter's check is in line: a column read row after row calls this
        /// once per cell.
        void Prepare(Support::SqlCData* in_target)
        {
            if ((nullptr == in_target) || ((nullptr != m_converter) && (ShapeOf(*in_target) == m_preparedShape)))
            {
                return;
            }
            MakeConverter(in_target);
        }

        /// Reads the whole cell and converts it into the target. out_octetLength (may be
        /// null) gets the converted length, SQL_NO_TOTAL when the length is unknown;
        /// out_indicator (may be null, may be the same location) gets SQL_NULL_DATA for a
        /// NULL. Conversion errors throw, warnings are posted for in_rowNumber.
        Outcome ConvertFixedWidthType(SQLLEN* out_octetLength, SQLLEN* out_indicator, std::int32_t in_rowNumber);

        bool IsPrepared() const
        {
            return nullptr != m_converter;
        }

        std::int16_t GetTargetCType() const
        {
            return m_targetCType;
        }

    private:
        /// What a converter takes from its target when it is made.
        struct TargetShape
        {
            const Support::SqlCData* m_target = nullptr;
            const void* m_metadata = nullptr;
            std::int64_t m_bufferLength = 0;
            std::int32_t m_elementSize = 0;
            std::int16_t m_cType = SQL_C_DEFAULT;
            std::int16_t m_precision = 0;
            std::int16_t m_scale = 0;
            bool m_isFixedLength = false;

            bool operator==(const TargetShape&) const = default;
        };

        static TargetShape ShapeOf(Support::SqlCData& in_target)
        {
            const Support::SqlCTypeMetadata& metadata = *in_target.GetMetadata();
            return TargetShape{&in_target,
                               &metadata,
                               metadata.GetBufferLength(),
                               metadata.GetElementSize(),
                               metadata.GetCType(),
                               metadata.GetPrecision(),
                               metadata.GetScale(),
                               metadata.IsFixedLength()};
        }

        /// Makes the converter to in_target (not null) and keeps its shape.
        void MakeConverter(Support::SqlCData* in_target);

        DSI::IConnection& m_connection;
        DSI::IResult& m_result;
        DiagManager& m_diagManager;
        Support::SqlTypeMetadata* m_sourceMetadata;
        std::unique_ptr<Support::SqlData> m_source;
        Support::SqlCData* m_target = nullptr;
        std::unique_ptr<Support::ISqlToCConverter> m_converter;
        TargetShape m_preparedShape;
        /// Counted from 0, as the result numbers its columns.
        std::uint16_t m_columnIndex;
        std::int16_t m_targetCType = SQL_C_DEFAULT;
    };
}
