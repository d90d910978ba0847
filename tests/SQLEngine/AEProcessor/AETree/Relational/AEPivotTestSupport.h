/*
 * Gathers a pivot's aggregates, FOR columns and IN entries through separate calls, then passes
 * them together to a new AE::AEPivot. An entry's values are stored twice, as literal expressions
 * and as parse leaves, in the same order, so the two views describe the same entry. Build moves
 * the lists out, so the Add calls come first and one builder makes one pivot. The parse nodes stay
 * here and the pivot is given raw pointers to them, so the builder must outlive their use.
 */
#pragma once

// Builds PIVOT nodes the way the statement builder does: an IN list of entries with their
// parse nodes, which the fixture keeps alive (a parse node does not own what it is given).

#include <memory>
#include <string>
#include <vector>

#include "SQLEngine/AEProcessor/AEBuilder/AEQueryScope.h"
#include "SQLEngine/AEProcessor/AETree/AERelationalTestSupport.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AEPivot.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AETable.h"
#include "SQLEngine/AEProcessor/AETree/Value/AEAggrFunction.h"
#include "SQLEngine/AEProcessor/AETree/Value/AEColumn.h"
#include "SQLEngine/AEProcessor/AETree/Value/AERename.h"
#include "SQLEngine/Parser/PSNonTerminalParseNode.h"
#include "SQLEngine/Parser/PSParseNode.h"

namespace KelvoTest
{
    /// One value of an IN entry: its literal text and kind.
    struct PivotValue
    {
        const char* m_text;
        std::int32_t m_literalType;
    };

    /// One IN entry: its values and its alias (null for none).
    struct PivotEntry
    {
        std::vector<PivotValue> m_values;
        const char16_t* m_alias = nullptr;
    };

    class PivotBuilder
    {
    public:
        explicit PivotBuilder(AE::DSIExtDataEngineContext* in_context)
            : m_scope(new AE::AEQueryScope(in_context)), m_entries(std::make_unique<AE::AEPivotColumnList>())
        {
        }

        void AddEntry(const PivotEntry& in_entry)
        {
            auto values = Kelvo::Support::SharedPtr<AE::AEValueList>(new AE::AEValueList());
            auto parseValues = std::make_unique<AE::PSNonTerminalParseNode>(AE::PS_NT_VALUE_LIST);
            for (const PivotValue& value : in_entry.m_values)
            {
                values->AddValue(Literal(value.m_literalType, value.m_text));
                // The list node takes a bare pointer to this leaf. A growing vector moves the
                // owning pointers and not the nodes, so that pointer stays valid while m_leaves
                // keeps the leaf.
                m_leaves.push_back(std::make_unique<AE::PSLiteralParseNode>(kelvo_wstring(value.m_text), value.m_literalType));
                parseValues->AddChild(m_leaves.back().get());
            }
            auto entryNode = std::make_unique<AE::PSNonTerminalParseNode>(AE::PS_NT_PIVOT_COLUMN);
            entryNode->AddChild(parseValues.get());
            // Must be taken before entryNode is moved into m_nodes below, since the moved-from
            // pointer is null.
            m_parseEntries.push_back(entryNode.get());
            m_nodes.push_back(std::move(parseValues));
            m_nodes.push_back(std::move(entryNode));
            Kelvo::Support::SharedPtr<AE::AEPivotColumn> column(new AE::AEPivotColumn(values));
            if (nullptr != in_entry.m_alias)
            {
                column->SetName(kelvo_wstring(in_entry.m_alias));
            }
            m_entries->AddNode(column);
        }

        /// The aggregate id over the operand column, under the alias when one is given.
        void AddAggregate(AE::AENamedRelationalExpr* in_operand, std::int32_t in_id, std::uint16_t in_column, const char16_t* in_alias)
        {
            // in_operand is held by address, so it has to be the relation later given to Build, or
            // one that lives as long.
            AE::AEValueExprPtr aggregate(new AE::AEAggrFunction(in_id, AE::SE_SQ_ALL, AE::AEValueExprPtr(new AE::AEColumn(in_operand, in_column)), nullptr));
            if (nullptr != in_alias)
            {
                // The alias wraps the aggregate in a rename node and leaves the aggregate itself
                // as it was.
                aggregate = AE::AEValueExprPtr(new AE::AERename(aggregate, kelvo_wstring(in_alias)));
            }
            m_aggregates->AddValue(aggregate);
        }

        void AddFor(AE::AENamedRelationalExpr* in_operand, std::uint16_t in_column)
        {
            m_for->AddValue(AE::AEValueExprPtr(new AE::AEColumn(in_operand, in_column)));
        }

        std::unique_ptr<AE::AEPivot> Build(std::unique_ptr<AE::AENamedRelationalExpr> in_operand, const char16_t* in_correlationName = u"p")
        {
            // The three moved lists are null afterwards, so a later Add call on this builder would
            // go through a null pointer. A null correlation name becomes an empty string.
            return std::make_unique<AE::AEPivot>(
                m_scope, std::move(in_operand), std::move(m_aggregates), std::move(m_for), std::move(m_entries), m_parseEntries,
                (nullptr == in_correlationName) ? kelvo_wstring() : kelvo_wstring(in_correlationName));
        }

    private:
        Kelvo::Support::SharedPtr<AE::AEQueryScope> m_scope;
        std::unique_ptr<AE::AEValueList> m_aggregates = std::make_unique<AE::AEValueList>();
        std::unique_ptr<AE::AEValueList> m_for = std::make_unique<AE::AEValueList>();
        std::unique_ptr<AE::AEPivotColumnList> m_entries;
        std::vector<const AE::PSParseNode*> m_parseEntries;
        // Declared before m_nodes, so the leaves are destroyed after the list nodes that point at
        // them.
        std::vector<std::unique_ptr<AE::PSParseNode>> m_leaves;
        std::vector<std::unique_ptr<AE::PSParseNode>> m_nodes;
    };
}
