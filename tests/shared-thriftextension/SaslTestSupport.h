#pragma once

// Test support of the SASL transport: a SASL server of the SASL library on the loopback
// interface behind framing written here (the server side of the TCP mode's negotiation and
// data frames), with a raw mode that answers with scripted bytes instead, and a scripted
// SASL mechanism for the framing tests. Nothing here depends on timing: every wait ends on
// an event of the exchange.

#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <deque>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <sasl/sasl.h>

#include "shared-thriftextension/LoopbackTestSupport.h"
#include "shared-thriftextension/Source/thrift/transport/sasltransport/TETSaslClientTransport.h"
#include "shared-thriftextension/Source/thrift/transport/sasltransport/TSasl.h"

namespace KelvoTest
{
    inline std::string SaslBigEndian(std::uint32_t in_value)
    {
        std::string bytes(4, '\0');
        bytes[0] = static_cast<char>(in_value >> 24);
        bytes[1] = static_cast<char>(in_value >> 16);
        bytes[2] = static_cast<char>(in_value >> 8);
        bytes[3] = static_cast<char>(in_value);
        return bytes;
    }

    /// One negotiation message: status, big-endian length, payload.
    inline std::string SaslMessage(std::uint8_t in_status, const std::string& in_payload)
    {
        return std::string(1, static_cast<char>(in_status)) + SaslBigEndian(static_cast<std::uint32_t>(in_payload.size())) +
               in_payload;
    }

    /// One plain data frame.
    inline std::string SaslFrame(const std::string& in_payload)
    {
        return SaslBigEndian(static_cast<std::uint32_t>(in_payload.size())) + in_payload;
    }

    /// A mechanism that plays scripted responses: each processChallenge records the
    /// challenge and answers the next response; the negotiation completes with the last one.
    class ScriptedSasl : public sasl::TSasl
    {
    public:
        explicit ScriptedSasl(std::vector<std::string> in_responses, std::string in_mechanism = "SCRIPTED") :
            m_responses(std::move(in_responses)), m_mechanism(std::move(in_mechanism))
        {
        }

        const std::uint8_t* processChallenge(const std::uint8_t* in_challenge, std::uint32_t in_length,
                                             std::uint32_t& out_responseLength) override
        {
            m_challenges.emplace_back(reinterpret_cast<const char*>(in_challenge), in_length);
            if (m_next >= m_responses.size())
            {
                throw sasl::SaslClientImplException("no scripted response left");
            }
            m_current = m_responses[m_next++];
            m_isComplete = (m_next == m_responses.size());
            out_responseLength = static_cast<std::uint32_t>(m_current.size());
            return reinterpret_cast<const std::uint8_t*>(m_current.data());
        }

        std::string getChosenMechanism() override
        {
            return m_mechanism;
        }

        bool sendsInitialResponse() override
        {
            return true;
        }

        std::vector<std::string> m_challenges;

    private:
        std::vector<std::string> m_responses;
        std::size_t m_next = 0;
        std::string m_current;
        std::string m_mechanism;
    };

    /// Starts the SASL library's server side once per process (after the client side's
    /// mutexes, which the library allows only before its first start).
    inline void InitializeSaslServerLibrary()
    {
        static std::once_flag s_once;
        std::call_once(s_once, [] {
            Kelvo::ThriftExtension::TEAutoSasl::InstallSaslMutexes();
            if (SASL_OK != sasl_server_init(nullptr, "kelvotest"))
            {
                throw std::runtime_error("sasl_server_init failed");
            }
        });
    }

    /// A SASL server on 127.0.0.1 (a free port) serving one connection at a time: it reads
    /// START and the initial response, runs the library's server negotiation (PLAIN checked
    /// by a password callback, GSSAPI from the key table of KRB5_KTNAME), then echoes every
    /// data frame, through the security layer when one was negotiated.
    ///
    /// In raw mode it reads START and the initial response, sends the scripted bytes and
    /// closes. The destructor stops the server and joins its thread.
    class SaslTestServer
    {
    public:
        struct Options
        {
            std::string m_service = "hive";
            std::string m_host = "localhost";
            std::string m_user = "alice";
            std::string m_password = "s3cret";
            /// 0: no security layer.
            unsigned m_maxSsf = 0;
            /// Raw mode: these bytes answer the first two messages.
            bool m_raw = false;
            std::string m_rawReply;
            /// Sends COMPLETE instead of the n-th OK (1 = the first challenge); 0 never.
            int m_completeEarlyAt = 0;
        };

        explicit SaslTestServer(Options in_options) : m_options(std::move(in_options)), m_listener("SASL test server")
        {
            if (!m_options.m_raw)
            {
                InitializeSaslServerLibrary();
            }
            m_thread = std::thread([this] { Run(); });
        }

        ~SaslTestServer()
        {
            m_listener.Stop();
            m_thread.join();
        }

        SaslTestServer(const SaslTestServer&) = delete;
        SaslTestServer& operator=(const SaslTestServer&) = delete;

        std::uint16_t Port() const
        {
            return m_listener.Port();
        }

        /// What the server saw, read after the client is done (the lock orders it).
        struct Record
        {
            std::string m_startMechanism;
            std::vector<std::string> m_checkedUsers;
            std::vector<std::string> m_checkedPasswords;
            int m_completesSent = 0;
            int m_oksSent = 0;
            bool m_authenticated = false;
            std::string m_authenticatedUser;
            unsigned m_ssf = 0;
            std::string m_failure;
            /// Plaintext of every data frame received.
            std::vector<std::string> m_frames;
            bool m_sessionEnded = false;
        };

        Record GetRecord() const
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            return m_record;
        }

        /// Waits until the server finished its current session (the client closed).
        Record WaitForSessionEnd() const
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            m_ended.wait(lock, [this] { return m_record.m_sessionEnded; });
            return m_record;
        }

    private:
        static int CheckPassword(sasl_conn_t*, void* in_context, const char* in_user, const char* in_password,
                                 unsigned in_length, struct propctx*)
        {
            auto* server = static_cast<SaslTestServer*>(in_context);
            const std::string password(in_password, in_length);
            std::lock_guard<std::mutex> lock(server->m_mutex);
            server->m_record.m_checkedUsers.emplace_back(in_user);
            server->m_record.m_checkedPasswords.push_back(password);
            return ((server->m_options.m_user == in_user) && (server->m_options.m_password == password)) ? SASL_OK
                                                                                                         : SASL_BADAUTH;
        }

        bool ReadExact(int in_fd, std::string& out_bytes, std::size_t in_length)
        {
            out_bytes.clear();
            while (out_bytes.size() < in_length)
            {
                if (!m_listener.WaitReadable(in_fd))
                {
                    return false;
                }
                char buffer[65536];
                const ssize_t n =
                    ::recv(in_fd, buffer, std::min(sizeof(buffer), in_length - out_bytes.size()), 0);
                if (n <= 0)
                {
                    return false;
                }
                out_bytes.append(buffer, static_cast<std::size_t>(n));
            }
            return true;
        }

        static bool SendAll(int in_fd, const std::string& in_bytes)
        {
            std::size_t sent = 0;
            while (sent < in_bytes.size())
            {
                const ssize_t n = ::send(in_fd, in_bytes.data() + sent, in_bytes.size() - sent, MSG_NOSIGNAL);
                if (n <= 0)
                {
                    return false;
                }
                sent += static_cast<std::size_t>(n);
            }
            return true;
        }

        static std::uint32_t BigEndian(const std::string& in_bytes, std::size_t in_offset)
        {
            const auto* bytes = reinterpret_cast<const unsigned char*>(in_bytes.data()) + in_offset;
            return (std::uint32_t{bytes[0]} << 24) | (std::uint32_t{bytes[1]} << 16) | (std::uint32_t{bytes[2]} << 8) |
                   std::uint32_t{bytes[3]};
        }

        bool ReadMessage(int in_fd, std::uint8_t& out_status, std::string& out_payload)
        {
            std::string header;
            if (!ReadExact(in_fd, header, 5))
            {
                return false;
            }
            out_status = static_cast<std::uint8_t>(header[0]);
            return ReadExact(in_fd, out_payload, BigEndian(header, 1));
        }

        void Run()
        {
            for (int connection = m_listener.Accept(); -2 != connection; connection = m_listener.Accept())
            {
                if (connection < 0)
                {
                    continue;
                }
                Serve(connection);
                ::close(connection);
                std::lock_guard<std::mutex> lock(m_mutex);
                m_record.m_sessionEnded = true;
                m_ended.notify_all();
            }
        }

        void Fail(const std::string& in_text)
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_record.m_failure = in_text;
        }

        void Serve(int in_fd)
        {
            std::uint8_t status = 0;
            std::string mechanism;
            std::string initial;
            if (!ReadMessage(in_fd, status, mechanism) || !ReadMessage(in_fd, status, initial))
            {
                Fail("client sent no START and initial response");
                return;
            }
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                m_record.m_startMechanism = mechanism;
            }
            if (m_options.m_raw)
            {
                SendAll(in_fd, m_options.m_rawReply);
                std::string ignored;
                while (ReadExact(in_fd, ignored, 1))
                {
                }
                return;
            }

            sasl_callback_t callbacks[] = {
                {SASL_CB_SERVER_USERDB_CHECKPASS,
                 reinterpret_cast<int (*)()>(reinterpret_cast<void (*)()>(&SaslTestServer::CheckPassword)), this},
                {SASL_CB_LIST_END, nullptr, nullptr}};
            sasl_conn_t* connection = nullptr;
            if (SASL_OK != sasl_server_new(m_options.m_service.c_str(), m_options.m_host.c_str(), nullptr, nullptr,
                                           nullptr, callbacks, 0, &connection))
            {
                Fail("sasl_server_new failed");
                return;
            }
            struct Disposer
            {
                sasl_conn_t*& m_connection;
                ~Disposer()
                {
                    sasl_dispose(&m_connection);
                }
            } disposer{connection};
            sasl_security_properties_t properties{};
            properties.min_ssf = 0;
            properties.max_ssf = m_options.m_maxSsf;
            properties.maxbufsize = 65536;
            sasl_setprop(connection, SASL_SEC_PROPS, &properties);

            const char* output = nullptr;
            unsigned outputLength = 0;
            int result = sasl_server_start(connection, mechanism.c_str(), initial.data(),
                                           static_cast<unsigned>(initial.size()), &output, &outputLength);
            int challenges = 0;
            while (true)
            {
                const std::string out(output == nullptr ? "" : std::string(output, outputLength));
                if (SASL_OK == result)
                {
                    SendAll(in_fd, SaslMessage(5, out));
                    std::lock_guard<std::mutex> lock(m_mutex);
                    ++m_record.m_completesSent;
                    m_record.m_authenticated = true;
                    const void* user = nullptr;
                    if ((SASL_OK == sasl_getprop(connection, SASL_USERNAME, &user)) && (nullptr != user))
                    {
                        m_record.m_authenticatedUser = static_cast<const char*>(user);
                    }
                    break;
                }
                if (SASL_CONTINUE != result)
                {
                    const char* detail = sasl_errdetail(connection);
                    Fail(detail == nullptr ? "SASL failure" : detail);
                    SendAll(in_fd, SaslMessage(3, "authentication failed"));
                    return;
                }
                ++challenges;
                if (challenges == m_options.m_completeEarlyAt)
                {
                    // A server cutting the negotiation short: its last token rides on COMPLETE.
                    SendAll(in_fd, SaslMessage(5, out));
                    std::string ignored;
                    while (ReadExact(in_fd, ignored, 1))
                    {
                    }
                    return;
                }
                SendAll(in_fd, SaslMessage(2, out));
                {
                    std::lock_guard<std::mutex> lock(m_mutex);
                    ++m_record.m_oksSent;
                }
                std::string payload;
                if (!ReadMessage(in_fd, status, payload))
                {
                    Fail("client left during the negotiation");
                    return;
                }
                result = sasl_server_step(connection, payload.data(), static_cast<unsigned>(payload.size()), &output,
                                          &outputLength);
            }

            const void* ssf = nullptr;
            unsigned negotiated = 0;
            if ((SASL_OK == sasl_getprop(connection, SASL_SSF, &ssf)) && (nullptr != ssf))
            {
                negotiated = *static_cast<const sasl_ssf_t*>(ssf);
            }
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                m_record.m_ssf = negotiated;
            }
            Echo(in_fd, connection, 0 != negotiated);
        }

        void Echo(int in_fd, sasl_conn_t* in_connection, bool in_wrapped)
        {
            while (true)
            {
                std::string header;
                std::string payload;
                if (!ReadExact(in_fd, header, 4) || !ReadExact(in_fd, payload, BigEndian(header, 0)))
                {
                    return;
                }
                std::string plain = payload;
                if (in_wrapped)
                {
                    const std::string frame = header + payload;
                    const char* decoded = nullptr;
                    unsigned decodedLength = 0;
                    if (SASL_OK != sasl_decode(in_connection, frame.data(), static_cast<unsigned>(frame.size()), &decoded,
                                               &decodedLength))
                    {
                        Fail("sasl_decode failed");
                        return;
                    }
                    plain.assign(decoded, decodedLength);
                }
                {
                    std::lock_guard<std::mutex> lock(m_mutex);
                    m_record.m_frames.push_back(plain);
                }
                std::string reply = SaslFrame(plain);
                if (in_wrapped)
                {
                    const char* encoded = nullptr;
                    unsigned encodedLength = 0;
                    if (SASL_OK != sasl_encode(in_connection, plain.data(), static_cast<unsigned>(plain.size()), &encoded,
                                               &encodedLength))
                    {
                        Fail("sasl_encode failed");
                        return;
                    }
                    reply.assign(encoded, encodedLength);
                }
                if (!SendAll(in_fd, reply))
                {
                    return;
                }
            }
        }

        Options m_options;
        LoopbackListener m_listener;
        mutable std::mutex m_mutex;
        mutable std::condition_variable m_ended;
        Record m_record;
        std::thread m_thread;
    };
}

