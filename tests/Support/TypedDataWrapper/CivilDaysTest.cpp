#include <gtest/gtest.h>

#include <cstdint>

#include "Support/TypedDataWrapper/CivilDays.h"

namespace
{
    using namespace Kelvo::Support;

    bool IsSameDate(const CivilDate& in_left, const CivilDate& in_right)
    {
        return (in_left.m_year == in_right.m_year) && (in_left.m_month == in_right.m_month) && (in_left.m_day == in_right.m_day);
    }

    // The short road is a different calculation from the eras: every count it reads (and a
    // margin on both sides, where the eras take over) gives the eras' date.
    TEST(CivilDaysTest, ShortRoadAgreesWithTheErasOnEveryCountOfSixteenBitYears)
    {
        std::int64_t mismatches = 0;
        std::int64_t firstMismatch = 0;
        for (std::int64_t days = CIVIL_SHORT_FIRST_DAY - 1000; days <= CIVIL_SHORT_LAST_DAY + 1000; ++days)
        {
            if (!IsSameDate(CivilFromDays(days), CivilFromDaysByEras(days)) && (0 == mismatches++))
            {
                firstMismatch = days;
            }
        }
        EXPECT_EQ(0, mismatches) << "first at day count " << firstMismatch;
    }

    // The date images are a third calculation: every count of the table's range gives the
    // short road's date in the image's three 16-bit fields (its high bits are no part of
    // it), across month, year and leap-day ends within a block alike; and the range ends
    // where it says (the day before 1900 and the first day after its last block are not its).
    TEST(CivilDaysTest, DateImagesAgreeWithTheShortRoadOnEveryCountOfTheTable)
    {
        const std::int64_t last = CIVIL_TABLE_FIRST_DAY + std::int64_t{CIVIL_TABLE_BLOCKS} * CIVIL_TABLE_BLOCK_DAYS - 1;
        const auto imageOf = [](const CivilDate& in_date) { return CivilImageOf(in_date.m_year, in_date.m_month, in_date.m_day); };
        constexpr std::uint64_t IMAGE_BITS = (std::uint64_t{1} << 48) - 1;
        EXPECT_FALSE(IsCivilTableDay(CIVIL_TABLE_FIRST_DAY - 1));
        EXPECT_TRUE(IsCivilTableDay(CIVIL_TABLE_FIRST_DAY));
        EXPECT_TRUE(IsCivilTableDay(last));
        EXPECT_FALSE(IsCivilTableDay(last + 1));
        EXPECT_FALSE(IsCivilTableDay(INT32_MIN));
        EXPECT_EQ(imageOf(CivilDate{1900, 1, 1}), CivilImageFromTableDays(GetCivilDateBlocks(), CIVIL_TABLE_FIRST_DAY) & IMAGE_BITS);
        EXPECT_EQ(imageOf(CivilDate{2000, 2, 29}), CivilImageFromTableDays(GetCivilDateBlocks(), 11016) & IMAGE_BITS);
        EXPECT_EQ(imageOf(CivilDate{2099, 12, 31}), CivilImageFromTableDays(GetCivilDateBlocks(), 47481) & IMAGE_BITS);
        std::int64_t mismatches = 0;
        std::int64_t firstMismatch = 0;
        for (std::int64_t days = CIVIL_TABLE_FIRST_DAY; days <= last; ++days)
        {
            if ((imageOf(CivilFromShortDays(days)) != (CivilImageFromTableDays(GetCivilDateBlocks(), days) & IMAGE_BITS)) && (0 == mismatches++))
            {
                firstMismatch = days;
            }
        }
        EXPECT_EQ(0, mismatches) << "first at day count " << firstMismatch;
    }

    TEST(CivilDaysTest, KnownDatesAndTheEndsOfTheShortRoad)
    {
        struct Row
        {
            std::int64_t m_days;
            std::int64_t m_year;
            std::uint16_t m_month;
            std::uint16_t m_day;
        };
        const Row rows[] = {
            {0, 1970, 1, 1},
            {-1, 1969, 12, 31},
            {11016, 2000, 2, 29},
            {11017, 2000, 3, 1},
            {-25509, 1900, 2, 28},
            {-25508, 1900, 3, 1},
            {-719468, 0, 3, 1},
            {-719469, 0, 2, 29},
            {-719528, 0, 1, 1},
            {-719529, -1, 12, 31},
            {2932896, 9999, 12, 31},
            {CIVIL_SHORT_FIRST_DAY, -32768, 1, 1},
            {CIVIL_SHORT_FIRST_DAY - 1, -32769, 12, 31},
            {CIVIL_SHORT_LAST_DAY, 32767, 12, 31},
            {CIVIL_SHORT_LAST_DAY + 1, 32768, 1, 1},
            {INT32_MAX, 5881580, 7, 11},
            {INT32_MIN, -5877641, 6, 23},
        };
        for (const Row& row : rows)
        {
            const CivilDate date = CivilFromDays(row.m_days);
            EXPECT_EQ(row.m_year, date.m_year) << row.m_days;
            EXPECT_EQ(row.m_month, date.m_month) << row.m_days;
            EXPECT_EQ(row.m_day, date.m_day) << row.m_days;
        }
    }
}
