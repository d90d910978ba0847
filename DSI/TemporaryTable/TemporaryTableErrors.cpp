/*
 * Builds and throws the exceptions of the swap storage, so that callers pass only a message key or
 * the place of the failure. None of the functions returns, which lets callers leave out a return
 * statement after the call.
 */
#include "DSI/TemporaryTable/TemporaryTableErrors.h"

#include <string>

#include "DSI/DSIException.h"
#include "Support/Exceptions/InvalidArgumentException.h"
#include "Support/Exceptions/InvalidOperationException.h"
#include "Support/LocalizableString.h"
#include "tools/kelvo_trace.h"

namespace Kelvo::DSI
{
    using Support::kelvo_wstring;

    void ThrowTemporaryTableError(const char16_t* in_key)
    {
        KELVO_THROW(DSIException(Support::DIAG_GENERAL_ERROR, kelvo_wstring(in_key)));
    }

    void ThrowTemporaryTableInvalidOperation(const char* in_operation, const char* in_file, int in_line)
    {
        // The message parameters are positional: operation, file, line. The line number is turned
        // into text because each parameter is a string.
        KELVO_THROW(Support::InvalidOperationException(
            Support::SupportError(Support::KV_ERR_INVALID_OPR),
            {Support::LocalizableString(kelvo_wstring::CreateFromUTF8(in_operation)),
             Support::LocalizableString(kelvo_wstring::CreateFromUTF8(in_file)),
             Support::LocalizableString(kelvo_wstring::CreateFromUTF8(std::to_string(in_line)))}));
    }

    void ThrowTemporaryTableInvalidArgument(const char* in_file, int in_line)
    {
        // Takes the same parameters without the operation, so file comes first here.
        KELVO_THROW(Support::InvalidArgumentException(
            Support::SupportError(Support::KV_ERR_INVALID_ARG),
            {Support::LocalizableString(kelvo_wstring::CreateFromUTF8(in_file)),
             Support::LocalizableString(kelvo_wstring::CreateFromUTF8(std::to_string(in_line)))}));
    }
}
