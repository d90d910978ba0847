#pragma once

// A DSN model with a small default table, an odbc.ini pair and the driver-wide registry in
// temporary folders. The installer reads ODBCSYSINI once per process, so each test body that
// needs files runs in a process of its own (RunInOwnProcess) with its own folders.

#include <cstdlib>
#include <string>

#include <dlfcn.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include "DSI/DSITestSupport.h"
#include "Support/RecordingLogger.h"
#include "shared-driversupport/DSTestSupport.h"
#include "shared-driversupport/Source/Resources/Dialogs/DSDSNConfiguration.h"

namespace KelvoTest
{
    using Kelvo::Support::kelvo_wstring;

    inline kelvo_wstring W(const std::string& in_text)
    {
        return kelvo_wstring::CreateFromUTF8(in_text);
    }

    /// The text as UTF-8, "<null>" for a NULL text.
    inline std::string U8(const kelvo_wstring& in_text)
    {
        return in_text.IsNull() ? "<null>" : in_text.GetAsUTF8();
    }

    /// The setup code an action throws, -1 when it throws none.
    template <typename Action>
    int SetupCode(Action&& in_action)
    {
        try
        {
            in_action();
        }
        catch (const Kelvo::DriverSupport::DSSetupException& exception)
        {
            return exception.GetCode();
        }
        return -1;
    }

    /// The model with two defaults: Host "localhost" and Port "10000".
    class TestDSNConfiguration : public Kelvo::DriverSupport::DSDSNConfiguration
    {
    public:
        TestDSNConfiguration(Kelvo::Support::ILogger* in_logger, std::int32_t in_requestType = REQUEST_CONFIG_DSN) :
            DSDSNConfiguration(W("Test Driver"), in_logger, in_requestType, true)
        {
        }

        void GetDefaultDriverProperties(Kelvo::DriverSupport::DSNPropertyList& out_properties) override
        {
            out_properties.emplace_back(W("Host"), W("localhost"));
            out_properties.emplace_back(W("Port"), W("10000"));
        }
    };

    /// An attribute list: entries joined by NUL.
    inline kelvo_wstring Attributes(const std::vector<std::string>& in_entries)
    {
        std::u16string units;
        for (const std::string& entry : in_entries)
        {
            const kelvo_wstring wide = W(entry);
            units.append(wide.GetConstBuffer(), static_cast<std::size_t>(wide.GetLength()));
            units.push_back(u'\0');
        }
        return kelvo_wstring(units);
    }

    /// odbc.ini (system), user.ini (user) and the registry hives in one temporary folder; set
    /// before the installer's first call in the process.
    class DsnStore
    {
    public:
        DsnStore()
        {
            ::setenv("ODBCSYSINI", m_folder.Path().c_str(), 1);
            ::setenv("ODBCINI", (m_folder.Path() / "user.ini").c_str(), 1);
            m_folder.Write("odbc.ini", "");
            m_folder.Write("odbcinst.ini", "[Test Driver]\nDriver=/nonexistent/libtest.so\n");
            m_folder.Write("user.ini", "");
        }

        std::string UserIni() const
        {
            return ReadFileText((m_folder.Path() / "user.ini").string());
        }

        std::string SystemIni() const
        {
            return ReadFileText((m_folder.Path() / "odbc.ini").string());
        }

        void WriteUserIni(const std::string& in_text)
        {
            m_folder.Write("user.ini", in_text);
        }

        /// SQLSetConfigMode of the installer (a test-only call).
        static void SetConfigMode(unsigned short in_mode)
        {
            void* library = ::dlopen("libodbcinst.so.2", RTLD_NOW);
            ASSERT_NE(nullptr, library);
            using SetConfigModeFunction = int (*)(unsigned short);
            const auto function = reinterpret_cast<SetConfigModeFunction>(::dlsym(library, "SQLSetConfigMode"));
            ASSERT_NE(nullptr, function);
            ASSERT_NE(0, function(in_mode));
        }

        ScopedHives& Hives()
        {
            return m_hives;
        }

    private:
        TempDir m_folder;
        ScopedHives m_hives;
    };

    /// Makes the folder unwritable for this process (a read-only bind mount for root, whom
    /// permissions do not stop); false when neither works here.
    inline bool MakeReadOnly(const std::string& in_folder)
    {
        ::mkdir(in_folder.c_str(), 0755);
        if (0 != ::geteuid())
        {
            return 0 == ::chmod(in_folder.c_str(), 0555);
        }
        return (0 == ::unshare(CLONE_NEWNS)) && (0 == ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr)) &&
               (0 == ::mount(in_folder.c_str(), in_folder.c_str(), nullptr, MS_BIND, nullptr)) &&
               (0 == ::mount(nullptr, in_folder.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr));
    }
}
