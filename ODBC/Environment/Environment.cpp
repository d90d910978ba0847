/*
 * Carries out the ODBC calls on an environment handle and turns their outcomes, exceptions
 * included, into return codes. A call passes through Run or RunUnlocked, which clears the old
 * diagnostics and posts what is thrown; inside it the current state object does the work, and
 * Install switches to the state it hands back. Attribute reads skip the state object and go
 * straight to the attribute set. The connection list is guarded by m_lock and the open transaction
 * count by m_transactionLock, so connections can update the count without waiting for a running
 * environment call.
 */
#include "ODBC/Environment/Environment.h"

#include <algorithm>
#include <atomic>

#include "DSI/IDriver.h"
#include "DSI/IEnvironment.h"
#include "ODBC/Environment/EnvironmentAttributes.h"
#include "ODBC/Environment/EnvironmentState.h"
#include "ODBC/ODBCDiagnostics/ODBCInternalException.h"
#include "Support/AttributeData.h"
#include "Support/KelvoLogging.h"
#include "Support/LocalizableString.h"
#include "Support/MessageComponents.h"
#include "ODBC/MessageKeys.h"

namespace Kelvo::ODBC
{
    using Support::kelvo_wstring;

    namespace
    {
        constexpr const char* LOG_NAMESPACE = "Kelvo::ODBC";
        constexpr const char* LOG_CLASS = "Environment";

        /// DSI environment property set to 0 for every new environment.
        constexpr std::int32_t DSI_ENV_CLIENT_KIND = 4;

        // Shared by all environments of the process and atomic, so they can be swapped while
        // another thread reads them. The first overrides the second.
        std::atomic<ConnectionFactory> s_connectionFactory{nullptr};
        std::atomic<ConnectionFactory> s_defaultConnectionFactory{nullptr};

        /// SQL_SUCCESS becomes SQL_SUCCESS_WITH_INFO when the call posted a warning.
        SQLRETURN WithWarnings(SQLRETURN in_result, const DiagManager& in_diagnostics)
        {
            // Only plain success is raised; an error or SQL_NO_DATA passes through unchanged even
            // when a warning was posted.
            return ((SQL_SUCCESS == in_result) && in_diagnostics.HasWarning()) ? SQL_SUCCESS_WITH_INFO : in_result;
        }
    }

    // Members are built in declaration order, so m_dsiEnvironment is filled before the log and
    // message source are read from it; the parameter is already empty by then. The first state
    // gets a reference to an environment whose log and diagnostics are not built yet, so its
    // constructor must not use them.
    Environment::Environment(std::unique_ptr<DSI::IEnvironment> in_dsiEnvironment)
        : m_dsiEnvironment(std::move(in_dsiEnvironment)),
          m_state(std::make_unique<EnvironmentState1Allocated>(*this)),
          m_log(m_dsiEnvironment->GetLog()),
          m_diagManager(m_dsiEnvironment->GetMessageSource())
    {
        // Made in the body because it takes the address of the diagnostics manager and reads from
        // a finished environment.
        m_attributes = std::make_unique<EnvironmentAttributes>(*this);
    }

    Environment::~Environment()
    {
        // Connections go first, while the state, attributes, diagnostics and DSI environment they
        // may still refer to exist.
        m_connections.clear();
        m_state.reset();
        m_attributes.reset();
        // The DSI environment must not report to the area after it is gone.
        m_dsiEnvironment->RegisterWarningListener(nullptr);
    }

    ConnectionFactory Environment::SetConnectionFactory(ConnectionFactory in_factory)
    {
        // The exchange returns the old factory in one step, so a caller can put it back later.
        return s_connectionFactory.exchange(in_factory, std::memory_order_acq_rel);
    }

    ConnectionFactory Environment::GetConnectionFactory()
    {
        const ConnectionFactory installed = s_connectionFactory.load(std::memory_order_acquire);
        // Null comes back only when neither an installed nor a default factory is present.
        return (nullptr == installed) ? s_defaultConnectionFactory.load(std::memory_order_acquire) : installed;
    }

    void Environment::SetDefaultConnectionFactory(ConnectionFactory in_factory)
    {
        s_defaultConnectionFactory.store(in_factory, std::memory_order_release);
    }

    template <typename TCall>
    SQLRETURN Environment::Run(const char* in_function, bool in_allocation, TCall&& in_call)
    {
        // The lock covers in_call alone: the entrance line and the clearing come before it, and a
        // thrown exception releases it before the handlers log and post.
        return RunUnlocked(in_function, in_allocation, [&]() {
            Support::CriticalSectionLock lock(m_lock);
            return in_call();
        });
    }

    template <typename TCall>
    SQLRETURN Environment::RunUnlocked(const char* in_function, bool in_allocation, TCall&& in_call)
    {
        try
        {
            KELVO_LOG_FUNCTION_ENTRANCE(m_log, LOG_NAMESPACE, LOG_CLASS);
        }
        catch (...)
        {
            // A failing log must not replace what the caller is doing; the trace keeps it.
            KELVO_TRACE(1, "Exception thrown during %s", "TRACE_LOG");
        }
        // Cleared before the call, so a warning found afterwards comes from this call and not from
        // an earlier one.
        m_diagManager.Clear();
        try
        {
            return in_call();
        }
        catch (const NoDataException&)
        {
            // An outcome rather than a failure: nothing is logged or posted. This handler must
            // stand before the catch-all, which would otherwise turn it into SQL_ERROR.
            return SQL_NO_DATA;
        }
        catch (...)
        {
            // A failing log must not stop the caller; what failed is logged instead.
            try
            {
                Support::LogCurrentException(m_log, __FILE__, LOG_NAMESPACE, LOG_CLASS, in_function, __LINE__);
            }
            catch (...)
            {
                // A failing log must not replace what the caller is doing; the trace keeps it.
                KELVO_TRACE(1, "Exception thrown during %s", "ERROR_LOG");
            }
            // When the logging handler above ends, the current exception is again the one from
            // in_call, so this block still reports the original failure. It must stay inside the
            // outer handler, where that exception is current.
            try
            {
                if (in_allocation)
                {
                    // Every failure of an allocation is reported as a general error that
                    // carries the cause's text.
                    kelvo_wstring message;
                    Support::GetCurrentExceptionMessageInto(
                        message, m_diagManager.GetMessageSource().Get(), m_diagManager.GetLocale());
                    m_diagManager.PostError(
                        Support::DIAG_GENERAL_ERROR, Support::ODBC_ERROR, kelvo_wstring(MessageKeys::GenErr1),
                        {Support::LocalizableString(message)}, -1, -1);
                }
                else
                {
                    m_diagManager.PostCurrentException();
                }
            }
            catch (...)
            {
                // The call still ends with SQL_ERROR; only its record is lost (traced).
                KELVO_TRACE(1, "Exception thrown during %s", "posting an environment error");
            }
            return SQL_ERROR;
        }
    }

    SQLRETURN Environment::Install(EnvironmentState::Result in_result)
    {
        if (in_result.m_next)
        {
            // The old state is destroyed here, after its method has returned. A state hands its
            // successor back instead of installing it, since it would otherwise be deleted while
            // still running.
            m_state = std::move(in_result.m_next);
        }
        return in_result.m_result;
    }

    SQLRETURN Environment::SQLAllocHandle(SQLSMALLINT in_handleType, SQLHANDLE /* in_inputHandle */, SQLHANDLE* out_handle)
    {
        return RunUnlocked("SQLAllocHandle", true, [&]() {
            // Made before the lock, which the other connections' allocations and frees and
            // the driver manager's attribute reads (at every connect) wait for.
            std::unique_ptr<IEnvironmentConnection> made = EnvironmentState::MakeConnection(*this, in_handleType);
            Support::CriticalSectionLock lock(m_lock);
            // The diagnostics are passed by reference and examined only after Install returns, so
            // warnings posted by the state operation are counted.
            return WithWarnings(Install(m_state->SQLAllocHandle(std::move(made), out_handle)), m_diagManager);
        });
    }

    SQLRETURN Environment::SQLEndTran(SQLSMALLINT in_completionType)
    {
        return Run("SQLEndTran", false, [&]() {
            // The lock is already held here; EndTransactions takes it again, which works because
            // it is re-entrant.
            return WithWarnings(Install(m_state->SQLEndTran(in_completionType)), m_diagManager);
        });
    }

    SQLRETURN Environment::SQLFreeHandle(SQLSMALLINT in_handleType, SQLHANDLE in_handle)
    {
        return Run("SQLFreeHandle", false, [&]() {
            // Failures travel as exceptions, which Run turns into SQL_ERROR; reaching the next
            // line means the handle was released.
            Install(m_state->SQLFreeHandle(in_handleType, in_handle));
            return SQL_SUCCESS;
        });
    }

    SQLRETURN Environment::SQLGetEnvAttr(
        SQLINTEGER in_attribute,
        SQLPOINTER out_value,
        SQLINTEGER in_bufferLength,
        SQLINTEGER* out_length)
    {
        // Without the environment's lock: the driver manager reads attributes at every connect
        // under its own process-wide lock, which must not wait for another thread's
        // allocation or release of a connection. The answer is the same in every state, and
        // the attributes guard themselves.
        return RunUnlocked("SQLGetEnvAttr", false, [&]() {
            KELVO_LOG_INFO(
                m_log, LOG_NAMESPACE, LOG_CLASS, "Attribute: %s (%ld)", EnvironmentAttributes::GetAttributeName(in_attribute),
                static_cast<long>(in_attribute));
            m_attributes->CopyAttributeToBuffer(in_attribute, out_value, in_bufferLength, out_length);
            // A warning posted while the value was copied out changes the result; a missing value
            // leaves as SQL_NO_DATA through RunUnlocked.
            return m_diagManager.HasWarning() ? SQL_SUCCESS_WITH_INFO : SQL_SUCCESS;
        });
    }

    SQLRETURN Environment::SQLSetEnvAttr(SQLINTEGER in_attribute, SQLPOINTER in_value, SQLINTEGER in_length)
    {
        return Run("SQLSetEnvAttr", false, [&]() {
            KELVO_LOG_INFO(
                m_log, LOG_NAMESPACE, LOG_CLASS, "Attribute: %s (%ld)", EnvironmentAttributes::GetAttributeName(in_attribute),
                static_cast<long>(in_attribute));
            Install(m_state->SQLSetEnvAttr(in_attribute, in_value, in_length));
            return m_diagManager.HasWarning() ? SQL_SUCCESS_WITH_INFO : SQL_SUCCESS;
        });
    }

    void Environment::BeginTransaction(IEnvironmentConnection& in_connection)
    {
        // Asked before the lock is taken, so this query does not hold up other threads that begin
        // or end transactions.
        const kelvo_wstring multiple = in_connection.GetInfoString(SQL_MULTIPLE_ACTIVE_TXN);
        Support::CriticalSectionLock lock(m_transactionLock);
        // With one transaction open, a connection answering "N" is refused and one answering "Y"
        // goes on; with none open the answer does not matter. Only the asking connection is
        // consulted.
        if ((m_openTransactions > 0) && (multiple != kelvo_wstring(u"Y")))
        {
            throw ODBCInternalException(kelvo_wstring(MessageKeys::MultipleTransNotSupported));
        }
        if (!in_connection.IsTransactionCapable())
        {
            throw Support::ErrorException(
                Support::DIAG_OPTL_FEAT_NOT_IMPLD, Support::ODBC_ERROR, kelvo_wstring(MessageKeys::TransNotSupported));
        }
        // Reached only when both checks passed, so a refused call leaves the count unchanged and
        // needs no NotifyTransactionEnded. Check and increment share one lock, so two threads
        // cannot both take the single place.
        ++m_openTransactions;
    }

    void Environment::NotifyTransactionEnded()
    {
        Support::CriticalSectionLock lock(m_transactionLock);
        // A surplus notification leaves the count at 0; a negative count would let a later
        // BeginTransaction pass with another transaction open.
        if (m_openTransactions > 0)
        {
            --m_openTransactions;
        }
    }

    std::int32_t Environment::GetOpenTransactionCount()
    {
        Support::CriticalSectionLock lock(m_transactionLock);
        return m_openTransactions;
    }

    void Environment::AddConnection(std::unique_ptr<IEnvironmentConnection> in_connection)
    {
        Support::CriticalSectionLock lock(m_lock);
        m_connections.push_back(std::move(in_connection));
    }

    void Environment::RemoveConnection(IEnvironmentConnection* in_connection)
    {
        // Declared outside the locked block so that the connection is destroyed after this lock is
        // released. A caller that already holds the lock keeps it throughout.
        std::unique_ptr<IEnvironmentConnection> removed;
        {
            Support::CriticalSectionLock lock(m_lock);
            const auto found = std::find_if(m_connections.begin(), m_connections.end(), [in_connection](const auto& in_entry) {
                return in_entry.get() == in_connection;
            });
            // The pointer is only compared, not followed, so one that is not in the list does
            // nothing.
            if (found != m_connections.end())
            {
                // Ownership moves out before the erase, which would otherwise delete the
                // connection under the lock.
                removed = std::move(*found);
                m_connections.erase(found);
            }
        }
    }

    std::size_t Environment::GetConnectionCount()
    {
        Support::CriticalSectionLock lock(m_lock);
        return m_connections.size();
    }

    SQLRETURN Environment::EndTransactions(SQLSMALLINT in_completionType)
    {
        // Held for the whole loop, because another thread adding or removing a connection would
        // invalidate the iteration.
        Support::CriticalSectionLock lock(m_lock);
        bool failed = false;
        for (const auto& connection : m_connections)
        {
            if (!connection->IsInTransaction())
            {
                continue;
            }
            // Every connection is visited, whatever an earlier one answered.
            if (!SQL_SUCCEEDED(connection->EndTransaction(in_completionType, m_diagManager)))
            {
                failed = true;
            }
        }
        // If the second of three connections fails, the third is still ended and the result is
        // SQL_ERROR. With no open transaction the result is SQL_SUCCESS.
        return failed ? SQL_ERROR : SQL_SUCCESS;
    }

    std::unique_ptr<ObjectWithHandle> MakeEnvironment(DSI::IDriver& in_dsiDriver)
    {
        auto environment = std::make_unique<Environment>(in_dsiDriver.CreateEnvironment());
        // The listener lives inside the environment, whose destructor unregisters it; that also
        // covers an exception from SetProperty below.
        environment->GetDSIEnvironment().RegisterWarningListener(&environment->GetDiagManager());
        environment->GetDSIEnvironment().SetProperty(
            DSI_ENV_CLIENT_KIND, Support::AttributeData::MakeNewInt32AttributeData(0));
        return environment;
    }
}
