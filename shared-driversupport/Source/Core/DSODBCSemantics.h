#pragma once

#include "DSI/ODBCSemantics.h"

namespace Kelvo::DriverSupport
{
    /// The ODBC semantics of the driver-support layer: the data-source interface's answers,
    /// except that a common connection's "IgnoreTransactions" setting decides whether its
    /// transaction requests are ignored.
    class DSODBCSemantics : public DSI::ODBCSemantics
    {
    public:
        /// The connection's ignore-transactions flag when it is a DSCommonConnection, else
        /// false.
        bool IsTransactionsIgnored(DSI::IConnection* in_connection) override;
    };
}
