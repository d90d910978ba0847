#include "SQLEngine/Executor/TemporaryTable/ETRelationalRetriever.h"

#include "DSI/IColumn.h"
#include "DSI/DSIDirection.h"
#include "DSI/IColumns.h"
#include "DSI/TemporaryTable/ITemporaryTable.h"
#include "SQLEngine/DSIExt/SEUtilities.h"
#include "SQLEngine/Executor/ETree/ETRelationalExpr.h"
#include "Support/TypedDataWrapper/SqlData.h"

namespace Kelvo::SQLEngine
{
    void ETRelationalRetriever::InitDataRequests(const DSI::IColumns& in_columns, std::vector<ETDataRequest>& out_requests)
    {
        out_requests.clear();
        out_requests.reserve(in_columns.GetColumnCount());
        for (std::uint16_t column = 0; column < in_columns.GetColumnCount(); ++column)
        {
            out_requests.emplace_back(in_columns.GetColumn(column)->GetMetadata(), false);
            out_requests.back().SetMaxSize(-1);
        }
    }

    void ETRelationalRetriever::CopyCurrentRow(ETRelationalExpr& io_operand, DSI::ITemporaryTable& io_table, std::vector<ETDataRequest>& io_requests)
    {
        io_table.AppendRow();
        for (std::uint16_t column = 0; column < io_requests.size(); ++column)
        {
            ETDataRequest& request = io_requests[column];
            ClearRequestValue(request);
            request.SetOffset(0);
            // A long value is read whole: the table keeps what its layout allows.
            io_operand.RetrieveData(column, request);
            io_table.WriteData(column, request.GetSqlData(), nullptr);
        }
    }

    void ETRelationalRetriever::RetrieveAll(
        const DSI::IColumns& in_columns,
        ETRelationalExpr& io_operand,
        DSI::ITemporaryTable& io_table,
        const std::atomic<bool>* in_isCanceled)
    {
        std::vector<ETDataRequest> requests;
        InitDataRequests(in_columns, requests);
        const ETMoveRequest next{DSI::DSI_DIR_NEXT, 1};
        while (true)
        {
            if (nullptr != in_isCanceled)
            {
                CheckAndThrowIfCanceled(*in_isCanceled);
            }
            if (!io_operand.Move(next))
            {
                return;
            }
            CopyCurrentRow(io_operand, io_table, requests);
        }
    }
}
