/*
 * Moves a batch of result records into the inherited collection one by one, keeping their order
 * and parameter set numbers, then empties the batch.
 */
#include "SQLEngine/Executor/Materializer/ETResults.h"

#include <utility>

#include "DSI/IResult.h"

namespace Kelvo::SQLEngine
{
    ETResults::ETResults() = default;

    ETResults::~ETResults() = default;

    void ETResults::AddResults(std::vector<DSI::DSIResults::Record>&& in_results)
    {
        for (DSI::DSIResults::Record& record : in_results)
        {
            AddResult(std::move(record.m_result), record.m_paramSet);
        }
        in_results.clear();
    }
}
