/*
 * Answers whether a connection's transaction requests are ignored by reading the flag of a
 * DSCommonConnection, found by a run-time cast.
 */
#include "shared-driversupport/Source/Core/DSODBCSemantics.h"

#include "shared-driversupport/Source/Core/DSCommonConnection.h"

namespace Kelvo::DriverSupport
{
    bool DSODBCSemantics::IsTransactionsIgnored(DSI::IConnection* in_connection)
    {
        // A null pointer casts to null, so a null connection gets the same false as one of another
        // type.
        auto* connection = dynamic_cast<DSCommonConnection*>(in_connection);
        return (nullptr != connection) && connection->GetIgnoreTransactions();
    }
}
