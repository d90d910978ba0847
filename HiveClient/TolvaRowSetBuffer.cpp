/*
 * Hands a fetched row set to the readers as sub-pages, through public steps that do the shared
 * work and virtual ones that do the part depending on the kind of row set. Announcing a new row
 * set empties the current row range and marks the set as pending. Moving on takes the pending set,
 * runs the column preparers and places the null cursor.
 */
#include "HiveClient/TolvaRowSetBuffer.h"

#include "HiveClient/TolvaArrowRowSetBuffer.h"
#include "HiveClient/TolvaDataRetrieverFactory.h"
#include "Support/KelvoLogging.h"

namespace Kelvo::Tolva
{
    namespace
    {
        constexpr const char* ROW_SET_BUFFER_LOG_NAMESPACE = "Kelvo::QuarventisODBC";
        constexpr const char* ROW_SET_BUFFER_LOG_CLASS = "TolvaRowSetBuffer";
    }

    TolvaRowSetBuffer::TolvaRowSetBuffer(Support::ILogger* in_logger, const TolvaSettings* in_settings) :
        m_logger(in_logger), m_settings(in_settings)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_logger, ROW_SET_BUFFER_LOG_NAMESPACE, ROW_SET_BUFFER_LOG_CLASS);
        m_columnStates.reserve(2);
    }

    TolvaRowSetBuffer::~TolvaRowSetBuffer()
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_logger, ROW_SET_BUFFER_LOG_NAMESPACE, ROW_SET_BUFFER_LOG_CLASS);
    }

    std::unique_ptr<TolvaRowSetBuffer> TolvaRowSetBuffer::CreateRowSetBuffer(Support::ILogger* in_logger,
                                                                             const TolvaSettings& in_settings,
                                                                             bool in_convertArrowToColumns)
    {
        // The Arrow-capable buffer serves every row set: those that are not Arrow go to the
        // steps of this class.
        return std::make_unique<TolvaArrowRowSetBuffer>(in_logger, &in_settings, in_convertArrowToColumns);
    }

    void TolvaRowSetBuffer::NewRowSetFetched()
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_logger, ROW_SET_BUFFER_LOG_NAMESPACE, ROW_SET_BUFFER_LOG_CLASS);
        // With both bounds at zero the range is empty, so no row of the previous set can be read
        // as current before the next move.
        m_subPageEndRow = 0;
        m_subPageStartRow = 0;
        HandleNewRowSetFetched();
    }

    bool TolvaRowSetBuffer::MoveToNextNonEmptySubPage()
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_logger, ROW_SET_BUFFER_LOG_NAMESPACE, ROW_SET_BUFFER_LOG_CLASS);
        // The bounds must be set before the preparers run and the null cursor is placed, as both
        // work on the new sub-page.
        if (!HandleMoveToNextNonEmptySubPage())
        {
            return false;
        }
        if (!m_colPreparers.empty())
        {
            for (const auto& preparer : m_colPreparers)
            {
                preparer->Prepare(*this);
            }
            // The null cursor stands at the sub-page's first delivered row, not at row 0:
            // rows skipped after a reconnect have their bits in front of it.
            const std::uint64_t start = (m_subPageStartRow > 0) ? static_cast<std::uint64_t>(m_subPageStartRow) : 0;
            // With 30 rows skipped, the cursor starts at byte 3, bit 6.
            m_nullBitmapByteIndex = static_cast<std::uint32_t>(start / 8);
            m_nullBitmapBitIndex = static_cast<std::uint8_t>(start % 8);
        }
        return true;
    }

    void TolvaRowSetBuffer::SetHS2ResultSetColsMetadata(const std::vector<apache::hive::service::cli::thrift::TColumnDesc>* in_columns)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_logger, ROW_SET_BUFFER_LOG_NAMESPACE, ROW_SET_BUFFER_LOG_CLASS);
        m_colsMetadata = in_columns;
    }

    bool TolvaRowSetBuffer::HandleMoveToNextNonEmptySubPage()
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_logger, ROW_SET_BUFFER_LOG_NAMESPACE, ROW_SET_BUFFER_LOG_CLASS);
        if (!m_isNewRowSetPending)
        {
            return false;
        }
        m_subPageEndRow = m_rowSetRowCount;
        m_subPageStartRow = m_rowsToSkip;
        // Cleared even when no row is left to deliver, so a second call returns false until
        // another row set is announced.
        m_isNewRowSetPending = false;
        // For 100 rows with 30 skipped the sub-page is [30, 100); with 100 or more skipped there
        // is nothing to deliver.
        return (0 != m_rowSetRowCount) && (m_rowsToSkip < static_cast<std::int64_t>(m_rowSetRowCount));
    }

    void TolvaRowSetBuffer::HandleNewRowSetFetched()
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_logger, ROW_SET_BUFFER_LOG_NAMESPACE, ROW_SET_BUFFER_LOG_CLASS);
        // The flag outlives a row set, so it is reset here lest a set inherit the bitmap sense of
        // the one before.
        m_isArrowValidityBitmap = false;
        m_isNewRowSetPending = true;
    }
}
