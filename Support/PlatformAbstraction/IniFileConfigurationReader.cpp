/*
 * Loads the key=value lines of one ini section into a configuration map. Each raw line loses its
 * comment, is decoded, and then either changes the current section or is split into key and value,
 * which are kept when the current section matches the requested one. Entries gather in a separate
 * map that replaces the caller's after the last line, so a failure leaves the caller's map as it
 * was. A file that cannot be opened gives false, while a line that cannot be read or parsed
 * throws.
 */
#include "Support/PlatformAbstraction/IniFileConfigurationReader.h"

#include <stdexcept>

#include "Support/ExceptionMessage.h"
#include "Support/Exceptions/ProductException.h"
#include "Support/LocalizableDiagnosticBuilder.h"
#include "Support/MessageComponents.h"
#include "Support/PlatformAbstraction/DirectoryUtil.h"
#include "Support/PlatformAbstraction/SettingSecrets.h"
#include "Support/PlatformAbstraction/TextFile.h"
#include "tools/kelvo_trace.h"
#include "Support/MessageKeys.h"

namespace Kelvo::Support
{
    namespace
    {
        bool IsCommentMark(char in_char)
        {
            return ('#' == in_char) || (';' == in_char);
        }

        /// Where the comment of a line starts (npos without one): at a '#' or ';' that
        /// begins the line (after blanks) or follows a blank outside a quoted value. A
        /// mark inside a value ("PWD=ab;cd") or inside quotes belongs to the value.
        std::size_t FindComment(const kelvo_string& in_line)
        {
            std::size_t position = 0;
            while ((position < in_line.size()) && IsBlank(in_line[position]))
            {
                ++position;
            }
            if ((position < in_line.size()) && IsCommentMark(in_line[position]))
            {
                return position;
            }
            // A quoted value opens at its first character after the '='.
            std::size_t valueStart = in_line.find('=', position);
            // In PWD = "a ;b" ;c the value starts at index 6, where the quote opens. The mark at 9
            // is therefore skipped, the quote closes at 11, and the mark at 13 starts the comment.
            // Without a '=' the start stays npos and no quote ever opens.
            if (kelvo_string::npos != valueStart)
            {
                ++valueStart;
                while ((valueStart < in_line.size()) && IsBlank(in_line[valueStart]))
                {
                    ++valueStart;
                }
            }
            char quote = '\0';
            for (; position < in_line.size(); ++position)
            {
                const char current = in_line[position];
                // Inside quotes only the same kind of quote has a meaning. If it never comes, the
                // scan runs to the end of the line and finds no comment, and ParseKeyValue then
                // rejects the value.
                if ('\0' != quote)
                {
                    if (quote == current)
                    {
                        quote = '\0';
                    }
                }
                else if ((position == valueStart) && (('"' == current) || ('\'' == current)))
                {
                    // Only a value's first character can open a quote, so the apostrophe in x=it's
                    // ;c is plain text and the comment is still found.
                    quote = current;
                }
                else if (IsCommentMark(current) && (position > 0) && IsBlank(in_line[position - 1]))
                {
                    return position;
                }
            }
            return kelvo_string::npos;
        }

        /// The line without its comment and without surrounding blanks, as bytes.
        kelvo_string StripCommentAndBlanks(const kelvo_string& in_line)
        {
            // Without a comment FindComment gives npos, and substr then takes the whole line.
            // Cutting before decoding means that the bytes of a comment are never decoded.
            kelvo_string line = in_line.substr(0, FindComment(in_line));
            TrimLeft(line);
            TrimRight(line);
            return line;
        }

        /// The raw line as the trace may show it: a secret key's value is masked.
        kelvo_string PrintableLine(const kelvo_string& in_line)
        {
            const kelvo_string content = StripCommentAndBlanks(in_line);
            const std::size_t equals = content.find('=');
            if ((kelvo_string::npos != equals) && SettingSecrets::IsSecretName(content.substr(0, equals)))
            {
                // Rebuilt from the stripped line, so a comment behind the secret value is left out
                // of the trace too.
                return content.substr(0, equals) + "=" + SettingSecrets::MASK;
            }
            return in_line;
        }

        bool IsSectionHeader(const kelvo_wstring& in_line)
        {
            const std::int32_t length = in_line.GetLength();
            const char16_t* units = in_line.GetConstBuffer();
            // The minimum of 2 keeps a lone '[' from passing and makes "[]" a header with an empty
            // name. Only the two ends are looked at, so [a]=[b] is a header as well, not a key and
            // value.
            return (length >= 2) && (u'[' == units[0]) && (u']' == units[length - 1]);
        }

        /// Splits a key=value line; removes the quotation marks of a quoted value.
        void ParseKeyValue(const kelvo_wstring& in_line, kelvo_wstring& out_key, kelvo_wstring& out_value)
        {
            if (0 == in_line.GetLength())
            {
                throw std::runtime_error("IniFileConfigurationReader::LoadConfiguration(): Line was empty!");
            }
            // The first '=' splits the line, so URL=a=b gives the key URL and the value a=b.
            const std::int32_t equals = in_line.Find(kelvo_wstring(u"="));
            if (equals < 0)
            {
                throw std::runtime_error("IniFileConfigurationReader::LoadConfiguration(): Line has no '='");
            }
            // The caller strips leading blanks, so a key made of blanks alone ends up here too.
            if (0 == equals)
            {
                throw std::runtime_error("IniFileConfigurationReader::LoadConfiguration(): Line has no key before '='");
            }
            out_key = in_line.Substr(0, equals);
            out_key.Trim();
            out_value = in_line.Substr(equals + 1);
            out_value.Trim();

            const std::int32_t length = out_value.GetLength();
            // Too short to hold two quotes; a value that is a single quotation mark is kept as it
            // stands.
            if (length < 2)
            {
                return;
            }
            const char16_t quote = out_value.GetConstBuffer()[0];
            if ((u'\'' != quote) && (u'"' != quote))
            {
                return;
            }
            const char16_t mark[] = {quote, u'\0'};
            // The next mark after the opening one must be the last character. In 'a'b' the search
            // from index 1 stops at 2, not at 4, so the value is refused; there is no way to
            // escape a mark inside.
            if ((quote != out_value.GetConstBuffer()[length - 1]) || (out_value.Find(kelvo_wstring(mark), 1) != length - 1))
            {
                // Both the trace and the exception text use this form, which is made with the key
                // at hand so that a secret value can be masked.
                const kelvo_string printable = SettingSecrets::Printable(out_key, out_value.GetAsUTF8());
                KELVO_TRACE(1, "Value incorrectly quoted: %s", printable.c_str());
                throw std::runtime_error(
                    "IniFileConfigurationReader::LoadConfiguration(): Value incorrectly quoted: " + printable);
            }
            // Blanks were trimmed before the quotes came off, so those inside the quotes survive.
            // A value of two quotes becomes empty.
            out_value = out_value.Substr(1, length - 2);
        }

        bool SameSection(const ConfigurationMap& in_map, const kelvo_wstring& in_left, const kelvo_wstring& in_right)
        {
            // Two names are the same when neither sorts before the other, so sections are compared
            // by the map's own rule for keys.
            const ConfigurationMap::key_compare less = in_map.key_comp();
            return !less(in_left, in_right) && !less(in_right, in_left);
        }
    }

    // ENC_INVALID means that no encoding is set, and Decode then leaves the choice to the string
    // class.
    IniFileConfigurationReader::IniFileConfigurationReader(bool in_keepKeyCase, const void* in_module) :
        m_keepKeyCase(in_keepKeyCase),
        m_module(in_module),
        m_fileEncoding(ENC_INVALID)
    {
    }

    IniFileConfigurationReader::~IniFileConfigurationReader() = default;

    bool IniFileConfigurationReader::LoadConfiguration(
        ConfigurationMap& io_map,
        const kelvo_wstring& in_fileName,
        const kelvo_wstring* in_section)
    {
        KELVO_TRACE(1, "%s : [%s]", in_fileName.GetAsUTF8().c_str(),
                    (nullptr != in_section) ? in_section->GetAsUTF8().c_str() : "");

        // A null section leaves the filter empty, which matches the entries before the first
        // header, just as an empty section name does.
        kelvo_wstring filter;
        if (nullptr != in_section)
        {
            filter = *in_section;
            filter.ToUpper();
        }

        std::unique_ptr<TextFile> file = OpenFile(in_fileName);
        if (!file)
        {
            KELVO_TRACE(1, "Couldn't open file:");
            return false;
        }

        // Shares the caller's ordering, which the map takes over together with the entries at the
        // end.
        ConfigurationMap entries(io_map.key_comp());
        std::uint64_t linesRead = 0;
        try
        {
            kelvo_wstring currentSection;
            kelvo_string rawLine;
            while (file->ReadLine(rawLine))
            {
                if (KELVO_TRACE_ENABLED())
                {
                    KELVO_TRACE(3, "Line=\"%s\"", PrintableLine(rawLine).c_str());
                }
                const kelvo_wstring line = Decode(StripCommentAndBlanks(rawLine));
                if (0 == line.GetLength())
                {
                    KELVO_TRACE(3, "Blank line");
                }
                else if (IsSectionHeader(line))
                {
                    // The name is taken without trimming, so "[ a ]" is the section " A " and does
                    // not match "A". A section that appears twice in the file adds to the same
                    // result.
                    currentSection = line.Substr(1, line.GetLength() - 2);
                    currentSection.ToUpper();
                    KELVO_TRACE(3, "Section=\"%s\"", currentSection.GetAsUTF8().c_str());
                }
                else
                {
                    kelvo_wstring key;
                    kelvo_wstring value;
                    // Runs before the section is compared, so a malformed line fails the load even
                    // in a section nobody asked for.
                    ParseKeyValue(line, key, value);
                    KELVO_TRACE(3, "Key=\"%s\" Value=\"%s\"", key.GetAsUTF8().c_str(),
                                SettingSecrets::Printable(key, value.GetAsUTF8()));

                    const bool matches = SameSection(io_map, currentSection, filter);
                    KELVO_TRACE(3, "Curr=\"%s\" Filter=\"%s\" Result=%s", currentSection.GetAsUTF8().c_str(),
                                filter.GetAsUTF8().c_str(), matches ? "True" : "False");
                    if (matches)
                    {
                        if (!m_keepKeyCase)
                        {
                            // Must precede the insertion: "Port" and "PORT" then become one entry.
                            key.ToUpper();
                        }
                        // A repeated key overwrites the earlier value, so the last one in the file
                        // wins.
                        entries[key] = Variant(value);
                    }
                }
                ++linesRead;
            }
        }
        catch (...)
        {
            // The cause is written to the trace only; the exception thrown below carries just the
            // file name and the line count.
            if (KELVO_TRACE_ENABLED())
            {
                KELVO_TRACE(1, "Error while reading/parsing line %llu of '%s': %s",
                            static_cast<unsigned long long>(linesRead), file->GetName().GetAsUTF8().c_str(),
                            kelvo_getCurrentExceptionMessageText().c_str());
            }
            LocalizableDiagnosticBuilder builder(SUPPORT_ERROR, kelvo_wstring(MessageKeys::IniParseError), 2);
            builder.AddParameter(file->GetName());
            builder.AddParameter(kelvo_wstring::CreateFromUTF8(std::to_string(linesRead)));
            KELVO_THROW(ProductException(builder.Build()));
        }

        file.reset();
        // Replaces the map instead of merging into it: entries the caller had before are gone,
        // even when the section was not found and the new map is empty.
        io_map = std::move(entries);
        return true;
    }

    std::unique_ptr<TextFile> IniFileConfigurationReader::OpenFile(const kelvo_wstring& in_fileName) const
    {
        if (0 == in_fileName.GetLength())
        {
            return nullptr;
        }
        // Covers finding the library folder as well as opening the file, so a failure in either
        // gives null.
        try
        {
            kelvo_wstring path = in_fileName;
            // A relative name is looked up in the library folder only when the reader was given a
            // module; otherwise, or when the folder is unknown, the name is used as given. The
            // module pointer is merely tested for null here.
            if (DirectoryUtil::IsRelativePath(in_fileName) && (nullptr != m_module))
            {
                const kelvo_wstring& libraryFolder = DirectoryUtil::GetDriverLibDirPath();
                if (libraryFolder.GetLength() > 0)
                {
                    // The folder ends with its separator.
                    path = libraryFolder + in_fileName;
                }
            }
            auto file = std::make_unique<TextFile>(path, OPENMODE_READONLY, nullptr, false, false);
            // A TextFile that was constructed but is not open is destroyed at the end of this
            // block, and the function returns null as it does after an exception.
            if (file->IsOpen())
            {
                return file;
            }
        }
        catch (...)
        {
            // A file that cannot be opened counts as absent (traced).
            if (KELVO_TRACE_ENABLED())
            {
                KELVO_TRACE(1, "%s", kelvo_getCurrentExceptionMessageText().c_str());
            }
        }
        return nullptr;
    }

    kelvo_wstring IniFileConfigurationReader::Decode(const kelvo_string& in_bytes) const
    {
        if (ENC_INVALID == m_fileEncoding)
        {
            return kelvo_wstring(in_bytes);
        }
        return kelvo_wstring(in_bytes.data(), static_cast<std::int32_t>(in_bytes.size()), m_fileEncoding);
    }
}
