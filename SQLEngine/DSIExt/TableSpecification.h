#pragma once

#include <memory>
#include <vector>

#include "SQLEngine/DSIExt/TableConstraint.h"
#include "Support/UnsafeSharedObject.h"
#include "Support/kelvo_wstring.h"

namespace Kelvo::DSI
{
    class DSIResultSetColumns;
}

namespace Kelvo::SQLEngine
{
    /// The table of a CREATE TABLE statement: names, column definitions in table order and
    /// table constraints in statement order. Shared (SharedPtr) by the statement builder, the
    /// execution tree and the data engine that creates the table.
    class TableSpecification : public Support::UnsafeSharedObject
    {
    public:
        /// Takes the constraints and the columns.
        TableSpecification(
            const Support::kelvo_wstring& in_catalogName,
            const Support::kelvo_wstring& in_schemaName,
            const Support::kelvo_wstring& in_tableName,
            std::vector<std::unique_ptr<TableConstraint>> in_constraints,
            std::unique_ptr<DSI::DSIResultSetColumns> in_columns);

        const Support::kelvo_wstring& GetCatalogName() const
        {
            return m_catalogName;
        }

        const Support::kelvo_wstring& GetSchemaName() const
        {
            return m_schemaName;
        }

        const Support::kelvo_wstring& GetTableName() const
        {
            return m_tableName;
        }

        DSI::DSIResultSetColumns* GetColumns() const
        {
            return m_columns.get();
        }

        const std::vector<std::unique_ptr<TableConstraint>>& GetConstraints() const
        {
            return m_constraints;
        }

    protected:
        ~TableSpecification() override;

    private:
        std::unique_ptr<DSI::DSIResultSetColumns> m_columns;
        std::vector<std::unique_ptr<TableConstraint>> m_constraints;
        Support::kelvo_wstring m_catalogName;
        Support::kelvo_wstring m_schemaName;
        Support::kelvo_wstring m_tableName;
    };
}
