#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "DataEngine/TolvaResultSetBase.h"
#include "Support/Variant.h"

namespace Kelvo::DSI
{
    class DSIMetadataColumns;
    class DSIMetadataFilter;
    class DSIOutputMetadataColumn;
    class IColumn;
    class IStatement;
}

namespace Kelvo::Tolva
{
    /// What a keys result needs before its rows can be read: the standard columns of the
    /// catalog function and the server's answer (an empty stand-in when the server is not
    /// asked). Made before, and freed after, the result set part that reads them.
    class TolvaKeysResultParts
    {
    protected:
        TolvaKeysResultParts(DSI::IStatement* in_statement,
                             ITolvaHiveClient* in_client,
                             const TolvaSettings* in_settings,
                             std::int32_t in_tableId,
                             const std::vector<Support::Variant>& in_restrictions,
                             bool in_isEmpty);

        ~TolvaKeysResultParts();

        TolvaKeysResultParts(const TolvaKeysResultParts&) = delete;
        TolvaKeysResultParts& operator=(const TolvaKeysResultParts&) = delete;

        std::vector<std::unique_ptr<DSI::DSIOutputMetadataColumn>> m_outputColumns;
        std::vector<DSI::IColumn*> m_outputColumnViews;
        std::vector<DSI::IColumn*> m_customColumnViews;
        /// The output columns as the list the client names the server's columns by; does not
        /// own them.
        std::unique_ptr<DSI::DSIResultSetColumns> m_namingColumns;
        std::unique_ptr<TolvaQueryExecutionContext> m_serverResult;
    };

    /// The result of SQLPrimaryKeys (table id 8) and SQLForeignKeys (table id 7): the
    /// standard columns (ODBC 2 names for an ODBC 2 application), rows from the server's
    /// primary-key or cross-reference answer, and the rows that fail a restriction dropped
    /// on the driver's side (unless the restrictions are identifiers).
    class TolvaPrimaryKeysForeignKeysResult : private TolvaKeysResultParts, public TolvaResultSetBase
    {
    public:
        static constexpr std::int32_t FOREIGN_KEYS_TABLE_ID = 7;
        static constexpr std::int32_t PRIMARY_KEYS_TABLE_ID = 8;

        /// The filters (one per restriction, in restriction order) are taken over. An empty
        /// result asks the server nothing and has no rows.
        TolvaPrimaryKeysForeignKeysResult(ITolvaDataEngineStatement* in_statement,
                                          TolvaSettings* in_settings,
                                          std::int32_t in_tableId,
                                          const std::vector<Support::Variant>& in_restrictions,
                                          std::vector<std::unique_ptr<DSI::DSIMetadataFilter>> in_filters,
                                          bool in_isRestrictionsIdentifiers,
                                          bool in_isEmpty);

        /// The same with the statement's parts given one by one.
        TolvaPrimaryKeysForeignKeysResult(DSI::IStatement* in_statement,
                                          ITolvaHiveClient* in_client,
                                          Support::ILogger* in_logger,
                                          TolvaSettings* in_settings,
                                          std::int32_t in_tableId,
                                          const std::vector<Support::Variant>& in_restrictions,
                                          std::vector<std::unique_ptr<DSI::DSIMetadataFilter>> in_filters,
                                          bool in_isRestrictionsIdentifiers,
                                          bool in_isEmpty);

        ~TolvaPrimaryKeysForeignKeysResult() override;

        using TolvaResultSetBase::RetrieveData;
        bool RetrieveData(std::uint16_t in_column,
                          Support::SqlData* io_data,
                          std::int32_t in_offset,
                          std::int32_t in_maxSize) override;

        /// The standard columns of the function.
        DSI::IColumns* GetSelectColumns() override;

        /// False for an empty result.
        bool IsBulkFetchSupported(const DSI::BulkFetchRequest& in_request) override;

        /// The next row that passes every filter; false at the end (at once when empty).
        bool MoveToNextRow() override;

        /// False while rows are filtered here, so that a bulk fetch moves row by row
        /// through the filters.
        bool SupportsBulkRetrieveData() override;

    private:
        bool IsFilteringRows() const;

        std::unique_ptr<DSI::DSIMetadataColumns> m_selectColumns;
        std::int32_t m_tableId;
        std::vector<std::unique_ptr<DSI::DSIMetadataFilter>> m_filters;
        /// The result column each filter reads.
        std::vector<std::uint16_t> m_filterColumns;
        bool m_isRestrictionsIdentifiers;
        bool m_isEmpty;
    };
}
