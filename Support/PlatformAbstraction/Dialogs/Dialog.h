#pragma once

// Dialogs as objects: a dialog is built from a template held as data, runs modally under the
// process's dialog front end, and is read and changed through the same operations a dialog
// procedure uses (texts, checks, lists, enabling, visibility, placement). The front end (a
// command reader over a stream, or a test) acts as the user through the User* operations,
// which refuse what a user could not do and send the notifications a user's action sends.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace Kelvo::Support
{
    /// The numbers a dialog procedure sees, with their usual values.
    namespace DialogCodes
    {
        inline constexpr std::int32_t IDOK = 1;
        inline constexpr std::int32_t IDCANCEL = 2;
        inline constexpr std::int32_t IDRETRY = 4;
        inline constexpr std::int32_t IDYES = 6;
        inline constexpr std::int32_t IDNO = 7;

        inline constexpr std::int32_t BN_CLICKED = 0;
        inline constexpr std::int32_t EN_CHANGE = 0x0300;
        inline constexpr std::int32_t EN_UPDATE = 0x0400;
        inline constexpr std::int32_t CBN_SELCHANGE = 1;
        inline constexpr std::int32_t LBN_SELCHANGE = 1;
        inline constexpr std::int32_t LBN_DBLCLK = 2;

        /// What list operations answer for an index past the end or a failed search.
        inline constexpr std::int32_t LB_ERR = -1;

        inline constexpr std::uint32_t MB_OK = 0x0;
        inline constexpr std::uint32_t MB_OKCANCEL = 0x1;
        inline constexpr std::uint32_t MB_YESNO = 0x4;
        inline constexpr std::uint32_t MB_RETRYCANCEL = 0x5;
        inline constexpr std::uint32_t MB_ICONERROR = 0x10;
        inline constexpr std::uint32_t MB_ICONQUESTION = 0x20;
        inline constexpr std::uint32_t MB_ICONWARNING = 0x30;
        inline constexpr std::uint32_t MB_ICONINFORMATION = 0x40;
        inline constexpr std::uint32_t MB_DEFBUTTON2 = 0x100;
    }

    /// A modal run that no front end could show: distinct from every result a dialog ends
    /// with (those are 0 or positive), so no caller takes it for OK.
    inline constexpr std::intptr_t DIALOG_NOT_SHOWN = -1;

    /// True only for a dialog that ran and ended with a positive result.
    inline bool IsDialogAccepted(std::intptr_t in_result)
    {
        return in_result > 0;
    }

    struct DialogRect
    {
        std::int32_t m_left = 0;
        std::int32_t m_top = 0;
        std::int32_t m_right = 0;
        std::int32_t m_bottom = 0;

        std::int32_t Width() const
        {
            return m_right - m_left;
        }

        std::int32_t Height() const
        {
            return m_bottom - m_top;
        }

        bool operator==(const DialogRect&) const = default;
    };

    enum class DialogControlKind
    {
        LABEL,
        EDIT,
        PUSH_BUTTON,
        DEFAULT_BUTTON,
        CHECK_BOX,
        RADIO_BUTTON,
        DROP_DOWN_LIST,
        LIST_BOX,
        GROUP_BOX
    };

    /// Style flags of a control template.
    namespace DialogControlFlags
    {
        inline constexpr std::uint32_t NONE = 0;
        inline constexpr std::uint32_t DIGITS_ONLY = 0x1;
        inline constexpr std::uint32_t PASSWORD = 0x2;
        inline constexpr std::uint32_t READ_ONLY = 0x4;
        inline constexpr std::uint32_t MULTI_LINE = 0x8;
        inline constexpr std::uint32_t HIDDEN = 0x10;
        inline constexpr std::uint32_t DISABLED = 0x20;
        inline constexpr std::uint32_t SORTED = 0x40;
        inline constexpr std::uint32_t AUTO_SCROLL = 0x80;
    }

    /// One control of a template: position and size in dialog units.
    struct DialogItemTemplate
    {
        std::int32_t m_id;
        DialogControlKind m_kind;
        const char16_t* m_text;
        std::int32_t m_x;
        std::int32_t m_y;
        std::int32_t m_width;
        std::int32_t m_height;
        std::uint32_t m_flags;
    };

    struct DialogTemplate
    {
        std::int32_t m_id;
        const char16_t* m_caption;
        std::int32_t m_width;
        std::int32_t m_height;
        std::span<const DialogItemTemplate> m_items;
    };

    enum class DialogMessage
    {
        INIT_DIALOG,
        COMMAND,
        DESTROY,
        NC_DESTROY
    };

    class Dialog;

    /// The procedure of a dialog: true when it handled the message.
    class IDialogProcedure
    {
    public:
        virtual ~IDialogProcedure() = default;

        virtual bool OnMessage(Dialog& io_dialog, DialogMessage in_message, std::int32_t in_id, std::int32_t in_notification) = 0;
    };

    class Dialog
    {
    public:
        /// Runs the template modally over in_owner (an opaque window handle; another running
        /// dialog's handle makes that dialog the parent): WM_INITDIALOG, the front end until
        /// EndDialog, then WM_DESTROY and WM_NCDESTROY. DIALOG_NOT_SHOWN, without sending
        /// anything, when the process has no front end. A front end that stops driving a
        /// dialog that has not ended closes it with 0.
        static std::intptr_t RunModal(const DialogTemplate& in_template, void* in_owner, IDialogProcedure& in_procedure);

        /// The running dialog whose handle this is, else null (an application's handle is only
        /// compared, never followed).
        static Dialog* FromHandle(void* in_handle);

        Dialog(const Dialog&) = delete;
        Dialog& operator=(const Dialog&) = delete;

        void* GetHandle()
        {
            return this;
        }

        void* GetOwner() const
        {
            return m_owner;
        }

        std::int32_t GetTemplateId() const
        {
            return m_templateId;
        }

        // The window -------------------------------------------------------------------

        const std::u16string& GetCaption() const
        {
            return m_caption;
        }

        void SetCaption(const std::u16string& in_caption)
        {
            m_caption = in_caption;
        }

        /// Screen coordinates, pixels.
        const DialogRect& GetRect() const
        {
            return m_rect;
        }

        void MoveWindow(const DialogRect& in_rect)
        {
            m_rect = in_rect;
        }

        void EndDialog(std::intptr_t in_result);

        bool IsEnded() const
        {
            return m_ended;
        }

        std::intptr_t GetResult() const
        {
            return m_result;
        }

        /// The icon ids the dialog was given (small, big); 0 when none.
        void SetIcon(std::int32_t in_iconId)
        {
            m_iconId = in_iconId;
        }

        std::int32_t GetIcon() const
        {
            return m_iconId;
        }

        // Controls, as a dialog procedure changes them (an absent id does nothing and reads
        // empty) ---------------------------------------------------------------------------

        bool HasItem(std::int32_t in_id) const;
        std::vector<std::int32_t> GetItemIds() const;
        DialogControlKind GetItemKind(std::int32_t in_id) const;
        std::uint32_t GetItemFlags(std::int32_t in_id) const;

        /// The text; an edit's change sends EN_UPDATE then EN_CHANGE, as a user's typing does.
        void SetItemText(std::int32_t in_id, const std::u16string& in_text);
        std::u16string GetItemText(std::int32_t in_id) const;
        std::int32_t GetItemTextLength(std::int32_t in_id) const;
        /// The most characters typing may put into an edit; 0 for no limit.
        void SetLimitText(std::int32_t in_id, std::int32_t in_limit);

        /// Check boxes and radio buttons; no notification.
        void CheckButton(std::int32_t in_id, bool in_checked);
        bool IsButtonChecked(std::int32_t in_id) const;

        void EnableItem(std::int32_t in_id, bool in_enabled);
        bool IsItemEnabled(std::int32_t in_id) const;
        void ShowItem(std::int32_t in_id, bool in_visible);
        bool IsItemVisible(std::int32_t in_id) const;

        /// Client coordinates, pixels.
        DialogRect GetItemRect(std::int32_t in_id) const;
        void MoveItem(std::int32_t in_id, const DialogRect& in_rect);

        /// Lists (drop-down lists and list boxes); no notification from any of these.
        void ResetContent(std::int32_t in_id);
        /// Appends, or inserts in order for a sorted list; the new item's index, LB_ERR when
        /// absent.
        std::int32_t AddString(std::int32_t in_id, const std::u16string& in_text);
        std::int32_t GetCount(std::int32_t in_id) const;
        /// Removes the item (the selection follows it, or is cleared when it was the item);
        /// the count left, LB_ERR for an index outside the list.
        std::int32_t DeleteString(std::int32_t in_id, std::int32_t in_index);
        /// The index, or LB_ERR (clearing the selection) for one outside the list.
        std::int32_t SetCurSel(std::int32_t in_id, std::int32_t in_index);
        std::int32_t GetCurSel(std::int32_t in_id) const;
        /// LB_ERR for an index outside the list.
        std::int32_t GetItemStringLength(std::int32_t in_id, std::int32_t in_index) const;
        std::u16string GetItemString(std::int32_t in_id, std::int32_t in_index) const;
        /// The first item after in_start (-1: from the first) that begins with in_prefix,
        /// ignoring case, going round to the start; LB_ERR when none.
        std::int32_t FindString(std::int32_t in_id, std::int32_t in_start, const std::u16string& in_prefix) const;
        /// The same for a whole item text.
        std::int32_t FindStringExact(std::int32_t in_id, std::int32_t in_start, const std::u16string& in_text) const;

        // The user's actions: refused (false, nothing sent) on an absent, disabled or hidden
        // control, or one of another kind -------------------------------------------------

        /// Replaces an edit's text as typing would: digits only where the edit takes only
        /// digits, cut at the edit's limit; EN_UPDATE, EN_CHANGE.
        bool UserType(std::int32_t in_id, const std::u16string& in_text);
        /// CBN_SELCHANGE or LBN_SELCHANGE.
        bool UserSelect(std::int32_t in_id, std::int32_t in_index);
        /// A list box item: LBN_SELCHANGE, LBN_DBLCLK.
        bool UserDoubleClick(std::int32_t in_id, std::int32_t in_index);
        /// A button: a check box toggles, a radio button is checked and the others of its
        /// group cleared; BN_CLICKED.
        bool UserClick(std::int32_t in_id);

        /// The state as lines of text, for a front end to print.
        std::string Describe() const;

    private:
        struct Control
        {
            std::int32_t m_id = 0;
            DialogControlKind m_kind = DialogControlKind::LABEL;
            std::uint32_t m_flags = 0;
            std::u16string m_text;
            DialogRect m_rect;
            bool m_enabled = true;
            bool m_visible = true;
            bool m_checked = false;
            std::int32_t m_limit = 0;
            std::vector<std::u16string> m_items;
            std::int32_t m_selection = DialogCodes::LB_ERR;
        };

        Dialog(const DialogTemplate& in_template, void* in_owner, IDialogProcedure& in_procedure);
        ~Dialog();

        Control* Find(std::int32_t in_id);
        const Control* Find(std::int32_t in_id) const;
        Control* FindUsable(std::int32_t in_id);
        std::int32_t FindInList(std::int32_t in_id, std::int32_t in_start, const std::u16string& in_text, bool in_whole) const;

        /// Sends a message to the procedure; an error escaping it closes the dialog with 0.
        void Send(DialogMessage in_message, std::int32_t in_id, std::int32_t in_notification);

        std::int32_t m_templateId;
        void* m_owner;
        IDialogProcedure& m_procedure;
        std::u16string m_caption;
        DialogRect m_rect;
        std::vector<Control> m_controls;
        std::int32_t m_iconId = 0;
        bool m_ended = false;
        std::intptr_t m_result = 0;
    };
}
