#include "SQLEngine/Executor/ETResult.h"

#include "SQLEngine/DSIExt/SEInvalidOperationException.h"
#include "SQLEngine/DSIExt/SESqlEngineException.h"

namespace Kelvo::SQLEngine
{
    ETResult::~ETResult() = default;

    std::uint64_t ETResult::BulkFetch(const DSI::BulkFetchRequest& /*in_request*/)
    {
        SETHROW_INVALID_OPR("BulkFetch");
    }

    ETProcedureResult* ETResult::GetAsProcedureResult()
    {
        SETHROW_INVALID_OPR("GetAsProcedureResult");
    }

    ETResultSet* ETResult::GetAsResultSet()
    {
        SETHROW_INVALID_OPR("GetAsResultSet");
    }

    ETRowCountResult* ETResult::GetAsRowCountResult()
    {
        SETHROW_INVALID_OPR("GetAsRowCountResult");
    }
}
