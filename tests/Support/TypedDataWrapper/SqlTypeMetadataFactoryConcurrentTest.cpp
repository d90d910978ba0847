/*
 * Builds the expected field text of each standard SQL type, signed and unsigned, on one thread,
 * then has six threads request the same records from one shared factory and compare. Mismatches
 * are only counted inside the threads, and the count is asserted once they have all been joined.
 */
#include "Support/TypedDataWrapper/SqlTypeMetadataFactory.h"

#include <atomic>
#include <latch>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "Support/TypedDataWrapper/SqlDataTypeUtilities.h"
#include "Support/TypedDataWrapper/SqlTypeMetadata.h"
#include "Support/SingletonWrapperT.h"
#include "tests/Support/TypedDataWrapper/SqlTypeMetadataFields.h"

namespace Kelvo::Support
{
    namespace
    {
        // Threads of one connection make the first records of every kind at the same time: each
        // gets a record equal to the standard set-up, whichever thread's first record is kept.
        TEST(SqlTypeMetadataFactoryConcurrentTest, FirstRecordsOnManyThreads)
        {
            SingletonWrapperT<SqlDataTypeUtilities>::SetInstance(new SqlDataTypeUtilities());
            SqlTypeMetadataFactory factory(ENC_UTF8, ENC_UTF16_LE);
            // Filled before any thread starts and only read afterwards, so the threads share it
            // without a lock.
            std::vector<std::string> expected;
            for (const std::int16_t sqlType : Testing::STANDARD_SQL_TYPES)
            {
                for (const bool isUnsigned : {false, true})
                {
                    SqlTypeMetadata setUp(&factory);
                    factory.SetupStandardMetadata(setUp, sqlType, isUnsigned, TDW_BUFFER_ATTACHED);
                    expected.push_back(Testing::FieldsOf(setUp));
                }
            }

            constexpr int THREADS = 6;
            // The count must equal the number of threads started: with fewer arrivals, every
            // waiting thread would block forever.
            std::latch start(THREADS);
            std::atomic<int> failures{0};
            std::vector<std::thread> threads;
            for (int t = 0; t < THREADS; ++t)
            {
                threads.emplace_back([&] {
                    start.arrive_and_wait();
                    // Round 0 holds each thread's first request for every kind; later rounds
                    // repeat the requests.
                    for (int round = 0; round < 20; ++round)
                    {
                        std::size_t i = 0;
                        for (const std::int16_t sqlType : Testing::STANDARD_SQL_TYPES)
                        {
                            for (const bool isUnsigned : {false, true})
                            {
                                const auto made = factory.CreateNewSqlTypeMetadata(sqlType, isUnsigned, TDW_BUFFER_ATTACHED);
                                // The index relies on both loops running in the order that filled
                                // the list: the second type's unsigned record is entry 3.
                                if (expected[i++] != Testing::FieldsOf(*made))
                                {
                                    ++failures;
                                }
                            }
                        }
                    }
                });
            }
            for (std::thread& thread : threads)
            {
                // The lambda captures locals by reference, so every thread must end before they go
                // out of scope.
                thread.join();
            }
            EXPECT_EQ(0, failures.load());
        }
    }
}
