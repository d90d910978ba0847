/*
 * Pulls one column of the current row from a result in chunks and works out how much is left after
 * each. The constructor creates a holder from the column's metadata, and GetData refills that same
 * holder on every call, so a chunk must be used before the next one is fetched. The offset comes
 * from the caller with each call.
 */
#include "ODBC/Output/ResultSetAdaptor.h"

#include <limits>

#include "DSI/IColumn.h"
#include "DSI/IColumns.h"
#include "DSI/IResult.h"
#include "ODBC/ODBCDiagnostics/ODBCInternalException.h"
#include "Support/Assertions.h"
#include "Support/TypedDataWrapper/SqlData.h"
#include "Support/TypedDataWrapper/SqlDataFactory.h"
#include "ODBC/MessageKeys.h"

namespace Kelvo::ODBC
{
    namespace
    {
        /// The column's holder, handed to the base before the adaptor adopts it.
        Support::SqlData* NewResultSetAdaptorData(
            Support::SqlDataFactory& in_factory,
            DSI::IResult& in_result,
            std::uint16_t in_columnNumber)
        {
            DSI::IColumns* const columns = in_result.GetSelectColumns();
            KELVO_ASSERT(nullptr != columns);
            KELVO_ASSERT((0 < in_columnNumber) && (in_columnNumber <= columns->GetColumnCount()));
            return in_factory
                .CreateNewSqlData(columns->GetColumn(static_cast<std::uint16_t>(in_columnNumber - 1))->GetMetadata())
                .release();
        }
    }

    // The base class is constructed first and sets m_data, so m_ownedData can take ownership of
    // the same raw pointer.
    ResultSetAdaptor::ResultSetAdaptor(
        Support::SqlDataFactory& in_factory,
        DSI::IResult& in_result,
        std::uint16_t in_columnNumber) :
        OutputDataAdaptor(NewResultSetAdaptorData(in_factory, in_result, in_columnNumber), in_columnNumber),
        m_ownedData(m_data),
        m_result(in_result),
        m_columnIndex(static_cast<std::uint16_t>(in_columnNumber - 1))
    {
    }

    ResultSetAdaptor::~ResultSetAdaptor() = default;

    Support::SqlData* ResultSetAdaptor::GetData(std::int64_t in_offset, std::uint32_t in_maxSize)
    {
        KELVO_ASSERT(0 <= in_offset);
        // The holder is reused, so a NULL left by an earlier row must not stick to this one.
        m_data->SetNull(false);
        // A chunk above the result's 32-bit size is asked as "all that is left".
        const std::int32_t maxSize = (in_maxSize > static_cast<std::uint32_t>(std::numeric_limits<std::int32_t>::max()))
            ? -1
            : static_cast<std::int32_t>(in_maxSize);
        std::int64_t remaining =
            m_result.RetrieveData(m_columnIndex, m_data, static_cast<std::uint64_t>(in_offset), maxSize);
        // RetrieveData counts the chunk itself: 10 reported with a 4-byte chunk leaves 6. Negative
        // values such as SQL_NO_TOTAL skip this step and pass on unchanged.
        if ((0 < remaining) && !m_data->IsNull())
        {
            remaining -= static_cast<std::int64_t>(m_data->GetLength());
            // A result that reports fewer bytes than it handed over is not trusted further.
            if (remaining < 0)
            {
                remaining = 0;
            }
        }
        m_remaining = remaining;
        m_retrieved = true;
        return m_data;
    }

    void ResultSetAdaptor::ResetSqlData(Support::SqlData*)
    {
        throw ODBCInternalException(Support::kelvo_wstring(MessageKeys::InvalidSrcData));
    }
}
