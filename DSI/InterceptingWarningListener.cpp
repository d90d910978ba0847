#include "DSI/InterceptingWarningListener.h"

#include <utility>

#include "DSI/IWarningSource.h"
#include "Support/Assertions.h"

namespace Kelvo::DSI
{
    using Support::CriticalSectionLock;
    using Support::DiagState;
    using Support::ErrorException;
    using Support::IWarningListener;
    using Support::kelvo_string;
    using Support::kelvo_wstring;
    using Support::LocalizableString;
    using Support::SQLState;

    InterceptingWarningListener::InterceptingWarningListener(IWarningSource* in_statement) :
        m_statement(in_statement),
        m_wrapped(nullptr)
    {
        KELVO_ASSERT(m_statement);
    }

    InterceptingWarningListener::~InterceptingWarningListener() = default;

    void InterceptingWarningListener::Attach()
    {
        CriticalSectionLock lock(m_lock);
        KELVO_ASSERT(!m_wrapped);
        IWarningListener* const current = m_statement->GetWarningListener();
        KELVO_ASSERT_MSG(current, "%s", "m_wrapped");
        KELVO_ASSERT(this != current);
        m_wrapped = current;
        m_statement->RegisterWarningListener(this);
    }

    void InterceptingWarningListener::Detach()
    {
        CriticalSectionLock lock(m_lock);
        KELVO_ASSERT(m_wrapped);
        // The statement gets its own listener back even when forwarding fails.
        IWarningListener* const wrapped = m_wrapped;
        try
        {
            ForwardPendingLocked();
        }
        catch (...)
        {
            m_statement->RegisterWarningListener(wrapped);
            m_wrapped = nullptr;
            throw;
        }
        m_statement->RegisterWarningListener(wrapped);
        m_wrapped = nullptr;
    }

    bool InterceptingWarningListener::IsAttached() const
    {
        CriticalSectionLock lock(m_lock);
        return nullptr != m_wrapped;
    }

    void InterceptingWarningListener::AddPending(const ErrorException& in_error)
    {
        CriticalSectionLock lock(m_lock);
        m_pending.push_back(in_error);
    }

    bool InterceptingWarningListener::HasPending() const
    {
        CriticalSectionLock lock(m_lock);
        return !m_pending.empty();
    }

    std::vector<ErrorException> InterceptingWarningListener::TakePending()
    {
        CriticalSectionLock lock(m_lock);
        std::vector<ErrorException> pending;
        pending.swap(m_pending);
        return pending;
    }

    void InterceptingWarningListener::ForwardPending()
    {
        CriticalSectionLock lock(m_lock);
        ForwardPendingLocked();
    }

    void InterceptingWarningListener::ForwardPendingLocked()
    {
        std::vector<ErrorException> pending;
        pending.swap(m_pending);
        IWarningListener& target = Target();
        for (auto it = pending.rbegin(); it != pending.rend(); ++it)
        {
            target.PostError(*it);
        }
    }

    template <typename MakeError, typename Forward>
    void InterceptingWarningListener::HoldBackOrForward(MakeError&& in_makeError, Forward&& in_forward)
    {
        CriticalSectionLock lock(m_lock);
        if (nullptr != m_wrapped)
        {
            m_pending.push_back(in_makeError());
            return;
        }
        in_forward(Target());
    }

    IWarningListener& InterceptingWarningListener::Target() const
    {
        if (nullptr != m_wrapped)
        {
            return *m_wrapped;
        }
        IWarningListener* const current = m_statement->GetWarningListener();
        KELVO_ASSERT(current);
        KELVO_ASSERT(this != current);
        return *current;
    }

    const kelvo_string& InterceptingWarningListener::GetLocale() const
    {
        CriticalSectionLock lock(m_lock);
        if (nullptr != m_wrapped)
        {
            return m_wrapped->GetLocale();
        }
        static const kelvo_string* const s_defaultLocale = new kelvo_string("en-US");
        return *s_defaultLocale;
    }

    // Errors: held back while attached -----------------------------------------------------

    void InterceptingWarningListener::PostError(const ErrorException& in_error)
    {
        HoldBackOrForward(
            [&] { return in_error; },
            [&](IWarningListener& io_target) { io_target.PostError(in_error); });
    }

    void InterceptingWarningListener::PostError(
        SQLState in_customState,
        std::int32_t in_componentId,
        const kelvo_wstring& in_messageKey,
        std::int32_t in_rowNumber,
        std::int32_t in_columnNumber)
    {
        HoldBackOrForward(
            [&] { return ErrorException(in_customState, in_componentId, in_messageKey, in_rowNumber, in_columnNumber); },
            [&](IWarningListener& io_target) { io_target.PostError(in_customState, in_componentId, in_messageKey, in_rowNumber, in_columnNumber); });
    }

    void InterceptingWarningListener::PostError(
        SQLState in_customState,
        std::int32_t in_componentId,
        const kelvo_wstring& in_messageKey,
        const std::vector<LocalizableString>& in_messageParams,
        std::int32_t in_rowNumber,
        std::int32_t in_columnNumber)
    {
        HoldBackOrForward(
            [&] { return ErrorException(in_customState, in_componentId, in_messageKey, in_messageParams, in_rowNumber, in_columnNumber); },
            [&](IWarningListener& io_target) { io_target.PostError(in_customState, in_componentId, in_messageKey, in_messageParams, in_rowNumber, in_columnNumber); });
    }

    void InterceptingWarningListener::PostError(
        DiagState in_diagState,
        std::int32_t in_componentId,
        const kelvo_wstring& in_messageKey,
        std::int32_t in_rowNumber,
        std::int32_t in_columnNumber)
    {
        HoldBackOrForward(
            [&] { return ErrorException(in_diagState, in_componentId, in_messageKey, in_rowNumber, in_columnNumber); },
            [&](IWarningListener& io_target) { io_target.PostError(in_diagState, in_componentId, in_messageKey, in_rowNumber, in_columnNumber); });
    }

    void InterceptingWarningListener::PostError(
        DiagState in_diagState,
        std::int32_t in_componentId,
        const kelvo_wstring& in_messageKey,
        const std::vector<LocalizableString>& in_messageParams,
        std::int32_t in_rowNumber,
        std::int32_t in_columnNumber)
    {
        HoldBackOrForward(
            [&] { return ErrorException(in_diagState, in_componentId, in_messageKey, in_messageParams, in_rowNumber, in_columnNumber); },
            [&](IWarningListener& io_target) { io_target.PostError(in_diagState, in_componentId, in_messageKey, in_messageParams, in_rowNumber, in_columnNumber); });
    }

    void InterceptingWarningListener::PostErrorText(
        SQLState in_customState,
        const kelvo_wstring& in_text,
        std::int32_t in_rowNumber,
        std::int32_t in_columnNumber)
    {
        HoldBackOrForward(
            [&] { return ErrorException(in_customState, Support::PREFORMATTED_MESSAGE, 0, in_text, in_rowNumber, in_columnNumber); },
            [&](IWarningListener& io_target) { io_target.PostErrorText(in_customState, in_text, in_rowNumber, in_columnNumber); });
    }

    void InterceptingWarningListener::PostErrorText(
        DiagState in_diagState,
        const kelvo_wstring& in_text,
        std::int32_t in_rowNumber,
        std::int32_t in_columnNumber)
    {
        HoldBackOrForward(
            [&] { return ErrorException(in_diagState, Support::PREFORMATTED_MESSAGE, 0, in_text, in_rowNumber, in_columnNumber); },
            [&](IWarningListener& io_target) { io_target.PostErrorText(in_diagState, in_text, in_rowNumber, in_columnNumber); });
    }

    // Warnings: always passed on -----------------------------------------------------------

    void InterceptingWarningListener::PostWarning(const ErrorException& in_warning, DiagState in_diagState)
    {
        CriticalSectionLock lock(m_lock);
        Target().PostWarning(in_warning, in_diagState);
    }

    void InterceptingWarningListener::PostWarningText(
        DiagState in_diagState,
        const kelvo_wstring& in_text,
        std::int32_t in_rowNumber,
        std::int32_t in_columnNumber)
    {
        CriticalSectionLock lock(m_lock);
        Target().PostWarningText(in_diagState, in_text, in_rowNumber, in_columnNumber);
    }

    void InterceptingWarningListener::PostWarningText(
        SQLState in_customState,
        const kelvo_wstring& in_text,
        std::int32_t in_rowNumber,
        std::int32_t in_columnNumber)
    {
        CriticalSectionLock lock(m_lock);
        Target().PostWarningText(in_customState, in_text, in_rowNumber, in_columnNumber);
    }

    void InterceptingWarningListener::PostWarning(
        SQLState in_customState,
        std::int32_t in_componentId,
        const kelvo_wstring& in_messageKey,
        std::int32_t in_rowNumber,
        std::int32_t in_columnNumber)
    {
        CriticalSectionLock lock(m_lock);
        Target().PostWarning(in_customState, in_componentId, in_messageKey, in_rowNumber, in_columnNumber);
    }

    void InterceptingWarningListener::PostWarning(
        SQLState in_customState,
        std::int32_t in_componentId,
        const kelvo_wstring& in_messageKey,
        const std::vector<LocalizableString>& in_messageParams,
        std::int32_t in_rowNumber,
        std::int32_t in_columnNumber)
    {
        CriticalSectionLock lock(m_lock);
        Target().PostWarning(in_customState, in_componentId, in_messageKey, in_messageParams, in_rowNumber, in_columnNumber);
    }

    void InterceptingWarningListener::PostWarning(
        DiagState in_diagState,
        std::int32_t in_componentId,
        const kelvo_wstring& in_messageKey,
        const std::vector<LocalizableString>& in_messageParams,
        std::int32_t in_rowNumber,
        std::int32_t in_columnNumber)
    {
        CriticalSectionLock lock(m_lock);
        Target().PostWarning(in_diagState, in_componentId, in_messageKey, in_messageParams, in_rowNumber, in_columnNumber);
    }

    void InterceptingWarningListener::PostWarning(const ErrorException& in_warning)
    {
        CriticalSectionLock lock(m_lock);
        Target().PostWarning(in_warning);
    }

    void InterceptingWarningListener::PostWarning(
        DiagState in_diagState,
        std::int32_t in_componentId,
        const kelvo_wstring& in_messageKey,
        std::int32_t in_rowNumber,
        std::int32_t in_columnNumber)
    {
        CriticalSectionLock lock(m_lock);
        Target().PostWarning(in_diagState, in_componentId, in_messageKey, in_rowNumber, in_columnNumber);
    }

    void InterceptingWarningListener::SetLocale(const kelvo_string& in_locale)
    {
        CriticalSectionLock lock(m_lock);
        if (nullptr == m_wrapped)
        {
            return;
        }
        const kelvo_string& current = m_wrapped->GetLocale();
        KELVO_ASSERT_MSG(
            current == in_locale,
            "Attempting to change statement WarningListener locale from \"%s\" to \"%s\" during "
            "IStatement::ExecuteBatch().",
            current.c_str(),
            in_locale.c_str());
    }
}
