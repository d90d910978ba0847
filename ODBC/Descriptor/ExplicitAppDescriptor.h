#pragma once

#include <memory>
#include <set>

#include "ODBC/Descriptor/AppDescriptor.h"
#include "Support/PlatformAbstraction/Threading/CriticalSection.h"

namespace Kelvo::ODBC
{
    /// Holds the lock of an application-allocated descriptor, made before the descriptor
    /// that uses it.
    class ExplicitAppDescriptorLock
    {
    protected:
        Support::CriticalSection m_ownLock;
    };

    /// A descriptor the application allocated on a connection; statements adopt it as
    /// their ARD or APD and listen for its end.
    class ExplicitAppDescriptor : private ExplicitAppDescriptorLock, public AppDescriptor
    {
    public:
        ExplicitAppDescriptor(
            Support::SharedPtr<DSI::DSIMessageSource> in_messageSource,
            Support::ILogger* in_log,
            IConnectionContext& in_connection);

        /// A descriptor for SQLAllocHandle(SQL_HANDLE_DESC) on the connection, with the
        /// connection's messages and log.
        static std::unique_ptr<ExplicitAppDescriptor> Create(IConnectionContext& in_connection);

        /// Tells every statement using it, then goes.
        ~ExplicitAppDescriptor() override;

        bool IsUserAllocated() const override
        {
            return true;
        }

        void RegisterListener(IDescriptorListener& in_listener) override;
        void UnregisterListener(IDescriptorListener& in_listener) override;

    private:
        std::set<IDescriptorListener*> m_listeners;
    };
}
