#pragma once

#include <memory>
#include <vector>

#include "SQLEngine/AEProcessor/AEBuilder/AEParseTreeVisitor.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AEPivot.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AERelationalExpr.h"
#include "Support/SharedPtr.h"
#include "Support/kelvo_wstring.h"

namespace Kelvo::SQLEngine
{
    class AEQueryScope;

    /// Builds one UNPIVOT table reference of a FROM clause into an AEUnpivot and registers it
    /// in the FROM clause's scope under its correlation name (a generated 30-character name
    /// when none is written). The groups are built in a child scope that holds only the
    /// unpivoted table. Every group must name one operand column per value column and, when it
    /// has aliases, one alias per name column: a surplus is refused, not dropped. One object
    /// serves one Build.
    class AEUnpivotBuilder : public AEParseTreeVisitor
    {
    public:
        /// A null scope is SEInvalidArgumentException.
        explicit AEUnpivotBuilder(const Support::SharedPtr<AEQueryScope>& in_scope);

        ~AEUnpivotBuilder() override;

        /// A null node is SEInvalidArgumentException, a node that is no UNPIVOT clause
        /// SEInvalidParseTreeException. A group column of another table is
        /// ColumnNotReferToUnpivotOperand; no value column, no group, or a group (alias list)
        /// whose width differs from the value (name) columns is InvalidNumberColumnsSet with
        /// "UNPIVOT". Errors of the pieces and of the node pass through.
        AERelationalExprPtr Build(PSParseNode* in_node);

        void VisitNonTerminalParseNode(PSNonTerminalParseNode* in_node) override;

    private:
        void ProcessNullsOpt(const PSParseNode* in_nullsOption);
        void ProcessMeasureColumnList(const PSParseNode* in_measureColumnList);
        void ProcessUnpivotColumnList(const PSParseNode* in_unpivotColumnList);
        void ProcessUnpivotGroupDefinitionList(PSParseNode* in_unpivotGroupDefinitionList, const AENamedRelationalExpr& in_operand);

        Support::SharedPtr<AEUnpivotGroupDefinition> BuildUnpivotGroupDefinition(PSParseNode* in_group, const AENamedRelationalExpr& in_operand);

        /// InvalidNumberColumnsSet unless there are value columns and groups, and every group
        /// is exactly as wide as the columns it feeds.
        void CheckWidths() const;

        Support::SharedPtr<AEQueryScope> m_scope;
        std::vector<Support::kelvo_wstring> m_valueColumnNames;
        std::vector<Support::kelvo_wstring> m_nameColumnNames;
        std::unique_ptr<AEUnpivotGroupDefinitionList> m_groups;
        Support::SharedPtr<AEQueryScope> m_newQueryScope;
        bool m_includeNulls = false;
        AERelationalExprPtr m_nodePtr;
    };
}
