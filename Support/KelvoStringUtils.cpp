#include "Support/KelvoStringUtils.h"

#include "tools/AsciiCase.h"
#include "tools/ErrnoKeeper.h"
#include "tools/PrintBuffer.h"
#include "tools/kelvo_trace.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace Kelvo
{
namespace Support
{
namespace
{
    const char s_blanks[] = " \v\n\t\r\f";
}

kelvo_string VFormatString(const char* in_format, va_list in_args)
{
    // Formatting clears errno on its way; callers often format a message about
    // the error errno still holds.
    ErrnoKeeper keeper;
    StackPrintBuffer buffer;
    buf_vprintf(&buffer, in_format, in_args);
    return kelvo_string(buffer.Data(), buffer.Length());
}

kelvo_string FormatString(const char* in_format, ...)
{
    va_list args;
    va_start(args, in_format);
    try
    {
        kelvo_string text = VFormatString(in_format, args);
        va_end(args);
        return text;
    }
    catch (...)
    {
        va_end(args);
        KELVO_RETHROW();
    }
}

int CompareNoCase(const char* in_left, std::size_t in_leftLength, const char* in_right, std::size_t in_rightLength)
{
    return CompareAsciiNoCase(in_left, in_leftLength, in_right, in_rightLength);
}

int CompareNoCase(const kelvo_string& in_left, const kelvo_string& in_right)
{
    return CompareNoCase(in_left.data(), in_left.size(), in_right.data(), in_right.size());
}

bool StartsWithNoCase(const char* in_text, std::size_t in_textLength, const char* in_prefix,
                      std::size_t in_prefixLength)
{
    return in_textLength >= in_prefixLength && CompareNoCase(in_text, in_prefixLength, in_prefix, in_prefixLength) == 0;
}

bool StartsWithNoCase(const kelvo_string& in_text, const kelvo_string& in_prefix)
{
    return StartsWithNoCase(in_text.data(), in_text.size(), in_prefix.data(), in_prefix.size());
}

bool StartsWithNoCase(const char* in_text, std::size_t in_textLength, const kelvo_string& in_prefix)
{
    return StartsWithNoCase(in_text, in_textLength, in_prefix.data(), in_prefix.size());
}

bool EqualsNoCase(const char* in_left, std::size_t in_leftLength, const char* in_right, std::size_t in_rightLength)
{
    return in_leftLength == in_rightLength && CompareNoCase(in_left, in_leftLength, in_right, in_rightLength) == 0;
}

bool EqualsNoCase(const kelvo_string& in_left, const kelvo_string& in_right)
{
    return EqualsNoCase(in_left.data(), in_left.size(), in_right.data(), in_right.size());
}

bool IsBlank(char in_char)
{
    // Not the C library's isspace: its answer follows the application's locale.
    return (in_char != '\0') && (std::strchr(s_blanks, in_char) != nullptr);
}

void TrimLeft(kelvo_string& io_text)
{
    const kelvo_string::size_type first = io_text.find_first_not_of(s_blanks);
    io_text.erase(0, first);
}

void TrimRight(kelvo_string& io_text)
{
    const kelvo_string::size_type last = io_text.find_last_not_of(s_blanks);
    io_text.erase(last == kelvo_string::npos ? 0 : last + 1);
}

void RemoveAll(kelvo_string& io_text, char in_character)
{
    io_text.erase(std::remove(io_text.begin(), io_text.end(), in_character), io_text.end());
}

void ReplaceAll(kelvo_string& io_text, const char* in_pattern, std::size_t in_patternLength,
                const char* in_replacement, std::size_t in_replacementLength)
{
    if (in_pattern == nullptr || in_patternLength == 0)
    {
        return;
    }
    if (in_replacement == nullptr)
    {
        in_replacementLength = 0;
    }
    kelvo_string::size_type position = 0;
    while ((position = io_text.find(in_pattern, position, in_patternLength)) != kelvo_string::npos)
    {
        io_text.replace(position, in_patternLength, in_replacement != nullptr ? in_replacement : "",
                        in_replacementLength);
        // Continue after the inserted text: a replacement holding the pattern is not replaced again.
        position += in_replacementLength;
    }
}

void ReplaceAll(kelvo_string& io_text, const kelvo_string& in_pattern, const char* in_replacement)
{
    ReplaceAll(io_text, in_pattern.data(), in_pattern.size(), in_replacement,
               in_replacement != nullptr ? std::strlen(in_replacement) : 0);
}

void ReplaceAll(kelvo_string& io_text, const char* in_pattern, const char* in_replacement)
{
    ReplaceAll(io_text, in_pattern, in_pattern != nullptr ? std::strlen(in_pattern) : 0, in_replacement,
               in_replacement != nullptr ? std::strlen(in_replacement) : 0);
}

void ReplaceAll(kelvo_string& io_text, char in_pattern, const char* in_replacement)
{
    ReplaceAll(io_text, &in_pattern, 1, in_replacement, in_replacement != nullptr ? std::strlen(in_replacement) : 0);
}

void ReplaceAll(kelvo_string& io_text, char in_pattern, const char* in_replacement, std::size_t in_replacementLength)
{
    ReplaceAll(io_text, &in_pattern, 1, in_replacement, in_replacementLength);
}

void SplitString(const kelvo_string& in_text, char in_separator, std::vector<kelvo_string>& io_fields)
{
    if (in_text.empty())
    {
        return;
    }
    kelvo_string::size_type start = 0;
    for (;;)
    {
        const kelvo_string::size_type end = in_text.find(in_separator, start);
        if (end == kelvo_string::npos)
        {
            io_fields.emplace_back(in_text, start);
            return;
        }
        io_fields.emplace_back(in_text, start, end - start);
        start = end + 1;
    }
}

void ToLowerAscii(kelvo_string& io_text)
{
    for (char& c : io_text)
    {
        if (c >= 'A' && c <= 'Z')
        {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
}

void ToUpperAscii(kelvo_string& io_text)
{
    for (char& c : io_text)
    {
        if (c >= 'a' && c <= 'z')
        {
            c = static_cast<char>(c - 'a' + 'A');
        }
    }
}
}
}
