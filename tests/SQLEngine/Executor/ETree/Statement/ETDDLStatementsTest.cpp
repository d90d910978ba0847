/*
 * Runs DDL statements against a logging engine and checks both the error each parameter set ends
 * with and whether the engine was asked at all. The fixture swaps in DdlEngine, whose table map is
 * what later existence checks see, so one set's create or drop changes the outcome of the next.
 * Run turns each set into a string, and the tests compare those strings and the engine's log with
 * the expected ones. CREATE TABLE AS SELECT is tested apart because it also owns a query, which
 * must stay unopened.
 */
#include <gtest/gtest.h>

#include <sqlext.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "DMLTestSupport.h"
#include "DSI/DSIResultSetColumn.h"
#include "DSI/DSIResultSetColumns.h"
#include "SQLEngine/DSIExt/DSIExtDataEngineContext.h"
#include "SQLEngine/DSIExt/TableSpecification.h"
#include "SQLEngine/Executor/ETree/Statement/ETDDLStatements.h"
#include "Support/SQLState.h"

namespace
{
    using namespace Kelvo;
    using namespace Kelvo::SQLEngine;
    using namespace Kelvo::SQLEngine::DMLTesting;
    using KelvoTest::EngineTestTable;
    using KelvoTest::TestColumnSpec;

    /// The test engine with table creation and removal: each is logged, and a created table
    /// is found afterwards, a dropped one no longer.
    class DdlEngine : public KelvoTest::TestSqlEngine
    {
    public:
        explicit DdlEngine(DSI::IStatement* in_statement) : TestSqlEngine(in_statement, {})
        {
        }

        void CreateTable(TableSpecification* in_specification) override
        {
            const std::string name = in_specification->GetTableName().GetAsUTF8();
            m_log.push_back("create " + name);
            // The table is registered under its name with a fixed column k; the specification's
            // own columns are not used. Without this entry a second CREATE of the same name would
            // not find the table.
            m_tables[name] = {{u"k", SQL_SMALLINT}};
        }

        void DropTable(const Support::kelvo_wstring&, const Support::kelvo_wstring&, const Support::kelvo_wstring& in_tableName) override
        {
            m_log.push_back("drop " + in_tableName.GetAsUTF8());
            // Only the table name counts; the other two name parts are ignored. Erasing the entry
            // makes a second DROP of the name fail its existence check.
            m_tables.erase(in_tableName.GetAsUTF8());
        }

        std::vector<std::string> m_log;
    };

    /// A query of one SMALLINT column that counts its openings.
    class OneColumnQuery : public CellsSource
    {
    public:
        OneColumnQuery() :
            CellsSource(1, {{std::int16_t{1}}}),
            m_columns(new EngineTestTable(&Support::Testing::MetadataFactory(), {{u"k", SQL_SMALLINT}}))
        {
        }

        DSI::IColumn* GetColumn(std::uint16_t in_column) const override
        {
            // CellsSource has no column metadata and returns null here, so the description is
            // borrowed from a test table. m_columns keeps that table alive for as long as the
            // query hands out its raw column pointers.
            return m_columns->GetSelectColumns()->GetColumn(in_column);
        }

    private:
        Support::SharedPtr<EngineTestTable> m_columns;
    };

    class ETDDLStatementsTest : public KelvoTest::EngineFixture
    {
    protected:
        ETDDLStatementsTest()
        {
            // Replaces the fixture's engine before any context is taken from it. Ddl() relies on
            // this, as its static_cast is valid only while m_engine holds a DdlEngine.
            m_engine = std::make_unique<DdlEngine>(m_statement.get());
            Ddl().m_tables["t"] = {{u"k", SQL_SMALLINT}};
        }

        DdlEngine& Ddl()
        {
            return static_cast<DdlEngine&>(*m_engine);
        }

        DSIExtDataEngineContext* Context()
        {
            return m_engine->GetContext().Get();
        }

        static Support::SharedPtr<TableSpecification> Specification(const char16_t* in_name)
        {
            auto columns = std::make_unique<DSI::DSIResultSetColumns>();
            auto columnMetadata = std::make_unique<DSI::DSIColumnMetadata>();
            columnMetadata->m_name = Support::kelvo_wstring(u"k");
            columns->AddColumn(std::make_unique<DSI::DSIResultSetColumn>(
                Support::Testing::MetadataFactory().CreateNewSqlTypeMetadata(SQL_SMALLINT), std::move(columnMetadata)));
            // The first two name parts are empty, so only the table name tells one specification
            // from another. The column list is moved in and belongs to the specification.
            return Support::SharedPtr<TableSpecification>(new TableSpecification(
                Support::kelvo_wstring(u""), Support::kelvo_wstring(u""), Support::kelvo_wstring(in_name), {}, std::move(columns)));
        }

        /// A table of the test engine with one index "ix".
        static Support::SharedPtr<DSIExtResultSet> IndexedTable()
        {
            Support::SharedPtr<EngineTestTable> table(new EngineTestTable(&Support::Testing::MetadataFactory(), {{u"k", SQL_SMALLINT}}));
            // The index covers column 0, k, in ascending order. The name "ix" is what the CREATE
            // INDEX and DROP INDEX cases look up.
            table->AddIndex(u"ix", {{0, DSIEXT_SORT_ASCENDING}}, false, false);
            return Support::SharedPtr<DSIExtResultSet>(table.Get());
        }

        /// The outcome of each set: "" for success, else the SQLSTATE and the message key.
        static std::vector<std::string> Run(ETRowCountStatement& io_statement, std::uint32_t in_sets)
        {
            std::vector<std::string> outcomes;
            // One BeginExecution and one EndExecution enclose all sets, so the sets run on the
            // same statement object and the second one meets what the first left behind.
            io_statement.BeginExecution(in_sets);
            for (std::uint32_t set = 0; set < in_sets; ++set)
            {
                try
                {
                    io_statement.ExecuteCurrentParamSet();
                    // An empty string marks success, so the result has one entry per set and the
                    // entry's index is the number of the set.
                    outcomes.emplace_back();
                }
                catch (const Support::ErrorException& e)
                {
                    // The error is caught inside the loop so that a failing set does not stop
                    // those after it. Other exception types are not caught and fail the test.
                    outcomes.push_back(std::string(Support::SQLState(e.GetDiagState()).GetCString()) + " " + e.GetMessageKeyOrText().GetAsUTF8());
                }
            }
            io_statement.EndExecution();
            return outcomes;
        }
    };

    TEST_F(ETDDLStatementsTest, ExistenceChecksComeBeforeTheDataEngineIsAsked)
    {
        struct Case
        {
            const char* m_name;
            // A factory instead of a finished statement: the statement is built only after the
            // loop has reset the engine for its case.
            std::function<std::unique_ptr<ETRowCountStatement>()> m_make;
            std::uint32_t m_sets;
            std::vector<std::string> m_outcomes;
            // What the engine was asked to do. An empty list next to an error shows that the
            // existence check failed before the engine was called.
            std::vector<std::string> m_log;
        };
        const std::vector<Case> cases = {
            {"CREATE TABLE of an existing table",
             [this]() { return std::make_unique<ETCreateTableStatement>(Context(), Specification(u"t")); }, 1,
             {"42S01 TableOrViewAlreadyExists"}, {}},
            // The second set meets the table the first one made.
            {"CREATE TABLE of a new table twice",
             [this]() { return std::make_unique<ETCreateTableStatement>(Context(), Specification(u"n")); }, 2,
             {"", "42S01 TableOrViewAlreadyExists"}, {"create n"}},
            {"DROP TABLE of a missing table",
             [this]() {
                 return std::make_unique<ETDropTableStatement>(Support::kelvo_wstring(u""), Support::kelvo_wstring(u""),
                                                               Support::kelvo_wstring(u"missing"), Context());
             },
             1, {"42S02 TableOrViewNotFound"}, {}},
            {"DROP TABLE of an existing table twice",
             [this]() {
                 // The first set drops "t" and the second no longer finds it, so two sets leave a
                 // single "drop t" in the log.
                 return std::make_unique<ETDropTableStatement>(Support::kelvo_wstring(u""), Support::kelvo_wstring(u""),
                                                               Support::kelvo_wstring(u"t"), Context());
             },
             2, {"", "42S02 TableOrViewNotFound"}, {"drop t"}},
            {"CREATE INDEX of a listed name",
             []() {
                 // The table already lists "ix", so the statement ends with its own error, 42S11.
                 // The next case differs only in the name and gets the table's refusal instead,
                 // which shows that the check comes first.
                 return std::make_unique<ETCreateIndexStatement>(Support::kelvo_wstring(u"ix"), std::vector<DSIExtIndexColumn>{},
                                                                 Support::kelvo_wstring(u""), false, IndexedTable());
             },
             1, {"42S11 IndexAlreadyExists"}, {}},
            // The engine's tables keep the refusing default for a new index.
            {"CREATE INDEX of a new name",
             []() {
                 return std::make_unique<ETCreateIndexStatement>(Support::kelvo_wstring(u"other"), std::vector<DSIExtIndexColumn>{},
                                                                 Support::kelvo_wstring(u""), false, IndexedTable());
             },
             1, {"HY000 InvalidOperation"}, {}},
            {"DROP INDEX of an unknown name",
             []() { return std::make_unique<ETDropIndexStatement>(Support::kelvo_wstring(u"nope"), IndexedTable()); }, 1,
             {"42S12 IndexNotFound"}, {}},
            {"DROP INDEX of a listed name",
             []() { return std::make_unique<ETDropIndexStatement>(Support::kelvo_wstring(u"ix"), IndexedTable()); }, 1,
             {"HY000 InvalidOperation"}, {}},
        };
        for (const Case& testCase : cases)
        {
            SCOPED_TRACE(testCase.m_name);
            Ddl().m_log.clear();
            // Every case starts with just the table "t", so tables made or dropped by an earlier
            // case, such as "n", have no effect on this one.
            Ddl().m_tables = {{"t", {{u"k", SQL_SMALLINT}}}};
            std::unique_ptr<ETRowCountStatement> statement = testCase.m_make();
            EXPECT_EQ(testCase.m_outcomes, Run(*statement, testCase.m_sets));
            // For the index cases this list is empty even when the request got through, because
            // index work goes to the table and DdlEngine logs only tables.
            EXPECT_EQ(testCase.m_log, Ddl().m_log);
            std::uint64_t count = 0;
            // False means that no row count is available, which holds after failed and successful
            // sets alike.
            EXPECT_FALSE(statement->GetRowCount(count));
            EXPECT_EQ(0U, statement->GetChildCount());
        }
    }

    TEST_F(ETDDLStatementsTest, CreateTableAsSelectEndsWithoutOpeningItsQuery)
    {
        struct Case
        {
            const char16_t* m_table;
            const char* m_outcome;
        };
        // An existing name stops at the existence check, while the free name "n" gets past it and
        // ends with FuncNotSupported. Both must happen before the query is touched.
        for (const Case& testCase : {Case{u"t", "42S01 TableOrViewAlreadyExists"}, Case{u"n", "HY000 FuncNotSupported"}})
        {
            SCOPED_TRACE(testCase.m_outcome);
            auto query = std::make_unique<OneColumnQuery>();
            // Taken before the move below, because the statement then owns the query. The object
            // itself stays in place, so the reference is good for as long as the statement lives.
            OneColumnQuery& queryNode = *query;
            std::atomic<bool> cancel{false};
            // Declared before the statement, as is the cancel flag, so that both are destroyed
            // after it; the statement holds a memory manager that points into this object.
            TestMemory memory;
            ETCreateTableAsSelectStatement statement(Context(), Specification(testCase.m_table), std::move(query), memory.Memory(), &cancel);
            EXPECT_EQ(std::vector<std::string>{testCase.m_outcome}, Run(statement, 1));
            EXPECT_EQ(0, queryNode.m_opens);
            // The log is not cleared between the two cases, so it being empty also shows that
            // neither case created a table.
            EXPECT_TRUE(Ddl().m_log.empty());
            EXPECT_EQ("ETCreateTableAsSelectStatement", statement.GetLogString().GetAsUTF8());
            EXPECT_EQ(ET_NT_CREATE_TABLE_STATEMENT, statement.GetNodeType());
        }
    }
}
