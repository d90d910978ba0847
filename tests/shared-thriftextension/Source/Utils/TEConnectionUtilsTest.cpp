/*
 * Feeds lists of key and value pairs to the static readers of TEConnectionUtils and checks the
 * settings objects they fill, the log lines they write and the failures they raise. Small helpers
 * start from a fresh TESettings, run one reader and hand back the result, so a field that no key
 * touched shows its default. Tests that reuse or preset a settings object do so to show what a
 * read clears, replaces or leaves alone. Failures are caught and compared by message key and
 * parameters. The final test depends on values that load once per process, so it sets up its
 * sources before its first read, inside a child process.
 */
#include <gtest/gtest.h>

#include "Support/ErrorException.h"

#include "Support/PlatformAbstraction/KelvoSettingReader.h"
#include "Support/RecordingLogger.h"
#include "shared-driversupport/DSTestSupport.h"
#include "shared-driversupport/Source/GeneralUtils/DSCryptoUtils.h"
#include "shared-driversupport/Source/Product/DSProductSettings.h"
#include "shared-thriftextension/Source/Utils/TEConnectionUtils.h"
#include "shared-thriftextension/Source/thrift/TESettings.h"
#include "shared-thriftextension/TETestSupport.h"

namespace
{
    using namespace Kelvo::ThriftExtension;
    using Kelvo::DriverSupport::DSConnectionSettingProperties;
    using KelvoTest::CaptureFailure;
    using KelvoTest::Settings;

    // The set is built on the first call and then shared by reference. It holds 21 names, and the
    // test that expands ALL expects exactly that many entries, so adding or removing a name here
    // means changing that number too.
    const std::set<std::string>& ApiNames()
    {
        static const std::set<std::string> s_names = {
            "OpenSession", "GetInfo", "ExecuteStatement", "GetCatalogs", "GetSchemas", "GetTables", "GetColumns",
            "GetOperationStatus", "CancelOperation", "CloseOperation", "GetResultSetMetadata", "FetchResults",
            "RenewDelegationToken", "GetTypeInfo", "GetTableTypes", "GetPrimaryKeys", "GetFunctions",
            "GetDelegationToken", "GetCrossReference", "CloseSession", "CancelDelegationToken"};
        return s_names;
    }

    // The logger is null unless a test passes one, so calls without it also exercise the reader
    // with no logger at all.
    TESettings ReadAll(const std::vector<std::pair<std::string, std::string>>& in_pairs,
                       KelvoTest::RecordingLogger* in_logger = nullptr)
    {
        TESettings settings;
        TEConnectionUtils::ReadConnectionSetting(Settings(in_pairs), settings, in_logger, DSConnectionSettingProperties());
        return settings;
    }

    TEST(TEConnectionUtilsTest, NoKeysKeepEveryDefaultAndWriteNoInfo)
    {
        TESettings preset;
        // Both flags start as true although no key is given. The read has to write false into
        // them, so that after reusing a settings object they tell whether this read saw the key
        // and not whether an earlier one did.
        preset.m_isCatalogSetByUser = true;
        preset.m_isServerSupportsQuarventisCatalogSspSetByUser = true;
        KelvoTest::RecordingLogger logger;
        TEConnectionUtils::ReadConnectionSetting(Settings({}), preset, &logger, DSConnectionSettingProperties());
        EXPECT_FALSE(preset.m_isCatalogSetByUser);
        EXPECT_FALSE(preset.m_isServerSupportsQuarventisCatalogSspSetByUser);
        EXPECT_EQ(10000u, preset.m_tcpKeepaliveTime);
        EXPECT_EQ(0, preset.m_charEncConversionStrategy);
        EXPECT_FALSE(preset.m_isEnableRowSetMaterializationInFetchThread);
        // Just the info level is forbidden here. Entries of other levels may appear, and the
        // message is printed to show which one broke the rule.
        for (const auto& entry : logger.Entries())
        {
            EXPECT_NE("LogInfo", entry.m_operation) << entry.m_message;
        }
    }

    TEST(TEConnectionUtilsTest, WebServerSocketBindRetryIsReadAndOnByDefault)
    {
        // A null pointer stands for a key that is left out, which differs from a key with an empty
        // value. The "false" row shows that the word is accepted as well as the digit.
        const std::pair<const char*, bool> cases[] = {{nullptr, true}, {"0", false}, {"1", true}, {"false", false}};
        for (const auto& [value, expected] : cases)
        {
            SCOPED_TRACE(nullptr == value ? "absent" : value);
            std::vector<std::pair<std::string, std::string>> pairs;
            if (nullptr != value)
            {
                pairs.emplace_back("EnableWebServerSocketBindRetry", value);
            }
            EXPECT_EQ(expected, ReadAll(pairs).m_isEnableWebServerSocketBindRetry);
        }
    }

    TEST(TEConnectionUtilsTest, KeysFillTheirMembersAndBadValuesKeepThem)
    {
        // The values differ from the defaults or set a companion flag where one exists: giving
        // Catalog, ServerSupportsQuarventisCatalogSsp or QueryTimeoutOverride must also turn on
        // the matching "set" member. Switches are written as "0", "1", "false" and "TRUE" on
        // purpose, to cover both spellings and upper case.
        const TESettings read = ReadAll({{"DSN", "dsn1"}, {"Host", "h.example"}, {"Port", "10001"},
                                         {"KrbSpnRdns", "false"}, {"EnableTLSSNI", "0"}, {"Catalog", "main"},
                                         {"ServerSupportsQuarventisCatalogSsp", "TRUE"}, {"QueryTimeoutOverride", "7"},
                                         {"FetchHeartbeatInterval", "12"}, {"EnableSslErrorEmulation", "1"},
                                         {"ThriftApiForSslErrorEmulation", "FetchResults"},
                                         {"EnableRecreateThriftClientBeforeRetry", "0"},
                                         {"ResetHttpConnectionInterval", "99"}, {"UseSqlStateFromServer", "0"}});
        EXPECT_EQ("dsn1", read.m_dsn);
        EXPECT_EQ("h.example", read.m_host);
        EXPECT_EQ(10001u, read.m_port);
        EXPECT_FALSE(read.m_krbSpnRdns);
        EXPECT_FALSE(read.m_isEnableTlsSni);
        EXPECT_EQ("main", read.m_initialCatalog);
        EXPECT_TRUE(read.m_isCatalogSetByUser);
        EXPECT_TRUE(read.m_isServerSupportsQuarventisCatalogSsp);
        EXPECT_TRUE(read.m_isServerSupportsQuarventisCatalogSspSetByUser);
        EXPECT_EQ(7u, read.m_queryTimeoutOverride);
        EXPECT_TRUE(read.m_isQueryTimeoutOverrideSet);
        EXPECT_EQ(12u, read.m_fetchHeartbeatInterval);
        EXPECT_TRUE(read.m_testClientSettings.m_isEnableSslErrorEmulation);
        EXPECT_EQ("FetchResults", read.m_testClientSettings.m_thriftApiForSslErrorEmulation);
        EXPECT_FALSE(read.m_httpSettings.m_isEnableRecreateThriftClientBeforeRetry);
        EXPECT_EQ(99u, read.m_httpSettings.m_resetHttpConnectionInterval);
        EXPECT_FALSE(read.m_useSqlStateFromServer);

        // Three ways for a number to be unusable: 70000 is above the largest port 65535, "soon"
        // has no digits, and -1 does not fit an unsigned field. None of them raises an error; the
        // fields keep 0, 10000 and 30.
        const TESettings bad = ReadAll({{"Port", "70000"}, {"TcpKeepaliveTime", "soon"}, {"FetchHeartbeatInterval", "-1"}});
        EXPECT_EQ(0u, bad.m_port);
        EXPECT_EQ(10000u, bad.m_tcpKeepaliveTime);
        EXPECT_EQ(30u, bad.m_fetchHeartbeatInterval);
    }

    TEST(TEConnectionUtilsTest, ZeroKeepAliveUsesTheSystemDefaultWithAnInfoLine)
    {
        KelvoTest::RecordingLogger logger;
        const TESettings read = ReadAll({{"TcpKeepaliveTime", "0"}}, &logger);
        EXPECT_EQ(0u, read.m_tcpKeepaliveTime);
        EXPECT_TRUE(KelvoTest::AnyLogContains(logger, "m_tcpKeepaliveTime is 0, will use the system default"));
        // The interval key was not given, so its default is in force and no line about a zero
        // interval may appear. Zero is handled for each of the two values separately.
        EXPECT_FALSE(KelvoTest::AnyLogContains(logger, "m_tcpKeepaliveInterval is 0"));
    }

    TEST(TEConnectionUtilsTest, MaterialisationAndConversionStrategyRows)
    {
        struct Case
        {
            std::vector<std::pair<std::string, std::string>> m_pairs;
            bool m_materialise;
            int m_strategy;
        };
        // Turning on multi-socket fetch also turns on materialisation unless its own key says "0".
        // Materialisation in turn moves the strategy from 0 to 2 when no strategy key is present,
        // while an explicit 1 stays 1. A strategy of 3 is not accepted and leaves 0, whereas 2 is
        // taken as given even without materialisation.
        const std::vector<Case> cases = {
            {{{"EnableMultiSocketFetch", "1"}}, true, 2},
            {{{"EnableMultiSocketFetch", "1"}, {"EnableRowSetMaterializationInFetchThread", "0"}}, false, 0},
            {{{"EnableRowSetMaterializationInFetchThread", "1"}}, true, 2},
            {{{"EnableMultiSocketFetch", "1"}, {"CharacterEncodingConversionStrategy", "1"}}, true, 1},
            {{{"CharacterEncodingConversionStrategy", "3"}}, false, 0},
            {{{"CharacterEncodingConversionStrategy", "2"}}, false, 2},
        };
        for (const Case& c : cases)
        {
            const TESettings read = ReadAll(c.m_pairs);
            // The failure text uses the first and last key of the row, so a row needs at least one
            // pair: front() and back() on an empty vector are undefined.
            EXPECT_EQ(c.m_materialise, read.m_isEnableRowSetMaterializationInFetchThread) << c.m_pairs.front().first;
            EXPECT_EQ(c.m_strategy, read.m_charEncConversionStrategy) << c.m_pairs.back().first;
        }
    }

    TEST(TEConnectionUtilsTest, MultiSocketZerosBecomeDefaultsOnlyWhenSwitchedOn)
    {
        KelvoTest::RecordingLogger logger;
        // With the switch on, zero handlers become 5 and zero rowsets become 10, while the valid
        // timeout of 4 is kept. The replacement is logged with the key, the rejected value and the
        // default.
        const TESettings on = ReadAll({{"EnableMultiSocketFetch", "1"}, {"MaxNumMultiSocketFetchHandlers", "0"},
                                       {"MaxNumMultiSocketFetchRowsetPerOperation", "0"}, {"CleanupTimeout", "4"}},
                                      &logger);
        EXPECT_EQ(5u, on.m_multiSocketFetchSettings.m_maxNumMultiSocketFetchHandlers);
        EXPECT_EQ(10u, on.m_multiSocketFetchSettings.m_maxNumMultiSocketFetchRowsetPerOperation);
        EXPECT_EQ(4u, on.m_multiSocketFetchSettings.m_cleanupTimeout);
        EXPECT_TRUE(KelvoTest::AnyLogContains(
            logger, "The passed in configuration MaxNumMultiSocketFetchHandlers = 0 is out of valid range, changing to "
                    "the default value 5"));

        // Without EnableMultiSocketFetch the other keys of the group are not read: the valid 9
        // does not replace 5, and the timeout stays at 0 even though 4 was given.
        const TESettings off = ReadAll({{"MaxNumMultiSocketFetchHandlers", "9"}, {"CleanupTimeout", "4"}});
        EXPECT_EQ(5u, off.m_multiSocketFetchSettings.m_maxNumMultiSocketFetchHandlers);
        EXPECT_EQ(0u, off.m_multiSocketFetchSettings.m_cleanupTimeout);
    }

    TEST(TEConnectionUtilsTest, TestHookKeysWriteTheWarning)
    {
        KelvoTest::RecordingLogger logger;
        // The list is split at each comma without dropping empty parts, so "a,b,,c" gives four
        // entries with an empty third. The emulation switch is given as "0" to show that the
        // warning depends on the key being present and not on the feature being on.
        const TESettings read = ReadAll({{"ExpectedAuthCookiesForTesting", "a,b,,c"}, {"EnableSslErrorEmulation", "0"}},
                                        &logger);
        EXPECT_EQ((std::vector<std::string>{"a", "b", "", "c"}), read.m_httpSettings.m_expectedAuthCookiesForTesting);
        EXPECT_TRUE(KelvoTest::AnyLogContains(logger, "WARNING !!! The ExpectedAuthCookiesForTesting configuration"));
        EXPECT_TRUE(KelvoTest::AnyLogContains(logger, "WARNING !!! The EnableSslErrorEmulation configuration"));
    }

    // Per-API retry --------------------------------------------------------------------------

    TESettings ReadRetry(const std::vector<std::pair<std::string, std::string>>& in_pairs,
                         KelvoTest::RecordingLogger* in_logger = nullptr)
    {
        TESettings settings;
        // The same set is passed for both name arguments, so tests that go through this helper
        // cannot tell which of the two the reader consults.
        TEConnectionUtils::ReadHttpApiRetrySettings(Settings(in_pairs), settings, DSConnectionSettingProperties(),
                                                    in_logger, ApiNames(), ApiNames());
        return settings;
    }

    TEST(TEConnectionUtilsTest, RetrySwitchedOffReadsNothing)
    {
        // The name "bogus" is not in the set and would raise an error if it were examined, so a
        // quiet return proves that the list is not even checked while EnableHttpApiRetry is
        // absent. The retry count likewise stays at 3 and not 5.
        const TESettings read = ReadRetry({{"MaxNumHttpApiRetries", "5"}, {"RetriableHttpApiNames", "bogus"}});
        EXPECT_FALSE(read.m_httpSettings.m_enableHttpApiRetry);
        EXPECT_EQ(3u, read.m_httpSettings.m_maxNumHttpApiRtries);
        EXPECT_TRUE(read.m_httpSettings.m_retriableHttpApiNames.empty());
        EXPECT_TRUE(read.m_httpSettings.m_retriableHttpStatusCodes.empty());
    }

    TEST(TEConnectionUtilsTest, RetryDefaultsIntervalAndCap)
    {
        KelvoTest::RecordingLogger logger;
        // A count of 1000000 is lowered to the maximum without an error. No names or status codes
        // are given, so the checks below see the defaults: the whole set of API names, and a range
        // of codes that contains 599 but not 401.
        const TESettings read = ReadRetry({{"EnableHttpApiRetry", "1"}, {"MaxNumHttpApiRetries", "1000000"}}, &logger);
        const TEHTTPSettings& http = read.m_httpSettings;
        EXPECT_EQ(TEConnectionUtils::MAX_NUM_HTTP_API_RETRIES, http.m_maxNumHttpApiRtries);
        EXPECT_EQ(-1, http.m_httpApiRetryInterval);
        EXPECT_EQ(ApiNames(), http.m_retriableHttpApiNames);
        // The codes live in a set, so the sum, 197, counts distinct values; a code that belonged
        // to two of the groups would make the size smaller.
        EXPECT_EQ(1u + 1u + 3u + 192u, http.m_retriableHttpStatusCodes.size());
        EXPECT_FALSE(http.m_retriableHttpStatusCodes.count(401));
        EXPECT_TRUE(http.m_retriableHttpStatusCodes.count(599));
        // Either wording is enough, so the message may be rephrased as long as one of the two
        // fragments remains.
        EXPECT_TRUE(KelvoTest::AnyLogContains(logger, "a retried ExecuteStatement") ||
                    KelvoTest::AnyLogContains(logger, "may run twice"));
        // The absent interval goes through the same conversion as a given one. It fails, the
        // interval is -1, and the message shows nothing between the two commas.
        EXPECT_TRUE(KelvoTest::AnyLogContains(
            logger, "Unable to convert the value, , for the HttpApiRetryInterval configuration into a 64-bit integer."));

        // The whole text has to be a number, so "10ms" is refused and not read as 10. A negative
        // value such as -5 ends up as -1, the same result as for unusable text, and a leading plus
        // sign is allowed.
        for (const auto& [text, expected] : std::vector<std::pair<std::string, std::int64_t>>{
                 {"250", 250}, {"-5", -1}, {"10ms", -1}, {"+8", 8}})
        {
            EXPECT_EQ(expected, ReadRetry({{"EnableHttpApiRetry", "1"}, {"HttpApiRetryInterval", text}})
                                    .m_httpSettings.m_httpApiRetryInterval)
                << text;
        }
    }

    TEST(TEConnectionUtilsTest, RetriableApiNames)
    {
        // A hyphen separates the names. The given list replaces the default of all names, so two
        // names in the key leave exactly two in the set.
        const TESettings two = ReadRetry({{"EnableHttpApiRetry", "1"}, {"RetriableHttpApiNames", "ExecuteStatement-FetchResults"}});
        EXPECT_EQ((std::set<std::string>{"ExecuteStatement", "FetchResults"}), two.m_httpSettings.m_retriableHttpApiNames);

        struct Case
        {
            std::string m_value;
            std::string m_key;
            std::vector<std::string> m_parameters;
        };
        // A doubled hyphen leaves an empty name between the two separators, and an empty value
        // counts as one empty name; both raise the empty-name error. Names are matched with their
        // case and are not trimmed, so "executestatement" and " FetchResults" are unknown. The
        // invalid-name error carries the name as typed, space included, followed by the key.
        for (const Case& c : std::vector<Case>{
                 {"ExecuteStatement--FetchResults", "TEEmptyApiCallNameError", {"RetriableHttpApiNames"}},
                 {"", "TEEmptyApiCallNameError", {"RetriableHttpApiNames"}},
                 {"executestatement", "TEInvalidApiCallNameError", {"executestatement", "RetriableHttpApiNames"}},
                 {"OpenSession- FetchResults", "TEInvalidApiCallNameError", {" FetchResults", "RetriableHttpApiNames"}}})
        {
            // The lambda throws away the settings because what matters is the failure.
            // CaptureFailure turns it into plain fields, so that a row which unexpectedly succeeds
            // is reported and the loop goes on.
            const KelvoTest::Failure failure = CaptureFailure(
                [&] { ReadRetry({{"EnableHttpApiRetry", "1"}, {"RetriableHttpApiNames", c.m_value}}); });
            EXPECT_TRUE(failure.m_thrown) << c.m_value;
            EXPECT_EQ(200, failure.m_component);
            EXPECT_EQ(c.m_key, failure.m_keyOrText) << c.m_value;
            EXPECT_EQ(c.m_parameters, failure.m_parameters) << c.m_value;
        }
    }

    // Status emulation ------------------------------------------------------------------------

    TEST(TEConnectionUtilsTest, StatusRanges)
    {
        struct Case
        {
            std::string m_text;
            std::vector<std::uint16_t> m_codes;  // empty: an error
        };
        // A plus sign joins parts and a hyphen spans a range with both ends included, so "500-503"
        // yields four codes. The row ending at 65535 reaches the top of the 16-bit type, where a
        // 16-bit loop counter would wrap to 0 and never pass the end. Reversed ranges, two
        // hyphens, spaces, letters, numbers above 65535 and empty parts are all errors.
        for (const Case& c : std::vector<Case>{{"503+429", {429, 503}},
                                               {"500-503", {500, 501, 502, 503}},
                                               {"65534-65535", {65534, 65535}},
                                               {"7", {7}},
                                               {"503-500", {}},
                                               {"1-2-3", {}},
                                               {"", {}},
                                               {"4x", {}},
                                               {" 400", {}},
                                               {"70000", {}},
                                               {"400++401", {}}})
        {
            // The set is created anew for each row, because the parser fills a set owned by the
            // caller and codes from one row would otherwise show up in the next.
            std::set<std::uint16_t> codes;
            const KelvoTest::Failure failure =
                CaptureFailure([&] { TEConnectionUtils::ParseHttpStatusRanges(c.m_text, codes, nullptr); });
            if (c.m_codes.empty())
            {
                EXPECT_TRUE(failure.m_thrown) << c.m_text;
                EXPECT_EQ("TEStatusRangesParsingError", failure.m_keyOrText) << c.m_text;
            }
            else
            {
                EXPECT_FALSE(failure.m_thrown) << c.m_text;
                // A set iterates in ascending order, so the expected codes must be listed
                // ascending too: "503+429" is expected as 429, 503.
                EXPECT_EQ(c.m_codes, std::vector<std::uint16_t>(codes.begin(), codes.end())) << c.m_text;
            }
        }
    }

    // Starts from fresh settings, so the counters inside the emulation entries begin at zero use
    // for each call. Mistakes in the value surface as exceptions and not as return values.
    TESettings ReadEmulation(const std::vector<std::pair<std::string, std::string>>& in_pairs)
    {
        TESettings settings;
        TEConnectionUtils::ReadHttpApiRetryEmulationTestSettings(Settings(in_pairs), settings,
                                                                 DSConnectionSettingProperties(), ApiNames(), ApiNames(),
                                                                 nullptr);
        return settings;
    }

    TEST(TEConnectionUtilsTest, EmulationSettingsParseAndApplyInCycles)
    {
        // Commas separate the entries and colons the fields: names, count, status and an optional
        // send flag. Spaces around an entry are dropped. The first entry has no flag and is still
        // sent to the server, whereas the second turns sending off with its 0.
        TESettings settings = ReadEmulation({{"EnableHttpApiRetryEmulationTest", "1"},
                                             {"HttpApiRetryEmulationTestSettings", "  ExecuteStatement:2:503 , GetInfo:1:429:0"}});
        TEHTTPSettings& http = settings.m_httpSettings;
        EXPECT_TRUE(http.m_emulatedHttpStatus.m_isConfigured);
        // The pointer leads into the entry stored in the settings, so the repeated calls below
        // advance one shared counter. It is valid as long as that settings object lives and its
        // entries are not rebuilt.
        TEHttpApiRetryEmulationTestSetting* execute = http.m_httpApiRetryEmulationTestSettings.GetEmulationSetting("ExecuteStatement");
        ASSERT_NE(nullptr, execute);
        EXPECT_TRUE(execute->m_isSendToServer);
        EXPECT_FALSE(http.m_httpApiRetryEmulationTestSettings.GetEmulationSetting("GetInfo")->m_isSendToServer);
        std::vector<std::string> lines;
        for (int i = 0; i < 6; ++i)
        {
            // With a count of 2, two calls get the emulated status, the third passes through, and
            // then the cycle starts again. Six calls therefore show two full cycles: 503, 503,
            // none, 503, 503, none. The status line is read just when m_isApplied is true; "-"
            // marks a call that passed.
            execute->ApplyEmulationSettings(http.m_emulatedHttpStatus);
            lines.push_back(http.m_emulatedHttpStatus.m_isApplied ? http.m_emulatedHttpStatus.m_statusLine : "-");
        }
        EXPECT_EQ((std::vector<std::string>{"HTTP/1.1 503 TEST", "HTTP/1.1 503 TEST", "-", "HTTP/1.1 503 TEST",
                                            "HTTP/1.1 503 TEST", "-"}),
                  lines);
    }

    TEST(TEConnectionUtilsTest, EmulationForAllCalls)
    {
        // The word ALL is accepted in any case and expands to one entry per known name. Here a
        // missing send flag means not sent, unlike the ExecuteStatement entry in the previous
        // test, so the three rows pin the default as well as the "1" and "TRUE" spellings.
        for (const auto& [value, sendToServer] : std::vector<std::pair<std::string, bool>>{
                 {"ALL:1:429", false}, {"all:1:429:1", true}, {"ALL:1:429:TRUE", true}})
        {
            TESettings settings =
                ReadEmulation({{"EnableHttpApiRetryEmulationTest", "1"}, {"HttpApiRetryEmulationTestSettings", value}});
            const auto& all = settings.m_httpSettings.m_httpApiRetryEmulationTestSettings.m_settings;
            // The count is the size of ApiNames(). It is asserted first because the loop below
            // would pass without checking anything if the map were empty.
            ASSERT_EQ(21u, all.size()) << value;
            for (const auto& entry : all)
            {
                EXPECT_EQ(sendToServer, entry.second.m_isSendToServer) << value << " " << entry.first;
            }
        }
    }

    TEST(TEConnectionUtilsTest, EmulationErrors)
    {
        struct Case
        {
            std::vector<std::pair<std::string, std::string>> m_pairs;
            std::string m_key;
            std::string m_textStart;
        };
        const std::string on = "EnableHttpApiRetryEmulationTest";
        const std::string value = "HttpApiRetryEmulationTestSettings";
        // The switch and the value must come together: each one alone is an error, and so is a
        // value of blanks. Fields are not trimmed although entries are, hence ' 1' fails. ALL
        // cannot be combined with another entry, and the message depends on which comes first. The
        // name field may join names with hyphens and the status field follows the range rules, so
        // mistakes there raise the keys of those parsers.
        for (const Case& c : std::vector<Case>{
                 {{{value, "GetInfo:1:429"}}, "TETestError", "The HttpApiRetryEmulationTestSettings is passed in"},
                 {{{on, "1"}}, "TETestError", "The EnableHttpApiRetryEmulationTest is enabled"},
                 {{{on, "1"}, {value, "   "}}, "TETestError", "The value of HttpApiRetryEmulationTestSettings does not"},
                 {{{on, "1"}, {value, "GetInfo:1"}}, "TETestError",
                  "The expected number of components in an emulation setting is 3 to 4 but the actual number of "
                  "components is 2."},
                 {{{on, "1"}, {value, "GetInfo:1:2:3:4"}}, "TETestError", "The expected number of components"},
                 {{{on, "1"}, {value, "GetInfo: 1:429"}}, "TETestError", "Unable to convert the emulation count string ' 1'"},
                 {{{on, "1"}, {value, "GetInfo:1:429:yes"}}, "TETestError", "Unable to convert the send to server string 'yes'"},
                 {{{on, "1"}, {value, "ALL:1:429,GetInfo:1:429"}}, "TETestError", "There are more than one emulation"},
                 {{{on, "1"}, {value, "GetInfo:1:429,ALL:1:429"}}, "TETestError", "If emulation test settings"},
                 {{{on, "1"}, {value, "ALL:1:429,ALL:1:429"}}, "TETestError", "If emulation test settings"},
                 {{{on, "1"}, {value, "Bogus:1:429"}}, "TETestError", "The API call name \"Bogus\" passed in is not valid."},
                 {{{on, "1"}, {value, "GetInfo--OpenSession:1:429"}}, "TEEmptyApiCallNameError", ""},
                 {{{on, "1"}, {value, "GetInfo:1:600-500"}}, "TEStatusRangesParsingError", "The second number"}})
        {
            const KelvoTest::Failure failure = CaptureFailure([&] { ReadEmulation(c.m_pairs); });
            ASSERT_TRUE(failure.m_thrown) << c.m_textStart;
            EXPECT_EQ(c.m_key, failure.m_keyOrText) << c.m_textStart;
            // An empty start means that just the message key is compared, because that error
            // carries other parameters than one free text.
            if (!c.m_textStart.empty())
            {
                ASSERT_EQ(1u, failure.m_parameters.size());
                // A position of 0 means the message begins with the expected words, which leaves
                // its ending free. The size is asserted before this so that the index is valid.
                EXPECT_EQ(0u, failure.m_parameters[0].find(c.m_textStart)) << failure.m_parameters[0];
            }
        }
    }

    // SAML, server-side properties, user agent, Retry-After ----------------------------------------

    TEST(TEConnectionUtilsTest, SamlSettings)
    {
        TESettings settings;
        KelvoTest::RecordingLogger logger;
        // The last argument names a key chosen by the caller, and its value lands in
        // m_extraSamlFlag. The timeout accepts a negative number and keeps -3 as it is, while the
        // port is unsigned.
        TEConnectionUtils::ReadSAMLSettings(Settings({{"SSOWebServerPort", "8443"}, {"SSOTestingAllowNonSSL", "1"},
                                                      {"SSOWebServerTimeout", "-3"}, {"MyFlag", "true"}}),
                                            settings, DSConnectionSettingProperties(), true, {"ExecuteStatement"}, &logger,
                                            "MyFlag");
        EXPECT_EQ(8443u, settings.m_samlSettings.m_ssoWebServerPort);
        EXPECT_EQ(-3, settings.m_samlSettings.m_ssoWebServerTimeout);
        EXPECT_TRUE(settings.m_samlSettings.m_ssoTestingAllowNonSSL);
        EXPECT_TRUE(settings.m_samlSettings.m_extraSamlFlag);
        EXPECT_EQ(std::set<std::string>{"ExecuteStatement"}, settings.m_samlSettings.m_apiCallsToRetryOnTokenExpired);
        EXPECT_TRUE(KelvoTest::AnyLogContains(logger, "WARNING !!! The SSOTestingAllowNonSSL configuration"));

        // The second read goes into the same settings. With retry on expired tokens switched off,
        // the set from the first read is left as it was and is not emptied. The extra flag behaves
        // differently: an empty key name resets it from true to false.
        TEConnectionUtils::ReadSAMLSettings(Settings({{"SSOEnableNonIdempotentApiCallRetryOnTokenExpired", "0"}}),
                                            settings, DSConnectionSettingProperties(), true, {}, nullptr, "");
        EXPECT_EQ(std::set<std::string>{"ExecuteStatement"}, settings.m_samlSettings.m_apiCallsToRetryOnTokenExpired);
        EXPECT_FALSE(settings.m_samlSettings.m_extraSamlFlag);
    }

    // Keeps just the property map, which is copied out of the local settings before they are
    // destroyed.
    std::map<std::string, std::string> ReadSsp(const std::vector<std::pair<std::string, std::string>>& in_pairs)
    {
        TESettings settings;
        TEConnectionUtils::ReadSspSettings(Settings(in_pairs), DSConnectionSettingProperties(), nullptr, settings);
        return settings.m_serverSideProperties;
    }

    TEST(TEConnectionUtilsTest, ServerSideProperties)
    {
        using Map = std::map<std::string, std::string>;
        // The SSP_ prefix is removed and the rest becomes the name.
        EXPECT_EQ((Map{{"foo", "1"}}), ReadSsp({{"SSP_foo", "1"}}));
        // When lower and upper case are both requested, lower case wins, so "Foo" becomes "foo";
        // with the upper-case key alone it becomes "FOO".
        EXPECT_EQ((Map{{"foo", "1"}}), ReadSsp({{"SSP_Foo", "1"}, {"LCaseSspKeyName", "1"}, {"UCaseSspKeyName", "1"}}));
        EXPECT_EQ((Map{{"FOO", "1"}}), ReadSsp({{"SSP_Foo", "1"}, {"UCaseSspKeyName", "1"}}));
        EXPECT_EQ((Map{{"BDS_x", "1"}}), ReadSsp({{"SSP_BDS_x", "1"}}));
        // A name that starts with BDS_ may be given with or without the SSP_ prefix. Both forms
        // end up under one name, and the value of the bare form, 2, replaces the prefixed 1.
        EXPECT_EQ((Map{{"BDS_x", "2"}}), ReadSsp({{"SSP_BDS_x", "1"}, {"BDS_x", "2"}}));
        // With that handling off, the bare BDS_x is ignored, so the value is 1 again, and the
        // prefixed one is an ordinary property whose name follows the lower-case request.
        EXPECT_EQ((Map{{"bds_x", "1"}}),
                  ReadSsp({{"SSP_BDS_x", "1"}, {"BDS_x", "2"}, {"EnableBdsSspHandling", "0"}, {"LCaseSspKeyName", "1"}}));
        // The prefix itself is matched without regard to case, while the remaining name keeps the
        // case it was typed in.
        EXPECT_EQ((Map{{"foo", "1"}, {"bds_x", "3"}}), ReadSsp({{"ssp_foo", "1"}, {"ssp_bds_x", "3"}}));
    }

    TEST(TEConnectionUtilsTest, PropertySecretsADataSourceStoresEncryptedAreReadDecrypted)
    {
        using Map = std::map<std::string, std::string>;
        std::string stored;
        // The stored form is produced during the test with the settings used for stored passwords,
        // so the readers have to undo exactly that and no fixed cipher text needs to be kept in
        // step.
        Kelvo::DriverSupport::DSCryptoUtils::EncryptValue(
            "s3cr3t", stored, Kelvo::DriverSupport::DSEncryptionSettings::ForStoredPasswords(), false);
        struct Case
        {
            const char* m_name;
            std::vector<std::pair<std::string, std::string>> m_pairs;
            Map m_serverSide;
            Map m_headers;
        };
        // Each row goes to both readers, and each picks out its own prefix. A clear value beats
        // the encrypted one for the same name, and the requested case applies to names found
        // behind the encrypted prefix too. A key that is nothing but the prefix has no name and
        // adds no entry.
        const Case cases[] = {
            {"stored encrypted", {{"Encrypted_SSP_fs.s3a.secret.key", stored}, {"Encrypted_http.header.X-Token", stored}},
             {{"fs.s3a.secret.key", "s3cr3t"}}, {{"X-Token", "s3cr3t"}}},
            {"the clear value wins",
             {{"Encrypted_SSP_fs.s3a.secret.key", stored}, {"SSP_fs.s3a.secret.key", "clear"},
              {"Encrypted_http.header.X-Token", stored}, {"http.header.X-Token", "clear"}},
             {{"fs.s3a.secret.key", "clear"}}, {{"X-Token", "clear"}}},
            {"the server-side name in the case asked", {{"Encrypted_SSP_Fs.Key", stored}, {"LCaseSspKeyName", "1"}},
             {{"fs.key", "s3cr3t"}}, {}},
            {"no property behind the prefix", {{"Encrypted_SSP_", stored}, {"Encrypted_http.header.", stored}}, {}, {}},
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.m_name);
            EXPECT_EQ(c.m_serverSide, ReadSsp(c.m_pairs));
            TESettings settings;
            TEConnectionUtils::ReadCustomHttpHeaders(Settings(c.m_pairs), settings, false);
            EXPECT_EQ(c.m_headers, settings.m_customHttpHeaders);
        }
        // A value that cannot be decrypted stops the read with an exception; it is neither skipped
        // nor passed on as the property's value.
        EXPECT_THROW(ReadSsp({{"Encrypted_SSP_x.secret", "00ff"}}), Kelvo::Support::ErrorException);
    }

    TEST(TEConnectionUtilsTest, HttpRetryAfterSettings)
    {
        struct Case
        {
            std::vector<std::pair<std::string, std::string>> m_pairs;
            // Each row looks at different members, so it brings its own check instead of a full
            // set of expected values.
            std::function<void(const TEHTTPSettings&)> m_check;
        };
        const std::int32_t statuses[] = {429, 503, 500};
        // Any value below -1 for DefaultRetryAfterVal is expected to end as -1, which the -5 row
        // shows; -1 itself is accepted unchanged.
        const std::vector<Case> cases = {
            {{{"DefaultRetryAfterVal", "-5"}}, [](const TEHTTPSettings& s) { EXPECT_EQ(-1, s.m_defaultRetryAfterVal); }},
            {{{"DefaultRetryAfterVal", "-1"}}, [](const TEHTTPSettings& s) { EXPECT_EQ(-1, s.m_defaultRetryAfterVal); }},
            {{{"RateLimitRetry", "0"}, {"RateLimitRetryTimeout", "5"}, {"TemporarilyUnavailableRetryTimeout", "6"}},
             [](const TEHTTPSettings& s) {
                 // Switching off retry for 429 also means that its timeout key is not read: 5 is
                 // given, yet 120 remains. The settings are kept per status, so 503, whose switch
                 // is absent, still takes its 6.
                 EXPECT_FALSE(s.m_retryAfterSettings.at(429).m_isRetryEnabled);
                 EXPECT_EQ(120u, s.m_retryAfterSettings.at(429).m_retryTimeout);
                 EXPECT_EQ(6u, s.m_retryAfterSettings.at(503).m_retryTimeout);
             }},
            {{{"EnableRetryWithoutRetryAfterHeader", "0"}},
             [](const TEHTTPSettings& s) { EXPECT_TRUE(s.m_httpRespCodesAllowingDefaultRetryAfterVal.empty()); }},
            {{{"EnableRetryWithoutRetryAfterHeader", "1"}, {"HttpRespCodesAllowingDefaultRetryAfterVal", "429,503"}},
             [](const TEHTTPSettings& s) {
                 // The preset already contains 503, so this row proves that 429 was read but
                 // cannot tell a replaced set from an extended one.
                 EXPECT_EQ((std::set<std::uint32_t>{429, 503}), s.m_httpRespCodesAllowingDefaultRetryAfterVal);
             }},
            {{{"ApiCallsAllowingDefaultRetryAfterVal", " GetInfo ,\tFetchResults "}},
             [](const TEHTTPSettings& s) {
                 // Spaces and tabs around the names are dropped. The preset GetOperationStatus is
                 // gone afterwards, so a given list replaces the earlier one and is not added to
                 // it.
                 EXPECT_EQ((std::set<std::string>{"GetInfo", "FetchResults"}), s.m_apiCallsAllowingDefaultRetryAfterVal);
             }},
            {{{"EmulatedHttpRespCode", "5030"}, {"EmulateNoRetryAfter", "1"}},
             [](const TEHTTPSettings& s) {
                 // A code of four digits is ignored without an error and leaves the text empty.
                 // The companion switch is still read because the key is present; the next row
                 // leaves that key out, and then the switch has no effect.
                 EXPECT_EQ("", s.m_emulatedHttpRespCode);
                 EXPECT_TRUE(s.m_emulateNoRetryAfter);
             }},
            {{{"EmulateNoRetryAfter", "1"}}, [](const TEHTTPSettings& s) { EXPECT_FALSE(s.m_emulateNoRetryAfter); }},
        };
        for (const Case& c : cases)
        {
            TEHTTPSettings http;
            // Both sets are filled before the read, as a caller with its own defaults would do.
            // Without these entries the checks could not tell a cleared or replaced set from one
            // that was empty all along.
            http.m_apiCallsAllowingDefaultRetryAfterVal.insert("GetOperationStatus");
            http.m_httpRespCodesAllowingDefaultRetryAfterVal.insert(503);
            Kelvo::DSI::DSIConnSettingResponseMap response;
            TEConnectionUtils::ReadHTTPRetrySettings(Settings(c.m_pairs), response, http, nullptr,
                                                     DSConnectionSettingProperties(), statuses, 3);
            SCOPED_TRACE(c.m_pairs.front().first);
            c.m_check(http);
        }

        TEHTTPSettings http;
        Kelvo::DSI::DSIConnSettingResponseMap response;
        // Letters inside the emulated code raise an error, unlike the four digits above. The
        // status count is 0 here and in the next call, so no retry settings per status are read
        // and the exception comes from the key under test.
        EXPECT_THROW(TEConnectionUtils::ReadHTTPRetrySettings(Settings({{"EmulatedHttpRespCode", "5x3"}}), response, http,
                                                              nullptr, DSConnectionSettingProperties(), statuses, 0),
                     Kelvo::Support::ErrorException);
        EXPECT_THROW(TEConnectionUtils::ReadHTTPRetrySettings(
                         Settings({{"EnableRetryWithoutRetryAfterHeader", "1"},
                                   {"HttpRespCodesAllowingDefaultRetryAfterVal", "429,x"}}),
                         response, http, nullptr, DSConnectionSettingProperties(), statuses, 0),
                     Kelvo::Support::ErrorException);
    }

    TEST(TEConnectionUtilsTest, OptionalKeysAreDeclaredWhenAbsent)
    {
        // One response map collects the keys from both calls below, so the comparison at the end
        // covers the two readers together.
        Kelvo::DSI::DSIConnSettingResponseMap response;
        TEConnectionUtils::UpdateConnectionSettings(Settings({{"LCaseSspKeyName", "1"}}), response, nullptr,
                                                    DSConnectionSettingProperties());
        const std::int32_t statuses[] = {503, 500};
        TEHTTPSettings http;
        KelvoTest::RecordingLogger logger;
        // TemporarilyUnavailableRetry is present with an empty value and so is not declared; its
        // timeout is absent and is. The status 500 has no keys of its own, which produces the log
        // line checked at the end and no exception. Nothing is declared for 429 because it is not
        // in the list.
        TEConnectionUtils::ReadHTTPRetrySettings(Settings({{"TemporarilyUnavailableRetry", ""}}), response, http, &logger,
                                                 DSConnectionSettingProperties(), statuses, 2);
        std::set<std::string> declared;
        for (const auto& entry : response)
        {
            declared.insert(entry.first.GetAsUTF8());
        }
        // The comparison is for the exact set, so a newly declared optional key has to be added
        // here. LCaseSspKeyName is missing from it because the first call was given that key.
        EXPECT_EQ((std::set<std::string>{"KrbSpnRdns", "ApplySSPWithQueries", "UCaseSspKeyName", "EnableSamlCookieCaching",
                                         "TemporarilyUnavailableRetryTimeout"}),
                  declared);
        EXPECT_TRUE(KelvoTest::AnyLogContains(logger,
                                              "Attempting to read settings into an unsupported HTTP retry after response (500)"));
    }

    TEST(TEConnectionUtilsTest, SamlFlowNames)
    {
        EXPECT_EQ("browser", TEConnectionUtils::SAMLAuthFlowToString(0).GetAsUTF8());
        EXPECT_EQ("token", TEConnectionUtils::SAMLAuthFlowToString(1).GetAsUTF8());
        // A number outside 0 and 1 raises an error that carries the number as text, so there is no
        // fallback name for an unknown flow.
        const KelvoTest::Failure failure = CaptureFailure([] { TEConnectionUtils::SAMLAuthFlowToString(2); });
        EXPECT_EQ("TEInvalidSAMLAuthFlow", failure.m_keyOrText);
        EXPECT_EQ(std::vector<std::string>{"2"}, failure.m_parameters);
        EXPECT_STREQ("GSSAPI", SaslMechanismNames[0]);
    }

    /// The product store and the driver-wide values load once per process: these cases run
    /// in a child process with their own sources.
    TEST(TEConnectionUtilsTest, HeadersAndUserAgentWithDriverWideValues)
    {
        KelvoTest::RunInOwnProcess([] {
            // The order matters: the settings file is written into the folder owned by hives, and
            // both sources have to be in place before the first read, since later changes would
            // not be seen. The scoped objects must also live until the last read in this block.
            const KelvoTest::ScopedHives hives;
            const KelvoTest::ScopedProductFile product(KelvoTest::EncryptProductText(
                "<p><driver-name>Drv Name</driver-name><vendor-name>Vend</vendor-name></p>"));
            const std::filesystem::path ini =
                hives.Folder().Write("drv.ini", "[Driver]\nhttp.header.X-BOTH=dw\nhttp.header.X-DW=dw\n");
            Kelvo::DriverSupport::DSProductSettings::Initialize(product.Name(), Kelvo::Support::kelvo_wstring(u"Drv Name"),
                                                                Kelvo::Support::kelvo_wstring(u"2.5"), nullptr,
                                                                Kelvo::Support::kelvo_wstring(u"Vend"));
            Kelvo::Support::KelvoSettingReader::SetSettingsFileName(
                Kelvo::Support::kelvo_wstring::CreateFromUTF8(ini.string()));

            // One header is given here and in the driver-wide file, one just here with the prefix
            // in another case, and one has no name behind the prefix and must not appear in the
            // result.
            const auto connection = Settings({{"http.header.X-BOTH", "conn"}, {"Http.Header.X-Conn", "c"}, {"http.header.", "x"}});
            // The flag decides just the header that both sources define. X-Conn and X-DW come from
            // one source each and are present in both rounds.
            for (const bool driverWideWins : {false, true})
            {
                TESettings settings;
                TEConnectionUtils::ReadCustomHttpHeaders(connection, settings, driverWideWins);
                EXPECT_EQ((std::map<std::string, std::string>{
                              {"X-BOTH", driverWideWins ? "dw" : "conn"}, {"X-Conn", "c"}, {"X-DW", "dw"}}),
                          settings.m_customHttpHeaders);
            }

            const std::string base = TEConnectionUtils::GetThriftUserAgentBase();
            // The space is taken out of the driver name, so "Drv Name" and version 2.5 give
            // "DrvName/2.5". The base is asked from the code under test, which keeps the
            // expectations independent of its exact text.
            const std::string product_ = "DrvName/2.5 " + base;
            struct Case
            {
                std::vector<std::pair<std::string, std::string>> m_pairs;
                std::string m_preset;
                std::string m_expected;
            };
            // The legacy form leaves out the product and joins a preset with a semicolon; the
            // normal form appends one entry after a space. For that entry a preset beats
            // UserAgentEntry, which in turn beats the application name. That name is not among the
            // inputs of its row, so a test program called something else would need a different
            // expectation.
            for (const Case& c : std::vector<Case>{
                     {{{"UseLegacyUserAgent", "1"}}, "", base},
                     {{{"UseLegacyUserAgent", "1"}}, "old", base + ";old"},
                     {{}, "", product_},
                     {{{"UseAppNameAsDefaultUserAgentEntry", "1"}}, "", product_ + " test_shared-thriftextension_Source_Utils"},
                     {{{"UseAppNameAsDefaultUserAgentEntry", "1"}, {"UserAgentEntry", "tool/1.0"}}, "", product_ + " tool/1.0"},
                     {{{"UserAgentEntry", "tool/1.0"}}, "old", product_ + " old"}})
            {
                TESettings settings;
                // The member is input and output at once: the reader takes the preset from it and
                // then stores the complete text in its place. Calling it twice on one object would
                // therefore treat the first result as a preset.
                settings.m_httpUserAgent = c.m_preset;
                TEConnectionUtils::ReadUserAgentSettings(Settings(c.m_pairs), settings, nullptr,
                                                         DSConnectionSettingProperties());
                EXPECT_EQ(c.m_expected, settings.m_httpUserAgent);
            }
        });
    }
}
