#pragma once

#include <cstdint>

#include "Support/kelvo_wstring.h"

namespace Kelvo::DSI
{
    class IIndexMetadata;

    /// The index descriptions a table exposes; the list keeps them.
    class IIndexMetadataList
    {
    public:
        virtual ~IIndexMetadataList() = default;

        /// The index of that name, or null.
        virtual IIndexMetadata* FindIndex(const Support::kelvo_wstring& in_name) = 0;

        virtual IIndexMetadata* GetIndexMetadata(std::uint32_t in_position) = 0;

        virtual std::uint32_t GetCount() const = 0;
    };
}
