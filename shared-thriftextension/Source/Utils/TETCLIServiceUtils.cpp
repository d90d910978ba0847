/*
 * Writes Thrift operation handles and operation status replies to the driver log, one record per
 * value. The two loggers of whole structures first check the level and return when DEBUG is off;
 * the one for handles then passes the identifier on to the GUID logger, which has no such check.
 * Optional fields are read only behind their __isset flag, and enum values are turned into names
 * through the maps Thrift generates.
 */
#include "shared-thriftextension/Source/Utils/TETCLIServiceUtils.h"

#include <string>

#include "Support/KelvoLogging.h"
#include "Support/KelvoTextEscapes.h"
#include "shared-thriftextension/Source/thrift/TEError.h"

namespace Kelvo::ThriftExtension
{
    namespace thrift_cli = apache::hive::service::cli::thrift;

    namespace
    {
        constexpr const char* CLI_SERVICE_UTILS_CLASS = "TETCLIServiceUtils";
    }

    void TETCLIServiceUtils::LogTOperationHandle(const thrift_cli::TOperationHandle& in_handle, Support::ILogger* in_logger)
    {
        // Returning here spares the hexadecimal conversion and the name lookup, which would
        // otherwise run on each call whatever the level.
        if (!Support::Impl::ShouldLogOrTr4ce(in_logger, Support::Impl::ToLogLevel(Support::LOG_KIND_DEBUG)))
        {
            return;
        }
        KELVO_LOG_DEBUG(in_logger, TE_NAMESPACE, CLI_SERVICE_UTILS_CLASS, "__isset.modifiedRowCount=%s",
                        in_handle.__isset.modifiedRowCount ? "true" : "false");
        // A required field in the Thrift definition, so it has no __isset flag to test first.
        KELVO_LOG_DEBUG(in_logger, TE_NAMESPACE, CLI_SERVICE_UTILS_CLASS, "hasResultSet=%s",
                        in_handle.hasResultSet ? "true" : "false");
        // An unset optional field holds just its default, and logging it would show a count the
        // server never sent.
        if (in_handle.__isset.modifiedRowCount)
        {
            // The count is a double in the protocol, hence %f: 3 rows appear as 3.000000.
            KELVO_LOG_DEBUG(in_logger, TE_NAMESPACE, CLI_SERVICE_UTILS_CLASS, "modifiedRowCount=%f", in_handle.modifiedRowCount);
        }
        LogTHandleIdentifier(in_handle.operationId, in_logger);
        // A server may send a number the generated enum lacks; find then gives end(), which must
        // be ruled out before name->second is read.
        const auto name = thrift_cli::_TOperationType_VALUES_TO_NAMES.find(in_handle.operationType);
        KELVO_LOG_DEBUG(in_logger, TE_NAMESPACE, CLI_SERVICE_UTILS_CLASS, "operationType=%s",
                        (thrift_cli::_TOperationType_VALUES_TO_NAMES.end() == name) ? "Unknown Type" : name->second);
    }

    void TETCLIServiceUtils::LogTHandleIdentifier(const thrift_cli::THandleIdentifier& in_identifier, Support::ILogger* in_logger)
    {
        std::string guid;
        // The GUID is raw bytes in a std::string and may hold zero bytes, at which %s would stop.
        // It is therefore passed with its size and written as two digits a byte: 0x0A 0xFF becomes
        // "0aff", and 16 bytes become 32 characters.
        Support::BytesToHexString(reinterpret_cast<const std::uint8_t*>(in_identifier.guid.data()),
                                            in_identifier.guid.size(), guid);
        KELVO_LOG_DEBUG(in_logger, TE_NAMESPACE, CLI_SERVICE_UTILS_CLASS, "guid=%s", guid.c_str());
    }

    void TETCLIServiceUtils::LogTGetOperationStatusResp(const thrift_cli::TGetOperationStatusResp& in_response,
                                                        Support::ILogger* in_logger)
    {
        if (!Support::Impl::ShouldLogOrTr4ce(in_logger, Support::Impl::ToLogLevel(Support::LOG_KIND_DEBUG)))
        {
            return;
        }
        // The flags are logged even when false, so that a missing field can be told from an empty
        // one: an empty errorMessage that was sent still gets its own record below, a missing one
        // does not.
        const auto& isset = in_response.__isset;
        KELVO_LOG_DEBUG(in_logger, TE_NAMESPACE, CLI_SERVICE_UTILS_CLASS, "__isset.errorCode=%s", isset.errorCode ? "true" : "false");
        KELVO_LOG_DEBUG(in_logger, TE_NAMESPACE, CLI_SERVICE_UTILS_CLASS, "__isset.errorMessage=%s",
                        isset.errorMessage ? "true" : "false");
        KELVO_LOG_DEBUG(in_logger, TE_NAMESPACE, CLI_SERVICE_UTILS_CLASS, "__isset.operationState=%s",
                        isset.operationState ? "true" : "false");
        KELVO_LOG_DEBUG(in_logger, TE_NAMESPACE, CLI_SERVICE_UTILS_CLASS, "__isset.sqlState=%s", isset.sqlState ? "true" : "false");
        if (isset.errorCode)
        {
            KELVO_LOG_DEBUG(in_logger, TE_NAMESPACE, CLI_SERVICE_UTILS_CLASS, "errorCode=%d", in_response.errorCode);
        }
        if (isset.errorMessage)
        {
            KELVO_LOG_DEBUG(in_logger, TE_NAMESPACE, CLI_SERVICE_UTILS_CLASS, "errorMessage=%s", in_response.errorMessage.c_str());
        }
        if (isset.operationState)
        {
            // As with the operation type, a state without a name must not be dereferenced.
            const auto name = thrift_cli::_TOperationState_VALUES_TO_NAMES.find(in_response.operationState);
            KELVO_LOG_DEBUG(in_logger, TE_NAMESPACE, CLI_SERVICE_UTILS_CLASS, "operationState=%s",
                            (thrift_cli::_TOperationState_VALUES_TO_NAMES.end() == name) ? "Unknown Operation State"
                                                                                        : name->second);
        }
        if (isset.sqlState)
        {
            KELVO_LOG_DEBUG(in_logger, TE_NAMESPACE, CLI_SERVICE_UTILS_CLASS, "sqlState=%s", in_response.sqlState.c_str());
        }
    }
}
