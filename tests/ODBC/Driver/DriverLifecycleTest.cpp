/*
 * Follows the driver from the first environment allocation, which creates it, to the last free,
 * which destroys it, and checks what its settings and handle maps do in between.
 * ODBCDriverEnvironment supplies the settings and is created before any environment, because a
 * driver reads them when it starts. Tests then allocate through SQLAllocHandle or
 * ScopedEnvironment and look at DriverState, DriverSingleton and the initialization count. Each
 * test has to free its environments, since driver state is shared by the whole process.
 */
#include <atomic>
#include <cstdint>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "ODBC/CInterface/DriverState.h"
#include "ODBC/Driver/Driver.h"
#include "ODBC/Driver/ObjectWithHandle.h"
#include "ODBC/Environment/Environment.h"
#include "ODBC/ODBCTestSupport.h"
#include "DSI/SharedSingletonManager.h"

namespace
{
    using Kelvo::ODBC::Driver;
    using Kelvo::ODBC::DriverSingleton;
    using Kelvo::ODBC::DriverState;
    using Kelvo::ODBC::ObjectWithHandle;
    using KelvoTest::CountingDriver;
    using KelvoTest::ODBCDriverEnvironment;
    using KelvoTest::ScopedEnvironment;
    using ::testing::HasSubstr;

    using KelvoTest::HandleValue;

    // Adds nothing to its base; it gives the handle maps an object to register as a connection, a
    // statement or a descriptor.
    class StandIn : public ObjectWithHandle
    {
    };

    TEST(DriverLifecycleTest, HundredEnvironmentCyclesStartAndStopEverythingEachTime)
    {
        ODBCDriverEnvironment settings;
        const std::size_t threadsBefore = KelvoTest::CountThreads();
        // The counters are static and keep what earlier tests added, so the start value is noted
        // and only the difference is compared.
        const int constructedBefore = CountingDriver::s_constructed;
        for (int cycle = 0; cycle < 100; ++cycle)
        {
            // Assertions inside the loop stop at the first bad cycle, whose number is printed,
            // instead of repeating the failure up to a hundred times.
            ASSERT_EQ(DriverState::STATE_NOT_INITIALIZED, DriverState::Get()) << cycle;
            SQLHANDLE environment = nullptr;
            ASSERT_EQ(SQL_SUCCESS, SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &environment)) << cycle;
            ASSERT_NE(nullptr, environment);
            ASSERT_EQ(DriverState::STATE_READY, DriverState::Get()) << cycle;
            ASSERT_EQ(1u, Kelvo::DSI::SharedSingletonManager::GetInitCount());
            ASSERT_EQ(SQL_SUCCESS, SQLFreeHandle(SQL_HANDLE_ENV, environment)) << cycle;
        }
        EXPECT_EQ(DriverState::STATE_NOT_INITIALIZED, DriverState::Get());
        EXPECT_FALSE(DriverSingleton::HasInstance());
        EXPECT_EQ(0u, Kelvo::DSI::SharedSingletonManager::GetInitCount());
        // One driver per cycle: each free destroys it and the next allocation builds a new one.
        EXPECT_EQ(100, CountingDriver::s_constructed - constructedBefore);
        EXPECT_EQ(CountingDriver::s_constructed, CountingDriver::s_destroyed);
        // Unlike the driver, the exit handler is not renewed on each start; after a hundred starts
        // there is still one.
        EXPECT_EQ(1, DriverState::GetExitHandlerCount());
        EXPECT_EQ(threadsBefore, KelvoTest::SettledThreadCount(threadsBefore));
    }

    TEST(DriverLifecycleTest, OnlyTheLastEnvironmentReleasesTheDriver)
    {
        ODBCDriverEnvironment settings;
        SQLHANDLE first = nullptr;
        SQLHANDLE second = nullptr;
        ASSERT_EQ(SQL_SUCCESS, SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &first));
        ASSERT_EQ(SQL_SUCCESS, SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &second));
        // A borrowed pointer, valid while an environment remains. Freeing the first must leave
        // this same driver in place, and after the second is freed the pointer must not be used.
        Driver* const driver = DriverSingleton::GetInstanceUnlocked();
        EXPECT_EQ(2u, driver->GetEnvironmentCount());
        ASSERT_EQ(SQL_SUCCESS, SQLFreeHandle(SQL_HANDLE_ENV, first));
        EXPECT_EQ(DriverState::STATE_READY, DriverState::Get());
        EXPECT_EQ(driver, DriverSingleton::GetInstanceUnlocked());
        // An environment freed twice is unknown (validated handles tell).
        ASSERT_EQ(SQL_SUCCESS, SQLFreeHandle(SQL_HANDLE_ENV, second));
        EXPECT_EQ(DriverState::STATE_NOT_INITIALIZED, DriverState::Get());
    }

    TEST(DriverLifecycleTest, ValidatedHandlesCountFromOneAcrossKindsAndReuseFreedValues)
    {
        ODBCDriverEnvironment settings(KelvoTest::SettingMap{{"EnableODBCHandleValidation", "1"}});
        ScopedEnvironment environment;
        // With validation on, handles are small numbers from one counter shared by all kinds: the
        // environment takes 1, so the connection below gets 2.
        EXPECT_EQ(1u, HandleValue(environment.Get()));
        Driver* const driver = DriverSingleton::GetInstanceUnlocked();
        ASSERT_TRUE(driver->IsHandleValidationEnabled());

        // Declared after the environment and therefore destroyed before it, so each one is
        // unregistered by hand to keep the driver from holding a pointer to a dead object.
        StandIn connection;
        StandIn statement;
        const SQLHANDLE connectionHandle = driver->RegisterConnection(&connection);
        EXPECT_EQ(2u, HandleValue(connectionHandle));
        EXPECT_EQ(&connection, driver->GetConnection<StandIn>(connectionHandle));
        // The wrong kind finds nothing: an environment handle as a connection, a
        // connection handle as a statement or an environment.
        EXPECT_EQ(nullptr, driver->GetConnection<StandIn>(environment.Get()));
        EXPECT_EQ(nullptr, driver->GetStatement<StandIn>(connectionHandle));
        EXPECT_EQ(nullptr, driver->GetEnvironment(connectionHandle));

        driver->UnregisterConnection(connectionHandle);
        EXPECT_EQ(nullptr, driver->GetConnection<StandIn>(connectionHandle));
        const SQLHANDLE statementHandle = driver->RegisterStatement(&statement);
        // The freed value 2 is given out again, this time for a statement. A number alone
        // therefore does not identify an object; the kind asked for decides which one is found.
        EXPECT_EQ(connectionHandle, statementHandle);
        EXPECT_EQ(&statement, driver->GetStatement<StandIn>(statementHandle));
        driver->UnregisterStatement(statementHandle);

        // Freeing an environment handle that names a statement finds no environment.
        StandIn descriptor;
        const SQLHANDLE descriptorHandle = driver->RegisterAppDescriptor(&descriptor);
        EXPECT_EQ(&descriptor, driver->GetDescriptor<StandIn>(descriptorHandle));
        // The handle is registered, but as a descriptor, so the free is refused and the descriptor
        // stays registered until the next line.
        EXPECT_EQ(SQL_INVALID_HANDLE, SQLFreeHandle(SQL_HANDLE_ENV, descriptorHandle));
        driver->UnregisterAppDescriptor(descriptorHandle);
    }

    TEST(DriverLifecycleTest, ANewDriverStartsCountingAgainAndReadsItsSettingsAgain)
    {
        ODBCDriverEnvironment settings(KelvoTest::SettingMap{{"EnableODBCHandleValidation", "1"}});
        {
            // The block ends the only environment and with it the driver, so the next allocation
            // has to start a new one.
            ScopedEnvironment first;
            EXPECT_EQ(1u, HandleValue(first.Get()));
        }
        settings.Startup().WriteSettings({{"EnableODBCHandleValidation", "0"}});
        // The reader is cleared after the settings are rewritten and before the next driver
        // starts, so that the new value 0 is read and not the earlier 1.
        Kelvo::Support::KelvoSettingReader::Clear();
        ScopedEnvironment second;
        EXPECT_FALSE(DriverSingleton::GetInstanceUnlocked()->IsHandleValidationEnabled());
        // Without validation the handle is the object's own address. The inner cast to
        // ObjectWithHandle matters: a conversion to void pointer keeps whatever address it is
        // given, and a base class may lie at another address than the whole object.
        EXPECT_EQ(second.Get(), static_cast<SQLHANDLE>(static_cast<ObjectWithHandle*>(
                                    DriverSingleton::GetInstanceUnlocked()->GetEnvironment(second.Get()))));
    }

    TEST(DriverLifecycleTest, SwitchesAreOffUnlessSet)
    {
        {
            // Each block has its own settings and environment, so the first driver is gone before
            // the second starts and reads different values into the static switches.
            ODBCDriverEnvironment settings;
            ScopedEnvironment environment;
            EXPECT_FALSE(Driver::s_getDataAsyncCapable);
            EXPECT_FALSE(Driver::s_asyncExecutionDisabled);
            EXPECT_FALSE(DriverSingleton::GetInstanceUnlocked()->IsHandleValidationEnabled());
            // The DSI default of property 29 is 1.
            EXPECT_TRUE(Driver::s_skipConnectionLock);
        }
        {
            // Both "true" and "1" switch a setting on; the log test below uses "yes" to the same
            // effect.
            ODBCDriverEnvironment settings(
                {{"SqlGetDataCanBeCancelledOrRunAsynchronously", "true"}, {"DisableOdbcAsyncExecution", "1"}});
            ScopedEnvironment environment;
            EXPECT_TRUE(Driver::s_getDataAsyncCapable);
            EXPECT_TRUE(Driver::s_asyncExecutionDisabled);
        }
    }

    TEST(DriverLifecycleTest, StartUpWritesItsLinesToTheDriverLog)
    {
        ODBCDriverEnvironment settings(KelvoTest::SettingMap{{"DisableOdbcAsyncExecution", "yes"}});
        // Has to come before the environment, because the lines checked here are written while the
        // driver starts.
        CountingDriver::SetNextLogLevel(Kelvo::Support::LOG_TRACE);
        ScopedEnvironment environment;
        KelvoTest::RecordingLogger* const log = CountingDriver::LastLog();
        ASSERT_NE(nullptr, log);
        std::string all;
        // Joins the messages of the one class into a single text, so the checks depend neither on
        // their order nor on other classes' lines.
        for (const auto& entry : log->Entries())
        {
            if ("Driver" == entry.m_className)
            {
                all += entry.m_message + "\n";
            }
        }
        EXPECT_THAT(all, HasSubstr("DisableOdbcAsyncExecution enabled by config (async execution support disabled)."));
        EXPECT_THAT(all, HasSubstr("Driver Manager WCHAR Encoding: "));
        EXPECT_THAT(all, HasSubstr("Detected Driver Manager: unixODBC, Unknown"));
        EXPECT_THAT(all, HasSubstr("Bitness: 64-bit"));
    }

    TEST(DriverLifecycleTest, ANonNullInputHandleIsRefusedAndLeavesNoDriver)
    {
        ODBCDriverEnvironment settings;
        // Starts as a non-null value so that the null found afterwards proves the failed call
        // cleared the output.
        SQLHANDLE environment = reinterpret_cast<SQLHANDLE>(0x1);
        int parent = 0;
        // An environment has no parent, so any input handle other than SQL_NULL_HANDLE is refused;
        // the address of a local is enough to show it.
        EXPECT_EQ(SQL_INVALID_HANDLE, SQLAllocHandle(SQL_HANDLE_ENV, &parent, &environment));
        EXPECT_EQ(nullptr, environment);
        EXPECT_FALSE(DriverSingleton::HasInstance());
        EXPECT_EQ(0u, Kelvo::DSI::SharedSingletonManager::GetInitCount());
    }

    TEST(DriverLifecycleTest, AFailingStartUpLeavesNoDriverAndStateZero)
    {
        ODBCDriverEnvironment settings;
        // Replaces the process-wide driver factory. The former one is kept and must be put back,
        // or later tests could not start a driver.
        const auto previous = Kelvo::DSI::SharedSingletonManager::SetCreateDriverFunction(&KelvoTest::CreateNoDriver);
        SQLHANDLE environment = nullptr;
        ::testing::internal::CaptureStderr();
        // Written as EXPECT and not ASSERT, which would leave the test on failure and skip
        // restoring the factory below.
        EXPECT_EQ(SQL_ERROR, SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &environment));
        ::testing::internal::GetCapturedStderr();
        Kelvo::DSI::SharedSingletonManager::SetCreateDriverFunction(previous);
        EXPECT_EQ(nullptr, environment);
        EXPECT_FALSE(DriverSingleton::HasInstance());
        EXPECT_EQ(0u, Kelvo::DSI::SharedSingletonManager::GetInitCount());
    }

    TEST(DriverLifecycleTest, SkipFPExceptionDisableTurnsTheGuardOff)
    {
        ODBCDriverEnvironment settings(KelvoTest::SettingMap{{"SkipFPExceptionDisable", "1"}});
        ScopedEnvironment environment;
        // The setting is phrased as a skip, so "1" gives false here. It is checked while the
        // environment is alive, after start-up has read it.
        EXPECT_FALSE(Kelvo::ODBC::FPExceptionDisabler::IsEnabled());
    }
}
