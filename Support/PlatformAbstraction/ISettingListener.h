#pragma once

#include "Support/KelvoStringUtils.h"

namespace Kelvo::Support
{
    /// An object told when a driver-wide setting changes (KelvoSettingReader::RegisterListener).
    class ISettingListener
    {
    public:
        virtual ~ISettingListener() = default;

        /// Called with the setting reader's lock held, before the reader stores the new
        /// value: reading the setting from here gives the old one. Texts are UTF-8. The
        /// listener may call the reader again on the same thread, but must not wait for
        /// another thread that does.
        virtual void OnSettingChanged(
            const kelvo_string& in_key,
            const kelvo_string& in_oldValue,
            const kelvo_string& in_newValue) = 0;
    };
}
