#include "DSI/ODBCInstaller.h"

#include <atomic>
#include <exception>
#include <mutex>

#include "Support/SharedLibrary.h"
#include "Support/kelvo_wstring.h"

namespace Kelvo::DSI
{
    namespace
    {
        using GetPrivateProfileStringFunction = int (*)(const char*, const char*, const char*, char*, int, const char*);
        using WritePrivateProfileStringFunction = int (*)(const char*, const char*, const char*, const char*);
        using ValidDSNFunction = int (*)(const char*);
        using WriteDSNToIniFunction = int (*)(const char*, const char*);
        using RemoveDSNFromIniFunction = int (*)(const char*);
        using GetConfigModeFunction = int (*)(std::uint16_t*);
        using PostInstallerErrorFunction = short (*)(std::uint32_t, const char*);

        std::atomic<std::uint64_t> s_callCount{0};

        /// A required function of the installer. The library is loaded once and stays for the
        /// process (never unloaded at exit, while other threads may still read settings).
        void* GetFunction(const char* in_name, Support::ILogger* in_logger)
        {
            static std::mutex s_mutex;
            static Support::SharedLibrary* s_library = nullptr;
            std::lock_guard<std::mutex> lock(s_mutex);
            if (nullptr == s_library)
            {
                s_library = new Support::SharedLibrary(Support::kelvo_wstring(u"libodbcinst.so.2"), in_logger);
            }
            return s_library->GetSymbol(in_name, true);
        }

        /// Runs one installer call under the process-wide lock: the installer keeps the
        /// configuration paths it works out in static buffers without a lock, and the driver
        /// manager lets connections of several threads connect at once. Never destroyed,
        /// since other threads may still read settings while the process exits.
        template <typename FunctionType, typename... Arguments>
        auto Call(const char* in_name, Support::ILogger* in_logger, Arguments... in_arguments)
        {
            const auto function = reinterpret_cast<FunctionType>(GetFunction(in_name, in_logger));
            s_callCount.fetch_add(1, std::memory_order_relaxed);
            static std::mutex* const s_callMutex = new std::mutex();
            std::lock_guard<std::mutex> lock(*s_callMutex);
            return function(in_arguments...);
        }
    }

    std::uint64_t ODBCInstaller::GetCallCount()
    {
        return s_callCount.load(std::memory_order_relaxed);
    }

    int ODBCInstaller::GetPrivateProfileString(
        const char* in_section,
        const char* in_key,
        char* out_buffer,
        int in_bufferLength,
        const char* in_fileName,
        Support::ILogger* in_logger)
    {
        // The narrow forms throughout: unixODBC's wide forms keep only the low byte of each
        // unit, which breaks every character beyond Latin-1.
        return Call<GetPrivateProfileStringFunction>(
            "SQLGetPrivateProfileString", in_logger, in_section, in_key, "", out_buffer, in_bufferLength, in_fileName);
    }

    bool ODBCInstaller::WritePrivateProfileString(
        const char* in_section,
        const char* in_key,
        const char* in_value,
        const char* in_fileName,
        Support::ILogger* in_logger)
    {
        return 0 != Call<WritePrivateProfileStringFunction>(
                        "SQLWritePrivateProfileString", in_logger, in_section, in_key, in_value, in_fileName);
    }

    bool ODBCInstaller::ValidDSN(const char* in_dsn, Support::ILogger* in_logger)
    {
        return 0 != Call<ValidDSNFunction>("SQLValidDSN", in_logger, in_dsn);
    }

    bool ODBCInstaller::WriteDSNToIni(const char* in_dsn, const char* in_driver, Support::ILogger* in_logger)
    {
        return 0 != Call<WriteDSNToIniFunction>("SQLWriteDSNToIni", in_logger, in_dsn, in_driver);
    }

    bool ODBCInstaller::RemoveDSNFromIni(const char* in_dsn, Support::ILogger* in_logger)
    {
        return 0 != Call<RemoveDSNFromIniFunction>("SQLRemoveDSNFromIni", in_logger, in_dsn);
    }

    bool ODBCInstaller::GetConfigMode(std::uint16_t& out_mode, Support::ILogger* in_logger)
    {
        std::uint16_t mode = 0;
        try
        {
            if (0 == Call<GetConfigModeFunction>("SQLGetConfigMode", in_logger, &mode))
            {
                return false;
            }
        }
        catch (const std::exception&)
        {
            // No installer library: nothing can say which mode is in force.
            return false;
        }
        out_mode = mode;
        return true;
    }

    bool ODBCInstaller::PostInstallerError(std::uint32_t in_errorCode, const char* in_message, Support::ILogger* in_logger)
    {
        // SQL_SUCCESS (0) when recorded.
        return 0 == Call<PostInstallerErrorFunction>("SQLPostInstallerError", in_logger, in_errorCode, in_message);
    }
}
