#pragma once
// Log records of the service's operation handles.
#include "generated/TCLIService.h"

namespace Kelvo::Support
{
    class ILogger;
}

namespace Kelvo::ThriftExtension
{
    class TETCLIServiceUtils
    {
    public:
        /// At DEBUG or finer: whether the modified-row count is set, whether there is a result
        /// set, the count when set, the operation GUID and the operation type's name. The
        /// logger may be null.
        static void LogTOperationHandle(const apache::hive::service::cli::thrift::TOperationHandle& in_handle,
                                        Support::ILogger* in_logger);

        /// At DEBUG or finer: the four presence flags, then each field that is set (the
        /// state by its name, "Unknown Operation State" for a value without one).
        static void LogTGetOperationStatusResp(const apache::hive::service::cli::thrift::TGetOperationStatusResp& in_response,
                                               Support::ILogger* in_logger);

        /// "guid=" and the handle's GUID as lower-case hexadecimal text, at DEBUG.
        static void LogTHandleIdentifier(const apache::hive::service::cli::thrift::THandleIdentifier& in_identifier,
                                         Support::ILogger* in_logger);
    };
}
