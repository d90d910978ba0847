/*
 * Supplies the refusing defaults behind the statement kind accessors. A caller that asks a
 * statement for the wrong kind gets an exception naming the accessor, not a null pointer to test
 * for, so a subclass overrides just the accessor that fits it.
 */
#include "SQLEngine/Executor/ETree/Statement/ETStatement.h"

#include "SQLEngine/Common/SEInvalidOperationException.h"
#include "SQLEngine/Common/SESqlEngineException.h"

namespace Kelvo::SQLEngine
{
    ETStatement::~ETStatement() = default;

    ETModifiedRowsStatement* ETStatement::GetAsModifiedRowsStatement()
    {
        SETHROW_INVALID_OPR("GetAsModifiedRowsStatement");
    }

    ETProcedureCall* ETStatement::GetAsProcedureCall()
    {
        SETHROW_INVALID_OPR("GetAsProcedureCall");
    }

    ETQuery* ETStatement::GetAsQuery()
    {
        SETHROW_INVALID_OPR("GetAsQuery");
    }

    ETRowCountStatement* ETStatement::GetAsRowCountStatement()
    {
        SETHROW_INVALID_OPR("GetAsRowCountStatement");
    }
}
