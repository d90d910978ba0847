#pragma once

// Fixtures of the configuration, setting and log tests: a temporary folder, files written
// into it, and environment variables set for one scope.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "Support/PlatformAbstraction/ConfigurationMap.h"

namespace KelvoTest
{
    /// The entries of a configuration as (name, value) texts, in the map's order.
    using Entries = std::vector<std::pair<std::string, std::string>>;

    inline Entries ToEntries(const Kelvo::Support::ConfigurationMap& in_map)
    {
        Entries entries;
        for (const auto& [name, value] : in_map)
        {
            entries.emplace_back(name.GetAsUTF8(), value.GetString());
        }
        return entries;
    }

    /// A new empty folder under the system's temporary folder, removed with its contents.
    class TempFolder
    {
    public:
        TempFolder()
        {
            std::string pattern = (std::filesystem::temp_directory_path() / "kelvo-settings-XXXXXX").string();
            if (nullptr == ::mkdtemp(pattern.data()))
            {
                ADD_FAILURE() << "mkdtemp failed";
            }
            m_path = pattern;
        }

        ~TempFolder()
        {
            std::error_code ignored;
            std::filesystem::remove_all(m_path, ignored);
        }

        TempFolder(const TempFolder&) = delete;
        TempFolder& operator=(const TempFolder&) = delete;

        const std::filesystem::path& Path() const
        {
            return m_path;
        }

        std::string operator/(const std::string& in_name) const
        {
            return (m_path / in_name).string();
        }

    private:
        std::filesystem::path m_path;
    };

    inline void WriteFile(const std::string& in_path, const std::string& in_contents)
    {
        std::filesystem::create_directories(std::filesystem::path(in_path).parent_path());
        std::ofstream stream(in_path, std::ios::binary | std::ios::trunc);
        stream << in_contents;
        ASSERT_TRUE(stream.good()) << in_path;
    }

    inline std::string ReadFile(const std::string& in_path)
    {
        std::ifstream stream(in_path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>());
    }

    /// Sets (or, with nullopt, removes) an environment variable for the scope.
    class ScopedEnv
    {
    public:
        ScopedEnv(const char* in_name, std::optional<std::string> in_value) : m_name(in_name)
        {
            if (const char* old = std::getenv(in_name))
            {
                m_old = old;
            }
            Apply(in_value);
        }

        ~ScopedEnv()
        {
            Apply(m_old);
        }

        ScopedEnv(const ScopedEnv&) = delete;
        ScopedEnv& operator=(const ScopedEnv&) = delete;

    private:
        void Apply(const std::optional<std::string>& in_value)
        {
            if (in_value)
            {
                ::setenv(m_name.c_str(), in_value->c_str(), 1);
            }
            else
            {
                ::unsetenv(m_name.c_str());
            }
        }

        std::string m_name;
        std::optional<std::string> m_old;
    };
}
