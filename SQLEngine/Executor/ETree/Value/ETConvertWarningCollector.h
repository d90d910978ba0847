#pragma once

#include <vector>

#include "Support/ErrorException.h"
#include "Support/IWarningListener.h"
#include "Support/PlatformAbstraction/Threading/CriticalSection.h"

namespace Kelvo::SQLEngine
{
    /// Stands between a conversion node and its warning listener. While collecting, every
    /// posted error and warning is kept (as the exception the listener would have made) instead
    /// of being posted; Replay posts the kept ones, in order. Otherwise postings pass through.
    class ETConvertWarningCollector : public Support::IWarningListener
    {
    public:
        /// The listener is borrowed and may be null (postings are then dropped).
        explicit ETConvertWarningCollector(Support::IWarningListener* in_listener);

        ~ETConvertWarningCollector() override;

        void SetCollecting(bool in_isCollecting);

        /// Posts every kept diagnostic to the listener, in the order collected.
        void Replay();

        /// Forgets the kept diagnostics.
        void Clear();

        std::size_t GetCollectedCount();

        const Support::kelvo_string& GetLocale() const override;
        void SetLocale(const Support::kelvo_string& in_locale) override;

        void PostError(const Support::ErrorException& in_error) override;
        void PostError(
            Support::SQLState in_customState,
            std::int32_t in_componentId,
            const Support::kelvo_wstring& in_messageKey,
            std::int32_t in_rowNumber,
            std::int32_t in_columnNumber) override;
        void PostError(
            Support::SQLState in_customState,
            std::int32_t in_componentId,
            const Support::kelvo_wstring& in_messageKey,
            const std::vector<Support::LocalizableString>& in_messageParams,
            std::int32_t in_rowNumber,
            std::int32_t in_columnNumber) override;
        void PostError(
            Support::DiagState in_diagState,
            std::int32_t in_componentId,
            const Support::kelvo_wstring& in_messageKey,
            std::int32_t in_rowNumber,
            std::int32_t in_columnNumber) override;
        void PostError(
            Support::DiagState in_diagState,
            std::int32_t in_componentId,
            const Support::kelvo_wstring& in_messageKey,
            const std::vector<Support::LocalizableString>& in_messageParams,
            std::int32_t in_rowNumber,
            std::int32_t in_columnNumber) override;
        void PostErrorText(
            Support::SQLState in_customState,
            const Support::kelvo_wstring& in_text,
            std::int32_t in_rowNumber,
            std::int32_t in_columnNumber) override;
        void PostErrorText(
            Support::DiagState in_diagState,
            const Support::kelvo_wstring& in_text,
            std::int32_t in_rowNumber,
            std::int32_t in_columnNumber) override;

        void PostWarning(const Support::ErrorException& in_warning, Support::DiagState in_diagState) override;
        void PostWarningText(
            Support::DiagState in_diagState,
            const Support::kelvo_wstring& in_text,
            std::int32_t in_rowNumber,
            std::int32_t in_columnNumber) override;
        void PostWarningText(
            Support::SQLState in_customState,
            const Support::kelvo_wstring& in_text,
            std::int32_t in_rowNumber,
            std::int32_t in_columnNumber) override;
        void PostWarning(
            Support::SQLState in_customState,
            std::int32_t in_componentId,
            const Support::kelvo_wstring& in_messageKey,
            std::int32_t in_rowNumber,
            std::int32_t in_columnNumber) override;
        void PostWarning(
            Support::SQLState in_customState,
            std::int32_t in_componentId,
            const Support::kelvo_wstring& in_messageKey,
            const std::vector<Support::LocalizableString>& in_messageParams,
            std::int32_t in_rowNumber,
            std::int32_t in_columnNumber) override;
        void PostWarning(
            Support::DiagState in_diagState,
            std::int32_t in_componentId,
            const Support::kelvo_wstring& in_messageKey,
            const std::vector<Support::LocalizableString>& in_messageParams,
            std::int32_t in_rowNumber,
            std::int32_t in_columnNumber) override;
        void PostWarning(const Support::ErrorException& in_warning) override;
        void PostWarning(
            Support::DiagState in_diagState,
            std::int32_t in_componentId,
            const Support::kelvo_wstring& in_messageKey,
            std::int32_t in_rowNumber,
            std::int32_t in_columnNumber) override;

    private:
        struct Collected
        {
            Support::ErrorException m_exception;
            bool m_isError;
            /// The state a warning is posted with (its own unless given).
            Support::DiagState m_warningState;
        };

        /// Keeps the diagnostic when collecting (true), else leaves it to the caller to pass on.
        bool Collect(const Support::ErrorException& in_exception, bool in_isError, Support::DiagState in_warningState);

        /// Under the lock: keeps in_makeException() when collecting, else gives the listener to
        /// in_forward. A null warning state means the exception's own.
        template <typename MakeException, typename Forward>
        void CollectOrForward(
            bool in_isError,
            const Support::DiagState* in_warningState,
            const MakeException& in_makeException,
            const Forward& in_forward);

        /// A posting that names a message key, as an error or a warning.
        template <typename... Posting>
        void PostKeyed(bool in_isError, const Posting&... in_posting);

        /// A posting of a finished text, as an error or a warning.
        template <typename State>
        void PostText(
            bool in_isError,
            State in_state,
            const Support::kelvo_wstring& in_text,
            std::int32_t in_rowNumber,
            std::int32_t in_columnNumber);

        Support::CriticalSection m_criticalSection;
        Support::IWarningListener* m_listener;
        std::vector<Collected> m_collected;
        bool m_isCollecting = false;
    };
}
