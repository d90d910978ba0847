#pragma once
// The proleptic Gregorian date of a day count since 1970-01-01, inline: the bulk fetch
// turns a count into a date per row.

#include <cstdint>

namespace Kelvo::Support
{
    struct CivilDate
    {
        std::int64_t m_year;   // astronomical
        std::uint16_t m_month;
        std::uint16_t m_day;
    };

    /// The first and the last day count of the dates whose year a 16-bit field holds
    /// (-32768-01-01 and 32767-12-31): the counts CivilFromDays reads by its short road.
    inline constexpr std::int64_t CIVIL_SHORT_FIRST_DAY = -12687794;
    inline constexpr std::int64_t CIVIL_SHORT_LAST_DAY = 11248737;

    /// Whether a day count is of a date a 16-bit year holds.
    constexpr bool IsCivilShortDay(std::int64_t in_days) noexcept
    {
        return (in_days >= CIVIL_SHORT_FIRST_DAY) && (in_days <= CIVIL_SHORT_LAST_DAY);
    }

    /// Any day count, by 400-year eras (the general road).
    inline CivilDate CivilFromDaysByEras(std::int64_t in_days)
    {
        const std::int64_t days = in_days + 719468;
        const std::int64_t era = ((days >= 0) ? days : days - 146096) / 146097;
        // Within an era every field is small and not negative: 32-bit unsigned arithmetic,
        // whose divisions by constants are the cheapest.
        const auto dayOfEra = static_cast<std::uint32_t>(days - era * 146097);
        const std::uint32_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
        const std::uint32_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
        const std::uint32_t shiftedMonth = (5 * dayOfYear + 2) / 153;
        const std::uint32_t day = dayOfYear - (153 * shiftedMonth + 2) / 5 + 1;
        const std::uint32_t month = (shiftedMonth < 10) ? shiftedMonth + 3 : shiftedMonth - 9;
        return CivilDate{static_cast<std::int64_t>(yearOfEra) + era * 400 + ((month <= 2) ? 1 : 0),
                         static_cast<std::uint16_t>(month),
                         static_cast<std::uint16_t>(day)};
    }

    /// A count from CIVIL_SHORT_FIRST_DAY to CIVIL_SHORT_LAST_DAY (not checked), by the
    /// short road.
    constexpr CivilDate CivilFromShortDays(std::int64_t in_days)
    {
        // The dates of 16-bit years (every date a row can hold) without a division: the
        // count is moved 82 eras on so that every value is unsigned, and each step divides
        // by a constant as a multiplication and a shift. Counts from March 1st of year 0 of
        // the moved calendar: centuries, the year in the century, the day in a year that
        // starts in March, then month and day from one product.
        constexpr std::uint32_t SHIFT_ERAS = 82;
        const auto days = static_cast<std::uint32_t>(in_days + 719468 + (146097 * std::int64_t{SHIFT_ERAS}));
        const std::uint32_t centuryNumerator = (4 * days) + 3;
        const std::uint32_t century = centuryNumerator / 146097;
        const std::uint32_t dayOfCentury = (centuryNumerator % 146097) / 4;
        // The year of the century in the high half of the product, the day of the year
        // (times 4, plus the remainder) in the low half.
        const std::uint64_t yearProduct = std::uint64_t{2939745} * ((4 * dayOfCentury) + 3);
        const auto yearOfCentury = static_cast<std::uint32_t>(yearProduct >> 32);
        const std::uint32_t dayOfYear = static_cast<std::uint32_t>(yearProduct) / 2939745 / 4;
        const std::uint32_t monthProduct = (2141 * dayOfYear) + 197913;
        const std::uint32_t shiftedMonth = monthProduct >> 16;
        const std::uint32_t day = ((monthProduct & 0xFFFF) / 2141) + 1;
        // January and February belong to the year that began the March before.
        const std::uint32_t isJanuaryOrFebruary = (dayOfYear >= 306) ? 1 : 0;
        return CivilDate{static_cast<std::int64_t>((100 * century) + yearOfCentury + isJanuaryOrFebruary) - (400 * std::int64_t{SHIFT_ERAS}),
                         static_cast<std::uint16_t>(shiftedMonth - (12 * isJanuaryOrFebruary)),
                         static_cast<std::uint16_t>(day)};
    }

    inline CivilDate CivilFromDays(std::int64_t in_days)
    {
        return IsCivilShortDay(in_days) ? CivilFromShortDays(in_days) : CivilFromDaysByEras(in_days);
    }

    /// The day counts a lookup reads (CivilImageFromTableDays): from 1900-01-01 in blocks of 16
    /// days to the end of 2099 and a few days on.
    inline constexpr std::int64_t CIVIL_TABLE_FIRST_DAY = -25567;
    inline constexpr std::uint32_t CIVIL_TABLE_BLOCK_DAYS = 16;
    inline constexpr std::uint32_t CIVIL_TABLE_BLOCKS = 4566;

    /// Whether a day count is of the dates CivilImageFromTableDays reads.
    constexpr bool IsCivilTableDay(std::int64_t in_days) noexcept
    {
        return static_cast<std::uint64_t>(in_days - CIVIL_TABLE_FIRST_DAY) < std::uint64_t{CIVIL_TABLE_BLOCKS} * CIVIL_TABLE_BLOCK_DAYS;
    }

    /// A block of CIVIL_TABLE_BLOCK_DAYS days as the images of two dates: year, month and
    /// day as 16-bit fields from the lowest bits (the layout of a date struct of three
    /// 16-bit fields), the block's first date in m_first, the days from there to the end of
    /// its month in the high 16 bits of m_first; m_next the first day of the next month
    /// with its day field moved back by those days (so that adding the day in the block
    /// gives its day of that month), its high bits carrying whatever the addition leaves.
    struct CivilDateBlock
    {
        std::uint64_t m_first;
        std::uint64_t m_next;
    };

    /// A date's image: year, month and day as 16-bit fields from the lowest bits.
    constexpr std::uint64_t CivilImageOf(std::int64_t in_year, std::uint32_t in_month, std::uint32_t in_day) noexcept
    {
        return static_cast<std::uint16_t>(in_year) | (std::uint64_t{in_month} << 16) | (std::uint64_t{in_day} << 32);
    }

    /// The date blocks from CIVIL_TABLE_FIRST_DAY, CIVIL_TABLE_BLOCKS of them.
    const CivilDateBlock* GetCivilDateBlocks() noexcept;

    /// The date image (year, month and day as 16-bit fields from the lowest bits; the high
    /// 16 bits not part of it) of a day count for which IsCivilTableDay holds (not
    /// checked), from in_blocks (GetCivilDateBlocks): a lookup, a compare and an addition.
    inline std::uint64_t CivilImageFromTableDays(const CivilDateBlock* in_blocks, std::int64_t in_days) noexcept
    {
        const auto offset = static_cast<std::uint32_t>(in_days - CIVIL_TABLE_FIRST_DAY);
        const CivilDateBlock& block = in_blocks[offset / CIVIL_TABLE_BLOCK_DAYS];
        const std::uint64_t dayInBlock = offset % CIVIL_TABLE_BLOCK_DAYS;
        // Half the days of a block go to the next month: a select, not a branch.
        const std::uint64_t base = (dayInBlock < (block.m_first >> 48)) ? block.m_first : block.m_next;
        return base + (dayInBlock << 32);
    }
}
