/*
 * Checks the table that says which C type converts to which SQL type and how large the converted
 * value can get. The expected cells are written down twice, by rows of sources and by named target
 * sets, and both copies are compared with CToSqlCells over the whole square of type indexes.
 * Further tests derive the sizing rule of each filled cell from its two indexes, then pass real
 * metadata through ComputeMaxTargetSize to get bounds in bytes. The last test reads conversion
 * flags from two possible sources. The numbers in the tables are type indexes, so renumbering the
 * types means rewriting them.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <sqlext.h>

#include "Support/TypedDataWrapper/ConversionFunctors/CToSqlCells.h"
#include "Support/TypedDataWrapper/IConversionFlagsSource.h"
#include "Support/TypedDataWrapper/SqlCData.h"
#include "Support/TypedDataWrapper/SqlCTypeMetadata.h"
#include "Support/TypedDataWrapper/SqlCTypeMetadataFactory.h"
#include "Support/TypedDataWrapper/SqlTypeMetadata.h"
#include "Support/TypedDataWrapper/SqlTypeMetadataFactory.h"
#include "tests/Support/TypedDataWrapper/TDWTestHelpers.h"

namespace Kelvo::Support
{
    namespace
    {
        /// "39-44,62,64" as a set of indexes.
        std::set<int> CToSqlCellsRanges(const std::string& in_text)
        {
            // Commas split the text into parts, and a part is either one index or an inclusive
            // range. "39-44,62,64" gives the parts 39-44, 62 and 64, hence eight indexes.
            std::set<int> result;
            std::stringstream stream(in_text);
            std::string part;
            while (std::getline(stream, part, ','))
            {
                const std::size_t dash = part.find('-');
                // Without a dash, find returns npos and substr(0, npos) is the whole part, so "62"
                // parses as 62 here and last takes the same value.
                const int first = std::stoi(part.substr(0, dash));
                const int last = (std::string::npos == dash) ? first : std::stoi(part.substr(dash + 1));
                for (int i = first; i <= last; ++i)
                {
                    result.insert(i);
                }
            }
            return result;
        }

        /// The filled cells as the table of filled rows lists them: C rows, SQL columns.
        std::map<int, std::set<int>> CToSqlCellsByRowTable()
        {
            // Sources with identical targets share a row. Each source index from 0 to 34 appears
            // in exactly one row, which matters because the loop below assigns the set instead of
            // merging: a second mention would replace the first.
            const std::vector<std::pair<std::string, std::string>> rows = {
                {"0,2,3", "39-78"},
                {"1,4-17", "39-45,49-61,65,69,72,74,75,76"},
                {"18", "39-44,62,64"},
                {"19", "39-44,63,64"},
                {"20", "39-44,62,63,64"},
                {"21,25,28,31", "39-44,49-58,65-73,75"},
                {"22,23,24,26,27,29", "39-44,65-73,75"},
                {"30,32", "39-44,49-58,74,76,77"},
                {"33", "39-44,74,76,77"},
                {"34", "39-44,78"},
            };
            std::map<int, std::set<int>> cells;
            for (const auto& [sources, targets] : rows)
            {
                for (const int c : CToSqlCellsRanges(sources))
                {
                    cells[c] = CToSqlCellsRanges(targets);
                }
            }
            return cells;
        }

        /// The same cells as the matrix of target sets gives them.
        std::map<int, std::set<int>> CToSqlCellsByTargetSets()
        {
            // The grouping differs from the row table, so a slip in one copy shows up as a
            // difference between the two. For source 18, text plus ",62,64" becomes "39-44,62,64".
            const std::string numeric = "39-45,49-61,65,69,72,74,75,76";
            const std::string text = "39-44";
            const std::string exact = "49-58";
            const std::string dayTime = "65-73,75";
            const std::string yearMonth = "74,76,77";
            const std::vector<std::pair<std::string, std::string>> rows = {
                {"0,2", "45-78," + text},
                {"3", "39-78"},
                {"1,4,5,6,7,8,9,10,11,12,13,14,15,16,17", numeric},
                {"18", text + ",62,64"},
                {"19", text + ",63,64"},
                {"20", text + ",62,63,64"},
                {"21,25,28,31", text + "," + exact + "," + dayTime},
                {"22,23,24,26,27,29", text + "," + dayTime},
                {"30,32", text + "," + exact + "," + yearMonth},
                {"33", text + "," + yearMonth},
                {"34", text + ",78"},
            };
            std::map<int, std::set<int>> cells;
            for (const auto& [sources, targets] : rows)
            {
                for (const int c : CToSqlCellsRanges(sources))
                {
                    cells[c] = CToSqlCellsRanges(targets);
                }
            }
            return cells;
        }

        // Largest character count of a source's text, for the narrow targets 39 to 41 and the wide
        // targets 42 to 44. Bytes come in only when a bound is computed.
        struct CToSqlCellsExpectedCap
        {
            int m_narrow;
            int m_wide;
        };

        /// K per source into text, as the cap table writes it.
        const std::map<int, CToSqlCellsExpectedCap>& CToSqlCellsCapTable()
        {
            // Sources missing here are sized by another rule, so a caller must look a source up
            // before using at(), which throws on a missing key.
            static const std::map<int, CToSqlCellsExpectedCap> table = {
                {TDW_C_NUMERIC, {136, 137}}, {TDW_C_STINYINT, {4, 5}}, {TDW_C_TINYINT, {4, 5}},
                {TDW_C_UTINYINT, {3, 4}},    {TDW_C_SSHORT, {6, 7}},   {TDW_C_SHORT, {6, 7}},
                {TDW_C_USHORT, {5, 6}},      {TDW_C_SLONG, {11, 12}},  {TDW_C_LONG, {11, 12}},
                {TDW_C_ULONG, {10, 11}},     {TDW_C_SBIGINT, {20, 21}}, {TDW_C_UBIGINT, {20, 21}},
                {TDW_C_FLOAT, {14, 14}},     {TDW_C_DOUBLE, {24, 24}}, {TDW_C_TYPE_DATE, {11, 11}},
                {TDW_C_TYPE_TIME, {8, 8}},   {TDW_C_GUID, {36, 36}},
            };
            return table;
        }

        /// Interval sources into text: characters added to L without and with a fraction.
        const std::map<int, std::pair<int, int>>& CToSqlCellsIntervalTable()
        {
            // L is the leading precision. Without a fraction the length is L plus the first
            // number; with fractional precision p it is L plus the second number plus p.
            // DAY_TO_SECOND with L = 2 gives 2 + 11 = 13 characters, or 2 + 12 + 6 = 20 when p is
            // 6. A second number of 0 belongs to the types without seconds.
            static const std::map<int, std::pair<int, int>> table = {
                {TDW_C_INTERVAL_YEAR, {2, 0}},          {TDW_C_INTERVAL_MONTH, {2, 0}},
                {TDW_C_INTERVAL_DAY, {2, 0}},           {TDW_C_INTERVAL_HOUR, {2, 0}},
                {TDW_C_INTERVAL_MINUTE, {2, 0}},        {TDW_C_INTERVAL_YEAR_TO_MONTH, {5, 0}},
                {TDW_C_INTERVAL_DAY_TO_HOUR, {5, 0}},   {TDW_C_INTERVAL_HOUR_TO_MINUTE, {5, 0}},
                {TDW_C_INTERVAL_DAY_TO_MINUTE, {8, 0}}, {TDW_C_INTERVAL_SECOND, {2, 3}},
                {TDW_C_INTERVAL_MINUTE_TO_SECOND, {5, 6}}, {TDW_C_INTERVAL_HOUR_TO_SECOND, {8, 9}},
                {TDW_C_INTERVAL_DAY_TO_SECOND, {11, 12}},
            };
            return table;
        }
    }

    // Walks every pair of indexes, not just the listed ones, so a cell filled by mistake fails as
    // surely as a missing one. An empty cell is one whose rule is NONE.
    TEST(CToSqlCellsTest, EveryCellMatchesBothTranscriptionsOfTheMatrix)
    {
        const auto byRow = CToSqlCellsByRowTable();
        const auto bySets = CToSqlCellsByTargetSets();
        int filled = 0;
        for (int c = 0; c < TDW_TYPE_COUNT; ++c)
        {
            for (int s = 0; s < TDW_TYPE_COUNT; ++s)
            {
                // count comes before at because sources from 35 upwards have no entry in either
                // map, and at would throw for them.
                const bool inRows = byRow.count(c) && byRow.at(c).count(s);
                const bool inSets = bySets.count(c) && bySets.at(c).count(s);
                EXPECT_EQ(inRows, inSets) << c << "," << s;
                EXPECT_EQ(inRows, CToSqlCells::IsFilled(c, s)) << c << "," << s;
                EXPECT_EQ(inRows, CToSqlSizeRule::NONE != CToSqlCells::Describe(c, s).m_rule) << c << "," << s;
                filled += inRows ? 1 : 0;
            }
        }
        // The total catches an index lost from both tables and from the code alike. It adds up as
        // 3 x 40 for sources 0, 2 and 3, 15 x 26 for 1 and 4 to 17, 8 + 8 + 9 for 18 to 20, 4 x 26
        // + 6 x 16 + 2 x 19 for 21 to 32, then 9 and 7 for 33 and 34.
        EXPECT_EQ(789, filled);
    }

    // Works out the expected rule from the indexes alone. The branch order carries meaning:
    // sources 0, 2 and 3 are settled first, since they too reach text targets but have no entry in
    // the cap or interval tables.
    TEST(CToSqlCellsTest, EveryCellHasItsSizingRuleAndK)
    {
        using R = CToSqlSizeRule;
        std::map<R, int> counts;
        for (int c = 0; c < TDW_TYPE_COUNT; ++c)
        {
            for (int s = 0; s < TDW_TYPE_COUNT; ++s)
            {
                if (!CToSqlCells::IsFilled(c, s))
                {
                    continue;
                }
                const CToSqlCell cell = CToSqlCells::Describe(c, s);
                ++counts[cell.m_rule];
                const bool text = (s >= 39) && (s <= 44);
                const bool wide = (s >= 42) && (s <= 44);
                const bool binary = (s >= 46) && (s <= 48);
                R expected = R::FIXED;
                if ((0 == c) || (2 == c))
                {
                    expected = text ? R::PER_VALUE_COPY : (binary ? R::PER_VALUE_HEX : R::FIXED);
                }
                else if (3 == c)
                {
                    expected = (text || binary) ? R::PER_VALUE_BINARY : R::FIXED;
                }
                else if (text && (1 == c))
                {
                    expected = wide ? R::BIT_WIDE : R::BIT_NARROW;
                }
                else if (text && (20 == c))
                {
                    expected = R::TIMESTAMP_CAP;
                    EXPECT_EQ(20, cell.m_first);
                }
                else if (text && CToSqlCellsIntervalTable().count(c))
                {
                    expected = R::INTERVAL_CAP;
                    EXPECT_EQ(CToSqlCellsIntervalTable().at(c).first, cell.m_first) << c;
                    EXPECT_EQ(CToSqlCellsIntervalTable().at(c).second, cell.m_second) << c;
                }
                else if (text)
                {
                    expected = R::CAP;
                    // A fatal assertion is needed here, because at() on the next lines would throw
                    // for an unlisted source.
                    ASSERT_TRUE(CToSqlCellsCapTable().count(c)) << c;
                    EXPECT_EQ(CToSqlCellsCapTable().at(c).m_narrow, cell.m_first) << c;
                    EXPECT_EQ(CToSqlCellsCapTable().at(c).m_wide, cell.m_second) << c;
                }
                EXPECT_EQ(static_cast<int>(expected), static_cast<int>(cell.m_rule)) << c << "," << s;
                if (R::FIXED == expected)
                {
                    EXPECT_LT(0U, CToSqlCells::FixedTargetSize(s)) << s;
                }
            }
        }
        // The four counts together cover the 789 filled cells: 570 + 6 + 186 + 27.
        EXPECT_EQ(570, counts[R::FIXED]);
        EXPECT_EQ(6, counts[R::BIT_NARROW] + counts[R::BIT_WIDE]);
        // Sources 4 to 34 are 31 sources, times six text targets.
        EXPECT_EQ(186, counts[R::CAP] + counts[R::TIMESTAMP_CAP] + counts[R::INTERVAL_CAP]);
        EXPECT_EQ(12 + 6 + 9, counts[R::PER_VALUE_COPY] + counts[R::PER_VALUE_HEX] + counts[R::PER_VALUE_BINARY]);
    }

    // Sizes are in bytes. The zeros for 39 and 46 stand for text and binary targets, which have no
    // fixed size and are bounded by other rules.
    TEST(CToSqlCellsTest, FixedTargetSizesAreTheValueSizes)
    {
        const std::vector<std::pair<int, std::uint32_t>> sizes = {
            {45, 1}, {51, 1}, {52, 1}, {53, 2}, {54, 2}, {55, 4}, {56, 4}, {59, 4}, {57, 8}, {58, 8},
            {60, 8}, {61, 8}, {49, 68}, {50, 68}, {62, 6}, {63, 12}, {64, 16}, {65, 8}, {69, 8}, {72, 8},
            {74, 8}, {76, 8}, {75, 12}, {77, 12}, {66, 12}, {70, 12}, {67, 16}, {73, 16}, {71, 20}, {68, 24},
            {78, 20}, {39, 0}, {46, 0}};
        for (const auto& [s, size] : sizes)
        {
            EXPECT_EQ(size, CToSqlCells::FixedTargetSize(s)) << s;
        }
    }

    namespace
    {
        class CToSqlCellsBoundTest : public ::testing::Test
        {
        protected:
            /// The bound a cell fixes for a C type (with precisions) and an SQL target.
            std::uint32_t Bound(
                std::int16_t in_cType,
                std::int16_t in_sqlType,
                std::int64_t in_columnSize,
                std::int16_t in_sourcePrecision = 0,
                std::int32_t in_leadingPrecision = 2,
                EncodingType in_encoding = ENC_INVALID)
            {
                SqlCData source(&m_cFactory, in_cType);
                // The fractional and leading precisions go on the source, since the text length
                // depends on the C value; the target supplies column size and encoding.
                source.GetMetadata()->SetPrecision(in_sourcePrecision);
                source.GetMetadata()->SetIntervalPrecision(in_leadingPrecision);
                auto target = m_sqlFactory.CreateNewSqlTypeMetadata(in_sqlType);
                target->SetLength(in_columnSize);
                // ENC_INVALID here means keep what the factory assigned. The bounds then count one
                // byte per character for narrow targets and two for wide ones.
                if (ENC_INVALID != in_encoding)
                {
                    target->SetEncoding(in_encoding);
                }
                return CToSqlCells::ComputeMaxTargetSize(
                    source.GetMetadata()->GetTDWType(), target->GetTDWType(), *source.GetMetadata(), *target);
            }

            SqlTypeMetadataFactory m_sqlFactory{ENC_UTF8, ENC_UTF16_LE};
            SqlCTypeMetadataFactory m_cFactory{nullptr, ENC_UTF8};
        };
    }

    // The bound is min(column size, K) characters times the bytes per character. SQL_C_UBIGINT
    // into SQL_WVARCHAR of 50 gives min(50, 21) x 2 = 42; with a column of 10 it gives 10 x 2 =
    // 20. A column size of 0 gives a bound of 0, not an unlimited one. BIT does not look at the
    // column: it stays at one character even for size 0.
    TEST_F(CToSqlCellsBoundTest, TextTargetsTakeTheSmallerOfColumnAndK)
    {
        struct Case
        {
            std::int16_t m_cType;
            std::int16_t m_sqlType;
            std::int64_t m_columnSize;
            std::int16_t m_precision;
            std::int32_t m_leading;
            EncodingType m_encoding;
            std::uint32_t m_expected;
        };
        // 2^32 would become 0 if the column size were narrowed to 32 bits before the comparison,
        // and 2^62 + 1 would become 1 the same way. K must win over both.
        const std::int64_t big = std::int64_t{1} << 32;
        const Case cases[] = {
            {SQL_C_UBIGINT, SQL_VARCHAR, 50, 0, 2, ENC_INVALID, 20},
            {SQL_C_UBIGINT, SQL_WVARCHAR, 50, 0, 2, ENC_INVALID, 42},
            {SQL_C_UBIGINT, SQL_VARCHAR, 10, 0, 2, ENC_INVALID, 10},
            {SQL_C_UBIGINT, SQL_WVARCHAR, 10, 0, 2, ENC_INVALID, 20},
            {SQL_C_SSHORT, SQL_CHAR, 3, 0, 2, ENC_INVALID, 3},
            {SQL_C_USHORT, SQL_LONGVARCHAR, 0, 0, 2, ENC_INVALID, 0},
            {SQL_C_STINYINT, SQL_CHAR, 10, 0, 2, ENC_INVALID, 4},
            {SQL_C_STINYINT, SQL_WCHAR, 10, 0, 2, ENC_INVALID, 10},
            {SQL_C_NUMERIC, SQL_CHAR, big, 0, 2, ENC_INVALID, 136},
            {SQL_C_NUMERIC, SQL_WCHAR, big, 0, 2, ENC_INVALID, 274},
            {SQL_C_DOUBLE, SQL_VARCHAR, (std::int64_t{1} << 62) + 1, 0, 2, ENC_INVALID, 24},
            {SQL_C_GUID, SQL_WCHAR, 100, 0, 2, ENC_UTF32_LE, 144},
            {SQL_C_INTERVAL_YEAR, SQL_CHAR, 100, 0, 2, ENC_INVALID, 4},
            {SQL_C_INTERVAL_YEAR, SQL_WCHAR, 100, 0, 2, ENC_UTF32_LE, 16},
            {SQL_C_INTERVAL_DAY_TO_SECOND, SQL_VARCHAR, 100, 6, 2, ENC_INVALID, 20},
            {SQL_C_INTERVAL_DAY_TO_SECOND, SQL_VARCHAR, 100, 0, 2, ENC_INVALID, 13},
            {SQL_C_INTERVAL_DAY_TO_SECOND, SQL_VARCHAR, 50, 6, 2, ENC_INVALID, 20},
            {SQL_C_TYPE_TIMESTAMP, SQL_VARCHAR, 100, 3, 2, ENC_INVALID, 24},
            {SQL_C_TYPE_TIMESTAMP, SQL_VARCHAR, 100, 0, 2, ENC_INVALID, 20},
            {SQL_C_TYPE_TIMESTAMP, SQL_CHAR, 19, 3, 2, ENC_INVALID, 19},
            {SQL_C_BIT, SQL_WCHAR, 100, 0, 2, ENC_INVALID, 2},
            {SQL_C_BIT, SQL_WCHAR, 100, 0, 2, ENC_UTF32_LE, 4},
            {SQL_C_BIT, SQL_WCHAR, 100, 0, 2, ENC_LATIN1, 1},
            {SQL_C_BIT, SQL_CHAR, 0, 0, 2, ENC_INVALID, 1},
            {SQL_C_SLONG, SQL_INTEGER, 0, 0, 2, ENC_INVALID, 4},
            {SQL_C_CHAR, SQL_DECIMAL, 0, 0, 2, ENC_INVALID, 68},
        };
        for (const Case& c : cases)
        {
            EXPECT_EQ(c.m_expected, Bound(c.m_cType, c.m_sqlType, c.m_columnSize, c.m_precision, c.m_leading, c.m_encoding))
                << c.m_cType << " into " << c.m_sqlType << " size " << c.m_columnSize;
        }
    }

    // The accepted edge sits beside the refusals: fraction 9 gives 20 + 1 + 9 = 30 characters, and
    // leading precision 9 gives 9 + 2 = 11. A leading precision of 0 is refused, while a fraction
    // of 0 is valid.
    TEST_F(CToSqlCellsBoundTest, PrecisionsOutsideWhatValuesHoldAreRefused)
    {
        // Fractions hold nine digits, leading fields nine: a descriptor asking for more (or a
        // negative count) cannot size the text.
        EXPECT_EQ("InvalidFractionalPrecision", Testing::RaisedKey([&] { Bound(SQL_C_TYPE_TIMESTAMP, SQL_CHAR, 100, 10); }));
        EXPECT_EQ("InvalidFractionalPrecision", Testing::RaisedKey([&] { Bound(SQL_C_TYPE_TIMESTAMP, SQL_CHAR, 100, -1); }));
        EXPECT_EQ(30U, Bound(SQL_C_TYPE_TIMESTAMP, SQL_CHAR, 100, 9));
        EXPECT_EQ("InvalidLeadingPrecision", Testing::RaisedKey([&] { Bound(SQL_C_INTERVAL_DAY, SQL_CHAR, 100, 0, 0); }));
        EXPECT_EQ("InvalidLeadingPrecision", Testing::RaisedKey([&] { Bound(SQL_C_INTERVAL_DAY, SQL_CHAR, 100, 0, 10); }));
        EXPECT_EQ(11U, Bound(SQL_C_INTERVAL_DAY, SQL_CHAR, 100, 0, 9));
        EXPECT_EQ("InvalidFractionalPrecision",
            Testing::RaisedKey([&] { Bound(SQL_C_INTERVAL_SECOND, SQL_CHAR, 100, 12, 2); }));
        // A type without seconds never reads the fractional precision.
        EXPECT_EQ(4U, Bound(SQL_C_INTERVAL_DAY, SQL_CHAR, 100, 12, 2));
        // The exception is caught by hand to read its diagnostic state. ADD_FAILURE keeps the test
        // from passing when nothing is thrown.
        try
        {
            Bound(SQL_C_TYPE_TIMESTAMP, SQL_CHAR, 100, 10);
            ADD_FAILURE() << "no error";
        }
        catch (const ErrorException& e)
        {
            EXPECT_EQ(DIAG_INVALID_PRECISION_OR_SCALE, e.GetDiagState());
        }
    }

    namespace
    {
        /// Every flag answered as set at construction.
        class CToSqlCellsFlags : public IConversionFlagsSource
        {
        public:
            // The arguments follow the order of the first four methods below.
            // KeepTimeStringFractionZero answers true whatever is passed.
            CToSqlCellsFlags(bool in_a, bool in_b, bool in_c, bool in_d) : m_flags{in_a, in_b, in_c, in_d}
            {
            }

            bool KeepNumStringLeadingZero() const override
            {
                return m_flags[0];
            }

            bool TruncateNumStringZero() const override
            {
                return m_flags[1];
            }

            bool PadLeadingIntervalField() const override
            {
                return m_flags[2];
            }

            bool KeepTimestampStringFractionZero() const override
            {
                return m_flags[3];
            }

            bool KeepTimeStringFractionZero() const override
            {
                return true;
            }

            bool m_flags[4];
        };
    }

    TEST(CToSqlCellsTest, FlagsComeFromTheMetadataThenTheGivenSourceWhichWins)
    {
        SqlTypeMetadataFactory factory(ENC_UTF8, ENC_UTF16_LE);
        auto target = factory.CreateNewSqlTypeMetadata(SQL_VARCHAR);

        // No source at all: every flag off.
        CToSqlFlags flags = CToSqlCells::ReadFlags(*target, nullptr);
        EXPECT_FALSE(flags.m_keepLeadingZero || flags.m_truncateZero || flags.m_padLeadingField || flags.m_keepTimestampFractionZero);

        CToSqlCellsFlags metadataFlags(true, false, true, false);
        // target was created before this call, yet the next read sees the new source, so the flags
        // are looked up through the factory at read time. The source is passed by pointer and must
        // still exist when flags are read.
        factory.SetConversionFlagsSource(&metadataFlags);
        flags = CToSqlCells::ReadFlags(*target, nullptr);
        EXPECT_TRUE(flags.m_keepLeadingZero);
        EXPECT_FALSE(flags.m_truncateZero);
        EXPECT_TRUE(flags.m_padLeadingField);
        EXPECT_FALSE(flags.m_keepTimestampFractionZero);

        // Each value is the opposite of the one in metadataFlags. Combining the two sources with
        // OR would turn all four on and with AND all four off, so the alternating result proves
        // that the given source replaces the other.
        CToSqlCellsFlags given(false, true, false, true);
        flags = CToSqlCells::ReadFlags(*target, &given);
        EXPECT_FALSE(flags.m_keepLeadingZero);
        EXPECT_TRUE(flags.m_truncateZero);
        EXPECT_FALSE(flags.m_padLeadingField);
        EXPECT_TRUE(flags.m_keepTimestampFractionZero);

        // What was read stays with the copy: a later change of the source changes nothing.
        given.m_flags[1] = false;
        EXPECT_TRUE(flags.m_truncateZero);
    }
}
