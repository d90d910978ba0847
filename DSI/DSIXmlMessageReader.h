#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "DSI/DSIMessageCache.h"
#include "Support/kelvo_wstring.h"

namespace Kelvo::Support
{
    class IFile;
}

namespace Kelvo::DSI
{
    using Support::kelvo_wstring;

    class ParserContext;

    /// The reader of one XML message file of one locale. It finds the file in the message
    /// folder, parses it as far as the wanted message (pausing there, so that the next
    /// request resumes where this one stopped) and hands every message it meets to the
    /// message cache.
    ///
    /// Candidates, for folder F (ending with '/'), locale L and file name N: F + L + "/" + N +
    /// ".xml", then F + N + "_" + L + ".xml". Names are used as given: file names are
    /// case-sensitive. A locale that could leave the folder (empty, "." or "..", or holding
    /// '/' or '\') opens no file.
    ///
    /// The file is opened at most once while no parse has failed: a missing file stays
    /// missing for the reader's life (the message manager replaces its readers when the
    /// message folder changes). A failed parse is remembered with the file's identity, size
    /// and times: while the file stays as it was, requests are answered as broken without
    /// parsing (or reporting) again; once it changes, the next request opens and parses it
    /// again from the start, so one fault does not hide the file for good. Messages cached
    /// before stay and win. Once the whole document has been parsed the reader answers
    /// every further request as not found without reading again.
    ///
    /// A reader has no lock: the message manager uses it under its own lock and the cache's.
    class DSIXmlMessageReader
    {
    public:
        /// What tells one state of a file from another: device, inode, size, and the
        /// modification and change times in nanoseconds; the default stamp when the file is
        /// absent.
        struct FileStamp
        {
            std::uint64_t m_device = 0;
            std::uint64_t m_inode = 0;
            std::int64_t m_size = -1;
            std::int64_t m_modified = 0;
            std::int64_t m_changed = 0;

            bool operator==(const FileStamp&) const = default;

            /// The stamp of the file at the path now (the default stamp when it is absent).
            static FileStamp Of(const kelvo_string& in_path);
        };

        /// Nothing is opened yet. in_tagging: texts start with "[" + component + "] ".
        DSIXmlMessageReader(const kelvo_wstring& in_fileName, const kelvo_string& in_locale, bool in_tagging);

        /// Frees the parser context and, with it, the file.
        ~DSIXmlMessageReader();

        DSIXmlMessageReader(const DSIXmlMessageReader&) = delete;
        DSIXmlMessageReader& operator=(const DSIXmlMessageReader&) = delete;

        /// The two candidate paths in the message folder (UTF-8, ending with '/'), in order;
        /// with in_quoted each is in double quotes with inner double quotes doubled.
        std::vector<kelvo_wstring> GetFilePaths(const kelvo_string& in_messageFolder, bool in_quoted) const;

        /// Parses until the message (component id, key) has been delivered, putting every
        /// message met on the way into the cache's table of this reader's locale, each text
        /// behind in_textPrefix when it is not NULL. Answers MESSAGE_FOUND when the wanted
        /// message was met, MESSAGE_NOT_IN_FILE when the file does not hold it,
        /// MESSAGE_FILE_NOT_OPENED when no file could be opened and MESSAGE_FILE_BROKEN
        /// while an earlier parse failure stands (GetFailureReason). A parse failure passes
        /// its exception on. The caller holds the cache's lock.
        DSIMessageCache::LookupResult FillCache(
            const kelvo_string& in_messageFolder,
            const kelvo_wstring& in_key,
            std::int32_t in_componentId,
            const kelvo_wstring& in_textPrefix,
            DSIMessageCache& io_cache);

        /// The quoted path of the file that was opened; NULL when none was ever opened.
        const kelvo_wstring& GetFilePath() const;

        /// The text of the parse failure that stands; NULL when none does.
        const kelvo_wstring& GetFailureReason() const
        {
            return m_failureReason;
        }

        const kelvo_string& GetLocale() const
        {
            return m_locale;
        }

    private:
        /// The first candidate that opens, or null; tries only while no open was attempted.
        std::unique_ptr<Support::IFile> OpenFile(const kelvo_string& in_messageFolder);

        /// True when a parser context exists or could be made on a newly opened file.
        bool EnsureParserContext(const kelvo_string& in_messageFolder);

        /// True while the remembered parse failure stands: the failed file is still there
        /// unchanged. A changed or missing file makes the reader forget the failure.
        bool FailureStands();

        const kelvo_wstring m_fileName;
        const kelvo_string m_locale;
        const bool m_tagging;
        std::unique_ptr<ParserContext> m_parserContext;
        kelvo_wstring m_openedFilePath;
        bool m_openAttempted = false;

        /// The file that was opened (UTF-8, unquoted) and its identity, size and times as
        /// they were then.
        kelvo_string m_openedFile;
        FileStamp m_openedStamp;

        /// The last parse failure: its text (NULL when none stands) and the stamp of the
        /// file it met.
        kelvo_wstring m_failureReason;
        FileStamp m_failedStamp;

        /// The whole document has been parsed.
        bool m_isDocumentDone = false;
    };
}
