#pragma once
// The row-set buffer: one fetched row set of a result, handed to the column retrievers one
// sub-page at a time. The filling side (the service clients, the result-file download
// manager) writes the response and the row-set facts into the members and calls
// NewRowSetFetched; the reading side calls MoveToNextNonEmptySubPage and reads the current
// sub-page through the members. The current row itself lives in the statement's row cursor.

#include <cstdint>
#include <exception>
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
    class ITolvaTResultColPreparer;
    using ITolvaColumnPreparer = ITolvaTResultColPreparer;
    class TolvaSettings;

    class TolvaRowSetBuffer
    {
    public:
        /// The one creation function of row-set buffers; the caller owns the buffer.
        static std::unique_ptr<TolvaRowSetBuffer> CreateRowSetBuffer(Support::ILogger* in_logger,
                                                                     const TolvaSettings& in_settings,
                                                                     bool in_convertArrowToColumns);

        virtual ~TolvaRowSetBuffer();

        TolvaRowSetBuffer(const TolvaRowSetBuffer&) = delete;
        TolvaRowSetBuffer& operator=(const TolvaRowSetBuffer&) = delete;

        /// The filling side wrote a new row set: no sub-page is current until the next step.
        void NewRowSetFetched();

        /// Makes the next sub-page with rows current (running the column preparers on it);
        /// false when the row set has none left.
        bool MoveToNextNonEmptySubPage();

        /// The rows of the current sub-page are [GetSubPageFirstRow(), GetSubPageEndRow()) of
        /// the page's columns or rows: an Arrow row set is copied into them one batch at a time.
        std::size_t GetSubPageFirstRow() const
        {
            return (m_subPageStartRow > 0) ? static_cast<std::size_t>(m_subPageStartRow) : 0;
        }

        std::size_t GetSubPageEndRow() const
        {
            return m_subPageEndRow;
        }

        /// The result's column descriptions (not owned; they must outlive the buffer's use).
        void SetHS2ResultSetColsMetadata(const std::vector<apache::hive::service::cli::thrift::TColumnDesc>* in_columns);

        /// Moves the columnar null cursor to the next row (bit 7 wraps to the next byte).
        void AdvanceNullCursor() noexcept
        {
            if (7 == m_nullBitmapBitIndex)
            {
                m_nullBitmapBitIndex = 0;
                ++m_nullBitmapByteIndex;
            }
            else
            {
                ++m_nullBitmapBitIndex;
            }
        }

        /// Text rows of a HiveServer1 fetch, one string per row.
        std::vector<std::string> m_hs1Rows;
        /// Rows of the result received before m_hs1Rows (the first one's number less one).
        std::int64_t m_hs1RowsBefore = 0;
        /// The HiveServer2 fetch response; its results are the current row set.
        apache::hive::service::cli::thrift::TFetchResultsResp m_fetchResultsResp;
        /// One preparer per result column of a columnar result, run on every new sub-page.
        std::vector<std::unique_ptr<ITolvaColumnPreparer>> m_colPreparers;
        /// Byte length of each column's null bitmap in the current sub-page.
        std::vector<std::uint32_t> m_nullBitmapLengths;
        /// Byte and bit (least significant first) of the null bitmaps at the current row.
        std::uint32_t m_nullBitmapByteIndex = 0;
        std::uint8_t m_nullBitmapBitIndex = 0;
        /// A set bit marks a present value (Arrow's sense) instead of a NULL.
        bool m_isArrowValidityBitmap = false;
        /// Bytes of the downloaded result file of the current row set.
        std::string m_resultFileData;
        std::string m_serverErrorMessage;
        std::string m_connectionErrorMessage;
        /// An error the fetching side found itself, beside the failed status it wrote for the
        /// fetch's own steps: the application's thread raises it as it is (once), never as a
        /// status the server sent. A new response clears it.
        std::exception_ptr m_fetchError;
        /// Rows in the current row set.
        std::uint32_t m_rowSetRowCount = 0;
        /// Rows the service client placed in the buffer itself (the system-environment rows).
        std::int64_t m_rowCount = 0;
        /// One past the last row of the current sub-page.
        std::uint32_t m_subPageEndRow = 0;
        /// Leading rows of the row set that were delivered before (a repeated fetch).
        std::int64_t m_rowsToSkip = 0;
        /// The first row to deliver in the current sub-page.
        std::int64_t m_subPageStartRow = 0;
        /// The fetch produced rows; false ends the result.
        bool m_hasRows = true;
        bool m_hasServerError = false;
        bool m_hasSaslBufferError = false;
        bool m_hasUnexpectedError = false;
        bool m_hasConnectionError = false;
        bool m_isRetryOccurred = false;
        bool m_isTokenExpired = false;
        bool m_hasBulkFetchError = false;
        /// The row set is a downloaded result file.
        bool m_isUrlBasedSet = false;
        /// The inline Arrow batches are LZ4-frame compressed.
        bool m_isLZ4Compressed = false;
        /// The service has more rows (true before the first fetch).
        bool m_hasMoreRows = true;
        /// Per-column state of the fetching side; room for two entries when made.
        std::vector<std::int64_t> m_columnStates;
        /// The result columns (not owned).
        const std::vector<apache::hive::service::cli::thrift::TColumnDesc>* m_colsMetadata = nullptr;
        Support::ILogger* m_logger = nullptr;
        const TolvaSettings* m_settings = nullptr;
        /// A new row set arrived and its single sub-page was not yet taken.
        bool m_isNewRowSetPending = true;

        /// A fetch failure flag is set that ends the fetch (an expired token included: the
        /// fetching side clears it before it goes on).
        bool HasFetchFailure() const noexcept
        {
            return m_hasServerError || m_hasSaslBufferError || m_hasUnexpectedError || m_hasConnectionError ||
                   m_isTokenExpired;
        }

    protected:
        TolvaRowSetBuffer(Support::ILogger* in_logger, const TolvaSettings* in_settings);

        /// The kind-specific step to the next sub-page: here the whole row set is one
        /// sub-page, handed out once.
        virtual bool HandleMoveToNextNonEmptySubPage();

        /// The kind-specific part of taking a new row set.
        virtual void HandleNewRowSetFetched();
    };
}
