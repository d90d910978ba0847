// The driver library as the driver manager loads it: opened with dlopen, its own ODBC
// entry points called directly. The transfer library's global set-up and clean-up are
// counted by interposing them (this program exports both names, so the library's calls
// land here first).

#include <sql.h>
#include <sqlext.h>

#include <curl/curl.h>
#include <dlfcn.h>
#include <stdlib.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "ProcessThreads.h"

namespace
{
    std::atomic<int> g_curlInits{0};
    std::atomic<int> g_curlCleanups{0};

    void* CurlLibrary()
    {
        static void* const s_library = dlopen("libcurl.so.4", RTLD_NOW | RTLD_NOLOAD);
        return s_library;
    }
}

extern "C" __attribute__((visibility("default"))) CURLcode curl_global_init(long in_flags)
{
    ++g_curlInits;
    using Function = CURLcode (*)(long);
    void* const library = CurlLibrary();
    auto* const real = (nullptr == library) ? nullptr : reinterpret_cast<Function>(dlsym(library, "curl_global_init"));
    return (nullptr == real) ? CURLE_FAILED_INIT : real(in_flags);
}

extern "C" __attribute__((visibility("default"))) void curl_global_cleanup(void)
{
    ++g_curlCleanups;
    using Function = void (*)();
    void* const library = CurlLibrary();
    auto* const real = (nullptr == library) ? nullptr : reinterpret_cast<Function>(dlsym(library, "curl_global_cleanup"));
    if (nullptr != real)
    {
        real();
    }
}

namespace
{
    using AllocHandle = SQLRETURN (*)(SQLSMALLINT, SQLHANDLE, SQLHANDLE*);
    using FreeHandle = SQLRETURN (*)(SQLSMALLINT, SQLHANDLE);
    using SetEnvAttr = SQLRETURN (*)(SQLHENV, SQLINTEGER, SQLPOINTER, SQLINTEGER);

    /// A configuration folder of its own, so no setting of the machine or the user applies.
    class IsolatedConfiguration
    {
    public:
        IsolatedConfiguration()
        {
            std::string pattern = (std::filesystem::temp_directory_path() / "kelvo-driverlib-XXXXXX").string();
            if (nullptr != ::mkdtemp(pattern.data()))
            {
                m_folder = pattern;
            }
            std::filesystem::create_directories(m_folder / "config" / "kelvo");
            ::setenv("XDG_CONFIG_HOME", (m_folder / "config").c_str(), 1);
        }

        ~IsolatedConfiguration()
        {
            std::error_code error;
            std::filesystem::remove_all(m_folder, error);
        }

    private:
        std::filesystem::path m_folder;
    };

    TEST(DriverLibraryTest, EnvironmentCyclesMakeOneDriverEachAndLeaveNothingBehind)
    {
        IsolatedConfiguration configuration;
        void* const library = dlopen(KELVO_DRIVER_LIBRARY, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(nullptr, library) << dlerror();
        // Counted after the load: a library the driver links may start a thread of its own
        // when it is loaded (the allocator of the columnar library does).
        const std::size_t threadsBefore = KelvoTest::CountThreads();
        // A load alone makes no driver.
        EXPECT_EQ(0, g_curlInits.load());
        EXPECT_EQ(0, g_curlCleanups.load());

        const auto alloc = reinterpret_cast<AllocHandle>(dlsym(library, "SQLAllocHandle"));
        const auto release = reinterpret_cast<FreeHandle>(dlsym(library, "SQLFreeHandle"));
        const auto setEnvAttr = reinterpret_cast<SetEnvAttr>(dlsym(library, "SQLSetEnvAttr"));
        ASSERT_NE(nullptr, alloc);
        ASSERT_NE(nullptr, release);
        ASSERT_NE(nullptr, setEnvAttr);

        constexpr int CYCLES = 100;
        for (int cycle = 0; cycle < CYCLES; ++cycle)
        {
            SQLHANDLE environment = SQL_NULL_HANDLE;
            ASSERT_EQ(SQL_SUCCESS, alloc(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &environment)) << cycle;
            ASSERT_EQ(SQL_SUCCESS, setEnvAttr(environment, SQL_ATTR_ODBC_VERSION,
                                              reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0));
            SQLHANDLE connection = SQL_NULL_HANDLE;
            ASSERT_EQ(SQL_SUCCESS, alloc(SQL_HANDLE_DBC, environment, &connection)) << cycle;
            // One driver object per cycle: its transfer-library set-up ran once.
            EXPECT_EQ(cycle + 1, g_curlInits.load());
            EXPECT_EQ(SQL_SUCCESS, release(SQL_HANDLE_DBC, connection));
            EXPECT_EQ(SQL_SUCCESS, release(SQL_HANDLE_ENV, environment));
            // The last free destroyed it, and its clean-up ran once.
            EXPECT_EQ(cycle + 1, g_curlCleanups.load());
        }
        EXPECT_EQ(CYCLES, g_curlInits.load());
        EXPECT_EQ(CYCLES, g_curlCleanups.load());
        EXPECT_EQ(threadsBefore, KelvoTest::SettledThreadCount(threadsBefore));
        dlclose(library);
    }
}
