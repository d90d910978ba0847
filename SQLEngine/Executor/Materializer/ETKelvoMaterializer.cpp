/*
 * Builds the execution tree of a statement from its algebraic tree, with a Materialize method for
 * each kind of node. Relational methods build their operands before their expressions, because a
 * column reference is made from the execution node of the relation it reads, which must already
 * exist. On the way down a push-down container offers filters and a wanted order to the operators
 * below; those mark what they take over, and the method above builds what is left. Two members
 * carry state between calls: the depth of enclosing projections, and the CASE results that a
 * condition reads as well.
 */
#include "SQLEngine/Executor/Materializer/ETKelvoMaterializer.h"

#include <cstdint>
#include <set>
#include <utility>
#include <vector>

#include "DSI/Client/DSIBinaryCollation.h"
#include "DSI/DSIColumnMetadata.h"
#include "DSI/DSIConnProperties.h"
#include "DSI/IColumns.h"
#include "DSI/IConnection.h"
#include "SQLEngine/AEProcessor/AETree/AEInvalidAetException.h"
#include "SQLEngine/AEProcessor/AETree/AEStatement.h"
#include "SQLEngine/AEProcessor/AETree/AETreeWalker.h"
#include "SQLEngine/AEProcessor/AETree/Boolean/AEAnd.h"
#include "SQLEngine/AEProcessor/AETree/Boolean/AEComparison.h"
#include "SQLEngine/AEProcessor/AETree/Boolean/AEExistsPredicate.h"
#include "SQLEngine/AEProcessor/AETree/Boolean/AEInPredicate.h"
#include "SQLEngine/AEProcessor/AETree/Boolean/AELikePredicate.h"
#include "SQLEngine/AEProcessor/AETree/Boolean/AENot.h"
#include "SQLEngine/AEProcessor/AETree/Boolean/AENullPredicate.h"
#include "SQLEngine/AEProcessor/AETree/Boolean/AEOr.h"
#include "SQLEngine/AEProcessor/AETree/Boolean/AEQuantifiedComparison.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AEAggregate.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AEDistinct.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AEDummyTable.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AENamedRelationalExpr.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AENativeRelationalExpr.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AEProcedure.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AEProject.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AESelect.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AESort.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AESubQuery.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AETableConstructor.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AETop.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AETopNSort.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AEUnion.h"
#include "SQLEngine/AEProcessor/AETree/Value/AEAdd.h"
#include "SQLEngine/AEProcessor/AETree/Value/AEAggrFunction.h"
#include "SQLEngine/AEProcessor/AETree/Value/AEBooleanValueExpr.h"
#include "SQLEngine/AEProcessor/AETree/Value/AECase.h"
#include "SQLEngine/AEProcessor/AETree/Value/AEColumn.h"
#include "SQLEngine/AEProcessor/AETree/Value/AECountStarAggrFunction.h"
#include "SQLEngine/AEProcessor/AETree/Value/AEDefault.h"
#include "SQLEngine/AEProcessor/AETree/Value/AEDivide.h"
#include "SQLEngine/AEProcessor/AETree/Value/AELiteral.h"
#include "SQLEngine/AEProcessor/AETree/Value/AEMultiply.h"
#include "SQLEngine/AEProcessor/AETree/Value/AENegate.h"
#include "SQLEngine/AEProcessor/AETree/Value/AEParameter.h"
#include "SQLEngine/AEProcessor/AETree/Value/AEProxyColumn.h"
#include "SQLEngine/AEProcessor/AETree/Value/AERename.h"
#include "SQLEngine/AEProcessor/AETree/Value/AEScalarFn.h"
#include "SQLEngine/AEProcessor/AETree/Value/AESubtract.h"
#include "SQLEngine/Common/SEInvalidOperationException.h"
#include "SQLEngine/Common/SELogicErrorException.h"
#include "SQLEngine/Common/SESqlEngineException.h"
#include "SQLEngine/Common/SESqlErrorException.h"
#include "SQLEngine/Common/SEUtilities.h"
#include "SQLEngine/DSIExt/DSIExtDataEngineContext.h"
#include "SQLEngine/DSIExt/DSIExtExecutorContext.h"
#include "SQLEngine/DSIExt/DSIExtProcedure.h"
#include "SQLEngine/Executor/ETree/Aggregate/ETAggrFnFactory.h"
#include "SQLEngine/Executor/ETree/Aggregate/ETCountHashAggrFn.h"
#include "SQLEngine/Executor/ETree/Aggregate/ETHashAggrFnFactory.h"
#include "SQLEngine/Executor/ETree/Aggregate/ETHashAggrFnWrapper.h"
#include "SQLEngine/Executor/ETree/Boolean/ETAnd.h"
#include "SQLEngine/Executor/ETree/Boolean/ETBooleanTrue.h"
#include "SQLEngine/Executor/ETree/Boolean/ETBooleanValueExpr.h"
#include "SQLEngine/Executor/ETree/Boolean/ETExistsPredicate.h"
#include "SQLEngine/Executor/ETree/Boolean/ETLikePredicate.h"
#include "SQLEngine/Executor/ETree/Boolean/ETNot.h"
#include "SQLEngine/Executor/ETree/Boolean/ETNullPredicate.h"
#include "SQLEngine/Executor/ETree/Boolean/ETOr.h"
#include "SQLEngine/Executor/ETree/Relational/ETAggregation.h"
#include "SQLEngine/Executor/ETree/Relational/ETDistinctMove.h"
#include "SQLEngine/Executor/ETree/Relational/ETDummyTable.h"
#include "SQLEngine/Executor/ETree/Relational/ETNativeRelationalExpr.h"
#include "SQLEngine/Executor/ETree/Relational/ETProcedure.h"
#include "SQLEngine/Executor/ETree/Relational/ETProject.h"
#include "SQLEngine/Executor/ETree/Relational/ETRelationalConvert.h"
#include "SQLEngine/Executor/ETree/Relational/ETSelect.h"
#include "SQLEngine/Executor/ETree/Relational/ETSort.h"
#include "SQLEngine/Executor/ETree/Relational/ETSubQuery.h"
#include "SQLEngine/Executor/ETree/Relational/ETTableConstructor.h"
#include "SQLEngine/Executor/ETree/Relational/ETTop.h"
#include "SQLEngine/Executor/ETree/Relational/ETUnionAll.h"
#include "SQLEngine/Executor/ETree/Value/ETCase.h"
#include "SQLEngine/Executor/ETree/Value/ETColumnRef.h"
#include "SQLEngine/Executor/ETree/Value/ETConvert.h"
#include "SQLEngine/Executor/ETree/Value/ETLiteral.h"
#include "SQLEngine/Executor/ETree/Value/ETNull.h"
#include "SQLEngine/Executor/ETree/Value/ETParameter.h"
#include "SQLEngine/Executor/ETree/Value/ETValueSubQuery.h"
#include "SQLEngine/Executor/ETree/Value/ScalarFn/ETScalarFnFactory.h"
#include "SQLEngine/Executor/Materializer/ETAggregateMaterializer.h"
#include "SQLEngine/Executor/Materializer/ETArithmeticExprMaterializer.h"
#include "SQLEngine/Executor/Materializer/ETComparisonMaterializer.h"
#include "SQLEngine/Executor/Materializer/ETJoinMaterializer.h"
#include "SQLEngine/Executor/Materializer/ETMaterializerContext.h"
#include "SQLEngine/Executor/Materializer/ETMaterializerUtils.h"
#include "SQLEngine/Executor/Materializer/ETPushDownContainer.h"
#include "SQLEngine/Executor/Materializer/ETPushDownFilter.h"
#include "SQLEngine/Executor/Materializer/ETPushDownSort.h"
#include "SQLEngine/Executor/Materializer/ETTableMaterializer.h"
#include "Support/Assertions.h"

namespace Kelvo::SQLEngine
{
    namespace
    {
        /// Whether a built-in function answers differently on a second call with the same
        /// arguments: random numbers and the clock.
        bool IsVolatileFunction(std::int32_t in_id)
        {
            // An id that is not listed counts as repeatable. Both the constant-value test and the
            // subquery answer and key stores rely on this, so a function whose result can change
            // between two calls has to be listed here, or one stored answer would serve calls that
            // should differ.
            switch (in_id)
            {
                case SE_FN_RAND:
                case SE_FN_RAND1:
                case SE_FN_CURDATE:
                case SE_FN_CURTIME:
                case SE_FN_CURRENT_DATE:
                case SE_FN_CURRENT_TIME:
                case SE_FN_CURRENT_TIME1:
                case SE_FN_CURRENT_TIMESTAMP:
                case SE_FN_CURRENT_TIMESTAMP1:
                case SE_FN_NOW:
                    return true;
                default:
                    return false;
            }
        }

        /// Whether a value is the same for every row of one execution and computed without
        /// reading any row: literals and parameters, arithmetic and casts of them, and
        /// functions of them that answer the same at every call (no random number or clock).
        bool IsValueOfTheExecution(AENode& in_node)
        {
            // Works from a list of accepted kinds: a column, an aggregate, a CASE or a subquery
            // falls to the default and answers false. Leaves answer at once, while the composite
            // kinds break out of the switch and are judged by their children below. A value list
            // is accepted because it holds the arguments of a function.
            switch (in_node.GetNodeType())
            {
                case AE_NT_VX_LITERAL:
                case AE_NT_VX_INTERVAL_LITERAL:
                case AE_NT_VX_NULL:
                case AE_NT_VX_PARAMETER:
                    return true;
                case AE_NT_VX_SCALAR_FN:
                    // Has to be tested on the function itself. A call without arguments, such as
                    // NOW(), has no child that could fail the loop below, so it would otherwise
                    // pass as a constant.
                    if (IsVolatileFunction(static_cast<AEScalarFn&>(in_node).GetScalarFnId()))
                    {
                        return false;
                    }
                    break;
                case AE_NT_VX_CAST_FN:
                case AE_NT_VX_RENAME:
                case AE_NT_VX_NEGATE:
                case AE_NT_VX_ADD:
                case AE_NT_VX_SUBTRACT:
                case AE_NT_VX_MULTIPLY:
                case AE_NT_VX_DIVIDE:
                case AE_NT_VALUELIST:
                    break;
                default:
                    return false;
            }
            // One child that depends on a row or on the moment of the call spoils the whole
            // expression. For ? + 1 both children are leaves that answer true, so the sum is a
            // value of the execution; for price + 1 the column answers false and the loop stops
            // there. A null child is passed over.
            for (std::size_t i = 0; i < in_node.GetChildCount(); ++i)
            {
                AENode* child = in_node.GetChild(i);
                if ((nullptr != child) && !IsValueOfTheExecution(*child))
                {
                    return false;
                }
            }
            return true;
        }

        /// The items of a SELECT list that compute a value of the execution (a literal or
        /// a parameter alone cannot fail and is left out).
        std::vector<std::pair<std::uint16_t, Support::SqlTypeMetadata*>> ValuesOfTheExecution(AEValueList& in_list)
        {
            std::vector<std::pair<std::uint16_t, Support::SqlTypeMetadata*>> items;
            // Positions are handed on as 16-bit numbers. Stopping after index 65535 keeps the cast
            // below exact, where item 65536 would otherwise come out as item 0.
            for (std::size_t i = 0; (i < in_list.GetChildCount()) && (i <= 0xFFFF); ++i)
            {
                AENode* item = in_list.GetChild(i);
                // Renames are peeled off first so that the test below sees what is really
                // computed: ? AS total is still a bare parameter and is left out, while ? / 2 AS
                // half is kept. Nested renames are peeled one by one.
                while ((nullptr != item) && (AE_NT_VX_RENAME == item->GetNodeType()) && (item->GetChildCount() > 0))
                {
                    item = item->GetChild(0);
                }
                if ((nullptr == item) || (AE_NT_VX_LITERAL == item->GetNodeType()) || (AE_NT_VX_NULL == item->GetNodeType()) ||
                    (AE_NT_VX_PARAMETER == item->GetNodeType()) || (AE_NT_VX_INTERVAL_LITERAL == item->GetNodeType()))
                {
                    continue;
                }
                // The pair records the position in the list and the type of the item as it is
                // listed, its rename included, not the type of the peeled expression.
                if (IsValueOfTheExecution(*item))
                {
                    items.emplace_back(static_cast<std::uint16_t>(i), static_cast<AEValueExpr*>(in_list.GetChild(i))->GetMetadata());
                }
            }
            return items;
        }
    }

    namespace
    {
        /// The bytes a correlated subquery keeps of answers by outer values, keys included.
        constexpr std::uint64_t SUBQUERY_ANSWERS_BYTE_LIMIT = 16 * 1024 * 1024;

        /// True when a function under the query answers differently on a second call with the
        /// same arguments: random numbers, the clock, functions of the data engine's own.
        bool HasVolatileFunction(AERelationalExpr* in_query)
        {
            // The walk starts at the query's root, so a function counts wherever it stands under
            // it, in a filter or a sort as well as in the result column.
            AETreeWalker walker(in_query);
            while (walker.HasMore())
            {
                AENode* node = walker.GetNext();
                // Nothing here tells whether a function of the data engine repeats its answers, so
                // it is counted as volatile. The cost is that the subquery runs again; the other
                // choice could return a wrong answer.
                if (AE_NT_VX_CUSTOM_SCALAR_FN == node->GetNodeType())
                {
                    return true;
                }
                if (AE_NT_VX_SCALAR_FN != node->GetNodeType())
                {
                    continue;
                }
                if (IsVolatileFunction(static_cast<AEScalarFn*>(node)->GetScalarFnId()))
                {
                    return true;
                }
            }
            return false;
        }

        /// Every node of the execution tree at or under in_root.
        std::set<const ETNode*> NodesUnder(ETNode* in_root)
        {
            // Uses its own stack instead of recursion, so a deep tree, such as a long chain of
            // joins, does not consume the call stack. The result is a set of addresses, used to
            // tell whether a relation lies inside a subtree.
            std::set<const ETNode*> nodes;
            std::vector<ETNode*> pending{in_root};
            while (!pending.empty())
            {
                ETNode* node = pending.back();
                pending.pop_back();
                // The insertion fails for a node already collected, so a node reached by two paths
                // has its children pushed once. Null children are dropped here, which spares the
                // push below a test.
                if ((nullptr == node) || !nodes.insert(node).second)
                {
                    continue;
                }
                for (std::size_t child = 0; child < node->GetChildCount(); ++child)
                {
                    pending.push_back(node->GetChild(child));
                }
            }
            return nodes;
        }

        /// The values of enclosing queries' rows the subquery reads, each column once: the
        /// outer references whose relation is not part of the subquery's own tree.
        std::vector<ETValueSubQuery::OuterValue> OuterValuesOf(
            ETKelvoMaterializer& in_materializer, AERelationalExpr* in_query, ETRelationalExpr& in_body)
        {
            // The body must be complete before this is called: the set is taken from its finished
            // tree, and MaterializeColumn below needs the execution node of each relation the
            // columns read.
            const std::set<const ETNode*> inside = NodesUnder(&in_body);
            std::set<std::pair<const ETRelationalExpr*, std::uint16_t>> seen;
            std::vector<ETValueSubQuery::OuterValue> values;
            AETreeWalker walker(in_query);
            while (walker.HasMore())
            {
                AENode* node = walker.GetNext();
                // Columns that are not outer references read the rows of their own query, and
                // those rows follow from the outer values collected here, so they are not part of
                // the key.
                if ((AE_NT_VX_COLUMN != node->GetNodeType()) || !static_cast<AEColumn*>(node)->IsOuterReference())
                {
                    continue;
                }
                auto* column = static_cast<AEColumn*>(node);
                ETValueExprPtr value = in_materializer.MaterializeColumn(column);
                const ETColumnRef* reference = value->GetAsColumnRef();
                // An outer reference may still point inside. In a subquery over t that itself
                // contains a query reading t.k, that column is outer for the inner query but
                // belongs to this body, so it is no input from outside. For a relation outside,
                // the pair of relation and column number lets a column named three times enter the
                // key once.
                if ((0 != inside.count(reference->GetRelation())) ||
                    !seen.emplace(reference->GetRelation(), reference->GetColumnIndex()).second)
                {
                    continue;
                }
                // A long value may be read only once from its row: the subquery keeps reading
                // it itself, and runs for every outer row.
                if ((nullptr == column->GetMetadata()) || column->GetMetadata()->IsLOBType())
                {
                    // Gives up the whole list, not just this value: a key that lacked the long
                    // value would match two outer rows that differ in it and hand one the answer
                    // of the other. The caller keeps no answers when the list is empty.
                    return {};
                }
                values.push_back(ETValueSubQuery::OuterValue{value, column->GetMetadata()});
            }
            return values;
        }
        /// The bytes a correlated subquery's filter keeps of its operand's rows by key.
        constexpr std::uint64_t SUBQUERY_KEY_INDEX_BYTE_LIMIT = 64 * 1024 * 1024;

        /// An integer type whose every value is a signed 64-bit integer: equal values of two
        /// such types are one number, whatever types the comparison coerces them to.
        bool IsIntegerProbeKey(const Support::SqlTypeMetadata* in_type)
        {
            // A column whose type is unknown cannot be shown to be an integer, so it is refused as
            // a key and the filter goes on testing rows in the ordinary way.
            if (nullptr == in_type)
            {
                return false;
            }
            switch (in_type->GetSqlType())
            {
                // The smaller types fit whether signed or not: the largest unsigned 32-bit value,
                // 4294967295, is far below the signed 64-bit limit.
                case SQL_TINYINT:
                case SQL_SMALLINT:
                case SQL_INTEGER:
                    return true;
                // An unsigned BIGINT can exceed 9223372036854775807. Read as signed,
                // 18446744073709551615 would be -1 and would match a genuine -1 on the other side.
                case SQL_BIGINT:
                    return !in_type->IsUnsigned();
                default:
                    return false;
            }
        }

        /// The column a one-value list holds; null for anything else.
        AEColumn* SoleColumn(AENode* in_list)
        {
            // The operands of a comparison are value lists, even for a single value. A row
            // comparison such as (a, b) = (c, d) has two values on a side and gives null here, as
            // does a side that is an expression like a + 1.
            if ((nullptr == in_list) || (1 != in_list->GetChildCount()))
            {
                return nullptr;
            }
            AENode* value = in_list->GetChild(0);
            return (AE_NT_VX_COLUMN == value->GetNodeType()) ? static_cast<AEColumn*>(value) : nullptr;
        }

        /// The relation the column's execution reads; null when it is not a plain reference.
        const ETRelationalExpr* RelationOf(const ETValueExprPtr& in_value)
        {
            // The node type is tested before the cast to a column reference. A null result means
            // that the relation is not known, and the callers treat that as a reason not to probe
            // by key.
            if (in_value.IsNull() || (ET_NT_COLUMN_REF != in_value->GetNodeType()))
            {
                return nullptr;
            }
            return in_value->GetAsColumnRef()->GetRelation();
        }

        /// Whether a column at or under in_root reads a row of a relation outside in_inside.
        bool ReadsRowsOutside(ETKelvoMaterializer& in_materializer, AENode* in_root, const std::set<const ETNode*>& in_inside)
        {
            // Asks MaterializeColumn for a reference merely to learn which relation the column
            // reads; the reference itself is dropped. The relations under in_root must therefore
            // have been built already.
            AETreeWalker walker(in_root);
            while (walker.HasMore())
            {
                AENode* node = walker.GetNext();
                if ((AE_NT_VX_COLUMN != node->GetNodeType()) || !static_cast<AEColumn*>(node)->IsOuterReference())
                {
                    continue;
                }
                const ETRelationalExpr* relation = RelationOf(in_materializer.MaterializeColumn(static_cast<AEColumn*>(node)));
                // A relation that cannot be named counts as outside. That is the cautious answer,
                // because the caller then leaves the filter without a key rather than keep rows
                // that might change.
                if ((nullptr == relation) || (0 == in_inside.count(relation)))
                {
                    return true;
                }
            }
            return false;
        }

        /// Gives a filter of a correlated subquery the equality between a column of its
        /// operand and an enclosing row's column as a key to probe its operand's rows by,
        /// when the operand's rows are the same for every enclosing row: it reads no
        /// enclosing row, none of its filters that do went below it, nothing in it or the
        /// condition answers differently per call, and the statement changes no table.
        /// Out of line: the materializer's recursion through nested selects keeps a small frame.
        [[gnu::noinline]] void ProbeByOuterEquality(ETKelvoMaterializer& in_materializer, AESelect& in_node, ETSelect& io_select,
                                                    const std::vector<std::unique_ptr<ETPushDownFilter>>& in_ownConjuncts,
                                                    ETPushDownContainer& in_local)
        {
            // The checks run from cheap to costly: the kind of statement, then the shape of the
            // conjuncts, then walks of the trees. Leaving at any of them is harmless, since the
            // select already has its condition and simply tests the rows it reads.
            const AEStatement* statement = in_materializer.GetExecutorContext()->GetCurrentlyMaterializingStatement();
            // A statement that changes a table could change the very rows kept by key while it
            // runs, and later probes would then see the old ones. Without a current statement
            // nothing is known about this, so it is refused too.
            if ((nullptr == statement) || (AE_NT_STMT_QUERY != statement->GetNodeType()))
            {
                return;
            }
            // By shape first, so that a filter without such an equality walks no tree: only a
            // conjunct of this condition, which tests it on every row it visits.
            std::vector<std::pair<AEColumn*, AEColumn*>> candidates; // inner, outer
            for (const std::unique_ptr<ETPushDownFilter>& own : in_ownConjuncts)
            {
                AEBooleanExpr* conjunct = own->GetFilter();
                if (own->WasPushedDown() || (AE_NT_BX_COMPARISON != conjunct->GetNodeType()) ||
                    (SE_COMP_EQ != static_cast<AEComparison*>(conjunct)->GetComparisonType()))
                {
                    continue;
                }
                AEColumn* left = SoleColumn(conjunct->GetChild(0));
                AEColumn* right = SoleColumn(conjunct->GetChild(1));
                // Exactly one side must be outer. With both flags equal the conjunct compares two
                // columns of the operand, or two of the enclosing rows, and gives no key to look
                // up. In l.orderId = o.id inside a subquery over l, o.id is the outer side,
                // whichever way round it is written.
                if ((nullptr == left) || (nullptr == right) || (left->IsOuterReference() == right->IsOuterReference()))
                {
                    continue;
                }
                AEColumn* inner = left->IsOuterReference() ? right : left;
                AEColumn* outer = left->IsOuterReference() ? left : right;
                // Both sides have to qualify, because the probe matches numbers while the
                // comparison works on a coerced type. For an integer against a decimal or a string
                // those two could disagree about what is equal.
                if (IsIntegerProbeKey(inner->GetMetadata()) && IsIntegerProbeKey(outer->GetMetadata()))
                {
                    candidates.emplace_back(inner, outer);
                }
            }
            // Walks the whole select, operand and condition alike, and therefore waits until a
            // candidate exists. With a random number or the clock in it, the rows read for one
            // enclosing row could not stand in for those of the next.
            if (candidates.empty() || HasVolatileFunction(&in_node))
            {
                return;
            }
            // Taken from the built operand and not from the algebraic tree, because the checks
            // below compare execution nodes: a column may have been re-pointed at a join's row.
            const std::set<const ETNode*> inside = NodesUnder(io_select.GetChild(0));
            AEColumn* innerColumn = nullptr;
            AEColumn* outerColumn = nullptr;
            // The first pair that fits becomes the key. Further equalities are not lost, as the
            // condition the select was built with includes them.
            for (const auto& [inner, outer] : candidates)
            {
                const ETRelationalExpr* innerRelation = RelationOf(in_materializer.MaterializeColumn(inner));
                const ETRelationalExpr* outerRelation = RelationOf(in_materializer.MaterializeColumn(outer));
                // The outer flag alone does not settle it. The inner column must read a relation
                // inside the operand and the outer column one that is outside; anything else would
                // index the wrong rows or probe by a value that moves with the operand itself.
                if ((nullptr != innerRelation) && (0 != inside.count(innerRelation)) && (nullptr != outerRelation) &&
                    (0 == inside.count(outerRelation)))
                {
                    innerColumn = inner;
                    outerColumn = outer;
                    break;
                }
            }
            // An operand that reads an enclosing row gives other rows for each such row, so rows
            // kept by key for one would be wrong for the next.
            if ((nullptr == innerColumn) || ReadsRowsOutside(in_materializer, in_node.GetOperand(), inside))
            {
                return;
            }
            // A filter taken over below narrows the operand's rows just as its own tree does. If
            // t.a = o.a became an index seek, the operand holds only the rows of one o.a. The
            // container lists the caller's filters too, so those are checked along with this
            // condition's own.
            for (ETPushDownFilter* filter : in_local.GetFilters())
            {
                if (filter->WasPushedDown() && ReadsRowsOutside(in_materializer, filter->GetFilter(), inside))
                {
                    return;
                }
            }
            // Both columns are materialized afresh, as the references made during the search were
            // temporary. Their types go along because the two sides may be integers of different
            // widths.
            io_select.ProbeBy(in_materializer.MaterializeColumn(innerColumn), innerColumn->GetMetadata(),
                              in_materializer.MaterializeColumn(outerColumn), outerColumn->GetMetadata(),
                              SUBQUERY_KEY_INDEX_BYTE_LIMIT);
        }

        /// Keeps, for each column, only its first key; the order of the rest is kept.
        void RemoveDuplicateSortKeys(ETSortSpecs& io_keys)
        {
            // A later key on a column already used cannot change the order: it is consulted when
            // the earlier keys tie, and then that column is equal too. The keys (2 ascending, 0
            // descending, 2 descending) become (2 ascending, 0 descending). The direction plays no
            // part in the comparison, so the first one stands.
            ETSortSpecs kept;
            for (const ETSortSpec& key : io_keys)
            {
                bool seen = false;
                for (const ETSortSpec& earlier : kept)
                {
                    seen = seen || (earlier.m_column == key.m_column);
                }
                if (!seen)
                {
                    kept.push_back(key);
                }
            }
            io_keys = std::move(kept);
        }

        // Works on a copy and compares sizes, so the keys given stay as they are. For (0
        // ascending, 1 ascending, 0 descending) the copy shrinks from three keys to two and the
        // answer is true.
        bool HasDuplicateSortKeys(const ETSortSpecs& in_keys)
        {
            ETSortSpecs copy = in_keys;
            RemoveDuplicateSortKeys(copy);
            return copy.size() != in_keys.size();
        }

        // Copies the keys one for one, repeated columns included; MaterializeSortHelper removes
        // the repeats.
        ETSortSpecs ToSortSpecs(const std::vector<AESortSpec>& in_keys)
        {
            ETSortSpecs keys;
            for (const AESortSpec& key : in_keys)
            {
                keys.push_back(ETSortSpec{key.m_columnNumber, key.m_isAscending});
            }
            return keys;
        }

        /// Lets every relation the pushed filters read invalidate the listener's rows when it
        /// moves to another row.
        void RegisterDependencies(ETCacheInvalidationListener* in_listener, const IPushDownContainer& in_container)
        {
            KELVO_ASSERT_MSG(nullptr != in_listener, "in_listener");
            for (AERelationalExpr* relation : in_container.GetSubtreeDependencies())
            {
                KELVO_ASSERT_MSG(nullptr != relation, "curr");
                // The relations listed are ones the filters read from elsewhere, so they must have
                // been built before this call; a missing execution node breaks the order in which
                // the tree is built.
                ETRelationalExpr* materialized = relation->GetExecutionNode();
                KELVO_ASSERT_MSG(nullptr != materialized, "currMaterialized");
                materialized->RegisterCacheInvalidationListener(in_listener);
            }
        }

        /// The branch converted to the union's column types when any of its own differs.
        std::unique_ptr<ETRelationalExpr> ConvertBranch(
            ETKelvoMaterializer& in_materializer,
            std::unique_ptr<ETRelationalExpr> in_branch,
            AERelationalExpr& in_branchAE,
            const std::vector<Support::SqlTypeMetadata*>& in_types)
        {
            bool differs = false;
            // The count comes from the union's types, so the branch must have at least as many
            // columns. Once one differs, the short circuit skips the remaining comparisons.
            for (std::uint16_t column = 0; column < in_types.size(); ++column)
            {
                differs = differs || !ETMaterializerUtils::IsMetadataEqual(in_branchAE.GetColumn(column)->GetMetadata(), in_types[column]);
            }
            if (!differs)
            {
                // A matching branch is returned as it came, so its rows reach the union without a
                // conversion step between them.
                return in_branch;
            }
            DSI::IConnection* connection = in_materializer.GetConnection();
            // One column that differs puts the whole row through the conversion, because it works
            // on the relation and takes the full list of target types. Conversion warnings go to
            // the listener of the execution.
            return std::make_unique<ETRelationalConvert>(
                in_types,
                std::move(in_branch),
                in_materializer.GetExecutorContext()->GetWarningListener(),
                connection->GetSqlConverterFactory(),
                connection->GetSqlDataFactory());
        }

        /// True when the relation is a UNION ALL whose columns have the types given: its rows
        /// pass to a union of those types unconverted, so its operands can be that union's.
        bool IsUnionAllOfTypes(AERelationalExpr& in_relation, const std::vector<Support::SqlTypeMetadata*>& in_types)
        {
            // A UNION without ALL has to stay an operand of its own: merging the operands of (A
            // UNION B) UNION ALL C would lose the step that removes duplicates between A and B.
            // The column counts are compared before the loop so that it cannot ask for a column
            // the relation lacks.
            if ((AE_NT_RX_UNION != in_relation.GetNodeType()) || !static_cast<AEUnion&>(in_relation).IsAllOptPresent() ||
                (in_relation.GetColumnCount() != in_types.size()))
            {
                return false;
            }
            for (std::uint16_t column = 0; column < in_types.size(); ++column)
            {
                // If the inner union yields INTEGER and the outer one BIGINT, the chain ends here.
                // The inner union is then built as one operand and its rows are converted
                // together.
                if (!ETMaterializerUtils::IsMetadataEqual(in_relation.GetColumn(column)->GetMetadata(), in_types[column]))
                {
                    return false;
                }
            }
            return true;
        }

        /// One union of all the operands of a chain of UNION ALL nested on the left with the
        /// same column types (a VALUES list of many rows is one), each operand offered the
        /// caller's filters in a container of its own, in the order of their rows. Rows move
        /// through the operands in turn, and the chain is walked without recursion.
        std::unique_ptr<ETRelationalExpr> MaterializeUnionAll(
            ETKelvoMaterializer& in_materializer,
            IPushDownContainer* in_parent,
            AEUnion* in_node)
        {
            // The types of the outermost union are the ones every branch is converted to, and also
            // the measure of how far down the chain may be merged.
            std::vector<Support::SqlTypeMetadata*> types;
            for (std::uint16_t column = 0; column < in_node->GetColumnCount(); ++column)
            {
                types.push_back(in_node->GetColumn(column)->GetMetadata());
            }
            // Collected from the outside in. For ((A, B), C), D the chain holds the union with D,
            // then the one with C, then the one with A and B; the walk ends when the left operand
            // is not a matching UNION ALL.
            std::vector<AEUnion*> chain{in_node};
            while (IsUnionAllOfTypes(*chain.back()->GetLeftOperand(), types))
            {
                chain.push_back(static_cast<AEUnion*>(chain.back()->GetLeftOperand()));
            }
            // Restores the order of the rows. The innermost left operand comes first, then the
            // chain is read backwards for the right operands: in the example above that gives A,
            // B, C, D.
            std::vector<AERelationalExpr*> operandAEs{chain.back()->GetLeftOperand()};
            for (auto link = chain.rbegin(); link != chain.rend(); ++link)
            {
                operandAEs.push_back((*link)->GetRightOperand());
            }
            std::vector<std::unique_ptr<ETRelationalExpr>> operands;
            operands.reserve(operandAEs.size());
            for (AERelationalExpr* operandAE : operandAEs)
            {
                // A fresh container for each operand keeps what one branch records apart from the
                // next. No order is set on it: the branches run one after another, so sorted
                // branches would still not make a sorted union, and a wish for an order is left
                // unanswered for the caller to sort.
                ETPushDownContainer container(in_parent);
                if (nullptr != in_parent)
                {
                    container.AddFilters(in_parent->GetFilters());
                }
                std::unique_ptr<ETRelationalExpr> operand = in_materializer.MaterializeRelationalExpr(operandAE, &container);
                // Converted after it is built and compared by the columns of the algebraic
                // operand, so each branch reaches the union in the same types.
                operands.push_back(ConvertBranch(in_materializer, std::move(operand), *operandAE, types));
            }
            // The list is lent to the constructor by address and then handed to the node. Moving
            // the owning pointer does not move the list, so the address the node was given stays
            // valid while it holds the list.
            std::unique_ptr<DSI::IColumns> columns = ETMaterializerUtils::MakeColumnList(*in_node);
            auto result = std::make_unique<ETUnionAll>(std::move(operands), columns.get());
            result->KeepColumns(std::move(columns));
            // The inner links of the chain deliver their rows through this node alone.
            for (AEUnion* link : chain)
            {
                link->SetExecutionNode(result.get());
            }
            return result;
        }

        /// The sorted rows without adjacent duplicates on the keys' columns.
        std::unique_ptr<ETRelationalExpr> DropAdjacentDuplicates(
            ETKelvoMaterializer& in_materializer,
            std::unique_ptr<ETRelationalExpr> in_sorted,
            const ETSortSpecs& in_keys,
            AERelationalExpr& in_node)
        {
            // Comparing neighbours finds all duplicates only if equal rows stand next to each
            // other, so the keys must cover every column. Both callers check the number of keys
            // before they come here.
            std::vector<std::uint16_t> columns;
            for (const ETSortSpec& key : in_keys)
            {
                columns.push_back(key.m_column);
            }
            std::unique_ptr<ETRelationalExpr> result =
                ETMaterializerUtils::MakeDistinctMove(in_materializer, std::move(in_sorted), in_node, std::move(columns), false);
            // For a UNION this replaces the execution node that MaterializeUnionAll set, which was
            // the plain union with its duplicates. Columns materialized later against this node
            // then read the distinct rows.
            in_node.SetExecutionNode(result.get());
            return result;
        }

        /// The relation in the order io_keys asks (all its columns ascending when empty),
        /// extended to the caller's order where io_keys begins it. No sort is built when the
        /// relation below already delivers the order. io_keys ends as the order delivered.
        /// Columns all of an integer type, whose equal values are equal bytes.
        bool AreIntegerColumns(AERelationalExpr& in_relation)
        {
            for (std::uint16_t column = 0; column < in_relation.GetColumnCount(); ++column)
            {
                const Support::SqlTypeMetadata* type = in_relation.GetColumn(column)->GetMetadata();
                if (0 != type->GetCustomTypeFlag())
                {
                    return false;
                }
                // The sign of a BIGINT does not matter here, unlike for a probe key: a value is
                // compared with others of the same column, and within one type equal bytes mean
                // equal numbers.
                switch (type->GetSqlType())
                {
                    case SQL_TINYINT:
                    case SQL_SMALLINT:
                    case SQL_INTEGER:
                    case SQL_BIGINT:
                        break;
                    default:
                        return false;
                }
            }
            // A relation without columns passes the loop untested. It is answered false, so that
            // it is not taken for one that can be hashed by its columns.
            return 0 != in_relation.GetColumnCount();
        }

        // Settles on one order that serves this node and, where possible, its caller, asks the
        // operand for it, and builds an ETSort when the operand does not report it as delivered.
        // On either path the caller's own request is marked as met if the final order covers it,
        // which spares the caller a second sort.
        std::unique_ptr<ETRelationalExpr> MaterializeSortHelper(
            ETKelvoMaterializer& in_materializer,
            IPushDownContainer* in_parent,
            AERelationalExpr* in_relation,
            ETSortSpecs& io_keys,
            std::uint16_t in_restrictedColCount,
            bool in_isUnion = false)
        {
            KELVO_ASSERT_MSG(nullptr != in_relation, "in_relationToSort");
            // Remembered now because io_keys may take over the caller's keys further down and
            // would then no longer be empty, although all columns are still to be sorted.
            const bool allColumns = io_keys.empty();
            RemoveDuplicateSortKeys(io_keys);
            ETPushDownContainer local(in_parent);
            ETPushDownSort* parentSort = (nullptr != in_parent) ? in_parent->GetSort() : nullptr;
            if (nullptr != in_parent)
            {
                local.AddFilters(in_parent->GetFilters());
            }
            if (nullptr != parentSort)
            {
                // Whoever asks for an order must name each column once. A repeated column would
                // make the prefix comparisons below fail for orders that are in fact the same.
                const ETSortSpecs& parentKeys = parentSort->GetRequestedSort();
                KELVO_ASSERT_MSG(!HasDuplicateSortKeys(parentKeys), "!hasDuplicateSortKeys(parentSortSpecs)");
                // If this node needs column 0 and the caller wants 0 then 1, sorting by 0 then 1
                // satisfies both. If the caller wants 1 then 0, the keys stay as they are and the
                // caller has to sort again.
                if (IsSortPrefix(io_keys, parentKeys))
                {
                    // Sorting by the caller's keys also delivers the order asked for here.
                    io_keys = parentKeys;
                }
            }
            const std::uint16_t columnCount = in_relation->GetColumnCount();
            // The remaining columns follow the keys already there, and repeats are then dropped.
            // For three columns and a caller that wants column 2 descending, the list grows to 2
            // descending, 0, 1, 2 ascending and shrinks to 2 descending, 0, 1: still one key per
            // column, and in the caller's order.
            if (allColumns)
            {
                for (std::uint16_t column = 0; column < columnCount; ++column)
                {
                    io_keys.push_back(ETSortSpec{column, true});
                }
                RemoveDuplicateSortKeys(io_keys);
            }
            // The request lives on this stack frame and the container holds its address. The
            // operand answers by recording the order it delivers in it, which is read back after
            // the operand is built.
            ETPushDownSort request(io_keys, false, false);
            local.SetSort(&request);
            // The rows are sorted whole and two callers compare them on all columns, so each
            // column is marked as needed. This has to come before the operand is built, while it
            // can still arrange to deliver them.
            for (std::uint16_t column = 0; column < columnCount; ++column)
            {
                in_relation->SetDataNeeded(column, true);
            }
            std::unique_ptr<ETRelationalExpr> child;
            // The branches of a UNION are built directly. Sending the union node through
            // MaterializeRelationalExpr would lead to MaterializeUnion, which calls this helper
            // for the same node again, without end.
            if (in_isUnion)
            {
                KELVO_ASSERT_MSG(AE_NT_RX_UNION == in_relation->GetNodeType(), "AE_NT_RX_UNION == in_relationToSort->GetNodeType()");
                child = MaterializeUnionAll(in_materializer, &local, static_cast<AEUnion*>(in_relation));
            }
            else
            {
                child = in_materializer.MaterializeRelationalExpr(in_relation, &local);
            }

            // The operand may deliver more than was asked, such as 0, 1, 2 for a request of 0, 1;
            // a prefix is enough. io_keys keeps the order requested and does not take over the
            // longer one, so a caller that counts its keys still finds one per column.
            const ETSortSpecs* delivered = request.GetPushedDownSort();
            if ((nullptr != delivered) && IsSortPrefix(io_keys, *delivered))
            {
                // The caller's wish is tested separately, because serving this node does not mean
                // serving the caller: an operand ordered by 0 then 1 satisfies a request for 0 but
                // not a caller that wants 1.
                if ((nullptr != parentSort) && IsSortPrefix(parentSort->GetRequestedSort(), *delivered))
                {
                    parentSort->SetPushedDownSort(*delivered);
                }
                return child;
            }
            // The sort built below will deliver io_keys, so the caller can be told now. This holds
            // when the caller's keys were adopted above, or when they are a leading part of this
            // node's own.
            if ((nullptr != parentSort) && IsSortPrefix(parentSort->GetRequestedSort(), io_keys))
            {
                parentSort->SetPushedDownSort(io_keys);
            }
            std::vector<SESortSpec> sortSpecs;
            for (const ETSortSpec& key : io_keys)
            {
                sortSpecs.push_back(SESortSpec{key.m_column, key.m_ascending});
            }
            const Support::SharedPtr<DSIExtExecutorContext>& context = in_materializer.GetExecutorContext();
            const Support::SharedPtr<DSIExtDataEngineContext>& engine = context->GetDataEngineContext();
            const bool compress = 0 != engine->GetConnectionProperty(DSI::DSI_CONN_SHOULD_COMPRESS)->GetUInt16Value();
            const std::uint32_t nullCollation = engine->GetConnectionProperty(DSI::DSI_CONN_NULL_COLLATION)->GetUInt16Value();
            // Described from the relation that is sorted, since the sort hands on its rows with
            // the columns unchanged. As with the union, the address goes to the constructor and
            // the list itself to the node afterwards.
            std::unique_ptr<DSI::IColumns> columns = ETMaterializerUtils::MakeColumnList(*in_relation);
            auto sort = std::make_unique<ETSort>(
                context.Get(),
                std::move(child),
                columns.get(),
                sortSpecs,
                in_restrictedColCount,
                &context->GetCancelFlag(),
                engine->GetCustomBehaviorProvider(),
                nullCollation,
                compress);
            sort->KeepColumns(std::move(columns));
            // Filters taken over below may read an enclosing row. Rows already sorted for one such
            // row would be wrong for the next, so the sort is told when one of those relations
            // moves. The early return above builds no sort and so needs no registration.
            RegisterDependencies(sort.get(), local);
            return sort;
        }

        /// The value converted to the given SQL type when it has another.
        ETValueExprPtr MaterializeTopValue(ETKelvoMaterializer& in_materializer, AEValueExpr* in_value, std::int16_t in_type)
        {
            // Compares the SQL type alone, so a value that already has that type is used without a
            // conversion node, whatever its other attributes are.
            ETValueExprPtr value = in_materializer.MaterializeValueExpr(in_value);
            Support::SqlTypeMetadata* source = in_value->GetMetadata();
            if (source->GetSqlType() == in_type)
            {
                return value;
            }
            DSI::IConnection* connection = in_materializer.GetConnection();
            // The target type is created here, because no node of the algebraic tree carries it:
            // the row count's own type is whatever the user wrote.
            return ETValueExprPtr(new ETConvert(
                connection->GetSqlTypeMetadataFactory()->CreateNewSqlTypeMetadata(in_type),
                std::move(value),
                source,
                in_materializer.GetExecutorContext()->GetWarningListener(),
                connection->GetSqlConverterFactory(),
                connection->GetSqlDataFactory()));
        }

        // Serves both TOP and the combined TOP with a sort, told apart by in_keys being null. The
        // limit goes on top of the finished operand, and the count and skip values are built after
        // it.
        std::unique_ptr<ETRelationalExpr> MaterializeTopHelper(
            ETKelvoMaterializer& in_materializer,
            IPushDownContainer* in_parent,
            AERelationalExpr* in_operand,
            AEValueExpr* in_count,
            AEValueExpr* in_skip,
            bool in_isPercent,
            const std::vector<AESortSpec>* in_keys,
            std::uint16_t in_restrictedColCount)
        {
            KELVO_ASSERT_MSG(nullptr != in_operand, "in_topOperand");
            KELVO_ASSERT_MSG(nullptr != in_count, "in_topValueExpr");
            // The caller's filters are not added to this container, since a limit must count rows
            // before they are filtered. With TOP 10 and a filter x > 5 above it, filtering first
            // would return ten rows with x > 5 instead of those among the first ten.
            ETPushDownContainer local(in_parent);
            std::unique_ptr<ETRelationalExpr> child;
            if (nullptr != in_keys)
            {
                // No order of the caller is set on the container in this branch: the keys decide
                // which rows come first, so the rows are sorted by them and not by what the caller
                // would like.
                ETSortSpecs keys = ToSortSpecs(*in_keys);
                child = MaterializeSortHelper(in_materializer, &local, in_operand, keys, in_restrictedColCount);
            }
            else
            {
                // The first rows in the caller's order are the first rows the operand gives
                // in that order: the request passes down.
                if ((nullptr != in_parent) && (nullptr != in_parent->GetSort()))
                {
                    local.SetSort(in_parent->GetSort());
                }
                child = in_materializer.MaterializeRelationalExpr(in_operand, &local);
            }
            // A percentage is taken as a floating-point number so that 12.5 keeps its fraction,
            // while a row count becomes a 64-bit integer.
            ETValueExprPtr count = MaterializeTopValue(in_materializer, in_count, in_isPercent ? SQL_DOUBLE : SQL_BIGINT);
            if (nullptr == in_skip)
            {
                return std::make_unique<ETTop>(std::move(child), std::move(count), in_isPercent);
            }
            ETValueExprPtr skip = MaterializeTopValue(in_materializer, in_skip, SQL_BIGINT);
            // This constructor takes the skip before the count, the reverse of this helper's own
            // parameters. Both are 64-bit integers here, so exchanging them would compile and
            // return the wrong rows.
            return std::make_unique<ETTop>(std::move(child), std::move(skip), std::move(count));
        }
    }
    ETKelvoMaterializer::ETKelvoMaterializer(const Support::SharedPtr<DSIExtExecutorContext>& in_executorContext) :
        ETMaterializer(in_executorContext)
    {
    }

    ETKelvoMaterializer::~ETKelvoMaterializer() = default;

    std::unique_ptr<ETRelationalExpr> ETKelvoMaterializer::MaterializeNativeRelationalExpr(
        AENativeRelationalExpr* in_node,
        IPushDownContainer* in_container)
    {
        // A native query answers its filters itself: nothing is offered to it.
        static_cast<void>(in_container);
        KELVO_ASSERT_MSG(nullptr != in_node, "in_node");
        // The parameters are converted to the types the native query declares for them. A query
        // without a parameter list gets an empty list, not a null one.
        ETValueListPtr params = in_node->HasParamList()
            ? ETMaterializerUtils::MaterializeConvertedValueList(*this, in_node->GetParamList(), in_node->GetParamMetadata())
            : std::make_unique<ETValueList>();
        auto native = std::make_unique<ETNativeRelationalExpr>(in_node, std::move(params));
        // When the query already delivers the types that are asked for, the operator is returned
        // alone, with no conversion of its rows.
        if (!native->NeedsConversion())
        {
            return native;
        }
        // The target types stay with the native operator, which the conversion owns.
        const std::vector<Support::SqlTypeMetadata*> targets = native->GetTargetTypes();
        const Support::SharedPtr<DSIExtExecutorContext>& context = GetExecutorContext();
        DSI::IConnection* connection = context->GetConnection();
        // The target list was read into a variable beforehand because the order in which arguments
        // are evaluated is not fixed: reading it from the native operator within this call could
        // happen after the operator had been moved away.
        return std::make_unique<ETRelationalConvert>(
            targets,
            std::move(native),
            context->GetWarningListener(),
            connection->GetSqlConverterFactory(),
            connection->GetSqlDataFactory());
    }

    std::unique_ptr<ETProcedure> ETKelvoMaterializer::MaterializeProcedure(AEProcedure* in_node)
    {
        KELVO_ASSERT_MSG(nullptr != in_node, "in_node");
        const bool hasPlaceholder = in_node->HasReturnValuePlaceholder();
        // One type per position of the call: a placeholder in a call of a procedure without
        // return value stands before the declared parameters and carries no value.
        std::vector<Support::SqlTypeMetadata*> metadata;
        // The null entry keeps positions and arguments aligned. For a placeholder and one
        // argument, the types become null and the type of p1, so argument 1 still meets type 1.
        if (hasPlaceholder && !in_node->DeclaresReturnValue())
        {
            metadata.push_back(nullptr);
        }
        // The pointers are borrowed from the procedure node, which keeps the types. The list takes
        // them in the order the node gives, with the type of a return value standing first if the
        // procedure declares one.
        for (const auto& type : in_node->GetExpectedArgMetadata())
        {
            metadata.push_back(type.get());
        }
        ETValueListPtr arguments = std::make_unique<ETValueList>();
        if (in_node->HasArguments())
        {
            // Each value reaches the procedure in the type its parameter declares: a holder of
            // the declared type cannot take the bytes of another type (a SMALLINT bound to an
            // INTEGER parameter), so a differing value is converted as any other expression
            // is, its errors (22003 out of range, 22018) the conversion's. A call without a
            // placeholder of a procedure with a return value shifts the arguments one
            // position on; the placeholder itself passes no value.
            const std::size_t shift = (!hasPlaceholder && in_node->DeclaresReturnValue()) ? 1 : 0;
            const Support::SharedPtr<DSIExtExecutorContext>& context = GetExecutorContext();
            AEValueList* list = in_node->GetArguments();
            std::vector<ETValueExprPtr> elements;
            elements.reserve(list->GetSize());
            for (std::size_t index = 0; index < list->GetSize(); ++index)
            {
                AEValueExpr* element = list->GetElement(index);
                KELVO_ASSERT_MSG(nullptr != element, "element");
                ETValueExprPtr value = MaterializeValueExpr(element);
                // Aligns the argument with its type. With a declared return value the types are
                // return, p1: a call with a placeholder passes two values and index 1 meets type
                // 1, while a call without one passes a single value at index 0, which the shift of
                // 1 also brings to type 1.
                const std::size_t position = index + shift;
                // Four cases keep the value as it is: the placeholder itself, an argument beyond
                // the declared types, a position without a type, and DEFAULT, which stands for no
                // value that could be converted.
                const bool passesValue = !(hasPlaceholder && (0 == index)) && (position < metadata.size()) &&
                    (nullptr != metadata[position]) && (ET_NT_DEFAULT != value->GetNodeType());
                if (passesValue)
                {
                    value = ETMaterializerUtils::AddConversionNode(
                        std::move(value), element->GetMetadata(), metadata[position], context->GetWarningListener(), context->GetConnection());
                }
                elements.push_back(std::move(value));
            }
            arguments = std::make_unique<ETValueList>(std::move(elements));
        }
        // The type list is given away here, after the loop has finished reading it. The
        // placeholder flag goes along, because the list of arguments alone does not show whether
        // its first entry carries a value.
        return std::make_unique<ETProcedure>(
            Support::SharedPtr<DSIExtProcedure>(in_node->GetProcedure()), std::move(metadata), std::move(arguments), hasPlaceholder);
    }

    std::unique_ptr<ETRelationalExpr> ETKelvoMaterializer::MaterializeTable(AETable* in_node, IPushDownContainer* in_container)
    {
        return ETTableMaterializer::MaterializeTable(*this, in_node, in_container);
    }

    std::unique_ptr<ETRelationalExpr> ETKelvoMaterializer::MaterializeJoin(AEJoin* in_node, IPushDownContainer* in_container)
    {
        return ETJoinMaterializer::MaterializeJoin(*this, in_node, in_container);
    }

    std::unique_ptr<ETRelationalExpr> ETKelvoMaterializer::MaterializeCrossJoin(AECrossJoin* in_node, IPushDownContainer* in_container)
    {
        return ETJoinMaterializer::MaterializeCrossJoin(*this, in_node, in_container);
    }

    ETBooleanExprPtr ETKelvoMaterializer::MaterializeBooleanTrue(AEBooleanTrue* in_node)
    {
        KELVO_ASSERT_MSG(nullptr != in_node, "in_node");
        return ETBooleanExprPtr(new ETBooleanTrue());
    }

    ETValueExprPtr ETKelvoMaterializer::MaterializeNull(AENull* in_node)
    {
        KELVO_ASSERT_MSG(nullptr != in_node, "in_node");
        return ETValueExprPtr(new ETNull());
    }

    std::unique_ptr<ETRelationalExpr> ETKelvoMaterializer::MaterializeExcept(AEExcept* in_node, IPushDownContainer*)
    {
        KELVO_ASSERT_MSG(nullptr != in_node, "in_node");
        // Only a data engine that takes the set operation over runs it: the user is told
        // which operation, not the engine's step.
        KELVO_THROW(SESqlEngineException(Support::DIAG_OPTL_FEAT_NOT_IMPLD, Support::kelvo_wstring(SE_EK_SET_OPERATION_NOT_RUN_HERE),
                                         {Support::LocalizableString(Support::kelvo_wstring(u"EXCEPT"))}));
    }

    std::unique_ptr<ETRelationalExpr> ETKelvoMaterializer::MaterializeIntersect(AEIntersect* in_node, IPushDownContainer*)
    {
        KELVO_ASSERT_MSG(nullptr != in_node, "in_node");
        // Only a data engine that takes the set operation over runs it: the user is told
        // which operation, not the engine's step.
        KELVO_THROW(SESqlEngineException(Support::DIAG_OPTL_FEAT_NOT_IMPLD, Support::kelvo_wstring(SE_EK_SET_OPERATION_NOT_RUN_HERE),
                                         {Support::LocalizableString(Support::kelvo_wstring(u"INTERSECT"))}));
    }

    std::unique_ptr<ETRelationalExpr> ETKelvoMaterializer::MaterializeSelect(AESelect* in_node, IPushDownContainer* in_container)
    {
        KELVO_ASSERT_MSG(nullptr != in_node, "in_node");
        ETPushDownContainer local(in_container);
        if (nullptr != in_container)
        {
            if (nullptr != in_container->GetSort())
            {
                // Dropping rows does not disturb the order of the rest, so the caller's request is
                // handed on unchanged and the operand can answer it directly. No sort is then
                // needed above this filter.
                local.SetSort(in_container->GetSort());
            }
            local.AddFilters(in_container->GetFilters());
        }
        // The container borrows the filters; they live until the condition is built.
        std::vector<std::unique_ptr<ETPushDownFilter>> filters;
        // The condition is cut into conjuncts, since one part may be taken over while another is
        // not: for a = 1 AND b > c an index may serve the first and leave the second. The original
        // condition stays whole and is filtered by the remaining set later.
        ETMaterializerUtils::SplitFilterForPushDown(in_node->GetSelectCond(), filters);
        for (const std::unique_ptr<ETPushDownFilter>& filter : filters)
        {
            KELVO_ASSERT_MSG(nullptr != filter, "curr");
            local.AddFilter(filter.get());
        }
        std::unique_ptr<ETRelationalExpr> operand = MaterializeRelationalExpr(in_node->GetOperand(), &local);

        // Conjuncts an operator below evaluates itself are not evaluated again; the caller's
        // filters are not part of this condition and are left out by the selection below.
        std::unordered_set<AEBooleanExpr*> remaining;
        // Each operator below has by now marked the filters it evaluates itself, so this can be
        // read only after the operand is built.
        for (ETPushDownFilter* filter : local.GetFilters())
        {
            if (!filter->WasPushedDown())
            {
                remaining.insert(filter->GetFilter());
            }
        }
        std::unique_ptr<ETRelationalExpr> result;
        // With everything taken over, the caller's filters included, no select is built and the
        // operand's rows pass straight on.
        if (remaining.empty())
        {
            result = std::move(operand);
        }
        else
        {
            // Follows the operand because its columns are turned into references to the operand's
            // execution nodes. The set passed along limits the condition to conjuncts that nobody
            // below evaluates, so none is tested twice.
            ETBooleanExprPtr condition = MaterializeBooleanExpr(in_node->GetSelectCond(), remaining);
            auto select = std::make_unique<ETSelect>(
                std::move(operand), std::move(condition), &GetExecutorContext()->GetCancelFlag());
            // A correlated subquery's filter runs once per enclosing row: an equality with
            // that row's column lets it read only the rows of the equal key.
            ProbeByOuterEquality(*this, *in_node, *select, filters, local);
            result = std::move(select);
        }
        // When the select was left out this points at the operand's operator. Columns that name
        // this node still resolve, because a filter changes neither the number nor the order of
        // the columns.
        in_node->SetExecutionNode(result.get());
        return result;
    }

    std::unique_ptr<ETRelationalExpr> ETKelvoMaterializer::MaterializeProject(AEProject* in_node, IPushDownContainer* in_container)
    {
        KELVO_ASSERT_MSG(nullptr != in_node, "in_node");
        // Filters pass through, but the caller's order is not set: its keys number the columns of
        // this projection, and the operand's columns may be numbered differently.
        ETPushDownContainer local(in_container);
        if (nullptr != in_container)
        {
            local.AddFilters(in_container->GetFilters());
        }
        // Read before the counter is raised. Projections in the operand, and those in subqueries
        // of the list, are built while the counter is above zero and so do not take themselves for
        // the outermost one.
        const bool outermost = (0 == m_enclosingProjects);
        ++m_enclosingProjects;
        std::unique_ptr<ETRelationalExpr> operand;
        ETValueListPtr list;
        // The counter has to fall again on both ways out. After an exception that left it raised,
        // this materializer would treat no later projection as the outermost.
        try
        {
            operand = MaterializeRelationalExpr(in_node->GetOperand(), &local);
            // Comes after the operand, whose execution nodes the columns of the list refer to.
            list = MaterializeValueList(in_node->GetProjectionList());
        }
        catch (...)
        {
            --m_enclosingProjects;
            KELVO_RETHROW();
        }
        --m_enclosingProjects;
        auto result = std::make_unique<ETProject>(std::move(operand), std::move(list), in_node->GetProjectionList());
        // Constant items are passed on for the outermost projection alone; those of a nested
        // projection are left for it to compute as its rows are read.
        if (outermost)
        {
            result->SetValuesOfTheExecution(ValuesOfTheExecution(*in_node->GetProjectionList()));
        }
        in_node->SetExecutionNode(result.get());
        return result;
    }

    std::unique_ptr<ETRelationalExpr> ETKelvoMaterializer::MaterializeSubQuery(AESubQuery* in_node, IPushDownContainer* in_container)
    {
        // The rows of a subquery in a FROM clause are read by the operators above, so an
        // independent one may be put behind a cache; EXISTS passes false instead.
        return MaterializeSubQueryOf(in_node, in_container, true);
    }

    // Ends in one of three forms: a subquery operator when the rows can differ between readings or
    // the subquery is pinned, the bare body when the caller does not read the rows, or a cache
    // over the body. in_rowsRead chooses between the last two and has no influence on the first.
    std::unique_ptr<ETRelationalExpr> ETKelvoMaterializer::MaterializeSubQueryOf(
        AESubQuery* in_node,
        IPushDownContainer* in_container,
        bool in_rowsRead)
    {
        KELVO_ASSERT_MSG(nullptr != in_node, "in_node");
        const bool correlated = in_node->IsCorrelated();
        const bool pinned = in_node->IsScopeKindOne() || in_node->IsScopeKindTwo() || in_node->IsInPivotClause();
        // The scope is opened before the body is built and closed right after, so that it covers
        // the operators of this body. Nested correlated subqueries open and close theirs in
        // between, which makes the order last in, first out.
        if (correlated)
        {
            KELVO_ASSERT_MSG(nullptr != GetMaterializerContext(), "m_context");
            GetMaterializerContext()->PushMemScope();
        }
        ETPushDownContainer local(in_container);
        // The container borrows the filters rewritten for the inside; they outlive it.
        std::vector<std::unique_ptr<ETPushDownFilter>> rewritten;
        // A filter of the caller names columns of the subquery, not those inside it. The rewritten
        // copies speak of the inner columns and are owned by the vector above, because the
        // container holds their addresses alone.
        ETMaterializerUtils::PushDownThroughSubquery(*this, in_node, in_container, local, rewritten);
        std::unique_ptr<ETRelationalExpr> child =
            MaterializeRelationalExpr(static_cast<AERelationalExpr*>(in_node->GetChild(0)), &local);
        std::unique_ptr<ETRelationalExpr> result;
        // Besides correlation, a filter pushed inside can tie the body to an outer relation: s.k =
        // o.k turned into a seek gives other rows for each o.k. A cache would keep the rows of the
        // first one, so such a body gets the subquery operator even though the query as written is
        // independent.
        if (correlated || pinned || !local.GetSubtreeDependencies().empty())
        {
            MemScopeManager* memory = correlated ? GetMaterializerContext()->PopMemScope() : nullptr;
            result = std::make_unique<ETSubQuery>(std::move(child), correlated, in_node->IsOuterJoinOperand(), pinned, memory);
        }
        else if (!in_rowsRead)
        {
            // A caller that merely asks whether a row exists would gain nothing from stored rows,
            // so the body is used as it is.
            result = std::move(child);
        }
        else
        {
            // Nothing outside influences these rows, so they can be read from the body once and
            // served from the cache when the operator above reads them again, for example as the
            // inner side of a join.
            result = ETMaterializerUtils::MakeRelationalCache(*this, std::move(child), *in_node);
        }
        in_node->SetExecutionNode(result.get());
        return result;
    }

    ETBooleanExprPtr ETKelvoMaterializer::MaterializeExistsPredicate(AEExistsPredicate* in_node)
    {
        KELVO_ASSERT_MSG(nullptr != in_node, "in_node");
        AERelationalExpr* query = in_node->GetOperand();
        if (AE_NT_RX_SUBQUERY == query->GetNodeType())
        {
            // No container is passed, so neither filters nor an order of the surrounding query
            // reach inside. The false asks for a body without a cache, as the predicate needs to
            // know only whether a row comes.
            std::unique_ptr<ETRelationalExpr> rows = MaterializeSubQueryOf(static_cast<AESubQuery*>(query), nullptr, false);
            // Re-evaluated for each row it reads; any other has one answer per opening.
            const bool answeredOnce = (ET_NT_SUBQUERY != rows->GetNodeType());
            return ETBooleanExprPtr(new ETExistsPredicate(std::move(rows), answeredOnce));
        }
        std::unique_ptr<ETRelationalExpr> subquery = MaterializeRelationalExpr(query, nullptr);
        // A bare table is given a cache here, whereas other operators go to the predicate as they
        // were built.
        if (ET_NT_TABLE == subquery->GetNodeType())
        {
            subquery = ETMaterializerUtils::MakeRelationalCache(*this, std::move(subquery), *query);
        }
        return ETBooleanExprPtr(new ETExistsPredicate(std::move(subquery)));
    }

    ETBooleanExprPtr ETKelvoMaterializer::MaterializeAnd(AEAnd* in_node)
    {
        KELVO_ASSERT_MSG(nullptr != in_node, "in_node");
        // The operands are built in separate statements, so the left one comes first. As two
        // arguments of one call their order would be left to the compiler, and building them
        // changes shared state such as the CASE values. OR does the same.
        ETBooleanExprPtr left = MaterializeBooleanExpr(in_node->GetLeftOperand());
        ETBooleanExprPtr right = MaterializeBooleanExpr(in_node->GetRightOperand());
        return ETBooleanExprPtr(new ETAnd(std::move(left), std::move(right)));
    }

    ETBooleanExprPtr ETKelvoMaterializer::MaterializeOr(AEOr* in_node)
    {
        KELVO_ASSERT_MSG(nullptr != in_node, "in_node");
        ETBooleanExprPtr left = MaterializeBooleanExpr(in_node->GetLeftOperand());
        ETBooleanExprPtr right = MaterializeBooleanExpr(in_node->GetRightOperand());
        return ETBooleanExprPtr(new ETOr(std::move(left), std::move(right)));
    }

    ETBooleanExprPtr ETKelvoMaterializer::MaterializeNot(AENot* in_node)
    {
        KELVO_ASSERT_MSG(nullptr != in_node, "in_node");
        return ETBooleanExprPtr(new ETNot(MaterializeBooleanExpr(in_node->GetOperand())));
    }

    ETBooleanExprPtr ETKelvoMaterializer::MaterializeLikePredicate(AELikePredicate* in_node)
    {
        KELVO_ASSERT_MSG(nullptr != in_node, "in_node");
        // One coerced type serves the value, the pattern and the escape character, so that all
        // three are compared in the same representation. The cast removes const because the
        // conversion helper takes a plain pointer.
        auto* type = const_cast<Support::SqlTypeMetadata*>(in_node->GetCoercedMetadata());
        KELVO_ASSERT_MSG(nullptr != type, "coercedMetadata");
        AEValueExpr* leftAE = in_node->GetLeftOperand();
        KELVO_ASSERT_MSG(nullptr != leftAE, "leftOperandAE");
        AEValueExpr* rightAE = in_node->GetRightOperand();
        KELVO_ASSERT_MSG(nullptr != rightAE, "rightOperandAE");
        Support::IWarningListener* listener = GetExecutorContext()->GetWarningListener();
        // Adds the conversion around an operand. The helper receives both the operand's own type
        // and the target, so it can compare the two.
        auto converted = [&](AEValueExpr* in_operand) {
            return ETMaterializerUtils::AddConversionNode(
                MaterializeValueExpr(in_operand), in_operand->GetMetadata(), type, listener, GetConnection());
        };
        ETValueExprPtr left = converted(leftAE);
        ETValueExprPtr right = converted(rightAE);
        ETValueExprPtr escape;
        if (nullptr != in_node->GetEscapeCharacter())
        {
            escape = converted(in_node->GetEscapeCharacter());
        }
        Support::SharedPtr<DSI::ICollation> collation;
        // The collation is looked for in three places, the most specific first: the column
        // metadata the comparison was coerced to, then the left operand, then a plain binary
        // comparison. The last step means that the predicate is not given a null collation.
        if (const DSI::DSIColumnMetadata* column = in_node->GetCoercedColumnMetadata())
        {
            collation = column->GetCollation();
        }
        if (collation.IsNull())
        {
            collation = leftAE->GetCollation();
        }
        if (collation.IsNull())
        {
            collation = Support::SharedPtr<DSI::ICollation>(new DSI::DSIBinaryCollation());
        }
        // The same engine flag goes to the null predicate, so that both predicates follow one mode
        // in how they treat an empty string.
        const bool emptyStringIsNull = GetExecutorContext()->GetDataEngineContext()->GetPredicateModeFlag();
        // Made after its operands, because the registration below looks for what building them
        // left behind: the execution nodes of their relations, and the parameter data that
        // MaterializeParameter stores on the parameter nodes.
        auto like = std::make_unique<ETLikePredicate>(
            type, std::move(left), std::move(right), std::move(escape), std::move(collation), emptyStringIsNull);
        // The node keeps its last answer until a relation its operands read moves on (or a
        // parameter changes): unregistered, the first row's answer would serve every row.
        like->RegisterDependencies(*in_node);
        return like;
    }

    ETBooleanExprPtr ETKelvoMaterializer::MaterializeNullPredicate(AENullPredicate* in_node)
    {
        KELVO_ASSERT_MSG(nullptr != in_node, "in_node");
        AEValueList* operands = in_node->GetOperand();
        // The test is built for one value. A row such as (a, b) IS NULL, or a missing list, is
        // refused as an invalid tree and not answered from its first element.
        if ((nullptr == operands) || (1U != operands->GetSize()))
        {
            AEThrowInvalidAet(AEInvalidAetException(SEMakeSourceParams(__FILE__, __LINE__)));
        }
        ETValueExprPtr operand = MaterializeValueExpr(operands->GetElement(0));
        // The node clones the type; it never changes the predicate's.
        auto* type = const_cast<Support::SqlTypeMetadata*>(in_node->GetCoercedMetadata());
        const bool emptyStringIsNull = GetExecutorContext()->GetDataEngineContext()->GetPredicateModeFlag();
        return ETBooleanExprPtr(new ETNullPredicate(std::move(operand), type, emptyStringIsNull));
    }

    ETValueExprPtr ETKelvoMaterializer::MaterializeBooleanValue(AEBooleanValueExpr* in_node)
    {
        KELVO_ASSERT_MSG(nullptr != in_node, "in_node");
        return ETValueExprPtr(new ETBooleanValueExpr(MaterializeBooleanExpr(in_node->GetOperand())));
    }

    ETValueExprPtr ETKelvoMaterializer::MaterializeColumn(AEColumn* in_node)
    {
        KELVO_ASSERT_MSG(nullptr != in_node, "in_node");
        KELVO_ASSERT_MSG(
            (nullptr != in_node->GetNamedRelationalExpr()) || (nullptr != in_node->GetMaterializedRelation()),
            "(NULL != in_node->GetNamedRelationalExpr()) || (NULL != in_node->GetMaterializedRelationalExpr())");
        KELVO_ASSERT_MSG(in_node->GetColumnNum() != SE_INVALID_COLUMN_NUMBER, "in_node->GetColumnNum() != SE_INVALID_COLUMN_NUMBER");
        // The materialized relation has precedence over the named one. A join re-points the
        // columns of its operands at its own row, and going by the name would bypass that and read
        // the operand directly.
        ETRelationalExpr* relation = ETRelationalExpr::Of(in_node->GetMaterializedRelation());
        if ((nullptr == relation) && (nullptr != in_node->GetNamedRelationalExpr()))
        {
            relation = in_node->GetNamedRelationalExpr()->GetExecutionNode();
        }
        // The relation was not built before the expression that reads it. That is a mistake in the
        // order of materialization and not in the user's statement, so it is raised as a logic
        // error.
        if (nullptr == relation)
        {
            SETHROW_LOGIC_ERROR();
        }
        // The column number is used as it stands for either relation, so whoever re-points the
        // column must renumber it too. In a join whose left operand has three columns, column 1 of
        // the right operand is number 4 of the join's row.
        return ETValueExprPtr(new ETColumnRef(relation, in_node->GetColumnNum()));
    }

    ETValueExprPtr ETKelvoMaterializer::MaterializeProxyColumn(AEProxyColumn* in_node)
    {
        KELVO_ASSERT_MSG(nullptr != in_node, "in_node");
        KELVO_ASSERT_MSG(in_node->GetColumnNum() != SE_INVALID_COLUMN_NUMBER, "in_node->GetColumnNum() != SE_INVALID_COLUMN_NUMBER");
        // Unlike for a plain column, the choice is made between algebraic relations and the
        // execution node is fetched afterwards. If the chosen relation has none, the other one is
        // not tried and the logic error below is raised.
        AERelationalExpr* owner = in_node->GetMaterializedRelationalExpr();
        if (nullptr == owner)
        {
            owner = in_node->GetRelationalExpr();
        }
        KELVO_ASSERT_MSG(
            nullptr != owner, "NULL != in_node->GetMaterializedRelationalExpr() || NULL != in_node->GetRelationalExpr()");
        ETRelationalExpr* relation = owner->GetExecutionNode();
        if (nullptr == relation)
        {
            SETHROW_LOGIC_ERROR();
        }
        return ETValueExprPtr(new ETColumnRef(relation, in_node->GetColumnNum()));
    }

    ETValueExprPtr ETKelvoMaterializer::MaterializeCustomAggregateFn(AECustomAggregateFn* in_node)
    {
        KELVO_ASSERT_MSG(nullptr != in_node, "in_node");
        // Typed as a custom scalar function is, before the refusal names it.
        ETMaterializerUtils::RetypeUnlessParameterized(*this, *in_node);
        SETHROW_SQL_ERROR(
            SESqlError(SE_ERR_CUSTOM_SET_FN_UNSUPP), {Support::LocalizableString(in_node->GetFunctionName())});
    }

    std::unique_ptr<ETRelationalExpr> ETKelvoMaterializer::MaterializeAggregate(AEAggregate* in_node, IPushDownContainer* in_container)
    {
        KELVO_ASSERT_MSG(nullptr != in_node, "in_node");
        return ETAggregateMaterializer(this, in_container).Materialize(in_node);
    }

    ETValueExprPtr ETKelvoMaterializer::MaterializeAggrFunction(AEAggrFunction* in_node)
    {
        KELVO_ASSERT_MSG(nullptr != in_node, "in_node");
        ETValueExprPtr argument = MaterializeValueExpr(in_node->GetOperand());
        const std::int32_t id = in_node->GetAggrFnId();
        // Repeated values do not change a maximum or a minimum: for 3, 3, 5 the maximum is 5 with
        // or without DISTINCT, so those two take the simpler path below. A sum does change, 8
        // instead of 11, and needs the function that sets the repeats aside, which also takes the
        // cancel flag and the context.
        if ((SE_SQ_DISTINCT == in_node->GetSetQuantifier()) && (SE_FUNCT_MAX != id) && (SE_FUNCT_MIN != id))
        {
            const Support::SharedPtr<DSIExtExecutorContext>& context = GetExecutorContext();
            return ETAggrFnFactory::MakeNewAggrFn(*in_node, std::move(argument), &context->GetCancelFlag(), *context);
        }
        return ETValueExprPtr(ETHashAggrFnFactory::MakeNewHashAggrFnWrapper(*in_node, std::move(argument)).Get());
    }

    ETValueExprPtr ETKelvoMaterializer::MaterializeCountStarAggrFunction(AECountStarAggrFunction* in_node)
    {
        KELVO_ASSERT_MSG(nullptr != in_node, "in_node");
        // COUNT(*) counts rows and not values, so it has neither an argument type nor an argument:
        // the null and the empty pointer stand in those places. A null column therefore cannot
        // reduce the count.
        return ETValueExprPtr(new ETHashAggrFnWrapper(std::make_unique<ETCountHashAggrFn<SE_FUNCT_COUNT_STAR>>(nullptr, SE_SQ_ALL), ETValueExprPtr()));
    }

    ETValueExprPtr ETKelvoMaterializer::MaterializeDefault(AEDefault* in_node)
    {
        KELVO_ASSERT_MSG(nullptr != in_node, "in_node");
        return ETValueExprPtr(new ETDefault());
    }

    ETValueExprPtr ETKelvoMaterializer::MaterializeLiteral(AELiteral* in_node)
    {
        KELVO_ASSERT_MSG(nullptr != in_node, "in_node");
        return ETValueExprPtr(ETLiteralFactory::MakeNewLiteral(in_node->GetLiteralValue(), in_node->GetMetadata()));
    }

    ETValueExprPtr ETKelvoMaterializer::MaterializeIntervalLiteral(AEIntervalLiteral* in_node)
    {
        KELVO_ASSERT_MSG(nullptr != in_node, "in_node");
        return ETValueExprPtr(ETLiteralFactory::MakeNewLiteral(in_node->GetLiteralValue(), in_node->GetMetadata()));
    }

    ETValueExprPtr ETKelvoMaterializer::MaterializeParameter(AEParameter* in_node)
    {
        KELVO_ASSERT_MSG(nullptr != in_node, "in_node");
        // Index -1 (65535) stands for DEFAULT in a parameter position.
        if (AE_DEFAULT_VALUE_PARAMETER_NUMBER == in_node->GetParameterNumber())
        {
            return ETValueExprPtr(new ETDefault());
        }
        AEStatement* statement = GetExecutorContext()->GetCurrentlyMaterializingStatement();
        KELVO_ASSERT_MSG(nullptr != statement, "statement");
        // Found by number, or created at the first use. Parameter nodes with the same number share
        // one holder, and so all of them see the value that is bound for an execution.
        Support::SharedPtr<ETParameterData> data = statement->GetOrCreateParameterData(in_node->GetParameterNumber());
        // A node that keeps its last answer (LIKE's compiled pattern) finds the value it
        // depends on through the parameter node, to forget that answer when the value changes.
        in_node->SetExecutionParameterData(data);
        return ETValueExprPtr(new ETParameter(std::move(data)));
    }

    ETValueExprPtr ETKelvoMaterializer::MaterializeAdd(AEAdd* in_node)
    {
        KELVO_ASSERT_MSG(nullptr != in_node, "in_node");
        return ETArithmeticExprMaterializer(this).Materialize(in_node, SE_ARITH_PLUS);
    }

    ETValueExprPtr ETKelvoMaterializer::MaterializeSubtract(AESubtract* in_node)
    {
        KELVO_ASSERT_MSG(nullptr != in_node, "in_node");
        return ETArithmeticExprMaterializer(this).Materialize(in_node, SE_ARITH_MINUS);
    }

    ETValueExprPtr ETKelvoMaterializer::MaterializeMultiply(AEMultiply* in_node)
    {
        KELVO_ASSERT_MSG(nullptr != in_node, "in_node");
        return ETArithmeticExprMaterializer(this).Materialize(in_node, SE_ARITH_MULTIPLY);
    }

    ETValueExprPtr ETKelvoMaterializer::MaterializeDivide(AEDivide* in_node)
    {
        KELVO_ASSERT_MSG(nullptr != in_node, "in_node");
        return ETArithmeticExprMaterializer(this).Materialize(in_node, SE_ARITH_DIVIDE);
    }

    ETValueExprPtr ETKelvoMaterializer::MaterializeNegate(AENegate* in_node)
    {
        KELVO_ASSERT_MSG(nullptr != in_node, "in_node");
        // The overload without an operator code is the one for a single operand; the four methods
        // above pass the code that tells them apart.
        return ETArithmeticExprMaterializer(this).Materialize(in_node);
    }

    ETBooleanExprPtr ETKelvoMaterializer::MaterializeComparison(AEComparison* in_node)
    {
        KELVO_ASSERT_MSG(nullptr != in_node, "in_node");
        return ETComparisonMaterializer(this).Materialize(in_node);
    }

    ETBooleanExprPtr ETKelvoMaterializer::MaterializeInPredicate(AEInPredicate* in_node)
    {
        KELVO_ASSERT_MSG(nullptr != in_node, "in_node");
        return ETComparisonMaterializer(this).Materialize(in_node);
    }

    ETValueExprPtr ETKelvoMaterializer::MaterializeValueSubQuery(AEValueSubQuery* in_node)
    {
        KELVO_ASSERT_MSG(nullptr != in_node, "in_node");
        AERelationalExpr* query = in_node->GetOperand();
        KELVO_ASSERT_MSG(nullptr != query, "valueSubquery");
        // A subquery used as a value must have exactly one column. The code below relies on this
        // when it marks column 0 and no other.
        KELVO_ASSERT_MSG(1 == query->GetColumnCount(), "1 == valueSubquery.GetColumnCount()");
        const bool correlated = ETMaterializerUtils::IsCorrelated(query);
        if (correlated)
        {
            // Opened before the body is built and closed directly after it, as in
            // MaterializeSubQueryOf. Without a context there is no place for the scope, hence the
            // assertion.
            KELVO_ASSERT_MSG(nullptr != GetMaterializerContext(), "m_context");
            GetMaterializerContext()->PushMemScope();
        }
        // No operator above the subquery asks for its column, so it is marked here, before the
        // body is built and while the operators can still take it into account.
        query->SetDataNeeded(0, true);
        std::unique_ptr<ETRelationalExpr> body = ETMaterializerUtils::MaterializeSeparately(*this, query);
        MemScopeManager* memory = correlated ? GetMaterializerContext()->PopMemScope() : nullptr;
        std::vector<ETValueSubQuery::OuterValue> outerValues;
        // Answers can be kept by outer values only if equal values give equal answers. With a
        // random number or a custom function in the query they may not, so the list stays empty
        // and the subquery runs for every outer row. An uncorrelated one has no outer values to
        // begin with.
        if (correlated && !HasVolatileFunction(query))
        {
            outerValues = OuterValuesOf(*this, query, *body);
        }
        auto result = std::make_unique<ETValueSubQuery>(std::move(body), in_node->GetMetadata(), correlated, memory);
        if (!outerValues.empty())
        {
            // Outer rows often repeat the values the subquery reads (many order lines of one
            // part): each distinct set of them runs it once.
            result->KeepAnswersBy(std::move(outerValues), SUBQUERY_ANSWERS_BYTE_LIMIT);
        }
        // Ownership passes to the shared pointer at the very end. Until then the unique pointer
        // holds the node, so an exception while the answers are being set up still frees it.
        return ETValueExprPtr(result.release());
    }

    ETBooleanExprPtr ETKelvoMaterializer::MaterializeQuantifiedComparison(AEQuantifiedComparison* in_node)
    {
        KELVO_ASSERT_MSG(nullptr != in_node, "in_node");
        return ETComparisonMaterializer(this).Materialize(in_node);
    }

    namespace
    {
        /// Registers in_listener with the operators whose rows the value is computed from:
        /// the operands of the nearest relational operator above it, already materialized
        /// (an operator's operands are made before its expressions). Their moves begin a new
        /// row for the value.
        void RegisterRowSources(AENode& in_value, ETCacheInvalidationListener* in_listener)
        {
            KELVO_ASSERT_MSG(nullptr != in_listener, "in_listener");
            // Climbs through the expression nodes to the first relational operator. For RAND() in
            // a SELECT list the path goes through the list to the projection, and the projection's
            // operand is what moves from row to row.
            AENode* owner = in_value.GetParent();
            while ((nullptr != owner) && !owner->IsRelationalExpr())
            {
                owner = owner->GetParent();
            }
            // An expression that stands under no relational operator has no rows to follow, so
            // nothing is registered.
            if ((nullptr == owner) || (nullptr == in_listener))
            {
                return;
            }
            // The children of an operator mix operands and expressions. For a projection the
            // operand is registered and the list is skipped; for a join both sides are, since
            // either can move alone and form a new row.
            for (std::uint32_t child = 0; child < owner->GetChildCount(); ++child)
            {
                AENode* operand = owner->GetChild(child);
                if ((nullptr != operand) && operand->IsRelationalExpr())
                {
                    ETRelationalExpr* materialized = static_cast<AERelationalExpr*>(operand)->GetExecutionNode();
                    // An operand without an execution node is passed over and not treated as an
                    // error, in contrast to a column, which cannot be built without one.
                    if (nullptr != materialized)
                    {
                        materialized->RegisterCacheInvalidationListener(in_listener);
                    }
                }
            }
        }
    }

    ETValueExprPtr ETKelvoMaterializer::MaterializeScalarFn(AEScalarFn* in_node)
    {
        KELVO_ASSERT_MSG(nullptr != in_node, "in_node");
        static_assert((72 == SE_FN_CONVERT) && (73 == SE_FN_CAST), "the builder numbers CONVERT 72 and CAST 73");
        const std::vector<const Support::SqlTypeMetadata*> expected = in_node->GetArgumentMetadata();
        const std::int32_t id = in_node->GetScalarFnId();
        // Both functions become a conversion node instead of a function. The first expected type
        // is the target; the second argument merely names the type and is not evaluated.
        if ((SE_FN_CONVERT == id) || (SE_FN_CAST == id))
        {
            AEValueList* arguments = in_node->GetArguments();
            KELVO_ASSERT_MSG((nullptr != arguments) && (0 < arguments->GetSize()) && !expected.empty(), "argument");
            AEValueExpr* argumentAE = arguments->GetElement(0);
            ETValueExprPtr argument = MaterializeValueExpr(argumentAE);
            Support::SqlTypeMetadata* source = argumentAE->GetMetadata();
            // The target type belongs to the function node, which outlives the conversion.
            auto* target = const_cast<Support::SqlTypeMetadata*>(expected.front());
            // With the same SQL type on both sides the argument can stand for the result. When
            // more than two arguments are given, equal SQL types are not enough, because the types
            // may still differ in their other attributes; the full comparison then decides whether
            // a conversion is needed.
            if ((source->GetSqlType() == target->GetSqlType()) &&
                (!in_node->HasMoreThanTwoArgs() || ETMaterializerUtils::IsMetadataEqual(source, target, true)))
            {
                return argument;
            }
            DSI::IConnection* connection = GetConnection();
            return ETValueExprPtr(new ETConvert(
                target,
                std::move(argument),
                source,
                GetExecutorContext()->GetWarningListener(),
                connection->GetSqlConverterFactory(),
                connection->GetSqlDataFactory()));
        }
        // A function without arguments receives an empty list, so the factory does not have to
        // deal with a null one.
        ETValueListPtr arguments = std::make_unique<ETValueList>();
        if ((nullptr != in_node->GetArguments()) && (0 < in_node->GetArguments()->GetSize()))
        {
            // The expected types are copied into a list of non-const pointers, as the conversion
            // helper requires. The pointers are copied and not the types, which remain with the
            // function node.
            std::vector<Support::SqlTypeMetadata*> types;
            for (const Support::SqlTypeMetadata* type : expected)
            {
                types.push_back(const_cast<Support::SqlTypeMetadata*>(type));
            }
            arguments = ETMaterializerUtils::MaterializeConvertedValueList(*this, in_node->GetArguments(), types);
        }
        ETValueExprPtr result(ETScalarFnFactory::MakeNewScalarFn(*in_node, GetExecutorContext().Get(), std::move(arguments)));
        // RAND holds its number for the current row and has to learn when a row ends. It is
        // registered after it is made, with the operands of the operator it stands in, so that
        // their next move begins a new number.
        if ((SE_FN_RAND == id) || (SE_FN_RAND1 == id))
        {
            RegisterRowSources(*in_node, dynamic_cast<ETCacheInvalidationListener*>(result.Get()));
        }
        return result;
    }

    namespace
    {
        /// The condition of in_clause reads the value the clause gives (an AECaseValueRef as
        /// the tested value of NOT(IS NULL) or the left value of a comparison, as the builder
        /// makes them).
        bool ReadsCaseValue(const AEBooleanExpr* in_condition, bool in_readsElse)
        {
            // Looks at the shape alone and builds nothing, because the answer is needed before the
            // result it speaks of is materialized.
            const AENode* node = in_condition;
            // One NOT is removed and the node beneath it is judged. This covers a clause such as
            // WHEN NOT (v IS NULL) THEN v, where v is computed once and used by both parts. A
            // comparison is reached with or without the NOT.
            if (AE_NT_BX_NOT == node->GetNodeType())
            {
                node = node->GetChild(0);
            }
            const AENodeType type = node->GetNodeType();
            if (((AE_NT_BX_NULL != type) && (AE_NT_BX_COMPARISON != type)) || (0 == node->GetChildCount()))
            {
                return false;
            }
            // The tested value sits in a list of one, as comparison and null test operands do.
            // With two values the reference might not be the first, so the shape is not accepted.
            const AENode* row = node->GetChild(0);
            if ((AE_NT_VALUELIST != row->GetNodeType()) || (1 != row->GetChildCount()))
            {
                return false;
            }
            const AENode* tested = row->GetChild(0);
            // A reference reads either the result of its own clause or the ELSE value. Matching
            // the flag makes the same condition count for one of these questions and not for the
            // other, so that the right result is the one made shareable.
            return (AE_NT_VX_CASE_VALUE_REF == tested->GetNodeType()) &&
                   (in_readsElse == static_cast<const AECaseValueRef*>(tested)->ReadsElse());
        }

        // Asked over all clauses before the ELSE value is built, because that value is built once
        // and a later clause may be the one that reads it.
        bool AnyConditionReadsElse(const AEValueList& in_clauses)
        {
            for (std::size_t i = 0; i < in_clauses.GetSize(); ++i)
            {
                if (ReadsCaseValue(in_clauses.GetElement(i)->GetAsSearchedWhenClause()->GetLeftOperand(), true))
                {
                    return true;
                }
            }
            return false;
        }
    }

    ETValueExprPtr ETKelvoMaterializer::MaterializeCaseResult(AEValueExpr* in_node, Support::SqlTypeMetadata* in_caseType, bool in_isRead)
    {
        ETValueExprPtr value = MaterializeValueExpr(in_node);
        // The shared node is placed under the conversion. A condition therefore reads the value in
        // its own type, as it was written, while the CASE receives it in its result type: an
        // INTEGER in a CASE of type DOUBLE is compared as an INTEGER.
        if (in_isRead)
        {
            Support::SharedPtr<ETSharedCaseValue> shared(new ETSharedCaseValue(std::move(value)));
            // Filed under the algebraic node of the value, which is what an AECaseValueRef points
            // at. MaterializeCaseValueRef finds it there, and MaterializeSearchedCase removes it
            // when the CASE is complete.
            m_sharedCaseValues[in_node] = shared;
            value = ETValueExprPtr(shared.Get());
        }
        return ETMaterializerUtils::AddConversionNode(
            std::move(value),
            in_node->GetMetadata(),
            in_caseType,
            GetExecutorContext()->GetWarningListener(),
            GetConnection());
    }

    ETValueExprPtr ETKelvoMaterializer::MaterializeSearchedCase(AESearchedCase* in_node)
    {
        KELVO_ASSERT_MSG(nullptr != in_node, "in_node");
        AEValueList* clausesAE = in_node->GetWhenClauseList();
        // A value a condition reads is built before the condition, which then reads it.
        ETValueExprPtr elseValue;
        // The ELSE value comes before the clauses although it is written last: a condition among
        // them may read it and must find it in the map. Without an ELSE the pointer stays empty.
        if (in_node->HasElseClause())
        {
            AEValueExpr* elseAE = in_node->GetElseClause();
            KELVO_ASSERT_MSG(nullptr != elseAE, "elseValueExprAE");
            elseValue = MaterializeCaseResult(elseAE, in_node->GetMetadata(), AnyConditionReadsElse(*clausesAE));
        }
        // Builds the clauses in turn through MaterializeSearchedWhenClause, which files each
        // result that its condition reads.
        std::unique_ptr<ETValueList> whenClauses = MaterializeValueList(clausesAE);
        std::vector<Support::SharedPtr<ETSharedCaseValue>> shared;
        // Moves a value from the map to this CASE. Removing it ends its use for lookups, so a
        // reference outside this CASE cannot be joined to it by accident.
        const auto take = [&](const AEValueExpr* in_value) {
            const auto found = m_sharedCaseValues.find(in_value);
            if (m_sharedCaseValues.end() != found)
            {
                shared.push_back(found->second);
                m_sharedCaseValues.erase(found);
            }
        };
        // The map is not simply emptied, since it may still hold values of an enclosing CASE: when
        // this one stands inside a condition of another, the other's ELSE value is already filed
        // and not yet read. Looking up this CASE's own results takes exactly what belongs to it.
        if (!m_sharedCaseValues.empty())
        {
            for (std::size_t i = 0; i < clausesAE->GetSize(); ++i)
            {
                take(clausesAE->GetElement(i)->GetAsSearchedWhenClause()->GetRightOperand());
            }
            if (in_node->HasElseClause())
            {
                take(in_node->GetElseClause());
            }
        }
        return ETValueExprPtr(new ETSearchedCase(std::move(whenClauses), std::move(elseValue), std::move(shared)));
    }

    ETValueExprPtr ETKelvoMaterializer::MaterializeSearchedWhenClause(AESearchedWhenClause* in_node)
    {
        KELVO_ASSERT_MSG(nullptr != in_node, "in_node");
        AEValueExpr* resultAE = in_node->GetRightOperand();
        KELVO_ASSERT_MSG(nullptr != resultAE, "needleValueExprAE");
        // The clause sits in the CASE's list: the CASE's type is the one every result takes.
        AENode* list = in_node->GetParent();
        // The type is needed here because the clause converts its own result. It is reached
        // through the parent of the list, so a clause outside a CASE cannot be materialized.
        AENode* owner = (nullptr != list) ? list->GetParent() : nullptr;
        KELVO_ASSERT_MSG((nullptr != owner) && (AE_NT_VX_SEARCHED_CASE == owner->GetNodeType()), "searchedCaseAE");
        const bool isRead = ReadsCaseValue(in_node->GetLeftOperand(), false);
        // Built before the condition, against the order in which they are evaluated: the condition
        // may refer to this result and would otherwise not find it in the map. It would then
        // compute the value a second time on its own.
        ETValueExprPtr result = MaterializeCaseResult(resultAE, static_cast<AESearchedCase*>(owner)->GetMetadata(), isRead);
        ETBooleanExprPtr condition = MaterializeBooleanExpr(in_node->GetLeftOperand());
        return ETValueExprPtr(new ETSearchedWhenClause(std::move(condition), std::move(result)));
    }

    ETValueExprPtr ETKelvoMaterializer::MaterializeCaseValueRef(AECaseValueRef* in_node)
    {
        KELVO_ASSERT_MSG(nullptr != in_node, "in_node");
        AEValueExpr* value = in_node->GetValue();
        if (nullptr == value)
        {
            SETHROW_INVALID_OPR("MaterializeCaseValueRef");
        }
        const auto found = m_sharedCaseValues.find(value);
        if (m_sharedCaseValues.end() == found)
        {
            // A condition of another shape than the builder's (rewritten since): the value is
            // computed for it on its own.
            return MaterializeValueExpr(value);
        }
        // The reader shares the value with the result branch, so the expression behind it is the
        // same object in both places.
        return ETValueExprPtr(new ETCaseValueReader(found->second));
    }

    ETValueExprPtr ETKelvoMaterializer::MaterializeRename(AERename* in_node)
    {
        KELVO_ASSERT_MSG(nullptr != in_node, "in_node");
        // A new name has no effect on the value, so no execution node is made for it and the
        // operand takes its place.
        return MaterializeValueExpr(in_node->GetOperand());
    }

    std::unique_ptr<ETRelationalExpr> ETKelvoMaterializer::MaterializeSort(AESort* in_node, IPushDownContainer* in_container)
    {
        KELVO_ASSERT_MSG(nullptr != in_node, "in_node");
        ETSortSpecs keys = ToSortSpecs(in_node->GetSortSpecs());
        // May return the operand's own operator when that already delivers the order, for example
        // from an index. Setting the execution node afterwards makes the sort node stand for
        // whichever of the two it is.
        std::unique_ptr<ETRelationalExpr> result =
            MaterializeSortHelper(*this, in_container, in_node->GetOperand(), keys, in_node->GetRestrictedColumnCount());
        in_node->SetExecutionNode(result.get());
        return result;
    }

    std::unique_ptr<ETRelationalExpr> ETKelvoMaterializer::MaterializeDistinct(AEDistinct* in_node, IPushDownContainer* in_container)
    {
        KELVO_ASSERT_MSG(nullptr != in_node, "in_node");
        // Distinct rows of integers are found in a hash table, one pass over the operand with
        // no sort of it; a caller asking for an order is served by the sort that also drops
        // the duplicates.
        if (((nullptr == in_container) || (nullptr == in_container->GetSort())) && AreIntegerColumns(*in_node))
        {
            // Filters may run before the duplicates are removed, because equal rows pass or fail a
            // filter alike. The container has no order set: this branch is taken when none was
            // asked for.
            ETPushDownContainer local(in_container);
            if (nullptr != in_container)
            {
                local.AddFilters(in_container->GetFilters());
            }
            AERelationalExpr* operand = in_node->GetOperand();
            const std::uint16_t columnCount = operand->GetColumnCount();
            // Any column can be the one in which two rows differ. Leaving one unmarked could let
            // different rows look equal.
            for (std::uint16_t column = 0; column < columnCount; ++column)
            {
                operand->SetDataNeeded(column, true);
            }
            std::unique_ptr<ETRelationalExpr> input = MaterializeRelationalExpr(operand, &local);
            std::vector<ETValueExprPtr> keys;
            for (std::uint16_t column = 0; column < columnCount; ++column)
            {
                // The references hold the address of the input. It stays the same when the owning
                // pointer is moved into the aggregation below.
                keys.emplace_back(new ETColumnRef(input.get(), column));
            }
            // The table keeps the rows as the distinct step reports them.
            std::unique_ptr<DSI::IColumns> stored = ETMaterializerUtils::MakeColumnList(*in_node);
            // The plain pointer is taken before the call, because the list is moved within the
            // same call and the order of its arguments is not fixed.
            DSI::IColumns* columns = stored.get();
            const Support::SharedPtr<DSIExtExecutorContext>& context = GetExecutorContext();
            // Grouping by all columns without an aggregate function leaves one row per distinct
            // combination: the rows (1, 2), (1, 2), (1, 3) form two groups. The column count
            // matches the number of keys.
            return std::make_unique<ETHashAggregation>(std::move(input), std::make_unique<ETValueList>(std::move(keys)), columns,
                                                       std::move(stored), &context->GetCancelFlag(), context.Get(), columnCount);
        }
        // An empty key list asks the helper to sort by all columns. It comes back filled, perhaps
        // beginning with the caller's keys.
        ETSortSpecs keys;
        std::unique_ptr<ETRelationalExpr> sorted = MaterializeSortHelper(*this, in_container, in_node->GetOperand(), keys, 0);
        // One key per column is what makes equal rows adjacent. With two keys for three columns,
        // rows that differ in the third would be taken for duplicates and lost, so a mismatch
        // stops here.
        if (keys.size() != in_node->GetColumnCount())
        {
            SETHROW_INVALID_OPR("MaterializeDistinct");
        }
        return DropAdjacentDuplicates(*this, std::move(sorted), keys, *in_node);
    }

    std::unique_ptr<ETRelationalExpr> ETKelvoMaterializer::MaterializeUnion(AEUnion* in_node, IPushDownContainer* in_container)
    {
        KELVO_ASSERT_MSG(nullptr != in_node, "in_node");
        // UNION ALL keeps its duplicates and so needs neither a sort nor a distinct step.
        if (in_node->IsAllOptPresent())
        {
            return MaterializeUnionAll(*this, in_container, in_node);
        }
        ETSortSpecs keys;
        // The union node itself is what gets sorted, not one of its operands; the true tells the
        // helper to build its branches without coming back to this method.
        std::unique_ptr<ETRelationalExpr> sorted = MaterializeSortHelper(*this, in_container, in_node, keys, 0, true);
        // The same rule as for DISTINCT: the keys must cover each column before neighbours are
        // compared.
        if (keys.size() != in_node->GetColumnCount())
        {
            SETHROW_INVALID_OPR("MaterializeUnion");
        }
        return DropAdjacentDuplicates(*this, std::move(sorted), keys, *in_node);
    }

    std::unique_ptr<ETRelationalExpr> ETKelvoMaterializer::MaterializeTop(AETop* in_node, IPushDownContainer* in_container)
    {
        KELVO_ASSERT_MSG(nullptr != in_node, "in_node");
        // The null in place of the keys marks a limit without a sort of its own. The helper then
        // passes the caller's order down to the operand.
        std::unique_ptr<ETRelationalExpr> result = MaterializeTopHelper(
            *this, in_container, in_node->GetOperand(), in_node->GetRowCountExpr(), in_node->GetSkipExpr(), in_node->IsPercent(),
            nullptr, 0);
        in_node->SetExecutionNode(result.get());
        return result;
    }

    std::unique_ptr<ETRelationalExpr> ETKelvoMaterializer::MaterializeTopNSort(AETopNSort* in_node, IPushDownContainer* in_container)
    {
        KELVO_ASSERT_MSG(nullptr != in_node, "in_node");
        // Here the keys are given, so the helper sorts by them before it limits. The count and
        // skip come from shared pointers that the node keeps, and are lent as plain ones.
        std::unique_ptr<ETRelationalExpr> result = MaterializeTopHelper(
            *this, in_container, in_node->GetOperand(), in_node->GetRowCountExpr().Get(), in_node->GetSkipExpr().Get(),
            in_node->IsPercent(), &in_node->GetSortSpecs(), in_node->GetRestrictedColumnCount());
        in_node->SetExecutionNode(result.get());
        return result;
    }

    std::unique_ptr<ETRelationalExpr> ETKelvoMaterializer::MaterializeTableConstructor(
        AETableConstructor* in_node,
        IPushDownContainer*)
    {
        KELVO_ASSERT_MSG(nullptr != in_node, "in_node");
        auto result = std::make_unique<ETTableConstructor>(ETMaterializerUtils::MakeColumnList(*in_node));
        // One row is added, with this materializer building its values. A VALUES list of many rows
        // arrives as a chain of UNION ALL, which MaterializeUnionAll joins into one union of such
        // rows.
        result->AddRow(*in_node->GetOperand(), *this);
        in_node->SetExecutionNode(result.get());
        return result;
    }

    std::unique_ptr<ETRelationalExpr> ETKelvoMaterializer::MaterializeDummyTable(AEDummyTable* in_node, IPushDownContainer*)
    {
        // Its one row has no column a filter or a sort could use: nothing is taken over.
        KELVO_ASSERT_MSG(nullptr != in_node, "in_node");
        auto result = std::make_unique<ETDummyTable>();
        in_node->SetExecutionNode(result.get());
        return result;
    }

// Defines a method that refuses a relational node this materializer does not build; the error
// carries the name of the method. The parameter in_visit is not used here, but the list passes
// three arguments to the macro it is given.
#define ET_KELVO_UNBUILT_RELATIONAL(in_op, in_visit, in_class)                                   \
    std::unique_ptr<ETRelationalExpr> ETKelvoMaterializer::Materialize##in_op(in_class* in_node, IPushDownContainer*) \
    {                                                                                            \
        KELVO_ASSERT_MSG(nullptr != in_node, "in_node");                                         \
        SETHROW_INVALID_OPR("Materialize" #in_op);                                               \
    }
    // Expands to one definition for each kind in the list. A kind that gets a method of its own
    // has to be taken off the list, or it would be defined twice. The boolean and value kinds
    // below work the same way, without a container parameter.
    ET_KELVO_UNBUILT_RELATIONAL_KINDS(ET_KELVO_UNBUILT_RELATIONAL)
#undef ET_KELVO_UNBUILT_RELATIONAL

#define ET_KELVO_UNBUILT_ONE(in_result, in_op, in_class)                                         \
    in_result ETKelvoMaterializer::Materialize##in_op(in_class* in_node)                          \
    {                                                                                            \
        KELVO_ASSERT_MSG(nullptr != in_node, "in_node");                                         \
        SETHROW_INVALID_OPR("Materialize" #in_op);                                               \
    }
#define ET_KELVO_UNBUILT_BOOLEAN(in_op, in_visit, in_class) ET_KELVO_UNBUILT_ONE(ETBooleanExprPtr, in_op, in_class)
#define ET_KELVO_UNBUILT_VALUE(in_op, in_visit, in_class) ET_KELVO_UNBUILT_ONE(ETValueExprPtr, in_op, in_class)
    ET_KELVO_UNBUILT_BOOLEAN_KINDS(ET_KELVO_UNBUILT_BOOLEAN)
    ET_KELVO_UNBUILT_VALUE_KINDS(ET_KELVO_UNBUILT_VALUE)
#undef ET_KELVO_UNBUILT_VALUE
#undef ET_KELVO_UNBUILT_BOOLEAN
#undef ET_KELVO_UNBUILT_ONE
}
