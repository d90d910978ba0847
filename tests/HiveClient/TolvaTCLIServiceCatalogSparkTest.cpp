// The service client's catalog calls against a real Spark Thrift server: catalogs, schemas,
// tables, views and temporary views, columns through the call and through DESC of a
// partitioned table, keys and functions, on objects the test makes through the client.
// The shared header first: it brings Arrow before the ODBC headers.
#include "HiveClient/TolvaSparkTestSupport.h"
#include "HiveClient/TolvaSessionTestSupport.h"

#include <sql.h>
#include <sqlext.h>

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "DSI/DSIResultSetColumn.h"
#include "DSI/DSIResultSetColumns.h"
#include "DSI/IColumn.h"
#include "Support/TypedDataWrapper/SqlTypeMetadata.h"

using namespace KelvoTest;
using Kelvo::Support::kelvo_wstring;
using Kelvo::Tolva::TolvaCatalogMetadataCache;
using Kelvo::Tolva::TolvaColumnRemarksMap;
using Kelvo::Tolva::TolvaTableMetadata;
using Kelvo::Tolva::TolvaTCLIServiceClient;

namespace
{
    constexpr const char* SPARK_CATALOG_SCHEMA = "spark_catalog_db";

    /// A connection with the catalog fixture's objects: a partitioned table, a view on it and
    /// a temporary view of the connection's own session.
    class SparkCatalogTest : public SparkServerTest
    {
    protected:
        TolvaTCLIServiceClient& Connect()
        {
            m_relay = std::make_unique<SparkLoopbackRelay>(m_server.m_port);
            m_connection = std::make_unique<SparkClientConnection>(m_relay->Port(), 0);
            // The feature level the connection gives a server of this age (Hive 0.13 and
            // later): decimal columns keep their precision and scale.
            m_connection->m_settings.m_hiveVersionLevel = 4;
            TolvaTCLIServiceClient& client = m_connection->Start();
            client.TestConnection();
            client.ExecuteStatement("CREATE DATABASE IF NOT EXISTS spark_catalog_db", nullptr);
            client.ExecuteStatement(
                "CREATE TABLE IF NOT EXISTS spark_catalog_db.sales (id INT COMMENT 'the key', amount DECIMAL(10,2), "
                "note VARCHAR(20), code CHAR(3), day DATE) USING parquet PARTITIONED BY (day)",
                nullptr);
            client.ExecuteStatement(
                "CREATE OR REPLACE VIEW spark_catalog_db.big_sales AS SELECT id, amount FROM spark_catalog_db.sales "
                "WHERE amount > 100",
                nullptr);
            client.ExecuteStatement("CREATE OR REPLACE TEMPORARY VIEW spark_temp_sales AS SELECT 1 AS id", nullptr);
            return client;
        }

        /// The calls sent so far, of every connection.
        std::vector<std::string> Sent() const
        {
            std::vector<std::string> sent;
            for (const std::string& stream : m_relay->ClientStreams())
            {
                for (const SparkSentCall& call : DecodeSparkCalls(stream))
                {
                    sent.push_back(call.m_execute ? call.m_execute->statement : call.m_method);
                }
            }
            return sent;
        }

        /// Whether a call sent after the first in_from ones starts with the text.
        bool IsSentSince(std::size_t in_from, const std::string& in_start) const
        {
            const std::vector<std::string> sent = Sent();
            for (std::size_t i = in_from; i < sent.size(); ++i)
            {
                if (0 == sent[i].rfind(in_start, 0))
                {
                    return true;
                }
            }
            return false;
        }

        std::unique_ptr<SparkLoopbackRelay> m_relay;
        std::unique_ptr<SparkClientConnection> m_connection;
    };

    std::vector<std::string> SparkTableNames(const std::vector<TolvaTableMetadata>& in_tables)
    {
        std::vector<std::string> names;
        for (const TolvaTableMetadata& table : in_tables)
        {
            names.push_back(table.m_name + ":" + table.m_type);
        }
        std::sort(names.begin(), names.end());
        return names;
    }

    bool SparkContains(const std::vector<std::string>& in_names, const std::string& in_name)
    {
        return in_names.end() != std::find(in_names.begin(), in_names.end(), in_name);
    }

    /// The sales table's columns as both the call and DESC give them: names, SQL types and
    /// the qualifiers of the decimal, varchar and char columns; the partition column once.
    void ExpectSalesColumns(const Kelvo::DSI::DSIResultSetColumns& in_columns, TolvaColumnRemarksMap& in_remarks)
    {
        EXPECT_EQ((std::vector<std::string>{"id", "amount", "note", "code", "day"}), SessionColumnNames(in_columns));
        if (5 != in_columns.GetColumnCount())
        {
            return;
        }
        const std::int16_t types[] = {SQL_INTEGER, SQL_DECIMAL, SQL_VARCHAR, SQL_CHAR, SQL_TYPE_DATE};
        for (std::uint16_t i = 0; i < 5; ++i)
        {
            EXPECT_EQ(types[i], in_columns.GetColumn(i)->GetMetadata()->GetSqlType()) << i;
        }
        EXPECT_EQ(10, in_columns.GetColumn(1)->GetMetadata()->GetPrecision());
        EXPECT_EQ(2, in_columns.GetColumn(1)->GetMetadata()->GetScale());
        EXPECT_EQ(20, in_columns.GetColumn(2)->GetMetadata()->GetLength());
        EXPECT_EQ(3, in_columns.GetColumn(3)->GetMetadata()->GetLength());
        EXPECT_EQ("the key", in_remarks["SPARK"][SPARK_CATALOG_SCHEMA]["sales"]["id"].GetAsUTF8());
    }

    TEST_F(SparkCatalogTest, CatalogsAndSchemasThroughTheCallsAndShowSchemas)
    {
        SPARK_USE_OR_SKIP("binary");
        TolvaTCLIServiceClient& client = Connect();
        // A stock server names no catalogs of its own: the synthetic one stands for them.
        std::vector<std::string> catalogs;
        client.GetCatalogs(catalogs);
        EXPECT_EQ(std::vector<std::string>{"SPARK"}, catalogs);

        for (const bool isQuery : {false, true})
        {
            SCOPED_TRACE(isQuery ? "SHOW SCHEMAS" : "GetSchemas");
            m_connection->m_settings.m_getSchemasWithQuery = isQuery;
            const std::size_t before = Sent().size();
            std::vector<std::string> schemas;
            client.GetSchemaNames("SPARK", "SPARK", schemas);
            EXPECT_TRUE(IsSentSince(before, isQuery ? "SHOW SCHEMAS" : "GetSchemas"));
            EXPECT_TRUE(SparkContains(schemas, "default"));
            EXPECT_TRUE(SparkContains(schemas, SPARK_CATALOG_SCHEMA));
        }
    }

    TEST_F(SparkCatalogTest, TablesViewsAndTemporaryViewsThroughTheCallAndShowStatements)
    {
        SPARK_USE_OR_SKIP("binary");
        TolvaTCLIServiceClient& client = Connect();
        const struct
        {
            const char* m_name;
            bool m_isQuery;
            /// SHOW VIEWS is only sent to servers of the service's later protocols.
            bool m_isServiceProtocol;
            const char* m_viewType;
        } cases[] = {
            {"GetTables", false, false, "VIEW"},
            {"SHOW TABLES IN alone: a stock server's views read as tables", true, false, "TABLE"},
            {"SHOW TABLES IN and SHOW VIEWS IN", true, true, "VIEW"},
        };
        for (const auto& testCase : cases)
        {
            SCOPED_TRACE(testCase.m_name);
            m_connection->m_settings.m_isGetTablesWithQuery = testCase.m_isQuery;
            m_connection->m_settings.m_isServerProtocolV2OrLater = testCase.m_isServiceProtocol;
            const std::size_t before = Sent().size();
            std::vector<TolvaTableMetadata> tables, temp, global;
            client.GetTableNames(tables, temp, global, "SPARK", "SPARK", SPARK_CATALOG_SCHEMA);
            EXPECT_EQ(testCase.m_isQuery, IsSentSince(before, "SHOW TABLES IN"));
            EXPECT_EQ(testCase.m_isServiceProtocol, IsSentSince(before, "SHOW VIEWS IN"));
            EXPECT_EQ((std::vector<std::string>{std::string("big_sales:") + testCase.m_viewType, "sales:TABLE"}),
                      SparkTableNames(tables));
            EXPECT_EQ(std::vector<std::string>{std::string("spark_temp_sales:") + testCase.m_viewType}, SparkTableNames(temp));
            EXPECT_TRUE(global.empty()) << SparkTableNames(global).size();
        }

        // The cache of the call, every level filled.
        m_connection->m_settings.m_isGetTablesWithQuery = false;
        TolvaCatalogMetadataCache cache;
        ASSERT_TRUE(client.GetTables(kelvo_wstring(u"SPARK"), kelvo_wstring::CreateFromUTF8(SPARK_CATALOG_SCHEMA),
                                     kelvo_wstring(u"%sales"), cache));
        ASSERT_EQ(1u, cache.m_catalogs.count("SPARK"));
        const auto& schemas = *cache.m_catalogs.at("SPARK");
        ASSERT_EQ(1u, schemas.m_schemas.count(SPARK_CATALOG_SCHEMA));
        std::vector<std::string> listed;
        for (const TolvaTableMetadata& table : schemas.m_schemas.at(SPARK_CATALOG_SCHEMA)->m_tables)
        {
            listed.push_back(table.m_name + ":" + table.m_type);
        }
        std::sort(listed.begin(), listed.end());
        EXPECT_EQ((std::vector<std::string>{"big_sales:VIEW", "sales:TABLE"}), listed);
    }

    TEST_F(SparkCatalogTest, ColumnsThroughTheCallAndThroughDescStoppingAtThePartitionSection)
    {
        SPARK_USE_OR_SKIP("binary");
        TolvaTCLIServiceClient& client = Connect();
        {
            SCOPED_TRACE("GetColumns");
            const std::size_t before = Sent().size();
            Kelvo::DSI::DSIResultSetColumns columns;
            TolvaColumnRemarksMap remarks;
            ASSERT_TRUE(client.GetColumns(columns, kelvo_wstring(u"SPARK"), kelvo_wstring::CreateFromUTF8(SPARK_CATALOG_SCHEMA),
                                          kelvo_wstring(u"sales"), kelvo_wstring(), &remarks));
            EXPECT_TRUE(IsSentSince(before, "GetColumns"));
            ExpectSalesColumns(columns, remarks);
        }
        {
            SCOPED_TRACE("DESC");
            // Servers of this level describe tables with DESC, whose partition section
            // repeats the partition column.
            m_connection->m_settings.m_hiveMinorVersion = 13;
            const std::size_t before = Sent().size();
            Kelvo::DSI::DSIResultSetColumns columns;
            TolvaColumnRemarksMap remarks;
            client.GetTableSchema(columns, kelvo_wstring(u"SPARK"), "SPARK", kelvo_wstring::CreateFromUTF8(SPARK_CATALOG_SCHEMA),
                                  kelvo_wstring(u"sales"), &remarks);
            EXPECT_TRUE(IsSentSince(before, "DESC `spark_catalog_db`.`sales`"));
            ExpectSalesColumns(columns, remarks);
        }
        {
            SCOPED_TRACE("DESC of the temporary view");
            Kelvo::DSI::DSIResultSetColumns columns;
            client.GetTableSchema(columns, kelvo_wstring(u"SPARK"), "SPARK", kelvo_wstring(u"#temp"),
                                  kelvo_wstring(u"spark_temp_sales"), nullptr);
            EXPECT_EQ(std::vector<std::string>{"id"}, SessionColumnNames(columns));
        }
    }

    TEST_F(SparkCatalogTest, KeysMayBeEmptyOrRefusedAndFunctionsAreListed)
    {
        SPARK_USE_OR_SKIP("binary");
        TolvaTCLIServiceClient& client = Connect();
        // Not conformance targets on this server: an empty answer or a clear refusal, never
        // a crash or a hang.
        const SparkOutcome primary = SparkOutcomeOf([&] {
            client.GetPrimaryKeys(kelvo_wstring(), kelvo_wstring::CreateFromUTF8(SPARK_CATALOG_SCHEMA), kelvo_wstring(u"sales"),
                                  nullptr);
        });
        const SparkOutcome foreign = SparkOutcomeOf([&] {
            client.GetForeignKeys(kelvo_wstring(), kelvo_wstring::CreateFromUTF8(SPARK_CATALOG_SCHEMA), kelvo_wstring(u"sales"),
                                  kelvo_wstring(), kelvo_wstring(), kelvo_wstring(), nullptr);
        });
        for (const SparkOutcome* outcome : {&primary, &foreign})
        {
            EXPECT_TRUE(outcome->m_key.empty() || !outcome->m_text.empty());
        }
        RecordProperty("GetPrimaryKeys", primary.m_key.empty() ? "answered" : primary.m_key);
        RecordProperty("GetForeignKeys", foreign.m_key.empty() ? "answered" : foreign.m_key);

        const std::vector<std::string>& functions = client.GetFunctions();
        for (const char* name : {"abs", "sum", "concat", "current_database"})
        {
            EXPECT_TRUE(SparkContains(functions, name)) << name;
        }
        EXPECT_TRUE(std::is_sorted(functions.begin(), functions.end()));
        // The session stays usable after the key calls.
        EXPECT_TRUE(m_connection->Run("SELECT 1")->m_isExecuted);
    }
}
