#pragma once

#include <memory>

#include "ODBC/Statement/QueryManager.h"

namespace Kelvo::ODBC
{
    class ForwardOnlyCursor;

    /// The cursor half of a query manager: a forward-only cursor over the current result,
    /// made on the first fetch and closed with the cursor. The derived manager supplies the
    /// result, the executor and the metadata.
    class CursorQueryManager : public QueryManager
    {
    public:
        /// The statement is borrowed and must outlive the manager.
        explicit CursorQueryManager(Statement& in_statement);
        ~CursorQueryManager() override;

        CursorQueryManager(const CursorQueryManager&) = delete;
        CursorQueryManager& operator=(const CursorQueryManager&) = delete;

        /// A cursor over the current result, with the statement's SQL_ATTR_MAX_ROWS.
        void InitializeCursor() override;

        void CloseCursor() override;

        /// Makes the cursor when there is none yet. Orientations other than SQL_FETCH_NEXT
        /// are refused with HY106 unless the driver lets the cursor emulate forward moves.
        SQLRETURN FetchScroll(
            SQLSMALLINT in_orientation,
            SQLLEN in_offset,
            SQLULEN in_rowsetSize,
            SQLUSMALLINT* out_rowStatus,
            SQLULEN* out_rowsFetched) override;

        /// 24000 without a cursor on a rowset.
        std::uint64_t GetCursorRow() override;

        bool HasCursorOnRow() override;

        /// 24000 without a cursor.
        SQLRETURN GetData(
            AppDescriptor& in_ard,
            SQLUSMALLINT in_columnNumber,
            SQLSMALLINT in_targetType,
            SQLPOINTER out_target,
            SQLLEN in_bufferLength,
            SQLLEN* out_lengthOrIndicator) override;

    protected:
        Statement& m_statement;

    private:
        /// The cursor, or throws 24000.
        ForwardOnlyCursor& RequireCursor();

        std::unique_ptr<ForwardOnlyCursor> m_cursor;
    };
}
