#include "ODBC/ConnectionSettings/ODBCInstaller.h"

#include <atomic>
#include <mutex>

#include "Support/SharedLibrary.h"
#include "Support/kelvo_wstring.h"

namespace Kelvo::ODBC
{
    namespace
    {
        using GetPrivateProfileStringFunction = int (*)(const char*, const char*, const char*, char*, int, const char*);

        /// Loaded once; the library stays for the process (never unloaded at exit, while
        /// other threads may still read settings).
        GetPrivateProfileStringFunction GetFunction(Support::ILogger* in_logger)
        {
            static std::mutex s_mutex;
            static Support::SharedLibrary* s_library = nullptr;
            static GetPrivateProfileStringFunction s_function = nullptr;
            std::lock_guard<std::mutex> lock(s_mutex);
            if (nullptr == s_function)
            {
                if (nullptr == s_library)
                {
                    s_library = new Support::SharedLibrary(Support::kelvo_wstring(u"libodbcinst.so.2"), in_logger);
                }
                s_function = reinterpret_cast<GetPrivateProfileStringFunction>(
                    s_library->GetSymbol("SQLGetPrivateProfileString", true));
            }
            return s_function;
        }
    }

    namespace
    {
        std::atomic<std::uint64_t> s_callCount{0};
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
        const GetPrivateProfileStringFunction function = GetFunction(in_logger);
        s_callCount.fetch_add(1, std::memory_order_relaxed);
        // The installer keeps the configuration paths it works out in static buffers
        // without a lock, and the driver manager lets connections of several threads
        // connect at once: one call at a time. Never destroyed, since other threads may
        // still read settings while the process exits.
        static std::mutex* const s_callMutex = new std::mutex();
        std::lock_guard<std::mutex> lock(*s_callMutex);
        // The narrow form: unixODBC's wide form widens each byte on its own, which breaks
        // UTF-8 text.
        return function(in_section, in_key, "", out_buffer, in_bufferLength, in_fileName);
    }
}
