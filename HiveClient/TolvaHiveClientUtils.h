#pragma once
// The execute step and the schema names the service clients share.
#include <string>

namespace Kelvo::Support
{
    class ILogger;
}

namespace Kelvo::Tolva
{
    class TolvaHS2AutoQueryExecutionContext;
    class TolvaTCLIServiceClient;

    class TolvaHiveClientUtils
    {
    public:
        /// Executes the context once (errors of a system-table query are logged and
        /// swallowed), retrieves its result schema and records the SQL type of every result
        /// column in column order.
        static void ExecuteBase(TolvaHS2AutoQueryExecutionContext& io_context,
                                TolvaTCLIServiceClient& in_client,
                                Support::ILogger* in_logger);

        /// The schema under which the driver lists the local temporary views.
        static constexpr const char* LOCAL_TEMP_SCHEMA = "#temp";

        /// Whether the name is the local temporary-view schema (ASCII case ignored).
        static bool IsLocalTempSchema(const std::string& in_schema);
    };
}
