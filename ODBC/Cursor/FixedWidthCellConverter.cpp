/*
 * Reads a cell of the result's current row into a reusable source holder and converts it into a C
 * target in one step. The constructor makes the holder from the column's metadata, MakeConverter
 * pairs it with a target, and ConvertFixedWidthType refills and converts it for each cell. A
 * converter must therefore exist before the first conversion.
 */
#include "ODBC/Cursor/FixedWidthCellConverter.h"

#include "DSI/IColumn.h"
#include "DSI/IColumns.h"
#include "DSI/IConnection.h"
#include "DSI/IResult.h"
#include "ODBC/ODBCDiagnostics/DiagManager.h"
#include "Support/Assertions.h"
#include "Support/TypedDataWrapper/ConversionResult.h"
#include "Support/TypedDataWrapper/ISqlToCConverter.h"
#include "Support/TypedDataWrapper/SqlCData.h"
#include "Support/TypedDataWrapper/SqlCTypeMetadata.h"
#include "Support/TypedDataWrapper/SqlConverterFactory.h"
#include "Support/TypedDataWrapper/SqlData.h"
#include "Support/TypedDataWrapper/SqlDataFactory.h"

namespace Kelvo::ODBC
{
    namespace
    {
        // Takes the 1-based column number and looks up the 0-based index: column 3 reads index 2.
        // Column 0 has to be refused before the subtraction, since the cast would turn it into
        // 65535.
        Support::SqlTypeMetadata* FixedWidthSourceMetadata(DSI::IResult& in_result, std::uint16_t in_columnNumber)
        {
            DSI::IColumns* const columns = in_result.GetSelectColumns();
            KELVO_ASSERT(nullptr != columns);
            KELVO_ASSERT((0 < in_columnNumber) && (in_columnNumber <= columns->GetColumnCount()));
            Support::SqlTypeMetadata* const metadata =
                columns->GetColumn(static_cast<std::uint16_t>(in_columnNumber - 1))->GetMetadata();
            KELVO_ASSERT(nullptr != metadata);
            return metadata;
        }
    }

    // Members are initialised in the order the class declares them, so m_sourceMetadata has to
    // stay declared before m_source, which is created from it.
    FixedWidthCellConverter::FixedWidthCellConverter(
        DSI::IConnection& in_connection,
        DSI::IResult& in_result,
        DiagManager& in_diagManager,
        std::uint16_t in_columnNumber) :
        m_connection(in_connection),
        m_result(in_result),
        m_diagManager(in_diagManager),
        m_sourceMetadata(FixedWidthSourceMetadata(in_result, in_columnNumber)),
        m_source(in_connection.GetSqlDataFactory()->CreateNewSqlData(m_sourceMetadata)),
        m_columnIndex(static_cast<std::uint16_t>(in_columnNumber - 1))
    {
    }

    FixedWidthCellConverter::~FixedWidthCellConverter() = default;

    void FixedWidthCellConverter::MakeConverter(Support::SqlCData* in_target)
    {
        const TargetShape shape = ShapeOf(*in_target);
        // Build first, then swap: a refused pair leaves the converter as it was.
        std::unique_ptr<Support::ISqlToCConverter> converter =
            m_connection.GetSqlConverterFactory()->CreateNewSqlToCConverter(*m_source, *in_target, &m_diagManager);
        // The converter, target and shape have to change together: Prepare compares only the saved
        // shape to decide whether the converter still fits. The target is kept as a raw pointer
        // and must stay alive while conversions use it.
        m_converter = std::move(converter);
        m_target = in_target;
        m_targetCType = shape.m_cType;
        m_preparedShape = shape;
    }

    FixedWidthCellConverter::Outcome FixedWidthCellConverter::ConvertFixedWidthType(
        SQLLEN* out_octetLength,
        SQLLEN* out_indicator,
        std::int32_t in_rowNumber)
    {
        KELVO_ASSERT(nullptr != m_converter);

        // The holder still carries the previous row's state, so a NULL flag left there is cleared
        // before the result fills it.
        m_source->SetNull(false);
        const std::int64_t totalSourceLengthInBytes = m_result.RetrieveData(m_columnIndex, m_source.get(), std::uint64_t{0}, -1);
        KELVO_ASSERT((SQL_NO_TOTAL == totalSourceLengthInBytes) || (totalSourceLengthInBytes >= 0));

        const std::unique_ptr<Support::ConversionResult> result = m_converter->Convert(*m_source, *m_target);
        if (nullptr != result)
        {
            // Errors throw here; what returns was posted as a warning.
            result->Check(&m_diagManager, static_cast<std::int16_t>(m_columnIndex + 1), in_rowNumber, true);
        }

        // Written before the indicator because both pointers may name the same location: for a
        // NULL, SQL_NULL_DATA must be the value that remains.
        if (nullptr != out_octetLength)
        {
            // With 8 bytes reported, 8 held by the source and a converted length of 16, the
            // application gets 16. With 20 reported but 12 held, it gets SQL_NO_TOTAL, because the
            // converted length covers only part of the value.
            const std::int64_t converted = m_target->GetConvertedLength();
            // A negative converted length marks an overflow; the application never sees it
            // as a raw number.
            const bool unknown = (SQL_NO_TOTAL == totalSourceLengthInBytes) ||
                (totalSourceLengthInBytes > static_cast<std::int64_t>(m_source->GetLength())) || (converted < 0);
            *out_octetLength = unknown ? SQL_NO_TOTAL : static_cast<SQLLEN>(converted);
        }

        // NULL is judged on the target after the conversion, not on the source holder.
        if (!m_target->IsNull())
        {
            return (nullptr == result) ? CONVERTED : CONVERTED_WITH_WARNING;
        }
        if (nullptr == out_indicator)
        {
            // The octet length, if requested, has already been written by now, so the caller must
            // go by this outcome.
            return NULL_WITHOUT_INDICATOR;
        }
        *out_indicator = SQL_NULL_DATA;
        return CONVERTED;
    }
}
