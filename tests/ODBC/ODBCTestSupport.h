#pragma once

// Fixtures of the ODBC layer's tests: the driver started through the exports (as a driver
// manager starts it) with a counting test DSI driver, settings in temporary hives and the
// ODBC message file, and helpers for SQLWCHAR text. The exports are called in-process
// through the internal library; no driver manager is involved.

#include <sql.h>
#include <sqlext.h>
#include <sqlucode.h>

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "DSI/StartupTestSupport.h"
#include "ODBC/CInterface/DriverState.h"
#include "ODBC/CInterface/FPExceptionDisabler.h"
#include "ODBC/Driver/Driver.h"
#include "ODBC/ODBCDiagnostics/DiagManager.h"
#include "Support/RecordingLogger.h"
#include "Support/PlatformAbstraction/Platform.h"
#include "Support/kelvo_wstring.h"

namespace KelvoTest
{
    /// The number a handle carries, for comparing handles with the values handed out.
    inline std::uintptr_t HandleValue(SQLHANDLE in_handle)
    {
        return reinterpret_cast<std::uintptr_t>(in_handle);
    }

    /// The texts of the ODBC component's messages the tests read back.
    inline std::string OdbcMessages()
    {
        return MessageFile(
            "ODBC", 1,
            ErrorElement("StrRightTruncWarn", 11, "String data, right truncated.") +
                ErrorElement("GenErr1", 12, "General error: %1%.") +
                ErrorElement("MemAllocErr", 13, "Memory allocation error.") +
                ErrorElement("InvalidAttrVal", 14, "Invalid attribute value.") +
                ErrorElement("FeatureNotImplemented", 15, "Optional feature not implemented.") +
                ErrorElement("TooManyHandles", 16, "Too many handles.") +
                ErrorElement("InvalidDiagIdent", 17, "Invalid diagnostic identifier %1%.") +
                ErrorElement("CancelTreatedAsCloseWarn", 18, "Cancel treated as close.") +
                ErrorElement("Utf8Text", 19, "Gr\xC3\xBC\xC3\x9F" "e \xE2\x82\xAC und \xF0\x9F\x98\x80 Ende.") +
                ErrorElement("Row", 20, "Row %1%."));
    }

    /// Settings in temporary hives (plus any given), the ODBC message file, and the
    /// counting DSI driver as the product's driver. The driver state is 0 on both ends.
    class ODBCDriverEnvironment
    {
    public:
        explicit ODBCDriverEnvironment(const SettingMap& in_settings = {}) : m_startup(in_settings)
        {
            m_startup.Folder().Write("messages/en-US/ODBCMessages.xml", OdbcMessages());
            EXPECT_EQ(Kelvo::ODBC::DriverState::STATE_NOT_INITIALIZED, Kelvo::ODBC::DriverState::Get());
        }

        ~ODBCDriverEnvironment()
        {
            EXPECT_EQ(Kelvo::ODBC::DriverState::STATE_NOT_INITIALIZED, Kelvo::ODBC::DriverState::Get());
            Kelvo::ODBC::FPExceptionDisabler::SetEnabled(true);
        }

        ODBCDriverEnvironment(const ODBCDriverEnvironment&) = delete;
        ODBCDriverEnvironment& operator=(const ODBCDriverEnvironment&) = delete;

        StartupEnvironment& Startup()
        {
            return m_startup;
        }

    private:
        StartupEnvironment m_startup;
    };

    /// An environment allocated through the export, freed at the end.
    class ScopedEnvironment
    {
    public:
        ScopedEnvironment()
        {
            EXPECT_EQ(SQL_SUCCESS, ::SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &m_handle));
        }

        ~ScopedEnvironment()
        {
            if (nullptr != m_handle)
            {
                EXPECT_EQ(SQL_SUCCESS, ::SQLFreeHandle(SQL_HANDLE_ENV, m_handle));
            }
        }

        ScopedEnvironment(const ScopedEnvironment&) = delete;
        ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

        SQLHANDLE Get() const
        {
            return m_handle;
        }

    private:
        SQLHANDLE m_handle = nullptr;
    };

    /// The platform with SQLWCHAR in UTF-16, as the driver's start-up leaves it, for tests
    /// that convert text without starting the driver.
    inline void InitializePlatformForSQLWCHAR()
    {
        Kelvo::Support::kelvo_wstring::SetDriverManagerEncoding(Kelvo::Support::ENC_UTF16_LE);
        if (!Kelvo::Support::kelvo_wstring::IsAppCharEncodingInitialized())
        {
            Kelvo::Support::kelvo_wstring::InitializeAppCharEncoding();
        }
        Kelvo::Support::Platform::InitializePlatform(false, Kelvo::Support::DriverType::ODBC);
    }

    /// A connection as far as the connection's helper objects see one: a DSI connection
    /// (not owned), diagnostics and a recording log. TBase is the interface the helper asks
    /// for (IConnectionContext or one derived from it).
    template <typename TBase>
    class StandInConnectionT : public TBase
    {
    public:
        StandInConnectionT(
            Kelvo::DSI::IConnection& in_connection,
            Kelvo::Support::SharedPtr<Kelvo::DSI::DSIMessageSource> in_source)
            : m_connection(in_connection), m_diagnostics(std::move(in_source))
        {
        }

        Kelvo::DSI::IConnection& GetDSIConnection() override
        {
            return m_connection;
        }

        Kelvo::ODBC::DiagManager& GetDiagManager() override
        {
            return m_diagnostics;
        }

        Kelvo::Support::ILogger* GetLog() override
        {
            return &m_log;
        }

        Kelvo::DSI::IConnection& m_connection;
        Kelvo::ODBC::DiagManager m_diagnostics;
        RecordingLogger m_log{Kelvo::Support::LOG_TRACE};
    };

    /// UTF-16 text as SQLWCHAR units with a terminator.
    inline std::vector<SQLWCHAR> Wide(const std::u16string& in_text)
    {
        std::vector<SQLWCHAR> units(in_text.begin(), in_text.end());
        units.push_back(0);
        return units;
    }

    /// SQLWCHAR units (up to a terminator or the count) as UTF-8.
    inline std::string Utf8(const SQLWCHAR* in_units, std::size_t in_count = std::string::npos)
    {
        std::u16string text;
        for (std::size_t i = 0; (i < in_count) && (0 != in_units[i]); ++i)
        {
            text.push_back(static_cast<char16_t>(in_units[i]));
        }
        return Kelvo::Support::kelvo_wstring(text).GetAsUTF8();
    }
}
