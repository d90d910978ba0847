#pragma once

#include <atomic>
#include <vector>

#include "SQLEngine/Executor/ETree/Value/ETDataRequest.h"

namespace Kelvo::DSI
{
    class IColumns;
    class ITemporaryTable;
}

namespace Kelvo::SQLEngine
{
    class ETRelationalExpr;

    /// Copies an operator's rows into a temporary table.
    class ETRelationalRetriever
    {
    public:
        /// One request per column, each with a holder of the column's type and no size limit.
        static void InitDataRequests(const DSI::IColumns& in_columns, std::vector<ETDataRequest>& out_requests);

        /// Appends every remaining row of the operand to the table, polling the cancel flag
        /// before each row ("OperationCanceled").
        static void RetrieveAll(
            const DSI::IColumns& in_columns,
            ETRelationalExpr& io_operand,
            DSI::ITemporaryTable& io_table,
            const std::atomic<bool>* in_isCanceled);

        /// Copies the operand's current row into the row just appended to the table.
        static void CopyCurrentRow(
            ETRelationalExpr& io_operand,
            DSI::ITemporaryTable& io_table,
            std::vector<ETDataRequest>& io_requests);
    };
}
