/*
 * Fills the DSN setup window from a TolvaConfiguration, keeps its controls consistent while the
 * user edits, and writes the values back on OK or before a test connection. Initialize fills the
 * lists, selects and enables; OnCommand then routes edits and list changes to HandleControlChange
 * and opens sub-dialogs for button clicks. UpdateControlStates rebuilds m_enableMap after a
 * handled change. The members for server type, mechanism, transport and discovery mode remember
 * choices while the lists show values a server type forces. DoOkAction and DoTestAction share
 * ReadConfigValuesFromDlg, and m_busy stops the dialog's own changes from counting as user input.
 */
#include "Setup/TolvaConfigurationDialog.h"

#include <exception>

#include "DSI/DSIDriverSingleton.h"
#include "DSI/DSIMessageSource.h"
#include "DSI/IDriver.h"
#include "DriverCommon/TolvaSettingKeys.h"
#include "Setup/TolvaAOSSDialog.h"
#include "Setup/TolvaAdvancedDialog.h"
#include "Setup/TolvaConfiguration.h"
#include "Setup/TolvaDialogHelpers.h"
#include "Setup/TolvaOAuthDialog.h"
#include "Setup/TolvaSSLDialog.h"
#include "Setup/TolvaZkDialog.h"
#include "Support/ErrorException.h"
#include "Support/KelvoLogging.h"
#include "Support/PlatformAbstraction/Dialogs/DialogFrontEnd.h"
#include "Support/PlatformAbstraction/KelvoSettingReader.h"
#include "Support/TypedDataWrapper/NumberConverter.h"
#include "Utils/TolvaUtils.h"
#include "shared-driversupport/Source/GeneralUtils/DSStringResources.h"
#include "shared-driversupport/Source/GeneralUtils/DSUtils.h"
#include "shared-driversupport/Source/Product/DSProductSettings.h"
#include "shared-driversupport/Source/Resources/Dialogs/DSCustomPropertiesDialog.h"
#include "shared-driversupport/Source/Resources/Dialogs/DSDialogUtils.h"
#include "shared-driversupport/Source/Resources/Dialogs/DSLoggingDialog.h"
#include "shared-driversupport/Source/Resources/Dialogs/DSProxyConfigurationDialog.h"
#include "shared-driversupport/Source/Resources/Dialogs/DSPwdOptionsDialog.h"
#include "shared-driversupport/Source/Resources/Dialogs/DSTestResultDialog.h"
#include "shared-hadoop-driveroauthsupport/Source/OAuthConfiguration.h"
#include "shared-thriftextension/Source/Dialogs/TEOCIConfiguration.h"
#include "shared-thriftextension/Source/Dialogs/TEOCIDialog.h"

namespace Kelvo::Tolva
{
    namespace
    {
        constexpr const char* MAIN_NAMESPACE = "Kelvo::QuarventisODBC";
        constexpr const char* MAIN_CLASS = "TolvaConfigurationDialog";
        // The constructor compares the dialog name with this text to set m_isConnectionDialog, so
        // the title doubles as a mode switch: changing the text here without changing the callers'
        // would turn that mode off.
        constexpr const char16_t* CONNECTION_DIALOG_NAME = u"Connection Dialog";

        /// The message component of the driver's own texts.
        constexpr std::int32_t DRIVER_MESSAGE_COMPONENT = 100;

        // The transport numbers are stored as decimal text in the configuration and also index
        // THRIFT_TRANSPORT_TEXTS. Range checks and loops run from 0 to TRANSPORT_HTTP, so the
        // values must stay dense, with TRANSPORT_HTTP the highest.
        constexpr std::int32_t TRANSPORT_BINARY = 0;
        constexpr std::int32_t TRANSPORT_SASL = 1;
        constexpr std::int32_t TRANSPORT_HTTP = 2;
        // Mechanism numbers index AUTH_MECH_TEXTS and are what SetAuthMech stores as decimal text,
        // so renumbering one would change the meaning of saved data sources.
        constexpr std::int32_t MECH_KERBEROS = 1;
        constexpr std::int32_t MECH_OAUTH = 11;
        constexpr std::int32_t MECH_SAML = 12;

        using MainIds = TolvaConfigurationDialog;
        using Support::DialogControlKind;
        namespace Flags = Support::DialogControlFlags;
        constexpr std::uint32_t EDIT_FLAGS = Flags::AUTO_SCROLL;

        // A row gives the control id, kind, text, x, y, width, height and flags. Rows with id -1
        // are captions and frames that no code addresses. There is no CATALOG control here, which
        // is why UpdateControlStates skips that id for this layout. The transport list is sorted,
        // so its entries must be found by text and not by a fixed index.
        constexpr Support::DialogItemTemplate MAIN_ITEMS[] = {
            {1000, DialogControlKind::LABEL, u"Data Source Name:", 7, 9, 70, 8, Flags::NONE},
            {MainIds::DSN_NAME, DialogControlKind::EDIT, u"", 90, 7, 170, 14, EDIT_FLAGS},
            {1004, DialogControlKind::LABEL, u"Description:", 7, 27, 70, 8, Flags::NONE},
            {MainIds::DESCRIPTION, DialogControlKind::EDIT, u"", 90, 25, 170, 14, EDIT_FLAGS},
            {1061, DialogControlKind::LABEL, u"Spark Server Type:", 7, 45, 80, 8, Flags::NONE},
            {MainIds::SERVER_TYPE, DialogControlKind::DROP_DOWN_LIST, u"", 90, 43, 170, 80, Flags::NONE},
            {MainIds::OCI_OPTIONS, DialogControlKind::PUSH_BUTTON, u"OCI Options...", 265, 43, 80, 14, Flags::NONE},
            {1085, DialogControlKind::LABEL, u"Service Discovery Mode:", 7, 63, 80, 8, Flags::NONE},
            {MainIds::DISCOVERY_MODE, DialogControlKind::DROP_DOWN_LIST, u"", 90, 61, 170, 60, Flags::NONE},
            {MainIds::DISCOVERY_OPTIONS, DialogControlKind::PUSH_BUTTON, u"Service Discovery Options...", 265, 61, 100, 14,
             Flags::NONE},
            {1032, DialogControlKind::LABEL, u"Host(s):", 7, 81, 70, 8, Flags::NONE},
            {MainIds::HOST, DialogControlKind::EDIT, u"", 90, 79, 170, 14, EDIT_FLAGS},
            {1011, DialogControlKind::LABEL, u"Port:", 7, 99, 70, 8, Flags::NONE},
            {MainIds::PORT, DialogControlKind::EDIT, u"", 90, 97, 60, 14, EDIT_FLAGS | Flags::DIGITS_ONLY},
            {1013, DialogControlKind::LABEL, u"Database:", 7, 117, 70, 8, Flags::NONE},
            {MainIds::DATABASE, DialogControlKind::EDIT, u"", 90, 115, 170, 14, EDIT_FLAGS},
            {-1, DialogControlKind::GROUP_BOX, u"Authentication", 4, 135, 360, 150, Flags::NONE},
            {-1, DialogControlKind::LABEL, u"Mechanism:", 10, 149, 70, 8, Flags::NONE},
            {MainIds::MECHANISM, DialogControlKind::DROP_DOWN_LIST, u"", 90, 147, 170, 80, Flags::NONE},
            {-1, DialogControlKind::LABEL, u"Realm:", 10, 167, 70, 8, Flags::NONE},
            {MainIds::REALM, DialogControlKind::EDIT, u"", 90, 165, 170, 14, EDIT_FLAGS},
            {-1, DialogControlKind::LABEL, u"Host FQDN:", 10, 185, 70, 8, Flags::NONE},
            {MainIds::HOST_FQDN, DialogControlKind::EDIT, u"", 90, 183, 170, 14, EDIT_FLAGS},
            {-1, DialogControlKind::LABEL, u"Service Name:", 10, 203, 70, 8, Flags::NONE},
            {MainIds::SERVICE_NAME, DialogControlKind::EDIT, u"", 90, 201, 170, 14, EDIT_FLAGS},
            {MainIds::CANONICALIZE_PRINCIPAL, DialogControlKind::CHECK_BOX, u"Canonicalize Principal FQDN", 90, 218, 130, 10,
             Flags::NONE},
            {MainIds::DELEGATE_KRB_CREDS, DialogControlKind::CHECK_BOX, u"Delegate Kerberos Credentials", 225, 218, 130, 10,
             Flags::NONE},
            {-1, DialogControlKind::LABEL, u"User Name:", 10, 233, 70, 8, Flags::NONE},
            {MainIds::USER_NAME, DialogControlKind::EDIT, u"", 90, 231, 170, 14, EDIT_FLAGS},
            {-1, DialogControlKind::LABEL, u"Password:", 10, 251, 70, 8, Flags::NONE},
            {MainIds::PASSWORD, DialogControlKind::EDIT, u"", 90, 249, 170, 14, EDIT_FLAGS | Flags::PASSWORD},
            {MainIds::PASSWORD_OPTIONS, DialogControlKind::PUSH_BUTTON, u"Password Options...", 265, 249, 90, 14, Flags::NONE},
            {-1, DialogControlKind::LABEL, u"Delegation UID:", 10, 269, 70, 8, Flags::NONE},
            {MainIds::DELEGATION_UID, DialogControlKind::EDIT, u"", 90, 267, 170, 14, EDIT_FLAGS},
            {MainIds::OAUTH_OPTIONS, DialogControlKind::PUSH_BUTTON, u"OAuth Options...", 265, 267, 90, 14, Flags::NONE},
            {-1, DialogControlKind::GROUP_BOX, u"", 4, 288, 360, 24, Flags::NONE},
            {1094, DialogControlKind::LABEL, u"Thrift Transport:", 10, 297, 70, 8, Flags::NONE},
            {MainIds::TRANSPORT, DialogControlKind::DROP_DOWN_LIST, u"", 90, 295, 80, 60, Flags::SORTED},
            {MainIds::PROXY_OPTIONS, DialogControlKind::PUSH_BUTTON, u"Proxy Options...", 7, 318, 80, 14, Flags::NONE},
            {MainIds::HTTP_OPTIONS, DialogControlKind::PUSH_BUTTON, u"HTTP Options...", 92, 318, 80, 14, Flags::NONE},
            {MainIds::SSL_OPTIONS, DialogControlKind::PUSH_BUTTON, u"SSL Options...", 177, 318, 80, 14, Flags::NONE},
            {MainIds::ADVANCED_OPTIONS, DialogControlKind::PUSH_BUTTON, u"Advanced Options...", 7, 336, 80, 14, Flags::NONE},
            {MainIds::LOGGING_OPTIONS, DialogControlKind::PUSH_BUTTON, u"Logging Options...", 92, 336, 80, 14, Flags::NONE},
            {MainIds::VERSION, DialogControlKind::LABEL, u"", 7, 358, 120, 8, Flags::NONE},
            {MainIds::TEST, DialogControlKind::PUSH_BUTTON, u"Test", 200, 356, 50, 14, Flags::DISABLED},
            {Support::DialogCodes::IDOK, DialogControlKind::DEFAULT_BUTTON, u"OK", 255, 356, 50, 14, Flags::NONE},
            {Support::DialogCodes::IDCANCEL, DialogControlKind::PUSH_BUTTON, u"Cancel", 310, 356, 50, 14, Flags::NONE},
        };

        // This layout has no port, discovery mode, mechanism, transport or login controls. The
        // GetSelected methods therefore return fixed values under the OCI driver, and ValidatePort
        // accepts without reading a box. The control ids are shared with MAIN_ITEMS so that the
        // same handlers serve both layouts.
        constexpr Support::DialogItemTemplate OCI_ITEMS[] = {
            {1000, DialogControlKind::LABEL, u"Data Source Name:", 7, 9, 70, 8, Flags::NONE},
            {MainIds::DSN_NAME, DialogControlKind::EDIT, u"", 90, 7, 170, 14, EDIT_FLAGS},
            {1004, DialogControlKind::LABEL, u"Description:", 7, 27, 70, 8, Flags::NONE},
            {MainIds::DESCRIPTION, DialogControlKind::EDIT, u"", 90, 25, 170, 14, EDIT_FLAGS},
            {1061, DialogControlKind::LABEL, u"Server Type:", 7, 45, 80, 8, Flags::NONE},
            {MainIds::SERVER_TYPE, DialogControlKind::DROP_DOWN_LIST, u"", 90, 43, 170, 60, Flags::NONE},
            {MainIds::OCI_OPTIONS, DialogControlKind::PUSH_BUTTON, u"OCI Options...", 265, 43, 80, 14, Flags::NONE},
            {1032, DialogControlKind::LABEL, u"Host(s):", 7, 63, 70, 8, Flags::NONE},
            {MainIds::HOST, DialogControlKind::EDIT, u"", 90, 61, 170, 14, EDIT_FLAGS},
            {1014, DialogControlKind::LABEL, u"Catalog:", 7, 81, 70, 8, Flags::NONE},
            {MainIds::CATALOG, DialogControlKind::EDIT, u"", 90, 79, 170, 14, EDIT_FLAGS},
            {1013, DialogControlKind::LABEL, u"Database:", 7, 99, 70, 8, Flags::NONE},
            {MainIds::DATABASE, DialogControlKind::EDIT, u"", 90, 97, 170, 14, EDIT_FLAGS},
            {MainIds::PROXY_OPTIONS, DialogControlKind::PUSH_BUTTON, u"Proxy Options...", 7, 118, 80, 14, Flags::NONE},
            {MainIds::HTTP_OPTIONS, DialogControlKind::PUSH_BUTTON, u"HTTP Options...", 92, 118, 80, 14, Flags::NONE},
            {MainIds::SSL_OPTIONS, DialogControlKind::PUSH_BUTTON, u"SSL Options...", 177, 118, 80, 14, Flags::NONE},
            {MainIds::ADVANCED_OPTIONS, DialogControlKind::PUSH_BUTTON, u"Advanced Options...", 7, 136, 80, 14, Flags::NONE},
            {MainIds::LOGGING_OPTIONS, DialogControlKind::PUSH_BUTTON, u"Logging Options...", 92, 136, 80, 14, Flags::NONE},
            {MainIds::VERSION, DialogControlKind::LABEL, u"", 7, 158, 120, 8, Flags::NONE},
            {MainIds::TEST, DialogControlKind::PUSH_BUTTON, u"Test", 200, 156, 50, 14, Flags::DISABLED},
            {Support::DialogCodes::IDOK, DialogControlKind::DEFAULT_BUTTON, u"OK", 255, 156, 50, 14, Flags::NONE},
            {Support::DialogCodes::IDCANCEL, DialogControlKind::PUSH_BUTTON, u"Cancel", 310, 156, 50, 14, Flags::NONE},
        };

        constexpr Support::DialogTemplate MAIN_TEMPLATE{MainIds::TEMPLATE_ID, u"DSN Setup", 370, 376, MAIN_ITEMS};
        constexpr Support::DialogTemplate OCI_TEMPLATE{MainIds::OCI_TEMPLATE_ID, u"DSN Setup", 370, 176, OCI_ITEMS};

        // One entry of the dialog's text table: the id that callers pass to LoadDialogString and
        // the text it yields.
        struct DialogString
        {
            std::uint32_t m_id;
            const char16_t* m_text;
        };

        /// The dialog's own string table.
        constexpr DialogString DIALOG_STRINGS[] = {
            {112, u"Invalid Data Source Name"},
            {126, u"Invalid Port Number"},
            {127, u"Port number is not valid! Setting it to default port."},
            {128, u"Host cannot be empty"},
            {130, u"Invalid Host"},
            {138, u" (64 bit)"},
            {9108, u"Data Source Name value cannot be empty."},
        };

        /// Characters a DSN name may not hold.
        constexpr char16_t FORBIDDEN_DSN_CHARACTERS[] = u"[]{}(),;?*=!@\\";

        kelvo_wstring Decimal(std::int32_t in_value)
        {
            return Support::NumberConverter::ConvertInt32ToWString(in_value);
        }

        kelvo_wstring MainText(const char16_t* in_text)
        {
            return kelvo_wstring(in_text);
        }

        // Null and zero-length texts count alike, so callers need not know which of the two an
        // empty control or an unset configuration value produces.
        bool IsEmpty(const kelvo_wstring& in_text)
        {
            return in_text.IsNull() || (0 == in_text.GetLength());
        }

        // Tells whether a mechanism takes a user name. Mechanism 2 is in this list but not in
        // IsPasswordMechanism, so with it the user name box is on and the password box off. SAML
        // counts in both lists while its cookie cache is on.
        bool IsUserMechanism(std::int32_t in_mechanism, bool in_samlCache)
        {
            return (2 == in_mechanism) || (3 == in_mechanism) || (5 == in_mechanism) || (6 == in_mechanism) ||
                   ((MECH_SAML == in_mechanism) && in_samlCache);
        }

        // Must stay a subset of IsUserMechanism: a mechanism listed here alone would store a
        // password from ReadConfigValuesFromDlg without the user name that goes with it.
        bool IsPasswordMechanism(std::int32_t in_mechanism, bool in_samlCache)
        {
            return (3 == in_mechanism) || (5 == in_mechanism) || (6 == in_mechanism) ||
                   ((MECH_SAML == in_mechanism) && in_samlCache);
        }

        /// Restores the no-prompt keys and the plain-secret choice after a test connection,
        /// however the test ended.
        class TestSettingsGuard
        {
        public:
            // Takes the snapshot at construction, so the guard has to exist before the caller
            // changes a key. It keeps a reference, and the configuration must outlive it.
            explicit TestSettingsGuard(TolvaConfiguration& io_configuration) : m_configuration(io_configuration)
            {
                for (std::size_t index = 0; index < std::size(NO_PROMPT_KEYS); ++index)
                {
                    const kelvo_wstring key = MainText(NO_PROMPT_KEYS[index]);
                    const DriverSupport::DSNSettingsMap& settings = m_configuration.GetSettings();
                    const auto found = settings.find(key);
                    // Presence is recorded apart from the value. An absent key and a key holding
                    // an empty text would otherwise look the same, and the restore would add keys
                    // the configuration never had.
                    m_present[index] = (found != settings.end());
                    m_values[index] = m_present[index] ? found->second : kelvo_wstring();
                }
            }

            ~TestSettingsGuard()
            {
                // The plain-secret choice is withdrawn first, so it is already off when the keys
                // are put back and the configuration is initialised again.
                m_configuration.KeepPlainValuesForNextSave(false);
                for (std::size_t index = 0; index < std::size(NO_PROMPT_KEYS); ++index)
                {
                    const kelvo_wstring key = MainText(NO_PROMPT_KEYS[index]);
                    if (m_present[index])
                    {
                        m_configuration.SetValue(key, m_values[index]);
                    }
                    else
                    {
                        // The key was absent before the test, so it is removed again instead of
                        // being left with an empty value.
                        m_configuration.GetSettings().erase(key);
                    }
                }
                // An exception that leaves a destructor ends the program, and this destructor may
                // itself run while another exception unwinds, so a failure here is swallowed.
                try
                {
                    m_configuration.InitializeConfigsAfterLoad();
                }
                catch (...)
                {
                    // The keys are back; the pages keep what they hold.
                }
            }

            // A copy would restore the same keys a second time, possibly over values set since the
            // first restore.
            TestSettingsGuard(const TestSettingsGuard&) = delete;
            TestSettingsGuard& operator=(const TestSettingsGuard&) = delete;

            // Public because DoTestAction walks the same list to switch the keys on. With one
            // shared list, a key added here is saved, set and restored together.
            static constexpr const char16_t* NO_PROMPT_KEYS[] = {u"SSOIgnoreDriverNoPrompt", u"OCIIgnoreDriverNoPrompt",
                                                                 Keys::OAuthIgnoreDriverNoPrompt.m_name};

        private:
            TolvaConfiguration& m_configuration;
            bool m_present[std::size(NO_PROMPT_KEYS)] = {};
            kelvo_wstring m_values[std::size(NO_PROMPT_KEYS)];
        };
    }

    // The mode flag is settled once from the dialog name and is later handed to TolvaSSLDialog and
    // used by Initialize. The controls are not touched here; Initialize does that once m_dialog is
    // there to work on.
    TolvaConfigurationDialog::TolvaConfigurationDialog(TolvaConfiguration* in_configuration,
                                                       const kelvo_wstring& in_dialogName, Support::ILogger* in_logger) :
        TolvaSetupDialogBase(in_configuration),
        m_logger(in_logger),
        m_dialogName(in_dialogName),
        m_isConnectionDialog(in_dialogName.IsEqual(MainText(CONNECTION_DIALOG_NAME), true))
    {
    }

    TolvaConfigurationDialog::~TolvaConfigurationDialog() = default;

    // The OCI driver gets its own, shorter layout. Code shared by both layouts has to allow for
    // controls that one of them lacks.
    std::intptr_t TolvaConfigurationDialog::DoModal(void* in_parentWindow)
    {
        return RunTemplate(TolvaUtils::IsOCIDriver() ? OCI_TEMPLATE : MAIN_TEMPLATE, in_parentWindow);
    }

    std::intptr_t TolvaConfigurationDialog::RunTemplate(const Support::DialogTemplate& in_template, void* in_parentWindow)
    {
        return RunDialog(in_template, in_parentWindow);
    }

    // Looks in the dialog's own table first and then in the shared string resources. For example,
    // id 138 is found here as " (64 bit)", while 9109 is not in the table and goes to
    // LoadStringById. A failed load gives a fixed text instead of an exception, so a message box
    // can still be shown.
    kelvo_wstring TolvaConfigurationDialog::LoadDialogString(std::uint32_t in_id)
    {
        for (const DialogString& entry : DIALOG_STRINGS)
        {
            if (entry.m_id == in_id)
            {
                return MainText(entry.m_text);
            }
        }
        try
        {
            kelvo_wstring text;
            DriverSupport::DSStringResources::LoadStringById(in_id, text);
            return text;
        }
        catch (const std::exception&)
        {
            return MainText(u"Error loading the string");
        }
    }

    // Mechanism 6 gives 443 and mechanism 5 gives 10001. The other numbers, including the 0 that
    // ReadConfigValuesFromDlg passes for server type 1, give 10000.
    kelvo_wstring TolvaConfigurationDialog::GetDefaultPortForAuthMech(std::int32_t in_authMech)
    {
        switch (in_authMech)
        {
            case 6: return MainText(u"443");
            case 5: return MainText(u"10001");
            default: return MainText(u"10000");
        }
    }

    // Returns the text unchanged when it parses as a 16-bit number. ValidatePort relies on this: a
    // result that differs from its input means the input was refused. A refused text under
    // mechanism 5, for example, comes back as 10001.
    kelvo_wstring TolvaConfigurationDialog::ApplyDefaultPortIfInvalid(const kelvo_wstring& in_text, std::int32_t in_authMech)
    {
        std::uint16_t port = 0;
        return ParseUInt16(in_text, port) ? in_text : GetDefaultPortForAuthMech(in_authMech);
    }

    // Accepts 0 to 2 and turns the rest into TRANSPORT_SASL. A stored 2 stays 2, while a stored 7
    // parses but is above TRANSPORT_HTTP and becomes 1. The result can thus index
    // THRIFT_TRANSPORT_TEXTS without a further check.
    std::int32_t TolvaConfigurationDialog::ParseThriftTransport(const kelvo_wstring& in_text)
    {
        std::uint16_t transport = 0;
        if (ParseUInt16(in_text, transport) && (transport <= TRANSPORT_HTTP))
        {
            return transport;
        }
        return TRANSPORT_SASL;
    }

    // An empty control yields in_default and not an empty text of its own. Callers in this class
    // pass a default-constructed string and test the result with IsEmpty.
    kelvo_wstring TolvaConfigurationDialog::GetControlText(std::int32_t in_controlId, const kelvo_wstring& in_default)
    {
        const std::u16string text = m_dialog->GetItemText(in_controlId);
        return text.empty() ? in_default : kelvo_wstring(text);
    }

    void TolvaConfigurationDialog::SetControlText(std::int32_t in_controlId, const kelvo_wstring& in_text)
    {
        // A null text clears the control; it is replaced by an empty string before any conversion
        // is tried.
        m_dialog->SetItemText(in_controlId, in_text.IsNull() ? std::u16string() : in_text.GetAsPlatformWString());
    }

    // Applies the state held in m_enableMap. emplace leaves an existing entry alone, so a known id
    // keeps its computed state, while an id the map lacks is added as false and the control is
    // switched off.
    void TolvaConfigurationDialog::EnableControl(std::int32_t in_controlId)
    {
        const auto inserted = m_enableMap.emplace(in_controlId, false);
        m_dialog->EnableItem(in_controlId, inserted.first->second);
    }

    // Every control counts as required here, so the empty checks on PORT and HOST in
    // UpdateControlStates take effect whenever they are reached.
    bool TolvaConfigurationDialog::IsControlRequired(std::int32_t /* in_controlId */)
    {
        return true;
    }

    void TolvaConfigurationDialog::SetControlTextLimit(std::int32_t in_controlId, std::int32_t in_limit)
    {
        m_dialog->SetLimitText(in_controlId, in_limit);
    }

    bool TolvaConfigurationDialog::IsControlEmpty(std::int32_t in_controlId)
    {
        return IsEmpty(GetControlText(in_controlId, kelvo_wstring()));
    }

    // Only the exact text "1" counts as on. The value is read from the configuration at each call
    // and not cached, so a change made by a sub-dialog is seen the next time control states are
    // computed.
    bool TolvaConfigurationDialog::IsSamlCacheOn() const
    {
        return m_configuration->GetEnableSamlCookieCaching() == MainText(u"1");
    }

    // The message text id comes first and the caption id second: 128, 130 shows "Host cannot be
    // empty" under the caption "Invalid Host".
    void TolvaConfigurationDialog::ShowResourceMessage(std::uint32_t in_textId, std::uint32_t in_captionId)
    {
        Support::MessageBoxRequest request;
        request.m_owner = m_dialog->GetHandle();
        request.m_text = LoadDialogString(in_textId).GetAsPlatformWString();
        request.m_caption = LoadDialogString(in_captionId).GetAsPlatformWString();
        request.m_style = Support::DialogCodes::MB_ICONINFORMATION;
        Support::ShowDialogMessageBox(request, m_logger);
    }

    // Order matters throughout. Lists are filled before anything is selected, since selection
    // looks entries up by text, and control states are computed once the boxes hold their values.
    // m_busy is cleared last, because OnCommand acts on change notifications as soon as it is
    // false.
    void TolvaConfigurationDialog::Initialize()
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_logger, MAIN_NAMESPACE, MAIN_CLASS);
        Support::Dialog& dialog = *m_dialog;
        const bool oci = TolvaUtils::IsOCIDriver();
        // One table serves both layouts, so it also names ids that one of them lacks, such as
        // CATALOG in the main layout and PORT in the OCI one.
        constexpr std::pair<std::int32_t, std::int32_t> LIMITS[] = {
            {DSN_NAME, 32}, {DESCRIPTION, 260}, {HOST, 32767},       {PORT, 260},      {CATALOG, 260},      {DATABASE, 260},
            {REALM, 260},   {HOST_FQDN, 260},   {SERVICE_NAME, 260}, {USER_NAME, 260}, {PASSWORD, 5000}, {DELEGATION_UID, 260}};
        for (const auto& [id, limit] : LIMITS)
        {
            SetControlTextLimit(id, limit);
        }
        CenterDialog(dialog);
        DriverSupport::SetVendorDialogIcon(dialog);
        dialog.SetCaption((DriverSupport::DSProductSettings::GetDriverName() + MainText(u" ") + m_dialogName).GetAsPlatformWString());
        SetControlText(VERSION, MainText(u"v") + DriverSupport::DSProductSettings::GetVersionNumber() + LoadDialogString(138));

        FillComboBoxes();
        TolvaConfiguration& configuration = *m_configuration;
        SetControlText(DSN_NAME, configuration.GetDSN());
        SetControlText(DESCRIPTION, configuration.GetDescription());
        SetControlText(HOST, configuration.GetHost());

        // Kept apart from m_authMech, which the legacy mapping below may change: the default port
        // follows the mechanism as it was stored.
        const std::int32_t storedMechanism = static_cast<std::int32_t>(TolvaUtils::ConvertStrToAuthMech(configuration.GetAuthMech()));
        // A stored port that does not parse is replaced in the box only. The configuration keeps
        // its old text until ReadConfigValuesFromDlg writes the port back.
        SetControlText(PORT, ApplyDefaultPortIfInvalid(configuration.GetPort(), storedMechanism));
        if (oci)
        {
            SetControlText(CATALOG, configuration.GetCatalog());
        }
        SetControlText(DATABASE, configuration.GetSchema());

        const kelvo_wstring& serverType = configuration.GetSparkServerType();
        // Type 3 is the fallback for a stored text that is not exactly "1" to "5". An empty value
        // or "05" matches no pass of the loop and leaves 3 in place.
        m_serverType = 3;
        for (std::int32_t type = 1; type <= 5; ++type)
        {
            if (serverType == Decimal(type))
            {
                m_serverType = type;
            }
        }
        m_serviceDiscoveryMode = TolvaUtils::ConvertStrToServiceDiscoveryMode(
            configuration.GetServiceDiscoveryMode(), m_logger, DriverSupport::GetSettingKeyCompareMode());
        // A data source saved with mode 2 falls back to mode 0 when that mode is suppressed, since
        // FillComboBoxes may not offer an entry for it.
        if (TolvaUtils::IsAOSSSuppressed() && (2 == m_serviceDiscoveryMode))
        {
            m_serviceDiscoveryMode = 0;
        }
        m_authMech = storedMechanism;
        m_transport = ParseThriftTransport(configuration.GetThriftTransport());
        // The switch is read before the legacy mapping and written back after it, so that whatever
        // the mapping makes of it reaches the configuration together with the mapped mechanism and
        // transport. The product restrictions run last and therefore judge the mapped mechanism,
        // not the stored one.
        bool ssl = configuration.GetSSLConfig().GetSsl() == MainText(u"1");
        TolvaUtils::MapLegacyAuthMech(m_serverType, m_authMech, m_transport, ssl);
        configuration.GetSSLConfig().SetSsl(DriverSupport::SwitchText(ssl));
        TolvaUtils::ApplyProductAuthMechRestrictions(m_authMech);

        // Type 1 shows mode 0, mechanism 0 and binary transport, but the members keep the stored
        // values. HandleControlChange puts those back on the lists when the user moves to type 2
        // or 3.
        const bool typeOne = (1 == m_serverType);
        const std::int32_t shownMode = typeOne ? 0 : m_serviceDiscoveryMode;
        const std::int32_t shownMechanism = typeOne ? 0 : m_authMech;
        const std::int32_t shownTransport = typeOne ? TRANSPORT_BINARY : m_transport;
        // The OCI list starts at type 4, so type 5 is at index 1 there; in the full list type 1 is
        // at index 0 and type 5 at index 4. This holds only while SERVER_TYPES stays in ascending
        // order.
        dialog.SetCurSel(SERVER_TYPE, oci ? m_serverType - 4 : m_serverType - 1);
        SelectServiceDiscoveryModeOnDialog(shownMode);
        // The server type must already be selected, because this call also runs
        // UpdateTransportChoices, which reads it. The transport is selected afterwards, as its
        // entry may just have been added or deleted.
        SelectAuthMechOnDialog(shownMechanism);
        SelectTransportOnDialog(shownTransport);

        SetControlText(REALM, configuration.GetKrbRealm());
        SetControlText(HOST_FQDN, configuration.GetKrbHostFQDN());
        SetControlText(SERVICE_NAME, configuration.GetKrbServiceName());
        dialog.CheckButton(DELEGATE_KRB_CREDS, configuration.GetDelegateKrbCreds() == MainText(u"1"));
        dialog.CheckButton(CANONICALIZE_PRINCIPAL, configuration.GetServicePrincipalCanonicalization() == MainText(u"1"));
        SetControlText(USER_NAME, configuration.GetUidPwdConfig().GetUid());
        // The password goes into the box only when the type and the shown mechanism use one.
        // Otherwise the box stays empty, and ReadConfigValuesFromDlg does not read it back under
        // the same conditions, so the stored password is not overwritten.
        if ((4 != m_serverType) && (5 != m_serverType) && IsPasswordMechanism(shownMechanism, IsSamlCacheOn()))
        {
            SetControlText(PASSWORD, configuration.GetUidPwdConfig().GetPwd());
        }
        SetControlText(DELEGATION_UID, configuration.GetDelegationUID());

        UpdateControlStates();
        if (!DriverSupport::DSEncryptedConfiguration::IsFinalizeForAllDialogsEnabled() && m_isConnectionDialog)
        {
            dialog.EnableItem(PASSWORD_OPTIONS, false);
        }
        // From here on, change notifications come from the user and OnCommand handles them.
        m_busy = false;
    }

    // Offers just the entries that the product supports. Except for the server type, entries are
    // later found by their text, so the order in which they are added carries no meaning for the
    // code.
    void TolvaConfigurationDialog::FillComboBoxes()
    {
        Support::Dialog& dialog = *m_dialog;
        for (const TolvaNumberedText& type : SERVER_TYPES)
        {
            // Types below 4 are left out for the OCI driver. Initialize subtracts 4 instead of 1
            // from the type to allow for this, so the two places must change together.
            if (!TolvaUtils::IsOCIDriver() || (type.m_value >= 4))
            {
                dialog.AddString(SERVER_TYPE, type.m_text);
            }
        }
        for (std::int32_t mode = 0; mode <= 2; ++mode)
        {
            // Mode 0 is added without asking, because it is the fallback in
            // SelectServiceDiscoveryModeOnDialog and must be there to be found.
            if ((0 == mode) || TolvaUtils::IsServiceDiscoveryModeSupported(mode))
            {
                dialog.AddString(DISCOVERY_MODE, SERVICE_DISCOVERY_MODE_TEXTS[mode]);
            }
        }
        // Mechanism 12 is added neither here nor below. If m_authMech still holds 12, the list
        // shows no selection and GetSelectedAuthMechFromDlg answers from the member.
        for (const std::int32_t mechanism : {0, 1, 2, 3})
        {
            dialog.AddString(MECHANISM, AUTH_MECH_TEXTS[mechanism]);
        }
        if (!TolvaUtils::IsHDInsightSuppressed())
        {
            dialog.AddString(MECHANISM, AUTH_MECH_TEXTS[5]);
            dialog.AddString(MECHANISM, AUTH_MECH_TEXTS[6]);
        }
        dialog.AddString(MECHANISM, AUTH_MECH_TEXTS[MECH_OAUTH]);
        if (TolvaUtils::IsMapRSaslSupported())
        {
            dialog.AddString(MECHANISM, AUTH_MECH_TEXTS[13]);
        }
        // All three transports go in at first. UpdateTransportChoices then removes those that the
        // selected mechanism and server type rule out.
        for (const std::int32_t transport : {TRANSPORT_BINARY, TRANSPORT_HTTP, TRANSPORT_SASL})
        {
            dialog.AddString(TRANSPORT, THRIFT_TRANSPORT_TEXTS[transport]);
        }
    }

    // Turns the selected text back into its number by searching AUTH_MECH_TEXTS, so it does not
    // depend on list positions. The OCI layout has no mechanism list and reports 0.
    std::int32_t TolvaConfigurationDialog::GetSelectedAuthMechFromDlg()
    {
        if (TolvaUtils::IsOCIDriver())
        {
            return 0;
        }
        const std::int32_t found = FindNumberedText(AUTH_MECH_TEXTS, DriverSupport::GetSelectedListText(*m_dialog, MECHANISM));
        // No selection (a stored mechanism the list does not offer): the mechanism the
        // dialog holds, which is always one of the table's.
        return (found >= 0) ? found : m_authMech;
    }

    // Works like GetSelectedAuthMechFromDlg. The fallback to m_transport matters when
    // UpdateTransportChoices has deleted the selected entry and nothing is selected yet. The OCI
    // driver reports HTTP.
    std::int32_t TolvaConfigurationDialog::GetSelectedTransportFromDlg()
    {
        if (TolvaUtils::IsOCIDriver())
        {
            return TRANSPORT_HTTP;
        }
        const std::int32_t found =
            FindNumberedText(THRIFT_TRANSPORT_TEXTS, DriverSupport::GetSelectedListText(*m_dialog, TRANSPORT));
        return (found >= 0) ? found : m_transport;
    }

    std::int32_t TolvaConfigurationDialog::GetSelectedServiceDiscoveryModeFromDlg()
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_logger, MAIN_NAMESPACE, MAIN_CLASS);
        if (TolvaUtils::IsOCIDriver())
        {
            return 0;
        }
        return TolvaUtils::ConvertStrToServiceDiscoveryMode(DriverSupport::GetSelectedListText(*m_dialog, DISCOVERY_MODE),
                                                            m_logger, DriverSupport::GetSettingKeyCompareMode());
    }

    // Selects a mode by its text and falls back to 0 for a number out of range or a mode the
    // product does not support. It changes the list alone; m_serviceDiscoveryMode is left to the
    // caller.
    void TolvaConfigurationDialog::SelectServiceDiscoveryModeOnDialog(std::int32_t in_mode)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_logger, MAIN_NAMESPACE, MAIN_CLASS);
        std::int32_t mode = in_mode;
        // The range tests come first, so the support query and the text table below see no number
        // outside 0 to 2.
        if ((mode < 0) || (mode > 2) || !TolvaUtils::IsServiceDiscoveryModeSupported(mode))
        {
            mode = 0;
        }
        // The number passes through its text and back, so the entry shown agrees with what
        // GetSelectedServiceDiscoveryModeFromDlg reads from that text later.
        mode = TolvaUtils::ConvertStrToServiceDiscoveryMode(MainText(SERVICE_DISCOVERY_MODE_TEXTS[mode]), m_logger,
                                                            DriverSupport::GetSettingKeyCompareMode());
        m_dialog->SetCurSel(DISCOVERY_MODE, m_dialog->FindStringExact(DISCOVERY_MODE, -1, SERVICE_DISCOVERY_MODE_TEXTS[mode]));
    }

    // Selects the mechanism in the list without touching m_authMech, which lets a server type show
    // a forced mechanism and the old one return later. A number outside the table, or one the list
    // does not offer, results in no selection.
    void TolvaConfigurationDialog::SelectAuthMechOnDialog(std::int32_t in_authMech)
    {
        const std::int32_t index = ((in_authMech >= 0) && (in_authMech < static_cast<std::int32_t>(std::size(AUTH_MECH_TEXTS))))
                                       ? m_dialog->FindStringExact(MECHANISM, -1, AUTH_MECH_TEXTS[in_authMech])
                                       : Support::DialogCodes::LB_ERR;
        m_dialog->SetCurSel(MECHANISM, index);
        // Has to follow the selection, because the permitted transports are worked out from the
        // mechanism now shown. Callers select the transport after this call.
        UpdateTransportChoices();
    }

    // Finds the entry by text, since the list is sorted and its contents vary. A transport that
    // UpdateTransportChoices has removed is not found, which leaves the list without a selection,
    // so the choices must be brought up to date first.
    void TolvaConfigurationDialog::SelectTransportOnDialog(std::int32_t in_transport)
    {
        const std::int32_t index = ((in_transport >= 0) && (in_transport <= TRANSPORT_HTTP))
                                       ? m_dialog->FindStringExact(TRANSPORT, -1, THRIFT_TRANSPORT_TEXTS[in_transport])
                                       : Support::DialogCodes::LB_ERR;
        m_dialog->SetCurSel(TRANSPORT, index);
    }

    // Brings the transport list in line with the selected mechanism and server type. The mechanism
    // narrows the set first, then the type has the last word. Mechanism 1 with type 3 leaves SASL
    // and HTTP; mechanisms 3 and 11 rule nothing out. Nothing is selected here, so callers must
    // select a transport afterwards.
    void TolvaConfigurationDialog::UpdateTransportChoices()
    {
        bool allowed[3] = {true, true, true};
        switch (GetSelectedAuthMechFromDlg())
        {
            case 0: allowed[TRANSPORT_SASL] = false; break;
            case 1: allowed[TRANSPORT_BINARY] = false; break;
            case 2:
            case 13:
                allowed[TRANSPORT_BINARY] = false;
                allowed[TRANSPORT_HTTP] = false;
                break;
            case 5:
            case 6:
            case 12:
                allowed[TRANSPORT_BINARY] = false;
                allowed[TRANSPORT_SASL] = false;
                break;
            default: break;
        }
        const std::int32_t type = GetSelectedServerTypeFromDlg(*m_dialog);
        // Type 1 removes two transports but does not switch binary back on. It relies on mechanism
        // 0 being selected already; with mechanism 2, which rules out binary, the list would end
        // up empty.
        if (1 == type)
        {
            allowed[TRANSPORT_SASL] = false;
            allowed[TRANSPORT_HTTP] = false;
        }
        else if ((4 == type) || (5 == type))
        {
            allowed[TRANSPORT_BINARY] = false;
            allowed[TRANSPORT_SASL] = false;
            // Set outright because the mechanism may have ruled HTTP out. With type 4 and
            // mechanism 2, all three flags would otherwise be false.
            allowed[TRANSPORT_HTTP] = true;
        }
        Support::Dialog& dialog = *m_dialog;
        for (std::int32_t transport = 0; transport <= TRANSPORT_HTTP; ++transport)
        {
            // The index is looked up afresh in each pass, as adding or deleting an entry shifts
            // the positions of the others. An entry that is present and still allowed is left
            // alone.
            const std::int32_t index = dialog.FindStringExact(TRANSPORT, -1, THRIFT_TRANSPORT_TEXTS[transport]);
            if (allowed[transport] && (Support::DialogCodes::LB_ERR == index))
            {
                dialog.AddString(TRANSPORT, THRIFT_TRANSPORT_TEXTS[transport]);
            }
            else if (!allowed[transport] && (Support::DialogCodes::LB_ERR != index))
            {
                dialog.DeleteString(TRANSPORT, index);
            }
        }
    }

    // The first switch takes controls whose content affects other controls and returns for them in
    // any case. What remains matters only when it is a click. User name and password are not in
    // the first group, because no enable rule depends on their text.
    void TolvaConfigurationDialog::OnCommand(std::int32_t in_id, std::int32_t in_notification)
    {
        Support::Dialog& dialog = *m_dialog;
        switch (in_id)
        {
            case DSN_NAME:
            case HOST:
            case DATABASE:
            case CATALOG:
            case PORT:
            case SERVER_TYPE:
            case MECHANISM:
            case HOST_FQDN:
            case SERVICE_NAME:
            case DISCOVERY_MODE:
            case TRANSPORT:
                // EN_UPDATE comes from edit boxes and CBN_SELCHANGE from lists. Without the m_busy
                // test, texts and selections set by HandleControlChange could lead back into it.
                if (!m_busy && ((Support::DialogCodes::EN_UPDATE == in_notification) ||
                                (Support::DialogCodes::CBN_SELCHANGE == in_notification)))
                {
                    HandleControlChange(in_id, in_notification);
                }
                return;
            default: break;
        }
        if (Support::DialogCodes::BN_CLICKED != in_notification)
        {
            return;
        }
        void* const window = dialog.GetHandle();
        TolvaConfiguration& configuration = *m_configuration;
        switch (in_id)
        {
            case TEST: DoTestAction(window); break;
            case ADVANCED_OPTIONS:
            {
                // Shares this dialog's configuration, so its edits land in the same settings. The
                // editable flag has to be set before DoModal, which does not return until that
                // dialog closes.
                TolvaAdvancedDialog advanced(m_configuration);
                advanced.SetFieldsEditable(m_fieldsEditable);
                advanced.DoModal(window);
                break;
            }
            case SSL_OPTIONS:
            {
                // Type and mechanism are taken from the lists, since the configuration may still
                // hold older values until ReadConfigValuesFromDlg runs.
                TolvaSSLDialog ssl(m_configuration, GetSelectedServerTypeFromDlg(dialog), GetSelectedAuthMechFromDlg(),
                                   m_isConnectionDialog);
                ssl.SetFieldsEditable(m_fieldsEditable);
                ssl.DoModal(window);
                break;
            }
            case HTTP_OPTIONS:
                // The flag is false for type 4, for which HandleControlChange sets the HTTP path
                // itself.
                DriverSupport::DSHTTPPropertiesDialog::Show(window, configuration.GetHTTPPropertiesConfig(),
                                                            4 != GetSelectedServerTypeFromDlg(dialog));
                break;
            case LOGGING_OPTIONS: DriverSupport::DSLoggingDialog::Show(window, configuration, false); break;
            case OAUTH_OPTIONS:
            {
                TolvaOAuthDialog oauth(m_configuration);
                oauth.DoModal(window);
                // The enable rules also read the configuration, through IsSamlCacheOn, so they are
                // applied again after a dialog that works on the same object.
                UpdateControlStates();
                break;
            }
            case PASSWORD_OPTIONS: DriverSupport::DSPwdOptionsDialog::Show(window, configuration.GetUidPwdConfig()); break;
            case PROXY_OPTIONS: DriverSupport::DSProxyConfigurationDialog::Show(window, configuration.GetProxyConfig()); break;
            case DISCOVERY_OPTIONS:
                // Mode 0 has no options of its own and opens nothing; UpdateControlStates keeps
                // the button off in that mode.
                switch (GetSelectedServiceDiscoveryModeFromDlg())
                {
                    case 2: TolvaAOSSDialog::Show(window, configuration); break;
                    case 1: TolvaZkDialog::Show(window, configuration); break;
                    default: break;
                }
                break;
            case OCI_OPTIONS: ThriftExtension::TEOCIDialog::Show(window, &configuration.GetCOIConfig()); break;
            default: break;
        }
    }

    // An edit only leads to new control states; a list change is first carried over to the
    // controls that depend on it. m_busy stays set for the whole run, so the changes made here are
    // not taken for user input.
    void TolvaConfigurationDialog::HandleControlChange(std::int32_t in_id, std::int32_t in_notification)
    {
        m_busy = true;
        if (Support::DialogCodes::CBN_SELCHANGE == in_notification)
        {
            Support::Dialog& dialog = *m_dialog;
            switch (in_id)
            {
                case SERVER_TYPE:
                {
                    const std::int32_t type = GetSelectedServerTypeFromDlg(dialog);
                    // Picking the same type again must not reset anything. Without this test,
                    // choosing type 4 twice would overwrite a changed HTTP path with the default.
                    if (type == m_serverType)
                    {
                        break;
                    }
                    if (1 == type)
                    {
                        // The three Select calls change the lists but not the members, so the
                        // user's earlier choices survive a visit to type 1. The mechanism comes
                        // before the transport because it rebuilds the transport list.
                        SelectServiceDiscoveryModeOnDialog(0);
                        SelectAuthMechOnDialog(0);
                        SelectTransportOnDialog(TRANSPORT_BINARY);
                    }
                    else if ((4 == type) || (5 == type))
                    {
                        // Types 4 and 5 force mode 0, mechanism 3, HTTP transport, port 443 and
                        // SSL without a two-way certificate. The SSL values go straight into the
                        // configuration, as no control in this window holds them.
                        SelectServiceDiscoveryModeOnDialog(0);
                        SelectAuthMechOnDialog(3);
                        SelectTransportOnDialog(TRANSPORT_HTTP);
                        SetControlText(PORT, MainText(u"443"));
                        DriverSupport::DSSSLConfiguration& ssl = m_configuration->GetSSLConfig();
                        ssl.SetSsl(MainText(u"1"));
                        ssl.SetTwoWaySSL(MainText(u"0"));
                        if (4 == type)
                        {
                            m_configuration->GetHTTPPropertiesConfig().m_httpPath = MainText(u"cliservice");
                        }
                    }
                    else if ((1 == m_serverType) || (4 == m_serverType) || (5 == m_serverType))
                    {
                        SelectServiceDiscoveryModeOnDialog(m_serviceDiscoveryMode);
                        SelectAuthMechOnDialog(m_authMech);
                        SelectTransportOnDialog(m_transport);
                    }
                    // Updated last, because the branches above compare the new type with the old
                    // one.
                    m_serverType = type;
                    break;
                }
                case MECHANISM:
                {
                    const std::int32_t mechanism = GetSelectedAuthMechFromDlg();
                    if (mechanism == m_authMech)
                    {
                        break;
                    }
                    // The transport is adjusted to the new mechanism first, then the list is
                    // rebuilt, and then the result is selected. Selecting earlier could name an
                    // entry that is not in the list yet or is about to be deleted.
                    TolvaUtils::AdjustTransportModeForAuthMech(GetSelectedServerTypeFromDlg(dialog), mechanism, m_transport);
                    m_authMech = mechanism;
                    UpdateTransportChoices();
                    SelectTransportOnDialog(m_transport);
                    // Stored at once instead of waiting for OK, so that a sub-dialog opened next
                    // finds the new mechanism in the shared configuration.
                    m_configuration->SetAuthMech(Decimal(mechanism));
                    break;
                }
                case DISCOVERY_MODE: m_serviceDiscoveryMode = GetSelectedServiceDiscoveryModeFromDlg(); break;
                case TRANSPORT:
                    // Type 1 forces binary on the list; storing that would lose the transport
                    // remembered for a return to another type.
                    if (1 != GetSelectedServerTypeFromDlg(dialog))
                    {
                        m_transport = GetSelectedTransportFromDlg();
                    }
                    break;
                default: break;
            }
        }
        UpdateControlStates();
        m_busy = false;
    }

    // Works out every state from scratch: clear the map, switch nearly everything on, then let the
    // rules switch controls off. Later rules override earlier ones, so their order is part of the
    // result. The controls themselves change only in the loop at the end. Callers must bring
    // m_serverType and m_authMech up to date first.
    void TolvaConfigurationDialog::UpdateControlStates()
    {
        std::map<std::int32_t, bool>& map = m_enableMap;
        map.clear();
        const auto set = [&map](std::initializer_list<std::int32_t> in_ids, bool in_enabled) {
            for (const std::int32_t id : in_ids)
            {
                map[id] = in_enabled;
            }
        };
        set({Support::DialogCodes::IDOK, TEST, DSN_NAME, DESCRIPTION, DATABASE, MECHANISM, REALM, HOST_FQDN, SERVICE_NAME,
             DELEGATE_KRB_CREDS, CANONICALIZE_PRINCIPAL, USER_NAME, PASSWORD, PASSWORD_OPTIONS, DISCOVERY_OPTIONS, PORT,
             DISCOVERY_MODE, SSL_OPTIONS, HTTP_OPTIONS, OAUTH_OPTIONS, PROXY_OPTIONS, OCI_OPTIONS},
            true);
        set({CATALOG}, false);
        // Types 1 to 5 exist, so this leaves out type 1. It also gives the right answer for types
        // 4 and 5, whose branch below does not touch the entry.
        map[DELEGATION_UID] = (m_serverType >= 2) && (m_serverType <= 5);

        const bool samlCache = IsSamlCacheOn();
        const std::int32_t mechanism = m_authMech;
        const std::int32_t type = GetSelectedServerTypeFromDlg(*m_dialog);
        if (1 == type)
        {
            set({DISCOVERY_MODE, DISCOVERY_OPTIONS, MECHANISM, REALM, HOST_FQDN, SERVICE_NAME, DELEGATE_KRB_CREDS,
                 CANONICALIZE_PRINCIPAL, USER_NAME, PASSWORD, DELEGATION_UID, SSL_OPTIONS, HTTP_OPTIONS, PASSWORD_OPTIONS},
                false);
        }
        else if ((4 == type) || (5 == type))
        {
            set({DISCOVERY_MODE, DISCOVERY_OPTIONS, PORT, MECHANISM, REALM, HOST_FQDN, SERVICE_NAME, DELEGATE_KRB_CREDS,
                 CANONICALIZE_PRINCIPAL, USER_NAME, PASSWORD, PASSWORD_OPTIONS, OAUTH_OPTIONS},
                false);
            if (5 == type)
            {
                // The catalog box is off by default and belongs to type 5 alone, matching
                // ReadConfigValuesFromDlg, which stores a catalog for that type only.
                map[CATALOG] = true;
            }
        }
        else
        {
            if (MECH_KERBEROS == mechanism)
            {
                // Kerberos needs both the host name and the service name, so OK and Test wait
                // until both are filled. OnCommand routes edits of these two boxes here, so the
                // buttons follow the typing.
                if (IsControlEmpty(HOST_FQDN) || IsControlEmpty(SERVICE_NAME))
                {
                    set({Support::DialogCodes::IDOK, TEST}, false);
                }
            }
            else
            {
                set({REALM, HOST_FQDN, SERVICE_NAME, DELEGATE_KRB_CREDS, CANONICALIZE_PRINCIPAL}, false);
            }
            // With mechanism 2 this test keeps the user name on while the password test below
            // turns the password off; with mechanism 3 both stay on, and with mechanism 0 both go
            // off.
            if (!IsUserMechanism(mechanism, samlCache))
            {
                map[USER_NAME] = false;
            }
            if (MECH_OAUTH != mechanism)
            {
                map[OAUTH_OPTIONS] = false;
            }
            if (!IsPasswordMechanism(mechanism, samlCache))
            {
                set({PASSWORD, PASSWORD_OPTIONS}, false);
            }
            if (TRANSPORT_HTTP != GetSelectedTransportFromDlg())
            {
                map[HTTP_OPTIONS] = false;
            }
        }
        if ((4 != type) && (5 != type))
        {
            // A discovery mode other than 0 turns the port box off, and an empty port then no
            // longer blocks OK. In mode 0 the port must be filled and there are no discovery
            // options to open.
            if (0 != GetSelectedServiceDiscoveryModeFromDlg())
            {
                map[PORT] = false;
                map[DISCOVERY_OPTIONS] = true;
            }
            else
            {
                if (IsControlRequired(PORT) && IsControlEmpty(PORT))
                {
                    set({Support::DialogCodes::IDOK, TEST}, false);
                }
                map[DISCOVERY_OPTIONS] = false;
            }
            map[OCI_OPTIONS] = false;
        }
        // Applies to every server type, so it stands outside the branches above.
        if (IsControlRequired(HOST) && IsControlEmpty(HOST))
        {
            set({Support::DialogCodes::IDOK, TEST}, false);
        }
        // A missing name blocks OK but not Test: a connection can be tried before the data source
        // has a name.
        if (m_dsnNameRequired && IsControlEmpty(DSN_NAME))
        {
            map[Support::DialogCodes::IDOK] = false;
        }
        if (!m_dsnNameEditable)
        {
            map[DSN_NAME] = false;
        }
        // Runs after the other rules so that none of them can switch a locked control on again.
        // SERVER_TYPE enters the map only here; in normal editing this method does not touch its
        // state. The password box is not listed and keeps the state worked out above.
        if (!m_fieldsEditable)
        {
            set({DSN_NAME, DESCRIPTION, DATABASE, SERVER_TYPE, MECHANISM, REALM, DELEGATE_KRB_CREDS, CANONICALIZE_PRINCIPAL},
                false);
            // Only ever switched off here: a user name the type or mechanism disabled stays so.
            if (!IsPasswordMechanism(mechanism, samlCache) || (2 == mechanism) || (4 == type) || (5 == type))
            {
                map[USER_NAME] = false;
            }
            set({DELEGATION_UID, HTTP_OPTIONS, PROXY_OPTIONS, OCI_OPTIONS}, false);
        }
        const bool oci = TolvaUtils::IsOCIDriver();
        // The ids are copied first because EnableControl works on m_enableMap itself and may add
        // to it, so the loop does not walk the map while it is in use.
        std::vector<std::int32_t> ids;
        for (const auto& entry : map)
        {
            ids.push_back(entry.first);
        }
        for (const std::int32_t id : ids)
        {
            // The main layout has no catalog control, so its entry is passed over unless the OCI
            // layout is in use.
            if ((CATALOG != id) || oci)
            {
                EnableControl(id);
            }
        }
    }

    // Asks the driver's message source for a text in the driver's locale and otherwise returns
    // in_builtIn. The fallback covers a driver that is not there, a negative native code, an empty
    // text and any exception, so callers always have something to show.
    kelvo_wstring TolvaConfigurationDialog::LocalizedText(const char16_t* in_key,
                                                          const std::vector<kelvo_wstring>& in_parameters,
                                                          const kelvo_wstring& in_builtIn) const
    {
        try
        {
            DSI::IDriver* const driver = DSI::DSIDriverSingleton::GetDSIDriver();
            if (nullptr == driver)
            {
                return in_builtIn;
            }
            kelvo_wstring text;
            std::int32_t nativeCode = 0;
            driver->GetMessageSource()->LoadMessage(Support::KelvoSettingReader::GetDriverLocale(), MainText(in_key),
                                                    DRIVER_MESSAGE_COMPONENT, in_parameters, text, nativeCode);
            return ((nativeCode < 0) || IsEmpty(text)) ? in_builtIn : text;
        }
        catch (...)
        {
            // A dialog's label falls back to its built-in text when the message files cannot give one.
            return in_builtIn;
        }
    }

    void TolvaConfigurationDialog::ShowOAuthCredentialsError(const kelvo_wstring& in_text)
    {
        Support::MessageBoxRequest request;
        request.m_owner = m_dialog->GetHandle();
        request.m_text = in_text.GetAsPlatformWString();
        request.m_caption = u"OAuth2.0 Credentials Required";
        request.m_style = Support::DialogCodes::MB_ICONINFORMATION;
        Support::ShowDialogMessageBox(request, m_logger);
    }

    // Returns true when the OAuth settings allow the dialog to close; otherwise it shows what is
    // missing and returns false. Flow 0 needs an access token and flow 1 needs client credentials.
    // Other flow numbers, and a flow text that is not a number, pass without a further check.
    bool TolvaConfigurationDialog::CheckOAuthSettings()
    {
        DriverOAuthSupport::OAuthConfiguration& oauth = m_configuration->GetOAuthConfig();
        const kelvo_wstring flowText = m_configuration->GetAuth_Flow();
        const char16_t* const key = u"TolvaEmptyOAuthCredentialsErr";
        if (IsEmpty(flowText))
        {
            ShowOAuthCredentialsError(LocalizedText(
                key, {MainText(u"Authentication Flow"), MainText(u"\"Authentication Flow\"")},
                MainText(u"Authentication Flow is missing. Please select \"OAuth Options...\" and select a value for "
                     u"\"Authentication Flow\"")));
            return false;
        }
        std::uint16_t flow = 0;
        if (!ParseUInt16(flowText, flow))
        {
            return true;
        }
        if ((0 == flow) && IsEmpty(oauth.GetTokenConfig().GetPwd()))
        {
            ShowOAuthCredentialsError(LocalizedText(
                key, {MainText(u"Access token"), MainText(u"\"Access Token\".")},
                MainText(u"Access token is required. Please select \"OAuth Options...\" and enter a value for \"Access Token\".")));
            return false;
        }
        if (1 == flow)
        {
            DriverSupport::DSUidPwdConfiguration& client = oauth.GetClientSecretConfig();
            // A client id is required in either case. The secret may be missing when JWT assertion
            // is in use, and any value other than the exact text "0" counts as in use.
            const bool complete = !IsEmpty(client.GetUid()) &&
                                  (!IsEmpty(client.GetPwd()) || (m_configuration->GetUseJWTAssertion() != MainText(u"0")));
            if (!complete)
            {
                ShowOAuthCredentialsError(
                    LocalizedText(key,
                                  {MainText(u"Authorization URL and Client Credential"),
                                   MainText(u"\"Authorization URL\", \"Client ID\" and \"Client Secret\".")},
                                  MainText(u"Authorization URL and Client Credential are required. Please select \"OAuth "
                                       u"Options...\" and enter a value for \"Authorization URL\", \"Client ID\" and "
                                       u"\"Client Secret\".")));
                return false;
            }
        }
        return true;
    }

    // Runs in stages: checks that need no change to the configuration, a snapshot, the writing of
    // values, the storability check, and then closing. Each refusal returns or throws before
    // EndDialog, so the window stays open. Without a required name, the name, ZooKeeper, OAuth and
    // storability checks are all skipped.
    void TolvaConfigurationDialog::DoOkAction()
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_logger, MAIN_NAMESPACE, MAIN_CLASS);
        Support::Dialog& dialog = *m_dialog;
        TolvaConfiguration& configuration = *m_configuration;
        kelvo_wstring name;
        if (m_dsnNameRequired)
        {
            // A name too long is refused with its own message (SetDSN below), never cut.
            const std::u16string text = dialog.GetItemText(DSN_NAME);
            if (text.empty())
            {
                ShowResourceMessage(9108, 112);
                return;
            }
            // find_first_of reads the list up to its terminating zero, so one forbidden character
            // anywhere in the name is enough, as in "sales;eu".
            if (std::u16string::npos != text.find_first_of(FORBIDDEN_DSN_CHARACTERS))
            {
                ShowResourceMessage(9109, 112);
                return;
            }
            // The namespace is not a control of this window. It is read from the configuration,
            // which was handed to TolvaZkDialog, and the message therefore points to the options
            // button.
            if (1 == GetSelectedServiceDiscoveryModeFromDlg() && IsEmpty(configuration.GetZKNamespace()))
            {
                Support::MessageBoxRequest request;
                request.m_owner = dialog.GetHandle();
                request.m_caption = u"ZooKeeper Namespace Required";
                request.m_text = LocalizedText(u"TolvaEmptyZkNamespaceErr", {},
                                               MainText(u"ZooKeeper Namespace is required. Please select \"Service Discovery "
                                                    u"Options...\" and enter a value for \"ZooKeeper Namespace\"."))
                                     .GetAsPlatformWString();
                request.m_style = Support::DialogCodes::MB_ICONINFORMATION;
                Support::ShowDialogMessageBox(request, m_logger);
                return;
            }
            if ((MECH_OAUTH == GetSelectedAuthMechFromDlg()) && !CheckOAuthSettings())
            {
                return;
            }
            name = kelvo_wstring(text);
        }
        // A refused value keeps the dialog open with the configuration as it was: nothing
        // half-read may reach the caller's save.
        const DriverSupport::DSNSettingsMap before = configuration.GetSettings();
        // Done after the snapshot, so that a later refusal also takes back the new name.
        if (m_dsnNameRequired)
        {
            configuration.SetDSN(name);
        }
        if (!ReadConfigValuesFromDlg())
        {
            // GetSettings gives access to the live map, so the assignment replaces it as a whole
            // and also drops keys that were added while reading.
            configuration.GetSettings() = before;
            return;
        }
        try
        {
            // What the store cannot hold (a line break, a value too long) is refused while
            // the user can still mend it; the refusal is shown and the dialog stays open.
            if (m_dsnNameRequired)
            {
                configuration.CheckStorable();
            }
        }
        catch (const DriverSupport::DSSetupException&)
        {
            configuration.GetSettings() = before;
            throw;
        }
        configuration.ShowPwdNotSavedInfoMsg(dialog.GetHandle());
        dialog.EndDialog(1);
    }

    // Writes values as it goes and stops at the first refused one, so false can mean that
    // description, database or host are already changed. DoOkAction takes its snapshot for this
    // reason. Settings that the chosen type or mechanism does not use are mostly left unwritten
    // and keep their stored values.
    bool TolvaConfigurationDialog::ReadConfigValuesFromDlg()
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_logger, MAIN_NAMESPACE, MAIN_CLASS);
        Support::Dialog& dialog = *m_dialog;
        TolvaConfiguration& configuration = *m_configuration;
        configuration.SetDescription(GetControlText(DESCRIPTION, kelvo_wstring()));
        configuration.SetSchema(GetControlText(DATABASE, kelvo_wstring()));
        if (!ValidateHost())
        {
            return false;
        }
        const std::int32_t type = GetSelectedServerTypeFromDlg(dialog);
        configuration.SetSparkServerType(Decimal(type));
        if ((5 == type) && TolvaUtils::IsOCIDriver())
        {
            const kelvo_wstring catalog = GetControlText(CATALOG, kelvo_wstring());
            // An empty catalog box is stored as "hive", so a type 5 data source is not saved
            // without a catalog.
            configuration.SetCatalog(IsEmpty(catalog) ? MainText(u"hive") : catalog);
        }
        if (1 == type)
        {
            // Type 1 ends here: mechanism, discovery mode, login and transport keep their stored
            // values and are not replaced by the forced ones on display. Passing 0 makes 10000 the
            // default port.
            return ValidatePort(0);
        }
        const std::int32_t mechanism = GetSelectedAuthMechFromDlg();
        configuration.SetAuthMech(Decimal(mechanism));
        m_serviceDiscoveryMode = GetSelectedServiceDiscoveryModeFromDlg();
        configuration.SetServiceDiscoveryMode(MainText(SERVICE_DISCOVERY_MODE_TEXTS[m_serviceDiscoveryMode]));
        if (!ValidatePort(mechanism))
        {
            return false;
        }
        // The Kerberos values are read for this mechanism alone. With another one their boxes are
        // disabled, and the stored values are kept for a later switch back.
        if (MECH_KERBEROS == mechanism)
        {
            configuration.SetKrbRealm(GetControlText(REALM, kelvo_wstring()));
            configuration.SetKrbHostFQDN(GetControlText(HOST_FQDN, kelvo_wstring()));
            configuration.SetKrbServiceName(GetControlText(SERVICE_NAME, kelvo_wstring()));
            configuration.SetDelegateKrbCreds(DriverSupport::SwitchText(dialog.IsButtonChecked(DELEGATE_KRB_CREDS)));
            configuration.SetServicePrincipalCanonicalization(
                DriverSupport::SwitchText(dialog.IsButtonChecked(CANONICALIZE_PRINCIPAL)));
        }
        // Types 4 and 5 have the login boxes disabled, or absent in the OCI layout, so reading
        // them would replace the stored user name and password with empty texts.
        if ((4 != type) && (5 != type))
        {
            const bool samlCache = IsSamlCacheOn();
            if (IsUserMechanism(mechanism, samlCache))
            {
                configuration.GetUidPwdConfig().SetUid(GetControlText(USER_NAME, kelvo_wstring()));
            }
            if (IsPasswordMechanism(mechanism, samlCache))
            {
                configuration.GetUidPwdConfig().SetPwd(GetControlText(PASSWORD, kelvo_wstring()));
            }
        }
        configuration.SetDelegationUID(ReadTrimmedControlText(dialog, DELEGATION_UID));
        configuration.SetThriftTransport(Decimal(GetSelectedTransportFromDlg()));
        return true;
    }

    // Stores the host only when the box has text. An empty box is reported and leaves the stored
    // host as it was.
    bool TolvaConfigurationDialog::ValidateHost()
    {
        const kelvo_wstring host = GetControlText(HOST, kelvo_wstring());
        if (!IsEmpty(host))
        {
            m_configuration->SetHost(host);
            return true;
        }
        ShowResourceMessage(128, 130);
        return false;
    }

    // A refused port is not silently corrected. Under mechanism 6, for instance, the user sees
    // message 127, the box changes to 443 and the result is false. The next OK finds 443 in the
    // box, the comparison matches and the port is stored.
    bool TolvaConfigurationDialog::ValidatePort(std::int32_t in_authMech)
    {
        // The OCI layout has no port box, so there is nothing to read or refuse.
        if (TolvaUtils::IsOCIDriver())
        {
            return true;
        }
        const kelvo_wstring text = GetControlText(PORT, kelvo_wstring());
        const kelvo_wstring port = ApplyDefaultPortIfInvalid(text, in_authMech);
        if (port != text)
        {
            ShowResourceMessage(127, 126);
            SetControlText(PORT, port);
            return false;
        }
        m_configuration->SetPort(text);
        return true;
    }

    // Tests with the values in the window, not the saved ones, so they are read into the
    // configuration first. A refused value has already been reported by then, and the test does
    // not start.
    void TolvaConfigurationDialog::DoTestAction(void* in_window)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_logger, MAIN_NAMESPACE, MAIN_CLASS);
        TolvaConfiguration& configuration = *m_configuration;
        if (!ReadConfigValuesFromDlg())
        {
            return;
        }
        // The guard lives inside this block, so on an exception it has restored the settings
        // before the catch clause shows the message. Exceptions of other types also trigger the
        // restore and then travel on to the caller.
        try
        {
            // Restores the three keys and the plain-secret choice whatever ends the test.
            TestSettingsGuard guard(configuration);
            for (const char16_t* key : TestSettingsGuard::NO_PROMPT_KEYS)
            {
                // The sign-in dialogs may appear during the test connection.
                configuration.SetValue(MainText(key), MainText(u"1"));
            }
            // The test connects with the secrets as typed; only this model's next save keeps
            // them plain, never another dialog's.
            configuration.KeepPlainValuesForNextSave(true);
            DriverSupport::DSTestResultDialog::Show(in_window, configuration, m_tester);
        }
        catch (const Support::ErrorException& exception)
        {
            KELVO_LOG_ERROR(configuration.GetLog(), MAIN_NAMESPACE, "QOConfigurationDialog", "DoTestAction: %s",
                            exception.what());
            DriverSupport::ShowExceptionMessageBox(in_window, exception, m_logger);
        }
    }
}
