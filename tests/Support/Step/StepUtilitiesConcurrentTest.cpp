#include "Support/Step/StepUtilities.h"

#include "Support/Step/StepHost.h"
#include "tools/Socket.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

using namespace Kelvo::Support;
using KelvoTest::StepHost;

extern "C"
{
    __attribute__((visibility("default"))) pthread_key_t* Kelvo_GetStepKey()
    {
        return KelvoTest::StepTestKey();
    }
}

TEST(StepUtilitiesConcurrentTest, EachThreadTalksOverItsOwnChannel)
{
    Kelvo::sock_init();
    StepUtilities::GetStepKey();
    ASSERT_TRUE(StepUtilities::IsEnabled());

    constexpr int THREADS = 6;
    constexpr int STEPS = 40;
    std::vector<std::unique_ptr<StepHost>> hosts;
    std::vector<std::string> prefixes;
    for (int i = 0; i < THREADS; ++i)
    {
        prefixes.push_back("t" + std::to_string(i) + ":");
    }
    for (int i = 0; i < THREADS; ++i)
    {
        // Every thread announces STEPS + 2 steps; the odd threads' hosts refuse step
        // STEPS - 1, closing the channel, so their last two steps send nothing.
        std::vector<int> answers((i % 2 == 0) ? STEPS + 2 : STEPS, 0);
        answers.back() = (i % 2);
        hosts.push_back(std::make_unique<StepHost>(answers, prefixes[i].c_str()));
    }

    std::vector<std::thread> threads;
    for (int i = 0; i < THREADS; ++i)
    {
        threads.emplace_back([&hosts, i] {
            hosts[i]->Attach();
            for (int step = 0; step < STEPS + 2; ++step)
            {
                StepUtilities::SetStepName(("step" + std::to_string(step)).c_str());
            }
        });
    }
    for (std::thread& thread : threads)
    {
        thread.join();
    }

    for (int i = 0; i < THREADS; ++i)
    {
        StepHost& host = *hosts[i];
        EXPECT_EQ(i % 2 == 1, host.Channel().m_socket == -1) << i;
        host.Finish();
        const std::size_t expected = (i % 2 == 0) ? STEPS + 2 : STEPS;
        ASSERT_EQ(expected, host.Messages().size()) << i;
        for (int step = 0; step < STEPS; ++step)
        {
            EXPECT_EQ(prefixes[i] + "step" + std::to_string(step), host.Messages()[step]);
        }
    }
    Kelvo::sock_exit();
}
