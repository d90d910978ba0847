/*
 * Defaults the base column and table names to the column's own reported names.
 */
#include "DSI/IColumn.h"

namespace Kelvo::DSI
{
    IColumn::~IColumn() = default;

    Support::kelvo_wstring IColumn::GetBaseColumnName() const
    {
        return GetName();
    }

    Support::kelvo_wstring IColumn::GetBaseTableName() const
    {
        return GetTableName();
    }
}
