#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "SQLEngine/Executor/Materializer/ETCopyingResultFactory.h"
#include "Support/SharedPtr.h"

namespace Kelvo::SQLEngine
{
    class AEProcedureCall;
    class ETProcedureCall;

    /// The factory of a call of a data-engine procedure: every parameter set optimizes and
    /// materializes its own copy of the call and runs it. A procedure whose current result
    /// is a row count gives one count per set (or their sum, when the connection reports one
    /// count for a whole parameter array); one with a result set gives that result set per
    /// set, read straight through.
    class ETProcedureResultFactory : public ETCopyingResultFactory<AEProcedureCall, ETProcedureCall>
    {
    public:
        /// The call (not owned) outlives the factory.
        ETProcedureResultFactory(
            AEProcedureCall* in_call,
            const Support::SharedPtr<DSIExtExecutorContext>& in_executorContext,
            bool in_rowCountCumulative,
            bool in_resultSetCumulative);

        ~ETProcedureResultFactory() override;

        /// The procedure's columns when its current result is a result set; else null.
        DSI::IColumns* GetPrepareMetadata() override;

        /// 0 sets raise SEInvalidArgumentException; an open execution
        /// SEInvalidOperationException ("Execution").
        std::unique_ptr<Execution> Execute(
            std::uint32_t in_paramSetCount,
            bool in_hasDescriptorChanged,
            DSIExtExecutionContext& in_executionContext) override;

        /// The counts (the failed sets' dropped) or the result sets of the executed sets. A
        /// null execution raises SEInvalidOperationException ("GetResults").
        std::vector<DSI::DSIResults::Record> GetResults(
            std::unique_ptr<Execution> in_execution,
            DSI::IParameterSetStatusSet* in_paramSetStatusSet) override;

    private:
        class CallExecution;

        bool IsRowCountOnly() const;
    };
}
