#pragma once

#include <memory>

#include "DSI/DSIConnection.h"
#include "Support/kelvo_wstring.h"
#include "shared-driversupport/Source/Core/DSConnectionSettingProperties.h"

namespace Kelvo::DriverSupport
{
    using Support::kelvo_wstring;

    class DSLogger;

    /// The connection layer between the DSI connection and a product's connection. Connect
    /// lets the connection's logger take the logging keys of the connection string, builds
    /// the read options, merges the keys named by "ConfigsFromFileDSN" from the file DSN,
    /// runs the "ConfigValToTest" test hook, reads the identifier length limits and
    /// "IgnoreTransactions", and only then hands the settings to the product's HandleConnect.
    ///
    /// The product connection is the seam: HandleConnect, HandleDoReset and the map form of
    /// UpdateConnectionSettings (the product's keys) are its to implement.
    class DSCommonConnection : public DSI::DSIConnection
    {
    public:
        explicit DSCommonConnection(DSI::IEnvironment* in_environment);
        ~DSCommonConnection() override;

        using DSIConnection::Connect;
        void Connect(const DSI::DSIConnSettingRequestMap& in_connectionSettings) override;

        /// Records the layer's own keys as optional, then asks the product (the map form).
        void UpdateConnectionSettings(
            const DSI::ConnectionSettingsRequest& in_connectionSettingsHelper,
            DSI::DSIConnSettingResponseMap& out_connectionSettings) override;

        /// The product's keys still needed.
        void UpdateConnectionSettings(
            const DSI::DSIConnSettingRequestMap& in_connectionSettings,
            DSI::DSIConnSettingResponseMap& out_connectionSettings) override = 0;

        /// Nothing when "IgnoreTransactions" was true at connect; otherwise the DSI answer
        /// ("FuncNotSupported").
        void BeginTransaction() override;
        void Commit() override;
        void Rollback() override;

        /// The secret rule of DSConnectionUtils, and "UID".
        bool IsSensitiveAttribute(const kelvo_wstring& in_key) override;
        bool IsSensitiveSetting(const kelvo_wstring& in_key) override;

        /// HandleDoReset, then the identifier limits read at connect again.
        void DoReset() override;

        virtual bool GetIgnoreTransactions();

        /// A new read-options record, owned by the caller: here no aliases and every flag
        /// false.
        virtual std::unique_ptr<DSConnectionSettingProperties> GetConnectionSettingProperties(
            const DSI::DSIConnSettingRequestMap& in_settings);

        /// The connection's logger; null here.
        virtual DSLogger* GetLogger();

        /// The test hook: "ConfigValToTest" names a key whose resolved value the connect
        /// fails with ("DSConfigValTest"); a secret key fails with
        /// "DSSensitiveConfigUsedInTestError" and is never read, a key set nowhere with
        /// "DSTestConfigNotPassedInError".
        void TestConfigValue(const DSI::DSIConnSettingRequestMap& in_settings, const DSConnectionSettingProperties& in_properties);

    protected:
        virtual void HandleConnect(const DSI::DSIConnSettingRequestMap& in_settings) = 0;
        virtual void HandleDoReset() = 0;

        virtual void ReadIgnoreTransactions(const DSI::DSIConnSettingRequestMap& in_settings, const DSConnectionSettingProperties& in_properties);
        virtual void ReadMaxCatalogNameLen(const DSI::DSIConnSettingRequestMap& in_settings, const DSConnectionSettingProperties& in_properties);
        virtual void ReadMaxColumnNameLen(const DSI::DSIConnSettingRequestMap& in_settings, const DSConnectionSettingProperties& in_properties);
        virtual void ReadMaxSchemaNameLen(const DSI::DSIConnSettingRequestMap& in_settings, const DSConnectionSettingProperties& in_properties);
        virtual void ReadMaxTableNameLen(const DSI::DSIConnSettingRequestMap& in_settings, const DSConnectionSettingProperties& in_properties);

        /// The settings with the keys listed in "ConfigsFromFileDSN" replaced by the values of
        /// the file DSN ("FILEDSN", else "FILEDSNPATH"), section "ODBC". A missing or unreadable
        /// file leaves the settings as they are. io_fileDsnSettings receives the merged copy.
        virtual const DSI::DSIConnSettingRequestMap& ReadSettingsValuesFromFileDSN(
            const DSI::DSIConnSettingRequestMap& in_settings,
            const DSConnectionSettingProperties& in_properties,
            DSI::DSIConnSettingRequestMap& io_fileDsnSettings);

        /// Sets the identifier length properties (66, 81, 83, 68) from the texts read.
        virtual void SetIdentiferMaxNameLenProperies();

        virtual void VerifyIgnoreTransactions(const DSI::DSIConnSettingRequestMap& in_settings, DSI::DSIConnSettingResponseMap& io_response);
        virtual void VerifyMaxCatalogNameLen(const DSI::DSIConnSettingRequestMap& in_settings, DSI::DSIConnSettingResponseMap& io_response);
        virtual void VerifyMaxColumnNameLen(const DSI::DSIConnSettingRequestMap& in_settings, DSI::DSIConnSettingResponseMap& io_response);
        virtual void VerifyMaxSchemaNameLen(const DSI::DSIConnSettingRequestMap& in_settings, DSI::DSIConnSettingResponseMap& io_response);
        virtual void VerifyMaxTableNameLen(const DSI::DSIConnSettingRequestMap& in_settings, DSI::DSIConnSettingResponseMap& io_response);

        /// The logger of the layer's lines: GetLogger, else the driver log.
        Support::ILogger* GetConnectionLogger();

        kelvo_wstring m_maxCatalogNameLen;
        kelvo_wstring m_maxSchemaNameLen;
        kelvo_wstring m_maxTableNameLen;
        kelvo_wstring m_maxColumnNameLen;
        bool m_ignoreTransactions;

    private:
        /// Reads one limit: a valid unsigned 16-bit text is kept, anything else warned about.
        void ReadMaxNameLen(
            const char16_t* in_key,
            const char* in_warning,
            const DSI::DSIConnSettingRequestMap& in_settings,
            const DSConnectionSettingProperties& in_properties,
            kelvo_wstring& io_field);
    };
}
