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

// Each posting: under the lock, keep the exception the listener would make, or pass the call on.
#define ET_COLLECT_OR_FORWARD(in_exception, in_isError, in_warningState, in_forward)                 \
    do                                                                                               \
    {                                                                                                \
        CriticalSectionLock lock(m_criticalSection);                                                 \
        if (m_isCollecting)                                                                          \
        {                                                                                            \
            const ErrorException collectedException = (in_exception);                                \
            Collect(collectedException, (in_isError), StateOr(in_warningState, collectedException)); \
        }                                                                                            \
        else if (nullptr != m_listener)                                                              \
        {                                                                                            \
            m_listener->in_forward;                                                                  \
        }                                                                                            \
    } while (0)

    void ETConvertWarningCollector::PostError(const ErrorException& in_error)
    {
        ET_COLLECT_OR_FORWARD(in_error, true, nullptr, PostError(in_error));
    }

    void ETConvertWarningCollector::PostError(
        SQLState in_customState,
        std::int32_t in_componentId,
        const kelvo_wstring& in_messageKey,
        std::int32_t in_rowNumber,
        std::int32_t in_columnNumber)
    {
        ET_COLLECT_OR_FORWARD(
            ErrorException(in_customState, in_componentId, in_messageKey, in_rowNumber, in_columnNumber),
            true,
            nullptr,
            PostError(in_customState, in_componentId, in_messageKey, in_rowNumber, in_columnNumber));
    }

    void ETConvertWarningCollector::PostError(
        SQLState in_customState,
        std::int32_t in_componentId,
        const kelvo_wstring& in_messageKey,
        const std::vector<LocalizableString>& in_messageParams,
        std::int32_t in_rowNumber,
        std::int32_t in_columnNumber)
    {
        ET_COLLECT_OR_FORWARD(
            ErrorException(in_customState, in_componentId, in_messageKey, in_messageParams, in_rowNumber, in_columnNumber),
            true,
            nullptr,
            PostError(in_customState, in_componentId, in_messageKey, in_messageParams, in_rowNumber, in_columnNumber));
    }

    void ETConvertWarningCollector::PostError(
        DiagState in_diagState,
        std::int32_t in_componentId,
        const kelvo_wstring& in_messageKey,
        std::int32_t in_rowNumber,
        std::int32_t in_columnNumber)
    {
        ET_COLLECT_OR_FORWARD(
            ErrorException(in_diagState, in_componentId, in_messageKey, in_rowNumber, in_columnNumber),
            true,
            nullptr,
            PostError(in_diagState, in_componentId, in_messageKey, in_rowNumber, in_columnNumber));
    }

    void ETConvertWarningCollector::PostError(
        DiagState in_diagState,
        std::int32_t in_componentId,
        const kelvo_wstring& in_messageKey,
        const std::vector<LocalizableString>& in_messageParams,
        std::int32_t in_rowNumber,
        std::int32_t in_columnNumber)
    {
        ET_COLLECT_OR_FORWARD(
            ErrorException(in_diagState, in_componentId, in_messageKey, in_messageParams, in_rowNumber, in_columnNumber),
            true,
            nullptr,
            PostError(in_diagState, in_componentId, in_messageKey, in_messageParams, in_rowNumber, in_columnNumber));
    }

    void ETConvertWarningCollector::PostErrorText(
        SQLState in_customState,
        const kelvo_wstring& in_text,
        std::int32_t in_rowNumber,
        std::int32_t in_columnNumber)
    {
        ET_COLLECT_OR_FORWARD(
            ErrorException(in_customState, Support::PREFORMATTED_MESSAGE, TEXT_COMPONENT, in_text, in_rowNumber, in_columnNumber),
            true,
            nullptr,
            PostErrorText(in_customState, in_text, in_rowNumber, in_columnNumber));
    }

    void ETConvertWarningCollector::PostErrorText(
        DiagState in_diagState,
        const kelvo_wstring& in_text,
        std::int32_t in_rowNumber,
        std::int32_t in_columnNumber)
    {
        ET_COLLECT_OR_FORWARD(
            ErrorException(in_diagState, Support::PREFORMATTED_MESSAGE, TEXT_COMPONENT, in_text, in_rowNumber, in_columnNumber),
            true,
            nullptr,
            PostErrorText(in_diagState, in_text, in_rowNumber, in_columnNumber));
    }

    void ETConvertWarningCollector::PostWarning(const ErrorException& in_warning, DiagState in_diagState)
    {
        ET_COLLECT_OR_FORWARD(
            in_warning, false, &in_diagState, PostWarning(in_warning, in_diagState));
    }

    void ETConvertWarningCollector::PostWarningText(
        DiagState in_diagState,
        const kelvo_wstring& in_text,
        std::int32_t in_rowNumber,
        std::int32_t in_columnNumber)
    {
        ET_COLLECT_OR_FORWARD(
            ErrorException(in_diagState, Support::PREFORMATTED_MESSAGE, TEXT_COMPONENT, in_text, in_rowNumber, in_columnNumber),
            false,
            nullptr,
            PostWarningText(in_diagState, in_text, in_rowNumber, in_columnNumber));
    }

    void ETConvertWarningCollector::PostWarningText(
        SQLState in_customState,
        const kelvo_wstring& in_text,
        std::int32_t in_rowNumber,
        std::int32_t in_columnNumber)
    {
        ET_COLLECT_OR_FORWARD(
            ErrorException(in_customState, Support::PREFORMATTED_MESSAGE, TEXT_COMPONENT, in_text, in_rowNumber, in_columnNumber),
            false,
            nullptr,
            PostWarningText(in_customState, in_text, in_rowNumber, in_columnNumber));
    }

    void ETConvertWarningCollector::PostWarning(
        SQLState in_customState,
        std::int32_t in_componentId,
        const kelvo_wstring& in_messageKey,
        std::int32_t in_rowNumber,
        std::int32_t in_columnNumber)
    {
        ET_COLLECT_OR_FORWARD(
            ErrorException(in_customState, in_componentId, in_messageKey, in_rowNumber, in_columnNumber),
            false,
            nullptr,
            PostWarning(in_customState, in_componentId, in_messageKey, in_rowNumber, in_columnNumber));
    }

    void ETConvertWarningCollector::PostWarning(
        SQLState in_customState,
        std::int32_t in_componentId,
        const kelvo_wstring& in_messageKey,
        const std::vector<LocalizableString>& in_messageParams,
        std::int32_t in_rowNumber,
        std::int32_t in_columnNumber)
    {
        ET_COLLECT_OR_FORWARD(
            ErrorException(in_customState, in_componentId, in_messageKey, in_messageParams, in_rowNumber, in_columnNumber),
            false,
            nullptr,
            PostWarning(in_customState, in_componentId, in_messageKey, in_messageParams, in_rowNumber, in_columnNumber));
    }

    void ETConvertWarningCollector::PostWarning(
        DiagState in_diagState,
        std::int32_t in_componentId,
        const kelvo_wstring& in_messageKey,
        const std::vector<LocalizableString>& in_messageParams,
        std::int32_t in_rowNumber,
        std::int32_t in_columnNumber)
    {
        ET_COLLECT_OR_FORWARD(
            ErrorException(in_diagState, in_componentId, in_messageKey, in_messageParams, in_rowNumber, in_columnNumber),
            false,
            nullptr,
            PostWarning(in_diagState, in_componentId, in_messageKey, in_messageParams, in_rowNumber, in_columnNumber));
    }

    void ETConvertWarningCollector::PostWarning(const ErrorException& in_warning)
    {
        ET_COLLECT_OR_FORWARD(in_warning, false, nullptr, PostWarning(in_warning));
    }

    void ETConvertWarningCollector::PostWarning(
        DiagState in_diagState,
        std::int32_t in_componentId,
        const kelvo_wstring& in_messageKey,
        std::int32_t in_rowNumber,
        std::int32_t in_columnNumber)
    {
        ET_COLLECT_OR_FORWARD(
            ErrorException(in_diagState, in_componentId, in_messageKey, in_rowNumber, in_columnNumber),
            false,
            nullptr,
            PostWarning(in_diagState, in_componentId, in_messageKey, in_rowNumber, in_columnNumber));
    }

#undef ET_COLLECT_OR_FORWARD
}
