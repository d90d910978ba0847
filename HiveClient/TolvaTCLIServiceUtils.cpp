#include "HiveClient/TolvaTCLIServiceUtils.h"

#include <string>

#include "Support/ErrorException.h"
#include "Support/KelvoLogging.h"
#include "generated/TCLIService_types.h"

namespace Kelvo::Tolva
{
    using Support::kelvo_wstring;

    namespace thrift = apache::hive::service::cli::thrift;

    namespace
    {
        const char* TolvaStatusFlagText(bool in_flag)
        {
            return in_flag ? "true" : "false";
        }
    }

    void TStatusToString(const thrift::TStatus& in_status, kelvo_string& out_text)
    {
        static constexpr const char* STATUS_NAMES[] = {"SUCCESS_STATUS", "SUCCESS_WITH_INFO_STATUS",
                                                       "STILL_EXECUTING_STATUS", "ERROR_STATUS",
                                                       "INVALID_HANDLE_STATUS"};
        out_text = "\n    TStatus.statusCode=";
        const auto code = static_cast<std::int32_t>(in_status.statusCode);
        if ((0 <= code) && (code <= 4))
        {
            out_text += STATUS_NAMES[code];
        }
        else
        {
            out_text += "\n    Unknown status code ";
            out_text += std::to_string(static_cast<std::uint32_t>(code));
        }
        out_text += "\n    TStatus.infoMessages=";
        for (const std::string& message : in_status.infoMessages)
        {
            out_text += "\"" + message + "\"";
        }
        out_text += "\n    TStatus.sqlState=" + in_status.sqlState;
        out_text += "\n    TStatus.errorCode=" + std::to_string(in_status.errorCode);
        out_text += "\n    TStatus.errorMessage=\"" + in_status.errorMessage + "\"";
        out_text += "\n    TStatus.__isset.errorCode: ";
        out_text += TolvaStatusFlagText(in_status.__isset.errorCode);
        out_text += "\n    TStatus.__isset.errorMessage: ";
        out_text += TolvaStatusFlagText(in_status.__isset.errorMessage);
        out_text += "\n    TStatus.__isset.infoMessages: ";
        out_text += TolvaStatusFlagText(in_status.__isset.infoMessages);
        out_text += "\n    TStatus.__isset.sqlState: ";
        out_text += TolvaStatusFlagText(in_status.__isset.sqlState);
    }

    void TolvaTCLIServiceUtils::ThrowOnNotSuccess(
        const thrift::TStatus& in_status,
        const char* in_operationName,
        Support::ILogger* in_logger,
        const TolvaSettings* /* in_settings */)
    {
        if ((thrift::TStatusCode::SUCCESS_STATUS == in_status.statusCode) ||
            (thrift::TStatusCode::SUCCESS_WITH_INFO_STATUS == in_status.statusCode))
        {
            return;
        }
        kelvo_string rendering;
        TStatusToString(in_status, rendering);
        KELVO_LOG_ERROR(in_logger, "Kelvo::QuarventisODBC", "QOTCLIServiceUtils", "%s failed:%s", in_operationName,
                        rendering.c_str());
        const std::vector<Support::LocalizableString> parameters{
            Support::LocalizableString(kelvo_wstring::CreateFromUTF8(in_operationName)),
            Support::LocalizableString(kelvo_wstring::CreateFromUTF8(in_status.errorMessage))};
        if (5 == in_status.sqlState.size())
        {
            throw Support::ErrorException(Support::SQLState(in_status.sqlState), 100,
                                          kelvo_wstring(u"TolvaServerOperationError"), parameters);
        }
        throw Support::ErrorException(Support::DIAG_GENERAL_ERROR, 100, kelvo_wstring(u"TolvaServerOperationError"),
                                      parameters);
    }
}
