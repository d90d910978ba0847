#pragma once

#include <cstdint>
#include <memory>
#include <type_traits>

#include "Support/Assertions.h"
#include "Support/TypedDataWrapper/ConversionFunctors/IntervalToOtherTypesConversion.h"
#include "Support/TypedDataWrapper/IConversionFlagsSource.h"
#include "Support/TypedDataWrapper/ISqlToSqlConverter.h"
#include "Support/TypedDataWrapper/SqlToSqlConversion/SqlToSqlConverters.h"
#include "Support/TypedDataWrapper/SqlToSqlConversion/SqlToSqlSupport.h"
#include "Support/TypedDataWrapper/SqlTypeMetadata.h"
#include "Support/TypedDataWrapper/TDWExactNumericType.h"

// The SQL-to-SQL converters of interval sources into text and into another interval of
// their family. Both are thin adapters over the interval engine the SQL-to-C conversions
// use: it reads the value, regroups its fields in 64 bits and writes the text.

namespace Kelvo::Support
{
    namespace SqlToSqlSupport
    {
        /// An interval into narrow or wide text: every digit of the leading field is written,
        /// whatever the leading precision (padded to it with the pad flag).
        Result IntervalToText(const SqlData& in_source, SqlData& io_target, bool in_pad, bool in_wide);

        /// An interval into another of its family (fields regrouped, the fraction rescaled to
        /// the target's seconds precision): a dropped part is fractional truncation, a leading
        /// field beyond the target's leading precision is interval field overflow and leaves
        /// the target unwritten. The target's image has zero filler bytes.
        Result IntervalToInterval(const SqlData& in_source, SqlData& io_target);

        /// Refuses an interval target whose leading precision is outside 1 to 9 or, for the
        /// types with seconds, whose seconds precision is outside 0 to 9; called when a
        /// converter is made, so a bad precision never reaches a conversion.
        void CheckIntervalPrecisions(const SqlTypeMetadata& in_target);

        /// Writes the interval target's image (its fields by unit, largest first, the
        /// fraction for the types with seconds, the sign byte and zero filler) and its length.
        void StoreInterval(SqlData& io_target, const std::uint32_t (&in_fields)[4], std::uint32_t in_fraction, bool in_isNegative);

        /// The interval's memory image into binary (its fields, the sign byte and zero
        /// filler, whatever the source held there).
        Result IntervalToBinary(const SqlData& in_source, SqlData& io_target);

        /// A single-field or SECOND interval into an integer of T (out of range stores
        /// nothing; a negative value, zero included, is below every unsigned type; a dropped
        /// fraction is fractional truncation). A multi-field source cannot become a number.
        template <typename T>
        Result IntervalToInteger(const SqlData& in_source, SqlData& io_target);

        /// A single-field or SECOND interval into NUMERIC or DECIMAL, fitted to the target's
        /// precision and scale (seconds keep their fraction to the scale).
        Result IntervalToExact(const SqlData& in_source, SqlData& io_target);
    }

    /// Interval into an integer of T, or into NUMERIC and DECIMAL (T TDWExactNumericType).
    template <typename T>
    class IntervalToNumberCvt final : public ISqlToSqlConverter
    {
    public:
        std::unique_ptr<ConversionResult> Convert(SqlData& in_source, SqlData& in_target) override
        {
            KELVO_ASSERT(in_target.GetMetadata()->IsIntegerType() || in_target.GetMetadata()->IsExactNumericType());
            // A NULL source is NULL whatever its shape, before the multi-field refusal.
            if (SqlToSqlNullCopied(in_source, in_target))
            {
                return nullptr;
            }
            if constexpr (std::is_same_v<T, TDWExactNumericType>)
            {
                return SqlToSqlSupport::IntervalToExact(in_source, in_target);
            }
            else
            {
                return SqlToSqlSupport::IntervalToInteger<T>(in_source, in_target);
            }
        }
    };

    /// Interval into binary.
    class IntervalToBinaryCvt final : public ISqlToSqlConverter
    {
    public:
        std::unique_ptr<ConversionResult> Convert(SqlData& in_source, SqlData& in_target) override
        {
            KELVO_ASSERT(in_target.GetMetadata()->IsBinaryType());
            if (SqlToSqlNullCopied(in_source, in_target))
            {
                return nullptr;
            }
            return SqlToSqlSupport::IntervalToBinary(in_source, in_target);
        }
    };

    /// Interval into narrow or wide text; the pad flag is taken at creation.
    template <typename T>
    class IntervalToCharCvt final : public ISqlToSqlConverter
    {
    public:
        explicit IntervalToCharCvt(IConversionFlagsSource* in_flags) :
            m_pad((nullptr != in_flags) && in_flags->PadLeadingIntervalField())
        {
        }

        std::unique_ptr<ConversionResult> Convert(SqlData& in_source, SqlData& in_target) override
        {
            KELVO_ASSERT(in_target.GetMetadata()->IsAnyCharacterType());
            if (SqlToSqlNullCopied(in_source, in_target))
            {
                return nullptr;
            }
            return SqlToSqlSupport::IntervalToText(in_source, in_target, m_pad, std::is_same_v<T, WideText>);
        }

    private:
        bool m_pad;
    };

    /// Interval into another interval of its family.
    class IntervalToIntervalCvt final : public ISqlToSqlConverter
    {
    public:
        IntervalToIntervalCvt(const SqlTypeMetadata&, const SqlTypeMetadata& in_target, IConversionFlagsSource*)
        {
            SqlToSqlSupport::CheckIntervalPrecisions(in_target);
        }

        std::unique_ptr<ConversionResult> Convert(SqlData& in_source, SqlData& in_target) override
        {
            if (SqlToSqlNullCopied(in_source, in_target))
            {
                return nullptr;
            }
            return SqlToSqlSupport::IntervalToInterval(in_source, in_target);
        }
    };
}
