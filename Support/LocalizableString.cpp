/*
 * Manages the shared implementation behind a localizable text by intrusive reference counting.
 * Each handle with an implementation owns one count: construction from a pointer and copying
 * retain, moving hands the count over, and assignment and destruction release what the handle
 * held. A null pointer is a valid state that stands for a NULL text, so it is tested before each
 * use.
 */
#include "Support/LocalizableString.h"

#include <utility>

namespace Kelvo::Support
{
    namespace
    {
        /// A literal text: the same in every locale.
        class LiteralStringImpl final : public LocalizableString::Impl
        {
        public:
            explicit LiteralStringImpl(kelvo_wstring in_text) : m_text(std::move(in_text))
            {
            }

            void GetLocalizedString(kelvo_wstring& out_string, IMessageSource*, const kelvo_string&) const override
            {
                out_string = m_text;
            }

            void ToString(kelvo_wstring& out_string) const override
            {
                out_string = m_text;
            }

            bool IsDiagnostic() const override
            {
                return false;
            }

        private:
            const kelvo_wstring m_text;
        };
    }

    // The cast picks the constructor that takes an implementation, which raises the count of the
    // new object from 0 to 1.
    LocalizableString::LocalizableString(kelvo_wstring in_text) :
        LocalizableString(static_cast<const Impl*>(new LiteralStringImpl(std::move(in_text))))
    {
    }

    LocalizableString::LocalizableString(const Impl* in_impl) noexcept : m_impl(in_impl)
    {
        if (nullptr != m_impl)
        {
            m_impl->Retain();
        }
    }

    LocalizableString::LocalizableString(const LocalizableString& in_other) noexcept : m_impl(in_other.m_impl)
    {
        if (nullptr != m_impl)
        {
            m_impl->Retain();
        }
    }

    // The count moves along with the pointer, so no atomic operation is needed; the source is left
    // without implementation.
    LocalizableString::LocalizableString(LocalizableString&& in_other) noexcept :
        m_impl(std::exchange(in_other.m_impl, nullptr))
    {
    }

    LocalizableString& LocalizableString::operator=(const LocalizableString& in_other) noexcept
    {
        // Retaining before releasing makes self-assignment work: a sole handle goes from 1 to 2
        // and back to 1. In the opposite order the count would reach 0 and the object would be
        // gone before it was retained.
        if (nullptr != in_other.m_impl)
        {
            in_other.m_impl->Retain();
        }
        const Impl* old = std::exchange(m_impl, in_other.m_impl);
        if (nullptr != old)
        {
            old->Release();
        }
        return *this;
    }

    LocalizableString& LocalizableString::operator=(LocalizableString&& in_other) noexcept
    {
        if (this != &in_other)
        {
            // The inner exchange empties the source and the outer one installs its pointer here,
            // so the old implementation is released only when this handle already holds the new
            // one.
            const Impl* old = std::exchange(m_impl, std::exchange(in_other.m_impl, nullptr));
            if (nullptr != old)
            {
                old->Release();
            }
        }
        return *this;
    }

    LocalizableString::~LocalizableString()
    {
        if (nullptr != m_impl)
        {
            m_impl->Release();
        }
    }

    kelvo_wstring LocalizableString::GetLocalizedString(IMessageSource* in_messageSource, const kelvo_string& in_locale) const
    {
        // Starts out NULL, which is what the caller gets when there is no implementation to fill
        // it.
        kelvo_wstring result;
        if (nullptr != m_impl)
        {
            m_impl->GetLocalizedString(result, in_messageSource, in_locale);
        }
        return result;
    }

    kelvo_wstring LocalizableString::ToString() const
    {
        kelvo_wstring result;
        if (nullptr != m_impl)
        {
            m_impl->ToString(result);
        }
        return result;
    }
}
