// The key catalog calls: the operation completed into a context that the fetch path reads,
// with or without direct results and the wait for the operation's end.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "DSI/DSIResultSetColumns.h"
#include "DSI/IColumn.h"
#include "HiveClient/TolvaExecuteTestSupport.h"
#include "HiveClient/TolvaRowSetBuffer.h"

using namespace KelvoTest;
using Kelvo::Support::kelvo_wstring;

namespace
{
    /// spark_catalog.default.orders keyed by (id, name); lines refer to orders by id.
    ServiceCatalogModel KeysModel()
    {
        ServiceCatalogTable orders;
        orders.m_catalog = "spark_catalog";
        orders.m_schema = "default";
        orders.m_name = "orders";
        orders.m_columns = {{"id", tcli::TTypeId::INT_TYPE, "INT", true, ""}, {"name", tcli::TTypeId::STRING_TYPE, "STRING", true, ""}};
        orders.m_primaryKey = {"id", "name"};
        // The copy brings catalog, schema and columns along, so just the name and the keys have to
        // differ. Without clearing the copied primary key, lines would be keyed by (id, name) as
        // well.
        ServiceCatalogTable lines = orders;
        lines.m_name = "lines";
        lines.m_primaryKey.clear();
        // The first field is the column of lines; the other four give the catalog, schema, table
        // and column it refers to.
        lines.m_foreignKeys = {{"id", "spark_catalog", "default", "orders", "id"}};
        ServiceCatalogModel model;
        model.m_tables = {orders, lines};
        return model;
    }

    /// The strings of one column of every page of the context.
    std::vector<std::string> KeysColumn(Kelvo::Tolva::TolvaTCLIServiceClient& in_client,
                                        Kelvo::Tolva::TolvaQueryExecutionContext& io_context,
                                        const Kelvo::Tolva::TolvaSettings& in_settings,
                                        std::size_t in_column)
    {
        std::vector<std::string> values;
        auto buffer = Kelvo::Tolva::TolvaRowSetBuffer::CreateRowSetBuffer(nullptr, in_settings, true);
        // The loop stops at the first fetch that returns false. The bound of ten pages keeps a
        // result that never reports its end from hanging the test.
        for (int pages = 0; (pages < 10) && in_client.FetchNext(*buffer, io_context); ++pages)
        {
            const auto& strings = buffer->m_fetchResultsResp.results.columns.at(in_column).stringVal.values;
            // The rows to read run from m_rowsToSkip up to, not including, m_rowSetRowCount: with
            // 1 to skip and a count of 3, rows 1 and 2 are taken. The column must hold strings, as
            // the values are read from stringVal without a look at its type.
            values.insert(values.end(), strings.begin() + buffer->m_rowsToSkip, strings.begin() + buffer->m_rowSetRowCount);
        }
        // A fetch that failed can end the loop just as the last page does, so the buffer is
        // checked before the gathered values are returned as complete.
        in_client.ThrowOnFetchFailure(*buffer);
        return values;
    }

    // Each row states how many extra calls the key call may cost. With direct results neither a
    // status poll nor a metadata call is sent; without them the metadata is asked for once, and an
    // asynchronous operation is polled once before that.
    TEST(TolvaTCLIServiceClientKeys, AKeyCallLeavesAContextTheFetchPathReads)
    {
        struct Row
        {
            const char* m_name;
            bool m_isDirect;
            bool m_isAsync;
            std::size_t m_polls;
            std::size_t m_metadataCalls;
        };
        const Row rows[] = {
            {"direct results", true, true, 0, 0},
            {"asynchronous, no direct results", false, true, 1, 1},
            {"synchronous", false, false, 0, 1},
        };
        for (const Row& row : rows)
        {
            SCOPED_TRACE(row.m_name);
            ExecuteFixture fixture;
            fixture.m_server.SetCatalog(KeysModel());
            fixture.m_settings.m_useAsyncExec = row.m_isAsync;
            fixture.Client();
            // Written after the first Client() call, so that the row's value is the one in force
            // when the keys are asked for, whatever making the client did to the settings.
            fixture.m_settings.m_isDirectResultsEnabledForSession = row.m_isDirect;
            auto context = fixture.Client().GetPrimaryKeys(kelvo_wstring(u"spark_catalog"), kelvo_wstring(u"default"),
                                                           kelvo_wstring(u"orders"), nullptr);
            ASSERT_NE(nullptr, context);
            // The cast is unchecked: it relies on the client returning this kind of context for a
            // key call.
            auto& hs2 = static_cast<Kelvo::Tolva::TolvaHS2AutoQueryExecutionContext&>(*context);
            EXPECT_TRUE(hs2.m_isExecuted);
            // A primary-key result has the six columns that ODBC lays down for SQLPrimaryKeys, and
            // each needs its retriever before rows can be read.
            EXPECT_EQ(6u, hs2.m_retrievers.size());
            ASSERT_NE(nullptr, hs2.GetResultColumns().m_currentColumns);
            EXPECT_EQ(6, hs2.GetResultColumns().m_currentColumns->GetColumnCount());
            EXPECT_EQ(row.m_polls, fixture.m_server.Requests("GetOperationStatus").size());
            EXPECT_EQ(row.m_metadataCalls, fixture.m_server.Requests("GetResultSetMetadata").size());
            // Column 3, counted from zero, is the key column's name. The two values show that the
            // context can be fetched from like that of an executed statement, and that the key's
            // order is kept.
            EXPECT_EQ((std::vector<std::string>{"id", "name"}), KeysColumn(fixture.Client(), *context, fixture.m_settings, 3));
        }
    }

    TEST(TolvaTCLIServiceClientKeys, TheCallersDefinitionsNameTheColumns)
    {
        ExecuteFixture fixture;
        fixture.m_server.SetCatalog(KeysModel());
        fixture.Client();
        fixture.m_settings.m_isDirectResultsEnabledForSession = false;
        // The definitions of a first call serve as the caller's for the next.
        auto first = fixture.Client().GetForeignKeys(kelvo_wstring(u"spark_catalog"), kelvo_wstring(u"default"),
                                                     kelvo_wstring(u"orders"), kelvo_wstring(), kelvo_wstring(),
                                                     kelvo_wstring(), nullptr);
        // A plain pointer into the first context's holder. That context stays in scope to the end
        // of the test, so the pointer can be handed to the second call and compared afterwards.
        Kelvo::DSI::DSIResultSetColumns* const definitions = first->GetResultColumns().m_currentColumns;
        ASSERT_NE(nullptr, definitions);
        auto context = fixture.Client().GetForeignKeys(kelvo_wstring(u"spark_catalog"), kelvo_wstring(u"default"),
                                                       kelvo_wstring(u"orders"), kelvo_wstring(), kelvo_wstring(),
                                                       kelvo_wstring(), definitions);
        // Addresses are compared, not contents: the context must refer to the caller's own list
        // and not to a copy of it.
        EXPECT_EQ(definitions, context->GetResultColumns().m_callerColumns);
        const Kelvo::DSI::DSIResultSetColumns* const current = context->GetResultColumns().m_currentColumns;
        ASSERT_NE(nullptr, current);
        // The loop below indexes both lists with one counter, so unequal lengths must end the test
        // here.
        ASSERT_EQ(definitions->GetColumnCount(), current->GetColumnCount());
        for (std::uint16_t i = 0; i < current->GetColumnCount(); ++i)
        {
            EXPECT_EQ(definitions->GetColumn(i)->GetName(), current->GetColumn(i)->GetName());
        }
    }

    TEST(TolvaTCLIServiceClientKeys, AFailedKeyOperationRaisesItsStatus)
    {
        ExecuteFixture fixture;
        fixture.m_server.SetCatalog(KeysModel());
        fixture.Client();
        // Added after the client is made and before the keys are asked for, so the fault meets the
        // key call itself.
        fixture.m_server.AddFault({"GetPrimaryKeys", 1, ServiceFaultKind::ExceptionReply, "no such call"});
        const ExecuteOutcome outcome = ExecuteOutcomeOf([&] {
            fixture.Client().GetPrimaryKeys(kelvo_wstring(), kelvo_wstring(u"default"), kelvo_wstring(u"orders"), nullptr);
        });
        // Just the presence of an error key is required, so the test does not depend on which
        // message the failure maps to.
        EXPECT_FALSE(outcome.m_key.empty());
        // A failed operation has no result to describe, so the error must leave the call before
        // the metadata is asked for.
        EXPECT_TRUE(fixture.m_server.Requests("GetResultSetMetadata").empty());
    }
}
