/*
 * Runs one writer thread against a reader that both copies the shared settings and reads the token
 * directly, and checks that each result is one of the two complete tokens.
 */
#include <atomic>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "shared-thriftextension/Source/thrift/TESettings.h"

namespace
{
    using Kelvo::ThriftExtension::TEOCISettings;

    /// The token refresher replaces the session token while requests read and copy it: every
    /// read sees one whole token, never a torn one.
    TEST(TEOCISettingsConcurrentTest, TokenReplacedWhileReadAndCopied)
    {
        // The tokens differ in length as well as content, so a mix of one's size and the other's
        // bytes equals neither.
        const std::string first(512, 'a');
        const std::string second(4096, 'b');
        TEOCISettings settings;
        settings.SetSecurityToken(first);
        std::atomic<bool> done{false};
        std::thread refresher([&] {
            for (int i = 0; i < 2000; ++i)
            {
                settings.SetSecurityToken((0 == (i % 2)) ? second : first);
            }
            done = true;
        });
        int reads = 0;
        // The floor of 100 reads holds even if the writer finishes first. Its last pass, i = 1999,
        // is odd and leaves the first token.
        while (!done || (reads < 100))
        {
            const TEOCISettings copy(settings);
            const std::string token = copy.GetSecurityToken();
            ASSERT_TRUE((token == first) || (token == second)) << token.size();
            const std::string direct = settings.GetSecurityToken();
            ASSERT_TRUE((direct == first) || (direct == second)) << direct.size();
            ++reads;
        }
        refresher.join();
        EXPECT_EQ(first, settings.GetSecurityToken());
    }
}
