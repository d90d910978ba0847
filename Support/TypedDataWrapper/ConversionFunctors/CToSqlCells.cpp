/*
 * Turns the sizing rules of the conversion table into byte bounds and reads the settings a
 * converter takes when it is made. ComputeMaxTargetSize looks up the pair's cell with Describe,
 * works out a character count from the rule and the checked precisions, lowers it to the column
 * size and multiplies by the code-unit size. The precision checks throw, so a bad descriptor stops
 * a converter from being made instead of failing on a value. The compile-time checks tie the
 * table's sizes to the value types, because those sizes are also used as target lengths. Nothing
 * here keeps state between calls.
 */
#include "Support/TypedDataWrapper/ConversionFunctors/CToSqlCells.h"

#include <algorithm>
#include <limits>

#include "Support/Assertions.h"
#include "Support/DiagState.h"
#include "Support/EncodingInfo.h"
#include "Support/ErrorException.h"
#include "Support/MessageComponents.h"
#include "Support/TypedDataWrapper/IConversionFlagsSource.h"
#include "Support/TypedDataWrapper/SqlCTypeMetadata.h"
#include "Support/TypedDataWrapper/SqlTypeMetadata.h"
#include "Support/TypedDataWrapper/TDWDate.h"
#include "Support/TypedDataWrapper/TDWDayHourInterval.h"
#include "Support/TypedDataWrapper/TDWDayMinuteInterval.h"
#include "Support/TypedDataWrapper/TDWDaySecondInterval.h"
#include "Support/TypedDataWrapper/TDWExactNumericType.h"
#include "Support/TypedDataWrapper/TDWGuid.h"
#include "Support/TypedDataWrapper/TDWHourMinuteInterval.h"
#include "Support/TypedDataWrapper/TDWHourSecondInterval.h"
#include "Support/TypedDataWrapper/TDWMinuteSecondInterval.h"
#include "Support/TypedDataWrapper/TDWSecondInterval.h"
#include "Support/TypedDataWrapper/TDWSingleFieldInterval.h"
#include "Support/TypedDataWrapper/TDWTime.h"
#include "Support/TypedDataWrapper/TDWTimestamp.h"
#include "Support/TypedDataWrapper/TDWYearMonthInterval.h"
#include "tools/kelvo_trace.h"

namespace Kelvo::Support::CToSqlCells
{
    // The sizes the table gives fixed-size targets are the sizes of the values their holders
    // keep.
    static_assert(FixedTargetSize(TDW_SQL_NUMERIC) == sizeof(TDWExactNumericType));
    static_assert(FixedTargetSize(TDW_SQL_TYPE_DATE) == sizeof(TDWDate));
    static_assert(FixedTargetSize(TDW_SQL_TYPE_TIME) == sizeof(TDWTime));
    static_assert(FixedTargetSize(TDW_SQL_TYPE_TIMESTAMP) == sizeof(TDWTimestamp));
    // DAY stands for HOUR, MINUTE, MONTH and YEAR as well: FixedTargetSize answers the five from
    // one case. A type moved out of that case needs a check of its own.
    static_assert(FixedTargetSize(TDW_SQL_INTERVAL_DAY) == sizeof(TDWSingleFieldInterval));
    static_assert(FixedTargetSize(TDW_SQL_INTERVAL_SECOND) == sizeof(TDWSecondInterval));
    static_assert(FixedTargetSize(TDW_SQL_INTERVAL_YEAR_TO_MONTH) == sizeof(TDWYearMonthInterval));
    static_assert(FixedTargetSize(TDW_SQL_INTERVAL_DAY_TO_HOUR) == sizeof(TDWDayHourInterval));
    static_assert(FixedTargetSize(TDW_SQL_INTERVAL_HOUR_TO_MINUTE) == sizeof(TDWHourMinuteInterval));
    static_assert(FixedTargetSize(TDW_SQL_INTERVAL_DAY_TO_MINUTE) == sizeof(TDWDayMinuteInterval));
    static_assert(FixedTargetSize(TDW_SQL_INTERVAL_MINUTE_TO_SECOND) == sizeof(TDWMinuteSecondInterval));
    static_assert(FixedTargetSize(TDW_SQL_INTERVAL_HOUR_TO_SECOND) == sizeof(TDWHourSecondInterval));
    static_assert(FixedTargetSize(TDW_SQL_INTERVAL_DAY_TO_SECOND) == sizeof(TDWDaySecondInterval));
    static_assert(FixedTargetSize(TDW_SQL_GUID) == sizeof(TDWGuid));

    // The range is tested on the 32-bit value, before it is narrowed. Narrowed first, 65539 would
    // turn into 3 and pass.
    std::int16_t CheckFractionalPrecision(std::int32_t in_precision)
    {
        // The fraction holds nine digits (nanoseconds); a descriptor asking for more would
        // size text and scale fractions past what a value can carry.
        if ((in_precision < 0) || (in_precision > 9))
        {
            KELVO_THROW(ErrorException(DIAG_INVALID_PRECISION_OR_SCALE, SUPPORT_ERROR, "InvalidFractionalPrecision"));
        }
        return static_cast<std::int16_t>(in_precision);
    }

    // Zero is refused here, unlike for the fraction: a leading field needs at least one digit,
    // while a fraction may have none.
    std::int32_t CheckLeadingPrecision(std::int32_t in_precision)
    {
        // A leading field holds at most nine digits.
        if ((in_precision < 1) || (in_precision > 9))
        {
            KELVO_THROW(ErrorException(DIAG_INVALID_PRECISION_OR_SCALE, SUPPORT_ERROR, "InvalidLeadingPrecision"));
        }
        return in_precision;
    }

    std::uint32_t ComputeMaxTargetSize(
        std::int32_t in_c,
        std::int32_t in_s,
        const SqlCTypeMetadata& in_sourceMetadata,
        const SqlTypeMetadata& in_targetMetadata)
    {
        const CToSqlCell cell = Describe(in_c, in_s);
        // Narrow targets count one byte a character whatever their encoding, so the metadata's
        // encoding is read for wide targets alone.
        const std::uint32_t codeUnit =
            IsWideTarget(in_s) ? EncodingInfo::GetNumBytesInCodeUnit(in_targetMetadata.GetEncoding()) : 1U;
        std::int64_t k = 0;
        switch (cell.m_rule)
        {
            case CToSqlSizeRule::FIXED:
                return FixedTargetSize(in_s);
            case CToSqlSizeRule::BIT_NARROW:
            case CToSqlSizeRule::BIT_WIDE:
                // The answer is one character whatever the column size is; for narrow text
                // codeUnit is already 1.
                return codeUnit;
            case CToSqlSizeRule::CAP:
                k = IsWideTarget(in_s) ? cell.m_second : cell.m_first;
                break;
            case CToSqlSizeRule::TIMESTAMP_CAP:
            {
                // With a fraction the text of a negative year needs one more character for
                // its sign; without one, 20 already holds it.
                const std::int16_t fraction = CheckFractionalPrecision(in_sourceMetadata.GetPrecision());
                // With p = 3 this gives 20 + 3 + 1 = 24: 19 characters up to the seconds, the
                // point, three digits and the sign. With p = 0 it stays 20.
                k = cell.m_first + fraction + ((fraction > 0) ? 1 : 0);
                break;
            }
            case CToSqlSizeRule::INTERVAL_CAP:
            {
                const std::int32_t leading = CheckLeadingPrecision(in_sourceMetadata.GetIntervalPrecision());
                // A zero m_second marks a type without seconds. Its seconds precision is not read
                // at all, so an odd value there cannot make the check throw.
                const std::int16_t fraction =
                    (0 == cell.m_second) ? std::int16_t{0} : CheckFractionalPrecision(in_sourceMetadata.GetPrecision());
                // DAY TO SECOND with leading precision 2 gives 2 + 12 + 6 = 20 characters for six
                // fraction digits, and 2 + 11 = 13 for none.
                k = leading + ((0 == fraction) ? cell.m_first : (cell.m_second + fraction));
                break;
            }
            default:
                KELVO_ASSERT_MSG(false, "no bound fixed when the converter is made for cell %d,%d", in_c, in_s);
                return 0;
        }
        // A column size outside 0 to K (also a negative one, read as unsigned) leaves K.
        const std::uint64_t columnSize = static_cast<std::uint64_t>(in_targetMetadata.GetLength());
        // A 16-bit integer into a wide column of 4 characters takes min(4, 7) = 4, which is 8
        // bytes at two bytes a code unit. K stays below 140 for the cells that get here, so the
        // product fits 32 bits.
        const std::uint64_t characters = std::min(columnSize, static_cast<std::uint64_t>(k));
        return static_cast<std::uint32_t>(characters * codeUnit);
    }

    CToSqlFlags ReadFlags(const SqlTypeMetadata& in_targetMetadata, const IConversionFlagsSource* in_flagsSource)
    {
        CToSqlFlags flags;
        // The order decides which source wins, so the two must not be swapped. The cast gives both
        // entries one type, which the braced list needs.
        for (const IConversionFlagsSource* source : {static_cast<const IConversionFlagsSource*>(in_targetMetadata.GetConversionFlagsSource()), in_flagsSource})
        {
            if (nullptr != source)
            {
                // The four flags are overwritten, not combined: a false from the second source
                // clears a true from the first.
                flags.m_keepLeadingZero = source->KeepNumStringLeadingZero();
                flags.m_truncateZero = source->TruncateNumStringZero();
                flags.m_padLeadingField = source->PadLeadingIntervalField();
                flags.m_keepTimestampFractionZero = source->KeepTimestampStringFractionZero();
            }
        }
        return flags;
    }
}
