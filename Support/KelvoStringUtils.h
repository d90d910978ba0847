#pragma once

// Narrow string utilities: printf-style formatting into a new string,
// case-insensitive comparisons, trimming, replacing, splitting and ASCII case
// changes over kelvo_string.

#include <cstdarg>
#include <cstddef>
#include <string>
#include <vector>

namespace Kelvo
{
    // The narrow string of the system: bytes in the application ANSI encoding or
    // UTF-8, as the context says.
    using kelvo_string = std::string;

    namespace Support
    {
        using Kelvo::kelvo_string;

        // A new string with the formatted text; throws std::runtime_error when the
        // C library rejects the format.
        kelvo_string FormatString(const char* in_format, ...) __attribute__((format(printf, 1, 2)));
        kelvo_string VFormatString(const char* in_format, va_list in_args) __attribute__((format(printf, 1, 0)));

        // The comparisons below ignore the case of the ASCII letters alone, whatever the
        // application's locale; other bytes compare as unsigned values. This is how keys,
        // keywords and names of encodings are compared.

        // <0, 0 or >0 as the left text orders before, with or after the right one.
        int CompareNoCase(const char* in_left, std::size_t in_leftLength, const char* in_right,
                          std::size_t in_rightLength);
        int CompareNoCase(const kelvo_string& in_left, const kelvo_string& in_right);

        // True when the text starts with the prefix, ignoring case.
        bool StartsWithNoCase(const kelvo_string& in_text, const kelvo_string& in_prefix);
        bool StartsWithNoCase(const char* in_text, std::size_t in_textLength, const char* in_prefix,
                              std::size_t in_prefixLength);
        bool StartsWithNoCase(const char* in_text, std::size_t in_textLength, const kelvo_string& in_prefix);

        // True when both have the same length and are equal ignoring case.
        bool EqualsNoCase(const kelvo_string& in_left, const kelvo_string& in_right);
        bool EqualsNoCase(const char* in_left, std::size_t in_leftLength, const char* in_right,
                          std::size_t in_rightLength);

        // True for the blanks the trimmers remove: " \v\n\t\r\f".
        bool IsBlank(char in_char);

        // Remove leading / trailing characters of " \v\n\t\r\f".
        void TrimLeft(kelvo_string& io_text);
        void TrimRight(kelvo_string& io_text);

        // Removes every occurrence of a character.
        void RemoveAll(kelvo_string& io_text, char in_character);

        // Replaces every occurrence of the pattern; the search continues after each
        // inserted replacement. An empty pattern changes nothing; null pointers
        // count as empty.
        void ReplaceAll(kelvo_string& io_text, const char* in_pattern, std::size_t in_patternLength,
                        const char* in_replacement, std::size_t in_replacementLength);
        void ReplaceAll(kelvo_string& io_text, const kelvo_string& in_pattern, const char* in_replacement);
        void ReplaceAll(kelvo_string& io_text, const char* in_pattern, const char* in_replacement);
        void ReplaceAll(kelvo_string& io_text, char in_pattern, const char* in_replacement);
        void ReplaceAll(kelvo_string& io_text, char in_pattern, const char* in_replacement,
                        std::size_t in_replacementLength);

        // Appends the fields of the text separated by in_separator to io_fields
        // (empty fields included; an empty text appends nothing).
        void SplitString(const kelvo_string& in_text, char in_separator, std::vector<kelvo_string>& io_fields);

        // tolower / toupper of every byte in the C locale.
        void ToLowerAscii(kelvo_string& io_text);
        void ToUpperAscii(kelvo_string& io_text);
    }
}
