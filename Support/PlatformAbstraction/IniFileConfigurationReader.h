#pragma once

#include <memory>

#include "Support/EncodingType.h"
#include "Support/PlatformAbstraction/ConfigurationMap.h"

namespace Kelvo::Support
{
    class TextFile;

    /// Reads one section of an ini file into a setting map.
    ///
    /// Format, line by line: a comment starts at a '#' or ';' that begins the line (after
    /// blanks) or follows a blank outside a quoted value, and runs to the end of the line;
    /// a mark anywhere else belongs to the text ("PWD=ab;cd" keeps "ab;cd", a quoted value
    /// keeps every character). The rest is trimmed. "[name]" starts a section (the name upper-cased,
    /// not trimmed); other lines are key=value, key and value trimmed, the key upper-cased
    /// unless the reader keeps key case. A value enclosed in matching single or double
    /// quotation marks loses them; a value that starts with a mark but is not closed by the
    /// same one, or holds it in between, is an error. Lines before the first header belong
    /// to the section without name. A key given twice keeps the later value.
    ///
    /// The trace shows each line and key, but never the value of a secret key
    /// (SettingSecrets).
    class IniFileConfigurationReader
    {
    public:
        /// in_module: the driver library, or null. With a library, a relative file name is
        /// looked up in the library's folder; without one, in the current directory.
        IniFileConfigurationReader(bool in_keepKeyCase, const void* in_module);

        virtual ~IniFileConfigurationReader();

        /// The encoding of the file's bytes; ENC_INVALID (the default) reads them in the
        /// application ANSI encoding, which must then be initialised for any byte above
        /// 0x7F.
        void SetFileEncoding(EncodingType in_encoding)
        {
            m_fileEncoding = in_encoding;
        }

        /// Reads the file. When it opens, io_map is replaced by the keys of the section
        /// (in_section, upper-cased; null for the keys before the first header) and the
        /// answer is true, also when the section is absent (io_map is then empty). When it
        /// does not open, io_map is left alone and the answer is false. A malformed line
        /// throws ProductException "IniParseError" with the file and the number of lines read
        /// before it; io_map is then left alone too.
        bool LoadConfiguration(ConfigurationMap& io_map, const kelvo_wstring& in_fileName, const kelvo_wstring* in_section);

    private:
        /// The open file, or null when it does not open.
        std::unique_ptr<TextFile> OpenFile(const kelvo_wstring& in_fileName) const;

        /// Decodes bytes of the file.
        kelvo_wstring Decode(const kelvo_string& in_bytes) const;

        const bool m_keepKeyCase;
        const void* const m_module;
        EncodingType m_fileEncoding;
    };
}
