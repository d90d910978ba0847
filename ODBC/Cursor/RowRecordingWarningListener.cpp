#include "ODBC/Cursor/RowRecordingWarningListener.h"

#include <algorithm>
#include <bit>
#include <limits>

#include "ODBC/ODBCDiagnostics/DiagManager.h"
#include "Support/Assertions.h"
#include "Support/ErrorException.h"
#include "Support/TypedDataWrapper/ConversionResult.h"
#include "ODBC/MessageKeys.h"

namespace Kelvo::ODBC
{
    namespace
    {
        /// The shared right-truncation outcome, or a copy of it: the one warning the fetch
        /// posts in a batch instead of one by one.
        bool IsBulkRightTruncation(const Support::ConversionResult& in_result)
        {
            if (&in_result == &Support::ConversionResult::MAKE_STRING_RIGHT_TRUNCATION())
            {
                return true;
            }
            return !in_result.IsPreformatted() && in_result.IsWarning() &&
                (Support::CONV_STRING_RIGHT_TRUNCATION == in_result.GetConversionState()) &&
                (Support::kelvo_wstring(MessageKeys::StrRightTrunc) == in_result.GetMessageKey());
        }

        /// A fractional truncation posted as a plain keyed warning: the outcome whose posts
        /// differ only in row and column.
        bool IsHeldWarning(const Support::ConversionResult& in_result)
        {
            return !in_result.IsPreformatted() && in_result.IsWarning() &&
                (Support::CONV_FRACTIONAL_TRUNCATION == in_result.GetConversionState());
        }
    }

    RowRecordingWarningListener::RowRecordingWarningListener(
        std::uint16_t in_columnNumber,
        std::uint32_t* in_rowNumber,
        DiagManager& in_diagManager) :
        m_columnNumber(in_columnNumber), m_rowNumber(in_rowNumber), m_diagManager(in_diagManager),
        m_sharedTruncations{&Support::ConversionResult::MAKE_FRACTIONAL_TRUNCATION(0), &Support::ConversionResult::MAKE_FRACTIONAL_TRUNCATION(1),
                            &Support::ConversionResult::MAKE_FRACTIONAL_TRUNCATION(2)}
    {
        KELVO_ASSERT(nullptr != in_rowNumber);
    }

    void RowRecordingWarningListener::PostWarning(const Support::ConversionResult& in_result)
    {
        const bool isShared = IsSharedTruncation(in_result);
        if (isShared && m_isHeldShared && !m_heldRuns.empty())
        {
            const std::uint32_t row = *m_rowNumber;
            AddRow(m_heldRuns, row);
            AddRow(m_warningRuns, row);
            return;
        }
        PostUnheld(in_result, isShared);
    }

    void RowRecordingWarningListener::PostUnheld(const Support::ConversionResult& in_result, bool in_isShared)
    {
        const std::uint32_t row = *m_rowNumber;
        if (IsBulkRightTruncation(in_result))
        {
            m_truncatedRows.push_back(row);
            AddRow(m_warningRuns, row);
            return;
        }
        if (IsHeldWarning(in_result))
        {
            HoldFor(in_result, in_isShared);
            AddRow(m_heldRuns, row);
            AddRow(m_warningRuns, row);
            return;
        }
        // What is held goes first, so that the records keep the order of the posts.
        PostHeldWarnings();
        // Rows of one rowset are counted from 1 and fit a diagnostic's row number.
        const auto diagRow = static_cast<std::int32_t>(std::min<std::uint32_t>(row, std::numeric_limits<std::int32_t>::max()));
        bool isError = true;
        try
        {
            isError = in_result.Check(&m_diagManager, static_cast<std::int16_t>(m_columnNumber), diagRow, false);
        }
        catch (Support::ErrorException& e)
        {
            // An outcome that is raised even when posting was asked for (one of another
            // component) fails its row like any other error, not the whole fetch.
            e.SetRowNumber(diagRow);
            e.SetColumnNumber(m_columnNumber);
            m_diagManager.PostError(e);
        }
        if (isError)
        {
            m_errorRows.push_back(row);
        }
        else
        {
            AddRow(m_warningRuns, row);
        }
    }

    void RowRecordingWarningListener::HoldFor(const Support::ConversionResult& in_result, bool in_isShared)
    {
        if (!m_heldRuns.empty() &&
            ((m_heldComponentId != in_result.GetComponentId()) || !(m_heldMessageKey == in_result.GetMessageKey())))
        {
            PostHeldWarnings();
        }
        if (m_heldRuns.empty())
        {
            m_heldComponentId = in_result.GetComponentId();
            m_heldMessageKey = in_result.GetMessageKey();
            m_isHeldShared = in_isShared;
        }
    }

    void RowRecordingWarningListener::PostRowWarnings(std::uint32_t in_firstRow,
                                                      std::uint64_t in_rows,
                                                      std::uint64_t in_seconds,
                                                      const Support::ConversionResult& in_first,
                                                      const Support::ConversionResult& in_second)
    {
        if (0 == in_rows)
        {
            return;
        }
        // The shared truncations share one key: the rows join one held run whatever their
        // sign. Any other pair goes row by row, as its posts would.
        const bool isSecondUsed = 0 != (in_rows & in_seconds);
        const bool isFirstUsed = 0 != (in_rows & ~in_seconds);
        if ((isFirstUsed && !IsSharedTruncation(in_first)) || (isSecondUsed && !IsSharedTruncation(in_second)))
        {
            IBulkWarningListener::PostRowWarnings(in_firstRow, in_rows, in_seconds, in_first, in_second);
            return;
        }
        if (!(m_isHeldShared && !m_heldRuns.empty()))
        {
            HoldFor(isFirstUsed ? in_first : in_second, true);
        }
        std::uint32_t last = 0;
        // Each run of set bits is one run of rows.
        while (0 != in_rows)
        {
            const auto start = static_cast<std::uint32_t>(std::countr_zero(in_rows));
            const auto count = static_cast<std::uint32_t>(std::countr_one(in_rows >> start));
            AddRows(m_heldRuns, in_firstRow + start, count);
            AddRows(m_warningRuns, in_firstRow + start, count);
            last = start + count - 1;
            // A run of 64 bits would shift by the word's width.
            in_rows = (count >= 64) ? 0 : in_rows & ~(((std::uint64_t{1} << count) - 1) << start);
        }
        *m_rowNumber = in_firstRow + last;
    }

    void RowRecordingWarningListener::PostHeldWarnings()
    {
        if (m_heldRuns.empty())
        {
            return;
        }
        // The runs go over as they are: the diagnostics keep each as one pending entry.
        try
        {
            m_diagManager.PostKeyedWarnings(
                Support::DIAG_FRACTIONAL_TRUNC, m_heldComponentId, m_heldMessageKey, m_columnNumber, m_heldRuns.data(), m_heldRuns.size());
        }
        catch (...)
        {
            m_heldRuns.clear();
            throw;
        }
        m_heldRuns.clear();
    }

    void RowRecordingWarningListener::AddRun(std::vector<RowRun>& io_runs, std::uint32_t in_first, std::uint32_t in_count)
    {
        io_runs.push_back({in_first, in_count});
    }

    void RowRecordingWarningListener::ClearWarningRows()
    {
        m_heldRuns.clear();
        m_warningRuns.clear();
        m_errorRows.clear();
        m_truncatedRows.clear();
    }
}
