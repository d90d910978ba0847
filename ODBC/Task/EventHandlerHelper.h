#pragma once

#include <sql.h>

#include "ODBC/Driver/Driver.h"

namespace Kelvo::DSI
{
    class IConnection;
    class IEnvironment;
    class IStatement;
}

namespace Kelvo::ODBC
{
    /// Tells the DSI driver's event handler, when it gave one, that an ODBC function starts
    /// on a handle (events 2, 3 and 4 with the DSI environment, connection or statement)
    /// and, when the scope ends, that it ended (event 5 with the function id). A scope whose
    /// start was never reported (an invalid handle) reports nothing.
    class EventHandlerHelper
    {
    public:
        enum Event : int
        {
            EVENT_ENVIRONMENT_FUNCTION = 2,
            EVENT_CONNECTION_FUNCTION = 3,
            EVENT_STATEMENT_FUNCTION = 4,
            EVENT_FUNCTION_END = 5
        };

        /// The ODBC function id (SQL_API_...), the same for the ANSI and wide forms.
        explicit EventHandlerHelper(SQLUSMALLINT in_functionId);

        /// Reports the end; a throwing handler is logged and swallowed.
        ~EventHandlerHelper();

        EventHandlerHelper(const EventHandlerHelper&) = delete;
        EventHandlerHelper& operator=(const EventHandlerHelper&) = delete;

        void StartEnvironmentFunction(DSI::IEnvironment* in_environment);
        void StartConnectionFunction(DSI::IConnection* in_connection);
        void StartStatementFunction(DSI::IStatement* in_statement);

    private:
        void Start(int in_event, void* in_context);

        SQLUSMALLINT m_functionId;
        DriverEventHandler m_handler = nullptr;
    };
}
