/*
 * Counts the users of the process-wide platform, builds it for the first one and tears it down
 * after the last. While it exists, other layers also reach its services through registered hooks,
 * so publishing and unpublishing frame its life. One mutex covers the count, construction,
 * teardown and the late creation of the ODBC converter; ordinary lookups read atomics instead.
 * Pointers handed out by the platform stay owned by it and end with it. The remaining functions
 * answer questions about the process, such as its user, its id and ICU's default language, and are
 * static.
 */
#include "Support/PlatformAbstraction/Platform.h"

#include <cerrno>
#include <cstdio>
#include <mutex>
#include <vector>

#include <pwd.h>
#include <unistd.h>

#include <unicode/locid.h>
#include <unicode/uloc.h>

#include "Support/Assertions.h"
#include "Support/PlatformAbstraction/EncodingConverterSettingListener.h"
#include "Support/PlatformAbstraction/ICU/ODBCStringConverter.h"
#include "Support/PlatformAbstraction/ICU/WideStreamConverterFactory.h"
#include "Support/PlatformAbstraction/ICU/WideStringConverter.h"
#include "Support/PlatformAbstraction/LastErrorText.h"
#include "Support/PlatformHooks.h"
#include "Support/TypedDataWrapper/NumberConverter.h"
#include "tools/PlatformProbes.h"
#include "tools/Socket.h"
#include "tools/kelvo_trace.h"

namespace Kelvo::Support
{
    namespace
    {
        // Guards s_initCount, the building and destruction of the platform and its lazily
        // made ODBC string converter. Never held while a converter works.
        std::mutex s_platformMutex;

        // InitializePlatform calls not yet matched by UninitializePlatform.
        std::uint32_t s_initCount = 0;

        // Copies LogToStdErr messages to the standard error stream; keeps its value across a
        // shutdown.
        std::atomic<bool> s_logToStdErr{false};

        // getpwuid_r's buffer stops growing here: no sane passwd entry is larger.
        constexpr std::size_t MAX_PASSWD_BUFFER = 1u << 20;
    }

    std::atomic<Platform*> Platform::s_platform{nullptr};

    Platform::Platform(std::uint32_t in_driverTypes) :
        m_wstringConverter(new WideStringConverter()),
        m_streamConverterFactory(new WideStreamConverterFactory(true)),
        m_driverTypes(in_driverTypes)
    {
    }

    Platform::~Platform() = default;

    // The destructor is private, so the standard deleter of unique_ptr cannot call it; this member
    // can, and InitializePlatform passes it as the deleter.
    void Platform::Destroy(Platform* in_platform) noexcept
    {
        delete in_platform;
    }

    Platform* Platform::InitializePlatform(bool in_logToStdErr, std::uint32_t in_driverTypes)
    {
        std::lock_guard<std::mutex> lock(s_platformMutex);
        if (in_logToStdErr)
        {
            std::fprintf(stderr, "Entering Kelvo::Platform::InitializePlatform(true) with s_initCount ==%u.\n", s_initCount);
            std::fflush(stderr);
        }

        if (0 == s_initCount)
        {
            KELVO_ASSERT_MSG(nullptr == GetPlatform(), "%s", "!s_platform");
            // Until release() below, the unique_ptr owns the platform: an exception from a step in
            // between destroys it, with s_platform still null and s_initCount still 0.
            std::unique_ptr<Platform, void (*)(Platform*)> platform(new Platform(in_driverTypes), &Platform::Destroy);
            sock_init();
            s_logToStdErr.store(in_logToStdErr, std::memory_order_release);
            platform->Publish();
            // The release store pairs with the acquire load in GetPlatform, so a thread that sees
            // the pointer also sees the finished object.
            s_platform.store(platform.release(), std::memory_order_release);
        }
        else if (in_logToStdErr)
        {
            KELVO_ASSERT_MSG(nullptr != GetPlatform(), "%s", "s_platform");
            s_logToStdErr.store(true, std::memory_order_release);
        }

        ++s_initCount;
        return GetPlatform();
    }

    void Platform::UninitializePlatform()
    {
        std::lock_guard<std::mutex> lock(s_platformMutex);
        if (IsLogToStdErrEnabled())
        {
            std::fprintf(stderr, "Entering Kelvo::Platform::UninitializePlatform() with s_initCount == %u.\n", s_initCount);
            std::fflush(stderr);
        }

        // Checked before the decrement, because the unsigned count would wrap from 0 to 4294967295
        // and the platform would seem to be in use.
        if (0 == s_initCount)
        {
            kelvo_abort("Assertion Failed: %s", "s_initCount");
        }
        Platform* platform = GetPlatform();
        if (nullptr == platform)
        {
            kelvo_abort("Assertion Failed: %s", "s_platform");
        }

        // After two InitializePlatform calls the first call here takes the count from 2 to 1 and
        // returns; the second reaches 0 and goes on to the teardown.
        if (0 != --s_initCount)
        {
            return;
        }

        // Readers stop finding the platform and its converter before they go away.
        s_platform.store(nullptr, std::memory_order_release);
        // The hooks hold a raw pointer to the string converter, so they are cleared before the
        // converter is destroyed below.
        Unpublish();
        sock_exit();
        // The lock-free view goes first, so that it does not point at a converter its owner has
        // already deleted.
        platform->m_odbcStringConverterView.store(nullptr, std::memory_order_release);
        platform->m_odbcStringConverter.reset();
        platform->m_wstringConverter.reset();
        platform->m_streamConverterFactory.reset();
        delete platform;
    }

    void Platform::Publish() noexcept
    {
        PlatformHooks::SetWStringConverter(m_wstringConverter.get());
        PlatformHooks::SetLogToStdErrFunction(&Platform::LogToStdErr);
        EncodingConverterSettingListener::SetFactoryAccessor(&Platform::GetPlatformStreamConverterFactory);
    }

    void Platform::Unpublish() noexcept
    {
        EncodingConverterSettingListener::SetFactoryAccessor(nullptr);
        PlatformHooks::SetLogToStdErrFunction(nullptr);
        PlatformHooks::SetWStringConverter(nullptr);
    }

    void Platform::LogToStdErr(const kelvo_string& in_message)
    {
        KELVO_TRACE(1, "%s", in_message.c_str());
        if (IsLogToStdErrEnabled())
        {
            // One call, so that lines of concurrent callers do not interleave.
            std::fprintf(stderr, "%s\n", in_message.c_str());
            std::fflush(stderr);
        }
    }

    // The exchange reads and writes in one step, so a caller can switch the output temporarily and
    // later restore exactly the value it replaced.
    bool Platform::SetLogToStdErrEnabled(bool in_enabled) noexcept
    {
        return s_logToStdErr.exchange(in_enabled, std::memory_order_acq_rel);
    }

    bool Platform::IsLogToStdErrEnabled() noexcept
    {
        return s_logToStdErr.load(std::memory_order_acquire);
    }

    // Works without the platform lock: it checks the set it read and then swaps in the enlarged
    // one only if the set is still the same. Adding ODBC (2) to an ODBC platform leaves 2; adding
    // SERVER (1) to it fails the second assertion.
    void Platform::AddDriverType(std::uint32_t in_driverType)
    {
        std::uint32_t current = m_driverTypes.load(std::memory_order_acquire);
        for (;;)
        {
            if (DriverType::SERVER == current)
            {
                KELVO_ASSERT_MSG(
                    DriverType::SERVER == in_driverType, "%s", "Platform DriverType is already set to SERVER");
                return;
            }
            KELVO_ASSERT_MSG(
                0 == (in_driverType & DriverType::SERVER),
                "%s",
                "Platform DriverType::SERVER can't be combined with other driver types.");
            // A failed exchange puts the present value into current, and the loop repeats both
            // SERVER checks on it. Without that, a type added by another thread in the meantime
            // could be lost or combined with SERVER. The weak form may also fail for no reason,
            // which the loop absorbs.
            if (m_driverTypes.compare_exchange_weak(
                    current, current | in_driverType, std::memory_order_acq_rel, std::memory_order_acquire))
            {
                return;
            }
        }
    }

    bool Platform::HasDriverType(std::uint32_t in_driverTypes) const noexcept
    {
        // All the requested bits must be there: asking for 3 on a platform that holds 2 gives
        // false, and asking for 0 gives true.
        return in_driverTypes == (m_driverTypes.load(std::memory_order_acquire) & in_driverTypes);
    }

    ODBCStringConverter* Platform::GetODBCStringConverter()
    {
        // Every statement text of every thread asks for it: once made, it is read without
        // the platform lock.
        ODBCStringConverter* const made = m_odbcStringConverterView.load(std::memory_order_acquire);
        if (nullptr != made)
        {
            return made;
        }
        // The mutex is not recursive, so the first request must not come from code that already
        // holds it.
        std::lock_guard<std::mutex> lock(s_platformMutex);
        // Looked at again under the lock: two threads may both have found the view null, and the
        // second must use the converter the first one made.
        if (!m_odbcStringConverter)
        {
            m_odbcStringConverter = std::make_unique<ODBCStringConverter>();
            // Stored only after construction has finished; the release order lets lock-free
            // readers see a complete converter.
            m_odbcStringConverterView.store(m_odbcStringConverter.get(), std::memory_order_release);
        }
        return m_odbcStringConverter.get();
    }

    IWStringConverter* Platform::GetWStringConverter() noexcept
    {
        return m_wstringConverter.get();
    }

    WideStreamConverterFactory* Platform::GetWideStreamConverterFactory() noexcept
    {
        return m_streamConverterFactory.get();
    }

    WideStreamConverterFactory* Platform::GetPlatformStreamConverterFactory() noexcept
    {
        Platform* platform = GetPlatform();
        return (nullptr != platform) ? platform->GetWideStreamConverterFactory() : nullptr;
    }

    // A reference to the platform's own factory is valid only until the last UninitializePlatform,
    // so callers should ask again and not keep it across a shutdown.
    const WideStreamConverterFactory& Platform::GetStreamConverterFactory()
    {
        if (const WideStreamConverterFactory* const factory = GetPlatformStreamConverterFactory())
        {
            return *factory;
        }
        static const WideStreamConverterFactory* const s_factory = new WideStreamConverterFactory();
        return *s_factory;
    }

    kelvo_wstring Platform::GetCurrentUserName()
    {
        const uid_t userId = ::geteuid();
        const long suggested = ::sysconf(_SC_GETPW_R_SIZE_MAX);
        // sysconf returns -1 when the system states no size, in which case the buffer starts at
        // 1024 bytes.
        std::vector<char> buffer((suggested > 0) ? static_cast<std::size_t>(suggested) : 1024u);
        struct passwd entry;
        struct passwd* found = nullptr;
        int error = 0;
        for (;;)
        {
            error = ::getpwuid_r(userId, &entry, buffer.data(), buffer.size(), &found);
            // An interrupted call is repeated with the same buffer, while ERANGE doubles it first.
            // Starting from 1024, ten doublings reach 1048576; a further ERANGE then leaves the
            // loop as an ordinary error.
            if ((EINTR == error) || ((ERANGE == error) && (buffer.size() < MAX_PASSWD_BUFFER)))
            {
                if (ERANGE == error)
                {
                    buffer.resize(buffer.size() * 2);
                }
                continue;
            }
            break;
        }

        if ((0 == error) && (nullptr != found) && (nullptr != found->pw_name))
        {
            return kelvo_wstring::CreateFromUTF8(found->pw_name);
        }

        // The error text is built only when tracing is on, as nothing else uses it.
        if (KELVO_TRACE_ENABLED())
        {
            // No error but no entry: the user id has no name on this system.
            const kelvo_wstring errorText = (0 != error)
                ? GetLastErrorText(error)
                : kelvo_wstring::CreateFromUTF8(
                      FormatString("No user entry for user id %lu", static_cast<unsigned long>(userId)));
            KELVO_TRACE(
                1,
                "Failed to retrieve username (Error: %s); using empty string instead",
                errorText.GetAsAnsiString().c_str());
        }
        return kelvo_wstring(u"");
    }

    kelvo_wstring Platform::GetProgramName()
    {
        return kelvo_wstring::CreateFromUTF8(getprogname());
    }

    kelvo_wstring Platform::GetProcessIdString()
    {
        return NumberConverter::ConvertUInt32ToWString(static_cast<std::uint32_t>(::getpid()));
    }

    namespace
    {
        /// The language the calling thread's outermost DefaultLanguageScope read, or null.
        thread_local const char* t_scopedLanguage = nullptr;
        /// Its text: ICU's language codes are at most a few letters.
        thread_local char t_scopedLanguageText[ULOC_LANG_CAPACITY] = {};
    }

    kelvo_wstring Platform::GetDefaultLanguage()
    {
        // The thread-local pointer doubles as the flag for a living scope: when it is null, ICU is
        // asked directly.
        const char* const scoped = t_scopedLanguage;
        return kelvo_wstring((nullptr != scoped) ? scoped : icu::Locale::getDefault().getLanguage());
    }

    // The flag is set before the body changes the pointer, so only the first scope on a thread
    // sees null. A nested one copies nothing and clears nothing.
    Platform::DefaultLanguageScope::DefaultLanguageScope() : m_isOutermost(nullptr == t_scopedLanguage)
    {
        if (m_isOutermost)
        {
            // The text is copied because ICU's string belongs to its locale object; a change of
            // the default locale during the scope therefore does not alter the answer.
            std::snprintf(t_scopedLanguageText, sizeof(t_scopedLanguageText), "%s", icu::Locale::getDefault().getLanguage());
            t_scopedLanguage = t_scopedLanguageText;
        }
    }

    // Scopes must end in the reverse order of their creation. If the outermost one went first, the
    // inner ones would no longer hold the language.
    Platform::DefaultLanguageScope::~DefaultLanguageScope()
    {
        if (m_isOutermost)
        {
            t_scopedLanguage = nullptr;
        }
    }
}
