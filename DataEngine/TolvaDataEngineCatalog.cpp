// The catalog, table and procedure services of the data engine.
#include "DataEngine/TolvaDataEngine.h"

#include "DSI/Client/DSIMetadataSource.h"
#include "SQLEngine/DSIExt/DSIExtResultSet.h"

namespace Kelvo::Tolva
{
    std::unique_ptr<DSI::DSIMetadataSource> TolvaDataEngine::MakeNewMetadataTable(
        std::int32_t /* in_tableId */,
        const DSI::DSIMetadataRestrictions& /* in_restrictions */,
        std::vector<std::unique_ptr<DSI::DSIMetadataFilter>>& /* in_filters */,
        const Support::kelvo_wstring& /* in_escapeChar */,
        const Support::kelvo_wstring& /* in_identifierQuoteChar */,
        bool /* in_filterAsIdentifier */)
    {
        // No catalog rows of the driver's own yet: the engine's default sources answer.
        return nullptr;
    }

    Support::SharedPtr<SQLEngine::DSIExtResultSet> TolvaDataEngine::OpenTable(
        const Support::kelvo_wstring& /* in_catalogName */,
        const Support::kelvo_wstring& /* in_schemaName */,
        const Support::kelvo_wstring& /* in_tableName */,
        std::int32_t /* in_openType */)
    {
        // No server tables are opened for the SQL engine yet.
        return Support::SharedPtr<SQLEngine::DSIExtResultSet>();
    }
}
