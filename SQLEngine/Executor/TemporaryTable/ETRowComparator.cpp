/*
 * Orders rows and tests them for equality by the keys of a key set, over several row sources: row
 * blocks, vectors of SqlData, raw row buffers, hash row views and arrays of spans. Each public
 * comparison wraps its source in a small reader that turns a side (0 or 1) and a column into a
 * Cell, and Less or Equal walks the keys through that reader. A null data pointer in a Cell stands
 * for SQL NULL throughout. Comparisons by row number read whatever SetRowBlock, SetRowBlocks or
 * SetRowData installed last, so one of these must run first. When long values are cached apart
 * from their rows, CompareCells goes on to the cache if the bytes kept in the rows cannot decide.
 */
#include "SQLEngine/Executor/TemporaryTable/ETRowComparator.h"

#include <sqlext.h>

#include <algorithm>
#include <vector>

#include "DSI/TemporaryTable/LongDataCacheTable.h"
#include "DSI/TemporaryTable/RowBlock.h"
#include "DSI/TemporaryTable/RowBlockProperties.h"
#include "DSI/TemporaryTable/RowProperties.h"
#include "DSI/TemporaryTable/TemporaryTable.h"
#include "DSI/TemporaryTable/TemporaryTableInfo.h"
#include "SQLEngine/Executor/TemporaryTable/ETCellComparator.h"
#include "SQLEngine/Executor/TemporaryTable/ETKeySet.h"
#include "SQLEngine/Executor/ETree/Relational/JoinAlgorithms/HashRowView.h"
#include "Support/Assertions.h"
#include "Support/NumericCast.h"
#include "Support/SingletonWrapperT.h"
#include "Support/TypedDataWrapper/SqlData.h"
#include "Support/TypedDataWrapper/SqlDataFactory.h"
#include "Support/TypedDataWrapper/SqlTypeMetadata.h"
#include "Support/TypedDataWrapper/SqlTypeMetadataFactory.h"

namespace Kelvo::SQLEngine
{
    namespace
    {
        /// Bytes of a long value read at a time when two long values are compared; a
        /// multiple of every code unit size.
        constexpr std::int32_t LONG_PIECE_SIZE = 64 * 1024;
    }

    /// One holder per side for the pieces of long values, and the whole values when the
    /// comparator needs them whole.
    struct ETRowComparator::LongPieces
    {
        LongPieces() :
            m_metadata(Support::SingletonWrapperT<Support::SqlTypeMetadataFactory>::GetInstance()->CreateNewSqlTypeMetadata(SQL_LONGVARBINARY, false))
        {
            // The length is set before the holders are created, since they are created from this
            // metadata and must take a full piece.
            m_metadata->SetLength(LONG_PIECE_SIZE);
            for (std::unique_ptr<Support::SqlData>& holder : m_holders)
            {
                holder = Support::SingletonWrapperT<Support::SqlDataFactory>::GetInstance()->CreateNewSqlData(m_metadata.get());
            }
        }

        /// The holders' type: they read it as long as they live.
        std::unique_ptr<Support::SqlTypeMetadata> m_metadata;
        // Declared after m_metadata on purpose: members are destroyed in reverse order, so the
        // holders go before the type they read.
        std::unique_ptr<Support::SqlData> m_holders[2];
        std::vector<std::uint8_t> m_whole[2];
    };

    // The special members are defaulted here because LongPieces is complete only in this file, and
    // destroying or replacing an owned LongPieces needs its full definition.
    ETRowComparator::ETRowComparator() = default;
    ETRowComparator::~ETRowComparator() = default;
    ETRowComparator::ETRowComparator(ETRowComparator&&) noexcept = default;
    ETRowComparator& ETRowComparator::operator=(ETRowComparator&&) noexcept = default;

    ETRowComparator::ETRowComparator(const ETKeySet* in_keySet) : m_keySet(in_keySet)
    {
        KELVO_ASSERT(m_keySet);
    }

    // Prepares for comparing raw row buffers, whose cells are located through the row properties.
    // It installs no key set, and one must be in place before the first comparison.
    ETRowComparator::ETRowComparator(const DSI::RowProperties* in_rowProperties) : m_rowProperties(in_rowProperties)
    {
    }

    // Keeps the information only if it has a cache table, so a null m_longData means that cells
    // are compared just as they are. The object is referenced, not copied, and must outlive its
    // use here.
    void ETRowComparator::SetLongData(const DSI::TemporaryTableInfo* in_info)
    {
        m_longData = ((nullptr != in_info) && in_info->m_longDataCacheTable) ? in_info : nullptr;
    }

    // One block serves both sides, for comparing rows within the same block.
    void ETRowComparator::SetRowBlock(DSI::RowBlock* in_block)
    {
        SetRowBlocks(in_block, in_block);
    }

    // Side 0 reads in_block0 and side 1 reads in_block1, so the first row number given to a
    // comparison must lie in the first block and the second in the second. The blocks are borrowed
    // and must stay loaded while rows are compared.
    void ETRowComparator::SetRowBlocks(DSI::RowBlock* in_block0, DSI::RowBlock* in_block1)
    {
        m_data0 = in_block0;
        m_data1 = in_block1;
        m_isBlockMode = true;
    }

    // In this mode the row numbers are only side labels: the comparison must be called with rows 0
    // and 1, in that order, which GetCell asserts.
    void ETRowComparator::SetRowData(const std::vector<Support::SqlData*>* in_row0, const std::vector<Support::SqlData*>* in_row1)
    {
        m_sqlData0 = in_row0;
        m_sqlData1 = in_row1;
        m_isBlockMode = false;
    }

    ETRowComparator::Cell ETRowComparator::GetCell(std::uint32_t in_side, std::uint16_t in_column, std::uint64_t in_rowNum) const
    {
        if (m_isBlockMode)
        {
            DSI::RowBlock* block = nullptr;
            if (0 == in_side)
            {
                KELVO_ASSERT(m_data0 && m_data0->HasRow(in_rowNum));
                block = m_data0;
            }
            else
            {
                KELVO_ASSERT(m_data1 && m_data1->HasRow(in_rowNum));
                block = m_data1;
            }
            // Row numbers are table-wide while the block counts from its own start: with a block
            // starting at row 1000, row 1003 is read at position 3. The block and position stay in
            // the cell so that ReadPiece can later find the row's bookmark.
            Cell cell{nullptr, 0, block, in_rowNum - block->GetStartRowNum()};
            cell.m_data = block->GetCellBuffer(in_column, cell.m_rowInBlock, cell.m_length);
            return cell;
        }
        const std::vector<Support::SqlData*>* row = nullptr;
        if (0 == in_side)
        {
            KELVO_ASSERT(0 == in_rowNum);
            row = m_sqlData0;
        }
        else
        {
            KELVO_ASSERT(1 == in_rowNum);
            row = m_sqlData1;
        }
        KELVO_ASSERT(row && in_column < row->size());
        const Support::SqlData* data = (*row)[in_column];
        KELVO_ASSERT(data);
        if (data->IsNull())
        {
            // Cells made from SqlData carry no block, so IsCut is false for them and their bytes
            // are taken as the whole value.
            return Cell{nullptr, 0};
        }
        return Cell{data->GetBuffer(), data->GetLength()};
    }

    // The buffer's cell carries no block either, so a comparison of raw buffers does not reach the
    // long data cache.
    ETRowComparator::Cell ETRowComparator::GetBufferCell(std::uint16_t in_column, const std::uint8_t* in_row) const
    {
        Cell cell{nullptr, 0};
        cell.m_data = m_rowProperties->RetrieveData(in_column, in_row, cell.m_length);
        return cell;
    }

    // Needs m_longData to be set, which CompareCells checks first. The test is cautious: with a
    // capacity of 100, a cell of 99 bytes is whole, but one of 100 counts as cut even if the value
    // is exactly that long. Such a value costs a cache read and then yields an empty tail. Columns
    // beyond the cached flags are not cut.
    bool ETRowComparator::IsCut(const Cell& in_cell, std::uint16_t in_column) const
    {
        // A row keeps at most the first bytes of a long value, or of a text, that its cell
        // holds; a cell that fills them may have more in the cache.
        return (nullptr != in_cell.m_block) && (in_column < m_longData->m_isLongDataCached.size()) &&
               m_longData->m_isLongDataCached[in_column] && (in_cell.m_length >= KeptBytes(in_cell, in_column));
    }

    std::uint32_t ETRowComparator::KeptBytes(const Cell& in_cell, std::uint16_t in_column)
    {
        return in_cell.m_block->GetProperties()->GetCapacity(in_column);
    }

    // Both cells must be non-null; Less and Equal deal with NULL before calling.
    std::int32_t ETRowComparator::CompareCells(ETCellComparator& in_comparator, std::uint16_t in_column, const Cell& in_first, const Cell& in_second) const
    {
        const std::int32_t result = in_comparator.Compare(in_first.m_data, in_first.m_length, in_second.m_data, in_second.m_length);
        if (nullptr == m_longData)
        {
            return result;
        }
        const bool firstCut = IsCut(in_first, in_column);
        const bool secondCut = IsCut(in_second, in_column);
        if (!firstCut && !secondCut)
        {
            return result;
        }
        // If the order does not follow from the first differing position, prefixes prove nothing,
        // so the result over the kept bytes is dropped and the full values are compared.
        if (!in_comparator.OrdersByFirstDifference())
        {
            return CompareWholeValues(in_comparator, in_column, in_first, in_second);
        }
        // By first difference, a whole value shorter than the kept bytes is ordered by the
        // kept bytes of the other, and two kept prefixes that differ decide.
        if (!firstCut || !secondCut || (0 != result))
        {
            return result;
        }
        // Reached only when both cells are cut and their kept bytes compare equal, so whatever
        // difference remains lies beyond the kept bytes.
        return CompareLongTails(in_comparator, in_column, in_first, in_second);
    }

    // Reads one piece of a cut value into the holder of its side and returns whether more follows,
    // as the callers' loops use it. Both sides share one cache table, so the table is positioned
    // by bookmark again for every piece. The row must have a bookmark and an entry in the cache;
    // both are asserted.
    bool ETRowComparator::ReadPiece(const Cell& in_cell, std::uint16_t in_column, std::uint32_t in_side, std::uint64_t in_offset, std::int32_t in_maxSize) const
    {
        std::uint32_t bookmarkLength = 0;
        const std::uint8_t* const bookmark = in_cell.m_block->GetCellBuffer(m_longData->m_bookmarkColumnIndex, in_cell.m_rowInBlock, bookmarkLength);
        KELVO_ASSERT(bookmark);
        DSI::LongDataCacheTable& cache = *m_longData->m_longDataCacheTable;
        const bool found = cache.GotoBookmark(bookmark, bookmarkLength);
        KELVO_ASSERT(found);
        return cache.RetrieveData(in_column, m_pieces->m_holders[in_side].get(), KELVO_NUMERIC_CAST(std::int32_t, in_offset), in_maxSize);
    }

    std::int32_t ETRowComparator::CompareLongTails(ETCellComparator& in_comparator, std::uint16_t in_column, const Cell& in_first, const Cell& in_second) const
    {
        // The holders are created at the first long comparison and then reused, so comparisons
        // that never need the cache do not pay for them. They are scratch space changed inside
        // const methods, so one comparator must not run comparisons on several threads at once.
        if (!m_pieces)
        {
            m_pieces = std::make_unique<LongPieces>();
        }
        const Support::SqlData& first = *m_pieces->m_holders[0];
        const Support::SqlData& second = *m_pieces->m_holders[1];
        // Both values are read from the first cell's capacity onwards, which requires the second
        // cell to have the same capacity in this column. The loop has no condition of its own: it
        // ends at a difference or when either value has no more data.
        for (std::uint64_t offset = KeptBytes(in_first, in_column);; offset += LONG_PIECE_SIZE)
        {
            const bool firstMore = ReadPiece(in_first, in_column, 0, offset, LONG_PIECE_SIZE);
            const bool secondMore = ReadPiece(in_second, in_column, 1, offset, LONG_PIECE_SIZE);
            // Checked before comparing, so the comparator is not given an empty piece. With a
            // capacity of 100, a value of exactly 100 bytes against one of 150 gives tails of 0
            // and 50 bytes and returns 0 - 1 = -1: the shorter sorts first.
            if ((0 == first.GetLength()) || (0 == second.GetLength()))
            {
                // One value ended at the piece before: it is the other's prefix.
                return static_cast<std::int32_t>(0 != first.GetLength()) - static_cast<std::int32_t>(0 != second.GetLength());
            }
            const std::int32_t result = in_comparator.Compare(first.GetBuffer(), first.GetLength(), second.GetBuffer(), second.GetLength());
            if ((0 != result) || !firstMore || !secondMore)
            {
                // With equal pieces, the value that still has data is the longer and sorts after:
                // if only the first has more, the result is 1 - 0 = 1. If neither has more, the
                // result is 0 and the values are equal.
                return (0 != result) ? result : (static_cast<std::int32_t>(firstMore) - static_cast<std::int32_t>(secondMore));
            }
        }
    }

    // Gathers both values in full before a single Compare. The buffers live in m_pieces and are
    // cleared rather than freed, so their memory is reused by later comparisons.
    std::int32_t ETRowComparator::CompareWholeValues(ETCellComparator& in_comparator, std::uint16_t in_column, const Cell& in_first, const Cell& in_second) const
    {
        if (!m_pieces)
        {
            m_pieces = std::make_unique<LongPieces>();
        }
        const Cell* const cells[2] = {&in_first, &in_second};
        for (std::uint32_t side = 0; side < 2; ++side)
        {
            std::vector<std::uint8_t>& whole = m_pieces->m_whole[side];
            whole.clear();
            // A whole value needs no cache lookup, but is still copied so that both sides are
            // compared from the same kind of buffer.
            if (!IsCut(*cells[side], in_column))
            {
                const std::uint8_t* const bytes = static_cast<const std::uint8_t*>(cells[side]->m_data);
                whole.assign(bytes, bytes + cells[side]->m_length);
                continue;
            }
            bool more = true;
            // Starts at offset 0, not after the kept bytes, because the buffer must hold the
            // complete value. A value of 150000 bytes is read at offsets 0, 65536 and 131072, the
            // last piece having 18928 bytes.
            for (std::uint64_t offset = 0; more; offset += LONG_PIECE_SIZE)
            {
                more = ReadPiece(*cells[side], in_column, side, offset, LONG_PIECE_SIZE);
                const Support::SqlData& piece = *m_pieces->m_holders[side];
                const std::uint8_t* const bytes = static_cast<const std::uint8_t*>(piece.GetBuffer());
                if (0 != piece.GetLength())
                {
                    whole.insert(whole.end(), bytes, bytes + piece.GetLength());
                }
            }
        }
        // A comparator that orders values as wholes gets both whole; cells are never null.
        static const std::uint8_t s_empty = 0;
        const std::vector<std::uint8_t>& first = m_pieces->m_whole[0];
        const std::vector<std::uint8_t>& second = m_pieces->m_whole[1];
        return in_comparator.Compare(first.empty() ? &s_empty : first.data(), static_cast<std::uint32_t>(first.size()),
                                     second.empty() ? &s_empty : second.data(), static_cast<std::uint32_t>(second.size()));
    }

    // True when side 0 sorts strictly before side 1. Keys are tried in order and the first that
    // differs decides. Rows equal on every key give false, also for a row against itself, which
    // the standard sort and heap algorithms require of their comparator.
    template <typename TReader>
    bool ETRowComparator::Less(TReader&& in_reader) const
    {
        for (const ETKeySet::Key& currKey : m_keySet->GetKeys())
        {
            KELVO_ASSERT(currKey.m_cellComparator);
            const Cell first = in_reader(0, currKey.m_column);
            const Cell second = in_reader(1, currKey.m_column);
            // Two NULLs tie and leave the decision to the next key. Against a value, m_nullsFirst
            // alone decides: the key's direction is not applied, so it must already reflect the
            // placement wanted for a descending key.
            if (nullptr == first.m_data)
            {
                if (nullptr == second.m_data)
                {
                    continue;
                }
                return currKey.m_nullsFirst;
            }
            if (nullptr == second.m_data)
            {
                return !currKey.m_nullsFirst;
            }
            const std::int32_t result = CompareCells(*currKey.m_cellComparator, currKey.m_column, first, second);
            if (0 != result)
            {
                // For values 5 and 7 the result is negative: an ascending key returns true, a
                // descending one false.
                return currKey.m_isAscending ? (result < 0) : (result > 0);
            }
        }
        return false;
    }

    // Row numbers refer to the installed source: table-wide numbers for blocks, 0 and 1 for
    // SqlData rows.
    bool ETRowComparator::operator()(std::uint64_t in_row0, std::uint64_t in_row1)
    {
        KELVO_ASSERT(IsKeySetSet());
        return Less([&](std::uint32_t in_side, std::uint16_t in_column)
                    { return GetCell(in_side, in_column, (0 == in_side) ? in_row0 : in_row1); });
    }

    // Independent of the installed blocks or rows: it needs only the key set and the row
    // properties, and both buffers must have the layout these describe.
    bool ETRowComparator::operator()(const std::uint8_t* in_rowBuffer1, const std::uint8_t* in_rowBuffer2)
    {
        KELVO_ASSERT(IsKeySetSet());
        KELVO_ASSERT(in_rowBuffer1);
        KELVO_ASSERT(in_rowBuffer2);
        KELVO_ASSERT(m_rowProperties);
        return Less([&](std::uint32_t in_side, std::uint16_t in_column)
                    { return GetBufferCell(in_column, (0 == in_side) ? in_rowBuffer1 : in_rowBuffer2); });
    }

    // Stops at the first key that differs; direction and NULL placement play no part. With
    // in_nullEqualsNull false, a NULL in any key makes the rows unequal, even against another
    // NULL, as SQL equality in a join demands.
    template <typename TReader>
    bool ETRowComparator::Equal(TReader&& in_reader, bool in_nullEqualsNull) const
    {
        for (const ETKeySet::Key& currKey : m_keySet->GetKeys())
        {
            KELVO_ASSERT(currKey.m_cellComparator);
            const Cell first = in_reader(0, currKey.m_column);
            const Cell second = in_reader(1, currKey.m_column);
            if ((nullptr == first.m_data) || (nullptr == second.m_data))
            {
                // At least one pointer is null here, so they are equal only if both are: one NULL
                // against a value fails whatever the flag says.
                if ((first.m_data != second.m_data) || !in_nullEqualsNull)
                {
                    return false;
                }
                continue;
            }
            if (0 != CompareCells(*currKey.m_cellComparator, currKey.m_column, first, second))
            {
                return false;
            }
        }
        return true;
    }

    // NULLs count as equal, so rows that tie in Less, with neither before the other, also match
    // here.
    bool ETRowComparator::AreEqual(std::uint64_t in_row0, std::uint64_t in_row1)
    {
        KELVO_ASSERT(IsKeySetSet());
        return Equal([&](std::uint32_t in_side, std::uint16_t in_column)
                     { return GetCell(in_side, in_column, (0 == in_side) ? in_row0 : in_row1); },
                     true);
    }

    // Cells are built from the views' spans without a block, so the spans must hold whole values;
    // the cache is not consulted.
    bool ETRowComparator::AreEqual(HashRowView& in_view0, HashRowView& in_view1, bool in_nullEqualsNull) const
    {
        KELVO_ASSERT(IsKeySetSet());
        return Equal(
            [&](std::uint32_t in_side, std::uint16_t in_column)
            {
                const CellSpan span = ((0 == in_side) ? in_view0 : in_view1).GetColumnSpan(in_column);
                return Cell{span.first, span.second};
            },
            in_nullEqualsNull);
    }

    bool ETRowComparator::AreEqual(const std::pair<const void*, std::uint32_t>* in_row0,
                                   const std::pair<const void*, std::uint32_t>* in_row1, bool in_nullEqualsNull) const
    {
        KELVO_ASSERT(IsKeySetSet() && in_row0 && in_row1);
        return Equal(
            [&](std::uint32_t in_side, std::uint16_t in_column)
            {
                // The arrays are indexed by column number, not by position in the key set, so each
                // must reach at least the highest key column. With keys on columns 1 and 4,
                // entries 1 and 4 are read.
                const std::pair<const void*, std::uint32_t>& span = ((0 == in_side) ? in_row0 : in_row1)[in_column];
                return Cell{span.first, span.second};
            },
            in_nullEqualsNull);
    }
}
