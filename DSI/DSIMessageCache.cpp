/*
 * Looks messages up in a three-level map and, on a miss, lets a reader fill that map before
 * looking again. TryGetMessage only looks; GetErrorMessage looks, calls the reader's FillCache
 * with this cache, then repeats the lookup. Both end in FindMessage, which expects its caller to
 * hold m_lock.
 */
#include "DSI/DSIMessageCache.h"

#include "DSI/DSIXmlMessageReader.h"
#include "Support/Assertions.h"

namespace Kelvo::DSI
{
    using Support::CriticalSectionLock;

    namespace
    {
        /// A copy with a buffer of its own. A plain copy of a long text shares the cached
        /// text's buffer through a reference count that the thread sanitizer cannot follow
        /// (it lives inside ICU); the caller uses its copy after the lock is left, while
        /// another thread may clear the cache.
        kelvo_wstring OwnCopy(const kelvo_wstring& in_text)
        {
            // A NULL text has no buffer to copy and stays NULL.
            return in_text.IsNull() ? kelvo_wstring() : kelvo_wstring(in_text.GetConstBuffer(), in_text.GetLength());
        }
    }

    bool DSIMessageCache::TryGetMessage(
        const kelvo_string& in_locale,
        const kelvo_wstring& in_key,
        std::int32_t in_componentId,
        kelvo_wstring& out_text,
        std::int32_t& out_nativeErrorCode)
    {
        CriticalSectionLock lock(m_lock);
        return FindMessage(in_locale, in_key, in_componentId, out_text, out_nativeErrorCode);
    }

    DSIMessageCache::LookupResult DSIMessageCache::GetErrorMessage(
        DSIXmlMessageReader& io_reader,
        const kelvo_string& in_messageFolder,
        const kelvo_string& in_locale,
        const kelvo_wstring& in_key,
        std::int32_t in_componentId,
        const kelvo_wstring& in_textPrefix,
        kelvo_wstring& out_text,
        std::int32_t& out_nativeErrorCode)
    {
        // Held through the parse below: a second thread asking for the same message waits here,
        // then finds it cached instead of parsing the file again.
        CriticalSectionLock lock(m_lock);
        if (FindMessage(in_locale, in_key, in_componentId, out_text, out_nativeErrorCode))
        {
            return MESSAGE_FOUND;
        }

        // The reader comes back into GetLocaleTable on this thread, so m_lock has to be
        // re-entrant.
        const LookupResult result = io_reader.FillCache(in_messageFolder, in_key, in_componentId, in_textPrefix, *this);
        if (MESSAGE_FOUND != result)
        {
            return result;
        }
        const bool cached = FindMessage(in_locale, in_key, in_componentId, out_text, out_nativeErrorCode);
        KELVO_ASSERT_MSG(cached, "%s", "Should never happen.");
        return MESSAGE_FOUND;
    }

    DSIMessageCache::LocaleTable& DSIMessageCache::GetLocaleTable(const kelvo_string& in_locale)
    {
        // The returned reference outlives this lock, so the caller needs its own hold on m_lock
        // while using it.
        CriticalSectionLock lock(m_lock);
        return m_messages[in_locale];
    }

    void DSIMessageCache::Clear()
    {
        CriticalSectionLock lock(m_lock);
        // Empties the inner tables rather than m_messages, so a reference from GetLocaleTable
        // stays valid.
        for (auto& locale : m_messages)
        {
            locale.second.clear();
        }
    }

    bool DSIMessageCache::FindMessage(
        const kelvo_string& in_locale,
        const kelvo_wstring& in_key,
        std::int32_t in_componentId,
        kelvo_wstring& out_text,
        std::int32_t& out_nativeErrorCode) const
    {
        // Using find, not operator[], keeps a miss from adding empty tables; the outputs are
        // written only after all three levels match.
        const auto locale = m_messages.find(in_locale);
        if (m_messages.end() == locale)
        {
            return false;
        }
        const auto component = locale->second.find(in_componentId);
        if (locale->second.end() == component)
        {
            return false;
        }
        const auto message = component->second.find(in_key);
        if (component->second.end() == message)
        {
            return false;
        }
        out_text = OwnCopy(message->second.m_text);
        out_nativeErrorCode = message->second.m_nativeErrorCode;
        return true;
    }
}
