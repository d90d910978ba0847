#include <sql.h>
#include <sqlext.h>

#include <atomic>
#include <memory>
#include <thread>

#include <gtest/gtest.h>

#include "DescriptorTestSupport.h"
#include "ODBC/Descriptor/ExplicitAppDescriptor.h"

namespace
{
    using Kelvo::ODBC::ExplicitAppDescriptor;
    using KelvoTest::DescValue;

    class DescriptorConcurrentTest : public KelvoTest::DescriptorFixture
    {
    protected:
        std::unique_ptr<ExplicitAppDescriptor> MakeExplicit()
        {
            return std::make_unique<ExplicitAppDescriptor>(m_driver.GetMessageSource(), &m_context.m_log, m_context);
        }
    };

    // Copies in both directions between two descriptors with locks of their own: each
    // copy holds both locks, so they must be taken in one order or the threads hang.
    TEST_F(DescriptorConcurrentTest, CopiesInOppositeDirectionsFinish)
    {
        std::unique_ptr<ExplicitAppDescriptor> first = MakeExplicit();
        std::unique_ptr<ExplicitAppDescriptor> second = MakeExplicit();
        SQLINTEGER value = 0;
        ASSERT_EQ(SQL_SUCCESS, first->SQLSetDescFieldW(1, SQL_DESC_CONCISE_TYPE, DescValue(SQL_C_LONG), 0));
        ASSERT_EQ(SQL_SUCCESS, first->SQLSetDescFieldW(1, SQL_DESC_DATA_PTR, &value, 0));
        ASSERT_EQ(SQL_SUCCESS, second->SQLSetDescFieldW(1, SQL_DESC_CONCISE_TYPE, DescValue(SQL_C_LONG), 0));
        ASSERT_EQ(SQL_SUCCESS, second->SQLSetDescFieldW(1, SQL_DESC_DATA_PTR, &value, 0));
        constexpr int COPIES = 20000;
        int failures = 0;
        std::atomic<int> ready{0};
        std::thread other([&]() {
            ++ready;
            while (ready.load() < 2)
            {
            }
            for (int i = 0; i < COPIES; ++i)
            {
                failures += (SQL_SUCCESS == first->SQLCopyDesc(*second)) ? 0 : 1;
            }
        });
        int ownFailures = 0;
        ++ready;
        while (ready.load() < 2)
        {
        }
        for (int i = 0; i < COPIES; ++i)
        {
            ownFailures += (SQL_SUCCESS == second->SQLCopyDesc(*first)) ? 0 : 1;
        }
        other.join();
        EXPECT_EQ(0, failures);
        EXPECT_EQ(0, ownFailures);
        SQLPOINTER data = nullptr;
        ASSERT_EQ(SQL_SUCCESS, first->SQLGetDescFieldW(1, SQL_DESC_DATA_PTR, &data, 0, nullptr));
        EXPECT_EQ(&value, data);
    }

    // Readers and a writer of one explicit descriptor: every read sees a whole record.
    TEST_F(DescriptorConcurrentTest, ReadsAndWritesOfOneDescriptorAreSerialised)
    {
        std::unique_ptr<ExplicitAppDescriptor> descriptor = MakeExplicit();
        constexpr int ROUNDS = 2000;
        std::thread writer([&]() {
            for (int i = 0; i < ROUNDS; ++i)
            {
                const SQLSMALLINT type = (0 == i % 2) ? SQL_C_LONG : SQL_C_TYPE_TIMESTAMP;
                EXPECT_EQ(SQL_SUCCESS, descriptor->SQLSetDescFieldW(2, SQL_DESC_CONCISE_TYPE, DescValue(type), 0));
            }
        });
        for (int i = 0; i < ROUNDS; ++i)
        {
            SQLSMALLINT type = 0;
            SQLSMALLINT subType = 0;
            const SQLRETURN result = descriptor->SQLGetDescRecW(
                2, nullptr, 0, nullptr, &type, &subType, nullptr, nullptr, nullptr, nullptr);
            if (SQL_SUCCESS == result)
            {
                // SQL_C_LONG has no subcode; SQL_DATETIME always has 3 here.
                EXPECT_TRUE(((SQL_C_LONG == type) && (0 == subType)) || ((SQL_DATETIME == type) && (3 == subType)) ||
                            ((SQL_C_DEFAULT == type) && (0 == subType)))
                    << type << "/" << subType;
            }
            else
            {
                EXPECT_EQ(SQL_NO_DATA, result);
            }
        }
        writer.join();
    }
}
