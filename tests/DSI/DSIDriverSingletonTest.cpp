/*
 * Registers a test driver with the process-wide DSIDriverSingleton and checks what that publishes:
 * the driver pointer, three size limits copied from its properties, its log as a sink of the
 * global logger, and the spill folder created on request. This state is static, so a test that
 * registers a driver also unregisters it before the driver is destroyed, and a following test can
 * start from a null driver. Settings and properties are put in place before registration. Two
 * tests whose effects should not remain in the test process run their body in a child process and
 * report through its exit code.
 */
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "DSI/DSIDriverProperties.h"
#include "DSI/DSIDriverSingleton.h"
#include "DSITestSupport.h"
#include "Support/AttributeData.h"
#include "Support/ILogger.h"
#include "Support/RecordingLogger.h"

namespace
{
    using Kelvo::DSI::DSIDriverSingleton;
    using Kelvo::Support::AttributeData;
    using Kelvo::Support::kelvo_wstring;
    using KelvoTest::ScopedDriverRegistration;
    using KelvoTest::ScopedDriverSettings;
    using KelvoTest::SettingMap;
    using KelvoTest::TempDir;
    using KelvoTest::TestDriver;

    TEST(DSIDriverSingletonTest, RegistrationPublishesTheDriverItsMaximaAndItsLog)
    {
        ScopedDriverSettings settings(SettingMap{{"LogLevel", "INFO"}});
        TestDriver driver;
        // The limits must be set before SetInstance, which copies them to static members. The
        // values 100 and 200 differ so that a mix-up shows, and 0 checks that the lower bound
        // itself is accepted.
        driver.SetProperty(Kelvo::DSI::DSI_DRIVER_MAXIMUM_RETRIEVE_DATA_CHUNK_SIZE,
                           AttributeData::MakeNewInt32AttributeData(100));
        driver.SetProperty(Kelvo::DSI::DSI_DRIVER_MAXIMUM_PUSH_PARAM_DATA_CHUNK_SIZE,
                           AttributeData::MakeNewInt32AttributeData(200));
        driver.SetProperty(Kelvo::DSI::DSI_DRIVER_MAXIMUM_RETRIEVE_DATA_FOR_LENGTH,
                           AttributeData::MakeNewInt32AttributeData(0));
        ASSERT_EQ(nullptr, DSIDriverSingleton::GetDSIDriver());

        // Only the address matters: it stands for a module handle and is compared, not read.
        int module = 0;
        DSIDriverSingleton::SetInstance(&driver, &module);
        EXPECT_EQ(&driver, DSIDriverSingleton::GetDSIDriver());
        EXPECT_EQ(&module, driver.GetModuleInstance());
        EXPECT_EQ(100, DSIDriverSingleton::RETRIEVE_DATA_CHUNK_SIZE);
        EXPECT_EQ(200, DSIDriverSingleton::PUSH_PARAM_DATA_CHUNK_SIZE);
        EXPECT_EQ(0, DSIDriverSingleton::RETRIEVE_DATA_FOR_LENGTH);
        // The driver log is a sink of the global logger now.
        EXPECT_EQ(Kelvo::Support::LOG_INFO, Kelvo::Support::ILogger::GetGlobalLogger().GetLogLevel());

        // Must come before the driver leaves its scope, or the singleton would keep a pointer to a
        // destroyed object. It also takes the driver's log out of the global logger, whose level
        // falls back to LOG_OFF.
        DSIDriverSingleton::SetInstance(nullptr, nullptr);
        EXPECT_EQ(nullptr, DSIDriverSingleton::GetDSIDriver());
        EXPECT_EQ(Kelvo::Support::LOG_OFF, Kelvo::Support::ILogger::GetGlobalLogger().GetLogLevel());
        // The maxima keep the values of the last registration.
        EXPECT_EQ(100, DSIDriverSingleton::RETRIEVE_DATA_CHUNK_SIZE);
    }

    /// A driver layer that brings its own log once the driver is installed.
    class LogReplacingDriver : public TestDriver
    {
    public:
        using TestDriver::SetDriverLog;
    };

    TEST(DSIDriverSingletonTest, ALogReplacedAfterRegistrationTakesOverTheGlobalSink)
    {
        // In this style the child starts the test binary anew and runs only this test, so it
        // begins with fresh static state.
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        // The raw pointer is taken before the logger is moved into the driver, and its entries are
        // read before unregistering, while the logger surely exists. One entry means the global
        // logger now writes to the new log. The child unregisters explicitly because std::exit
        // runs no destructors of local objects. Exit code 3 tells a lost message from other
        // failures.
        EXPECT_EXIT(
            {
                ScopedDriverSettings settings(SettingMap{{"LogLevel", "INFO"}});
                LogReplacingDriver driver;
                DSIDriverSingleton::SetInstance(&driver, nullptr);
                auto log = std::make_unique<KelvoTest::RecordingLogger>(Kelvo::Support::LOG_TRACE);
                const KelvoTest::RecordingLogger* const recording = log.get();
                driver.SetDriverLog(std::move(log));
                Kelvo::Support::ILogger::GetGlobalLogger().LogInfo("Kelvo::DSI", "C", "F", "%s", "to the sinks");
                const bool received = (1u == recording->Entries().size());
                DSIDriverSingleton::SetInstance(nullptr, nullptr);
                std::exit(received ? 0 : 3);
            },
            ::testing::ExitedWithCode(0),
            "");
    }

    TEST(DSIDriverSingletonTest, NegativeMaximaAreRefused)
    {
        ScopedDriverSettings settings;
        const std::pair<std::int32_t, const char*> cases[] = {
            {Kelvo::DSI::DSI_DRIVER_MAXIMUM_RETRIEVE_DATA_CHUNK_SIZE, "RETRIEVE_DATA_CHUNK_SIZE"},
            {Kelvo::DSI::DSI_DRIVER_MAXIMUM_PUSH_PARAM_DATA_CHUNK_SIZE, "PUSH_PARAM_DATA_CHUNK_SIZE"},
            {Kelvo::DSI::DSI_DRIVER_MAXIMUM_RETRIEVE_DATA_FOR_LENGTH, "RETRIEVE_DATA_FOR_LENGTH"}};
        // A new driver per case keeps the other two limits at their valid defaults, so only the
        // property under test can cause the refusal.
        for (const auto& [key, name] : cases)
        {
            TestDriver driver;
            driver.SetProperty(key, AttributeData::MakeNewInt32AttributeData(-1));
            try
            {
                DSIDriverSingleton::SetInstance(&driver, nullptr);
                ADD_FAILURE() << name;
                // Reached only if the registration wrongly succeeds. The driver dies at the end of
                // this round, so it is removed to keep the next cases meaningful.
                DSIDriverSingleton::SetInstance(nullptr, nullptr);
            }
            catch (const std::runtime_error& error)
            {
                // The name in the message comes from the case, for example
                // "DSI_DRIVER_MAXIMUM_RETRIEVE_DATA_CHUNK_SIZE was -1, must be non-negative." It
                // is searched for within what(), which may hold more text.
                const std::string expected = std::string("DSI_DRIVER_MAXIMUM_") + name + " was -1, must be non-negative.";
                EXPECT_NE(std::string::npos, std::string(error.what()).find(expected)) << error.what();
            }
            // A refused driver must not stay registered, not even for the limits that were valid.
            EXPECT_EQ(nullptr, DSIDriverSingleton::GetDSIDriver());
        }
    }

    TEST(DSIDriverSingletonTest, SpillFolderIsPrivateAndGoesWithTheDriver)
    {
        TempDir swap;
        ScopedDriverSettings settings(SettingMap{{"SWAPFILEPATH", swap.Path().string()}});
        // Declared outside the block so that the path is still known after the driver is gone.
        std::filesystem::path folder;
        {
            // At the end of the block the registration is destroyed first and the driver after it,
            // the reverse of their declaration. The folder is looked for only after both.
            TestDriver driver;
            ScopedDriverRegistration registration(&driver);
            const std::string path = DSIDriverSingleton::GetChilbertFilePath().GetAsUTF8();
            // rfind with position 0 tests for a prefix: the spill folder must lie directly below
            // the configured swap folder.
            ASSERT_EQ(0u, path.rfind(swap.Folder(), 0)) << path;
            ASSERT_EQ('/', path.back());
            // A UUID between the swap folder and the final '/'.
            EXPECT_EQ(36u, path.size() - swap.Folder().size() - 1) << path;
            folder = path;

            struct stat info = {};
            ASSERT_EQ(0, ::stat(path.c_str(), &info));
            EXPECT_TRUE(S_ISDIR(info.st_mode));
            // The mask 07777 includes the set-id and sticky bits, so the mode must be exactly
            // 0700: access for the owner and nobody else.
            EXPECT_EQ(0700u, info.st_mode & 07777);

            // A second call returns the folder already made and not one with a new UUID.
            EXPECT_EQ(path, DSIDriverSingleton::GetChilbertFilePath().GetAsUTF8());
            // The temporary stream closes at the end of the statement, so the file is complete
            // before the driver goes. It makes the folder non-empty, which a plain rmdir would
            // refuse.
            std::ofstream(folder / "join-file") << "spilled rows";
        }
        EXPECT_FALSE(std::filesystem::exists(folder));
    }

    TEST(DSIDriverSingletonTest, EncryptedSpillDataGetsNoFolder)
    {
        // The request for encryption stays for the whole process: check it in a process of
        // its own.
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        // The results are gathered in ok because the parent sees nothing but the exit code. The
        // path must be NULL, the swap folder empty and the error logged. UseLogPrefix is off so
        // that the log has the fixed name driver.log, and it is read after the inner block has
        // ended and the driver is gone.
        EXPECT_EXIT(
            {
                TempDir swap;
                ScopedDriverSettings settings(SettingMap{{"SWAPFILEPATH", swap.Path().string()},
                                                         {"EncryptSwapFile", "1"},
                                                         {"LogLevel", "ERROR"},
                                                         {"UseLogPrefix", "false"}});
                bool ok = true;
                {
                    TestDriver driver;
                    ScopedDriverRegistration registration(&driver);
                    const kelvo_wstring path = DSIDriverSingleton::GetChilbertFilePath();
                    ok = ok && path.IsNull();
                    ok = ok && std::filesystem::is_empty(swap.Path());
                }
                const std::string log = settings.Folder().Read("logs/driver.log");
                ok = ok && (std::string::npos != log.find("Cannot create encrypted folder for Chilbert at \"" +
                                                          swap.Folder()));
                std::_Exit(ok ? 0 : 1);
            },
            ::testing::ExitedWithCode(0), "");
    }

    TEST(DSIDriverSingletonTest, SpillFolderNeedsARegisteredDriver)
    {
        // Holds only if the tests that ran earlier in this process unregistered their drivers.
        ASSERT_EQ(nullptr, DSIDriverSingleton::GetDSIDriver());
        try
        {
            (void)DSIDriverSingleton::GetChilbertFilePath();
            ADD_FAILURE();
        }
        catch (const std::runtime_error& error)
        {
            // The message is expected to name the pointer that was null.
            EXPECT_NE(std::string::npos, std::string(error.what()).find("s_dsiDriver")) << error.what();
        }
    }

    TEST(DSIDriverSingletonTest, L2CacheSizeIsKnownAndStable)
    {
        const std::int32_t size = DSIDriverSingleton::GetL2CacheSize();
        EXPECT_GT(size, 0);
        // The cache size is a property of the machine, so no fixed number is expected, just a
        // positive one that does not change between calls.
        EXPECT_EQ(size, DSIDriverSingleton::GetL2CacheSize());
    }
}
