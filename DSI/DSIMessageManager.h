#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "DSI/IMessageFileLoader.h"
#include "Support/PlatformAbstraction/Threading/CriticalSection.h"
#include "Support/kelvo_wstring.h"

namespace Kelvo::DSI
{
    using Support::kelvo_wstring;

    /// Finds the text and native error code of a message (locale, message key, component
    /// id) in the component's message file under the ERRORMESSAGESPATH folder, and keeps
    /// every file it has read until it is reset. It never fails: a message that cannot be
    /// found gets a fallback text naming the key, the parameters, the component and the
    /// reason, with native error code -1.
    ///
    /// Files are read through an IMessageFileLoader (by default the XML loader), one file of
    /// one locale at a time and at most once until Reset.
    ///
    /// Lock order: the message folder is read from the driver-wide settings before the
    /// manager's lock is taken and never while it is held, because the settings reader calls
    /// the message source (and so Reset) with its own lock held. A lookup that finds the
    /// folder changed since the files were read drops them first, so a lookup racing with a
    /// change never keeps texts of the old folder.
    class DSIMessageManager
    {
    public:
        /// in_prefixWithVendor: every text starts with the vendor tag ("[" + vendor + "]")
        /// once a vendor name is set. A null loader selects the XML loader.
        explicit DSIMessageManager(bool in_prefixWithVendor, std::unique_ptr<IMessageFileLoader> in_loader = nullptr);
        ~DSIMessageManager();

        DSIMessageManager(const DSIMessageManager&) = delete;
        DSIMessageManager& operator=(const DSIMessageManager&) = delete;

        /// Maps each component id to the file (its base name without folder, locale or
        /// extension; not empty). An id mapped before throws DSIException
        /// "DuplicateComponentErr" (the id, the new file, the file it is mapped to); the ids
        /// before it stay mapped.
        void RegisterMessages(const kelvo_wstring& in_fileName, const std::vector<std::int32_t>& in_componentIds);

        /// Sets the vendor tag to "[" + name + "]"; a new tag drops what was read.
        void SetVendorName(const kelvo_wstring& in_vendorName);

        /// Forgets every file read and every message found; registrations and the vendor tag
        /// stay.
        void Reset();

        /// Always sets both outputs and never throws. in_parameters, when given, are named
        /// in a fallback text.
        void GetErrorMessage(
            const kelvo_string& in_locale,
            const kelvo_wstring& in_messageKey,
            std::int32_t in_componentId,
            kelvo_wstring& out_message,
            std::int32_t& out_nativeErrorCode,
            const std::vector<kelvo_wstring>* in_parameters = nullptr);

    private:
        /// What was read of one file of one locale.
        struct FileEntry
        {
            enum Status
            {
                FILE_LOADED,
                FILE_NOT_FOUND,
                FILE_FAILED
            };

            Status m_status = FILE_NOT_FOUND;
            LoadedMessageTable m_messages;
            kelvo_wstring m_openedPath;

            /// Why reading failed, until a lookup has reported it.
            kelvo_wstring m_failure;
        };

        /// The folder of the message files: ERRORMESSAGESPATH against the driver library's
        /// folder. Takes the settings reader's lock; never called with m_lock held.
        static kelvo_string ReadMessageFolder();

        /// The lookup proper, m_lock held.
        void FindMessage(
            const kelvo_string& in_locale,
            const kelvo_wstring& in_messageKey,
            std::int32_t in_componentId,
            kelvo_wstring& out_message,
            std::int32_t& out_nativeErrorCode,
            const std::vector<kelvo_wstring>* in_parameters);

        /// Reads the file of the locale (or finds it read), m_lock held. A file that fails to
        /// parse keeps the messages read before the fault, records the failure and is not
        /// read again until a reset.
        FileEntry& GetFile(
            const kelvo_string& in_locale,
            const kelvo_wstring& in_fileName,
            const kelvo_wstring& in_messageKey,
            std::int32_t in_componentId,
            const std::vector<kelvo_wstring>* in_parameters);

        /// Logs an exception met while looking a message up.
        static void LogLookupFailure(
            const kelvo_string& in_locale,
            const kelvo_wstring& in_messageKey,
            std::int32_t in_componentId,
            const std::vector<kelvo_wstring>* in_parameters,
            const kelvo_wstring& in_reason);

        /// m_lock held.
        void BuildFallbackMessage(
            const kelvo_wstring& in_messageKey,
            std::int32_t in_componentId,
            const std::vector<kelvo_wstring>* in_parameters,
            const kelvo_wstring& in_reason,
            kelvo_wstring& out_message,
            std::int32_t& out_nativeErrorCode) const;

        Support::CriticalSection m_lock;
        std::map<std::int32_t, kelvo_wstring> m_componentsToFileMap;
        std::map<std::pair<kelvo_string, kelvo_wstring>, FileEntry> m_files;

        /// The folder m_files came from; none until the first lookup after a reset.
        std::optional<kelvo_string> m_folder;

        const bool m_prefixWithVendor;
        kelvo_wstring m_vendorTag;
        std::unique_ptr<IMessageFileLoader> m_loader;
    };
}
