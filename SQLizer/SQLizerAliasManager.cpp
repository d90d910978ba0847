#include "SQLizer/SQLizerAliasManager.h"

#include <vector>

#include "SQLEngine/AEProcessor/AETree/AENode.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AESubQuery.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AETable.h"
#include "SQLEngine/AEProcessor/AETree/Value/AEColumn.h"
#include "SQLEngine/AEProcessor/AETree/Value/AEProxyColumn.h"
#include "SQLEngine/AEProcessor/AETree/Value/AERename.h"
#include "SQLizer/SQLizerClause.h"
#include "SQLizer/SQLizerOptions.h"
#include "SQLizer/SQLizerQueryScope.h"
#include "SQLizer/SQLizerQueryScopeManager.h"
#include "Support/KelvoTextEscapes.h"

namespace Kelvo::SQLizer
{
    using namespace Kelvo::SQLEngine;

    SQLizerAliasManager::SQLizerAliasManager(
        SQLizerClauseStack* in_clauses,
        SQLizerQueryScopeManager* in_scopeManager,
        SQLizerOptions* in_options) :
        m_clauses(in_clauses),
        m_scopeManager(in_scopeManager),
        m_options(in_options)
    {
    }

    void SQLizerAliasManager::MakeUniqueName(const std::string& in_base, std::string& out_name)
    {
        // Built in out_name, which most callers hand in empty: a name per select item and
        // relation, so no temporary texts.
        out_name.assign("C_");
        std::string hex;
        Support::BytesToHexString(reinterpret_cast<const std::uint8_t*>(in_base.data()), in_base.size(), hex);
        out_name += hex;
        auto place = m_usedNames.lower_bound(out_name);
        while ((m_usedNames.end() != place) && (*place == out_name))
        {
            out_name.assign(in_base);
            out_name += '_';
            out_name += std::to_string(m_counter);
            ++m_counter;
            place = m_usedNames.lower_bound(out_name);
        }
        m_usedNames.emplace_hint(place, out_name);
    }

    void SQLizerAliasManager::MakeScopeName(std::string& out_name)
    {
        MakeUniqueName("S", out_name);
    }

    void SQLizerAliasManager::AssignColumnAlias(AENode* in_node)
    {
        std::string name;
        if (AE_NT_VX_RENAME == in_node->GetNodeType())
        {
            MakeUniqueName(static_cast<const AERename*>(in_node)->GetName().GetAsUTF8(), name);
        }
        if (name.empty())
        {
            if (!m_options->IsEnabled(SQLIZER_OPT_ALIAS_EVERY_SELECT_ITEM))
            {
                return;
            }
            MakeUniqueName("C", name);
        }
        if (m_options->IsEnabled(SQLIZER_OPT_SET_OPERATION_CLASS_ALIAS))
        {
            const void* columnClass = m_scopeManager->GetSetOperationColumnClass(in_node);
            if (nullptr != columnClass)
            {
                const auto found = m_classAliases.find(columnClass);
                if (m_classAliases.end() != found)
                {
                    name = found->second;
                }
                else
                {
                    MakeUniqueName("C", name);
                    m_classAliases[columnClass] = name;
                }
            }
        }
        SQLizerQueryScope* scope = m_scopeManager->GetCurrentScope();
        if (nullptr != scope)
        {
            scope->SetName(StripProxy(in_node), name);
        }
    }

    void SQLizerAliasManager::AssignGeneratedColumnAlias(SQLizerQueryScope* in_scope, AENode* in_node)
    {
        std::string name;
        MakeUniqueName("C", name);
        in_scope->SetName(StripProxy(in_node), name);
    }

    void SQLizerAliasManager::AssignCorrelationName(AENode* in_relation)
    {
        std::string name;
        if (AE_NT_RX_TABLE == in_relation->GetNodeType())
        {
            const auto* table = static_cast<const AETable*>(in_relation);
            Support::kelvo_wstring catalog;
            Support::kelvo_wstring schema;
            Support::kelvo_wstring tableName;
            table->GetCatalogName(catalog);
            table->GetSchemaName(schema);
            table->GetTableName(tableName);
            if ((0 == catalog.GetLength()) && (0 == schema.GetLength()))
            {
                MakeUniqueName(tableName.GetAsUTF8(), name);
            }
            else if (m_options->IsEnabled(SQLIZER_OPT_SCHEMA_TABLE_CORRELATION))
            {
                MakeUniqueName(schema.GetAsUTF8() + "_" + tableName.GetAsUTF8(), name);
            }
        }
        else if (AE_NT_RX_SUBQUERY == in_relation->GetNodeType())
        {
            MakeUniqueName(static_cast<const AESubQuery*>(in_relation)->GetCorrelationName().GetAsUTF8(), name);
        }
        SQLizerQueryScope* scope = m_scopeManager->GetCurrentScope();
        if (!name.empty() && (nullptr != scope))
        {
            scope->SetName(in_relation, name);
        }
    }

    bool SQLizerAliasManager::IsNameable(const AENode* in_node) const
    {
        return in_node->IsValueExpr() || m_scopeManager->IsRelationOfItsScope(in_node);
    }

    bool SQLizerAliasManager::FindAlias(const AENode* in_node, std::string& io_text) const
    {
        const SQLizerQueryScope* scope = m_scopeManager->GetCurrentScope();
        if (!IsNameable(in_node) || (nullptr == scope))
        {
            return false;
        }
        const AENode* key = in_node->IsValueExpr() ? StripProxy(in_node) : in_node;
        if (!m_scopeManager->HasName(key))
        {
            return false;
        }
        const std::string* name = scope->FindName(key);
        if (nullptr == name)
        {
            return false;
        }
        io_text += *name;
        return true;
    }

    bool SQLizerAliasManager::FindAliasInScopes(const AENode* in_node, const SQLizerQueryScope* in_scope, std::string& io_text) const
    {
        const AENode* key = in_node->IsValueExpr() ? StripProxy(in_node) : in_node;
        const SQLizerQueryScope* level = nullptr;
        bool reached = false;
        if (AE_NT_VX_COLUMN == key->GetNodeType())
        {
            const AENode* relation = static_cast<const AEColumn*>(key)->GetNamedRelationalExpr();
            if ((nullptr != relation) && (AE_NT_RX_SUBQUERY == relation->GetNodeType()) &&
                (m_scopeManager->GetScope(relation) == in_scope) && m_scopeManager->IsRelationOfItsScope(relation))
            {
                const SQLizerQueryScope* inner = m_scopeManager->GetOpenedScope(relation);
                const AEValueExpr* item =
                    (nullptr == inner) ? nullptr : inner->FindSelectItemByName(static_cast<const AEValueExpr*>(key));
                if (nullptr != item)
                {
                    key = StripProxy(item);
                    level = inner;
                    reached = true;
                }
            }
        }
        if (!reached)
        {
            // An expression is only ever named by a level's record of it.
            if (key->IsValueExpr() && !m_scopeManager->HasName(key))
            {
                return false;
            }
            level = m_scopeManager->GetScope(key);
        }
        std::string name;
        const SQLizerQueryScope* previous = nullptr;
        for (; nullptr != level; previous = level, level = level->GetParent())
        {
            const std::string* recorded = level->FindName(key);
            if (nullptr != recorded)
            {
                name = *recorded;
            }
            else if (!key->IsValueExpr() && (nullptr != previous) && previous->IsSynthetic())
            {
                name = static_cast<const SQLizerSyntheticQueryScope*>(previous)->GetName();
            }
            if (level == in_scope)
            {
                reached = true;
                break;
            }
        }
        if (!reached || name.empty())
        {
            return false;
        }
        io_text += name;
        return true;
    }

    bool SQLizerAliasManager::FindReferenceName(const AENode* in_node, std::string& io_text) const
    {
        const SQLizerQueryScope* current = m_scopeManager->GetCurrentScope();
        if (nullptr == current)
        {
            return false;
        }
        const AENode* key = in_node->IsValueExpr() ? StripProxy(in_node) : in_node;
        if ((!in_node->IsValueExpr() || m_scopeManager->IsCurrentClauseInClauseSet()) && m_scopeManager->HasName(key))
        {
            const std::string* name = current->FindName(key);
            if (nullptr != name)
            {
                io_text += *name;
                return true;
            }
        }
        if (FindAliasInScopes(in_node, current, io_text))
        {
            return true;
        }
        if (!in_node->IsValueExpr())
        {
            const SQLizerQueryScope* own = m_scopeManager->GetScope(in_node);
            for (const SQLizerQueryScope* scope = current; nullptr != scope; scope = scope->GetParent())
            {
                if (scope == own)
                {
                    const std::string* name = own->FindName(in_node);
                    if (nullptr != name)
                    {
                        io_text += *name;
                        return true;
                    }
                    break;
                }
            }
        }
        return false;
    }

    void SQLizerAliasManager::Reset()
    {
        m_usedNames.clear();
        m_classAliases.clear();
        m_counter = 0;
    }

    const AENode* SQLizerAliasManager::StripProxy(const AENode* in_node)
    {
        const AENode* node = in_node;
        while ((nullptr != node) && (AE_NT_VX_PROXY_COLUMN == node->GetNodeType()))
        {
            const AENode* proxied = static_cast<const AEProxyColumn*>(node)->GetProxiedExpr();
            if (nullptr == proxied)
            {
                break;
            }
            node = proxied;
        }
        return node;
    }
}
