#pragma once

#include <cstdint>
#include <type_traits>

#include "Support/EncodingType.h"
#include "Support/TypedDataWrapper/ConversionFunctors/CToSqlCells.h"
#include "Support/TypedDataWrapper/ConversionFunctors/CharToIntervalConversion.h"
#include "Support/TypedDataWrapper/ConversionFunctors/VekCToSqlConverter.h"
#include "Support/TypedDataWrapper/SqlConverterFactory.h"
#include "Support/TypedDataWrapper/TDWType.h"

namespace Kelvo::Support
{
    class IConversionListener;
    class SqlCTypeMetadata;
    class SqlTypeMetadata;
    class TDWExactNumericType;

    /// Parameter text (SQL_C_CHAR, or SQL_C_WCHAR narrowed to one byte per code unit) into an
    /// SQL type that is not text: hexadecimal into binary, and the numbers, BIT, dates, times,
    /// intervals and GUIDs read by the routines the fetch side uses, with truncation counted
    /// as an error. One body serves every cell; the cell's types are part of its state.
    class CToSqlTextFunctorBase
    {
    public:
        /// Copies what the cell needs from the metadata. The fractional precision of a time,
        /// timestamp or interval with seconds outside 0 to 9, and an interval's leading
        /// precision outside 1 to 9, are refused (HY104).
        CToSqlTextFunctorBase(
            TDWType in_source,
            TDWType in_target,
            const SqlCTypeMetadata& in_sourceMetadata,
            const SqlTypeMetadata& in_targetMetadata);

        /// Binary targets: half the source's code units (two digits per byte), or the column
        /// size when it is set and smaller. Other targets: the size of their value.
        std::uint32_t UpdateMaxTargetSize(std::int32_t in_sourceLength) noexcept;

        void operator()(
            const void* in_source,
            std::int32_t in_sourceLength,
            void* in_target,
            std::int32_t& io_targetLength,
            IConversionListener& in_listener);

        std::int16_t GetPrecision() const noexcept
        {
            return m_precision;
        }

        std::int16_t GetScale() const noexcept
        {
            return m_scale;
        }

        std::int32_t GetLeadingPrecision() const noexcept
        {
            return m_leadingPrecision;
        }

        std::uint32_t GetMaxTargetSize() const noexcept
        {
            return m_maxTargetSize;
        }

        /// Hexadecimal text into at most in_capacity bytes: an optional 0x prefix (on a text of
        /// three characters or more) and trailing blanks are dropped, every other character
        /// must be a digit (22018 otherwise, nothing written), an odd last digit is dropped,
        /// and more pairs than fit write the first in_capacity bytes with string right
        /// truncation (01004) and a negative length. No target: the text is only checked.
        static void ConvertHexCharsToBinary(
            const char* in_text,
            std::int32_t in_length,
            void* in_target,
            std::int32_t in_capacity,
            std::int32_t& io_targetLength,
            IConversionListener& in_listener);

        /// Fits a decimal value to a precision and scale by truncation: false, after numeric
        /// value out of range (22003, kind 0 for a value of 0 or more, 1 below), when a non-zero
        /// digit would be dropped, the value needs more digits, or the scale exceeds the
        /// precision.
        static bool FitExactNumeric(
            TDWExactNumericType& io_value,
            std::int16_t in_precision,
            std::int16_t in_scale,
            IConversionListener& in_listener);

        /// Interval text into the SQL interval type's value: read and checked as the fetch
        /// side does for the matching C type; a dropped remainder or fraction digit is an
        /// interval field overflow (22015) here.
        static void ConvertCharToSqlInterval(
            TDWType in_sqlType,
            const char* in_text,
            std::int32_t in_length,
            void* in_target,
            std::int32_t& io_targetLength,
            std::int32_t in_leadingPrecision,
            std::int16_t in_secondsPrecision,
            IConversionListener& in_listener,
            IntervalParserHolder* io_holder);

    private:
        void ConvertText(
            const char* in_text,
            std::int32_t in_length,
            void* in_target,
            std::int32_t& io_targetLength,
            IConversionListener& in_listener);

        TDWType m_source;
        TDWType m_target;
        EncodingType m_sourceEncoding;
        std::uint64_t m_columnSize = 0;
        std::uint32_t m_maxTargetSize = 0;
        std::int16_t m_precision = 0;
        std::int16_t m_scale = 0;
        std::int32_t m_leadingPrecision = 0;
        IntervalParserHolder m_parser;
    };

    /// The cells of the two text rows other than text targets.
    template <TDWType C, TDWType S>
    class CToSqlFunctor<
        C,
        S,
        std::enable_if_t<((TDW_C_CHAR == C) || (TDW_C_WCHAR == C)) && CToSqlCells::IsFilled(C, S) &&
                         !CToSqlCells::IsCharacterTarget(S)>>
        final : public CToSqlTextFunctorBase
    {
    public:
        CToSqlFunctor(const SqlCTypeMetadata& in_sourceMetadata, const SqlTypeMetadata& in_targetMetadata, IConversionFlagsSource*) :
            CToSqlTextFunctorBase(C, S, in_sourceMetadata, in_targetMetadata)
        {
        }
    };

    /// Writes the makers of the SQL_C_CHAR and SQL_C_WCHAR rows.
    void FillCToSqlCharacterCells(SqlConverterFactory::CToSqlConverterMaker* io_firstCell);
}
