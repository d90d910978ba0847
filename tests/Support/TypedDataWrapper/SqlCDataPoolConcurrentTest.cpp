/*
 * Four threads draw holders of changing C types from one SqlCDataPool, count any holder that
 * arrives with the wrong type, and give it back; the idle count is read once they are joined.
 */
#include "Support/TypedDataWrapper/SqlCDataPool.h"

#include <memory>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <sqlext.h>

#include "Support/TypedDataWrapper/SqlCData.h"
#include "Support/TypedDataWrapper/SqlCTypeMetadata.h"
#include "Support/TypedDataWrapper/SqlCTypeMetadataFactory.h"
#include "ValueTestHelpers.h"

namespace Kelvo::Support
{
    namespace
    {
        TEST(SqlCDataPoolConcurrentTest, StatementsShareOnePool)
        {
            Testing::InstallTypedDataServices();
            SqlCTypeMetadataFactory factory(nullptr, ENC_UTF8);
            SqlCDataPool pool(&factory);
            const std::int16_t types[] = {SQL_C_CHAR, SQL_C_SLONG, SQL_C_DOUBLE, SQL_C_BINARY};

            std::vector<std::thread> threads;
            // Thread t writes only element t, so the counters need no lock, and the gtest checks
            // stay on the main thread.
            std::vector<int> mismatches(4, 0);
            for (int t = 0; t < 4; ++t)
            {
                threads.emplace_back([&, t] {
                    for (int i = 0; i < 500; ++i)
                    {
                        const std::int16_t type = types[(t + i) % 4];
                        std::unique_ptr<SqlCData> holder = pool.Get(type);
                        if (type != holder->GetMetadata()->GetCType())
                        {
                            ++mismatches[static_cast<std::size_t>(t)];
                        }
                        holder->SetLength(i);
                        pool.Release(std::move(holder));
                    }
                });
            }
            for (std::thread& thread : threads)
            {
                thread.join();
            }
            EXPECT_EQ(std::vector<int>(4, 0), mismatches);
            // No thread keeps more than one holder at a time, so a pool that reuses idle holders
            // ends with four if all threads overlapped and one if they ran in turn.
            EXPECT_GE(4u, pool.GetIdleCount());
            EXPECT_LE(1u, pool.GetIdleCount());
        }
    }
}
