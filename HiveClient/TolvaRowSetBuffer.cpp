#include "HiveClient/TolvaRowSetBuffer.h"

#include "HiveClient/TolvaDataRetrieverFactory.h"

namespace Kelvo::Tolva
{
    TolvaRowSetBuffer::TolvaRowSetBuffer()
    {
        m_columnStates.reserve(2);
    }

    TolvaRowSetBuffer::~TolvaRowSetBuffer() = default;

    void TolvaRowSetBuffer::SetHS2ResultSetColsMetadata(
        const std::vector<apache::hive::service::cli::thrift::TColumnDesc>& in_columns)
    {
        m_columnsMetadata = in_columns;
    }

    void TolvaRowSetBuffer::NewRowSetFetched()
    {
        m_isNewRowSet = true;
    }

    bool TolvaRowSetBuffer::MoveToNextNonEmptySubPage()
    {
        // This buffer holds one page per fetched row set.
        const bool hasPage = m_isNewRowSet && m_hasRows && (m_pageRowCount > m_rowsToSkip);
        m_isNewRowSet = false;
        return hasPage;
    }

    std::unique_ptr<TolvaRowSetBuffer> TolvaRowSetBuffer::CreateRowSetBuffer(Support::ILogger*, const TolvaSettings&, bool)
    {
        return std::unique_ptr<TolvaRowSetBuffer>(new TolvaRowSetBuffer());
    }
}
