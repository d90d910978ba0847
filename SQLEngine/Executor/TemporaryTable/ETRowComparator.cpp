#include "SQLEngine/Executor/TemporaryTable/ETRowComparator.h"

#include "DSI/TemporaryTable/RowBlock.h"
#include "DSI/TemporaryTable/RowProperties.h"
#include "SQLEngine/Executor/TemporaryTable/ETCellComparator.h"
#include "SQLEngine/Executor/TemporaryTable/ETKeySet.h"
#include "SQLEngine/Executor/ETree/Relational/JoinAlgorithms/HashRowView.h"
#include "Support/Assertions.h"
#include "Support/TypedDataWrapper/SqlData.h"

namespace Kelvo::SQLEngine
{
    ETRowComparator::ETRowComparator(const ETKeySet* in_keySet) : m_keySet(in_keySet)
    {
        KELVO_ASSERT(m_keySet);
    }

    ETRowComparator::ETRowComparator(const DSI::RowProperties* in_rowProperties) : m_rowProperties(in_rowProperties)
    {
    }

    void ETRowComparator::SetRowBlock(DSI::RowBlock* in_block)
    {
        SetRowBlocks(in_block, in_block);
    }

    void ETRowComparator::SetRowBlocks(DSI::RowBlock* in_block0, DSI::RowBlock* in_block1)
    {
        m_data0 = in_block0;
        m_data1 = in_block1;
        m_isBlockMode = true;
    }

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
            Cell cell{nullptr, 0};
            cell.m_data = block->GetCellBuffer(in_column, in_rowNum - block->GetStartRowNum(), cell.m_length);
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
            return Cell{nullptr, 0};
        }
        return Cell{data->GetBuffer(), data->GetLength()};
    }

    ETRowComparator::Cell ETRowComparator::GetBufferCell(std::uint16_t in_column, const std::uint8_t* in_row) const
    {
        Cell cell{nullptr, 0};
        cell.m_data = m_rowProperties->RetrieveData(in_column, in_row, cell.m_length);
        return cell;
    }

    template <typename TReader>
    bool ETRowComparator::Less(TReader&& in_reader) const
    {
        for (const ETKeySet::Key& currKey : m_keySet->GetKeys())
        {
            KELVO_ASSERT(currKey.m_cellComparator);
            const Cell first = in_reader(0, currKey.m_column);
            const Cell second = in_reader(1, currKey.m_column);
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
            const std::int32_t result = currKey.m_cellComparator->Compare(first.m_data, first.m_length, second.m_data, second.m_length);
            if (0 != result)
            {
                return currKey.m_isAscending ? (result < 0) : (result > 0);
            }
        }
        return false;
    }

    bool ETRowComparator::operator()(std::uint64_t in_row0, std::uint64_t in_row1)
    {
        KELVO_ASSERT(IsKeySetSet());
        return Less([&](std::uint32_t in_side, std::uint16_t in_column)
                    { return GetCell(in_side, in_column, (0 == in_side) ? in_row0 : in_row1); });
    }

    bool ETRowComparator::operator()(const std::uint8_t* in_rowBuffer1, const std::uint8_t* in_rowBuffer2)
    {
        KELVO_ASSERT(IsKeySetSet());
        KELVO_ASSERT(in_rowBuffer1);
        KELVO_ASSERT(in_rowBuffer2);
        KELVO_ASSERT(m_rowProperties);
        return Less([&](std::uint32_t in_side, std::uint16_t in_column)
                    { return GetBufferCell(in_column, (0 == in_side) ? in_rowBuffer1 : in_rowBuffer2); });
    }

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
                if ((first.m_data != second.m_data) || !in_nullEqualsNull)
                {
                    return false;
                }
                continue;
            }
            if (0 != currKey.m_cellComparator->Compare(first.m_data, first.m_length, second.m_data, second.m_length))
            {
                return false;
            }
        }
        return true;
    }

    bool ETRowComparator::AreEqual(std::uint64_t in_row0, std::uint64_t in_row1)
    {
        KELVO_ASSERT(IsKeySetSet());
        return Equal([&](std::uint32_t in_side, std::uint16_t in_column)
                     { return GetCell(in_side, in_column, (0 == in_side) ? in_row0 : in_row1); },
                     true);
    }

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
                const std::pair<const void*, std::uint32_t>& span = ((0 == in_side) ? in_row0 : in_row1)[in_column];
                return Cell{span.first, span.second};
            },
            in_nullEqualsNull);
    }
}
