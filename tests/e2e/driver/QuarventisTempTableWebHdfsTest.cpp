// A "#" table filled by a statement the driver runs itself, through the driver manager against
// the service test server, with the rows written to the HDFS test cluster over WebHDFS: the
// file the server is told to load holds them in the backend table's row format.

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <curl/curl.h>
#include <pwd.h>
#include <unistd.h>

#include "driver/QuarventisJournalledServiceTest.h"

#ifdef KELVO_SERVICE_TEST_SERVER_PROGRAM
namespace
{
    using namespace KelvoE2ETest;

    constexpr const char* TEMP_TABLE_SCENARIOS =
        "[{\"pattern\": \"create (temporary )?table .*\", \"modifiedRows\": 0, \"definesTables\": true},"
        " {\"pattern\": \"drop table .*\", \"modifiedRows\": 0, \"definesTables\": true},"
        " {\"pattern\": \"load data inpath .*\", \"modifiedRows\": 0},"
        " {\"pattern\": \"select .* from `default`.`tmp_[0-9a-f]+`.*\", \"columns\": [{\"name\": \"k\", \"type\": \"STRING\"}],"
        "  \"rows\": [[\"sys.env.distribution.vendor\"], [\"sys.env.server.version\"]]},"
        " {\"pattern\": \"set -v\", \"columns\": [{\"name\": \"key\", \"type\": \"STRING\"},"
        "  {\"name\": \"value\", \"type\": \"STRING\"}], \"rows\": [[\"spark.app.name\", \"test\"]]}]";

    constexpr const char* TEMP_TABLE_CATALOG =
        "\"catalog\": {\"schemas\": {\"spark_catalog\": [\"default\", \"spark_system\"]},"
        " \"tables\": [{\"catalog\": \"spark_catalog\", \"schema\": \"spark_system\", \"name\": \"spark_system\","
        "  \"columns\": [{\"name\": \"key\", \"type\": \"STRING\"}, {\"name\": \"value\", \"type\": \"STRING\"}]}]}";

    /// The cluster's WebHDFS port, or the reason it is absent.
    std::optional<std::string> WebHdfsPort(std::string& out_reason)
    {
        const char* const state = std::getenv("KELVO_MINIDFS_STATE");
        if (nullptr == state)
        {
            out_reason = "KELVO_MINIDFS_STATE is not set (run through ctest)";
            return std::nullopt;
        }
        std::ifstream skip(std::string(state) + "/minidfs.skip");
        if (skip && std::getline(skip, out_reason))
        {
            return std::nullopt;
        }
        std::ifstream portFile(std::string(state) + "/webhdfs.port");
        std::string port;
        if (!portFile || !std::getline(portFile, port) || port.empty())
        {
            out_reason = "the HDFS test cluster is not running";
            return std::nullopt;
        }
        return port;
    }

    std::size_t WebHdfsAppend(char* in_data, std::size_t in_size, std::size_t in_count, void* io_body)
    {
        static_cast<std::string*>(io_body)->append(in_data, in_size * in_count);
        return in_size * in_count;
    }

    /// A file's bytes, through the name node's redirect to the data node, read as the
    /// process's user (the driver's files are its own, readable by no one else).
    std::string WebHdfsRead(const std::string& in_port, const std::string& in_path)
    {
        std::string body;
        CURL* const curl = curl_easy_init();
        const passwd* const user = ::getpwuid(::geteuid());
        const std::string url = "http://127.0.0.1:" + in_port + "/webhdfs/v1" + in_path +
                                "?op=OPEN&user.name=" + ((nullptr != user) ? user->pw_name : "");
        curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
        curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &WebHdfsAppend);
        curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);
        long status = 0;
        EXPECT_EQ(CURLE_OK, curl_easy_perform(curl)) << url;
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
        EXPECT_EQ(200, status) << url << "\n" << body;
        curl_easy_cleanup(curl);
        return body;
    }

    class QuarventisTempTableWebHdfsTest : public JournalledServiceTest
    {
    protected:
        QuarventisTempTableWebHdfsTest() : JournalledServiceTest(TEMP_TABLE_SCENARIOS, TEMP_TABLE_CATALOG)
        {
        }

        /// The lines of the one file the server was told to load from the directory, sorted.
        std::vector<std::string> LoadedLines(const std::string& in_port, const std::string& in_directory)
        {
            std::string load;
            for (const std::string& statement : Received())
            {
                if (0 == statement.rfind("LOAD DATA INPATH '" + in_directory, 0))
                {
                    EXPECT_TRUE(load.empty()) << "loaded twice: " << statement;
                    load = statement;
                }
            }
            std::smatch match;
            if (!std::regex_match(load, match, std::regex("LOAD DATA INPATH '(" + in_directory + "/[^']*)' INTO TABLE .*")))
            {
                ADD_FAILURE() << load;
                return {};
            }
            const std::string rows = WebHdfsRead(in_port, match[1].str());
            std::vector<std::string> lines;
            std::string line;
            for (std::istringstream stream(rows); std::getline(stream, line);)
            {
                lines.push_back(line);
            }
            std::sort(lines.begin(), lines.end());
            return lines;
        }

        /// Prepares in_text with one VARCHAR parameter bound to an array of the values.
        void PrepareForKeys(const std::string& in_text, const std::vector<std::string>& in_keys)
        {
            m_keys.assign(in_keys.size() * KEY_LENGTH, '\0');
            m_keyLengths.assign(in_keys.size(), SQL_NTS);
            for (std::size_t set = 0; set < in_keys.size(); ++set)
            {
                in_keys[set].copy(&m_keys[set * KEY_LENGTH], KEY_LENGTH - 1);
            }
            m_statuses.assign(in_keys.size(), 0xBAD);
            m_processed = 0;
            ASSERT_EQ(SQL_SUCCESS, SQLPrepare(m_statement, reinterpret_cast<SQLCHAR*>(const_cast<char*>(in_text.c_str())), SQL_NTS))
                << DescribeDiagnostics(SQL_HANDLE_STMT, m_statement);
            ASSERT_EQ(SQL_SUCCESS, SQLSetStmtAttr(m_statement, SQL_ATTR_PARAMSET_SIZE, reinterpret_cast<SQLPOINTER>(in_keys.size()), 0));
            ASSERT_EQ(SQL_SUCCESS, SQLSetStmtAttr(m_statement, SQL_ATTR_PARAM_STATUS_PTR, m_statuses.data(), 0));
            ASSERT_EQ(SQL_SUCCESS, SQLSetStmtAttr(m_statement, SQL_ATTR_PARAMS_PROCESSED_PTR, &m_processed, 0));
            ASSERT_EQ(SQL_SUCCESS, SQLBindParameter(m_statement, 1, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR, KEY_LENGTH - 1, 0,
                                                    m_keys.data(), KEY_LENGTH, m_keyLengths.data()))
                << DescribeDiagnostics(SQL_HANDLE_STMT, m_statement);
        }

        static constexpr std::size_t KEY_LENGTH = 64;
        std::vector<char> m_keys;
        std::vector<SQLLEN> m_keyLengths;
        std::vector<SQLUSMALLINT> m_statuses;
        SQLULEN m_processed = 0;
    };

    /// INSERT ... SELECT over the system-environment table runs in the driver: its rows go to
    /// a data file of the "#" table on the cluster, which the server is told to load into the
    /// backend table before the table is read.
    TEST_F(QuarventisTempTableWebHdfsTest, RowsTheDriverInsertsReachTheFileTheServerLoads)
    {
        std::string reason;
        const std::optional<std::string> port = WebHdfsPort(reason);
        if (!port)
        {
            GTEST_SKIP() << reason;
        }
        const std::string directory = "/kelvo-e2e/" + std::to_string(::getpid());
        Connect(";UseNativeQuery=0;WebHDFSHost=127.0.0.1;WebHDFSPort=" + *port + ";HDFSTempTableDir=" + directory);

        ASSERT_EQ(SQL_SUCCESS, Run("CREATE TABLE \"#t\" (k VARCHAR(64), v VARCHAR(64))"))
            << DescribeDiagnostics(SQL_HANDLE_STMT, m_statement);
        ASSERT_EQ(SQL_SUCCESS, Run("INSERT INTO \"#t\" SELECT envkey, envvalue FROM SPARK.spark_system.spark_system "
                                   "WHERE envkey LIKE 'sys%'"))
            << DescribeDiagnostics(SQL_HANDLE_STMT, m_statement);
        SQLLEN inserted = 0;
        EXPECT_EQ(SQL_SUCCESS, SQLRowCount(m_statement, &inserted));
        EXPECT_EQ(2, inserted);
        ASSERT_EQ(SQL_SUCCESS, Run("SELECT k FROM \"#t\"")) << DescribeDiagnostics(SQL_HANDLE_STMT, m_statement);

        std::string load;
        for (const std::string& statement : Received())
        {
            EXPECT_EQ(std::string::npos, statement.find("INSERT")) << statement;
            if (0 == statement.rfind("LOAD DATA INPATH", 0))
            {
                EXPECT_TRUE(load.empty()) << "loaded twice: " << statement;
                load = statement;
            }
        }
        std::smatch match;
        ASSERT_TRUE(std::regex_match(load, match,
                                     std::regex("LOAD DATA INPATH '(" + directory +
                                                "/(TMP_[0-9a-f]{32}64656661756c742374)_0)' INTO TABLE `default`\\.`(.*)`")))
            << load;
        EXPECT_EQ(match[2].str(), match[3].str());
        EXPECT_EQ("sys.env.server.version\t3.5.0\t\nsys.env.distribution.vendor\tUNKNOWN\t", WebHdfsRead(*port, match[1].str()));
        ASSERT_EQ(SQL_SUCCESS, Run("DROP TABLE \"#t\"")) << DescribeDiagnostics(SQL_HANDLE_STMT, m_statement);
    }

    /// The server knows a "#" table only by its backend name: a statement over one that the
    /// driver cannot run is refused with what it cannot run, and never sent as written.
    TEST_F(QuarventisTempTableWebHdfsTest, AStatementOverATemporaryTableTheDriverCannotRunIsRefusedByName)
    {
        std::string reason;
        const std::optional<std::string> port = WebHdfsPort(reason);
        if (!port)
        {
            GTEST_SKIP() << reason;
        }
        Connect(";UseNativeQuery=0;WebHDFSHost=127.0.0.1;WebHDFSPort=" + *port + ";HDFSTempTableDir=/kelvo-e2e/" +
                std::to_string(::getpid()));
        ASSERT_EQ(SQL_SUCCESS, Run("CREATE TABLE \"#u\" (k VARCHAR(64))")) << DescribeDiagnostics(SQL_HANDLE_STMT, m_statement);
        for (const char* text : {"SELECT initcap(k) FROM \"#u\"", "SELECT COUNT(*) FROM \"#u\" WHERE initcap(k) = 'X'"})
        {
            SCOPED_TRACE(text);
            ASSERT_EQ(SQL_ERROR, Run(text));
            const std::string refusal = DescribeDiagnostics(SQL_HANDLE_STMT, m_statement);
            EXPECT_NE(std::string::npos, refusal.find("[42000]")) << refusal;
            EXPECT_NE(std::string::npos, refusal.find("#u")) << refusal;
            EXPECT_NE(std::string::npos, refusal.find("Unknown scalar function: initcap")) << refusal;
        }
        for (const std::string& statement : Received())
        {
            EXPECT_EQ(std::string::npos, statement.find("initcap")) << statement;
        }
        ASSERT_EQ(SQL_SUCCESS, Run("DROP TABLE \"#u\"")) << DescribeDiagnostics(SQL_HANDLE_STMT, m_statement);
    }

    /// A prepared INSERT ... SELECT the driver runs itself executes again on the tree of its
    /// first execution: a join whose inner side is kept in a row cache gives the same rows
    /// each time.
    TEST_F(QuarventisTempTableWebHdfsTest, APreparedInsertOfAJoinRunsAgainWithTheSameRows)
    {
        std::string reason;
        const std::optional<std::string> port = WebHdfsPort(reason);
        if (!port)
        {
            GTEST_SKIP() << reason;
        }
        const std::string directory = "/kelvo-e2e/" + std::to_string(::getpid()) + "-again";
        Connect(";UseNativeQuery=0;WebHDFSHost=127.0.0.1;WebHDFSPort=" + *port + ";HDFSTempTableDir=" + directory);
        ASSERT_EQ(SQL_SUCCESS, Run("CREATE TABLE \"#t\" (k VARCHAR(64), v VARCHAR(64))"))
            << DescribeDiagnostics(SQL_HANDLE_STMT, m_statement);
        SQLFreeStmt(m_statement, SQL_CLOSE);
        // The server's row and the two the driver adds: three pairs in key order.
        const std::string text = "INSERT INTO \"#t\" SELECT e.envkey, f.envkey FROM SPARK.spark_system.spark_system e, "
                                 "SPARK.spark_system.spark_system f WHERE e.envkey < f.envkey";
        ASSERT_EQ(SQL_SUCCESS, SQLPrepare(m_statement, reinterpret_cast<SQLCHAR*>(const_cast<char*>(text.c_str())), SQL_NTS))
            << DescribeDiagnostics(SQL_HANDLE_STMT, m_statement);
        for (int execution = 1; execution <= 3; ++execution)
        {
            SCOPED_TRACE(execution);
            ASSERT_EQ(SQL_SUCCESS, SQLExecute(m_statement)) << DescribeDiagnostics(SQL_HANDLE_STMT, m_statement);
            SQLLEN inserted = 0;
            EXPECT_EQ(SQL_SUCCESS, SQLRowCount(m_statement, &inserted));
            EXPECT_EQ(3, inserted);
            SQLFreeStmt(m_statement, SQL_CLOSE);
        }
        // Read once: the rows of the three executions are loaded together.
        ASSERT_EQ(SQL_SUCCESS, Run("SELECT k FROM \"#t\"")) << DescribeDiagnostics(SQL_HANDLE_STMT, m_statement);
        const std::vector<std::string> lines = LoadedLines(*port, directory);
        std::vector<std::string> expected;
        for (int execution = 0; execution < 3; ++execution)
        {
            expected.insert(expected.end(), {"spark.app.name\tsys.env.distribution.vendor\t", "spark.app.name\tsys.env.server.version\t",
                                             "sys.env.distribution.vendor\tsys.env.server.version\t"});
        }
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(expected, lines);
        ASSERT_EQ(SQL_SUCCESS, Run("DROP TABLE \"#t\"")) << DescribeDiagnostics(SQL_HANDLE_STMT, m_statement);
    }

    /// The server's row and the driver's two, chosen by key: one set matches none.
    const std::vector<std::string> ARRAY_KEYS = {"sys.env.server.version", "spark.app.name", "no.such.key", "sys.env.server.version"};

    /// A prepared INSERT ... SELECT over the server table, executed once with an array of
    /// parameter sets: every set inserts what it would insert alone (each set reads the table
    /// anew), and the statuses and the processed count cover every set.
    TEST_F(QuarventisTempTableWebHdfsTest, AnArrayOfParameterSetsInsertsTheRowsOfEverySet)
    {
        std::string reason;
        const std::optional<std::string> port = WebHdfsPort(reason);
        if (!port)
        {
            GTEST_SKIP() << reason;
        }
        const std::string directory = "/kelvo-e2e/" + std::to_string(::getpid()) + "-array";
        Connect(";UseNativeQuery=0;WebHDFSHost=127.0.0.1;WebHDFSPort=" + *port + ";HDFSTempTableDir=" + directory);
        ASSERT_EQ(SQL_SUCCESS, Run("CREATE TABLE \"#t\" (k VARCHAR(64), v VARCHAR(64))"))
            << DescribeDiagnostics(SQL_HANDLE_STMT, m_statement);
        SQLFreeStmt(m_statement, SQL_CLOSE);
        PrepareForKeys("INSERT INTO \"#t\" SELECT envkey, envvalue FROM SPARK.spark_system.spark_system WHERE envkey = ?",
                       ARRAY_KEYS);
        for (int execution = 1; execution <= 2; ++execution)
        {
            SCOPED_TRACE(execution);
            ASSERT_EQ(SQL_SUCCESS, SQLExecute(m_statement)) << DescribeDiagnostics(SQL_HANDLE_STMT, m_statement);
            EXPECT_EQ(ARRAY_KEYS.size(), m_processed);
            EXPECT_EQ(std::vector<SQLUSMALLINT>(ARRAY_KEYS.size(), SQL_PARAM_SUCCESS), m_statuses);
            SQLLEN inserted = 0;
            EXPECT_EQ(SQL_SUCCESS, SQLRowCount(m_statement, &inserted));
            EXPECT_EQ(3, inserted);
            SQLFreeStmt(m_statement, SQL_CLOSE);
        }
        SQLFreeStmt(m_statement, SQL_RESET_PARAMS);
        ASSERT_EQ(SQL_SUCCESS, SQLSetStmtAttr(m_statement, SQL_ATTR_PARAMSET_SIZE, reinterpret_cast<SQLPOINTER>(1), 0));
        ASSERT_EQ(SQL_SUCCESS, Run("SELECT k FROM \"#t\"")) << DescribeDiagnostics(SQL_HANDLE_STMT, m_statement);
        std::vector<std::string> expected;
        for (int execution = 0; execution < 2; ++execution)
        {
            expected.insert(expected.end(), {"spark.app.name\ttest\t", "sys.env.server.version\t3.5.0\t", "sys.env.server.version\t3.5.0\t"});
        }
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(expected, LoadedLines(*port, directory));
        ASSERT_EQ(SQL_SUCCESS, Run("DROP TABLE \"#t\"")) << DescribeDiagnostics(SQL_HANDLE_STMT, m_statement);
    }

    /// A query over the server table executed with an array of parameter sets: each set's
    /// rows are those of the set executed alone.
    TEST_F(QuarventisTempTableWebHdfsTest, AnArrayOfParameterSetsQueriesTheRowsOfEverySet)
    {
        Connect(";UseNativeQuery=0");
        PrepareForKeys("SELECT envvalue FROM SPARK.spark_system.spark_system WHERE envkey = ?", ARRAY_KEYS);
        for (int execution = 1; execution <= 2; ++execution)
        {
            SCOPED_TRACE(execution);
            ASSERT_EQ(SQL_SUCCESS, SQLExecute(m_statement)) << DescribeDiagnostics(SQL_HANDLE_STMT, m_statement);
            EXPECT_EQ(ARRAY_KEYS.size(), m_processed);
            EXPECT_EQ(std::vector<SQLUSMALLINT>(ARRAY_KEYS.size(), SQL_PARAM_SUCCESS), m_statuses);
            std::vector<std::vector<std::string>> results{Rows()};
            SQLRETURN more = SQL_SUCCESS;
            while (SQL_SUCCESS == (more = SQLMoreResults(m_statement)))
            {
                results.push_back(Rows());
            }
            EXPECT_EQ(SQL_NO_DATA, more) << DescribeDiagnostics(SQL_HANDLE_STMT, m_statement);
            EXPECT_EQ((std::vector<std::vector<std::string>>{{"3.5.0"}, {"test"}, {}, {"3.5.0"}}), results);
            SQLFreeStmt(m_statement, SQL_CLOSE);
        }
    }
}
#endif
