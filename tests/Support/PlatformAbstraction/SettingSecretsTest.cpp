/*
 * Checks which setting names SettingSecrets::IsSecretName treats as secret, whatever their case.
 */
#include <gtest/gtest.h>

#include "Support/PlatformAbstraction/SettingSecrets.h"

namespace
{
    using Kelvo::Support::SettingSecrets;

    TEST(SettingSecretsTest, SecretNamesIgnoringCase)
    {
        struct Case
        {
            const char* m_name;
            bool m_secret;
        };
        // Any name that starts with http.header. is expected to be secret, even a custom one such
        // as X-Custom. The prefix counts only at the start, so Xhttp.header.Y is not secret.
        for (const Case& testCase : {Case{"PWD", true}, Case{"pwd", true}, Case{"Auth_AccessToken", true},
                                     Case{"Client_Secret", true}, Case{"http.header.Authorization", true},
                                     Case{"HTTP.HEADER.X-Custom", true}, Case{"UID", false}, Case{"Host", false},
                                     Case{"httpPath", false}, Case{"Xhttp.header.Y", false}})
        {
            EXPECT_EQ(testCase.m_secret, SettingSecrets::IsSecretName(Kelvo::kelvo_string(testCase.m_name)))
                << testCase.m_name;
        }
    }
}
