#include "DataEngine/TolvaPrimaryKeysForeignKeysResult.h"

#include "DriverCommon/TolvaSettings.h"
#include "DataEngine/ITolvaDataEngineStatement.h"
#include "DSI/IStatement.h"
#include "DSI/Client/DSIMetadataColumns.h"
#include "DSI/Client/DSIMetadataFilter.h"
#include "DSI/Client/DSIOutputMetadataColumn.h"
#include "DSI/Client/DSIOutputMetadataColumnFactory.h"
#include "DSI/DSIResultSetColumns.h"
#include "HiveClient/ITolvaHiveClient.h"
#include "HiveClient/TolvaQueryExecutionContext.h"
#include "Support/KelvoLogging.h"

namespace Kelvo::Tolva
{
    using Support::kelvo_wstring;

    namespace
    {
        constexpr const char* KEYS_RESULT_NAMESPACE = "Kelvo::QuarventisODBC";
        constexpr const char* KEYS_RESULT_CLASS = "QOPrimaryKeysResult";

        /// The stand-in of a result the server is not asked for: no text, no columns, no
        /// rows.
        class KeysResultEmptyContext : public TolvaQueryExecutionContext
        {
        public:
            explicit KeysResultEmptyContext(DSI::IStatement* in_statement)
                : TolvaQueryExecutionContext(NeverCanceled(), false, in_statement, nullptr, nullptr)
            {
            }

            const kelvo_string& GetStatementText() const override
            {
                return m_text;
            }

            void SetStatementText(const kelvo_string& in_text) override
            {
                m_text = in_text;
            }

        private:
            static std::atomic<bool>& NeverCanceled()
            {
                // One flag, created on first use and shared by all empty contexts. It is
                // deliberately not deleted, so the reference stays valid even for a context
                // destroyed during program shutdown.
                static std::atomic<bool>* const flag = new std::atomic<bool>(false);
                return *flag;
            }

            kelvo_string m_text;
        };

        // A restriction beyond the end of the list reads as a default-constructed string, so a
        // short list is accepted: with three restrictions, indexes 3 to 5 of a foreign-key request
        // all take this path.
        kelvo_wstring KeysResultRestriction(const std::vector<Support::Variant>& in_restrictions, std::size_t in_index)
        {
            return (in_index < in_restrictions.size()) ? in_restrictions[in_index].GetWString() : kelvo_wstring();
        }
    }

    // The order of steps matters: the output columns must exist before the naming list is filled,
    // and that list must be complete before it is passed to the client.
    TolvaKeysResultParts::TolvaKeysResultParts(DSI::IStatement* in_statement,
                                               ITolvaHiveClient* in_client,
                                               const TolvaSettings* in_settings,
                                               std::int32_t in_tableId,
                                               const std::vector<Support::Variant>& in_restrictions,
                                               bool in_isEmpty)
        : m_namingColumns(std::make_unique<DSI::DSIResultSetColumns>(false))
    {
        DSI::DSIOutputMetadataColumnFactory::PopulateDSIOutputMetadataColumnList(in_statement, in_tableId, false,
                                                                                  in_settings->m_odbcVersion > 2, m_outputColumns);
        for (const std::unique_ptr<DSI::DSIOutputMetadataColumn>& column : m_outputColumns)
        {
            // The views and the naming list hold raw pointers into objects owned by
            // m_outputColumns. Replacing or removing a column there later would leave both
            // dangling.
            m_outputColumnViews.push_back(column.get());
            m_namingColumns->AddColumn(static_cast<DSI::IColumn*>(column.get()));
        }
        // Checked before the table id, so an empty result sends no request for either kind of key.
        if (in_isEmpty)
        {
            m_serverResult = std::make_unique<KeysResultEmptyContext>(in_statement);
        }
        else if (TolvaPrimaryKeysForeignKeysResult::PRIMARY_KEYS_TABLE_ID == in_tableId)
        {
            m_serverResult = in_client->GetPrimaryKeys(KeysResultRestriction(in_restrictions, 0),
                                                       KeysResultRestriction(in_restrictions, 1),
                                                       KeysResultRestriction(in_restrictions, 2), m_namingColumns.get());
        }
        else
        {
            // Every table id other than the primary-key one ends up here. Restrictions 0 to 2 name
            // the primary-key table and 3 to 5 the foreign-key table, in catalog, schema, table
            // order.
            m_serverResult = in_client->GetForeignKeys(
                KeysResultRestriction(in_restrictions, 0), KeysResultRestriction(in_restrictions, 1),
                KeysResultRestriction(in_restrictions, 2), KeysResultRestriction(in_restrictions, 3),
                KeysResultRestriction(in_restrictions, 4), KeysResultRestriction(in_restrictions, 5), m_namingColumns.get());
        }
    }

    TolvaKeysResultParts::~TolvaKeysResultParts() = default;

    // Takes the DSI statement, client and log out of the engine statement and delegates; the
    // statement is dereferenced at once and so must not be null.
    TolvaPrimaryKeysForeignKeysResult::TolvaPrimaryKeysForeignKeysResult(
        ITolvaDataEngineStatement* in_statement,
        TolvaSettings* in_settings,
        std::int32_t in_tableId,
        const std::vector<Support::Variant>& in_restrictions,
        std::vector<std::unique_ptr<DSI::DSIMetadataFilter>> in_filters,
        bool in_isRestrictionsIdentifiers,
        bool in_isEmpty)
        : TolvaPrimaryKeysForeignKeysResult(in_statement->GetDSIStatement(),
                                            in_statement->GetClient(),
                                            in_statement->GetDSIStatement()->GetLog(),
                                            in_settings,
                                            in_tableId,
                                            in_restrictions,
                                            std::move(in_filters),
                                            in_isRestrictionsIdentifiers,
                                            in_isEmpty)
    {
    }

    // TolvaKeysResultParts has to stay the first base class: m_serverResult is already read while
    // TolvaResultSetBase is being initialised. The select columns keep pointers to the view
    // vectors, which live in that first base and are therefore destroyed after them. From the
    // initialiser list on, only m_filters may be used, since in_filters has been moved from.
    TolvaPrimaryKeysForeignKeysResult::TolvaPrimaryKeysForeignKeysResult(
        DSI::IStatement* in_statement,
        ITolvaHiveClient* in_client,
        Support::ILogger* in_logger,
        TolvaSettings* in_settings,
        std::int32_t in_tableId,
        const std::vector<Support::Variant>& in_restrictions,
        std::vector<std::unique_ptr<DSI::DSIMetadataFilter>> in_filters,
        bool in_isRestrictionsIdentifiers,
        bool in_isEmpty)
        : TolvaKeysResultParts(in_statement, in_client, in_settings, in_tableId, in_restrictions, in_isEmpty),
          TolvaResultSetBase(in_client, in_logger, in_settings, m_serverResult.get()),
          m_selectColumns(std::make_unique<DSI::DSIMetadataColumns>(&m_outputColumnViews, &m_customColumnViews)),
          m_tableId(in_tableId),
          m_filters(std::move(in_filters)),
          m_isRestrictionsIdentifiers(in_isRestrictionsIdentifiers),
          m_isEmpty(in_isEmpty)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(GetLogger(), KEYS_RESULT_NAMESPACE, KEYS_RESULT_CLASS);
        // Each filter reads the column of its own tag; by position as a fallback, the
        // foreign-table filters of foreign keys skipping PKCOLUMN_NAME.
        for (std::size_t i = 0; i < m_filters.size(); ++i)
        {
            // The positional fallback for foreign keys sends filter 2 to column 2 but filter 3 to
            // column 4, as column 3 is PKCOLUMN_NAME. Primary-key filters keep their own index.
            std::uint16_t column = static_cast<std::uint16_t>(((FOREIGN_KEYS_TABLE_ID == m_tableId) && (i >= 3)) ? i + 1 : i);
            for (std::size_t c = 0; c < m_outputColumns.size(); ++c)
            {
                // The first column with a matching tag replaces the fallback, so the order of the
                // output columns may change without breaking filters whose tag is found.
                if (m_outputColumns[c]->GetColumnTag() == m_filters[i]->GetColumnTag())
                {
                    column = static_cast<std::uint16_t>(c);
                    break;
                }
            }
            // Exactly one entry is added per filter, which keeps m_filterColumns and m_filters
            // parallel; MoveToNextRow indexes both with the same number.
            m_filterColumns.push_back(column);
        }
    }

    TolvaPrimaryKeysForeignKeysResult::~TolvaPrimaryKeysForeignKeysResult()
    {
        KELVO_LOG_TRACE(GetLogger(), KEYS_RESULT_NAMESPACE, KEYS_RESULT_CLASS, "%s", "~QOPrimaryKeysResult");
    }

    bool TolvaPrimaryKeysForeignKeysResult::RetrieveData(std::uint16_t in_column,
                                                         Support::SqlData* io_data,
                                                         std::int32_t in_offset,
                                                         std::int32_t in_maxSize)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(GetLogger(), KEYS_RESULT_NAMESPACE, KEYS_RESULT_CLASS);
        return TolvaResultSetBase::RetrieveData(in_column, io_data, in_offset, in_maxSize);
    }

    DSI::IColumns* TolvaPrimaryKeysForeignKeysResult::GetSelectColumns()
    {
        KELVO_LOG_FUNCTION_ENTRANCE(GetLogger(), KEYS_RESULT_NAMESPACE, KEYS_RESULT_CLASS);
        return m_selectColumns.get();
    }

    bool TolvaPrimaryKeysForeignKeysResult::IsBulkFetchSupported(const DSI::BulkFetchRequest& in_request)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(GetLogger(), KEYS_RESULT_NAMESPACE, KEYS_RESULT_CLASS);
        return !m_isEmpty && TolvaResultSetBase::IsBulkFetchSupported(in_request);
    }

    bool TolvaPrimaryKeysForeignKeysResult::IsFilteringRows() const
    {
        // Identifier restrictions are left to the server's answer, and without filters there is
        // nothing to test; in both cases rows pass through unchanged.
        return !m_isRestrictionsIdentifiers && !m_filters.empty();
    }

    bool TolvaPrimaryKeysForeignKeysResult::SupportsBulkRetrieveData()
    {
        return !IsFilteringRows() && TolvaResultSetBase::SupportsBulkRetrieveData();
    }

    bool TolvaPrimaryKeysForeignKeysResult::MoveToNextRow()
    {
        KELVO_LOG_FUNCTION_ENTRANCE(GetLogger(), KEYS_RESULT_NAMESPACE, KEYS_RESULT_CLASS);
        if (m_isEmpty)
        {
            return false;
        }
        // Without filtering, one call moves one row and the base class's answer is returned as it
        // is.
        if (!IsFilteringRows())
        {
            return TolvaResultSetBase::MoveToNextRow();
        }
        // Each turn consumes one server row, so a single call may skip many. If rows 1 and 2 fail
        // and row 3 passes, the first call returns true positioned on row 3.
        while (TolvaResultSetBase::MoveToNextRow())
        {
            KELVO_LOG_TRACE(GetLogger(), KEYS_RESULT_NAMESPACE, KEYS_RESULT_CLASS, "%s", "CheckRow");
            bool isPassing = true;
            // Stops at the first filter that fails, so the cells of later filters are not
            // retrieved for a rejected row.
            for (std::size_t i = 0; isPassing && (i < m_filters.size()); ++i)
            {
                Support::SqlData* const value = m_filters[i]->GetData();
                // A filter that offers no data buffer is still asked to match, only without a cell
                // being loaded for it.
                if (nullptr != value)
                {
                    // Names the base class explicitly to bypass this class's override, which would
                    // log an entry for every filtered cell. The value must be loaded before Match,
                    // or the filter would judge what the previous row left in its buffer.
                    TolvaResultSetBase::RetrieveData(m_filterColumns[i], value, std::int32_t(0), std::int32_t(-1));
                }
                isPassing = m_filters[i]->Match();
            }
            if (isPassing)
            {
                return true;
            }
        }
        // Reached only when the base class has no further row, whether or not earlier rows passed.
        return false;
    }
}
