/*
 * Builds the columns of a catalog result in two passes. The first takes the table's schema list
 * and makes one column per entry, combining the schema's description, the connection's type
 * metadata factory and the catalog helper's sizes and collations. The second lets the metadata
 * source replace descriptions by tag. The statement is the root of it all: its connection gives
 * the factory and the environment, and the environment gives the client kind that influences how
 * columns are described.
 */
#include "DSI/Client/DSIOutputMetadataColumnFactory.h"

#include <map>

#include "DSI/Client/DSICatalogColumnSchema.h"
#include "DSI/Client/DSIMetadataSource.h"
#include "DSI/Client/DSIOutputMetadataColumn.h"
#include "DSI/DSIColumnMetadata.h"
#include "DSI/DSIEnvironment.h"
#include "DSI/DSIException.h"
#include "DSI/IConnection.h"
#include "DSI/IEnvironment.h"
#include "DSI/IStatement.h"
#include "Support/Assertions.h"
#include "Support/AttributeData.h"
#include "Support/TypedDataWrapper/SqlTypeMetadata.h"
#include "Support/TypedDataWrapper/SqlTypeMetadataFactory.h"
#include "tools/kelvo_trace.h"
#include "Support/MessageKeys.h"

namespace Kelvo::DSI
{
    using Support::SqlTypeMetadata;

    namespace
    {
        constexpr std::int32_t JDBC_STYLE_CLIENT_KIND = 1;

        // Schema rowsets have no client on this platform.
        void RefuseOLEDB(bool in_isOLEDB)
        {
            // Tested in the list builder and again in CreateDSIMetadataColumn, because the latter
            // is public and can be called without going through the list.
            if (in_isOLEDB)
            {
                KELVO_THROW(DSIException(kelvo_wstring(Support::MessageKeys::FuncNotSupported), {}));
            }
        }

        // Walks from statement to connection to environment. The property's result is dereferenced
        // at once, so the environment has to hold DSI_ENV_CLIENT_KIND before a catalog result is
        // built.
        std::int32_t ReadClientKind(IStatement* in_statement)
        {
            IConnection* const connection = in_statement->GetParentConnection();
            KELVO_ASSERT(connection);
            IEnvironment* const environment = connection->GetParentEnvironment();
            KELVO_ASSERT(environment);
            return environment->GetProperty(DSI_ENV_CLIENT_KIND)->GetInt32Value();
        }

        // The source fills both maps, and each column then claims the entries under its own tag.
        // That tag is the value tag the schema description gave the column, so overrides must be
        // keyed by it.
        void ApplyOverrides(
            DSIMetadataSource& in_source,
            std::vector<std::unique_ptr<DSIOutputMetadataColumn>>& io_columns)
        {
            std::map<std::int32_t, std::unique_ptr<SqlTypeMetadata>> typeMetadata;
            std::map<std::int32_t, std::unique_ptr<DSIColumnMetadata>> columnMetadata;
            in_source.GetMetadataOverrides(typeMetadata, columnMetadata);
            if (typeMetadata.empty() && columnMetadata.empty())
            {
                return;
            }
            for (std::unique_ptr<DSIOutputMetadataColumn>& column : io_columns)
            {
                const std::int32_t tag = column->GetColumnTag();
                std::unique_ptr<SqlTypeMetadata> newType;
                std::unique_ptr<DSIColumnMetadata> newColumn;
                if (const auto found = typeMetadata.find(tag); typeMetadata.end() != found)
                {
                    newType = std::move(found->second);
                    // The entry is used up once its pointer has been moved out. Should two columns
                    // share a tag, the first in result order takes the replacement and the second
                    // keeps its own description.
                    typeMetadata.erase(found);
                }
                if (const auto found = columnMetadata.find(tag); columnMetadata.end() != found)
                {
                    newColumn = std::move(found->second);
                    columnMetadata.erase(found);
                }
                // One of the two may still be null here; ReplaceMetadata then keeps that part of
                // the column.
                if (newType || newColumn)
                {
                    column->ReplaceMetadata(std::move(newType), std::move(newColumn));
                }
            }
            // Replacements for tags the table does not have go with the maps.
        }
    }

    void DSIOutputMetadataColumnFactory::PopulateDSIOutputMetadataColumnList(
        IStatement* in_statement,
        std::int32_t in_tableId,
        bool in_isOLEDB,
        bool in_isODBC3,
        std::vector<std::unique_ptr<DSIOutputMetadataColumn>>& out_columns,
        DSIDataEngine::CatalogFunctionHelper* in_catalogHelper,
        DSIMetadataSource* in_metadataSource)
    {
        KELVO_ASSERT(in_statement);
        KELVO_ASSERT(in_catalogHelper);
        RefuseOLEDB(in_isOLEDB);
        // The list first: a bad table id fails before anything is read or appended.
        const std::vector<DSICatalogColumnDescription> schema =
            DSICatalogColumnSchema::GetColumns(in_tableId, in_isODBC3, false);
        // Read once for the whole list, since the answer is the same for each column of the
        // statement.
        const bool isClientKind1 = JDBC_STYLE_CLIENT_KIND == ReadClientKind(in_statement);
        // Counts the columns already present because the new ones are appended: with 3 in the
        // vector and 5 in the schema, room for 8 is reserved.
        out_columns.reserve(out_columns.size() + schema.size());
        for (const DSICatalogColumnDescription& column : schema)
        {
            out_columns.push_back(CreateDSIMetadataColumn(
                in_statement,
                in_tableId,
                column.m_tag,
                column.m_kind,
                in_catalogHelper,
                in_isOLEDB,
                isClientKind1,
                in_isODBC3));
        }
        // Runs only after the whole list is built. It walks all of out_columns, so columns that
        // were there before the call are matched by tag as well.
        if (nullptr != in_metadataSource)
        {
            ApplyOverrides(*in_metadataSource, out_columns);
        }
    }

    void DSIOutputMetadataColumnFactory::PopulateDSIOutputMetadataColumnList(
        IStatement* in_statement,
        std::int32_t in_tableId,
        bool in_isOLEDB,
        bool in_isODBC3,
        std::vector<std::unique_ptr<DSIOutputMetadataColumn>>& out_columns,
        DSIMetadataSource* in_metadataSource)
    {
        KELVO_ASSERT(in_statement);
        // The helper lives only for this call. That is enough, because a column takes from it just
        // a size by value and a collation through a shared pointer.
        DSIDataEngine::CatalogFunctionHelper helper(in_statement->GetParentConnection());
        PopulateDSIOutputMetadataColumnList(
            in_statement, in_tableId, in_isOLEDB, in_isODBC3, out_columns, &helper, in_metadataSource);
    }

    std::unique_ptr<DSIOutputMetadataColumn> DSIOutputMetadataColumnFactory::CreateDSIMetadataColumn(
        IStatement* in_statement,
        std::int32_t in_tableId,
        std::int32_t in_columnTag,
        std::int32_t in_columnKind,
        DSIDataEngine::CatalogFunctionHelper* in_catalogHelper,
        bool in_isOLEDB,
        bool in_isClientKind1,
        bool in_isODBC3)
    {
        KELVO_ASSERT(in_statement);
        KELVO_ASSERT(in_catalogHelper);
        RefuseOLEDB(in_isOLEDB);

        // Asked for non-string columns too, where the size goes unused and the call serves only to
        // check the tag.
        const std::uint16_t columnSize = in_catalogHelper->GetColumnSize(in_columnTag, in_tableId);
        // Size and collation are looked up with in_columnTag, but the finished column carries the
        // value tag and kind from this description, which may differ from the arguments.
        const DSICatalogColumnDescription description =
            DSICatalogColumnSchema::DescribeColumn(in_tableId, in_columnTag, in_columnKind, in_isODBC3, in_isClientKind1);
        const bool isString = DSICatalogColumnSchema::IsStringType(description.m_sqlType);

        IConnection* const connection = in_statement->GetParentConnection();
        KELVO_ASSERT(connection);
        Support::SqlTypeMetadataFactory* const metadataFactory = connection->GetSqlTypeMetadataFactory();
        KELVO_ASSERT(metadataFactory);
        std::unique_ptr<SqlTypeMetadata> metadata =
            metadataFactory->CreateNewSqlTypeMetadata(description.m_sqlType, description.m_isUnsigned);
        // Other types keep the length the metadata factory gave them; the helper's size applies to
        // strings alone.
        if (isString)
        {
            metadata->SetLength(columnSize);
        }

        // A non-string column gets an empty collation pointer, and the helper is not asked for
        // one.
        auto columnMetadata = std::make_unique<DSIColumnMetadata>(
            isString ? in_catalogHelper->GetCollation(in_columnTag, in_tableId) : Support::SharedPtr<ICollation>());
        columnMetadata->m_name = kelvo_wstring(description.m_name);
        columnMetadata->m_label = columnMetadata->m_name;
        // 1 and 0 equal ODBC's SQL_NULLABLE and SQL_NO_NULLS.
        columnMetadata->m_nullable = description.m_isNullable ? 1 : 0;
        columnMetadata->m_searchable = 0;
        columnMetadata->m_updatable = 0;
        columnMetadata->m_collatingCoercibility = 0;
        columnMetadata->m_autoUnique = false;
        columnMetadata->m_caseSensitive = false;
        columnMetadata->m_unnamed = false;
        columnMetadata->m_sortable = false;

        return std::make_unique<DSIOutputMetadataColumn>(
            std::move(metadata), std::move(columnMetadata), description.m_valueTag, description.m_kind);
    }
}
