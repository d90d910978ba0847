/*
 * Checks the WebHDFS requests that HDFSFileManager sends and how it reads the answers, against a
 * loopback HTTP server with scripted replies. A test queues replies, calls the manager and then
 * compares the recorded request lines and bodies, or the key of the error thrown. Replies are used
 * up in the order they were queued, so they must be added before the call that needs them.
 * Creating and opening a file take a redirect first, and the data then goes to the address it
 * names.
 */
#include "DataEngine/HDFSFileManager.h"

#include <gtest/gtest.h>

#include "DataEngine/TemporaryTableTestSupport.h"
#include "Support/ErrorException.h"
#include "shared-thriftextension/HttpTestSupport.h"

namespace
{
    using Kelvo::Tolva::HDFSFile;
    using Kelvo::Tolva::HDFSFileManager;
    using KelvoTest::HttpEmptyResponse;
    using KelvoTest::HttpLengthResponse;

    // The three time and length values differ (5, 9 and 7), so a parser that mixes up those
    // members is caught. Tests below edit this text by position and length, so a change to
    // accessTime or pathSuffix must be matched there.
    const char* const HDFS_FILE_MANAGER_TEST_STATUS =
        R"({"accessTime":5,"blockSize":134217728,"group":"g","length":7,"modificationTime":9,"owner":"me",)"
        R"("pathSuffix":"","permission":"600","replication":1,"type":"FILE"})";

    class HDFSFileManagerTest : public ::testing::Test
    {
    protected:
        // The user name holds a space so that the request lines show its encoding as %20. The
        // server and settings are declared before m_manager, so the port is known here and the
        // settings outlive the manager that was given a pointer to them.
        HDFSFileManagerTest()
        {
            m_settings->m_hdfsUser = "etl user";
            m_manager = std::make_unique<HDFSFileManager>(Address(), m_settings.get(), nullptr);
        }

        std::string Address() const
        {
            return "http://127.0.0.1:" + std::to_string(m_server.Port());
        }

        // Gives an empty string for a request that did not arrive, so the comparison fails with a
        // readable message instead of reading past the end.
        std::string RequestLine(std::size_t in_index) const
        {
            const auto requests = m_server.Requests();
            return (in_index < requests.size()) ? requests[in_index].m_requestLine : std::string();
        }

        // Returns the message key, a space and the last parameter, or an empty string if nothing
        // was thrown. Without parameters the space remains, as in "JSONParseError ", so callers
        // that expect only a key compare the start of the text. Other exception types pass through
        // and fail the test.
        template <typename TCall>
        static std::string ErrorKeyAndParameter(TCall in_call)
        {
            try
            {
                in_call();
            }
            catch (const Kelvo::Support::ErrorException& e)
            {
                const auto& parameters = e.GetMessageParameters();
                return e.GetLocalizableDiagnostic().GetMessageKey().GetAsUTF8() + " " +
                       (parameters.empty() ? std::string() : parameters.back().GetAsUTF8());
            }
            return std::string();
        }

        KelvoTest::LoopbackHttpServer m_server;
        std::unique_ptr<Kelvo::Tolva::TolvaSettings> m_settings = KelvoTest::TemporaryTableBaseSettings();
        std::unique_ptr<HDFSFileManager> m_manager;
    };

    TEST_F(HDFSFileManagerTest, StatusOfRelativePathIsAskedUnderTheRootWithTheUser)
    {
        m_server.AddReply(HttpLengthResponse(std::string(R"({"FileStatus":)") + HDFS_FILE_MANAGER_TEST_STATUS + "}"));
        const Kelvo::Tolva::HDFSFileStatus status = m_manager->GetHDFSFileStatus("tmp/x");
        EXPECT_EQ("GET /webhdfs/v1/tmp/x?op=GETFILESTATUS&user.name=etl%20user HTTP/1.1", RequestLine(0));
        EXPECT_EQ(5u, status.m_accessTime);
        EXPECT_EQ(134217728u, status.m_blockSize);
        EXPECT_EQ("g", status.m_group);
        EXPECT_EQ(7u, status.m_length);
        EXPECT_EQ(9u, status.m_modificationTime);
        EXPECT_EQ("me", status.m_owner);
        EXPECT_EQ("600", status.m_permission);
        EXPECT_EQ(1u, status.m_replication);
        EXPECT_EQ("FILE", status.m_type);
    }

    TEST_F(HDFSFileManagerTest, MalformedAnswersFailWithTheirKeys)
    {
        struct Case
        {
            const char* m_body;
            bool m_isListing;
            const char* m_error;
        };
        // Position 1 and length 15 cover exactly "accessTime":5, with its comma, so the text stays
        // valid JSON and lacks just that member.
        const std::string missingMember = std::string(HDFS_FILE_MANAGER_TEST_STATUS).replace(1, 15, "\"x\":1,");
        const Case cases[] = {
            {R"({"Other":{}})", false, "JSONMemberNotFoundError FileStatus"},
            {"{not json", false, "JSONParseError"},
            {R"({"FileStatuses":{"FileStatus":{}}})", true, "JSONMemberNotFoundError FileStatus"},
            {R"({"FileStatuses":{}})", true, "JSONMemberNotFoundError FileStatus"},
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.m_body);
            m_server.AddReply(HttpLengthResponse(c.m_body));
            const std::string error = ErrorKeyAndParameter([&] {
                if (c.m_isListing)
                {
                    std::vector<Kelvo::Tolva::HDFSFileStatus> list;
                    m_manager->GetStatusOfFilesInDirectory("/d", list);
                }
                else
                {
                    m_manager->GetHDFSFileStatus("/d");
                }
            });
            // rfind from position 0 finds a match only at the very start. An empty string, meaning
            // no error was thrown, gives npos and fails too.
            EXPECT_EQ(0u, error.rfind(c.m_error, 0)) << error;
        }
        m_server.AddReply(HttpLengthResponse(R"({"FileStatus":)" + missingMember + "}"));
        EXPECT_EQ("JSONMemberNotFoundError accessTime", ErrorKeyAndParameter([&] { m_manager->GetHDFSFileStatus("/d"); }));
    }

    TEST_F(HDFSFileManagerTest, ListingKeepsServerOrderAndEmptyDirectoryGivesNothing)
    {
        m_server.AddReply(HttpLengthResponse(R"({"FileStatuses":{"FileStatus":[]}})"));
        std::string entries = std::string(HDFS_FILE_MANAGER_TEST_STATUS);
        // The replaced text "pathSuffix":"" is 15 characters long. Both entries are edited from
        // copies, so they differ only in that member.
        const std::string second = std::string(entries).replace(entries.find(R"("pathSuffix":"")"), 15, R"("pathSuffix":"b")");
        const std::string first = std::string(entries).replace(entries.find(R"("pathSuffix":"")"), 15, R"("pathSuffix":"a")");
        m_server.AddReply(HttpLengthResponse(R"({"FileStatuses":{"FileStatus":[)" + first + "," + second + "]}}"));
        // Starts with three stale entries, so the empty listing passes only if the call clears the
        // list rather than appending to it.
        std::vector<Kelvo::Tolva::HDFSFileStatus> list(3);
        m_manager->GetStatusOfFilesInDirectory("/d", list);
        EXPECT_TRUE(list.empty());
        m_manager->GetStatusOfFilesInDirectory("/d", list);
        ASSERT_EQ(2u, list.size());
        EXPECT_EQ("a", list[0].m_pathSuffix);
        EXPECT_EQ("b", list[1].m_pathSuffix);
        EXPECT_EQ("GET /webhdfs/v1/d?op=LISTSTATUS&user.name=etl%20user HTTP/1.1", RequestLine(1));
    }

    // The first PUT carries the permission, overwrite and user options; the second goes to the
    // Location exactly as given, with nothing added to it.
    TEST_F(HDFSFileManagerTest, CreateMakesAnOwnerOnlyFileThroughTheDataNode)
    {
        m_server.AddReply(HttpEmptyResponse("307 Temporary Redirect",
                                            "Location: " + Address() + "/dn/d/f?op=CREATE\r\nContent-Length: 0\r\n"));
        m_server.AddReply(HttpEmptyResponse("201 Created", "Content-Length: 0\r\n"));
        m_manager->CreateHDFSFile("/d/f");
        EXPECT_EQ("PUT /webhdfs/v1/d/f?op=CREATE&overwrite=true&permission=600&user.name=etl%20user HTTP/1.1",
                  RequestLine(0));
        EXPECT_EQ("PUT /dn/d/f?op=CREATE HTTP/1.1", RequestLine(1));
    }

    // Covers a Location with the file scheme and an answer that has no Location at all. The final
    // count of two shows that each call stopped after its first request, so nothing was sent on to
    // a refused target.
    TEST_F(HDFSFileManagerTest, RedirectToAnotherSchemeOrNoneIsRefused)
    {
        m_server.AddReply(HttpEmptyResponse("307 Temporary Redirect", "Location: file:///etc/passwd\r\nContent-Length: 0\r\n"));
        EXPECT_EQ(0u, ErrorKeyAndParameter([&] { m_manager->CreateHDFSFile("/d/f"); }).rfind("TolvaRESTErr", 0));
        m_server.AddReply(HttpEmptyResponse("200 OK", "Content-Length: 0\r\n"));
        EXPECT_EQ(0u, ErrorKeyAndParameter([&] { m_manager->OpenHDFSFile("/d/f"); }).rfind("TolvaRESTErr", 0));
        EXPECT_EQ(2u, m_server.Requests().size());
    }

    // With recursive=false WebHDFS refuses to delete a directory that is not empty, so a wrong
    // path cannot take a whole tree with it.
    TEST_F(HDFSFileManagerTest, DeleteRemovesOneFileNeverADirectoryTree)
    {
        m_server.AddReply(HttpLengthResponse(R"({"boolean":true})"));
        m_manager->Delete("/d/f");
        EXPECT_EQ("DELETE /webhdfs/v1/d/f?op=DELETE&recursive=false&user.name=etl%20user HTTP/1.1", RequestLine(0));
    }

    TEST_F(HDFSFileManagerTest, AppendsAreBufferedUpToTenMebibytes)
    {
        m_server.AddReply(HttpEmptyResponse("307 Temporary Redirect",
                                            "Location: " + Address() + "/dn/f?op=APPEND\r\nContent-Length: 0\r\n"));
        // Answers what follows the queued redirect, so the two later POSTs need no replies of
        // their own.
        m_server.SetHandler([](const KelvoTest::HttpRecordedRequest&) {
            return KelvoTest::LoopbackHttpServer::Reply{HttpEmptyResponse("200 OK", "Content-Length: 0\r\n"), false};
        });
        std::unique_ptr<HDFSFile> file = m_manager->OpenHDFSFile("/f");
        EXPECT_EQ("POST /webhdfs/v1/f?op=APPEND&user.name=etl%20user HTTP/1.1", RequestLine(0));
        file->Write(std::string(HDFSFile::FLUSH_THRESHOLD - 1, 'a'));
        // Brings the buffer to exactly FLUSH_THRESHOLD, which is still held back: the one recorded
        // request is the open. The next byte exceeds the threshold and sends all FLUSH_THRESHOLD +
        // 1 bytes in a single POST.
        file->Write("b");
        EXPECT_EQ(1u, m_server.Requests().size());
        file->Write("c");
        const auto requests = m_server.Requests();
        ASSERT_EQ(2u, requests.size());
        EXPECT_EQ("POST /dn/f?op=APPEND HTTP/1.1", requests[1].m_requestLine);
        EXPECT_EQ(HDFSFile::FLUSH_THRESHOLD + 1, requests[1].m_body.size());
        EXPECT_EQ(0u, file->GetBufferedSize());
        file->Write("tail");
        // Destroying the file sends what is still buffered, so the four bytes of "tail" arrive as
        // the third request although they are far below the threshold.
        file.reset();
        ASSERT_EQ(3u, m_server.Requests().size());
        EXPECT_EQ("tail", m_server.Requests()[2].m_body);
    }

    TEST_F(HDFSFileManagerTest, UserDefaultsToTheProcessUser)
    {
        // Uses fresh settings because the fixture's own name a user, which would hide the default.
        const auto settings = KelvoTest::TemporaryTableBaseSettings();
        const HDFSFileManager manager(Address(), settings.get(), nullptr);
        EXPECT_FALSE(manager.GetUser().empty());
        EXPECT_NE("hdfs", manager.GetUser());
    }

    // Slashes stay as they are, including leading, trailing and doubled ones, while the text
    // between them is percent-encoded: "a b=c" becomes "a%20b%3Dc".
    TEST(HDFSFileManagerPathTest, EncodesEachPartAndKeepsSeparators)
    {
        const std::pair<const char*, const char*> cases[] = {
            {"a b=c", "a%20b%3Dc"}, {"/dir/", "/dir/"}, {"", ""}, {"//x//y z/", "//x//y%20z/"}, {"/tmp/kelvo", "/tmp/kelvo"},
        };
        for (const auto& [path, encoded] : cases)
        {
            // Begins with old content so that the empty path proves the output is replaced, not
            // appended to.
            std::string out = "old";
            HDFSFileManager::UrlEncodeHdfsPath(path, out);
            EXPECT_EQ(encoded, out) << path;
        }
    }
}
