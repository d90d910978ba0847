/*
 * Looks up messages in one locale's XML file on demand, caching those it passes on the way.
 * FillCache first answers from remembered outcomes, a finished document or a standing failure,
 * then ensures a parser context on an opened file and runs it with a CacheFillingSink. The sink
 * fills the locale's table and signals where to pause; the context survives between calls, so
 * parsing resumes there. A failure drops the context and keeps the file's stamp, which
 * FailureStands compares with the file on disk.
 */
#include "DSI/DSIXmlMessageReader.h"

#include <sys/stat.h>

#include "DSI/DSIMessageCache.h"
#include "DSI/DSIMessageLog.h"
#include "DSI/IMessageSink.h"
#include "DSI/ParserContext.h"
#include "Support/ErrorException.h"
#include "Support/ErrorTrace.h"
#include "Support/ILogger.h"
#include "Support/PlatformAbstraction/BinaryFile.h"
#include "tools/kelvo_trace.h"

namespace Kelvo::DSI
{
    using Support::kelvo_wstring;

    namespace
    {
        constexpr const char* XML_READER_LOG_CLASS = "DSIXmlMessageReader";

        /// A locale names a folder and is part of a file name: it must not lead out of the
        /// message folder.
        bool IsUsableLocale(const kelvo_string& in_locale)
        {
            return !in_locale.empty() && (in_locale != ".") && (in_locale != "..") &&
                   (kelvo_string::npos == in_locale.find_first_of("/\\"));
        }

        /// A path in double quotes, each double quote inside doubled.
        kelvo_wstring QuotePath(const kelvo_wstring& in_path)
        {
            kelvo_wstring inner = in_path;
            // Doubling comes before the outer quotes are added, so those stay single: a"b becomes
            // "a""b".
            inner.Replace(kelvo_wstring(u"\""), kelvo_wstring(u"\"\""));
            return kelvo_wstring(u"\"") + inner + kelvo_wstring(u"\"");
        }

        /// Puts each message into the locale's table (the first definition wins) and asks to
        /// pause at the wanted one.
        class CacheFillingSink : public IMessageSink
        {
        public:
            // Table, prefix and key are held by reference, so a sink must not outlive the
            // FillCache call that makes it.
            CacheFillingSink(DSIMessageCache::LocaleTable& io_table, const kelvo_wstring& in_textPrefix,
                             std::int32_t in_componentId, const kelvo_wstring& in_key)
                : m_table(io_table), m_textPrefix(in_textPrefix), m_componentId(in_componentId), m_key(in_key)
            {
            }

            bool OnMessage(std::int32_t in_componentId, const kelvo_wstring& in_key, kelvo_wstring in_text,
                           std::int32_t in_nativeErrorCode) override
            {
                DSIMessageCache::KeyTable& keys = m_table[in_componentId];
                // An entry already present stays, even if it came from a parse before the file
                // changed: a new parse from the start meets the same keys again and leaves them
                // alone.
                if (keys.end() == keys.find(in_key))
                {
                    DSIMessageCache::CachedMessage& message = keys[in_key];
                    // A NULL prefix means the text is taken as it is, by move; otherwise a new
                    // string is built with the prefix in front.
                    message.m_text = m_textPrefix.IsNull() ? std::move(in_text) : (m_textPrefix + in_text);
                    message.m_nativeErrorCode = in_nativeErrorCode;
                }
                // The answer does not depend on whether the message was stored just now: a wanted
                // message that was already in the table pauses the parse too.
                return (in_componentId == m_componentId) && (in_key == m_key);
            }

        private:
            DSIMessageCache::LocaleTable& m_table;
            const kelvo_wstring& m_textPrefix;
            const std::int32_t m_componentId;
            const kelvo_wstring& m_key;
        };
    }

    DSIXmlMessageReader::DSIXmlMessageReader(const kelvo_wstring& in_fileName, const kelvo_string& in_locale,
                                             bool in_tagging)
        : m_fileName(in_fileName), m_locale(in_locale), m_tagging(in_tagging)
    {
    }

    DSIXmlMessageReader::~DSIXmlMessageReader() = default;

    std::vector<kelvo_wstring> DSIXmlMessageReader::GetFilePaths(const kelvo_string& in_messageFolder,
                                                                 bool in_quoted) const
    {
        const kelvo_string fileName = m_fileName.GetAsUTF8();
        // For folder "/m/", locale "en-US" and name "Foo" these are "/m/en-US/Foo.xml" and
        // "/m/Foo_en-US.xml".
        std::vector<kelvo_wstring> paths{
            kelvo_wstring::CreateFromUTF8(in_messageFolder + m_locale + "/" + fileName + ".xml"),
            kelvo_wstring::CreateFromUTF8(in_messageFolder + fileName + "_" + m_locale + ".xml")};
        if (in_quoted)
        {
            for (kelvo_wstring& path : paths)
            {
                path = QuotePath(path);
            }
        }
        return paths;
    }

    std::unique_ptr<Support::IFile> DSIXmlMessageReader::OpenFile(const kelvo_string& in_messageFolder)
    {
        // A second call gives up without touching the disk. The flag is cleared again in FillCache
        // when a parse fails.
        if (m_openAttempted)
        {
            return nullptr;
        }
        // Set ahead of the locale test, so a refused locale uses up the attempt as well and is not
        // traced again on later requests.
        m_openAttempted = true;
        if (!IsUsableLocale(m_locale))
        {
            KELVO_TRACE(1, "Locale '%s' is not usable in a message file name", m_locale.c_str());
            return nullptr;
        }

        for (const kelvo_wstring& path : GetFilePaths(in_messageFolder, false))
        {
            try
            {
                auto file = std::make_unique<Support::BinaryFile>(path, Support::OPENMODE_READONLY,
                                                                  &Support::ILogger::GetGlobalLogger(), false, false);
                if (file->IsOpen())
                {
                    m_openedFilePath = QuotePath(path);
                    m_openedFile = path.GetAsUTF8();
                    // Taken at opening and not when a parse fails. If the file is altered while
                    // the parse is paused, the later failure is filed under the old stamp, and the
                    // next request sees a difference and tries the new content.
                    m_openedStamp = FileStamp::Of(m_openedFile);
                    return file;
                }
            }
            catch (...)
            {
                // This file cannot be opened: logged, and the next place is tried.
                const kelvo_string text = Support::GetCurrentExceptionMessage().GetAsUTF8();
                DSIMessageLog::LogDebug(XML_READER_LOG_CLASS, "OpenFile",
                                        "Exception occurred when attempting to open file '%s': %s",
                                        path.GetAsUTF8().c_str(), text.c_str());
            }
        }
        return nullptr;
    }

    bool DSIXmlMessageReader::EnsureParserContext(const kelvo_string& in_messageFolder)
    {
        // An existing context may be paused partway through the document; replacing it would lose
        // that position.
        if (m_parserContext)
        {
            return true;
        }
        std::unique_ptr<Support::IFile> file = OpenFile(in_messageFolder);
        if (!file)
        {
            return false;
        }
        m_parserContext = std::make_unique<ParserContext>(std::move(file), m_tagging);
        return true;
    }

    DSIMessageCache::LookupResult DSIXmlMessageReader::FillCache(
        const kelvo_string& in_messageFolder,
        const kelvo_wstring& in_key,
        std::int32_t in_componentId,
        const kelvo_wstring& in_textPrefix,
        DSIMessageCache& io_cache)
    {
        // Tested before the failure check, so a finished document costs no further stat call and
        // is not read again even if the file changes.
        if (m_isDocumentDone)
        {
            // Everything the file holds is cached already.
            return DSIMessageCache::MESSAGE_NOT_IN_FILE;
        }
        if (FailureStands())
        {
            return DSIMessageCache::MESSAGE_FILE_BROKEN;
        }
        try
        {
            if (!EnsureParserContext(in_messageFolder))
            {
                return DSIMessageCache::MESSAGE_FILE_NOT_OPENED;
            }
            CacheFillingSink sink(io_cache.GetLocaleTable(m_locale), in_textPrefix, in_componentId, in_key);
            if (m_parserContext->ParseXMLFile(&sink))
            {
                return DSIMessageCache::MESSAGE_FOUND;
            }
            // ParseXMLFile returned false: the document ended without the wanted message. The
            // context is dropped, and with it the file, since nothing is left to resume.
            m_parserContext.reset();
            m_isDocumentDone = true;
            return DSIMessageCache::MESSAGE_NOT_IN_FILE;
        }
        catch (...)
        {
            // Remembered with the file as it was opened: requests are answered from the
            // failure until the file changes, and then the file is opened and parsed again
            // from the start.
            m_parserContext.reset();
            // Lets OpenFile run again. Without this, a request after the file has changed would
            // get no file and be answered MESSAGE_FILE_NOT_OPENED.
            m_openAttempted = false;
            m_failedStamp = m_openedStamp;
            m_failureReason = Support::GetCurrentExceptionMessage();
            KELVO_RETHROW();
        }
    }

    bool DSIXmlMessageReader::FailureStands()
    {
        if (m_failureReason.IsNull())
        {
            return false;
        }
        // A file deleted since the failure yields the default stamp, which differs from the one
        // recorded for an existing file. The failure is then forgotten, and OpenFile tries both
        // candidates anew.
        if (FileStamp::Of(m_openedFile) == m_failedStamp)
        {
            return true;
        }
        m_failureReason = kelvo_wstring();
        return false;
    }

    DSIXmlMessageReader::FileStamp DSIXmlMessageReader::FileStamp::Of(const kelvo_string& in_path)
    {
        struct stat status = {};
        if (0 != ::stat(in_path.c_str(), &status))
        {
            // The default stamp has size -1, which a regular file cannot have, so it does not
            // equal the stamp of an existing one.
            return FileStamp();
        }
        constexpr std::int64_t NANOSECONDS = 1000000000;
        FileStamp stamp;
        stamp.m_device = static_cast<std::uint64_t>(status.st_dev);
        stamp.m_inode = static_cast<std::uint64_t>(status.st_ino);
        stamp.m_size = static_cast<std::int64_t>(status.st_size);
        // Seconds and nanoseconds are joined into one number: 2 s and 5 ns give 2000000005. Two
        // writes within the same second can thus still be told apart.
        stamp.m_modified = static_cast<std::int64_t>(status.st_mtim.tv_sec) * NANOSECONDS + status.st_mtim.tv_nsec;
        // The change time also moves when a file is rewritten and its modification time is then
        // set back, a case that size and modification time alone could miss.
        stamp.m_changed = static_cast<std::int64_t>(status.st_ctim.tv_sec) * NANOSECONDS + status.st_ctim.tv_nsec;
        return stamp;
    }

    const kelvo_wstring& DSIXmlMessageReader::GetFilePath() const
    {
        return m_openedFilePath;
    }
}
