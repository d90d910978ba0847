#pragma once
// The column retrievers of HiveServer1 results: every cell is text (a pointer into the row
// text and a length) that the retriever parses when it is read.

#include <memory>

#include "HiveClient/TolvaDataRetrieverFactory.h"

namespace Kelvo::Tolva
{
    /// The retriever of a column of SQL type index in_typeIndex over the row cursor's
    /// HiveServer1 cells; "TolvaUnknownType" for types without one.
    std::unique_ptr<ITolvaDataRetriever> CreateTolvaHS1DataRetriever(std::int16_t in_typeIndex,
                                                                     const TolvaRetrieverRequest& in_request);
}
