/*
 * Checks how key values for an index seek are held and combined, from single value buffers through
 * conditions on one column up to whole seek conditions, and then index column data and table
 * constraints. Buffers and column conditions are built from type metadata that the fixture's
 * connection creates, while a seek condition also takes a test index whose settings decide which
 * shapes it accepts. Values go in and come out as segments, a pointer with a byte length, so
 * comparing addresses tells a referenced value from a copied one. Refused calls run inside
 * CaptureFailure, and the tests compare the error key or the first error parameter, which holds
 * the name of the called method.
 */
#include <sqlext.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "DSI/DSIResultSetColumns.h"
#include "DSIExtTestSupport.h"
#include "SQLEngine/DSIExt/DSIExtColumnCondition.h"
#include "SQLEngine/DSIExt/DSIExtKeyBuffer.h"
#include "SQLEngine/DSIExt/DSIExtSeekCondition.h"
#include "SQLEngine/DSIExt/TableSpecification.h"
#include "Support/TypedDataWrapper/TDWDate.h"
#include "Support/TypedDataWrapper/TDWDaySecondInterval.h"
#include "Support/TypedDataWrapper/TDWExactNumericType.h"
#include "Support/TypedDataWrapper/TDWGuid.h"
#include "Support/TypedDataWrapper/TDWMinuteSecondInterval.h"
#include "Support/TypedDataWrapper/TDWSingleFieldInterval.h"
#include "Support/TypedDataWrapper/TDWTime.h"
#include "Support/TypedDataWrapper/TDWTimestamp.h"

namespace
{
    using namespace Kelvo::SQLEngine;
    using KelvoTest::CaptureFailure;
    using KelvoTest::Failure;
    using Kelvo::Support::kelvo_wstring;

    class KeyTest : public KelvoTest::EngineFixture
    {
    protected:
        // Hands the caller fresh metadata that it owns, so a test can change the type or the
        // custom flag without affecting other tests. Conditions are given only the raw pointer,
        // which is why the tests keep the owner in a local variable beside them.
        std::unique_ptr<Kelvo::Support::SqlTypeMetadata> Type(std::int16_t in_sqlType)
        {
            return m_connection->GetSqlTypeMetadataFactory()->CreateNewSqlTypeMetadata(in_sqlType);
        }

        /// A table of three INTEGER columns and an index over all three.
        KelvoTest::TestIndex& ThreeColumnIndex(bool in_canSeekPartialKey)
        {
            // Columns a and c are INTEGER and b is VARCHAR, which gives the seek tests both a
            // fixed-length and a variable-length segment. The assignment also drops the fixture's
            // hold on the table of an earlier call, so an index reference from that call must not
            // be used afterwards.
            m_table = Kelvo::Support::SharedPtr<KelvoTest::EngineTestTable>(new KelvoTest::EngineTestTable(
                m_connection->GetSqlTypeMetadataFactory(), {{u"a", SQL_INTEGER}, {u"b", SQL_VARCHAR}, {u"c", SQL_INTEGER}}));
            // Each pair is a column position and a sort order. {2, 1} makes column c the third
            // index column, and its order reads back as DSIEXT_SORT_DESCENDING in
            // IndexColumnsAndBookmarks.
            KelvoTest::TestIndex& index = m_table->AddIndex(u"i", {{0, 0}, {1, 0}, {2, 1}}, false, false);
            index.m_canSeekPartialKey = in_canSeekPartialKey;
            return index;
        }

        // Keeps the table alive for the whole test, because ThreeColumnIndex returns a plain
        // reference to an index that this table created.
        Kelvo::Support::SharedPtr<KelvoTest::EngineTestTable> m_table;
    };

    TEST_F(KeyTest, TypedHoldersTakeTheSizeOfTheirValueClass)
    {
        // Expected byte counts per SQL type. The structured types use sizeof, so their entries
        // follow the value classes; the plain numeric types are written out, with SQL_REAL at 4
        // bytes but SQL_FLOAT at 8 like SQL_DOUBLE.
        const std::vector<std::pair<std::int16_t, std::size_t>> sizes = {
            {SQL_BIT, 1}, {SQL_TINYINT, 1}, {SQL_SMALLINT, 2}, {SQL_INTEGER, 4}, {SQL_REAL, 4}, {SQL_BIGINT, 8},
            {SQL_DOUBLE, 8}, {SQL_FLOAT, 8},
            {SQL_NUMERIC, sizeof(Kelvo::Support::TDWExactNumericType)}, {SQL_TYPE_DATE, sizeof(Kelvo::Support::TDWDate)},
            {SQL_TYPE_TIME, sizeof(Kelvo::Support::TDWTime)}, {SQL_TYPE_TIMESTAMP, sizeof(Kelvo::Support::TDWTimestamp)},
            {SQL_INTERVAL_YEAR, sizeof(Kelvo::Support::TDWSingleFieldInterval)},
            {SQL_INTERVAL_MINUTE_TO_SECOND, sizeof(Kelvo::Support::TDWMinuteSecondInterval)},
            {SQL_INTERVAL_DAY_TO_SECOND, sizeof(Kelvo::Support::TDWDaySecondInterval)}, {SQL_GUID, sizeof(Kelvo::Support::TDWGuid)},
        };
        // Because the table above takes its sizes from sizeof, a changed layout would shift the
        // expected and the actual size together. The fixed numbers here turn such a change into a
        // build failure.
        static_assert(6 == sizeof(Kelvo::Support::TDWDate), "the date layout of the typed data");
        static_assert(16 == sizeof(Kelvo::Support::TDWTimestamp), "the timestamp layout of the typed data");
        for (const auto& [type, size] : sizes)
        {
            // Although the flag is false, OwnsCopy must be true for every type in the table:
            // fixed-length values are stored in the buffer itself whatever the caller asks for.
            std::unique_ptr<DSIExtKeyBuffer> buffer = DSIExtKeyBuffer::CreateBuffer(*Type(type), false);
            EXPECT_TRUE(buffer->OwnsCopy()) << type;
            // A non-zero fill lets the memcmp below tell really copied bytes from storage that was
            // merely zeroed.
            std::vector<std::uint8_t> value(size, 0x5A);
            buffer->SetData({value.data(), static_cast<std::uint32_t>(size)});
            EXPECT_EQ(size, buffer->GetLength()) << type;
            EXPECT_NE(static_cast<const void*>(value.data()), buffer->GetData());
            EXPECT_EQ(0, std::memcmp(value.data(), buffer->GetData(), size));
            // A segment shorter than the value would be read past its end: refused.
            const Failure shortSegment = CaptureFailure([&] { buffer->SetData({value.data(), static_cast<std::uint32_t>(size - 1)}); });
            // For SQL_BIT the short length is 1 - 1 = 0 with a pointer that is not null, so a zero
            // length is refused as too short and is not taken for a null value.
            EXPECT_EQ("InvalidArgument", shortSegment.m_keyOrText) << type;
            // The clone is made after the refused call and still reports the full size, so a
            // refusal leaves the earlier value in place. Its data must lie at another address, or
            // the two buffers would share storage.
            std::unique_ptr<DSIExtKeyBuffer> copy = buffer->Clone();
            EXPECT_EQ(size, copy->GetLength());
            EXPECT_NE(buffer->GetData(), copy->GetData());
            // The null pointer alone marks a null value. The length of 4 passed with it is
            // ignored, and the buffer reports 0.
            buffer->SetData({nullptr, 4});
            EXPECT_EQ(nullptr, buffer->GetData());
            EXPECT_EQ(0u, buffer->GetLength());
        }
    }

    TEST_F(KeyTest, VariableLengthValuesAreReferencedOrCopied)
    {
        const char first[] = "abc";
        std::unique_ptr<DSIExtKeyBuffer> reference = DSIExtKeyBuffer::CreateBuffer(*Type(SQL_VARCHAR), false);
        reference->SetData({first, 3});
        // Equal addresses show that a VARCHAR buffer made without the copy flag points straight at
        // the caller's bytes, which therefore have to outlive it.
        EXPECT_EQ(static_cast<const void*>(first), reference->GetData());
        // Cloning a referencing buffer gives one that owns its bytes, so the clone no longer
        // depends on the caller's memory.
        std::unique_ptr<DSIExtKeyBuffer> owned = reference->Clone();
        EXPECT_TRUE(owned->OwnsCopy());
        EXPECT_NE(static_cast<const void*>(first), owned->GetData());
        EXPECT_EQ(0, std::memcmp(first, owned->GetData(), 3));

        std::unique_ptr<Kelvo::Support::SqlTypeMetadata> custom = Type(SQL_INTEGER);
        // The custom type flag outweighs the SQL type: the same SQL_INTEGER that gave an owning
        // buffer in the size test now gives a referencing one.
        custom->SetCustomTypeFlag(1);
        EXPECT_FALSE(DSIExtKeyBuffer::CreateBuffer(*custom, false)->OwnsCopy());
        const Failure unknown = CaptureFailure([&] {
            std::unique_ptr<Kelvo::Support::SqlTypeMetadata> type = Type(SQL_INTEGER);
            type->SetSqlType(0);
            DSIExtKeyBuffer::CreateBuffer(*type, false);
        });
        EXPECT_TRUE(unknown.m_thrown);
    }

    TEST_F(KeyTest, SeekConditionShapesTheIndexTakes)
    {
        // An index that cannot seek on part of its key takes exactly as many segments as it has
        // columns: 0 and 2 are refused, 3 is accepted.
        KelvoTest::TestIndex& whole = ThreeColumnIndex(false);
        EXPECT_EQ("InvalidArgument", CaptureFailure([&] { DSIExtSeekCondition(&whole, 0, nullptr); }).m_keyOrText);
        EXPECT_EQ("InvalidArgument", CaptureFailure([&] { DSIExtSeekCondition(&whole, 2, nullptr); }).m_keyOrText);
        EXPECT_FALSE(CaptureFailure([&] { DSIExtSeekCondition(&whole, 3, nullptr); }).m_thrown);

        // This call replaces m_table, so the reference named whole is not touched from here on.
        KelvoTest::TestIndex& partial = ThreeColumnIndex(true);
        // Range is the one kind listed, so the in-set condition below is refused although it comes
        // with the same segment count of 2.
        partial.m_supportedKinds = {{DSIEXT_CC_RANGE, 2}};
        const std::unique_ptr<Kelvo::Support::SqlTypeMetadata> integer = Type(SQL_INTEGER);
        // Segments 0 and 1 hold the values for a and b, and the range applies to the next index
        // column, c. That is why it is built from INTEGER metadata.
        DSIExtSeekCondition ranged(&partial, 2, std::make_unique<DSIExtColumnRangeCondition>(integer.get(), 0, 2));
        EXPECT_EQ(DSIEXT_CC_RANGE, ranged.GetLastColumnCondition()->GetKind());
        auto inSet = std::make_unique<DSIExtColumnInSetCondition>(integer.get());
        EXPECT_EQ("InvalidArgument", CaptureFailure([&] { DSIExtSeekCondition(&partial, 2, std::move(inSet)); }).m_keyOrText);
        // Three segments use up all index columns and leave none for a further condition. The
        // not-null kind is also absent from m_supportedKinds.
        EXPECT_EQ("InvalidArgument",
            CaptureFailure([&] { DSIExtSeekCondition(&partial, 3, std::make_unique<DSIExtColumnNotNullCondition>()); }).m_keyOrText);

        // Segments: INTEGER copied inline, VARCHAR referenced until a copy is asked for.
        const std::int32_t key = 42;
        const char text[] = "xy";
        ranged.SetSegment(0, {&key, sizeof(key)}, false);
        EXPECT_NE(static_cast<const void*>(&key), ranged.GetSegments()[0].m_data);
        EXPECT_EQ(4u, ranged.GetSegments()[0].m_length);
        ranged.SetSegment(1, {text, 2}, false);
        EXPECT_EQ(static_cast<const void*>(text), ranged.GetSegments()[1].m_data);
        ranged.SetSegment(1, {text, 2}, true);
        const void* owned = ranged.GetSegments()[1].m_data;
        EXPECT_NE(static_cast<const void*>(text), owned);
        // Asking for a copy once has a lasting effect: with the flag back to false the segment
        // still reports its own storage, not the address of text.
        ranged.SetSegment(1, {text, 2}, false);
        EXPECT_EQ(owned, ranged.GetSegments()[1].m_data);
        ranged.SetSegment(1, {nullptr, 2}, false);
        EXPECT_EQ(nullptr, ranged.GetSegments()[1].m_data);
        EXPECT_EQ(0u, ranged.GetSegments()[1].m_length);
        // With two segments the valid positions are 0 and 1, so 2 is the first one past the end.
        const Failure outOfRange = CaptureFailure([&] { ranged.SetSegment(2, {&key, 4}, false); });
        // Stops the test if there are no parameters, since the next line indexes the vector
        // without a bounds check.
        ASSERT_FALSE(outOfRange.m_parameters.empty());
        EXPECT_EQ("SetSegment", outOfRange.m_parameters[0]);

        EXPECT_EQ("SetLastColumnCondition",
            CaptureFailure([&] { ranged.SetLastColumnCondition(std::make_unique<DSIExtColumnNotNullCondition>()); }).m_parameters.at(0));
        // Ownership moves to the caller. The result is not null, so the refused replacement just
        // above left the range condition in place; afterwards the getter throws instead of
        // returning null.
        std::unique_ptr<DSIExtColumnCondition> taken = ranged.TakeLastColumnCondition();
        ASSERT_TRUE(taken);
        EXPECT_EQ("GetLastColumnCondition", CaptureFailure([&] { ranged.GetLastColumnCondition(); }).m_parameters.at(0));
        EXPECT_EQ("InvalidArgument", CaptureFailure([&] { ranged.SetLastColumnCondition(nullptr); }).m_keyOrText);
    }

    TEST_F(KeyTest, InSetRangeAndPrefixConditions)
    {
        const std::unique_ptr<Kelvo::Support::SqlTypeMetadata> integer = Type(SQL_INTEGER);
        const std::int32_t values[] = {1, 2, 3};
        DSIExtColumnInSetCondition inSet(integer.get());
        inSet.SetKeyData({{&values[0], 4}, {&values[1], 4}, {&values[2], 4}}, false);
        EXPECT_EQ(3u, inSet.GetSegments().size());
        // A second call replaces the set instead of adding to it: three segments become one, and
        // that one reads back as 3.
        inSet.SetKeyData({{&values[2], 4}}, false);
        ASSERT_EQ(1u, inSet.GetSegments().size());
        std::int32_t read = 0;
        // Copies the bytes out because m_data is an untyped pointer; this makes no assumption
        // about its alignment.
        std::memcpy(&read, inSet.GetSegments()[0].m_data, sizeof(read));
        EXPECT_EQ(3, read);
        // The set needs at least one value, and the next line shows that a single null refuses the
        // whole list even when another value is valid.
        EXPECT_EQ("InvalidArgument", CaptureFailure([&] { inSet.SetKeyData({}, false); }).m_keyOrText);
        EXPECT_EQ("InvalidArgument", CaptureFailure([&] { inSet.SetKeyData({{&values[0], 4}, {nullptr, 0}}, false); }).m_keyOrText);
        std::unique_ptr<DSIExtColumnCondition> copy = inSet.Clone();
        // The typed getters return the object itself when the kind matches and throw otherwise, so
        // callers get no null to test for.
        EXPECT_EQ(&inSet, inSet.GetAsColumnInSet());
        EXPECT_EQ("GetAsColumnRange", CaptureFailure([&] { inSet.GetAsColumnRange(); }).m_parameters.at(0));

        // Only the lower bound exists here. The missing upper bound is a null pointer rather than
        // an empty buffer, and setting a segment on it is refused below.
        DSIExtColumnRangeCondition range(integer.get(), DSIEXT_BOUND_INCLUSIVE, DSIEXT_BOUND_NONE);
        EXPECT_NE(nullptr, range.GetMinimumValue());
        EXPECT_EQ(nullptr, range.GetMaximumValue());
        range.SetMinimumSegment({&values[1], 4}, false);
        EXPECT_EQ("SetMaximumSegment", CaptureFailure([&] { range.SetMaximumSegment({&values[1], 4}, false); }).m_parameters.at(0));
        // The maximum is already DSIEXT_BOUND_NONE, so accepting this change would leave the range
        // with no bound at all.
        EXPECT_EQ("InvalidArgument", CaptureFailure([&] { range.SetMinimumType(DSIEXT_BOUND_NONE); }).m_keyOrText);
        std::unique_ptr<DSIExtColumnCondition> rangeCopy = range.Clone();
        EXPECT_EQ(0, std::memcmp(&values[1], rangeCopy->GetAsColumnRange()->GetMinimumValue()->GetData(), 4));
        EXPECT_EQ("InvalidArgument", CaptureFailure([&] { DSIExtColumnRangeCondition(integer.get(), 2, 2); }).m_keyOrText);

        DSIExtColumnPrefixCondition prefix(kelvo_wstring(u"ab"));
        EXPECT_EQ(std::string("ab"), prefix.GetAsColumnPrefix()->GetPrefix().GetAsUTF8());
        EXPECT_EQ("InvalidArgument", CaptureFailure([&] { DSIExtColumnPrefixCondition(kelvo_wstring(u"")); }).m_keyOrText);
        // The braces matter: a type followed by a single name in parentheses would be read as the
        // declaration of a variable with that name, and the constructor would not receive the
        // value.
        EXPECT_EQ("InvalidArgument", CaptureFailure([&] { DSIExtColumnNotNullCondition{DSIEXT_CC_INVALID}; }).m_keyOrText);
    }

    TEST_F(KeyTest, IndexColumnsAndBookmarks)
    {
        KelvoTest::TestIndex& index = ThreeColumnIndex(false);
        EXPECT_EQ("b", index.GetIndexColumns()[1].GetName().GetAsUTF8());
        EXPECT_EQ(DSIEXT_SORT_DESCENDING, index.GetIndexColumns()[2].GetSortOrder());
        // Reading a bookmark that was not set throws; null is not used to say that it is missing.
        EXPECT_EQ("GetTableBookmark", CaptureFailure([&] { index.GetTableBookmark(); }).m_parameters.at(0));
        const int row = 7;
        // The index keeps the address and not the value 7, so row has to stay alive for as long as
        // the bookmark is read.
        index.SetTableBookmark(&row);
        EXPECT_EQ(&row, index.GetTableBookmark());
        EXPECT_ANY_THROW(DSIExtIndexColumn(nullptr, 0));
    }

    TEST(TableSpecification, ConstraintsByKind)
    {
        std::vector<std::unique_ptr<TableConstraint>> constraints;
        // The key columns are deliberately out of ascending order: {1, 0} must come back as {1,
        // 0}, because column order is part of a key and sorting would change it.
        constraints.push_back(std::make_unique<PrimaryKeyConstraint>(std::vector<std::uint16_t>{1, 0}));
        constraints.push_back(std::make_unique<UniqueConstraint>(std::vector<std::uint16_t>{0}));
        Kelvo::Support::SharedPtr<TableSpecification> specification(new TableSpecification(kelvo_wstring(u"c"), kelvo_wstring(u"s"),
            kelvo_wstring(u"t"), std::move(constraints), std::make_unique<Kelvo::DSI::DSIResultSetColumns>()));
        ASSERT_EQ(2u, specification->GetConstraints().size());
        // Both references point into the specification and are valid only until it is released
        // further down.
        TableConstraint& key = *specification->GetConstraints()[0];
        TableConstraint& unique = *specification->GetConstraints()[1];
        EXPECT_EQ(TC_PRIMARY_KEY, key.GetConstraintType());
        EXPECT_EQ((std::vector<std::uint16_t>{1, 0}), key.GetAsPrimaryKeyConstraint()->GetColumns());
        EXPECT_EQ(&unique, unique.GetAsUniqueConstraint());
        EXPECT_EQ("GetAsPrimaryKeyConstraint", CaptureFailure([&] { unique.GetAsPrimaryKeyConstraint(); }).m_parameters.at(0));
        EXPECT_EQ("GetAsUniqueConstraint", CaptureFailure([&] { key.GetAsUniqueConstraint(); }).m_parameters.at(0));

        std::unique_ptr<TableConstraint> copy = key.Clone();
        // Gives up the specification before the clone is read, so the last checks depend on the
        // clone having its own column list.
        specification = Kelvo::Support::SharedPtr<TableSpecification>();
        EXPECT_EQ(TC_PRIMARY_KEY, copy->GetConstraintType());
        EXPECT_EQ((std::vector<std::uint16_t>{1, 0}), copy->GetColumns());
    }
}
