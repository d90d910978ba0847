#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "Support/kelvo_wstring.h"

namespace Kelvo::Support
{
    class IFile;
}

namespace Kelvo::DSI
{
    using Support::kelvo_wstring;

    class DSIMessageCache;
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
    /// message folder changes). After a failed parse the next request opens and parses the
    /// file again from the start, so one fault (a file being rewritten, a read error) does
    /// not hide the file for good; messages cached before stay and win. Once the whole
    /// document has been parsed the reader answers every further request as not found
    /// without reading again.
    ///
    /// A reader has no lock: the message manager uses it under its own lock and the cache's.
    class DSIXmlMessageReader
    {
    public:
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
        /// behind in_textPrefix when it is not NULL. False when no file could be opened;
        /// otherwise true, with out_found telling whether the wanted message was met. A parse
        /// failure passes its exception on. The caller holds the cache's lock.
        bool FillCache(
            const kelvo_string& in_messageFolder,
            const kelvo_wstring& in_key,
            std::int32_t in_componentId,
            const kelvo_wstring& in_textPrefix,
            DSIMessageCache& io_cache,
            bool& out_found);

        /// The quoted path of the file that was opened; NULL when none was ever opened.
        const kelvo_wstring& GetFilePath() const;

        const kelvo_string& GetLocale() const
        {
            return m_locale;
        }

    private:
        /// The first candidate that opens, or null; tries only while no open was attempted.
        std::unique_ptr<Support::IFile> OpenFile(const kelvo_string& in_messageFolder);

        /// True when a parser context exists or could be made on a newly opened file.
        bool EnsureParserContext(const kelvo_string& in_messageFolder);

        const kelvo_wstring m_fileName;
        const kelvo_string m_locale;
        const bool m_tagging;
        std::unique_ptr<ParserContext> m_parserContext;
        kelvo_wstring m_openedFilePath;
        bool m_openAttempted = false;

        /// The whole document has been parsed.
        bool m_isDocumentDone = false;
    };
}
