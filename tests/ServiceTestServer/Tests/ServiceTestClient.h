/*
 * Tests drive a server on the loopback interface in two ways. ServiceTestClient builds the
 * transport for the asked kind, opens it in its constructor and puts a binary protocol client on
 * top, so an object that exists has been connected; Open then gives the session handle that
 * Execute needs. ServiceHttpExchange uses no Thrift at all: it sends raw request text over a plain
 * socket, and ServiceHttpBody cuts the body out of what it returned. ServiceThreeRows supplies a
 * scenario to register on the server before a matching statement is executed.
 */
#pragma once

// The generated client connected to the service test server over the server's transport,
// and a small HTTP GET for the server's side endpoints.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <memory>
#include <stdexcept>
#include <string>

#include <thrift/protocol/TBinaryProtocol.h>
#include <thrift/transport/TBufferTransports.h>
#include <thrift/transport/THttpClient.h>
#include <thrift/transport/TSSLSocket.h>
#include <thrift/transport/TSocket.h>

#include "ServiceTestServer/ServiceTestServer.h"
#include "shared-thriftextension/Source/thrift/TESettings.h"
#include "shared-thriftextension/Source/thrift/transport/sasltransport/TETSaslClientTransport.h"
#include "Support/RecordingLogger.h"

namespace KelvoTest
{
    /// Two columns, three rows, one NULL.
    inline ServiceScenario ServiceThreeRows(const std::string& in_pattern = "select .* from t")
    {
        // Cells are given as text even for the INT column, and std::nullopt in the second row is
        // the NULL. The scenario is returned by value, so a test can change it, such as its
        // m_runningPolls, before adding it.
        ServiceScenario scenario;
        scenario.m_pattern = in_pattern;
        scenario.m_columns = {{"id", thrift_cli::TTypeId::INT_TYPE}, {"name", thrift_cli::TTypeId::STRING_TYPE}};
        scenario.m_rows = {{"1", "one"}, {"2", std::nullopt}, {"3", "three"}};
        return scenario;
    }

    /// A connected client; closes its transport when it goes.
    class ServiceTestClient
    {
    public:
        /// in_caFile: the root a TLS client trusts.
        ServiceTestClient(ServiceTransportKind in_kind, std::uint16_t in_port, const std::string& in_caFile = std::string(),
                          const std::string& in_user = "alice", const std::string& in_password = "s3cret")
        {
            using namespace apache::thrift::transport;
            // Tcp and Tls differ only in the socket under the buffer, and Http and Https only in
            // the socket under the HTTP client. The kind must match the server's, as nothing here
            // negotiates it.
            switch (in_kind)
            {
            case ServiceTransportKind::Tcp:
                m_transport = std::make_shared<TBufferedTransport>(std::make_shared<TSocket>("127.0.0.1", in_port));
                break;
            case ServiceTransportKind::Sasl:
            {
                Kelvo::ThriftExtension::TESettings settings;
                settings.m_saslAuthMech = 1;
                settings.m_uid = in_user;
                settings.m_pwd = in_password;
                m_transport = std::make_shared<Kelvo::ThriftExtension::TETSaslClientTransport>(
                    std::make_shared<TSocket>("127.0.0.1", in_port), settings, "localhost", &m_logger);
                break;
            }
            case ServiceTransportKind::Tls:
                m_transport = std::make_shared<TBufferedTransport>(TlsSocket(in_caFile, in_port));
                break;
            case ServiceTransportKind::Http:
                m_transport = std::make_shared<THttpClient>(std::make_shared<TSocket>("127.0.0.1", in_port), "localhost",
                                                            "/cliservice");
                break;
            case ServiceTransportKind::Https:
                m_transport = std::make_shared<THttpClient>(TlsSocket(in_caFile, in_port), "localhost", "/cliservice");
                break;
            }
            // A failed connection or handshake throws out of the constructor; the destructor then
            // does not run, and the members already built release what they hold.
            m_transport->open();
            m_client = std::make_unique<thrift_cli::TCLIServiceClient>(
                std::make_shared<apache::thrift::protocol::TBinaryProtocol>(m_transport));
        }

        ~ServiceTestClient()
        {
            // Closing may throw, for instance when the server has already gone, and an exception
            // leaving a destructor would end the test process.
            try
            {
                m_transport->close();
            }
            catch (const std::exception&)
            {
            }
        }

        thrift_cli::TCLIServiceClient* operator->()
        {
            // The pointer stays owned by this object. Calls block and share one connection, so a
            // second thread needs a ServiceTestClient of its own.
            return m_client.get();
        }

        void Close()
        {
            // Unlike the destructor, this lets a transport error reach the test.
            m_transport->close();
        }

        /// Opens a session with the given protocol.
        thrift_cli::TOpenSessionResp Open(std::int32_t in_protocol = thrift_cli::TProtocolVersion::SPARK_CLI_SERVICE_PROTOCOL_V9)
        {
            thrift_cli::TOpenSessionReq request;
            // The __set_ methods also mark an optional field as present; Thrift does not send an
            // optional field that was merely assigned. The cast lets a test send a number that the
            // enum does not name.
            request.__set_client_protocol(static_cast<thrift_cli::TProtocolVersion::type>(in_protocol));
            request.__set_username("alice");
            thrift_cli::TOpenSessionResp response;
            m_client->OpenSession(response, request);
            return response;
        }

        /// Executes a statement; with in_directRows > 0 it asks for direct results.
        thrift_cli::TExecuteStatementResp Execute(const thrift_cli::TSessionHandle& in_session, const std::string& in_statement,
                                                  std::int64_t in_directRows = 0)
        {
            thrift_cli::TExecuteStatementReq request;
            request.sessionHandle = in_session;
            request.statement = in_statement;
            request.__set_runAsync(true);
            // With zero or less the field stays unset and is not sent at all, which differs from
            // asking for zero rows.
            if (in_directRows > 0)
            {
                thrift_cli::TSparkGetDirectResults direct;
                direct.maxRows = in_directRows;
                request.__set_getDirectResults(direct);
            }
            thrift_cli::TExecuteStatementResp response;
            m_client->ExecuteStatement(response, request);
            return response;
        }

    private:
        /// A socket that checks the server's certificate for "localhost" against the root.
        std::shared_ptr<apache::thrift::transport::TSocket> TlsSocket(const std::string& in_caFile, std::uint16_t in_port)
        {
            m_tls = std::make_shared<apache::thrift::transport::TSSLSocketFactory>();
            m_tls->loadTrustedCertificates(in_caFile.c_str());
            m_tls->authenticate(true);
            return m_tls->createSocket("localhost", in_port);
        }

        // Members are destroyed in reverse order: the client, the transport, the factory, then
        // this logger. The SASL transport holds a pointer to it, so it must stay declared before
        // m_transport.
        RecordingLogger m_logger;
        std::shared_ptr<apache::thrift::transport::TSSLSocketFactory> m_tls;
        std::shared_ptr<apache::thrift::transport::TTransport> m_transport;
        std::unique_ptr<thrift_cli::TCLIServiceClient> m_client;
    };

    /// Sends the request text to 127.0.0.1 and returns everything answered until the close
    /// (the request asks for the close).
    inline std::string ServiceHttpExchange(std::uint16_t in_port, const std::string& in_request)
    {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(in_port);
        if ((fd < 0) || (0 != ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address))))
        {
            // The throw skips the close at the end, so a socket that failed to connect is closed
            // here.
            if (fd >= 0)
            {
                ::close(fd);
            }
            throw std::runtime_error("no connection");
        }
        (void)!::send(fd, in_request.data(), in_request.size(), MSG_NOSIGNAL);
        std::string answer;
        char buffer[65536];
        ssize_t n;
        // The loopback server keeps the connection: read until the head and body are in.
        while ((n = ::recv(fd, buffer, sizeof(buffer), 0)) > 0)
        {
            answer.append(buffer, static_cast<std::size_t>(n));
            // The whole answer is searched after every read, as the blank line may be split
            // between two of them.
            const std::size_t end = answer.find("\r\n\r\n");
            const std::size_t length = answer.find("Content-Length: ");
            // The length is parsed only once the head is complete, so its digits cannot be cut
            // short. For "HTTP/1.1 200 OK", then "Content-Length: 5" and the body "hello", length
            // is 17, the digit is at 17 + 16 = 33, end is 34, and reading stops at 34 + 4 + 5 = 43
            // bytes. Without that header, spelled exactly so, reading goes on until the peer
            // closes or an error occurs.
            if ((std::string::npos != end) && (std::string::npos != length) &&
                (answer.size() >= end + 4 + std::stoul(answer.substr(length + 16))))
            {
                break;
            }
        }
        ::close(fd);
        // An early close or a receive error is not reported: the answer is then partial or empty.
        return answer;
    }

    /// The body of an answer of ServiceHttpExchange.
    inline std::string ServiceHttpBody(const std::string& in_answer)
    {
        const std::size_t end = in_answer.find("\r\n\r\n");
        // An answer without a complete head gives the same empty string as one with an empty body.
        return (std::string::npos == end) ? std::string() : in_answer.substr(end + 4);
    }
}
