#pragma once

// Helpers of the HTTP client tests: a client over a scripted inner transport and the text of
// a transport error.

#include <memory>
#include <string>

#include <thrift/transport/TTransportException.h>

#include "Support/ErrorException.h"

#include "shared-thriftextension/HttpTestSupport.h"
#include "shared-thriftextension/Source/thrift/TESettings.h"
#include "shared-thriftextension/Source/thrift/transport/TETHttpClient.h"

namespace KelvoTest
{
    /// A client over a scripted inner transport, opened, with its own settings.
    struct ScriptedHttpClient
    {
        explicit ScriptedHttpClient(const std::string& in_response = std::string(), std::size_t in_segment = 0,
                                    const std::string& in_port = std::string()) :
            m_inner(std::make_shared<ScriptedTransport>(in_response, in_segment))
        {
            m_client = std::make_unique<Kelvo::ThriftExtension::TETHttpClient>(m_inner, "server.example", in_port,
                                                                               &m_settings, nullptr);
            m_client->open();
        }

        /// Writes a body and sends the request.
        void Send(const std::string& in_body = "request")
        {
            m_client->write(reinterpret_cast<const std::uint8_t*>(in_body.data()),
                            static_cast<std::uint32_t>(in_body.size()));
            m_client->flush();
        }

        /// Reads exactly in_length body bytes and ends the message.
        std::string ReadBody(std::size_t in_length)
        {
            std::string body(in_length, '\0');
            m_client->readAll(reinterpret_cast<std::uint8_t*>(body.data()), static_cast<std::uint32_t>(in_length));
            m_client->readEnd();
            return body;
        }

        Kelvo::ThriftExtension::TESettings m_settings;
        std::shared_ptr<ScriptedTransport> m_inner;
        std::unique_ptr<Kelvo::ThriftExtension::TETHttpClient> m_client;
    };

    /// The text of the transport error the call raises; empty when it raises none.
    template <typename Call>
    std::string TransportErrorOf(Call in_call)
    {
        try
        {
            in_call();
        }
        catch (const apache::thrift::transport::TTransportException& e)
        {
            return e.what();
        }
        return std::string();
    }
}
