#include "ODBC/ODBCDiagnostics/DiagManager.h"

#include <algorithm>
#include <iterator>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <new>

#include "DSI/DynamicFunction.h"
#include "DSI/IResult.h"
#include "ODBC/ODBCDiagnostics/KelvoWStringHelper.h"
#include "ODBC/ODBCDiagnostics/DataWarningOrError.h"
#include "ODBC/ODBCDiagnostics/IParameterSetMapper.h"
#include "ODBC/ODBCDiagnostics/SQLStateTables.h"
#include "Support/Assertions.h"
#include "Support/LocalizableString.h"
#include "Support/MessageComponents.h"
#include "Support/PlatformAbstraction/KelvoSettingReader.h"
#include "tools/kelvo_trace.h"
#include "ODBC/MessageKeys.h"

namespace Kelvo::ODBC
{
    using Support::CriticalSectionLock;
    using Support::DiagState;
    using Support::ErrorException;
    using Support::kelvo_wstring;
    using Support::LocalizableString;
    using Support::SQLState;

    namespace
    {
        const kelvo_wstring& TruncationWarningKey()
        {
            static const auto* const s_key = new kelvo_wstring(MessageKeys::StrRightTruncWarn);
            return *s_key;
        }

        bool IsTruncationWarning(std::int32_t in_componentId, const kelvo_wstring& in_messageKey)
        {
            return (Support::ODBC_ERROR == in_componentId) && (in_messageKey == TruncationWarningKey());
        }

        /// Header fields are answered whatever the record number.
        bool IsHeaderField(SQLSMALLINT in_diagIdentifier)
        {
            switch (in_diagIdentifier)
            {
                case SQL_DIAG_NUMBER:
                case SQL_DIAG_ROW_COUNT:
                case SQL_DIAG_DYNAMIC_FUNCTION:
                case SQL_DIAG_DYNAMIC_FUNCTION_CODE:
                case SQL_DIAG_CURSOR_ROW_COUNT:
                    return true;
                default:
                    return false;
            }
        }

        template <typename T>
        void WriteInteger(SQLPOINTER out_buffer, T in_value)
        {
            if (nullptr != out_buffer)
            {
                *static_cast<T*>(out_buffer) = in_value;
            }
        }

        /// The count as SQLLEN, or -1 when it does not fit.
        std::int64_t ToRowCount(std::uint64_t in_count)
        {
            if (in_count > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
            {
                KELVO_TRACE(2, "Rowcount truncated, originally %llu", static_cast<unsigned long long>(in_count));
                return -1;
            }
            return static_cast<std::int64_t>(in_count);
        }
    }

    DiagManager::DiagManager(
        Support::SharedPtr<DSI::DSIMessageSource> in_messageSource,
        const kelvo_wstring& in_serverName,
        const kelvo_wstring& in_connectionName)
        : m_dynamicFunction(DSI::DynamicFunction::GetEmpty().m_text),
          m_dynamicFunctionCode(DSI::DynamicFunction::GetEmpty().m_code),
          m_serverName(in_serverName),
          m_connectionName(in_connectionName),
          m_locale(Support::KelvoSettingReader::GetDriverLocale()),
          m_messageSource(std::move(in_messageSource))
    {
    }

    DiagManager::~DiagManager() = default;

    const kelvo_string& DiagManager::GetLocale() const
    {
        CriticalSectionLock lock(m_lock);
        return m_locale;
    }

    void DiagManager::SetLocale(const kelvo_string& in_locale)
    {
        CriticalSectionLock lock(m_lock);
        if (in_locale != m_locale)
        {
            m_locale = in_locale;
            m_truncationWarningCached = false;
        }
    }

    // Errors ---------------------------------------------------------------------------------

    void DiagManager::PostError(const ErrorException& in_error)
    {
        PostException(true, in_error, in_error.GetDiagState(), in_error.GetCustomState());
    }

    void DiagManager::PostError(
        SQLState in_customState,
        std::int32_t in_componentId,
        const kelvo_wstring& in_messageKey,
        std::int32_t in_rowNumber,
        std::int32_t in_columnNumber)
    {
        PostError(ErrorException(in_customState, in_componentId, in_messageKey, in_rowNumber, in_columnNumber));
    }

    void DiagManager::PostError(
        SQLState in_customState,
        std::int32_t in_componentId,
        const kelvo_wstring& in_messageKey,
        const std::vector<LocalizableString>& in_messageParams,
        std::int32_t in_rowNumber,
        std::int32_t in_columnNumber)
    {
        PostError(ErrorException(
            in_customState, in_componentId, in_messageKey, in_messageParams, in_rowNumber, in_columnNumber));
    }

    void DiagManager::PostError(
        DiagState in_diagState,
        std::int32_t in_componentId,
        const kelvo_wstring& in_messageKey,
        std::int32_t in_rowNumber,
        std::int32_t in_columnNumber)
    {
        PostError(ErrorException(in_diagState, in_componentId, in_messageKey, in_rowNumber, in_columnNumber));
    }

    void DiagManager::PostError(
        DiagState in_diagState,
        std::int32_t in_componentId,
        const kelvo_wstring& in_messageKey,
        const std::vector<LocalizableString>& in_messageParams,
        std::int32_t in_rowNumber,
        std::int32_t in_columnNumber)
    {
        PostError(ErrorException(
            in_diagState, in_componentId, in_messageKey, in_messageParams, in_rowNumber, in_columnNumber));
    }

    void DiagManager::PostErrorText(
        SQLState in_customState,
        const kelvo_wstring& in_text,
        std::int32_t in_rowNumber,
        std::int32_t in_columnNumber)
    {
        PostText(true, Support::DIAG_GENERAL_ERROR, in_customState, 0, in_text, in_rowNumber, in_columnNumber);
    }

    void DiagManager::PostErrorText(
        DiagState in_diagState,
        const kelvo_wstring& in_text,
        std::int32_t in_rowNumber,
        std::int32_t in_columnNumber)
    {
        PostText(true, in_diagState, SQLState(), 0, in_text, in_rowNumber, in_columnNumber);
    }

    // Warnings -------------------------------------------------------------------------------

    void DiagManager::PostWarning(const ErrorException& in_warning, DiagState in_diagState)
    {
        PostException(false, in_warning, in_diagState, in_warning.GetCustomState());
    }

    void DiagManager::PostWarningText(
        DiagState in_diagState,
        const kelvo_wstring& in_text,
        std::int32_t in_rowNumber,
        std::int32_t in_columnNumber)
    {
        PostText(false, in_diagState, SQLState(), 0, in_text, in_rowNumber, in_columnNumber);
    }

    void DiagManager::PostWarningText(
        SQLState in_customState,
        const kelvo_wstring& in_text,
        std::int32_t in_rowNumber,
        std::int32_t in_columnNumber)
    {
        PostText(false, Support::DIAG_GENERAL_WARNING, in_customState, 0, in_text, in_rowNumber, in_columnNumber);
    }

    void DiagManager::PostWarning(
        SQLState in_customState,
        std::int32_t in_componentId,
        const kelvo_wstring& in_messageKey,
        std::int32_t in_rowNumber,
        std::int32_t in_columnNumber)
    {
        PostKeyedWarning(
            Support::DIAG_GENERAL_WARNING, in_customState, in_componentId, in_messageKey, {}, in_rowNumber,
            in_columnNumber);
    }

    void DiagManager::PostWarning(
        SQLState in_customState,
        std::int32_t in_componentId,
        const kelvo_wstring& in_messageKey,
        const std::vector<LocalizableString>& in_messageParams,
        std::int32_t in_rowNumber,
        std::int32_t in_columnNumber)
    {
        PostKeyedWarning(
            Support::DIAG_GENERAL_WARNING, in_customState, in_componentId, in_messageKey, in_messageParams,
            in_rowNumber, in_columnNumber);
    }

    void DiagManager::PostWarning(
        DiagState in_diagState,
        std::int32_t in_componentId,
        const kelvo_wstring& in_messageKey,
        const std::vector<LocalizableString>& in_messageParams,
        std::int32_t in_rowNumber,
        std::int32_t in_columnNumber)
    {
        PostKeyedWarning(
            in_diagState, SQLState(), in_componentId, in_messageKey, in_messageParams, in_rowNumber, in_columnNumber);
    }

    void DiagManager::PostWarning(const ErrorException& in_warning)
    {
        PostException(false, in_warning, in_warning.GetDiagState(), in_warning.GetCustomState());
    }

    void DiagManager::PostWarning(
        DiagState in_diagState,
        std::int32_t in_componentId,
        const kelvo_wstring& in_messageKey,
        std::int32_t in_rowNumber,
        std::int32_t in_columnNumber)
    {
        PostKeyedWarning(in_diagState, SQLState(), in_componentId, in_messageKey, {}, in_rowNumber, in_columnNumber);
    }

    void DiagManager::PostDataWarningOrError(const DataWarningOrError& in_diagnostic)
    {
        if (in_diagnostic.IsError())
        {
            PostError(in_diagnostic);
            return;
        }
        if (in_diagnostic.HasPreformattedMessage())
        {
            PostText(
                false, in_diagnostic.GetDiagState(), in_diagnostic.GetCustomState(),
                in_diagnostic.GetNativeErrorCode(), in_diagnostic.GetMessageText(), in_diagnostic.GetRowNumber(),
                in_diagnostic.GetColumnNumber());
            return;
        }
        if (IsTruncationWarning(in_diagnostic.GetComponentId(), in_diagnostic.GetLocalizableDiagnostic().GetMessageKey()))
        {
            PostKeyedWarning(
                in_diagnostic.GetDiagState(), in_diagnostic.GetCustomState(), in_diagnostic.GetComponentId(),
                TruncationWarningKey(), {}, in_diagnostic.GetRowNumber(), in_diagnostic.GetColumnNumber());
            return;
        }
        PostWarning(in_diagnostic);
    }

    void DiagManager::PostText(
        bool in_isError,
        DiagState in_diagState,
        SQLState in_customState,
        std::int32_t in_nativeErrorCode,
        const kelvo_wstring& in_text,
        std::int64_t in_rowNumber,
        std::int32_t in_columnNumber)
    {
        CriticalSectionLock lock(m_lock);
        PostDiagnostic(
            in_isError, in_rowNumber, in_columnNumber, in_diagState, in_customState, in_nativeErrorCode, in_text, true);
    }

    void DiagManager::PostCurrentException()
    {
        try
        {
            throw;
        }
        catch (const ErrorException& in_error)
        {
            PostError(in_error);
        }
        catch (const std::bad_alloc&)
        {
            PostError(Support::DIAG_MEM_ALLOC_ERR, Support::ODBC_ERROR, kelvo_wstring(MessageKeys::MemAllocErr), -1, -1);
        }
        catch (...)
        {
            PostError(
                Support::DIAG_GENERAL_ERROR, Support::ODBC_ERROR, kelvo_wstring(MessageKeys::GenErr1),
                {LocalizableString(Support::GetCurrentExceptionMessageForApplication())}, -1, -1);
        }
    }

    void DiagManager::OnWarningPosted()
    {
        SetPostedFlag(POSTED_WARNING);
    }

    void DiagManager::OnCancelTreatedAsCloseCursor()
    {
        KELVO_ASSERT_MSG(IsODBCVersion(SQL_OV_ODBC2), "%s", "IsODBCVersion(SQL_OV_ODBC2)");
        PostWarning(
            Support::DIAG_CANCEL_TREATED_AS_CLOSE, Support::ODBC_ERROR, kelvo_wstring(MessageKeys::CancelTreatedAsCloseWarn), -1,
            -1);
    }

    // Posting --------------------------------------------------------------------------------

    bool DiagManager::LookUpText(const ErrorException& in_exception, kelvo_wstring& out_text, std::int32_t& out_nativeErrorCode)
    {
        try
        {
            out_text = in_exception.GetLocalizedMessage(m_messageSource.Get(), m_locale);
            out_nativeErrorCode = in_exception.GetNativeErrorCode();
            return true;
        }
        catch (...)
        {
            // The diagnostic must not be lost because its message file is missing or broken:
            // report the unformatted description (key, component and parameters) instead.
            KELVO_TRACE(1, "Message lookup failed for a posted diagnostic; reporting its unformatted text");
            out_text = in_exception.GetMessageText();
            out_nativeErrorCode = -1;
        }
        return false;
    }

    void DiagManager::PostException(bool in_isError, const ErrorException& in_exception, DiagState in_diagState, SQLState in_sqlState)
    {
        CriticalSectionLock lock(m_lock);
        kelvo_wstring text;
        std::int32_t nativeErrorCode = 0;
        LookUpText(in_exception, text, nativeErrorCode);
        PostDiagnostic(
            in_isError, in_exception.GetRowNumber(), in_exception.GetColumnNumber(), in_diagState, in_sqlState,
            nativeErrorCode, text, true);
    }

    void DiagManager::PostKeyedWarning(
        DiagState in_diagState,
        SQLState in_customState,
        std::int32_t in_componentId,
        const kelvo_wstring& in_messageKey,
        const std::vector<LocalizableString>& in_messageParams,
        std::int32_t in_rowNumber,
        std::int32_t in_columnNumber)
    {
        if (IsTruncationWarning(in_componentId, in_messageKey))
        {
            CriticalSectionLock lock(m_lock);
            GetTruncationWarning();
            PostDiagnostic(
                false, in_rowNumber, in_columnNumber, in_diagState, in_customState, m_truncationWarningNativeCode,
                m_truncationWarning, false);
            return;
        }
        if (in_messageParams.empty() && !in_customState.IsSet())
        {
            // A text without parameters names neither row nor column: looked up once per key
            // and locale and kept, the record pointing at it (a text the message files do not
            // give is left to the road below, which names the row and column in it).
            CriticalSectionLock lock(m_lock);
            const KeyedText* const text = GetKeyedText(in_diagState, in_componentId, in_messageKey, in_rowNumber, in_columnNumber, false);
            if (nullptr != text)
            {
                PostDiagnostic(false, in_rowNumber, in_columnNumber, in_diagState, SQLState(), text->m_nativeErrorCode, text->m_text, false);
                return;
            }
        }
        const ErrorException warning =
            in_customState.IsSet()
                ? ErrorException(in_customState, in_componentId, in_messageKey, in_messageParams, in_rowNumber, in_columnNumber)
                : ErrorException(in_diagState, in_componentId, in_messageKey, in_messageParams, in_rowNumber, in_columnNumber);
        PostException(false, warning, in_diagState, in_customState);
    }

    namespace
    {
        /// The largest row number a diagnostic of a rowset reports.
        constexpr std::uint32_t MAX_CELL_ROW = std::numeric_limits<std::int32_t>::max();
    }

    void DiagManager::PostKeyedWarnings(
        DiagState in_diagState,
        std::int32_t in_componentId,
        const kelvo_wstring& in_messageKey,
        const TruncatedCell* in_cells,
        std::size_t in_count)
    {
        if (0 == in_count)
        {
            return;
        }
        KELVO_ASSERT_MSG(nullptr != in_cells, "%s", "in_cells");
        PostKeyedCells(
            in_diagState, in_componentId, in_messageKey, in_cells[0].m_row, in_cells[0].m_column,
            [in_cells](std::size_t in_index) { return PendingCells{in_cells[in_index].m_row, in_cells[in_index].m_column, 1}; },
            in_count);
    }

    void DiagManager::PostKeyedWarnings(
        DiagState in_diagState,
        std::int32_t in_componentId,
        const kelvo_wstring& in_messageKey,
        std::uint16_t in_column,
        const RowRun* in_runs,
        std::size_t in_runCount)
    {
        if (0 == in_runCount)
        {
            return;
        }
        KELVO_ASSERT_MSG(nullptr != in_runs, "%s", "in_runs");
        // Runs of rows beyond the largest reported row are cut there, and their rows
        // beyond it each reported as it (rows of a rowset never get there).
        std::size_t cells = 0;
        for (std::size_t i = 0; i < in_runCount; ++i)
        {
            if ((in_runs[i].m_count > 1) && (in_runs[i].m_first > MAX_CELL_ROW - (in_runs[i].m_count - 1)))
            {
                std::vector<RowRun> single;
                for (std::size_t j = 0; j < in_runCount; ++j)
                {
                    for (std::uint32_t k = 0; k < in_runs[j].m_count; ++k)
                    {
                        single.push_back({in_runs[j].m_first + k, 1});
                    }
                }
                PostKeyedWarnings(in_diagState, in_componentId, in_messageKey, in_column, single.data(), single.size());
                return;
            }
            cells += in_runs[i].m_count;
        }
        if (0 == cells)
        {
            return;
        }
        std::size_t first = 0;
        while (0 == in_runs[first].m_count)
        {
            ++first;
        }
        PostKeyedCells(
            in_diagState, in_componentId, in_messageKey, static_cast<std::int32_t>(std::min(in_runs[first].m_first, MAX_CELL_ROW)), in_column,
            [in_runs, in_column](std::size_t in_index) {
                return PendingCells{static_cast<std::int32_t>(std::min(in_runs[in_index].m_first, MAX_CELL_ROW)), in_column, in_runs[in_index].m_count};
            },
            in_runCount);
    }

    template <typename TCellOf>
    void DiagManager::PostKeyedCells(
        DiagState in_diagState,
        std::int32_t in_componentId,
        const kelvo_wstring& in_messageKey,
        std::int32_t in_firstRow,
        std::int32_t in_firstColumn,
        TCellOf in_cellOf,
        std::size_t in_count)
    {
        CriticalSectionLock lock(m_lock);
        if (IsTruncationWarning(in_componentId, in_messageKey))
        {
            // The cached truncation text, as each single post would take it (its missing
            // text said once, before the first record).
            GetTruncationWarning();
            PostWarningRecords(in_diagState, m_truncationWarningNativeCode, m_truncationWarning, in_cellOf, in_count);
            return;
        }
        // The text names neither row nor column: one lookup serves every cell, and every
        // record points at the kept text rather than holding a copy.
        const KeyedText& text = *GetKeyedText(in_diagState, in_componentId, in_messageKey, in_firstRow, in_firstColumn, true);
        PostWarningRecords(in_diagState, text.m_nativeErrorCode, text.m_text, in_cellOf, in_count);
    }

    template <typename TCellOf>
    void DiagManager::PostWarningRecords(
        DiagState in_diagState, std::int32_t in_nativeErrorCode, const kelvo_wstring& in_text, TCellOf in_cellOf, std::size_t in_count)
    {
        if (KELVO_TRACE_ENABLED())
        {
            // Each record traced as it goes in.
            for (std::size_t i = 0; i < in_count; ++i)
            {
                const PendingCells cells = in_cellOf(i);
                for (std::uint32_t k = 0; k < cells.m_count; ++k)
                {
                    PostDiagnostic(
                        false, cells.m_firstRow + k, cells.m_column, in_diagState, SQLState(), in_nativeErrorCode, in_text, false);
                }
            }
            return;
        }
        if (0 == in_count)
        {
            return;
        }
        SQLState state(in_diagState);
        if (IsODBCVersion(SQL_OV_ODBC2) && !IsODBCVersion(SQL_OV_ODBC3))
        {
            state = SQLStateTables::MapToODBC2(state);
        }
        IParameterSetMapper* const mapper = m_parameterSetMapper;
        // Mapped rows go in one by one (a mapping need not keep rows in a run).
        std::size_t runs = in_count;
        if (nullptr != mapper)
        {
            runs = 0;
            for (std::size_t i = 0; i < in_count; ++i)
            {
                runs += in_cellOf(i).m_count;
            }
        }
        // Room first: once the run is in, appending the cells cannot fail.
        const std::size_t first = m_pendingCells.size();
        m_pendingCells.reserve(first + runs);
        m_mayHoldRecords.store(true, std::memory_order_relaxed);
        const bool extendsLastRun = !m_pendingRuns.empty() && (m_pendingRuns.back().m_text == &in_text) &&
                                    (m_pendingRuns.back().m_diagState == in_diagState) && (m_pendingRuns.back().m_sqlState == state) &&
                                    (m_pendingRuns.back().m_nativeErrorCode == in_nativeErrorCode);
        if (!extendsLastRun)
        {
            m_pendingRuns.push_back({in_diagState, state, in_nativeErrorCode, &in_text, first});
        }
        std::size_t added = 0;
        for (std::size_t i = 0; i < in_count; ++i)
        {
            const PendingCells cells = in_cellOf(i);
            if (0 == cells.m_count)
            {
                continue;
            }
            added += cells.m_count;
            if (nullptr == mapper)
            {
                m_pendingCells.push_back(cells);
                continue;
            }
            for (std::uint32_t k = 0; k < cells.m_count; ++k)
            {
                std::int64_t rowNumber = cells.m_firstRow + k;
                if (rowNumber > 0)
                {
                    rowNumber = mapper->MapDSIIParameterSetToApplicationParameterSet(rowNumber);
                }
                m_pendingCells.push_back({rowNumber, cells.m_column, 1});
            }
        }
        m_pendingRuns.back().m_end = m_pendingCells.size();
        m_pendingCount += added;
        if (0 != added)
        {
            SetPostedFlag(POSTED_WARNING);
        }
    }

    void DiagManager::MakePendingRecords()
    {
        if (0 == m_pendingCount)
        {
            m_pendingRuns.clear();
            m_pendingCells.clear();
            return;
        }
        const std::size_t first = m_records.size();
        TakeRecords(m_pendingCount);
        std::size_t index = 0;
        std::size_t record = first;
        for (const PendingRun& run : m_pendingRuns)
        {
            for (; index < run.m_end; ++index)
            {
                const PendingCells& cells = m_pendingCells[index];
                for (std::uint32_t k = 0; k < cells.m_count; ++k)
                {
                    DiagRecord* const made = m_records[record++].get();
                    made->m_rowNumber = cells.m_firstRow + k;
                    made->m_columnNumber = cells.m_column;
                    made->m_diagState = run.m_diagState;
                    made->m_sqlState = run.m_sqlState;
                    made->m_nativeErrorCode = run.m_nativeErrorCode;
                    made->m_messageText = run.m_text;
                }
            }
        }
        KELVO_ASSERT_MSG(record == m_records.size(), "%s", "record == m_records.size()");
        m_pendingRuns.clear();
        m_pendingCells.clear();
        m_pendingCount = 0;
        m_isSorted = false;
    }

    void DiagManager::TakeRecords(std::size_t in_count)
    {
        m_mayHoldRecords.store(true, std::memory_order_relaxed);
        const std::size_t first = m_records.size();
        m_records.reserve(first + in_count);
        // The pool's last records move over as one run; only what it lacks is made.
        const std::size_t fromPool = std::min(in_count, m_pool.size());
        try
        {
            m_records.insert(
                m_records.end(), std::make_move_iterator(m_pool.end() - static_cast<std::ptrdiff_t>(fromPool)),
                std::make_move_iterator(m_pool.end()));
            m_pool.resize(m_pool.size() - fromPool);
            for (std::size_t i = fromPool; i < in_count; ++i)
            {
                m_records.push_back(std::make_unique<DiagRecord>());
            }
        }
        catch (...)
        {
            ReturnRecords(first);
            throw;
        }
    }

    void DiagManager::ReturnRecords(std::size_t in_keep) noexcept
    {
        // The pool had room for them before they were taken; records made here and
        // not taken back are freed.
        while (m_records.size() > in_keep)
        {
            std::unique_ptr<DiagRecord> record = std::move(m_records.back());
            m_records.pop_back();
            if (m_pool.size() < m_pool.capacity())
            {
                m_pool.push_back(std::move(record));
            }
        }
    }

    const DiagManager::KeyedText* DiagManager::GetKeyedText(
        DiagState in_diagState,
        std::int32_t in_componentId,
        const kelvo_wstring& in_messageKey,
        std::int32_t in_rowNumber,
        std::int32_t in_columnNumber,
        bool in_keepUnformatted)
    {
        for (const KeyedText& kept : m_keyedTexts)
        {
            if ((kept.m_componentId == in_componentId) && (kept.m_locale == m_locale) && (kept.m_messageKey == in_messageKey))
            {
                return (kept.m_isLookedUp || in_keepUnformatted) ? &kept : nullptr;
            }
        }
        const ErrorException warning(
            in_diagState, in_componentId, in_messageKey, std::vector<LocalizableString>(), in_rowNumber, in_columnNumber);
        KeyedText kept{m_locale, in_componentId, in_messageKey, kelvo_wstring(), 0, false};
        kept.m_isLookedUp = LookUpText(warning, kept.m_text, kept.m_nativeErrorCode);
        if (!kept.m_isLookedUp && !in_keepUnformatted)
        {
            return nullptr;
        }
        m_keyedTexts.push_back(std::move(kept));
        return &m_keyedTexts.back();
    }

    void DiagManager::PostTruncationWarnings(const TruncatedCell* in_cells, std::size_t in_count)
    {
        if (0 == in_count)
        {
            return;
        }
        KELVO_ASSERT_MSG(nullptr != in_cells, "%s", "in_truncatedCells");
        CriticalSectionLock lock(m_lock);
        GetTruncationWarning();
        // Rowset rows are not parameter sets: no mapping while these go in.
        IParameterSetMapper* const mapper = m_parameterSetMapper;
        m_parameterSetMapper = nullptr;
        try
        {
            PostWarningRecords(Support::DIAG_STR_RIGHT_TRUNC_WARNING, m_truncationWarningNativeCode, m_truncationWarning,
                               [in_cells](std::size_t in_index) {
                                   return PendingCells{in_cells[in_index].m_row, in_cells[in_index].m_column, 1};
                               },
                               in_count);
        }
        catch (...)
        {
            m_parameterSetMapper = mapper;
            throw;
        }
        m_parameterSetMapper = mapper;
        OnWarningPosted();
    }

    void DiagManager::GetTruncationWarning()
    {
        if (m_truncationWarningCached)
        {
            return;
        }
        try
        {
            m_messageSource->LoadMessage(
                m_locale, TruncationWarningKey(), Support::ODBC_ERROR, m_truncationWarning, m_truncationWarningNativeCode);
        }
        catch (...)
        {
            // The message file cannot give the text: the built-in one stands in.
            m_truncationWarning = kelvo_wstring(u"String data, right truncated.");
            m_truncationWarningNativeCode = -1;
        }
        m_truncationWarningCached = true;
        if (-1 == m_truncationWarningNativeCode)
        {
            // The message files lack the text: say so once, beside the first warning.
            PostDiagnostic(false, -1, -1, Support::DIAG_GENERAL_WARNING, SQLState(), -1, m_truncationWarning, true);
        }
    }

    DiagRecord* DiagManager::TakeRecord()
    {
        m_mayHoldRecords.store(true, std::memory_order_relaxed);
        if (m_pool.empty())
        {
            m_records.push_back(std::make_unique<DiagRecord>());
        }
        else
        {
            m_records.push_back(std::move(m_pool.back()));
            m_pool.pop_back();
        }
        return m_records.back().get();
    }

    void DiagManager::PostDiagnostic(
        bool in_isError,
        std::int64_t in_rowNumber,
        std::int32_t in_columnNumber,
        DiagState in_diagState,
        SQLState in_sqlState,
        std::int32_t in_nativeErrorCode,
        const kelvo_wstring& in_text,
        bool in_copyText)
    {
        SQLState state = in_sqlState.IsSet() ? in_sqlState : SQLState(in_diagState);
        if (IsODBCVersion(SQL_OV_ODBC2) && !IsODBCVersion(SQL_OV_ODBC3))
        {
            state = SQLStateTables::MapToODBC2(state);
        }
        if (KELVO_TRACE_ENABLED())
        {
            KELVO_TRACE(
                3, "Row=%lld Column=%d DiagState=%d SQLState=%s NativeErrorCode=%d Message=%s",
                static_cast<long long>(in_rowNumber), in_columnNumber, static_cast<int>(in_diagState),
                state.GetCString(), in_nativeErrorCode, in_text.GetAsUTF8().c_str());
        }

        // The pending warnings were posted first: they become records before this one.
        MakePendingRecords();
        const std::size_t previousCount = m_records.size();
        DiagRecord* record = nullptr;
        try
        {
            record = TakeRecord();
            KELVO_ASSERT_MSG(record == m_records.back().get(), "%s", "record == m_records.back()");
            std::int64_t rowNumber = in_rowNumber;
            if ((nullptr != m_parameterSetMapper) && (rowNumber > 0))
            {
                rowNumber = m_parameterSetMapper->MapDSIIParameterSetToApplicationParameterSet(rowNumber);
            }
            record->m_rowNumber = rowNumber;
            record->m_columnNumber = in_columnNumber;
            record->m_diagState = in_diagState;
            record->m_sqlState = state;
            record->m_nativeErrorCode = in_nativeErrorCode;
            if (in_copyText)
            {
                record->m_messageText = nullptr;
                record->m_ownText = in_text;
                record->m_messageText = &record->m_ownText;
            }
            else
            {
                record->m_messageText = &in_text;
            }
        }
        catch (...)
        {
            if (m_records.size() > previousCount)
            {
                m_pool.push_back(std::move(m_records.back()));
                m_records.pop_back();
            }
            throw;
        }
        m_isSorted = false;

        if (SetPostedFlag(in_isError ? POSTED_ERROR : POSTED_WARNING))
        {
            KELVO_TRACE(
                3, "%s", in_isError ? "Error posted (First on this object since last Clear())"
                                    : "Warning posted (First on this object since last Clear())");
        }
    }

    bool DiagManager::SetPostedFlag(std::uint32_t in_flag)
    {
        std::uint32_t previous = m_postedFlags.load(std::memory_order_acquire);
        // Set already (the common case of many records in a row): no locked exchange.
        if (0 != (previous & in_flag))
        {
            return false;
        }
        while (!m_postedFlags.compare_exchange_weak(previous, previous | in_flag, std::memory_order_acq_rel))
        {
        }
        return 0 == (previous & in_flag);
    }

    // Call and result life -------------------------------------------------------------------

    void DiagManager::ClearRecords()
    {
        CriticalSectionLock lock(m_lock);
        m_mayHoldRecords.store(false, std::memory_order_relaxed);
        m_pendingRuns.clear();
        m_pendingCells.clear();
        m_pendingCount = 0;
        if (m_pool.empty())
        {
            // The pool takes the records and the record list the pool's empty buffer.
            m_pool.swap(m_records);
            m_isSorted = true;
            m_postedFlags.store(0, std::memory_order_release);
            return;
        }
        try
        {
            m_pool.reserve(m_pool.size() + m_records.size());
            for (auto& record : m_records)
            {
                m_pool.push_back(std::move(record));
            }
        }
        catch (...)
        {
            // The records are freed instead of pooled: the pool only saves allocations.
            KELVO_TRACE(1, "Could not return diagnostic records to the pool");
        }
        m_records.clear();
        m_isSorted = true;
        m_postedFlags.store(0, std::memory_order_release);
    }

    void DiagManager::ResetResultHeader()
    {
        CriticalSectionLock lock(m_lock);
        m_rowCount = 0;
        m_cursorRowCount = 0;
        m_dynamicFunction = DSI::DynamicFunction::GetEmpty().m_text;
        m_dynamicFunctionCode = DSI::DynamicFunction::GetEmpty().m_code;
    }

    void DiagManager::OnNewResult(DSI::IResult& in_result)
    {
        CriticalSectionLock lock(m_lock);
        const DSI::DynamicFunction& function = in_result.GetDynamicFunction();
        m_dynamicFunction = function.m_text;
        m_dynamicFunctionCode = function.m_code;

        std::uint64_t count = 0;
        const std::int64_t rowCount = in_result.GetRowCount(count) ? ToRowCount(count) : -1;
        switch (in_result.GetResultType())
        {
            case DSI::ROW_COUNT:
                m_rowCount = rowCount;
                m_cursorRowCount = -1;
                break;
            case DSI::RESULT_SET:
                m_cursorRowCount = rowCount;
                m_rowCount = -1;
                break;
            default:
                KELVO_ASSERT_MSG(false, "Invalid enum value %lld", static_cast<long long>(in_result.GetResultType()));
        }
    }

    void DiagManager::CopyDiagnosticsTo(DiagManager& out_target)
    {
        KELVO_ASSERT_MSG(&out_target != this, "%s", "&out_target != this");
        std::vector<std::unique_ptr<DiagRecord>> copies;
        {
            CriticalSectionLock lock(m_lock);
            MakePendingRecords();
            copies.reserve(m_records.size());
            for (const auto& record : m_records)
            {
                KELVO_ASSERT_MSG(record != nullptr, "%s", "record != nullptr");
                auto copy = std::make_unique<DiagRecord>(*record);
                if (record->m_messageText == &record->m_ownText)
                {
                    copy->m_messageText = &copy->m_ownText;
                }
                else if (record->m_messageText == &m_truncationWarning)
                {
                    KELVO_ASSERT_MSG(m_truncationWarningCached, "%s", "m_truncationWarningCached");
                    copy->m_messageText = nullptr;
                }
                else
                {
                    // A kept keyed text: the copy holds its own.
                    KELVO_ASSERT_MSG(nullptr != record->m_messageText, "%s", "record->m_messageText");
                    copy->m_ownText = *record->m_messageText;
                    copy->m_messageText = &copy->m_ownText;
                }
                copies.push_back(std::move(copy));
            }
        }

        const std::uint32_t flags = GetPostedFlags();
        {
            CriticalSectionLock lock(out_target.m_lock);
            out_target.m_mayHoldRecords.store(true, std::memory_order_relaxed);
            out_target.MakePendingRecords();
            const std::size_t previousCount = out_target.m_records.size();
            try
            {
                for (auto copy = copies.rbegin(); copy != copies.rend(); ++copy)
                {
                    if (nullptr == (*copy)->m_messageText)
                    {
                        out_target.GetTruncationWarning();
                        (*copy)->m_messageText = &out_target.m_truncationWarning;
                    }
                    out_target.m_records.push_back(std::move(*copy));
                }
            }
            catch (...)
            {
                out_target.m_records.resize(previousCount);
                throw;
            }
            out_target.m_isSorted = false;
        }
        if (0 != (flags & POSTED_WARNING))
        {
            out_target.SetPostedFlag(POSTED_WARNING);
        }
        if (0 != (flags & POSTED_ERROR))
        {
            out_target.SetPostedFlag(POSTED_ERROR);
        }
    }

    bool DiagManager::HasSQLState(SQLState in_state)
    {
        const SQLState wanted =
            (IsODBCVersion(SQL_OV_ODBC3)) ? in_state : SQLStateTables::MapToODBC2(in_state);
        CriticalSectionLock lock(m_lock);
        return std::any_of(m_records.begin(), m_records.end(), [&wanted](const auto& in_record) {
                   return in_record->m_sqlState == wanted;
               }) ||
               std::any_of(m_pendingRuns.begin(), m_pendingRuns.end(), [&wanted](const PendingRun& in_run) {
                   return in_run.m_sqlState == wanted;
               });
    }

    bool DiagManager::IsODBCVersion(std::int32_t in_version) const
    {
        const std::int32_t version = m_odbcVersion.load(std::memory_order_acquire);
        switch (in_version)
        {
            case SQL_OV_ODBC2:
                return (SQL_OV_ODBC2 == version) || (SQL_OV_ODBC3 == version) || (SQL_OV_ODBC3_80 == version);
            case SQL_OV_ODBC3:
                return (SQL_OV_ODBC3 == version) || (SQL_OV_ODBC3_80 == version);
            case SQL_OV_ODBC3_80:
                return SQL_OV_ODBC3_80 == version;
            default:
                return false;
        }
    }

    void DiagManager::SetODBCVersion(std::int32_t in_version)
    {
        if ((SQL_OV_ODBC2 != in_version) && (SQL_OV_ODBC3 != in_version) && (SQL_OV_ODBC3_80 != in_version))
        {
            throw ErrorException(Support::DIAG_INVALID_ATTR_VAL, Support::ODBC_ERROR, kelvo_wstring(MessageKeys::InvalidAttrVal));
        }
        m_odbcVersion.store(in_version, std::memory_order_release);
    }

    std::int32_t DiagManager::GetODBCVersion() const
    {
        return m_odbcVersion.load(std::memory_order_acquire);
    }

    void DiagManager::RegisterParameterSetMapper(IParameterSetMapper* in_mapper)
    {
        CriticalSectionLock lock(m_lock);
        KELVO_ASSERT_MSG(
            nullptr == m_parameterSetMapper, "%s", "Calling RegisterParameterSetMapper() when a mapper is already registered!");
        m_parameterSetMapper = in_mapper;
    }

    void DiagManager::UnregisterParameterSetMapper(IParameterSetMapper* in_mapper)
    {
        CriticalSectionLock lock(m_lock);
        if (in_mapper != m_parameterSetMapper)
        {
            std::fprintf(stderr, "Unregistering mapper which wasn't registered!\n");
            std::fflush(stderr);
            std::abort();
        }
        m_parameterSetMapper = nullptr;
    }

    Support::SharedPtr<DSI::DSIMessageSource> DiagManager::GetMessageSource() const
    {
        return m_messageSource;
    }

    std::size_t DiagManager::GetNumberOfRecords()
    {
        CriticalSectionLock lock(m_lock);
        return CountRecords();
    }

    // Queries --------------------------------------------------------------------------------

    void DiagManager::SortRecords()
    {
        if (m_isSorted)
        {
            return;
        }
        if (m_records.size() >= 2)
        {
            for (auto& record : m_records)
            {
                record->ComputeRank();
            }
            // Stable: records equal in row and rank keep the order they were posted in.
            std::stable_sort(m_records.begin(), m_records.end(), [](const auto& in_left, const auto& in_right) {
                if (in_left->m_rowNumber != in_right->m_rowNumber)
                {
                    return in_left->m_rowNumber < in_right->m_rowNumber;
                }
                return in_left->m_rank > in_right->m_rank;
            });
        }
        m_isSorted = true;
    }

    bool DiagManager::ExtractString(
        const kelvo_wstring& in_text,
        SQLPOINTER out_buffer,
        SQLSMALLINT in_bufferLength,
        SQLSMALLINT* out_length)
    {
        bool truncated = false;
        KelvoWStringHelper::DoExtract<SQLSMALLINT>(in_text, false, out_buffer, in_bufferLength, out_length, nullptr, &truncated);
        KELVO_TRACE(
            4, "Str=\"%s\" Buf=%p BufLen=%d LenInBytes=%s Truncated=%s", in_text.GetAsUTF8().c_str(), out_buffer,
            static_cast<int>(in_bufferLength), "true", truncated ? "true" : "false");
        KELVO_TRACE(4, "outLen=%d", (nullptr == out_length) ? -1 : static_cast<int>(*out_length));
        return truncated;
    }

    SQLRETURN DiagManager::SQLGetDiagFieldW(
        SQLSMALLINT in_recNumber,
        SQLSMALLINT in_diagIdentifier,
        SQLPOINTER out_diagInfo,
        SQLSMALLINT in_bufferLength,
        SQLSMALLINT* out_stringLength)
    {
        try
        {
            CriticalSectionLock lock(m_lock);
            bool truncated = false;
            if (IsHeaderField(in_diagIdentifier))
            {
                switch (in_diagIdentifier)
                {
                    case SQL_DIAG_NUMBER:
                    {
                        const auto count = static_cast<SQLINTEGER>(
                            std::min<std::size_t>(CountRecords(), static_cast<std::size_t>(MAX_REPORTED_RECORDS)));
                        KELVO_TRACE(4, "Reporting %ld records", static_cast<long>(count));
                        WriteInteger<SQLINTEGER>(out_diagInfo, count);
                        break;
                    }
                    case SQL_DIAG_ROW_COUNT:
                        WriteInteger<SQLLEN>(out_diagInfo, static_cast<SQLLEN>(m_rowCount));
                        break;
                    case SQL_DIAG_CURSOR_ROW_COUNT:
                        WriteInteger<SQLLEN>(out_diagInfo, static_cast<SQLLEN>(m_cursorRowCount));
                        break;
                    case SQL_DIAG_DYNAMIC_FUNCTION_CODE:
                        WriteInteger<SQLINTEGER>(out_diagInfo, m_dynamicFunctionCode);
                        break;
                    default:
                        if (in_bufferLength < 0)
                        {
                            throw ErrorException(
                                Support::DIAG_GENERAL_ERROR, Support::ODBC_ERROR, kelvo_wstring(MessageKeys::NoBinaryDiagFields));
                        }
                        truncated = ExtractString(
                            m_dynamicFunction.IsNull() ? kelvo_wstring::GetEmptyString() : m_dynamicFunction,
                            out_diagInfo, in_bufferLength, out_stringLength);
                        break;
                }
                return truncated ? SQL_SUCCESS_WITH_INFO : SQL_SUCCESS;
            }

            if (in_recNumber < 1)
            {
                return SQL_ERROR;
            }
            MakePendingRecords();
            if (static_cast<std::size_t>(in_recNumber) > m_records.size())
            {
                return SQL_NO_DATA;
            }
            SortRecords();
            KELVO_ASSERT_MSG(
                (in_recNumber > 0) && (static_cast<std::size_t>(in_recNumber) <= m_records.size()), "%s",
                "(in_recNumber > 0) && (static_cast<kelvo_size_t>(in_recNumber) <= m_records.size())");
            const DiagRecord& record = *m_records[static_cast<std::size_t>(in_recNumber) - 1];

            const kelvo_wstring* text = nullptr;
            kelvo_wstring computed;
            switch (in_diagIdentifier)
            {
                case SQL_DIAG_NATIVE:
                    WriteInteger<SQLINTEGER>(out_diagInfo, record.m_nativeErrorCode);
                    return SQL_SUCCESS;
                case SQL_DIAG_ROW_NUMBER:
                    WriteInteger<SQLLEN>(out_diagInfo, static_cast<SQLLEN>(record.m_rowNumber));
                    return SQL_SUCCESS;
                case SQL_DIAG_COLUMN_NUMBER:
                    WriteInteger<SQLINTEGER>(out_diagInfo, record.m_columnNumber);
                    return SQL_SUCCESS;
                case SQL_DIAG_SQLSTATE:
                    computed = kelvo_wstring(record.m_sqlState.GetCString());
                    text = &computed;
                    break;
                case SQL_DIAG_MESSAGE_TEXT:
                    text = record.m_messageText;
                    break;
                case SQL_DIAG_CLASS_ORIGIN:
                    text = &SQLStateTables::GetClassOrigin(record.m_sqlState);
                    break;
                case SQL_DIAG_SUBCLASS_ORIGIN:
                    text = &SQLStateTables::GetSubclassOrigin(record.m_diagState);
                    break;
                case SQL_DIAG_CONNECTION_NAME:
                    text = &m_connectionName;
                    break;
                case SQL_DIAG_SERVER_NAME:
                    text = &m_serverName;
                    break;
                default:
                    throw ErrorException(
                        Support::DIAG_GENERAL_ERROR, Support::ODBC_ERROR, kelvo_wstring(MessageKeys::InvalidDiagIdent),
                        {LocalizableString(kelvo_wstring(std::to_string(in_diagIdentifier)))});
            }
            if (in_bufferLength < 0)
            {
                throw ErrorException(Support::DIAG_GENERAL_ERROR, Support::ODBC_ERROR, kelvo_wstring(MessageKeys::NoBinaryDiagFields));
            }
            truncated = ExtractString(
                (nullptr == text) ? kelvo_wstring::GetEmptyString() : *text, out_diagInfo, in_bufferLength,
                out_stringLength);
            return truncated ? SQL_SUCCESS_WITH_INFO : SQL_SUCCESS;
        }
        catch (const std::exception& in_exception)
        {
            KELVO_TRACE(1, "SQLGetDiagFieldW failed: %s", in_exception.what());
        }
        catch (...)
        {
            // A diagnostic reader posts no records: SQL_ERROR alone reports it.
            KELVO_TRACE(1, "SQLGetDiagFieldW failed with an unknown exception");
        }
        return SQL_ERROR;
    }

    SQLRETURN DiagManager::SQLGetDiagRecW(
        SQLSMALLINT in_recNumber,
        SQLWCHAR* out_sqlState,
        SQLINTEGER* out_nativeError,
        SQLWCHAR* out_messageText,
        SQLSMALLINT in_bufferLength,
        SQLSMALLINT* out_textLength)
    {
        try
        {
            CriticalSectionLock lock(m_lock);
            if (in_recNumber <= 0)
            {
                KELVO_TRACE(2, "RecNumber == %d <= 0", static_cast<int>(in_recNumber));
                return SQL_ERROR;
            }
            MakePendingRecords();
            const std::size_t reported =
                std::min<std::size_t>(m_records.size(), static_cast<std::size_t>(MAX_REPORTED_RECORDS));
            if (static_cast<std::size_t>(in_recNumber) > reported)
            {
                if (static_cast<std::size_t>(in_recNumber) > reported + 1)
                {
                    KELVO_TRACE(
                        2, "Attempted to retrieve (1-based) record %d even though only %d reported",
                        static_cast<int>(in_recNumber), static_cast<int>(reported));
                }
                return SQL_NO_DATA;
            }
            KELVO_TRACE(4, "RecNumber == %d", static_cast<int>(in_recNumber));
            SortRecords();
            const DiagRecord& record = *m_records[static_cast<std::size_t>(in_recNumber) - 1];
            if (nullptr != out_nativeError)
            {
                *out_nativeError = record.m_nativeErrorCode;
            }
            if (nullptr != out_sqlState)
            {
                bool stateTruncated = false;
                KelvoWStringHelper::DoExtract<SQLSMALLINT>(
                    kelvo_wstring(record.m_sqlState.GetCString()), true, out_sqlState, 6, nullptr, nullptr,
                    &stateTruncated);
            }
            bool truncated = false;
            if ((nullptr != out_messageText) || (nullptr != out_textLength))
            {
                const kelvo_wstring& text =
                    (nullptr == record.m_messageText) ? kelvo_wstring::GetEmptyString() : *record.m_messageText;
                KelvoWStringHelper::DoExtract<SQLSMALLINT>(
                    text, true, out_messageText, in_bufferLength, out_textLength, nullptr, &truncated);
            }
            return truncated ? SQL_SUCCESS_WITH_INFO : SQL_SUCCESS;
        }
        catch (const std::exception& in_exception)
        {
            KELVO_TRACE(1, "SQLGetDiagRecW failed: %s", in_exception.what());
        }
        catch (...)
        {
            // A diagnostic reader posts no records: SQL_ERROR alone reports it.
            KELVO_TRACE(1, "SQLGetDiagRecW failed with an unknown exception");
        }
        return SQL_ERROR;
    }
}
