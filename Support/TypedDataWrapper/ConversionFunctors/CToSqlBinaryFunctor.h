#pragma once

#include <cstdint>
#include <type_traits>

#include "Support/TypedDataWrapper/ConversionFunctors/CToSqlCells.h"
#include "Support/TypedDataWrapper/ConversionFunctors/VekCToSqlConverter.h"
#include "Support/TypedDataWrapper/SqlConverterFactory.h"
#include "Support/TypedDataWrapper/TDWType.h"

namespace Kelvo::Support
{
    class IConversionFlagsSource;
    class IConversionListener;
    class SqlCTypeMetadata;
    class SqlTypeMetadata;

    /// A SQL_C_BINARY parameter taken as the value in its own form.
    ///
    /// Text and binary targets take the bytes unchanged, up to the column's byte limit (the
    /// column size in code units of the target encoding; 0: no limit), else 22001; a wide
    /// target refuses (22018) a byte count that is no whole number of its code units.
    ///
    /// Every other target takes the in-memory image of its value, little-endian, exactly its
    /// size (10 packed bytes for TIME), else 22003 kind 2. SQL_GUID also takes the 16-byte
    /// ODBC GUID. An image is checked after it is copied, since later operations trust the
    /// value's invariants: a BIT other than 0 or 1, an exact numeric whose word count,
    /// high words, exponent, sign or flag byte are out of their range, a date, time,
    /// timestamp or interval whose fields are not valid, a flag byte other than 0 or 1, and
    /// an invalid GUID give 22018 and write nothing. Padding bytes are stored as zeros.
    class CToSqlBinaryFunctorBase
    {
    public:
        CToSqlBinaryFunctorBase(TDWType in_target, const SqlTypeMetadata& in_targetMetadata);

        /// Text and binary targets: the value's length, at most the column's byte limit. The
        /// fixed targets: their value's size.
        std::uint32_t UpdateMaxTargetSize(std::int32_t in_sourceLength) noexcept;

        void operator()(
            const void* in_source,
            std::int32_t in_sourceLength,
            void* in_target,
            std::int32_t& io_targetLength,
            IConversionListener& in_listener);

    private:
        void CopyBytes(const void* in_source, std::int32_t in_sourceLength, void* in_target, std::int32_t& io_targetLength, IConversionListener& in_listener) const;

        void CopyImage(const void* in_source, std::int32_t in_sourceLength, void* in_target, std::int32_t& io_targetLength, IConversionListener& in_listener) const;

        TDWType m_target;
        /// The column's byte limit (0: none) of a text or binary target.
        std::uint64_t m_columnSize = 0;
        /// The code-unit size of a text target's encoding (1 for binary targets).
        std::uint32_t m_codeUnit = 1;
        std::uint32_t m_maxTargetSize = 0;
    };

    template <TDWType S>
    class CToSqlFunctor<TDW_C_BINARY, S, std::enable_if_t<CToSqlCells::IsFilled(TDW_C_BINARY, S)>> final : public CToSqlBinaryFunctorBase
    {
    public:
        CToSqlFunctor(const SqlCTypeMetadata&, const SqlTypeMetadata& in_targetMetadata, IConversionFlagsSource*) :
            CToSqlBinaryFunctorBase(S, in_targetMetadata)
        {
        }
    };

    /// Writes the makers of the SQL_C_BINARY row.
    void FillCToSqlBinaryCells(SqlConverterFactory::CToSqlConverterMaker* io_firstCell);
}
