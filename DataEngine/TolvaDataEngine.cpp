#include "DataEngine/TolvaDataEngine.h"

#include "Core/TolvaCurrentDatabaseManager.h"
#include "Core/TolvaStatement.h"
#include "DSI/Client/DSIMetadataSource.h"
#include "DSI/IQueryExecutor.h"
#include "Support/ErrorException.h"

namespace Kelvo::Tolva
{
    TolvaDataEngine::TolvaDataEngine(
        TolvaStatement* in_statement,
        TolvaSettings* in_settings,
        TolvaCurrentDatabaseManager* in_currentDatabaseManager)
        : DSIDataEngine(in_statement),
          m_statement(in_statement),
          m_settings(in_settings),
          m_currentDatabaseManager(in_currentDatabaseManager)
    {
        if (nullptr != m_currentDatabaseManager)
        {
            m_currentCatalog = m_currentDatabaseManager->GetCurrentCatalog();
            m_currentDatabase = m_currentDatabaseManager->GetCurrentDatabase();
        }
    }

    TolvaDataEngine::~TolvaDataEngine() = default;

    std::unique_ptr<DSI::IQueryExecutor> TolvaDataEngine::Prepare(const Support::kelvo_wstring& /* in_sqlQuery */, bool /* in_isAutoIPD */)
    {
        throw Support::ErrorException(
            Support::DIAG_GENERAL_ERROR, 100, Support::kelvo_wstring(u"TolvaQueryExecutionNotAvailable"));
    }

    std::unique_ptr<DSI::DSIMetadataSource> TolvaDataEngine::MakeNewMetadataTable(
        std::int32_t /* in_tableId */,
        const DSI::DSIMetadataRestrictions& /* in_restrictions */,
        std::vector<std::unique_ptr<DSI::DSIMetadataFilter>>& /* in_filters */,
        const Support::kelvo_wstring& /* in_escapeChar */,
        const Support::kelvo_wstring& /* in_identifierQuoteChar */,
        bool /* in_filterAsIdentifier */)
    {
        return nullptr;
    }
}
