#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

#include "DSI/DSIMessageCache.h"
#include "Support/PlatformAbstraction/Threading/CriticalSection.h"
#include "Support/kelvo_wstring.h"

namespace Kelvo::DSI
{
    using Support::kelvo_wstring;

    class DSIXmlMessageReader;

    /// Turns a message request (locale, component id, message key, optional parameters) into
    /// the text and native error code of a diagnostic. It knows the message file of each
    /// component, keeps one reader per file and locale under the ERRORMESSAGESPATH folder and
    /// keeps every message parsed in a cache, so a message is read from disk at most once.
    /// It never fails: a message that cannot be found gets a fallback text naming the key,
    /// the parameters, the component and the reason, with native error code -1.
    ///
    /// Components 1, 2 and 3 use "ODBCMessages", 4 "SQLEngineMessages", 5
    /// "CSCommonMessages", 7 "ServerMessages" and 11 "OLEDBMessages"; the driver registers
    /// its own. Every locale asked for gets a reader for each of these five files.
    ///
    /// Locks: the manager's (re-entrant) lock, then the cache's. Cached messages are answered
    /// under the cache's lock alone. The message folder is read from the driver-wide settings
    /// before the manager's lock is taken and never while it is held, because the settings
    /// reader calls the message source (and so Reset) with its own lock held; a lookup that
    /// finds the folder changed since the readers were made starts over with new ones.
    class DSIMessageManager
    {
    public:
        /// in_prefixWithVendor: every text read starts with the vendor tag ("[" + vendor +
        /// "]") once a vendor name is set. Prepares the readers of "en-US".
        explicit DSIMessageManager(bool in_prefixWithVendor);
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

        /// Forgets every reader, locale and cached message, and prepares the readers of
        /// "en-US" again; registrations and the vendor tag stay.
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
        /// File name to reader, for one locale.
        using ReaderMap = std::map<kelvo_wstring, std::unique_ptr<DSIXmlMessageReader>>;

        /// The lookup proper, under m_lock.
        void FindMessage(
            const kelvo_string& in_messageFolder,
            const kelvo_string& in_locale,
            const kelvo_wstring& in_messageKey,
            const std::vector<kelvo_wstring>* in_parameters,
            std::int32_t in_componentId,
            kelvo_wstring& out_message,
            std::int32_t& out_nativeErrorCode);

        /// Makes a reader for each standard file of the locale and records the locale.
        /// m_lock held.
        void InitLocale(const kelvo_string& in_locale);

        /// The locale's readers, made empty when it has none. m_lock held.
        ReaderMap& GetReaderMap(const kelvo_string& in_locale);

        /// m_lock held.
        void BuildFallbackMessage(
            const kelvo_string& in_locale,
            const kelvo_wstring& in_messageKey,
            const std::vector<kelvo_wstring>* in_parameters,
            std::int32_t in_componentId,
            const kelvo_wstring& in_reason,
            kelvo_wstring& out_message,
            std::int32_t& out_nativeErrorCode) const;

        /// Logs an exception met while looking a message up and gives its text.
        static kelvo_wstring ReportLookupFailure(
            const kelvo_string& in_locale,
            const kelvo_wstring& in_messageKey,
            std::int32_t in_componentId,
            const std::vector<kelvo_wstring>* in_parameters);

        /// The folder of the message files: ERRORMESSAGESPATH against the driver library's
        /// folder. Takes the settings reader's lock; never called with m_lock held.
        static kelvo_string ReadMessageFolder();

        Support::CriticalSection m_lock;
        std::map<kelvo_string, ReaderMap> m_readers;
        std::map<std::int32_t, kelvo_wstring> m_componentsToFileMap;
        DSIMessageCache m_cache;
        std::set<kelvo_string> m_knownLocales;

        /// NULL until a vendor name is set.
        kelvo_wstring m_vendorTag;

        const bool m_prefixWithVendor;

        /// The folder the readers read from; none until the first lookup that reads a file.
        std::optional<kelvo_string> m_messageFolder;
    };
}
