/*
 * Throws two fixed kinds of DSIException and never returns to the caller; the unsupported-function
 * one goes through KELVO_THROW, the missing-setting one through a plain throw with the key as its
 * single parameter.
 */
#include "DSI/DSIExceptionUtilities.h"

#include "DSI/DSIException.h"
#include "tools/kelvo_trace.h"
#include "Support/MessageKeys.h"

namespace Kelvo::DSI
{
    void DSIExceptionUtilities::DSIThrowFunctionNotSupportedException()
    {
        KELVO_THROW(DSIException(Support::DIAG_OPTL_FEAT_NOT_IMPLD, kelvo_wstring(Support::MessageKeys::FuncNotSupported)));
    }

    void DSIExceptionUtilities::DSIThrowRequiredSettingNotFound(const kelvo_wstring& in_settingKey)
    {
        throw DSIException(Support::DIAG_INVALID_AUTH_SPEC, kelvo_wstring(Support::MessageKeys::DSIReqSettingNotFound), {in_settingKey});
    }
}
