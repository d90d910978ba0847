#include "DriverCommon/TolvaSettings.h"

#include "Support/KelvoLogging.h"
#include "Support/PlatformAbstraction/Threading/CriticalSection.h"
#include "shared-driversupport/Source/Product/DSProductSettings.h"

namespace Kelvo::Tolva
{
    namespace
    {
        constexpr const char* TOLVA_SETTINGS_NAMESPACE = "Kelvo::QuarventisODBC";
        constexpr const char* TOLVA_SETTINGS_CLASS = "TolvaSettings";

        /// The product flag, false when the product does not name it.
        bool ReadTolvaSettingsProductFlag(const char16_t* in_key)
        {
            bool value = false;
            DriverSupport::DSProductSettings::GetBoolSetting(kelvo_wstring(in_key), value);
            return value;
        }
    }

    TolvaLumbrelTestSettings::~TolvaLumbrelTestSettings() = default;

    TolvaSettings::TolvaSettings(
        Support::CriticalSection* in_capabilityLock,
        Support::CriticalSection* in_testSettingsLock,
        Support::CriticalSection* in_stragglerTestLock) :
        m_testClientSettings(in_testSettingsLock),
        m_lumbrelTestSettings(in_stragglerTestLock),
        m_capabilityLock(in_capabilityLock)
    {
        m_port = 10000;
        m_isEnableCurlDebugLogging = ReadTolvaSettingsProductFlag(u"EnableCurlDebugLogging");
        m_isSetDatabaseWithQuery = ReadTolvaSettingsProductFlag(u"SetDatabaseWithQuery");
    }

    bool TolvaSettings::IsServerVersionAtLeast(std::uint16_t in_major, std::uint16_t in_minor, std::uint16_t in_patch) const
    {
        if (m_serverMajorVersion != in_major)
        {
            return m_serverMajorVersion > in_major;
        }
        if (m_serverMinorVersion != in_minor)
        {
            return m_serverMinorVersion > in_minor;
        }
        return m_serverPatchVersion >= in_patch;
    }

    void TolvaSettings::SetServerNotSupportsFetchFirst()
    {
        KELVO_LOG_FUNCTION_ENTRANCE(nullptr, TOLVA_SETTINGS_NAMESPACE, TOLVA_SETTINGS_CLASS);
        Support::CriticalSectionLock lock(m_capabilityLock);
        m_isServerSupportsFetchFirst = false;
    }

    void TolvaSettings::SetServerNotSupportsFetchPrior()
    {
        KELVO_LOG_FUNCTION_ENTRANCE(nullptr, TOLVA_SETTINGS_NAMESPACE, TOLVA_SETTINGS_CLASS);
        Support::CriticalSectionLock lock(m_capabilityLock);
        m_isServerSupportsFetchPrior = false;
    }

    void TolvaSettings::SetServerReportsIncorrectStartRowOffset()
    {
        KELVO_LOG_FUNCTION_ENTRANCE(nullptr, TOLVA_SETTINGS_NAMESPACE, TOLVA_SETTINGS_CLASS);
        Support::CriticalSectionLock lock(m_capabilityLock);
        m_isServerReportsCorrectStartRowOffset = false;
    }

    bool TolvaSettings::IsServerSupportsFetchFirst() const
    {
        Support::CriticalSectionLock lock(m_capabilityLock);
        return m_isServerSupportsFetchFirst;
    }

    bool TolvaSettings::IsServerSupportsFetchPrior() const
    {
        Support::CriticalSectionLock lock(m_capabilityLock);
        return m_isServerSupportsFetchPrior;
    }

    std::uint32_t TolvaSettings::GetConnectTimeoutSeconds() const
    {
        if (0 < m_connectionTimeout)
        {
            return m_connectionTimeout;
        }
        return m_isLoginTimeoutSet ? m_loginTimeout : 0;
    }

    bool TolvaSettings::IsServerReportsCorrectStartRowOffset() const
    {
        Support::CriticalSectionLock lock(m_capabilityLock);
        return m_isServerReportsCorrectStartRowOffset;
    }

    bool TolvaSettings::IsStartRowOffsetAsExpected(std::int64_t in_serverOffset, std::int64_t in_base, std::int64_t in_count) const
    {
        Support::CriticalSectionLock lock(m_capabilityLock);
        // Offsets near the ends of the range would overflow the sum; no page starts there.
        std::int64_t expected = 0;
        return m_isServerReportsCorrectStartRowOffset && !__builtin_add_overflow(in_base, in_count, &expected) &&
               (in_serverOffset == expected);
    }
}
