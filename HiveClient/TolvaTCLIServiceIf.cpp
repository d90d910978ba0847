/*
 * Holds the defaults shared by the service decorators: stopping a call by shutting down its
 * socket, and refusing two API calls with an error that carries the call's name.
 */
#include "HiveClient/TolvaTCLIServiceIf.h"

#include <sys/socket.h>

#include <thrift/transport/TSocket.h>

#include "Support/ErrorException.h"
#include "Support/KelvoLogging.h"
#include "Support/LocalizableStringVecBuilder.h"

namespace Kelvo::Tolva
{
    namespace thrift_cli = apache::hive::service::cli::thrift;

    namespace
    {
        [[noreturn]] void ThrowUnsupportedThriftApiCall(const char* in_apiName)
        {
            throw Support::ErrorException(Support::DIAG_GENERAL_ERROR,
                                          100,
                                          Support::kelvo_wstring(u"TolvaUnsupportedThriftAPICall"),
                                          Support::LocalizableStringVecBuilder(1).AddParameter(kelvo_string(in_apiName)).GetParameters());
        }
    }

    // Shuts the socket down without closing it: a thread blocked on it wakes up, while the
    // descriptor stays with its TSocket and its number cannot be reused under that thread. Without
    // a socket, or with one not open, nothing happens. There is no lock here, so an override whose
    // socket can change meanwhile must hold its own.
    void TolvaTCLIServiceIf::Interrupt()
    {
        apache::thrift::transport::TSocket* const socket = (nullptr != m_socketRef) ? *m_socketRef : nullptr;
        if ((nullptr != socket) && (socket->getSocketFD() >= 0))
        {
            ::shutdown(socket->getSocketFD(), SHUT_RDWR);
        }
    }

    void TolvaTCLIServiceIf::CloseImpalaOperation(thrift_cli::TCloseImpalaOperationResp&,
                                                  const thrift_cli::TCloseImpalaOperationReq&)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_baseLogger, "Kelvo::QuarventisODBC", "QOTCLIServiceIf");
        ThrowUnsupportedThriftApiCall("CloseImpalaOperation");
    }

    void TolvaTCLIServiceIf::GetLog(thrift_cli::TGetLogResp&, const thrift_cli::TGetLogReq&)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_baseLogger, "Kelvo::QuarventisODBC", "QOTCLIServiceIf");
        ThrowUnsupportedThriftApiCall("GetLog");
    }
}
