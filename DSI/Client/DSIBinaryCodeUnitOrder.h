#pragma once

#include <cstdint>

#include "Support/EncodingType.h"

namespace Kelvo::DSI
{
    /// The order of character data under the binary collation: by code unit of the
    /// encoding, and UTF-16 by code point, so that text orders alike in every encoding (as
    /// UTF-8 bytes do). Comparing the bytes of UTF-16LE or UTF-32LE would put 'a' after
    /// U+0101.
    ///
    /// The order is that of the value's "order form": the same number of bytes, each whole
    /// code unit written big-endian (UTF-16 units with the surrogates moved above the other
    /// units), a trailing partial code unit kept as its bytes. Byte-wise (memcmp) order of
    /// order forms is the collation order, which is what sort keys are built from. For the
    /// single-byte encodings, UTF-8 and UTF-32BE the order form is the value itself.
    ///
    /// Immutable; any thread may use it.
    class DSIBinaryCodeUnitOrder
    {
    public:
        explicit DSIBinaryCodeUnitOrder(Support::EncodingType in_encoding);

        /// -1, 0 or 1 as the byte strings' order forms compare: the first difference
        /// decides, else the shorter is smaller.
        std::int32_t Compare(
            const std::uint8_t* in_left,
            std::uint32_t in_leftLength,
            const std::uint8_t* in_right,
            std::uint32_t in_rightLength) const;

        /// True when a value is its own order form.
        bool IsByteOrder() const
        {
            return Kind::BYTES == m_kind;
        }

        /// Writes the order form of in_length bytes (out_ordered holds as many; it may be
        /// in_value itself).
        void ToOrderForm(const std::uint8_t* in_value, std::uint32_t in_length, std::uint8_t* out_ordered) const;

        /// Reverses ToOrderForm (out_value holds in_length bytes; it may be in_ordered).
        void FromOrderForm(const std::uint8_t* in_ordered, std::uint32_t in_length, std::uint8_t* out_value) const;

    private:
        enum class Kind
        {
            BYTES,
            UTF16_LE,
            UTF16_BE,
            UTF32_LE
        };

        /// The order value of the whole code unit at in_data.
        std::uint32_t OrderValue(const std::uint8_t* in_data) const;

        /// The order form of the next piece of a value: its whole code unit at in_data, or
        /// the partial unit (in_available < unit size) left at its end. Returns its length.
        std::uint32_t OrderPiece(const std::uint8_t* in_data, std::uint32_t in_available, std::uint8_t* out_piece) const;

        Kind m_kind;
        std::uint32_t m_unitSize;
    };
}
