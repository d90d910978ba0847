/*
 * Turns the items of a GROUP BY clause into a list of proxy columns registered with the query
 * scope. The constructor first indexes the select list, because an item may name a select-list
 * entry by position or alias instead of being an expression itself. Build then reaches
 * VisitNonTerminalParseNode, which has BuildItem resolve each item, refuses what cannot be grouped
 * and registers the rest. GetPositionMap describes the list of the latest Build, so it is read
 * after that call.
 */
#include "SQLEngine/AEProcessor/AEBuilder/Relational/AEGroupListBuilder.h"

#include "SQLEngine/AEProcessor/AEBuilder/AEQueryScope.h"
#include "SQLEngine/AEProcessor/AEBuilder/Value/AEValueExprBuilder.h"
#include "SQLEngine/AEProcessor/AETree/AESemantics.h"
#include "SQLEngine/AEProcessor/AETree/AEUtils.h"
#include "SQLEngine/AEProcessor/AETree/Value/AELiteral.h"
#include "SQLEngine/AEProcessor/AETree/Value/AEProxyColumn.h"
#include "SQLEngine/Common/SESqlErrorException.h"
#include "SQLEngine/Parser/PSNonTerminalParseNode.h"
#include "SQLEngine/Parser/PSNonTerminalType.h"
#include "SQLEngine/Parser/PSParseTypes.h"
#include "Support/ErrorException.h"
#include "Support/TypedDataWrapper/NumberConverter.h"

namespace Kelvo::SQLEngine
{
    using Support::SharedPtr;

    namespace
    {
        constexpr const char* GROUP_LIST_UNIT = "AEGroupListBuilder.cpp";

        // Shared by the three ways a position can miss: zero, a number too large for 16 bits, and
        // one beyond the collected select items.
        [[noreturn]] void ThrowPositionOutOfRange()
        {
            SETHROW_SQL_ERROR(SESqlError(SE_ERR_GROUP_BY_POS_NUM_OUT_OF_RANGE));
        }
    }

    AEGroupListBuilder::AEGroupListBuilder(const SharedPtr<AEQueryScope>& in_scope, const PSParseNode* in_selectList)
        : m_queryScope(CheckedBuilderScope(in_scope))
    {
        KELVO_ASSERT(in_selectList);
        m_hasStar = PreProcessSelectList(*in_selectList);
    }

    std::unique_ptr<AEValueList> AEGroupListBuilder::Build(PSParseNode* in_node)
    {
        // The visitor method leaves its list in m_nodePtr, which is how the result gets back here.
        return VisitForResult(in_node, *this, m_nodePtr);
    }

    bool AEGroupListBuilder::PreProcessSelectList(const PSParseNode& in_selectList)
    {
        // Both vectors are filled in step, so one index gives an item's expression in
        // m_selectItems and its alias node in m_selectAliases. They hold plain pointers into the
        // select list's parse tree, which must therefore outlive the calls to Build.
        m_selectItems.clear();
        m_selectItems.reserve(in_selectList.GetChildCount());
        m_selectAliases.clear();
        m_selectAliases.reserve(in_selectList.GetChildCount());
        for (std::uint32_t i = 0; i < in_selectList.GetChildCount(); ++i)
        {
            PSParseNode* item = in_selectList.GetChild(i);
            KELVO_ASSERT(item);
            // Collection stops here, so with SELECT a AS x, *, b AS y only x can later be found as
            // an alias.
            if (IsParentOfKind(*item, PS_NT_COLUMN_REFERENCE))
            {
                // Past a star the positions no longer name what they seem to.
                return true;
            }
            if (!IsParentOfKind(*item, PS_NT_DERIVED_COLUMN) || (2 != item->GetChildCount()))
            {
                PS_THROW_INVALID_PT(GROUP_LIST_UNIT);
            }
            m_selectItems.push_back(item->GetChild(0));
            m_selectAliases.push_back(item->GetChild(1));
        }
        return false;
    }

    bool AEGroupListBuilder::ProcessColumnNumber(const AEValueExpr& in_expr, std::uint16_t& out_position)
    {
        if (AE_NT_VX_LITERAL != in_expr.GetNodeType())
        {
            return false;
        }
        const auto& literal = static_cast<const AELiteral&>(in_expr);
        // Any other literal stays an ordinary expression, which the visitor later refuses as a
        // constant.
        if (PS_LITERAL_USINT != literal.GetLiteralType())
        {
            return false;
        }
        std::uint16_t number = 0;
        try
        {
            // A text such as 70000 exceeds 65535 and makes the conversion throw; it is reported as
            // a bad position, not as a conversion error.
            number = Support::NumberConverter::ConvertWStringToUInt16(literal.GetLiteralValue(), true);
        }
        catch (const Support::ErrorException&)
        {
            ThrowPositionOutOfRange();
        }
        // Tested before the subtraction below, which would otherwise turn 0 into 65535.
        if (0 == number)
        {
            ThrowPositionOutOfRange();
        }
        out_position = static_cast<std::uint16_t>(number - 1);
        return true;
    }

    std::optional<std::uint16_t> AEGroupListBuilder::FindAliasedItem(const PSParseNode& in_item) const
    {
        if (!IsParentOfKind(in_item, PS_NT_COLUMN_REFERENCE))
        {
            return std::nullopt;
        }
        const AEQColumnName name = AEColumnBuilder::GetQColumnName(in_item);
        // Only a bare name can be an alias: x may match one, t.x may not.
        if ((0 != name.m_table.GetLength()) || (0 != name.m_schema.GetLength()) || (0 != name.m_catalog.GetLength()))
        {
            return std::nullopt;
        }
        Support::kelvo_wstring alias;
        // The second bound limits the index before it is narrowed to 16 bits. Items without an
        // alias are skipped but still counted, so the result remains a true select-list position.
        // The first match wins: for SELECT a AS x, b AS x, grouping by x gives position 0.
        for (std::size_t i = 0; (i < m_selectAliases.size()) && (i <= SE_MAX_COLUMN_NUMBER); ++i)
        {
            if (IsNull(m_selectAliases[i]))
            {
                continue;
            }
            GetIdentifier(m_selectAliases[i], alias);
            if ((0 < alias.GetLength()) && AEUtils::NamesEqual(alias, name.m_column, false))
            {
                return static_cast<std::uint16_t>(i);
            }
        }
        return std::nullopt;
    }

    AEValueExprPtr AEGroupListBuilder::BuildItem(PSParseNode* in_item, bool& out_positional, std::uint16_t& out_position)
    {
        KELVO_ASSERT(in_item);
        KELVO_ASSERT(!IsNull(in_item));
        AEValueExprBuilder builder(m_queryScope);
        AEValueExprPtr expression;
        // The item is tried as an expression first, so a real column takes precedence over an
        // alias of the same name.
        try
        {
            expression = builder.Build(in_item);
        }
        catch (const SESqlErrorException& e)
        {
            // A name no column of the rows has may be a select-list alias (the server's
            // grouping reads it so): the aliased expression is grouped, as its position would be.
            const std::optional<std::uint16_t> aliased =
                (Support::DIAG_COLUMN_MISSING == e.GetDiagState()) ? FindAliasedItem(*in_item) : std::nullopt;
            // Rethrows the original error for other failures and for names that match no alias.
            // The whole item must be the name: with x only an alias, GROUP BY x + 1 ends here too.
            if (!aliased)
            {
                throw;
            }
            out_positional = true;
            out_position = *aliased;
            return builder.Build(m_selectItems[out_position]);
        }
        out_positional = ProcessColumnNumber(*expression, out_position);
        if (!out_positional)
        {
            return expression;
        }
        // Must come before the range check: after a star m_selectItems is cut short, and a
        // position behind the star would be reported as out of range instead.
        if (m_hasStar)
        {
            SETHROW_SQL_ERROR(SESqlError(SE_ERR_GROUP_BY_POS_NUM_WITH_STAR));
        }
        // The position is already 0-based: with three items, GROUP BY 3 arrives as 2 and passes,
        // while GROUP BY 4 arrives as 3 and is refused.
        if (out_position >= m_selectItems.size())
        {
            ThrowPositionOutOfRange();
        }
        // The select-list expression built again, apart from the select list's own tree.
        return builder.Build(m_selectItems[out_position]);
    }

    void AEGroupListBuilder::VisitNonTerminalParseNode(PSNonTerminalParseNode* in_node)
    {
        KELVO_ASSERT(in_node);
        if (!IsParentOfKind(*in_node, PS_NT_GROUPBY_EXPRESSION_LIST) || (0 == in_node->GetChildCount()))
        {
            PS_THROW_INVALID_PT(GROUP_LIST_UNIT);
        }
        m_nodePtr = std::make_unique<AEValueList>();
        m_positionMap.clear();
        for (std::uint32_t i = 0; i < in_node->GetChildCount(); ++i)
        {
            bool positional = false;
            std::uint16_t position = 0;
            AEValueExprPtr expression = BuildItem(in_node->GetChild(i), positional, position);
            // This and the following checks see the resolved expression, so GROUP BY 2 is refused
            // as well when the second select item contains a parameter, an aggregate or a
            // subquery.
            if (nullptr != AEUtils::FindFirstNodeOfType(expression.Get(), AE_NT_VX_PARAMETER))
            {
                SETHROW_SQL_ERROR(SESqlError(SE_ERR_DYN_PARAM_NOT_ALLOWED), AEMakeTextParams({Support::kelvo_wstring(u"GROUP BY")}));
            }
            if (AEUtils::ContainsAggrFnOrSubQuery(expression.Get()))
            {
                SETHROW_SQL_ERROR(SESqlError(SE_ERR_AGGR_FN_AND_SQ_IN_GROUP_BY));
            }
            SharedPtr<AEQueryScope> owner;
            AESemantics::FindUniqueQueryScope(owner, expression.Get(), true);
            if (owner != m_queryScope)
            {
                // A constant, or only columns of enclosing queries: no grouping of these rows.
                SETHROW_SQL_ERROR(SESqlError(SE_ERR_EXPR_IN_GROUP_BY_NOT_ROW_BASED));
            }
            const SharedPtr<AEProxyColumn> proxy = m_queryScope->AddGroupingExpr(expression);
            if (proxy.IsNull())
            {
                // Equal to a grouping expression registered before, and the scope merges them.
                continue;
            }
            const std::size_t index = m_nodePtr->AddValue(AEValueExprPtr(proxy));
            // The key is the index in the finished list, not the item's place in the clause. When
            // the scope merges duplicates, GROUP BY a, a, 2 skips the second a, so the last item
            // is stored as index 1 with position 1. Items resolved through an alias are recorded
            // too.
            if (positional)
            {
                m_positionMap[static_cast<std::uint32_t>(index)] = position;
            }
        }
        KELVO_ASSERT(0 < m_nodePtr->GetChildCount());
    }
}
