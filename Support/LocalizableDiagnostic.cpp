#include "Support/LocalizableDiagnostic.h"

#include <utility>

#include "Support/Assertions.h"
#include "Support/IMessageSource.h"
#include "Support/TypedDataWrapper/NumberConverter.h"

namespace Kelvo::Support
{
    namespace
    {
        // GetParameters returns a reference, so implementations without parameters need a vector
        // that outlives the call. This one is shared and never destroyed, so it also serves while
        // statics are torn down.
        const std::vector<LocalizableString>& GetEmptyParameters()
        {
            static const auto* s_empty = new std::vector<LocalizableString>();
            return *s_empty;
        }

        // Plays the same part for GetMessageKey: a lasting NULL string to refer to when there is
        // no key.
        const kelvo_wstring& GetNullString()
        {
            static const auto* s_null = new kelvo_wstring();
            return *s_null;
        }

        /// A message of a component, formatted through the message source.
        class KeyedDiagnosticImpl final : public LocalizableDiagnostic::Impl
        {
        public:
            // Takes its arguments by value and moves them in, so the caller decides between copy
            // and move. The members are const from then on, which lets handles on several threads
            // read them without a lock.
            KeyedDiagnosticImpl(std::int32_t in_componentId, kelvo_wstring in_messageKey, std::vector<LocalizableString> in_parameters) :
                m_messageKey(std::move(in_messageKey)),
                m_parameters(std::move(in_parameters)),
                m_componentId(in_componentId)
            {
            }

            // This is the path taken when the diagnostic is a parameter of another one: the outer
            // Format asks each parameter for its localized string, which leads here and into
            // Format again. The native error code of the nested message is dropped, so only the
            // outermost message reports one.
            void GetLocalizedString(
                kelvo_wstring& out_string,
                IMessageSource* in_messageSource,
                const kelvo_string& in_locale) const override
            {
                std::int32_t nativeErrorCode = 0;
                Format(out_string, in_messageSource, in_locale, nativeErrorCode);
            }

            void ToString(kelvo_wstring& out_string) const override
            {
                kelvo_wstring key(m_messageKey);
                // Quotes inside the key are escaped so that they can't be taken for the closing
                // quote. The work is done on a copy, because the member is const and shared.
                key.Replace(u"\"", u"\\\"");
                kelvo_wstring text(u"LocalizableDiagnostic(MessageKey=\"");
                text += key;
                text += u"\" ComponentID=";
                text += NumberConverter::ConvertInt32ToWString(m_componentId);
                // With key K, component 7 and the literal parameters x and y, the result is
                // LocalizableDiagnostic(MessageKey="K" ComponentID=7 Params=[x, y]). Without
                // parameters the Params part is left out altogether.
                if (!m_parameters.empty())
                {
                    text += u" Params=[";
                    bool first = true;
                    for (const LocalizableString& parameter : m_parameters)
                    {
                        if (!first)
                        {
                            text += u", ";
                        }
                        first = false;
                        // A nested diagnostic writes its whole description here, so the output
                        // shows the nesting as it is.
                        text += parameter.ToString();
                    }
                    text += u"]";
                }
                text += u")";
                // The output is assigned only once the text is complete, so an exception while it
                // is put together leaves the caller's string untouched.
                out_string = std::move(text);
            }

            bool IsDiagnostic() const override
            {
                return true;
            }

            void Format(
                kelvo_wstring& out_message,
                IMessageSource* in_messageSource,
                const kelvo_string& in_locale,
                std::int32_t& out_nativeErrorCode) const override
            {
                // Drops any earlier text before something can fail, so a failed assertion or a
                // parameter that can't be localized doesn't leave a stale message in the output.
                out_message = kelvo_wstring();
                KELVO_ASSERT(in_messageSource);
                if (m_parameters.empty())
                {
                    in_messageSource->LoadMessage(in_locale, m_messageKey, m_componentId, out_message, out_nativeErrorCode);
                    return;
                }
                // Parameters are localized first, so nested diagnostics format through the same
                // source and locale.
                std::vector<kelvo_wstring> parameters;
                // One slot for each parameter, in the same order: the source receives the texts by
                // position.
                parameters.reserve(m_parameters.size());
                for (const LocalizableString& parameter : m_parameters)
                {
                    parameters.push_back(parameter.GetLocalizedString(in_messageSource, in_locale));
                }
                in_messageSource->LoadMessage(in_locale, m_messageKey, m_componentId, parameters, out_message, out_nativeErrorCode);
            }

            std::int32_t GetComponentId() const override
            {
                return m_componentId;
            }

            const kelvo_wstring& GetMessageKey() const override
            {
                return m_messageKey;
            }

            const std::vector<LocalizableString>& GetParameters() const override
            {
                return m_parameters;
            }

            // The code of a keyed message is known only to the message source, so this overload
            // has nothing to answer with and asserts. Callers that may hold a keyed message need
            // the overload that takes a source.
            std::int32_t GetNativeErrorCode() const override
            {
                KELVO_ASSERT_MSG(false, "%s", "Should never be called, is not preformatted!");
                return 0;
            }

            std::int32_t GetNativeErrorCode(IMessageSource* in_messageSource) const override
            {
                KELVO_ASSERT(in_messageSource);
                // Asks by key and component only. No text is formatted and no parameter is
                // localized, so this is the cheaper way when just the code is wanted.
                return in_messageSource->GetNativeErrorCode(m_messageKey, m_componentId);
            }

            bool IsPreformatted() const override
            {
                return false;
            }

        private:
            // GetMessageKey and GetParameters hand out references to these members, so such a
            // reference lasts only as long as some handle keeps this implementation alive.
            const kelvo_wstring m_messageKey;
            const std::vector<LocalizableString> m_parameters;
            const std::int32_t m_componentId;
        };

        /// A finished text with its native error code.
        class PreformattedDiagnosticImpl final : public LocalizableDiagnostic::Impl
        {
        public:
            PreformattedDiagnosticImpl(kelvo_wstring in_text, std::int32_t in_nativeErrorCode) :
                m_text(std::move(in_text)),
                m_nativeErrorCode(in_nativeErrorCode)
            {
            }

            // The text was finished when the diagnostic was made, so source and locale are ignored
            // and a null source is accepted.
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
                return true;
            }

            // Sets both outputs from the stored values; as above, a null source does no harm here.
            void Format(kelvo_wstring& out_message, IMessageSource*, const kelvo_string&, std::int32_t& out_nativeErrorCode)
                const override
            {
                out_message = m_text;
                out_nativeErrorCode = m_nativeErrorCode;
            }

            std::int32_t GetComponentId() const override
            {
                return 0;
            }

            // The text takes the place of the key, so the result must not be used for a lookup in
            // a message source. IsPreformatted tells which of the two a caller has received.
            const kelvo_wstring& GetMessageKey() const override
            {
                return m_text;
            }

            const std::vector<LocalizableString>& GetParameters() const override
            {
                return GetEmptyParameters();
            }

            std::int32_t GetNativeErrorCode() const override
            {
                return m_nativeErrorCode;
            }

            // Answers from the stored code, so callers can use this overload for keyed and
            // finished messages alike.
            std::int32_t GetNativeErrorCode(IMessageSource*) const override
            {
                return m_nativeErrorCode;
            }

            bool IsPreformatted() const override
            {
                return true;
            }

        private:
            const kelvo_wstring m_text;
            const std::int32_t m_nativeErrorCode;
        };

        /// What a diagnostic without implementation answers. Never retained or released.
        class NullLocalizableStringImpl final : public LocalizableDiagnostic::Impl
        {
        public:
            void GetLocalizedString(kelvo_wstring& out_string, IMessageSource*, const kelvo_string&) const override
            {
                out_string = kelvo_wstring();
            }

            void ToString(kelvo_wstring& out_string) const override
            {
                out_string = kelvo_wstring();
            }

            bool IsDiagnostic() const override
            {
                return true;
            }

            void Format(kelvo_wstring& out_message, IMessageSource*, const kelvo_string&, std::int32_t&) const override
            {
                // The native error code is left as it was.
                out_message = kelvo_wstring();
            }

            std::int32_t GetComponentId() const override
            {
                return 0;
            }

            const kelvo_wstring& GetMessageKey() const override
            {
                return GetNullString();
            }

            const std::vector<LocalizableString>& GetParameters() const override
            {
                return GetEmptyParameters();
            }

            std::int32_t GetNativeErrorCode() const override
            {
                KELVO_ASSERT_MSG(false, "%s", "Should never be called, is not preformatted!");
                return 0;
            }

            std::int32_t GetNativeErrorCode(IMessageSource*) const override
            {
                return 0;
            }

            // There is no key that a source could look up, so this counts as a finished text that
            // happens to be NULL.
            bool IsPreformatted() const override
            {
                return true;
            }
        };

        const NullLocalizableStringImpl& GetNullImpl()
        {
            // Never destroyed: its count stays 0 and nothing may release it.
            static const auto* s_null = new NullLocalizableStringImpl();
            return *s_null;
        }
    }

    // The new implementation starts with count 0 and the base constructor raises it to 1, so this
    // handle owns it. The empty parameter list later makes Format choose the LoadMessage overload
    // without parameters.
    LocalizableDiagnostic::LocalizableDiagnostic(std::int32_t in_componentId, kelvo_wstring in_messageKey) :
        LocalizableString(new KeyedDiagnosticImpl(in_componentId, std::move(in_messageKey), {}))
    {
    }

    LocalizableDiagnostic::LocalizableDiagnostic(
        std::int32_t in_componentId,
        kelvo_wstring in_messageKey,
        const std::vector<LocalizableString>& in_parameters) :
        LocalizableString(new KeyedDiagnosticImpl(in_componentId, std::move(in_messageKey), in_parameters))
    {
    }

    // The vector is moved all the way into the member, so the reference counts of the parameters
    // don't change.
    LocalizableDiagnostic::LocalizableDiagnostic(
        std::int32_t in_componentId,
        kelvo_wstring in_messageKey,
        std::vector<LocalizableString>&& in_parameters) :
        LocalizableString(new KeyedDiagnosticImpl(in_componentId, std::move(in_messageKey), std::move(in_parameters)))
    {
    }

    // Argument order separates the two-argument constructors: a text followed by a number is a
    // finished message, a number followed by a text is a component and its key.
    LocalizableDiagnostic::LocalizableDiagnostic(kelvo_wstring in_message, std::int32_t in_nativeErrorCode) :
        LocalizableString(new PreformattedDiagnosticImpl(std::move(in_message), in_nativeErrorCode))
    {
    }

    // A dynamic_cast of a null pointer gives null, so a moved-from handle and one holding a
    // literal take the same fallback. The reference is borrowed: assigning to or destroying this
    // handle may end the implementation behind it.
    const LocalizableDiagnostic::Impl& LocalizableDiagnostic::GetDiagnosticImpl() const noexcept
    {
        // Diagnostics hold only diagnostic implementations, unless a base-class assignment
        // put a literal into one: that answers as a diagnostic without implementation.
        const Impl* impl = dynamic_cast<const Impl*>(GetImpl());
        return (nullptr != impl) ? *impl : GetNullImpl();
    }

    // Without a diagnostic implementation out_nativeErrorCode keeps the value the caller put in,
    // so it should be initialized before the call.
    void LocalizableDiagnostic::Format(
        kelvo_wstring& out_message,
        IMessageSource* in_messageSource,
        const kelvo_string& in_locale,
        std::int32_t& out_nativeErrorCode) const
    {
        GetDiagnosticImpl().Format(out_message, in_messageSource, in_locale, out_nativeErrorCode);
    }

    std::int32_t LocalizableDiagnostic::GetComponentId() const
    {
        return GetDiagnosticImpl().GetComponentId();
    }

    // The reference points into the shared implementation, so copy the string if it has to outlive
    // the handles.
    const kelvo_wstring& LocalizableDiagnostic::GetMessageKey() const
    {
        return GetDiagnosticImpl().GetMessageKey();
    }

    const std::vector<LocalizableString>& LocalizableDiagnostic::GetParameters() const
    {
        return GetDiagnosticImpl().GetParameters();
    }

    std::int32_t LocalizableDiagnostic::GetNativeErrorCode() const
    {
        return GetDiagnosticImpl().GetNativeErrorCode();
    }

    std::int32_t LocalizableDiagnostic::GetNativeErrorCode(IMessageSource* in_messageSource) const
    {
        return GetDiagnosticImpl().GetNativeErrorCode(in_messageSource);
    }

    bool LocalizableDiagnostic::IsPreformatted() const
    {
        return GetDiagnosticImpl().IsPreformatted();
    }
}
