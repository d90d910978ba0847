#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "DSI/Client/DSIBinaryCodeUnitOrder.h"
#include "Support/EncodingType.h"
#include "Support/TypedDataWrapper/ISortKeyGetter.h"

namespace Kelvo::DSI
{
    /// Sort keys of the binary collation: the value in its order form
    /// (DSIBinaryCodeUnitOrder) re-encoded without zero bytes (ISortKeyGetter::EncodeNulls),
    /// then one 0 byte, so that byte order of keys is the order of values and a prefix sorts
    /// first.
    ///
    /// A getter for character data of an encoding orders by code unit, trailing blanks
    /// included, so that its keys agree with the collator (DSIBinaryCollator) of the
    /// encoding: values it finds equal get equal keys. A getter for binary data keeps every
    /// byte alike.
    ///
    /// A getter holds work buffers: it belongs to one thread at a time.
    class DSIBinarySortKeyGetter : public Support::ISortKeyGetter
    {
    public:
        /// For binary data: keys in byte order of the whole value.
        DSIBinarySortKeyGetter();

        /// For character data of the encoding.
        explicit DSIBinarySortKeyGetter(Support::EncodingType in_encoding);

        ~DSIBinarySortKeyGetter() override;

        DSIBinarySortKeyGetter(const DSIBinarySortKeyGetter&) = delete;
        DSIBinarySortKeyGetter& operator=(const DSIBinarySortKeyGetter&) = delete;

        /// Writes the key and returns its length; the buffer must hold GetSortKeyLength bytes.
        std::uint32_t GetSortKey(
            const void* in_value,
            std::uint32_t in_valueLength,
            std::uint8_t* out_key,
            std::uint32_t in_keyBufferLength) override;

        /// The key length of the value: the most GetSortKey writes.
        std::uint32_t GetSortKeyLength(const void* in_value, std::uint32_t in_valueLength) override;

        /// False for property 0, true for property 1; any other value fails the assertion
        /// "Invalid Sort Key Property.".
        bool GetSortKeyProperty(std::int32_t in_property) override;

        /// Rebuilds the value of a key into the holder (which must own its buffer): from byte
        /// in_offset, at most in_maxSize bytes (-1: all); true when bytes remain beyond those
        /// delivered.
        bool RetrieveData(
            const std::uint8_t* in_key,
            std::uint32_t in_keyLength,
            Support::SqlData* out_data,
            std::int32_t in_offset,
            std::int32_t in_maxSize) override;

        /// The whole value of a key.
        std::vector<std::uint8_t> DecodeSortKey(const std::uint8_t* in_key, std::uint32_t in_keyLength) const;

    private:
        DSIBinaryCodeUnitOrder m_order;

        /// The order form of the value being keyed, when it is not the value itself.
        std::vector<std::uint8_t> m_orderForm;
    };
}
