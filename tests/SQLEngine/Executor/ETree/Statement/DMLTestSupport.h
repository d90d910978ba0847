/*
 * Supplies the two ends of a DML statement under test, plus the conditions and memory it needs.
 * Cells come from CellsSource or a CellValue through Deliver, the statement passes them to
 * WritableTable, and the table logs each callback and write while storing the result for LiveRows.
 * During a batch the table's cursor stops at the store size noted when the batch started, so the
 * batch's own rows are not read back. Cancel flags can be raised at a chosen row from either the
 * source or the condition. The memory object must outlive the managers it gives out.
 */
#pragma once

#include <gtest/gtest.h>

#include <sqlext.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "../../../../DSI/MemoryTestSupport.h"
#include "../../../DSIExt/DSIExtTestSupport.h"
#include "../../TemporaryTable/SortTestSupport.h"
#include "DSI/DSITypeUtilities.h"
#include "DSI/MemoryManager.h"
#include "SQLEngine/Executor/ETree/Boolean/ETBooleanExpr.h"
#include "SQLEngine/Executor/ETree/MemManager/ETMemoryManager.h"
#include "SQLEngine/Executor/ETree/MemManager/MemScopeManager.h"
#include "SQLEngine/Executor/ETree/Relational/ETTable.h"
#include "SQLEngine/Executor/ETree/Value/ETValueExpr.h"
#include "Support/TypedDataWrapper/SqlData.h"

namespace Kelvo::SQLEngine::DMLTesting
{
    /// The marker of a source cell that asks for the column's default.
    struct Default
    {
    };

    /// A cell as a source or a set clause gives it: NULL, DEFAULT, a SMALLINT or a text.
    using SourceCell = std::variant<std::monostate, Default, std::int16_t, std::u16string>;

    /// Fills the request with the cell, piece by piece for texts.
    inline bool Deliver(const SourceCell& in_cell, ETDataRequest& io_request)
    {
        // DEFAULT only marks the request and leaves its data untouched, so a reader has to check
        // the default flag before looking at the value.
        if (std::holds_alternative<Default>(in_cell))
        {
            io_request.SetDefault(true);
            return false;
        }
        if (std::holds_alternative<std::int16_t>(in_cell))
        {
            const std::int16_t value = std::get<std::int16_t>(in_cell);
            // The null flag is cleared explicitly because the same request may have carried a NULL
            // for an earlier row.
            io_request.GetSqlData()->SetNull(false);
            std::memcpy(io_request.GetSqlData()->GetBuffer(), &value, sizeof(value));
            return false;
        }
        if (std::holds_alternative<std::u16string>(in_cell))
        {
            // Only texts can need more than one call; the result of SatisfyWith is passed on,
            // while the other kinds of cell return false at once.
            return SatisfyWith(io_request, Support::kelvo_wstring(std::get<std::u16string>(in_cell)));
        }
        io_request.GetSqlData()->SetNull(true);
        return false;
    }

    /// One write the table received.
    struct Write
    {
        std::uint16_t m_column;
        std::uint32_t m_offset;
        // In bytes, not characters; 0 when the write carried no data or a NULL.
        std::uint32_t m_length;
        bool m_isDefault;
    };

    /// A stored cell.
    struct Stored
    {
        // With both flags false the cell holds a value: m_number for column 0, m_text for the
        // other columns. A fresh cell is therefore 0 or an empty text, not NULL.
        bool m_isDefault = false;
        bool m_isNull = false;
        std::int16_t m_number = 0;
        std::u16string m_text;
    };

    /// A writable table of the test engine that keeps what a writing cursor may see as a
    /// data-engine table must: rows appended, and new versions of changed rows (stored at
    /// the end, the old version dropped), stay out of the cursor's reach until the DML batch
    /// ends. Columns: k SMALLINT, a, b, c WVARCHAR(20), big WLONGVARCHAR.
    class WritableTable : public KelvoTest::EngineTestTable
    {
    public:
        struct StoredRow
        {
            // Stays the same when an update copies the row, so it identifies the logical row
            // across its versions.
            int m_id;
            std::vector<Stored> m_cells;
            // Dropped rows stay in the store under this mark; removing them would shift the
            // indexes that the cursor, the write target and the batch limit hold.
            bool m_isDeleted = false;
        };

        WritableTable() :
            EngineTestTable(&Support::Testing::MetadataFactory(),
                            {{u"k", SQL_SMALLINT},
                             {u"a", SQL_WVARCHAR, 20},
                             {u"b", SQL_WVARCHAR, 20},
                             {u"c", SQL_WVARCHAR, 20},
                             {u"big", SQL_WLONGVARCHAR, 4000000}})
        {
        }

        // Has to match the number of columns given to the constructor, since each stored row gets
        // this many cells.
        static constexpr std::uint16_t COLUMNS = 5;

        /// Adds a committed row with k and a.
        void AddRow(std::int16_t in_k, const std::u16string& in_a = u"")
        {
            StoredRow row{m_nextId++, std::vector<Stored>(COLUMNS)};
            row.m_cells[0].m_number = in_k;
            row.m_cells[1].m_text = in_a;
            m_store.push_back(std::move(row));
        }

        /// The live rows in storage order.
        std::vector<const StoredRow*> LiveRows() const
        {
            // The pointers lead into the store itself, so they hold only until the next row is
            // appended or updated, which may reallocate the vector.
            std::vector<const StoredRow*> rows;
            for (const StoredRow& row : m_store)
            {
                if (!row.m_isDeleted)
                {
                    rows.push_back(&row);
                }
            }
            return rows;
        }

        bool RetrieveData(std::uint16_t in_column, Support::SqlData* io_data, std::int32_t in_offset, std::int32_t in_maxSize) override
        {
            // Reads the cursor's row, not the row being written. During an update this is still
            // the old version, so a set clause that refers to a column sees its value from before
            // the change.
            const Stored& cell = m_store.at(m_position).m_cells.at(in_column);
            if (cell.m_isNull)
            {
                io_data->SetNull(true);
                return false;
            }
            if (0 == in_column)
            {
                io_data->SetNull(false);
                std::memcpy(io_data->GetBuffer(), &cell.m_number, sizeof(cell.m_number));
                return false;
            }
            // The whole text is kept, and offset and maximum size pick the piece to hand out,
            // which lets a caller fetch a long value in several calls.
            return DSI::DSITypeUtilities::OutputWVarCharStringData(Support::kelvo_wstring(cell.m_text), io_data, in_offset, in_maxSize);
        }

        using EngineTestTable::RetrieveData;

        void AppendRow() override
        {
            m_calls.push_back("append");
            m_store.push_back(StoredRow{m_nextId++, std::vector<Stored>(COLUMNS)});
            // Later writes go to this row through m_target; m_position is left alone so that an
            // insert does not disturb the cursor.
            m_target = m_store.size() - 1;
        }

        void DeleteRow() override
        {
            m_calls.push_back("delete");
            m_store.at(m_position).m_isDeleted = true;
        }

        void OnStartRowUpdate() override
        {
            m_calls.push_back("update");
            // This reference is used only before the push_back below, which may reallocate the
            // store and leave it dangling.
            StoredRow& old = m_store.at(m_position);
            ++m_updatesById[old.m_id];
            old.m_isDeleted = true;
            // The copy carries over the cells that the statement does not set. It is taken after
            // the old version was marked as deleted, so its own mark has to be cleared.
            StoredRow copy = old;
            copy.m_isDeleted = false;
            m_store.push_back(std::move(copy));
            // With 3 stored rows, updating index 0 puts the new version at index 3. Writes go
            // there, and a batch that began with a limit of 3 never reaches it.
            m_target = m_store.size() - 1;
        }

        void OnFinishRowUpdate() override
        {
            m_calls.push_back("row");
        }

        bool WriteData(std::uint16_t in_column, Support::SqlData* in_data, std::uint32_t in_offset, bool in_useDefault) override
        {
            // A null in_data is accepted here because a default write needs no data; the branches
            // below dereference it only once in_useDefault is ruled out.
            const std::uint32_t length = ((nullptr == in_data) || in_data->IsNull()) ? 0 : in_data->GetLength();
            m_writes.push_back({in_column, in_offset, length, in_useDefault});
            Stored& cell = m_store.at(m_target).m_cells.at(in_column);
            // Every write starts from a blank cell, so flags left by an earlier value or copied by
            // an update cannot survive. This also wipes the text of the previous piece, which is
            // why pieces are gathered in m_pieces.
            cell = Stored();
            if (in_useDefault)
            {
                cell.m_isDefault = true;
            }
            else if (in_data->IsNull())
            {
                cell.m_isNull = true;
            }
            else if (0 == in_column)
            {
                std::memcpy(&cell.m_number, in_data->GetBuffer(), sizeof(cell.m_number));
            }
            else
            {
                Stored& previous = m_pieces[in_column];
                // Offset 0 begins a new value; without clearing, the text would be added to the
                // one last written to this column, perhaps for another row.
                if (0 == in_offset)
                {
                    previous.m_text.clear();
                }
                // Offsets count bytes and the text counts two-byte units: after a first piece of
                // 10 characters the next must arrive at offset 20. A gap or a repeated piece fails
                // the test here.
                EXPECT_EQ(previous.m_text.size() * 2, in_offset) << "pieces arrive in order";
                previous.m_text.append(reinterpret_cast<const char16_t*>(in_data->GetBuffer()), length / 2);
                cell.m_text = previous.m_text;
            }
            // Truncation is only reported, not carried out: the value has already been stored in
            // full.
            return in_column == m_truncatingColumn;
        }

        void OnStartDMLBatch(SQLEngine::DSIExtDmlKind in_kind, std::int64_t in_rowCount) override
        {
            m_calls.push_back("start " + std::to_string(in_kind) + " " + std::to_string(in_rowCount));
            m_inBatch = true;
            // An index limit rather than a count of live rows, so deleted rows are included. It
            // must be taken before the batch appends anything.
            m_batchVisible = m_store.size();
        }

        void OnFinishDMLBatch() override
        {
            m_calls.push_back("finish");
            m_inBatch = false;
        }

        /// With requested columns: the batch's result counts the rows appended or changed.
        void OnStartDMLBatch(SQLEngine::DSIExtDmlKind in_kind, std::int64_t in_rowCount, const std::vector<std::uint16_t>& in_requestedColumns) override
        {
            m_requested = in_requestedColumns;
            // Noted before any write so that the finish can work out the growth. The call below
            // then does the logging and sets the cursor limit, so both forms of start leave the
            // same trace.
            m_batchStartSize = m_store.size();
            OnStartDMLBatch(in_kind, in_rowCount);
        }

        using EngineTestTable::OnStartDMLBatch;

        void OnFinishDMLBatch(std::unique_ptr<DSI::IResult>& io_result) override
        {
            io_result.reset();
            if (!m_requested.empty())
            {
                // Appends and updates each add one stored row, so growth gives the count: a batch
                // that starts at 3 rows and updates 2 ends at 5 and reports 2. A delete only marks
                // its row and adds nothing.
                io_result = std::make_unique<DSI::DSIRowCountResult>(static_cast<std::int64_t>(m_store.size() - m_batchStartSize));
            }
            OnFinishDMLBatch();
        }

        using EngineTestTable::OnFinishDMLBatch;

        std::vector<std::string> m_calls;
        std::vector<Write> m_writes;
        // Number of updates by row id. As the id survives the copy, a row changed twice shows 2
        // under one key.
        std::map<int, int> m_updatesById;
        /// The column whose writes report truncation (none by default).
        std::uint16_t m_truncatingColumn = 0xFFFF;

    protected:
        void MoveToBeforeFirstRow() override
        {
            // The position keeps its old value; the next move ignores it because the started flag
            // is down.
            m_isStarted = false;
        }

        bool MoveToNextRow() override
        {
            // Inside a batch the reach is frozen at its start, which keeps a scan that updates as
            // it goes from meeting its own new versions. Outside a batch the whole store can be
            // read.
            const std::size_t reach = m_inBatch ? m_batchVisible : m_store.size();
            std::size_t next = m_isStarted ? m_position + 1 : 0;
            m_isStarted = true;
            // Skips dropped rows: with index 1 deleted, the move from 0 goes to 2. If only deleted
            // rows remain, the position ends at the reach and the move reports no row.
            while ((next < reach) && m_store[next].m_isDeleted)
            {
                ++next;
            }
            m_position = next;
            return next < reach;
        }

    private:
        std::vector<StoredRow> m_store;
        std::map<std::uint16_t, Stored> m_pieces;
        std::vector<std::uint16_t> m_requested;
        std::size_t m_batchStartSize = 0;
        int m_nextId = 1;
        std::size_t m_position = 0;
        // Index of the row that WriteData fills, set by AppendRow or OnStartRowUpdate and separate
        // from the cursor's m_position.
        std::size_t m_target = 0;
        std::size_t m_batchVisible = 0;
        // Tells a cursor before the first row from one standing on index 0, as m_position is 0 in
        // both cases.
        bool m_isStarted = false;
        bool m_inBatch = false;
    };

    /// A source of rows of cells, read forward.
    class CellsSource : public ETRelationalExpr
    {
    public:
        CellsSource(std::uint16_t in_width, std::vector<std::vector<SourceCell>> in_rows) :
            m_width(in_width),
            m_rows(std::move(in_rows))
        {
        }

        void AcceptVisitor(ETNodeVisitor*) override
        {
        }

        ETNodeType GetNodeType() const override
        {
            return ET_NT_TABLE_CONSTRUCTOR;
        }

        std::size_t GetChildCount() const override
        {
            return 0;
        }

        ETNode* GetChild(std::size_t) override
        {
            return nullptr;
        }

        Support::kelvo_wstring GetLogString() const override
        {
            return Support::kelvo_wstring("CellsSource");
        }

        void Open(const Context&) override
        {
            // Counted over the whole life of the source and not cleared by Close, so a test can
            // check that it was never opened. Reset rewinds without counting.
            ++m_opens;
            m_isOpen = true;
            m_position = -1;
        }

        void Close() override
        {
            m_isOpen = false;
        }

        bool IsOpen() const override
        {
            return m_isOpen;
        }

        void Reset() override
        {
            m_position = -1;
        }

        DSI::IColumn* GetColumn(std::uint16_t) const override
        {
            return nullptr;
        }

        DSI::IColumns* GetColumns() const override
        {
            return nullptr;
        }

        std::uint16_t GetColumnCount() const override
        {
            return m_width;
        }

        bool GetRowCount(std::uint64_t& out_count) override
        {
            out_count = m_rows.size();
            return true;
        }

        bool IsOffsetSupported() const override
        {
            return true;
        }

        bool RetrieveData(std::uint16_t in_column, ETDataRequest& io_request) override
        {
            // Before the first row the position of -1 becomes a huge index, and after the last it
            // equals the row count; in both cases at() raises instead of reading a stray row.
            return Deliver(m_rows.at(static_cast<std::size_t>(m_position)).at(in_column), io_request);
        }

        bool MarkCell(std::uint16_t) override
        {
            return false;
        }

        std::uint32_t GetBookmarkSize() override
        {
            return 0;
        }

        const void* GetBookmark() override
        {
            return nullptr;
        }

        bool GotoBookmark(const void*) override
        {
            return false;
        }

        /// When set, the flag is raised as the row with this number (1-based) is reached.
        std::atomic<bool>* m_cancelFlag = nullptr;
        std::int64_t m_cancelAtRow = 0;
        int m_opens = 0;

    protected:
        // The requested direction is ignored and each call steps one row forward. Once past the
        // end, further calls stay there and keep returning false.
        bool DoMove(const ETMoveRequest&) override
        {
            if (m_position + 1 >= static_cast<std::int64_t>(m_rows.size()))
            {
                m_position = static_cast<std::int64_t>(m_rows.size());
                return false;
            }
            ++m_position;
            // m_position is 0-based and the trigger 1-based: m_cancelAtRow = 2 fires on reaching
            // index 1. The default 0 cannot match, and the row that raises the flag is still
            // delivered.
            if ((nullptr != m_cancelFlag) && (m_position + 1 == m_cancelAtRow))
            {
                m_cancelFlag->store(true);
            }
            return true;
        }

    private:
        std::uint16_t m_width;
        std::vector<std::vector<SourceCell>> m_rows;
        std::int64_t m_position = -1;
        bool m_isOpen = false;
    };

    /// A value of a fixed cell.
    class CellValue : public ETValueExpr
    {
    public:
        explicit CellValue(SourceCell in_cell) : m_cell(std::move(in_cell))
        {
        }

        void AcceptVisitor(ETNodeVisitor*) override
        {
        }

        ETNodeType GetNodeType() const override
        {
            return ET_NT_LITERAL;
        }

        std::size_t GetChildCount() const override
        {
            return 0;
        }

        ETNode* GetChild(std::size_t) override
        {
            return nullptr;
        }

        Support::kelvo_wstring GetLogString() const override
        {
            return Support::kelvo_wstring("CellValue");
        }

        void Open() override
        {
            m_isOpen = true;
            ++m_opens;
        }

        void Close() override
        {
            m_isOpen = false;
            ++m_closes;
        }

        bool IsOpen() const override
        {
            return m_isOpen;
        }

        bool RetrieveData(ETDataRequest& io_request) override
        {
            return Deliver(m_cell, io_request);
        }

        SourceCell m_cell;
        bool m_isOpen = false;
        int m_opens = 0;
        int m_closes = 0;
    };

    /// The SMALLINT k of the table's current row plus one.
    class NextK : public CellValue
    {
    public:
        explicit NextK(ETTable& in_table) : CellValue(std::monostate()), m_table(in_table)
        {
        }

        bool RetrieveData(ETDataRequest& io_request) override
        {
            // The table writes k into the request's own buffer, which is then raised by one in
            // place. Since the current row is read on each call, a row visited twice in one UPDATE
            // would go from 1 to 3 instead of 2, which exposes a cursor that meets its own
            // changes.
            m_table.RetrieveData(0, io_request);
            std::int16_t value = 0;
            std::memcpy(&value, io_request.GetSqlData()->GetBuffer(), sizeof(value));
            ++value;
            std::memcpy(io_request.GetSqlData()->GetBuffer(), &value, sizeof(value));
            return false;
        }

    private:
        ETTable& m_table;
    };

    /// A condition answering a script of truth values, one per row (the last repeats); it may
    /// raise a cancel flag as it answers for the row with a given number (1-based).
    class ScriptedCondition : public ETBooleanExpr
    {
    public:
        explicit ScriptedCondition(std::vector<ETBoolean> in_script) : m_script(std::move(in_script))
        {
        }

        void AcceptVisitor(ETNodeVisitor*) override
        {
        }

        ETNodeType GetNodeType() const override
        {
            return ET_NT_COMPARISON;
        }

        std::size_t GetChildCount() const override
        {
            return 0;
        }

        ETNode* GetChild(std::size_t) override
        {
            return nullptr;
        }

        Support::kelvo_wstring GetLogString() const override
        {
            return Support::kelvo_wstring("ScriptedCondition");
        }

        void Open() override
        {
            m_isOpen = true;
            // Opening restarts the script, so a reopened condition answers from the first entry
            // again and m_cancelAtRow counts from the latest opening.
            m_evaluations = 0;
        }

        void Close() override
        {
            m_isOpen = false;
        }

        bool IsOpen() const override
        {
            return m_isOpen;
        }

        ETBoolean Evaluate() override
        {
            EXPECT_TRUE(m_isOpen);
            ++m_evaluations;
            if ((nullptr != m_cancelFlag) && (m_evaluations == m_cancelAtRow))
            {
                m_cancelFlag->store(true);
            }
            // For a script of two entries, evaluation 1 reads index 0 and evaluations 2, 3 and
            // later read index 1. The script needs at least one entry; with none the index wraps
            // around and at() raises.
            return m_script.at(std::min(m_script.size(), m_evaluations) - 1);
        }

        std::vector<ETBoolean> m_script;
        std::atomic<bool>* m_cancelFlag = nullptr;
        std::size_t m_cancelAtRow = 0;
        std::size_t m_evaluations = 0;
        bool m_isOpen = false;
    };

    /// Memory for the statements under test; outlives every memory manager it hands out.
    class TestMemory
    {
    public:
        TestMemory() : m_memory(SortTesting::Budget(64))
        {
            Support::Testing::InstallTypedDataServices();
        }

        ~TestMemory()
        {
            // Drops the records kept under the requester's query id. Both members are still alive
            // in the destructor's body, so the id can be read and the manager called.
            m_memory.CleanupMemoryRecords(m_requester.GetQueryID());
        }

        std::unique_ptr<ETMemoryManager> Memory()
        {
            // Each call makes a new manager with an empty scope, but all of them point to the same
            // requester and memory held here, hence the lifetime rule above.
            return std::make_unique<ETMemoryManager>(
                &m_requester,
                std::make_unique<MemScopeManager>(std::vector<MemConsumer*>{}, std::vector<std::unique_ptr<MemScopeManager>>{}),
                &m_memory);
        }

    private:
        DSI::MemoryManager m_memory;
        DSI::TestSupport::TestMemoryContext m_requester;
    };

    // Holds the memory as a fixture member, so managers that are local to a test body are gone
    // before it is destroyed.
    class MemoryFixture : public ::testing::Test
    {
    protected:
        std::unique_ptr<ETMemoryManager> Memory()
        {
            return m_testMemory.Memory();
        }

    private:
        TestMemory m_testMemory;
    };
}
