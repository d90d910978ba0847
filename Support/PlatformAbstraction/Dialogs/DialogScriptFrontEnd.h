#pragma once

#include <deque>
#include <istream>
#include <ostream>
#include <string>

#include "Support/PlatformAbstraction/Dialogs/DialogFrontEnd.h"

namespace Kelvo::Support
{
    /// A front end that reads the user's actions as commands, one a line, and prints what the
    /// user would see: a script in tests, standard input for the configuration program.
    ///
    ///   type ID TEXT     types TEXT (the rest of the line, may be empty) into edit ID
    ///   select ID N      selects item N of a list
    ///   dblclick ID N    double-clicks item N of a list box
    ///   click ID         presses a button (toggles a check box, checks a radio button)
    ///   toggle ID        the same as click
    ///   state            prints the dialog's state
    ///   close            closes the dialog (result 0)
    ///   answer N         the button pressed on the message box just shown (IDOK 1, IDCANCEL
    ///                    2, IDRETRY 4, IDYES 6, IDNO 7); without it the box's default button
    ///   pick PATH        the answer to a chooser just shown; "cancel" cancels it
    ///
    /// A dialog's state is printed when it opens. A refused or unreadable command prints
    /// "refused: " and the line. The end of the input closes every open dialog and cancels
    /// every chooser.
    class DialogScriptFrontEnd : public IDialogFrontEnd
    {
    public:
        DialogScriptFrontEnd(std::istream& in_input, std::ostream& in_output) : m_input(in_input), m_output(in_output)
        {
        }

        void RunDialog(Dialog& io_dialog) override;
        std::int32_t ShowMessageBox(const MessageBoxRequest& in_request) override;
        std::optional<std::u16string> ChooseFile(const FileChooserRequest& in_request) override;
        std::optional<std::u16string> ChooseFolder(void* in_owner, const std::u16string& in_title) override;

    private:
        bool NextLine(std::string& out_line);
        /// The next line when it starts with in_command (taken), else nothing (left).
        std::optional<std::string> TakeIf(const std::string& in_command);
        std::optional<std::u16string> ReadChoice();
        bool Execute(Dialog& io_dialog, const std::string& in_line);

        std::istream& m_input;
        std::ostream& m_output;
        std::deque<std::string> m_pending;
    };
}
