#pragma once

#include <cstdint>

#include "Support/kelvo_wstring.h"

namespace Kelvo::DSI
{
    using Support::kelvo_wstring;

    /// Receives the messages of an XML message file as its parse meets them.
    class IMessageSink
    {
    public:
        virtual ~IMessageSink() = default;

        /// One message: its component id, key, composed text (handed over) and native error
        /// code. True when the parse is to pause after this message.
        virtual bool OnMessage(
            std::int32_t in_componentId,
            const kelvo_wstring& in_key,
            kelvo_wstring in_text,
            std::int32_t in_nativeErrorCode) = 0;
    };
}
