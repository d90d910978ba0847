/*
 * Holds a modal dialog's state in memory and passes events to the application's procedure.
 * RunModal builds the dialog from a template, sends INIT_DIALOG, lets the front end run it, then
 * sends the closing messages and returns the result. Item methods read or change controls from the
 * program's side; the User methods stand for input, so they first check that a control is usable,
 * then update it and notify the procedure through Send. Controls are found by id, and an unknown
 * id gives a neutral value, not an error. A locked set of live dialogs lets FromHandle recognise a
 * handle.
 */
#include "Support/PlatformAbstraction/Dialogs/Dialog.h"

#include <algorithm>
#include <mutex>
#include <set>
#include <sstream>

#include "Support/PlatformAbstraction/Dialogs/DialogFrontEnd.h"
#include "Support/kelvo_wstring.h"

namespace Kelvo::Support
{
    namespace
    {
        /// The running dialogs, so that a handle can be told from an application's.
        std::mutex& LiveDialogsLock()
        {
            // Created on first use and deliberately not freed, so it still exists if a dialog is
            // used while static objects are being destroyed at exit.
            static std::mutex* const s_lock = new std::mutex();
            return *s_lock;
        }

        // Callers must hold LiveDialogsLock while they use the set. It outlives static destruction
        // in the same way as the lock.
        std::set<const void*>& LiveDialogs()
        {
            static std::set<const void*>* const s_dialogs = new std::set<const void*>();
            return *s_dialogs;
        }

        /// Dialog units to pixels for the dialogs' font (4 by 8 units per 6 by 13 pixels).
        DialogRect ToPixels(std::int32_t in_x, std::int32_t in_y, std::int32_t in_width, std::int32_t in_height)
        {
            // The division drops fractions: x = 7 gives 42 / 4 = 10, and y = 14 gives 182 / 8 =
            // 22.
            const std::int32_t left = in_x * 6 / 4;
            const std::int32_t top = in_y * 13 / 8;
            // The size is converted on its own and then added, so equal widths stay equal wherever
            // the item stands: x = 7 with width 50 gives left 10 and right 10 + 75 = 85.
            return DialogRect{left, top, left + (in_width * 6 / 4), top + (in_height * 13 / 8)};
        }

        // The two kinds that hold items and a selection; list changes on other kinds are refused.
        bool IsList(DialogControlKind in_kind)
        {
            return (DialogControlKind::DROP_DOWN_LIST == in_kind) || (DialogControlKind::LIST_BOX == in_kind);
        }

        bool IsButton(DialogControlKind in_kind)
        {
            return (DialogControlKind::PUSH_BUTTON == in_kind) || (DialogControlKind::DEFAULT_BUTTON == in_kind) ||
                   (DialogControlKind::CHECK_BOX == in_kind) || (DialogControlKind::RADIO_BUTTON == in_kind);
        }

        // Empty text counts as digits, so a digits-only edit can still be cleared.
        bool IsDigits(const std::u16string& in_text)
        {
            return std::all_of(in_text.begin(), in_text.end(), [](char16_t in_unit) { return (in_unit >= u'0') && (in_unit <= u'9'); });
        }

        const char* KindName(DialogControlKind in_kind)
        {
            switch (in_kind)
            {
                case DialogControlKind::LABEL: return "label";
                case DialogControlKind::EDIT: return "edit";
                case DialogControlKind::PUSH_BUTTON: return "button";
                case DialogControlKind::DEFAULT_BUTTON: return "default-button";
                case DialogControlKind::CHECK_BOX: return "check-box";
                case DialogControlKind::RADIO_BUTTON: return "radio";
                case DialogControlKind::DROP_DOWN_LIST: return "drop-down";
                case DialogControlKind::LIST_BOX: return "list-box";
                case DialogControlKind::GROUP_BOX: return "group";
            }
            // Reached only by a value outside the enumeration. With no default label, a compiler
            // can warn when a new kind is not handled.
            return "?";
        }

        std::string Quoted(const std::u16string& in_text)
        {
            return "\"" + kelvo_wstring(in_text).GetAsUTF8() + "\"";
        }
    }

    std::intptr_t Dialog::RunModal(const DialogTemplate& in_template, void* in_owner, IDialogProcedure& in_procedure)
    {
        // The shared pointer keeps the front end alive until the dialog is over, even if another
        // one is installed meanwhile.
        const std::shared_ptr<IDialogFrontEnd> frontEnd = DialogFrontEnd::Get();
        if (nullptr == frontEnd)
        {
            // No Dialog is built on this path, so the procedure receives no message at all.
            return DIALOG_NOT_SHOWN;
        }
        Dialog dialog(in_template, in_owner, in_procedure);
        // Sent before the front end runs, so the procedure can fill the controls first. It may
        // also end the dialog here, and an exception does so too; then the dialog is not run.
        dialog.Send(DialogMessage::INIT_DIALOG, 0, 0);
        if (!dialog.m_ended)
        {
            frontEnd->RunDialog(dialog);
        }
        // A front end that returns without an answer gives result 0, the same as a procedure that
        // threw.
        if (!dialog.m_ended)
        {
            dialog.EndDialog(0);
        }
        // The result is settled by now, so an EndDialog call during these two messages changes
        // nothing. The dialog is still registered and its controls can still be read.
        dialog.Send(DialogMessage::DESTROY, 0, 0);
        dialog.Send(DialogMessage::NC_DESTROY, 0, 0);
        return dialog.m_result;
    }

    // The handle is only compared with known addresses and not dereferenced, so a foreign pointer
    // gives null. The lock is released on return, so the result is usable only while that dialog's
    // RunModal is still running.
    Dialog* Dialog::FromHandle(void* in_handle)
    {
        std::lock_guard<std::mutex> lock(LiveDialogsLock());
        return (0 != LiveDialogs().count(in_handle)) ? static_cast<Dialog*>(in_handle) : nullptr;
    }

    // Null texts in the template become empty strings. The dialog's own rectangle starts at 0, 0,
    // because only its size is taken from the template.
    Dialog::Dialog(const DialogTemplate& in_template, void* in_owner, IDialogProcedure& in_procedure) :
        m_templateId(in_template.m_id),
        m_owner(in_owner),
        m_procedure(in_procedure),
        m_caption((nullptr != in_template.m_caption) ? in_template.m_caption : u""),
        m_rect(ToPixels(0, 0, in_template.m_width, in_template.m_height))
    {
        for (const DialogItemTemplate& item : in_template.m_items)
        {
            Control control;
            control.m_id = item.m_id;
            control.m_kind = item.m_kind;
            control.m_flags = item.m_flags;
            control.m_text = (nullptr != item.m_text) ? item.m_text : u"";
            control.m_rect = ToPixels(item.m_x, item.m_y, item.m_width, item.m_height);
            // Enabled and visible start from the flags but live on as separate state: EnableItem
            // and ShowItem leave m_flags as the template gave it.
            control.m_enabled = 0 == (item.m_flags & DialogControlFlags::DISABLED);
            control.m_visible = 0 == (item.m_flags & DialogControlFlags::HIDDEN);
            m_controls.push_back(std::move(control));
        }
        // Registration comes last, so another thread cannot get a half-filled dialog from
        // FromHandle.
        std::lock_guard<std::mutex> lock(LiveDialogsLock());
        LiveDialogs().insert(this);
    }

    Dialog::~Dialog()
    {
        // Runs on every way out of RunModal, including an exception from the front end, so the set
        // keeps no dead address.
        std::lock_guard<std::mutex> lock(LiveDialogsLock());
        LiveDialogs().erase(this);
    }

    void Dialog::EndDialog(std::intptr_t in_result)
    {
        // The first result wins: after EndDialog(1), a later EndDialog(0), such as one from a
        // DESTROY handler, leaves 1.
        if (!m_ended)
        {
            m_ended = true;
            m_result = in_result;
        }
    }

    // The call is direct, so the procedure may change controls or end the dialog before Send
    // returns.
    void Dialog::Send(DialogMessage in_message, std::int32_t in_id, std::int32_t in_notification)
    {
        try
        {
            m_procedure.OnMessage(*this, in_message, in_id, in_notification);
        }
        catch (...)
        {
            // A procedure reports its own errors; one that escapes must not take the process
            // down, and nothing the user entered is taken as confirmed.
            EndDialog(0);
        }
    }

    // The first match in template order wins, so of several items sharing an id only the first can
    // be reached. The pointer stays valid while m_controls does not grow, and these methods add to
    // it only in the constructor.
    Dialog::Control* Dialog::Find(std::int32_t in_id)
    {
        for (Control& control : m_controls)
        {
            if (control.m_id == in_id)
            {
                return &control;
            }
        }
        return nullptr;
    }

    const Dialog::Control* Dialog::Find(std::int32_t in_id) const
    {
        // Casting const away is sound because the other overload only searches.
        return const_cast<Dialog*>(this)->Find(in_id);
    }

    // The gate for user input: a disabled or hidden control, or an ended dialog, gives null. The
    // program's own setters use Find and so still work on such controls.
    Dialog::Control* Dialog::FindUsable(std::int32_t in_id)
    {
        Control* const control = Find(in_id);
        return ((nullptr != control) && control->m_enabled && control->m_visible && !m_ended) ? control : nullptr;
    }

    bool Dialog::HasItem(std::int32_t in_id) const
    {
        return nullptr != Find(in_id);
    }

    // Ids come in template order, repeated ones included.
    std::vector<std::int32_t> Dialog::GetItemIds() const
    {
        std::vector<std::int32_t> ids;
        for (const Control& control : m_controls)
        {
            ids.push_back(control.m_id);
        }
        return ids;
    }

    // An unknown id also gives LABEL; HasItem tells the two cases apart.
    DialogControlKind Dialog::GetItemKind(std::int32_t in_id) const
    {
        const Control* const control = Find(in_id);
        return (nullptr != control) ? control->m_kind : DialogControlKind::LABEL;
    }

    // These are the template's flags, not the present state; for that use IsItemEnabled and
    // IsItemVisible.
    std::uint32_t Dialog::GetItemFlags(std::int32_t in_id) const
    {
        const Control* const control = Find(in_id);
        return (nullptr != control) ? control->m_flags : 0;
    }

    // The program's text is stored whole: the limit, read-only and digits rules belong to
    // UserType.
    void Dialog::SetItemText(std::int32_t in_id, const std::u16string& in_text)
    {
        Control* const control = Find(in_id);
        if (nullptr == control)
        {
            return;
        }
        control->m_text = in_text;
        if (DialogControlKind::EDIT == control->m_kind)
        {
            // The text is already stored, so a handler reads the new value. A handler that sets
            // the same edit again starts another round inside this one, so it needs its own stop
            // condition.
            Send(DialogMessage::COMMAND, in_id, DialogCodes::EN_UPDATE);
            Send(DialogMessage::COMMAND, in_id, DialogCodes::EN_CHANGE);
        }
    }

    std::u16string Dialog::GetItemText(std::int32_t in_id) const
    {
        const Control* const control = Find(in_id);
        return (nullptr != control) ? control->m_text : std::u16string();
    }

    // Counts UTF-16 units, so a character outside the basic plane counts as two.
    std::int32_t Dialog::GetItemTextLength(std::int32_t in_id) const
    {
        return static_cast<std::int32_t>(GetItemText(in_id).size());
    }

    void Dialog::SetLimitText(std::int32_t in_id, std::int32_t in_limit)
    {
        if (Control* const control = Find(in_id))
        {
            // Zero means no limit, and a negative value becomes zero. Text already in the control
            // is not shortened.
            control->m_limit = std::max(in_limit, 0);
        }
    }

    // Changes this one item and sends nothing; unlike UserClick, it does not clear neighbouring
    // radio buttons.
    void Dialog::CheckButton(std::int32_t in_id, bool in_checked)
    {
        if (Control* const control = Find(in_id))
        {
            control->m_checked = in_checked;
        }
    }

    bool Dialog::IsButtonChecked(std::int32_t in_id) const
    {
        const Control* const control = Find(in_id);
        return (nullptr != control) && control->m_checked;
    }

    // No message is sent. From here on FindUsable refuses or accepts user input on the item
    // accordingly.
    void Dialog::EnableItem(std::int32_t in_id, bool in_enabled)
    {
        if (Control* const control = Find(in_id))
        {
            control->m_enabled = in_enabled;
        }
    }

    bool Dialog::IsItemEnabled(std::int32_t in_id) const
    {
        const Control* const control = Find(in_id);
        // An unknown id reads as disabled.
        return (nullptr != control) && control->m_enabled;
    }

    void Dialog::ShowItem(std::int32_t in_id, bool in_visible)
    {
        if (Control* const control = Find(in_id))
        {
            control->m_visible = in_visible;
        }
    }

    bool Dialog::IsItemVisible(std::int32_t in_id) const
    {
        const Control* const control = Find(in_id);
        return (nullptr != control) && control->m_visible;
    }

    DialogRect Dialog::GetItemRect(std::int32_t in_id) const
    {
        const Control* const control = Find(in_id);
        return (nullptr != control) ? control->m_rect : DialogRect();
    }

    // The rectangle is stored as given, in pixels like those made from the template, with no
    // conversion from dialog units.
    void Dialog::MoveItem(std::int32_t in_id, const DialogRect& in_rect)
    {
        if (Control* const control = Find(in_id))
        {
            control->m_rect = in_rect;
        }
    }

    void Dialog::ResetContent(std::int32_t in_id)
    {
        Control* const control = Find(in_id);
        if ((nullptr != control) && IsList(control->m_kind))
        {
            control->m_items.clear();
            // The selection is an index, which would point at nothing once the items are gone.
            control->m_selection = DialogCodes::LB_ERR;
        }
    }

    std::int32_t Dialog::AddString(std::int32_t in_id, const std::u16string& in_text)
    {
        Control* const control = Find(in_id);
        if ((nullptr == control) || !IsList(control->m_kind))
        {
            return DialogCodes::LB_ERR;
        }
        std::vector<std::u16string>& items = control->m_items;
        auto position = items.end();
        // Inserts before the first greater item, ignoring case, so an equal text lands after those
        // already there. Adding "banana" to "Apple", "cherry" gives index 1. This relies on the
        // existing items being in order.
        if (0 != (control->m_flags & DialogControlFlags::SORTED))
        {
            const kelvo_wstring text(in_text);
            position = std::find_if(items.begin(), items.end(), [&](const std::u16string& in_item) {
                return kelvo_wstring(in_item).CaseInsensitiveCompare(text) > 0;
            });
        }
        // Worked out before the insert, which may invalidate the iterator.
        const auto index = static_cast<std::int32_t>(position - items.begin());
        items.insert(position, in_text);
        // The selection follows its text: with item 1 selected, an insert at 1 moves it to 2, and
        // an insert at 2 leaves it. "Nothing selected" is excluded so that it is not counted up
        // into a real index.
        if ((control->m_selection >= index) && (DialogCodes::LB_ERR != control->m_selection))
        {
            ++control->m_selection;
        }
        return index;
    }

    std::int32_t Dialog::GetCount(std::int32_t in_id) const
    {
        const Control* const control = Find(in_id);
        return (nullptr != control) ? static_cast<std::int32_t>(control->m_items.size()) : 0;
    }

    // Returns the number of items left, or LB_ERR when the control or the index does not fit.
    std::int32_t Dialog::DeleteString(std::int32_t in_id, std::int32_t in_index)
    {
        Control* const control = Find(in_id);
        if ((nullptr == control) || !IsList(control->m_kind) || (in_index < 0) ||
            (in_index >= static_cast<std::int32_t>(control->m_items.size())))
        {
            return DialogCodes::LB_ERR;
        }
        control->m_items.erase(control->m_items.begin() + in_index);
        // With item 2 selected, deleting 2 clears the selection, and deleting 0 makes it 1, which
        // is the same text.
        if (control->m_selection == in_index)
        {
            control->m_selection = DialogCodes::LB_ERR;
        }
        else if (control->m_selection > in_index)
        {
            --control->m_selection;
        }
        return static_cast<std::int32_t>(control->m_items.size());
    }

    std::int32_t Dialog::SetCurSel(std::int32_t in_id, std::int32_t in_index)
    {
        Control* const control = Find(in_id);
        if ((nullptr == control) || !IsList(control->m_kind))
        {
            return DialogCodes::LB_ERR;
        }
        // An index out of range is the way to clear the selection, so LB_ERR here does not by
        // itself mean a failure. No message is sent, unlike UserSelect.
        if ((in_index < 0) || (in_index >= static_cast<std::int32_t>(control->m_items.size())))
        {
            control->m_selection = DialogCodes::LB_ERR;
            return DialogCodes::LB_ERR;
        }
        control->m_selection = in_index;
        return in_index;
    }

    std::int32_t Dialog::GetCurSel(std::int32_t in_id) const
    {
        const Control* const control = Find(in_id);
        return (nullptr != control) ? control->m_selection : DialogCodes::LB_ERR;
    }

    // Also serves GetItemString as its check of id and index.
    std::int32_t Dialog::GetItemStringLength(std::int32_t in_id, std::int32_t in_index) const
    {
        const Control* const control = Find(in_id);
        if ((nullptr == control) || (in_index < 0) || (in_index >= static_cast<std::int32_t>(control->m_items.size())))
        {
            return DialogCodes::LB_ERR;
        }
        return static_cast<std::int32_t>(control->m_items[static_cast<std::size_t>(in_index)].size());
    }

    std::u16string Dialog::GetItemString(std::int32_t in_id, std::int32_t in_index) const
    {
        if (DialogCodes::LB_ERR == GetItemStringLength(in_id, in_index))
        {
            return std::u16string();
        }
        // Find cannot return null here, as the length check above has already found the control
        // and accepted the index.
        return Find(in_id)->m_items[static_cast<std::size_t>(in_index)];
    }

    // Starts after in_start, wraps round and looks at each item once, in_start itself last.
    // Passing the previous hit therefore walks through all matches in turn.
    std::int32_t Dialog::FindInList(std::int32_t in_id, std::int32_t in_start, const std::u16string& in_text, bool in_whole) const
    {
        const Control* const control = Find(in_id);
        if ((nullptr == control) || control->m_items.empty())
        {
            return DialogCodes::LB_ERR;
        }
        const auto count = static_cast<std::int32_t>(control->m_items.size());
        // With 4 items, in_start = 1 gives the order 2, 3, 0, 1. in_start = 3 gives first = 4,
        // which the remainder below turns into 0. A start outside the list begins at item 0.
        const std::int32_t first = ((in_start < 0) || (in_start >= count)) ? 0 : in_start + 1;
        const kelvo_wstring wanted(in_text);
        for (std::int32_t step = 0; step < count; ++step)
        {
            const std::int32_t index = (first + step) % count;
            const std::u16string& item = control->m_items[static_cast<std::size_t>(index)];
            // An item shorter than the prefix cannot match. An empty prefix matches the first item
            // looked at.
            if (!in_whole && (item.size() < in_text.size()))
            {
                continue;
            }
            // For a prefix search the item is cut to the prefix's length, so one case-blind
            // comparison serves both kinds of search.
            const kelvo_wstring candidate(in_whole ? item : item.substr(0, in_text.size()));
            if (candidate.CaseInsensitiveEquals(wanted))
            {
                return index;
            }
        }
        return DialogCodes::LB_ERR;
    }

    std::int32_t Dialog::FindString(std::int32_t in_id, std::int32_t in_start, const std::u16string& in_prefix) const
    {
        return FindInList(in_id, in_start, in_prefix, false);
    }

    std::int32_t Dialog::FindStringExact(std::int32_t in_id, std::int32_t in_start, const std::u16string& in_text) const
    {
        return FindInList(in_id, in_start, in_text, true);
    }

    // Replaces the whole text of the edit and does not append. A refusal returns false with the
    // text unchanged and no message sent.
    bool Dialog::UserType(std::int32_t in_id, const std::u16string& in_text)
    {
        Control* const control = FindUsable(in_id);
        if ((nullptr == control) || (DialogControlKind::EDIT != control->m_kind) ||
            (0 != (control->m_flags & DialogControlFlags::READ_ONLY)))
        {
            return false;
        }
        // All or nothing: "12a" is refused entirely, not reduced to "12".
        if ((0 != (control->m_flags & DialogControlFlags::DIGITS_ONLY)) && !IsDigits(in_text))
        {
            return false;
        }
        std::u16string text = in_text;
        // Text that is too long is cut, not refused: with a limit of 3, "12345" is stored as
        // "123".
        if ((control->m_limit > 0) && (text.size() > static_cast<std::size_t>(control->m_limit)))
        {
            text.resize(static_cast<std::size_t>(control->m_limit));
        }
        // Going through SetItemText sends the same two edit notifications as a change made by the
        // program.
        SetItemText(in_id, text);
        return true;
    }

    // Unlike SetCurSel, an index out of range is refused and the old selection stays.
    bool Dialog::UserSelect(std::int32_t in_id, std::int32_t in_index)
    {
        Control* const control = FindUsable(in_id);
        if ((nullptr == control) || !IsList(control->m_kind) || (in_index < 0) ||
            (in_index >= static_cast<std::int32_t>(control->m_items.size())))
        {
            return false;
        }
        control->m_selection = in_index;
        // The code depends on the kind of list. It is sent even when the same item was already
        // selected.
        Send(DialogMessage::COMMAND, in_id,
             (DialogControlKind::LIST_BOX == control->m_kind) ? DialogCodes::LBN_SELCHANGE : DialogCodes::CBN_SELCHANGE);
        return true;
    }

    bool Dialog::UserDoubleClick(std::int32_t in_id, std::int32_t in_index)
    {
        const Control* const control = Find(in_id);
        // UserSelect runs last in this test, so other kinds of control are turned away before any
        // selection changes; it also checks that the item is usable and the index valid.
        if ((nullptr == control) || (DialogControlKind::LIST_BOX != control->m_kind) || !UserSelect(in_id, in_index))
        {
            return false;
        }
        // The selection message has gone out before this one, so a handler finds the
        // double-clicked item through GetCurSel.
        Send(DialogMessage::COMMAND, in_id, DialogCodes::LBN_DBLCLK);
        return true;
    }

    // Check marks change before BN_CLICKED goes out, so the handler sees the new state. Push
    // buttons have no state and only send the message.
    bool Dialog::UserClick(std::int32_t in_id)
    {
        Control* const control = FindUsable(in_id);
        if ((nullptr == control) || !IsButton(control->m_kind))
        {
            return false;
        }
        if (DialogControlKind::CHECK_BOX == control->m_kind)
        {
            control->m_checked = !control->m_checked;
        }
        else if (DialogControlKind::RADIO_BUTTON == control->m_kind)
        {
            // The group: the radio buttons next to this one in template order.
            auto self = m_controls.begin() + (control - m_controls.data());
            // For label, radio A, radio B, radio C, button, a click on B walks back to A and stops
            // at the label.
            auto first = self;
            while ((first != m_controls.begin()) && (DialogControlKind::RADIO_BUTTON == (first - 1)->m_kind))
            {
                --first;
            }
            // Runs forward to the first item that is not a radio button, so in that example A and
            // C are cleared and B is set. Any other item between radio buttons splits them into
            // separate groups.
            for (auto it = first; (it != m_controls.end()) && (DialogControlKind::RADIO_BUTTON == it->m_kind); ++it)
            {
                it->m_checked = (it == self);
            }
        }
        Send(DialogMessage::COMMAND, in_id, DialogCodes::BN_CLICKED);
        return true;
    }

    // Gives one line for the dialog, then one indented line for each control in template order, as
    // UTF-8.
    std::string Dialog::Describe() const
    {
        std::ostringstream out;
        out << "dialog " << m_templateId << " " << Quoted(m_caption) << (m_ended ? " ended" : "") << "\n";
        for (const Control& control : m_controls)
        {
            out << "  " << control.m_id << " " << KindName(control.m_kind);
            if (!control.m_enabled)
            {
                out << " disabled";
            }
            if (!control.m_visible)
            {
                out << " hidden";
            }
            // The check state is printed only for the kinds where a click changes it.
            if (((DialogControlKind::CHECK_BOX == control.m_kind) || (DialogControlKind::RADIO_BUTTON == control.m_kind)) &&
                control.m_checked)
            {
                out << " checked";
            }
            // A password edit never shows its text.
            const bool secret = 0 != (control.m_flags & DialogControlFlags::PASSWORD);
            // Five stars whatever the length, so the text gives away only whether something was
            // entered.
            out << " " << (secret ? (control.m_text.empty() ? "\"\"" : "\"*****\"") : Quoted(control.m_text));
            if (IsList(control.m_kind))
            {
                out << " items=[";
                for (std::size_t index = 0; index < control.m_items.size(); ++index)
                {
                    out << (index > 0 ? ", " : "") << Quoted(control.m_items[index]);
                }
                // Prints the raw index, so a list without a selection shows the value of LB_ERR.
                out << "] selected=" << control.m_selection;
            }
            out << "\n";
        }
        return out.str();
    }
}
