/*
 * Builds SQL text containing PIVOT and UNPIVOT clauses against an engine that knows tables t, u
 * and w, then checks the columns the new relation shows, the names the surrounding query can still
 * resolve, and the error key a refused text gives. The case tables of valid and refused text go
 * through BuildAndFind, which either compares the refusal or hands back the node to examine. That
 * node belongs to the statement passed out beside it, so the statement has to stay alive while the
 * node is read. The remaining tests work below the text: they change a parse tree before giving it
 * to a builder, or call the builders with unsuitable arguments.
 */
#include <algorithm>
#include <cctype>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "SQLEngine/AEProcessor/AEBuilder/AEQueryScope.h"
#include "SQLEngine/AEProcessor/AEBuilder/Relational/AEPivotBuilder.h"
#include "SQLEngine/AEProcessor/AEBuilder/Relational/AEUnpivotBuilder.h"
#include "SQLEngine/AEProcessor/AETree/AEStatement.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AEPivot.h"
#include "SQLEngine/AEProcessor/AETree/Value/AEColumn.h"
#include "SQLEngine/AEProcessor/AETree/Value/AELiteral.h"
#include "SQLEngine/DSIExt/DSIExtTestSupport.h"
#include "SQLEngine/Parser/PSNonTerminalParseNode.h"
#include "SQLEngine/Parser/PSNonTerminalType.h"
#include "SQLEngine/Parser/PSRootParseNode.h"
#include "AEBuilderTestSupport.h"

namespace
{
    using namespace Kelvo::SQLEngine;
    using Kelvo::Support::kelvo_wstring;
    using Kelvo::Support::SharedPtr;
    using KelvoTest::CaptureFailure;
    using KelvoTest::Failure;
    using KelvoTest::FindNode;

    /// The first AE node of the kind at or below the node, depth first.
    const AENode* FindAENode(const AENode* in_node, AENodeType in_kind)
    {
        // A null node ends its branch here, so neither the recursion nor a caller has to test a
        // child before descending into it.
        if (nullptr == in_node)
        {
            return nullptr;
        }
        // The node is tested before its children, so where two nodes of the kind are nested the
        // outer one is found.
        if (in_kind == in_node->GetNodeType())
        {
            return in_node;
        }
        // Children are searched in index order and the first hit ends the search, which makes the
        // result depend on the order of the operands in the tree.
        for (std::uint32_t i = 0; i < in_node->GetChildCount(); ++i)
        {
            if (const AENode* found = FindAENode(in_node->GetChild(i), in_kind))
            {
                return found;
            }
        }
        return nullptr;
    }

    /// A value of a list as text: a literal by its value, a column by its name.
    std::vector<std::string> ValueTexts(const AEValueList& in_values)
    {
        std::vector<std::string> texts;
        for (std::size_t i = 0; i < in_values.GetSize(); ++i)
        {
            AEValueExpr* value = in_values.GetElement(i);
            // Only the literal is told apart; whatever else stands in the list is reported by its
            // name. The literal 1 and a column named 1 would therefore give the same text.
            texts.push_back(
                (AE_NT_VX_LITERAL == value->GetNodeType()) ? value->GetAsLiteral()->GetLiteralValue().GetAsUTF8()
                                                           : value->GetName().GetAsUTF8());
        }
        return texts;
    }

    // Gives each test the same three tables and the helper that turns a text into either a
    // compared refusal or a node of the built tree.
    class PivotBuilderTest : public KelvoTest::EngineFixture
    {
    protected:
        void SetUp() override
        {
            // One column for each role in a PIVOT: v is aggregated, c spreads the rows, and k is
            // what remains as the grouping column.
            Engine().m_tables["t"] = {{u"k", SQL_INTEGER}, {u"c", SQL_INTEGER}, {u"v", SQL_INTEGER}};
            // Shares the name c with t, so a query over both tables can show whether the pivoted
            // table's c still clashes outside the PIVOT.
            Engine().m_tables["u"] = {{u"x", SQL_INTEGER}, {u"c", SQL_INTEGER}};
            // Four columns, so that unpivoting a and b leaves one untouched column before them and
            // one after them.
            Engine().m_tables["w"] = {{u"id", SQL_INTEGER}, {u"a", SQL_INTEGER}, {u"b", SQL_INTEGER}, {u"d", SQL_DOUBLE}};
        }

        /// Builds the text; with an error expects that refusal (and the leading parameters
        /// when given) and gives null, otherwise the first node of the kind in the built query.
        const AENode* BuildAndFind(
            const char16_t* in_text,
            const char* in_error,
            AENodeType in_kind,
            std::unique_ptr<AEStatement>& out_statement,
            const std::vector<std::string>& in_parameters = {})
        {
            // A refusal comes back as a value instead of an exception, which lets one helper serve
            // both the accepted and the refused cases.
            const Failure failure = KelvoTest::BuildStatement(Engine(), in_text, out_statement);
            if (nullptr != in_error)
            {
                // A text that builds although a refusal was expected fails here too, since a
                // Failure without a throw carries an empty text.
                EXPECT_EQ(in_error, failure.m_keyOrText);
                if (!in_parameters.empty())
                {
                    // The leading ones: source positions that may follow are not compared.
                    const std::size_t count = std::min(in_parameters.size(), failure.m_parameters.size());
                    // The count is limited by what the failure carries, which keeps the end
                    // iterator in range. If {"x"} is expected and the failure has no parameters,
                    // count is 0 and the comparison of one element with none fails as it should.
                    EXPECT_EQ(in_parameters, std::vector<std::string>(failure.m_parameters.begin(), failure.m_parameters.begin() + count));
                }
                // Null tells the caller that there is no tree to examine; the comparison above has
                // already recorded any mismatch.
                return nullptr;
            }
            // The fatal ASSERT macros work only in functions returning void, so this helper
            // records the failure with EXPECT and then leaves by an explicit return.
            EXPECT_FALSE(failure.m_thrown) << failure.m_keyOrText;
            if (failure.m_thrown || !out_statement)
            {
                return nullptr;
            }
            const AENode* found = FindAENode(out_statement.get(), in_kind);
            // A statement that builds without a node of the kind is recorded as a failure here, so
            // a caller may skip a null result without hiding anything.
            EXPECT_NE(nullptr, found);
            return found;
        }
    };

    // Each accepted case is checked twice, at the pivot node and at the top of the query, because
    // a select list may show fewer columns than the pivot produces or name them in another order.
    TEST_F(PivotBuilderTest, PivotColumnsAndTheNamesTheQuerySees)
    {
        struct Case
        {
            const char16_t* m_text;
            // What the pivot node itself produces, before any select list is applied; left empty
            // in the refused cases, where it is not read.
            std::vector<std::string> m_pivotColumns;
            std::vector<std::string> m_queryColumns;
            const char* m_error;
            std::vector<std::string> m_parameters = {}; // of the refusal, when checked
        };
        // Columns that are neither aggregated nor in FOR come first, then for each aggregate one
        // column per IN entry. With SUM(v) AS s, AVG(v) AS a and the entries 1 AS one, 2 that
        // gives k, one_s, 2_s, one_a, 2_a. An entry without alias goes by its value, and an
        // aggregate without alias adds no suffix, hence one beside one_m. COUNT(*) consumes no
        // column, so v stays. A correlation column list must name every result column: k, 1_s and
        // 2_s take (q, r, z), but not (q, r).
        const Case cases[] = {
            {u"SELECT * FROM t PIVOT (SUM(v) AS s, AVG(v) AS a FOR c IN (1 AS one, 2)) p",
             {"k", "one_s", "2_s", "one_a", "2_a"}, {"k", "one_s", "2_s", "one_a", "2_a"}, nullptr},
            {u"SELECT p.one_s, k FROM t PIVOT (SUM(v) AS s, AVG(v) AS a FOR c IN (1 AS one, 2)) p",
             {"k", "one_s", "2_s", "one_a", "2_a"}, {"one_s", "k"}, nullptr},
            // One aggregate may go without alias among aliased ones.
            {u"SELECT * FROM t PIVOT (SUM(v), MAX(v) AS m FOR c IN (1 AS one)) p", {"k", "one", "one_m"}, {"k", "one", "one_m"}, nullptr},
            {u"SELECT * FROM t PIVOT (COUNT(*) AS n FOR c IN (7)) p", {"k", "v", "7_n"}, {"k", "v", "7_n"}, nullptr},
            {u"SELECT q FROM t PIVOT (SUM(v) AS s FOR c IN (1, 2)) p (q, r, z)", {"q", "r", "z"}, {"q"}, nullptr},
            {u"SELECT * FROM t PIVOT (SUM(v) AS s FOR c IN (1, 2)) p (q, r)", {}, {}, "CorrelationSpecInvalidNumColumns"},
            // The pivoted table is seen inside the PIVOT only: its consumed columns are gone.
            {u"SELECT v FROM t PIVOT (SUM(v) AS s FOR c IN (1)) p", {}, {}, "ColumnNotFound"},
            {u"SELECT t.k FROM t PIVOT (SUM(v) AS s FOR c IN (1)) p", {}, {}, "MultiPartColNameNotBound"},
            // Inside, the other FROM items are not seen.
            {u"SELECT * FROM u, t PIVOT (SUM(x) AS s FOR c IN (1)) p", {}, {}, "ColumnNotFound"},
            {u"SELECT * FROM u, t PIVOT (SUM(v) AS s FOR u.c IN (1)) p", {}, {}, "MultiPartColNameNotBound"},
            // Outside, the FOR column of the pivoted table no longer clashes with u's.
            {u"SELECT u.c, p.k FROM u, t PIVOT (SUM(v) AS s FOR c IN (1)) p", {"k", "1_s"}, {"c", "k"}, nullptr},
            {u"SELECT * FROM t PIVOT (SUM(v) + 1 AS s FOR c IN (1)) p", {}, {}, "InvalidParseTree"},
            {u"SELECT * FROM t PIVOT (v AS s FOR c IN (1)) p", {}, {}, "InvalidParseTree"},
            {u"SELECT * FROM t PIVOT (SUM(v), AVG(v) FOR c IN (1)) p", {}, {}, "AggrFunctionAliasInPivot"},
            {u"SELECT * FROM t PIVOT (SUM(v) AS s FOR c IN (1 AS z, 2 AS z)) p", {}, {}, "DuplicatedColumnName"},
            {u"SELECT * FROM t p, t PIVOT (SUM(v) AS s FOR c IN (1)) p", {}, {}, "TableOrCorNameNotUnique"},
            {u"SELECT * FROM t PIVOT (SUM(nope) AS s FOR c IN (1)) p", {}, {}, "ColumnNotFound"},
            // Bare names in the IN list are values, not columns.
            {u"SELECT * FROM t PIVOT (SUM(v) AS s FOR c IN (v, \"Two\")) p", {"k", "v_s", "Two_s"}, {"k", "v_s", "Two_s"}, nullptr},
            // An enclosing query's column may be aggregated (one value per group) but cannot
            // spread the rows.
            {u"SELECT x FROM u WHERE x IN (SELECT k FROM t PIVOT (SUM(v) AS s FOR x IN (1)) p)", {}, {}, "ColumnNotFound", {"x"}},
            {u"SELECT x FROM u WHERE x IN (SELECT k FROM t PIVOT (SUM(x) AS s FOR c IN (1)) p)", {"k", "v", "1_s"}, {"x"}, nullptr},
            {u"SELECT * FROM u CROSS JOIN t PIVOT (SUM(v) AS s FOR c IN (1)) p", {"k", "1_s"}, {"x", "c", "k", "1_s"}, nullptr},
            {u"SELECT * FROM (SELECT k, c, v FROM t) d PIVOT (SUM(v) AS s FOR c IN (1)) p", {"k", "1_s"}, {"k", "1_s"}, nullptr},
            // A joined table has no one relation to pivot.
            {u"SELECT * FROM u JOIN t ON 1 = 1 PIVOT (SUM(v) AS s FOR k IN (1)) p", {}, {}, "InvalidOperation", {"AEPivotBuilder"}},
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(kelvo_wstring(c.m_text).GetAsUTF8());
            // Declared inside the loop and ahead of the node pointer, so each case owns its tree
            // until its last comparison is done.
            std::unique_ptr<AEStatement> statement;
            const AENode* pivot = BuildAndFind(c.m_text, c.m_error, AE_NT_RX_PIVOT, statement, c.m_parameters);
            // Null stands both for a refusal that was compared and for a build that failed and was
            // recorded; in either case there is nothing left to check.
            if (nullptr == pivot)
            {
                continue;
            }
            // The static cast rests on the node kind that the search matched.
            EXPECT_EQ(c.m_pivotColumns, KelvoTest::ColumnNames(*static_cast<const AEPivot*>(pivot)));
            // The statement's first child is the query's top relation. When the PIVOT sits in a
            // subquery of WHERE, as in the case giving {"k", "v", "1_s"}, the depth-first search
            // still reaches it while the top relation shows just x.
            const auto* top = dynamic_cast<const AERelationalExpr*>(statement->GetChild(0));
            ASSERT_NE(nullptr, top);
            EXPECT_EQ(c.m_queryColumns, KelvoTest::ColumnNames(*top));
        }
    }

    // Two FOR columns make each IN entry a pair of values, so the order can be checked within an
    // entry as well as between entries.
    TEST_F(PivotBuilderTest, PivotPiecesKeepTheirWrittenOrder)
    {
        std::unique_ptr<AEStatement> statement;
        const AENode* node = BuildAndFind(
            u"SELECT * FROM t PIVOT (SUM(v) AS s FOR (c, k) IN ((1, 2) AS a, (3, 4))) p", nullptr, AE_NT_RX_PIVOT, statement);
        // The node is dereferenced next, so a null has to end the test here.
        ASSERT_NE(nullptr, node);
        const auto& pivot = *static_cast<const AEPivot*>(node);
        EXPECT_EQ((std::vector<std::string>{"c", "k"}), ValueTexts(*pivot.GetForList()));
        const AEPivotColumnList& entries = *pivot.GetPivotColumnList();
        // Both entries are read by index below, which makes a wrong count fatal to the test.
        ASSERT_EQ(2u, entries.GetSize());
        EXPECT_EQ((std::vector<std::string>{"1", "2"}), ValueTexts(*entries.GetElement(0)->GetOperand()));
        EXPECT_EQ(kelvo_wstring(u"a"), entries.GetElement(0)->GetName());
        EXPECT_EQ((std::vector<std::string>{"3", "4"}), ValueTexts(*entries.GetElement(1)->GetOperand()));
        // An entry without alias keeps a null name in the tree. The name its column shows is
        // derived from its values: 3 and 4 with the aggregate alias s become 3_4_s, whereas the
        // aliased entry gives a_s.
        EXPECT_TRUE(entries.GetElement(1)->GetName().IsNull());
        EXPECT_EQ((std::vector<std::string>{"a_s", "3_4_s"}), KelvoTest::ColumnNames(pivot));
        // The aggregated and FOR columns are columns of the pivoted table itself.
        const auto* forColumn = pivot.GetForList()->GetElement(0)->GetAsColumn();
        // Pointers are compared, so a column bound to another relation with the same name would
        // not pass.
        EXPECT_EQ(pivot.GetOperand(), forColumn->GetNamedRelationalExpr());
    }

    // Leaves out the correlation name after both kinds of clause and checks the form of the name
    // that takes its place.
    TEST_F(PivotBuilderTest, WithoutCorrelationNamesAGeneratedNameIsUsed)
    {
        const char16_t* texts[] = {
            u"SELECT * FROM t PIVOT (SUM(v) AS s FOR c IN (1))",
            u"SELECT * FROM w UNPIVOT (m FOR n IN (a, b))",
        };
        for (const char16_t* text : texts)
        {
            SCOPED_TRACE(kelvo_wstring(text).GetAsUTF8());
            std::unique_ptr<AEStatement> statement;
            ASSERT_FALSE(KelvoTest::BuildStatement(Engine(), text, statement).m_thrown);
            // The first child of the statement is the query, and the first child of that is the
            // relation in FROM. The cast to the common named type lets one loop check the pivot
            // and the unpivot.
            const auto* named = dynamic_cast<const AENamedRelationalExpr*>(statement->GetChild(0)->GetChild(0));
            ASSERT_NE(nullptr, named);
            const std::string name = named->GetCorrelationName().GetAsUTF8();
            // Fatal on a wrong length, because the first character is read next and an empty name
            // has none. The form checked is thirty characters, the first an uppercase letter and
            // the others uppercase letters or digits.
            ASSERT_EQ(30u, name.size());
            EXPECT_TRUE(std::isupper(static_cast<unsigned char>(name[0]))) << name;
            for (char ch : name)
            {
                // The character is cast to unsigned char because passing a negative value other
                // than EOF to these functions is undefined.
                EXPECT_TRUE(std::isupper(static_cast<unsigned char>(ch)) || std::isdigit(static_cast<unsigned char>(ch))) << name;
            }
            // The generated name also has to appear in the log string, so that a logged tree can
            // be matched with the name in use.
            EXPECT_NE(std::string::npos, named->GetLogString().GetAsUTF8().find(name));
        }
    }

    // Checks the order of the resulting columns, the handling of nulls, the alias count of each
    // group, and that the unpivoted columns are bound to the operand of the clause.
    TEST_F(PivotBuilderTest, UnpivotValueAndNameColumns)
    {
        struct Case
        {
            const char16_t* m_text;
            std::vector<std::string> m_columns;
            bool m_includeNulls;
            std::vector<std::size_t> m_aliasCounts; // per group; 0 without aliases
            const char* m_error;
            std::vector<std::string> m_parameters;
        };
        // The columns not unpivoted come first, then the value columns, then the name columns:
        // from w(id, a, b, d) with IN (a, b) the result is id, d, m, n. In the two-wide case the
        // groups (a, b) and (b, d) share b and together use up a, b and d, so just id remains
        // before m1, m2, n1, n2. Leaving out the NULLS option gives the same flag as EXCLUDE
        // NULLS, and aliases are optional per group, as {1, 0} shows.
        const Case cases[] = {
            {u"SELECT * FROM w UNPIVOT (m FOR n IN (a, b)) q", {"id", "d", "m", "n"}, false, {0, 0}, nullptr, {}},
            {u"SELECT * FROM w UNPIVOT EXCLUDE NULLS (m FOR n IN (a, b)) q", {"id", "d", "m", "n"}, false, {0, 0}, nullptr, {}},
            {u"SELECT * FROM w UNPIVOT INCLUDE NULLS (m FOR n IN (a, b)) q", {"id", "d", "m", "n"}, true, {0, 0}, nullptr, {}},
            {u"SELECT q.n, m FROM w UNPIVOT (m FOR n IN (a AS 'x', b)) q", {"id", "d", "m", "n"}, false, {1, 0}, nullptr, {}},
            {u"SELECT * FROM w UNPIVOT ((m1, m2) FOR (n1, n2) IN ((a, b) AS ('x', 1), (b, d) AS ('y', 2))) q",
             {"id", "m1", "m2", "n1", "n2"}, false, {2, 2}, nullptr, {}},
            // The unpivoted columns are gone from the query's view.
            {u"SELECT a FROM w UNPIVOT (m FOR n IN (a, b)) q", {}, false, {}, "ColumnNotFound", {}},
            {u"SELECT w.id FROM w UNPIVOT (m FOR n IN (a, b)) q", {}, false, {}, "MultiPartColNameNotBound", {}},
            // Other FROM items are not seen inside; an enclosing query's column is seen but refused.
            {u"SELECT * FROM u, w UNPIVOT (m FOR n IN (a, x)) q", {}, false, {}, "ColumnNotFound", {}},
            {u"SELECT x FROM u WHERE x IN (SELECT m FROM w UNPIVOT (m FOR n IN (a, x)) q)", {}, false, {},
             "ColumnNotReferToUnpivotOperand", {"x"}},
            {u"SELECT * FROM w UNPIVOT (m FOR n IN (a, nope)) q", {}, false, {}, "ColumnNotFound", {}},
            {u"SELECT * FROM u q, w UNPIVOT (m FOR n IN (a, b)) q", {}, false, {}, "TableOrCorNameNotUnique", {}},
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(kelvo_wstring(c.m_text).GetAsUTF8());
            std::unique_ptr<AEStatement> statement;
            const AENode* node = BuildAndFind(c.m_text, c.m_error, AE_NT_RX_UNPIVOT, statement, c.m_parameters);
            if (nullptr == node)
            {
                continue;
            }
            const auto& unpivot = *static_cast<const AEUnpivot*>(node);
            EXPECT_EQ(c.m_columns, KelvoTest::ColumnNames(unpivot));
            EXPECT_EQ(c.m_includeNulls, unpivot.IncludesNulls());
            std::vector<std::size_t> aliasCounts;
            for (std::size_t i = 0; i < unpivot.GetGroups()->GetSize(); ++i)
            {
                const AEUnpivotGroupDefinition& group = *unpivot.GetGroups()->GetElement(i);
                // The alias list is asked for its size only when the group has one; a group
                // without aliases counts as 0.
                aliasCounts.push_back(group.HasAliases() ? group.GetAliases()->GetSize() : 0);
                for (std::size_t j = 0; j < group.GetColumns()->GetSize(); ++j)
                {
                    // Every grouped column must belong to the very relation being unpivoted, which
                    // is also why an enclosing query's x is refused in the cases above.
                    EXPECT_EQ(unpivot.GetOperand(), group.GetColumns()->GetElement(j)->GetAsColumn()->GetNamedRelationalExpr());
                }
            }
            EXPECT_EQ(c.m_aliasCounts, aliasCounts);
        }
    }

    // Each value column needs one column per group, and each name column one alias where a group
    // has aliases. The cases break one of these widths, or empty one list, by editing a tree that
    // parsed correctly.
    TEST_F(PivotBuilderTest, UnpivotWidthsMustMatchTheColumnsTheyFeed)
    {
        // The parser refuses such widths in text; trees from elsewhere reach the builder,
        // which used to drop surplus group columns and aliases without a word.
        struct Case
        {
            const char* m_name;
            const char16_t* m_text;
            std::int32_t m_listKind; // the list the change applies to
            bool m_emptyIt;          // replaced by an empty list; otherwise its first item repeated
            const char* m_error;
        };
        // Repeating an item moves one side of a width by one. In the first case (a, b) becomes (a,
        // b, a), three columns for two value columns; in the second m becomes m, m, two value
        // columns for groups of one. Repeating 'x' gives two aliases for the one name column n,
        // and repeating n gives two name columns for one alias per group. The last case edits
        // nothing and shows that the setup itself builds.
        const Case cases[] = {
            {"surplus group column", u"SELECT * FROM w UNPIVOT ((m1, m2) FOR n IN ((a, b))) q", PS_NT_COLUMN_REFERENCE_LIST, false,
             "InvalidNumberColumnsSet"},
            {"missing group column", u"SELECT * FROM w UNPIVOT (m FOR n IN (a, b)) q", PS_NT_MEASURE_COLUMN_LIST, false,
             "InvalidNumberColumnsSet"},
            {"surplus alias", u"SELECT * FROM w UNPIVOT (m FOR n IN (a AS 'x', b AS 'y')) q", PS_NT_COLUMN_ALIAS_LIST, false,
             "InvalidNumberColumnsSet"},
            {"missing alias", u"SELECT * FROM w UNPIVOT (m FOR n IN (a AS 'x', b AS 'y')) q", PS_NT_UNPIVOT_COLUMN_LIST, false,
             "InvalidNumberColumnsSet"},
            {"no value column", u"SELECT * FROM w UNPIVOT (m FOR n IN (a, b)) q", PS_NT_MEASURE_COLUMN_LIST, true,
             "InvalidNumberColumnsSet"},
            {"no name column", u"SELECT * FROM w UNPIVOT (m FOR n IN (a, b)) q", PS_NT_UNPIVOT_COLUMN_LIST, true,
             "InvalidNumberColumnsSet"},
            {"no group", u"SELECT * FROM w UNPIVOT (m FOR n IN (a, b)) q", PS_NT_GROUP_DEF_LIST, true, "InvalidNumberColumnsSet"},
            {"unchanged", u"SELECT * FROM w UNPIVOT ((m1, m2) FOR n IN ((a, b))) q", 0, false, ""},
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.m_name);
            // Locals are destroyed in reverse order, so standing ahead of the tree is what gives
            // these nodes the longer life.
            std::vector<std::unique_ptr<PSParseNode>> added; // outlives the tree that points at it
            std::unique_ptr<PSRootParseNode> tree = KelvoTest::ParseText(Engine(), c.m_text);
            ASSERT_TRUE(tree);
            PSParseNode* unpivotNode = FindNode(tree->GetRootNode(), PS_NT_UNPIVOT_CLAUSE);
            ASSERT_NE(nullptr, unpivotNode);
            // A list kind of 0 marks the control case, which leaves the tree as parsed.
            if (0 != c.m_listKind)
            {
                PSParseNode* list = FindNode(unpivotNode, c.m_listKind);
                ASSERT_NE(nullptr, list);
                if (c.m_emptyIt)
                {
                    added.push_back(std::make_unique<PSNonTerminalParseNode>(c.m_listKind));
                    // The emptied list is put in place by finding the old one among the direct
                    // children of the UNPIVOT clause. A list nested deeper would not be matched,
                    // and the tree would stay unchanged.
                    for (std::uint32_t i = 0; i < unpivotNode->GetChildCount(); ++i)
                    {
                        if (unpivotNode->GetChild(i) == list)
                        {
                            unpivotNode->SetChild(i, added.back().get());
                        }
                    }
                }
                else
                {
                    // A clone is added instead of the child itself, so the same node does not
                    // stand twice in the tree. The vector owns the clone and the list gets a plain
                    // pointer.
                    added.push_back(list->GetChild(0)->Clone());
                    list->AddChild(added.back().get());
                }
            }
            const SharedPtr<AEQueryScope> scope(new AEQueryScope(Engine()));
            // Declared after the scope, so it is destroyed first, while the scope it refers to
            // still exists.
            AEScopeLinksGuard clearLinks(*scope);
            // The builder is called directly on the clause, with no statement around it, so the
            // scope afterwards shows just what this one call registered.
            const Failure failure = CaptureFailure([&] { AEUnpivotBuilder(scope).Build(unpivotNode); });
            // The control case expects an empty text, which is what a Failure holds when nothing
            // was thrown.
            EXPECT_EQ(c.m_error, failure.m_keyOrText);
            if (!failure.m_thrown)
            {
                // A successful build leaves one table in the scope: the result of the UNPIVOT,
                // without its operand w beside it.
                EXPECT_EQ(1u, scope->GetTableSymbols().GetTables().size());
            }
            else
            {
                EXPECT_EQ((std::vector<std::string>{"UNPIVOT"}), failure.m_parameters);
                // Nothing was registered in the FROM clause's scope.
                EXPECT_TRUE(scope->GetTableSymbols().GetTables().empty());
            }
        }
    }

    // Separates the two kinds of misuse: a null scope or node is an invalid argument, while a node
    // that exists but does not fit is an invalid parse tree.
    TEST_F(PivotBuilderTest, MisuseIsRefused)
    {
        const SharedPtr<AEQueryScope> scope(new AEQueryScope(Engine()));
        AEScopeLinksGuard clearLinks(*scope);
        const SharedPtr<AEQueryScope> none;
        // The constructor itself refuses the null scope, so no Build call is needed to see it.
        EXPECT_EQ("InvalidArgument", CaptureFailure([&] { AEPivotBuilder builder(none); }).m_keyOrText);
        EXPECT_EQ("InvalidArgument", CaptureFailure([&] { AEUnpivotBuilder builder(none); }).m_keyOrText);
        EXPECT_EQ("InvalidArgument", CaptureFailure([&] { AEPivotBuilder(scope).Build(nullptr); }).m_keyOrText);
        // One node serves two refusals: for the pivot builder it is the wrong kind, and for the
        // unpivot builder it is the right kind but has no children.
        PSNonTerminalParseNode other(PS_NT_UNPIVOT_CLAUSE);
        EXPECT_EQ("InvalidParseTree", CaptureFailure([&] { AEPivotBuilder(scope).Build(&other); }).m_keyOrText);
        EXPECT_EQ("InvalidParseTree", CaptureFailure([&] { AEUnpivotBuilder(scope).Build(&other); }).m_keyOrText);
    }
}
