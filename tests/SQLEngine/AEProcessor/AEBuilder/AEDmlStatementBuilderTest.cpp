/*
 * Builds INSERT, DELETE, UPDATE, UPSERT, MERGE and RETURN texts on a scripted engine and checks
 * the resulting tree, the tables opened on the way or the error. MakeEngine sets up the tables t,
 * u, v and r, and Build leaves its statement in m_built, which is empty after a failure. The
 * engine keeps a record of opened tables and of requests for special columns, and tests that share
 * one engine between cases must clear it or expect a sum. The last two tests go below the text:
 * they alter parsed trees and call the DML builder directly.
 */
#include <cstdint>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "DSI/DSIConnProperties.h"
#include "SQLEngine/AEProcessor/AETree/AEStatement.h"
#include "SQLEngine/AEProcessor/AETree/AEValueList.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AETable.h"
#include "SQLEngine/AEProcessor/AETree/Statement/AEInsert.h"
#include "SQLEngine/AEProcessor/AETree/Statement/AEMerge.h"
#include "SQLEngine/AEProcessor/AETree/Statement/AESearchedStatements.h"
#include "SQLEngine/AEProcessor/AETree/Statement/AEWrappingStatements.h"
#include "SQLEngine/AEProcessor/AEBuilder/AEDmlStatementBuilder.h"
#include "SQLEngine/DSIExt/DSIExtTestSupport.h"
#include "SQLEngine/Parser/PSFlagParseNode.h"
#include "SQLEngine/Parser/PSNonTerminalParseNode.h"
#include "SQLEngine/Parser/PSNonTerminalType.h"
#include "SQLEngine/Parser/PSParseNode.h"
#include "SQLEngine/Parser/PSRootParseNode.h"
#include "Support/AttributeData.h"
#include "AEBuilderTestSupport.h"

namespace
{
    using namespace Kelvo::SQLEngine;
    using Kelvo::Support::AttributeData;
    using Kelvo::Support::kelvo_wstring;
    using KelvoTest::Failure;

    /// The test engine with a best row identifier: the special-columns result lists the names
    /// the test gives as columns of table r; the rows of other tables are filtered out.
    class BestRowIdEngine : public KelvoTest::TestSqlEngine
    {
    public:
        using TestSqlEngine::TestSqlEngine;

        // Answers the request for special columns from m_bestRowId and hands all other metadata
        // requests to the base class unchanged.
        std::unique_ptr<Kelvo::DSI::DSIMetadataSource> MakeNewMetadataTable(
            std::int32_t in_tableId,
            const Kelvo::DSI::DSIMetadataRestrictions& in_restrictions,
            std::vector<std::unique_ptr<Kelvo::DSI::DSIMetadataFilter>>& io_filters,
            const kelvo_wstring& in_escapeChar,
            const kelvo_wstring& in_identifierQuoteChar,
            bool in_filterAsIdentifier) override
        {
            if (9 != in_tableId)
            {
                return TestSqlEngine::MakeNewMetadataTable(
                    in_tableId, in_restrictions, io_filters, in_escapeChar, in_identifierQuoteChar, in_filterAsIdentifier);
            }
            // Counted on every request, even when m_bestRowId is empty, so a test can tell that
            // the source was not asked from its having returned no rows.
            ++m_specialColumnRequests;
            std::vector<KelvoTest::Row> rows;
            for (const std::u16string& name : m_bestRowId)
            {
                // Tag 2 is the table name, 10 the column name, 65 the scope.
                rows.push_back({{2, u"r"}, {10, name}, {65, std::int16_t{0}}});
            }
            return std::make_unique<KelvoTest::ScriptedMetadataSource>(in_restrictions, rows, &m_specialLog);
        }

        /// Records each table asked for with its open type.
        Kelvo::Support::SharedPtr<DSIExtResultSet> OpenTable(
            const kelvo_wstring& in_catalogName,
            const kelvo_wstring& in_schemaName,
            const kelvo_wstring& in_tableName,
            std::int32_t in_openType) override
        {
            // Written down before the base class tries to open the table, so a name that does not
            // exist appears in the list as well.
            m_openedTables.push_back(in_tableName.GetAsUTF8() + ":" + std::to_string(in_openType));
            return TestSqlEngine::OpenTable(in_catalogName, in_schemaName, in_tableName, in_openType);
        }

        // One entry per request in the order made, such as t:1 and then u:0. It grows until a test
        // clears it or makes a new engine.
        std::vector<std::string> m_openedTables;
        // Set it after MakeEngine, since a new engine starts with an empty list.
        std::vector<std::u16string> m_bestRowId;
        int m_specialColumnRequests = 0;
        // Passed by address to the scripted sources, so it belongs to the engine and not to the
        // single call.
        KelvoTest::SourceLog m_specialLog;
    };

    // Tests may treat the engine as a BestRowIdEngine because MakeEngine puts no other kind in
    // place.
    class DmlStatementBuilderTest : public KelvoTest::EngineFixture
    {
    protected:
        // The read-only property is set before the engine exists, so a test starts on a connection
        // that allows changes unless it says otherwise.
        void SetUp() override
        {
            SetReadOnly(false);
            MakeEngine();
        }

        /// A new engine over the tables; its context reads the connection's properties as they
        /// are now.
        void MakeEngine()
        {
            // The old statement is let go before the engine it was built on is replaced.
            m_built.reset();
            m_engine = std::make_unique<BestRowIdEngine>(m_statement.get(), std::vector<KelvoTest::Row>{});
            // The names matter to the cases: t and u share none, so a column of one is unknown in
            // the other, while t and v both have a, which makes an unqualified a ambiguous in a
            // MERGE.
            Engine().m_tables["t"] = {{u"a", SQL_INTEGER}, {u"b", SQL_INTEGER}};
            Engine().m_tables["u"] = {{u"c", SQL_INTEGER}, {u"d", SQL_INTEGER}};
            Engine().m_tables["v"] = {{u"a", SQL_INTEGER}, {u"e", SQL_INTEGER}};
            Engine().m_tables["r"] = {{u"k", SQL_INTEGER}, {u"a", SQL_INTEGER}, {u"b", SQL_INTEGER}};
        }

        // The cast holds only for engines made by MakeEngine, which SetUp has called before a test
        // body runs.
        BestRowIdEngine& Special()
        {
            return static_cast<BestRowIdEngine&>(Engine());
        }

        void SetReadOnly(bool in_readOnly)
        {
            SetConnectionProperty(Kelvo::DSI::DSI_CONN_DATA_SOURCE_READ_ONLY,
                AttributeData::MakeNewWStringAttributeData(kelvo_wstring(in_readOnly ? u"Y" : u"N")));
        }

        // The bits say, per kind of statement, whether a RETURN text may name any column or only
        // those of the best row identifier.
        void SetReturnBits(std::uint32_t in_bits)
        {
            SetConnectionProperty(Kelvo::DSI::DSI_CONN_RETURN_ESCAPE_CLAUSE, AttributeData::MakeNewUInt32AttributeData(in_bits));
        }

        // The earlier result is dropped first, so after a failure m_built cannot still show the
        // statement of the case before.
        Failure Build(const char16_t* in_text)
        {
            m_built.reset();
            return KelvoTest::BuildStatement(Engine(), in_text, m_built);
        }

        /// Builds the text and checks the outcome: the error key, or none. True when a
        /// statement was built, for the caller to look at.
        bool BuildsOrFails(const char16_t* in_text, const char* in_error)
        {
            const Failure failure = Build(in_text);
            // A build without failure leaves the key empty, so one comparison covers both outcomes
            // and prints the unexpected key when they differ.
            EXPECT_EQ((nullptr == in_error) ? "" : in_error, failure.m_keyOrText);
            EXPECT_EQ(nullptr == in_error, static_cast<bool>(m_built));
            // False also when a build that should have worked failed. The caller then skips its
            // checks on the tree instead of reading an empty pointer.
            return (nullptr == in_error) && m_built;
        }

        std::unique_ptr<AEStatement> m_built;
    };

    std::string ClassName(const AENode& in_node)
    {
        return kelvo_wstring(AEGetNodeClassName(in_node.GetNodeType())).GetAsUTF8();
    }

    /// The names of a value list's entries.
    std::vector<std::string> Names(const AENode& in_list)
    {
        std::vector<std::string> names;
        for (std::uint32_t i = 0; i < in_list.GetChildCount(); ++i)
        {
            // A column is described by its name; an entry without one is described by its class,
            // as DEFAULT is by AEDefault in the MERGE cases.
            names.push_back(KelvoTest::DescribeValue(in_list.GetChild(i)));
        }
        return names;
    }

    // The error's parameter is the keyword of the statement that would change data. For the RETURN
    // text that is the DELETE inside the quotes.
    TEST_F(DmlStatementBuilderTest, AReadOnlyConnectionRefusesEachKeywordBeforeOpeningAnything)
    {
        struct Case
        {
            const char16_t* m_text;
            const char* m_keyword;
        };
        // The tables do not exist: anything built past the check would fail differently.
        const Case cases[] = {
            {u"DELETE FROM missing WHERE x = 1", "DELETE"},
            {u"INSERT INTO missing (x) SELECT y FROM gone", "INSERT"},
            {u"INSERT INTO missing DEFAULT VALUES", "INSERT"},
            {u"UPDATE missing SET x = 1", "UPDATE"},
            {u"UPSERT missing SET x = 1 WHERE y = 2", "UPSERT"},
            {u"MERGE INTO missing USING gone ON 1 = 1 WHEN MATCHED THEN UPDATE SET x = 1", "MERGE"},
            {u"{RETURN x FROM 'DELETE FROM missing'}", "DELETE"},
        };
        // Allows the last case to return columns, so that its refusal comes from the read-only
        // connection and not from these bits.
        SetReturnBits(Kelvo::DSI::DSI_RC_DELETE_ANY);
        SetReadOnly(true);
        for (const Case& c : cases)
        {
            SCOPED_TRACE(kelvo_wstring(c.m_text).GetAsUTF8());
            const Failure failure = Build(c.m_text);
            EXPECT_EQ("InvalidOpDriverReadOnly", failure.m_keyOrText);
            EXPECT_EQ(std::vector<std::string>{c.m_keyword}, failure.m_parameters);
            EXPECT_FALSE(m_built);
        }
        // All cases run on the same engine, so zero here covers the whole list.
        EXPECT_EQ(0, Engine().m_opens);
    }

    // The open type tells the data engine whether a table is to be changed. Tables in subqueries
    // and sources are opened for reading even inside a data-changing statement.
    TEST_F(DmlStatementBuilderTest, OnlyTheTargetOpensForChangeAndByItsWrittenName)
    {
        struct Case
        {
            const char16_t* m_text;
            std::vector<std::string> m_opened; // name as asked for : open type (1 for change)
        };
        // The order within a case counts too: the target is opened before anything the statement
        // reads from.
        const Case cases[] = {
            {u"INSERT INTO t SELECT c, d FROM u", {"t:1", "u:0"}},
            {u"INSERT INTO \"t\" DEFAULT VALUES", {"t:1"}},
            {u"DELETE FROM t WHERE a IN (SELECT c FROM u)", {"t:1", "u:0"}},
            {u"UPDATE t SET a = (SELECT MAX(c) FROM u)", {"t:1", "u:0"}},
            // The MERGE source is only read.
            {u"MERGE INTO t USING u ON t.a = u.c WHEN MATCHED THEN UPDATE SET b = u.d", {"t:1", "u:0"}},
            // A name that could alter a query text reaches the data engine as plain data.
            {u"DELETE FROM \"t; DROP TABLE u\"", {"t; DROP TABLE u:1"}},
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(kelvo_wstring(c.m_text).GetAsUTF8());
            // The engine is shared by the cases, so without this the list would still hold the
            // tables of earlier texts.
            Special().m_openedTables.clear();
            // The outcome is left unchecked, because the last text names a table that does not
            // exist. Its open request is recorded all the same.
            Build(c.m_text);
            EXPECT_EQ(c.m_opened, Special().m_openedTables);
        }
    }

    // Both kinds of source are covered: rows from VALUES, whose columns can be compared with the
    // target list, and queries, which only have to match it in number.
    TEST_F(DmlStatementBuilderTest, InsertFillsTheWrittenColumnsFromASourceThatCannotSeeTheTarget)
    {
        struct Case
        {
            const char16_t* m_text;
            const char* m_error;
            const char* m_statement;           // class of the built node
            std::vector<std::string> m_targets; // columns the VALUES rows fill, in order
        };
        // Without a column list the values fill all columns in table order, so t takes two per row
        // and SELECT c alone is refused. The list (a, A) is a duplicate because names compare
        // ignoring case.
        const Case cases[] = {
            {u"INSERT INTO t (b, a) VALUES (1, 2)", nullptr, "AEInsert", {"b", "a"}},
            {u"INSERT INTO t VALUES (1, 2), (3, 4)", nullptr, "AEInsert", {"a", "b"}},
            {u"INSERT INTO t (b) VALUES (DEFAULT)", nullptr, "AEInsert", {"b"}},
            {u"INSERT INTO t DEFAULT VALUES", nullptr, "AEInsertDefaults", {}},
            {u"INSERT INTO t SELECT c, d FROM u", nullptr, "AEInsert", {}},
            {u"INSERT INTO t (a) SELECT c FROM u WHERE d > 0", nullptr, "AEInsert", {}},
            // The source is built in a scope of its own: the target's columns are unknown there.
            {u"INSERT INTO t SELECT a, d FROM u", "ColumnNotFound", nullptr, {}},
            {u"INSERT INTO t (a) VALUES (b)", "ColumnNotFound", nullptr, {}},
            {u"INSERT INTO t (a, a) VALUES (1, 2)", "DuplicateInsertColumn", nullptr, {}},
            {u"INSERT INTO t (a, A) SELECT c, d FROM u", "DuplicateInsertColumn", nullptr, {}},
            {u"INSERT INTO t (x) VALUES (1)", "ColumnNotFound", nullptr, {}},
            {u"INSERT INTO t (a) VALUES (1, 2)", "InvalidNumberInsertValues", nullptr, {}},
            {u"INSERT INTO t SELECT c FROM u", "InvalidNumberInsertValues", nullptr, {}},
            {u"INSERT INTO missing VALUES (1)", "TableOrViewNotFound", nullptr, {}},
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(kelvo_wstring(c.m_text).GetAsUTF8());
            if (!BuildsOrFails(c.m_text, c.m_error))
            {
                continue;
            }
            EXPECT_EQ(c.m_statement, ClassName(*m_built));
            const auto* table = static_cast<const AETable*>(m_built->GetChild(0));
            ASSERT_EQ(AE_NT_RX_TABLE, table->GetNodeType());
            // The target of an INSERT carries neither mark, although it is opened for change.
            EXPECT_FALSE(table->IsUpdateTarget() || table->IsDeleteTarget());
            // Only VALUES rows become an insertion table that names its target columns; DEFAULT
            // VALUES and the queries leave m_targets empty and skip this.
            if (!c.m_targets.empty())
            {
                const auto* source = static_cast<const AERelationalExpr*>(m_built->GetChild(1));
                ASSERT_EQ(AE_NT_RX_INSERTION_TABLE, source->GetNodeType());
                EXPECT_EQ(c.m_targets, KelvoTest::ColumnNames(*source));
            }
        }
    }

    // The target table node itself records what happens to it: whether rows are deleted or
    // updated, and which columns are assigned.
    TEST_F(DmlStatementBuilderTest, SearchedStatementsMarkTheirTargetAndAssignedColumns)
    {
        struct Case
        {
            const char16_t* m_text;
            const char* m_error;
            const char* m_statement;
            // Zero-based column positions. Being a set, it loses the written order: SET b = a + 1,
            // a = 2 gives 0 and 1.
            std::set<std::uint16_t> m_updated;
            const char* m_condition; // class of the condition node
        };
        // A text without WHERE still gets a condition node, AEBooleanTrue, so readers of the tree
        // need no null case. In SET a = c the name fails because c belongs to table u, which the
        // statement does not mention.
        const Case cases[] = {
            {u"DELETE FROM t", nullptr, "AESearchedDelete", {}, "AEBooleanTrue"},
            {u"DELETE FROM t WHERE a = 1", nullptr, "AESearchedDelete", {}, "AEComparison"},
            {u"UPDATE t SET a = 1", nullptr, "AESearchedUpdate", {0}, "AEBooleanTrue"},
            {u"UPDATE t SET b = a + 1, a = 2 WHERE b IS NULL", nullptr, "AESearchedUpdate", {0, 1}, "AENullPredicate"},
            {u"UPDATE t SET b = DEFAULT", nullptr, "AESearchedUpdate", {1}, "AEBooleanTrue"},
            {u"UPSERT t SET a = 1", nullptr, "AESearchedUpsert", {0}, "AEBooleanTrue"},
            {u"UPSERT t SET b = 2 WHERE a = 1", nullptr, "AESearchedUpsert", {1}, "AEComparison"},
            {u"UPDATE t SET a = 1, a = 2", "DuplicatedUpdateColumnName", nullptr, {}, nullptr},
            {u"UPSERT t SET b = 1, B = 2", "DuplicatedUpdateColumnName", nullptr, {}, nullptr},
            {u"UPDATE t SET x = 1", "ColumnNotFound", nullptr, {}, nullptr},
            {u"UPDATE t SET a = c", "ColumnNotFound", nullptr, {}, nullptr},
            {u"DELETE FROM t WHERE c = 1", "ColumnNotFound", nullptr, {}, nullptr},
            {u"DELETE FROM missing", "TableOrViewNotFound", nullptr, {}, nullptr},
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(kelvo_wstring(c.m_text).GetAsUTF8());
            if (!BuildsOrFails(c.m_text, c.m_error))
            {
                continue;
            }
            EXPECT_EQ(c.m_statement, ClassName(*m_built));
            const auto* table = static_cast<const AETable*>(m_built->GetChild(0));
            ASSERT_EQ(AE_NT_RX_TABLE, table->GetNodeType());
            EXPECT_EQ(c.m_updated, table->GetUpdatedColumnIndexes());
            const bool isDelete = (AE_NT_STMT_SEARCHEDDELETE == m_built->GetNodeType());
            EXPECT_EQ(isDelete, table->IsDeleteTarget());
            // An UPSERT records its assigned columns but is marked neither as update nor as delete
            // target.
            EXPECT_EQ(AE_NT_STMT_SEARCHEDUPDATE == m_built->GetNodeType(), table->IsUpdateTarget());
            // A delete has only the table and the condition as children. The other two have the
            // assignments in between, which moves the condition to index 2.
            EXPECT_EQ(c.m_condition, ClassName(*m_built->GetChild(isDelete ? 1 : 2)));
        }
    }

    // The ON condition and the UPDATE branch see both tables, while the values of the INSERT
    // branch see only the source.
    TEST_F(DmlStatementBuilderTest, MergeResolvesAssignmentsInTheTargetAndValuesInTheSource)
    {
        struct Case
        {
            const char16_t* m_text;
            const char* m_error;
            // Number of assignments in the UPDATE branch, and zero when the text has no such
            // branch.
            std::uint32_t m_assignments;
            std::vector<std::string> m_insertColumns;
            std::vector<std::string> m_insertValues;
        };
        // SET b = d, a = DEFAULT counts as two assignments, and d resolves without a qualifier
        // because only u has it. INSERT VALUES (c, d) leaves the column list empty; it is not
        // filled in with a and b. A qualified name such as u.x, whose table is known but not its
        // column, gives MultiPartColNameNotBound.
        const Case cases[] = {
            {u"MERGE INTO t USING u ON t.a = u.c WHEN MATCHED THEN UPDATE SET b = u.d "
             u"WHEN NOT MATCHED THEN INSERT (b, a) VALUES (u.d, DEFAULT)",
             nullptr, 1, {"b", "a"}, {"d", "AEDefault"}},
            {u"MERGE INTO t USING u ON t.a = u.c WHEN MATCHED THEN UPDATE SET b = d, a = DEFAULT", nullptr, 2, {}, {}},
            {u"MERGE INTO t AS x USING u ON x.a = c WHEN NOT MATCHED THEN INSERT VALUES (c, d)", nullptr, 0, {}, {"c", "d"}},
            {u"MERGE INTO t USING (SELECT c AS z FROM u) s ON t.a = s.z WHEN NOT MATCHED THEN INSERT (a) VALUES (s.z)",
             nullptr, 0, {"a"}, {"z"}},
            // No target row exists when none matched.
            {u"MERGE INTO t USING u ON t.a = u.c WHEN NOT MATCHED THEN INSERT VALUES (t.a, 1)", "ColumnNotFound", 0, {}, {}},
            {u"MERGE INTO t USING u ON t.a = u.c WHEN MATCHED THEN UPDATE SET b = 1, b = 2", "DuplicatedUpdateColumnName", 0, {}, {}},
            // An unqualified name both tables have is ambiguous, in targets and values alike.
            {u"MERGE INTO t USING v ON t.a = v.a WHEN MATCHED THEN UPDATE SET a = 1", "NonUniqueColRef", 0, {}, {}},
            {u"MERGE INTO t USING v ON t.a = v.a WHEN NOT MATCHED THEN INSERT (b) VALUES (a)", "NonUniqueColRef", 0, {}, {}},
            {u"MERGE INTO t USING u ON t.a = u.x WHEN MATCHED THEN UPDATE SET b = 1", "MultiPartColNameNotBound", 0, {}, {}},
            {u"MERGE INTO t USING u ON t.a = u.c WHEN NOT MATCHED THEN INSERT (a, b) VALUES (c)", "InvalidNumberInsertValues", 0, {}, {}},
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(kelvo_wstring(c.m_text).GetAsUTF8());
            if (!BuildsOrFails(c.m_text, c.m_error))
            {
                continue;
            }
            ASSERT_EQ(AE_NT_STMT_MERGE, m_built->GetNodeType());
            const auto* merge = static_cast<const AEMerge*>(m_built.get());
            // Every column of the target counts as updated, whatever the branches name.
            EXPECT_TRUE(merge->GetTargetTable()->IsUpdateTarget());
            EXPECT_EQ((std::set<std::uint16_t>{0, 1}), merge->GetTargetTable()->GetUpdatedColumnIndexes());
            // A missing branch appears as a list without entries and not as a null pointer, so
            // these three lists can be read in every case.
            EXPECT_EQ(c.m_assignments, merge->GetSetClauses()->GetChildCount());
            EXPECT_EQ(c.m_insertColumns, Names(*merge->GetInsertColumnList()));
            EXPECT_EQ(c.m_insertValues, Names(*merge->GetInsertValues()));
        }
    }

    // The name given with AS replaces the table's own name, both in what the target reports and in
    // what may qualify its columns.
    TEST_F(DmlStatementBuilderTest, MergeKeepsTheTargetsCorrelationName)
    {
        ASSERT_EQ("", Build(u"MERGE INTO t AS x USING u ON x.a = u.c WHEN MATCHED THEN UPDATE SET b = u.d").m_keyOrText);
        kelvo_wstring name;
        static_cast<const AEMerge*>(m_built.get())->GetTargetTable()->GetTableName(name);
        EXPECT_EQ("x", name.GetAsUTF8());
        // The table's own name no longer qualifies its columns.
        EXPECT_EQ("MultiPartColNameNotBound",
            Build(u"MERGE INTO t AS x USING u ON t.a = u.c WHEN MATCHED THEN UPDATE SET b = 1").m_keyOrText);
    }

    // With one of the ANY bits the names only have to exist in the target. With a ROWID bit each
    // must also appear in the best row identifier, which costs one request to the data source.
    TEST_F(DmlStatementBuilderTest, ReturnedColumnsAreCheckedAgainstTheBestRowIdentifierWhenOnlyThoseMayReturn)
    {
        struct Case
        {
            std::uint32_t m_bits;
            std::vector<std::u16string> m_bestRowId;
            const char16_t* m_text;
            const char* m_error;
            std::vector<std::string> m_parameters;
            // Zero under the ANY bits and one under the ROWID bits, whether the names are accepted
            // or not.
            int m_specialColumnRequests;
            const char* m_statement; // class of the wrapped statement
        };
        using namespace Kelvo::DSI;
        // With only k allowed, RETURN b, k, a is refused with the single parameter "a, b": the
        // offending names are joined into one string and not in the order written. The exact
        // comparison means that K in the identifier does not cover k in the text.
        const Case cases[] = {
            // Any column may return: the data source is not asked.
            {DSI_RC_DELETE_ANY, {u"k"}, u"{RETURN b, a FROM 'DELETE FROM r'}", nullptr, {}, 0, "AESearchedDelete"},
            {DSI_RC_DELETE_ROWID, {u"k"}, u"{RETURN k FROM 'DELETE FROM r WHERE a = 1'}", nullptr, {}, 1, "AESearchedDelete"},
            {DSI_RC_DELETE_ROWID, {u"k"}, u"{RETURN b, k, a FROM 'DELETE FROM r'}", "RECInvalidColumns", {"a, b"}, 1, nullptr},
            // Names compare exactly.
            {DSI_RC_DELETE_ROWID, {u"K"}, u"{RETURN k FROM 'DELETE FROM r'}", "RECInvalidColumns", {"k"}, 1, nullptr},
            {DSI_RC_UPDATE_ROWID, {u"k"}, u"{RETURN a FROM 'UPDATE r SET a = 1'}", "RECInvalidColumns", {"a"}, 1, nullptr},
            {DSI_RC_UPDATE_ANY, {u"k"}, u"{RETURN a FROM 'UPDATE r SET a = 1'}", nullptr, {}, 0, "AESearchedUpdate"},
            {DSI_RC_INSERT_SINGLE_ROWID, {u"k"}, u"{RETURN k FROM 'INSERT INTO r DEFAULT VALUES'}", nullptr, {}, 1, "AEInsertDefaults"},
            {DSI_RC_INSERT_SINGLE_ROWID, {u"k"}, u"{RETURN b FROM 'INSERT INTO r DEFAULT VALUES'}", "RECInvalidColumns", {"b"}, 1, nullptr},
            {DSI_RC_INSERT_SINGLE_ANY, {u"k"}, u"{RETURN b FROM 'INSERT INTO r (k) VALUES (1)'}", nullptr, {}, 0, "AEInsert"},
            // The names resolve against the statement's target.
            {DSI_RC_DELETE_ANY, {u"k"}, u"{RETURN c FROM 'DELETE FROM r'}", "ColumnNotFound", {}, 0, nullptr},
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(kelvo_wstring(c.m_text).GetAsUTF8());
            SetReturnBits(c.m_bits);
            // The bits are set first because the engine's context reads them; the row identifier
            // comes after, because it is stored in the engine itself.
            MakeEngine();
            Special().m_bestRowId = c.m_bestRowId;
            Special().m_specialColumnRequests = 0;
            const Failure failure = Build(c.m_text);
            EXPECT_EQ((nullptr == c.m_error) ? "" : c.m_error, failure.m_keyOrText);
            // Checked ahead of the error branch, so the refused texts have their requests counted
            // as well.
            EXPECT_EQ(c.m_specialColumnRequests, Special().m_specialColumnRequests);
            if (nullptr != c.m_error)
            {
                // An empty list means that the parameters are not compared, as for ColumnNotFound
                // here.
                if (!c.m_parameters.empty())
                {
                    EXPECT_EQ(c.m_parameters, failure.m_parameters);
                }
                EXPECT_FALSE(m_built);
                continue;
            }
            ASSERT_TRUE(m_built);
            ASSERT_EQ(AE_NT_STMT_MODIFIEDROWS, m_built->GetNodeType());
            // The wrapper's child 0 lists the returned columns and child 1 is the data-changing
            // statement, built as it would be without the wrapper.
            EXPECT_EQ(c.m_statement, ClassName(*m_built->GetChild(1)));
        }
        // The returned names are the ones written, in order.
        SetReturnBits(DSI_RC_DELETE_ANY);
        // The new engine has no row identifier, which does not matter here because
        // DSI_RC_DELETE_ANY keeps it from being asked for.
        MakeEngine();
        ASSERT_EQ("", Build(u"{RETURN b, k FROM 'DELETE FROM r'}").m_keyOrText);
        EXPECT_EQ((std::vector<std::string>{"b", "k"}), Names(*m_built->GetChild(0)));
    }

    // The parser would not produce these trees, so each case parses a good text, swaps one child
    // and expects InvalidParseTree instead of a statement.
    TEST_F(DmlStatementBuilderTest, MalformedTreesAreRefused)
    {
        // The replacement nodes are locals and several cases share them. Declared ahead of the
        // loop, they outlive every tree that is made to point to them.
        PSNullParseNode absent;
        PSNonTerminalParseNode orderBy(PS_NT_ORDER_BY);
        PSFlagParseNode otherFlag(PS_NT_INSERT_LIST, 0);
        PSNonTerminalParseNode columnList(PS_NT_COLUMN_NAME_LIST);
        struct Case
        {
            const char16_t* m_text;
            std::int32_t m_kind;     // the node whose child is replaced
            // Zero-based position of the child to replace under the node found for m_kind.
            std::uint32_t m_index;
            PSParseNode* m_replacement;
        };
        // The replacement is either an absent node where a part is required or a node of the wrong
        // kind. The first MERGE text has only a WHEN MATCHED branch, so making child 0 absent
        // leaves it with none.
        const Case cases[] = {
            {u"DELETE FROM t WHERE a = 1", PS_NT_DELETE_STATEMENT_SEARCHED, 1, &orderBy},
            {u"UPDATE t SET a = 1", PS_NT_UPDATE_STATEMENT_SEARCHED, 0, &absent},
            {u"UPSERT t SET a = 1 WHERE b = 2", PS_NT_UPSERT_STATEMENT_SEARCHED, 2, &orderBy},
            {u"INSERT INTO t DEFAULT VALUES", PS_NT_INSERT_STATEMENT, 1, &otherFlag},
            {u"INSERT INTO t VALUES (1, 2)", PS_NT_INSERT_STATEMENT, 0, &columnList},
            {u"INSERT INTO t VALUES (1, 2)", PS_NT_INSERT_STATEMENT, 1, &absent},
            // A MERGE needs one of its branches.
            {u"MERGE INTO t USING u ON t.a = u.c WHEN MATCHED THEN UPDATE SET b = 1", PS_NT_MERGE_OPERATION_SPECIFICATION, 0, &absent},
            {u"MERGE INTO t USING u ON t.a = u.c WHEN MATCHED THEN UPDATE SET b = 1", PS_NT_MERGE_STATEMENT, 2, &orderBy},
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(kelvo_wstring(c.m_text).GetAsUTF8());
            std::unique_ptr<PSRootParseNode> tree = KelvoTest::ParseText(Engine(), c.m_text);
            ASSERT_TRUE(tree);
            // Looks for the node by kind, so a case need not know how deep in the tree it sits.
            PSParseNode* parent = KelvoTest::FindNode(tree->GetRootNode(), c.m_kind);
            ASSERT_NE(nullptr, parent);
            parent->SetChild(c.m_index, c.m_replacement);
            std::unique_ptr<AEStatement> statement;
            // Starts from the altered tree and not from the text, which would be parsed anew and
            // lose the change.
            const Failure failure =
                KelvoTest::CaptureFailure([&] { statement = AEStatementBuilder(&Engine()).Build(tree->GetRootNode()); });
            EXPECT_EQ("InvalidParseTree", failure.m_keyOrText);
            EXPECT_FALSE(statement);
        }
        // A statement of another kind is no data-changing statement.
        std::unique_ptr<PSRootParseNode> query = KelvoTest::ParseText(Engine(), u"SELECT a FROM t");
        // Calls the DML builder directly, with no statement builder in front that could pass a
        // SELECT on to another builder.
        EXPECT_EQ("InvalidParseTree",
            KelvoTest::CaptureFailure([&] { AEDmlStatementBuilder(&Engine()).Build(query->GetRootNode()); }).m_keyOrText);
    }

    // BuildDelete hands the statement's scope to a callback. If that throws, the builder must not
    // keep what it has built so far.
    TEST_F(DmlStatementBuilderTest, ACallbackThatFailsLeavesTheBuilderWithoutAStatement)
    {
        // Makes the inherited m_nodePtr visible, since the builder's own state is what the test is
        // about.
        class ExposedBuilder : public AEDmlStatementBuilder
        {
        public:
            using AEDmlStatementBuilder::AEDmlStatementBuilder;

            bool HoldsStatement() const
            {
                return static_cast<bool>(m_nodePtr);
            }
        };
        std::unique_ptr<PSRootParseNode> tree = KelvoTest::ParseText(Engine(), u"DELETE FROM t WHERE a = 1");
        // BuildDelete takes the DELETE node itself and not the root of the tree.
        PSParseNode* statement = KelvoTest::FindNode(tree->GetRootNode(), PS_NT_DELETE_STATEMENT_SEARCHED);
        ASSERT_NE(nullptr, statement);
        ExposedBuilder builder(&Engine());
        int calls = 0;
        // The callback must get a real scope and run exactly once per build, which the counter
        // shows.
        builder.BuildDelete(statement, [&calls](const Kelvo::Support::SharedPtr<AEQueryScope>& in_scope) {
            ++calls;
            EXPECT_FALSE(in_scope.IsNull());
        });
        EXPECT_EQ(1, calls);
        EXPECT_TRUE(builder.HoldsStatement());
        // The same builder is used again while it still holds the first statement. The exception
        // must come through with its own type, and afterwards neither the old statement nor a
        // half-built one may remain.
        EXPECT_THROW(builder.BuildDelete(statement, [](const Kelvo::Support::SharedPtr<AEQueryScope>&) { throw std::runtime_error("x"); }),
            std::runtime_error);
        EXPECT_FALSE(builder.HoldsStatement());
    }
}
