// The driver manager's connection pool (Pooling=Yes in [ODBC], CPTimeout on the driver) and
// process exits with connections still open or pooled. Each case runs in a process of its
// own, since the pool and the exit belong to the process.
//
// The driver manager pools the connections of every driver once pooling is on: one without
// CPTimeout expires at once, but only when the clock has moved on to the next second, so
// whether such a connection is reused depends on timing and is not tested.

#include "E2ETestSupport.h"

namespace KelvoE2ETest
{
    namespace
    {
        class E2EPoolingTest : public E2ETest
        {
        protected:
            ProcessResult Run(const std::string& in_scenario, const std::string& in_dsn)
            {
                return RunProcess({KELVO_E2E_APP, in_scenario, GoodConnectionString(in_dsn)}, m_pooled.Variables());
            }

            /// A configuration with pooling on, for the child processes only.
            E2EConfiguration m_pooled{true, false};
        };

        TEST_F(E2EPoolingTest, AReconnectReusesThePooledConnectionAfterAskingWhetherItIsDead)
        {
            const ProcessResult result = Run("reuse", "e2e_pooled");
            ASSERT_EQ(0, result.m_status) << result.m_output;
            // The second connect took the pooled connection: the data source saw one connect,
            // and the pool never disconnected it before the process ended.
            EXPECT_EQ(std::vector<std::string>{"connect alice"}, m_pooled.Journal());
            EXPECT_NE(std::string::npos, m_pooled.Logs().find("SQL_ATTR_CONNECTION_DEAD"));
        }

        TEST_F(E2EPoolingTest, AProcessExitsCleanlyWithOpenOrPooledConnections)
        {
            for (const char* scenario : {"exit-open", "exit-pooled"})
            {
                for (const char* dsn : {"e2e", "e2e_pooled", "e2e_unload"})
                {
                    SCOPED_TRACE(std::string(scenario) + " " + dsn);
                    const ProcessResult result = Run(scenario, dsn);
                    EXPECT_EQ(0, result.m_status) << result.m_output;
                }
            }
        }
    }
}
