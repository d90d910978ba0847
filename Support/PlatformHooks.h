#pragma once

#include "Support/EncodingType.h"
#include "Support/KelvoStringUtils.h"

namespace Kelvo::Support
{
    class IWStringConverter;

    /// Where the wide string and the error model meet services that start later: the
    /// platform object's pooled string converter, its standard-error channel, and the
    /// driver-wide setting reader's application-encoding setting. Each has a working
    /// default until the service registers itself:
    /// - string converter: ICU converters opened per call (ICUStringConverter);
    /// - LogToStdErr: the message goes to the low-level trace only;
    /// - application encoding: the KELVO_APP_ANSI_ENCODING environment variable.
    /// Registrations happen during the single-threaded start-up and shutdown; reads are
    /// lock-free.
    class PlatformHooks
    {
    public:
        using LogToStdErrFunction = void (*)(const kelvo_string& in_message);
        using AppCharEncodingFunction = EncodingType (*)();

        /// The registered string converter, or the ICU default when none is registered.
        static IWStringConverter& GetWStringConverter();

        /// The registered string converter; null when none is.
        static IWStringConverter* GetRegisteredWStringConverter() noexcept;

        /// Registers the process's string converter (null goes back to the default). The
        /// converter must outlive its registration.
        static void SetWStringConverter(IWStringConverter* in_converter) noexcept;

        /// Writes a start-up message to the low-level trace and, once a handler is
        /// registered, wherever the handler sends it.
        static void LogToStdErr(const kelvo_string& in_message);

        static void SetLogToStdErrFunction(LogToStdErrFunction in_function) noexcept;

        /// The configured application ANSI encoding, or ENC_INVALID when none is configured.
        /// Throws StartupInitException for a name that is not an encoding.
        static EncodingType GetConfiguredAppCharEncoding();

        static void SetAppCharEncodingFunction(AppCharEncodingFunction in_function) noexcept;

        /// The default source of GetConfiguredAppCharEncoding: KELVO_APP_ANSI_ENCODING.
        static EncodingType GetAppCharEncodingFromEnvironment();
    };
}
