// Several threads, each with its own connection on one shared environment, connecting and
// disconnecting at once through the driver manager. With Threading=0 (the driver manager's
// default) the calls of the threads enter the driver together, so the driver's own locks
// are all that protects its start-up, its shutdown and its shared objects; with Threading=3
// the driver manager serialises them on the environment.

#include <algorithm>
#include <atomic>
#include <thread>

#include "E2ETestSupport.h"
#include "LeakSuppressions.h"

namespace KelvoE2ETest
{
    namespace
    {
        class E2EConnectConcurrentTest : public E2ETest, public ::testing::WithParamInterface<const char*>
        {
        };

        TEST_P(E2EConnectConcurrentTest, EightThreadsConnectAndDisconnectOnOneEnvironment)
        {
            constexpr int THREADS = 8;
            constexpr int ROUNDS = 10;
            const std::size_t threadsBefore = CountThreads();
            SQLHANDLE environment = SQL_NULL_HANDLE;
            ASSERT_EQ(SQL_SUCCESS, SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &environment));
            ASSERT_EQ(SQL_SUCCESS, SQLSetEnvAttr(environment, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0));
            const std::string dsn = GetParam();
            const std::string keys = GoodConnectionString(dsn);
            std::atomic<int> failures{0};
            std::vector<std::string> firstFailure(THREADS);
            std::vector<std::thread> threads;
            for (int index = 0; index < THREADS; ++index)
            {
                threads.emplace_back([&, index] {
                    SQLHANDLE connection = SQL_NULL_HANDLE;
                    if (SQL_SUCCESS != SQLAllocHandle(SQL_HANDLE_DBC, environment, &connection))
                    {
                        ++failures;
                        return;
                    }
                    for (int round = 0; round < ROUNDS; ++round)
                    {
                        const SQLRETURN rc = SQLDriverConnect(connection, nullptr,
                                                              reinterpret_cast<SQLCHAR*>(const_cast<char*>(keys.c_str())),
                                                              SQL_NTS, nullptr, 0, nullptr, SQL_DRIVER_NOPROMPT);
                        if (SQL_SUCCESS != rc)
                        {
                            if (0 == failures++)
                            {
                                firstFailure[index] = DescribeDiagnostics(SQL_HANDLE_DBC, connection);
                            }
                            continue;
                        }
                        // Each thread reads its own connection's answer while the others
                        // connect and disconnect.
                        SQLCHAR name[64];
                        std::fill(std::begin(name), std::end(name), 'Z');
                        SQLSMALLINT length = -1;
                        if ((SQL_SUCCESS != SQLGetInfo(connection, SQL_DATA_SOURCE_NAME, name, sizeof(name), &length)) ||
                            (static_cast<SQLSMALLINT>(dsn.size()) != length) || (dsn != reinterpret_cast<const char*>(name)) ||
                            ('Z' != name[length + 1]))
                        {
                            ++failures;
                        }
                        if (SQL_SUCCESS != SQLDisconnect(connection))
                        {
                            ++failures;
                        }
                    }
                    if (SQL_SUCCESS != SQLFreeHandle(SQL_HANDLE_DBC, connection))
                    {
                        ++failures;
                    }
                });
            }
            for (std::thread& thread : threads)
            {
                thread.join();
            }
            EXPECT_EQ(SQL_SUCCESS, SQLFreeHandle(SQL_HANDLE_ENV, environment));
            std::string reasons;
            for (const std::string& reason : firstFailure)
            {
                reasons += reason;
            }
            EXPECT_EQ(0, failures.load()) << reasons;
            // Every connect reached the data source and every connection left it again.
            const std::vector<std::string> journal = m_config.Journal();
            EXPECT_EQ(static_cast<std::size_t>(2 * THREADS * ROUNDS), journal.size());
            // The last disconnect shut the driver down: none of its threads is left.
            EXPECT_EQ(threadsBefore, SettledThreadCount(threadsBefore));
        }

        INSTANTIATE_TEST_SUITE_P(DriverManagerThreading, E2EConnectConcurrentTest,
                                 ::testing::Values("e2e", "e2e_serial", "e2e_unload"));
    }
}
