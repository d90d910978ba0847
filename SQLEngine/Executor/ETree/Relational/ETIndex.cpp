#include "SQLEngine/Executor/ETree/Relational/ETIndex.h"

#include "DSI/DSIDirection.h"
#include "DSI/IColumns.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AERelationalExpr.h"
#include "SQLEngine/Common/SEInvalidArgumentException.h"
#include "SQLEngine/Common/SEInvalidOperationException.h"
#include "SQLEngine/DSIExt/DSIExtIndex.h"
#include "SQLEngine/DSIExt/DSIExtResultSet.h"
#include "SQLEngine/Executor/ETree/ETNodeVisitor.h"
#include "Support/Assertions.h"
#include "Support/TypedDataWrapper/SqlData.h"

namespace Kelvo::SQLEngine
{
    ETIndex::ETIndex(
        Support::SharedPtr<DSIExtResultSet> in_table,
        std::unique_ptr<DSIExtIndex> in_index,
        std::unique_ptr<ETSeekConditionGenerator> in_generator,
        bool in_supplyNullRow) :
        m_supplyNullRow(in_supplyNullRow),
        m_table(std::move(in_table)),
        m_index(std::move(in_index)),
        m_generator(std::move(in_generator))
    {
        KELVO_ASSERT_MSG(!m_table.IsNull(), "!m_table.IsNull()");
        KELVO_ASSERT_MSG(nullptr != m_index, "!m_index.IsNull()");
        m_columnMap.assign(GetColumnCount(), SE_INVALID_COLUMN_NUMBER);
        for (const auto& [tableColumn, indexColumn] : m_index->GetTableColumnMap())
        {
            KELVO_ASSERT_MSG(tableColumn < m_columnMap.size(), "it->first < m_columnMap.size()");
            KELVO_ASSERT_MSG(SE_INVALID_COLUMN_NUMBER != indexColumn, "SE_INVALID_COLUMN_NUMBER != it->second");
            m_columnMap[tableColumn] = indexColumn;
        }
    }

    ETIndex::~ETIndex() = default;

    void ETIndex::AcceptVisitor(ETNodeVisitor* in_visitor)
    {
        KELVO_ASSERT_MSG(nullptr != in_visitor, "in_visitor");
        in_visitor->Visit(*this);
    }

    ETNode* ETIndex::GetChild(std::size_t in_index)
    {
        if ((0 != in_index) || !m_generator)
        {
            SETHROW_INVALID_ARG();
        }
        return m_generator.get();
    }

    Support::kelvo_wstring ETIndex::GetLogString() const
    {
        return Support::kelvo_wstring(u"ETIndex");
    }

    DSIExtIndex& ETIndex::GetIndex() const
    {
        KELVO_ASSERT_MSG(nullptr != m_index, "!m_index.IsNull()");
        return *m_index;
    }

    void ETIndex::Open(const Context& in_context)
    {
        if (static_cast<std::int32_t>(DSI_FORWARD_ONLY) != in_context.m_cursorType)
        {
            SETHROW_INVALID_ARG();
        }
        GetIndex().Open();
        if (m_generator)
        {
            m_generator->OpenInputs();
        }
        m_isSought = false;
        m_hasRow = false;
        m_isNoMatch = false;
        m_isOpen = true;
    }

    void ETIndex::Close()
    {
        GetIndex().Close();
        if (m_generator)
        {
            m_generator->CloseInputs();
        }
        m_table->CloseCursor();
        m_isSought = false;
        m_hasRow = false;
        m_isOpen = false;
    }

    void ETIndex::Reset()
    {
        SeekAndReset();
    }

    DSI::IColumns* ETIndex::GetColumns() const
    {
        KELVO_ASSERT_MSG(!m_table.IsNull(), "!m_table.IsNull()");
        return m_table->GetSelectColumns();
    }

    DSI::IColumn* ETIndex::GetColumn(std::uint16_t in_column) const
    {
        DSI::IColumns* columns = GetColumns();
        KELVO_ASSERT(columns);
        if (in_column >= columns->GetColumnCount())
        {
            SETHROW_INVALID_ARG();
        }
        return columns->GetColumn(in_column);
    }

    std::uint16_t ETIndex::GetColumnCount() const
    {
        DSI::IColumns* columns = GetColumns();
        KELVO_ASSERT(columns);
        return columns->GetColumnCount();
    }

    bool ETIndex::GetDataNeeded(std::uint16_t in_column) const
    {
        return m_table->GetDataNeeded(in_column);
    }

    bool ETIndex::GetRowCount(std::uint64_t&)
    {
        return false;
    }

    std::uint16_t ETIndex::GetMappedColumnIndex(std::uint16_t in_columnIndex) const
    {
        KELVO_ASSERT(in_columnIndex < m_columnMap.size());
        const std::uint16_t mappedColumn = m_columnMap[in_columnIndex];
        KELVO_ASSERT(SE_INVALID_COLUMN_NUMBER != mappedColumn);
        return mappedColumn;
    }

    bool ETIndex::RetrieveData(std::uint16_t in_column, ETDataRequest& io_dataRequest)
    {
        KELVO_ASSERT(io_dataRequest.GetSqlData());
        const std::uint16_t indexColumn = GetMappedColumnIndex(in_column);
        if (m_supplyNullRow && !m_hasRow)
        {
            io_dataRequest.GetSqlData()->SetNull(true);
            return false;
        }
        return GetIndex().RetrieveData(indexColumn, io_dataRequest.GetSqlData(), io_dataRequest.GetOffset(), io_dataRequest.GetMaxSize());
    }

    bool ETIndex::DoMove(const ETMoveRequest& in_request)
    {
        if (DSI::DSI_DIR_NEXT != in_request.m_direction)
        {
            SETHROW_INVALID_ARG();
        }
        // The listeners hear of the move through Move; MoveToNextRow tells them itself
        // only when a bookmark source steps the index directly.
        if (!m_isSought)
        {
            Seek();
            m_isSought = true;
        }
        m_hasRow = !m_isNoMatch && GetIndex().MoveToNextRow();
        return m_hasRow;
    }

    bool ETIndex::MoveToNextRow()
    {
        if (!m_isSought)
        {
            Seek();
            m_isSought = true;
        }
        m_hasRow = !m_isNoMatch && GetIndex().MoveToNextRow();
        NotifyCacheInvalidationListeners();
        return m_hasRow;
    }

    bool ETIndex::Seek()
    {
        DSIExtIndex& index = GetIndex();
        if (!m_generator)
        {
            index.Seek();
            return false;
        }
        const ETSeekConditionGenerationResult result = m_generator->GenerateSeekCondition();
        switch (result)
        {
            case ET_SEEK_CONDITION_CHANGED:
                m_isNoMatch = false;
                index.Seek(m_generator->GetGeneratedSeekCondition());
                return true;
            case ET_SEEK_CONDITION_UNCHANGED:
                if (m_isSought && !m_isNoMatch)
                {
                    index.Rewind();
                    return false;
                }
                m_isNoMatch = false;
                index.Seek(m_generator->GetGeneratedSeekCondition());
                return true;
            case ET_SEEK_CONDITION_NO_MATCH:
            {
                const bool wasClear = !m_isNoMatch;
                m_isNoMatch = true;
                return wasClear;
            }
            default:
                SETHROW_INVALID_OPR("Seek");
        }
    }

    bool ETIndex::SeekAndReset()
    {
        m_hasRow = false;
        if (!m_generator)
        {
            const bool rewound = GetIndex().Rewind();
            m_isSought = true;
            return rewound;
        }
        m_generator->ResetInputs();
        const bool changed = Seek();
        m_isSought = true;
        return changed;
    }

    const void* ETIndex::GetBookmark()
    {
        SETHROW_INVALID_OPR("GetBookmark");
    }

    bool ETIndex::GotoBookmark(const void*)
    {
        SETHROW_INVALID_OPR("GotoBookmark");
    }

    void ETIndex::AppendRow()
    {
        SETHROW_INVALID_OPR("AppendRow");
    }

    void ETIndex::DeleteRow()
    {
        GetIndex().DeleteRow();
    }

    void ETIndex::OnFinishDMLBatch()
    {
        GetIndex().OnFinishDMLBatch();
    }

    void ETIndex::OnFinishRowUpdate()
    {
        GetIndex().OnFinishRowUpdate();
    }

    void ETIndex::OnStartDMLBatch(std::int32_t in_kind, std::int64_t in_rowCount)
    {
        GetIndex().OnStartDMLBatch(in_kind, in_rowCount);
    }

    void ETIndex::OnStartRowUpdate()
    {
        GetIndex().OnStartRowUpdate();
    }

    bool ETIndex::WriteData(std::uint16_t in_column, Support::SqlData* in_sqlData, std::uint32_t in_offset, bool in_isDefault)
    {
        return GetIndex().WriteData(GetMappedColumnIndex(in_column), in_sqlData, in_offset, in_isDefault);
    }
}
