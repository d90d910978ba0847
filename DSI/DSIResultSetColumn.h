#pragma once

#include <memory>

#include "DSI/DSIColumn.h"

namespace Kelvo::DSI
{
    /// The ordinary column of a result set that drivers and the SQL engine put into a
    /// DSIResultSetColumns: a DSIColumn over an owned SQL type description and an owned
    /// column metadata record, both destroyed with it.
    class DSIResultSetColumn : public DSIColumn
    {
    public:
        DSIResultSetColumn(
            std::unique_ptr<Support::SqlTypeMetadata> in_metadata,
            std::unique_ptr<DSIColumnMetadata> in_columnMetadata);

        ~DSIResultSetColumn() override;
    };
}
