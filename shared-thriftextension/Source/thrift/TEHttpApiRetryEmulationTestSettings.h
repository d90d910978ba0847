#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <set>
#include <vector>

#include "Support/kelvo_wstring.h"

namespace Kelvo::Support
{
    class ILogger;
}

namespace Kelvo::ThriftExtension
{
    using Support::kelvo_string;

    /// The emulated status line of the next HTTP response (a test hook).
    struct TEHttpStatusEmulation
    {
        kelvo_string m_statusLine;
        /// The next response's status line is replaced by m_statusLine.
        bool m_isApplied = false;
        /// "HttpApiRetryEmulationTestSettings" was given.
        bool m_isConfigured = false;
        /// The request still goes to the server before its status is replaced.
        bool m_isSendToServer = false;
    };

    /// The emulated statuses of one API call: N emulated responses, one passed through,
    /// then again; the codes cycle independently of the pauses.
    class TEHttpApiRetryEmulationTestSetting
    {
    public:
        /// An empty status set raises "TETestError".
        TEHttpApiRetryEmulationTestSetting(
            const std::set<std::uint16_t>& in_httpStatuses,
            std::uint32_t in_maxNumEmulation,
            Support::ILogger* in_log,
            bool in_isSendToServer);

        TEHttpApiRetryEmulationTestSetting(const TEHttpApiRetryEmulationTestSetting& in_other);
        TEHttpApiRetryEmulationTestSetting& operator=(const TEHttpApiRetryEmulationTestSetting& in_other);
        ~TEHttpApiRetryEmulationTestSetting();

        /// Fills the output for the next response (see the class comment).
        void ApplyEmulationSettings(TEHttpStatusEmulation& io_emulation);

        std::vector<std::uint16_t> m_httpStatuses;
        std::size_t m_nextStatusIndex = 0;
        Support::ILogger* m_log = nullptr;
        std::uint32_t m_maxNumEmulation = 0;
        std::uint32_t m_numEmulationRmaining = 0;
        bool m_isSendToServer = false;
    };

    /// The per-API status emulations of one connection, by exact API call name.
    class TEHttpApiRetryEmulationTestSettings
    {
    public:
        TEHttpApiRetryEmulationTestSettings();
        TEHttpApiRetryEmulationTestSettings(const TEHttpApiRetryEmulationTestSettings& in_other);
        TEHttpApiRetryEmulationTestSettings& operator=(const TEHttpApiRetryEmulationTestSettings& in_other);
        ~TEHttpApiRetryEmulationTestSettings();

        /// "ALL" (any case) stores the setting under every name of in_allApiNames and must be
        /// the only entry; another name must be new and in in_validApiNames. Errors raise
        /// "TETestError".
        void AddEmulationSetting(
            const kelvo_string& in_apiName,
            const TEHttpApiRetryEmulationTestSetting& in_setting,
            const std::set<kelvo_string>& in_validApiNames,
            const std::set<kelvo_string>& in_allApiNames);

        /// The setting of that exact name, or null.
        TEHttpApiRetryEmulationTestSetting* GetEmulationSetting(const kelvo_string& in_apiName);

        /// Emulation only once the connection stands.
        bool m_isStartAfterConnected = false;
        std::map<kelvo_string, TEHttpApiRetryEmulationTestSetting> m_settings;
        Support::ILogger* m_log = nullptr;
    };
}
