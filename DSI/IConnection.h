#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <stdexcept>
#include <vector>

#include "DSI/ConnectionSettingsRequest.h"
#include "DSI/IWarningSource.h"
#include "Support/AttributeData.h"
#include "Support/Assertions.h"
#include "Support/TypedDataWrapper/IConversionFlagsSource.h"
#include "Support/kelvo_wstring.h"
#include "tools/kelvo_trace.h"

namespace Kelvo::Support
{
    class ILogger;
    class SqlCDataPool;
    class SqlCDataTypeUtilities;
    class SqlCTypeMetadataFactory;
    class SqlConverterFactory;
    class SqlDataFactory;
    class SqlDataTypeUtilities;
    class SqlTypeMetadataFactory;
    class TypeConversionInfo;
}

namespace Kelvo::DSI
{
    class DSIMetadataFilterFactory;
    class IDataAccessApiContext;
    class IEnvironment;
    class ISqlToCBulkConverterFactory;
    class IStatement;
    class ITransactionStateListener;

    /// The opaque handle of a parent window of the headless dialog layer (the application's
    /// window handle passed through); null for none.
    using WindowHandle = void*;

    /// How much of the connection settings a prompt may ask for.
    enum DSIPromptType : std::int32_t
    {
        PROMPT_COMPLETE = 0,         ///< every setting may be edited
        PROMPT_COMPLETE_REQUIRED = 1 ///< only the required settings may be edited
    };

    /// A setting the driver keeps beside the connection settings: a text and its values.
    struct DSIAuxiliarySetting
    {
        Support::kelvo_wstring m_text;
        std::vector<Support::Variant> m_values;
    };

    using DSIAuxiliarySettingMap = std::map<std::int32_t, DSIAuxiliarySetting>;

    /// The data-source interface of one ODBC connection handle: connect and browse-connect
    /// with the settings maps, prompting, connection properties (the DSI form of ODBC
    /// connection attributes and SQLGetInfo values), custom properties, transactions, native
    /// SQL, cancel notices, reset of a pooled connection, and the per-connection typed-data
    /// services every conversion and metadata operation of the connection uses.
    ///
    /// It is also the connection's IConversionFlagsSource: the converters and type metadata
    /// of the connection ask it for the five conversion switches.
    ///
    /// The ODBC layer runs one call per connection handle at a time, except where an
    /// operation says otherwise.
    class IConnection : public IWarningSource, public Support::IConversionFlagsSource
    {
    public:
        IConnection() = default;
        ~IConnection() override = default;

        IConnection(const IConnection&) = delete;
        IConnection& operator=(const IConnection&) = delete;

        /// Small integers naming connection-setting keys the ODBC layer looks for; entry 0
        /// is the key whose value becomes the connection locale.
        virtual const std::map<std::int32_t, Support::kelvo_wstring>& GetOdbcSettingKeys() = 0;

        virtual void BeginTransaction() = 0;

        /// Empties the map (deleting its values) and fills it with copies of every stored
        /// property.
        virtual void CopyProperties(std::map<std::int32_t, std::unique_ptr<Support::AttributeData>>& out_properties) = 0;

        virtual void Commit() = 0;

        /// Connects with the request's settings. The base passes the settings map to the
        /// map-based form; a driver overrides either.
        virtual void Connect(const ConnectionSettingsRequest& in_connSettingsRequest) = 0;
        virtual void Connect(const DSIConnSettingRequestMap& in_connectionSettings) = 0;

        /// A new statement, owned by the caller.
        virtual std::unique_ptr<IStatement> CreateStatement() = 0;

        virtual void Disconnect() = 0;

        virtual const Support::AttributeData* GetCustomProperty(std::int32_t in_key) = 0;
        virtual Support::AttributeType GetCustomPropertyType(std::int32_t in_key) = 0;

        /// The value of the DSN setting; the empty (not NULL) string without one.
        virtual const Support::kelvo_wstring& GetDataSourceName() = 0;

        /// The message locale of the connection: a copy, since a reset of the connection
        /// may change it while the caller still uses it.
        virtual kelvo_string GetLocale() = 0;

        /// The connection's logger, not owned.
        virtual Support::ILogger* GetLog() = 0;

        /// The factory of catalog-function filters, made on first request by
        /// CreateMetadataFilterFactory and owned by the connection.
        virtual DSIMetadataFilterFactory* GetMetadataFilterFactory() = 0;

        /// An extension object of the driver, or null.
        virtual void* GetExtension(std::int32_t in_extensionKind, void* in_argument) = 0;

        virtual IEnvironment* GetParentEnvironment() = 0;

        /// The stored value, shared: it stays whole while the caller holds it, even when the
        /// property is replaced meanwhile (statements of the connection read properties on
        /// their own threads while the application sets them on another). An id without a
        /// value throws DSIException "DSIConnPropNotFound".
        virtual Support::SharedAttributeData GetProperty(std::int32_t in_key) const = 0;

        /// A number that changes whenever a property is stored, never the same for two states
        /// of any connections of the process: a reader that kept values read under one number
        /// may use them while the number stays. 0 means the connection does not count its
        /// changes, and its properties are to be read every time.
        virtual std::uint64_t GetPropertyGeneration() const
        {
            return 0;
        }

        /// The connection's bulk converter factory, owned by the connection.
        virtual ISqlToCBulkConverterFactory* GetSqlToCBulkConverterFactory() = 0;

        /// The connection's typed-data services, owned by the connection and shared by its
        /// statements.
        virtual Support::SqlConverterFactory* GetSqlConverterFactory() = 0;
        virtual Support::SqlDataFactory* GetSqlDataFactory() = 0;
        virtual Support::SqlDataTypeUtilities* GetSqlDataTypeUtilities() = 0;
        virtual Support::SqlTypeMetadataFactory* GetSqlTypeMetadataFactory() = 0;
        virtual Support::SqlCDataTypeUtilities* GetSqlCDataTypeUtilities() = 0;
        virtual Support::SqlCTypeMetadataFactory* GetSqlCTypeMetadataFactory() = 0;
        virtual Support::TypeConversionInfo* GetTypeConversionInfo() = 0;
        virtual Support::SqlCDataPool* GetSqlCDataPool() = 0;

        virtual bool IsCustomProperty(std::int32_t in_key) = 0;

        /// True for keys whose values are secrets (never logged or shown).
        virtual bool IsSensitiveAttribute(const Support::kelvo_wstring& in_key) = 0;
        virtual bool IsSensitiveSetting(const Support::kelvo_wstring& in_key) = 0;

        /// Whether the value suits the property.
        virtual bool IsValidPropertyValue(std::int32_t in_key, const Support::AttributeData& in_value) = 0;

        /// The supported value nearest to one IsValidPropertyValue refused, owned by the
        /// caller, or null when there is none; none by default.
        virtual std::unique_ptr<Support::AttributeData> GetNearestSupportedValue(
            std::int32_t /* in_key */,
            const Support::AttributeData& /* in_value */)
        {
            return nullptr;
        }

        virtual bool IsOptionSupported(std::int32_t in_option) = 0;

        /// Lets the user complete the settings; false when the user cancelled. The base
        /// runs the map-based form on a copy of the request's settings and, when it answers
        /// true, writes the copy back into the request.
        virtual bool PromptDialog(
            DSIConnSettingResponseMap& io_connResponseMap,
            ConnectionSettingsRequest& io_connSettingsRequest,
            WindowHandle in_parentWindow,
            DSIPromptType in_promptType) = 0;
        virtual bool PromptDialog(
            DSIConnSettingResponseMap& io_connResponseMap,
            DSIConnSettingRequestMap& io_connectionSettings,
            WindowHandle in_parentWindow,
            DSIPromptType in_promptType) = 0;

        /// The ODBC layer's transaction notices receiver (not owned).
        virtual void SetTransactionManager(ITransactionStateListener* in_transactionManager) = 0;

        /// Returns the connection to its state after connecting (SQL_ATTR_RESET_CONNECTION).
        virtual void Reset() = 0;

        virtual void Rollback() = 0;

        /// Takes ownership of the value.
        virtual void SetCustomProperty(std::int32_t in_key, std::unique_ptr<Support::AttributeData> in_value) = 0;

        /// Takes ownership of the value; it replaces (and deletes) the stored one.
        virtual void SetProperty(std::int32_t in_key, std::unique_ptr<Support::AttributeData> in_value) = 0;

        virtual void ToNativeSQL(const Support::kelvo_wstring& in_string, Support::kelvo_wstring& out_nativeString) = 0;

        /// Records in the response map what the connection still needs. The base passes the
        /// request's settings to the map-based form; a driver overrides either.
        virtual void UpdateConnectionSettings(
            const ConnectionSettingsRequest& in_connectionSettingsHelper,
            DSIConnSettingResponseMap& out_connectionSettings) = 0;
        virtual void UpdateConnectionSettings(
            const DSIConnSettingRequestMap& in_connectionSettings,
            DSIConnSettingResponseMap& out_connectionSettings) = 0;

        /// Called just before the ODBC layer builds the completed connection string.
        virtual void AdjustResultConnectionSettings(DSIConnSettingRequestMap& io_connectionSettings) = 0;

        /// Cancel notices of the ODBC layer.
        virtual void Cancel() = 0;
        virtual void ClearCancel() = 0;

        virtual DSIAuxiliarySettingMap& GetAuxiliarySettings() = 0;

        /// Whether a setting is a credential (asked for as "CredentialMissing" when it is
        /// outstanding): "UID" and "PWD", ignoring case, by default.
        virtual bool IsCredentialSetting(const Support::kelvo_wstring& in_key)
        {
            return in_key.CaseInsensitiveEquals(Support::kelvo_wstring(u"UID")) ||
                   in_key.CaseInsensitiveEquals(Support::kelvo_wstring(u"PWD"));
        }

        /// Whether PromptDialog can show a dialog for the request; false by default, since
        /// no dialog provider exists without the setup layer.
        virtual bool CanPromptDialog(const ConnectionSettingsRequest& /* in_request */)
        {
            return false;
        }

        /// Whether a later PromptDialog may open a dialog, and over which window.
        virtual void SetPromptContext(bool in_isPromptAllowed, WindowHandle in_parentWindow) = 0;

        /// Called once by SetDataAccessApiContext.
        virtual void OnDataAccessApiContextSet(IDataAccessApiContext* in_context) = 0;

        /// A new filter factory for GetMetadataFilterFactory, owned by the caller.
        virtual std::unique_ptr<DSIMetadataFilterFactory> CreateMetadataFilterFactory() = 0;

        /// The driver's part of Reset.
        virtual void DoReset() = 0;

        /// Whether the catalog may become the current catalog.
        virtual bool IsValidCatalog(const Support::kelvo_wstring& in_catalog) = 0;

        virtual bool IsPromptAllowed() = 0;
        virtual WindowHandle GetPromptParentWindow() = 0;

        /// Stores the ODBC layer's data-access context (not owned) and tells
        /// OnDataAccessApiContextSet. A second call is an assertion failure.
        void SetDataAccessApiContext(IDataAccessApiContext* in_context)
        {
            KELVO_ASSERT(!m_dataAccessApiContext);
            m_dataAccessApiContext = in_context;
            OnDataAccessApiContextSet(in_context);
        }

        /// The stored context; std::runtime_error while none is set.
        IDataAccessApiContext* GetDataAccessApiContext() const
        {
            if (nullptr == m_dataAccessApiContext)
            {
                KELVO_THROW(std::runtime_error("Kelvo::DSI::GetDataAccessApiContext(): Context not set!"));
            }
            return m_dataAccessApiContext;
        }

    private:
        IDataAccessApiContext* m_dataAccessApiContext = nullptr;
    };
}
