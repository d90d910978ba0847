#pragma once

#include <cstdint>
#include <set>
#include <vector>

#include "ODBC/ODBCDiagnostics/DiagManager.h"
#include "Support/TypedDataWrapper/IBulkWarningListener.h"
#include "Support/kelvo_wstring.h"

namespace Kelvo::ODBC
{
    /// The listener of one bound column's bulk conversion. It charges every outcome to the
    /// current row of the rowset (the number the converter advances) and remembers which
    /// rows had warnings and which failed, so that the fetch can set the row statuses.
    ///
    /// Right truncations are only recorded: the fetch posts the truncated cells of the whole
    /// rowset in one batch. Every other outcome is posted at once to the statement's
    /// diagnostics with its row and column, errors included: they fail the row, never the
    /// fetch, also where checking the outcome raises.
    class RowRecordingWarningListener final : public Support::IBulkWarningListener
    {
    public:
        /// in_rowNumber is the owner's current row; both it and the diagnostics outlive the
        /// listener.
        RowRecordingWarningListener(std::uint16_t in_columnNumber, std::uint32_t* in_rowNumber, DiagManager& in_diagManager);

        void PostWarning(const Support::ConversionResult& in_result) override;

        std::uint32_t* GetRowNumberPtr() override
        {
            return m_rowNumber;
        }

        void SetRowNumber(std::uint32_t in_rowNumber) override
        {
            *m_rowNumber = in_rowNumber;
        }

        /// Forgets the rows with warnings, the failed rows and the truncated rows.
        void ClearWarningRows() override;

        /// Rows cut by the shared fractional truncations join the held rows a run of set
        /// bits at a time (the same runs, records and order as posting them row by row);
        /// any other outcome is posted row by row.
        void PostRowWarnings(std::uint32_t in_firstRow,
                             std::uint64_t in_rows,
                             std::uint64_t in_seconds,
                             const Support::ConversionResult& in_first,
                             const Support::ConversionResult& in_second) override;

        /// Posts the fractional truncations held back since the last call, all with one
        /// text: the converter calls this after each block, so that a block of cut values
        /// costs one message lookup and one hold of the diagnostics' lock, not one per cell.
        void PostHeldWarnings();

        std::uint16_t GetColumnNumber() const
        {
            return m_columnNumber;
        }

        /// Rows (1-based) with a warning, truncations included.
        std::set<std::uint32_t> GetWarningRows() const
        {
            std::set<std::uint32_t> rows;
            for (const RowRun& run : m_warningRuns)
            {
                for (std::uint32_t k = 0; k < run.m_count; ++k)
                {
                    rows.insert(run.m_first + k);
                }
            }
            return rows;
        }

        std::set<std::uint32_t> GetErrorRows() const
        {
            return std::set<std::uint32_t>(m_errorRows.begin(), m_errorRows.end());
        }

        /// The same rows as runs of rows, in the order they were posted; a row may be in
        /// more than one run. (A run grows by a comparison per row, which matters when
        /// every cell warns.)
        const std::vector<RowRun>& GetWarningRuns() const
        {
            return m_warningRuns;
        }

        const std::vector<std::uint32_t>& GetErrorRowList() const
        {
            return m_errorRows;
        }

        /// Rows whose value was cut, in the order they were converted.
        const std::vector<std::uint32_t>& GetTruncatedRows() const
        {
            return m_truncatedRows;
        }

    private:
        /// PostWarning of an outcome that does not join the held rows (out of line: the
        /// held case, a cut in a column of cut values, stays a few comparisons).
        [[gnu::noinline]] void PostUnheld(const Support::ConversionResult& in_result, bool in_isShared);

        bool IsSharedTruncation(const Support::ConversionResult& in_result) const
        {
            return (&in_result == m_sharedTruncations[0]) || (&in_result == m_sharedTruncations[1]) ||
                   (&in_result == m_sharedTruncations[2]);
        }

        /// Makes the held rows those of in_result's key (posting rows held for another
        /// first), so that the rows that follow can join them.
        void HoldFor(const Support::ConversionResult& in_result, bool in_isShared);

        /// Adds in_count rows from in_first to the last run when they follow it, else a run
        /// of their own (AddRun, out of line: the common case stays a comparison and an
        /// addition where it is used).
        [[gnu::always_inline]] static void AddRows(std::vector<RowRun>& io_runs, std::uint32_t in_first, std::uint32_t in_count)
        {
            if (!io_runs.empty())
            {
                RowRun& last = io_runs.back();
                if (last.m_first + last.m_count == in_first)
                {
                    last.m_count += in_count;
                    return;
                }
            }
            AddRun(io_runs, in_first, in_count);
        }

        [[gnu::always_inline]] static void AddRow(std::vector<RowRun>& io_runs, std::uint32_t in_row)
        {
            AddRows(io_runs, in_row, 1);
        }

        static void AddRun(std::vector<RowRun>& io_runs, std::uint32_t in_first, std::uint32_t in_count);

        std::uint16_t m_columnNumber;
        std::uint32_t* m_rowNumber;
        DiagManager& m_diagManager;
        std::vector<RowRun> m_warningRuns;
        std::vector<std::uint32_t> m_errorRows;
        std::vector<std::uint32_t> m_truncatedRows;
        /// Fractional truncations not posted yet, as runs of rows, and the component and
        /// message key they share (copied: an outcome may not outlive its post).
        std::vector<RowRun> m_heldRuns;
        std::int32_t m_heldComponentId = 0;
        Support::kelvo_wstring m_heldMessageKey;
        /// Whether the held rows' key is that of the shared fractional truncation outcomes.
        bool m_isHeldShared = false;
        /// The shared fractional truncation outcomes: their key and component are the same,
        /// so rows held for one of them are held for any of them without comparing keys
        /// cell by cell.
        const Support::ConversionResult* const m_sharedTruncations[3];
    };
}
