/*
 * Checks which source KelvoSettingReader answers from, when it reads that source, and how raw
 * setting text becomes typed values. The fixture puts an ini file and two registry hives in a
 * temporary folder. A test writes a source, and the first request afterwards loads it into a cache
 * that lasts until the next Clear. Reader, registry, hooks and built-in listener are process-wide
 * state, so the fixture resets the reader before and after a test and undoes its redirections at
 * the end. A test that changes a source after it was read has to call Restart, directly or through
 * WriteSetting.
 */
#include <optional>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "Support/DMCharacteristics.h"
#include "Support/Exceptions/ProductException.h"
#include "Support/Exceptions/StartupInitException.h"
#include "Support/PlatformAbstraction/EncodingConverterSettingListener.h"
#include "Support/PlatformAbstraction/ICU/ICUUtils.h"
#include "Support/PlatformAbstraction/ICU/WideStreamConverterFactory.h"
#include "Support/PlatformAbstraction/ISettingListener.h"
#include "Support/PlatformAbstraction/KelvoSettingReader.h"
#include "Support/PlatformAbstraction/Registry/Registry.h"
#include "Support/PlatformAbstraction/SettingsTestSupport.h"
#include "Support/PlatformHooks.h"
#include "Support/SupportTestHelpers.h"

using namespace Kelvo::Support;
using Kelvo::Support::TestHelpers::W;
using KelvoTest::ScopedEnv;
using KelvoTest::TempFolder;
using KelvoTest::WriteFile;

namespace
{
    /// Records every change it is told about, and what the reader answered meanwhile.
    class RecordingListener : public ISettingListener
    {
    public:
        // The reader calls this while it loads its sources. The listener asks for the same key
        // from inside the call, which also shows that the reader can be re-entered from a
        // listener.
        void OnSettingChanged(const kelvo_string& in_key, const kelvo_string& in_oldValue,
                              const kelvo_string& in_newValue) override
        {
            m_calls.emplace_back(in_key, in_oldValue, in_newValue);
            m_valueSeenInside = KelvoSettingReader::ReadSetting(in_key);
        }

        std::vector<std::tuple<std::string, std::string, std::string>> m_calls;
        // The marker differs from the empty string, so a listener that was never called can be
        // told from one that was given an empty answer.
        std::string m_valueSeenInside = "(not called)";
    };

    /// A settings ini file and both registry hives in a temporary folder, and a reader that
    /// starts from zero.
    class KelvoSettingReaderTest : public testing::Test
    {
    protected:
        // The hives are redirected before the reader starts, so no lookup can reach hives outside
        // the temporary folder. Neither the ini file nor the hives exist at this point; tests
        // create them later.
        KelvoSettingReaderTest()
        {
            Registry::SetHiveDirectory(HIVE_CURRENT_USER, m_folder / "user");
            Registry::SetHiveDirectory(HIVE_LOCAL_MACHINE, m_folder / "machine");
            Restart();
        }

        // Clearing the reader drops its cached values and the listeners of the finished test,
        // whose objects are already gone. The remaining calls take back redirections and overrides
        // that would otherwise carry over into the next test in the same process.
        ~KelvoSettingReaderTest() override
        {
            KelvoSettingReader::Clear();
            PlatformHooks::SetAppCharEncodingFunction(nullptr);
            DMCharacteristics::SetOverrideDMReader(nullptr);
            Registry::SetHiveDirectory(HIVE_CURRENT_USER, "");
            Registry::SetHiveDirectory(HIVE_LOCAL_MACHINE, "");
        }

        /// A final shutdown and a new start-up: the sources are read again.
        void Restart()
        {
            // Clear has to come first: it empties the cache, so that the next request loads the
            // sources again with the names given to Initialize.
            KelvoSettingReader::Clear();
            KelvoSettingReader::Initialize(W(m_iniPath), W("Kelvo"), W("Driver"));
        }

        // Writes the file without restarting. That is enough for the first write of a test,
        // because the constructor only names the file and the reader opens it on the first
        // request. After a request, Restart is needed too.
        void WriteIni(const std::string& in_contents)
        {
            WriteFile(m_iniPath, in_contents);
        }

        /// A settings file holding one key of the Driver section.
        void WriteSetting(const std::string& in_key, const std::string& in_value)
        {
            // Replaces the whole file, so a key written by an earlier call is gone. Several tests
            // write the unrelated key Other just to make a setting absent.
            WriteIni("[Driver]\n" + in_key + "=" + in_value + "\n");
            Restart();
        }

        void WriteRegistry(RegistryHive in_hive, const std::string& in_contents)
        {
            WriteFile(Registry::GetHiveFilePath(in_hive), in_contents);
        }

        // Must stay declared before m_iniPath, which is built from it: members are initialised in
        // the order of their declaration.
        TempFolder m_folder;
        const std::string m_iniPath = m_folder / "kelvo.ini";
    };
}

TEST_F(KelvoSettingReaderTest, TheIniFileWinsOverTheRegistry)
{
    // LogPath stands in the right section of the hive, so the default "./" expected below shows
    // that the hive was not used to fill the gap.
    WriteRegistry(HIVE_CURRENT_USER, "[SOFTWARE\\Kelvo\\Driver]\nLogLevel=2\nLogPath=/from/registry\n");
    // The key is spelled in lower case and still answers GetLogLevel. LogPath appears only under
    // another section and must not be taken from there.
    WriteIni("; settings\n[Driver]\nloglevel=6\n[Other]\nLogPath=/other\n");
    EXPECT_EQ("6", KelvoSettingReader::GetLogLevel());
    // The file opened, so the registry is not consulted even for keys the file lacks.
    EXPECT_EQ("./", KelvoSettingReader::GetLogPath());

    // A file without the section hides the registry all the same.
    WriteIni("[Other]\nLogLevel=4\n");
    // The values of the first file are cached, so without this restart the test would still see
    // "6".
    Restart();
    EXPECT_EQ("", KelvoSettingReader::GetLogLevel());
}

TEST_F(KelvoSettingReaderTest, WithoutIniFileTheRegistryIsRead)
{
    // Both hives define LogLevel, but only the machine hive defines LogType. The empty LogType
    // expected below shows that the hives are not merged: once the user hive supplies the section,
    // the machine hive is left out.
    WriteRegistry(HIVE_CURRENT_USER, "[SOFTWARE\\Kelvo\\Driver]\nLogLevel=user\nDriver=/lib/x.so\n");
    WriteRegistry(HIVE_LOCAL_MACHINE, "[SOFTWARE\\Kelvo\\Driver]\nLogLevel=machine\nLogType=machine\n");
    EXPECT_EQ("user", KelvoSettingReader::GetLogLevel());
    EXPECT_EQ("", KelvoSettingReader::GetLogType());
    // The hive does hold a value named Driver in this section, yet the reader answers with an
    // empty string for it.
    EXPECT_EQ("", KelvoSettingReader::ReadSetting("Driver"));

    // With the user hive file gone, the search falls through to the machine hive.
    std::filesystem::remove(Registry::GetHiveFilePath(HIVE_CURRENT_USER));
    Restart();
    EXPECT_EQ("machine", KelvoSettingReader::GetLogLevel());

    // The sources are read once: later changes wait for the next start-up.
    WriteRegistry(HIVE_LOCAL_MACHINE, "[SOFTWARE\\Kelvo\\Driver]\nLogLevel=changed\n");
    EXPECT_EQ("machine", KelvoSettingReader::GetLogLevel());
    Restart();
    EXPECT_EQ("changed", KelvoSettingReader::GetLogLevel());
}

TEST_F(KelvoSettingReaderTest, ListenersHearChangesBeforeTheyAreStored)
{
    WriteIni("[Driver]\nLogLevel=6\n");
    RecordingListener onLevel;
    RecordingListener onAbsent;
    // The key is registered in a different case from the file's LogLevel and must still match it.
    KelvoSettingReader::RegisterListener(&onLevel, "LOGLEVEL");
    KelvoSettingReader::RegisterListener(&onAbsent, "NoSuchKey");
    // The same listener on the same key counts as a duplicate even when the case differs, and
    // registering it again is refused.
    EXPECT_THROW(KelvoSettingReader::RegisterListener(&onLevel, "loglevel"), std::runtime_error);

    // A request for any key loads the whole section, so this read of a missing key is what
    // triggers the notification for LogLevel.
    EXPECT_EQ("", KelvoSettingReader::ReadSetting("NoSuchKey"));
    ASSERT_EQ(1u, onLevel.m_calls.size());
    // The listener gets the key as it was registered, LOGLEVEL, and not as the file spells it. The
    // old value is empty because nothing was stored before.
    EXPECT_EQ(std::make_tuple(std::string("LOGLEVEL"), std::string(""), std::string("6")), onLevel.m_calls[0]);
    // Asked during the notification, the reader still gives the old, empty value: the new one is
    // stored only after the listener returns.
    EXPECT_EQ("", onLevel.m_valueSeenInside);
    EXPECT_EQ("6", KelvoSettingReader::GetLogLevel());
    // An absent key is cached as empty without telling anyone.
    EXPECT_TRUE(onAbsent.m_calls.empty());

    // Removal matches the key without regard to case, just as registration does.
    KelvoSettingReader::UnregisterListener(&onAbsent, "NOSUCHKEY");
    KelvoSettingReader::UnregisterListener(&onLevel, "LogLevel");

    // A clear drops the listeners of other objects.
    KelvoSettingReader::RegisterListener(&onLevel, "LogLevel");
    Restart();
    EXPECT_EQ("6", KelvoSettingReader::GetLogLevel());
    // The count stays at one from the first load: the second load found LogLevel again but had no
    // listener left to tell.
    EXPECT_EQ(1u, onLevel.m_calls.size());
}

TEST_F(KelvoSettingReaderTest, UnregisteringAnUnknownPairEndsTheProcess)
{
    // The threadsafe style runs the test binary anew for the child process, so the dying statement
    // does not depend on threads or state inherited by a fork.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    RecordingListener listener;
    // The expected text is a regular expression, so the parentheses of the message are escaped.
    // This key has no listener at all, which the message says in its last part.
    EXPECT_DEATH(KelvoSettingReader::UnregisterListener(&listener, "Unknown"),
                 "Attempted to unregister <Listener, \"Unknown\"> combination which wasn't registered. \\(No "
                 "listeners on that key\\)");
    // The built-in listener is registered on this key, so the remark about a key without listeners
    // does not apply, and just the common part of the message is compared.
    EXPECT_DEATH(KelvoSettingReader::UnregisterListener(&listener, "DisableOptimizedEncodingConverter"),
                 "combination which wasn't registered.");
}

TEST_F(KelvoSettingReaderTest, TheBuiltInListenerSwitchesTheFastConvertersAndSurvivesClear)
{
    // Static because the accessor below is a lambda without captures, which can refer to a static
    // variable but not to an ordinary local one.
    static WideStreamConverterFactory* s_factory = nullptr;
    WideStreamConverterFactory factory(true);
    s_factory = &factory;
    EncodingConverterSettingListener::SetFactoryAccessor([]() { return s_factory; });

    // WriteSetting clears the reader before it starts it again. The test registers no listener
    // itself, so a reaction to this value shows that the built-in one outlived the clear.
    WriteSetting("DisableOptimizedEncodingConverter", "1");
    // The value returned is of no interest. Asking for any key loads the file and so notifies the
    // listener.
    KelvoSettingReader::GetLogLevel();
    EXPECT_FALSE(factory.GetUseSiconv());

    // A value that does not mean true switches the fast converters back on, so the setting works
    // in both directions.
    WriteSetting("DisableOptimizedEncodingConverter", "no");
    KelvoSettingReader::GetLogLevel();
    EXPECT_TRUE(factory.GetUseSiconv());

    // Without a platform the change is ignored.
    s_factory = nullptr;
    WriteSetting("DisableOptimizedEncodingConverter", "true");
    // The value is stored and readable even though the listener found no factory to pass it to.
    EXPECT_EQ("true", KelvoSettingReader::ReadSetting("DisableOptimizedEncodingConverter"));
    EncodingConverterSettingListener::SetFactoryAccessor(nullptr);
    // Still on from the "no" step: "true" would have switched it off had it reached the factory.
    EXPECT_TRUE(factory.GetUseSiconv());
}

TEST_F(KelvoSettingReaderTest, DriverManagerEncoding)
{
    const struct
    {
        // No value means that the key is absent from the file, which is a different case from a
        // key with an empty value.
        std::optional<std::string> m_value;
        // No expected encoding means that the reader must throw StartupInitException.
        std::optional<EncodingType> m_expected;
    } cases[] = {
        {std::nullopt, ENC_UTF16_LE},
        {"UTF-16", ENC_UTF16_LE},
        // The driver manager's SQLWCHAR has two bytes: other widths are reported and ignored.
        {"UTF-8", ENC_UTF16_LE},
        {"UTF-32", ENC_UTF16_LE},
        {"utf-8", std::nullopt},
        {"UTF-16LE", std::nullopt},
    };
    for (const auto& testCase : cases)
    {
        // For the absent key the file gets an unrelated one instead, so it still opens and still
        // has its section.
        WriteSetting(testCase.m_value ? "DRIVERMANAGERENCODING" : "Other", testCase.m_value.value_or("x"));
        if (testCase.m_expected)
        {
            EXPECT_EQ(*testCase.m_expected, KelvoSettingReader::GetDriverManagerEncoding()) << *testCase.m_value;
            continue;
        }
        // Caught by hand because the text is compared as well as the type. For utf-8 the message
        // must quote "utf-8" exactly as the file spells it; names are matched with regard to case.
        try
        {
            KelvoSettingReader::GetDriverManagerEncoding();
            ADD_FAILURE() << *testCase.m_value << " was accepted";
        }
        catch (const StartupInitException& e)
        {
            EXPECT_EQ("KelvoSettingReader::GetDriverManagerEncoding(): \"" + *testCase.m_value +
                          "\" is not a legal encoding.",
                      std::string(e.what()));
        }
    }
}

TEST_F(KelvoSettingReaderTest, ApplicationEncodingFromTheEnvironmentOrTheSetting)
{
    // The setting stays in place through the next three reads, which differ only in the
    // environment variable.
    WriteSetting("ANSIENCODING", "ISO-8859-1");
    {
        // The variable wins over the setting. The braces end this override before the next one
        // begins.
        ScopedEnv variable("KELVO_APP_ANSI_ENCODING", std::string("windows-1252"));
        EXPECT_EQ(AppCharEncodingFromName("windows-1252"), KelvoSettingReader::GetAppCharEncoding());
    }
    {
        // A variable that is set but empty still counts as set: the answer is ENC_INVALID and
        // there is no fall back to ISO-8859-1 from the file.
        ScopedEnv variable("KELVO_APP_ANSI_ENCODING", std::string(""));
        EXPECT_EQ(ENC_INVALID, KelvoSettingReader::GetAppCharEncoding());
    }
    // Unset for the rest of the test, so from here on the setting alone decides.
    ScopedEnv variable("KELVO_APP_ANSI_ENCODING", std::nullopt);
    EXPECT_EQ(AppCharEncodingFromName("ISO-8859-1"), KelvoSettingReader::GetAppCharEncoding());
    // The wide string asks the reader once it is initialised.
    EXPECT_EQ(AppCharEncodingFromName("ISO-8859-1"), PlatformHooks::GetConfiguredAppCharEncoding());

    // An unknown name is an error, whereas a missing setting, checked last, gives ENC_INVALID
    // without throwing.
    WriteSetting("ANSIENCODING", "no-such-encoding");
    EXPECT_THROW(KelvoSettingReader::GetAppCharEncoding(), StartupInitException);
    WriteSetting("Other", "x");
    EXPECT_EQ(ENC_INVALID, KelvoSettingReader::GetAppCharEncoding());
}

TEST_F(KelvoSettingReaderTest, BooleanSettings)
{
    using Getter = bool (*)();
    // The three getters do not share one notion of true. "1" is enough for trace output but "true"
    // is not; the log prefix takes "TRUE" and "1" but not "yes"; handle validation takes "yes". An
    // empty value is false for both getters tried with it.
    const struct
    {
        const char* m_key;
        Getter m_getter;
        const char* m_value;
        bool m_expected;
    } cases[] = {
        {"TRACETOSTDERR", &KelvoSettingReader::GetTraceToStdErr, "1", true},
        {"TRACETOSTDERR", &KelvoSettingReader::GetTraceToStdErr, "true", false},
        {"TRACETOSTDERR", &KelvoSettingReader::GetTraceToStdErr, "", false},
        {"UseLogPrefix", &KelvoSettingReader::GetUseLogPrefix, "TRUE", true},
        {"UseLogPrefix", &KelvoSettingReader::GetUseLogPrefix, "1", true},
        {"UseLogPrefix", &KelvoSettingReader::GetUseLogPrefix, "yes", false},
        {"EnableODBCHandleValidation", &KelvoSettingReader::GetEnableODBCHandleValidation, "yes", true},
        {"EnableODBCHandleValidation", &KelvoSettingReader::GetEnableODBCHandleValidation, "N", false},
        {"EnableODBCHandleValidation", &KelvoSettingReader::GetEnableODBCHandleValidation, "", false},
    };
    for (const auto& testCase : cases)
    {
        WriteSetting(testCase.m_key, testCase.m_value);
        EXPECT_EQ(testCase.m_expected, testCase.m_getter()) << testCase.m_key << "=" << testCase.m_value;
    }
}

TEST_F(KelvoSettingReaderTest, FolderSettingsEndWithASlash)
{
    // A relative value is appended to the base folder, with a slash put between them where it is
    // missing. An absolute value ignores the base. The result ends with exactly one slash, and
    // "./" is kept as written. With value and base both empty the result stays empty: a lone slash
    // would turn it into the root folder.
    const struct
    {
        const char* m_value;
        const char* m_base;
        const char* m_expected;
    } errorMessagesCases[] = {
        {"msgs", "/lib/", "/lib/msgs/"},
        {"msgs", "/lib", "/lib/msgs/"},
        {"./msgs/", "/lib/", "/lib/./msgs/"},
        {"/m/", "/lib/", "/m/"},
        {"/m", "/lib/", "/m/"},
        {"", "/lib", "/lib/"},
        {"msgs", "", "msgs/"},
        {"", "", ""},
    };
    for (const auto& testCase : errorMessagesCases)
    {
        WriteSetting("ERRORMESSAGESPATH", testCase.m_value);
        EXPECT_EQ(testCase.m_expected, KelvoSettingReader::GetErrorMessagesPath(testCase.m_base))
            << testCase.m_value << " in " << testCase.m_base;
    }

    // The slash is added when it is missing, and the next setting shows that an existing one is
    // not doubled.
    WriteSetting("LogPath", "/var/log/kelvo");
    EXPECT_EQ("/var/log/kelvo/", KelvoSettingReader::GetLogPath());
    WriteSetting("SWAPFILEPATH", "/swap/");
    EXPECT_EQ("/swap/", KelvoSettingReader::GetSwapFilePath());

    // Without SWAPFILEPATH the folder comes from TMPDIR, and from /tmp when that is unset too. The
    // closing slash is added in both cases.
    WriteSetting("Other", "x");
    {
        ScopedEnv temporary("TMPDIR", m_folder.Path().string());
        EXPECT_EQ(m_folder.Path().string() + "/", KelvoSettingReader::GetSwapFilePath());
    }
    ScopedEnv temporary("TMPDIR", std::nullopt);
    EXPECT_EQ("/tmp/", KelvoSettingReader::GetSwapFilePath());
    // The file has no DriverLocale, so this is the built-in default.
    EXPECT_EQ("en-US", KelvoSettingReader::GetDriverLocale());
}

TEST_F(KelvoSettingReaderTest, RawSettingsComeBackAsStored)
{
    // Numbers and switches are returned as text without conversion or range checks, so the callers
    // of these getters have to interpret them.
    WriteIni("[Driver]\n"
             "LogFileCount=50\nLogFileSize=20971520\nLogNamespace=ns\nLogType=file\nEncryptSwapFile=1\n"
             "MemoryManagerMemoryLimit=1\nMemoryManagerStrategy=2\nMemoryManagerThresholdPercent=3\n"
             "MemoryManagerSwapDiskLimit=4\nOverrideDM=5\nDriverLocale=de-DE\n");
    Restart();
    EXPECT_EQ("50", KelvoSettingReader::GetLogFileCount());
    EXPECT_EQ("20971520", KelvoSettingReader::GetLogFileSize());
    EXPECT_EQ("ns", KelvoSettingReader::GetLogNamespace());
    EXPECT_EQ("file", KelvoSettingReader::GetLogType());
    EXPECT_EQ("1", KelvoSettingReader::GetEncryptSwapFile());
    EXPECT_EQ("1", KelvoSettingReader::GetMemoryManagerMemoryLimit());
    EXPECT_EQ("2", KelvoSettingReader::GetMemoryManagerStrategy());
    EXPECT_EQ("3", KelvoSettingReader::GetMemoryManagerThresholdPercent());
    EXPECT_EQ("4", KelvoSettingReader::GetMemoryManagerSwapDiskLimit());
    EXPECT_EQ("5", KelvoSettingReader::GetOverrideDM());
    EXPECT_EQ("de-DE", KelvoSettingReader::GetDriverLocale());
    EXPECT_EQ(W(m_iniPath), KelvoSettingReader::GetSettingsFileName());
    // An empty key is refused with an exception, unlike an unknown key, which reads as an empty
    // string.
    EXPECT_THROW(KelvoSettingReader::ReadSetting(""), std::runtime_error);
}

TEST_F(KelvoSettingReaderTest, KeyComparators)
{
    WriteSetting("Ünïcode", "1");
    // Byte comparison: upper and lower case outside ASCII differ.
    EXPECT_EQ("", KelvoSettingReader::ReadSetting("ünïcode"));
    EXPECT_EQ("1", KelvoSettingReader::ReadSetting("ÜNÏCODE"));
    // Folding would merge the two cached keys: refused, and nothing changes.
    EXPECT_THROW(KelvoSettingReader::OverrideKeyComparator(KEY_COMPARATOR_FOLDED), std::runtime_error);
    // The earlier miss left an empty entry for this spelling beside the stored one. Both outlive
    // the refused switch, so the lookup still ends at the empty entry.
    EXPECT_EQ("", KelvoSettingReader::ReadSetting("ünïcode"));
    // The cast forces a number into the enumeration that the reader does not know, to show that
    // the argument is checked at run time.
    EXPECT_THROW(KelvoSettingReader::OverrideKeyComparator(static_cast<SettingKeyComparator>(7)), std::runtime_error);
    KelvoSettingReader::OverrideKeyComparator(KEY_COMPARATOR_ASCII);

    // Switched before the first read, every spelling finds the key.
    Restart();
    // The restart emptied the cache, so there are no entries left that folding could merge.
    KelvoSettingReader::OverrideKeyComparator(KEY_COMPARATOR_FOLDED);
    EXPECT_EQ("1", KelvoSettingReader::ReadSetting("ünïcode"));
    // A switch after a read is accepted here, since the cache does not hold two spellings of one
    // key.
    KelvoSettingReader::OverrideKeyComparator(KEY_COMPARATOR_ICU);
    EXPECT_EQ("1", KelvoSettingReader::ReadSetting("ÜnÏcOdE"));

    // A clear goes back to the byte comparison.
    Restart();
    EXPECT_EQ("", KelvoSettingReader::ReadSetting("ünïcode"));
}

TEST_F(KelvoSettingReaderTest, AMalformedIniFileIsReadAgainOnTheNextRequest)
{
    // The good LogLevel line comes before the bad one, yet the request must throw instead of
    // answering with what was parsed so far.
    WriteIni("[Driver]\nLogLevel=6\nnot a setting\n");
    try
    {
        KelvoSettingReader::GetLogLevel();
        ADD_FAILURE() << "a malformed file was accepted";
    }
    catch (const ProductException& e)
    {
        EXPECT_EQ("IniParseError", e.GetMessageKeyOrText().GetAsUTF8());
    }
    // There is deliberately no Restart here: a failed load must not mark the sources as read, so
    // the next request opens the corrected file by itself.
    WriteIni("[Driver]\nLogLevel=6\n");
    EXPECT_EQ("6", KelvoSettingReader::GetLogLevel());
}

TEST_F(KelvoSettingReaderTest, TheIniFileIsReadAsUtf8BeforeTheApplicationEncodingIsKnown)
{
    // The value is written as UTF-8 while the same file names ISO-8859-1 as the application
    // encoding. Decoded with the latter, each two-byte letter of the greeting would turn into two
    // characters.
    WriteIni("[Driver]\nANSIENCODING=ISO-8859-1\nGreeting=Grüße\n");
    // A local copy lets the lambda capture the path alone instead of the fixture object.
    const std::string iniPath = m_iniPath;
    // A fresh process is needed because earlier tests in this one may already have settled the
    // application encoding.
    Kelvo::Support::TestHelpers::RunInFreshProcess([iniPath]() -> std::string {
        std::string failures;
        ::unsetenv("KELVO_APP_ANSI_ENCODING");
        // The names are built from UTF-8 explicitly, as the application encoding has not been set
        // up yet.
        KelvoSettingReader::Initialize(kelvo_wstring::CreateFromUTF8(iniPath), kelvo_wstring::CreateFromUTF8("Kelvo"),
                                       kelvo_wstring::CreateFromUTF8("Driver"));
        // Has to follow Initialize: it asks the reader for the configured encoding, and that
        // request is what first loads the file.
        kelvo_wstring::InitializeAppCharEncoding();
        if (kelvo_wstring::GetAppCharEncoding() != AppCharEncodingFromName("ISO-8859-1"))
        {
            failures += "the configured application encoding was not used\n";
        }
        if (KelvoSettingReader::ReadSetting("Greeting") != "Grüße")
        {
            failures += "the value was not read as UTF-8: " + KelvoSettingReader::ReadSetting("Greeting") + "\n";
        }
        // Problems are collected as text and handed back to the caller; the text is empty when
        // both checks hold.
        return failures;
    });
}
