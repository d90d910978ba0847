#pragma once

// Fixtures of the start-up tests: driver-wide settings in temporary registry hives (the
// start-up points the setting reader at its own ini file name, which no test folder holds),
// drivers that count their lives, and the threads of the process.

#include <atomic>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "DSITestSupport.h"
#include "ProcessThreads.h"
#include "DSI/SharedSingletonManager.h"
#include "Support/PlatformAbstraction/KelvoSettingReader.h"
#include "Support/PlatformAbstraction/Registry/Registry.h"
#include "Support/RecordingLogger.h"

namespace KelvoTest
{
    /// A test driver that counts its constructions and destructions. When a log level is
    /// chosen (SetNextLogLevel) the next driver logs into a RecordingLogger of that level.
    class CountingDriver : public TestDriver
    {
    public:
        CountingDriver()
        {
            ++s_constructed;
            const int level = s_nextLogLevel.exchange(-1);
            if (level >= 0)
            {
                auto log = std::make_unique<RecordingLogger>(static_cast<Kelvo::Support::LogLevel>(level));
                s_lastLog = log.get();
                SetDriverLog(std::move(log));
            }
        }

        ~CountingDriver() override
        {
            ++s_destroyed;
            s_lastLog = nullptr;
        }

        static IDriver* Create(void*& out_moduleHandle)
        {
            out_moduleHandle = reinterpret_cast<void*>(&CountingDriver::Create);
            return new CountingDriver();
        }

        static void SetNextLogLevel(Kelvo::Support::LogLevel in_level)
        {
            s_nextLogLevel = static_cast<int>(in_level);
        }

        /// The recording log of the living driver, or null.
        static RecordingLogger* LastLog()
        {
            return s_lastLog;
        }

        /// The event handler drivers made from now on give the ODBC layer (null: none).
        static void SetEventHandler(EventHandler in_handler)
        {
            s_eventHandler = in_handler;
        }

        EventHandler GetEventHandler() override
        {
            return s_eventHandler.load();
        }

        static inline std::atomic<int> s_constructed{0};
        static inline std::atomic<int> s_destroyed{0};

    private:
        static inline std::atomic<EventHandler> s_eventHandler{nullptr};
        static inline std::atomic<int> s_nextLogLevel{-1};
        static inline RecordingLogger* s_lastLog = nullptr;
    };

    /// A factory that builds nothing.
    inline Kelvo::DSI::IDriver* CreateNoDriver(void*& /* out_moduleHandle */)
    {
        return nullptr;
    }

    /// Settings in temporary hives, the counting driver's factory, and a start-up state
    /// checked to be clean on both ends.
    class StartupEnvironment
    {
    public:
        explicit StartupEnvironment(const SettingMap& in_settings = {})
        {
            Kelvo::Support::Registry::SetHiveDirectory(Kelvo::Support::HIVE_CURRENT_USER, m_folder.Folder() + "user");
            Kelvo::Support::Registry::SetHiveDirectory(Kelvo::Support::HIVE_LOCAL_MACHINE,
                                                       m_folder.Folder() + "machine");
            WriteSettings(in_settings);
            Kelvo::Support::KelvoSettingReader::Clear();
            m_previousFactory = Kelvo::DSI::SharedSingletonManager::SetCreateDriverFunction(&CountingDriver::Create);
        }

        ~StartupEnvironment()
        {
            Kelvo::DSI::SharedSingletonManager::SetCreateDriverFunction(m_previousFactory);
            Kelvo::Support::KelvoSettingReader::Clear();
            Kelvo::Support::Registry::SetHiveDirectory(Kelvo::Support::HIVE_CURRENT_USER, "");
            Kelvo::Support::Registry::SetHiveDirectory(Kelvo::Support::HIVE_LOCAL_MACHINE, "");
        }

        StartupEnvironment(const StartupEnvironment&) = delete;
        StartupEnvironment& operator=(const StartupEnvironment&) = delete;

        const TempDir& Folder() const
        {
            return m_folder;
        }

        /// Replaces the settings (LogPath and ERRORMESSAGESPATH in the folder unless given);
        /// the next start-up reads them.
        void WriteSettings(const SettingMap& in_settings)
        {
            SettingMap settings = in_settings;
            settings.emplace("LogPath", m_folder.Folder() + "logs/");
            settings.emplace("ERRORMESSAGESPATH", m_folder.Folder() + "messages/");
            std::string hive = "[SOFTWARE\\Kelvo\\Driver]\n";
            for (const auto& [key, value] : settings)
            {
                hive += key + "=" + value + "\n";
            }
            m_folder.Write("user/registry.ini", hive);
            std::filesystem::create_directories(m_folder.Path() / "logs");
        }

    private:
        TempDir m_folder;
        Kelvo::DSI::SharedSingletonManager::CreateDriverFunction m_previousFactory = nullptr;
    };
}
