#pragma once
// A statement run on the generated service client alone, for benchmarks whose baseline is
// the bare fetch loop: the connection, the session and the executed operation, closed in
// that order's reverse when the object goes.

#include <functional>
#include <memory>
#include <string>

#include <thrift/protocol/TBinaryProtocol.h>
#include <thrift/transport/TBufferTransports.h>
#include <thrift/transport/TSocket.h>
#include <thrift/transport/TVirtualTransport.h>

#include "generated/TCLIService.h"

namespace KelvoBench
{
    namespace tcli = apache::hive::service::cli::thrift;

    /// A socket that can also keep a copy of every byte it receives.
    class RecordingSocket : public apache::thrift::transport::TVirtualTransport<RecordingSocket>
    {
    public:
        explicit RecordingSocket(std::uint16_t in_port) : m_socket(std::make_shared<apache::thrift::transport::TSocket>("localhost", in_port))
        {
        }

        bool isOpen() const override
        {
            return m_socket->isOpen();
        }
        void open() override
        {
            m_socket->open();
        }
        void close() override
        {
            m_socket->close();
        }
        std::uint32_t read(std::uint8_t* out_bytes, std::uint32_t in_size)
        {
            const std::uint32_t count = m_socket->read(out_bytes, in_size);
            if (nullptr != m_record)
            {
                m_record->append(reinterpret_cast<const char*>(out_bytes), count);
            }
            return count;
        }
        void write(const std::uint8_t* in_bytes, std::uint32_t in_size)
        {
            m_socket->write(in_bytes, in_size);
        }
        void flush() override
        {
            m_socket->flush();
        }

        /// Appends what is received from now on to io_record (nullptr: stops).
        void Record(std::string* io_record)
        {
            m_record = io_record;
        }

    private:
        std::shared_ptr<apache::thrift::transport::TSocket> m_socket;
        std::string* m_record = nullptr;
    };

    class GeneratedClientSession
    {
    public:
        /// Connects, opens a session, executes the statement (in_prepare may add to the
        /// request) and waits for its status once.
        GeneratedClientSession(std::uint16_t in_port,
                               const std::string& in_statement,
                               const std::function<void(tcli::TExecuteStatementReq&)>& in_prepare = {}) :
            m_socket(std::make_shared<RecordingSocket>(in_port)),
            m_transport(std::make_shared<apache::thrift::transport::TBufferedTransport>(m_socket)),
            m_client(std::make_shared<apache::thrift::protocol::TBinaryProtocol>(m_transport))
        {
            m_transport->open();
            tcli::TOpenSessionReq open;
            tcli::TOpenSessionResp session;
            m_client.OpenSession(session, open);
            m_session = session.sessionHandle;
            tcli::TExecuteStatementReq execute;
            execute.sessionHandle = m_session;
            execute.statement = in_statement;
            if (in_prepare)
            {
                in_prepare(execute);
            }
            tcli::TExecuteStatementResp executed;
            m_client.ExecuteStatement(executed, execute);
            m_operation = executed.operationHandle;
            tcli::TGetOperationStatusReq poll;
            poll.operationHandle = m_operation;
            tcli::TGetOperationStatusResp status;
            m_client.GetOperationStatus(status, poll);
        }

        ~GeneratedClientSession()
        {
            tcli::TCloseOperationReq close;
            close.operationHandle = m_operation;
            tcli::TCloseOperationResp closed;
            m_client.CloseOperation(closed, close);
            tcli::TCloseSessionReq end;
            end.sessionHandle = m_session;
            tcli::TCloseSessionResp ended;
            m_client.CloseSession(ended, end);
            m_transport->close();
        }

        /// One FETCH_NEXT page of at most in_maxRows rows; the reply's bytes as received are
        /// appended to io_received when it is given.
        void Fetch(tcli::TFetchResultsResp& out_page, std::int64_t in_maxRows, std::string* io_received = nullptr)
        {
            m_socket->Record(io_received);
            tcli::TFetchResultsReq fetch;
            fetch.operationHandle = m_operation;
            fetch.orientation = tcli::TFetchOrientation::FETCH_NEXT;
            fetch.maxRows = in_maxRows;
            out_page = tcli::TFetchResultsResp();
            m_client.FetchResults(out_page, fetch);
            m_socket->Record(nullptr);
        }

    private:
        std::shared_ptr<RecordingSocket> m_socket;
        std::shared_ptr<apache::thrift::transport::TTransport> m_transport;
        tcli::TCLIServiceClient m_client;
        tcli::TSessionHandle m_session;
        tcli::TOperationHandle m_operation;
    };
}
