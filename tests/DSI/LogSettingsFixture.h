#pragma once

// Fixtures of the log tests: driver-wide settings read from an ini file in a temporary
// folder (the registry hives moved there too), and the lines of a text file.

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "Support/PlatformAbstraction/KelvoSettingReader.h"
#include "Support/PlatformAbstraction/Registry/Registry.h"
#include "Support/PlatformAbstraction/SettingsTestSupport.h"
#include "Support/PlatformHooks.h"

namespace KelvoTest
{
    /// The settings of the Driver section for the life of the object; nothing else is read.
    class ScopedLogSettings
    {
    public:
        explicit ScopedLogSettings(const std::map<std::string, std::string>& in_settings)
        {
            using namespace Kelvo::Support;
            Registry::SetHiveDirectory(HIVE_CURRENT_USER, m_folder / "user");
            Registry::SetHiveDirectory(HIVE_LOCAL_MACHINE, m_folder / "machine");
            std::string ini = "[Driver]\n";
            for (const auto& [key, value] : in_settings)
            {
                ini += key + "=" + value + "\n";
            }
            const std::string iniPath = m_folder / "kelvo.ini";
            WriteFile(iniPath, ini);
            KelvoSettingReader::Clear();
            KelvoSettingReader::Initialize(kelvo_wstring::CreateFromUTF8(iniPath), kelvo_wstring(u"Kelvo"),
                                           kelvo_wstring(u"Driver"));
        }

        ~ScopedLogSettings()
        {
            using namespace Kelvo::Support;
            KelvoSettingReader::Clear();
            PlatformHooks::SetAppCharEncodingFunction(nullptr);
            Registry::SetHiveDirectory(HIVE_CURRENT_USER, "");
            Registry::SetHiveDirectory(HIVE_LOCAL_MACHINE, "");
        }

        ScopedLogSettings(const ScopedLogSettings&) = delete;
        ScopedLogSettings& operator=(const ScopedLogSettings&) = delete;

    private:
        TempFolder m_folder;
    };

    inline std::vector<std::string> FileLines(const std::string& in_text)
    {
        std::vector<std::string> lines;
        std::istringstream stream(in_text);
        for (std::string line; std::getline(stream, line);)
        {
            lines.push_back(line);
        }
        return lines;
    }
}
