#pragma once

#include <memory>

#include "SQLEngine/AEProcessor/AEBuilder/AEParseTreeVisitor.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AERelationalExpr.h"
#include "Support/SharedPtr.h"

namespace Kelvo::SQLEngine
{
    class AEQueryScope;
    class AEStatement;
    class DSIExtDataEngineFrame;

    /// The base of the builders that make whole statements over one data engine (not owned).
    /// One object can build several statements in turn; each Build hands its result over.
    class AEStatementBuilderBase : public AEParseTreeVisitor
    {
    public:
        /// A null data engine is SEInvalidArgumentException.
        explicit AEStatementBuilderBase(DSIExtDataEngineFrame* in_dataEngine);

        ~AEStatementBuilderBase() override;

        /// Builds the statement of the node; a null node is SEInvalidArgumentException.
        std::unique_ptr<AEStatement> Build(PSParseNode* in_node);

    protected:
        DSIExtDataEngineFrame* m_dataEngine;
        std::unique_ptr<AEStatement> m_nodePtr;
    };

    /// Builds the algebraic statement of a parse tree, dispatching on the statement kind.
    /// Statements the engine never runs itself (ALTER TABLE, views, GRANT, REVOKE) are refused
    /// with SEInvalidOperationException; so are the kinds whose builders are not yet part of
    /// the driver, so that such text goes to the data source as it stands.
    class AEStatementBuilder : public AEStatementBuilderBase
    {
    public:
        using AEStatementBuilderBase::AEStatementBuilderBase;

        void VisitNonTerminalParseNode(PSNonTerminalParseNode* in_node) override;

        void BuildQuery(PSParseNode* in_node);

        void BuildTableValueListQuery(PSParseNode* in_node);

        /// CREATE and DROP of tables and indexes (AEDdlStatementBuilder).
        void BuildDdlStatement(PSParseNode* in_node);

        /// {[? =] call procedure(...)} as an AEProcedureCall.
        void BuildProcedureCall(PSParseNode* in_node);
    };

    /// Builds a query (a top-level SELECT ... ORDER BY included, or a bare VALUES list whose
    /// values it names EXPR_1, EXPR_2, ...) into an AEQuery.
    class AEQueryBuilder : public AEStatementBuilderBase
    {
    public:
        using AEStatementBuilderBase::AEStatementBuilderBase;

        void VisitNonTerminalParseNode(PSNonTerminalParseNode* in_node) override;

        /// The AEQuery of a query node, as Build makes it, without a builder object of its own
        /// or a second dispatch on the node's class: what the statement builder calls for the
        /// query kinds.
        static std::unique_ptr<AEStatement> BuildQueryStatement(PSNonTerminalParseNode& in_node, DSIExtDataEngineFrame& in_dataEngine);

        /// Checks the shape of a query followed by ORDER BY (two children, the second an ORDER
        /// BY with one sort list); a malformed node is SEInvalidParseTreeException.
        static void CheckTopLevelSelectStatement(const PSParseNode& in_node);

        /// Builds a query followed by ORDER BY in the given scope, where the query sees the
        /// sort list.
        static AERelationalExprPtr BuildTopLevelSelectStatement(
            const PSParseNode& in_node,
            const Support::SharedPtr<AEQueryScope>& in_scope);
    };
}
