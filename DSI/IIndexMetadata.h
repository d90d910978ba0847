#pragma once

#include "Support/kelvo_wstring.h"

namespace Kelvo::DSI
{
    /// The description of one index of a table.
    class IIndexMetadata
    {
    public:
        virtual ~IIndexMetadata() = default;

        virtual const Support::kelvo_wstring& GetName() const = 0;
    };
}
