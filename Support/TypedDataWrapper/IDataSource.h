#pragma once

#include <cstdint>

namespace Kelvo::Support
{
    class DataRequest;

    /// The source of one value for piecewise retrieval: a column of a result, an operand of
    /// the SQL engine, or a converting data source in front of one. The source keeps a row
    /// counter; a change of it means that the source has moved to another value.
    ///
    /// A source is used by one thread at a time.
    class IDataSource
    {
    public:
        virtual ~IDataSource() = default;

        /// Fills the request's holder with the piece of the value that starts at the request's
        /// offset, at most its maximum size of bytes (-1: all that remain). Returns the number
        /// of bytes of the value that remain from the offset (this piece included), SQL_NO_TOTAL
        /// (-4) when that is not known, or 0 with the holder marked null (an SQL NULL) or with
        /// the request's default flag set (the SQL default value).
        virtual std::int64_t RetrieveData(DataRequest& io_dataRequest) = 0;
    };
}
