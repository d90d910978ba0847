/*
 * Checks the state a SqlCData carries between uses: its metadata, owned or borrowed, the bound
 * pointer with its offset, two lengths and the null and validity flags. Retyping is the central
 * step, as it decides which of these survive, and the pool tests see its effect when a released
 * holder comes back under another type. The factory is a fixture member passed by address, so it
 * outlives the holders and pools local to each test.
 */
#include "Support/TypedDataWrapper/SqlCData.h"

#include <cstdint>
#include <limits>
#include <memory>

#include <gtest/gtest.h>
#include <sqlext.h>

#include "Support/TypedDataWrapper/SqlCDataPool.h"
#include "Support/TypedDataWrapper/SqlCTypeMetadata.h"
#include "Support/TypedDataWrapper/SqlCTypeMetadataFactory.h"
#include "ValueTestHelpers.h"

namespace Kelvo::Support
{
    namespace
    {
        class SqlCDataTest : public testing::Test
        {
        protected:
            // m_factory is constructed before this body runs, so the services are installed after
            // the factory exists but before a test asks it for metadata.
            SqlCDataTest()
            {
                Testing::InstallTypedDataServices();
            }

            SqlCTypeMetadataFactory m_factory{nullptr, ENC_UTF8};
        };

        TEST_F(SqlCDataTest, LengthsAndOffsetsAreSqlLenWide)
        {
            static_assert(sizeof(SQLLEN) == sizeof(std::int64_t), "64-bit ODBC");
            SqlCData holder(&m_factory, static_cast<std::int16_t>(SQL_C_CHAR));
            EXPECT_TRUE(holder.OwnsMetadata());
            EXPECT_EQ(SQL_C_CHAR, holder.GetMetadata()->GetCType());
            EXPECT_FALSE(holder.IsNull());
            EXPECT_TRUE(holder.IsBufferValid());
            EXPECT_EQ(nullptr, holder.GetBufferAtOffset());

            // 5 GiB is 5368709120, above the 4294967295 that 32 unsigned bits can hold, so a
            // narrowed field would return another number. The converted length gets one more,
            // which shows that the two lengths are stored apart.
            const std::int64_t beyond32Bits = std::int64_t{5} * 1024 * 1024 * 1024;
            holder.SetLength(beyond32Bits);
            holder.SetConvertedLength(beyond32Bits + 1);
            EXPECT_EQ(beyond32Bits, holder.GetLength());
            EXPECT_EQ(beyond32Bits + 1, holder.GetConvertedLength());

            // Row-wise binding: the offset moves the value pointer by whole rows.
            char rows[64] = {};
            holder.SetDataPointer(rows);
            holder.SetBindOffset(40);
            EXPECT_EQ(rows + 40, holder.GetBufferAtOffset());
            holder.ClearDataPointer();
            // The offset is still 40 here, yet it must not be added to a null pointer: callers can
            // test the result for null whatever the offset.
            EXPECT_EQ(nullptr, holder.GetBufferAtOffset());
            EXPECT_EQ(40, holder.GetBindOffset());
        }

        TEST_F(SqlCDataTest, RetypingResetsTheBindingButKeepsTheLength)
        {
            SqlCData holder(&m_factory, static_cast<std::int16_t>(SQL_C_NUMERIC));
            SqlCTypeMetadata* first = holder.GetMetadata();
            // 5 differs from the default precision of SQL_C_NUMERIC, so reading anything else
            // after the retyping proves that the metadata was reset.
            first->SetPrecision(5);
            char buffer[8];
            holder.SetDataPointer(buffer);
            holder.SetBindOffset(4);
            holder.SetLength(12);
            holder.SetConvertedLength(9);
            holder.SetNull(true);
            holder.SetBufferValid(false);

            // The same type: the metadata is reset, not replaced.
            holder.SetCType(SQL_C_NUMERIC);
            EXPECT_EQ(first, holder.GetMetadata());
            EXPECT_NE(5, holder.GetMetadata()->GetPrecision());
            EXPECT_EQ(nullptr, holder.GetDataPointer());
            EXPECT_EQ(0, holder.GetBindOffset());
            EXPECT_EQ(0, holder.GetConvertedLength());
            EXPECT_EQ(12, holder.GetLength());
            EXPECT_FALSE(holder.IsNull());
            EXPECT_TRUE(holder.IsBufferValid());

            holder.SetCType(SQL_C_DOUBLE);
            EXPECT_EQ(SQL_C_DOUBLE, holder.GetMetadata()->GetCType());
            EXPECT_EQ(8, holder.GetMetadata()->GetOctetLength());
            EXPECT_TRUE(holder.OwnsMetadata());

            // An unknown type leaves the holder as it was.
            EXPECT_THROW(holder.SetCType(12345), ErrorException);
            EXPECT_EQ(SQL_C_DOUBLE, holder.GetMetadata()->GetCType());
        }

        TEST_F(SqlCDataTest, BorrowedMetadataIsNotDeleted)
        {
            std::unique_ptr<SqlCTypeMetadata> metadata = m_factory.CreateNewSqlCTypeMetadata(SQL_C_SLONG);
            {
                SqlCData holder(&m_factory, metadata.get());
                EXPECT_FALSE(holder.OwnsMetadata());
                // Retyping the borrowed object in place would change the caller's metadata, so the
                // holder has to switch to metadata of its own.
                holder.SetCType(SQL_C_WCHAR);
                EXPECT_NE(metadata.get(), holder.GetMetadata());
                EXPECT_TRUE(holder.OwnsMetadata());
            }
            // Read after the holder is gone: had its destructor deleted the borrowed object, this
            // would touch freed memory and the unique_ptr would delete it again.
            EXPECT_EQ(SQL_C_SLONG, metadata->GetCType());
        }

        TEST_F(SqlCDataTest, PoolReusesReleasedHolders)
        {
            SqlCDataPool pool(&m_factory);
            std::unique_ptr<SqlCData> first = pool.Get(SQL_C_CHAR);
            ASSERT_NE(nullptr, first);
            EXPECT_EQ(SQL_C_CHAR, first->GetMetadata()->GetCType());
            SqlCData* address = first.get();
            first->SetNull(true);

            pool.Release(std::move(first));
            // Releasing null is accepted and adds nothing, so the idle count below is 1 after two
            // calls.
            pool.Release(nullptr);
            EXPECT_EQ(1u, pool.GetIdleCount());

            std::unique_ptr<SqlCData> again = pool.Get(SQL_C_TYPE_TIMESTAMP);
            EXPECT_EQ(address, again.get());
            EXPECT_EQ(SQL_C_TYPE_TIMESTAMP, again->GetMetadata()->GetCType());
            EXPECT_FALSE(again->IsNull());
            EXPECT_EQ(0u, pool.GetIdleCount());

            std::unique_ptr<SqlCData> fresh = pool.Get(SQL_C_BINARY);
            // The pool is empty at this point and the first holder is still alive in again, so a
            // new holder cannot share its address.
            EXPECT_NE(address, fresh.get());
            pool.Release(std::move(again));
            pool.Release(std::move(fresh));
            EXPECT_EQ(2u, pool.GetIdleCount());
        }
    }
}
