/*
 * Checks the life cycle of the process-wide Platform and the services it offers while it exists.
 * InitializePlatform builds it on the first call and afterwards only counts, and the matching last
 * UninitializePlatform destroys it. ScopedPlatform pairs the two calls, and the fixture checks
 * around each test that no platform is left. The standard-error switch is separate static state
 * that outlives the platform, so the fixture turns it off before and after. Some tests also change
 * ICU's default locale or the driver manager encoding and put them back themselves.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <thread>

#include <pwd.h>
#include <unistd.h>

#include <unicode/locid.h>

#include "Support/PlatformAbstraction/EncodingConverterSettingListener.h"
#include "Support/PlatformAbstraction/ICU/ODBCStringConverter.h"
#include "Support/PlatformAbstraction/ICU/WideStreamConverterFactory.h"
#include "Support/PlatformAbstraction/ICU/WideStringConverter.h"
#include "Support/PlatformAbstraction/Platform.h"
#include "Support/PlatformHooks.h"
#include "Support/TraceCapture.h"

using namespace Kelvo::Support;

namespace
{
    // Every test leaves no platform behind and the standard-error switch off.
    class PlatformTest : public testing::Test
    {
    protected:
        void SetUp() override
        {
            // A fatal check: with a platform left over, the counts and pointers expected in the
            // test body would be wrong.
            ASSERT_EQ(nullptr, Platform::GetPlatform());
            Platform::SetLogToStdErrEnabled(false);
        }

        void TearDown() override
        {
            Platform::SetLogToStdErrEnabled(false);
            EXPECT_EQ(nullptr, Platform::GetPlatform());
        }
    };

    // One InitializePlatform for a scope.
    class ScopedPlatform
    {
    public:
        // Adds one to the platform's user count. Only the first user's driver types take effect,
        // so a nested scope cannot change them.
        explicit ScopedPlatform(std::uint32_t in_driverTypes, bool in_logToStdErr = false) :
            m_platform(Platform::InitializePlatform(in_logToStdErr, in_driverTypes))
        {
        }

        ~ScopedPlatform()
        {
            Platform::UninitializePlatform();
        }

        // A copy would call UninitializePlatform a second time for a single InitializePlatform and
        // upset the count.
        ScopedPlatform(const ScopedPlatform&) = delete;
        ScopedPlatform& operator=(const ScopedPlatform&) = delete;

        Platform* operator->() const
        {
            return m_platform;
        }

        Platform* Get() const
        {
            return m_platform;
        }

    private:
        Platform* m_platform;
    };

    // Turns the outcome into text that a table can hold: an empty string when the type was
    // accepted, otherwise the text of the exception.
    std::string AddDriverTypeMessage(Platform* in_platform, std::uint32_t in_driverType)
    {
        try
        {
            in_platform->AddDriverType(in_driverType);
        }
        catch (const std::runtime_error& e)
        {
            return e.what();
        }
        return std::string();
    }

    // Linux lists one entry in this folder for each thread of the process, so the count includes
    // threads that the test did not start itself.
    std::size_t ThreadCount()
    {
        std::size_t count = 0;
        for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/task"))
        {
            ++count;
        }
        return count;
    }
}

TEST_F(PlatformTest, BuiltOnceAndDestroyedByTheLastUninitialize)
{
    Platform* first = Platform::InitializePlatform(false, DriverType::ODBC);
    ASSERT_NE(nullptr, first);
    EXPECT_EQ(first, Platform::GetPlatform());
    // The second call returns the same object and raises the count to two, so two calls to
    // UninitializePlatform are needed below.
    EXPECT_EQ(first, Platform::InitializePlatform(false, DriverType::ODBC));

    // Lowers the count from two to one; the platform must still be there.
    Platform::UninitializePlatform();
    EXPECT_EQ(first, Platform::GetPlatform());
    Platform::UninitializePlatform();
    EXPECT_EQ(nullptr, Platform::GetPlatform());

    // A new first call builds a platform that works like the first.
    ScopedPlatform again(DriverType::ODBC);
    ASSERT_NE(nullptr, again.Get());
    EXPECT_EQ(again.Get(), Platform::GetPlatform());
    EXPECT_TRUE(again->HasDriverType(DriverType::ODBC));
}

TEST_F(PlatformTest, UnbalancedUninitializeEndsTheProcess)
{
    // The child process runs the binary anew instead of continuing from a fork, so it starts with
    // its own count of zero.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The count is already zero, so the assertion must stop the process before the count goes
    // below it.
    EXPECT_DEATH(Platform::UninitializePlatform(), "Assertion Failed: s_initCount");
    // Two starts are matched by the first two stops. The third finds the count at zero and ends
    // the process, which shows that the check also works after a platform has come and gone.
    EXPECT_DEATH(
        {
            Platform::InitializePlatform(false, DriverType::ODBC);
            Platform::InitializePlatform(false, DriverType::ODBC);
            Platform::UninitializePlatform();
            Platform::UninitializePlatform();
            Platform::UninitializePlatform();
        },
        "Assertion Failed: s_initCount");
}

TEST_F(PlatformTest, ServicesAreRegisteredWhileThePlatformLives)
{
    {
        ScopedPlatform platform(DriverType::ODBC);
        IWStringConverter* converter = platform->GetWStringConverter();
        // Confirms the concrete type, which the static_cast further down relies on.
        ASSERT_NE(nullptr, dynamic_cast<WideStringConverter*>(converter));
        EXPECT_EQ(converter, PlatformHooks::GetRegisteredWStringConverter());
        EXPECT_EQ(converter, &PlatformHooks::GetWStringConverter());

        // The wide string converts through the platform's pools.
        auto* pooled = static_cast<WideStringConverter*>(converter);
        // (CESU-8 has no fast transcoder: it takes an ICU converter from the pool.)
        const std::size_t idleBefore = pooled->GetPooledConverterCount(ENC_CESU8);
        const kelvo_wstring text("ok", 2, ENC_CESU8);
        EXPECT_EQ("ok", text.GetAsUTF8());
        // No CESU-8 converter was idle, so the conversion made one and returned it to the pool,
        // which raises the idle count by one. Had one been idle, it would have been reused and the
        // count would be unchanged.
        EXPECT_EQ(idleBefore + 1, pooled->GetPooledConverterCount(ENC_CESU8));

        WideStreamConverterFactory* factory = platform->GetWideStreamConverterFactory();
        ASSERT_NE(nullptr, factory);
        EXPECT_TRUE(factory->GetUseSiconv());
        EXPECT_EQ(factory, Platform::GetPlatformStreamConverterFactory());

        // The setting reader's listener reaches the platform's factory.
        EncodingConverterSettingListener listener;
        // The listener is called directly, without the setting reader. "1" disables the fast
        // converters and "0" enables them again.
        listener.OnSettingChanged(EncodingConverterSettingListener::SETTING_KEY, "", "1");
        EXPECT_FALSE(factory->GetUseSiconv());
        listener.OnSettingChanged(EncodingConverterSettingListener::SETTING_KEY, "1", "0");
        EXPECT_TRUE(factory->GetUseSiconv());
    }
    // The end of the scope destroyed the platform, and both lookups must give null instead of a
    // pointer to a destroyed service.
    EXPECT_EQ(nullptr, PlatformHooks::GetRegisteredWStringConverter());
    EXPECT_EQ(nullptr, Platform::GetPlatformStreamConverterFactory());
    // Without a platform a change of the setting has nowhere to go, and does no harm.
    EncodingConverterSettingListener().OnSettingChanged(EncodingConverterSettingListener::SETTING_KEY, "", "1");
}

TEST_F(PlatformTest, ODBCStringConverterMadeOnFirstRequest)
{
    // The start-up sets the driver manager's encoding before anyone asks for the converter.
    const EncodingType saved = kelvo_wstring::GetDriverManagerEncoding();
    // Set before the converter is requested, because the converter takes its encoding when it is
    // made.
    kelvo_wstring::SetDriverManagerEncoding(ENC_UTF16_LE);
    ScopedPlatform platform(DriverType::ODBC);
    ODBCStringConverter* converter = platform->GetODBCStringConverter();
    // Restored before the first check that can leave the test early, so a failure does not pass
    // the changed encoding on to later tests. The converter keeps the encoding it was made with,
    // as GetEncoding shows below.
    kelvo_wstring::SetDriverManagerEncoding(saved);
    ASSERT_NE(nullptr, converter);
    EXPECT_EQ(converter, platform->GetODBCStringConverter());
    EXPECT_EQ(ENC_UTF16_LE, converter->GetEncoding());

    char16_t buffer[8] = {};
    // Starts as true, so that the check for false proves that the call writes the flag.
    bool truncated = true;
    // The result 2 is the length of "ab" without the terminator. The buffer has room for eight
    // units, so nothing is cut off.
    EXPECT_EQ(2, converter->ConvertWStringToSQLWCHARString(kelvo_wstring("ab"), buffer, 8, false, &truncated));
    EXPECT_FALSE(truncated);
    EXPECT_EQ(std::u16string(u"ab"), std::u16string(buffer));
}

TEST_F(PlatformTest, StartAndStopAreAnnouncedOnStandardErrorWhenAsked)
{
    testing::internal::CaptureStderr();
    Platform::InitializePlatform(true, DriverType::ODBC);
    EXPECT_TRUE(Platform::IsLogToStdErrEnabled());
    // A later call with the flag off leaves the output on and announces nothing.
    Platform::InitializePlatform(false, DriverType::ODBC);
    EXPECT_TRUE(Platform::IsLogToStdErrEnabled());
    // The count is announced before it is lowered: this call reports 2 and the next one reports 1.
    Platform::UninitializePlatform();
    Platform::UninitializePlatform();
    // The switch is not part of the platform and stays on after the platform is destroyed.
    EXPECT_TRUE(Platform::IsLogToStdErrEnabled());
    EXPECT_EQ("Entering Kelvo::Platform::InitializePlatform(true) with s_initCount ==0.\n"
              "Entering Kelvo::Platform::UninitializePlatform() with s_initCount == 2.\n"
              "Entering Kelvo::Platform::UninitializePlatform() with s_initCount == 1.\n",
              testing::internal::GetCapturedStderr());

    // A new first call takes its flag: off.
    testing::internal::CaptureStderr();
    {
        // The switch is still on from the first half of the test. The first call of a new platform
        // overwrites it with its own flag, here false.
        ScopedPlatform platform(DriverType::ODBC);
        EXPECT_FALSE(Platform::IsLogToStdErrEnabled());
        // A later call with the flag on switches it on.
        ScopedPlatform second(DriverType::ODBC, true);
        EXPECT_TRUE(Platform::IsLogToStdErrEnabled());
        // Switched off before the scope ends so that the two shutdowns print nothing. That leaves
        // one announcement to expect, the one from the second start, made while the count was 1.
        Platform::SetLogToStdErrEnabled(false);
    }
    EXPECT_EQ("Entering Kelvo::Platform::InitializePlatform(true) with s_initCount ==1.\n",
              testing::internal::GetCapturedStderr());
}

TEST_F(PlatformTest, LogToStdErrFollowsTheSwitch)
{
    // The setter returns the previous state: off before this call, on before the next one.
    EXPECT_FALSE(Platform::SetLogToStdErrEnabled(true));
    EXPECT_TRUE(Platform::SetLogToStdErrEnabled(false));
    EXPECT_FALSE(Platform::IsLogToStdErrEnabled());

    // Starts before the first message, because the trace must receive messages whether or not the
    // switch is on.
    KelvoTest::TraceCapture trace(1);
    testing::internal::CaptureStderr();
    // Sent with the switch off, so it must be missing from standard error but present in the
    // trace.
    Platform::LogToStdErr("quiet message");
    Platform::SetLogToStdErrEnabled(true);
    Platform::LogToStdErr("loud message");
    {
        // The messages of the wide string and the setting reader reach it while the
        // platform exists.
        ScopedPlatform platform(DriverType::ODBC);
        // Needed again because the platform's first start took its own flag and turned the switch
        // off.
        Platform::SetLogToStdErrEnabled(true);
        // Goes through the hook that is connected while the platform lives, and so reaches
        // standard error.
        PlatformHooks::LogToStdErr("hooked message");
    }
    // The switch is still on, but the platform is gone and its hook with it, so this message
    // reaches the trace only.
    PlatformHooks::LogToStdErr("unhooked message");
    EXPECT_EQ("loud message\n"
              "hooked message\n"
              "Entering Kelvo::Platform::UninitializePlatform() with s_initCount == 1.\n",
              testing::internal::GetCapturedStderr());

    // Where the trace cannot be captured, the standard-error checks above still count and only
    // this part is left out.
    if (trace.Available())
    {
        const std::string traced = trace.Text();
        for (const char* message : {"quiet message", "loud message", "hooked message", "unhooked message"})
        {
            EXPECT_NE(std::string::npos, traced.find(message)) << message;
        }
    }
}

TEST_F(PlatformTest, DriverTypes)
{
    struct Case
    {
        std::uint32_t m_initial;
        std::uint32_t m_added;
        std::uint32_t m_expected;
        const char* m_error;   // end of the assertion message, or null
    };
    // Two different refusals: the first is for a platform that is already SERVER, the second for
    // adding SERVER to a platform that is not.
    const char* const alreadyServer = "Platform DriverType is already set to SERVER";
    const char* const notCombined = "Platform DriverType::SERVER can't be combined with other driver types.";
    // SERVER has to be chosen at the start. Adding it later fails even when no type is set yet,
    // and a platform started as SERVER accepts nothing but SERVER again. Other types accumulate:
    // ODBC followed by 4u gives both bits. After a refusal the expected types equal the initial
    // ones, so a failed call must change nothing.
    const Case cases[] = {
        {DriverType::SERVER, DriverType::SERVER, DriverType::SERVER, nullptr},
        {DriverType::SERVER, DriverType::ODBC, DriverType::SERVER, alreadyServer},
        {DriverType::SERVER, 4u, DriverType::SERVER, alreadyServer},
        {DriverType::ODBC, DriverType::SERVER, DriverType::ODBC, notCombined},
        {DriverType::ODBC, DriverType::SERVER | DriverType::ODBC, DriverType::ODBC, notCombined},
        {DriverType::ODBC, DriverType::ODBC, DriverType::ODBC, nullptr},
        {DriverType::ODBC, 4u, DriverType::ODBC | 4u, nullptr},
        {0u, DriverType::ODBC, DriverType::ODBC, nullptr},
        {0u, DriverType::SERVER, 0u, notCombined},
    };
    for (const Case& c : cases)
    {
        // Adds the two type values to any failure message, as the loop would otherwise not show
        // which row failed.
        SCOPED_TRACE(testing::Message() << c.m_initial << " + " << c.m_added);
        ScopedPlatform platform(c.m_initial);
        const std::string message = AddDriverTypeMessage(platform.Get(), c.m_added);
        if (nullptr == c.m_error)
        {
            EXPECT_EQ("", message);
        }
        else
        {
            const std::string end = std::string(": ") + c.m_error;
            // Stops the test when the message is too short; the unsigned subtraction in the next
            // line would otherwise wrap around.
            ASSERT_GE(message.size(), end.size()) << message;
            EXPECT_EQ(end, message.substr(message.size() - end.size()));
        }
        // For the rows that expect zero this asks for no bits at all, which must count as present.
        EXPECT_TRUE(platform->HasDriverType(c.m_expected));
        // The bits among the lowest three that the platform should not have.
        const std::uint32_t missing = ~c.m_expected & 7u;
        if (0u != missing)
        {
            EXPECT_FALSE(platform->HasDriverType(missing));
            // Asking for present and missing bits together must fail: HasDriverType wants all the
            // bits it is given, not just one of them.
            EXPECT_FALSE(platform->HasDriverType(c.m_expected | missing));
        }
    }
}

TEST_F(PlatformTest, LaterInitializeIgnoresItsDriverTypes)
{
    ScopedPlatform platform(DriverType::ODBC);
    // On an existing platform the call only raises the count. SERVER is dropped silently, without
    // the exception that AddDriverType throws for the same request.
    ScopedPlatform server(DriverType::SERVER);
    EXPECT_EQ(platform.Get(), server.Get());
    EXPECT_TRUE(platform->HasDriverType(DriverType::ODBC));
    EXPECT_FALSE(platform->HasDriverType(DriverType::SERVER));
    EXPECT_FALSE(platform->HasDriverType(DriverType::SERVER | DriverType::ODBC));
}

TEST_F(PlatformTest, ProcessFacts)
{
    EXPECT_EQ(std::to_string(::getpid()), Platform::GetProcessIdString().GetAsUTF8());
    // The link is resolved to the real path, which is the form that GetProgramName is expected to
    // return.
    EXPECT_EQ(std::filesystem::canonical("/proc/self/exe").string(), Platform::GetProgramName().GetAsUTF8());
    EXPECT_EQ(std::string(icu::Locale::getDefault().getLanguage()), Platform::GetDefaultLanguage().GetAsUTF8());

    const kelvo_wstring user = Platform::GetCurrentUserName();
    EXPECT_FALSE(user.IsNull());
    const struct passwd* entry = ::getpwuid(::geteuid());
    // The name belongs to the effective user. When that user has no entry in the password
    // database, the expected name is empty but, by the check above, not null.
    EXPECT_EQ((nullptr != entry) ? std::string(entry->pw_name) : std::string(), user.GetAsUTF8());
}

TEST_F(PlatformTest, DefaultLanguageScopeHoldsTheLanguageReadWhenTheOutermostScopeWasMade)
{
    UErrorCode status = U_ZERO_ERROR;
    const icu::Locale previous = icu::Locale::getDefault();
    // Gives the test a known starting language, "en", whatever the machine is set to.
    icu::Locale::setDefault(icu::Locale::getUS(), status);
    ASSERT_TRUE(U_SUCCESS(status));
    // Asks the platform anew on each call, so it can be used before, inside and after the scopes
    // and on another thread.
    const auto language = [] { return Platform::GetDefaultLanguage().GetAsUTF8(); };
    // Each step: whether a scope (or a nested one) lives, the default set before reading,
    // and the language this thread and a thread without a scope read.
    struct Step
    {
        const char* m_default;
        const char* m_here;
        const char* m_otherThread;
    };
    {
        // Made while the default is still US English, so this thread goes on reading "en" until
        // the scope ends.
        const Platform::DefaultLanguageScope outer;
        // Each step changes ICU's default for the whole process. This thread keeps "en", while a
        // thread without a scope sees "tr" and then "de", so a scope binds only the thread that
        // made it.
        for (const Step& step : {Step{"tr", "en", "tr"}, Step{"de", "en", "de"}})
        {
            icu::Locale::setDefault(icu::Locale(step.m_default), status);
            EXPECT_EQ(step.m_here, language()) << step.m_default;
            std::string other;
            // Joined at once, so the result is complete before it is compared and the default does
            // not change while the other thread reads it.
            std::thread([&] { other = language(); }).join();
            EXPECT_EQ(step.m_otherThread, other) << step.m_default;
        }
        {
            // A nested scope keeps the outer reading, and its end does not end the outer one.
            const Platform::DefaultLanguageScope inner;
            // The default is "de" by now; a nested scope that took its own reading would return
            // that instead of "en".
            EXPECT_EQ("en", language());
        }
        EXPECT_EQ("en", language());
    }
    // Without a scope every reading is ICU's current default.
    EXPECT_EQ("de", language());
    icu::Locale::setDefault(icu::Locale("tr", "TR"), status);
    EXPECT_EQ("tr", language());
    {
        // No scope was alive, so this is an outermost one again and takes a new reading: "tr", not
        // the "en" of the earlier scope.
        const Platform::DefaultLanguageScope scope;
        EXPECT_EQ("tr", language());
    }
    // The default locale belongs to the whole process, so later tests would otherwise run in
    // Turkish.
    icu::Locale::setDefault(previous, status);
    EXPECT_TRUE(U_SUCCESS(status));
}

TEST_F(PlatformTest, LastShutdownLeavesNoThreadRunning)
{
    // Counted before the platform exists and compared with the count after its end, so threads
    // that were already running cancel out.
    const std::size_t before = ThreadCount();
    {
        ScopedPlatform platform(DriverType::ODBC);
        ScopedPlatform second(DriverType::ODBC);
        // The converter and the conversion below put the platform's services to use, so the check
        // covers more than an idle start and stop.
        ASSERT_NE(nullptr, platform->GetODBCStringConverter());
        kelvo_wstring("text").GetAsUTF8();
    }
    EXPECT_EQ(before, ThreadCount());
}
