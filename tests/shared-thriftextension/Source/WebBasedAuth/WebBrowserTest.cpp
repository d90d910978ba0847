// The browser launcher, with this test program standing in as the browser: started with
// "--kelvo-fake-browser <file>" it records its arguments and open descriptors there and
// exits before any test runs.

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <thread>

#include <gtest/gtest.h>

#include "Support/PlatformAbstraction/SettingsTestSupport.h"
#include "Support/RecordingLogger.h"
#include "shared-thriftextension/Source/WebBasedAuth/WebBasedAuthTestSupport.h"
#include "shared-thriftextension/Source/WebBasedAuth/WebBrowser.h"

namespace
{
    // The launcher puts this flag first, so a process whose first argument is anything else goes
    // on to the tests.
    constexpr const char* FAKE_BROWSER_FLAG = "--kelvo-fake-browser";

    /// Runs before main in every process of this program; only the fake browser stops here.
    __attribute__((constructor)) void FakeBrowserMain(int in_argc, char** in_argv, char**)
    {
        // Three arguments are the least the fake browser needs: program name, flag and record
        // path. The count is checked first, so argv[1] is not read when it is absent.
        if ((in_argc < 3) || (0 != std::strcmp(in_argv[1], FAKE_BROWSER_FLAG)))
        {
            return;
        }
        // Program name, flag and path are left out of the count: a launch that adds just the
        // address has in_argc 4 and records "args:1".
        std::string record = "args:" + std::to_string(in_argc - 3) + "\n";
        for (int i = 3; i < in_argc; ++i)
        {
            record += std::string("arg:") + in_argv[i] + "\n";
        }
        if (DIR* fds = ::opendir("/proc/self/fd"))
        {
            while (dirent* entry = ::readdir(fds))
            {
                // Skips "." and ".." as well as the descriptor that opendir itself holds, which
                // would otherwise look like one inherited from the launcher.
                if (('.' != entry->d_name[0]) && (std::atoi(entry->d_name) != ::dirfd(fds)))
                {
                    record += std::string("fd:") + entry->d_name + "\n";
                }
            }
            ::closedir(fds);
        }
        // Written under another name first, so the test never reads half a record.
        const std::string path = in_argv[2];
        const std::string temporary = path + ".part";
        if (FILE* file = std::fopen(temporary.c_str(), "w"))
        {
            std::fputs(record.c_str(), file);
            std::fclose(file);
            // The file is closed, and so flushed, before it takes the name that WaitForRecord
            // polls for. Both names are in one folder, so the rename replaces the name in one
            // step.
            std::rename(temporary.c_str(), path.c_str());
        }
        ::_exit(0);
    }

    std::string SelfPath()
    {
        char path[4096] = {};
        // readlink does not terminate the text it writes, so the string is built from the returned
        // length. A failed call returns -1 and gives an empty path.
        const ssize_t length = ::readlink("/proc/self/exe", path, sizeof(path) - 1);
        return (length > 0) ? std::string(path, static_cast<std::size_t>(length)) : std::string();
    }

    /// The record of the fake browser, once it exists (a generous limit only guards a hang).
    std::string WaitForRecord(const std::string& in_path)
    {
        // 6000 rounds of 10 ms allow about a minute. The launched process runs independently of
        // the test, so its record can appear after OpenBrowser has returned.
        for (int i = 0; i < 6000; ++i)
        {
            if (0 == ::access(in_path.c_str(), F_OK))
            {
                return KelvoTest::ReadFile(in_path);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        ADD_FAILURE() << "the fake browser never ran";
        return std::string();
    }

    class WebBrowserTest : public ::testing::Test
    {
    protected:
        // A BROWSER command with its own arguments, separated by spaces. The address the launcher
        // adds follows them as argv[3], which is where FakeBrowserMain starts recording.
        std::string FakeBrowser() const
        {
            return SelfPath() + " " + FAKE_BROWSER_FLAG + " " + m_record;
        }

        // Expects OpenBrowser to throw the given key and returns the error's first parameter, so
        // that the caller can check how the address is shown. A call that returns normally is
        // recorded as a failure and gives an empty string.
        std::string ExpectRefused(const std::string& in_url, const char* in_key)
        {
            try
            {
                Kelvo::ThriftExtension::WebBrowser::OpenBrowser(in_url, &m_log);
                ADD_FAILURE() << "opened " << in_url;
            }
            catch (const Kelvo::Support::ErrorException& error)
            {
                EXPECT_EQ(in_key, KelvoTest::KeyOf(error)) << in_url;
                return KelvoTest::FirstParameterOf(error);
            }
            return std::string();
        }

        KelvoTest::TempFolder m_folder;
        // Must stay below m_folder: members are initialized in the order of their declaration, and
        // this path is built from the folder.
        const std::string m_record = m_folder / "record";
        KelvoTest::RecordingLogger m_log;
    };

    TEST_F(WebBrowserTest, BrowserGetsTheTrimmedAddressAloneAndNoDescriptorOfOurs)
    {
        // A descriptor the application left inheritable.
        const int leaked = ::open("/dev/null", O_RDONLY);
        // The descriptor has to lie above 2, or the checks below could not tell it from a standard
        // stream.
        ASSERT_GT(leaked, 2);
        {
            // Two commands separated by a colon. The record proves that the first one was run.
            KelvoTest::ScopedEnv browser("BROWSER", FakeBrowser() + ":firefox");
            Kelvo::ThriftExtension::WebBrowser::OpenBrowser(" \t https://idp.example/authorize?a=1&b=\"x y\"\r\n", &m_log);
        }
        // The descriptor is closed only once the record exists, so it stays open in this process
        // for the whole launch.
        const std::string record = WaitForRecord(m_record);
        ::close(leaked);
        // Compares the part before the first "fd:" line. The blanks and line end around the
        // address are gone, while the inner space and quotes arrive in one single argument, so
        // nothing split the address on the way.
        EXPECT_EQ("args:1\narg:https://idp.example/authorize?a=1&b=\"x y\"\n", record.substr(0, record.find("fd:")));
        EXPECT_NE(std::string::npos, record.find("fd:0\n"));
        EXPECT_EQ(std::string::npos, record.find("fd:" + std::to_string(leaked) + "\n")) << record;
        // Walks from one "fd:" to the next. The number starts three characters further on and stoi
        // stops at the line end, so "fd:1" gives 1.
        for (std::size_t at = record.find("fd:"); std::string::npos != at; at = record.find("fd:", at + 1))
        {
            EXPECT_LE(std::stoi(record.substr(at + 3)), 2) << record;
        }
    }

    TEST_F(WebBrowserTest, AddressesThatAreRefused)
    {
        // A working browser is configured, so a refusal can come only from the address, and a
        // launch would leave a record.
        KelvoTest::ScopedEnv browser("BROWSER", FakeBrowser());
        const struct
        {
            std::string m_url;
            const char* m_shown;
        } cases[] = {
            {"http://idp.example/", "http://idp.example/"},
            {"HTTPS://idp.example/", "HTTPS://idp.example/"},
            {"Https://idp.example/", "Https://idp.example/"},
            {"https:/", "https:/"},
            {"https://", "https://"},
            {"https://idp.example/\x01x", "(not shown)"},
            {"https://idp.example/\nx", "(not shown)"},
            {"https://idp.example/" + std::string(Kelvo::ThriftExtension::WebBrowser::MAX_URL_LENGTH, 'a'), "(not shown)"},
        };
        for (const auto& test : cases)
        {
            EXPECT_EQ(test.m_shown, ExpectRefused(test.m_url, "TEInvalidURL"));
        }
        EXPECT_NE(0, ::access(m_record.c_str(), F_OK));
    }

    TEST_F(WebBrowserTest, NoBrowserAtAll)
    {
        // The search path is reduced to the test's own folder, which holds no browser, so the
        // programs of the machine cannot affect the result.
        KelvoTest::ScopedEnv path("PATH", std::string(m_folder.Path().string()));
        // No value, a command that cannot be found and an empty value must all end in the same
        // error.
        for (const std::optional<std::string>& value :
             {std::optional<std::string>(), std::optional<std::string>("no-such-browser --new-window"), std::optional<std::string>("")})
        {
            KelvoTest::ScopedEnv browser("BROWSER", value);
            ExpectRefused("https://idp.example/", "TENoDefaultWebBrowserFound");
        }
    }
}
