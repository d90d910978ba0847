// The setup dialogs as applications reach them through unixODBC: SQLDriverConnect with
// SQL_DRIVER_PROMPT and SQLConfigDataSource with a window. The driver shows dialogs only
// through the dialog test hook (driver-wide EnableTestHooks and DialogScript), which reads
// the user's actions from a script; without it no dialog exists and nothing waits for one.

#include <filesystem>
#include <string>
#include <vector>

#include "driver/QuarventisServiceTest.h"

namespace
{
    using namespace KelvoE2ETest;

#if defined(KELVO_E2E_RUN_CLIENTS) && defined(KELVO_SERVICE_TEST_SERVER_PROGRAM)
    /// Own DSN files and driver-wide settings; with a script, the dialog hook is on.
    class PromptFolder
    {
    public:
        // Each object works in its own folder, and the programs it starts see that folder through
        // m_variables. An empty in_script leaves out the hook keys, so no dialog can appear.
        PromptFolder(const std::string& in_name, const std::string& in_script)
        {
            E2EConfiguration& config = QuarventisConfiguration();
            m_folder = config.Folder() / in_name;
            // This also creates m_folder itself, which the copy and every Write below need to
            // exist.
            std::filesystem::create_directories(m_folder / "config" / "kelvo");
            std::filesystem::copy_file(config.Folder() / "odbcinst.ini", m_folder / "odbcinst.ini",
                                       std::filesystem::copy_options::overwrite_existing);
            // Written empty even when the folder is left from an earlier run, so no old data
            // source stays behind and a test may compare user.ini with the empty text.
            Write("odbc.ini", "");
            Write("user.ini", "");
            // The hook keys are appended to this text further down and belong to the same section,
            // so no other section may be opened before them.
            std::string keys = "[SOFTWARE\\Kelvo\\Kelvo Quarventis ODBC Driver\\Driver]\nLogLevel=6\nLogPath=" +
                               config.LogFolder().string() + "/\nERRORMESSAGESPATH=" +
                               (config.Folder() / "messages").string() + "/\n";
            if (!in_script.empty())
            {
                Write("script.txt", in_script);
                keys += "EnableTestHooks=1\nDialogScript=" + (m_folder / "script.txt").string() +
                        "\nDialogTranscript=" + (m_folder / "transcript.txt").string() + "\n";
            }
            Write("config/kelvo/registry.ini", keys);
            // The changes go into a copy, so other tests keep the shared variables as they were.
            m_variables = config.Variables();
            m_variables["ODBCSYSINI"] = m_folder.string();
            // unixODBC looks for this name inside ODBCSYSINI, so the bare name finds the copy made
            // above.
            m_variables["ODBCINSTINI"] = "odbcinst.ini";
            m_variables["ODBCINI"] = (m_folder / "user.ini").string();
            m_variables["XDG_CONFIG_HOME"] = (m_folder / "config").string();
        }

        // Returns the printed text only. The exit status is dropped, so callers judge a run by
        // parts such as "rc=0".
        std::string Connect(const std::string& in_completion, const std::string& in_text) const
        {
            return RunProcess({"/usr/bin/python3", KELVO_E2E_DRIVER_CONNECT_SCRIPT, in_completion, in_text}, m_variables)
                .m_output;
        }

        // Each element of in_call becomes one argument of the script, in the given order.
        std::string Configure(const std::vector<std::string>& in_call) const
        {
            std::vector<std::string> arguments = {"/usr/bin/python3", KELVO_E2E_CONFIG_DSN_SCRIPT};
            arguments.insert(arguments.end(), in_call.begin(), in_call.end());
            return RunProcess(arguments, m_variables).m_output;
        }

        std::string Read(const char* in_name) const
        {
            return E2EConfiguration::Read(m_folder / in_name);
        }

    private:
        // Replaces the whole file. Opening a stream creates no folders, so the parent folder must
        // be there already.
        void Write(const std::string& in_name, const std::string& in_text) const
        {
            std::ofstream(m_folder / in_name, std::ios::binary | std::ios::trunc) << in_text;
        }

        std::filesystem::path m_folder;
        std::map<std::string, std::string> m_variables;
    };

    bool Contains(const std::string& in_text, const std::string& in_part)
    {
        return std::string::npos != in_text.find(in_part);
    }

    TEST(QuarventisPromptTest, DriverConnectPrompt)
    {
        const ServiceServerProcess server(QuarventisConfiguration().Folder(), "3.5.0", 0xA509);
        // The port is known only once the server runs, so the case table is built after it.
        const std::string port = std::to_string(server.Port());
        const std::string base = "Driver=Quarventis;Host=127.0.0.1;AuthMech=0;ThriftTransport=0;";
        struct Case
        {
            const char* m_name;
            std::string m_script;
            std::string m_completion;
            std::string m_text;
            // Every one of these parts must appear in the output, in any order.
            std::vector<std::string> m_output;
        };
        // The first case starts from port 1, so the server's port in the output can only come from
        // the typed text. Cancel gets the working port, so its rc=100 (SQL_NO_DATA) is not a
        // failed connection.
        const Case cases[] = {
            {"a scripted OK completes the connection string", "type 1030 " + port + "\nclick 1\n", "PROMPT",
             base + "Port=1", {"rc=0", "Port=" + port}},
            {"Cancel", "click 2\n", "PROMPT", base + "Port=" + port, {"rc=100"}},
            {"without a dialog, complete settings connect", "", "PROMPT", base + "Port=" + port, {"rc=0"}},
            {"without a dialog, missing settings are refused", "", "PROMPT", "Driver=Quarventis;AuthMech=0",
             {"rc=-1", "IM008"}},
            {"COMPLETE without a dialog refuses missing settings", "", "COMPLETE", "Driver=Quarventis;AuthMech=0",
             {"rc=-1"}},
        };
        int index = 0;
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.m_name);
            // The index names the folders prompt-0 to prompt-4, so no case sees another's script
            // or transcript.
            const PromptFolder folder("prompt-" + std::to_string(index++), c.m_script);
            const std::string output = folder.Connect(c.m_completion, c.m_text);
            for (const std::string& part : c.m_output)
            {
                EXPECT_TRUE(Contains(output, part)) << part << "\n" << output << "\n" << folder.Read("transcript.txt");
            }
        }
    }

    TEST(QuarventisPromptTest, ConfigDataSourceWithAWindow)
    {
        // The call gives "Host=given" and the script types another host, so finding typed.example
        // in user.ini shows that the dialog's value replaced the given one.
        const PromptFolder typed("configdsn-window-ok", "type 1024 typed.example\ntype 1030 4321\nclick 1\n");
        EXPECT_TRUE(Contains(typed.Configure({"AH", "1", "Quarventis", "DSN=win_dsn;Host=given"}), "result=1"));
        const std::string ini = typed.Read("user.ini");
        EXPECT_TRUE(Contains(ini, "[win_dsn]")) << ini << typed.Read("transcript.txt");
        EXPECT_TRUE(Contains(ini, "Host=typed.example")) << ini;
        EXPECT_TRUE(Contains(ini, "Port=4321")) << ini;

        // A host is typed before Cancel, so there is a change to discard.
        const PromptFolder cancelled("configdsn-window-cancel", "type 1024 typed.example\nclick 2\n");
        // Cancel also reports result=1, so only the empty user.ini tells it apart from OK.
        EXPECT_TRUE(Contains(cancelled.Configure({"AH", "1", "Quarventis", "DSN=win_dsn;Host=given"}), "result=1"));
        EXPECT_EQ("", cancelled.Read("user.ini")) << "Cancel writes nothing";
    }
#endif
}
