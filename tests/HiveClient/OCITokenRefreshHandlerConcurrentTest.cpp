// The refresher stores a new token while requests read it on other threads.
#include "HiveClient/OCITokenRefreshHandler.h"

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "HiveClient/OCITokenRefreshTestSupport.h"

using namespace KelvoTest;

namespace
{
    TEST(OCITokenRefreshHandlerConcurrent, RequestsReadTheTokenWhileItIsReplaced)
    {
        OCIRefreshFixture fixture;
        const std::int64_t expiry = OCIRefreshNow() + 3600;
        // The padding makes the token thousands of characters long, so a read that overlaps a
        // write has plenty of text to get wrong. The same token is served at each refresh, which
        // leaves just two legal values.
        const std::string token = OCIRefreshJwt(expiry, 5000);
        fixture.m_server.SetRefreshToken(token);
        std::atomic<bool> isDone{false};
        std::atomic<int> unexpected{0};
        std::vector<std::thread> readers;
        for (int i = 0; i < 4; ++i)
        {
            readers.emplace_back([&]() {
                // Each read is whole: the old token or the new one, never a mix.
                do
                {
                    // The token is held in a local string, so both comparisons look at the same
                    // reading.
                    const std::string seen = fixture.m_settings.m_ociSettings.GetSecurityToken();
                    if ((seen != "old-token") && (seen != token))
                    {
                        ++unexpected;
                    }
                } while (!isDone);
            });
        }
        for (int refresh = 0; refresh < 3; ++refresh)
        {
            fixture.Handler().HandleSendHeartbeat();
        }
        // Set after the last refresh, so the readers overlap all three. The loop tests it at the
        // end, which gives each reader at least one read even if it starts late.
        isDone = true;
        for (std::thread& reader : readers)
        {
            reader.join();
        }
        EXPECT_EQ(0, unexpected);
        EXPECT_EQ(token, fixture.m_settings.m_ociSettings.GetSecurityToken());
        EXPECT_EQ(expiry, fixture.m_settings.m_ociSettings.m_tokenExpiry);
    }
}
