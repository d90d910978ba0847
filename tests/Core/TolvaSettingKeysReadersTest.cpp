// Every row of the connection key table through every reader of the connection: the connect
// flow and the negotiation ask for each key the row gives the driver's readers and for no
// other, the negotiation offers each key where its row says, and the log masks every secret.
// A failure names the row.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "Core/TolvaConnectKeyReader.h"
#include "Core/TolvaCoreTestSupport.h"
#include "ServiceTestServer/ServiceTestServer.h"
#include "DriverCommon/TolvaSettingKeys.h"
#include "HiveClient/TolvaHiveClientFactory.h"
#include "Support/ErrorException.h"
#include "Support/PlatformAbstraction/SettingSecrets.h"
#include "Support/Variant.h"
#include "Utils/TolvaUtils.h"
#include "shared-driversupport/Source/Core/DSSSLSettings.h"
#include "shared-hadoop-driveroauthsupport/Source/OAuthSettings.h"

namespace
{
    using Kelvo::DSI::DSIConnSettingRequestMap;
    using Kelvo::DSI::DSIConnSettingResponseMap;
    using Kelvo::Support::kelvo_wstring;
    using Kelvo::Tolva::GetTolvaSettingKeys;
    using Kelvo::Tolva::TolvaSettingKey;
    using Kelvo::Tolva::TolvaSettingLog;
    using Kelvo::Tolva::TolvaSettingOffer;
    using Kelvo::Tolva::TolvaSettingReader;
    using Kelvo::Tolva::TolvaSettingType;

    using KeyValues = std::vector<std::pair<std::u16string, std::u16string>>;

    // Later pairs win: assigning through the index operator replaces an earlier value for the same
    // key. The callers that put defaults in front of a road's keys rely on this.
    DSIConnSettingRequestMap RequestOf(const KeyValues& in_keys)
    {
        DSIConnSettingRequestMap settings;
        for (const auto& [key, value] : in_keys)
        {
            settings[kelvo_wstring(key.c_str())] = Kelvo::Support::Variant(kelvo_wstring(value.c_str()));
        }
        return settings;
    }

    /// The negotiation, then the connect, as the ODBC layer runs them; a refusal on the way
    /// ends the attempt (the keys asked for until then stay asked).
    DSIConnSettingResponseMap NegotiateAndConnect(Kelvo::Tolva::TolvaConnection& io_connection,
                                                  const KeyValues& in_keys)
    {
        const DSIConnSettingRequestMap settings = RequestOf(in_keys);
        DSIConnSettingResponseMap response;
        try
        {
            // Both steps get the same request, and the negotiation comes first. If it throws, the
            // connect is skipped and the response keeps what was filled in so far. Only
            // ErrorException is absorbed; another exception type still reaches the test.
            io_connection.UpdateConnectionSettings(settings, response);
            io_connection.Connect(settings);
        }
        catch (const Kelvo::Support::ErrorException&)
        {
        }
        return response;
    }

    /// The roads through the connect flow: each mechanism, transport, discovery mode and
    /// server generation, and the test hooks (allowed by the driver-wide settings).
    const std::vector<KeyValues>& ConnectRoads()
    {
        // Each entry is one connection attempt, and the empty one runs on defaults alone. A key
        // read only inside a branch counts as asked for only if some road enters that branch, so a
        // new branch in the connect flow needs a road here or the reader test reports its keys.
        // Built once, on the first call, so the returned reference stays valid.
        static const std::vector<KeyValues> roads{
            {},
            {{u"AuthMech", u"0"}, {u"ThriftTransport", u"0"}},
            {{u"AuthMech", u"1"}, {u"ThriftTransport", u"1"}},
            {{u"AuthMech", u"1"}, {u"ThriftTransport", u"2"}, {u"SSL", u"1"}},
            {{u"AuthMech", u"2"}, {u"UID", u"u"}},
            {{u"AuthMech", u"3"}, {u"UID", u"u"}, {u"PWD", u"p"}, {u"SSL", u"1"}},
            {{u"AuthMech", u"3"}, {u"UID", u"u"}, {u"EncryptedPWD", u"x"}},
            {{u"AuthMech", u"3"}, {u"ThriftTransport", u"2"}, {u"UID", u"token"}, {u"PWD", u"p"}},
            {{u"AuthMech", u"6"}, {u"UID", u"u"}, {u"PWD", u"p"}, {u"SSL", u"1"}},
            {{u"AuthMech", u"11"}, {u"SSL", u"1"}, {u"Auth_Flow", u"0"}, {u"EnableOIDCDiscovery", u"1"}},
            {{u"AuthMech", u"11"}, {u"SSL", u"1"}, {u"Auth_Flow", u"1"}, {u"Auth_Client_ID", u"c"}},
            {{u"AuthMech", u"11"}, {u"SSL", u"1"}, {u"Auth_Flow", u"1"}, {u"UseJWTAssertion", u"1"}},
            {{u"AuthMech", u"11"}, {u"SSL", u"1"}, {u"Auth_Flow", u"2"}},
            {{u"AuthMech", u"11"}, {u"SSL", u"1"}, {u"Auth_Flow", u"3"}},
            {{u"AuthMech", u"12"}, {u"SSL", u"1"}, {u"EnableSamlCookieCaching", u"1"}},
            {{u"Auth_Type", u"OAuth_2.0"}, {u"SSL", u"1"}},
            {{u"SparkServerType", u"2"}, {u"ServiceDiscoveryMode", u"ZooKeeper"}, {u"ZKNamespace", u"hs2"}},
            {{u"SparkServerType", u"2"}, {u"ServiceDiscoveryMode", u"ZooKeeper"}, {u"ZKNamespace", u"hs2"},
             {u"ZKEnableEmulation", u"1"}},
            {{u"SparkServerType", u"2"}, {u"ServiceDiscoveryMode", u"AOSS"}, {u"AOSS_AuthMech", u"3"}},
            {{u"SparkServerType", u"1"}},
            {{u"SparkServerType", u"2"}},
            {{u"SparkServerType", u"4"}, {u"OCIRegion", u"r-1"}},
            {{u"EnableErrorEmulation", u"1"}, {u"FetchErrEmulationInfo", u"5:1:7"},
             {u"InsertStmtTTransportExceptionAtExecuteStatement", u"1"}, {u"ApiCallForSqlStateEmulation", u"OpenSession"},
             {u"EmulatedSqlState", u"08S01"}},
            {{u"EnableStragglerDownloadEmulation", u"1"}, {u"EnableDirectResults", u"1"},
             {u"EnableConnectionWarningTest", u"1"}},
            {{u"EnableQueryCancellationTest", u"1"}, {u"TestOpenSessionReqMaxClientProtocolVer", u"1"},
             {u"EnableOAuthConfigValueTest", u"1"}},
            {{u"EnableArrow", u"0"}},
        };
        return roads;
    }

    /// The roads through the readers that need a server's answers.
    const std::vector<KeyValues>& ServerRoads()
    {
        // Kept short, because each road here runs a whole connect against the test server. The
        // empty road covers the defaults; the others turn on asynchronous execution and a socket
        // timeout that applies after the connect.
        static const std::vector<KeyValues> roads{
            {},
            {{u"EnableAsyncExec", u"1"}},
            {{u"SocketTimeoutAfterConnected", u"1"}, {u"SocketTimeout", u"30"}},
        };
        return roads;
    }

    /// A product with telemetry and both discovery modes, so that their keys are read.
    constexpr const char* EVERY_ROAD_PRODUCT =
        "<EnableTelemetryFeature>1</EnableTelemetryFeature>"
        "<supported-service-discovery-modes>ZooKeeper,AOSS</supported-service-discovery-modes>";

    KeyValues WithHost(const KeyValues& in_keys)
    {
        // Host and port go in front, so a road that names either of them overrides it. The .test
        // ending is reserved for testing and names no public host.
        KeyValues keys{{u"Host", u"db.example.test"}, {u"Port", u"10000"}};
        keys.insert(keys.end(), in_keys.begin(), in_keys.end());
        return keys;
    }

    TEST(SettingKeysReadersTest, EverySpellingHasOneRowAndEveryEncryptedFormItsOwn)
    {
        const auto rows = GetTolvaSettingKeys();
        // Maps each lowered spelling to the row that claimed it first.
        std::map<std::string, std::string> owners;
        const auto lower = [](std::string in_text) {
            for (char& c : in_text)
            {
                // The cast to unsigned char is needed because std::tolower is undefined for
                // negative values other than EOF, which a plain char may hold.
                c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            }
            return in_text;
        };
        for (const TolvaSettingKey* const key : rows)
        {
            SCOPED_TRACE(key->Utf8Name());
            for (const std::span<const char16_t* const> names : {std::span<const char16_t* const>(&key->m_name, 1),
                                                                  key->m_aliases, key->m_clientCredentialsAliases})
            {
                for (const char16_t* const name : names)
                {
                    const std::string spelling = lower(kelvo_wstring(name).GetAsUTF8());
                    // Compares pointers, not text: only the first of the three spans hands out
                    // m_name itself, so whatever else comes by is an alias.
                    const bool alias = (name != key->m_name);
                    // A client-credentials alias may be another row's key (UID, PWD).
                    if (alias && (names.data() == key->m_clientCredentialsAliases.data()))
                    {
                        continue;
                    }
                    // An insertion that meets an existing entry leaves it alone and returns it, so
                    // the message can name the earlier owner. Because spellings are lowered, a row
                    // that lists its own name again in other capitals fails here too.
                    const auto [found, added] = owners.emplace(spelling, key->Utf8Name());
                    EXPECT_TRUE(added) << spelling << " is also " << found->second << "'s";
                }
            }
            if (nullptr != key->m_encryptedKey)
            {
                // A row with an encrypted form must be secret, and the encrypted form must have a
                // row that is secret as well; otherwise one of the two could be logged in clear.
                EXPECT_TRUE(key->IsSecret());
                const std::string encrypted = kelvo_wstring(key->m_encryptedKey).GetAsUTF8();
                bool hasRow = false;
                for (const TolvaSettingKey* const other : rows)
                {
                    // Compared with its capitals, unlike the spellings above, so the encrypted
                    // name has to be written just as its row writes it.
                    if (other->Utf8Name() == encrypted)
                    {
                        hasRow = true;
                        EXPECT_TRUE(other->IsSecret()) << encrypted;
                    }
                }
                EXPECT_TRUE(hasRow) << encrypted;
            }
        }
        // Strictly ascending by lowered name, which also rules out two equal names. Lowering
        // matters for the order: '_' sorts before small letters but after capitals, so Auth_Flow
        // must stand before AuthMech, while a plain comparison would put it after. Starting at 1
        // keeps index - 1 in range, also for an empty table.
        for (std::size_t index = 1; index < rows.size(); ++index)
        {
            EXPECT_LT(lower(rows[index - 1]->Utf8Name()), lower(rows[index]->Utf8Name()));
        }
    }

    /// The lines of the support libraries' and DriverCommon's sources that read a connection
    /// key by a literal (a reader or a settings map given u"..."; the product settings are
    /// no connection keys), or spell a key that has a row anywhere but in the key lists:
    /// either reads a key the table may not know, or reads around its row.
    std::vector<std::string> LiteralKeyReads()
    {
        // Holds lowered names and ordinary aliases. Client-credentials aliases are not added.
        std::set<std::string> spellings;
        const auto lower = [](std::string in_text) {
            for (char& c : in_text)
            {
                c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            }
            return in_text;
        };
        for (const TolvaSettingKey* const key : GetTolvaSettingKeys())
        {
            spellings.insert(lower(key->Utf8Name()));
            for (const char16_t* const alias : key->m_aliases)
            {
                spellings.insert(lower(kelvo_wstring(alias).GetAsUTF8()));
            }
        }
        // The adjacent raw strings join into one pattern with two branches: a reader's name, an
        // opening parenthesis and a u" literal as first argument, or m_values indexed by such a
        // literal. Both allow a kelvo_wstring( wrapper. The lookahead turns down names containing
        // Product, so ReadSetting(u"Host") matches and ReadProductSetting(u"Host") does not. A
        // call with the literal in a later position is left to the spelling check below.
        const std::regex readerCall(
            R"re(\b(?!\w*Product)(Read\w*Setting\w*|ReadPort|ReadTls\w*|Verify(Optional|Required)Setting|GetSettingValue|IsSettingTrue|)re"
            R"re(GetValue|HasValue|SetDefault|AddOptional|WebAuthSetValue|TE_READ_\w+|read(String|Bool|UInt64))\s*\(\s*\{?\s*)re"
            R"re((\w+::)*(kelvo_wstring\s*\(\s*)?u")re"
            R"re(|m_values\s*\[\s*((\w+::)*kelvo_wstring\s*\(\s*)?u")re");
        // Takes only literals that consist entirely of a key-like word: u"Host" gives Host, while
        // u"Host name" does not match because of the blank.
        const std::regex literal(R"re(u"([A-Za-z_][A-Za-z0-9_.]*)")re");
        std::vector<std::string> found;
        const std::filesystem::path root(KELVO_SOURCE_DIR);
        for (const char* const folder :
             {"shared-driversupport", "shared-thriftextension", "shared-hadoop-driveroauthsupport", "DriverCommon"})
        {
            // A folder that does not exist makes this constructor throw, so a renamed directory
            // fails the test instead of being passed over.
            for (const auto& entry : std::filesystem::recursive_directory_iterator(root / folder))
            {
                const std::string name = entry.path().filename().string();
                const std::string extension = entry.path().extension().string();
                // Only .cpp and .h files count, and those with "SettingKeys." in their name are
                // left out, because the key lists are where the literals belong.
                if (!entry.is_regular_file() || ((".cpp" != extension) && (".h" != extension)) ||
                    (std::string::npos != name.find("SettingKeys.")))
                {
                    continue;
                }
                std::ifstream file(entry.path());
                std::string line;
                // Works on single lines, so a call whose literal stands on the next line is not
                // seen by the reader pattern; the literal is still found if it spells a known key.
                // Counting starts at 1 to agree with an editor.
                for (int number = 1; std::getline(file, line); ++number)
                {
                    const std::string where = std::filesystem::relative(entry.path(), root).string() + ":" +
                                              std::to_string(number) + ": " + line;
                    const std::size_t code = line.find_first_not_of(" \t");
                    // The test for a blank line has to come first, since compare throws when its
                    // position lies past the end. Lines that open with // are skipped, but a
                    // comment after code is still searched.
                    if ((std::string::npos == code) || (0 == line.compare(code, 2, "//")))
                    {
                        continue;
                    }
                    if (std::regex_search(line, readerCall))
                    {
                        found.push_back(where);
                        // The line is already reported, so the spelling check must not add it a
                        // second time.
                        continue;
                    }
                    // A default-constructed iterator marks the end. The break keeps a line with
                    // several known keys down to one entry.
                    for (std::sregex_iterator it(line.begin(), line.end(), literal), end; it != end; ++it)
                    {
                        if (0 != spellings.count(lower((*it)[1].str())))
                        {
                            found.push_back(where);
                            break;
                        }
                    }
                }
            }
        }
        return found;
    }

    TEST(SettingKeysReadersTest, TheSupportLibrariesReadEveryKeyThroughItsRow)
    {
        for (const std::string& line : LiteralKeyReads())
        {
            // Non-fatal, so one run lists all the offending lines; an empty result passes.
            ADD_FAILURE() << line;
        }
    }

    TEST(SettingKeysReadersTest, EveryPrefixedTlsKeyASetReadsHasItsRow)
    {
        // The TLS keys a set reads under its prefix: the switch unless the set always uses
        // TLS, and every one-way key (no prefixed set allows two-way TLS).
        const Kelvo::DriverSupport::DSSSLSettingKeys* const sets[] = {
            Kelvo::Tolva::TolvaUtils::GetAOSSSSLKeySet(), &Kelvo::DriverOAuthSupport::OAuthSettings::GetSslKeys(false),
            &Kelvo::DriverOAuthSupport::OAuthSettings::GetSslKeys(true)};
        // Written out by hand and not taken from the readers: a one-way key added to them has to
        // be added here as well, or its prefixed forms go unchecked.
        const Kelvo::Support::SettingKey* const oneWay[] = {
            &Kelvo::Tolva::Keys::AcceptUndeterminedRevocation, &Kelvo::Tolva::Keys::AllowDetailedSSLErrorMessages,
            &Kelvo::Tolva::Keys::AllowHostNameCNMismatch, &Kelvo::Tolva::Keys::AllowInvalidCACert,
            &Kelvo::Tolva::Keys::AllowMissingCRLDistributionPoints, &Kelvo::Tolva::Keys::AllowSelfSignedServerCert,
            &Kelvo::Tolva::Keys::AllowSSlNewErrorMessage, &Kelvo::Tolva::Keys::CheckCertRevocation,
            &Kelvo::Tolva::Keys::EnableCRLCache, &Kelvo::Tolva::Keys::EnableErrorMessageStandardization,
            &Kelvo::Tolva::Keys::IsSystemTrustStoreAlwaysAllowSelfSigned, &Kelvo::Tolva::Keys::Min_TLS,
            &Kelvo::Tolva::Keys::TrustedCerts, &Kelvo::Tolva::Keys::UseSystemTrustStore, &Kelvo::Tolva::Keys::UseWincrypt};
        for (const Kelvo::DriverSupport::DSSSLSettingKeys* const set : sets)
        {
            SCOPED_TRACE(set->m_keyPrefix.GetAsUTF8());
            // Without a prefix the names built below would be those of the bare keys, and finding
            // their rows would prove nothing about the set.
            ASSERT_FALSE(set->m_keyPrefix.IsNull() || (0 == set->m_keyPrefix.GetLength()));
            EXPECT_FALSE(set->m_twoWayAllowed);
            std::vector<const Kelvo::Support::SettingKey*> read(std::begin(oneWay), std::end(oneWay));
            // A set that always uses TLS has no switch to read, so the bare SSL key is looked for
            // only in the others.
            if (!set->m_sslForced)
            {
                read.push_back(&Kelvo::Tolva::Keys::SSL);
            }
            for (const Kelvo::Support::SettingKey* const bare : read)
            {
                // The prefix is put straight in front of the bare name: with a prefix P_ the key
                // SSL becomes P_SSL. The row must match that exactly, capitals included.
                const std::string name = (set->m_keyPrefix + bare->Name()).GetAsUTF8();
                bool hasRow = false;
                for (const TolvaSettingKey* const key : GetTolvaSettingKeys())
                {
                    hasRow = hasRow || (key->Utf8Name() == name);
                }
                EXPECT_TRUE(hasRow) << name;
            }
        }
    }

    TEST(SettingKeysReadersTest, TheConnectAndTheNegotiationAskForEveryKeyOfTheirRowsAndNoOther)
    {
        KelvoTest::RunConnectsUnderProduct(EVERY_ROAD_PRODUCT, true, [](KelvoTest::DriverCoreFixture& io_core) {
            // Handed to nobody: it collects the readers' requests while it exists, so it has to be
            // made before the first connect and last until the checks at the end. What it holds is
            // the union over all roads, so a key needs to be asked for on only one of them.
            Kelvo::Tolva::TolvaConnectKeyRecorder recorder;
            // Through to the end of a connect on a server, whose answers the later readers take.
            {
                KelvoTest::ServiceTestServer server;
                // Takes out the client creator in place for the length of the server roads and
                // keeps it. It is put back before the first assertion, so a failed assertion
                // cannot leave the later roads without it.
                const auto recording = Kelvo::Tolva::TolvaHiveClientFactory::SetClientCreator(nullptr);
                for (const KeyValues& road : ServerRoads())
                {
                    KeyValues keys{{u"Host", u"localhost"}, {u"AuthMech", u"0"}, {u"ThriftTransport", u"0"}};
                    const std::string port = std::to_string(server.Port());
                    // Copying char by char into a UTF-16 string is right here because a port
                    // number holds only ASCII digits.
                    keys.emplace_back(u"Port", std::u16string(port.begin(), port.end()));
                    keys.insert(keys.end(), road.begin(), road.end());
                    auto connection = io_core.MakeConnection();
                    NegotiateAndConnect(*connection, keys);
                    connection->Disconnect();
                }
                Kelvo::Tolva::TolvaHiveClientFactory::SetClientCreator(recording);
                // The session request carries the keys sent to the server, and no other.
                const auto opens = server.Requests("OpenSession");
                // NegotiateAndConnect swallows refusals, so without this check a run in which no
                // session was opened would pass with the loop below never entered. Inside the
                // lambda a failed ASSERT leaves only the lambda.
                ASSERT_FALSE(opens.empty());
                for (const auto& open : opens)
                {
                    const auto& request = open.As<apache::hive::service::cli::thrift::TOpenSessionReq>();
                    std::set<std::string> sent;
                    for (const TolvaSettingKey* const key : GetTolvaSettingKeys())
                    {
                        // The expected names come from the table, so marking a row as sent changes
                        // what this test demands of the session request.
                        if (Kelvo::Tolva::TolvaSettingSent::SENT == key->m_sent)
                        {
                            sent.insert(key->Utf8Name());
                        }
                    }
                    std::set<std::string> given;
                    for (const auto& [name, value] : request.connectionProperties)
                    {
                        given.insert(name);
                    }
                    // Comparing whole sets catches both a marked key that was left out and a
                    // property without a marked row. Only the names are compared, not the values.
                    EXPECT_EQ(sent, given);
                }
            }
            for (const KeyValues& road : ConnectRoads())
            {
                // A fresh connection for each attempt, so no setting read on one road carries over
                // to the next.
                auto connection = io_core.MakeConnection();
                NegotiateAndConnect(*connection, WithHost(road));
                // The same road for a temporary-table connection.
                KeyValues withTables = WithHost(road);
                // The temporary-table switch is set twice, as a key in the request and directly in
                // the connection's settings, and both before the negotiation starts.
                withTables.emplace_back(u"EnableTempTable", u"1");
                connection = io_core.MakeConnection();
                connection->GetSettings().m_isEnableTempTable = true;
                NegotiateAndConnect(*connection, withTables);
            }
            for (const TolvaSettingKey* const key : GetTolvaSettingKeys())
            {
                SCOPED_TRACE(key->Utf8Name());
                // Works in both directions: a row marked DRIVER that no road asked for fails, and
                // so does a row marked for others that a reader did ask for.
                EXPECT_EQ(TolvaSettingReader::DRIVER == key->m_reader, recorder.WasAsked(*key))
                    << "its row says "
                    << ((TolvaSettingReader::DRIVER == key->m_reader) ? "the driver reads it" : "only others read it");
                // Read as the row's type, or as the text it is given (which any key may be).
                const std::set<TolvaSettingType> types = recorder.TypesRead(*key);
                // A key may be read several times in different ways. A number row read once as a
                // number and once as text passes; read as a switch it fails.
                for (const TolvaSettingType type : types)
                {
                    EXPECT_TRUE((key->m_type == type) || (TolvaSettingType::TEXT == type))
                        << "read as type " << static_cast<int>(type);
                }
                if ((TolvaSettingReader::DRIVER == key->m_reader) && (TolvaSettingType::TEXT != key->m_type))
                {
                    // The loop above accepts text for any key, so a row whose key is read only as
                    // text would slip through it. The set holds a type at most once, so the count
                    // is 1 if the row's own type was used and 0 if not.
                    EXPECT_EQ(1u, types.count(key->m_type)) << "never read as its row's type";
                }
            }
        });
    }

    /// Whether the response offers the key, and as required.
    struct Offered
    {
        bool m_offered = false;
        bool m_required = false;
    };

    // An absent key comes back as not offered and not required. A false m_required therefore says
    // nothing by itself, and the checks below test m_offered beside it.
    Offered OfferOf(const DSIConnSettingResponseMap& in_response, const TolvaSettingKey& in_key)
    {
        const auto found = in_response.find(in_key.Name());
        return (in_response.end() == found) ? Offered{} : Offered{true, found->second.IsRequired()};
    }

    TEST(SettingKeysReadersTest, TheNegotiationOffersEveryKeyWhereItsRowSays)
    {
        KelvoTest::RunConnectsUnderProduct(EVERY_ROAD_PRODUCT, false, [](KelvoTest::DriverCoreFixture& io_core) {
            // Stops after the negotiation and, unlike NegotiateAndConnect, does not catch a
            // refusal: each of these requests has to get through its negotiation without an
            // exception.
            const auto negotiate = [&](const KeyValues& in_keys) {
                auto connection = io_core.MakeConnection();
                DSIConnSettingResponseMap response;
                connection->UpdateConnectionSettings(RequestOf(in_keys), response);
                return response;
            };
            // The response names the keys still to be asked for: a key given is never in it.
            const DSIConnSettingResponseMap bare = negotiate({});
            // This response and the next two each differ from the bare one by a single key, so a
            // difference in what they offer comes from that key alone.
            const DSIConnSettingResponseMap kerberos = negotiate({{u"AuthMech", u"1"}});
            const DSIConnSettingResponseMap userPassword = negotiate({{u"AuthMech", u"3"}});
            const DSIConnSettingResponseMap firstGeneration = negotiate({{u"SparkServerType", u"1"}});
            // Gathers all the responses for the check that a key is offered somewhere. The
            // discovery modes are asked on their own too, beside the fuller roads added below.
            std::vector<DSIConnSettingResponseMap> every{bare, kerberos, userPassword, firstGeneration,
                                                         negotiate({{u"ServiceDiscoveryMode", u"ZooKeeper"}}),
                                                         negotiate({{u"ServiceDiscoveryMode", u"AOSS"}})};
            for (const KeyValues& road : ConnectRoads())
            {
                every.push_back(negotiate(road));
            }
            for (const TolvaSettingKey* const key : GetTolvaSettingKeys())
            {
                SCOPED_TRACE(key->Utf8Name());
                bool anywhere = false;
                for (const DSIConnSettingResponseMap& response : every)
                {
                    anywhere = anywhere || OfferOf(response, *key).m_offered;
                }
                // Fails both for a row that promises an offer no negotiation makes and for a key
                // that turns up although its row says it is not offered.
                EXPECT_EQ(key->IsOffered(), anywhere) << "offered by some negotiation";
                // The first-generation request gives SparkServerType itself, and a key already
                // given is not in the response. That one row is therefore excused from the check
                // on that response.
                const bool isServerType = (&Kelvo::Tolva::Keys::SparkServerType == key);
                switch (key->m_offer)
                {
                    // Both values demand the same here: offered as optional without any key given,
                    // and still offered to a first-generation server.
                    case TolvaSettingOffer::FIRST:
                    case TolvaSettingOffer::FIRST_AND_LATE:
                        EXPECT_TRUE(OfferOf(bare, *key).m_offered);
                        EXPECT_FALSE(OfferOf(bare, *key).m_required);
                        EXPECT_TRUE(isServerType || OfferOf(firstGeneration, *key).m_offered)
                            << "every server generation";
                        break;
                    // Present in the bare response but gone once the request names server type 1;
                    // that absence is what separates these rows from the two kinds above.
                    case TolvaSettingOffer::LATE:
                        EXPECT_TRUE(OfferOf(bare, *key).m_offered);
                        EXPECT_FALSE(OfferOf(bare, *key).m_required);
                        EXPECT_FALSE(OfferOf(firstGeneration, *key).m_offered) << "second generation only";
                        break;
                    // Judged by two mechanisms: offered with AuthMech 1, absent with AuthMech 3.
                    case TolvaSettingOffer::KERBEROS:
                        EXPECT_TRUE(OfferOf(kerberos, *key).m_offered);
                        EXPECT_FALSE(OfferOf(userPassword, *key).m_offered) << "Kerberos only";
                        break;
                    // Neither has a fixed place to look, so the check over all responses above is
                    // the whole test for them. For a BY_CHOICE row this means that some request in
                    // the list must make the choice that brings it up.
                    case TolvaSettingOffer::BY_CHOICE:
                    case TolvaSettingOffer::NONE:
                        break;
                }
            }
        });
    }

    TEST(SettingKeysReadersTest, TheConnectLogShowsEveryPlainKeyAsGivenAndNoSecret)
    {
        KelvoTest::RunConnectsUnderProduct("", false, [](KelvoTest::DriverCoreFixture& io_core) {
            KeyValues keys = WithHost({{u"AuthMech", u"3"}, {u"UID", u"analyst"}});
            std::map<std::string, std::string> given;
            for (const TolvaSettingKey* const key : GetTolvaSettingKeys())
            {
                // The key's name is enclosed on both sides, so no value is part of another:
                // Given-SSL-4711 does not occur inside Given-AOSS_SSL-4711. A hit in the log
                // therefore belongs to one key.
                const std::string value = "Given-" + key->Utf8Name() + "-4711";
                // Appended after the mechanism and user set above, so for a key that is in both
                // the generated value is the one requested.
                keys.emplace_back(key->m_name, std::u16string(value.begin(), value.end()));
                given[key->Utf8Name()] = value;
            }
            auto connection = io_core.MakeConnection();
            // Fetched while the connection still exists, as the log object is reached through it.
            const std::string path = connection->GetConnectionLog()->GetLogFilePath();
            // Many of these values make no sense for their keys, so the attempt may well be
            // refused. That is absorbed, and the log written up to then is what gets checked.
            NegotiateAndConnect(*connection, keys);
            connection.reset();
            // Read only after the connection is gone, so that what it writes while closing is
            // searched too.
            const std::string log = KelvoTest::ReadFileText(path);
            for (const TolvaSettingKey* const key : GetTolvaSettingKeys())
            {
                const auto found = given.find(key->Utf8Name());
                SCOPED_TRACE(key->Utf8Name());
                // Holds in both directions: MASKED_BY_NAME is for a row that is not secret
                // although its name looks like a secret's to the log. A secret row may not carry
                // it, and a plain row with such a name must.
                EXPECT_EQ(TolvaSettingLog::MASKED_BY_NAME == key->m_log,
                          !key->IsSecret() && Kelvo::Support::SettingSecrets::IsSecretName(key->Name()))
                    << "a name the log takes for a secret's";
                if (TolvaSettingLog::PLAIN != key->m_log)
                {
                    // Searches the whole log, not just the line for this key, so a value repeated
                    // in some other message fails as well.
                    EXPECT_EQ(std::string::npos, log.find(found->second)) << "a secret in clear";
                    // The masked line must still be there: leaving the key out of the log
                    // altogether would satisfy the check above but not this one.
                    EXPECT_NE(std::string::npos, log.find(found->first + ": *****"));
                }
                else
                {
                    // A key logged in plain has to show its value unchanged, which also catches a
                    // mask that covers too much.
                    EXPECT_NE(std::string::npos, log.find(found->first + ": " + found->second));
                }
            }
        });
    }
}
