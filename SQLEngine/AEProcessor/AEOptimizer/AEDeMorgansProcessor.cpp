#include "SQLEngine/AEProcessor/AEOptimizer/AEDeMorgansProcessor.h"

#include <vector>

#include "SQLEngine/AEProcessor/AEOptimizer/AETreeManipulator.h"
#include "SQLEngine/AEProcessor/AETree/AENodeVisitor.h"
#include "SQLEngine/AEProcessor/AETree/AEStatement.h"
#include "SQLEngine/AEProcessor/AETree/Boolean/AEAnd.h"
#include "SQLEngine/AEProcessor/AETree/Boolean/AEComparison.h"
#include "SQLEngine/AEProcessor/AETree/Boolean/AENot.h"
#include "SQLEngine/AEProcessor/AETree/Boolean/AEOr.h"
#include "SQLEngine/Parser/PSParserThrow.h"
#include "Support/Assertions.h"
#include "Support/TypedDataWrapper/SqlTypeMetadata.h"

namespace Kelvo::SQLEngine
{
    namespace
    {
        constexpr const char* DE_MORGAN_UNIT = "AEDeMorgansProcessor";

        /// What is still to be done to a node. Each rewrite is local to one node and its slot,
        /// so the order in which pending nodes are taken changes nothing in the result; the
        /// list only keeps the walk off the call stack.
        enum class Step
        {
            REMOVE_NOT_NOT,
            PUSH_NOT,
            NEGATE
        };

        struct Pending
        {
            AENode* m_node;
            Step m_step;
        };

        using PendingList = std::vector<Pending>;

        /// Every child of in_node, taken in index order.
        void AddChildren(PendingList& io_pending, AENode* in_node, Step in_step)
        {
            for (std::uint32_t i = in_node->GetChildCount(); i > 0; --i)
            {
                if (AENode* child = in_node->GetChild(i - 1))
                {
                    io_pending.push_back({child, in_step});
                }
            }
        }

        /// Pass A: NOT NOT x becomes x, however many pairs stand in a row.
        class AENotNotRemover : public AENodeVisitor
        {
        public:
            explicit AENotNotRemover(PendingList& io_pending) : m_pending(io_pending)
            {
            }

            void VisitNot(AENot* in_node) override
            {
                AEBooleanExpr* operand = in_node->GetOperand();
                if (AE_NT_BX_NOT != operand->GetNodeType())
                {
                    m_pending.push_back({operand, Step::REMOVE_NOT_NOT});
                    return;
                }
                AEBooleanExprPtr inner = operand->GetAsNot()->TakeOperand();
                AEBooleanExpr* kept = inner.get();
                // Deletes in_node and the emptied NOT below it.
                AETreeManipulator::FindAndReplaceFilter(in_node, std::move(inner));
                m_pending.push_back({kept, Step::REMOVE_NOT_NOT});
            }

            void DefaultVisit(AENode* in_node) override
            {
                AddChildren(m_pending, in_node, Step::REMOVE_NOT_NOT);
            }

        private:
            PendingList& m_pending;
        };

        /// Turns the condition it visits into its negation, in place. The operands of a new
        /// AND or OR are left pending for negation, a condition that became positive is left
        /// pending for pass B, and what stands below a negated predicate (a sub-query, a value)
        /// is left pending for pass B too, so that no NOT under it is missed.
        class AENegateVisitor : public AENodeVisitor
        {
        public:
            explicit AENegateVisitor(PendingList& io_pending) : m_pending(io_pending)
            {
            }

            void VisitAnd(AEAnd* in_node) override
            {
                Swap<AEOr>(in_node);
            }

            void VisitOr(AEOr* in_node) override
            {
                Swap<AEAnd>(in_node);
            }

            void VisitNot(AENot* in_node) override
            {
                AEBooleanExprPtr positive = in_node->TakeOperand();
                AEBooleanExpr* kept = positive.get();
                AETreeManipulator::FindAndReplaceFilter(in_node, std::move(positive));
                m_pending.push_back({kept, Step::PUSH_NOT});
            }

            void VisitComparison(AEComparison* in_node) override
            {
                const Support::SqlTypeMetadata* type = in_node->GetCoercedMetadata();
                // NOT (f < 1.5) is true for NaN, f >= 1.5 is not: only exact types flip.
                if ((nullptr == type) || type->IsApproximateNumericType())
                {
                    AETreeManipulator::AddNotAbove(in_node);
                }
                else
                {
                    in_node->NegateComparison();
                }
                AddChildren(m_pending, in_node, Step::PUSH_NOT);
            }

            void DefaultVisit(AENode* in_node) override
            {
                if (!in_node->IsBooleanExpr())
                {
                    PS_THROW_INVALID_ARG(DE_MORGAN_UNIT);
                }
                AETreeManipulator::AddNotAbove(in_node->GetAsBooleanExpr());
                AddChildren(m_pending, in_node, Step::PUSH_NOT);
            }

        private:
            /// NOT (p AND q) is (NOT p) OR (NOT q), and the same the other way round.
            template <typename TOther>
            void Swap(AEBinaryBooleanExpr* in_node)
            {
                AEBooleanExprPtr left = in_node->TakeLeftOperand();
                AEBooleanExprPtr right = in_node->TakeRightOperand();
                AEBooleanExpr* leftNode = left.get();
                AEBooleanExpr* rightNode = right.get();
                AETreeManipulator::FindAndReplaceFilter(in_node, std::make_unique<TOther>(std::move(left), std::move(right)));
                m_pending.push_back({leftNode, Step::NEGATE});
                m_pending.push_back({rightNode, Step::NEGATE});
            }

            PendingList& m_pending;
        };

        /// Pass B: finds each NOT and dissolves it into its operand.
        class AENotPusher : public AENodeVisitor
        {
        public:
            explicit AENotPusher(PendingList& io_pending) : m_pending(io_pending), m_negate(io_pending)
            {
            }

            void VisitAnd(AEAnd* in_node) override
            {
                AddOperands(in_node);
            }

            void VisitOr(AEOr* in_node) override
            {
                AddOperands(in_node);
            }

            void VisitNot(AENot* in_node) override
            {
                in_node->GetOperand()->AcceptVisitor(m_negate);
                AEBooleanExprPtr negated = in_node->TakeOperand();
                AETreeManipulator::FindAndReplaceFilter(in_node, std::move(negated));
            }

            void DefaultVisit(AENode* in_node) override
            {
                AddChildren(m_pending, in_node, Step::PUSH_NOT);
            }

            void Negate(AENode* in_node)
            {
                in_node->AcceptVisitor(m_negate);
            }

        private:
            /// The right operand first, then the left one.
            void AddOperands(AEBinaryBooleanExpr* in_node)
            {
                m_pending.push_back({in_node->GetLeftOperand(), Step::PUSH_NOT});
                m_pending.push_back({in_node->GetRightOperand(), Step::PUSH_NOT});
            }

            PendingList& m_pending;
            AENegateVisitor m_negate;
        };
    }

    void AEDeMorgansProcessor::Process(DSIExtDataEngineContext* /* in_context */, AEStatement* in_statement)
    {
        KELVO_ASSERT(in_statement);
        PendingList pending;

        AENotNotRemover remover(pending);
        pending.push_back({in_statement, Step::REMOVE_NOT_NOT});
        while (!pending.empty())
        {
            AENode* node = pending.back().m_node;
            pending.pop_back();
            node->AcceptVisitor(remover);
        }

        AENotPusher pusher(pending);
        pending.push_back({in_statement, Step::PUSH_NOT});
        while (!pending.empty())
        {
            const Pending next = pending.back();
            pending.pop_back();
            if (Step::NEGATE == next.m_step)
            {
                pusher.Negate(next.m_node);
            }
            else
            {
                next.m_node->AcceptVisitor(pusher);
            }
        }
    }
}
