#include "shared-thriftextension/Source/thrift/TEHttpApiRetryEmulationTestSettings.h"

#include "Support/KelvoLogging.h"
#include "Support/KelvoStringUtils.h"
#include "shared-thriftextension/Source/thrift/TEError.h"

namespace Kelvo::ThriftExtension
{
    namespace
    {
        constexpr const char* EMULATION_SETTING_CLASS = "TEHttpApiRetryEmulationTestSetting";
        constexpr const char* EMULATION_SETTINGS_CLASS = "TEHttpApiRetryEmulationTestSettings";
    }

    TEHttpApiRetryEmulationTestSetting::TEHttpApiRetryEmulationTestSetting(
        const std::set<std::uint16_t>& in_httpStatuses,
        std::uint32_t in_maxNumEmulation,
        Support::ILogger* in_log,
        bool in_isSendToServer) :
        m_httpStatuses(in_httpStatuses.begin(), in_httpStatuses.end()),
        m_log(in_log),
        m_maxNumEmulation(in_maxNumEmulation),
        m_numEmulationRmaining(in_maxNumEmulation),
        m_isSendToServer(in_isSendToServer)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_log, TE_NAMESPACE, EMULATION_SETTING_CLASS);
        if (m_httpStatuses.empty())
        {
            ThrowTETestError(
                "The TEHttpStatusRanges passed in to the TEHttpApiRetryEmulationTestSetting function cannot be empty. "
                "Please check the HttpApiRetryEmulationTestSettings configuration.");
        }
    }

    TEHttpApiRetryEmulationTestSetting::TEHttpApiRetryEmulationTestSetting(
        const TEHttpApiRetryEmulationTestSetting& in_other) :
        m_httpStatuses(in_other.m_httpStatuses),
        m_nextStatusIndex(in_other.m_nextStatusIndex),
        m_log(in_other.m_log),
        m_maxNumEmulation(in_other.m_maxNumEmulation),
        m_numEmulationRmaining(in_other.m_numEmulationRmaining),
        m_isSendToServer(in_other.m_isSendToServer)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_log, TE_NAMESPACE, EMULATION_SETTING_CLASS);
    }

    TEHttpApiRetryEmulationTestSetting& TEHttpApiRetryEmulationTestSetting::operator=(
        const TEHttpApiRetryEmulationTestSetting& in_other)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_log, TE_NAMESPACE, EMULATION_SETTING_CLASS);
        if (this != &in_other)
        {
            m_httpStatuses = in_other.m_httpStatuses;
            m_nextStatusIndex = in_other.m_nextStatusIndex;
            m_log = in_other.m_log;
            m_maxNumEmulation = in_other.m_maxNumEmulation;
            m_numEmulationRmaining = in_other.m_numEmulationRmaining;
            m_isSendToServer = in_other.m_isSendToServer;
        }
        return *this;
    }

    TEHttpApiRetryEmulationTestSetting::~TEHttpApiRetryEmulationTestSetting()
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_log, TE_NAMESPACE, EMULATION_SETTING_CLASS);
    }

    void TEHttpApiRetryEmulationTestSetting::ApplyEmulationSettings(TEHttpStatusEmulation& io_emulation)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_log, TE_NAMESPACE, EMULATION_SETTING_CLASS);
        if (0 != m_numEmulationRmaining)
        {
            io_emulation.m_isSendToServer = m_isSendToServer;
            io_emulation.m_isApplied = true;
            const std::uint16_t status = m_httpStatuses[m_nextStatusIndex];
            m_nextStatusIndex = (m_nextStatusIndex + 1) % m_httpStatuses.size();
            io_emulation.m_statusLine = "HTTP/1.1 " + std::to_string(status) + " TEST";
            --m_numEmulationRmaining;
            KELVO_LOG_TRACE(m_log, TE_NAMESPACE, EMULATION_SETTING_CLASS, "Applying emulated HTTP status line: %s",
                            io_emulation.m_statusLine.c_str());
            return;
        }
        io_emulation.m_isApplied = false;
        io_emulation.m_statusLine.clear();
        m_numEmulationRmaining = m_maxNumEmulation;
        KELVO_LOG_TRACE(m_log, TE_NAMESPACE, EMULATION_SETTING_CLASS,
                        "The max number of emulation had already been reached.Emulation is not being applied and "
                        "m_numEmulationRmaining is being reset to %s.",
                        std::to_string(m_numEmulationRmaining).c_str());
    }

    TEHttpApiRetryEmulationTestSettings::TEHttpApiRetryEmulationTestSettings()
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_log, TE_NAMESPACE, EMULATION_SETTINGS_CLASS);
    }

    TEHttpApiRetryEmulationTestSettings::TEHttpApiRetryEmulationTestSettings(
        const TEHttpApiRetryEmulationTestSettings& in_other) :
        m_isStartAfterConnected(in_other.m_isStartAfterConnected),
        m_settings(in_other.m_settings),
        m_log(in_other.m_log)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_log, TE_NAMESPACE, EMULATION_SETTINGS_CLASS);
    }

    TEHttpApiRetryEmulationTestSettings& TEHttpApiRetryEmulationTestSettings::operator=(
        const TEHttpApiRetryEmulationTestSettings& in_other)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_log, TE_NAMESPACE, EMULATION_SETTINGS_CLASS);
        if (this != &in_other)
        {
            m_isStartAfterConnected = in_other.m_isStartAfterConnected;
            m_settings = in_other.m_settings;
            m_log = in_other.m_log;
        }
        return *this;
    }

    TEHttpApiRetryEmulationTestSettings::~TEHttpApiRetryEmulationTestSettings()
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_log, TE_NAMESPACE, EMULATION_SETTINGS_CLASS);
    }

    void TEHttpApiRetryEmulationTestSettings::AddEmulationSetting(
        const kelvo_string& in_apiName,
        const TEHttpApiRetryEmulationTestSetting& in_setting,
        const std::set<kelvo_string>& in_validApiNames,
        const std::set<kelvo_string>& in_allApiNames)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_log, TE_NAMESPACE, EMULATION_SETTINGS_CLASS);
        if (Support::EqualsNoCase(in_apiName, "ALL"))
        {
            if (!m_settings.empty())
            {
                ThrowTETestError(
                    "If emulation test settings is specified for all API calls then that has to be the only "
                    "configuration specified in the value of HttpApiRetryEmulationTestSettings. There are currently "
                    "more than one emulation configurations specified in the  value of "
                    "HttpApiRetryEmulationTestSettings, which is not valid. Please check your test configurations.");
            }
            for (const kelvo_string& name : in_allApiNames)
            {
                m_settings.emplace(name, in_setting);
            }
            return;
        }
        if (0 != m_settings.count(in_apiName))
        {
            ThrowTETestError(
                "There are more than one emulation configurations defined for the API call \"" + in_apiName +
                "\" in the value of HttpApiRetryEmulationTestSettings. There can be at most one emulation "
                "configuration specified for an API call in the value of HttpApiRetryEmulationTestSettings. Please "
                "check your configuration.");
        }
        if (0 != in_validApiNames.count(in_apiName))
        {
            m_settings.emplace(in_apiName, in_setting);
            return;
        }
        kelvo_string validNames;
        for (const kelvo_string& name : in_validApiNames)
        {
            if (!validNames.empty())
            {
                validNames += ", ";
            }
            validNames += name;
        }
        ThrowTETestError("The API call name \"" + in_apiName +
                         "\" passed in is not valid. The valid API call names are (" + validNames +
                         ").  Please check your configuration.");
    }

    TEHttpApiRetryEmulationTestSetting* TEHttpApiRetryEmulationTestSettings::GetEmulationSetting(
        const kelvo_string& in_apiName)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_log, TE_NAMESPACE, EMULATION_SETTINGS_CLASS);
        const auto found = m_settings.find(in_apiName);
        return (m_settings.end() == found) ? nullptr : &found->second;
    }
}
