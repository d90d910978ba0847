#pragma once
// The service client of the cancellation test: a statement must end cancelled, and soon
// enough after it started. Made by the client factory only when the driver's test hooks allow
// EnableQueryCancellationTest.

#include "HiveClient/TolvaTCLIServiceClient.h"

namespace Kelvo::Tolva
{
    class TolvaTCLICancelTestServiceClient : public TolvaTCLIServiceClient
    {
    public:
        using TolvaTCLIServiceClient::TolvaTCLIServiceClient;

        /// Runs the statement as the normal client does. Raises "TolvaQueryCancelNotCompleted"
        /// when it ends other than cancelled, "TolvaExceededMaxQueryCancellationTime" when the
        /// cancellation came more whole seconds than QueryCancellationTestMaxDuration after the
        /// start, and the cancellation itself otherwise.
        void Execute(TolvaQueryExecutionContext& io_context) override;
    };
}
