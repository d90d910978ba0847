#pragma once

#include <cstdint>
#include <limits>
#include <memory>

#include "Support/Assertions.h"
#include "Support/TypedDataWrapper/ConversionFunctors/CharToOtherTypesConversion.h"
#include "Support/TypedDataWrapper/ConversionFunctors/ConversionResultHolder.h"
#include "Support/TypedDataWrapper/SqlToSqlConversion/SqlToSqlConverters.h"
#include "Support/TypedDataWrapper/SqlToSqlConversion/SqlToSqlSupport.h"
#include "Support/TypedDataWrapper/SqlTypeMetadata.h"
#include "Support/TypedDataWrapper/TDWDate.h"
#include "Support/TypedDataWrapper/TDWGuid.h"
#include "Support/TypedDataWrapper/TDWTime.h"
#include "Support/TypedDataWrapper/TDWTimestamp.h"

// The SQL-to-SQL converters that parse narrow or wide text into DATE, TIME, TIMESTAMP and
// GUID values: thin adapters over the shared character parsers in their SQL-side mode (a
// dropped fraction is a warning), which post at most one result.

namespace Kelvo::Support
{
    /// Narrow or wide text into a DATE, TIME, TIMESTAMP (V) or GUID; the value is written only
    /// when the parser stored one.
    template <typename S, typename V>
    class CharToDateTimeOrGuidCvt : public TextSourceCvt<S>
    {
    protected:
        std::unique_ptr<ConversionResult> ConvertText(const char* in_text, std::size_t in_length, SqlData& io_target) override
        {
            KELVO_ASSERT(nullptr != io_target.GetMetadata());
            if (in_length > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()))
            {
                return ConversionResult::MAKE_NEW_INVALID_CHAR_VAL_FOR_CAST();
            }
            const auto length = static_cast<std::int32_t>(in_length);
            ConversionResultHolder holder;
            V value;
            bool stored = false;
            if constexpr (std::is_same_v<V, TDWDate>)
            {
                stored = CharToOtherTypesConversion::ConvertToDate(in_text, length, false, value.Year, value.Month, value.Day, holder);
            }
            else if constexpr (std::is_same_v<V, TDWTime>)
            {
                stored = CharToOtherTypesConversion::ConvertToTime(in_text, length, false, io_target.GetMetadata()->GetPrecision(),
                    value.Hour, value.Minute, value.Second, value.Fraction, holder);
            }
            else if constexpr (std::is_same_v<V, TDWTimestamp>)
            {
                stored = CharToOtherTypesConversion::ConvertToTimestamp(
                    in_text, length, false, io_target.GetMetadata()->GetPrecision(), value, holder);
            }
            else
            {
                stored = CharToOtherTypesConversion::ConvertToGuid(in_text, length, value, holder);
            }
            if (stored)
            {
                SqlToSqlSupport::Store(io_target, value);
            }
            return holder.TakeResult();
        }
    };

    template <typename S>
    class CharToDateCvt final : public CharToDateTimeOrGuidCvt<S, TDWDate> {};
    template <typename S>
    class CharToTimeCvt final : public CharToDateTimeOrGuidCvt<S, TDWTime> {};
    template <typename S>
    class CharToTimestampCvt final : public CharToDateTimeOrGuidCvt<S, TDWTimestamp> {};
    template <typename S>
    class CharToGuidCvt final : public CharToDateTimeOrGuidCvt<S, TDWGuid> {};
}
