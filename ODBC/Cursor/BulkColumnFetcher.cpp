#include "ODBC/Cursor/BulkColumnFetcher.h"

#include <algorithm>
#include <limits>
#include <optional>

#include "DSI/BulkFetchRequest.h"
#include "DSI/IColumn.h"
#include "DSI/IColumns.h"
#include "DSI/IConnection.h"
#include "DSI/IResult.h"
#include "ODBC/Cursor/SqlToCBulkConverterWrapper.h"
#include "ODBC/Descriptor/AppDescriptor.h"
#include "ODBC/Descriptor/AppDescriptorRecord.h"
#include "ODBC/ODBCDiagnostics/DiagManager.h"
#include "Support/Assertions.h"
#include "Support/ErrorException.h"
#include "Support/MessageComponents.h"
#include "Support/TypedDataWrapper/BulkNullBitmap.h"
#include "Support/TypedDataWrapper/SqlCTypeMetadata.h"
#include "Support/kelvo_wstring.h"
#include "ODBC/MessageKeys.h"

namespace Kelvo::ODBC
{
    namespace
    {
        constexpr std::int64_t BULK_INT32_MAX = std::numeric_limits<std::int32_t>::max();

        /// The buffers of a bound record on row 1 of the current bind offset, or none when
        /// a stride does not fit the bulk converters' 32-bit strides (the row path then
        /// serves the binding). A buffer length beyond 32 bits is clamped: no value a
        /// converter writes is that long.
        std::optional<BulkColumnBuffers> BulkBuffersOf(AppDescriptorRecord& io_record)
        {
            io_record.SetOffset(1);
            const std::ptrdiff_t dataStride = io_record.GetDataStride();
            const std::ptrdiff_t lengthStride = io_record.GetIndicatorStride();
            if ((dataStride < 0) || (dataStride > BULK_INT32_MAX) || (lengthStride < 0) || (lengthStride > BULK_INT32_MAX))
            {
                return std::nullopt;
            }
            const std::int64_t bufferLength = std::clamp<std::int64_t>(io_record.GetCTypeMetadata().GetOctetLength(), 0, BULK_INT32_MAX);
            BulkColumnBuffers buffers;
            buffers.m_data = io_record.GetDataPtrAtOffset();
            buffers.m_bufferLength = static_cast<std::int32_t>(bufferLength);
            buffers.m_dataStride = static_cast<std::int32_t>(dataStride);
            buffers.m_octetLength = io_record.GetOctetLengthPtrAtOffset();
            buffers.m_indicator = io_record.GetIndicatorPtrAtOffset();
            buffers.m_lengthStride = static_cast<std::int32_t>(lengthStride);
            return buffers;
        }
    }

    BulkColumnFetcher::BulkColumnFetcher(DSI::IConnection& in_connection, DSI::IResult& in_result, DiagManager& in_diagManager) :
        m_connection(in_connection), m_result(in_result), m_diagManager(in_diagManager)
    {
        DSI::IColumns* const columns = in_result.GetSelectColumns();
        m_columnCount = (nullptr == columns) ? 0 : columns->GetColumnCount();
    }

    BulkColumnFetcher::~BulkColumnFetcher() = default;

    bool BulkColumnFetcher::FetchBulk(
        AppDescriptor& in_ard,
        std::uint64_t in_rowCount,
        bool in_allBound,
        SQLULEN in_statusCount,
        SQLUSMALLINT* out_rowStatus,
        SQLULEN* out_rowsFetched,
        std::uint64_t& out_fetched,
        SQLRETURN& out_return)
    {
        // Rows of a rowset are numbered in 32 bits by the converters and in diagnostics.
        if ((0 == in_rowCount) || (in_rowCount > static_cast<std::uint64_t>(BULK_INT32_MAX)))
        {
            return false;
        }
        // A one-row rowset stays on the row path while SQLGetData may still read a column
        // of it: that path leaves the row current in the result. Its bindings need no look
        // (an application reading row by row fetches a row per call): the next block rowset
        // compares them with those its converters were built for.
        if ((1 == in_rowCount) && !in_allBound)
        {
            if (m_bulkSupported)
            {
                GiveUpBulk();
            }
            return false;
        }
        if (CollectBoundColumns(in_ard))
        {
            m_wrappersStale = true;
        }

        bool askResult = false;
        if (m_bulkSupported)
        {
            askResult = m_wrappersStale;
        }
        else
        {
            if (!m_wrappersStale)
            {
                return false;
            }
            askResult = true;
        }

        if (askResult)
        {
            if (m_boundIndexes.empty() || !m_result.IsBulkFetchSupported(DSI::BulkFetchRequest(m_boundIndexes)))
            {
                GiveUpBulk();
                return false;
            }
            m_bulkSupported = true;
        }

        const bool ready = m_wrappersStale ? BuildWrappers() : ResetWrappers();
        if (!ready)
        {
            GiveUpBulk();
            return false;
        }

        std::uint64_t fetched = 0;
        while (fetched < in_rowCount)
        {
            const std::uint64_t rows = m_result.BulkFetch(DSI::BulkFetchRequest(in_rowCount - fetched, m_boundIndexes, m_columns));
            if (0 == rows)
            {
                break;
            }
            KELVO_ASSERT_MSG(rows <= in_rowCount - fetched, "%s", "numberFetchedRows <= in_rowsetSize");
            fetched += rows;
        }

        if (nullptr != out_rowsFetched)
        {
            *out_rowsFetched = static_cast<SQLULEN>(fetched);
        }
        out_return = (0 == fetched) ? SQL_NO_DATA : SetRowStatuses(fetched, out_rowStatus);
        if (nullptr != out_rowStatus)
        {
            std::fill(out_rowStatus + std::min<std::uint64_t>(fetched, in_statusCount), out_rowStatus + in_statusCount,
                      static_cast<SQLUSMALLINT>(SQL_ROW_NOROW));
        }
        out_fetched = fetched;
        return true;
    }

    bool BulkColumnFetcher::CollectBoundColumns(AppDescriptor& in_ard)
    {
        m_boundRecords.clear();
        m_boundIndexes.clear();
        // Counted wider than the column numbers, so that a last column of 65535 ends the loop.
        for (std::uint32_t number = 1; number <= m_columnCount; ++number)
        {
            const auto column = static_cast<SQLUSMALLINT>(number);
            if (in_ard.HasRecord(column) && (nullptr != in_ard.GetRecord(column).GetDataPtr()))
            {
                m_boundRecords.push_back(&in_ard.GetRecord(column));
                m_boundIndexes.push_back(static_cast<std::uint16_t>(number - 1));
            }
        }
        // New buffer addresses alone change nothing: each rowset re-points the converters.
        // Another descriptor, a changed type or length, or another set of bound columns
        // needs new converters.
        const bool changed = (&in_ard != m_builtArd) || (in_ard.GetIdentity() != m_builtArdIdentity) ||
            (in_ard.GetTotalChangeCount() != m_builtChangeCount) || (m_boundRecords != m_builtRecords);
        if (changed)
        {
            m_builtArd = &in_ard;
            m_builtArdIdentity = in_ard.GetIdentity();
            m_builtChangeCount = in_ard.GetTotalChangeCount();
            m_builtRecords = m_boundRecords;
        }
        return changed;
    }

    bool BulkColumnFetcher::BuildWrappers()
    {
        m_wrappers.clear();
        m_columns.clear();
        try
        {
            DSI::ISqlToCBulkConverterFactory* const factory = m_connection.GetSqlToCBulkConverterFactory();
            Support::TypeConversionInfo* const typeConversionInfo = m_connection.GetTypeConversionInfo();
            KELVO_ASSERT((nullptr != factory) && (nullptr != typeConversionInfo));
            DSI::IColumns* const columns = m_result.GetSelectColumns();
            for (std::size_t i = 0; i < m_boundRecords.size(); ++i)
            {
                AppDescriptorRecord& record = *m_boundRecords[i];
                const std::optional<BulkColumnBuffers> buffers = BulkBuffersOf(record);
                if (!buffers.has_value())
                {
                    m_wrappers.clear();
                    return false;
                }
                const std::uint16_t index = m_boundIndexes[i];
                m_wrappers.push_back(std::make_unique<SqlToCBulkConverterWrapper>(
                    index, columns->GetColumn(index)->GetMetadata(), &record.GetCTypeMetadata(), *buffers, m_diagManager,
                    *typeConversionInfo, *factory));
            }
        }
        catch (...)
        {
            // A pair without a bulk conversion: the row path converts the column and
            // reports what it cannot convert, row by row.
            Support::LogCurrentException(
                m_connection.GetLog(), __FILE__, "Kelvo::ODBC", "ForwardOnlyCursor", "FetchBulk", __LINE__);
            m_wrappers.clear();
            return false;
        }
        for (const std::unique_ptr<SqlToCBulkConverterWrapper>& wrapper : m_wrappers)
        {
            m_columns.push_back(wrapper.get());
        }
        m_wrappersStale = false;
        return true;
    }

    bool BulkColumnFetcher::ResetWrappers()
    {
        KELVO_ASSERT(m_wrappers.size() == m_boundRecords.size());
        for (std::size_t i = 0; i < m_wrappers.size(); ++i)
        {
            const std::optional<BulkColumnBuffers> buffers = BulkBuffersOf(*m_boundRecords[i]);
            if (!buffers.has_value())
            {
                return false;
            }
            m_wrappers[i]->Reset(*buffers);
        }
        return true;
    }

    void BulkColumnFetcher::GiveUpBulk()
    {
        m_bulkSupported = false;
        m_wrappersStale = true;
        m_wrappers.clear();
        m_columns.clear();
    }

    SQLRETURN BulkColumnFetcher::SetRowStatuses(std::uint64_t in_fetched, SQLUSMALLINT* out_rowStatus)
    {
        SQLUSMALLINT* statuses = out_rowStatus;
        if (nullptr == statuses)
        {
            m_statusScratch.resize(in_fetched);
            statuses = m_statusScratch.data();
        }
        // Rows of a rowset are counted in 32 bits (FetchBulk takes no more). The statuses are
        // written 64 at a time: where every cell warns, each column marks every row.
        Support::FillBulkRows(statuses, static_cast<std::uint32_t>(in_fetched), static_cast<SQLUSMALLINT>(SQL_ROW_SUCCESS));

        // Warnings first, for every column, then errors over them: a row with both fails.
        bool withInfo = false;
        m_truncatedCells.clear();
        for (const std::unique_ptr<SqlToCBulkConverterWrapper>& wrapper : m_wrappers)
        {
            const RowRecordingWarningListener& listener = wrapper->GetListener();
            // The runs may repeat a row: marking it again changes nothing.
            for (const RowRun& run : listener.GetWarningRuns())
            {
                // The row numbers index the application's status array.
                KELVO_ASSERT_MSG((run.m_first >= 1) && (run.m_count <= in_fetched) && (run.m_first - 1 <= in_fetched - run.m_count), "%s",
                                 "warning rows within the rowset");
                withInfo = true;
                Support::FillBulkRows(statuses + (run.m_first - 1), run.m_count, static_cast<SQLUSMALLINT>(SQL_ROW_SUCCESS_WITH_INFO));
            }
            for (const std::uint32_t row : listener.GetTruncatedRows())
            {
                m_truncatedCells.push_back({static_cast<std::int32_t>(row), listener.GetColumnNumber()});
            }
        }
        std::uint64_t failedRows = 0;
        for (const std::unique_ptr<SqlToCBulkConverterWrapper>& wrapper : m_wrappers)
        {
            for (const std::uint32_t row : wrapper->GetListener().GetErrorRowList())
            {
                KELVO_ASSERT_MSG((row >= 1) && (row <= in_fetched), "%s", "*errorIter >= 1");
                if (SQL_ROW_ERROR != statuses[row - 1])
                {
                    statuses[row - 1] = SQL_ROW_ERROR;
                    ++failedRows;
                }
            }
        }

        // One 01004 record per truncated cell, with its row and column, all of them under
        // one hold of the diagnostics' lock.
        if (!m_truncatedCells.empty())
        {
            m_diagManager.PostKeyedWarnings(
                Support::DIAG_STR_RIGHT_TRUNC_WARNING, Support::ODBC_ERROR, Support::kelvo_wstring(MessageKeys::StrRightTruncWarn),
                m_truncatedCells.data(), m_truncatedCells.size());
        }

        if (0 != failedRows)
        {
            return (failedRows == in_fetched) ? SQL_ERROR : SQL_SUCCESS_WITH_INFO;
        }
        return withInfo ? SQL_SUCCESS_WITH_INFO : SQL_SUCCESS;
    }
}
