/*
 * Runs FROM clauses through the joined-table builder and compares the relation trees it gives,
 * written as short text, with the expected ones. The fixture registers small tables in a test
 * engine; its helper parses a query, builds the FROM items in one shared scope and returns their
 * texts or the refusal. Further tests assemble parse nodes by hand, or send whole queries through
 * the statement builder and compare the projection's operand in the same way. The last test builds
 * a very long join chain on a small stack.
 */
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "SQLEngine/AEProcessor/AEBuilder/AEQueryScope.h"
#include "SQLEngine/AEProcessor/AEBuilder/AEStatementBuilder.h"
#include "SQLEngine/AEProcessor/AEBuilder/Relational/AEJoinedTableBuilder.h"
#include "SQLEngine/AEProcessor/AEBuilder/Relational/AEQuerySpecBuilder.h"
#include "SQLEngine/AEProcessor/AEBuilder/Value/AEValueExprBuilder.h"
#include "SQLEngine/AEProcessor/AETree/AEStatement.h"
#include "SQLEngine/AEProcessor/AETree/Boolean/AEBooleanTrue.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AEJoin.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AENamedRelationalExpr.h"
#include "SQLEngine/DSIExt/DSIExtTestSupport.h"
#include "SQLEngine/Parser/PSNonTerminalParseNode.h"
#include "SQLEngine/Parser/PSNonTerminalType.h"
#include "SQLEngine/Parser/PSParser.h"
#include "SQLEngine/Parser/PSRootParseNode.h"
#include "AEBuilderTestSupport.h"
#include "SmallStack.h"

namespace
{
    using namespace Kelvo::SQLEngine;
    using Kelvo::Support::kelvo_wstring;
    using Kelvo::Support::SharedPtr;
    using KelvoTest::CaptureFailure;
    using KelvoTest::Failure;
    using KelvoTest::FindNode;

    /// Every column reference below the node, depth first.
    void CollectColumnReferences(PSParseNode* in_node, std::vector<PSParseNode*>& io_found)
    {
        // Null and leaf nodes end the walk, so the code below deals with parent nodes alone.
        if ((nullptr == in_node) || (PS_DT_PARENT != in_node->GetDataType()))
        {
            return;
        }
        // A reference is recorded whole and not searched further, so t.a counts once.
        if (PS_NT_COLUMN_REFERENCE == in_node->GetNonTerminalType())
        {
            io_found.push_back(in_node);
            return;
        }
        for (std::uint32_t i = 0; i < in_node->GetChildCount(); ++i)
        {
            CollectColumnReferences(in_node->GetChild(i), io_found);
        }
    }

    /// The relation as text: a table by its correlation name, a join as its kind over its
    /// operands; an operand marked as an outer-join operand ends in '*'.
    std::string Describe(const AENode& in_node)
    {
        std::string text;
        // A node that is no relation becomes "?", which no expected text contains, so the
        // comparison fails and the null pointer is not used.
        const auto* relation = dynamic_cast<const AERelationalExpr*>(&in_node);
        if (nullptr == relation)
        {
            return "?";
        }
        // Calls Describe for both operands, so the recursion goes as deep as the tree. It reads
        // children 0 and 1 and is used for the two join node types alone.
        const auto binary = [&](const char* in_kind) {
            return std::string(in_kind) + "(" + Describe(*relation->GetChild(0)) + "," + Describe(*relation->GetChild(1)) + ")";
        };
        switch (relation->GetNodeType())
        {
            case AE_NT_RX_CROSSJOIN:
                text = binary("CROSS");
                break;
            case AE_NT_RX_JOIN:
            {
                // Indexed by the numeric value of the join type, so the names must stay in the
                // order of that enumeration.
                static const char* const kinds[] = {"INNER", "LEFT", "RIGHT", "FULL"};
                // A cast to a reference throws std::bad_cast if the node type and the class
                // disagree, so no null check is needed.
                const auto& join = dynamic_cast<const AEJoin&>(*relation);
                text = binary(kinds[join.GetJoinType()]);
                // No expected text holds this suffix, so a join that lost its condition fails its
                // comparison.
                if (nullptr == join.GetJoinCond())
                {
                    text += "!nocond";
                }
                break;
            }
            default:
            {
                const auto* named = dynamic_cast<const AENamedRelationalExpr*>(relation);
                text = (nullptr == named) ? "?" : named->GetCorrelationName().GetAsUTF8();
                break;
            }
        }
        // The star follows the whole text of the relation. In RIGHT(LEFT(t*,u*)*,v*) the inner
        // stars mark the operands of the LEFT join, and the one after its bracket marks that join
        // as an operand of the RIGHT join.
        return relation->IsOuterJoinOperand() ? text + "*" : text;
    }

    // Gives the tests three tables whose column names do not overlap, so an unqualified a, c or e
    // can belong to one table only, unless a query names the same table twice.
    class JoinedTableBuilderTest : public KelvoTest::EngineFixture
    {
    protected:
        void SetUp() override
        {
            Engine().m_tables["t"] = {{u"a", SQL_INTEGER}, {u"b", SQL_INTEGER}};
            Engine().m_tables["u"] = {{u"c", SQL_INTEGER}, {u"d", SQL_INTEGER}};
            Engine().m_tables["v"] = {{u"e", SQL_INTEGER}};
        }

        /// Builds the FROM list of "SELECT * FROM in_from" item by item in one scope, joins by
        /// the joined-table builder whose conditions resolve each column they name in the
        /// scope (the scope rules under test) and stand for TRUE. Gives each item's text, or
        /// the refusal.
        Failure BuildFrom(const char16_t* in_from, std::vector<std::string>& out_items)
        {
            const std::u16string text = std::u16string(u"SELECT * FROM ") + in_from;
            std::unique_ptr<PSRootParseNode> tree = KelvoTest::ParseText(Engine(), text.c_str());
            // Parsing may give no tree, and the tree may hold no such list; both end in the check
            // below.
            PSParseNode* list = tree ? FindNode(tree->GetRootNode(), PS_NT_TABLE_REFERENCE_LIST) : nullptr;
            if (nullptr == list)
            {
                // ASSERT macros need a function returning void, so the failure is recorded here
                // and an empty result returned.
                ADD_FAILURE() << "no FROM list";
                return Failure{};
            }
            const SharedPtr<AEQueryScope> scope(new AEQueryScope(Engine()));
            // Declared after the scope, so it is destroyed first and still has a scope to work on,
            // also on an early exit.
            AEScopeLinksGuard clearLinks(*scope);
            scope->SetCurrentClause(AE_QS_FROM);
            std::vector<AERelationalExprPtr> items;
            const AEJoinConditionBuilder resolving = [](PSParseNode& in_condition, const SharedPtr<AEQueryScope>& in_scope) {
                std::vector<PSParseNode*> references;
                CollectColumnReferences(&in_condition, references);
                for (PSParseNode* reference : references)
                {
                    // The built column is dropped: what counts is whether the lookup throws, which
                    // refuses the whole FROM list.
                    AEColumnBuilder::Build(*reference, in_scope);
                }
                // A condition must be returned, or Describe would add its "!nocond" suffix to the
                // join.
                return AEBooleanExprPtr(new AEBooleanTrue());
            };
            // The items live outside the captured code, so those built before a refusal survive it
            // and are still described below.
            const Failure failure = CaptureFailure([&] {
                for (std::uint32_t i = 0; i < list->GetChildCount(); ++i)
                {
                    const PSParseNode& item = *list->GetChild(i);
                    // The joined-table builder takes join nodes only and refuses a plain table
                    // name as an invalid parse tree, so the kind of item is decided first.
                    items.push_back(
                        IsJoinedTableNode(item) ? AEJoinedTableBuilder(scope, resolving).Build(item)
                                                : AETableRefBuilder::Build(item, scope));
                }
            });
            for (const AERelationalExprPtr& item : items)
            {
                out_items.push_back(Describe(*item));
            }
            return failure;
        }
    };

    TEST_F(JoinedTableBuilderTest, JoinsNestAndMarkTheirOperandsAndConditionsSeeOnlyTheirOperands)
    {
        struct Case
        {
            const char16_t* m_from;
            std::vector<std::string> m_items; // each FROM item, when built
            // Key of the expected refusal, or null when the list must build; m_items is compared
            // only in that case.
            const char* m_error;
        };
        // The refusal depends on how the unseen column is written: with "t, u JOIN v", t.a gives
        // MultiPartColNameNotBound, while a bare a gives ColumnNotFound. The table t is already
        // registered in the scope there, so these cases show that registration alone does not make
        // it visible to the condition.
        const Case cases[] = {
            {u"t JOIN u ON t.a = u.c", {"INNER(t,u)"}, nullptr},
            {u"t INNER JOIN u ON a = c", {"INNER(t,u)"}, nullptr},
            {u"t LEFT JOIN u ON a = c", {"LEFT(t*,u*)"}, nullptr},
            {u"t LEFT OUTER JOIN u ON a = c", {"LEFT(t*,u*)"}, nullptr},
            {u"t RIGHT OUTER JOIN u ON a = c", {"RIGHT(t*,u*)"}, nullptr},
            {u"t FULL JOIN u ON a = c", {"FULL(t*,u*)"}, nullptr},
            {u"t CROSS JOIN u", {"CROSS(t,u)"}, nullptr},
            // Joins chain down the left; the last condition sees every table before it.
            {u"t LEFT JOIN u ON t.a = u.c RIGHT JOIN v ON v.e = t.a", {"RIGHT(LEFT(t*,u*)*,v*)"}, nullptr},
            {u"t CROSS JOIN u FULL JOIN v ON c = e", {"FULL(CROSS(t,u)*,v*)"}, nullptr},
            {u"t JOIN (u FULL JOIN v ON u.c = v.e) ON t.a = v.e", {"INNER(t,FULL(u*,v*))"}, nullptr},
            {u"(t LEFT JOIN u ON a = c) JOIN v ON e = d", {"INNER(LEFT(t*,u*),v)"}, nullptr},
            // The escape adds nothing of its own.
            {u"{oj t LEFT OUTER JOIN u ON t.a = u.c}", {"LEFT(t*,u*)"}, nullptr},
            {u"v, {oj t FULL OUTER JOIN u ON a = c}", {"v", "FULL(t*,u*)"}, nullptr},
            {u"t x JOIN t y ON x.a = y.b", {"INNER(x,y)"}, nullptr},
            // A condition sees the operands of its own join, not other FROM items nor tables
            // joined after it.
            {u"t, u JOIN v ON t.a = v.e", {}, "MultiPartColNameNotBound"},
            {u"t, u JOIN v ON a = e", {}, "ColumnNotFound"},
            {u"t JOIN u ON t.a = v.e JOIN v ON c = e", {}, "MultiPartColNameNotBound"},
            {u"t JOIN (u JOIN v ON t.a = v.e) ON a = c", {}, "MultiPartColNameNotBound"},
            {u"t JOIN u ON z = c", {}, "ColumnNotFound"},
            // Operands are registered like any FROM item.
            {u"t CROSS JOIN t", {}, "TableOrCorNameNotUnique"},
            {u"t JOIN u t ON a = c", {}, "TableOrCorNameNotUnique"},
            {u"t JOIN nope ON a = a", {}, "TableOrViewNotFound"},
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(kelvo_wstring(c.m_from).GetAsUTF8());
            std::vector<std::string> items;
            const Failure failure = BuildFrom(c.m_from, items);
            // Checked apart from the key, so that an exception with an empty key cannot pass for
            // success.
            EXPECT_EQ(nullptr != c.m_error, failure.m_thrown);
            EXPECT_EQ((nullptr == c.m_error) ? "" : c.m_error, failure.m_keyOrText);
            if (nullptr == c.m_error)
            {
                EXPECT_EQ(c.m_items, items);
            }
        }
    }

    TEST_F(JoinedTableBuilderTest, AFailedConditionLeavesNoCurrentJoinBehind)
    {
        // A name that fails to resolve inside the condition ends the build with the lookup's own
        // key. The second half uses a scope that outlives the failure, so its state can be probed
        // afterwards.
        std::vector<std::string> items;
        const Failure failure = BuildFrom(u"t JOIN u ON nope = 1", items);
        EXPECT_EQ("ColumnNotFound", failure.m_keyOrText);

        const SharedPtr<AEQueryScope> scope(new AEQueryScope(Engine()));
        std::unique_ptr<PSRootParseNode> tree = KelvoTest::ParseText(Engine(), u"SELECT * FROM t JOIN u ON a = c");
        PSParseNode* join = FindNode(tree->GetRootNode(), PS_NT_INNER_JOIN);
        ASSERT_NE(nullptr, join);
        scope->SetCurrentClause(AE_QS_FROM);
        AEScopeLinksGuard clearLinks(*scope);
        // Throws something other than an engine error, so the cleanup is shown to hold for a
        // foreign exception, which must also reach the caller unchanged.
        const AEJoinConditionBuilder failing = [](PSParseNode&, const SharedPtr<AEQueryScope>&) -> AEBooleanExprPtr {
            throw std::runtime_error("condition failed");
        };
        EXPECT_THROW(AEJoinedTableBuilder(scope, failing).Build(*join), std::runtime_error);
        // Still in FROM, a name is looked up in the current join only: none is left behind.
        PSParseNode* reference = FindNode(join->GetChild(2), PS_NT_COLUMN_REFERENCE);
        ASSERT_NE(nullptr, reference);
        EXPECT_EQ("ColumnNotFound", CaptureFailure([&] { AEColumnBuilder::Build(*reference, scope); }).m_keyOrText);
    }

    TEST_F(JoinedTableBuilderTest, MalformedJoinsAreInvalidParseTrees)
    {
        const SharedPtr<AEQueryScope> scope(new AEQueryScope(Engine()));
        // Declared first and so destroyed last, because the nodes below hold pointers to it. By
        // itself it is the case of a node that is no join at all.
        PSNonTerminalParseNode tableName(PS_NT_TABLE_NAME);
        // One operand where a cross join needs two.
        PSNonTerminalParseNode crossWithOne(PS_NT_CROSS_JOIN);
        crossWithOne.AddChild(&tableName);
        // Two operands but no third child, which is where the condition belongs.
        PSNonTerminalParseNode joinWithTwo(PS_NT_LEFT_OUTER_JOIN);
        joinWithTwo.AddChild(&tableName);
        joinWithTwo.AddChild(&tableName);
        // The escape must wrap a join: this one wraps nothing, and the next wraps a bare table
        // name.
        PSNonTerminalParseNode emptyEscape(PS_NT_OUTER_JOIN_VT);
        PSNonTerminalParseNode escapeOfTable(PS_NT_OUTER_JOIN_VT);
        escapeOfTable.AddChild(&tableName);
        for (const PSParseNode* node : {static_cast<const PSParseNode*>(&tableName), static_cast<const PSParseNode*>(&crossWithOne),
                 static_cast<const PSParseNode*>(&joinWithTwo), static_cast<const PSParseNode*>(&emptyEscape),
                 static_cast<const PSParseNode*>(&escapeOfTable)})
        {
            EXPECT_EQ("InvalidParseTree", CaptureFailure([&] { AEJoinedTableBuilder(scope).Build(*node); }).m_keyOrText);
        }
        // The constructor itself refuses a null scope, before any Build call.
        EXPECT_EQ("InvalidArgument", CaptureFailure([] { AEJoinedTableBuilder(SharedPtr<AEQueryScope>()); }).m_keyOrText);
        EXPECT_EQ(AE_FULL_OUTER_JOIN, AEJoinedTableBuilder::TranslateJoinType(PS_NT_FULL_OUTER_JOIN));
        // A cross join has its own node type instead of a join type, so there is nothing to
        // translate it to.
        EXPECT_EQ("InvalidArgument",
            CaptureFailure([] { AEJoinedTableBuilder::TranslateJoinType(PS_NT_CROSS_JOIN); }).m_keyOrText);
    }

    // Here the conditions are built for real, as no resolving callback is passed in, and the
    // columns of the projection show what the joined tables offer to the select list.
    TEST_F(JoinedTableBuilderTest, JoinsBuildThroughTheStatementBuilder)
    {
        struct Case
        {
            const char16_t* m_text;
            std::string m_source; // the projection's operand
            // Output column names in select-list order; for "*" these are the left operand's
            // columns followed by the right operand's.
            std::vector<std::string> m_columns;
            const char* m_error;
        };
        // These joins need no condition. A comma in FROM also becomes a cross join, so "{oj t
        // CROSS JOIN u}, v" reads CROSS(CROSS(t,u),v).
        std::vector<Case> cases = {
            {u"SELECT * FROM t CROSS JOIN u", "CROSS(t,u)", {"a", "b", "c", "d"}, nullptr},
            {u"SELECT e, b FROM {oj t CROSS JOIN u}, v", "CROSS(CROSS(t,u),v)", {"e", "b"}, nullptr},
            {u"SELECT x.a, y.a FROM t x CROSS JOIN (t y CROSS JOIN v)", "CROSS(x,CROSS(y,v))", {"a", "a"}, nullptr},
            {u"SELECT a FROM t CROSS JOIN t", "", {}, "TableOrCorNameNotUnique"},
            {u"SELECT a FROM (SELECT * FROM t CROSS JOIN t) s", "", {}, "TableOrCorNameNotUnique"},
        };
        // These joins carry ON conditions. In the FULL JOIN case the outer condition may name e,
        // since v lies inside the bracketed right operand.
        cases.insert(cases.end(), {
            {u"SELECT * FROM t LEFT JOIN u ON t.a = u.c", "LEFT(t*,u*)", {"a", "b", "c", "d"}, nullptr},
            {u"SELECT e, a FROM t JOIN u ON a = c RIGHT JOIN v ON e = a", "RIGHT(INNER(t,u)*,v*)", {"e", "a"}, nullptr},
            {u"SELECT a FROM t FULL OUTER JOIN (u LEFT JOIN v ON c = e) ON a = e", "FULL(t*,LEFT(u*,v*)*)", {"a"}, nullptr},
            {u"SELECT c FROM {oj t LEFT OUTER JOIN u ON t.a = u.c AND u.d IS NULL}", "LEFT(t*,u*)", {"c"}, nullptr},
            // A condition of a nested query sees the enclosing query's columns.
            {u"SELECT a, (SELECT MAX(c) FROM u JOIN v ON c = e AND e = t.a) AS m FROM t", "t", {"a", "m"}, nullptr},
            {u"SELECT * FROM t, u JOIN v ON t.a = e", "", {}, "MultiPartColNameNotBound"},
            {u"SELECT * FROM t JOIN u ON nope = c", "", {}, "ColumnNotFound"},
        });
        for (const Case& c : cases)
        {
            SCOPED_TRACE(kelvo_wstring(c.m_text).GetAsUTF8());
            std::unique_ptr<AEStatement> statement;
            const Failure failure = KelvoTest::BuildStatement(Engine(), c.m_text, statement);
            EXPECT_EQ((nullptr == c.m_error) ? "" : c.m_error, failure.m_keyOrText);
            // A missing statement without an expected error has a refusal behind it that the check
            // above reports, so the loop can go on to the next case.
            if ((nullptr != c.m_error) || !statement)
            {
                continue;
            }
            // The statement's first child is the projection, and the projection's first child is
            // the relation built from FROM.
            const auto* project = dynamic_cast<const AERelationalExpr*>(statement->GetChild(0));
            ASSERT_NE(nullptr, project);
            ASSERT_EQ(AE_NT_RX_PROJECT, project->GetNodeType());
            EXPECT_EQ(c.m_source, Describe(*project->GetChild(0)));
            EXPECT_EQ(c.m_columns, KelvoTest::ColumnNames(*project));
        }
    }

    TEST_F(JoinedTableBuilderTest, TheLongestJoinChainTheParserTakesBuildsOnASmallStack)
    {
        // For 3 tables this gives "SELECT * FROM t x0 CROSS JOIN t x1 CROSS JOIN t x2". The
        // numbered names keep the repeated table from being refused as not unique.
        const auto chain = [](std::uint32_t in_tables) {
            std::u16string text = u"SELECT * FROM t x0";
            for (std::uint32_t i = 1; i < in_tables; ++i)
            {
                for (char digit : " CROSS JOIN t x" + std::to_string(i))
                {
                    // The characters are plain ASCII, so widening them one by one gives valid
                    // UTF-16.
                    text += static_cast<char16_t>(digit);
                }
            }
            return text;
        };
        // The limit is asked of the parser by parsing alone, so the test follows the parser if its
        // limit changes.
        const std::uint32_t tables = KelvoTest::LongestAccepted([&](std::uint32_t in_tables) {
            return !CaptureFailure([&] {
                        PSParser::Parse(Engine().GetStatement()->GetParentConnection(), kelvo_wstring(chain(in_tables).c_str()), false);
                    }).m_thrown;
        });
        // With fewer than two tables there would be no join to build.
        ASSERT_LT(1u, tables);
        const std::u16string text = chain(tables);
        KelvoTest::RunOnStack(KelvoTest::SMALL_STACK_BYTES, [&] {
            std::unique_ptr<AEStatement> statement;
            const Failure failure = KelvoTest::BuildStatement(Engine(), text.c_str(), statement);
            ASSERT_FALSE(failure.m_thrown) << failure.m_keyOrText;
            const AENode* node = statement->GetChild(0)->GetChild(0);
            std::uint32_t joins = 0;
            // Walks down the left operands in a loop, because Describe would recurse once per join
            // on this small stack. It stops at the table x0, so n tables must give n - 1 joins.
            while (AE_NT_RX_CROSSJOIN == node->GetNodeType())
            {
                ++joins;
                node = node->GetChild(0);
            }
            EXPECT_EQ(tables - 1, joins);
            // Freed while still on the small stack, so tearing down the deep tree is tested as
            // well as building it.
            statement.reset();
        });
    }
}
