/*
 * Follows the process-wide singletons through start-up, sharing, failure and shutdown. Initialize
 * builds the set for the first user and only counts later ones, and the last Uninitialize takes it
 * down; ExpectInstalled checks that the set is wholly there or wholly gone. The fixture supplies
 * temporary settings and a driver factory that counts constructions and destructions, and it
 * closes any users a test leaves behind. Other tests cover a failed start-up, a pool that someone
 * else keeps running, the version lines in the log, and misuse that ends the process.
 */
#include <cstdlib>
#include <future>
#include <stdexcept>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "DSI/DSIDriverProperties.h"
#include "DSI/DSIDriverSingleton.h"
#include "DSI/DSIMessageSource.h"
#include "DSI/SharedSingletonManager.h"
#include "StartupTestSupport.h"
#include "Support/AttributeData.h"
#include "Support/PlatformAbstraction/DirectoryUtil.h"
#include "Support/PlatformAbstraction/Platform.h"
#include "Support/PlatformAbstraction/Threading/ITask.h"
#include "Support/PlatformAbstraction/Threading/ThreadPool.h"
#include "Support/Security/KelvoSecurity.h"
#include "Support/SingletonWrapperT.h"
#include "Support/TypedDataWrapper/ISqlConverterTables.h"
#include "Support/TypedDataWrapper/ISqlToCConverter.h"
#include "Support/TypedDataWrapper/SqlCDataPool.h"
#include "Support/TypedDataWrapper/SqlCDataTypeUtilities.h"
#include "Support/TypedDataWrapper/SqlCTypeMetadataFactory.h"
#include "Support/TypedDataWrapper/SqlConverterFactory.h"
#include "Support/TypedDataWrapper/SqlDataFactory.h"
#include "Support/TypedDataWrapper/SqlDataTypeUtilities.h"
#include "Support/TypedDataWrapper/SqlTypeMetadataFactory.h"
#include "tools/kelvo_trace.h"

namespace
{
    using Kelvo::DSI::DSIDriverSingleton;
    using Kelvo::DSI::SharedSingletonManager;
    using Kelvo::Support::kelvo_wstring;
    using Kelvo::Support::Platform;
    using Kelvo::Support::SingletonWrapperT;
    using Kelvo::Support::ThreadPool;
    using KelvoTest::CountingDriver;
    using KelvoTest::RecordingLogger;
    using ::testing::HasSubstr;

    constexpr std::uint32_t ODBC_DRIVER = Kelvo::Support::DriverType::ODBC;
    constexpr std::uint32_t SERVER_DRIVER = Kelvo::Support::DriverType::SERVER;

    /// Every process-wide object the start-up installs, or none of them.
    void ExpectInstalled(bool in_installed)
    {
        // Comparing the flag with the null test lets one function serve both states, and EXPECT
        // rather than ASSERT reports every object in the wrong state in one run.
        EXPECT_EQ(in_installed, nullptr != Platform::GetPlatform());
        EXPECT_EQ(in_installed, nullptr != DSIDriverSingleton::GetDSIDriver());
        EXPECT_EQ(in_installed, nullptr != SingletonWrapperT<ThreadPool>::GetInstanceIfSet());
        EXPECT_EQ(in_installed, nullptr != SingletonWrapperT<Kelvo::Support::KelvoSecurity>::GetInstanceIfSet());
        EXPECT_EQ(in_installed, nullptr != SingletonWrapperT<Kelvo::Support::SqlConverterFactory>::GetInstanceIfSet());
        EXPECT_EQ(in_installed, nullptr != SingletonWrapperT<Kelvo::Support::ISqlConverterTables>::GetInstanceIfSet());
        EXPECT_EQ(in_installed, nullptr != SingletonWrapperT<Kelvo::Support::SqlDataFactory>::GetInstanceIfSet());
        EXPECT_EQ(in_installed, nullptr != SingletonWrapperT<Kelvo::Support::SqlDataTypeUtilities>::GetInstanceIfSet());
        EXPECT_EQ(in_installed,
                  nullptr != SingletonWrapperT<Kelvo::Support::SqlTypeMetadataFactory>::GetInstanceIfSet());
        EXPECT_EQ(in_installed,
                  nullptr != SingletonWrapperT<Kelvo::Support::SqlCDataTypeUtilities>::GetInstanceIfSet());
        EXPECT_EQ(in_installed,
                  nullptr != SingletonWrapperT<Kelvo::Support::SqlCTypeMetadataFactory>::GetInstanceIfSet());
        EXPECT_EQ(in_installed, nullptr != SingletonWrapperT<Kelvo::Support::SqlCDataPool>::GetInstanceIfSet());
    }

    /// A task that reports its run.
    class SignalTask : public Kelvo::Support::ITask
    {
    public:
        void Run() override
        {
            // A promise can be set only once, so a task object serves a single run; a second one
            // would throw std::future_error.
            m_ran.set_value();
        }

        // Public so that a test can take the future before it posts the task. The tests post the
        // address of a local, so the task has to stay in scope until the pool is done with it.
        std::promise<void> m_ran;
    };

    class SharedSingletonManagerTest : public ::testing::Test
    {
    protected:
        SharedSingletonManagerTest()
        {
            // The counters are static and still hold the totals of earlier tests.
            CountingDriver::s_constructed = 0;
            CountingDriver::s_destroyed = 0;
            // Value tests run in the same program install typed-data services of their own
            // on first use (and again when they are gone); start from none installed.
            if (0 == SharedSingletonManager::GetInitCount())
            {
                // Done only while nobody counts as a user, since a live set would otherwise lose
                // its services. Without it, a leftover factory would make ExpectInstalled(false)
                // fail before the first start-up.
                SingletonWrapperT<Kelvo::Support::SqlDataFactory>::DeleteInstance();
                SingletonWrapperT<Kelvo::Support::SqlTypeMetadataFactory>::DeleteInstance();
                SingletonWrapperT<Kelvo::Support::SqlCTypeMetadataFactory>::DeleteInstance();
                SingletonWrapperT<Kelvo::Support::SqlDataTypeUtilities>::DeleteInstance();
                SingletonWrapperT<Kelvo::Support::SqlCDataTypeUtilities>::DeleteInstance();
            }
        }

        ~SharedSingletonManagerTest() override
        {
            // Some tests end with a user still counted, and a failed ASSERT can leave early too.
            // The count is tested before each call because Uninitialize at zero ends the process.
            while (SharedSingletonManager::GetInitCount() > 0)
            {
                SharedSingletonManager::Uninitialize();
            }
        }

        // As a member it is built before the constructor body and destroyed after the destructor
        // body, so the leftover shutdowns above still run with the temporary hives and the
        // counting factory in place.
        KelvoTest::StartupEnvironment m_environment;
    };

    TEST_F(SharedSingletonManagerTest, UsersShareOneSetBuiltByTheFirstAndTornDownByTheLast)
    {
        const std::size_t threadsBefore = KelvoTest::CountThreads();
        ExpectInstalled(false);

        SharedSingletonManager::Initialize(ODBC_DRIVER);
        EXPECT_EQ(1u, SharedSingletonManager::GetInitCount());
        ExpectInstalled(true);
        // Kept to show that the second start-up hands out this same object and not a new driver.
        Kelvo::DSI::IDriver* const driver = DSIDriverSingleton::GetDSIDriver();
        EXPECT_TRUE(Platform::GetPlatform()->HasDriverType(ODBC_DRIVER));

        SharedSingletonManager::Initialize(ODBC_DRIVER);
        EXPECT_EQ(2u, SharedSingletonManager::GetInitCount());
        // The second user only raises the count from 1 to 2; nothing is built again.
        EXPECT_EQ(1, CountingDriver::s_constructed);
        EXPECT_EQ(driver, DSIDriverSingleton::GetDSIDriver());

        SharedSingletonManager::Uninitialize();
        EXPECT_EQ(1u, SharedSingletonManager::GetInitCount());
        // Going from 2 to 1 must leave every object in place, because the first user still relies
        // on them.
        EXPECT_EQ(0, CountingDriver::s_destroyed);
        ExpectInstalled(true);

        SharedSingletonManager::Uninitialize();
        EXPECT_EQ(0u, SharedSingletonManager::GetInitCount());
        EXPECT_EQ(1, CountingDriver::s_constructed);
        EXPECT_EQ(1, CountingDriver::s_destroyed);
        ExpectInstalled(false);
        EXPECT_EQ(threadsBefore, KelvoTest::SettledThreadCount(threadsBefore));
    }

    TEST_F(SharedSingletonManagerTest, RepeatedCyclesWithPooledTasksAndMessagesLeaveNoThread)
    {
        const std::size_t threadsBefore = KelvoTest::CountThreads();

        for (int cycle = 0; cycle < 3; ++cycle)
        {
            // Each start-up reads the settings afresh: here, another message folder.
            const std::string folder = "messages" + std::to_string(cycle) + "/";
            m_environment.Folder().Write(
                folder + "en-US/ODBCMessages.xml",
                KelvoTest::MessageFile("ODBC", 2, KelvoTest::ErrorElement("Hello", cycle, "Hello %1%.")));
            // WriteSettings fills in its defaults with emplace, which does not replace a key
            // already present, so the path given here wins over the default one. It has to be
            // written before the start-up that reads it.
            m_environment.WriteSettings({{"ERRORMESSAGESPATH", m_environment.Folder().Folder() + folder}});
            SharedSingletonManager::Initialize(ODBC_DRIVER);

            SignalTask task;
            std::future<void> ran = task.m_ran.get_future();
            // Waiting for the task makes sure that the pool has really run something before the
            // shutdown.
            SingletonWrapperT<ThreadPool>::GetInstance()->PostTask(&task);
            ran.wait();

            {
                // A holder of the message source, released before the shutdown as every
                // environment is.
                Kelvo::Support::SharedPtr<Kelvo::DSI::DSIMessageSource> source =
                    DSIDriverSingleton::GetDSIDriver()->GetMessageSource();
                kelvo_wstring text;
                source->LoadMessage("en-US", kelvo_wstring(u"Hello"), 2, {kelvo_wstring(u"there")}, text);
                // The code in the text is the cycle number, so cycle 1 must give "[Kelvo][ODBC]
                // (1) Hello there."; a path kept from cycle 0 would give (0).
                EXPECT_EQ("[Kelvo][ODBC] (" + std::to_string(cycle) + ") Hello there.", text.GetAsUTF8());
            }

            // The last shutdown joins the pooled thread, deletes the driver and clears the
            // settings; doing that in the wrong order would end the process here.
            SharedSingletonManager::Uninitialize();
            EXPECT_EQ(threadsBefore, KelvoTest::SettledThreadCount(threadsBefore)) << "cycle " << cycle;
            ExpectInstalled(false);
        }
        // The fixture zeroed the counters once for the whole test, so three cycles add up to three
        // drivers.
        EXPECT_EQ(3, CountingDriver::s_constructed);
        EXPECT_EQ(3, CountingDriver::s_destroyed);
    }

    TEST_F(SharedSingletonManagerTest, ServerDoesNotJoinOtherDriverTypes)
    {
        SharedSingletonManager::Initialize(ODBC_DRIVER);
        // A plain try block instead of EXPECT_THROW, because the message is checked as well;
        // ADD_FAILURE is reached only if the call returns.
        try
        {
            SharedSingletonManager::Initialize(SERVER_DRIVER);
            ADD_FAILURE() << "SERVER joined";
        }
        catch (const std::exception& exception)
        {
            EXPECT_THAT(exception.what(),
                        HasSubstr("Platform DriverType::SERVER can't be combined with other driver types."));
        }
        // The refused call is not counted and adds no driver type, so a single Uninitialize is
        // enough to take the set down.
        EXPECT_EQ(1u, SharedSingletonManager::GetInitCount());
        EXPECT_FALSE(Platform::GetPlatform()->HasDriverType(SERVER_DRIVER));
        SharedSingletonManager::Uninitialize();
        ExpectInstalled(false);
    }

    TEST_F(SharedSingletonManagerTest, NoDriverFailsTheStartUpWhichThenStartsFromScratch)
    {
        // This factory returns null, which the start-up has to turn into an exception.
        SharedSingletonManager::SetCreateDriverFunction(&KelvoTest::CreateNoDriver);
        try
        {
            SharedSingletonManager::Initialize(ODBC_DRIVER);
            ADD_FAILURE() << "started without a driver";
        }
        catch (const std::runtime_error& exception)
        {
            EXPECT_THAT(exception.what(), HasSubstr("Assertion Failed"));
            EXPECT_THAT(exception.what(), HasSubstr("dsiDriver"));
        }
        // A failed start-up leaves no user behind, so it must not be paired with an Uninitialize.
        EXPECT_EQ(0u, SharedSingletonManager::GetInitCount());
        ExpectInstalled(false);

        // The manager keeps the factory it was given, so the working one has to be put back before
        // the retry. The user left at the end is closed by the fixture.
        SharedSingletonManager::SetCreateDriverFunction(&CountingDriver::Create);
        SharedSingletonManager::Initialize(ODBC_DRIVER);
        EXPECT_EQ(1u, SharedSingletonManager::GetInitCount());
        ExpectInstalled(true);
    }

    /// A driver whose typed-data factory cannot be made: the start-up fails after the driver
    /// is installed and the thread pool started.
    class FailingDriver : public CountingDriver
    {
    public:
        std::unique_ptr<Kelvo::Support::UtilityFactory> CreateUtilityFactory() override
        {
            // By now the CountingDriver constructor has run, so this driver appears in the same
            // two counters as an ordinary one.
            throw std::runtime_error("no utility factory");
        }

        static IDriver* Create(void*& out_moduleHandle)
        {
            out_moduleHandle = reinterpret_cast<void*>(&FailingDriver::Create);
            return new FailingDriver();
        }
    };

    TEST_F(SharedSingletonManagerTest, FailureAfterTheDriverUndoesEverything)
    {
        const std::size_t threadsBefore = KelvoTest::CountThreads();
        SharedSingletonManager::SetCreateDriverFunction(&FailingDriver::Create);
        EXPECT_THROW(SharedSingletonManager::Initialize(ODBC_DRIVER), std::runtime_error);
        EXPECT_EQ(0u, SharedSingletonManager::GetInitCount());
        EXPECT_EQ(1, CountingDriver::s_constructed);
        // The failed start-up must delete the driver it had already installed; one built and one
        // destroyed shows that it neither leaks nor is deleted twice.
        EXPECT_EQ(1, CountingDriver::s_destroyed);
        ExpectInstalled(false);
        EXPECT_EQ(threadsBefore, KelvoTest::SettledThreadCount(threadsBefore));

        SharedSingletonManager::SetCreateDriverFunction(&CountingDriver::Create);
        SharedSingletonManager::Initialize(ODBC_DRIVER);
        ExpectInstalled(true);
    }

    /// One SQL to C cell: GUID to signed long.
    void FillGuidToSLong(Kelvo::Support::IConversionFlagsSource* /* in_flagsSource */,
                         Kelvo::Support::SqlConverterFactory::SqlToCConverterMaker* io_firstCell)
    {
        // The table is flat, with a row for each SQL type and a column for each C type. If
        // TDW_TYPE_COUNT were 10, row 2 and column 3 would be cell 2 * 10 + 3 = 23.
        io_firstCell[Kelvo::Support::TDW_SQL_GUID * Kelvo::Support::TDW_TYPE_COUNT + Kelvo::Support::TDW_C_SLONG] =
            [](Kelvo::Support::SqlTypeMetadata&, Kelvo::Support::SqlCTypeMetadata&,
               Kelvo::Support::IConversionFlagsSource*) -> std::unique_ptr<Kelvo::Support::ISqlToCConverter> {
            // No converter is needed, as the test asks only whether the cell is filled.
            return nullptr;
        };
    }

    TEST_F(SharedSingletonManagerTest, TypedDataSingletonsServeTheDriverAndTheConversionChecks)
    {
        SharedSingletonManager::Initialize(ODBC_DRIVER);
        Kelvo::DSI::IDriver* const driver = DSIDriverSingleton::GetDSIDriver();

        // The driver itself is the source of the conversion flags, so the factory must point at
        // the installed instance.
        EXPECT_EQ(driver, SingletonWrapperT<Kelvo::Support::SqlTypeMetadataFactory>::GetInstance()
                              ->GetConversionFlagsSource());
        // The conversion checks see the process-wide converter factory, whichever it is.
        const Kelvo::Support::ISqlConverterTables& tables =
            *SingletonWrapperT<Kelvo::Support::ISqlConverterTables>::GetInstance();
        // Starts as false, so that the true below can only come from the replaced factory.
        EXPECT_FALSE(tables.HasSqlToCConverter(Kelvo::Support::TDW_SQL_GUID, Kelvo::Support::TDW_C_SLONG));
        Kelvo::Support::SqlConverterFactory::TableFills fills;
        fills.m_sqlToC = &FillGuidToSLong;
        fills.m_sqlToSql = nullptr;
        fills.m_cToSql = nullptr;
        // The tables reference was taken before this swap and is used after it, so the tables have
        // to look up the current factory at each question instead of remembering the first one.
        SingletonWrapperT<Kelvo::Support::SqlConverterFactory>::SetInstance(
            new Kelvo::Support::SqlConverterFactory(fills));
        EXPECT_TRUE(tables.HasSqlToCConverter(Kelvo::Support::TDW_SQL_GUID, Kelvo::Support::TDW_C_SLONG));
        // The directions are separate: filling GUID to signed long in the SQL to C table says
        // nothing about signed long to GUID, whose fill is null.
        EXPECT_FALSE(tables.HasCToSqlConverter(Kelvo::Support::TDW_C_SLONG, Kelvo::Support::TDW_SQL_GUID));

        // The database encodings come from the driver's properties.
        EXPECT_EQ(static_cast<Kelvo::Support::EncodingType>(
                      driver->GetProperty(Kelvo::DSI::DSI_DRIVER_WIDE_STRING_DATA_ENCODING)->GetInt16Value()),
                  kelvo_wstring::GetDataBaseWCharEncoding());
        EXPECT_EQ(static_cast<Kelvo::Support::EncodingType>(
                      driver->GetProperty(Kelvo::DSI::DSI_DRIVER_STRING_DATA_ENCODING)->GetInt16Value()),
                  kelvo_wstring::GetDatabaseCharEncoding());
    }

    TEST_F(SharedSingletonManagerTest, PoolKeptByAnotherUserOutlivesTheShutdownAndIsReused)
    {
        const std::size_t threadsBefore = KelvoTest::CountThreads();
        SharedSingletonManager::Initialize(ODBC_DRIVER);
        ThreadPool* const pool = SingletonWrapperT<ThreadPool>::GetInstance();
        // This extra Start stands for another user of the pool, beside the start-up's own.
        pool->Start();

        SharedSingletonManager::Uninitialize();
        // The one case here where a last shutdown leaves an object installed: the pool is still in
        // use, so it must neither stop nor be replaced.
        EXPECT_EQ(pool, SingletonWrapperT<ThreadPool>::GetInstanceIfSet());
        EXPECT_FALSE(pool->IsStopped());

        SharedSingletonManager::Initialize(ODBC_DRIVER);
        // The new start-up has to adopt the running pool, and its shutdown must again give up only
        // its own share.
        EXPECT_EQ(pool, SingletonWrapperT<ThreadPool>::GetInstanceIfSet());
        SharedSingletonManager::Uninitialize();
        EXPECT_EQ(pool, SingletonWrapperT<ThreadPool>::GetInstanceIfSet());

        SignalTask task;
        std::future<void> ran = task.m_ran.get_future();
        // No user of the manager is left at this point, yet the pool must still run tasks.
        pool->PostTask(&task);
        ran.wait();

        // Balances the Start above. The shutdowns left the pool installed, so the test deletes it
        // itself; otherwise the next test would find it there.
        pool->Stop();
        SingletonWrapperT<ThreadPool>::DeleteInstance();
        EXPECT_EQ(threadsBefore, KelvoTest::SettledThreadCount(threadsBefore));
    }

    // Version lines ----------------------------------------------------------------------

    std::vector<std::string> InfoLines(const RecordingLogger& in_log)
    {
        std::vector<std::string> lines;
        for (const RecordingLogger::Entry& entry : in_log.Entries())
        {
            // Only the manager's own info lines count; other entries in the log are passed over,
            // and the order of the rest is kept for the comparison.
            if ((entry.m_operation == "LogInfo") && (entry.m_className == "SharedSingletonManager"))
            {
                // A line from another function fails the test here but is still returned, so the
                // caller's comparison shows it too.
                EXPECT_EQ("Kelvo::DSI", entry.m_namespace);
                EXPECT_EQ("LogVersionsAndLocation", entry.m_functionName);
                lines.push_back(entry.m_message);
            }
        }
        return lines;
    }

    /// Sets the low-level trace word for a scope.
    class ScopedTraceWord
    {
    public:
        // The old word is saved in the initializer, before the body overwrites it.
        explicit ScopedTraceWord(std::int32_t in_word) : m_saved(Kelvo::kelvo_trace_word.load())
        {
            Kelvo::kelvo_trace_word.store(in_word);
        }

        ~ScopedTraceWord()
        {
            // Runs also when an ASSERT leaves the test early, so the word does not leak into later
            // tests.
            Kelvo::kelvo_trace_word.store(m_saved);
        }

    private:
        std::int32_t m_saved;
    };

    TEST_F(SharedSingletonManagerTest, VersionLinesAreWrittenAtInfoWhateverTheLogLevel)
    {
        // With the trace word at zero, the lines can be due to the log alone.
        const ScopedTraceWord traceOff(0);
        for (const Kelvo::Support::LogLevel level : {Kelvo::Support::LOG_FATAL, Kelvo::Support::LOG_TRACE})
        {
            // The choice holds for one driver only, as its constructor takes the level and resets
            // it to -1, so it is made again for each pass.
            CountingDriver::SetNextLogLevel(level);
            SharedSingletonManager::Initialize(ODBC_DRIVER);
            // A borrowed pointer: the driver owns the log, so all reading of it comes before the
            // Uninitialize at the end of the pass.
            RecordingLogger* const log = CountingDriver::LastLog();
            ASSERT_NE(nullptr, log);

            const kelvo_wstring version = DSIDriverSingleton::GetDSIDriver()
                                              ->GetProperty(Kelvo::DSI::DSI_DRIVER_DRIVER_VERSION)
                                              ->GetWStringValue();
            const std::vector<std::string> expected{
                "SDK Version: 10.03.08.1001", "DSII Version: " + version.GetAsUTF8(),
                "Executing binary located at " + Kelvo::Support::DirectoryUtil::GetDriverLibPath().GetAsUTF8()};
            // The vectors are compared whole, so a missing, extra or reordered line fails.
            // LOG_FATAL would normally leave out info lines, which makes it the telling case.
            EXPECT_EQ(expected, InfoLines(*log)) << "level " << level;
            // Writing the lines must not leave the log at a different level.
            EXPECT_EQ(level, log->GetLogLevel());
            SharedSingletonManager::Uninitialize();
        }
    }

    TEST_F(SharedSingletonManagerTest, NoVersionLinesWhenLogAndTraceAreOff)
    {
        const ScopedTraceWord traceOff(0);
        CountingDriver::SetNextLogLevel(Kelvo::Support::LOG_OFF);
        SharedSingletonManager::Initialize(ODBC_DRIVER);
        RecordingLogger* const log = CountingDriver::LastLog();
        ASSERT_NE(nullptr, log);
        // The log exists but is off, so an empty result means that nothing was written, not that
        // there was nowhere to write.
        EXPECT_TRUE(InfoLines(*log).empty());
        EXPECT_EQ(Kelvo::Support::LOG_OFF, log->GetLogLevel());
    }

    TEST_F(SharedSingletonManagerTest, AMessageSourceHeldBeyondTheShutdownIsReleasedQuietly)
    {
        // In this style the child process runs the test program afresh instead of going on from a
        // fork, which matters in a process that may have threads. Exit code 0 is reached only if
        // the late Reset does not crash.
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        // An environment, connection or statement may still count a reference to the
        // driver's message source when the last shutdown clears the settings reader.
        EXPECT_EXIT(
            {
                SharedSingletonManager::Initialize(ODBC_DRIVER);
                Kelvo::Support::SharedPtr<Kelvo::DSI::DSIMessageSource> source =
                    DSIDriverSingleton::GetDSIDriver()->GetMessageSource();
                SharedSingletonManager::Uninitialize();
                source.Reset();
                std::exit(0);
            },
            ::testing::ExitedWithCode(0),
            "");
    }

    // Uses no fixture, since it needs neither settings nor a driver: the count is zero and the
    // call fails at once. GoogleTest runs suites whose names end in DeathTest before the others.
    TEST(SharedSingletonManagerDeathTest, ShutdownWithoutStartUpEndsTheProcess)
    {
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        // The expected text names the counter, so a process that dies for some other reason does
        // not pass.
        EXPECT_DEATH(SharedSingletonManager::Uninitialize(), "Assertion Failed: g_initCount");
    }
}
