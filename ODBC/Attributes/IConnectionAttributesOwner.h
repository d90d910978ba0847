#pragma once

#include <sql.h>

#include <cstdint>

#include "ODBC/Attributes/IConnectionContext.h"

namespace Kelvo::ODBC
{
    /// What a connection's attribute set needs of its connection; the connection object
    /// implements it.
    class IConnectionAttributesOwner : public IConnectionContext
    {
    public:
        /// An SQLGetInfo value read as an unsigned 32-bit number (SQL_ASYNC_MODE,
        /// SQL_ASYNC_DBC_FUNCTIONS).
        virtual std::uint32_t GetInfoValueUInt32(SQLUSMALLINT in_infoType) = 0;

        /// Whether the connection's own functions run asynchronously.
        virtual bool IsAsynchronous() = 0;

        /// Switches that mode; HYC00 "SetAsyncEnabNotSupported" when asynchronous execution
        /// is disabled driver-wide.
        virtual void SetExecutionModeAtomic(bool in_asynchronous) = 0;

        /// SQL_ATTR_ASYNC_ENABLE as the connection passes it to its statements.
        virtual bool GetAsyncEnableForStatements() = 0;

        /// Sets SQL_ATTR_ASYNC_ENABLE on every statement and keeps the state.
        virtual void SetAsyncEnableForStatements(bool in_enabled) = 0;

        virtual bool HasStatements() = 0;

        /// False while not connected, or suspended after a link failure.
        virtual bool IsConnectionAlive() = 0;
    };
}
