/*
 * Stores join rows as a flat run of cells in row order, each pointing by offset and length into
 * one shared run of data bytes. Appends go through WriteData or AppendCells, which place the bytes
 * first and then push the cell; reads find the cell through CellAt and hand out its bytes or copy
 * them into a request. The capacity is a budget that callers test with CanAppendRow or
 * CanAppendRowOf before appending, as the writes themselves enforce only the 32-bit limit. Save
 * and Load turn the same cells and bytes into a flat buffer and back.
 */
#include "SQLEngine/Executor/ETree/Relational/JoinAlgorithms/MemBlock.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "SQLEngine/Common/SEInvalidArgumentException.h"
#include "SQLEngine/Common/SEInvalidOperationException.h"
#include "SQLEngine/Common/SESqlEngineException.h"
#include "Support/Assertions.h"
#include "Support/TypedDataWrapper/SqlData.h"

namespace Kelvo::SQLEngine
{
    namespace
    {
        // Offsets and lengths are signed 32-bit, so data bytes and capacity are both held to this
        // limit.
        constexpr std::uint64_t MAX_BLOCK_BYTES = static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max());

        // Writes the low byte first whatever the host's byte order: 0x01020304 goes out as 04 03
        // 02 01. GetUInt32 reads the same order.
        void PutUInt32(std::uint8_t* out_bytes, std::uint32_t in_value)
        {
            for (int i = 0; i < 4; ++i)
            {
                out_bytes[i] = static_cast<std::uint8_t>(in_value >> (8 * i));
            }
        }

        std::uint32_t GetUInt32(const std::uint8_t* in_bytes)
        {
            std::uint32_t value = 0;
            for (int i = 0; i < 4; ++i)
            {
                // The cast comes before the shift because a byte would otherwise be promoted to
                // int, and shifting by 24 could run into its sign bit.
                value |= static_cast<std::uint32_t>(in_bytes[i]) << (8 * i);
            }
            return value;
        }
    }

    MemBlock::DataBytes::DataBytes(const std::uint8_t* in_bytes, std::size_t in_length)
    {
        reserve(in_length);
        // A length of 0 leaves the bytes unallocated, so there is no target to copy to.
        if (0 != in_length)
        {
            std::memcpy(m_bytes.get(), in_bytes, in_length);
        }
        m_size = in_length;
    }

    // Only ever grows, and m_size stays as it was. The new bytes are left uninitialized, so
    // whoever extends the size must write them. The members change only after the allocation has
    // succeeded.
    void MemBlock::DataBytes::reserve(std::size_t in_capacity)
    {
        if (in_capacity <= m_capacity)
        {
            return;
        }
        std::unique_ptr<std::uint8_t[]> bytes(new std::uint8_t[in_capacity]);
        if (0 != m_size)
        {
            std::memcpy(bytes.get(), m_bytes.get(), m_size);
        }
        m_bytes = std::move(bytes);
        m_capacity = in_capacity;
    }

    MemBlock::MemBlock(std::uint16_t in_columnCount, std::uint64_t in_largestRowSize) :
        m_largestRowSize(in_largestRowSize)
    {
        // A row store of 0 columns would make GetNumRows and Load divide by zero, so such a block
        // gets no store and Store() asserts instead.
        if (0 != in_columnCount)
        {
            m_rowStore.reset(new RowStore{in_columnCount, {}, {}});
        }
    }

    MemBlock::~MemBlock() = default;

    // The way to the rows for the other methods, so a block without columns is caught here. It is
    // const yet gives a mutable store, which lets reading and writing methods share it.
    MemBlock::RowStore& MemBlock::Store() const
    {
        KELVO_ASSERT_MSG(m_rowStore, "!m_rowStore.IsNull()");
        return *m_rowStore;
    }

    const MemBlock::Cell& MemBlock::CellAt(std::uint16_t in_column, std::uint32_t in_row) const
    {
        const RowStore& store = Store();
        // Cells lie row after row: with 3 columns, column 1 of row 2 is cell 2 * 3 + 1 = 7.
        const std::size_t index = static_cast<std::size_t>(in_row) * store.m_columnCount + in_column;
        KELVO_ASSERT_MSG((in_column < store.m_columnCount) && (index < store.m_cells.size()),
                         "in_col < GetNumCols() && in_row < GetNumRows()");
        return store.m_cells[index];
    }

    // Only the column count carries over to the new store; capacity and largest row size belong to
    // the block and stay.
    void MemBlock::Reset()
    {
        m_rowStore.reset(new RowStore{Store().m_columnCount, {}, {}});
    }

    bool MemBlock::CanAppendRow(bool in_exact)
    {
        // The allocated size includes room not yet filled, so after Reserve has set aside the
        // whole capacity only the exact test can still answer true.
        const std::uint64_t used = in_exact ? GetSize() : GetMemUsage();
        return used + m_largestRowSize <= m_capacity;
    }

    bool MemBlock::CanAppendRowOf(std::uint64_t in_rowBytes) const
    {
        // GetSize already holds the fixed 8 bytes, so in_rowBytes brings only values and 8 per
        // cell. With a capacity of 100 and 36 bytes stored, a row of 60 fits (96) and one of 65
        // does not (101). Taking any row when empty lets a row larger than the capacity be stored
        // at all.
        return (0 == GetNumRows()) || (GetSize() + in_rowBytes <= m_capacity);
    }

    void MemBlock::WriteData(const void* in_data, std::int32_t in_length)
    {
        RowStore& store = Store();
        // A null pointer makes a NULL cell whatever the length says.
        if ((-1 == in_length) || (nullptr == in_data))
        {
            store.m_cells.push_back(Cell{0, -1});
            return;
        }
        KELVO_ASSERT_MSG(0 <= in_length, "Non-NULL(-1) negative value length");
        // Checked before anything is appended, so a refused cell leaves the block unchanged, and
        // the offset below fits 32 bits.
        if (store.m_data.size() + static_cast<std::uint64_t>(in_length) > MAX_BLOCK_BYTES)
        {
            SETHROW_INVALID_ARG();
        }
        // The size before Extend is where the new value starts; Extend moves it on.
        const std::size_t used = store.m_data.size();
        const std::int32_t offset = (0 == in_length) ? 0 : static_cast<std::int32_t>(used);
        // A range insert into a vector cost several times the copy of a key or a number,
        // which is most cells.
        std::uint8_t* target = store.m_data.Extend(static_cast<std::size_t>(in_length));
        // Fixed sizes let the compiler turn the copy into a single load and store. For length 0
        // the target may be null, and nothing is copied.
        switch (in_length)
        {
            case 8:
                std::memcpy(target, in_data, 8);
                break;
            case 4:
                std::memcpy(target, in_data, 4);
                break;
            case 0:
                break;
            default:
                std::memcpy(target, in_data, static_cast<std::size_t>(in_length));
                break;
        }
        store.m_cells.push_back(Cell{offset, in_length});
    }

    // Cells are appended, not whole rows: when in_count is below this block's column count, the
    // caller completes the row with further writes.
    std::uint64_t MemBlock::AppendCells(const MemBlock& in_source, std::uint32_t in_row, std::uint16_t in_count)
    {
        const RowStore& source = in_source.Store();
        KELVO_ASSERT_MSG(in_count <= source.m_columnCount, "in_count <= in_source.GetNumCols()");
        if (0 == in_count)
        {
            return 0;
        }
        const Cell* cells = &in_source.CellAt(0, in_row);
        // A row written cell after cell has its values side by side: they are copied at once,
        // each cell moved by the same distance. Any other row is copied cell by cell.
        std::int64_t first = -1;
        std::uint64_t bytes = 0;
        bool adjacent = true;
        for (std::uint16_t c = 0; c < in_count; ++c)
        {
            // NULL and empty cells own no bytes, so they neither break the adjacency nor count
            // towards the total.
            if (cells[c].m_length <= 0)
            {
                continue;
            }
            if (first < 0)
            {
                first = cells[c].m_offset;
            }
            adjacent = adjacent && (static_cast<std::int64_t>(cells[c].m_offset) == first + static_cast<std::int64_t>(bytes));
            bytes += static_cast<std::uint64_t>(cells[c].m_length);
        }
        RowStore& store = Store();
        // When the bytes would pass the limit, the slow path is taken so that WriteData raises its
        // usual exception at the cell that crosses it.
        if (!adjacent || (store.m_data.size() + bytes > MAX_BLOCK_BYTES))
        {
            for (std::uint16_t c = 0; c < in_count; ++c)
            {
                const CellSpan span = in_source.RetrieveDataPtr(c, in_row);
                WriteData(span.first, span.first ? static_cast<std::int32_t>(span.second) : -1);
            }
            return bytes;
        }
        // The distance may be negative: values at offsets 100 and 108, appended to a block holding
        // 20 bytes, shift by -80 to 20 and 28. With no bytes to copy, first is still -1 and the
        // shift goes unused.
        const std::int64_t shift = static_cast<std::int64_t>(store.m_data.size()) - std::max<std::int64_t>(first, 0);
        if (0 != bytes)
        {
            std::memcpy(store.m_data.Extend(static_cast<std::size_t>(bytes)), source.m_data.data() + first,
                        static_cast<std::size_t>(bytes));
        }
        for (std::uint16_t c = 0; c < in_count; ++c)
        {
            const Cell& cell = cells[c];
            // A NULL or empty cell is copied with its offset unshifted, since that offset leads to
            // no bytes.
            store.m_cells.push_back((cell.m_length <= 0) ? cell : Cell{static_cast<std::int32_t>(cell.m_offset + shift), cell.m_length});
        }
        return bytes;
    }

    void MemBlock::WriteData(const Support::SqlData* in_value)
    {
        if ((nullptr == in_value) || in_value->IsNull())
        {
            WriteData(nullptr, -1);
            return;
        }
        // Compared before the cast, because a longer length could turn negative as a signed 32-bit
        // number, where -1 means NULL.
        if (in_value->GetLength() > MAX_BLOCK_BYTES)
        {
            SETHROW_INVALID_ARG();
        }
        WriteData(in_value->GetBuffer(), static_cast<std::int32_t>(in_value->GetLength()));
    }

    // As the allocations stay, GetMemUsage does not drop, and CanAppendRow(false) answers as it
    // did before the call.
    void MemBlock::Clear()
    {
        RowStore& store = Store();
        store.m_cells.clear();
        store.m_data.clear();
    }

    std::uint32_t MemBlock::GetNumRows() const
    {
        const RowStore& store = Store();
        // The division drops a partly written row: 7 cells in 3 columns count as 2 rows.
        return static_cast<std::uint32_t>(store.m_cells.size() / store.m_columnCount);
    }

    std::uint64_t MemBlock::GetRequiredMemory() const
    {
        // Called only for its assertion, so that a block without columns refuses this too.
        Store();
        return m_largestRowSize + ROW_STORE_CHARGE;
    }

    std::uint64_t MemBlock::GetMemUsage() const
    {
        const RowStore& store = Store();
        return store.m_cells.capacity() * sizeof(Cell) + store.m_data.capacity() + ROW_STORE_CHARGE;
    }

    std::uint64_t MemBlock::GetSize() const
    {
        const RowStore& store = Store();
        // The last 8 are the two 4-byte counts Save writes. One row of two cells with 8 and 4
        // bytes takes 12 + 16 + 8 = 36. This sum must change together with the layout in Save and
        // Load.
        return store.m_data.size() + 8 * static_cast<std::uint64_t>(store.m_cells.size()) + 8;
    }

    // Counts values only; the size CanAppendRowOf expects also has 8 bytes for each cell.
    std::uint64_t MemBlock::GetRowSize(std::uint32_t in_row) const
    {
        std::uint64_t size = 0;
        for (std::uint16_t column = 0; column < GetNumCols(); ++column)
        {
            // The floor of 0 keeps the -1 of a NULL from lowering the sum.
            size += static_cast<std::uint64_t>(std::max<std::int32_t>(0, CellAt(column, in_row).m_length));
        }
        return size;
    }

    void MemBlock::AddCapacity(std::uint64_t in_bytes)
    {
        // Comparing with the room left avoids overflow in the addition. The subtraction cannot
        // wrap, as the capacity starts at 0 and is never set above the limit.
        m_capacity = (in_bytes >= MAX_BLOCK_BYTES - m_capacity) ? MAX_BLOCK_BYTES : m_capacity + in_bytes;
    }

    void MemBlock::Reserve(std::uint32_t in_rows)
    {
        RowStore& store = Store();
        const std::uint64_t cells = static_cast<std::uint64_t>(in_rows) * store.m_columnCount;
        // The exact size stays within the capacity: the cells of in_rows rows leave their
        // data no more than the rest. Reserving the whole capacity for the data as well
        // gave every block about twice the memory it could fill.
        const std::uint64_t cellBytes = 8 * cells + 8;
        // With a capacity of 1000 and 10 rows of 2 columns, the cells and counts take 168 bytes
        // and the data gets 832. When the cells alone use up the capacity, no data is reserved.
        store.m_data.reserve(static_cast<std::size_t>((cellBytes < m_capacity) ? m_capacity - cellBytes : 0));
        store.m_cells.reserve(static_cast<std::size_t>(cells));
    }

    void MemBlock::ReserveOneRow(std::uint64_t in_rowBytes)
    {
        // Reset has to come first: reserve never shrinks, so a larger earlier allocation would
        // otherwise remain.
        Reset();
        RowStore& store = Store();
        store.m_data.reserve(static_cast<std::size_t>(std::min(in_rowBytes, MAX_BLOCK_BYTES)));
        store.m_cells.reserve(store.m_columnCount);
    }

    // Layout: cell count, then offset and length of each cell, then data size, then data bytes.
    // The buffer must hold GetSize() bytes; nothing here checks it.
    std::uint64_t MemBlock::Save(std::uint8_t* out_buffer) const
    {
        const RowStore& store = Store();
        std::uint8_t* out = out_buffer;
        PutUInt32(out, static_cast<std::uint32_t>(store.m_cells.size()));
        out += 4;
        for (const Cell& cell : store.m_cells)
        {
            PutUInt32(out, static_cast<std::uint32_t>(cell.m_offset));
            // The -1 of a NULL goes out as 0xFFFFFFFF and becomes -1 again in Load.
            PutUInt32(out + 4, static_cast<std::uint32_t>(cell.m_length));
            out += 8;
        }
        PutUInt32(out, static_cast<std::uint32_t>(store.m_data.size()));
        out += 4;
        if (!store.m_data.empty())
        {
            std::memcpy(out, store.m_data.data(), store.m_data.size());
            out += store.m_data.size();
        }
        return static_cast<std::uint64_t>(out - out_buffer);
    }

    void MemBlock::Load(const std::uint8_t* in_buffer, std::uint64_t in_length)
    {
        const std::uint16_t columnCount = Store().m_columnCount;
        // The two counts alone take 8 bytes, the form of an empty block.
        if (in_length < 8)
        {
            SETHROW_INVALID_OPR("Load");
        }
        const std::uint64_t cellCount = GetUInt32(in_buffer);
        // Tested before the cells are allocated, so the count is bounded by the buffer's length.
        // The 64-bit arithmetic keeps 8 * cellCount from overflowing.
        if ((0 != cellCount % columnCount) || (4 + 8 * cellCount + 4 > in_length))
        {
            SETHROW_INVALID_OPR("Load");
        }
        const std::uint8_t* in = in_buffer + 4;
        std::vector<Cell> cells(static_cast<std::size_t>(cellCount));
        for (Cell& cell : cells)
        {
            cell.m_offset = static_cast<std::int32_t>(GetUInt32(in));
            cell.m_length = static_cast<std::int32_t>(GetUInt32(in + 4));
            in += 8;
        }
        const std::uint64_t dataSize = GetUInt32(in);
        in += 4;
        if (4 + 8 * cellCount + 4 + dataSize != in_length)
        {
            SETHROW_INVALID_OPR("Load");
        }
        for (const Cell& cell : cells)
        {
            // Every value must lie inside the data bytes; -1 is the only negative length.
            if ((cell.m_length < -1) ||
                ((cell.m_length > 0) &&
                 ((cell.m_offset < 0) ||
                  (static_cast<std::uint64_t>(cell.m_offset) + static_cast<std::uint64_t>(cell.m_length) > dataSize))))
            {
                SETHROW_INVALID_OPR("Load");
            }
        }
        // The new store is complete before it replaces the old one, so a failed Load leaves the
        // block's earlier rows in place.
        std::unique_ptr<RowStore> store(new RowStore{columnCount, std::move(cells), DataBytes(in, static_cast<std::size_t>(dataSize))});
        m_rowStore = std::move(store);
    }

    std::uint16_t MemBlock::GetNumCols() const
    {
        return Store().m_columnCount;
    }

    void MemBlock::PrefetchRow(std::uint32_t in_row, bool in_data) const
    {
        const RowStore& store = Store();
        const std::size_t index = static_cast<std::size_t>(in_row) * store.m_columnCount;
        if (index >= store.m_cells.size())
        {
            return;
        }
        const Cell& first = store.m_cells[index];
        if (!in_data)
        {
            __builtin_prefetch(&first);
            return;
        }
        // Reads the first cell itself, which is why the cells should have been prefetched by an
        // earlier call.
        if ((first.m_offset >= 0) && (static_cast<std::size_t>(first.m_offset) < store.m_data.size()))
        {
            __builtin_prefetch(store.m_data.data() + first.m_offset);
        }
    }

    // The pointer leads into the block's own bytes and dangles once an append reallocates them or
    // Reset or Load replaces them.
    CellSpan MemBlock::RetrieveDataPtr(std::uint16_t in_column, std::uint32_t in_row) const
    {
        const Cell& cell = CellAt(in_column, in_row);
        if (cell.m_length < 0)
        {
            KELVO_ASSERT_MSG(-1 == cell.m_length, "Non-NULL(-1) negative value length");
            return CellSpan(nullptr, 0);
        }
        return CellSpan(Store().m_data.data() + cell.m_offset, static_cast<std::uint32_t>(cell.m_length));
    }

    CellSpan MemBlock::RetrieveDataPtr(std::uint16_t in_column, std::uint32_t in_row, std::uint64_t in_offset,
                                       std::uint64_t in_maximum, bool& out_more) const
    {
        out_more = false;
        const CellSpan whole = RetrieveDataPtr(in_column, in_row);
        if (nullptr == whole.first)
        {
            return whole;
        }
        // Reading at or past the end gives a length of 0 with a non-null pointer, which keeps it
        // apart from NULL.
        if (in_offset >= whole.second)
        {
            return CellSpan(whole.first, 0);
        }
        std::uint64_t length = whole.second - in_offset;
        // For a 10-byte value and a maximum of 4, offset 4 gives 4 bytes and more to come; offset
        // 8 gives the last 2 and no more. A maximum equal to the rest is not a cut.
        if ((RETRIEVE_ALL_DATA != in_maximum) && (in_maximum < length))
        {
            length = in_maximum;
            out_more = true;
        }
        return CellSpan(static_cast<const std::uint8_t*>(whole.first) + in_offset, static_cast<std::uint32_t>(length));
    }

    bool MemBlock::RetrieveData(std::uint16_t in_column, std::uint32_t in_row, ETDataRequest& io_request,
                                std::uint64_t in_offset, std::uint64_t in_maximum) const
    {
        bool more = false;
        const CellSpan span = RetrieveDataPtr(in_column, in_row, in_offset, in_maximum, more);
        Support::SqlData* holder = io_request.GetSqlData();
        KELVO_ASSERT(holder);
        if (nullptr == span.first)
        {
            holder->SetNull(true);
            return false;
        }
        holder->SetNull(false);
        holder->SetLength(span.second);
        // Confirms that the holder took on the full length before bytes are copied into its
        // buffer.
        KELVO_ASSERT_MSG(holder->GetLength() >= span.second, "in_destSize = %u < %u = in_size_toCopy", holder->GetLength(),
                         span.second);
        if (0 != span.second)
        {
            std::memcpy(holder->GetBuffer(), span.first, span.second);
        }
        return more;
    }

    bool MemBlock::RetrieveData(std::uint16_t in_column, std::uint32_t in_row, ETDataRequest& io_request) const
    {
        const std::int64_t maxSize = io_request.GetMaxSize();
        // A negative offset counts as 0, so the cast to unsigned cannot turn it into a huge one.
        return RetrieveData(in_column, in_row, io_request, static_cast<std::uint64_t>(std::max<std::int64_t>(0, io_request.GetOffset())),
                            (maxSize <= 0) ? RETRIEVE_ALL_DATA : static_cast<std::uint64_t>(maxSize));
    }

    void MemBlock::UpdateColumn(std::uint16_t in_column, std::uint32_t in_row, const void* in_data, std::int32_t in_length)
    {
        const Cell& cell = CellAt(in_column, in_row);
        // Values are packed without gaps, so a longer one would overwrite its neighbour. A NULL
        // cell matches only -1, and then nothing is copied.
        KELVO_ASSERT_MSG(cell.m_length == in_length, "kelvo_int32(m_rowStore->Len(in_row, in_col)) == in_length");
        if (0 < in_length)
        {
            std::memcpy(Store().m_data.data() + cell.m_offset, in_data, static_cast<std::size_t>(in_length));
        }
    }

    MemBlockIterator::MemBlockIterator(MemBlock* const* in_begin, MemBlock* const* in_end) :
        m_current(in_begin),
        m_end(in_end)
    {
        // Equal pointers are allowed and make an empty walk. HasMore tests only for inequality, so
        // a reversed range would run past the array.
        if (in_end < in_begin)
        {
            SETHROW_INVALID_ARG();
        }
    }
}
