/*
 * Checks how DataRequest pairs a metadata pointer with a value holder and tracks separately
 * whether it owns each. The tests start from one SQL_INTEGER metadata kept in the fixture, and the
 * constructor's flag decides whether a request borrows or clones it. They then copy, move, retype
 * or swap the holder and look at the ownership flags, offset, size and default flag. Comparing
 * addresses does most of the work: equal means shared, different means a separate object.
 */
#include "Support/TypedDataWrapper/DataRequest.h"

#include <cstring>
#include <memory>

#include <gtest/gtest.h>
#include <sqlext.h>

#include "Support/TypedDataWrapper/SqlData.h"
#include "Support/TypedDataWrapper/SqlFixedLengthType.h"
#include "Support/TypedDataWrapper/SqlTypeMetadata.h"
#include "Support/TypedDataWrapper/SqlVarLengthOwnedType.h"
#include "TDWTestHelpers.h"
#include "ValueTestHelpers.h"

namespace Kelvo::Support
{
    namespace
    {
        class DataRequestTest : public testing::Test
        {
        protected:
            DataRequestTest() : m_integer(Testing::MetadataFactory().CreateNewSqlTypeMetadata(SQL_INTEGER))
            {
            }

            // Requests built with false keep this raw pointer, so it must outlive them; as a
            // fixture member it is destroyed after the test body's locals.
            std::unique_ptr<SqlTypeMetadata> m_integer;
        };

        // Returns a mutable reference into the request's holder, so assigning through it changes
        // the stored value. The reference cast throws std::bad_cast if the holder is of another
        // type.
        std::int32_t& IntegerOf(const DataRequest& in_request)
        {
            return dynamic_cast<SqlFixedLengthType<std::int32_t>&>(*in_request.GetSqlData()).GetValue();
        }

        TEST_F(DataRequestTest, OwnsTheHolderItMadeAndTheMetadataItCloned)
        {
            DataRequest borrowed(m_integer.get(), false);
            EXPECT_EQ(m_integer.get(), borrowed.GetMetadata());
            EXPECT_EQ(m_integer.get(), borrowed.GetSqlData()->GetMetadata());
            EXPECT_TRUE(borrowed.OwnsSqlData());
            EXPECT_FALSE(borrowed.OwnsMetadata());

            DataRequest cloned(m_integer.get(), true);
            EXPECT_NE(m_integer.get(), cloned.GetMetadata());
            // The holder must refer to the clone, not to the metadata passed in, or it would
            // depend on the caller's object.
            EXPECT_EQ(cloned.GetMetadata(), cloned.GetSqlData()->GetMetadata());
            EXPECT_EQ(SQL_INTEGER, cloned.GetMetadata()->GetSqlType());
            EXPECT_TRUE(cloned.OwnsMetadata());
            EXPECT_EQ(0, cloned.GetOffset());
            EXPECT_EQ(0, cloned.GetMaxSize());
            EXPECT_FALSE(cloned.IsDefault());

            EXPECT_THROW(cloned.Initialize(m_integer.get()), std::runtime_error);
        }

        TEST_F(DataRequestTest, CopyGetsAFreshHolderNotTheValue)
        {
            DataRequest original(m_integer.get(), true);
            IntegerOf(original) = 42;
            // 3 << 33 is 25769803776, whose low 32 bits are all zero, so narrowing the offset
            // anywhere would show up as 0.
            original.SetOffset(std::int64_t{3} << 33);
            original.SetMaxSize(-1);
            original.SetDefault(true);

            const DataRequest copy(original);
            EXPECT_NE(original.GetSqlData(), copy.GetSqlData());
            // The copy builds a new holder of the same type, so it reads 0 rather than 42, while
            // offset, size and default flag do carry over.
            EXPECT_EQ(0, IntegerOf(copy));
            EXPECT_NE(original.GetMetadata(), copy.GetMetadata()); // its own clone
            EXPECT_EQ(std::int64_t{3} << 33, copy.GetOffset());
            EXPECT_EQ(-1, copy.GetMaxSize());
            EXPECT_TRUE(copy.IsDefault());

            DataRequest assigned;
            assigned = original;
            EXPECT_NE(original.GetSqlData(), assigned.GetSqlData());
            EXPECT_TRUE(assigned.OwnsSqlData());
        }

        TEST_F(DataRequestTest, BorrowedHoldersAreShared)
        {
            SqlFixedLengthType<std::int32_t> holder(m_integer.get());
            DataRequest request(m_integer.get(), false);
            request.SetOffset(9);
            request.SetDefault(true);
            // Attaching an outside holder drops the request's own metadata pointer and resets the
            // offset from 9 to 0 and the default flag to false.
            request.SetSqlData(&holder);
            EXPECT_EQ(&holder, request.GetSqlData());
            EXPECT_EQ(nullptr, request.GetMetadata());
            EXPECT_FALSE(request.OwnsSqlData());
            EXPECT_EQ(0, request.GetOffset());
            EXPECT_FALSE(request.IsDefault());

            // Unlike an owned holder, a borrowed one is not rebuilt on copy: both requests point
            // at the same object.
            const DataRequest copy(request);
            EXPECT_EQ(&holder, copy.GetSqlData());
        }

        TEST_F(DataRequestTest, MovingLeavesTheSourceEmpty)
        {
            DataRequest original(m_integer.get(), true);
            // Saved before the move, because the source's pointer is null afterwards.
            SqlData* holder = original.GetSqlData();
            DataRequest moved(std::move(original));
            EXPECT_EQ(holder, moved.GetSqlData());
            EXPECT_TRUE(moved.OwnsSqlData());
            EXPECT_EQ(nullptr, original.GetSqlData()); // NOLINT(bugprone-use-after-move)
            EXPECT_FALSE(original.OwnsSqlData());
        }

        TEST_F(DataRequestTest, RetypingReplacesMetadataAndHolder)
        {
            DataRequest request(m_integer.get(), false);
            request.SetOffset(5);
            request.SetMaxSize(10);
            // The request borrowed its metadata until now; retyping gives it metadata of its own
            // and leaves m_integer unchanged.
            request.SetSqlType(SQL_VARCHAR, false);
            EXPECT_EQ(SQL_VARCHAR, request.GetMetadata()->GetSqlType());
            EXPECT_NE(nullptr, dynamic_cast<SqlVarLengthOwnedType*>(request.GetSqlData()));
            EXPECT_TRUE(request.OwnsMetadata());
            EXPECT_EQ(0, request.GetOffset());
            EXPECT_EQ(0, request.GetMaxSize());

            request.SetMetadata(m_integer.get(), false);
            EXPECT_EQ(m_integer.get(), request.GetMetadata());
            EXPECT_NE(nullptr, dynamic_cast<SqlFixedLengthType<std::int32_t>*>(request.GetSqlData()));

            // A type without a holder leaves the request as it was.
            EXPECT_EQ("SQLTypeNotSupported", Testing::RaisedKey([&] { request.SetSqlType(1234, false); }));
            // Still the pointer set by SetMetadata, so a failed retype must not lose the previous
            // metadata.
            EXPECT_EQ(m_integer.get(), request.GetMetadata());
        }
    }
}
