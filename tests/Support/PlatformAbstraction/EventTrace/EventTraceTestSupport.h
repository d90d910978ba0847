#pragma once

// Fixtures of the event layer tests: provider ids, a session file in a temporary folder and
// the records read back from it.

#include <sstream>
#include <string>
#include <vector>

#include "Support/PlatformAbstraction/EventTrace/EventProviderGuid.h"
#include "Support/PlatformAbstraction/SettingsTestSupport.h"

namespace KelvoTest
{
    /// A provider id of its own for every test, so that registrations never meet.
    inline Kelvo::Support::EventProviderGuid MakeProviderGuid(std::uint16_t in_number)
    {
        Kelvo::Support::EventProviderGuid guid;
        guid.m_data1 = 0x6B29FC40u;
        guid.m_data2 = 0xCA47;
        guid.m_data3 = in_number;
        for (int i = 0; i < 8; ++i)
        {
            guid.m_data4[i] = static_cast<std::uint8_t>(0x10 + i);
        }
        return guid;
    }

    inline std::vector<std::string> ReadLines(const std::string& in_path)
    {
        std::vector<std::string> lines;
        std::istringstream stream(ReadFile(in_path));
        for (std::string line; std::getline(stream, line);)
        {
            lines.push_back(line);
        }
        return lines;
    }

    /// The tab-separated fields of a record.
    inline std::vector<std::string> SplitFields(const std::string& in_record)
    {
        std::vector<std::string> fields;
        std::size_t start = 0;
        for (std::size_t tab = in_record.find('\t'); tab != std::string::npos; tab = in_record.find('\t', start))
        {
            fields.push_back(in_record.substr(start, tab - start));
            start = tab + 1;
        }
        fields.push_back(in_record.substr(start));
        return fields;
    }
}
