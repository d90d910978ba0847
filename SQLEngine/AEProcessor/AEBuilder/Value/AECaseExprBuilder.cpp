#include "SQLEngine/AEProcessor/AEBuilder/Value/AECaseExprBuilder.h"

#include <utility>
#include <vector>

#include "SQLEngine/AEProcessor/AEBuilder/AEQueryScope.h"
#include "SQLEngine/AEProcessor/AEBuilder/Boolean/AEBooleanExprBuilder.h"
#include "SQLEngine/AEProcessor/AEBuilder/Boolean/AEPredicateBuilders.h"
#include "SQLEngine/AEProcessor/AEBuilder/Value/AEValueExprBuilder.h"
#include "SQLEngine/AEProcessor/AETree/Boolean/AEComparison.h"
#include "SQLEngine/AEProcessor/AETree/Boolean/AENot.h"
#include "SQLEngine/AEProcessor/AETree/Boolean/AENullPredicate.h"
#include "SQLEngine/AEProcessor/AETree/Value/AECase.h"
#include "SQLEngine/AEProcessor/AETree/Value/AENull.h"
#include "SQLEngine/DSIExt/DSIExtCustomBehaviorProvider.h"
#include "SQLEngine/DSIExt/DSIExtDataEngineContext.h"
#include "SQLEngine/Parser/PSNonTerminalParseNode.h"
#include "SQLEngine/Parser/PSNonTerminalType.h"
#include "Support/Assertions.h"

namespace Kelvo::SQLEngine
{
    using Support::SharedPtr;

    namespace
    {
        constexpr const char* CASE_UNIT = "AECaseExprBuilder.cpp";

        ICoercionHandler* CoercionHandlerOf(const SharedPtr<AEQueryScope>& in_scope)
        {
            DSIExtDataEngineContext* context = in_scope->GetDataEngineContext();
            KELVO_ASSERT_MSG(nullptr != context, "%s", "context");
            KELVO_ASSERT(context->GetCustomBehaviorProvider());
            return context->GetCustomBehaviorProvider()->GetCoercionHandler();
        }

        /// The one value of an argument written as a row of one value.
        PSParseNode& ArgumentValue(const PSParseNode& in_row)
        {
            KELVO_ASSERT(IsParentOfKind(in_row, PS_NT_ROW_VALUE_LIST));
            if ((1 != in_row.GetChildCount()) || (nullptr == in_row.GetChild(0)) || IsNull(in_row.GetChild(0)))
            {
                PS_THROW_INVALID_PT(CASE_UNIT);
            }
            return *in_row.GetChild(0);
        }

        /// The argument rows of a COALESCE list, with the arguments of a COALESCE that is
        /// itself an argument in its place: COALESCE(COALESCE(a, b), c) is COALESCE(a, b, c).
        /// Each argument is built twice (for its test and as its value), so a nested COALESCE
        /// built as written doubles at every level of nesting.
        std::vector<const PSParseNode*> FlatCoalesceArguments(const PSParseNode& in_arguments)
        {
            std::vector<const PSParseNode*> rows;
            // Lists still to take, each with the next of its rows: a loop, not a recursion.
            std::vector<std::pair<const PSParseNode*, std::uint32_t>> lists{{&in_arguments, 0}};
            while (!lists.empty())
            {
                auto& [list, next] = lists.back();
                KELVO_ASSERT(PS_NT_COALESCE_LIST == list->GetNonTerminalType());
                KELVO_ASSERT(2 <= list->GetChildCount());
                if (next == list->GetChildCount())
                {
                    lists.pop_back();
                    continue;
                }
                const PSParseNode* row = list->GetChild(next++);
                KELVO_ASSERT((nullptr != row) && (PS_NT_ROW_VALUE_LIST == row->GetNonTerminalType()));
                const PSParseNode& argument = ArgumentValue(*row);
                if (IsParentOfKind(argument, PS_NT_COALESCE) && (1 == argument.GetChildCount()) && (nullptr != argument.GetChild(0)))
                {
                    lists.emplace_back(argument.GetChild(0), 0);
                    continue;
                }
                rows.push_back(row);
            }
            return rows;
        }

        /// The row a condition tests of in_value, the value the CASE gives (its THEN result, or
        /// with in_readsElse its ELSE). A single value (a column, a literal, a parameter) is
        /// tested through a copy, prepared for where the condition stands; the copy of a
        /// parameter is the same parameter, typed where it is compared. Anything larger is
        /// read where the CASE gives it: a copy for the test would double the tree, the
        /// written text and the work at each level of COALESCE and NULLIF nested in one
        /// another, and a copy of a query would run it twice.
        std::unique_ptr<AEValueList> TestedValue(const AEValueExprPtr& in_value, bool in_readsElse, const SharedPtr<AEQueryScope>& in_scope)
        {
            AEValueList row;
            if (0 == in_value->GetChildCount())
            {
                row.AddValue(AEValueExprPtr(static_cast<AEValueExpr*>(in_value->Clone())));
                return PrepareConditionRow(row, in_scope);
            }
            auto tested = std::make_unique<AEValueList>();
            tested->AddValue(AEValueExprPtr(new AECaseValueRef(*in_value, in_readsElse)));
            return tested;
        }

        /// The two argument rows of a NULLIF.
        void CheckNullIf(const PSParseNode& in_node)
        {
            KELVO_ASSERT(2 == in_node.GetChildCount());
            KELVO_ASSERT(PS_NT_ROW_VALUE_LIST == in_node.GetChild(0)->GetNonTerminalType());
            KELVO_ASSERT(PS_NT_ROW_VALUE_LIST == in_node.GetChild(1)->GetNonTerminalType());
        }
    }

    AECaseExprBuilder::AECaseExprBuilder(const SharedPtr<AEQueryScope>& in_scope) : m_queryScope(CheckedBuilderScope(in_scope))
    {
    }

    AEValueExprPtr AECaseExprBuilder::Build(PSParseNode* in_node)
    {
        return VisitForResult(in_node, *this, m_nodePtr);
    }

    void AECaseExprBuilder::VisitNonTerminalParseNode(PSNonTerminalParseNode* in_node)
    {
        KELVO_ASSERT(in_node);
        KELVO_ASSERT(!m_queryScope.IsNull());
        switch (in_node->GetNonTerminalType())
        {
            case PS_NT_SEARCHED_CASE:
                BuildSearchedCase(*in_node);
                return;
            case PS_NT_SIMPLE_CASE:
                BuildSimpleCase(*in_node);
                return;
            case PS_NT_COALESCE:
                BuildCoalesce(*in_node);
                return;
            case PS_NT_NULLIF:
                BuildNullIf(*in_node);
                return;
            case PS_NT_IF:
                BuildIf(*in_node);
                return;
            default:
                PS_THROW_INVALID_PT(CASE_UNIT);
        }
    }

    AEValueExprPtr AECaseExprBuilder::BuildElse(PSParseNode* in_node)
    {
        KELVO_ASSERT(in_node);
        if (IsNull(in_node))
        {
            return AEValueExprPtr();
        }
        if (!IsParentOfKind(*in_node, PS_NT_ELSE_CLAUSE) || (1 != in_node->GetChildCount()) || (nullptr == in_node->GetChild(0)))
        {
            PS_THROW_INVALID_PT(CASE_UNIT);
        }
        return AEValueExprBuilder(m_queryScope).Build(in_node->GetChild(0));
    }

    void AECaseExprBuilder::BuildSearchedCase(PSNonTerminalParseNode& in_node)
    {
        CheckChildren(in_node, 2, 1);
        std::unique_ptr<AEValueList> whenClauses = AEWhenClauseListBuilder(m_queryScope).Build(in_node.GetChild(0));
        AEValueExprPtr elseValue = BuildElse(in_node.GetChild(1));
        m_nodePtr = AEValueExprPtr(new AESearchedCase(std::move(whenClauses), std::move(elseValue), CoercionHandlerOf(m_queryScope)));
    }

    void AECaseExprBuilder::BuildSimpleCase(PSNonTerminalParseNode& in_node)
    {
        CheckChildren(in_node, 3, 2);
        AEValueExprPtr operand = AEValueExprBuilder(m_queryScope).Build(in_node.GetChild(0));
        std::unique_ptr<AEValueList> whenClauses = AEWhenClauseListBuilder(m_queryScope).Build(in_node.GetChild(1));
        AEValueExprPtr elseValue = BuildElse(in_node.GetChild(2));
        m_nodePtr = AEValueExprPtr(new AESimpleCase(
            std::move(operand), std::move(whenClauses), std::move(elseValue), CoercionHandlerOf(m_queryScope)));
    }

    void AECaseExprBuilder::BuildCoalesce(PSNonTerminalParseNode& in_node)
    {
        CheckChildren(in_node, 1, 1);
        auto whenClauses = std::make_unique<AEValueList>();
        for (const PSParseNode* row : FlatCoalesceArguments(*in_node.GetChild(0)))
        {
            AEValueExprPtr value = AEValueExprBuilder(m_queryScope).Build(&ArgumentValue(*row));
            std::unique_ptr<AEValueList> tested = TestedValue(value, false, m_queryScope);
            AEBooleanExprPtr notNull = std::make_unique<AENot>(std::make_unique<AENullPredicate>(std::move(tested)));
            whenClauses->AddValue(AEValueExprPtr(new AESearchedWhenClause(std::move(notNull), std::move(value))));
        }
        m_nodePtr = AEValueExprPtr(new AESearchedCase(std::move(whenClauses), AEValueExprPtr(), CoercionHandlerOf(m_queryScope)));
    }

    void AECaseExprBuilder::BuildNullIf(PSNonTerminalParseNode& in_node)
    {
        // NULLIF(NULLIF(a, b), c) is NULL where a = b or where a = c, else a (the inner NULLIF
        // has a's type, and where it is NULL no comparison of it is true): one CASE of a WHEN
        // per level over the innermost first argument. Built level by level, each level
        // would hold the one inside it twice, as its test and as its value.
        std::vector<const PSParseNode*> compared;
        const PSParseNode* level = &in_node;
        while (true)
        {
            CheckNullIf(*level);
            compared.push_back(level->GetChild(1));
            const PSParseNode& first = ArgumentValue(*level->GetChild(0));
            if (!IsParentOfKind(first, PS_NT_NULLIF) || (2 != first.GetChildCount()))
            {
                break;
            }
            level = &first;
        }
        const PSParseNode& firstRow = *level->GetChild(0);
        AEValueExprPtr first = AEValueExprBuilder(m_queryScope).Build(&ArgumentValue(firstRow));
        DSIExtDataEngineContext* context = m_queryScope->GetDataEngineContext();
        KELVO_ASSERT_MSG(nullptr != context, "%s", "context");
        auto whenClauses = std::make_unique<AEValueList>();
        // The innermost level's comparison first, as the nested form makes them.
        for (auto row = compared.rbegin(); row != compared.rend(); ++row)
        {
            std::unique_ptr<AEValueList> left = TestedValue(first, true, m_queryScope);
            std::unique_ptr<AEValueList> right = BuildConditionRow(**row, m_queryScope);
            auto* comparison = new AEComparison(context, SE_COMP_EQ, std::move(left), std::move(right));
            AEBooleanExprPtr equal(comparison);
            // The server compares NULLIF's values exactly, CHAR values too.
            comparison->SetComparesTextExactly();
            whenClauses->AddValue(AEValueExprPtr(new AESearchedWhenClause(std::move(equal), AEValueExprPtr(new AENull()))));
        }
        m_nodePtr = AEValueExprPtr(new AESearchedCase(std::move(whenClauses), std::move(first), CoercionHandlerOf(m_queryScope)));
    }

    void AECaseExprBuilder::BuildIf(PSNonTerminalParseNode& in_node)
    {
        KELVO_ASSERT(3 == in_node.GetChildCount());
        CheckChildren(in_node, 3, 3);
        AEBooleanExprPtr condition = AEBooleanExprBuilder(m_queryScope).Build(in_node.GetChild(0));
        AEValueExprPtr thenValue = AEValueExprBuilder(m_queryScope).Build(in_node.GetChild(1));
        AEValueExprPtr elseValue = AEValueExprBuilder(m_queryScope).Build(in_node.GetChild(2));
        auto whenClauses = std::make_unique<AEValueList>();
        whenClauses->AddValue(AEValueExprPtr(new AESearchedWhenClause(std::move(condition), std::move(thenValue))));
        m_nodePtr = AEValueExprPtr(new AESearchedCase(std::move(whenClauses), std::move(elseValue), CoercionHandlerOf(m_queryScope)));
    }

    AEWhenClauseListBuilder::AEWhenClauseListBuilder(const SharedPtr<AEQueryScope>& in_scope) : m_queryScope(CheckedBuilderScope(in_scope))
    {
    }

    std::unique_ptr<AEValueList> AEWhenClauseListBuilder::Build(PSParseNode* in_node)
    {
        return VisitForResult(in_node, *this, m_nodePtr);
    }

    void AEWhenClauseListBuilder::VisitNonTerminalParseNode(PSNonTerminalParseNode* in_node)
    {
        KELVO_ASSERT(in_node);
        switch (in_node->GetNonTerminalType())
        {
            case PS_NT_SEARCHED_WHEN_CLAUSE_LIST:
                BuildSearchedWhenClauseList(*in_node);
                return;
            case PS_NT_SIMPLE_WHEN_CLAUSE_LIST:
                BuildSimpleWhenClauseList(*in_node);
                return;
            default:
                PS_THROW_INVALID_PT(CASE_UNIT);
        }
    }

    void AEWhenClauseListBuilder::BuildClauses(PSNonTerminalParseNode& in_node, std::int32_t in_clauseKind, BuildItem in_buildItem)
    {
        m_nodePtr = std::make_unique<AEValueList>();
        for (std::uint32_t i = 0; i < in_node.GetChildCount(); ++i)
        {
            PSParseNode* clause = in_node.GetChild(i);
            if ((nullptr == clause) || !IsParentOfKind(*clause, in_clauseKind) || (2 != clause->GetChildCount()))
            {
                PS_THROW_INVALID_PT(CASE_UNIT);
            }
            AEValueExprPtr built = (this->*in_buildItem)(*clause);
            KELVO_ASSERT(!built.IsNull());
            m_nodePtr->AddValue(std::move(built));
        }
    }

    void AEWhenClauseListBuilder::BuildSearchedWhenClauseList(PSNonTerminalParseNode& in_node)
    {
        BuildClauses(in_node, PS_NT_SEARCHED_WHEN_CLAUSE, &AEWhenClauseListBuilder::BuildSearchedWhenClauseListItem);
    }

    AEValueExprPtr AEWhenClauseListBuilder::BuildSearchedWhenClauseListItem(PSParseNode& in_node)
    {
        AEBooleanExprPtr searchCond = AEBooleanExprBuilder(m_queryScope).Build(in_node.GetChild(0));
        AEValueExprPtr thenExpr = AEValueExprBuilder(m_queryScope).Build(in_node.GetChild(1));
        KELVO_ASSERT(searchCond);
        KELVO_ASSERT(!thenExpr.IsNull());
        return AEValueExprPtr(new AESearchedWhenClause(std::move(searchCond), std::move(thenExpr)));
    }

    void AEWhenClauseListBuilder::BuildSimpleWhenClauseList(PSNonTerminalParseNode& in_node)
    {
        BuildClauses(in_node, PS_NT_SIMPLE_WHEN_CLAUSE, &AEWhenClauseListBuilder::BuildSimpleWhenClauseListItem);
    }

    AEValueExprPtr AEWhenClauseListBuilder::BuildSimpleWhenClauseListItem(PSParseNode& in_node)
    {
        AEValueExprPtr whenExpr = AEValueExprBuilder(m_queryScope).Build(in_node.GetChild(0));
        AEValueExprPtr thenExpr = AEValueExprBuilder(m_queryScope).Build(in_node.GetChild(1));
        KELVO_ASSERT(!whenExpr.IsNull());
        KELVO_ASSERT(!thenExpr.IsNull());
        return AEValueExprPtr(new AESimpleWhenClause(std::move(whenExpr), std::move(thenExpr)));
    }
}
