#pragma once

#include <sql.h>

#include <memory>

#include "ODBC/Driver/ObjectWithHandle.h"
#include "Support/kelvo_wstring.h"

namespace Kelvo::DSI
{
    class IConnection;
}

namespace Kelvo::Support
{
    class ICredentials;
}

namespace Kelvo::ODBC
{
    class DiagManager;
    class Environment;

    /// What an environment, and the export layer's frame, need of the connections made on
    /// it: the connection object implements it.
    class IEnvironmentConnection : public ObjectWithHandle
    {
    public:
        ~IEnvironmentConnection() override = default;

        /// The environment the connection was allocated on.
        virtual Environment& GetEnvironment() = 0;

        virtual DiagManager& GetDiagManager() = 0;

        /// True while a transaction is open on the connection.
        virtual bool IsInTransaction() = 0;

        /// Ends the open transaction (SQL_COMMIT or SQL_ROLLBACK) for an SQLEndTran on the
        /// environment; failures are posted on in_diagnostics.
        virtual SQLRETURN EndTransaction(SQLSMALLINT in_completionType, DiagManager& in_diagnostics) = 0;

        /// An SQLGetInfo string value (SQL_MULTIPLE_ACTIVE_TXN, say).
        virtual Support::kelvo_wstring GetInfoString(SQLUSMALLINT in_infoType) = 0;

        /// SQL_TXN_CAPABLE is not SQL_TC_NONE.
        virtual bool IsTransactionCapable() = 0;
    };

    /// Makes the connection object of a new DSI connection (with the credentials of
    /// integrated security, when there are any); the connection layer installs it.
    using ConnectionFactory = std::unique_ptr<IEnvironmentConnection> (*)(
        Environment& in_environment,
        std::unique_ptr<DSI::IConnection> in_dsiConnection,
        std::unique_ptr<Support::ICredentials> in_credentials);
}
