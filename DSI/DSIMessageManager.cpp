/*
 * Answers a message request from the cache if it can, and otherwise finds the component's file,
 * the locale's reader for it and lets the cache read through that reader. GetErrorMessage is the
 * entry: it tries the cache, settles the message folder, takes m_lock and calls FindMessage, which
 * ends in a real text or in BuildFallbackMessage. An exception on that path is logged by
 * ReportLookupFailure and its text becomes the reason in the fallback. SetVendorName and a changed
 * folder go through Reset, because cached texts and readers depend on both.
 */
#include "DSI/DSIMessageManager.h"

#include "DSI/DSIDriverSingleton.h"
#include "DSI/DSIException.h"
#include "DSI/DSIMessageLog.h"
#include "DSI/DSIMessageSource.h"
#include "DSI/DSIXmlMessageReader.h"
#include "DSI/IDriver.h"
#include "Support/Assertions.h"
#include "Support/ErrorException.h"
#include "Support/ErrorTrace.h"
#include "Support/PlatformAbstraction/KelvoSettingReader.h"
#include "Support/TypedDataWrapper/NumberConverter.h"
#include "tools/kelvo_trace.h"
#include "Support/MessageKeys.h"

namespace Kelvo::DSI
{
    using Support::kelvo_wstring;

    using Support::CriticalSectionLock;
    using Support::NumberConverter;

    namespace
    {
        constexpr const char* MESSAGE_MANAGER_LOG_CLASS = "DSIMessageManager";
        constexpr const char* DEFAULT_LOCALE = "en-US";

        /// The files every locale gets a reader for, in this order.
        const char16_t* const STANDARD_FILES[] = {u"ODBCMessages", u"SQLEngineMessages", u"CSCommonMessages",
                                                  u"ServerMessages", u"OLEDBMessages"};

        /// The components whose files are the standard ones.
        bool IsStandardComponent(std::int32_t in_componentId)
        {
            // True for 7 and 11, false for 8 to 10. FindMessage makes a reader on demand only
            // where this is false; the standard files get theirs from InitLocale.
            return ((in_componentId >= 1) && (in_componentId <= 7)) || (11 == in_componentId);
        }

        /// "['a', 'b']".
        kelvo_wstring FormatParameters(const std::vector<kelvo_wstring>& in_parameters)
        {
            // An empty list gives "[]". Quotes inside a parameter are not escaped, so the result
            // is for people to read, not for parsing.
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

        /// Failed lookups of this thread now being reported. Reporting localizes the
        /// exception's text through the driver's message source, which may fail again;
        /// a nested report then takes the text as it is instead of recursing further.
        thread_local int t_reportDepth = 0;

        // Counts one report for as long as the object lives. The destructor lowers the count even
        // when reporting throws; otherwise this thread would stay at a raised depth and its later
        // reports would no longer get a message source.
        class ReportDepth
        {
        public:
            ReportDepth()
            {
                ++t_reportDepth;
            }

            ~ReportDepth()
            {
                --t_reportDepth;
            }

            ReportDepth(const ReportDepth&) = delete;
            ReportDepth& operator=(const ReportDepth&) = delete;
        };
    }

    DSIMessageManager::DSIMessageManager(bool in_prefixWithVendor)
        : m_componentsToFileMap{{1, kelvo_wstring(u"ODBCMessages")},
                                {2, kelvo_wstring(u"ODBCMessages")},
                                {3, kelvo_wstring(u"ODBCMessages")},
                                {4, kelvo_wstring(u"SQLEngineMessages")},
                                {5, kelvo_wstring(u"CSCommonMessages")},
                                {7, kelvo_wstring(u"ServerMessages")},
                                {11, kelvo_wstring(u"OLEDBMessages")}},
          m_prefixWithVendor(in_prefixWithVendor)
    {
        // InitLocale touches m_readers and m_knownLocales and expects the lock to be held, here as
        // elsewhere.
        CriticalSectionLock lock(m_lock);
        InitLocale(DEFAULT_LOCALE);
    }

    DSIMessageManager::~DSIMessageManager() = default;

    void DSIMessageManager::RegisterMessages(const kelvo_wstring& in_fileName,
                                             const std::vector<std::int32_t>& in_componentIds)
    {
        KELVO_ASSERT_MSG(0 != in_fileName.GetLength(), "%s", "!in_fileName.IsEmpty()");
        CriticalSectionLock lock(m_lock);
        for (const std::int32_t componentId : in_componentIds)
        {
            // emplace leaves an existing entry alone, so an id keeps its first file and the loop
            // stops at the first clash. With file "Own" and ids {20, 1}, 20 is mapped to "Own",
            // then 1 throws with "1", "Own" and "ODBCMessages". An id listed twice in one call
            // clashes with itself in the same way.
            const auto inserted = m_componentsToFileMap.emplace(componentId, in_fileName);
            if (!inserted.second)
            {
                KELVO_THROW(DSIException(kelvo_wstring(Support::MessageKeys::DuplicateComponentErr),
                                         {NumberConverter::ConvertInt32ToWString(componentId), in_fileName,
                                          inserted.first->second}));
            }
        }
    }

    void DSIMessageManager::SetVendorName(const kelvo_wstring& in_vendorName)
    {
        // The name "V" gives the tag "[V]". Tags are compared whole below, so setting the same
        // name again keeps the readers and the cache.
        const kelvo_wstring tag = kelvo_wstring(u"[") + in_vendorName + kelvo_wstring(u"]");
        CriticalSectionLock lock(m_lock);
        if (tag == m_vendorTag)
        {
            return;
        }
        m_vendorTag = tag;
        // With prefixing off no text contains the tag, so nothing cached goes stale.
        if (m_prefixWithVendor)
        {
            // The cached texts carry the old tag.
            Reset();
        }
    }

    void DSIMessageManager::Reset()
    {
        // SetVendorName and GetErrorMessage call this with the lock already held, so it is taken a
        // second time by the same thread. The readers are destroyed here: a reader or ReaderMap
        // reference obtained earlier must not be used afterwards. m_messageFolder is left as it
        // is; GetErrorMessage updates it itself.
        CriticalSectionLock lock(m_lock);
        m_cache.Clear();
        m_readers.clear();
        m_knownLocales.clear();
        InitLocale(DEFAULT_LOCALE);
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
            // A hit returns without m_lock and without reading the settings, so a changed folder
            // is noticed only by a lookup that misses the cache.
            if (m_cache.TryGetMessage(in_locale, in_messageKey, in_componentId, out_message, out_nativeErrorCode))
            {
                return;
            }

            // Has to stay above the lock. In the reverse order this thread could hold m_lock and
            // wait for the settings reader's lock, while another holds that lock and waits for
            // m_lock in Reset.
            const kelvo_string messageFolder = ReadMessageFolder();
            CriticalSectionLock lock(m_lock);
            // An optional without a value is unequal to every folder, so the first miss also
            // enters this branch. It then skips Reset, since no reader has been used yet, and just
            // records the folder.
            if (m_messageFolder != messageFolder)
            {
                if (m_messageFolder.has_value())
                {
                    // What was read came from another folder.
                    Reset();
                }
                m_messageFolder = messageFolder;
            }
            FindMessage(messageFolder, in_locale, in_messageKey, in_parameters, in_componentId, out_message,
                        out_nativeErrorCode);
        }
        catch (...)
        {
            try
            {
                // Unwinding has released the lock taken in the try block, so the driver and its
                // message source are called without this function holding m_lock. It is taken
                // again below only because BuildFallbackMessage reads the vendor tag. The inner
                // try is needed because reporting and building the text can throw too.
                const kelvo_wstring reason =
                    ReportLookupFailure(in_locale, in_messageKey, in_componentId, in_parameters);
                CriticalSectionLock lock(m_lock);
                BuildFallbackMessage(in_locale, in_messageKey, in_parameters, in_componentId, reason, out_message,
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

    void DSIMessageManager::FindMessage(
        const kelvo_string& in_messageFolder,
        const kelvo_string& in_locale,
        const kelvo_wstring& in_messageKey,
        const std::vector<kelvo_wstring>* in_parameters,
        std::int32_t in_componentId,
        kelvo_wstring& out_message,
        std::int32_t& out_nativeErrorCode)
    {
        // An id that is neither built in nor registered ends here, before any reader is looked for
        // or made.
        const auto component = m_componentsToFileMap.find(in_componentId);
        if (m_componentsToFileMap.end() == component)
        {
            BuildFallbackMessage(in_locale, in_messageKey, in_parameters, in_componentId,
                                 kelvo_wstring(u"Invalid source component ID: ") +
                                     NumberConverter::ConvertInt32ToWString(in_componentId),
                                 out_message, out_nativeErrorCode);
            return;
        }

        // Done once per locale until the next Reset. InitLocale replaces existing readers, so
        // running it on every lookup would throw away what they remember, such as a file that
        // failed to parse.
        if (0 == m_knownLocales.count(in_locale))
        {
            InitLocale(in_locale);
        }

        ReaderMap& readers = GetReaderMap(in_locale);
        // Readers are keyed by file, not by component: components 1, 2 and 3 all reach the one
        // "ODBCMessages" reader of the locale.
        auto reader = readers.find(component->second);
        if (readers.end() == reader)
        {
            if (IsStandardComponent(in_componentId))
            {
                // A component of the SDK without its file in this locale: the text of the
                // default locale, when it has been read already.
                if ((DEFAULT_LOCALE == in_locale) ||
                    !m_cache.TryGetMessage(DEFAULT_LOCALE, in_messageKey, in_componentId, out_message,
                                           out_nativeErrorCode))
                {
                    BuildFallbackMessage(
                        in_locale, in_messageKey, in_parameters, in_componentId,
                        kelvo_wstring(u"No message found for the given MessageID/Component combination."),
                        out_message, out_nativeErrorCode);
                }
                return;
            }
            // A file the driver registered gets its reader at the first request in this locale;
            // later requests find it in the map. emplace returns an iterator and a flag, and the
            // iterator is what is used below.
            reader = readers
                         .emplace(component->second,
                                  std::make_unique<DSIXmlMessageReader>(component->second, in_locale, true))
                         .first;
        }

        DSIXmlMessageReader& fileReader = *reader->second;
        // The tag goes in as the prefix and is stored as part of the cached text, so a hit needs
        // no further work but a new tag makes the cache stale. A file's first parse failure does
        // not arrive as a result: it leaves as an exception, which the catch in GetErrorMessage
        // reports.
        switch (m_cache.GetErrorMessage(fileReader, in_messageFolder, in_locale, in_messageKey, in_componentId,
                                        m_prefixWithVendor ? m_vendorTag : kelvo_wstring(), out_message,
                                        out_nativeErrorCode))
        {
            case DSIMessageCache::MESSAGE_FOUND:
                return;

            case DSIMessageCache::MESSAGE_NOT_IN_FILE:
            {
                const kelvo_wstring& path = fileReader.GetFilePath();
                KELVO_ASSERT_MSG(!path.IsNull(), "%s", "Should never get here.");
                BuildFallbackMessage(in_locale, in_messageKey, in_parameters, in_componentId,
                                     kelvo_wstring(u"Message not found in file ") + path, out_message,
                                     out_nativeErrorCode);
                return;
            }

            case DSIMessageCache::MESSAGE_FILE_BROKEN:
                // Reported when it happened; answered quietly until the file changes.
                BuildFallbackMessage(in_locale, in_messageKey, in_parameters, in_componentId,
                                     fileReader.GetFailureReason(), out_message, out_nativeErrorCode);
                return;

            case DSIMessageCache::MESSAGE_FILE_NOT_OPENED:
            {
                // Names each place the reader would look. For two paths A and B the reason reads
                // "Could not open error message files - Check that A or B exists and are
                // accessible."
                kelvo_wstring reason(u"Could not open error message files - Check that ");
                const std::vector<kelvo_wstring> paths = fileReader.GetFilePaths(in_messageFolder, true);
                for (std::size_t i = 0; i < paths.size(); ++i)
                {
                    if (0 != i)
                    {
                        reason += kelvo_wstring(u" or ");
                    }
                    reason += paths[i];
                }
                reason += kelvo_wstring(u" exists and are accessible.");
                BuildFallbackMessage(in_locale, in_messageKey, in_parameters, in_componentId, reason, out_message,
                                     out_nativeErrorCode);
                return;
            }
        }
        // Each case above returns, so only a value outside the enum gets here.
        KELVO_ASSERT_MSG(false, "%s", "Should never get here.");
    }

    void DSIMessageManager::InitLocale(const kelvo_string& in_locale)
    {
        ReaderMap& readers = GetReaderMap(in_locale);
        for (const char16_t* file : STANDARD_FILES)
        {
            const kelvo_wstring fileName(file);
            // Assignment replaces a reader already present, so a reference to the old one would
            // dangle.
            readers[fileName] = std::make_unique<DSIXmlMessageReader>(fileName, in_locale, true);
        }
        m_knownLocales.insert(in_locale);
    }

    DSIMessageManager::ReaderMap& DSIMessageManager::GetReaderMap(const kelvo_string& in_locale)
    {
        // operator[] adds an empty map for a new locale. Adding further locales does not move it,
        // so the reference holds until Reset clears m_readers.
        return m_readers[in_locale];
    }

    void DSIMessageManager::BuildFallbackMessage(
        const kelvo_string& /* in_locale */,
        const kelvo_wstring& in_messageKey,
        const std::vector<kelvo_wstring>* in_parameters,
        std::int32_t in_componentId,
        const kelvo_wstring& in_reason,
        kelvo_wstring& out_message,
        std::int32_t& out_nativeErrorCode) const
    {
        // With tag "[V]" and prefixing on, key K, parameters a and b, component 4 and reason R
        // this gives "[V][DSI] An error occurred while attempting to retrieve the error message
        // for key 'K' with message parameters ['a', 'b'] and component ID 4: R". Without a
        // parameter list the part about parameters is left out; an empty list still shows as "[]".
        kelvo_wstring text = m_prefixWithVendor ? m_vendorTag : kelvo_wstring();
        text += kelvo_wstring(u"[");
        text += kelvo_wstring(u"DSI");
        text += kelvo_wstring(u"] An error occurred while attempting to retrieve the error message for key '");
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

    kelvo_wstring DSIMessageManager::ReportLookupFailure(
        const kelvo_string& in_locale,
        const kelvo_wstring& in_messageKey,
        std::int32_t in_componentId,
        const std::vector<kelvo_wstring>* in_parameters)
    {
        // Must come before the depth check below. The first failure runs at depth 1 and may use
        // the message source; if that source fails in turn and reports on the same thread, the
        // nested call sees depth 2 and leaves messageSource null, which ends the recursion.
        const ReportDepth depth;
        Support::ILogger* log = &Support::ILogger::GetGlobalLogger();
        Support::SharedPtr<DSIMessageSource> messageSource;
        IDriver* const driver = DSIDriverSingleton::GetDSIDriver();
        if (nullptr != driver)
        {
            log = driver->GetDriverLog();
            KELVO_ASSERT_MSG(log, "%s", "log");
            if (1 == t_reportDepth)
            {
                messageSource = driver->GetMessageSource();
            }
        }

        kelvo_wstring reason;
        // Reads the exception now being handled, so this method may be called only from inside a
        // catch block.
        Support::GetCurrentExceptionMessageInto(reason, messageSource.Get(), in_locale);

        const kelvo_string parameters =
            (nullptr != in_parameters) ? FormatParameters(*in_parameters).GetAsUTF8() : kelvo_string("[]");
        DSIMessageLog::TraceAndLogError(
            log, MESSAGE_MANAGER_LOG_CLASS, "GetErrorMessage",
            "Exception caught - in_locale='%s' in_messageID='%s' in_messageParameters=%s in_sourceComponentID=%d : %s",
            in_locale.c_str(), in_messageKey.GetAsUTF8().c_str(), parameters.c_str(), in_componentId,
            reason.GetAsUTF8().c_str());
        return reason;
    }

    kelvo_string DSIMessageManager::ReadMessageFolder()
    {
        kelvo_string libraryFolder;
        IDriver* const driver = DSIDriverSingleton::GetDSIDriver();
        // Without a driver the path is still resolved, with a default-constructed library folder.
        if (nullptr != driver)
        {
            libraryFolder = driver->GetDriverLibraryFolder().GetAsUTF8();
        }
        return Support::KelvoSettingReader::GetErrorMessagesPath(libraryFolder);
    }
}
