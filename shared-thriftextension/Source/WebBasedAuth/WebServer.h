#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "Support/ErrorException.h"
#include "Support/PlatformAbstraction/Threading/Thread.h"
#include "Support/kelvo_wstring.h"
#include "tools/Socket.h"

namespace Kelvo::Support
{
    class ILogger;
}

namespace Kelvo::ThriftExtension
{
    using Support::kelvo_string;

    class TESettings;
    class WebConnection;

    /// The outcome of one sign-in, shared by every connection of one listener. Every field
    /// (of this class and of the kinds') is read and written under *m_lock only.
    class WebConnectionContext
    {
    public:
        explicit WebConnectionContext(Support::CriticalSection* in_lock) : m_lock(in_lock)
        {
        }

        virtual ~WebConnectionContext() = default;

        /// True when the sign-in has its outcome and the listener may stop: by default, a
        /// token. Called under the lock.
        virtual bool IsComplete() const
        {
            return !m_token.empty();
        }

        Support::CriticalSection* m_lock;
        kelvo_string m_token;
    };

    /// What a listener shares with its connections: the state lock, the stop signal and the
    /// limits. Owned by the listener, outlives every connection.
    struct WebServerShared
    {
        /// A descriptor that becomes readable (and stays so) once the listener stops: the
        /// connections wait on it beside their socket.
        int m_stopEvent = -1;
        /// Written by a connection when it ends, so the accept loop can reap it.
        int m_doneEvent = -1;
        /// The bound port, for the Host check.
        int m_port = 0;
    };

    /// One browser connection of the local sign-in listener, on its own thread: reads one
    /// request (the request line, the headers, a body when the kind wants one), lets the kind
    /// interpret it and answer, and ends. Errors stay in the connection (GetErrorException).
    ///
    /// Limits: 16 KiB of request line and headers, 64 KiB of body; a connection gives up
    /// reading after its read time (the listener's time-out, at most 30 s), as soon as the
    /// listener stops, or when the listener drops it to make room for a new connection (only
    /// while it is still reading a request). Only CR LF ends a line. The Host header is
    /// required and must name the loopback address (localhost, 127.0.0.1 or [::1]) with the
    /// bound port.
    class WebConnection : public Support::Thread
    {
    public:
        static constexpr std::size_t INITIAL_BUFFER_SIZE = 2048;
        static constexpr std::size_t MAX_HEADER_BYTES = 16 * 1024;
        static constexpr std::int64_t MAX_CONTENT_LENGTH = 64 * 1024;
        static constexpr std::uint32_t MAX_READ_SECONDS = 30;

        WebConnection(
            Support::ILogger* in_log,
            std::uint32_t in_timeout,
            kelvo_socket in_socket,
            WebConnectionContext* in_context,
            bool* in_isInterrupted,
            const WebServerShared* in_shared);

        ~WebConnection() override;

        /// The error this connection stored, null when none; read after the thread ended.
        const Support::ErrorException* GetErrorException() const
        {
            return m_errorException.get();
        }

        kelvo_socket GetSocket() const
        {
            return m_socket;
        }

        /// True once Run has ended.
        bool IsFinished() const
        {
            return m_isFinished.load();
        }

        /// True while the connection waits for (the rest of) a request: it may be dropped.
        bool IsReadingRequest() const
        {
            return (PHASE_READING == m_phase.load()) && !m_isFinished.load();
        }

        /// When the connection last received a byte, or began to wait for a request.
        std::chrono::steady_clock::time_point GetLastReceiveTime() const
        {
            return std::chrono::steady_clock::time_point(std::chrono::steady_clock::duration(m_lastReceive.load()));
        }

        /// Called by the listener: ends the reading of a connection still waiting for its
        /// request and shuts its socket, so its thread ends at once without an error. False
        /// (nothing changes) once the request is in: it is served.
        bool Drop();

        /// True once the listener dropped the connection.
        bool IsDropped() const
        {
            return PHASE_DROPPED == m_phase.load();
        }

    protected:
        void Run() override;

        /// The kind's work once the headers of the first request are in: interpret the
        /// request (GetRequestMethod, GetRequestTarget, the body), store the outcome and
        /// answer. Errors are thrown.
        virtual void DoExecute() = 0;

        /// The kind's interpretation of the request line, called once the request's headers
        /// passed the Host check.
        virtual void ParseHttpHeader(const kelvo_string& in_requestLine);

        /// Reads the body of Content-Length bytes into m_content. The kinds that read none
        /// leave it empty.
        virtual void ReadContent();

        /// Reads a request line and headers; false when the listener stopped or the read time
        /// ran out before the request was complete. Throws for a malformed or foreign request.
        bool ReadHeaders();

        /// One CR LF-terminated line without its end; false when none could be read.
        bool ReadLine(kelvo_string& out_line);

        /// Receives into the buffer: the count, 0 when the peer closed, -2 when nothing is
        /// waiting, -1 when the buffer is at its limit.
        int ReadToBuffer(int& out_socketError);

        void ShiftBuffer();

        /// Waits for the socket (or the stop signal); throws for the failures of ReadToBuffer.
        void HandleReadError(int in_readResult, int in_socketError);

        /// Sends the whole response unless the listener stops or the read time runs out.
        void SendHttpResponse(const kelvo_string& in_response);

        /// The context is complete, the listener was interrupted or has finished.
        bool IsStopped() const;

        bool IsTimeUp() const;

        /// Starts the read time of one request.
        void RestartClock();

        const kelvo_string& GetRequestMethod() const
        {
            return m_method;
        }

        const kelvo_string& GetRequestTarget() const
        {
            return m_target;
        }

        /// The value of the request's Origin header; empty when none was sent.
        const kelvo_string& GetOrigin() const
        {
            return m_origin;
        }

        /// True for an Origin of the listener itself ("http://" + a loopback host and the port).
        bool IsOwnOrigin() const;

        Support::ILogger* m_log;
        kelvo_string m_autoCloseWaitTimeMs;
        kelvo_string m_content;
        std::int64_t m_contentLength;
        kelvo_socket m_socket;
        WebConnectionContext* m_context;
        std::uint32_t m_timeout;

    private:
        /// Reading a request, serving one, or dropped by the listener (for good).
        enum Phase : int
        {
            PHASE_READING,
            PHASE_SERVING,
            PHASE_DROPPED
        };

        /// The request is in: from now on it is served, not dropped. False when the listener
        /// dropped the connection first.
        bool FinishReading();

        void NoteReceive();

        void ParseHeaderField(const kelvo_string& in_line);
        void ParseRequestLine(const kelvo_string& in_line);
        void CheckHost() const;
        void ReadAutoCloseWaitTime();
        bool WaitForSocket(bool in_forWrite);

        std::unique_ptr<Support::ErrorException> m_errorException;
        kelvo_string m_buffer;
        kelvo_string m_method;
        kelvo_string m_target;
        kelvo_string m_host;
        kelvo_string m_origin;
        std::size_t m_bufferLength;
        std::size_t m_bufferPos;
        std::size_t m_bufferLimit;
        std::chrono::steady_clock::time_point m_start;
        bool* m_isInterrupted;
        const WebServerShared* m_shared;
        std::atomic<bool> m_isFinished;
        std::atomic<int> m_phase;
        /// GetLastReceiveTime, as ticks of the steady clock: written by the connection, read
        /// by the listener.
        std::atomic<std::chrono::steady_clock::rep> m_lastReceive;
        bool m_hasHost;
    };

    /// The local sign-in listener: binds the loopback address (127.0.0.1 and, where the
    /// system has it, [::1] on the same port), then on its own thread accepts browser
    /// connections, each served on its own thread (at most 8 at a time), until the kind's
    /// context is complete, the time-out passes (0: no limit, but never more than an hour)
    /// or Interrupt. The flow then reads the outcome: GetToken, GetErrorException and the
    /// kind's accessors.
    ///
    /// At 8 connections a new one is still taken: the connection that has waited longest
    /// for its request without receiving a byte is dropped to make room, so connections that
    /// send nothing cannot hold off the browser's redirect. Only when every connection has
    /// its request in (being served) does a new one wait.
    class WebServer : public Support::Thread
    {
    public:
        static constexpr std::size_t MAX_LIVE_CONNECTIONS = 8;
        static constexpr std::uint32_t MAX_WAIT_SECONDS = 3600;
        /// At most this many connection errors are listed in the final error.
        static constexpr std::size_t MAX_REPORTED_ERRORS = 16;

        /// Binds in_port (0: a free one), retrying while the settings allow and the time-out
        /// has not passed, stepping to the next port with in_step. Throws
        /// "TEWebServerFailedToStartPortConflicts" or "TEWebServerFailedToStartNoPort".
        WebServer(
            const TESettings& in_settings,
            Support::ILogger* in_log,
            std::uint32_t in_timeout,
            std::uint16_t in_port,
            bool in_step);

        /// Binds the first free port of the list, each tried once.
        WebServer(
            const TESettings& in_settings,
            Support::ILogger* in_log,
            std::uint32_t in_timeout,
            const std::vector<std::uint16_t>& in_ports);

        ~WebServer() override;

        int GetPort() const
        {
            return m_port;
        }

        /// A copy of the token, empty when none arrived.
        kelvo_string GetToken();

        /// The recorded error (owned by the listener), null when there is none.
        const Support::ErrorException* GetErrorException();

        /// Stops the accept loop and every connection, joins them and closes the sockets.
        void Interrupt();

    protected:
        void Run() override;

        /// A new, not started connection of the kind for the accepted socket. Called on the
        /// listener thread; creates the context on first use (under the state lock).
        virtual std::unique_ptr<WebConnection> CreateConnection(kelvo_socket in_socket) = 0;

        /// Creates the context when none exists; under the state lock.
        template <typename ContextT>
        ContextT* GetOrCreateContext()
        {
            if (!m_context)
            {
                m_context = std::make_unique<ContextT>(&GetStateLock());
            }
            return static_cast<ContextT*>(m_context.get());
        }

        /// The context, or null; under the state lock.
        WebConnectionContext* GetContext() const
        {
            return m_context.get();
        }

        /// True when the outcome needs no listener error even without a token (a verified
        /// error answer of the identity provider). Called under the state lock.
        virtual bool HasOutcomeWithoutToken() const
        {
            return false;
        }

        Support::ILogger* m_log;
        std::uint32_t m_timeout;
        bool m_isInterrupted;
        WebServerShared m_shared;

    private:
        void Open();
        bool TryBind(std::uint16_t in_port);
        void CloseListenSockets();
        void CloseListeners();
        void RecordOutcome(std::vector<kelvo_string>& in_errors, std::size_t in_failed, bool in_accepted);
        void Reap(std::vector<std::unique_ptr<WebConnection>>& io_live, bool in_all, std::vector<kelvo_string>& io_errors,
                  std::size_t& io_index, std::size_t& io_failed);
        /// At the cap: the connection still reading that received its last byte longest ago,
        /// or null when none is reading or a dropped one has not ended yet.
        static WebConnection* FindConnectionToDrop(const std::vector<std::unique_ptr<WebConnection>>& in_live);

        std::unique_ptr<WebConnectionContext> m_context;
        std::vector<kelvo_socket> m_listenSockets;
        int m_port;
        std::unique_ptr<Support::ErrorException> m_errorException;
        bool m_isSocketLayerStarted;
    };

    /// An error of the Thrift-extension component (HY000) with the key and its parameters.
    Support::ErrorException MakeWebServerError(const Support::kelvo_wstring& in_key,
                                               const std::vector<kelvo_string>& in_parameters = {});

    /// HTML text with &, <, >, " and ' replaced by character references.
    kelvo_string HtmlEscape(const kelvo_string& in_text);

    /// The entries of a form-encoded text ("a=1&b=2"): pieces split at "&" and "=", empty parts
    /// dropped, values percent-decoded, later names replacing earlier ones; a piece of more
    /// than two parts is ignored.
    void SplitFormEntries(const kelvo_string& in_text, std::vector<std::pair<kelvo_string, kelvo_string>>& out_entries,
                          Support::ILogger* in_log);

    /// The value of a form entry, empty when absent; in_found tells which.
    kelvo_string GetFormEntry(const std::vector<std::pair<kelvo_string, kelvo_string>>& in_entries,
                              const kelvo_string& in_name, bool* out_found = nullptr);

    /// A complete "200 OK" reply: the header piece, the body length, the separator, the body.
    kelvo_string BuildHttpResponse(const char* in_headerPiece, const kelvo_string& in_body);

    /// Equal texts, compared in time independent of where they differ.
    bool ConstantTimeEquals(const kelvo_string& in_left, const kelvo_string& in_right);
}
