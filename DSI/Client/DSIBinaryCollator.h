#pragma once

#include <cstdint>
#include <memory>

#include "DSI/Client/DSIBinaryCodeUnitOrder.h"
#include "DSI/ICollator.h"
#include "Support/EncodingType.h"

namespace Kelvo::DSI
{
    /// The collator of the binary collation: values compare by code unit of the encoding
    /// (UTF-16 by code point; see DSIBinaryCodeUnitOrder), and a proper prefix orders first.
    /// Trailing blanks count, as on the server ('cherry ' is not 'cherry'), so that a
    /// statement the driver runs itself answers as it does pushed down. No case folding.
    class DSIBinaryCollator : public ICollator
    {
    public:
        explicit DSIBinaryCollator(Support::EncodingType in_encoding);

        ~DSIBinaryCollator() override;

        /// -1, 0 or 1. Both strings must be non-null.
        std::int32_t Compare(
            const void* in_string1,
            std::uint32_t in_length1,
            const void* in_string2,
            std::uint32_t in_length2) override;

        /// Code unit by code unit.
        bool OrdersByFirstDifference() const override
        {
            return true;
        }

        Support::EncodingType GetEncoding() const
        {
            return m_encoding;
        }

    private:
        Support::EncodingType m_encoding;
        DSIBinaryCodeUnitOrder m_order;
    };
}
