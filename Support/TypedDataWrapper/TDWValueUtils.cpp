/*
 * Checks and reads the digits of fixed-position text, packs numbers into big-endian sort-key
 * bytes, and raises the Support errors of the value classes. ReadDigits does no checking of its
 * own, so a parser runs AreDigits over the same characters first. The write and read functions are
 * inverse pairs working byte by byte, so the buffer needs no alignment. Narrow text and raw bytes
 * become a string object first and then go to the ThrowError overload for that string.
 */
#include "Support/TypedDataWrapper/TDWValueUtils.h"

#include <cstring>
#include <string>

#include "Support/Exceptions/InvalidArgumentException.h"
#include "Support/Exceptions/InvalidOperationException.h"
#include "Support/Exceptions/SupportException.h"
#include "Support/LocalizableStringVecBuilder.h"
#include "tools/kelvo_trace.h"

namespace Kelvo::Support
{
// An empty stretch counts as digits, so a caller that needs at least one has to check in_count
// itself.
bool TDWValueUtils::AreDigits(const char* in_text, std::size_t in_count)
{
    for (std::size_t i = 0; i < in_count; ++i)
    {
        if (!IsDigit(in_text[i]))
        {
            return false;
        }
    }
    return true;
}

std::uint32_t TDWValueUtils::ReadDigits(const char* in_text, std::size_t in_count)
{
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < in_count; ++i)
    {
        // "407" goes 4, 40, 407. Nine digits reach at most 999,999,999, which fits 32 bits; ten
        // may wrap. A byte that is no digit would add 255.
        value = value * 10 + DIGIT_TABLE[static_cast<unsigned char>(in_text[i])];
    }
    return value;
}

// High byte first, so a bytewise comparison orders unsigned values by size: 258 gives 01 02 and
// 513 gives 02 01.
void TDWValueUtils::WriteBigEndian16(std::uint16_t in_value, unsigned char* out_buffer)
{
    out_buffer[0] = static_cast<unsigned char>(in_value >> 8);
    out_buffer[1] = static_cast<unsigned char>(in_value);
}

void TDWValueUtils::WriteBigEndian32(std::uint32_t in_value, unsigned char* out_buffer)
{
    out_buffer[0] = static_cast<unsigned char>(in_value >> 24);
    out_buffer[1] = static_cast<unsigned char>(in_value >> 16);
    out_buffer[2] = static_cast<unsigned char>(in_value >> 8);
    out_buffer[3] = static_cast<unsigned char>(in_value);
}

std::uint16_t TDWValueUtils::ReadBigEndian16(const unsigned char* in_buffer)
{
    return static_cast<std::uint16_t>((in_buffer[0] << 8) | in_buffer[1]);
}

std::uint32_t TDWValueUtils::ReadBigEndian32(const unsigned char* in_buffer)
{
    // Widened before the shift: as a plain int, a first byte of 0x80 or more would be shifted into
    // the sign bit.
    return (static_cast<std::uint32_t>(in_buffer[0]) << 24) | (static_cast<std::uint32_t>(in_buffer[1]) << 16) |
           (static_cast<std::uint32_t>(in_buffer[2]) << 8) | static_cast<std::uint32_t>(in_buffer[3]);
}

void TDWValueUtils::ThrowError(SupportErrorType in_errorType)
{
    KELVO_THROW(SupportException(SupportError(in_errorType)));
}

void TDWValueUtils::ThrowError(SupportErrorType in_errorType, const kelvo_wstring& in_parameter)
{
    KELVO_THROW(SupportException(
        SupportError(in_errorType), LocalizableStringVecBuilder(1).AddParameter(in_parameter).GetParameters()));
}

void TDWValueUtils::ThrowError(SupportErrorType in_errorType, const char* in_text, std::size_t in_length)
{
    // A null text is reported as a default-constructed string whatever in_length says. That call
    // does not return, so the string below is built only from a non-null pointer.
    if (nullptr == in_text)
    {
        ThrowError(in_errorType, kelvo_wstring());
    }
    ThrowError(in_errorType, kelvo_string(in_text, in_length));
}

void TDWValueUtils::ThrowError(SupportErrorType in_errorType, const kelvo_string& in_parameter)
{
    KELVO_THROW(SupportException(
        SupportError(in_errorType), LocalizableStringVecBuilder(1).AddParameter(in_parameter).GetParameters()));
}

void TDWValueUtils::ThrowErrorWithBytes(
    SupportErrorType in_errorType,
    const unsigned char* in_bytes,
    std::size_t in_length)
{
    // Latin-1 maps every byte to a character, so binary keys cannot fail the conversion.
    ThrowError(in_errorType, kelvo_wstring(in_bytes, static_cast<std::int32_t>(in_length), ENC_LATIN1));
}

namespace
{
    // Messages name the source file, not the build machine's path to it.
    const char* BaseName(const char* in_file)
    {
        // A path without a slash is passed on whole; "a/b.cpp" gives "b.cpp".
        const char* slash = std::strrchr(in_file, '/');
        return (nullptr == slash) ? in_file : slash + 1;
    }
}

void TDWValueUtils::ThrowInvalidOperation(const char* in_operation, const char* in_file, int in_line)
{
    KELVO_THROW(InvalidOperationException(
        SupportError(KV_ERR_INVALID_OPR),
        LocalizableStringVecBuilder(3)
            .AddParameter(in_operation)
            .AddParameter(BaseName(in_file))
            .AddParameter(static_cast<std::int64_t>(in_line))
            .GetParameters()));
}

void TDWValueUtils::ThrowInvalidArgument(const char* in_file, int in_line)
{
    KELVO_THROW(InvalidArgumentException(
        SupportError(KV_ERR_INVALID_ARG),
        LocalizableStringVecBuilder(2).AddParameter(BaseName(in_file)).AddParameter(static_cast<std::int64_t>(in_line)).GetParameters()));
}
}
