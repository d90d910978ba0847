/*
 * Checks the relational nodes of the engine's expression tree: how columns are found, renamed and
 * typed, how requests for data pass down to operands, and what a copy shares with its source. The
 * tests build small trees over in-memory tables, keep a raw pointer to a leaf before its owner is
 * moved into a parent, and look at the leaf or at the calls its table recorded. Refusals are
 * caught with CaptureFailure and compared by message key and parameters. Several tests destroy a
 * relation while a column reference is still held, because relation and reference know of each
 * other and either may go first.
 */
#include <sqlext.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "DSI/DSIResultSetColumns.h"
#include "DSI/IColumns.h"
#include "SQLEngine/AEProcessor/AETree/AERelationalTestSupport.h"
#include "SQLEngine/AEProcessor/AETree/Boolean/AEBooleanTrue.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AEColumnNameIndex.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AECommonTableExpr.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AECommonTableExprScope.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AECrossJoin.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AEDistinct.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AEDummyTable.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AEExcept.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AEJoin.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AEProject.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AESelect.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AESort.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AESubQuery.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AETop.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AETopNSort.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AEUnion.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AEWithClause.h"
#include "SQLEngine/AEProcessor/AETree/Value/AEAdd.h"
#include "SQLEngine/AEProcessor/AETree/Value/AEColumn.h"
#include "SQLEngine/AEProcessor/AETree/Value/AEProxyColumn.h"
#include "SQLEngine/AEProcessor/AETree/Value/AERename.h"
#include "SQLEngine/AEProcessor/AEOptimizer/AETreeManipulator.h"
#include "SQLEngine/Parser/PSParserThrow.h"

namespace
{
    using namespace Kelvo::SQLEngine;
    using Kelvo::Support::kelvo_wstring;
    using Kelvo::Support::SharedPtr;
    using KelvoTest::CaptureFailure;
    using KelvoTest::EngineTestTable;
    using KelvoTest::Literal;
    using KelvoTest::TestColumnSpec;

    class AERelationalNodesTest : public KelvoTest::AERelationalFixture
    {
    protected:
        // An empty table or schema means that part was not written. The delimiter flag keeps its
        // default, so a test about delimited names sets it on the result.
        static AEQColumnName Name(const char16_t* in_column, const char16_t* in_table = u"", const char16_t* in_schema = u"")
        {
            AEQColumnName name;
            name.m_column = kelvo_wstring(in_column);
            name.m_table = kelvo_wstring(in_table);
            name.m_schema = kelvo_wstring(in_schema);
            return name;
        }

        static std::string Text(const kelvo_wstring& in_text)
        {
            return in_text.GetAsUTF8();
        }
    };

    // Folded and exact look-ups over the same four columns. The exact mode may tell A from a,
    // while the folded one has to refuse a name that fits two columns instead of picking the
    // first.
    TEST_F(AERelationalNodesTest, FindColumnMatchesByTheCaseMode)
    {
        struct Case
        {
            const char* m_label;
            const char16_t* m_name;
            bool m_caseSensitive;
            const char* m_error;            // empty: no error
            // No value stands both for a miss and for a refusal; m_error tells the two apart.
            std::optional<std::uint16_t> m_position;
        };
        // The dotless i is probed because column 3 is named I, which folds to a plain i. A folding
        // that mapped the dotless letter to i as well would answer 3 here instead of a miss.
        const std::vector<Case> cases = {
            {"A folds onto A and a", u"A", false, "NonUniqueColRef", std::nullopt},
            {"A exactly", u"A", true, "", 0},
            {"a exactly", u"a", true, "", 1},
            {"B folds onto b", u"B", false, "", 2},
            {"B exactly is absent", u"B", true, "", std::nullopt},
            {"dotless i is no i", u"\u0131", false, "", std::nullopt},
            {"empty name", u"", false, "InvalidArgument", std::nullopt},
        };
        const std::unique_ptr<AETable> table = Table({{u"A", SQL_INTEGER}, {u"a", SQL_INTEGER}, {u"b", SQL_INTEGER}, {u"I", SQL_INTEGER}});
        for (const Case& testCase : cases)
        {
            SCOPED_TRACE(testCase.m_label);
            // 99 lies outside the four columns, so finding it unchanged afterwards shows that a
            // miss leaves the output argument alone.
            std::uint16_t position = 99;
            bool found = false;
            const KelvoTest::Failure failure =
                CaptureFailure([&] { found = table->FindColumn(kelvo_wstring(testCase.m_name), position, testCase.m_caseSensitive); });
            EXPECT_EQ(testCase.m_error, failure.m_keyOrText);
            // After a refusal neither output is checked: the assignment to found never ran, and
            // the position carries no promise.
            if (failure.m_thrown)
            {
                continue;
            }
            EXPECT_EQ(testCase.m_position.has_value(), found);
            EXPECT_EQ(testCase.m_position.value_or(99), position);
        }
    }

    // The expected answer is worked out by brute force over the whole column list, so the index is
    // measured against a plain comparison and not against answers written by hand.
    TEST_F(AERelationalNodesTest, NameIndexAgreesWithFoldedComparisonForNamesOfEveryLength)
    {
        // Names of each length around a step of the look-up's work, units next to the letters
        // ('@', '[', '`', '{'), letters beyond ASCII at the start, middle and end, and two
        // names that fold alike. Each probe is answered as comparing it with every column
        // would answer it.
        const std::u16string longName(31, u'q');
        // Position in this list is the column number. Dup1 and DUP1 are columns 13 and 14 and are
        // the one pair that folds alike; the names built on longName have 31, 32, 33 and 34 units.
        const std::vector<std::u16string> names = {
            u"a", u"Ab", u"abC", u"abcd", u"ABCDE", u"abcdefg", u"AbCdEfGh", u"abcdefghi", u"Ze@[`{9_",
            u"stra\u00dfe", u"\u00c4BCD", u"abcd\u00c9fgh", u"abc\u00e9", u"Dup1", u"DUP1",
            longName, longName + u"X", longName + u"Xy", longName + u"XyZ"};
        std::vector<TestColumnSpec> specs;
        for (const std::u16string& name : names)
        {
            // c_str() points into the strings of names, which is const and lives to the end of the
            // test, so the pointers hold.
            specs.push_back({name.c_str(), SQL_INTEGER});
        }
        const SharedPtr<EngineTestTable> table = DsiTable(specs);
        const AEColumnNameIndex index(*table->GetSelectColumns());
        // Folding may change the length, as the sharp s becomes ss, so the result is cut by the
        // copy's own length and not by that of the input.
        const auto folded = [](const std::u16string& in_name) {
            const kelvo_wstring copy =
                kelvo_wstring(in_name.data(), static_cast<std::int32_t>(in_name.size())).GetCaseFoldedCopy(static_cast<std::int32_t>(in_name.size()));
            return std::u16string(copy.GetConstBuffer(), static_cast<std::size_t>(copy.GetLength()));
        };
        std::vector<std::u16string> probes;
        for (const std::u16string& name : names)
        {
            probes.push_back(name);
            // One unit too many and one too few: a look-up that compared only a common prefix
            // would accept these.
            probes.push_back(name + u"a");
            probes.push_back(name.substr(0, name.size() - 1));
            for (std::size_t at = 0; at < name.size(); ++at)
            {
                // The other case of a letter, a unit next to a letter otherwise.
                for (const char16_t changed : {static_cast<char16_t>(name[at] ^ 0x20), static_cast<char16_t>(name[at] + 1)})
                {
                    // Flipping 0x20 turns 'a' (0x61) into 'A' (0x41), which must still match when
                    // folded, but also '@' (0x40) into '`' (0x60), which must not. Adding one
                    // turns the 'Z' of the ninth name into '[', just past the capitals.
                    std::u16string probe = name;
                    probe[at] = changed;
                    probes.push_back(probe);
                }
            }
        }
        for (const std::u16string& probe : probes)
        {
            // Dropping the last unit of "a" leaves an empty probe. Comparison would call that a
            // miss, while FindColumn refuses an empty name as an invalid argument, so it is left
            // to the case table of the test before.
            if (probe.empty())
            {
                continue;
            }
            for (const bool caseSensitive : {false, true})
            {
                // Collects each column that fits, not just the first, because the size decides the
                // expected outcome: none is a miss, one is a hit, two or more is a refusal. In the
                // exact mode there is at most one, as the names all differ.
                std::vector<std::uint16_t> matches;
                for (std::size_t column = 0; column < names.size(); ++column)
                {
                    if (caseSensitive ? (names[column] == probe) : (folded(names[column]) == folded(probe)))
                    {
                        matches.push_back(static_cast<std::uint16_t>(column));
                    }
                }
                SCOPED_TRACE(kelvo_wstring(probe.data(), static_cast<std::int32_t>(probe.size())).GetAsUTF8() +
                             (caseSensitive ? " exactly" : " folded"));
                // The 19 columns end at 18, so 999 cannot be a real answer and shows an untouched
                // output.
                std::uint16_t position = 999;
                bool found = false;
                const KelvoTest::Failure failure =
                    CaptureFailure([&] { found = index.Find(std::u16string_view(probe), position, caseSensitive); });
                // The probe's bytes as lexed answer as its units when they are all ASCII; any
                // other probe is left to the look-up by units.
                const std::string bytes = kelvo_wstring(probe.data(), static_cast<std::int32_t>(probe.size())).GetAsUTF8();
                const bool ascii = std::all_of(probe.begin(), probe.end(), [](char16_t in_unit) { return in_unit < 0x80; });
                std::uint16_t bytePosition = 999;
                bool byteFound = false;
                const KelvoTest::Failure byteFailure =
                    CaptureFailure([&] { byteFound = index.FindAscii(bytes, bytePosition, caseSensitive); });
                // For an ASCII probe the byte look-up must refuse exactly when the unit look-up
                // does. For any other probe the left side is false, so the byte look-up may
                // neither throw nor, by the check below, report a column, even where the unit
                // look-up finds one.
                EXPECT_EQ(ascii && failure.m_thrown, byteFailure.m_thrown);
                if (byteFailure.m_thrown)
                {
                    EXPECT_EQ(failure.m_keyOrText, byteFailure.m_keyOrText);
                }
                EXPECT_EQ(ascii && found, byteFound);
                if (byteFound)
                {
                    EXPECT_EQ(position, bytePosition);
                }
                // Reached for folded probes such as "dup1", which fit columns 13 and 14. The
                // remaining checks assume at most one match, so the loop goes on to the next mode
                // from here.
                if (1 < matches.size())
                {
                    EXPECT_EQ("NonUniqueColRef", failure.m_keyOrText);
                    continue;
                }
                // Stops the test at the first unexpected refusal, since found and position would
                // mean nothing after it.
                ASSERT_FALSE(failure.m_thrown) << failure.m_keyOrText;
                EXPECT_EQ(!matches.empty(), found);
                EXPECT_EQ(matches.empty() ? 999 : matches.front(), position);
            }
        }
    }

    TEST_F(AERelationalNodesTest, NameIndexMatchesShortAsciiNamesWithNamesThatFoldToThem)
    {
        // Letters beyond ASCII whose folding is ASCII, of another length or not: a short ASCII
        // probe matches them as the folded comparison does, the exact one only by its units.
        const SharedPtr<EngineTestTable> table = DsiTable(
            {{u"\u00df", SQL_INTEGER}, {u"\u212a", SQL_INTEGER}, {u"x\u017f", SQL_INTEGER}, {u"abcd", SQL_INTEGER}, {u"ab", SQL_INTEGER}});
        const AEColumnNameIndex index(*table->GetSelectColumns());
        struct Row
        {
            const char16_t* m_probe;
            bool m_caseSensitive;
            int m_column;  // -1: none
        };
        // Column 0 is one unit long yet answers to the two-unit "ss", and "s" must not match it as
        // a prefix. Column 1 is the Kelvin sign, which folds to k, and column 2 ends in the long
        // s, which folds to s, so "XS" finds it. With exact comparison each of these three is
        // found by its own units alone.
        const Row rows[] = {
            {u"SS", false, 0}, {u"ss", false, 0}, {u"s", false, -1}, {u"ss", true, -1}, {u"\u00df", true, 0},
            {u"K", false, 1}, {u"k", false, 1}, {u"k", true, -1}, {u"\u212a", true, 1},
            {u"XS", false, 2}, {u"xs", true, -1}, {u"x\u017f", true, 2},
            {u"ABCD", false, 3}, {u"abcd", true, 3}, {u"abcD", true, -1}, {u"abc", false, -1}, {u"abcde", false, -1},
            {u"AB", false, 4}, {u"ab", true, 4}, {u"aB", true, -1}, {u"a", false, -1},
        };
        for (const Row& row : rows)
        {
            const std::u16string_view probe(row.m_probe);
            SCOPED_TRACE(kelvo_wstring(probe.data(), static_cast<std::int32_t>(probe.size())).GetAsUTF8() +
                         (row.m_caseSensitive ? " exactly" : " folded"));
            std::uint16_t position = 999;
            // No capture is needed around the call: the columns fold to ss, k, xs, abcd and ab,
            // all different, so no probe can be ambiguous.
            const bool found = index.Find(probe, position, row.m_caseSensitive);
            EXPECT_EQ(row.m_column >= 0, found);
            EXPECT_EQ((row.m_column >= 0) ? row.m_column : 999, position);
        }
    }

    TEST_F(AERelationalNodesTest, NameIndexLowersOnlyCapitalsOfShortAsciiNames)
    {
        // The units just outside the capitals ('@' and '[') differ from the ones just outside
        // the small letters ('`' and '{') as a capital from its small letter: a short name
        // folds only its capitals, at every place of the name, and a byte beyond ASCII finds
        // none by bytes.
        const SharedPtr<EngineTestTable> table = DsiTable(
            {{u"@", SQL_INTEGER}, {u"[", SQL_INTEGER}, {u"a@Z[", SQL_INTEGER}, {u"Q`", SQL_INTEGER}, {u"x{z", SQL_INTEGER}, {u"AZ", SQL_INTEGER}});
        const AEColumnNameIndex index(*table->GetSelectColumns());
        struct Row
        {
            const char* m_probe;
            bool m_caseSensitive;
            int m_column;  // -1: none
        };
        // "A@z[" finds column 2 because just the letters change case, while "a`Z[" misses although
        // '`' and '@' differ by the same 0x20 as a letter pair. "AZ\xC3" ends in a byte beyond
        // ASCII and must not fall back to column 5, "AZ".
        const Row rows[] = {
            {"@", false, 0}, {"`", false, -1}, {"[", false, 1}, {"{", false, -1},
            {"A@z[", false, 2}, {"a`Z[", false, -1}, {"a@Z{", false, -1}, {"a@z[", true, -1}, {"a@Z[", true, 2},
            {"q`", false, 3}, {"q@", false, -1}, {"Q`", true, 3},
            {"X{Z", false, 4}, {"x[z", false, -1},
            {"az", false, 5}, {"Az", true, -1}, {"AZ", true, 5}, {"A", false, -1}, {"AZ\xC3", false, -1}, {"\xC3\x84", false, -1},
        };
        for (const Row& row : rows)
        {
            SCOPED_TRACE(std::string(row.m_probe) + (row.m_caseSensitive ? " exactly" : " folded"));
            std::uint16_t position = 999;
            const bool found = index.FindAscii(row.m_probe, position, row.m_caseSensitive);
            EXPECT_EQ(row.m_column >= 0, found);
            EXPECT_EQ((row.m_column >= 0) ? row.m_column : 999, position);
        }
    }

    // A look-up may not answer from names that were true earlier. Three ways of changing the names
    // are tried after a first successful look-up: renaming the columns, putting another
    // data-engine table under the node, and replacing a derived table's operand.
    TEST_F(AERelationalNodesTest, FindColumnFollowsColumnsRenamedOrReplacedAfterALookUp)
    {
        std::unique_ptr<AETable> table = Table({{u"a", SQL_INTEGER}, {u"b", SQL_INTEGER}, {u"c", SQL_INTEGER}});
        std::uint16_t position = 99;
        // Has to come before the rename. Without an earlier look-up, an answer kept from the old
        // names could not show up below.
        ASSERT_TRUE(table->FindColumn(kelvo_wstring(u"A"), position, false));
        EXPECT_EQ(0, position);

        table->OverrideColumnNames({kelvo_wstring(u"x"), kelvo_wstring(u"a"), kelvo_wstring(u"y")});
        // The name a has moved from position 0 to position 1, so a stale answer would be visible
        // as 0.
        ASSERT_TRUE(table->FindColumn(kelvo_wstring(u"A"), position, false));
        EXPECT_EQ(1, position);
        EXPECT_FALSE(table->FindColumn(kelvo_wstring(u"c"), position, false));

        // Another table under the same holders, renamed by nobody: its own names count.
        std::unique_ptr<AETable> plain = Table({{u"a", SQL_INTEGER}, {u"b", SQL_INTEGER}});
        ASSERT_TRUE(plain->FindColumn(kelvo_wstring(u"b"), position, true));
        EXPECT_EQ(1, position);
        // The new table has two columns like the old one, so a check of the column count alone
        // would not notice the change; b moves from 1 to 0 and a is gone.
        plain->SetTable(DsiTable({{u"b", SQL_INTEGER}, {u"q", SQL_INTEGER}}));
        ASSERT_TRUE(plain->FindColumn(kelvo_wstring(u"b"), position, true));
        EXPECT_EQ(0, position);
        EXPECT_FALSE(plain->FindColumn(kelvo_wstring(u"a"), position, true));

        // A derived table reads its operand's columns.
        AESubQuery derived(
            Row({KelvoTest::Column(u"k", SQL_INTEGER), KelvoTest::Column(u"z", SQL_INTEGER)}), kelvo_wstring(u"d"), false, 7);
        ASSERT_TRUE(derived.FindColumn(kelvo_wstring(u"K"), position, false));
        EXPECT_EQ(0, position);
        // k goes from position 0 to position 1 although the derived table itself was neither
        // renamed nor rebuilt.
        derived.ReplaceOperand(Row({KelvoTest::Column(u"m", SQL_INTEGER), KelvoTest::Column(u"k", SQL_INTEGER)}));
        ASSERT_TRUE(derived.FindColumn(kelvo_wstring(u"K"), position, false));
        EXPECT_EQ(1, position);
    }

    TEST_F(AERelationalNodesTest, ATableListsItsDataEngineColumnsByPositionAndRefusesAPositionPastThemAsAColumnListDoes)
    {
        Kelvo::Support::SharedPtr<EngineTestTable> dsiTable;
        // The third argument hands back the data-engine table under the node, so the node's
        // columns can be compared with their source.
        const std::unique_ptr<AETable> table = Table({{u"a", SQL_INTEGER}, {u"b", SQL_VARCHAR}, {u"c", SQL_BIGINT}}, u"t", &dsiTable);
        Kelvo::DSI::IColumns& engineColumns = *dsiTable->GetSelectColumns();
        ASSERT_EQ(3, table->GetColumnCount());
        for (std::uint16_t position = 0; position < 3; ++position)
        {
            SCOPED_TRACE(position);
            Kelvo::DSI::IColumn* const column = table->GetBaseColumn(position);
            // With no renaming in force GetColumn and GetBaseColumn give the same object. After
            // OverrideColumnNames they differ, as the renaming test further down shows.
            EXPECT_EQ(column, table->GetColumn(position));
            EXPECT_EQ(engineColumns.GetColumn(position)->GetName(), column->GetName());
            EXPECT_EQ(engineColumns.GetColumn(position)->GetMetadata(), column->GetMetadata());
        }

        // The refusal of a list of the same columns, word for word.
        Kelvo::DSI::DSIResultSetColumns list(false);
        for (std::uint16_t position = 0; position < 3; ++position)
        {
            list.AddColumn(engineColumns.GetColumn(position));
        }
        // 3 is the first position past the columns and 65535 the largest a column number can hold,
        // so both ends of the refused range are tried.
        for (const std::uint16_t past : {std::uint16_t{3}, std::uint16_t{65535}})
        {
            SCOPED_TRACE(past);
            const KelvoTest::Failure expected = CaptureFailure([&] { list.GetColumn(past); });
            const KelvoTest::Failure failure = CaptureFailure([&] { table->GetBaseColumn(past); });
            // The plain list supplies the expected failure. If it did not refuse, the comparisons
            // below would match two empty failures and prove nothing.
            ASSERT_TRUE(expected.m_thrown);
            EXPECT_TRUE(failure.m_thrown);
            EXPECT_EQ(expected.m_state, failure.m_state);
            EXPECT_EQ(expected.m_component, failure.m_component);
            EXPECT_EQ(expected.m_keyOrText, failure.m_keyOrText);
            EXPECT_EQ(expected.m_parameters, failure.m_parameters);
            EXPECT_EQ(expected.m_keyOrText, CaptureFailure([&] { table->GetColumn(past); }).m_keyOrText);
        }

        // Another data-engine table of as many columns: the same positions answer its columns.
        Kelvo::Support::SharedPtr<EngineTestTable> other = DsiTable({{u"x", SQL_INTEGER}, {u"y", SQL_INTEGER}, {u"z", SQL_INTEGER}});
        // The pointer is kept to show that the node's column objects survive SetTable when the
        // width stays at 3. They keep their addresses and read the new table, so position 2 is
        // named z afterwards.
        Kelvo::DSI::IColumn* const first = table->GetBaseColumn(0);
        table->SetTable(Kelvo::Support::SharedPtr<DSIExtResultSet>(other.Get()));
        ASSERT_EQ(3, table->GetColumnCount());
        EXPECT_EQ(first, table->GetBaseColumn(0));
        EXPECT_EQ("z", Text(table->GetBaseColumn(2)->GetName()));
    }

    /// A data-engine table whose column list refuses to give a column past the first two.
    class FailingColumnsTable : public EngineTestTable
    {
    public:
        // The qualified call reaches the base version directly. The override would return the
        // address of m_failing, which is still being built at this point.
        FailingColumnsTable(Kelvo::Support::SqlTypeMetadataFactory* in_factory, const std::vector<TestColumnSpec>& in_columns) :
            EngineTestTable(in_factory, in_columns), m_failing(*EngineTestTable::GetSelectColumns())
        {
        }

        Kelvo::DSI::IColumns* GetSelectColumns() override
        {
            return &m_failing;
        }

    private:
        class FailingColumns : public Kelvo::DSI::IColumns
        {
        public:
            explicit FailingColumns(Kelvo::DSI::IColumns& in_columns) : m_columns(in_columns)
            {
            }

            Kelvo::DSI::IColumn* GetColumn(std::uint16_t in_column) const override
            {
                // Positions 0 and 1 are passed on, so a three-column table fails on its last
                // column, after two have been read.
                if (2 <= in_column)
                {
                    PS_THROW_INVALID_ARG("FailingColumns");
                }
                return m_columns.GetColumn(in_column);
            }

            std::uint16_t GetColumnCount() const override
            {
                // Still reports the full width. With a count of 2 the third column would never be
                // asked for and nothing would fail.
                return m_columns.GetColumnCount();
            }

            void LogColumns(Kelvo::Support::ILogger* in_log) const override
            {
                m_columns.LogColumns(in_log);
            }

        private:
            // Refers to the column list of the base class part, which is destroyed after
            // m_failing, so the reference stays good for this object's whole life.
            Kelvo::DSI::IColumns& m_columns;
        };

        FailingColumns m_failing;
    };

    // The holders are made at the table's full width at once: a table of no columns has none
    // to give, and one whose columns cannot all be read is not made, the holders made so far
    // undone (the address sanitizer build sees a leak or a holder undone twice).
    TEST_F(AERelationalNodesTest, ATableOfNoColumnsGivesNoneAndOneWhoseColumnsFailMidwayIsNotMade)
    {
        // With no columns even position 0 is past the end, so both accessors refuse it instead of
        // returning null.
        const std::unique_ptr<AETable> empty = Table({});
        EXPECT_EQ(0, empty->GetColumnCount());
        EXPECT_TRUE(CaptureFailure([&] { empty->GetBaseColumn(0); }).m_thrown);
        EXPECT_TRUE(CaptureFailure([&] { empty->GetColumn(0); }).m_thrown);

        const SharedPtr<DSIExtResultSet> failing(
            new FailingColumnsTable(m_connection->GetSqlTypeMetadataFactory(), {{u"a", SQL_INTEGER}, {u"b", SQL_INTEGER}, {u"c", SQL_INTEGER}}));
        // The data-engine table is held outside the lambda, so it outlives the constructor that
        // throws.
        const KelvoTest::Failure failure = CaptureFailure([&] { AETable table(failing); });
        EXPECT_EQ("InvalidArgument", failure.m_keyOrText);
        ASSERT_EQ(2U, failure.m_parameters.size());
        // The first parameter is the text thrown by FailingColumns, which shows that the refusal
        // came from reading the third column and that the constructor let it through unchanged.
        EXPECT_EQ("FailingColumns", failure.m_parameters[0]);
    }

    /// A data-engine table that keeps an index of names for its columns: here over other
    /// names, so that a look-up shows which index answered.
    class KeptIndexTable : public EngineTestTable
    {
    public:
        KeptIndexTable(Kelvo::Support::SqlTypeMetadataFactory* in_factory,
                       const std::vector<TestColumnSpec>& in_columns,
                       const AEColumnNameIndex* in_kept) :
            EngineTestTable(in_factory, in_columns), m_kept(in_kept)
        {
        }

        // Gives out a borrowed pointer. Whoever creates the index must keep it alive longer than
        // the tables that return it; the test does so by declaring it first.
        const AEColumnNameIndex* GetColumnNameIndex() const override
        {
            return m_kept;
        }

    private:
        const AEColumnNameIndex* const m_kept;
    };

    // An index supplied by the data engine may be used only while it describes the node's present
    // columns. The kept one lists x, b, a while the tables call theirs a, b, c, so each look-up
    // reveals its source.
    TEST_F(AERelationalNodesTest, ATableReadsTheIndexItsDataEngineKeepsUnlessRenamedOrOfAnotherWidth)
    {
        const SharedPtr<EngineTestTable> keptNames = DsiTable({{u"x", SQL_INTEGER}, {u"b", SQL_INTEGER}, {u"a", SQL_INTEGER}});
        const AEColumnNameIndex kept(*keptNames->GetSelectColumns());
        const auto tableOver = [&](const std::vector<TestColumnSpec>& in_columns) {
            return std::make_unique<AETable>(
                SharedPtr<DSIExtResultSet>(new KeptIndexTable(m_connection->GetSqlTypeMetadataFactory(), in_columns, &kept)));
        };
        std::uint16_t position = 99;

        const std::unique_ptr<AETable> table = tableOver({{u"a", SQL_INTEGER}, {u"b", SQL_INTEGER}, {u"c", SQL_INTEGER}});
        EXPECT_EQ(&kept, table->GetColumnNameIndex());
        // The table has no column x. Finding it at position 0 is possible only through the kept
        // index, and the differing case shows that this index is used for folded look-ups as well.
        ASSERT_TRUE(table->FindColumn(kelvo_wstring(u"X"), position, false));
        EXPECT_EQ(0, position);

        // Renamed by a correlation specification: the new names count, read by the table.
        table->OverrideColumnNames({kelvo_wstring(u"p"), kelvo_wstring(u"x"), kelvo_wstring(u"q")});
        EXPECT_NE(&kept, table->GetColumnNameIndex());
        ASSERT_TRUE(table->FindColumn(kelvo_wstring(u"x"), position, true));
        EXPECT_EQ(1, position);

        // An index of another number of columns describes other columns.
        const std::unique_ptr<AETable> wider = tableOver({{u"a", SQL_INTEGER}, {u"b", SQL_INTEGER}, {u"c", SQL_INTEGER}, {u"d", SQL_INTEGER}});
        EXPECT_NE(&kept, wider->GetColumnNameIndex());
        EXPECT_FALSE(wider->FindColumn(kelvo_wstring(u"x"), position, true));
        ASSERT_TRUE(wider->FindColumn(kelvo_wstring(u"d"), position, true));
        EXPECT_EQ(3, position);
    }

    // An alias hides the relation's real name, including its schema. The cases pair the two kinds
    // of relation with qualifiers that fit, fit only the hidden name, or differ in case.
    TEST_F(AERelationalNodesTest, MatchNameFollowsAliasSchemaAndDelimiters)
    {
        struct Case
        {
            const char* m_label;
            const char16_t* m_alias;
            const char16_t* m_table;
            bool m_isTableDelimited;
            const char16_t* m_schema;
            bool m_expected;
        };
        // Under alias X the name S.X is refused although X alone matches, since an alias belongs
        // to no schema. Without an alias, t matches T by folding, but once delimited it is
        // compared exactly and fails.
        const std::vector<Case> cases = {
            {"alias alone", u"X", u"X", false, u"", true},
            {"real name under an alias", u"X", u"T", false, u"", false},
            {"schema and real name under an alias", u"X", u"T", false, u"S", false},
            {"schema and alias", u"X", u"X", false, u"S", false},
            {"real name without alias", u"", u"T", false, u"S", true},
            {"plain t folds onto T", u"", u"t", false, u"", true},
            {"delimited t is exact", u"", u"t", true, u"", false},
            {"delimited T is exact", u"", u"T", true, u"", true},
        };
        for (const Case& testCase : cases)
        {
            SCOPED_TRACE(testCase.m_label);
            SharedPtr<EngineTestTable> dsi;
            std::unique_ptr<AETable> table = Table({{u"c", SQL_INTEGER}}, u"T", &dsi);
            dsi->m_schemaName = u"S";
            // Rows without an alias set an empty correlation name here, which counts as none:
            // those rows still match the real name T.
            table->SetCorrelationName(kelvo_wstring(testCase.m_alias));
            AEQColumnName name = Name(u"c", testCase.m_table, testCase.m_schema);
            name.m_isTableDelimited = testCase.m_isTableDelimited;
            EXPECT_EQ(testCase.m_expected, table->MatchName(name, false, true));
        }
        std::unique_ptr<AETable> aliased = Table({{u"c", SQL_INTEGER}}, u"T");
        aliased->SetCorrelationName(kelvo_wstring(u"X"));
        // The alias replaces the whole catalog, schema and table path in the log text, not just
        // its last part.
        EXPECT_EQ("AETable: X", Text(aliased->GetLogString()));
        EXPECT_EQ("AETable: c.s.T", Text(Table({{u"c", SQL_INTEGER}}, u"T")->GetLogString()));
        // A name without a table part is refused here and not reported as a mismatch, so callers
        // must handle unqualified names before they ask MatchName.
        EXPECT_EQ("InvalidArgument", CaptureFailure([&] { aliased->MatchName(Name(u"c"), false, false); }).m_keyOrText);
    }

    // Not finding a column has two meanings. For an unqualified name, or another relation's
    // qualifier, the answer is false and the search can go on elsewhere; if the qualifier names
    // this very relation, no other one can answer and the look-up throws.
    TEST_F(AERelationalNodesTest, QualifiedLookupRefusesAMissingColumnOfTheNamedRelation)
    {
        std::unique_ptr<AETable> table = Table({{u"a", SQL_INTEGER}}, u"T");
        table->SetCorrelationName(kelvo_wstring(u"X"));
        AEColumnInfo info;
        EXPECT_FALSE(table->FindQColumn(Name(u"zz"), false, false, info));
        EXPECT_FALSE(table->FindQColumn(Name(u"a", u"other"), false, false, info));
        const KelvoTest::Failure failure = CaptureFailure([&] { table->FindQColumn(Name(u"zz", u"X"), false, false, info); });
        EXPECT_EQ("ColumnNotFound", failure.m_keyOrText);
        // The message carries the name as it was qualified, X.zz, and not the table's real name T.
        EXPECT_EQ(std::vector<std::string>{"X.zz"}, failure.m_parameters);
        // Both parts differ in case from X and a, so table and column are folded here; the info
        // object then names the node and the position within it.
        ASSERT_TRUE(table->FindQColumn(Name(u"A", u"x"), false, false, info));
        EXPECT_EQ(table.get(), info.GetNamedRelationalExpr());
        EXPECT_EQ(0, info.GetColumnNumberInNamedRelationalExpr());
    }

    TEST_F(AERelationalNodesTest, OverrideColumnNamesRenamesEveryColumnOrNone)
    {
        struct Case
        {
            std::vector<kelvo_wstring> m_names;
            const char* m_error;
            std::vector<std::string> m_parameters;
        };
        // The parameters are the correlation name, the table's column count and the number of
        // names given: three columns with two names give X, 3, 2, and with four names X, 3, 4.
        const std::vector<Case> cases = {
            {{kelvo_wstring(u"x"), kelvo_wstring(u"y")}, "CorrelationSpecInvalidNumColumns", {"X", "3", "2"}},
            {{kelvo_wstring(u"x"), kelvo_wstring(u"y"), kelvo_wstring(u"z"), kelvo_wstring(u"w")}, "CorrelationSpecInvalidNumColumns", {"X", "3", "4"}},
            {{kelvo_wstring(u"x"), kelvo_wstring(u"y"), kelvo_wstring(u"z")}, "", {}},
        };
        for (const Case& testCase : cases)
        {
            std::unique_ptr<AETable> table = Table({{u"a", SQL_INTEGER}, {u"b", SQL_INTEGER}, {u"c", SQL_INTEGER}});
            table->SetCorrelationName(kelvo_wstring(u"X"));
            const KelvoTest::Failure failure = CaptureFailure([&] { table->OverrideColumnNames(testCase.m_names); });
            EXPECT_EQ(testCase.m_error, failure.m_keyOrText);
            if (failure.m_thrown)
            {
                EXPECT_EQ(testCase.m_parameters, failure.m_parameters);
                // The count is checked before anything is renamed, so a refused call leaves the
                // table with its original names.
                EXPECT_FALSE(table->HasOverridingColumnNames());
                continue;
            }
            EXPECT_EQ("y", Text(table->GetColumn(1)->GetName()));
            EXPECT_FALSE(table->GetColumn(1)->IsUnnamed());
            // GetBaseColumn still gives the old name b. Renaming adds a layer over the base
            // columns and does not change them.
            EXPECT_EQ("b", Text(table->GetBaseColumn(1)->GetName()));
            std::uint16_t position = 0;
            EXPECT_TRUE(table->FindColumn(kelvo_wstring(u"z"), position, true));
            EXPECT_EQ(2, position);
            EXPECT_FALSE(table->FindColumn(kelvo_wstring(u"c"), position, true));
            // Filled beforehand to show that the getter replaces the vector's contents; if it
            // appended, the comparison below would find four names.
            std::vector<kelvo_wstring> names{kelvo_wstring(u"stale")};
            table->GetOverridingColumnNames(names);
            EXPECT_EQ(testCase.m_names, names);
            EXPECT_EQ("InvalidArgument", CaptureFailure([&] { table->GetColumn(3); }).m_keyOrText);
        }
    }

    TEST_F(AERelationalNodesTest, DerivedTableIsNamedByItsAliasOnly)
    {
        AESubQuery derived(Row({KelvoTest::Column(u"a", SQL_INTEGER), KelvoTest::Column(u"b", SQL_CHAR)}), kelvo_wstring(u"d"), false, 7);
        // Starts with a value so that the empty results below are known to be written by the
        // getters. A derived table has no catalog or schema, and its alias serves as its table
        // name.
        kelvo_wstring part(u"x");
        derived.GetCatalogName(part);
        EXPECT_EQ("", Text(part));
        derived.GetSchemaName(part);
        EXPECT_EQ("", Text(part));
        derived.GetTableName(part);
        EXPECT_EQ("d", Text(part));
        EXPECT_EQ("AESubQuery: d", Text(derived.GetLogString()));
        EXPECT_EQ(2, derived.GetColumnCount());
        // 7 is the last constructor argument, handed back unchanged.
        EXPECT_EQ(7, derived.GetScopeKind());
        EXPECT_TRUE(derived.MatchName(Name(u"a", u"D"), false, false));
        EXPECT_FALSE(derived.MatchName(Name(u"a", u"t"), false, false));
        // Renamed before it is copied, because the copy has to carry the new names and still read
        // its own operand rather than the source's.
        derived.OverrideColumnNames({kelvo_wstring(u"p"), kelvo_wstring(u"q")});
        const std::unique_ptr<AENode> copy(derived.Clone());
        AESubQuery& copied = *copy->GetAsRelationalExpr()->GetAsSubQuery();
        EXPECT_EQ("q", Text(copied.GetColumn(1)->GetName()));
        // The copy's renamed columns read the copy's own operand.
        EXPECT_EQ(copied.GetBaseColumn(1)->GetMetadata(), copied.GetColumn(1)->GetMetadata());
        // A copy whose renamed columns still pointed into the source would pass the name check
        // above but break once the source is destroyed. Comparing the metadata addresses catches
        // that.
        EXPECT_NE(derived.GetBaseColumn(1)->GetMetadata(), copied.GetColumn(1)->GetMetadata());

        // A table whose data engine cannot give a second instance cannot be copied.
        const std::unique_ptr<AETable> table = Table({{u"a", SQL_INTEGER}});
        // No m_duplicate callback is set on this table, so no second instance can be had.
        // CopiedTreeReadsItsOwnTable sets one and can copy.
        EXPECT_EQ("AETable", CaptureFailure([&] { std::unique_ptr<AENode>(table->Clone()); }).m_parameters.at(0));
    }

    // A join numbers its columns through both operands: with three on the left, positions 0 to 2
    // are the left's and position p from 3 on is the right's column p - 3.
    TEST_F(AERelationalNodesTest, JoinPutsTheRightColumnsAfterTheLeftOnes)
    {
        SharedPtr<EngineTestTable> left;
        SharedPtr<EngineTestTable> right;
        AEJoin join(
            AE_INNER_JOIN,
            Table({{u"id", SQL_INTEGER}, {u"l1", SQL_INTEGER}, {u"l2", SQL_INTEGER}}, u"L", &left),
            Table({{u"id", SQL_CHAR}, {u"r1", SQL_INTEGER}}, u"R", &right),
            std::make_unique<AEBooleanTrue>());
        EXPECT_EQ(5, join.GetColumnCount());
        // Position 3 is the right operand's first column, 3 - 3 = 0. Both sides have a column
        // named id, so it is the CHAR type that tells them apart.
        EXPECT_EQ("id", Text(join.GetColumn(3)->GetName()));
        EXPECT_EQ(SQL_CHAR, join.GetColumn(3)->GetMetadata()->GetSqlType());
        EXPECT_EQ("InvalidArgument", CaptureFailure([&] { join.GetColumn(5); }).m_keyOrText);

        // Position 4 becomes 4 - 3 = 1 on the right and position 1 stays 1 on the left, so each
        // table records the same number for a different join column.
        join.SetDataNeeded(4, true);
        join.SetDataNeeded(1, true);
        EXPECT_EQ((std::vector<std::pair<std::uint16_t, bool>>{{1, true}}), right->m_dataNeededCalls);
        EXPECT_EQ((std::vector<std::pair<std::uint16_t, bool>>{{1, true}}), left->m_dataNeededCalls);

        // A name both operands have is the left one's; a qualified one the named operand's.
        AEColumnInfo info;
        ASSERT_TRUE(join.FindQColumn(Name(u"id"), false, false, info));
        EXPECT_EQ(join.GetLeftOperand(), info.GetNamedRelationalExpr());
        ASSERT_TRUE(join.FindQColumn(Name(u"id", u"R"), false, false, info));
        EXPECT_EQ(join.GetRightOperand(), info.GetNamedRelationalExpr());
        // L names the left operand, which has no r1. The look-up refuses at once and does not go
        // on to the right operand, which has one.
        EXPECT_EQ("ColumnNotFound", CaptureFailure([&] { join.FindQColumn(Name(u"r1", u"L"), false, false, info); }).m_keyOrText);
        EXPECT_EQ("AEJoin: AE_INNER_JOIN", Text(join.GetLogString()));

        // A condition cannot be set over one that is present; the old one has to be taken first.
        // Between taking it and setting another the join is incomplete, which Validate reports,
        // and a second take is refused.
        EXPECT_EQ("SetJoinCond", CaptureFailure([&] { join.SetJoinCond(std::make_unique<AEBooleanTrue>()); }).m_parameters.at(0));
        const AEBooleanExprPtr condition = join.TakeJoinCond();
        EXPECT_EQ("InvalidAET", CaptureFailure([&] { join.Validate(); }).m_keyOrText);
        EXPECT_EQ("TakeJoinCond", CaptureFailure([&] { join.TakeJoinCond(); }).m_parameters.at(0));
        // The cast produces a value that is none of the join types, and the constructor refuses it
        // before any such node exists.
        EXPECT_EQ("InvalidArgument", CaptureFailure([&] {
                      AEJoin(static_cast<AEJoinType>(4), Table({{u"a", SQL_INTEGER}}), Table({{u"b", SQL_INTEGER}}));
                  }).m_keyOrText);
    }

    TEST_F(AERelationalNodesTest, CrossJoinSearchesLeftFirst)
    {
        AECrossJoin cross(Table({{u"k", SQL_INTEGER}, {u"a", SQL_INTEGER}}, u"L"), Table({{u"k", SQL_CHAR}, {u"b", SQL_INTEGER}, {u"c", SQL_INTEGER}}, u"R"));
        EXPECT_EQ(5, cross.GetColumnCount());
        // The left side has two columns, so position 2 is the right one's first, the CHAR k.
        EXPECT_EQ(SQL_CHAR, cross.GetColumn(2)->GetMetadata()->GetSqlType());
        EXPECT_EQ("InvalidArgument", CaptureFailure([&] { cross.GetColumn(5); }).m_keyOrText);
        AEColumnInfo info;
        ASSERT_TRUE(cross.FindQColumn(Name(u"k"), false, false, info));
        // Both operands have a k. The unqualified name is settled by order, left before right, and
        // is not refused as ambiguous.
        EXPECT_EQ(cross.GetLeftOperand(), info.GetNamedRelationalExpr());
    }

    // Column numbers are 16 bits wide. 40000 + 40000 = 80000 would wrap to 14464, a believable but
    // wrong count, so the sum has to be checked before it is narrowed.
    TEST_F(AERelationalNodesTest, OperandsTooWideTogetherAreRefused)
    {
        // 40,000 columns on each side: their sum does not fit a column number.
        using Make = std::function<std::unique_ptr<AERelationalExpr>(AERelationalExprPtr, AERelationalExprPtr)>;
        const std::vector<std::pair<const char*, Make>> cases = {
            {"join", [](AERelationalExprPtr l, AERelationalExprPtr r) -> std::unique_ptr<AERelationalExpr> {
                 return std::make_unique<AEJoin>(AE_INNER_JOIN, std::move(l), std::move(r), std::make_unique<AEBooleanTrue>());
             }},
            {"cross join", [](AERelationalExprPtr l, AERelationalExprPtr r) -> std::unique_ptr<AERelationalExpr> {
                 return std::make_unique<AECrossJoin>(std::move(l), std::move(r));
             }},
        };
        for (const auto& [label, make] : cases)
        {
            SCOPED_TRACE(label);
            // Building the node succeeds; the width is refused when the columns are counted or the
            // result columns created, so the failures are expected there and not here.
            const std::unique_ptr<AERelationalExpr> wide = make(WideRow(40000), WideRow(40000));
            const KelvoTest::Failure failure = CaptureFailure([&] { wide->GetColumnCount(); });
            EXPECT_EQ("MaxColumnsInSelectExceeded", failure.m_keyOrText);
            EXPECT_EQ(std::vector<std::string>{"65535"}, failure.m_parameters);
            EXPECT_EQ("MaxColumnsInSelectExceeded", CaptureFailure([&] { wide->CreateResultColumns(); }).m_keyOrText);
            // Exactly 65535 still fits.
            EXPECT_EQ(65535, make(WideRow(40000), WideRow(25535))->GetColumnCount());
        }
    }

    // While one operand of a join is read through once, the other is read again for its rows, and
    // the mark records which one that is.
    TEST_F(AERelationalNodesTest, RescanMarksTheOperandReadAgain)
    {
        struct Case
        {
            const char* m_label;
            AEJoinType m_type;
            bool m_leftMarked;
            bool m_rightMarked;
        };
        // The right outer join is the one type here that marks the left operand; the others mark
        // the right one.
        const std::vector<Case> cases = {
            {"inner", AE_INNER_JOIN, false, true},
            {"left outer", AE_LEFT_OUTER_JOIN, false, true},
            {"right outer", AE_RIGHT_OUTER_JOIN, true, false},
            {"full outer", AE_FULL_OUTER_JOIN, false, true},
        };
        for (const Case& testCase : cases)
        {
            SCOPED_TRACE(testCase.m_label);
            // A distinct over a table gives the right side two levels, so the mark can be checked
            // below the operand as well as on it. The leaf's address stays valid when the owning
            // pointer moves.
            auto right = std::make_unique<AEDistinct>(Table({{u"b", SQL_INTEGER}}));
            AERelationalExpr* rightLeaf = right->GetOperand();
            AEJoin join(testCase.m_type, Table({{u"a", SQL_INTEGER}}), std::move(right), std::make_unique<AEBooleanTrue>());
            join.MarkRescannedOperands();
            EXPECT_FALSE(join.IsRescanned());
            EXPECT_EQ(testCase.m_leftMarked, join.GetLeftOperand()->IsRescanned());
            EXPECT_EQ(testCase.m_rightMarked, join.GetRightOperand()->IsRescanned());
            // The whole relational subtree of the marked side.
            EXPECT_EQ(testCase.m_rightMarked, rightLeaf->IsRescanned());
        }

        // The table is marked in both cases, and the flag decides only whether the distinct above
        // it is marked too. With a correlated subquery the distinct stays unmarked.
        for (const bool isCorrelated : {true, false})
        {
            SCOPED_TRACE(isCorrelated ? "correlated" : "uncorrelated");
            auto inner = std::make_unique<AEDistinct>(Table({{u"a", SQL_INTEGER}}));
            AEDistinct* distinct = inner.get();
            AERelationalExpr* table = inner->GetOperand();
            AESubQuery subquery(std::move(inner), kelvo_wstring(u"q"), isCorrelated, -1);
            subquery.MarkRescannedOperands();
            EXPECT_TRUE(table->IsRescanned());
            // A correlated subquery's tables are read again, not what sits over them.
            EXPECT_EQ(!isCorrelated, distinct->IsRescanned());
        }
    }

    // A copy takes over the marks that describe its place in the plan and points back to its
    // source. References registered with the source are not carried over, since they still name
    // the source.
    TEST_F(AERelationalNodesTest, CopyKeepsMarksAndRecordsItsOrigin)
    {
        AEDistinct distinct(Row({Literal(PS_LITERAL_USINT, "1")}));
        distinct.SetIsOuterJoinOperand(true);
        distinct.SetIsRescanned(true);
        const std::unique_ptr<AENode> copy(distinct.Clone());
        AERelationalExpr& copied = *copy->GetAsRelationalExpr();
        EXPECT_TRUE(copied.IsOuterJoinOperand());
        EXPECT_TRUE(copied.IsRescanned());
        EXPECT_EQ(&distinct, copied.GetOrigin());
        EXPECT_EQ(nullptr, distinct.GetOrigin());
        EXPECT_TRUE(copied.GetRegisteredColumns().empty());
        // The node is a distinct, not a join. A conversion to the wrong kind throws with the
        // method's name and does not return null.
        EXPECT_EQ("GetAsJoin", CaptureFailure([&] { copied.GetAsJoin(); }).m_parameters.at(0));
        // A distinct has no name of its own to match a qualified column against, so the base class
        // look-up refuses.
        EXPECT_EQ("FindQColumn", CaptureFailure([&] {
                      AEColumnInfo info;
                      copied.FindQColumn(Name(u"a"), false, false, info);
                  }).m_parameters.at(0));
    }

    // A relation keeps bare pointers to the column references that name it, so an entry left
    // behind would dangle and one dropped too early would miss the notice that the relation is
    // gone.
    TEST_F(AERelationalNodesTest, TheRegistryHoldsTheReferencesLeftWhateverTheOrderTheyGoIn)
    {
        // References go in the order they came (a freed tree), the reverse, or any other
        // order, one of them registered twice: after each, the registry holds exactly the
        // references still alive, as many times as each registered.
        SharedPtr<EngineTestTable> dsi;
        std::unique_ptr<AETable> table = Table({{u"a", SQL_INTEGER}}, u"t", &dsi);
        constexpr std::size_t COUNT = 9;
        const std::vector<std::vector<std::size_t>> orders = {
            {0, 1, 2, 3, 4, 5, 6, 7, 8}, {8, 7, 6, 5, 4, 3, 2, 1, 0}, {4, 0, 8, 1, 7, 2, 6, 3, 5}, {1, 0, 3, 2, 8, 5, 4, 7, 6}};
        for (const std::vector<std::size_t>& order : orders)
        {
            SCOPED_TRACE(testing::PrintToString(order));
            std::vector<SharedPtr<AEColumn>> columns;
            for (std::size_t i = 0; i < COUNT; ++i)
            {
                // Constructing a reference registers it with the table, and destroying it takes
                // that entry out. No explicit call is needed for either.
                columns.push_back(SharedPtr<AEColumn>(new AEColumn(table.get(), 0)));
            }
            table->RegisterColumn(columns[3].Get());
            std::vector<AEColumn*> alive;
            for (const auto& column : columns)
            {
                alive.push_back(column.Get());
            }
            // Column 3 is listed twice, to mirror the extra registration made by hand above.
            alive.push_back(columns[3].Get());
            for (const std::size_t gone : order)
            {
                // The entry added by hand must go while the column still exists, because the
                // column's destructor is matched with only the one entry its constructor made.
                if (3 == gone)
                {
                    // The entry registered by hand goes by hand.
                    table->UnregisterColumn(columns[3].Get());
                    alive.erase(std::find(alive.begin(), alive.end(), columns[3].Get()));
                }
                alive.erase(std::find(alive.begin(), alive.end(), columns[gone].Get()));
                // Drops the last owner, so the reference is destroyed here and leaves the registry
                // before the registry is read on the next line.
                columns[gone] = SharedPtr<AEColumn>();
                std::vector<AEColumn*> registered = table->GetRegisteredColumns();
                // Both lists are sorted because only the contents and how often each occurs
                // matter; the registry's own order is left open here.
                std::sort(registered.begin(), registered.end());
                std::vector<AEColumn*> expected = alive;
                std::sort(expected.begin(), expected.end());
                EXPECT_EQ(expected, registered);
            }
        }
    }

    // A reference gets its name and type from its relation while that lives, then from the
    // materialized relation if there is one, and otherwise refuses. The test walks through these
    // three states in that order.
    TEST_F(AERelationalNodesTest, ColumnOutlivesItsRelationSafely)
    {
        SharedPtr<EngineTestTable> dsi;
        std::unique_ptr<AETable> table = Table({{u"a", SQL_INTEGER}, {u"b", SQL_CHAR}}, u"t", &dsi);
        SharedPtr<AEColumn> column(new AEColumn(table.get(), 1));
        SharedPtr<AEColumn> twice(new AEColumn(table.get(), 1));
        table->RegisterColumn(twice.Get());
        table->UnregisterColumn(twice.Get());
        // One entry of a column registered twice goes.
        EXPECT_EQ((std::vector<AEColumn*>{column.Get(), twice.Get()}), table->GetRegisteredColumns());
        EXPECT_EQ("b", Text(column->GetName()));
        EXPECT_EQ("AEColumn: \"c\".\"s\".\"t\".\"b\"", Text(column->GetLogString()));

        // Materialized into a relation that passes its columns through.
        Kelvo::DSI::DSIResultSetColumns delivered(true);
        // Delivers just the table's column a, while the reference names column 1, b. The two
        // sources thus give different answers, and it is visible which one is in use.
        delivered.AddColumn(std::make_unique<AEColumnHolder>(dsi->GetSelectColumns()->GetColumn(0)));
        KelvoTest::TestExecutionRelation relation(50, &delivered);
        table->SetColumnsMaterializedRelation(&relation);
        // Gives the reference's position in the materialized relation, which is 0 there although
        // the column is number 1 in its table.
        column->SetColumnNum(0);
        EXPECT_EQ(&relation, column->GetMaterializedRelation());
        EXPECT_EQ(0, column->GetColumnNum());

        table.reset();
        EXPECT_FALSE(column->HasNamedRelation());
        // Names and type now come from the materialized relation.
        EXPECT_EQ("a", Text(column->GetName()));
        // INTEGER is the type of a; the reference was CHAR while the table was there to answer for
        // b.
        EXPECT_EQ(SQL_INTEGER, column->GetMetadata()->GetSqlType());
        // A column nothing delivers any more refuses instead of reading freed memory.
        std::unique_ptr<AETable> other = Table({{u"x", SQL_INTEGER}});
        SharedPtr<AEColumn> orphan(new AEColumn(other.get(), 0));
        other.reset();
        EXPECT_EQ("GetColumn", CaptureFailure([&] { orphan->GetName(); }).m_parameters.at(0));
        // Asking an orphaned reference for its dependencies gives an empty list, unlike asking for
        // its name, which throws.
        std::vector<AENode*> dependencies;
        orphan->GetDependencies(dependencies);
        EXPECT_TRUE(dependencies.empty());
    }

    // GetAnsweringColumn gives the relation's own column object for as long as that object speaks
    // for the reference, and null in the other states. Callers have to be ready for the null.
    TEST_F(AERelationalNodesTest, AColumnReferenceGivesTheColumnThatAnswersForItOnlyWhileItsRelationDoes)
    {
        SharedPtr<EngineTestTable> dsi;
        std::unique_ptr<AETable> table = Table({{u"a", SQL_INTEGER}, {u"b", SQL_CHAR}}, u"t", &dsi);
        SharedPtr<AEColumn> column(new AEColumn(table.get(), 1));
        EXPECT_EQ(table->GetColumn(1), column->GetAnsweringColumn());
        table->OverrideColumnNames({kelvo_wstring(u"x"), kelvo_wstring(u"y")});
        // Renaming puts different column objects in front of the base ones. The reference must
        // follow to the new object, or it would go on answering with the name b.
        ASSERT_EQ(table->GetColumn(1), column->GetAnsweringColumn());
        EXPECT_EQ(Text(column->GetName()), Text(column->GetAnsweringColumn()->GetName()));

        // A relation materialized under it delivers the value: no one column answers.
        Kelvo::DSI::DSIResultSetColumns delivered(true);
        delivered.AddColumn(std::make_unique<AEColumnHolder>(dsi->GetSelectColumns()->GetColumn(0)));
        KelvoTest::TestExecutionRelation relation(50, &delivered);
        table->SetColumnsMaterializedRelation(&relation);
        column->SetColumnNum(0);
        EXPECT_EQ(nullptr, column->GetAnsweringColumn());

        std::unique_ptr<AETable> other = Table({{u"z", SQL_INTEGER}});
        SharedPtr<AEColumn> orphan(new AEColumn(other.get(), 0));
        other.reset();
        // Null and no exception, while GetName on a reference in the same state throws.
        EXPECT_EQ(nullptr, orphan->GetAnsweringColumn());
    }

    // Destroying a tree must reach references that are in none of its expressions as well as those
    // that are. One is in the projection list and also held by the test, the other is held by the
    // test alone.
    TEST_F(AERelationalNodesTest, ANodeGoneWithItsOperandLeavesEveryReferenceToItsColumnsWithoutARelation)
    {
        // The nodes release their operand before their own expressions: a reference anyone
        // still holds learns that its relation is gone, whichever expression held it.
        std::unique_ptr<AETable> table = Table({{u"a", SQL_INTEGER}, {u"b", SQL_INTEGER}});
        AETable* const leaf = table.get();
        const SharedPtr<AEColumn> listed(new AEColumn(leaf, 1));
        const SharedPtr<AEColumn> alone(new AEColumn(leaf, 0));
        auto select = std::make_unique<AESelect>(std::move(table), std::make_unique<AEBooleanTrue>());
        auto project = std::make_unique<AEProject>(std::move(select), KelvoTest::List({AEValueExprPtr(new AEColumn(leaf, 0)), listed}));
        // The two references held here and the one that exists only inside the projection list.
        EXPECT_EQ(3u, leaf->GetRegisteredColumns().size());
        // The project owns the select, which owns the table, so this one call destroys all three.
        // The projection list still holds references at the moment the table goes.
        project.reset();
        EXPECT_FALSE(listed->HasNamedRelation());
        EXPECT_FALSE(alone->HasNamedRelation());
        EXPECT_EQ("GetColumn", CaptureFailure([&] { listed->GetName(); }).m_parameters.at(0));
    }

    // An alias answers with its own text, but only while the column it stands for can still be
    // read. After that even the name it keeps itself is refused.
    TEST_F(AERelationalNodesTest, AnAliasOfAReferenceIsNamedByItselfAndRefusesOnceTheRelationIsGone)
    {
        std::unique_ptr<AETable> table = Table({{u"a", SQL_INTEGER}});
        const SharedPtr<AERename> alias(new AERename(AEValueExprPtr(new AEColumn(table.get(), 0)), kelvo_wstring(u"x")));
        EXPECT_EQ("x", Text(alias->GetName()));
        EXPECT_EQ("x", Text(alias->GetLabel()));
        ASSERT_NE(nullptr, alias->GetKeptName());
        EXPECT_EQ("x", Text(*alias->GetKeptName()));
        table.reset();
        // The four questions are listed as functions so that each is asked of the same orphaned
        // alias; all of them must fail with the text a bare reference gives.
        for (const auto& ask : std::vector<std::function<void()>>{[&] { alias->GetName(); }, [&] { alias->GetLabel(); },
                                                                  [&] { alias->GetKeptName(); }, [&] { alias->GetColumnMetadata(); }})
        {
            EXPECT_EQ("GetColumn", CaptureFailure(ask).m_parameters.at(0));
        }
    }

    TEST_F(AERelationalNodesTest, AColumnReferenceAnswersFromItsRelationAndMayStillBeNamed)
    {
        std::unique_ptr<AETable> table = Table({{u"a", SQL_INTEGER}, {u"b", SQL_CHAR}}, u"t");
        // Written through the table's column, not through the reference. The reference reports it
        // below because both hand out the same metadata record.
        table->GetColumn(1)->GetColumnMetadata()->m_nullable = SQL_NO_NULLS;
        SharedPtr<AEColumn> column(new AEColumn(table.get(), 1));
        EXPECT_EQ(table->GetColumn(1)->GetColumnMetadata(), column->GetColumnMetadata());
        EXPECT_EQ(SQL_NO_NULLS, column->IsNullable());
        // Naming the reference gives it a record of its own; the relation's still answers.
        column->SetName(kelvo_wstring(u"n"));
        EXPECT_EQ("b", Text(column->GetName()));
        EXPECT_EQ(table->GetColumn(1)->GetColumnMetadata(), column->GetColumnMetadata());
        // The copy is asked as well, since a copied own record could otherwise start to answer
        // with n.
        std::unique_ptr<AENode> copy(column->Clone());
        EXPECT_EQ("b", Text(static_cast<AEColumn*>(copy.get())->GetName()));
    }

    // A request for a projected column is turned into requests for the table columns its
    // expression reads, which may be several and need not have the same positions.
    TEST_F(AERelationalNodesTest, ProjectionAsksForTheColumnsItsExpressionReads)
    {
        SharedPtr<EngineTestTable> dsi;
        std::unique_ptr<AETable> table = Table({{u"a", SQL_INTEGER}, {u"b", SQL_INTEGER}, {u"c", SQL_INTEGER}}, u"t", &dsi);
        AETable* leaf = table.get();
        // Reads the table's columns 0 and 2. As the second projected expression it has position 1,
        // the number of a table column it does not read.
        const AEValueExprPtr sum(new AEAdd(&Handler(), AEValueExprPtr(new AEColumn(leaf, 0)), AEValueExprPtr(new AEColumn(leaf, 2))));
        AEProject project(std::move(table), KelvoTest::List({AEValueExprPtr(new AEColumn(leaf, 1)), sum}));
        // Withdrawing a request does nothing, so even the impossible position 7 passes without a
        // range check. A request with true is checked: position 2 is refused, as there are two
        // projected columns.
        project.SetDataNeeded(7, false);
        EXPECT_TRUE(dsi->m_dataNeededCalls.empty());
        EXPECT_EQ("InvalidArgument", CaptureFailure([&] { project.SetDataNeeded(2, true); }).m_keyOrText);
        project.SetDataNeeded(1, true);
        // Column 1 is missing from the calls, which shows that position 1 was read as a place in
        // the projection list and not passed straight down.
        EXPECT_EQ((std::vector<std::pair<std::uint16_t, bool>>{{0, true}, {2, true}}), dsi->m_dataNeededCalls);
        std::vector<AENode*> dependencies;
        project.GetDependencies(dependencies);
        EXPECT_EQ(std::vector<AENode*>{project.GetProjectionList()}, dependencies);
        project.SetIsRescanned(true);
        // Set on the project, the mark reaches the table beneath it.
        EXPECT_TRUE(leaf->IsRescanned());
    }

    // A sort may order by columns it does not show. The key is checked against the operand's
    // width, while GetColumn is checked against the narrower list that is shown.
    TEST_F(AERelationalNodesTest, SortShowsItsRestrictedColumns)
    {
        struct Case
        {
            std::uint16_t m_key;
            std::uint16_t m_restricted;
            const char* m_error;
        };
        // The operand has four columns, 0 to 3. Key 3 is the last of them and is accepted although
        // only columns 0 and 1 are shown; key 4 is one past the end and is refused.
        const std::vector<Case> cases = {
            {3, 2, ""},
            {4, 0, "OrderByPositionNumberOutOfRange"},
        };
        for (const Case& testCase : cases)
        {
            SCOPED_TRACE(testCase.m_key);
            std::unique_ptr<AESort> sort;
            const KelvoTest::Failure failure = CaptureFailure([&] {
                sort = std::make_unique<AESort>(
                    Row({Literal(PS_LITERAL_USINT, "1"), Literal(PS_LITERAL_USINT, "2"), Literal(PS_LITERAL_USINT, "3"), Literal(PS_LITERAL_USINT, "4")}),
                    std::vector<AESortSpec>{{testCase.m_key, true}},
                    testCase.m_restricted);
            });
            EXPECT_EQ(testCase.m_error, failure.m_keyOrText);
            // The constructor threw, so there is no node to look at.
            if (!sort)
            {
                continue;
            }
            EXPECT_EQ(2, sort->GetColumnCount());
            EXPECT_EQ("InvalidArgument", CaptureFailure([&] { sort->GetColumn(2); }).m_keyOrText);
        }
        // More shown columns than the operand has is a programming error.
        EXPECT_ANY_THROW(AESort(Row({Literal(PS_LITERAL_USINT, "1")}), std::vector<AESortSpec>{}, 2));
    }

    TEST_F(AERelationalNodesTest, TopNodesKeepTheirExpressions)
    {
        AETop top(Row({Literal(PS_LITERAL_USINT, "1")}), Literal(PS_LITERAL_USINT, "2"), Literal(PS_LITERAL_USINT, "5"));
        // The skip and row count expressions have the node as their parent, as the checks on the
        // copy show, yet are not counted as children. A walk over the children alone does not meet
        // them.
        EXPECT_EQ(1U, top.GetChildCount());
        const std::unique_ptr<AENode> copy(top.Clone());
        const AETop& copied = *copy->GetAsRelationalExpr()->GetAsTop();
        // The copy has to own its expressions, and their parent must be the copy; a parent link
        // back to the source would dangle after the source is gone.
        EXPECT_NE(top.GetSkipExpr(), copied.GetSkipExpr());
        EXPECT_EQ(copy.get(), copied.GetSkipExpr()->GetParent());
        EXPECT_EQ(copy.get(), copied.GetRowCountExpr()->GetParent());

        const std::vector<AESortSpec> keys{{0, false}};
        AETopNSort plain(Row({Literal(PS_LITERAL_USINT, "1")}), Literal(PS_LITERAL_USINT, "5"), false, keys, 0);
        // Unlike AETop, this node does count its expressions: child 0 is the operand, child 1 the
        // row count and child 2 the skip, if there is one. Without a skip, position 2 is refused.
        EXPECT_EQ(2U, plain.GetChildCount());
        EXPECT_EQ(plain.GetRowCountExpr().Get(), plain.GetChild(1));
        EXPECT_EQ("InvalidArgument", CaptureFailure([&] { plain.GetChild(2); }).m_keyOrText);
        AETopNSort skipping(Row({Literal(PS_LITERAL_USINT, "1")}), Literal(PS_LITERAL_USINT, "2"), Literal(PS_LITERAL_USINT, "5"), keys, 0);
        EXPECT_EQ(3U, skipping.GetChildCount());
        EXPECT_EQ(skipping.GetSkipExpr().Get(), skipping.GetChild(2));
        EXPECT_EQ(&skipping, skipping.GetAsSort());
    }

    // The result type of a set operation is worked out column by column from both operands. The
    // handler's answer is used for the pair it knows, and the engine's own rule for the rest.
    TEST_F(AERelationalNodesTest, SetOperationTypesEachColumnPair)
    {
        // The handler answers INTEGER against DECIMAL (with BIGINT); the other pair takes the
        // engine's own type.
        Handler().m_left = SQL_INTEGER;
        Handler().m_right = SQL_DECIMAL;
        Handler().m_answer = SQL_BIGINT;
        const auto make = [&](bool in_isAll) {
            return std::make_unique<AEExcept>(
                &Handler(),
                Row({KelvoTest::Column(u"i", SQL_INTEGER), KelvoTest::Column(u"s", SQL_SMALLINT)}),
                Row({KelvoTest::Column(u"d", SQL_DECIMAL, 0, 10, 2), KelvoTest::Column(u"n", SQL_INTEGER)}),
                in_isAll);
        };
        const std::unique_ptr<AEExcept> except = make(true);
        // INTEGER against DECIMAL takes the handler's BIGINT, a type neither operand has, so it
        // can have come from nowhere else. The second pair, SMALLINT against INTEGER, becomes
        // INTEGER.
        EXPECT_EQ(SQL_BIGINT, except->GetColumn(0)->GetMetadata()->GetSqlType());
        EXPECT_EQ(SQL_INTEGER, except->GetColumn(1)->GetMetadata()->GetSqlType());
        // The common type belongs to the set operation's own column; the operand's column keeps
        // the type it had.
        EXPECT_EQ(SQL_INTEGER, except->GetLeftOperand()->GetColumn(0)->GetMetadata()->GetSqlType());
        EXPECT_EQ("InvalidArgument", CaptureFailure([&] { except->GetColumn(2); }).m_keyOrText);

        const std::unique_ptr<AENode> copy(except->Clone());
        const AEExcept& copied = *copy->GetAsRelationalExpr()->GetAsExcept();
        EXPECT_TRUE(copied.IsAllOptPresent());
        // The copy has column objects of its own with the type already settled, so it does not
        // lean on the source's columns.
        EXPECT_NE(except->GetColumn(0), copied.GetColumn(0));
        EXPECT_EQ(SQL_BIGINT, copied.GetColumn(0)->GetMetadata()->GetSqlType());

        // Lists of unequal width.
        const KelvoTest::Failure width = CaptureFailure([&] {
            // One column against two. The operation's name is the message parameter, which lets
            // the same message serve the other set operations.
            AEUnion(&Handler(), Row({Literal(PS_LITERAL_USINT, "1")}), Row({Literal(PS_LITERAL_USINT, "1"), Literal(PS_LITERAL_USINT, "2")}), false);
        });
        EXPECT_EQ("InvalidNumberColumnsSet", width.m_keyOrText);
        EXPECT_EQ(std::vector<std::string>{"UNION"}, width.m_parameters);
        const KelvoTest::Failure types = CaptureFailure([&] {
            AEUnion(&Handler(), Row({KelvoTest::Column(u"b", SQL_BINARY, 4)}), Row({KelvoTest::Column(u"d", SQL_TYPE_DATE)}), false);
        });
        // The engine's own set-operation table already refuses the pair.
        EXPECT_EQ("IncompatibleBinaryOperandTypes", types.m_keyOrText);
        // The handler takes part in typing the columns, so a null one is refused even where the
        // operands, two equal literals, would fit.
        EXPECT_EQ("InvalidArgument", CaptureFailure([&] {
                      AEUnion(nullptr, Row({Literal(PS_LITERAL_USINT, "1")}), Row({Literal(PS_LITERAL_USINT, "1")}), false);
                  }).m_keyOrText);
    }

    TEST_F(AERelationalNodesTest, UnionAsksBothOperandsForAColumn)
    {
        SharedPtr<EngineTestTable> left;
        SharedPtr<EngineTestTable> right;
        const std::vector<TestColumnSpec> columns{{u"a", SQL_INTEGER}, {u"b", SQL_INTEGER}, {u"c", SQL_INTEGER}, {u"d", SQL_INTEGER}};
        AEUnion both(&Handler(), Table(columns, u"L", &left), Table(columns, u"R", &right), false);
        // The position goes to both operands unchanged, since their columns are matched by place;
        // a join would instead pick one side and shift the number.
        both.SetDataNeeded(3, true);
        EXPECT_EQ((std::vector<std::pair<std::uint16_t, bool>>{{3, true}}), left->m_dataNeededCalls);
        EXPECT_EQ((std::vector<std::pair<std::uint16_t, bool>>{{3, true}}), right->m_dataNeededCalls);
    }

    // Follows a common table expression from its definition in a WITH clause, through look-up by
    // name, to a use inside a scope, and then checks that a copy of the scope refers to itself
    // throughout.
    TEST_F(AERelationalNodesTest, CommonTableExpressionsResolveByName)
    {
        const auto definition = [&](const char16_t* in_name) {
            return std::make_unique<AESubQuery>(Row({Literal(PS_LITERAL_USINT, "1")}), kelvo_wstring(in_name), false, -1);
        };
        auto clause = std::make_unique<AEWithClause>();
        clause->AddCommonTableExpression(definition(u"a"));
        // Accepted next to a because names are compared exactly when they are added. The clash
        // between the two appears later, in a look-up that ignores case.
        clause->AddCommonTableExpression(definition(u"A"));
        const KelvoTest::Failure twice = CaptureFailure([&] { clause->AddCommonTableExpression(definition(u"a")); });
        EXPECT_EQ("CteNameNotUniqueWithinWithClause", twice.m_keyOrText);
        // The refused third definition was not kept.
        EXPECT_EQ(2U, clause->GetChildCount());

        struct Case
        {
            const char16_t* m_name;
            bool m_caseSensitive;
            const char* m_error;
            bool m_found;
            std::size_t m_index;
        };
        // Ignoring case, a fits both definitions and is refused, with the reference left at its
        // not-found state. With exact case, a is definition 0 and A is definition 1. An unknown
        // name is an ordinary miss without an error.
        const std::vector<Case> cases = {
            {u"a", false, "TableRefMatchesMultipleCtes", false, 0},
            {u"a", true, "", true, 0},
            {u"A", true, "", true, 1},
            {u"b", false, "", false, 0},
        };
        for (const Case& testCase : cases)
        {
            AEWithClause::CTERef reference;
            const KelvoTest::Failure failure =
                CaptureFailure([&] { reference = clause->ResolveCommonTableExpression(kelvo_wstring(testCase.m_name), testCase.m_caseSensitive); });
            EXPECT_EQ(testCase.m_error, failure.m_keyOrText);
            EXPECT_EQ(testCase.m_found, reference.m_isFound);
            EXPECT_EQ(testCase.m_index, reference.m_index);
        }

        AEWithClause::CTERef reference = clause->ResolveCommonTableExpression(kelvo_wstring(u"A"), true);
        auto use = std::make_unique<AECommonTableExpr>(reference);
        use->SetCorrelationName(kelvo_wstring(u"c"));
        use->OverrideColumnNames({kelvo_wstring(u"v")});
        AECommonTableExpr* cte = use.get();
        // Outside a scope the reference has no scope id.
        EXPECT_EQ("LogicError", CaptureFailure([&] { cte->GetLogString(); }).m_keyOrText);
        // The scope takes over the clause and the use together. The use refers to the clause by
        // address, which stays the same when the owning pointer moves, and the 1 is the scope id
        // that the log texts below show.
        AECommonTableExprScope scope(std::move(clause), std::move(use), 1);
        EXPECT_EQ("AECommonTableExpr: c (CTE=\"A\" Scope=1)", Text(cte->GetLogString()));
        EXPECT_EQ("AECommonTableExprScope 1", Text(scope.GetLogString()));
        // The width comes from the use of the expression, which has one column.
        EXPECT_EQ(1, scope.GetColumnCount());
        // The definition has one column, so 5 is out of range and is refused, not recorded.
        EXPECT_EQ("InvalidArgument", CaptureFailure([&] { cte->SetDataNeeded(5, true); }).m_keyOrText);
        cte->SetDataNeeded(0, true);
        EXPECT_TRUE(cte->IsDataNeeded(0));

        // A copy's reference names the copy's clause.
        const std::unique_ptr<AENode> copy(scope.Clone());
        const AENode* copiedClause = copy->GetChild(0);
        ASSERT_EQ(2U, copiedClause->GetChildCount());
        EXPECT_NE(scope.GetChild(0)->GetChild(1), copiedClause->GetChild(1));
        const auto* copiedUse = static_cast<const AECommonTableExpr*>(copy->GetChild(1)->GetAsRelationalExpr()->GetAsNamedRelationalExpr());
        // Copying the reference as it stands would leave the copy pointing at the source's clause;
        // it has to be redirected to the clause copied along with it.
        EXPECT_EQ(copiedClause, copiedUse->GetReference().m_clause);
        EXPECT_TRUE(copiedUse->IsDataNeeded(0));
        // Its renamed column reads the copy's definition, which outlives the source.
        const AENode* copiedDefinition = copiedClause->GetChild(1);
        // The metadata addresses are compared, not just the types: the renamed column v must read
        // the definition inside the copied clause, here the second one, A.
        EXPECT_EQ(static_cast<const AESubQuery*>(copiedDefinition->GetAsRelationalExpr()->GetAsNamedRelationalExpr())->GetColumn(0)->GetMetadata(),
                  copiedUse->GetColumn(0)->GetMetadata());
        EXPECT_EQ("v", Text(copiedUse->GetColumn(0)->GetName()));
        EXPECT_EQ(scope.GetChild(0), copiedClause->GetAsWithClause()->GetClonedFrom());
    }

    // Copies a project over a renamed table whose data engine can supply a second instance. The
    // copied table reads that instance, while the copied column references need a separate step
    // before they name the copied table.
    TEST_F(AERelationalNodesTest, CopiedTreeReadsItsOwnTable)
    {
        const std::vector<TestColumnSpec> columns{{u"a", SQL_INTEGER}, {u"b", SQL_CHAR}};
        SharedPtr<EngineTestTable> dsi;
        std::unique_ptr<AETable> table = Table(columns, u"t", &dsi);
        SharedPtr<EngineTestTable> second;
        // Called when the table is cloned. The new instance is stored in second, so the test can
        // compare it with what the copy uses; the lambda captures by reference, and the locals it
        // uses outlive the copying.
        dsi->m_duplicate = [&] {
            second = DsiTable(columns, u"t");
            return SharedPtr<DSIExtResultSet>(second.Get());
        };
        table->SetCorrelationName(kelvo_wstring(u"x"));
        table->OverrideColumnNames({kelvo_wstring(u"p"), kelvo_wstring(u"q")});
        AETable* leaf = table.get();
        AEProject project(std::move(table), KelvoTest::List({AEValueExprPtr(new AEColumn(leaf, 1))}));
        std::unique_ptr<AENode> copy(project.Clone());
        AEProject& copied = *copy->GetAsRelationalExpr()->GetAsProject();
        AETable& copiedTable = *copied.GetOperand()->GetAsTable();
        EXPECT_EQ(second.Get(), copiedTable.GetTable().Get());
        EXPECT_EQ("q", Text(copiedTable.GetColumn(1)->GetName()));
        // The new name q comes from the renaming carried over, but the metadata is that of the
        // second instance and not of the first.
        EXPECT_EQ(second->GetSelectColumns()->GetColumn(1)->GetMetadata(), copiedTable.GetColumn(1)->GetMetadata());
        // Equality does not depend on the data-engine instance: source and copy hold different
        // ones and are still equal.
        EXPECT_TRUE(copiedTable.IsEqual(leaf));
        EXPECT_EQ(leaf, copiedTable.GetOrigin());
        // The copied reference still names the source relation until the copy is re-pointed.
        AEColumn& reference = *copied.GetProjectionList()->GetElement(0)->GetAsColumn();
        EXPECT_EQ(leaf, reference.GetNamedRelationalExpr());
        // Moves the reference from one registry to the other: it is entered at the copied table
        // and leaves the source table's list.
        reference.SetNamedRelationalExpr(&copiedTable);
        EXPECT_EQ(std::vector<AEColumn*>{&reference}, copiedTable.GetRegisteredColumns());
        copy.reset();
        // Just the source project's own reference is left. An entry remaining from the destroyed
        // copy would be a dangling pointer in the source table.
        EXPECT_EQ(1U, leaf->GetRegisteredColumns().size());
    }

    // A reference is freed on a short road only when it holds nothing but its scope: each
    // case must end with the scope let go, the relation's registry without the reference
    // and (under the sanitizers) no record left behind.
    TEST_F(AERelationalNodesTest, ColumnDeleteReleasesWhatItHolds)
    {
        struct Case
        {
            const char* m_name;
            bool m_relationGoneFirst;
            bool m_hasRecord;
        };
        // Two conditions in all four combinations: whether the relation is destroyed before the
        // reference, and whether SetName has given the reference a record of its own to free.
        const Case cases[] = {
            {"relation gone, nothing else held", true, false},
            {"relation gone, own record made", true, true},
            {"relation alive, nothing else held", false, false},
            {"relation alive, own record made", false, true},
        };
        for (const Case& test : cases)
        {
            SCOPED_TRACE(test.m_name);
            const SharedPtr<AEQueryScope> scope(new AEQueryScope());
            std::unique_ptr<AETable> table = Table({{u"a", SQL_INTEGER}, {u"b", SQL_CHAR}});
            // Taken after the table is made, so the differences below count what the two
            // references hold and nothing else.
            const std::uint64_t scopeCount = scope->GetRefCount();
            AEValueExprPtr column(new AEColumn(table.get(), 1, scope));
            // Stays alive through the deletion, so the scope count and the registry have something
            // that must be left untouched.
            const AEValueExprPtr kept(new AEColumn(table.get(), 0, scope));
            EXPECT_EQ(scopeCount + 2, scope->GetRefCount());
            if (test.m_hasRecord)
            {
                column->SetName(Kelvo::Support::kelvo_wstring(u"named"));
            }
            if (test.m_relationGoneFirst)
            {
                table.reset();
            }
            // Releases the only owner, which destroys the reference. Of the two scope holds added
            // above, the one of kept remains.
            column = AEValueExprPtr();
            EXPECT_EQ(scopeCount + 1, scope->GetRefCount());
            // The registry can be read only while the table exists; it must then list kept and no
            // longer the destroyed reference.
            if (!test.m_relationGoneFirst)
            {
                EXPECT_EQ((std::vector<AEColumn*>{kept->GetAsColumn()}), table->GetRegisteredColumns());
            }
        }
    }

    // A proxy column refers to a position in another relation and takes name, type and data
    // requests from there. A copy keeps the position but must be given its relation again before
    // it can answer.
    TEST_F(AERelationalNodesTest, ProxyColumnStandsForAColumnOfAnotherRelation)
    {
        SharedPtr<EngineTestTable> dsi;
        std::unique_ptr<AETable> table = Table({{u"a", SQL_INTEGER}, {u"b", SQL_CHAR}}, u"t", &dsi);
        AETable* leaf = table.get();
        const AEValueExprPtr selected(new AEColumn(leaf, 1));
        AEProject project(std::move(table), KelvoTest::List({selected}));
        const SharedPtr<AEQueryScope> scope(new AEQueryScope());
        // The project delivers one column, so position 1 is out of range; a null expression is
        // refused just below for a valid position.
        EXPECT_EQ("InvalidArgument", CaptureFailure([&] { AEProxyColumn(selected, scope, &project, 1); }).m_keyOrText);
        EXPECT_EQ("InvalidArgument", CaptureFailure([&] { AEProxyColumn(AEValueExprPtr(), scope, &project, 0); }).m_keyOrText);

        const SharedPtr<AEProxyColumn> proxy(new AEProxyColumn(selected, scope, &project, 0));
        EXPECT_EQ("b", Text(proxy->GetName()));
        EXPECT_EQ(SQL_CHAR, proxy->GetMetadata()->GetSqlType());
        EXPECT_EQ("AEProxyColumn: b", Text(proxy->GetLogString()));
        // Asking for the proxy's column asks the relation for what its expression reads.
        AETreeManipulator::SetValueExprReferencedColumnsNeeded(proxy.Get());
        EXPECT_EQ((std::vector<std::pair<std::uint16_t, bool>>{{1, true}}), dsi->m_dataNeededCalls);

        // A copy knows its relation only once the manipulator gives it again.
        const std::unique_ptr<AENode> copyNode(proxy->Clone());
        AEProxyColumn& copy = *copyNode->GetAsValueExpr()->GetAsProxyColumn();
        EXPECT_EQ(nullptr, copy.GetProxiedExpr());
        // Equal to its source even without a relation. Once UpdateProxyColumns has given the copy
        // a different relation, the two are no longer equal.
        EXPECT_TRUE(copy.IsEqual(proxy.Get()));
        AEDistinct other(Row({KelvoTest::Column(u"z", SQL_DOUBLE)}));
        // Position 0 is kept and now means the first column of the other relation, so the type
        // changes from CHAR to DOUBLE.
        AETreeManipulator::UpdateProxyColumns(&copy, &other, scope);
        EXPECT_EQ(&other, copy.GetRelationalExpr());
        EXPECT_EQ(SQL_DOUBLE, copy.GetMetadata()->GetSqlType());
        EXPECT_FALSE(copy.IsEqual(proxy.Get()));
    }

    TEST_F(AERelationalNodesTest, DummyTableHasNoColumnsNoNames)
    {
        AEDummyTable dummy;
        kelvo_wstring part(u"x");
        dummy.GetTableName(part);
        // The name is null and not merely empty, and the x it held before is gone.
        EXPECT_TRUE(part.IsNull());
        EXPECT_EQ(0, dummy.GetColumnCount());
        EXPECT_EQ(0U, dummy.GetChildCount());
        AEDummyTable other;
        // There is nothing to tell two dummy tables apart, so any two are equal, while a real
        // table differs even though both are relations.
        EXPECT_TRUE(dummy.IsEqual(&other));
        EXPECT_FALSE(dummy.IsEqual(Table({{u"a", SQL_INTEGER}}).get()));
    }

    /// A dummy table of a derived class: its own destructor records that it ran.
    class WatchedDummyTable : public AEDummyTable
    {
    public:
        // Keeps a reference to the caller's flag, so the flag has to outlive the node: the
        // destructor writes to it.
        explicit WatchedDummyTable(bool& out_destroyed) : m_destroyed(out_destroyed)
        {
        }

        ~WatchedDummyTable() override
        {
            m_destroyed = true;
        }

    private:
        bool& m_destroyed;
    };

    // A dummy table's delete ends what it holds: a reference is told its relation is gone,
    // and a name, a name index or an index list leave nothing behind under the sanitizers;
    // one of a derived class runs its destructors.
    TEST_F(AERelationalNodesTest, DummyTableDeleteReleasesWhatItHolds)
    {
        enum class Held
        {
            NOTHING,
            REFERENCE,
            CORRELATION_NAME,
            NAME_INDEX,
            INDEX_LIST,
        };
        // One thing is held per round, with the empty round as the base case, so that a leak or a
        // missed notice points to a single kind.
        for (const Held held : {Held::NOTHING, Held::REFERENCE, Held::CORRELATION_NAME, Held::NAME_INDEX, Held::INDEX_LIST})
        {
            SCOPED_TRACE(static_cast<int>(held));
            std::unique_ptr<AERelationalExpr> table = std::make_unique<AEDummyTable>();
            AENamedRelationalExpr& named = *table->GetAsNamedRelationalExpr();
            AEValueExprPtr reference;
            switch (held)
            {
                case Held::NOTHING:
                    break;
                case Held::REFERENCE:
                    // The table has no column 0, yet the reference can be made: nothing is read
                    // from the column here, and being registered with the relation is enough for
                    // the check after the delete.
                    reference = AEValueExprPtr(new AEColumn(&named, 0));
                    break;
                case Held::CORRELATION_NAME:
                    named.SetCorrelationName(kelvo_wstring(u"d"));
                    break;
                case Held::NAME_INDEX:
                    // Asking creates the index even though there are no columns to put in it, so
                    // there is something to free.
                    EXPECT_NE(nullptr, named.GetColumnNameIndex());
                    break;
                case Held::INDEX_LIST:
                    EXPECT_EQ(0U, table->GetIndexes().GetCount());
                    break;
            }
            // Comes before the check of the reference, which outlives the table and must have been
            // told that its relation is gone.
            table.reset();
            if (reference)
            {
                EXPECT_FALSE(reference->GetAsColumn()->HasNamedRelation());
            }
        }
        bool destroyed = false;
        // Held through the base type AERelationalExpr, so that the delete has to find the derived
        // destructor on its own.
        std::unique_ptr<AERelationalExpr> derived = std::make_unique<WatchedDummyTable>(destroyed);
        derived.reset();
        EXPECT_TRUE(destroyed);
    }

    // Operands and conditions follow one rule: set only when empty, take only when present, and
    // replace to swap in one call. The steps depend on each other, so their order cannot be
    // changed freely.
    TEST_F(AERelationalNodesTest, SelectionAndTableConstructorOperands)
    {
        AESelect select(Row({Literal(PS_LITERAL_USINT, "1"), Literal(PS_LITERAL_CHARSTR, "'a'")}), std::make_unique<AEBooleanTrue>());
        EXPECT_EQ(2, select.GetColumnCount());
        EXPECT_EQ(SQL_CHAR, select.GetColumn(1)->GetMetadata()->GetSqlType());
        EXPECT_EQ("SetSelectCond", CaptureFailure([&] { select.SetSelectCond(std::make_unique<AEBooleanTrue>()); }).m_parameters.at(0));
        select.TakeSelectCond();
        EXPECT_EQ("TakeSelectCond", CaptureFailure([&] { select.TakeSelectCond(); }).m_parameters.at(0));
        AERelationalExprPtr operand = select.TakeOperand();
        // Without its operand the select has no columns to count and reports an invalid tree, not
        // a width of zero.
        EXPECT_EQ("InvalidAET", CaptureFailure([&] { select.GetColumnCount(); }).m_keyOrText);
        select.SetOperand(std::move(operand));
        // Setting the operand also sets its parent link, which the tree relies on for walking
        // upwards.
        EXPECT_EQ(&select, select.GetChild(0)->GetParent());
        // Refused because the operand was put back just above; ReplaceOperand is the call for
        // swapping one that is present.
        EXPECT_EQ("SetOperand", CaptureFailure([&] { select.SetOperand(Row({Literal(PS_LITERAL_USINT, "1")})); }).m_parameters.at(0));

        // Replacing hands the old operand back, detached.
        AERelationalExprPtr previous = select.ReplaceOperand(Row({Literal(PS_LITERAL_USINT, "5"), Literal(PS_LITERAL_USINT, "6")}));
        EXPECT_EQ(&select, select.GetOperand()->GetParent());
        EXPECT_EQ(2, select.GetColumnCount());
        EXPECT_NE(select.GetOperand(), previous.get());

        AETableConstructor& row = *select.GetOperand()->GetAsTableConstructor();
        EXPECT_EQ("InvalidArgument", CaptureFailure([&] { row.GetColumn(2); }).m_keyOrText);
        const std::unique_ptr<AEValueList> values = row.TakeOperand();
        // After its list is taken, child 0 of the constructor is null and not refused, so code
        // walking the children has to allow for a null one.
        EXPECT_EQ(nullptr, row.GetChild(0));
    }
}
