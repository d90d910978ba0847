/*
 * Checks SQL rules on tree nodes, and in one case on parse nodes: where aggregates and dynamic
 * parameters may stand, how grouped columns mix with aggregates, and which sort keys, subqueries,
 * operand types and set operations are accepted. A broken rule leaves as an SQL error exception,
 * while a misuse by the caller ends in an assertion or an invalid-argument exception. The
 * aggregate checks rest on the query scope a column resolved in: a column of another scope is an
 * outer reference and is judged differently from a local one. The methods keep no state between
 * calls; results go back through return values and reference parameters.
 */
#include "SQLEngine/AEProcessor/AETree/AESemantics.h"

#include <sql.h>

#include <string>
#include <vector>

#include "SQLEngine/AEProcessor/AEBuilder/AEQueryScope.h"
#include "SQLEngine/AEProcessor/AETree/AETreeWalker.h"
#include "SQLEngine/AEProcessor/AETree/AEUtils.h"
#include "SQLEngine/AEProcessor/AETree/AEValueList.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AEAggregate.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AESort.h"
#include "SQLEngine/AEProcessor/AETree/Value/AEColumn.h"
#include "SQLEngine/AEProcessor/AETree/Value/AELiteral.h"
#include "SQLEngine/AEProcessor/AETree/Value/AEProxyColumn.h"
#include "SQLEngine/AEProcessor/AETree/Value/AERename.h"
#include "SQLEngine/Common/SESqlErrorException.h"
#include "SQLEngine/DSIExt/ISupportedConversions.h"
#include "SQLEngine/Parser/PSParseNode.h"
#include "SQLEngine/Parser/PSParseTypes.h"
#include "SQLEngine/Parser/PSParserThrow.h"
#include "Support/Assertions.h"
#include "Support/SingletonWrapperT.h"
#include "Support/TypedDataWrapper/NumberConverter.h"
#include "Support/TypedDataWrapper/SqlDataTypeUtilities.h"
#include "Support/TypedDataWrapper/SqlTypeMetadata.h"

namespace Kelvo::SQLEngine
{
    using Support::kelvo_wstring;
    using Support::SharedPtr;

    namespace
    {
        constexpr const char* SEMANTICS_UNIT = "AESemantics";

        // Callers rely on this not returning: CheckSortKey, for one, goes on to read element
        // position - 1 right after its range check.
        [[noreturn]] void ThrowError(SESqlErrorType in_error)
        {
            SETHROW_SQL_ERROR(SESqlError(in_error));
        }

        // Tests a number range, 32 (AE_NT_VX_ADD) to 57 (AE_NT_VX_SUBTRACT) inclusive, so a value
        // list (58) is not a value kind. A kind numbered outside this range would be refused as a
        // sort key.
        bool IsValueKind(AENodeType in_type)
        {
            return (AE_NT_VX_ADD <= in_type) && (in_type <= AE_NT_VX_SUBTRACT);
        }

        const Support::SqlDataTypeUtilities& SemanticsTypeUtilities()
        {
            return *Support::SingletonWrapperT<Support::SqlDataTypeUtilities>::GetInstance();
        }

        /// The scope a column reference of the expression resolved in; null for other nodes.
        SharedPtr<AEQueryScope> ScopeOf(AENode* in_node)
        {
            const AENodeType type = in_node->GetNodeType();
            if (AE_NT_VX_COLUMN == type)
            {
                return in_node->GetAsValueExpr()->GetAsColumn()->GetColumnInfo().GetQueryScopeResolved();
            }
            if (AE_NT_VX_PROXY_COLUMN == type)
            {
                return in_node->GetAsValueExpr()->GetAsProxyColumn()->GetQueryScopeResolved();
            }
            return SharedPtr<AEQueryScope>();
        }
    }

    // Looks only at the elements of the aggregate list themselves: a bare parameter is refused,
    // while one nested inside a larger expression passes. Nodes other than an aggregate are
    // accepted unseen.
    void AESemantics::CanDynParamInferType(AENode* in_node)
    {
        KELVO_ASSERT(in_node);
        if (AE_NT_RX_AGGREGATE != in_node->GetNodeType())
        {
            return;
        }
        const AEValueList& outputs = *in_node->GetAsRelationalExpr()->GetAsAggregate()->GetAggregateList();
        for (std::size_t index = 0; index < outputs.GetSize(); ++index)
        {
            if (AE_NT_VX_PARAMETER == outputs.GetElement(index)->GetNodeType())
            {
                SETHROW_SQL_ERROR(SESqlError(SE_ERR_DYN_PARAM_NOT_ALLOWED), AEMakeTextParams({kelvo_wstring(u"GROUP BY")}));
            }
        }
    }

    // Walks the expression and compares the scope of every column outside subqueries with the
    // first one found. A null out_scope means either that no column was met or, when
    // in_throwIfSeveral is false, that the columns come from several scopes; the caller cannot
    // tell the two apart.
    void AESemantics::FindUniqueQueryScope(SharedPtr<AEQueryScope>& out_scope, AENode* in_expr, bool in_throwIfSeveral)
    {
        // Cleared first and set only after the whole walk, so the early return for several scopes
        // leaves null rather than the first scope found.
        out_scope = SharedPtr<AEQueryScope>();
        SharedPtr<AEQueryScope> found;
        AETreeWalker walker(in_expr);
        while (walker.HasMore())
        {
            AENode* node = walker.GetNext();
            KELVO_ASSERT(node);
            const AENodeType type = node->GetNodeType();
            if ((AE_NT_RX_SUBQUERY == type) || (AE_NT_VX_VALUE_SUBQUERY == type))
            {
                // Its columns belong to its own queries.
                walker.SkipCurSubTree();
                continue;
            }
            if ((AE_NT_VX_COLUMN != type) && (AE_NT_VX_PROXY_COLUMN != type))
            {
                continue;
            }
            SharedPtr<AEQueryScope> qsFound2 = ScopeOf(node);
            KELVO_ASSERT(!qsFound2.IsNull());
            if (found.IsNull())
            {
                found = qsFound2;
            }
            else if (found != qsFound2)
            {
                if (in_throwIfSeveral)
                {
                    ThrowError(SE_ERR_MULTI_COLS_IN_AGGR_FN);
                }
                return;
            }
        }
        out_scope = found;
    }

    // Decides which query an aggregate belongs to and whether it may stand in that query's present
    // clause. A null argument, or one without columns, gives a null out_scope and counts as local
    // to in_currentScope. Both scopes' current clauses are read, so the call must come while the
    // clause holding the aggregate is still the current one.
    void AESemantics::CheckAggrFnColRefs(
        SharedPtr<AEQueryScope>& out_scope,
        AEValueExpr* in_argument,
        const SharedPtr<AEQueryScope>& in_currentScope)
    {
        KELVO_ASSERT(!in_currentScope.IsNull());
        SharedPtr<AEQueryScope> scope;
        if (nullptr != in_argument)
        {
            // Throws when the argument mixes columns of several scopes, so from here on a null
            // scope can only mean that there were no columns.
            FindUniqueQueryScope(scope, in_argument, true);
        }
        out_scope = scope;
        const std::int32_t clause = in_currentScope->GetCurrentClause();
        const bool isLocal = scope.IsNull() || (scope == in_currentScope);
        if ((AE_QS_FROM == clause) && isLocal)
        {
            ThrowError(SE_ERR_AGGR_FN_IN_ON);
        }
        if ((AE_QS_WHERE == clause) && isLocal)
        {
            ThrowError(SE_ERR_AGGR_FN_IN_WHERE);
        }
        // Unlike FROM and WHERE, GROUP BY refuses an outer aggregate as well, so this test does
        // not ask isLocal.
        if (AE_QS_GROUP_BY == clause)
        {
            ThrowError(SE_ERR_AGGR_FN_AND_SQ_IN_GROUP_BY);
        }
        if (isLocal)
        {
            return;
        }
        // An outer reference: the aggregate belongs to the outer query.
        const std::int32_t outerClause = scope->GetCurrentClause();
        // The outer query's clause now decides. For SUM(o.x) in the WHERE of a subquery that
        // stands in the outer HAVING, clause is WHERE but outerClause is HAVING, so it is
        // accepted. With the subquery in the outer WHERE instead, it falls through to the WHERE
        // error below.
        if ((AE_QS_HAVING == outerClause) || (AE_QS_SELECT_LIST == outerClause) || (AE_QS_PIVOT == clause))
        {
            return;
        }
        // The aggregate is refused whichever branch is taken; the inner clause only selects the
        // error.
        if (AE_QS_FROM == clause)
        {
            ThrowError(SE_ERR_AGGR_FN_IN_ON);
        }
        if (AE_QS_WHERE == clause)
        {
            ThrowError(SE_ERR_AGGR_FN_IN_WHERE);
        }
        ThrowError(SE_ERR_AGGR_FN_NOT_IN_SELLIST_HAVING);
    }

    bool AESemantics::ContainsAggrOrSubQuery(AENode* in_node)
    {
        return AEUtils::ContainsAggrFnOrSubQuery(in_node);
    }

    // Returns 0 for an expression that is constant for the group, -1 when it uses columns of
    // in_groupScope outside aggregates, and 1 when it uses aggregates. The two nonzero results may
    // not meet in one expression. Children are combined upwards, so a + COUNT(*) gives -1 and 1 at
    // the plus node and is refused, while 2 + a gives -1.
    int AESemantics::DetermineExprType(AEValueExpr* in_expr, const SharedPtr<AEQueryScope>& in_groupScope, AEColumn*& io_column)
    {
        KELVO_ASSERT(in_expr);
        // Classifies a node that is judged without its children; false for the others.
        const auto classify = [&](AENode* in_node, int& out_result) {
            out_result = 0;
            switch (in_node->GetNodeType())
            {
                case AE_NT_RX_SUBQUERY:
                case AE_NT_VX_LITERAL:
                case AE_NT_VX_VALUE_SUBQUERY:
                    return true;
                // An aggregate is judged whole: its argument is not visited, so the column in
                // SUM(a) does not count as a bare column beside it.
                case AE_NT_VX_AGGR_FN:
                case AE_NT_VX_COUNTSTAR:
                case AE_NT_VX_CUSTOM_AGGR_FN:
                    out_result = 1;
                    return true;
                case AE_NT_VX_COLUMN:
                {
                    AEColumn* column = in_node->GetAsValueExpr()->GetAsColumn();
                    io_column = column;
                    if (column->GetColumnInfo().GetQueryScopeResolved() == in_groupScope)
                    {
                        out_result = -1;
                    }
                    else
                    {
                        // An outer reference counts as a constant.
                        io_column = nullptr;
                    }
                    return true;
                }
                case AE_NT_VX_PROXY_COLUMN:
                    out_result = (in_node->GetAsValueExpr()->GetAsProxyColumn()->GetQueryScopeResolved() == in_groupScope) ? -1 : 0;
                    return true;
                // Other nodes, such as operators, have no result of their own and take it from
                // their children.
                default:
                    return false;
            }
        };
        // An aggregate met with a grouped column (in either order) is refused.
        const auto combine = [&](int& io_result, int in_child) {
            if (0 == in_child)
            {
                return;
            }
            // The sum is 0 only for -1 with 1, because a zero child has already returned. Equal
            // signs give 2 or -2, and a result still at 0 gives the child's own value.
            if (0 == io_result + in_child)
            {
                KELVO_ASSERT(io_column);
                SETHROW_SQL_ERROR(SESqlError(SE_ERR_NON_GROUPING_COL), AEMakeTextParams({AEUtils::GetQColString(io_column)}));
            }
            if (0 == io_result)
            {
                io_result = in_child;
            }
        };

        struct Frame
        {
            AENode* m_node;
            std::uint32_t m_next;
            int m_result;
        };
        int result = 0;
        if (classify(in_expr, result))
        {
            return result;
        }
        // Post-order over an explicit stack, so that a deep expression needs no deep stack.
        std::vector<Frame> stack{{in_expr, 0, 0}};
        while (true)
        {
            // Fetched anew on each pass: push_back may move the frames and pop_back removes one,
            // so this reference must not be used after either.
            Frame& top = stack.back();
            if (top.m_next < top.m_node->GetChildCount())
            {
                // The index moves on before the child is pushed, so the parent resumes at the next
                // child once that subtree is done.
                AENode* child = top.m_node->GetChild(top.m_next++);
                if (nullptr == child)
                {
                    continue;
                }
                int childResult = 0;
                if (!classify(child, childResult))
                {
                    stack.push_back({child, 0, 0});
                    continue;
                }
                combine(top.m_result, childResult);
                continue;
            }
            const int done = top.m_result;
            stack.pop_back();
            if (stack.empty())
            {
                return done;
            }
            // A finished subtree counts for its parent like a classified child. In (a + 1) +
            // COUNT(*), the inner plus ends with -1, which the outer plus takes over before
            // COUNT(*) brings 1 and is refused.
            combine(stack.back().m_result, done);
        }
    }

    // Resolves the key to the expression it stands for, first through a select-list position and
    // then through a rename, and tests that expression. Columns are judged by their metadata's
    // sortable flag, other expressions by kind and IsSortable.
    void AESemantics::CheckSortKey(const AEValueList& in_selectList, const SharedPtr<AEValueExpr>& in_sortKey)
    {
        KELVO_ASSERT(!in_sortKey.IsNull());
        const AEValueExpr* key = in_sortKey.Get();
        if (AE_NT_VX_LITERAL == key->GetNodeType())
        {
            const AELiteral& literal = *const_cast<AEValueExpr*>(key)->GetAsLiteral();
            // Only an unsigned integer literal is a position; any other literal stays the key and
            // goes to the tests at the end.
            if (PS_LITERAL_USINT == literal.GetLiteralType())
            {
                const std::uint32_t position = Support::NumberConverter::ConvertWStringToUInt32(literal.GetLiteralValue(), true);
                // Positions count from 1. With three select items, 3 reads element 2 and 4 is
                // refused; 0 has to be caught here because position - 1 would wrap around.
                if ((0 == position) || (position > in_selectList.GetSize()))
                {
                    ThrowError(SE_ERR_ORDER_BY_POS_NUM_OUT_OF_RANGE);
                }
                key = in_selectList.GetElement(position - 1);
            }
        }
        // Comes after the position lookup because the selected item may itself be a rename. One
        // level is removed; a rename directly inside another is refused below.
        if (AE_NT_VX_RENAME == key->GetNodeType())
        {
            key = const_cast<AEValueExpr*>(key)->GetAsUnaryValueExpr()->GetOperand();
        }
        const AENodeType type = key->GetNodeType();
        if (AE_NT_VX_COLUMN == type)
        {
            if (!key->GetColumnMetadata()->m_sortable)
            {
                AEQColumnName name;
                key->GetQualifiedName(name);
                SETHROW_SQL_ERROR(SESqlError(SE_ERR_INVALID_ORDER_BY_COLUMN), AEMakeTextParams({AEUtils::GetQColString(name)}));
            }
            return;
        }
        // These kinds lie inside the value range but are no sort keys, so the range test alone
        // would let them through.
        const bool refused = !IsValueKind(type) || (AE_NT_VX_DEFAULT == type) || (AE_NT_VX_PARAMETER == type) ||
                             (AE_NT_VX_PROXY_COLUMN == type) || (AE_NT_VX_RENAME == type) ||
                             (AE_NT_VX_SEARCHED_WHEN_CLAUSE == type) || (AE_NT_VX_SIMPLE_WHEN_CLAUSE == type);
        if (refused || !key->IsSortable())
        {
            ThrowError(SE_ERR_INVALID_ORDER_BY_EXPR);
        }
    }

    void AESemantics::RejectDynParamsInList(PSParseNode* in_list, const kelvo_wstring& in_clauseName)
    {
        KELVO_ASSERT(in_list);
        const std::uint32_t count = in_list->GetChildCount();
        for (std::uint32_t index = 0; index < count; ++index)
        {
            PSParseNode* child = in_list->GetChild(index);
            if (nullptr == child)
            {
                continue;
            }
            // Parameter markers are parameter nodes; an identifier spelt "?" is a column.
            if (nullptr != AEUtils::FindFirstParseNodeOfType(child, PS_DT_PARAMETER, kelvo_wstring(u"?")))
            {
                SETHROW_SQL_ERROR(SESqlError(SE_ERR_DYN_PARAM_NOT_ALLOWED), AEMakeTextParams({in_clauseName}));
            }
        }
    }

    // Tests this one SQL type only; other long types, such as SQL_LONGVARCHAR, pass here.
    void AESemantics::RejectLongVarBinInValExpr(const AEValueExpr* in_expr)
    {
        KELVO_ASSERT(in_expr);
        if (SQL_LONGVARBINARY == in_expr->GetMetadata()->GetSqlType())
        {
            ThrowError(SE_ERR_LOB_IN_GROUP_BY_OR_ORDER_BY);
        }
    }

    // Any column count but 1 is refused, zero included. Nodes other than the two subquery kinds
    // are a caller's mistake and raise an invalid-argument exception instead of an SQL error.
    void AESemantics::RejectSQWithMultiExprs(AENode* in_sqNode)
    {
        KELVO_ASSERT(in_sqNode);
        std::uint16_t count = 0;
        if (AE_NT_VX_VALUE_SUBQUERY == in_sqNode->GetNodeType())
        {
            // A value subquery is a value node without columns of its own to count, so the count
            // comes from the relational expression that is its first child.
            count = in_sqNode->GetChild(0)->GetAsRelationalExpr()->GetColumnCount();
        }
        else if (AE_NT_RX_SUBQUERY == in_sqNode->GetNodeType())
        {
            count = in_sqNode->GetAsRelationalExpr()->GetColumnCount();
        }
        else
        {
            PS_THROW_INVALID_ARG(SEMANTICS_UNIT);
        }
        if (1 != count)
        {
            ThrowError(SE_ERR_MULTI_EXPR_IN_SUB_QUERY);
        }
    }

    void AESemantics::ValidatePredicateOperands(std::int16_t in_leftType, std::int16_t in_rightType, std::int32_t in_predicateCode)
    {
        const Support::SqlDataTypeUtilities& types = SemanticsTypeUtilities();
        // LIKE needs character types on both sides, so a LIKE that passes here cannot fail the
        // binary test below.
        if ((AE_PREDICATE_LIKE == in_predicateCode) &&
            (!types.IsAnyCharacterType(in_leftType) || !types.IsAnyCharacterType(in_rightType)))
        {
            ThrowError(SE_ERR_LIKE_PRED_NEEDS_CHAR_TYPE);
        }
        // Binary values compare with binary values (byte by byte, as unsigned numbers, a
        // shorter prefix first), as on the server, and with text read as its bytes; with no
        // other type.
        if ((types.IsBinaryType(in_leftType) != types.IsBinaryType(in_rightType)) &&
            !types.IsAnyCharacterType(in_leftType) && !types.IsAnyCharacterType(in_rightType))
        {
            ThrowError(SE_ERR_COMP_BIN_TYPES_NOT_SUPPORTED);
        }
    }

    void AESemantics::ValidateSetOpSelLists(
        ISupportedConversions& in_conversions,
        const AEQueryOperation& in_left,
        const AEQueryOperation& in_right,
        const kelvo_wstring& in_nonJoinType)
    {
        const std::uint16_t count = in_left.GetColumnCount();
        // Must come before the loop, which uses the left count to index the columns of both sides.
        if (count != in_right.GetColumnCount())
        {
            SETHROW_SQL_ERROR(SESqlError(SE_ERR_INVALID_NUM_COLUMNS_SET), AEMakeTextParams({in_nonJoinType}));
        }
        const Support::SqlDataTypeUtilities& types = SemanticsTypeUtilities();
        for (std::uint16_t index = 0; index < count; ++index)
        {
            const std::int16_t left = in_left.GetColumn(index)->GetMetadata()->GetSqlType();
            const std::int16_t right = in_right.GetColumn(index)->GetMetadata()->GetSqlType();
            // Asked in one direction only, from the left column's type to the right one's; the
            // first pair without a conversion ends the check.
            if (!in_conversions.IsSupportedConversion(left, right))
            {
                SETHROW_SQL_ERROR(
                    SESqlError(SE_ERR_INCOMP_COL_TYPE_FOR_SET),
                    AEMakeTextParams(
                        {in_nonJoinType, kelvo_wstring(types.GetStringForSqlType(left)), kelvo_wstring(types.GetStringForSqlType(right))}));
            }
        }
    }

    void AESemantics::ValidateSortNode(const AESort& in_sort)
    {
        const std::uint16_t count = static_cast<const AEUnaryRelationalExpr&>(in_sort).GetOperand()->GetColumnCount();
        for (const AESortSpec& spec : in_sort.GetSortSpecs())
        {
            // Column numbers here count from 0, unlike the positions in CheckSortKey: with three
            // operand columns, 0 to 2 are valid and 3 is refused. The count is taken from the
            // sort's operand, whose columns the specs refer to.
            if (spec.m_columnNumber >= count)
            {
                ThrowError(SE_ERR_ORDER_BY_POS_NUM_OUT_OF_RANGE);
            }
        }
    }
}
