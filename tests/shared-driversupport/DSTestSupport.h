#pragma once

// Fixtures of the driver-support tests: a test body run in a process of its own (the product
// store and the driver-wide values load once per process), registry hives in a temporary
// folder, product files encrypted at run time, and the failure an ErrorException reports.

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <unistd.h>

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include "DSI/ConnectionTestSupport.h"
#include "DSI/DSITestSupport.h"
#include "Support/PlatformAbstraction/DirectoryUtil.h"
#include "Support/PlatformAbstraction/Registry/Registry.h"
#include "shared-driversupport/ProductFileTestSupport.h"

namespace KelvoTest
{
    /// The whole content of a file, empty when it cannot be read.
    inline std::string ReadFileText(const std::string& in_path)
    {
        std::ifstream stream(in_path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>());
    }

    /// Runs the body in a new process of the test program (the test is started again there
    /// with only this body), so that once-per-process stores start empty. The child's
    /// failures are printed on its error stream, which the parent shows when it fails.
    inline void RunInOwnProcess(const std::function<void()>& in_body)
    {
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        EXPECT_EXIT(
            {
                ::testing::TestPartResultArray results;
                {
                    const ::testing::ScopedFakeTestPartResultReporter reporter(
                        ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ALL_THREADS, &results);
                    in_body();
                }
                int failures = 0;
                for (int i = 0; i < results.size(); ++i)
                {
                    const ::testing::TestPartResult& result = results.GetTestPartResult(i);
                    if (result.failed())
                    {
                        ++failures;
                        std::fprintf(stderr, "%s:%d: %s\n", (nullptr != result.file_name()) ? result.file_name() : "?",
                                     result.line_number(), result.message());
                    }
                }
                std::fflush(nullptr);
                std::_Exit((0 == failures) ? 0 : 1);
            },
            ::testing::ExitedWithCode(0), "");
    }

    /// Both registry hives in a temporary folder for the scope.
    class ScopedHives
    {
    public:
        ScopedHives()
        {
            Kelvo::Support::Registry::SetHiveDirectory(Kelvo::Support::HIVE_CURRENT_USER, m_folder.Folder() + "user");
            Kelvo::Support::Registry::SetHiveDirectory(Kelvo::Support::HIVE_LOCAL_MACHINE, m_folder.Folder() + "machine");
        }

        ~ScopedHives()
        {
            Kelvo::Support::Registry::SetHiveDirectory(Kelvo::Support::HIVE_CURRENT_USER, "");
            Kelvo::Support::Registry::SetHiveDirectory(Kelvo::Support::HIVE_LOCAL_MACHINE, "");
        }

        ScopedHives(const ScopedHives&) = delete;
        ScopedHives& operator=(const ScopedHives&) = delete;

        std::string UserFolder() const
        {
            return m_folder.Folder() + "user";
        }

        std::string MachineFolder() const
        {
            return m_folder.Folder() + "machine";
        }

        const TempDir& Folder() const
        {
            return m_folder;
        }

    private:
        TempDir m_folder;
    };

    /// A product file beside the module (the test program), removed with the object.
    class ScopedProductFile
    {
    public:
        explicit ScopedProductFile(const std::string& in_cipherText)
        {
            m_name = "kelvo-test-product-" + std::to_string(::getpid()) + ".did";
            m_path = Kelvo::Support::DirectoryUtil::GetDriverLibDirPath().GetAsUTF8() + m_name;
            std::ofstream stream(m_path, std::ios::binary | std::ios::trunc);
            stream << in_cipherText;
        }

        ~ScopedProductFile()
        {
            std::error_code ignored;
            std::filesystem::remove(m_path, ignored);
        }

        ScopedProductFile(const ScopedProductFile&) = delete;
        ScopedProductFile& operator=(const ScopedProductFile&) = delete;

        Kelvo::Support::kelvo_wstring Name() const
        {
            return Kelvo::Support::kelvo_wstring::CreateFromUTF8(m_name);
        }

    private:
        std::string m_name;
        std::string m_path;
    };

    /// A connection-completion request over a fixed settings map.
    class FixedSettingsRequest : public Kelvo::DSI::ConnectionSettingsRequest
    {
    public:
        explicit FixedSettingsRequest(Kelvo::DSI::DSIConnSettingRequestMap in_settings) : m_settings(std::move(in_settings))
        {
        }

        bool SetSetting(const Kelvo::Support::kelvo_wstring&, const Kelvo::Support::Variant&) override
        {
            return false;
        }

        const Kelvo::DSI::DSIConnSettingRequestMap& GetSettings() const override
        {
            return m_settings;
        }

    private:
        Kelvo::DSI::DSIConnSettingRequestMap m_settings;
    };

    /// A settings map from UTF-8 pairs.
    inline Kelvo::DSI::DSIConnSettingRequestMap Settings(const std::vector<std::pair<std::string, std::string>>& in_pairs)
    {
        Kelvo::DSI::DSIConnSettingRequestMap settings;
        for (const auto& [key, value] : in_pairs)
        {
            settings[Kelvo::Support::kelvo_wstring::CreateFromUTF8(key)] =
                Kelvo::Support::Variant(Kelvo::Support::kelvo_wstring::CreateFromUTF8(value));
        }
        return settings;
    }
}
