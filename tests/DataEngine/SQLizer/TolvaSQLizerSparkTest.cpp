// The dialect generator's texts for statements built by the real parser and builder run on a
// real Spark Thrift server: each parses there and gives the known answer, on the server
// profiles whose forms Spark still takes.
// Arrow first: the ODBC headers define BOOL, one of Arrow's type names.
#include <arrow/api.h>

#include <sql.h>
#include <sqlext.h>

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "DriverCommon/TolvaSettings.h"
#include "DataEngine/SQLizer/TolvaSQLizer.h"
#include "HiveClient/TolvaSparkTestSupport.h"
#include "SQLizer/SQLizerTestSupport.h"
#include "Support/PlatformAbstraction/Threading/CriticalSection.h"
#include "Support/TypedDataWrapper/SqlDataFactory.h"
#include "Support/TypedDataWrapper/SqlTypeMetadata.h"
#include "Support/TypedDataWrapper/SqlTypeMetadataFactory.h"
#include "TolvaDialectProfiles.h"
#include "TolvaSQLizerTestSupport.h"

using namespace KelvoTest;

namespace
{
    using SparkCell = std::optional<std::string>;

    /// The engine whose tables the server has too, and the dialect over its statements.
    class DialectEngine : public SQLizerFixture
    {
    public:
        DialectEngine()
        {
            SetUp();
            Engine().m_tables["spark_sqlizer_t"] = {{u"a", SQL_INTEGER}, {u"b", SQL_INTEGER}};
            Engine().m_tables["spark_sqlizer_u"] = {{u"c", SQL_INTEGER}, {u"d", SQL_INTEGER}};
        }

        void TestBody() override
        {
        }

        /// The statement's text on the profile's server, with the values written in when given.
        std::string Text(const char16_t* in_text, const DialectProfile& in_profile, const std::vector<Kelvo::Support::SqlData*>& in_values = {})
        {
            ApplyDialectProfile(in_profile, m_settings);
            m_settings.m_isSupportsInsertValues = m_settings.IsServerVersionAtLeast(2, 0, 0);
            EXPECT_TRUE(Prepare(in_text));
            m_dialect = Kelvo::Tolva::CreateTolvaSQLizer(m_statementTree.get(), ParseText(Engine(), in_text), m_settings, nullptr);
            std::vector<Kelvo::DSI::IParameterSource*> sources;
            m_sources.clear();
            for (std::size_t i = 0; i < in_values.size(); ++i)
            {
                m_sources.push_back(std::make_unique<ValueSource>(static_cast<std::uint16_t>(i + 1), in_values[i]));
                sources.push_back(m_sources.back().get());
            }
            std::string text;
            if (!sources.empty())
            {
                m_dialect->SetParamSources(sources, 1);
            }
            m_dialect->Generate(text);
            return text;
        }

        Kelvo::Support::SqlData* Integer(std::int32_t in_value)
        {
            m_metadata.push_back(m_metadataFactory.CreateNewSqlTypeMetadata(SQL_INTEGER, false));
            m_data.push_back(m_dataFactory.CreateNewSqlData(m_metadata.back().get()));
            *static_cast<std::int32_t*>(m_data.back()->GetBuffer()) = in_value;
            return m_data.back().get();
        }

        Kelvo::Support::CriticalSection m_locks[3];
        Kelvo::Tolva::TolvaSettings m_settings{&m_locks[0], &m_locks[1], &m_locks[2]};
        std::unique_ptr<Kelvo::Tolva::TolvaSQLizer> m_dialect;
        Kelvo::Support::SqlTypeMetadataFactory m_metadataFactory{Kelvo::Support::ENC_UTF8, Kelvo::Support::ENC_UTF16_LE};
        Kelvo::Support::SqlDataFactory m_dataFactory;
        std::vector<std::unique_ptr<Kelvo::Support::SqlTypeMetadata>> m_metadata;
        std::vector<std::unique_ptr<Kelvo::Support::SqlData>> m_data;
        std::vector<std::unique_ptr<ValueSource>> m_sources;
    };

    class TolvaSQLizerSparkTest : public SparkServerTest
    {
    protected:
        std::vector<std::vector<SparkCell>> Rows(SparkClientConnection& io_connection, const std::string& in_text)
        {
            auto context = io_connection.Run(in_text);
            return io_connection.FetchAll(*context);
        }

        DialectEngine m_engine;
    };

    TEST_F(TolvaSQLizerSparkTest, GeneratedStatementsGiveTheKnownAnswers)
    {
        SPARK_USE_OR_SKIP("binary");
        SparkClientConnection connection(m_server.m_port, 0);
        TolvaTCLIServiceClient& client = connection.Start();
        client.ExecuteStatement("DROP TABLE IF EXISTS spark_sqlizer_t", nullptr);
        client.ExecuteStatement("DROP TABLE IF EXISTS spark_sqlizer_u", nullptr);
        client.ExecuteStatement("CREATE TABLE spark_sqlizer_t (a INT, b INT) USING parquet", nullptr);
        client.ExecuteStatement("CREATE TABLE spark_sqlizer_u (c INT, d INT) USING parquet", nullptr);

        // INSERT VALUES in both forms: a VALUES list, and the derived table of a 1.x server.
        client.ExecuteStatement(m_engine.Text(u"INSERT INTO spark_sqlizer_t VALUES (1, -7), (2, 3)", SERVER_3_0_1), nullptr);
        client.ExecuteStatement(m_engine.Text(u"INSERT INTO spark_sqlizer_u (c) VALUES (1)", SERVER_1_4), nullptr);
        client.ExecuteStatement(m_engine.Text(u"INSERT INTO spark_sqlizer_u VALUES (3, 4)", SERVER_3_0_1), nullptr);

        EXPECT_EQ((std::vector<std::vector<SparkCell>>{{"1", std::nullopt}, {"3", "4"}}),
                  Rows(connection, m_engine.Text(u"SELECT * FROM spark_sqlizer_u ORDER BY c", SERVER_3_0_1)));
        // MOD keeps the dividend's sign.
        EXPECT_EQ((std::vector<std::vector<SparkCell>>{{"-1"}}),
                  Rows(connection, m_engine.Text(u"SELECT {fn MOD(b, 3)} FROM spark_sqlizer_t WHERE a = 1", SERVER_3_0_1)));
        EXPECT_EQ((std::vector<std::vector<SparkCell>>{{"2"}}),
                  Rows(connection, m_engine.Text(u"SELECT COUNT(*) FROM spark_sqlizer_t", SERVER_3_0_1)));
        EXPECT_EQ((std::vector<std::vector<SparkCell>>{{"1"}}),
                  Rows(connection, m_engine.Text(u"SELECT TOP 1 a FROM spark_sqlizer_t ORDER BY a", SERVER_3_0_1)));
        // Row 1 meets a u row whose d is NULL, row 2 none: both have a NULL d.
        EXPECT_EQ((std::vector<std::vector<SparkCell>>{{"1"}, {"2"}}),
                  Rows(connection, m_engine.Text(u"SELECT a FROM {oj spark_sqlizer_t LEFT OUTER JOIN spark_sqlizer_u ON a = c} "
                                                  u"WHERE d IS NULL ORDER BY a",
                                                  SERVER_3_0_1)));
        // The UNION of a Hive 1.1 server keeps its DISTINCT over every parameter set.
        for (const std::int32_t value : {1, 2})
        {
            const auto rows = Rows(connection, m_engine.Text(u"SELECT a FROM spark_sqlizer_t WHERE a = ? UNION SELECT c FROM spark_sqlizer_u "
                                                             u"WHERE c = 1",
                                                             SERVER_1_6, {m_engine.Integer(value)}));
            EXPECT_EQ((1 == value) ? 1u : 2u, rows.size());
        }
        // A row comparison is unknown once it comes to a NULL field, where the server's own
        // reading of a parenthesized row would sort the NULL first: (1, NULL) is neither
        // <= (1, 0) nor different from it, but is < (3, 4).
        const std::pair<const char16_t*, std::vector<std::vector<SparkCell>>> rowComparisons[] = {
            {u"(c, d) <= (1, 0)", {}},
            {u"(c, d) <> (1, 0)", {{"3"}}},
            {u"NOT ((c, d) > (1, 0))", {}},
            {u"(c, d) <= (3, 4)", {{"1"}, {"3"}}},
            {u"(c, d) = (3, 4)", {{"3"}}},
            {u"(c, d) BETWEEN (1, 0) AND (3, 4)", {{"3"}}},
            {u"(c, d) NOT BETWEEN (1, 0) AND (3, 3)", {{"3"}}},
        };
        for (const auto& [condition, rows] : rowComparisons)
        {
            const std::u16string text = std::u16string(u"SELECT c FROM spark_sqlizer_u WHERE ") + condition + u" ORDER BY c";
            SCOPED_TRACE(Kelvo::Support::kelvo_wstring(text.c_str()).GetAsUTF8());
            EXPECT_EQ(rows, Rows(connection, m_engine.Text(text.c_str(), SERVER_3_0_1)));
        }
        // Whole years only: one day is no year.
        EXPECT_EQ((std::vector<std::vector<SparkCell>>{{"0"}}),
                  Rows(connection, m_engine.Text(u"SELECT {fn TIMESTAMPDIFF(SQL_TSI_YEAR, {d '2020-12-31'}, {d '2021-01-01'})} FROM "
                                                  u"spark_sqlizer_t WHERE a = 1",
                                                  SERVER_3_0_1)));
        client.ExecuteStatement("DROP TABLE IF EXISTS spark_sqlizer_t", nullptr);
        client.ExecuteStatement("DROP TABLE IF EXISTS spark_sqlizer_u", nullptr);
    }
}
