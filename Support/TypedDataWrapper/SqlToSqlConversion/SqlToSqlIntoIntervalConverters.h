#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <type_traits>

#include "Support/Assertions.h"
#include "Support/TypedDataWrapper/ISqlToSqlConverter.h"
#include "Support/TypedDataWrapper/SqlToSqlConversion/SqlToSqlConverters.h"
#include "Support/TypedDataWrapper/SqlToSqlConversion/SqlToSqlIntervalConverters.h"
#include "Support/TypedDataWrapper/SqlToSqlConversion/SqlToSqlSupport.h"
#include "Support/TypedDataWrapper/SqlTypeMetadata.h"
#include "Support/TypedDataWrapper/TDWExactNumericType.h"

// The SQL-to-SQL converters of text and numbers into intervals. Text is read by the interval
// text reader the SQL-to-C conversions use and regrouped by the shared interval engine; a
// number becomes the leading field of a single-field interval or the seconds of SECOND.

namespace Kelvo::Support
{
    class IConversionFlagsSource;

    namespace SqlToSqlSupport
    {
        /// Bare interval text (no keyword, quotes or braces) into the interval target. Fields
        /// are added up and carried; a part the target cannot hold, a leading field beyond
        /// the leading precision and more than nine fraction digits are interval field
        /// overflow; fraction digits beyond the seconds precision are dropped with fractional
        /// truncation. After an error the target is left as it was.
        Result TextToInterval(const char* in_text, std::size_t in_length, SqlData& io_target);

        /// A whole number into a single-field interval or SECOND (fraction 0).
        Result IntegerToInterval(bool in_isNegative, std::uint64_t in_magnitude, SqlData& io_target);

        /// NUMERIC or DECIMAL: the integer part is the field, the fraction digits go into
        /// SECOND's fraction (dropped digits, or a scale above the seconds precision, are
        /// fractional truncation).
        Result ExactToInterval(const TDWExactNumericType& in_value, SqlData& io_target);

        /// REAL, FLOAT and DOUBLE: the whole part is the field, the fraction digits are those
        /// of the shortest decimal text of the value; NaN cannot be kept.
        Result ApproxToInterval(float in_value, SqlData& io_target);
        Result ApproxToInterval(double in_value, SqlData& io_target);
    }

    /// Checks the interval target's precisions at creation.
    class IntervalTargetCvt : public ISqlToSqlConverter
    {
    public:
        IntervalTargetCvt(const SqlTypeMetadata&, const SqlTypeMetadata& in_target, IConversionFlagsSource*)
        {
            KELVO_ASSERT(in_target.IsIntervalType());
            SqlToSqlSupport::CheckIntervalPrecisions(in_target);
        }
    };

    /// Narrow or wide text into the interval type T (a TDW interval type).
    template <typename S, int T>
    class CharToIntervalCvt final : public TextSourceCvt<S>
    {
    public:
        CharToIntervalCvt(const SqlTypeMetadata&, const SqlTypeMetadata& in_target, IConversionFlagsSource*)
        {
            KELVO_ASSERT(T == in_target.GetTDWType());
            SqlToSqlSupport::CheckIntervalPrecisions(in_target);
        }

    protected:
        std::unique_ptr<ConversionResult> ConvertText(const char* in_text, std::size_t in_length, SqlData& io_target) override
        {
            KELVO_ASSERT(T == io_target.GetMetadata()->GetTDWType());
            return SqlToSqlSupport::TextToInterval(in_text, in_length, io_target);
        }
    };

    /// BIT, an integer (T) or NUMERIC and DECIMAL (T TDWExactNumericType) into a
    /// single-field interval or SECOND.
    template <typename T>
    class NumIntoLeadingFieldCvt : public IntervalTargetCvt
    {
    public:
        using IntervalTargetCvt::IntervalTargetCvt;

        std::unique_ptr<ConversionResult> Convert(SqlData& in_source, SqlData& in_target) override
        {
            constexpr bool isExact = std::is_same_v<T, TDWExactNumericType>;
            KELVO_ASSERT(isExact ? in_source.GetMetadata()->IsExactNumericType()
                                 : (in_source.GetMetadata()->IsIntegerType() || (TDW_SQL_BIT == in_source.GetMetadata()->GetTDWType())));
            if (SqlToSqlNullCopied(in_source, in_target))
            {
                return nullptr;
            }
            const T value = SqlToSqlSupport::Load<T>(in_source);
            if constexpr (std::is_same_v<T, TDWExactNumericType>)
            {
                return SqlToSqlSupport::ExactToInterval(value, in_target);
            }
            else if constexpr (std::is_signed_v<T>)
            {
                // The magnitude in 64 bits: the lowest BIGINT has no positive counterpart.
                const auto wide = static_cast<std::int64_t>(value);
                const std::uint64_t magnitude = (wide < 0) ? (0u - static_cast<std::uint64_t>(wide)) : static_cast<std::uint64_t>(wide);
                return SqlToSqlSupport::IntegerToInterval(wide < 0, magnitude, in_target);
            }
            else
            {
                return SqlToSqlSupport::IntegerToInterval(false, value, in_target);
            }
        }
    };

    /// A number into DAY, HOUR, MINUTE, MONTH or YEAR.
    template <typename T>
    class NumToSingleFieldIntervalCvt final : public NumIntoLeadingFieldCvt<T>
    {
    public:
        using NumIntoLeadingFieldCvt<T>::NumIntoLeadingFieldCvt;
    };

    /// A number into SECOND.
    template <typename T>
    class NumToSecondIntervalCvt final : public NumIntoLeadingFieldCvt<T>
    {
    public:
        using NumIntoLeadingFieldCvt<T>::NumIntoLeadingFieldCvt;
    };

    /// REAL (float) or FLOAT and DOUBLE (double) into a single-field interval or SECOND.
    template <typename T>
    class ApproxNumToSingleFieldIntervalCvt final : public IntervalTargetCvt
    {
    public:
        using IntervalTargetCvt::IntervalTargetCvt;

        std::unique_ptr<ConversionResult> Convert(SqlData& in_source, SqlData& in_target) override
        {
            KELVO_ASSERT(in_source.GetMetadata()->IsApproximateNumericType());
            if (SqlToSqlNullCopied(in_source, in_target))
            {
                return nullptr;
            }
            return SqlToSqlSupport::ApproxToInterval(SqlToSqlSupport::Load<T>(in_source), in_target);
        }
    };

    /// Any number into a multi-field interval: a number is never spread over several fields.
    /// A NULL number stays NULL, as every other conversion keeps it.
    class NumToIntervalCvt final : public ISqlToSqlConverter
    {
    public:
        std::unique_ptr<ConversionResult> Convert(SqlData& in_source, SqlData& in_target) override
        {
            KELVO_ASSERT(in_target.GetMetadata()->IsIntervalType());
            if (SqlToSqlNullCopied(in_source, in_target))
            {
                return nullptr;
            }
            return ConversionResult::MAKE_NEW_INTERVAL_FIELD_OVERFLOW(SqlToSqlSupport::KIND_NOT_GIVEN);
        }
    };
}
