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
#include <functional>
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

    /// What a SASL server saw on its connections.
    struct SaslServerRecord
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

    /// The server side of the TCP mode's SASL layer on one connection, through the caller's
    /// exact reader and sender: the negotiation by the SASL library (PLAIN checked by a
    /// password callback, GSSAPI from the key table of KRB5_KTNAME), then data frames through
    /// the security layer when one was negotiated. What it sees goes into the record, under
    /// the caller's lock.
    class SaslServerConnection
    {
    public:
        struct Settings
        {
            std::string m_service = "hive";
            std::string m_host = "localhost";
            std::string m_user = "alice";
            std::string m_password = "s3cret";
            /// Any user and password pass the check (a server without authentication that
            /// still frames PLAIN).
            bool m_acceptAnyPassword = false;
            /// 0: no security layer.
            unsigned m_maxSsf = 0;
            /// Sends COMPLETE instead of the n-th OK (1 = the first challenge); 0 never.
            int m_completeEarlyAt = 0;
        };

        /// Reads exactly the count of bytes; false when the connection or the server ended.
        using Reader = std::function<bool(std::string& out_bytes, std::size_t in_length)>;
        using Sender = std::function<bool(const std::string& in_bytes)>;

        SaslServerConnection(const Settings& in_settings, Reader in_reader, Sender in_sender, std::mutex& in_mutex,
                             SaslServerRecord& io_record) :
            m_settings(in_settings),
            m_reader(std::move(in_reader)),
            m_sender(std::move(in_sender)),
            m_mutex(in_mutex),
            m_record(io_record)
        {
        }

        ~SaslServerConnection()
        {
            sasl_dispose(&m_connection);
        }

        SaslServerConnection(const SaslServerConnection&) = delete;
        SaslServerConnection& operator=(const SaslServerConnection&) = delete;

        /// One negotiation message: status, then payload.
        bool ReadMessage(std::uint8_t& out_status, std::string& out_payload)
        {
            std::string header;
            if (!m_reader(header, 5))
            {
                return false;
            }
            out_status = static_cast<std::uint8_t>(header[0]);
            return m_reader(out_payload, BigEndian(header, 1));
        }

        /// Reads START and the initial response and runs the negotiation; true when the
        /// client is authenticated.
        bool Negotiate()
        {
            std::uint8_t status = 0;
            std::string mechanism;
            std::string initial;
            if (!ReadMessage(status, mechanism) || !ReadMessage(status, initial))
            {
                Fail("client sent no START and initial response");
                return false;
            }
            Update([&](SaslServerRecord& r) { r.m_startMechanism = mechanism; });
            InitializeSaslServerLibrary();
            sasl_callback_t callbacks[] = {
                {SASL_CB_SERVER_USERDB_CHECKPASS,
                 reinterpret_cast<int (*)()>(reinterpret_cast<void (*)()>(&SaslServerConnection::CheckPassword)), this},
                {SASL_CB_LIST_END, nullptr, nullptr}};
            if (SASL_OK != sasl_server_new(m_settings.m_service.c_str(), m_settings.m_host.c_str(), nullptr, nullptr,
                                           nullptr, callbacks, 0, &m_connection))
            {
                Fail("sasl_server_new failed");
                return false;
            }
            sasl_security_properties_t properties{};
            properties.min_ssf = 0;
            properties.max_ssf = m_settings.m_maxSsf;
            properties.maxbufsize = 65536;
            sasl_setprop(m_connection, SASL_SEC_PROPS, &properties);

            const char* output = nullptr;
            unsigned outputLength = 0;
            int result = sasl_server_start(m_connection, mechanism.c_str(), initial.data(),
                                           static_cast<unsigned>(initial.size()), &output, &outputLength);
            int challenges = 0;
            while (true)
            {
                const std::string out(output == nullptr ? "" : std::string(output, outputLength));
                if (SASL_OK == result)
                {
                    m_sender(SaslMessage(5, out));
                    const void* user = nullptr;
                    const bool hasUser = (SASL_OK == sasl_getprop(m_connection, SASL_USERNAME, &user)) && (nullptr != user);
                    Update([&](SaslServerRecord& r) {
                        ++r.m_completesSent;
                        r.m_authenticated = true;
                        if (hasUser)
                        {
                            r.m_authenticatedUser = static_cast<const char*>(user);
                        }
                    });
                    break;
                }
                if (SASL_CONTINUE != result)
                {
                    const char* detail = sasl_errdetail(m_connection);
                    Fail(detail == nullptr ? "SASL failure" : detail);
                    m_sender(SaslMessage(3, "authentication failed"));
                    return false;
                }
                ++challenges;
                if (challenges == m_settings.m_completeEarlyAt)
                {
                    // A server cutting the negotiation short: its last token rides on COMPLETE.
                    m_sender(SaslMessage(5, out));
                    std::string ignored;
                    while (m_reader(ignored, 1))
                    {
                    }
                    return false;
                }
                m_sender(SaslMessage(2, out));
                Update([](SaslServerRecord& r) { ++r.m_oksSent; });
                std::string payload;
                std::uint8_t ignoredStatus = 0;
                if (!ReadMessage(ignoredStatus, payload))
                {
                    Fail("client left during the negotiation");
                    return false;
                }
                result = sasl_server_step(m_connection, payload.data(), static_cast<unsigned>(payload.size()), &output,
                                          &outputLength);
            }

            const void* ssf = nullptr;
            if ((SASL_OK == sasl_getprop(m_connection, SASL_SSF, &ssf)) && (nullptr != ssf))
            {
                m_ssf = *static_cast<const sasl_ssf_t*>(ssf);
            }
            Update([&](SaslServerRecord& r) { r.m_ssf = m_ssf; });
            return true;
        }

        /// The plaintext of the next data frame; false when the connection ended or the frame
        /// did not decode.
        bool ReadFrame(std::string& out_plain)
        {
            std::string header;
            std::string payload;
            if (!m_reader(header, 4) || !m_reader(payload, BigEndian(header, 0)))
            {
                return false;
            }
            out_plain = payload;
            if (0 != m_ssf)
            {
                const std::string frame = header + payload;
                const char* decoded = nullptr;
                unsigned decodedLength = 0;
                if (SASL_OK !=
                    sasl_decode(m_connection, frame.data(), static_cast<unsigned>(frame.size()), &decoded, &decodedLength))
                {
                    Fail("sasl_decode failed");
                    return false;
                }
                out_plain.assign(decoded, decodedLength);
            }
            Update([&](SaslServerRecord& r) { r.m_frames.push_back(out_plain); });
            return true;
        }

        /// Sends the plaintext as one data frame.
        bool WriteFrame(const std::string& in_plain)
        {
            std::string frame = SaslFrame(in_plain);
            if (0 != m_ssf)
            {
                const char* encoded = nullptr;
                unsigned encodedLength = 0;
                if (SASL_OK != sasl_encode(m_connection, in_plain.data(), static_cast<unsigned>(in_plain.size()), &encoded,
                                           &encodedLength))
                {
                    Fail("sasl_encode failed");
                    return false;
                }
                frame.assign(encoded, encodedLength);
            }
            return m_sender(frame);
        }

    private:
        static int CheckPassword(sasl_conn_t*, void* in_context, const char* in_user, const char* in_password,
                                 unsigned in_length, struct propctx*)
        {
            auto* self = static_cast<SaslServerConnection*>(in_context);
            const std::string password(in_password, in_length);
            self->Update([&](SaslServerRecord& r) {
                r.m_checkedUsers.emplace_back(in_user);
                r.m_checkedPasswords.push_back(password);
            });
            const Settings& settings = self->m_settings;
            return (settings.m_acceptAnyPassword || ((settings.m_user == in_user) && (settings.m_password == password)))
                       ? SASL_OK
                       : SASL_BADAUTH;
        }

        static std::uint32_t BigEndian(const std::string& in_bytes, std::size_t in_offset)
        {
            const auto* bytes = reinterpret_cast<const unsigned char*>(in_bytes.data()) + in_offset;
            return (std::uint32_t{bytes[0]} << 24) | (std::uint32_t{bytes[1]} << 16) | (std::uint32_t{bytes[2]} << 8) |
                   std::uint32_t{bytes[3]};
        }

        template <typename TChange>
        void Update(TChange in_change)
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            in_change(m_record);
        }

        void Fail(const std::string& in_text)
        {
            Update([&](SaslServerRecord& r) { r.m_failure = in_text; });
        }

        Settings m_settings;
        Reader m_reader;
        Sender m_sender;
        std::mutex& m_mutex;
        SaslServerRecord& m_record;
        sasl_conn_t* m_connection = nullptr;
        unsigned m_ssf = 0;
    };

    /// A SASL server on 127.0.0.1 (a free port) serving one connection at a time: it runs the
    /// negotiation of SaslServerConnection, then echoes every data frame, through the
    /// security layer when one was negotiated.
    ///
    /// In raw mode it reads START and the initial response, sends the scripted bytes and
    /// closes. The destructor stops the server and joins its thread.
    class SaslTestServer
    {
    public:
        struct Options : SaslServerConnection::Settings
        {
            /// Raw mode: these bytes answer the first two messages.
            bool m_raw = false;
            std::string m_rawReply;
        };

        using Record = SaslServerRecord;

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
            return LoopbackSendAll(in_fd, in_bytes.data(), in_bytes.size());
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

        void Serve(int in_fd)
        {
            SaslServerConnection connection(
                m_options, [this, in_fd](std::string& out_bytes, std::size_t in_length) { return ReadExact(in_fd, out_bytes, in_length); },
                [in_fd](const std::string& in_bytes) { return SendAll(in_fd, in_bytes); }, m_mutex, m_record);
            if (m_options.m_raw)
            {
                std::uint8_t status = 0;
                std::string mechanism;
                std::string initial;
                if (!connection.ReadMessage(status, mechanism) || !connection.ReadMessage(status, initial))
                {
                    std::lock_guard<std::mutex> lock(m_mutex);
                    m_record.m_failure = "client sent no START and initial response";
                    return;
                }
                {
                    std::lock_guard<std::mutex> lock(m_mutex);
                    m_record.m_startMechanism = mechanism;
                }
                SendAll(in_fd, m_options.m_rawReply);
                std::string ignored;
                while (ReadExact(in_fd, ignored, 1))
                {
                }
                return;
            }
            if (!connection.Negotiate())
            {
                return;
            }
            std::string plain;
            while (connection.ReadFrame(plain) && connection.WriteFrame(plain))
            {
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

