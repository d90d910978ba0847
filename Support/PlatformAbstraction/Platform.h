#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "Support/KelvoStringUtils.h"
#include "Support/kelvo_wstring.h"

namespace Kelvo::Support
{
    class IWStringConverter;
    class ODBCStringConverter;
    class WideStreamConverterFactory;
    class WideStringConverter;

    /// The kinds of driver a process runs the support library as; a bit set. SERVER can
    /// only be present alone.
    namespace DriverType
    {
        inline constexpr std::uint32_t SERVER = 1u;
        inline constexpr std::uint32_t ODBC = 2u;
    }

    /// The process-wide object of the support library: it owns the process's string
    /// converter, the ODBC string converter and the stream converter factory, keeps the
    /// driver types the process runs as, and starts and stops the socket layer.
    ///
    /// The first InitializePlatform builds it and the matching last UninitializePlatform
    /// destroys it; in between every layer reaches it through GetPlatform without a lock,
    /// relying on the platform to live as long as that layer is initialised. While it
    /// exists its string converter serves the wide string (PlatformHooks) and
    /// Platform::LogToStdErr carries the start-up messages.
    class Platform
    {
    public:
        Platform(const Platform&) = delete;
        Platform& operator=(const Platform&) = delete;

        /// Counts one more user and builds the platform on the first call, with the given
        /// driver types; the standard-error switch takes in_logToStdErr then. A later call
        /// only counts, switches the standard-error output on when in_logToStdErr is true
        /// (never off) and ignores in_driverTypes (see AddDriverType). With in_logToStdErr
        /// the call is announced on the standard error stream. When building fails nothing
        /// is left behind, the count is unchanged and the exception propagates.
        static Platform* InitializePlatform(bool in_logToStdErr, std::uint32_t in_driverTypes);

        /// Counts one user less; the last one destroys the platform and stops the socket
        /// layer. A call without a matching InitializePlatform ends the process.
        static void UninitializePlatform();

        /// The platform; null before the first InitializePlatform and after the last
        /// UninitializePlatform.
        static Platform* GetPlatform() noexcept
        {
            return s_platform.load(std::memory_order_acquire);
        }

        /// Writes a start-up message to the low-level trace (level 1) and, while the
        /// standard-error switch is on, to the standard error stream.
        static void LogToStdErr(const kelvo_string& in_message);

        /// Sets the standard-error switch; returns its previous value.
        static bool SetLogToStdErrEnabled(bool in_enabled) noexcept;

        /// The standard-error switch.
        static bool IsLogToStdErrEnabled() noexcept;

        /// Adds a driver type bit. SERVER cannot be combined with other types: adding SERVER
        /// to any other set, or anything but SERVER to a SERVER platform, raises the
        /// assertion exception and leaves the set as it was.
        void AddDriverType(std::uint32_t in_driverType);

        /// True when every bit of in_driverTypes is set.
        bool HasDriverType(std::uint32_t in_driverTypes) const noexcept;

        /// The ODBC string converter for the driver manager's encoding, made at the first
        /// request (under the platform lock) and kept until the platform ends; once made,
        /// read without the lock.
        ODBCStringConverter* GetODBCStringConverter();

        /// The process's pooled string converter.
        IWStringConverter* GetWStringConverter() noexcept;

        /// The factory of stream converters; its fast-transcoder switch starts on.
        WideStreamConverterFactory* GetWideStreamConverterFactory() noexcept;

        /// The stream converter factory of the platform, or null when there is no platform.
        static WideStreamConverterFactory* GetPlatformStreamConverterFactory() noexcept;

        /// The platform's stream converter factory; before the platform starts (and after it
        /// ends), one with the default choice of converters, never destroyed.
        static const WideStreamConverterFactory& GetStreamConverterFactory();

        /// The name of the user the process runs as (its effective user id); an empty (not
        /// NULL) string, with a trace line, when the system cannot tell it.
        static kelvo_wstring GetCurrentUserName();

        /// The full path of the process executable; throws std::runtime_error when the
        /// system cannot tell it.
        static kelvo_wstring GetProgramName();

        /// The process id as decimal text.
        static kelvo_wstring GetProcessIdString();

        /// The language code of ICU's default locale ("en", say). While a DefaultLanguageScope
        /// lives on the calling thread, the code read when the outermost one was made.
        static kelvo_wstring GetDefaultLanguage();

        /// Holds the default locale's language for the calling thread while it lives, so that
        /// the many readings of one task (a connect reads it for every setting it reads) take
        /// ICU's process-wide default-locale lock once, not once each. Scopes nest; the
        /// outermost one's reading stands. Not copyable; lives on one thread.
        class DefaultLanguageScope
        {
        public:
            DefaultLanguageScope();
            ~DefaultLanguageScope();
            DefaultLanguageScope(const DefaultLanguageScope&) = delete;
            DefaultLanguageScope& operator=(const DefaultLanguageScope&) = delete;

        private:
            bool m_isOutermost;
        };

    private:
        explicit Platform(std::uint32_t in_driverTypes);
        ~Platform();

        static void Destroy(Platform* in_platform) noexcept;

        /// Makes this platform the process's: registers its services with their seams.
        void Publish() noexcept;

        /// Undoes Publish.
        static void Unpublish() noexcept;

        static std::atomic<Platform*> s_platform;

        /// Null until first requested; guarded by the platform lock.
        std::unique_ptr<ODBCStringConverter> m_odbcStringConverter;
        /// The converter above once made (null before and after), read without the lock.
        std::atomic<ODBCStringConverter*> m_odbcStringConverterView{nullptr};
        std::unique_ptr<WideStringConverter> m_wstringConverter;
        std::unique_ptr<WideStreamConverterFactory> m_streamConverterFactory;
        std::atomic<std::uint32_t> m_driverTypes;
    };
}
