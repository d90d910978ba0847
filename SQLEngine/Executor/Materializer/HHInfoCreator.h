#pragma once

#include <cstdint>
#include <functional>
#include <set>
#include <vector>

namespace Kelvo::SQLEngine
{
    class AEBooleanExpr;
    class AEComparison;
    class AENode;
    class AERelationalExpr;
    class AEValueExpr;

    /// Asks the materializer whether a comparison value can be materialized as a key: true
    /// when it would produce a result for it. A value it refuses never becomes a key.
    using HHScreeningContext = std::function<bool(AEValueExpr& in_value)>;

    /// Finds, in the condition of a join, the equalities a hash join can key on: a = b where
    /// a reads only relations of one operand and b only relations of the other. The keys
    /// come out in the order a depth-first walk of the ANDs meets them, right operands first.
    class HHInfoCreator
    {
    public:
        /// Fills the three vectors (emptied first): the i-th left key, right key and
        /// comparison belong together; the left key always reads the left operand.
        static void CreateHHInfo(AENode* in_leftOperand, AENode* in_rightOperand, AEBooleanExpr* in_joinCondition,
                                 const HHScreeningContext& in_screen, std::vector<AEValueExpr*>& out_leftKeys,
                                 std::vector<AEValueExpr*>& out_rightKeys, std::vector<AEComparison*>& out_comparisons);

    private:
        /// A value reads the left operand (1), the right one (2) or cannot key (0).
        static constexpr std::uint32_t REFERENCES_LEFT = 1;
        static constexpr std::uint32_t REFERENCES_RIGHT = 2;

        HHInfoCreator(const HHScreeningContext& in_screen, std::vector<AEValueExpr*>& out_leftKeys,
                      std::vector<AEValueExpr*>& out_rightKeys, std::vector<AEComparison*>& out_comparisons);

        /// The relations of the operand that column references may point to.
        static void LocateTableExpressions(AENode* in_operand, std::set<const AERelationalExpr*>& out_relations);

        void ProcessJoinCondition(AEBooleanExpr* in_condition);

        void ProcessComparison(AEComparison& in_comparison);

        std::uint32_t ReferenceMask(AEValueExpr& in_value) const;

        const HHScreeningContext& m_screen;
        std::set<const AERelationalExpr*> m_leftRelations;
        std::set<const AERelationalExpr*> m_rightRelations;
        std::vector<AEValueExpr*>& m_leftKeys;
        std::vector<AEValueExpr*>& m_rightKeys;
        std::vector<AEComparison*>& m_comparisons;
    };
}
