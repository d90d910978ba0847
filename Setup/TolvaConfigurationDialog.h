#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "Setup/TolvaSetupDialogBase.h"
#include "Support/kelvo_wstring.h"

namespace Kelvo::Support
{
    class ILogger;
}

namespace Kelvo::DriverSupport
{
    class IDSConnectionTester;
}

namespace Kelvo::Tolva
{
    using Support::kelvo_wstring;

    /// The driver's main setup dialog over one configuration: the DSN's name, description,
    /// server type, service discovery, host, port, database, authentication and transport,
    /// with every control's enabled state kept in line with the choices made. It checks the
    /// values on OK and writes them into the configuration; saving is the caller's. Used by
    /// ConfigDSN ("DSN Setup") and by a connection's prompt ("Connection Dialog").
    class TolvaConfigurationDialog : public TolvaSetupDialogBase
    {
    public:
        static constexpr std::int32_t TEMPLATE_ID = 1093;
        static constexpr std::int32_t OCI_TEMPLATE_ID = 1138;

        // Controls.
        static constexpr std::int32_t DSN_NAME = 1002;
        static constexpr std::int32_t DESCRIPTION = 1003;
        static constexpr std::int32_t VERSION = 1015;
        static constexpr std::int32_t TEST = 1022;
        static constexpr std::int32_t HOST = 1024;
        static constexpr std::int32_t DATABASE = 1027;
        static constexpr std::int32_t CATALOG = 1028;
        static constexpr std::int32_t ADVANCED_OPTIONS = 1029;
        static constexpr std::int32_t PORT = 1030;
        static constexpr std::int32_t SERVER_TYPE = 1038;
        static constexpr std::int32_t MECHANISM = 1040;
        static constexpr std::int32_t REALM = 1041;
        static constexpr std::int32_t HOST_FQDN = 1042;
        static constexpr std::int32_t SERVICE_NAME = 1043;
        static constexpr std::int32_t USER_NAME = 1044;
        static constexpr std::int32_t PASSWORD = 1054;
        static constexpr std::int32_t DELEGATION_UID = 1072;
        static constexpr std::int32_t DISCOVERY_MODE = 1084;
        static constexpr std::int32_t TRANSPORT = 1093;
        static constexpr std::int32_t SSL_OPTIONS = 1095;
        static constexpr std::int32_t HTTP_OPTIONS = 1098;
        static constexpr std::int32_t LOGGING_OPTIONS = 1118;
        static constexpr std::int32_t DELEGATE_KRB_CREDS = 1124;
        static constexpr std::int32_t CANONICALIZE_PRINCIPAL = 1128;
        static constexpr std::int32_t OAUTH_OPTIONS = 1130;
        static constexpr std::int32_t PASSWORD_OPTIONS = 1131;
        static constexpr std::int32_t PROXY_OPTIONS = 1136;
        static constexpr std::int32_t DISCOVERY_OPTIONS = 1149;
        static constexpr std::int32_t OCI_OPTIONS = 1160;

        /// in_configuration and in_logger (may be null) are not owned and must outlive the
        /// dialog; in_dialogName is "DSN Setup" or "Connection Dialog" (or the configuration
        /// program's name).
        TolvaConfigurationDialog(TolvaConfiguration* in_configuration, const kelvo_wstring& in_dialogName,
                                 Support::ILogger* in_logger);

        ~TolvaConfigurationDialog() override;

        void SetDsnNameEditable(bool in_editable)
        {
            m_dsnNameEditable = in_editable;
        }

        void SetDsnNameRequired(bool in_required)
        {
            m_dsnNameRequired = in_required;
        }

        /// The tester the Test button connects with (not owned); null: the driver's own.
        void SetConnectionTester(DriverSupport::IDSConnectionTester* in_tester)
        {
            m_tester = in_tester;
        }

        /// Runs the dialog (template 1138 for the OCI driver, else 1093) over the parent: 1
        /// after OK, 0 after Cancel, DIALOG_NOT_SHOWN when no dialog can be shown.
        virtual std::intptr_t DoModal(void* in_parentWindow);

        /// The control's text as it stands, or in_default when the control has none.
        virtual kelvo_wstring GetControlText(std::int32_t in_controlId, const kelvo_wstring& in_default);
        virtual void SetControlText(std::int32_t in_controlId, const kelvo_wstring& in_text);

        /// The Test button: connects once with the values in the dialog and shows the outcome.
        virtual void DoTestAction(void* in_window);

        /// Applies the enable map's value (an id the map lacks is entered as disabled).
        virtual void EnableControl(std::int32_t in_controlId);
        virtual bool IsControlRequired(std::int32_t in_controlId);
        virtual void SetControlTextLimit(std::int32_t in_controlId, std::int32_t in_limit);

        /// Stores the host; false (with a message) when it is empty.
        virtual bool ValidateHost();

        /// Stores the port; false (with a message, the box showing the default port) when it
        /// is not a port number.
        virtual bool ValidatePort(std::int32_t in_authMech);

        /// Reads the boxes into the configuration; false when a value was refused, and then
        /// the values after it are not read.
        bool ReadConfigValuesFromDlg();

        /// The text unchanged when it is a 16-bit number, else the mechanism's default port.
        static kelvo_wstring ApplyDefaultPortIfInvalid(const kelvo_wstring& in_text, std::int32_t in_authMech);

        /// "443" for 6, "10001" for 5, "10000" for any other mechanism.
        static kelvo_wstring GetDefaultPortForAuthMech(std::int32_t in_authMech);

        /// A transport's text: 0, 1 or 2 as themselves, anything else 1.
        static std::int32_t ParseThriftTransport(const kelvo_wstring& in_text);

        /// A text of the dialog's string table; "Error loading the string" when missing.
        static kelvo_wstring LoadDialogString(std::uint32_t in_id);

        /// The enable map as last computed (for the dialog's own tests and the program's).
        const std::map<std::int32_t, bool>& GetEnableMap() const
        {
            return m_enableMap;
        }

    protected:
        const char* GetDialogClassName() const override
        {
            return "TolvaConfigurationDialog";
        }

        void Initialize() override;
        /// Checks the name, the ZooKeeper namespace and the OAuth settings, reads the boxes,
        /// and ends the dialog with 1 only when all passed; otherwise it stays open and the
        /// configuration is as it was.
        void DoOkAction() override;
        void OnOk() override
        {
            DoOkAction();
        }
        void OnCommand(std::int32_t in_id, std::int32_t in_notification) override;

        std::intptr_t RunTemplate(const Support::DialogTemplate& in_template, void* in_parentWindow);

        Support::ILogger* m_logger;

    private:
        void FillComboBoxes();
        void HandleControlChange(std::int32_t in_id, std::int32_t in_notification);
        void UpdateControlStates();
        void UpdateTransportChoices();

        std::int32_t GetSelectedAuthMechFromDlg();
        std::int32_t GetSelectedTransportFromDlg();
        std::int32_t GetSelectedServiceDiscoveryModeFromDlg();
        void SelectServiceDiscoveryModeOnDialog(std::int32_t in_mode);
        void SelectAuthMechOnDialog(std::int32_t in_authMech);
        void SelectTransportOnDialog(std::int32_t in_transport);

        /// Whether the control shows no text.
        bool IsControlEmpty(std::int32_t in_controlId);
        bool IsSamlCacheOn() const;
        void ShowResourceMessage(std::uint32_t in_textId, std::uint32_t in_captionId);
        bool CheckOAuthSettings();
        void ShowOAuthCredentialsError(const kelvo_wstring& in_text);
        kelvo_wstring LocalizedText(const char16_t* in_key, const std::vector<kelvo_wstring>& in_parameters,
                                    const kelvo_wstring& in_builtIn) const;

        std::map<std::int32_t, bool> m_enableMap;
        std::int32_t m_serverType = 0;
        std::int32_t m_serviceDiscoveryMode = 0;
        std::int32_t m_transport = 0;
        kelvo_wstring m_dialogName;
        std::int32_t m_authMech = 0;
        bool m_dsnNameEditable = true;
        bool m_dsnNameRequired = true;
        bool m_busy = true;
        bool m_isConnectionDialog;
        DriverSupport::IDSConnectionTester* m_tester = nullptr;
    };
}
