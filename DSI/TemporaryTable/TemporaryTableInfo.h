#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace Kelvo::Support
{
    class SqlData;
}

namespace Kelvo::DSI
{
    class IColumn;
    class IColumns;
    class LongDataCacheTable;

    /// The description of a temporary table's columns that the table owns: the column list
    /// it reports, and the arrangements for long values that are kept outside the rows (a
    /// bookmark column into a long-data cache table that grows row for row with the table).
    /// The execution tree's table descriptions derive from it and fill it.
    class TemporaryTableInfo
    {
    public:
        /// No bookmark, no cached columns, no cache table. The columns are not owned.
        explicit TemporaryTableInfo(IColumns* in_columns);

        TemporaryTableInfo(const TemporaryTableInfo&) = delete;
        TemporaryTableInfo& operator=(const TemporaryTableInfo&) = delete;

        /// Deletes the cache table, the bookmark column and the bookmark holder.
        virtual ~TemporaryTableInfo();

        /// Bytes of a bookmark value; 0 when none.
        std::uint16_t m_bookmarkLength = 0;
        /// The row column holding the bookmark into the cache table; 65535 when none.
        std::uint16_t m_bookmarkColumnIndex = 65535;
        /// The holder into which the bookmark cell is read.
        std::unique_ptr<Support::SqlData> m_bookmarkData;
        /// The column appended to the row layout for the bookmark.
        std::unique_ptr<IColumn> m_bookmarkColumn;
        /// The table's columns.
        IColumns* m_columns;
        /// The columns the rows are laid out by, when not m_columns (not owned).
        IColumns* m_layoutColumns = nullptr;
        /// Per column: its long values go through the cache table.
        std::vector<bool> m_isLongDataCached;
        /// Present when some column is cached; it appends a row whenever the table does, or,
        /// without m_cacheRowPerRow, only for a row that caches a value (the bookmark names
        /// the cache's row either way).
        std::unique_ptr<LongDataCacheTable> m_longDataCacheTable;
        bool m_cacheRowPerRow = true;
    };
}
