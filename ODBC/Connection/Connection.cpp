#include "ODBC/Connection/Connection.h"

#include <algorithm>
#include <atomic>
#include <limits>
#include <stdexcept>

#include "DSI/DSIConnPropertyMaps.h"
#include "DSI/DSIPropertyUtilities.h"
#include "DSI/IConnection.h"
#include "DSI/IDriver.h"
#include "DSI/IEnvironment.h"
#include "ODBC/Attributes/ConnectionAttributes.h"
#include "ODBC/ConnectionSettings/ConnectionSettings.h"
#include "ODBC/Connection/ConnectionLogNames.h"
#include "ODBC/Connection/ConnectionState.h"
#include "ODBC/Driver/Driver.h"
#include "ODBC/Environment/Environment.h"
#include "ODBC/Environment/EnvironmentAttributes.h"
#include "ODBC/ODBCDiagnostics/ODBCInternalException.h"
#include "Support/Assertions.h"
#include "Support/KelvoLogging.h"
#include "Support/MessageComponents.h"
#include "Support/PlatformAbstraction/KelvoSettingReader.h"
#include "Support/PlatformAbstraction/Platform.h"
#include "Support/Security/ICredentials.h"
#include "Support/Step/StepUtilities.h"
#include "ODBC/MessageKeys.h"

namespace Kelvo::ODBC
{
    using Support::AttributeData;
    using Support::CriticalSectionLock;
    using Support::kelvo_wstring;

    namespace
    {
        constexpr const char* CONNECTION_NAMESPACE = "Kelvo::ODBC";
        constexpr const char* CONNECTION_CLASS = "Connection";

        constexpr std::int32_t DSI_CONN_CONNECTION_STRING_PROPERTY = 167;
        constexpr std::int32_t DSI_CONN_APP_CHAR_ENCODING_PROPERTY = 173;
        constexpr std::int32_t DSI_DRIVER_GETDATA_EXTENSIONS_PROPERTY = 12;
        constexpr std::int32_t DSI_ENV_MAX_DRIVER_CONNECTIONS_PROPERTY = 2;

        std::atomic<IConnectionChildFactory*> s_childFactory{nullptr};
        std::atomic<IConnectionChildFactory*> s_defaultChildFactory{nullptr};

        // Environments make their connections through Connection::Create unless a test
        // installs another maker.
        [[maybe_unused]] const bool s_isConnectionFactoryRegistered =
            (Environment::SetDefaultConnectionFactory(&Connection::Create), true);

        /// SQLGetInfo types the DSI driver answers, with its property ids.
        struct DriverInfoRow
        {
            SQLUSMALLINT m_infoType;
            std::int32_t m_property;
        };

        constexpr DriverInfoRow CONNECTION_DRIVER_INFO_TABLE[] = {
            {SQL_ACTIVE_ENVIRONMENTS, 1},
            {SQL_ASYNC_MODE, 2},
            {SQL_DRIVER_ODBC_VER, 4},
            {SQL_FILE_USAGE, 6},
            {SQL_ODBC_INTERFACE_CONFORMANCE, 11},
            {SQL_STANDARD_CLI_CONFORMANCE, 13},
            {SQL_XOPEN_CLI_YEAR, 16},
            {SQL_ASYNC_DBC_FUNCTIONS, 28},
        };

        /// The connection's and the environment's properties are handed out shared; the
        /// driver's are stored while it loads and kept for as long as it stays loaded.
        Support::SharedAttributeData AsShared(Support::SharedAttributeData in_value)
        {
            return in_value;
        }

        Support::SharedAttributeData AsShared(const AttributeData* in_value)
        {
            return Support::ShareUnreplaced(in_value);
        }

        /// A property that may be missing: null then.
        template <typename TSource>
        Support::SharedAttributeData FindProperty(TSource& in_source, std::int32_t in_property)
        {
            try
            {
                return AsShared(in_source.GetProperty(in_property));
            }
            catch (const Support::ErrorException&)
            {
                return nullptr;
            }
        }

        std::unique_ptr<DSI::IConnection> CheckedDSIConnection(std::unique_ptr<DSI::IConnection> in_connection)
        {
            KELVO_ASSERT_MSG(nullptr != in_connection, "in_dsiConnection");
            return in_connection;
        }

        /// The connection's writes to its log never fail a call.
        template <typename TLog>
        void LogQuietly(const char* in_what, TLog&& in_log)
        {
            try
            {
                in_log();
            }
            catch (...)
            {
                // A failing log must not replace what the caller is doing; the trace keeps it.
                KELVO_TRACE(1, "Exception thrown during %s", in_what);
            }
        }
    }

    // Construction ---------------------------------------------------------------------------

    Connection::Connection(
        Environment& in_environment,
        std::unique_ptr<DSI::IConnection> in_dsiConnection,
        std::unique_ptr<Support::ICredentials> in_credentials)
        : m_transactionManager(*this),
          m_stateManager(m_transactionManager),
          m_dsiConnection(CheckedDSIConnection(std::move(in_dsiConnection))),
          m_diagManager(m_dsiConnection->GetMessageSource()),
          m_environment(in_environment),
          m_log(m_dsiConnection->GetLog()),
          m_credentials(std::move(in_credentials))
    {
        m_dsiConnection->SetDataAccessApiContext(this);
        ReadAppCharEncoding();
        m_attributes = std::make_unique<ConnectionAttributes>(*this, &in_environment.GetAttributes());
        const Support::SharedAttributeData version = in_environment.GetAttributes().GetAttribute(SQL_ATTR_ODBC_VERSION);
        if (nullptr != version)
        {
            m_diagManager.SetODBCVersion(static_cast<std::int32_t>(ReadInteger(*version)));
        }
        WriteBuiltInInfoValues();
        m_dsiConnection->SetTransactionManager(&m_transactionManager);
        m_dsiConnection->RegisterWarningListener(&m_diagManager);
    }

    std::unique_ptr<IEnvironmentConnection> Connection::Create(
        Environment& in_environment,
        std::unique_ptr<DSI::IConnection> in_dsiConnection,
        std::unique_ptr<Support::ICredentials> in_credentials)
    {
        return std::make_unique<Connection>(in_environment, std::move(in_dsiConnection), std::move(in_credentials));
    }

    Connection::~Connection()
    {
        std::uint32_t openCursors = 0;
        std::uint32_t deleted = 0;
        // Freed after the list lock is let go (see DeleteStatement).
        std::vector<std::unique_ptr<IConnectionStatement>> freed;
        {
            CriticalSectionLock lock(m_statementListLock);
            Driver* const driver = DriverSingleton::GetInstanceUnlocked();
            for (auto& statement : m_statements)
            {
                try
                {
                    openCursors += statement->HasOpenCursor() ? 1 : 0;
                    if (nullptr != driver)
                    {
                        driver->UnregisterStatement(statement->GetHandle());
                    }
                }
                catch (...)
                {
                    // A destructor: the statement is freed below whatever it answered.
                }
                ++deleted;
            }
            freed.swap(m_statements);
        }
        freed.clear();
        try
        {
            m_stateManager.NotifyCursorClosed(openCursors);
            m_stateManager.NotifyStatementFreed(deleted);
        }
        catch (...)
        {
            // A destructor: what failed is logged, never thrown.
            LogQuietly("EXCEPTION_LOG_SWALLOW_EXCEPTIONS", [&]() {
                Support::LogCurrentException(m_log, __FILE__, CONNECTION_NAMESPACE, CONNECTION_CLASS, "~Connection", __LINE__);
            });
        }
        try
        {
            if (m_stateManager.IsConnected() || m_stateManager.IsBrowseConnectInProgress())
            {
                m_dsiConnection->Disconnect();
            }
        }
        catch (...)
        {
            // A destructor: what failed is logged, never thrown.
            LogQuietly("EXCEPTION_LOG_SWALLOW_EXCEPTIONS", [&]() {
                Support::LogCurrentException(m_log, __FILE__, CONNECTION_NAMESPACE, CONNECTION_CLASS, "~Connection", __LINE__);
            });
        }
        m_attributes.reset();
        Driver* const descriptorDriver = DriverSingleton::GetInstanceUnlocked();
        for (auto& descriptor : m_explicitAppDescriptors)
        {
            if (nullptr != descriptorDriver)
            {
                descriptorDriver->UnregisterAppDescriptor(descriptor->GetHandle());
            }
            descriptor.reset();
        }
        m_explicitAppDescriptors.clear();
        m_dsiConnection->RegisterWarningListener(nullptr);
        m_dsiConnection->SetTransactionManager(nullptr);
        m_dsiConnection.reset();
    }

    IConnectionChildFactory* Connection::SetChildFactory(IConnectionChildFactory* in_factory)
    {
        return s_childFactory.exchange(in_factory, std::memory_order_acq_rel);
    }

    IConnectionChildFactory* Connection::GetChildFactory()
    {
        IConnectionChildFactory* const installed = s_childFactory.load(std::memory_order_acquire);
        return (nullptr != installed) ? installed : s_defaultChildFactory.load(std::memory_order_acquire);
    }

    void Connection::SetDefaultChildFactory(IConnectionChildFactory& in_factory)
    {
        s_defaultChildFactory.store(&in_factory, std::memory_order_release);
    }

    Support::SharedAttributeData Connection::FindDSIProperty(std::int32_t in_property)
    {
        return FindProperty(*m_dsiConnection, in_property);
    }

    void Connection::ReadAppCharEncoding()
    {
        const Support::SharedAttributeData value = FindProperty(*m_dsiConnection, DSI_CONN_APP_CHAR_ENCODING_PROPERTY);
        m_appCharEncoding = (nullptr == value) ? Support::ENC_INVALID : static_cast<Support::EncodingType>(static_cast<std::int16_t>(ReadInteger(*value)));
    }

    Support::EncodingType Connection::GetWideCharEncoding() const
    {
        return kelvo_wstring::GetDriverManagerEncoding();
    }

    void Connection::WriteBuiltInInfoValues()
    {
        CriticalSectionLock lock(m_infoLock);
        m_infoValues[SQL_NEED_LONG_DATA_LEN] = AttributeData::MakeNewWStringAttributeData(kelvo_wstring(u"N"));
        m_infoValues[SQL_SCROLL_OPTIONS] = AttributeData::MakeNewUInt32AttributeData(SQL_SO_FORWARD_ONLY);
        m_infoValues[SQL_FETCH_DIRECTION] = AttributeData::MakeNewInt32AttributeData(SQL_FD_FETCH_NEXT);
        m_infoValues[SQL_LOCK_TYPES] = AttributeData::MakeNewInt32AttributeData(SQL_LCK_EXCLUSIVE);
        m_infoValues[SQL_ODBC_API_CONFORMANCE] = AttributeData::MakeNewInt16AttributeData(SQL_OAC_LEVEL2);
        m_infoValues[SQL_POS_OPERATIONS] = AttributeData::MakeNewInt32AttributeData(0);
        m_infoValues[SQL_POSITIONED_STATEMENTS] = AttributeData::MakeNewInt32AttributeData(0);
        m_infoValues[SQL_SCROLL_CONCURRENCY] = AttributeData::MakeNewInt32AttributeData(SQL_SCCO_READ_ONLY);
        m_infoValues[SQL_STATIC_SENSITIVITY] = AttributeData::MakeNewInt32AttributeData(SQL_SS_ADDITIONS | SQL_SS_DELETIONS);
        m_infoValues[SQL_ODBC_SAG_CLI_CONFORMANCE] = AttributeData::MakeNewInt16AttributeData(SQL_OSCC_NOT_COMPLIANT);
        const Support::SharedAttributeData extensions =
            FindProperty(*m_dsiConnection->GetParentEnvironment()->GetParentDriver(), DSI_DRIVER_GETDATA_EXTENSIONS_PROPERTY);
        const bool all = (nullptr != extensions) && (1 == static_cast<std::int16_t>(ReadInteger(*extensions)));
        m_infoValues[SQL_GETDATA_EXTENSIONS] =
            AttributeData::MakeNewUInt32AttributeData(all ? (SQL_GD_ANY_COLUMN | SQL_GD_ANY_ORDER | SQL_GD_BOUND) : 0);
    }

    std::int64_t Connection::ReadInteger(const AttributeData& in_value)
    {
        switch (in_value.GetAttributeType())
        {
            case Support::ATTR_INT16:
                return in_value.GetInt16Value();
            case Support::ATTR_UINT16:
                return in_value.GetUInt16Value();
            case Support::ATTR_INT32:
                return in_value.GetInt32Value();
            case Support::ATTR_UINT32:
                return in_value.GetUInt32Value();
            case Support::ATTR_INT_NATIVE:
                return in_value.GetIntNativeValue();
            case Support::ATTR_UINT_NATIVE:
                return static_cast<std::int64_t>(in_value.GetUIntNativeValue());
            default:
                throw std::invalid_argument("not an integer value");
        }
    }

    // The frame ----------------------------------------------------------------------------

    CancelableConnectionSection::CancelableConnectionSection(Connection& in_connection) : m_connection(in_connection)
    {
        CriticalSectionLock lock(m_connection.m_cancelLock);
        m_connection.m_cancelable = true;
    }

    CancelableConnectionSection::~CancelableConnectionSection()
    {
        CriticalSectionLock lock(m_connection.m_cancelLock);
        m_connection.m_cancelable = false;
    }

    NonCancelableConnectionSection::NonCancelableConnectionSection(Connection& in_connection) : m_connection(in_connection)
    {
        m_connection.m_cancelLock.Enter();
        m_connection.m_cancelable = false;
    }

    NonCancelableConnectionSection::~NonCancelableConnectionSection()
    {
        m_connection.m_cancelLock.Leave();
    }

    bool Connection::IsCancelable()
    {
        CriticalSectionLock lock(m_cancelLock);
        return m_cancelable;
    }

    template <typename TCall>
    SQLRETURN Connection::RunFrame(const FrameOptions& in_options, TCall&& in_call)
    {
        const bool takeLock = !(in_options.m_lockSkippable && Driver::s_skipConnectionLock.load(std::memory_order_relaxed));
        if (takeLock)
        {
            m_connectionLock.Enter();
        }
        const std::string stepName = (nullptr == in_options.m_stepName) ? std::string() : std::string(in_options.m_stepName);
        if (nullptr != in_options.m_stepName)
        {
            Support::StepUtilities::SetStepName(("GetConnectionLock_" + stepName).c_str());
        }
        SQLRETURN result = SQL_ERROR;
        bool threw = false;
        {
            std::unique_ptr<CancelableConnectionSection> cancelable;
            std::unique_ptr<NonCancelableConnectionSection> nonCancelable;
            try
            {
                if (in_options.m_cancelable)
                {
                    cancelable = std::make_unique<CancelableConnectionSection>(*this);
                }
                else
                {
                    nonCancelable = std::make_unique<NonCancelableConnectionSection>(*this);
                }
                LogQuietly("TRACE_LOG", [&]() {
                    Support::Impl::LogAndOrTr4ce(
                        m_log, Support::LOG_KIND_FUNCTION_ENTRANCE, true, __FILE__, CONNECTION_NAMESPACE, CONNECTION_CLASS,
                        in_options.m_function, __LINE__, "unused");
                });
                // Records the connection had before a statement's call are not this call's:
                // only records it added can turn its success into one with information.
                std::size_t before = 0;
                if (in_options.m_forStatement)
                {
                    before = m_diagManager.GetNumberOfRecords();
                }
                else
                {
                    m_diagManager.Clear();
                }
                result = in_call();
                if (in_options.m_warningsOnly)
                {
                    result = m_diagManager.HasWarning() ? SQL_SUCCESS_WITH_INFO : SQL_SUCCESS;
                }
                else if ((SQL_SUCCESS == result) && m_diagManager.HasWarning() &&
                         (!in_options.m_forStatement || (m_diagManager.GetNumberOfRecords() > before)))
                {
                    result = SQL_SUCCESS_WITH_INFO;
                }
            }
            catch (...)
            {
                threw = true;
                LogQuietly("ERROR_LOG", [&]() {
                    Support::LogCurrentException(m_log, __FILE__, CONNECTION_NAMESPACE, CONNECTION_CLASS, in_options.m_function, __LINE__);
                });
                try
                {
                    m_diagManager.PostCurrentException();
                }
                catch (...)
                {
                    // The call still ends with SQL_ERROR; only its record is lost (traced).
                    KELVO_TRACE(1, "Exception thrown during %s", "posting a connection error");
                }
                result = SQL_ERROR;
            }
        }
        if ((nullptr != in_options.m_stepName) && (!threw || in_options.m_freeStepAfterException))
        {
            Support::StepUtilities::SetStepName(("FreeConnectionLock_" + stepName).c_str());
        }
        if (takeLock)
        {
            m_connectionLock.Leave();
        }
        return result;
    }

    SQLRETURN Connection::SQLAllocHandle(SQLSMALLINT in_handleType, SQLHANDLE in_inputHandle, SQLHANDLE* out_handle)
    {
        return RunFrame({"SQLAllocHandle", "SQLAllocHandle", false, true, false, false}, [&]() {
            return m_stateManager.GetCurrentState().SQLAllocHandle(*this, in_handleType, in_inputHandle, out_handle);
        });
    }

    SQLRETURN Connection::SQLBrowseConnectW(
        SQLWCHAR* in_connectionString,
        SQLSMALLINT in_length,
        SQLWCHAR* out_connectionString,
        SQLSMALLINT in_bufferLength,
        SQLSMALLINT* out_length)
    {
        // A connect reads the default locale's language for each setting it reads: once here.
        const Support::Platform::DefaultLanguageScope languageScope;
        return RunFrame({"SQLBrowseConnectW", nullptr, true, false, false, false}, [&]() {
            const SQLRETURN result = m_stateManager.GetCurrentState().SQLBrowseConnectW(
                *this, in_connectionString, in_length, out_connectionString, in_bufferLength, out_length);
            AfterConnect(result, true, false);
            return result;
        });
    }

    SQLRETURN Connection::SQLCancelHandle()
    {
        // Never waits for the connection lock: it must reach a call that holds it.
        try
        {
            return m_stateManager.GetCurrentState().SQLCancelHandle(*this);
        }
        catch (...)
        {
            m_diagManager.PostCurrentException();
            return SQL_ERROR;
        }
    }

    SQLRETURN Connection::SQLConnectW(
        SQLWCHAR* in_serverName,
        SQLSMALLINT in_serverNameLength,
        SQLWCHAR* in_userName,
        SQLSMALLINT in_userNameLength,
        SQLWCHAR* in_authentication,
        SQLSMALLINT in_authenticationLength)
    {
        // A connect reads the default locale's language for each setting it reads: once here.
        const Support::Platform::DefaultLanguageScope languageScope;
        return RunFrame({"SQLConnectW", nullptr, true, false, false, false}, [&]() {
            const SQLRETURN result = m_stateManager.GetCurrentState().SQLConnectW(
                *this, in_serverName, in_serverNameLength, in_userName, in_userNameLength, in_authentication,
                in_authenticationLength);
            AfterConnect(result, false, true);
            return result;
        });
    }

    SQLRETURN Connection::SQLDriverConnectW(
        SQLHWND in_windowHandle,
        SQLWCHAR* in_connectionString,
        SQLSMALLINT in_length,
        SQLWCHAR* out_connectionString,
        SQLSMALLINT in_bufferLength,
        SQLSMALLINT* out_length,
        SQLUSMALLINT in_completion)
    {
        // A connect reads the default locale's language for each setting it reads: once here.
        const Support::Platform::DefaultLanguageScope languageScope;
        return RunFrame({"SQLDriverConnectW", nullptr, true, false, false, false}, [&]() {
            const SQLRETURN result = m_stateManager.GetCurrentState().SQLDriverConnectW(
                *this, in_windowHandle, in_connectionString, in_length, out_connectionString, in_bufferLength, out_length,
                in_completion);
            AfterConnect(result, false, false);
            return result;
        });
    }

    void Connection::AfterConnect(SQLRETURN in_result, bool in_browse, bool in_withLocale)
    {
        if (in_browse && (SQL_NEED_DATA == in_result))
        {
            m_stateManager.SetBrowseConnectInProgress();
        }
        if (SQL_SUCCEEDED(in_result))
        {
            ApplyDelayedAutocommitSetting();
            m_stateManager.SetConnected();
        }
        const Support::SharedAttributeData autocommit = m_attributes->GetAttribute(SQL_ATTR_AUTOCOMMIT);
        m_transactionManager.SetAutoCommit((nullptr == autocommit) || (SQL_AUTOCOMMIT_ON == ReadInteger(*autocommit)));
        UpdateDataSourceNameInfo();
        if (in_withLocale)
        {
            UpdateLocale();
        }
        ReadAppCharEncoding();
    }

    SQLRETURN Connection::SQLDisconnect()
    {
        return RunFrame({"SQLDisconnect", nullptr, true, false, false, false}, [&]() {
            if (m_transactionManager.IsInTransaction())
            {
                if (!m_transactionManager.IsInSuspendedTransaction())
                {
                    m_diagManager.PostError(
                        Support::DIAG_INVALID_TRANSACTION_STATE, Support::ODBC_ERROR,
                        kelvo_wstring(MessageKeys::OutstandingTransDuringDisconn), -1, -1);
                    return static_cast<SQLRETURN>(SQL_ERROR);
                }
                KELVO_LOG_WARNING(m_log, CONNECTION_NAMESPACE, CONNECTION_CLASS, "Allowing disconnect because connection is in suspended state");
                m_transactionManager.SetInTransaction(false);
                m_transactionManager.SetAutoCommit(true);
            }
            if (m_transactionManager.IsAutoCommit())
            {
                CriticalSectionLock lock(m_statementListLock);
                for (const auto& statement : m_statements)
                {
                    if (statement->HasOpenCursor())
                    {
                        statement->SQLCloseCursor();
                    }
                }
            }
            // Chosen after the cursors closed: a cursor open under autocommit does not keep
            // the connection from disconnecting.
            const SQLRETURN result = m_stateManager.GetCurrentState().SQLDisconnect(*this);
            m_stateManager.ResetConnection();
            SetConnectionSettings(nullptr);
            return result;
        });
    }

    SQLRETURN Connection::SQLEndTran(
        SQLSMALLINT in_originHandleType,
        SQLSMALLINT in_completionType,
        DiagManager* in_environmentDiagnostics)
    {
        const SQLRETURN result = RunFrame({"SQLEndTran", nullptr, true, false, false, false}, [&]() {
            KELVO_ASSERT((SQL_HANDLE_ENV == in_originHandleType) == (in_environmentDiagnostics != nullptr));
            if (!m_transactionManager.IsInTransaction())
            {
                return static_cast<SQLRETURN>(SQL_SUCCESS);
            }
            return m_transactionManager.DoEndTransaction([&]() {
                return m_stateManager.GetCurrentState().SQLEndTran(*this, in_originHandleType, in_completionType);
            });
        });
        if (nullptr != in_environmentDiagnostics)
        {
            CriticalSectionLock lock(m_connectionLock);
            m_diagManager.CopyDiagnosticsTo(*in_environmentDiagnostics);
        }
        return result;
    }

    SQLRETURN Connection::SQLExecDirectW(IConnectionStatement& in_statement, SQLWCHAR* in_text, SQLINTEGER in_length)
    {
        return RunFrame({"SQLExecDirectW", "SQLExecDirect", true, false, false, true, true}, [&]() {
            return m_stateManager.GetCurrentState().SQLExecDirectW(*this, in_statement, in_text, in_length);
        });
    }

    SQLRETURN Connection::SQLExecute(IConnectionStatement& in_statement)
    {
        return RunFrame({"SQLExecute", "SQLExecute", true, false, false, true, true}, [&]() {
            return m_stateManager.GetCurrentState().SQLExecute(*this, in_statement);
        });
    }

    SQLRETURN Connection::SQLFreeHandle(SQLSMALLINT in_handleType, SQLHANDLE in_handle)
    {
        return RunFrame({"SQLFreeHandle", "SQLFreeHandle", false, true, true, false}, [&]() {
            return m_stateManager.GetCurrentState().SQLFreeHandle(*this, in_handleType, in_handle);
        });
    }

    SQLRETURN Connection::SQLGetConnectAttr(
        SQLINTEGER in_attribute,
        SQLPOINTER out_value,
        SQLINTEGER in_bufferLength,
        SQLINTEGER* out_length)
    {
        bool noData = false;
        const SQLRETURN result = RunFrame({"SQLGetConnectAttr", nullptr, false, false, true, false}, [&]() {
            KELVO_LOG_INFO(
                m_log, CONNECTION_NAMESPACE, CONNECTION_CLASS, "Attribute: %s (%ld)", ConnectionLogNames::GetAttributeName(in_attribute),
                static_cast<long>(in_attribute));
            try
            {
                return m_stateManager.GetCurrentState().SQLGetConnectAttr(*this, in_attribute, out_value, in_bufferLength, out_length);
            }
            catch (const NoDataException&)
            {
                noData = true;
                return static_cast<SQLRETURN>(SQL_NO_DATA);
            }
        });
        return noData ? SQL_NO_DATA : result;
    }

    SQLRETURN Connection::SQLGetFunctions(SQLUSMALLINT in_functionId, SQLUSMALLINT* out_supported)
    {
        return RunFrame({"SQLGetFunctions", nullptr, false, false, false, false}, [&]() {
            return m_stateManager.GetCurrentState().SQLGetFunctions(*this, in_functionId, out_supported);
        });
    }

    SQLRETURN Connection::SQLGetInfoW(
        SQLUSMALLINT in_infoType,
        SQLPOINTER out_value,
        SQLSMALLINT in_bufferLength,
        SQLSMALLINT* out_length)
    {
        return RunFrame({"SQLGetInfoW", nullptr, false, false, false, false}, [&]() {
            KELVO_LOG_INFO(
                m_log, CONNECTION_NAMESPACE, CONNECTION_CLASS, "InfoType: %s (%u)", ConnectionLogNames::GetInfoTypeName(in_infoType),
                static_cast<unsigned>(in_infoType));
            return m_stateManager.GetCurrentState().SQLGetInfoW(*this, in_infoType, out_value, in_bufferLength, out_length);
        });
    }

    SQLRETURN Connection::SQLNativeSqlW(
        SQLWCHAR* in_text,
        SQLINTEGER in_length,
        SQLWCHAR* out_text,
        SQLINTEGER in_bufferLength,
        SQLINTEGER* out_length)
    {
        return RunFrame({"SQLNativeSqlW", nullptr, false, false, true, false}, [&]() {
            return m_stateManager.GetCurrentState().SQLNativeSqlW(*this, in_text, in_length, out_text, in_bufferLength, out_length);
        });
    }

    SQLRETURN Connection::SQLSetConnectAttr(SQLINTEGER in_attribute, SQLPOINTER in_value, SQLINTEGER in_length)
    {
        return RunFrame({"SQLSetConnectAttr", nullptr, true, false, true, false}, [&]() {
            KELVO_LOG_INFO(
                m_log, CONNECTION_NAMESPACE, CONNECTION_CLASS, "Attribute: %s (%ld)", ConnectionLogNames::GetAttributeName(in_attribute),
                static_cast<long>(in_attribute));
            std::uint32_t inAsync = 0;
            std::uint32_t inNeedData = 0;
            {
                CriticalSectionLock lock(m_childCounterLock);
                inAsync = m_numChildStatementsInAsync;
                inNeedData = m_numChildStatementsInNeedData;
            }
            if ((0 != inAsync) || (0 != inNeedData))
            {
                KELVO_LOG_ERROR(
                    m_log, CONNECTION_NAMESPACE, CONNECTION_CLASS,
                    "Cannot set an attribute, since %u child statements are running asynchronously, and %u child statements "
                    "are in a NEED DATA state.",
                    inAsync, inNeedData);
                throw Support::ErrorException(Support::DIAG_FUNC_SQNCE_ERR, Support::ODBC_ERROR, kelvo_wstring(MessageKeys::FuncSeqErr));
            }
            return m_stateManager.GetCurrentState().SQLSetConnectAttr(*this, in_attribute, in_value, in_length);
        });
    }

    SQLRETURN Connection::ExecuteCatalogFunction(
        IConnectionStatement& in_statement,
        std::int32_t in_functionId,
        const std::vector<Support::Variant>& in_arguments)
    {
        return RunFrame({"ExecuteCatalogFunction", "ExecuteCatalogFunction", true, false, false, true, true}, [&]() {
            KELVO_LOG_INFO(
                m_log, CONNECTION_NAMESPACE, CONNECTION_CLASS, "%s(%s)", ConnectionLogNames::GetCatalogFunctionName(in_functionId),
                ConnectionLogNames::RenderArguments(in_arguments).c_str());
            return m_stateManager.GetCurrentState().ExecuteCatalogFunction(*this, in_statement, in_functionId, in_arguments);
        });
    }

    // IEnvironmentConnection ---------------------------------------------------------------

    bool Connection::IsInTransaction()
    {
        return m_transactionManager.IsInTransaction();
    }

    SQLRETURN Connection::EndTransaction(SQLSMALLINT in_completionType, DiagManager& in_diagnostics)
    {
        return SQLEndTran(SQL_HANDLE_ENV, in_completionType, &in_diagnostics);
    }

    kelvo_wstring Connection::GetInfoString(SQLUSMALLINT in_infoType)
    {
        const Support::SharedAttributeData value = GetInfoValue(in_infoType);
        if ((nullptr == value) || (Support::ATTR_WSTRING != value->GetAttributeType()))
        {
            return kelvo_wstring();
        }
        return value->GetWStringValue();
    }

    bool Connection::IsTransactionCapable()
    {
        const Support::SharedAttributeData value = GetInfoValue(SQL_TXN_CAPABLE);
        return (nullptr != value) && (0 != static_cast<std::uint16_t>(ReadInteger(*value)));
    }

    // IConnectionAttributesOwner -----------------------------------------------------------

    std::uint32_t Connection::GetInfoValueUInt32(SQLUSMALLINT in_infoType)
    {
        const Support::SharedAttributeData value = GetInfoValue(in_infoType);
        return (nullptr == value) ? 0 : static_cast<std::uint32_t>(ReadInteger(*value));
    }

    bool Connection::IsAsynchronous()
    {
        return ODBCTaskContainer::IsAsynchronous();
    }

    void Connection::SetExecutionModeAtomic(bool in_asynchronous)
    {
        ODBCTaskContainer::SetExecutionModeAtomic(in_asynchronous);
    }

    bool Connection::GetAsyncEnableForStatements()
    {
        CriticalSectionLock lock(m_statementListLock);
        return m_asyncEnable;
    }

    void Connection::SetAsyncEnableForStatements(bool in_enabled)
    {
        CriticalSectionLock lock(m_statementListLock);
        for (const auto& statement : m_statements)
        {
            statement->SQLSetStmtAttrW(
                SQL_ATTR_ASYNC_ENABLE, reinterpret_cast<SQLPOINTER>(static_cast<std::uintptr_t>(in_enabled ? 1 : 0)), SQL_IS_UINTEGER);
        }
        m_asyncEnable = in_enabled;
    }

    bool Connection::HasStatements()
    {
        CriticalSectionLock lock(m_statementListLock);
        return !m_statements.empty();
    }

    bool Connection::IsConnectionAlive()
    {
        return m_stateManager.IsConnected() && !m_transactionManager.IsInSuspendedTransaction();
    }

    // Children ----------------------------------------------------------------------------

    void Connection::AddStatement(std::unique_ptr<IConnectionStatement> in_statement)
    {
        {
            CriticalSectionLock lock(m_statementListLock);
            KELVO_ASSERT_MSG(
                m_statements.end() == std::find(m_statements.begin(), m_statements.end(), in_statement),
                "m_statements.end() == std::find( m_statements.begin(), m_statements.end(), in_statement)");
            m_statements.push_back(std::move(in_statement));
        }
        m_stateManager.NotifyStatementAdded();
    }

    void Connection::DeleteStatement(IConnectionStatement* in_statement)
    {
        const bool hadOpenCursor = in_statement->HasOpenCursor();
        // The statement is destroyed after the list lock is let go: its attributes leave the
        // connection's attribute listeners under that object's lock, and a connection
        // attribute change holds that lock while its statements ask for this list.
        std::unique_ptr<IConnectionStatement> freed;
        {
            CriticalSectionLock lock(m_statementListLock);
            const auto found = std::find_if(m_statements.begin(), m_statements.end(), [in_statement](const auto& in_entry) {
                return in_entry.get() == in_statement;
            });
            if (found == m_statements.end())
            {
                throw ODBCInternalException(kelvo_wstring(MessageKeys::InvalidStmt));
            }
            std::swap(*found, m_statements.back());
            freed = std::move(m_statements.back());
            m_statements.pop_back();
        }
        freed.reset();
        if (hadOpenCursor)
        {
            m_stateManager.NotifyCursorClosed(1);
        }
        m_stateManager.NotifyStatementFreed(1);
    }

    void Connection::DeleteAllStatements()
    {
        std::uint32_t openCursors = 0;
        std::uint32_t deleted = 0;
        std::vector<std::unique_ptr<IConnectionStatement>> freed;
        {
            CriticalSectionLock lock(m_statementListLock);
            Driver* const driver = DriverSingleton::GetInstanceUnlocked();
            for (auto& statement : m_statements)
            {
                openCursors += statement->HasOpenCursor() ? 1 : 0;
                // The handles die with their statements.
                driver->UnregisterStatement(statement->GetHandle());
                ++deleted;
            }
            freed.swap(m_statements);
        }
        // Freed after the list lock is let go (see DeleteStatement).
        freed.clear();
        m_stateManager.NotifyCursorClosed(openCursors);
        m_stateManager.NotifyStatementFreed(deleted);
    }

    void Connection::AddExplicitAppDescriptor(std::unique_ptr<ObjectWithHandle> in_descriptor)
    {
        CriticalSectionLock lock(m_descriptorListLock);
        KELVO_ASSERT_MSG(
            m_explicitAppDescriptors.end() == std::find(m_explicitAppDescriptors.begin(), m_explicitAppDescriptors.end(), in_descriptor),
            "m_explicitAppDescriptors.end() == std::find( m_explicitAppDescriptors.begin(), m_explicitAppDescriptors.end(), "
            "in_descriptor)");
        m_explicitAppDescriptors.push_back(std::move(in_descriptor));
    }

    void Connection::DeleteExplicitAppDescriptor(ObjectWithHandle* in_descriptor)
    {
        CriticalSectionLock lock(m_descriptorListLock);
        const auto found = std::find_if(m_explicitAppDescriptors.begin(), m_explicitAppDescriptors.end(), [in_descriptor](const auto& in_entry) {
            return in_entry.get() == in_descriptor;
        });
        if (found == m_explicitAppDescriptors.end())
        {
            throw ODBCInternalException(kelvo_wstring(MessageKeys::InvalidExplAppDesc));
        }
        std::swap(*found, m_explicitAppDescriptors.back());
        m_explicitAppDescriptors.pop_back();
    }

    bool Connection::HasExplicitAppDescriptor(ObjectWithHandle* in_descriptor)
    {
        CriticalSectionLock lock(m_descriptorListLock);
        return m_explicitAppDescriptors.end() !=
               std::find_if(m_explicitAppDescriptors.begin(), m_explicitAppDescriptors.end(), [in_descriptor](const auto& in_entry) {
                   return in_entry.get() == in_descriptor;
               });
    }

    // Services ------------------------------------------------------------------------------

    void Connection::OnChildStatementEnteringNeedData()
    {
        CriticalSectionLock lock(m_childCounterLock);
        if (std::numeric_limits<std::uint32_t>::max() == m_numChildStatementsInNeedData)
        {
            KELVO_TRACE(1, "Throwing: %s", "Too many NEED DATA statements.");
            throw std::overflow_error("Too many NEED DATA statements.");
        }
        ++m_numChildStatementsInNeedData;
    }

    void Connection::OnChildStatementExitingNeedData()
    {
        CriticalSectionLock lock(m_childCounterLock);
        KELVO_ASSERT_MSG(0 != m_numChildStatementsInNeedData, "Should not be called when no m_numChildStatementsInNeedData is 0.");
        --m_numChildStatementsInNeedData;
    }

    void Connection::OnChildStatementStartAsync()
    {
        CriticalSectionLock lock(m_childCounterLock);
        if (std::numeric_limits<std::uint32_t>::max() == m_numChildStatementsInAsync)
        {
            KELVO_TRACE(1, "Throwing: %s", "Too many async statements.");
            throw std::overflow_error("Too many async statements.");
        }
        ++m_numChildStatementsInAsync;
    }

    void Connection::OnChildStatementFinishAsync()
    {
        CriticalSectionLock lock(m_childCounterLock);
        KELVO_ASSERT_MSG(0 != m_numChildStatementsInAsync, "Should not be called when no m_numChildStatementsInAsync is 0.");
        --m_numChildStatementsInAsync;
    }

    void Connection::SetCursorNameForStatement(const kelvo_wstring& in_name, IConnectionStatement* in_statement)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_log, CONNECTION_NAMESPACE, CONNECTION_CLASS);
        const Support::SharedAttributeData limit = GetInfoValue(SQL_MAX_CURSOR_NAME_LEN);
        if (nullptr != limit)
        {
            const std::uint16_t maximum = static_cast<std::uint16_t>(ReadInteger(*limit));
            if ((0 != maximum) && (maximum < in_name.GetLength()))
            {
                throw Support::ErrorException(Support::DIAG_INVALID_CURSOR_NAME, Support::ODBC_ERROR, kelvo_wstring(MessageKeys::CursorNameTooLong));
            }
        }
        CriticalSectionLock lock(m_statementListLock);
        for (const auto& statement : m_statements)
        {
            if ((statement.get() != in_statement) && (statement->GetCursorName() == in_name))
            {
                throw Support::ErrorException(
                    Support::DIAG_DUPLICATE_CURSOR_NAME, Support::ODBC_ERROR, kelvo_wstring(MessageKeys::DuplicateCursorName));
            }
        }
        in_statement->SetCursorName(in_name);
    }

    Support::SharedAttributeData Connection::GetInfoValue(SQLUSMALLINT in_infoType)
    {
        for (const DriverInfoRow& row : CONNECTION_DRIVER_INFO_TABLE)
        {
            if (row.m_infoType == in_infoType)
            {
                return FindProperty(*m_dsiConnection->GetParentEnvironment()->GetParentDriver(), row.m_property);
            }
        }
        if (SQL_MAX_DRIVER_CONNECTIONS == in_infoType)
        {
            return FindProperty(*m_dsiConnection->GetParentEnvironment(), DSI_ENV_MAX_DRIVER_CONNECTIONS_PROPERTY);
        }
        std::int32_t property = 0;
        if (DSI::FindDSIConnProperty(in_infoType, property))
        {
            return FindProperty(*m_dsiConnection, property);
        }
        CriticalSectionLock lock(m_infoLock);
        const auto found = m_infoValues.find(in_infoType);
        return (found == m_infoValues.end()) ? nullptr : found->second;
    }

    void Connection::CompleteConnection(ConnectionSettings& in_settings)
    {
        m_dsiConnection->SetProperty(
            DSI_CONN_CONNECTION_STRING_PROPERTY, AttributeData::MakeNewWStringAttributeData(in_settings.GetResultConnectionString()));
        try
        {
            m_dsiConnection->Connect(*in_settings.MakeRequest());
        }
        catch (...)
        {
            m_dsiConnection->SetProperty(DSI_CONN_CONNECTION_STRING_PROPERTY, AttributeData::MakeNewWStringAttributeData(kelvo_wstring()));
            KELVO_TRACE(1, "%s", "Rethrowing current exception");
            throw;
        }
        m_diagManager.SetLocale(m_dsiConnection->GetLocale());
        const auto& keys = m_dsiConnection->GetOdbcSettingKeys();
        const auto timeoutKey = keys.find(1);
        if (timeoutKey != keys.end())
        {
            const auto& userSettings = in_settings.GetUserInputSettings();
            const auto found = userSettings.find(timeoutKey->second);
            if (found != userSettings.end())
            {
                m_defaultQueryTimeout = found->second.GetUInt32();
            }
        }
    }

    void Connection::SetConnectionSettings(std::unique_ptr<ConnectionSettings> in_settings)
    {
        m_browseSettings = std::move(in_settings);
    }

    void Connection::SetDelayedAutocommitOff(bool in_autocommitOff)
    {
        LogQuietly("DEBUG_LOG", [&]() {
            KELVO_LOG_DEBUG(m_log, CONNECTION_NAMESPACE, CONNECTION_CLASS, "in_autocommitSetting=%s", in_autocommitOff ? "True" : "False");
        });
        m_delayedAutocommitOff = in_autocommitOff;
    }

    void Connection::ApplyDelayedAutocommitSetting()
    {
        if (!m_delayedAutocommitOff || !IsTransactionCapable())
        {
            return;
        }
        m_attributes->SetAttribute(SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(static_cast<std::uintptr_t>(SQL_AUTOCOMMIT_OFF)), SQL_IS_INTEGER);
        const Support::SharedAttributeData value = m_attributes->GetAttribute(SQL_ATTR_AUTOCOMMIT);
        KELVO_ASSERT_MSG(nullptr != value, "attrData");
        m_transactionManager.SetAutoCommit(SQL_AUTOCOMMIT_ON == ReadInteger(*value));
    }

    bool Connection::BeginTransaction(IConnectionStatement* in_statement)
    {
        return m_transactionManager.BeginTransaction((nullptr == in_statement) ? m_diagManager : in_statement->GetDiagManager());
    }

    void Connection::CommitAllTransactions(bool in_endFlag)
    {
        m_transactionManager.CommitAllTransactions(in_endFlag);
    }

    void Connection::RollbackAllTransactions(bool in_endFlag)
    {
        m_transactionManager.RollbackAllTransactions(in_endFlag);
    }

    void Connection::NotifyStatementsOfEnd()
    {
        m_transactionManager.NotifyStatementsOfEnd();
    }

    void Connection::SetAutoCommit(bool in_autoCommit)
    {
        m_transactionManager.SetAutoCommit(in_autoCommit);
    }

    void Connection::NotifyStatementsOfEndTransaction(std::uint8_t in_endKind, bool in_endFlag)
    {
        CriticalSectionLock lock(m_statementListLock);
        for (const auto& statement : m_statements)
        {
            statement->EndTransaction(in_endKind, in_endFlag);
        }
    }

    SQLRETURN Connection::DoExecutionOnChildStatement(IConnectionStatement& in_statement, const std::function<SQLRETURN()>& in_execution)
    {
        ConnectionTransactionManager::NotifyExecuting executing(m_transactionManager);
        if (!BeginTransaction(&in_statement))
        {
            return SQL_ERROR;
        }
        SQLRETURN result = SQL_ERROR;
        try
        {
            result = in_execution();
        }
        catch (...)
        {
            m_transactionManager.NotifyStatementsOfEnd();
            throw;
        }
        if (!m_transactionManager.IsInTransaction())
        {
            m_transactionManager.NotifyStatementsOfEnd();
        }
        return result;
    }

    void Connection::PostTruncationWarning()
    {
        m_diagManager.PostWarning(
            Support::DIAG_STR_RIGHT_TRUNC_WARNING, Support::ODBC_ERROR, kelvo_wstring(MessageKeys::StrRightTruncWarn), {}, -1, -1);
    }

    void Connection::UpdateDataSourceNameInfo()
    {
        kelvo_wstring name = m_dsiConnection->GetDataSourceName();
        CriticalSectionLock lock(m_infoLock);
        m_infoValues[SQL_DATA_SOURCE_NAME] = AttributeData::MakeNewWStringAttributeData(std::move(name));
    }

    void Connection::UpdateLocale()
    {
        m_locale = m_dsiConnection->GetLocale();
        if (m_locale.empty())
        {
            m_locale = Support::KelvoSettingReader::GetDriverLocale();
        }
        m_diagManager.SetLocale(m_locale);
    }
}

namespace Kelvo::ODBC
{
    // ITaskConnection -----------------------------------------------------------------------

    namespace
    {
        /// The connection side of a statement the task kinds pass: the statement object
        /// implements both; HY000 "InvalidStmt" for one that is no statement of the layer.
        IConnectionStatement& AsConnectionStatement(ITaskStatement& in_statement)
        {
            IConnectionStatement* const statement = dynamic_cast<IConnectionStatement*>(&in_statement);
            if (nullptr == statement)
            {
                throw Support::ErrorException(
                    Support::DIAG_GENERAL_ERROR, Support::ODBC_ERROR, Support::kelvo_wstring(MessageKeys::InvalidStmt));
            }
            return *statement;
        }
    }

    Support::EncodingType Connection::GetAppCharEncoding()
    {
        return (Support::ENC_INVALID == m_appCharEncoding) ? Support::kelvo_wstring::GetAppCharEncoding() : m_appCharEncoding;
    }

    bool Connection::HasCatalogSupport()
    {
        return DSI::DSIPropertyUtilities::HasCatalogSupport(m_dsiConnection.get());
    }

    std::int32_t Connection::GetEnvironmentODBCVersion()
    {
        const Support::SharedAttributeData version = m_environment.GetAttributes().GetAttribute(SQL_ATTR_ODBC_VERSION);
        return (nullptr == version) ? SQL_OV_ODBC3 : static_cast<std::int32_t>(ReadInteger(*version));
    }

    bool Connection::IsCustomAttribute(SQLINTEGER in_attribute)
    {
        return m_attributes->IsCustomAttribute(in_attribute);
    }

    Support::AttributeType Connection::GetCustomAttributeType(SQLINTEGER in_attribute)
    {
        return m_attributes->GetCustomAttributeType(in_attribute);
    }

    SQLRETURN Connection::SQLExecDirectW(ITaskStatement& in_statement, SQLWCHAR* in_text, SQLINTEGER in_length)
    {
        return SQLExecDirectW(AsConnectionStatement(in_statement), in_text, in_length);
    }

    SQLRETURN Connection::SQLExecute(ITaskStatement& in_statement)
    {
        return SQLExecute(AsConnectionStatement(in_statement));
    }

    SQLRETURN Connection::ExecuteCatalogFunction(
        ITaskStatement& in_statement,
        DSI::DSIMetadataTableId in_catalogFunction,
        std::vector<Support::Variant>& in_arguments)
    {
        return ExecuteCatalogFunction(
            AsConnectionStatement(in_statement), static_cast<std::int32_t>(in_catalogFunction), in_arguments);
    }
}
