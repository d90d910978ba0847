#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "SQLEngine/AEProcessor/AEBuilder/AEParseTreeVisitor.h"
#include "SQLEngine/AEProcessor/AETree/AEValueExpr.h"
#include "SQLEngine/AEProcessor/AETree/AEValueList.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AEAggregate.h"
#include "Support/SharedPtr.h"

namespace Kelvo::SQLEngine
{
    class AEQueryScope;

    /// Builds the grouping list of a GROUP BY clause in the scope (whose clause must be
    /// GROUP BY): one proxy column per grouping expression, each registered with the scope;
    /// a duplicate adds nothing when the scope merges equal grouping expressions. An item is
    /// an expression of this query's rows, or an unsigned integer giving a 1-based select-list
    /// position, whose expression is then grouped (built anew); a name no column of the rows
    /// has, which a select-list item is aliased by, groups that item's expression the same way.
    /// Refusals: a position beside a star item in the select list
    /// (GroupByPositionNumberWithStar); position 0, one past the select list or one that does
    /// not fit 16 bits (GroupByPositionNumberOutOfRange); a parameter
    /// (DynParamNotAllowed "GROUP BY"); an aggregate or subquery (AggrFnAndSubQueryInGroupBy);
    /// an expression not over this query's rows (ExprInGroupByNotRowBased).
    class AEGroupListBuilder : public AEParseTreeVisitor
    {
    public:
        /// The select list must be present (assertion); a select-list item that is neither a
        /// derived column nor a star is SEInvalidParseTreeException.
        AEGroupListBuilder(const Support::SharedPtr<AEQueryScope>& in_scope, const PSParseNode* in_selectList);

        /// The grouping list of the GROUP BY expression list; a null node is
        /// SEInvalidArgumentException, an empty list SEInvalidParseTreeException.
        std::unique_ptr<AEValueList> Build(PSParseNode* in_node);

        /// For each positional item: its index in the grouping list and the 0-based
        /// select-list position it grouped by.
        const AEGroupingMap& GetPositionMap() const
        {
            return m_positionMap;
        }

        /// The 0-based select-list position an item stands for, when it is an unsigned integer
        /// literal; GroupByPositionNumberOutOfRange for 0 or a number past 16 bits.
        static bool ProcessColumnNumber(const AEValueExpr& in_expr, std::uint16_t& out_position);

        void VisitNonTerminalParseNode(PSNonTerminalParseNode* in_node) override;

    private:
        /// Collects the expressions of the select list's derived columns up to the first star
        /// item; whether there is a star item.
        bool PreProcessSelectList(const PSParseNode& in_selectList);

        /// The 0-based position of the first select-list item whose alias is the unqualified
        /// column reference's name; none for any other item.
        std::optional<std::uint16_t> FindAliasedItem(const PSParseNode& in_item) const;

        /// Builds one item: the expression, or the select-list expression a position or an
        /// alias names (an alias only where no column of the rows has its name).
        AEValueExprPtr BuildItem(PSParseNode* in_item, bool& out_positional, std::uint16_t& out_position);

        std::unique_ptr<AEValueList> m_nodePtr;
        Support::SharedPtr<AEQueryScope> m_queryScope;
        std::vector<PSParseNode*> m_selectItems;
        /// The alias node of each of those items (a null node without one).
        std::vector<PSParseNode*> m_selectAliases;
        bool m_hasStar = false;
        AEGroupingMap m_positionMap;
    };
}
