#pragma once

#include "DSI/IMessageFileLoader.h"

namespace Kelvo::DSI
{
    using Support::kelvo_wstring;

    /// Reads a whole XML message file of one locale with Expat.
    ///
    /// Candidates, for folder F, locale L and file name N: F + L + "/" + N + ".xml", then
    /// F + N + "_" + L + ".xml". Names are used as given: file names are case-sensitive. A
    /// locale that could leave the folder (one holding '/' or '\', or "." or "..") finds no
    /// file.
    ///
    /// File format: a root element Messages holding Package elements (attributes
    /// DefaultComponent and ID, both required) holding Error elements (attributes Key and
    /// NativeErrorCode required, Component and Params optional) whose character data is the
    /// message text. A message's text is "[" + component + "] (" + native error code + ") "
    /// followed by the character data; the component is the Error's Component, else the
    /// package's DefaultComponent. Any other element, a missing attribute or a bad number
    /// makes the parse fail; messages read before the fault are kept.
    class DSIXmlMessageFileLoader : public IMessageFileLoader
    {
    public:
        DSIXmlMessageFileLoader() = default;
        ~DSIXmlMessageFileLoader() override;

        std::vector<kelvo_wstring> GetCandidatePaths(
            const kelvo_string& in_folder,
            const kelvo_wstring& in_fileName,
            const kelvo_string& in_locale) const override;

        bool Load(
            const kelvo_string& in_folder,
            const kelvo_wstring& in_fileName,
            const kelvo_string& in_locale,
            LoadedMessageTable& io_messages,
            kelvo_wstring& out_openedPath) override;

        /// A path in double quotes, each double quote inside doubled, for messages.
        static kelvo_wstring QuotePath(const kelvo_wstring& in_path);
    };
}
