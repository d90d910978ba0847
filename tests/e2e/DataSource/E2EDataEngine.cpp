/*
 * Turns a statement text into an executor by looking it up in the script of the statement's
 * connection; no SQL is parsed here. Prepare either hands the found entry to a new
 * E2EQueryExecutor or throws, so a scripted prepare error appears before any execution. Catalog
 * requests bypass the script: MakeNewMetadataTable gives a source for type information alone.
 */
#include "E2EDataEngine.h"

#include "DSI/Client/DSIMetadataFilter.h"
#include "DSI/Client/DSIMetadataSource.h"
#include "DSI/IStatement.h"
#include "E2EConnection.h"
#include "E2EQueryExecutor.h"
#include "E2ETypeInfoSource.h"
#include "DSI/Client/DSIMetadataTableId.h"

namespace KelvoE2E
{
    // The cast to a reference throws std::bad_cast when the parent is another kind of connection,
    // so an engine that exists has an E2EConnection.
    E2EDataEngine::E2EDataEngine(Kelvo::DSI::IStatement* in_statement) :
        DSIDataEngine(in_statement),
        m_connection(dynamic_cast<E2EConnection&>(*in_statement->GetParentConnection()))
    {
    }

    E2EDataEngine::~E2EDataEngine() = default;

    std::unique_ptr<Kelvo::DSI::IQueryExecutor> E2EDataEngine::Prepare(
        const Kelvo::Support::kelvo_wstring& in_sqlQuery,
        bool /* in_isAutoIPD */)
    {
        const std::string text = in_sqlQuery.GetAsUTF8();
        // Looked up on each call in the script the connection holds at that moment. The shared
        // pointer keeps the entry alive for the executor even if the connection's script is
        // replaced.
        std::shared_ptr<const E2EStatementScript> script = m_connection.Script().FindStatement(text);
        if (!script)
        {
            ThrowScripted("42000", "The test data source has no script for the statement \"" + text + "\".");
        }
        if (script->m_prepareError)
        {
            ThrowScripted(script->m_prepareError->m_state, script->m_prepareError->m_text);
        }
        return std::make_unique<E2EQueryExecutor>(std::move(script), m_connection);
    }

    std::unique_ptr<Kelvo::DSI::DSIMetadataSource> E2EDataEngine::MakeNewMetadataTable(
        std::int32_t in_tableId,
        const Kelvo::DSI::DSIMetadataRestrictions& in_restrictions,
        std::vector<std::unique_ptr<Kelvo::DSI::DSIMetadataFilter>>& /* in_filters */,
        const Kelvo::Support::kelvo_wstring& /* in_escapeChar */,
        const Kelvo::Support::kelvo_wstring& /* in_identifierQuoteChar */,
        bool /* in_filterAsIdentifier */)
    {
        if (Kelvo::DSI::METADATA_TYPE_INFO == in_tableId)
        {
            return std::make_unique<E2ETypeInfoSource>(in_restrictions, this);
        }
        return nullptr;
    }
}
