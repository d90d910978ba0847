#pragma once

// Helpers shared by the date, time, timestamp, GUID and interval value classes and the
// typed-data converters: the ASCII digit, letter-case and hexadecimal tables of the
// fixed-position parsers, the big-endian sort-key words and the raising of their Support
// errors.

#include <array>
#include <cstddef>
#include <cstdint>

#include "Support/Exceptions/SupportError.h"
#include "Support/KelvoStringUtils.h"
#include "Support/kelvo_wstring.h"

namespace Kelvo::Support
{
    class TDWValueUtils
    {
    public:
        /// The value of an ASCII digit, 0xFF for every other byte.
        static constexpr std::array<std::uint8_t, 256> DIGIT_TABLE = []() {
            std::array<std::uint8_t, 256> table{};
            for (std::size_t i = 0; i < table.size(); ++i)
            {
                table[i] = ('0' <= i && i <= '9') ? static_cast<std::uint8_t>(i - '0') : 0xFF;
            }
            return table;
        }();

        static constexpr bool IsDigit(char in_char)
        {
            return 0xFF != DIGIT_TABLE[static_cast<unsigned char>(in_char)];
        }

        /// 'a' to 'z' in upper case, whatever the C library's locale; every other byte as
        /// it is.
        static constexpr char ToUpperAscii(char in_char)
        {
            return (('a' <= in_char) && (in_char <= 'z')) ? static_cast<char>(in_char - 'a' + 'A') : in_char;
        }

        /// The upper-case hexadecimal digits, indexed by their value.
        static constexpr char HEX_DIGITS[] = "0123456789ABCDEF";

        /// The value of a hexadecimal digit of either case, -1 for any other byte.
        static constexpr int HexValue(char in_char)
        {
            if (IsDigit(in_char))
            {
                return in_char - '0';
            }
            const char upper = ToUpperAscii(in_char);
            return (('A' <= upper) && (upper <= 'F')) ? upper - 'A' + 10 : -1;
        }

        /// True when the in_count characters are all ASCII digits.
        static bool AreDigits(const char* in_text, std::size_t in_count);

        /// Tens times 10 plus units of two characters; meaningful only for digits.
        static std::uint16_t ReadTwoDigits(const char* in_text)
        {
            return static_cast<std::uint16_t>(
                static_cast<std::uint8_t>(in_text[0] - '0') * 10 + static_cast<std::uint8_t>(in_text[1] - '0'));
        }

        /// The decimal value of 1 to 9 digits (all checked to be digits by the caller).
        static std::uint32_t ReadDigits(const char* in_text, std::size_t in_count);

        /// The magnitude of a signed number, the smallest one included.
        static constexpr std::uint64_t Magnitude(std::int64_t in_value)
        {
            return (in_value < 0) ? static_cast<std::uint64_t>(-(in_value + 1)) + 1 : static_cast<std::uint64_t>(in_value);
        }

        static void WriteBigEndian16(std::uint16_t in_value, unsigned char* out_buffer);
        static void WriteBigEndian32(std::uint32_t in_value, unsigned char* out_buffer);
        static std::uint16_t ReadBigEndian16(const unsigned char* in_buffer);
        static std::uint32_t ReadBigEndian32(const unsigned char* in_buffer);

        /// Traces the throw site and raises the Support error without parameters.
        [[noreturn]] static void ThrowError(SupportErrorType in_errorType);

        /// Traces the throw site and raises the Support error with one text parameter.
        [[noreturn]] static void ThrowError(SupportErrorType in_errorType, const kelvo_wstring& in_parameter);

        /// The same with narrow text in the application encoding; a null text gives a NULL
        /// parameter.
        [[noreturn]] static void ThrowError(
            SupportErrorType in_errorType,
            const char* in_text,
            std::size_t in_length);

        [[noreturn]] static void ThrowError(SupportErrorType in_errorType, const kelvo_string& in_parameter);

        /// The same with raw bytes (a sort key) as the parameter, one character per byte.
        [[noreturn]] static void ThrowErrorWithBytes(
            SupportErrorType in_errorType,
            const unsigned char* in_bytes,
            std::size_t in_length);

        /// InvalidOperationException KV_ERR_INVALID_OPR with the operation, the file name and
        /// the line.
        [[noreturn]] static void ThrowInvalidOperation(const char* in_operation, const char* in_file, int in_line);

        /// InvalidArgumentException KV_ERR_INVALID_ARG with the file name and the line.
        [[noreturn]] static void ThrowInvalidArgument(const char* in_file, int in_line);
    };
}
