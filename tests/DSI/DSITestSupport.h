#pragma once

// Fixtures of the data-source interface tests: temporary folders, driver-wide settings read
// from a generated ini file, message files, and a driver that can be built.

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <stdexcept>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "DSI/DSIDriver.h"
#include "DSI/DSIDriverSingleton.h"
#include "DSI/DSIEnvironment.h"
#include "Support/PlatformAbstraction/KelvoSettingReader.h"
#include "Support/kelvo_wstring.h"

namespace KelvoTest
{
    /// A new folder under the system's temporary folder, removed with its contents.
    class TempDir
    {
    public:
        TempDir()
        {
            std::string pattern = (std::filesystem::temp_directory_path() / "kelvo-dsi-XXXXXX").string();
            if (nullptr == ::mkdtemp(pattern.data()))
            {
                throw std::runtime_error("mkdtemp failed");
            }
            m_path = pattern;
        }

        ~TempDir()
        {
            std::error_code error;
            std::filesystem::remove_all(m_path, error);
        }

        TempDir(const TempDir&) = delete;
        TempDir& operator=(const TempDir&) = delete;

        const std::filesystem::path& Path() const
        {
            return m_path;
        }

        /// The folder with a final '/'.
        std::string Folder() const
        {
            return m_path.string() + "/";
        }

        /// Writes a file (folders created), replacing an existing one.
        std::filesystem::path Write(const std::string& in_relativePath, const std::string& in_content) const
        {
            const std::filesystem::path path = m_path / in_relativePath;
            std::filesystem::create_directories(path.parent_path());
            std::ofstream stream(path, std::ios::binary | std::ios::trunc);
            stream << in_content;
            return path;
        }

        std::string Read(const std::string& in_relativePath) const
        {
            std::ifstream stream(m_path / in_relativePath, std::ios::binary);
            return std::string(std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>());
        }

    private:
        std::filesystem::path m_path;
    };

    using SettingMap = std::map<std::string, std::string>;

    /// Points the driver-wide setting reader at an ini file holding the settings (plus
    /// LogPath in a temporary folder unless given) for the life of the object. Values are
    /// written in double quotes, so blanks survive.
    class ScopedDriverSettings
    {
    public:
        explicit ScopedDriverSettings(const SettingMap& in_settings = {})
        {
            Apply(in_settings);
        }

        ~ScopedDriverSettings()
        {
            Kelvo::Support::KelvoSettingReader::Clear();
        }

        ScopedDriverSettings(const ScopedDriverSettings&) = delete;
        ScopedDriverSettings& operator=(const ScopedDriverSettings&) = delete;

        /// Replaces the settings. The reader starts over: listeners of other objects are
        /// dropped, as at a restart of the reader.
        void Apply(const SettingMap& in_settings)
        {
            SettingMap settings = in_settings;
            settings.emplace("LogPath", m_folder.Folder() + "logs/");
            std::filesystem::create_directories(m_folder.Path() / "logs");
            std::string ini = "[Driver]\n";
            for (const auto& [key, value] : settings)
            {
                ini += key + "=\"" + value + "\"\n";
            }
            m_iniPath = m_folder.Write("settings.ini", ini).string();
            Kelvo::Support::KelvoSettingReader::Clear();
            Kelvo::Support::KelvoSettingReader::Initialize(
                Kelvo::Support::kelvo_wstring::CreateFromUTF8(m_iniPath), Kelvo::Support::kelvo_wstring(u"Kelvo"),
                Kelvo::Support::kelvo_wstring(u"Driver"));
        }

        /// The LogPath folder.
        std::filesystem::path LogFolder() const
        {
            return m_folder.Path() / "logs";
        }

        const TempDir& Folder() const
        {
            return m_folder;
        }

    private:
        TempDir m_folder;
        std::string m_iniPath;
    };

    /// The DSI environment base with the one operation a driver must add (no connections
    /// in these tests).
    class TestEnvironment : public Kelvo::DSI::DSIEnvironment
    {
    public:
        using DSIEnvironment::DSIEnvironment;
        using DSIEnvironment::CreateConnection;

        std::unique_ptr<Kelvo::DSI::IConnection> CreateConnection() override
        {
            throw std::logic_error("no connections in these tests");
        }
    };

    /// The DSI driver base with the one operation a driver must add.
    class TestDriver : public Kelvo::DSI::DSIDriver
    {
    public:
        std::unique_ptr<Kelvo::DSI::IEnvironment> CreateEnvironment() override
        {
            return std::make_unique<TestEnvironment>(this);
        }
    };

    /// Registers a driver as the process driver for a scope.
    class ScopedDriverRegistration
    {
    public:
        explicit ScopedDriverRegistration(Kelvo::DSI::IDriver* in_driver)
        {
            Kelvo::DSI::DSIDriverSingleton::SetInstance(in_driver, nullptr);
        }

        ~ScopedDriverRegistration()
        {
            Kelvo::DSI::DSIDriverSingleton::SetInstance(nullptr, nullptr);
        }

        ScopedDriverRegistration(const ScopedDriverRegistration&) = delete;
        ScopedDriverRegistration& operator=(const ScopedDriverRegistration&) = delete;
    };

    /// Splits a line of the file logger: "Mmm dd hh:mm:ss.mmm " (letters and digits where
    /// shown), the five-character tag, a blank, the thread id, a blank, then the rest. False
    /// when the line does not have that shape or another tag. A final CR is ignored.
    inline bool SplitLogLine(std::string in_line, const std::string& in_tag, std::string& out_rest)
    {
        if (!in_line.empty() && ('\r' == in_line.back()))
        {
            in_line.pop_back();
        }
        const std::string shape = "Aaa 99 99:99:99.999 ";
        if (in_line.size() < shape.size() + in_tag.size() + 3)
        {
            return false;
        }
        for (std::size_t i = 0; i < shape.size(); ++i)
        {
            const unsigned char character = static_cast<unsigned char>(in_line[i]);
            const bool fits = ('A' == shape[i])   ? (0 != std::isupper(character))
                              : ('a' == shape[i]) ? (0 != std::islower(character))
                              : ('9' == shape[i]) ? (0 != std::isdigit(character))
                                                  : (shape[i] == in_line[i]);
            if (!fits)
            {
                return false;
            }
        }
        std::size_t position = shape.size();
        if ((0 != in_line.compare(position, in_tag.size(), in_tag)) || (' ' != in_line[position + in_tag.size()]))
        {
            return false;
        }
        position += in_tag.size() + 1;
        const std::size_t digits = position;
        while ((position < in_line.size()) && std::isdigit(static_cast<unsigned char>(in_line[position])))
        {
            ++position;
        }
        if ((digits == position) || (position >= in_line.size()) || (' ' != in_line[position]))
        {
            return false;
        }
        out_rest = in_line.substr(position + 1);
        return true;
    }

    /// The lines of a text, without their line ends.
    inline std::vector<std::string> SplitLines(const std::string& in_text)
    {
        std::vector<std::string> lines;
        std::istringstream stream(in_text);
        std::string line;
        while (std::getline(stream, line))
        {
            lines.push_back(line);
        }
        return lines;
    }

    /// An XML message file with one package.
    inline std::string MessageFile(const std::string& in_defaultComponent, int in_componentId,
                                   const std::string& in_errors)
    {
        return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Messages>\n  <Package DefaultComponent=\"" +
               in_defaultComponent + "\" ID=\"" + std::to_string(in_componentId) + "\">\n" + in_errors +
               "  </Package>\n</Messages>\n";
    }

    /// One Error element.
    inline std::string ErrorElement(const std::string& in_key, int in_nativeErrorCode, const std::string& in_text)
    {
        return "    <Error Key=\"" + in_key + "\" NativeErrorCode=\"" + std::to_string(in_nativeErrorCode) + "\">" +
               in_text + "</Error>\n";
    }
}
