#pragma once

#include <functional>
#include <memory>

#include "SQLEngine/AEProcessor/AEBuilder/AEStatementBuilder.h"
#include "SQLEngine/AEProcessor/AETree/AEValueList.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AETable.h"
#include "SQLEngine/AEProcessor/AETree/Statement/AESetClause.h"
#include "Support/SharedPtr.h"

namespace Kelvo::SQLEngine
{
    class AEQueryScope;
    class AEQueryScopeRegistry;
    class PSParseNode;

    /// Builds the data-changing statements: searched DELETE, INSERT (column list or not; VALUES
    /// rows, a query or DEFAULT VALUES), searched UPDATE and UPSERT, MERGE, and the
    /// returned-rows escape around a DELETE, INSERT or UPDATE.
    ///
    /// A read-only connection refuses each statement (naming its keyword) before anything is
    /// built. The target table opens for change, with its name as written, in a scope of its
    /// own; an INSERT's source is built in a separate scope, so it cannot name the target's
    /// columns.
    class AEDmlStatementBuilder : public AEStatementBuilderBase
    {
    public:
        /// Receives the scope the target table was registered in, once the statement is built.
        using ScopeCallback = std::function<void(const Support::SharedPtr<AEQueryScope>&)>;

        using AEStatementBuilderBase::AEStatementBuilderBase;

        void VisitNonTerminalParseNode(PSNonTerminalParseNode* in_node) override;

        void BuildDelete(PSParseNode* in_node, const ScopeCallback& in_callback = ScopeCallback());
        void BuildInsert(PSParseNode* in_node, const ScopeCallback& in_callback = ScopeCallback());
        void BuildUpdate(PSParseNode* in_node, const ScopeCallback& in_callback = ScopeCallback());
        void BuildUpsert(PSParseNode* in_node);
        void BuildMerge(PSParseNode* in_node);

        /// {RETURN columns statement}: the columns resolve against the statement's target; when
        /// the connection only returns row-identifier columns for that kind of statement, a
        /// column outside the table's best row identifier is RECInvalidColumns.
        void BuildModifiedRows(PSParseNode* in_node);

        /// The assignments of a SET list: targets resolve in in_columnScope, values in
        /// in_valueScope; a column assigned twice is DuplicatedUpdateColumnName.
        static std::unique_ptr<AESetClauseList> BuildSetClauseList(
            PSParseNode* in_node,
            const Support::SharedPtr<AEQueryScope>& in_columnScope,
            const Support::SharedPtr<AEQueryScope>& in_valueScope);

        /// The columns of a column-name list (empty for an absent list), each resolved in the
        /// scope.
        static std::unique_ptr<AEValueList> BuildColumnList(PSParseNode* in_node, const Support::SharedPtr<AEQueryScope>& in_scope);

    private:
        /// A new root scope of the statement, registered so it goes with the statement.
        Support::SharedPtr<AEQueryScope> MakeRootScope(std::int32_t in_openType);

        /// Opens the target (child 0, a table name) for change in the scope and registers it
        /// under its name.
        std::unique_ptr<AETable> BuildDmlTarget(PSParseNode& in_node, const Support::SharedPtr<AEQueryScope>& in_scope);

        /// The MERGE target with its correlation name, registered in the scope; every column
        /// counts as updated.
        std::unique_ptr<AETable> BuildTargetTable(PSParseNode& in_node, const Support::SharedPtr<AEQueryScope>& in_scope);

        void BuildWhenNotMatchedClause(
            PSParseNode* in_node,
            const Support::SharedPtr<AEQueryScope>& in_assignmentScope,
            const Support::SharedPtr<AEQueryScope>& in_statementScope,
            const AETable& in_targetTable,
            std::unique_ptr<AEValueList>& io_insertColumns,
            std::unique_ptr<AEValueList>& io_insertValues);

        void BuildSearchedSet(PSParseNode* in_node, bool in_isUpsert, const ScopeCallback& in_callback);

        /// Calls the callback, if any, with the target scope, then hands the scopes to the
        /// built statement. A failing callback leaves no statement.
        void FinishStatement(const Support::SharedPtr<AEQueryScope>& in_targetScope, const ScopeCallback& in_callback);

        std::shared_ptr<AEQueryScopeRegistry> m_registry;
        std::vector<Support::SharedPtr<AEQueryScope>> m_rootScopes;
    };
}
