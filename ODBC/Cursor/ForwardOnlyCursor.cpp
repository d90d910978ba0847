/*
 * Moves an ODBC result set forward rowset by rowset and writes its cells into application buffers,
 * either bound through a descriptor or passed to GetData. FetchScroll skips rows if asked, then
 * FetchRowset applies the row limit, revalidates the bindings, tries the bulk fetcher and
 * otherwise converts cell by cell through FetchRow. The position is a location plus the first row
 * and size of the current rowset, and GetData reads from the row that a one-row fetch left
 * current. Character and binary cells can be returned in pieces by strategies; other type pairs
 * use a fixed-width converter.
 */
#include "ODBC/Cursor/ForwardOnlyCursor.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "DSI/DSIDirection.h"
#include "DSI/IColumn.h"
#include "DSI/IColumns.h"
#include "DSI/IConnection.h"
#include "DSI/IResult.h"
#include "ODBC/Cursor/BulkColumnFetcher.h"
#include "DSI/ODBCSemantics.h"
#include "ODBC/Cursor/FixedWidthCellConverter.h"
#include "ODBC/Descriptor/AppDescriptor.h"
#include "ODBC/Descriptor/AppDescriptorRecord.h"
#include "ODBC/ODBCDiagnostics/DataWarningOrError.h"
#include "ODBC/ODBCDiagnostics/ODBCInternalException.h"
#include "ODBC/Output/OutputDataStrategy.h"
#include "ODBC/Output/StrategyOutputConverter.h"
#include "Support/Assertions.h"
#include "Support/ErrorException.h"
#include "Support/KelvoLogging.h"
#include "Support/MessageComponents.h"
#include "Support/PlatformAbstraction/Threading/CriticalSection.h"
#include "Support/TypedDataWrapper/SqlCData.h"
#include "Support/TypedDataWrapper/SqlCDataPool.h"
#include "Support/TypedDataWrapper/SqlCTypeMetadata.h"
#include "Support/TypedDataWrapper/SqlTypeMetadata.h"
#include "Support/TypedDataWrapper/TypeConversionInfo.h"
#include "Support/kelvo_wstring.h"
#include "ODBC/MessageKeys.h"

namespace Kelvo::ODBC
{
    // Rows-fetched counts and indicator strides are 64-bit on this platform.
    static_assert(sizeof(SQLULEN) == 8, "rows-fetched count is 64-bit");
    static_assert(sizeof(SQLLEN) == 8, "indicator stride is 64-bit");

    namespace
    {
        // Callers that cannot name a cell leave row and column at -1. Being noreturn, it can end a
        // branch of a value-returning method without a dummy return after it.
        [[noreturn]] void ThrowCursorError(
            Support::DiagState in_state,
            const char16_t* in_key,
            std::int32_t in_row = -1,
            std::int32_t in_column = -1)
        {
            throw Support::ErrorException(in_state, Support::ODBC_ERROR, Support::kelvo_wstring(in_key), in_row, in_column);
        }

        // Takes the rowset size the application asked for, not the count reduced by a row limit,
        // because the status array has one entry for each requested row. Both output pointers are
        // optional.
        void WriteNoRows(SQLULEN in_rowsetSize, SQLUSMALLINT* out_rowStatus, SQLULEN* out_rowsFetched)
        {
            if (nullptr != out_rowsFetched)
            {
                *out_rowsFetched = 0;
            }
            if (nullptr != out_rowStatus)
            {
                std::fill(out_rowStatus, out_rowStatus + in_rowsetSize, static_cast<SQLUSMALLINT>(SQL_ROW_NOROW));
            }
        }

        /// The policy object of a cursor made without one: the plain answers, never destroyed.
        DSI::ODBCSemantics& DefaultCursorSemantics()
        {
            // A function-local static is initialised once even when several threads make their
            // first cursor together. Since the object is not deleted, a reference held by a cursor
            // stays valid during process shutdown too.
            static DSI::ODBCSemantics* const s_semantics = new DSI::ODBCSemantics();
            return *s_semantics;
        }

        // Posts the record but does not stop anything: FetchRow goes on to mark the row as failed,
        // and GetData returns SQL_ERROR after calling it.
        void PostNullWithoutIndicator(DiagManager& io_diagManager, std::int32_t in_row, std::uint16_t in_column)
        {
            io_diagManager.PostDataWarningOrError(DataWarningOrError(
                true, Support::DIAG_INDICATOR_VAR_NOT_SUPPLIED, Support::kelvo_wstring(MessageKeys::NullIndPtrNotSupplied), in_row, in_column));
        }
    }

    // Shorthand for a cursor with a row limit alone: unrestricted SQLGetData, the default policy
    // object and no statement handle for the policy calls.
    ForwardOnlyCursor::ForwardOnlyCursor(
        DSI::IConnection& in_connection,
        DSI::IResult& in_result,
        DiagManager& in_diagManager,
        std::uint64_t in_rowLimit) :
        ForwardOnlyCursor(in_connection, in_result, in_diagManager, Options{in_rowLimit, false, nullptr, nullptr})
    {
    }

    // Reads the column metadata once, sizes the tables kept for each column and settles the
    // effective row limit. No row is moved here. The connection, the result and the diagnostics
    // manager are still used by the destructor, so they must outlive the cursor.
    ForwardOnlyCursor::ForwardOnlyCursor(
        DSI::IConnection& in_connection,
        DSI::IResult& in_result,
        DiagManager& in_diagManager,
        const Options& in_options) :
        m_connection(in_connection),
        m_result(in_result),
        m_diagManager(in_diagManager),
        m_semantics((nullptr == in_options.m_semantics) ? DefaultCursorSemantics() : *in_options.m_semantics),
        m_statement(in_options.m_statement),
        m_rowLimit(in_options.m_rowLimit),
        m_restrictedGetData(in_options.m_restrictedGetData)
    {
        DSI::IColumns* const columns = in_result.GetSelectColumns();
        // A result without a column collection counts as having zero columns, which leaves the
        // loops over columns below and in the fetch path with nothing to do.
        m_columnCount = (nullptr == columns) ? 0 : columns->GetColumnCount();
        m_columnMetadata.reserve(m_columnCount);
        for (std::uint16_t i = 0; i < m_columnCount; ++i)
        {
            m_columnMetadata.push_back(columns->GetColumn(i)->GetMetadata());
        }
        // Bound columns are indexed by their ODBC number, which starts at 1, so there is one extra
        // entry and entry 0 goes unused. The metadata and the SQLGetData entries are indexed by
        // column number minus one; mixing the two schemes reads the neighbouring column.
        m_boundColumns.resize(static_cast<std::size_t>(m_columnCount) + 1);
        m_getDataColumns.resize(m_columnCount);
        m_bulkFetcher = std::make_unique<BulkColumnFetcher>(in_connection, in_result, in_diagManager);
        // AddTruncatedCell posts and empties the list when it reaches this size, so adding a cell
        // during a fetch does not reallocate it.
        m_pendingTruncations.reserve(MAX_PENDING_TRUNCATIONS);

        if (0 == m_columnCount)
        {
            try
            {
                KELVO_LOG_WARNING(
                    m_connection.GetLog(), "Kelvo::ODBC", "Cursor",
                    "Treating the result set as a row count because no columns have been returned.");
            }
            catch (...)
            {
                // A log line never stops the cursor.
            }
        }
        m_fetchNextOnly = m_semantics.RequiresFetchNext(&m_connection);
        // Forward only.
        m_result.SetCursorType(0);
        // The driver's own limit wins when it is tighter than the statement's.
        const std::uint64_t semanticsLimit = m_semantics.GetRowLimit(m_statement);
        // Zero means no limit on either side. With a statement limit of 500 and a driver limit of
        // 100 the result is 100; with 50 and 100 it stays 50; with 0 and 100 it becomes 100. On a
        // tie the statement's limit stands and the flag is not set, so OnRowLimitReached is not
        // called for it.
        if ((0 != semanticsLimit) && ((0 == m_rowLimit) || (semanticsLimit < m_rowLimit)))
        {
            m_rowLimit = semanticsLimit;
            m_limitFromSemantics = true;
        }
    }

    // Gives the SQLGetData holders back to the connection's pool before closing the result's
    // cursor. Errors from closing are turned into diagnostics, because an exception leaving a
    // destructor would end the process.
    ForwardOnlyCursor::~ForwardOnlyCursor()
    {
        Support::SqlCDataPool* const pool = m_connection.GetSqlCDataPool();
        for (GetDataColumn& entry : m_getDataColumns)
        {
            // The converters pointing at the holder go first.
            entry.m_outputConverter.reset();
            entry.m_converter.reset();
            if (nullptr != pool)
            {
                // Ownership moves to the pool, which can hand the holder to another statement.
                // Without a pool the holder is simply destroyed along with its entry.
                pool->Release(std::move(entry.m_target));
            }
        }
        try
        {
            m_result.CloseCursor();
        }
        catch (const Support::ErrorException& e)
        {
            m_diagManager.PostWarning(e);
        }
        catch (...)
        {
            // The application learns why closing failed: the record carries the error's text.
            try
            {
                m_diagManager.PostCurrentException();
            }
            catch (...)
            {
                // Nothing leaves a destructor.
            }
        }
    }

    // Row numbers start at 1, and for a block rowset this is the number of its first row. Before
    // the first fetch and after the end there is no such row, so the call throws.
    std::uint64_t ForwardOnlyCursor::GetCurrentRow() const
    {
        if (ON_ROWSET != m_location)
        {
            ThrowCursorError(Support::DIAG_INVALID_CURSOR_STATE, MessageKeys::InvalidCursorPos);
        }
        return m_rowsetStart;
    }

    // Fetches the next rowset after skipping rows when a relative or absolute target lies ahead.
    // Targets inside or before the current rowset are refused, as their rows have already been
    // passed. The skipping happens before FetchRowset validates the bindings, so a binding error
    // raised there leaves the cursor at the skipped-to row.
    SQLRETURN ForwardOnlyCursor::FetchScroll(
        SQLSMALLINT in_orientation,
        SQLLEN in_offset,
        AppDescriptor& in_ard,
        SQLULEN in_rowsetSize,
        SQLUSMALLINT* out_rowStatus,
        SQLULEN* out_rowsFetched)
    {
        if (SQL_FETCH_NEXT != in_orientation)
        {
            if (m_fetchNextOnly)
            {
                ThrowCursorError(Support::DIAG_FETCH_TYPE_OUT_OF_RANGE, MessageKeys::FetchTypeNotSupported);
            }
            // A negative offset wraps to a huge unsigned number here, so both branches below must
            // test the sign of in_offset before they compare the converted value.
            const auto offset = static_cast<std::uint64_t>(in_offset);
            // With a rowset starting at row 11 and holding 10 rows, the last row is 20.
            const std::uint64_t lastRow = m_rowsetStart + m_rowsetSize - 1;
            if ((SQL_FETCH_RELATIVE == in_orientation) && (0 < in_offset) && (offset >= m_rowsetSize))
            {
                // Relative offsets count from the first row of the current rowset. With rows 1 to
                // 10 current, an offset of 15 means row 16: the skip passes 15 - 10 = 5 rows, 11
                // to 15, and the fetch starts at 16. An offset of 10 skips nothing and acts like
                // SQL_FETCH_NEXT.
                SkipRows(offset - m_rowsetSize);
            }
            else if ((SQL_FETCH_ABSOLUTE == in_orientation) && (0 < in_offset) && (offset > lastRow))
            {
                // The target row itself must stay unread for the fetch. With row 10 as the last
                // one and a target of 15, 15 - 10 - 1 = 4 rows are passed, 11 to 14.
                SkipRows(offset - lastRow - 1);
            }
            else
            {
                // A forward-only cursor cannot go back or to the end.
                ThrowCursorError(Support::DIAG_FETCH_TYPE_OUT_OF_RANGE, MessageKeys::FetchTypeNotSupported);
            }
        }
        return FetchRowset(in_ard, in_rowsetSize, out_rowStatus, out_rowsFetched);
    }

    // Passes rows without converting them and leaves the last one passed as a one-row rowset, so
    // that FetchRowset's usual step of adding the size to the start lands on the row after it. If
    // the result runs out, the location changes and the following FetchRowset returns SQL_NO_DATA.
    void ForwardOnlyCursor::SkipRows(std::uint64_t in_count)
    {
        if ((0 == in_count) || (AFTER_RESULT_SET == m_location))
        {
            return;
        }
        const bool moved = m_result.Move(DSI::DSI_DIR_NEXT, 0);
        // The first move leaves the old rowset, so the start jumps over the whole of it; the moves
        // in the loop below advance by one row. From rows 1 to 10 with five to skip, the start
        // goes to 11 and then to 15.
        m_rowsetStart += m_rowsetSize;
        m_rowsetSize = 1;
        if (!moved)
        {
            m_location = AFTER_RESULT_SET;
            return;
        }
        m_location = ON_ROWSET;
        for (std::uint64_t i = 1; i < in_count; ++i)
        {
            if (!m_result.Move(DSI::DSI_DIR_NEXT, 0))
            {
                m_location = AFTER_RESULT_SET;
                return;
            }
            ++m_rowsetStart;
        }
    }

    // Delivers one rowset and returns the ODBC code for it. The order matters: the limit is
    // applied first, then the bindings are validated and the converters rebuilt, and only then do
    // rows move, so a refused binding does not cost the application any rows.
    SQLRETURN ForwardOnlyCursor::FetchRowset(
        AppDescriptor& in_ard,
        SQLULEN in_rowsetSize,
        SQLUSMALLINT* out_rowStatus,
        SQLULEN* out_rowsFetched)
    {
        KELVO_ASSERT(0 < in_rowsetSize);
        // A new rowset: SQLGetData starts afresh.
        m_lastGetDataColumn = 0;
        m_getDataInProgress = false;
        m_dataReturned = true;
        // Once the end has been seen the result is not moved again, and repeated calls keep
        // returning SQL_NO_DATA.
        if (AFTER_RESULT_SET == m_location)
        {
            WriteNoRows(in_rowsetSize, out_rowStatus, out_rowsFetched);
            return SQL_NO_DATA;
        }

        std::uint64_t count = in_rowsetSize;
        if (0 != m_rowLimit)
        {
            // While the cursor is on a rowset, the number of its last row equals the number of
            // rows passed so far, so rows passed by SkipRows count towards the limit as well.
            // Before the first fetch nothing has been passed.
            const std::uint64_t delivered = (ON_ROWSET == m_location) ? (m_rowsetStart + m_rowsetSize - 1) : 0;
            if (delivered >= m_rowLimit)
            {
                m_location = AFTER_RESULT_SET;
                if (m_limitFromSemantics)
                {
                    m_semantics.OnRowLimitReached(m_statement);
                }
                WriteNoRows(in_rowsetSize, out_rowStatus, out_rowsFetched);
                return SQL_NO_DATA;
            }
            // With a limit of 25, rowsets of 10 and 20 rows delivered, 5 rows are asked for. The
            // next call finds 25 delivered and ends the result. The subtraction cannot wrap
            // because the test above has already handled delivered values at or over the limit.
            count = std::min<std::uint64_t>(count, m_rowLimit - delivered);
        }
        m_result.SetFetchRowsetSize(count);

        // The bulk fetcher keeps its own preparation for the bindings, so it is told when they
        // have changed; otherwise it could go on working from the earlier ones.
        if (ValidateBoundColumns(in_ard))
        {
            m_bulkFetcher->MarkStale();
        }
        in_ard.TakeBindOffset();
        for (std::uint16_t column = 1; column <= m_highestBoundRecord; ++column)
        {
            if (nullptr != m_boundColumns[column].m_record)
            {
                // FetchRow sets the offset from row 2 onwards and relies on this reset for row 1.
                // Without it, the first row of this rowset would be written where the last row of
                // the previous one went.
                m_boundColumns[column].m_record->SetOffset(1);
            }
        }
        if (m_needToUpdateConvertersForBoundColumns)
        {
            CreateConverters();
        }
        // If an exception left the row loop of an earlier fetch, its unposted truncations are
        // still here and would be reported against this rowset.
        m_pendingTruncations.clear();
        // A block rowset refuses SQLGetData by its size (HY109) and the end of the result by
        // the location (24000): the list of readable columns stays for the next rowset, whose
        // bindings may be unchanged and not validated again.

        SQLRETURN bulkReturn = SQL_SUCCESS;
        // A false return means that the bulk path declined this rowset, and the row loop below
        // does the work instead. A true return means that position and return code are already
        // settled.
        if (FetchBulk(in_ard, count, in_rowsetSize, out_rowStatus, out_rowsFetched, bulkReturn))
        {
            return bulkReturn;
        }

        std::uint64_t fetched = 0;
        std::uint64_t errors = 0;
        bool withInfo = false;
        for (std::uint64_t row = 1; row <= count; ++row)
        {
            if (!m_result.Move(DSI::DSI_DIR_NEXT, 0))
            {
                m_location = AFTER_RESULT_SET;
                break;
            }
            const SQLUSMALLINT status = FetchRow(static_cast<std::uint32_t>(row));
            // Failed rows still count as fetched and occupy their place in the rowset; a bad cell
            // does not end the loop.
            errors += (SQL_ROW_ERROR == status) ? 1 : 0;
            withInfo = withInfo || (SQL_ROW_SUCCESS_WITH_INFO == status);
            if (nullptr != out_rowStatus)
            {
                out_rowStatus[row - 1] = status;
            }
            ++fetched;
        }
        // Truncations are gathered while rows are converted, so the rest of the batch has to be
        // posted here, before any of the return paths below.
        PostTruncatedCells();

        // The position fields are left alone when no row came, as the location alone now says that
        // the result has ended.
        if (0 == fetched)
        {
            // The first fetch past the end writes no status.
            if (nullptr != out_rowsFetched)
            {
                *out_rowsFetched = 0;
            }
            return SQL_NO_DATA;
        }
        if (nullptr != out_rowStatus)
        {
            // Together the two fills cover every entry without a row. For a rowset of 10 cut to 5
            // by the limit with 3 rows found, they write entries 3 to 4 and then 5 to 9.
            std::fill(out_rowStatus + fetched, out_rowStatus + count, static_cast<SQLUSMALLINT>(SQL_ROW_NOROW));
            std::fill(out_rowStatus + count, out_rowStatus + in_rowsetSize, static_cast<SQLUSMALLINT>(SQL_ROW_NOROW));
        }
        if (nullptr != out_rowsFetched)
        {
            *out_rowsFetched = static_cast<SQLULEN>(fetched);
        }
        // A rowset that ended early keeps the after-result location although it delivered rows, so
        // the next fetch answers SQL_NO_DATA without another move.
        if (AFTER_RESULT_SET != m_location)
        {
            m_location = ON_ROWSET;
        }
        // The start steps over the previous rowset using its old size, so the new size must be
        // stored afterwards. From start 11 and size 10, the start becomes 21.
        m_rowsetStart += m_rowsetSize;
        m_rowsetSize = fetched;

        if (0 != errors)
        {
            // SQL_ERROR is kept for rowsets in which each fetched row failed. Three failures in
            // ten rows give SQL_SUCCESS_WITH_INFO, and the application finds the failed rows
            // through the status array.
            return (errors == fetched) ? SQL_ERROR : SQL_SUCCESS_WITH_INFO;
        }
        return withInfo ? SQL_SUCCESS_WITH_INFO : SQL_SUCCESS;
    }

    // Offers the rowset to the bulk fetcher and, when it accepts, updates the location and row
    // numbers just as the row loop would. On false the position is unchanged and the caller
    // continues with single rows.
    bool ForwardOnlyCursor::FetchBulk(
        AppDescriptor& in_ard,
        std::uint64_t in_rowCount,
        SQLULEN in_rowsetSize,
        SQLUSMALLINT* out_rowStatus,
        SQLULEN* out_rowsFetched,
        SQLRETURN& out_return)
    {
        std::uint64_t fetched = 0;
        // SQLGetData may read the unbound columns of a one-row rowset, which therefore stays on
        // the row path unless restricted SQLGetData leaves no column after the last bound one.
        const bool allBound = m_restrictedGetData && (m_highestBoundRecord == m_columnCount);
        if (!m_bulkFetcher->FetchBulk(
                in_ard, in_rowCount, allBound, in_rowsetSize, out_rowStatus, out_rowsFetched, fetched, out_return))
        {
            return false;
        }
        if (0 == fetched)
        {
            // An accepted rowset without rows is the end of the result; the return code set by the
            // bulk fetcher is passed on, and the row numbers stay as they were.
            m_location = AFTER_RESULT_SET;
            return true;
        }
        m_rowsetStart += m_rowsetSize;
        m_rowsetSize = fetched;
        // Fewer rows than asked: the result has no more.
        m_location = (fetched < in_rowCount) ? AFTER_RESULT_SET : ON_ROWSET;
        return true;
    }

    // Brings the table of bound columns in line with the descriptor and returns whether any column
    // needs its converter rebuilt. The work is skipped while the descriptor's identity and total
    // change count match those of the last successful run. An unsupported type pair throws.
    bool ForwardOnlyCursor::ValidateBoundColumns(AppDescriptor& in_ard)
    {
        const bool otherArd = !m_ardIdentityValid || (m_ardIdentity != in_ard.GetIdentity());
        if (m_boundColumnsValidatedForFetch && !otherArd && (m_ardChangeCount == in_ard.GetTotalChangeCount()))
        {
            return false;
        }
        // Cleared before the loop so that a throw in the middle forces a full check on the next
        // fetch. Columns already handled keep their changed flag until CreateConverters clears it,
        // so their update is not lost.
        m_boundColumnsValidatedForFetch = false;
        bool anyChanged = false;
        std::uint16_t highest = 0;
        for (std::uint16_t column = 1; column <= m_columnCount; ++column)
        {
            BoundColumn& entry = m_boundColumns[column];
            // Records remembered from another descriptor are dropped first. Change counts from two
            // descriptors cannot be compared, so a matching number must not pass for an unchanged
            // binding.
            if (otherArd && (nullptr != entry.m_record))
            {
                entry.m_record = nullptr;
                entry.m_validated = false;
                entry.m_changed = true;
            }
            // A record without a data pointer counts as unbound, even if the descriptor has one
            // for this column.
            AppDescriptorRecord* const record =
                (in_ard.HasRecord(column) && (nullptr != in_ard.GetRecord(column).GetDataPtr())) ? &in_ard.GetRecord(column)
                                                                                                   : nullptr;
            if (nullptr != record)
            {
                const std::uint64_t changeCount = in_ard.GetChangeCount(column);
                if ((entry.m_record != record) || !entry.m_validated || (entry.m_changeCount != changeCount))
                {
                    // A refused pair fails the fetch before any row moves.
                    CheckForIllegalConversion(record->GetConciseType(), column);
                    entry.m_record = record;
                    entry.m_changeCount = changeCount;
                    entry.m_validated = true;
                    entry.m_changed = true;
                }
                highest = column;
            }
            else if (nullptr != entry.m_record)
            {
                entry.m_record = nullptr;
                entry.m_validated = false;
                entry.m_changed = true;
            }
            anyChanged = anyChanged || entry.m_changed;
            if (!m_restrictedGetData)
            {
                // Without the restriction SQLGetData may ask for any column, so the result is told
                // to keep data for bound and unbound ones alike.
                m_result.SetDataNeeded(static_cast<std::uint16_t>(column - 1), true);
            }
        }
        // Combined with the old value, so a rebuild still owed from an earlier fetch that did not
        // reach CreateConverters is kept.
        m_needToUpdateConvertersForBoundColumns = m_needToUpdateConvertersForBoundColumns || anyChanged;
        m_highestBoundRecord = highest;

        m_getDataAllowed.assign(static_cast<std::size_t>(m_columnCount) + 1, m_restrictedGetData ? 0 : 1);
        // The bookmark column is never readable: bookmarks are not supported.
        m_getDataAllowed[0] = 0;
        if (m_restrictedGetData)
        {
            for (std::uint16_t column = 1; column <= m_columnCount; ++column)
            {
                // Restricted SQLGetData can read only behind the last bound column. With five
                // columns and columns 1 and 3 bound, 4 and 5 are readable, while 2 is neither
                // readable nor requested from the result.
                const bool allowed = column > m_highestBoundRecord;
                m_getDataAllowed[column] = allowed ? 1 : 0;
                m_result.SetDataNeeded(
                    static_cast<std::uint16_t>(column - 1), allowed || (nullptr != m_boundColumns[column].m_record));
            }
        }
        if (otherArd)
        {
            m_ardIdentity = in_ard.GetIdentity();
            m_ardIdentityValid = true;
            for (GetDataColumn& entry : m_getDataColumns)
            {
                // Type, precision and scale taken over from the previous descriptor no longer
                // count, so the next SQLGetData call for the column sets its holder up again.
                entry.m_valid = false;
                entry.m_fromArdRecord = false;
            }
        }
        m_ardChangeCount = in_ard.GetTotalChangeCount();
        m_boundColumnsValidatedForFetch = true;
        return anyChanged;
    }

    // Gives each bound column the converter its type pair needs and drops those of unbound
    // columns. An entry keeps one kind at a time, and FetchRow tells which path to take by whether
    // the output converter is present.
    void ForwardOnlyCursor::CreateConverters()
    {
        for (std::uint16_t column = 1; column <= m_columnCount; ++column)
        {
            BoundColumn& entry = m_boundColumns[column];
            if (nullptr == entry.m_record)
            {
                entry.m_outputConverter.reset();
                entry.m_converter.reset();
                entry.m_changed = false;
                continue;
            }
            Support::SqlCData& target = entry.m_record->GetCData();
            const std::int16_t cType = entry.m_record->GetConciseType();
            if (IsPiecewise(cType, column))
            {
                if (nullptr == entry.m_outputConverter)
                {
                    entry.m_outputConverter = std::make_unique<StrategyOutputConverter>(
                        m_connection, m_diagManager, column, m_result,
                        m_semantics.RequiresTotalLength(DSI::ODBCSemantics::OUTPUT_CONTEXT_COLUMN, m_columnMetadata[column - 1]));
                    // The column may have used the fixed-width path until its binding changed, so
                    // that converter is released.
                    entry.m_converter.reset();
                }
                else if (!entry.m_changed)
                {
                    continue;
                }
                const std::int16_t resolved = ResolveCType(cType, column);
                OutputDataStrategy* const strategy = entry.m_outputConverter->GetStrategy();
                // A strategy is made for one C type. If only the buffer or its length changed, the
                // existing strategy stays and merely gets the target again.
                if ((nullptr == strategy) || (strategy->GetCType() != resolved))
                {
                    entry.m_outputConverter->CreateStrategy(resolved);
                }
                entry.m_outputConverter->GetStrategy()->SetTarget(&target);
            }
            else
            {
                if (nullptr == entry.m_converter)
                {
                    entry.m_converter = std::make_unique<FixedWidthCellConverter>(m_connection, m_result, m_diagManager, column);
                    entry.m_outputConverter.reset();
                }
                else if (!entry.m_changed)
                {
                    continue;
                }
                entry.m_converter->Prepare(&target);
            }
            entry.m_changed = false;
        }
        m_needToUpdateConvertersForBoundColumns = false;
    }

    // Converts the bound cells of the row the result stands on and returns its row status. Error
    // outranks warning: a row with one truncated and one failed cell is SQL_ROW_ERROR. The in_row
    // argument is the position within the rowset, from 1, not the row number in the result.
    SQLUSMALLINT ForwardOnlyCursor::FetchRow(std::uint32_t in_row)
    {
        bool failed = false;
        bool warned = false;
        const auto row = static_cast<std::int32_t>(in_row);
        for (std::uint16_t column = 1; column <= m_highestBoundRecord; ++column)
        {
            BoundColumn& bound = m_boundColumns[column];
            if (nullptr == bound.m_record)
            {
                continue;
            }
            if (1 < in_row)
            {
                bound.m_record->SetOffset(in_row);
            }
            SQLLEN* const octetLength = bound.m_record->GetOctetLengthPtrAtOffset();
            SQLLEN* const indicator = bound.m_record->GetIndicatorPtrAtOffset();
            try
            {
                std::int32_t outcome = 0;
                if (nullptr != bound.m_outputConverter)
                {
                    // The converter is shared by all rows of the column, so it must forget how far
                    // it had read in the previous cell before this one is converted.
                    bound.m_outputConverter->Restart();
                    bound.m_outputConverter->SetRow(row);
                    outcome = bound.m_outputConverter->GetStrategy()->Convert(octetLength, indicator);
                }
                else
                {
                    const FixedWidthCellConverter::Outcome converted =
                        bound.m_converter->ConvertFixedWidthType(octetLength, indicator, row);
                    // The converter posted its own warning.
                    warned = warned || (FixedWidthCellConverter::CONVERTED_WITH_WARNING == converted);
                    // This literal goes through the same switch as the strategies' outcomes, so 1
                    // has to agree with OUTPUT_NULL_WITHOUT_INDICATOR and 0 with OUTPUT_COMPLETE.
                    outcome = (FixedWidthCellConverter::NULL_WITHOUT_INDICATOR == converted) ? 1 : 0;
                }
                switch (outcome)
                {
                    case OutputDataStrategy::OUTPUT_COMPLETE:
                        break;
                    case OutputDataStrategy::OUTPUT_NULL_WITHOUT_INDICATOR:
                        PostNullWithoutIndicator(m_diagManager, row, column);
                        failed = true;
                        break;
                    case OutputDataStrategy::OUTPUT_DATA_REMAINS:
                        AddTruncatedCell(row, column);
                        // A bound cell has no second call to collect its rest, so a truncated
                        // value is final for this row and lowers its status to success with info.
                        warned = true;
                        break;
                    default:
                        KELVO_ASSERT_MSG(false, "Invalid enum value %lld", static_cast<long long>(outcome));
                }
            }
            catch (const Support::ErrorException& e)
            {
                // The row fails; the other columns are still converted. The record names
                // the cell.
                Support::ErrorException error(e);
                error.SetRowNumber(row);
                error.SetColumnNumber(column);
                m_diagManager.PostError(error);
                failed = true;
            }
            catch (const std::exception&)
            {
                m_diagManager.PostError(Support::ErrorException(
                    Support::DIAG_GENERAL_ERROR, Support::ODBC_ERROR, Support::kelvo_wstring(MessageKeys::GenErr), row, column));
                failed = true;
            }
        }
        if (failed)
        {
            return SQL_ROW_ERROR;
        }
        return warned ? SQL_ROW_SUCCESS_WITH_INFO : SQL_ROW_SUCCESS;
    }

    // Collects truncations so that they can be posted in batches rather than one by one. The list
    // is emptied before it would exceed its limit, which may happen in the middle of a rowset.
    void ForwardOnlyCursor::AddTruncatedCell(std::int32_t in_row, std::uint16_t in_column)
    {
        if (MAX_PENDING_TRUNCATIONS == m_pendingTruncations.size())
        {
            PostTruncatedCells();
        }
        m_pendingTruncations.push_back(TruncatedCell{in_row, in_column});
    }

    void ForwardOnlyCursor::PostTruncatedCells()
    {
        if (!m_pendingTruncations.empty())
        {
            m_diagManager.PostTruncationWarnings(m_pendingTruncations.data(), m_pendingTruncations.size());
            m_pendingTruncations.clear();
        }
    }

    // Takes the C type as the caller gave it, so SQL_C_DEFAULT is looked up as such and not
    // resolved first. The column number must already be in range, since it indexes the metadata
    // directly.
    void ForwardOnlyCursor::CheckForIllegalConversion(std::int16_t in_cType, std::uint16_t in_columnNumber) const
    {
        const std::int16_t sqlType = m_columnMetadata[in_columnNumber - 1]->GetSqlType();
        if (!m_connection.GetTypeConversionInfo()->CanConvertSqlToC(sqlType, in_cType))
        {
            ThrowCursorError(Support::DIAG_RESTRICTED_DATA_TYPE_ATTR_VIOLATION, MessageKeys::DataConvNotSupported, 0, in_columnNumber);
        }
    }

    // Turns SQL_C_DEFAULT into the concrete C type that belongs to the column's own data type and
    // returns other types unchanged. Strategies are created and compared by this resolved type, so
    // a switch between the default and its explicit equivalent does not need a new one.
    std::int16_t ForwardOnlyCursor::ResolveCType(std::int16_t in_cType, std::uint16_t in_columnNumber) const
    {
        if (SQL_C_DEFAULT != in_cType)
        {
            return in_cType;
        }
        return Support::TypeConversionInfo::GetSqlTypeForTDWType(
            Support::TypeConversionInfo::GetCDefaultType(m_columnMetadata[in_columnNumber - 1]->GetTDWType()));
    }

    // Both sides must fit: a character or binary column and a character, wide character or binary
    // target. An integer column read as SQL_C_CHAR fails the first test and a character column
    // read as SQL_C_SLONG the second, so both take the fixed-width path.
    bool ForwardOnlyCursor::IsPiecewise(std::int16_t in_cType, std::uint16_t in_columnNumber) const
    {
        if (!m_columnMetadata[in_columnNumber - 1]->IsCharacterOrBinaryType())
        {
            return false;
        }
        const std::int16_t resolved = ResolveCType(in_cType, in_columnNumber);
        return (SQL_C_CHAR == resolved) || (SQL_C_WCHAR == resolved) || (SQL_C_BINARY == resolved);
    }

    // Refuses a SQLGetData call before GetData touches its state. The range checks come first
    // because GetData uses the column number minus one as an index straight after this returns.
    void ForwardOnlyCursor::CheckForGetDataErrors(std::uint16_t in_columnNumber)
    {
        if (1 < m_rowsetSize)
        {
            // SQLGetData reads one row; a block rowset has no single current row.
            ThrowCursorError(Support::DIAG_INVALID_CURSOR_POS, MessageKeys::InvalidCursorPos, 0, in_columnNumber);
        }
        if (0 == in_columnNumber)
        {
            ThrowCursorError(Support::DIAG_INVALID_DSCPTR_INDEX, MessageKeys::BookmarkColumnNotSupported);
        }
        if (in_columnNumber > m_columnCount)
        {
            ThrowCursorError(Support::DIAG_INVALID_DSCPTR_INDEX, MessageKeys::InvalidColNumInResultSet, 0, in_columnNumber);
        }
        if (ON_ROWSET != m_location)
        {
            ThrowCursorError(Support::DIAG_INVALID_CURSOR_STATE, MessageKeys::InvalidCursorPos);
        }
        // The list is filled by ValidateBoundColumns during a fetch, not by the constructor, so
        // the size test keeps the index in range until then.
        if ((in_columnNumber >= m_getDataAllowed.size()) || (0 == m_getDataAllowed[in_columnNumber]))
        {
            ThrowCursorError(Support::DIAG_INVALID_DSCPTR_INDEX, MessageKeys::InvalidColNumInResultSet, 0, in_columnNumber);
        }
        // Restricted mode reads columns in ascending order. Asking for the same column again
        // passes, as that is how a long value is continued.
        if (m_restrictedGetData && (in_columnNumber < m_lastGetDataColumn))
        {
            // After this refusal, asking again for the last column read, with nothing of it
            // remaining, raises an error instead of returning SQL_NO_DATA.
            m_dataReturned = false;
            ThrowCursorError(Support::DIAG_INVALID_DSCPTR_INDEX, MessageKeys::NotAllowedToGetSpecifiedColumn, 0, in_columnNumber);
        }
    }

    // Prepares the holder that describes the application's buffer and returns whether its setup
    // differs from the previous call for this column. GetData uses the answer to decide whether
    // its strategy has to be examined again. With SQL_ARD_TYPE the type comes from the descriptor
    // record, and a missing record is an error.
    bool ForwardOnlyCursor::SetUpGetDataTarget(
        AppDescriptor& in_ard,
        GetDataColumn& io_entry,
        SQLUSMALLINT in_columnNumber,
        SQLSMALLINT in_targetType)
    {
        const bool explicitType = (SQL_ARD_TYPE != in_targetType) && (SQL_C_DEFAULT != in_targetType);
        bool changed = false;
        // Makes sure the entry has a holder of the requested type, reusing the present one where
        // possible. A reused holder has its null state cleared, as it may still carry that of an
        // earlier cell.
        const auto holderOfType = [&](std::int16_t in_cType) {
            if (nullptr == io_entry.m_target)
            {
                // The connection keeps idle holders, so a statement does not make one per column.
                Support::SqlCDataPool* const pool = m_connection.GetSqlCDataPool();
                io_entry.m_target = (nullptr != pool)
                    ? pool->Get(in_cType)
                    : std::make_unique<Support::SqlCData>(m_connection.GetSqlCTypeMetadataFactory(), in_cType);
                changed = true;
            }
            else if (io_entry.m_target->GetMetadata()->GetCType() != in_cType)
            {
                io_entry.m_target->SetCType(in_cType);
                changed = true;
            }
            else
            {
                io_entry.m_target->SetNull(false);
            }
        };

        if (!explicitType)
        {
            // A descriptor shared by statements must not change while it is read.
            Support::CriticalSectionLock lock(in_ard.GetLock());
            AppDescriptorRecord* const record = in_ard.HasRecord(in_columnNumber) ? &in_ard.GetRecord(in_columnNumber) : nullptr;
            if ((SQL_ARD_TYPE == in_targetType) && (nullptr == record))
            {
                ThrowCursorError(Support::DIAG_INVALID_DSCPTR_INDEX, MessageKeys::InvalidDescIndex);
            }
            // SQL_C_DEFAULT is stored as it is and resolved later from the column. Precision and
            // scale still come from the descriptor record in that case, if there is one.
            holderOfType((SQL_ARD_TYPE == in_targetType) ? record->GetConciseType() : static_cast<std::int16_t>(SQL_C_DEFAULT));
            if (nullptr != record)
            {
                const std::uint64_t changeCount = in_ard.GetChangeCount(in_columnNumber);
                // The change count spares copying precision and scale on each call. A new or
                // retyped holder needs them again even when the record itself is unchanged.
                if (!io_entry.m_fromArdRecord || (io_entry.m_recordChangeCount != changeCount) || changed)
                {
                    const Support::SqlCTypeMetadata& bound = record->GetCTypeMetadata();
                    Support::SqlCTypeMetadata& metadata = *io_entry.m_target->GetMetadata();
                    metadata.SetPrecision(bound.GetPrecision());
                    metadata.SetScale(bound.GetScale());
                    io_entry.m_recordChangeCount = changeCount;
                    io_entry.m_fromArdRecord = true;
                    changed = true;
                }
            }
            else if (io_entry.m_fromArdRecord)
            {
                // The record this holder was set up from has gone. The type is assigned again, and
                // the entry stops counting as taken from a descriptor.
                io_entry.m_target->SetCType(io_entry.m_target->GetMetadata()->GetCType());
                io_entry.m_fromArdRecord = false;
                changed = true;
            }
        }
        else
        {
            holderOfType(in_targetType);
            // An explicit type does not depend on the descriptor, so a holder last set up from a
            // record is reported as changed even if its C type is the same.
            if (!io_entry.m_valid || (io_entry.m_cType != in_targetType) || io_entry.m_fromArdRecord)
            {
                io_entry.m_fromArdRecord = false;
                changed = true;
            }
        }
        io_entry.m_valid = true;
        io_entry.m_cType = io_entry.m_target->GetMetadata()->GetCType();
        if (changed)
        {
            // The answer depends on the C type and the column alone, so it can be kept between
            // rows while the setup stays the same.
            io_entry.m_isPiecewise = IsPiecewise(io_entry.m_cType, in_columnNumber);
        }
        return changed;
    }

    // Shortcut for a cell whose bytes the result can show in place and the strategy can write in
    // one go. If either declines, it returns false and GetData takes the ordinary path, which
    // restarts the converter and so reads the value from its beginning.
    bool ForwardOnlyCursor::ReadWholeText(
        std::uint16_t in_columnNumber,
        OutputDataStrategy& io_strategy,
        Support::SqlCData& io_target,
        SQLLEN* out_lengthOrIndicator)
    {
        std::string_view bytes;
        if (!m_result.ReadTextCellInPlace(static_cast<std::uint16_t>(in_columnNumber - 1), bytes))
        {
            return false;
        }
        io_strategy.SetTarget(&io_target);
        return io_strategy.WriteWholeValue(bytes, out_lengthOrIndicator);
    }

    // Writes the next piece of a value, with the same pointer serving as length and as indicator,
    // since SQLGetData has just one. Total-length reporting is off during the call and restored on
    // both exits, normal and by exception.
    std::int32_t ForwardOnlyCursor::ConvertPiece(StrategyOutputConverter& io_converter, SQLLEN* out_lengthOrIndicator)
    {
        OutputDataStrategy& strategy = *io_converter.GetStrategy();
        io_converter.SetRow(1);
        // The look-ahead would consume what the next call returns.
        const bool computeTotal = strategy.IsTotalLengthReported();
        strategy.SetTotalLengthReported(false);
        try
        {
            const std::int32_t outcome = strategy.Convert(out_lengthOrIndicator, out_lengthOrIndicator);
            strategy.SetTotalLengthReported(computeTotal);
            return outcome;
        }
        catch (...)
        {
            strategy.SetTotalLengthReported(computeTotal);
            throw;
        }
    }

    // Reads one cell of the current row, or its next piece. There are four routes: continuing the
    // value begun by the last call, a fixed-width conversion, a whole-value write with a converter
    // kept from earlier, and a fresh start in pieces. They share the outcome switch at the end.
    SQLRETURN ForwardOnlyCursor::GetData(
        AppDescriptor& in_ard,
        SQLUSMALLINT in_columnNumber,
        SQLSMALLINT in_targetType,
        SQLPOINTER out_target,
        SQLLEN in_bufferLength,
        SQLLEN* out_lengthOrIndicator)
    {
        CheckForGetDataErrors(in_columnNumber);
        GetDataColumn& entry = m_getDataColumns[in_columnNumber - 1];
        const bool changed = SetUpGetDataTarget(in_ard, entry, in_columnNumber, in_targetType);
        const std::int16_t cType = entry.m_cType;
        Support::SqlCData& target = *entry.m_target;
        // A negative buffer length never reaches the converters as a huge capacity.
        target.GetMetadata()->SetBufferLength(std::max<SQLLEN>(in_bufferLength, 0));
        // Buffer address, length and validity are set on every call, because an application may
        // pass a different buffer for each piece of the same value.
        target.SetDataPointer(out_target);
        target.SetBindOffset(0);
        target.SetBufferValid(nullptr != out_target);
        m_semantics.BeforeGetDataConversion(m_statement, cType, m_columnMetadata[in_columnNumber - 1], &target);

        // A zero-length buffer for a value in pieces only asks for the length: the next
        // call starts the value again. Fixed-length targets ignore the buffer length.
        const bool probe =
            (0 == in_bufferLength) && (nullptr == entry.m_outputConverter) && entry.m_isPiecewise;
        if (probe)
        {
            CheckForIllegalConversion(cType, in_columnNumber);
            // A provisional answer for the case that the conversion below writes no length;
            // whatever it does write replaces this.
            if (nullptr != out_lengthOrIndicator)
            {
                *out_lengthOrIndicator = SQL_NO_TOTAL;
            }
        }

        std::int32_t outcome = 0;
        bool warned = false;
        // The same column again means continuing. A 25-byte value read as SQL_C_CHAR into an
        // 11-byte buffer, one byte of which is the terminator, gives 10, 10 and 5 bytes; a fourth
        // call finds nothing remaining and returns SQL_NO_DATA. A fixed-width cell has no
        // strategy, so its second call returns SQL_NO_DATA at once.
        if (m_getDataInProgress && (m_lastGetDataColumn == in_columnNumber))
        {
            OutputDataStrategy* const strategy = ((nullptr == entry.m_outputConverter) || entry.m_isWrittenWhole)
                ? nullptr
                : entry.m_outputConverter->GetStrategy();
            if ((nullptr != strategy) && strategy->HasDataRemaining())
            {
                if (ResolveCType(cType, in_columnNumber) != strategy->GetCType())
                {
                    // The pieces already returned were written for the other type.
                    ThrowCursorError(
                        Support::DIAG_GENERAL_ERROR, MessageKeys::ChangeTypesInMultipartSQLGetDataNotSupported, 0, in_columnNumber);
                }
                strategy->SetTarget(&target);
                outcome = ConvertPiece(*entry.m_outputConverter, out_lengthOrIndicator);
            }
            else if (m_dataReturned)
            {
                KELVO_LOG_WARNING(m_connection.GetLog(), "Kelvo::ODBC", "Cursor", "Tried to fetch past the end of a column?");
                return SQL_NO_DATA;
            }
            else
            {
                ThrowCursorError(Support::DIAG_INVALID_DSCPTR_INDEX, MessageKeys::NotAllowedToGetSpecifiedColumn, 0, in_columnNumber);
            }
        }
        else if (!entry.m_isPiecewise)
        {
            if (nullptr == entry.m_converter)
            {
                // The column may have been read in pieces before. A leftover output converter
                // would make the continuation test above consult the wrong path.
                entry.m_outputConverter.reset();
                CheckForIllegalConversion(cType, in_columnNumber);
                entry.m_converter = std::make_unique<FixedWidthCellConverter>(m_connection, m_result, m_diagManager, in_columnNumber);
            }
            // Converters take the buffer's capacity when they are made: prepare for this one.
            entry.m_converter->Prepare(&target);
            const FixedWidthCellConverter::Outcome converted =
                entry.m_converter->ConvertFixedWidthType(out_lengthOrIndicator, out_lengthOrIndicator, 1);
            warned = FixedWidthCellConverter::CONVERTED_WITH_WARNING == converted;
            outcome = (FixedWidthCellConverter::NULL_WITHOUT_INDICATOR == converted) ? 1 : 0;
        }
        else if (
            entry.m_isWholeValueWritable && !changed && (nullptr != entry.m_outputConverter) &&
            ReadWholeText(in_columnNumber, *entry.m_outputConverter->GetStrategy(), target, out_lengthOrIndicator))
        {
            // Tells a second call for this cell that nothing is left. The strategy cannot be
            // asked, since the value did not pass through its piecewise reading.
            entry.m_isWrittenWhole = true;
            outcome = OutputDataStrategy::OUTPUT_COMPLETE;
        }
        else
        {
            entry.m_isWrittenWhole = false;
            const std::int16_t resolved = ResolveCType(cType, in_columnNumber);
            bool fresh = false;
            if (nullptr == entry.m_outputConverter)
            {
                entry.m_converter.reset();
                CheckForIllegalConversion(cType, in_columnNumber);
                // Bound columns ask the policy object for this last argument; here it is false,
                // and ConvertPiece switches total-length reporting off for its reads in any case.
                entry.m_outputConverter =
                    std::make_unique<StrategyOutputConverter>(m_connection, m_diagManager, in_columnNumber, m_result, false);
                fresh = true;
            }
            else
            {
                // The converter is kept from one row to the next, so its progress through the
                // previous cell must be cleared.
                entry.m_outputConverter->Restart();
            }
            OutputDataStrategy* strategy = entry.m_outputConverter->GetStrategy();
            if (fresh || changed || (nullptr == strategy) || (strategy->GetCType() != resolved))
            {
                if ((nullptr == strategy) || (strategy->GetCType() != resolved))
                {
                    entry.m_outputConverter->CreateStrategy(resolved);
                    strategy = entry.m_outputConverter->GetStrategy();
                }
                // Remembered for later rows: the shortcut above needs this flag together with an
                // unchanged setup, so the first read of a column goes through pieces.
                entry.m_isWholeValueWritable = strategy->CanWriteWholeValue();
            }
            strategy->SetTarget(&target);
            outcome = ConvertPiece(*entry.m_outputConverter, out_lengthOrIndicator);
        }

        if (probe)
        {
            // Dropping the converter and leaving the progress fields untouched makes the length
            // request leave no trace, so a following call with a real buffer starts at the first
            // byte.
            entry.m_outputConverter.reset();
        }
        else
        {
            // Recorded before the outcome is judged, so a cell that ends in the missing-indicator
            // error still counts as read. An exception thrown above skips this and leaves the
            // previous progress in place.
            m_lastGetDataColumn = in_columnNumber;
            m_dataReturned = true;
            m_getDataInProgress = true;
        }

        switch (outcome)
        {
            case OutputDataStrategy::OUTPUT_COMPLETE:
                return warned ? SQL_SUCCESS_WITH_INFO : SQL_SUCCESS;
            case OutputDataStrategy::OUTPUT_NULL_WITHOUT_INDICATOR:
                // SQLGetData works on one-row rowsets, so the row named in the record is 1.
                PostNullWithoutIndicator(m_diagManager, 1, in_columnNumber);
                return SQL_ERROR;
            case OutputDataStrategy::OUTPUT_DATA_REMAINS:
            {
                const TruncatedCell cell{1, in_columnNumber};
                m_diagManager.PostTruncationWarnings(&cell, 1);
                // The application sees from this code that it should call again for the rest; the
                // strategy kept in the entry knows where to go on.
                return SQL_SUCCESS_WITH_INFO;
            }
            default:
                KELVO_ASSERT_MSG(false, "Invalid enum value %lld", static_cast<long long>(outcome));
                return SQL_ERROR;
        }
    }
}
