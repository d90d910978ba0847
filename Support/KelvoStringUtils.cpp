#include "Support/KelvoStringUtils.h"

#include "tools/PrintBuffer.h"
#include "tools/kelvo_trace.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>

namespace Kelvo
{
namespace Support
{
namespace
{
    const char s_blanks[] = " \v\n\t\r\f";

    // Case folding of the C library's current locale (the C locale unless the
    // application changed it).
    bool EqualBytesNoCase(const char* in_left, const char* in_right, std::size_t in_length)
    {
        for (std::size_t i = 0; i < in_length; ++i)
        {
            const int left = std::tolower(static_cast<unsigned char>(in_left[i]));
            const int right = std::tolower(static_cast<unsigned char>(in_right[i]));
            if (left != right)
            {
                return false;
            }
        }
        return true;
    }
}

kelvo_string VFormatString(const char* in_format, va_list in_args)
{
    // Formatting clears errno on its way; callers often format a message about
    // the error errno still holds.
    const int savedErrno = errno;
    try
    {
        StackPrintBuffer buffer;
        buf_vprintf(&buffer, in_format, in_args);
        kelvo_string text(buffer.Data(), buffer.Length());
        errno = savedErrno;
        return text;
    }
    catch (...)
    {
        errno = savedErrno;
        throw;
    }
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

bool StartsWithNoCase(const char* in_text, std::size_t in_textLength, const char* in_prefix,
                      std::size_t in_prefixLength)
{
    return in_textLength >= in_prefixLength && EqualBytesNoCase(in_text, in_prefix, in_prefixLength);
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
    return in_leftLength == in_rightLength && EqualBytesNoCase(in_left, in_right, in_leftLength);
}

bool EqualsNoCase(const kelvo_string& in_left, const kelvo_string& in_right)
{
    return EqualsNoCase(in_left.data(), in_left.size(), in_right.data(), in_right.size());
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
