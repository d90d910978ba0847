// Staging-volume transfers: the allowed-folder check with links resolved, https only, and the
// file written whole or not at all.
#include "HiveClient/TolvaStagingPaths.h"

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "HiveClient/TolvaExecuteTestSupport.h"
#include "shared-thriftextension/TlsTestSupport.h"

using namespace KelvoTest;
using Kelvo::Tolva::TolvaStagingPaths;

namespace
{
    /// A temporary folder with an allowed and a sibling folder, removed at the end.
    struct StagingFolders
    {
        // Lays out root/allowed/sub and, beside it, root/outside, so that a path can leave the
        // allowed folder while staying under the same temporary root.
        StagingFolders()
        {
            // mkdtemp overwrites the six X characters in place with a unique suffix, so the
            // pattern must be a writable string that outlives the call.
            std::string pattern = (std::filesystem::temp_directory_path() / "kelvo-staging-XXXXXX").string();
            m_root = ::mkdtemp(pattern.data());
            std::filesystem::create_directories(m_root / "allowed" / "sub");
            std::filesystem::create_directories(m_root / "outside");
        }

        ~StagingFolders()
        {
            // The error_code overload keeps a failed removal from throwing out of a destructor,
            // which would end the process. remove_all deletes a symbolic link itself and does not
            // enter its target.
            std::error_code ignored;
            std::filesystem::remove_all(m_root, ignored);
        }

        // The parts are joined without normalising, so a ".." or a link in the argument reaches
        // the code under test unresolved. An absolute argument would replace the root.
        std::string At(const std::string& in_relative) const
        {
            return (m_root / in_relative).string();
        }

        // The one entry has a blank on both sides, so the tests that expect a path to be accepted
        // also depend on the check ignoring blanks around a configured folder.
        std::vector<Kelvo::kelvo_string> Allowed() const
        {
            return {" " + At("allowed") + " "};
        }

        std::filesystem::path m_root;
    };

    TEST(TolvaStagingPaths, OnlyFilesUnderAnAllowedFolderPass)
    {
        StagingFolders folders;
        // One link is to a folder and one to a file. In this test outside/secret is not created,
        // so allowed/link dangles and has to be refused although its target does not exist.
        std::filesystem::create_directory_symlink(folders.At("outside"), folders.At("allowed/escape"));
        std::filesystem::create_symlink(folders.At("outside/secret"), folders.At("allowed/link"));
        struct Row
        {
            std::string m_path;
            bool m_isAllowed;
        };
        // None of the named files exist, so the check has to work for a file that is still to be
        // written. "sub/.." resolves back into the allowed folder and passes, while "allowed/.."
        // leaves it. "allowedx" begins with the same text as "allowed", so comparing plain string
        // prefixes would wrongly accept it; the match has to end at a folder boundary.
        const Row rows[] = {
            {folders.At("allowed/file.csv"), true},
            {folders.At("allowed/sub/file.csv"), true},
            {folders.At("allowed/sub/../file.csv"), true},
            {folders.At("outside/file.csv"), false},
            {folders.At("allowed/../outside/file.csv"), false},
            {folders.At("allowed/escape/file.csv"), false},
            {folders.At("allowed/link"), false},
            {folders.At("allowedx/file.csv"), false},
        };
        for (const Row& row : rows)
        {
            SCOPED_TRACE(row.m_path);
            const ExecuteOutcome outcome =
                ExecuteOutcomeOf([&] { TolvaStagingPaths::CheckLocalPath(row.m_path, folders.Allowed()); });
            // An empty key means that the call raised no error.
            EXPECT_EQ(row.m_isAllowed ? "" : "TolvaQorinVolumeOPerationLocalFilePathNotAllowed", outcome.m_key);
        }
        // An empty list allows nothing. The path is the one that passes in the first row, so only
        // the list can cause the refusal.
        ExpectErrorKey("TolvaQorinVolumeOPerationLocalFilePathNotAllowed",
                       [&] { TolvaStagingPaths::CheckLocalPath(folders.At("allowed/file.csv"), {}); });
    }

    // The scheme is matched without regard to case, and an empty URL is refused with the same key
    // as a wrong scheme.
    TEST(TolvaStagingPaths, OnlyHttpsUrlsAreUsed)
    {
        const std::pair<const char*, bool> rows[] = {{"https://bucket.example/f?sig=x", true},
                                                     {"HTTPS://bucket.example/f", true},
                                                     {"http://bucket.example/f", false},
                                                     {"file:///etc/passwd", false},
                                                     {"", false}};
        for (const auto& [url, isAllowed] : rows)
        {
            const ExecuteOutcome outcome = ExecuteOutcomeOf([&] { TolvaStagingPaths::CheckUrl(url); });
            EXPECT_EQ(isAllowed ? "" : "TolvaStagingUrlNotHttps", outcome.m_key) << url;
        }
    }

    TEST(TolvaStagingPaths, AFileIsReplacedWholeAndALinkIsNotFollowed)
    {
        StagingFolders folders;
        const std::string target = folders.At("allowed/file.csv");
        TolvaStagingPaths::WriteFileAtomically(target, "a,b\n1,2\n");
        // The second write meets an existing file and has to replace it without raising an error.
        TolvaStagingPaths::WriteFileAtomically(target, "c\n");
        std::ifstream in(target);
        EXPECT_EQ("c", std::string(std::istreambuf_iterator<char>(in), {}).substr(0, 1));
        std::vector<std::string> names;
        // The iterator also returns hidden entries, so a temporary file left in the folder would
        // show up as an extra name. Its order is unspecified, hence the sort before comparing.
        for (const auto& entry : std::filesystem::directory_iterator(folders.At("allowed")))
        {
            names.push_back(entry.path().filename().string());
        }
        std::sort(names.begin(), names.end());
        EXPECT_EQ((std::vector<std::string>{"file.csv", "sub"}), names) << "no partial file left behind";
        // A link at the target is replaced, not written through.
        std::ofstream(folders.At("outside/secret")) << "keep";
        // The stream above is a temporary that closes at the end of its statement, so "keep" is on
        // disk before the link is made and written to.
        std::filesystem::create_symlink(folders.At("outside/secret"), folders.At("allowed/link"));
        TolvaStagingPaths::WriteFileAtomically(folders.At("allowed/link"), "new");
        std::ifstream secret(folders.At("outside/secret"));
        EXPECT_EQ("keep", std::string(std::istreambuf_iterator<char>(secret), {}));
        // is_symlink examines the entry itself and not what it points to, so false means that the
        // link has given way to an ordinary file.
        EXPECT_FALSE(std::filesystem::is_symlink(folders.At("allowed/link")));
    }

    TEST(TolvaStagingPaths, TheClientRefusesBeforeAnyTransfer)
    {
        StagingFolders folders;
        ExecuteFixture fixture;
        fixture.m_settings.m_stagingAllowedLocalPaths = folders.Allowed();
        std::filesystem::create_directory_symlink(folders.At("outside"), folders.At("allowed/escape"));
        // The URL is acceptable here, so the refusal has to come from the path: allowed/escape is
        // a link that leads to the sibling folder.
        ExpectErrorKey("TolvaQorinVolumeOPerationLocalFilePathNotAllowed", [&] {
            fixture.Client().QorinVolumeGet("https://127.0.0.1:1/f", folders.At("allowed/escape/f"), {});
        });
        ExpectErrorKey("TolvaStagingUrlNotHttps", [&] {
            fixture.Client().QorinVolumeGet("file:///etc/hostname", folders.At("allowed/f"), {});
        });
        ExpectErrorKey("TolvaStagingUrlNotHttps",
                       [&] { fixture.Client().QorinVolumeRemove("http://127.0.0.1:1/abcdefgh", {}); });
        EXPECT_TRUE(fixture.Logged("Failed to get response from url: http://127.0...."));
        EXPECT_FALSE(std::filesystem::exists(folders.At("allowed/f")));
    }
}

namespace
{
    /// A staging statement whose one row is the operation, URL, headers and local file.
    ServiceScenario StagingRow(const std::string& in_pattern, std::vector<ServiceCell> in_row)
    {
        ServiceScenario scenario;
        scenario.m_pattern = in_pattern;
        scenario.m_staging = true;
        for (std::size_t i = 0; i < in_row.size(); ++i)
        {
            scenario.m_columns.push_back(ServiceColumn("c" + std::to_string(i)));
        }
        // The row is moved from only here, after the loop above has read its size.
        scenario.m_rows = {std::move(in_row)};
        return scenario;
    }

    TEST(TolvaStagingPaths, StagingStatementsAreCheckedBeforeTheirTransfer)
    {
        StagingFolders folders;
        std::filesystem::create_directory_symlink(folders.At("outside"), folders.At("allowed/escape"));
        struct Row
        {
            std::vector<ServiceCell> m_row;
            const char* m_key;
        };
        // Each row has one thing wrong. Two cells are too few for any operation. Three are too few
        // for "get", which needs a local file, but enough for REMOVE, which gets as far as the URL
        // check. The lower-case names are accepted as operations, since those rows fail on their
        // file or path and not as unsupported.
        const Row rows[] = {
            {{"GET", "https://127.0.0.1:1/f"}, "TolvaQorinVolumeOperationInvalidResults"},
            {{"get", "https://127.0.0.1:1/f", "{}"}, "TolvaQorinVolumeOperationNoLocalFile"},
            {{"put", "https://127.0.0.1:1/f", "{\"x-a\": \"1\"}", folders.At("outside/f")},
             "TolvaQorinVolumeOPerationLocalFilePathNotAllowed"},
            {{"GET", "https://127.0.0.1:1/f", "{}", folders.At("allowed/escape/f")},
             "TolvaQorinVolumeOPerationLocalFilePathNotAllowed"},
            {{"GET", "file:///etc/hostname", "{}", folders.At("allowed/f")}, "TolvaStagingUrlNotHttps"},
            {{"REMOVE", "http://127.0.0.1:1/f", "{}"}, "TolvaStagingUrlNotHttps"},
            {{"DELETE", "https://127.0.0.1:1/f", "{}"}, "TolvaUnsupportedQorinVolumeOperation"},
            {{"GET", "https://127.0.0.1:1/f", "{not json", folders.At("allowed/f")}, "JSONParseError"},
        };
        for (const Row& row : rows)
        {
            // Each row has at least two cells with values, so both can be dereferenced.
            SCOPED_TRACE(*row.m_row[0] + " " + *row.m_row[1]);
            // All rows use the same statement pattern, so a fresh fixture keeps the scenario of
            // one row from answering for the next.
            ExecuteFixture fixture;
            fixture.m_settings.m_stagingAllowedLocalPaths = folders.Allowed();
            // The statement is a PUT for all rows. The operation carried out is the one in the
            // first cell of the result, which is why REMOVE and DELETE can be tested here too.
            fixture.m_server.AddScenario(StagingRow("PUT .*", row.m_row));
            auto context = fixture.Context("PUT 'x' INTO '/Volumes/v/f'");
            const ExecuteOutcome outcome = ExecuteOutcomeOf([&] { fixture.Client().Execute(*context); });
            EXPECT_EQ(row.m_key, outcome.m_key);
        }
        EXPECT_FALSE(std::filesystem::exists(folders.At("outside/f")));
    }
}

namespace
{
    /// An https endpoint on loopback under the test CA that answers every GET with the status
    /// and body (with Content-Length) and then closes.
    struct StagingHttpsEndpoint
    {
        StagingHttpsEndpoint(const std::string& in_status, std::string in_body) : m_body(std::move(in_body))
        {
            ServiceTestServer::Options files;
            ServiceTestServer::MakeTlsFiles(m_authority, files);
            KelvoTest::LoopbackTlsServer::Options options;
            options.m_chainFile = files.m_tlsChainFile;
            options.m_keyFile = files.m_tlsKeyFile;
            // The handler reads m_body through this, so the endpoint must stay at one address
            // while the server exists. The status is captured by copy because the parameter it
            // refers to ends with the constructor.
            m_server = std::make_unique<KelvoTest::LoopbackTlsServer>(
                options, [this, in_status](const std::string& in_received, bool& out_close) {
                    // An empty answer is given until the blank line that ends the request headers
                    // has arrived. That is enough for a GET, which has no body to wait for.
                    if (std::string::npos == in_received.find("\r\n\r\n"))
                    {
                        return std::string();
                    }
                    out_close = true;
                    return "HTTP/1.1 " + in_status + "\r\nContent-Length: " + std::to_string(m_body.size()) +
                           "\r\nConnection: close\r\n\r\n" + m_body;
                });
        }

        std::string Url(const std::string& in_path) const
        {
            return "https://localhost:" + std::to_string(m_server->Port()) + in_path;
        }

        /// Trust in the test CA alone.
        void Trust(Kelvo::Tolva::TolvaSettings& io_settings) const
        {
            io_settings.m_sslSettings.m_enableSSL = true;
            io_settings.m_sslSettings.m_useSystemTrustStore = false;
            io_settings.m_sslSettings.m_trustedCaCertsPemFile = m_authority.Root().m_certFile;
        }

        KelvoTest::TestCertificateAuthority m_authority;
        std::string m_body;
        // Declared last and so destroyed first, while the body that its handler reads is still
        // alive.
        std::unique_ptr<KelvoTest::LoopbackTlsServer> m_server;
    };

    /// The names in the folder, hidden ones included.
    std::vector<std::string> StagingFolderNames(const std::string& in_folder)
    {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(in_folder))
        {
            names.push_back(entry.path().filename().string());
        }
        std::sort(names.begin(), names.end());
        return names;
    }

    TEST(TolvaStagingPaths, AStagedGetStreamsTheFileOverHttpsIntoTheAllowedFolder)
    {
        StagingFolders folders;
        // Larger than any one piece of the transfer, and not a repeated pattern.
        std::string body;
        // The loop stops at the first row that reaches 3,145,728 bytes, near i = 154,000, where i
        // * 7919 is about 1.2 billion and still fits a 32-bit int. Doubling the size would take i
        // past 271,181, where the product overflows.
        for (int i = 0; body.size() < 3 * 1024 * 1024; ++i)
        {
            body += std::to_string(i) + ",row " + std::to_string(i * 7919) + "\n";
        }
        StagingHttpsEndpoint endpoint("200 OK", body);
        ExecuteFixture fixture;
        fixture.m_settings.m_stagingAllowedLocalPaths = folders.Allowed();
        // The service connection is made before TLS is switched on for the transfers.
        fixture.Client();
        endpoint.Trust(fixture.m_settings);
        fixture.m_server.AddScenario(StagingRow(
            "GET .*", {"get", endpoint.Url("/volumes/v/data.csv"), "{\"x-signed\": \"s1\"}", folders.At("allowed/data.csv")}));
        auto context = fixture.Context("GET '/Volumes/v/data.csv' TO 'data.csv'");
        // The file is read straight afterwards, so the transfer has to be complete when Execute
        // returns.
        fixture.Client().Execute(*context);

        std::ifstream written(folders.At("allowed/data.csv"), std::ios::binary);
        const std::string content((std::istreambuf_iterator<char>(written)), std::istreambuf_iterator<char>());
        EXPECT_EQ(body.size(), content.size());
        // Comparing inside EXPECT_TRUE keeps a mismatch from printing megabytes of text; the size
        // check above gives a readable first clue.
        EXPECT_TRUE(body == content);
        EXPECT_EQ((std::vector<std::string>{"data.csv", "sub"}), StagingFolderNames(folders.At("allowed")));
        const std::string request = endpoint.m_server->AllReceived();
        EXPECT_EQ(0u, request.find("GET /volumes/v/data.csv HTTP/1.1\r\n"));
        // The line breaks on both sides make this match a whole header line, with the name and
        // value exactly as in the JSON cell of the row.
        EXPECT_NE(std::string::npos, request.find("\r\nx-signed: s1\r\n"));
    }

    TEST(TolvaStagingPaths, AFailedStagedGetLeavesTheTargetAsItWas)
    {
        StagingFolders folders;
        std::ofstream(folders.At("allowed/data.csv")) << "old";
        StagingHttpsEndpoint endpoint("500 Internal Server Error", "partial bytes");
        ExecuteFixture fixture;
        fixture.m_settings.m_stagingAllowedLocalPaths = folders.Allowed();
        // The service connection is made before TLS is switched on for the transfers.
        fixture.Client();
        endpoint.Trust(fixture.m_settings);
        // The 500 answer carries a body of its own. The status has to stop that body from reaching
        // the target, which must still read "old", and no temporary file may remain beside it.
        EXPECT_THROW(
            fixture.Client().QorinVolumeGet(endpoint.Url("/volumes/v/data.csv"), folders.At("allowed/data.csv"), {}),
            Kelvo::Support::ErrorException);
        std::ifstream kept(folders.At("allowed/data.csv"));
        const std::string content((std::istreambuf_iterator<char>(kept)), std::istreambuf_iterator<char>());
        EXPECT_EQ("old", content);
        EXPECT_EQ((std::vector<std::string>{"data.csv", "sub"}), StagingFolderNames(folders.At("allowed")));
    }
}
