#pragma once

// The one front end of the process that shows dialogs, message boxes and choosers to a user,
// chosen at start; and the operations of the dialog layer that go through it. Without a front
// end nothing is shown: dialogs answer DIALOG_NOT_SHOWN, message boxes their default button
// (logged), choosers a cancel.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Support/PlatformAbstraction/Dialogs/Dialog.h"

namespace Kelvo::Support
{
    class ILogger;

    struct MessageBoxRequest
    {
        void* m_owner = nullptr;
        std::u16string m_text;
        std::u16string m_caption;
        std::uint32_t m_style = DialogCodes::MB_OK;
    };

    /// Flags of a file chooser.
    namespace FileChooserFlags
    {
        inline constexpr std::uint32_t FILE_MUST_EXIST = 0x1;
        inline constexpr std::uint32_t PATH_MUST_EXIST = 0x2;
        inline constexpr std::uint32_t CREATE_PROMPT = 0x4;
        inline constexpr std::uint32_t READ_ONLY = 0x8;
    }

    struct FileChooserRequest
    {
        void* m_owner = nullptr;
        bool m_forSaving = false;
        std::u16string m_title;
        /// (display text, pattern) pairs; empty for no filter.
        std::vector<std::pair<std::u16string, std::u16string>> m_filters;
        /// Added (after a ".") to a chosen name without an extension; empty for none.
        std::u16string m_defaultExtension;
        std::u16string m_initialName;
        std::uint32_t m_flags = 0;
    };

    class IDialogFrontEnd
    {
    public:
        virtual ~IDialogFrontEnd() = default;

        /// Acts as the user on a running dialog until it ends (or returns to close it).
        virtual void RunDialog(Dialog& io_dialog) = 0;

        /// The button pressed (IDOK, IDCANCEL, IDYES, IDNO).
        virtual std::int32_t ShowMessageBox(const MessageBoxRequest& in_request) = 0;

        /// The path chosen, or nothing for a cancel.
        virtual std::optional<std::u16string> ChooseFile(const FileChooserRequest& in_request) = 0;

        /// The folder chosen, or nothing for a cancel.
        virtual std::optional<std::u16string> ChooseFolder(void* in_owner, const std::u16string& in_title) = 0;
    };

    class DialogFrontEnd
    {
    public:
        /// The front end, null when none was chosen.
        static std::shared_ptr<IDialogFrontEnd> Get();
        static void Set(std::shared_ptr<IDialogFrontEnd> in_frontEnd);

        /// Whether dialogs can be shown: what a connection's dialog provider answers.
        static bool IsAvailable()
        {
            return nullptr != Get();
        }

        /// The desktop the dialogs are placed on (screen pixels); 1920 by 1080 at first.
        static DialogRect GetDesktopRect();
        static void SetDesktopRect(const DialogRect& in_rect);
    };

    /// The button a message box of this style answers when nobody presses one: the first, or
    /// the second with MB_DEFBUTTON2.
    std::int32_t GetDefaultMessageBoxAnswer(std::uint32_t in_style);

    /// Shows a message box; without a front end the default button (the second one with
    /// MB_DEFBUTTON2), and the box's text goes to the log (may be null) as a warning.
    std::int32_t ShowDialogMessageBox(const MessageBoxRequest& in_request, ILogger* in_logger);

    /// Runs a file chooser and checks its answer: a file that must exist must be a regular
    /// file, a path that must exist must have its folder; a name without an extension gets
    /// the default one. A refused answer counts as a cancel (logged).
    std::optional<std::u16string> ChooseDialogFile(const FileChooserRequest& in_request, ILogger* in_logger);

    /// Runs a folder chooser: only an existing folder counts.
    std::optional<std::u16string> ChooseDialogFolder(void* in_owner, const std::u16string& in_title);

    /// The user's documents folder: what `xdg-user-dir DOCUMENTS` prints, else $HOME; empty
    /// when neither is known.
    std::string GetDocumentsFolder();
}
