/*
 * Reads and writes a data-engine table as a leaf of the operator tree, either directly through
 * ETTable or through ETCachedTable, which keeps the rows it has read so that rescans need not go
 * back to the source. ETCachedTable turns each move into a 0-based row number, and BringIntoReach
 * then fills the cache up to that row, or merely counts rows when no column is needed. The cache
 * reads the same result set through a SourceTable, so only the cached table may open, reset or
 * close it. When caching is off, its methods fall back to those of ETTable.
 */
#include "SQLEngine/Executor/ETree/Relational/ETTable.h"

#include <cstring>

#include "DSI/DSIDirection.h"
#include "DSI/DSIException.h"
#include "DSI/IColumn.h"
#include "DSI/IColumns.h"
#include "DSI/MemoryManager.h"
#include "SQLEngine/Common/SEInvalidArgumentException.h"
#include "SQLEngine/Common/SEInvalidOperationException.h"
#include "SQLEngine/Common/SESqlEngineException.h"
#include "SQLEngine/DSIExt/DSIExtResultSet.h"
#include "SQLEngine/Executor/ETree/ETNodeVisitor.h"
#include "SQLEngine/Executor/ETree/Relational/ETResultRetriever.h"
#include "SQLEngine/Executor/TemporaryTable/ETRelationalRetriever.h"
#include "SQLEngine/Executor/TemporaryTable/ETTemporaryTable.h"
#include "Support/Assertions.h"
#include "Support/MessageKeys.h"
#include "Support/NumericCast.h"
#include "Support/TypedDataWrapper/SqlData.h"
#include "tools/kelvo_trace.h"

namespace Kelvo::SQLEngine
{
    namespace
    {
        /// The data-engine table as the cache's source: the cached table alone opens,
        /// rewinds and closes the data-engine table.
        class SourceTable : public ETTable
        {
        public:
            // Marked open from the start, since the result set it shares is opened by the cached
            // table and its own Open is never used.
            SourceTable(Support::SharedPtr<DSIExtResultSet> in_table, bool in_supplyNullRow) :
                ETTable(std::move(in_table), in_supplyNullRow)
            {
                m_isOpen = true;
            }

            // Clearing the flag here, before the base destructor runs, keeps that destructor from
            // closing a cursor that the cached table still uses.
            ~SourceTable() override
            {
                m_isOpen = false;
            }

            void Open(const Context& /*in_context*/) override
            {
                KELVO_ASSERT_MSG(false, "Should never be called.");
            }

            void Close() override
            {
                KELVO_ASSERT_MSG(false, "Should never be called.");
            }

            void Reset() override
            {
                KELVO_ASSERT_MSG(false, "Should never be called.");
            }
        };
    }

    // The column count is read once and serves all later range checks.
    ETTable::ETTable(Support::SharedPtr<DSIExtResultSet> in_table, bool in_supplyNullRow) :
        m_table(std::move(in_table)),
        m_supplyNullRow(in_supplyNullRow)
    {
        if (m_table.IsNull() || (nullptr == m_table->GetSelectColumns()))
        {
            SETHROW_INVALID_ARG();
        }
        m_columnCount = m_table->GetSelectColumns()->GetColumnCount();
    }

    ETTable::~ETTable()
    {
        if (m_isOpen)
        {
            try
            {
                m_table->CloseCursor();
            }
            catch (...)
            {
                // A destructor does not throw; the table is released with its owner anyway.
            }
        }
    }

    void ETTable::AcceptVisitor(ETNodeVisitor* in_visitor)
    {
        KELVO_ASSERT_MSG(nullptr != in_visitor, "in_visitor");
        in_visitor->Visit(*this);
    }

    // A table is a leaf, so asking for a child is an error whatever the index.
    ETNode* ETTable::GetChild(std::size_t /*in_index*/)
    {
        SETHROW_INVALID_OPR("GetChild");
    }

    // Gives text such as "ETTable: cat.sch.tab". Both dots are written even when the catalog or
    // schema is empty.
    Support::kelvo_wstring ETTable::GetLogString() const
    {
        Support::kelvo_wstring catalog;
        Support::kelvo_wstring schema;
        Support::kelvo_wstring name;
        m_table->GetCatalogName(catalog);
        m_table->GetSchemaName(schema);
        m_table->GetTableName(name);
        KELVO_ASSERT_MSG(name.GetLength() > 0, "tmpStr.GetLength() > 0");
        Support::kelvo_wstring text(u"ETTable: ");
        text += catalog;
        text += Support::kelvo_wstring(u".");
        text += schema;
        text += Support::kelvo_wstring(u".");
        text += name;
        return text;
    }

    // Opening only sets the cursor type; rows are first touched by a move. A second Open without a
    // Close raises an error.
    void ETTable::Open(const Context& in_context)
    {
        if (m_isOpen)
        {
            SETHROW_INVALID_OPR("Open");
        }
        m_table->SetCursorType(static_cast<std::uint32_t>(in_context.m_cursorType));
        m_hasRow = false;
        m_isOpen = true;
    }

    void ETTable::Close()
    {
        // The cursor is closed only for an open table, so closing twice does no harm.
        if (m_isOpen)
        {
            m_table->CloseCursor();
            m_isOpen = false;
        }
        m_hasRow = false;
    }

    void ETTable::Reset()
    {
        m_table->Reset();
        m_hasRow = false;
    }

    bool ETTable::DoMove(const ETMoveRequest& in_request)
    {
        // The result is kept because RetrieveData and MarkCell need it to tell a real row from a
        // supplied null row.
        m_hasRow = m_table->Move(in_request.m_direction, in_request.m_offset);
        return m_hasRow;
    }

    bool ETTable::RetrieveData(std::uint16_t in_column, ETDataRequest& io_request)
    {
        if (m_supplyNullRow && !m_hasRow)
        {
            // The null row bypasses the result set, so an invalid column has to be caught here.
            if (in_column >= m_columnCount)
            {
                SETHROW_INVALID_ARG();
            }
            io_request.GetSqlData()->SetNull(true);
            return false;
        }
        return ETResultRetriever::Retrieve(*m_table, in_column, io_request);
    }

    bool ETTable::MarkCell(std::uint16_t in_column)
    {
        if (m_supplyNullRow && !m_hasRow)
        {
            return false;
        }
        // Passes the address of the parameter, which is valid only during this call.
        m_table->MarkCell(&in_column);
        return true;
    }

    DSI::IColumn* ETTable::GetColumn(std::uint16_t in_column) const
    {
        if (in_column >= m_columnCount)
        {
            SETHROW_INVALID_ARG();
        }
        return m_table->GetSelectColumns()->GetColumn(in_column);
    }

    DSI::IColumns* ETTable::GetColumns() const
    {
        return m_table->GetSelectColumns();
    }

    bool ETTable::GetDataNeeded(std::uint16_t in_column) const
    {
        return m_table->GetDataNeeded(in_column);
    }

    bool ETTable::GetRowCount(std::uint64_t& out_count)
    {
        return m_table->GetRowCount(out_count);
    }

    bool ETTable::IsOffsetSupported() const
    {
        return m_table->IsOffsetSupported();
    }

    std::uint32_t ETTable::GetBookmarkSize()
    {
        return m_table->GetBookmarkSize();
    }

    const void* ETTable::GetBookmark()
    {
        return m_table->GetBookmark();
    }

    bool ETTable::GotoBookmark(const void* in_bookmark)
    {
        // A jump counts as a move: when it finds a row, reads return real data again instead of
        // the null row.
        m_hasRow = m_table->GotoBookmark(in_bookmark);
        return m_hasRow;
    }

    void ETTable::AppendRow()
    {
        m_table->AppendRow();
    }

    void ETTable::DeleteRow()
    {
        m_table->DeleteRow();
    }

    void ETTable::OnFinishDMLBatch(std::unique_ptr<DSI::IResult>& io_result)
    {
        m_table->OnFinishDMLBatch(io_result);
    }

    void ETTable::OnFinishRowUpdate()
    {
        m_table->OnFinishRowUpdate();
    }

    // The kind travels through the node interface as a plain integer and is converted back to the
    // enumeration only here.
    void ETTable::OnStartDMLBatch(std::int32_t in_kind, std::int64_t in_rowCount)
    {
        m_table->OnStartDMLBatch(static_cast<DSIExtDmlKind>(in_kind), in_rowCount);
    }

    void ETTable::OnStartDMLBatch(std::int32_t in_kind, std::int64_t in_rowCount, const std::vector<std::uint16_t>& in_requestedColumns)
    {
        m_table->OnStartDMLBatch(static_cast<DSIExtDmlKind>(in_kind), in_rowCount, in_requestedColumns);
    }

    void ETTable::OnStartRowUpdate()
    {
        m_table->OnStartRowUpdate();
    }

    bool ETTable::WriteData(std::uint16_t in_column, Support::SqlData* in_sqlData, std::uint32_t in_offset, bool in_isDefault)
    {
        // Data and the default flag exclude each other: a null data pointer must come with
        // in_isDefault set, and a non-null one with it clear.
        KELVO_ASSERT_MSG(in_isDefault == (nullptr == in_sqlData), "in_isDefault == !in_sqlData");
        return m_table->WriteData(in_column, in_sqlData, in_offset, in_isDefault);
    }

    // The cached table.

    /// The needed columns of the table, in table order (not owned).
    class ETCachedTable::ColumnSubset : public DSI::IColumns
    {
    public:
        void Add(DSI::IColumn* in_column)
        {
            m_columns.push_back(in_column);
        }

        // A position past the end makes the vector's at() throw std::out_of_range.
        DSI::IColumn* GetColumn(std::uint16_t in_column) const override
        {
            return m_columns.at(in_column);
        }

        std::uint16_t GetColumnCount() const override
        {
            return static_cast<std::uint16_t>(m_columns.size());
        }

        void LogColumns(Support::ILogger* in_log) const override
        {
            for (DSI::IColumn* column : m_columns)
            {
                column->LogColumn(in_log);
            }
        }

    private:
        std::vector<DSI::IColumn*> m_columns;
    };

    // The cache is built here, before the first Open, because the needed columns and the memory
    // left decide whether this table caches at all.
    ETCachedTable::ETCachedTable(Support::SharedPtr<DSIExtResultSet> in_table,
                                 bool in_supplyNullRow,
                                 DSI::IMemoryContext* in_memoryRequester,
                                 bool in_useCompression,
                                 DSI::MemoryManager* in_memoryManager) :
        ETTable(std::move(in_table), in_supplyNullRow),
        m_memoryRequester(in_memoryRequester),
        m_memoryManager(in_memoryManager),
        m_useCompression(in_useCompression)
    {
        // Only a table without bookmarks of its own is cached; row numbers in the cache then serve
        // as its bookmarks.
        m_isCaching = (0 == m_table->GetBookmarkSize());
        if (!m_isCaching)
        {
            return;
        }
        // Each cache reserves its blocks up front: a statement of many rescanned tables (a
        // cross join of a hundred and more) would spend the whole budget on them and leave
        // its sorts and aggregates none. Past a quarter of the budget left, or when the
        // reservation is refused, such a table is read again for each outer row instead of
        // kept, as an uncached scan is.
        DSI::MemoryManager& memory = (nullptr != m_memoryManager) ? *m_memoryManager : DSI::MemoryManager::GetInstance();
        // If the maximum is 400 units, at least 100 units plus CACHE_RESERVATION must still be
        // available; exactly that amount is enough.
        if (memory.GetAvailableMemory() < memory.GetMaximumMemorySize() / 4 + CACHE_RESERVATION)
        {
            m_isCaching = false;
            return;
        }
        try
        {
            InitializeCache(in_useCompression);
        }
        catch (const DSI::DSIException& error)
        {
            // Only refused memory is tolerated. Other errors are passed on, since reading uncached
            // would hide them.
            if (Support::kelvo_wstring(Support::MessageKeys::DSIMemAllocErr) != error.GetMessageKeyOrText())
            {
                throw;
            }
            DeleteCache();
            m_isCaching = false;
        }
    }

    ETCachedTable::~ETCachedTable()
    {
        DeleteCache();
    }

    // The cache was created over the source table and the column list, so it is released before
    // both.
    void ETCachedTable::DeleteCache()
    {
        m_cache.reset();
        m_sourceTable.reset();
        m_cacheColumns.reset();
    }

    // Builds the map from table columns to cache columns. If columns 0 and 2 of three are needed,
    // the map becomes 0, UNCACHED, 1 and the cache holds two columns. The map is rebuilt from
    // scratch, so the method can run again after DeleteCache.
    void ETCachedTable::InitializeCache(bool in_useCompression)
    {
        if (UNCACHED == m_columnCount)
        {
            SETHROW_INVALID_OPR("InitializeCache");
        }
        m_columnMap.clear();
        m_columnMap.reserve(m_columnCount);
        auto columns = std::make_unique<ColumnSubset>();
        for (std::uint16_t column = 0; column < m_columnCount; ++column)
        {
            if (m_table->GetDataNeeded(column))
            {
                // The count before Add is the position the column is about to get, so these two
                // lines must keep their order.
                m_columnMap.push_back(columns->GetColumnCount());
                columns->Add(m_table->GetSelectColumns()->GetColumn(column));
            }
            else
            {
                m_columnMap.push_back(UNCACHED);
            }
        }
        m_noNeededColumns = (0 == columns->GetColumnCount());
        // With nothing to store there is no cache, yet m_isCaching stays true; BringIntoReach then
        // only counts rows.
        if (m_noNeededColumns)
        {
            return;
        }
        m_cacheColumns = std::move(columns);
        // Shares the result set with this node, so filling the cache advances the same cursor that
        // ETTable::DoMove would.
        m_sourceTable = std::make_unique<SourceTable>(m_table, m_supplyNullRow);
        m_cache = ETRelationalRetriever::CreateTable(
            m_memoryRequester, m_cacheColumns.get(), m_sourceTable.get(), in_useCompression, BLOCK_SIZE, SWAP_BUDGET_COUNT, true,
            m_memoryManager);
        for (std::uint16_t column = 0; column < m_columnCount; ++column)
        {
            if (UNCACHED != m_columnMap[column])
            {
                // Gives the cache the opposite direction of the map: in the example of columns 0
                // and 2, cache column 1 is read from table column 2.
                m_cache->SetMappedIndex(m_columnMap[column], column);
            }
        }
    }

    // Once memory is refused here, m_isCaching is false and Open does not try to build a cache
    // again.
    void ETCachedTable::RenewCache()
    {
        try
        {
            InitializeCache(m_useCompression);
        }
        catch (const DSI::DSIException& error)
        {
            // Refused memory: read uncached, as the constructor does, unless a reader has
            // been told the cache's bookmark size.
            if (m_bookmarkSizeAsked || (Support::kelvo_wstring(Support::MessageKeys::DSIMemAllocErr) != error.GetMessageKeyOrText()))
            {
                throw;
            }
            DeleteCache();
            m_isCaching = false;
        }
    }

    Support::kelvo_wstring ETCachedTable::GetLogString() const
    {
        if (m_isCaching)
        {
            return Support::kelvo_wstring(u"Cached ") + ETTable::GetLogString();
        }
        return ETTable::GetLogString();
    }

    void ETCachedTable::Open(const Context& in_context)
    {
        if (m_isCachedTableOpen)
        {
            SETHROW_INVALID_OPR("Open");
        }
        // A null m_cacheColumns shows that the cache was deleted. The check for needed columns is
        // required because a table without any never has a column list, although nothing was given
        // up.
        if (!IsNested() && m_isCaching && !m_noNeededColumns && !m_cacheColumns)
        {
            // A top-level table gave its cache up when it was closed; the same tree runs
            // again (a prepared statement executed once more): the rows are read anew into
            // a new cache.
            RenewCache();
        }
        // The source is left alone in two cases: the cache already holds all of its rows, or a
        // nested Close kept it open. In the second case ETTable::Open would raise an error.
        if (!(m_isCaching && m_sourceExhausted) && !ETTable::IsOpen())
        {
            ETTable::Open(in_context);
        }
        m_isCachedTableOpen = true;
    }

    void ETCachedTable::Close()
    {
        if (!m_isCachedTableOpen)
        {
            return;
        }
        // Only the position is forgotten at this point. m_rowsSeen and m_sourceExhausted describe
        // the rows already read and must survive for a nested table that keeps its cache.
        m_hasRow = false;
        m_moveFailed = false;
        m_isPositioned = false;
        if (m_isCaching && IsNested())
        {
            // Kept for the next outer row: the data-engine table stays where it is.
        }
        else
        {
            ETTable::Close();
            if (!IsNested())
            {
                // Its rows are read again from the source at the next opening.
                DeleteCache();
                // These describe the deleted rows. A stale m_sourceExhausted would make the next
                // Open skip opening the source and find no rows.
                m_sourceExhausted = false;
                m_rowsSeen = 0;
                m_currentRow = 0;
            }
        }
        m_isCachedTableOpen = false;
    }

    // For a caching table only the position goes back to before the first row. The source must not
    // be rewound, since the cache goes on filling from where it stopped and would otherwise hold
    // rows twice.
    void ETCachedTable::Reset()
    {
        if (!m_isCachedTableOpen)
        {
            SETHROW_INVALID_OPR("Reset");
        }
        m_hasRow = false;
        m_moveFailed = false;
        m_isPositioned = false;
        if (!m_isCaching)
        {
            ETTable::Reset();
        }
    }

    // Makes the 0-based row in_target available and returns false if the table ends before it. The
    // caller updates the position; this method changes only how far the source has been read.
    bool ETCachedTable::BringIntoReach(std::uint64_t in_target)
    {
        if (m_isPositioned && m_hasRow && (in_target == m_currentRow))
        {
            return true;
        }
        if (m_cache)
        {
            // Row numbers start at 0, so a cache of 100 rows holds 0 to 99 and target 100 needs
            // another block.
            while (!m_sourceExhausted && (m_cache->GetNumRows() <= in_target))
            {
                if (!m_cache->FillBlockFromSource())
                {
                    m_sourceExhausted = true;
                }
            }
            // The count is checked again after the loop instead of trusting the fill result. If
            // the last fill returns false but has added 20 rows to 100, target 100 is still found.
            if (in_target >= m_cache->GetNumRows())
            {
                return false;
            }
            return m_cache->Move(DSI::DSI_DIR_ABSOLUTE, static_cast<std::int64_t>(in_target));
        }
        // Nothing cached: rows are only counted.
        if (in_target < m_rowsSeen)
        {
            return true;
        }
        if (m_sourceExhausted)
        {
            return false;
        }
        // With 3 rows seen and target 5, three moves are made for rows 3, 4 and 5, and m_rowsSeen
        // ends at 6. Going back later needs no move, as there is no data to read from those rows.
        while (m_rowsSeen <= in_target)
        {
            if (!ETTable::DoMove(ETMoveRequest{DSI::DSI_DIR_NEXT, 1}))
            {
                m_sourceExhausted = true;
                return false;
            }
            ++m_rowsSeen;
        }
        return true;
    }

    // Works out a target row number from the direction and the current position, then lets
    // BringIntoReach fetch it. The position changes only once the outcome is known, so the members
    // agree with each other after success, failure and exceptions alike.
    bool ETCachedTable::DoMove(const ETMoveRequest& in_request)
    {
        if (!m_isCaching)
        {
            return ETTable::DoMove(in_request);
        }
        // The number of the last row is unknown until the source has been read to its end, so this
        // direction is refused while caching.
        if (DSI::DSI_DIR_LAST == in_request.m_direction)
        {
            SETHROW_INVALID_ARG();
        }
        bool hasTarget = false;
        std::uint64_t target = 0;
        const std::int32_t direction = in_request.m_direction;
        // After a failed move only FIRST and ABSOLUTE can find a row, until Reset or Close clears
        // the flag. Without this case, a NEXT after the end would fall into the unpositioned
        // branch below and start over at row 0.
        if (m_moveFailed && (DSI::DSI_DIR_FIRST != direction) && (DSI::DSI_DIR_ABSOLUTE != direction))
        {
            hasTarget = false;
        }
        else if (m_isPositioned && (DSI::DSI_DIR_FIRST != direction) && (DSI::DSI_DIR_ABSOLUTE != direction))
        {
            std::int64_t row = static_cast<std::int64_t>(m_currentRow);
            switch (direction)
            {
                case DSI::DSI_DIR_NEXT: row += 1; break;
                case DSI::DSI_DIR_PRIOR: row -= 1; break;
                case DSI::DSI_DIR_RELATIVE: row += in_request.m_offset; break;
                default: KELVO_ASSERT_MSG(false, "Invalid enum value %lld", static_cast<long long>(direction));
            }
            // PRIOR from row 0 gives -1. The cast then wraps to a huge value, but hasTarget is
            // false and the target is not used.
            hasTarget = (row >= 0);
            target = static_cast<std::uint64_t>(row);
        }
        else
        {
            // Unpositioned means before the first row, where FIRST and NEXT both mean row 0.
            switch (direction)
            {
                case DSI::DSI_DIR_FIRST:
                case DSI::DSI_DIR_NEXT:
                    hasTarget = true;
                    target = 0;
                    break;
                case DSI::DSI_DIR_PRIOR:
                    hasTarget = false;
                    break;
                case DSI::DSI_DIR_ABSOLUTE:
                    // Absolute offsets are 0-based, so 0 is the first row; negative ones find
                    // nothing.
                    hasTarget = (in_request.m_offset >= 0);
                    target = static_cast<std::uint64_t>(in_request.m_offset);
                    break;
                case DSI::DSI_DIR_RELATIVE:
                    // Counted from before the first row, an offset of 1 is row 0 and an offset of
                    // 3 is row 2. For an offset of 0 or less the subtraction may wrap, but
                    // hasTarget is false.
                    hasTarget = (in_request.m_offset >= 1);
                    target = static_cast<std::uint64_t>(in_request.m_offset) - 1;
                    break;
                default:
                    KELVO_ASSERT_MSG(false, "Invalid enum value %lld", static_cast<long long>(direction));
            }
        }
        bool found = false;
        try
        {
            found = hasTarget && BringIntoReach(target);
        }
        catch (...)
        {
            // The source may have stopped partway, so the position is given up and treated like a
            // failed move.
            m_hasRow = false;
            m_isPositioned = false;
            m_moveFailed = true;
            KELVO_RETHROW();
        }
        // Overwrites what ETTable::DoMove may have left in m_hasRow while rows were being counted.
        m_hasRow = found;
        m_moveFailed = !found;
        if (!found)
        {
            m_isPositioned = false;
            return false;
        }
        m_isPositioned = true;
        m_currentRow = target;
        // Only ever grows: an absolute move to row 9 raises it to 10, and going back to row 2
        // leaves it there. GotoBookmark uses it as its upper limit.
        m_rowsSeen = std::max(m_rowsSeen, target + 1);
        return true;
    }

    bool ETCachedTable::RetrieveData(std::uint16_t in_column, ETDataRequest& io_request)
    {
        if (!m_isCachedTableOpen)
        {
            SETHROW_INVALID_OPR("RetrieveData");
        }
        if (!m_isCaching)
        {
            return ETTable::RetrieveData(in_column, io_request);
        }
        if (m_supplyNullRow && !m_hasRow)
        {
            io_request.GetSqlData()->SetNull(true);
            return false;
        }
        // A column that was not reported as needed when the cache was built has no stored data, so
        // reading it is an error just like a column out of range. With no needed columns there is
        // no cache and each column is refused.
        if ((in_column >= m_columnMap.size()) || (UNCACHED == m_columnMap[in_column]) || !m_cache)
        {
            SETHROW_INVALID_ARG();
        }
        return m_cache->RetrieveData(m_columnMap[in_column], io_request.GetSqlData(), static_cast<std::int32_t>(io_request.GetOffset()),
                                     static_cast<std::int32_t>(io_request.GetMaxSize()));
    }

    void ETCachedTable::PrepareBookmarks()
    {
        // There is nothing to give up without caching, and a table with a bookmark size of 0 has
        // no bookmarks to use in place of row numbers.
        if (!m_isCaching || (0 == m_table->GetBookmarkSize()))
        {
            return;
        }
        if (m_noNeededColumns || (!m_bookmarkHandedOut && (!m_bookmarkSizeAsked || (4 == m_table->GetBookmarkSize()))))
        {
            DeleteCache();
            m_isCaching = false;
        }
    }

    bool ETCachedTable::IsOffsetSupported() const
    {
        // While caching, offsets are plain arithmetic on row numbers, so they work even if the
        // table itself does not support them.
        return m_isCaching || ETTable::IsOffsetSupported();
    }

    std::uint32_t ETCachedTable::GetBookmarkSize()
    {
        // Remembered because a caller may size its buffers by the answer; RenewCache then rethrows
        // a memory refusal instead of switching to the table's own size.
        m_bookmarkSizeAsked = true;
        return m_isCaching ? static_cast<std::uint32_t>(sizeof(std::uint64_t)) : ETTable::GetBookmarkSize();
    }

    const void* ETCachedTable::GetBookmark()
    {
        if (!m_isCachedTableOpen)
        {
            SETHROW_INVALID_OPR("GetBookmark");
        }
        m_bookmarkHandedOut = true;
        if (m_isCaching)
        {
            // Points at the live position, whose value changes with later moves, so the bytes have
            // to be copied to be kept.
            return &m_currentRow;
        }
        return ETTable::GetBookmark();
    }

    bool ETCachedTable::GotoBookmark(const void* in_bookmark)
    {
        if (!m_isCachedTableOpen)
        {
            SETHROW_INVALID_OPR("GotoBookmark");
        }
        if (nullptr == in_bookmark)
        {
            SETHROW_INVALID_ARG();
        }
        if (!m_isCaching)
        {
            return ETTable::GotoBookmark(in_bookmark);
        }
        std::uint64_t row = 0;
        std::memcpy(&row, in_bookmark, sizeof(row));
        // A row number not yet reached cannot come from a bookmark of this table's current rows.
        // With 10 rows seen, 9 is the highest one accepted.
        if (row >= m_rowsSeen)
        {
            SETHROW_INVALID_ARG();
        }
        // ABSOLUTE is also accepted after a failed move, so a bookmark can bring the table back
        // from past its end. The row number is narrowed to 32 bits for the request.
        return DoMove(ETMoveRequest{DSI::DSI_DIR_ABSOLUTE, Support::NumericCast<std::int32_t>(row, __func__, __FILE__, __LINE__)});
    }
}
