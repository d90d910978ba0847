#include "Support/PlatformAbstraction/Dialogs/DialogScriptFrontEnd.h"

#include <charconv>
#include <sstream>

#include "Support/kelvo_wstring.h"

namespace Kelvo::Support
{
    namespace
    {
        std::string U8(const std::u16string& in_text)
        {
            return kelvo_wstring(in_text).GetAsUTF8();
        }

        std::u16string U16(const std::string& in_text)
        {
            return kelvo_wstring::CreateFromUTF8(in_text).GetAsPlatformWString();
        }

        bool ParseInt(const std::string& in_text, std::int32_t& out_value)
        {
            const char* const end = in_text.data() + in_text.size();
            const auto result = std::from_chars(in_text.data(), end, out_value);
            return (std::errc() == result.ec) && (end == result.ptr) && !in_text.empty();
        }

        /// The command word and the rest of the line after one blank.
        void Split(const std::string& in_line, std::string& out_word, std::string& out_rest)
        {
            const std::size_t blank = in_line.find(' ');
            out_word = in_line.substr(0, blank);
            out_rest = (std::string::npos == blank) ? std::string() : in_line.substr(blank + 1);
        }
    }

    bool DialogScriptFrontEnd::NextLine(std::string& out_line)
    {
        if (!m_pending.empty())
        {
            out_line = std::move(m_pending.front());
            m_pending.pop_front();
            return true;
        }
        while (std::getline(m_input, out_line))
        {
            if (!out_line.empty() && ('\r' == out_line.back()))
            {
                out_line.pop_back();
            }
            if (!out_line.empty() && ('#' != out_line.front()))
            {
                return true;
            }
        }
        return false;
    }

    std::optional<std::string> DialogScriptFrontEnd::TakeIf(const std::string& in_command)
    {
        std::string line;
        if (!NextLine(line))
        {
            return std::nullopt;
        }
        std::string word;
        std::string rest;
        Split(line, word, rest);
        if (word == in_command)
        {
            return rest;
        }
        m_pending.push_front(line);
        return std::nullopt;
    }

    void DialogScriptFrontEnd::RunDialog(Dialog& io_dialog)
    {
        m_output << io_dialog.Describe() << std::flush;
        std::string line;
        while (!io_dialog.IsEnded() && NextLine(line))
        {
            if (!Execute(io_dialog, line))
            {
                m_output << "refused: " << line << "\n" << std::flush;
            }
        }
    }

    bool DialogScriptFrontEnd::Execute(Dialog& io_dialog, const std::string& in_line)
    {
        std::string word;
        std::string rest;
        Split(in_line, word, rest);
        if ("state" == word)
        {
            m_output << io_dialog.Describe() << std::flush;
            return true;
        }
        if ("close" == word)
        {
            io_dialog.EndDialog(0);
            return true;
        }
        std::string idText;
        std::string argument;
        Split(rest, idText, argument);
        std::int32_t id = 0;
        if (!ParseInt(idText, id))
        {
            return false;
        }
        std::int32_t index = 0;
        if ("type" == word)
        {
            return io_dialog.UserType(id, U16(argument));
        }
        if (("click" == word) || ("toggle" == word))
        {
            return argument.empty() && io_dialog.UserClick(id);
        }
        if ("select" == word)
        {
            return ParseInt(argument, index) && io_dialog.UserSelect(id, index);
        }
        if ("dblclick" == word)
        {
            return ParseInt(argument, index) && io_dialog.UserDoubleClick(id, index);
        }
        return false;
    }

    std::int32_t DialogScriptFrontEnd::ShowMessageBox(const MessageBoxRequest& in_request)
    {
        m_output << "message-box \"" << U8(in_request.m_caption) << "\": " << U8(in_request.m_text) << "\n" << std::flush;
        std::int32_t answer = GetDefaultMessageBoxAnswer(in_request.m_style);
        if (const std::optional<std::string> given = TakeIf("answer"))
        {
            std::int32_t value = 0;
            if (ParseInt(*given, value))
            {
                answer = value;
            }
        }
        return answer;
    }

    std::optional<std::u16string> DialogScriptFrontEnd::ReadChoice()
    {
        if (const std::optional<std::string> path = TakeIf("pick"))
        {
            return U16(*path);
        }
        TakeIf("cancel");
        return std::nullopt;
    }

    std::optional<std::u16string> DialogScriptFrontEnd::ChooseFile(const FileChooserRequest& in_request)
    {
        m_output << (in_request.m_forSaving ? "save-file" : "open-file") << " \"" << U8(in_request.m_title) << "\" \""
                 << U8(in_request.m_initialName) << "\"\n"
                 << std::flush;
        return ReadChoice();
    }

    std::optional<std::u16string> DialogScriptFrontEnd::ChooseFolder(void* /* in_owner */, const std::u16string& in_title)
    {
        m_output << "choose-folder \"" << U8(in_title) << "\"\n" << std::flush;
        return ReadChoice();
    }
}
