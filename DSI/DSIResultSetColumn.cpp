/*
 * Moves the type description and the column metadata into the DSIColumn base; the class adds no
 * state or behaviour of its own.
 */
#include "DSI/DSIResultSetColumn.h"

#include <utility>

#include "DSI/DSIColumnMetadata.h"
#include "Support/TypedDataWrapper/SqlTypeMetadata.h"

namespace Kelvo::DSI
{
    DSIResultSetColumn::DSIResultSetColumn(
        std::unique_ptr<Support::SqlTypeMetadata> in_metadata,
        std::unique_ptr<DSIColumnMetadata> in_columnMetadata) :
        DSIColumn(std::move(in_metadata), std::move(in_columnMetadata))
    {
    }

    DSIResultSetColumn::~DSIResultSetColumn() = default;
}
