/*
 * Drains a result through one reusable request per column and returns how many rows it moved over.
 * The cursor type is set first, the requests are built from the select columns' metadata, then
 * each successful Move is followed by a retrieval per column, and the cursor is closed after the
 * last row.
 */
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include <benchmark/benchmark.h>
#include <sqlext.h>

#include "DSI/DSIColumnMetadata.h"
#include "DSI/DSIDirection.h"
#include "DSI/IColumn.h"
#include "DSI/IColumns.h"
#include "DSI/IResult.h"
#include "Support/TypedDataWrapper/DataRequest.h"
#include "Support/TypedDataWrapper/SqlData.h"

namespace KelvoBench
{
    /// Reads every cell of every row of an engine's result, forward only, as the ODBC layer
    /// reads them, and closes its cursor; the count of rows.
    inline std::uint64_t ReadEveryCell(Kelvo::DSI::IResult& io_result)
    {
        io_result.SetCursorType(SQL_CURSOR_FORWARD_ONLY);
        Kelvo::DSI::IColumns* columns = io_result.GetSelectColumns();
        std::vector<std::unique_ptr<Kelvo::Support::DataRequest>> requests;
        for (std::uint16_t column = 0; column < columns->GetColumnCount(); ++column)
        {
            requests.push_back(std::make_unique<Kelvo::Support::DataRequest>(columns->GetColumn(column)->GetMetadata(), false));
        }
        std::uint64_t rows = 0;
        std::uint64_t total = 0;
        while (io_result.Move(Kelvo::DSI::DSI_DIR_NEXT, 1))
        {
            for (std::uint16_t column = 0; column < requests.size(); ++column)
            {
                Kelvo::Support::SqlData* holder = requests[column]->GetSqlData();
                // The holder is reused from row to row, so a null mark left by the previous row is
                // cleared before the next retrieval.
                holder->SetNull(false);
                io_result.RetrieveData(column, holder, std::int32_t{0}, std::int32_t{-1});
                if (!holder->IsNull() && (nullptr != holder->GetBuffer()))
                {
                    // One byte per non-null value goes into the sum, enough to make the loop
                    // depend on the fetched data.
                    total += *static_cast<const unsigned char*>(holder->GetBuffer());
                }
            }
            ++rows;
        }
        io_result.CloseCursor();
        // Keeps the sum observable, so the compiler cannot drop the byte reads.
        benchmark::DoNotOptimize(total);
        return rows;
    }
}
