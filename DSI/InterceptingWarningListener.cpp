#include "DSI/InterceptingWarningListener.h"

#include <utility>

#include "DSI/IWarningSource.h"
#include "Support/Assertions.h"

namespace Kelvo::DSI
{
    using Support::CriticalSectionLock;
    using Support::ErrorException;
    using Support::IWarningListener;
    using Support::kelvo_string;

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

    void InterceptingWarningListener::Post(const Support::WarningPosting& in_posting)
    {
        CriticalSectionLock lock(m_lock);
        // Errors are held back while attached; warnings always pass on.
        if (in_posting.IsError() && (nullptr != m_wrapped))
        {
            m_pending.push_back(in_posting.MakeException(0));
            return;
        }
        in_posting.PostTo(Target());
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
