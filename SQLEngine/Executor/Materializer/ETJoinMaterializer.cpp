/*
 * Builds the executable join for a join or cross join node of the statement tree. The relations on
 * both sides are collected and the column references above the operands are reset, then both
 * operands are materialized, taking over the conjuncts they can evaluate themselves. What remains
 * decides the algorithm: a nested loop when the inner operand depends on other rows or no conjunct
 * is left, a hybrid hash join when equalities can serve as keys, otherwise a block join. Building
 * a join also re-points column references at its row, so anything that must read the operands' own
 * rows, such as hash keys, is materialized before that step, and a block or hash join's residual
 * condition after it.
 */
#include "SQLEngine/Executor/Materializer/ETJoinMaterializer.h"

#include <sqlext.h>

#include <set>
#include <unordered_set>
#include <utility>
#include <vector>

#include "DSI/DSIDriverSingleton.h"
#include "SQLEngine/AEProcessor/AEOptimizer/AETreeSearcher.h"
#include "SQLEngine/AEProcessor/AETree/AEInvalidAetException.h"
#include "SQLEngine/AEProcessor/AETree/AETreeWalker.h"
#include "SQLEngine/AEProcessor/AETree/AEValueExpr.h"
#include "SQLEngine/AEProcessor/AETree/Boolean/AEComparison.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AEBinaryRelationalExpr.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AECrossJoin.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AEJoin.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AENamedRelationalExpr.h"
#include "SQLEngine/AEProcessor/AETree/Value/AEColumn.h"
#include "SQLEngine/AEProcessor/AETree/Value/AEProxyColumn.h"
#include "SQLEngine/DSIExt/DSIExtExecutorContext.h"
#include "SQLEngine/Executor/ETree/Boolean/ETBooleanTrue.h"
#include "SQLEngine/Executor/ETree/Relational/ETConditionedJoin.h"
#include "SQLEngine/Executor/ETree/Relational/ETCrossJoin.h"
#include "SQLEngine/Executor/ETree/Relational/ETFullOuterJoin.h"
#include "SQLEngine/Executor/ETree/Relational/ETLeftOuterJoin.h"
#include "SQLEngine/Executor/ETree/Relational/JoinAlgorithms/CBJoinAlgorithm.h"
#include "SQLEngine/Executor/ETree/Relational/JoinAlgorithms/HybridHashJoinAlgorithm.h"
#include "SQLEngine/Executor/ETree/Relational/JoinAlgorithms/NBJoinAlgorithm.h"
#include "SQLEngine/Executor/ETree/Value/ScalarFn/ETStringFns.h"
#include "SQLEngine/Executor/Materializer/ETMaterializer.h"
#include "SQLEngine/Executor/Materializer/ETMaterializerContext.h"
#include "SQLEngine/Executor/Materializer/ETMaterializerUtils.h"
#include "SQLEngine/Executor/Materializer/ETPushDownContainer.h"
#include "SQLEngine/Executor/Materializer/ETPushDownFilter.h"
#include "SQLEngine/Executor/Materializer/HHInfoCreator.h"
#include "Support/Assertions.h"
#include "Support/TypedDataWrapper/SqlTypeMetadata.h"

namespace Kelvo::SQLEngine
{
    namespace
    {
        using Conjuncts = std::unordered_set<AEBooleanExpr*>;
        using Relations = std::set<AERelationalExpr*>;

        // The line comes in as a parameter so that the exception names the place of the failed
        // check and not this helper. Being noreturn, it can also end the default branch of a
        // switch that must yield a join.
        [[noreturn]] void ThrowInvalidJoinType(int in_line)
        {
            AEThrowInvalidAet(AEInvalidAetException(SEMakeSourceParams(__FILE__, in_line)));
        }

        /// Whether a column or proxy column of the conjunct reads one of the relations.
        bool ReferencesAnyOf(AEBooleanExpr* in_filter, const Relations& in_relations)
        {
            KELVO_ASSERT_MSG(nullptr != in_filter, "in_filter");
            // An explicit stack replaces recursion, so a deeply nested condition does not use up
            // the call stack. The order of the visits does not matter, as one hit settles the
            // answer.
            std::vector<AENode*> pending{in_filter};
            while (!pending.empty())
            {
                AENode* node = pending.back();
                pending.pop_back();
                // A child slot may be null and is skipped here, which spares the loop below from
                // testing what it pushes.
                if (nullptr == node)
                {
                    continue;
                }
                AERelationalExpr* relation = nullptr;
                if (AE_NT_VX_COLUMN == node->GetNodeType())
                {
                    relation = node->GetAsValueExpr()->GetAsColumn()->GetNamedRelationalExpr();
                }
                else if (AE_NT_VX_PROXY_COLUMN == node->GetNodeType())
                {
                    relation = node->GetAsValueExpr()->GetAsProxyColumn()->GetRelationalExpr();
                }
                // Relations are matched by node identity, not by table name: in a self join of T
                // with T the two sides are different nodes, and a column counts for just the side
                // it is bound to.
                if ((nullptr != relation) && (0 != in_relations.count(relation)))
                {
                    return true;
                }
                for (std::uint32_t i = 0; i < node->GetChildCount(); ++i)
                {
                    pending.push_back(node->GetChild(i));
                }
            }
            return false;
        }

        /// The driver's spill folder for the Hilbert-curve block join; empty when there is
        /// none (asked for encryption, or no driver registered, as when the engine runs on
        /// its own).
        Support::kelvo_wstring ChilbertFolder()
        {
            if (nullptr == DSI::DSIDriverSingleton::GetDSIDriver())
            {
                return Support::kelvo_wstring();
            }
            return DSI::DSIDriverSingleton::GetChilbertFilePath();
        }

        /// Readies the column references that read the operands from outside them (above the
        /// join or in its condition): each is marked needed in its relation, as a joining
        /// algorithm that buffers rows keeps only the needed columns of each operand, and
        /// reads its relation again until the join re-points it, so that a statement
        /// materialized a second time does not read the first tree's join.
        void PrepareColumnsReadThroughJoin(AENode* in_statement, AEBinaryRelationalExpr* in_join, const Relations& in_relations)
        {
            std::vector<AENode*> pending{in_statement};
            while (!pending.empty())
            {
                AENode* node = pending.back();
                pending.pop_back();
                // The walk stops at the two operands but passes through the join node itself, so
                // the join condition is reached. For A JOIN B ON A.x = B.y WHERE A.z > 1 it finds
                // A.z, A.x and B.y, and nothing from inside A or B.
                if ((nullptr == node) || (node == in_join->GetLeftOperand()) || (node == in_join->GetRightOperand()))
                {
                    continue;
                }
                if (AE_NT_VX_COLUMN == node->GetNodeType())
                {
                    auto* column = static_cast<AEColumn*>(node);
                    AENamedRelationalExpr* named = column->GetNamedRelationalExpr();
                    // References to relations outside this join keep their state. They may already
                    // point at the row of another join, and resetting them here would undo that.
                    if ((nullptr != named) && (0 != in_relations.count(named)))
                    {
                        named->SetDataNeeded(column->GetColumnInfo().GetColumnNumberInNamedRelationalExpr(), true);
                        column->SetMaterializedRelation(nullptr);
                    }
                }
                for (std::uint32_t i = 0; i < node->GetChildCount(); ++i)
                {
                    pending.push_back(node->GetChild(i));
                }
            }
        }

        /// What one join collects while its operands are built.
        struct JoinOperands
        {
            // These are the sides as written in the statement, whichever of them was the outer one
            // while the operands were built.
            std::unique_ptr<ETRelationalExpr> m_left;
            std::unique_ptr<ETRelationalExpr> m_right;
            // Conjuncts that an operand took over and evaluates itself. Together with m_unhandled
            // this holds the whole split condition, with no conjunct in both; what is in
            // m_unhandled must still be checked by the join.
            Conjuncts m_handled;
            Conjuncts m_unhandled;
            // Set when the inner operand's subtree reports dependencies, as when it took over a
            // conjunct that also reads the outer side. MaterializeJoin and MaterializeCrossJoin
            // then choose the nested loop.
            bool m_innerHasDependencies = false;
        };

        /// Materializes both operands (the outer one first), offering the inner operand the
        /// conjuncts that read it where the join type allows, and the outer operand of an
        /// inner join the others. A full outer join offers nothing: every row of both sides
        /// must reach the join whatever the condition says.
        JoinOperands MaterializeJoinOperands(
            ETMaterializer& in_materializer,
            ETPushDownContainer& in_joinContainer,
            std::int32_t in_joinType,
            AERelationalExpr* in_outer,
            const Relations& in_outerRelations,
            AERelationalExpr* in_inner,
            const Relations& in_innerRelations,
            AEBooleanExpr* in_condition,
            bool in_outerIsLeft)
        {
            // Owns the filters for the whole function. The two lists below and the containers work
            // with plain pointers to them, and WasPushedDown is read from them after both operands
            // are built, so this vector must outlive those steps.
            std::vector<std::unique_ptr<ETPushDownFilter>> conjuncts;
            if (nullptr != in_condition)
            {
                ETMaterializerUtils::SplitFilterForPushDown(in_condition, conjuncts);
            }
            // Take A LEFT JOIN B ON A.x = B.y AND B.z = 3 AND A.w = 1. The first two conjuncts
            // read the inner side B and land in readingInner; A.w = 1 lands in others. A conjunct
            // that reads both sides counts as reading the inner one.
            std::vector<ETPushDownFilter*> readingInner;
            std::vector<ETPushDownFilter*> others;
            for (const std::unique_ptr<ETPushDownFilter>& conjunct : conjuncts)
            {
                (ReferencesAnyOf(conjunct->GetFilter(), in_innerRelations) ? readingInner : others).push_back(conjunct.get());
            }
            // The range test relies on AE_INNER_JOIN being the lowest and AE_FULL_OUTER_JOIN the
            // highest join type value. It comes before the filters are offered, because the test
            // for a full outer join below would let an unknown type through as if inner filters
            // were allowed.
            if ((in_joinType < AE_INNER_JOIN) || (in_joinType > AE_FULL_OUTER_JOIN))
            {
                ThrowInvalidJoinType(__LINE__);
            }
            ETPushDownContainer outerContainer(&in_joinContainer, in_outerRelations);
            ETPushDownContainer innerContainer(&in_joinContainer, in_innerRelations);
            // Filtering the inner side early is right for one-sided outer joins too: it removes
            // candidates for a match, while an outer row left without a match still comes out
            // extended with NULLs.
            if (AE_FULL_OUTER_JOIN != in_joinType)
            {
                innerContainer.AddFilters(readingInner);
            }
            // In a left or right outer join these conjuncts must stay with the join. With ON A.w =
            // 1 in a left join, a row of A with w = 2 still has to appear, extended with NULLs;
            // filtering A early would lose it.
            if (AE_INNER_JOIN == in_joinType)
            {
                outerContainer.AddFilters(others);
            }

            JoinOperands result;
            std::unique_ptr<ETRelationalExpr> outer = in_materializer.MaterializeRelationalExpr(in_outer, &outerContainer);
            std::unique_ptr<ETRelationalExpr> inner = in_materializer.MaterializeRelationalExpr(in_inner, &innerContainer);
            // Whether a conjunct was taken is known once both operands are built, so the sorting
            // into handled and unhandled cannot move up.
            for (const std::unique_ptr<ETPushDownFilter>& conjunct : conjuncts)
            {
                (conjunct->WasPushedDown() ? result.m_handled : result.m_unhandled).insert(conjunct->GetFilter());
            }
            result.m_innerHasDependencies = !innerContainer.GetSubtreeDependencies().empty();
            // Turns outer and inner back into left and right. For a right outer join the outer
            // expression is the right operand, so inner goes to m_left and outer to m_right.
            result.m_left = std::move(in_outerIsLeft ? outer : inner);
            result.m_right = std::move(in_outerIsLeft ? inner : outer);
            return result;
        }

        /// The statement the join belongs to: the root above it.
        AENode* StatementOf(AENode* in_node)
        {
            AENode* root = in_node;
            while (nullptr != root->GetParent())
            {
                root = root->GetParent();
            }
            return root;
        }

        /// Records the built join on its node and points the column references that read
        /// relations inside it (outside the join itself, and in its condition) at its row.
        void Record(AERelationalExpr* in_node, AEBooleanExpr* in_condition, ETRelationalExpr* in_built)
        {
            // The node gets a plain pointer; ownership stays with the unique_ptr the builder
            // returns, so the built join has to stay alive as long as the node's execution node is
            // used.
            in_node->SetExecutionNode(in_built);
            // The condition hangs below the join node, which this first call leaves out, hence the
            // second call for the condition alone. Without it a residual condition materialized
            // later would still read the operands and not the join's row.
            ETMaterializerUtils::UpdateColumnsForJoin(StatementOf(in_node), in_node, in_node, in_built);
            if (nullptr != in_condition)
            {
                ETMaterializerUtils::UpdateColumnsForJoin(in_condition, nullptr, in_node, in_built);
            }
        }

        // Takes a residual that is already materialized, so its columns were bound before Record
        // re-points them and it reads the operands' rows. The conditioned joins work the other way
        // round and get their residual after Record.
        std::unique_ptr<ETRelationalExpr> BuildNestedLoopJoin(
            ETMaterializer& in_materializer,
            AERelationalExpr* in_node,
            AEBooleanExpr* in_condition,
            std::int32_t in_joinType,
            std::unique_ptr<ETRelationalExpr> in_left,
            std::unique_ptr<ETRelationalExpr> in_right,
            ETBooleanExprPtr in_residual)
        {
            KELVO_ASSERT_MSG(nullptr != in_left, "!in_leftOperand.IsNull()");
            KELVO_ASSERT_MSG(nullptr != in_right, "!in_rightOperand.IsNull()");
            std::unique_ptr<ETNestedLoopJoin> join;
            // An inner join whose condition went entirely into the operands has nothing left to
            // test. With ON A.x = B.y evaluated inside B, pairing A's current row with whatever B
            // yields is already the join.
            if (!in_residual && (AE_INNER_JOIN == in_joinType))
            {
                join = std::make_unique<ETCrossJoin>(std::move(in_left), std::move(in_right));
            }
            else
            {
                // The outer joins need a condition object even when no conjunct is left. With
                // TRUE, each pair the operands yield is a match, and the join type still takes
                // care of rows without a partner.
                if (!in_residual)
                {
                    in_residual = ETBooleanExprPtr(new ETBooleanTrue());
                }
                switch (in_joinType)
                {
                    case AE_INNER_JOIN:
                        join = std::make_unique<ETInnerJoin>(std::move(in_left), std::move(in_right), std::move(in_residual));
                        break;
                    case AE_LEFT_OUTER_JOIN:
                        join = std::make_unique<ETLeftOuterJoin>(std::move(in_left), std::move(in_right), std::move(in_residual));
                        break;
                    case AE_RIGHT_OUTER_JOIN:
                        join = std::make_unique<ETRightOuterJoin>(std::move(in_left), std::move(in_right), std::move(in_residual));
                        break;
                    case AE_FULL_OUTER_JOIN:
                        join = std::make_unique<ETFullOuterJoin>(std::move(in_left), std::move(in_right), std::move(in_residual));
                        break;
                    default:
                        ThrowInvalidJoinType(__LINE__);
                }
            }
            // The join keeps a pointer to the flag inside the executor context, so the context
            // must outlive the join.
            join->SetCancelFlag(&in_materializer.GetExecutorContext()->GetCancelFlag());
            Record(in_node, in_condition, join.get());
            return join;
        }

        /// A join driven by the algorithm, without a residual condition yet, registered as a
        /// memory user of the scope under construction.
        std::unique_ptr<ETConditionedJoin> BuildConditionedJoin(
            ETMaterializer& in_materializer,
            AERelationalExpr* in_node,
            AEBooleanExpr* in_condition,
            std::unique_ptr<ETRelationalExpr> in_left,
            std::unique_ptr<ETRelationalExpr> in_right,
            std::unique_ptr<IJoinAlgorithm> in_algorithm)
        {
            // The null first argument is the condition, which MaterializeJoin sets afterwards if a
            // residual remains. It cannot be passed here, since it has to be materialized after
            // Record below has re-pointed the columns.
            auto join = std::make_unique<ETConditionedJoin>(
                nullptr, std::move(in_left), std::move(in_right), std::move(in_algorithm),
                &in_materializer.GetExecutorContext()->GetCancelFlag());
            Record(in_node, in_condition, join.get());
            // Just the joins built here are registered; a nested loop join does not pass through
            // this function and is not counted as a memory user by this file. The context holds a
            // plain pointer, and the caller owns the join.
            ETMaterializerContext* context = in_materializer.GetMaterializerContext();
            KELVO_ASSERT_MSG(nullptr != context, "m_context");
            context->AddMemoryConsumer(join.get());
            return join;
        }

        /// Null when the driver has no spill folder: the caller falls back on the
        /// nested-block join.
        std::unique_ptr<ETConditionedJoin> BuildChilbertBlockJoin(
            ETMaterializer& in_materializer,
            AERelationalExpr* in_node,
            AEBooleanExpr* in_condition,
            std::unique_ptr<ETRelationalExpr>& io_left,
            std::unique_ptr<ETRelationalExpr>& io_right)
        {
            KELVO_ASSERT_MSG(nullptr != io_left, "!in_leftOperand.IsNull()");
            KELVO_ASSERT_MSG(nullptr != io_right, "!in_rightOperand.IsNull()");
            const Support::kelvo_wstring folder = ChilbertFolder();
            // The operands come in by reference and are moved from further down. On this early
            // return both are still intact, so the caller can hand the same two to the
            // nested-block join.
            if (folder.IsNull() || folder.GetLength() == 0)
            {
                return nullptr;
            }
            // The algorithm gets plain operand pointers in a statement of its own, before the
            // moves below empty the unique_ptrs. The pointers stay valid because moving a
            // unique_ptr changes the owner and not the object's address.
            auto algorithm = std::make_unique<CBJoinAlgorithm>(
                io_left.get(), io_right.get(), folder, DSI::DSIDriverSingleton::GetL2CacheSize(),
                in_materializer.GetExecutorContext().Get());
            return BuildConditionedJoin(in_materializer, in_node, in_condition, std::move(io_left), std::move(io_right), std::move(algorithm));
        }

        // This algorithm is told the join type, which the Hilbert-curve one is not. It therefore
        // also serves the outer joins without hash keys, besides being the fallback for inner and
        // cross joins.
        std::unique_ptr<ETConditionedJoin> BuildNestedBlockJoin(
            ETMaterializer& in_materializer,
            AERelationalExpr* in_node,
            AEBooleanExpr* in_condition,
            std::int32_t in_joinType,
            std::unique_ptr<ETRelationalExpr> in_left,
            std::unique_ptr<ETRelationalExpr> in_right)
        {
            KELVO_ASSERT_MSG(nullptr != in_left, "!in_leftOperand.IsNull()");
            KELVO_ASSERT_MSG(nullptr != in_right, "!in_rightOperand.IsNull()");
            auto algorithm = std::make_unique<NBJoinAlgorithm>(
                in_left.get(), in_right.get(), in_joinType, &in_materializer.GetExecutorContext()->GetCancelFlag());
            return BuildConditionedJoin(in_materializer, in_node, in_condition, std::move(in_left), std::move(in_right), std::move(algorithm));
        }

        /// The key lists of a hash join: per equality, each side's value converted to the
        /// comparison's type, with the comparison's types in the same order. Where the
        /// equality compares text blank-padded, each side's key drops its trailing blanks:
        /// two values equal extended with blanks are equal without them, so they hash and
        /// compare alike as the keys' bytes.
        struct HashKeys
        {
            ETValueListPtr m_left = std::make_unique<ETValueList>();
            ETValueListPtr m_right = std::make_unique<ETValueList>();
            // Types and columns are borrowed from the comparisons, not owned. Index i in all four
            // lists belongs to the same equality, so an entry must be added to or left out of all
            // of them together.
            std::vector<Support::SqlTypeMetadata*> m_types;
            std::vector<DSI::DSIColumnMetadata*> m_columns;
        };

        // Expects the three input lists to run in parallel, one entry per equality. It must run
        // before the join is built, because the keys have to read the rows of the operands and not
        // the joined row.
        HashKeys GetValueExprsAndMetadata(
            ETMaterializer& in_materializer,
            const std::vector<AEValueExpr*>& in_leftKeys,
            const std::vector<AEValueExpr*>& in_rightKeys,
            const std::vector<AEComparison*>& in_comparisons)
        {
            HashKeys keys;
            Support::IWarningListener* listener = in_materializer.GetExecutorContext()->GetWarningListener();
            // Both sides go through the same conversion, so that equal values get equal bytes. If
            // the comparison's type is SQL_BIGINT, an INTEGER 5 on one side and a BIGINT 5 on the
            // other both become a BIGINT 5 and hash alike.
            auto key = [&](AEValueExpr* in_expr, Support::SqlTypeMetadata* in_type) {
                KELVO_ASSERT_MSG(nullptr != in_expr, "expr");
                return ETMaterializerUtils::AddConversionNode(
                    in_materializer.MaterializeValueExpr(in_expr), in_expr->GetMetadata(), in_type, listener,
                    in_materializer.GetConnection());
            };
            auto withoutTrailingBlanks = [](ETValueExprPtr in_key, Support::SqlTypeMetadata* in_type) {
                auto argument = std::make_unique<ETValueList>();
                argument->AddNode(std::move(in_key));
                return ETValueExprPtr(new ETRTrimFn({in_type}, std::move(argument)));
            };
            for (std::size_t i = 0; i < in_comparisons.size(); ++i)
            {
                AEComparison* comparison = in_comparisons[i];
                KELVO_ASSERT_MSG(nullptr != comparison, "comparison");
                // The join copies the types it keeps; the comparison's own stay unchanged.
                auto* type = const_cast<Support::SqlTypeMetadata*>(comparison->GetCoercedMetadata());
                ETValueExprPtr left = key(in_leftKeys.at(i), type);
                ETValueExprPtr right = key(in_rightKeys.at(i), type);
                // The keys 'ab' and 'ab  ' both become 'ab' here and meet in the hash table;
                // untrimmed, their bytes would differ and the match would be lost. The trim wraps
                // the converted value, so blanks added by a conversion go as well.
                if ((type->IsCharacterType() || type->IsWideCharacterType()) && !comparison->ComparesTextExactly() &&
                    ETMaterializerUtils::ComparesBlankPadded(in_leftKeys.at(i), in_rightKeys.at(i)))
                {
                    left = withoutTrailingBlanks(std::move(left), type);
                    right = withoutTrailingBlanks(std::move(right), type);
                }
                keys.m_left->AddNode(std::move(left));
                keys.m_right->AddNode(std::move(right));
                keys.m_types.push_back(type);
                keys.m_columns.push_back(comparison->GetCoercedColumnMetadata());
            }
            return keys;
        }

        /// A key of a type whose equality is equality of its bytes.
        bool IsExactIntegerKey(const Support::SqlTypeMetadata& in_type)
        {
            // Tests the type the comparison converts to, not that of the columns. A type not
            // listed answers false, which costs a second evaluation of its equality on the joined
            // row. Adding a type here removes that check in MaterializeJoin, so its SQL equality
            // must be exactly equality of bytes.
            switch (in_type.GetSqlType())
            {
                case SQL_TINYINT:
                case SQL_SMALLINT:
                case SQL_INTEGER:
                case SQL_BIGINT:
                    return true;
                default:
                    return false;
            }
        }

        // Called with at least one key pair. The key lists are moved into the algorithm, so
        // in_keys is used up; MaterializeJoin reads the key types it needs beforehand.
        std::unique_ptr<ETConditionedJoin> BuildHybridHashJoin(
            ETMaterializer& in_materializer,
            AERelationalExpr* in_node,
            AEBooleanExpr* in_condition,
            std::int32_t in_joinType,
            std::unique_ptr<ETRelationalExpr> in_left,
            std::unique_ptr<ETRelationalExpr> in_right,
            HashKeys in_keys)
        {
            KELVO_ASSERT_MSG(nullptr != in_left, "!in_leftOperand.IsNull()");
            KELVO_ASSERT_MSG(nullptr != in_right, "!in_rightOperand.IsNull()");
            const Support::SharedPtr<DSIExtExecutorContext>& context = in_materializer.GetExecutorContext();
            auto algorithm = std::make_unique<HybridHashJoinAlgorithm>(
                in_left.get(), in_right.get(), std::move(in_keys.m_left), std::move(in_keys.m_right), in_joinType, in_keys.m_types,
                in_keys.m_columns, context->GetWarningListener(), in_materializer.GetOperatorHook(), &context->GetCancelFlag());
            return BuildConditionedJoin(in_materializer, in_node, in_condition, std::move(in_left), std::move(in_right), std::move(algorithm));
        }
    }

    // An example: A JOIN B ON A.id = B.id AND A.v < B.v with INTEGER ids and no conjunct taken by
    // an operand. The equality becomes the one hash key, it is removed from the residual as an
    // integer key, and the hash join checks A.v < B.v on each joined row it forms.
    std::unique_ptr<ETRelationalExpr> ETJoinMaterializer::MaterializeJoin(
        ETMaterializer& in_materializer,
        AEJoin* in_node,
        IPushDownContainer* in_container)
    {
        KELVO_ASSERT_MSG(nullptr != in_node, "in_node");
        const std::int32_t joinType = in_node->GetJoinType();
        AERelationalExpr* left = in_node->GetLeftOperand();
        AERelationalExpr* right = in_node->GetRightOperand();
        // The preserved side of a right outer join is read first.
        const bool outerIsLeft = (AE_RIGHT_OUTER_JOIN != joinType);
        AERelationalExpr* outer = outerIsLeft ? left : right;
        AERelationalExpr* inner = outerIsLeft ? right : left;
        const Relations outerRelations = AETreeSearcher::GetAllRelationsInSubtree(outer);
        const Relations innerRelations = AETreeSearcher::GetAllRelationsInSubtree(inner);
        Relations all = outerRelations;
        all.insert(innerRelations.begin(), innerRelations.end());
        // Links the operands to the caller: the containers of both sides get this one as their
        // parent, and this one gets in_container.
        ETPushDownContainer joinContainer(in_container, all);
        // Has to run before the operands are built. A join inside an operand re-points these same
        // references at its own row, and a reset after that would discard its work.
        PrepareColumnsReadThroughJoin(StatementOf(in_node), in_node, all);

        AEBooleanExpr* condition = in_node->GetJoinCond();
        JoinOperands operands = MaterializeJoinOperands(
            in_materializer, joinContainer, joinType, outer, outerRelations, inner, innerRelations, condition, outerIsLeft);
        // In this function a dependent inner operand is expected to come from a conjunct of this
        // join that it took over, so at least one conjunct must then be handled.
        KELVO_ASSERT_MSG(
            !operands.m_innerHasDependencies || !operands.m_handled.empty(), "!hasSubtreeDependencies || !handledJoinCond.empty()");

        // A dependent inner operand rules out the hash and block joins, whatever conjuncts are
        // left. With nothing left to test there is also no equality to use as a key.
        if (operands.m_innerHasDependencies || operands.m_unhandled.empty())
        {
            // Stays null when no conjunct is left, which BuildNestedLoopJoin turns into a cross
            // join or a TRUE condition. Otherwise just the unhandled conjuncts are built; the
            // handled ones are already evaluated inside the operands.
            ETBooleanExprPtr residual;
            if (!operands.m_unhandled.empty())
            {
                residual = in_materializer.MaterializeBooleanExpr(condition, operands.m_unhandled);
            }
            return BuildNestedLoopJoin(
                in_materializer, in_node, condition, joinType, std::move(operands.m_left), std::move(operands.m_right),
                std::move(residual));
        }

        std::vector<AEValueExpr*> leftKeys;
        std::vector<AEValueExpr*> rightKeys;
        std::vector<AEComparison*> comparisons;
        // The engine's materializer builds every value kind a key can be, but a key is read
        // from one operand's row while the join fills its table, and a subquery inside the
        // value reads its outer columns through the join's row: such an equality stays a
        // condition on the joined row.
        const HHScreeningContext withoutSubquery = [](AEValueExpr& in_value) {
            // One relational node anywhere in the value is enough to refuse it as a key. Nothing
            // is lost by that, as the equality is still among the unhandled conjuncts and gets
            // evaluated on the joined row.
            AETreeWalker walker(&in_value);
            while (walker.HasMore())
            {
                if (walker.GetNext()->IsRelationalExpr())
                {
                    return false;
                }
            }
            return true;
        };
        // Passes left and right as written, not outer and inner, so that leftKeys fit
        // operands.m_left and rightKeys fit operands.m_right for a right outer join too.
        HHInfoCreator::CreateHHInfo(left, right, condition, withoutSubquery, leftKeys, rightKeys, comparisons);

        std::unique_ptr<ETConditionedJoin> join;
        // Starts with every conjunct the operands did not take; an equality leaves the set further
        // down when the hash join settles it completely.
        Conjuncts residual = operands.m_unhandled;
        if (comparisons.empty())
        {
            // The Hilbert-curve join is given no join type, so it is tried for inner joins alone.
            // When it returns null the operands have not been moved, and the nested-block join
            // below can still use them.
            if (AE_INNER_JOIN == joinType)
            {
                join = BuildChilbertBlockJoin(in_materializer, in_node, condition, operands.m_left, operands.m_right);
            }
            if (!join)
            {
                join = BuildNestedBlockJoin(
                    in_materializer, in_node, condition, joinType, std::move(operands.m_left), std::move(operands.m_right));
            }
        }
        else
        {
            // The keys are built before the join, since building it re-points the columns in the
            // condition at the joined row, which does not exist yet while the operands are being
            // hashed.
            HashKeys keys = GetValueExprsAndMetadata(in_materializer, leftKeys, rightKeys, comparisons);
            // The hash join pairs only rows whose keys compare equal, NULL never, in memory and
            // in its fall-back alike: an equality of integer keys is settled there on the key
            // values, and evaluating it again per pair through the join's cells would only
            // repeat it. Other types keep theirs (their comparison may see equal what differs
            // in its bytes).
            for (std::size_t i = 0; i < comparisons.size(); ++i)
            {
                // With the residual {A.id = B.id, A.v < B.v} and integer ids, A.v < B.v remains.
                // The loop has to come before the join is built, because keys is moved away there.
                if (IsExactIntegerKey(*keys.m_types[i]))
                {
                    residual.erase(comparisons[i]);
                }
            }
            join = BuildHybridHashJoin(
                in_materializer, in_node, condition, joinType, std::move(operands.m_left), std::move(operands.m_right),
                std::move(keys));
        }
        // The residual reads the join's row: the column references were re-pointed above.
        if (!residual.empty())
        {
            // When the residual is empty the join keeps the null condition it was built with, and
            // the algorithm alone decides which pairs match.
            join->SetJoinCondition(in_materializer.MaterializeBooleanExpr(condition, residual));
        }
        return join;
    }

    // Handled as an inner join without a condition, with the left operand as the outer one. The
    // column preparation is needed here as well, since the block joins are conditioned joins that
    // re-point the references above them.
    std::unique_ptr<ETRelationalExpr> ETJoinMaterializer::MaterializeCrossJoin(
        ETMaterializer& in_materializer,
        AECrossJoin* in_node,
        IPushDownContainer* in_container)
    {
        KELVO_ASSERT_MSG(nullptr != in_node, "in_node");
        AERelationalExpr* left = in_node->GetLeftOperand();
        AERelationalExpr* right = in_node->GetRightOperand();
        const Relations leftRelations = AETreeSearcher::GetAllRelationsInSubtree(left);
        const Relations rightRelations = AETreeSearcher::GetAllRelationsInSubtree(right);
        Relations all = leftRelations;
        all.insert(rightRelations.begin(), rightRelations.end());
        ETPushDownContainer joinContainer(in_container, all);
        PrepareColumnsReadThroughJoin(StatementOf(in_node), in_node, all);
        JoinOperands operands = MaterializeJoinOperands(
            in_materializer, joinContainer, AE_INNER_JOIN, left, leftRelations, right, rightRelations, nullptr, true);
        // Without a condition there are no conjuncts to split, so both sets must be empty and no
        // residual needs to be set on the join.
        KELVO_ASSERT_MSG(operands.m_handled.empty() && operands.m_unhandled.empty(), "handled.empty() && unhandled.empty()");

        // Same rule as in MaterializeJoin: a dependent inner operand goes to the nested loop. With
        // an inner join type and no residual this always gives an ETCrossJoin.
        if (operands.m_innerHasDependencies)
        {
            return BuildNestedLoopJoin(
                in_materializer, in_node, nullptr, AE_INNER_JOIN, std::move(operands.m_left), std::move(operands.m_right), nullptr);
        }
        std::unique_ptr<ETConditionedJoin> join =
            BuildChilbertBlockJoin(in_materializer, in_node, nullptr, operands.m_left, operands.m_right);
        if (!join)
        {
            join = BuildNestedBlockJoin(
                in_materializer, in_node, nullptr, AE_INNER_JOIN, std::move(operands.m_left), std::move(operands.m_right));
        }
        return join;
    }
}
