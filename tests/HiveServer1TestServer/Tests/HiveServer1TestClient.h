#pragma once
// A generated first-generation client connected to a loopback server over a buffered socket,
// through the driver's protocol (bounded, judging every reply).
#include <memory>

#include <thrift/TConfiguration.h>
#include <thrift/transport/TBufferTransports.h>
#include <thrift/transport/TSocket.h>

#include "generated/ThriftHive.h"
#include "HiveClient/TolvaHS1ReplyCheckingProtocol.h"

namespace KelvoTest
{
    struct HS1TestConnection
    {
        /// in_receiveMs bounds every wait for a reply (a call that waited that long fails with a
        /// time-out instead of hanging the test).
        explicit HS1TestConnection(int in_port, int in_receiveMs = 30000,
                                   Kelvo::Tolva::TolvaProtocolLimits in_limits = Kelvo::Tolva::TolvaProtocolLimits())
            : m_socket(std::make_shared<apache::thrift::transport::TSocket>(
                  "127.0.0.1", in_port, std::make_shared<apache::thrift::TConfiguration>())),
              m_transport(std::make_shared<apache::thrift::transport::TBufferedTransport>(m_socket)),
              m_protocol(Kelvo::Tolva::CreateHS1Protocol(m_transport, in_limits))
        {
            m_socket->setRecvTimeout(in_receiveMs);
            m_transport->open();
        }

        ~HS1TestConnection() { m_transport->close(); }

        std::shared_ptr<apache::thrift::transport::TSocket> m_socket;
        std::shared_ptr<apache::thrift::transport::TTransport> m_transport;
        std::shared_ptr<apache::thrift::protocol::TProtocol> m_protocol;
    };
}
