/*
 * Brackets an ODBC call with a start and an end event for the driver's event handler. A start
 * method fetches and stores the handler, and the destructor sends the end event to that stored
 * pointer, so one object serves one call.
 */
#include "ODBC/Task/EventHandlerHelper.h"

#include <cstdint>

#include "ODBC/Task/CallGuards.h"
#include "Support/Assertions.h"
#include "Support/ErrorException.h"
#include "tools/kelvo_trace.h"

namespace Kelvo::ODBC
{
    EventHandlerHelper::EventHandlerHelper(SQLUSMALLINT in_functionId) : m_functionId(in_functionId)
    {
    }

    EventHandlerHelper::~EventHandlerHelper()
    {
        // Null when no start was reported or the driver gave no handler.
        if (nullptr == m_handler)
        {
            return;
        }
        try
        {
            // The id travels as the pointer's value, not as an address: function id 13 arrives as
            // pointer value 13 and must not be dereferenced.
            m_handler(EVENT_FUNCTION_END, reinterpret_cast<void*>(static_cast<std::uintptr_t>(m_functionId)));
        }
        catch (...)
        {
            // A destructor: the handler's failure is logged, never thrown.
            try
            {
                KELVO_LOG_CURRENT_EXCEPTION(GetDriverLogOrNull(), "Kelvo::ODBC", "EventHandlerHelper");
            }
            catch (...)
            {
                // A failing log must not replace what the caller is doing; the trace keeps it.
                KELVO_TRACE(1, "Exception thrown during %s", "EXCEPTION_LOG_SWALLOW_EXCEPTIONS.");
            }
        }
    }

    void EventHandlerHelper::Start(int in_event, void* in_context)
    {
        // Stored before the call, so a start event whose handler throws is still followed by the
        // end event.
        m_handler = DriverSingleton::GetInstanceUnlocked()->GetEventHandler();
        if (nullptr != m_handler)
        {
            m_handler(in_event, in_context);
        }
    }

    void EventHandlerHelper::StartEnvironmentFunction(DSI::IEnvironment* in_environment)
    {
        KELVO_ASSERT_MSG(nullptr != in_environment, "%s", "in_environment");
        Start(EVENT_ENVIRONMENT_FUNCTION, in_environment);
    }

    void EventHandlerHelper::StartConnectionFunction(DSI::IConnection* in_connection)
    {
        KELVO_ASSERT_MSG(nullptr != in_connection, "%s", "in_connection");
        Start(EVENT_CONNECTION_FUNCTION, in_connection);
    }

    void EventHandlerHelper::StartStatementFunction(DSI::IStatement* in_statement)
    {
        KELVO_ASSERT_MSG(nullptr != in_statement, "%s", "in_statement");
        Start(EVENT_STATEMENT_FUNCTION, in_statement);
    }
}
