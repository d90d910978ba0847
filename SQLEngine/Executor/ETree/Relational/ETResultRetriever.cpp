/*
 * Reads one cell of a result's current row into the request's holder and works out, from the
 * length the result reports, whether more of the value is left.
 */
#include "SQLEngine/Executor/ETree/Relational/ETResultRetriever.h"

#include "DSI/DSITypeUtilities.h"
#include "DSI/IResult.h"
#include "SQLEngine/Common/ETDataRequest.h"
#include "Support/Assertions.h"
#include "Support/TypedDataWrapper/SqlData.h"

namespace Kelvo::SQLEngine
{
    bool ETResultRetriever::Retrieve(DSI::IResult& io_result, std::uint16_t in_column, ETDataRequest& io_request)
    {
        Support::SqlData* holder = io_request.GetSqlData();
        KELVO_ASSERT_MSG(nullptr != holder, "io_dataRequest.GetSqlData()");
        const std::int64_t remaining = io_result.RetrieveData(
            in_column, holder, static_cast<std::uint64_t>(io_request.GetOffset()), static_cast<std::int32_t>(io_request.GetMaxSize()));
        if (holder->IsNull())
        {
            return false;
        }
        // The length is compared as it stood before this read: 100 bytes left with 40 delivered
        // gives true, 40 left with 40 delivered gives false.
        return (DSI::DSITypeUtilities::NO_TOTAL == remaining) || (remaining > static_cast<std::int64_t>(holder->GetLength()));
    }
}
