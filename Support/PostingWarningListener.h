#pragma once

#include <cstdint>
#include <vector>

#include "Support/IWarningListener.h"

namespace Kelvo::Support
{
    class PostingWarningListener;

    /// One post to a warning listener as its poster made it: an error or a warning, and the
    /// arguments of the IWarningListener operation it came through. The arguments are
    /// borrowed: a posting lives only for the call that made it.
    class WarningPosting
    {
    public:
        bool IsError() const
        {
            return m_isError;
        }

        /// The exception a listener records for the post: the posted exception itself, or
        /// one built from the state, the message key or the finished text, and the row and
        /// column. A finished text carries in_textNativeError as its native error code.
        ErrorException MakeException(std::int32_t in_textNativeError) const;

        /// The state a warning is posted with: the one given with a posted exception, else
        /// the state of in_made (the posting's MakeException).
        DiagState WarningState(const ErrorException& in_made) const;

        /// Posts the same to io_listener, through the operation it came through.
        void PostTo(IWarningListener& io_listener) const;

    private:
        friend class PostingWarningListener;

        enum class Form : std::uint8_t
        {
            EXCEPTION,
            KEYED,
            TEXT
        };

        WarningPosting(bool in_isError, const ErrorException& in_exception, const DiagState* in_warningState);

        /// A keyed post (in_text is the message key, in_params null for the forms without) or
        /// a text post; exactly one of the states is given.
        WarningPosting(
            bool in_isError,
            Form in_form,
            const SQLState* in_customState,
            const DiagState* in_diagState,
            std::int32_t in_componentId,
            const kelvo_wstring& in_text,
            const std::vector<LocalizableString>* in_params,
            std::int32_t in_rowNumber,
            std::int32_t in_columnNumber);

        /// The exception of a keyed or text posting, made with its state.
        template <typename State>
        ErrorException MakeWithState(State in_state, std::int32_t in_textNativeError) const;

        /// Posts a keyed or text posting with its state.
        template <typename State>
        void PostWithState(IWarningListener& io_listener, State in_state) const;

        bool m_isError;
        Form m_form;
        const ErrorException* m_exception = nullptr;
        const SQLState* m_customState = nullptr;
        const DiagState* m_diagState = nullptr;
        std::int32_t m_componentId = 0;
        const kelvo_wstring* m_text = nullptr;
        const std::vector<LocalizableString>* m_params = nullptr;
        std::int32_t m_rowNumber = -1;
        std::int32_t m_columnNumber = -1;
    };

    /// A warning listener that stands between posters and another listener: every one of
    /// the operations comes to Post as a WarningPosting, which an implementation keeps (as
    /// the exception it makes) or passes on (PostTo). Locale operations stay its own.
    class PostingWarningListener : public IWarningListener
    {
    public:
        // Each operation names its form once; what becomes of it is the implementation's Post.

        void PostError(const ErrorException& in_error) final
        {
            Post(WarningPosting(true, in_error, nullptr));
        }

        void PostError(
            SQLState in_customState,
            std::int32_t in_componentId,
            const kelvo_wstring& in_messageKey,
            std::int32_t in_rowNumber,
            std::int32_t in_columnNumber) final
        {
            Post(WarningPosting(
                true, WarningPosting::Form::KEYED, &in_customState, nullptr, in_componentId, in_messageKey, nullptr,
                in_rowNumber, in_columnNumber));
        }

        void PostError(
            SQLState in_customState,
            std::int32_t in_componentId,
            const kelvo_wstring& in_messageKey,
            const std::vector<LocalizableString>& in_messageParams,
            std::int32_t in_rowNumber,
            std::int32_t in_columnNumber) final
        {
            Post(WarningPosting(
                true, WarningPosting::Form::KEYED, &in_customState, nullptr, in_componentId, in_messageKey,
                &in_messageParams, in_rowNumber, in_columnNumber));
        }

        void PostError(
            DiagState in_diagState,
            std::int32_t in_componentId,
            const kelvo_wstring& in_messageKey,
            std::int32_t in_rowNumber,
            std::int32_t in_columnNumber) final
        {
            Post(WarningPosting(
                true, WarningPosting::Form::KEYED, nullptr, &in_diagState, in_componentId, in_messageKey, nullptr,
                in_rowNumber, in_columnNumber));
        }

        void PostError(
            DiagState in_diagState,
            std::int32_t in_componentId,
            const kelvo_wstring& in_messageKey,
            const std::vector<LocalizableString>& in_messageParams,
            std::int32_t in_rowNumber,
            std::int32_t in_columnNumber) final
        {
            Post(WarningPosting(
                true, WarningPosting::Form::KEYED, nullptr, &in_diagState, in_componentId, in_messageKey,
                &in_messageParams, in_rowNumber, in_columnNumber));
        }

        void PostErrorText(
            SQLState in_customState,
            const kelvo_wstring& in_text,
            std::int32_t in_rowNumber,
            std::int32_t in_columnNumber) final
        {
            Post(WarningPosting(
                true, WarningPosting::Form::TEXT, &in_customState, nullptr, 0, in_text, nullptr, in_rowNumber,
                in_columnNumber));
        }

        void PostErrorText(
            DiagState in_diagState,
            const kelvo_wstring& in_text,
            std::int32_t in_rowNumber,
            std::int32_t in_columnNumber) final
        {
            Post(WarningPosting(
                true, WarningPosting::Form::TEXT, nullptr, &in_diagState, 0, in_text, nullptr, in_rowNumber,
                in_columnNumber));
        }

        void PostWarning(const ErrorException& in_warning, DiagState in_diagState) final
        {
            Post(WarningPosting(false, in_warning, &in_diagState));
        }

        void PostWarningText(
            DiagState in_diagState,
            const kelvo_wstring& in_text,
            std::int32_t in_rowNumber,
            std::int32_t in_columnNumber) final
        {
            Post(WarningPosting(
                false, WarningPosting::Form::TEXT, nullptr, &in_diagState, 0, in_text, nullptr, in_rowNumber,
                in_columnNumber));
        }

        void PostWarningText(
            SQLState in_customState,
            const kelvo_wstring& in_text,
            std::int32_t in_rowNumber,
            std::int32_t in_columnNumber) final
        {
            Post(WarningPosting(
                false, WarningPosting::Form::TEXT, &in_customState, nullptr, 0, in_text, nullptr, in_rowNumber,
                in_columnNumber));
        }

        void PostWarning(
            SQLState in_customState,
            std::int32_t in_componentId,
            const kelvo_wstring& in_messageKey,
            std::int32_t in_rowNumber,
            std::int32_t in_columnNumber) final
        {
            Post(WarningPosting(
                false, WarningPosting::Form::KEYED, &in_customState, nullptr, in_componentId, in_messageKey, nullptr,
                in_rowNumber, in_columnNumber));
        }

        void PostWarning(
            SQLState in_customState,
            std::int32_t in_componentId,
            const kelvo_wstring& in_messageKey,
            const std::vector<LocalizableString>& in_messageParams,
            std::int32_t in_rowNumber,
            std::int32_t in_columnNumber) final
        {
            Post(WarningPosting(
                false, WarningPosting::Form::KEYED, &in_customState, nullptr, in_componentId, in_messageKey,
                &in_messageParams, in_rowNumber, in_columnNumber));
        }

        void PostWarning(
            DiagState in_diagState,
            std::int32_t in_componentId,
            const kelvo_wstring& in_messageKey,
            const std::vector<LocalizableString>& in_messageParams,
            std::int32_t in_rowNumber,
            std::int32_t in_columnNumber) final
        {
            Post(WarningPosting(
                false, WarningPosting::Form::KEYED, nullptr, &in_diagState, in_componentId, in_messageKey,
                &in_messageParams, in_rowNumber, in_columnNumber));
        }

        void PostWarning(const ErrorException& in_warning) final
        {
            Post(WarningPosting(false, in_warning, nullptr));
        }

        void PostWarning(
            DiagState in_diagState,
            std::int32_t in_componentId,
            const kelvo_wstring& in_messageKey,
            std::int32_t in_rowNumber,
            std::int32_t in_columnNumber) final
        {
            Post(WarningPosting(
                false, WarningPosting::Form::KEYED, nullptr, &in_diagState, in_componentId, in_messageKey, nullptr,
                in_rowNumber, in_columnNumber));
        }

    protected:
        /// Every post, error or warning, of any form.
        virtual void Post(const WarningPosting& in_posting) = 0;
    };
}
