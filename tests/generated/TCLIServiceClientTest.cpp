// The generated client against a server on the loopback interface: the generated
// processor with a scripted handler, or a raw server that writes scripted replies byte by
// byte. One server thread per test, joined by the test.
#include "WireTestSupport.h"

#include <thrift/TApplicationException.h>
#include <thrift/transport/TServerSocket.h>
#include <thrift/transport/TSocket.h>
#include <thrift/transport/TTransportException.h>

#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

using namespace WireTest;
using namespace apache::thrift::protocol;
using apache::thrift::TApplicationException;
using apache::thrift::transport::TBufferedTransport;
using apache::thrift::transport::TServerSocket;
using apache::thrift::transport::TSocket;
using apache::thrift::transport::TTransport;
using apache::thrift::transport::TTransportException;
namespace cli = apache::hive::service::cli::thrift;

namespace
{
    // Accepts one connection on 127.0.0.1 (a free port) and hands its protocol to the
    // serving function on its own thread; the destructor interrupts and joins it.
    class LoopbackServer
    {
    public:
        using Serve = std::function<void(TProtocol&)>;

        // Port 0 lets the system pick a free port, which is known once listen() has bound the
        // socket. Listening comes before the thread starts, so Port() can be read right after
        // construction, and a client may connect before accept() runs: its connection waits in the
        // queue.
        explicit LoopbackServer(Serve in_serve) : m_socket("127.0.0.1", 0)
        {
            m_socket.listen();
            // The thread keeps this, so the server must stay in place until the destructor has
            // joined. Whatever the serving function captures by reference, such as a processor,
            // must be declared before the server.
            m_thread = std::thread([this, serve = std::move(in_serve)] { Run(serve); });
        }

        // interrupt() makes a pending accept() throw; without it join() would wait forever when no
        // client came. It does not end a connection already accepted: there join() returns once
        // the serving function does, which is why tests declare the ClientConnection after its
        // server, so that it closes first.
        ~LoopbackServer()
        {
            m_socket.interrupt();
            m_thread.join();
            m_socket.close();
        }

        int Port() const { return m_socket.getPort(); }

    private:
        void Run(const Serve& in_serve)
        {
            std::shared_ptr<TTransport> connection;
            try
            {
                connection = m_socket.accept();
            }
            catch (const TTransportException&)
            {
                return;  // interrupted before any client came
            }
            // The buffer holds written bytes back until flush(), so a serving function has to
            // flush each reply.
            auto transport = std::make_shared<TBufferedTransport>(connection);
            TBinaryProtocol protocol(transport);
            try
            {
                // Only a transport exception ends the serving quietly. Another type would leave
                // the thread's function and terminate the whole test program.
                in_serve(protocol);
            }
            catch (const TTransportException&)
            {
                // The client closed its end.
            }
            // Gives a client still waiting for a reply an end of input instead of a read that
            // never returns.
            connection->close();
        }

        TServerSocket m_socket;
        std::thread m_thread;
    };

    // A connected generated client.
    struct ClientConnection
    {
        // m_transport is declared before m_client because the client's protocol is built from it.
        // open() throws when the connection fails, so a constructed object is connected.
        explicit ClientConnection(int in_port)
            : m_transport(std::make_shared<TBufferedTransport>(std::make_shared<TSocket>("127.0.0.1", in_port))),
              m_client(std::make_shared<TBinaryProtocol>(m_transport))
        {
            m_transport->open();
        }
        // Closing the socket is what ends the server's reading: its next read meets the end of
        // input, and the server's thread can be joined.
        ~ClientConnection() { m_transport->close(); }

        std::shared_ptr<TTransport> m_transport;
        cli::TCLIServiceClient m_client;
    };

    // What the header of one call said, as read on the server's side.
    struct CallRecord
    {
        std::string m_name;
        std::int32_t m_sequenceId;
    };

    // The generated processor, noting the name and sequence id of every call it
    // dispatches.
    class RecordingProcessor : public cli::TCLIServiceProcessor
    {
    public:
        RecordingProcessor(std::shared_ptr<cli::TCLIServiceIf> in_handler, std::vector<CallRecord>& io_calls)
            : cli::TCLIServiceProcessor(std::move(in_handler)), m_calls(io_calls)
        {
        }

    protected:
        // At this point the message header has been read and the arguments have not. The call is
        // noted before it is dispatched, so one whose handler throws is recorded too.
        bool dispatchCall(TProtocol* in_input, TProtocol* in_output, const std::string& in_name,
                          std::int32_t in_sequenceId, void* in_context) override
        {
            m_calls.push_back({in_name, in_sequenceId});
            return cli::TCLIServiceProcessor::dispatchCall(in_input, in_output, in_name, in_sequenceId, in_context);
        }

    private:
        // Owned by the test and filled on the server's thread without a lock, so its contents are
        // checked only after the server has been destroyed and its thread joined.
        std::vector<CallRecord>& m_calls;
    };

    // Answers a few calls; ExecuteStatement fails for the statement "fail".
    class ScriptedHandler : public cli::TCLIServiceNull
    {
    public:
        void OpenSession(cli::TOpenSessionResp& out_response, const cli::TOpenSessionReq& in_request) override
        {
            m_lastClientProtocol = in_request.client_protocol;
            out_response.serverProtocolVersion = cli::TProtocolVersion::SPARK_CLI_SERVICE_PROTOCOL_V8;
            // The setter also marks the optional field as present; an optional field that is not
            // marked is left out of the reply.
            out_response.__set_sessionHandle(SessionHandle());
        }

        void ExecuteStatement(cli::TExecuteStatementResp& out_response,
                              const cli::TExecuteStatementReq& in_request) override
        {
            if (in_request.statement == "fail")
            {
                // Thrown before m_lastStatement is assigned, so a refused statement leaves the
                // earlier one in place. The processor turns the exception into a T_EXCEPTION reply
                // that carries this text.
                throw std::runtime_error("statement refused");
            }
            m_lastStatement = in_request.statement;
            out_response.__set_operationHandle(OperationHandle());
        }

        void FetchResults(cli::TFetchResultsResp& out_response, const cli::TFetchResultsReq& in_request) override
        {
            out_response.__set_hasMoreRows(false);
            // Echoes the offset: a request with 40 gets 40 back, one without an offset gets -1, so
            // a field lost on the way shows in the reply. The results are filled in place, hence
            // the presence flag set by hand on the next line.
            out_response.results.startRowOffset = in_request.__isset.startRowOffset ? in_request.startRowOffset : -1;
            out_response.__isset.results = true;
        }

        int m_lastClientProtocol = -1;
        std::string m_lastStatement;
    };

    // process() takes shared pointers, but the protocol lives on the stack of LoopbackServer::Run,
    // so the pointers get empty deleters that leave it alone. One protocol serves as both input
    // and output.
    void ServeWithProcessor(TProtocol& io_protocol, RecordingProcessor& io_processor)
    {
        // Process until the client hangs up (the processor returns false or the read
        // throws at the end of the input).
        while (io_processor.process(std::shared_ptr<TProtocol>(&io_protocol, [](TProtocol*) {}),
                                    std::shared_ptr<TProtocol>(&io_protocol, [](TProtocol*) {}), nullptr))
        {
        }
    }

    // One scripted reply: writes whatever bytes follow the client's call.
    using Reply = std::function<void(TProtocol&)>;

    // Reads each call whole, notes it and writes the next scripted reply.
    void ServeScript(TProtocol& io_protocol, const std::vector<Reply>& in_replies, std::vector<CallRecord>& io_calls)
    {
        // The n-th call gets the n-th reply whatever its name, so a test must make its calls in
        // the order of the script. After the last reply the function returns and the connection is
        // closed.
        for (const auto& reply : in_replies)
        {
            std::string name;
            TMessageType type;
            std::int32_t sequenceId = -1;
            io_protocol.readMessageBegin(name, type, sequenceId);
            // The arguments form a struct that can be skipped by its wire types alone, without
            // knowing the call. They must be consumed whole, or the next header would be read from
            // the middle of them.
            io_protocol.skip(T_STRUCT);
            io_protocol.readMessageEnd();
            io_protocol.getTransport()->readEnd();
            io_calls.push_back({name, sequenceId});
            reply(io_protocol);
            // The message is ended here for every reply, so a Reply begins its message but does
            // not end it. Without the flush below, the bytes would stay in the buffer while client
            // and server each waited for the other.
            io_protocol.writeMessageEnd();
            io_protocol.getTransport()->writeEnd();
            io_protocol.getTransport()->flush();
        }
    }

    // A result struct whose field 0 holds a response: a success status, then whatever
    // in_moreFields writes.
    void WriteResult(TProtocol& io_protocol, const std::function<void(TProtocol&)>& in_moreFields)
    {
        // The binary protocol writes neither struct names nor field names, so the names here only
        // help the reader; the client sees types and ids.
        io_protocol.writeStructBegin("result");
        io_protocol.writeFieldBegin("success", T_STRUCT, 0);
        io_protocol.writeStructBegin("response");
        io_protocol.writeFieldBegin("status", T_STRUCT, 1);
        io_protocol.writeStructBegin("status");
        io_protocol.writeFieldBegin("statusCode", T_I32, 1);
        io_protocol.writeI32(0);
        io_protocol.writeFieldEnd();
        io_protocol.writeFieldStop();
        io_protocol.writeStructEnd();
        io_protocol.writeFieldEnd();
        // The status field is closed and the response still open, so these fields become the
        // response's own, beside status with id 1. WriteInfoResult adds field 2 this way.
        in_moreFields(io_protocol);
        io_protocol.writeFieldStop();
        io_protocol.writeStructEnd();
        io_protocol.writeFieldEnd();
        io_protocol.writeFieldStop();
        io_protocol.writeStructEnd();
    }

    Reply StatusReply(const std::string& in_name, std::int32_t in_sequenceId = 0)
    {
        // Captures copies, because the reply runs later on the server's thread, when the arguments
        // of this function are gone.
        return [=](TProtocol& io_protocol) {
            io_protocol.writeMessageBegin(in_name, T_REPLY, in_sequenceId);
            WriteResult(io_protocol, [](TProtocol&) {});
        };
    }

    // A GetInfo result whose info value holds in_text.
    void WriteInfoResult(TProtocol& io_protocol, const std::string& in_text)
    {
        // Writes no message header: the caller has already begun a message, and this result
        // follows that message's body. Field 2 of the response is a struct whose field 1 is the
        // text.
        WriteResult(io_protocol, [&](TProtocol& p) {
            p.writeFieldBegin("infoValue", T_STRUCT, 2);
            p.writeStructBegin("value");
            p.writeFieldBegin("stringValue", T_STRING, 1);
            p.writeString(in_text);
            p.writeFieldEnd();
            p.writeFieldStop();
            p.writeStructEnd();
            p.writeFieldEnd();
        });
    }

    // Runs a call that should end without a result and returns the exception's text. If nothing is
    // thrown, the fixed text makes the caller's comparison fail readably; other exception types
    // pass through to the test framework.
    std::string MissingResultText(const std::function<void()>& in_call)
    {
        try
        {
            in_call();
        }
        catch (const TApplicationException& e)
        {
            EXPECT_EQ(TApplicationException::MISSING_RESULT, e.getType());
            return e.what();
        }
        return "no exception";
    }
}

TEST(TCLIServiceClient, EveryCallCarriesSequenceIdZeroAndReachesTheHandler)
{
    auto handler = std::make_shared<ScriptedHandler>();
    std::vector<CallRecord> calls;
    RecordingProcessor processor(handler, calls);
    {
        // Leaving this block closes the connection and then joins the server, so the calls and the
        // handler's fields are final when they are checked below.
        LoopbackServer server([&](TProtocol& io_protocol) { ServeWithProcessor(io_protocol, processor); });
        ClientConnection connection(server.Port());
        auto& client = connection.m_client;

        cli::TOpenSessionResp opened;
        // A default request carries HIVE_CLI_SERVICE_PROTOCOL_V8, whose number is 7; the handler
        // keeps it for the check at the end.
        client.OpenSession(opened, cli::TOpenSessionReq());
        EXPECT_EQ(cli::TProtocolVersion::SPARK_CLI_SERVICE_PROTOCOL_V8, opened.serverProtocolVersion);
        EXPECT_TRUE(opened.sessionHandle == SessionHandle());

        cli::TExecuteStatementReq execute;
        execute.sessionHandle = opened.sessionHandle;
        execute.statement = "SELECT 1";
        cli::TExecuteStatementResp executed;
        client.ExecuteStatement(executed, execute);
        EXPECT_TRUE(executed.__isset.operationHandle);

        cli::TGetOperationStatusReq poll;
        poll.operationHandle = executed.operationHandle;
        cli::TGetOperationStatusResp status;
        // ScriptedHandler does not override this call, so the answer comes from TCLIServiceNull.
        // What counts here is that it is recorded as the third call.
        client.GetOperationStatus(status, poll);

        cli::TFetchResultsReq fetch;
        fetch.operationHandle = executed.operationHandle;
        // A plain assignment would not mark the field as set; it would not be sent, and the
        // handler would answer -1.
        fetch.__set_startRowOffset(40);
        cli::TFetchResultsResp fetched;
        // The send and receive halves, called apart, make the same exchange.
        client.send_FetchResults(fetch);
        client.recv_FetchResults(fetched);
        EXPECT_EQ(40, fetched.results.startRowOffset);
        EXPECT_TRUE(fetched.__isset.hasMoreRows);
        client.FetchResults(fetched, fetch);
        EXPECT_EQ(40, fetched.results.startRowOffset);
    }
    // Stops the test on a wrong count, since the loop below indexes a table of exactly five names.
    ASSERT_EQ(5u, calls.size());
    const char* names[] = {"OpenSession", "ExecuteStatement", "GetOperationStatus", "FetchResults", "FetchResults"};
    for (std::size_t i = 0; i < calls.size(); ++i)
    {
        EXPECT_EQ(names[i], calls[i].m_name);
        EXPECT_EQ(0, calls[i].m_sequenceId) << calls[i].m_name;
    }
    EXPECT_EQ(7, handler->m_lastClientProtocol);
    EXPECT_EQ("SELECT 1", handler->m_lastStatement);
}

TEST(TCLIServiceClient, AnExceptionReplyIsRaisedAndTheNextCallStartsClean)
{
    auto handler = std::make_shared<ScriptedHandler>();
    std::vector<CallRecord> calls;
    RecordingProcessor processor(handler, calls);
    LoopbackServer server([&](TProtocol& io_protocol) { ServeWithProcessor(io_protocol, processor); });
    ClientConnection connection(server.Port());

    cli::TExecuteStatementReq execute;
    execute.statement = "fail";
    cli::TExecuteStatementResp executed;
    // A marker that must survive: the client raises the exception reply without reading a response
    // into this object.
    executed.status.__set_errorMessage("untouched");
    try
    {
        connection.m_client.ExecuteStatement(executed, execute);
        FAIL() << "no exception";
    }
    catch (const TApplicationException& e)
    {
        EXPECT_STREQ("statement refused", e.what());
    }
    EXPECT_EQ("untouched", executed.status.errorMessage);
    EXPECT_FALSE(executed.__isset.operationHandle);

    // The same connection is used again. This works only if the exception reply was consumed to
    // its last byte; a remainder would be taken for the header of this reply.
    execute.statement = "SELECT 2";
    connection.m_client.ExecuteStatement(executed, execute);
    EXPECT_TRUE(executed.__isset.operationHandle);
    EXPECT_EQ("SELECT 2", handler->m_lastStatement);
}

TEST(TCLIServiceClient, RepliesAreJudgedAsGenerated)
{
    std::vector<CallRecord> calls;
    // Seven replies, matched by position with the calls below: GetLog, CloseSession,
    // CloseOperation, then GetInfo four times.
    const std::vector<Reply> replies = {
        // 1. A result struct without field 0.
        [](TProtocol& p) {
            p.writeMessageBegin("GetLog", T_REPLY, 0);
            p.writeStructBegin("result");
            p.writeFieldStop();
            p.writeStructEnd();
        },
        // 2. Another sequence id: accepted.
        StatusReply("CloseSession", 7),
        // 3. Field 0 of another type: skipped, so no result.
        [](TProtocol& p) {
            p.writeMessageBegin("CloseOperation", T_REPLY, 0);
            p.writeStructBegin("result");
            p.writeFieldBegin("success", T_I32, 0);
            p.writeI32(1);
            p.writeFieldEnd();
            p.writeFieldStop();
            p.writeStructEnd();
        },
        // 4. A server exception with its own kind and text.
        [](TProtocol& p) {
            p.writeMessageBegin("GetInfo", T_EXCEPTION, 0);
            TApplicationException(TApplicationException::INTERNAL_ERROR, "server side").write(&p);
        },
        // 5. Extra fields around field 0: skipped.
        [](TProtocol& p) {
            // Field 5 is the only field written, so once it is skipped the call ends with a
            // missing result.
            p.writeMessageBegin("GetInfo", T_REPLY, 0);
            p.writeStructBegin("result");
            p.writeFieldBegin("extra", T_STRING, 5);
            p.writeString("ignored");
            p.writeFieldEnd();
            p.writeFieldStop();
            p.writeStructEnd();
        },
        // 6. Another call's name: that message is skipped whole and the result read
        //    from what follows it, without a message header of its own.
        [](TProtocol& p) {
            // Both structs travel in one flush. The client skips the first, an empty struct, with
            // the foreign header, and then reads the second as its result.
            p.writeMessageBegin("GetTables", T_REPLY, 0);
            p.writeStructBegin("other");
            p.writeFieldStop();
            p.writeStructEnd();
            WriteInfoResult(p, "after another name");
        },
        // 7. Another message type: handled the same way.
        [](TProtocol& p) {
            p.writeMessageBegin("GetInfo", T_ONEWAY, 0);
            p.writeStructBegin("other");
            p.writeFieldStop();
            p.writeStructEnd();
            WriteInfoResult(p, "after another type");
        },
    };
    {
        LoopbackServer server([&](TProtocol& io_protocol) { ServeScript(io_protocol, replies, calls); });
        ClientConnection connection(server.Port());
        auto& client = connection.m_client;

        cli::TGetLogResp log;
        EXPECT_EQ("GetLog failed: unknown result", MissingResultText([&] { client.GetLog(log, cli::TGetLogReq()); }));

        cli::TCloseSessionResp closed;
        // Starts from an error so that the success checked below can only come from the reply,
        // which is accepted despite its sequence id 7.
        closed.status.statusCode = cli::TStatusCode::ERROR_STATUS;
        client.CloseSession(closed, cli::TCloseSessionReq());
        EXPECT_EQ(cli::TStatusCode::SUCCESS_STATUS, closed.status.statusCode);

        cli::TCloseOperationResp closedOperation;
        EXPECT_EQ("CloseOperation failed: unknown result",
                  MissingResultText([&] { client.CloseOperation(closedOperation, cli::TCloseOperationReq()); }));

        cli::TGetInfoResp info;
        try
        {
            client.GetInfo(info, cli::TGetInfoReq());
            // Records the failure without leaving the test, unlike FAIL(), so the remaining calls
            // still meet their scripted replies.
            ADD_FAILURE() << "no exception";
        }
        catch (const TApplicationException& e)
        {
            EXPECT_EQ(TApplicationException::INTERNAL_ERROR, e.getType());
            EXPECT_STREQ("server side", e.what());
        }

        EXPECT_EQ("GetInfo failed: unknown result", MissingResultText([&] { client.GetInfo(info, cli::TGetInfoReq()); }))
            << "a result of extra fields only";

        client.GetInfo(info, cli::TGetInfoReq());
        EXPECT_EQ("after another name", info.infoValue.stringValue);
        client.GetInfo(info, cli::TGetInfoReq());
        EXPECT_EQ("after another type", info.infoValue.stringValue);
    }
    ASSERT_EQ(replies.size(), calls.size());
    for (const auto& call : calls)
    {
        // The calls sent after the reply numbered 7 carry 0 as well: the client does not take over
        // a sequence id from a reply.
        EXPECT_EQ(0, call.m_sequenceId) << call.m_name;
    }
}

TEST(TCLIServiceClient, ACallMessageIsTheRequestAsFieldOneOfItsArguments)
{
    auto buffer = std::make_shared<TMemoryBuffer>();
    cli::TCLIServiceClient client(std::make_shared<TBinaryProtocol>(buffer));
    cli::TCloseSessionReq request;
    request.__set_sessionHandle(SessionHandle());
    // Only the sending half runs, against a memory buffer, so no server is needed and the buffer
    // holds just the call.
    client.send_CloseSession(request);

    RawBytes expected;
    expected->writeMessageBegin("CloseSession", T_CALL, 0);
    expected.Field(T_STRUCT, 1);
    // The first header opens the request inside the arguments, this one the session handle inside
    // the request. The two stops after the handle close the request and then the arguments.
    expected.Field(T_STRUCT, 1);
    RawSessionHandle(expected);
    expected.Stop();
    expected.Stop();
    expected->writeMessageEnd();
    EXPECT_SAME_BYTES(expected.Bytes(), buffer->getBufferAsString());
    // A client built from a single protocol uses that same object in both directions.
    EXPECT_EQ(client.getInputProtocol(), client.getOutputProtocol());
}
