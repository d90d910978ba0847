#pragma once
// The base of the decorators every second-generation backend connection is called through.
// Each decorator owns the one below it; the outermost is what the pool lends.
#include "generated/TCLIService.h"

namespace apache::thrift::transport
{
    class TSocket;
}
namespace Kelvo::Support
{
    class ILogger;
}

namespace Kelvo::Tolva
{
    class TolvaTCLIServiceIf : public apache::hive::service::cli::thrift::TCLIServiceIf
    {
    public:
        /// The logger may be null.
        explicit TolvaTCLIServiceIf(Support::ILogger* in_logger) : m_baseLogger(in_logger)
        {
        }

        /// The slot of the connection's socket (null while there is none), through which the
        /// owner changes time-outs later. It stays valid while the decorator lives.
        apache::thrift::transport::TSocket** GetTSocketPtrRef()
        {
            return &m_socket;
        }

        /// Not served by the backend: raises "TolvaUnsupportedThriftAPICall".
        void CloseImpalaOperation(apache::hive::service::cli::thrift::TCloseImpalaOperationResp& out_response,
                                  const apache::hive::service::cli::thrift::TCloseImpalaOperationReq& in_request) override;

        /// Not served by the backend: raises "TolvaUnsupportedThriftAPICall".
        void GetLog(apache::hive::service::cli::thrift::TGetLogResp& out_response,
                    const apache::hive::service::cli::thrift::TGetLogReq& in_request) override;

    protected:
        Support::ILogger* m_baseLogger;
        apache::thrift::transport::TSocket* m_socket = nullptr;
    };
}
