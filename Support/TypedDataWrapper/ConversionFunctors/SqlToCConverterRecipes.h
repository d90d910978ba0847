#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "Support/TypedDataWrapper/TDWType.h"

// The SQL-to-C converter table as data: for every cell (source type index × 81 + target type
// index) the recipe of its converter, that is which values of the two metadata, of the
// process and of the conversion flags its conversion body keeps. An empty cell has no
// converter; the twelve character-to-character cells pick their converter from the two
// encodings.

namespace Kelvo::Support::SqlToCRecipes
{
    /// The values a converter takes when it is made, one bit each.
    enum Member : std::uint32_t
    {
        TARGET_OCTET_LENGTH = 1U << 0,       ///< the fixed size of the C type, else the bound length
        SOURCE_LEADING_PRECISION = 1U << 1,  ///< the interval leading precision of the SQL type
        TARGET_LEADING_PRECISION = 1U << 2,  ///< the interval leading precision of the C type
        SOURCE_PRECISION = 1U << 3,          ///< precision (fraction digits) of the SQL type
        TARGET_PRECISION = 1U << 4,          ///< precision (fraction digits) of the C type
        TARGET_SCALE = 1U << 5,              ///< scale of the C type
        SOURCE_ENCODING = 1U << 6,           ///< the encoding of a wide character source
        TARGET_ENCODING = 1U << 7,           ///< the encoding of the C type
        DRIVER_MANAGER_ENCODING = 1U << 8,   ///< the driver manager's wide encoding, as recorded now
        KEEP_NUM_STRING_LEADING_ZERO = 1U << 9,
        TRUNCATE_NUM_STRING_ZERO = 1U << 10,
        PAD_LEADING_INTERVAL_FIELD = 1U << 11,
        KEEP_TIMESTAMP_STRING_FRACTION_ZERO = 1U << 12,
        KEEP_TIME_STRING_FRACTION_ZERO = 1U << 13,
        INTERVAL_PARSER = 1U << 14           ///< an interval literal parser, made on first need
    };

    inline constexpr std::uint32_t FLAG_MEMBERS = KEEP_NUM_STRING_LEADING_ZERO | TRUNCATE_NUM_STRING_ZERO |
                                                 PAD_LEADING_INTERVAL_FIELD | KEEP_TIMESTAMP_STRING_FRACTION_ZERO |
                                                 KEEP_TIME_STRING_FRACTION_ZERO;

    /// Families of cells that keep the same values; 0 is an empty cell.
    inline constexpr std::uint8_t NO_CONVERTER = 0;
    inline constexpr std::uint8_t FAMILY_COUNT = 29;
    /// The character-to-character cells (converter chosen from the encodings).
    inline constexpr std::uint8_t CHARACTER_TO_CHARACTER = 30;

    /// The values each family keeps, in the order the converter takes them.
    inline constexpr std::array<std::uint32_t, FAMILY_COUNT + 1> FAMILY_MEMBERS = {
        0,                                                                                      // empty
        0,                                                                                      // 1
        TARGET_OCTET_LENGTH,                                                                    // 2
        SOURCE_LEADING_PRECISION | TARGET_LEADING_PRECISION | SOURCE_PRECISION | TARGET_PRECISION,  // 3
        SOURCE_ENCODING,                                                                        // 4
        TARGET_LEADING_PRECISION,                                                               // 5
        TARGET_LEADING_PRECISION | TARGET_PRECISION | INTERVAL_PARSER,                          // 6
        TARGET_LEADING_PRECISION | SOURCE_ENCODING | TARGET_PRECISION | INTERVAL_PARSER,        // 7
        TARGET_LEADING_PRECISION | TARGET_PRECISION,                                            // 8
        TARGET_ENCODING,                                                                        // 9
        TARGET_PRECISION | TARGET_SCALE,                                                        // 10
        SOURCE_LEADING_PRECISION | TARGET_OCTET_LENGTH | DRIVER_MANAGER_ENCODING | PAD_LEADING_INTERVAL_FIELD,  // 11
        SOURCE_LEADING_PRECISION | TARGET_OCTET_LENGTH | PAD_LEADING_INTERVAL_FIELD,           // 12
        TARGET_OCTET_LENGTH | TARGET_ENCODING,                                                  // 13
        DRIVER_MANAGER_ENCODING | TARGET_OCTET_LENGTH,                                          // 14
        SOURCE_PRECISION | TARGET_PRECISION,                                                    // 15
        TARGET_SCALE | TARGET_PRECISION | SOURCE_LEADING_PRECISION,                             // 16
        SOURCE_PRECISION | TARGET_SCALE | TARGET_PRECISION,                                     // 17
        SOURCE_LEADING_PRECISION | SOURCE_PRECISION | TARGET_OCTET_LENGTH | DRIVER_MANAGER_ENCODING |
            PAD_LEADING_INTERVAL_FIELD,                                                         // 18
        SOURCE_LEADING_PRECISION | SOURCE_PRECISION | TARGET_OCTET_LENGTH | PAD_LEADING_INTERVAL_FIELD,  // 19
        TARGET_PRECISION,                                                                       // 20
        SOURCE_ENCODING | SOURCE_PRECISION | TARGET_SCALE | TARGET_PRECISION,                   // 21
        SOURCE_ENCODING | TARGET_PRECISION,                                                     // 22
        TARGET_ENCODING | KEEP_NUM_STRING_LEADING_ZERO | TRUNCATE_NUM_STRING_ZERO,              // 23
        SOURCE_PRECISION | TARGET_PRECISION | TARGET_SCALE,                                     // 24
        KEEP_NUM_STRING_LEADING_ZERO | TRUNCATE_NUM_STRING_ZERO,                                // 25
        SOURCE_PRECISION | TARGET_PRECISION | TARGET_ENCODING | KEEP_TIME_STRING_FRACTION_ZERO,  // 26
        SOURCE_PRECISION | TARGET_PRECISION | KEEP_TIME_STRING_FRACTION_ZERO,                   // 27
        SOURCE_PRECISION | TARGET_ENCODING | KEEP_TIMESTAMP_STRING_FRACTION_ZERO,               // 28
        SOURCE_PRECISION | TARGET_PRECISION | KEEP_TIMESTAMP_STRING_FRACTION_ZERO};             // 29

    namespace GridBuilding
    {
        constexpr bool InRange(int in_value, int in_first, int in_last) noexcept
        {
            return (in_first <= in_value) && (in_value <= in_last);
        }

        /// The single-field C intervals (DAY, HOUR, MINUTE, MONTH, SECOND, YEAR).
        constexpr bool IsSingleFieldC(int in_c) noexcept
        {
            return (21 == in_c) || (25 == in_c) || (28 == in_c) || (30 == in_c) || (31 == in_c) || (32 == in_c);
        }

        /// The other seven C intervals.
        constexpr bool IsMultiFieldC(int in_c) noexcept
        {
            return InRange(in_c, 21, 33) && !IsSingleFieldC(in_c);
        }

        constexpr std::uint8_t CharacterRow(int in_s, int in_c) noexcept
        {
            const bool isWide = (in_s >= 42);
            if ((0 == in_c) || (2 == in_c))
            {
                return CHARACTER_TO_CHARACTER;
            }
            // SQL_C_LONG has a cell in the CHAR and LONGVARCHAR rows only.
            if ((15 == in_c) && (39 != in_s) && (41 != in_s))
            {
                return NO_CONVERTER;
            }
            if (3 == in_c)
            {
                return 2;
            }
            if (4 == in_c)
            {
                return isWide ? 21 : 17;
            }
            if (20 == in_c)
            {
                return isWide ? 22 : 20;
            }
            if (InRange(in_c, 21, 33))
            {
                return isWide ? 7 : 6;
            }
            if ((1 == in_c) || InRange(in_c, 5, 19) || (34 == in_c))
            {
                return isWide ? 4 : 1;
            }
            return NO_CONVERTER;
        }

        /// BIT, NUMERIC, DECIMAL, the integers, REAL, FLOAT and DOUBLE.
        constexpr std::uint8_t NumberRow(int in_s, int in_c) noexcept
        {
            const bool isBit = (45 == in_s);
            const bool isExact = (49 == in_s) || (50 == in_s);
            const bool isInteger = InRange(in_s, 51, 58);
            if (!InRange(in_c, 0, 17) && !InRange(in_c, 21, 33))
            {
                return NO_CONVERTER;
            }
            // SQL INTEGER (signed) has no SQL_C_INTERVAL_MINUTE_TO_SECOND cell.
            if ((55 == in_s) && (29 == in_c))
            {
                return NO_CONVERTER;
            }
            if (IsMultiFieldC(in_c) || (1 == in_c))
            {
                return 1;
            }
            if (IsSingleFieldC(in_c))
            {
                return isInteger ? 5 : 8;
            }
            if (2 == in_c)
            {
                return isBit ? 14 : (isExact ? 23 : (isInteger ? 13 : 9));
            }
            if (0 == in_c)
            {
                return isExact ? 25 : ((isBit || isInteger) ? 2 : 1);
            }
            if (3 == in_c)
            {
                return 2;
            }
            if (isBit)
            {
                return 2;
            }
            if (4 == in_c)
            {
                return isExact ? 24 : 10;
            }
            return isExact ? 9 : 1;
        }

        constexpr std::uint8_t IntervalRow(int in_s, int in_c) noexcept
        {
            const bool hasSeconds = (68 == in_s) || (71 == in_s) || (73 == in_s) || (75 == in_s);
            const bool isSingleField =
                (65 == in_s) || (69 == in_s) || (72 == in_s) || (74 == in_s) || (75 == in_s) || (76 == in_s);
            const bool isYearMonth = (74 == in_s) || (76 == in_s) || (77 == in_s);
            switch (in_c)
            {
                case 0:
                    return hasSeconds ? 19 : 12;
                case 2:
                    return hasSeconds ? 18 : 11;
                case 3:
                    return 2;
                case 4:
                    return isSingleField ? ((75 == in_s) ? 17 : 16) : NO_CONVERTER;
                default:
                    break;
            }
            if (InRange(in_c, 5, 15))
            {
                // SQL_INTERVAL_MINUTE has no SQL_C_TINYINT cell.
                return (isSingleField && !((72 == in_s) && (7 == in_c))) ? 2 : NO_CONVERTER;
            }
            const bool isYearMonthC = (30 == in_c) || (32 == in_c) || (33 == in_c);
            if (InRange(in_c, 21, 33) && (isYearMonth == isYearMonthC))
            {
                return 3;
            }
            return NO_CONVERTER;
        }

        constexpr std::uint8_t FamilyOf(int in_s, int in_c) noexcept
        {
            if (!InRange(in_c, 0, 34))
            {
                return NO_CONVERTER;
            }
            if (InRange(in_s, 39, 44))
            {
                return CharacterRow(in_s, in_c);
            }
            if ((45 == in_s) || InRange(in_s, 49, 61))
            {
                return NumberRow(in_s, in_c);
            }
            if (InRange(in_s, 46, 48) || (78 == in_s))
            {
                if ((0 == in_c) || (3 == in_c) || ((78 == in_s) && (34 == in_c)))
                {
                    return 2;
                }
                return (2 == in_c) ? 14 : NO_CONVERTER;
            }
            if (InRange(in_s, 65, 77))
            {
                return IntervalRow(in_s, in_c);
            }
            switch (in_s)
            {
                case 62:
                    return ((0 == in_c) || (18 == in_c) || (20 == in_c)) ? 1 : ((2 == in_c) ? 9 : ((3 == in_c) ? 2 : NO_CONVERTER));
                case 63:
                    return (0 == in_c) ? 27 : ((2 == in_c) ? 26 : ((3 == in_c) ? 2 : (((19 == in_c) || (20 == in_c)) ? 15 : NO_CONVERTER)));
                case 64:
                    return (0 == in_c) ? 29 : ((2 == in_c) ? 28 : ((3 == in_c) ? 2 : (InRange(in_c, 18, 20) ? 15 : NO_CONVERTER)));
                default:
                    return NO_CONVERTER;
            }
        }

        constexpr std::array<std::uint8_t, static_cast<std::size_t>(TDW_TYPE_COUNT) * TDW_TYPE_COUNT> MakeGrid() noexcept
        {
            std::array<std::uint8_t, static_cast<std::size_t>(TDW_TYPE_COUNT) * TDW_TYPE_COUNT> grid{};
            for (int s = 0; s < TDW_TYPE_COUNT; ++s)
            {
                for (int c = 0; c < TDW_TYPE_COUNT; ++c)
                {
                    grid[static_cast<std::size_t>(s * TDW_TYPE_COUNT + c)] = FamilyOf(s, c);
                }
            }
            return grid;
        }
    }

    /// Cell → family (NO_CONVERTER, 1 to 29, or CHARACTER_TO_CHARACTER).
    inline constexpr auto GRID = GridBuilding::MakeGrid();

    constexpr std::uint8_t FamilyOf(int in_source, int in_target) noexcept
    {
        return ((in_source < 0) || (in_source >= TDW_TYPE_COUNT) || (in_target < 0) || (in_target >= TDW_TYPE_COUNT))
                   ? NO_CONVERTER
                   : GRID[static_cast<std::size_t>(in_source * TDW_TYPE_COUNT + in_target)];
    }

    /// The values the converter of a typed cell keeps (0 for empty and character cells).
    constexpr std::uint32_t MembersOf(int in_source, int in_target) noexcept
    {
        const std::uint8_t family = FamilyOf(in_source, in_target);
        return (family <= FAMILY_COUNT) ? FAMILY_MEMBERS[family] : 0;
    }

    constexpr std::size_t CountCells(std::uint8_t in_family) noexcept
    {
        std::size_t count = 0;
        for (std::uint8_t cell : GRID)
        {
            count += (cell == in_family) ? 1 : 0;
        }
        return count;
    }

    constexpr std::size_t CountFilledCells() noexcept
    {
        return GRID.size() - CountCells(NO_CONVERTER);
    }

    /// The published sizes of the table.
    inline constexpr std::size_t FILLED_CELLS = 887;
    inline constexpr std::size_t CHARACTER_CELLS = 12;
    inline constexpr std::size_t TYPED_CELLS = 875;

    static_assert(FILLED_CELLS == CountFilledCells());
    static_assert(CHARACTER_CELLS == CountCells(CHARACTER_TO_CHARACTER));
    static_assert(TYPED_CELLS == FILLED_CELLS - CHARACTER_CELLS);

    /// The number of cells of each family, as published.
    inline constexpr std::array<std::size_t, FAMILY_COUNT + 1> FAMILY_CELLS = {
        0, 310, 133, 109, 48, 48, 39, 39, 36, 30, 11, 9, 9, 8, 5, 5, 5, 4, 4, 4, 3, 3, 3, 2, 2, 2, 1, 1, 1, 1};

    constexpr bool FamilyCountsMatch() noexcept
    {
        for (std::uint8_t family = 1; family <= FAMILY_COUNT; ++family)
        {
            if (FAMILY_CELLS[family] != CountCells(family))
            {
                return false;
            }
        }
        return true;
    }

    static_assert(FamilyCountsMatch());
}
