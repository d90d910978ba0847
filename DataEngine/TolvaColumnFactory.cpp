/*
 * Builds the columns of CREATE TABLE by letting the engine's factory make each one, then
 * assembling a new column around an adjusted copy of its type.
 */
#include "DataEngine/TolvaColumnFactory.h"

#include "DSI/DSIColumnMetadata.h"
#include "DSI/DSIResultSetColumn.h"
#include "HiveClient/TolvaHiveResultSetUtilities.h"
#include "Support/Assertions.h"
#include "Support/KelvoStringUtils.h"
#include "Support/TypedDataWrapper/SqlTypeMetadata.h"

namespace Kelvo::Tolva
{
    TolvaColumnFactory::TolvaColumnFactory(SQLEngine::DSIExtDataEngineFrame* in_dataEngine) : DSIExtColumnFactory(in_dataEngine)
    {
    }

    TolvaColumnFactory::~TolvaColumnFactory() = default;

    std::unique_ptr<DSI::IColumn> TolvaColumnFactory::CreateColumn(const Support::kelvo_wstring& in_catalogName,
                                                                   const Support::kelvo_wstring& in_schemaName,
                                                                   const Support::kelvo_wstring& in_tableName,
                                                                   const Support::kelvo_wstring& in_columnName,
                                                                   const Support::kelvo_wstring& in_typeName,
                                                                   const std::vector<Support::kelvo_wstring>& in_typeParameters,
                                                                   std::int32_t in_nullable)
    {
        const std::unique_ptr<DSI::IColumn> column = DSIExtColumnFactory::CreateColumn(
            in_catalogName, in_schemaName, in_tableName, in_columnName, in_typeName, in_typeParameters, in_nullable);
        KELVO_ASSERT(column);
        std::unique_ptr<Support::SqlTypeMetadata> type = column->GetMetadata()->Clone();
        // The NULL test comes before the conversion to UTF-8. The whole name is compared, so
        // "varchar" is marked and "VARCHAR2" is not.
        if (!in_typeName.IsNull() && Support::EqualsNoCase(in_typeName.GetAsUTF8(), "VARCHAR"))
        {
            type->SetCustomTypeFlag(VARCHAR_CUSTOM_TYPE);
        }
        // Runs for every type, not just VARCHAR, and has to follow the marking so that the names
        // are set on the finished type.
        TolvaHiveResultSetUtilities::SetTypeNames(*type);
        // The engine's column is destroyed on return, so the new one takes clones and shares
        // nothing with it.
        return std::make_unique<DSI::DSIResultSetColumn>(std::move(type), column->GetColumnMetadata()->Clone());
    }
}
