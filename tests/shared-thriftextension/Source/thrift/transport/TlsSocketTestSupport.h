#pragma once

// Helpers of the TLS socket tests: settings over a test CA, one exchange through a socket,
// and the outcome of an attempt as text that names the error and its key.

#include <memory>
#include <string>

#include <thrift/transport/TTransportException.h>

#include "Support/ErrorException.h"
#include "shared-thriftextension/Source/Utils/TETSSLException.h"
#include "shared-thriftextension/Source/thrift/TESettings.h"
#include "shared-thriftextension/Source/thrift/transport/TETSSLSocket.h"
#include "shared-thriftextension/TlsTestSupport.h"

namespace KelvoTest
{
    /// TLS settings that trust the CA file only, revocation and detailed messages off.
    inline Kelvo::ThriftExtension::TESettings TlsSettingsTrusting(const std::string& in_caFile)
    {
        Kelvo::ThriftExtension::TESettings settings;
        settings.m_sslSettings.m_enableSSL = true;
        settings.m_sslSettings.m_useSystemTrustStore = false;
        settings.m_sslSettings.m_trustedCaCertsPemFile = in_caFile;
        settings.m_sslSettings.m_checkCertRevocation = false;
        settings.m_sslSettings.m_allowDetailedSslErrorMessages = false;
        return settings;
    }

    /// Opens the socket, sends "ping", reads the echo and closes: "ok", or the error as
    /// "<what> [<key of the detail>]", or "ErrorException [<key>] <first parameter>".
    inline std::string TlsExchange(apache::thrift::transport::TETSSLSocket& io_socket)
    {
        try
        {
            io_socket.open();
            const std::string ping = "ping";
            io_socket.write(reinterpret_cast<const std::uint8_t*>(ping.data()), 4);
            io_socket.flush();
            std::uint8_t echo[4] = {};
            std::uint32_t got = 0;
            while (got < 4)
            {
                const std::uint32_t n = io_socket.read(echo + got, 4 - got);
                if (0 == n)
                {
                    return "closed";
                }
                got += n;
            }
            io_socket.close();
            return (std::string(reinterpret_cast<char*>(echo), 4) == ping) ? "ok" : "garbled";
        }
        catch (const apache::thrift::transport::TETSSLException& e)
        {
            const std::string key =
                (nullptr == e.GetDetail()) ? std::string() : e.GetDetail()->GetMessageKeyOrText().GetAsUTF8();
            return std::string(e.what()) + " [" + key + "]";
        }
        catch (const Kelvo::Support::ErrorException& e)
        {
            const std::string parameter =
                e.GetMessageParameters().empty() ? std::string() : " " + e.GetMessageParameters()[0].GetAsUTF8();
            return "ErrorException [" + e.GetMessageKeyOrText().GetAsUTF8() + "]" + parameter;
        }
        catch (const apache::thrift::transport::TTransportException& e)
        {
            return std::string("transport: ") + e.what();
        }
    }

    /// True when the text holds the part.
    inline bool Holds(const std::string& in_text, const std::string& in_part)
    {
        return std::string::npos != in_text.find(in_part);
    }
}
