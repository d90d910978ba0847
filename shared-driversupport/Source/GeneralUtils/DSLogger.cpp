/*
 * Sends log lines to one of two sinks, an event-trace logger or a file logger, and lets the sink
 * be swapped while the logger is in use. The constructor picks it from driver-wide settings,
 * UpdateSettings picks again from a connection's settings, and WriteMessage formats the line and
 * passes it to the sink m_isEtwMode selects. After construction, the flag, both sink pointers and
 * the path are touched under m_lock, so they change together.
 */
#include "shared-driversupport/Source/Core/DSSettingKeys.h"
#include "shared-driversupport/Source/GeneralUtils/DSLogger.h"

#include <atomic>

#include "DSI/DSIDriver.h"
#include "DSI/DSIFileLogger.h"
#include "DSI/ETWLogger.h"
#include "Support/PlatformAbstraction/EventTrace/EventProviderGuid.h"
#include "Support/PlatformAbstraction/FileHandler.h"
#include "Support/PlatformAbstraction/KelvoSettingReader.h"
#include "Support/PlatformAbstraction/Platform.h"
#include "shared-driversupport/Source/GeneralUtils/DSUtils.h"
#include "shared-driversupport/Source/Product/DSProductHelper.h"

namespace Kelvo::DriverSupport
{
    namespace
    {
        constexpr std::uint32_t DEFAULT_LOG_FILE_COUNT = 50;
        constexpr std::uint32_t DEFAULT_LOG_FILE_SIZE = 20971520;

        // The acquire loads pair with the release store in SetEtwProviderGuid, so a thread that
        // sees the pointer also sees the GUID behind it. The GUID is read whenever an event logger
        // is built and must stay alive for that.
        std::atomic<const Support::EventProviderGuid*> s_providerGuid{nullptr};

        // The result points into in_settings and is valid only while that entry exists. Null tells
        // an absent key from one with an empty value.
        const DSI::DSIConnSettingRequestMap::mapped_type* FindValue(
            const DSI::DSIConnSettingRequestMap& in_settings,
            const char16_t* in_key)
        {
            const auto found = in_settings.find(kelvo_wstring(in_key));
            return (in_settings.end() != found) ? &found->second : nullptr;
        }

        kelvo_string ValueText(const DSI::DSIConnSettingRequestMap& in_settings, const char16_t* in_key)
        {
            const auto* const value = FindValue(in_settings, in_key);
            return (nullptr != value) ? value->GetWString().GetAsUTF8() : kelvo_string();
        }

        // An empty path gives "./", "/tmp" gives "/tmp/" and "/tmp/" stays as it is, so a file
        // name can be appended directly.
        kelvo_string LogFolder(const DSI::DSIConnSettingRequestMap& in_settings)
        {
            kelvo_string folder = ValueText(in_settings, Keys::LogPath.m_name);
            if (folder.empty())
            {
                folder = ".";
            }
            if ('/' != folder.back())
            {
                folder += '/';
            }
            return folder;
        }
    }

    DSLogger::DSLogger(const kelvo_wstring& in_logName) :
        DSILogger(),
        m_logName(in_logName),
        m_logPrefix(u""),
        m_isEtwMode(false)
    {
        const Support::EventProviderGuid* const guid = s_providerGuid.load(std::memory_order_acquire);
        if ((nullptr != guid) && ("ETW" == Support::KelvoSettingReader::GetLogType()))
        {
            m_etwLogger = std::make_unique<DSI::ETWLogger>(*guid);
            m_isEtwMode = true;
            // Leaves the prefix, the file logger and the path empty, since the lines below serve
            // the file sink.
            return;
        }
        m_logPrefix = kelvo_wstring::CreateFromUTF8(DSI::DSIDriver::GetDriverLogPrefix());
        m_fileLogger = std::make_unique<DSI::DSIFileLogger>(m_logPrefix + m_logName);
        m_logFilePath = Support::KelvoSettingReader::GetLogPath() + (m_logPrefix + m_logName).GetAsUTF8();
    }

    DSLogger::~DSLogger() = default;

    void DSLogger::UpdateSettings(const DSI::DSIConnSettingRequestMap& in_settings)
    {
        const auto* const levelValue = FindValue(in_settings, Keys::LogLevel.m_name);
        if (nullptr == levelValue)
        {
            return;
        }
        const Support::LogLevel level = ConvertStringToLogLevel(levelValue->GetWString());
        std::lock_guard<std::recursive_mutex> guard(m_lock);
        // The base call sets just this object's own level. The current sink is about to be
        // replaced, and the new one receives the level when it is set up.
        DSILogger::SetLogLevel(level);

        const Support::EventProviderGuid* const guid = s_providerGuid.load(std::memory_order_acquire);
        if ((nullptr != guid) && ("ETW" == ValueText(in_settings, Keys::LogType.m_name)))
        {
            m_etwLogger = std::make_unique<DSI::ETWLogger>(*guid);
            m_etwLogger->SetLogLevel(level);
            m_isEtwMode = true;
            m_fileLogger.reset();
            m_logFilePath.clear();
            // Has to follow the switch, or the lines would go to the old sink. m_lock is still
            // held, and the recursive mutex lets writes through this logger take it again on the
            // same thread.
            DSProductHelper::LogProductInfo(this);
            return;
        }

        const auto* const prefixValue = FindValue(in_settings, Keys::UseLogPrefix.m_name);
        if ((nullptr != prefixValue) && prefixValue->GetBool())
        {
            // A prefix already present is kept, so repeated calls stay on one file name. Otherwise
            // user "ann" and process id "412" give "ann_412_".
            if (0 == m_logPrefix.GetLength())
            {
                m_logPrefix = Support::Platform::GetCurrentUserName() + kelvo_wstring(u"_") +
                              Support::Platform::GetProcessIdString() + kelvo_wstring(u"_");
            }
        }
        else
        {
            m_logPrefix = kelvo_wstring(u"");
        }
        const kelvo_string file = LogFolder(in_settings) + (m_logPrefix + m_logName).GetAsUTF8();
        const std::uint32_t count =
            Support::FileHandler::ConvertStringToMaxFileCount(ValueText(in_settings, Keys::LogFileCount.m_name),
                                                              DEFAULT_LOG_FILE_COUNT);
        const std::uint32_t size = ParseByteSize(ValueText(in_settings, Keys::LogFileSize.m_name), DEFAULT_LOG_FILE_SIZE);
        // The new logger is fully built before the old one is released, so if construction throws,
        // the previous sink stays in place.
        m_fileLogger = std::make_unique<DSI::DSIFileLogger>(kelvo_wstring::CreateFromUTF8(file), level,
                                                            Support::KelvoSettingReader::GetLogNamespace(), size, count);
        m_logFilePath = file;
        m_isEtwMode = false;
        m_etwLogger.reset();
        DSProductHelper::LogProductInfo(this);
    }

    void DSLogger::SetActivityId(const kelvo_wstring& in_activityId)
    {
        std::lock_guard<std::recursive_mutex> guard(m_lock);
        // The id goes straight to the event logger and no copy is kept here, so in file mode the
        // call does nothing. Id "a1" becomes the prefix "a1:".
        if (m_isEtwMode && m_etwLogger)
        {
            m_etwLogger->SetMessagePrefix(in_activityId + kelvo_wstring(u":"));
        }
    }

    void DSLogger::SetLogLevel(Support::LogLevel in_logLevel)
    {
        std::lock_guard<std::recursive_mutex> guard(m_lock);
        DSILogger::SetLogLevel(in_logLevel);
        if (m_etwLogger)
        {
            m_etwLogger->SetLogLevel(in_logLevel);
        }
        if (m_fileLogger)
        {
            m_fileLogger->SetLogLevel(in_logLevel);
        }
    }

    bool DSLogger::IsEtwMode() const
    {
        std::lock_guard<std::recursive_mutex> guard(m_lock);
        return m_isEtwMode;
    }

    kelvo_string DSLogger::GetLogFilePath() const
    {
        std::lock_guard<std::recursive_mutex> guard(m_lock);
        return m_logFilePath;
    }

    void DSLogger::WriteMessage(
        Support::LogLevel in_logLevel,
        const char* in_namespace,
        const char* in_className,
        const char* in_functionName,
        const char* in_messageFormat,
        va_list in_args)
    {
        if ((in_logLevel < Support::LOG_FATAL) || (in_logLevel > Support::LOG_TRACE))
        {
            return;
        }
        // Formatting happens before the lock is taken, so it does not hold up other threads.
        const kelvo_string message = FormatMessage(in_messageFormat, in_args);
        std::lock_guard<std::recursive_mutex> guard(m_lock);
        Support::ILogger* const sink = m_isEtwMode ? static_cast<Support::ILogger*>(m_etwLogger.get())
                                                   : static_cast<Support::ILogger*>(m_fileLogger.get());
        if (nullptr != sink)
        {
            // The finished text is passed as an argument to "%s", so a percent sign in it, as in
            // "50%d", is not read as a format again.
            sink->Log(in_logLevel, in_namespace, in_className, in_functionName, "%s", message.c_str());
        }
    }

    DSLogger* CreateDSLogger(const kelvo_wstring& in_logName)
    {
        return new DSLogger(in_logName);
    }

    // Affects sinks chosen from now on; a logger already built keeps its sink until UpdateSettings
    // runs.
    void SetEtwProviderGuid(const Support::EventProviderGuid* in_providerGuid)
    {
        s_providerGuid.store(in_providerGuid, std::memory_order_release);
    }

    void SetLoggerActivityId(const kelvo_wstring& in_activityId, DSLogger* in_logger)
    {
        if (nullptr != in_logger)
        {
            in_logger->SetActivityId(in_activityId);
        }
    }
}
