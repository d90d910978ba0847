/*
 * Runs a statement through the base client and turns its ending into a test verdict: only a
 * cancellation that arrives in time leaves as itself, and every other ending, success included,
 * becomes an error.
 */
#include "HiveClient/TolvaTCLICancelTestServiceClient.h"

#include "DriverCommon/TolvaSettings.h"
#include "Support/ErrorException.h"
#include "Support/Exceptions/OperationCanceledException.h"
#include "Support/KelvoLogging.h"

namespace Kelvo::Tolva
{
    void TolvaTCLICancelTestServiceClient::Execute(TolvaQueryExecutionContext& io_context)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(GetLogger(), "Kelvo::QuarventisODBC", "QOTCLICancelTestServiceClient");
        const std::uint64_t start = ExecutionNowMs();
        try
        {
            TolvaTCLIServiceClient::Execute(io_context);
        }
        catch (const Support::OperationCanceledException&)
        {
            // The division drops the fraction: with a limit of 5, a cancel after 5,999 ms counts
            // as 5 seconds and passes, one after 6,000 ms counts as 6 and fails. A negative limit
            // is tested first, because the cast would turn it into a huge allowance.
            const std::uint64_t elapsedSeconds = (ExecutionNowMs() - start) / 1000;
            const std::int32_t limit = GetSettings().m_queryCancellationTestMaxDuration;
            if ((limit < 0) || (elapsedSeconds > static_cast<std::uint64_t>(limit)))
            {
                throw Support::ErrorException(Support::DIAG_GENERAL_ERROR, 100,
                                              Support::kelvo_wstring(u"TolvaExceededMaxQueryCancellationTime"));
            }
            throw;
        }
        catch (...)
        {
            // In the cancellation test any other ending is the test's failure, reported below; the
            // statement's own error goes to the log so that the cause is not lost.
            KELVO_LOG_CURRENT_EXCEPTION(GetLogger(), "Kelvo::QuarventisODBC", "QOTCLICancelTestServiceClient");
        }
        // Reached when the statement returned normally and when the handler above logged its
        // error.
        throw Support::ErrorException(Support::DIAG_GENERAL_ERROR, 100, Support::kelvo_wstring(u"TolvaQueryCancelNotCompleted"));
    }
}
