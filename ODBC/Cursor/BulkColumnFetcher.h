#pragma once

#include <sql.h>
#include <sqlext.h>

#include <array>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "ODBC/ODBCDiagnostics/DiagManager.h"

namespace Kelvo::DSI
{
    class IBulkFetchColumn;
    class IConnection;
    class IResult;
}

namespace Kelvo::ODBC
{
    class AppDescriptor;
    class AppDescriptorRecord;
    class SqlToCBulkConverterWrapper;
    struct BulkColumnBuffers;

    /// The bulk path of a forward-only cursor: when the result can deliver its rows column
    /// by column, a whole rowset is fetched in one or a few IResult::BulkFetch calls and one
    /// bulk converter per bound column writes all its rows straight into the application's
    /// arrays; row statuses and the return code come from what each column recorded.
    ///
    /// The column converters are built once per binding and only re-pointed for each
    /// rowset. The result is asked whether it takes the bound columns whenever they change,
    /// and again at every fetch after it refused them.
    class BulkColumnFetcher
    {
    public:
        /// The connection, result and diagnostics are borrowed and outlive the fetcher.
        BulkColumnFetcher(DSI::IConnection& in_connection, DSI::IResult& in_result, DiagManager& in_diagManager);

        ~BulkColumnFetcher();

        BulkColumnFetcher(const BulkColumnFetcher&) = delete;
        BulkColumnFetcher& operator=(const BulkColumnFetcher&) = delete;

        /// Tries to fetch the next rowset of up to in_rowCount rows in bulk. False: nothing
        /// was fetched or written, and the row path has to fetch the rowset. True: the rowset
        /// was fetched; out_fetched holds its rows (0 at the end of the result), out_return
        /// SQL_SUCCESS, SQL_SUCCESS_WITH_INFO, SQL_ERROR (every row failed) or SQL_NO_DATA,
        /// out_rowsFetched (when given) the rows, and the first in_statusCount entries of
        /// out_rowStatus (when given) the row statuses, SQL_ROW_NOROW past the last row.
        ///
        /// The bound records must already sit on row 1 of the current bind offset's rowset.
        /// in_allBound: SQLGetData cannot read any column of this rowset, so that a rowset of
        /// one row may go in bulk too. Exceptions of the result's fetch pass on.
        bool FetchBulk(
            AppDescriptor& in_ard,
            std::uint64_t in_rowCount,
            bool in_allBound,
            SQLULEN in_statusCount,
            SQLUSMALLINT* out_rowStatus,
            SQLULEN* out_rowsFetched,
            std::uint64_t& out_fetched,
            SQLRETURN& out_return);

        /// The bindings changed: the converters are rebuilt before the next bulk fetch.
        void MarkStale()
        {
            m_wrappersStale = true;
        }

        /// The result took the current bindings in bulk.
        bool IsBulkSupported() const
        {
            return m_bulkSupported;
        }

    private:
        /// The bound columns of the ARD (in column order) and whether they differ from the
        /// ones the converters were built for.
        bool CollectBoundColumns(AppDescriptor& in_ard);

        /// Builds one converter per bound column; false (logged, nothing kept) when one
        /// cannot be built or a binding does not fit the bulk converters.
        bool BuildWrappers();

        /// Points every converter at its column's buffers for the new rowset; false when a
        /// binding does not fit the bulk converters.
        bool ResetWrappers();

        /// Switches the bulk path off until the result is asked again.
        void GiveUpBulk();

        /// Row statuses and the return code of a rowset of in_fetched rows; posts the
        /// truncated cells.
        SQLRETURN SetRowStatuses(std::uint64_t in_fetched, SQLUSMALLINT* out_rowStatus);

        DSI::IConnection& m_connection;
        DSI::IResult& m_result;
        DiagManager& m_diagManager;
        std::uint16_t m_columnCount = 0;

        /// The bound columns of the current fetch: records, 0-based indexes.
        std::vector<AppDescriptorRecord*> m_boundRecords;
        std::vector<std::uint16_t> m_boundIndexes;

        /// The ARD and bindings the converters were built for.
        const AppDescriptor* m_builtArd = nullptr;
        std::array<std::uint8_t, 16> m_builtArdIdentity{};
        std::uint64_t m_builtChangeCount = 0;
        std::vector<AppDescriptorRecord*> m_builtRecords;

        std::vector<std::unique_ptr<SqlToCBulkConverterWrapper>> m_wrappers;
        /// The same wrappers as the result sees them.
        std::vector<DSI::IBulkFetchColumn*> m_columns;
        /// Row statuses when the application has no array.
        std::vector<SQLUSMALLINT> m_statusScratch;
        /// Truncated cells of the rowset: row, column number.
        std::vector<TruncatedCell> m_truncatedCells;

        bool m_bulkSupported = false;
        bool m_wrappersStale = true;
    };
}
