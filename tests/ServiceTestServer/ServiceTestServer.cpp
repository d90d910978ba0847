/*
 * Runs a scripted Thrift CLI service inside the test process and answers its clients over plain
 * sockets, SASL, TLS or HTTP. A connection's bytes reach ServeMessage, which counts the call,
 * looks up a scripted fault or gate for it, lets the handler build the reply in memory, and then
 * sends, alters or drops that reply. The handler records the request first, then works on the
 * shared maps of sessions and operations; statements are answered by scenarios, the catalog model
 * or a forwarder to a stock server. Shared state is guarded by one mutex with one condition
 * variable, and calls to the stock server are made without that mutex because they can block.
 * Stopping has an order: held calls are released first, then the listeners end, then the
 * background starts are waited for.
 */
#include "ServiceTestServer/ServiceTestServer.h"

#include <signal.h>
#include <sys/socket.h>

#include <algorithm>
#include <charconv>
#include <deque>
#include <fstream>
#include <future>
#include <list>
#include <map>
#include <regex>
#include <stdexcept>
#include <thread>

#include <thrift/TApplicationException.h>
#include <thrift/protocol/TBinaryProtocol.h>
#include <thrift/transport/TBufferTransports.h>
#include <thrift/transport/TTransportException.h>

#include <boost/regex.hpp>

#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "ServiceTestServer/ServiceCatalogStatements.h"
#include "ServiceTestServer/ServiceForwarder.h"
#include "ServiceTestServer/ServiceResultEncoder.h"
#include "ServiceTestServer/ServiceTestTransports.h"
#include "shared-thriftextension/HttpTestSupport.h"
#include "shared-thriftextension/TlsTestSupport.h"

namespace KelvoTest
{
    using apache::thrift::protocol::TBinaryProtocol;
    using apache::thrift::protocol::TProtocol;
    using apache::thrift::transport::TBufferedTransport;
    using apache::thrift::transport::TMemoryBuffer;
    using apache::thrift::transport::TTransport;

    // Gates ---------------------------------------------------------------------------------

    void ServiceGate::Open()
    {
        // Opening lasts: none of these four methods clears m_open, so a Hold that comes after Open
        // returns at once. Opening before the call arrives is therefore allowed and simply lets it
        // through.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_open = true;
        m_changed.notify_all();
    }

    // Blocks the test until a call has reached the gate. m_held stays true after the gate opens,
    // so a late caller returns at once even when the held call has already gone on.
    void ServiceGate::WaitUntilHeld()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_changed.wait(lock, [this] { return m_held; });
    }

    // Both flags are needed because m_held is not reset on release. The answer turns false as soon
    // as Open runs, even if the held thread has not woken up yet.
    bool ServiceGate::IsHeld() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_held && !m_open;
    }

    // Runs on the thread serving the call. It announces the arrival before waiting, and the wait
    // gives up the mutex so that Open can take it.
    void ServiceGate::Hold()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_held = true;
        // The same condition variable serves the test waiting for m_held and the call waiting for
        // m_open, so every waiter is woken and checks its own flag.
        m_changed.notify_all();
        m_changed.wait(lock, [this] { return m_open; });
    }

    // The server ------------------------------------------------------------------------------

    namespace
    {
        /// A scenario's pattern, compiled case-blind. The matcher keeps its backtracking
        /// state on the heap, so that a long statement (a multi-row INSERT of megabytes)
        /// cannot exhaust a thread's stack as a matcher recursing per character does.
        boost::regex ServicePattern(const std::string& in_pattern)
        {
            // Perl syntax with icase, so a pattern written "select .*" also matches "SELECT 1".
            return boost::regex(in_pattern, boost::regex::perl | boost::regex::icase);
        }

        /// Whether the whole statement matches the compiled pattern. A match the matcher gives
        /// up on (too complex for its bounds) is no match.
        bool ServicePatternMatches(const boost::regex& in_pattern, const std::string& in_statement)
        {
            // Boost reports an exceeded matching bound by throwing a std::runtime_error. Catching
            // it here lets ExecuteStatement go on to its next scenario instead of failing the
            // whole call. As regex_match wants the whole text, the pattern "SELECT 1" does not
            // match "SELECT 1 LIMIT 5".
            try
            {
                return boost::regex_match(in_statement, in_pattern);
            }
            catch (const std::runtime_error&)
            {
                return false;
            }
        }

        /// What the handler needs of the call being served.
        struct ServiceCallContext
        {
            // Numbered from 1 and kept for the life of a socket connection. The method, sequence
            // id, call number and invalid-handle flag below are overwritten by ServeMessage for
            // each message, and the handler reads them through a reference to this struct.
            int m_connection = 0;
            std::string m_method;
            std::int32_t m_sequenceId = 0;
            int m_callNumber = 0;
            // Set when a scripted InvalidHandle fault hits this call; the handler's Begin then
            // answers that status in place of the method's real work.
            bool m_invalidHandle = false;
            /// The connection closes and the server pauses (DropAndPause).
            bool m_isPausedAfterClose = false;
            /// The arguments' bytes as read so far.
            const std::string* m_arguments = nullptr;
        };

        /// The field ids of the request struct (field 1 of the arguments) in the bytes.
        std::vector<std::int16_t> ServiceSentFields(const std::string& in_arguments)
        {
            // Reads the raw bytes a second time with a protocol of its own, because the decoded
            // struct cannot tell a field that was sent from one that kept its default. The ids
            // come back in wire order: a request struct carrying fields 1 and 3 gives {1, 3}.
            // Fields nested inside those are not listed.
            std::vector<std::int16_t> ids;
            auto buffer = std::make_shared<TMemoryBuffer>();
            buffer->write(reinterpret_cast<const std::uint8_t*>(in_arguments.data()),
                          static_cast<std::uint32_t>(in_arguments.size()));
            TBinaryProtocol protocol(buffer);
            std::string name;
            apache::thrift::protocol::TType type;
            std::int16_t id = 0;
            try
            {
                protocol.readStructBegin(name);
                protocol.readFieldBegin(name, type, id);
                // The arguments must open with field 1 holding a struct. Another id or type, or an
                // immediate stop, gives an empty list.
                if ((1 != id) || (apache::thrift::protocol::T_STRUCT != type))
                {
                    return ids;
                }
                protocol.readStructBegin(name);
                for (protocol.readFieldBegin(name, type, id); apache::thrift::protocol::T_STOP != type;
                     protocol.readFieldBegin(name, type, id))
                {
                    ids.push_back(id);
                    // Skipping consumes the whole value, nested structs included, so that the next
                    // readFieldBegin stands on the next field header of the request.
                    protocol.skip(type);
                }
            }
            catch (const apache::thrift::TException&)
            {
                // Fewer bytes than fields: the ids so far.
            }
            return ids;
        }

        // Two lowercase digits per byte, high half first: 0x2A gives "2a". The loop variable is
        // unsigned char because a negative plain char would make the shifted index negative.
        std::string ServiceHex(const std::string& in_bytes)
        {
            static const char* const digits = "0123456789abcdef";
            std::string text;
            for (unsigned char byte : in_bytes)
            {
                text += digits[byte >> 4];
                text += digits[byte & 15];
            }
            return text;
        }

        /// A handle's guid in the 8-4-4-4-12 form stock servers print.
        std::string ServiceUuid(const std::string& in_guid)
        {
            std::string text = ServiceHex(in_guid);
            // Only a 16-byte guid gives 32 digits; another length is returned as plain hex. The
            // dashes go in from the back, at 20, 16, 12 and 8, so that an insertion does not shift
            // the places still to come. The result has 36 characters.
            if (32 == text.size())
            {
                for (std::size_t at : {20u, 16u, 12u, 8u})
                {
                    text.insert(at, 1, '-');
                }
            }
            return text;
        }

        /// The values of a statement's native parameters, in the order sent (none: NULL).
        std::vector<ServiceCell> ServiceParameterValues(const thrift_cli::TExecuteStatementReq& in_request)
        {
            // The result has one cell per parameter, so index i here belongs to parameters[i] of
            // the request. The journal relies on that, and scenarios compare their expected
            // parameters with this list.
            std::vector<ServiceCell> values;
            for (const thrift_cli::TSparkParameter& parameter : in_request.parameters)
            {
                const thrift_cli::TSparkParameterValue& value = parameter.value;
                if (!parameter.__isset.value)
                {
                    // A parameter without a value becomes an empty cell, which is distinct from a
                    // cell holding an empty string.
                    values.emplace_back();
                }
                else if (value.__isset.doubleValue)
                {
                    char digits[32];
                    // The shortest digits that read back as the same double, whatever the locale:
                    // 0.1 gives "0.1" and 2.0 gives "2". Such a text has at most 24 characters, so
                    // 32 are enough. A scenario that expects a double parameter has to spell it
                    // this way.
                    const auto end = std::to_chars(digits, digits + sizeof(digits), value.doubleValue).ptr;
                    values.emplace_back(std::string(digits, end));
                }
                else if (value.__isset.booleanValue)
                {
                    values.emplace_back(value.booleanValue ? "true" : "false");
                }
                else
                {
                    // Reached when neither the double nor the boolean is flagged as set. If the
                    // client flagged no string either, this is the empty default.
                    values.emplace_back(value.stringValue);
                }
            }
            return values;
        }

        /// One line of the request journal (see ServiceServerOptions::m_journalFile).
        std::string ServiceJournalLine(const ServiceRequestRecord& in_record)
        {
            // Builds one compact JSON object and a newline, so the journal can be read line by
            // line. A GetInfo that is the second of its kind gives {"method":"GetInfo","call":2};
            // only ExecuteStatement adds the statement and its parameters.
            rapidjson::StringBuffer text;
            rapidjson::Writer<rapidjson::StringBuffer> writer(text);
            writer.StartObject();
            writer.Key("method");
            // The length is passed along with the text here and below, so that a string with a
            // zero byte in it is written whole.
            writer.String(in_record.m_method.c_str(), static_cast<rapidjson::SizeType>(in_record.m_method.size()));
            writer.Key("call");
            writer.Int(in_record.m_callNumber);
            if ("ExecuteStatement" == in_record.m_method)
            {
                // The method name decides which type the record is read as. This holds because the
                // handler's ExecuteStatement records its own request type under that name.
                const auto& request = in_record.As<thrift_cli::TExecuteStatementReq>();
                writer.Key("statement");
                writer.String(request.statement.c_str(), static_cast<rapidjson::SizeType>(request.statement.size()));
                writer.Key("parameters");
                writer.StartArray();
                const std::vector<ServiceCell> values = ServiceParameterValues(request);
                for (std::size_t i = 0; i < values.size(); ++i)
                {
                    const thrift_cli::TSparkParameter& parameter = request.parameters[i];
                    writer.StartObject();
                    // Ordinal and type are written only when the client sent them, so a reader of
                    // the journal can tell a missing field from a default one.
                    if (parameter.__isset.ordinal)
                    {
                        writer.Key("ordinal");
                        writer.Int(parameter.ordinal);
                    }
                    if (parameter.__isset.type)
                    {
                        writer.Key("type");
                        writer.String(parameter.type.c_str(), static_cast<rapidjson::SizeType>(parameter.type.size()));
                    }
                    // A NULL parameter leaves the "value" key out, while an empty string is
                    // written as "value":"".
                    if (values[i])
                    {
                        writer.Key("value");
                        writer.String(values[i]->c_str(), static_cast<rapidjson::SizeType>(values[i]->size()));
                    }
                    writer.EndObject();
                }
                writer.EndArray();
            }
            writer.EndObject();
            return std::string(text.GetString(), text.GetSize()) + "\n";
        }

        thrift_cli::TStatus ServiceSuccess()
        {
            thrift_cli::TStatus status;
            status.statusCode = thrift_cli::TStatusCode::SUCCESS_STATUS;
            return status;
        }

        // The error code is set even when it is 0, whereas an empty SQLSTATE leaves its field
        // unset, so the client sees no SQLSTATE at all rather than an empty one.
        thrift_cli::TStatus ServiceError(const std::string& in_message, const std::string& in_sqlState = std::string(),
                                         std::int32_t in_errorCode = 0)
        {
            thrift_cli::TStatus status;
            status.statusCode = thrift_cli::TStatusCode::ERROR_STATUS;
            status.__set_errorMessage(in_message);
            status.__set_errorCode(in_errorCode);
            if (!in_sqlState.empty())
            {
                status.__set_sqlState(in_sqlState);
            }
            return status;
        }

        /// A processor that serves one message at a time, so that the server sees the method
        /// name before the arguments are read.
        class ServiceOneCallProcessor : public thrift_cli::TCLIServiceProcessor
        {
        public:
            using TCLIServiceProcessor::TCLIServiceProcessor;

            // Enters the generated processor past its own reading of the message header. The
            // caller must already have consumed the header with readMessageBegin and passes on the
            // name and sequence id it found. A name the service does not have is answered by the
            // generated code with a Thrift exception reply.
            void Dispatch(TProtocol* in_input, TProtocol* out_output, const std::string& in_method, std::int32_t in_sequenceId)
            {
                dispatchCall(in_input, out_output, in_method, in_sequenceId, nullptr);
            }
        };

        /// Writes the message header of a reply.
        void ServiceReplyHeader(TProtocol& io_protocol, const std::string& in_method, std::int32_t in_sequenceId)
        {
            // Opens four levels: the message, the result struct, its field 0 (where Thrift puts a
            // call's return value) and the response struct. It closes none of them; a caller that
            // wants a well-formed reply must end them itself.
            io_protocol.writeMessageBegin(in_method, apache::thrift::protocol::T_REPLY, in_sequenceId);
            io_protocol.writeStructBegin("result");
            io_protocol.writeFieldBegin("success", apache::thrift::protocol::T_STRUCT, 0);
            io_protocol.writeStructBegin("response");
        }

        /// A reply up to its status code (SUCCESS), for replies cut short after it.
        void ServiceStatusStart(TProtocol& io_protocol, const std::string& in_method, std::int32_t in_sequenceId)
        {
            // Leaves the writer inside the status struct, just after statusCode, so the next field
            // written is another field of the status. The caller then announces a value and stops,
            // which leaves the client in the middle of a reply.
            ServiceReplyHeader(io_protocol, in_method, in_sequenceId);
            io_protocol.writeFieldBegin("status", apache::thrift::protocol::T_STRUCT, 1);
            io_protocol.writeFieldBegin("statusCode", apache::thrift::protocol::T_I32, 1);
            io_protocol.writeI32(0);
        }
    }

    // Holds the server's whole state and outlives every connection thread and background start,
    // which use it by reference. m_mutex guards the maps, counters and flags; m_forwardStartsMutex
    // guards only the two collections of background starts. Code that calls the forwarder first
    // copies what it needs under m_mutex and lets it go.
    class ServiceTestServer::Impl
    {
    public:
        // An open session, kept under its guid. The connection that opened it is noted so that
        // EndConnection can close it together with that connection when the options ask for this.
        struct Session
        {
            int m_connection = 0;
        };

        // One operation from its registration in StartOperation until it is closed, either by
        // CloseOperation or by the close inside direct results. It owns a copy of its scenario, so
        // a poll or a cancel can change the outcome without touching the scripted one.
        struct Operation
        {
            ServiceScenario m_scenario;
            thrift_cli::TOperationType::type m_type = thrift_cli::TOperationType::EXECUTE_STATEMENT;
            // Above zero: that many counted polls still answer RUNNING. Zero: the operation has
            // ended and the scenario tells how. Below zero: RUNNING until a forwarded result, a
            // failure or a cancel sets it to zero.
            int m_pollsLeft = 0;
            // Fetches still to be answered with no rows but with more announced; they do not move
            // the position.
            int m_emptyPagesLeft = 0;
            // Fetched pages whose links are still to be handed out with an expiry in the past.
            int m_expiredLinkPagesLeft = 0;
            // The first row of the next page, while m_lastStart below is the first row of the page
            // answered last. FETCH_PRIOR steps back from the latter.
            std::size_t m_position = 0;
            std::size_t m_lastStart = 0;
            /// Forwarding: the stock operation still running for this one, and its session;
            /// the operation answers RUNNING until a poll finds the stock one ended.
            std::optional<thrift_cli::TOperationHandle> m_forwarded;
            // The service's own session guid, under which the forwarder knows its stock session.
            // It goes with m_forwarded or, after a cancel, with m_cancelledForward.
            std::string m_forwardedSession;
            /// Forwarding: the stock operation cancelled for this one, closed with it. The stock
            /// server may lose a cancel that comes while the statement is planned (its job
            /// starts after the cancel); the close cancels the job again.
            std::optional<thrift_cli::TOperationHandle> m_cancelledForward;
            /// Forwarding: the statement is still being started on the stock server (in the
            /// background; the operation answers RUNNING meanwhile), and whether a cancel came
            /// before its stock operation was known.
            bool m_isForwardStarting = false;
            // Read by FinishForwardStart, which may run long after the cancel was answered: it
            // then cancels the stock operation instead of making it the one to poll.
            bool m_isCancelled = false;
        };

        /// The threaded listener of the socket transports.
        class Listener : public LoopbackThreadedServer
        {
        public:
            // The listener starts in the body, once m_impl is bound, because a connection can be
            // accepted and passed to Serve from that moment.
            explicit Listener(Impl& in_impl) : LoopbackThreadedServer(in_impl.m_options.m_port), m_impl(in_impl)
            {
                Start();
            }

            ~Listener() override
            {
                // Stopping belongs in this destructor and not just in the base: Serve is
                // overridden here and uses m_impl, so no connection may still run when this part
                // of the object goes away. After a Shutdown this is a second Stop, which the base
                // has to accept.
                Stop();
            }

            void Shutdown()
            {
                Stop();
            }

            // Lets the transports wait for input through the listener instead of blocking in a
            // plain read. Only a 0 from WaitReadable counts as input on the descriptor; any other
            // answer makes the waiting read give up.
            bool Wait(int in_fd)
            {
                return 0 == WaitReadable({in_fd});
            }

        protected:
            void Serve(int in_connection) override
            {
                m_impl.ServeConnection(in_connection);
            }

        private:
            Impl& m_impl;
        };

        class Handler;

        // Prepares the forwarder and the TLS context before the servers that need them. The socket
        // listener comes last, since it accepts connections from within its own constructor.
        explicit Impl(Options in_options) : m_options(std::move(in_options))
        {
            // Port 0 means no forwarding; m_forwarder then stays null, and the handler tests that
            // pointer to choose its way.
            if (0 != m_options.m_forwardPort)
            {
                m_forwarder = std::make_unique<ServiceForwarder>(m_options.m_forwardPort, m_options.m_forwardFormat);
            }
            // TLS writes to a client that went away must not end the process.
            ::signal(SIGPIPE, SIG_IGN);
            const bool overHttp = IsHttp(m_options.m_transport);
            // The HTTP side speaks TLS for "https", and with "httpTls" also when it serves only
            // result-link files beside another transport.
            const bool isHttpTls = (ServiceTransportKind::Https == m_options.m_transport) || m_options.m_httpTls;
            // One TLS context serves both the TLS socket transport and the HTTPS side, so both
            // show the same certificate and ask the same of client certificates.
            if ((ServiceTransportKind::Tls == m_options.m_transport) || isHttpTls)
            {
                m_tls = SSL_CTX_new(TLS_server_method());
                // SSL_CTX_free accepts null, so one branch covers a context that was not made and
                // files that did not load. The context is freed by hand because the destructor
                // does not run when a constructor throws.
                if ((nullptr == m_tls) ||
                    (1 != SSL_CTX_use_certificate_chain_file(m_tls, m_options.m_tlsChainFile.c_str())) ||
                    (1 != SSL_CTX_use_PrivateKey_file(m_tls, m_options.m_tlsKeyFile.c_str(), SSL_FILETYPE_PEM)))
                {
                    SSL_CTX_free(m_tls);
                    throw std::runtime_error("service test server: TLS context not made");
                }
                // Naming a client CA file turns on mutual TLS; without one, clients are not asked
                // for a certificate.
                if (!m_options.m_tlsClientCaFile.empty())
                {
                    if (1 != SSL_CTX_load_verify_locations(m_tls, m_options.m_tlsClientCaFile.c_str(), nullptr))
                    {
                        SSL_CTX_free(m_tls);
                        throw std::runtime_error("service test server: client CA file not loaded");
                    }
                    // SSL_VERIFY_PEER alone still lets in a client that sends no certificate. The
                    // second flag makes the handshake fail in that case.
                    SSL_CTX_set_verify(m_tls, SSL_VERIFY_PEER | SSL_VERIFY_FAIL_IF_NO_PEER_CERT, nullptr);
                }
            }
            // The requested port goes to the transport under test. When that is not HTTP, the HTTP
            // side is still started, for result files and the other routes, with port 0, and the
            // port it really got is read back below.
            const std::uint16_t httpPort = overHttp ? m_options.m_port : std::uint16_t{0};
            if (isHttpTls)
            {
                m_http = std::make_unique<ServiceHttpsServer>(m_tls, httpPort);
            }
            else
            {
                m_http = std::make_unique<LoopbackHttpServer>(httpPort);
            }
            // The handler captures this object, which is why Stop takes m_http down before any of
            // the state used by ServeHttp goes away.
            m_http->SetHandler([this](const HttpRecordedRequest& in_request) { return ServeHttp(in_request); });
            m_httpPort = m_http->Port();
            // Over HTTP both port numbers are the same. With a socket transport m_port is replaced
            // by the listener's port below, and m_httpPort keeps naming the side that serves
            // result links.
            m_port = m_httpPort;
            if (!overHttp)
            {
                m_listener = std::make_unique<Listener>(*this);
                m_port = m_listener->Port();
            }
        }

        // Stop comes first because running connections may still use the TLS context. It may have
        // been called before: the second time it finds no servers and no starts left and just
        // opens the gates again.
        ~Impl()
        {
            Stop();
            SSL_CTX_free(m_tls);
        }

        static bool IsHttp(ServiceTransportKind in_kind)
        {
            return (ServiceTransportKind::Http == in_kind) || (ServiceTransportKind::Https == in_kind);
        }

        // The order matters. A thread held at a gate or by a pause cannot end, so these are
        // released before the servers are stopped. The background starts come last, when no
        // connection is left that could add another.
        void Stop()
        {
            // The gates are copied under the lock and opened after it is released, so m_mutex and
            // a gate's own mutex are not held together here.
            std::vector<std::shared_ptr<ServiceGate>> gates;
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                m_stopping = true;
                // A connection held by a pause ends with the stop.
                m_changed.notify_all();
                for (auto& entry : m_gates)
                {
                    gates.push_back(entry.second);
                }
            }
            for (const auto& gate : gates)
            {
                gate->Open();
            }
            if (m_listener)
            {
                m_listener->Shutdown();
            }
            m_http.reset();
            m_listener.reset();
            // The starts are moved out and waited for without their mutex. A start still running
            // finishes through FinishForwardStart, which needs m_mutex, so that one must not be
            // held here either.
            std::list<std::shared_future<void>> starts;
            {
                std::lock_guard<std::mutex> lock(m_forwardStartsMutex);
                starts.swap(m_forwardStarts);
                m_lastForwardStarts.clear();
            }
            if (m_forwarder)
            {
                // A start waiting for an earlier statement that nobody ends would wait for good.
                m_forwarder->StopWaiting();
            }
            for (std::shared_future<void>& start : starts)
            {
                start.wait();
            }
        }

        // One message ---------------------------------------------------------------------------

        /// Holds the calling connection while a DropAndPause fault pauses the server; one it
        /// holds is journaled ("Held") first.
        void HoldWhilePausing()
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            HoldWhilePausing(lock);
        }

        // Expects io_lock to hold m_mutex and returns with it held again. The wait gives it up
        // meanwhile, so EndPause and Stop can get in. Without a pause it neither writes nor waits.
        // A stop ends the wait too, even though m_isPausing stays set.
        void HoldWhilePausing(std::unique_lock<std::mutex>& io_lock)
        {
            if (m_isPausing && !m_stopping)
            {
                JournalLine("Held");
            }
            m_changed.wait(io_lock, [this] { return !m_isPausing || m_stopping; });
        }

        /// Serves one message; false when the connection is to be dropped.
        bool ServeMessage(ServiceOneCallProcessor& io_processor, ServiceCallContext& io_context,
                          ServiceRecordingTransport& io_recorder, TProtocol& io_input, TProtocol& io_output)
        {
            // Takes one call through fixed steps: read the header, count the call, find its fault
            // and gate, let the handler build the reply in memory, wait at the gate, then send the
            // reply or what the fault makes of it. Thrift exceptions from reading, and the one a
            // ServerError fault throws, go to the caller, which decides how the connection ends.
            std::string method;
            apache::thrift::protocol::TMessageType type;
            std::int32_t sequenceId = 0;
            // Blocks until the client sends its next call. A client that has gone away makes this
            // throw, which is the usual end of a socket connection.
            io_input.readMessageBegin(method, type, sequenceId);
            // Forgets the header's bytes, so the recorder holds nothing but the arguments, which
            // is where ServiceSentFields starts reading. The pointer taken next refers to the
            // recorder's own buffer and sees the bytes as the processor reads them.
            io_recorder.Clear();
            io_context.m_arguments = &io_recorder.Read();
            std::optional<ServiceFault> fault;
            std::shared_ptr<ServiceGate> gate;
            {
                std::unique_lock<std::mutex> lock(m_mutex);
                // A call read while the server pauses is neither counted nor answered before
                // the pause ends.
                HoldWhilePausing(lock);
                // Counts per method name and over all connections, starting at 1: the first
                // ExecuteStatement is call 1 even if ten other calls came before it. Faults and
                // gates are scripted against this number.
                io_context.m_callNumber = ++m_callCounts[method];
                for (const ServiceFault& candidate : m_faults)
                {
                    if ((candidate.m_method == method) && (candidate.m_callNumber == io_context.m_callNumber))
                    {
                        // The loop goes on after a match, so of two faults scripted for the same
                        // call the one added last is used.
                        fault = candidate;
                    }
                }
                // The gate is taken by shared pointer under the lock and waited on later without
                // it; holding m_mutex at a gate would stop every other connection as well.
                const auto found = m_gates.find({method, io_context.m_callNumber});
                if (found != m_gates.end())
                {
                    gate = found->second;
                }
            }
            io_context.m_method = method;
            io_context.m_sequenceId = sequenceId;
            io_context.m_invalidHandle = fault && (ServiceFaultKind::InvalidHandle == fault->m_kind);
            // The call has been counted but is neither decoded nor recorded, so it does not show
            // up among the requests.
            if (fault && (ServiceFaultKind::DropBeforeReading == fault->m_kind))
            {
                return false;
            }
            // The reply goes into memory first, so that a fault can replace, change or withhold
            // it. The handler's work stands in any case: a dropped ExecuteStatement has still
            // registered its operation and a dropped OpenSession its session.
            auto reply = std::make_shared<TMemoryBuffer>();
            TBinaryProtocol replyProtocol(reply);
            io_processor.Dispatch(&io_input, &replyProtocol, method, sequenceId);
            // Held after the handler ran and before anything is sent. The test can therefore
            // inspect the recorded request while the client is still waiting for its answer.
            if (gate)
            {
                gate->Hold();
            }
            TTransport& output = *io_output.getTransport();
            // An InvalidHandle fault needs nothing more here, since the handler has already
            // written that status into an otherwise ordinary reply.
            if (!fault || (ServiceFaultKind::InvalidHandle == fault->m_kind))
            {
                // These bytes are a complete binary message, header included, so they go straight
                // to the transport and not through the output protocol.
                const std::string bytes = reply->getBufferAsString();
                output.write(reinterpret_cast<const std::uint8_t*>(bytes.data()), static_cast<std::uint32_t>(bytes.size()));
                output.flush();
                return true;
            }
            switch (fault->m_kind)
            {
            case ServiceFaultKind::ServerError:
                // The HTTP side answers a failed call with 500 and the text; the others close.
                throw apache::thrift::TException(fault->m_text);
            case ServiceFaultKind::DropAndPause:
            {
                // From here on nothing is answered, on any connection, until EndPause.
                std::lock_guard<std::mutex> lock(m_mutex);
                // Set before the connection closes. A client that reconnects as soon as it sees
                // the close is then held already.
                m_isPausing = true;
                // Tells ServeConnection to write the "Paused" journal line, which it does only
                // after the socket has been shut down.
                io_context.m_isPausedAfterClose = true;
                return false;
            }
            case ServiceFaultKind::ExceptionReply:
            {
                // The handler's reply is discarded, and a Thrift exception message goes out under
                // the call's own name and sequence id. The connection stays open, so the client
                // can make its next call on it.
                apache::thrift::TApplicationException exception(apache::thrift::TApplicationException::INTERNAL_ERROR,
                                                                fault->m_text);
                io_output.writeMessageBegin(method, apache::thrift::protocol::T_EXCEPTION, sequenceId);
                exception.write(&io_output);
                io_output.writeMessageEnd();
                output.flush();
                return true;
            }
            case ServiceFaultKind::WrongMethodName:
            {
                // Takes the header off the buffered reply and writes another in its place: a reply
                // to "GetInfo" goes out as "GetInfoOther" with type, sequence id and body
                // unchanged.
                std::string name;
                apache::thrift::protocol::TMessageType replyType;
                std::int32_t replySequence = 0;
                replyProtocol.readMessageBegin(name, replyType, replySequence);
                io_output.writeMessageBegin(name + "Other", replyType, replySequence);
                // Reading the header moved the buffer's read position, so this returns only the
                // bytes behind it, which are the reply's body.
                const std::string rest = reply->getBufferAsString();
                output.write(reinterpret_cast<const std::uint8_t*>(rest.data()), static_cast<std::uint32_t>(rest.size()));
                output.flush();
                return true;
            }
            // The response struct is ended without a single field, so its status is missing.
            // Everything around it is closed properly: the bytes form a whole message, and it is
            // the client's check for required fields that must object.
            case ServiceFaultKind::MissingRequiredField:
                ServiceReplyHeader(io_output, method, sequenceId);
                io_output.writeFieldStop();
                io_output.writeStructEnd();
                io_output.writeFieldEnd();
                io_output.writeFieldStop();
                io_output.writeStructEnd();
                io_output.writeMessageEnd();
                output.flush();
                return true;
            case ServiceFaultKind::HugeListCount:
                // status.infoMessages announcing 10^9 strings, none of which follow.
                ServiceStatusStart(io_output, method, sequenceId);
                // Writes just the element type and the count. Returning false then closes the
                // connection, so a client that sets memory aside by the announced count does so
                // for strings that do not come.
                io_output.writeFieldBegin("infoMessages", apache::thrift::protocol::T_LIST, 2);
                io_output.writeListBegin(apache::thrift::protocol::T_STRING, 1000000000);
                output.flush();
                return false;
            case ServiceFaultKind::OversizeBinary:
                // status.sqlState announcing 2^31 - 16 bytes, none of which follow.
                ServiceStatusStart(io_output, method, sequenceId);
                io_output.writeFieldBegin("sqlState", apache::thrift::protocol::T_STRING, 3);
                // A binary protocol string is a 32-bit length followed by its bytes. Writing the
                // length on its own announces 2147483632 bytes without having to hold them.
                io_output.writeI32(0x7FFFFFF0);
                output.flush();
                return false;
            default:
                // DropAfterReading: the request is recorded, no reply.
                return false;
            }
        }

        void ServeConnection(int in_fd);
        LoopbackHttpServer::Reply ServeHttp(const HttpRecordedRequest& in_request);
        /// The telemetry routes; an empty reply when the request is none of theirs.
        LoopbackHttpServer::Reply ServeTelemetry(const std::string& in_method, const std::string& in_path,
                                                 const HttpRecordedRequest& in_request);
        LoopbackHttpServer::Reply ServeService(const HttpRecordedRequest& in_request);

        /// Ends a connection: counts it and, when asked, closes its sessions.
        void EndConnection(int in_connection)
        {
            // Sessions are erased before the close is counted, under one lock. A test that returns
            // from WaitForClosedConnections therefore sees OpenSessions without them. Operations
            // are left alone. Only ServeConnection calls this, so HTTP connections are not counted
            // as closed.
            std::lock_guard<std::mutex> lock(m_mutex);
            if (m_options.m_closeSessionsWithConnection)
            {
                for (auto it = m_sessions.begin(); it != m_sessions.end();)
                {
                    // Erasing from a map invalidates only the erased entry's iterator, and erase
                    // returns the next one, so the walk can go on.
                    it = (it->second.m_connection == in_connection) ? m_sessions.erase(it) : std::next(it);
                }
            }
            ++m_closedConnections;
            m_changed.notify_all();
        }

        /// A journal line of the pause (under m_mutex): "Paused" once a DropAndPause fault
        /// closed its connection (nothing more is answered until EndPause), "Held" for each
        /// connection or call the pause holds.
        void JournalLine(const char* in_method)
        {
            // The stream is a temporary that opens the file for appending and closes it at the end
            // of the statement, so a reader in another process finds the line at once. The name is
            // written without JSON escaping, which fits the two fixed words passed here.
            if (!m_options.m_journalFile.empty())
            {
                std::ofstream(m_options.m_journalFile, std::ios::binary | std::ios::app)
                    << "{\"method\": \"" << in_method << "\"}\n";
            }
        }

        void Record(const ServiceCallContext& in_context, std::any in_request)
        {
            // Called from the handler once the arguments are decoded, so the recorded bytes are
            // complete when the sent field ids are taken from them. The request is kept as
            // std::any, because every method has a type of its own.
            std::lock_guard<std::mutex> lock(m_mutex);
            m_requests.push_back(ServiceRequestRecord{
                in_context.m_method, in_context.m_sequenceId, in_context.m_connection, in_context.m_callNumber,
                std::move(in_request),
                (nullptr == in_context.m_arguments) ? std::vector<std::int16_t>() : ServiceSentFields(*in_context.m_arguments)});
            // Written while the lock is held, so the journal has its lines in the same order as
            // m_requests.
            if (!m_options.m_journalFile.empty())
            {
                std::ofstream(m_options.m_journalFile, std::ios::binary | std::ios::app) << ServiceJournalLine(m_requests.back());
            }
            m_changed.notify_all();
        }

        // Needs m_mutex held, as it advances m_nextHandle. The first eight bytes stay zero and the
        // last eight carry the counter, highest byte first. The first guid prints as
        // 00000000-0000-0000-0000-000000000001; for 258 the last two bytes are 1 and 2.
        std::string NewGuid()
        {
            std::string guid(16, '\0');
            const std::uint64_t number = ++m_nextHandle;
            for (int i = 0; i < 8; ++i)
            {
                guid[15 - i] = static_cast<char>(number >> (8 * i));
            }
            return guid;
        }

        // Fixed after construction, which is why the connection threads read it without the lock.
        Options m_options;
        SSL_CTX* m_tls = nullptr;
        // Not recursive: a method that takes it must not call another that does. Several handler
        // methods therefore close their lock scope before they go on to the next step.
        mutable std::mutex m_mutex;
        // Shared by waits for different things (recorded requests, closed connections, the end of
        // a pause), so a change is announced with notify_all and each waiter checks its own
        // condition.
        mutable std::condition_variable m_changed;
        bool m_stopping = false;
        /// Between a DropAndPause fault and EndPause: nothing is answered (under m_mutex).
        bool m_isPausing = false;
        // Tried in the order they were added, and the first that matches answers. A broad pattern
        // added early therefore hides a narrow one added later. Entry i belongs to entry i of
        // m_scenarioPatterns, so both vectors must grow together.
        std::vector<ServiceScenario> m_scenarios;
        /// The compiled pattern of each scenario, at its index: compiled once when the scenario
        /// is added, not per statement for every scenario tried before the one that matches.
        std::vector<boost::regex> m_scenarioPatterns;
        std::vector<ServiceFault> m_faults;
        // Keyed by method name and call number, the same pair that ServeMessage counts.
        std::map<std::pair<std::string, int>, std::shared_ptr<ServiceGate>> m_gates;
        std::map<std::string, int> m_callCounts;
        // Only grows while the server lives, so a count passed to WaitForRequests refers to all
        // requests since the start.
        std::vector<ServiceRequestRecord> m_requests;
        std::map<std::string, Session> m_sessions;
        // Keyed by the raw guid bytes. std::map keeps its other entries in place when one is added
        // or erased, so a pointer from FindOperation stays good while the lock is held and its own
        // entry remains.
        std::map<std::string, Operation> m_operations;
        /// Result-link files by path.
        std::map<std::string, std::string> m_files;
        // Set by the test, and also changed by statements whose scenario defines tables.
        ServiceCatalogModel m_catalog;
        std::vector<StatusService> m_statusServices;
        std::string m_refreshToken;
        /// Calls of the telemetry routes by journal name.
        std::map<std::string, int> m_telemetryCalls;
        // One counter for sessions and operations, guids and secrets alike, so no two handles
        // share a value.
        std::uint64_t m_nextHandle = 0;
        // The connection number of each thread serving HTTP. ServeService has no connection object
        // at hand and recognises a connection by its thread.
        std::map<std::thread::id, int> m_httpConnections;
        /// One per SASL connection; a deque keeps the records in place while connections add.
        std::deque<SaslServerRecord> m_saslRecords;
        int m_connections = 0;
        int m_closedConnections = 0;
        std::unique_ptr<LoopbackHttpServer> m_http;
        std::unique_ptr<Listener> m_listener;
        /// Set in forwarding mode; used outside the server's lock (its calls wait on a real server).
        std::unique_ptr<ServiceForwarder> m_forwarder;
        /// The background starts of forwarded statements (see StartForwarded); done ones are
        /// dropped at the next start, the rest waited for at the stop.
        std::mutex m_forwardStartsMutex;
        // Holds the futures until they are ready. Letting go of the last reference to a std::async
        // future blocks until its task ends, so dropping one early would stall the thread that
        // drops it.
        std::list<std::shared_future<void>> m_forwardStarts;
        /// Per session the start of its last forwarded statement: the next start of the
        /// session begins after it, so that the session's statements reach the stock server
        /// in the order they came.
        std::map<std::string, std::shared_future<void>> m_lastForwardStarts;
        /// Kept, so that they can be asked after a stop.
        std::uint16_t m_port = 0;
        std::uint16_t m_httpPort = 0;
    };

    // The handler -----------------------------------------------------------------------------

    class ServiceTestServer::Impl::Handler : public thrift_cli::TCLIServiceIf
    {
    public:
        // Made once per socket connection, or once per HTTP request. Both references must outlive
        // the handler; the callers declare the context before the processor that owns the handler,
        // so it is destroyed after it.
        Handler(Impl& in_impl, ServiceCallContext& in_context) : m_impl(in_impl), m_context(in_context) {}

        template <typename TResponse, typename TRequest>
        bool Begin(TResponse& out_response, const TRequest& in_request)
        {
            // Recording comes before any check, so requests that are refused for a scripted fault,
            // an unknown session or a failing scenario still count for the test. On false the
            // status is already filled in, and the calling method must return without doing more.
            m_impl.Record(m_context, in_request);
            if (m_context.m_invalidHandle)
            {
                out_response.status.statusCode = thrift_cli::TStatusCode::INVALID_HANDLE_STATUS;
                out_response.status.__set_errorMessage("Invalid handle");
                return false;
            }
            return true;
        }

        /// True when the session is open; else the stock answer goes into the status.
        bool CheckSession(const thrift_cli::TSessionHandle& in_handle, thrift_cli::TStatus& out_status)
        {
            // Looks at the guid only; the secret is not compared. The lock ends with this method,
            // so another connection may close the session before the caller gets on with its work.
            std::lock_guard<std::mutex> lock(m_impl.m_mutex);
            if (0 != m_impl.m_sessions.count(in_handle.sessionId.guid))
            {
                return true;
            }
            out_status = ServiceError("Invalid SessionHandle: SessionHandle [" + ServiceUuid(in_handle.sessionId.guid) + "]");
            return false;
        }

        // Settles the protocol version first, since a refused version must not leave a session
        // behind. The 64-bit field counts before client_protocol unless the options ignore it, and
        // a request without either gets the configured fallback or V8.
        void OpenSession(thrift_cli::TOpenSessionResp& out_response, const thrift_cli::TOpenSessionReq& in_request) override
        {
            if (!Begin(out_response, in_request))
            {
                return;
            }
            const Options& options = m_impl.m_options;
            // The decoded struct always flags client_protocol (it has a default): the wire
            // tells whether the client sent it.
            const std::vector<std::int16_t> sent =
                (nullptr != m_context.m_arguments) ? ServiceSentFields(*m_context.m_arguments) : std::vector<std::int16_t>{1};
            // Field id 1 of the request struct is client_protocol. Without recorded bytes the list
            // is assumed to hold it, so the decoded value is then used.
            const bool hasClientProtocol = sent.end() != std::find(sent.begin(), sent.end(), std::int16_t{1});
            std::int64_t asked = hasClientProtocol
                                     ? in_request.client_protocol
                                     : options.m_protocolWithoutClientProtocol.value_or(
                                           thrift_cli::TProtocolVersion::HIVE_CLI_SERVICE_PROTOCOL_V8);
            if (in_request.__isset.client_protocol_i64 && !options.m_ignoreClientProtocolI64)
            {
                asked = in_request.client_protocol_i64;
            }
            if (asked > options.m_maxProtocol)
            {
                // Stock servers do not know the number and refuse the session.
                out_response.status = ServiceError("Unsupported client protocol version: " + std::to_string(asked));
                return;
            }
            // A fixed protocol is answered whatever the client asked for, even a higher one, which
            // lets a test see how the client treats such an answer. Otherwise the client gets back
            // the number it asked for.
            const std::int32_t answered = options.m_fixedProtocol ? *options.m_fixedProtocol : static_cast<std::int32_t>(asked);
            out_response.status = ServiceSuccess();
            out_response.serverProtocolVersion = static_cast<thrift_cli::TProtocolVersion::type>(answered);
            thrift_cli::TSessionHandle handle;
            {
                // The session is registered before the forwarder opens its counterpart under the
                // same guid, and the lock ends here because that open waits on a real server.
                std::lock_guard<std::mutex> lock(m_impl.m_mutex);
                handle.sessionId.guid = m_impl.NewGuid();
                handle.sessionId.secret = m_impl.NewGuid();
                m_impl.m_sessions[handle.sessionId.guid] = Session{m_context.m_connection};
            }
            if (m_impl.m_forwarder)
            {
                std::string error;
                // When the stock server refuses, the session registered above is taken back. The
                // whole response is reset as well, so that no protocol version goes out along with
                // the error.
                if (!m_impl.m_forwarder->OpenSession(handle.sessionId.guid, error))
                {
                    std::lock_guard<std::mutex> lock(m_impl.m_mutex);
                    m_impl.m_sessions.erase(handle.sessionId.guid);
                    out_response = thrift_cli::TOpenSessionResp();
                    out_response.status = ServiceError(error);
                    return;
                }
            }
            if (options.m_protocolInHandle)
            {
                handle.__set_serverProtocolVersion(out_response.serverProtocolVersion);
            }
            out_response.__set_sessionHandle(handle);
            if (in_request.__isset.getInfos && options.m_answerOpenSessionInfos)
            {
                std::vector<thrift_cli::TGetInfoValue> values;
                for (thrift_cli::TGetInfoType::type type : in_request.getInfos)
                {
                    thrift_cli::TGetInfoValue value;
                    const auto found = options.m_infos.find(type);
                    // A type without a configured text gets an empty string and is not left out,
                    // so the answer has as many values, in the same order, as the client asked
                    // for.
                    value.__set_stringValue(found == options.m_infos.end() ? std::string() : found->second);
                    values.push_back(value);
                }
                out_response.__set_getInfos(values);
            }
            // Three answers are possible: no namespace field at all, a namespace with catalog and
            // schema, or, for the remaining setting, a namespace struct in which neither is set.
            if (ServiceNamespaceAnswer::Absent != options.m_namespace)
            {
                thrift_cli::TNamespace space;
                if (ServiceNamespaceAnswer::Present == options.m_namespace)
                {
                    space.__set_catalogName(options.m_namespaceCatalog);
                    space.__set_schemaName(options.m_namespaceSchema);
                }
                out_response.__set_initialNamespace(space);
            }
            // An unset option leaves the field out of the reply, which is different from answering
            // false.
            if (options.m_canUseMultipleCatalogs)
            {
                out_response.__set_canUseMultipleCatalogs(*options.m_canUseMultipleCatalogs);
            }
        }

        void CloseSession(thrift_cli::TCloseSessionResp& out_response, const thrift_cli::TCloseSessionReq& in_request) override
        {
            // The session leaves the map first, so a second close gets the invalid-handle error of
            // CheckSession. The forwarder is called after the lock is released. The session's
            // operations stay registered until they are closed themselves.
            if (Begin(out_response, in_request) && CheckSession(in_request.sessionHandle, out_response.status))
            {
                {
                    std::lock_guard<std::mutex> lock(m_impl.m_mutex);
                    m_impl.m_sessions.erase(in_request.sessionHandle.sessionId.guid);
                }
                if (m_impl.m_forwarder)
                {
                    m_impl.m_forwarder->CloseSession(in_request.sessionHandle.sessionId.guid);
                }
                out_response.status = ServiceSuccess();
            }
        }

        void GetInfo(thrift_cli::TGetInfoResp& out_response, const thrift_cli::TGetInfoReq& in_request) override
        {
            if (Begin(out_response, in_request) && CheckSession(in_request.sessionHandle, out_response.status))
            {
                // A scripted failure takes precedence over a configured text for the same info
                // type. A type with neither is answered with success and an empty string.
                if (m_impl.m_options.m_failingInfos.count(in_request.infoType) > 0)
                {
                    out_response.status = ServiceError("info type refused by the test", "HY000");
                    return;
                }
                out_response.status = ServiceSuccess();
                const auto found = m_impl.m_options.m_infos.find(in_request.infoType);
                out_response.infoValue.__set_stringValue(found == m_impl.m_options.m_infos.end() ? std::string()
                                                                                                 : found->second);
            }
        }

        // Looks for an answer in a fixed order: the scenarios, then the catalog model or, when one
        // is set, the forwarder, and last a syntax error that quotes the statement. All checks
        // that use shared state run in one lock scope; the steps after it take the lock again
        // themselves.
        void ExecuteStatement(thrift_cli::TExecuteStatementResp& out_response,
                              const thrift_cli::TExecuteStatementReq& in_request) override
        {
            if (!Begin(out_response, in_request) || !CheckSession(in_request.sessionHandle, out_response.status))
            {
                return;
            }
            std::optional<ServiceScenario> scenario;
            const std::vector<ServiceCell> parameters = ServiceParameterValues(in_request);
            {
                std::lock_guard<std::mutex> lock(m_impl.m_mutex);
                for (std::size_t i = 0; i < m_impl.m_scenarios.size(); ++i)
                {
                    const ServiceScenario& candidate = m_impl.m_scenarios[i];
                    // Parameters are compared first because that is cheaper than the pattern. They
                    // must agree in number, order and NULLs. A scenario without m_parameters
                    // matches whatever was sent.
                    if ((!candidate.m_parameters || (*candidate.m_parameters == parameters)) &&
                        ServicePatternMatches(m_impl.m_scenarioPatterns[i], in_request.statement))
                    {
                        // Copied, since the scenario is adjusted below for this one statement and
                        // the scripted original must stay as it is.
                        scenario = candidate;
                        break;
                    }
                }
                // A matched statement that defines tables also changes the model, so later catalog
                // calls know the tables. With a scripted error the model stays unchanged, as if
                // the statement had failed.
                if (scenario && scenario->m_definesTables && !scenario->m_error)
                {
                    ServiceCatalogStatements::Define(m_impl.m_catalog, in_request.statement);
                }
                // With a forwarder set, the model is not asked for statements: whatever the
                // scenarios do not answer goes to the stock server.
                if (!scenario && !m_impl.m_forwarder)
                {
                    scenario = ServiceCatalogStatements::Answer(m_impl.m_catalog, in_request.statement);
                    if (scenario)
                    {
                        // The client's own statements answer in the form the catalog calls do.
                        scenario->m_format = m_impl.m_catalog.m_catalogFormat;
                    }
                }
            }
            std::optional<thrift_cli::TOperationHandle> forwarded;
            // Whether the client wants decimals as Arrow decimals; absent type settings count as
            // no.
            const bool isDecimalAsArrowAsked =
                in_request.__isset.useArrowNativeTypes && in_request.useArrowNativeTypes.decimalAsArrow;
            if (!scenario && m_impl.m_forwarder)
            {
                StartForwarded(out_response, in_request, isDecimalAsArrowAsked);
                return;
            }
            if (!scenario)
            {
                out_response.status = ServiceError("[PARSE_SYNTAX_ERROR] no scenario answers: " + in_request.statement, "42601");
                return;
            }
            // An error that is not kept for the poll refuses the statement right here, and no
            // operation is registered. With m_errorAtPoll the statement starts normally, and
            // Status reports the error later.
            if (scenario->m_error && !scenario->m_errorAtPoll)
            {
                out_response.status = ServiceError(scenario->m_message, scenario->m_sqlState, scenario->m_errorCode);
                return;
            }
            // Either side can ask for it: a scenario that has decimals as Arrow keeps them even if
            // the client did not request them.
            scenario->m_decimalsAsArrow = scenario->m_decimalsAsArrow || isDecimalAsArrowAsked;
            StartOperation(out_response, *scenario, thrift_cli::TOperationType::EXECUTE_STATEMENT,
                           in_request.__isset.getDirectResults ? &in_request.getDirectResults : nullptr,
                           forwarded ? std::optional<std::string>(in_request.sessionHandle.sessionId.guid) : std::nullopt,
                           forwarded);
        }

        /// Forwarding: starts the statement on the stock server in the background and answers
        /// the operation's handle at once, or, when direct results are asked, once the
        /// statement has ended or the forwarding wait is over, whichever comes first (never
        /// later, however long the stock server takes to answer the execution itself). The
        /// operation answers RUNNING until its stock operation is known and has ended; a
        /// cancel meanwhile answers at once and reaches the stock operation once it exists.
        void StartForwarded(thrift_cli::TExecuteStatementResp& out_response, const thrift_cli::TExecuteStatementReq& in_request,
                            bool in_isDecimalAsArrowAsked)
        {
            // A placeholder for a result that is not known yet. It is registered first, so the
            // client has a valid handle before the stock server has even been called.
            ServiceScenario starting;
            starting.m_format = m_impl.m_options.m_forwardFormat;
            // As the stock server answers: every statement may have a result set.
            starting.m_hasResultSet = true;
            starting.m_runningPolls = -1;
            starting.m_decimalsAsArrow = in_isDecimalAsArrowAsked;
            // Direct results are withheld here by passing null. They are answered at the end of
            // this method, when the wait may have brought a real result.
            StartOperation(out_response, starting, thrift_cli::TOperationType::EXECUTE_STATEMENT, nullptr);
            const std::string operationId = out_response.operationHandle.operationId.guid;
            {
                std::lock_guard<std::mutex> lock(m_impl.m_mutex);
                const auto found = m_impl.m_operations.find(operationId);
                if (found != m_impl.m_operations.end())
                {
                    found->second.m_isForwardStarting = true;
                    found->second.m_pollsLeft = -1;
                }
            }
            const std::string session = in_request.sessionHandle.sessionId.guid;
            // The text and the session are copied out of the request before the task is launched,
            // as the request is gone once this call has been answered.
            const std::string statement = ServiceForwarder::BindParameters(in_request.statement, in_request.parameters);
            // The task captures the Impl and not this handler. The handler may be destroyed with
            // its connection while the task runs, whereas Stop waits for the tasks before the Impl
            // goes away.
            Impl& impl = m_impl;
            std::shared_future<void> start;
            {
                // Held from looking up the session's previous start to storing the new one. Two
                // statements of one session cannot then pick the same predecessor and run side by
                // side.
                std::lock_guard<std::mutex> lock(impl.m_forwardStartsMutex);
                // A wait of zero seconds merely asks whether the task is done. Only finished
                // futures are dropped, because dropping the last reference to a running one would
                // block here.
                impl.m_forwardStarts.remove_if([](const std::shared_future<void>& in_start) {
                    return std::future_status::ready == in_start.wait_for(std::chrono::seconds(0));
                });
                // A session whose last start has finished needs no entry: its next statement has
                // nothing to wait for. This also keeps the map from growing with sessions long
                // closed.
                for (auto it = impl.m_lastForwardStarts.begin(); it != impl.m_lastForwardStarts.end();)
                {
                    it = (std::future_status::ready == it->second.wait_for(std::chrono::seconds(0)))
                             ? impl.m_lastForwardStarts.erase(it)
                             : std::next(it);
                }
                const auto found = impl.m_lastForwardStarts.find(session);
                // For the first statement this is an empty future, for which valid() is false, so
                // the task goes ahead at once.
                const std::shared_future<void> previous =
                    (found == impl.m_lastForwardStarts.end()) ? std::shared_future<void>() : found->second;
                // The async policy is spelled out because a deferred task would not run until
                // somebody waited for it, and the timed waits below would not start it.
                start = std::async(std::launch::async, [&impl, operationId, session, statement, previous] {
                    if (previous.valid())
                    {
                        // Waits for the previous start to return, not for that statement to be
                        // closed. Starts of one session thus form a chain, while those of
                        // different sessions run in parallel.
                        previous.wait();
                    }
                    std::optional<thrift_cli::TOperationHandle> running;
                    ServiceScenario started;
                    try
                    {
                        // On return, running is set if the stock operation goes on and has to be
                        // polled; otherwise started holds the finished outcome. The forwarder is
                        // called with none of this class's mutexes held.
                        started = impl.m_forwarder->Start(session, statement, impl.m_options.m_forwardWait, running);
                    }
                    catch (const std::exception& e)
                    {
                        // An exception left inside the future would be seen by nobody and the
                        // operation would answer RUNNING for good. As a failed scenario it reaches
                        // the client at its next poll.
                        started = ForwardFailure(e);
                    }
                    FinishForwardStart(impl, operationId, session, std::move(started), running);
                }).share();
                impl.m_forwardStarts.push_back(start);
                impl.m_lastForwardStarts[session] = start;
            }
            const thrift_cli::TSparkGetDirectResults* const direct =
                in_request.__isset.getDirectResults ? &in_request.getDirectResults : nullptr;
            // Without a request for direct results the handle alone is the answer, and the client
            // learns the rest by polling.
            if (nullptr == direct)
            {
                return;
            }
            // The service holds a statement back for its direct results as long as the wait
            // allows; a stock server that is slow even to answer the execution does not hold
            // the reply longer.
            start.wait_for(impl.m_options.m_forwardWait);
            // The timed wait above does not say how it ended, so readiness is asked again. The
            // task's last step is FinishForwardStart: once the future is ready, the operation
            // holds either its stock operation or its result.
            if (std::future_status::ready == start.wait_for(std::chrono::seconds(0)))
            {
                // The stock operation is known: one poll may find it ended.
                PollForwarded(out_response.operationHandle);
            }
            // Copied under the lock because AnswerDirectResults goes through Status, Metadata and
            // Fetch, which lock the mutex themselves. If the operation is gone by now, the reply
            // keeps its handle without direct results.
            ServiceScenario current;
            {
                std::lock_guard<std::mutex> lock(impl.m_mutex);
                const auto found = impl.m_operations.find(operationId);
                if (found == impl.m_operations.end())
                {
                    return;
                }
                current = found->second.m_scenario;
            }
            AnswerDirectResults(out_response, out_response.operationHandle, current, direct);
        }

        /// The background start's outcome: the stock operation to poll, or the ended result; a
        /// stock operation whose service operation was cancelled or closed meanwhile is
        /// cancelled or closed in turn.
        static void FinishForwardStart(Impl& io_impl, const std::string& in_operationId, const std::string& in_session,
                                       ServiceScenario in_started, const std::optional<thrift_cli::TOperationHandle>& in_running)
        {
            // Static and given the Impl, since the handler that launched the start may be gone.
            // Four cases: operation closed, so close the stock one; cancelled, so cancel it and
            // keep it for the later close; still running, so store it for polling; ended, so take
            // over its result. A result that comes after a cancel is dropped and the cancel's
            // error stands.
            bool isGone = false;
            bool isCancelled = false;
            {
                std::lock_guard<std::mutex> lock(io_impl.m_mutex);
                const auto found = io_impl.m_operations.find(in_operationId);
                if (found == io_impl.m_operations.end())
                {
                    isGone = true;
                }
                else
                {
                    Operation& operation = found->second;
                    operation.m_isForwardStarting = false;
                    isCancelled = operation.m_isCancelled;
                    if (!isCancelled && in_running)
                    {
                        operation.m_forwarded = in_running;
                        operation.m_forwardedSession = in_session;
                    }
                    else if (in_running)
                    {
                        operation.m_cancelledForward = in_running;
                        operation.m_forwardedSession = in_session;
                    }
                    else if (!isCancelled)
                    {
                        // Ended already: its result (or its error, at the next poll).
                        in_started.m_decimalsAsArrow = operation.m_scenario.m_decimalsAsArrow;
                        // The statement was answered with a handle long ago, so an error can only
                        // be reported by a poll.
                        in_started.m_errorAtPoll = in_started.m_error;
                        operation.m_scenario = std::move(in_started);
                        operation.m_pollsLeft = 0;
                    }
                }
            }
            // Goes on only if there is a stock operation that the client no longer wants. The
            // calls below wait on a real server, so they come after the lock scope above.
            if (!in_running || (!isGone && !isCancelled))
            {
                return;
            }
            if (isGone)
            {
                io_impl.m_forwarder->Close(in_session, *in_running);
            }
            else
            {
                io_impl.m_forwarder->Cancel(in_session, *in_running);
            }
        }

        /// Registers the operation and answers its handle and, when asked, direct results.
        /// in_forwarded: the stock operation (of the session) that still runs for it.
        template <typename TResponse>
        void StartOperation(TResponse& out_response, const ServiceScenario& in_scenario,
                            thrift_cli::TOperationType::type in_type, const thrift_cli::TSparkGetDirectResults* in_direct,
                            const std::optional<std::string>& in_forwardedSession = std::nullopt,
                            const std::optional<thrift_cli::TOperationHandle>& in_forwarded = std::nullopt)
        {
            // Fills the handle, registers the operation under a new guid and answers direct
            // results in one reply. It must be called without m_mutex, which it takes for the
            // registration and again, through the status, metadata and fetch steps, for the direct
            // results.
            out_response.status = ServiceSuccess();
            thrift_cli::TOperationHandle handle;
            handle.operationType = in_type;
            handle.hasResultSet = in_scenario.m_hasResultSet;
            if (!in_scenario.m_hasResultSet)
            {
                // Thrift carries this count as a double. It is set only where there is no result
                // set, so for a query the client finds the field missing.
                handle.__set_modifiedRowCount(static_cast<double>(in_scenario.m_modifiedRows));
            }
            {
                std::lock_guard<std::mutex> lock(m_impl.m_mutex);
                handle.operationId.guid = m_impl.NewGuid();
                handle.operationId.secret = m_impl.NewGuid();
                // The guid is new, so this creates the entry. The counters below are copies that
                // run down for this operation alone, and a scenario used by a second statement
                // starts again from its full counts.
                Operation& operation = m_impl.m_operations[handle.operationId.guid];
                operation.m_scenario = in_scenario;
                operation.m_type = in_type;
                operation.m_pollsLeft = in_scenario.m_runningPolls;
                operation.m_emptyPagesLeft = in_scenario.m_emptyPages;
                operation.m_expiredLinkPagesLeft = in_scenario.m_expiredLinkPages;
                if (in_forwarded && in_forwardedSession)
                {
                    operation.m_forwarded = in_forwarded;
                    operation.m_forwardedSession = *in_forwardedSession;
                    operation.m_pollsLeft = -1;
                }
            }
            out_response.__set_operationHandle(handle);
            AnswerDirectResults(out_response, handle, in_scenario, in_direct);
        }

        /// The direct results of a registered operation, when asked: its status and, once it
        /// has finished, its description, first page and close.
        template <typename TResponse>
        void AnswerDirectResults(TResponse& out_response, const thrift_cli::TOperationHandle& handle,
                                 const ServiceScenario& in_scenario, const thrift_cli::TSparkGetDirectResults* in_direct)
        {
            // A client that did not ask for direct results gets the handle only and has to poll,
            // fetch and close itself.
            if (nullptr == in_direct)
            {
                return;
            }
            const unsigned parts = in_scenario.m_directParts;
            thrift_cli::TSparkDirectResults direct;
            thrift_cli::TGetOperationStatusResp status;
            // Uncounted, so a scenario with two RUNNING polls still has both when the client
            // starts polling. The status is worked out even if the scenario leaves it out of the
            // reply, because the parts below depend on it.
            Status(status, handle, false);
            if (0 != (parts & DIRECT_STATUS))
            {
                direct.__set_operationStatus(status);
            }
            // A running, failed or otherwise ended operation brings at most its status; the
            // description, page and close need a finished one.
            const bool finished = thrift_cli::TOperationState::FINISHED_STATE == status.operationState;
            if (finished && in_scenario.m_hasResultSet && (0 != (parts & DIRECT_METADATA)))
            {
                thrift_cli::TGetResultSetMetadataResp metadata;
                Metadata(metadata, handle);
                direct.__set_resultSetMetadata(metadata);
            }
            // With no result set there is nothing to fetch, so such an operation can be closed
            // right away. With one it stays open unless the page below was the last. That also
            // keeps it open when the scenario leaves the page out.
            bool allFetched = !in_scenario.m_hasResultSet;
            if (finished && in_scenario.m_hasResultSet && (0 != (parts & DIRECT_RESULT_SET)))
            {
                thrift_cli::TFetchResultsReq fetch;
                fetch.operationHandle = handle;
                fetch.maxRows = in_direct->maxRows;
                thrift_cli::TFetchResultsResp results;
                // A real fetch that moves the position on. With 5 rows and maxRows 2, the direct
                // page has rows 0 and 1 and says there are more, so the operation stays open and
                // the client's first own fetch starts at row 2.
                Fetch(results, fetch);
                direct.__set_resultSet(results);
                allFetched = !results.hasMoreRows;
            }
            // Links may expire before they are used: an operation answered with links stays
            // open, so that the client can ask for them again.
            if (finished && allFetched && (0 != (parts & DIRECT_CLOSE)) &&
                (ServiceResultFormat::ResultLinks != in_scenario.m_format))
            {
                // The operation is really gone after this: a client that ignores the close in the
                // reply and uses the handle again gets the invalid-handle error.
                std::lock_guard<std::mutex> lock(m_impl.m_mutex);
                m_impl.m_operations.erase(handle.operationId.guid);
                thrift_cli::TCloseOperationResp close;
                close.status = ServiceSuccess();
                direct.__set_closeOperation(close);
            }
            out_response.__set_directResults(direct);
        }

        /// Finds the operation, or answers the stock error.
        Operation* FindOperation(const thrift_cli::TOperationHandle& in_handle, thrift_cli::TStatus& out_status)
        {
            // Needs m_mutex held by the caller, and the pointer may be used only as long as that
            // lock lasts. On success out_status is left as it was, so the caller sets it.
            const auto found = m_impl.m_operations.find(in_handle.operationId.guid);
            if (found == m_impl.m_operations.end())
            {
                // The error names the operation type the client put into its handle, as the
                // operation itself is unknown; a type outside the enumeration reads "UNKNOWN".
                const auto type = thrift_cli::_TOperationType_VALUES_TO_NAMES.find(in_handle.operationType);
                out_status = ServiceError(
                    "Invalid OperationHandle: OperationHandle [opType=" +
                    std::string(type == thrift_cli::_TOperationType_VALUES_TO_NAMES.end() ? "UNKNOWN" : type->second) +
                    ", getHandleIdentifier()=" + ServiceUuid(in_handle.operationId.guid) + "]");
                return nullptr;
            }
            return &found->second;
        }

        /// The stock operation still running for the operation, with its session; none when
        /// there is none. in_take: taken out of the operation, so that only this caller acts on
        /// it (a cancel or a close).
        std::optional<std::pair<std::string, thrift_cli::TOperationHandle>> Forwarded(const thrift_cli::TOperationHandle& in_handle,
                                                                                    bool in_take)
        {
            // Returns copies, so the caller can talk to the stock server without the lock.
            std::lock_guard<std::mutex> lock(m_impl.m_mutex);
            const auto found = m_impl.m_operations.find(in_handle.operationId.guid);
            if ((found == m_impl.m_operations.end()) || !found->second.m_forwarded)
            {
                return std::nullopt;
            }
            std::pair<std::string, thrift_cli::TOperationHandle> forwarded(found->second.m_forwardedSession,
                                                                          *found->second.m_forwarded);
            if (in_take)
            {
                // After this a poll already on its way finds m_forwarded empty and drops its
                // result, so the outcome of the cancel or close is not overwritten.
                found->second.m_forwarded.reset();
            }
            return forwarded;
        }

        /// Asks the stock server once about the operation's stock operation (outside the
        /// server's lock: the call waits on a real server); once that has ended, the operation
        /// takes its result and stops answering RUNNING.
        void PollForwarded(const thrift_cli::TOperationHandle& in_handle)
        {
            // Looked at but not taken, so a cancel on another connection can still take the stock
            // operation while this poll waits for its answer.
            const auto forwarded = Forwarded(in_handle, false);
            if (!forwarded)
            {
                return;
            }
            std::optional<ServiceScenario> ended;
            try
            {
                ended = m_impl.m_forwarder->Poll(forwarded->first, forwarded->second);
            }
            catch (const std::exception& e)
            {
                // A stock server that cannot be asked ends the operation with an error; otherwise
                // the client would go on polling for a result that cannot come.
                ended = ForwardFailure(e);
            }
            // No scenario means the stock operation is still running, and nothing changes.
            if (!ended)
            {
                return;
            }
            std::lock_guard<std::mutex> lock(m_impl.m_mutex);
            const auto found = m_impl.m_operations.find(in_handle.operationId.guid);
            // Looked up again because the lock was free during the call: another connection may
            // have closed or cancelled the operation meanwhile.
            if ((found == m_impl.m_operations.end()) || !found->second.m_forwarded)
            {
                // Cancelled or closed meanwhile: that answer stands.
                return;
            }
            found->second.m_forwarded.reset();
            // The result in the forms the statement asked for.
            ended->m_decimalsAsArrow = found->second.m_scenario.m_decimalsAsArrow;
            // From here on the operation is like a scripted one: status, description and rows come
            // from this scenario, and the stock server is not asked again.
            found->second.m_scenario = std::move(*ended);
            found->second.m_pollsLeft = 0;
        }

        /// The operation's state; a counted poll when in_count.
        void Status(thrift_cli::TGetOperationStatusResp& out_response, const thrift_cli::TOperationHandle& in_handle,
                    bool in_count)
        {
            // Comes before the lock, since it takes the same mutex itself and may wait on the
            // stock server. For an operation that is not forwarded it returns at once.
            PollForwarded(in_handle);
            std::lock_guard<std::mutex> lock(m_impl.m_mutex);
            Operation* const operation = FindOperation(in_handle, out_response.status);
            if (nullptr == operation)
            {
                return;
            }
            out_response.status = ServiceSuccess();
            // With m_pollsLeft at 2, two counted polls answer RUNNING and the third gives the
            // outcome. A negative value is not counted down, so it stays RUNNING until something
            // else sets it to zero.
            if (0 != operation->m_pollsLeft)
            {
                if (in_count && (operation->m_pollsLeft > 0))
                {
                    --operation->m_pollsLeft;
                }
                out_response.__set_operationState(thrift_cli::TOperationState::RUNNING_STATE);
                return;
            }
            const ServiceScenario& scenario = operation->m_scenario;
            // A scripted end state, with the scenario's message. An error takes precedence, which
            // is how a cancel also overrides a scripted state.
            if (scenario.m_finalState && !scenario.m_error)
            {
                out_response.__set_operationState(*scenario.m_finalState);
                out_response.__set_errorMessage(scenario.m_message);
                return;
            }
            // The call itself succeeds; the statement's failure is in the operation state, with
            // SQLSTATE, code and message beside it.
            if (scenario.m_error)
            {
                out_response.__set_operationState(thrift_cli::TOperationState::ERROR_STATE);
                out_response.__set_sqlState(scenario.m_sqlState);
                out_response.__set_errorCode(scenario.m_errorCode);
                out_response.__set_errorMessage(scenario.m_message);
                return;
            }
            out_response.__set_operationState(thrift_cli::TOperationState::FINISHED_STATE);
            out_response.__set_hasResultSet(scenario.m_hasResultSet);
            if (!scenario.m_hasResultSet)
            {
                out_response.__set_numModifiedRows(scenario.m_modifiedRows);
            }
        }

        void GetOperationStatus(thrift_cli::TGetOperationStatusResp& out_response,
                                const thrift_cli::TGetOperationStatusReq& in_request) override
        {
            if (Begin(out_response, in_request))
            {
                // This is the client's own poll, the only one that uses up a scripted RUNNING
                // answer.
                Status(out_response, in_request.operationHandle, true);
            }
        }

        void Metadata(thrift_cli::TGetResultSetMetadataResp& out_response, const thrift_cli::TOperationHandle& in_handle)
        {
            // Answers from the scenario whatever state the operation is in. While a forwarded
            // statement still runs, this describes the placeholder and not the final columns.
            std::lock_guard<std::mutex> lock(m_impl.m_mutex);
            Operation* const operation = FindOperation(in_handle, out_response.status);
            if (nullptr == operation)
            {
                return;
            }
            const ServiceScenario& scenario = operation->m_scenario;
            out_response.status = ServiceSuccess();
            out_response.__set_schema(ServiceResultEncoder::Schema(scenario.m_columns));
            switch (scenario.m_format)
            {
            case ServiceResultFormat::Columns:
                out_response.__set_resultFormat(thrift_cli::TSparkRowSetFormat::COLUMN_BASED_SET);
                break;
            case ServiceResultFormat::Rows:
                out_response.__set_resultFormat(thrift_cli::TSparkRowSetFormat::ROW_BASED_SET);
                break;
            case ServiceResultFormat::ArrowBatches:
            case ServiceResultFormat::ResultLinks:
                // Batches and links differ only in the announced format. Both carry the
                // compression flag and the schema here, since the batches sent inline come without
                // one.
                out_response.__set_resultFormat(ServiceResultFormat::ArrowBatches == scenario.m_format
                                                    ? thrift_cli::TSparkRowSetFormat::ARROW_BASED_SET
                                                    : thrift_cli::TSparkRowSetFormat::URL_BASED_SET);
                out_response.__set_lz4Compressed(scenario.m_lz4);
                out_response.__set_arrowSchema(ServiceResultEncoder::ArrowSchema(scenario));
                break;
            }
            // Set only when true, so for ordinary statements the field is missing from the reply.
            if (scenario.m_staging)
            {
                out_response.__set_isStagingOperation(true);
            }
        }

        void GetResultSetMetadata(thrift_cli::TGetResultSetMetadataResp& out_response,
                                  const thrift_cli::TGetResultSetMetadataReq& in_request) override
        {
            if (Begin(out_response, in_request))
            {
                Metadata(out_response, in_request.operationHandle);
            }
        }

        void Fetch(thrift_cli::TFetchResultsResp& out_response, const thrift_cli::TFetchResultsReq& in_request)
        {
            // One lock covers the whole page, so two fetches of the same operation cannot hand out
            // the same rows or lose a step of the position.
            std::lock_guard<std::mutex> lock(m_impl.m_mutex);
            Operation* const operation = FindOperation(in_request.operationHandle, out_response.status);
            if (nullptr == operation)
            {
                return;
            }
            const ServiceScenario& scenario = operation->m_scenario;
            const std::size_t total = scenario.m_rows.size();
            // At least one row per page: a maxRows of 0 or less counts as 1. Otherwise the
            // position would not move, and a client fetching until hasMoreRows is false would not
            // come to an end.
            const std::size_t pageRows = static_cast<std::size_t>(std::max<std::int64_t>(in_request.maxRows, 1));
            switch (in_request.orientation)
            {
            case thrift_cli::TFetchOrientation::FETCH_NEXT:
                break;
            // Allowed only by option, as is FETCH_PRIOR. A refusal leaves the position unchanged,
            // so a later FETCH_NEXT goes on where it was.
            case thrift_cli::TFetchOrientation::FETCH_FIRST:
                if (!m_impl.m_options.m_allowFetchFirst)
                {
                    out_response.status = ServiceError("The fetch type FETCH_FIRST is not supported for this resultset", "HY106");
                    return;
                }
                operation->m_position = 0;
                break;
            case thrift_cli::TFetchOrientation::FETCH_PRIOR:
                if (!m_impl.m_options.m_allowFetchPrior)
                {
                    out_response.status = ServiceError("The fetch type FETCH_PRIOR is not supported for this resultset", "HY106");
                    return;
                }
                // One page back from the start of the last page: from 10 with 4 rows per page it
                // goes to 6. From 3 it goes to 0, because the unsigned subtraction would otherwise
                // wrap round to a huge position.
                operation->m_position = (operation->m_lastStart > pageRows) ? operation->m_lastStart - pageRows : 0;
                break;
            default:
                out_response.status = ServiceError("The fetch type is not supported for this resultset", "HY106");
                return;
            }
            out_response.status = ServiceSuccess();
            // The offset can only move back and counts only for links. One at or beyond the
            // position is ignored, so a client that names the next row it expects simply goes on.
            if ((ServiceResultFormat::ResultLinks == scenario.m_format) && in_request.__isset.startRowOffset &&
                (in_request.startRowOffset >= 0) && (static_cast<std::size_t>(in_request.startRowOffset) < operation->m_position))
            {
                // Links asked for again (those answered before expired): from the row named.
                operation->m_position = static_cast<std::size_t>(in_request.startRowOffset);
            }
            thrift_cli::TRowSet rows;
            const std::size_t begin = operation->m_position;
            // With the scripted flag the announced offset is one too high while the rows are the
            // right ones, so a client that checks offsets has something to object to.
            rows.startRowOffset = static_cast<std::int64_t>(begin) + (scenario.m_wrongStartRowOffset ? 1 : 0);
            // An empty page in column form, whatever the scenario's format, with more rows
            // announced. Neither the position nor m_lastStart moves, so the first row is still to
            // come.
            if (operation->m_emptyPagesLeft > 0)
            {
                --operation->m_emptyPagesLeft;
                rows.__set_columns(ServiceResultEncoder::Columns(scenario, begin, begin));
                out_response.__set_results(rows);
                out_response.__set_hasMoreRows(true);
                return;
            }
            // Past the last row begin equals total, so end does too: the page is empty and
            // hasMoreRows is false.
            const std::size_t end = std::min(total, begin + pageRows);
            operation->m_lastStart = begin;
            operation->m_position = end;
            switch (scenario.m_format)
            {
            case ServiceResultFormat::Columns:
                // The scripted width changes the page only, not the description from Metadata, so
                // the two can disagree on the number of columns.
                rows.__set_columns(
                    FitWidth(ServiceResultEncoder::Columns(scenario, begin, end), scenario.m_rowSetWidth));
                break;
            case ServiceResultFormat::Rows:
                rows.rows = ServiceResultEncoder::Rows(scenario, begin, end);
                for (thrift_cli::TRow& row : rows.rows)
                {
                    // In row form the width applies to the values of each row.
                    row.colVals = FitWidth(std::move(row.colVals), scenario.m_rowSetWidth);
                }
                break;
            case ServiceResultFormat::ArrowBatches:
            case ServiceResultFormat::ResultLinks:
            {
                // One page uses up one count, however many links it has, and all links of that
                // page are then marked expired.
                const bool isExpired = operation->m_expiredLinkPagesLeft > 0;
                operation->m_expiredLinkPagesLeft -= isExpired ? 1 : 0;
                ArrowPage(rows, scenario, in_request.operationHandle.operationId.guid, begin, end, isExpired);
                break;
            }
            }
            out_response.__set_results(rows);
            out_response.__set_hasMoreRows(end < total);
        }

        /// The columns of a page (or values of a row) cut or widened to the scripted width.
        template <typename TItem>
        static std::vector<TItem> FitWidth(std::vector<TItem> in_items, const std::optional<std::size_t>& in_width)
        {
            // Without a width the items pass unchanged. A larger width repeats the last item:
            // three columns at width 5 give a, b, c, c, c, and at width 2 give a, b. An empty list
            // is widened with default items.
            if (!in_width)
            {
                return in_items;
            }
            const TItem last = in_items.empty() ? TItem() : in_items.back();
            in_items.resize(*in_width, last);
            return in_items;
        }

        /// Arrow batches, or links to them on the file endpoint (under the server's lock).
        void ArrowPage(thrift_cli::TRowSet& io_rows, const ServiceScenario& in_scenario, const std::string& in_operation,
                       std::size_t in_begin, std::size_t in_end, bool in_isExpired)
        {
            // No batch size means one batch for the whole page. The step is kept at 1 or more,
            // since a step of 0 would not advance the loop. With rows 0 to 10 and 4 per batch, the
            // batches are 0-4, 4-8 and 8-10.
            const std::size_t step = (0 == in_scenario.m_rowsPerBatch) ? std::max<std::size_t>(in_end - in_begin, 1)
                                                                       : in_scenario.m_rowsPerBatch;
            std::vector<thrift_cli::TSparkArrowBatch> batches;
            std::vector<thrift_cli::TSparkArrowResultLink> links;
            for (std::size_t from = in_begin; from < in_end; from += step)
            {
                const std::size_t to = std::min(in_end, from + step);
                if (ServiceResultFormat::ArrowBatches == in_scenario.m_format)
                {
                    const std::string bytes = ServiceResultEncoder::ArrowBatch(in_scenario, from, to, in_scenario.m_lz4);
                    thrift_cli::TSparkArrowBatch batch;
                    batch.batch = bytes;
                    batch.rowCount = static_cast<std::int64_t>(to - from);
                    batches.push_back(batch);
                    continue;
                }
                // A result file is a whole Arrow IPC stream: its own schema, then the batch.
                const std::string plain = ServiceResultEncoder::ArrowStream(in_scenario, from, to);
                // The path is made of the operation's guid and the first row, so links asked for
                // again from the same row get the same path and the file is written anew. Files
                // stay in m_files after their operation is closed.
                const std::string path = "/results/" + ServiceHex(in_operation) + "/" + std::to_string(from);
                m_impl.m_files[path] = in_scenario.m_lz4 ? ServiceResultEncoder::Lz4Frame(plain) : plain;
                thrift_cli::TSparkArrowResultLink link;
                link.fileLink = std::string(m_impl.m_options.m_httpTls ? "https" : "http") + "://127.0.0.1:" +
                                std::to_string(m_impl.m_httpPort) + path;
                // An expired link still names a file that can be fetched: the client must not.
                link.expiryTime = in_isExpired ? 1000 : in_scenario.m_linkExpiry;
                // Offset and count refer to the whole result, not to the page, so the client can
                // put files it downloads in any order back into place.
                link.startRowOffset = static_cast<std::int64_t>(from);
                link.rowCount = static_cast<std::int64_t>(to - from);
                // The size of the file's content: of the stream, not of its LZ4 frame.
                link.bytesNum = static_cast<std::int64_t>(plain.size());
                links.push_back(link);
            }
            // The list is set even when the page has no rows, so the client finds an empty list
            // and not a missing field.
            if (ServiceResultFormat::ArrowBatches == in_scenario.m_format)
            {
                io_rows.__set_arrowBatches(batches);
            }
            else
            {
                io_rows.__set_resultLinks(links);
            }
        }

        void FetchResults(thrift_cli::TFetchResultsResp& out_response, const thrift_cli::TFetchResultsReq& in_request) override
        {
            if (Begin(out_response, in_request))
            {
                Fetch(out_response, in_request);
            }
        }

        // Ends the stock operation first, if there is one, then forgets the service's own. For a
        // statement still being started there is nothing to close yet; erasing the entry makes
        // FinishForwardStart close the stock operation when it appears.
        void CloseOperation(thrift_cli::TCloseOperationResp& out_response,
                            const thrift_cli::TCloseOperationReq& in_request) override
        {
            if (!Begin(out_response, in_request))
            {
                return;
            }
            // Taken and not just read, so a cancel arriving at the same time cannot act on the
            // same stock operation.
            std::optional<std::pair<std::string, thrift_cli::TOperationHandle>> forwarded =
                Forwarded(in_request.operationHandle, true);
            if (!forwarded)
            {
                // Nothing is running, but an earlier cancel may have kept its stock operation for
                // this close. It is reset in the same step, so it is closed only once.
                std::lock_guard<std::mutex> lock(m_impl.m_mutex);
                const auto found = m_impl.m_operations.find(in_request.operationHandle.operationId.guid);
                if ((found != m_impl.m_operations.end()) && found->second.m_cancelledForward)
                {
                    forwarded.emplace(found->second.m_forwardedSession, *found->second.m_cancelledForward);
                    found->second.m_cancelledForward.reset();
                }
            }
            if (forwarded)
            {
                m_impl.m_forwarder->Close(forwarded->first, forwarded->second);
            }
            // The lock is taken only now, as the close above may wait on the stock server. The
            // operation is looked up afresh, and an unknown handle gets the stock error.
            std::lock_guard<std::mutex> lock(m_impl.m_mutex);
            if (nullptr != FindOperation(in_request.operationHandle, out_response.status))
            {
                m_impl.m_operations.erase(in_request.operationHandle.operationId.guid);
                out_response.status = ServiceSuccess();
            }
        }

        // Turns the operation into a failed one: further polls give ERROR with "Operation
        // canceled", and the handle stays valid until it is closed. This also happens to an
        // operation that had already finished.
        void CancelOperation(thrift_cli::TCancelOperationResp& out_response,
                             const thrift_cli::TCancelOperationReq& in_request) override
        {
            if (!Begin(out_response, in_request))
            {
                return;
            }
            // Taking the stock operation out keeps a concurrent poll from replacing the cancel
            // with a result.
            const auto forwarded = Forwarded(in_request.operationHandle, true);
            if (forwarded)
            {
                m_impl.m_forwarder->Cancel(forwarded->first, forwarded->second);
            }
            std::lock_guard<std::mutex> lock(m_impl.m_mutex);
            if (Operation* const operation = FindOperation(in_request.operationHandle, out_response.status))
            {
                if (forwarded)
                {
                    // Kept for CloseOperation, which closes the stock operation later; without
                    // this its handle would be lost here.
                    operation->m_cancelledForward = forwarded->second;
                }
                // A stock operation still being started is cancelled once it is known.
                operation->m_isCancelled = true;
                operation->m_scenario.m_error = true;
                operation->m_scenario.m_message = "Operation canceled";
                // Ends the RUNNING answers, scripted or forwarded, so the very next poll reports
                // the cancel.
                operation->m_pollsLeft = 0;
                out_response.status = ServiceSuccess();
            }
        }

        /// A catalog call: answered from the model as an operation.
        template <typename TResponse, typename TRequest>
        void Catalog(TResponse& out_response, const TRequest& in_request, thrift_cli::TOperationType::type in_type,
                     const std::function<ServiceScenario(const ServiceCatalogModel&)>& in_answer,
                     const std::function<ServiceScenario(ServiceForwarder&, const std::string&)>& in_forward = {})
        {
            // The common path of the catalog calls: one function answers from the model, the other
            // from the stock server, and the resulting scenario is started as an operation the
            // client fetches from as usual.
            if (!Begin(out_response, in_request) || !CheckSession(in_request.sessionHandle, out_response.status))
            {
                return;
            }
            ServiceScenario scenario;
            // Both a forwarder and a forwarding function are needed. Primary keys and cross
            // references pass none, so they are answered from the model even in forwarding mode.
            if (m_impl.m_forwarder && in_forward)
            {
                // Runs without the lock because it waits on the stock server. The model's settings
                // for polls, format and direct parts do not apply to this branch.
                scenario = Forward([&] { return in_forward(*m_impl.m_forwarder, in_request.sessionHandle.sessionId.guid); });
            }
            else
            {
                // The model is read under the lock, since the test or a table-defining statement
                // may change it at the same time.
                std::lock_guard<std::mutex> lock(m_impl.m_mutex);
                scenario = in_answer(m_impl.m_catalog);
                scenario.m_runningPolls = m_impl.m_catalog.m_catalogRunningPolls;
                scenario.m_format = m_impl.m_catalog.m_catalogFormat;
                scenario.m_directParts = m_impl.m_catalog.m_catalogDirectParts;
            }
            // An error refuses the call itself and registers no operation, unlike a statement
            // whose error is kept for the poll.
            if (scenario.m_error)
            {
                out_response.status = ServiceError(scenario.m_message, scenario.m_sqlState, scenario.m_errorCode);
                return;
            }
            StartOperation(out_response, scenario, in_type,
                           in_request.__isset.getDirectResults ? &in_request.getDirectResults : nullptr);
        }

        /// A forwarded call's scenario; a failure to reach the stock server becomes an error.
        template <typename TCall>
        static ServiceScenario Forward(TCall&& in_call)
        {
            try
            {
                return in_call();
            }
            catch (const std::exception& e)
            {
                return ForwardFailure(e);
            }
        }

        static ServiceScenario ForwardFailure(const std::exception& in_failure)
        {
            // Used for starts, polls and catalog calls alike. The SQLSTATE is the standard one for
            // a communication link failure, so the client sees a lost server and not a faulty
            // statement. There is no result set, so nothing can be fetched from it.
            ServiceScenario failed;
            failed.m_hasResultSet = false;
            failed.m_error = true;
            failed.m_sqlState = "08S01";
            failed.m_message = std::string("The forwarded server failed: ") + in_failure.what();
            return failed;
        }

        // The lambdas here and in the calls below may hold the request by reference because
        // Catalog runs one of them before it returns. Only one is called: the second when
        // forwarding, otherwise the first.
        void GetCatalogs(thrift_cli::TGetCatalogsResp& out_response, const thrift_cli::TGetCatalogsReq& in_request) override
        {
            Catalog(out_response, in_request, thrift_cli::TOperationType::GET_CATALOGS,
                    [](const ServiceCatalogModel& in_model) { return ServiceCatalogStatements::Catalogs(in_model); },
                    [&](ServiceForwarder& io_forwarder, const std::string& in_id) { return io_forwarder.GetCatalogs(in_id, in_request); });
        }

        void GetSchemas(thrift_cli::TGetSchemasResp& out_response, const thrift_cli::TGetSchemasReq& in_request) override
        {
            Catalog(out_response, in_request, thrift_cli::TOperationType::GET_SCHEMAS, [&](const ServiceCatalogModel& in_model) {
                return ServiceCatalogStatements::Schemas(in_model, in_request.catalogName, in_request.schemaName);
            }, [&](ServiceForwarder& io_forwarder, const std::string& in_id) { return io_forwarder.GetSchemas(in_id, in_request); });
        }

        void GetTables(thrift_cli::TGetTablesResp& out_response, const thrift_cli::TGetTablesReq& in_request) override
        {
            Catalog(out_response, in_request, thrift_cli::TOperationType::GET_TABLES, [&](const ServiceCatalogModel& in_model) {
                return ServiceCatalogStatements::Tables(in_model, in_request.catalogName, in_request.schemaName,
                                                        in_request.tableName, in_request.tableTypes);
            }, [&](ServiceForwarder& io_forwarder, const std::string& in_id) { return io_forwarder.GetTables(in_id, in_request); });
        }

        void GetColumns(thrift_cli::TGetColumnsResp& out_response, const thrift_cli::TGetColumnsReq& in_request) override
        {
            Catalog(out_response, in_request, thrift_cli::TOperationType::GET_COLUMNS, [&](const ServiceCatalogModel& in_model) {
                return ServiceCatalogStatements::Columns(in_model, in_request.catalogName, in_request.schemaName,
                                                         in_request.tableName, in_request.columnName);
            }, [&](ServiceForwarder& io_forwarder, const std::string& in_id) { return io_forwarder.GetColumns(in_id, in_request); });
        }

        // Has no forwarding function, so the stock server is not asked. The handle carries the
        // operation type UNKNOWN, as it does for GetCrossReference.
        void GetPrimaryKeys(thrift_cli::TGetPrimaryKeysResp& out_response,
                            const thrift_cli::TGetPrimaryKeysReq& in_request) override
        {
            Catalog(out_response, in_request, thrift_cli::TOperationType::UNKNOWN, [&](const ServiceCatalogModel& in_model) {
                return ServiceCatalogStatements::PrimaryKeys(in_model, in_request.catalogName, in_request.schemaName,
                                                             in_request.tableName);
            });
        }

        void GetCrossReference(thrift_cli::TGetCrossReferenceResp& out_response,
                               const thrift_cli::TGetCrossReferenceReq& in_request) override
        {
            Catalog(out_response, in_request, thrift_cli::TOperationType::UNKNOWN, [&](const ServiceCatalogModel& in_model) {
                return ServiceCatalogStatements::CrossReference(in_model, in_request.parentCatalogName,
                                                                in_request.parentSchemaName, in_request.parentTableName,
                                                                in_request.foreignCatalogName, in_request.foreignSchemaName,
                                                                in_request.foreignTableName);
            });
        }

        // Calls the service's clients do not use: recorded and answered empty.
#define KELVO_SERVICE_EMPTY_CALL(NAME)                                                                      \
    void NAME(thrift_cli::T##NAME##Resp&, const thrift_cli::T##NAME##Req& in_request) override             \
    {                                                                                                        \
        m_impl.Record(m_context, in_request);                                                                \
    }
        // These go straight to Record and skip Begin, so an InvalidHandle fault scripted for one
        // of them has no effect and the response keeps its default values. They still count as
        // calls, and gates and the other faults apply to them.
        KELVO_SERVICE_EMPTY_CALL(Compile)
        KELVO_SERVICE_EMPTY_CALL(GetTypeInfo)
        KELVO_SERVICE_EMPTY_CALL(GetTableTypes)
        KELVO_SERVICE_EMPTY_CALL(GetFunctions)
        KELVO_SERVICE_EMPTY_CALL(CloseImpalaOperation)
        KELVO_SERVICE_EMPTY_CALL(GetDelegationToken)
        KELVO_SERVICE_EMPTY_CALL(CancelDelegationToken)
        KELVO_SERVICE_EMPTY_CALL(RenewDelegationToken)
        KELVO_SERVICE_EMPTY_CALL(GetQueryId)
        KELVO_SERVICE_EMPTY_CALL(SetClientInfo)
        KELVO_SERVICE_EMPTY_CALL(GetLog)
#undef KELVO_SERVICE_EMPTY_CALL

    private:
        // All lasting state lives behind this reference, so a new handler for the next HTTP
        // request carries on with the same sessions and operations.
        Impl& m_impl;
        ServiceCallContext& m_context;
    };

    // Connections -----------------------------------------------------------------------------

    void ServiceTestServer::Impl::ServeConnection(int in_fd)
    {
        // A connection accepted while the server pauses is served once it runs again.
        HoldWhilePausing();
        // One context for the whole connection, shared with the handler by reference: ServeMessage
        // fills it before a call and the handler reads it during the call.
        ServiceCallContext context;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            // Sockets and HTTP draw from the same counter, so a number in a recorded request names
            // one connection of the whole server.
            context.m_connection = ++m_connections;
        }
        ServiceOneCallProcessor processor(std::make_shared<Handler>(*this, context));
        // Passed to the transports, so that a read waiting for the client also ends when the
        // listener stops.
        const ServiceWaiter waiter = [this](int in_waited) { return m_listener->Wait(in_waited); };
        auto socket = std::make_shared<ServiceSocketTransport>(in_fd, waiter);
        // Declared before the transport and therefore destroyed after it, as the SASL transport
        // works on this connection object.
        std::unique_ptr<SaslServerConnection> sasl;
        std::shared_ptr<TTransport> transport;
        switch (m_options.m_transport)
        {
        case ServiceTransportKind::Tcp:
            transport = std::make_shared<TBufferedTransport>(socket);
            break;
        case ServiceTransportKind::Sasl:
        {
            SaslServerConnection::Settings settings;
            settings.m_service = m_options.m_saslService;
            settings.m_host = m_options.m_saslHost;
            settings.m_user = m_options.m_user;
            settings.m_password = m_options.m_password;
            settings.m_acceptAnyPassword = m_options.m_acceptAnyPassword;
            // Points into the deque and stays valid while other connections add their records. The
            // server's mutex is handed over together with the record, since SaslRecords copies the
            // records under that lock.
            SaslServerRecord* record = nullptr;
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                record = &m_saslRecords.emplace_back();
            }
            sasl = std::make_unique<SaslServerConnection>(
                settings, [socket](std::string& out_bytes, std::size_t in_length) { return socket->ReadExact(out_bytes, in_length); },
                [this, socket](const std::string& in_bytes) {
                    // A hand-shake is answered no more than a call while the server pauses.
                    HoldWhilePausing();
                    return socket->SendAll(in_bytes);
                },
                m_mutex, *record);
            // A failed negotiation leaves the transport null. The serving loop is then skipped,
            // and the connection is just counted and ended, as after a failed TLS handshake.
            if (sasl->Negotiate())
            {
                transport = std::make_shared<ServiceSaslTransport>(*sasl);
            }
            break;
        }
        case ServiceTransportKind::Tls:
        {
            auto tls = std::make_shared<ServiceTlsTransport>(m_tls, in_fd, waiter);
            if (tls->Handshake())
            {
                transport = std::make_shared<TBufferedTransport>(tls);
            }
            break;
        }
        // Listed so that the switch names every transport. The listener that calls this method is
        // made only for the other ones.
        case ServiceTransportKind::Http:
        case ServiceTransportKind::Https:
            break;
        }
        if (transport)
        {
            // Only the input goes through the recorder; replies are written to the transport
            // directly. The same transport serves both directions.
            auto recorder = std::make_shared<ServiceRecordingTransport>(transport);
            TBinaryProtocol input(recorder);
            TBinaryProtocol output(transport);
            try
            {
                // Ends when ServeMessage answers false for a dropped call. Other ends come as
                // exceptions, among them the one a ServerError fault throws on purpose.
                while (ServeMessage(processor, context, *recorder, input, output))
                {
                }
            }
            catch (const apache::thrift::TException&)
            {
                // The client closed, sent what does not decode, or the server stopped.
            }
        }
        // Reached with or without a working transport, so failed handshakes count as closed
        // connections too. It comes before the shutdown below: sessions that close with the
        // connection are gone before the client can notice the close.
        EndConnection(context.m_connection);
        if (context.m_isPausedAfterClose)
        {
            // The client sees the close, and the journal says the pause holds every call
            // from now on.
            ::shutdown(in_fd, SHUT_RDWR);
            std::lock_guard<std::mutex> lock(m_mutex);
            JournalLine("Paused");
        }
    }

    LoopbackHttpServer::Reply ServiceTestServer::Impl::ServeService(const HttpRecordedRequest& in_request)
    {
        // rfind with position 0 tests the start of the header. Only the scheme is looked at; user
        // and password are not compared. A refused request is neither counted nor recorded.
        if (m_options.m_httpRequireBasic && (0 != in_request.Header("Authorization").rfind("Basic ", 0)))
        {
            return {HttpLengthResponse("", "401 Unauthorized", "WWW-Authenticate: Basic realm=\"service\"\r\n"), false};
        }
        std::string gateHeaders;
        if (m_options.m_httpGate)
        {
            // The gate either supplies a finished reply, which refuses the request before it
            // becomes a call, or lets it pass with headers (a new cookie, for instance) to add to
            // the reply.
            ServiceHttpGateResult gate = m_options.m_httpGate(in_request);
            if (gate.m_reply)
            {
                return {*gate.m_reply, false};
            }
            gateHeaders = gate.m_headers;
        }
        // A context and a handler for this request alone. What must last between requests is the
        // connection number, found by thread below, and the state in the Impl.
        ServiceCallContext context;
        {
            // Each HTTP connection is served on a thread of its own, joined only at the stop.
            std::lock_guard<std::mutex> lock(m_mutex);
            // The first request on a thread draws a new number and stores it; later ones find it.
            // Sessions are thus noted under the right connection although each request starts
            // afresh.
            const auto known = m_httpConnections.find(std::this_thread::get_id());
            context.m_connection = (known != m_httpConnections.end())
                                       ? known->second
                                       : (m_httpConnections[std::this_thread::get_id()] = ++m_connections);
        }
        ServiceOneCallProcessor processor(std::make_shared<Handler>(*this, context));
        auto input = std::make_shared<TMemoryBuffer>();
        // COPY gives the buffer its own bytes, so the constness cast away here only satisfies the
        // signature and the recorded request is not written to.
        input->resetBuffer(reinterpret_cast<std::uint8_t*>(const_cast<char*>(in_request.m_body.data())),
                           static_cast<std::uint32_t>(in_request.m_body.size()), TMemoryBuffer::COPY);
        auto output = std::make_shared<TMemoryBuffer>();
        auto recorder = std::make_shared<ServiceRecordingTransport>(input);
        TBinaryProtocol inputProtocol(recorder);
        TBinaryProtocol outputProtocol(output);
        bool keep = false;
        try
        {
            keep = ServeMessage(processor, context, *recorder, inputProtocol, outputProtocol);
        }
        catch (const apache::thrift::TException& exception)
        {
            // Here a thrown fault becomes a visible answer: status 500 with the fault's text in a
            // header. The flag set to true closes the connection after the reply.
            return {HttpLengthResponse("", "500 Internal Server Error",
                                       "X-ThriftServer-Error-Message: " + std::string(exception.what()) + "\r\n"),
                    true};
        }
        const std::string body = output->getBufferAsString();
        const std::string headers = "Content-Type: application/x-thrift\r\n" +
                                    (m_options.m_httpSetCookie.empty() ? std::string()
                                                                       : "Set-Cookie: " + m_options.m_httpSetCookie + "\r\n") +
                                    gateHeaders;
        // A fault that cuts its reply short has left bytes in the output, and they go out as a
        // formally complete HTTP response. If nothing was written, the connection closes without
        // any response.
        if (!keep)
        {
            // A dropped call: what was written (possibly a truncated reply) and the close.
            return {body.empty() ? std::string() : HttpLengthResponse(body, "200 OK", headers), true};
        }
        return {HttpLengthResponse(body, "200 OK", headers), false};
    }

    LoopbackHttpServer::Reply ServiceTestServer::Impl::ServeTelemetry(const std::string& in_method, const std::string& in_path,
                                                                       const HttpRecordedRequest& in_request)
    {
        // Two routes: a GET below the feature-flag prefix, whatever follows it, and a POST to
        // exactly the telemetry path. For anything else the empty reply tells ServeHttp to try its
        // other routes.
        const bool isFlag = ("GET" == in_method) && (0 == in_path.rfind("/api/2.0/connector-service/feature-flags/", 0));
        const bool isPost = ("POST" == in_method) && ("/telemetry-ext" == in_path);
        if (!isFlag && !isPost)
        {
            return {};
        }
        // The number of entries in "protoLogs". A body that does not parse, is not an object or
        // has no such array counts as 0 records and is still answered.
        std::size_t records = 0;
        if (isPost)
        {
            rapidjson::Document document;
            document.Parse(in_request.m_body.c_str(), in_request.m_body.size());
            if (!document.HasParseError() && document.IsObject() && document.HasMember("protoLogs") &&
                document["protoLogs"].IsArray())
            {
                records = document["protoLogs"].Size();
            }
        }
        const std::string method = isFlag ? "FeatureFlags" : "TelemetryPost";
        std::lock_guard<std::mutex> lock(m_mutex);
        // Counted apart from the Thrift calls, from 1 for each of the two journal names, so faults
        // and gates cannot be scripted against these.
        const int call = ++m_telemetryCalls[method];
        // Written before the answer is chosen, so a post refused by the scripted status is in the
        // journal as well. The Authorization header is included and is an empty string if the
        // request had none.
        if (!m_options.m_journalFile.empty())
        {
            rapidjson::StringBuffer text;
            rapidjson::Writer<rapidjson::StringBuffer> writer(text);
            writer.StartObject();
            writer.Key("method");
            writer.String(method.c_str());
            writer.Key("call");
            writer.Int(call);
            const std::string authorization = in_request.Header("Authorization");
            writer.Key("authorization");
            writer.String(authorization.c_str(), static_cast<rapidjson::SizeType>(authorization.size()));
            if (isPost)
            {
                writer.Key("records");
                writer.Uint64(records);
                writer.Key("body");
                writer.String(in_request.m_body.c_str(), static_cast<rapidjson::SizeType>(in_request.m_body.size()));
            }
            writer.EndObject();
            std::ofstream(m_options.m_journalFile, std::ios::binary | std::ios::app) << text.GetString() << "\n";
        }
        if (isFlag)
        {
            return {HttpLengthResponse(m_options.m_featureFlagsAnswer, "200 OK", "Content-Type: application/json\r\n"), false};
        }
        // A scripted status other than 200 refuses the post with an empty body; 503, for example,
        // gives the status line "503 Telemetry Refused".
        if (200 != m_options.m_telemetryStatus)
        {
            return {HttpLengthResponse("", std::to_string(m_options.m_telemetryStatus) + " Telemetry Refused"), false};
        }
        // Reports every record as taken: three entries in "protoLogs" are answered with
        // {"numProtoSuccess":3}.
        return {HttpLengthResponse("{\"numProtoSuccess\":" + std::to_string(records) + "}", "200 OK",
                                   "Content-Type: application/json\r\n"),
                false};
    }

    LoopbackHttpServer::Reply ServiceTestServer::Impl::ServeHttp(const HttpRecordedRequest& in_request)
    {
        // The method ends at the first space and the path at the last. In "GET /a HTTP/1.1" these
        // are at 3 and 6, so the path starts at 4 and has 6 - 3 - 1 = 2 characters. A query string
        // stays part of the path and must match too.
        const std::size_t space = in_request.m_requestLine.find(' ');
        const std::string method = in_request.m_requestLine.substr(0, space);
        const std::string path =
            in_request.m_requestLine.substr(space + 1, in_request.m_requestLine.rfind(' ') - space - 1);
        // Checked first, so the service path wins over the other routes. With a socket transport
        // this side does not serve Thrift calls, even on that path.
        if (IsHttp(m_options.m_transport) && (path == m_options.m_httpPath) && ("POST" == method))
        {
            return ServeService(in_request);
        }
        // The telemetry routes exist only if the test has set an answer for the feature flags;
        // otherwise they end in the 404 below. ServeTelemetry takes the mutex itself, so this has
        // to come before the lock.
        if (!m_options.m_featureFlagsAnswer.empty())
        {
            LoopbackHttpServer::Reply telemetry = ServeTelemetry(method, path, in_request);
            if (!telemetry.m_bytes.empty())
            {
                return telemetry;
            }
        }
        std::lock_guard<std::mutex> lock(m_mutex);
        // Result files by their exact path. The method is not checked, and a file can be fetched
        // as often as wanted, even after its link's announced expiry.
        const auto file = m_files.find(path);
        if (file != m_files.end())
        {
            return {HttpLengthResponse(file->second, "200 OK", "Content-Type: application/octet-stream\r\n"), false};
        }
        if ("/status/json/" == path)
        {
            // Lists the services as a JSON array, putting a comma before each one but the first.
            // With none set the answer is {"services":[]}.
            std::string services;
            for (const StatusService& service : m_statusServices)
            {
                services += std::string(services.empty() ? "" : ",") + "{\"connection_host\":\"" + service.m_connectionHost +
                            "\",\"connection_address\":\"" + service.m_connectionAddress +
                            "\",\"port\":" + std::to_string(service.m_port) + ",\"status\":" + std::to_string(service.m_status) +
                            "}";
            }
            return {HttpLengthResponse("{\"services\":[" + services + "]}", "200 OK", "Content-Type: application/json\r\n"),
                    false};
        }
        if ("/v1/authentication/refresh" == path)
        {
            // Refused when the test has set no token, or when the body does not contain the text
            // "currentToken" in quotes. The token the client sends is not compared with anything.
            if (m_refreshToken.empty() || (std::string::npos == in_request.m_body.find("\"currentToken\"")))
            {
                return {HttpLengthResponse("{\"code\":\"NotAuthenticated\"}", "401 Unauthorized"), false};
            }
            return {HttpLengthResponse("{\"token\":\"" + m_refreshToken + "\"}", "200 OK",
                                       "Content-Type: application/json\r\n"),
                    false};
        }
        return {HttpLengthResponse("not found", "404 Not Found"), false};
    }

    // The public face ---------------------------------------------------------------------------

    ServiceTestServer::ServiceTestServer(Options in_options) : m_impl(std::make_unique<Impl>(std::move(in_options)))
    {
    }

    // Defaulted here and not in the class, because destroying the unique_ptr needs the complete
    // Impl type. The Impl's destructor stops the server.
    ServiceTestServer::~ServiceTestServer() = default;

    // Usable after Stop as well, because the number is kept apart from the listener. With an HTTP
    // transport it equals HttpPort.
    std::uint16_t ServiceTestServer::Port() const
    {
        return m_impl->m_port;
    }

    std::uint16_t ServiceTestServer::HttpPort() const
    {
        return m_impl->m_httpPort;
    }

    // Valid only until Stop, which destroys the HTTP server, so the reference must not be kept
    // beyond that.
    LoopbackHttpServer& ServiceTestServer::Http()
    {
        return *m_impl->m_http;
    }

    void ServiceTestServer::Stop()
    {
        m_impl->Stop();
    }

    void ServiceTestServer::AddScenario(ServiceScenario in_scenario)
    {
        // A pattern that does not compile fails here, in the test, not later in a reply.
        (void)std::regex(in_scenario.m_pattern, std::regex::ECMAScript | std::regex::icase);
        // Compiled before the lock is taken, so a pattern that throws leaves both vectors
        // untouched and a slow one holds up no call.
        boost::regex pattern = ServicePattern(in_scenario.m_pattern);
        std::lock_guard<std::mutex> lock(m_impl->m_mutex);
        // Both vectors grow in one lock scope, which keeps a scenario and its pattern at the same
        // index for ExecuteStatement.
        m_impl->m_scenarios.push_back(std::move(in_scenario));
        m_impl->m_scenarioPatterns.push_back(std::move(pattern));
    }

    void ServiceTestServer::AddFault(ServiceFault in_fault)
    {
        std::lock_guard<std::mutex> lock(m_impl->m_mutex);
        // Has to be added before its call arrives: ServeMessage looks up faults once, when it
        // counts the call.
        m_impl->m_faults.push_back(std::move(in_fault));
    }

    std::shared_ptr<ServiceGate> ServiceTestServer::AddGate(const std::string& in_method, int in_callNumber)
    {
        // The gate is shared between the test and the server, so it remains usable for the test
        // after the server is gone.
        auto gate = std::make_shared<ServiceGate>();
        std::lock_guard<std::mutex> lock(m_impl->m_mutex);
        // A gate added after Stop began would not be among those Stop opens, so it starts open and
        // holds nothing.
        if (m_impl->m_stopping)
        {
            gate->Open();
        }
        // A second gate for the same method and number takes the place of the first, and calls
        // from then on see only the new one.
        m_impl->m_gates[{in_method, in_callNumber}] = gate;
        return gate;
    }

    void ServiceTestServer::EndPause()
    {
        // Wakes the connections and calls held by the pause, which then go on to be counted and
        // served as usual. Without a pause this changes nothing.
        std::lock_guard<std::mutex> lock(m_impl->m_mutex);
        m_impl->m_isPausing = false;
        m_impl->m_changed.notify_all();
    }

    void ServiceTestServer::SetCatalog(ServiceCatalogModel in_model)
    {
        std::lock_guard<std::mutex> lock(m_impl->m_mutex);
        // Replaces the whole model, including tables that statements have added to the former one.
        m_impl->m_catalog = std::move(in_model);
    }

    void ServiceTestServer::SetStatusServices(std::vector<StatusService> in_services)
    {
        std::lock_guard<std::mutex> lock(m_impl->m_mutex);
        m_impl->m_statusServices = std::move(in_services);
    }

    void ServiceTestServer::SetRefreshToken(std::string in_token)
    {
        std::lock_guard<std::mutex> lock(m_impl->m_mutex);
        // An empty token switches the refresh route back to answering 401.
        m_impl->m_refreshToken = std::move(in_token);
    }

    std::vector<ServiceRequestRecord> ServiceTestServer::Requests() const
    {
        // Returns a copy, so the test can go through it while connections record further requests.
        std::lock_guard<std::mutex> lock(m_impl->m_mutex);
        return m_impl->m_requests;
    }

    std::vector<ServiceRequestRecord> ServiceTestServer::Requests(const std::string& in_method) const
    {
        std::vector<ServiceRequestRecord> selected;
        // Takes no lock itself, since Requests() does and the mutex is not recursive. The records
        // come from that copy and not from the server, so moving them out is fine.
        for (ServiceRequestRecord& record : Requests())
        {
            if (record.m_method == in_method)
            {
                selected.push_back(std::move(record));
            }
        }
        return selected;
    }

    void ServiceTestServer::WaitForRequests(std::size_t in_count) const
    {
        std::unique_lock<std::mutex> lock(m_impl->m_mutex);
        // Counts requests of all methods since the start, not from this call on, and has no time
        // limit: a count that is not reached blocks the test.
        m_impl->m_changed.wait(lock, [&] { return m_impl->m_requests.size() >= in_count; });
    }

    void ServiceTestServer::WaitForClosedConnections(int in_count) const
    {
        std::unique_lock<std::mutex> lock(m_impl->m_mutex);
        // Counts connections of the socket transports, which end in EndConnection; waiting for an
        // HTTP connection to close would not return. There is no time limit here either.
        m_impl->m_changed.wait(lock, [&] { return m_impl->m_closedConnections >= in_count; });
    }

    std::vector<SaslServerRecord> ServiceTestServer::SaslRecords() const
    {
        std::lock_guard<std::mutex> lock(m_impl->m_mutex);
        // Copied under the lock that the SASL connections were given for their records, so a
        // record still being filled is read in a consistent state.
        return std::vector<SaslServerRecord>(m_impl->m_saslRecords.begin(), m_impl->m_saslRecords.end());
    }

    int ServiceTestServer::OpenSessions() const
    {
        std::lock_guard<std::mutex> lock(m_impl->m_mutex);
        // Counts sessions from OpenSession until they are closed, or until their connection ends
        // if the options tie them to it. With the latter, wait for the closed connection first.
        return static_cast<int>(m_impl->m_sessions.size());
    }

    void ServiceTestServer::MakeTlsFiles(TestCertificateAuthority& io_authority, Options& io_options)
    {
        TestCertificateOptions certificate;
        certificate.m_commonName = "localhost";
        certificate.m_dnsNames = {"localhost"};
        certificate.m_ipAddresses = {"127.0.0.1"};
        const TestCertificate issued = io_authority.IssueServer("service", certificate);
        io_options.m_tlsChainFile = issued.m_chainFile;
        io_options.m_tlsKeyFile = issued.m_keyFile;
    }
}
