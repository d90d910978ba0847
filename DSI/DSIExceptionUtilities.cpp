#include "DSI/DSIExceptionUtilities.h"

#include "DSI/DSIException.h"
#include "tools/kelvo_trace.h"

namespace Kelvo::DSI
{
    void DSIExceptionUtilities::DSIThrowFunctionNotSupportedException()
    {
        KELVO_THROW(DSIException(Support::DIAG_OPTL_FEAT_NOT_IMPLD, kelvo_wstring(u"FuncNotSupported")));
    }

    void DSIExceptionUtilities::DSIThrowRequiredSettingNotFound(const kelvo_wstring& in_settingKey)
    {
        throw DSIException(Support::DIAG_INVALID_AUTH_SPEC, kelvo_wstring(u"DSIReqSettingNotFound"), {in_settingKey});
    }
}
