/*
 * Keeps a set of listeners under the lock of an application-allocated descriptor, a lock built
 * before the base class that receives it, and has the destructor tell whoever is still registered
 * that the descriptor is going.
 */
#include "ODBC/Descriptor/ExplicitAppDescriptor.h"

#include "DSI/DSIMessageSource.h"
#include "ODBC/Attributes/IConnectionContext.h"

namespace Kelvo::ODBC
{
    ExplicitAppDescriptor::ExplicitAppDescriptor(
        Support::SharedPtr<DSI::DSIMessageSource> in_messageSource,
        Support::ILogger* in_log,
        IConnectionContext& in_connection)
        : AppDescriptor(std::move(in_messageSource), in_log, true, m_ownLock, in_connection, SQL_DESC_ALLOC_USER)
    {
    }

    std::unique_ptr<ExplicitAppDescriptor> ExplicitAppDescriptor::Create(IConnectionContext& in_connection)
    {
        return std::make_unique<ExplicitAppDescriptor>(
            in_connection.GetDiagManager().GetMessageSource(), in_connection.GetLog(), in_connection);
    }

    ExplicitAppDescriptor::~ExplicitAppDescriptor()
    {
        std::set<IDescriptorListener*> listeners;
        {
            Support::CriticalSectionLock lock(GetLock());
            // The notifications run on a copy and without the lock, so a listener that unregisters
            // itself while being told neither upsets the loop nor has to wait for the lock.
            listeners = m_listeners;
        }
        for (IDescriptorListener* const listener : listeners)
        {
            listener->OnDescriptorDeleted(*this);
        }
    }

    void ExplicitAppDescriptor::RegisterListener(IDescriptorListener& in_listener)
    {
        Support::CriticalSectionLock lock(GetLock());
        m_listeners.insert(&in_listener);
    }

    void ExplicitAppDescriptor::UnregisterListener(IDescriptorListener& in_listener)
    {
        Support::CriticalSectionLock lock(GetLock());
        m_listeners.erase(&in_listener);
    }
}
