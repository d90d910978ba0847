/*
 * Lets a test run result downloads over a real TLS connection while it controls the answers, the
 * time and the trust. DownloadTestTls makes the certificate that LoopbackHttpsFileServer presents
 * and puts its CA into the settings of a DownloadTestQuery, whose Link and Context then feed the
 * code under test. For a request the server records it, copies the route of its path and writes
 * the scripted answer, which may stop at a gate until the test opens it. Routes, requests and gate
 * flags are shared between the test and the connections under one mutex; the clock values and the
 * count of stalled answers are atomics.
 */
#pragma once

// Test support of result-file downloads: a scriptable HTTPS file server on the loopback
// interface (OpenSSL, certificates of a test CA made at run time), clocks the tests set, a
// receiver that records the files handed over, and the settings of a download.

#include <poll.h>
#include <signal.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <lz4frame.h>
#include <openssl/err.h>
#include <openssl/ssl.h>

#include "DriverCommon/TolvaSettings.h"
#include "HiveClient/ITolvaDownloadClock.h"
#include "HiveClient/ITolvaDownloadedFileReceiver.h"
#include "HiveClient/TolvaResultDownloadContext.h"
#include "Support/PlatformAbstraction/Threading/CriticalSection.h"
#include "Support/RecordingLogger.h"
#include "shared-thriftextension/TlsTestSupport.h"

namespace KelvoTest
{
    /// Clocks that move only when told to; each steady reading may also advance by a step,
    /// so that a stalled transfer sees its time grow with every progress call.
    class DownloadTestClock : public Kelvo::Tolva::ITolvaDownloadClock
    {
    public:
        std::chrono::steady_clock::time_point SteadyNow() override
        {
            // fetch_add returns the value before the addition, so a step shows from the next
            // reading on. With a step of 5 s the first readings are 1000 s, 1005 s and 1010 s.
            const std::int64_t now = m_steadyMicroseconds.fetch_add(m_stepMicroseconds.load());
            return std::chrono::steady_clock::time_point(std::chrono::microseconds(now));
        }

        std::int64_t UtcMillisecondsNow() override
        {
            return m_utcMilliseconds.load();
        }

        // Moves the steady clock alone. UTC time stays where it is, so advancing past a timeout
        // does not also expire the links; use SetUtcMilliseconds for that.
        void Advance(std::chrono::microseconds in_by)
        {
            m_steadyMicroseconds.fetch_add(in_by.count());
        }

        void SetStep(std::chrono::microseconds in_step)
        {
            m_stepMicroseconds.store(in_step.count());
        }

        void SetUtcMilliseconds(std::int64_t in_now)
        {
            m_utcMilliseconds.store(in_now);
        }

    private:
        std::atomic<std::int64_t> m_steadyMicroseconds{1000000000};
        std::atomic<std::int64_t> m_stepMicroseconds{0};
        std::atomic<std::int64_t> m_utcMilliseconds{1700000000000};
    };

    /// Records what the download manager hands over.
    class DownloadTestReceiver : public Kelvo::Tolva::ITolvaDownloadedFileReceiver
    {
    public:
        struct File
        {
            std::string m_bytes;
            std::int64_t m_startRowOffset;
            std::int64_t m_rowCount;
            std::int64_t m_rowsToSkip;
        };

        void SetRowsToSkip(std::int64_t in_rowsToSkip) override
        {
            m_rowsToSkip = in_rowsToSkip;
        }

        void SetNoMoreRows() override
        {
            m_hasRows = false;
        }

        // Takes ownership of the buffer, keeps a copy of its bytes and frees it on return. Null
        // data is recorded as an empty file, so m_files cannot tell the two apart. A file also
        // turns m_hasRows back on after SetNoMoreRows. Nothing here is locked, so a test must not
        // read the fields while another thread may still deliver.
        void ReceiveResultFile(std::unique_ptr<std::string> in_fileData, std::int64_t in_startRowOffset,
                               std::int64_t in_rowCount, std::int64_t in_rowsToSkip) override
        {
            m_hasRows = true;
            m_rowsToSkip = in_rowsToSkip;
            m_files.push_back(File{in_fileData ? *in_fileData : std::string(), in_startRowOffset, in_rowCount, in_rowsToSkip});
        }

        std::vector<File> m_files;
        // Stays -1 until SetRowsToSkip or ReceiveResultFile stores a value, which lets a test see
        // that neither was called.
        std::int64_t m_rowsToSkip = -1;
        bool m_hasRows = true;
    };

    /// What the file server answers for one path.
    struct DownloadTestRoute
    {
        // Not explicit, so a bare status such as 503 converts to a route with an empty body.
        // Stalling and chunking are set on the fields afterwards.
        DownloadTestRoute(int in_status = 200, std::string in_body = std::string(), std::string in_extraHeaders = std::string()) :
            m_status(in_status), m_body(std::move(in_body)), m_extraHeaders(std::move(in_extraHeaders))
        {
        }

        int m_status = 200;
        std::string m_body;
        /// Extra header lines, each ended by CR LF.
        std::string m_extraHeaders;
        /// After this many body bytes the answer waits for the gate (npos: never).
        std::size_t m_stallAfter = std::string::npos;
        /// Body bytes per write; 0 sends the body at once.
        std::size_t m_chunkSize = 0;
    };

    /// An HTTPS/1.1 server on 127.0.0.1 (a free port) serving scripted files by path (the
    /// query is ignored for routing); unknown paths get 404. Requests are recorded as they
    /// arrive. Stalled answers wait for OpenGate or the server's end.
    class LoopbackHttpsFileServer : public LoopbackThreadedServer
    {
    public:
        // Ignores SIGPIPE for the whole process, because writing to a connection that the client
        // has already dropped, as cancelled downloads do, would otherwise end the test program
        // instead of failing the write.
        explicit LoopbackHttpsFileServer(const TestCertificate& in_certificate)
        {
            ::signal(SIGPIPE, SIG_IGN);
            m_context = SSL_CTX_new(TLS_server_method());
            if ((nullptr == m_context) ||
                (1 != SSL_CTX_use_certificate_chain_file(m_context, in_certificate.m_chainFile.c_str())) ||
                (1 != SSL_CTX_use_PrivateKey_file(m_context, in_certificate.m_keyFile.c_str(), SSL_FILETYPE_PEM)))
            {
                throw std::runtime_error("TLS file server context not made");
            }
            // Comes last because Serve makes its TLS sessions from m_context, which must hold the
            // certificate and key before a connection is taken.
            Start();
        }

        // The order matters: an answer waiting at the gate returns only after it sees a flag
        // change, so m_isEnding is set and signalled before Stop. The context is freed after Stop,
        // since Serve still uses it for new sessions.
        ~LoopbackHttpsFileServer() override
        {
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                m_isEnding = true;
            }
            m_gate.notify_all();
            Stop();
            SSL_CTX_free(m_context);
        }

        // Replaces an earlier route of the same path. An answer already under way works on its own
        // copy and keeps the old script.
        void SetRoute(const std::string& in_path, DownloadTestRoute in_route)
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_routes[in_path] = std::move(in_route);
        }

        // The gate stays open for the rest of the server's life, so later answers that reach their
        // stall point pass it without waiting.
        void OpenGate()
        {
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                m_isGateOpen = true;
            }
            m_gate.notify_all();
        }

        std::vector<HttpRecordedRequest> Requests() const
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            return m_requests;
        }

        // Counts over the copy that Requests returns. It must not hold m_mutex itself, because
        // Requests locks it and std::mutex is not recursive.
        std::size_t RequestsFor(const std::string& in_path) const
        {
            std::size_t count = 0;
            for (const HttpRecordedRequest& request : Requests())
            {
                count += (RoutePath(request) == in_path) ? 1 : 0;
            }
            return count;
        }

        /// Stalled answers now waiting at the gate.
        int Stalled() const
        {
            return m_stalled.load();
        }

        std::string Url(const std::string& in_pathAndQuery) const
        {
            return "https://127.0.0.1:" + std::to_string(Port()) + in_pathAndQuery;
        }

        // Cuts the target out of the request line, up to the query or the next space: for "GET
        // /a/b?x=1 HTTP/1.1" start is 4 and end is 8, which gives "/a/b".
        static std::string RoutePath(const HttpRecordedRequest& in_request)
        {
            const std::size_t start = in_request.m_requestLine.find(' ') + 1;
            const std::size_t end = in_request.m_requestLine.find_first_of("? ", start);
            return in_request.m_requestLine.substr(start, end - start);
        }

    protected:
        // Handles one connection: after the handshake it answers requests in turn until a read or
        // write fails or the server ends, so a client may reuse the connection for several files.
        void Serve(int in_connection) override
        {
            std::unique_ptr<SSL, decltype(&SSL_free)> ssl(SSL_new(m_context), &SSL_free);
            if (!TlsTestAccept(ssl.get(), in_connection, [&] { return 0 == WaitReadable({in_connection}); }))
            {
                return;
            }
            std::string pending;
            while (true)
            {
                HttpRecordedRequest request;
                if (!ReadRequest(ssl.get(), in_connection, pending, request))
                {
                    return;
                }
                DownloadTestRoute route;
                {
                    // Recording and the route lookup share one lock, which is released before
                    // Answer, since Answer locks the same mutex at the gate. As the request is
                    // recorded before its answer starts, a test can see it while the answer is
                    // still stalled.
                    std::lock_guard<std::mutex> lock(m_mutex);
                    m_requests.push_back(request);
                    const auto found = m_routes.find(RoutePath(request));
                    if (m_routes.end() == found)
                    {
                        route.m_status = 404;
                        route.m_body = "no such file";
                    }
                    else
                    {
                        route = found->second;
                    }
                }
                if (!Answer(ssl.get(), in_connection, route))
                {
                    return;
                }
            }
        }

    private:
        // Collects bytes until the blank line that ends a head. One read may bring more than one
        // head, so io_pending belongs to the connection and carries the rest to the next call.
        // Requests are expected to have no body, as the bytes after the blank line are taken as
        // the next head.
        bool ReadRequest(SSL* in_ssl, int in_fd, std::string& io_pending, HttpRecordedRequest& out_request)
        {
            std::size_t end;
            while (std::string::npos == (end = io_pending.find("\r\n\r\n")))
            {
                char buffer[16384];
                const int n = SSL_read(in_ssl, buffer, sizeof(buffer));
                if (n > 0)
                {
                    io_pending.append(buffer, static_cast<std::size_t>(n));
                    continue;
                }
                const int error = SSL_get_error(in_ssl, n);
                // Only a TLS layer that wants more input is worth waiting for. Any other result,
                // such as a closed connection, or a wait that returns nonzero, ends the
                // connection.
                if ((SSL_ERROR_WANT_READ != error) || (0 != WaitReadable({in_fd})))
                {
                    return false;
                }
            }
            HttpParseHead(io_pending.substr(0, end), out_request);
            io_pending.erase(0, end + 4);
            return true;
        }

        // Returns false when the connection cannot go on. Content-Length announces the full body
        // even if the answer is later cut off at the gate, so the client can tell that bytes are
        // lacking.
        bool Answer(SSL* in_ssl, int in_fd, const DownloadTestRoute& in_route)
        {
            std::string head = "HTTP/1.1 " + std::to_string(in_route.m_status) + " Scripted\r\nContent-Length: " +
                               std::to_string(in_route.m_body.size()) + "\r\n" + in_route.m_extraHeaders + "\r\n";
            if (!TlsTestWriteAll(in_ssl, in_fd, head.data(), head.size()))
            {
                return false;
            }
            const std::size_t chunk = (0 == in_route.m_chunkSize) ? in_route.m_body.size() : in_route.m_chunkSize;
            std::size_t sent = 0;
            while (sent < in_route.m_body.size())
            {
                // Checked only while body bytes remain, so a stall point at or past the body's end
                // has no effect, and neither has one on an empty body. A value of 0 stalls after
                // the head and before the first body byte.
                if (sent == in_route.m_stallAfter)
                {
                    ++m_stalled;
                    std::unique_lock<std::mutex> lock(m_mutex);
                    // Waiting releases the mutex, so other connections and the test's calls go on
                    // meanwhile. The predicate also covers a gate opened before the wait began.
                    m_gate.wait(lock, [this] { return m_isGateOpen || m_isEnding; });
                    --m_stalled;
                    if (m_isEnding)
                    {
                        return false;
                    }
                }
                std::size_t n = std::min(chunk, in_route.m_body.size() - sent);
                // Shortens the write that would run past the stall point, so that sent meets it
                // exactly. With a body of 10, chunks of 4 and a stall after 6, the writes are 4
                // and 2, then the gate, then 4.
                if ((std::string::npos != in_route.m_stallAfter) && (sent < in_route.m_stallAfter))
                {
                    n = std::min(n, in_route.m_stallAfter - sent);
                }
                if (!TlsTestWriteAll(in_ssl, in_fd, in_route.m_body.data() + sent, n))
                {
                    return false;
                }
                sent += n;
            }
            return true;
        }

        SSL_CTX* m_context = nullptr;
        mutable std::mutex m_mutex;
        std::condition_variable m_gate;
        bool m_isGateOpen = false;
        bool m_isEnding = false;
        std::atomic<int> m_stalled{0};
        std::map<std::string, DownloadTestRoute> m_routes;
        std::vector<HttpRecordedRequest> m_requests;
    };

    /// One frame of LZ4 holding the bytes.
    inline std::string DownloadTestLz4(const std::string& in_bytes, bool in_withChecksum = false)
    {
        LZ4F_preferences_t preferences{};
        preferences.frameInfo.contentChecksumFlag = in_withChecksum ? LZ4F_contentChecksumEnabled : LZ4F_noContentChecksum;
        // Room for the worst case, as LZ4F_compressFrame needs the whole bound up front; the
        // string is cut to the written size afterwards.
        std::string frame(LZ4F_compressFrameBound(in_bytes.size(), &preferences), '\0');
        const std::size_t size =
            LZ4F_compressFrame(frame.data(), frame.size(), in_bytes.data(), in_bytes.size(), &preferences);
        // On failure size holds an error code rather than a length, so the result becomes an empty
        // string.
        frame.resize(LZ4F_isError(size) ? 0 : size);
        return frame;
    }

    /// Bytes that differ from file to file and from position to position.
    inline std::string DownloadTestBytes(std::size_t in_size, unsigned in_seed)
    {
        std::string bytes(in_size, '\0');
        std::uint32_t state = 2166136261u ^ in_seed;
        for (char& c : bytes)
        {
            // Mixes the position into a 32-bit state that wraps on overflow, so the same seed
            // gives the same bytes on each run, and a shorter result is a prefix of a longer one.
            // With seed 0 the first state is 84696351, which leaves 25 modulo 26, so the first
            // byte is 'z'.
            state = (state ^ static_cast<std::uint32_t>(&c - bytes.data())) * 16777619u;
            c = static_cast<char>('a' + (state % 26));
        }
        return bytes;
    }

    /// A CA, a server certificate for 127.0.0.1 and the connection settings that trust it.
    class DownloadTestTls
    {
    public:
        DownloadTestTls()
        {
            TestCertificateOptions options;
            options.m_commonName = "127.0.0.1";
            // Url addresses the server by IP, and a client that checks the host matches an IP
            // against the certificate's address entries, not its DNS names.
            options.m_ipAddresses = {"127.0.0.1"};
            options.m_dnsNames = {"localhost"};
            m_server = m_ca.IssueServer("files", options);
        }

        /// TLS on, the test CA as the CA file, revocation not checked.
        void Apply(Kelvo::Tolva::TolvaSettings& io_settings) const
        {
            io_settings.m_sslSettings.m_enableSSL = true;
            io_settings.m_sslSettings.m_useSystemTrustStore = false;
            io_settings.m_sslSettings.m_checkCertRevocation = false;
            io_settings.m_sslSettings.m_trustedCaCertsPemFile = m_ca.Root().m_certFile;
        }

        const TestCertificate& Server() const
        {
            return m_server;
        }

        const TestCertificateAuthority& Ca() const
        {
            return m_ca;
        }

    private:
        TestCertificateAuthority m_ca;
        TestCertificate m_server;
    };

    /// The settings, logger, clock and cancel flag of one query's downloads, with TLS that
    /// trusts the test CA, checks of the link expiry against the test clock.
    class DownloadTestQuery
    {
    public:
        explicit DownloadTestQuery(const DownloadTestTls& in_tls, Kelvo::Support::LogLevel in_level = Kelvo::Support::LOG_DEBUG) :
            m_logger(in_level)
        {
            in_tls.Apply(m_settings);
            m_settings.m_lumbrelTestSettings.m_stragglerTestLock = &m_stragglerTestLock;
        }

        /// The query's download state; made on first use, after the test set the settings.
        Kelvo::Tolva::TolvaResultDownloadContext& Context()
        {
            // The check is not locked, so the first call must not race with another.
            if (!m_context)
            {
                m_context = std::make_unique<Kelvo::Tolva::TolvaResultDownloadContext>(&m_settings, &m_logger, &m_isCancelled,
                                                                                       &m_clock);
            }
            return *m_context;
        }

        /// A link to the path that expires an hour after the test clock's now.
        Kelvo::Tolva::TolvaResultLink Link(const std::string& in_url, std::int64_t in_startRow, std::int64_t in_rows,
                                           std::int64_t in_bytes)
        {
            Kelvo::Tolva::TolvaResultLink link;
            link.fileLink = in_url;
            // Counted from the test's UTC clock: by default 1700000000000 gives 1700003600000.
            // Setting the clock past that value makes the link expire without any real waiting.
            link.expiryTime = m_clock.UtcMillisecondsNow() + 3600000;
            link.startRowOffset = in_startRow;
            link.rowCount = in_rows;
            link.bytesNum = in_bytes;
            return link;
        }

        std::string AllLogText() const
        {
            std::string all;
            for (const auto& entry : m_logger.Entries())
            {
                all += entry.m_message + "\n";
            }
            return all;
        }

        Kelvo::Support::CriticalSection m_capabilityLock;
        Kelvo::Support::CriticalSection m_testSettingsLock;
        Kelvo::Support::CriticalSection m_stragglerTestLock;
        // Is built with the addresses of the three locks above, so they must stay declared before
        // it and thereby outlive it.
        Kelvo::Tolva::TolvaSettings m_settings{&m_capabilityLock, &m_testSettingsLock, &m_stragglerTestLock};
        RecordingLogger m_logger;
        DownloadTestClock m_clock;
        std::atomic<bool> m_isCancelled{false};

    private:
        // Declared last so that it is destroyed first: the context was given pointers to the
        // settings, logger, clock and cancel flag of this object.
        std::unique_ptr<Kelvo::Tolva::TolvaResultDownloadContext> m_context;
    };
}
