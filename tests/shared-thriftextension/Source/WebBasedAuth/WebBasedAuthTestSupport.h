#pragma once

// Helpers of the browser sign-in tests: a loopback client that plays the browser, and the
// parameters of a listener's error.

#include <cerrno>
#include <cstring>
#include <string>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "Support/ErrorException.h"

namespace KelvoTest
{
    /// A TCP client of the loopback address; closed with the object.
    class LoopbackClient
    {
    public:
        /// Connects to 127.0.0.1 (or ::1) and the port; IsConnected tells whether it worked.
        explicit LoopbackClient(int in_port, bool in_ipv6 = false)
        {
            m_fd = ::socket(in_ipv6 ? AF_INET6 : AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
            int result = -1;
            if (in_ipv6)
            {
                sockaddr_in6 address = {};
                address.sin6_family = AF_INET6;
                address.sin6_port = htons(static_cast<uint16_t>(in_port));
                address.sin6_addr = in6addr_loopback;
                result = ::connect(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof(address));
            }
            else
            {
                sockaddr_in address = {};
                address.sin_family = AF_INET;
                address.sin_port = htons(static_cast<uint16_t>(in_port));
                address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
                result = ::connect(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof(address));
            }
            m_connected = (0 == result);
        }

        ~LoopbackClient()
        {
            Close();
        }

        LoopbackClient(const LoopbackClient&) = delete;
        LoopbackClient& operator=(const LoopbackClient&) = delete;

        bool IsConnected() const
        {
            return m_connected;
        }

        void Close()
        {
            if (m_fd >= 0)
            {
                ::close(m_fd);
                m_fd = -1;
            }
        }

        /// True when the peer has closed or shut the connection (checked without waiting).
        bool IsClosedByPeer() const
        {
            char byte = 0;
            return 0 == ::recv(m_fd, &byte, 1, MSG_PEEK | MSG_DONTWAIT);
        }

        /// Sends as much as the peer takes; false when it stopped taking.
        bool Send(const std::string& in_data)
        {
            std::size_t sent = 0;
            while (sent < in_data.size())
            {
                const ssize_t result = ::send(m_fd, in_data.data() + sent, in_data.size() - sent, MSG_NOSIGNAL);
                if (result <= 0)
                {
                    return false;
                }
                sent += static_cast<std::size_t>(result);
            }
            return true;
        }

        /// Everything until the peer closes (a generous safety limit only guards a hang).
        std::string ReadToEnd()
        {
            std::string data;
            char buffer[4096];
            while (true)
            {
                pollfd fd = {m_fd, POLLIN, 0};
                if (::poll(&fd, 1, 60000) <= 0)
                {
                    ADD_FAILURE() << "the listener neither answered nor closed";
                    return data;
                }
                const ssize_t got = ::recv(m_fd, buffer, sizeof(buffer), 0);
                if (got <= 0)
                {
                    return data;
                }
                data.append(buffer, static_cast<std::size_t>(got));
            }
        }

        /// One response: headers and the Content-Length bytes of its body.
        std::string ReadResponse()
        {
            std::string data;
            char character = 0;
            while (std::string::npos == data.find("\r\n\r\n"))
            {
                if (!ReadByte(character))
                {
                    return data;
                }
                data.push_back(character);
            }
            const std::size_t field = data.find("Content-Length: ");
            const std::size_t length = (std::string::npos == field) ? 0 : std::stoul(data.substr(field + 16));
            for (std::size_t i = 0; i < length; ++i)
            {
                if (!ReadByte(character))
                {
                    return data;
                }
                data.push_back(character);
            }
            return data;
        }

    private:
        bool ReadByte(char& out_character)
        {
            pollfd fd = {m_fd, POLLIN, 0};
            if (::poll(&fd, 1, 60000) <= 0)
            {
                ADD_FAILURE() << "the listener did not answer";
                return false;
            }
            return 1 == ::recv(m_fd, &out_character, 1, 0);
        }

        int m_fd = -1;
        bool m_connected = false;
    };

    /// The request text of a GET with the Host of the listener.
    inline std::string GetRequest(const std::string& in_target, int in_port, const std::string& in_extra = "")
    {
        return "GET " + in_target + " HTTP/1.1\r\nHost: localhost:" + std::to_string(in_port) + "\r\n" + in_extra + "\r\n";
    }

    /// Sends a request on a new connection and returns all the listener sent back.
    inline std::string Exchange(int in_port, const std::string& in_request, bool in_ipv6 = false)
    {
        LoopbackClient client(in_port, in_ipv6);
        EXPECT_TRUE(client.IsConnected());
        client.Send(in_request);
        return client.ReadToEnd();
    }

    /// The message key of an error.
    inline std::string KeyOf(const Kelvo::Support::ErrorException& in_error)
    {
        return in_error.GetMessageKeyOrText().GetAsUTF8();
    }

    /// The first parameter of an error, empty without one.
    inline std::string FirstParameterOf(const Kelvo::Support::ErrorException& in_error)
    {
        const auto& parameters = in_error.GetMessageParameters();
        return parameters.empty() ? std::string() : parameters.front().GetAsUTF8();
    }
}
