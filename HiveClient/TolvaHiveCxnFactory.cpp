/*
 * Builds and opens connections to a Hive server in layers: socket, transport, protocol, then
 * client, with TLS, proxy, SASL or HTTP chosen from m_settings. Discovery writes the server it
 * picked into m_settings, where the socket code reads it back. A TolvaOpenBoundScope on the
 * calling thread lends an opening its remaining time and cancel callbacks. The socket is shown to
 * that scope when created and withdrawn when the opening ends, and time-outs shortened for the
 * opening are then restored. First-generation connections also select the initial database before
 * they are returned.
 */
#include "HiveClient/TolvaHiveCxnFactory.h"

#include <algorithm>
#include <climits>
#include <optional>
#include <string>

#include <thrift/TConfiguration.h>
#include <thrift/transport/TBufferTransports.h>
#include <thrift/transport/TSocket.h>

#include "DriverCommon/TolvaSettings.h"
#include "HiveClient/TolvaAOSSClient.h"
#include "HiveClient/TCLIHTTPServiceTestClient.h"
#include "HiveClient/TolvaCurrentDatabaseManager.h"
#include "HiveClient/TolvaHS1ReplyCheckingProtocol.h"
#include "HiveClient/TolvaLimitedProtocol.h"
#include "HiveClient/TolvaThriftHiveClient.h"
#include "HiveClient/TolvaThriftHiveThreadSafeClient.h"
#include "HiveClient/TolvaTCLIServiceHTTPClient.h"
#include "HiveClient/TolvaTETHttpClient.h"
#include "HiveClient/TolvaTCLIServiceThreadSafeClient.h"
#include "Support/ErrorException.h"
#include "Support/Exceptions/OperationCanceledException.h"
#include "Support/KelvoLogging.h"
#include "generated/TCLIService.h"
#include "shared-driversupport/Source/GeneralUtils/Uri.h"
#include "HiveClient/ITolvaDriverServices.h"
#include "HiveClient/TolvaOCITokenRefreshClient.h"
#include "shared-thriftextension/Source/WebBasedAuth/TETCLIServiceIfTestClient.h"
#include "shared-thriftextension/Source/WebBasedAuth/TETCLIServiceWebBasedAuthClient.h"
#include "shared-thriftextension/Source/thrift/transport/TEHttpProxySslSocket.h"
#include "shared-thriftextension/Source/thrift/transport/TETHttpClient.h"
#include "shared-thriftextension/Source/thrift/transport/TETSocket.h"
#include "shared-thriftextension/Source/thrift/transport/sasltransport/TETSaslClientTransport.h"

namespace Kelvo::Tolva
{
    using apache::thrift::protocol::TProtocol;
    using apache::thrift::transport::TSocket;
    using apache::thrift::transport::TTransport;
    namespace thrift_cli = apache::hive::service::cli::thrift;

    namespace
    {
        constexpr const char* CXN_FACTORY_LOG_NAMESPACE = "Kelvo::Tolva";
        // Log lines carry this text rather than the C++ class's name, so search the logs for it.
        constexpr const char* CXN_FACTORY_LOG_CLASS = "QOHiveCxnFactory";

        /// Read and write buffers of the buffered transport. 64 KiB rather than 512 bytes: a
        /// fetch reply of many short values reads about twice as fast (bench/
        /// BufferedTransportBench).
        constexpr std::uint32_t CXN_FACTORY_BUFFER_BYTES = 64u * 1024u;

        /// Element count a reply's list may announce when the connection fetches fewer rows
        /// per page.
        constexpr std::int32_t CXN_FACTORY_MIN_CONTAINER_ELEMENTS = 1024 * 1024;
    }

    // Converts seconds to the milliseconds the sockets take, saturating instead of overflowing.
    // Zero or a negative value gives 0, which stands for no time-out throughout this code; 30
    // gives 30000.
    int SocketTimeoutMilliseconds(std::int32_t in_seconds)
    {
        if (in_seconds <= 0)
        {
            return 0;
        }
        // Compared before multiplying, because signed overflow is undefined. INT_MAX / 1000 is
        // 2147483, which still fits as 2147483000; one second more would not.
        if (in_seconds > INT_MAX / 1000)
        {
            return INT_MAX;
        }
        return in_seconds * 1000;
    }

    // Largest Thrift message a transport accepts for a given fetch size: that size plus the
    // envelope, but no less than Thrift's default and no more than INT32_MAX. With a default of
    // 100 MiB, a 10 MiB fetch keeps 100 MiB, since 10 + 16 is less, and a 200 MiB fetch gets 216
    // MiB.
    std::int32_t MaxMessageBytes(std::uint64_t in_maxBytesPerFetchRequest)
    {
        // Room for the message's own fields around the fetched bytes.
        constexpr std::uint64_t envelope = 16u * 1024u * 1024u;
        constexpr std::uint64_t runtimeDefault = apache::thrift::TConfiguration::DEFAULT_MAX_MESSAGE_SIZE;
        // The fetch size is cut to INT32_MAX before the envelope is added, so a huge setting
        // cannot wrap the 64-bit sum round to a small limit.
        const std::uint64_t wanted = std::max<std::uint64_t>(
            std::min<std::uint64_t>(in_maxBytesPerFetchRequest, INT32_MAX) + envelope, runtimeDefault);
        // The sum can exceed INT32_MAX by up to the envelope, so it is cut once more; otherwise
        // the cast could give a negative limit.
        return static_cast<std::int32_t>(std::min<std::uint64_t>(wanted, INT32_MAX));
    }

    // in_currentDatabaseManager may be null: InitializeHS1Session then leaves the session's
    // database alone.
    TolvaHiveCxnFactory::TolvaHiveCxnFactory(TolvaSettings& in_settings,
                                             Support::ILogger* in_logger,
                                             TolvaCurrentDatabaseManager* in_currentDatabaseManager) :
        m_settings(in_settings),
        m_logger(in_logger),
        m_currentDatabaseManager(in_currentDatabaseManager)
    {
    }

    TolvaHiveCxnFactory::~TolvaHiveCxnFactory() = default;

    namespace
    {
        // Innermost scope of this thread, null outside one, and not owned. Being per thread, it
        // affects only sockets opened on the thread that created the scope.
        thread_local const TolvaOpenBoundScope* t_openBoundScope = nullptr;

        /// A time-out (milliseconds, 0: none) no longer than what is left (at least 1 ms).
        int ShorterTimeoutMs(int in_timeoutMs, std::uint64_t in_leftMs)
        {
            // Zero must not come out of here, as it would switch the time-out off: 0 ms left
            // becomes 1. Larger values are cut to INT_MAX before the cast.
            const int left = static_cast<int>(std::clamp<std::uint64_t>(in_leftMs, 1, INT_MAX));
            // With 5000 ms left, a time-out of 30000 becomes 5000, one of 2000 stays, and 0 (none)
            // becomes 5000.
            return ((0 == in_timeoutMs) || (left < in_timeoutMs)) ? left : in_timeoutMs;
        }
    }

    // Scopes nest as a stack linked through m_outer: the constructor makes this one current and
    // the destructor puts the previous one back. They must therefore be destroyed in reverse
    // order, on the thread that created them. Only the innermost scope is consulted; an outer
    // scope's limit or callbacks are not combined with it. in_leftMs without a value leaves the
    // time-outs alone, and either callback may be empty.
    TolvaOpenBoundScope::TolvaOpenBoundScope(std::optional<std::uint64_t> in_leftMs,
                                             std::function<void(apache::thrift::transport::TSocket*)> in_onOpening,
                                             std::function<bool()> in_isGivenUp) :
        m_leftMs(in_leftMs),
        m_onOpening(std::move(in_onOpening)),
        m_isGivenUp(std::move(in_isGivenUp)),
        m_outer(t_openBoundScope)
    {
        t_openBoundScope = this;
    }

    // Asks the innermost scope only. Without a scope, or with one that has no such callback, the
    // answer is false, so work outside a bounded opening carries on.
    bool TolvaOpenBoundScope::IsCurrentGivenUp()
    {
        const TolvaOpenBoundScope* const scope = t_openBoundScope;
        return (nullptr != scope) && scope->m_isGivenUp && scope->m_isGivenUp();
    }

    namespace
    {
        // Empty unless SetBeforeTransportOpenHookForTest installs one; OpenPublished and
        // OpenProxyTunnel both call it just before they open. It is one plain object for all
        // threads, so install it while no connection is being opened.
        std::function<void()> s_beforeTransportOpenHook;

        /// The socket OpenPublished opens on this thread (null: none): only that one is shown
        /// again, since only that one is withdrawn from the scope before it can be freed.
        thread_local TSocket* t_publishedSocket = nullptr;

        /// A socket's connection stands: shown to the opening's scope again, which may end the
        /// opening (a cancel that came before there was a connection to shut down).
        void ShowConnectedSocket(TSocket& io_socket)
        {
            const TolvaOpenBoundScope* const scope = TolvaOpenBoundScope::Current();
            // A socket opened outside a PublishedOpening does not match and is not shown, since
            // the scope would then hold a pointer that nobody withdraws. The scope is checked as
            // well, because a connection may be opened without one or with one that has no
            // callback.
            if ((&io_socket == t_publishedSocket) && (nullptr != scope) && scope->m_onOpening)
            {
                scope->m_onOpening(&io_socket);
            }
        }

        /// While it lives, the socket this thread opens is the one shown again once connected.
        class PublishedOpening
        {
        public:
            // Marks in_socket as this thread's published socket and remembers the previous mark,
            // which the destructor restores even when the opening throws. Null is allowed and
            // matches no socket.
            explicit PublishedOpening(TSocket* in_socket) : m_outer(t_publishedSocket)
            {
                t_publishedSocket = in_socket;
            }

            explicit PublishedOpening(TSocket& in_socket) : PublishedOpening(&in_socket)
            {
            }

            ~PublishedOpening()
            {
                t_publishedSocket = m_outer;
            }

            // A copy would put the old mark back a second time, possibly over a newer one.
            PublishedOpening(const PublishedOpening&) = delete;
            PublishedOpening& operator=(const PublishedOpening&) = delete;

        private:
            TSocket* const m_outer;
        };

        /// The scope is looked up when the connection stands, not now: an HTTP socket opens
        /// inside a later call, under that call's scope.
        void WatchConnect(TSocket& io_socket)
        {
            // Sockets of another type are left as they are; the scope then learns of them through
            // BoundOpening alone.
            if (auto* const watched = dynamic_cast<apache::thrift::transport::TETSocket*>(&io_socket); nullptr != watched)
            {
                watched->SetOnConnected(ShowConnectedSocket);
            }
        }
    }

    // Passing an empty function removes the hook.
    void SetBeforeTransportOpenHookForTest(std::function<void()> in_hook)
    {
        s_beforeTransportOpenHook = std::move(in_hook);
    }

    TolvaOpenBoundScope::~TolvaOpenBoundScope()
    {
        t_openBoundScope = m_outer;
    }

    const TolvaOpenBoundScope* TolvaOpenBoundScope::Current()
    {
        return t_openBoundScope;
    }

    // The setting is unsigned. A value above INT32_MAX is cut first, since the cast could
    // otherwise make it negative and SocketTimeoutMilliseconds would read that as no time-out.
    int TolvaHiveCxnFactory::ConnectTimeoutMilliseconds() const
    {
        return SocketTimeoutMilliseconds(
            static_cast<std::int32_t>(std::min<std::uint32_t>(m_settings.GetConnectTimeoutSeconds(), INT32_MAX)));
    }

    // Tightens a new socket to the current scope's remaining time and hands it to the scope, so
    // that a cancel has something to shut down. Without a scope the socket keeps its configured
    // time-outs. EndOpening is the counterpart that undoes both effects.
    void TolvaHiveCxnFactory::BoundOpening(TSocket& io_socket) const
    {
        const TolvaOpenBoundScope* const scope = TolvaOpenBoundScope::Current();
        if (nullptr == scope)
        {
            return;
        }
        // The optional is tested, not the number: a remaining time of 0 is still a limit, which
        // ShorterTimeoutMs turns into 1 ms.
        if (scope->m_leftMs)
        {
            const int socketTimeout = SocketTimeoutMilliseconds(m_settings.m_socketTimeout);
            io_socket.setConnTimeout(ShorterTimeoutMs(ConnectTimeoutMilliseconds(), *scope->m_leftMs));
            io_socket.setRecvTimeout(ShorterTimeoutMs(socketTimeout, *scope->m_leftMs));
            io_socket.setSendTimeout(ShorterTimeoutMs(socketTimeout, *scope->m_leftMs));
        }
        if (scope->m_onOpening)
        {
            scope->m_onOpening(&io_socket);
        }
    }

    // Opens the transport built around io_socket and ends the period begun by BoundOpening, on
    // success as well as on failure. With a null io_socket the transport is simply opened, and
    // nothing is withdrawn or restored.
    void TolvaHiveCxnFactory::OpenPublished(TTransport& io_transport, TSocket* io_socket) const
    {
        // A cancel may reach the socket while it opens: a failed opening withdraws it before
        // the unwinding frees it.
        PublishedOpening published(io_socket);
        try
        {
            if (s_beforeTransportOpenHook)
            {
                s_beforeTransportOpenHook();
            }
            io_transport.open();
        }
        catch (...)
        {
            EndOpening(io_socket);
            throw;
        }
        EndOpening(io_socket);
    }

    // Withdraws the socket by passing null to the scope's callback, then gives back the time-outs
    // that BoundOpening shortened. It touches the socket, so it must run while the socket is still
    // alive. Without a remaining time nothing was shortened, hence nothing is restored.
    void TolvaHiveCxnFactory::EndOpening(TSocket* io_socket) const
    {
        const TolvaOpenBoundScope* const scope = TolvaOpenBoundScope::Current();
        if ((nullptr == scope) || (nullptr == io_socket))
        {
            return;
        }
        if (scope->m_onOpening)
        {
            scope->m_onOpening(nullptr);
        }
        if (scope->m_leftMs)
        {
            // Keeps a limit meant for connecting from cutting later reads short: with 800 ms left
            // and a 60 s socket time-out, reads go from 800 back to 60000 ms.
            ApplyTimeouts(*io_socket, SocketTimeoutMilliseconds(m_settings.m_socketTimeout));
        }
    }

    // Chooses between a direct connection and discovery. Mode 0 connects directly whatever
    // in_forceServiceDiscovery says; in other modes a configured host is also used directly unless
    // discovery is forced. Past that point the mode must be 2, and another value throws. Discovery
    // then takes servers one at a time and returns the first client that can be created.
    std::unique_ptr<TolvaTCLIServiceIf> TolvaHiveCxnFactory::CreateHS2Cxn(bool in_forceServiceDiscovery)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_logger, CXN_FACTORY_LOG_NAMESPACE, CXN_FACTORY_LOG_CLASS);
        // First-generation servers speak another protocol, which this build does not carry.
        if (1 == m_settings.m_serverType)
        {
            throw Support::ErrorException(Support::DIAG_GENERAL_ERROR, 100, Support::kelvo_wstring(u"TolvaHS1NotSupportedError"));
        }
        const std::int32_t mode = m_settings.m_serviceDiscoveryMode;
        if ((0 == mode) || (!m_settings.m_host.empty() && !in_forceServiceDiscovery))
        {
            return CreateThreadSafeHS2CxnWithoutServiceDiscovery();
        }
        if (2 != mode)
        {
            throw Support::ErrorException(
                Support::DIAG_GENERAL_ERROR, 100, Support::kelvo_wstring(u"TolvaUnrecognizedServiceDiscoveryModeError"),
                {Support::LocalizableString(Support::kelvo_wstring::CreateFromUTF8(std::to_string(mode)))});
        }

        KELVO_LOG_DEBUG(m_logger, CXN_FACTORY_LOG_NAMESPACE, CXN_FACTORY_LOG_CLASS,
                        "Starting to discover server via AOSS status endpoints.");
        // Gathers the reason for each failed server; GetNextServer receives it too. The whole text
        // becomes the parameter of the final error.
        std::string errorText;
        bool attempted = false;
        std::unique_ptr<ITolvaServiceDiscoveryClient> discovery;
        // A creator, when set, replaces TolvaAOSSClient and may return null. The loop is then
        // skipped and the error for finding no server is thrown.
        if (m_discoveryClientCreator)
        {
            discovery = m_discoveryClientCreator(m_settings, m_logger);
        }
        else
        {
            discovery = std::make_unique<TolvaAOSSClient>(m_settings, m_logger);
        }
        if (!discovery)
        {
            errorText += "\t\nAOSS status requests are not available in this build of the driver.";
        }
        while (discovery)
        {
            // Null means there is no further server to try, which is the loop's only way to the
            // final error.
            std::unique_ptr<TolvaServerCxnInfo> server = discovery->GetNextServer(errorText);
            if (!server)
            {
                break;
            }
            // Decides between the two final errors: servers were found but none could be used, or
            // none was found at all.
            attempted = true;
            const unsigned port = server->m_port;
            KELVO_LOG_DEBUG(m_logger, CXN_FACTORY_LOG_NAMESPACE, CXN_FACTORY_LOG_CLASS,
                            "Attempting to connect to server %s:%u discovered from AOSS status endpoint.",
                            server->m_host.c_str(), port);
            // The socket and HTTP transport take host and port from m_settings rather than from
            // parameters, so both must be set before connecting. They stay there afterwards, so a
            // later call without in_forceServiceDiscovery finds the host set and skips discovery.
            m_settings.m_host = server->m_host;
            m_settings.m_port = server->m_port;
            // Called once both fields are set and before connecting, so the handler runs with the
            // new server already in place. It is called again for each further server tried.
            if (m_settings.m_serverHostChosenHandler)
            {
                m_settings.m_serverHostChosenHandler();
            }
            std::string message;
            try
            {
                return CreateThreadSafeHS2CxnWithoutServiceDiscovery();
            }
            // Driver errors and transport failures alike carry their text in what().
            catch (const std::exception& e)
            {
                message = e.what();
                KELVO_LOG_DEBUG(m_logger, CXN_FACTORY_LOG_NAMESPACE, CXN_FACTORY_LOG_CLASS,
                                "Error occurred while trying to connect to server %s:%u discovered from AOSS status "
                                "endpoint. Error details: %s",
                                server->m_host.c_str(), port, message.c_str());
            }
            catch (...)
            {
                // The message is kept for the error raised once every discovered server has failed.
                message = "Unknown error";
                KELVO_LOG_DEBUG(m_logger, CXN_FACTORY_LOG_NAMESPACE, CXN_FACTORY_LOG_CLASS,
                                "Unknown error occurred while trying to connect to server %s:%u discovered from AOSS "
                                "status endpoint.",
                                server->m_host.c_str(), port);
            }
            errorText += "\t\nError occurred while attempting to connect to host discovered via AOSS: " +
                         server->m_host + ". Error Message: " + message;
        }
        throw Support::ErrorException(
            Support::DIAG_GENERAL_ERROR, 100,
            Support::kelvo_wstring(attempted ? u"TolvaUnableToConnectToAnyDiscoveredServersError"
                                             : u"TolvaUnableToDiscoverAnyServerError"),
            {Support::LocalizableString(Support::kelvo_wstring::CreateFromUTF8(errorText))});
    }

    // Wraps the client that the transport mode calls for in the thread-safe decorator, which takes
    // ownership of the client and gets a raw pointer to its socket. Mode 2 is HTTP; every other
    // value takes the non-HTTP route, where the connection is already open when the decorator is
    // made.
    std::unique_ptr<TolvaTCLIServiceIf> TolvaHiveCxnFactory::CreateThreadSafeHS2CxnWithoutServiceDiscovery()
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_logger, CXN_FACTORY_LOG_NAMESPACE, CXN_FACTORY_LOG_CLASS);
        TSocket* socket = nullptr;
        std::unique_ptr<thrift_cli::TCLIServiceIf> client;
        if (2 == m_settings.m_transportMode)
        {
            KELVO_LOG_DEBUG(m_logger, CXN_FACTORY_LOG_NAMESPACE, CXN_FACTORY_LOG_CLASS, "Create HS2 HTTP transport.");
            // The HTTP connection object comes with the first call; the outer decorator has
            // no socket until then.
            auto http = std::make_unique<TolvaTCLIServiceHTTPClient>(m_settings, *this, m_logger);
            // Read before the move below, which leaves http empty.
            socket = *http->GetTSocketPtrRef();
            client = std::move(http);
        }
        else
        {
            KELVO_LOG_DEBUG(m_logger, CXN_FACTORY_LOG_NAMESPACE, CXN_FACTORY_LOG_CLASS, "Create HS2 non-HTTP transport.");
            client = CreateNonThreadSafeHS2NonHttpCxn(socket);
        }
        auto result = std::make_unique<TolvaTCLIServiceThreadSafeClient>(std::move(client), m_settings, m_logger, socket);
        KELVO_LOG_DEBUG(m_logger, CXN_FACTORY_LOG_NAMESPACE, CXN_FACTORY_LOG_CLASS, "+++++ exit +++++");
        return result;
    }

    // Builds the client and opens its connection before returning, so a connect or proxy failure
    // surfaces here as an exception. out_socket is borrowed: the socket belongs to the transport
    // that the client holds through its protocol, so the pointer must not be used after the client
    // is gone.
    std::unique_ptr<thrift_cli::TCLIServiceIf> TolvaHiveCxnFactory::CreateNonThreadSafeHS2NonHttpCxn(TSocket*& out_socket)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_logger, CXN_FACTORY_LOG_NAMESPACE, CXN_FACTORY_LOG_CLASS);
        std::shared_ptr<TProtocol> protocol = CreateNonHttpTProtocol(out_socket);
        auto client = std::make_unique<thrift_cli::TCLIServiceClient>(protocol);
        // Opened through the outermost transport rather than the socket, so that a transport with
        // opening steps of its own performs them as well.
        OpenPublished(*protocol->getTransport(), out_socket);
        KELVO_LOG_DEBUG(m_logger, CXN_FACTORY_LOG_NAMESPACE, CXN_FACTORY_LOG_CLASS, "+++++ exit +++++");
        return client;
    }

    // A null in_httpSettings selects the factory's own HTTP settings. The client class is the
    // first match in this order: Oracle Cloud authentication, emulated HTTP retry responses,
    // transport test hooks, then the ordinary web client. With m_httpAuthType 4 and error
    // emulation enabled, for instance, the Oracle Cloud client is still the one built. The
    // connection is opened last, when the client already exists.
    std::unique_ptr<ThriftExtension::TETCLIServiceWebBasedAuthClient> TolvaHiveCxnFactory::CreateNonThreadSafeHS2HttpCxn(
        TSocket*& out_socket,
        ThriftExtension::TEHTTPSettings* in_httpSettings,
        std::unique_ptr<DriverOAuthSupport::OAuthProvider>* in_providerSlot)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_logger, CXN_FACTORY_LOG_NAMESPACE, CXN_FACTORY_LOG_CLASS);
        ThriftExtension::TEHTTPSettings& httpSettings = (nullptr != in_httpSettings) ? *in_httpSettings : m_settings.m_httpSettings;
        std::shared_ptr<TTransport> transport = CreateHttpTTransport(out_socket, &httpSettings, in_providerSlot);
        std::shared_ptr<TProtocol> protocol = CreateProtocol(transport);
        std::unique_ptr<ThriftExtension::TETCLIServiceWebBasedAuthClient> client;
        const TolvaTCLIServiceTestClientSettings& emulation = m_settings.m_testClientSettings;
        // TolvaSettings has a member of the same name that hides the one in its TESettings base.
        // The cast reaches the base's member, which has a different type and holds the TLS
        // emulation flags.
        const ThriftExtension::TETCLIServiceIfTestClientSettings& tlsEmulation =
            static_cast<const ThriftExtension::TESettings&>(m_settings).m_testClientSettings;
        // The transports' test hooks reach these settings only when the connection allows
        // test hooks.
        const bool transportTestHooks = (2 == m_settings.m_transportMode) &&
                                        (httpSettings.m_enableHttpApiRetryEmulationTest ||
                                         httpSettings.m_enableHttpApiIdleEmulationTest ||
                                         tlsEmulation.m_isEnableSslErrorEmulation ||
                                         !httpSettings.m_expectedAuthCookiesForTesting.empty() ||
                                         !httpSettings.m_expectedSspForTesting.empty());
        if ((4 == m_settings.m_httpAuthType) || (5 == m_settings.m_httpAuthType))
        {
            // Oracle Cloud request signing: the session token is renewed in the background
            // by the driver's refresh manager.
            ITolvaDriverServices* const driver = ITolvaDriverServices::Find();
            client = std::make_unique<TolvaOCITokenRefreshClient>(
                protocol, m_settings, httpSettings, m_logger,
                (nullptr == driver) ? nullptr : driver->GetOCITokenRefreshManager());
        }
        else if (emulation.m_isErrorEmulationEnabled && !emulation.m_httpRetryRespEmulationInfo.empty())
        {
            client = std::make_unique<TCLIHTTPServiceTestClient>(protocol, m_settings, httpSettings, m_logger);
        }
        else if (transportTestHooks)
        {
            client = std::make_unique<ThriftExtension::TETCLIServiceIfTestClient>(protocol, &m_settings, m_logger, &httpSettings);
        }
        else
        {
            client = std::make_unique<ThriftExtension::TETCLIServiceWebBasedAuthClient>(protocol, &m_settings, m_logger,
                                                                                         &httpSettings);
        }
        OpenPublished(*transport, out_socket);
        KELVO_LOG_DEBUG(m_logger, CXN_FACTORY_LOG_NAMESPACE, CXN_FACTORY_LOG_CLASS, "+++++ exit +++++");
        return client;
    }

    std::shared_ptr<TProtocol> TolvaHiveCxnFactory::CreateNonHttpTProtocol(TSocket*& out_socket)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_logger, CXN_FACTORY_LOG_NAMESPACE, CXN_FACTORY_LOG_CLASS);
        return CreateProtocol(CreateNonHttpTTransport(out_socket));
    }

    // SASL is used only for server type 2 with transport mode 1; every other combination, server
    // type 1 included, gets the buffered transport. The transport is returned unopened, although
    // behind a proxy tunnel the socket beneath it may already be connected.
    std::shared_ptr<TTransport> TolvaHiveCxnFactory::CreateNonHttpTTransport(TSocket*& out_socket)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_logger, CXN_FACTORY_LOG_NAMESPACE, CXN_FACTORY_LOG_CLASS);
        std::shared_ptr<TSocket> socket = CreateTSocket();
        out_socket = socket.get();
        if ((2 == m_settings.m_serverType) && (1 == m_settings.m_transportMode))
        {
            auto sasl = std::make_shared<ThriftExtension::TETSaslClientTransport>(socket, m_settings, m_settings.m_host, m_logger);
            // The buffered transport below takes its message limit in the constructor; here it is
            // set as a separate step before the transport is handed out.
            sasl->setConfiguration(CreateTConfiguration());
            return sasl;
        }
        return std::make_shared<apache::thrift::transport::TBufferedTransport>(
            socket, CXN_FACTORY_BUFFER_BYTES, CXN_FACTORY_BUFFER_BYTES, CreateTConfiguration());
    }

    std::shared_ptr<TTransport> TolvaHiveCxnFactory::CreateHttpTTransport(
        TSocket*& out_socket,
        ThriftExtension::TEHTTPSettings* in_httpSettings,
        std::unique_ptr<DriverOAuthSupport::OAuthProvider>* in_providerSlot)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_logger, CXN_FACTORY_LOG_NAMESPACE, CXN_FACTORY_LOG_CLASS);
        std::shared_ptr<TSocket> socket = CreateTSocket();
        out_socket = socket.get();
        // These are the server's host and port even when the socket leads to a proxy: the socket
        // then knows only the proxy, so the HTTP client has to be told which server is meant.
        auto http = std::make_shared<TolvaTETHttpClient>(socket, m_settings.m_host, std::to_string(m_settings.m_port), &m_settings,
                                                         m_logger, in_httpSettings, m_settings.m_oauthSettings, in_providerSlot);
        http->setConfiguration(CreateTConfiguration());
        return http;
    }

    // Gives each transport a configuration of its own, sized by MaxMessageBytes, so that a reply
    // carrying a large fetch is not held to Thrift's default message limit.
    std::shared_ptr<apache::thrift::TConfiguration> TolvaHiveCxnFactory::CreateTConfiguration() const
    {
        return std::make_shared<apache::thrift::TConfiguration>(MaxMessageBytes(m_settings.m_maxBytesPerFetchReq));
    }

    // Decides where the socket leads: TLS is checked first, then a direct connection when no proxy
    // is set or the host is exempt from it, and otherwise the proxy. The socket comes back with
    // its time-outs set and already shown to the scope. Where a tunnel was needed without TLS, it
    // is also connected.
    std::shared_ptr<TSocket> TolvaHiveCxnFactory::CreateTSocket()
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_logger, CXN_FACTORY_LOG_NAMESPACE, CXN_FACTORY_LOG_CLASS);
        std::shared_ptr<TSocket> socket;
        if (m_settings.m_sslSettings.m_enableSSL)
        {
            // The TLS socket factory decides itself whether the proxy applies.
            socket = GetTSslSocketFactory().CreateSocket(m_settings.m_host, m_settings.m_port, m_logger);
        }
        else if (!m_settings.m_proxySettings || m_settings.m_isHostInProxyIgnoreList)
        {
            socket = std::make_shared<apache::thrift::transport::TETSocket>(m_settings.m_host, m_settings.m_port, m_settings);
        }
        else
        {
            const DriverSupport::Proxy& proxy = *m_settings.m_proxySettings;
            socket = std::make_shared<apache::thrift::transport::TETSocket>(
                proxy.GetHost(), static_cast<int>(proxy.GetPort()), m_settings);
            // The HTTP client speaks to the proxy itself; every other transport runs inside a
            // tunnel to the backend.
            if (2 != m_settings.m_transportMode)
            {
                OpenProxyTunnel(*socket);
                // OpenProxyTunnel has already done the three steps below for this socket, so they
                // are not repeated.
                return socket;
            }
        }
        // The order matters: ApplyTimeouts writes the configured values and BoundOpening then
        // shortens them. The other way round, the scope's remaining time would be overwritten.
        WatchConnect(*socket);
        ApplyTimeouts(*socket, SocketTimeoutMilliseconds(m_settings.m_socketTimeout));
        BoundOpening(*socket);
        return socket;
    }


    // Writes the configured values without looking at the scope, which is why EndOpening can use
    // it to undo the shortening.
    void TolvaHiveCxnFactory::ApplyTimeouts(TSocket& io_socket, int in_readWriteMilliseconds) const
    {
        // Set before the socket opens, so that connecting (and a proxy tunnel) is bounded too.
        io_socket.setConnTimeout(ConnectTimeoutMilliseconds());
        io_socket.setRecvTimeout(in_readWriteMilliseconds);
        io_socket.setSendTimeout(in_readWriteMilliseconds);
    }

    // Connects to the proxy and has it open a tunnel to the configured server, leaving the socket
    // connected. On success the socket remains shown to the scope, so the caller must go on to
    // OpenPublished, which withdraws it; on failure it is withdrawn here.
    void TolvaHiveCxnFactory::OpenProxyTunnel(TSocket& io_socket) const
    {
        // The tunnel is part of connecting: a proxy that accepts and then stays silent must not
        // hold the connect longer than the connect timeout allows, nor longer than a socket
        // read may take. The connection's own socket timeout applies once the tunnel stands.
        const int socketTimeout = SocketTimeoutMilliseconds(m_settings.m_socketTimeout);
        const int connectTimeout = SocketTimeoutMilliseconds(
            static_cast<std::int32_t>(std::min<std::uint32_t>(m_settings.GetConnectTimeoutSeconds(), INT32_MAX)));
        // Picks the shorter of the two, with 0 meaning no limit. A socket time-out of 60 s and a
        // connect time-out of 15 s give 15000, as does a socket time-out of 0 with the same
        // connect time-out. A socket time-out of 30 s with no connect time-out gives 30000, and
        // two zeros give 0.
        const int tunnelTimeout = ((0 == socketTimeout) || ((0 != connectTimeout) && (connectTimeout < socketTimeout)))
                                      ? connectTimeout
                                      : socketTimeout;
        // The tunnel opens here, before the transport: the socket is shown to the call's
        // cancel and bounded by its time-out now, as a plain connect is in OpenPublished, so
        // that a proxy that stalls the CONNECT is ended by either.
        WatchConnect(io_socket);
        ApplyTimeouts(io_socket, socketTimeout);
        BoundOpening(io_socket);
        const TolvaOpenBoundScope* const scope = TolvaOpenBoundScope::Current();
        const std::optional<std::uint64_t> leftMs = (nullptr == scope) ? std::nullopt : scope->m_leftMs;
        const int boundedSocketTimeout = leftMs ? ShorterTimeoutMs(socketTimeout, *leftMs) : socketTimeout;
        const int boundedTunnelTimeout = leftMs ? ShorterTimeoutMs(tunnelTimeout, *leftMs) : tunnelTimeout;
        // Replaces the read and write limits that BoundOpening has just set, since the tunnel's
        // may be shorter; the connect limit it set stays in force. With a tunnel time-out of 15000
        // and 4000 ms left, both become 4000.
        io_socket.setRecvTimeout(boundedTunnelTimeout);
        io_socket.setSendTimeout(boundedTunnelTimeout);
        // Marked before the socket opens, so that ShowConnectedSocket recognises it when the proxy
        // connection stands. The mark is dropped on return, and OpenPublished sets its own.
        PublishedOpening published(io_socket);
        try
        {
            if (s_beforeTransportOpenHook)
            {
                s_beforeTransportOpenHook();
            }
            io_socket.open();
            // The tunnel request names the real server, whereas the socket's own host and port are
            // the proxy's.
            ThriftExtension::TETHttpClient::ProxyConnectOverSocket(io_socket, m_settings.m_host,
                                                                   std::to_string(m_settings.m_port), m_settings);
        }
        catch (...)
        {
            // A failure here never reaches OpenPublished, so the socket has to be withdrawn before
            // the exception unwinds and frees it.
            EndOpening(&io_socket);
            throw;
        }
        // Still shown and bounded for the transport's own opening over the tunnel, which
        // ends it (OpenPublished).
        io_socket.setRecvTimeout(boundedSocketTimeout);
        io_socket.setSendTimeout(boundedSocketTimeout);
    }

    // Creates the factory on first use and keeps it for later TLS sockets. The lock keeps two
    // threads from both creating it, but is released on return and does not cover CreateSocket.
    // The reference is borrowed from this object.
    ThriftExtension::TEHttpProxySslSocketFactory& TolvaHiveCxnFactory::GetTSslSocketFactory()
    {
        Support::CriticalSectionLock lock(m_lock);
        if (!m_sslSocketFactory)
        {
            m_sslSocketFactory = std::make_unique<ThriftExtension::TEHttpProxySslSocketFactory>(m_settings, m_logger);
        }
        return *m_sslSocketFactory;
    }

    // Selects the current database on a fresh first-generation session. With no manager or an
    // empty name nothing is sent and the session keeps the server's default. Otherwise it returns
    // normally only if one of at most two attempts succeeded.
    void InitializeHS1Session(ITolvaHS1Executor& io_client,
                              const TolvaSettings& /*in_settings*/,
                              TolvaCurrentDatabaseManager* in_currentDatabaseManager)
    {
        if (nullptr == in_currentDatabaseManager)
        {
            return;
        }
        const kelvo_string database = in_currentDatabaseManager->GetCurrentDatabase();
        if (database.empty())
        {
            return;
        }
        // Runs "use" with the name; the failure's text, or none when it succeeded.
        const auto tryUse = [&](const std::string& in_name) -> std::optional<std::string> {
            try
            {
                if (in_currentDatabaseManager->ExecuteDatabaseOrCatalogSettingStatementWithExecutor("use " + in_name, &io_client))
                {
                    return std::nullopt;
                }
                // Not taken as a database statement: nothing was sent.
                return std::string("use " + in_name + ": not a database statement");
            }
            catch (const Support::OperationCanceledException&)
            {
                // The call that needs the connection was cancelled: nothing more is sent.
                throw;
            }
            catch (const Support::ErrorException& e)
            {
                // Nor once its query time-out (or the connect's) is over.
                if ((Support::DIAG_TIMEOUT_EXPIRED == e.GetDiagState()) || (Support::DIAG_CONN_TIMEOUT_EXPIRED == e.GetDiagState()))
                {
                    throw;
                }
                return std::string(e.what());
            }
            catch (const std::exception& e)
            {
                return std::string(e.what());
            }
            catch (...)
            {
                // The failure's text is the answer: the caller reports it with the database's name.
                return std::string("unknown error");
            }
        };
        // The name goes out bare first, such as "use sales", and quoted only if that fails. A
        // cancel or an expired time-out leaves tryUse as an exception, so the second attempt is
        // not made then.
        const std::optional<std::string> firstError = tryUse(database);
        if (!firstError)
        {
            return;
        }
        const std::optional<std::string> secondError = tryUse(QuoteHiveIdentifier(database));
        if (!secondError)
        {
            return;
        }
        // Both texts are reported, because the bare and the quoted attempt can fail for different
        // reasons.
        throw Support::ErrorException(
            Support::DIAG_GENERAL_ERROR, 100, Support::kelvo_wstring(u"TolvaSetInitialDatabaseError"),
            {Support::LocalizableString(Support::kelvo_wstring::CreateFromUTF8(database)),
             Support::LocalizableString(Support::kelvo_wstring::CreateFromUTF8(*firstError)),
             Support::LocalizableString(Support::kelvo_wstring::CreateFromUTF8(*secondError))});
    }

    namespace
    {
        /// The set-up requests of a new first-generation connection, each sent through the
        /// sender of the call that needs the connection.
        class HS1SetUpExecutor : public ITolvaHS1Executor
        {
        public:
            // Holds references only, so the connection and the sender must both outlive the
            // executor.
            HS1SetUpExecutor(TolvaThriftHiveThreadSafeClient& io_cxn, const HS1SetUpSender& in_sender) :
                m_cxn(io_cxn), m_sender(in_sender)
            {
            }

            void execute(const kelvo_string& in_statement) override
            {
                // The closure captures in_statement by reference, so the sender has to run it
                // before returning rather than keep it for later.
                m_sender(m_cxn, [&] { m_cxn.execute(in_statement); });
            }

            void clean() override
            {
                m_sender(m_cxn, [&] { m_cxn.clean(); });
            }

        private:
            TolvaThriftHiveThreadSafeClient& m_cxn;
            const HS1SetUpSender& m_sender;
        };
    }

    // Opens a first-generation connection and prepares its session. TLS is refused before a socket
    // is created. The database is set only after the transport is open, since that sends
    // statements; if it throws, the client is destroyed and no half-prepared connection reaches
    // the caller. With a non-empty in_sender the set-up requests go through it, otherwise straight
    // to the client.
    std::unique_ptr<TolvaThriftHiveThreadSafeClient> TolvaHiveCxnFactory::CreateHS1Cxn(const HS1SetUpSender& in_sender)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_logger, CXN_FACTORY_LOG_NAMESPACE, CXN_FACTORY_LOG_CLASS);
        if (m_settings.m_sslSettings.m_enableSSL)
        {
            throw Support::ErrorException(Support::DIAG_GENERAL_ERROR, 100, Support::kelvo_wstring(u"TolvaHS1SSLNotSupported"));
        }
        TSocket* socket = nullptr;
        std::shared_ptr<TProtocol> protocol = CreateHS1Protocol(CreateNonHttpTTransport(socket), ProtocolLimits());
        auto client = std::make_unique<TolvaThriftHiveThreadSafeClient>(protocol, m_logger);
        client->SetSocket(socket);
        OpenPublished(*protocol->getTransport(), socket);
        if (in_sender)
        {
            HS1SetUpExecutor executor(*client, in_sender);
            InitializeHS1Session(executor, m_settings, m_currentDatabaseManager);
            return client;
        }
        InitializeHS1Session(*client, m_settings, m_currentDatabaseManager);
        return client;
    }

    TolvaProtocolLimits TolvaHiveCxnFactory::ProtocolLimits() const
    {
        // Strings and binaries up to the largest fetch in bytes (the protocol counts in 32
        // bits), lists up to the rows of one fetched page.
        TolvaProtocolLimits limits;
        // Kept between 1 and INT32_MAX: a setting of 0 gives 1, and 4 GiB gives 2147483647 instead
        // of being truncated by the cast.
        limits.m_maxStringBytes = static_cast<std::int32_t>(
            std::min<std::uint64_t>(std::max<std::uint64_t>(m_settings.m_maxBytesPerFetchReq, 1), INT32_MAX));
        // A floor, not a cap: 10000 rows per block still allow 1048576 elements, while 2000000
        // rows allow 2000000. Lists unrelated to rows thus keep some room when the page is small.
        limits.m_maxContainerElements = std::max(m_settings.m_rowsFetchedPerBlock, CXN_FACTORY_MIN_CONTAINER_ELEMENTS);
        return limits;
    }

    // Both the HTTP and the non-HTTP HS2 clients get their protocol here; CreateHS1Cxn builds a
    // different one from the same limits.
    std::shared_ptr<TProtocol> TolvaHiveCxnFactory::CreateProtocol(std::shared_ptr<TTransport> in_transport) const
    {
        return CreateLimitedBinaryProtocol(std::move(in_transport), ProtocolLimits());
    }
}
