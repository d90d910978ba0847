/*
 * Defines the destructor where the types held by unique_ptr are complete, which deleting them
 * requires.
 */
#include "DSI/TemporaryTable/TemporaryTableInfo.h"

#include "DSI/IColumn.h"
#include "DSI/TemporaryTable/LongDataCacheTable.h"
#include "Support/TypedDataWrapper/SqlData.h"

namespace Kelvo::DSI
{
    TemporaryTableInfo::TemporaryTableInfo(IColumns* in_columns) : m_columns(in_columns)
    {
    }

    TemporaryTableInfo::~TemporaryTableInfo() = default;
}
