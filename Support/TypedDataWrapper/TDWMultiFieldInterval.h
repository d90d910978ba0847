#pragma once

// The members the multi-field interval classes (year-month, day-hour ... second) have in
// common, written once over TDWIntervalUtils. Each class keeps its own public fields, so it
// stays a plain value that row buffers copy byte for byte; it tells this base its layout and
// its fields through two private constants:
//
//     static constexpr TDWIntervalLayout s_layout = {...};
//     static constexpr std::array<std::uint32_t Derived::*, N> s_fields = {&Derived::Day, ...};
//
// (fields largest unit first, the fraction last) and makes this base a friend. The class
// itself keeps what differs in its signature: the constructors from fields, text and sort
// keys, and the static field check.

#include <cstddef>
#include <cstdint>

#include "Support/KelvoStringUtils.h"
#include "Support/TypedDataWrapper/TDWIntervalUtils.h"
#include "Support/TypedDataWrapper/TDWValueUtils.h"
#include "Support/kelvo_wstring.h"

namespace Kelvo::Support
{
    class TDWExactNumericType;

    /// What sets the interface of one multi-field class apart from the others.
    struct TDWIntervalShape
    {
        /// Fields including the fraction.
        std::uint32_t m_fieldCount;

        /// The last field counts units of 10^-p second; parsing, printing and arithmetic take
        /// p, the fractional-seconds precision.
        bool m_hasFraction;

        /// Without a fraction: Multiply and Divide also take double and signed numbers.
        bool m_hasSignedArithmetic;
    };

    template <typename Derived, TDWIntervalShape Shape>
    class TDWMultiFieldInterval
    {
    public:
        static constexpr std::size_t SORTKEY_LENGTH = 4 * Shape.m_fieldCount + 1;

        /// Parses interval text after an optional sign. Unusable text raises the invalid-value
        /// error, or without in_throwOnError leaves the invalid marker (all bits set).
        void Set(const char* in_value, std::size_t in_length, std::int32_t in_leadingPrecision, bool in_throwOnError)
            requires(!Shape.m_hasFraction);
        void Set(
            const char* in_value,
            std::size_t in_length,
            std::int32_t in_leadingPrecision,
            std::int16_t in_fractionalPrecision,
            bool in_throwOnError)
            requires(Shape.m_hasFraction);

        /// Leading field at most 999,999,999 and the other whole fields within their limits
        /// (the fraction is not tested).
        bool IsValid() const;

        /// The text, with as many fraction digits as the fraction has. Raises on an invalid
        /// value.
        kelvo_string ToString() const;

        /// The text with the fraction printed in in_fractionalPrecision digits when it is not 0
        /// or in_forceFraction is set (and the precision is not 0). Raises on an invalid value
        /// or a fraction wider than the precision.
        kelvo_string ToString(std::int16_t in_fractionalPrecision, bool in_forceFraction) const
            requires(Shape.m_hasFraction);

        friend bool operator==(const Derived& in_left, const Derived& in_right)
        {
            return (ToFields(in_left) == ToFields(in_right)) && (in_left.IsNegative == in_right.IsNegative);
        }

        friend bool operator!=(const Derived& in_left, const Derived& in_right)
        {
            return !(in_left == in_right);
        }

        /// Signed order: a negative value before every other one.
        friend bool operator<(const Derived& in_left, const Derived& in_right)
        {
            return TDWIntervalUtils::Less(
                Layout(), ToFields(in_left), in_left.IsNegative, ToFields(in_right), in_right.IsNegative);
        }

        friend bool operator<=(const Derived& in_left, const Derived& in_right)
        {
            return !(in_right < in_left);
        }

        friend bool operator>(const Derived& in_left, const Derived& in_right)
        {
            return in_right < in_left;
        }

        friend bool operator>=(const Derived& in_left, const Derived& in_right)
        {
            return !(in_left < in_right);
        }

        /// Flips the sign in place; a zero stays zero, not negative.
        Derived& Negate();

        std::size_t GetSortKey(unsigned char* io_buffer, std::size_t in_length) const;

        static std::uint64_t Hash(const Derived& in_value, std::uint32_t in_seed);

        // Classes without a fraction.

        /// Sums and differences; a leading field above 999,999,999 raises the invalid-value
        /// error.
        Derived operator+(const Derived& in_other) const
            requires(!Shape.m_hasFraction);
        Derived operator-(const Derived& in_other) const
            requires(!Shape.m_hasFraction);

        /// In-place sum (a running SUM); a leading field above 999,999,999 raises
        /// KV_ERR_INTERVAL_ARITH_OVERFLOW and leaves the value as it was. A zero sum is not
        /// negative.
        Derived& operator+=(const Derived& in_other)
            requires(!Shape.m_hasFraction);

        /// Times or divided by an exact decimal; the sign flips when the exact result is
        /// negative. A product beyond the limit raises KV_ERR_INTERVAL_ARITH_OVERFLOW.
        Derived operator*(const TDWExactNumericType& in_factor) const
            requires(!Shape.m_hasFraction);
        Derived operator/(const TDWExactNumericType& in_divisor) const
            requires(!Shape.m_hasFraction);

        /// Times or divided by a number (truncating); the sign flips for a negative number.
        Derived Multiply(double in_factor) const
            requires(!Shape.m_hasFraction && Shape.m_hasSignedArithmetic);
        Derived Divide(double in_divisor) const
            requires(!Shape.m_hasFraction && Shape.m_hasSignedArithmetic);
        Derived Multiply(std::int64_t in_factor) const
            requires(!Shape.m_hasFraction && Shape.m_hasSignedArithmetic);
        Derived Divide(std::int64_t in_divisor) const
            requires(!Shape.m_hasFraction && Shape.m_hasSignedArithmetic);
        Derived Multiply(std::uint64_t in_factor) const
            requires(!Shape.m_hasFraction);
        Derived Divide(std::uint64_t in_divisor) const
            requires(!Shape.m_hasFraction);

        // Classes with a fraction.

        /// Sum and difference with fractions of precision in_fractionalPrecision (clamped to
        /// 0..9); a leading field above 999,999,999 raises the invalid-value error.
        Derived Add(const Derived& in_other, std::int16_t in_fractionalPrecision) const
            requires(Shape.m_hasFraction);
        Derived Subtract(const Derived& in_other, std::int16_t in_fractionalPrecision) const
            requires(Shape.m_hasFraction);

        /// Times or divided by an exact decimal, the result's fraction in
        /// in_fractionalPrecision digits (clamped to 0..9), truncated.
        Derived Multiply(const TDWExactNumericType& in_factor, std::int16_t in_fractionalPrecision) const
            requires(Shape.m_hasFraction);
        Derived Divide(const TDWExactNumericType& in_divisor, std::int16_t in_fractionalPrecision) const
            requires(Shape.m_hasFraction);

        /// Times or divided by a number, truncating; the sign flips for a negative number.
        Derived DoMultiply(std::uint64_t in_factor, std::int16_t in_fractionalPrecision) const
            requires(Shape.m_hasFraction);
        Derived DoDivide(std::uint64_t in_divisor, std::int16_t in_fractionalPrecision) const
            requires(Shape.m_hasFraction);
        Derived DoDivide(std::int64_t in_divisor, std::int16_t in_fractionalPrecision) const
            requires(Shape.m_hasFraction);
        Derived DoDivide(double in_divisor, std::int16_t in_fractionalPrecision) const
            requires(Shape.m_hasFraction);

    protected:
        TDWMultiFieldInterval() = default;

        /// For the constructor from fields: raises the invalid-value error when a field is
        /// beyond its limit, and drops the sign of a zero.
        void CheckFields();

        /// For the constructor from text: Set with the text converted to narrow UTF-8 (the
        /// fractional precision is ignored without a fraction).
        void SetFromText(
            const kelvo_wstring& in_value,
            std::int32_t in_leadingPrecision,
            std::int16_t in_fractionalPrecision,
            bool in_throwOnError);

        /// For the constructor from a sort key of exactly SORTKEY_LENGTH bytes.
        void SetFromSortKey(const unsigned char* in_sortkeyBuffer, std::size_t in_length, bool in_validate);

        /// The server's text: all separators present, the fraction digits kept as written, no
        /// precision checks.
        void SetFromServerText(const char* in_value, std::size_t in_length, bool in_throwOnError)
            requires(Shape.m_hasFraction);

        /// For the static field check: IsValid and, with a fraction, a fraction of at most
        /// 999,999,999.
        static bool AreValidFields(const TDWIntervalFields& in_fields);

    private:
        static const TDWIntervalLayout& Layout();

        static TDWIntervalFields ToFields(const Derived& in_value);

        static Derived FromFields(const TDWIntervalFields& in_fields, bool in_isNegative);

        /// A result held to the limits of the constructor from fields.
        static Derived MakeValidated(const TDWIntervalFields& in_fields, bool in_isNegative);

        /// Raises the invalid-value error for an operand beyond the limits (a division
        /// reached with one is a caller's fault the user sees, not an internal one).
        void CheckValidOperand() const;

        void Parse(
            const char* in_value,
            std::size_t in_length,
            std::int32_t in_leadingPrecision,
            std::int16_t in_fractionalPrecision,
            bool in_throwOnError);

        Derived& Self()
        {
            return static_cast<Derived&>(*this);
        }

        const Derived& Self() const
        {
            return static_cast<const Derived&>(*this);
        }
    };

    template <typename Derived, TDWIntervalShape Shape>
    const TDWIntervalLayout& TDWMultiFieldInterval<Derived, Shape>::Layout()
    {
        static_assert(Derived::s_layout.m_fieldCount == Shape.m_fieldCount);
        static_assert(Derived::s_layout.m_hasFraction == Shape.m_hasFraction);
        static_assert(Derived::s_fields.size() == Shape.m_fieldCount);
        return Derived::s_layout;
    }

    template <typename Derived, TDWIntervalShape Shape>
    TDWIntervalFields TDWMultiFieldInterval<Derived, Shape>::ToFields(const Derived& in_value)
    {
        TDWIntervalFields fields{};
        for (std::size_t i = 0; i < Derived::s_fields.size(); ++i)
        {
            fields[i] = in_value.*(Derived::s_fields[i]);
        }
        return fields;
    }

    template <typename Derived, TDWIntervalShape Shape>
    Derived TDWMultiFieldInterval<Derived, Shape>::FromFields(const TDWIntervalFields& in_fields, bool in_isNegative)
    {
        Derived value;
        for (std::size_t i = 0; i < Derived::s_fields.size(); ++i)
        {
            value.*(Derived::s_fields[i]) = static_cast<std::uint32_t>(in_fields[i]);
        }
        // Zero has one sign: a negative zero would compare unequal to zero, sort and hash
        // apart from it and group apart in a SUM.
        value.IsNegative = in_isNegative && !TDWIntervalUtils::IsZero(Layout(), in_fields);
        return value;
    }

    template <typename Derived, TDWIntervalShape Shape>
    void TDWMultiFieldInterval<Derived, Shape>::CheckValidOperand() const
    {
        const TDWIntervalFields fields = ToFields(Self());
        if (!TDWIntervalUtils::IsValid(Layout(), fields))
        {
            TDWIntervalUtils::ThrowInvalidValue(Layout(), fields, Self().IsNegative);
        }
    }

    template <typename Derived, TDWIntervalShape Shape>
    Derived TDWMultiFieldInterval<Derived, Shape>::MakeValidated(const TDWIntervalFields& in_fields, bool in_isNegative)
    {
        Derived value = FromFields(in_fields, in_isNegative);
        value.CheckFields();
        return value;
    }

    template <typename Derived, TDWIntervalShape Shape>
    void TDWMultiFieldInterval<Derived, Shape>::CheckFields()
    {
        const TDWIntervalFields fields = ToFields(Self());
        if (!TDWIntervalUtils::IsValid(Layout(), fields))
        {
            TDWIntervalUtils::ThrowInvalidValue(Layout(), fields, Self().IsNegative);
        }
        if (TDWIntervalUtils::IsZero(Layout(), fields))
        {
            Self().IsNegative = false;
        }
    }

    template <typename Derived, TDWIntervalShape Shape>
    void TDWMultiFieldInterval<Derived, Shape>::SetFromText(
        const kelvo_wstring& in_value,
        std::int32_t in_leadingPrecision,
        std::int16_t in_fractionalPrecision,
        bool in_throwOnError)
    {
        const kelvo_string text = in_value.GetAsAnsiString();
        Parse(text.c_str(), text.size(), in_leadingPrecision, in_fractionalPrecision, in_throwOnError);
    }

    template <typename Derived, TDWIntervalShape Shape>
    void TDWMultiFieldInterval<Derived, Shape>::SetFromSortKey(
        const unsigned char* in_sortkeyBuffer,
        std::size_t in_length,
        bool in_validate)
    {
        TDWIntervalFields fields{};
        TDWIntervalUtils::ReadSortKey(Layout(), in_sortkeyBuffer, in_length, fields, Self().IsNegative);
        Self() = FromFields(fields, Self().IsNegative);
        if (in_validate && !TDWIntervalUtils::IsValid(Layout(), fields))
        {
            TDWIntervalUtils::ThrowInvalidValue(Layout(), fields, Self().IsNegative);
        }
    }

    template <typename Derived, TDWIntervalShape Shape>
    void TDWMultiFieldInterval<Derived, Shape>::SetFromServerText(
        const char* in_value,
        std::size_t in_length,
        bool in_throwOnError)
        requires(Shape.m_hasFraction)
    {
        TDWIntervalFields fields = ToFields(Self());
        bool isNegative = false;
        TDWIntervalUtils::ParseExact(Layout(), in_value, in_length, in_throwOnError, fields, isNegative);
        Self() = FromFields(fields, isNegative);
    }

    template <typename Derived, TDWIntervalShape Shape>
    bool TDWMultiFieldInterval<Derived, Shape>::AreValidFields(const TDWIntervalFields& in_fields)
    {
        return TDWIntervalUtils::AreValidFields(Layout(), in_fields);
    }

    template <typename Derived, TDWIntervalShape Shape>
    void TDWMultiFieldInterval<Derived, Shape>::Parse(
        const char* in_value,
        std::size_t in_length,
        std::int32_t in_leadingPrecision,
        std::int16_t in_fractionalPrecision,
        bool in_throwOnError)
    {
        TDWIntervalFields fields = ToFields(Self());
        bool isNegative = false;
        TDWIntervalUtils::Parse(
            Layout(), in_value, in_length, in_leadingPrecision, in_fractionalPrecision, in_throwOnError, fields, isNegative);
        Self() = FromFields(fields, isNegative);
    }

    template <typename Derived, TDWIntervalShape Shape>
    void TDWMultiFieldInterval<Derived, Shape>::Set(
        const char* in_value,
        std::size_t in_length,
        std::int32_t in_leadingPrecision,
        bool in_throwOnError)
        requires(!Shape.m_hasFraction)
    {
        Parse(in_value, in_length, in_leadingPrecision, 0, in_throwOnError);
    }

    template <typename Derived, TDWIntervalShape Shape>
    void TDWMultiFieldInterval<Derived, Shape>::Set(
        const char* in_value,
        std::size_t in_length,
        std::int32_t in_leadingPrecision,
        std::int16_t in_fractionalPrecision,
        bool in_throwOnError)
        requires(Shape.m_hasFraction)
    {
        Parse(in_value, in_length, in_leadingPrecision, in_fractionalPrecision, in_throwOnError);
    }

    template <typename Derived, TDWIntervalShape Shape>
    bool TDWMultiFieldInterval<Derived, Shape>::IsValid() const
    {
        return TDWIntervalUtils::IsValid(Layout(), ToFields(Self()));
    }

    template <typename Derived, TDWIntervalShape Shape>
    kelvo_string TDWMultiFieldInterval<Derived, Shape>::ToString() const
    {
        return TDWIntervalUtils::ToString(Layout(), ToFields(Self()), Self().IsNegative, __FILE__, __LINE__);
    }

    template <typename Derived, TDWIntervalShape Shape>
    kelvo_string TDWMultiFieldInterval<Derived, Shape>::ToString(std::int16_t in_fractionalPrecision, bool in_forceFraction) const
        requires(Shape.m_hasFraction)
    {
        return TDWIntervalUtils::ToString(
            Layout(), ToFields(Self()), Self().IsNegative, in_fractionalPrecision, in_forceFraction, __FILE__, __LINE__);
    }

    template <typename Derived, TDWIntervalShape Shape>
    Derived& TDWMultiFieldInterval<Derived, Shape>::Negate()
    {
        Self().IsNegative = !Self().IsNegative && !TDWIntervalUtils::IsZero(Layout(), ToFields(Self()));
        return Self();
    }

    template <typename Derived, TDWIntervalShape Shape>
    std::size_t TDWMultiFieldInterval<Derived, Shape>::GetSortKey(unsigned char* io_buffer, std::size_t in_length) const
    {
        return TDWIntervalUtils::WriteSortKey(Layout(), ToFields(Self()), Self().IsNegative, io_buffer, in_length);
    }

    template <typename Derived, TDWIntervalShape Shape>
    std::uint64_t TDWMultiFieldInterval<Derived, Shape>::Hash(const Derived& in_value, std::uint32_t in_seed)
    {
        return TDWIntervalUtils::Hash(Layout(), ToFields(in_value), in_value.IsNegative, in_seed);
    }

    template <typename Derived, TDWIntervalShape Shape>
    Derived TDWMultiFieldInterval<Derived, Shape>::operator+(const Derived& in_other) const
        requires(!Shape.m_hasFraction)
    {
        TDWIntervalFields fields{};
        bool isNegative = false;
        TDWIntervalUtils::Add(
            Layout(), ToFields(Self()), Self().IsNegative, ToFields(in_other), in_other.IsNegative, fields, isNegative);
        return MakeValidated(fields, isNegative);
    }

    template <typename Derived, TDWIntervalShape Shape>
    Derived TDWMultiFieldInterval<Derived, Shape>::operator-(const Derived& in_other) const
        requires(!Shape.m_hasFraction)
    {
        Derived negated(in_other);
        negated.IsNegative = !negated.IsNegative;
        return Self() + negated;
    }

    template <typename Derived, TDWIntervalShape Shape>
    Derived& TDWMultiFieldInterval<Derived, Shape>::operator+=(const Derived& in_other)
        requires(!Shape.m_hasFraction)
    {
        TDWIntervalFields fields = ToFields(Self());
        TDWIntervalUtils::AddInPlace(Layout(), fields, Self().IsNegative, ToFields(in_other), in_other.IsNegative);
        Self() = FromFields(fields, Self().IsNegative);
        return Self();
    }

    template <typename Derived, TDWIntervalShape Shape>
    Derived TDWMultiFieldInterval<Derived, Shape>::operator*(const TDWExactNumericType& in_factor) const
        requires(!Shape.m_hasFraction)
    {
        TDWIntervalFields fields = ToFields(Self());
        bool flipSign = false;
        TDWIntervalUtils::MultiplyExact(Layout(), fields, in_factor, flipSign);
        return FromFields(fields, Self().IsNegative != flipSign);
    }

    template <typename Derived, TDWIntervalShape Shape>
    Derived TDWMultiFieldInterval<Derived, Shape>::operator/(const TDWExactNumericType& in_divisor) const
        requires(!Shape.m_hasFraction)
    {
        CheckValidOperand();
        TDWIntervalFields fields = ToFields(Self());
        bool flipSign = false;
        TDWIntervalUtils::DivideExact(Layout(), fields, in_divisor, flipSign);
        return FromFields(fields, Self().IsNegative != flipSign);
    }

    template <typename Derived, TDWIntervalShape Shape>
    Derived TDWMultiFieldInterval<Derived, Shape>::Multiply(double in_factor) const
        requires(!Shape.m_hasFraction && Shape.m_hasSignedArithmetic)
    {
        TDWIntervalFields fields = ToFields(Self());
        TDWIntervalUtils::MultiplyDouble(Layout(), fields, in_factor);
        return FromFields(fields, Self().IsNegative != (in_factor < 0.0));
    }

    template <typename Derived, TDWIntervalShape Shape>
    Derived TDWMultiFieldInterval<Derived, Shape>::Divide(double in_divisor) const
        requires(!Shape.m_hasFraction && Shape.m_hasSignedArithmetic)
    {
        CheckValidOperand();
        TDWIntervalFields fields = ToFields(Self());
        TDWIntervalUtils::DivideDouble(Layout(), fields, in_divisor);
        return FromFields(fields, Self().IsNegative != (in_divisor < 0.0));
    }

    template <typename Derived, TDWIntervalShape Shape>
    Derived TDWMultiFieldInterval<Derived, Shape>::Multiply(std::int64_t in_factor) const
        requires(!Shape.m_hasFraction && Shape.m_hasSignedArithmetic)
    {
        TDWIntervalFields fields = ToFields(Self());
        TDWIntervalUtils::MultiplyUnsigned(Layout(), fields, TDWValueUtils::Magnitude(in_factor));
        return FromFields(fields, Self().IsNegative != (in_factor < 0));
    }

    template <typename Derived, TDWIntervalShape Shape>
    Derived TDWMultiFieldInterval<Derived, Shape>::Divide(std::int64_t in_divisor) const
        requires(!Shape.m_hasFraction && Shape.m_hasSignedArithmetic)
    {
        CheckValidOperand();
        TDWIntervalFields fields = ToFields(Self());
        TDWIntervalUtils::DivideUnsigned(Layout(), fields, TDWValueUtils::Magnitude(in_divisor), "Divide(kelvo_int64)");
        return FromFields(fields, Self().IsNegative != (in_divisor < 0));
    }

    template <typename Derived, TDWIntervalShape Shape>
    Derived TDWMultiFieldInterval<Derived, Shape>::Multiply(std::uint64_t in_factor) const
        requires(!Shape.m_hasFraction)
    {
        TDWIntervalFields fields = ToFields(Self());
        TDWIntervalUtils::MultiplyUnsigned(Layout(), fields, in_factor);
        return FromFields(fields, Self().IsNegative);
    }

    template <typename Derived, TDWIntervalShape Shape>
    Derived TDWMultiFieldInterval<Derived, Shape>::Divide(std::uint64_t in_divisor) const
        requires(!Shape.m_hasFraction)
    {
        CheckValidOperand();
        TDWIntervalFields fields = ToFields(Self());
        TDWIntervalUtils::DivideUnsigned(Layout(), fields, in_divisor, "Divide(kelvo_uint64)");
        return FromFields(fields, Self().IsNegative);
    }

    template <typename Derived, TDWIntervalShape Shape>
    Derived TDWMultiFieldInterval<Derived, Shape>::Add(const Derived& in_other, std::int16_t in_fractionalPrecision) const
        requires(Shape.m_hasFraction)
    {
        TDWIntervalFields fields{};
        bool isNegative = false;
        TDWIntervalUtils::AddWithFraction(
            Layout(),
            ToFields(Self()),
            Self().IsNegative,
            ToFields(in_other),
            in_other.IsNegative,
            in_fractionalPrecision,
            fields,
            isNegative);
        return MakeValidated(fields, isNegative);
    }

    template <typename Derived, TDWIntervalShape Shape>
    Derived TDWMultiFieldInterval<Derived, Shape>::Subtract(const Derived& in_other, std::int16_t in_fractionalPrecision) const
        requires(Shape.m_hasFraction)
    {
        Derived negated(in_other);
        negated.IsNegative = !negated.IsNegative;
        return Add(negated, in_fractionalPrecision);
    }

    template <typename Derived, TDWIntervalShape Shape>
    Derived TDWMultiFieldInterval<Derived, Shape>::Multiply(
        const TDWExactNumericType& in_factor,
        std::int16_t in_fractionalPrecision) const
        requires(Shape.m_hasFraction)
    {
        TDWIntervalFields fields = ToFields(Self());
        bool flipSign = false;
        TDWIntervalUtils::MultiplyExactWithFraction(Layout(), fields, in_factor, in_fractionalPrecision, flipSign);
        return FromFields(fields, Self().IsNegative != flipSign);
    }

    template <typename Derived, TDWIntervalShape Shape>
    Derived TDWMultiFieldInterval<Derived, Shape>::Divide(
        const TDWExactNumericType& in_divisor,
        std::int16_t in_fractionalPrecision) const
        requires(Shape.m_hasFraction)
    {
        CheckValidOperand();
        TDWIntervalFields fields = ToFields(Self());
        bool flipSign = false;
        TDWIntervalUtils::DivideExactWithFraction(Layout(), fields, in_divisor, in_fractionalPrecision, flipSign);
        return FromFields(fields, Self().IsNegative != flipSign);
    }

    template <typename Derived, TDWIntervalShape Shape>
    Derived TDWMultiFieldInterval<Derived, Shape>::DoMultiply(std::uint64_t in_factor, std::int16_t in_fractionalPrecision) const
        requires(Shape.m_hasFraction)
    {
        TDWIntervalFields fields = ToFields(Self());
        TDWIntervalUtils::MultiplyUnsignedWithFraction(Layout(), fields, in_factor, in_fractionalPrecision);
        return FromFields(fields, Self().IsNegative);
    }

    template <typename Derived, TDWIntervalShape Shape>
    Derived TDWMultiFieldInterval<Derived, Shape>::DoDivide(std::uint64_t in_divisor, std::int16_t in_fractionalPrecision) const
        requires(Shape.m_hasFraction)
    {
        CheckValidOperand();
        TDWIntervalFields fields = ToFields(Self());
        TDWIntervalUtils::DivideUnsignedWithFraction(
            Layout(), fields, in_divisor, in_fractionalPrecision, "DoDivide(kelvo_uint64)");
        return FromFields(fields, Self().IsNegative);
    }

    template <typename Derived, TDWIntervalShape Shape>
    Derived TDWMultiFieldInterval<Derived, Shape>::DoDivide(std::int64_t in_divisor, std::int16_t in_fractionalPrecision) const
        requires(Shape.m_hasFraction)
    {
        CheckValidOperand();
        TDWIntervalFields fields = ToFields(Self());
        TDWIntervalUtils::DivideUnsignedWithFraction(
            Layout(), fields, TDWValueUtils::Magnitude(in_divisor), in_fractionalPrecision, "DoDivide(kelvo_int64)");
        return FromFields(fields, Self().IsNegative != (in_divisor < 0));
    }

    template <typename Derived, TDWIntervalShape Shape>
    Derived TDWMultiFieldInterval<Derived, Shape>::DoDivide(double in_divisor, std::int16_t in_fractionalPrecision) const
        requires(Shape.m_hasFraction)
    {
        CheckValidOperand();
        TDWIntervalFields fields = ToFields(Self());
        TDWIntervalUtils::DivideDoubleWithFraction(Layout(), fields, in_divisor, in_fractionalPrecision);
        return FromFields(fields, Self().IsNegative != (in_divisor < 0.0));
    }
}
