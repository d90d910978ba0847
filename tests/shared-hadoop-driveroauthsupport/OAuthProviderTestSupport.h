#pragma once

// Fixtures of the token-provider tests: OAuth settings pointed at the loopback identity
// provider, a retry clock that records its waits, and error checks by component and key.

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Support/ErrorException.h"
#include "Support/RecordingLogger.h"
#include "shared-hadoop-driveroauthsupport/IdentityProviderTestSupport.h"
#include "shared-hadoop-driveroauthsupport/Source/OAuthRESTAction.h"
#include "shared-hadoop-driveroauthsupport/Source/OAuthSettings.h"

namespace KelvoTest
{
    /// OAuth settings trusting the identity provider's CA, with the values given.
    inline void SetOAuthValues(Kelvo::DriverOAuthSupport::OAuthSettings& io_settings,
                               const std::vector<std::pair<std::string, std::string>>& in_values)
    {
        for (const auto& [key, value] : in_values)
        {
            io_settings.m_values[Kelvo::Support::kelvo_wstring::CreateFromUTF8(key)] =
                Kelvo::Support::kelvo_wstring::CreateFromUTF8(value);
        }
    }

    inline void TrustIdentityProvider(Kelvo::DriverOAuthSupport::OAuthSettings& io_settings,
                                      const LoopbackIdentityProvider& in_idp)
    {
        io_settings.m_sslSettings.m_enableSSL = true;
        io_settings.m_sslSettings.m_useSystemTrustStore = false;
        io_settings.m_sslSettings.m_checkCertRevocation = false;
        io_settings.m_sslSettings.m_trustedCaCertsPemFile = in_idp.CaFile();
    }

    /// A retry clock that records each wait and moves its time by it.
    class RecordingRetryClock : public Kelvo::DriverOAuthSupport::IOAuthRetryClock
    {
    public:
        std::chrono::steady_clock::time_point Now() override
        {
            return m_now;
        }

        void Sleep(std::chrono::seconds in_duration) override
        {
            m_waits.push_back(in_duration.count());
            m_now += in_duration;
        }

        std::chrono::steady_clock::time_point m_now{};
        std::vector<long long> m_waits;
    };

    /// Runs the action, expecting an ErrorException of the component and key; returns it.
    inline Kelvo::Support::ErrorException ExpectOAuthError(const std::function<void()>& in_action, std::int32_t in_component,
                                                           const std::string& in_key)
    {
        try
        {
            in_action();
        }
        catch (const Kelvo::Support::ErrorException& exception)
        {
            EXPECT_EQ(in_key, exception.GetLocalizableDiagnostic().GetMessageKey().GetAsUTF8()) << exception.what();
            EXPECT_EQ(in_component, exception.GetComponentId()) << exception.what();
            return exception;
        }
        ADD_FAILURE() << "no ErrorException " << in_key;
        return Kelvo::Support::ErrorException(Kelvo::Support::DIAG_GENERAL_ERROR, 0, u"none");
    }

    /// The first parameter of the error as UTF-8; empty without one.
    inline std::string FirstParameter(const Kelvo::Support::ErrorException& in_exception)
    {
        const std::vector<Kelvo::Support::kelvo_wstring>& parameters = in_exception.GetMessageParameters();
        return parameters.empty() ? std::string() : parameters[0].GetAsUTF8();
    }

    /// Every message the logger received, one per entry.
    inline std::string AllLogText(const RecordingLogger& in_logger)
    {
        std::string text;
        for (const RecordingLogger::Entry& entry : in_logger.Entries())
        {
            text += entry.m_message + "\n";
        }
        return text;
    }
}
