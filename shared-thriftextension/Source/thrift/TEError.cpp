#include "shared-thriftextension/Source/thrift/TEError.h"

#include "Support/ErrorException.h"
#include "Support/LocalizableString.h"
#include "tools/kelvo_trace.h"

namespace Kelvo::ThriftExtension
{
    void ThrowTEError(
        const kelvo_wstring& in_messageKey,
        const std::vector<kelvo_string>& in_parameters,
        Support::DiagState in_state)
    {
        std::vector<Support::LocalizableString> parameters;
        parameters.reserve(in_parameters.size());
        for (const kelvo_string& parameter : in_parameters)
        {
            parameters.emplace_back(kelvo_wstring::CreateFromUTF8(parameter));
        }
        KELVO_THROW(Support::ErrorException(in_state, TE_ERROR, in_messageKey, parameters));
    }

    void ThrowTETestError(const kelvo_string& in_text)
    {
        ThrowTEError(u"TETestError", {in_text});
    }
}
