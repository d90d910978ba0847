#include "SQLEngine/Executor/ETree/Value/ETConvertWarningCollector.h"


#include "Support/LocalizableString.h"

namespace Kelvo::SQLEngine
{
    using Support::CriticalSectionLock;
    using Support::DiagState;
    using Support::ErrorException;
    using Support::kelvo_wstring;
    using Support::LocalizableString;
    using Support::SQLState;

    namespace
    {
        // A null warning state means the exception's own.
        DiagState StateOr(const DiagState* in_state, const ErrorException& in_exception)
        {
            return (nullptr != in_state) ? *in_state : in_exception.GetDiagState();
        }

        /// The component that finished texts are reported with.
        constexpr std::int32_t TEXT_COMPONENT = -1;
    }

    ETConvertWarningCollector::ETConvertWarningCollector(Support::IWarningListener* in_listener) :
        m_listener(in_listener)
    {
    }

    ETConvertWarningCollector::~ETConvertWarningCollector() = default;

    void ETConvertWarningCollector::SetCollecting(bool in_isCollecting)
    {
        CriticalSectionLock lock(m_criticalSection);
        m_isCollecting = in_isCollecting;
    }

    void ETConvertWarningCollector::Clear()
    {
        CriticalSectionLock lock(m_criticalSection);
        m_collected.clear();
    }

    std::size_t ETConvertWarningCollector::GetCollectedCount()
    {
        CriticalSectionLock lock(m_criticalSection);
        return m_collected.size();
    }

    void ETConvertWarningCollector::Replay()
    {
        CriticalSectionLock lock(m_criticalSection);
        if (nullptr == m_listener)
        {
            return;
        }
        for (const Collected& collected : m_collected)
        {
            if (collected.m_isError)
            {
                m_listener->PostError(collected.m_exception);
            }
            else
            {
                m_listener->PostWarning(collected.m_exception, collected.m_warningState);
            }
        }
    }

    bool ETConvertWarningCollector::Collect(const ErrorException& in_exception, bool in_isError, DiagState in_warningState)
    {
        if (!m_isCollecting)
        {
            return false;
        }
        m_collected.push_back(Collected{in_exception, in_isError, in_warningState});
        return true;
    }

    const Support::kelvo_string& ETConvertWarningCollector::GetLocale() const
    {
        static const Support::kelvo_string noLocale;
        return (nullptr == m_listener) ? noLocale : m_listener->GetLocale();
    }

    void ETConvertWarningCollector::SetLocale(const Support::kelvo_string& in_locale)
    {
        if (nullptr != m_listener)
        {
            m_listener->SetLocale(in_locale);
        }
    }

    // Every posting comes here: under the lock, the exception the listener would have made is
    // kept while collecting; otherwise the posting goes on to the listener as it came.
    template <typename MakeException, typename Forward>
    void ETConvertWarningCollector::CollectOrForward(
        bool in_isError,
        const DiagState* in_warningState,
        const MakeException& in_makeException,
        const Forward& in_forward)
    {
        CriticalSectionLock lock(m_criticalSection);
        if (m_isCollecting)
        {
            const ErrorException collectedException = in_makeException();
            Collect(collectedException, in_isError, StateOr(in_warningState, collectedException));
        }
        else if (nullptr != m_listener)
        {
            in_forward(*m_listener);
        }
    }

    // The forms naming a message key: an error and a warning differ only in what they are
    // posted as.
    template <typename... Posting>
    void ETConvertWarningCollector::PostKeyed(bool in_isError, const Posting&... in_posting)
    {
        CollectOrForward(
            in_isError,
            nullptr,
            [&] { return ErrorException(in_posting...); },
            [&](Support::IWarningListener& io_listener) {
                if (in_isError)
                {
                    io_listener.PostError(in_posting...);
                }
                else
                {
                    io_listener.PostWarning(in_posting...);
                }
            });
    }

    // The finished-text forms, likewise.
    template <typename State>
    void ETConvertWarningCollector::PostText(
        bool in_isError,
        State in_state,
        const kelvo_wstring& in_text,
        std::int32_t in_rowNumber,
        std::int32_t in_columnNumber)
    {
        CollectOrForward(
            in_isError,
            nullptr,
            [&] {
                return ErrorException(
                    in_state, Support::PREFORMATTED_MESSAGE, TEXT_COMPONENT, in_text, in_rowNumber, in_columnNumber);
            },
            [&](Support::IWarningListener& io_listener) {
                if (in_isError)
                {
                    io_listener.PostErrorText(in_state, in_text, in_rowNumber, in_columnNumber);
                }
                else
                {
                    io_listener.PostWarningText(in_state, in_text, in_rowNumber, in_columnNumber);
                }
            });
    }

    void ETConvertWarningCollector::PostError(const ErrorException& in_error)
    {
        CollectOrForward(
            true, nullptr, [&] { return in_error; },
            [&](Support::IWarningListener& io_listener) { io_listener.PostError(in_error); });
    }

    void ETConvertWarningCollector::PostError(
        SQLState in_customState,
        std::int32_t in_componentId,
        const kelvo_wstring& in_messageKey,
        std::int32_t in_rowNumber,
        std::int32_t in_columnNumber)
    {
        PostKeyed(true, in_customState, in_componentId, in_messageKey, in_rowNumber, in_columnNumber);
    }

    void ETConvertWarningCollector::PostError(
        SQLState in_customState,
        std::int32_t in_componentId,
        const kelvo_wstring& in_messageKey,
        const std::vector<LocalizableString>& in_messageParams,
        std::int32_t in_rowNumber,
        std::int32_t in_columnNumber)
    {
        PostKeyed(true, in_customState, in_componentId, in_messageKey, in_messageParams, in_rowNumber, in_columnNumber);
    }

    void ETConvertWarningCollector::PostError(
        DiagState in_diagState,
        std::int32_t in_componentId,
        const kelvo_wstring& in_messageKey,
        std::int32_t in_rowNumber,
        std::int32_t in_columnNumber)
    {
        PostKeyed(true, in_diagState, in_componentId, in_messageKey, in_rowNumber, in_columnNumber);
    }

    void ETConvertWarningCollector::PostError(
        DiagState in_diagState,
        std::int32_t in_componentId,
        const kelvo_wstring& in_messageKey,
        const std::vector<LocalizableString>& in_messageParams,
        std::int32_t in_rowNumber,
        std::int32_t in_columnNumber)
    {
        PostKeyed(true, in_diagState, in_componentId, in_messageKey, in_messageParams, in_rowNumber, in_columnNumber);
    }

    void ETConvertWarningCollector::PostErrorText(
        SQLState in_customState,
        const kelvo_wstring& in_text,
        std::int32_t in_rowNumber,
        std::int32_t in_columnNumber)
    {
        PostText(true, in_customState, in_text, in_rowNumber, in_columnNumber);
    }

    void ETConvertWarningCollector::PostErrorText(
        DiagState in_diagState,
        const kelvo_wstring& in_text,
        std::int32_t in_rowNumber,
        std::int32_t in_columnNumber)
    {
        PostText(true, in_diagState, in_text, in_rowNumber, in_columnNumber);
    }

    void ETConvertWarningCollector::PostWarning(const ErrorException& in_warning, DiagState in_diagState)
    {
        CollectOrForward(
            false, &in_diagState, [&] { return in_warning; },
            [&](Support::IWarningListener& io_listener) { io_listener.PostWarning(in_warning, in_diagState); });
    }

    void ETConvertWarningCollector::PostWarningText(
        DiagState in_diagState,
        const kelvo_wstring& in_text,
        std::int32_t in_rowNumber,
        std::int32_t in_columnNumber)
    {
        PostText(false, in_diagState, in_text, in_rowNumber, in_columnNumber);
    }

    void ETConvertWarningCollector::PostWarningText(
        SQLState in_customState,
        const kelvo_wstring& in_text,
        std::int32_t in_rowNumber,
        std::int32_t in_columnNumber)
    {
        PostText(false, in_customState, in_text, in_rowNumber, in_columnNumber);
    }

    void ETConvertWarningCollector::PostWarning(
        SQLState in_customState,
        std::int32_t in_componentId,
        const kelvo_wstring& in_messageKey,
        std::int32_t in_rowNumber,
        std::int32_t in_columnNumber)
    {
        PostKeyed(false, in_customState, in_componentId, in_messageKey, in_rowNumber, in_columnNumber);
    }

    void ETConvertWarningCollector::PostWarning(
        SQLState in_customState,
        std::int32_t in_componentId,
        const kelvo_wstring& in_messageKey,
        const std::vector<LocalizableString>& in_messageParams,
        std::int32_t in_rowNumber,
        std::int32_t in_columnNumber)
    {
        PostKeyed(false, in_customState, in_componentId, in_messageKey, in_messageParams, in_rowNumber, in_columnNumber);
    }

    void ETConvertWarningCollector::PostWarning(
        DiagState in_diagState,
        std::int32_t in_componentId,
        const kelvo_wstring& in_messageKey,
        const std::vector<LocalizableString>& in_messageParams,
        std::int32_t in_rowNumber,
        std::int32_t in_columnNumber)
    {
        PostKeyed(false, in_diagState, in_componentId, in_messageKey, in_messageParams, in_rowNumber, in_columnNumber);
    }

    void ETConvertWarningCollector::PostWarning(const ErrorException& in_warning)
    {
        CollectOrForward(
            false, nullptr, [&] { return in_warning; },
            [&](Support::IWarningListener& io_listener) { io_listener.PostWarning(in_warning); });
    }

    void ETConvertWarningCollector::PostWarning(
        DiagState in_diagState,
        std::int32_t in_componentId,
        const kelvo_wstring& in_messageKey,
        std::int32_t in_rowNumber,
        std::int32_t in_columnNumber)
    {
        PostKeyed(false, in_diagState, in_componentId, in_messageKey, in_rowNumber, in_columnNumber);
    }
}
