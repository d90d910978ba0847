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
        constexpr bool InRange(int in_value, TDWType in_first, TDWType in_last) noexcept
        {
            return (in_first <= in_value) && (in_value <= in_last);
        }

        /// The single-field C intervals (DAY, HOUR, MINUTE, MONTH, SECOND, YEAR).
        constexpr bool IsSingleFieldC(int in_c) noexcept
        {
            return (TDW_C_INTERVAL_DAY == in_c) || (TDW_C_INTERVAL_HOUR == in_c) || (TDW_C_INTERVAL_MINUTE == in_c) ||
                   (TDW_C_INTERVAL_MONTH == in_c) || (TDW_C_INTERVAL_SECOND == in_c) || (TDW_C_INTERVAL_YEAR == in_c);
        }

        /// Every C interval.
        constexpr bool IsIntervalC(int in_c) noexcept
        {
            return InRange(in_c, TDW_C_INTERVAL_DAY, TDW_C_INTERVAL_YEAR_TO_MONTH);
        }

        /// The other seven C intervals.
        constexpr bool IsMultiFieldC(int in_c) noexcept
        {
            return IsIntervalC(in_c) && !IsSingleFieldC(in_c);
        }

        constexpr std::uint8_t CharacterRow(int in_s, int in_c) noexcept
        {
            const bool isWide = (in_s >= TDW_SQL_WCHAR);
            if ((TDW_C_CHAR == in_c) || (TDW_C_WCHAR == in_c))
            {
                return CHARACTER_TO_CHARACTER;
            }
            // SQL_C_LONG has a cell in the CHAR and LONGVARCHAR rows only.
            if ((TDW_C_LONG == in_c) && (TDW_SQL_CHAR != in_s) && (TDW_SQL_LONGVARCHAR != in_s))
            {
                return NO_CONVERTER;
            }
            if (TDW_C_BINARY == in_c)
            {
                return 2;
            }
            if (TDW_C_NUMERIC == in_c)
            {
                return isWide ? 21 : 17;
            }
            if (TDW_C_TYPE_TIMESTAMP == in_c)
            {
                return isWide ? 22 : 20;
            }
            if (IsIntervalC(in_c))
            {
                return isWide ? 7 : 6;
            }
            if ((TDW_C_BIT == in_c) || InRange(in_c, TDW_C_STINYINT, TDW_C_TYPE_TIME) || (TDW_C_GUID == in_c))
            {
                return isWide ? 4 : 1;
            }
            return NO_CONVERTER;
        }

        /// BIT, NUMERIC, DECIMAL, the integers, REAL, FLOAT and DOUBLE.
        constexpr std::uint8_t NumberRow(int in_s, int in_c) noexcept
        {
            const bool isBit = (TDW_SQL_BIT == in_s);
            const bool isExact = (TDW_SQL_NUMERIC == in_s) || (TDW_SQL_DECIMAL == in_s);
            const bool isInteger = InRange(in_s, TDW_SQL_STINYINT, TDW_SQL_UBIGINT);
            if (!InRange(in_c, TDW_C_CHAR, TDW_C_DOUBLE) && !IsIntervalC(in_c))
            {
                return NO_CONVERTER;
            }
            // SQL INTEGER (signed) has no SQL_C_INTERVAL_MINUTE_TO_SECOND cell.
            if ((TDW_SQL_SINTEGER == in_s) && (TDW_C_INTERVAL_MINUTE_TO_SECOND == in_c))
            {
                return NO_CONVERTER;
            }
            if (IsMultiFieldC(in_c) || (TDW_C_BIT == in_c))
            {
                return 1;
            }
            if (IsSingleFieldC(in_c))
            {
                return isInteger ? 5 : 8;
            }
            if (TDW_C_WCHAR == in_c)
            {
                return isBit ? 14 : (isExact ? 23 : (isInteger ? 13 : 9));
            }
            if (TDW_C_CHAR == in_c)
            {
                return isExact ? 25 : ((isBit || isInteger) ? 2 : 1);
            }
            if (TDW_C_BINARY == in_c)
            {
                return 2;
            }
            if (isBit)
            {
                return 2;
            }
            if (TDW_C_NUMERIC == in_c)
            {
                return isExact ? 24 : 10;
            }
            return isExact ? 9 : 1;
        }

        constexpr std::uint8_t IntervalRow(int in_s, int in_c) noexcept
        {
            const bool hasSeconds = (TDW_SQL_INTERVAL_DAY_TO_SECOND == in_s) || (TDW_SQL_INTERVAL_HOUR_TO_SECOND == in_s) ||
                                    (TDW_SQL_INTERVAL_MINUTE_TO_SECOND == in_s) || (TDW_SQL_INTERVAL_SECOND == in_s);
            const bool isSingleField = (TDW_SQL_INTERVAL_DAY == in_s) || (TDW_SQL_INTERVAL_HOUR == in_s) ||
                                       (TDW_SQL_INTERVAL_MINUTE == in_s) || (TDW_SQL_INTERVAL_MONTH == in_s) ||
                                       (TDW_SQL_INTERVAL_SECOND == in_s) || (TDW_SQL_INTERVAL_YEAR == in_s);
            const bool isYearMonth = (TDW_SQL_INTERVAL_MONTH == in_s) || (TDW_SQL_INTERVAL_YEAR == in_s) ||
                                     (TDW_SQL_INTERVAL_YEAR_TO_MONTH == in_s);
            switch (in_c)
            {
                case TDW_C_CHAR:
                    return hasSeconds ? 19 : 12;
                case TDW_C_WCHAR:
                    return hasSeconds ? 18 : 11;
                case TDW_C_BINARY:
                    return 2;
                case TDW_C_NUMERIC:
                    return isSingleField ? ((TDW_SQL_INTERVAL_SECOND == in_s) ? 17 : 16) : NO_CONVERTER;
                default:
                    break;
            }
            if (InRange(in_c, TDW_C_STINYINT, TDW_C_LONG))
            {
                // SQL_INTERVAL_MINUTE has no SQL_C_TINYINT cell.
                return (isSingleField && !((TDW_SQL_INTERVAL_MINUTE == in_s) && (TDW_C_TINYINT == in_c))) ? 2 : NO_CONVERTER;
            }
            const bool isYearMonthC =
                (TDW_C_INTERVAL_MONTH == in_c) || (TDW_C_INTERVAL_YEAR == in_c) || (TDW_C_INTERVAL_YEAR_TO_MONTH == in_c);
            if (IsIntervalC(in_c) && (isYearMonth == isYearMonthC))
            {
                return 3;
            }
            return NO_CONVERTER;
        }

        constexpr std::uint8_t FamilyOf(int in_s, int in_c) noexcept
        {
            if (!InRange(in_c, TDW_C_CHAR, TDW_C_GUID))
            {
                return NO_CONVERTER;
            }
            if (InRange(in_s, TDW_SQL_CHAR, TDW_SQL_WLONGVARCHAR))
            {
                return CharacterRow(in_s, in_c);
            }
            if ((TDW_SQL_BIT == in_s) || InRange(in_s, TDW_SQL_NUMERIC, TDW_SQL_DOUBLE))
            {
                return NumberRow(in_s, in_c);
            }
            if (InRange(in_s, TDW_SQL_BINARY, TDW_SQL_LONGVARBINARY) || (TDW_SQL_GUID == in_s))
            {
                if ((TDW_C_CHAR == in_c) || (TDW_C_BINARY == in_c) || ((TDW_SQL_GUID == in_s) && (TDW_C_GUID == in_c)))
                {
                    return 2;
                }
                return (TDW_C_WCHAR == in_c) ? 14 : NO_CONVERTER;
            }
            if (InRange(in_s, TDW_SQL_INTERVAL_DAY, TDW_SQL_INTERVAL_YEAR_TO_MONTH))
            {
                return IntervalRow(in_s, in_c);
            }
            const bool isCharacterC = (TDW_C_CHAR == in_c);
            switch (in_s)
            {
                case TDW_SQL_TYPE_DATE:
                    return (isCharacterC || (TDW_C_TYPE_DATE == in_c) || (TDW_C_TYPE_TIMESTAMP == in_c))
                               ? 1
                               : ((TDW_C_WCHAR == in_c) ? 9 : ((TDW_C_BINARY == in_c) ? 2 : NO_CONVERTER));
                case TDW_SQL_TYPE_TIME:
                    return isCharacterC
                               ? 27
                               : ((TDW_C_WCHAR == in_c)
                                      ? 26
                                      : ((TDW_C_BINARY == in_c)
                                             ? 2
                                             : (((TDW_C_TYPE_TIME == in_c) || (TDW_C_TYPE_TIMESTAMP == in_c)) ? 15
                                                                                                               : NO_CONVERTER)));
                case TDW_SQL_TYPE_TIMESTAMP:
                    return isCharacterC
                               ? 29
                               : ((TDW_C_WCHAR == in_c)
                                      ? 28
                                      : ((TDW_C_BINARY == in_c)
                                             ? 2
                                             : (InRange(in_c, TDW_C_TYPE_DATE, TDW_C_TYPE_TIMESTAMP) ? 15 : NO_CONVERTER)));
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

    /// An FNV-1a digest of every cell in order, so that a rewrite of the grid's rules that
    /// moves one cell to another family (which the counts above would not see) fails to
    /// compile. A deliberate change of a cell changes the digest with it.
    constexpr std::uint64_t GridDigest() noexcept
    {
        std::uint64_t digest = 1469598103934665603ULL;
        for (const std::uint8_t cell : GRID)
        {
            digest = (digest ^ cell) * 1099511628211ULL;
        }
        return digest;
    }

    static_assert(0x4170816be9aa62dcULL == GridDigest());
}
