/*
 * Stands in for a driver under the SQL engine, so that a test can script what the engine is given
 * and read back what it asked for. EngineFixture creates a TestSqlEngine on first use, and the
 * engine answers requests for tables, procedures, functions and native queries from maps and hooks
 * that the test fills beforehand. The objects it hands out log or count the calls they get. For
 * execution, ScopedResultFactory must be in place before the executor asks for a factory; each
 * parameter set then reaches TestExecution, which reads and writes one shared FactoryScript.
 * Parameter set numbers start at 1 throughout, which leaves 0 free to mean none.
 */
#pragma once

// Fixtures of the SQL engine frame tests: a data engine derived from the engine base over the
// DSI test statement, a result factory that records each parameter set, fails a chosen set
// or holds one on a gate, and the parameter sources, sets, iterators and status sets the
// query executor walks.

#include <algorithm>
#include <cmath>
#include <sqlext.h>

#include <atomic>
#include <functional>
#include <set>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "DSI/CatalogRoadTestSupport.h"
#include "DSI/DSIConnProperties.h"
#include "DSI/DSIResults.h"
#include "DSI/DSIRowCountResult.h"
#include "DSI/DynamicFunction.h"
#include "DSI/IParameterSet.h"
#include "DSI/IParameterSetIter.h"
#include "DSI/IParameterSetStatusSet.h"
#include "DSI/IParameterSource.h"
#include "DSI/IQueryExecutor.h"
#include "SQLEngine/AEProcessor/AEOptimizer/PassdownHandlerFactory.h"
#include "SQLEngine/AEProcessor/AETree/Value/AEParameter.h"
#include "SQLEngine/AEProcessor/AETree/AEExprTemplates.h"
#include "SQLEngine/AEProcessor/AETree/AENodeVisitor.h"
#include "SQLEngine/AEProcessor/AETree/AEStatement.h"
#include "SQLEngine/AEProcessor/AETree/AEStatements.h"
#include "SQLEngine/Parser/PSRootParseNode.h"
#include "SQLEngine/DSIExt/DSIExtCustomBehaviorProvider.h"
#include "SQLEngine/DSIExt/DSIExtCustomFunctions.h"
#include "SQLEngine/DSIExt/DSIExtNativeResultSet.h"
#include "SQLEngine/DSIExt/DSIExtDataEngineContext.h"
#include "SQLEngine/DSIExt/DSIExtExecutorContext.h"
#include "SQLEngine/Pipeline/DSIExtQueryExecutor.h"
#include "SQLEngine/DSIExt/DSIExtBookmarkSource.h"
#include "SQLEngine/DSIExt/DSIExtIndex.h"
#include "SQLEngine/DSIExt/DSIExtSeekCondition.h"
#include "SQLEngine/DSIExt/DSIExtMetadataHelper.h"
#include "SQLEngine/DSIExt/DSIExtParameterMetadata.h"
#include "SQLEngine/DSIExt/DSIExtProcedure.h"
#include "SQLEngine/DSIExt/DSIExtResultSet.h"
#include "SQLEngine/DSIExt/DSIExtSimpleResultSet.h"
#include "SQLEngine/DSIExt/DSIExtTablesMetadataSource.h"
#include "DSI/DSIColumnMetadata.h"
#include "DSI/DSIResultSetColumn.h"
#include "DSI/DSIResultSetColumns.h"
#include "DSI/DSITypeUtilities.h"
#include "SQLEngine/Pipeline/DSIExtSqlDataEngine.h"
#include "SQLEngine/DSIExt/DataEnginePropertyKey.h"
#include "SQLEngine/Common/SEUtilities.h"
#include "SQLEngine/Executor/Materializer/ETResultFactory.h"
#include "SQLEngine/Executor/Materializer/ETResultFactoryHelper.h"
#include "Support/AttributeData.h"
#include "Support/TypedDataWrapper/SqlData.h"
#include "Support/TypedDataWrapper/SqlTypeMetadata.h"
#include "Support/TypedDataWrapper/SqlTypeMetadataFactory.h"
#include "Support/TypedDataWrapper/ValueTestHelpers.h"

namespace KelvoTest
{
    using Kelvo::Support::kelvo_wstring;

    /// A column of a test table: name, SQL type, length of character and binary types,
    /// nullability, and whether the sizes are known.
    struct TestColumnSpec
    {
        // Held as a bare pointer, so the text must outlive the spec; string literals do.
        const char16_t* m_name;
        std::int16_t m_sqlType;
        // EngineTestTable applies this to character and binary columns alone. TestNativeResultSet
        // takes just the name and type from a spec and ignores the length, the nullability and the
        // size flag.
        std::int64_t m_length = 10;
        std::int32_t m_nullable = SQL_NULLABLE;
        bool m_areSizesKnown = true;
    };

    /// An index of a test table over chosen columns: (column position, sort order) pairs.
    class TestIndex : public Kelvo::SQLEngine::DSIExtIndex
    {
    public:
        // The columns are taken by value and moved in. The seek abilities and the maintenance
        // flags are not arguments: they start out as none and are set on the public fields
        // afterwards.
        TestIndex(const char16_t* in_name, std::vector<Kelvo::SQLEngine::DSIExtIndexColumn> in_columns, bool in_isPrimaryKey,
            bool in_isUnique, std::int16_t in_type = SQL_INDEX_OTHER) :
            m_name(in_name),
            m_columns(std::move(in_columns)),
            m_isPrimaryKey(in_isPrimaryKey),
            m_isUnique(in_isUnique),
            m_type(in_type)
        {
        }

        const kelvo_wstring& GetName() const override { return m_name; }
        const std::vector<Kelvo::SQLEngine::DSIExtIndexColumn>& GetIndexColumns() const override { return m_columns; }
        std::int16_t GetType() const override { return m_type; }
        bool IsPrimaryKey() const override { return m_isPrimaryKey; }
        bool IsUnique() const override { return m_isUnique; }
        bool IsColumnConditionSupported(std::int32_t in_kind, std::uint16_t in_position) const override
        {
            // Looks for the exact (kind, position) pair, so support for a range on column 0 says
            // nothing about column 1. With the set left empty the index supports no column
            // condition.
            return 0 != m_supportedKinds.count({in_kind, in_position});
        }
        bool CanSeekPartialKey() const override { return m_canSeekPartialKey; }
        std::uint32_t GetUpdateFlags() const override { return m_updateFlags; }
        std::uint32_t GetDeleteFlags() const override { return m_deleteFlags; }
        std::uint32_t GetUpsertFlags() const override { return m_upsertFlags; }

        using Kelvo::SQLEngine::DSIExtIndex::SetTableBookmark;

        // Pairs of condition kind and column position within the index, not within the table.
        std::set<std::pair<std::int32_t, std::uint16_t>> m_supportedKinds;
        bool m_canSeekPartialKey = false;
        std::uint32_t m_updateFlags = 0;
        std::uint32_t m_deleteFlags = 0;
        std::uint32_t m_upsertFlags = 0;

    private:
        kelvo_wstring m_name;
        std::vector<Kelvo::SQLEngine::DSIExtIndexColumn> m_columns;
        bool m_isPrimaryKey;
        bool m_isUnique;
        std::int16_t m_type;
    };

    /// One row of a sorted test index: its key values (raw bytes in the column's value
    /// layout; nullopt for NULL) and the table row it stands for.
    struct SortedIndexEntry
    {
        // One key per index column, in index order. CompareKey copies a fixed width out of the
        // bytes without checking the size, so a SMALLINT key needs 2 bytes, an INTEGER key 4 and a
        // DOUBLE key 8.
        std::vector<std::optional<std::string>> m_keys;
        // MoveToNextRow hands out the address of this field as the table bookmark, so its type has
        // to stay the one that RowBookmarkComparator and EngineTestTable::GotoBookmark read.
        std::size_t m_row;
    };

    /// Orders table bookmarks (row positions) of the test tables.
    class RowBookmarkComparator : public Kelvo::SQLEngine::IBookmarkComparator
    {
    public:
        // The lengths go unused because each bookmark has the size GetBookmarkSize reports.
        std::int32_t Compare(const void* in_left, std::uint32_t, const void* in_right, std::uint32_t) const override
        {
            std::size_t left = 0;
            std::size_t right = 0;
            // Copying the bytes out means the bookmarks need not be aligned for a std::size_t.
            std::memcpy(&left, in_left, sizeof(left));
            std::memcpy(&right, in_right, sizeof(right));
            // Compared rather than subtracted, since the positions are unsigned: for rows 3 and 7
            // a difference would wrap to a huge number, while this gives -1.
            return (left < right) ? -1 : ((right < left) ? 1 : 0);
        }

        std::uint16_t GetBookmarkSize() const override { return sizeof(std::size_t); }
    };

    /// What a sorted test index saw: every seek, with its equality segments and last column
    /// condition as raw bytes, and how often it was rewound.
    struct SortedIndexLog
    {
        // One seek as the index received it, copied to plain bytes so that it can be checked after
        // the condition object is gone. Matches also reads the filter from here.
        struct Seek
        {
            // Equality values for the leading index columns, in index order; nullopt stands for a
            // segment without data, which matches no entry.
            std::vector<std::optional<std::string>> m_segments;
            // Zero means that no condition follows the segments, and Matches then decides on the
            // segments alone.
            std::int32_t m_lastKind = 0;
            // Holds the IN values, or, for a prefix condition, the UTF-16 bytes of the prefix as
            // its single element.
            std::vector<std::string> m_inSet;
            // The bound type says whether the minimum applies. The value itself may be missing
            // even when the type is set, as the two are copied separately; the maximum below works
            // the same way.
            std::int32_t m_minimumType = Kelvo::SQLEngine::DSIEXT_BOUND_NONE;
            std::optional<std::string> m_minimum;
            std::int32_t m_maximumType = Kelvo::SQLEngine::DSIEXT_BOUND_NONE;
            std::optional<std::string> m_maximum;
        };

        // One element per call of either Seek. A seek without a condition adds an element with its
        // defaults, so the size is the number of seeks.
        std::vector<Seek> m_seeks;
        int m_rewinds = 0;
        int m_opens = 0;
        int m_closes = 0;
    };

    /// An index of a test table over a sorted vector of entries: it seeks equality segments
    /// and an IN set, a range, a prefix or a not-null condition on the next column, hands out
    /// the table bookmark (the row position) of each row it finds, and logs every seek.
    /// Opening it through the table (OpenIndex) gives a copy that shares the entries and the
    /// log. Key columns are SMALLINT, INTEGER, DOUBLE or WVARCHAR (UTF-16).
    class SortedTestIndex : public TestIndex
    {
    public:
        // Element i of in_tableColumns is the table column behind index column i, so both lists
        // need the same order and length. The entries and the log are allocated once here; copies
        // of the index share them through the pointers.
        SortedTestIndex(const char16_t* in_name, std::vector<Kelvo::SQLEngine::DSIExtIndexColumn> in_columns,
                        std::vector<std::uint16_t> in_tableColumns) :
            TestIndex(in_name, std::move(in_columns), false, false),
            m_tableColumns(std::move(in_tableColumns)),
            m_entries(std::make_shared<std::vector<SortedIndexEntry>>()),
            m_log(std::make_shared<SortedIndexLog>())
        {
            // Each condition kind on each column is declared supported, together with partial
            // keys. A test that wants the engine to avoid a seek has to take pairs out of
            // m_supportedKinds or clear this flag.
            m_canSeekPartialKey = true;
            for (std::uint16_t position = 0; position < m_tableColumns.size(); ++position)
            {
                for (const std::int32_t kind : {Kelvo::SQLEngine::DSIEXT_CC_NOT_NULL, Kelvo::SQLEngine::DSIEXT_CC_RANGE,
                                                Kelvo::SQLEngine::DSIEXT_CC_IN_SET, Kelvo::SQLEngine::DSIEXT_CC_PREFIX})
                {
                    m_supportedKinds.insert({kind, position});
                }
            }
        }

        /// Adds an entry; the entries are kept in key order.
        void AddEntry(std::vector<std::optional<std::string>> in_keys, std::size_t in_row)
        {
            // The whole vector is sorted again after each addition. That moves entries, so
            // positions kept in m_matches and bookmark addresses handed out earlier may then point
            // at other rows; add the entries before seeking.
            m_entries->push_back({std::move(in_keys), in_row});
            // The sort is stable, so entries with equal keys stay in the order they were added.
            // Keys 5, 3, 5 added for rows 0, 1, 2 end up in the row order 1, 0, 2.
            std::stable_sort(m_entries->begin(), m_entries->end(), [this](const SortedIndexEntry& a, const SortedIndexEntry& b) {
                // The key count is taken from one of the two entries, so all entries of an index
                // must have the same number of keys.
                for (std::size_t i = 0; i < a.m_keys.size(); ++i)
                {
                    const int order = CompareKey(i, a.m_keys[i], b.m_keys[i]);
                    if (0 != order)
                    {
                        return order < 0;
                    }
                }
                return false;
            });
        }

        // Answers a changeable log even from a const index, since just the pointer is const here.
        // A test can read the log on the index in the table's list while the engine works on an
        // opened copy.
        SortedIndexLog& Log() const { return *m_log; }

        std::map<std::uint16_t, std::uint16_t> GetTableColumnMap() const override
        {
            std::map<std::uint16_t, std::uint16_t> map;
            for (std::uint16_t i = 0; i < m_tableColumns.size(); ++i)
            {
                // Maps table column to index column, the reverse of m_tableColumns. Table columns
                // {2, 0} give 0 to 1 and 2 to 0. A table column listed twice would keep its last
                // index position.
                map[m_tableColumns[i]] = i;
            }
            return map;
        }

        bool SupportsTableBookmarks() const override { return true; }
        // Both order questions are answered from one flag that the test sets. Nothing here sorts
        // by bookmark: rows are still handed out in key order, so the flag should be set just when
        // the entries' rows also ascend in that order.
        bool AllowsBookmarkOrder() const override { return m_rowsInBookmarkOrder; }
        bool AreRowsInBookmarkOrder() const override { return m_rowsInBookmarkOrder; }
        // Points at a member, so the comparator lives as long as this copy of the index.
        const Kelvo::SQLEngine::IBookmarkComparator* GetBookmarkComparator() const override { return &m_comparator; }

        void Open() override { ++m_log->m_opens; }
        void Close() override { ++m_log->m_closes; }

        void Seek() override
        {
            // A seek without a condition still goes into the log, as an element with no segments
            // and kind 0.
            m_log->m_seeks.emplace_back();
            m_matches.clear();
            for (std::size_t i = 0; i < m_entries->size(); ++i)
            {
                // Each entry matches here, including those with NULL keys, which a condition on
                // their column would leave out.
                m_matches.push_back(i);
            }
            // Puts the index before the first match; the caller has to move once before it reads.
            m_next = 0;
        }

        void Seek(const Kelvo::SQLEngine::DSIExtSeekCondition& in_condition) override
        {
            using namespace Kelvo::SQLEngine;
            // The condition is first copied into this record, and the filtering below works on the
            // record alone. The log therefore shows exactly what the rows were chosen by.
            SortedIndexLog::Seek seek;
            for (const DSIExtKeySegment& segment : in_condition.GetSegments())
            {
                seek.m_segments.push_back(Bytes(segment.m_data, segment.m_length));
            }
            const DSIExtColumnCondition* last = nullptr;
            // A standard exception from this request is taken as there being no last condition.
            // The seek then goes on with the equality segments alone.
            try
            {
                last = in_condition.GetLastColumnCondition();
            }
            catch (const std::exception&)
            {
                last = nullptr;
            }
            if (nullptr != last)
            {
                seek.m_lastKind = last->GetKind();
                if (DSIEXT_CC_IN_SET == last->GetKind())
                {
                    for (const DSIExtKeySegment& value : last->GetAsColumnInSet()->GetSegments())
                    {
                        // An IN value must have data: Bytes answers nullopt for a null pointer,
                        // and this dereference has no fallback. NULL therefore cannot be one of
                        // the values.
                        seek.m_inSet.push_back(*Bytes(value.m_data, value.m_length));
                    }
                }
                else if (DSIEXT_CC_RANGE == last->GetKind())
                {
                    const DSIExtColumnRangeCondition* range = last->GetAsColumnRange();
                    // The bound types are recorded even when a bound has no value, so the log
                    // tells an absent bound from an inclusive or exclusive one.
                    seek.m_minimumType = range->GetMinimumType();
                    seek.m_maximumType = range->GetMaximumType();
                    if (nullptr != range->GetMinimumValue())
                    {
                        seek.m_minimum = Bytes(range->GetMinimumValue()->GetData(), range->GetMinimumValue()->GetLength());
                    }
                    if (nullptr != range->GetMaximumValue())
                    {
                        seek.m_maximum = Bytes(range->GetMaximumValue()->GetData(), range->GetMaximumValue()->GetLength());
                    }
                }
                else if (DSIEXT_CC_PREFIX == last->GetKind())
                {
                    const std::u16string prefix = last->GetAsColumnPrefix()->GetPrefix().GetAsPlatformWString();
                    // The key bytes are UTF-16, so the prefix is stored in the same form, two
                    // bytes per code unit. The prefix "ab" becomes 4 bytes.
                    seek.m_inSet.push_back(std::string(reinterpret_cast<const char*>(prefix.data()), prefix.size() * 2));
                }
            }
            // Logged before the entries are searched, so a seek that finds nothing is recorded
            // too.
            m_log->m_seeks.push_back(seek);
            m_matches.clear();
            const std::size_t segments = seek.m_segments.size();
            // IN sets are walked value by value, in the order the condition gives them.
            std::vector<std::optional<std::string>> inValues;
            if (DSIEXT_CC_IN_SET == seek.m_lastKind)
            {
                for (const std::string& value : seek.m_inSet)
                {
                    inValues.emplace_back(value);
                }
            }
            else
            {
                // A single placeholder makes the loop below run once for the other condition
                // kinds, where Matches does not look at the value. An empty IN set gets no
                // placeholder, so the loop does not run and nothing matches.
                inValues.emplace_back(std::nullopt);
            }
            // The values form the outer loop, so the rows come grouped by value and not in key
            // order: IN (7, 3) gives the rows of 7 before those of 3. A value given twice yields
            // its rows twice.
            for (const std::optional<std::string>& inValue : inValues)
            {
                for (std::size_t i = 0; i < m_entries->size(); ++i)
                {
                    if (Matches((*m_entries)[i], seek, segments, inValue))
                    {
                        m_matches.push_back(i);
                    }
                }
            }
            m_next = 0;
        }

        bool Rewind() override
        {
            // Keeps the matches of the last seek, so the same rows come again without another
            // entry in m_seeks.
            ++m_log->m_rewinds;
            m_next = 0;
            // The bookmark is cleared because the index stands before the first match again, where
            // there is no current row.
            SetTableBookmark(nullptr);
            return false;
        }

        bool MoveToNextRow() override
        {
            // Past the last match the bookmark is cleared, and further calls keep answering false,
            // since m_next no longer changes. Before the first seek there are no matches, and the
            // first call already answers false.
            if (m_next >= m_matches.size())
            {
                SetTableBookmark(nullptr);
                return false;
            }
            // Stores the position in the entries, not in the matches, because RetrieveData reads
            // the entry directly.
            m_current = m_matches[m_next++];
            // The bookmark is the address of the row position inside the shared entries vector,
            // not of a copy in this index.
            SetTableBookmark(&(*m_entries)[m_current].m_row);
            return true;
        }

        bool RetrieveData(std::uint16_t in_indexColumn, Kelvo::Support::SqlData* io_data, std::int64_t, std::int64_t) override
        {
            // Needs a successful MoveToNextRow first: before that m_current is 0 and would name
            // the first entry whether it matched or not. An index column beyond the keys makes
            // at() throw std::out_of_range.
            const std::optional<std::string>& key = (*m_entries)[m_current].m_keys.at(in_indexColumn);
            if (!key)
            {
                io_data->SetNull(true);
                return false;
            }
            io_data->SetNull(false);
            if (io_data->GetMetadata()->IsCharacterOrBinaryType())
            {
                // Character and binary values vary in size, so the holder is told the length
                // before its buffer is asked for. The other types have the fixed size of their
                // layout, which the key bytes must already have.
                io_data->SetLength(static_cast<std::uint32_t>(key->size()));
            }
            // An empty text is a value and not NULL: the holder has the null flag off and length
            // 0, and there is nothing to copy.
            if (!key->empty())
            {
                std::memcpy(io_data->GetBuffer(), key->data(), key->size());
            }
            return false;
        }

        // Each copy of the index has its own value, taken when it is copied, so set this before
        // the table opens the index.
        bool m_rowsInBookmarkOrder = false;

    private:
        static std::optional<std::string> Bytes(const void* in_data, std::uint32_t in_length)
        {
            // A null pointer means NULL, while a valid pointer with length 0 gives an empty
            // string. The length counts bytes, so zero bytes inside the value are kept.
            if (nullptr == in_data)
            {
                return std::nullopt;
            }
            return std::string(static_cast<const char*>(in_data), in_length);
        }

        int CompareKey(std::size_t in_column, const std::optional<std::string>& in_left, const std::optional<std::string>& in_right) const
        {
            // NULL sorts below each value and equals another NULL. With only the left one missing
            // this is 0 - 1 = -1, with only the right one missing 1 - 0 = 1, and with both missing
            // 0.
            if (!in_left || !in_right)
            {
                return static_cast<int>(static_cast<bool>(in_left)) - static_cast<int>(static_cast<bool>(in_right));
            }
            // The stored bytes carry no type, so the type comes from the metadata of the index
            // column at the same position.
            const std::int16_t type = GetIndexColumns().at(in_column).GetMetadata()->GetSqlType();
            // Built on less-than alone, so one helper serves the integers, the doubles and the
            // UTF-16 strings. It avoids a subtraction, which could overflow for two INTEGER keys
            // far apart.
            auto three = [](auto a, auto b) { return (a < b) ? -1 : ((b < a) ? 1 : 0); };
            switch (type)
            {
                case SQL_SMALLINT:
                {
                    std::int16_t a = 0, b = 0;
                    // The key is a plain byte string, so the number is copied out instead of being
                    // read through a cast pointer.
                    std::memcpy(&a, in_left->data(), 2);
                    std::memcpy(&b, in_right->data(), 2);
                    return three(a, b);
                }
                case SQL_INTEGER:
                {
                    std::int32_t a = 0, b = 0;
                    std::memcpy(&a, in_left->data(), 4);
                    std::memcpy(&b, in_right->data(), 4);
                    return three(a, b);
                }
                case SQL_DOUBLE:
                {
                    double a = 0, b = 0;
                    std::memcpy(&a, in_left->data(), 8);
                    std::memcpy(&b, in_right->data(), 8);
                    // NaN equal to NaN and above +infinity, as the engine orders them.
                    if (std::isnan(a) || std::isnan(b))
                    {
                        // NaN against 1.0 gives 1 - 0 = 1, and NaN against NaN gives 0.
                        return static_cast<int>(std::isnan(a)) - static_cast<int>(std::isnan(b));
                    }
                    return three(a, b);
                }
                default:
                {
                    // Types not listed above are read as UTF-16 text, two bytes per unit. The
                    // comparison goes by code unit value and knows no collation, so "B" (0x42)
                    // comes before "a" (0x61).
                    std::u16string a(in_left->size() / 2, u'\0'), b(in_right->size() / 2, u'\0');
                    std::memcpy(a.data(), in_left->data(), a.size() * 2);
                    std::memcpy(b.data(), in_right->data(), b.size() * 2);
                    return three(a, b);
                }
            }
        }

        bool Matches(const SortedIndexEntry& in_entry, const SortedIndexLog::Seek& in_seek, std::size_t in_segments,
                     const std::optional<std::string>& in_inValue) const
        {
            using namespace Kelvo::SQLEngine;
            // Each equality segment must meet a key that is not NULL and compares equal. The
            // explicit checks matter because CompareKey calls two NULLs equal, which suits sorting
            // but not a seek.
            for (std::size_t i = 0; i < in_segments; ++i)
            {
                if (!in_entry.m_keys[i] || !in_seek.m_segments[i] || (0 != CompareKey(i, in_entry.m_keys[i], in_seek.m_segments[i])))
                {
                    return false;
                }
            }
            // Without a last condition the leading segments decide alone; with no segments either,
            // each entry matches.
            if (0 == in_seek.m_lastKind)
            {
                return true;
            }
            // The last condition applies to the column right after the segments: with two segments
            // that is the key at position 2. If the segments already cover all the keys, at()
            // throws.
            const std::optional<std::string>& key = in_entry.m_keys.at(in_segments);
            // A NULL key fails whatever the condition kind is. This check also does the whole work
            // of the not-null condition, which ends in the default branch below.
            if (!key)
            {
                return false;
            }
            switch (in_seek.m_lastKind)
            {
                case DSIEXT_CC_IN_SET:
                    return 0 == CompareKey(in_segments, key, in_inValue);
                case DSIEXT_CC_RANGE:
                {
                    // Each bound removes keys outside it, and a key equal to the bound as well
                    // when the bound is exclusive. For keys 3, 5 and 7, an exclusive minimum 3
                    // with an inclusive maximum 7 leaves 5 and 7.
                    if (DSIEXT_BOUND_NONE != in_seek.m_minimumType)
                    {
                        const int order = CompareKey(in_segments, key, in_seek.m_minimum);
                        if ((order < 0) || ((0 == order) && (DSIEXT_BOUND_EXCLUSIVE == in_seek.m_minimumType)))
                        {
                            return false;
                        }
                    }
                    if (DSIEXT_BOUND_NONE != in_seek.m_maximumType)
                    {
                        const int order = CompareKey(in_segments, key, in_seek.m_maximum);
                        if ((order > 0) || ((0 == order) && (DSIEXT_BOUND_EXCLUSIVE == in_seek.m_maximumType)))
                        {
                            return false;
                        }
                    }
                    return true;
                }
                case DSIEXT_CC_PREFIX:
                    // A key shorter than the prefix compares unequal, since compare stops at the
                    // end of the key. Both sides hold whole UTF-16 units, so comparing bytes gives
                    // the same answer as comparing characters, case included.
                    return 0 == key->compare(0, in_seek.m_inSet[0].size(), in_seek.m_inSet[0]);
                default:
                    return true;
            }
        }

        std::vector<std::uint16_t> m_tableColumns;
        // Shared by the index in the table's list and its opened copies, so all of them read the
        // same rows.
        std::shared_ptr<std::vector<SortedIndexEntry>> m_entries;
        std::shared_ptr<SortedIndexLog> m_log;
        RowBookmarkComparator m_comparator;
        // Positions in m_entries that the last seek found, in the order they are handed out. This
        // and the two positions below belong to one copy, so open copies do not move each other.
        std::vector<std::size_t> m_matches;
        std::size_t m_next = 0;
        std::size_t m_current = 0;
    };

    /// A table of the test engine: a simple result set over rows in memory. Cells use the
    /// catalog road's kinds (NULL, text, small integer). With bookmarks on, a bookmark is the
    /// address of a row's position, and bookmarks of deleted rows fail.
    class EngineTestTable : public Kelvo::SQLEngine::DSIExtSimpleResultSet
    {
    public:
        EngineTestTable() = default;

        EngineTestTable(Kelvo::Support::SqlTypeMetadataFactory* in_factory, const std::vector<TestColumnSpec>& in_columns)
        {
            // The columns are added in the order of the specs, and a spec's position becomes the
            // column number used by cells, indexes and bookmark reads alike.
            for (const TestColumnSpec& spec : in_columns)
            {
                std::unique_ptr<Kelvo::Support::SqlTypeMetadata> metadata = in_factory->CreateNewSqlTypeMetadata(spec.m_sqlType);
                if (metadata->IsCharacterOrBinaryType())
                {
                    metadata->SetLength(spec.m_length);
                }
                metadata->SetSizesKnown(spec.m_areSizesKnown);
                if (metadata->IsWideCharacterType())
                {
                    // UTF-16 whichever driver ran before in the process.
                    metadata->SetEncoding(Kelvo::Support::ENC_UTF16_LE);
                }
                auto columnMetadata = std::make_unique<Kelvo::DSI::DSIColumnMetadata>();
                columnMetadata->m_name = kelvo_wstring(spec.m_name);
                columnMetadata->m_label = kelvo_wstring(spec.m_name);
                columnMetadata->m_nullable = spec.m_nullable;
                columnMetadata->m_unnamed = false;
                m_columns.AddColumn(
                    std::make_unique<Kelvo::DSI::DSIResultSetColumn>(std::move(metadata), std::move(columnMetadata)));
            }
        }

        // One inner vector per row, with one cell per column. RetrieveData reads with at(), so a
        // row that is too short throws when the missing cell is read.
        std::vector<std::vector<Cell>> m_rows;
        // Marks rows that GotoBookmark refuses. It may be shorter than m_rows; rows beyond its end
        // count as present. Walking with MoveToNextRow does not look at it.
        std::vector<bool> m_deleted;
        bool m_hasBookmarks = false;
        int m_closes = 0;
        int m_rewinds = 0;
        int m_gotos = 0;

        bool RetrieveData(
            std::uint16_t in_column,
            Kelvo::Support::SqlData* io_data,
            std::int32_t in_offset,
            std::int32_t in_maxSize) override
        {
            // Reads the row that the last move or bookmark reached. After the last row m_position
            // is no longer a row, and at() throws.
            const Cell& cell = m_rows.at(m_position).at(in_column);
            if (std::holds_alternative<std::u16string>(cell))
            {
                return Kelvo::DSI::DSITypeUtilities::OutputWVarCharStringData(
                    kelvo_wstring(std::get<std::u16string>(cell)), io_data, in_offset, in_maxSize);
            }
            if (std::holds_alternative<std::int16_t>(cell))
            {
                // The number in the column's own layout, so that a wider integer or a DOUBLE
                // column reads it whole, sign and all.
                const std::int16_t value = std::get<std::int16_t>(cell);
                io_data->SetNull(false);
                switch (io_data->GetMetadata()->GetSqlType())
                {
                    case SQL_INTEGER:
                        StoreAs<std::int32_t>(io_data, value);
                        break;
                    case SQL_BIGINT:
                        StoreAs<std::int64_t>(io_data, value);
                        break;
                    case SQL_DOUBLE:
                    case SQL_FLOAT:
                        StoreAs<double>(io_data, value);
                        break;
                    // SMALLINT and types not listed above get the two bytes of the cell as they
                    // are.
                    default:
                        StoreAs<std::int16_t>(io_data, value);
                        break;
                }
                return false;
            }
            // A cell that holds neither text nor a number is NULL.
            io_data->SetNull(true);
            return false;
        }

        using Kelvo::SQLEngine::DSIExtSimpleResultSet::RetrieveData;
        using Kelvo::SQLEngine::DSIExtSimpleResultSet::SetRowCounter;

        template <typename T>
        static void StoreAs(Kelvo::Support::SqlData* io_data, std::int16_t in_value)
        {
            // Converted before copying, so the sign survives the widening: -2 goes into a BIGINT
            // column as eight bytes of -2, not as two bytes with the rest undefined. The holder's
            // buffer must have room for T.
            const T value = static_cast<T>(in_value);
            std::memcpy(io_data->GetBuffer(), &value, sizeof(value));
        }

        /// Adds an index over the columns at the positions, with their sort orders.
        TestIndex& AddIndex(const char16_t* in_name, const std::vector<std::pair<std::uint16_t, std::int32_t>>& in_columns,
            bool in_isPrimaryKey, bool in_isUnique, std::int16_t in_type = SQL_INDEX_OTHER)
        {
            std::vector<Kelvo::SQLEngine::DSIExtIndexColumn> columns;
            for (const auto& [position, sortOrder] : in_columns)
            {
                // The positions are those of the table's own columns, so the table must have been
                // built with its columns before an index is added.
                columns.emplace_back(m_columns.GetColumn(position), sortOrder);
            }
            auto index = std::make_unique<TestIndex>(in_name, std::move(columns), in_isPrimaryKey, in_isUnique, in_type);
            // The reference is taken before the pointer is moved into the list. The list owns the
            // index from then on, and the reference stays good as long as the list keeps it.
            TestIndex& added = *index;
            GetIndexList().AddIndexMetadata(std::move(index));
            return added;
        }

        /// Adds a sorted index over the table columns at the positions (ascending).
        SortedTestIndex& AddSortedIndex(const char16_t* in_name, const std::vector<std::uint16_t>& in_tableColumns)
        {
            std::vector<Kelvo::SQLEngine::DSIExtIndexColumn> columns;
            for (const std::uint16_t position : in_tableColumns)
            {
                columns.emplace_back(m_columns.GetColumn(position), Kelvo::SQLEngine::DSIEXT_SORT_ASCENDING);
            }
            // The table positions are passed as well as the columns, since GetTableColumnMap needs
            // them and the column objects alone do not give them to the index.
            auto index = std::make_unique<SortedTestIndex>(in_name, std::move(columns), in_tableColumns);
            SortedTestIndex& added = *index;
            GetIndexList().AddIndexMetadata(std::move(index));
            return added;
        }

        /// A new open index (owned by the caller) over a sorted index of the list.
        Kelvo::SQLEngine::DSIExtIndex* OpenIndex(Kelvo::DSI::IIndexMetadata* in_indexMetadata) override
        {
            // An index added by AddIndex is a plain TestIndex, fails this cast and is left to the
            // base class.
            auto* sorted = dynamic_cast<SortedTestIndex*>(in_indexMetadata);
            if (nullptr == sorted)
            {
                return DSIExtSimpleResultSet::OpenIndex(in_indexMetadata);
            }
            // The copy shares the entries and the log but has its own matches and position, so
            // several cursors can be open on one index. Matches and position are copied as they
            // stand, so the caller must seek before it reads.
            return new SortedTestIndex(*sorted);
        }

        /// The row count the table reports; -1 for none.
        std::int64_t m_rowCount = -1;

        // Both conditions must hold: a test sets m_hasRowCount as well as the count, since setting
        // m_rowCount to 5 alone still reports none. The count is not taken from m_rows, so a test
        // can let the table claim a size that differs from its rows.
        bool HasRowCount() override { return m_rowCount >= -1 && m_hasRowCount; }
        std::int64_t GetRowCount() override { return m_rowCount; }
        using Kelvo::SQLEngine::DSIExtSimpleResultSet::GetRowCount;
        bool m_hasRowCount = false;
        Kelvo::DSI::IColumns* GetSelectColumns() override { return &m_columns; }
        void GetCatalogName(kelvo_wstring& out_name) override { out_name = kelvo_wstring(m_catalogName); }
        void GetSchemaName(kelvo_wstring& out_name) override { out_name = kelvo_wstring(m_schemaName); }
        void GetTableName(kelvo_wstring& out_name) override { out_name = kelvo_wstring(m_tableName); }

        // Defaults for a table that a test makes itself. TestSqlEngine::OpenTable overwrites all
        // three with the names asked for.
        std::u16string m_catalogName = u"c";
        std::u16string m_schemaName = u"s";
        std::u16string m_tableName = u"t";

        /// Every data-needed request, in order: (column, needed).
        std::vector<std::pair<std::uint16_t, bool>> m_dataNeededCalls;

        void SetDataNeeded(std::uint16_t in_column, bool in_dataNeeded) override
        {
            // Logged before it is passed on, so the base class still behaves as it would without
            // the log.
            m_dataNeededCalls.emplace_back(in_column, in_dataNeeded);
            DSIExtSimpleResultSet::SetDataNeeded(in_column, in_dataNeeded);
        }

        /// Makes the duplicate a copy of the tree reads, when set.
        std::function<Kelvo::Support::SharedPtr<Kelvo::SQLEngine::DSIExtResultSet>()> m_duplicate;

        Kelvo::Support::SharedPtr<Kelvo::SQLEngine::DSIExtResultSet> Duplicate() override
        {
            // Without the hook there is no duplicate and the answer is a null pointer.
            return m_duplicate ? m_duplicate() : Kelvo::Support::SharedPtr<Kelvo::SQLEngine::DSIExtResultSet>();
        }

        /// False: the table stands for one read forward once (as a server table is): once a
        /// cursor that read a row is closed or rewound, no row comes any more.
        bool m_canBeReadAgain = true;

        bool CanBeReadAgain() const override
        {
            return m_canBeReadAgain;
        }

        std::uint32_t GetBookmarkSize() override
        {
            // Size 0 tells the engine that there are no bookmarks; otherwise a bookmark is as
            // large as the row position it holds.
            return m_hasBookmarks ? sizeof(std::size_t) : 0;
        }

        bool GotoBookmark(const void* in_bookmark) override
        {
            if (!m_hasBookmarks)
            {
                return DSIExtSimpleResultSet::GotoBookmark(in_bookmark);
            }
            // Counts attempts on a table with bookmarks, including those that a deleted row makes
            // fail.
            ++m_gotos;
            const std::size_t row = *static_cast<const std::size_t*>(in_bookmark);
            // On a deleted row the position stays where it was. A position beyond the rows is not
            // refused here; reading a cell from it throws in RetrieveData.
            if ((row < m_deleted.size()) && m_deleted[row])
            {
                return false;
            }
            // Leaves m_isStarted as it is. After a jump to row 4, a started cursor moves on to row
            // 5, while a cursor that has not moved yet begins at row 0.
            m_position = row;
            return true;
        }

        /// The row the table stands on.
        std::size_t Position() const { return m_position; }

    protected:
        /// A cursor opened after this one reads from the first row again, as a table over
        /// stored rows does.
        void DoCloseCursor() override
        {
            ++m_closes;
            // Once a cursor has moved, the table counts as spent and stays so. Closing a cursor
            // that never moved spends nothing, which lets the engine open and close a read-once
            // table before it reads it.
            m_isSpent = m_isSpent || m_isStarted;
            m_isStarted = false;
        }

        void MoveToBeforeFirstRow() override
        {
            ++m_rewinds;
            // A rewind counts like a close: the next move starts at row 0, or finds nothing if the
            // table cannot be read again.
            m_isSpent = m_isSpent || m_isStarted;
            m_isStarted = false;
        }

        bool MoveToNextRow() override
        {
            // Stops a second pass over a table that stands for a single forward read, so an engine
            // that reads it twice shows up as missing rows.
            if (m_isSpent && !m_canBeReadAgain)
            {
                return false;
            }
            // The first move goes to row 0, whatever position a bookmark or an earlier cursor left
            // behind; later moves add one.
            m_position = m_isStarted ? m_position + 1 : 0;
            m_isStarted = true;
            // The cursor counts as started even when the table is empty. Calls after the end keep
            // raising the position and keep answering false.
            return m_position < m_rows.size();
        }

    private:
        Kelvo::DSI::DSIResultSetColumns m_columns;
        std::size_t m_position = 0;
        bool m_isStarted = false;
        /// A cursor read rows and was closed or rewound since.
        bool m_isSpent = false;
    };

    /// Bookmarks over chosen row positions, in the given order.
    class TestBookmarkSource : public Kelvo::SQLEngine::DSIExtBookmarkSource
    {
    public:
        explicit TestBookmarkSource(std::vector<std::size_t> in_rows) : m_rows(std::move(in_rows)) {}

        bool MoveNext() override
        {
            ++m_moves;
            // m_next is the one-based number of the current bookmark, with 0 meaning before the
            // first. For rows {4, 1} the moves give 4, then 1, then false.
            ++m_next;
            const bool has = m_next <= m_rows.size();
            // The bookmark points into m_rows, which stays unchanged after construction, so the
            // address remains good while the source lives.
            SetCurrentBookmark(has ? &m_rows[m_next - 1] : nullptr);
            return has;
        }

        // The rows come in whatever order the test gave, so no order is promised even if they
        // happen to ascend.
        bool IsSorted() const override { return false; }

        bool Reset() override
        {
            ++m_resets;
            // Goes back before the first bookmark, so the same rows can be walked again.
            m_next = 0;
            SetCurrentBookmark(nullptr);
            return false;
        }

        int m_moves = 0;
        int m_resets = 0;

    private:
        std::vector<std::size_t> m_rows;
        std::size_t m_next = 0;
    };

    /// A metadata helper over fixed lists of tables and procedures, in the given order.
    class TestMetadataHelper : public Kelvo::SQLEngine::DSIExtMetadataHelper
    {
    public:
        // Tables and procedures are two lists with separate positions, so walking one leaves the
        // other where it was. There is no way back to the start: a second walk needs a new helper.
        TestMetadataHelper(
            std::vector<Kelvo::SQLEngine::DSIExtIdentifier> in_tables,
            std::vector<Kelvo::SQLEngine::DSIExtIdentifier> in_procedures = {}) :
            m_tables(std::move(in_tables)),
            m_procedures(std::move(in_procedures))
        {
        }

        bool GetNextProcedure(Kelvo::SQLEngine::DSIExtIdentifier& out_identifier) override
        {
            return Next(m_procedures, m_nextProcedure, out_identifier);
        }

        bool GetNextTable(Kelvo::SQLEngine::DSIExtIdentifier& out_identifier) override
        {
            return Next(m_tables, m_nextTable, out_identifier);
        }

    private:
        static bool Next(
            const std::vector<Kelvo::SQLEngine::DSIExtIdentifier>& in_list,
            std::size_t& io_next,
            Kelvo::SQLEngine::DSIExtIdentifier& out_identifier)
        {
            // At the end the identifier is left as it was, and the position stays put, so further
            // calls answer false as well.
            if (io_next >= in_list.size())
            {
                return false;
            }
            out_identifier = in_list[io_next++];
            return true;
        }

        std::vector<Kelvo::SQLEngine::DSIExtIdentifier> m_tables;
        std::vector<Kelvo::SQLEngine::DSIExtIdentifier> m_procedures;
        std::size_t m_nextTable = 0;
        std::size_t m_nextProcedure = 0;
    };

    /// The engine's tables source with the table types a test gives.
    class TypedTablesSource : public Kelvo::SQLEngine::DSIExtTablesMetadataSource
    {
    public:
        TypedTablesSource(
            const Kelvo::DSI::DSIMetadataRestrictions& in_restrictions,
            std::unique_ptr<Kelvo::SQLEngine::DSIExtMetadataHelper> in_helper,
            Kelvo::SQLEngine::DSIExtSqlDataEngine* in_engine,
            std::map<std::string, std::u16string> in_types) :
            DSIExtTablesMetadataSource(in_restrictions, std::move(in_helper), in_engine),
            m_types(std::move(in_types))
        {
        }

        bool GetMetadata(std::int32_t in_columnTag, Kelvo::Support::SqlData* io_data, std::int32_t in_offset, std::int32_t in_maxSize) override
        {
            // Only this column is answered from the test's map, looked up by the UTF-8 name of the
            // table the source stands on. at() throws for a table without an entry, so the map has
            // to cover each table of the helper. The other columns come from the base class.
            if (3 == in_columnTag)
            {
                return Kelvo::DSI::DSITypeUtilities::OutputWVarCharStringData(
                    kelvo_wstring(m_types.at(GetCurrentIdentifier().m_name.GetAsUTF8())), io_data, in_offset, in_maxSize);
            }
            return DSIExtTablesMetadataSource::GetMetadata(in_columnTag, io_data, in_offset, in_maxSize);
        }

    private:
        std::map<std::string, std::u16string> m_types;
    };

    /// A procedure with the parameters the test gives and, on request, results of its own.
    class TestProcedure : public Kelvo::SQLEngine::DSIExtProcedure
    {
    public:
        TestProcedure(const char16_t* in_name, std::vector<Kelvo::SQLEngine::DSIExtParameterMetadata> in_parameters,
            const char16_t* in_catalog = u"c", const char16_t* in_schema = u"s") :
            DSIExtProcedure(kelvo_wstring(in_catalog), kelvo_wstring(in_schema), kelvo_wstring(in_name)),
            m_parameters(std::move(in_parameters))
        {
        }

        /// One value a call passed: a default (no value read), or the holder's bytes (none
        /// for NULL), and its folded type index.
        struct PassedValue
        {
            bool m_isDefault = false;
            // Empty both for a defaulted argument and for NULL; m_isDefault tells the two apart.
            std::optional<std::string> m_bytes;
            std::int32_t m_typeIndex = 0;
        };

        /// Records the values of the call, read as a data engine reads them.
        void Execute(Kelvo::SQLEngine::DSIExtProcedureArguments& in_arguments) override
        {
            // Collects the whole call first and appends it at the end, so if reading an argument
            // throws, no half-filled call is left in m_calls.
            std::vector<PassedValue> call;
            for (Kelvo::SQLEngine::DSIExtParameterValue* argument : in_arguments)
            {
                PassedValue passed;
                passed.m_isDefault = argument->IsDefault();
                passed.m_typeIndex = argument->GetTypeIndex();
                // A defaulted argument has no value to read, so Retrieve is not called for it.
                if (!passed.m_isDefault && argument->Retrieve())
                {
                    const Kelvo::Support::SqlData* data = argument->GetRequest().GetSqlData();
                    // The bytes are copied, so the record does not depend on the argument's holder
                    // after the call.
                    passed.m_bytes = std::string(static_cast<const char*>(data->GetBuffer()), data->GetLength());
                }
                call.push_back(passed);
            }
            // A call without arguments adds an empty list, so the size of m_calls is the number of
            // calls.
            m_calls.push_back(std::move(call));
        }

        std::vector<std::vector<PassedValue>> m_calls;

        std::vector<Kelvo::SQLEngine::DSIExtParameterMetadata>* GetParameters() override
        {
            // No parameters are reported as a null pointer, not as an empty vector. Otherwise the
            // caller gets the procedure's own list, and changes made through the pointer last.
            return m_parameters.empty() ? nullptr : &m_parameters;
        }

        // Set by the test when the procedure should produce results. The procedure keeps
        // ownership, and GetResultsImpl lends a plain pointer, null when nothing was set.
        std::unique_ptr<Kelvo::DSI::DSIResults> m_ownResults;

    protected:
        Kelvo::DSI::DSIResults* GetResultsImpl() override
        {
            return m_ownResults.get();
        }

    private:
        std::vector<Kelvo::SQLEngine::DSIExtParameterMetadata> m_parameters;
    };

    /// A catalog-side identifier; nullptr parts are NULL.
    inline Kelvo::SQLEngine::DSIExtIdentifier Ident(const char16_t* in_catalog, const char16_t* in_schema, const char16_t* in_name)
    {
        // A null pointer and an empty text differ: the first gives a default-constructed string,
        // which stands for NULL, the second a string of length 0.
        auto part = [](const char16_t* in_text) { return (nullptr == in_text) ? kelvo_wstring() : kelvo_wstring(in_text); };
        return {part(in_catalog), part(in_schema), part(in_name)};
    }

    /// The engine base with the two operations a driver must add: tables named "known" exist,
    /// and SQLGetTypeInfo answers the rows the test gives.
    /// The engine's one custom scalar function, MYFN: its result type follows the type of its
    /// first argument once the arguments are typed; it expects its arguments as the types
    /// given at construction.
    class TestCustomScalarFunction : public Kelvo::SQLEngine::DSIExtCustomScalarFunction
    {
    public:
        TestCustomScalarFunction(const char16_t* in_name, std::int16_t in_resultType, std::vector<std::int16_t> in_argumentTypes)
            : m_name(in_name), m_result(Kelvo::Support::Testing::MetadataFactory().CreateNewSqlTypeMetadata(in_resultType))
        {
            for (std::int16_t type : in_argumentTypes)
            {
                m_arguments.push_back(Kelvo::Support::Testing::MetadataFactory().CreateNewSqlTypeMetadata(type));
            }
        }

        void GetName(kelvo_wstring& out_name) const override
        {
            out_name = m_name;
        }

        const Kelvo::Support::SqlTypeMetadata* GetResultMetadata() const override
        {
            // The pointer stays good only until UpdateMetadata puts another object in place, so it
            // should be fetched again after an update that answered true.
            return m_result.get();
        }

        std::vector<const Kelvo::Support::SqlTypeMetadata*> GetArgumentMetadata() const override
        {
            std::vector<const Kelvo::Support::SqlTypeMetadata*> types;
            for (const auto& type : m_arguments)
            {
                types.push_back(type.get());
            }
            return types;
        }

        bool UpdateMetadata(const std::vector<const Kelvo::Support::SqlTypeMetadata*>& in_types, bool in_isFirstTime) override
        {
            // Counts each call, also those that change nothing, so a test can tell how often the
            // engine asked.
            ++m_updates;
            m_lastFirstTime = in_isFirstTime;
            // Answers true only when the SQL type really changes, so repeated updates settle.
            // Starting from VARCHAR with an INTEGER argument, the first call changes the result to
            // INTEGER and the second answers false. Only the type code is compared, so a different
            // length alone is not taken over.
            if (in_types.empty() || (in_types[0]->GetSqlType() == m_result->GetSqlType()))
            {
                return false;
            }
            // Cloned, because the argument's metadata belongs to the caller and this object must
            // own its result type.
            m_result = in_types[0]->Clone();
            return true;
        }

        kelvo_wstring m_name;
        std::unique_ptr<Kelvo::Support::SqlTypeMetadata> m_result;
        std::vector<std::unique_ptr<Kelvo::Support::SqlTypeMetadata>> m_arguments;
        int m_updates = 0;
        // Starts as the opposite of what a repeated update passes, so a test can see that a later
        // call came.
        bool m_lastFirstTime = true;
    };

    /// The engine's one custom aggregate, MYAGG, typed DOUBLE until its argument says otherwise.
    class TestCustomAggregate : public Kelvo::SQLEngine::DSIExtCustomAggregateFunction
    {
    public:
        TestCustomAggregate(const char16_t* in_name, std::int32_t in_setQuantifier)
            : m_name(in_name),
              m_setQuantifier(in_setQuantifier),
              m_result(Kelvo::Support::Testing::MetadataFactory().CreateNewSqlTypeMetadata(SQL_DOUBLE))
        {
        }

        void GetName(kelvo_wstring& out_name) const override
        {
            out_name = m_name;
        }

        const Kelvo::Support::SqlTypeMetadata* GetResultMetadata() const override
        {
            return m_result.get();
        }

        std::int32_t GetSetQuantifier() const override
        {
            return m_setQuantifier;
        }

        bool UpdateMetadata(const std::vector<const Kelvo::Support::SqlTypeMetadata*>& in_types, bool /* in_isFirstTime */) override
        {
            // Anything but exactly one argument leaves the type as it is, so a call without
            // arguments stays DOUBLE. A DOUBLE argument changes nothing either, and the answer is
            // false.
            if ((1 != in_types.size()) || (in_types[0]->GetSqlType() == m_result->GetSqlType()))
            {
                return false;
            }
            // Replaces the object that GetResultMetadata pointed to, so an earlier pointer must
            // not be used after this.
            m_result = in_types[0]->Clone();
            return true;
        }

        kelvo_wstring m_name;
        std::int32_t m_setQuantifier;
        std::unique_ptr<Kelvo::Support::SqlTypeMetadata> m_result;
    };

    /// A native value: it types every untyped value passed to it VARCHAR, unless told to
    /// leave them untyped.
    class TestNativeValue : public Kelvo::SQLEngine::DSIExtNativeValue
    {
    public:
        void UpdateParameterMetadata(std::vector<std::unique_ptr<Kelvo::Support::SqlTypeMetadata>>& io_metadata, bool in_isPrepare) override
        {
            m_lastPrepareFlag = in_isPrepare;
            for (auto& entry : io_metadata)
            {
                // A null entry is a value without a type. Entries that already have one are left
                // alone, so a type known from elsewhere wins over VARCHAR.
                if (!entry && !m_leaveUntyped)
                {
                    entry = Kelvo::Support::Testing::MetadataFactory().CreateNewSqlTypeMetadata(SQL_VARCHAR);
                }
            }
        }

        bool m_leaveUntyped = false;
        bool m_lastPrepareFlag = false;
    };

    /// A native query over rows held in memory: its columns are the specs (the test may
    /// change them between calls), and it types every untyped parameter VARCHAR.
    class TestNativeResultSet : public Kelvo::SQLEngine::DSIExtNativeResultSet
    {
    public:
        explicit TestNativeResultSet(std::vector<TestColumnSpec> in_columns) : m_columns(std::move(in_columns))
        {
        }

        std::unique_ptr<Kelvo::DSI::DSIResultSetColumns> GetColumns(const Kelvo::SQLEngine::AEValueList* /* in_parameters */) override
        {
            // Counted before the refusal below, so refused requests are included.
            ++m_columnRequests;
            if (m_refuseColumns)
            {
                return nullptr;
            }
            // Built anew from m_columns on each call and given to the caller, so a change to the
            // specs shows in the next request but not in columns already handed out.
            auto columns = std::make_unique<Kelvo::DSI::DSIResultSetColumns>(true);
            for (const TestColumnSpec& spec : m_columns)
            {
                auto type = Kelvo::Support::Testing::MetadataFactory().CreateNewSqlTypeMetadata(spec.m_sqlType);
                auto metadata = std::make_unique<Kelvo::DSI::DSIColumnMetadata>();
                metadata->m_name = kelvo_wstring(spec.m_name);
                metadata->m_label = kelvo_wstring(spec.m_name);
                metadata->m_unnamed = false;
                columns->AddColumn(std::make_unique<Kelvo::DSI::DSIResultSetColumn>(std::move(type), std::move(metadata)));
            }
            return columns;
        }

        void UpdateParameterMetadata(std::vector<std::unique_ptr<Kelvo::Support::SqlTypeMetadata>>& io_metadata, bool in_isPrepare) override
        {
            // Keeps the flag of the last call alone; a test that cares about an earlier one has to
            // look between the calls.
            m_lastPrepareFlag = in_isPrepare;
            for (auto& entry : io_metadata)
            {
                if (!entry)
                {
                    entry = Kelvo::Support::Testing::MetadataFactory().CreateNewSqlTypeMetadata(SQL_VARCHAR);
                }
            }
        }

        /// Records the parameter values by name (the holder's bytes, none for NULL) and
        /// answers what m_makeResult makes (null without one).
        Kelvo::Support::SharedPtr<Kelvo::SQLEngine::DSIExtResultSet> Execute(
            std::vector<Kelvo::SQLEngine::DSIExtNamedParameterValue>& io_parameters) override
        {
            std::vector<std::pair<std::string, std::optional<std::string>>> execution;
            for (Kelvo::SQLEngine::DSIExtNamedParameterValue& parameter : io_parameters)
            {
                std::optional<std::string> bytes;
                // When Retrieve answers false, the value is recorded as nullopt, which keeps NULL
                // apart from an empty text.
                if (parameter.Retrieve())
                {
                    const Kelvo::Support::SqlData* data = parameter.GetRequest().GetSqlData();
                    bytes = std::string(static_cast<const char*>(data->GetBuffer()), data->GetLength());
                }
                execution.emplace_back(parameter.GetName().GetAsUTF8(), std::move(bytes));
            }
            // Recorded before the result is made, so the parameters can be checked even when
            // m_makeResult throws or answers nothing.
            m_executions.push_back(std::move(execution));
            return m_makeResult ? m_makeResult() : Kelvo::Support::SharedPtr<Kelvo::SQLEngine::DSIExtResultSet>();
        }

        /// Converts to m_conversionTypes (0: the column needs none) when there are any;
        /// m_targetCount, when set, is the number of targets it answers instead.
        bool NeedsConversion(
            const std::vector<const Kelvo::Support::SqlTypeMetadata*>& in_expected,
            std::vector<std::unique_ptr<Kelvo::Support::SqlTypeMetadata>>& io_targets) override
        {
            // Replaced on each call, and before the early return below, so the expected types are
            // available even when no conversion is wanted.
            m_expectedTypes.clear();
            for (const Kelvo::Support::SqlTypeMetadata* type : in_expected)
            {
                m_expectedTypes.push_back(type->GetSqlType());
            }
            if (m_conversionTypes.empty())
            {
                return false;
            }
            // Stops at the shorter list. With conversion types {0, SQL_INTEGER}, target 0 stays as
            // it came in and target 1 becomes INTEGER; further targets are untouched.
            for (std::size_t i = 0; (i < m_conversionTypes.size()) && (i < io_targets.size()); ++i)
            {
                if (0 != m_conversionTypes[i])
                {
                    io_targets[i] = Kelvo::Support::Testing::MetadataFactory().CreateNewSqlTypeMetadata(m_conversionTypes[i]);
                }
            }
            if (m_targetCount)
            {
                // Done after the types are filled in, so a smaller count cuts targets off and a
                // larger one adds null entries. That lets a test answer a number of targets that
                // does not fit the columns.
                io_targets.resize(*m_targetCount);
            }
            // True as soon as there are conversion types, even if each of them is 0 and no target
            // was changed.
            return true;
        }

        std::uint32_t GetBookmarkSize() override
        {
            return m_bookmarkSize;
        }

        std::vector<TestColumnSpec> m_columns;
        /// The rows the query produces, one text per column.
        std::vector<std::vector<std::string>> m_rows;
        bool m_refuseColumns = false;
        // Starts true, unlike the flag of TestNativeValue, so a call made outside prepare is
        // visible as a change.
        bool m_lastPrepareFlag = true;
        int m_columnRequests = 0;
        // One element per execution, holding the parameters as pairs of name and value in the
        // order they were passed.
        std::vector<std::vector<std::pair<std::string, std::optional<std::string>>>> m_executions;
        std::function<Kelvo::Support::SharedPtr<Kelvo::SQLEngine::DSIExtResultSet>()> m_makeResult;
        std::uint32_t m_bookmarkSize = 0;
        std::vector<std::int16_t> m_conversionTypes;
        std::optional<std::size_t> m_targetCount;
        /// The SQL types NeedsConversion was last asked about.
        std::vector<std::int16_t> m_expectedTypes;
    };

    // Answers each engine request from a public map or hook. Where nothing was set up, it either
    // answers null, which stands for an object that does not exist, or falls back to the engine
    // base, so a test fills in only the parts it is about.
    class TestSqlEngine : public Kelvo::SQLEngine::DSIExtSqlDataEngine
    {
    public:
        TestSqlEngine(Kelvo::DSI::IStatement* in_statement, std::vector<Row> in_typeInfoRows) :
            DSIExtSqlDataEngine(in_statement, true),
            m_typeInfoRows(std::move(in_typeInfoRows))
        {
        }

        using Kelvo::SQLEngine::DSIExtSqlDataEngine::TakeParseTree;

        /// Runs first in CreateQueryExecutor, when set.
        std::function<void(TestSqlEngine&)> m_onCreateQueryExecutor;

        std::unique_ptr<Kelvo::DSI::IQueryExecutor> CreateQueryExecutor(
            std::unique_ptr<Kelvo::SQLEngine::AEStatements> in_statements) override
        {
            if (m_onCreateQueryExecutor)
            {
                // Runs while the engine has not yet seen the statements, so the hook can still
                // change engine state that the executor will be built from.
                m_onCreateQueryExecutor(*this);
            }
            return Kelvo::SQLEngine::DSIExtSqlDataEngine::CreateQueryExecutor(std::move(in_statements));
        }

        std::unique_ptr<Kelvo::DSI::DSIMetadataSource> MakeNewMetadataTable(
            std::int32_t in_tableId,
            const Kelvo::DSI::DSIMetadataRestrictions& in_restrictions,
            std::vector<std::unique_ptr<Kelvo::DSI::DSIMetadataFilter>>& /* in_filters */,
            const kelvo_wstring& /* in_escapeChar */,
            const kelvo_wstring& /* in_identifierQuoteChar */,
            bool /* in_filterAsIdentifier */) override
        {
            // Table 0 is answered only when the test gave table types. Otherwise the request goes
            // on to the check below and gets null, like each table but 13.
            if ((0 == in_tableId) && !m_tableTypes.empty())
            {
                // The helper is built from the table list directly, so m_hasHelper plays no part
                // here, but SetHelper is still how the list gets filled. The types must cover each
                // listed table, or reading the type column throws.
                return std::make_unique<TypedTablesSource>(
                    in_restrictions, std::make_unique<TestMetadataHelper>(m_helperTables), this, m_tableTypes);
            }
            if (13 != in_tableId)
            {
                return nullptr;
            }
            // Counts the sources made, so a test can see whether the type information was asked
            // for again.
            ++m_typeInfoRequests;
            return std::make_unique<ScriptedMetadataSource>(in_restrictions, m_typeInfoRows, &m_sourceLog);
        }

        Kelvo::Support::SharedPtr<Kelvo::SQLEngine::DSIExtResultSet> OpenTable(
            const kelvo_wstring& in_catalogName,
            const kelvo_wstring& in_schemaName,
            const kelvo_wstring& in_tableName,
            std::int32_t /* in_openType */) override
        {
            // Counts each request, including those for tables that do not exist.
            ++m_opens;
            // Tables are looked up by name alone, without the catalog and the schema. Makers come
            // first, then the fixed name, then m_tables, so a maker can replace "known", while an
            // entry for "known" in m_tables would not be reached.
            const auto made = m_tableMakers.find(in_tableName.GetAsUTF8());
            if (m_tableMakers.end() != made)
            {
                return made->second();
            }
            if (kelvo_wstring(u"known") == in_tableName)
            {
                // This table has no columns and no rows; it is good for checking that a name
                // resolves, not for reading.
                return Kelvo::Support::SharedPtr<Kelvo::SQLEngine::DSIExtResultSet>(new EngineTestTable());
            }
            const auto found = m_tables.find(in_tableName.GetAsUTF8());
            if (m_tables.end() != found)
            {
                // A new table for each request, so positions and counters are not shared between
                // two openings of one name. Its rows come from the setup below, which runs for
                // each opening.
                Kelvo::Support::SharedPtr<EngineTestTable> table(
                    new EngineTestTable(GetStatement()->GetParentConnection()->GetSqlTypeMetadataFactory(), found->second));
                // The table knows itself by the names it was opened with, as a real one does.
                table->m_catalogName = in_catalogName.GetAsPlatformWString();
                table->m_schemaName = in_schemaName.GetAsPlatformWString();
                table->m_tableName = in_tableName.GetAsPlatformWString();
                const auto setup = m_tableSetups.find(found->first);
                if (m_tableSetups.end() != setup)
                {
                    // Runs after the columns and names are in place, because indexes need the
                    // columns; a setup may also change the names.
                    setup->second(*table);
                }
                // Builds a second pointer from the raw one, which works because the count is kept
                // with the object. The table lives on when the local pointer goes.
                return Kelvo::Support::SharedPtr<Kelvo::SQLEngine::DSIExtResultSet>(table.Get());
            }
            return Kelvo::Support::SharedPtr<Kelvo::SQLEngine::DSIExtResultSet>();
        }

        /// The procedures the test made, by name; others are absent.
        Kelvo::Support::SharedPtr<Kelvo::SQLEngine::DSIExtProcedure> OpenProcedure(
            const kelvo_wstring& /* in_catalogName */,
            const kelvo_wstring& /* in_schemaName */,
            const kelvo_wstring& in_procedureName) override
        {
            // Looked up by name alone, whatever the catalog and schema. The stored function runs
            // for each opening, so a test that wants to read m_calls afterwards lets it return a
            // procedure that the test also holds.
            const auto found = m_procedures.find(in_procedureName.GetAsUTF8());
            if (m_procedures.end() == found)
            {
                return Kelvo::Support::SharedPtr<Kelvo::SQLEngine::DSIExtProcedure>();
            }
            return found->second();
        }

        std::map<std::string, std::function<Kelvo::Support::SharedPtr<Kelvo::SQLEngine::DSIExtProcedure>()>> m_procedures;

        /// MYFN, expecting one INTEGER argument and answering VARCHAR until typed.
        Kelvo::Support::SharedPtr<Kelvo::SQLEngine::DSIExtCustomScalarFunction> OpenScalarFunction(
            const kelvo_wstring& in_name,
            std::size_t /* in_argumentCount */) override
        {
            // Other names are unknown unless the test listed them. A function found under an extra
            // name still reports MYFN as its own name.
            if ((kelvo_wstring(u"MYFN") != in_name) &&
                (m_extraScalarFunctions.end() == std::find(m_extraScalarFunctions.begin(), m_extraScalarFunctions.end(), in_name.GetAsUTF8())))
            {
                return nullptr;
            }
            // A new object each time, so the changed result type and the update count belong to
            // one use of the function in a statement.
            return Kelvo::Support::SharedPtr<Kelvo::SQLEngine::DSIExtCustomScalarFunction>(
                new TestCustomScalarFunction(u"MYFN", SQL_VARCHAR, {SQL_INTEGER}));
        }

        /// MYAGG with the quantifier asked for.
        Kelvo::Support::SharedPtr<Kelvo::SQLEngine::DSIExtCustomAggregateFunction> OpenAggregateFunction(
            const kelvo_wstring& in_name,
            std::int32_t in_setQuantifier,
            std::size_t /* in_argumentCount */) override
        {
            // Other names answer null, so to the engine they are not aggregates of this driver.
            if (kelvo_wstring(u"MYAGG") != in_name)
            {
                return nullptr;
            }
            return Kelvo::Support::SharedPtr<Kelvo::SQLEngine::DSIExtCustomAggregateFunction>(new TestCustomAggregate(u"MYAGG", in_setQuantifier));
        }

        /// The native query the test set up, for any text.
        Kelvo::Support::SharedPtr<Kelvo::SQLEngine::DSIExtNativeResultSet> CreateNativeResultSet(
            const kelvo_wstring& in_nativeSql,
            const std::vector<kelvo_wstring>& in_parameterNames) override
        {
            // Kept before the check below, so the text and names can be read even when the request
            // goes to the base class.
            m_lastNativeSql = in_nativeSql;
            m_lastNativeParameterNames = in_parameterNames;
            if (m_nativeResultSet.IsNull())
            {
                return DSIExtSqlDataEngine::CreateNativeResultSet(in_nativeSql, in_parameterNames);
            }
            // The same object for each request, so its executions and counters add up over several
            // statements until the test replaces it.
            return Kelvo::Support::SharedPtr<Kelvo::SQLEngine::DSIExtNativeResultSet>(m_nativeResultSet.Get());
        }

        /// The native value the test set up, for any text.
        Kelvo::Support::SharedPtr<Kelvo::SQLEngine::DSIExtNativeValue> CreateNativeValueExpression(
            const kelvo_wstring& in_nativeExpression,
            const std::vector<kelvo_wstring>& in_parameterNames) override
        {
            // Written to the same two fields as a native query, so after both kinds of request the
            // later one is what a test sees.
            m_lastNativeSql = in_nativeExpression;
            m_lastNativeParameterNames = in_parameterNames;
            if (m_nativeValue.IsNull())
            {
                return DSIExtSqlDataEngine::CreateNativeValueExpression(in_nativeExpression, in_parameterNames);
            }
            return Kelvo::Support::SharedPtr<Kelvo::SQLEngine::DSIExtNativeValue>(m_nativeValue.Get());
        }

        /// Names (as written) that MYFN also answers to.
        std::vector<std::string> m_extraScalarFunctions;
        Kelvo::Support::SharedPtr<TestNativeValue> m_nativeValue;
        Kelvo::Support::SharedPtr<TestNativeResultSet> m_nativeResultSet;
        kelvo_wstring m_lastNativeSql;
        std::vector<kelvo_wstring> m_lastNativeParameterNames;

        /// A helper over the listed tables and procedures, when the test set one.
        std::unique_ptr<Kelvo::SQLEngine::DSIExtMetadataHelper> CreateMetadataHelper() override
        {
            // A helper is made only after SetHelper. Calling that with empty lists still makes
            // one, which tells an engine with nothing to list from an engine that cannot list.
            if (!m_hasHelper)
            {
                return nullptr;
            }
            // Each helper gets the lists from the start, so a second walk of the catalog sees all
            // the tables again.
            return std::make_unique<TestMetadataHelper>(m_helperTables, m_helperProcedures);
        }

        /// Lists tables (and procedures) through the helper.
        void SetHelper(
            std::vector<Kelvo::SQLEngine::DSIExtIdentifier> in_tables,
            std::vector<Kelvo::SQLEngine::DSIExtIdentifier> in_procedures = {})
        {
            m_hasHelper = true;
            m_helperTables = std::move(in_tables);
            m_helperProcedures = std::move(in_procedures);
        }

        /// Table types by table name; when set, SQLTables reports them.
        std::map<std::string, std::u16string> m_tableTypes;

        /// What each opened table of the name gets after construction (indexes, row count).
        std::map<std::string, std::function<void(EngineTestTable&)>> m_tableSetups;

        /// Tables of the name made by the test itself (writable ones, say); looked at first.
        std::map<std::string, std::function<Kelvo::Support::SharedPtr<Kelvo::SQLEngine::DSIExtResultSet>()>> m_tableMakers;

        /// The columns of the tables OpenTable finds, by name.
        std::map<std::string, std::vector<TestColumnSpec>> m_tables;
        int m_opens = 0;

        void OnStartExecution(Kelvo::SQLEngine::DSIExtExecutionContext*) override
        {
            // Counted apart from the ends, so a test can check that each started execution was
            // finished, also after a failure.
            ++m_executionStarts;
        }

        void OnFinishExecution() override
        {
            ++m_executionEnds;
        }

        using DSIExtSqlDataEngine::LogTreeBeforeOptimization;

        /// Makes the pass-down handler factory of each executor when set (none otherwise, as
        /// in the base).
        std::function<std::unique_ptr<Kelvo::SQLEngine::PassdownHandlerFactory>()> m_passdownFactoryMaker;

        std::unique_ptr<Kelvo::SQLEngine::PassdownHandlerFactory> MakePassdownHandlerFactory() override
        {
            return m_passdownFactoryMaker ? m_passdownFactoryMaker() : DSIExtSqlDataEngine::MakePassdownHandlerFactory();
        }

        /// Makes the engine's behaviour provider when set (tests that replace a handler).
        std::function<std::unique_ptr<Kelvo::SQLEngine::DSIExtCustomBehaviorProvider>(Kelvo::DSI::IConnection*)> m_providerMaker;

        std::unique_ptr<Kelvo::SQLEngine::DSIExtCustomBehaviorProvider> CreateCustomBehaviorProvider() override
        {
            if (m_providerMaker)
            {
                // The hook gets the connection of the engine's own statement, as a provider is
                // made per connection and not per engine.
                return m_providerMaker(GetStatement()->GetParentConnection());
            }
            return DSIExtSqlDataEngine::CreateCustomBehaviorProvider();
        }

        /// Answers whether a provider is reusable when set (the base's answer otherwise).
        std::function<bool(const Kelvo::SQLEngine::DSIExtCustomBehaviorProvider&)> m_providerReusable;

        bool IsCustomBehaviorProviderReusable(const Kelvo::SQLEngine::DSIExtCustomBehaviorProvider& in_provider) const override
        {
            return m_providerReusable ? m_providerReusable(in_provider)
                                      : DSIExtSqlDataEngine::IsCustomBehaviorProviderReusable(in_provider);
        }

        int m_typeInfoRequests = 0;
        int m_executionStarts = 0;
        int m_executionEnds = 0;
        SourceLog m_sourceLog;

    private:
        std::vector<Row> m_typeInfoRows;
        // Kept apart from the lists because empty lists are a valid setup.
        bool m_hasHelper = false;
        std::vector<Kelvo::SQLEngine::DSIExtIdentifier> m_helperTables;
        std::vector<Kelvo::SQLEngine::DSIExtIdentifier> m_helperProcedures;
    };

    /// A statement root of the kind the result factory below serves.
    class TestAEStatement : public Kelvo::SQLEngine::AETerminalExprT<Kelvo::SQLEngine::AEStatement>
    {
    public:
        void AcceptVisitor(Kelvo::SQLEngine::AENodeVisitor& in_visitor) override
        {
            // The visitor has no call of its own for this test class, so the general one is used.
            // As a terminal node it has no children to walk.
            in_visitor.DefaultVisit(this);
        }

        Kelvo::SQLEngine::AENode* Clone() const override
        {
            return new TestAEStatement(*this);
        }

        // The node passes for an INSERT, so code that goes by the node kind treats it as a
        // statement that changes rows and yields a count.
        AE_NODE_KIND_IS(Kelvo::SQLEngine::AE_NT_STMT_INSERT)

        Kelvo::Support::kelvo_wstring GetLogString() const override
        {
            // The text follows from the node kind, so it reads like that of an INSERT statement.
            return Kelvo::Support::kelvo_wstring(Kelvo::SQLEngine::AEGetNodeLogText(GetNodeType()));
        }

        const Kelvo::DSI::DynamicFunction* GetExecutedSQLInfo() const override
        {
            return &Kelvo::DSI::DynamicFunction::GetEmpty();
        }
    };

    /// One parameter of one set: its number, whether its value is pushed at execution, the
    /// value's bytes and type, and the default-value marker.
    class TestParameterSource : public Kelvo::DSI::IParameterSource
    {
    public:
        TestParameterSource(std::uint16_t in_number, bool in_isPushed) : m_number(in_number), m_isPushed(in_isPushed)
        {
        }

        /// The next piece of a pushed value.
        void SetPiece(std::int16_t in_sqlType, const std::string& in_bytes)
        {
            // Replaces the former piece instead of adding to it: one source object serves all the
            // pieces, and the executor has to collect them. Setting "ab" and then "cd" leaves just
            // "cd" here. A piece also ends the default-value state.
            m_sqlType = in_sqlType;
            m_bytes = in_bytes;
            m_isDefault = false;
        }

        void SetDefault()
        {
            // The type and bytes stay as they were; readers have to ask IsInputDefaultValue before
            // they use the data.
            m_isDefault = true;
        }

        std::int32_t GetIntervalPrecision() override { return 0; }
        // The size of the current piece in bytes, not of the whole pushed value.
        std::uint64_t GetLength() override { return m_bytes.size(); }
        const kelvo_wstring& GetName() override { return m_name; }
        std::int32_t GetNumPrecRadix() override { return 0; }
        std::int64_t GetOctetLength() override { return static_cast<std::int64_t>(m_bytes.size()); }
        Kelvo::DSI::ParameterType GetParameterType() override { return m_parameterType; }
        std::int16_t GetPrecision() override { return 0; }
        std::int16_t GetScale() override { return 0; }
        Kelvo::Support::EncodingType GetEncoding() override { return Kelvo::Support::ENC_UTF8; }
        std::int16_t GetSQLType() override { return m_sqlType; }
        std::int16_t GetCustomTypeCode() override { return 0; }
        // A fixed answer: SetNullable does not change it but stores its argument in m_nullable,
        // where a test can read what the engine set.
        Kelvo::DSI::Nullability IsNullable() override { return Kelvo::DSI::NULLABILITY_NULLABLE; }
        bool IsUnsigned() override { return false; }
        std::uint16_t GetParameterNumber() override { return m_number; }
        bool IsCaseSensitive() override { return true; }
        // Follows from the name: a parameter is unnamed as long as its name is NULL.
        bool IsUnnamed() override { return m_name.IsNull(); }
        // Null until SetMetadata was called; the source keeps ownership.
        Kelvo::Support::SqlTypeMetadata* GetMetadata() override { return m_metadata.get(); }
        Kelvo::Support::AttributeData* GetCustomField(std::int32_t) override { return nullptr; }
        bool IsMetadataSetByApplication() override { return m_isMetadataSetByApplication; }
        void SetCaseSensitive(bool) override {}
        void SetIntervalPrecision(std::int32_t) override {}
        // Taken without effect, since GetLength always follows the bytes. The other empty setters
        // likewise leave the fixed answers as they are.
        void SetLength(std::uint64_t) override {}
        void SetName(const kelvo_wstring& in_name) override { m_name = in_name; }
        void SetParameterType(Kelvo::DSI::ParameterType in_type) override { m_parameterType = in_type; }
        void SetPrecision(std::int16_t) override {}
        void SetScale(std::int16_t) override {}
        void SetEncoding(Kelvo::Support::EncodingType) override {}
        void SetNullable(Kelvo::DSI::Nullability in_nullable) override { m_nullable = in_nullable; }
        void SetSQLType(std::int16_t in_sqlType) override { m_sqlType = in_sqlType; }
        void SetUnnamed(bool in_isUnnamed) override
        {
            // Only dropping the name is possible here; false does nothing, and a parameter becomes
            // named through SetName.
            if (in_isUnnamed)
            {
                m_name = kelvo_wstring();
            }
        }
        void SetMetadata(std::unique_ptr<Kelvo::Support::SqlTypeMetadata> in_metadata) override
        {
            m_metadata = std::move(in_metadata);
        }
        void SetUnsigned(bool) override {}
        Kelvo::Support::SqlData* GetSqlDataForOutput() override { return nullptr; }
        bool IsPushedValue() override { return m_isPushed; }
        bool IsNull() override { return false; }
        bool IsInputDefaultValue() override { return m_isDefault; }
        const void* GetInputData(std::uint32_t& out_length) override
        {
            out_length = static_cast<std::uint32_t>(m_bytes.size());
            // Points into m_bytes, so the data is good only until the next SetPiece. A reader that
            // needs it longer has to copy it.
            return m_bytes.data();
        }
        Kelvo::Support::SqlData* GetInputSqlData() override { return nullptr; }
        void SetCustomField(std::int32_t, std::unique_ptr<Kelvo::Support::AttributeData>) override {}

        Kelvo::DSI::ParameterType m_parameterType = Kelvo::DSI::PARAMETER_TYPE_INPUT;
        Kelvo::DSI::Nullability m_nullable = Kelvo::DSI::NULLABILITY_UNKNOWN;
        bool m_isMetadataSetByApplication = false;

    private:
        std::uint16_t m_number;
        bool m_isPushed;
        bool m_isDefault = false;
        // The same type code as the metadata that EngineFixture gives to the parameters it
        // registers.
        std::int16_t m_sqlType = 12;
        std::string m_bytes;
        kelvo_wstring m_name;
        std::unique_ptr<Kelvo::Support::SqlTypeMetadata> m_metadata;
    };

    /// The parameters of every set (one set object, as the ODBC layer reuses its own).
    class TestParameterSet : public Kelvo::DSI::IParameterSet
    {
    public:
        void GetParameters(std::vector<Kelvo::DSI::IParameterSource*>& out_parameters) override
        {
            out_parameters = m_parameters;
        }

        std::uint16_t GetParameterCount() override
        {
            return static_cast<std::uint16_t>(m_parameters.size());
        }

        // The set does not own the sources; the test keeps them alive while an executor uses the
        // set.
        std::vector<Kelvo::DSI::IParameterSource*> m_parameters;
    };

    /// Walks a number of sets over one parameter set object.
    class TestParamSetIter : public Kelvo::DSI::IParameterSetIter
    {
    public:
        TestParamSetIter(std::uint32_t in_count, TestParameterSet* in_set) : m_count(in_count), m_set(in_set)
        {
        }

        bool Next() override
        {
            // The iterator starts before the first set, at number 0. With a count of 3 the calls
            // reach 1, 2 and 3 and then answer false, and the current number stays 3.
            if (m_current >= m_count)
            {
                return false;
            }
            ++m_current;
            return true;
        }

        Kelvo::DSI::IParameterSet* GetParameterSet() override
        {
            // The same object for each set, so code that keeps the pointer sees the values of the
            // current set and not those of an earlier one.
            return m_set;
        }

        std::uint32_t GetCurrentParameterSetNumber() override
        {
            return m_current;
        }

        std::uint32_t GetParameterSetCount() override
        {
            return m_count;
        }

        bool IsEmpty() override
        {
            // Asks whether there are parameters, not whether there are sets: three sets without
            // parameters count as empty, and so does a missing set object.
            return (nullptr == m_set) || m_set->m_parameters.empty();
        }

    private:
        std::uint32_t m_count;
        std::uint32_t m_current = 0;
        TestParameterSet* m_set;
    };

    /// Status per set; as the ODBC layer's, a success report leaves a recorded warning or
    /// error in place.
    class TestStatusSet : public Kelvo::DSI::IParameterSetStatusSet
    {
    public:
        explicit TestStatusSet(std::uint32_t in_count) : m_statuses(in_count, Kelvo::DSI::PARAM_SET_UNUSED)
        {
        }

        Kelvo::DSI::ParameterSetStatus GetStatus(std::uint32_t in_index) override
        {
            // Set numbers start at 1, the vector at 0. Number 0 wraps to the largest value, and
            // at() throws for it.
            return m_statuses.at(in_index - 1);
        }

        void SetStatus(std::uint32_t in_index, Kelvo::DSI::ParameterSetStatus in_status) override
        {
            Kelvo::DSI::ParameterSetStatus& status = m_statuses.at(in_index - 1);
            // Only a plain success gives way to what is stored. After an error, a success report
            // changes nothing, while after a success an error is stored, and a warning replaces an
            // error.
            const bool keep = (Kelvo::DSI::PARAM_SET_SUCCESS == in_status) &&
                ((Kelvo::DSI::PARAM_SET_ERROR == status) || (Kelvo::DSI::PARAM_SET_SUCCESS_WITH_INFO == status));
            if (!keep)
            {
                status = in_status;
            }
        }

        std::uint32_t GetStatusSetCount() override
        {
            return static_cast<std::uint32_t>(m_statuses.size());
        }

        bool IsEmpty() override
        {
            return m_statuses.empty();
        }

        std::vector<Kelvo::DSI::ParameterSetStatus> m_statuses;
    };

    /// A gate one set waits at until the test opens it.
    class SetGate
    {
    public:
        void ArriveAndWait()
        {
            // Both flags are read and written under the one mutex. That also makes what the
            // arriving thread wrote before visible to the thread that WaitForArrival releases.
            std::unique_lock<std::mutex> lock(m_mutex);
            m_arrived = true;
            // Wakes all waiters, because the test and the waiting set share one condition variable
            // and each checks its own flag.
            m_changed.notify_all();
            // The wait releases the mutex, so the test can call Open meanwhile. If the gate is
            // already open, the call returns at once; the condition also guards against waking
            // without cause.
            m_changed.wait(lock, [this] { return m_open; });
        }

        void WaitForArrival()
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            // Returns at once when the set arrived earlier, so it does not matter which thread
            // comes first.
            m_changed.wait(lock, [this] { return m_arrived; });
        }

        void Open()
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            // The gate stays open for good, as nothing clears the flags. A second stop needs
            // another gate.
            m_open = true;
            m_changed.notify_all();
        }

    private:
        std::mutex m_mutex;
        std::condition_variable m_changed;
        bool m_arrived = false;
        bool m_open = false;
    };

    /// What the test result factory does and saw.
    struct FactoryScript
    {
        // Sets are numbered from 1, so 0 means that no set fails; the same holds for m_gateSet.
        std::uint32_t m_failingSet = 0;
        std::uint32_t m_gateSet = 0;
        // A gate holds a mutex and cannot be copied, so the script cannot be either; factories and
        // executions refer to the test's own one.
        SetGate m_gate;
        // The sets in the order they ran, including a failing one but not one canceled at the
        // gate. No lock guards the records, so read them after the execution has ended or while
        // the set is held at the gate.
        std::vector<std::uint32_t> m_executedSets;
        /// Per executed set: parameter number to the pushed bytes it received.
        std::vector<std::map<std::uint16_t, std::string>> m_pushedValues;
        // The set count passed to the last Execute; earlier ones are overwritten.
        std::uint32_t m_executionSetCount = 0;
        int m_factoriesMade = 0;
    };

    /// The result factory of the tests: one row count per executed set (the set number), a
    /// failure for the chosen set, a gate for another; after the gate the execution checks
    /// the statement's cancel flag, as the engine's loops do.
    class TestResultFactory : public Kelvo::SQLEngine::ETResultFactory
    {
    public:
        class TestExecution : public Execution
        {
        public:
            // Keeps references, so the script and the cancel flag must outlive the execution.
            TestExecution(FactoryScript& io_script, const std::atomic<bool>& in_isCanceled) :
                m_script(io_script),
                m_isCanceled(in_isCanceled)
            {
            }

            void ExecuteCurrentParameterSet(
                std::uint32_t in_paramSet,
                const std::vector<Kelvo::DSI::IParameterSource*>& /* in_inputParameters */,
                const std::vector<Kelvo::DSI::IParameterSource*>& /* in_outputParameters */,
                const Kelvo::SQLEngine::DSIExtParameterChunks* in_pushedData) override
            {
                // The gate comes before anything is recorded. A test waits for the arrival,
                // cancels the statement and opens the gate; the check then throws, and the set
                // appears in none of the records.
                if (in_paramSet == m_script.m_gateSet)
                {
                    m_script.m_gate.ArriveAndWait();
                    Kelvo::SQLEngine::CheckAndThrowIfCanceled(m_isCanceled);
                }
                std::map<std::uint16_t, std::string> values;
                // Without pushed data the map stays empty, but an element is still added below,
                // which keeps m_pushedValues in step with m_executedSets.
                if (nullptr != in_pushedData)
                {
                    for (const auto& [number, chunks] : *in_pushedData)
                    {
                        std::string bytes;
                        for (const Kelvo::SQLEngine::DSIExtParameterChunk& chunk : chunks)
                        {
                            // The chunks are joined in the order they were stored, so "ab" and
                            // "cd" become "abcd". Lengths count bytes, and zero bytes inside a
                            // chunk are kept.
                            bytes.append(reinterpret_cast<const char*>(chunk.m_data.get()), chunk.m_length);
                        }
                        // Also stored when a parameter has no chunks, so an empty text here
                        // differs from a parameter that is missing from the map.
                        values[number] = bytes;
                    }
                }
                m_script.m_executedSets.push_back(in_paramSet);
                m_script.m_pushedValues.push_back(values);
                // Fails only after recording, so a test can see that the failing set was reached
                // and what values it had.
                if (in_paramSet == m_script.m_failingSet)
                {
                    throw Kelvo::Support::ErrorException(
                        Kelvo::Support::DIAG_GENERAL_ERROR, 100, kelvo_wstring(u"TestSetFailed"));
                }
            }

        private:
            FactoryScript& m_script;
            const std::atomic<bool>& m_isCanceled;
        };

        TestResultFactory(FactoryScript& io_script, const std::atomic<bool>& in_isCanceled) :
            m_script(io_script),
            m_isCanceled(in_isCanceled)
        {
            ++m_script.m_factoriesMade;
        }

        Kelvo::DSI::IColumns* GetPrepareMetadata() override
        {
            // Null because the test statement has no result columns to describe at prepare.
            return nullptr;
        }

        std::unique_ptr<Execution> Execute(
            std::uint32_t in_paramSetCount,
            bool /* in_hasDescriptorChanged */,
            Kelvo::SQLEngine::DSIExtExecutionContext& /* in_executionContext */) override
        {
            m_script.m_executionSetCount = in_paramSetCount;
            return std::make_unique<TestExecution>(m_script, m_isCanceled);
        }

        std::vector<Kelvo::DSI::DSIResults::Record> GetResults(
            std::unique_ptr<Execution> in_execution,
            Kelvo::DSI::IParameterSetStatusSet* /* in_paramSetStatusSet */) override
        {
            // A missing execution is reported as a test failure, but the records are still made,
            // since they come from the script and not from the execution.
            EXPECT_TRUE(in_execution);
            std::vector<Kelvo::DSI::DSIResults::Record> records;
            // One row count per recorded set, with the set number as the count: sets 1 and 2 give
            // counts 1 and 2. The list in the script is not cleared between executions, so a later
            // execution under the same script also reports the earlier sets.
            for (const std::uint32_t set : m_script.m_executedSets)
            {
                records.emplace_back(std::make_unique<Kelvo::DSI::DSIRowCountResult>(static_cast<std::int64_t>(set)), set);
            }
            return records;
        }

    private:
        FactoryScript& m_script;
        const std::atomic<bool>& m_isCanceled;
    };

    /// Installs the test result factory for the statements of one test.
    class ScopedResultFactory
    {
    public:
        explicit ScopedResultFactory(FactoryScript& io_script)
        {
            // Set before the creator is installed, because Create dereferences the script as soon
            // as the engine asks for a factory.
            CurrentScript() = &io_script;
            m_previous = Kelvo::SQLEngine::ETResultFactoryHelper::SetCreator(&Create);
        }

        ~ScopedResultFactory()
        {
            // The former creator goes back first and the script is cleared after it, so Create is
            // out of use before its script is gone. The script becomes null and not its former
            // value, so these scopes must not be nested.
            Kelvo::SQLEngine::ETResultFactoryHelper::SetCreator(m_previous);
            CurrentScript() = nullptr;
        }

        // A copy would restore the creator a second time, possibly in the middle of another scope.
        ScopedResultFactory(const ScopedResultFactory&) = delete;
        ScopedResultFactory& operator=(const ScopedResultFactory&) = delete;

    private:
        // The creator is a static function without an object of its own, so it reaches the script
        // through this one pointer, shared by the whole process.
        static FactoryScript*& CurrentScript()
        {
            static FactoryScript* s_script = nullptr;
            return s_script;
        }

        static std::unique_ptr<Kelvo::SQLEngine::ETResultFactory> Create(
            Kelvo::SQLEngine::AEStatement& /* in_statement */,
            const Kelvo::Support::SharedPtr<Kelvo::SQLEngine::DSIExtExecutorContext>& in_executorContext)
        {
            // The factory keeps a reference to the flag in the executor context, so a cancel that
            // comes later is seen, and the context has to outlive the factory.
            return std::make_unique<TestResultFactory>(*CurrentScript(), in_executorContext->GetCancelFlag());
        }

        Kelvo::SQLEngine::ETResultFactoryHelper::Creator m_previous = nullptr;
    };

    /// A statement with the typed-data services installed, a test engine over it and the
    /// dynamic parameters the tests register.
    class EngineFixture : public CatalogFixture
    {
    protected:
        EngineFixture()
        {
            Kelvo::Support::Testing::InstallTypedDataServices();
            // Warnings posted on the statement end up in the listener, where a test can read them.
            m_statement->RegisterWarningListener(&m_statementListener);
        }

        ~EngineFixture() override
        {
            // Executors and engines before the statement they belong to.
            m_executor.reset();
            m_engine.reset();
        }

        TestSqlEngine& Engine(std::vector<Row> in_typeInfoRows = {})
        {
            // Made on the first call and kept. Type rows passed later are ignored, so a test that
            // needs them must pass them before any helper here, such as SetEngineProperty or
            // AddParameter, creates the engine without them.
            if (!m_engine)
            {
                m_engine = std::make_unique<TestSqlEngine>(m_statement.get(), std::move(in_typeInfoRows));
            }
            return *m_engine;
        }

        void SetEngineProperty(std::int32_t in_key, const char16_t* in_value)
        {
            Engine().SetProperty(in_key, Kelvo::Support::AttributeData::MakeNewWStringAttributeData(kelvo_wstring(in_value)));
        }

        void SetConnectionProperty(std::int32_t in_key, std::unique_ptr<Kelvo::Support::AttributeData> in_value)
        {
            // Does not touch the engine, so a property can be set before the engine is made and is
            // there when it first looks.
            m_connection->SetProperty(in_key, std::move(in_value));
        }

        /// Registers a dynamic parameter (kept by the fixture) in the engine's context.
        Kelvo::SQLEngine::AEParameter& AddParameter(std::uint16_t in_number, bool in_hasDefault = false)
        {
            // The second argument is false for an ordinary parameter. It is true in
            // AddDefaultedParameter, whose parameter itself stands for a default, whereas
            // in_hasDefault only records that a default exists.
            Kelvo::Support::SharedPtr<Kelvo::SQLEngine::AEParameter> parameter(
                new Kelvo::SQLEngine::AEParameter(in_number, false, Engine().GetContext().Get()));
            parameter->SetHasDefaultValue(in_hasDefault);
            parameter->SetMetadata(m_connection->GetSqlTypeMetadataFactory()->CreateNewSqlTypeMetadata(12));
            Engine().GetContext()->RegisterParameter(parameter.Get());
            // Keeps a counted pointer, so the returned reference stays good until the fixture is
            // destroyed.
            m_parameters.push_back(parameter);
            return *parameter;
        }

        /// A parameter that stands for a procedure parameter's default value.
        Kelvo::SQLEngine::AEParameter& AddDefaultedParameter(std::uint16_t in_number)
        {
            Kelvo::Support::SharedPtr<Kelvo::SQLEngine::AEParameter> parameter(
                new Kelvo::SQLEngine::AEParameter(in_number, true, Engine().GetContext().Get()));
            parameter->SetMetadata(m_connection->GetSqlTypeMetadataFactory()->CreateNewSqlTypeMetadata(12));
            Engine().GetContext()->RegisterParameter(parameter.Get());
            m_parameters.push_back(parameter);
            return *parameter;
        }

        /// The executor of one test statement (the context must exist: AddParameter or
        /// Engine().GetContext()).
        Kelvo::SQLEngine::DSIExtQueryExecutor& MakeExecutor()
        {
            // Called for its effect: it makes sure that the context exists before the executor is
            // built from it.
            Engine().GetContext();
            auto statements = std::make_unique<Kelvo::SQLEngine::AEStatements>();
            statements->AddStatement(std::make_unique<TestAEStatement>());
            // Goes through the engine's override, so m_onCreateQueryExecutor runs here as well
            // when a test set it.
            std::unique_ptr<Kelvo::DSI::IQueryExecutor> executor = Engine().CreateQueryExecutor(std::move(statements));
            // The cast is not checked at run time; it relies on the engine base building a
            // DSIExtQueryExecutor. A second call destroys the former executor, and a reference
            // from the first call must not be used after that.
            m_executor.reset(static_cast<Kelvo::SQLEngine::DSIExtQueryExecutor*>(executor.release()));
            return *m_executor;
        }

        Kelvo::Support::Testing::RecordingWarningListener m_statementListener;
        std::vector<Kelvo::Support::SharedPtr<Kelvo::SQLEngine::AEParameter>> m_parameters;
        std::unique_ptr<TestSqlEngine> m_engine;
        std::unique_ptr<Kelvo::SQLEngine::DSIExtQueryExecutor> m_executor;
    };
}
