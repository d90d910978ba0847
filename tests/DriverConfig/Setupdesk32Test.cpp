// Setupdesk32 as a child process over a machine hive in a temporary folder, the user's
// actions on its standard input.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <sys/wait.h>

#include <mutex>

#include "DriverConfig/TDCConfiguration.h"
#include "Support/PlatformAbstraction/Registry/Registry.h"
#include "Utils/TolvaUtils.h"
#include "shared-driversupport/Source/GeneralUtils/DSSetupException.h"

namespace
{
    using Kelvo::Support::kelvo_wstring;

    // Reads in binary so that comparisons hold byte for byte. A file that cannot be opened gives
    // an empty string and no error, so a check that some text is absent also passes when there is
    // no file.
    std::string ReadAll(const std::filesystem::path& in_path)
    {
        std::ifstream in(in_path, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }

    /// Runs the program with the script; its exit code.
    int RunProgram(const std::filesystem::path& in_folder, const std::string& in_script)
    {
        const std::filesystem::path script = in_folder / "script.txt";
        // The unnamed stream is closed at the end of this statement, so the script is complete on
        // disk before the program starts.
        std::ofstream(script) << in_script;
        // The two variables point the machine and user configuration into the test's folder, away
        // from the real ones. The paths stand in single quotes for the shell and so must not
        // contain one. Output and errors share out.txt, which each run overwrites, so it has to be
        // looked at before the next run.
        const std::string command = "KELVO_SYSTEM_CONFIG_DIR='" + in_folder.string() + "' XDG_CONFIG_HOME='" +
                                    (in_folder / "user").string() + "' '" KELVO_SETUPDESK32_PROGRAM "' < '" +
                                    script.string() + "' > '" + (in_folder / "out.txt").string() + "' 2>&1";
        const int status = std::system(command.c_str());
        // std::system returns a wait status that has to be unpacked. A run that did not exit
        // normally becomes -1, which no test expects.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    // The runs share one hive and build on each other: SocketTimeout=90 must outlive the saves,
    // and the second save replaces the authentication of the first. The exit codes are 0 for
    // Cancel, 1 for OK with a finished save, and 3 when the hive may not be written.
    TEST(Setupdesk32Test, ExitCodesAndWhatIsWritten)
    {
        // The process id in the name keeps test processes that run side by side out of each
        // other's folders.
        const std::filesystem::path folder =
            std::filesystem::temp_directory_path() / ("setupdesk32-" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder / "user");
        const std::filesystem::path hive = folder / "registry.ini";
        std::ofstream(hive) << "[SOFTWARE\\Kelvo\\Kelvo Quarventis ODBC Driver\\Driver]\nSocketTimeout=90\n";
        const std::string before = ReadAll(hive);

        EXPECT_EQ(0, RunProgram(folder, "select 1040 3\nselect 1093 1\nclick 2\n"));
        EXPECT_EQ(before, ReadAll(hive)) << "Cancel leaves the hive byte for byte";

        // User name and password over HTTP.
        EXPECT_EQ(1, RunProgram(folder, "select 1040 3\nselect 1093 1\nclick 1\n"));
        std::string saved = ReadAll(hive);
        EXPECT_NE(std::string::npos, saved.find("SocketTimeout=90")) << saved;
        EXPECT_NE(std::string::npos, saved.find("ThriftTransport=2")) << "the changed values\n" << saved;
        EXPECT_NE(std::string::npos, saved.find("AuthMech=3")) << saved;
        EXPECT_EQ(std::string::npos, saved.find("RowsFetchedPerBlock")) << "defaults are not written\n" << saved;
        EXPECT_EQ(std::string::npos, saved.find("Host=")) << saved;

        // An OAuth client secret typed in the OAuth options never reaches the machine hive.
        EXPECT_EQ(1, RunProgram(folder, "select 1040 6\nclick 1130\nselect 1151 1\ntype 1133 cid\n"
                                        "type 1134 topsecret\nclick 1\nclick 1\n"));
        saved = ReadAll(hive);
        EXPECT_NE(std::string::npos, saved.find("AuthMech=11")) << saved;
        EXPECT_NE(std::string::npos, saved.find("Auth_Client_ID=cid")) << saved;
        // The key's name is looked for as well as the value, so an entry with an empty or
        // encrypted secret would also be noticed.
        EXPECT_EQ(std::string::npos, saved.find("Secret")) << saved;
        EXPECT_EQ(std::string::npos, saved.find("topsecret")) << saved;

        // Without write permission on the folder no new file can be made in it. The script and the
        // output can still be written, because earlier runs left both files there and overwriting
        // needs only their own permission.
        std::filesystem::permissions(folder, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
        std::filesystem::permissions(hive, std::filesystem::perms::owner_read);
        // Root is not held back by permission bits, so the save would succeed and the exit code
        // would not be 3.
        if (0 != ::geteuid())
        {
            EXPECT_EQ(3, RunProgram(folder, "click 1\n")) << ReadAll(folder / "out.txt");
        }
        // The owner needs write permission on the folder again, or its entries could not be
        // removed.
        std::filesystem::permissions(folder, std::filesystem::perms::owner_all);
        std::filesystem::remove_all(folder);
    }

    TEST(Setupdesk32Test, ASecretTypedIntoADialogIsNeverWrittenAndTheUserIsTold)
    {
        const std::filesystem::path folder =
            std::filesystem::temp_directory_path() / ("setupdesk32-secrets-" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder / "user");
        const std::filesystem::path hive = folder / "registry.ini";
        struct Case
        {
            const char* m_name;
            std::string m_script;
            /// The key the user is told of; empty when the value is no secret.
            std::string m_told;
            /// What the hive holds after the save.
            std::string m_written;
        };
        // The three clicks lead down through nested pages to the one for a new property. A script
        // that starts with this therefore ends with four OK clicks, one for each of those pages
        // and one for the main page.
        const std::string addProperty = "click 1029\nclick 1078\nclick 1080\ntype 1050 ";
        // The same text is typed in each case, so one search covers them all. The first two
        // scripts differ only in the property's name, which shows that the name decides:
        // fs.s3a.secret.key is held back and reported, while spark.app.name is stored without a
        // message.
        const Case cases[] = {
            {"a server-side secret", addProperty + "fs.s3a.secret.key\ntype 1052 Sx-typed-4711\nclick 1\nclick 1\nclick 1\nclick 1\n",
             "fs.s3a.secret.key", ""},
            {"a server-side property that is no secret",
             addProperty + "spark.app.name\ntype 1052 Sx-typed-4711\nclick 1\nclick 1\nclick 1\nclick 1\n", "",
             "SSP_spark.app.name=Sx-typed-4711"},
            {"a proxy password",
             "click 1136\nclick 37088\ntype 37090 proxy.test\ntype 37092 3128\ntype 37094 pu\n"
             "type 37096 Sx-typed-4711\nclick 1\nclick 1\n",
             "ProxyPWD", "ProxyHost=proxy.test"},
            {"a client-key password",
             "select 1040 3\nclick 1095\nclick 1107\nclick 1103\ntype 1105 /tmp/c.pem\ntype 1110 /tmp/k.pem\n"
             "type 1113 Sx-typed-4711\nclick 1\nclick 1\n",
             "ClientPrivateKeyPWD", "TwoWaySSL=1"},
            {"an OAuth client secret",
             "select 1040 6\nclick 1130\nselect 1151 1\ntype 1133 cid\ntype 1134 Sx-typed-4711\nclick 1\nclick 1\n",
             "Auth_Client_Secret", "Auth_Client_ID=cid"},
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.m_name);
            // The hive is written afresh for each case, so nothing an earlier case saved can
            // satisfy or spoil the checks.
            std::ofstream(hive) << "[SOFTWARE\\Kelvo\\Kelvo Quarventis ODBC Driver\\Driver]\nSocketTimeout=90\n";
            EXPECT_EQ(1, RunProgram(folder, c.m_script)) << ReadAll(folder / "out.txt");
            const std::string saved = ReadAll(hive);
            const std::string shown = ReadAll(folder / "out.txt");
            if (c.m_told.empty())
            {
                // A value that is no secret must be saved quietly, since a warning here would tell
                // the user that something was lost.
                EXPECT_EQ(std::string::npos, shown.find("Not Saved")) << shown;
            }
            else
            {
                // Only what was typed is told (no password was typed on the main page).
                EXPECT_EQ(std::string::npos, shown.find("of the PWD")) << shown;
                EXPECT_EQ(std::string::npos, saved.find("Sx-typed-4711")) << saved;
                // Not even the key may appear, because an entry without its value would still
                // change what the hive says.
                EXPECT_EQ(std::string::npos, saved.find(c.m_told)) << saved;
                const std::size_t box = shown.find("message-box \"Configuration Value Not Saved\"");
                ASSERT_NE(std::string::npos, box) << shown;
                // The search starts at the message box, so the key's name does not count if the
                // program printed it only earlier, for example while the script was typing it.
                EXPECT_NE(std::string::npos, shown.find(c.m_told, box)) << shown;
            }
            if (!c.m_written.empty())
            {
                EXPECT_NE(std::string::npos, saved.find(c.m_written)) << saved;
            }
        }

        // A secret an older version left in the hive goes with the next save.
        std::ofstream(hive) << "[SOFTWARE\\Kelvo\\Kelvo Quarventis ODBC Driver\\Driver]\nSSP_fs.s3a.secret.key=Sx-old-1\n";
        // Nothing is typed in this run, yet OK alone must both remove the old secret and tell the
        // user which key it was.
        EXPECT_EQ(1, RunProgram(folder, "click 1\n")) << ReadAll(folder / "out.txt");
        EXPECT_EQ(std::string::npos, ReadAll(hive).find("Sx-old-1")) << ReadAll(hive);
        EXPECT_NE(std::string::npos, ReadAll(folder / "out.txt").find("fs.s3a.secret.key"));
        std::filesystem::remove_all(folder);
    }

    TEST(Setupdesk32Test, AnOkOnUntouchedPagesWritesNothing)
    {
        const std::filesystem::path folder =
            std::filesystem::temp_directory_path() / ("setupdesk32-untouched-" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder / "user");
        const std::filesystem::path hive = folder / "registry.ini";
        // The main page shows a transport whatever the hive holds (SASL without a value) and
        // stores what it shows; here the hive already holds it.
        std::ofstream(hive) << "[SOFTWARE\\Kelvo\\Kelvo Quarventis ODBC Driver\\Driver]\nSocketTimeout=90\nSSP_a=1\n"
                               "ThriftTransport=1\n";
        // The file is not written again between the scripts: each must leave it as it was, so the
        // same bytes serve for all three.
        const std::string before = ReadAll(hive);
        // OK alone, and OK after the HTTP and advanced pages were opened and confirmed
        // unchanged: the lists' flags and the HTTP path stay unwritten.
        for (const char* script : {"click 1\n", "click 1098\nclick 1\nclick 1\n", "click 1029\nclick 1\nclick 1\n"})
        {
            SCOPED_TRACE(script);
            // The exit code is 1 although nothing changes in the file; it tells that OK was
            // confirmed, not that something was written.
            EXPECT_EQ(1, RunProgram(folder, script)) << ReadAll(folder / "out.txt");
            EXPECT_EQ(before, ReadAll(hive));
        }

        // Over an empty hive the main page shows the transport a connection takes without
        // one: OK on it writes nothing either.
        std::filesystem::remove(hive);
        EXPECT_EQ(1, RunProgram(folder, "click 1\n")) << ReadAll(folder / "out.txt");
        // Each stored value needs an equals sign, so its absence means that no value was written.
        // A hive that was not created at all passes too.
        EXPECT_EQ(std::string::npos, ReadAll(hive).find('=')) << ReadAll(hive);
        std::filesystem::remove_all(folder);
    }

    // Unlike its neighbours this test uses the configuration classes in its own process. A value
    // with a line feed could not be given in a script, where the line feed ends the command.
    TEST(Setupdesk32Test, ALineBreakOrNulIsRefusedBeforeAnythingIsWritten)
    {
        // The static flag keeps the product's initialisation to one call even when the test is
        // repeated in the same process.
        static std::once_flag s_product;
        std::call_once(s_product, [] { Kelvo::Tolva::TolvaUtils::InitializeProduct(); });
        const std::filesystem::path folder =
            std::filesystem::temp_directory_path() / ("setupdesk32-breaks-" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder);
        // The hive directory is state of the whole process, so it is set back at the end, before
        // the folder is removed. Otherwise later tests would look for their hive in a folder that
        // is gone.
        Kelvo::Support::Registry::SetHiveDirectory(Kelvo::Support::HIVE_LOCAL_MACHINE, folder.string());
        // Built from a count and a character, because a literal with a NUL would be read as ending
        // before it.
        const std::u16string nul(1, u'\0');
        struct Case
        {
            const char* m_name;
            std::u16string m_key;
            std::u16string m_value;
            bool m_serverSide;
        };
        // The hive is a text file with one entry on a line, so a break inside a value would become
        // content of its own: "9\n[x]" would open a section x, and "1\nb=2" would add a second
        // entry b.
        const Case cases[] = {
            {"a line feed in a value", u"SocketTimeout", u"9\n[x]", false},
            {"a carriage return in a key", u"Socket\rTimeout", u"9", false},
            {"a NUL in a value", u"SocketTimeout", u"9" + nul + u"0", false},
            {"a line feed in a server-side property", u"a", u"1\nb=2", true},
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.m_name);
            // New objects for each case keep a refused change from reaching the next one. The key
            // comes first because the others are given its address.
            Kelvo::DriverConfig::TDCRegistryKey key;
            Kelvo::DriverConfig::TDCServerSidePropertiesConfiguration serverSide(&key);
            Kelvo::DriverConfig::TDCHTTPPropertiesConfiguration http(&key);
            Kelvo::DriverConfig::TDCConfiguration configuration(&key, &serverSide, &http, nullptr);
            configuration.Load();
            // A change that alone would be written.
            configuration.SetValue(kelvo_wstring(u"RowsFetchedPerBlock"), kelvo_wstring(u"1234"));
            if (c.m_serverSide)
            {
                serverSide.GetProperties()[kelvo_wstring(c.m_key)] = kelvo_wstring(c.m_value);
            }
            else
            {
                configuration.SetValue(kelvo_wstring(c.m_key), kelvo_wstring(c.m_value));
            }
            // Stays -1 if the save throws nothing, so an accepted value fails the comparison
            // below.
            int code = -1;
            try
            {
                configuration.Save();
            }
            catch (const Kelvo::DriverSupport::DSSetupException& exception)
            {
                code = exception.GetCode();
            }
            EXPECT_EQ(Kelvo::DriverSupport::DSSetupException::SETUP_UNSTORABLE_CHARACTER, code);
            // No hive existed before the save, so even an empty file would show that writing had
            // begun. The harmless RowsFetchedPerBlock change must be held back too, which means
            // that all entries are checked before the first is written.
            EXPECT_FALSE(std::filesystem::exists(folder / "registry.ini")) << ReadAll(folder / "registry.ini");
        }
        Kelvo::Support::Registry::SetHiveDirectory(Kelvo::Support::HIVE_LOCAL_MACHINE, "");
        std::filesystem::remove_all(folder);
    }

    TEST(Setupdesk32Test, AFailedSaveIsShownAndHasItsOwnExitCode)
    {
        const std::filesystem::path folder =
            std::filesystem::temp_directory_path() / ("setupdesk32-fail-" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder / "user");
        // The hive's file cannot be written: a folder stands where it should be.
        std::filesystem::create_directories(folder / "registry.ini");
        // A folder cannot be opened as a file by root either, so this check needs no exception for
        // it. The failure arises during the save itself and gives 2, apart from the 3 for a hive
        // without write permission.
        EXPECT_EQ(2, RunProgram(folder, "select 1040 3\nclick 1\n"));
        EXPECT_NE(std::string::npos, ReadAll(folder / "out.txt").find("message-box \"DSN Configuration Error\""))
            << ReadAll(folder / "out.txt");
        std::filesystem::remove_all(folder);
    }

    // Tells settings that may go into the driver's machine-wide section from those that belong to
    // one connection, such as the server's address, the user and the credentials. The SSP_ prefix
    // is enough for an unknown server-side property to count as driver-wide.
    TEST(Setupdesk32Test, WhatGoesDriverWide)
    {
        struct Case
        {
            const char* m_key;
            bool m_driverWide;
        };
        const Case cases[] = {
            {"SocketTimeout", true}, {"SSP_spark.sql.x", true}, {"Host", false},     {"port", false},
            {"LogLevel", false},     {"DSN", false},            {"UID", false},      {"ProxyUID", false},
            {"AOSS_UID", false},     {"PWD", false},            {"Auth_Client_Secret", false},
            {"Auth_Encrypted_Client_Secret", false}, {"Auth_AccessToken", false}, {"ThriftTransport", true},
        };
        // With an empty set passed in, the answers below depend on the key's name and not on names
        // the caller adds.
        const std::set<kelvo_wstring, Kelvo::Support::WStringCaseInsensitiveLess> none;
        for (const Case& c : cases)
        {
            EXPECT_EQ(c.m_driverWide,
                      Kelvo::DriverConfig::TDCConfiguration::IsDriverWideKey(kelvo_wstring::CreateFromUTF8(c.m_key), none, false))
                << c.m_key;
        }
    }
}
