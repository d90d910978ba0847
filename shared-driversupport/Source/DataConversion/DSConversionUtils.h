#pragma once

#include <cstdint>

#include "Support/kelvo_wstring.h"

namespace Kelvo::Support
{
    class ILogger;
    class TDWDate;
    class TDWTimestamp;
}

namespace Kelvo::DriverSupport
{
    using Support::kelvo_string;

    /// Time and value conversions shared by the driver: the current time, server day and
    /// microsecond counts as dates and timestamps, bytes as hexadecimal text.
    class DSConversionUtils
    {
    public:
        /// Milliseconds since 1970-01-01 00:00 UTC from the system clock.
        static std::uint64_t GetCurrTimeAsNumMsSinceEpochUTC(Support::ILogger* in_logger);

        /// Seconds since 1970-01-01 00:00 UTC (the milliseconds divided by 1000, truncated).
        static std::uint64_t GetCurrTimeAsUnixTimestamp(Support::ILogger* in_logger);

        /// The proleptic Gregorian date of a day count since 1970-01-01 (negative counts
        /// give earlier dates).
        static void DaysSinceEpochToDate(std::int64_t in_days, Support::TDWDate& out_date);

        /// The UTC timestamp of a microsecond count since 1970-01-01 00:00; the fraction is
        /// in nanoseconds and never negative (-1 us is 1969-12-31 23:59:59.999999).
        static void MicrosecondsSinceEpochToTimestamp(std::int64_t in_microseconds, Support::TDWTimestamp& out_timestamp);

        /// Lower-case hexadecimal text of the bytes, replacing the output; an empty input
        /// leaves the output as it was.
        static void BytesToHexString(const kelvo_string& in_bytes, kelvo_string& out_hex);
    };

    /// The number of hardware threads, at least 1.
    unsigned GetProcessorCount();
}
