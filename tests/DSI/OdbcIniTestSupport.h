#pragma once

// The odbc.ini and odbcinst.ini of a test program: the installer takes ODBCSYSINI and
// ODBCINI once per process and caches what it read, so one folder serves the whole program
// and every test uses section names of its own.

#include <atomic>
#include <cstdlib>
#include <string>

#include <unistd.h>

#include "DSI/DSITestSupport.h"

namespace KelvoTest
{
    class OdbcIniFolder
    {
    public:
        /// The folder, made (and the variables set) at the first call.
        static OdbcIniFolder& Get()
        {
            static OdbcIniFolder s_folder;
            return s_folder;
        }

        /// Adds a section to the user odbc.ini (ODBCINI).
        void AddDsn(const std::string& in_section, const std::string& in_body)
        {
            m_user += "[" + in_section + "]\n" + in_body;
            m_folder.Write("user.ini", m_user);
        }

        /// Adds a section to odbcinst.ini.
        void AddDriver(const std::string& in_section, const std::string& in_body)
        {
            m_drivers += "[" + in_section + "]\n" + in_body;
            m_folder.Write("odbcinst.ini", m_drivers);
        }

        /// A section name no earlier read has seen.
        static std::string FreshName(const std::string& in_prefix)
        {
            static std::atomic<int> s_counter{0};
            return in_prefix + std::to_string(::getpid()) + "_" + std::to_string(s_counter++);
        }

    private:
        OdbcIniFolder()
        {
            ::setenv("ODBCSYSINI", m_folder.Path().c_str(), 1);
            ::setenv("ODBCINI", (m_folder.Path() / "user.ini").c_str(), 1);
            m_folder.Write("odbc.ini", "");
            m_folder.Write("odbcinst.ini", "");
            m_folder.Write("user.ini", "");
        }

        TempDir m_folder;
        std::string m_user;
        std::string m_drivers;
    };
}
