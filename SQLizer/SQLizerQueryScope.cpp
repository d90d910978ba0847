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

    bool SQLizerQueryScope::Recycle()
    {
        // A level of a huge statement does not hold its lists' memory for the life of the
        // thread.
        constexpr std::size_t MAX_KEPT_ENTRIES = 4096;
        if ((m_selectItems.GetSize() + m_names.size() + m_relations.GetSize() + m_exposedColumns.GetSize()) > MAX_KEPT_ENTRIES)
        {
            return false;
        }
        m_exposedColumns.Clear();
        m_restrictedJoins.Clear();
        m_options.Clear();
        m_childScopes.clear();
        m_relations.Clear();
        m_selectItems.Clear();
        // The records stay, for the next statement's names; past the count none is read.
        m_nameCount = 0;
        m_nameIndex.Clear();
        m_lastName = 0;
        m_manager = nullptr;
        m_parent = nullptr;
        m_enteredNode = nullptr;
        m_HasTop = false;
        m_HasDistinct = false;
        m_HasOrderBy = false;
        m_HasGroupBy = false;
        m_HasHaving = false;
        m_HasWhere = false;
        m_HasSelectList = false;
        m_FiltersWritten = false;
        return true;
    }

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

    void SQLizerQueryScope::SetNameOfNamedNode(const AENode* in_node, std::string_view in_name, bool in_isReady)
    {
        const std::size_t position =
            m_nameIndex.Find(in_node, m_nameCount, [this](std::size_t in_position) { return m_names[in_position].m_node; });
        if (SQLizerNodeIndex::NOT_FOUND != position)
        {
            NameRecord& record = m_names[position];
            record.m_name = in_name;
            record.m_readyFrom = in_isReady ? in_name.data() : nullptr;
            return;
        }
        AddNewName(in_node, in_name, in_isReady);
    }

    void SQLizerQueryScope::AppendNameRecord(const AENode* in_node, std::string_view in_name, bool in_isReady)
    {
        m_names.push_back(NameRecord{in_node, std::string(in_name), in_isReady ? in_name.data() : nullptr});
    }

    const std::string* SQLizerQueryScope::FindName(const AENode* in_node) const
    {
        if (const std::string* guessed = FindGuessedName(in_node))
        {
            return guessed;
        }
        const std::size_t position =
            m_nameIndex.Find(in_node, m_nameCount, [this](std::size_t in_position) { return m_names[in_position].m_node; });
        if (SQLizerNodeIndex::NOT_FOUND == position)
        {
            return nullptr;
        }
        m_lastName = position;
        return &m_names[position].m_name;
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
