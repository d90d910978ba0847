#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "SQLEngine/Executor/Materializer/ETCopyingResultFactory.h"
#include "Support/SharedPtr.h"

namespace Kelvo::SQLEngine
{
    class AEQuery;
    class ETKelvoMaterializer;
    class ETQuery;
    class ETQueryResult;

    /// The factory of a query: every parameter set optimizes and materializes its own copy of
    /// the statement's tree and yields one result set (read from that copy). The statement's
    /// tree itself is never optimized or materialized, since both rewrite the tree they are
    /// given: a later execution starts again from the tree as it was prepared.
    class ETResultSetFactory : public ETCopyingResultFactory<AEQuery, ETQuery>
    {
    public:
        /// The query (not owned) outlives the factory.
        ETResultSetFactory(
            AEQuery* in_query,
            const Support::SharedPtr<DSIExtExecutorContext>& in_executorContext,
            bool in_rowCountCumulative,
            bool in_resultSetCumulative);

        ~ETResultSetFactory() override;

        /// The columns of the query as prepared.
        DSI::IColumns* GetPrepareMetadata() override;

        /// 0 sets raise SEInvalidArgumentException; an open execution
        /// SEInvalidOperationException ("Execution").
        std::unique_ptr<Execution> Execute(
            std::uint32_t in_paramSetCount,
            bool in_hasDescriptorChanged,
            DSIExtExecutionContext& in_executionContext) override;

        /// One result per executed set, or, when the connection reports one result set for
        /// a whole parameter array, one result reading the sets one after the other. A null
        /// execution raises SEInvalidOperationException ("GetResults").
        std::vector<DSI::DSIResults::Record> GetResults(
            std::unique_ptr<Execution> in_execution,
            DSI::IParameterSetStatusSet* in_paramSetStatusSet) override;

    private:
        class QueryExecution;
    };
}
