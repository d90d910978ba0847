// The connect flow of a connection: the connection string, DSN and driver-wide values read
// into the settings record, then where and how the driver will talk to the server.
//
// Custom HTTP header names and values, and server-side property names, are checked before
// anything uses them: a header with a line break would split the request, and a property
// name goes out inside a SET statement.

#include <algorithm>
#include <cctype>
#include <array>
#include <set>
#include <filesystem>
#include <limits>
#include <list>
#include <optional>
#include <string>
#include <system_error>

#include <openssl/err.h>
#include <openssl/rand.h>

#include "Core/TolvaConnection.h"
#include "Core/TolvaConnEstablishThread.h"
#include "Core/TolvaConnectKeyReader.h"
#include "DriverCommon/TolvaSettingKeys.h"
#include "HiveClient/TolvaCurrentDatabaseManager.h"
#include "Core/TolvaSettingsReader.h"
#include "Core/TolvaTelemetryHandler.h"
#include "Core/TolvaTelemetryPost.h"
#include "DataEngine/HDFSFileManager.h"
#include "HiveClient/ITolvaHiveClient.h"
#include "HiveClient/TolvaHiveClientFactory.h"
#include "HiveClient/TolvaHiveClientUtils.h"
#include "Support/ErrorException.h"
#include "Support/IWarningListener.h"
#include "Support/KelvoLogging.h"
#include "Support/KelvoStringUtils.h"
#include "Utils/TolvaUtils.h"
#include "shared-driversupport/Source/Core/DSConnectionUtils.h"
#include "shared-driversupport/Source/Core/DSSSLSettings.h"
#include "shared-driversupport/Source/GeneralUtils/DSCryptoUtils.h"
#include "shared-driversupport/Source/GeneralUtils/DSStringUtils.h"
#include "shared-driversupport/Source/GeneralUtils/DSUtils.h"
#include "shared-driversupport/Source/GeneralUtils/Uri.h"
#include "shared-thriftextension/Source/Utils/TEConnectionUtils.h"
#include "shared-thriftextension/Source/thrift/TEKerberosTokenFactory.h"

namespace Kelvo::Tolva
{
    using DriverSupport::DSConnectionSettingProperties;
    using DriverSupport::DSConnectionUtils;
    using ThriftExtension::TEConnectionUtils;

    namespace
    {
        constexpr const char* CONNECT_NAMESPACE = "Kelvo::QuarventisODBC";
        constexpr const char* CONNECT_CLASS = "QOConnection";
        // ReadHttpHeadersAndCookies assigns this list before it reads the HTTPAuthCookies key, so
        // a connect without the key gets these names again whatever an earlier connect used. The
        // first name is also the one PrepareHttpAuthentication sets as the SAML cookie; the two
        // must stay the same text.
        constexpr const char* CONNECT_DEFAULT_COOKIES = "hive.server2.auth,JSessionID,KNOXSESSIONID,KNOX_BACKEND-HIVE";
        // Upper bound for DecimalColumnScale: a given 50 is stored as 38, a given 10 as 10. It
        // bounds the top only, so a negative scale passes through unchanged.
        constexpr std::int32_t CONNECT_MAX_DECIMAL_SCALE = 38;

        /// The port of an https URL the default endpoints use when none is written.
        constexpr std::uint32_t CONNECT_HTTPS_PORT = 443;

        /// "https://" and the host (case-blind), then the end, a path or a port: no user part
        /// or other host can follow. A written port must be the connection's own or the https
        /// port the default endpoint goes to, since the request carries the connection's
        /// credentials and another port of the host may be another service.
        bool IsHttpsUrlOnHost(const kelvo_string& in_url, const kelvo_string& in_host, std::uint32_t in_port)
        {
            // Scheme and host are compared as one piece, so a host of ten characters makes a
            // prefix of eighteen. Anything placed between the slashes and the host, such as a user
            // name, shifts the text and makes the comparison fail.
            const kelvo_string prefix = "https://" + in_host;
            // An empty host is refused first: the prefix would shrink to the bare scheme, and a
            // URL that names no host could then get through the checks below.
            if (in_host.empty() || (in_url.size() < prefix.size()) ||
                !Support::EqualsNoCase(in_url.substr(0, prefix.size()), prefix))
            {
                return false;
            }
            // From here the character after the host decides. For the host "abc" and a URL naming
            // "abcd", the next character is "d", neither a colon nor a slash, so the last line
            // returns false.
            std::size_t at = prefix.size();
            if ((at < in_url.size()) && (':' == in_url[at]))
            {
                ++at;
                // Remembers where the number begins. If the loop does not move past it, the colon
                // had no digits after it and the URL is refused.
                const std::size_t digits = at;
                std::uint32_t port = 0;
                // The cast matters: std::isdigit is undefined for a negative value other than EOF,
                // which a plain char above 127 may be.
                while ((at < in_url.size()) && std::isdigit(static_cast<unsigned char>(in_url[at])))
                {
                    // The port is built digit by digit: "8443" goes 8, 84, 844, 8443. Holding it
                    // at 1000000 keeps the next multiplication inside 32 bits however many digits
                    // follow, and a held value can equal neither 443 nor a 16-bit port, so a long
                    // number cannot wrap round to an allowed one.
                    port = std::min<std::uint32_t>(port * 10 + static_cast<std::uint32_t>(in_url[at] - '0'), 1000000);
                    ++at;
                }
                if ((digits == at) || ((port != in_port) && (port != CONNECT_HTTPS_PORT)))
                {
                    return false;
                }
            }
            // A query or fragment sign directly after the host or port is refused too, since the
            // end of the text and a slash are the two accepted continuations.
            return (at == in_url.size()) || ('/' == in_url[at]);
        }

        /// Seconds as milliseconds, held at the type's limits instead of wrapping.
        std::uint32_t ConnectSecondsToMilliseconds(std::int32_t in_seconds)
        {
            // Widened before multiplying, so the product cannot overflow: 60 gives 60000, and
            // 4294968 gives 4294968000, which is above the 32-bit limit of 4294967295 and is
            // returned as that limit.
            const std::int64_t milliseconds = static_cast<std::int64_t>(in_seconds) * 1000;
            // Negative seconds become 0 here, not an error; a caller that wants to reject them has
            // to test the value before converting it.
            if (milliseconds < 0)
            {
                return 0;
            }
            if (milliseconds > std::numeric_limits<std::uint32_t>::max())
            {
                return std::numeric_limits<std::uint32_t>::max();
            }
            return static_cast<std::uint32_t>(milliseconds);
        }

        /// The keys of the retry rules of one kind of REST call.
        struct ConnectRetryKeys
        {
            // Goes into the DEBUG texts alone and chooses nothing. The members below are
            // references, so the keys must outlive the call; the callers pass the driver's named
            // keys in a temporary that lasts for that one call.
            const char* m_kind;
            const TolvaSettingKey& m_retryTimeout;
            const TolvaSettingKey& m_defaultRetryInterval;
            const TolvaSettingKey& m_retriableCode;
        };

        /// The retry rules of one kind of REST call: negative numbers fall back to their
        /// defaults with a DEBUG line; the codes replace the list (an empty text, none).
        void ReadConnectRetryPolicy(
            const TolvaConnectKeyReader& in_read,
            const ConnectRetryKeys& in_keys,
            std::int32_t& out_retryTimeout,
            std::int32_t& out_retryInterval,
            std::list<kelvo_string>& out_codes)
        {
            // The default is written before the key is read, so a missing key ends with 900000 and
            // not with what an earlier connect left in the settings record.
            out_retryTimeout = 900000;
            const char* const kind = in_keys.m_kind;
            // The range test depends on a successful read; without one the value is still the
            // default just set. Zero is accepted: a given -5 becomes 900000, a given 0 stays 0.
            if (in_read.Int32(in_keys.m_retryTimeout, out_retryTimeout) && (out_retryTimeout < 0))
            {
                KELVO_LOG_DEBUG(in_read.m_logger, CONNECT_NAMESPACE, CONNECT_CLASS,
                                "Invalid %s retry timeout specified %d. Using default timeout instead: %d", kind,
                                out_retryTimeout, 900000);
                out_retryTimeout = 900000;
            }
            out_retryInterval = 30;
            if (in_read.Int32(in_keys.m_defaultRetryInterval, out_retryInterval) && (out_retryInterval < 0))
            {
                KELVO_LOG_DEBUG(in_read.m_logger, CONNECT_NAMESPACE, CONNECT_CLASS,
                                "Invalid %s default retry after specified %d. Using default value: %d", kind,
                                out_retryInterval, 30);
                out_retryInterval = 30;
            }
            kelvo_string codes = "408, 429, 502, 503, 504";
            // A given list takes the place of the default text as a whole and is not merged with
            // it: "503" alone leaves a single retriable code.
            in_read.Text(in_keys.m_retriableCode, codes);
            // Cleared outside the condition, so an empty text really ends with no codes rather
            // than with those of an earlier connect.
            out_codes.clear();
            if (!codes.empty())
            {
                const std::vector<kelvo_string> items = SplitConnectList(codes);
                out_codes.assign(items.begin(), items.end());
            }
        }

        // Tells whether a text holds a character that could end a header line or cut the text
        // short. ReadHttpHeadersAndCookies applies it to both the name and the value of each
        // custom header.
        bool ConnectHasLineBreakOrNul(const kelvo_string& in_text)
        {
            // The length 3 is written out because the set itself contains a NUL. Built from the
            // bare literal, the view would stop at that NUL and search for the two line-break
            // characters alone.
            return kelvo_string::npos != in_text.find_first_of(std::string_view("\r\n\0", 3));
        }

        /// Letters, digits, '_' and '.', not empty: what a SET statement can carry unquoted.
        bool ConnectIsPlainPropertyName(const kelvo_string& in_name)
        {
            // The loop below finds nothing to object to in an empty name, so it has to be turned
            // away here.
            if (in_name.empty())
            {
                return false;
            }
            for (const char c : in_name)
            {
                // Plain ASCII ranges instead of std::isalnum, so the process locale cannot widen
                // what counts as a letter. "spark.sql.x_1" passes; "a b", "a;b" and "a-b" do not.
                const bool isLetterOrDigit = (('a' <= c) && (c <= 'z')) || (('A' <= c) && (c <= 'Z')) ||
                                             (('0' <= c) && (c <= '9'));
                if (!isLetterOrDigit && ('_' != c) && ('.' != c))
                {
                    return false;
                }
            }
            return true;
        }



    }

    // Runs one connect in an order the steps depend on: the earlier attempt ends, the settings
    // record is filled, telemetry is prepared, the server is tried, and the follow-up requests run
    // on what is left of the time. Later readers override or rely on earlier ones, so moving a
    // step can change which value wins. A throw from one of the readers ends the connect before
    // the server is contacted.
    void TolvaConnection::HandleConnect(const DSI::DSIConnSettingRequestMap& in_settings)
    {
        TolvaLogger* const log = GetConnectionLog();
        KELVO_LOG_FUNCTION_ENTRANCE(log, CONNECT_NAMESPACE, CONNECT_CLASS);
        // An attempt abandoned at a timeout may still read the settings this connect is about
        // to rewrite: it ends first.
        CleanUpConnEstablishThread();
        // Kept in a local until the method returns, because the reader built on it is used by
        // every step down to ConfigureAfterConnect.
        const std::unique_ptr<DSConnectionSettingProperties> properties = GetConnectionSettingProperties(in_settings);
        const TolvaConnectKeyReader read(in_settings, *properties, log);

        kelvo_string activityId;
        // Done before the settings are logged, so the id is already set on the logger when those
        // lines are written. An empty id leaves the logger as it was.
        if (read.Text(Keys::ActivityId, activityId) && !activityId.empty())
        {
            DriverSupport::SetLoggerActivityId(kelvo_wstring::CreateFromUTF8(activityId), log);
        }

        DSConnectionUtils::LogConnectionSettings(log, in_settings, &GetMaskedSettingKeys(),
                                                 DriverSupport::IsTurkishDefaultLocale(), true);

        bool warningTest = false;
        // The listener is tested for null before it is used. The hook is read first, so the test
        // warning needs the key to be on and test hooks to be allowed driver-wide.
        if (ReadTestHook(read, Keys::EnableConnectionWarningTest, warningTest) && (nullptr != GetWarningListener()))
        {
            GetWarningListener()->PostWarning(Support::DIAG_GENERAL_WARNING, 100,
                                              kelvo_wstring(u"TolvaConnectionTestWarning"), -1, -1);
        }

        // The caller may pass the stored map itself; copying it onto itself is skipped.
        if (&in_settings != &m_connectionSettings)
        {
            m_connectionSettings = in_settings;
        }
        // Has to precede PrepareTransport, which takes the present m_serverType as the starting
        // value when it reads the server type.
        if (TolvaUtils::IsOCIDriver())
        {
            m_settings.m_serverType = 4;
        }

        // Goes before PrepareTransport for two reasons: the basic-authentication switch read here
        // is tested while HTTP sign-in is prepared, and the connect timeout read here may be
        // replaced there by WdSocketTimeout.
        ReadGeneralConnectSettings(read);
        PrepareTransport(read);
        // Tested after PrepareTransport because authentication mechanism 6 turns temporary tables
        // off there, and because the WebHDFS host defaults to the server host that step stores.
        if (m_settings.m_isEnableTempTable)
        {
            PrepareTemporaryTableSettings(read);
        }
        ReadTransportConnectionSettings(read);

        read.Bool(Keys::EnableLogParameters, m_settings.m_enableLogParameters);
        read.Bool(Keys::EnableDirectResults, m_settings.m_isEnableDirectResults);
        if (m_settings.m_isEnableDirectResults)
        {
            ReadTestHook(read, Keys::EnableDirectResultsTesting,
                         m_settings.m_testClientSettings.m_isEnableDirectResultsTesting);
        }
        // PrepareHttpAuthentication set up just the transport side of OAuth; the rest waits until
        // here, when host, port, TLS and transport settings have all been read.
        if (11 == m_settings.m_authMech)
        {
            PrepareOAuthConfiguration(read);
        }
        ReadStagingSettings(read);
        ReadResultSettings(read);
        ReadCancellationAndReconnectSettings(read);

        log->LogFunctionEntrance(CONNECT_NAMESPACE, CONNECT_CLASS, "ValidateSettings");
        ReadErrorEmulationSettings(read);

        read.Bool(Keys::EnableMetricViewMetadata, m_settings.m_isEnableMetricViewMetadata);
        read.Bool(Keys::GetProceduresWithShowFunctionsQuery, m_settings.m_isGetProceduresWithShowFunctionsQuery);
        kelvo_string schema;
        read.Text(Keys::Schema, schema);
        // A missing key and an empty value are treated alike, since the local text starts empty:
        // both connect to "default".
        if (schema.empty())
        {
            KELVO_LOG_DEBUG(log, CONNECT_NAMESPACE, CONNECT_CLASS,
                            "Connection attribute %s has an empty value. Using the default value %s.",
                            Keys::Schema.Utf8Name().c_str(),
                            "default");
            schema = "default";
        }
        else
        {
            // Byte-wise in the C locale: a Turkish default locale must not turn "I" into a
            // dotless "ı" and name another schema.
            Support::ToLowerAscii(schema);
        }
        m_settings.m_initialSchema = schema;
        // The manager and the settings record get the same lower-case name, so the driver's idea
        // of the current schema starts equal to the one the session is opened with.
        GetCurrentDatabaseManager()->SetCurrentDatabase(schema);

        // The product setting counts when it is present and true; the call fills the variable and
        // the second operand then reads it, so their order matters. The connection key is read
        // afterwards and, when given, overrides the product's answer in either direction.
        bool advertise = false;
        m_isTransactionSupportAdvertised =
            TolvaUtils::GetProductBoolSetting(Keys::AdvertiseTransactionSupport.Name(), advertise) && advertise;
        read.Bool(Keys::AdvertiseTransactionSupport, m_isTransactionSupportAdvertised);
        // The handler is installed before the server is tried but not started, so that a failed
        // attempt has something to stop and a successful one something to start.
        PrepareTelemetry(read);

        // The connect time-out counts from here: the attempt bounds the session's opening, and
        // the requests after it (the server's name and version, its system-environment rows)
        // wait no longer than it leaves.
        const std::int32_t connectSeconds = GetEstablishTimeoutSeconds();
        // Taken before the attempt, so that the attempt and the requests after it share one
        // budget. With a timeout of 30 seconds and an attempt that took 12, the follow-up requests
        // have 18 left.
        const std::uint64_t connectStartMs = TolvaConnectSetUpScope::NowMs();
        try
        {
            EstablishInternal(connectSeconds);
        }
        catch (...)
        {
            // An attempt abandoned at the timeout still uses the client factory: the
            // factory, and any session the attempt opens, go at the disconnect, which joins
            // the attempt first.
            StopTelemetry();
            // Rethrown unchanged: the caller sees the attempt's own error, and
            // ConfigureAfterConnect and the telemetry start are both skipped.
            throw;
        }
        {
            // The optional lets the scope exist on one condition and still live until the closing
            // brace. It thus covers ConfigureAfterConnect and is gone before telemetry starts;
            // without a timeout no scope is made and the requests have no shared limit.
            std::optional<TolvaConnectSetUpScope> setUp;
            if (0 < connectSeconds)
            {
                // The scope receives the start time and the full timeout, not the remainder, so
                // time already spent must not be subtracted here as well.
                setUp.emplace(connectStartMs, static_cast<std::uint32_t>(connectSeconds));
            }
            ConfigureAfterConnect(read);
        }
        // PrepareTelemetry installs a handler only if the product setting and the connection both
        // leave telemetry on, so the pointer can be null here.
        if (m_telemetryHandler)
        {
            // Connected: the records may go to the service from now on.
            m_telemetryHandler->StartForConnection(m_settings, GetConnectionLog(), GetConnectionLog());
        }
        LogConnectionSettings(m_settings.m_connectionTimeout, m_givenServerType);
    }

    // Fills what temporary tables need: a random name part, the WebHDFS address, the path for the
    // data files and the characters that separate fields and rows. It reads m_host, so it has to
    // follow PrepareTransport, and it throws if no random bytes can be had rather than going on
    // with a predictable name.
    void TolvaConnection::PrepareTemporaryTableSettings(const TolvaConnectKeyReader& in_read)
    {
        TolvaSettings& s = m_settings;
        // A version-4 UUID from the system's generator, without its dashes: the part that
        // keeps the table names of two connections apart.
        std::array<std::uint8_t, 16> bytes{};
        if (1 != RAND_bytes(bytes.data(), static_cast<int>(bytes.size())))
        {
            ThrowConnectError(u"TolvaRandomGeneratorError", {"RAND_bytes", std::to_string(ERR_get_error())});
        }
        // Sets the upper four bits to the version number 4 and keeps the lower four random: 0xAB
        // becomes 0x4B.
        bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0F) | 0x40);
        // Sets the two top bits to the variant "10" and keeps the other six: 0xFF becomes 0xBF,
        // 0x05 becomes 0x85.
        bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3F) | 0x80);
        TolvaUtils::BytesToHexString(bytes.data(), bytes.size(), s.m_tempTableNameSuffix);
        // Sixteen bytes make 32 hexadecimal digits. The length is stored next to the text and must
        // be set again whenever the suffix changes.
        s.m_tempTableNameSuffixLength = static_cast<std::uint32_t>(s.m_tempTableNameSuffix.size());

        // The server's own host is the default, assigned before the key is read so that a WebHDFS
        // host from an earlier connect does not linger.
        s.m_webHDFSHost = s.m_host;
        in_read.Text(Keys::WebHDFSHost, s.m_webHDFSHost);
        // ReadPort is handed the raw map and does not go through the key reader, so the key and
        // its type are noted separately here.
        TolvaConnectKeyRecorder::Note(Keys::WebHDFSPort, TolvaSettingType::UNSIGNED_16);
        DSConnectionUtils::ReadPort(in_read.m_settings, s.m_webHDFSPort, false, in_read.m_logger, in_read.m_properties,
                                    Keys::WebHDFSPort.Name());
        in_read.Text(Keys::HDFSTempTableDir, s.m_hdfsTempTableDir);
        // Both forms of the directory are kept. The table path below is built from the encoded
        // one, so it must not be encoded a second time.
        HDFSFileManager::UrlEncodeHdfsPath(s.m_hdfsTempTableDir, s.m_hdfsTempTableDirEncoded);
        s.m_tempTablePath = s.m_hdfsTempTableDirEncoded;
        TolvaUtils::CombinePath(s.m_tempTablePath, "kelvotemp_", '/');
        // For the encoded directory "/tmp/x" the result is "/tmp/x/kelvotemp_", the 32-digit
        // suffix and then the literal text "_timestamp".
        s.m_tempTablePath += s.m_tempTableNameSuffix + "_timestamp";
        in_read.UInt32(Keys::TempTableTTL, s.m_tempTableTTL);
        in_read.Text(Keys::HDFSUser, s.m_hdfsUser);
        in_read.Bool(Keys::DropExpiredTempTables, s.m_isDropExpiredTempTables);
        // The data files escape the delimiter and the terminator with a backslash: each must
        // be one character, not the backslash, and the two must differ.
        kelvo_string delimiter = s.m_tableFieldDelimiter;
        // Both characters go into locals first, because they are judged as a pair: either both are
        // stored or neither is. A given "," beside an unchanged line feed passes; a given line
        // feed beside the same terminator fails, and both settings stay as they were.
        kelvo_string terminator = s.m_tableRowTerminator;
        in_read.Text(Keys::TableFieldDelimiter, delimiter);
        in_read.Text(Keys::TableRowTerminator, terminator);
        if ((1 == delimiter.size()) && (1 == terminator.size()) && ('\\' != delimiter[0]) && ('\\' != terminator[0]) &&
            (delimiter != terminator))
        {
            s.m_tableFieldDelimiter = delimiter;
            s.m_tableRowTerminator = terminator;
        }
        else
        {
            KELVO_LOG_WARNING(in_read.m_logger, CONNECT_NAMESPACE, CONNECT_CLASS,
                              "TableFieldDelimiter and TableRowTerminator must be two different single characters "
                              "other than a backslash; the defaults (tab, line feed) stay.");
        }
    }

    // Lets the shared Thrift layer read its own settings into the record, then puts back the host
    // and port that PrepareTransport worked out. Without test hooks it works on a filtered copy of
    // the map; the caller's map is not altered.
    void TolvaConnection::ReadTransportConnectionSettings(const TolvaConnectKeyReader& in_read)
    {
        TolvaSettings& s = m_settings;
        // The transports' reader knows "Host" and "Port" as they were given; the host and
        // port prepared above (trimmed, or the discovery's) stay.
        const kelvo_string host = s.m_host;
        // Saved along with the host because the shared reader writes into the same record; both
        // are restored on the last two lines, whichever branch ran.
        const std::uint16_t port = s.m_port;
        if (AreTestHooksAllowed(in_read))
        {
            TEConnectionUtils::ReadConnectionSetting(in_read.m_settings, s, in_read.m_logger, in_read.m_properties);
        }
        else
        {
            // The transports' own test hooks (idle and TLS-error emulation, expected cookies
            // and properties) are left out of the map, and undone should a driver-wide
            // value have set them, unless test hooks are allowed.
            DSI::DSIConnSettingRequestMap withoutHooks;
            for (const auto& [key, value] : in_read.m_settings)
            {
                // The name is lowered in a copy, so the search ignores case while the kept entry
                // goes on under its original spelling.
                kelvo_string name = key.GetAsUTF8();
                Support::ToLowerAscii(name);
                // A substring match is broad: "ConnectionTestTimeout" is dropped from this copy
                // too. That loses nothing, since ReadGeneralConnectSettings has already read it
                // from the full map. A new ordinary key with "test" or "emulation" in its name
                // would not reach the shared reader from here.
                if ((kelvo_string::npos == name.find("test")) && (kelvo_string::npos == name.find("emulation")))
                {
                    withoutHooks.emplace(key, value);
                }
            }
            TEConnectionUtils::ReadConnectionSetting(withoutHooks, s, in_read.m_logger, in_read.m_properties);
            // Filtering the map does not reach driver-wide values, which come in through the
            // properties argument, so the hooks are also reset by hand after the read.
            s.m_httpSettings.m_enableHttpApiIdleEmulationTest = false;
            s.m_httpSettings.m_expectedAuthCookiesForTesting.clear();
            s.m_httpSettings.m_expectedSspForTesting.clear();
            // The qualified name is needed: the derived settings record has a member of the same
            // name, used elsewhere in this class, which hides the one the transports read.
            s.ThriftExtension::TESettings::m_testClientSettings.m_isEnableSslErrorEmulation = false;
        }
        s.m_host = host;
        s.m_port = port;
    }

    // Decides whether telemetry runs and with which limits. The product setting must be on first;
    // then the connection may switch telemetry off. The method builds the handler but sends
    // nothing itself: HandleConnect starts it after a successful connect.
    void TolvaConnection::PrepareTelemetry(const TolvaConnectKeyReader& in_read)
    {
        TolvaSettings& s = m_settings;
        // Cleared first, so both early returns leave telemetry off even if an earlier connect had
        // it on.
        s.m_isEnableTelemetry = false;
        bool productOn = false;
        // Both parts are required: the setting must exist and it must be true. Without it the
        // connection's own key is not even read, so a connection string cannot turn telemetry on
        // by itself.
        if (!TolvaUtils::GetProductBoolSetting(kelvo_wstring(u"EnableTelemetryFeature"), productOn) || !productOn)
        {
            return;
        }
        // Once the product allows it, telemetry is on unless the connection's key says otherwise.
        s.m_isEnableTelemetry = true;
        in_read.Bool(Keys::EnableTelemetry, s.m_isEnableTelemetry);
        if (!s.m_isEnableTelemetry)
        {
            return;
        }
        in_read.Int32(Keys::TelemetryBatchSize, s.m_telemetryBatchSize);
        std::int32_t seconds = 0;
        if (in_read.Int32(Keys::TelemetryTimer, seconds))
        {
            // Clamped twice, because the conversion stops at the unsigned limit while the field is
            // signed. 5 seconds give 5000; 3000000 seconds give 3000000000, which exceeds
            // 2147483647 and is stored as that number instead of a negative one. Negative seconds
            // end as 0.
            s.m_telemetryTimer = static_cast<std::int32_t>(
                std::min<std::uint32_t>(ConnectSecondsToMilliseconds(seconds), std::numeric_limits<std::int32_t>::max()));
        }
        if (in_read.Int32(Keys::TelemetryTimeout, seconds))
        {
            s.m_telemetryTimeout = static_cast<std::int32_t>(
                std::min<std::uint32_t>(ConnectSecondsToMilliseconds(seconds), std::numeric_limits<std::int32_t>::max()));
        }
        ReadConnectRetryPolicy(in_read,
                               {"telemetry", Keys::TelemetryRetryTimeout, Keys::TelemetryDefaultRetryInterval,
                                Keys::TelemetryRetriableCode},
                               s.m_telemetryRetryTimeout,
                               s.m_telemetryDefaultRetryInterval, s.m_telemetryRetriableCodes);
        // On the connection's own host and port; none for a host that is no plain name.
        if (GetTelemetryOrigin(s.m_host, s.m_port, s.m_featureFlagsEndpoint))
        {
            // GetTelemetryOrigin has put the origin into this same field, so the path is appended
            // to it. If it returns false, no path is added.
            s.m_featureFlagsEndpoint += "/api/2.0/connector-service/feature-flags/ODBC/10.0.10011.16384";
        }
        kelvo_string endpoint;
        if (in_read.Text(Keys::FeatureFlagsEndpoint, endpoint) && !endpoint.empty())
        {
            // The feature-flag request carries the connection's credentials: it may go only
            // to the connection's own host and port, over https.
            if (IsHttpsUrlOnHost(endpoint, s.m_host, s.m_port))
            {
                // The given text replaces the endpoint whole, path included; nothing of the
                // default path is appended to it.
                s.m_featureFlagsEndpoint = endpoint;
            }
            else
            {
                KELVO_LOG_WARNING(in_read.m_logger, CONNECT_NAMESPACE, CONNECT_CLASS,
                                  "FeatureFlagsEndpoint %s is not an https URL on the host %s and its port; using %s instead.",
                                  endpoint.c_str(), s.m_host.c_str(), s.m_featureFlagsEndpoint.c_str());
            }
        }
        // Comes last because the handler is constructed from the record, which by now holds the
        // batch size, timers, retry rules and endpoint.
        InstallTelemetryHandler(std::make_unique<TolvaTelemetryHandler>(s));
    }

    // One attempt to reach the server, made with a client that is destroyed on return; it proves
    // the server answers and keeps no session object here. EstablishInternal calls it directly
    // when no timeout applies, otherwise the attempt object, which is given this connection, takes
    // its place.
    void TolvaConnection::Establish()
    {
        KELVO_LOG_FUNCTION_ENTRANCE(GetConnectionLog(), CONNECT_NAMESPACE, CONNECT_CLASS);
        const std::unique_ptr<ITolvaHiveClient> client = GetClientFactory()->CreateClient(nullptr);
        try
        {
            client->TestConnection();
        }
        catch (const Support::ErrorException&)
        {
            // This handler has to stand before the std::exception one: an error that already
            // carries its own state and message is passed on as it is instead of being wrapped as
            // a link failure.
            throw;
        }
        catch (const std::exception& e)
        {
            // A transport's own failure (refused, reset, TLS) becomes the driver's error with
            // its text, so the application sees 08S01 and why, on either thread.
            throw Support::ErrorException(Support::DIAG_COMM_LINK_FAILURE, 100, kelvo_wstring(u"TolvaConnFailedWithError"),
                                          {Support::LocalizableString(kelvo_wstring::CreateFromUTF8(e.what()))});
        }
    }

    // Chooses between a plain attempt on the calling thread and one that runs on its own thread
    // and is waited for. The thread object is a member rather than a local because after a timeout
    // it has to outlive this call.
    void TolvaConnection::EstablishInternal(std::int32_t in_timeoutSeconds)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(GetConnectionLog(), CONNECT_NAMESPACE, CONNECT_CLASS);
        // Zero means no limit, so no thread is needed and the call lasts as long as the transport
        // lets it.
        if (in_timeoutSeconds <= 0)
        {
            Establish();
            return;
        }
        // Replacing an earlier attempt joins it: its destructor waits for it to end.
        m_connEstablishThread.reset();
        // The reset above cannot be folded into this assignment: make_unique would construct the
        // new attempt first and destroy the old one afterwards, so two attempts could exist at
        // once on the same connection.
        m_connEstablishThread = std::make_unique<TolvaConnEstablishThread>(this, in_timeoutSeconds);
        // Started after the member owns the object, so whatever is thrown from here on leaves an
        // attempt that a later CleanUpConnEstablishThread can join.
        m_connEstablishThread->StartAttempt();
        // A timeout leaves the attempt running: the thread object stays until the next
        // attempt, Disconnect or the destructor joins it.
        m_connEstablishThread->WaitForCompletion();
        // Reached when the wait returns normally. An exception from the wait skips this line, and
        // that is how an attempt that ran out of time stays in the member.
        CleanUpConnEstablishThread();
    }

    // Joins the attempt and then destroys it; with no attempt present it does nothing, so it may
    // be called more than once. The join can block until the attempt ends, which is the price
    // HandleConnect pays before it rewrites the settings the attempt may be reading.
    void TolvaConnection::CleanUpConnEstablishThread()
    {
        KELVO_LOG_FUNCTION_ENTRANCE(GetConnectionLog(), CONNECT_NAMESPACE, CONNECT_CLASS);
        if (m_connEstablishThread)
        {
            m_connEstablishThread->Join();
            m_connEstablishThread.reset();
        }
    }

    std::int32_t TolvaConnection::GetEstablishTimeoutSeconds() const
    {
        // "ConnectionTestTimeout" (or the HDInsight socket timeout) decides; without it the
        // application's login timeout bounds the attempt, so SQL_ATTR_LOGIN_TIMEOUT is not
        // silently ignored.
        const std::uint32_t seconds = m_settings.GetConnectTimeoutSeconds();
        // Held at the signed limit: 4000000000 becomes 2147483647. A bare cast would make it
        // negative, and EstablishInternal would take that as no timeout.
        return static_cast<std::int32_t>(std::min<std::uint32_t>(seconds, std::numeric_limits<std::int32_t>::max()));
    }

    // Reads the values that do not depend on where the server is. Many follow one pattern: the
    // field already holds its default, and the key overwrites it when given. Values out of range
    // are replaced, ignored or refused according to the setting, so the checks beside each key are
    // part of its meaning.
    void TolvaConnection::ReadGeneralConnectSettings(const TolvaConnectKeyReader& in_read)
    {
        Support::ILogger* const log = in_read.m_logger;
        TolvaSettings& s = m_settings;

        // The product's default is fetched again at every connect and then overridden by the key,
        // so a length from an earlier connect does not carry over.
        s.m_defaultStringColumnLength = TolvaUtils::GetDefaultStringColumnLength();
        in_read.Int32(Keys::DefaultStringColumnLength, s.m_defaultStringColumnLength);

        // Read into 32 bits and tested before narrowing. 70000 does not fit in 16 bits and is
        // ignored; cast directly it would turn into 4464.
        std::int32_t scale = s.m_decimalColumnScale;
        if (in_read.Int32(Keys::DecimalColumnScale, scale) && (std::numeric_limits<std::int16_t>::min() <= scale) &&
            (scale <= std::numeric_limits<std::int16_t>::max()))
        {
            s.m_decimalColumnScale = static_cast<std::int16_t>(std::min(scale, CONNECT_MAX_DECIMAL_SCALE));
        }

        // 0 and negative lengths become 32767; a missing key keeps the field as it is without this
        // test.
        if (in_read.Int32(Keys::BinaryColumnLength, s.m_binaryColumnLength) && (s.m_binaryColumnLength < 1))
        {
            s.m_binaryColumnLength = 32767;
        }

        std::int32_t cancelTimeout = 0;
        if (in_read.Int32(Keys::CancelTimeout, cancelTimeout))
        {
            // Zero is a valid value here and is stored. A negative one leaves the present timeout
            // in place, which the DEBUG line then reports.
            if (0 <= cancelTimeout)
            {
                s.m_cancelTimeout = static_cast<std::uint32_t>(cancelTimeout);
                KELVO_LOG_DEBUG(log, CONNECT_NAMESPACE, CONNECT_CLASS,
                                "Overriding cancel timeout to %d that was passed in via CancelTimeout", cancelTimeout);
            }
            else
            {
                KELVO_LOG_DEBUG(log, CONNECT_NAMESPACE, CONNECT_CLASS,
                                "Invalid CancelTimeout value specified %d. Using default timeout value %d instead.",
                                cancelTimeout, static_cast<int>(s.m_cancelTimeout));
            }
        }

        in_read.Bool(Keys::SwallowSQLCancelErrors, s.m_isSwallowSQLCancelErrors);
        in_read.Bool(Keys::FastSQLPrepare, s.m_isFastSQLPrepare);
        in_read.Bool(Keys::ApplyFastSQLPrepareToAllQueries, s.m_isApplyFastSQLPrepareToAllQueries);
        bool isNativeQuery = s.m_useNativeQuery;
        in_read.Bool(Keys::UseNativeQuery, isNativeQuery);
        s.m_useNativeQuery = isNativeQuery;
        in_read.Bool(Keys::AllowBasicAuthentication, s.m_isAllowBasicAuthentication);
        in_read.Bool(Keys::EnableSqlScripting, s.m_isEnableSqlScripting);

        std::int32_t idleTimeout = 0;
        if (in_read.Int32(Keys::FetchResultIdleTimeout, idleTimeout))
        {
            if (0 <= idleTimeout)
            {
                KELVO_LOG_DEBUG(log, CONNECT_NAMESPACE, CONNECT_CLASS,
                                "Overriding fetch result idle timeout to %d that was passed in via "
                                "FetchResultIdleTimeout. Previous value was %d.",
                                idleTimeout, 0);
                s.m_fetchResultIdleTimeout = idleTimeout;
            }
            else
            {
                KELVO_LOG_DEBUG(log, CONNECT_NAMESPACE, CONNECT_CLASS,
                                "Invalid FetchResultIdleTimeout value specified: %d. Using timeout value %d instead.",
                                idleTimeout, 0);
                s.m_fetchResultIdleTimeout = 0;
            }
        }

        in_read.Bool(Keys::UseDefaultForEmptyInitCatalogName, s.m_isUseDefaultForEmptyInitCatalogName);
        if (in_read.Bool(Keys::CaseInsensitiveMetadataFilter, s.m_isCaseInsensitiveMetadataFilter) &&
            s.m_isCaseInsensitiveMetadataFilter)
        {
            KELVO_LOG_DEBUG(log, CONNECT_NAMESPACE, CONNECT_CLASS, "%s",
                            "Case insensitive metadata filter is enabled. Metadata filter patterns will be applied in "
                            "a case insensitive manner.");
        }
        // The default comes from the product and the connection's key may change it. The
        // parameter-population key below is looked at only when the result is on.
        s.m_isEnableNativeParameterizedQuery = TolvaUtils::IsNativeParameterizedQueryEnabledByDefault();
        in_read.Bool(Keys::EnableNativeParameterizedQuery, s.m_isEnableNativeParameterizedQuery);
        if (s.m_isEnableNativeParameterizedQuery)
        {
            in_read.Bool(Keys::PopulateParametersForNativeQuery, s.m_isPopulateParametersForNativeQuery);
        }
        // The same key was read above as a flag; here its text is kept as well, so the record
        // holds both the decision and the wording it came from.
        in_read.Text(Keys::UseNativeQuery, s.m_useNativeQueryText);
        in_read.Bool(Keys::EnableUniqueColumnName, s.m_isEnableUniqueColumnName);
        in_read.Bool(Keys::DisableLimitZero, s.m_disableLimitZero);
        // A given 0 is replaced by 5; a missing key leaves the field's own value.
        if (in_read.UInt16(Keys::MaxNumIdleCxns, s.m_maxNumIdleCxns) && (0 == s.m_maxNumIdleCxns))
        {
            s.m_maxNumIdleCxns = 5;
        }
        in_read.Int32(Keys::RowsFetchedPerBlock, s.m_rowsFetchedPerBlock);
        if (s.m_rowsFetchedPerBlock <= 0)
        {
            // A block of no rows would end every result before its first row.
            ThrowConnectError(u"TolvaInvalidRowsFetchedPerBlock", {std::to_string(s.m_rowsFetchedPerBlock)});
        }
        in_read.Bool(Keys::FixUnquotedDefaultSchemaNameInQuery, s.m_isFixUnquotedDefaultSchemaNameInQuery);
        in_read.Bool(Keys::UseLegacyCatalogAndTempSchemaRemovalLogic, s.m_isUseLegacyCatalogAndTempSchemaRemovalLogic);
        in_read.Bool(Keys::EnableTranslationForCTAS, s.m_isEnableTranslationForCTAS);
        in_read.UInt16(Keys::MaxCommentLen, s.m_maxCommentLen);
        in_read.Bool(Keys::TruncateComments, s.m_isTruncateComments);
        in_read.Bool(Keys::TruncateCommentsWithInfo, s.m_isTruncateCommentsWithInfo);

        std::int32_t connectionTimeout = 0;
        // The local starts at 0, so a missing key also takes the branch below and ends as no
        // timeout. PrepareAuthentication may still replace this value through WdSocketTimeout for
        // mechanism 6, which is why this read must come earlier.
        in_read.Int32(Keys::ConnectionTestTimeout, connectionTimeout);
        if (connectionTimeout <= 0)
        {
            KELVO_LOG_DEBUG(log, CONNECT_NAMESPACE, CONNECT_CLASS,
                            "Invalid connection establishment timeout specified %d. Using no timeout instead: %d.",
                            connectionTimeout, 0);
            connectionTimeout = 0;
        }
        s.m_connectionTimeout = static_cast<std::uint32_t>(connectionTimeout);

        // One key feeds two fields. Missing gives 60 in both; 20 gives 20 in both; 0 sets the
        // after-connect value to 0 and leaves m_socketTimeout alone; -5 does the same after a
        // DEBUG line.
        std::int32_t socketTimeout = 60;
        in_read.Int32(Keys::SocketTimeout, socketTimeout);
        m_socketTimeoutAfterConnect = socketTimeout;
        if (socketTimeout < 0)
        {
            KELVO_LOG_DEBUG(log, CONNECT_NAMESPACE, CONNECT_CLASS,
                            "Invalid socket timeout specified %d. Using no socket timeout instead: %d.", socketTimeout,
                            0);
            m_socketTimeoutAfterConnect = 0;
        }
        else if (0 < socketTimeout)
        {
            // Written for positive values only, so switching the timeout off for the connected
            // session does not remove the limit that m_socketTimeout already holds.
            s.m_socketTimeout = socketTimeout;
        }

        in_read.UInt32(Keys::TSaslTransportBufSize, s.m_saslTransportBufSize);
        in_read.UInt32(Keys::SysTblRowLimit, s.m_sysTblRowLimit);
        in_read.Bool(Keys::DisableTranslatedToOriginalQueryFallback, s.m_isDisableTranslatedToOriginalQueryFallback);
        in_read.Bool(Keys::DisableHS1QueryCleanup, s.m_disableHS1QueryCleanup);
        in_read.Bool(Keys::EnableTEDebugLogging, s.m_isEnableDebugLogging);
        // Both answers are stored in named variables so that both reads take place. Joined in one
        // condition, a product value could short-circuit the key's read and the connection's
        // choice would be lost.
        const bool productSetTables = TolvaUtils::GetProductBoolSetting(kelvo_wstring(u"get-tbls-with-query"),
                                                                        s.m_isGetTablesWithQuery);
        const bool keySetTables = in_read.Bool(Keys::GetTablesWithQuery, s.m_isGetTablesWithQuery);
        // True when neither the product nor the connection has spoken, which is a different state
        // from an explicit "off"; the flag itself cannot show that difference.
        m_isGetTablesWithQueryLeftToServer = !productSetTables && !keySetTables;
        in_read.Text(Keys::GlobalTempViewSchemaName, s.m_globalTempViewSchemaName);
        in_read.Bool(Keys::UseUnicodeSqlCharacterTypes, s.m_useUnicodeSqlCharacterTypes);
        in_read.Bool(Keys::ShowSystemTable, s.m_isShowSystemTable);
        in_read.Bool(Keys::UpdatableColumns, s.m_updatableColumns);
        in_read.Bool(Keys::SocketTimeoutAfterConnected, s.m_socketTimeoutAfterConnected);
        in_read.UInt32(Keys::ErrMsgMaxLen, s.m_errMsgMaxLen);

        // Set before ReadSspSettings is called with the same record, so anything it reads for
        // these two switches comes after the defaults and is not overwritten by them.
        s.m_isApplySSPWithQueries = true;
        s.m_isConvertSspKeyToLCase = true;
        TEConnectionUtils::ReadSspSettings(in_read.m_settings, in_read.m_properties, log, s);
        // Checked as soon as the properties are in the record, before a connection is attempted.
        // One bad name refuses the whole connect; it is not dropped quietly while the others go
        // on.
        for (const auto& [name, value] : s.m_serverSideProperties)
        {
            if (!ConnectIsPlainPropertyName(name))
            {
                // The name may hold anything the user typed; it is not repeated back.
                ThrowConnectError(u"TolvaInvalidServerSidePropertyName");
            }
        }
    }

    // Works out the server type, then hands host, port, TLS and sign-in to the branch for that
    // type, and prepares proxy and Kerberos from the result. Types 4 and 5 use the service
    // transport, type 2 the HiveServer2 one, and the remaining types a plain socket without
    // authentication.
    void TolvaConnection::PrepareTransport(const TolvaConnectKeyReader& in_read)
    {
        Support::ILogger* const log = in_read.m_logger;
        TolvaSettings& s = m_settings;

        std::int32_t serverType = s.m_serverType;
        TolvaSettingsReader::ReadSparkServerType(in_read.m_settings, serverType, in_read.m_properties, log);
        s.m_serverType = serverType;
        // Kept apart from the working type because type 3 may be folded into 2; this member holds
        // what was written and goes into the final settings log.
        m_givenServerType = s.m_serverType;
        kelvo_string typeText;
        if ((2 == s.m_serverType) && in_read.Text(Keys::SparkServerType, typeText))
        {
            std::int32_t given = 0;
            TolvaUtils::ConvertStrToServerType(typeText, given);
            // With the working type at 2 the text is looked at again: if it converts to 3, or is
            // literally "3", the given type is 3 while m_settings stays at 2. Otherwise both are
            // 2.
            m_givenServerType = ((3 == given) || ("3" == typeText)) ? 3 : 2;
        }
        kelvo_string host;
        in_read.Text(Keys::Host, host, true);
        // Trimmed before it is stored, because the host is later compared as text, with the
        // proxy's ignore list and with the host in a feature-flag URL, where a stray blank would
        // cause a mismatch.
        Support::TrimLeft(host);
        Support::TrimRight(host);

        if ((4 == s.m_serverType) || (5 == s.m_serverType))
        {
            PrepareServiceTransport(in_read, host);
        }
        else if (2 == s.m_serverType)
        {
            PrepareHiveServer2Transport(in_read, host);
        }
        else
        {
            // Discovery mode, sign-in and transport mode are set to 0 outright, so values from an
            // earlier connect to another server type do not leak into this one.
            s.m_serviceDiscoveryMode = 0;
            s.m_authMech = 0;
            s.m_transportMode = 0;
            // A local rather than the settings field: the wish is examined for the refusal below,
            // while the record itself ends with TLS off in this branch.
            bool isSSLAsked = false;
            in_read.Bool(Keys::SSL, isSSLAsked);
            if ((1 == s.m_serverType) && isSSLAsked)
            {
                // First-generation servers take no TLS: the connection is refused rather
                // than sent in clear text.
                ThrowConnectError(u"TolvaHS1SSLNotSupported");
            }
            s.m_sslSettings.m_enableSSL = false;
            s.m_host = host;
            in_read.Port(s.m_port, true);
            if (1 == s.m_serverType)
            {
                WarnOfIgnoredHS1Keys(in_read);
            }
        }
        // Must follow the branches above, since the ignore list is compared with the host they
        // stored. The Kerberos step comes after it because it looks at both the proxy settings and
        // the chosen mechanism.
        PrepareProxy(in_read);
        PrepareKerberosTokenFactories();
    }

    // Called after the plain branch has set sign-in and transport to 0. It changes no setting; it
    // posts at most one warning per key, and the connect goes on.
    void TolvaConnection::WarnOfIgnoredHS1Keys(const TolvaConnectKeyReader& in_read)
    {
        // First-generation servers take neither a sign-in nor HTTP: a sign-in or transport
        // asked for is not used, and the application is told so rather than left to believe
        // the connection signed in or went over HTTP.
        Support::IWarningListener* const listener = GetWarningListener();
        for (const TolvaSettingKey* key : {&Keys::AuthMech, &Keys::ThriftTransport})
        {
            kelvo_string value;
            if (!in_read.Text(*key, value))
            {
                continue;
            }
            Support::TrimLeft(value);
            Support::TrimRight(value);
            // "0" is the value this branch uses anyway, so there is nothing to report. A value of
            // " 2 " is trimmed to "2" and reported with the key's name.
            if (value.empty() || ("0" == value) || (nullptr == listener))
            {
                continue;
            }
            listener->PostWarning(Support::DIAG_OPT_VAL_CHANGED, 100, kelvo_wstring(u"TolvaHS1KeyIgnored"),
                                  {Support::LocalizableString(key->Name()),
                                   Support::LocalizableString(kelvo_wstring::CreateFromUTF8(value))},
                                  -1, -1);
        }
    }

    // Throws away the previous connect's token factories and builds those this one needs. It
    // relies on m_authMech, the Kerberos names, the host and the proxy settings being final, so it
    // runs last in PrepareTransport.
    void TolvaConnection::PrepareKerberosTokenFactories()
    {
        TolvaSettings& s = m_settings;
        {
            // The inner block ends this lock before RebuildServerKerberosTokenFactory is called,
            // which takes the same lock itself.
            const Support::CriticalSectionLock lock(m_tokenFactoryLock);
            // The raw pointer in the record goes first and its owner second, so the record does
            // not point at a destroyed factory in between.
            s.m_proxyKerberosTokenFactory = nullptr;
            m_proxyKerberosTokenFactory.reset();
        }
        RebuildServerKerberosTokenFactory();
        // With service discovery the server's host is known only once a server is chosen;
        // the factory must then name that host, not the ensemble or a previous server.
        s.m_serverHostChosenHandler = [this] { RebuildServerKerberosTokenFactory(); };
        // The proxy transport finds its factory in the settings record.
        if (s.m_proxySettings && (2 == s.m_proxySettings->GetAuthType()))
        {
            // Called for its effect, the result being dropped: it creates the factory and stores
            // its address in the settings record.
            GetProxyKerberosTokenFactory();
        }
    }

    // Replaces the server's token factory with one for the current m_host. It runs at connect time
    // and again from the handler when discovery has chosen a server. For mechanisms other than 1
    // it leaves both the owner and the record's pointer null.
    void TolvaConnection::RebuildServerKerberosTokenFactory()
    {
        TolvaSettings& s = m_settings;
        const Support::CriticalSectionLock lock(m_tokenFactoryLock);
        s.m_kerberosTokenFactory = nullptr;
        m_kerberosTokenFactory.reset();
        if (1 == s.m_authMech)
        {
            // Copies of this connect's values, with the delegation wish: every token
            // builds its own context, so the wish must travel with the factory.
            m_kerberosTokenFactory = std::make_unique<ThriftExtension::TEKerberosTokenFactory>(
                s.m_host, s.m_krbHostFQDN, s.m_krbRealm, s.m_krbServiceName, m_credentials, GetConnectionLog(),
                s.m_isDelegateKrbCreds);
            // The record borrows the pointer and the connection owns the object, so the two have
            // to be changed together under the lock.
            s.m_kerberosTokenFactory = m_kerberosTokenFactory.get();
        }
    }

    // Creates the proxy's factory on the first call and returns the same one afterwards, until
    // PrepareKerberosTokenFactories drops it. Without a proxy it returns null. The pointer stays
    // owned by the connection, so callers must not delete it.
    ThriftExtension::TEKerberosTokenFactory* TolvaConnection::GetProxyKerberosTokenFactory()
    {
        KELVO_LOG_FUNCTION_ENTRANCE(GetConnectionLog(), CONNECT_NAMESPACE, CONNECT_CLASS);
        const Support::CriticalSectionLock lock(m_tokenFactoryLock);
        // A shared copy of the holder keeps the proxy object alive while its values are read, even
        // if the record's pointer is replaced meanwhile.
        const std::shared_ptr<DriverSupport::Proxy> proxy = m_settings.m_proxySettings;
        if (!m_proxyKerberosTokenFactory && proxy)
        {
            m_proxyKerberosTokenFactory = std::make_unique<ThriftExtension::TEKerberosTokenFactory>(
                proxy->GetHost(), proxy->GetKerberosHostFqdn(), proxy->GetKerberosRealm(),
                proxy->GetKerberosServiceName(), m_credentials, GetConnectionLog());
            m_settings.m_proxyKerberosTokenFactory = m_proxyKerberosTokenFactory.get();
        }
        return m_proxyKerberosTokenFactory.get();
    }

    // Reads the proxy settings and notes whether the server's host is on the list of hosts to
    // reach without it. The proxy settings themselves stay in the record even then; the flag is
    // what tells the two cases apart.
    void TolvaConnection::PrepareProxy(const TolvaConnectKeyReader& in_read)
    {
        TolvaSettings& s = m_settings;
        // A new holder at every connect: nothing keeps the previous connect's proxy.
        s.m_proxySettings = DSConnectionUtils::ReadHttpProxySettings(in_read.m_settings, in_read.m_logger,
                                                                     *TolvaUtils::GetProxyKeySet(), in_read.m_properties);
        // Reset before the early return, so a connect without a proxy does not inherit the flag
        // from one that had it.
        s.m_isHostInProxyIgnoreList = false;
        if (!s.m_proxySettings)
        {
            return;
        }
        for (const kelvo_string& item : SplitConnectList(s.m_proxySettings->GetNonProxyHosts()))
        {
            // An entry has to equal the host exactly; a pattern or a domain suffix is compared as
            // plain text. The first match settles it.
            if (item == s.m_host)
            {
                s.m_isHostInProxyIgnoreList = true;
                return;
            }
        }
    }

    // Prepares the transport for server types 4 and 5: HTTP, port 443 unless another is given, and
    // TLS on unless the connection says otherwise. It stores the host itself and involves no
    // discovery, so the host given is the one used.
    void TolvaConnection::PrepareServiceTransport(const TolvaConnectKeyReader& in_read, const kelvo_string& in_host)
    {
        TolvaLogger* const log = GetConnectionLog();
        TolvaSettings& s = m_settings;
        s.m_host = in_host;
        // Written before the key is read, so a connect without a port gets 443 whatever an earlier
        // connect used.
        s.m_port = 443;
        in_read.Port(s.m_port, false);
        s.m_transportMode = 2;
        s.m_httpAuthType = 4;
        TEConnectionUtils::ReadOCISettings(in_host, in_read.m_settings, s, in_read.m_properties,
                                           *TolvaUtils::GetUidPwdKeySet(), log);

        // Sets the default that ReadTransportSsl then reads the SSL key over; swapping the two
        // lines would discard the user's value.
        s.m_sslSettings.m_enableSSL = true;
        ReadTransportSsl(in_read);

        const bool hasPrefix = in_read.Text(Keys::HttpPathPrefix, s.m_httpPath);
        // Whether a path was given is noted separately, because "/" in m_httpPath cannot show
        // whether the user wrote it or the lines below filled it in.
        const bool hasPath = in_read.IsGiven(Keys::HTTPPath);
        if (s.m_httpPath.empty())
        {
            s.m_httpPath = "/";
        }
        TolvaSettingsReader::AppendHTTPPath(in_read.m_settings, s, in_read.m_properties, log, hasPrefix);
        if (!hasPrefix && !hasPath)
        {
            // Added when neither a prefix nor a path was given, so that "/" becomes "/cliservice".
            // A path of the user's own is left as it was written.
            s.m_httpPath += "cliservice";
        }
        ReadHttpHeadersAndCookies(in_read);
        s.m_aossAuthMech = 0;

        if (5 == s.m_serverType)
        {
            // The loop goes over the addresses of the fields, so each assignment lands in the
            // settings record. For type 5 these catalog rules are fixed: whatever the record held
            // before is overwritten, and no key is consulted here.
            for (bool* on : {&s.m_isSyntheticCatalogAllowedInApiCalls, &s.m_isSyntheticCatalogAllowedInQuery,
                             &s.m_isEnableCurrentCatalogCheckOnMetadataQuery, &s.m_isExcludeEmptyStringCatalogInQuery,
                             &s.m_isTempTableAndViewsNotInCatalog,
                             &s.m_isEnableTempTableAndViewsEmptyStringCatalogCheck,
                             &s.m_isSyntheticCatalogValidDriverSideCurrentCatalog,
                             &s.m_isSyntheticCatalogValidServerSideCurrentCatalog, &s.m_isEnableUseCatalogFallback,
                             &s.m_isGetMetadataWithQueryFromCurrentCatalogOnly,
                             &s.m_isEnableMultipleCatalogsSupport, &s.m_useUnquotedUseCatalogQuery})
            {
                *on = true;
            }
            // The counterpart of the list above. A flag belongs in one of the two lists; named in
            // both, it would end as false because this loop runs second.
            for (bool* off : {&s.m_isEnableSyntheticCatalogCheckOnMetadataQuery,
                              &s.m_isAllowEmptyStringCurrentCatalog,
                              &s.m_isConvertSyntheticCatalogFilterToNullFilter,
                              &s.m_isConvertSyntheticCatalogToCurrentCatalogForQuery,
                              &s.m_isForceQuarventisCatalogSspToConfOverlay, &s.m_isValidateCatalogAgainstServer,
                              &s.m_isResolveSyntheticCatalogToCurrentCatalogWhenMetadataIdTrue})
            {
                *off = false;
            }
            s.m_isServerSupportsQuarventisCatalogSsp = false;
        }
    }

    // Prepares a type 2 connection in a binding order: the host or its discovery, then TLS and
    // transport mode, then authentication, then the HTTP path and headers. Authentication may
    // change the transport mode and the path, so the HTTP part has to look at them afterwards.
    void TolvaConnection::PrepareHiveServer2Transport(const TolvaConnectKeyReader& in_read, const kelvo_string& in_host)
    {
        TolvaLogger* const log = GetConnectionLog();
        TolvaSettings& s = m_settings;
        // When discovery is suppressed the key is not read and the mode keeps the value the record
        // already has.
        if (!TolvaUtils::IsServiceDiscoverySuppressed())
        {
            TolvaSettingsReader::ReadServiceDiscoveryMode(in_read.m_settings, s.m_serviceDiscoveryMode,
                                                          in_read.m_properties, log);
        }

        if (1 == s.m_serviceDiscoveryMode)
        {
            PrepareZooKeeperDiscovery(in_read, in_host);
        }
        else if (2 == s.m_serviceDiscoveryMode)
        {
            PrepareAOSSDiscovery(in_read, in_host);
        }
        else
        {
            s.m_host = in_host;
            in_read.Port(s.m_port, true);
        }

        in_read.Bool(Keys::InvalidSessionAutoRecover, s.m_invalidSessionAutoRecover);
        in_read.Bool(Keys::SSL, s.m_sslSettings.m_enableSSL);
        TolvaSettingsReader::ReadThriftTransport(in_read.m_settings, s.m_transportMode, in_read.m_properties, log);
        // Read before PrepareAuthentication, which puts "/sparkhive2" into an empty path for
        // mechanism 6; a prefix the user gave is thus already there and is kept.
        const bool hasPrefix = in_read.Text(Keys::HttpPathPrefix, s.m_httpPath);

        PrepareAuthentication(in_read);

        if (2 == s.m_transportMode)
        {
            // An empty path becomes "/" before AppendHTTPPath runs, so the path it extends is not
            // empty. A path filled in by the authentication step does not enter this branch.
            if (s.m_httpPath.empty())
            {
                s.m_httpPath = "/";
            }
            TolvaSettingsReader::AppendHTTPPath(in_read.m_settings, s, in_read.m_properties, log, hasPrefix);
            ReadHttpHeadersAndCookies(in_read);
            in_read.Bool(Keys::EnableThriftSessionTag, s.m_httpSettings.m_enableSessionTag);
        }
    }

    // Takes the host text as the list of ZooKeeper endpoints instead of a server and reads how to
    // find one there. m_host stays empty until discovery has picked a server; the handler
    // installed by PrepareKerberosTokenFactories then rebuilds the token factory for that host.
    void TolvaConnection::PrepareZooKeeperDiscovery(const TolvaConnectKeyReader& in_read, const kelvo_string& in_host)
    {
        TolvaLogger* const log = GetConnectionLog();
        TolvaSettings& s = m_settings;
        s.m_serviceDiscoveryEndpoints = in_host;
        // Discovery chooses the server at every connect; no earlier connect's choice stays.
        s.m_host.clear();
        in_read.Text(Keys::ZKNamespace, s.m_zkNamespace, true);
        // The empty test comes first because front() on an empty string is undefined. "hive"
        // becomes "/hive", "/hive" stays, and an empty namespace becomes "/".
        if (s.m_zkNamespace.empty() || ('/' != s.m_zkNamespace.front()))
        {
            KELVO_LOG_DEBUG(log, CONNECT_NAMESPACE, CONNECT_CLASS, "Adding \"/\" before ZooKeeper namespace %s",
                            s.m_zkNamespace.c_str());
            s.m_zkNamespace.insert(0, "/");
        }
        std::int32_t sessionTimeout = 60;
        in_read.Int32(Keys::ZKSessionTimeout, sessionTimeout);
        // Given in seconds, stored in milliseconds: the default of 60 becomes 60000 and a negative
        // value 0.
        s.m_zkSessionTimeout = ConnectSecondsToMilliseconds(sessionTimeout);
        in_read.Text(Keys::ZKUriLookupKey, s.m_zkUriLookupKey);
        in_read.Text(Keys::ZKAuthScheme, s.m_zkAuthScheme);
        in_read.Text(Keys::ZKAuthCert, s.m_zkAuthCert);
        in_read.Bool(Keys::EnableZkRoundRobinStrategy, s.m_isEnableZkRoundRobinStrategy);
        in_read.Bool(Keys::ZKPrioritizeOriginalServerOnReconnect, s.m_isZKPrioritizeOriginalServerOnReconnect);
        in_read.Bool(Keys::ZKSettingsTakePrecedence, s.m_isZKSettingsTakePrecedence);
        in_read.Bool(Keys::ZKForceActivePassiveHA, s.m_isZKForceActivePassiveHA);
        // Emulation is a test hook: it stays off unless the driver-wide configuration
        // allows test hooks, so a connection string alone cannot fake the server list.
        bool emulation = false;
        // The request is read into a local, so the record does not show emulation as on before
        // permission has been checked.
        in_read.Bool(Keys::ZKEnableEmulation, emulation);
        s.m_isZKEnableEmulation = emulation && AreTestHooksAllowed(in_read);
        if (s.m_isZKEnableEmulation)
        {
            KELVO_LOG_WARNING(log, CONNECT_NAMESPACE, CONNECT_CLASS, "%s",
                              "WARNING!!! ZooKeeper emulation is enabled. This is for testing purposes only!!!");
            // The emulated servers and modes are read inside this branch alone, so without
            // permission these keys have no effect.
            in_read.Text(Keys::ZKEmulatedAuthentication, s.m_zkEmulatedAuthentication);
            in_read.Text(Keys::ZKEmulatedTransportMode, s.m_zkEmulatedTransportMode);
            in_read.Text(Keys::ZkEmulatedSSL, s.m_zkEmulatedSSL);
            in_read.Text(Keys::ZKEmulatedOriginalServer, s.m_zkEmulatedOriginalServer);
            in_read.Text(Keys::ZKEmulatedOldServerList, s.m_zkEmulatedOldServerList);
            in_read.Text(Keys::ZKEmulatedNewServerList, s.m_zkEmulatedNewServerList);
        }
    }

    // Takes the host text as discovery endpoints and reads a separate set of timeout, sign-in and
    // TLS settings for the discovery requests. They are kept apart from those of the server
    // connection, so the two can differ. A build that suppresses this mode refuses the connect at
    // once.
    void TolvaConnection::PrepareAOSSDiscovery(const TolvaConnectKeyReader& in_read, const kelvo_string& in_host)
    {
        TolvaLogger* const log = GetConnectionLog();
        TolvaSettings& s = m_settings;
        if (TolvaUtils::IsAOSSSuppressed())
        {
            ThrowConnectError(u"TolvaUnrecognizedServiceDiscoveryModeError",
                         {TolvaUtils::GetServiceDiscoveryModeName(2)});
        }
        s.m_serviceDiscoveryEndpoints = in_host;
        // Discovery chooses the server at every connect; no earlier connect's choice stays.
        s.m_host.clear();
        std::int32_t statusTimeout = 0;
        // Converted only when given. An unconditional conversion would turn a missing key into 0
        // milliseconds and wipe out the record's own default.
        if (in_read.Int32(Keys::AOSSStatusRequestTimeout, statusTimeout))
        {
            s.m_aossStatusRequestTimeout = ConnectSecondsToMilliseconds(statusTimeout);
        }
        in_read.Bool(Keys::AOSSFollowRedirect, s.m_isAOSSFollowRedirect);
        in_read.Bool(Keys::AOSSUseConnectionHost, s.m_isAOSSUseConnectionHost);
        // The prefix makes this read look at the discovery's own sign-in key, so the server's
        // mechanism is neither used nor changed here.
        TolvaSettingsReader::ReadAuthMech(in_read.m_settings, s.m_aossAuthMech, in_read.m_properties, log,
                                          kelvo_wstring(KELVO_AOSS_KEY_PREFIX));
        // Mechanism 3 reads a user and password under the discovery's own key names, and 0 needs
        // nothing. Other mechanisms are refused here instead of failing later in a discovery
        // request.
        if (3 == s.m_aossAuthMech)
        {
            DriverSupport::DSUidPwdSettings credentials;
            DSConnectionUtils::ReadUidPwdConnectionSettings(in_read.m_settings, credentials, log,
                                                            *TolvaUtils::GetAOSSUidPwdKeySet(), in_read.m_properties);
            s.m_aossUserName = credentials.m_uid;
            s.m_aossPassword = credentials.m_pwd;
        }
        else if (0 != s.m_aossAuthMech)
        {
            ThrowConnectError(u"InvalidAuthMechForAOSS", {TolvaUtils::GetAuthMechName(s.m_aossAuthMech)});
        }
        // Fills m_aossSslSettings, not m_sslSettings: certificates and checks set for discovery
        // have no bearing on the server connection.
        DSConnectionUtils::ReadSslConnectionSettings(in_read.m_settings, s.m_aossSslSettings, log,
                                                     *TolvaUtils::GetAOSSSSLKeySet(), false, in_read.m_properties,
                                                     TolvaUtils::GetProxyKeySet());
    }

    // Settles the sign-in mechanism, then reads what that mechanism needs. The order is binding:
    // the mechanism is mapped before TLS is read, credentials are read before the HTTP header is
    // built from them, and the HDInsight mapping comes after the steps that still test for
    // mechanisms 5 and 6.
    void TolvaConnection::PrepareAuthentication(const TolvaConnectKeyReader& in_read)
    {
        Support::ILogger* const log = in_read.m_logger;
        TolvaSettings& s = m_settings;

        // Nothing of a previous connect's credentials survives a reconnect.
        s.m_uid.clear();
        s.m_pwd.clear();
        s.m_basicCredential.clear();
        // The product's default is assigned first and the key read over it, so a connect without
        // the key does not keep an earlier connect's mechanism.
        s.m_authMech = static_cast<std::int32_t>(TolvaUtils::GetDefaultAuthMech());
        KELVO_LOG_DEBUG(log, CONNECT_NAMESPACE, CONNECT_CLASS, "Default branding specific auth mech: %d",
                        s.m_authMech);
        TolvaSettingsReader::ReadAuthMech(in_read.m_settings, s.m_authMech, in_read.m_properties, log,
                                          kelvo_wstring());
        // Mapped before anything below tests the mechanism, the transport mode or the TLS switch,
        // so that the following branches work with the mapped values.
        TolvaUtils::MapLegacyAuthMech(s.m_serverType, s.m_authMech, s.m_transportMode, s.m_sslSettings.m_enableSSL);

        if (12 == s.m_authMech)
        {
            TEConnectionUtils::ReadSAMLSettings(in_read.m_settings, s, in_read.m_properties, false,
                                                TolvaUtils::GetValidApiCallNames(), log, kelvo_string());
            // Sending the SAML token over plain HTTP is a test hook like the others.
            if (s.m_samlSettings.m_ssoTestingAllowNonSSL && !AreTestHooksAllowed(in_read))
            {
                s.m_samlSettings.m_ssoTestingAllowNonSSL = false;
            }
        }

        if (s.m_sslSettings.m_enableSSL)
        {
            // These two are set ahead of the shared reader, so the keys it reads are applied on
            // top of them.
            s.m_sslSettings.m_allowMissingCrlDistributionPoints = true;
            s.m_sslSettings.m_useWincrypt = false;
            // "UseWincrypt" only chooses the trust store; it never makes self-signed
            // certificates acceptable.
            DSConnectionUtils::ReadSslConnectionSettings(in_read.m_settings, s.m_sslSettings, log,
                                                         *TolvaUtils::GetSSLKeySet(), true, in_read.m_properties,
                                                         TolvaUtils::GetProxyKeySet());
        }

        if (1 == s.m_authMech)
        {
            // The default service name, put in place before its key is read so that a name from an
            // earlier connect does not stay.
            s.m_krbServiceName = "spark";
            in_read.Text(Keys::KrbHostFQDN, s.m_krbHostFQDN);
            in_read.Text(Keys::KrbServiceName, s.m_krbServiceName);
            in_read.Text(Keys::KrbRealm, s.m_krbRealm);
            in_read.Bool(Keys::DelegateKrbCreds, s.m_isDelegateKrbCreds);
            in_read.Bool(Keys::ServicePrincipalCanonicalization, s.m_canonicalizePrincipalFqdn);
            // The buffer sizes only matter to a platform security provider; they are kept
            // as read and logged, nothing more.
            in_read.Text(Keys::MaxOutputTokenBuffSize, s.m_sspiMaxOutputTokenBufferSize);
            in_read.Text(Keys::InitOutputTokenBuffSize, s.m_sspiInitOutputTokenBufferSize);
            in_read.Text(Keys::OutputTokenBuffSizeInc, s.m_sspiOutputTokenBufferSizeIncrement);
            kelvo_string userNameCase;
            in_read.Text(Keys::ADUserNameCase, userNameCase);
            // Both accepted words have five letters, so other lengths are skipped at once. "upper"
            // in either case gives 1 and "lower" gives 0; other text leaves the field as it was,
            // without an error.
            if (5 == userNameCase.size())
            {
                if (Support::EqualsNoCase(userNameCase, "Upper"))
                {
                    s.m_krbADUserNameCase = 1;
                }
                else if (Support::EqualsNoCase(userNameCase, "Lower"))
                {
                    s.m_krbADUserNameCase = 0;
                }
            }
            static const char* const s_caseNames[] = {"LOWER_CASE", "UPPER_CASE", "UNCHANGED"};
            KELVO_LOG_INFO(log, CONNECT_NAMESPACE, CONNECT_CLASS, "ADUserNameCase: %s", userNameCase.c_str());
            // The index is tested before it is used: a value outside 0 to 2 prints the third name
            // instead of reading beyond the array. The order of the names has to match the numbers
            // assigned above.
            KELVO_LOG_INFO(log, CONNECT_NAMESPACE, CONNECT_CLASS, "m_krbADUserNameCase: %s",
                           s_caseNames[(0 <= s.m_krbADUserNameCase) && (s.m_krbADUserNameCase <= 2)
                                           ? s.m_krbADUserNameCase
                                           : 2]);
        }
        else if (2 == s.m_authMech)
        {
            in_read.Text(Keys::UID, s.m_uid);
            if (s.m_uid.empty())
            {
                // Mechanism 2 sends a user name but no real password. Without a given name both
                // are "anonymous". ReadCredentials returns early for this mechanism, so the values
                // set here stay.
                s.m_uid = "anonymous";
            }
            s.m_pwd = "anonymous";
        }
        else if ((13 == s.m_authMech) && !TolvaUtils::IsMapRSaslSupported())
        {
            ThrowConnectError(u"MapRSASLNotSupported");
        }
        // Has to come before PrepareHttpAuthentication, which encodes m_uid and m_pwd into the
        // basic credential, and before the HDInsight mapping, because it still tests for
        // mechanisms 5 and 6.
        ReadCredentials(in_read);

        s.m_useAppNameAsDefaultUserAgentEntry = true;
        TEConnectionUtils::ReadUserAgentSettings(in_read.m_settings, s, log, in_read.m_properties);

        if (6 == s.m_authMech)
        {
            s.m_isEnableTcpKeepAlive = true;
            std::int32_t wdTimeout = 0;
            if (in_read.Int32(Keys::WdSocketTimeout, wdTimeout))
            {
                if (0 <= wdTimeout)
                {
                    KELVO_LOG_DEBUG(log, CONNECT_NAMESPACE, CONNECT_CLASS,
                                    "Overriding connection establishment timeout to %d that was passed in via "
                                    "WdSocketTimeout. Previous value was %d.",
                                    wdTimeout, static_cast<int>(s.m_connectionTimeout));
                    // Takes the place of the timeout read from ConnectionTestTimeout; 0 is
                    // accepted. A negative value keeps the earlier one.
                    s.m_connectionTimeout = static_cast<std::uint32_t>(wdTimeout);
                }
                else
                {
                    KELVO_LOG_DEBUG(log, CONNECT_NAMESPACE, CONNECT_CLASS,
                                    "Invalid WdSocketTimeout value specified %d. Using timeout value %d instead.",
                                    wdTimeout, static_cast<int>(s.m_connectionTimeout));
                }
            }
            in_read.Text(Keys::WdHttpUserAgent, s.m_httpUserAgent);
            // HandleConnect tests this flag after the transport is prepared, so temporary table
            // settings are skipped for this mechanism.
            s.m_isEnableTempTable = false;
            if (s.m_httpPath.empty())
            {
                s.m_httpPath = "/sparkhive2";
            }
            // Assigned after the TLS settings have been read, so for mechanism 6 it overrides what
            // they said about self-signed certificates.
            s.m_sslSettings.m_allowSelfSigned = false;
        }
        // Remembered before the next line, because the mapping may replace 5 or 6 with a general
        // mechanism and the origin could then no longer be told from m_authMech.
        s.m_isHDInsight = (5 == s.m_authMech) || (6 == s.m_authMech);
        TolvaUtils::MapHDInsightAuthMech(s.m_authMech);
        if (s.m_isHDInsight)
        {
            s.m_httpSettings.m_enableHttpConnectionResetWithHttpReqCount = true;
            s.m_httpSettings.m_numHttpReqsToTriggerHttpCxnReset = 445;
        }

        s.m_delegationUID = DSConnectionUtils::GetDelegationUID(log, in_read.m_settings, in_read.m_properties,
                                                               DriverSupport::IsTurkishDefaultLocale())
                                .GetAsUTF8();

        if (1 == s.m_transportMode)
        {
            // Translates the mechanism into the SASL number: 1 gives 0, both 2 and 3 give 1, and
            // 13 gives 2. Mechanisms not listed leave the field unchanged.
            switch (s.m_authMech)
            {
                case 1: s.m_saslAuthMech = 0; break;
                case 2: case 3: s.m_saslAuthMech = 1; break;
                case 13: s.m_saslAuthMech = 2; break;
                default: break;
            }
            // Only a platform security provider would use it; read and logged, nothing more.
            in_read.Bool(Keys::UseOnlySSPI, s.m_isUseOnlySSPI);
            KELVO_LOG_DEBUG(log, CONNECT_NAMESPACE, CONNECT_CLASS, "UseOnlySSPI: %d",
                            static_cast<int>(s.m_isUseOnlySSPI));
        }
        else if (2 == s.m_transportMode)
        {
            PrepareHttpAuthentication(in_read);
        }

        const bool sendsOAuthToken = (11 == s.m_authMech) && (2 == s.m_transportMode) && (2 != s.m_authFlow);
        // Worked out after the mappings, so it judges the mechanism really in use. Mechanism 3
        // counts on either transport, while SAML and OAuth count just over HTTP. The result leads
        // to a log line and does not stop the connect.
        const bool sendsSecret =
            (3 == s.m_authMech) || ((12 == s.m_authMech) && (2 == s.m_transportMode)) || sendsOAuthToken;
        if (sendsSecret && !s.m_sslSettings.m_enableSSL)
        {
            // Allowed, as before, but the user should know the credential crosses the
            // network readable by anyone on the path.
            KELVO_LOG_WARNING(log, CONNECT_NAMESPACE, CONNECT_CLASS,
                              "The %s credentials of this connection are sent without TLS. Set SSL=1 to protect them.",
                              TolvaUtils::GetAuthMechName(s.m_authMech));
        }
    }

    // Reads user and password for the mechanisms that use them: 3, 5 and 6, and SAML when its
    // cookie is cached. For others it returns without touching the fields, which keeps the
    // "anonymous" pair that mechanism 2 has set.
    void TolvaConnection::ReadCredentials(const TolvaConnectKeyReader& in_read)
    {
        TolvaSettings& s = m_settings;
        const std::int32_t mech = s.m_authMech;
        const bool isSaml = (12 == mech) && s.m_samlSettings.m_enableSamlCookieCaching;
        if ((3 != mech) && (5 != mech) && (6 != mech) && !isSaml)
        {
            return;
        }
        in_read.Text(Keys::UID, s.m_uid, !isSaml);
        kelvo_string encrypted;
        if (in_read.Text(Keys::EncryptedPWD, encrypted) && !encrypted.empty())
        {
            // A value encrypted elsewhere cannot be decrypted here: the decryption error ends
            // the connect.
            TolvaUtils::DecryptSetting(encrypted);
            // The text was decrypted in place, so the variable now holds the clear password
            // despite its name and must not be logged. A PWD given as well is read after it and
            // takes its place.
            s.m_pwd = encrypted;
            in_read.Text(Keys::PWD, s.m_pwd);
        }
        else
        {
            in_read.Text(Keys::PWD, s.m_pwd, !isSaml);
        }
    }

    // Turns the mechanism into the HTTP authentication type and refuses combinations that cannot
    // work, before a request is made. It expects credentials, the TLS switch and the SAML settings
    // to be final, so PrepareAuthentication calls it near its end and only for transport mode 2.
    void TolvaConnection::PrepareHttpAuthentication(const TolvaConnectKeyReader& in_read)
    {
        TolvaSettings& s = m_settings;
        switch (s.m_authMech)
        {
            case 3:
            {
                // Unless AllowBasicAuthentication is on, the user name must be exactly "token", in
                // lower case. The switch was read earlier in ReadGeneralConnectSettings.
                if (!s.m_isAllowBasicAuthentication && ("token" != s.m_uid))
                {
                    ThrowConnectError(u"TolvaQuarventisPatUidError");
                }
                s.m_httpAuthType = 1;
                // Basic authentication joins user and password with a colon and encodes the bytes
                // in Base64: "token" and "abc" make the nine bytes "token:abc", which become
                // twelve characters. Encoded is not encrypted, so the field is as sensitive as the
                // password.
                const kelvo_string pair = s.m_uid + ":" + s.m_pwd;
                DriverSupport::DSCryptoUtils::Base64Encode(reinterpret_cast<const std::uint8_t*>(pair.data()),
                                                           pair.size(), s.m_basicCredential);
                break;
            }
            case 1:
                // Delegation, when asked, is requested by the token factory of each context.
                if (nullptr == m_credentials)
                {
                    // Refused while connecting, with an error that names the cause, instead of
                    // leaving the first request to fail for want of a ticket.
                    ThrowConnectError(u"TolvaNoKerberosCredentials");
                }
                s.m_httpAuthType = 2;
                break;
            case 12:
            {
                // The exception for plain HTTP was already cleared in PrepareAuthentication unless
                // test hooks are allowed, so the flag can be taken at its word here.
                if (!s.m_sslSettings.m_enableSSL && !s.m_samlSettings.m_ssoTestingAllowNonSSL)
                {
                    ThrowConnectError(u"TolvaSAMLWithoutSSL");
                }
                s.m_httpAuthType = 3;
                s.m_oauthMech = 1;
                s.m_oauthFlow = 0;
                EnableHttpApiRetry(in_read, 401);
                s.m_samlSettings.m_samlAuthCookieName = "hive.server2.auth";
                break;
            }
            case 11:
                // The endpoints follow once the whole transport is known.
                PrepareOAuthTransport(in_read);
                break;
            default:
                // Mechanisms without a case of their own get type 0 explicitly, so a type chosen
                // by an earlier connect is not reused.
                s.m_httpAuthType = 0;
                break;
        }
    }

    // Reads the limits for staging transfers and the list of local directories they may touch. Bad
    // numbers fall back to defaults and bad directories are dropped with a warning, so nothing
    // read here refuses the connect by itself.
    void TolvaConnection::ReadStagingSettings(const TolvaConnectKeyReader& in_read)
    {
        Support::ILogger* const log = in_read.m_logger;
        TolvaSettings& s = m_settings;

        std::int32_t stagingTimeout = 3600000;
        in_read.Int32(Keys::StagingTimeout, stagingTimeout);
        // Zero passes and is stored; a negative number goes back to 3600000. The check also makes
        // the cast to unsigned below free of wrapping.
        if (stagingTimeout < 0)
        {
            KELVO_LOG_DEBUG(log, CONNECT_NAMESPACE, CONNECT_CLASS,
                            "Invalid staging timeout specified %d. Using default timeout instead: %d.", stagingTimeout,
                            3600000);
            stagingTimeout = 3600000;
        }
        s.m_stagingTimeout = static_cast<std::uint32_t>(stagingTimeout);

        ReadConnectRetryPolicy(in_read,
                               {"staging", Keys::StagingRetryTimeout, Keys::StagingDefaultRetryInterval,
                                Keys::StagingRetriableCode},
                               s.m_stagingRetryTimeout,
                               s.m_stagingDefaultRetryInterval, s.m_stagingRetriableCodes);

        // Emptied before the early return, so a connect that names no directories ends with an
        // empty list and not with the paths of an earlier one.
        s.m_stagingAllowedLocalPaths.clear();
        kelvo_string allowed;
        if (!TolvaUtils::IsLocalFileSystemSupported() || !in_read.Text(Keys::StagingAllowedLocalPaths, allowed) ||
            allowed.empty())
        {
            return;
        }
        for (const kelvo_string& item : SplitConnectList(allowed))
        {
            // Linux paths have no root name: an absolute path is one with a root directory.
            const std::filesystem::path path(item);
            if (!path.is_absolute())
            {
                KELVO_LOG_WARNING(log, CONNECT_NAMESPACE, "HandleConnect",
                                  "%s is not a valid absolute path, the driver won't take it as an allowed staging "
                                  "local path",
                                  item.c_str());
                continue;
            }
            // Passing an error code makes canonical report failure through it instead of throwing.
            // A directory that does not exist fails here, so it has to be present at connect time;
            // the remaining entries are still examined.
            std::error_code error;
            // Links resolved: a later check of a file against the list compares real places.
            const std::filesystem::path canonical = std::filesystem::canonical(path, error);
            if (error)
            {
                KELVO_LOG_WARNING(log, CONNECT_NAMESPACE, "HandleConnect",
                                  "Failed to set %s as allowed staging local path, error is: %s", item.c_str(),
                                  error.message().c_str());
                continue;
            }
            // The resolved path is stored, not the text given: for a link "/data/in" that leads to
            // "/mnt/a", the list holds "/mnt/a".
            s.m_stagingAllowedLocalPaths.push_back(canonical.string());
        }
    }

    // Reads how results are fetched: block thresholds, Arrow, file download and the handling of
    // slow downloads. With Arrow off it returns early, so the keys further down are neither read
    // nor checked, and an invalid value among them goes unreported.
    void TolvaConnection::ReadResultSettings(const TolvaConnectKeyReader& in_read)
    {
        Support::ILogger* const log = in_read.m_logger;
        TolvaSettings& s = m_settings;
        in_read.Size(Keys::BulkFetchBatchSizeThreshold, s.m_bulkFetchBatchSizeThreshold);
        in_read.Size(Keys::BulkFetchColumnSizeThreshold, s.m_bulkFetchColumnSizeThreshold);
        in_read.Bool(Keys::EnableBulkFetch, s.m_isEnableBulkFetch);
        in_read.Bool(Keys::EnableArrow, s.m_enableArrow);
        if (!s.m_enableArrow)
        {
            return;
        }
        in_read.Bool(Keys::DisableArrowDataRetriever, s.m_isDisableArrowDataRetriever);

        kelvo_string sizeText;
        if (in_read.Text(Keys::MaxBytesPerFetchRequest, sizeText))
        {
            // Parsed as text rather than a plain number because the value may carry a unit. The
            // field holds its default beforehand, which remains when the key is missing.
            DriverSupport::DSStringUtils::ParseNumericValueStrWithMiltiplier(sizeText, 1, s.m_maxBytesPerFetchReq,
                                                                            nullptr, log);
        }
        constexpr std::uint64_t minBytes = 5120;
        constexpr std::uint64_t maxBytes = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
        // Applied whether or not the key was given: 1000 is raised to 5120. The upper bound keeps
        // the unsigned value representable as a signed 64-bit number.
        s.m_maxBytesPerFetchReq = std::clamp(s.m_maxBytesPerFetchReq, minBytes, maxBytes);

        bool expected = false;
        // The variable still holds the previous key's text. Without clearing it, a missing test
        // key would look as if it had been given that size.
        sizeText.clear();
        if (in_read.Text(Keys::ExpectedMaxBytesPerFetchRequest, sizeText) && !sizeText.empty() &&
            AreTestHooksAllowed(in_read))
        {
            DriverSupport::DSStringUtils::ParseNumericValueStrWithMiltiplier(
                sizeText, 1, s.m_testClientSettings.m_expectedMaxBytesPerFetchRequest, nullptr, log);
            expected = true;
        }
        if (expected)
        {
            s.m_testClientSettings.m_isCheckExpectedMaxBytesPerFetchRequest = true;
            s.m_testClientSettings.m_isErrorEmulationEnabled = true;
            KELVO_LOG_WARNING(log, CONNECT_NAMESPACE, CONNECT_CLASS,
                              "WARNING!!! The configuration %s is passed in. It should be use for testing purposes "
                              "only!!!",
                              Keys::ExpectedMaxBytesPerFetchRequest.Utf8Name().c_str());
        }

        // DisableArrowDataRetriever outranks DecimalAsArrow: the second key is not read at all
        // here, and its field is forced to false instead of keeping a default that might be true.
        if (s.m_isDisableArrowDataRetriever)
        {
            s.m_isDecimalAsArrow = false;
            KELVO_LOG_WARNING(log, CONNECT_NAMESPACE, CONNECT_CLASS,
                              "The configuration %s is set to 1. The driver will ignore %s and disable it.",
                              Keys::DisableArrowDataRetriever.Utf8Name().c_str(),
                              Keys::DecimalAsArrow.Utf8Name().c_str());
        }
        else
        {
            in_read.Bool(Keys::DecimalAsArrow, s.m_isDecimalAsArrow);
        }

        in_read.Bool(Keys::EnableQueryResultDownload, s.m_isEnableQueryResultDownload);
        if (s.m_isEnableQueryResultDownload)
        {
            ReadResultDownloadSettings(in_read);
        }

        in_read.Bool(Keys::EnableStragglerDownloadMitigation, s.m_isEnableStragglerDownloadMitigation);
        // Zero is allowed, a negative multiplier ends the connect. The test hangs on a successful
        // read, so the built-in default is not examined.
        if (in_read.Double(Keys::StragglerDownloadMultiplier, s.m_stragglerDownloadMultiplier) &&
            (s.m_stragglerDownloadMultiplier < 0))
        {
            ThrowConnectError(u"TolvaStragglerDownloadMultiplierNegativeError",
                         {Support::FormatString("%g", s.m_stragglerDownloadMultiplier)});
        }
        // Written as "not inside 0 to 1" rather than "below 0 or above 1": comparisons with NaN
        // are false, so this form refuses NaN as well. Both ends, 0 and 1, are accepted.
        if (in_read.Double(Keys::StragglerDownloadQuantile, s.m_stragglerDownloadQuantile) &&
            !((0 <= s.m_stragglerDownloadQuantile) && (s.m_stragglerDownloadQuantile <= 1)))
        {
            ThrowConnectError(u"TolvaStragglerDownloadQuantileOutOfBoundsError",
                         {Support::FormatString("%g", s.m_stragglerDownloadQuantile)});
        }
        in_read.UInt64(Keys::StragglerDownloadPadding, s.m_stragglerDownloadPadding);
        in_read.UInt64(Keys::MaximumStragglersPerQuery, s.m_maximumStragglersPerQuery);
        in_read.Bool(Keys::EnableSynchronousDownloadFallback, s.m_isEnableSynchronousDownloadFallback);
        in_read.Bool(Keys::EnableCurlErrorEmulationForLumbrel, s.m_isEnableCurlErrorEmulationForLumbrel);
        in_read.Bool(Keys::EnableQueryResultLZ4Compression, s.m_isEnableQueryResultLZ4Compression);
    }

    // Called when result download is on. The retry count is the one value here that can refuse the
    // connect by its own check; other unusable values leave defaults or go to the shared parser.
    void TolvaConnection::ReadResultDownloadSettings(const TolvaConnectKeyReader& in_read)
    {
        Support::ILogger* const log = in_read.m_logger;
        TolvaSettings& s = m_settings;
        in_read.Bool(Keys::EnableAsyncQueryResultDownload, s.m_isDownloadResultFileAsync);
        in_read.Bool(Keys::SslRequiredForResultDownload, s.m_isSslRequiredForQueryResultDownload);
        if (in_read.Int32(Keys::MaxConsecutiveResultFileDownloadRetries, s.m_maxConsecutiveResultFileDownloadRetries) &&
            (s.m_maxConsecutiveResultFileDownloadRetries < -1))
        {
            // -1 forbids retries; any other negative value would read as billions of them.
            ThrowConnectError(u"TolvaResultFileDownloadRetriesInvalidError",
                         {std::to_string(s.m_maxConsecutiveResultFileDownloadRetries)});
        }
        kelvo_string expiryCodes;
        if (in_read.Text(Keys::ResultFileUrlExpiryHttpCodeRanges, expiryCodes) && !expiryCodes.empty())
        {
            KELVO_LOG_DEBUG(log, CONNECT_NAMESPACE, CONNECT_CLASS, "Value read for resultFileUrlExpiryHttpCodeRangesStr: %s",
                            expiryCodes.c_str());
            // Parsed into a fresh set and copied over afterwards, so the present codes are not
            // cleared until the parser has returned. A given list replaces them; an empty text
            // leaves them as they are.
            std::set<std::uint16_t> codes;
            TEConnectionUtils::ParseHttpStatusRanges(expiryCodes, codes, log);
            s.m_resultFileUrlExpiryHttpCodes.clear();
            s.m_resultFileUrlExpiryHttpCodes.insert(codes.begin(), codes.end());
        }
        in_read.Bool(Keys::ConsiderAllResultFileDownloadErrorsRetriable,
                     s.m_isConsiderAllResultFileDownloadErrorsRetriable);
        in_read.Bool(Keys::CheckResultFileLinkExpiry, s.m_isCheckResultFileLinkExpiry);
        if (!in_read.UInt16(Keys::MinimumFileDownloadSpeed, s.m_minimumFileDownloadSpeed))
        {
            KELVO_LOG_WARNING(log, CONNECT_NAMESPACE, CONNECT_CLASS, "Invalid minimum download speed, using default %i MB/s",
                              static_cast<int>(s.m_minimumFileDownloadSpeed));
        }
        in_read.UInt32(Keys::ResultFileLinkExpiryBuffer, s.m_resultFileLinkExpiryBuffer);
        kelvo_string sizeCheck;
        if (in_read.Text(Keys::EnableLumbrelResultFileSizeCheck, sizeCheck))
        {
            s.m_isEnableLumbrelResultFileSizeCheck = kelvo_wstring::CreateFromUTF8(sizeCheck);
        }

        bool emulation = false;
        // The remaining straggler keys are read only when the hook is on and allowed. The flag is
        // assigned in the branch and is not reset when the key is absent.
        if (ReadTestHook(in_read, Keys::EnableStragglerDownloadEmulation, emulation))
        {
            TolvaLumbrelTestSettings& test = s.m_lumbrelTestSettings;
            test.EnableStragglerDownloadEmulation = true;
            in_read.UInt32(Keys::NumStragglers, test.NumStragglers);
            std::uint32_t sleepSeconds = 0;
            in_read.UInt32(Keys::StragglerSleepDuration, sleepSeconds);
            // Capped before the cast, because the converter takes a signed number: 3000000000
            // seconds would turn negative and come out as 0. Capped, it comes out as the largest
            // 32-bit value, while 5 gives 5000.
            test.StragglerSleepDuration = ConnectSecondsToMilliseconds(
                static_cast<std::int32_t>(std::min<std::uint32_t>(sleepSeconds, std::numeric_limits<std::int32_t>::max())));
            in_read.UInt32(Keys::NumEmulationPerStraggler, test.NumEmulationPerStraggler);
        }
    }

    // Reads the SSL switch over the default its caller has set, and the certificate settings only
    // if TLS is still on afterwards. The caller must therefore assign m_enableSSL first;
    // PrepareServiceTransport sets it to true.
    void TolvaConnection::ReadTransportSsl(const TolvaConnectKeyReader& in_read)
    {
        TolvaSettings& s = m_settings;
        in_read.Bool(Keys::SSL, s.m_sslSettings.m_enableSSL);
        if (s.m_sslSettings.m_enableSSL)
        {
            DSConnectionUtils::ReadSslConnectionSettings(in_read.m_settings, s.m_sslSettings, GetConnectionLog(),
                                                         *TolvaUtils::GetSSLKeySet(), true, in_read.m_properties,
                                                         TolvaUtils::GetProxyKeySet());
        }
    }

    // Shared by the service and HiveServer2 transports whenever HTTP is used. It checks each
    // custom header after reading and refuses the connect on the first bad one, before the headers
    // can reach a request.
    void TolvaConnection::ReadHttpHeadersAndCookies(const TolvaConnectKeyReader& in_read)
    {
        TolvaSettings& s = m_settings;
        TEConnectionUtils::ReadCustomHttpHeaders(in_read.m_settings, s, in_read.m_properties.m_driverWideTakesPrecedence);
        // A header needs a name but may have an empty value. The error leaves out the offending
        // text, so a secret placed in a header is not repeated in a message.
        for (const auto& [name, value] : s.m_customHttpHeaders)
        {
            // A line break would end the header and start another one of the user's making.
            if (name.empty() || ConnectHasLineBreakOrNul(name) || ConnectHasLineBreakOrNul(value))
            {
                ThrowConnectError(u"TolvaInvalidHttpHeader");
            }
        }
        s.m_httpAuthCookies = CONNECT_DEFAULT_COOKIES;
        in_read.Text(Keys::HTTPAuthCookies, s.m_httpAuthCookies);
        in_read.Bool(Keys::RemoveAuthHeader, s.m_removeAuthHeader);
    }

    // Reads how cancelling and reconnecting behave, together with the test hooks around them. It
    // looks at m_serverType, so the server type has to be settled before it is called.
    void TolvaConnection::ReadCancellationAndReconnectSettings(const TolvaConnectKeyReader& in_read)
    {
        TolvaSettings& s = m_settings;
        in_read.Bool(Keys::EnableAsyncQueryCancellation, s.m_isEnableAsyncQueryCancellation);
        // Comes after the key has been read, so the limit of a first-generation server wins over
        // what the connection asked for.
        if (1 == s.m_serverType)
        {
            s.m_isEnableAsyncQueryCancellation = false;
            KELVO_LOG_TRACE(in_read.m_logger, CONNECT_NAMESPACE, CONNECT_CLASS, "%s",
                            "m_isEnableAsyncQueryCancellation is forced to false since it is not supported on HS1.");
        }
        ReadTestHook(in_read, Keys::EnableQueryCancellationTest, s.m_isEnableQueryCancellationTest);
        in_read.Int32(Keys::QueryCancellationTestMaxDuration, s.m_queryCancellationTestMaxDuration);
        ReadTestHook(in_read, Keys::FetchPerformanceBaselineTest,
                     s.m_testClientSettings.m_isFetchPerformanceBaselineTest);
        in_read.Bool(Keys::SetEqualsReturnsResults, s.m_isSetEqualsCommandReturnsResults);
        in_read.Bool(Keys::ReexecuteInsertAfterReconnect, s.m_isReexecuteInsertAfterReconnect);
        in_read.Bool(Keys::ExecWithSameOpHdlAfterReconnect, s.m_isExecWithSameOpHdlAfterReconnect);
        in_read.Bool(Keys::ThrowOnUnsupportedPkFkRestriction, s.m_throwOnPKFKRestriction);
        // Asking for this hook also switches on error emulation as a whole. The flag is only
        // raised here, so a hook that raised it earlier, such as the one in ReadResultSettings, is
        // not undone.
        if (ReadTestHook(in_read, Keys::TestOpenSessionReqMaxClientProtocolVer,
                         s.m_testClientSettings.m_isTestOpenSessionReqMaxClientProtocolVer))
        {
            s.m_testClientSettings.m_isErrorEmulationEnabled = true;
        }
    }

    // Returns true when the key is on and test hooks are allowed, and writes the target only then.
    // A key that is missing, false or not permitted leaves io_value as it was, so this method can
    // switch a hook on but not off.
    bool TolvaConnection::ReadTestHook(
        const TolvaConnectKeyReader& in_read,
        const TolvaSettingKey& in_key,
        bool& io_value)
    {
        bool value = false;
        // Read into a local and checked in three steps, so the caller's variable is not touched by
        // a refused request. The driver-wide permission is looked up last, once a hook has really
        // been asked for.
        if (!in_read.Bool(in_key, value) || !value || !AreTestHooksAllowed(in_read))
        {
            return false;
        }
        io_value = true;
        KELVO_LOG_WARNING(in_read.m_logger, CONNECT_NAMESPACE, CONNECT_CLASS,
                          "WARNING!!! The configuration %s is enabled. It should be use for testing purposes only!!!",
                          in_key.Utf8Name().c_str());
        return true;
    }

    // Looks up the permission under a name that is read through the driver-wide reader, not
    // through the connection's map, so a connection string cannot grant itself test hooks. It is
    // looked up anew on each call.
    bool TolvaConnection::AreTestHooksAllowed(const TolvaConnectKeyReader& in_read)
    {
        kelvo_wstring value;
        if (!DSConnectionUtils::ReadDriverWideSetting(kelvo_wstring(u"EnableTestHooks"), value, in_read.m_properties,
                                                      in_read.m_logger))
        {
            return false;
        }
        // The text must be exactly "1". "true", "01" or " 1" count as not allowed, the same answer
        // as a missing setting.
        return (kelvo_wstring(u"1") == value);
    }
}
