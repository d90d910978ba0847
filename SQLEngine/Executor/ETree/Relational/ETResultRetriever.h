#pragma once

#include <cstdint>

#include "SQLEngine/Common/ETDataRequest.h"

namespace Kelvo::DSI
{
    class IResult;
}

namespace Kelvo::SQLEngine
{
    /// Reads the cells of a data-engine result for the operators that serve its rows.
    class ETResultRetriever
    {
    public:
        /// Fills the request (its offset and maximum size honoured) with the column of the
        /// result's current row; true while more of a long value remains. A request without
        /// holder is an assertion failure "io_dataRequest.GetSqlData()".
        static bool Retrieve(DSI::IResult& io_result, std::uint16_t in_column, ETDataRequest& io_request);
    };
}
