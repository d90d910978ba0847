#include "Support/PlatformHooks.h"

#include <atomic>
#include <cstdlib>

#include "Support/Exceptions/StartupInitException.h"
#include "Support/PlatformAbstraction/ICU/ICUStringConverter.h"
#include "Support/PlatformAbstraction/ICU/ICUUtils.h"
#include "Support/kelvo_wstring.h"
#include "tools/kelvo_trace.h"

namespace Kelvo::Support
{
    namespace
    {
        constexpr const char* APP_ENCODING_VARIABLE = "KELVO_APP_ANSI_ENCODING";

        std::atomic<IWStringConverter*> s_converter{nullptr};
        std::atomic<PlatformHooks::LogToStdErrFunction> s_logToStdErr{nullptr};
        std::atomic<PlatformHooks::AppCharEncodingFunction> s_appCharEncodingFunction{nullptr};
    }

    IWStringConverter& PlatformHooks::GetWStringConverter()
    {
        IWStringConverter* converter = s_converter.load(std::memory_order_acquire);
        return (nullptr != converter) ? *converter : ICUStringConverter::GetInstance();
    }

    IWStringConverter* PlatformHooks::GetRegisteredWStringConverter() noexcept
    {
        return s_converter.load(std::memory_order_acquire);
    }

    void PlatformHooks::SetWStringConverter(IWStringConverter* in_converter) noexcept
    {
        s_converter.store(in_converter, std::memory_order_release);
    }

    void PlatformHooks::LogToStdErr(const kelvo_string& in_message)
    {
        LogToStdErrFunction function = s_logToStdErr.load(std::memory_order_acquire);
        if (nullptr != function)
        {
            function(in_message);
            return;
        }
        KELVO_TRACE(1, "%s", in_message.c_str());
    }

    void PlatformHooks::SetLogToStdErrFunction(LogToStdErrFunction in_function) noexcept
    {
        s_logToStdErr.store(in_function, std::memory_order_release);
    }

    EncodingType PlatformHooks::GetConfiguredAppCharEncoding()
    {
        AppCharEncodingFunction function = s_appCharEncodingFunction.load(std::memory_order_acquire);
        return (nullptr != function) ? function() : GetAppCharEncodingFromEnvironment();
    }

    void PlatformHooks::SetAppCharEncodingFunction(AppCharEncodingFunction in_function) noexcept
    {
        s_appCharEncodingFunction.store(in_function, std::memory_order_release);
    }

    EncodingType PlatformHooks::GetAppCharEncodingFromEnvironment()
    {
        const char* value = std::getenv(APP_ENCODING_VARIABLE);
        if (nullptr == value)
        {
            return ENC_INVALID;
        }
        KELVO_TRACE(2, "ENV{'%s'} => '%s'", APP_ENCODING_VARIABLE, value);
        const kelvo_string name(value);
        if (name.empty())
        {
            LogToStdErr(FormatString(
                "KelvoSettingReader::GetAppCharEncoding(): Value of '%s' environment variable is empty! Use default",
                APP_ENCODING_VARIABLE));
            return ENC_INVALID;
        }

        EncodingType encoding = ENC_INVALID;
        try
        {
            encoding = AppCharEncodingFromName(name);
        }
        catch (...)
        {
            const kelvo_string message =
                FormatString("KelvoSettingReader::GetAppCharEncoding(): \"%s\" is not a legal encoding.", name.c_str());
            LogToStdErr(message);
            KELVO_THROW(StartupInitException(LocalizableDiagnostic(kelvo_wstring::CreateFromUTF8(message), 0)));
        }
        LogToStdErr(FormatString("KelvoSettingReader::GetAppCharEncoding(): %s", ICUUtils::GetEncoding(encoding)));
        return encoding;
    }
}
