#pragma once

#include <vector>

#include "DSI/DSIResults.h"

namespace Kelvo::SQLEngine
{
    /// The results an execution collects for the executor, in the order they were produced.
    class ETResults : public DSI::DSIResults
    {
    public:
        ETResults();
        ~ETResults() override;

        /// Appends the results (taken over) with their parameter sets.
        void AddResults(std::vector<DSI::DSIResults::Record>&& in_results);
    };
}
