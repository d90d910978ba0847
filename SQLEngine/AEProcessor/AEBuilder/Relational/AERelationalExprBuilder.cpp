/*
 * Turns query expressions from the parse tree into relational nodes. Build picks a branch by the
 * node's non-terminal type, and nested queries come back to it through new builder objects, while
 * set operations go through AESetOperationBuilder, which builds its operands with
 * AERelationalExprBuilder again. The stages share state through AEQueryScope: a sort list, a WITH
 * clause or the set-operation flag has to be on the scope before the query that depends on it is
 * built. The outer-reference flag travels the other way, from each finished operand, definition or
 * body up to the builder that asked for it, so it is meaningful only after Build has returned.
 */
#include "SQLEngine/AEProcessor/AEBuilder/Relational/AERelationalExprBuilder.h"

#include <optional>

#include "SQLEngine/AEProcessor/AEBuilder/AEBuilderUtilities.h"
#include "SQLEngine/AEProcessor/AEBuilder/AEParseTreeVisitor.h"
#include "SQLEngine/AEProcessor/AEBuilder/AEQueryScope.h"
#include "SQLEngine/AEProcessor/AEBuilder/AEStatementBuilder.h"
#include "SQLEngine/AEProcessor/AEBuilder/Relational/AENativeRelationExprBuilder.h"
#include "SQLEngine/AEProcessor/AEBuilder/Relational/AEQuerySpecBuilder.h"
#include "SQLEngine/AEProcessor/AEBuilder/Relational/AETableConstructorListBuilder.h"
#include "SQLEngine/AEProcessor/AETree/AESemantics.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AECommonTableExprScope.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AEExcept.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AEIntersect.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AESubQuery.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AEUnion.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AEWithClause.h"
#include "SQLEngine/Common/SESqlErrorException.h"
#include "SQLEngine/DSIExt/DSIExtCustomBehaviorProvider.h"
#include "SQLEngine/DSIExt/DSIExtDataEngineContext.h"
#include "SQLEngine/DSIExt/DSIExtSupportedConversions.h"
#include "SQLEngine/Parser/PSNonTerminalType.h"
#include "SQLEngine/Parser/PSParseTypes.h"
#include "SQLEngine/Parser/PSParserThrow.h"
#include "Support/Assertions.h"

namespace Kelvo::SQLEngine
{
    using Support::kelvo_wstring;
    using Support::SharedPtr;

    namespace
    {
        constexpr const char* RELATIONAL_UNIT = "AERelationalExprBuilder.cpp";

        /// Children of a WITH definition: query, name, column list, SEARCH or CYCLE clause.
        enum : std::uint32_t
        {
            CTE_QUERY = 0,
            CTE_NAME = 1,
            CTE_COLUMNS = 2,
            CTE_SEARCH_OR_CYCLE = 3,
            // A definition must have exactly this many children: an omitted column list or SEARCH
            // clause still fills its slot with a node for which IsNull holds, so the indexes above
            // never shift.
            CTE_CHILD_COUNT = 4
        };

        /// Detaches a WITH clause from its scope however the build ends: the clause is seen only
        /// by its own definitions and body.
        class WithClauseAttachment
        {
        public:
            // The clause stays owned by the caller and is held as a raw pointer, so it must
            // outlive this object.
            WithClauseAttachment(AEQueryScope& in_scope, AEWithClause* in_clause) : m_scope(in_scope)
            {
                m_scope.SetWithClause(in_clause);
            }

            ~WithClauseAttachment()
            {
                // Sets null instead of bringing back an earlier clause, so a scope can carry one
                // attachment at a time. A nested WITH meets this by creating its own scope.
                m_scope.SetWithClause(nullptr);
            }

            // The destructor of a copy would detach the clause while the original still needs it.
            WithClauseAttachment(const WithClauseAttachment&) = delete;
            WithClauseAttachment& operator=(const WithClauseAttachment&) = delete;

        private:
            AEQueryScope& m_scope;
        };

        // MakeSetOperation and SetOperationText treat what they do not name as INTERSECT, so a
        // type added here needs its own case in both.
        bool IsSetOperationType(std::int32_t in_type)
        {
            switch (in_type)
            {
                case PS_NT_UNION:
                case PS_NT_UNION_ALL:
                case PS_NT_EXCEPT:
                case PS_NT_EXCEPT_ALL:
                case PS_NT_INTERSECT:
                case PS_NT_INTERSECT_ALL:
                    return true;
                default:
                    return false;
            }
        }

        /// The set-operation node made over both operands for the parse node's kind.
        AERelationalExprPtr MakeSetOperation(
            std::int32_t in_type,
            ICoercionHandler& in_handler,
            AERelationalExprPtr in_left,
            AERelationalExprPtr in_right)
        {
            switch (in_type)
            {
                case PS_NT_UNION:
                case PS_NT_UNION_ALL:
                    // The last argument tells whether duplicates are kept: false for PS_NT_UNION,
                    // true for PS_NT_UNION_ALL. The other two node classes are given theirs the
                    // same way.
                    return std::make_unique<AEUnion>(
                        &in_handler, std::move(in_left), std::move(in_right), PS_NT_UNION_ALL == in_type);
                case PS_NT_EXCEPT:
                case PS_NT_EXCEPT_ALL:
                    return std::make_unique<AEExcept>(
                        &in_handler, std::move(in_left), std::move(in_right), PS_NT_EXCEPT_ALL == in_type);
                // Reached by INTERSECT and INTERSECT ALL, since AESetOperationBuilder::Build
                // collects only nodes that pass IsSetOperationType.
                default:
                    return std::make_unique<AEIntersect>(
                        &in_handler, std::move(in_left), std::move(in_right), PS_NT_INTERSECT_ALL == in_type);
            }
        }

        // Operator name handed to the select-list validation. ALL is left out, so PS_NT_UNION_ALL
        // also gives "UNION".
        const char16_t* SetOperationText(std::int32_t in_type)
        {
            if ((PS_NT_UNION == in_type) || (PS_NT_UNION_ALL == in_type))
            {
                return u"UNION";
            }
            return ((PS_NT_EXCEPT == in_type) || (PS_NT_EXCEPT_ALL == in_type)) ? u"EXCEPT" : u"INTERSECT";
        }

        /// The engine's behaviour provider for the scope's statement; a scope without one is
        /// SEInvalidArgumentException.
        DSIExtCustomBehaviorProvider& GetScopeBehaviorProvider(const AEQueryScope& in_scope)
        {
            DSIExtDataEngineContext* context = in_scope.GetDataEngineContext();
            if ((nullptr == context) || (nullptr == context->GetCustomBehaviorProvider()))
            {
                PS_THROW_INVALID_ARG(RELATIONAL_UNIT);
            }
            return *context->GetCustomBehaviorProvider();
        }

        // Conversion rules against which the column pairs of a set operation are checked; a
        // provider that has none is refused like a missing provider.
        ISupportedConversions& GetScopeConversions(const AEQueryScope& in_scope)
        {
            DSIExtSupportedConversions* conversions = GetScopeBehaviorProvider(in_scope).GetSupportedConversions();
            if (nullptr == conversions)
            {
                PS_THROW_INVALID_ARG(RELATIONAL_UNIT);
            }
            return *conversions;
        }
    }

    ICoercionHandler& GetScopeCoercionHandler(const AEQueryScope& in_scope)
    {
        ICoercionHandler* handler = GetScopeBehaviorProvider(in_scope).GetCoercionHandler();
        if (nullptr == handler)
        {
            PS_THROW_INVALID_ARG(RELATIONAL_UNIT);
        }
        return *handler;
    }

    AERelationalExprBuilder::AERelationalExprBuilder(SharedPtr<AEQueryScope> in_scope, bool in_childScope)
        : m_scope(std::move(in_scope)), m_childScope(in_childScope)
    {
        // Tests the member because in_scope has already been moved from.
        if (m_scope.IsNull())
        {
            PS_THROW_INVALID_ARG(RELATIONAL_UNIT);
        }
    }

    // With m_childScope set, every call makes another scope. Callers therefore call it once and
    // keep the result, so that the scope they build in is also the one whose outer-reference flag
    // they read.
    SharedPtr<AEQueryScope> AERelationalExprBuilder::ScopeForQuery() const
    {
        return m_childScope ? SharedPtr<AEQueryScope>(new AEQueryScope(m_scope)) : m_scope;
    }

    AERelationalExprPtr AERelationalExprBuilder::Build(const PSParseNode* in_node)
    {
        if (nullptr == in_node)
        {
            PS_THROW_INVALID_ARG(RELATIONAL_UNIT);
        }
        // Must come before GetNonTerminalType below, which is asked only of parent nodes.
        if (PS_DT_PARENT != in_node->GetDataType())
        {
            PS_THROW_INVALID_PT(RELATIONAL_UNIT);
        }
        // The VALUES and native query branches never touch the flag, so this is what makes them
        // report false.
        m_hasOuterReference = false;
        const std::int32_t type = in_node->GetNonTerminalType();
        switch (type)
        {
            case PS_NT_SELECT_STATEMENT:
                return BuildSelectStatement(*in_node);
            case PS_NT_SORTED_SELECT_STATEMENT:
                return BuildSortedSelectStatement(*in_node);
            case PS_NT_TOP_LEVEL_SELECT_STATEMENT:
            {
                const SharedPtr<AEQueryScope> scope = ScopeForQuery();
                std::optional<AEScopeLinksGuard> clearLinks;
                if (m_childScope)
                {
                    clearLinks.emplace(*scope);
                }
                AERelationalExprPtr result = AEQueryBuilder::BuildTopLevelSelectStatement(*in_node, scope);
                m_hasOuterReference = scope->HasOuterReference();
                return result;
            }
            // Built directly in the given scope, whatever m_childScope says.
            case PS_NT_TABLE_VALUE_LIST:
                return AETableConstructorListBuilder::Build(*in_node, m_scope);
            case PS_NT_NATIVE_QUERY:
                return BuildNativeQuery(*in_node);
            case PS_NT_QUERY_SPEC_WITH_WITH_CLAUSE:
                return BuildCommonTableExprScope(*in_node);
            default:
                if (IsSetOperationType(type))
                {
                    // With m_childScope set, m_scope belongs to the enclosing query, and marking
                    // it would subject that query's ORDER BY to the rule for set operations.
                    if (!m_childScope)
                    {
                        // An ORDER BY of this very scope sorts the set operation: its keys
                        // must then be columns of the select list.
                        m_scope->SetSetOperationOrderBy(true);
                    }
                    AESetOperationBuilder builder(m_scope, m_childScope);
                    AERelationalExprPtr result = builder.Build(in_node);
                    m_hasOuterReference = builder.HasOuterReference();
                    return result;
                }
                PS_THROW_INVALID_PT(RELATIONAL_UNIT);
        }
    }

    AERelationalExprPtr AERelationalExprBuilder::BuildSelectStatement(const PSParseNode& in_node)
    {
        KELVO_ASSERT(PS_NT_SELECT_STATEMENT == in_node.GetNonTerminalType());
        const SharedPtr<AEQueryScope> scope = ScopeForQuery();
        // The links of a scope of this builder's own go with the build; those of the given
        // scope (a WITH clause the next operand still needs) stay for its owner to drop.
        std::optional<AEScopeLinksGuard> clearLinks;
        if (m_childScope)
        {
            clearLinks.emplace(*scope);
        }
        // The scope's flag is read only after this call, because building the query is what brings
        // its column references to light.
        AERelationalExprPtr result = AEQuerySpecBuilder::Build(in_node, scope);
        m_hasOuterReference = scope->HasOuterReference();
        return result;
    }

    // Builds the select in a scope that already carries the sort list, then puts a top-N sort over
    // the result. The shape of both children is checked before a scope is created.
    AERelationalExprPtr AERelationalExprBuilder::BuildSortedSelectStatement(const PSParseNode& in_node)
    {
        KELVO_ASSERT(PS_NT_SORTED_SELECT_STATEMENT == in_node.GetNonTerminalType());
        const PSParseNode* select = in_node.GetChild(0);
        if ((2 != in_node.GetChildCount()) || (nullptr == select) || (PS_DT_PARENT != select->GetDataType()) ||
            (PS_NT_SELECT_STATEMENT != select->GetNonTerminalType()) || (select->GetChildCount() < 2))
        {
            PS_THROW_INVALID_PT(RELATIONAL_UNIT);
        }
        // Child 1 of the select is its TOP or LIMIT; the child count checked above guarantees the
        // slot. (SELECT a FROM t ORDER BY a) fails here, while (SELECT TOP 5 a FROM t ORDER BY a)
        // goes on.
        if (IsNull(select->GetChild(1)))
        {
            // Rows of a subquery have no order: sorting them only means something when a TOP
            // or LIMIT keeps the first ones.
            SETHROW_SQL_ERROR(SESqlError(SE_ERR_ORDER_BY_IN_SUBQUERY_WITHOUT_TOP));
        }
        const PSParseNode* orderBy = in_node.GetChild(1);
        if ((nullptr == orderBy) || (PS_DT_PARENT != orderBy->GetDataType()) ||
            (PS_NT_ORDER_BY != orderBy->GetNonTerminalType()) || (1 != orderBy->GetChildCount()))
        {
            PS_THROW_INVALID_PT(RELATIONAL_UNIT);
        }
        // Created regardless of m_childScope: the sort list belongs to this subquery alone and
        // must not land on the enclosing query's scope.
        const SharedPtr<AEQueryScope> scope(new AEQueryScope(m_scope));
        AEScopeLinksGuard clearLinks(*scope);
        scope->SetPtSortSpecList(orderBy->GetChild(0));
        scope->SetHasOrderBy(true);
        // The false matters twice: the select is built in the very scope that holds the sort list,
        // and the inner builder leaves the scope's links in place, to be cleared only when this
        // method ends, after the sort node is made.
        AERelationalExprPtr query = AERelationalExprBuilder(scope, false).Build(select);
        m_hasOuterReference = scope->HasOuterReference();
        return BuildTopNSortNode(*select->GetChild(1), std::move(query), scope);
    }

    AERelationalExprPtr AERelationalExprBuilder::BuildNativeQuery(const PSParseNode& in_node)
    {
        return AENativeRelationExprBuilder(m_scope).BuildNativeQuery(in_node);
    }

    AERelationalExprPtr AERelationalExprBuilder::BuildCommonTableExprScope(const PSParseNode& in_node)
    {
        KELVO_ASSERT(PS_NT_QUERY_SPEC_WITH_WITH_CLAUSE == in_node.GetNonTerminalType());
        const PSParseNode* list = in_node.GetChild(0);
        if ((3 != in_node.GetChildCount()) || (nullptr == list) || (PS_DT_PARENT != list->GetDataType()) ||
            (PS_NT_WITH_CLAUSE_LIST != list->GetNonTerminalType()) || (nullptr == in_node.GetChild(1)) ||
            (nullptr == in_node.GetChild(2)))
        {
            PS_THROW_INVALID_PT(RELATIONAL_UNIT);
        }
        const PSParseNode* withType = in_node.GetChild(2);
        // RECURSIVE gets an SQL error of its own, since the statement is well formed but not
        // supported; anything else in this slot is a malformed tree.
        if (!IsNull(withType))
        {
            if ((PS_DT_FLAG == withType->GetDataType()) && (PS_FLAG_RECURSIVE == withType->GetFlagValue()))
            {
                SETHROW_SQL_ERROR(SESqlError(SE_ERR_RECURSIVE_WITH_CLAUSE_NOT_SUPP));
            }
            PS_THROW_INVALID_PT(RELATIONAL_UNIT);
        }
        auto withClause = std::make_unique<AEWithClause>();
        // A child of m_scope, so the WITH names stay out of the enclosing scope.
        const SharedPtr<AEQueryScope> cteScope(new AEQueryScope(m_scope));
        AEScopeLinksGuard clearLinks(*cteScope);
        AERelationalExprPtr body;
        {
            // Attached while the definitions and the body are built: a definition sees those
            // before it, never itself or later ones.
            WithClauseAttachment attachment(*cteScope, withClause.get());
            for (std::uint32_t i = 0; i < list->GetChildCount(); ++i)
            {
                const PSParseNode* element = list->GetChild(i);
                if (nullptr == element)
                {
                    PS_THROW_INVALID_PT(RELATIONAL_UNIT);
                }
                // The definition is built completely before it is added. In WITH a AS (...), b AS
                // (SELECT * FROM a), the clause holds nothing while a is built and only a while b
                // is built.
                withClause->AddCommonTableExpression(BuildWithClauseElement(*element, cteScope));
            }
            // Built in cteScope itself, where the clause is attached.
            AERelationalExprBuilder bodyBuilder(cteScope, false);
            body = bodyBuilder.Build(in_node.GetChild(1));
            // Starts from the current value, because BuildWithClauseElement may already have set
            // it for one of the definitions.
            m_hasOuterReference =
                m_hasOuterReference || bodyBuilder.HasOuterReference() || cteScope->HasOuterReference();
        }
        DSIExtDataEngineContext* context = m_scope->GetDataEngineContext();
        if (nullptr == context)
        {
            PS_THROW_INVALID_ARG(RELATIONAL_UNIT);
        }
        // The clause was detached at the end of the block above, before its ownership moves into
        // the node. The ID is drawn last, so a build that fails earlier uses none up.
        return std::make_unique<AECommonTableExprScope>(
            std::move(withClause), std::move(body), context->GenerateCommonTableExprScopeID());
    }

    AENamedRelationalExprPtr AERelationalExprBuilder::BuildWithClauseElement(
        const PSParseNode& in_node,
        const SharedPtr<AEQueryScope>& in_cteScope)
    {
        if ((PS_DT_PARENT != in_node.GetDataType()) ||
            (PS_NT_COMMON_TABLE_EXPRESSION != in_node.GetNonTerminalType()) ||
            (CTE_CHILD_COUNT != in_node.GetChildCount()) || (nullptr == in_node.GetChild(CTE_NAME)) ||
            (PS_DT_IDENTIFIER != in_node.GetChild(CTE_NAME)->GetDataType()) ||
            (nullptr == in_node.GetChild(CTE_SEARCH_OR_CYCLE)) || (nullptr == in_node.GetChild(CTE_COLUMNS)))
        {
            PS_THROW_INVALID_PT(RELATIONAL_UNIT);
        }
        const PSParseNode* searchOrCycle = in_node.GetChild(CTE_SEARCH_OR_CYCLE);
        // A SEARCH or CYCLE clause only makes sense with recursion, and a recursive WITH has been
        // refused before any definition is built.
        if (!IsNull(searchOrCycle))
        {
            if ((PS_DT_PARENT == searchOrCycle->GetDataType()) &&
                (PS_NT_SEARCH_OR_CYCLE_CLAUSE == searchOrCycle->GetNonTerminalType()))
            {
                SETHROW_SQL_ERROR(SESqlError(SE_ERR_SEARCH_OR_CYCLE_WITHOUT_REC));
            }
            PS_THROW_INVALID_PT(RELATIONAL_UNIT);
        }
        // Each definition gets its own scope under in_cteScope, so the tables of one do not mix
        // with those of the next.
        AERelationalExprBuilder queryBuilder(in_cteScope, true);
        AERelationalExprPtr query = queryBuilder.Build(in_node.GetChild(CTE_QUERY));
        // Only ever raised here, never cleared: a later definition without outer references must
        // not hide an earlier one that has them.
        if (queryBuilder.HasOuterReference())
        {
            m_hasOuterReference = true;
        }
        kelvo_wstring name;
        GetIdentifier(in_node.GetChild(CTE_NAME), name);
        auto definition = std::make_unique<AESubQuery>(std::move(query), name, queryBuilder.HasOuterReference(), -1);
        if (!IsNull(in_node.GetChild(CTE_COLUMNS)))
        {
            // With t(x, y) AS (SELECT a, b FROM s), later queries address the columns as x and y.
            definition->OverrideColumnNames(BuildOverridenColumnNameList(*in_node.GetChild(CTE_COLUMNS)));
        }
        return definition;
    }

    std::vector<kelvo_wstring> AERelationalExprBuilder::BuildOverridenColumnNameList(const PSParseNode& in_node)
    {
        return GetRenamedColumnNames(&in_node);
    }

    AESetOperationBuilder::AESetOperationBuilder(SharedPtr<AEQueryScope> in_scope, bool in_childScope)
        : m_scope(std::move(in_scope)), m_childScope(in_childScope)
    {
        if (m_scope.IsNull())
        {
            PS_THROW_INVALID_ARG(RELATIONAL_UNIT);
        }
    }

    // Null gives false, and the data type is tested before the non-terminal type is read, so any
    // child can be passed.
    bool AESetOperationBuilder::IsSetOperationNode(const PSParseNode* in_node)
    {
        return (nullptr != in_node) && (PS_DT_PARENT == in_node->GetDataType()) &&
               IsSetOperationType(in_node->GetNonTerminalType());
    }

    // For (a UNION b) EXCEPT c, links becomes [EXCEPT, UNION] and innermost is a. Walking links
    // backwards makes UNION(a, b) first and then EXCEPT over that result and c.
    AERelationalExprPtr AESetOperationBuilder::Build(const PSParseNode* in_node)
    {
        if (nullptr == in_node)
        {
            PS_THROW_INVALID_ARG(RELATIONAL_UNIT);
        }
        KELVO_ASSERT(IsSetOperationNode(in_node));
        // a UNION b UNION c nests down the left operands: walk that spine first, build its
        // innermost operand, then each link over the result, so a long chain costs no stack.
        std::vector<const PSParseNode*> links;
        const PSParseNode* innermost = in_node;
        while (IsSetOperationNode(innermost))
        {
            // Every link is checked during the walk, so a malformed chain fails before any operand
            // is built.
            if ((2 != innermost->GetChildCount()) || (nullptr == innermost->GetChild(0)) ||
                (nullptr == innermost->GetChild(1)) || IsNull(innermost->GetChild(0)) || IsNull(innermost->GetChild(1)))
            {
                PS_THROW_INVALID_PT(RELATIONAL_UNIT);
            }
            links.push_back(innermost);
            innermost = innermost->GetChild(0);
        }
        // Both are fetched ahead of the operands, so a scope that lacks either fails before the
        // costly work.
        ICoercionHandler& handler = GetScopeCoercionHandler(*m_scope);
        ISupportedConversions& conversions = GetScopeConversions(*m_scope);
        m_hasOuterReference = false;
        // The innermost operand is not a set operation, so this Build does not come straight back
        // here.
        AERelationalExprBuilder leftBuilder(m_scope, m_childScope);
        AERelationalExprPtr result = leftBuilder.Build(innermost);
        m_hasOuterReference = leftBuilder.HasOuterReference();
        for (auto link = links.rbegin(); link != links.rend(); ++link)
        {
            // Always a child scope, even when the operation is built in place, because the left
            // operand may already occupy m_scope. A set operation standing as the right operand
            // does nest one call deeper through this builder.
            AERelationalExprBuilder rightBuilder(m_scope, true);
            AERelationalExprPtr right = rightBuilder.Build((*link)->GetChild(1));
            m_hasOuterReference = m_hasOuterReference || rightBuilder.HasOuterReference();
            const std::int32_t type = (*link)->GetNonTerminalType();
            // Has to precede the moves below, which leave both pointers empty. In a chain the left
            // side is the result so far, so c is compared with the columns of a UNION b.
            AESemantics::ValidateSetOpSelLists(conversions, *result, *right, kelvo_wstring(SetOperationText(type)));
            result = MakeSetOperation(type, handler, std::move(result), std::move(right));
        }
        return result;
    }
}
