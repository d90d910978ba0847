#include "Support/TypedDataWrapper/SqlToSqlConversion/SqlToSqlDateTimeConverters.h"

#include <string>

#include "Support/Exceptions/SupportError.h"
#include "Support/TypedDataWrapper/TDWValueUtils.h"

namespace Kelvo::Support::SqlToSqlSupport
{
    namespace
    {
        constexpr std::uint32_t DATE_TIME_POWERS_OF_TEN[10] = {
            1u, 10u, 100u, 1000u, 10000u, 100000u, 1000000u, 10000000u, 100000000u, 1000000000u};

        /// in_value right-aligned in in_width digits with leading zeros.
        char* PutDigits(char* out_text, std::uint32_t in_value, int in_width)
        {
            for (int i = in_width - 1; i >= 0; --i)
            {
                out_text[i] = static_cast<char>('0' + (in_value % 10));
                in_value /= 10;
            }
            return out_text + in_width;
        }
    }

    std::uint16_t FractionPrecisionOf(const SqlTypeMetadata& in_metadata)
    {
        const std::int16_t precision = in_metadata.GetPrecision();
        if ((precision < 0) || (precision > 9))
        {
            TDWValueUtils::ThrowError(KV_ERR_FRACTIONAL_PRECISION_EXCEEDED, std::to_string(precision));
        }
        return static_cast<std::uint16_t>(precision);
    }

    Result AdjustPrecision(std::uint32_t& io_fraction, std::uint16_t in_precision)
    {
        KELVO_ASSERT(in_precision <= 9);
        const std::uint32_t step = DATE_TIME_POWERS_OF_TEN[9 - in_precision];
        const std::uint32_t dropped = io_fraction % step;
        if (0 == dropped)
        {
            return nullptr;
        }
        io_fraction -= dropped;
        return FractionDropped(false);
    }

    std::size_t DateText(const TDWDate& in_date, char* out_text)
    {
        char* out = out_text;
        if (in_date.Year < 0)
        {
            *out++ = '-';
        }
        const int year = in_date.Year;
        out = PutDigits(out, static_cast<std::uint32_t>((year < 0) ? -year : year), 4);
        *out++ = '-';
        out = PutDigits(out, in_date.Month, 2);
        *out++ = '-';
        out = PutDigits(out, in_date.Day, 2);
        return static_cast<std::size_t>(out - out_text);
    }

    std::size_t TimeText(const TDWTime& in_time, std::uint16_t in_precision, bool in_keepZeroFraction, char* out_text)
    {
        char* out = PutDigits(out_text, in_time.Hour, 2);
        *out++ = ':';
        out = PutDigits(out, in_time.Minute, 2);
        *out++ = ':';
        out = PutDigits(out, in_time.Second, 2);
        if ((in_precision > 0) && ((0 != in_time.Fraction) || in_keepZeroFraction))
        {
            *out++ = '.';
            out = PutDigits(out, in_time.Fraction / DATE_TIME_POWERS_OF_TEN[9 - in_precision], in_precision);
        }
        return static_cast<std::size_t>(out - out_text);
    }

    std::size_t TimestampText(const TDWTimestamp& in_value, std::uint16_t in_precision, bool in_keepZeroFraction, char* out_text)
    {
        TDWDate date;
        date.Year = in_value.Year;
        date.Month = in_value.Month;
        date.Day = in_value.Day;
        std::size_t length = DateText(date, out_text);
        out_text[length++] = ' ';
        return length + TimeText(TimeOf(in_value), in_precision, in_keepZeroFraction, out_text + length);
    }

    TDWDate LocalDate(std::time_t in_now)
    {
        std::tm fields{};
        TDWDate date;
        if (nullptr != localtime_r(&in_now, &fields))
        {
            date.Year = static_cast<std::int16_t>(fields.tm_year + 1900);
            date.Month = static_cast<std::uint16_t>(fields.tm_mon + 1);
            date.Day = static_cast<std::uint16_t>(fields.tm_mday);
        }
        return date;
    }
}
