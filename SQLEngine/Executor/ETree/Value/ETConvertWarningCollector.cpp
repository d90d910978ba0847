/*
 * Stands between a conversion and the real warning listener. Post either forwards a posting at
 * once or, while collecting, keeps it as an exception with its kind and warning state. Replay then
 * sends the kept ones to the listener in the order they arrived and leaves the list as it is, so
 * the same set can be posted repeatedly until Clear. One lock guards the mode and the list.
 */
#include "SQLEngine/Executor/ETree/Value/ETConvertWarningCollector.h"

namespace Kelvo::SQLEngine
{
    using Support::CriticalSectionLock;
    using Support::DiagState;
    using Support::ErrorException;

    namespace
    {
        /// The component that finished texts are reported with.
        constexpr std::int32_t TEXT_COMPONENT = -1;
    }

    ETConvertWarningCollector::ETConvertWarningCollector(Support::IWarningListener* in_listener) :
        m_listener(in_listener)
    {
    }

    ETConvertWarningCollector::~ETConvertWarningCollector() = default;

    // Switching the mode leaves entries already collected in place; only Clear removes them.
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
        // Held while the listener is called, so that no other thread can change the list during
        // the walk.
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

    // Takes no lock itself: the caller must hold m_criticalSection, as Post does. False means
    // nothing was kept because collecting is off.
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
        // The method returns a reference, so without a listener it needs an empty string that
        // outlives the call.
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
    void ETConvertWarningCollector::Post(const Support::WarningPosting& in_posting)
    {
        CriticalSectionLock lock(m_criticalSection);
        if (m_isCollecting)
        {
            const ErrorException collectedException = in_posting.MakeException(TEXT_COMPONENT);
            Collect(collectedException, in_posting.IsError(), in_posting.WarningState(collectedException));
        }
        else if (nullptr != m_listener)
        {
            // With collecting off and no listener, the posting is dropped.
            in_posting.PostTo(*m_listener);
        }
    }
}
