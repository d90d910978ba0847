/*
 * Gives setup dialogs their shared steps: moving text in and out of controls, choosing files,
 * showing message boxes, placing the window and running handlers. A dialog message enters through
 * RunDialogProcedure, which runs the caller's callback inside RunDialogStep. There a
 * DSSetupException or ErrorException becomes text, is logged when a logger is given, and is shown
 * in a box owned by the dialog. No dialog state is kept here; the two switch texts and the
 * messages registered with the driver's message source are what outlives a call.
 */
#include "shared-driversupport/Source/Resources/Dialogs/DSDialogUtils.h"

#include "DSI/DSIDriverSingleton.h"
#include "DSI/DSIMessageSource.h"
#include "DSI/IDriver.h"
#include "Support/ErrorException.h"
#include "Support/PlatformAbstraction/Dialogs/DialogFrontEnd.h"
#include "Support/PlatformAbstraction/KelvoSettingReader.h"
#include "Support/ILogger.h"
#include "shared-driversupport/Source/GeneralUtils/DSSetupException.h"
#include "shared-driversupport/Source/GeneralUtils/DSStringResources.h"
#include "shared-driversupport/Source/Product/DSProductSettings.h"
#include "shared-driversupport/Source/GeneralUtils/DSUtils.h"

namespace Kelvo::DriverSupport
{
    namespace
    {
        constexpr std::uint32_t ERROR_CAPTION_ID = 9101;
        constexpr std::uint32_t WARNING_CAPTION_ID = 9130;

        // Errors and warnings both come through here with the same OK button and warning icon; the
        // caption is the one thing that tells them apart.
        void ShowWarningBox(void* in_owner, const kelvo_wstring& in_text, std::uint32_t in_captionId, Support::ILogger* in_logger)
        {
            kelvo_wstring caption;
            DSStringResources::LoadStringResource(caption, in_captionId);
            Support::MessageBoxRequest request;
            request.m_owner = in_owner;
            request.m_text = in_text.GetAsPlatformWString();
            request.m_caption = caption.GetAsPlatformWString();
            request.m_style = Support::DialogCodes::MB_OK | Support::DialogCodes::MB_ICONWARNING;
            Support::ShowDialogMessageBox(request, in_logger);
        }
    }

    // The two texts are created on first use and never deleted, so the returned reference stays
    // valid for the rest of the process, even while other static objects are being destroyed.
    const kelvo_wstring& SwitchText(bool in_on)
    {
        static const kelvo_wstring* const s_on = new kelvo_wstring(u"1");
        static const kelvo_wstring* const s_off = new kelvo_wstring(u"0");
        return in_on ? *s_on : *s_off;
    }

    // Just the exact text "1" is on; "0", an empty text, "true" or " 1" all count as off.
    bool IsSwitchOn(const kelvo_wstring& in_value)
    {
        return SwitchText(true) == in_value;
    }

    // Trimmed, so a field holding nothing but blanks reads as empty.
    kelvo_wstring GetDialogItemText(Support::Dialog& in_dialog, std::int32_t in_controlId)
    {
        kelvo_wstring text(in_dialog.GetItemText(in_controlId));
        text.Trim();
        return text;
    }

    // Returns the item as the list holds it, without the trimming that GetSelectedListText does.
    kelvo_wstring GetListBoxItemText(Support::Dialog& in_dialog, std::int32_t in_controlId, std::int32_t in_index)
    {
        return kelvo_wstring(in_dialog.GetItemString(in_controlId, in_index));
    }

    void SetDialogItemText(Support::Dialog& in_dialog, std::int32_t in_controlId, const kelvo_wstring& in_text)
    {
        in_dialog.SetItemText(in_controlId, in_text.GetAsPlatformWString());
    }

    kelvo_wstring GetSelectedListText(Support::Dialog& in_dialog, std::int32_t in_controlId)
    {
        kelvo_wstring text(in_dialog.GetItemString(in_controlId, in_dialog.GetCurSel(in_controlId)));
        text.Trim();
        return text;
    }

    // Looks for the whole text, not a prefix, and hands the index found straight to SetCurSel. The
    // return value is therefore SetCurSel's result, not the search's.
    std::int32_t SelectListText(Support::Dialog& io_dialog, std::int32_t in_controlId, const kelvo_wstring& in_text)
    {
        return io_dialog.SetCurSel(in_controlId,
                                   io_dialog.FindStringExact(in_controlId, -1, in_text.GetAsPlatformWString()));
    }

    // Lets the user pick an existing file and puts its path into the control. The filter list may
    // be null, in which case the request carries no filters.
    void BrowseForFile(Support::Dialog& in_dialog, std::int32_t in_controlId, const DSFileFilterList* in_filters,
                       Support::ILogger* in_logger)
    {
        Support::FileChooserRequest request;
        request.m_owner = in_dialog.GetHandle();
        request.m_flags = Support::FileChooserFlags::FILE_MUST_EXIST | Support::FileChooserFlags::PATH_MUST_EXIST;
        if (nullptr != in_filters)
        {
            for (const auto& [display, pattern] : *in_filters)
            {
                request.m_filters.emplace_back(display.GetAsPlatformWString(), pattern.GetAsPlatformWString());
            }
        }
        // Without a chosen path the control keeps its present text.
        if (const std::optional<std::u16string> path = Support::ChooseDialogFile(request, in_logger))
        {
            in_dialog.SetItemText(in_controlId, *path);
        }
    }

    void ShowDSNConfigurationError(void* in_owner, const kelvo_wstring& in_text, Support::ILogger* in_logger)
    {
        ShowWarningBox(in_owner, in_text, ERROR_CAPTION_ID, in_logger);
    }

    void ShowDSNConfigurationWarning(void* in_owner, const kelvo_wstring& in_text, Support::ILogger* in_logger)
    {
        ShowWarningBox(in_owner, in_text, WARNING_CAPTION_ID, in_logger);
    }

    // Without a driver object there is no message source to look the text up in, so the
    // exception's own what() text is returned instead of a localized one.
    kelvo_wstring GetLocalizedErrorMessage(const Support::ErrorException& in_exception)
    {
        DSI::IDriver* const driver = DSI::DSIDriverSingleton::GetDSIDriver();
        if (nullptr == driver)
        {
            return kelvo_wstring::CreateFromUTF8(in_exception.what());
        }
        const Support::SharedPtr<DSI::DSIMessageSource> source = driver->GetMessageSource();
        try
        {
            // Runs on every call because nothing here records that it was done before; from the
            // second registration on, the duplicate error caught below is the normal case.
            source->RegisterMessages("DSMessages", DS_ERROR);
        }
        catch (const Support::ErrorException& exception)
        {
            // Registered by an earlier call: the messages are there.
            if (kelvo_wstring(u"DuplicateComponentErr") != exception.GetLocalizableDiagnostic().GetMessageKey())
            {
                // Any other registration failure goes on to the caller unchanged.
                throw;
            }
        }
        return in_exception.GetLocalizedMessage(source.Get(), Support::KelvoSettingReader::GetDriverLocale());
    }

    void ShowExceptionMessageBox(void* in_owner, const Support::ErrorException& in_exception, Support::ILogger* in_logger)
    {
        ShowDSNConfigurationError(in_owner, GetLocalizedErrorMessage(in_exception), in_logger);
    }

    void SetWaitCursor()
    {
    }

    void SetArrowCursor()
    {
    }

    void SetDialogIcon(Support::Dialog& in_dialog, std::int32_t in_iconId)
    {
        in_dialog.SetIcon(in_iconId);
    }

    void SetVendorDialogIcon(Support::Dialog& in_dialog)
    {
        constexpr std::int32_t VENDOR_ICON_ID = 9129;
        // For another vendor name the dialog keeps the icon it already has.
        if (kelvo_wstring(u"Kelvo") == DSProductSettings::GetVendorName())
        {
            SetDialogIcon(in_dialog, VENDOR_ICON_ID);
        }
    }

    // Centres the dialog over its owner, or over the desktop when the owner's handle yields no
    // dialog, then shifts it back towards the desktop area. The size is not changed.
    void CenterDialog(Support::Dialog& io_dialog)
    {
        const Support::DialogRect desktop = Support::DialogFrontEnd::GetDesktopRect();
        const Support::Dialog* const parent = Support::Dialog::FromHandle(io_dialog.GetOwner());
        const Support::DialogRect reference = (nullptr != parent) ? parent->GetRect() : desktop;
        const Support::DialogRect own = io_dialog.GetRect();
        const std::int32_t width = own.Width();
        const std::int32_t height = own.Height();
        // Half of the edges' sum less the width puts both centres together: a reference from 100
        // to 500 and a width of 300 give x = 150, which leaves 50 on each side.
        std::int32_t x = (reference.m_left + reference.m_right - width) / 2;
        std::int32_t y = (reference.m_top + reference.m_bottom - height) / 2;
        // An owner near a screen edge can push the centred position outside. On a desktop from 0
        // to 1920, x = 1800 with a width of 300 would end at 2100, so x becomes 1620.
        if (x < desktop.m_left)
        {
            x = desktop.m_left;
        }
        else if (x + width > desktop.m_right)
        {
            x = desktop.m_right - width;
        }
        if (y < desktop.m_top)
        {
            y = desktop.m_top;
        }
        else if (y + height > desktop.m_bottom)
        {
            y = desktop.m_bottom - height;
        }
        io_dialog.MoveWindow(Support::DialogRect{x, y, x + width, y + height});
    }

    // Runs one step and reports its failure to the user instead of letting it leave the dialog's
    // handler. The two exception types caught get their text in different ways: a DSSetupException
    // from the string resources, an ErrorException from the driver's messages. Other exception
    // types are not caught here.
    void RunDialogStep(Support::Dialog& io_dialog, Support::ILogger* in_logger, const char* in_namespace,
                       const char* in_className, const std::function<void()>& in_step)
    {
        try
        {
            in_step();
        }
        catch (const DSSetupException& exception)
        {
            kelvo_wstring text;
            DSStringResources::GetTextForEnumValue(exception, text);
            if (nullptr != in_logger)
            {
                // The text goes in as an argument to "%s", so a percent sign inside it is not read
                // as a format.
                in_logger->LogError(in_namespace, in_className, "ActionProc", "%s", text.GetAsUTF8().c_str());
            }
            // Comes after logging, so the failure is already recorded while the box waits for the
            // user.
            ShowDSNConfigurationError(io_dialog.GetHandle(), text, in_logger);
        }
        catch (const Support::ErrorException& exception)
        {
            if (nullptr != in_logger)
            {
                in_logger->LogError(in_namespace, in_className, "ActionProc", exception);
            }
            ShowExceptionMessageBox(io_dialog.GetHandle(), exception, in_logger);
        }
    }

    // Routes one dialog message: initialization and commands go to the caller's callbacks, and
    // both destroy messages run nothing. The result is the command callback's answer for a command
    // and true for the rest.
    bool RunDialogProcedure(Support::Dialog& io_dialog, Support::DialogMessage in_message, std::int32_t in_id,
                            std::int32_t in_notification, Support::ILogger* in_logger, const char* in_namespace,
                            const char* in_className, const std::function<void()>& in_initialize,
                            const std::function<bool(std::int32_t, std::int32_t)>& in_command)
    {
        // Starts as true because a command that throws never reaches the assignment below; its
        // failure has then been shown to the user, and the message counts as handled.
        bool handled = true;
        // Capturing by reference works because RunDialogStep calls the step before it returns and
        // does not store it.
        RunDialogStep(io_dialog, in_logger, in_namespace, in_className, [&] {
            switch (in_message)
            {
                case Support::DialogMessage::INIT_DIALOG: in_initialize(); return;
                case Support::DialogMessage::DESTROY:
                case Support::DialogMessage::NC_DESTROY: return;
                case Support::DialogMessage::COMMAND: handled = in_command(in_id, in_notification); return;
            }
        });
        return handled;
    }
}
