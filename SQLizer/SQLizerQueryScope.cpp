#include "SQLizer/SQLizerQueryScope.h"

#include "SQLEngine/AEProcessor/AETree/AENode.h"
#include "SQLEngine/AEProcessor/AETree/AEValueExpr.h"
#include "SQLEngine/AEProcessor/AETree/Value/AEColumn.h"
#include "SQLizer/SQLizerQueryScopeManager.h"

namespace Kelvo::SQLizer
{
    using namespace Kelvo::SQLEngine;

    SQLizerQueryScope::SQLizerQueryScope(SQLizerQueryScopeManager* in_manager, SQLizerQueryScope* in_parent) :
        m_manager(in_manager),
        m_parent(in_parent)
    {
    }

    SQLizerQueryScope::~SQLizerQueryScope() = default;

    AEValueExpr* SQLizerQueryScope::FindSelectItemByName(const AEValueExpr* in_column) const
    {
        const Support::kelvo_wstring name = in_column->GetName();
        for (AEValueExpr* item : m_selectItems.GetNodes())
        {
            // GetName gives a rename's alias, a column's name and otherwise the name the
            // expression's metadata reports.
            if (item->GetName() == name)
            {
                return item;
            }
        }
        return nullptr;
    }

    void SQLizerQueryScope::SetName(const AENode* in_node, const std::string& in_name)
    {
        m_names[in_node] = in_name;
        if (nullptr != m_manager)
        {
            m_manager->NoteName(in_node, this);
        }
    }

    const std::string* SQLizerQueryScope::FindName(const AENode* in_node) const
    {
        const auto found = m_names.find(in_node);
        return (m_names.end() == found) ? nullptr : &found->second;
    }

    SQLizerSyntheticQueryScope::SQLizerSyntheticQueryScope(
        SQLizerQueryScopeManager* in_manager,
        SQLizerQueryScope* in_parent,
        AENode* in_wrapped,
        std::string in_name) :
        SQLizerQueryScope(in_manager, in_parent),
        m_wrapped(in_wrapped),
        m_name(std::move(in_name)),
        m_wrapsJoin(AE_NT_RX_JOIN == in_wrapped->GetNodeType())
    {
    }
}
