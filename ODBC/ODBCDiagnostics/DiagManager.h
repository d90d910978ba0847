#pragma once

#include <sql.h>
#include <sqlext.h>

#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "DSI/DSIMessageSource.h"
#include "ODBC/ODBCDiagnostics/DiagRecord.h"
#include "Support/IWarningListener.h"
#include "Support/PlatformAbstraction/Threading/CriticalSection.h"
#include "Support/SharedPtr.h"

namespace Kelvo::DSI
{
    class IResult;
}

namespace Kelvo::ODBC
{
    class DataWarningOrError;
    class IParameterSetMapper;

    /// A right-truncated cell of a rowset: its row in the rowset and its column.
    struct TruncatedCell
    {
        std::int32_t m_row;
        std::uint16_t m_column;
    };

    /// Rows m_first to m_first + m_count - 1 of a rowset, in that order.
    struct RowRun
    {
        std::uint32_t m_first;
        std::uint32_t m_count;
    };

    /// The ODBC behaviour versions a diagnostics area reports for.
    enum ODBCBehaviourVersion : std::int32_t
    {
        ODBC_BEHAVIOUR_2 = SQL_OV_ODBC2,
        ODBC_BEHAVIOUR_3 = SQL_OV_ODBC3,
        ODBC_BEHAVIOUR_3_80 = SQL_OV_ODBC3_80
    };

    /// The diagnostics area of one handle (environment, connection, statement, descriptor):
    /// the header of the last result and the status records posted during the current ODBC
    /// call, with their SQLSTATEs, native codes, localized texts, rows and columns. It
    /// answers SQLGetDiagRec and SQLGetDiagField for its handle and is the warning listener
    /// of the handle's DSI object.
    ///
    /// Texts are looked up in the message files, in the area's locale, when a record is
    /// posted. Records stay until the next call on the handle clears them, so the driver
    /// manager and the application can both read them.
    ///
    /// One re-entrant lock guards everything but the posted flags, which change only by
    /// compare-and-swap so that a caller may test them after the lock is released.
    class DiagManager : public Support::IWarningListener
    {
    public:
        /// Bits of the posted flags.
        static constexpr std::uint32_t POSTED_WARNING = 1;
        static constexpr std::uint32_t POSTED_ERROR = 2;

        /// The most records SQL_DIAG_NUMBER reports.
        static constexpr std::int32_t MAX_REPORTED_RECORDS = 32766;

        /// The locale starts as the driver-wide DriverLocale setting.
        DiagManager(
            Support::SharedPtr<DSI::DSIMessageSource> in_messageSource,
            const Support::kelvo_wstring& in_serverName = Support::kelvo_wstring::GetEmptyString(),
            const Support::kelvo_wstring& in_connectionName = Support::kelvo_wstring::GetEmptyString());

        ~DiagManager() override;

        DiagManager(const DiagManager&) = delete;
        DiagManager& operator=(const DiagManager&) = delete;

        // IWarningListener --------------------------------------------------------------

        const kelvo_string& GetLocale() const override;
        void SetLocale(const kelvo_string& in_locale) override;

        void PostError(const Support::ErrorException& in_error) override;
        void PostError(
            Support::SQLState in_customState,
            std::int32_t in_componentId,
            const Support::kelvo_wstring& in_messageKey,
            std::int32_t in_rowNumber,
            std::int32_t in_columnNumber) override;
        void PostError(
            Support::SQLState in_customState,
            std::int32_t in_componentId,
            const Support::kelvo_wstring& in_messageKey,
            const std::vector<Support::LocalizableString>& in_messageParams,
            std::int32_t in_rowNumber,
            std::int32_t in_columnNumber) override;
        void PostError(
            Support::DiagState in_diagState,
            std::int32_t in_componentId,
            const Support::kelvo_wstring& in_messageKey,
            std::int32_t in_rowNumber,
            std::int32_t in_columnNumber) override;
        void PostError(
            Support::DiagState in_diagState,
            std::int32_t in_componentId,
            const Support::kelvo_wstring& in_messageKey,
            const std::vector<Support::LocalizableString>& in_messageParams,
            std::int32_t in_rowNumber,
            std::int32_t in_columnNumber) override;
        void PostErrorText(
            Support::SQLState in_customState,
            const Support::kelvo_wstring& in_text,
            std::int32_t in_rowNumber,
            std::int32_t in_columnNumber) override;
        void PostErrorText(
            Support::DiagState in_diagState,
            const Support::kelvo_wstring& in_text,
            std::int32_t in_rowNumber,
            std::int32_t in_columnNumber) override;

        void PostWarning(const Support::ErrorException& in_warning, Support::DiagState in_diagState) override;
        void PostWarningText(
            Support::DiagState in_diagState,
            const Support::kelvo_wstring& in_text,
            std::int32_t in_rowNumber,
            std::int32_t in_columnNumber) override;
        void PostWarningText(
            Support::SQLState in_customState,
            const Support::kelvo_wstring& in_text,
            std::int32_t in_rowNumber,
            std::int32_t in_columnNumber) override;
        void PostWarning(
            Support::SQLState in_customState,
            std::int32_t in_componentId,
            const Support::kelvo_wstring& in_messageKey,
            std::int32_t in_rowNumber,
            std::int32_t in_columnNumber) override;
        void PostWarning(
            Support::SQLState in_customState,
            std::int32_t in_componentId,
            const Support::kelvo_wstring& in_messageKey,
            const std::vector<Support::LocalizableString>& in_messageParams,
            std::int32_t in_rowNumber,
            std::int32_t in_columnNumber) override;
        void PostWarning(
            Support::DiagState in_diagState,
            std::int32_t in_componentId,
            const Support::kelvo_wstring& in_messageKey,
            const std::vector<Support::LocalizableString>& in_messageParams,
            std::int32_t in_rowNumber,
            std::int32_t in_columnNumber) override;
        void PostWarning(const Support::ErrorException& in_warning) override;
        void PostWarning(
            Support::DiagState in_diagState,
            std::int32_t in_componentId,
            const Support::kelvo_wstring& in_messageKey,
            std::int32_t in_rowNumber,
            std::int32_t in_columnNumber) override;

        // The area's own operations -----------------------------------------------------

        /// Posts an error or a warning, as the diagnostic says it is.
        void PostDataWarningOrError(const DataWarningOrError& in_diagnostic);

        /// One 01004 warning per cell, all with the cached truncation text, appended under
        /// one hold of the lock. Rows are the rowset's, never mapped to parameter sets.
        void PostTruncationWarnings(const TruncatedCell* in_cells, std::size_t in_count);

        /// One keyed warning (no message parameters) per cell, the text looked up once per
        /// key and locale and kept, all appended under one hold of the lock, the records
        /// sharing the kept text: they are those in_count single PostWarning calls, in the
        /// cells' order, would leave.
        void PostKeyedWarnings(
            Support::DiagState in_diagState,
            std::int32_t in_componentId,
            const Support::kelvo_wstring& in_messageKey,
            const TruncatedCell* in_cells,
            std::size_t in_count);

        /// PostKeyedWarnings for the cells of one column in in_runCount runs of rows, one
        /// cell per row of each run in turn (a row beyond the largest 32-bit row number is
        /// reported as that number).
        void PostKeyedWarnings(
            Support::DiagState in_diagState,
            std::int32_t in_componentId,
            const Support::kelvo_wstring& in_messageKey,
            std::uint16_t in_column,
            const RowRun* in_runs,
            std::size_t in_runCount);

        /// A text with a native code, as a warning or an error of a diagnostic state and an
        /// optional SQLSTATE (unset: the state's own).
        void PostText(
            bool in_isError,
            Support::DiagState in_diagState,
            Support::SQLState in_customState,
            std::int32_t in_nativeErrorCode,
            const Support::kelvo_wstring& in_text,
            std::int64_t in_rowNumber,
            std::int32_t in_columnNumber);

        /// Only inside a catch block: posts the exception being handled as an error, an
        /// ErrorException as it is, an allocation failure as HY001 "MemAllocErr", anything
        /// else as HY000 "GenErr1" with its description (a failed assertion's a fixed text).
        void PostCurrentException();

        /// Sets the warning bit only (a warning reported elsewhere).
        void OnWarningPosted();

        /// The ODBC 2 warning for a cancel that closed a cursor (01S05); only at ODBC 2.
        void OnCancelTreatedAsCloseCursor();

        /// Starts a new call: every record goes back to the pool and the posted flags are
        /// cleared. The header is kept. Nothing was posted since the last clear (the case of
        /// nearly every call): there is nothing to clear, and a record another thread posts
        /// meanwhile counts as posted after this clear, as it could under the lock. That
        /// check is in line: a cell read calls this once per cell.
        void Clear()
        {
            if (m_mayHoldRecords.load(std::memory_order_acquire) || (0 != m_postedFlags.load(std::memory_order_acquire)))
            {
                ClearRecords();
            }
        }

        /// Row count and cursor row count 0, the empty dynamic function.
        void ResetResultHeader();

        /// The header of a new result: its dynamic function, and its row count as
        /// SQL_DIAG_ROW_COUNT (a row-count result) or SQL_DIAG_CURSOR_ROW_COUNT (a result
        /// set), the other -1; a count that is unknown or does not fit SQLLEN reads -1.
        void OnNewResult(DSI::IResult& in_result);

        /// Appends copies of this area's records (and ORs its posted flags) to another area.
        void CopyDiagnosticsTo(DiagManager& out_target);

        /// True when a record carries the SQLSTATE, given in ODBC 3 terms.
        bool HasSQLState(Support::SQLState in_state);

        /// 2 is true at every version, 3 at 3 and 380, 380 only at 380.
        bool IsODBCVersion(std::int32_t in_version) const;

        /// 2, 3 or 380; anything else throws HY024 "InvalidAttrVal" and changes nothing.
        void SetODBCVersion(std::int32_t in_version);

        std::int32_t GetODBCVersion() const;

        void RegisterParameterSetMapper(IParameterSetMapper* in_mapper);
        void UnregisterParameterSetMapper(IParameterSetMapper* in_mapper);

        Support::SharedPtr<DSI::DSIMessageSource> GetMessageSource() const;

        /// POSTED_WARNING and POSTED_ERROR since the last Clear.
        std::uint32_t GetPostedFlags() const
        {
            return m_postedFlags.load(std::memory_order_acquire);
        }

        bool HasWarning() const
        {
            return 0 != (GetPostedFlags() & POSTED_WARNING);
        }

        bool HasError() const
        {
            return 0 != (GetPostedFlags() & POSTED_ERROR);
        }

        std::size_t GetNumberOfRecords();

        /// One status record: the native code, the SQLSTATE (6 characters with its NUL) and
        /// the text (in_bufferLength characters). SQL_ERROR for a record number below 1,
        /// SQL_NO_DATA beyond the records, SQL_SUCCESS_WITH_INFO when the text was cut.
        SQLRETURN SQLGetDiagRecW(
            SQLSMALLINT in_recNumber,
            SQLWCHAR* out_sqlState,
            SQLINTEGER* out_nativeError,
            SQLWCHAR* out_messageText,
            SQLSMALLINT in_bufferLength,
            SQLSMALLINT* out_textLength);

        /// One header or record field; strings in bytes of SQLWCHAR. SQL_DIAG_ROW_COUNT,
        /// SQL_DIAG_CURSOR_ROW_COUNT and SQL_DIAG_ROW_NUMBER are SQLLEN, the other integers
        /// SQLINTEGER.
        SQLRETURN SQLGetDiagFieldW(
            SQLSMALLINT in_recNumber,
            SQLSMALLINT in_diagIdentifier,
            SQLPOINTER out_diagInfo,
            SQLSMALLINT in_bufferLength,
            SQLSMALLINT* out_stringLength);

    private:
        /// Clear once something may have been posted: the records go back to the pool under
        /// the lock.
        void ClearRecords();

        /// Appends one record. The lock is held.
        void PostDiagnostic(
            bool in_isError,
            std::int64_t in_rowNumber,
            std::int32_t in_columnNumber,
            Support::DiagState in_diagState,
            Support::SQLState in_sqlState,
            std::int32_t in_nativeErrorCode,
            const Support::kelvo_wstring& in_text,
            bool in_copyText);

        /// The keyed warnings of in_count runs of cells (in_cellOf(i) the i-th), under the
        /// lock: the truncation text, or the key's kept text (looked up for the first cell,
        /// in_firstRow and in_firstColumn), posted by PostWarningRecords.
        template <typename TCellOf>
        void PostKeyedCells(
            Support::DiagState in_diagState,
            std::int32_t in_componentId,
            const Support::kelvo_wstring& in_messageKey,
            std::int32_t in_firstRow,
            std::int32_t in_firstColumn,
            TCellOf in_cellOf,
            std::size_t in_count);

        /// Appends one warning per cell, all of one state, native code and kept text: what
        /// PostDiagnostic gives for each in turn, with the state worked out and the posted
        /// flag set once. The cells are kept pending, as runs of rows of a column, and
        /// become records only when something reads or copies the records or posts one of
        /// another kind, so that a rowset whose every cell warns costs no record per cell
        /// unless the application looks at them. in_cellOf(i) gives the i-th run of cells
        /// (in_count of them). The lock is held.
        template <typename TCellOf>
        void PostWarningRecords(
            Support::DiagState in_diagState,
            std::int32_t in_nativeErrorCode,
            const Support::kelvo_wstring& in_text,
            TCellOf in_cellOf,
            std::size_t in_count);

        /// Makes the pending cells into records, in the order they were posted, after the
        /// records there are; nothing changes when it throws. The lock is held.
        void MakePendingRecords();

        /// The records and the pending cells. The lock is held.
        std::size_t CountRecords() const
        {
            return m_records.size() + m_pendingCount;
        }

        /// Appends in_count records to the list, the pool's first (as one run), new ones
        /// for the rest; nothing taken when it throws. The lock is held.
        void TakeRecords(std::size_t in_count);

        /// Moves the records past the first in_keep back to the pool (freeing those it has
        /// no room for). The lock is held.
        void ReturnRecords(std::size_t in_keep) noexcept;

        /// An exception's text and native code in the area's locale (its own description
        /// and -1 when the message files cannot give one: false then). The lock is held.
        bool LookUpText(const Support::ErrorException& in_exception, Support::kelvo_wstring& out_text, std::int32_t& out_nativeErrorCode);

        /// An exception's text and native code in the area's locale (its own description
        /// when the message files cannot give one), posted as an error or a warning.
        void PostException(
            bool in_isError,
            const Support::ErrorException& in_exception,
            Support::DiagState in_diagState,
            Support::SQLState in_sqlState);

        /// A keyed warning; the ODBC truncation warning shares one cached text.
        void PostKeyedWarning(
            Support::DiagState in_diagState,
            Support::SQLState in_customState,
            std::int32_t in_componentId,
            const Support::kelvo_wstring& in_messageKey,
            const std::vector<Support::LocalizableString>& in_messageParams,
            std::int32_t in_rowNumber,
            std::int32_t in_columnNumber);

        /// Makes sure the truncation warning's text is cached. The lock is held.
        void GetTruncationWarning();

        /// A keyed warning's text without message parameters, looked up once for the
        /// current locale and kept as long as the manager. The lock is held.
        struct KeyedText
        {
            kelvo_string m_locale;
            std::int32_t m_componentId;
            Support::kelvo_wstring m_messageKey;
            Support::kelvo_wstring m_text;
            std::int32_t m_nativeErrorCode;
            /// False: the message files did not give it, and m_text is the unformatted
            /// description of the first post (naming its row and column).
            bool m_isLookedUp;
        };
        /// The kept text of a key, looked up (for the row and column given) when there is
        /// none yet; an unformatted description is kept and returned only with
        /// in_keepUnformatted, else null.
        const KeyedText* GetKeyedText(Support::DiagState in_diagState, std::int32_t in_componentId, const Support::kelvo_wstring& in_messageKey,
                                      std::int32_t in_rowNumber, std::int32_t in_columnNumber, bool in_keepUnformatted);

        /// Sorts the records into reporting order when a post came since. The lock is held.
        void SortRecords();

        /// Sets a bit of the posted flags; true when it was clear.
        bool SetPostedFlag(std::uint32_t in_flag);

        DiagRecord* TakeRecord();

        /// A string field into an application buffer (lengths in bytes); true when cut.
        bool ExtractString(
            const Support::kelvo_wstring& in_text,
            SQLPOINTER out_buffer,
            SQLSMALLINT in_bufferLength,
            SQLSMALLINT* out_length);

        std::int64_t m_rowCount = 0;
        std::int64_t m_cursorRowCount = 0;
        Support::kelvo_wstring m_dynamicFunction;
        std::int32_t m_dynamicFunctionCode = 0;
        const Support::kelvo_wstring m_serverName;
        const Support::kelvo_wstring m_connectionName;
        kelvo_string m_locale;
        mutable Support::CriticalSection m_lock;
        std::vector<std::unique_ptr<DiagRecord>> m_pool;
        std::vector<std::unique_ptr<DiagRecord>> m_records;
        /// Warnings of blocks that are not records yet, posted after every record: runs of
        /// cells that share a state, native code and text, and the cells as runs of rows
        /// (mapped to parameter sets as they were posted, a row a run then) of a column.
        struct PendingRun
        {
            Support::DiagState m_diagState;
            Support::SQLState m_sqlState;
            std::int32_t m_nativeErrorCode;
            const Support::kelvo_wstring* m_text;
            /// The end of the run's cells in m_pendingCells.
            std::size_t m_end;
        };
        struct PendingCells
        {
            std::int64_t m_firstRow;
            std::int32_t m_column;
            std::uint32_t m_count;
        };
        std::vector<PendingRun> m_pendingRuns;
        std::vector<PendingCells> m_pendingCells;
        /// The cells of m_pendingCells.
        std::size_t m_pendingCount = 0;
        Support::SharedPtr<DSI::DSIMessageSource> m_messageSource;
        IParameterSetMapper* m_parameterSetMapper = nullptr;
        Support::kelvo_wstring m_truncationWarning;
        std::int32_t m_truncationWarningNativeCode = -1;
        bool m_truncationWarningCached = false;
        /// Texts records may point at (never dropped: records of any locale may still).
        std::deque<KeyedText> m_keyedTexts;
        std::atomic<std::uint32_t> m_postedFlags{0};
        /// Set (under the lock) whenever a record or a pending cell is added, cleared by
        /// Clear: while it is false and no flag is set, Clear has nothing to do.
        std::atomic<bool> m_mayHoldRecords{false};
        bool m_isSorted = true;
        std::atomic<std::int32_t> m_odbcVersion{ODBC_BEHAVIOUR_3_80};
    };
}
