#include "DSI/DSIMessageManager.h"

#include "DSI/DSIDriverSingleton.h"
#include "DSI/DSIException.h"
#include "DSI/DSIXmlMessageFileLoader.h"
#include "DSI/IDriver.h"
#include "Support/Assertions.h"
#include "Support/ErrorException.h"
#include "Support/ErrorTrace.h"
#include "Support/KelvoLogging.h"
#include "Support/PlatformAbstraction/KelvoSettingReader.h"
#include "Support/TypedDataWrapper/NumberConverter.h"
#include "tools/kelvo_trace.h"

namespace Kelvo::DSI
{
    using Support::kelvo_wstring;

    using Support::CriticalSectionLock;
    using Support::NumberConverter;

    namespace
    {
        constexpr const char* LOG_NAMESPACE = "Kelvo::DSI";
        constexpr const char* LOG_CLASS = "DSIMessageManager";

        /// "['a', 'b']".
        kelvo_wstring FormatParameters(const std::vector<kelvo_wstring>& in_parameters)
        {
            kelvo_wstring text(u"[");
            for (std::size_t i = 0; i < in_parameters.size(); ++i)
            {
                if (0 != i)
                {
                    text += kelvo_wstring(u", ");
                }
                text += kelvo_wstring(u"'");
                text += in_parameters[i];
                text += kelvo_wstring(u"'");
            }
            text += kelvo_wstring(u"]");
            return text;
        }
    }

    DSIMessageManager::DSIMessageManager(bool in_prefixWithVendor, std::unique_ptr<IMessageFileLoader> in_loader)
        : m_componentsToFileMap{{1, kelvo_wstring(u"ODBCMessages")},
                                {2, kelvo_wstring(u"ODBCMessages")},
                                {3, kelvo_wstring(u"ODBCMessages")},
                                {4, kelvo_wstring(u"SQLEngineMessages")},
                                {5, kelvo_wstring(u"CSCommonMessages")},
                                {7, kelvo_wstring(u"ServerMessages")},
                                {11, kelvo_wstring(u"OLEDBMessages")}},
          m_prefixWithVendor(in_prefixWithVendor),
          m_loader(in_loader ? std::move(in_loader) : std::make_unique<DSIXmlMessageFileLoader>())
    {
    }

    DSIMessageManager::~DSIMessageManager() = default;

    void DSIMessageManager::RegisterMessages(const kelvo_wstring& in_fileName,
                                             const std::vector<std::int32_t>& in_componentIds)
    {
        KELVO_ASSERT(0 != in_fileName.GetLength());
        CriticalSectionLock lock(m_lock);
        for (const std::int32_t componentId : in_componentIds)
        {
            const auto inserted = m_componentsToFileMap.emplace(componentId, in_fileName);
            if (!inserted.second)
            {
                KELVO_THROW(DSIException(kelvo_wstring(u"DuplicateComponentErr"),
                                         {NumberConverter::ConvertInt32ToWString(componentId), in_fileName,
                                          inserted.first->second}));
            }
        }
    }

    void DSIMessageManager::SetVendorName(const kelvo_wstring& in_vendorName)
    {
        const kelvo_wstring tag = kelvo_wstring(u"[") + in_vendorName + kelvo_wstring(u"]");
        CriticalSectionLock lock(m_lock);
        if (tag == m_vendorTag)
        {
            return;
        }
        m_vendorTag = tag;
        if (m_prefixWithVendor)
        {
            Reset();
        }
    }

    void DSIMessageManager::Reset()
    {
        CriticalSectionLock lock(m_lock);
        m_files.clear();
        m_folder.reset();
    }

    void DSIMessageManager::GetErrorMessage(
        const kelvo_string& in_locale,
        const kelvo_wstring& in_messageKey,
        std::int32_t in_componentId,
        kelvo_wstring& out_message,
        std::int32_t& out_nativeErrorCode,
        const std::vector<kelvo_wstring>* in_parameters)
    {
        try
        {
            const kelvo_string folder = ReadMessageFolder();
            CriticalSectionLock lock(m_lock);
            if (m_folder != folder)
            {
                m_files.clear();
                m_folder = folder;
            }
            FindMessage(in_locale, in_messageKey, in_componentId, out_message, out_nativeErrorCode, in_parameters);
            return;
        }
        catch (...)
        {
            kelvo_wstring reason;
            try
            {
                reason = Support::GetCurrentExceptionMessage();
                LogLookupFailure(in_locale, in_messageKey, in_componentId, in_parameters, reason);
                CriticalSectionLock lock(m_lock);
                BuildFallbackMessage(in_messageKey, in_componentId, in_parameters, reason, out_message,
                                     out_nativeErrorCode);
            }
            catch (...)
            {
                // Only an allocation can fail here; the caller still gets both outputs.
                KELVO_ERROR_TRACE();
                out_message = kelvo_wstring();
                out_nativeErrorCode = -1;
            }
        }
    }

    void DSIMessageManager::LogLookupFailure(
        const kelvo_string& in_locale,
        const kelvo_wstring& in_messageKey,
        std::int32_t in_componentId,
        const std::vector<kelvo_wstring>* in_parameters,
        const kelvo_wstring& in_reason)
    {
        try
        {
            const kelvo_string parameters =
                (nullptr != in_parameters) ? FormatParameters(*in_parameters).GetAsUTF8() : kelvo_string("[]");
            KELVO_LOG_ERROR(&Support::ILogger::GetGlobalLogger(), LOG_NAMESPACE, LOG_CLASS,
                            "Exception caught - in_locale='%s' in_messageID='%s' in_messageParameters=%s "
                            "in_sourceComponentID=%d : %s",
                            in_locale.c_str(), in_messageKey.GetAsUTF8().c_str(), parameters.c_str(), in_componentId,
                            in_reason.GetAsUTF8().c_str());
        }
        catch (...)
        {
            KELVO_ERROR_TRACE();
        }
    }

    kelvo_string DSIMessageManager::ReadMessageFolder()
    {
        kelvo_string libraryFolder;
        IDriver* driver = DSIDriverSingleton::GetDSIDriver();
        if (nullptr != driver)
        {
            libraryFolder = driver->GetDriverLibraryFolder().GetAsAnsiString();
        }
        return Support::KelvoSettingReader::GetErrorMessagesPath(libraryFolder);
    }

    void DSIMessageManager::FindMessage(
        const kelvo_string& in_locale,
        const kelvo_wstring& in_messageKey,
        std::int32_t in_componentId,
        kelvo_wstring& out_message,
        std::int32_t& out_nativeErrorCode,
        const std::vector<kelvo_wstring>* in_parameters)
    {
        const auto component = m_componentsToFileMap.find(in_componentId);
        if (m_componentsToFileMap.end() == component)
        {
            BuildFallbackMessage(in_messageKey, in_componentId, in_parameters,
                                 kelvo_wstring(u"Invalid source component ID: ") +
                                     NumberConverter::ConvertInt32ToWString(in_componentId),
                                 out_message, out_nativeErrorCode);
            return;
        }

        FileEntry& file = GetFile(in_locale, component->second, in_messageKey, in_componentId, in_parameters);
        const auto message = file.m_messages.find(std::make_pair(in_componentId, in_messageKey));
        if (file.m_messages.end() != message)
        {
            out_message = m_prefixWithVendor ? (m_vendorTag + message->second.m_text) : message->second.m_text;
            out_nativeErrorCode = message->second.m_nativeErrorCode;
            return;
        }

        kelvo_wstring reason;
        if (file.m_failure.GetLength() > 0)
        {
            // The fault itself is reported once; later misses find the file unreadable.
            reason.Swap(file.m_failure);
        }
        else if (FileEntry::FILE_LOADED == file.m_status)
        {
            reason = kelvo_wstring(u"Message not found in file ") + file.m_openedPath;
        }
        else
        {
            reason = kelvo_wstring(u"Could not open error message files - Check that ");
            const std::vector<kelvo_wstring> candidates =
                m_loader->GetCandidatePaths(m_folder.value_or(kelvo_string()), component->second, in_locale);
            for (std::size_t i = 0; i < candidates.size(); ++i)
            {
                if (0 != i)
                {
                    reason += kelvo_wstring(u" or ");
                }
                reason += DSIXmlMessageFileLoader::QuotePath(candidates[i]);
            }
            reason += kelvo_wstring(u" exists and are accessible.");
        }
        BuildFallbackMessage(in_messageKey, in_componentId, in_parameters, reason, out_message, out_nativeErrorCode);
    }

    DSIMessageManager::FileEntry& DSIMessageManager::GetFile(
        const kelvo_string& in_locale,
        const kelvo_wstring& in_fileName,
        const kelvo_wstring& in_messageKey,
        std::int32_t in_componentId,
        const std::vector<kelvo_wstring>* in_parameters)
    {
        const auto key = std::make_pair(in_locale, in_fileName);
        const auto found = m_files.find(key);
        if (m_files.end() != found)
        {
            return found->second;
        }

        FileEntry& entry = m_files[key];
        try
        {
            const bool opened =
                m_loader->Load(m_folder.value_or(kelvo_string()), in_fileName, in_locale, entry.m_messages,
                               entry.m_openedPath);
            entry.m_status = opened ? FileEntry::FILE_LOADED : FileEntry::FILE_NOT_FOUND;
        }
        catch (...)
        {
            entry.m_status = FileEntry::FILE_FAILED;
            entry.m_failure = Support::GetCurrentExceptionMessage();
            LogLookupFailure(in_locale, in_messageKey, in_componentId, in_parameters, entry.m_failure);
        }
        return entry;
    }

    void DSIMessageManager::BuildFallbackMessage(
        const kelvo_wstring& in_messageKey,
        std::int32_t in_componentId,
        const std::vector<kelvo_wstring>* in_parameters,
        const kelvo_wstring& in_reason,
        kelvo_wstring& out_message,
        std::int32_t& out_nativeErrorCode) const
    {
        kelvo_wstring text = m_prefixWithVendor ? m_vendorTag : kelvo_wstring();
        text += kelvo_wstring(u"[DSI] An error occurred while attempting to retrieve the error message for key '");
        text += in_messageKey;
        if (nullptr != in_parameters)
        {
            text += kelvo_wstring(u"' with message parameters ");
            text += FormatParameters(*in_parameters);
            text += kelvo_wstring(u" and component ID ");
        }
        else
        {
            text += kelvo_wstring(u"' and component ID ");
        }
        text += NumberConverter::ConvertInt32ToWString(in_componentId);
        text += kelvo_wstring(u": ");
        text += in_reason;
        out_message = text;
        out_nativeErrorCode = -1;
    }
}
