/*
 * Turns values into keys that can be compared as plain bytes, and turns such keys back into
 * values. GetSortKey brings the value into its order form, removes zero bytes and appends a 0;
 * DecodeSortKey undoes these steps in reverse order, and RetrieveData delivers its result in
 * pieces. Callers size the buffer with GetSortKeyLength before GetSortKey. The order object chosen
 * at construction must be the same for writing and reading a key.
 */
#include "DSI/Client/DSIBinarySortKeyGetter.h"

#include "DSI/DSITypeUtilities.h"
#include "Support/Assertions.h"

namespace Kelvo::DSI
{
    using namespace Kelvo::Support;

    // Binary data has no code units, so the order is built without a valid encoding.
    DSIBinarySortKeyGetter::DSIBinarySortKeyGetter() : m_order(ENC_INVALID)
    {
    }

    DSIBinarySortKeyGetter::DSIBinarySortKeyGetter(EncodingType in_encoding) : m_order(in_encoding)
    {
    }

    DSIBinarySortKeyGetter::~DSIBinarySortKeyGetter() = default;

    std::uint32_t DSIBinarySortKeyGetter::GetSortKey(
        const void* in_value,
        std::uint32_t in_valueLength,
        std::uint8_t* out_key,
        std::uint32_t in_keyBufferLength)
    {
        KELVO_ASSERT(out_key);
        // The room is computed from the value as stored, though its order form may be what gets
        // encoded; the order form must therefore never need more.
        KELVO_ASSERT(in_keyBufferLength >= GetSortKeyLength(in_value, in_valueLength));

        const auto* bytes = static_cast<const std::uint8_t*>(in_value);
        std::uint32_t length = 0;
        if ((nullptr != bytes) && (0 != in_valueLength))
        {
            // UTF-16 little-endian shows the need: U+0100 is stored as 00 01 and U+00FF as FF 00,
            // so comparing stored bytes would put them the wrong way round.
            if (!m_order.IsByteOrder())
            {
                m_orderForm.resize(in_valueLength);
                m_order.ToOrderForm(bytes, in_valueLength, m_orderForm.data());
                bytes = m_orderForm.data();
            }
            // One byte is held back for the terminator.
            length = EncodeNulls(bytes, in_valueLength, out_key, in_keyBufferLength - 1);
        }
        // No encoded byte is 0, so this one sorts below any continuation and a prefix comes first.
        // Null and empty values both give the single byte 0, length 1.
        out_key[length] = 0;
        return length + 1;
    }

    std::uint32_t DSIBinarySortKeyGetter::GetSortKeyLength(const void* in_value, std::uint32_t in_valueLength)
    {
        if ((nullptr == in_value) || (0 == in_valueLength))
        {
            return 1;
        }
        return GetEncodeNullsBufferLength(static_cast<const std::uint8_t*>(in_value), in_valueLength) + 1;
    }

    bool DSIBinarySortKeyGetter::GetSortKeyProperty(std::int32_t in_property)
    {
        switch (in_property)
        {
            case 0:
                return false;
            case 1:
                return true;
            default:
                KELVO_ASSERT_MSG(false, "%s", "Invalid Sort Key Property.");
        }
        return false;
    }

    bool DSIBinarySortKeyGetter::RetrieveData(
        const std::uint8_t* in_key,
        std::uint32_t in_keyLength,
        SqlData* out_data,
        std::int32_t in_offset,
        std::int32_t in_maxSize)
    {
        const std::vector<std::uint8_t> value = DecodeSortKey(in_key, in_keyLength);
        // An empty value is not a null one.
        static const std::uint8_t s_empty = 0;
        // data() of an empty vector may be null, so an empty value is passed as a valid address
        // with length 0.
        return DSITypeUtilities::OutputVarBinaryData(value.empty() ? &s_empty : value.data(),
                                                     static_cast<std::uint32_t>(value.size()), out_data, in_offset,
                                                     in_maxSize);
    }

    std::vector<std::uint8_t> DSIBinarySortKeyGetter::DecodeSortKey(const std::uint8_t* in_key,
                                                                    std::uint32_t in_keyLength) const
    {
        KELVO_ASSERT(in_key);
        // Even an empty value has its terminator; a length of 0 would wrap around in the
        // subtraction below.
        KELVO_ASSERT(in_keyLength >= 1);

        // The key without its terminating 0 byte.
        const std::uint32_t encodedLength = in_keyLength - 1;
        std::vector<std::uint8_t> value;
        if (0 != encodedLength)
        {
            // First the room that decoding may need, then the length it really produced. The inner
            // call finishes before the vector shrinks, so the decoded bytes are kept.
            value.resize(GetDecodeNullsBufferLength(in_key, encodedLength));
            value.resize(DecodeNulls(in_key, encodedLength, value.data(), static_cast<std::uint32_t>(value.size())));
            // Works in place: source and target are the same buffer.
            m_order.FromOrderForm(value.data(), static_cast<std::uint32_t>(value.size()), value.data());
        }
        return value;
    }
}
