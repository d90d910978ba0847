#pragma once

// Fixtures of the log tests: driver-wide settings read from an ini file in a temporary
// folder (the registry hives moved there too), the lines of a text file, and the shape of a
// log line.

#include <cctype>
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

    /// True when the text has the shape: in the shape 'A' stands for an upper-case letter,
    /// 'a' for a lower-case letter, '9' for a digit, '#' for one or more digits; any other
    /// character stands for itself.
    inline bool MatchesShape(const std::string& in_text, const std::string& in_shape)
    {
        std::size_t position = 0;
        for (const char expected : in_shape)
        {
            if ('#' == expected)
            {
                const std::size_t start = position;
                while ((position < in_text.size()) && std::isdigit(static_cast<unsigned char>(in_text[position])))
                {
                    ++position;
                }
                if (start == position)
                {
                    return false;
                }
                continue;
            }
            if (position >= in_text.size())
            {
                return false;
            }
            const unsigned char character = static_cast<unsigned char>(in_text[position++]);
            const bool fits = ('A' == expected)   ? (0 != std::isupper(character))
                              : ('a' == expected) ? (0 != std::islower(character))
                              : ('9' == expected) ? (0 != std::isdigit(character))
                                                  : (static_cast<char>(character) == expected);
            if (!fits)
            {
                return false;
            }
        }
        return position == in_text.size();
    }
}
