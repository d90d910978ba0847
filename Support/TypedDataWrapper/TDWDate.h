#pragma once

#include <cstddef>
#include <cstdint>

#include "Support/KelvoStringUtils.h"
#include "Support/kelvo_wstring.h"
#include "Support/TypedDataWrapper/CivilDays.h"
#include "Support/TypedDataWrapper/TDWSortKeyBytes.h"

namespace Kelvo::Support
{
    /// An SQL DATE in the proleptic Gregorian calendar without a year 0: year -1 is the year
    /// before year 1, and a negative year Y follows the leap-year rule of Y + 1.
    ///
    /// Parsing checks the form only; IsValid tells whether the fields name a real date. A
    /// Set told not to raise leaves the invalid marker (32767, 65535, 65535).
    class TDWDate
    {
    public:
        static constexpr std::size_t SORTKEY_LENGTH = 6;

        /// 1900-01-01.
        TDWDate() = default;

        /// Raises KV_ERR_INVALID_DATETIME_VALUE when the fields name no valid date.
        TDWDate(std::int16_t in_year, std::uint16_t in_month, std::uint16_t in_day);

        /// Parses "[-]YYYY-MM-DD". With in_validate, a bad text or an invalid date raises
        /// (KV_ERR_INVALID_DATE_FORMAT / KV_ERR_INVALID_DATE_VALUE); without it, a bad text
        /// leaves the invalid marker.
        TDWDate(const kelvo_wstring& in_value, bool in_validate);

        /// Decodes a sort key of exactly SORTKEY_LENGTH bytes.
        TDWDate(TDWSortKeyBytes in_sortKeyBuff, std::size_t in_length, bool in_validate);

        /// Parses "[-]YYYY-MM-DD" without a range check.
        void Set(const char* in_value, std::size_t in_length, bool in_throwOnError);

        bool IsValid() const;
        static bool IsValid(std::int16_t in_year, std::uint16_t in_month, std::uint16_t in_day);
        static bool IsLeapYear(std::int64_t in_year);

        /// The proleptic Gregorian fields of a day count since 1970-01-01 (negative counts
        /// give earlier dates); the year is astronomical (0 is 1 BC).
        static void FieldsFromDaysSinceEpoch(
            std::int64_t in_days,
            std::int64_t& out_year,
            std::uint16_t& out_month,
            std::uint16_t& out_day);

        /// The length of the month; 0 for a month outside 1..12.
        static std::uint16_t GetDaysInMonth(std::int64_t in_year, std::uint16_t in_month);

        /// "YYYY-MM-DD", "-YYYY-MM-DD" before year 1. An invalid date raises
        /// InvalidOperationException.
        kelvo_string ToString() const;

        /// Writes the 6-byte key ordering dates byte-wise like operator<; returns its length.
        std::size_t GetSortKey(unsigned char* io_buffer, std::size_t in_length) const;

        static std::uint64_t Hash(const TDWDate& in_date, std::uint32_t in_seed);

        bool operator==(const TDWDate& in_other) const;
        bool operator!=(const TDWDate& in_other) const;
        bool operator<(const TDWDate& in_other) const;
        bool operator<=(const TDWDate& in_other) const;
        bool operator>(const TDWDate& in_other) const;
        bool operator>=(const TDWDate& in_other) const;

        /// The date in_days later (earlier for a negative count).
        TDWDate operator+(std::int64_t in_days) const;
        TDWDate operator-(std::int64_t in_days) const;

        /// Days from in_other to this date.
        double operator-(const TDWDate& in_other) const;

        /// Negates the year in place; the result must be a valid date.
        TDWDate& operator-();

        TDWDate AddDays(std::uint64_t in_days) const;
        TDWDate SubtractDays(std::uint64_t in_days) const;

        /// Month and year arithmetic clamp the day to the end of the resulting month.
        TDWDate AddMonths(std::int64_t in_months) const;
        TDWDate SubtractMonths(std::int64_t in_months) const;
        TDWDate AddYears(std::int64_t in_years) const;
        TDWDate SubtractYears(std::int64_t in_years) const;

        /// The year in_count years after in_year, skipping year 0; raises
        /// KV_ERR_DATETIME_FIELD_OVERFLOW outside -9999..9999.
        static std::int16_t GetAddYearResult(std::int64_t in_year, std::int64_t in_count);

        /// Days since 1899-12-30 (astronomical year numbering; works on any field values).
        static std::int64_t GetSerialDay(std::int64_t in_year, std::int64_t in_month, std::int64_t in_day);

        /// The text of the fields without the validity check (for error messages).
        kelvo_string FormatFields() const;

        std::int16_t Year = 1900;
        std::uint16_t Month = 1;
        std::uint16_t Day = 1;

    private:
        void SetInvalidMarker();
        void ClampToLastDayOfMonth();
        void CheckValidOperand() const;
        TDWDate AddMonthsSigned(std::int64_t in_monthSum) const;
    };

    static_assert(sizeof(TDWDate) == 6, "a date is three packed 16-bit fields");

    /// The date of a count of days since 1970-01-01 into out_date (the astronomical year,
    /// as the server counts), inline for the fetch's use per row; false, nothing written,
    /// for a count of no date a 16-bit year holds.
    inline bool DateFromDayCount(std::int64_t in_days, TDWDate& out_date) noexcept
    {
        if (!IsCivilShortDay(in_days))
        {
            return false;
        }
        const CivilDate civil = CivilFromShortDays(in_days);
        out_date.Year = static_cast<std::int16_t>(civil.m_year);
        out_date.Month = civil.m_month;
        out_date.Day = civil.m_day;
        return true;
    }
}
