#pragma once

#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <type_traits>
#include <utility>

#include "Support/Assertions.h"
#include "Support/TypedDataWrapper/ConversionFunctors/CharToOtherTypesConversion.h"
#include "Support/TypedDataWrapper/ConversionFunctors/ConversionResultHolder.h"
#include "Support/TypedDataWrapper/ConversionFunctors/NumericTypesConversion.h"
#include "Support/TypedDataWrapper/IConversionFlagsSource.h"
#include "Support/TypedDataWrapper/ISqlToSqlConverter.h"
#include "Support/TypedDataWrapper/SqlToSqlConversion/SqlToSqlSupport.h"
#include "Support/TypedDataWrapper/SqlTypeMetadata.h"
#include "Support/TypedDataWrapper/TDWExactNumericType.h"

// The SQL-to-SQL converters of numbers, bits, their text and binary as text. Each class is
// an empty object apart from the flags it takes at creation; Convert handles a NULL source
// the same way everywhere (the target becomes NULL, nothing else changes).

namespace Kelvo::Support
{
    /// The null step shared by every converter: true when the source was NULL.
    inline bool SqlToSqlNullCopied(SqlData& in_source, SqlData& io_target)
    {
        if (in_source.IsNull())
        {
            io_target.SetNull(true);
            return true;
        }
        io_target.SetNull(false);
        return false;
    }

    /// A fixed-size value copied unchanged (identities, FLOAT and DOUBLE among themselves).
    template <typename T>
    class FixedCopyCvt final : public ISqlToSqlConverter
    {
    public:
        std::unique_ptr<ConversionResult> Convert(SqlData& in_source, SqlData& in_target) override
        {
            if (!SqlToSqlNullCopied(in_source, in_target))
            {
                SqlToSqlSupport::Store(in_target, SqlToSqlSupport::Load<T>(in_source));
            }
            return nullptr;
        }
    };

    /// Widening: every value of S fits T (integers, and integers or float into floating types).
    template <typename S, typename T>
    class NumToNumCvt final : public ISqlToSqlConverter
    {
    public:
        std::unique_ptr<ConversionResult> Convert(SqlData& in_source, SqlData& in_target) override
        {
            KELVO_ASSERT(in_source.GetMetadata()->IsIntegerType() || in_source.GetMetadata()->IsApproximateNumericType());
            KELVO_ASSERT(in_target.GetMetadata()->IsIntegerType() || in_target.GetMetadata()->IsApproximateNumericType());
            if (!SqlToSqlNullCopied(in_source, in_target))
            {
                SqlToSqlSupport::Store(in_target, static_cast<T>(SqlToSqlSupport::Load<S>(in_source)));
            }
            return nullptr;
        }
    };

    /// Integer to integer where only T's bounds can be exceeded; one class serves the three
    /// integer rules that test the maximum, the sign or both.
    template <typename S, typename T>
    class IntegerBoundCvt : public ISqlToSqlConverter
    {
    public:
        std::unique_ptr<ConversionResult> Convert(SqlData& in_source, SqlData& in_target) override
        {
            KELVO_ASSERT(in_source.GetMetadata()->IsIntegerType());
            KELVO_ASSERT(in_target.GetMetadata()->IsIntegerType());
            if (SqlToSqlNullCopied(in_source, in_target))
            {
                return nullptr;
            }
            const S value = SqlToSqlSupport::Load<S>(in_source);
            if (std::cmp_greater(value, std::numeric_limits<T>::max()))
            {
                return SqlToSqlSupport::OutOfRange(SqlToSqlSupport::KIND_ABOVE);
            }
            if (std::cmp_less(value, std::numeric_limits<T>::min()))
            {
                return SqlToSqlSupport::OutOfRange(SqlToSqlSupport::KIND_BELOW);
            }
            SqlToSqlSupport::Store(in_target, static_cast<T>(value));
            return nullptr;
        }
    };

    template <typename S, typename T>
    class NumToNumMaxCvt final : public IntegerBoundCvt<S, T> {};
    template <typename S, typename T>
    class NumToNumMinCvt final : public IntegerBoundCvt<S, T> {};
    template <typename S, typename T>
    class NumToNumRangeCvt final : public IntegerBoundCvt<S, T> {};

    /// float or double to an integer: exact range test on the value before truncation; a
    /// dropped fraction warns; NaN is out of range (kind 2).
    template <typename S, typename T>
    class ApproxNumToNumCvt final : public ISqlToSqlConverter
    {
    public:
        std::unique_ptr<ConversionResult> Convert(SqlData& in_source, SqlData& in_target) override
        {
            KELVO_ASSERT(in_source.GetMetadata()->IsApproximateNumericType());
            KELVO_ASSERT(in_target.GetMetadata()->IsIntegerType());
            if (SqlToSqlNullCopied(in_source, in_target))
            {
                return nullptr;
            }
            const double x = SqlToSqlSupport::Load<S>(in_source);
            if (std::isnan(x))
            {
                return SqlToSqlSupport::OutOfRange(SqlToSqlSupport::KIND_NOT_GIVEN);
            }
            // max + 1 is a power of two, exact in double, and so is min; max itself is exact
            // up to 32 bits and rounds up to max + 1 for 64 bits, so the two tests together
            // compare exactly.
            constexpr double above = static_cast<double>(std::numeric_limits<T>::max() / 2 + 1) * 2.0;
            constexpr double largest = static_cast<double>(std::numeric_limits<T>::max());
            constexpr double lowest = static_cast<double>(std::numeric_limits<T>::min());
            if ((x >= above) || (x > largest))
            {
                return SqlToSqlSupport::OutOfRange(SqlToSqlSupport::KIND_ABOVE);
            }
            if (x < lowest)
            {
                return SqlToSqlSupport::OutOfRange(SqlToSqlSupport::KIND_BELOW);
            }
            const double whole = std::trunc(x);
            SqlToSqlSupport::Store(in_target, static_cast<T>(whole));
            return (whole != x) ? SqlToSqlSupport::FractionDropped(x < 0.0) : nullptr;
        }
    };

    /// FLOAT or DOUBLE to REAL: only magnitudes above the largest float are refused.
    class DoubleToSingleCvt final : public ISqlToSqlConverter
    {
    public:
        std::unique_ptr<ConversionResult> Convert(SqlData& in_source, SqlData& in_target) override;
    };

    /// Integers, float and double to NUMERIC or DECIMAL, fitted to the target's precision and
    /// scale.
    template <typename S>
    class NumToVEKExactNumCvt final : public ISqlToSqlConverter
    {
    public:
        std::unique_ptr<ConversionResult> Convert(SqlData& in_source, SqlData& in_target) override
        {
            KELVO_ASSERT(in_target.GetMetadata()->IsExactNumericType());
            if (SqlToSqlNullCopied(in_source, in_target))
            {
                return nullptr;
            }
            const S value = SqlToSqlSupport::Load<S>(in_source);
            if constexpr (std::is_floating_point_v<S>)
            {
                return SqlToSqlSupport::ApproxNumToNumeric(value, in_target);
            }
            else
            {
                using Held = std::conditional_t<std::is_signed_v<S>, std::int64_t, std::uint64_t>;
                return SqlToSqlSupport::StoreFitted(TDWExactNumericType(static_cast<Held>(value)), in_target);
            }
        }
    };

    /// NUMERIC or DECIMAL to an integer, float or double.
    template <typename T>
    class VEKExactNumToNumCvt final : public ISqlToSqlConverter
    {
    public:
        std::unique_ptr<ConversionResult> Convert(SqlData& in_source, SqlData& in_target) override
        {
            KELVO_ASSERT(in_source.GetMetadata()->IsExactNumericType());
            if (SqlToSqlNullCopied(in_source, in_target))
            {
                return nullptr;
            }
            const TDWExactNumericType value = SqlToSqlSupport::Load<TDWExactNumericType>(in_source);
            bool overflow = false;
            T converted;
            if constexpr (std::is_same_v<T, float>)
            {
                converted = value.GetSingle(overflow);
            }
            else if constexpr (std::is_same_v<T, double>)
            {
                converted = value.GetDouble(overflow);
            }
            else
            {
                converted = NumericTypesConversion::GetInteger<T>(value, overflow);
            }
            if (overflow)
            {
                return SqlToSqlSupport::OutOfRangeBySign(!value.IsPositive());
            }
            SqlToSqlSupport::Store(in_target, converted);
            if constexpr (std::is_integral_v<T>)
            {
                if (value.HasFractionalPart())
                {
                    return SqlToSqlSupport::FractionDropped(!value.IsPositive());
                }
            }
            return nullptr;
        }
    };

    /// NUMERIC or DECIMAL to NUMERIC or DECIMAL.
    class VEKExactNumToVEKExactNumCvt final : public ISqlToSqlConverter
    {
    public:
        std::unique_ptr<ConversionResult> Convert(SqlData& in_source, SqlData& in_target) override;

        /// The target value becomes the source value brought to the metadata's scale and
        /// checked against its precision (shared with the text sources).
        static std::unique_ptr<ConversionResult> ConvertNumeric(
            const TDWExactNumericType* in_sourceData,
            TDWExactNumericType* io_targetData,
            const SqlTypeMetadata* in_targetMeta);
    };

    // Bits ------------------------------------------------------------------------------

    /// BIT into numbers, text, bytes and exact numbers.
    template <typename T>
    class BitCvt final : public ISqlToSqlConverter
    {
    public:
        std::unique_ptr<ConversionResult> Convert(SqlData& in_source, SqlData& in_target) override
        {
            KELVO_ASSERT(in_source.GetMetadata()->GetTDWType() == TDW_SQL_BIT);
            if (SqlToSqlNullCopied(in_source, in_target))
            {
                return nullptr;
            }
            const std::uint8_t bit = (0 != SqlToSqlSupport::Load<std::uint8_t>(in_source)) ? 1 : 0;
            if constexpr (std::is_same_v<T, NarrowText> || std::is_same_v<T, WideText>)
            {
                const char text = static_cast<char>('0' + bit);
                return SqlToSqlSupport::WriteWholeText(&text, 1, in_target, std::is_same_v<T, WideText>);
            }
            else if constexpr (std::is_same_v<T, BinaryBytes>)
            {
                in_target.SetLength(1);
                if ((in_target.GetLength() < 1) || (nullptr == in_target.GetBuffer()))
                {
                    return SqlToSqlSupport::OutOfRange(SqlToSqlSupport::KIND_NOT_GIVEN);
                }
                *static_cast<std::uint8_t*>(in_target.GetBuffer()) = bit;
                return nullptr;
            }
            else if constexpr (std::is_same_v<T, TDWExactNumericType>)
            {
                return SqlToSqlSupport::StoreFitted(TDWExactNumericType(static_cast<std::int32_t>(bit)), in_target);
            }
            else
            {
                SqlToSqlSupport::Store(in_target, static_cast<T>(bit));
                return nullptr;
            }
        }
    };

    /// Integers and exact numbers to BIT.
    template <typename S>
    class NumToBitCvt final : public ISqlToSqlConverter
    {
    public:
        std::unique_ptr<ConversionResult> Convert(SqlData& in_source, SqlData& in_target) override
        {
            KELVO_ASSERT(in_source.GetMetadata()->IsIntegerType() || in_source.GetMetadata()->IsExactNumericType());
            if (SqlToSqlNullCopied(in_source, in_target))
            {
                return nullptr;
            }
            const S value = SqlToSqlSupport::Load<S>(in_source);
            if constexpr (std::is_same_v<S, TDWExactNumericType>)
            {
                if (!value.IsPositive())
                {
                    return SqlToSqlSupport::OutOfRange(SqlToSqlSupport::KIND_BELOW);
                }
                if (value >= 2)
                {
                    return SqlToSqlSupport::OutOfRange(SqlToSqlSupport::KIND_ABOVE);
                }
                const std::uint8_t bit = (value >= 1) ? 1 : 0;
                SqlToSqlSupport::Store(in_target, bit);
                return value.HasFractionalPart() ? SqlToSqlSupport::FractionDropped(0 == bit) : nullptr;
            }
            else
            {
                if (std::cmp_greater(value, 1))
                {
                    return SqlToSqlSupport::OutOfRange(SqlToSqlSupport::KIND_ABOVE);
                }
                if (std::cmp_less(value, 0))
                {
                    return SqlToSqlSupport::OutOfRange(SqlToSqlSupport::KIND_BELOW);
                }
                SqlToSqlSupport::Store(in_target, static_cast<std::uint8_t>(value));
                return nullptr;
            }
        }
    };

    /// float or double to BIT; NaN is out of range (kind 2).
    template <typename S>
    class ApproxNumToBitCvt final : public ISqlToSqlConverter
    {
    public:
        std::unique_ptr<ConversionResult> Convert(SqlData& in_source, SqlData& in_target) override
        {
            KELVO_ASSERT(in_source.GetMetadata()->IsApproximateNumericType());
            KELVO_ASSERT(TDW_SQL_BIT == in_target.GetMetadata()->GetTDWType());
            if (SqlToSqlNullCopied(in_source, in_target))
            {
                return nullptr;
            }
            const double x = SqlToSqlSupport::Load<S>(in_source);
            if (std::isnan(x))
            {
                return SqlToSqlSupport::OutOfRange(SqlToSqlSupport::KIND_NOT_GIVEN);
            }
            if (x >= 2.0)
            {
                return SqlToSqlSupport::OutOfRange(SqlToSqlSupport::KIND_ABOVE);
            }
            if (x < 0.0)
            {
                return SqlToSqlSupport::OutOfRange(SqlToSqlSupport::KIND_BELOW);
            }
            const std::uint8_t bit = (x < 1.0) ? 0 : 1;
            SqlToSqlSupport::Store(in_target, bit);
            return ((0.0 == x) || (1.0 == x)) ? nullptr : SqlToSqlSupport::FractionDropped(false);
        }
    };

    /// Narrow or wide text sources: the NULL step and the text as ASCII (a wide character
    /// outside ASCII is an invalid character value for a cast), then the target's own step.
    template <typename S>
    class TextSourceCvt : public ISqlToSqlConverter
    {
    public:
        std::unique_ptr<ConversionResult> Convert(SqlData& in_source, SqlData& in_target) override
        {
            if (SqlToSqlNullCopied(in_source, in_target))
            {
                return nullptr;
            }
            std::unique_ptr<char[]> holder;
            const char* text = nullptr;
            std::size_t length = 0;
            if (!SqlToSqlSupport::SourceAscii(in_source, std::is_same_v<S, WideText>, holder, text, length))
            {
                return ConversionResult::MAKE_NEW_INVALID_CHAR_VAL_FOR_CAST();
            }
            return ConvertText(text, length, in_target);
        }

    protected:
        virtual std::unique_ptr<ConversionResult> ConvertText(const char* in_text, std::size_t in_length, SqlData& io_target) = 0;
    };

    /// Narrow or wide text to BIT.
    template <typename S>
    class CharToBitCvt final : public TextSourceCvt<S>
    {
    protected:
        std::unique_ptr<ConversionResult> ConvertText(const char* in_text, std::size_t in_length, SqlData& io_target) override
        {
            KELVO_ASSERT(TDW_SQL_BIT == io_target.GetMetadata()->GetTDWType());
            std::uint8_t bit = 0;
            std::unique_ptr<ConversionResult> result = SqlToSqlSupport::StringToBit(in_text, in_length, bit);
            if (!result || (CONV_FRACTIONAL_TRUNCATION == result->GetConversionState()))
            {
                SqlToSqlSupport::Store(io_target, bit);
            }
            return result;
        }
    };


    // Text and numbers -------------------------------------------------------------------

    /// The integer parse of CharToOtherTypesConversion for each width.
    template <typename T>
    bool ParseIntegerText(const char* in_text, std::int32_t in_length, T& out_value, IConversionListener& in_listener)
    {
        if constexpr (std::is_same_v<T, std::int8_t>) return CharToOtherTypesConversion::ConvertToInt8(in_text, in_length, false, out_value, in_listener);
        else if constexpr (std::is_same_v<T, std::uint8_t>) return CharToOtherTypesConversion::ConvertToUInt8(in_text, in_length, false, out_value, in_listener);
        else if constexpr (std::is_same_v<T, std::int16_t>) return CharToOtherTypesConversion::ConvertToInt16(in_text, in_length, false, out_value, in_listener);
        else if constexpr (std::is_same_v<T, std::uint16_t>) return CharToOtherTypesConversion::ConvertToUInt16(in_text, in_length, false, out_value, in_listener);
        else if constexpr (std::is_same_v<T, std::int32_t>) return CharToOtherTypesConversion::ConvertToInt32(in_text, in_length, false, out_value, in_listener);
        else if constexpr (std::is_same_v<T, std::uint32_t>) return CharToOtherTypesConversion::ConvertToUInt32(in_text, in_length, false, out_value, in_listener);
        else if constexpr (std::is_same_v<T, std::int64_t>) return CharToOtherTypesConversion::ConvertToInt64(in_text, in_length, false, out_value, in_listener);
        else return CharToOtherTypesConversion::ConvertToUInt64(in_text, in_length, false, out_value, in_listener);
    }

    /// Text into an integer with the one result-keeping listener; null when nothing was
    /// posted. Text that is no number posts invalid character value for cast.
    template <typename T>
    std::unique_ptr<ConversionResult> CharToIntegerResultAdapter(const char* in_text, std::size_t in_length, T& out_value, bool& out_stored)
    {
        ConversionResultHolder holder;
        const std::int32_t length = (in_length > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()))
                                        ? std::numeric_limits<std::int32_t>::max()
                                        : static_cast<std::int32_t>(in_length);
        out_stored = ParseIntegerText<T>(in_text, length, out_value, holder);
        std::unique_ptr<ConversionResult> result = holder.TakeResult();
        if (!out_stored && !result)
        {
            result = ConversionResult::MAKE_NEW_INVALID_CHAR_VAL_FOR_CAST();
        }
        return result;
    }

    /// Narrow (CharToNumCvt) or wide (WCharToNumCvt) text into an integer.
    template <typename T, typename S>
    class TextToIntegerCvt : public TextSourceCvt<S>
    {
    protected:
        std::unique_ptr<ConversionResult> ConvertText(const char* in_text, std::size_t in_length, SqlData& io_target) override
        {
            KELVO_ASSERT(io_target.GetMetadata()->IsIntegerType());
            T value{};
            bool stored = false;
            std::unique_ptr<ConversionResult> result = CharToIntegerResultAdapter<T>(in_text, in_length, value, stored);
            if (stored)
            {
                SqlToSqlSupport::Store(io_target, value);
            }
            return result;
        }
    };

    template <typename T>
    class CharToNumCvt final : public TextToIntegerCvt<T, NarrowText> {};
    template <typename T>
    class WCharToNumCvt final : public TextToIntegerCvt<T, WideText> {};

    /// Narrow or wide text into float or double.
    template <typename T, typename S>
    class TextToApproxCvt : public TextSourceCvt<S>
    {
    protected:
        std::unique_ptr<ConversionResult> ConvertText(const char* in_text, std::size_t in_length, SqlData& io_target) override
        {
            KELVO_ASSERT(io_target.GetMetadata()->IsApproximateNumericType());
            T value{};
            std::unique_ptr<ConversionResult> result = SqlToSqlSupport::StringToApproxNum(in_text, in_length, std::is_same_v<T, double>, &value);
            if (!result)
            {
                SqlToSqlSupport::Store(io_target, value);
            }
            return result;
        }
    };

    template <typename T>
    class CharToApproxNumCvt final : public TextToApproxCvt<T, NarrowText> {};
    template <typename T>
    class WCharToApproxNumCvt final : public TextToApproxCvt<T, WideText> {};

    /// Narrow or wide text into NUMERIC or DECIMAL.
    template <typename S>
    class CharToExactNumCvt final : public TextSourceCvt<S>
    {
    protected:
        std::unique_ptr<ConversionResult> ConvertText(const char* in_text, std::size_t in_length, SqlData& io_target) override
        {
            KELVO_ASSERT(io_target.GetMetadata()->IsExactNumericType());
            return SqlToSqlSupport::TextToExact(in_text, in_length, io_target);
        }
    };

    /// Integers into narrow (IntToCharCvt) or wide (IntToWCharCvt) text, whole or refused.
    template <typename S, typename T>
    class IntegerToTextCvt : public ISqlToSqlConverter
    {
    public:
        std::unique_ptr<ConversionResult> Convert(SqlData& in_source, SqlData& in_target) override
        {
            KELVO_ASSERT(in_source.GetMetadata()->IsIntegerType());
            if (SqlToSqlNullCopied(in_source, in_target))
            {
                return nullptr;
            }
            char text[24];
            const std::to_chars_result written = std::to_chars(text, text + sizeof(text), SqlToSqlSupport::Load<S>(in_source));
            return SqlToSqlSupport::WriteWholeText(
                text, static_cast<std::size_t>(written.ptr - text), in_target, std::is_same_v<T, WideText>);
        }
    };

    template <typename S>
    class IntToCharCvt final : public IntegerToTextCvt<S, NarrowText> {};
    template <typename S>
    class IntToWCharCvt final : public IntegerToTextCvt<S, WideText> {};

    /// float or double into narrow or wide text.
    template <typename S, typename T>
    class ApproxToTextCvt : public ISqlToSqlConverter
    {
    public:
        std::unique_ptr<ConversionResult> Convert(SqlData& in_source, SqlData& in_target) override
        {
            KELVO_ASSERT(in_source.GetMetadata()->IsApproximateNumericType());
            if (SqlToSqlNullCopied(in_source, in_target))
            {
                return nullptr;
            }
            return SqlToSqlSupport::ApproxToText(
                SqlToSqlSupport::Load<S>(in_source), std::is_same_v<S, float>, in_target, std::is_same_v<T, WideText>);
        }
    };

    template <typename S>
    class ApproxNumToCharCvt final : public ApproxToTextCvt<S, NarrowText> {};
    template <typename S>
    class ApproxNumToWCharCvt final : public ApproxToTextCvt<S, WideText> {};

    /// NUMERIC or DECIMAL into text, as the server writes a decimal as text: every digit of
    /// its scale, a zero before the point of a value below one, zero with its scale ("0.00")
    /// and never signed. A value cast to text inside a statement is the server's text; the
    /// connection's numeric-text switches shape what an application's buffers receive, not
    /// this, so they are not read.
    template <typename T>
    class ExactToTextCvt : public ISqlToSqlConverter
    {
    public:
        explicit ExactToTextCvt(IConversionFlagsSource* /* in_flags */) : m_keepLeadingZero(true), m_truncateZero(false)
        {
        }

        std::unique_ptr<ConversionResult> Convert(SqlData& in_source, SqlData& in_target) override
        {
            KELVO_ASSERT(in_source.GetMetadata()->IsExactNumericType());
            if (SqlToSqlNullCopied(in_source, in_target))
            {
                return nullptr;
            }
            return SqlToSqlSupport::ExactToText(SqlToSqlSupport::Load<TDWExactNumericType>(in_source),
                in_target, std::is_same_v<T, WideText>, m_keepLeadingZero, m_truncateZero);
        }

        bool KeepsLeadingZero() const { return m_keepLeadingZero; }
        bool TruncatesZero() const { return m_truncateZero; }

    private:
        const bool m_keepLeadingZero;
        const bool m_truncateZero;
    };

    class VEKExactNumToCharCvt final : public ExactToTextCvt<NarrowText>
    {
    public:
        using ExactToTextCvt::ExactToTextCvt;
    };

    class VEKExactNumToWCharCvt final : public ExactToTextCvt<WideText>
    {
    public:
        using ExactToTextCvt::ExactToTextCvt;
    };

    /// Binary bytes into upper-case hexadecimal narrow or wide text.
    template <typename T>
    class BinaryCvt final : public ISqlToSqlConverter
    {
    public:
        std::unique_ptr<ConversionResult> Convert(SqlData& in_source, SqlData& in_target) override
        {
            KELVO_ASSERT(in_source.GetMetadata()->IsBinaryType());
            KELVO_ASSERT(in_target.GetMetadata()->IsAnyCharacterType());
            if (SqlToSqlNullCopied(in_source, in_target))
            {
                return nullptr;
            }
            return SqlToSqlSupport::BinaryToText(in_source, in_target, std::is_same_v<T, WideText>);
        }
    };
}
