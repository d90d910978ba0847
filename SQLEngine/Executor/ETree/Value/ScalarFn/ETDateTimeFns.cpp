/*
 * Evaluates the SQL date and time functions: fields of a timestamp, interval arithmetic, the
 * current date and time, EXTRACT, day and month names, and DATE_FORMAT. Each RetrieveData fetches
 * its arguments, answers NULL when one it needs is NULL, and otherwise delivers an integer, a text
 * or a date-time structure through the request. Calendar rules are left to ETCalendar, and field
 * reading is shared through ETTimestampFieldOf. Fetched values may sit in shared requests, so what
 * is needed later is copied or converted before the next fetch. The current-time nodes keep one
 * clock reading until Open or Reset, and DATE_FORMAT keeps its last parsed pattern.
 */
#include "SQLEngine/Executor/ETree/Value/ScalarFn/ETDateTimeFns.h"

#include "SQLEngine/DSIExt/DSIExtExecutorContext.h"

#include <time.h>

#include <algorithm>
#include <optional>

#include "SQLEngine/Common/SESqlErrorException.h"
#include "SQLEngine/Executor/ETree/Value/ScalarFn/ETCalendar.h"
#include "SQLEngine/Executor/ETree/Value/ScalarFn/ETStringFns.h"
#include "Support/TypedDataWrapper/TDWSingleFieldInterval.h"
#include "Support/TypedDataWrapper/TDWSecondInterval.h"
#include "Support/TypedDataWrapper/TDWYearMonthInterval.h"
#include "Support/TypedDataWrapper/TDWDayHourInterval.h"
#include "Support/TypedDataWrapper/TDWDayMinuteInterval.h"
#include "Support/TypedDataWrapper/TDWDaySecondInterval.h"
#include "Support/TypedDataWrapper/TDWHourMinuteInterval.h"
#include "Support/TypedDataWrapper/TDWHourSecondInterval.h"
#include "Support/TypedDataWrapper/TDWMinuteSecondInterval.h"

namespace Kelvo::SQLEngine
{
    namespace
    {
        // Widens a date to midnight of that day, so that EXTRACT can read it with the same field
        // code as a timestamp.
        Support::TDWTimestamp FromDate(const Support::TDWDate& in_value)
        {
            Support::TDWTimestamp result;
            result.Year = in_value.Year;
            result.Month = in_value.Month;
            result.Day = in_value.Day;
            result.Hour = 0;
            result.Minute = 0;
            result.Second = 0;
            result.Fraction = 0;
            return result;
        }

        // Year, month and day are left as the TDWTimestamp constructor sets them, so only the time
        // fields of the result carry meaning.
        Support::TDWTimestamp FromTime(const Support::TDWTime& in_value)
        {
            Support::TDWTimestamp result;
            result.Hour = in_value.Hour;
            result.Minute = in_value.Minute;
            result.Second = in_value.Second;
            result.Fraction = in_value.Fraction;
            return result;
        }

        // Cuts nanoseconds down to in_precision decimal digits, truncating and not rounding, so a
        // reading never moves forward into the next second. With precision 3 the unit is 10^6, and
        // 123456789 becomes 123000000.
        std::uint32_t LimitFraction(std::uint32_t in_nanoseconds, std::int32_t in_precision)
        {
            // Handled apart from the loop: a negative precision would multiply the unit past 32
            // bits.
            if (in_precision <= 0)
            {
                return 0;
            }
            if (in_precision >= 9)
            {
                return in_nanoseconds;
            }
            std::uint32_t unit = 1;
            for (std::int32_t i = in_precision; i < 9; ++i)
            {
                unit *= 10;
            }
            return in_nanoseconds - in_nanoseconds % unit;
        }

        // Delivers one part of the instant in the structure its form calls for. The precision
        // matters to TIME and TIMESTAMP only, since a date has no fraction.
        bool DeliverNow(ETDataRequest& io_request, const ETLocalNow& in_now, ETNowForm in_form, std::int32_t in_precision)
        {
            const Support::TDWTimestamp now = in_now.AsTimestamp(in_precision);
            switch (in_form)
            {
                case ETNowForm::DATE:
                {
                    Support::TDWDate date;
                    date.Year = now.Year;
                    date.Month = now.Month;
                    date.Day = now.Day;
                    io_request.GetSqlData()->SetNull(false);
                    return SatisfyWith(io_request, &date, sizeof(date));
                }
                case ETNowForm::TIME:
                {
                    Support::TDWTime time;
                    time.Hour = now.Hour;
                    time.Minute = now.Minute;
                    time.Second = now.Second;
                    time.Fraction = now.Fraction;
                    io_request.GetSqlData()->SetNull(false);
                    return SatisfyWith(io_request, &time, sizeof(time));
                }
                // TIMESTAMP, the one form left, takes the whole structure.
                default:
                    io_request.GetSqlData()->SetNull(false);
                    return SatisfyWith(io_request, &now, sizeof(now));
            }
        }
    }

    // Shared by the single-field functions and EXTRACT. The value must be a real timestamp: NULL
    // is dealt with by the callers before they get here.
    std::int32_t ETTimestampFieldOf(ETTimestampField in_field, const Support::TDWTimestamp& in_value)
    {
        switch (in_field)
        {
            case ETTimestampField::YEAR: return in_value.Year;
            case ETTimestampField::MONTH: return in_value.Month;
            case ETTimestampField::DAYOFMONTH: return in_value.Day;
            case ETTimestampField::HOUR: return in_value.Hour;
            case ETTimestampField::MINUTE: return in_value.Minute;
            case ETTimestampField::SECOND: return in_value.Second;
            // Integer division groups the months by three: 1 to 3 give 1, 4 gives 6 / 3 = 2, and
            // 12 gives 14 / 3 = 4.
            case ETTimestampField::QUARTER: return (in_value.Month + 2) / 3;
            // ETCalendar counts from 0 for Sunday, while the SQL function counts from 1, so Sunday
            // is 1 and Saturday 7.
            case ETTimestampField::DAYOFWEEK: return ETCalendar::DayOfWeek(in_value.Year, in_value.Month, in_value.Day) + 1;
            case ETTimestampField::DAYOFYEAR: return ETCalendar::DayOfYear(in_value.Year, in_value.Month, in_value.Day);
            case ETTimestampField::WEEK: return ETCalendar::Week(in_value);
            // WEEK_ISO is the only field without a case of its own; a new enumerator would land
            // here too unless it is given one.
            default: return ETCalendar::WeekIso(in_value);
        }
    }

    // FIELD is fixed at compile time, so one body serves the eleven functions. A null pointer from
    // Fetch stands for SQL NULL.
    template <ETTimestampField FIELD>
    bool ETTimestampFieldFnT<FIELD>::RetrieveData(ETDataRequest& io_request)
    {
        const Support::TDWTimestamp* value = Fetch<0>();
        if (nullptr == value)
        {
            return ETFnResult::Null(io_request);
        }
        return ETFnResult::Integer(io_request, ETTimestampFieldOf(FIELD, *value));
    }

    // The body above is visible only in this source file, so each field must be instantiated here;
    // one that is used but not listed fails to link.
    template class ETTimestampFieldFnT<ETTimestampField::YEAR>;
    template class ETTimestampFieldFnT<ETTimestampField::MONTH>;
    template class ETTimestampFieldFnT<ETTimestampField::DAYOFMONTH>;
    template class ETTimestampFieldFnT<ETTimestampField::HOUR>;
    template class ETTimestampFieldFnT<ETTimestampField::MINUTE>;
    template class ETTimestampFieldFnT<ETTimestampField::SECOND>;
    template class ETTimestampFieldFnT<ETTimestampField::QUARTER>;
    template class ETTimestampFieldFnT<ETTimestampField::DAYOFWEEK>;
    template class ETTimestampFieldFnT<ETTimestampField::DAYOFYEAR>;
    template class ETTimestampFieldFnT<ETTimestampField::WEEK>;
    template class ETTimestampFieldFnT<ETTimestampField::WEEK_ISO>;

    // Fetches the three arguments before testing any for NULL, so a NULL in one does not keep the
    // others from being evaluated.
    bool ETTimestampAddFn::RetrieveData(ETDataRequest& io_request)
    {
        const std::uint8_t* keyword = nullptr;
        std::uint32_t length = 0;
        const bool hasKeyword = FetchBytes(0, keyword, length);
        // The keyword becomes a number at once, so its bytes are not needed after the next fetch.
        // The 0 for a NULL keyword is a filler that is never used, because the NULL test below
        // returns first.
        const std::int32_t interval = hasKeyword ? ETCalendar::IntervalOf(keyword, length, ArgumentType(0).IsWideCharacterType()) : 0;
        const std::int64_t* count = Fetch<1>();
        // The count is copied before the timestamp is fetched into the shared requests.
        const bool hasCount = (nullptr != count);
        const std::int64_t countValue = hasCount ? *count : 0;
        const Support::TDWTimestamp* value = Fetch<2>();
        if (!hasKeyword || !hasCount || (nullptr == value))
        {
            return ETFnResult::Null(io_request);
        }
        // Tested after the NULL check: an unknown keyword together with a NULL count or timestamp
        // gives NULL, not an error.
        if (interval < 0)
        {
            SETHROW_SQL_ERROR(SESqlError(SE_ERR_INVALID_FIRST_ARG_FOR_TSADD));
        }
        const Support::TDWTimestamp result =
            ETCalendar::Add(static_cast<ETCalendar::Interval>(interval), countValue, *value);
        io_request.GetSqlData()->SetNull(false);
        return SatisfyWith(io_request, &result, sizeof(result));
    }

    bool ETTimestampDiffFn::RetrieveData(ETDataRequest& io_request)
    {
        const std::uint8_t* keyword = nullptr;
        std::uint32_t length = 0;
        const bool hasKeyword = FetchBytes(0, keyword, length);
        const std::int32_t interval = hasKeyword ? ETCalendar::IntervalOf(keyword, length, ArgumentType(0).IsWideCharacterType()) : 0;
        const Support::TDWTimestamp* from = Fetch<1>();
        // Both timestamps have the same type and may pass through the same shared storage, so the
        // first is copied before the second is fetched. An empty optional records that it was
        // NULL.
        const std::optional<Support::TDWTimestamp> fromValue =
            (nullptr == from) ? std::nullopt : std::optional<Support::TDWTimestamp>(*from);
        const Support::TDWTimestamp* to = Fetch<2>();
        if (!hasKeyword || !fromValue || (nullptr == to))
        {
            return ETFnResult::Null(io_request);
        }
        // As in ETTimestampAddFn, NULL arguments win over an unknown keyword; only the error code
        // differs.
        if (interval < 0)
        {
            SETHROW_SQL_ERROR(SESqlError(SE_ERR_INVALID_FIRST_ARG_FOR_TSDIFF));
        }
        return ETFnResult::Integer(
            io_request, ETCalendar::Diff(static_cast<ETCalendar::Interval>(interval), *fromValue, *to));
    }

    ETLocalNow ETLocalNow::Read()
    {
        timespec clock{};
        clock_gettime(CLOCK_REALTIME, &clock);
        return At(clock);
    }

    // With a context, nodes that share it start from the same clock value and so agree; without
    // one, two nodes may differ by the time between their reads.
    ETLocalNow ETLocalNow::ReadFor(DSIExtExecutorContext* in_context)
    {
        return (nullptr == in_context) ? Read() : At(in_context->GetExecutionClock());
    }

    ETLocalNow ETLocalNow::At(const timespec& in_clock)
    {
        ETLocalNow now;
        const time_t seconds = in_clock.tv_sec;
        // localtime_r fills the caller's structure, where localtime would return a static buffer
        // that other threads could overwrite.
        localtime_r(&seconds, &now.m_time);
        // Integer division drops the digits below a microsecond: 123456789 becomes 123456000. A
        // precision of 7 to 9 therefore only adds zeros.
        now.m_nanoseconds = static_cast<std::uint32_t>(in_clock.tv_nsec / 1000) * 1000U;
        return now;
    }

    Support::TDWTimestamp ETLocalNow::AsTimestamp(std::int32_t in_precision) const
    {
        Support::TDWTimestamp result;
        // The C library counts years from 1900 and months from 0: tm_year 124 and tm_mon 1 are
        // February 2024.
        result.Year = static_cast<std::int16_t>(m_time.tm_year + 1900);
        result.Month = static_cast<std::uint16_t>(m_time.tm_mon + 1);
        result.Day = static_cast<std::uint16_t>(m_time.tm_mday);
        result.Hour = static_cast<std::uint16_t>(m_time.tm_hour);
        result.Minute = static_cast<std::uint16_t>(m_time.tm_min);
        // A leap second reads as the last second of its minute.
        result.Second = static_cast<std::uint16_t>(std::min(m_time.tm_sec, 59));
        result.Fraction = LimitFraction(m_nanoseconds, in_precision);
        return result;
    }

    bool ETCurrentFn::RetrieveData(ETDataRequest& io_request)
    {
        // The clock is read at the first request after Open or Reset, not in Open itself. Later
        // rows, and later pieces of one value, reuse that reading, so a value cannot change
        // between its pieces.
        if (!m_hasNow)
        {
            m_now = ETLocalNow::ReadFor(m_context);
            m_hasNow = true;
        }
        // A timestamp to the microsecond, as the server's; a time of day in whole seconds.
        return DeliverNow(io_request, m_now, m_form, (ETNowForm::TIMESTAMP == m_form) ? 6 : 0);
    }

    // The precision is fetched on each call but the instant is kept, so rows with different
    // precisions show the same moment cut to different lengths. A NULL precision returns before
    // the clock is read.
    bool ETCurrentPrecisionFn::RetrieveData(ETDataRequest& io_request)
    {
        const std::int32_t* precision = Fetch<0>();
        if (nullptr == precision)
        {
            return ETFnResult::Null(io_request);
        }
        if (!m_hasNow)
        {
            m_now = ETLocalNow::ReadFor(m_context);
            m_hasNow = true;
        }
        return DeliverNow(io_request, m_now, m_form, *precision);
    }

    template <typename TValue>
    bool ETExtractFn<TValue>::RetrieveData(ETDataRequest& io_request)
    {
        const std::uint8_t* keyword = nullptr;
        std::uint32_t length = 0;
        // The keyword is fetched only to learn whether it is NULL; the part to extract was settled
        // at construction in m_part.
        const bool hasKeyword = this->FetchBytes(0, keyword, length);
        const TValue* value = this->template Fetch<1>();
        if (!hasKeyword || (nullptr == value))
        {
            return ETFnResult::Null(io_request);
        }
        // The branch is chosen at compile time by whether the value type has an IsNegative member.
        // The branch not taken is discarded, so it may name members that the type lacks.
        if constexpr (requires { value->IsNegative; })
        {
            // An interval: the field asked for, with the interval's sign.
            std::int64_t field = 0;
            // An interval with a single Value member has just one field to give, so m_part is not
            // consulted.
            if constexpr (requires { value->Value; })
            {
                field = value->Value;
            }
            else
            {
                // Each case reads its member only if the interval type has it; otherwise the field
                // stays 0. SECOND gives whole seconds, without the fraction.
                switch (m_part)
                {
                    case SE_DATEPART_YEAR: if constexpr (requires { value->Year; }) { field = value->Year; } break;
                    case SE_DATEPART_MONTH: if constexpr (requires { value->Month; }) { field = value->Month; } break;
                    case SE_DATEPART_DAY: if constexpr (requires { value->Day; }) { field = value->Day; } break;
                    case SE_DATEPART_HOUR: if constexpr (requires { value->Hour; }) { field = value->Hour; } break;
                    case SE_DATEPART_MINUTE: if constexpr (requires { value->Minute; }) { field = value->Minute; } break;
                    case SE_DATEPART_SECOND: if constexpr (requires { value->Second; }) { field = value->Second; } break;
                    default: break;
                }
            }
            // The sign is stored apart from the fields, so it is applied here: HOUR of a negative
            // interval of 3 days 4 hours is -4.
            return ETFnResult::Integer(io_request, value->IsNegative ? -field : field);
        }
        else
        {
            // Dates and times are widened to a timestamp so that one field reader serves the three
            // types.
            Support::TDWTimestamp stamp;
            if constexpr (std::is_same_v<TValue, Support::TDWDate>)
            {
                stamp = FromDate(*value);
            }
            else if constexpr (std::is_same_v<TValue, Support::TDWTime>)
            {
                stamp = FromTime(*value);
            }
            else
            {
                stamp = *value;
            }
            // Indexed by m_part itself, so the entries must keep the order of the SE_DATEPART
            // values, with SE_DATEPART_YEAR being 0 and SE_DATEPART_SECOND being 5.
            static constexpr ETTimestampField FIELDS[] = {ETTimestampField::YEAR, ETTimestampField::MONTH,
                ETTimestampField::DAYOFMONTH, ETTimestampField::HOUR, ETTimestampField::MINUTE, ETTimestampField::SECOND};
            KELVO_ASSERT_MSG((m_part >= SE_DATEPART_YEAR) && (m_part <= SE_DATEPART_SECOND), "Invalid enum value %lld",
                static_cast<long long>(m_part));
            return ETFnResult::Integer(io_request, ETTimestampFieldOf(FIELDS[m_part], stamp));
        }
    }

    // The value types EXTRACT supports: three date-time types, then the intervals. Another type
    // needs a line here to link.
    template class ETExtractFn<Support::TDWDate>;
    template class ETExtractFn<Support::TDWTime>;
    template class ETExtractFn<Support::TDWTimestamp>;
    template class ETExtractFn<Support::TDWSingleFieldInterval>;
    template class ETExtractFn<Support::TDWSecondInterval>;
    template class ETExtractFn<Support::TDWYearMonthInterval>;
    template class ETExtractFn<Support::TDWDayHourInterval>;
    template class ETExtractFn<Support::TDWDayMinuteInterval>;
    template class ETExtractFn<Support::TDWDaySecondInterval>;
    template class ETExtractFn<Support::TDWHourMinuteInterval>;
    template class ETExtractFn<Support::TDWHourSecondInterval>;
    template class ETExtractFn<Support::TDWMinuteSecondInterval>;
}

namespace Kelvo::SQLEngine
{
    ETDateNameFn::ETDateNameFn(
        const std::vector<Support::SqlTypeMetadata*>& in_argsMetadata,
        ETValueListPtr in_arguments,
        bool in_isMonth) :
        ETUnaryFnT(in_argsMetadata, std::move(in_arguments)),
        m_isMonth(in_isMonth)
    {
    }

    ETDateNameFn::~ETDateNameFn() = default;

    // Picks from fixed English tables instead of asking the C library, so the process locale has
    // no influence.
    bool ETDateNameFn::RetrieveData(ETDataRequest& io_request)
    {
        static constexpr const char32_t* MONTHS[] = {
            U"Jan", U"Feb", U"Mar", U"Apr", U"May", U"Jun", U"Jul", U"Aug", U"Sep", U"Oct", U"Nov", U"Dec"};
        static constexpr const char32_t* DAYS[] = {U"Sun", U"Mon", U"Tue", U"Wed", U"Thu", U"Fri", U"Sat"};
        const Support::TDWTimestamp* value = Fetch<0>();
        if (nullptr == value)
        {
            return ETFnResult::Null(io_request);
        }
        if (m_isMonth)
        {
            // Months count from 1 and the table from 0: month 2 reads index 1, "Feb".
            return ETFnResult::Text(io_request, std::u32string(MONTHS[(value->Month - 1) % 12]));
        }
        // Used without the + 1 of DAYOFWEEK, because the table also starts with Sunday at 0: day 4
        // is "Thu".
        const int day = ETCalendar::DayOfWeek(value->Year, value->Month, value->Day);
        return ETFnResult::Text(io_request, std::u32string(DAYS[day % 7]));
    }

    ETDateFormatFn::ETDateFormatFn(const std::vector<Support::SqlTypeMetadata*>& in_argsMetadata, ETValueListPtr in_arguments) :
        ETBinaryFnT(in_argsMetadata, std::move(in_arguments))
    {
    }

    ETDateFormatFn::~ETDateFormatFn() = default;

    // Takes the pattern first and decodes it into a string of its own, so fetching the timestamp
    // cannot disturb it. A NULL pattern returns without fetching the timestamp.
    bool ETDateFormatFn::RetrieveData(ETDataRequest& io_request)
    {
        const std::uint8_t* bytes = nullptr;
        std::uint32_t length = 0;
        if (!FetchBytes(1, bytes, length))
        {
            return ETFnResult::Null(io_request);
        }
        std::u32string pattern = ETText::Decode(bytes, length, ETText::EncodingOf(ArgumentType(1)));
        // The pattern is decoded for each call but parsed only when it changes. m_hasParts is
        // needed because m_pattern starts empty: an empty first pattern would otherwise look
        // already parsed.
        if (!m_hasParts || (pattern != m_pattern))
        {
            // Parsing comes before the move, since the view points into pattern. If parsing
            // throws, the old pattern and its parts are still a matching pair.
            m_parts = SEReadServerDatePattern(std::u32string_view(pattern));
            m_pattern = std::move(pattern);
            m_hasParts = true;
        }
        const Support::TDWTimestamp* value = Fetch<0>();
        if (nullptr == value)
        {
            return ETFnResult::Null(io_request);
        }
        return ETFnResult::Text(io_request, SEFormatServerDate(m_parts, *value));
    }
}
