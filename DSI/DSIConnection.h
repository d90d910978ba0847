#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>

#include "DSI/IConnection.h"
#include "Support/PlatformAbstraction/Threading/CriticalSection.h"

namespace Kelvo::DSI
{
    /// The base implementation of IConnection from which the driver's connection derives.
    ///
    /// It keeps the connection property store with its defaults (DSIConnProperties), owns
    /// the connection's typed-data services (converter factory, value-holder factory, type
    /// utilities, type metadata factories, type conversion info and the C holder pool, all
    /// made once per connection from the driver's UtilityFactory) and answers the five
    /// conversion switches from the properties. It resolves the connection locale, checks
    /// required and optional connection settings for the driver's UpdateConnectionSettings,
    /// and gives default answers for every operation a driver need not override; Connect,
    /// UpdateConnectionSettings, PromptDialog, CreateStatement, Disconnect and DoReset are
    /// the driver's.
    ///
    /// Locking: the connection lock guards the lazily made members and the locale; the
    /// property lock guards the property store, which statements read on their own threads
    /// (preparing, fetching) while the application may change a property on another: a
    /// reader leaves with a shared value that a replacement does not touch. Everything else relies on the ODBC layer running one call per
    /// connection handle at a time.
    class DSIConnection : public IConnection
    {
    public:
        /// With in_loadDefaults the property store receives every default first. The
        /// environment (not owned) outlives the connection; null is an assertion failure.
        DSIConnection(IEnvironment* in_environment, bool in_loadDefaults);

        ~DSIConnection() override;

        // IWarningSource ---------------------------------------------------------------

        /// The parent environment's message source.
        Support::SharedPtr<DSIMessageSource> GetMessageSource() override;
        Support::IWarningListener* GetWarningListener() override;
        void RegisterWarningListener(Support::IWarningListener* in_listener) override;

        // IConversionFlagsSource: each reads its property (179, 183, 180, 181, 182) through
        // GetProperty and answers whether it holds the unsigned value 1. A missing property
        // throws "DSIConnPropNotFound".

        bool KeepNumStringLeadingZero() const override;
        bool TruncateNumStringZero() const override;
        bool PadLeadingIntervalField() const override;
        bool KeepTimestampStringFractionZero() const override;
        bool KeepTimeStringFractionZero() const override;

        // IConnection ------------------------------------------------------------------

        /// {0: "LOCALE"}.
        const std::map<std::int32_t, Support::kelvo_wstring>& GetOdbcSettingKeys() override;

        /// Not supported in the base: DSIException "FuncNotSupported".
        void BeginTransaction() override;
        void Commit() override;
        void Rollback() override;

        void CopyProperties(std::map<std::int32_t, std::unique_ptr<Support::AttributeData>>& out_properties) override;

        /// Passes the request's settings to the map-based form.
        void Connect(const ConnectionSettingsRequest& in_connSettingsRequest) override;

        /// The driver's: DSIException "Connect(const ConnectionSettingsRequest&
        /// in_connSettingsRequest) must be implemented".
        void Connect(const DSIConnSettingRequestMap& in_connectionSettings) override;

        /// DSIException "CustomPropNotFound" with the key in decimal.
        const Support::AttributeData* GetCustomProperty(std::int32_t in_key) override;

        /// The type of GetCustomProperty's value (so it throws in the base).
        Support::AttributeType GetCustomPropertyType(std::int32_t in_key) override;

        const Support::kelvo_wstring& GetDataSourceName() override;

        /// The value of the connection setting named by entry 0 of GetOdbcSettingKeys, read
        /// once after construction or Reset; without it the driver-wide DriverLocale.
        kelvo_string GetLocale() override;

        /// The driver log.
        Support::ILogger* GetLog() override;

        /// Made once, under the connection lock, by CreateMetadataFilterFactory; a null
        /// factory throws DSIException "GenErr1" and the next call tries again.
        DSIMetadataFilterFactory* GetMetadataFilterFactory() override;

        /// Null.
        void* GetExtension(std::int32_t in_extensionKind, void* in_argument) override;

        IEnvironment* GetParentEnvironment() override;

        Support::SharedAttributeData GetProperty(std::int32_t in_key) const override;

        /// Taken from one process-wide count by every SetProperty of the base.
        std::uint64_t GetPropertyGeneration() const override;

        /// Made once, under the connection lock, on the first request.
        ISqlToCBulkConverterFactory* GetSqlToCBulkConverterFactory() override;

        Support::SqlConverterFactory* GetSqlConverterFactory() override;
        Support::SqlDataFactory* GetSqlDataFactory() override;
        Support::SqlDataTypeUtilities* GetSqlDataTypeUtilities() override;
        Support::SqlTypeMetadataFactory* GetSqlTypeMetadataFactory() override;
        Support::SqlCDataTypeUtilities* GetSqlCDataTypeUtilities() override;

        /// On the first call the factory takes its character encoding from property 173
        /// (DSI_CONN_APP_CHAR_ENCODING).
        Support::SqlCTypeMetadataFactory* GetSqlCTypeMetadataFactory() override;

        Support::TypeConversionInfo* GetTypeConversionInfo() override;
        Support::SqlCDataPool* GetSqlCDataPool() override;

        /// False.
        bool IsCustomProperty(std::int32_t in_key) override;

        /// True for "UID" and "PWD" in any letter case.
        bool IsSensitiveAttribute(const Support::kelvo_wstring& in_key) override;
        bool IsSensitiveSetting(const Support::kelvo_wstring& in_key) override;

        /// False only for DSI_CONN_ACCESS_MODE and DSI_CONN_AUTOCOMMIT values other than 0
        /// and 1 (read as unsigned native integers).
        bool IsValidPropertyValue(std::int32_t in_key, const Support::AttributeData& in_value) override;

        /// True.
        bool IsOptionSupported(std::int32_t in_option) override;

        /// Runs the map-based form on a copy of the request's settings; when it answers true
        /// every entry of the copy is written back into the request, in key order.
        bool PromptDialog(
            DSIConnSettingResponseMap& io_connResponseMap,
            ConnectionSettingsRequest& io_connSettingsRequest,
            WindowHandle in_parentWindow,
            DSIPromptType in_promptType) override;

        /// The driver's: DSIException "Kelvo::DSI::IConnection::PromptDialog not
        /// implemented".
        bool PromptDialog(
            DSIConnSettingResponseMap& io_connResponseMap,
            DSIConnSettingRequestMap& io_connectionSettings,
            WindowHandle in_parentWindow,
            DSIPromptType in_promptType) override;

        void SetTransactionManager(ITransactionStateListener* in_transactionManager) override;

        /// Stores every default again (properties without one keep their values), then runs
        /// DoReset; not re-entrant. The current-catalog check is skipped meanwhile.
        void Reset() override;

        /// Deletes the value, then throws DSIException "CustomPropNotFound".
        void SetCustomProperty(std::int32_t in_key, std::unique_ptr<Support::AttributeData> in_value) override;

        /// Outside Reset, a new current catalog (22) must pass IsValidCatalog, else
        /// InvalidCatalogException "InvalidCurrentCatalog" and the old catalog stays. No
        /// other id is checked.
        void SetProperty(std::int32_t in_key, std::unique_ptr<Support::AttributeData> in_value) override;

        /// A copy of the input.
        void ToNativeSQL(const Support::kelvo_wstring& in_string, Support::kelvo_wstring& out_nativeString) override;

        /// Passes the request's settings to the map-based form.
        void UpdateConnectionSettings(
            const ConnectionSettingsRequest& in_connectionSettingsHelper,
            DSIConnSettingResponseMap& out_connectionSettings) override;

        /// The driver's: DSIException "UpdateConnectionSettings(const
        /// ConnectionSettingsRequest& in_connectionSettingsHelper, DSIConnSettingResponseMap&
        /// out_connectionSettings) must be implemented".
        void UpdateConnectionSettings(
            const DSIConnSettingRequestMap& in_connectionSettings,
            DSIConnSettingResponseMap& out_connectionSettings) override;

        /// Nothing in the base.
        void AdjustResultConnectionSettings(DSIConnSettingRequestMap& io_connectionSettings) override;
        void Cancel() override;
        void ClearCancel() override;

        DSIAuxiliarySettingMap& GetAuxiliarySettings() override;

        void SetPromptContext(bool in_isPromptAllowed, WindowHandle in_parentWindow) override;

        /// Nothing in the base.
        void OnDataAccessApiContextSet(IDataAccessApiContext* in_context) override;

        /// A DSIDefaultMetadataFilterFactory over this connection.
        std::unique_ptr<DSIMetadataFilterFactory> CreateMetadataFilterFactory() override;

        /// True.
        bool IsValidCatalog(const Support::kelvo_wstring& in_catalog) override;

        bool IsPromptAllowed() override;
        WindowHandle GetPromptParentWindow() override;

        // Setting checks for the driver's UpdateConnectionSettings -------------------------

        /// True when the key is in the settings and usable: present, and either
        /// in_acceptEmpty or its value is not empty. Otherwise the response receives (or
        /// has replaced) a required entry for the key, labelled with it, whose one allowed
        /// value is "?", and the answer is false.
        static bool VerifyRequiredSetting(
            const Support::kelvo_wstring& in_key,
            const DSIConnSettingRequestMap& in_settings,
            DSIConnSettingResponseMap& io_response,
            bool in_acceptEmpty);

        /// The same with an optional entry.
        static bool VerifyOptionalSetting(
            const Support::kelvo_wstring& in_key,
            const DSIConnSettingRequestMap& in_settings,
            DSIConnSettingResponseMap& io_response,
            bool in_acceptEmpty);

        /// Points out_value at the stored value of the key (case-insensitive) and answers
        /// true; false, leaving out_value alone, when the key is absent.
        static bool FindSetting(
            const Support::kelvo_wstring& in_key,
            const DSIConnSettingRequestMap& in_settings,
            const Support::Variant*& out_value);

    protected:
        /// Stores every connection default through the virtual SetProperty (during
        /// construction the base one, during Reset the most-derived one).
        void ApplyDefaultProperties();

        /// True while Reset stores the defaults again and runs DoReset.
        bool IsBeingReset() const
        {
            return m_isBeingReset;
        }

        /// The driver's notice receiver for transactions, or null.
        ITransactionStateListener* GetTransactionManager() const
        {
            return m_transactionManager;
        }

        /// The settings the connection was opened with; the driver's connect code fills them.
        DSIConnSettingRequestMap m_connectionSettings;

    private:
        /// Whether the property holds the unsigned 32-bit value 1.
        bool IsPropertyOne(std::int32_t in_key) const;

        /// Each value is shared with the readers that hold it and never changed: SetProperty
        /// stores a new one in its place.
        std::map<std::int32_t, Support::SharedAttributeData> m_properties;
        IEnvironment* m_environment;
        ITransactionStateListener* m_transactionManager = nullptr;
        kelvo_string m_locale;
        bool m_isLocaleResolved = false;
        DSIAuxiliarySettingMap m_auxiliarySettings;
        std::unique_ptr<ISqlToCBulkConverterFactory> m_bulkConverterFactory;
        bool m_isPromptAllowed = false;
        WindowHandle m_promptParentWindow = nullptr;
        Support::IWarningListener* m_warningListener = nullptr;

        /// Guards the lazily made members and the locale.
        Support::CriticalSection m_lock;

        /// Guards the property store: a reader copies the value it looks up under it, a
        /// writer swaps a value in. Held for the look-up only, never while a value is read.
        mutable Support::CriticalSection m_propertyLock;

        /// Written under m_propertyLock after the value is stored.
        std::atomic<std::uint64_t> m_propertyGeneration{0};

        // Created in this order by the constructor; destroyed in the reverse order.
        std::unique_ptr<Support::SqlConverterFactory> m_sqlConverterFactory;
        std::unique_ptr<Support::SqlDataFactory> m_sqlDataFactory;
        std::unique_ptr<Support::SqlDataTypeUtilities> m_sqlDataTypeUtilities;
        std::unique_ptr<Support::SqlTypeMetadataFactory> m_sqlTypeMetadataFactory;
        std::unique_ptr<Support::SqlCDataTypeUtilities> m_sqlCDataTypeUtilities;
        std::unique_ptr<Support::SqlCTypeMetadataFactory> m_sqlCTypeMetadataFactory;
        std::unique_ptr<Support::SqlCDataPool> m_sqlCDataPool;
        std::unique_ptr<Support::TypeConversionInfo> m_typeConversionInfo;
        std::unique_ptr<DSIMetadataFilterFactory> m_metadataFilterFactory;

        bool m_isBeingReset = false;
        bool m_isCMetadataEncodingSet = false;
    };
}
