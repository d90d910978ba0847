/*
 * Bundles the names, columns and constraints of a table to be created, taking ownership of the
 * last two. The columns class is only forward-declared in the header, so the constructor and
 * destructor are defined here, where the type is complete and its unique_ptr can delete it.
 */
#include "SQLEngine/DSIExt/TableSpecification.h"

#include "DSI/DSIResultSetColumns.h"

namespace Kelvo::SQLEngine
{
    TableSpecification::TableSpecification(
        const Support::kelvo_wstring& in_catalogName,
        const Support::kelvo_wstring& in_schemaName,
        const Support::kelvo_wstring& in_tableName,
        std::vector<std::unique_ptr<TableConstraint>> in_constraints,
        std::unique_ptr<DSI::DSIResultSetColumns> in_columns) :
        m_columns(std::move(in_columns)),
        m_constraints(std::move(in_constraints)),
        m_catalogName(in_catalogName),
        m_schemaName(in_schemaName),
        m_tableName(in_tableName)
    {
    }

    // The constraints go before the columns they name.
    TableSpecification::~TableSpecification()
    {
        m_constraints.clear();
    }
}
