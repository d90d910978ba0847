#include "Core/TolvaDialogTestHook.h"

#include <fstream>
#include <memory>
#include <mutex>
#include <sstream>

#include "Support/PlatformAbstraction/Dialogs/DialogFrontEnd.h"
#include "Support/PlatformAbstraction/Dialogs/DialogScriptFrontEnd.h"
#include "Support/PlatformAbstraction/KelvoSettingReader.h"

namespace Kelvo::Tolva
{
    namespace
    {
        /// The streams outlive the command reader that uses them.
        struct ScriptStreams
        {
            std::ifstream m_scriptInput;
            std::ofstream m_scriptOutput;
        };

        class FileScriptFrontEnd : private ScriptStreams, public Support::DialogScriptFrontEnd
        {
        public:
            FileScriptFrontEnd(const std::string& in_script, const std::string& in_transcript) :
                ScriptStreams{std::ifstream(in_script), in_transcript.empty() ? std::ofstream() : std::ofstream(in_transcript)},
                DialogScriptFrontEnd(m_scriptInput, m_scriptOutput)
            {
            }
        };

        std::string DriverWideText(const char* in_key)
        {
            try
            {
                return Support::KelvoSettingReader::ReadSetting(in_key);
            }
            catch (...)
            {
                // An unreadable configuration turns no hook on.
                return std::string();
            }
        }
    }

    void InstallDialogTestHook()
    {
        static std::once_flag s_installed;
        std::call_once(s_installed, [] {
            if (("1" != DriverWideText("EnableTestHooks")))
            {
                return;
            }
            const std::string script = DriverWideText("DialogScript");
            if (script.empty())
            {
                return;
            }
            Support::DialogFrontEnd::Set(std::make_shared<FileScriptFrontEnd>(script, DriverWideText("DialogTranscript")));
        });
    }
}
