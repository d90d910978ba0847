#pragma once

#include <cstdint>

#include "DSI/IResult.h"

namespace Kelvo::SQLEngine
{
    class ETProcedureResult;
    class ETResultSet;
    class ETRowCountResult;

    /// A result of an execution-tree statement as the data-source interface reads it. Bulk
    /// fetch and the down-casts are refused unless a result class answers its own one.
    class ETResult : public DSI::IResult
    {
    public:
        ~ETResult() override;

        /// SEInvalidOperationException ("BulkFetch").
        std::uint64_t BulkFetch(const DSI::BulkFetchRequest& in_request) override;

        bool IsBulkFetchSupported(const DSI::BulkFetchRequest& /*in_request*/) override
        {
            return false;
        }

        using DSI::IResult::RetrieveData;

        virtual ETProcedureResult* GetAsProcedureResult();
        virtual ETResultSet* GetAsResultSet();
        virtual ETRowCountResult* GetAsRowCountResult();
    };
}
