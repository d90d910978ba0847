#pragma once

// A front end for tests: each run dialog goes to the handler given for its template (a
// dialog without one is closed as the user would close it), message boxes and choosers are
// recorded and answered from queues.

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Support/PlatformAbstraction/Dialogs/DialogFrontEnd.h"
#include "Support/kelvo_wstring.h"

namespace KelvoTest
{
    inline std::string Utf8(const std::u16string& in_text)
    {
        return Kelvo::Support::kelvo_wstring(in_text).GetAsUTF8();
    }

    inline std::u16string Utf16(const std::string& in_text)
    {
        return Kelvo::Support::kelvo_wstring::CreateFromUTF8(in_text).GetAsPlatformWString();
    }

    class TestFrontEnd : public Kelvo::Support::IDialogFrontEnd
    {
    public:
        using Handler = std::function<void(Kelvo::Support::Dialog&)>;

        struct Box
        {
            std::string m_caption;
            std::string m_text;
            std::uint32_t m_style;
        };

        struct Chooser
        {
            std::string m_title;
            std::string m_initialName;
            bool m_forSaving;
            std::uint32_t m_flags;
        };

        void On(std::int32_t in_templateId, Handler in_handler)
        {
            m_handlers[in_templateId] = std::move(in_handler);
        }

        void RunDialog(Kelvo::Support::Dialog& io_dialog) override
        {
            m_shown.push_back(io_dialog.GetTemplateId());
            const auto found = m_handlers.find(io_dialog.GetTemplateId());
            if (m_handlers.end() != found)
            {
                found->second(io_dialog);
            }
        }

        std::int32_t ShowMessageBox(const Kelvo::Support::MessageBoxRequest& in_request) override
        {
            m_boxes.push_back({Utf8(in_request.m_caption), Utf8(in_request.m_text), in_request.m_style});
            if (m_answers.empty())
            {
                return Kelvo::Support::DialogCodes::IDOK;
            }
            const std::int32_t answer = m_answers.front();
            m_answers.pop_front();
            return answer;
        }

        /// The button the next message box answers (IDOK when none is queued).
        void QueueAnswer(std::int32_t in_answer)
        {
            m_answers.push_back(in_answer);
        }

        std::optional<std::u16string> ChooseFile(const Kelvo::Support::FileChooserRequest& in_request) override
        {
            m_choosers.push_back({Utf8(in_request.m_title), Utf8(in_request.m_initialName), in_request.m_forSaving, in_request.m_flags});
            return NextChoice();
        }

        std::optional<std::u16string> ChooseFolder(void*, const std::u16string& in_title) override
        {
            m_choosers.push_back({Utf8(in_title), "", false, 0});
            return NextChoice();
        }

        /// The next chooser's answer; nothing for a cancel.
        void QueueChoice(std::optional<std::string> in_path)
        {
            m_choices.push_back(std::move(in_path));
        }

        const std::vector<Box>& Boxes() const
        {
            return m_boxes;
        }

        const std::vector<Chooser>& Choosers() const
        {
            return m_choosers;
        }

        const std::vector<std::int32_t>& Shown() const
        {
            return m_shown;
        }

    private:
        std::optional<std::u16string> NextChoice()
        {
            if (m_choices.empty())
            {
                return std::nullopt;
            }
            std::optional<std::string> choice = m_choices.front();
            m_choices.pop_front();
            return choice.has_value() ? std::optional<std::u16string>(Utf16(*choice)) : std::nullopt;
        }

        std::map<std::int32_t, Handler> m_handlers;
        std::vector<Box> m_boxes;
        std::vector<Chooser> m_choosers;
        std::deque<std::optional<std::string>> m_choices;
        std::deque<std::int32_t> m_answers;
        std::vector<std::int32_t> m_shown;
    };

    /// Makes a front end the process's for a scope.
    class ScopedFrontEnd
    {
    public:
        explicit ScopedFrontEnd(std::shared_ptr<Kelvo::Support::IDialogFrontEnd> in_frontEnd)
        {
            Kelvo::Support::DialogFrontEnd::Set(std::move(in_frontEnd));
        }

        ~ScopedFrontEnd()
        {
            Kelvo::Support::DialogFrontEnd::Set(nullptr);
        }

        ScopedFrontEnd(const ScopedFrontEnd&) = delete;
        ScopedFrontEnd& operator=(const ScopedFrontEnd&) = delete;
    };

    /// Installs a TestFrontEnd for a scope.
    struct FrontEndFixture
    {
        std::shared_ptr<TestFrontEnd> m_frontEnd = std::make_shared<TestFrontEnd>();
        ScopedFrontEnd m_scope{m_frontEnd};

        TestFrontEnd& operator*()
        {
            return *m_frontEnd;
        }

        TestFrontEnd* operator->()
        {
            return m_frontEnd.get();
        }
    };
}
