#pragma once

#include <cstdint>
#include <vector>

#include "Support/LocalizableString.h"

namespace Kelvo::Support
{
    /// A diagnostic message named by component id, message key and parameters, formatted
    /// through a message source only when reported; or a preformatted text with its native
    /// error code. Copies share one immutable implementation. A diagnostic without
    /// implementation (one that was moved from) answers with NULL texts, component 0 and no
    /// parameters, and counts as preformatted.
    class LocalizableDiagnostic : public LocalizableString
    {
    public:
        /// The shared implementation of a diagnostic.
        class Impl : public LocalizableString::Impl
        {
        public:
            /// The localized text and its native error code.
            virtual void Format(
                kelvo_wstring& out_message,
                IMessageSource* in_messageSource,
                const kelvo_string& in_locale,
                std::int32_t& out_nativeErrorCode) const = 0;

            virtual std::int32_t GetComponentId() const = 0;
            virtual const kelvo_wstring& GetMessageKey() const = 0;
            virtual const std::vector<LocalizableString>& GetParameters() const = 0;

            /// Only for preformatted diagnostics; the others need a message source.
            virtual std::int32_t GetNativeErrorCode() const = 0;
            virtual std::int32_t GetNativeErrorCode(IMessageSource* in_messageSource) const = 0;
            virtual bool IsPreformatted() const = 0;
        };

        /// A message of a component without parameters.
        LocalizableDiagnostic(std::int32_t in_componentId, kelvo_wstring in_messageKey);

        /// A message of a component; the parameters are copied (sharing their implementations).
        LocalizableDiagnostic(
            std::int32_t in_componentId,
            kelvo_wstring in_messageKey,
            const std::vector<LocalizableString>& in_parameters);

        LocalizableDiagnostic(
            std::int32_t in_componentId,
            kelvo_wstring in_messageKey,
            std::vector<LocalizableString>&& in_parameters);

        /// A preformatted message.
        LocalizableDiagnostic(kelvo_wstring in_message, std::int32_t in_nativeErrorCode);

        LocalizableDiagnostic(const LocalizableDiagnostic&) noexcept = default;
        LocalizableDiagnostic(LocalizableDiagnostic&&) noexcept = default;
        LocalizableDiagnostic& operator=(const LocalizableDiagnostic&) noexcept = default;
        LocalizableDiagnostic& operator=(LocalizableDiagnostic&&) noexcept = default;
        ~LocalizableDiagnostic() override = default;

        bool IsDiagnostic() const override
        {
            return true;
        }

        /// The localized text and native error code. Failures of the message source pass
        /// through. A preformatted diagnostic gives its text and code without the source.
        void Format(
            kelvo_wstring& out_message,
            IMessageSource* in_messageSource,
            const kelvo_string& in_locale,
            std::int32_t& out_nativeErrorCode) const;

        /// 0 for a preformatted message.
        std::int32_t GetComponentId() const;

        /// The key; the text of a preformatted message.
        const kelvo_wstring& GetMessageKey() const;

        const std::vector<LocalizableString>& GetParameters() const;

        /// The native error code of a preformatted message; throws an assertion exception for
        /// the others.
        std::int32_t GetNativeErrorCode() const;

        /// The native error code, asking the message source when the message is not
        /// preformatted.
        std::int32_t GetNativeErrorCode(IMessageSource* in_messageSource) const;

        bool IsPreformatted() const;

    private:
        const Impl& GetDiagnosticImpl() const noexcept;
    };
}
