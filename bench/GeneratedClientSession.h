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

#include "generated/TCLIService.h"

namespace KelvoBench
{
    namespace tcli = apache::hive::service::cli::thrift;

    class GeneratedClientSession
    {
    public:
        /// Connects, opens a session, executes the statement (in_prepare may add to the
        /// request) and waits for its status once.
        GeneratedClientSession(std::uint16_t in_port,
                               const std::string& in_statement,
                               const std::function<void(tcli::TExecuteStatementReq&)>& in_prepare = {}) :
            m_transport(std::make_shared<apache::thrift::transport::TBufferedTransport>(
                std::make_shared<apache::thrift::transport::TSocket>("localhost", in_port))),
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

        /// One FETCH_NEXT page of at most in_maxRows rows.
        void Fetch(tcli::TFetchResultsResp& out_page, std::int64_t in_maxRows)
        {
            tcli::TFetchResultsReq fetch;
            fetch.operationHandle = m_operation;
            fetch.orientation = tcli::TFetchOrientation::FETCH_NEXT;
            fetch.maxRows = in_maxRows;
            out_page = tcli::TFetchResultsResp();
            m_client.FetchResults(out_page, fetch);
        }

    private:
        std::shared_ptr<apache::thrift::transport::TTransport> m_transport;
        tcli::TCLIServiceClient m_client;
        tcli::TSessionHandle m_session;
        tcli::TOperationHandle m_operation;
    };
}
