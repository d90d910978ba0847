/*
 * Decides how a table is read: by a scan, by one index that carries the needed columns, or by
 * fetching rows through the bookmarks of one or several intersected indexes. MaterializeTable asks
 * AttemptPushDown first and scans when it gets null. There, PushedDownFilterManager turns the
 * container's filters into indexable predicates, GetUsableIndexes ranks the candidates, and each
 * index tried gets a plan whose predicates become a seek condition generator. The manager
 * remembers which predicates are answered, steers later plans away from them, and must be
 * finalized before returning so that the answered filters are marked.
 */
#include "SQLEngine/Executor/Materializer/ETTableMaterializer.h"

#include <algorithm>
#include <map>
#include <set>
#include <tuple>
#include <utility>
#include <vector>

#include <sqlext.h>

#include "DSI/DSIConnProperties.h"
#include "DSI/IColumn.h"
#include "DSI/IColumns.h"
#include "DSI/IIndexMetadataList.h"
#include "SQLEngine/AEProcessor/AETree/AEValueExpr.h"
#include "SQLEngine/AEProcessor/AETree/AEBooleanExpr.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AETable.h"
#include "SQLEngine/Executor/ETree/Boolean/ETAnd.h"
#include "SQLEngine/AEProcessor/AETree/Value/AEProxyColumn.h"
#include "SQLEngine/AEProcessor/AETree/Value/AEColumn.h"
#include "SQLEngine/AEProcessor/AETree/AETreeWalker.h"
#include "SQLEngine/AEProcessor/AETree/AEStatement.h"
#include "SQLEngine/AEProcessor/AEOptimizer/AETreeSearcher.h"
#include "SQLEngine/AEProcessor/Indexes/AEEqualityPredicate.h"
#include "SQLEngine/AEProcessor/Indexes/AEInIndexablePredicate.h"
#include "SQLEngine/AEProcessor/Indexes/AEIndexUtilities.h"
#include "SQLEngine/AEProcessor/Indexes/AEPrefixPredicate.h"
#include "SQLEngine/AEProcessor/Indexes/AERangePredicate.h"
#include "SQLEngine/DSIExt/DSIExtColumnCondition.h"
#include "SQLEngine/DSIExt/DSIExtDataEngineContext.h"
#include "SQLEngine/DSIExt/DSIExtExecutorContext.h"
#include "SQLEngine/DSIExt/DSIExtIndex.h"
#include "SQLEngine/DSIExt/DSIExtResultSet.h"
#include "SQLEngine/DSIExt/DataEnginePropertyKey.h"
#include "SQLEngine/Common/SEInvalidArgumentException.h"
#include "SQLEngine/Common/SEInvalidOperationException.h"
#include "SQLEngine/Executor/ETree/ETCacheInvalidationListener.h"
#include "SQLEngine/Executor/ETree/Relational/ETBookmarkSource.h"
#include "SQLEngine/Executor/ETree/Relational/ETIndex.h"
#include "SQLEngine/Executor/ETree/Relational/ETIndexedTable.h"
#include "SQLEngine/Executor/ETree/Relational/ETSeekConditionDataSource.h"
#include "SQLEngine/Executor/ETree/Relational/ETSeekConditionGenerator.h"
#include "SQLEngine/Executor/ETree/Relational/ETTable.h"
#include "SQLEngine/Executor/Materializer/ETMaterializer.h"
#include "SQLEngine/Executor/Materializer/ETMaterializerUtils.h"
#include "SQLEngine/Executor/Materializer/ETPushDownFilter.h"
#include "SQLEngine/Executor/Materializer/IPushDownContainer.h"
#include "Support/AttributeData.h"
#include "Support/Assertions.h"
#include "Support/TypedDataWrapper/SqlTypeMetadata.h"

namespace Kelvo::SQLEngine
{
    namespace
    {
        // Key positions and key column counts are kept in 16 bits. With at most 65535 columns, a
        // uint16_t loop counter still reaches the size and ends instead of wrapping to 0.
        constexpr std::size_t MAX_KEY_COLUMNS = 65535;

        /// A lower rank is preferred when several predicates could drive one key column.
        const std::map<std::int32_t, int> g_predicateRankingMap = {
            {AE_IPK_EQUALITY, 1},
            {AE_IPK_IS_NULL, 2},
            {AE_IPK_IN_LIST, 3},
            {AE_IPK_PREFIX, 4},
            {AE_IPK_RANGE, 5},
            {AE_IPK_IS_NOT_NULL, 6},
        };

        /// The column condition an index is asked about, and the predicate kind it admits.
        const std::vector<std::pair<std::int32_t, std::int32_t>> g_indexSeekKindMap = {
            {DSIEXT_CC_RANGE, AE_IPK_RANGE},
            {DSIEXT_CC_IN_SET, AE_IPK_IN_LIST},
            {DSIEXT_CC_NOT_NULL, AE_IPK_IS_NOT_NULL},
            {DSIEXT_CC_PREFIX, AE_IPK_PREFIX},
        };

        using Predicates = std::vector<std::unique_ptr<AEIndexablePredicate>>;
        using PredicateSet = std::set<const AEIndexablePredicate*>;
        using Plan = std::vector<AEIndexablePredicate*>;

        /// A switch of the data engine is on only for exactly "Y".
        bool IsSwitchedOn(const DSIExtDataEngineContext& in_context, DataEnginePropertyKey in_key)
        {
            return Support::kelvo_wstring(u"Y") == in_context.GetProperty(in_key)->GetWStringValue();
        }

        DSIExtDataEngineContext& EngineContext(ETMaterializer& in_materializer)
        {
            return *in_materializer.GetExecutorContext()->GetDataEngineContext();
        }

        bool ShouldCompress(ETMaterializer& in_materializer)
        {
            return 0 != EngineContext(in_materializer).GetConnectionProperty(DSI::DSI_CONN_SHOULD_COMPRESS)->GetUInt16Value();
        }

        std::unique_ptr<ETRelationalExpr> MakeScan(ETMaterializer& in_materializer, AETable& in_table)
        {
            const Support::SharedPtr<DSIExtExecutorContext>& executorContext = in_materializer.GetExecutorContext();
            DSIExtDataEngineContext& engineContext = *executorContext->GetDataEngineContext();
            const bool supplyNullRow = in_table.IsOuterJoinOperand();
            // Caching takes both the mark on the table and the engine's switch; a marked table
            // gets the plain scan while the switch is off. Either node is told whether it must
            // supply a null row, which is the case for an operand of an outer join.
            if (in_table.IsMarkedForCaching() && IsSwitchedOn(engineContext, DEP_RELATIONAL_POST_PASS))
            {
                return std::make_unique<ETCachedTable>(
                    in_table.GetTable(), supplyNullRow, executorContext.Get(), ShouldCompress(in_materializer));
            }
            return std::make_unique<ETTable>(in_table.GetTable(), supplyNullRow);
        }

        bool IsModificationTarget(const AETable& in_table)
        {
            return in_table.IsUpdateTarget() || in_table.IsDeleteTarget() || in_table.IsUpsertTarget();
        }

        /// What the index allows for the statement that changes the table; 0 for a read.
        std::uint32_t GetIndexModificationFlags(const AETable& in_table, const DSIExtIndex& in_index)
        {
            // Tested in the order update, upsert, delete, so a table marked as more than one kind
            // takes the flags of the first match. The result 0 does not tell a read from an index
            // that allows nothing, which is why GetUsableIndexes tests IsModificationTarget first.
            if (in_table.IsUpdateTarget())
            {
                return in_index.GetUpdateFlags();
            }
            if (in_table.IsUpsertTarget())
            {
                // The lowest bit is masked out for an upsert: flags 3 become 2, and flags 1 become
                // 0, which makes GetUsableIndexes skip the index.
                return in_index.GetUpsertFlags() & ~std::uint32_t{1};
            }
            if (in_table.IsDeleteTarget())
            {
                return in_index.GetDeleteFlags();
            }
            return 0;
        }

        /// The position of the table column that carries the index column, by exact name.
        std::uint16_t FindIndexOfColumn(const DSIExtIndexColumn& in_indexColumn, DSIExtResultSet& in_table)
        {
            const Support::kelvo_wstring name = in_indexColumn.GetName();
            DSI::IColumns* columns = in_table.GetSelectColumns();
            const std::uint16_t count = columns->GetColumnCount();
            for (std::uint16_t position = 0; position < count; ++position)
            {
                // The first column of that name wins. There is no not-found value: an index column
                // whose name the table lacks raises an exception, so callers may use the returned
                // position unchecked.
                if (columns->GetColumn(position)->GetName() == name)
                {
                    return position;
                }
            }
            SETHROW_INVALID_ARG();
        }

        Support::SqlTypeMetadata* ColumnType(const AETable& in_table, std::uint16_t in_column)
        {
            return in_table.GetTable()->GetSelectColumns()->GetColumn(in_column)->GetMetadata();
        }

        /// Whether the index changes under a statement that updates one of its columns in a
        /// way a seek that is still running would see.
        bool IsIndexAffectedByUpdate(const AETable& in_table, const DSIExtIndex& in_index)
        {
            const std::set<std::uint16_t>& updated = in_table.GetUpdatedColumnIndexes();
            for (const DSIExtIndexColumn& column : in_index.GetIndexColumns())
            {
                // The first updated index column settles the answer, since the condition below
                // depends on the table and the index alone. All three parts must hold: the
                // statement changes this table, its flags contain the value 2, and the index shows
                // updates. True keeps AttemptPushDown from reading the index directly and makes it
                // cache or sort the bookmarks; otherwise a row moved forward in key order could be
                // met again.
                if (0 != updated.count(FindIndexOfColumn(column, *in_table.GetTable())))
                {
                    return IsModificationTarget(in_table) && (0 != (GetIndexModificationFlags(in_table, in_index) & 2)) &&
                           in_index.AreUpdatesVisible();
                }
            }
            return false;
        }

        /// Whether the index carries every table column the query reads (every column for an
        /// upsert target, which writes them all).
        bool IndexIncludesAllNeededColumns(const AETable& in_table, const DSIExtIndex& in_index)
        {
            KELVO_ASSERT_MSG(!in_table.GetTable().IsNull(), "!in_table.GetTable().IsNull()");
            DSIExtResultSet& table = *in_table.GetTable();
            const std::map<std::uint16_t, std::uint16_t> covered = in_index.GetTableColumnMap();
            const std::uint16_t count = table.GetSelectColumns()->GetColumnCount();
            for (std::uint16_t position = 0; position < count; ++position)
            {
                // The keys of the map are table positions. If the query reads columns 0 and 2 and
                // the index maps table columns 0 and 1, positions 0 and 1 pass and position 2 is
                // missing, so the answer is false. For an upsert target the read marks are
                // ignored.
                if ((in_table.IsUpsertTarget() || table.GetDataNeeded(position)) && (0 == covered.count(position)))
                {
                    return false;
                }
            }
            return true;
        }

        /// Whether a bound of the value type may change when converted to the column type, so
        /// that a seek on the converted bound is not the comparison's answer.
        bool IsLossyBoundConversion(const Support::SqlTypeMetadata& in_source, const Support::SqlTypeMetadata& in_target)
        {
            // Digits before the decimal point are precision less scale, so DECIMAL(10,2) has 8. A
            // negative scale adds digits: precision 5 and scale -2 give 7.
            const int sourceDigits = in_source.GetPrecision() - in_source.GetScale();
            const int targetDigits = in_target.GetPrecision() - in_target.GetScale();
            const bool sourceExact = in_source.IsExactNumericType();
            const bool targetUnsigned = in_target.IsUnsigned();
            if (sourceExact && in_target.IsExactNumericType())
            {
                // Between two exact types the digits before the point decide, unless the column's
                // scale is negative. DECIMAL(10,2) against DECIMAL(8,0) compares 8 with 8 and is
                // not lossy; against DECIMAL(7,0) it is.
                return !((sourceDigits <= targetDigits) || ((in_target.GetScale() < 0) && (in_source.GetScale() > in_target.GetScale())));
            }
            // The same type with the same signedness counts as lossless without a look at length
            // or precision, which is how two character types of one kind leave here.
            if ((in_source.GetSqlType() == in_target.GetSqlType()) && (in_source.IsUnsigned() == targetUnsigned))
            {
                return false;
            }
            if (in_source.IsApproximateNumericType())
            {
                // An approximate value is lossy for each column type other than its own, even REAL
                // for a DOUBLE column. True is the cautious answer: the bound does not qualify the
                // range for a seek.
                return true;
            }
            const std::int16_t source = in_source.GetSqlType();
            const bool sourceInterval = in_source.IsIntervalType();
            const bool sourceSignedNumeric = (sourceExact || in_source.IsApproximateNumericType()) && !in_source.IsUnsigned();
            const std::int32_t intervalPrecision = in_source.GetIntervalPrecision();
            switch (in_target.GetSqlType())
            {
                case SQL_NUMERIC:
                case SQL_DECIMAL:
                {
                    if (in_target.GetScale() < 0)
                    {
                        return true;
                    }
                    if (sourceInterval)
                    {
                        return targetDigits < intervalPrecision;
                    }
                    // The column needs at least one digit more than the longest value of the
                    // source type. An INTEGER has up to 10 digits, so 10 places before the point
                    // are still lossy and 11 are enough; a SMALLINT has up to 5 and needs 6. A
                    // source type not listed is lossy.
                    switch (source)
                    {
                        case SQL_INTEGER: return targetDigits < 11;
                        case SQL_SMALLINT: return targetDigits < 6;
                        case SQL_BIT: return targetDigits < 2;
                        case SQL_TINYINT: return targetDigits < 4;
                        case SQL_BIGINT: return targetDigits < 21;
                        default: return true;
                    }
                }
                case SQL_INTEGER:
                    if (sourceInterval)
                    {
                        return targetUnsigned;
                    }
                    if (!sourceExact)
                    {
                        if (sourceSignedNumeric && targetUnsigned)
                        {
                            return true;
                        }
                        return !((SQL_BIT == source) || (SQL_TINYINT == source) || (SQL_SMALLINT == source));
                    }
                    // Nine digits before the point reach 999,999,999, which fits a signed 32-bit
                    // integer; ten may not. The other integer columns follow the same rule for a
                    // decimal source: up to 4 digits for SMALLINT, 2 for TINYINT and 18 for
                    // BIGINT. An unsigned column counts as lossy for such a source, whatever its
                    // digits.
                    return targetUnsigned || (sourceDigits > 9);
                case SQL_SMALLINT:
                    if (sourceInterval)
                    {
                        return targetUnsigned || (intervalPrecision > 4);
                    }
                    if (!sourceExact)
                    {
                        if (sourceSignedNumeric && targetUnsigned)
                        {
                            return true;
                        }
                        return !((SQL_BIT == source) || (SQL_TINYINT == source));
                    }
                    return !(!targetUnsigned && (sourceDigits < 5));
                case SQL_TINYINT:
                    if (sourceInterval)
                    {
                        return targetUnsigned || (intervalPrecision >= 3);
                    }
                    if (!sourceExact)
                    {
                        if (sourceSignedNumeric && targetUnsigned)
                        {
                            return true;
                        }
                        return SQL_BIT != source;
                    }
                    return targetUnsigned || (sourceDigits >= 3);
                case SQL_BIGINT:
                    if (sourceInterval)
                    {
                        return targetUnsigned;
                    }
                    if (!sourceExact)
                    {
                        if (sourceSignedNumeric && targetUnsigned)
                        {
                            return true;
                        }
                        return !((SQL_BIT == source) || (SQL_INTEGER == source) || (SQL_SMALLINT == source) || (SQL_TINYINT == source));
                    }
                    return !(!targetUnsigned && (sourceDigits < 19));
                case SQL_FLOAT:
                case SQL_REAL:
                case SQL_DOUBLE:
                    return !in_source.IsIntegerType();
                case SQL_BIT:
                    return true;
                default:
                    return false;
            }
        }

        /// Whether the first predicate is preferred to the second for one key column.
        bool OrderApplicablePredicates(const AEIndexablePredicate* in_first, const AEIndexablePredicate* in_second, const PredicateSet& in_preferredAway)
        {
            KELVO_ASSERT_MSG(nullptr != in_first, "in_first");
            KELVO_ASSERT_MSG(nullptr != in_second, "in_second");
            // Predicates that earlier indexes already answer lose to those they do not, whatever
            // their kinds. An index tried later thus brings a new condition to the intersection
            // where it can, even a range in place of an equality.
            const bool firstAway = 0 != in_preferredAway.count(in_first);
            const bool secondAway = 0 != in_preferredAway.count(in_second);
            if (firstAway != secondAway)
            {
                return secondAway;
            }
            const auto firstIter = g_predicateRankingMap.find(in_first->GetKind());
            KELVO_ASSERT_MSG(firstIter != g_predicateRankingMap.end(), "firstIter!=g_predicateRankingMap.end()");
            const auto secondIter = g_predicateRankingMap.find(in_second->GetKind());
            KELVO_ASSERT_MSG(secondIter != g_predicateRankingMap.end(), "secondIter!=g_predicateRankingMap.end()");
            if (firstIter->second != secondIter->second)
            {
                return firstIter->second < secondIter->second;
            }
            if (in_first->NeedsRecheck() != in_second->NeedsRecheck())
            {
                return in_first->NeedsRecheck();
            }
            // Otherwise equal predicates are ordered by address, so that the comparison stays
            // strict and one of them wins. std::less is used because it gives a total order even
            // for unrelated pointers.
            return std::less<const AEIndexablePredicate*>()(in_first, in_second);
        }

        /// Whether a range can drive a seek on the column: one of its bounds must keep its
        /// meaning in the column's type, unless the index can fall back to a not-null seek
        /// when a bound out of the column's range is dropped.
        bool IsUsableRange(AEIndexablePredicate& in_predicate, const AETable& in_table, std::uint16_t in_column, std::int32_t in_admitted)
        {
            if (0 != (in_admitted & AE_IPK_IS_NOT_NULL))
            {
                return true;
            }
            AERangePredicate* range = in_predicate.GetAsRangePredicate();
            const Support::SqlTypeMetadata& columnType = *ColumnType(in_table, in_column);
            // One bound that keeps its meaning is enough, and an absent bound does not count. For
            // a SMALLINT column, a lower bound of DECIMAL(9,0) is lossy, since it may hold 9
            // digits, but an upper bound of SMALLINT is not, so the range is usable. With the
            // lower bound alone it is not.
            for (const std::optional<AEIndexBound>* bound : {&range->GetLowerBound(), &range->GetUpperBound()})
            {
                if (bound->has_value() && !IsLossyBoundConversion(*(*bound)->m_value->GetMetadata(), columnType))
                {
                    return true;
                }
            }
            return false;
        }

        AEIndexablePredicate* GetBestPredicateForIndexColumn(
            const Predicates& in_predicates,
            const PredicateSet& in_preferredAway,
            const AETable& in_table,
            std::uint16_t in_column,
            std::int32_t in_admitted)
        {
            AEIndexablePredicate* best = nullptr;
            for (const std::unique_ptr<AEIndexablePredicate>& pred : in_predicates)
            {
                KELVO_ASSERT_MSG(nullptr != pred, "pred");
                const auto [relation, column] = pred->GetRelationAndColumn();
                // Kinds are tested as bits of the admitted mask. The relation is compared by
                // address, so two uses of one table in a query, as in a self-join, do not share
                // predicates.
                if ((0 == (pred->GetKind() & in_admitted)) || (relation != &in_table) || (column != in_column))
                {
                    continue;
                }
                if ((AE_IPK_RANGE == pred->GetKind()) && !IsUsableRange(*pred, in_table, in_column, in_admitted))
                {
                    continue;
                }
                // Keeps the winner so far, so the result does not depend on the order of the list.
                // Null means that nothing can drive the column; the pointer stays owned by the
                // predicate list.
                if ((nullptr == best) || OrderApplicablePredicates(pred.get(), best, in_preferredAway))
                {
                    best = pred.get();
                }
            }
            return best;
        }

        /// The predicates that drive a seek on the index's leading columns: equalities on a
        /// leading run, then at most one predicate of another kind. False when none applies
        /// to the first column (or the index seeks only whole keys and the plan stops short).
        bool GetPredicateUsagePlanForIndex(
            const AETable& in_table,
            const DSIExtIndex& in_index,
            const Predicates& in_predicates,
            const PredicateSet& in_preferredAway,
            Plan& out_plan)
        {
            // AttemptPushDown passes the same plan for index after index, so the entries of the
            // last one must go first.
            out_plan.clear();
            const std::vector<DSIExtIndexColumn>& indexColumns = in_index.GetIndexColumns();
            KELVO_ASSERT_MSG(indexColumns.size() <= MAX_KEY_COLUMNS, "indexColumns.size() <= KELVO_UINT16_MAX");
            for (std::uint16_t i = 0; i < indexColumns.size(); ++i)
            {
                const std::uint16_t position = FindIndexOfColumn(indexColumns[i], *in_table.GetTable());
                // A NULL key segment matches nothing in this engine's seeks, so IS NULL never
                // drives one.
                std::int32_t admitted = AE_IPK_EQUALITY;
                for (const auto& [seekKind, predicateKind] : g_indexSeekKindMap)
                {
                    // Equality is admitted without asking the index; the other kinds only if the
                    // index supports the matching condition at this key position, which may differ
                    // from column to column.
                    if (in_index.IsColumnConditionSupported(seekKind, i))
                    {
                        admitted |= predicateKind;
                    }
                }
                AEIndexablePredicate* best = GetBestPredicateForIndexColumn(in_predicates, in_preferredAway, in_table, position, admitted);
                if (nullptr == best)
                {
                    // A column without a predicate ends the plan. For an index on (a, b, c) with a
                    // = 1 and c = 3, the plan is just a = 1, which serves if the index can seek by
                    // a partial key; otherwise the plan is emptied and the index cannot be sought.
                    // Nothing on the first column means no seek at all.
                    if ((i > 0) && in_index.CanSeekPartialKey())
                    {
                        return true;
                    }
                    out_plan.clear();
                    return false;
                }
                KELVO_ASSERT_MSG(best->GetRelationAndColumn().second == position, "bestPred->GetIndexedColumn().second == indexOfColumn");
                out_plan.push_back(best);
                if ((AE_IPK_EQUALITY != best->GetKind()) && (AE_IPK_IS_NULL != best->GetKind()))
                {
                    // After a condition that is not an equality, the matching keys are no longer
                    // one run ordered by the next column, so the plan stops. With a = 1, b > 5 and
                    // c = 3 it holds the predicates on a and b, and the one on c is left out.
                    return true;
                }
            }
            KELVO_ASSERT_MSG(out_plan.size() == indexColumns.size(), "out_usagePlan.size() == indexColumns.size()");
            return true;
        }

        /// One candidate index of a table and what it could do for the query.
        class ProspectiveIndexUsageInfo
        {
        public:
            // The index belongs to the table's metadata list and is not owned. The key column
            // count is the length of the plan, so 0 stands for an index that could serve as a
            // covering scan; a count above the index's own columns raises an exception.
            ProspectiveIndexUsageInfo(
                DSIExtIndex* in_index,
                std::size_t in_keyColumnCount,
                std::vector<AEBooleanExpr*> in_screening,
                bool in_includesAll) :
                m_index(in_index),
                m_keyColumnCount(static_cast<std::uint16_t>(in_keyColumnCount)),
                m_screening(std::move(in_screening)),
                m_includesAllNeededColumns(in_includesAll)
            {
                KELVO_ASSERT_MSG(nullptr != m_index, "in_index");
                if (in_keyColumnCount > m_index->GetIndexColumns().size())
                {
                    SETHROW_INVALID_ARG();
                }
            }

            ProspectiveIndexUsageInfo(ProspectiveIndexUsageInfo&&) = default;
            ProspectiveIndexUsageInfo& operator=(ProspectiveIndexUsageInfo&&) = default;
            ProspectiveIndexUsageInfo(const ProspectiveIndexUsageInfo&) = delete;
            ProspectiveIndexUsageInfo& operator=(const ProspectiveIndexUsageInfo&) = delete;

            bool CanProduceTableBookmarks() const
            {
                KELVO_ASSERT_MSG(nullptr != m_index, "m_index");
                return m_index->SupportsTableBookmarks();
            }

            bool IncludesAllNeededColumns() const
            {
                return m_includesAllNeededColumns;
            }

            DSIExtIndex* GetIndex() const
            {
                return m_index;
            }

            /// The filters the index can check on its own rows.
            const std::vector<AEBooleanExpr*>& GetScreening() const
            {
                return m_screening;
            }

            /// The preference key: ordered bookmarks, more key columns, bookmarks, covering,
            /// more screening predicates.
            auto Rank() const
            {
                // Tuples compare from left to right and true is above false, so an earlier field
                // outweighs all later ones: an index with ordered bookmarks and 1 key column ranks
                // above one with 3 key columns and no such order. Later fields count only when the
                // earlier ones are equal.
                return std::make_tuple(m_index->AllowsBookmarkOrder(), m_keyColumnCount, CanProduceTableBookmarks(), m_includesAllNeededColumns, m_screening.size());
            }

        private:
            DSIExtIndex* m_index;
            std::uint16_t m_keyColumnCount;
            std::vector<AEBooleanExpr*> m_screening;
            bool m_includesAllNeededColumns;
        };

        /// The filters, in order, that the index can check on its own rows: each reads at
        /// least one column of the table, only columns the index carries, and nothing of
        /// another relation. A filter that read another relation's row would be checked
        /// against whatever row that relation stands on when the bookmarks are gathered,
        /// which a join that buffers its operands does not keep in step.
        std::vector<AEBooleanExpr*> GetScreeningPredicates(
            const AETable& in_table,
            const DSIExtIndex& in_index,
            const std::vector<AEBooleanExpr*>& in_filters)
        {
            const std::map<std::uint16_t, std::uint16_t> covered = in_index.GetTableColumnMap();
            std::vector<AEBooleanExpr*> screening;
            for (AEBooleanExpr* boolExpr : in_filters)
            {
                KELVO_ASSERT_MSG(nullptr != boolExpr, "boolExpr");
                bool readsTable = false;
                bool usable = true;
                AETreeWalker walker(boolExpr);
                while (usable && walker.HasMore())
                {
                    AENode* node = walker.GetNext();
                    if (AE_NT_VX_PROXY_COLUMN == node->GetNodeType())
                    {
                        usable = false;
                    }
                    else if (AE_NT_VX_COLUMN == node->GetNodeType())
                    {
                        const AEColumn& column = *node->GetAsValueExpr()->GetAsColumn();
                        const std::uint16_t position = column.GetColumnInfo().GetColumnNumberInNamedRelationalExpr();
                        // Positions are the table's, looked up among the table columns the index
                        // carries. If it carries columns 0 and 2, a filter comparing these two
                        // qualifies, and one that also reads column 1 does not; the first unusable
                        // node ends the walk.
                        usable = (column.GetNamedRelationalExpr() == &in_table) && (0 != covered.count(position));
                        readsTable = true;
                    }
                }
                // A filter that reads no column, such as one on parameters alone, is left out: it
                // says nothing about a single index row.
                if (usable && readsTable)
                {
                    screening.push_back(boolExpr);
                }
            }
            return screening;
        }

        /// The indexes of the table that could serve the query, best first.
        std::vector<ProspectiveIndexUsageInfo> GetUsableIndexes(
            const AETable& in_table,
            bool in_allowCoveringScan,
            const std::vector<AEBooleanExpr*>& in_filters,
            const Predicates& in_predicates)
        {
            std::vector<ProspectiveIndexUsageInfo> usable;
            DSI::IIndexMetadataList* list = in_table.GetTable()->GetIndexMetadataList();
            const std::uint32_t count = (nullptr == list) ? 0 : list->GetCount();
            for (std::uint32_t i = 0; i < count; ++i)
            {
                DSI::IIndexMetadata* metadata = list->GetIndexMetadata(i);
                KELVO_ASSERT_MSG(nullptr != metadata, "currIndex");
                // Only the engine's own index kind can be opened and sought; a description of
                // another kind is for the catalog functions alone.
                auto* currIndex = dynamic_cast<DSIExtIndex*>(metadata);
                if (nullptr == currIndex)
                {
                    continue;
                }
                // For a statement that changes the table, an index whose flags for that kind of
                // change are 0 is no candidate, even for finding the rows.
                if (IsModificationTarget(in_table) && (0 == GetIndexModificationFlags(in_table, *currIndex)))
                {
                    continue;
                }
                const bool covers = IndexIncludesAllNeededColumns(in_table, *currIndex);
                // The index must either carry the needed columns itself or name the table row to
                // fetch; with neither, its rows lead nowhere.
                if (!covers && !currIndex->SupportsTableBookmarks())
                {
                    continue;
                }
                Plan plan;
                // Each index is judged alone, with no predicate counted as answered.
                // AttemptPushDown makes the plan anew once it knows what the chosen indexes
                // answer, so the plan here serves only for the ranking and to see whether a seek
                // is possible.
                const bool canSeek = GetPredicateUsagePlanForIndex(in_table, *currIndex, in_predicates, PredicateSet(), plan);
                // Without a seek, the index may still be read from end to end in place of the
                // table, but only if it covers the query and the engine's switch allows it.
                if (!canSeek && !(covers && in_allowCoveringScan))
                {
                    continue;
                }
                KELVO_ASSERT_MSG(plan.size() <= MAX_KEY_COLUMNS, "indexUsagePlan.size() <= KELVO_UINT16_MAX");
                usable.emplace_back(currIndex, plan.size(), GetScreeningPredicates(in_table, *currIndex, in_filters), covers);
            }
            std::sort(usable.begin(), usable.end(), [](const ProspectiveIndexUsageInfo& a, const ProspectiveIndexUsageInfo& b) {
                return (a.GetIndex() != b.GetIndex()) && (a.Rank() > b.Rank());
            });
            return usable;
        }

        /// The filters offered to one table, the indexable predicates made from them, and
        /// which of them the chosen seeks answer.
        class PushedDownFilterManager
        {
        public:
            // Both references must outlive the manager. The filters are collected in full before
            // the predicates are extracted, because one predicate may come from several of them,
            // such as a range from a > 1 and a < 9.
            PushedDownFilterManager(AETable& in_table, IPushDownContainer& in_container) : m_table(in_table), m_container(in_container)
            {
                for (ETPushDownFilter* filter : m_container.GetFilters())
                {
                    AEBooleanExpr* boolExpr = filter->GetFilter();
                    m_pushedDownBooleanExprs.push_back(boolExpr);
                    m_boolExprToFilterMap[boolExpr] = filter;
                }
                AEIndexUtilities::ExtractIndexablePredicates(&m_table, m_pushedDownBooleanExprs, m_indexablePredicates);
                for (const std::unique_ptr<AEIndexablePredicate>& pred : m_indexablePredicates)
                {
                    for (AEBooleanExpr* boolExpr : pred->GetSourceExpressions())
                    {
                        // A filter may feed at most one predicate, since the map holds a single
                        // entry per filter and the bookkeeping of answered predicates relies on
                        // it.
                        KELVO_ASSERT_MSG(
                            m_boolExprToIndexablePredMap.end() == m_boolExprToIndexablePredMap.find(boolExpr),
                            "m_boolExprToIndexablePredMap.end() == m_boolExprToIndexablePredMap.find(boolExpr)");
                        m_boolExprToIndexablePredMap[boolExpr] = pred.get();
                    }
                }
            }

            const Predicates& GetIndexablePredicates() const
            {
                return m_indexablePredicates;
            }

            const std::vector<AEBooleanExpr*>& GetPushedDownBooleanExprs() const
            {
                return m_pushedDownBooleanExprs;
            }

            const PredicateSet& GetFullySatisfied() const
            {
                return m_fullySatisfied;
            }

            bool AddsNothing(const Plan& in_plan) const
            {
                // A predicate already used counts as known even if its rows must be rechecked:
                // seeking by it again would narrow nothing further. An empty plan also adds
                // nothing.
                return std::all_of(in_plan.begin(), in_plan.end(), [this](const AEIndexablePredicate* pred) {
                    return (0 != m_fullySatisfied.count(pred)) || (0 != m_rechecked.count(pred));
                });
            }

            void UpdateSatisfiedIndexablePredicates(const Plan& in_plan)
            {
                for (AEIndexablePredicate* pred : in_plan)
                {
                    KELVO_ASSERT_MSG(nullptr != pred, "pred");
                    // A seek on such a predicate narrows the rows without deciding the filter, so
                    // its filters are not marked as answered. It is only remembered, so that
                    // AddsNothing does not count it as new.
                    if (pred->NeedsRecheck())
                    {
                        m_rechecked.insert(pred);
                    }
                    else if (0 == m_fullySatisfied.count(pred))
                    {
                        m_fullySatisfied.insert(pred);
                        UpdateSatisfiedBooleanExpressions(pred->GetSourceExpressions());
                    }
                }
            }

            void UpdateSatisfiedBooleanExpressions(const std::vector<AEBooleanExpr*>& in_expressions)
            {
                for (AEBooleanExpr* boolExpr : in_expressions)
                {
                    KELVO_ASSERT_MSG(nullptr != boolExpr, "boolExpr");
                    if (!AddSatisfiedBooleanExpression(boolExpr))
                    {
                        continue;
                    }
                    const auto found = m_boolExprToIndexablePredMap.find(boolExpr);
                    // A predicate is answered when the last of its filters is. For a range made
                    // from a > 1 and a < 9, the first filter leaves one of two open and the second
                    // completes it. The set ignores a predicate that is already in it.
                    if ((m_boolExprToIndexablePredMap.end() != found) && IsIndexablePredicateFullySatisfied(*found->second))
                    {
                        m_fullySatisfied.insert(found->second);
                    }
                }
            }

            /// Marks the answered filters pushed down and hands the relations they read to
            /// the container.
            void Finalize()
            {
                // Dependencies are gathered for all answered filters before one is marked, so an
                // exception in the first loop leaves the filters unmarked. With nothing answered,
                // both loops are empty and the container receives an empty set. This belongs after
                // the last plan has been recorded; filters answered later would not be marked.
                std::set<AERelationalExpr*> relations;
                std::set<AEParameter*> parameters;
                for (AEBooleanExpr* boolExpr : m_satisfied)
                {
                    const auto mapIter = m_boolExprToFilterMap.find(boolExpr);
                    KELVO_ASSERT_MSG(m_boolExprToFilterMap.end() != mapIter, "m_boolExprToFilterMap.end() != mapIter");
                    ExtractDependenciesHelper(boolExpr, &m_table, relations, parameters);
                }
                for (AEBooleanExpr* boolExpr : m_satisfied)
                {
                    m_boolExprToFilterMap[boolExpr]->SetPushedDown();
                }
                m_container.AddSubtreeDependencies(relations);
            }

        private:
            bool AddSatisfiedBooleanExpression(AEBooleanExpr* in_satisfiedBoolExpr)
            {
                KELVO_ASSERT_MSG(
                    m_pushedDownBooleanExprs.end() != std::find(m_pushedDownBooleanExprs.begin(), m_pushedDownBooleanExprs.end(), in_satisfiedBoolExpr),
                    "m_pushedDownBooleanExprs.end() != find( m_pushedDownBooleanExprs.begin(), m_pushedDownBooleanExprs.end(), in_satisfiedBoolExpr)");
                return m_satisfied.insert(in_satisfiedBoolExpr).second;
            }

            bool IsIndexablePredicateFullySatisfied(const AEIndexablePredicate& in_pred) const
            {
                const std::vector<AEBooleanExpr*>& sources = in_pred.GetSourceExpressions();
                return std::all_of(sources.begin(), sources.end(), [this](AEBooleanExpr* e) { return 0 != m_satisfied.count(e); });
            }

            AETable& m_table;
            IPushDownContainer& m_container;
            std::vector<AEBooleanExpr*> m_pushedDownBooleanExprs;
            std::set<AEBooleanExpr*> m_satisfied;
            std::map<AEBooleanExpr*, ETPushDownFilter*> m_boolExprToFilterMap;
            std::map<AEBooleanExpr*, AEIndexablePredicate*> m_boolExprToIndexablePredMap;
            Predicates m_indexablePredicates;
            PredicateSet m_fullySatisfied;
            PredicateSet m_rechecked;
        };

        /// One seek value: the materialized expression in the indexed column's type, told
        /// to recompute when a relation or parameter it reads moves on.
        std::unique_ptr<ETSeekConditionDataSource> CreateSeekConditionDataSource(
            ETMaterializer& in_materializer,
            AETable& in_table,
            std::uint16_t in_column,
            AEValueExpr& in_value)
        {
            KELVO_ASSERT_MSG(SE_INVALID_COLUMN_NUMBER != in_column, "SE_INVALID_COLUMN_NUMBER != in_indexedColumn");
            // The value is needed to find a row of the table, so it cannot depend on that row. It
            // may read other relations, as in a join where the outer row supplies the key.
            KELVO_ASSERT_MSG(
                !AETreeSearcher::IsRelationReferencedInSubTree(&in_table, &in_value),
                "!AETreeSearcher::IsRelationReferencedInSubTree(&in_indexedRelationalExpr, &in_comparisonValue)");
            Support::SqlTypeMetadata* columnType = ColumnType(in_table, in_column);
            Support::SqlTypeMetadata* valueType = in_value.GetMetadata();
            // The same NULL-as-empty reading as the comparisons the seek stands in for.
            const bool nullAsEmpty = EngineContext(in_materializer).GetPredicateModeFlag();
            ETValueExprPtr value = in_materializer.MaterializeValueExpr(&in_value);
            std::unique_ptr<ETSeekConditionDataSource> source;
            // A value already in the column's type takes the direct source; otherwise it has to be
            // converted, and the predicate extraction must have admitted only pairs of types for
            // which an index conversion is supported.
            if (ETMaterializerUtils::IsMetadataEqual(columnType, valueType, false))
            {
                source = std::make_unique<ETDirectSeekConditionDataSource>(std::move(value), columnType, nullAsEmpty);
            }
            else
            {
                KELVO_ASSERT_MSG(
                    AEIndexUtilities::IsSupportedConversionForIndexing(*valueType, *columnType),
                    "AEIndexUtilities::IsSupportedConversionForIndexing");
                const Support::SharedPtr<DSIExtExecutorContext>& context = in_materializer.GetExecutorContext();
                source = std::make_unique<ETConvertingSeekConditionDataSource>(
                    std::move(value), *valueType, *columnType, context->GetWarningListener(), nullAsEmpty, context->GetConnection());
            }
            // Without this registration a value read from an outer row could keep its earlier
            // result when that row moves on, and the seek would look for the old key.
            source->RegisterDependencies(&in_value, &in_table);
            return source;
        }

        /// The seek condition generator of a plan: equality segments, then the condition of
        /// the plan's last predicate when it is not an equality.
        std::unique_ptr<ETSeekConditionGenerator> CreateSeekConditionGenerator(
            ETMaterializer& in_materializer,
            AETable& in_table,
            DSIExtIndex* in_index,
            const Plan& in_plan)
        {
            if (in_plan.empty())
            {
                SETHROW_INVALID_ARG();
            }
            ETSeekConditionDataSources segments;
            for (AEIndexablePredicate* pred : in_plan)
            {
                KELVO_ASSERT_MSG(nullptr != pred, "pred");
                KELVO_ASSERT_MSG(pred->GetRelationAndColumn().first == &in_table, "pred->GetIndexedColumn().first == &in_indexedRelationalExpr");
                const std::uint16_t column = pred->GetRelationAndColumn().second;
                // Equalities are collected and the loop goes on; the range, list, not-null and
                // prefix cases return from inside the switch, so such a predicate must be the last
                // in the plan, as GetPredicateUsagePlanForIndex arranges. Segments stand in key
                // order because the plan does.
                switch (pred->GetKind())
                {
                    case AE_IPK_EQUALITY:
                        segments.push_back(CreateSeekConditionDataSource(in_materializer, in_table, column, *pred->GetAsEqualityPredicate()->GetValue()));
                        break;
                    case AE_IPK_RANGE:
                    {
                        AERangePredicate* range = pred->GetAsRangePredicate();
                        // Reports the kind of one bound and fills the source only if the bound
                        // exists; an open side yields DSIEXT_BOUND_NONE and a null source. For a =
                        // 1 AND b > 5, the segment is 1, the lower bound is an exclusive 5 and the
                        // upper side is open.
                        auto side = [&](const std::optional<AEIndexBound>& in_bound, std::unique_ptr<ETSeekConditionDataSource>& out_source) {
                            if (!in_bound)
                            {
                                return static_cast<std::int32_t>(DSIEXT_BOUND_NONE);
                            }
                            out_source = CreateSeekConditionDataSource(in_materializer, in_table, column, *in_bound->m_value);
                            return static_cast<std::int32_t>(in_bound->m_isInclusive ? DSIEXT_BOUND_INCLUSIVE : DSIEXT_BOUND_EXCLUSIVE);
                        };
                        std::unique_ptr<ETSeekConditionDataSource> lower;
                        std::unique_ptr<ETSeekConditionDataSource> upper;
                        const std::int32_t lowerType = side(range->GetLowerBound(), lower);
                        const std::int32_t upperType = side(range->GetUpperBound(), upper);
                        return std::make_unique<ETRangeSCG>(in_index, std::move(segments), lowerType, std::move(lower), upperType, std::move(upper));
                    }
                    case AE_IPK_IN_LIST:
                    {
                        ETSeekConditionDataSources values;
                        for (AEValueExpr* value : pred->GetAsInPredicate()->GetValues())
                        {
                            values.push_back(CreateSeekConditionDataSource(in_materializer, in_table, column, *value));
                        }
                        // The number of equalities before the list: for a = 1 AND b IN (2, 3) it
                        // is 1, and the values are 2 and 3. Each list member gets its own source
                        // and may need its own conversion.
                        const auto equalities = static_cast<std::uint16_t>(segments.size());
                        return std::make_unique<ETInSCG>(
                            in_index, std::move(segments), equalities, std::move(values), EngineContext(in_materializer).GetCustomBehaviorProvider());
                    }
                    case AE_IPK_IS_NOT_NULL:
                        return std::make_unique<ETSeekConditionGenerator>(in_index, std::move(segments), std::make_unique<DSIExtColumnNotNullCondition>());
                    case AE_IPK_PREFIX:
                        return std::make_unique<ETSeekConditionGenerator>(
                            in_index, std::move(segments), std::make_unique<DSIExtColumnPrefixCondition>(pred->GetAsPrefixPredicate()->GetPrefix()));
                    default:
                        // Kinds without a case end here, among them IS NULL, which the plan does
                        // not admit.
                        KELVO_ASSERT_MSG(false, "Invalid enum value %lld", static_cast<long long>(pred->GetKind()));
                }
            }
            return std::make_unique<ETSeekConditionGenerator>(in_index, std::move(segments));
        }

        /// The screening filters as one predicate over the index node's rows: a copy of each
        /// filter (kept by the statement) whose columns of the table read the index node,
        /// all ANDed. The predicate hears of every move of the other relations it reads.
        std::unique_ptr<ETScreeningPredicate> MaterializeScreeningPredicates(
            ETMaterializer& in_materializer,
            AETable& in_table,
            ETIndex& in_index,
            const std::vector<AEBooleanExpr*>& in_screening)
        {
            if (in_screening.empty())
            {
                SETHROW_INVALID_ARG();
            }
            // The executor context names a statement only while ETStatementMaterializer visits it,
            // so this must run within that visit.
            AEStatement* parentStatement = in_materializer.GetExecutorContext()->GetCurrentlyMaterializingStatement();
            KELVO_ASSERT_MSG(nullptr != parentStatement, "parentStatement");
            std::set<AERelationalExpr*> others;
            ETBooleanExprPtr combined;
            for (AEBooleanExpr* filter : in_screening)
            {
                // The column nodes are about to be redirected, while the original filter may still
                // have to be evaluated against the table. Working on a copy leaves its columns
                // alone.
                std::unique_ptr<AEBooleanExpr> clone = ETMaterializerUtils::CloneBooleanExpr(filter);
                AETreeWalker walker(clone.get());
                while (walker.HasMore())
                {
                    AENode* node = walker.GetNext();
                    if (AE_NT_VX_COLUMN == node->GetNodeType())
                    {
                        AEColumn& column = *node->GetAsValueExpr()->GetAsColumn();
                        if (column.GetNamedRelationalExpr() == &in_table)
                        {
                            const std::uint16_t number = column.GetColumnInfo().GetColumnNumberInNamedRelationalExpr();
                            // The column now reads the index node but keeps the number it has in
                            // the table; the index's own column position is not used here.
                            column.SetMaterializedRelation(&in_index);
                            column.SetColumnNum(number);
                        }
                        else if (nullptr != column.GetNamedRelationalExpr())
                        {
                            others.insert(column.GetNamedRelationalExpr());
                        }
                    }
                    else if (AE_NT_VX_PROXY_COLUMN == node->GetNodeType())
                    {
                        AERelationalExpr* relation = node->GetAsValueExpr()->GetAsProxyColumn()->GetRelationalExpr();
                        if (relation == &in_table)
                        {
                            SETHROW_INVALID_OPR("MaterializeScreeningPredicates");
                        }
                        others.insert(relation);
                    }
                }
                // The copy is materialized first, since the next statement gives its ownership
                // away.
                ETBooleanExprPtr one = in_materializer.MaterializeBooleanExpr(clone.get());
                parentStatement->AddOwnedNode(std::move(clone));
                // Filters are chained to the left: f1, f2 and f3 become (f1 AND f2) AND f3. The
                // first is taken as it is.
                combined = combined ? ETBooleanExprPtr(new ETAnd(std::move(combined), std::move(one))) : std::move(one);
            }
            auto predicate = std::make_unique<ETScreeningPredicate>(std::move(combined));
            for (AERelationalExpr* relation : others)
            {
                KELVO_ASSERT_MSG(nullptr != relation, "relExpr");
                ETRelationalExpr* node = relation->GetExecutionNode();
                // A relation can be listened to only once it has an execution node, which
                // MaterializeTable sets for a table; a relation not yet materialized raises an
                // exception.
                if (nullptr == node)
                {
                    SETHROW_INVALID_OPR("RegisterCacheInvalidationListener");
                }
                node->RegisterCacheInvalidationListener(predicate.get());
            }
            return predicate;
        }

        /// The bookmarks of an index node's rows that pass the screening filters, sorted
        /// when the index can be asked for bookmark order but does not deliver it, else kept
        /// when the rows may change under the statement.
        std::unique_ptr<ETBookmarkSource> CreateIndexBookmarkSource(
            ETMaterializer& in_materializer,
            AETable& in_table,
            std::unique_ptr<ETIndex> in_index,
            const std::vector<AEBooleanExpr*>& in_screening,
            bool in_mustCache)
        {
            KELVO_ASSERT_MSG(nullptr != in_index, "!in_index.IsNull()");
            // Read now, because the node is moved into the source below and the pointer is null
            // afterwards.
            const bool allowsOrder = in_index->GetIndex().AllowsBookmarkOrder();
            std::unique_ptr<ETScreeningPredicate> screening;
            if (!in_screening.empty())
            {
                // The screening columns point at the index node. Moving the unique_ptr into the
                // source leaves the node at its address, so those references hold.
                screening = MaterializeScreeningPredicates(in_materializer, in_table, *in_index, in_screening);
            }
            auto source = std::make_unique<ETIndexBookmarkSource>(std::move(in_index), std::move(screening));
            DSIExtExecutorContext* context = in_materializer.GetExecutorContext().Get();
            // The sort is tested before caching, so an index that calls for both gets the sorted
            // source alone. An index that does not allow bookmark order is not sorted here.
            if (allowsOrder && !source->IsSorted())
            {
                return std::make_unique<ETSortedBookmarkSource>(context, std::move(source), ShouldCompress(in_materializer));
            }
            if (in_mustCache)
            {
                return std::make_unique<ETCachedBookmarkSource>(context, std::move(source), ShouldCompress(in_materializer));
            }
            return source;
        }

        std::unique_ptr<DSIExtIndex> OpenIndex(AETable& in_table, DSIExtIndex* in_index)
        {
            // The listed index serves for planning; the generator and the index node work on the
            // one opened from it, which the caller owns.
            std::unique_ptr<DSIExtIndex> opened(in_table.GetTable()->OpenIndex(in_index));
            if (nullptr == opened)
            {
                SETHROW_INVALID_OPR("OpenIndex");
            }
            return opened;
        }
    }

    std::unique_ptr<ETRelationalExpr> ETTableMaterializer::MaterializeTable(
        ETMaterializer& in_materializer,
        AETable* in_table,
        IPushDownContainer* in_container)
    {
        KELVO_ASSERT_MSG(nullptr != in_table, "in_node");
        std::unique_ptr<ETRelationalExpr> node;
        if (IsSwitchedOn(EngineContext(in_materializer), DEP_ATTEMPT_TABLE_PUSH_DOWN))
        {
            node = AttemptPushDown(in_materializer, in_table, in_container);
        }
        if (!node)
        {
            node = MakeScan(in_materializer, *in_table);
        }
        // The table keeps the plain address while the caller gets ownership. Later steps, such as
        // registering the listeners of screening predicates, look the node up there, so it must
        // stay alive as long as they use it.
        in_table->SetExecutionNode(node.get());
        return node;
    }

    std::unique_ptr<ETRelationalExpr> ETTableMaterializer::AttemptPushDown(
        ETMaterializer& in_materializer,
        AETable* in_table,
        IPushDownContainer* in_container)
    {
        KELVO_ASSERT_MSG(nullptr != in_table, "in_node");
        // Without a container no filters are on offer and none could be marked as done, so the
        // table is scanned, even if a covering index exists.
        if (nullptr == in_container)
        {
            return nullptr;
        }
        AETable& table = *in_table;
        PushedDownFilterManager manager(table, *in_container);
        const Predicates& predicates = manager.GetIndexablePredicates();
        std::vector<ProspectiveIndexUsageInfo> usable =
            GetUsableIndexes(table, IsSwitchedOn(EngineContext(in_materializer), DEP_PUSH_DOWN_MODE), manager.GetPushedDownBooleanExprs(), predicates);
        if (usable.empty())
        {
            // Runs with nothing answered and hands the container an empty set of relations. The
            // null result then makes MaterializeTable fall back to a scan.
            manager.Finalize();
            return nullptr;
        }
        // One past the last candidate that supports bookmarks, or 0 if none does. If the first and
        // third of three candidates support them, it is 3, and the test i + 1 >= lastBookmarking
        // below is false for the first two and true for the third.
        std::size_t lastBookmarking = 0;
        for (std::size_t i = 0; i < usable.size(); ++i)
        {
            if (usable[i].CanProduceTableBookmarks())
            {
                lastBookmarking = i + 1;
            }
        }

        const bool supplyNullRow = table.IsOuterJoinOperand();
        std::unique_ptr<ETBookmarkSource> bookmarks;
        Plan plan;
        for (std::size_t i = 0; i < usable.size(); ++i)
        {
            const ProspectiveIndexUsageInfo& curr = usable[i];
            DSIExtIndex* index = curr.GetIndex();
            // Once bookmarks are being gathered, an index that cannot supply them cannot join the
            // intersection. For a table being changed, the index's flags must also contain the
            // value 2.
            if (bookmarks &&
                !(curr.CanProduceTableBookmarks() &&
                  (!IsModificationTarget(table) || (0 != (GetIndexModificationFlags(table, *index) & 2)))))
            {
                continue;
            }
            // Answered predicates are passed in so that this plan turns to others where it can.
            // The plan may be empty for an index kept as a covering scan, which the assertion
            // allows.
            const bool canBeUsed = GetPredicateUsagePlanForIndex(table, *index, predicates, manager.GetFullySatisfied(), plan);
            KELVO_ASSERT_MSG(canBeUsed || curr.IncludesAllNeededColumns(), "canBeUsed || curr.IncludesAllNeededColumns()");
            const bool affected = IsIndexAffectedByUpdate(table, *index);

            // Here the index replaces the table altogether, which needs an index the statement
            // does not disturb and no bookmarks gathered so far. With a seek, it is taken only if
            // no later candidate supports bookmarks and could narrow the rows further; a covering
            // scan without a seek is taken at once.
            if (!bookmarks && curr.IncludesAllNeededColumns() && (plan.empty() || (i + 1 >= lastBookmarking)) && !affected)
            {
                std::unique_ptr<DSIExtIndex> opened = OpenIndex(table, index);
                std::unique_ptr<ETSeekConditionGenerator> generator;
                if (!plan.empty())
                {
                    // The generator gets a plain pointer to the opened index, whose ownership then
                    // passes to the same node; moving the unique_ptr does not relocate the index.
                    generator = CreateSeekConditionGenerator(in_materializer, table, opened.get(), plan);
                }
                auto node = std::make_unique<ETIndex>(table.GetTable(), std::move(opened), std::move(generator), supplyNullRow);
                manager.UpdateSatisfiedIndexablePredicates(plan);
                manager.Finalize();
                return node;
            }
            // An index that cannot name the table rows it finds, or that adds no predicate
            // the indexes already chosen do not answer, gives nothing to intersect.
            if (plan.empty() || manager.AddsNothing(plan) || !curr.CanProduceTableBookmarks())
            {
                continue;
            }
            std::unique_ptr<DSIExtIndex> opened = OpenIndex(table, index);
            std::unique_ptr<ETSeekConditionGenerator> generator = CreateSeekConditionGenerator(in_materializer, table, opened.get(), plan);
            auto node = std::make_unique<ETIndex>(table.GetTable(), std::move(opened), std::move(generator), supplyNullRow);
            // Screening thins out the bookmarks but is not recorded as an answer: only the plan's
            // predicates are, so a screened filter stays open unless the plan answers it. An index
            // the statement disturbs asks for caching.
            std::unique_ptr<ETBookmarkSource> source = CreateIndexBookmarkSource(in_materializer, table, std::move(node), curr.GetScreening(), affected);
            // Must come before the next candidate, whose plan and AddsNothing test depend on it.
            manager.UpdateSatisfiedIndexablePredicates(plan);
            if (bookmarks)
            {
                // The newest source goes first and everything gathered so far second, so indexes
                // A, B and C nest as C with (B with A).
                bookmarks = std::make_unique<ETBookmarkSourceIntersection>(
                    std::move(source), std::move(bookmarks), in_materializer.GetExecutorContext().Get(), ShouldCompress(in_materializer));
            }
            else
            {
                bookmarks = std::move(source);
            }
        }
        if (!bookmarks)
        {
            SETHROW_INVALID_OPR("MaterializeTable");
        }
        // Only now is the set of answered predicates complete, so the filters of all intersected
        // indexes are marked together.
        manager.Finalize();
        return std::make_unique<ETIndexedTable>(table.GetTable(), supplyNullRow, std::move(bookmarks));
    }
}
