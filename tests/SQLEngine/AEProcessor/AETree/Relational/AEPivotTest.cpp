/*
 * Checks the result shape of PIVOT and UNPIVOT nodes: which operand columns pass through, what the
 * generated columns are called, and which types they get. Pivot cases collect aggregates, FOR
 * columns and entries in a builder and then hand it the operand; unpivot cases fill a list of
 * column groups and pass it on with the operand. In both, columns refer to the operand by raw
 * pointer and position, so they are created before the operand is moved into the node. Further
 * cases cover name clashes, the width limit, operand replacement and cloning.
 */
#include <sqlext.h>

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "SQLEngine/AEProcessor/AETree/Relational/AEPivotTestSupport.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AESubQuery.h"
#include "SQLEngine/AEProcessor/AETree/Value/AENull.h"

namespace
{
    using namespace Kelvo::SQLEngine;
    using Kelvo::Support::kelvo_wstring;
    using Kelvo::Support::SharedPtr;
    using KelvoTest::CaptureFailure;
    using KelvoTest::Column;
    using KelvoTest::List;
    using KelvoTest::Literal;
    using KelvoTest::PivotBuilder;
    using KelvoTest::PivotEntry;

    constexpr std::int32_t SUM = 7;
    constexpr std::int32_t AVG = 0;

    // Reads the names in result order, so a comparison with a list checks both naming and
    // position.
    std::vector<std::string> ColumnNames(const AERelationalExpr& in_relation)
    {
        std::vector<std::string> names;
        for (std::uint16_t index = 0; index < in_relation.GetColumnCount(); ++index)
        {
            names.push_back(in_relation.GetColumn(index)->GetName().GetAsUTF8());
        }
        return names;
    }

    class AEPivotTest : public KelvoTest::AERelationalFixture
    {
    protected:
        /// Operand (k, x, y, f): SUM(x) AS s, AVG(y) AS a, FOR f, with the entries.
        std::unique_ptr<AEPivot> TwoAggregates(const std::vector<PivotEntry>& in_entries, const char16_t* in_second = u"a")
        {
            // The positions used below count from 0 in this table: x is 1, y is 2 and f is 3. That
            // leaves k as the one grouping column.
            auto table = Table({{u"k", SQL_INTEGER}, {u"x", SQL_INTEGER}, {u"y", SQL_DOUBLE}, {u"f", SQL_VARCHAR}});
            PivotBuilder builder(Context());
            builder.AddAggregate(table.get(), SUM, 1, u"s");
            builder.AddAggregate(table.get(), AVG, 2, in_second);
            builder.AddFor(table.get(), 3);
            for (const PivotEntry& entry : in_entries)
            {
                builder.AddEntry(entry);
            }
            // Moving the unique_ptr leaves the table at the same address, so the pointers given to
            // the builder above still refer to the operand.
            return builder.Build(std::move(table));
        }

        /// Operand (k, x, f): one unaliased SUM(x) FOR f.
        std::unique_ptr<AEPivot> OneAggregate(const std::vector<PivotEntry>& in_entries, const char16_t* in_correlationName = u"p")
        {
            auto table = Table({{u"k", SQL_INTEGER}, {u"x", SQL_INTEGER}, {u"f", SQL_VARCHAR}});
            PivotBuilder builder(Context());
            // Without an aggregate alias the generated columns carry the entry's name alone, with
            // no suffix.
            builder.AddAggregate(table.get(), SUM, 1, nullptr);
            builder.AddFor(table.get(), 2);
            for (const PivotEntry& entry : in_entries)
            {
                builder.AddEntry(entry);
            }
            return builder.Build(std::move(table), in_correlationName);
        }
    };

    TEST_F(AEPivotTest, ColumnsComeAggregateByAggregateAfterTheGroupingColumns)
    {
        // A name is the entry's name, an underscore and the aggregate's alias. Entry 1 has the
        // alias "one" and gives one_s and one_a; entry 2 has none, so its value gives 2_s and 2_a.
        // Both SUM columns come before both AVG columns.
        const auto pivot = TwoAggregates({{{{"1", PS_LITERAL_USINT}}, u"one"}, {{{"2", PS_LITERAL_USINT}}}});
        EXPECT_EQ((std::vector<std::string>{"k", "one_s", "2_s", "one_a", "2_a"}), ColumnNames(*pivot));
        EXPECT_EQ((std::vector<std::uint16_t>{0}), pivot->GetGroupByColumns());
        EXPECT_EQ(SQL_INTEGER, pivot->GetColumn(0)->GetMetadata()->GetSqlType());
        // SUM over the INTEGER column x widens to BIGINT, while the grouping column keeps its
        // type.
        EXPECT_EQ(SQL_BIGINT, pivot->GetColumn(1)->GetMetadata()->GetSqlType());
        EXPECT_FALSE(pivot->GetColumn(4)->IsUnnamed());
        EXPECT_EQ(kelvo_wstring(u"2_a"), pivot->GetColumn(4)->GetLabel());
        EXPECT_EQ(kelvo_wstring(u"AEPivot: p"), pivot->GetLogString());
        kelvo_wstring name;
        pivot->GetTableName(name);
        EXPECT_EQ(kelvo_wstring(u"p"), name);
        pivot->GetCatalogName(name);
        EXPECT_EQ(kelvo_wstring(u""), name);
        EXPECT_EQ(4U, pivot->GetChildCount());
        EXPECT_EQ(pivot.get(), pivot->GetChild(3)->GetParent());

        // One grouping column plus two aggregates times two entries makes five columns, so 4 is
        // the last valid index.
        EXPECT_NE(nullptr, pivot->GetColumn(4));
        EXPECT_ANY_THROW(pivot->GetColumn(5));
        // This table has one column, while the aggregates and FOR refer to positions 1 to 3.
        EXPECT_ANY_THROW(pivot->SetOperand(Table({{u"k", SQL_INTEGER}})));
        // Same layout as the first operand except that k is BIGINT, so every position the pivot
        // refers to still exists.
        auto replacement = Table({{u"k", SQL_BIGINT}, {u"x", SQL_INTEGER}, {u"y", SQL_DOUBLE}, {u"f", SQL_VARCHAR}});
        const Kelvo::DSI::IColumn* replacementKey = replacement->GetColumn(0);
        // The previous operand is handed back to the caller.
        const auto old = pivot->ReplaceNode(std::move(replacement));
        EXPECT_NE(nullptr, old);
        // A grouping column is the operand's own column object and not a copy. After a replacement
        // it must come from the new operand, or it would point into the one given back.
        EXPECT_EQ(replacementKey, pivot->GetColumn(0));
    }

    TEST_F(AEPivotTest, CloneNamesAndGroupsAlike)
    {
        // A derived table (k, x, f) over one VALUES row, which copies.
        auto derived = std::make_unique<AESubQuery>(
            Row({Literal(PS_LITERAL_USINT, "1"), Literal(PS_LITERAL_USINT, "2"), Literal(PS_LITERAL_CHARSTR, "'a'")}), kelvo_wstring(u"d"), false, 0);
        // The names must be in place before Build, since k becomes part of the result and all
        // three take part in the clash check.
        derived->OverrideColumnNames({kelvo_wstring(u"k"), kelvo_wstring(u"x"), kelvo_wstring(u"f")});
        PivotBuilder builder(Context());
        builder.AddAggregate(derived.get(), SUM, 1, u"s");
        builder.AddFor(derived.get(), 2);
        builder.AddEntry({{{"1", PS_LITERAL_USINT}}, u"one"});
        builder.AddEntry({{{"2", PS_LITERAL_USINT}}});
        const auto pivot = builder.Build(std::move(derived));
        EXPECT_EQ((std::vector<std::string>{"k", "one_s", "2_s"}), ColumnNames(*pivot));

        std::unique_ptr<AENode> copy(pivot->Clone());
        const AEPivot& cloned = *copy->GetAsRelationalExpr()->GetAsPivot();
        EXPECT_EQ(pivot->GetLogString(), cloned.GetLogString());
        EXPECT_EQ(ColumnNames(*pivot), ColumnNames(cloned));
        EXPECT_EQ(pivot->GetGroupByColumns(), cloned.GetGroupByColumns());
        // The clone's grouping column belongs to the clone's own operand, so the copy does not
        // depend on the original staying alive.
        EXPECT_EQ(cloned.GetChild(0)->GetAsRelationalExpr()->GetColumn(0), cloned.GetColumn(0));
        // Generated columns are rebuilt for the clone, with equal names but at different
        // addresses.
        EXPECT_NE(pivot->GetColumn(1), cloned.GetColumn(1));
        EXPECT_EQ(copy.get(), cloned.GetChild(1)->GetParent());
    }

    TEST_F(AEPivotTest, EntryValuesNameTheColumns)
    {
        struct Case
        {
            PivotEntry m_entry;
            const char* m_name;
        };
        // Several values are joined by an underscore, so 1 and 'a' give 1_a. Character literals
        // lose their quotes, a decimal keeps its text, and an alias takes the place of the value.
        const Case cases[] = {
            {{{{"1", PS_LITERAL_USINT}, {"'a'", PS_LITERAL_CHARSTR}}}, "1_a"},
            {{{{"'abc'", PS_LITERAL_CHARSTR}}}, "abc"},
            {{{{"1.5", PS_LITERAL_DECIMAL}}}, "1.5"},
            {{{{"7", PS_LITERAL_USINT}}, u"seven"}, "seven"},
        };
        for (const Case& testCase : cases)
        {
            const auto pivot = OneAggregate({testCase.m_entry});
            EXPECT_EQ((std::vector<std::string>{"k", testCase.m_name}), ColumnNames(*pivot));
        }
    }

    TEST_F(AEPivotTest, NameClashesAreRefused)
    {
        // The expected parameters are the clashing name followed by the correlation name, or by
        // the text "PIVOT Clause" when the pivot has none.
        struct Case
        {
            const char* m_what;
            std::vector<PivotEntry> m_entries;
            const char16_t* m_correlationName;
            std::vector<std::string> m_parameters;
        };
        // The last two cases matter most: x and f do not appear in the result, yet a generated
        // column may not take their names. The check therefore covers every operand column, not
        // just the grouping ones.
        const std::vector<Case> cases = {
            {"two entries alike", {{{{"1", PS_LITERAL_USINT}}}, {{{"1", PS_LITERAL_USINT}}}}, u"p", {"1", "p"}},
            {"an alias like a value", {{{{"1", PS_LITERAL_USINT}}, u"2"}, {{{"2", PS_LITERAL_USINT}}}}, u"p", {"2", "p"}},
            {"a grouping column's name", {{{{"'k'", PS_LITERAL_CHARSTR}}}}, u"p", {"k", "p"}},
            {"an aggregated column's name", {{{{"'x'", PS_LITERAL_CHARSTR}}}}, nullptr, {"x", "PIVOT Clause"}},
            {"the FOR column's name", {{{{"'f'", PS_LITERAL_CHARSTR}}}}, u"p", {"f", "p"}},
        };
        for (const Case& testCase : cases)
        {
            // The pivot is dropped at once, because the refusal is expected while it is being
            // built.
            const KelvoTest::Failure failure = CaptureFailure([&] { OneAggregate(testCase.m_entries, testCase.m_correlationName); });
            EXPECT_EQ("DuplicatedColumnName", failure.m_keyOrText) << testCase.m_what;
            EXPECT_EQ(testCase.m_parameters, failure.m_parameters) << testCase.m_what;
        }
        // Names are compared with case taken into account.
        const auto pivot = OneAggregate({{{{"'A'", PS_LITERAL_CHARSTR}}}, {{{"'a'", PS_LITERAL_CHARSTR}}}});
        EXPECT_EQ((std::vector<std::string>{"k", "A", "a"}), ColumnNames(*pivot));
    }

    TEST_F(AEPivotTest, OnlyOneAggregateGoesWithoutAlias)
    {
        // One aliased and one unaliased aggregate: the unaliased one names by values alone.
        EXPECT_EQ((std::vector<std::string>{"k", "1_s", "1"}), ColumnNames(*TwoAggregates({{{{"1", PS_LITERAL_USINT}}}}, nullptr)));
        auto table = Table({{u"k", SQL_INTEGER}, {u"x", SQL_INTEGER}, {u"f", SQL_VARCHAR}});
        PivotBuilder builder(Context());
        builder.AddAggregate(table.get(), SUM, 1, nullptr);
        // With two unaliased aggregates, entry 1 would yield two columns both called "1". This is
        // refused with a message about the missing alias instead of one about a duplicate name.
        builder.AddAggregate(table.get(), AVG, 1, nullptr);
        builder.AddFor(table.get(), 2);
        builder.AddEntry({{{"1", PS_LITERAL_USINT}}});
        // The builder accepts both aggregates; the refusal comes from Build.
        EXPECT_EQ("AggrFunctionAliasInPivot", CaptureFailure([&] { builder.Build(std::move(table)); }).m_keyOrText);
    }

    TEST_F(AEPivotTest, GroupingColumnsAreThoseNeitherAggregatedNorPivoted)
    {
        // SUM(f) FOR f: f counts once; k, x and y group.
        auto table = Table({{u"k", SQL_INTEGER}, {u"x", SQL_INTEGER}, {u"y", SQL_DOUBLE}, {u"f", SQL_INTEGER}});
        PivotBuilder builder(Context());
        // Aggregate and FOR both use position 3, so f must be left out of the grouping columns
        // once without disturbing the others.
        builder.AddAggregate(table.get(), SUM, 3, nullptr);
        builder.AddFor(table.get(), 3);
        builder.AddEntry({{{"1", PS_LITERAL_USINT}}});
        const auto pivot = builder.Build(std::move(table));
        EXPECT_EQ((std::vector<std::uint16_t>{0, 1, 2}), pivot->GetGroupByColumns());
        EXPECT_EQ((std::vector<std::string>{"k", "x", "y", "1"}), ColumnNames(*pivot));
    }

    TEST_F(AEPivotTest, TooWideAResultIsRefusedBeforeAnyColumnIsMade)
    {
        // 300 aggregates by 300 entries that would all be named alike: the width is refused
        // first, without any name being built or compared.
        auto table = Table({{u"k", SQL_INTEGER}, {u"x", SQL_INTEGER}, {u"f", SQL_VARCHAR}});
        PivotBuilder builder(Context());
        // The width is 300 times 300 plus the grouping column k, or 90001. A 16-bit count would
        // wrap to 24465 and slip under the limit, so the sum needs a wider type.
        for (int index = 0; index < 300; ++index)
        {
            // Distinct aliases s0 to s299 keep the missing-alias rule out of play.
            const std::u16string alias = u"s" + kelvo_wstring(std::to_string(index)).GetAsPlatformWString();
            builder.AddAggregate(table.get(), SUM, 1, alias.c_str());
            builder.AddEntry({{{"1", PS_LITERAL_USINT}}});
        }
        builder.AddFor(table.get(), 2);
        const KelvoTest::Failure failure = CaptureFailure([&] { builder.Build(std::move(table)); });
        // The entries are identical, so DuplicatedColumnName would appear here if names were
        // compared before the width was checked.
        EXPECT_EQ("MaxColumnsInSelectExceeded", failure.m_keyOrText);
        EXPECT_EQ(std::vector<std::string>{"65534"}, failure.m_parameters);
    }

    TEST_F(AEPivotTest, PivotListsCloneTheirEntries)
    {
        AEPivotColumnList list;
        for (const char* value : {"1", "2", "3"})
        {
            // release hands the list from its unique_ptr to the SharedPtr, leaving a single owner.
            list.AddNode(SharedPtr<AEPivotColumn>(new AEPivotColumn(SharedPtr<AEValueList>(List({Literal(PS_LITERAL_USINT, value)}).release()))));
        }
        list.GetElement(0)->SetName(kelvo_wstring(u"one"));
        // Both refusals must leave the list as it was: the copy below still has three entries, and
        // its second one still has no name.
        EXPECT_EQ("InvalidArgument", CaptureFailure([&] { list.GetElement(1)->SetName(kelvo_wstring(u"")); }).m_keyOrText);
        EXPECT_EQ("InvalidArgument", CaptureFailure([&] { list.AddNode(SharedPtr<AEPivotColumn>()); }).m_keyOrText);
        std::unique_ptr<AENode> copy(list.Clone());
        ASSERT_EQ(3U, copy->GetChildCount());
        for (std::uint32_t index = 0; index < 3; ++index)
        {
            EXPECT_EQ(copy.get(), copy->GetChild(index)->GetParent());
            // The entries are copied, not shared, and each copy has the new list as its parent.
            EXPECT_NE(list.GetChild(index), copy->GetChild(index));
        }
        EXPECT_EQ(kelvo_wstring(u"AEPivotColumn: one"), copy->GetChild(0)->GetLogString());
        EXPECT_EQ(kelvo_wstring(u"AEPivotColumn"), copy->GetChild(1)->GetLogString());
        EXPECT_EQ(copy.get(), copy->GetAsPivotColumnList());
    }

    class AEUnpivotTest : public KelvoTest::AERelationalFixture
    {
    protected:
        // The columns keep a raw pointer to the operand, so this must be called while the caller
        // still holds it, before it is moved into Make.
        static std::unique_ptr<AEValueList> Columns(AENamedRelationalExpr* in_operand, std::initializer_list<std::uint16_t> in_columns)
        {
            auto list = std::make_unique<AEValueList>();
            for (std::uint16_t column : in_columns)
            {
                list->AddValue(AEValueExprPtr(new AEColumn(in_operand, column)));
            }
            return list;
        }

        // Null aliases mean that the group is named after its columns. An empty alias list is not
        // the same and is refused when there is a name column to fill.
        static void AddGroup(AEUnpivotGroupDefinitionList& io_groups, std::unique_ptr<AEValueList> in_columns, std::unique_ptr<AEValueList> in_aliases = nullptr)
        {
            io_groups.AddNode(SharedPtr<AEUnpivotGroupDefinition>(new AEUnpivotGroupDefinition(std::move(in_columns), std::move(in_aliases))));
        }

        // The operand and groups are consumed even if construction throws, so a caller needs a new
        // pair for each attempt.
        std::unique_ptr<AEUnpivot> Make(
            std::unique_ptr<AENamedRelationalExpr> in_operand,
            std::unique_ptr<AEUnpivotGroupDefinitionList> in_groups,
            std::vector<kelvo_wstring> in_values,
            std::vector<kelvo_wstring> in_names)
        {
            return std::make_unique<AEUnpivot>(std::move(in_operand), in_values, in_names, std::move(in_groups), &Handler(), false, kelvo_wstring(u"u"));
        }
    };

    TEST_F(AEUnpivotTest, ValueAndNameColumnsFollowTheCarriedColumns)
    {
        auto table = Table({{u"id", SQL_INTEGER}, {u"q1", SQL_INTEGER}, {u"q2", SQL_VARCHAR}, {u"q3", SQL_INTEGER}, {u"q4", SQL_VARCHAR}});
        auto groups = std::make_unique<AEUnpivotGroupDefinitionList>();
        // Groups are matched by position: q1 and q3 feed a, q2 and q4 feed b. The types therefore
        // have to agree across groups and not within one, which is why INTEGER and VARCHAR can sit
        // side by side.
        AddGroup(*groups, Columns(table.get(), {1, 2}), List({Literal(PS_LITERAL_CHARSTR, "'H1'")}));
        AddGroup(*groups, Columns(table.get(), {3, 4}));
        const auto unpivot = Make(std::move(table), std::move(groups), {kelvo_wstring(u"a"), kelvo_wstring(u"b")}, {kelvo_wstring(u"n")});
        EXPECT_EQ((std::vector<std::string>{"id", "a", "b", "n"}), ColumnNames(*unpivot));
        // The kinds read 0 for a carried column, 1 for a value column and 2 for a name column.
        EXPECT_EQ((std::vector<std::int32_t>{0, 1, 1, 2}), unpivot->GetColumnKinds());
        // A source is an index within its kind: id is operand column 0, a and b are value columns
        // 0 and 1, and n is name column 0.
        EXPECT_EQ((std::vector<std::uint16_t>{0, 0, 1, 0, 0}), unpivot->GetColumnSources());
        // Only id is outside both groups, so it alone is carried.
        EXPECT_EQ((std::vector<std::uint16_t>{0}), unpivot->GetCarriedColumns());
        EXPECT_EQ(SQL_INTEGER, unpivot->GetColumn(1)->GetMetadata()->GetSqlType());
        EXPECT_EQ(kelvo_wstring(u"u"), unpivot->GetColumn(1)->GetTableName());
        EXPECT_TRUE(unpivot->GetColumn(3)->GetMetadata()->IsAnyCharacterType());
        // The group without aliases is named "q3" and "q4" with one separator: 5 characters.
        EXPECT_EQ(5, unpivot->GetColumn(3)->GetMetadata()->GetLength());
        EXPECT_EQ(kelvo_wstring(u"AEUnpivot: Alias=\"u\" MeasureCols={\"a\",\"b\"} UnpivotCols={\"n\"}"), unpivot->GetLogString());
    }

    TEST_F(AEUnpivotTest, GroupsShapeTheResult)
    {
        {
            // Every operand column in the one group: the result starts with the value
            // columns and is wider than the operand.
            // A derived table (q1, q2) over one VALUES row, which copies.
            auto table = std::make_unique<AESubQuery>(Row({Literal(PS_LITERAL_USINT, "1"), Literal(PS_LITERAL_USINT, "2")}), kelvo_wstring(u"d"), false, 0);
            table->OverrideColumnNames({kelvo_wstring(u"q1"), kelvo_wstring(u"q2")});
            auto groups = std::make_unique<AEUnpivotGroupDefinitionList>();
            // With both operand columns in the group nothing is carried, and two operand columns
            // become three: a, b and n.
            AddGroup(*groups, Columns(table.get(), {0, 1}));
            const auto unpivot = Make(std::move(table), std::move(groups), {kelvo_wstring(u"a"), kelvo_wstring(u"b")}, {kelvo_wstring(u"n")});
            EXPECT_EQ((std::vector<std::int32_t>{1, 1, 2}), unpivot->GetColumnKinds());
            EXPECT_EQ((std::vector<std::uint16_t>{0, 1, 0}), unpivot->GetColumnSources());
            EXPECT_TRUE(unpivot->GetCarriedColumns().empty());
            // The name of the group without aliases: "q1" and "q2" with one separator.
            EXPECT_EQ(5, unpivot->GetColumn(2)->GetMetadata()->GetLength());

            std::unique_ptr<AENode> copy(unpivot->Clone());
            const AEUnpivot& cloned = *copy->GetAsRelationalExpr()->GetAsUnpivot();
            EXPECT_EQ(unpivot->GetColumnKinds(), cloned.GetColumnKinds());
            EXPECT_EQ(unpivot->GetColumnSources(), cloned.GetColumnSources());
            EXPECT_EQ(ColumnNames(*unpivot), ColumnNames(cloned));
            EXPECT_EQ(unpivot->GetLogString(), cloned.GetLogString());
            // The second child of the clone must name the clone as its parent, as in the pivot's
            // case.
            EXPECT_EQ(copy.get(), cloned.GetChild(1)->GetParent());
        }
        {
            // q2 in both groups: carried by neither, feeding both.
            auto table = Table({{u"id", SQL_INTEGER}, {u"q1", SQL_INTEGER}, {u"q2", SQL_INTEGER}, {u"q3", SQL_INTEGER}});
            auto groups = std::make_unique<AEUnpivotGroupDefinitionList>();
            AddGroup(*groups, Columns(table.get(), {1, 2}), List({AEValueExprPtr(new AENull())}));
            // q2 feeds b through the first group and a through the second. Being used in several
            // groups must not drop or duplicate any other column, so id stays as the one carried
            // column.
            AddGroup(*groups, Columns(table.get(), {2, 3}), List({AEValueExprPtr(new AENull())}));
            const auto unpivot = Make(std::move(table), std::move(groups), {kelvo_wstring(u"a"), kelvo_wstring(u"b")}, {kelvo_wstring(u"n")});
            EXPECT_EQ((std::vector<std::uint16_t>{0}), unpivot->GetCarriedColumns());
            EXPECT_EQ((std::vector<std::string>{"id", "a", "b", "n"}), ColumnNames(*unpivot));
            // Aliases that are all NULL still type the name column: as the NULL keyword.
            EXPECT_EQ(SQL_WCHAR, unpivot->GetColumn(3)->GetMetadata()->GetSqlType());
        }
    }

    TEST_F(AEUnpivotTest, ShortGroupsAndEmptyListsAreRefused)
    {
        // Each flag spoils one part of an otherwise valid unpivot, so a failure can be traced to
        // that part.
        const auto build = [this](bool in_shortGroup, bool in_shortAliases, bool in_noGroups) {
            auto table = Table({{u"id", SQL_INTEGER}, {u"q1", SQL_INTEGER}, {u"q2", SQL_INTEGER}});
            auto groups = std::make_unique<AEUnpivotGroupDefinitionList>();
            if (!in_noGroups)
            {
                // The short group offers one column for the two value names a and b; the short
                // alias list offers no alias for the name column n.
                AddGroup(*groups, in_shortGroup ? Columns(table.get(), {1}) : Columns(table.get(), {1, 2}),
                         in_shortAliases ? List({}) : nullptr);
            }
            Make(std::move(table), std::move(groups), {kelvo_wstring(u"a"), kelvo_wstring(u"b")}, {kelvo_wstring(u"n")});
        };
        EXPECT_EQ("InvalidArgument", CaptureFailure([&] { build(true, false, false); }).m_keyOrText);
        EXPECT_EQ("InvalidArgument", CaptureFailure([&] { build(false, true, false); }).m_keyOrText);
        EXPECT_EQ("InvalidArgument", CaptureFailure([&] { build(false, false, true); }).m_keyOrText);
        // The same input with no flag set is accepted, which shows that the three refusals come
        // from the flags and not from the shared setup.
        EXPECT_FALSE(CaptureFailure([&] { build(false, false, false); }).m_thrown);
    }
}
