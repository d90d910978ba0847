/*
 * Reads the system clock as epoch counts, turns day and microsecond counts into calendar fields,
 * and writes bytes as hexadecimal text. The timestamp conversion splits its count into days and a
 * time of day, and takes the date from the day conversion. The methods keep no state between
 * calls.
 */
#include "shared-driversupport/Source/DataConversion/DSConversionUtils.h"

#include <chrono>
#include <thread>

#include "Support/KelvoLogging.h"
#include "Support/TypedDataWrapper/TDWDate.h"
#include "Support/TypedDataWrapper/TDWTimestamp.h"

namespace Kelvo::DriverSupport
{
    namespace
    {
        constexpr const char* DS_CONVERSION_NAMESPACE = "Kelvo::DriverSupport";
        constexpr const char* CONVERSION_CLASS_NAME = "DSConversionUtils";

        std::int64_t FloorDiv(std::int64_t in_value, std::int64_t in_divisor)
        {
            // C++ division truncates toward zero, so a negative remainder means the quotient is
            // one too high: -1 / 86400 gives 0 with remainder -1, corrected to -1. The divisor
            // must be positive.
            const std::int64_t quotient = in_value / in_divisor;
            return ((in_value % in_divisor) < 0) ? quotient - 1 : quotient;
        }
    }

    std::uint64_t DSConversionUtils::GetCurrTimeAsNumMsSinceEpochUTC(Support::ILogger* in_logger)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(in_logger, DS_CONVERSION_NAMESPACE, CONVERSION_CLASS_NAME);
        const auto now = std::chrono::system_clock::now().time_since_epoch();
        const std::int64_t milliseconds = std::chrono::duration_cast<std::chrono::milliseconds>(now).count();
        // A clock set before 1970 gives 0; a plain cast would turn the negative count into a huge
        // one.
        const std::uint64_t result = (milliseconds < 0) ? 0 : static_cast<std::uint64_t>(milliseconds);
        KELVO_LOG_DEBUG(in_logger, DS_CONVERSION_NAMESPACE, CONVERSION_CLASS_NAME,
                        "The current time in number of milliseconds since Jan 1, 1970 (UTC) is: %llu",
                        static_cast<unsigned long long>(result));
        return result;
    }

    std::uint64_t DSConversionUtils::GetCurrTimeAsUnixTimestamp(Support::ILogger* in_logger)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(in_logger, DS_CONVERSION_NAMESPACE, CONVERSION_CLASS_NAME);
        return GetCurrTimeAsNumMsSinceEpochUTC(in_logger) / 1000;
    }

    void DSConversionUtils::DaysSinceEpochToDate(std::int64_t in_days, Support::TDWDate& out_date)
    {
        std::int64_t year = 0;
        Support::TDWDate::FieldsFromDaysSinceEpoch(in_days, year, out_date.Month, out_date.Day);
        out_date.Year = static_cast<std::int16_t>(year);
    }

    void DSConversionUtils::MicrosecondsSinceEpochToTimestamp(
        std::int64_t in_microseconds,
        Support::TDWTimestamp& out_timestamp)
    {
        // One arithmetic path for every count: the calendar of the days, then the time of day.
        const std::int64_t seconds = FloorDiv(in_microseconds, 1000000);
        const std::int64_t days = FloorDiv(seconds, 86400);
        Support::TDWDate date;
        DaysSinceEpochToDate(days, date);
        // Flooring keeps this within 0 to 86399 for dates before 1970 as well. For -1 microsecond,
        // seconds and days are both -1, so the second of the day is -1 + 86400 = 86399, which is
        // 23:59:59.
        const std::int64_t secondOfDay = seconds - days * 86400;
        out_timestamp.Year = date.Year;
        out_timestamp.Month = date.Month;
        out_timestamp.Day = date.Day;
        out_timestamp.Hour = static_cast<std::uint16_t>(secondOfDay / 3600);
        out_timestamp.Minute = static_cast<std::uint16_t>((secondOfDay % 3600) / 60);
        out_timestamp.Second = static_cast<std::uint16_t>(secondOfDay % 60);
        // The rest is 0 to 999999 microseconds, scaled to nanoseconds: -1 gives 999999 * 1000 =
        // 999999000.
        out_timestamp.Fraction = static_cast<std::uint32_t>((in_microseconds - seconds * 1000000) * 1000);
    }

    void DSConversionUtils::BytesToHexString(const kelvo_string& in_bytes, kelvo_string& out_hex)
    {
        static constexpr char DIGITS[] = "0123456789abcdef";
        if (in_bytes.empty())
        {
            return;
        }
        out_hex.resize(in_bytes.size() * 2);
        for (std::size_t i = 0; i < in_bytes.size(); ++i)
        {
            // Where char is signed, a byte from 0x80 up would be negative and index outside the
            // digits. Byte 0xAF gives 'a' and then 'f'.
            const unsigned char byte = static_cast<unsigned char>(in_bytes[i]);
            out_hex[2 * i] = DIGITS[byte >> 4];
            out_hex[2 * i + 1] = DIGITS[byte & 0x0F];
        }
    }

    unsigned GetProcessorCount()
    {
        // The standard library returns 0 when it cannot tell the number.
        const unsigned count = std::thread::hardware_concurrency();
        return (0 == count) ? 1u : count;
    }
}
