#pragma once

#include <cstdint>
#include <map>

#include "Support/PlatformAbstraction/Threading/CriticalSection.h"
#include "Support/kelvo_wstring.h"

namespace Kelvo::DSI
{
    using Support::kelvo_wstring;

    class DSIXmlMessageReader;

    /// Every message read from the message files, by locale, component id and key, so that a
    /// message is parsed at most once. Entries are only added (the first definition wins) and
    /// only removed all together by Clear.
    ///
    /// One lock guards the table; it is held across a file's parse in GetErrorMessage. Lock
    /// order: the message manager's lock, then this one.
    class DSIMessageCache
    {
    public:
        /// What GetErrorMessage found.
        enum LookupResult : std::int32_t
        {
            /// The message was cached or has just been read.
            MESSAGE_FOUND = 0,
            /// The file was read but holds no such message.
            MESSAGE_NOT_IN_FILE = 1,
            /// No message file could be opened.
            MESSAGE_FILE_NOT_OPENED = 2,
            /// The file failed to parse before and has not changed since.
            MESSAGE_FILE_BROKEN = 3
        };

        struct CachedMessage
        {
            kelvo_wstring m_text;
            std::int32_t m_nativeErrorCode = 0;
        };

        /// The messages of one locale: component id, then key (code-unit order).
        using KeyTable = std::map<kelvo_wstring, CachedMessage>;
        using LocaleTable = std::map<std::int32_t, KeyTable>;

        DSIMessageCache() = default;

        DSIMessageCache(const DSIMessageCache&) = delete;
        DSIMessageCache& operator=(const DSIMessageCache&) = delete;

        /// True, with both outputs set, when the message is cached.
        bool TryGetMessage(
            const kelvo_string& in_locale,
            const kelvo_wstring& in_key,
            std::int32_t in_componentId,
            kelvo_wstring& out_text,
            std::int32_t& out_nativeErrorCode);

        /// The cached message, or else the message read on through the reader (whose parse
        /// runs under this cache's lock and fills the cache); in_textPrefix (NULL for none)
        /// goes before every text read. The outputs are set for MESSAGE_FOUND only. A parse
        /// failure passes its exception on the first time; until the file changes the reader
        /// then answers MESSAGE_FILE_BROKEN.
        LookupResult GetErrorMessage(
            DSIXmlMessageReader& io_reader,
            const kelvo_string& in_messageFolder,
            const kelvo_string& in_locale,
            const kelvo_wstring& in_key,
            std::int32_t in_componentId,
            const kelvo_wstring& in_textPrefix,
            kelvo_wstring& out_text,
            std::int32_t& out_nativeErrorCode);

        /// The table of a locale, created empty when absent. Only for a reader filling the
        /// cache from inside GetErrorMessage, which holds the lock.
        LocaleTable& GetLocaleTable(const kelvo_string& in_locale);

        /// Forgets every cached message (the locales stay, empty).
        void Clear();

    private:
        /// m_lock held.
        bool FindMessage(
            const kelvo_string& in_locale,
            const kelvo_wstring& in_key,
            std::int32_t in_componentId,
            kelvo_wstring& out_text,
            std::int32_t& out_nativeErrorCode) const;

        Support::CriticalSection m_lock;
        std::map<kelvo_string, LocaleTable> m_messages;
    };
}
