#pragma once
// The column retrievers of Arrow results: each reads its column's array in the current record
// batch of a TolvaArrowRowSetBuffer, per cell or per block of rows, and writes the value in
// the native form of the column's SQL type. Reached through the retriever factory.

#include <memory>

#include "HiveClient/TolvaDataRetrieverFactory.h"

namespace Kelvo::Tolva
{
    /// The Arrow retriever of a request (the kind, source and target kinds as the factory
    /// chose them). Raises "TolvaUnknownType" for a combination without a retriever.
    std::unique_ptr<ITolvaDataRetriever> CreateTolvaArrowDataRetriever(const TolvaRetrieverRequest& in_request);
}
