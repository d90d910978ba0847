#include "Support/PlatformAbstraction/Dialogs/DialogFrontEnd.h"

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <mutex>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "Support/ILogger.h"
#include "Support/KelvoLogging.h"
#include "Support/kelvo_wstring.h"

extern char** environ;

namespace Kelvo::Support
{
    namespace
    {
        constexpr const char* LAYER_NAMESPACE = "Kelvo::Support";
        constexpr const char* LAYER_CLASS = "DialogFrontEnd";

        struct FrontEndSlot
        {
            std::mutex m_lock;
            std::shared_ptr<IDialogFrontEnd> m_frontEnd;
            DialogRect m_desktop{0, 0, 1920, 1080};
        };

        FrontEndSlot& Slot()
        {
            static FrontEndSlot* const s_slot = new FrontEndSlot();
            return *s_slot;
        }

        std::filesystem::path ToPath(const std::u16string& in_text)
        {
            return std::filesystem::path(kelvo_wstring(in_text).GetAsUTF8());
        }

        /// Runs the program (searched on PATH, never through a shell) and returns its first
        /// output line; empty when it cannot run or fails.
        std::string FirstOutputLine(const char* in_program, const char* in_argument)
        {
            int pipeEnds[2];
            if (0 != ::pipe2(pipeEnds, O_CLOEXEC))
            {
                return std::string();
            }
            posix_spawn_file_actions_t actions;
            ::posix_spawn_file_actions_init(&actions);
            ::posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
            ::posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
            char* arguments[] = {const_cast<char*>(in_program), const_cast<char*>(in_argument), nullptr};
            pid_t child = 0;
            const int spawned = ::posix_spawnp(&child, in_program, &actions, nullptr, arguments, environ);
            ::posix_spawn_file_actions_destroy(&actions);
            ::close(pipeEnds[1]);
            std::string output;
            if (0 == spawned)
            {
                char buffer[512];
                for (;;)
                {
                    const ssize_t count = ::read(pipeEnds[0], buffer, sizeof(buffer));
                    if ((count < 0) && (EINTR == errno))
                    {
                        continue;
                    }
                    if (count <= 0)
                    {
                        break;
                    }
                    output.append(buffer, static_cast<std::size_t>(count));
                }
                int status = 0;
                while ((::waitpid(child, &status, 0) < 0) && (EINTR == errno))
                {
                }
                if (!WIFEXITED(status) || (0 != WEXITSTATUS(status)))
                {
                    output.clear();
                }
            }
            ::close(pipeEnds[0]);
            const std::size_t end = output.find('\n');
            return (std::string::npos == end) ? output : output.substr(0, end);
        }
    }

    std::shared_ptr<IDialogFrontEnd> DialogFrontEnd::Get()
    {
        std::lock_guard<std::mutex> lock(Slot().m_lock);
        return Slot().m_frontEnd;
    }

    void DialogFrontEnd::Set(std::shared_ptr<IDialogFrontEnd> in_frontEnd)
    {
        std::lock_guard<std::mutex> lock(Slot().m_lock);
        Slot().m_frontEnd = std::move(in_frontEnd);
    }

    DialogRect DialogFrontEnd::GetDesktopRect()
    {
        std::lock_guard<std::mutex> lock(Slot().m_lock);
        return Slot().m_desktop;
    }

    void DialogFrontEnd::SetDesktopRect(const DialogRect& in_rect)
    {
        std::lock_guard<std::mutex> lock(Slot().m_lock);
        Slot().m_desktop = in_rect;
    }

    std::int32_t GetDefaultMessageBoxAnswer(std::uint32_t in_style)
    {
        const bool second = 0 != (in_style & DialogCodes::MB_DEFBUTTON2);
        switch (in_style & 0xF)
        {
            case DialogCodes::MB_OKCANCEL: return second ? DialogCodes::IDCANCEL : DialogCodes::IDOK;
            case DialogCodes::MB_YESNO: return second ? DialogCodes::IDNO : DialogCodes::IDYES;
            case DialogCodes::MB_RETRYCANCEL: return second ? DialogCodes::IDCANCEL : DialogCodes::IDRETRY;
            default: return DialogCodes::IDOK;
        }
    }

    std::int32_t ShowDialogMessageBox(const MessageBoxRequest& in_request, ILogger* in_logger)
    {
        if (const std::shared_ptr<IDialogFrontEnd> frontEnd = DialogFrontEnd::Get())
        {
            return frontEnd->ShowMessageBox(in_request);
        }
        const std::int32_t answer = GetDefaultMessageBoxAnswer(in_request.m_style);
        KELVO_LOG_WARNING(in_logger, LAYER_NAMESPACE, LAYER_CLASS, "Message box not shown (%s: %s); answered %d.",
                          kelvo_wstring(in_request.m_caption).GetAsUTF8().c_str(),
                          kelvo_wstring(in_request.m_text).GetAsUTF8().c_str(), answer);
        return answer;
    }

    std::optional<std::u16string> ChooseDialogFile(const FileChooserRequest& in_request, ILogger* in_logger)
    {
        const std::shared_ptr<IDialogFrontEnd> frontEnd = DialogFrontEnd::Get();
        if (nullptr == frontEnd)
        {
            return std::nullopt;
        }
        std::optional<std::u16string> choice = frontEnd->ChooseFile(in_request);
        if (!choice.has_value() || choice->empty())
        {
            return std::nullopt;
        }
        std::filesystem::path path = ToPath(*choice);
        if (!in_request.m_defaultExtension.empty() && !path.has_extension())
        {
            path += "." + kelvo_wstring(in_request.m_defaultExtension).GetAsUTF8();
        }
        std::error_code error;
        const bool fileOk = (0 == (in_request.m_flags & FileChooserFlags::FILE_MUST_EXIST)) ||
                            std::filesystem::is_regular_file(path, error);
        const std::filesystem::path folder = path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
        const bool pathOk = (0 == (in_request.m_flags & FileChooserFlags::PATH_MUST_EXIST)) ||
                            std::filesystem::is_directory(folder, error);
        if (!fileOk || !pathOk)
        {
            KELVO_LOG_WARNING(in_logger, LAYER_NAMESPACE, LAYER_CLASS, "Chosen file refused: %s does not exist.",
                              (fileOk ? folder : path).c_str());
            return std::nullopt;
        }
        return kelvo_wstring::CreateFromUTF8(path.string()).GetAsPlatformWString();
    }

    std::optional<std::u16string> ChooseDialogFolder(void* in_owner, const std::u16string& in_title)
    {
        const std::shared_ptr<IDialogFrontEnd> frontEnd = DialogFrontEnd::Get();
        if (nullptr == frontEnd)
        {
            return std::nullopt;
        }
        std::optional<std::u16string> choice = frontEnd->ChooseFolder(in_owner, in_title);
        std::error_code error;
        if (!choice.has_value() || choice->empty() || !std::filesystem::is_directory(ToPath(*choice), error))
        {
            return std::nullopt;
        }
        return choice;
    }

    std::string GetDocumentsFolder()
    {
        std::string folder = FirstOutputLine("xdg-user-dir", "DOCUMENTS");
        if (!folder.empty())
        {
            return folder;
        }
        const char* const home = std::getenv("HOME");
        return (nullptr != home) ? std::string(home) : std::string();
    }
}
