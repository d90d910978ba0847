/*
 * Builds the messages for integer casts that do not fit and reports them. The header's templates
 * find the failing check and hand its reason here with the value text, the type names and the call
 * site. One reporter traces and throws, the other ends the process for code that must not throw.
 */
#include "Support/NumericCast.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>

#include "Support/Assertions.h"
#include "Support/ErrorException.h"
#include "Support/LocalizableStringVecBuilder.h"
#include "Support/TypedDataWrapper/NumberConverter.h"
#include "tools/kelvo_trace.h"

namespace Kelvo::Support::Impl
{
    namespace
    {
        // Both reporters fill the four places in the same order: value, source type, destination
        // type, reason.
        constexpr const char* CAST_FAILED_FORMAT =
            "The cast failed: source value: (%s), source type: (%s), destination type: (%s). Failed Check: (%s).";
    }

    std::string GetTypeName(const std::type_info& in_type)
    {
        int status = 0;
        // Without a buffer __cxa_demangle allocates with malloc, hence std::free as the deleter.
        std::unique_ptr<char, void (*)(void*)> demangled(
            abi::__cxa_demangle(in_type.name(), nullptr, nullptr, &status), std::free);
        // For int the raw name "i" becomes "int"; if demangling fails, the raw name is used.
        return ((0 == status) && demangled) ? std::string(demangled.get()) : std::string(in_type.name());
    }

    void ThrowNumberCastError(
        const char* in_function,
        int in_line,
        const std::string& in_valueText,
        const std::string& in_sourceTypeName,
        const std::string& in_destinationTypeName,
        const char* in_file,
        const char* in_reason)
    {
        if (KELVO_TRACE_ENABLED())
        {
            kelvo_trace(
                1,
                in_function,
                in_file,
                in_line,
                CAST_FAILED_FORMAT,
                in_valueText.c_str(),
                in_sourceTypeName.c_str(),
                in_destinationTypeName.c_str(),
                in_reason);
        }

        // The four values of the trace text come first, then function, line and file; the message
        // sees them in this order.
        LocalizableStringVecBuilder parameters(7);
        parameters.AddParameter(kelvo_wstring::CreateFromUTF8(in_valueText))
            .AddParameter(kelvo_wstring::CreateFromUTF8(in_sourceTypeName))
            .AddParameter(kelvo_wstring::CreateFromUTF8(in_destinationTypeName))
            .AddParameter(kelvo_wstring::CreateFromUTF8(in_reason))
            .AddParameter(kelvo_wstring::CreateFromUTF8(in_function))
            .AddParameter(LocalizableString(NumberConverter::ConvertInt64ToWString(in_line)))
            .AddParameter(kelvo_wstring::CreateFromUTF8(in_file));
        KELVO_THROW(ErrorException(
            DIAG_GENERAL_ERROR, SUPPORT_ERROR, "NumberCastError", parameters.GetParameters(), -1, -1));
    }

    void AbortNumberCastError(
        const char* in_function,
        int in_line,
        const std::string& in_valueText,
        const std::string& in_sourceTypeName,
        const std::string& in_destinationTypeName,
        const char* in_file,
        const char* in_reason) noexcept
    {
        AbortHelper helper(in_function, in_file, in_line, CAST_FAILED_FORMAT);
        // Formatting can throw, and an exception leaving this noexcept function would end in
        // std::terminate before helper.Abort() ran.
        try
        {
            helper.Format(
                CAST_FAILED_FORMAT,
                in_valueText.c_str(),
                in_sourceTypeName.c_str(),
                in_destinationTypeName.c_str(),
                in_reason);
        }
        catch (...)
        {
            helper.Abort();
        }
        helper.Abort();
    }
}
