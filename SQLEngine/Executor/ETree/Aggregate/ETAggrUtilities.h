#pragma once

#include <sqlext.h>

#include <array>
#include <cstdint>

namespace Kelvo::SQLEngine
{
    /// What an aggregate reads its operand as: one tag per value class the aggregate
    /// families are instantiated for.
    enum class ETAggrOperandTag : std::uint8_t
    {
        Other,
        Int8,
        UInt8,
        Int16,
        UInt16,
        Int32,
        UInt32,
        Int64,
        UInt64,
        Float,
        Double,
        Exact,
        SingleFieldInterval,
        YearMonthInterval,
        DayHourInterval,
        DayMinuteInterval,
        HourMinuteInterval,
        SecondInterval,
        DaySecondInterval,
        HourSecondInterval,
        MinuteSecondInterval,
        Character,
        Binary,
        Date,
        Time,
        Timestamp,
    };

    /// One SQL type's operand tags, without and with the unsigned flag (the same for types
    /// without a sign, and for BIT, which is always read unsigned).
    struct ETAggrOperandTagEntry
    {
        std::int16_t m_sqlType;
        ETAggrOperandTag m_signed;
        ETAggrOperandTag m_unsigned;
    };

    inline constexpr std::array<ETAggrOperandTagEntry, 39> AGGR_OPERAND_TAGS = {{
        {SQL_BIT, ETAggrOperandTag::UInt8, ETAggrOperandTag::UInt8},
        {SQL_TINYINT, ETAggrOperandTag::Int8, ETAggrOperandTag::UInt8},
        {SQL_SMALLINT, ETAggrOperandTag::Int16, ETAggrOperandTag::UInt16},
        {SQL_INTEGER, ETAggrOperandTag::Int32, ETAggrOperandTag::UInt32},
        {SQL_BIGINT, ETAggrOperandTag::Int64, ETAggrOperandTag::UInt64},
        {SQL_REAL, ETAggrOperandTag::Float, ETAggrOperandTag::Float},
        {SQL_FLOAT, ETAggrOperandTag::Double, ETAggrOperandTag::Double},
        {SQL_DOUBLE, ETAggrOperandTag::Double, ETAggrOperandTag::Double},
        {SQL_NUMERIC, ETAggrOperandTag::Exact, ETAggrOperandTag::Exact},
        {SQL_DECIMAL, ETAggrOperandTag::Exact, ETAggrOperandTag::Exact},
        {SQL_CHAR, ETAggrOperandTag::Character, ETAggrOperandTag::Character},
        {SQL_VARCHAR, ETAggrOperandTag::Character, ETAggrOperandTag::Character},
        {SQL_LONGVARCHAR, ETAggrOperandTag::Character, ETAggrOperandTag::Character},
        {SQL_WCHAR, ETAggrOperandTag::Character, ETAggrOperandTag::Character},
        {SQL_WVARCHAR, ETAggrOperandTag::Character, ETAggrOperandTag::Character},
        {SQL_WLONGVARCHAR, ETAggrOperandTag::Character, ETAggrOperandTag::Character},
        {SQL_BINARY, ETAggrOperandTag::Binary, ETAggrOperandTag::Binary},
        {SQL_VARBINARY, ETAggrOperandTag::Binary, ETAggrOperandTag::Binary},
        {SQL_DATE, ETAggrOperandTag::Date, ETAggrOperandTag::Date},
        {SQL_TYPE_DATE, ETAggrOperandTag::Date, ETAggrOperandTag::Date},
        {SQL_TIME, ETAggrOperandTag::Time, ETAggrOperandTag::Time},
        {SQL_TYPE_TIME, ETAggrOperandTag::Time, ETAggrOperandTag::Time},
        {SQL_TIMESTAMP, ETAggrOperandTag::Timestamp, ETAggrOperandTag::Timestamp},
        {SQL_TYPE_TIMESTAMP, ETAggrOperandTag::Timestamp, ETAggrOperandTag::Timestamp},
        {SQL_INTERVAL_YEAR, ETAggrOperandTag::SingleFieldInterval, ETAggrOperandTag::SingleFieldInterval},
        {SQL_INTERVAL_MONTH, ETAggrOperandTag::SingleFieldInterval, ETAggrOperandTag::SingleFieldInterval},
        {SQL_INTERVAL_DAY, ETAggrOperandTag::SingleFieldInterval, ETAggrOperandTag::SingleFieldInterval},
        {SQL_INTERVAL_HOUR, ETAggrOperandTag::SingleFieldInterval, ETAggrOperandTag::SingleFieldInterval},
        {SQL_INTERVAL_MINUTE, ETAggrOperandTag::SingleFieldInterval, ETAggrOperandTag::SingleFieldInterval},
        {SQL_INTERVAL_SECOND, ETAggrOperandTag::SecondInterval, ETAggrOperandTag::SecondInterval},
        {SQL_INTERVAL_YEAR_TO_MONTH, ETAggrOperandTag::YearMonthInterval, ETAggrOperandTag::YearMonthInterval},
        {SQL_INTERVAL_DAY_TO_HOUR, ETAggrOperandTag::DayHourInterval, ETAggrOperandTag::DayHourInterval},
        {SQL_INTERVAL_DAY_TO_MINUTE, ETAggrOperandTag::DayMinuteInterval, ETAggrOperandTag::DayMinuteInterval},
        {SQL_INTERVAL_DAY_TO_SECOND, ETAggrOperandTag::DaySecondInterval, ETAggrOperandTag::DaySecondInterval},
        {SQL_INTERVAL_HOUR_TO_MINUTE, ETAggrOperandTag::HourMinuteInterval, ETAggrOperandTag::HourMinuteInterval},
        {SQL_INTERVAL_HOUR_TO_SECOND, ETAggrOperandTag::HourSecondInterval, ETAggrOperandTag::HourSecondInterval},
        {SQL_INTERVAL_MINUTE_TO_SECOND, ETAggrOperandTag::MinuteSecondInterval, ETAggrOperandTag::MinuteSecondInterval},
        {SQL_LONGVARBINARY, ETAggrOperandTag::Other, ETAggrOperandTag::Other},
        {SQL_GUID, ETAggrOperandTag::Other, ETAggrOperandTag::Other},
    }};

    /// The operand tag of a SQL type and unsigned flag; Other for types no family reads.
    constexpr ETAggrOperandTag GetAggrOperandTag(std::int16_t in_sqlType, bool in_isUnsigned)
    {
        for (const ETAggrOperandTagEntry& entry : AGGR_OPERAND_TAGS)
        {
            if (entry.m_sqlType == in_sqlType)
            {
                return in_isUnsigned ? entry.m_unsigned : entry.m_signed;
            }
        }
        return ETAggrOperandTag::Other;
    }

    /// Every binary number operand, as X(tag, value type), separated by commas.
#define KELVO_AGGR_NUMBER_OPERANDS(X)                                                  \
    X(::Kelvo::SQLEngine::ETAggrOperandTag::Int8, std::int8_t),                        \
        X(::Kelvo::SQLEngine::ETAggrOperandTag::UInt8, std::uint8_t),                  \
        X(::Kelvo::SQLEngine::ETAggrOperandTag::Int16, std::int16_t),                  \
        X(::Kelvo::SQLEngine::ETAggrOperandTag::UInt16, std::uint16_t),                \
        X(::Kelvo::SQLEngine::ETAggrOperandTag::Int32, std::int32_t),                  \
        X(::Kelvo::SQLEngine::ETAggrOperandTag::UInt32, std::uint32_t),                \
        X(::Kelvo::SQLEngine::ETAggrOperandTag::Int64, std::int64_t),                  \
        X(::Kelvo::SQLEngine::ETAggrOperandTag::UInt64, std::uint64_t),                \
        X(::Kelvo::SQLEngine::ETAggrOperandTag::Float, float),                         \
        X(::Kelvo::SQLEngine::ETAggrOperandTag::Double, double)

    /// Every interval operand without a seconds field, as X(tag, interval type).
#define KELVO_AGGR_INTERVAL_OPERANDS(X)                                                                        \
    X(::Kelvo::SQLEngine::ETAggrOperandTag::SingleFieldInterval, ::Kelvo::Support::TDWSingleFieldInterval),    \
        X(::Kelvo::SQLEngine::ETAggrOperandTag::YearMonthInterval, ::Kelvo::Support::TDWYearMonthInterval),    \
        X(::Kelvo::SQLEngine::ETAggrOperandTag::DayHourInterval, ::Kelvo::Support::TDWDayHourInterval),        \
        X(::Kelvo::SQLEngine::ETAggrOperandTag::DayMinuteInterval, ::Kelvo::Support::TDWDayMinuteInterval),    \
        X(::Kelvo::SQLEngine::ETAggrOperandTag::HourMinuteInterval, ::Kelvo::Support::TDWHourMinuteInterval)

    /// Every interval operand with a seconds field, as X(tag, interval type).
#define KELVO_AGGR_SECOND_INTERVAL_OPERANDS(X)                                                                 \
    X(::Kelvo::SQLEngine::ETAggrOperandTag::SecondInterval, ::Kelvo::Support::TDWSecondInterval),              \
        X(::Kelvo::SQLEngine::ETAggrOperandTag::DaySecondInterval, ::Kelvo::Support::TDWDaySecondInterval),    \
        X(::Kelvo::SQLEngine::ETAggrOperandTag::HourSecondInterval, ::Kelvo::Support::TDWHourSecondInterval),  \
        X(::Kelvo::SQLEngine::ETAggrOperandTag::MinuteSecondInterval, ::Kelvo::Support::TDWMinuteSecondInterval)

    /// The population forms share the cells of their sample forms: VAR_POP (9) those of
    /// VAR (8), STDDEV_POP (6) those of STDDEV (5).
    constexpr std::int32_t GetAggrFnFamily(std::int32_t in_functionId)
    {
        return (9 == in_functionId) ? 8 : ((6 == in_functionId) ? 5 : in_functionId);
    }

    constexpr bool IsPopulationStatistic(std::int32_t in_functionId)
    {
        return (9 == in_functionId) || (6 == in_functionId);
    }

    /// Finds the maker of {function family, operand tag} in a table of {family, tag,
    /// maker} entries; null when the table has no such cell.
    template <typename Maker, std::size_t N, typename Entry>
    constexpr Maker FindAggrFnMaker(const std::array<Entry, N>& in_table, std::int32_t in_family, ETAggrOperandTag in_tag)
    {
        for (const Entry& entry : in_table)
        {
            if ((entry.m_family == in_family) && (entry.m_tag == in_tag))
            {
                return entry.m_maker;
            }
        }
        return nullptr;
    }
}
