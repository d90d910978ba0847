/*
 * Supplies the base behaviour of a result: the bulk fetch and the three down-casts throw, naming
 * the refused call, while a static helper turns another result's 64-bit length answer into a
 * yes-or-no "more remains".
 */
#include "SQLEngine/Executor/ETResult.h"

#include "SQLEngine/Common/SEInvalidOperationException.h"
#include "SQLEngine/Common/SESqlEngineException.h"
#include "Support/Assertions.h"
#include "Support/TypedDataWrapper/SqlData.h"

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

    bool ETResult::RetrieveThrough(
        DSI::IResult& io_result,
        std::uint16_t in_column,
        Support::SqlData* io_data,
        std::int32_t in_offset,
        std::int32_t in_maxSize)
    {
        KELVO_ASSERT_MSG(nullptr != io_data, "io_data");
        // The offset is widened with its sign, so -1 arrives as the largest 64-bit value, not as
        // 4294967295.
        const std::int64_t remaining =
            io_result.RetrieveData(in_column, io_data, static_cast<std::uint64_t>(static_cast<std::int64_t>(in_offset)), in_maxSize);
        // NULL is settled before any length is compared. Otherwise a total of 10 with 4 received
        // gives true, and 4 with 4 gives false.
        if (io_data->IsNull())
        {
            return false;
        }
        // SQL_NO_TOTAL: more remains, its size unknown.
        return (-4 == remaining) || (remaining > static_cast<std::int64_t>(io_data->GetLength()));
    }
}
