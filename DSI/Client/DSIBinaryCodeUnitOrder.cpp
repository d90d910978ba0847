/*
 * Converts character data to and from a form whose plain byte order is the binary collation order,
 * and compares two values by that order without building the form in full. Each whole code unit is
 * read as a number, its order value, and written big-endian so that memcmp ranks it correctly.
 * Compare must agree with memcmp over two order forms followed by a length check, so a change to
 * the mapping has to reach both directions and the comparison. The constructor sets kind and unit
 * size as a pair that the loops rely on.
 */
#include "DSI/Client/DSIBinaryCodeUnitOrder.h"

#include <algorithm>
#include <cstring>

namespace Kelvo::DSI
{
    using namespace Kelvo::Support;

    namespace
    {
        // UTF-16 code units in code point order: the surrogates (D800 to DFFF) go above the
        // units E000 to FFFF, which move down by 800. A bijection on 16-bit values.
        std::uint32_t ToCodePointOrder(std::uint32_t in_unit)
        {
            // For example, U+FFFD moves from 0xFFFD to 0xF7FD and the high surrogate 0xD83D to
            // 0xF83D, so a character above U+FFFF ranks after U+FFFD, as its code point does.
            if (in_unit >= 0xE000)
            {
                return in_unit - 0x800;
            }
            return (in_unit >= 0xD800) ? in_unit + 0x2000 : in_unit;
        }

        std::uint32_t FromCodePointOrder(std::uint32_t in_orderValue)
        {
            // The moved surrogates fill 0xF800 to 0xFFFF and the units from 0xE000 up fill 0xD800
            // to 0xF7FF. The upper range is tested first because the second test would match it
            // too. 0xF83D becomes 0xD83D again.
            if (in_orderValue >= 0xF800)
            {
                return in_orderValue - 0x2000;
            }
            return (in_orderValue >= 0xD800) ? in_orderValue + 0x800 : in_orderValue;
        }

        std::uint32_t ReadBigEndian(const std::uint8_t* in_data, std::uint32_t in_size)
        {
            // in_size may be at most 4; with more, the first bytes would be shifted out of the
            // result.
            std::uint32_t value = 0;
            for (std::uint32_t i = 0; i < in_size; ++i)
            {
                value = (value << 8) | in_data[i];
            }
            return value;
        }

        std::uint32_t ReadLittleEndian(const std::uint8_t* in_data, std::uint32_t in_size)
        {
            std::uint32_t value = 0;
            for (std::uint32_t i = in_size; i > 0; --i)
            {
                value = (value << 8) | in_data[i - 1];
            }
            return value;
        }

        void WriteBigEndian(std::uint32_t in_value, std::uint32_t in_size, std::uint8_t* out_data)
        {
            for (std::uint32_t i = in_size; i > 0; --i)
            {
                out_data[i - 1] = static_cast<std::uint8_t>(in_value);
                in_value >>= 8;
            }
        }

        void WriteLittleEndian(std::uint32_t in_value, std::uint32_t in_size, std::uint8_t* out_data)
        {
            for (std::uint32_t i = 0; i < in_size; ++i)
            {
                out_data[i] = static_cast<std::uint8_t>(in_value);
                in_value >>= 8;
            }
        }

        std::int32_t Sign(int in_difference)
        {
            // memcmp promises only the sign of its result, not its size. Zero would come out as 1,
            // so callers deal with equality first.
            return (in_difference < 0) ? -1 : 1;
        }
    }

    DSIBinaryCodeUnitOrder::DSIBinaryCodeUnitOrder(EncodingType in_encoding) : m_kind(Kind::BYTES), m_unitSize(1)
    {
        switch (in_encoding)
        {
            case ENC_UTF16_LE:
                m_kind = Kind::UTF16_LE;
                m_unitSize = 2;
                break;
            case ENC_UTF16_BE:
                m_kind = Kind::UTF16_BE;
                m_unitSize = 2;
                break;
            case ENC_UTF32_LE:
                m_kind = Kind::UTF32_LE;
                m_unitSize = 4;
                break;
            default:
                // Single bytes, UTF-8 and UTF-32BE: byte order is code point order.
                break;
        }
    }

    std::int32_t DSIBinaryCodeUnitOrder::Compare(
        const std::uint8_t* in_left,
        std::uint32_t in_leftLength,
        const std::uint8_t* in_right,
        std::uint32_t in_rightLength) const
    {
        if (IsByteOrder())
        {
            // With no common bytes memcmp is not called, as it does not accept a null pointer even
            // for length 0. The lengths then decide at the end of the method.
            const std::uint32_t common = std::min(in_leftLength, in_rightLength);
            // memcmp orders by unsigned bytes.
            const int difference = (0 == common) ? 0 : std::memcmp(in_left, in_right, common);
            if (0 != difference)
            {
                return Sign(difference);
            }
        }
        else
        {
            // Counts the whole units that both sides have. With 2-byte units, lengths 6 and 5 give
            // 5 / 2 = 2 units, which leaves 2 bytes on the left and 1 on the right for the piece
            // comparison.
            const std::uint32_t commonUnits = std::min(in_leftLength, in_rightLength) / m_unitSize;
            for (std::uint32_t unit = 0; unit < commonUnits; ++unit)
            {
                const std::uint32_t left = OrderValue(in_left + unit * m_unitSize);
                const std::uint32_t right = OrderValue(in_right + unit * m_unitSize);
                if (left != right)
                {
                    return (left < right) ? -1 : 1;
                }
            }
            // Equal so far: what follows on each side is a whole unit, a partial one or
            // nothing, and a partial unit (or nothing) ends its side.
            const std::uint32_t done = commonUnits * m_unitSize;
            // Four bytes hold the largest unit, that of UTF-32.
            std::uint8_t leftPiece[4];
            std::uint8_t rightPiece[4];
            // The pieces must be in order form before their bytes are compared. In UTF-16LE a left
            // rest of 61 00 becomes 00 61 and ranks below a right rest of the single byte 41,
            // while the raw bytes would rank it above.
            const std::uint32_t leftPieceLength = OrderPiece(in_left + done, in_leftLength - done, leftPiece);
            const std::uint32_t rightPieceLength = OrderPiece(in_right + done, in_rightLength - done, rightPiece);
            const std::uint32_t common = std::min(leftPieceLength, rightPieceLength);
            const int difference = (0 == common) ? 0 : std::memcmp(leftPiece, rightPiece, common);
            if (0 != difference)
            {
                return Sign(difference);
            }
            // The shorter side has less than one whole unit left. Equal piece lengths therefore
            // mean that both values end here, and a longer piece means that its side goes on, so
            // nothing after the pieces needs to be read.
            if (leftPieceLength == rightPieceLength)
            {
                return 0;
            }
            return (leftPieceLength < rightPieceLength) ? -1 : 1;
        }
        if (in_leftLength == in_rightLength)
        {
            return 0;
        }
        return (in_leftLength < in_rightLength) ? -1 : 1;
    }

    void DSIBinaryCodeUnitOrder::ToOrderForm(const std::uint8_t* in_value, std::uint32_t in_length,
                                             std::uint8_t* out_ordered) const
    {
        std::uint32_t position = 0;
        if (!IsByteOrder())
        {
            for (; position + m_unitSize <= in_length; position += m_unitSize)
            {
                // The unit is read completely before its bytes are overwritten, which makes
                // converting in place possible. In UTF-16LE, 3D D8 is read as 0xD83D and written
                // as F8 3D.
                WriteBigEndian(OrderValue(in_value + position), m_unitSize, out_ordered + position);
            }
        }
        // What remains is a trailing partial unit or, in byte order, the whole value, since
        // position is then still 0. In place, those bytes already lie where they belong.
        if ((position < in_length) && (out_ordered != in_value))
        {
            std::memmove(out_ordered + position, in_value + position, in_length - position);
        }
    }

    void DSIBinaryCodeUnitOrder::FromOrderForm(const std::uint8_t* in_ordered, std::uint32_t in_length,
                                               std::uint8_t* out_value) const
    {
        std::uint32_t position = 0;
        if (!IsByteOrder())
        {
            for (; position + m_unitSize <= in_length; position += m_unitSize)
            {
                // The order form is big-endian whatever the encoding; the kind decides only how
                // the unit is written back.
                const std::uint32_t orderValue = ReadBigEndian(in_ordered + position, m_unitSize);
                switch (m_kind)
                {
                    case Kind::UTF16_LE:
                        WriteLittleEndian(FromCodePointOrder(orderValue), m_unitSize, out_value + position);
                        break;
                    case Kind::UTF16_BE:
                        WriteBigEndian(FromCodePointOrder(orderValue), m_unitSize, out_value + position);
                        break;
                    // Only UTF32_LE gets here, as IsByteOrder has ruled out BYTES. Its units are
                    // code points already and need just their bytes turned round.
                    default:
                        WriteLittleEndian(orderValue, m_unitSize, out_value + position);
                        break;
                }
            }
        }
        if ((position < in_length) && (out_value != in_ordered))
        {
            std::memmove(out_value + position, in_ordered + position, in_length - position);
        }
    }

    std::uint32_t DSIBinaryCodeUnitOrder::OrderValue(const std::uint8_t* in_data) const
    {
        switch (m_kind)
        {
            case Kind::UTF16_LE:
                return ToCodePointOrder(ReadLittleEndian(in_data, 2));
            case Kind::UTF16_BE:
                return ToCodePointOrder(ReadBigEndian(in_data, 2));
            case Kind::UTF32_LE:
                return ReadLittleEndian(in_data, 4);
            default:
                return in_data[0];
        }
    }

    std::uint32_t DSIBinaryCodeUnitOrder::OrderPiece(const std::uint8_t* in_data, std::uint32_t in_available,
                                                     std::uint8_t* out_piece) const
    {
        // Takes one unit at most, even when more bytes are available, so out_piece needs room for
        // m_unitSize bytes only.
        if (in_available >= m_unitSize)
        {
            WriteBigEndian(OrderValue(in_data), m_unitSize, out_piece);
            return m_unitSize;
        }
        // A partial unit has no order value, so its bytes are kept as they are, just as
        // ToOrderForm keeps them.
        if (0 != in_available)
        {
            std::memcpy(out_piece, in_data, in_available);
        }
        return in_available;
    }
}
