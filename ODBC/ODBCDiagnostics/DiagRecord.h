#pragma once

#include <cstdint>

#include "Support/DiagState.h"
#include "Support/SQLState.h"
#include "Support/kelvo_wstring.h"

namespace Kelvo::ODBC
{
    /// One status record of a handle's diagnostics area. Records are recycled through the
    /// area's pool, so every field is overwritten when a record is posted again.
    struct DiagRecord
    {
        /// The record's own copy of its text.
        Support::kelvo_wstring m_ownText;

        /// The text to report: m_ownText, or the area's shared truncation warning.
        const Support::kelvo_wstring* m_messageText = nullptr;

        /// -1 when the record concerns no row; -2 when its parameter set maps to none.
        std::int64_t m_rowNumber = 0;

        /// -1 when the record concerns no column.
        std::int32_t m_columnNumber = 0;

        Support::DiagState m_diagState = Support::DIAG_GENERAL_WARNING;

        /// As reported: after the ODBC 2 mapping when the handle behaves as ODBC 2.
        Support::SQLState m_sqlState;

        /// Order within a row; computed when the records are sorted.
        std::int32_t m_rank = 0;

        std::int32_t m_nativeErrorCode = 0;

        /// Sets m_rank from the SQLSTATE and the diagnostic state.
        void ComputeRank();
    };
}
