#pragma once

// The operations every setup dialog uses on its controls, message boxes and choosers, over
// the dialog layer. A dialog window here is the running dialog object; an owner is an opaque
// window handle (an application's, or a running dialog's).

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "Support/PlatformAbstraction/Dialogs/Dialog.h"
#include "Support/kelvo_wstring.h"

namespace Kelvo::Support
{
    class ErrorException;
    class ILogger;
}

namespace Kelvo::DriverSupport
{
    using Support::kelvo_wstring;

    /// (display text, pattern) pairs of a file chooser.
    using DSFileFilterList = std::vector<std::pair<kelvo_wstring, kelvo_wstring>>;

    /// The stored text of a switch: "1" or "0".
    const kelvo_wstring& SwitchText(bool in_on);

    /// Only the exact text "1" is on.
    bool IsSwitchOn(const kelvo_wstring& in_value);

    /// The control's text without blanks at either end; empty for an absent control.
    kelvo_wstring GetDialogItemText(Support::Dialog& in_dialog, std::int32_t in_controlId);

    /// The list item's text as it is (not trimmed); empty past the end.
    kelvo_wstring GetListBoxItemText(Support::Dialog& in_dialog, std::int32_t in_controlId, std::int32_t in_index);

    void SetDialogItemText(Support::Dialog& in_dialog, std::int32_t in_controlId, const kelvo_wstring& in_text);

    /// A list's selected item without blanks at either end (what a drop-down list shows);
    /// empty when nothing is selected.
    kelvo_wstring GetSelectedListText(Support::Dialog& in_dialog, std::int32_t in_controlId);

    /// Selects the list item whose whole text is in_text (ignoring case); without one nothing
    /// is selected. The index, or LB_ERR.
    std::int32_t SelectListText(Support::Dialog& io_dialog, std::int32_t in_controlId, const kelvo_wstring& in_text);

    /// The open-file chooser (the file and its folder must exist; in_filters may be null);
    /// the chosen path goes into the control, a cancel leaves it as it was.
    void BrowseForFile(Support::Dialog& in_dialog, std::int32_t in_controlId, const DSFileFilterList* in_filters,
                       Support::ILogger* in_logger = nullptr);

    /// A warning box captioned "DSN Configuration Error" with one OK button.
    void ShowDSNConfigurationError(void* in_owner, const kelvo_wstring& in_text, Support::ILogger* in_logger = nullptr);

    /// The same captioned "DSN Configuration Warning".
    void ShowDSNConfigurationWarning(void* in_owner, const kelvo_wstring& in_text, Support::ILogger* in_logger = nullptr);

    /// The exception's message in the driver's locale, through the process driver's message
    /// source with the driver-support messages registered (once: a second registration is
    /// refused as a duplicate and ignored). The exception's own text without a driver.
    kelvo_wstring GetLocalizedErrorMessage(const Support::ErrorException& in_exception);

    void ShowExceptionMessageBox(void* in_owner, const Support::ErrorException& in_exception,
                                 Support::ILogger* in_logger = nullptr);

    /// Cursors have no meaning without a window system: these do nothing.
    void SetWaitCursor();
    void SetArrowCursor();

    /// Gives the dialog the icon resource (recorded on the dialog).
    void SetDialogIcon(Support::Dialog& in_dialog, std::int32_t in_iconId);

    /// Gives the dialog the vendor's icon when the product is the vendor's own.
    void SetVendorDialogIcon(Support::Dialog& in_dialog);

    /// Centres the dialog over its parent (a running dialog) or else the desktop, kept on the
    /// desktop.
    void CenterDialog(Support::Dialog& io_dialog);

    /// Runs one step of a dialog procedure. A setup error shows the text of its code, any
    /// other error its localized message; either is logged (the function "ActionProc" of the
    /// class) and the dialog stays open.
    void RunDialogStep(Support::Dialog& io_dialog, Support::ILogger* in_logger, const char* in_namespace,
                       const char* in_className, const std::function<void()>& in_step);

    /// The frame of a dialog procedure, each message run as a step (RunDialogStep):
    /// WM_INITDIALOG runs in_initialize, WM_COMMAND in_command (id, notification; true when it
    /// handled the command), WM_DESTROY and WM_NCDESTROY are handled. True when handled.
    bool RunDialogProcedure(Support::Dialog& io_dialog, Support::DialogMessage in_message, std::int32_t in_id,
                            std::int32_t in_notification, Support::ILogger* in_logger, const char* in_namespace,
                            const char* in_className, const std::function<void()>& in_initialize,
                            const std::function<bool(std::int32_t, std::int32_t)>& in_command);
}
