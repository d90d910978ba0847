#include "SQLEngine/AEProcessor/AETree/AEValueList.h"

#include <algorithm>

#include "SQLEngine/AEProcessor/AETree/AENodeVisitor.h"
#include "SQLEngine/AEProcessor/AETree/AEUtils.h"
#include "Support/Assertions.h"
#include "Support/NumericCast.h"

namespace Kelvo::SQLEngine
{
    void AEValueList::AcceptVisitor(AENodeVisitor& in_visitor)
    {
        in_visitor.VisitValueList(this);
    }

    AENode* AEValueList::Clone() const
    {
        return CloneList();
    }

    AEValueList* AEValueList::CloneList() const
    {
        return new AEValueList(*this);
    }

    Support::kelvo_wstring AEValueList::GetLogString() const
    {
        return Support::kelvo_wstring(AEGetNodeLogText(AE_NT_VALUELIST));
    }

    bool AEValueList::IsEqual(const AENode* in_another) const
    {
        KELVO_ASSERT(in_another);
        if (AE_NT_VALUELIST != in_another->GetNodeType())
        {
            return false;
        }
        return GetSize() == in_another->GetAsValueList()->GetSize();
    }

    std::size_t AEValueList::AddValue(AEValueExprPtr in_value)
    {
        AddNode(std::move(in_value));
        return GetSize() - 1;
    }

    bool AEValueList::ContainsParameter() const
    {
        for (const AEValueExprPtr& element : m_elements)
        {
            if (element->ContainsParameter())
            {
                return true;
            }
        }
        return false;
    }

    const AEValueExpr* AEValueList::FindTypedElement(const AENode* in_except) const
    {
        if (m_typedAt != GetChangeCount())
        {
            m_firstTyped = NO_POSITION;
            m_secondTyped = NO_POSITION;
            const std::size_t searched = std::min<std::size_t>(m_elements.size(), NO_POSITION);
            for (std::size_t index = 0; index < searched; ++index)
            {
                if (!AEUtils::IsParameterOrNegatedParameter(m_elements[index].Get()))
                {
                    if (NO_POSITION == m_firstTyped)
                    {
                        m_firstTyped = static_cast<std::uint32_t>(index);
                        continue;
                    }
                    m_secondTyped = static_cast<std::uint32_t>(index);
                    break;
                }
            }
            m_typedAt = GetChangeCount();
        }
        for (const std::uint32_t index : {m_firstTyped, m_secondTyped})
        {
            if ((index < m_elements.size()) && (m_elements[index].Get() != in_except))
            {
                return m_elements[index].Get();
            }
        }
        return nullptr;
    }

    DSI::IColumn* AEValueList::GetColumn(std::uint16_t in_column) const
    {
        return GetElement(in_column);
    }

    std::uint16_t AEValueList::GetColumnCount() const
    {
        return Support::NumericCast<std::uint16_t>(GetSize(), __func__, "AEValueList", __LINE__);
    }

    void AEValueList::LogColumns(Support::ILogger* in_log) const
    {
        for (const AEValueExprPtr& element : m_elements)
        {
            element->LogColumn(in_log);
        }
    }
}
