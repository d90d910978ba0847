/*
 * Builds the condition for an index seek from query values: equality on the leading key columns,
 * then optionally a value set or a range on the next one. GenerateSeekCondition refreshes the
 * equality sources in key order and then calls UpdateLastColumnConditionData, which the set and
 * range generators override. The answer tells whether the condition changed, stayed the same or
 * can match no key. The condition may be read only after an answer other than no match. Operands
 * belong to the data sources; the generator keeps plain pointers to them as children, to open,
 * close and reset them together.
 */
#include "SQLEngine/Executor/ETree/Relational/ETSeekConditionGenerator.h"

#include <algorithm>
#include <limits>

#include "SQLEngine/Common/SEInvalidArgumentException.h"
#include "SQLEngine/Common/SEInvalidOperationException.h"
#include "SQLEngine/DSIExt/DSIExtIndex.h"
#include "SQLEngine/Executor/ETree/ETNodeVisitor.h"
#include "SQLEngine/Executor/TemporaryTable/ETCellComparator.h"
#include "SQLEngine/Executor/TemporaryTable/Indexes/ETIndexComparator.h"
#include "Support/Assertions.h"

namespace Kelvo::SQLEngine
{
    namespace
    {
        // Segment positions are 16-bit, so a longer list is stopped here; cast without the check,
        // 65536 sources would become 0.
        std::uint16_t CheckedSeekSegmentCount(const ETSeekConditionDataSources& in_dataSources)
        {
            KELVO_ASSERT_MSG(in_dataSources.size() <= std::numeric_limits<std::uint16_t>::max(),
                             "in_dataSources.size() <= KELVO_UINT16_MAX");
            return static_cast<std::uint16_t>(in_dataSources.size());
        }

        bool SegmentLessThan(ETCellComparator* in_comparator, const DSIExtKeySegment& in_left, const DSIExtKeySegment& in_right)
        {
            KELVO_ASSERT(in_comparator);
            return in_comparator->Compare(in_left.m_data, in_left.m_length, in_right.m_data, in_right.m_length) < 0;
        }

        // Equality goes by the comparator rather than by the bytes, so it agrees with the order
        // the values are sorted in.
        bool SegmentEquals(ETCellComparator* in_comparator, const DSIExtKeySegment& in_left, const DSIExtKeySegment& in_right)
        {
            KELVO_ASSERT(in_comparator);
            return 0 == in_comparator->Compare(in_left.m_data, in_left.m_length, in_right.m_data, in_right.m_length);
        }

        /// The value of a data source whose status allows one (a null pointer for NULL).
        DSIExtKeySegment SeekSegmentOf(const ETSeekConditionDataSource& in_source)
        {
            DSIExtKeySegment segment;
            in_source.GetData(segment.m_data, segment.m_length);
            return segment;
        }
    }

    // The sources are counted before the list is moved into m_dataSources, so m_seekCondition has
    // to be initialised first; counted after the move, the number of segments would be wrong.
    ETSeekConditionGenerator::ETSeekConditionGenerator(
        DSIExtIndex* in_index,
        ETSeekConditionDataSources&& in_dataSources,
        std::unique_ptr<DSIExtColumnCondition> in_lastColumnCondition) :
        m_seekCondition(in_index, CheckedSeekSegmentCount(in_dataSources), std::move(in_lastColumnCondition)),
        m_dataSources(std::move(in_dataSources))
    {
        for (const std::unique_ptr<ETSeekConditionDataSource>& source : m_dataSources)
        {
            // A position may have no source. It adds no child, so a child's index need not equal
            // its key position.
            if (source)
            {
                AddChild(source->GetOperand());
            }
        }
    }

    ETSeekConditionGenerator::~ETSeekConditionGenerator() = default;

    void ETSeekConditionGenerator::AcceptVisitor(ETNodeVisitor* in_visitor)
    {
        KELVO_ASSERT_MSG(nullptr != in_visitor, "in_visitor");
        in_visitor->Visit(*this);
    }

    ETNode* ETSeekConditionGenerator::GetChild(std::size_t in_index)
    {
        if (in_index >= m_children.size())
        {
            SETHROW_INVALID_ARG();
        }
        return m_children[in_index];
    }

    Support::kelvo_wstring ETSeekConditionGenerator::GetLogString() const
    {
        return Support::kelvo_wstring(u"ETSeekConditionGenerator");
    }

    // Stores a borrowed pointer: the data source owns the operand and has to live as long as the
    // child list is used.
    void ETSeekConditionGenerator::AddChild(ETValueExpr* in_operand)
    {
        KELVO_ASSERT(in_operand);
        m_children.push_back(in_operand);
    }

    // The last column is looked at only after the equality sources have delivered their values. An
    // early return leaves the later sources unrefreshed; one that is stale stays so and reports
    // its change when a later call reaches it.
    ETSeekConditionGenerationResult ETSeekConditionGenerator::GenerateSeekCondition()
    {
        // Withdrawn first, so that after a no-match answer or an exception
        // GetGeneratedSeekCondition refuses to hand out a half-filled condition.
        m_isGenerated = false;
        bool changed = false;
        for (std::size_t i = 0; i < m_dataSources.size(); ++i)
        {
            ETSeekConditionDataSource* source = m_dataSources[i].get();
            if (nullptr == source)
            {
                continue;
            }
            std::int32_t status = ET_SCDS_EXACT;
            // The update runs even when an earlier source has changed, since |= evaluates its
            // right side; a short-circuiting || would leave old values in the condition.
            changed |= source->UpdateData(status);
            // Rounded values are turned away as well: for x = 2.5 on an integer column the held 2
            // or 3 would find rows that do not match.
            if (ET_SCDS_EXACT != status)
            {
                // A value the column cannot hold exactly equals no key.
                return ET_SEEK_CONDITION_NO_MATCH;
            }
            const DSIExtKeySegment segment = SeekSegmentOf(*source);
            if (nullptr == segment.m_data)
            {
                // NULL equals nothing.
                return ET_SEEK_CONDITION_NO_MATCH;
            }
            // Set on each pass, changed or not. The source's place in the list is the place of its
            // column in the key.
            m_seekCondition.SetSegment(static_cast<std::uint16_t>(i), segment, true);
        }
        ETSeekConditionGenerationResult result = ET_SEEK_CONDITION_UNCHANGED;
        const ETSeekConditionGenerationResult lastColumn = UpdateLastColumnConditionData();
        switch (lastColumn)
        {
            case ET_SEEK_CONDITION_CHANGED:
                result = ET_SEEK_CONDITION_CHANGED;
                break;
            case ET_SEEK_CONDITION_NO_MATCH:
                return ET_SEEK_CONDITION_NO_MATCH;
            default:
                KELVO_ASSERT_MSG(ET_SEEK_CONDITION_UNCHANGED == lastColumn, "ET_SEEK_CONDITION_UNCHANGED == rangeUpdateStatus");
                // An unchanged last column says nothing about the leading ones: going from a = 1
                // AND b > 5 to a = 2 AND b > 5, only the equality source reports a change, and the
                // caller still has to learn of it.
                result = changed ? ET_SEEK_CONDITION_CHANGED : ET_SEEK_CONDITION_UNCHANGED;
                break;
        }
        m_isGenerated = true;
        return result;
    }

    const DSIExtSeekCondition& ETSeekConditionGenerator::GetGeneratedSeekCondition() const
    {
        if (!m_isGenerated)
        {
            SETHROW_INVALID_OPR("GetGeneratedSeekCondition");
        }
        return m_seekCondition;
    }

    // Children are visited in the order they were added: equality operands by key position, then
    // those the derived constructor added for the last column.
    void ETSeekConditionGenerator::OpenInputs()
    {
        for (ETValueExpr* child : m_children)
        {
            child->Open();
        }
    }

    void ETSeekConditionGenerator::CloseInputs()
    {
        for (ETValueExpr* child : m_children)
        {
            child->Close();
        }
    }

    void ETSeekConditionGenerator::ResetInputs()
    {
        for (ETValueExpr* child : m_children)
        {
            child->Reset();
        }
    }

    // This version serves seeks by equality alone: there is no last column to refresh, so the
    // equality sources decide the answer.
    ETSeekConditionGenerationResult ETSeekConditionGenerator::UpdateLastColumnConditionData()
    {
        return ET_SEEK_CONDITION_UNCHANGED;
    }

    namespace
    {
        const DSIExtIndexColumn& IndexKeyColumnAt(DSIExtIndex* in_index, std::size_t in_position)
        {
            // Tested here because the set generator calls this while building its base, before its
            // own constructor body could check anything.
            if (nullptr == in_index)
            {
                SETHROW_INVALID_ARG();
            }
            return in_index->GetIndexColumns().at(in_position);
        }
    }

    // The set applies to the key column right after the equality ones: with two equality columns
    // at positions 0 and 1 it is the column at position 2. in_numEqualityColumns therefore has to
    // equal the number of equality sources.
    ETInSCG::ETInSCG(
        DSIExtIndex* in_index,
        ETSeekConditionDataSources in_dataSources,
        std::uint16_t in_numEqualityColumns,
        ETSeekConditionDataSources in_inListDataSources,
        const DSIExtCustomBehaviorProvider* in_customBehaviorProvider) :
        ETSeekConditionGenerator(
            in_index,
            std::move(in_dataSources),
            std::make_unique<DSIExtColumnInSetCondition>(IndexKeyColumnAt(in_index, in_numEqualityColumns).GetMetadata()))
    {
        KELVO_ASSERT(in_customBehaviorProvider);
        const DSIExtIndexColumn& column = IndexKeyColumnAt(in_index, in_numEqualityColumns);
        // Built from the column's own type and collation, so that the list is sorted and its
        // duplicates are found by the rules of that column.
        m_comparator = ETIndexComparator::CreateCellComparator(*column.GetMetadata(), column.GetCollation(), in_customBehaviorProvider);
        if (in_inListDataSources.empty())
        {
            SETHROW_INVALID_ARG();
        }
        KELVO_ASSERT(in_numEqualityColumns == GetDataSourceCount());
        for (const std::unique_ptr<ETSeekConditionDataSource>& dataSource : in_inListDataSources)
        {
            KELVO_ASSERT(dataSource);
        }
        m_inListDataSources = std::move(in_inListDataSources);
        for (const std::unique_ptr<ETSeekConditionDataSource>& dataSource : m_inListDataSources)
        {
            AddChild(dataSource->GetOperand());
        }
    }

    ETInSCG::~ETInSCG() = default;

    // All list sources are refreshed before anything is decided. The usable values are gathered on
    // each call, but sorted and handed over only when at least one source recomputed.
    ETSeekConditionGenerationResult ETInSCG::UpdateLastColumnConditionData()
    {
        bool changed = false;
        std::vector<DSIExtKeySegment> values;
        values.reserve(m_inListDataSources.size());
        for (const std::unique_ptr<ETSeekConditionDataSource>& source : m_inListDataSources)
        {
            std::int32_t status = ET_SCDS_EXACT;
            changed |= source->UpdateData(status);
            if (ET_SCDS_EXACT != status)
            {
                // A value that equals no key does not spoil the rest of the list: IN (2.5, 3,
                // NULL) on an integer column seeks 3 alone.
                continue;
            }
            const DSIExtKeySegment segment = SeekSegmentOf(*source);
            if (nullptr != segment.m_data)
            {
                values.push_back(segment);
            }
        }
        // Tested before the unchanged case: a list of nothing but NULLs that did not change still
        // has to answer no match, not unchanged.
        if (values.empty())
        {
            return ET_SEEK_CONDITION_NO_MATCH;
        }
        // The set handed over by an earlier call still holds these values, so the sort and the
        // copy can be spared.
        if (!changed)
        {
            return ET_SEEK_CONDITION_UNCHANGED;
        }
        // The comparator is the index's total order (NaN equal to NaN, above +infinity), a
        // strict weak order as std::sort requires.
        ETCellComparator* comparator = m_comparator.get();
        std::sort(values.begin(), values.end(), [comparator](const DSIExtKeySegment& in_left, const DSIExtKeySegment& in_right) {
            return SegmentLessThan(comparator, in_left, in_right);
        });
        // std::unique joins only neighbours, hence the sort before it: 3, 1, 3 becomes 1, 3, 3 and
        // then 1, 3, so that no key is listed twice.
        values.erase(std::unique(values.begin(), values.end(),
                                 [comparator](const DSIExtKeySegment& in_left, const DSIExtKeySegment& in_right) {
                                     return SegmentEquals(comparator, in_left, in_right);
                                 }),
                     values.end());
        DSIExtColumnInSetCondition* inSet = m_seekCondition.GetLastColumnCondition()->GetAsColumnInSet();
        // Copied: the values point into the data sources, which refill on the next change.
        inSet->SetKeyData(values, true);
        return ET_SEEK_CONDITION_CHANGED;
    }

    // in_dataSources.size() can stand beside std::move because the base takes an rvalue reference
    // and empties the list only inside its own constructor. With a by-value parameter the list
    // could be emptied before its size is read, and the range would be built for column 0.
    ETRangeSCG::ETRangeSCG(
        DSIExtIndex* in_index,
        ETSeekConditionDataSources in_dataSources,
        std::int32_t in_minimumType,
        std::unique_ptr<ETSeekConditionDataSource> in_minimumDataSource,
        std::int32_t in_maximumType,
        std::unique_ptr<ETSeekConditionDataSource> in_maximumDataSource) :
        ETSeekConditionGenerator(
            in_index,
            std::move(in_dataSources),
            CreateRangeCondition(in_index, in_dataSources.size(), in_minimumType, in_maximumType)),
        m_minimumType(in_minimumType),
        m_minimumDataSource(std::move(in_minimumDataSource)),
        m_maximumType(in_maximumType),
        m_maximumDataSource(std::move(in_maximumDataSource))
    {
        // A bound type and its source come together: a source without a bound type is refused, and
        // so is a bound type without a source.
        if ((DSIEXT_BOUND_NONE == m_minimumType) != !m_minimumDataSource)
        {
            SETHROW_INVALID_ARG();
        }
        if ((DSIEXT_BOUND_NONE == m_maximumType) != !m_maximumDataSource)
        {
            SETHROW_INVALID_ARG();
        }
        // The spare for calls in which neither side bounds anything. The range condition itself
        // starts out inside m_seekCondition, so m_rangeCondition is still null here.
        m_notNullCondition = std::make_unique<DSIExtColumnNotNullCondition>();
        if (DSIEXT_BOUND_NONE != m_minimumType)
        {
            AddChild(m_minimumDataSource->GetOperand());
        }
        if (DSIEXT_BOUND_NONE != m_maximumType)
        {
            AddChild(m_maximumDataSource->GetOperand());
        }
    }

    ETRangeSCG::~ETRangeSCG() = default;

    std::unique_ptr<DSIExtColumnCondition> ETRangeSCG::CreateRangeCondition(
        DSIExtIndex* in_index,
        std::size_t in_position,
        std::int32_t in_minimumType,
        std::int32_t in_maximumType)
    {
        // The order of the tests matters: the index must exist before its columns are counted, and
        // the position must be in range before the index is asked about it.
        if ((nullptr == in_index) || (in_position >= in_index->GetIndexColumns().size()) ||
            !in_index->IsColumnConditionSupported(DSIEXT_CC_RANGE, static_cast<std::uint16_t>(in_position)))
        {
            SETHROW_INVALID_ARG();
        }
        const DSIExtIndexColumn& lastColumn = in_index->GetIndexColumns()[in_position];
        return std::make_unique<DSIExtColumnRangeCondition>(lastColumn.GetMetadata(), in_minimumType, in_maximumType);
    }

    // Two condition objects, a range and a not-null one, take turns in the seek condition. Each
    // call takes back the one in use, works out both bounds from the current values, and puts in
    // the one that fits them.
    ETSeekConditionGenerationResult ETRangeSCG::UpdateLastColumnConditionData()
    {
        // After a NO_MATCH both conditions are still here and the seek condition holds neither.
        if ((nullptr == m_rangeCondition) || (nullptr == m_notNullCondition))
        {
            // From here to the end of the method the seek condition has no last column. The
            // no-match returns below rely on GetGeneratedSeekCondition refusing to hand it out in
            // that state.
            std::unique_ptr<DSIExtColumnCondition> lastColumnCondition = m_seekCondition.TakeLastColumnCondition();
            KELVO_ASSERT_MSG(nullptr != lastColumnCondition, "!lastColumnCondition.IsNull()");
            switch (lastColumnCondition->GetKind())
            {
                case DSIEXT_CC_RANGE:
                    m_rangeCondition = std::move(lastColumnCondition);
                    break;
                case DSIEXT_CC_NOT_NULL:
                    m_notNullCondition = std::move(lastColumnCondition);
                    break;
                default:
                    KELVO_ASSERT_MSG(false, "Invalid enum value %lld", static_cast<long long>(lastColumnCondition->GetKind()));
            }
        }

        // These are working copies: range overflow and rounding adjust them for the current value
        // only, while m_minimumType keeps the query's own bound for the next call.
        bool hasMin = (DSIEXT_BOUND_NONE != m_minimumType);
        bool minInclusive = (DSIEXT_BOUND_INCLUSIVE == m_minimumType);
        bool minChanged = false;
        DSIExtKeySegment minimum;
        if (hasMin)
        {
            KELVO_ASSERT_MSG(nullptr != m_minimumDataSource, "!m_minimumDataSource.IsNull()");
            std::int32_t status = ET_SCDS_EXACT;
            minChanged = m_minimumDataSource->UpdateData(status);
            switch (status)
            {
                case ET_SCDS_EXACT:
                    minimum = SeekSegmentOf(*m_minimumDataSource);
                    // A comparison with NULL is true for no row, whatever the other bound says, so
                    // the maximum need not be read.
                    if (nullptr == minimum.m_data)
                    {
                        return ET_SEEK_CONDITION_NO_MATCH;
                    }
                    break;
                case ET_SCDS_BELOW_RANGE:
                    // Every value of the column lies above the bound.
                    hasMin = false;
                    break;
                // No value of the column can exceed the bound, as with x > 300 where the largest
                // value is 127.
                case ET_SCDS_ABOVE_RANGE:
                    return ET_SEEK_CONDITION_NO_MATCH;
                // The query's own inclusiveness drops out: x >= 2.5 becomes x > 2 as well, since
                // the held 2 lies below the bound.
                case ET_SCDS_ROUNDED_DOWN:
                    // x > 2.5 on integers is x > 2.
                    minInclusive = false;
                    minimum = SeekSegmentOf(*m_minimumDataSource);
                    break;
                // The held 3 satisfies both x > 2.5 and x >= 2.5, so it belongs to the range in
                // either case.
                case ET_SCDS_ROUNDED_UP:
                    // x > 2.5 on integers is x >= 3.
                    minInclusive = true;
                    minimum = SeekSegmentOf(*m_minimumDataSource);
                    break;
                default:
                    SETHROW_INVALID_OPR("UpdateRangeData");
            }
        }

        // The upper side mirrors the lower one: here a value below the column's range matches
        // nothing, and one above it removes the bound.
        bool hasMax = (DSIEXT_BOUND_NONE != m_maximumType);
        bool maxInclusive = (DSIEXT_BOUND_INCLUSIVE == m_maximumType);
        bool maxChanged = false;
        DSIExtKeySegment maximum;
        if (hasMax)
        {
            KELVO_ASSERT_MSG(nullptr != m_maximumDataSource, "!m_maximumDataSource.IsNull()");
            std::int32_t status = ET_SCDS_EXACT;
            maxChanged = m_maximumDataSource->UpdateData(status);
            switch (status)
            {
                case ET_SCDS_EXACT:
                    maximum = SeekSegmentOf(*m_maximumDataSource);
                    if (nullptr == maximum.m_data)
                    {
                        return ET_SEEK_CONDITION_NO_MATCH;
                    }
                    break;
                case ET_SCDS_BELOW_RANGE:
                    return ET_SEEK_CONDITION_NO_MATCH;
                // Where the largest value is 127, x < 300 holds for each non-NULL value, so this
                // side is left open.
                case ET_SCDS_ABOVE_RANGE:
                    hasMax = false;
                    break;
                // The same holds for x <= 2.5: the held 2 lies below the bound and qualifies.
                case ET_SCDS_ROUNDED_DOWN:
                    // x < 2.5 on integers is x <= 2.
                    maxInclusive = true;
                    maximum = SeekSegmentOf(*m_maximumDataSource);
                    break;
                // For x <= 2.5 the held 3 is already too large, so it is excluded there as well.
                case ET_SCDS_ROUNDED_UP:
                    // x < 2.5 on integers is x < 3.
                    maxInclusive = false;
                    maximum = SeekSegmentOf(*m_maximumDataSource);
                    break;
                default:
                    KELVO_ASSERT_MSG(false, "Invalid enum value %lld", static_cast<long long>(status));
            }
        }

        // A switch between the range and the not-null condition needs no flag of its own, since a
        // status can move only when its source recomputes.
        const ETSeekConditionGenerationResult result =
            (minChanged || maxChanged) ? ET_SEEK_CONDITION_CHANGED : ET_SEEK_CONDITION_UNCHANGED;
        if (hasMin || hasMax)
        {
            KELVO_ASSERT_MSG(nullptr != m_rangeCondition, "!m_rangeCondition.IsNull()");
            DSIExtColumnRangeCondition* range = m_rangeCondition->GetAsColumnRange();
            // The bounded side first: the condition refuses two unbounded sides at any time.
            if (hasMin)
            {
                range->SetMinimumType(minInclusive ? DSIEXT_BOUND_INCLUSIVE : DSIEXT_BOUND_EXCLUSIVE);
                range->SetMinimumSegment(minimum, true);
            }
            if (hasMax)
            {
                range->SetMaximumType(maxInclusive ? DSIEXT_BOUND_INCLUSIVE : DSIEXT_BOUND_EXCLUSIVE);
                range->SetMaximumSegment(maximum, true);
            }
            else
            {
                // On this path hasMin is true, so the minimum set above keeps the range bounded on
                // one side.
                range->SetMaximumType(DSIEXT_BOUND_NONE);
            }
            // Dropping the minimum waits until the maximum is in place: if the last range was x >
            // 5 and this one is x < 9, clearing the minimum first would leave both sides open for
            // a moment.
            if (!hasMin)
            {
                range->SetMinimumType(DSIEXT_BOUND_NONE);
            }
            // The move leaves m_rangeCondition null, which is how the next call knows that this
            // condition has to be taken back.
            m_seekCondition.SetLastColumnCondition(std::move(m_rangeCondition));
        }
        else
        {
            // Both bounds lie outside the type's range: every non-NULL value qualifies.
            KELVO_ASSERT_MSG(nullptr != m_notNullCondition, "!m_notNullCondition.IsNull()");
            // Also reached with a single bound, as for x > -200 on a column that starts at -128.
            // NULL keys still have to be kept out, so the last column keeps a condition instead of
            // going without one.
            m_seekCondition.SetLastColumnCondition(std::move(m_notNullCondition));
        }
        return result;
    }
}
