#pragma once

#include <cstdint>
#include <vector>

#include "Support/kelvo_wstring.h"

namespace Kelvo::Support
{
    /// Where localized message texts come from: a message key of a component, looked up in a
    /// locale ("en-US"), gives the message text and the native error code the message file
    /// assigns to it. The data-source layer's message source implements it; errors are
    /// formatted through it only when they are reported.
    class IMessageSource
    {
    public:
        virtual ~IMessageSource() = default;

        /// The native error code of a message in the default locale.
        virtual std::int32_t GetNativeErrorCode(const kelvo_wstring& in_messageKey, std::int32_t in_componentId) = 0;

        /// The text of a message with its numbered placeholders (%1%, %2%, ...) replaced by
        /// the parameters, and its native error code. Failures are thrown.
        virtual void LoadMessage(
            const kelvo_string& in_locale,
            const kelvo_wstring& in_messageKey,
            std::int32_t in_componentId,
            const std::vector<kelvo_wstring>& in_parameters,
            kelvo_wstring& out_message,
            std::int32_t& out_nativeErrorCode) = 0;

        /// As above, without the native error code.
        virtual void LoadMessage(
            const kelvo_string& in_locale,
            const kelvo_wstring& in_messageKey,
            std::int32_t in_componentId,
            const std::vector<kelvo_wstring>& in_parameters,
            kelvo_wstring& out_message)
        {
            std::int32_t nativeErrorCode = 0;
            LoadMessage(in_locale, in_messageKey, in_componentId, in_parameters, out_message, nativeErrorCode);
        }

        /// The text of a message as written (no substitution) and its native error code.
        virtual void LoadMessage(
            const kelvo_string& in_locale,
            const kelvo_wstring& in_messageKey,
            std::int32_t in_componentId,
            kelvo_wstring& out_message,
            std::int32_t& out_nativeErrorCode) = 0;

        /// As above, without the native error code.
        virtual void LoadMessage(
            const kelvo_string& in_locale,
            const kelvo_wstring& in_messageKey,
            std::int32_t in_componentId,
            kelvo_wstring& out_message)
        {
            std::int32_t nativeErrorCode = 0;
            LoadMessage(in_locale, in_messageKey, in_componentId, out_message, nativeErrorCode);
        }
    };
}
