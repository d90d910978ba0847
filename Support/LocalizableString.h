#pragma once

#include "Support/ThreadSafeSharedObject.h"
#include "Support/kelvo_wstring.h"

namespace Kelvo::Support
{
    class IMessageSource;

    /// A text that is localized only when it is reported: either a literal text or (through
    /// LocalizableDiagnostic) a message named by component id, key and parameters. Copies
    /// share one immutable implementation through an atomic count, so values may be handed
    /// between threads.
    class LocalizableString
    {
    public:
        /// The shared, immutable implementation behind a LocalizableString.
        class Impl : public ThreadSafeSharedObject
        {
        public:
            /// The text localized through the message source for the locale.
            virtual void GetLocalizedString(
                kelvo_wstring& out_string,
                IMessageSource* in_messageSource,
                const kelvo_string& in_locale) const = 0;

            /// The unlocalized description, for logs.
            virtual void ToString(kelvo_wstring& out_string) const = 0;

            virtual bool IsDiagnostic() const = 0;
        };

        /// No implementation: every text is NULL.
        LocalizableString() noexcept = default;

        /// A literal text.
        explicit LocalizableString(kelvo_wstring in_text);

        LocalizableString(const LocalizableString& in_other) noexcept;
        LocalizableString(LocalizableString&& in_other) noexcept;
        LocalizableString& operator=(const LocalizableString& in_other) noexcept;
        LocalizableString& operator=(LocalizableString&& in_other) noexcept;
        virtual ~LocalizableString();

        /// The localized text; NULL without implementation.
        kelvo_wstring GetLocalizedString(IMessageSource* in_messageSource, const kelvo_string& in_locale) const;

        /// The unlocalized text; NULL without implementation.
        kelvo_wstring ToString() const;

        virtual bool IsDiagnostic() const
        {
            return false;
        }

        /// The implementation, shared by every copy; null when there is none.
        const Impl* GetImpl() const noexcept
        {
            return m_impl;
        }

    protected:
        /// Takes a new implementation (count 0) and retains it.
        explicit LocalizableString(const Impl* in_impl) noexcept;

    private:
        const Impl* m_impl = nullptr;
    };
}
