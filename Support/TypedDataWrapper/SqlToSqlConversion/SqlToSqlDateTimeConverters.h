#pragma once

#include <cstdint>
#include <ctime>
#include <memory>
#include <type_traits>

#include "Support/Assertions.h"
#include "Support/TypedDataWrapper/IConversionFlagsSource.h"
#include "Support/TypedDataWrapper/ISqlToSqlConverter.h"
#include "Support/TypedDataWrapper/SqlToSqlConversion/SqlToSqlConverters.h"
#include "Support/TypedDataWrapper/SqlToSqlConversion/SqlToSqlSupport.h"
#include "Support/TypedDataWrapper/SqlTypeMetadata.h"
#include "Support/TypedDataWrapper/TDWDate.h"
#include "Support/TypedDataWrapper/TDWTime.h"
#include "Support/TypedDataWrapper/TDWTimestamp.h"

// The SQL-to-SQL converters of DATE, TIME and TIMESTAMP sources: into narrow and wide text and
// among the three types. The seconds precision (of the source for text, of the target for a
// date-time target) is read and checked when the converter is made.

namespace Kelvo::Support
{
    namespace SqlToSqlSupport
    {
        /// The seconds precision of the metadata; outside 0 to 9 it raises fractional
        /// precision exceeded, so no converter is made for it.
        std::uint16_t FractionPrecisionOf(const SqlTypeMetadata& in_metadata);

        /// Drops the nanoseconds below the p-th fraction digit; fractional truncation (kind 1)
        /// when they were not 0.
        Result AdjustPrecision(std::uint32_t& io_fraction, std::uint16_t in_precision);

        /// Longest date-time text: a minus, the date, a blank, the time, a point and 9 digits.
        inline constexpr std::size_t DATE_TIME_TEXT_MAX = 30;

        /// [-]YYYY-MM-DD, HH:MM:SS[.f...] and their join with a blank; the text length.
        std::size_t DateText(const TDWDate& in_date, char* out_text);
        std::size_t TimeText(const TDWTime& in_time, std::uint16_t in_precision, bool in_keepZeroFraction, char* out_text);
        std::size_t TimestampText(const TDWTimestamp& in_value, std::uint16_t in_precision, bool in_keepZeroFraction, char* out_text);

        /// The local date of the moment (the time zone of the process).
        TDWDate LocalDate(std::time_t in_now);

        inline TDWTime TimeOf(const TDWTimestamp& in_value)
        {
            TDWTime time;
            time.Hour = in_value.Hour;
            time.Minute = in_value.Minute;
            time.Second = in_value.Second;
            time.Fraction = in_value.Fraction;
            return time;
        }

        inline TDWTimestamp Join(const TDWDate& in_date, const TDWTime& in_time)
        {
            TDWTimestamp value;
            value.Year = in_date.Year;
            value.Month = in_date.Month;
            value.Day = in_date.Day;
            value.Hour = in_time.Hour;
            value.Minute = in_time.Minute;
            value.Second = in_time.Second;
            value.Fraction = in_time.Fraction;
            return value;
        }

        template <typename T>
        constexpr bool IS_TEXT_TARGET = std::is_same_v<T, NarrowText> || std::is_same_v<T, WideText>;
    }

    /// What the three date-time sources share: the NULL and validity steps, the precision and
    /// the text flag taken at creation.
    template <typename V, typename T>
    class DateTimeSourceCvt : public ISqlToSqlConverter
    {
    public:
        DateTimeSourceCvt(const SqlTypeMetadata& in_source, const SqlTypeMetadata& in_target, bool in_keepZeroFraction) :
            m_precision(SqlToSqlSupport::FractionPrecisionOf(SqlToSqlSupport::IS_TEXT_TARGET<T> ? in_source : in_target)),
            m_keepZeroFraction(in_keepZeroFraction)
        {
        }

        std::unique_ptr<ConversionResult> Convert(SqlData& in_source, SqlData& in_target) override
        {
            if (SqlToSqlNullCopied(in_source, in_target))
            {
                return nullptr;
            }
            const V value = SqlToSqlSupport::Load<V>(in_source);
            if (!value.IsValid())
            {
                return ConversionResult::MAKE_NEW_DATETIME_FIELD_OVERFLOW();
            }
            if constexpr (SqlToSqlSupport::IS_TEXT_TARGET<T>)
            {
                char text[SqlToSqlSupport::DATE_TIME_TEXT_MAX];
                std::size_t length = 0;
                SqlToSqlSupport::Result result;
                if constexpr (std::is_same_v<V, TDWDate>)
                {
                    length = SqlToSqlSupport::DateText(value, text);
                }
                else
                {
                    std::uint32_t fraction = value.Fraction;
                    result = SqlToSqlSupport::AdjustPrecision(fraction, m_precision);
                    if constexpr (std::is_same_v<V, TDWTime>)
                    {
                        length = SqlToSqlSupport::TimeText(value, m_precision, m_keepZeroFraction, text);
                    }
                    else
                    {
                        length = SqlToSqlSupport::TimestampText(value, m_precision, m_keepZeroFraction, text);
                    }
                }
                SqlToSqlSupport::Result written = SqlToSqlSupport::WriteWholeText(text, length, in_target, std::is_same_v<T, WideText>);
                return written ? std::move(written) : std::move(result);
            }
            else
            {
                return ToDateTime(value, in_target);
            }
        }

    protected:
        /// The date-time target step of the class.
        virtual std::unique_ptr<ConversionResult> ToDateTime(const V& in_value, SqlData& io_target) = 0;

        std::uint16_t m_precision;
        bool m_keepZeroFraction;
    };

    /// DATE into text and TIMESTAMP (midnight).
    template <typename T>
    class DateCvt final : public DateTimeSourceCvt<TDWDate, T>
    {
    public:
        DateCvt(const SqlTypeMetadata& in_source, const SqlTypeMetadata& in_target, IConversionFlagsSource*) :
            DateTimeSourceCvt<TDWDate, T>(in_source, in_target, false)
        {
        }

    protected:
        std::unique_ptr<ConversionResult> ToDateTime(const TDWDate& in_value, SqlData& io_target) override
        {
            SqlToSqlSupport::Store(io_target, SqlToSqlSupport::Join(in_value, TDWTime()));
            return nullptr;
        }
    };

    /// TIME into text, TIME and TIMESTAMP. A TIMESTAMP takes the local date read once, when the
    /// converter is made, so that the rows of one query never straddle midnight.
    template <typename T>
    class TimeCvt final : public DateTimeSourceCvt<TDWTime, T>
    {
    public:
        TimeCvt(const SqlTypeMetadata& in_source, const SqlTypeMetadata& in_target, IConversionFlagsSource* in_flags) :
            TimeCvt(in_source, in_target, in_flags, std::time(nullptr))
        {
        }

        /// in_now: the moment whose local date a TIMESTAMP target takes.
        TimeCvt(const SqlTypeMetadata& in_source, const SqlTypeMetadata& in_target, IConversionFlagsSource* in_flags, std::time_t in_now) :
            DateTimeSourceCvt<TDWTime, T>(in_source, in_target, (nullptr != in_flags) && in_flags->KeepTimeStringFractionZero()),
            m_today(std::is_same_v<T, TDWTimestamp> ? SqlToSqlSupport::LocalDate(in_now) : TDWDate())
        {
        }

    protected:
        std::unique_ptr<ConversionResult> ToDateTime(const TDWTime& in_value, SqlData& io_target) override
        {
            TDWTime time = in_value;
            SqlToSqlSupport::Result result = SqlToSqlSupport::AdjustPrecision(time.Fraction, this->m_precision);
            if constexpr (std::is_same_v<T, TDWTimestamp>)
            {
                SqlToSqlSupport::Store(io_target, SqlToSqlSupport::Join(m_today, time));
            }
            else
            {
                SqlToSqlSupport::Store(io_target, time);
            }
            return result;
        }

    private:
        TDWDate m_today;
    };

    /// TIMESTAMP into text, DATE (the time part dropped with fractional truncation), TIME and
    /// TIMESTAMP.
    template <typename T>
    class TimestampCvt final : public DateTimeSourceCvt<TDWTimestamp, T>
    {
    public:
        TimestampCvt(const SqlTypeMetadata& in_source, const SqlTypeMetadata& in_target, IConversionFlagsSource* in_flags) :
            DateTimeSourceCvt<TDWTimestamp, T>(
                in_source, in_target, (nullptr != in_flags) && in_flags->KeepTimestampStringFractionZero())
        {
        }

    protected:
        std::unique_ptr<ConversionResult> ToDateTime(const TDWTimestamp& in_value, SqlData& io_target) override
        {
            if constexpr (std::is_same_v<T, TDWDate>)
            {
                TDWDate date;
                date.Year = in_value.Year;
                date.Month = in_value.Month;
                date.Day = in_value.Day;
                SqlToSqlSupport::Store(io_target, date);
                const bool timeDropped = (0 != in_value.Hour) || (0 != in_value.Minute) || (0 != in_value.Second) || (0 != in_value.Fraction);
                return timeDropped ? SqlToSqlSupport::FractionDropped(false) : nullptr;
            }
            else
            {
                TDWTimestamp value = in_value;
                SqlToSqlSupport::Result result = SqlToSqlSupport::AdjustPrecision(value.Fraction, this->m_precision);
                if constexpr (std::is_same_v<T, TDWTime>)
                {
                    SqlToSqlSupport::Store(io_target, SqlToSqlSupport::TimeOf(value));
                }
                else
                {
                    SqlToSqlSupport::Store(io_target, value);
                }
                return result;
            }
        }
    };
}
