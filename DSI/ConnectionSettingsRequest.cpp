/*
 * Supplies the base behaviour for the [ODBC] section, which throws instead of returning an empty
 * map, so callers need an override.
 */
#include "DSI/ConnectionSettingsRequest.h"

#include "DSI/DSIException.h"
#include "Support/DiagState.h"
#include "tools/kelvo_trace.h"
#include "Support/MessageKeys.h"

namespace Kelvo::DSI
{
    const DSIConnSettingRequestMap& ConnectionSettingsRequest::GetOdbcSectionSettings() const
    {
        KELVO_THROW(DSIException(Support::DIAG_GENERAL_ERROR, Support::kelvo_wstring(Support::MessageKeys::FuncNotSupported)));
    }
}
