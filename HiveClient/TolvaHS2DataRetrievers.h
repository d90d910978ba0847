#pragma once
// The column retrievers of HiveServer2 row sets, columnar and row-based, and the column
// preparers of columnar row sets, reached through the retriever factory's creation
// functions.

#include <memory>

#include "HiveClient/TolvaDataRetrieverFactory.h"

namespace Kelvo::Tolva
{
    /// The HiveServer2 retriever of a request (columnar or row-based shape; the kind,
    /// source and target kinds as the factory chose them). Raises "TolvaUnknownType" for a
    /// source kind the family has no class for.
    std::unique_ptr<ITolvaDataRetriever> CreateTolvaHS2DataRetriever(const TolvaRetrieverRequest& in_request);

    /// The preparer of a columnar column carried in member in_sourceKind and read as
    /// in_targetKind.
    std::unique_ptr<ITolvaColumnPreparer> CreateTolvaHS2ColumnarResultColPreparer(std::int16_t in_sourceKind,
                                                                                  std::int16_t in_targetKind,
                                                                                  std::uint16_t in_column);
}
