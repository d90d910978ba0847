#pragma once

#include <cstdint>

namespace Kelvo::Support
{
    class SqlData;

    /// Sort keys: byte strings whose unsigned byte-wise (memcmp) order is the order of the
    /// values they encode. A getter writes the keys of one column's type and rebuilds values
    /// from them; the static operations re-encode a variable-length key so that it holds no
    /// zero byte (which composite keys use as terminator and null marker) without changing
    /// its order.
    class ISortKeyGetter
    {
    public:
        virtual ~ISortKeyGetter();

        /// Writes the key of the value (in_valueLength bytes at in_value) into out_key, which
        /// holds in_keyBufferLength bytes; returns the number of key bytes written.
        virtual std::uint32_t GetSortKey(
            const void* in_value,
            std::uint32_t in_valueLength,
            std::uint8_t* out_key,
            std::uint32_t in_keyBufferLength) = 0;

        /// The most bytes GetSortKey writes for the value.
        virtual std::uint32_t GetSortKeyLength(const void* in_value, std::uint32_t in_valueLength) = 0;

        /// Answers a property of the keys; false in the base.
        virtual bool GetSortKeyProperty(std::int32_t in_property);

        /// Rebuilds the value of a key into the holder, from byte in_offset and at most
        /// in_maxSize bytes (-1: all); true when more data remains. The base raises the
        /// general error "NotImplYet".
        virtual bool RetrieveData(
            const std::uint8_t* in_key,
            std::uint32_t in_keyLength,
            SqlData* out_data,
            std::int32_t in_offset,
            std::int32_t in_maxSize);

        /// The bytes EncodeNulls writes for in_length input bytes: floor(8n / 7), plus one
        /// when n is not a multiple of 7.
        static std::uint32_t GetEncodeNullsBufferLength(
            const std::uint8_t* in_variableSortKeyBuffer,
            std::uint32_t in_length);

        /// Cuts the input bits into groups of 7 (the last one padded with zero bits) and
        /// writes each group as one byte with its high bit set, so that no output byte is
        /// zero and the order of keys is kept. Returns the bytes written. Missing buffers,
        /// zero lengths and an output shorter than GetEncodeNullsBufferLength are assertion
        /// failures.
        static std::uint32_t EncodeNulls(
            const std::uint8_t* in_variableSortKeyBuffer,
            std::uint32_t in_length,
            std::uint8_t* out_nonNullSortKeyBuffer,
            std::uint32_t in_nonNullSortKeyBufferLength);

        /// The bytes DecodeNulls writes for in_nonNullSortKeyBufferLength encoded bytes:
        /// floor(7m / 8).
        static std::uint32_t GetDecodeNullsBufferLength(
            const std::uint8_t* in_nonNullSortKeyBuffer,
            std::uint32_t in_nonNullSortKeyBufferLength);

        /// Reverses EncodeNulls; returns the bytes written. Padding bits that are not zero
        /// raise the general error "InvalidArgument"; an output shorter than
        /// GetDecodeNullsBufferLength, and an encoded key that ends where a byte still needs
        /// a further encoded byte, are assertion failures.
        static std::uint32_t DecodeNulls(
            const std::uint8_t* in_nonNullSortKeyBuffer,
            std::uint32_t in_nonNullSortKeyBufferLength,
            std::uint8_t* out_buffer,
            std::uint32_t in_length);
    };

    // Keys of the integer types: big-endian, signed types with their sign bit flipped, so
    // that byte order is numeric order. Each encoder writes sizeof(value) bytes.

    inline void EncodeSortKeyUInt8(std::uint8_t in_value, std::uint8_t* out_key)
    {
        out_key[0] = in_value;
    }

    inline std::uint8_t DecodeSortKeyUInt8(const std::uint8_t* in_key)
    {
        return in_key[0];
    }

    inline void EncodeSortKeyInt8(std::int8_t in_value, std::uint8_t* out_key)
    {
        out_key[0] = static_cast<std::uint8_t>(static_cast<std::uint8_t>(in_value) ^ 0x80U);
    }

    inline std::int8_t DecodeSortKeyInt8(const std::uint8_t* in_key)
    {
        return static_cast<std::int8_t>(in_key[0] ^ 0x80U);
    }

    inline void EncodeSortKeyUInt16(std::uint16_t in_value, std::uint8_t* out_key)
    {
        out_key[0] = static_cast<std::uint8_t>(in_value >> 8);
        out_key[1] = static_cast<std::uint8_t>(in_value);
    }

    inline std::uint16_t DecodeSortKeyUInt16(const std::uint8_t* in_key)
    {
        return static_cast<std::uint16_t>((static_cast<std::uint16_t>(in_key[0]) << 8) | in_key[1]);
    }

    inline void EncodeSortKeyInt16(std::int16_t in_value, std::uint8_t* out_key)
    {
        EncodeSortKeyUInt16(static_cast<std::uint16_t>(static_cast<std::uint16_t>(in_value) ^ 0x8000U), out_key);
    }

    inline std::int16_t DecodeSortKeyInt16(const std::uint8_t* in_key)
    {
        return static_cast<std::int16_t>(DecodeSortKeyUInt16(in_key) ^ 0x8000U);
    }

    inline void EncodeSortKeyUInt32(std::uint32_t in_value, std::uint8_t* out_key)
    {
        out_key[0] = static_cast<std::uint8_t>(in_value >> 24);
        out_key[1] = static_cast<std::uint8_t>(in_value >> 16);
        out_key[2] = static_cast<std::uint8_t>(in_value >> 8);
        out_key[3] = static_cast<std::uint8_t>(in_value);
    }

    inline std::uint32_t DecodeSortKeyUInt32(const std::uint8_t* in_key)
    {
        return (static_cast<std::uint32_t>(in_key[0]) << 24) | (static_cast<std::uint32_t>(in_key[1]) << 16) |
            (static_cast<std::uint32_t>(in_key[2]) << 8) | static_cast<std::uint32_t>(in_key[3]);
    }

    inline void EncodeSortKeyInt32(std::int32_t in_value, std::uint8_t* out_key)
    {
        EncodeSortKeyUInt32(static_cast<std::uint32_t>(in_value) ^ 0x80000000U, out_key);
    }

    inline std::int32_t DecodeSortKeyInt32(const std::uint8_t* in_key)
    {
        return static_cast<std::int32_t>(DecodeSortKeyUInt32(in_key) ^ 0x80000000U);
    }

    inline void EncodeSortKeyUInt64(std::uint64_t in_value, std::uint8_t* out_key)
    {
        EncodeSortKeyUInt32(static_cast<std::uint32_t>(in_value >> 32), out_key);
        EncodeSortKeyUInt32(static_cast<std::uint32_t>(in_value), out_key + 4);
    }

    inline std::uint64_t DecodeSortKeyUInt64(const std::uint8_t* in_key)
    {
        return (static_cast<std::uint64_t>(DecodeSortKeyUInt32(in_key)) << 32) | DecodeSortKeyUInt32(in_key + 4);
    }

    inline void EncodeSortKeyInt64(std::int64_t in_value, std::uint8_t* out_key)
    {
        EncodeSortKeyUInt64(static_cast<std::uint64_t>(in_value) ^ 0x8000000000000000ULL, out_key);
    }

    inline std::int64_t DecodeSortKeyInt64(const std::uint8_t* in_key)
    {
        return static_cast<std::int64_t>(DecodeSortKeyUInt64(in_key) ^ 0x8000000000000000ULL);
    }
}
