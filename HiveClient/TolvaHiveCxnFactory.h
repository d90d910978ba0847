#pragma once
// Turns one connection's settings into live backend connections: the socket (plain, TLS or
// through an HTTP proxy), the transport over it (buffered, SASL or HTTP client), the bounded
// binary protocol and the generated service client. Every connection it returns is the
// caller's; the factory keeps only the TLS socket factory, shared by the connection's TLS
// sockets.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "HiveClient/ITolvaServiceDiscoveryClient.h"

#include "Support/PlatformAbstraction/Threading/CriticalSection.h"

namespace apache::thrift::protocol
{
    class TProtocol;
}
namespace apache::thrift::transport
{
    class TSocket;
    class TTransport;
}
namespace apache::hive::service::cli::thrift
{
    class TCLIServiceIf;
}
namespace Kelvo::Support
{
    class ILogger;
}
namespace apache::thrift
{
    class TConfiguration;
}
namespace Kelvo::DriverOAuthSupport
{
    class OAuthProvider;
}
namespace Kelvo::ThriftExtension
{
    class TEHTTPSettings;
    class TEHttpProxySslSocketFactory;
    class TETCLIServiceWebBasedAuthClient;
}

namespace Kelvo::Tolva
{
    class TolvaCurrentDatabaseManager;
    class TolvaSettings;
    class TolvaTCLIServiceIf;
    class TolvaThriftHiveThreadSafeClient;
    class ITolvaHS1Executor;
    struct TolvaProtocolLimits;

    /// Brings a new first-generation connection into the connection's session: the current
    /// database is made current on it ("use name", then "use `name`"); both failing raises
    /// "TolvaSetInitialDatabaseError". Nothing without a manager or a current database.
    void InitializeHS1Session(ITolvaHS1Executor& io_client,
                              const TolvaSettings& in_settings,
                              TolvaCurrentDatabaseManager* in_currentDatabaseManager);

    /// The settings' socket time-out in milliseconds; 0 (no time-out) for 0 or less, and
    /// the largest a socket takes for anything larger.
    int SocketTimeoutMilliseconds(std::int32_t in_seconds);

    /// Sends one request of a new first-generation connection's set-up (its "use") for the
    /// call that needs the connection: a statement's call bounds it by the statement's query
    /// time-out and ends it at its cancel. Empty: sent as any request on the connection.
    using HS1SetUpSender = std::function<void(TolvaThriftHiveThreadSafeClient& io_cxn, const std::function<void()>& in_request)>;

    /// While it lives, the connections this thread makes open for one statement's call: the
    /// opening (the connect, a TLS or SASL hand-shake) waits no longer than the statement's
    /// query time-out leaves (none: the connect and socket time-outs alone), and the socket
    /// being opened is shown to in_onOpening, so that the statement's cancel can end the
    /// wait; it is shown null once open. in_onOpening is shown the socket again once its TCP
    /// connection stands, before the first byte goes out (a cancel that came while the socket
    /// had no connection to shut down is seen there). in_onOpening may raise to end the
    /// opening before it waits. in_isGivenUp tells whether the call gave up (its cancel or
    /// its time-out), so that an opening it ended is not taken for a server that cannot be
    /// reached. Scopes nest; the innermost applies.
    class TolvaOpenBoundScope
    {
    public:
        TolvaOpenBoundScope(std::optional<std::uint64_t> in_leftMs,
                            std::function<void(apache::thrift::transport::TSocket*)> in_onOpening,
                            std::function<bool()> in_isGivenUp = nullptr);
        ~TolvaOpenBoundScope();

        TolvaOpenBoundScope(const TolvaOpenBoundScope&) = delete;
        TolvaOpenBoundScope& operator=(const TolvaOpenBoundScope&) = delete;

        /// The innermost scope of this thread, or null.
        static const TolvaOpenBoundScope* Current();

        /// Whether the innermost scope of this thread says its call gave up (false without
        /// a scope): an opening that failed then says nothing of the server.
        static bool IsCurrentGivenUp();

        const std::optional<std::uint64_t> m_leftMs;
        const std::function<void(apache::thrift::transport::TSocket*)> m_onOpening;
        const std::function<bool()> m_isGivenUp;

    private:
        const TolvaOpenBoundScope* const m_outer;
    };

    /// Test hook: called on the opening thread after the socket was shown to its scope and
    /// before the transport opens (no connection yet). Empty: none. Set only by tests, while
    /// no connection opens.
    void SetBeforeTransportOpenHookForTest(std::function<void()> in_hook);

    /// The largest message a transport accepts for a connection that fetches at most the
    /// given bytes per request: that size with room for the message around it, at least the
    /// runtime's default (100 MiB) and at most 2 GiB - 1 (the runtime counts in 32 bits).
    std::int32_t MaxMessageBytes(std::uint64_t in_maxBytesPerFetchRequest);

    class TolvaHiveCxnFactory
    {
    public:
        /// The settings, logger (may be null) and current-database manager are the
        /// connection's and outlive the factory.
        TolvaHiveCxnFactory(TolvaSettings& in_settings,
                            Support::ILogger* in_logger,
                            TolvaCurrentDatabaseManager* in_currentDatabaseManager);

        ~TolvaHiveCxnFactory();

        /// Makes the discovery client of one AOSS discovery run over the connection's settings.
        using DiscoveryClientCreator =
            std::function<std::unique_ptr<ITolvaServiceDiscoveryClient>(TolvaSettings&, Support::ILogger*)>;

        TolvaHiveCxnFactory(const TolvaHiveCxnFactory&) = delete;
        TolvaHiveCxnFactory& operator=(const TolvaHiveCxnFactory&) = delete;

        /// A new, open, thread-safe connection. Without discovery, or with a host already in
        /// the settings and no forcing, to that host; with AOSS discovery to the first
        /// discovered server that accepts, whose host and port are then written into the
        /// settings. ZooKeeper and unknown modes raise
        /// "TolvaUnrecognizedServiceDiscoveryModeError" with the mode; a first-generation
        /// server (type 1) raises "TolvaHS1NotSupportedError".
        std::unique_ptr<TolvaTCLIServiceIf> CreateHS2Cxn(bool in_forceServiceDiscovery);

        /// A new, open first-generation connection to the host and port in the settings,
        /// brought into the connection's session (current database); owned by the caller.
        /// SSL on raises "TolvaHS1SSLNotSupported": those servers take no TLS, and the
        /// connection is never sent in clear text instead. The session's set-up requests go
        /// through in_sender when given.
        std::unique_ptr<TolvaThriftHiveThreadSafeClient> CreateHS1Cxn(const HS1SetUpSender& in_sender = HS1SetUpSender());

        /// Replaces how AOSS discovery clients are made. Until the status-endpoint client is
        /// available, a factory without one reports that no server could be discovered.
        void SetDiscoveryClientCreator(DiscoveryClientCreator in_creator)
        {
            m_discoveryClientCreator = std::move(in_creator);
        }

        /// A new, open connection to the host and port in the settings, whose calls pass one at
        /// a time; owned by the caller.
        std::unique_ptr<TolvaTCLIServiceIf> CreateThreadSafeHS2CxnWithoutServiceDiscovery();

        /// A new, open service client over the non-HTTP transport of the settings; the raw
        /// pointer of its socket goes to out_socket (valid while the client lives).
        std::unique_ptr<apache::hive::service::cli::thrift::TCLIServiceIf> CreateNonThreadSafeHS2NonHttpCxn(
            apache::thrift::transport::TSocket*& out_socket);

        /// A new, open HTTP connection object over the HTTP client transport, working on the
        /// given HTTP settings (null: the connection's own) and token provider slot (null: the
        /// transport's own); the raw pointer of its socket goes to out_socket. With error
        /// emulation on and HTTP responses to emulate, the emulating object.
        std::unique_ptr<ThriftExtension::TETCLIServiceWebBasedAuthClient> CreateNonThreadSafeHS2HttpCxn(
            apache::thrift::transport::TSocket*& out_socket,
            ThriftExtension::TEHTTPSettings* in_httpSettings = nullptr,
            std::unique_ptr<DriverOAuthSupport::OAuthProvider>* in_providerSlot = nullptr);

        /// The bounded binary protocol over CreateNonHttpTTransport.
        std::shared_ptr<apache::thrift::protocol::TProtocol> CreateNonHttpTProtocol(
            apache::thrift::transport::TSocket*& out_socket);

        /// Not opened: SASL over the socket for a second-generation server with transport
        /// mode SASL, else a buffered transport (64 KiB buffers).
        std::shared_ptr<apache::thrift::transport::TTransport> CreateNonHttpTTransport(
            apache::thrift::transport::TSocket*& out_socket);

        /// Not opened: the HTTP client transport to the settings' host and port, working on the
        /// given HTTP settings (null: the connection's own).
        std::shared_ptr<apache::thrift::transport::TTransport> CreateHttpTTransport(
            apache::thrift::transport::TSocket*& out_socket,
            ThriftExtension::TEHTTPSettings* in_httpSettings = nullptr,
            std::unique_ptr<DriverOAuthSupport::OAuthProvider>* in_providerSlot = nullptr);

        /// The socket to the backend: TLS (through the proxy when one applies), a plain
        /// socket to the host, or a plain socket to the proxy (for the non-HTTP transports
        /// opened at once and tunnelled to the host). Receive and send time-outs are the
        /// settings' socket time-out (0: none); the connect time-out is the connection's
        /// (GetConnectTimeoutSeconds), and both are in place before anything is opened.
        std::shared_ptr<apache::thrift::transport::TSocket> CreateTSocket();

        /// The connection's TLS socket factory, made on the first call.
        ThriftExtension::TEHttpProxySslSocketFactory& GetTSslSocketFactory();

        /// The transport configuration of this connection's transports (MaxMessageBytes).
        std::shared_ptr<apache::thrift::TConfiguration> CreateTConfiguration() const;

    private:
        /// The connect time-out and the given receive and send time-outs (milliseconds, 0:
        /// none) of a socket not yet opened.
        void ApplyTimeouts(apache::thrift::transport::TSocket& io_socket, int in_readWriteMilliseconds) const;

        /// Opens the socket to the proxy and the tunnel through it to the host, with every
        /// read and write of the exchange bounded by the shorter of the connect and socket
        /// time-outs; the socket time-out applies afterwards.
        void OpenProxyTunnel(apache::thrift::transport::TSocket& io_socket) const;

        /// The connection's connect time-out in milliseconds (0: none).
        int ConnectTimeoutMilliseconds() const;

        /// Under a TolvaOpenBoundScope, before the socket opens: its connect, receive and send
        /// time-outs shortened to what the scope leaves, and the socket shown to the scope.
        void BoundOpening(apache::thrift::transport::TSocket& io_socket) const;

        /// Under a TolvaOpenBoundScope, once the socket's transport is open: the socket's own
        /// time-outs back, and the scope shown that nothing opens any more.
        void EndOpening(apache::thrift::transport::TSocket* io_socket) const;
        /// Opens the transport and then ends the socket's opening, also when the opening fails.
        void OpenPublished(apache::thrift::transport::TTransport& io_transport, apache::thrift::transport::TSocket* io_socket) const;

        /// The bounds of every connection's protocol.
        TolvaProtocolLimits ProtocolLimits() const;

        /// The bounded binary protocol every connection reads its replies with.
        std::shared_ptr<apache::thrift::protocol::TProtocol> CreateProtocol(
            std::shared_ptr<apache::thrift::transport::TTransport> in_transport) const;

        Support::CriticalSection m_lock;
        std::unique_ptr<ThriftExtension::TEHttpProxySslSocketFactory> m_sslSocketFactory;
        TolvaSettings& m_settings;
        Support::ILogger* m_logger;
        TolvaCurrentDatabaseManager* m_currentDatabaseManager;
        DiscoveryClientCreator m_discoveryClientCreator;
    };
}
