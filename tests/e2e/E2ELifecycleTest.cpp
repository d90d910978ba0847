// The driver's whole life through the driver manager, which frees the driver's environment
// at the last disconnect and after every failed connect (and, with DontDLClose=0, unloads
// the library): start-up and shutdown run on every cycle, and nothing may be left behind.
// The driver's logs, written at the most verbose level, never show a secret.

#include "E2ETestSupport.h"

namespace KelvoE2ETest
{
    namespace
    {
        // The parameter is the name of the data source to connect to, so each TEST_P below runs
        // once per name in the instantiation.
        class E2ELifecycleTest : public E2ETest, public ::testing::WithParamInterface<const char*>
        {
        };

        TEST_P(E2ELifecycleTest, AHundredConnectCyclesLeaveNoThreadAndStartTheDriverEachTime)
        {
            constexpr int CYCLES = 100;
            const std::size_t threadsBefore = CountThreads();
            // Both baselines are taken before the first connect, so log lines and threads that
            // already exist do not count against the cycles.
            const std::size_t startsBefore = CountOccurrences(m_config.Logs(), "Allocating environment handle.");
            for (int cycle = 0; cycle < CYCLES; ++cycle)
            {
                // Declared inside the loop so that the handles are destroyed at the end of each
                // cycle. One object kept across the cycles would not exercise start-up and
                // shutdown each time.
                Handles handles;
                ASSERT_EQ(SQL_SUCCESS, handles.DriverConnect(GoodConnectionString(GetParam())))
                    << "cycle " << cycle << ": " << DescribeDiagnostics(SQL_HANDLE_DBC, handles.Connection());
                SQLCHAR name[32] = {};
                SQLSMALLINT length = 0;
                ASSERT_EQ(SQL_SUCCESS, SQLGetInfo(handles.Connection(), SQL_DATA_SOURCE_NAME, name, sizeof(name), &length));
                // Confirms that the connection really uses the data source under test and not the
                // other one.
                EXPECT_EQ(std::string(GetParam()), reinterpret_cast<const char*>(name));
            }
            EXPECT_EQ(threadsBefore, SettledThreadCount(threadsBefore));
            // Each cycle accounts for two journal lines, so 100 cycles must give exactly 200.
            EXPECT_EQ(static_cast<std::size_t>(2 * CYCLES), m_config.Journal().size());
            // The driver must start exactly once per cycle: a lower count means an environment was
            // kept, a higher one that it was allocated again.
            EXPECT_EQ(startsBefore + CYCLES, CountOccurrences(m_config.Logs(), "Allocating environment handle."));
        }

        TEST_P(E2ELifecycleTest, FailedConnectsShutTheDriverDownToo)
        {
            const std::size_t threadsBefore = CountThreads();
            for (int cycle = 0; cycle < 10; ++cycle)
            {
                Handles handles;
                // The password is wrong, so each connect fails after the driver has been loaded,
                // and the thread count must still return to its starting value.
                ASSERT_EQ(SQL_ERROR, handles.DriverConnect(std::string("DSN=") + GetParam() + ";UID=alice;PWD=nope"));
            }
            EXPECT_EQ(threadsBefore, SettledThreadCount(threadsBefore));
            // A refused login must leave no trace in the data source's journal.
            EXPECT_TRUE(m_config.Journal().empty());
        }

        INSTANTIATE_TEST_SUITE_P(DriverManagerUnloading, E2ELifecycleTest, ::testing::Values("e2e", "e2e_unload"));

        class E2ELogTest : public E2ETest
        {
        };

        TEST_F(E2ELogTest, NoSecretOfTheConnectionStringReachesTheMostVerboseLog)
        {
            // Different from PASSWORD, so a leak on the failing path can be told from one on the
            // successful paths.
            const std::string wrongPassword = "wr0ng-Pa55-e2e";
            {
                Handles handles;
                ASSERT_EQ(SQL_SUCCESS, handles.DriverConnect(GoodConnectionString()));
                // The completed string goes back to the application, never into the log.
                EXPECT_NE(std::string::npos, handles.m_completed.find("UID=alice"));
            }
            {
                // The same credentials now arrive as separate SQLConnect arguments instead of a
                // connection string. Because this bypasses DriverConnect, the Handles object has
                // to be told about the connection.
                Handles handles;
                ASSERT_EQ(SQL_SUCCESS, SQLConnect(handles.Connection(), reinterpret_cast<SQLCHAR*>(const_cast<char*>("e2e")), SQL_NTS,
                                                  reinterpret_cast<SQLCHAR*>(const_cast<char*>("alice")), SQL_NTS,
                                                  reinterpret_cast<SQLCHAR*>(const_cast<char*>(PASSWORD)), SQL_NTS));
                handles.MarkConnected(true);
            }
            {
                Handles handles;
                // Puts two secrets into one failing connect, so that error reporting is covered as
                // well as normal logging.
                ASSERT_EQ(SQL_ERROR, handles.DriverConnect("DSN=e2e;UID=alice;PWD=" + wrongPassword +
                                                           ";AccessToken=" + ACCESS_TOKEN));
            }
            const std::string logs = m_config.Logs();
            // Guards the searches below: with a quieter log the secrets would be absent for the
            // wrong reason and the test would prove nothing.
            ASSERT_NE(std::string::npos, logs.find(" TRACE ")) << "the log is not at the most verbose level";
            EXPECT_NE(std::string::npos, logs.find("SQLDriverConnect"));
            // The logs are read once, after all three connects, so every secret is searched for in
            // the output of every path.
            for (const std::string& secret : {std::string(PASSWORD), std::string(ACCESS_TOKEN), wrongPassword})
            {
                EXPECT_EQ(std::string::npos, logs.find(secret)) << secret;
            }
        }
    }
}
