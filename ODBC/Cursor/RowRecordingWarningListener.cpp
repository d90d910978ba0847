#include "ODBC/Cursor/RowRecordingWarningListener.h"

#include <algorithm>
#include <limits>

#include "ODBC/ODBCDiagnostics/DiagManager.h"
#include "Support/Assertions.h"
#include "Support/ErrorException.h"
#include "Support/TypedDataWrapper/ConversionResult.h"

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
                (Support::kelvo_wstring(u"StrRightTrunc") == in_result.GetMessageKey());
        }
    }

    RowRecordingWarningListener::RowRecordingWarningListener(
        std::uint16_t in_columnNumber,
        std::uint32_t* in_rowNumber,
        DiagManager& in_diagManager) :
        m_columnNumber(in_columnNumber), m_rowNumber(in_rowNumber), m_diagManager(in_diagManager)
    {
        KELVO_ASSERT(nullptr != in_rowNumber);
    }

    void RowRecordingWarningListener::PostWarning(const Support::ConversionResult& in_result)
    {
        const std::uint32_t row = *m_rowNumber;
        if (IsBulkRightTruncation(in_result))
        {
            m_truncatedRows.push_back(row);
            m_warningRows.insert(row);
            return;
        }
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
            m_errorRows.insert(row);
        }
        else
        {
            m_warningRows.insert(row);
        }
    }

    void RowRecordingWarningListener::ClearWarningRows()
    {
        m_warningRows.clear();
        m_errorRows.clear();
        m_truncatedRows.clear();
    }
}
