#pragma once

#include <memory>

#include "DSI/DSIDataEngine.h"

namespace KelvoE2E
{
    class E2EConnection;

    /// The data engine of a test data source statement: it prepares the statement texts of
    /// the connection's script, and answers catalog functions with empty results (the DSI's
    /// catalog road over no rows).
    class E2EDataEngine : public Kelvo::DSI::DSIDataEngine
    {
    public:
        /// The statement's parent connection is an E2EConnection; both outlive the engine.
        explicit E2EDataEngine(Kelvo::DSI::IStatement* in_statement);

        ~E2EDataEngine() override;

        /// The executor of the scripted text. A text the script does not know fails with
        /// 42000 naming it; a scripted prepare error fails with its state and text.
        std::unique_ptr<Kelvo::DSI::IQueryExecutor> Prepare(const Kelvo::Support::kelvo_wstring& in_sqlQuery, bool in_isAutoIPD) override;

        /// None: every catalog result is empty.
        std::unique_ptr<Kelvo::DSI::DSIMetadataSource> MakeNewMetadataTable(
            std::int32_t in_tableId,
            const Kelvo::DSI::DSIMetadataRestrictions& in_restrictions,
            std::vector<std::unique_ptr<Kelvo::DSI::DSIMetadataFilter>>& in_filters,
            const Kelvo::Support::kelvo_wstring& in_escapeChar,
            const Kelvo::Support::kelvo_wstring& in_identifierQuoteChar,
            bool in_filterAsIdentifier) override;

    private:
        E2EConnection& m_connection;
    };
}
