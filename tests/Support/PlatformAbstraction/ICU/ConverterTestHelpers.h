#pragma once

// Small helpers of the converter tests: byte strings, UTF-16 texts and exception keys.

#include <functional>
#include <string>

#include "Support/ErrorException.h"
#include "Support/kelvo_wstring.h"

namespace Kelvo::Support::ConverterTestHelpers
{
    /// The message key and parameters of the ErrorException a call throws, as
    /// "key(param,param)"; "no exception" when it returns.
    inline std::string ErrorOf(const std::function<void()>& in_call)
    {
        try
        {
            in_call();
        }
        catch (const ErrorException& e)
        {
            std::string text = e.GetLocalizableDiagnostic().GetMessageKey().GetAsUTF8();
            const auto& parameters = e.GetMessageParameters();
            if (!parameters.empty())
            {
                text += "(";
                for (std::size_t i = 0; i < parameters.size(); ++i)
                {
                    text += (i ? "," : "") + parameters[i].GetAsUTF8();
                }
                text += ")";
            }
            return text;
        }
        return "no exception";
    }

    /// Bytes from a string literal that may hold NULs: Bytes("a\0b", 3).
    inline std::string Bytes(const char* in_data, std::size_t in_length)
    {
        return std::string(in_data, in_length);
    }

    /// Upper-case hexadecimal digits of the bytes, two per byte, separated by blanks.
    inline std::string Hex(const std::string& in_bytes)
    {
        static const char DIGITS[] = "0123456789ABCDEF";
        std::string result;
        for (unsigned char c : in_bytes)
        {
            if (!result.empty())
            {
                result += ' ';
            }
            result += DIGITS[c >> 4];
            result += DIGITS[c & 0x0F];
        }
        return result;
    }

    /// The UTF-16 code units of a string; "NULL" marks the NULL string.
    inline std::u16string Units(const kelvo_wstring& in_string)
    {
        return in_string.IsNull() ? std::u16string(u"NULL") : in_string.GetAsPlatformWString();
    }

    /// The UTF-16LE bytes of a text.
    inline std::string UTF16LE(const std::u16string& in_text)
    {
        std::string bytes;
        for (char16_t unit : in_text)
        {
            bytes += static_cast<char>(unit & 0xFF);
            bytes += static_cast<char>(unit >> 8);
        }
        return bytes;
    }

    /// The UTF-16LE bytes of a text and a NUL unit.
    inline std::string UTF16LEZ(const std::u16string& in_text)
    {
        return UTF16LE(in_text) + std::string(2, '\0');
    }
}
