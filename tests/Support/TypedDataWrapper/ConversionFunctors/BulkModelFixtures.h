/*
 * Declares the row types for tables of inputs and expected texts; the include at the end pulls the
 * tables into the same namespace, so the structs must stand before it.
 */
#pragma once

// The expected texts of the bulk conversion tests, made by BulkConversionModel.py.

#include <cstdint>

#include "Support/TypedDataWrapper/TDWType.h"

namespace Kelvo::Support
{
    struct BulkApproxTextFixture
    {
        double m_value;
        const char* m_realText;
        const char* m_doubleText;
    };

    struct BulkApproxCapacityFixture
    {
        double m_value;
        std::int32_t m_capacity;
        const char* m_text;
        const char* m_result;
    };

    struct BulkTimestampFixture
    {
        // The signed year, the unsigned parts and the 32-bit fraction match the field types of
        // ODBC's SQL_TIMESTAMP_STRUCT.
        std::int16_t m_year;
        std::uint16_t m_month, m_day, m_hour, m_minute, m_second;
        std::uint32_t m_fraction;
        std::int16_t m_precision;
        bool m_keepZero;
        const char* m_text;
    };

    struct BulkDateFixture
    {
        std::int16_t m_year;
        std::uint16_t m_month, m_day;
        const char* m_text;
    };

    struct BulkGuidFixture
    {
        // Exactly 16 raw bytes, the size of a GUID without any flag.
        unsigned char m_bytes[16];
        const char* m_text;
    };

    struct BulkYearMonthFixture
    {
        TDWType m_source;
        std::uint32_t m_years, m_months;
        bool m_isNegative;
        bool m_pad;
        const char* m_text;
    };

#include "BulkModelFixtures.inc"
}
