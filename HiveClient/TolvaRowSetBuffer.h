#pragma once
// The row-set buffer: one fetched page of a result. Only the members the service client
// reads and writes so far are here; the decoding of pages into typed cells belongs to the
// result-row layer, which extends this class.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "generated/TCLIService.h"

namespace Kelvo::Support
{
    class ILogger;
}

namespace Kelvo::Tolva
{
    class ITolvaColumnPreparer;
    class TolvaSettings;

    class TolvaRowSetBuffer
    {
    public:
        /// The one creation function of row-set buffers.
        static std::unique_ptr<TolvaRowSetBuffer> CreateRowSetBuffer(Support::ILogger* in_logger,
                                                                     const TolvaSettings& in_settings,
                                                                     bool in_isHS2Result);

        virtual ~TolvaRowSetBuffer();

        /// The buffer decodes its pages by these column descriptions.
        virtual void SetHS2ResultSetColsMetadata(
            const std::vector<apache::hive::service::cli::thrift::TColumnDesc>& in_columns);
        /// Its response holds a newly fetched row set.
        virtual void NewRowSetFetched();
        /// Moves to the next page that has rows; false when the fetched row set has none left.
        virtual bool MoveToNextNonEmptySubPage();

        /// The page as received; its results hold the rows.
        apache::hive::service::cli::thrift::TFetchResultsResp m_fetchResultsResp;
        /// The service has more rows (true before the first fetch).
        bool m_hasMoreRows = true;
        /// The current page has rows.
        bool m_hasRows = false;
        /// Rows in the buffer.
        std::int64_t m_rowCount = 0;
        /// Rows in the current page.
        std::int64_t m_pageRowCount = 0;
        std::int64_t m_rowsToSkip = 0;
        /// The current page's Arrow batches are LZ4-compressed.
        bool m_isPageLz4Compressed = false;
        /// Per-column state; room for two entries when made.
        std::vector<std::int64_t> m_columnStates;
        /// One preparer per column for results that are not Arrow.
        std::vector<std::unique_ptr<ITolvaColumnPreparer>> m_preparers;

        /// The column descriptions pages are decoded by.
        std::vector<apache::hive::service::cli::thrift::TColumnDesc> m_columnsMetadata;
        /// A fetched row set waits to be moved to (set by NewRowSetFetched, cleared by each
        /// fetch and by the move).
        bool m_isNewRowSet = false;

        // Failures of the fetch thread, raised later on the application's thread.
        /// An RPC was retried inside the fetch; the page may not start where expected.
        bool m_isRetryOccurred = false;
        bool m_isTransportError = false;
        std::string m_transportErrorMessage;
        bool m_isSaslBufferExceeded = false;
        bool m_isTokenExpired = false;
        bool m_isUnknownError = false;

        /// Any failure flag is set.
        bool HasFetchFailure() const
        {
            return m_isTransportError || m_isSaslBufferExceeded || m_isTokenExpired || m_isUnknownError;
        }

    protected:
        TolvaRowSetBuffer();
    };
}
