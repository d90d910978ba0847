// The first-generation client against the first-generation test server: statements, schemas
// and text rows split into cells; the semantic-error fall-back; reconnects that never re-send
// a write and never lend a broken connection again; clean per statement; catalog lists by
// server version.
#include "HiveClient/TolvaThriftHiveClient.h"

#include <sql.h>
#include <sqlext.h>

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "HiveClient/TolvaCurrentDatabaseManager.h"
#include "DriverCommon/TolvaSettings.h"
#include "DSI/DSIMessageSource.h"
#include "DSI/DSIResultSetColumns.h"
#include "DSI/IColumn.h"
#include "HiveClient/TolvaHiveClientFactory.h"
#include "HiveClient/TolvaHiveCxnFactory.h"
#include "HiveClient/TolvaHiveCxnPool.h"
#include "HiveClient/TolvaRowCursor.h"
#include "HiveClient/TolvaRowSetBuffer.h"
#include "HiveClient/TolvaRowSetTestSupport.h"
#include "HiveServer1TestServer/HiveServer1TestServer.h"
#include "Support/PlatformAbstraction/Threading/CriticalSection.h"
#include "Support/RecordingLogger.h"
#include "Support/TypedDataWrapper/SqlData.h"
#include "Support/TypedDataWrapper/SqlDataFactory.h"

using namespace KelvoTest;
using Kelvo::Support::kelvo_wstring;
using Kelvo::Tolva::TolvaHiveCxnPool;
using Kelvo::Tolva::TolvaQueryExecutionContext;
using Kelvo::Tolva::TolvaRowSetBuffer;
using Kelvo::Tolva::TolvaThriftHiveClient;
using Kelvo::Tolva::RowSetTesting::CatchError;
using Kelvo::Tolva::RowSetTesting::RaisedError;

namespace
{
    // Splits at the first dot and reads both sides as whole numbers, so "0.13" gives 0 and 13, and
    // 0.10 ranks above 0.8. Text after a further dot is ignored by stoi: "1.2.3" gives 1 and 2.
    // Without a dot, npos plus 1 wraps to 0 and both numbers come from the same text. A part that
    // is no number throws.
    std::pair<int, int> HS1VersionNumbers(const std::string& in_version)
    {
        const std::size_t dot = in_version.find('.');
        return {std::stoi(in_version.substr(0, dot)), std::stoi(in_version.substr(dot + 1))};
    }

    // Sets up one server, one settings object and one pool for a test, all built anew for the next
    // test. Faults name the n-th call of a method over the server's life and connections are
    // numbered as they are opened, so the tests can predict both from 1. The body of the
    // constructor reads the server's port, which requires the server to be listening already.
    struct HS1ClientTest : public ::testing::Test
    {
        explicit HS1ClientTest(const std::string& in_version = "0.13") : m_server(MakeOptions(in_version))
        {
            Kelvo::Support::Testing::InstallTypedDataServices();
            m_settings.m_host = "127.0.0.1";
            m_settings.m_port = m_server.Port();
            m_settings.m_serverType = 1;
            m_settings.m_transportMode = 0;
            m_settings.m_maxNumIdleCxns = 5;
            m_settings.m_isAutoReconnect = true;
            // Small on purpose: the three rows of Letters need a block of two, a block of one and
            // an empty one that ends the data, and several tests place faults by that count.
            m_settings.m_rowsFetchedPerBlock = 2;
            SetVersion(in_version);
        }

        // Static because it runs in the constructor's initializer list, before the fixture has any
        // member to work with.
        static HS1ServerOptions MakeOptions(const std::string& in_version)
        {
            HS1ServerOptions options;
            options.m_hiveVersion = in_version;
            return options;
        }

        // Changes the version the driver assumes; the test server keeps the one it was started
        // with. A test can therefore switch the driver's behaviour between rows without a new
        // server.
        void SetVersion(const std::string& in_version)
        {
            const auto numbers = HS1VersionNumbers(in_version);
            m_settings.m_hiveMajorVersion = static_cast<std::uint16_t>(numbers.first);
            m_settings.m_hiveMinorVersion = static_cast<std::uint16_t>(numbers.second);
        }

        // Each client borrows from the one shared pool, so a later client may get the connection
        // an earlier one gave back. The tests on connection numbers depend on it: a new number
        // shows that the old connection was dropped.
        std::unique_ptr<TolvaThriftHiveClient> Client()
        {
            return std::make_unique<TolvaThriftHiveClient>(&m_logger, m_settings, nullptr, m_pool);
        }

        std::unique_ptr<TolvaQueryExecutionContext> Context(TolvaThriftHiveClient& io_client,
                                                            const std::string& in_text,
                                                            const std::string* in_original = nullptr,
                                                            bool in_isNoResult = false)
        {
            // Passes null as the original text when there is nothing to fall back to. The cancel
            // flag is the fixture's, so all contexts of a test share it, and the tests of this
            // fixture leave it down.
            return io_client.CreateQueryExecutionContext(in_text, m_cancel, in_isNoResult, nullptr, nullptr, in_original);
        }

        /// The calls the server read as "method argument...", of one method or equal to one line.
        std::vector<std::string> Calls(const std::string& in_method = std::string()) const
        {
            // A call becomes one line with its arguments after blanks, such as "fetchN 2". Asking
            // for "clean" gives the calls of that method, and asking for "execute SHOW DATABASES"
            // those with exactly that text.
            std::vector<std::string> calls;
            for (const HS1CallRecord& call : m_server.Calls())
            {
                std::string line = call.m_method;
                for (const std::string& argument : call.m_arguments)
                {
                    line += " " + argument;
                }
                // A method name, or a whole call line.
                if (in_method.empty() || (call.m_method == in_method) || (line == in_method))
                {
                    calls.push_back(line);
                }
            }
            return calls;
        }

        /// Every row of the context, cells joined by '|'.
        std::vector<std::string> ReadAll(TolvaThriftHiveClient& io_client, TolvaQueryExecutionContext& io_context)
        {
            std::vector<std::string> rows;
            std::unique_ptr<TolvaRowSetBuffer> ownBuffer = TolvaRowSetBuffer::CreateRowSetBuffer(nullptr, m_settings, false);
            TolvaRowSetBuffer& buffer = *ownBuffer;
            // The cursor keeps this pointer after the function has returned and the buffer is
            // gone, so a caller who wants to read on has to set another buffer first.
            io_context.m_rowCursor.m_rowSetBuffer = &buffer;
            while (io_client.FetchNext(buffer, io_context))
            {
                for (std::size_t row = 0; row < buffer.m_hs1Rows.size(); ++row)
                {
                    io_client.ParseCurrentRow(buffer, static_cast<std::int64_t>(row));
                    std::string text;
                    for (const auto& cell : io_context.m_rowCursor.m_hs1Cells)
                    {
                        text += (text.empty() ? "" : "|") + std::string(cell.m_text, cell.m_length);
                    }
                    rows.push_back(text);
                }
            }
            // The loop ends in the same way after the last row and after a failure. Without this
            // call a lost connection would look like a short result.
            io_client.ThrowOnFetchFailure(buffer);
            return rows;
        }

        // The order of these members matters. The pool takes the settings and the logger, and the
        // settings take the locks, so each is built after what it uses. Going down in reverse, the
        // pool ends while its settings and the server are still there.
        HiveServer1TestServer m_server;
        RecordingLogger m_logger{Kelvo::Support::LOG_WARNING};
        Kelvo::Support::CriticalSection m_locks[3];
        Kelvo::Tolva::TolvaSettings m_settings{&m_locks[0], &m_locks[1], &m_locks[2]};
        // Built before the constructor's body fills in host, port and limits. It works because the
        // pool looks at the shared settings when it needs them, which is also why tests may change
        // them later.
        TolvaHiveCxnPool m_pool{m_settings, &m_logger, nullptr};
        std::atomic<bool> m_cancel{false};
    };

    HS1Scenario Letters()
    {
        HS1Scenario scenario;
        scenario.m_text = "select a, n, c from letters";
        scenario.m_columns = {{"a", "string"}, {"n", "int"}, {"c", "string"}};
        // A missing value reads back as the text NULL, while the lower-case "null" in the second
        // row is ordinary data and has to stay as it is. The missing values stand in a different
        // column in each row.
        scenario.m_rows = {{"x", "1", std::nullopt}, {std::nullopt, "2", "null"}, {"z", std::nullopt, "w"}};
        return scenario;
    }
}

TEST_F(HS1ClientTest, RunsAStatementAndReadsItsRowsInBlocks)
{
    m_server.AddScenario(Letters());
    auto client = Client();
    auto context = Context(*client, "select a, n, c from letters");
    client->Execute(*context);
    const auto* columns = client->GetResultSetSchema(*context);
    ASSERT_NE(nullptr, columns);
    ASSERT_EQ(3u, columns->GetColumnCount());
    // One retriever per column must be in place once the schema is known, as later reads go
    // through them by column number.
    EXPECT_EQ(3u, context->m_retrievers.size());
    // Two rows per block: two blocks with rows, then the empty one that ends the data.
    EXPECT_EQ((std::vector<std::string>{"x|1|NULL", "NULL|2|null", "z|NULL|w"}), ReadAll(*client, *context));
    EXPECT_EQ((std::vector<std::string>{"fetchN 2", "fetchN 2", "fetchN 2"}), Calls("fetchN"));
}

TEST_F(HS1ClientTest, SplitsRowsIntoOneCellPerColumn)
{
    struct Case
    {
        const char* m_row;
        std::size_t m_columns;
        bool m_isSystemTable;
        std::vector<std::string> m_cells;
        // Left empty for a row that splits properly. A key here means that the split must fail,
        // and the cells are not looked at.
        const char* m_error = "";
    };
    // A result row must have one field per column: none is made up as NULL, none merged
    // into the last. A system-environment value keeps its own '=' signs.
    const Case cases[] = {
        {"a\tb", 3, false, {}, "TolvaHS1RowFieldCountError"},
        {"a\tb\tc", 2, false, {}, "TolvaHS1RowFieldCountError"},
        {"", 2, false, {}, "TolvaHS1RowFieldCountError"},
        {"", 1, false, {""}},
        {"null\tNULL", 2, false, {"null", "NULL"}},
        {"k=v=w", 2, true, {"k", "v=w"}},
    };
    auto client = Client();
    for (const Case& c : cases)
    {
        // The statement is never sent: the row is put into the buffer by hand, so the splitting is
        // tested without the server.
        auto context = Context(*client, "set -v");
        // Chooses the separator. An ordinary row is split at every tab; a system-environment row
        // at its first '=', so "k=v=w" becomes "k" and "v=w".
        context->m_isSystemTableQuery = c.m_isSystemTable;
        // Only the length counts here, being the number of fields a row must have. An empty row
        // holds one empty field, which is right for one column and an error for two.
        context->m_rowCursor.m_columnTypes.assign(c.m_columns, 0);
        std::unique_ptr<TolvaRowSetBuffer> ownBuffer = TolvaRowSetBuffer::CreateRowSetBuffer(nullptr, m_settings, false);
            TolvaRowSetBuffer& buffer = *ownBuffer;
        // Gives the buffer its single row. The text of that row is then overwritten with the raw
        // text of the case, so the names passed here do not matter.
        client->AddSysEnvTableRowTorBuffer("ignored", "row", buffer);
        buffer.m_hs1Rows.front() = c.m_row;
        // Must come after the row is in place and before ParseCurrentRow, as it readies the buffer
        // and the context for reading.
        client->PrepareSysEnvResultBufferForDataRetrieval(buffer, *context);
        const auto parsed = CatchError([&] { client->ParseCurrentRow(buffer, 0); });
        EXPECT_EQ(c.m_error, parsed.m_key) << c.m_row;
        if (!parsed.m_key.empty())
        {
            continue;
        }
        std::vector<std::string> cells;
        for (const auto& cell : context->m_rowCursor.m_hs1Cells)
        {
            cells.emplace_back(cell.m_text, cell.m_length);
        }
        EXPECT_EQ(c.m_cells, cells) << c.m_row;
        // Before the first row and past the last there is nothing to split.
        EXPECT_EQ("TolvaGenericRSFetchError", CatchError([&] { client->ParseCurrentRow(buffer, -1); }).m_key);
        // The buffer holds one row, so 0 is its one valid number and both neighbours must be
        // refused.
        EXPECT_EQ("TolvaGenericRSFetchError", CatchError([&] { client->ParseCurrentRow(buffer, 1); }).m_key);
    }
}

TEST_F(HS1ClientTest, FallsBackToTheOriginalTextOnlyOnSemanticAnalysisErrors)
{
    // A fall-back needs a sign of a semantic error, which here is the code 10001 or the state
    // 42000 by itself. The neighbouring state 42S02 is not enough, nor is code 40000 with 08S01.
    // The setting that disables the fall-back overrides both signs.
    struct Case
    {
        std::int32_t m_errorCode;
        const char* m_sqlState;
        bool m_isDisabled;
        bool m_isFallBack;
    };
    const Case cases[] = {
        {10001, "", false, true},       {0, "42000", false, true},  {0, "42S02", false, false},
        {40000, "08S01", false, false}, {10001, "42000", true, false},
    };
    HS1Scenario original;
    original.m_text = "select 1 as original";
    original.m_columns = {{"original", "int"}};
    original.m_rows = {{"1"}};
    m_server.AddScenario(original);
    // Makes each translated text unique, so that a row meets its own failing scenario and not one
    // added for an earlier row.
    int translatedNumber = 0;
    for (const Case& c : cases)
    {
        const std::string translated = "select translated_" + std::to_string(++translatedNumber);
        HS1Scenario failing;
        failing.m_text = translated;
        failing.m_error = HS1Error{"semantic trouble", c.m_errorCode, c.m_sqlState};
        m_server.AddScenario(failing);
        m_settings.m_isDisableTranslatedToOriginalQueryFallback = c.m_isDisabled;
        // The server's record grows over the loop, so a row without a fall-back is recognised by
        // exactly one execute more than this.
        const std::size_t before = Calls("execute").size();
        auto client = Client();
        const std::string originalText = original.m_text;
        auto context = Context(*client, translated, &originalText);
        const auto raised = CatchError([&] { client->Execute(*context); });
        const std::vector<std::string> executes = Calls("execute");
        if (c.m_isFallBack)
        {
            EXPECT_EQ("", raised.m_key) << c.m_errorCode << c.m_sqlState;
            // The last statement sent has to be the original text, and the error of the translated
            // one must not reach the caller.
            EXPECT_EQ("execute " + originalText, executes.back());
        }
        else
        {
            EXPECT_EQ("TolvaThriftHiveClientError", raised.m_key) << c.m_errorCode << c.m_sqlState;
            ASSERT_EQ(1u, raised.m_params.size());
            EXPECT_EQ("semantic trouble", raised.m_params[0]);
            EXPECT_EQ(before + 1, executes.size());
        }
    }
}

TEST_F(HS1ClientTest, ReRunsOnlyRowReturningStatementsAfterATransportFailure)
{
    m_server.AddScenario(Letters());
    HS1Scenario insert;
    // Matched by pattern and given no columns, so it answers any INSERT as a statement without
    // rows.
    insert.m_pattern = "insert into .*";
    m_server.AddScenario(insert);
    // The first execute is lost with its connection: the SELECT runs again on a new one.
    m_server.AddFault({"execute", 1, HS1FaultKind::CloseAfterReading});
    {
        auto client = Client();
        auto context = Context(*client, "select a, n, c from letters");
        client->Execute(*context);
        EXPECT_EQ(3u, ReadAll(*client, *context).size());
    }
    const auto executes = m_server.Calls();
    ASSERT_GE(executes.size(), 2u);
    // The first two calls overall are the lost execute and its repeat, on connections 1 and 2.
    // Nothing else was sent between them.
    EXPECT_EQ(1, executes[0].m_connection);
    EXPECT_EQ(2, executes[1].m_connection);
    EXPECT_EQ("execute", executes[1].m_method);

    // An INSERT the server may have run is never sent twice.
    m_server.AddFault({"execute", 3, HS1FaultKind::CloseAfterReading});
    {
        auto client = Client();
        // Marked as giving no result. The server had read the statement before it closed the
        // connection, so it may have run, and a repeat could insert the row twice. The fault is
        // set on execute 3 because the SELECT above used up 1 and 2.
        auto context = Context(*client, "insert into t values (1)", nullptr, true);
        const auto raised = CatchError([&] { client->Execute(*context); });
        EXPECT_EQ("TolvaConnFailedWithError", raised.m_key);
    }
    std::size_t inserts = 0;
    for (const std::string& call : Calls("execute"))
    {
        inserts += (call == "execute insert into t values (1)") ? 1 : 0;
    }
    EXPECT_EQ(1u, inserts);
    // Neither broken connection is lent again.
    {
        auto client = Client();
        auto context = Context(*client, "select a, n, c from letters");
        client->Execute(*context);
    }
    // Connection 1 broke under the SELECT and connection 2 under the INSERT, so the pool has none
    // left to lend and opens a third.
    EXPECT_EQ(3, m_server.Calls().back().m_connection);
}

TEST_F(HS1ClientTest, ATransportFailureAfterTheFirstBlockIsACommunicationLinkFailure)
{
    m_server.AddScenario(Letters());
    // The second fetch fails after two rows have been handed out. Running the statement again
    // could repeat or skip rows, so the failure has to reach the caller although reconnecting is
    // on.
    m_server.AddFault({"fetchN", 2, HS1FaultKind::CloseAfterReading});
    int brokenConnection = 0;
    {
        auto client = Client();
        auto context = Context(*client, "select a, n, c from letters");
        client->Execute(*context);
        const auto raised = CatchError([&] { ReadAll(*client, *context); });
        EXPECT_EQ("TolvaConnFailedWithError", raised.m_key);
        // Read while the context still exists, when the lost fetch is the latest call. Once the
        // context goes, its clean-up may add a call on another connection.
        brokenConnection = m_server.Calls().back().m_connection;
    }
    {
        auto client = Client();
        auto context = Context(*client, "select a, n, c from letters");
        client->Execute(*context);
    }
    EXPECT_NE(brokenConnection, m_server.Calls().back().m_connection);
}

TEST_F(HS1ClientTest, ATransportFailureOnTheFirstFetchRunsTheStatementOnceMore)
{
    m_server.AddScenario(Letters());
    // No row has been handed out yet, so starting again cannot repeat any. The statement is sent a
    // second time, and the caller sees all three rows and no error.
    m_server.AddFault({"fetchN", 1, HS1FaultKind::CloseAfterReading});
    auto client = Client();
    auto context = Context(*client, "select a, n, c from letters");
    client->Execute(*context);
    EXPECT_EQ(3u, ReadAll(*client, *context).size());
    EXPECT_EQ(2u, Calls("execute").size());
}

namespace
{
    struct HS1CleanTest : public HS1ClientTest, public ::testing::WithParamInterface<std::string>
    {
        // GoogleTest sets the parameter before it builds the fixture, so GetParam may be used here
        // to choose the version for both the server and the driver.
        HS1CleanTest() : HS1ClientTest(GetParam())
        {
        }
    };
}

TEST_P(HS1CleanTest, CleansEveryExecutedStatementOnceWhereTheServerKnowsClean)
{
    m_server.AddScenario(Letters());
    // The clean call is missing on 0.7 of the versions tested, and sending it there would be an
    // error.
    const bool knowsClean = ("0.7" != GetParam());
    {
        // Clean goes out when an executed context is destroyed. The two in the loop end one after
        // the other while the client still lives; the third was never executed and owes none, so
        // the total is 2.
        auto client = Client();
        for (int i = 0; i < 2; ++i)
        {
            auto context = Context(*client, "select a, n, c from letters");
            client->Execute(*context);
        }
        auto unexecuted = Context(*client, "select a, n, c from letters");
    }
    EXPECT_EQ(knowsClean ? 2u : 0u, Calls("clean").size());

    // Disabled, or the client gone before its context: nothing is sent.
    m_settings.m_disableHS1QueryCleanup = true;
    {
        auto client = Client();
        auto context = Context(*client, "select a, n, c from letters");
        client->Execute(*context);
    }
    // Switched back on, so that the next part shows the effect of the missing client and not of
    // the setting.
    m_settings.m_disableHS1QueryCleanup = false;
    // Declared outside the block in order to outlive its client. Its destruction must neither use
    // the client that is gone nor send anything, so the count stays at 2.
    std::unique_ptr<TolvaQueryExecutionContext> orphan;
    {
        auto client = Client();
        orphan = Context(*client, "select a, n, c from letters");
        client->Execute(*orphan);
    }
    orphan.reset();
    EXPECT_EQ(knowsClean ? 2u : 0u, Calls("clean").size());
}

INSTANTIATE_TEST_SUITE_P(Versions, HS1CleanTest, ::testing::Values("0.7", "0.8", "1.2"));

namespace
{
    // A suite name of its own lets these tests run with another list of versions than the clean
    // tests, on the same fixture.
    struct HS1CatalogTest : public HS1CleanTest
    {
    };
}

TEST_P(HS1CatalogTest, ListsSchemasTablesAndColumnsInTheFormOfTheServerVersion)
{
    HS1Catalog catalog;
    catalog.m_databases["default"] = {{"people", {{"id", "int"}}, {}}};
    catalog.m_databases["sales"] = {{"orders", {{"id", "int"}, {"note", "string"}}, {}}};
    // A backtick inside a name shows whether the driver quotes it: the whole name goes between
    // backticks and the inner one is doubled.
    catalog.m_databases["odd`name"] = {};
    catalog.m_functions = {"upper", "Abs", "concat"};
    m_server.SetCatalog(catalog);
    // Of the three versions here 0.10 is asked through SHOW statements, while 0.8 and 1.2 get
    // metastore calls. The checks below expect one form and the absence of the other.
    const bool isQueryForm = ("0.10" == GetParam());
    auto client = Client();

    // Starts with a leftover entry, which must be replaced and not added to.
    std::vector<std::string> catalogs{"old"};
    client->GetCatalogs(catalogs);
    EXPECT_EQ(std::vector<std::string>{"SPARK"}, catalogs);

    std::vector<std::string> schemas;
    client->GetSchemaNames("", "", schemas);
    EXPECT_NE(schemas.end(), std::find(schemas.begin(), schemas.end(), "sales"));
    EXPECT_EQ(isQueryForm ? 1u : 0u, Calls("execute SHOW DATABASES").size());
    EXPECT_EQ(isQueryForm ? 0u : 1u, Calls("get_all_databases").size());

    // Ordinary tables, temporary views and global temporary views come back in separate lists; on
    // these servers the last two have nothing to hold.
    std::vector<Kelvo::Tolva::TolvaTableMetadata> tables, temp, globalTemp;
    client->GetTableNames(tables, temp, globalTemp, "", "", "sales");
    ASSERT_EQ(1u, tables.size());
    EXPECT_EQ("orders", tables[0].m_name);
    EXPECT_EQ("TABLE", tables[0].m_type);

    Kelvo::DSI::DSIResultSetColumns columns;
    client->GetTableSchema(columns, kelvo_wstring(u"SPARK"), "", kelvo_wstring(u"sales"), kelvo_wstring(u"orders"), nullptr);
    EXPECT_EQ(2u, columns.GetColumnCount());

    // The system-environment table is the driver's own: no call.
    const std::size_t before = m_server.Calls().size();
    Kelvo::DSI::DSIResultSetColumns system;
    client->GetTableSchema(system, kelvo_wstring(u"SPARK"), "", kelvo_wstring(u"Spark_System"), kelvo_wstring(u"SPARK_SYSTEM"), nullptr);
    EXPECT_EQ(2u, system.GetColumnCount());
    // So is the global temporary-view schema: these servers have no temporary views.
    std::vector<Kelvo::Tolva::TolvaTableMetadata> views;
    client->GetTableNames(views, temp, globalTemp, "", "", "global_temp");
    EXPECT_TRUE(views.empty());
    EXPECT_EQ(before, m_server.Calls().size()) << m_server.Calls().back().m_method;
    // The metadata cache files what the local temporary-view schema lists under "default"
    // and then takes "default" as listed: it lists the tables of "default", or a listing
    // across all schemas would lose them.
    std::vector<Kelvo::Tolva::TolvaTableMetadata> local;
    client->GetTableNames(local, temp, globalTemp, "", "", "#TEMP");
    ASSERT_EQ(1u, local.size());
    // The byte order puts "Abs" before "concat" because capitals come before small letters, and
    // the list must not be fetched again on the second request.
    EXPECT_EQ("people", local[0].m_name);
    EXPECT_TRUE(temp.empty());

    // Functions are asked for once and sorted byte-wise.
    EXPECT_EQ((std::vector<std::string>{"Abs", "concat", "upper"}), client->GetFunctions());
    client->GetFunctions();
    EXPECT_EQ(1u, Calls("execute SHOW FUNCTIONS").size());

    if (isQueryForm)
    {
        std::vector<Kelvo::Tolva::TolvaTableMetadata> none;
        // The outcome is dropped, since the statement text the server received is what counts
        // here.
        CatchError([&] { client->GetTableNames(none, temp, globalTemp, "", "", "odd`name"); });
        EXPECT_EQ(1u, Calls("execute SHOW TABLES FROM `odd``name`").size());
    }
}

// A catalog call whose connection is lost is sent again on a new one; lost there too, the
// call fails as a failed link (08S01), never as an error of the server's.
TEST_P(HS1CatalogTest, ACatalogCallLostOnceIsRepairedAndLostTwiceIsAFailedLink)
{
    HS1Catalog catalog;
    catalog.m_databases["sales"] = {{"orders", {{"id", "int"}, {"note", "string"}}, {}}};
    m_server.SetCatalog(catalog);
    // The query form describes the table with a statement's schema, the others ask the
    // metastore.
    const std::string method = ("0.10" == GetParam()) ? "getSchema" : "get_schema";
    // Turns "the next call" into the number a fault needs, as faults count from the start of the
    // server. It has to be asked right before AddFault, so that the calls of the earlier steps are
    // included.
    const auto nextCall = [&](int in_ahead) {
        int made = 0;
        for (const auto& call : m_server.Calls())
        {
            made += (method == call.m_method) ? 1 : 0;
        }
        return made + in_ahead;
    };
    auto client = Client();
    const auto describe = [&](Kelvo::DSI::DSIResultSetColumns& out_columns) {
        client->GetTableSchema(out_columns, kelvo_wstring(u"SPARK"), "", kelvo_wstring(u"sales"), kelvo_wstring(u"orders"), nullptr);
    };
    Kelvo::DSI::DSIResultSetColumns warmUp;
    // Leaves a connection that is open and has been used, so the fault below strikes a connection
    // the pool already holds.
    describe(warmUp);

    m_server.AddFault({method, nextCall(1), HS1FaultKind::CloseBeforeReading, ""});
    Kelvo::DSI::DSIResultSetColumns repaired;
    describe(repaired);
    EXPECT_EQ(2u, repaired.GetColumnCount());

    // The first fault hits the call and the second its one repeat. After that the driver must give
    // up, and it must not leave columns behind in the caller's list.
    m_server.AddFault({method, nextCall(1), HS1FaultKind::CloseBeforeReading, ""});
    m_server.AddFault({method, nextCall(2), HS1FaultKind::CloseBeforeReading, ""});
    Kelvo::DSI::DSIResultSetColumns lost;
    const auto raised = CatchError([&] { describe(lost); });
    EXPECT_EQ("08S01", raised.m_state);
    EXPECT_EQ("TolvaConnFailedWithError", raised.m_key);
    EXPECT_EQ(0u, lost.GetColumnCount());
}

INSTANTIATE_TEST_SUITE_P(Versions, HS1CatalogTest, ::testing::Values("0.8", "0.10", "1.2"));

TEST_F(HS1ClientTest, RefusesSSLRatherThanSendingClearText)
{
    m_settings.m_sslSettings.m_enableSSL = true;
    auto client = Client();
    EXPECT_EQ("TolvaHS1SSLNotSupported", CatchError([&] { client->TestConnection(); }).m_key);
    // The refusal has to come before any request, as a request on this transport would cross the
    // network unencrypted.
    EXPECT_TRUE(m_server.Calls().empty());
}

TEST_F(HS1ClientTest, TheClientFactoryMakesTheFirstGenerationClient)
{
    Kelvo::Tolva::TolvaHiveClientFactory factory(&m_settings, &m_logger, nullptr, nullptr, nullptr, {}, {});
    auto client = factory.CreateClient(nullptr);
    // Stops the test if the factory made another class; the static_cast further down is valid only
    // after this check. The choice follows from the server type 1 set by the fixture.
    ASSERT_NE(nullptr, dynamic_cast<TolvaThriftHiveClient*>(client.get()));
    client->TestConnection();
    EXPECT_EQ("AsyncCancelQueryNotSupportedByHS1", CatchError([&] {
                  auto context = Context(static_cast<TolvaThriftHiveClient&>(*client), "select 1");
                  client->AsyncCancelQuery(*context);
              }).m_key);
}

TEST_F(HS1ClientTest, EveryNewConnectionTakesTheCurrentDatabase)
{
    HS1Catalog catalog;
    catalog.m_databases["sales"] = {};
    catalog.m_databases["odd`name"] = {};
    m_server.SetCatalog(catalog);
    // The plain form first; a name that is no plain identifier goes quoted.
    HS1Scenario quoted;
    quoted.m_text = "use `odd``name`";
    m_server.AddScenario(quoted);
    for (const char* database : {"sales", "odd`name"})
    {
        // Each name gets a manager and a pool of its own. The new pool has no connection to lend,
        // so TestConnection must open one, and the USE statement goes out on it. The manager is
        // declared first and therefore outlives the pool that points to it.
        Kelvo::Tolva::TolvaCurrentDatabaseManager manager(nullptr, &m_settings, nullptr);
        manager.SetCurrentDatabase(database);
        TolvaHiveCxnPool pool(m_settings, &m_logger, &manager);
        TolvaThriftHiveClient client(&m_logger, m_settings, nullptr, pool);
        client.TestConnection();
    }
    EXPECT_EQ((std::vector<std::string>{"execute use sales", "execute use `odd``name`"}),
              Calls("execute"));
}

TEST_F(HS1ClientTest, BooleanCellsReadOnlyAsTrueOrFalse)
{
    HS1Scenario flags;
    flags.m_text = "select flag from flags";
    flags.m_columns = {{"flag", "boolean"}};
    flags.m_rows = {{"true"}, {"false"}, {"1"}, {std::nullopt}};
    m_server.AddScenario(flags);
    // Large enough for all four rows to come in one block, so the loop may use the row number
    // directly as a place in the buffer.
    m_settings.m_rowsFetchedPerBlock = 10;
    auto client = Client();
    auto context = Context(*client, flags.m_text);
    client->Execute(*context);
    ASSERT_EQ(1u, context->m_retrievers.size());
    auto* metadata = client->GetResultSetSchema(*context)->GetColumn(0)->GetMetadata();
    EXPECT_EQ(SQL_BIT, metadata->GetSqlType());
    Kelvo::Support::SqlDataFactory factory;
    std::unique_ptr<TolvaRowSetBuffer> buffer = TolvaRowSetBuffer::CreateRowSetBuffer(nullptr, m_settings, false);
    context->m_rowCursor.m_rowSetBuffer = buffer.get();
    ASSERT_TRUE(client->FetchNext(*buffer, *context));
    ASSERT_EQ(4u, buffer->m_hs1Rows.size());
    std::vector<std::string> read;
    for (std::int64_t row = 0; row < 4; ++row)
    {
        // The retriever reads the cells of the row split last, so this has to come before
        // RetrieveData for each row.
        client->ParseCurrentRow(*buffer, row);
        // New for each row, so that neither a value nor a NULL is left over from the row before.
        auto data = factory.CreateNewSqlData(metadata);
        const auto raised = CatchError([&] { context->m_retrievers[0]->RetrieveData(data.get(), row, 0, -1); });
        if (!raised.m_key.empty())
        {
            read.push_back(raised.m_key);
        }
        else
        {
            // A bit value is stored as one byte. to_string widens it to an int, so the result is
            // the digit "1" or "0" and not a character.
            read.push_back(data->IsNull() ? "NULL" : std::to_string(*static_cast<const std::uint8_t*>(data->GetBuffer())));
        }
    }
    // The text "1" is a conversion error and is not taken as true, whereas a missing value is
    // simply NULL.
    EXPECT_EQ((std::vector<std::string>{"1", "0", "DataConversionError", "NULL"}), read);
}

TEST_F(HS1ClientTest, AFailedSchemaLeavesNoHalfColumnsAndTheNextAskSucceeds)
{
    m_server.AddScenario(Letters());
    m_server.AddFault({"getSchema", 1, HS1FaultKind::ExceptionReply, "schema unavailable"});
    auto client = Client();
    auto context = Context(*client, "select a, n, c from letters");
    // Execute also asks for the schema, so the failure shows here although the statement itself
    // ran.
    const auto raised = CatchError([&] { client->Execute(*context); });
    // The server answered with an exception: its error, naming the request.
    EXPECT_EQ("TolvaServerRequestError", raised.m_key);
    // Both column sets must be null and the retrievers empty. A part of them left behind could be
    // taken for a complete schema on a later request.
    const auto& holder = context->GetResultColumns();
    EXPECT_EQ(nullptr, holder.m_serverColumns);
    EXPECT_EQ(nullptr, holder.m_currentColumns);
    EXPECT_TRUE(context->m_retrievers.empty());
    // The connection that answered out of turn is not lent again; a new statement works.
    auto next = Context(*client, "select a, n, c from letters");
    client->Execute(*next);
    EXPECT_EQ(3u, client->GetResultSetSchema(*next)->GetColumnCount());
    EXPECT_EQ(1, m_server.Calls().front().m_connection);
    EXPECT_EQ(2, m_server.Calls().back().m_connection);
}

// As on the other server's roads: an exception the server answered with is its error naming
// the request (on the fetch, the fetch's own server error), a reply the driver could not read
// is the driver's finding, a connection lost on any request a failed link.
TEST_F(HS1ClientTest, EachRequestSaysWhoseItsFailureIs)
{
    struct Row
    {
        const char* m_method;
        HS1FaultKind m_kind;
        const char* m_key;
        // Null where the error does not name the request. Otherwise the parameters must be this
        // name followed by the server's text.
        const char* m_request;
        const char* m_state = "HY000";
    };
    // With reconnecting off, a connection lost before the rows are fetched is reported as a
    // reconnect that was not allowed, and one lost on the fetch as a failed connection. Both carry
    // 08S01, while errors in what the server answered keep HY000.
    const Row rows[] = {
        {"execute", HS1FaultKind::ExceptionReply, "TolvaServerRequestError", "execute"},
        {"execute", HS1FaultKind::WrongName, "TolvaServerReplyUnreadable", nullptr},
        {"execute", HS1FaultKind::CloseBeforeReading, "TolvaAutoReconnectNotAllowedError", nullptr, "08S01"},
        {"getSchema", HS1FaultKind::ExceptionReply, "TolvaServerRequestError", "getSchema"},
        {"getSchema", HS1FaultKind::WrongMessageType, "TolvaServerReplyUnreadable", nullptr},
        {"getSchema", HS1FaultKind::CloseBeforeReading, "TolvaAutoReconnectNotAllowedError", nullptr, "08S01"},
        {"fetchN", HS1FaultKind::ExceptionReply, "TolvaThriftHiveClientError", nullptr},
        {"fetchN", HS1FaultKind::WrongName, "TolvaServerReplyUnreadable", nullptr},
        {"fetchN", HS1FaultKind::CloseBeforeReading, "TolvaConnFailedWithError", nullptr, "08S01"},
    };
    // A server of its own for each row: faults count a method's calls over the server's life.
    struct RowFixture : HS1ClientTest
    {
        // GoogleTest declares TestBody as pure virtual, so an empty one is needed before the
        // fixture can be created by hand as a local variable.
        void TestBody() override
        {
        }
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(std::string(row.m_method) + " " + row.m_key);
        RowFixture fixture;
        // A repeat on a new connection would hide the single fault of the row, so reconnecting is
        // off.
        fixture.m_settings.m_isAutoReconnect = false;
        fixture.m_server.AddScenario(Letters());
        fixture.m_server.AddFault({row.m_method, 1, row.m_kind, "fault-text"});
        auto client = fixture.Client();
        auto context = fixture.Context(*client, "select a, n, c from letters");
        RaisedError raised = CatchError([&] { client->Execute(*context); });
        // Nothing raised means that the fault waits on fetchN. The fetch loop then runs until it
        // answers false, and the recorded failure is raised afterwards.
        if (raised.m_key.empty())
        {
            std::unique_ptr<TolvaRowSetBuffer> buffer =
                TolvaRowSetBuffer::CreateRowSetBuffer(nullptr, fixture.m_settings, false);
            context->m_rowCursor.m_rowSetBuffer = buffer.get();
            while (client->FetchNext(*buffer, *context))
            {
            }
            raised = CatchError([&] { client->ThrowOnFetchFailure(*buffer, *context); });
        }
        EXPECT_EQ(row.m_key, raised.m_key);
        EXPECT_EQ(row.m_state, raised.m_state);
        if (nullptr != row.m_request)
        {
            EXPECT_EQ((std::vector<std::string>{row.m_request, "fault-text"}), raised.m_params);
        }
    }
}

TEST_F(HS1ClientTest, DescribesAnUnexecutedStatementWithoutRunningTheQuery)
{
    m_server.AddScenario(Letters());
    // The exact text the driver has to build: the query becomes a derived table named LIMIT_ZERO,
    // and LIMIT 0 keeps any row from coming back while the columns are still described.
    const std::string probe = "SELECT * FROM (select a, n, c from letters) LIMIT_ZERO LIMIT 0";
    HS1Scenario limitZero;
    limitZero.m_text = probe;
    // The server puts the table's name before each column, in varying letter case. The caller
    // expects a, n and c, so the prefix must be removed without regard to case.
    limitZero.m_columns = {{"limit_zero.a", "string"}, {"LIMIT_ZERO.n", "int"}, {"limit_zero.c", "string"}};
    m_server.AddScenario(limitZero);
    HS1Scenario with;
    // Leading blanks and the word WITH check that the driver recognises a reading statement which
    // does not begin with SELECT.
    with.m_text = "  WITH t AS (select 1) select * from t";
    with.m_columns = {{"x", "int"}};
    m_server.AddScenario(with);
    HS1Scenario insert;
    insert.m_text = "insert into letters select 'a', 1, 'b'";
    m_server.AddScenario(insert);

    struct Case
    {
        const char* m_label;
        const char* m_version;
        bool m_isFastSQLPrepare;
        std::string m_text;
        std::vector<std::string> m_executed;
        std::vector<std::string> m_columns;
    };
    const Case cases[] = {
        {"a server with derived tables runs the LIMIT 0 form", "1.2", false, "select a, n, c from letters",
         {"execute " + probe}, {"a", "n", "c"}},
        {"an older server runs the statement", "0.13", false, "select a, n, c from letters",
         {"execute select a, n, c from letters"}, {"a", "n", "c"}},
        {"FastSQLPrepare runs no SELECT", "0.13", true, "select a, n, c from letters", {}, {}},
        {"FastSQLPrepare runs no WITH", "0.13", true, "  WITH t AS (select 1) select * from t", {}, {}},
        {"a statement that may write is never run to describe it", "0.13", false, insert.m_text, {}, {}},
        {"nor on a newer server", "1.2", false, insert.m_text, {}, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.m_label);
        SetVersion(c.m_version);
        m_settings.m_isFastSQLPrepare = c.m_isFastSQLPrepare;
        const std::size_t before = m_server.Calls().size();
        std::vector<std::string> columnNames;
        {
            auto client = Client();
            auto context = Context(*client, c.m_text);
            // Asked without an Execute before it, which makes the driver describe the statement in
            // its own way.
            const auto* columns = client->GetResultSetSchema(*context);
            // Where nothing may be run, the answer is a column set with no columns and not a null
            // pointer.
            ASSERT_NE(nullptr, columns);
            for (std::uint16_t i = 0; i < columns->GetColumnCount(); ++i)
            {
                columnNames.push_back(columns->GetColumn(i)->GetName().GetAsUTF8());
            }
        }
        std::vector<std::string> executed;
        const std::vector<HS1CallRecord> calls = m_server.Calls();
        // Starts at the first call of this case and passes over requests such as getSchema, so
        // only the statements that were run are compared.
        for (std::size_t i = before; i < calls.size(); ++i)
        {
            if ("execute" == calls[i].m_method)
            {
                executed.push_back("execute " + calls[i].m_arguments.front());
            }
        }
        EXPECT_EQ(c.m_executed, executed);
        EXPECT_EQ(c.m_columns, columnNames);
    }
}

TEST_F(HS1ClientTest, ARowWithTheWrongNumberOfFieldsIsAnErrorNamingTheRow)
{
    // Rows two fields short and one field long, in the second block.
    HS1Scenario ragged;
    ragged.m_text = "select a, n, c from ragged";
    ragged.m_columns = {{"a", "string"}, {"n", "int"}, {"c", "string"}};
    ragged.m_rows = {{"x", "1", "y"}, {"x", "2", "y"}, {"x"}, {"x", "4", "y", "extra"}};
    m_server.AddScenario(ragged);
    // Both numbers count from 0 over the whole result. With two rows to a block they are rows 0
    // and 1 of the second block, hence the badRow - 2 below.
    for (const std::int64_t badRow : {2, 3})
    {
        SCOPED_TRACE(badRow);
        auto client = Client();
        auto context = Context(*client, ragged.m_text);
        client->Execute(*context);
        std::unique_ptr<TolvaRowSetBuffer> buffer = TolvaRowSetBuffer::CreateRowSetBuffer(nullptr, m_settings, false);
        context->m_rowCursor.m_rowSetBuffer = buffer.get();
        ASSERT_TRUE(client->FetchNext(*buffer, *context));
        client->ParseCurrentRow(*buffer, 0);
        ASSERT_TRUE(client->FetchNext(*buffer, *context));
        const auto raised = CatchError([&] { client->ParseCurrentRow(*buffer, badRow - 2); });
        EXPECT_EQ("TolvaHS1RowFieldCountError", raised.m_key);
        // The error gives the row counted from 1 over the whole result, the fields found and the
        // fields expected. Bad row 2 gives "3", "1", "3", and bad row 3 gives "4", "4", "3".
        const std::vector<std::string> expected{std::to_string(badRow + 1), (2 == badRow) ? "1" : "4", "3"};
        EXPECT_EQ(expected, raised.m_params);
    }
}

TEST_F(HS1ClientTest, AConnectionLostDuringAFetchKeepsTheTransportsTextAsItsMessage)
{
    m_server.AddScenario(Letters());
    // Once without reconnecting, once after the first block: either way the error the
    // client raises itself is reported as it stands.
    m_server.AddFault({"fetchN", 1, HS1FaultKind::CloseAfterReading, "gone"});
    // The first pass loses fetch 1 and does not reconnect. In the second pass fetch 2 delivers a
    // block and fetch 3 is lost, which may no longer be repeated.
    m_server.AddFault({"fetchN", 3, HS1FaultKind::CloseAfterReading, "gone"});
    for (const bool isAutoReconnect : {false, true})
    {
        SCOPED_TRACE(isAutoReconnect);
        m_settings.m_isAutoReconnect = isAutoReconnect;
        auto client = Client();
        auto context = Context(*client, "select a, n, c from letters");
        client->Execute(*context);
        std::unique_ptr<TolvaRowSetBuffer> buffer = TolvaRowSetBuffer::CreateRowSetBuffer(nullptr, m_settings, false);
        context->m_rowCursor.m_rowSetBuffer = buffer.get();
        while (client->FetchNext(*buffer, *context))
        {
        }
        // Both forms are called on the same buffer, one after the other, so the recorded failure
        // must survive being raised once.
        for (const bool isWithContext : {false, true})
        {
            const auto raised = CatchError([&] {
                isWithContext ? client->ThrowOnFetchFailure(*buffer, *context) : client->ThrowOnFetchFailure(*buffer);
            });
            EXPECT_EQ("TolvaConnFailedWithError", raised.m_key);
            EXPECT_EQ("08S01", raised.m_state);
            ASSERT_EQ(1u, raised.m_params.size());
            // The parameter has to be the transport's own text. The name of the error class or of
            // the key in it would mean that the driver's error had been caught and wrapped a
            // second time.
            EXPECT_EQ(std::string::npos, raised.m_params[0].find("ErrorException")) << raised.m_params[0];
            EXPECT_EQ(std::string::npos, raised.m_params[0].find("TolvaConnFailedWithError")) << raised.m_params[0];
        }
    }
}

TEST_F(HS1ClientTest, TheSocketTimeoutEndsAFetchTheServerNeverAnswers)
{
    m_server.AddScenario(Letters());
    // After the first block: a fetch that may not be repeated.
    m_server.AddFault({"fetchN", 2, HS1FaultKind::NoReply});
    // Limits the wait for each reply. Without it this fetch would wait forever, as no query
    // timeout is set either.
    m_settings.m_socketTimeout = 1;
    auto client = Client();
    auto context = Context(*client, "select a, n, c from letters");
    client->Execute(*context);
    const auto raised = CatchError([&] { ReadAll(*client, *context); });
    EXPECT_EQ("TolvaConnFailedWithError", raised.m_key);
    EXPECT_EQ("08S01", raised.m_state);
}

TEST_F(HS1ClientTest, AStatementTheServerNeverAnswersEndsAsALostLink)
{
    m_server.AddScenario(Letters());
    m_settings.m_socketTimeout = 1;
    // Without a query timeout, and with one longer than the socket timeout.
    for (const std::uint32_t queryTimeout : {0u, 60u})
    {
        SCOPED_TRACE(queryTimeout);
        // The first pass leaves the override off and the second sets 60 seconds, far beyond the
        // socket timeout of 1. In both the socket timeout comes first, so the outcome must be the
        // same.
        m_settings.m_isQueryTimeoutOverrideSet = (0 < queryTimeout);
        m_settings.m_queryTimeoutOverride = queryTimeout;
        // The statement and its one repeat on a new connection are read and never answered.
        const int before = static_cast<int>(Calls("execute").size());
        // Call numbers run on over both passes: the first pass blocks executes 1 and 2, the second
        // 3 and 4.
        m_server.AddFault({"execute", before + 1, HS1FaultKind::NoReply});
        m_server.AddFault({"execute", before + 2, HS1FaultKind::NoReply});
        auto client = Client();
        auto context = Context(*client, "select a, n, c from letters");
        const auto raised = CatchError([&] { client->Execute(*context); });
        EXPECT_EQ("TolvaConnFailedWithError", raised.m_key);
        EXPECT_EQ("08S01", raised.m_state);
        // Two more than before, the statement and one repeat. A SELECT may be sent again after a
        // lost link, but not without end.
        EXPECT_EQ(static_cast<std::size_t>(before + 2), Calls("execute").size());
    }
}

TEST_F(HS1ClientTest, TheQueryTimeoutEndsAnExecutionTheServerNeverAnswers)
{
    m_server.AddScenario(Letters());
    m_server.AddFault({"execute", 1, HS1FaultKind::NoReply});
    m_settings.m_isQueryTimeoutOverrideSet = true;
    m_settings.m_queryTimeoutOverride = 1;
    auto client = Client();
    {
        // No socket timeout: the query timeout alone ends the wait. The statement may run on
        // the server still, and these servers take no cancel: it is not sent again.
        auto context = Context(*client, "select a, n, c from letters");
        const auto raised = CatchError([&] { client->Execute(*context); });
        EXPECT_EQ("TolvaQueryExecTimeoutOutcomeUnknown", raised.m_key);
        EXPECT_EQ("HYT00", raised.m_state);
        // Unlike after a socket timeout there is no repeat, even though this is a SELECT and
        // reconnecting is on.
        EXPECT_EQ(1u, Calls("execute").size());
    }
    {
        // The connection the reply might still come on is gone; the next statement runs on
        // a new one within its time.
        auto context = Context(*client, "select a, n, c from letters");
        client->Execute(*context);
        EXPECT_EQ(3u, ReadAll(*client, *context).size());
        EXPECT_EQ(2u, Calls("execute").size());
    }
}

TEST_F(HS1ClientTest, TheQueryTimeoutEndsACleanTheServerNeverAnswersAndItsConnectionGoes)
{
    m_server.AddScenario(Letters());
    m_server.AddFault({"clean", 1, HS1FaultKind::NoReply});
    m_settings.m_isQueryTimeoutOverrideSet = true;
    m_settings.m_queryTimeoutOverride = 1;
    // No socket timeout: the query timeout alone ends the close's wait.
    auto client = Client();
    {
        // The clean is sent when this context ends with the block, so the unanswered wait happens
        // in its destruction, where no error can reach the test.
        auto context = Context(*client, "select a, n, c from letters");
        client->Execute(*context);
        EXPECT_EQ(3u, ReadAll(*client, *context).size());
    }
    ASSERT_EQ(1u, Calls("clean").size());
    // The reply to the clean may still come on its connection: the next statement runs on a
    // new one.
    auto context = Context(*client, "select a, n, c from letters");
    client->Execute(*context);
    EXPECT_EQ(3u, ReadAll(*client, *context).size());
    int cleanConnection = 0;
    // Both variables keep the connection of the last matching call. The second context is still
    // alive here and has sent no clean yet, so the clean found is the unanswered one.
    int lastExecuteConnection = 0;
    for (const HS1CallRecord& call : m_server.Calls())
    {
        cleanConnection = ("clean" == call.m_method) ? call.m_connection : cleanConnection;
        lastExecuteConnection = ("execute" == call.m_method) ? call.m_connection : lastExecuteConnection;
    }
    // Rules out the starting value; with no clean recorded the comparison below would hold by
    // accident.
    EXPECT_NE(0, cleanConnection);
    EXPECT_NE(cleanConnection, lastExecuteConnection);
}

TEST_F(HS1ClientTest, TheQueryTimeoutEndsAStatementOfTheClientsOwnTheServerNeverAnswers)
{
    // A statement the driver sends for the connection (the database of SQLSetConnectAttr, say).
    m_server.AddFault({"execute", 1, HS1FaultKind::NoReply});
    m_settings.m_isQueryTimeoutOverrideSet = true;
    m_settings.m_queryTimeoutOverride = 1;
    auto client = Client();
    // Runs without a query context, so the timeout has to be applied on this path too, with the
    // same error and again without a repeat.
    const auto raised = CatchError([&] { client->ExecuteStatement("use other", nullptr); });
    EXPECT_EQ("TolvaQueryExecTimeoutOutcomeUnknown", raised.m_key);
    EXPECT_EQ("HYT00", raised.m_state);
    EXPECT_EQ(1u, Calls("execute").size());
}
