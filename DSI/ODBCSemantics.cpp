#include "DSI/ODBCSemantics.h"

#include "DSI/DSIConnProperties.h"
#include "DSI/IConnection.h"
#include "DSI/IStatement.h"
#include "Support/AttributeData.h"
#include "Support/Assertions.h"

namespace Kelvo::DSI
{
    ODBCSemantics::ODBCSemantics() = default;

    ODBCSemantics::~ODBCSemantics() = default;

    Support::kelvo_wstring ODBCSemantics::GetCatalogName(std::int32_t /* in_catalogFunctionId */, IStatement* in_statement)
    {
        KELVO_ASSERT(in_statement);
        return in_statement->GetParentConnection()->GetProperty(DSI_CONN_CURRENT_CATALOG)->GetWStringValue();
    }
}
