/*
 * Builds, at compile time, the table behind CivilImageFromTableDays. Each block stores its first
 * date and a shifted image of the next month's first day, so the lookup only has to pick one of
 * them and add the day in the block.
 */
#include "Support/TypedDataWrapper/CivilDays.h"

#include <array>

namespace Kelvo::Support
{
    namespace
    {
        constexpr std::uint32_t CivilMonthDays(std::int64_t in_year, std::uint32_t in_month) noexcept
        {
            if (2 == in_month)
            {
                // The century rule matters within the table's range: February has 28 days in 1900
                // but 29 in 2000.
                const bool isLeap = ((0 == in_year % 4) && (0 != in_year % 100)) || (0 == in_year % 400);
                return isLeap ? 29 : 28;
            }
            return ((4 == in_month) || (6 == in_month) || (9 == in_month) || (11 == in_month)) ? 30 : 31;
        }

        // A block has images for two months only, and the shortest month has 28 days.
        static_assert(CIVIL_TABLE_BLOCK_DAYS < 28, "a block spans at most two months");

        constexpr std::array<CivilDateBlock, CIVIL_TABLE_BLOCKS> MakeCivilDateBlocks() noexcept
        {
            std::array<CivilDateBlock, CIVIL_TABLE_BLOCKS> blocks{};
            for (std::uint32_t i = 0; i < CIVIL_TABLE_BLOCKS; ++i)
            {
                const CivilDate date = CivilFromShortDays(CIVIL_TABLE_FIRST_DAY + std::int64_t{i} * CIVIL_TABLE_BLOCK_DAYS);
                const std::uint32_t daysLeft = CivilMonthDays(date.m_year, date.m_month) - date.m_day + 1;
                const bool isDecember = 12 == date.m_month;
                const std::int64_t nextYear = isDecember ? date.m_year + 1 : date.m_year;
                const std::uint32_t nextMonth = isDecember ? 1 : date.m_month + 1U;
                // The day field of the next month's first day less daysLeft, as 16 bits.
                const std::uint32_t movedDay = (0x10000U + 1U - daysLeft) & 0xFFFFU;
                // The block from 1900-01-17 has 15 days left, so its moved day is 65522. Day 15 of
                // the block adds up to 65537, whose low 16 bits are 1: February 1st, with the
                // carry going into the unused high bits.
                blocks[i] = CivilDateBlock{CivilImageOf(date.m_year, date.m_month, date.m_day) | (std::uint64_t{daysLeft} << 48),
                                           CivilImageOf(nextYear, nextMonth, movedDay)};
            }
            return blocks;
        }

        constexpr std::array<CivilDateBlock, CIVIL_TABLE_BLOCKS> CIVIL_DATE_BLOCKS = MakeCivilDateBlocks();
    }

    const CivilDateBlock* GetCivilDateBlocks() noexcept
    {
        return CIVIL_DATE_BLOCKS.data();
    }
}
