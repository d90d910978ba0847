#include "ODBC/Environment/EnvironmentState.h"

#include "DSI/DSIDriverSingleton.h"
#include "DSI/IConnection.h"
#include "DSI/IDriver.h"
#include "DSI/IEnvironment.h"
#include "ODBC/Driver/Driver.h"
#include "ODBC/Environment/Environment.h"
#include "ODBC/Environment/EnvironmentAttributes.h"
#include "ODBC/ODBCDiagnostics/ODBCInternalException.h"
#include "Support/AttributeData.h"
#include "Support/KelvoLogging.h"
#include "Support/MessageComponents.h"
#include "Support/Security/ICredentialFactory.h"
#include "Support/Security/ICredentials.h"
#include "ODBC/MessageKeys.h"

namespace Kelvo::ODBC
{
    using Support::kelvo_wstring;

    namespace
    {
        /// DSI driver property: connections take the current user's credentials.
        constexpr std::int32_t DSI_DRIVER_INTEGRATED_SECURITY = 20;

        bool UsesIntegratedSecurity(DSI::IDriver& in_driver)
        {
            try
            {
                const Support::AttributeData* const value = in_driver.GetProperty(DSI_DRIVER_INTEGRATED_SECURITY);
                if (Support::ATTR_UINT32 == value->GetAttributeType())
                {
                    return 1 == value->GetUInt32Value();
                }
                return 1 == value->GetInt32Value();
            }
            catch (const Support::ErrorException&)
            {
                return false;
            }
        }
    }

    EnvironmentState::EnvironmentState(Environment& in_environment) : m_environment(in_environment)
    {
    }

    EnvironmentState::~EnvironmentState() = default;

    std::unique_ptr<IEnvironmentConnection> EnvironmentState::MakeConnection(Environment& in_environment, SQLSMALLINT in_handleType)
    {
        if (SQL_HANDLE_DBC != in_handleType)
        {
            throw ODBCInternalException(kelvo_wstring(MessageKeys::AllocNonConnInEnv));
        }
        const ConnectionFactory factory = Environment::GetConnectionFactory();
        if (nullptr == factory)
        {
            throw ErrorExceptionForMissingConnections();
        }
        DSI::IEnvironment& dsiEnvironment = in_environment.GetDSIEnvironment();
        std::unique_ptr<Support::ICredentials> credentials;
        std::unique_ptr<DSI::IConnection> dsiConnection;
        if (UsesIntegratedSecurity(*dsiEnvironment.GetParentDriver()))
        {
            std::unique_ptr<Support::ICredentialFactory> credentialFactory =
                dsiEnvironment.GetParentDriver()->CreateCredentialFactory();
            if (credentialFactory)
            {
                credentials = credentialFactory->GetLocalCredentials();
            }
        }
        dsiConnection = credentials ? dsiEnvironment.CreateConnection(credentials.get()) : dsiEnvironment.CreateConnection();

        return factory(in_environment, std::move(dsiConnection), std::move(credentials));
    }

    void EnvironmentState::AdoptConnection(std::unique_ptr<IEnvironmentConnection> in_connection, SQLHANDLE* out_handle)
    {
        IEnvironmentConnection* const created = in_connection.get();
        m_environment.AddConnection(std::move(in_connection));
        try
        {
            *out_handle = DriverSingleton::GetInstanceUnlocked()->RegisterConnection(created);
        }
        catch (...)
        {
            m_environment.RemoveConnection(created);
            throw;
        }
    }

    Support::ErrorException EnvironmentState::ErrorExceptionForMissingConnections()
    {
        return Support::ErrorException(
            Support::DIAG_OPTL_FEAT_NOT_IMPLD, Support::ODBC_ERROR, kelvo_wstring(MessageKeys::FeatureNotImplemented));
    }

    // Without connections ----------------------------------------------------------------------

    EnvironmentState::Result EnvironmentState1Allocated::SQLAllocHandle(
        std::unique_ptr<IEnvironmentConnection> in_connection,
        SQLHANDLE* out_handle)
    {
        AdoptConnection(std::move(in_connection), out_handle);
        Result result;
        try
        {
            result.m_next = std::make_unique<EnvironmentState2Connection>(m_environment);
        }
        catch (...)
        {
            Driver* const driver = DriverSingleton::GetInstanceUnlocked();
            IEnvironmentConnection* const connection = driver->GetConnection<IEnvironmentConnection>(*out_handle);
            driver->UnregisterConnection(*out_handle);
            m_environment.RemoveConnection(connection);
            *out_handle = nullptr;
            throw;
        }
        return result;
    }

    EnvironmentState::Result EnvironmentState1Allocated::SQLEndTran(SQLSMALLINT /* in_completionType */)
    {
        return Result{SQL_ERROR, nullptr};
    }

    EnvironmentState::Result EnvironmentState1Allocated::SQLFreeHandle(SQLSMALLINT, SQLHANDLE)
    {
        throw ODBCInternalException(kelvo_wstring(MessageKeys::InvalidFreeHandleOperationInEnvAllocState));
    }

    EnvironmentState::Result EnvironmentState1Allocated::SQLSetEnvAttr(
        SQLINTEGER in_attribute,
        SQLPOINTER in_value,
        SQLINTEGER in_length)
    {
        m_environment.GetAttributes().SetAttribute(in_attribute, in_value, in_length);
        return Result{};
    }

    // With connections -------------------------------------------------------------------------

    EnvironmentState::Result EnvironmentState2Connection::SQLAllocHandle(
        std::unique_ptr<IEnvironmentConnection> in_connection,
        SQLHANDLE* out_handle)
    {
        AdoptConnection(std::move(in_connection), out_handle);
        return Result{};
    }

    EnvironmentState::Result EnvironmentState2Connection::SQLEndTran(SQLSMALLINT in_completionType)
    {
        if ((SQL_COMMIT != in_completionType) && (SQL_ROLLBACK != in_completionType))
        {
            throw Support::ErrorException(
                Support::DIAG_INVALID_TRANSACTION_OPCODE, Support::ODBC_ERROR, kelvo_wstring(MessageKeys::InvalidTransType));
        }
        // A failure that escapes the connections (each posts its own) goes to the environment's
        // call frame, which logs it and posts it with its text; the state stays as it is.
        return Result{m_environment.EndTransactions(in_completionType), nullptr};
    }

    EnvironmentState::Result EnvironmentState2Connection::SQLFreeHandle(SQLSMALLINT /* in_handleType */, SQLHANDLE in_handle)
    {
        Driver* const driver = DriverSingleton::GetInstanceUnlocked();
        IEnvironmentConnection* const connection = driver->GetConnection<IEnvironmentConnection>(in_handle);
        if (nullptr == connection)
        {
            throw ODBCInternalException(kelvo_wstring(MessageKeys::InvalidConn));
        }
        m_environment.RemoveConnection(connection);
        driver->UnregisterConnection(in_handle);
        Result result;
        if (0 == m_environment.GetConnectionCount())
        {
            result.m_next = std::make_unique<EnvironmentState1Allocated>(m_environment);
        }
        return result;
    }

    EnvironmentState::Result EnvironmentState2Connection::SQLSetEnvAttr(SQLINTEGER, SQLPOINTER, SQLINTEGER)
    {
        throw Support::ErrorException(Support::DIAG_FUNC_SQNCE_ERR, Support::ODBC_ERROR, kelvo_wstring(MessageKeys::FuncSeqErr));
    }
}
