/*
 * Defines the setup dialog for the driver-wide settings: two fixed layouts, and a filter over the
 * controls of the base dialog. DoModal picks a layout by driver kind and hands it to the base
 * class, which runs it. The overrides that read, write, enable or limit a control ask
 * IsControlSupported first and forward to TolvaConfigurationDialog only when it agrees, so base
 * code may name a left-out control without special handling.
 */
#include "DriverConfig/TDCConfigurationDialog.h"

#include <algorithm>
#include <array>

#include "Utils/TolvaUtils.h"

namespace Kelvo::DriverConfig
{
    namespace
    {
        using Main = Tolva::TolvaConfigurationDialog;
        using Support::DialogControlKind;
        namespace Flags = Support::DialogControlFlags;

        /// Controls that never take part, sorted.
        constexpr std::array<std::int32_t, 5> UNSUPPORTED = {Main::HOST, Main::PORT, Main::USER_NAME, Main::PASSWORD,
                                                             Main::PASSWORD_OPTIONS};
        // The binary search in IsControlSupported relies on ascending ids. An id added out of
        // order stops the build here instead of being missed at run time.
        static_assert(std::is_sorted(UNSUPPORTED.begin(), UNSUPPORTED.end()));

        // After the text come left, top, width and height. The Authentication box runs from 45 to
        // 45 + 130 = 175, so the Delegation UID row (143 to 157) lies inside it and the next box
        // starts below it at 178. Moving a row means checking these sums by hand. Items with id -1
        // share that id, so code cannot address one of them by it.
        constexpr Support::DialogItemTemplate TDC_ITEMS[] = {
            {1061, DialogControlKind::LABEL, u"Spark Server Type:", 7, 9, 80, 8, Flags::NONE},
            {Main::SERVER_TYPE, DialogControlKind::DROP_DOWN_LIST, u"", 90, 7, 170, 80, Flags::NONE},
            {Main::OCI_OPTIONS, DialogControlKind::PUSH_BUTTON, u"OCI Options...", 265, 7, 80, 14, Flags::NONE},
            {1085, DialogControlKind::LABEL, u"Service Discovery Mode:", 7, 27, 80, 8, Flags::NONE},
            {Main::DISCOVERY_MODE, DialogControlKind::DROP_DOWN_LIST, u"", 90, 25, 170, 60, Flags::NONE},
            {Main::DISCOVERY_OPTIONS, DialogControlKind::PUSH_BUTTON, u"Service Discovery Options...", 265, 25, 100, 14,
             Flags::NONE},
            {-1, DialogControlKind::GROUP_BOX, u"Authentication", 4, 45, 360, 130, Flags::NONE},
            {-1, DialogControlKind::LABEL, u"Mechanism:", 10, 59, 70, 8, Flags::NONE},
            {Main::MECHANISM, DialogControlKind::DROP_DOWN_LIST, u"", 90, 57, 170, 80, Flags::NONE},
            {-1, DialogControlKind::LABEL, u"Realm: ", 10, 77, 70, 8, Flags::NONE},
            {Main::REALM, DialogControlKind::EDIT, u"", 90, 75, 170, 14, Flags::AUTO_SCROLL},
            {-1, DialogControlKind::LABEL, u"Host FQDN:", 10, 95, 70, 8, Flags::NONE},
            {Main::HOST_FQDN, DialogControlKind::EDIT, u"", 90, 93, 170, 14, Flags::AUTO_SCROLL},
            {-1, DialogControlKind::LABEL, u"Service Name:", 10, 113, 70, 8, Flags::NONE},
            {Main::SERVICE_NAME, DialogControlKind::EDIT, u"", 90, 111, 170, 14, Flags::AUTO_SCROLL},
            {Main::CANONICALIZE_PRINCIPAL, DialogControlKind::CHECK_BOX, u"Canonicalize Principal FQDN", 90, 128, 130, 10,
             Flags::NONE},
            {Main::DELEGATE_KRB_CREDS, DialogControlKind::CHECK_BOX, u"Delegate Kerberos Credentials", 225, 128, 130, 10,
             Flags::NONE},
            {-1, DialogControlKind::LABEL, u"Delegation UID:", 10, 145, 70, 8, Flags::NONE},
            {Main::DELEGATION_UID, DialogControlKind::EDIT, u"", 90, 143, 170, 14, Flags::AUTO_SCROLL},
            {Main::OAUTH_OPTIONS, DialogControlKind::PUSH_BUTTON, u"OAuth Options...", 265, 143, 90, 14, Flags::NONE},
            {-1, DialogControlKind::GROUP_BOX, u"", 4, 178, 360, 24, Flags::NONE},
            {1094, DialogControlKind::LABEL, u"Thrift Transport:", 10, 187, 70, 8, Flags::NONE},
            {Main::TRANSPORT, DialogControlKind::DROP_DOWN_LIST, u"", 90, 185, 80, 60, Flags::SORTED},
            {Main::PROXY_OPTIONS, DialogControlKind::PUSH_BUTTON, u"Proxy Options...", 7, 208, 80, 14, Flags::NONE},
            {Main::HTTP_OPTIONS, DialogControlKind::PUSH_BUTTON, u"HTTP Options...", 92, 208, 80, 14, Flags::NONE},
            {Main::SSL_OPTIONS, DialogControlKind::PUSH_BUTTON, u"SSL Options...", 177, 208, 80, 14, Flags::NONE},
            {Main::ADVANCED_OPTIONS, DialogControlKind::PUSH_BUTTON, u"Advanced Options...", 7, 226, 80, 14, Flags::NONE},
            {Main::LOGGING_OPTIONS, DialogControlKind::PUSH_BUTTON, u"Logging Options...", 92, 226, 80, 14, Flags::NONE},
            {Main::VERSION, DialogControlKind::LABEL, u"v.xxxx (xx-bit)", 7, 248, 120, 8, Flags::NONE},
            {Support::DialogCodes::IDOK, DialogControlKind::DEFAULT_BUTTON, u"OK", 255, 246, 50, 14, Flags::NONE},
            {Support::DialogCodes::IDCANCEL, DialogControlKind::PUSH_BUTTON, u"Cancel", 310, 246, 50, 14, Flags::NONE},
        };

        // The short layout reuses the control ids of the long one, so the same base code serves
        // both. It has no authentication, discovery or transport rows. IsControlSupported does not
        // look at which layout is running: a call for the mechanism is still forwarded to the
        // base.
        constexpr Support::DialogItemTemplate TDC_OCI_ITEMS[] = {
            {1061, DialogControlKind::LABEL, u"Server Type:", 7, 9, 80, 8, Flags::NONE},
            {Main::SERVER_TYPE, DialogControlKind::DROP_DOWN_LIST, u"", 90, 7, 170, 60, Flags::NONE},
            {Main::OCI_OPTIONS, DialogControlKind::PUSH_BUTTON, u"OCI Options...", 265, 7, 80, 14, Flags::NONE},
            {Main::HTTP_OPTIONS, DialogControlKind::PUSH_BUTTON, u"HTTP Options...", 7, 28, 80, 14, Flags::NONE},
            {Main::SSL_OPTIONS, DialogControlKind::PUSH_BUTTON, u"SSL Options...", 92, 28, 80, 14, Flags::NONE},
            {Main::PROXY_OPTIONS, DialogControlKind::PUSH_BUTTON, u"Proxy Options...", 177, 28, 80, 14, Flags::NONE},
            {Main::ADVANCED_OPTIONS, DialogControlKind::PUSH_BUTTON, u"Advanced Options...", 7, 46, 80, 14, Flags::NONE},
            {Main::LOGGING_OPTIONS, DialogControlKind::PUSH_BUTTON, u"Logging Options...", 92, 46, 80, 14, Flags::NONE},
            {Main::VERSION, DialogControlKind::LABEL, u"v.xxxx (xx-bit)", 7, 68, 120, 8, Flags::NONE},
            {Support::DialogCodes::IDOK, DialogControlKind::DEFAULT_BUTTON, u"OK", 255, 66, 50, 14, Flags::NONE},
            {Support::DialogCodes::IDCANCEL, DialogControlKind::PUSH_BUTTON, u"Cancel", 310, 66, 50, 14, Flags::NONE},
        };

        // The height follows from the lowest row: OK and Cancel end at 246 + 14 = 260, which
        // leaves a margin of 6 below them.
        constexpr Support::DialogTemplate TDC_TEMPLATE{TDCConfigurationDialog::TEMPLATE_ID, u"Configuration", 370, 266,
                                                       TDC_ITEMS};
        // The same margin of 6 applies here: the buttons end at 66 + 14 = 80 of 86.
        constexpr Support::DialogTemplate TDC_OCI_TEMPLATE{TDCConfigurationDialog::OCI_TEMPLATE_ID, u"Configuration", 370,
                                                           86, TDC_OCI_ITEMS};
    }

    // Both pointers go on to the base class. RunProgram declares the logger and the configuration
    // before the dialog, so they outlive it; another caller must keep that order.
    TDCConfigurationDialog::TDCConfigurationDialog(TDCConfiguration* in_configuration, Support::ILogger* in_logger) :
        TolvaConfigurationDialog(in_configuration, kelvo_wstring(u"Configuration"), in_logger)
    {
        // Driver-wide settings belong to no single data source, and neither layout has a field in
        // which a name could be typed.
        SetDsnNameRequired(false);
    }

    // Returns the base's result unchanged. RunProgram passes it to IsDialogAccepted and saves the
    // configuration only when that holds.
    std::intptr_t TDCConfigurationDialog::DoModal(void* in_parentWindow)
    {
        return RunTemplate(Tolva::TolvaUtils::IsOCIDriver() ? TDC_OCI_TEMPLATE : TDC_TEMPLATE, in_parentWindow);
    }

    // The one place that decides which controls take part; IsControlRequired returns the same
    // answer. It works by exclusion, so an id it does not know counts as supported.
    bool TDCConfigurationDialog::IsControlSupported(std::int32_t in_controlId)
    {
        if (std::binary_search(UNSUPPORTED.begin(), UNSUPPORTED.end(), in_controlId))
        {
            return false;
        }
        // Neither layout holds an item with this id, but a call that names it is still filtered.
        constexpr std::int32_t ZK_NAMESPACE = 1087;
        // The ids are compared first, so the suppression setting is asked for just these two. With
        // suppression on, DISCOVERY_MODE gives false; with it off, true. DISCOVERY_OPTIONS is not
        // tested here and stays supported in both cases.
        if (((Main::DISCOVERY_MODE == in_controlId) || (ZK_NAMESPACE == in_controlId)) &&
            Tolva::TolvaUtils::IsServiceDiscoverySuppressed())
        {
            return false;
        }
        return true;
    }

    // For a left-out control the result is empty text, not in_default: asking for PORT with a
    // default of "123" gives "". The caller's default counts only for controls that take part.
    kelvo_wstring TDCConfigurationDialog::GetControlText(std::int32_t in_controlId, const kelvo_wstring& in_default)
    {
        return IsControlSupported(in_controlId) ? TolvaConfigurationDialog::GetControlText(in_controlId, in_default)
                                                : kelvo_wstring(u"");
    }

    // Text for a left-out control is dropped without an error, and a later GetControlText for it
    // still gives empty text.
    void TDCConfigurationDialog::SetControlText(std::int32_t in_controlId, const kelvo_wstring& in_text)
    {
        if (IsControlSupported(in_controlId))
        {
            TolvaConfigurationDialog::SetControlText(in_controlId, in_text);
        }
    }

    // A request for a left-out control has no effect and reports nothing to the caller.
    void TDCConfigurationDialog::EnableControl(std::int32_t in_controlId)
    {
        if (IsControlSupported(in_controlId))
        {
            TolvaConfigurationDialog::EnableControl(in_controlId);
        }
    }

    // Filtered like SetControlText, so a limit is set just where text can be set too.
    void TDCConfigurationDialog::SetControlTextLimit(std::int32_t in_controlId, std::int32_t in_limit)
    {
        if (IsControlSupported(in_controlId))
        {
            TolvaConfigurationDialog::SetControlTextLimit(in_controlId, in_limit);
        }
    }
}
