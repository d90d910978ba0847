/*
 * Checks three helpers that surround an ODBC call: one masks floating-point traps while a call
 * runs, one logs a call's entrance and exit, and one turns an exception into a diagnostic record.
 * The first two do their work in constructor and destructor, so the tests put them in an inner
 * block and look at the outcome after it. The floating-point tests change state that outlives them
 * and therefore begin with a FloatingPointScope. The others start a driver through the fixture and
 * read what its recording log received.
 */
#include <cfenv>
#include <stdexcept>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "ODBC/CInterface/CallErrorLog.h"
#include "ODBC/Task/CallGuards.h"
#include "ODBC/CInterface/FPExceptionDisabler.h"
#include "ODBC/Driver/Driver.h"
#include "ODBC/Environment/Environment.h"
#include "ODBC/TaskTestSupport.h"
#include "Support/ErrorException.h"

namespace
{
    using Kelvo::ODBC::FPExceptionDisabler;
    using ::testing::ElementsAre;
    using ::testing::HasSubstr;

    /// Restores the thread's floating-point environment and the process-wide switch.
    class FloatingPointScope
    {
    public:
        // Must be built before a test touches traps, flags or the switch, and before any guard, so
        // that it is destroyed last.
        FloatingPointScope()
        {
            std::fegetenv(&m_saved);
        }
        ~FloatingPointScope()
        {
            // Brings back traps and flags together, and raises nothing for flags that are set in
            // the saved state.
            std::fesetenv(&m_saved);
            // The switch is set to on, not to its earlier value, so a test that wants it off has
            // to say so after building its scope.
            FPExceptionDisabler::SetEnabled(true);
        }

    private:
        std::fenv_t m_saved;
    };

    TEST(CallGuardsTest, AnUnmaskedExceptionIsMaskedForTheCallAndRestoredWithCleanFlagsAfterIt)
    {
        FloatingPointScope scope;
        // Cleared before the trap is enabled: a flag left by earlier code could otherwise trap as
        // soon as its exception is unmasked.
        std::feclearexcept(FE_ALL_EXCEPT);
        feenableexcept(FE_DIVBYZERO);
        {
            FPExceptionDisabler guard;
            EXPECT_EQ(0, fegetexcept());
            // Masked, so raising only sets the status flag.
            std::feraiseexcept(FE_DIVBYZERO);
            EXPECT_NE(0, std::fetestexcept(FE_DIVBYZERO));
        }
        // The trap is enabled again, so the flag raised inside the block has to be gone: left
        // pending, it could trap in the caller.
        EXPECT_EQ(FE_DIVBYZERO, fegetexcept());
        EXPECT_EQ(0, std::fetestexcept(FE_ALL_EXCEPT));
    }

    TEST(CallGuardsTest, NothingChangesWhenMaskingIsSwitchedOffOrAllIsMasked)
    {
        FloatingPointScope scope;
        // First reason to stay idle: the switch is off, so the overflow trap stays enabled even
        // inside the guard's block.
        FPExceptionDisabler::SetEnabled(false);
        feenableexcept(FE_OVERFLOW);
        {
            FPExceptionDisabler guard;
            EXPECT_EQ(FE_OVERFLOW, fegetexcept());
        }
        EXPECT_EQ(FE_OVERFLOW, fegetexcept());

        // Second reason: the switch is on again, but no trap is enabled.
        FPExceptionDisabler::SetEnabled(true);
        fedisableexcept(FE_ALL_EXCEPT);
        // The flag is the probe. A guard that acts clears the flags, as the test above shows, so
        // finding this one still set proves that the guard did nothing.
        std::feraiseexcept(FE_INEXACT);
        {
            FPExceptionDisabler guard;
        }
        // With everything masked the guard touches nothing, flags included.
        EXPECT_EQ(0, fegetexcept());
        EXPECT_NE(0, std::fetestexcept(FE_INEXACT));
    }

    class ProfileLoggerTest : public KelvoTest::TaskDriverFixture
    {
    protected:
        // The base class is constructed first and starts the driver, so LastLog() already has the
        // startup entries when they are counted.
        explicit ProfileLoggerTest(Kelvo::Support::LogLevel in_level = Kelvo::Support::LOG_TRACE)
            : TaskDriverFixture(in_level), m_startEntries(KelvoTest::CountingDriver::LastLog()->Count())
        {
        }

        // An index into the log's entries, valid only while LastLog() stays the same log and keeps
        // what it has.
        const std::size_t m_startEntries;

        /// The log's CInterface entries written since the fixture started the driver.
        std::vector<std::string> CInterfaceEntries()
        {
            std::vector<std::string> entries;
            const auto all = KelvoTest::CountingDriver::LastLog()->Entries();
            for (std::size_t i = m_startEntries; i < all.size(); ++i)
            {
                const auto& entry = all[i];
                if ("CInterface" == entry.m_className)
                {
                    // An empty message still leaves the blank before it, which is why the entrance
                    // line is expected as "LogFunctionEntrance SQLExecDirectW " with a trailing
                    // blank.
                    entries.push_back(entry.m_operation + " " + entry.m_functionName + " " + entry.m_message);
                }
            }
            return entries;
        }
    };

    TEST_F(ProfileLoggerTest, ACallAtTraceWritesItsEntranceAndExit)
    {
        {
            // The block ends the profile's life before the check, because the exit entry is
            // written by the destructor.
            Kelvo::ODBC::ProfileLogger profile("SQLExecDirectW");
        }
        EXPECT_THAT(CInterfaceEntries(), ElementsAre("LogFunctionEntrance SQLExecDirectW ",
                                                     "LogTrace SQLExecDirectW ----- exit -----"));
    }

    TEST_F(ProfileLoggerTest, AFailingLogNeverStopsTheCall)
    {
        // The hook throws on every entry, so both the entrance and the exit meet a failing log. An
        // exception leaving a destructor, which is noexcept by default, would end the process and
        // not just fail the check.
        KelvoTest::CountingDriver::LastLog()->SetHook([](const KelvoTest::RecordingLogger::Entry&) {
            throw std::runtime_error("log full");
        });
        EXPECT_NO_THROW({ Kelvo::ODBC::ProfileLogger profile("SQLFetch"); });
        // Removed before the fixture tears down, so later entries do not meet the throwing hook.
        KelvoTest::CountingDriver::LastLog()->SetHook(nullptr);
    }

    // TEST_F builds its fixture without arguments, so another log level needs a class of its own.
    class QuietProfileLoggerTest : public ProfileLoggerTest
    {
    protected:
        QuietProfileLoggerTest() : ProfileLoggerTest(Kelvo::Support::LOG_DEBUG)
        {
        }
    };

    TEST_F(QuietProfileLoggerTest, BelowTraceNothingIsWritten)
    {
        // The driver's log level is not the only switch: with this trace on, an empty log cannot
        // be expected.
        if (0 != Kelvo::kelvo_trace_level())
        {
            GTEST_SKIP() << "the trace is on in this run";
        }
        {
            Kelvo::ODBC::ProfileLogger profile("SQLExecDirectW");
        }
        EXPECT_TRUE(CInterfaceEntries().empty());
    }

    TEST_F(ProfileLoggerTest, AnExceptionOfAnyKindBecomesTheHandlesOnlyRecord)
    {
        Kelvo::ODBC::Environment* const environment =
            Kelvo::ODBC::DriverSingleton::GetInstanceUnlocked()->GetEnvironment(m_environment->Get());
        ASSERT_NE(nullptr, environment);
        Kelvo::ODBC::DiagManager& diagnostics = environment->GetDiagManager();
        // Posted first so that the check for a lone HY000 also shows that the earlier warning was
        // dropped.
        diagnostics.PostWarning(Kelvo::Support::DIAG_STR_RIGHT_TRUNC_WARNING, Kelvo::Support::ODBC_ERROR,
                                Kelvo::Support::kelvo_wstring(u"StrRightTruncWarn"), -1, -1);
        try
        {
            throw std::runtime_error("cable cut");
        }
        catch (...)
        {
            // Gets no exception as an argument, so it has to be called inside the handler, while
            // the exception is still the current one.
            Kelvo::ODBC::LogODBCApiException(SQL_HANDLE_ENV, m_environment->Get(), "SQLSetEnvAttr");
        }
        EXPECT_THAT(KelvoTest::States(diagnostics), ElementsAre("HY000"));
        EXPECT_THAT(KelvoTest::FirstMessage(diagnostics), HasSubstr("cable cut"));

        // A handle that names nothing gets no record, only the driver log's lines.
        try
        {
            throw std::runtime_error("gone");
        }
        catch (...)
        {
            Kelvo::ODBC::LogODBCApiException(SQL_HANDLE_ENV, SQL_NULL_HANDLE, "SQLSetEnvAttr");
        }
        // Looks through the whole log, whatever the class of the entry, unlike
        // CInterfaceEntries().
        bool loggedInvalid = false;
        for (const auto& entry : KelvoTest::CountingDriver::LastLog()->Entries())
        {
            loggedInvalid = loggedInvalid || ("Invalid environment handle." == entry.m_message);
        }
        EXPECT_TRUE(loggedInvalid);
    }
}
