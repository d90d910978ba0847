/*
 * Checks the path from sought values to table rows: a data source holds one value, a seek
 * condition generator turns sources into a condition, ETIndex seeks with it, and bookmark sources
 * feed the resulting row positions to ETIndexedTable. The fixture supplies an in-memory table and
 * sorted indexes whose log records seeks, rewinds and closes, so tests check both the rows and how
 * often the index was touched. Sources and generators cache their result, so changing a value
 * takes effect only after its source is invalidated and the operator is reset. Tests keep raw
 * pointers to objects they have moved into an operator, which are valid while that operator lives.
 */
#include <gtest/gtest.h>

#include <sqlext.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "../../../DSIExt/DSIExtTestSupport.h"
#include "../../../../DSI/MemoryTestSupport.h"
#include "../../TemporaryTable/SortTestSupport.h"
#include "../ETreeTestSupport.h"
#include "DSI/MemoryManager.h"
#include "DSI/DSIDirection.h"
#include "SQLEngine/Common/SEInvalidArgumentException.h"
#include "SQLEngine/Common/SEInvalidOperationException.h"
#include "SQLEngine/Executor/ETree/ETNodeVisitor.h"
#include "SQLEngine/Executor/ETree/ETTreeLog.h"
#include "SQLEngine/Executor/ETree/Relational/ETBookmarkSource.h"
#include "SQLEngine/Executor/ETree/Relational/ETIndex.h"
#include "SQLEngine/Executor/ETree/Relational/ETIndexedTable.h"
#include "SQLEngine/Executor/ETree/Relational/ETSeekConditionDataSource.h"
#include "SQLEngine/Executor/ETree/Relational/ETSeekConditionGenerator.h"
#include "Support/SingletonWrapperT.h"
#include "Support/TypedDataWrapper/SqlConverterFactory.h"
#include "Support/TypedDataWrapper/SqlData.h"

namespace ETIndexTesting
{
    using namespace Kelvo;
    using namespace Kelvo::SQLEngine;
    using namespace Kelvo::SQLEngine::ETTesting;
    using KelvoTest::EngineTestTable;
    using KelvoTest::SortedTestIndex;
    using KeyBytes = std::optional<std::string>;

    // Gives the value's bytes in memory layout. The type of the argument fixes the length, so it
    // must be the column's own type: Key<std::int16_t>(3) is two bytes for a SMALLINT, while
    // Key(2.5) is eight bytes for a DOUBLE.
    template <typename T>
    std::string Key(T in_value)
    {
        return std::string(reinterpret_cast<const char*>(&in_value), sizeof(T));
    }

    // Gives the text's bytes without a terminator, so u"ab" becomes four bytes and u"" an empty
    // string, which is a value distinct from a NULL key.
    std::string WKey(const std::u16string& in_text)
    {
        return std::string(reinterpret_cast<const char*>(in_text.data()), in_text.size() * sizeof(char16_t));
    }

    // Turns key bytes back into a number, the reverse of Key. Copying with memcpy means that the
    // string's buffer need not be aligned for T.
    template <typename T>
    T Decode(const std::string& in_bytes)
    {
        T value{};
        EXPECT_EQ(sizeof(T), in_bytes.size());
        std::memcpy(&value, in_bytes.data(), sizeof(T));
        return value;
    }

    /// A seek value: raw bytes in the value layout of its type, or NULL.
    class KeyBytesValue : public IntValue
    {
    public:
        // The base gets no integer because the override of RetrieveData answers from m_bytes
        // instead.
        explicit KeyBytesValue(KeyBytes in_bytes) : IntValue(std::nullopt), m_bytes(std::move(in_bytes))
        {
        }

        bool RetrieveData(ETDataRequest& io_request) override
        {
            // Counted for NULL as well, so tests can prove that a cached source did not come back
            // to its operand.
            ++m_retrievals;
            if (!m_bytes)
            {
                io_request.GetSqlData()->SetNull(true);
                return false;
            }
            // The request may still carry the NULL mark of an earlier read, so it is cleared
            // before the bytes are delivered.
            io_request.GetSqlData()->SetNull(false);
            return SatisfyWith(io_request, m_bytes->data(), static_cast<std::uint32_t>(m_bytes->size()));
        }

        // Tests change this between runs. A source that has already read the value goes on using
        // its own copy of the result until SetInvalidated(true) is called on it.
        KeyBytes m_bytes;
    };

    // Returns a shared handle, so a test can pass the value to a source and still change it or
    // read its retrieval count afterwards.
    Support::SharedPtr<KeyBytesValue> Value(KeyBytes in_bytes)
    {
        return Support::SharedPtr<KeyBytesValue>(new KeyBytesValue(std::move(in_bytes)));
    }

    /// Table columns: a SMALLINT, b SMALLINT, s WVARCHAR(20), d DOUBLE, i INTEGER. The index
    /// keys live in the indexes; the table's own cells carry a, b and s for the indexed scan.
    class ETIndexTest : public ::testing::Test
    {
    protected:
        ETIndexTest() : m_memory(SortTesting::Budget(64))
        {
            Support::Testing::InstallTypedDataServices();
            // Converting seek values without a connection use the process-wide converters.
            if (nullptr == Support::SingletonWrapperT<Support::SqlConverterFactory>::GetInstanceIfSet())
            {
                // The instance is process-wide and outlives a single fixture, so it is installed
                // just once; the fixtures of later tests find it already set.
                Support::SingletonWrapperT<Support::SqlConverterFactory>::SetInstance(new Support::SqlConverterFactory());
            }
            // Column numbers in the tests follow this order: 0 is a, 1 is b, 2 is s, 3 is d and 4
            // is i.
            m_table = Support::SharedPtr<EngineTestTable>(new EngineTestTable(
                &Support::Testing::MetadataFactory(),
                {{u"a", SQL_SMALLINT}, {u"b", SQL_SMALLINT}, {u"s", SQL_WVARCHAR, 20}, {u"d", SQL_DOUBLE}, {u"i", SQL_INTEGER}}));
            m_table->m_hasBookmarks = true;
        }

        /// Adds table rows (a, b, s) and returns their positions.
        void AddRows(const std::vector<std::tuple<std::int16_t, std::int16_t, std::u16string>>& in_rows)
        {
            for (const auto& [a, b, s] : in_rows)
            {
                // Columns d and i stay without a value here; the tests that seek them put the keys
                // straight into an index.
                m_table->m_rows.push_back({a, b, s, std::monostate(), std::monostate()});
                // The deleted flags run parallel to the rows, so each new row needs its own entry.
                m_table->m_deleted.push_back(false);
            }
        }

        /// An index over the columns, with one entry per given key tuple (row = position).
        SortedTestIndex& Index(const char16_t* in_name, const std::vector<std::uint16_t>& in_columns, const std::vector<std::vector<KeyBytes>>& in_keys)
        {
            SortedTestIndex& index = m_table->AddSortedIndex(in_name, in_columns);
            for (std::size_t row = 0; row < in_keys.size(); ++row)
            {
                // The position in the key list becomes the row bookmark. With keys 2, 1, 2 a seek
                // for 2 therefore yields rows 0 and 2, which is how the expected row lists in the
                // tests are derived.
                index.AddEntry(in_keys[row], row);
            }
            return index;
        }

        // Opens a new handle on the index and takes ownership of it. The log is read through the
        // SortedTestIndex, so it can still be checked after the handle has been moved into an
        // operator.
        std::unique_ptr<DSIExtIndex> Open(SortedTestIndex& in_index)
        {
            return std::unique_ptr<DSIExtIndex>(m_table->OpenIndex(&in_index));
        }

        Support::SqlTypeMetadata* ColumnType(std::uint16_t in_column)
        {
            return m_table->GetSelectColumns()->GetColumn(in_column)->GetMetadata();
        }

        // Performs no conversion, so the value's bytes must already be in the column's layout.
        // Building a second pointer from the raw one relies on the reference count being kept in
        // the object itself.
        std::unique_ptr<ETSeekConditionDataSource> Direct(Support::SharedPtr<KeyBytesValue> in_value, std::uint16_t in_column, bool in_nullAsEmpty = false)
        {
            return std::make_unique<ETDirectSeekConditionDataSource>(ETValueExprPtr(in_value.Get()), ColumnType(in_column), in_nullAsEmpty);
        }

        /// A DOUBLE value sought in a column of another type.
        std::unique_ptr<ETSeekConditionDataSource> FromDouble(Support::SharedPtr<KeyBytesValue> in_value, std::uint16_t in_column)
        {
            // The value must hold the eight bytes of a double, as Key(2.5) does; Key(2) would
            // supply the four bytes of an int. Conversion warnings go to m_warnings.
            return std::make_unique<ETConvertingSeekConditionDataSource>(
                ETValueExprPtr(in_value.Get()), *Metadata(SQL_DOUBLE), *ColumnType(in_column), &m_warnings, false, nullptr);
        }

        // A vector cannot be built from an initializer list of unique_ptr, since list elements can
        // only be copied. Optional parameters take the place of the list: null ones are skipped,
        // order is kept, and a call without arguments gives an empty list.
        static ETSeekConditionDataSources Sources(std::unique_ptr<ETSeekConditionDataSource> in_first = nullptr,
                                                  std::unique_ptr<ETSeekConditionDataSource> in_second = nullptr,
                                                  std::unique_ptr<ETSeekConditionDataSource> in_third = nullptr,
                                                  std::unique_ptr<ETSeekConditionDataSource> in_fourth = nullptr,
                                                  std::unique_ptr<ETSeekConditionDataSource> in_fifth = nullptr)
        {
            ETSeekConditionDataSources sources;
            // Iterates over the addresses of the parameters, so that each source can be moved out
            // of its own parameter.
            for (auto* source : {&in_first, &in_second, &in_third, &in_fourth, &in_fifth})
            {
                if (*source)
                {
                    sources.push_back(std::move(*source));
                }
            }
            return sources;
        }

        /// The table rows (bookmarks) an index operator reads, in order.
        static std::vector<std::size_t> Rows(ETIndex& io_index)
        {
            // Expects an open index and reads forward until Move reports the end. The bookmark
            // holds the row position as the bytes of a size_t, hence the memcpy.
            std::vector<std::size_t> rows;
            while (io_index.Move({DSI::DSI_DIR_NEXT, 1}))
            {
                std::size_t row = 0;
                std::memcpy(&row, io_index.GetIndex().GetTableBookmark(), sizeof(row));
                rows.push_back(row);
            }
            return rows;
        }

        // Does the same as Rows for a bookmark source. It starts from wherever the source stands,
        // so the caller opens or resets it first.
        static std::vector<std::size_t> Bookmarks(ETBookmarkSource& io_source)
        {
            std::vector<std::size_t> rows;
            while (io_source.MoveNext())
            {
                std::size_t row = 0;
                std::memcpy(&row, io_source.GetBookmark(), sizeof(row));
                rows.push_back(row);
            }
            return rows;
        }

        // A default context is forward-only, the cursor type these operators accept; the tests set
        // m_cursorType to 1 to provoke a refusal.
        static ETRelationalExpr::Context ForwardOnly()
        {
            return ETRelationalExpr::Context{};
        }

        // Drops the records kept for this requester's query while the memory manager still exists:
        // members are destroyed only after the destructor body has run.
        ~ETIndexTest() override
        {
            m_memory.CleanupMemoryRecords(m_requester.GetQueryID());
        }

        // Declared first and so destroyed last, after the requester and the table.
        DSI::MemoryManager m_memory;
        DSI::TestSupport::TestMemoryContext m_requester;
        Support::SharedPtr<EngineTestTable> m_table;
        Support::Testing::RecordingWarningListener m_warnings;
        DSIExtCustomBehaviorProvider m_provider;
    };

    TEST_F(ETIndexTest, DirectSourcesHoldNullTerminatorsAndCacheUntilInvalidated)
    {
        struct Case
        {
            const char* m_name;
            std::uint16_t m_column;
            KeyBytes m_value;
            bool m_nullAsEmpty;
            bool m_expectNullPointer;
            std::uint32_t m_expectedLength;
        };
        // The texts with zero code units are built with an explicit length, because construction
        // from the literal alone would stop at the first zero. Lengths are in bytes: u"ab\0" has
        // three code units or six bytes, and dropping one terminator leaves 4; two zero units lose
        // one and leave 2.
        const Case cases[] = {
            {"NULL text under NULL-as-empty is the empty value", 2, std::nullopt, true, false, 0},
            {"NULL text without the flag is NULL", 2, std::nullopt, false, true, 0},
            {"NULL integer keeps NULL whatever the flag", 0, std::nullopt, true, true, 0},
            {"a trailing zero code unit is dropped", 2, WKey(std::u16string(u"ab\0", 3)), false, false, 4},
            {"of two zero code units one stays", 2, WKey(std::u16string(u"\0\0", 2)), false, false, 2},
            {"text without terminator is kept", 2, WKey(u"ab"), false, false, 4},
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.m_name);
            Support::SharedPtr<KeyBytesValue> value = Value(c.m_value);
            std::unique_ptr<ETSeekConditionDataSource> source = Direct(value, c.m_column, c.m_nullAsEmpty);
            // Starts with a value that is not expected back, so the check shows that UpdateData
            // wrote the status. The length of 99 below serves the same purpose for the cases that
            // expect 0.
            std::int32_t status = -1;
            EXPECT_TRUE(source->UpdateData(status));
            EXPECT_EQ(ET_SCDS_EXACT, status);
            const void* data = nullptr;
            std::uint32_t length = 99;
            source->GetData(data, length);
            // A null pointer means NULL, while an empty text has length 0 but a pointer that is
            // not null. The first two cases differ in just this point.
            EXPECT_EQ(c.m_expectNullPointer, nullptr == data);
            EXPECT_EQ(c.m_expectedLength, length);

            // Fresh: the operand is not read again until a dependency invalidates it.
            EXPECT_FALSE(source->UpdateData(status));
            EXPECT_EQ(ET_SCDS_EXACT, status);
            EXPECT_EQ(1, value->m_retrievals);
            // Marks the cached value as outdated. The operand itself has not changed, yet
            // UpdateData returns true again and reads it a second time.
            source->SetInvalidated(true);
            EXPECT_TRUE(source->UpdateData(status));
            EXPECT_EQ(2, value->m_retrievals);
        }
        // A source without an operand is refused at construction, not at the first read.
        EXPECT_THROW(ETDirectSeekConditionDataSource(ETValueExprPtr(), ColumnType(0), false), SEInvalidArgumentException);
    }

    TEST_F(ETIndexTest, ConvertingSourceReportsRoundingAndRangeInsteadOfFailing)
    {
        // Lies far outside INTEGER, whose largest value is 2147483647.
        const double kBig = 1e12;
        struct Case
        {
            double m_value;
            std::vector<std::int32_t> m_statuses; // accepted statuses
        };
        // Either rounding direction is accepted, as long as the status names the one taken: 2.5
        // may be held as 2 with ROUNDED_DOWN or as 3 with ROUNDED_UP, and -2.5 as -3 or -2.
        const Case cases[] = {
            {7.0, {ET_SCDS_EXACT}},
            {2.5, {ET_SCDS_ROUNDED_DOWN, ET_SCDS_ROUNDED_UP}},
            {-2.5, {ET_SCDS_ROUNDED_DOWN, ET_SCDS_ROUNDED_UP}},
            {kBig, {ET_SCDS_ABOVE_RANGE}},
            {-kBig, {ET_SCDS_BELOW_RANGE}},
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.m_value);
            std::unique_ptr<ETSeekConditionDataSource> source = FromDouble(Value(Key(c.m_value)), 4);
            std::int32_t status = -1;
            EXPECT_TRUE(source->UpdateData(status));
            ASSERT_NE(c.m_statuses.end(), std::find(c.m_statuses.begin(), c.m_statuses.end(), status)) << status;
            const void* data = nullptr;
            std::uint32_t length = 0;
            if ((ET_SCDS_ABOVE_RANGE == status) || (ET_SCDS_BELOW_RANGE == status))
            {
                // A value outside the column's range has no representation to hand out, so the
                // status is all a caller gets and asking for the data is an error.
                EXPECT_THROW(source->GetData(data, length), SEInvalidOperationException);
                continue;
            }
            source->GetData(data, length);
            ASSERT_NE(nullptr, data);
            std::int32_t held = 0;
            std::memcpy(&held, data, sizeof(held));
            // The held value lies on the side of the sought one that the status names.
            if (ET_SCDS_ROUNDED_DOWN == status)
            {
                // The two checks together pin the held value to the nearest integer below: 2 < 2.5
                // < 3, and for the negative case -3 < -2.5 < -2.
                EXPECT_LT(held, c.m_value);
                EXPECT_GT(held + 1, c.m_value);
            }
            else if (ET_SCDS_ROUNDED_UP == status)
            {
                EXPECT_GT(held, c.m_value);
                EXPECT_LT(held - 1, c.m_value);
            }
            else
            {
                // Among the cases that reach this point only 7.0 converts exactly.
                EXPECT_EQ(7, held);
            }
            EXPECT_FALSE(source->UpdateData(status)) << "a fresh source reports its stored status again";
        }
    }

    TEST_F(ETIndexTest, NullEqualityMatchesNothingWithoutTouchingTheIndexThenSeeksAfterReset)
    {
        SortedTestIndex& metadata = Index(u"ia", {0}, {{Key<std::int16_t>(2)}, {Key<std::int16_t>(1)}, {Key<std::int16_t>(2)}});
        Support::SharedPtr<KeyBytesValue> value = Value(std::nullopt);
        std::unique_ptr<DSIExtIndex> opened = Open(metadata);
        // Taken before opened is moved away, since the generator needs the index that ETIndex will
        // own. Calling opened.get() inside the constructor call would depend on the order in which
        // the arguments are evaluated, which C++ leaves open.
        DSIExtIndex* raw = opened.get();
        std::unique_ptr<ETSeekConditionDataSource> source = Direct(value, 0);
        // Keeps a way to invalidate the source after ownership has passed to the generator.
        ETSeekConditionDataSource* sourceView = source.get();
        ETIndex index(Support::SharedPtr<DSIExtResultSet>(m_table.Get()), std::move(opened),
                      std::make_unique<ETSeekConditionGenerator>(raw, Sources(std::move(source))), false);
        index.Open(ForwardOnly());
        EXPECT_TRUE(Rows(index).empty());
        EXPECT_TRUE(metadata.Log().m_seeks.empty()) << "NULL equals nothing: no seek";

        // In a tree the parameter or outer relation tells the source; here the test does.
        value->m_bytes = Key<std::int16_t>(2);
        // Without this the source would go on reporting the NULL it has cached, and the reset
        // would find nothing again.
        sourceView->SetInvalidated(true);
        index.Reset();
        // Key 2 stands at positions 0 and 2 of the index built above, and equal keys come back in
        // row order.
        EXPECT_EQ((std::vector<std::size_t>{0, 2}), Rows(index));
        ASSERT_EQ(1u, metadata.Log().m_seeks.size());
        EXPECT_EQ(Key<std::int16_t>(2), metadata.Log().m_seeks[0].m_segments.at(0));

        // Unchanged inputs rewind instead of seeking again.
        index.Reset();
        EXPECT_EQ((std::vector<std::size_t>{0, 2}), Rows(index));
        // The seek count still stands at 1 while one rewind is logged: the reset reused the
        // earlier seek because the generated condition had not changed.
        EXPECT_EQ(1u, metadata.Log().m_seeks.size());
        EXPECT_EQ(1, metadata.Log().m_rewinds);
        index.Close();

        // With a scrollable cursor the operator refuses to open.
        ETRelationalExpr::Context scrollable;
        scrollable.m_cursorType = 1;
        EXPECT_THROW(index.Open(scrollable), SEInvalidArgumentException);
    }

    TEST_F(ETIndexTest, NullSoughtAsEmptyTextUnderNullAsEmpty)
    {
        // Rows 1 and 3 hold empty text and row 2 holds NULL. With the flag set, the sought NULL
        // finds the two empty texts but not the NULL key; without it, NULL equals nothing and no
        // row comes back.
        SortedTestIndex& metadata = Index(u"is", {2}, {{WKey(u"x")}, {WKey(u"")}, {std::nullopt}, {WKey(u"")}});
        for (const bool nullAsEmpty : {false, true})
        {
            SCOPED_TRACE(nullAsEmpty);
            std::unique_ptr<DSIExtIndex> opened = Open(metadata);
            DSIExtIndex* raw = opened.get();
            ETIndex index(Support::SharedPtr<DSIExtResultSet>(m_table.Get()), std::move(opened),
                          std::make_unique<ETSeekConditionGenerator>(raw, Sources(Direct(Value(std::nullopt), 2, nullAsEmpty))), false);
            index.Open(ForwardOnly());
            EXPECT_EQ((nullAsEmpty ? std::vector<std::size_t>{1, 3} : std::vector<std::size_t>{}), Rows(index));
            index.Close();
        }
    }

    TEST_F(ETIndexTest, IndexReadsOnlyTheColumnsItCarriesAndSuppliesNullRows)
    {
        SortedTestIndex& metadata = Index(u"ia", {0}, {{Key<std::int16_t>(4)}});
        std::unique_ptr<DSIExtIndex> opened = Open(metadata);
        // A null generator means that the index is read from end to end without a seek condition.
        // The last argument is true here, unlike in the other tests, and lets the operator supply
        // a NULL row when it stands on no entry.
        ETIndex index(Support::SharedPtr<DSIExtResultSet>(m_table.Get()), std::move(opened), nullptr, true);
        index.Open(ForwardOnly());
        std::unique_ptr<Support::SqlTypeMetadata> type = Metadata(SQL_SMALLINT);
        ETDataRequest request(type.get(), false);
        ASSERT_TRUE(index.Move({DSI::DSI_DIR_NEXT, 1}));
        index.RetrieveData(0, request);
        ASSERT_FALSE(request.GetSqlData()->IsNull());
        // The buffer holds a SMALLINT, hence the two bytes.
        EXPECT_EQ(4, Decode<std::int16_t>(std::string(static_cast<const char*>(request.GetSqlData()->GetBuffer()), 2)));
        EXPECT_THROW(index.RetrieveData(1, request), std::runtime_error) << "column b is not in the index";
        // The index has a single entry, so the second move runs off the end; the read that follows
        // then finds no row.
        EXPECT_FALSE(index.Move({DSI::DSI_DIR_NEXT, 1}));
        index.RetrieveData(0, request);
        EXPECT_TRUE(request.GetSqlData()->IsNull()) << "no row: the supplied NULL row";
        EXPECT_THROW(index.Move({DSI::DSI_DIR_PRIOR, 1}), SEInvalidArgumentException);
        index.Close();
    }

    /// i > 2.5, i >= 2.5, i < 2.5, i <= 2.5 on INTEGER keys 1..5 select the rows the double
    /// comparison selects, whichever way the conversion rounds; bounds outside INTEGER's
    /// range are dropped or match nothing.
    TEST_F(ETIndexTest, RangeBoundsThatNeedRoundingSelectTheSameRows)
    {
        // Key i sits at row i - 1, so the keys 3, 4 and 5 are rows 2, 3 and 4.
        std::vector<std::vector<KeyBytes>> keys;
        for (std::int32_t i = 1; i <= 5; ++i)
        {
            keys.push_back({Key(i)});
        }
        SortedTestIndex& metadata = Index(u"ii", {4}, keys);
        const double kHuge = 1e12;
        struct Case
        {
            const char* m_name;
            std::int32_t m_minType;
            double m_min;
            std::int32_t m_maxType;
            double m_max;
            bool m_noMatch;
            std::int32_t m_lastKind;
        };
        // Rounding has to change the kind of a bound as well as its value. For i > 2.5, a held 2
        // keeps the bound exclusive, but a held 3 must make it inclusive or key 3 would be lost.
        // For i >= 2.5, a held 2 must become exclusive or key 2 would slip in. A bound that every
        // INTEGER satisfies can be dropped, and one that no INTEGER satisfies means no match. The
        // last field is unused where no match is expected.
        const Case cases[] = {
            {"i > 2.5", DSIEXT_BOUND_EXCLUSIVE, 2.5, DSIEXT_BOUND_NONE, 0, false, DSIEXT_CC_RANGE},
            {"i >= 2.5", DSIEXT_BOUND_INCLUSIVE, 2.5, DSIEXT_BOUND_NONE, 0, false, DSIEXT_CC_RANGE},
            {"i < 2.5", DSIEXT_BOUND_NONE, 0, DSIEXT_BOUND_EXCLUSIVE, 2.5, false, DSIEXT_CC_RANGE},
            {"i <= 2.5", DSIEXT_BOUND_NONE, 0, DSIEXT_BOUND_INCLUSIVE, 2.5, false, DSIEXT_CC_RANGE},
            {"2.5 < i <= 4.5", DSIEXT_BOUND_EXCLUSIVE, 2.5, DSIEXT_BOUND_INCLUSIVE, 4.5, false, DSIEXT_CC_RANGE},
            {"lower bound below the type: dropped", DSIEXT_BOUND_INCLUSIVE, -kHuge, DSIEXT_BOUND_INCLUSIVE, 2, false, DSIEXT_CC_RANGE},
            {"both bounds outside: not NULL", DSIEXT_BOUND_INCLUSIVE, -kHuge, DSIEXT_BOUND_INCLUSIVE, kHuge, false, DSIEXT_CC_NOT_NULL},
            {"lower bound above the type", DSIEXT_BOUND_INCLUSIVE, kHuge, DSIEXT_BOUND_NONE, 0, true, 0},
            {"upper bound below the type", DSIEXT_BOUND_NONE, 0, DSIEXT_BOUND_EXCLUSIVE, -kHuge, true, 0},
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.m_name);
            // The cases share one index and its log, so the seeks of the previous case are cleared
            // before they are counted again.
            metadata.Log().m_seeks.clear();
            std::unique_ptr<DSIExtIndex> opened = Open(metadata);
            DSIExtIndex* raw = opened.get();
            // Gives no source for an absent bound; for the others it gives a converting source on
            // column i, since the bounds are doubles.
            auto bound = [&](std::int32_t in_type, double in_value) {
                return (DSIEXT_BOUND_NONE == in_type) ? nullptr : FromDouble(Value(Key(in_value)), 4);
            };
            auto generator = std::make_unique<ETRangeSCG>(raw, Sources(), c.m_minType, bound(c.m_minType, c.m_min), c.m_maxType,
                                                          bound(c.m_maxType, c.m_max));
            // The first generation reports a changed condition and the second an unchanged one,
            // because nothing was invalidated in between. A condition that can match nothing
            // reports NO_MATCH both times.
            EXPECT_EQ(c.m_noMatch ? ET_SEEK_CONDITION_NO_MATCH : ET_SEEK_CONDITION_CHANGED, generator->GenerateSeekCondition());
            EXPECT_EQ(c.m_noMatch ? ET_SEEK_CONDITION_NO_MATCH : ET_SEEK_CONDITION_UNCHANGED, generator->GenerateSeekCondition())
                << "a second generation without invalidation";
            if (c.m_noMatch)
            {
                // With no match there is no condition to hand out.
                EXPECT_THROW(generator->GetGeneratedSeekCondition(), SEInvalidOperationException);
            }
            ETIndex index(Support::SharedPtr<DSIExtResultSet>(m_table.Get()), std::move(opened), std::move(generator), false);
            // The condition has been generated twice before the index opens, and the log must
            // still show exactly one seek afterwards.
            index.Open(ForwardOnly());
            std::vector<std::size_t> expected;
            for (std::int32_t i = 1; i <= 5; ++i)
            {
                // The expected rows come from comparing the integer with the original double,
                // without any rounding. For 2.5 < i <= 4.5 the keys 3 and 4 pass, which gives rows
                // 2 and 3.
                const bool aboveMin = (DSIEXT_BOUND_NONE == c.m_minType) ||
                    ((DSIEXT_BOUND_INCLUSIVE == c.m_minType) ? (i >= c.m_min) : (i > c.m_min));
                const bool belowMax = (DSIEXT_BOUND_NONE == c.m_maxType) ||
                    ((DSIEXT_BOUND_INCLUSIVE == c.m_maxType) ? (i <= c.m_max) : (i < c.m_max));
                if (aboveMin && belowMax)
                {
                    expected.push_back(static_cast<std::size_t>(i - 1));
                }
            }
            EXPECT_EQ(expected, Rows(index));
            if (!c.m_noMatch)
            {
                ASSERT_EQ(1u, metadata.Log().m_seeks.size());
                EXPECT_EQ(c.m_lastKind, metadata.Log().m_seeks[0].m_lastKind);
            }
            else
            {
                // No match is decided from the bounds alone, so the index is not asked at all.
                EXPECT_TRUE(metadata.Log().m_seeks.empty());
            }
            index.Close();
        }
    }

    TEST_F(ETIndexTest, InListIsSortedDeduplicatedAndDropsNull)
    {
        std::vector<std::vector<KeyBytes>> keys;
        // The loop variable's type matters: the list holds ints, and converting them to int16_t
        // makes Key produce two bytes each.
        for (const std::int16_t a : {3, 1, 2, 3, 1})
        {
            keys.push_back({Key(a)});
        }
        SortedTestIndex& metadata = Index(u"ia", {0}, keys);
        struct Case
        {
            const char* m_name;
            std::vector<KeyBytes> m_values;
            bool m_fromDouble;
            std::vector<std::int16_t> m_sought; // empty: no match
            std::vector<std::size_t> m_rows;
        };
        // Rows come in key order, then row order: key 1 is at rows 1 and 4 and key 3 at rows 0 and
        // 3, hence {1, 4, 0, 3}. No integer equals 1.5, so that element drops out like NULL does,
        // and a list with nothing left is no match rather than an empty seek.
        const Case cases[] = {
            {"IN (3, 1, 3, NULL)", {Key<std::int16_t>(3), Key<std::int16_t>(1), Key<std::int16_t>(3), std::nullopt}, false, {1, 3}, {1, 4, 0, 3}},
            {"IN (NULL)", {std::nullopt}, false, {}, {}},
            {"IN (1.5) on an integer column", {Key(1.5)}, true, {}, {}},
            {"IN (2.0, 1.5)", {Key(2.0), Key(1.5)}, true, {2}, {2}},
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.m_name);
            metadata.Log().m_seeks.clear();
            std::unique_ptr<DSIExtIndex> opened = Open(metadata);
            DSIExtIndex* raw = opened.get();
            ETSeekConditionDataSources inList;
            for (const KeyBytes& value : c.m_values)
            {
                inList.push_back(c.m_fromDouble ? FromDouble(Value(value), 0) : Direct(Value(value), 0));
            }
            // The empty Sources() means that no equality segment precedes the IN column. The 0
            // after it is not the table's column number: the test on the DOUBLE column, number 3,
            // passes 0 as well.
            ETIndex index(Support::SharedPtr<DSIExtResultSet>(m_table.Get()), std::move(opened),
                          std::make_unique<ETInSCG>(raw, Sources(), 0, std::move(inList), &m_provider), false);
            index.Open(ForwardOnly());
            EXPECT_EQ(c.m_rows, Rows(index));
            if (c.m_sought.empty())
            {
                EXPECT_TRUE(metadata.Log().m_seeks.empty());
            }
            else
            {
                ASSERT_EQ(1u, metadata.Log().m_seeks.size());
                std::vector<std::int16_t> sought;
                // The set was logged as raw bytes in the order it was handed to the index, so
                // comparing it checks sorting and removal of duplicates together.
                for (const std::string& bytes : metadata.Log().m_seeks[0].m_inSet)
                {
                    sought.push_back(Decode<std::int16_t>(bytes));
                }
                EXPECT_EQ(c.m_sought, sought);
            }
            index.Close();
        }
        // An IN list without elements is refused at construction. That differs from a list whose
        // elements all drop out later, which is accepted and matches nothing.
        EXPECT_THROW(ETInSCG(Open(metadata).get(), Sources(), 0, ETSeekConditionDataSources(), &m_provider), SEInvalidArgumentException);
    }

    /// The IN list of a DOUBLE column is sorted in the engine's total order (NaN equal to
    /// NaN, above +infinity): a NaN that compared equal to every value would hand std::sort
    /// an order that is not a strict weak order, and the seek values would depend on the
    /// input order.
    TEST_F(ETIndexTest, DoubleInListWithNaNSeeksInOneOrderForEveryInputOrder)
    {
        const double nan = std::numeric_limits<double>::quiet_NaN();
        // In key order the sought values 1.0, 2.0, 3.0 and NaN stand at rows 2, 0, 3 and 1. Key
        // 4.0 at row 4 is not sought and must stay out.
        SortedTestIndex& metadata = Index(u"id", {3}, {{Key(2.0)}, {Key(nan)}, {Key(1.0)}, {Key(3.0)}, {Key(4.0)}});
        std::vector<double> values = {3.0, nan, 1.0, nan, 2.0};
        // The permutation runs over positions instead of the values, because next_permutation
        // needs an ordering and NaN compares false with everything. The positions start in
        // ascending order, the first permutation, so the loop visits all 5! = 120 of them.
        std::vector<std::size_t> order = {0, 1, 2, 3, 4};
        int permutations = 0;
        do
        {
            metadata.Log().m_seeks.clear();
            std::unique_ptr<DSIExtIndex> opened = Open(metadata);
            DSIExtIndex* raw = opened.get();
            ETSeekConditionDataSources inList;
            for (const std::size_t position : order)
            {
                inList.push_back(Direct(Value(Key(values[position])), 3));
            }
            ETIndex index(Support::SharedPtr<DSIExtResultSet>(m_table.Get()), std::move(opened),
                          std::make_unique<ETInSCG>(raw, Sources(), 0, std::move(inList), &m_provider), false);
            index.Open(ForwardOnly());
            EXPECT_EQ((std::vector<std::size_t>{2, 0, 3, 1}), Rows(index));
            ASSERT_EQ(1u, metadata.Log().m_seeks.size());
            const std::vector<std::string>& sought = metadata.Log().m_seeks[0].m_inSet;
            // Five values go in and four come out: the two NaNs count as equal and are merged into
            // one.
            ASSERT_EQ(4u, sought.size());
            EXPECT_EQ(1.0, Decode<double>(sought[0]));
            EXPECT_EQ(2.0, Decode<double>(sought[1]));
            EXPECT_EQ(3.0, Decode<double>(sought[2]));
            // NaN differs from itself, so an equality check would fail even on the right value.
            EXPECT_TRUE(std::isnan(Decode<double>(sought[3])));
            index.Close();
            ++permutations;
        } while (std::next_permutation(order.begin(), order.end()));
        EXPECT_EQ(120, permutations);
    }

    /// a = 1 AND b > 5 over an index on (a, b): one seek with the equality segment and the
    /// range answers the whole filter; the indexed table visits exactly those rows.
    TEST_F(ETIndexTest, EqualityAndRangeOverACompositeIndexAreServedWhole)
    {
        // Rows with a = 1 have b = 3, 6, 9 and 5. The bound is exclusive, so 5 stays out and rows
        // 1 and 3 remain, with the texts q and s.
        AddRows({{1, 3, u"p"}, {1, 6, u"q"}, {2, 9, u"r"}, {1, 9, u"s"}, {1, 5, u"t"}});
        std::vector<std::vector<KeyBytes>> keys;
        for (const auto& row : m_table->m_rows)
        {
            // The keys are copied from the table's own cells in row order, so each index entry's
            // bookmark leads back to the row it was built from.
            keys.push_back({Key(std::get<std::int16_t>(row[0])), Key(std::get<std::int16_t>(row[1]))});
        }
        SortedTestIndex& metadata = Index(u"iab", {0, 1}, keys);
        std::unique_ptr<DSIExtIndex> opened = Open(metadata);
        DSIExtIndex* raw = opened.get();
        // The sources in the list fix the leading index columns to one value each, here a = 1; the
        // range then applies to the column after them, b. The missing upper bound has type NONE
        // and no source.
        auto generator = std::make_unique<ETRangeSCG>(raw, Sources(Direct(Value(Key<std::int16_t>(1)), 0)), DSIEXT_BOUND_EXCLUSIVE,
                                                      Direct(Value(Key<std::int16_t>(5)), 1), DSIEXT_BOUND_NONE, nullptr);
        auto index = std::make_unique<ETIndex>(Support::SharedPtr<DSIExtResultSet>(m_table.Get()), std::move(opened), std::move(generator), false);
        auto source = std::make_unique<ETIndexBookmarkSource>(std::move(index), nullptr);
        EXPECT_EQ(1u, source->GetChildCount()) << "no residual predicate";
        ETIndexedTable table(Support::SharedPtr<DSIExtResultSet>(m_table.Get()), false, std::move(source));
        EXPECT_EQ(ET_NT_INDEXED_TABLE, table.GetNodeType());
        table.Open(ForwardOnly());
        std::vector<std::u16string> texts;
        while (table.Move({DSI::DSI_DIR_NEXT, 1}))
        {
            // The text is read from the table at the position it was moved to, which proves that
            // the bookmark from the index was followed.
            texts.push_back(std::get<std::u16string>(m_table->m_rows[m_table->Position()][2]));
        }
        EXPECT_EQ((std::vector<std::u16string>{u"q", u"s"}), texts);
        ASSERT_EQ(1u, metadata.Log().m_seeks.size());
        const KelvoTest::SortedIndexLog::Seek& seek = metadata.Log().m_seeks[0];
        // The log shows what reached the index: one equality segment followed by a range with an
        // exclusive lower end at 5.
        EXPECT_EQ(Key<std::int16_t>(1), seek.m_segments.at(0));
        EXPECT_EQ(DSIEXT_CC_RANGE, seek.m_lastKind);
        EXPECT_EQ(DSIEXT_BOUND_EXCLUSIVE, seek.m_minimumType);
        EXPECT_EQ(Key<std::int16_t>(5), seek.m_minimum);
        EXPECT_EQ(DSIEXT_BOUND_NONE, seek.m_maximumType);
        table.Close();
        // Closing the table passes down through the bookmark source to the index, exactly once.
        EXPECT_EQ(1, metadata.Log().m_closes);
    }

    /// LIKE 'x%y': the index seeks the prefix "x"; the rest of the pattern stays a screening
    /// predicate on each index row (NULL, UNKNOWN, is skipped like FALSE).
    TEST_F(ETIndexTest, LikeSeeksThePrefixAndScreensTheRest)
    {
        // The prefix x finds xab, xay, xy and xy! in key order, rows 2, 0, 4 and 5. Of these, xay
        // and xy end in y, which leaves rows 0 and 4. The NULL and ay lie outside the prefix and
        // do not reach the predicate.
        const std::vector<KeyBytes> texts = {WKey(u"xay"), WKey(u"ay"), WKey(u"xab"), std::nullopt, WKey(u"xy"), WKey(u"xy!")};
        std::vector<std::vector<KeyBytes>> keys;
        for (const KeyBytes& text : texts)
        {
            keys.push_back({text});
        }
        SortedTestIndex& metadata = Index(u"is", {2}, keys);
        std::unique_ptr<DSIExtIndex> opened = Open(metadata);
        DSIExtIndex* raw = opened.get();
        auto generator = std::make_unique<ETSeekConditionGenerator>(
            raw, Sources(), std::make_unique<DSIExtColumnPrefixCondition>(Support::kelvo_wstring(u"x")));
        auto index = std::make_unique<ETIndex>(Support::SharedPtr<DSIExtResultSet>(m_table.Get()), std::move(opened), std::move(generator), false);
        // The predicate reads the current row through this pointer, while the bookmark source
        // built below owns the index.
        ETIndex* indexView = index.get();

        /// ends with 'y' over the index row's s (NULL: UNKNOWN).
        class EndsWithY : public FixedBoolean
        {
        public:
            explicit EndsWithY(ETIndex* in_index) : FixedBoolean(ET_UNKNOWN), m_index(in_index) {}

            ETBoolean Evaluate() override
            {
                // Counts evaluations, so the test can show that the seek had already narrowed the
                // rows down.
                ++m_count;
                ETDataRequest request(m_index->GetColumn(2)->GetMetadata(), false);
                request.SetMaxSize(-1);
                m_index->RetrieveData(2, request);
                if (request.GetSqlData()->IsNull())
                {
                    return ET_UNKNOWN;
                }
                const std::uint32_t length = request.GetSqlData()->GetLength();
                const auto* text = static_cast<const char16_t*>(request.GetSqlData()->GetBuffer());
                // The length is in bytes and a code unit takes two, so xay with 6 bytes has its
                // last character at 6 / 2 - 1 = 2. The check for at least 2 bytes keeps an empty
                // text from being indexed below 0.
                return ((length >= 2) && (u'y' == text[(length / 2) - 1])) ? ET_TRUE : ET_FALSE;
            }

            ETIndex* m_index;
            int m_count = 0;
        };
        auto predicate = std::make_unique<EndsWithY>(indexView);
        EndsWithY* predicateView = predicate.get();
        ETIndexBookmarkSource source(std::move(index), std::make_unique<ETScreeningPredicate>(std::move(predicate)));
        EXPECT_EQ(2u, source.GetChildCount());
        // The child is the boolean expression itself, not the ETScreeningPredicate that wraps it.
        EXPECT_EQ(predicateView, source.GetChild(1));
        source.Open();
        EXPECT_EQ((std::vector<std::size_t>{0, 4}), Bookmarks(source));
        EXPECT_EQ(4, predicateView->m_count) << "only the rows the prefix seek found are screened";
        ASSERT_EQ(1u, metadata.Log().m_seeks.size());
        EXPECT_EQ(DSIEXT_CC_PREFIX, metadata.Log().m_seeks[0].m_lastKind);
        source.Close();
    }

    /// a = 1 AND b = 7 over two single-column indexes: neither covers the filter; each
    /// stream is sorted by bookmark and the two are merged.
    TEST_F(ETIndexTest, TwoNonCoveringIndexesIntersect)
    {
        // a = 1 holds for rows 0, 2, 3 and 5 and b = 7 for rows 0, 1, 3, 4 and 5; both hold for
        // rows 0, 3 and 5, with the texts p, s and u.
        AddRows({{1, 7, u"p"}, {2, 7, u"q"}, {1, 8, u"r"}, {1, 7, u"s"}, {3, 7, u"t"}, {1, 7, u"u"}});
        std::vector<std::vector<KeyBytes>> aKeys;
        std::vector<std::vector<KeyBytes>> bKeys;
        for (const auto& row : m_table->m_rows)
        {
            aKeys.push_back({Key(std::get<std::int16_t>(row[0]))});
            bKeys.push_back({Key(std::get<std::int16_t>(row[1]))});
        }
        SortedTestIndex& ia = Index(u"ia", {0}, aKeys);
        SortedTestIndex& ib = Index(u"ib", {1}, bKeys);
        // Builds the whole chain for one equality: opened index, generator, operator and a
        // bookmark source without a predicate. The value parameter is an int16_t, so the key gets
        // the two bytes of a SMALLINT.
        auto seek = [&](SortedTestIndex& in_metadata, std::uint16_t in_column, std::int16_t in_value) {
            std::unique_ptr<DSIExtIndex> opened = Open(in_metadata);
            DSIExtIndex* raw = opened.get();
            auto index = std::make_unique<ETIndex>(Support::SharedPtr<DSIExtResultSet>(m_table.Get()), std::move(opened),
                                                   std::make_unique<ETSeekConditionGenerator>(raw, Sources(Direct(Value(Key(in_value)), in_column))),
                                                   false);
            return std::make_unique<ETIndexBookmarkSource>(std::move(index), nullptr);
        };
        {
            // Equal keys keep their rows' order, so a = 1 comes in bookmark order; b = 7's
            // stream is declared unsorted and gets sorted first.
            ia.m_rowsInBookmarkOrder = true;
            // Merging needs both streams in ascending bookmark order, so the intersection asks its
            // inputs whether they are sorted and wraps those that are not. The child types below
            // show the outcome.
            auto intersection = std::make_unique<ETBookmarkSourceIntersection>(seek(ia, 0, 1), seek(ib, 1, 7), &m_requester, false, &m_memory);
            EXPECT_EQ(ET_NT_INDEX_BOOKMARK_SOURCE, intersection->GetChild(0)->GetNodeType()) << "a sorted input is used as it is";
            EXPECT_EQ(ET_NT_SORTED_BOOKMARK_SOURCE, intersection->GetChild(1)->GetNodeType()) << "an unsorted input is sorted";
            ETIndexedTable table(Support::SharedPtr<DSIExtResultSet>(m_table.Get()), false, std::move(intersection));
            table.Open(ForwardOnly());
            std::vector<std::u16string> texts;
            while (table.Move({DSI::DSI_DIR_NEXT, 1}))
            {
                texts.push_back(std::get<std::u16string>(m_table->m_rows[m_table->Position()][2]));
            }
            EXPECT_EQ((std::vector<std::u16string>{u"p", u"s", u"u"}), texts);
            table.Close();
        }
        {
            // An empty stream gives nothing.
            ia.m_rowsInBookmarkOrder = false;
            // No row has b = 99, so the second stream ends at once and the matches for a = 1 find
            // no partner.
            ETBookmarkSourceIntersection empty(seek(ia, 0, 1), seek(ib, 1, 99), &m_requester, false, &m_memory);
            empty.Open();
            EXPECT_TRUE(Bookmarks(empty).empty());
            empty.Close();
        }
    }

    TEST_F(ETIndexTest, CachedSourceReplaysWithoutReadingAgainWhenNothingChanged)
    {
        SortedTestIndex& metadata = Index(u"ia", {0}, {{Key<std::int16_t>(5)}, {Key<std::int16_t>(4)}, {Key<std::int16_t>(5)}});
        Support::SharedPtr<KeyBytesValue> value = Value(Key<std::int16_t>(5));
        std::unique_ptr<DSIExtIndex> opened = Open(metadata);
        DSIExtIndex* raw = opened.get();
        std::unique_ptr<ETSeekConditionDataSource> dataSource = Direct(value, 0);
        ETSeekConditionDataSource* dataSourceView = dataSource.get();
        auto index = std::make_unique<ETIndex>(Support::SharedPtr<DSIExtResultSet>(m_table.Get()), std::move(opened),
                                               std::make_unique<ETSeekConditionGenerator>(raw, Sources(std::move(dataSource))), false);
        // The cached source keeps the bookmarks it has read, under the fixture's memory manager,
        // and can replay them without its input.
        ETCachedBookmarkSource cached(&m_requester, std::make_unique<ETIndexBookmarkSource>(std::move(index), nullptr), false, &m_memory);
        cached.Open();
        EXPECT_EQ((std::vector<std::size_t>{0, 2}), Bookmarks(cached));
        // False means that the input has not changed. The stored bookmarks are then given again,
        // and both the seek count and the retrieval count stay at 1.
        EXPECT_FALSE(cached.Reset());
        EXPECT_EQ((std::vector<std::size_t>{0, 2}), Bookmarks(cached));
        EXPECT_EQ(1u, metadata.Log().m_seeks.size());
        EXPECT_EQ(1, value->m_retrievals);

        value->m_bytes = Key<std::int16_t>(4);
        dataSourceView->SetInvalidated(true);
        // True reports a changed input. The cache is filled again by a second seek, which finds
        // key 4 at row 1.
        EXPECT_TRUE(cached.Reset());
        EXPECT_EQ((std::vector<std::size_t>{1}), Bookmarks(cached));
        EXPECT_EQ(2u, metadata.Log().m_seeks.size());
        cached.Close();
    }

    /// The index road's nodes log one line each, walk into the seek values, and a visitor
    /// that handles none of them refuses through DefaultVisit. A screening predicate that is
    /// UNKNOWN on every row lets no bookmark through.
    TEST_F(ETIndexTest, IndexNodesLogWalkAndRefuseUnhandledVisits)
    {
        SortedTestIndex& metadata = Index(u"ia", {0}, {{Key<std::int16_t>(1)}, {Key<std::int16_t>(1)}});
        std::unique_ptr<DSIExtIndex> opened = Open(metadata);
        DSIExtIndex* raw = opened.get();
        auto index = std::make_unique<ETIndex>(Support::SharedPtr<DSIExtResultSet>(m_table.Get()), std::move(opened),
                                               std::make_unique<ETSeekConditionGenerator>(raw, Sources(Direct(Value(Key<std::int16_t>(1)), 0))), false);
        auto source = std::make_unique<ETIndexBookmarkSource>(
            std::move(index), std::make_unique<ETScreeningPredicate>(std::make_unique<FixedBoolean>(ET_UNKNOWN)));
        ETIndexBookmarkSource* sourceView = source.get();
        ETIndexedTable table(Support::SharedPtr<DSIExtResultSet>(m_table.Get()), false, std::move(source));
        const std::string log = ETTreeLog::GetTreeLog(&table).GetAsUTF8();
        // A level of the tree adds four spaces. IntValue is found below the generator that seeks
        // it, while FixedBoolean sits beside ETIndex, because the bookmark source counts the
        // predicate as its own second child.
        for (const char* line : {"ETIndexedTable", "    ETIndexBookmarkSource", "        ETIndex", "            ETSeekConditionGenerator",
                                 "                IntValue", "        FixedBoolean"})
        {
            EXPECT_NE(std::string::npos, log.find(line)) << line << " in\n" << log;
        }
        // Line breaks stand between the lines with none after the last, so six lines have five.
        EXPECT_EQ(5, std::count(log.begin(), log.end(), '\n')) << "six nodes, one line each";

        // The plain base class handles no node type, so each visit ends in its default.
        ETNodeVisitor visitor;
        EXPECT_THROW(table.AcceptVisitor(&visitor), SEInvalidOperationException);
        EXPECT_THROW(sourceView->AcceptVisitor(&visitor), SEInvalidOperationException);
        // The bookmark source is the table's one child, at position 0, so position 1 is out of
        // range.
        EXPECT_THROW(table.GetChild(1), SEInvalidArgumentException);

        table.Open(ForwardOnly());
        // The seek finds both entries, but the predicate answers UNKNOWN for each, so the first
        // move already reaches the end.
        EXPECT_FALSE(table.Move({DSI::DSI_DIR_NEXT, 1})) << "UNKNOWN rows are skipped";
        table.Close();
    }

    /// Bookmarks (row positions) from a count down, an unsorted stream of any length.
    class CountdownSource : public ETBookmarkSource
    {
    public:
        explicit CountdownSource(std::size_t in_count) : ETBookmarkSource(&s_comparator), m_count(in_count) {}

        void AcceptVisitor(ETNodeVisitor*) override {}
        ETNodeType GetNodeType() const override { return ET_NT_INDEX_BOOKMARK_SOURCE; }
        std::size_t GetChildCount() const override { return 0; }
        ETNode* GetChild(std::size_t) override { return nullptr; }
        Support::kelvo_wstring GetLogString() const override { return Support::kelvo_wstring(u"CountdownSource"); }
        void Open() override { m_next = m_count; }
        void Close() override {}
        // Answers false because the positions come in descending order.
        bool IsSorted() const override { return false; }

        bool MoveNext() override
        {
            // The failing move at the end is counted too, so reading n bookmarks to the end leaves
            // n + 1.
            ++m_reads;
            if (0 == m_next)
            {
                SetCurrentBookmark(nullptr);
                return false;
            }
            // Decrementing first turns a count of 3 into the positions 2, 1, 0. The bookmark
            // points at m_current, which the next move overwrites, so a reader that wants to keep
            // it must copy it.
            m_current = --m_next;
            SetCurrentBookmark(&m_current);
            return true;
        }

        // Starts over from the count. The return value tells the reader whether the contents have
        // changed; while it is false, a caching reader may replay what it has stored.
        bool Reset() override
        {
            m_next = m_count;
            SetCurrentBookmark(nullptr);
            return m_changed;
        }

        std::size_t m_count;
        std::size_t m_next = 0;
        std::size_t m_current = 0;
        std::size_t m_reads = 0;
        bool m_changed = false;
        // Static, so it exists before an object's base class constructor receives its address.
        static inline KelvoTest::RowBookmarkComparator s_comparator;
    };

    /// 300,000 bookmarks (2.4 MB) under a 1 MiB budget: the store spills to swap and the
    /// merge sort still gives every bookmark once, in ascending order.
    TEST_F(ETIndexTest, SortedSourceSpillsLargeStreamsAndSortsThem)
    {
        // Uses a manager of its own with a small budget, since the fixture's larger one would
        // leave room for the whole stream.
        DSI::MemoryManager small(SortTesting::Budget(1));
        DSI::TestSupport::TestMemoryContext requester;
        constexpr std::size_t kCount = 300000;
        {
            // The inner block destroys the sorted source before the records of its query are
            // cleaned up and before the manager goes away.
            auto countdown = std::make_unique<CountdownSource>(kCount);
            CountdownSource* countdownView = countdown.get();
            ETSortedBookmarkSource sorted(&requester, std::move(countdown), false, &small);
            sorted.Open();
            // Open has already read and stored the whole input, so the spill and the count can be
            // checked before the first MoveNext.
            EXPECT_TRUE(sorted.HasSpilled());
            EXPECT_EQ(kCount, sorted.GetCachedCount());
            std::size_t expected = 0;
            bool inOrder = true;
            while (sorted.MoveNext())
            {
                std::size_t row = 0;
                std::memcpy(&row, sorted.GetBookmark(), sizeof(row));
                // Collects the outcome in one flag instead of making 300,000 separate checks. A
                // missing, repeated or misplaced bookmark breaks the equality with the running
                // count.
                inOrder = inOrder && (row == expected);
                ++expected;
            }
            EXPECT_TRUE(inOrder);
            EXPECT_EQ(kCount, expected);

            // A reset with an unchanged input replays without reading it again.
            const std::size_t reads = countdownView->m_reads;
            EXPECT_FALSE(sorted.Reset());
            ASSERT_TRUE(sorted.MoveNext());
            EXPECT_EQ(reads, countdownView->m_reads);
            sorted.Close();
        }
        // The fixture's destructor cleans up for m_requester alone, so this local requester needs
        // its own call.
        small.CleanupMemoryRecords(requester.GetQueryID());
    }
}
