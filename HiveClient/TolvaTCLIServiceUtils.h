#pragma once

#include "Support/KelvoStringUtils.h"

namespace apache::hive::service::cli::thrift
{
    class TStatus;
}

namespace Kelvo::Support
{
    class ILogger;
}

namespace Kelvo::Tolva
{
    class TolvaSettings;

    /// The log rendering of a status: code name (or "Unknown status code" and the number),
    /// info messages in double quotes, SQL state, error code, error message in double
    /// quotes and the four presence flags, each on its own indented line.
    void TStatusToString(const apache::hive::service::cli::thrift::TStatus& in_status, kelvo_string& out_text);

    /// The service client's status check.
    class TolvaTCLIServiceUtils
    {
    public:
        /// Nothing for a success status, with or without information. Any other status is
        /// logged (operation name and rendering) and raised as "TolvaServerOperationError"
        /// (component 100) naming the operation and carrying the server's error message;
        /// the server's SQL state becomes the error's state when it has five characters.
        static void ThrowOnNotSuccess(
            const apache::hive::service::cli::thrift::TStatus& in_status,
            const char* in_operationName,
            Support::ILogger* in_logger,
            const TolvaSettings* in_settings);
    };
}
