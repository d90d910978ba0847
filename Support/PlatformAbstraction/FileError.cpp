#include "Support/PlatformAbstraction/FileError.h"

#include <string>

#include "Support/Exceptions/ProductException.h"
#include "Support/LocalizableDiagnosticBuilder.h"
#include "tools/PrintBuffer.h"
#include "tools/kelvo_trace.h"

namespace Kelvo::Support::FileError
{
    void Throw(const char16_t* in_messageKey, std::initializer_list<kelvo_wstring> in_parameters)
    {
        LocalizableDiagnosticBuilder builder(
            SUPPORT_ERROR, kelvo_wstring(in_messageKey), static_cast<std::uint32_t>(in_parameters.size()));
        for (const kelvo_wstring& parameter : in_parameters)
        {
            builder.AddParameter(parameter);
        }
        KELVO_THROW(ProductException(builder.Build()));
    }

    kelvo_string ErrorText(int in_error)
    {
        return kelvo_strerror(in_error);
    }

    kelvo_wstring WideErrorText(int in_error)
    {
        return kelvo_wstring::CreateFromUTF8(kelvo_strerror(in_error));
    }

    kelvo_wstring Decimal(std::int64_t in_value)
    {
        return kelvo_wstring::CreateFromUTF8(std::to_string(in_value));
    }

    kelvo_wstring Decimal(std::uint64_t in_value)
    {
        return kelvo_wstring::CreateFromUTF8(std::to_string(in_value));
    }
}
