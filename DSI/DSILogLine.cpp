/*
 * Holds what the DSI loggers share: turning an exception into text, localized when a driver is
 * installed, and matching a record's namespace against a logger's filter.
 */
#include "DSI/DSILogLine.h"

#include <cstring>

#include "DSI/DSIDriverSingleton.h"
#include "DSI/DSIMessageSource.h"
#include "DSI/IDriver.h"
#include "Support/Assertions.h"
#include "Support/ErrorException.h"
#include "Support/SharedPtr.h"

namespace Kelvo::DSI
{
    Support::kelvo_wstring ExceptionLogText(const Support::ErrorException& in_exception, const kelvo_string& in_locale)
    {
        IDriver* const driver = DSIDriverSingleton::GetDSIDriver();
        if (nullptr == driver)
        {
            return in_exception.GetMessageText();
        }
        const Support::SharedPtr<DSIMessageSource> msgSource = driver->GetMessageSource();
        KELVO_ASSERT(msgSource);
        return in_exception.GetLocalizedMessage(msgSource.Get(), in_locale);
    }

    bool NamespaceBeginsWith(const char* in_namespace, const kelvo_string& in_loggerNamespace)
    {
        if (in_loggerNamespace.empty())
        {
            return true;
        }
        // Compares only the filter's length, without regard to name boundaries: "Kelvo::SQL"
        // admits "Kelvo::SQLEngine", while a record namespace shorter than the filter fails at its
        // terminator.
        return (nullptr != in_namespace) &&
               (0 == std::strncmp(in_namespace, in_loggerNamespace.c_str(), in_loggerNamespace.size()));
    }
}
