#include "shared-thriftextension/Source/WebBasedAuth/WebServer.h"

#include <algorithm>
#include <cerrno>
#include <thread>

#include <openssl/crypto.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include "Support/KelvoLogging.h"
#include "Support/KelvoStringUtils.h"
#include "Support/LocalizableString.h"
#include "Support/TypedDataWrapper/NumberConverter.h"
#include "shared-driversupport/Source/GeneralUtils/DSUtils.h"
#include "shared-driversupport/Source/Product/DSProductSettings.h"
#include "shared-thriftextension/Source/Utils/TEUtils.h"
#include "shared-thriftextension/Source/thrift/TEError.h"
#include "shared-thriftextension/Source/thrift/TESettings.h"
#include "tools/kelvo_trace.h"

namespace Kelvo::ThriftExtension
{
    namespace
    {
        constexpr const char* WEB_SERVER_CLASS = "WebServer";
        constexpr const char* WEB_CONNECTION_CLASS = "WebConnection";
        constexpr const char* WEB_CONNECTION_DEFAULT_AUTO_CLOSE_MS = "5000";
        constexpr const char* WEB_SERVER_AUTO_CLOSE_KEY = "AuthSuccessBrowserAutoCloseWaitTimeMs";
        /// A system-chosen port may be free on 127.0.0.1 but taken on [::1]: try a few.
        constexpr int WEB_SERVER_FREE_PORT_ATTEMPTS = 8;
        /// While the listener stops but a reply is still going out, the socket is polled.
        constexpr int WEB_CONNECTION_SEND_POLL_MS = 100;

        std::uint64_t SecondsSince(std::chrono::steady_clock::time_point in_start)
        {
            return static_cast<std::uint64_t>(
                std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - in_start).count());
        }

        void SignalEvent(int in_event)
        {
            const std::uint64_t one = 1;
            if (in_event >= 0)
            {
                // An eventfd counter cannot overflow from these few signals.
                [[maybe_unused]] const ssize_t written = ::write(in_event, &one, sizeof(one));
            }
        }

        void DrainEvent(int in_event)
        {
            std::uint64_t count = 0;
            [[maybe_unused]] const ssize_t got = ::read(in_event, &count, sizeof(count));
        }

        bool IsLoopbackHost(const kelvo_string& in_host)
        {
            return Support::EqualsNoCase(in_host, "localhost") || ("127.0.0.1" == in_host) || ("[::1]" == in_host);
        }

        /// "host:port" naming the listener itself.
        bool IsOwnHostAndPort(const kelvo_string& in_text, int in_port)
        {
            const std::size_t colon = in_text.rfind(':');
            if ((kelvo_string::npos == colon) || (0 == colon))
            {
                return false;
            }
            return IsLoopbackHost(in_text.substr(0, colon)) && (in_text.substr(colon + 1) == std::to_string(in_port));
        }

        kelvo_string TrimmedCopy(const kelvo_string& in_text)
        {
            kelvo_string text = in_text;
            Support::TrimLeft(text);
            Support::TrimRight(text);
            return text;
        }
    }

    // Helpers ----------------------------------------------------------------------------------

    Support::ErrorException MakeWebServerError(const Support::kelvo_wstring& in_key,
                                               const std::vector<kelvo_string>& in_parameters)
    {
        std::vector<Support::LocalizableString> parameters;
        parameters.reserve(in_parameters.size());
        for (const kelvo_string& parameter : in_parameters)
        {
            parameters.emplace_back(Support::kelvo_wstring::CreateFromUTF8(parameter));
        }
        return Support::ErrorException(Support::DIAG_GENERAL_ERROR, TE_ERROR, in_key, parameters);
    }

    kelvo_string HtmlEscape(const kelvo_string& in_text)
    {
        kelvo_string escaped;
        escaped.reserve(in_text.size());
        for (const char character : in_text)
        {
            switch (character)
            {
            case '&': escaped += "&amp;"; break;
            case '<': escaped += "&lt;"; break;
            case '>': escaped += "&gt;"; break;
            case '"': escaped += "&quot;"; break;
            case '\'': escaped += "&#39;"; break;
            default: escaped.push_back(character); break;
            }
        }
        return escaped;
    }

    void SplitFormEntries(const kelvo_string& in_text, std::vector<std::pair<kelvo_string, kelvo_string>>& out_entries,
                          Support::ILogger* in_log)
    {
        std::vector<kelvo_string> pieces;
        Support::SplitString(in_text, '&', pieces);
        for (const kelvo_string& piece : pieces)
        {
            std::vector<kelvo_string> fields;
            Support::SplitString(piece, '=', fields);
            fields.erase(std::remove(fields.begin(), fields.end(), kelvo_string()), fields.end());
            if (fields.empty() || (fields.size() > 2))
            {
                continue;
            }
            const kelvo_string value = (2 == fields.size()) ? TEUtils::UrlDecode(fields[1], in_log) : kelvo_string();
            auto existing = std::find_if(out_entries.begin(), out_entries.end(),
                                         [&](const auto& in_entry) { return in_entry.first == fields[0]; });
            if (out_entries.end() != existing)
            {
                existing->second = value;
            }
            else
            {
                out_entries.emplace_back(fields[0], value);
            }
        }
    }

    kelvo_string GetFormEntry(const std::vector<std::pair<kelvo_string, kelvo_string>>& in_entries,
                              const kelvo_string& in_name, bool* out_found)
    {
        for (const auto& entry : in_entries)
        {
            if (entry.first == in_name)
            {
                if (nullptr != out_found)
                {
                    *out_found = true;
                }
                return entry.second;
            }
        }
        if (nullptr != out_found)
        {
            *out_found = false;
        }
        return kelvo_string();
    }

    kelvo_string BuildHttpResponse(const char* in_headerPiece, const kelvo_string& in_body)
    {
        return kelvo_string(in_headerPiece) + std::to_string(in_body.size()) + "\r\n\r\n" + in_body;
    }

    bool ConstantTimeEquals(const kelvo_string& in_left, const kelvo_string& in_right)
    {
        // The length of the expected value is no secret; its bytes are.
        return (in_left.size() == in_right.size()) &&
               (0 == CRYPTO_memcmp(in_left.data(), in_right.data(), in_left.size()));
    }

    // WebConnection ----------------------------------------------------------------------------

    WebConnection::WebConnection(
        Support::ILogger* in_log,
        std::uint32_t in_timeout,
        kelvo_socket in_socket,
        WebConnectionContext* in_context,
        bool* in_isInterrupted,
        const WebServerShared* in_shared) :
        m_log(in_log),
        m_autoCloseWaitTimeMs(WEB_CONNECTION_DEFAULT_AUTO_CLOSE_MS),
        m_contentLength(0),
        m_socket(in_socket),
        m_context(in_context),
        m_timeout(in_timeout),
        m_buffer(INITIAL_BUFFER_SIZE + 1, '\0'),
        m_bufferLength(0),
        m_bufferPos(0),
        m_bufferLimit(MAX_HEADER_BYTES),
        m_start(std::chrono::steady_clock::now()),
        m_isInterrupted(in_isInterrupted),
        m_shared(in_shared),
        m_isFinished(false),
        m_phase(PHASE_READING),
        m_lastReceive(std::chrono::steady_clock::now().time_since_epoch().count()),
        m_hasHost(false)
    {
        ReadAutoCloseWaitTime();
    }

    bool WebConnection::Drop()
    {
        int expected = PHASE_READING;
        if (!m_phase.compare_exchange_strong(expected, PHASE_DROPPED))
        {
            return false;
        }
        // Wakes the connection's wait at once; the socket stays open until the listener
        // joins the thread and closes it.
        ::shutdown(m_socket, SHUT_RDWR);
        return true;
    }

    bool WebConnection::FinishReading()
    {
        int expected = PHASE_READING;
        return m_phase.compare_exchange_strong(expected, PHASE_SERVING);
    }

    void WebConnection::NoteReceive()
    {
        m_lastReceive.store(std::chrono::steady_clock::now().time_since_epoch().count());
    }

    WebConnection::~WebConnection() = default;

    void WebConnection::ReadAutoCloseWaitTime()
    {
        Support::kelvo_wstring value;
        try
        {
            value = DriverSupport::DSProductSettings::GetDriverWideRegistryValue(WEB_SERVER_AUTO_CLOSE_KEY, false);
        }
        catch (...)
        {
            // An unreadable setting counts as absent: the default wait.
            return;
        }
        if (value.IsNull())
        {
            return;
        }
        const kelvo_string text = value.GetAsUTF8();
        try
        {
            const std::uint64_t milliseconds = Support::NumberConverter::ConvertStringToUInt64(text, true);
            if (milliseconds > UINT32_MAX)
            {
                throw std::out_of_range("larger than 4294967295");
            }
            // Only the digits reach the page's script.
            m_autoCloseWaitTimeMs = std::to_string(milliseconds);
        }
        catch (const Support::ErrorException& error)
        {
            KELVO_LOG_INFO(m_log, TE_NAMESPACE, WEB_CONNECTION_CLASS,
                           "An error occurred while converting the value %s as an unsigned integer for the %s "
                           "configuration. Using the default %s MS for the configuration instead. Error detail: %s",
                           text.c_str(), WEB_SERVER_AUTO_CLOSE_KEY, WEB_CONNECTION_DEFAULT_AUTO_CLOSE_MS,
                           DriverSupport::GetErrorExceptionLogText(error).c_str());
        }
        catch (const std::exception& error)
        {
            KELVO_LOG_INFO(m_log, TE_NAMESPACE, WEB_CONNECTION_CLASS,
                           "An error occurred while converting the value %s as an unsigned integer for the %s "
                           "configuration. Using the default %s MS for the configuration instead. Error detail: %s",
                           text.c_str(), WEB_SERVER_AUTO_CLOSE_KEY, WEB_CONNECTION_DEFAULT_AUTO_CLOSE_MS, error.what());
        }
    }

    void WebConnection::Run()
    {
        try
        {
            RestartClock();
            if (ReadHeaders())
            {
                DoExecute();
            }
        }
        catch (const Support::ErrorException& error)
        {
            m_errorException = std::make_unique<Support::ErrorException>(error);
        }
        catch (...)
        {
            // Not an ErrorException: the listener's general error stands in, for the owner to rethrow.
            m_errorException = std::make_unique<Support::ErrorException>(MakeWebServerError(u"TEWebServerUnknowError"));
        }
        m_isFinished.store(true);
        SignalEvent(m_shared->m_doneEvent);
    }

    void WebConnection::ParseHttpHeader(const kelvo_string&)
    {
    }

    void WebConnection::ReadContent()
    {
        if (m_contentLength <= 0)
        {
            return;
        }
        m_bufferLimit = m_bufferPos + static_cast<std::size_t>(m_contentLength) + 1;
        const std::size_t wanted = static_cast<std::size_t>(m_contentLength);
        while ((m_bufferLength - m_bufferPos) < wanted)
        {
            if (IsStopped() || IsTimeUp())
            {
                break;
            }
            int socketError = 0;
            const int result = ReadToBuffer(socketError);
            if (result <= 0)
            {
                HandleReadError(result, socketError);
            }
        }
        // A body cut short (the listener stopped or dropped the connection, the read time
        // ran out) is no request: nothing of it is interpreted.
        if (((m_bufferLength - m_bufferPos) < wanted) || !FinishReading())
        {
            throw MakeWebServerError(u"TEWebServerBadRequest", {"incomplete body"});
        }
        m_content.assign(m_buffer.data() + m_bufferPos, wanted);
        m_bufferPos += wanted;
        ShiftBuffer();
    }

    void WebConnection::RestartClock()
    {
        // The next request on this connection is waited for like a first one, from now; a
        // first request is waited for from the accept.
        int serving = PHASE_SERVING;
        if (m_phase.compare_exchange_strong(serving, PHASE_READING))
        {
            NoteReceive();
        }
        m_start = std::chrono::steady_clock::now();
        m_method.clear();
        m_target.clear();
        m_host.clear();
        m_origin.clear();
        m_content.clear();
        m_contentLength = 0;
        m_hasHost = false;
        m_bufferLimit = MAX_HEADER_BYTES;
    }

    bool WebConnection::IsStopped() const
    {
        if (IsDropped())
        {
            return true;
        }
        {
            Support::CriticalSectionLock guard(*m_context->m_lock);
            if (*m_isInterrupted || m_context->IsComplete())
            {
                return true;
            }
        }
        // The listener has finished (its time-out, or an outcome without a token): nobody
        // waits for another request.
        pollfd stop = {m_shared->m_stopEvent, POLLIN, 0};
        return ::poll(&stop, 1, 0) > 0;
    }

    bool WebConnection::IsTimeUp() const
    {
        const std::uint32_t limit = ((0 == m_timeout) || (m_timeout > MAX_READ_SECONDS)) ? MAX_READ_SECONDS : m_timeout;
        return SecondsSince(m_start) >= limit;
    }

    bool WebConnection::ReadHeaders()
    {
        bool isRequestLine = true;
        while (true)
        {
            kelvo_string line;
            if (!ReadLine(line))
            {
                return false;
            }
            if (isRequestLine)
            {
                ParseRequestLine(line);
                isRequestLine = false;
                continue;
            }
            if (line.empty())
            {
                break;
            }
            ParseHeaderField(line);
        }
        // A request with a body is served once the body is in (ReadContent).
        if ((m_contentLength <= 0) && !FinishReading())
        {
            return false;
        }
        CheckHost();
        ParseHttpHeader(m_method + " " + m_target);
        return true;
    }

    void WebConnection::ParseRequestLine(const kelvo_string& in_line)
    {
        // METHOD SP TARGET SP HTTP/1.x, nothing else.
        const std::size_t first = in_line.find(' ');
        const std::size_t last = in_line.rfind(' ');
        if ((kelvo_string::npos == first) || (first == last) || (0 == first) || (last == first + 1))
        {
            throw MakeWebServerError(u"TEWebServerBadRequest", {"malformed request line"});
        }
        const kelvo_string version = in_line.substr(last + 1);
        if ((0 != version.compare(0, 7, "HTTP/1.")) || (8 != version.size()))
        {
            throw MakeWebServerError(u"TEWebServerBadRequest", {"unsupported protocol version"});
        }
        m_method = in_line.substr(0, first);
        m_target = in_line.substr(first + 1, last - first - 1);
        if (kelvo_string::npos != m_target.find(' '))
        {
            throw MakeWebServerError(u"TEWebServerBadRequest", {"malformed request line"});
        }
    }

    void WebConnection::ParseHeaderField(const kelvo_string& in_line)
    {
        const std::size_t colon = in_line.find(':');
        if ((kelvo_string::npos == colon) || (0 == colon))
        {
            throw MakeWebServerError(u"TEWebServerBadRequest", {"malformed header line"});
        }
        const kelvo_string name = in_line.substr(0, colon);
        const kelvo_string value = TrimmedCopy(in_line.substr(colon + 1));
        if (Support::EqualsNoCase(name, "Host"))
        {
            if (m_hasHost)
            {
                throw MakeWebServerError(u"TEWebServerBadRequest", {"more than one Host header"});
            }
            m_hasHost = true;
            m_host = value;
        }
        else if (Support::EqualsNoCase(name, "Origin"))
        {
            m_origin = value;
        }
        else if (Support::EqualsNoCase(name, "Content-Length"))
        {
            // Digits only: a sign, a blank inside or a value past the cap is refused.
            const bool isDigits = !value.empty() && (value.size() <= 10) &&
                                  (kelvo_string::npos == value.find_first_not_of("0123456789"));
            const std::int64_t length = isDigits ? std::stoll(value) : -1;
            if ((length < 0) || (length > MAX_CONTENT_LENGTH))
            {
                KELVO_LOG_ERROR(m_log, TE_NAMESPACE, WEB_CONNECTION_CLASS, "Failed to convert Content-length: %s.",
                                value.substr(0, 32).c_str());
                throw MakeWebServerError(u"TEWebServerBadRequest", {"Content-Length not accepted"});
            }
            m_contentLength = length;
        }
    }

    void WebConnection::CheckHost() const
    {
        // A page of another site reaching the listener through a name that resolves to the
        // loopback address sends its own name here.
        if (!m_hasHost || !IsOwnHostAndPort(m_host, m_shared->m_port))
        {
            throw MakeWebServerError(u"TEWebServerBadRequest", {"foreign or missing Host"});
        }
    }

    bool WebConnection::IsOwnOrigin() const
    {
        return (0 == m_origin.compare(0, 7, "http://")) && IsOwnHostAndPort(m_origin.substr(7), m_shared->m_port);
    }

    bool WebConnection::ReadLine(kelvo_string& out_line)
    {
        while (true)
        {
            if (IsTimeUp() || IsStopped())
            {
                return false;
            }
            const char* const data = m_buffer.data() + m_bufferPos;
            const std::size_t available = m_bufferLength - m_bufferPos;
            for (std::size_t i = 0; i + 1 < available; ++i)
            {
                if (('\r' == data[i]) && ('\n' == data[i + 1]))
                {
                    out_line.assign(data, i);
                    m_bufferPos += i + 2;
                    ShiftBuffer();
                    return true;
                }
            }
            int socketError = 0;
            const int result = ReadToBuffer(socketError);
            if (result <= 0)
            {
                HandleReadError(result, socketError);
            }
        }
    }

    int WebConnection::ReadToBuffer(int& out_socketError)
    {
        std::size_t size = m_buffer.size() - 1;
        if (((size - m_bufferLength) < (size / 4)) && (size < m_bufferLimit))
        {
            const std::size_t grown = std::min(size * 2, m_bufferLimit);
            try
            {
                m_buffer.resize(grown + 1, '\0');
                size = grown;
            }
            catch (const std::bad_alloc&)
            {
                KELVO_LOG_WARNING(m_log, TE_NAMESPACE, WEB_CONNECTION_CLASS,
                                  "Failed to realloc Http buffer with size: %zu, will reuse the current buffer for size: %zu",
                                  grown, size);
            }
        }
        const std::size_t limit = std::min(size, m_bufferLimit);
        if (m_bufferLength >= limit)
        {
            KELVO_LOG_ERROR(m_log, TE_NAMESPACE, WEB_CONNECTION_CLASS,
                            "No available buffer to refill. The buffer size is: %zu, the buffer length is : %zu", size,
                            m_bufferLength);
            return -1;
        }
        const ssize_t received = sock_recv(m_socket, m_buffer.data() + m_bufferLength, limit - m_bufferLength);
        if (received <= 0)
        {
            out_socketError = errno;
            return (-2 == received) ? -2 : 0;
        }
        m_bufferLength += static_cast<std::size_t>(received);
        m_buffer[m_bufferLength] = '\0';
        NoteReceive();
        return static_cast<int>(received);
    }

    void WebConnection::ShiftBuffer()
    {
        if (0 == m_bufferPos)
        {
            return;
        }
        std::copy(m_buffer.begin() + static_cast<std::ptrdiff_t>(m_bufferPos),
                  m_buffer.begin() + static_cast<std::ptrdiff_t>(m_bufferLength), m_buffer.begin());
        m_bufferLength -= m_bufferPos;
        m_bufferPos = 0;
        m_buffer[m_bufferLength] = '\0';
    }

    void WebConnection::HandleReadError(int in_readResult, int in_socketError)
    {
        if (IsDropped())
        {
            // The shut socket reads as closed: the caller's next check ends the reading.
            return;
        }
        if (-2 == in_readResult)
        {
            WaitForSocket(false);
            return;
        }
        if (-1 == in_readResult)
        {
            KELVO_LOG_ERROR(m_log, TE_NAMESPACE, WEB_CONNECTION_CLASS, "No available buffer to refill.");
            throw MakeWebServerError(u"TEWebServerHttpBufferFull");
        }
        KELVO_LOG_ERROR(m_log, TE_NAMESPACE, WEB_CONNECTION_CLASS, "Socket error: %d.", in_socketError);
        throw MakeWebServerError(u"TEWebServerSocketError", {std::to_string(in_socketError)});
    }

    bool WebConnection::WaitForSocket(bool in_forWrite)
    {
        // Wakes for the socket, for the listener's stop signal, or after a second at most, so
        // the read time is honoured; the callers check both again.
        pollfd fds[2] = {{m_socket, static_cast<short>(in_forWrite ? POLLOUT : POLLIN), 0},
                         {m_shared->m_stopEvent, POLLIN, 0}};
        bool stopSignalled = false;
        {
            pollfd stop = {m_shared->m_stopEvent, POLLIN, 0};
            stopSignalled = (::poll(&stop, 1, 0) > 0);
        }
        const nfds_t count = stopSignalled ? 1 : 2;
        const int wait = stopSignalled ? WEB_CONNECTION_SEND_POLL_MS : 1000;
        return ::poll(fds, count, wait) > 0;
    }

    void WebConnection::SendHttpResponse(const kelvo_string& in_response)
    {
        std::size_t sent = 0;
        while (sent < in_response.size())
        {
            {
                Support::CriticalSectionLock guard(*m_context->m_lock);
                if (*m_isInterrupted)
                {
                    break;
                }
            }
            if (IsTimeUp())
            {
                break;
            }
            const ssize_t result = sock_send(m_socket, in_response.data() + sent, in_response.size() - sent);
            if (result > 0)
            {
                sent += static_cast<std::size_t>(result);
                continue;
            }
            if (-2 == result)
            {
                WaitForSocket(true);
                continue;
            }
            KELVO_LOG_ERROR(m_log, TE_NAMESPACE, WEB_CONNECTION_CLASS,
                            "Encounter an error when sending Http response, error code: %d, underlying socket error: %d",
                            static_cast<int>(result), errno);
            return;
        }
        if (sent < in_response.size())
        {
            KELVO_LOG_ERROR(m_log, TE_NAMESPACE, WEB_CONNECTION_CLASS,
                            "Failed to send Http response before timeout: %d. The total bytes to send are : %zu, unsent "
                            "bytes are: %zu.",
                            static_cast<int>(m_timeout), in_response.size(), in_response.size() - sent);
        }
    }

    // WebServer --------------------------------------------------------------------------------

    WebServer::WebServer(
        const TESettings& in_settings,
        Support::ILogger* in_log,
        std::uint32_t in_timeout,
        std::uint16_t in_port,
        bool in_step) :
        m_log(in_log),
        m_timeout(in_timeout),
        m_isInterrupted(false),
        m_port(0),
        m_isSocketLayerStarted(false)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_log, TE_NAMESPACE, WEB_SERVER_CLASS);
        Open();
        const auto start = std::chrono::steady_clock::now();
        std::uint32_t port = in_port;
        bool isBound = false;
        while (true)
        {
            isBound = TryBind(static_cast<std::uint16_t>(port));
            if (isBound || !in_settings.m_isEnableWebServerSocketBindRetry || (SecondsSince(start) >= m_timeout))
            {
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(in_settings.m_webServerSocketBindRetryInterval));
            if (in_step && (0 != port))
            {
                if (port >= UINT16_MAX)
                {
                    break;
                }
                ++port;
            }
        }
        if (!isBound)
        {
            CloseListeners();
            if (0 != in_port)
            {
                throw MakeWebServerError(u"TEWebServerFailedToStartPortConflicts", {std::to_string(port)});
            }
            throw MakeWebServerError(u"TEWebServerFailedToStartNoPort");
        }
    }

    WebServer::WebServer(
        const TESettings&,
        Support::ILogger* in_log,
        std::uint32_t in_timeout,
        const std::vector<std::uint16_t>& in_ports) :
        m_log(in_log),
        m_timeout(in_timeout),
        m_isInterrupted(false),
        m_port(0),
        m_isSocketLayerStarted(false)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_log, TE_NAMESPACE, WEB_SERVER_CLASS);
        Open();
        for (const std::uint16_t port : in_ports)
        {
            if (TryBind(port))
            {
                return;
            }
        }
        CloseListeners();
        if (in_ports.empty())
        {
            throw MakeWebServerError(u"TEWebServerFailedToStartNoPort");
        }
        throw MakeWebServerError(u"TEWebServerFailedToStartPortConflicts", {std::to_string(in_ports.front())});
    }

    WebServer::~WebServer()
    {
        Interrupt();
        CloseListeners();
    }

    void WebServer::Open()
    {
        sock_init();
        m_isSocketLayerStarted = true;
        m_shared.m_stopEvent = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        m_shared.m_doneEvent = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        if ((m_shared.m_stopEvent < 0) || (m_shared.m_doneEvent < 0))
        {
            CloseListeners();
            throw MakeWebServerError(u"TEWebServerFailedToStartNoPort");
        }
    }

    bool WebServer::TryBind(std::uint16_t in_port)
    {
        for (int attempt = 0; attempt < ((0 == in_port) ? WEB_SERVER_FREE_PORT_ATTEMPTS : 1); ++attempt)
        {
            const kelvo_socket ipv4 = sock_bind("127.0.0.1", in_port, true);
            if (ipv4 < 0)
            {
                return false;
            }
            int port = 0;
            if (0 != sock_addr(ipv4, nullptr, &port, nullptr, 0))
            {
                sock_close(ipv4);
                return false;
            }
            // "localhost" may lead the browser to [::1]: that address must be ours too, or
            // another program listening there would receive the redirect.
            const kelvo_socket ipv6 = sock_bind("::1", port, true);
            if ((ipv6 < 0) && (EADDRINUSE == errno))
            {
                sock_close(ipv4);
                continue;
            }
            m_listenSockets.push_back(ipv4);
            if (ipv6 >= 0)
            {
                m_listenSockets.push_back(ipv6);
            }
            for (const kelvo_socket listener : m_listenSockets)
            {
                sock_setopt(listener, SOCKOPT_NOWAIT, 1);
            }
            m_port = port;
            m_shared.m_port = port;
            KELVO_LOG_DEBUG(m_log, TE_NAMESPACE, WEB_SERVER_CLASS, "Listening on port %d.", port);
            return true;
        }
        return false;
    }

    void WebServer::CloseListenSockets()
    {
        for (const kelvo_socket listener : m_listenSockets)
        {
            sock_close(listener);
        }
        m_listenSockets.clear();
    }

    void WebServer::CloseListeners()
    {
        CloseListenSockets();
        for (int* event : {&m_shared.m_stopEvent, &m_shared.m_doneEvent})
        {
            if (*event >= 0)
            {
                ::close(*event);
                *event = -1;
            }
        }
        if (m_isSocketLayerStarted)
        {
            sock_exit();
            m_isSocketLayerStarted = false;
        }
    }

    kelvo_string WebServer::GetToken()
    {
        Support::CriticalSectionLock guard(GetStateLock());
        return m_context ? m_context->m_token : kelvo_string();
    }

    const Support::ErrorException* WebServer::GetErrorException()
    {
        Support::CriticalSectionLock guard(GetStateLock());
        return m_errorException.get();
    }

    void WebServer::Interrupt()
    {
        KELVO_LOG_DEBUG(m_log, TE_NAMESPACE, WEB_SERVER_CLASS, "Interrupting the local sign-in listener.");
        {
            Support::CriticalSectionLock guard(GetStateLock());
            m_isInterrupted = true;
        }
        SignalEvent(m_shared.m_stopEvent);
        Join();
    }

    void WebServer::Reap(std::vector<std::unique_ptr<WebConnection>>& io_live, bool in_all,
                         std::vector<kelvo_string>& io_errors, std::size_t& io_index, std::size_t& io_failed)
    {
        for (auto connection = io_live.begin(); connection != io_live.end();)
        {
            if (!in_all && !(*connection)->IsFinished())
            {
                ++connection;
                continue;
            }
            (*connection)->Join();
            sock_close((*connection)->GetSocket());
            if (const Support::ErrorException* error = (*connection)->GetErrorException())
            {
                ++io_failed;
                if (io_errors.size() < MAX_REPORTED_ERRORS)
                {
                    io_errors.push_back("Error from connection #" + std::to_string(io_index) + ": " +
                                        DriverSupport::GetErrorExceptionLogText(*error));
                }
            }
            ++io_index;
            connection = io_live.erase(connection);
        }
    }

    WebConnection* WebServer::FindConnectionToDrop(const std::vector<std::unique_ptr<WebConnection>>& in_live)
    {
        WebConnection* idlest = nullptr;
        for (const std::unique_ptr<WebConnection>& connection : in_live)
        {
            if (connection->IsDropped() && !connection->IsFinished())
            {
                // One connection at a time makes room: the next waits until it has ended.
                return nullptr;
            }
            if (connection->IsReadingRequest() &&
                ((nullptr == idlest) || (connection->GetLastReceiveTime() < idlest->GetLastReceiveTime())))
            {
                idlest = connection.get();
            }
        }
        return idlest;
    }

    void WebServer::Run()
    {
        const auto start = std::chrono::steady_clock::now();
        const std::uint32_t limit = ((0 == m_timeout) || (m_timeout > MAX_WAIT_SECONDS)) ? MAX_WAIT_SECONDS : m_timeout;
        // Connections in accept order; those that ended are joined and reported at once, so a
        // stream of connections holds no more than MAX_LIVE_CONNECTIONS threads.
        std::vector<std::unique_ptr<WebConnection>> live;
        std::vector<kelvo_string> errors;
        std::size_t reapedIndex = 0;
        std::size_t failed = 0;
        bool accepted = false;
        while (true)
        {
            {
                Support::CriticalSectionLock guard(GetStateLock());
                if (m_isInterrupted || (m_context && (m_context->IsComplete() || HasOutcomeWithoutToken())))
                {
                    break;
                }
            }
            const std::uint64_t elapsed = SecondsSince(start);
            if (elapsed >= limit)
            {
                break;
            }
            Reap(live, false, errors, reapedIndex, failed);

            std::vector<pollfd> fds = {{m_shared.m_stopEvent, POLLIN, 0}, {m_shared.m_doneEvent, POLLIN, 0}};
            // At the cap a waiting connection is still noticed when one of the live ones can
            // make room; otherwise the listener waits for one to end.
            if ((live.size() < MAX_LIVE_CONNECTIONS) || (nullptr != FindConnectionToDrop(live)))
            {
                for (const kelvo_socket listener : m_listenSockets)
                {
                    fds.push_back({listener, POLLIN, 0});
                }
            }
            const int ready = ::poll(fds.data(), fds.size(), 1000);
            if (ready <= 0)
            {
                continue;
            }
            if (0 != (fds[1].revents & POLLIN))
            {
                DrainEvent(m_shared.m_doneEvent);
            }
            for (std::size_t i = 2; i < fds.size(); ++i)
            {
                if (0 == (fds[i].revents & POLLIN))
                {
                    continue;
                }
                if (live.size() >= MAX_LIVE_CONNECTIONS)
                {
                    // The new connection is taken once the dropped one has ended and is
                    // reaped, which keeps the number of connection threads at the cap.
                    WebConnection* const idlest = FindConnectionToDrop(live);
                    if ((nullptr != idlest) && idlest->Drop())
                    {
                        KELVO_LOG_DEBUG(m_log, TE_NAMESPACE, WEB_SERVER_CLASS,
                                        "Dropped the connection waiting longest for its request to take a new one.");
                    }
                    break;
                }
                const kelvo_socket socket = sock_accept(fds[i].fd);
                if (socket < 0)
                {
                    // The connection vanished before it was taken: nothing to serve.
                    continue;
                }
                sock_setopt(socket, SOCKOPT_NOWAIT, 1);
                try
                {
                    std::unique_ptr<WebConnection> connection = CreateConnection(socket);
                    connection->Start();
                    live.push_back(std::move(connection));
                    accepted = true;
                }
                catch (...)
                {
                    // One bad connection must not stop the listener: it is closed and the next one served.
                    KELVO_LOG_ERROR(m_log, TE_NAMESPACE, WEB_SERVER_CLASS, "Failed to serve an accepted connection.");
                    sock_close(socket);
                }
            }
        }
        // Browsers still waiting to be accepted are refused at once instead of hanging until
        // the flow destroys the listener. Connections still reading see the signal at once;
        // one still replying finishes.
        CloseListenSockets();
        SignalEvent(m_shared.m_stopEvent);
        Reap(live, true, errors, reapedIndex, failed);
        RecordOutcome(errors, failed, accepted);
    }

    void WebServer::RecordOutcome(std::vector<kelvo_string>& in_errors, std::size_t in_failed, bool in_accepted)
    {
        Support::CriticalSectionLock guard(GetStateLock());
        if (m_context && (m_context->IsComplete() || HasOutcomeWithoutToken()))
        {
            return;
        }
        if (!in_accepted)
        {
            m_errorException =
                std::make_unique<Support::ErrorException>(MakeWebServerError(u"TEWebServerNoConnection", {std::to_string(m_timeout)}));
            return;
        }
        kelvo_string text;
        for (const kelvo_string& error : in_errors)
        {
            text += error;
        }
        if (in_failed > in_errors.size())
        {
            text += "(" + std::to_string(in_failed - in_errors.size()) + " more failed connections)";
        }
        m_errorException = std::make_unique<Support::ErrorException>(MakeWebServerError(u"TESSOFailedGetToken", {text}));
    }
}
