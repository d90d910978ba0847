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

        /// The 32-bit read through another result's 64-bit one: true when more of the value
        /// remains past what the holder received.
        static bool RetrieveThrough(
            DSI::IResult& io_result,
            std::uint16_t in_column,
            Support::SqlData* io_data,
            std::int32_t in_offset,
            std::int32_t in_maxSize);
    };
}
