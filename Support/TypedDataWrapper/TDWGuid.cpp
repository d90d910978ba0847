/*
 * Converts a GUID between its four number groups, its 36-character text, the ODBC structure and a
 * 16-byte sort key, and compares such values. Each parsing constructor ends in Set, which trims
 * and checks the text and then decodes it group by group through ReadHexNumber and FromBinaryHex.
 * Printing runs the other way, from ToString through ToBinaryHex to the two hex writers. The
 * validity flag is the shared state: it tells whether the groups may be used, and GetSortKey
 * asserts it.
 */
#include "Support/TypedDataWrapper/TDWGuid.h"

#include <cstring>
#include <sqltypes.h>

#include "Support/Assertions.h"
#include "Support/TypedDataWrapper/TDWValueUtils.h"

namespace Kelvo::Support
{
namespace
{
    // Two digits per byte, the bytes in the order given.
    char* WriteHexBytes(const unsigned char* in_bytes, std::size_t in_count, char* out_text)
    {
        for (std::size_t i = 0; i < in_count; ++i)
        {
            *out_text++ = TDWValueUtils::HEX_DIGITS[in_bytes[i] >> 4];
            *out_text++ = TDWValueUtils::HEX_DIGITS[in_bytes[i] & 0x0F];
        }
        return out_text;
    }

    // A field written most significant byte first, whatever its memory order.
    template <typename T>
    char* WriteHexNumber(T in_value, char* out_text)
    {
        // Shifting instead of copying memory makes the text independent of the machine's byte
        // order: the 16-bit value 0x1A2B gives the bytes 1A, 2B and so the text "1A2B".
        unsigned char bytes[sizeof(T)];
        for (std::size_t i = 0; i < sizeof(T); ++i)
        {
            bytes[i] = static_cast<unsigned char>(in_value >> (8 * (sizeof(T) - 1 - i)));
        }
        return WriteHexBytes(bytes, sizeof(T), out_text);
    }

    // Reads exactly two digits per byte of T and assigns out_value only when all of them are
    // hexadecimal. "1A2B" is stored as 2B, 1A by the reversed read, and the loop from the top byte
    // down rebuilds 0x1A2B.
    template <typename T>
    bool ReadHexNumber(const char* in_text, T& out_value)
    {
        unsigned char bytes[sizeof(T)];
        if (!TDWGuid::FromBinaryHex(in_text, 2 * sizeof(T), bytes, true))
        {
            return false;
        }
        // The reversed read leaves the least significant byte first.
        T value = 0;
        for (std::size_t i = sizeof(T); i > 0; --i)
        {
            value = static_cast<T>((value << 8) | bytes[i - 1]);
        }
        out_value = value;
        return true;
    }
}

TDWGuid::TDWGuid(const tagSQLGUID& in_guid) :
    Data1(static_cast<std::uint32_t>(in_guid.Data1)),
    Data2(in_guid.Data2),
    Data3(in_guid.Data3),
    m_isValid(true)
{
    std::memcpy(Data4, in_guid.Data4, sizeof(Data4));
}

TDWGuid::TDWGuid(const kelvo_wstring& in_value, bool in_throwOnError)
{
    // The local string owns the narrow characters for as long as Set reads them.
    const kelvo_string text = in_value.GetAsAnsiString();
    Set(text.c_str(), text.size(), in_throwOnError);
}

TDWGuid::TDWGuid(const char* in_value, bool in_throwOnError)
{
    // strlen must not see a null pointer; Set tests for null itself and ignores the length then.
    Set(in_value, (nullptr == in_value) ? 0 : std::strlen(in_value), in_throwOnError);
}

// Mirrors GetSortKey: offsets 0, 4, 6 and 8 hold groups of 4, 2, 2 and 8 bytes, so both must
// change together.
TDWGuid::TDWGuid(TDWSortKeyBytes in_sortkeyBuffer, std::size_t in_length) :
    m_isValid(true)
{
    KELVO_ASSERT(in_length == TDWGuid::SORTKEY_LENGTH);
    KELVO_ASSERT(in_sortkeyBuffer);
    Data1 = TDWValueUtils::ReadBigEndian32(in_sortkeyBuffer);
    Data2 = TDWValueUtils::ReadBigEndian16(in_sortkeyBuffer + 4);
    Data3 = TDWValueUtils::ReadBigEndian16(in_sortkeyBuffer + 6);
    std::memcpy(Data4, in_sortkeyBuffer + 8, sizeof(Data4));
}

void TDWGuid::Set(const char* in_value, std::size_t in_length, bool in_throwOnError)
{
    if (nullptr == in_value)
    {
        if (in_throwOnError)
        {
            TDWValueUtils::ThrowError(KV_ERR_INVALID_GUID_VALUE, nullptr, 0);
        }
        m_isValid = false;
        return;
    }

    std::size_t start = 0;
    std::size_t end = in_length;
    while ((start < end) && (' ' == in_value[start]))
    {
        ++start;
    }
    while ((start < end) && (' ' == in_value[end - 1]))
    {
        --end;
    }
    // A text of spaces only ends here, which also guarantees that guid[0] below exists.
    if (start == end)
    {
        if (in_throwOnError)
        {
            TDWValueUtils::ThrowError(KV_ERR_INVALID_GUID_VALUE, in_value, in_length);
        }
        m_isValid = false;
        return;
    }

    const char* trimmed = in_value + start;
    const std::size_t trimmedLength = end - start;
    // Errors from here on quote the text without its outer spaces but with its braces.
    const auto fail = [&]() {
        if (in_throwOnError)
        {
            TDWValueUtils::ThrowError(KV_ERR_INVALID_GUID_VALUE, trimmed, trimmedLength);
        }
        m_isValid = false;
    };

    const char* guid = trimmed;
    std::size_t guidLength = trimmedLength;
    if ('{' == guid[0])
    {
        // The length test keeps a lone "{" from taking the subtraction of two below zero.
        if ((guidLength < 2) || ('}' != guid[guidLength - 1]))
        {
            fail();
            return;
        }
        ++guid;
        guidLength -= 2;
    }

    // The length is compared first, so the hyphen positions are read only in a text long enough to
    // have them.
    if ((TEXT_LENGTH != guidLength) || ('-' != guid[8]) || ('-' != guid[13]) || ('-' != guid[18]) ||
        ('-' != guid[23]))
    {
        fail();
        return;
    }

    // Each group is stored as soon as it is decoded, so after a failure only the flag tells that
    // the value is unusable. Data4 is a plain byte array and is read in text order: 4 digits at
    // offset 19 fill two bytes, 12 digits at offset 24 fill the other six.
    if (!ReadHexNumber(guid, Data1) || !ReadHexNumber(guid + 9, Data2) || !ReadHexNumber(guid + 14, Data3) ||
        !FromBinaryHex(guid + 19, 4, Data4, false) || !FromBinaryHex(guid + 24, 12, Data4 + 2, false))
    {
        fail();
        return;
    }
    m_isValid = true;
}

void TDWGuid::ToString(char* io_buffer, bool in_writeNul) const
{
    ToBinaryHex(this, io_buffer, in_writeNul);
}

void TDWGuid::ToBinaryHex(const TDWGuid* in_source, char* in_target, bool in_writeNul)
{
    KELVO_ASSERT(in_source);
    KELVO_ASSERT(in_target);
    char* out = WriteHexNumber(in_source->Data1, in_target);
    *out++ = '-';
    out = WriteHexNumber(in_source->Data2, out);
    *out++ = '-';
    out = WriteHexNumber(in_source->Data3, out);
    *out++ = '-';
    out = WriteHexBytes(in_source->Data4, 2, out);
    *out++ = '-';
    out = WriteHexBytes(in_source->Data4 + 2, 6, out);
    if (in_writeNul)
    {
        *out = '\0';
    }
}

bool TDWGuid::FromBinaryHex(
    const char* in_source,
    std::size_t in_sourceLength,
    unsigned char* in_target,
    bool in_reversed)
{
    KELVO_ASSERT(in_source);
    KELVO_ASSERT(in_target);
    KELVO_ASSERT(0 == (in_sourceLength % 2));
    const std::size_t byteCount = in_sourceLength / 2;
    for (std::size_t i = 0; i < byteCount; ++i)
    {
        const std::size_t pair = in_reversed ? byteCount - 1 - i : i;
        const int high = TDWValueUtils::HexValue(in_source[2 * pair]);
        const int low = TDWValueUtils::HexValue(in_source[2 * pair + 1]);
        if ((high < 0) || (low < 0))
        {
            return false;
        }
        in_target[i] = static_cast<unsigned char>((high << 4) | low);
    }
    return true;
}

// The numbers go out most significant byte first, so comparing two keys byte by byte gives the
// same order as operator<. The key has no room for the validity flag, hence the assertion.
std::size_t TDWGuid::GetSortKey(unsigned char* io_buffer, std::size_t in_length) const
{
    KELVO_ASSERT(in_length >= TDWGuid::SORTKEY_LENGTH);
    KELVO_ASSERT(io_buffer);
    KELVO_ASSERT(IsValid());
    TDWValueUtils::WriteBigEndian32(Data1, io_buffer);
    TDWValueUtils::WriteBigEndian16(Data2, io_buffer + 4);
    TDWValueUtils::WriteBigEndian16(Data3, io_buffer + 6);
    std::memcpy(io_buffer + 8, Data4, sizeof(Data4));
    return SORTKEY_LENGTH;
}

bool TDWGuid::operator==(const TDWGuid& in_other) const
{
    return (Data1 == in_other.Data1) && (Data2 == in_other.Data2) && (Data3 == in_other.Data3) &&
           (0 == std::memcmp(Data4, in_other.Data4, sizeof(Data4))) && (m_isValid == in_other.m_isValid);
}

bool TDWGuid::operator!=(const TDWGuid& in_other) const
{
    return !(*this == in_other);
}

bool TDWGuid::operator<(const TDWGuid& in_other) const
{
    if (Data1 != in_other.Data1)
    {
        return Data1 < in_other.Data1;
    }
    if (Data2 != in_other.Data2)
    {
        return Data2 < in_other.Data2;
    }
    if (Data3 != in_other.Data3)
    {
        return Data3 < in_other.Data3;
    }
    return std::memcmp(Data4, in_other.Data4, sizeof(Data4)) < 0;
}

bool TDWGuid::operator<=(const TDWGuid& in_other) const
{
    return (*this < in_other) || (*this == in_other);
}

bool TDWGuid::operator>(const TDWGuid& in_other) const
{
    return in_other < *this;
}

bool TDWGuid::operator>=(const TDWGuid& in_other) const
{
    return (in_other < *this) || (*this == in_other);
}
}
