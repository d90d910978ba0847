#include "Support/Step/StepUtilities.h"

#include "Support/Step/StepHost.h"
#include "tools/Socket.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

using namespace Kelvo::Support;
using KelvoTest::StepHost;

// This test program is the host executable: it exports the step-key function (see
// tests/fixtures).
extern "C"
{
    __attribute__((visibility("default"))) pthread_key_t* Kelvo_GetStepKey()
    {
        return KelvoTest::StepTestKey();
    }
}

namespace
{
    class StepUtilitiesTest : public testing::Test
    {
    protected:
        static void SetUpTestSuite()
        {
            Kelvo::sock_init();
            StepUtilities::GetStepKey();
        }

        static void TearDownTestSuite()
        {
            Kelvo::sock_exit();
        }

        void TearDown() override
        {
            pthread_setspecific(*KelvoTest::StepTestKey(), nullptr);
        }
    };
}

TEST_F(StepUtilitiesTest, TheHostsExportEnablesSteps)
{
    EXPECT_TRUE(StepUtilities::IsEnabled());
    // Resolving again changes nothing.
    StepUtilities::GetStepKey();
    EXPECT_TRUE(StepUtilities::IsEnabled());
}

TEST_F(StepUtilitiesTest, StepsReachTheHostWithThePrefix)
{
    StepHost host({0, 0, 0}, "conn7:");
    host.Attach();
    StepUtilities::SetStepName("GetConnectionLock_SQLExecDirect");
    StepUtilities::SetStepName("FreeConnectionLock_SQLExecDirect");
    StepUtilities::SetStepName("");
    EXPECT_GE(host.Channel().m_socket, 0);
    EXPECT_FALSE(host.DriverEndClosed());
    host.Finish();
    EXPECT_EQ((std::vector<std::string>{"conn7:GetConnectionLock_SQLExecDirect",
                                        "conn7:FreeConnectionLock_SQLExecDirect", "conn7:"}),
              host.Messages());
}

TEST_F(StepUtilitiesTest, AnswerOtherThanZeroClosesTheChannel)
{
    StepHost host({1});
    host.Attach();
    StepUtilities::SetStepName("GetConnectionLock_SQLPrepare");
    EXPECT_EQ(-1, host.Channel().m_socket);
    EXPECT_TRUE(host.DriverEndClosed());
    // Later steps on this thread send nothing.
    StepUtilities::SetStepName("FreeConnectionLock_SQLPrepare");
    host.Finish();
    EXPECT_EQ(std::vector<std::string>{"GetConnectionLock_SQLPrepare"}, host.Messages());
}

TEST_F(StepUtilitiesTest, HostGoneClosesTheChannel)
{
    StepHost host({-1});
    host.Attach();
    StepUtilities::SetStepName("GetConnectionLock_SQLFreeStmt");
    EXPECT_EQ(-1, host.Channel().m_socket);
    EXPECT_TRUE(host.DriverEndClosed());
    host.Finish();
    EXPECT_EQ(std::vector<std::string>{"GetConnectionLock_SQLFreeStmt"}, host.Messages());
}

TEST_F(StepUtilitiesTest, ThreadsWithoutAnOpenChannelSendNothing)
{
    StepHost host({});
    host.Attach();
    std::thread other([] { StepUtilities::SetStepName("GetConnectionLock_SQLAllocHandle"); });
    other.join();

    StepHost closed({});
    closed.Channel().m_socket = -1;
    closed.Attach();
    StepUtilities::SetStepName("GetConnectionLock_SQLAllocHandle");

    host.Finish();
    closed.Finish();
    EXPECT_TRUE(host.Messages().empty());
    EXPECT_TRUE(closed.Messages().empty());
}

TEST_F(StepUtilitiesTest, LongStepsAreCutToTheMessageSize)
{
    const std::string prefix(600, 'p');
    const std::string name(600, 'n');
    StepHost host({0, 0}, prefix.c_str());
    host.Attach();
    StepUtilities::SetStepName(name.c_str());
    host.Channel().m_prefix = nullptr;
    StepUtilities::SetStepName((name + name).c_str());
    host.Finish();
    ASSERT_EQ(2u, host.Messages().size());
    EXPECT_EQ(prefix + std::string(398, 'n'), host.Messages()[0]);
    EXPECT_EQ(std::string(998, 'n'), host.Messages()[1]);
}
