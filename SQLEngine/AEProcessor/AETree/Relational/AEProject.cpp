#include "SQLEngine/AEProcessor/AETree/Relational/AEProject.h"

#include "SQLEngine/AEProcessor/AEOptimizer/AETreeManipulator.h"
#include "SQLEngine/AEProcessor/AETree/AENodeVisitor.h"
#include "Support/Assertions.h"

namespace Kelvo::SQLEngine
{
    namespace
    {
        constexpr const char* PROJECT_UNIT = "AEProject";
    }

    void AESetListColumnNeeded(const AEValueList& in_list, std::uint16_t in_column, bool in_isNeeded, const char* in_unit)
    {
        if (!in_isNeeded)
        {
            return;
        }
        if (in_column >= in_list.GetSize())
        {
            KELVO_THROW(SEInvalidArgumentException(SEMakeSourceParams(in_unit, __LINE__)));
        }
        AETreeManipulator::SetValueExprReferencedColumnsNeeded(in_list.GetElement(in_column));
    }

    AEProject::AEProject(AERelationalExprPtr in_operand, std::unique_ptr<AEValueList> in_projectionList)
        : AEUnaryRelationalExpr(std::move(in_operand)), m_list(AETemplateDetail::Attach(std::move(in_projectionList), this))
    {
    }

    AEProject::AEProject(const AEProject& in_other)
        : AEUnaryRelationalExpr(in_other), m_list(AETemplateDetail::CloneChild(in_other.m_list, this))
    {
    }

    void AEProject::AcceptVisitor(AENodeVisitor& in_visitor)
    {
        in_visitor.VisitProject(this);
    }

    AENode* AEProject::Clone() const
    {
        return new AEProject(*this);
    }

    Support::kelvo_wstring AEProject::GetLogString() const
    {
        return Support::kelvo_wstring(AEGetNodeLogText(AE_NT_RX_PROJECT));
    }

    const AENode* AEProject::GetChild(std::uint32_t in_index) const
    {
        switch (in_index)
        {
            case 0:
                return m_operand.get();
            case 1:
                return m_list.get();
            default:
                PS_THROW_INVALID_ARG(PROJECT_UNIT);
        }
    }

    AENode* AEProject::GetChild(std::uint32_t in_index)
    {
        return const_cast<AENode*>(static_cast<const AEProject*>(this)->GetChild(in_index));
    }

    std::uint16_t AEProject::GetColumnCount() const
    {
        KELVO_ASSERT(AE_MAX_COLUMN_COUNT >= m_list->GetSize());
        return static_cast<std::uint16_t>(m_list->GetSize());
    }

    DSI::IColumn* AEProject::GetColumn(std::uint16_t in_column) const
    {
        if (in_column >= m_list->GetSize())
        {
            PS_THROW_INVALID_ARG(PROJECT_UNIT);
        }
        return m_list->GetElement(in_column);
    }

    DSI::IIndexMetadataList& AEProject::GetIndexes()
    {
        KELVO_ASSERT(m_operand);
        return m_operand->GetIndexes();
    }

    void AEProject::GetDependencies(std::vector<AENode*>& io_dependencies)
    {
        io_dependencies.push_back(m_list.get());
    }

    void AEProject::SetDataNeeded(std::uint16_t in_column, bool in_isNeeded)
    {
        AESetListColumnNeeded(*m_list, in_column, in_isNeeded, PROJECT_UNIT);
    }
}
