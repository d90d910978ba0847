#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "ConnectionTestSupport.h"
#include "DSI/DSIStmtProperties.h"
#include "Support/AttributeData.h"

using namespace Kelvo::DSI;
using namespace Kelvo::Support;

namespace
{
    class DSIStatementConcurrentTest : public KelvoTest::ConnectionFixture
    {
    };

    // A statement's workers (its memory waits, the server client's time-outs) read its
    // properties on their own threads while the application sets them on another: a value
    // read stays whole while the reader holds it, and new ids may reshape the store meanwhile.
    TEST_F(DSIStatementConcurrentTest, ValuesReadStayWholeWhilePropertiesAreReplaced)
    {
        auto connection = MakeConnection();
        KelvoTest::TestStatement statement(connection.get(), true);
        statement.SetProperty(DSI_STMT_QUERY_TIMEOUT, AttributeData::MakeNewUIntNativeAttributeData(30));

        std::atomic<bool> done{false};
        std::atomic<std::uint64_t> reads{0};
        std::atomic<std::uint64_t> wrongValues{0};
        std::vector<std::thread> readers;
        for (int reader = 0; reader < 3; ++reader)
        {
            readers.emplace_back([&] {
                while (!done.load() || (reads.load() < 1000))
                {
                    const auto timeout = statement.GetProperty(DSI_STMT_QUERY_TIMEOUT);
                    for (int pass = 0; pass < 2; ++pass)
                    {
                        const std::uintptr_t seconds = timeout->GetUIntNativeValue();
                        wrongValues.fetch_add(((30 == seconds) || (31 == seconds)) ? 0 : 1);
                        std::this_thread::yield();
                    }
                    reads.fetch_add(1);
                }
            });
        }
        for (std::uint32_t round = 0; round < 3000; ++round)
        {
            statement.SetProperty(DSI_STMT_QUERY_TIMEOUT, AttributeData::MakeNewUIntNativeAttributeData(30 + (round & 1)));
            statement.SetProperty(static_cast<std::int32_t>(5000 + round), AttributeData::MakeNewUInt32AttributeData(1));
        }
        done.store(true);
        for (std::thread& thread : readers)
        {
            thread.join();
        }
        EXPECT_EQ(0u, wrongValues.load());
        EXPECT_EQ(31u, statement.GetProperty(DSI_STMT_QUERY_TIMEOUT)->GetUIntNativeValue());
    }
}
