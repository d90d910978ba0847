#include "SQLEngine/AEProcessor/AEBuilder/AEStatementBuilder.h"

#include <memory>
#include <utility>

#include "SQLEngine/AEProcessor/AEBuilder/AEBuilderUtilities.h"
#include "SQLEngine/AEProcessor/AEBuilder/AEDmlStatementBuilder.h"
#include "SQLEngine/AEProcessor/AEBuilder/AEQueryScope.h"
#include "SQLEngine/AEProcessor/AEBuilder/Boolean/AEPredicateBuilders.h"
#include "SQLEngine/AEProcessor/AEBuilder/Relational/AEProcedureBuilder.h"
#include "SQLEngine/AEProcessor/AEBuilder/Relational/AEQuerySpecBuilder.h"
#include "SQLEngine/AEProcessor/AEBuilder/Relational/AERelationalExprBuilder.h"
#include "SQLEngine/AEProcessor/AEBuilder/Relational/AETableConstructorListBuilder.h"
#include "SQLEngine/AEProcessor/AEBuilder/Statement/AEDdlStatementBuilder.h"
#include "SQLEngine/AEProcessor/AETree/AENodeBlocks.h"
#include "SQLEngine/AEProcessor/AETree/AEStatement.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AESort.h"
#include "SQLEngine/AEProcessor/AETree/Statement/AEQuery.h"
#include "SQLEngine/AEProcessor/AETree/Statement/AEWrappingStatements.h"
#include "SQLEngine/Parser/PSNonTerminalParseNode.h"
#include "SQLEngine/Parser/PSNonTerminalType.h"
#include "SQLEngine/Parser/PSParserThrow.h"
#include "Support/Assertions.h"

namespace Kelvo::SQLEngine
{
    namespace
    {
        constexpr const char* BUILDER_UNIT = "AEStatementBuilder.cpp";
    }

    AEStatementBuilderBase::AEStatementBuilderBase(DSIExtDataEngineFrame* in_dataEngine) : m_dataEngine(in_dataEngine)
    {
        if (nullptr == m_dataEngine)
        {
            PS_THROW_INVALID_ARG(BUILDER_UNIT);
        }
    }

    AEStatementBuilderBase::~AEStatementBuilderBase() = default;

    std::unique_ptr<AEStatement> AEStatementBuilderBase::Build(PSParseNode* in_node)
    {
        if (nullptr == in_node)
        {
            PS_THROW_INVALID_ARG(BUILDER_UNIT);
        }
        m_nodePtr.reset();
        if (in_node->IsInterior())
        {
            // A statement is a non-terminal: visited as such without the node's own dispatch,
            // which would only tell that.
            VisitNonTerminalParseNode(static_cast<PSNonTerminalParseNode*>(in_node));
        }
        else
        {
            in_node->AcceptVisitor(this);
        }
        KELVO_ASSERT(m_nodePtr);
        // A refused LIKE pattern counts only once the whole statement shows where it stands.
        RaiseRefusedLikePatterns(*m_nodePtr, *m_dataEngine->GetContextHolder());
        return std::move(m_nodePtr);
    }

    void AEStatementBuilder::VisitNonTerminalParseNode(PSNonTerminalParseNode* in_node)
    {
        KELVO_ASSERT(in_node);
        const std::int32_t kind = in_node->GetNonTerminalType();
        if ((PS_NT_SELECT_STATEMENT == kind) || (PS_NT_TOP_LEVEL_SELECT_STATEMENT == kind)) [[likely]]
        {
            // The usual statement, told before the dispatch: its road then runs through a few
            // lines rather than over the table of every kind.
            m_nodePtr = AEQueryBuilder::BuildQueryStatement(*in_node, *m_dataEngine);
            return;
        }
        switch (kind)
        {
            case PS_NT_SELECT_STATEMENT:
            case PS_NT_TOP_LEVEL_SELECT_STATEMENT:
            case PS_NT_UNION:
            case PS_NT_UNION_ALL:
            case PS_NT_EXCEPT:
            case PS_NT_EXCEPT_ALL:
            case PS_NT_INTERSECT:
            case PS_NT_INTERSECT_ALL:
            case PS_NT_NATIVE_QUERY:
            case PS_NT_QUERY_SPEC_WITH_WITH_CLAUSE:
                // The node is a non-terminal already: the query builder's own visit of it is
                // entered straight.
                m_nodePtr = AEQueryBuilder::BuildQueryStatement(*in_node, *m_dataEngine);
                return;
            case PS_NT_TABLE_VALUE_LIST:
                BuildTableValueListQuery(in_node);
                return;
            case PS_NT_CREATE_INDEX_STATEMENT:
            case PS_NT_CREATE_TABLE_STATEMENT:
            case PS_NT_CREATE_TABLE_AS_SELECT_STATEMENT:
            case PS_NT_DROP_INDEX_STATEMENT:
            case PS_NT_DROP_TABLE_STATEMENT:
                BuildDdlStatement(in_node);
                return;
            case PS_NT_DELETE_STATEMENT_SEARCHED:
            case PS_NT_INSERT_STATEMENT:
            case PS_NT_MERGE_STATEMENT:
            case PS_NT_UPDATE_STATEMENT_SEARCHED:
            case PS_NT_UPSERT_STATEMENT_SEARCHED:
            case PS_NT_RETURN_ESCAPE:
            {
                AEDmlStatementBuilder builder(m_dataEngine);
                m_nodePtr = builder.Build(in_node);
                return;
            }
            case PS_NT_PROCEDURE_CALL:
                BuildProcedureCall(in_node);
                return;
            case PS_NT_ALTER_TABLE_STATEMENT:
            case PS_NT_CREATE_VIEW_STATEMENT:
            case PS_NT_DROP_VIEW_STATEMENT:
            case PS_NT_GRANT_STATEMENT:
            case PS_NT_REVOKE_STATEMENT:
                PS_THROW_INVALID_OPR("VisitNonTerminalParseNode", BUILDER_UNIT);
            default:
                PS_THROW_INVALID_PT(BUILDER_UNIT);
        }
    }

    void AEStatementBuilder::BuildQuery(PSParseNode* in_node)
    {
        KELVO_ASSERT(in_node);
        AEQueryBuilder builder(m_dataEngine);
        m_nodePtr = builder.Build(in_node);
    }

    void AEStatementBuilder::BuildDdlStatement(PSParseNode* in_node)
    {
        KELVO_ASSERT(in_node);
        AEDdlStatementBuilder builder(m_dataEngine);
        m_nodePtr = builder.Build(in_node);
    }

    void AEStatementBuilder::BuildProcedureCall(PSParseNode* in_node)
    {
        KELVO_ASSERT(in_node);
        AEProcedureBuilder builder(m_dataEngine);
        m_nodePtr = std::make_unique<AEProcedureCall>(builder.Build(in_node));
        m_nodePtr->RetainScopeRegistry(builder.GetScopeRegistry());
    }

    void AEStatementBuilder::BuildTableValueListQuery(PSParseNode* in_node)
    {
        KELVO_ASSERT(in_node);
        // The query builder names the values of a bare VALUES list, which has no select list to
        // name them.
        BuildQuery(in_node);
    }

    namespace
    {
        /// A query other than a query specification, by the general relation builder.
        [[gnu::noinline]] AERelationalExprPtr BuildRelationInScope(
            const PSParseNode* in_node,
            const Support::SharedPtr<AEQueryScope>& in_scope,
            bool in_isTopLevel)
        {
            return AERelationalExprBuilder(in_scope, in_isTopLevel).Build(in_node);
        }

        /// The query expression of the node built in the scope itself. A query specification,
        /// the usual query, goes straight to its builder, as the relational builder would send
        /// it there; the caller tells it by the node's data type and kind.
        AERelationalExprPtr BuildQueryInScope(
            const PSParseNode* in_node,
            bool in_isQuerySpecification,
            const Support::SharedPtr<AEQueryScope>& in_scope)
        {
            if (in_isQuerySpecification)
            {
                return AEQuerySpecBuilder::Build(*in_node, in_scope);
            }
            return BuildRelationInScope(in_node, in_scope, false);
        }

        /// A bare VALUES statement has no select list to name its values: the root scope,
        /// where nothing else is built, hands out EXPR_1, EXPR_2, ... over its rows. (Out of
        /// the statement builder's lines, as the other rare kinds.)
        [[gnu::noinline]] std::unique_ptr<AEStatement> BuildValuesStatement(
            const PSNonTerminalParseNode& in_node,
            const Support::SharedPtr<AEQueryScope>& in_scope,
            std::shared_ptr<AEQueryScopeRegistry> in_registry)
        {
            const Support::SharedPtr<AEQueryScope> child(new AEQueryScope(in_scope));
            AEScopeLinksGuard clearChild(*child);
            std::unique_ptr<AEStatement> query = std::make_unique<AEQuery>(AETableConstructorListBuilder::Build(in_node, child, in_scope.Get()));
            query->RetainScopeRegistry(std::move(in_registry));
            return query;
        }
    }

    void AEQueryBuilder::CheckTopLevelSelectStatement(const PSParseNode& in_node)
    {
        KELVO_ASSERT(PS_NT_TOP_LEVEL_SELECT_STATEMENT == KindOf(in_node));
        // Only a non-terminal has children: the statement and its ORDER BY are read in place.
        if (2 != ChildCountOf(in_node))
        {
            PS_THROW_INVALID_PT(BUILDER_UNIT);
        }
        const PSParseNode* orderBy = static_cast<const PSNonTerminalParseNode&>(in_node).GetChildren()[1];
        if ((nullptr == orderBy) || !IsParentOfKind(*orderBy, PS_NT_ORDER_BY) || (1 != ChildCountOf(*orderBy)))
        {
            PS_THROW_INVALID_PT(BUILDER_UNIT);
        }
    }

    AERelationalExprPtr AEQueryBuilder::BuildTopLevelSelectStatement(
        const PSParseNode& in_node,
        const Support::SharedPtr<AEQueryScope>& in_scope)
    {
        KELVO_ASSERT(!in_scope.IsNull());
        CheckTopLevelSelectStatement(in_node);
        // The check found the statement and its ORDER BY non-terminals: read in place.
        PSParseNode* const* const parts = static_cast<const PSNonTerminalParseNode&>(in_node).GetChildren();
        // The query is built in this very scope, so that its select list resolves the keys.
        in_scope->SetPtSortSpecList(static_cast<const PSNonTerminalParseNode*>(parts[1])->GetChildren()[0]);
        in_scope->SetHasOrderBy(true);
        const PSParseNode* query = parts[0];
        const bool isQuerySpecification = (nullptr != query) && IsParentOfKind(*query, PS_NT_SELECT_STATEMENT);
        AERelationalExprPtr sorted = BuildQueryInScope(query, isQuerySpecification, in_scope);
        if (isQuerySpecification && (1 < ChildCountOf(*query)))
        {
            PSParseNode* const limit = static_cast<const PSNonTerminalParseNode*>(query)->GetChildren()[1];
            if (!IsNull(limit)) [[unlikely]]
            {
                return BuildTopNSortNode(*limit, std::move(sorted), in_scope);
            }
        }
        return std::make_unique<AESort>(std::move(sorted), in_scope->TakeSortSpec(), in_scope->GetRestrictedColumnCount());
    }

    void AEQueryBuilder::VisitNonTerminalParseNode(PSNonTerminalParseNode* in_node)
    {
        KELVO_ASSERT(in_node);
        m_nodePtr = BuildQueryStatement(*in_node, *m_dataEngine);
    }

    std::unique_ptr<AEStatement> AEQueryBuilder::BuildQueryStatement(PSNonTerminalParseNode& in_node, DSIExtDataEngineFrame& in_dataEngine)
    {
        // The statement owns its scopes through the registry, which breaks the links between
        // scopes and proxy columns when the statement goes. It is made and freed with the
        // statement's nodes, so it is cut where they are.
        auto registry = std::allocate_shared<AEQueryScopeRegistry>(AENodeBlocks::Allocator<AEQueryScopeRegistry>());
        const Support::SharedPtr<AEQueryScope> scope(new AEQueryScope(in_dataEngine));
        AEQueryScopeRegistry::Register(registry, scope);
        AEScopeLinksGuard clearRoot(*scope);
        const std::int32_t kind = in_node.GetNonTerminalType();
        AERelationalExprPtr relation;
        if (PS_NT_TOP_LEVEL_SELECT_STATEMENT == kind)
        {
            relation = BuildTopLevelSelectStatement(in_node, scope);
        }
        else if (PS_NT_SELECT_STATEMENT == kind)
        {
            // A query specification is built in the root scope, as a sorted one is: a child
            // of a scope with no tables would only be searched past on every column reference
            // and make the select list and the conditions look like a subquery's.
            relation = AEQuerySpecBuilder::Build(in_node, scope);
        }
        else if (PS_NT_TABLE_VALUE_LIST == kind) [[unlikely]]
        {
            return BuildValuesStatement(in_node, scope, std::move(registry));
        }
        else
        {
            relation = BuildRelationInScope(&in_node, scope, true);
        }
        std::unique_ptr<AEStatement> query = std::make_unique<AEQuery>(std::move(relation));
        query->RetainScopeRegistry(std::move(registry));
        return query;
    }
}
