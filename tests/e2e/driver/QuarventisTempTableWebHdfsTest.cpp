// A "#" table filled by a statement the driver runs itself, through the driver manager against
// the service test server, with the rows written to the HDFS test cluster over WebHDFS: the
// file the server is told to load holds them in the backend table's row format.

#include <cstdlib>
#include <fstream>
#include <optional>
#include <regex>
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
        for (const char* text : {"SELECT nvl(k, 'x') FROM \"#u\"", "SELECT COUNT(*) FROM \"#u\" WHERE nvl(k, 'x') = 'x'"})
        {
            SCOPED_TRACE(text);
            ASSERT_EQ(SQL_ERROR, Run(text));
            const std::string refusal = DescribeDiagnostics(SQL_HANDLE_STMT, m_statement);
            EXPECT_NE(std::string::npos, refusal.find("[42000]")) << refusal;
            EXPECT_NE(std::string::npos, refusal.find("#u")) << refusal;
            EXPECT_NE(std::string::npos, refusal.find("Unknown scalar function: nvl")) << refusal;
        }
        for (const std::string& statement : Received())
        {
            EXPECT_EQ(std::string::npos, statement.find("nvl")) << statement;
        }
        ASSERT_EQ(SQL_SUCCESS, Run("DROP TABLE \"#u\"")) << DescribeDiagnostics(SQL_HANDLE_STMT, m_statement);
    }
}
#endif
