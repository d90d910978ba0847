#pragma once

#include "DSI/DSIMessageSource.h"

namespace Kelvo::Support
{
    class IWarningListener;
}

namespace Kelvo::DSI
{
    /// The first operations of every DSI handle object (environment, connection,
    /// statement): where its message texts come from and who receives its warnings.
    class IWarningSource
    {
    public:
        virtual ~IWarningSource() = default;

        /// A new counted reference to the message source of the handle's driver.
        virtual Support::SharedPtr<DSIMessageSource> GetMessageSource() = 0;

        /// The registered listener, or null.
        virtual Support::IWarningListener* GetWarningListener() = 0;

        /// Stores the listener (not owned).
        virtual void RegisterWarningListener(Support::IWarningListener* in_listener) = 0;
    };
}
