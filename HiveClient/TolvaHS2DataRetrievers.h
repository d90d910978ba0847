#pragma once
// The column retrievers of HiveServer2 row sets, columnar and row-based, and the column
// preparers of columnar row sets, reached through the retriever factory's creation
// functions.

#include <cstdint>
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

    // The family factories, one per target and layout (V 1 columnar, 0 row-based): each
    // makes the retriever of a column delivered in source kind in_sourceKind over the row
    // cursor, and raises "TolvaUnknownType" for a kind its family does not read. The
    // instances that exist are those of the fixed-length targets 1 to 11 with their native
    // types, and ToStringConverter (character columns) or ToBinaryConverter (binary ones).

    template <int V, typename T, std::int16_t TARGET_KIND>
    std::unique_ptr<ITolvaDataRetriever> CreateTolvaFixLengthNumericDataRetriever(const TolvaRowCursor* in_rowCursor,
                                                                                  std::uint32_t in_sourceKind,
                                                                                  Support::SqlTypeMetadata* in_metadata,
                                                                                  IStatementWarningListener* in_warningListener,
                                                                                  std::uint16_t in_column);

    template <int V>
    std::unique_ptr<ITolvaDataRetriever> CreateTolvaDecimalDataRetriever(const TolvaRowCursor* in_rowCursor,
                                                                         std::uint32_t in_sourceKind,
                                                                         Support::SqlTypeMetadata* in_metadata,
                                                                         IStatementWarningListener* in_warningListener,
                                                                         std::uint16_t in_column);

    template <int V, template <typename> class CONVERTER>
    std::unique_ptr<ITolvaDataRetriever> CreateTolvaCharacterOrBinaryDataRetriever(const TolvaRowCursor* in_rowCursor,
                                                                                   std::uint32_t in_sourceKind,
                                                                                   Support::SqlTypeMetadata* in_metadata,
                                                                                   IStatementWarningListener* in_warningListener,
                                                                                   std::uint16_t in_column);
}
