#pragma once

#include <cstdint>
#include <memory>

#include "ODBC/Output/OutputDataAdaptor.h"

namespace Kelvo::DSI
{
    class IResult;
}

namespace Kelvo::Support
{
    class SqlDataFactory;
}

namespace Kelvo::ODBC
{
    /// Reads one column of the result's current row in chunks, into a holder of its own made
    /// from the column's metadata.
    class ResultSetAdaptor : public OutputDataAdaptor
    {
    public:
        /// The result is borrowed; in_columnNumber counts from 1 and must name a column of
        /// the result.
        ResultSetAdaptor(Support::SqlDataFactory& in_factory, DSI::IResult& in_result, std::uint16_t in_columnNumber);
        ~ResultSetAdaptor() override;

        /// The chunk from in_offset on (in_maxSize bytes at most); afterwards the remaining
        /// length is what is left beyond the chunk, or SQL_NO_TOTAL when the result cannot
        /// say.
        Support::SqlData* GetData(std::int64_t in_offset, std::uint32_t in_maxSize) override;

        /// The holder belongs to the column; replacing it is an internal error.
        void ResetSqlData(Support::SqlData* in_data) override;

    private:
        std::unique_ptr<Support::SqlData> m_ownedData;
        DSI::IResult& m_result;
        /// Counted from 0, as the result numbers its columns.
        std::uint16_t m_columnIndex;
    };
}
