#include "DSI/IQueryExecutor.h"

#include "DSI/DSIResults.h"
#include "DSI/DSIResultsReader.h"
#include "DSI/IResult.h"
#include "tools/kelvo_trace.h"

namespace Kelvo::DSI
{
    IQueryExecutor::~IQueryExecutor() = default;

    IColumns* IQueryExecutor::GetPrepareMetadata()
    {
        DSIResults* const results = GetResults();
        if (nullptr == results)
        {
            KELVO_TRACE(1, "%s", "GetResults() returned NULL!");
            return nullptr;
        }
        IResult* const current = results->GetCurrentResult();
        if (nullptr == current)
        {
            KELVO_TRACE(1, "%s", "GetResults()->GetCurrentResult() returned NULL!");
            return nullptr;
        }
        if (RESULT_SET != current->GetResultType())
        {
            return nullptr;
        }
        return current->GetSelectColumns();
    }

    void IQueryExecutor::GetResults(std::unique_ptr<DSIResultsReader>& out_results, std::int32_t& out_kind)
    {
        out_results = std::make_unique<DSIResultsReader>(GetResults());
        out_kind = 0;
    }
}
