#pragma once
// The execute step the service clients share.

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
    };
}
