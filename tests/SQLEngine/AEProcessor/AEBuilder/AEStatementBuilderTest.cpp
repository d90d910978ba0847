/*
 * Checks that SQL text read by the real parser becomes the expected algebra tree, or is refused
 * with the expected error key. Most tests fill the engine's m_tables, run a table of cases through
 * the fixture's helpers, and compare the built tree by its chain of node kinds, column names, sort
 * positions or a text dump. Some skip the parser and hand parse nodes or values straight to one
 * builder. The engine is shared by the builds of a test, so case rules and tables must be in place
 * before a text is built. The statement owns the tree, so pointers into it last no longer than the
 * statement.
 */
#include <algorithm>
#include <cctype>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "SQLEngine/AEProcessor/AEBuilder/AEQueryScope.h"
#include "SQLEngine/AEProcessor/AEBuilder/AEStatementBuilder.h"
#include "SQLEngine/AEProcessor/AEBuilder/Relational/AEQuerySpecBuilder.h"
#include "SQLEngine/AEProcessor/AEBuilder/Value/AEValueExprBuilder.h"
#include "SQLEngine/AEProcessor/AETree/AEStatement.h"
#include "SQLEngine/AEProcessor/AETree/Value/AELiteral.h"
#include "SQLEngine/AEProcessor/AETree/Value/AEParameter.h"
#include "SQLEngine/AEProcessor/AETree/Value/AERename.h"
#include "DSI/IQueryExecutor.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AERelationalExpr.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AENamedRelationalExpr.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AESetOperation.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AESubQuery.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AETableConstructor.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AEWithClause.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AESort.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AETop.h"
#include "DSI/IColumn.h"
#include "SQLEngine/DSIExt/DSIExtTestSupport.h"
#include "SQLEngine/Parser/PSFlagParseNode.h"
#include "SQLEngine/Parser/PSNonTerminalParseNode.h"
#include "SQLEngine/Parser/PSNonTerminalType.h"
#include "SQLEngine/Parser/PSParseNode.h"
#include "SQLEngine/Parser/PSParser.h"
#include "SQLEngine/Parser/PSRootParseNode.h"
#include "SQLEngine/Parser/PSGrammarActions.h"
#include "SmallStack.h"
#include "AEBuilderTestSupport.h"
#include "SQLEngine/AEProcessor/AEBuilder/AEQueryScope.h"
#include "SQLEngine/AEProcessor/AETree/AETreeWalker.h"
#include "SQLEngine/AEProcessor/AETree/AEValueList.h"
#include "SQLEngine/AEProcessor/AETree/AEValueExpr.h"
#include "Support/TypedDataWrapper/SqlTypeMetadata.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AEAggregate.h"
#include "SQLEngine/AEProcessor/AETree/Value/AEProxyColumn.h"

namespace
{
    using namespace Kelvo::SQLEngine;
    using Kelvo::Support::kelvo_wstring;
    using KelvoTest::CaptureFailure;
    using KelvoTest::Failure;

    /// The node kinds from the top down the left operands (through the body of a WITH) to the
    /// first projection.
    std::vector<AENodeType> LeftSpine(const AENode* in_top)
    {
        // The result is empty when the top is null or no relation. WITH over UNION over SELECT
        // gives three kinds: the scope, the union and the projection.
        std::vector<AENodeType> spine;
        // The cast gives null both for a null node and for a node that is no relation, so one test
        // ends the walk in either case. That is how a chain of VALUES rows ends: below a table
        // constructor stands no relation, so the constructor is the last kind recorded.
        for (const AENode* node = in_top; nullptr != dynamic_cast<const AERelationalExpr*>(node);)
        {
            spine.push_back(node->GetNodeType());
            // Stops after the projection is recorded, so what a SELECT reads from does not show in
            // the spine. SELECT * FROM (SELECT TOP 3 a FROM t) s therefore yields the outer
            // projection alone, although a TOP stands further down.
            if (AE_NT_RX_PROJECT == node->GetNodeType())
            {
                break;
            }
            // A WITH scope keeps its body as child 1, unlike the other relations walked here,
            // whose first operand is child 0. Taking child 0 there would leave the query's path
            // and the spine would miss the body.
            node = node->GetChild((AE_NT_RX_COMMON_TABLE_EXPR_SCOPE == node->GetNodeType()) ? 1 : 0);
        }
        return spine;
    }

    /// A SELECT and the names of its result columns, or the refusal it meets.
    struct SelectCase
    {
        // The pointer is borrowed. A text put together at run time must stay in a named string
        // until the check has run, as longSelect and longAlias do in the test of the wide table.
        const char16_t* m_text;
        std::vector<std::string> m_columns; // empty: refused with m_error
        const char* m_error;
    };

    // Holds the shared steps of the tests: parse, build, catch the refusal, and compare. The
    // helpers stack on each other: ExpectSelects and ExpectSortKeys go through ForEachBuilt, which
    // goes through BuildQueryOrRefusal, which goes through BuildKept. Calling Engine() after
    // m_engine.reset() gives a new engine with no tables from the old one.
    class StatementBuilderTest : public KelvoTest::EngineFixture
    {
    protected:
        /// Parses the text with the real parser and builds its statement.
        Failure BuildText(const char16_t* in_text)
        {
            std::unique_ptr<PSRootParseNode> tree =
                PSParser::Parse(Engine().GetStatement()->GetParentConnection(), kelvo_wstring(in_text), false);
            // This has to be an EXPECT: the fatal ASSERT macros return without a value, which does
            // not compile in a function that returns a Failure. The null check below therefore
            // does the early exit by hand.
            EXPECT_TRUE(tree && tree->GetRootNode()) << kelvo_wstring(in_text).GetAsUTF8();
            if (!tree || (nullptr == tree->GetRootNode()))
            {
                return Failure{};
            }
            // The built statement is a temporary that goes away inside the lambda, while the parse
            // tree is still there. A test that wants to look at the tree it built needs BuildKept
            // instead.
            return CaptureFailure([&] { AEStatementBuilder(&Engine()).Build(tree->GetRootNode()); });
        }

        /// Parses and builds the text and keeps the statement; the parse tree is gone before the
        /// statement is looked at, as after a prepare.
        Failure BuildKept(const char16_t* in_text, std::unique_ptr<AEStatement>& out_statement)
        {
            return KelvoTest::BuildStatement(Engine(), in_text, out_statement);
        }

        /// Builds the text. With in_error, expects that refusal and gives null; otherwise gives
        /// the relational expression of the built query (kept alive by out_statement).
        const AERelationalExpr* BuildQueryOrRefusal(
            const char16_t* in_text,
            const char* in_error,
            std::unique_ptr<AEStatement>& out_statement)
        {
            const Failure failure = BuildKept(in_text, out_statement);
            // A null in_error means the text must build. With an error given, both the throw and
            // its key are checked, so a text that builds after all fails the case instead of
            // passing unnoticed.
            if (nullptr != in_error)
            {
                EXPECT_TRUE(failure.m_thrown);
                EXPECT_EQ(in_error, failure.m_keyOrText);
                // Null comes back for an expected refusal as well as for a failed build, so a
                // caller has to look at its error field before it takes null for a failure.
                return nullptr;
            }
            EXPECT_FALSE(failure.m_thrown) << failure.m_keyOrText;
            // Three ways to have nothing to return: a throw, no statement, or a statement that is
            // not a query. ADD_FAILURE makes sure the last two are reported too, because callers
            // skip their checks on null without a word.
            if (failure.m_thrown || !out_statement || (AE_NT_STMT_QUERY != out_statement->GetNodeType()))
            {
                ADD_FAILURE() << "no query built";
                return nullptr;
            }
            // Child 0 of a query statement is its relation. The pointer is not owning and dangles
            // once out_statement is reset or assigned again.
            return dynamic_cast<const AERelationalExpr*>(out_statement->GetChild(0));
        }

        /// A sorted SELECT's key positions and the columns under its sort, or its refusal.
        struct SortKeysCase
        {
            const char16_t* m_text;
            // Positions count from 0 in the columns under the sort, in the order the keys are
            // written. SELECT c1 FROM w ORDER BY c3, C1 gives {1, 0}: c1 is item 0, and c3, being
            // no item, is appended behind it as column 1.
            std::vector<std::uint16_t> m_keys;
            std::uint16_t m_sortedColumns; // under the sort, hidden keys included
            const char* m_error;
        };

        template <std::size_t N>
        void ExpectSortKeys(const SortKeysCase (&in_cases)[N])
        {
            // Taking the array by reference lets the cases stay a plain local array whose size the
            // compiler deduces. The check itself runs once for a case that was built; refusals are
            // settled in ForEachBuilt before it is reached.
            ForEachBuilt(in_cases, [&](const SortKeysCase& c, const AERelationalExpr& top) {
                const auto* sort = dynamic_cast<const AESort*>(&top);
                // A fatal failure in this lambda returns from the lambda, not from the test, so
                // the remaining cases still run.
                ASSERT_NE(nullptr, sort);
                std::vector<std::uint16_t> keys;
                for (const AESortSpec& spec : sort->GetSortSpecs())
                {
                    keys.push_back(spec.m_columnNumber);
                }
                EXPECT_EQ(c.m_keys, keys);
                // The count is read from the relation below the sort because the sort itself shows
                // just the select list. With one item and one hidden key the child has 2 columns
                // while the sort shows 1.
                EXPECT_EQ(c.m_sortedColumns, dynamic_cast<const AERelationalExpr*>(sort->GetChild(0))->GetColumnCount());
            });
        }

        /// A text built under the connection's rules for plain and quoted names, and its
        /// columns or its refusal.
        struct CaseRulesCase
        {
            std::uint16_t m_identifierCase; // 3: stored as written (case-sensitive), 4: mixed case
            std::uint16_t m_quotedCase;     // the same for quoted names
            const char16_t* m_text;
            std::vector<std::string> m_columns;
            const char* m_error;
        };

        /// Builds each case under its rules over a table t of the columns.
        template <std::size_t N>
        void ExpectUnderCaseRules(const CaseRulesCase (&in_cases)[N], const std::vector<KelvoTest::TestColumnSpec>& in_table)
        {
            for (const CaseRulesCase& c : in_cases)
            {
                SCOPED_TRACE(std::to_string(c.m_identifierCase) + std::to_string(c.m_quotedCase) + " " + kelvo_wstring(c.m_text).GetAsUTF8());
                // The scopes take the rules from the engine's context, made afresh for each case.
                m_engine.reset();
                // The properties are set between dropping the old engine and the next call of
                // Engine(), so the new engine starts under them. Set after that call, a rule could
                // come too late for a context that has already read it.
                SetConnectionProperty(
                    Kelvo::DSI::DSI_CONN_IDENTIFIER_CASE,
                    Kelvo::Support::AttributeData::MakeNewUInt16AttributeData(c.m_identifierCase));
                SetConnectionProperty(
                    Kelvo::DSI::DSI_CONN_QUOTED_IDENTIFIER_CASE,
                    Kelvo::Support::AttributeData::MakeNewUInt16AttributeData(c.m_quotedCase));
                // Tables belong to the engine, so the ones registered for the previous case went
                // with it and have to be registered again.
                Engine().m_tables["t"] = in_table;
                // Declared inside the loop so that the statement is gone before the next pass
                // resets the engine it was built with.
                std::unique_ptr<AEStatement> statement;
                const AERelationalExpr* top = BuildQueryOrRefusal(c.m_text, c.m_error, statement);
                if ((nullptr == c.m_error) && (nullptr != top))
                {
                    EXPECT_EQ(c.m_columns, ColumnNames(*top));
                }
            }
        }

        /// Builds each case's text and hands every built query to the check; a case with an
        /// error must meet that refusal instead.
        template <typename TCases, typename TCheck>
        void ForEachBuilt(const TCases& in_cases, TCheck in_check)
        {
            // Works for a case type of any shape as long as it has m_text and m_error, which is
            // why tests can declare their own local Case with further fields. The check gets the
            // whole case back together with the root relation.
            for (const auto& c : in_cases)
            {
                SCOPED_TRACE(kelvo_wstring(c.m_text).GetAsUTF8());
                std::unique_ptr<AEStatement> statement;
                const AERelationalExpr* top = BuildQueryOrRefusal(c.m_text, c.m_error, statement);
                // Without an error, a null top has already been reported as a failure, so it is
                // passed over here and the check may take its reference for granted.
                if ((nullptr == c.m_error) && (nullptr != top))
                {
                    in_check(c, *top);
                }
            }
        }

        /// Each SELECT builds a relation of the given kind (a projection unless told) with the
        /// case's column names, or meets its refusal.
        void ExpectSelects(const std::vector<SelectCase>& in_cases, AENodeType in_topKind = AE_NT_RX_PROJECT)
        {
            // The kind is compared at the root alone. SELECTs under a WITH or an ORDER BY have
            // another root, so they need a call of their own with that kind.
            ForEachBuilt(in_cases, [&](const SelectCase& c, const AERelationalExpr& in_top) {
                EXPECT_EQ(in_topKind, in_top.GetNodeType());
                EXPECT_EQ(c.m_columns, ColumnNames(in_top));
            });
        }

        static std::vector<std::string> ColumnNames(const AERelationalExpr& in_relation)
        {
            return KelvoTest::ColumnNames(in_relation);
        }
    };

    // The texts have to parse, since BuildText expects a tree; the refusal is the builder's own.
    // It is an InvalidOperation whose first parameter names the operation, which sets it apart
    // from the InvalidParseTree that a malformed tree gets.
    TEST_F(StatementBuilderTest, StatementKindsTheEngineNeverRunsAreInvalidOperations)
    {
        struct Case
        {
            const char16_t* m_text;
            const char* m_operation;
        };
        const Case cases[] = {
            {u"ALTER TABLE t ADD c INTEGER", "VisitNonTerminalParseNode"},
            {u"CREATE VIEW v AS SELECT a FROM t", "VisitNonTerminalParseNode"},
            {u"DROP VIEW v CASCADE", "VisitNonTerminalParseNode"},
            {u"GRANT SELECT ON t TO PUBLIC", "VisitNonTerminalParseNode"},
            {u"REVOKE SELECT ON t FROM PUBLIC RESTRICT", "VisitNonTerminalParseNode"},
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(kelvo_wstring(c.m_text).GetAsUTF8());
            const Failure failure = BuildText(c.m_text);
            ASSERT_TRUE(failure.m_thrown);
            EXPECT_EQ("InvalidOperation", failure.m_keyOrText);
            // Fatal, because front() on an empty vector is undefined and the next line calls it.
            ASSERT_FALSE(failure.m_parameters.empty());
            EXPECT_EQ(c.m_operation, failure.m_parameters.front());
        }
    }

    TEST_F(StatementBuilderTest, PlainSelectsBuildProjectionsOverTheirTables)
    {
        Engine().m_tables["t"] = {{u"a", SQL_INTEGER}, {u"b", SQL_INTEGER}};
        Engine().m_tables["u"] = {{u"c", SQL_INTEGER}, {u"d", SQL_INTEGER}};
        Engine().m_tables["Mixed Tab"] = {{u"Col", SQL_INTEGER}, {u"col2", SQL_INTEGER}};
        // Result names are the declared ones, not the written ones: COL2 shows as col2. Made-up
        // names count just the items without a name, so 1, B, 2 AS two, -3 gives EXPR_1, b, two,
        // EXPR_2; the alias and the column use up no number. Plain names fold here while quoted
        // ones must match exactly, so "col" does not find Col.
        ExpectSelects({
            {u"SELECT * FROM t, u", {"a", "b", "c", "d"}, nullptr},
            {u"SELECT * FROM u, t", {"c", "d", "a", "b"}, nullptr},
            {u"SELECT u.*, a FROM t, u", {"c", "d", "a"}, nullptr},
            {u"SELECT b, a FROM t", {"b", "a"}, nullptr},
            {u"SELECT x.b FROM t x", {"b"}, nullptr},
            {u"SELECT 1, B, 2 AS two, -3 FROM t", {"EXPR_1", "b", "two", "EXPR_2"}, nullptr},
            {u"SELECT ? FROM t", {"EXPR_1"}, nullptr},
            // An alias renames the value; the renamed column is known only by its alias.
            {u"SELECT a AS z FROM t", {"z"}, nullptr},
            {u"SELECT a AS z, t.a, b \"Q z\" FROM t", {"z", "a", "Q z"}, nullptr},
            {u"SELECT s.z FROM (SELECT a AS z FROM t) s", {"z"}, nullptr},
            {u"SELECT s.a FROM (SELECT a AS z FROM t) s", {}, "MultiPartColNameNotBound"},
            {u"SELECT \"Col\", COL2 FROM \"Mixed Tab\"", {"Col", "col2"}, nullptr},
            {u"SELECT m.\"Col\" FROM \"Mixed Tab\" m", {"Col"}, nullptr},
            {u"SELECT \"col\" FROM \"Mixed Tab\"", {}, "ColumnNotFound"},
            {u"SELECT a FROM t, t", {}, "TableOrCorNameNotUnique"},
            {u"SELECT a FROM t x, u x", {}, "TableOrCorNameNotUnique"},
            {u"SELECT a FROM nope", {}, "TableOrViewNotFound"},
            {u"SELECT t.a FROM t x", {}, "MultiPartColNameNotBound"},
            {u"SELECT w.* FROM t", {}, "InvalidColumnPrefix"},
            {u"SELECT a FROM t GROUP BY a", {"a"}, nullptr},
            {u"SELECT a FROM t WHERE a = 1", {"a"}, nullptr},
            {u"SELECT a FROM (SELECT a FROM t) s", {"a"}, nullptr},
            {u"SELECT 1", {"EXPR_1"}, nullptr},
        });
    }

    TEST_F(StatementBuilderTest, ValuesRowsChainAsUnionsAndNameTheirColumns)
    {
        struct Case
        {
            const char16_t* m_text;
            std::vector<AENodeType> m_leftSpine; // node kinds from the top down the left operands
            std::vector<std::string> m_columns;
            const char* m_error;
        };
        // Each further row wraps what is there in a new union. Three rows become UNION(UNION(row
        // 1, row 2), row 3), so the left spine shows two unions before the first constructor. A
        // row with too few and a row with too many values are both refused, whichever row comes
        // first.
        const Case cases[] = {
            {u"VALUES (1, 'a'), (2, 'b')", {AE_NT_RX_UNION, AE_NT_RX_TABLE_CONSTRUCTOR}, {"EXPR_1", "EXPR_2"}, nullptr},
            {u"VALUES (7)", {AE_NT_RX_TABLE_CONSTRUCTOR}, {"EXPR_1"}, nullptr},
            // Rows 1 and 2 form the innermost union.
            {u"VALUES (1, 2), (3, 4), (5, 6)",
             {AE_NT_RX_UNION, AE_NT_RX_UNION, AE_NT_RX_TABLE_CONSTRUCTOR},
             {"EXPR_1", "EXPR_2"},
             nullptr},
            {u"VALUES (?, -1), (2, ?)", {AE_NT_RX_UNION, AE_NT_RX_TABLE_CONSTRUCTOR}, {"EXPR_1", "EXPR_2"}, nullptr},
            {u"VALUES (1, 2), (3)", {}, {}, "TableValueConstructorRowsInconsistentCardinality"},
            {u"VALUES (1), (2, 3)", {}, {}, "TableValueConstructorRowsInconsistentCardinality"},
        };
        ForEachBuilt(cases, [&](const Case& c, const AERelationalExpr& top) {
            EXPECT_EQ(c.m_leftSpine, LeftSpine(&top));
            EXPECT_EQ(c.m_columns, ColumnNames(top));
            // Runs over refused cases too little to matter: a refused text does not reach this
            // check, so the columns compared here are those of a built relation with generated
            // names.
            for (std::uint16_t i = 0; i < top.GetColumnCount(); ++i)
            {
                // The label follows the generated name.
                EXPECT_EQ(top.GetColumn(i)->GetName().GetAsUTF8(), top.GetColumn(i)->GetLabel().GetAsUTF8());
            }
        });
    }

    TEST_F(StatementBuilderTest, DerivedTablesBuildInTheirOwnScope)
    {
        Engine().m_tables["t"] = {{u"a", SQL_INTEGER}, {u"b", SQL_INTEGER}};
        Engine().m_tables["u"] = {{u"c", SQL_INTEGER}};
        // A derived table shows just its result columns, so an inner table's name or a column
        // renamed away cannot be used outside. Its column list renames by position and must cover
        // the whole width: (x, y) over a, b lets y mean b, while (x) over two columns is refused.
        // An ORDER BY inside is taken when TOP or LIMIT makes the order choose rows, and refused
        // otherwise.
        ExpectSelects({
            {u"SELECT s.b, a FROM (SELECT b, a FROM t) s", {"b", "a"}, nullptr},
            {u"SELECT * FROM u, (SELECT a, 5 FROM t) s", {"c", "a", "EXPR_1"}, nullptr},
            {u"SELECT s.* FROM (SELECT * FROM (SELECT b FROM t) i) s", {"b"}, nullptr},
            {u"SELECT c FROM (SELECT a FROM t) s, u", {"c"}, nullptr},
            // The inner tables are not visible outside the derived table.
            {u"SELECT t.a FROM (SELECT a FROM t) s", {}, "MultiPartColNameNotBound"},
            {u"SELECT a FROM (SELECT a FROM t) s, t", {}, "NonUniqueColRef"},
            {u"SELECT a FROM (SELECT a FROM t) t, t", {}, "TableOrCorNameNotUnique"},
            {u"SELECT a FROM (SELECT a FROM t ORDER BY a) s", {}, "OrderByInSubQueryWithoutTop"},
            {u"SELECT a FROM (SELECT TOP 3 a FROM t ORDER BY a) s", {"a"}, nullptr},
            {u"SELECT a FROM (SELECT a FROM t ORDER BY b LIMIT 3) s", {"a"}, nullptr},
            {u"SELECT a FROM (SELECT a FROM t UNION SELECT c FROM u) s", {"a"}, nullptr},
            // The rows of a set operation are called what its first operand shows.
            {u"SELECT z FROM (SELECT a AS z, 1 FROM t EXCEPT SELECT c, c FROM u) s", {"z"}, nullptr},
            {u"SELECT EXPR_1 FROM (SELECT a AS z, 1 FROM t EXCEPT SELECT c, c FROM u) s", {"EXPR_1"}, nullptr},
            {u"SELECT * FROM (SELECT a AS z, 1 FROM t EXCEPT SELECT c, c FROM u) s", {"z", "EXPR_1"}, nullptr},
            {u"SELECT s.a FROM (SELECT a FROM t) s", {"a"}, nullptr},
            {u"SELECT s.z FROM (SELECT a AS z FROM t) s", {"z"}, nullptr},
            {u"SELECT y, x FROM (SELECT a, b FROM t) s (x, y)", {"y", "x"}, nullptr},
            {u"SELECT s.x FROM (SELECT a FROM t) s (x)", {"x"}, nullptr},
            {u"SELECT a FROM (SELECT a FROM t) s (x)", {}, "ColumnNotFound"},
            {u"SELECT * FROM (SELECT a, b FROM t) s (x)", {}, "CorrelationSpecInvalidNumColumns"},
            {u"SELECT q FROM t x (p, q)", {"q"}, nullptr},
            {u"SELECT * FROM (VALUES (1, 'z'), (2, 'y')) v (n, s)", {"n", "s"}, nullptr},
            // Unnamed VALUES columns need names from a column list.
            {u"SELECT * FROM (VALUES (1, 2)) v", {}, "NoColumnNameSpecified"},
            {u"SELECT * FROM (WITH w AS (SELECT a FROM t) SELECT a FROM w) s", {"a"}, nullptr},
        });
    }

    // The name is made up while building, so the test can check its form but not its value: 30
    // characters, a capital first, then capitals and digits. Both rounds build the same text on
    // the same engine, so a name derived from the text alone would come out equal and fail the
    // last check.
    TEST_F(StatementBuilderTest, AnUnnamedDerivedTableGetsAGeneratedName)
    {
        Engine().m_tables["t"] = {{u"a", SQL_INTEGER}};
        std::string names[2];
        for (std::string& name : names)
        {
            std::unique_ptr<AEStatement> statement;
            const Failure failure = BuildKept(u"SELECT * FROM (SELECT a FROM t)", statement);
            ASSERT_FALSE(failure.m_thrown) << failure.m_keyOrText;
            const AENode* project = statement->GetChild(0);
            ASSERT_EQ(AE_NT_RX_PROJECT, project->GetNodeType());
            // The projection's child 0 is what the SELECT reads from. The correlation name is on
            // the named relation type, hence the cast before the name can be read.
            const auto* derived = dynamic_cast<const AENamedRelationalExpr*>(project->GetChild(0));
            ASSERT_NE(nullptr, derived);
            EXPECT_EQ(AE_NT_RX_SUBQUERY, derived->GetNodeType());
            name = derived->GetCorrelationName().GetAsUTF8();
            // Fatal, so that name[0] below is read from a string known to have characters.
            ASSERT_EQ(30u, name.size());
            // The cast to unsigned char is needed because std::isupper and std::isdigit are
            // undefined for negative values, which a plain char may hold.
            EXPECT_TRUE(std::isupper(static_cast<unsigned char>(name[0]))) << name;
            for (char ch : name)
            {
                EXPECT_TRUE(std::isdigit(static_cast<unsigned char>(ch)) || std::isupper(static_cast<unsigned char>(ch))) << name;
            }
        }
        // Two unnamed derived tables never share a name.
        EXPECT_NE(names[0], names[1]);
    }

    TEST_F(StatementBuilderTest, PrepareBuildsAPlainSelect)
    {
        // The executor's result factory is the test one; the statement comes from the builder.
        KelvoTest::FactoryScript script;
        // The script is declared first, so it outlives the scoped factory that refers to it;
        // locals are destroyed in reverse order.
        KelvoTest::ScopedResultFactory factory(script);
        Engine().m_tables["t"] = {{u"a", SQL_INTEGER}, {u"b", SQL_INTEGER}};
        std::unique_ptr<Kelvo::DSI::IQueryExecutor> executor;
        const Failure failure =
            CaptureFailure([&] { executor = Engine().Prepare(kelvo_wstring(u"SELECT b, ? FROM t"), false); });
        EXPECT_FALSE(failure.m_thrown) << failure.m_keyOrText;
        EXPECT_TRUE(executor);
        // The question mark must have been registered with the engine's context during Prepare.
        // The size is checked fatally because the next line reads front(). Parameter numbers start
        // at 1.
        ASSERT_EQ(1U, Engine().GetContext()->GetParameters().size());
        EXPECT_EQ(1, Engine().GetContext()->GetParameters().front()->GetParameterNumber());
        // Lets the first executor go before the engine prepares again. Otherwise it would live on
        // until the second result is assigned over it, and a stale executor could also make the
        // later check for a non-null one pass.
        executor.reset();
        // CASE forms build too.
        const Failure caseFailure =
            CaptureFailure([&] { executor = Engine().Prepare(kelvo_wstring(u"SELECT CASE WHEN a = 1 THEN 1 END FROM t"), false); });
        EXPECT_FALSE(caseFailure.m_thrown) << caseFailure.m_keyOrText;
        EXPECT_TRUE(executor);
    }

    TEST_F(StatementBuilderTest, MalformedTreesAreInvalidParseTrees)
    {
        struct Case
        {
            const char* m_name;
            // Read together with m_twoChildren below: 0, 1 or 2 sort lists go under the ORDER BY
            // node, and -1 turns that node into a GROUP BY that holds one list. The last case has
            // a well-formed ORDER BY that is simply not attached to the statement.
            std::int32_t m_orderByChildren; // -1: the second child is no ORDER BY
            bool m_twoChildren;
        };
        const Case cases[] = {
            {"ORDER BY with two sort lists", 2, true},
            {"ORDER BY without a sort list", 0, true},
            {"second child is no ORDER BY", -1, true},
            {"no ORDER BY at all", 1, false},
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.m_name);
            // The nodes are locals and are linked by address, so a parent must not delete its
            // children. They are made anew for each case, because a node keeps the children added
            // to it.
            PSNonTerminalParseNode top(PS_NT_TOP_LEVEL_SELECT_STATEMENT);
            PSNonTerminalParseNode query(PS_NT_SELECT_STATEMENT);
            PSNonTerminalParseNode orderBy((c.m_orderByChildren < 0) ? PS_NT_GROUP_BY : PS_NT_ORDER_BY);
            PSNonTerminalParseNode list1(PS_NT_SORT_SPECIFICATION_LIST);
            PSNonTerminalParseNode list2(PS_NT_SORT_SPECIFICATION_LIST);
            // True for -1 as well, so the GROUP BY node carries a sort list and differs from a
            // good second child in its kind alone.
            if (c.m_orderByChildren != 0)
            {
                orderBy.AddChild(&list1);
            }
            if (c.m_orderByChildren == 2)
            {
                orderBy.AddChild(&list2);
            }
            top.AddChild(&query);
            if (c.m_twoChildren)
            {
                top.AddChild(&orderBy);
            }
            const Failure failure =
                CaptureFailure([&] { AEStatementBuilder(&Engine()).Build(&top); });
            ASSERT_TRUE(failure.m_thrown);
            EXPECT_EQ("InvalidParseTree", failure.m_keyOrText);
        }

        // Unknown statement kinds and terminal nodes at the top are invalid parse trees too.
        PSNonTerminalParseNode column(PS_NT_COLUMN_REFERENCE);
        // Neither call stores its result: an empty key would mean that nothing was thrown, so
        // comparing the key is enough to prove the refusal.
        EXPECT_EQ("InvalidParseTree", CaptureFailure([&] { AEStatementBuilder(&Engine()).Build(&column); }).m_keyOrText);
        PSLiteralParseNode literal(kelvo_wstring(u"1"), 0);
        EXPECT_EQ("InvalidParseTree", CaptureFailure([&] { AEStatementBuilder(&Engine()).Build(&literal); }).m_keyOrText);
    }

    TEST_F(StatementBuilderTest, NullEngineOrNodeIsAnInvalidArgument)
    {
        // Build is not called here, so a null engine has to be refused by the constructor. A null
        // node, in the second check, is refused by Build on a builder that was made in the normal
        // way.
        EXPECT_EQ(
            "InvalidArgument", CaptureFailure(
                                   []
                                   {
                                       AEStatementBuilder builder(nullptr);
                                   })
                                   .m_keyOrText);
        EXPECT_EQ(
            "InvalidArgument", CaptureFailure(
                                   [&]
                                   {
                                       AEStatementBuilder(&Engine()).Build(nullptr);
                                   })
                                   .m_keyOrText);
    }
    TEST_F(StatementBuilderTest, SetOperationsCheckTheirOperandsAndChainDownTheLeft)
    {
        Engine().m_tables["t"] = {{u"a", SQL_INTEGER}, {u"b", SQL_INTEGER}};
        // The column d is a date so that a union with the integer a meets the type check, while c
        // pairs with a and b. The names of t and u do not overlap, which shows that an operand
        // cannot see the other one's columns.
        Engine().m_tables["u"] = {{u"c", SQL_INTEGER}, {u"d", SQL_TYPE_DATE}};
        struct Case
        {
            const char16_t* m_text;
            std::vector<AENodeType> m_leftSpine; // node kinds from the top down the left operands
            bool m_isAll;                        // of the top operation
            std::vector<std::string> m_columns;
            const char* m_error;
        };
        // Result columns are named by the first operand: a AS z UNION a gives z. Operations
        // written one after the other nest to the left, so a UNION c EXCEPT b is EXCEPT(UNION(a,
        // c), b) and its spine reads EXCEPT, UNION, PROJECT. The ALL flag belongs to the top
        // operation.
        const Case cases[] = {
            {u"SELECT a FROM t UNION SELECT c FROM u", {AE_NT_RX_UNION, AE_NT_RX_PROJECT}, false, {"a"}, nullptr},
            {u"SELECT a FROM t UNION DISTINCT SELECT c FROM u",
             {AE_NT_RX_UNION, AE_NT_RX_PROJECT},
             false,
             {"a"},
             nullptr},
            {u"SELECT a, b FROM t UNION ALL SELECT c, c FROM u",
             {AE_NT_RX_UNION, AE_NT_RX_PROJECT},
             true,
             {"a", "b"},
             nullptr},
            {u"SELECT c FROM u EXCEPT SELECT a FROM t", {AE_NT_RX_EXCEPT, AE_NT_RX_PROJECT}, false, {"c"}, nullptr},
            {u"SELECT c FROM u EXCEPT ALL SELECT a FROM t", {AE_NT_RX_EXCEPT, AE_NT_RX_PROJECT}, true, {"c"}, nullptr},
            {u"SELECT b FROM t INTERSECT SELECT c FROM u",
             {AE_NT_RX_INTERSECT, AE_NT_RX_PROJECT},
             false,
             {"b"},
             nullptr},
            {u"SELECT b FROM t INTERSECT ALL SELECT c FROM u",
             {AE_NT_RX_INTERSECT, AE_NT_RX_PROJECT},
             true,
             {"b"},
             nullptr},
            // The first operands meet innermost.
            {u"SELECT a FROM t UNION SELECT c FROM u EXCEPT SELECT b FROM t",
             {AE_NT_RX_EXCEPT, AE_NT_RX_UNION, AE_NT_RX_PROJECT},
             false,
             {"a"},
             nullptr},
            {u"SELECT a FROM t UNION VALUES (1)", {AE_NT_RX_UNION, AE_NT_RX_PROJECT}, false, {"a"}, nullptr},
            // A parameter takes its type once the operation around it is whole.
            {u"SELECT ? FROM t UNION SELECT a FROM t", {AE_NT_RX_UNION, AE_NT_RX_PROJECT}, false, {"EXPR_1"}, nullptr},
            {u"SELECT 1 FROM t UNION SELECT a FROM t", {AE_NT_RX_UNION, AE_NT_RX_PROJECT}, false, {"EXPR_1"}, nullptr},
            {u"SELECT a + 1 FROM t UNION SELECT a FROM t", {AE_NT_RX_UNION, AE_NT_RX_PROJECT}, false, {"EXPR_1"}, nullptr},
            {u"SELECT a AS z, b FROM t UNION SELECT a, b FROM t", {AE_NT_RX_UNION, AE_NT_RX_PROJECT}, false, {"z", "b"}, nullptr},
            {u"SELECT a FROM t UNION SELECT ? FROM t", {AE_NT_RX_UNION, AE_NT_RX_PROJECT}, false, {"a"}, nullptr},
            {u"SELECT a, b FROM t UNION SELECT c FROM u", {}, false, {}, "InvalidNumberColumnsSet"},
            {u"SELECT a FROM t INTERSECT SELECT c, c FROM u", {}, false, {}, "InvalidNumberColumnsSet"},
            {u"SELECT a FROM t UNION SELECT d FROM u", {}, false, {}, "IncompatibleSetColumnTypes"},
            // Each operand resolves in its own scope.
            {u"SELECT a FROM t UNION SELECT a FROM u", {}, false, {}, "ColumnNotFound"},
            {u"SELECT a FROM t UNION SELECT t.a FROM u", {}, false, {}, "MultiPartColNameNotBound"},
        };
        ForEachBuilt(cases, [&](const Case& c, const AERelationalExpr& top) {
            EXPECT_EQ(c.m_leftSpine, LeftSpine(&top));
            const auto* operation = dynamic_cast<const AESetOperation*>(&top);
            // Must come before the ALL flag is read through the pointer. On failure it leaves this
            // case's check and the loop goes on with the next text.
            ASSERT_NE(nullptr, operation);
            EXPECT_EQ(c.m_isAll, operation->IsAllOptPresent());
            EXPECT_EQ(c.m_columns, ColumnNames(top));
        });
    }

    TEST_F(StatementBuilderTest, WithDefinitionsAreSeenByLaterDefinitionsAndTheBody)
    {
        // No table is called w, w1 or w2, so a definition that is out of sight cannot be mistaken
        // for a table and must end in TableOrViewNotFound. The one name in both worlds is t: there
        // the definition has to win, which the result column c proves, since the table t has no
        // such column.
        Engine().m_tables["t"] = {{u"a", SQL_INTEGER}, {u"b", SQL_INTEGER}};
        Engine().m_tables["u"] = {{u"c", SQL_INTEGER}};
        // The built queries have a WITH scope at the root in place of a projection, hence the kind
        // passed at the end. Definitions become visible in written order, so w2 sees w1 but w1
        // does not see w2, and a definition does not see itself.
        ExpectSelects(
            {
                {u"WITH w AS (SELECT a FROM t) SELECT a FROM w", {"a"}, nullptr},
                {u"WITH w1 AS (SELECT a FROM t), w2 AS (SELECT a AS z FROM w1) SELECT * FROM w2", {"z"}, nullptr},
                {u"WITH w (x, y) AS (SELECT a, b FROM t) SELECT y, w.x FROM w", {"y", "x"}, nullptr},
                {u"WITH w AS (SELECT a FROM t) SELECT k.a FROM w k", {"a"}, nullptr},
                // A definition shadows a table of the same name; a later one is not seen yet.
                {u"WITH t AS (SELECT c FROM u) SELECT * FROM t", {"c"}, nullptr},
            // Every operand of the body sees the definitions.
            {u"WITH w AS (SELECT a FROM t) SELECT a FROM w UNION SELECT a FROM w INTERSECT SELECT a FROM w", {"a"}, nullptr},
                {u"WITH w1 AS (SELECT a FROM w2), w2 AS (SELECT a FROM t) SELECT * FROM w1", {}, "TableOrViewNotFound"},
                {u"WITH w AS (SELECT a FROM w) SELECT * FROM w", {}, "TableOrViewNotFound"},
                {u"WITH w AS (SELECT a FROM t), w AS (SELECT c FROM u) SELECT * FROM w",
                 {},
                 "CteNameNotUniqueWithinWithClause"},
                {u"WITH w (x) AS (SELECT a, b FROM t) SELECT * FROM w", {}, "CorrelationSpecInvalidNumColumns"},
                {u"WITH RECURSIVE w AS (SELECT a FROM t) SELECT * FROM w", {}, "RecursiveWithClauseNotSupported"},
                // The definitions are not seen after the statement that has them.
                {u"SELECT * FROM (WITH w AS (SELECT a FROM t) SELECT a FROM w) s, w", {}, "TableOrViewNotFound"},
                {u"WITH w AS (SELECT a FROM t) SELECT a FROM w UNION SELECT c FROM w2", {}, "TableOrViewNotFound"},
            },
            AE_NT_RX_COMMON_TABLE_EXPR_SCOPE);
    }

    TEST_F(StatementBuilderTest, WithNamesFollowTheConnectionsCaseRules)
    {
        using Case = CaseRulesCase;
        // The two definitions differ in case alone and select different columns, so the result's
        // column name tells which one was matched: a for the definition a, b for the definition A.
        const char16_t* const twoNames = u"WITH a AS (SELECT a FROM t), A AS (SELECT b FROM t) SELECT * FROM ";
        // Both strings are kept in locals because the cases hold just their c_str() pointers.
        const std::u16string lower = std::u16string(twoNames) + u"a";
        const std::u16string upper = std::u16string(twoNames) + u"A";
        // Under rule 3 the names a and A are two definitions and each reference finds its own.
        // Under rule 4 a reference fits both, and the refusal comes from that reference as
        // TableRefMatchesMultipleCtes, not from the WITH list as a duplicate name.
        const Case cases[] = {
            {3, 3, lower.c_str(), {"a"}, nullptr},
            {3, 3, upper.c_str(), {"b"}, nullptr},
            {4, 3, lower.c_str(), {}, "TableRefMatchesMultipleCtes"},
            {4, 3, u"WITH w AS (SELECT a FROM t) SELECT * FROM W", {"a"}, nullptr},
            {3, 3, u"WITH w AS (SELECT a FROM t) SELECT * FROM W", {}, "TableOrViewNotFound"},
            // A quoted reference follows the quoted rule.
            {4, 3, u"WITH w AS (SELECT a FROM t) SELECT * FROM \"W\"", {}, "TableOrViewNotFound"},
            {3, 4, u"WITH w AS (SELECT a FROM t) SELECT * FROM \"W\"", {"a"}, nullptr},
            {3, 3, u"WITH \"W\" AS (SELECT a FROM t) SELECT * FROM \"W\"", {"a"}, nullptr},
        };
        ExpectUnderCaseRules(cases, {{u"a", SQL_INTEGER}, {u"b", SQL_INTEGER}});
    }

    TEST_F(StatementBuilderTest, SelectListNamesFollowThePlainAndTheQuotedRuleOfTheirOwn)
    {
        // Plain and quoted names under different rules, in a select list of one table after a
        // WHERE clause or an item has looked names up before, or as its first look-up.
        using Case = CaseRulesCase;
        // The table has the columns a and B. Under 3, 4 plain names must match exactly while
        // quoted ones fold, so a, "b", "A" gives a, B, a. Under 4, 3 it is the other way round, so
        // A, "B", b gives a, B, B. The names shown are the declared ones, whatever the spelling of
        // the reference.
        const Case cases[] = {
            {3, 4, u"SELECT a, \"b\", \"A\" FROM t WHERE a = 1", {"a", "B", "a"}, nullptr},
            {3, 4, u"SELECT a, \"b\" FROM t", {"a", "B"}, nullptr},
            {3, 4, u"SELECT a, b FROM t WHERE a = 1", {}, "ColumnNotFound"},
            {3, 4, u"SELECT \"B\", A FROM t", {}, "ColumnNotFound"},
            {4, 3, u"SELECT A, \"B\", b FROM t WHERE A = 1", {"a", "B", "B"}, nullptr},
            {4, 3, u"SELECT b, \"a\" FROM t", {"B", "a"}, nullptr},
            {4, 3, u"SELECT A, \"b\" FROM t WHERE a = 1", {}, "ColumnNotFound"},
            {4, 3, u"SELECT B, \"A\" FROM t", {}, "ColumnNotFound"},
        };
        ExpectUnderCaseRules(cases, {{u"a", SQL_INTEGER}, {u"B", SQL_INTEGER}});
    }

    TEST_F(StatementBuilderTest, TheConnectionsCaseRulesHoldWhereverANameIsFirstCompared)
    {
        // The rules are read from the connection only when a name is first compared: by a
        // table's registration, a WITH name, a subquery's scope, a reference that reaches an
        // enclosing level. Each place must see the connection's rules.
        struct Case
        {
            std::uint16_t m_identifierCase; // 3: case-sensitive, 4: mixed case
            const char16_t* m_text;
            std::vector<std::string> m_columns;
            const char* m_error;
        };
        // The cases come in pairs, first under rule 3 and then under rule 4, where a name in
        // another case is refused under the one and found under the other. The first pair turns
        // this round: x and X are two correlation names under rule 3 but clash under rule 4.
        const Case cases[] = {
            {3, u"SELECT x.a FROM t x, t X", {"a"}, nullptr},
            {4, u"SELECT x.a FROM t x, t X", {}, "TableOrCorNameNotUnique"},
            {3, u"SELECT (SELECT A) FROM t", {}, "ColumnNotFound"},
            {4, u"SELECT (SELECT A) FROM t", {"EXPR_1"}, nullptr},
            {3, u"SELECT 1, (SELECT b FROM t WHERE B = 1)", {}, "ColumnNotFound"},
            {4, u"SELECT 1, (SELECT b FROM t WHERE B = 1)", {"EXPR_1", "EXPR_2"}, nullptr},
            {3, u"SELECT * FROM (SELECT 1 AS c) d WHERE d.C = 1", {}, "MultiPartColNameNotBound"},
            {4, u"SELECT * FROM (SELECT 1 AS c) d WHERE D.C = 1", {"c"}, nullptr},
            {3, u"WITH w AS (SELECT 1 AS c) SELECT c FROM W", {}, "TableOrViewNotFound"},
            {4, u"WITH w AS (SELECT 1 AS c) SELECT C FROM W", {"c"}, nullptr},
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(std::to_string(c.m_identifierCase) + " " + kelvo_wstring(c.m_text).GetAsUTF8());
            // A context that has once compared a name may hold on to the rules it read, so a case
            // has to start with a new engine or it would run under the rules of the case before.
            m_engine.reset();
            // Quoted names follow the same rule here.
            for (const std::int32_t property : {Kelvo::DSI::DSI_CONN_IDENTIFIER_CASE, Kelvo::DSI::DSI_CONN_QUOTED_IDENTIFIER_CASE})
            {
                SetConnectionProperty(property, Kelvo::Support::AttributeData::MakeNewUInt16AttributeData(c.m_identifierCase));
            }
            // Registered again for each case, as the reset above dropped the engine that held the
            // table.
            Engine().m_tables["t"] = {{u"a", SQL_INTEGER}, {u"b", SQL_INTEGER}};
            std::unique_ptr<AEStatement> statement;
            const AERelationalExpr* top = BuildQueryOrRefusal(c.m_text, c.m_error, statement);
            if ((nullptr == c.m_error) && (nullptr != top))
            {
                EXPECT_EQ(c.m_columns, ColumnNames(*top));
            }
        }
    }

    TEST_F(StatementBuilderTest, ColumnReferencesResolveByTheCaseRulesInEveryClause)
    {
        // Plain names fold (mixed case), quoted ones keep their case; one wide table so that
        // every reference is looked up among many columns.
        std::vector<std::u16string> numbered;
        // Gives c1 to c40. The strings get a vector of their own because the column specifications
        // below are made from their c_str() pointers.
        for (int column = 1; column <= 40; ++column)
        {
            numbered.push_back(u"c" + kelvo_wstring(std::to_string(column)).GetAsPlatformWString());
        }
        std::vector<KelvoTest::TestColumnSpec> wide;
        for (const std::u16string& name : numbered)
        {
            // Done in a second loop, once numbered has stopped growing. A growing vector moves its
            // strings, and a short string keeps its characters inside the object, so a pointer
            // taken earlier could dangle.
            wide.push_back({name.c_str(), SQL_INTEGER});
        }
        wide.push_back({u"MixedCase", SQL_INTEGER});
        wide.push_back({u"stra\u00dfe", SQL_INTEGER});
        // Dup and DUP are the same name once folded. A plain dup is therefore ambiguous, while the
        // quoted spellings find one column each.
        wide.push_back({u"Dup", SQL_INTEGER});
        wide.push_back({u"DUP", SQL_INTEGER});
        // Long names, the references of one scope read one after the other: a shorter name
        // read after a longer one keeps nothing of it.
        const std::u16string long64 = u"l" + std::u16string(63, u'x');
        // The two names are 64 and 65 characters long and differ by one trailing x, so a look-up
        // that cut the longer name or kept a character of it would land on the wrong column.
        const std::u16string long65 = u"l" + std::u16string(64, u'x');
        wide.push_back({long64.c_str(), SQL_INTEGER});
        wide.push_back({long65.c_str(), SQL_INTEGER});
        Engine().m_tables["w"] = wide;
        const std::string upper64 = "L" + std::string(63, 'X');
        const std::string upper65 = "L" + std::string(64, 'X');
        // The 65-character name is read first, then a short one, then the 64-character one, so
        // leftovers of the long name would show in what follows it. The capitals also make both
        // long names go through folding.
        const std::u16string longSelect = u"SELECT " + kelvo_wstring(upper65).GetAsPlatformWString() + u", c1, " +
                                          kelvo_wstring(upper64).GetAsPlatformWString() + u" FROM w";
        const std::u16string longAlias = u"SELECT c1 AS " + long65 + u", c2 AS \"" + long64 + u"\" FROM w";
        Engine().m_tables["v"] = {{u"c1", SQL_INTEGER}, {u"only_v", SQL_INTEGER}};
        // The sharp s folds to ss, so STRASSE finds the column with it while the quoted upper-case
        // form does not. Expected names are compared as UTF-8, so the narrow literals with that
        // letter count on a UTF-8 execution character set. In the last case C40 and C2 are not
        // columns of v and are found one level further out, in w.
        ExpectSelects({
            {u"SELECT C40, c1 FROM w", {"c40", "c1"}, nullptr},
            {u"SELECT mixedcase, \"MixedCase\" FROM w", {"MixedCase", "MixedCase"}, nullptr},
            {u"SELECT \"mixedcase\" FROM w", {}, "ColumnNotFound"},
            {u"SELECT STRASSE FROM w", {"stra\u00dfe"}, nullptr},
            {u"SELECT \"stra\u00dfe\", STRA\u00dfE FROM w", {"stra\u00dfe", "stra\u00dfe"}, nullptr},
            {u"SELECT \"STRA\u00dfE\" FROM w", {}, "ColumnNotFound"},
            {u"SELECT c1 AS \u00fcber, c2 \"Stra\u00dfe\" FROM w", {"\u00fcber", "Stra\u00dfe"}, nullptr},
            {longSelect.c_str(), {kelvo_wstring(long65).GetAsUTF8(), "c1", kelvo_wstring(long64).GetAsUTF8()}, nullptr},
            // Neither a qualifier nor quotes of one reference stay with the next.
            {u"SELECT v.only_v, c2 FROM w, v", {"only_v", "c2"}, nullptr},
            {u"SELECT \"MixedCase\", MIXEDCASE FROM w", {"MixedCase", "MixedCase"}, nullptr},
            {longAlias.c_str(), {kelvo_wstring(long65).GetAsUTF8(), kelvo_wstring(long64).GetAsUTF8()}, nullptr},
            {u"SELECT \"Dup\", \"DUP\" FROM w", {"Dup", "DUP"}, nullptr},
            {u"SELECT dup FROM w", {}, "NonUniqueColRef"},
            {u"SELECT c2 FROM w WHERE C3 > 0 AND \"c4\" < 1", {"c2"}, nullptr},
            {u"SELECT c2 FROM w WHERE \"C3\" > 0", {}, "ColumnNotFound"},
            // A name both tables have needs a qualifier; a name one of them has does not.
            {u"SELECT c1 FROM w, v", {}, "NonUniqueColRef"},
            {u"SELECT V.C1, w.c1, only_v FROM w, v", {"c1", "c1", "only_v"}, nullptr},
            {u"SELECT x.c2 FROM w x JOIN v ON x.C1 = V.c1", {"c2"}, nullptr},
            {u"SELECT c2 FROM w x JOIN v ON only_v = C40", {"c2"}, nullptr},
            {u"SELECT w.only_v FROM w, v", {}, "MultiPartColNameNotBound"},
            {u"SELECT c2 FROM w WHERE EXISTS (SELECT only_v FROM v WHERE only_v = C40 OR C2 = 1)", {"c2"}, nullptr},
        });
        // Sorted queries have a sort at the root, so they are checked apart. The three keys are
        // not in the select list, and the result still shows c2 alone.
        ExpectSelects(
            {
                {u"SELECT c2 FROM w ORDER BY C5, \"MixedCase\", STRASSE", {"c2"}, nullptr},
                {u"SELECT c2 FROM w ORDER BY \"C5\"", {}, "ColumnNotFound"},
            },
            AE_NT_RX_SORT);
    }

    TEST_F(StatementBuilderTest, OrderByNamesOverPlainColumnsOfOneTableMeanTheItemsOfTheColumnTheyName)
    {
        // Names that fold alike, a name two columns have under folding, and a non-ASCII name
        // an ASCII key folds to; then lists that are not all plain columns of one base table.
        Engine().m_tables["w"] = {
            {u"c1", SQL_INTEGER},
            {u"c2", SQL_INTEGER},
            {u"c3", SQL_INTEGER},
            {u"MixedCase", SQL_INTEGER},
            {u"stra\u00dfe", SQL_INTEGER},
            {u"Dup", SQL_INTEGER},
            {u"DUP", SQL_INTEGER}};
        Engine().m_tables["v"] = {{u"c1", SQL_INTEGER}, {u"only_v", SQL_INTEGER}};
        using Case = SortKeysCase;
        // The star of w gives 7 columns. In SELECT *, c1 the key c1 is both column 0 and column 7,
        // and the first is taken, out of 8. In SELECT w.*, v.c1 the item v.c1 is column 7, so the
        // hidden only_v becomes column 8 and c2 stays at 1, out of 9. An alias goes before a
        // column: with c2 AS c1 first, ORDER BY c1 means position 0.
        const Case cases[] = {
            {u"SELECT c1, c2, c3 FROM w ORDER BY C3, c1", {2, 0}, 3, nullptr},
            {u"SELECT c2, c1, c2 FROM w ORDER BY c2", {0}, 3, nullptr},
            {u"SELECT c1 FROM w ORDER BY c3, C1", {1, 0}, 2, nullptr},
            {u"SELECT \"stra\u00dfe\", c1 FROM w ORDER BY c1, STRASSE", {1, 0}, 2, nullptr},
            {u"SELECT MixedCase FROM w ORDER BY \"MixedCase\", mixedCASE", {0, 0}, 1, nullptr},
            {u"SELECT MixedCase FROM w ORDER BY \"mixedcase\"", {}, 0, "ColumnNotFound"},
            // Two columns have the name: the one in the list is the key, unless both are.
            {u"SELECT c1, \"Dup\" FROM w ORDER BY dup", {1}, 2, nullptr},
            {u"SELECT \"DUP\", c1 FROM w ORDER BY \"DUP\"", {0}, 2, nullptr},
            {u"SELECT \"Dup\", \"DUP\" FROM w ORDER BY dup", {}, 0, "NonUniqueColRef"},
            {u"SELECT c1 FROM w ORDER BY dup", {}, 0, "NonUniqueColRef"},
            {u"SELECT x.c1, c2 FROM w x ORDER BY C2, x.c1", {1, 0}, 2, nullptr},
            {u"SELECT TOP 1 c1, c2 FROM (SELECT c2, c1 FROM w) s ORDER BY c2", {1}, 2, nullptr},
            {u"SELECT w.c1, only_v FROM w, v ORDER BY only_v, c1", {1, 0}, 2, nullptr},
            {u"SELECT w.c1, v.c1 FROM w, v ORDER BY c1", {}, 0, "NonUniqueColRef"},
            {u"SELECT w.c2, only_v FROM w, v ORDER BY only_v, c2", {1, 0}, 2, nullptr},
            {u"SELECT c2 AS c1, c1 AS c2 FROM w ORDER BY c1", {0}, 2, nullptr},
            // Stars and items that are no bare reference beside the plain columns.
            {u"SELECT *, c1 FROM w ORDER BY c1", {0}, 8, nullptr},
            {u"SELECT c1 + 0, c2 FROM w ORDER BY c2, c1", {1, 2}, 3, nullptr},
            {u"SELECT w.*, v.c1 FROM w, v ORDER BY only_v, c2", {8, 1}, 9, nullptr},
            {u"SELECT v.*, w.c1 FROM w, v ORDER BY c1", {}, 0, "NonUniqueColRef"},
        };
        // The relation under the sort is compared by its width as well as by its keys, which
        // catches a key that was appended although an item already had its column.
        ExpectSortKeys(cases);
    }

    TEST_F(StatementBuilderTest, OrderByNamesOverPlainColumnsCheckTheItemTheyNameIsSortable)
    {
        // A column that cannot be sorted on is refused as a key wherever the key finds it (an
        // item, one of its repeats, a hidden key), and only there; a list that names items
        // first and then a column of no item keeps its hidden key behind the items.
        Engine().m_tables["w"] = {{u"c1", SQL_INTEGER}, {u"c2", SQL_INTEGER}, {u"c3", SQL_INTEGER}};
        // The setup goes by the table's name and changes the table itself, so it reaches the
        // metadata of a column that the plain column specifications cannot describe.
        Engine().m_tableSetups["w"] = [](KelvoTest::EngineTestTable& io_table) {
            // Columns count from 0 here, so this makes c2 the one that cannot be sorted on.
            io_table.GetSelectColumns()->GetColumn(1)->GetColumnMetadata()->m_sortable = false;
        };
        struct Case
        {
            const char16_t* m_text;
            std::vector<std::pair<std::uint16_t, bool>> m_keys; // position, ascending
            std::uint16_t m_sortedColumns;                      // under the sort, hidden keys included
            const char* m_error;
        };
        // Having c2 in the list does no harm as long as no key means it, as SELECT c2, c3, c2
        // ORDER BY c3 DESC, c3 ASC shows. The same text shows that a repeated key is kept: both
        // specifications point at position 1 and differ in direction. With c3 as items 0 and 2,
        // the key c3 takes item 0.
        const Case cases[] = {
            {u"SELECT c1, c2 FROM w ORDER BY c2", {}, 0, "InvalidOrderByColumn"},
            {u"SELECT c1, c2, c2 FROM w ORDER BY c1 DESC, C2", {}, 0, "InvalidOrderByColumn"},
            {u"SELECT c1 FROM w ORDER BY c2", {}, 0, "InvalidOrderByColumn"},
            {u"SELECT c2, c3, c2 FROM w ORDER BY c3 DESC, c3 ASC", {{1, false}, {1, true}}, 3, nullptr},
            {u"SELECT c3, c1, c3 FROM w ORDER BY C3, c1 DESC", {{0, true}, {1, false}}, 3, nullptr},
            {u"SELECT c1, c3 FROM w ORDER BY c3, c1 DESC, c3", {{1, true}, {0, false}, {1, true}}, 2, nullptr},
            {u"SELECT c3 FROM w ORDER BY c3 DESC, c1", {{0, false}, {1, true}}, 2, nullptr},
        };
        // Compares the direction along with the position, which ExpectSortKeys leaves out, so this
        // test brings its own check.
        ForEachBuilt(cases, [&](const Case& c, const AERelationalExpr& top) {
            const auto* sort = dynamic_cast<const AESort*>(&top);
            ASSERT_NE(nullptr, sort);
            std::vector<std::pair<std::uint16_t, bool>> keys;
            for (const AESortSpec& spec : sort->GetSortSpecs())
            {
                keys.emplace_back(spec.m_columnNumber, spec.m_isAscending);
            }
            EXPECT_EQ(c.m_keys, keys);
            EXPECT_EQ(c.m_sortedColumns, dynamic_cast<const AERelationalExpr*>(sort->GetChild(0))->GetColumnCount());
        });
    }

    TEST_F(StatementBuilderTest, OrderByNamesOverPlainColumnsOfSeveralTablesMeanTheItemOfTheirOwnTable)
    {
        // Plain items of two tables whose columns stand at the same places, so that a key
        // matched by its column's place alone would take another table's item; and plain
        // items of one table found before and after its index is kept.
        Engine().m_tables["w"] = {{u"c1", SQL_INTEGER}, {u"c2", SQL_INTEGER}, {u"c3", SQL_INTEGER}};
        Engine().m_tables["v"] = {{u"x1", SQL_INTEGER}, {u"x2", SQL_INTEGER}};
        using Case = SortKeysCase;
        // In SELECT x2, c2 both items are the second column of their table. A match by place alone
        // would stop at x2, position 0, but the key c2 means position 1. In SELECT x2, x1 ORDER BY
        // x1, c2 the column c2 is no item at all, so it has to be appended as column 2 and not be
        // taken for x2.
        const Case cases[] = {
            {u"SELECT x2, c2 FROM w, v ORDER BY c2", {1}, 2, nullptr},
            {u"SELECT c2, x2 FROM w, v ORDER BY x2, c2", {1, 0}, 2, nullptr},
            {u"SELECT x1, c1 FROM w, v WHERE c3 = 1 ORDER BY c1, x1", {1, 0}, 2, nullptr},
            {u"SELECT x2, x1 FROM w, v ORDER BY x1, c2", {1, 2}, 3, nullptr},
            {u"SELECT c3, c2 FROM w ORDER BY c2, c3", {1, 0}, 2, nullptr},
            {u"SELECT c3, c2 FROM w WHERE c1 = 1 ORDER BY c2, c1", {1, 2}, 3, nullptr},
        };
        ExpectSortKeys(cases);
    }

    TEST_F(StatementBuilderTest, OrderByKeysResolveAgainstTheSelectList)
    {
        Engine().m_tables["t"] = {{u"a", SQL_INTEGER}, {u"b", SQL_INTEGER}};
        Engine().m_tables["u"] = {{u"a", SQL_INTEGER}, {u"c", SQL_INTEGER}};
        struct Key
        {
            std::uint16_t m_column;
            bool m_ascending;
            bool operator==(const Key& in_other) const
            {
                // Needed for the comparison of whole key vectors at the end of the test, where a
                // key counts as equal when both its column and its direction agree.
                return (m_column == in_other.m_column) && (m_ascending == in_other.m_ascending);
            }
        };
        struct Case
        {
            const char16_t* m_text;
            std::vector<AENodeType> m_leftSpine;
            std::vector<std::string> m_columns; // shown by the sort
            std::uint16_t m_sortedColumns;      // under the sort, hidden keys included
            std::vector<Key> m_keys;
            const char* m_error;
        };
        const AENodeType SORT = AE_NT_RX_SORT;
        const AENodeType TOPN = AE_NT_RX_TOPNSORT;
        const AENodeType PROJECT = AE_NT_RX_PROJECT;
        // More items than the names the sort list's builder keeps in its own room.
        std::u16string wide = u"SELECT ";
        std::vector<std::string> wideNames;
        for (int i = 1; i <= 60; ++i)
        {
            // The names run from n1 to n60, and every item is the column a under another alias.
            // The key N60 can therefore be found by its name alone and must give position 59, and
            // n1 must give 0.
            wideNames.push_back("n" + std::to_string(i));
            wide += (1 < i) ? u", a AS " : u"a AS ";
            // The iterator form of append widens one char at a time to char16_t, which is right
            // here because the names are plain ASCII.
            wide.append(wideNames.back().begin(), wideNames.back().end());
        }
        wide += u" FROM t ORDER BY N60 DESC, n1";
        // A number as key counts from 1 while the stored position counts from 0, so ORDER BY b
        // DESC, 1 over a, b gives positions 1 and 0. The number 65536 is one past what a 16-bit
        // position can hold and must be refused, not wrapped round. Over a set operation a key is
        // looked up in the first operand: its column b exists but is not shown, so it is
        // OrderByExprNotInSelectList, while c of the second operand is ColumnNotFound.
        const Case cases[] = {
            {wide.c_str(), {SORT, PROJECT}, wideNames, 60, {{59, false}, {0, true}}, nullptr},
            {u"SELECT a FROM t ORDER BY a", {SORT, PROJECT}, {"a"}, 1, {{0, true}}, nullptr},
            {u"SELECT a, b FROM t ORDER BY b DESC, 1 ASC", {SORT, PROJECT}, {"a", "b"}, 2, {{1, false}, {0, true}}, nullptr},
            {u"SELECT a AS x, b FROM t ORDER BY x DESC", {SORT, PROJECT}, {"x", "b"}, 2, {{0, false}}, nullptr},
            {u"SELECT a, a FROM t ORDER BY a", {SORT, PROJECT}, {"a", "a"}, 2, {{0, true}}, nullptr},
            // A key outside the select list is sorted on without being shown.
            {u"SELECT a FROM t ORDER BY b", {SORT, PROJECT}, {"a"}, 2, {{1, true}}, nullptr},
            {u"SELECT a FROM t ORDER BY t.b DESC, a", {SORT, PROJECT}, {"a"}, 2, {{1, false}, {0, true}}, nullptr},
            {u"SELECT a AS x FROM t ORDER BY a", {SORT, PROJECT}, {"x"}, 1, {{0, true}}, nullptr},
            // Names of other lengths and cases beside the one named.
            {u"SELECT b AS xy, a AS X, b FROM t ORDER BY x DESC, B", {SORT, PROJECT}, {"xy", "X", "b"}, 3, {{1, false}, {2, true}}, nullptr},
            // Names that fold to another length: a non-ASCII name under an ASCII key, and the
            // other way round.
            {u"SELECT a AS \"Stra\u00dfe\" FROM t ORDER BY STRASSE", {SORT, PROJECT}, {"Stra\u00dfe"}, 1, {{0, true}}, nullptr},
            {u"SELECT b, a AS strasse FROM t ORDER BY STRA\u00dfE DESC", {SORT, PROJECT}, {"b", "strasse"}, 2, {{1, false}}, nullptr},
            {u"SELECT TOP 2 a FROM t ORDER BY b", {TOPN, PROJECT}, {"a"}, 2, {{1, true}}, nullptr},
            {u"SELECT a FROM t ORDER BY a LIMIT 5", {TOPN, PROJECT}, {"a"}, 1, {{0, true}}, nullptr},
            {u"SELECT a FROM t ORDER BY a DESC LIMIT 1, 5", {TOPN, PROJECT}, {"a"}, 1, {{0, false}}, nullptr},
            {u"SELECT TOP ? a FROM t ORDER BY a", {TOPN, PROJECT}, {"a"}, 1, {{0, true}}, nullptr},
            // A set operation is sorted by columns of the first operand's select list.
            {u"SELECT a FROM t UNION SELECT c FROM u ORDER BY 1 DESC",
             {SORT, AE_NT_RX_UNION, PROJECT},
             {"a"},
             1,
             {{0, false}},
             nullptr},
            {u"SELECT b FROM t EXCEPT SELECT c FROM u ORDER BY b", {SORT, AE_NT_RX_EXCEPT, PROJECT}, {"b"}, 1, {{0, true}}, nullptr},
            // The first operand's TOP stays its own.
            {u"SELECT TOP 1 a FROM t UNION SELECT c FROM u ORDER BY 1",
             {SORT, AE_NT_RX_UNION, AE_NT_RX_TOP, PROJECT},
             {"a"},
             1,
             {{0, true}},
             nullptr},
            {u"WITH w AS (SELECT a FROM t) SELECT TOP 2 a FROM w UNION SELECT a FROM w ORDER BY 1",
             {AE_NT_RX_COMMON_TABLE_EXPR_SCOPE, SORT, AE_NT_RX_UNION, AE_NT_RX_TOP, PROJECT},
             {"a"},
             1,
             {{0, true}},
             nullptr},
            {u"WITH w AS (SELECT a FROM t) SELECT a FROM w ORDER BY a LIMIT 2",
             {AE_NT_RX_COMMON_TABLE_EXPR_SCOPE, TOPN, PROJECT},
             {"a"},
             1,
             {{0, true}},
             nullptr},
            {u"SELECT a FROM t UNION SELECT c FROM u ORDER BY b", {}, {}, 0, {}, "OrderByExprNotInSelectList"},
            // The other operands' columns are no keys.
            {u"SELECT a FROM t UNION SELECT c FROM u ORDER BY c", {}, {}, 0, {}, "ColumnNotFound"},
            {u"SELECT t.a, u.a FROM t, u ORDER BY a", {}, {}, 0, {}, "NonUniqueColRef"},
            {u"SELECT a FROM t ORDER BY 2", {}, {}, 0, {}, "OrderByPositionNumberOutOfRange"},
            {u"SELECT a FROM t ORDER BY 0", {}, {}, 0, {}, "OrderByPositionNumberOutOfRange"},
            {u"SELECT a FROM t ORDER BY 65536", {}, {}, 0, {}, "OrderByPositionNumberOutOfRange"},
            {u"SELECT a FROM t ORDER BY 'a'", {}, {}, 0, {}, "InvalidOrderByExpression"},
            {u"SELECT a FROM t ORDER BY 1.5", {}, {}, 0, {}, "InvalidOrderByExpression"},
            {u"SELECT a FROM t ORDER BY ?", {}, {}, 0, {}, "DynParamNotAllowed"},
            {u"SELECT a FROM t ORDER BY a DESC, ?", {}, {}, 0, {}, "DynParamNotAllowed"},
            {u"SELECT a FROM t ORDER BY a, a + ?", {}, {}, 0, {}, "DynParamNotAllowed"},
            {u"SELECT a FROM t ORDER BY z", {}, {}, 0, {}, "ColumnNotFound"},
        };
        ForEachBuilt(cases, [&](const Case& c, const AERelationalExpr& top) {
            EXPECT_EQ(c.m_leftSpine, LeftSpine(&top));
            const AERelationalExpr* sortNode = &top;
            if (AE_NT_RX_COMMON_TABLE_EXPR_SCOPE == top.GetNodeType())
            {
                // The sort belongs to the body of the WITH, which is the scope's child 1; the
                // scope itself is no AESort.
                sortNode = dynamic_cast<const AERelationalExpr*>(top.GetChild(1));
            }
            const auto* sort = dynamic_cast<const AESort*>(sortNode);
            ASSERT_NE(nullptr, sort);
            // The names are read from the sort and the width from its child, which together show
            // that hidden keys are sorted on but not passed on.
            EXPECT_EQ(c.m_columns, ColumnNames(*sort));
            EXPECT_EQ(c.m_sortedColumns, dynamic_cast<const AERelationalExpr*>(sort->GetChild(0))->GetColumnCount());
            std::vector<Key> keys;
            for (const AESortSpec& spec : sort->GetSortSpecs())
            {
                keys.push_back(Key{spec.m_columnNumber, spec.m_isAscending});
            }
            EXPECT_TRUE(c.m_keys == keys);
        });
    }

    TEST_F(StatementBuilderTest, OrderByKeysPastTheFirstFewResolveAsTheFirstOnes)
    {
        // Past its first few keys a long ORDER BY finds its keys by column or by name instead
        // of reading the whole select list: each case's leading keys written six times, then
        // its last ones, must give what the keys written once give (the same positions, each
        // round again; the same hidden columns; the same refusal and the name in it).
        struct Case
        {
            std::uint16_t m_identifierCase; // of plain names: 3 case-sensitive, 4 mixed case
            const char16_t* m_select;
            const char16_t* m_lead; // written six times
            const char16_t* m_tail; // once, behind them; null: none
        };
        // Some tails are meant to be refused, such as dup over both Dup and DUP, or z that names
        // nothing. There the long form has to end in the same error with the same parameters as
        // the short one, so the road taken for late keys cannot differ even in its messages.
        const Case cases[] = {
            // Plain columns of one table: repeated columns, a key naming none of the items, the
            // column two names fold to.
            {4, u"SELECT c1, c2, c3 FROM w", u"C3, c1, c2 DESC", u"c3"},
            {4, u"SELECT c2, c1, c2 FROM w", u"c2, c1", u"C2"},
            {4, u"SELECT c1 FROM w", u"c3, C1", u"c2, c3"},
            {4, u"SELECT \"Dup\", c1 FROM w", u"\"Dup\", c1", u"dup"},
            {4, u"SELECT c1, \"Dup\", \"DUP\" FROM w", u"c1, \"DUP\"", u"dup"},
            {4, u"SELECT x.c1, c2 FROM w x", u"C2, x.c1", u"x.c2"},
            {3, u"SELECT c1, MixedCase FROM w", u"MixedCase, c1", u"mixedcase"},
            // Names compared: items that are no plain columns, aliases, qualifiers, two tables,
            // names that fold to another length.
            {4, u"SELECT c1 + 0, c2, c1 AS k FROM w", u"c2, K, k", u"c1"},
            {4, u"SELECT c1 + 0, \"Dup\", \"DUP\" FROM w", u"\"Dup\", \"DUP\"", u"dup"},
            {3, u"SELECT c1 + 0, c2 AS Kk, c3 AS kK FROM w", u"Kk, kK, \"Kk\"", u"kk"},
            {3, u"SELECT c1 + 0, c2 AS Kk FROM w", u"Kk", u"KK"},
            {4, u"SELECT b AS xy, a AS X, b FROM t", u"x DESC, B, xy", u"XY"},
            {4, u"SELECT b AS y, a AS \"Stra\u00dfe\" FROM t", u"y", u"STRASSE"},
            {4, u"SELECT b AS y, a AS \"Stra\u00dfe\", b AS strasse FROM t", u"y", u"STRASSE"},
            {4, u"SELECT b AS y, a AS STRASSE FROM t", u"y", u"STRA\u00dfE"},
            {4, u"SELECT t.a, u.a, c FROM t, u", u"t.a, u.a, C, u.c", u"a"},
            {4, u"SELECT t.a, u.a FROM t, u", u"T.A, u.a", u"u.b"},
            {4, u"SELECT a AS n1, a AS n2, a AS n3, a AS n4, a AS n5, a AS n6 FROM t", u"N6, n1, n5", u"n2, n3"},
            // Keys that are no item's name: found among the items as built, or appended once.
            {4, u"SELECT a AS x, b FROM t", u"a, b, t.a", u"t.b"},
            {4, u"SELECT a FROM t", u"b, t.b, a + 1", u"a + 1, b"},
            {4, u"SELECT t.a AS x, b AS y FROM t, u", u"t.a, c, u.a", u"t.b"},
            {4, u"SELECT DISTINCT a AS x FROM t", u"a, t.a", u"b"},
            {4, u"SELECT DISTINCT a AS x, b AS y FROM t", u"a, t.b", u"a + 1"},
            {4, u"SELECT a AS x, b AS y FROM t UNION SELECT c, c FROM u", u"a, b", u"x"},
            {4, u"SELECT a AS x, b AS y FROM t UNION SELECT c, c FROM u", u"t.a, b", u"a + 0"},
            {4, u"SELECT t.a AS x FROM t, u UNION SELECT c FROM u", u"t.a", u"c"},
            {4, u"SELECT a FROM t", u"b", u"z"},
        };
        // The cast gives null if the root is no sort, and the callers assert on that before they
        // use it.
        const auto sortOf = [](const AERelationalExpr& in_top) -> const AESort* {
            return dynamic_cast<const AESort*>(&in_top);
        };
        for (const Case& c : cases)
        {
            const std::u16string tail = (nullptr == c.m_tail) ? std::u16string() : u", " + std::u16string(c.m_tail);
            const std::u16string once = std::u16string(c.m_select) + u" ORDER BY " + c.m_lead + tail;
            std::u16string rounds = std::u16string(c.m_select) + u" ORDER BY " + c.m_lead;
            // Starts at 1 because the first round is already in the string, which makes six in
            // all.
            for (int round = 1; round < 6; ++round)
            {
                rounds += u", " + std::u16string(c.m_lead);
            }
            rounds += tail;
            SCOPED_TRACE(kelvo_wstring(rounds).GetAsUTF8());
            m_engine.reset();
            // Just the rule for plain names is set; quoted names keep what the connection has by
            // default.
            SetConnectionProperty(
                Kelvo::DSI::DSI_CONN_IDENTIFIER_CASE, Kelvo::Support::AttributeData::MakeNewUInt16AttributeData(c.m_identifierCase));
            Engine().m_tables["w"] = {
                {u"c1", SQL_INTEGER}, {u"c2", SQL_INTEGER}, {u"c3", SQL_INTEGER}, {u"MixedCase", SQL_INTEGER}, {u"Dup", SQL_INTEGER}, {u"DUP", SQL_INTEGER}};
            Engine().m_tables["t"] = {{u"a", SQL_INTEGER}, {u"b", SQL_INTEGER}};
            Engine().m_tables["u"] = {{u"a", SQL_INTEGER}, {u"c", SQL_INTEGER}, {u"u2", SQL_INTEGER}};
            std::unique_ptr<AEStatement> onceStatement;
            std::unique_ptr<AEStatement> roundsStatement;
            // Both texts are built on the same engine with the same tables, so the number of times
            // the keys are written is the one thing that differs between them.
            const Failure onceFailure = BuildKept(once.c_str(), onceStatement);
            const Failure roundsFailure = BuildKept(rounds.c_str(), roundsStatement);
            EXPECT_EQ(onceFailure.m_thrown, roundsFailure.m_thrown);
            EXPECT_EQ(onceFailure.m_keyOrText, roundsFailure.m_keyOrText);
            EXPECT_EQ(onceFailure.m_parameters, roundsFailure.m_parameters);
            // Equal refusals end the case here, since there are no sorts to compare. If just one
            // of the two threw, the check of m_thrown above has already reported it.
            if (onceFailure.m_thrown || roundsFailure.m_thrown)
            {
                continue;
            }
            const AESort* onceSort = sortOf(*dynamic_cast<const AERelationalExpr*>(onceStatement->GetChild(0)));
            const AESort* roundsSort = sortOf(*dynamic_cast<const AERelationalExpr*>(roundsStatement->GetChild(0)));
            ASSERT_NE(nullptr, onceSort);
            ASSERT_NE(nullptr, roundsSort);
            const std::vector<AESortSpec>& onceSpecs = onceSort->GetSortSpecs();
            std::vector<std::pair<std::uint16_t, bool>> expected;
            std::vector<std::pair<std::uint16_t, bool>> built;
            // The tail's keys are the last specifications (no key of a tail holds a comma).
            const std::size_t tailCount =
                (nullptr == c.m_tail) ? 0 : 1 + std::count(c.m_tail, c.m_tail + std::char_traits<char16_t>::length(c.m_tail), u',');
            // Builds the expected keys from the short form: its leading keys six times, then its
            // tail once. For the lead C3, c1, c2 DESC and the tail c3 the short form has 4
            // specifications, so 6 * 3 + 1 = 19 are expected, as 2, 0, 1 repeated and a last 2.
            for (int round = 0; round < 6; ++round)
            {
                // The tail's length is added on the left instead of being taken from the size on
                // the right, which keeps the unsigned arithmetic from wrapping if there were fewer
                // specifications than keys.
                for (std::size_t i = 0; i + tailCount < onceSpecs.size(); ++i)
                {
                    expected.emplace_back(onceSpecs[i].m_columnNumber, onceSpecs[i].m_isAscending);
                }
            }
            for (std::size_t i = onceSpecs.size() - tailCount; i < onceSpecs.size(); ++i)
            {
                expected.emplace_back(onceSpecs[i].m_columnNumber, onceSpecs[i].m_isAscending);
            }
            for (const AESortSpec& spec : roundsSort->GetSortSpecs())
            {
                built.emplace_back(spec.m_columnNumber, spec.m_isAscending);
            }
            EXPECT_EQ(expected, built);
            EXPECT_EQ(ColumnNames(*onceSort), ColumnNames(*roundsSort));
            // The widths must agree too: a key such as b or a + 1 that is no item gets its hidden
            // column the first time, and the five later rounds have to find that column again and
            // not append another.
            EXPECT_EQ(dynamic_cast<const AERelationalExpr*>(onceSort->GetChild(0))->GetColumnCount(),
                      dynamic_cast<const AERelationalExpr*>(roundsSort->GetChild(0))->GetColumnCount());
        }
    }

    TEST_F(StatementBuilderTest, AnOrderByExpressionOutsideTheSelectListIsAppendedOnlyWhereAllowed)
    {
        struct Case
        {
            const char* m_name;
            const char16_t* m_key;
            bool m_isDistinct;
            bool m_sortsSetOperation;
            std::uint16_t m_position; // with the list grown to m_size
            std::size_t m_size;
            const char* m_error;
        };
        // The list holds 7 at position 0 and 8, renamed to x, at position 1. An appended 9 lands
        // at position 2 and the list grows to 3. In the refused cases the position stays 0,
        // because the assignment is not reached, and the size stays 2, which shows that nothing is
        // appended before the refusal.
        const Case cases[] = {
            {"in the list", u"7", true, true, 0, 2, nullptr},
            {"renamed in the list", u"8", true, true, 1, 2, nullptr},
            {"appended", u"9", false, false, 2, 3, nullptr},
            {"under DISTINCT", u"9", true, false, 0, 2, "OrderByExprNotInSelectDistinct"},
            {"sorting a set operation", u"9", false, true, 0, 2, "OrderByExprNotInSelectList"},
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.m_name);
            const Kelvo::Support::SharedPtr<AEQueryScope> scope(new AEQueryScope(Engine()));
            // The scope carries whether the ORDER BY sorts a set operation, whereas DISTINCT is
            // passed as an argument. The two lead to different error keys for the same kind of
            // key.
            scope->SetSetOperationOrderBy(c.m_sortsSetOperation);
            const auto literal = [](const char16_t* in_text) {
                return AEValueExprPtr(new AELiteral(PS_LITERAL_USINT, kelvo_wstring(in_text), false, true));
            };
            AEValueList list;
            list.AddValue(literal(u"7"));
            // The key 8 has no name, so it can match this item just by the value under the rename.
            // That is what the second case checks.
            list.AddValue(AEValueExprPtr(new AERename(literal(u"8"), kelvo_wstring(u"x"))));
            std::uint16_t position = 0;
            // Calls the resolver directly with a ready value as key, which leaves out the look-up
            // by name or by number that a parsed ORDER BY would go through.
            const Failure failure = CaptureFailure(
                [&] { position = AEQuerySpecBuilder::ResolveSortSpec(literal(c.m_key), list, scope, c.m_isDistinct); });
            EXPECT_EQ(nullptr != c.m_error, failure.m_thrown);
            EXPECT_EQ((nullptr == c.m_error) ? "" : c.m_error, failure.m_keyOrText);
            EXPECT_EQ(c.m_position, position);
            EXPECT_EQ(c.m_size, list.GetSize());
        }
    }

    TEST_F(StatementBuilderTest, TableNamesFindWithDefinitionsOnlyUnqualified)
    {
        Engine().m_tables["t"] = {{u"a", SQL_INTEGER}};
        struct Case
        {
            const char16_t* m_text;
            const char* m_error;
            std::string m_parameter; // of the error
        };
        // The leading dot in .s.nope comes from the absent qualifier in front of s; a name without
        // qualifiers is reported bare. In the last case w is a definition in sight, yet s.w passes
        // it by and fails as a table of that name.
        const Case cases[] = {
            // The name as written is reported, qualifiers and all.
            {u"SELECT a FROM nope", "TableOrViewNotFound", "nope"},
            {u"SELECT a FROM \"No pe\"", "TableOrViewNotFound", "No pe"},
            {u"SELECT a FROM s.nope", "TableOrViewNotFound", ".s.nope"},
            // A qualified name is a table of the data source, never a WITH definition.
            {u"WITH w AS (SELECT a FROM t) SELECT a FROM s.w", "TableOrViewNotFound", ".s.w"},
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(kelvo_wstring(c.m_text).GetAsUTF8());
            std::unique_ptr<AEStatement> statement;
            const Failure failure = BuildKept(c.m_text, statement);
            ASSERT_TRUE(failure.m_thrown);
            EXPECT_EQ(c.m_error, failure.m_keyOrText);
            ASSERT_FALSE(failure.m_parameters.empty());
            EXPECT_EQ(c.m_parameter, failure.m_parameters.front());
        }
    }

    TEST_F(StatementBuilderTest, AWithDefinitionIsNoTargetOfAChange)
    {
        // A table of the same name is not what an unqualified name finds.
        Engine().m_tables["w"] = {{u"a", SQL_INTEGER}};
        // The same name is built twice. Opened for reading, it must give the WITH definition
        // although a table w exists. Opened for writing, it must be refused, and not quietly fall
        // back to that table.
        for (const std::int32_t openType : {TABLE_OPEN_READ_ONLY, TABLE_OPEN_READ_WRITE})
        {
            SCOPED_TRACE(openType);
            AEWithClause clause;
            auto values = std::make_unique<AEValueList>();
            values->AddValue(AEValueExprPtr(new AELiteral(PS_LITERAL_USINT, kelvo_wstring(u"1"), false, true)));
            // The definition is made by hand as a subquery called w over a single VALUES row, so
            // no parser is involved and the scope sees nothing but this clause.
            clause.AddCommonTableExpression(std::make_unique<AESubQuery>(
                std::make_unique<AETableConstructor>(std::move(values)), kelvo_wstring(u"w"), false, -1));
            const Kelvo::Support::SharedPtr<AEQueryScope> scope(new AEQueryScope(Engine()));
            // The scope is given the address of a local clause, so the clause has to stay alive
            // while names are looked up.
            scope->SetWithClause(&clause);
            scope->SetTableOpenType(openType);
            PSNonTerminalParseNode name(PS_NT_TABLE_NAME);
            PSNullParseNode noQualifiers;
            PSIdentifierParseNode table(kelvo_wstring(u"w"), false);
            // The order counts: a table name node has its qualifiers as child 0 and its own name
            // as child 1. The placeholder says that there are no qualifiers, which is what lets
            // the name match a definition.
            name.AddChild(&noQualifiers);
            name.AddChild(&table);
            AERelationalExprPtr built;
            const Failure failure = CaptureFailure([&] { built = AETableNameBuilder::Build(name, scope); });
            // Takes the clause's address out of the scope again before the clause goes, so that
            // whatever still holds the scope does not keep a dangling pointer.
            scope->SetWithClause(nullptr);
            if (TABLE_OPEN_READ_ONLY == openType)
            {
                ASSERT_FALSE(failure.m_thrown) << failure.m_keyOrText;
                EXPECT_EQ(AE_NT_RX_COMMON_TABLE_EXPR, built->GetNodeType());
            }
            else
            {
                EXPECT_EQ("DmlOnCteNotSupported", failure.m_keyOrText);
            }
        }
    }

    // The select list, the FROM list and a table name are read in place when they are
    // non-terminals; a node of another shape is refused as it always was.
    TEST_F(StatementBuilderTest, MalformedQueryPartsAreRefusedByTheirShape)
    {
        // The table t is there for the one case that builds, the name whose two qualifiers are
        // both absent. The others are refused for the shape of their nodes.
        Engine().m_tables["t"] = {{u"a", SQL_INTEGER}};
        const Kelvo::Support::SharedPtr<AEQueryScope> scope(new AEQueryScope(Engine()));
        PSNullParseNode absent;
        // The two flag nodes carry the kind of a list but are no non-terminals. A check of the
        // kind alone would take them for lists and read children they do not have, so they must be
        // refused as invalid trees.
        PSFlagParseNode flagOfListKind(PS_NT_SELECT_LIST, 0);
        PSFlagParseNode flagOfFromKind(PS_NT_TABLE_REFERENCE_LIST, 0);
        PSNonTerminalParseNode emptyList(PS_NT_SELECT_LIST);
        PSNonTerminalParseNode otherList(PS_NT_ORDER_BY);
        // The child is there so that this list is refused for its kind and not for being empty,
        // which is the case of emptyList.
        otherList.AddChild(&absent);
        PSNonTerminalParseNode emptyFrom(PS_NT_TABLE_REFERENCE_LIST);
        PSIdentifierParseNode table(kelvo_wstring(u"t"), false);
        PSNonTerminalParseNode nameAlone(PS_NT_TABLE_NAME);
        // The same identifier and placeholder are put under several parents, which works because
        // the nodes are linked by address and not owned.
        nameAlone.AddChild(&table);
        PSNonTerminalParseNode oneQualifier(PS_NT_SCHEMA_NAME);
        oneQualifier.AddChild(&absent);
        PSNonTerminalParseNode halfQualified(PS_NT_TABLE_NAME);
        halfQualified.AddChild(&oneQualifier);
        halfQualified.AddChild(&table);
        PSNonTerminalParseNode bothAbsent(PS_NT_SCHEMA_NAME);
        bothAbsent.AddChild(&absent);
        bothAbsent.AddChild(&absent);
        PSNonTerminalParseNode unqualified(PS_NT_TABLE_NAME);
        unqualified.AddChild(&bothAbsent);
        unqualified.AddChild(&table);
        struct Case
        {
            const char* m_name;
            std::function<void()> m_build;
            const char* m_refusal; // empty: built
        };
        AESelectListShape shape;
        // A bare placeholder gives InvalidOperation, whereas a node of the wrong shape gives
        // InvalidParseTree. The lambdas capture the local nodes by reference, so they must run
        // before the test returns, as the loop below does.
        const Case cases[] = {
            {"a placeholder as select list", [&] { AESelectListBuilder::Build(absent, scope, shape); }, "InvalidOperation"},
            {"a flag of the list's kind", [&] { AESelectListBuilder::Build(flagOfListKind, scope, shape); }, "InvalidParseTree"},
            {"an empty select list", [&] { AESelectListBuilder::Build(emptyList, scope, shape); }, "InvalidParseTree"},
            {"a list of another kind", [&] { AESelectListBuilder::Build(otherList, scope, shape); }, "InvalidParseTree"},
            {"a placeholder as FROM list", [&] { AETableRefListBuilder::Build(absent, scope); }, "InvalidOperation"},
            {"a flag of the FROM list's kind", [&] { AETableRefListBuilder::Build(flagOfFromKind, scope); }, "InvalidParseTree"},
            {"an empty FROM list", [&] { AETableRefListBuilder::Build(emptyFrom, scope); }, "InvalidParseTree"},
            {"a table name without qualifiers", [&] { AETableNameBuilder::Build(nameAlone, scope); }, "InvalidParseTree"},
            {"a qualifier of one part", [&] { AETableNameBuilder::Build(halfQualified, scope); }, "InvalidParseTree"},
            {"qualifiers both absent", [&] { AETableNameBuilder::Build(unqualified, scope); }, ""},
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.m_name);
            const Failure failure = CaptureFailure(c.m_build);
            // Turns a build without a throw into an empty string, so one comparison covers both
            // outcomes and a case with an empty refusal also fails if something is thrown.
            EXPECT_EQ(std::string(c.m_refusal), failure.m_thrown ? failure.m_keyOrText : std::string());
        }
    }

    TEST_F(StatementBuilderTest, TopAndLimitWithoutOrderByKeepTheFirstRows)
    {
        Engine().m_tables["t"] = {{u"a", SQL_INTEGER}, {u"b", SQL_INTEGER}};
        struct Case
        {
            const char16_t* m_text;
            std::vector<AENodeType> m_leftSpine;
            bool m_hasSkip;
        };
        // Without ORDER BY the row limit becomes an AETop and no sort. LIMIT 2, 3 is the one with
        // a skip expression, for the rows to pass over. In the last text the TOP is inside the
        // derived table, so the root is a projection and the checks on the limit do not apply.
        const Case cases[] = {
            {u"SELECT TOP 3 a FROM t", {AE_NT_RX_TOP, AE_NT_RX_PROJECT}, false},
            {u"SELECT TOP ? a, b FROM t", {AE_NT_RX_TOP, AE_NT_RX_PROJECT}, false},
            {u"SELECT a FROM t LIMIT 3", {AE_NT_RX_TOP, AE_NT_RX_PROJECT}, false},
            {u"SELECT a FROM t LIMIT 2, 3", {AE_NT_RX_TOP, AE_NT_RX_PROJECT}, true},
            {u"SELECT * FROM (SELECT TOP 3 a FROM t) s", {AE_NT_RX_PROJECT}, false},
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(kelvo_wstring(c.m_text).GetAsUTF8());
            std::unique_ptr<AEStatement> statement;
            const AERelationalExpr* top = BuildQueryOrRefusal(c.m_text, nullptr, statement);
            ASSERT_NE(nullptr, top);
            EXPECT_EQ(c.m_leftSpine, LeftSpine(top));
            // Tests the root and not the spine, so a query whose limit is deeper down skips the
            // block without failing.
            if (const auto* limit = dynamic_cast<const AETop*>(top))
            {
                EXPECT_EQ(c.m_hasSkip, nullptr != limit->GetSkipExpr());
                if (AE_NT_VX_PARAMETER == limit->GetRowCountExpr()->GetNodeType())
                {
                    // A parameter count is typed as a row count.
                    EXPECT_EQ(SQL_BIGINT, limit->GetRowCountExpr()->GetMetadata()->GetSqlType());
                }
            }
        }
    }

    TEST_F(StatementBuilderTest, BuiltQueriesCopyWhole)
    {
        // Over VALUES only: the test engine's tables cannot be copied.
        const char16_t* const texts[] = {
            u"WITH w (x) AS (VALUES (1), (2)) SELECT x FROM w ORDER BY x DESC",
            u"WITH w (x) AS (VALUES (1)), v (y) AS (SELECT x FROM w) SELECT y FROM v UNION SELECT x FROM w",
            u"SELECT TOP 1 s.n FROM (VALUES (?, 5), (2, ?)) s (n, c) ORDER BY c",
            u"SELECT n FROM (SELECT n FROM (VALUES (1), (2)) v (n) ORDER BY n LIMIT 1) s",
        };
        // Covers a sorted WITH, two definitions under a union, parameters under TOP with a hidden
        // sort key, and a limit inside a derived table. These hold references between nodes, such
        // as a name to its definition, that a copy has to point at its own nodes.
        for (const char16_t* text : texts)
        {
            SCOPED_TRACE(kelvo_wstring(text).GetAsUTF8());
            std::unique_ptr<AEStatement> statement;
            const Failure failure = BuildKept(text, statement);
            ASSERT_FALSE(failure.m_thrown) << failure.m_keyOrText;
            // Clone hands over ownership through a plain pointer, so it is put into a unique_ptr
            // at once.
            std::unique_ptr<AENode> copy(statement->Clone());
            const auto& built = dynamic_cast<const AERelationalExpr&>(*statement->GetChild(0));
            const auto& copied = dynamic_cast<const AERelationalExpr&>(*copy->GetChild(0));
            EXPECT_EQ(LeftSpine(&built), LeftSpine(&copied));
            // Names and types are saved while the original still exists, because built is a
            // reference into it and must not be touched after the reset below. A copy that still
            // pointed at the original's nodes would then read freed memory.
            const std::vector<std::string> names = ColumnNames(built);
            std::vector<std::int16_t> types;
            for (std::uint16_t i = 0; i < built.GetColumnCount(); ++i)
            {
                types.push_back(built.GetColumn(i)->GetMetadata()->GetSqlType());
            }
            // The copy stands on its own once the original is gone.
            statement.reset();
            EXPECT_EQ(names, ColumnNames(copied));
            for (std::uint16_t i = 0; i < copied.GetColumnCount(); ++i)
            {
                EXPECT_EQ(types[i], copied.GetColumn(i)->GetMetadata()->GetSqlType());
            }
        }
    }

    TEST_F(StatementBuilderTest, LongValuesListsAndSetOperationChainsFitASmallStack)
    {
        struct Case
        {
            const char* m_name;
            std::u16string m_text;
            std::uint32_t m_links; // set operations down the left operands
        };
        // Parameters in the first rows: a parameter is typed by looking up the tree.
        std::u16string values = u"VALUES (?, 0), (1, ?)";
        // Two rows are already there, so 99998 more make 100000 rows, which chain into 99999
        // unions. The rows with parameters come first and so end up deepest, where the way up the
        // tree is longest.
        for (int row = 2; row < 100000; ++row)
        {
            values += u", (1, 2)";
        }
        // A set-operation chain is bounded by the parser's nesting limit.
        std::u16string unions = u"VALUES (0)";
        // One operand is already there, so 299 more make 300 operands and 299 unions.
        for (int operand = 1; operand < 300; ++operand)
        {
            unions += u" UNION ALL VALUES (?)";
        }
        const Case cases[] = {{"100000 VALUES rows", values, 99999}, {"300 UNION operands", unions, 299}};
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.m_name);
            // Parsing, building, walking, copying and freeing run inside the lambda. A step that
            // recursed once for each link would use up the small stack, so getting through without
            // a crash is the main thing proved here.
            KelvoTest::RunOnStack(
                KelvoTest::SMALL_STACK_BYTES,
                [&]
                {
                    std::unique_ptr<AEStatement> statement;
                    const Failure failure = BuildKept(c.m_text.c_str(), statement);
                    ASSERT_FALSE(failure.m_thrown) << failure.m_keyOrText;
                    std::uint32_t links = 0;
                    const AENode* node = statement->GetChild(0);
                    // Counts the links in a loop; a recursive count would itself overflow the
                    // stack it runs on.
                    while (AE_NT_RX_UNION == node->GetNodeType())
                    {
                        ++links;
                        node = node->GetChild(0);
                    }
                    EXPECT_EQ(c.m_links, links);
                // Marking a column needed walks the whole chain.
                static_cast<AERelationalExpr*>(statement->GetChild(0))->SetDataNeeded(0, true);
                    std::unique_ptr<AENode> copy(statement->Clone());
                    EXPECT_EQ(statement->GetChild(0)->GetChildCount(), copy->GetChild(0)->GetChildCount());
                    // Both trees are freed by hand while still on the small stack, which puts the
                    // destructors to the same test as the steps before.
                    copy.reset();
                    statement.reset();
                });
        }
    }

    /// The relational nodes from the top down the first operands, as class names.
    std::vector<std::string> Spine(const AENode* in_node)
    {
        // Unlike LeftSpine this does not stop at a projection, so tables and aggregations below it
        // show up, and it takes child 0 at a WITH scope too, so it does not follow the body there.
        // A null start gives an empty list.
        std::vector<std::string> spine;
        for (const AENode* node = in_node; (nullptr != node) && node->IsRelationalExpr();
             node = (0 < node->GetChildCount()) ? node->GetChild(0) : nullptr)
        {
            spine.push_back(AEGetNodeClassName(node->GetNodeType()));
        }
        return spine;
    }

    TEST_F(StatementBuilderTest, SelectListsAggregateDistinctAndStandWithoutFrom)
    {
        // The column b is text so that SUM(b) meets the check of the operand's type, while MIN(b)
        // and COUNT(DISTINCT b) must still be accepted.
        Engine().m_tables["t"] = {{u"a", SQL_INTEGER}, {u"b", SQL_VARCHAR}};
        Engine().m_tables["u"] = {{u"c", SQL_INTEGER}};
        struct Case
        {
            const char16_t* m_text;
            std::vector<std::string> m_spine;
            std::vector<std::string> m_columns;
            const char* m_error;
        };
        // The aggregation stands between the projection and the table. The projection then reads
        // the aggregation's output, which is why COUNT(*) + 1 needs no node of its own in the
        // spine.
        const std::vector<std::string> aggregated{"AEProject", "AEAggregate", "AETable"};
        // Without a FROM clause the projection or aggregation reads an AEDummyTable. The two
        // subquery cases under COUNT(*) show the limit of the grouping rule: a subquery that uses
        // its own column c is fine beside an aggregate, one that reaches out for t.a is refused
        // like a bare a.
        const Case cases[] = {
            {u"SELECT COUNT(*), MAX(a) FROM t", aggregated, {"EXPR_1", "EXPR_2"}, nullptr},
            {u"SELECT COUNT(*) + 1 AS n, SUM(a) FROM t", aggregated, {"n", "EXPR_1"}, nullptr},
            {u"SELECT MIN(b), -AVG(a) * 2, COUNT(DISTINCT b) FROM t", aggregated, {"EXPR_1", "EXPR_2", "EXPR_3"}, nullptr},
            {u"SELECT 7, COUNT(*), ? FROM t", aggregated, {"EXPR_1", "EXPR_2", "EXPR_3"}, nullptr},
            {u"SELECT COUNT(*)", {"AEProject", "AEAggregate", "AEDummyTable"}, {"EXPR_1"}, nullptr},
            {u"SELECT DISTINCT a FROM t", {"AEDistinct", "AEProject", "AETable"}, {"a"}, nullptr},
            {u"SELECT DISTINCT COUNT(*) FROM t", {"AEDistinct", "AEProject", "AEAggregate", "AETable"}, {"EXPR_1"}, nullptr},
            {u"SELECT ALL a FROM t", {"AEProject", "AETable"}, {"a"}, nullptr},
            {u"SELECT 1 + 2, 'x', -a FROM t", {"AEProject", "AETable"}, {"EXPR_1", "EXPR_2", "EXPR_3"}, nullptr},
            {u"SELECT 1 + 2 AS three, 'x'", {"AEProject", "AEDummyTable"}, {"three", "EXPR_1"}, nullptr},
            // A column of the level beside an aggregate has no value per group.
            {u"SELECT a, COUNT(*) FROM t", {}, {}, "NonGroupingColInSelList"},
            {u"SELECT COUNT(*), -a FROM t", {}, {}, "NonGroupingColInSelList"},
            {u"SELECT a + COUNT(*) FROM t", {}, {}, "NonGroupingColInSelList"},
            {u"SELECT SUM(MAX(a)) FROM t", {}, {}, "NestedAggrFunctionNotAllowed"},
            {u"SELECT SUM(b) FROM t", {}, {}, "InvalidOperandTypeForSetFn"},
            // No table to expand a star over.
            {u"SELECT *", {}, {}, "InvalidArgument"},
            {u"SELECT *, a, x.* FROM t x", {"AEProject", "AETable"}, {"a", "b", "a", "a", "b"}, nullptr},
            {u"SELECT d.* FROM (SELECT 1 AS one, 'x') d", {"AEProject", "AESubQuery", "AEProject", "AEDummyTable"}, {"one", "EXPR_1"}, nullptr},
            // Scalar subqueries: one column, outer columns seen, ungrouped outer columns refused.
            {u"SELECT (SELECT MAX(c) FROM u) AS m, a FROM t", {"AEProject", "AETable"}, {"m", "a"}, nullptr},
            {u"SELECT (SELECT t.a FROM u) FROM t", {"AEProject", "AETable"}, {"EXPR_1"}, nullptr},
            {u"SELECT COUNT(*), (SELECT MIN(c) FROM u) FROM t", aggregated, {"EXPR_1", "EXPR_2"}, nullptr},
            {u"SELECT COUNT(*), (SELECT t.a FROM u) FROM t", {}, {}, "NonGroupingColInSelList"},
            {u"SELECT (SELECT c, c FROM u) FROM t", {}, {}, "MultiExprsInSubQuery"},
            {u"SELECT SUM((SELECT c FROM u)) FROM t", {}, {}, "NestedAggrFunctionNotAllowed"},
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(kelvo_wstring(c.m_text).GetAsUTF8());
            std::unique_ptr<AEStatement> statement;
            const AERelationalExpr* top = BuildQueryOrRefusal(c.m_text, c.m_error, statement);
            // Refused cases are finished inside BuildQueryOrRefusal, and a null top without an
            // error has been reported there.
            if ((nullptr != c.m_error) || (nullptr == top))
            {
                continue;
            }
            EXPECT_EQ(c.m_spine, Spine(top));
            EXPECT_EQ(c.m_columns, ColumnNames(*top));
        }
    }

    TEST_F(StatementBuilderTest, EqualAggregatesShareOneOutputAndProxiesReadTheAggregation)
    {
        Engine().m_tables["t"] = {{u"a", SQL_INTEGER}, {u"b", SQL_VARCHAR}};
        std::unique_ptr<AEStatement> statement;
        const AERelationalExpr* project =
            BuildQueryOrRefusal(u"SELECT COUNT(*), MAX(a), COUNT(*) + 1, max(A) FROM t", nullptr, statement);
        ASSERT_NE(nullptr, project);
        ASSERT_EQ(AE_NT_RX_PROJECT, project->GetNodeType());
        const AENode* aggregate = project->GetChild(0);
        // Fatal, because the static_cast below relies on the node being an aggregation.
        ASSERT_EQ(AE_NT_RX_AGGREGATE, aggregate->GetNodeType());
        // COUNT(*) and MAX(a) once each.
        EXPECT_EQ(2u, static_cast<const AERelationalExpr*>(aggregate)->GetColumnCount());
        std::vector<std::uint16_t> proxied;
        // Child 1 of the projection is its select list. The walker takes a non-const node, hence
        // the const_cast; the loop just reads.
        AETreeWalker walker(const_cast<AENode*>(project->GetChild(1)));
        while (walker.HasMore())
        {
            AENode* node = walker.GetNext();
            if (AE_NT_VX_PROXY_COLUMN == node->GetNodeType())
            {
                const AEProxyColumn& proxy = *node->GetAsValueExpr()->GetAsProxyColumn();
                // Compares addresses: a proxy has to point at this very node, not at an equal one.
                // A proxy tied to another node would read its values from somewhere outside the
                // tree that is run.
                EXPECT_EQ(aggregate, proxy.GetRelationalExpr());
                proxied.push_back(proxy.GetColumnNum());
            }
        }
        // COUNT(*) is output 0 and MAX(a) is output 1. The items in order are COUNT(*), MAX(a),
        // COUNT(*) + 1 and max(A), so their proxies read 0, 1, 0, 1; the last shows that
        // aggregates are equal by meaning and not by spelling.
        EXPECT_EQ((std::vector<std::uint16_t>{0, 1, 0, 1}), proxied);
    }

    TEST_F(StatementBuilderTest, OrderByKeysOverAnAggregationReadItsOutput)
    {
        Engine().m_tables["t"] = {{u"a", SQL_INTEGER}, {u"b", SQL_INTEGER}};
        struct Case
        {
            const char16_t* m_text;
            std::vector<std::string> m_spine;
            std::uint16_t m_sortedColumns; // under the sort, hidden keys included
            std::uint16_t m_outputs;       // of the aggregation
            std::vector<std::uint16_t> m_keys;
            const char* m_error;
        };
        const std::vector<std::string> sorted{"AESort", "AEProject", "AEAggregate", "AETable"};
        // In SELECT COUNT(*) FROM t ORDER BY MIN(a), MIN(a) + 1 the count is column 0, MIN(a) is
        // appended as column 1 and the sum as column 2, so 3 columns are sorted. The aggregation
        // computes just 2 outputs, COUNT(*) and MIN(a), because the sum reuses the second. Adding
        // ORDER BY COUNT(*) to a constant select list is enough to make the level aggregate.
        const Case cases[] = {
            {u"SELECT COUNT(*) AS n FROM t ORDER BY n", sorted, 1, 1, {0}, nullptr},
            {u"SELECT COUNT(*) FROM t ORDER BY 1", sorted, 1, 1, {0}, nullptr},
            // An aggregate key equal to a select-list item sorts by that item.
            {u"SELECT COUNT(*), MAX(a) FROM t ORDER BY MAX(a), count(*)", sorted, 2, 2, {1, 0}, nullptr},
            {u"SELECT COUNT(*) + 1 AS n FROM t ORDER BY COUNT(*) + 1", sorted, 1, 1, {0}, nullptr},
            // Others are hidden columns the aggregation computes as well.
            {u"SELECT COUNT(*) FROM t ORDER BY MIN(a), MIN(a) + 1", sorted, 3, 2, {1, 2}, nullptr},
            {u"SELECT TOP 5 COUNT(*) FROM t ORDER BY MAX(b)", {"AETopNSort", "AEProject", "AEAggregate", "AETable"}, 2, 2, {1}, nullptr},
            // An aggregate key alone makes the level aggregate.
            {u"SELECT 1 AS one FROM t ORDER BY COUNT(*)", sorted, 2, 1, {1}, nullptr},
            {u"SELECT COUNT(*) FROM t ORDER BY a", {}, 0, 0, {}, "NonGroupingColInSelList"},
            {u"SELECT COUNT(*) FROM t ORDER BY a + MAX(b)", {}, 0, 0, {}, "NonGroupingColInSelList"},
            {u"SELECT a FROM t ORDER BY SUM(b)", {}, 0, 0, {}, "NonGroupingColInSelList"},
            // Under DISTINCT a key must be shown.
            {u"SELECT DISTINCT COUNT(*) FROM t ORDER BY MAX(a)", {}, 0, 0, {}, "OrderByExprNotInSelectDistinct"},
            {u"SELECT DISTINCT a FROM t ORDER BY b", {}, 0, 0, {}, "OrderByExprNotInSelectDistinct"},
            {u"SELECT DISTINCT a AS x FROM t ORDER BY a DESC", {"AESort", "AEDistinct", "AEProject", "AETable"}, 1, 0, {0}, nullptr},
        };
        ForEachBuilt(cases, [&](const Case& c, const AERelationalExpr& top) {
            EXPECT_EQ(c.m_spine, Spine(&top));
            std::vector<std::uint16_t> keys;
            for (const AESortSpec& spec : dynamic_cast<const AESort&>(top).GetSortSpecs())
            {
                keys.push_back(spec.m_columnNumber);
            }
            EXPECT_EQ(c.m_keys, keys);
            const auto* below = dynamic_cast<const AERelationalExpr*>(top.GetChild(0));
            ASSERT_NE(nullptr, below);
            EXPECT_EQ(c.m_sortedColumns, below->GetColumnCount());
            // Under DISTINCT a node of its own stands between the sort and the projection, so the
            // projection is one step further down.
            const AENode* project = (AE_NT_RX_PROJECT == below->GetNodeType()) ? below : below->GetChild(0);
            const AENode* aggregate = project->GetChild(0);
            // A level without aggregates has its table here. The 0 outputs given for such a case
            // are therefore not compared.
            if (AE_NT_RX_AGGREGATE != aggregate->GetNodeType())
            {
                return;
            }
            EXPECT_EQ(c.m_outputs, static_cast<const AERelationalExpr*>(aggregate)->GetColumnCount());
            // Every proxy of the select list, hidden keys included, reads this aggregation.
            AETreeWalker walker(const_cast<AENode*>(project->GetChild(1)));
            // Hidden keys are built after the items, so this checks that they were tied to the
            // same aggregation and not to one made before the list was complete.
            while (walker.HasMore())
            {
                AENode* node = walker.GetNext();
                if (AE_NT_VX_PROXY_COLUMN == node->GetNodeType())
                {
                    EXPECT_EQ(aggregate, node->GetAsValueExpr()->GetAsProxyColumn()->GetRelationalExpr());
                }
            }
        });
    }

    TEST_F(StatementBuilderTest, AFreedStatementFreesItsScopes)
    {
        // Scopes hand out proxy columns and proxy columns hold their scope: once the statement
        // goes, nothing but the test's pointer may hold the scope.
        Engine().m_tables["t"] = {{u"a", SQL_INTEGER}, {u"b", SQL_VARCHAR}};
        // Needed for the cases with a scalar subquery, where the inner scope has a parent as well
        // as proxies of its own.
        Engine().m_tables["u"] = {{u"c", SQL_INTEGER}};
        struct Case
        {
            const char16_t* m_text;
        };
        const Case cases[] = {
            {u"SELECT COUNT(*), MAX(a) FROM t"},
            {u"SELECT SUM(a) + 1 FROM (SELECT MIN(a) AS a FROM t) s"},
            {u"SELECT DISTINCT MAX(a) FROM t"},
            {u"SELECT COUNT(*), (SELECT MIN(c) FROM u) AS m FROM t"},
            {u"SELECT (SELECT MIN(c) + t.a FROM u) FROM t"},
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(kelvo_wstring(c.m_text).GetAsUTF8());
            std::unique_ptr<AEStatement> statement;
            ASSERT_FALSE(BuildKept(c.m_text, statement).m_thrown);
            ASSERT_TRUE(statement);
            std::vector<Kelvo::Support::SharedPtr<AEQueryScope>> scopes;
            AETreeWalker walker(statement.get());
            while (walker.HasMore())
            {
                AENode* node = walker.GetNext();
                if (AE_NT_VX_PROXY_COLUMN == node->GetNodeType())
                {
                    // One entry is kept for each proxy, so a scope with several proxies is in the
                    // vector several times and the vector alone holds that many references to it.
                    scopes.push_back(node->GetAsValueExpr()->GetAsProxyColumn()->GetQueryScopeResolved());
                }
            }
            // Without a proxy the loops below would check nothing and the case would pass empty.
            ASSERT_FALSE(scopes.empty());
            for (const auto& scope : scopes)
            {
                // While the statement lives, something besides the vector must hold the scope.
                // Without this check the comparison after the reset could hold for a count that
                // had been too low from the start.
                EXPECT_LT(static_cast<std::uint64_t>(std::count(scopes.begin(), scopes.end(), scope)), scope->GetRefCount());
            }
            statement.reset();
            for (const auto& scope : scopes)
            {
                // For SELECT COUNT(*), MAX(a) FROM t the two proxies share a scope, so the vector
                // holds it twice and the count must have dropped to exactly 2. A ring of scope and
                // proxy that was not broken would leave it higher.
                EXPECT_EQ(static_cast<std::uint64_t>(std::count(scopes.begin(), scopes.end(), scope)), scope->GetRefCount());
                EXPECT_TRUE(scope->GetProxyColumns().empty());
                EXPECT_TRUE(scope->GetParent().IsNull());
            }
        }
    }

    TEST_F(StatementBuilderTest, SelectListsPastTheColumnLimitAreRefused)
    {
        // 256 columns; each star adds all of them.
        std::vector<std::u16string> names;
        // The names are complete before pointers to their characters are taken in the next loop,
        // since a vector that grows may move its strings.
        for (int i = 0; i < 256; ++i)
        {
            const std::string digits = std::to_string(i);
            names.push_back(u"c" + std::u16string(digits.begin(), digits.end()));
        }
        std::vector<KelvoTest::TestColumnSpec> columns;
        for (const std::u16string& name : names)
        {
            columns.push_back({name.c_str(), SQL_INTEGER});
        }
        Engine().m_tables["w"] = columns;
        struct Case
        {
            int m_stars;
            std::size_t m_extraItems;
            const char* m_error;
        };
        // 255 stars give 255 * 256 = 65280 columns, and 254 more items make 65534, the limit. One
        // item more is refused. 256 stars give 65536, which a 16-bit count would show as 0, so the
        // check has to come before the number is narrowed.
        const Case cases[] = {
            {255, 254, nullptr},                       // 65534 columns: the most there may be
            {255, 255, "MaxColumnsInSelectExceeded"},  // one more
            {256, 0, "MaxColumnsInSelectExceeded"},
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(std::to_string(c.m_stars) + " stars and " + std::to_string(c.m_extraItems) + " items");
            std::u16string text(u"SELECT *");
            // Starts at 1 because the text already has its first star.
            for (int i = 1; i < c.m_stars; ++i)
            {
                text += u", *";
            }
            for (std::size_t i = 0; i < c.m_extraItems; ++i)
            {
                text += u", 1";
            }
            text += u" FROM w";
            std::unique_ptr<AEStatement> statement;
            const AERelationalExpr* project = BuildQueryOrRefusal(text.c_str(), c.m_error, statement);
            // Null in the refused cases, which BuildQueryOrRefusal has checked by then.
            if (nullptr != project)
            {
                EXPECT_EQ(SE_MAX_COLUMN_NUMBER, project->GetColumnCount());
            }
        }
    }

    TEST_F(StatementBuilderTest, DeepSelectItemsBuildAndFreeOnASmallStack)
    {
        Engine().m_tables["t"] = {{u"a", SQL_INTEGER}};
        struct Case
        {
            const char* m_name;
            std::u16string m_term;
            std::u16string m_operator;
            std::vector<std::string> m_spine;
        };
        // The first form is a plain chain of one operator. The second mixes minus and times over
        // aggregates, so the chain also goes through the sharing of equal aggregates, of which
        // there are just COUNT(*) and MAX(a) however long the text is.
        const Case cases[] = {
            {"a+a+...", u"a", u" + ", {"AEProject", "AETable"}},
            {"COUNT(*)-MAX(a)*...", u"COUNT(*)", u" - MAX(a) * ", {"AEProject", "AEAggregate", "AETable"}},
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.m_name);
            // The longest chain the parser takes: building must not recurse along it.
            const auto text = [&](std::uint32_t in_terms) {
                // Joins in_terms copies of the term with in_terms - 1 operators: 3 terms of the
                // first form give a + a + a.
                std::u16string expression(c.m_term);
                for (std::uint32_t i = 1; i < in_terms; ++i)
                {
                    expression += c.m_operator + c.m_term;
                }
                return kelvo_wstring((u"SELECT " + expression + u" FROM t").c_str());
            };
            const auto parse = [&](std::uint32_t in_terms) {
                std::unique_ptr<PSRootParseNode> tree;
                // The parser throws once the text nests too deep. Turning that into null gives the
                // search below a plain yes or no for each length it tries.
                try
                {
                    tree = PSParser::Parse(Engine().GetStatement()->GetParentConnection(), text(in_terms), false);
                }
                catch (...)
                {
                    tree.reset();
                }
                return tree;
            };
            const std::uint32_t terms = KelvoTest::LongestAccepted([&](std::uint32_t in_terms) { return nullptr != parse(in_terms); });
            // The two bounds keep the test meaningful. The chain must be longer than a quarter of
            // the parser's depth limit, or the small stack would hold even a recursive build, and
            // shorter than twice the limit, or the length found would not come from that limit.
            EXPECT_GT(4 * terms, PS_MAX_PARSE_TREE_DEPTH) << "the chain is too short to show anything";
            EXPECT_LT(terms, 2 * PS_MAX_PARSE_TREE_DEPTH) << "the parser limits no chain of this form";
            // Parsed on the normal stack, so that what runs on the small one is the builder and
            // the freeing of its statement.
            std::unique_ptr<PSRootParseNode> tree = parse(terms);
            ASSERT_TRUE(tree);
            Failure failure;
            std::vector<std::string> spine;
            KelvoTest::RunOnStack(KelvoTest::SMALL_STACK_BYTES, [&] {
                failure = CaptureFailure([&] {
                    // The statement is local to the lambda, so it is freed on the small stack too.
                    // The spine is therefore taken as strings before it goes.
                    std::unique_ptr<AEStatement> statement = AEStatementBuilder(&Engine()).Build(tree->GetRootNode());
                    spine = Spine(statement->GetChild(0));
                });
            });
            // The failure is carried out of the small stack in a variable and asserted here, where
            // a fatal failure ends the test itself and not just a lambda.
            ASSERT_FALSE(failure.m_thrown) << failure.m_keyOrText;
            EXPECT_EQ(c.m_spine, spine);
        }
    }
    /// Every node under in_node in pre-order, a line each indented by its depth: its log text
    /// and, for a value, its name, whether it says it is unnamed and its SQL type.
    std::string DumpTree(const AENode* in_node, std::size_t in_depth = 0)
    {
        // Two spaces for each level make the shape of the tree part of the text, so two dumps are
        // equal just when nodes, nesting and order agree. It recurses once for each level, so it
        // suits the short texts of the tests below and not the long chains above.
        std::string text = std::string(2 * in_depth, ' ') + in_node->GetLogString().GetAsUTF8();
        if (const auto* value = dynamic_cast<const AEValueExpr*>(in_node))
        {
            text += " name=" + value->GetName().GetAsUTF8() + (value->IsUnnamed() ? " unnamed" : "");
            // A value may come without metadata; its type is then left out of the line.
            if (nullptr != value->GetMetadata())
            {
                text += " type=" + std::to_string(value->GetMetadata()->GetSqlType());
            }
        }
        text += "\n";
        for (std::size_t i = 0; i < in_node->GetChildCount(); ++i)
        {
            // A null child adds no line, so a dump does not tell a node with an empty place from
            // one without that place.
            if (nullptr != in_node->GetChild(i))
            {
                text += DumpTree(in_node->GetChild(i), in_depth + 1);
            }
        }
        return text;
    }

    TEST_F(StatementBuilderTest, PlainNamesBuildTheTreesTheirQualifiedReferencesBuild)
    {
        // A plain name of a column of the level's one table takes a short road (in the select
        // list, a condition's rows, a function's arguments); the same column named with its
        // table's qualifier is resolved in full. Both must build the same tree, names and
        // types included, in every clause and shape around them.
        Engine().m_tables["w"] = {
            {u"c1", SQL_INTEGER},
            {u"c2", SQL_INTEGER},
            {u"c3", SQL_INTEGER},
            {u"c4", SQL_VARCHAR},
            {u"c5", SQL_DOUBLE},
            {u"MixedCase", SQL_INTEGER},
            {u"stra\u00dfe", SQL_INTEGER},
        };
        Engine().m_tables["v"] = {{u"c1", SQL_INTEGER}, {u"only_v", SQL_INTEGER}};
        // A table one of whose named columns says it is unnamed: a select item of it is given
        // a made-up name on either road.
        Engine().m_tables["u"] = {{u"a", SQL_INTEGER}, {u"b", SQL_INTEGER}, {u"c", SQL_INTEGER}};
        Engine().m_tableSetups["u"] = [](KelvoTest::EngineTestTable& io_table) {
            // Column 1 is b. It keeps its name but says it is unnamed, so a select item made from
            // it has to get a made-up name in place of b.
            io_table.GetSelectColumns()->GetColumn(1)->GetColumnMetadata()->m_unnamed = true;
        };
        struct Pair
        {
            const char16_t* m_plain;
            const char16_t* m_qualified;
        };
        // The right-hand text differs from the left in the qualifiers alone, and both use the same
        // correlation name where there is one, so every difference between the two dumps comes
        // from the road a plain name took. The error texts play no part: both sides have to build.
        const Pair pairs[] = {
            {u"SELECT c1, c2, C3 FROM w", u"SELECT w.c1, w.c2, w.C3 FROM w"},
            {u"SELECT \"MixedCase\", mixedcase, STRASSE FROM w", u"SELECT w.\"MixedCase\", w.mixedcase, w.STRASSE FROM w"},
            {u"SELECT c2, c1, c2 FROM w ORDER BY c2, c1, c3 DESC", u"SELECT w.c2, w.c1, w.c2 FROM w ORDER BY w.c2, w.c1, w.c3 DESC"},
            {u"SELECT c1, c2, c3, c4, c5 FROM w x WHERE c1 > 0 AND {fn ABS(c2)} >= 0 AND {fn MOD(c3, 7)} >= 0 ORDER BY c4, c5",
             u"SELECT x.c1, x.c2, x.c3, x.c4, x.c5 FROM w x WHERE x.c1 > 0 AND {fn ABS(x.c2)} >= 0 AND {fn MOD(x.c3, 7)} >= 0 "
             u"ORDER BY x.c4, x.c5"},
            {u"SELECT c1 FROM w WHERE c4 = 'a' OR c5 < 1.5 OR c2 <> -3 OR (c1, c2) = (1, c3) OR {fn UCASE(c4)} = c4",
             u"SELECT w.c1 FROM w WHERE w.c4 = 'a' OR w.c5 < 1.5 OR w.c2 <> -3 OR (w.c1, w.c2) = (1, w.c3) OR {fn UCASE(w.c4)} = w.c4"},
            {u"SELECT c1 FROM w WHERE NOT (c1 = 1) AND c2 BETWEEN 1 AND c3 AND c4 LIKE 'a%' AND c1 IN (1, c2) AND c5 IS NULL "
             u"AND (c1 = c2 OR NOT c3 >= {fn MOD(c1, c2)})",
             u"SELECT w.c1 FROM w WHERE NOT (w.c1 = 1) AND w.c2 BETWEEN 1 AND w.c3 AND w.c4 LIKE 'a%' AND w.c1 IN (1, w.c2) "
             u"AND w.c5 IS NULL AND (w.c1 = w.c2 OR NOT w.c3 >= {fn MOD(w.c1, w.c2)})"},
            {u"SELECT c1, c1 FROM w GROUP BY c1 HAVING c1 > 0", u"SELECT w.c1, w.c1 FROM w GROUP BY w.c1 HAVING w.c1 > 0"},
            {u"SELECT DISTINCT c2, c1 FROM w", u"SELECT DISTINCT w.c2, w.c1 FROM w"},
            {u"SELECT c2, only_v FROM w, v", u"SELECT w.c2, v.only_v FROM w, v"},
            {u"SELECT a FROM (SELECT c1 AS a FROM w) d", u"SELECT d.a FROM (SELECT w.c1 AS a FROM w) d"},
            {u"SELECT c2 FROM w WHERE c1 IN (SELECT c1 FROM v WHERE only_v = c3)",
             u"SELECT w.c2 FROM w WHERE w.c1 IN (SELECT v.c1 FROM v WHERE v.only_v = w.c3)"},
            {u"SELECT c1, c2 FROM w UNION SELECT c1, only_v FROM v", u"SELECT w.c1, w.c2 FROM w UNION SELECT v.c1, v.only_v FROM v"},
            {u"SELECT a, b, c FROM u ORDER BY b", u"SELECT u.a, u.b, u.c FROM u ORDER BY u.b"},
            {u"SELECT a, c FROM u", u"SELECT u.a, u.c FROM u"},
        };
        for (const Pair& pair : pairs)
        {
            SCOPED_TRACE(kelvo_wstring(pair.m_plain).GetAsUTF8());
            std::unique_ptr<AEStatement> plain;
            std::unique_ptr<AEStatement> qualified;
            const Failure plainFailure = BuildKept(pair.m_plain, plain);
            const Failure qualifiedFailure = BuildKept(pair.m_qualified, qualified);
            ASSERT_FALSE(plainFailure.m_thrown) << plainFailure.m_keyOrText;
            ASSERT_FALSE(qualifiedFailure.m_thrown) << qualifiedFailure.m_keyOrText;
            // The qualified tree is the expected one, as its references are resolved in full.
            // Comparing the whole statement covers conditions and sort keys as well as the select
            // list.
            EXPECT_EQ(DumpTree(qualified.get()), DumpTree(plain.get()));
        }
        std::unique_ptr<AEStatement> statement;
        const AERelationalExpr* top = BuildQueryOrRefusal(u"SELECT a, b, c, b FROM u", nullptr, statement);
        ASSERT_NE(nullptr, top);
        // Shows that the marked column really gets made-up names, which equal dumps alone would
        // not tell. Each mention of b gets a new number, EXPR_1 and EXPR_2, while a and c keep
        // their names and use up none.
        EXPECT_EQ((std::vector<std::string>{"a", "EXPR_1", "c", "EXPR_2"}), ColumnNames(*top));
    }

    TEST_F(StatementBuilderTest, LiteralSelectItemsAreTheValuesTheValueBuilderMakes)
    {
        // A literal select item is made without a value builder of its own: it must be the
        // value that builder makes of the same literal node, type and text included, named
        // by its alias or a made-up name.
        Engine().m_tables["w"] = {{u"c1", SQL_INTEGER}};
        // Covers whole numbers on both sides of the 32-bit range, a decimal, an approximate
        // number, strings, NULL, and an alias with and without AS. The last text has a FROM clause
        // as well.
        const char16_t* const texts[] = {
            u"SELECT 1",
            u"SELECT 4294967296",
            u"SELECT 1.5",
            u"SELECT 2.5E3",
            u"SELECT 'text'",
            u"SELECT ''",
            u"SELECT NULL",
            u"SELECT 1 AS one",
            u"SELECT 'x' x FROM w",
        };
        for (const char16_t* text : texts)
        {
            SCOPED_TRACE(kelvo_wstring(text).GetAsUTF8());
            std::unique_ptr<PSRootParseNode> tree = PSParser::Parse(Engine().GetStatement()->GetParentConnection(), kelvo_wstring(text), false);
            ASSERT_TRUE(tree && tree->GetRootNode());
            // The query specification's select list, its one item and the item's value.
            PSParseNode* const literal = tree->GetRootNode()->GetChild(2)->GetChild(0)->GetChild(0);
            // Stops the test if the path of child numbers above no longer leads to the literal,
            // since the comparison would otherwise be made with another node.
            ASSERT_EQ(PS_DT_LITERAL, literal->GetDataType());
            std::unique_ptr<AEStatement> statement;
            // The parse tree is kept alive past this build because the same literal node is built
            // a second time below.
            const Failure failure = CaptureFailure([&] { statement = AEStatementBuilder(&Engine()).Build(tree->GetRootNode()); });
            ASSERT_FALSE(failure.m_thrown) << failure.m_keyOrText;
            const AENode* project = statement->GetChild(0);
            ASSERT_EQ(AE_NT_RX_PROJECT, project->GetNodeType());
            // Child 1 of the projection is the select list, and its child 0 is the one item of the
            // text.
            const AENode* item = project->GetChild(1)->GetChild(0);
            // Unnamed or aliased, the item renames the literal.
            ASSERT_EQ(AE_NT_VX_RENAME, item->GetNodeType());
            // A new scope for the second build keeps it apart from the statement's own, so that
            // the expected value owes nothing to names or numbers handed out there.
            const Kelvo::Support::SharedPtr<AEQueryScope> scope(new AEQueryScope(Engine()));
            AEValueExprPtr expected;
            const Failure valueFailure = CaptureFailure([&] { expected = AEValueExprBuilder(scope).Build(literal); });
            ASSERT_FALSE(valueFailure.m_thrown) << valueFailure.m_keyOrText;
            // Compares below the rename, at its child 0. The name is the item's own matter and
            // differs from the bare literal, while the value, its text and its type have to agree.
            EXPECT_EQ(DumpTree(expected.Get()), DumpTree(item->GetChild(0)));
        }
    }
}
