#include "DataEngine/TolvaResultSetBase.h"

#include <algorithm>
#include <limits>
#include <vector>

#include "DataEngine/ITolvaDataEngineConnection.h"
#include "DriverCommon/TolvaSettings.h"
#include "DataEngine/ITolvaDataEngineStatement.h"
#include "DSI/IStatement.h"
#include "DSI/BulkFetchRequest.h"
#include "DSI/DSIResultSetColumns.h"
#include "DSI/IColumn.h"
#include "DataEngine/TolvaFetchThread.h"
#include "HiveClient/ITolvaHiveClient.h"
#include "HiveClient/TolvaDataRetrieverFactory.h"
#include "HiveClient/TolvaQueryExecutionContext.h"
#include "HiveClient/TolvaRowSetBuffer.h"
#include "HiveClient/TolvaTCLIServiceUtils.h"
#include "Support/Assertions.h"
#include "Support/ErrorException.h"
#include "Support/Exceptions/OperationCanceledException.h"
#include "Support/KelvoLogging.h"
#include "shared-driversupport/Source/BulkFetch/DSBulkColumnBuffer.h"
#include "shared-driversupport/Source/BulkFetch/DSBulkFetcher.h"

namespace Kelvo::Tolva
{
    namespace
    {
        constexpr const char* RESULT_SET_BASE_NAMESPACE = "Kelvo::QuarventisODBC";
        constexpr const char* RESULT_SET_BASE_CLASS = "QOResultSetBase";

        [[noreturn]] void ThrowResultSetBaseError(const char16_t* in_key)
        {
            throw Support::ErrorException(Support::DIAG_GENERAL_ERROR, 100, Support::kelvo_wstring(in_key));
        }

        /// The list of a result without columns; never destroyed, so that no unload order
        /// matters.
        DSI::DSIResultSetColumns& EmptyResultSetColumns()
        {
            static DSI::DSIResultSetColumns* s_columns = new DSI::DSIResultSetColumns();
            return *s_columns;
        }

        /// A fetch error that the service client's check raises, or a failed bulk row move.
        bool ResultSetBaseHasStoredError(const TolvaRowSetBuffer& in_buffer)
        {
            return in_buffer.HasFetchFailure() || in_buffer.m_hasBulkFetchError ||
                   !IsSuccessStatus(in_buffer.m_fetchResultsResp.status);
        }

        std::int32_t ClampToInt32(std::int64_t in_value)
        {
            return static_cast<std::int32_t>(std::clamp<std::int64_t>(
                in_value, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
        }
    }

    TolvaResultSetBase::TolvaResultSetBase(ITolvaDataEngineStatement* in_statement,
                                           TolvaSettings* in_settings,
                                           TolvaQueryExecutionContext* in_context,
                                           std::unique_ptr<DSI::DSIResultSetColumns> in_columns) :
        TolvaResultSetBase(in_statement->GetClient(), in_statement->GetDSIStatement()->GetLog(), in_settings, in_context, std::move(in_columns))
    {
        m_statement = in_statement;
    }

    TolvaResultSetBase::TolvaResultSetBase(ITolvaHiveClient* in_client,
                                           Support::ILogger* in_logger,
                                           TolvaSettings* in_settings,
                                           TolvaQueryExecutionContext* in_context,
                                           std::unique_ptr<DSI::DSIResultSetColumns> in_columns) :
        m_resultColumns(std::move(in_columns)),
        m_statement(nullptr),
        m_client(in_client),
        m_settings(in_settings),
        m_context(in_context),
        m_logger(in_logger),
        m_isRowParsingRequired(in_client->IsRowParsingRequired()),
        m_isNullCellInfosRequired(in_client->IsNullCellInfosRequired())
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_logger, RESULT_SET_BASE_NAMESPACE, RESULT_SET_BASE_CLASS);
    }

    TolvaResultSetBase::~TolvaResultSetBase()
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_logger, RESULT_SET_BASE_NAMESPACE, RESULT_SET_BASE_CLASS);
        // The thread first: it fills buffers the row state may point at.
        m_fetchThread.reset();
        if ((nullptr != m_context) && (m_context->m_rowCursor.m_rowSetBuffer != nullptr))
        {
            m_context->m_rowCursor.m_rowSetBuffer = nullptr;
        }
        m_bulkFetcher.reset();
        m_resultColumns.reset();
    }

    std::uint64_t TolvaResultSetBase::BulkFetch(const DSI::BulkFetchRequest& in_request)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_logger, RESULT_SET_BASE_NAMESPACE, RESULT_SET_BASE_CLASS);
        if (!m_bulkFetcher)
        {
            ThrowResultSetBaseError(u"TolvaBulkFetchHelperNotInitialized");
        }
        const std::span<DSI::IBulkFetchColumn* const> columns = in_request.GetColumns();
        const std::vector<DSI::IBulkFetchColumn*> converters(columns.begin(), columns.end());
        const auto rows = static_cast<std::uint32_t>(
            std::min<std::uint64_t>(in_request.GetRowCount(), std::numeric_limits<std::uint32_t>::max()));
        return m_bulkFetcher->BulkFetch(*this, rows, converters);
    }

    bool TolvaResultSetBase::RetrieveData(std::uint16_t in_column,
                                          Support::SqlData* io_data,
                                          std::int32_t in_offset,
                                          std::int32_t in_maxSize)
    {
        // No entrance record: this runs for every cell that SQLGetData reads.
        TolvaQueryExecutionContext& context = *GetContext();
        if ((in_column >= context.m_retrievers.size()) || !context.m_retrievers[in_column] ||
            (nullptr == context.m_rowCursor.m_rowSetBuffer))
        {
            // No row is current, or the column is not one of the result's.
            ThrowResultSetBaseError(u"TolvaIllegalOperation");
        }
        const std::int32_t rowNumber = ClampToInt32(GetRowCounter() + 1);
        return context.m_retrievers[in_column]->RetrieveData(io_data, rowNumber, in_offset, in_maxSize);
    }

    bool TolvaResultSetBase::ReadTextCellInPlace(std::uint16_t in_column, std::string_view& out_bytes)
    {
        // No row or no such column: false, and RetrieveData reports it.
        TolvaQueryExecutionContext& context = *GetContext();
        if ((in_column >= context.m_retrievers.size()) || !context.m_retrievers[in_column] ||
            (nullptr == context.m_rowCursor.m_rowSetBuffer))
        {
            return false;
        }
        return context.m_retrievers[in_column]->ReadTextCellInPlace(out_bytes);
    }

    bool TolvaResultSetBase::HasRowCount()
    {
        return false;
    }

    std::int64_t TolvaResultSetBase::GetRowCount()
    {
        return -1;
    }

    DSI::IColumns* TolvaResultSetBase::GetSelectColumns()
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_logger, RESULT_SET_BASE_NAMESPACE, RESULT_SET_BASE_CLASS);
        if (DSI::ROW_COUNT == GetResultType())
        {
            return &EmptyResultSetColumns();
        }
        return m_client->GetResultSetSchema(*GetContext());
    }

    bool TolvaResultSetBase::IsBulkFetchSupported(const DSI::BulkFetchRequest& in_request)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_logger, RESULT_SET_BASE_NAMESPACE, RESULT_SET_BASE_CLASS);
        const std::uint32_t workers = in_request.GetWorkerCount();
        if (!m_settings->m_isEnableBulkFetch || (0 == workers))
        {
            return false;
        }
        if (!m_bulkFetcher)
        {
            DSI::IColumns* const columns = GetSelectColumns();
            std::vector<Support::SqlTypeMetadata*> metadata;
            for (std::uint16_t i = 0; (nullptr != columns) && (i < columns->GetColumnCount()); ++i)
            {
                metadata.push_back(columns->GetColumn(i)->GetMetadata());
            }
            m_bulkFetcher = std::make_unique<DriverSupport::DSBulkFetcher>(
                metadata, static_cast<std::uint32_t>(m_settings->m_bulkFetchBatchSizeThreshold),
                static_cast<std::uint32_t>(m_settings->m_bulkFetchColumnSizeThreshold));
        }
        // The statements of a connection share its workers: a pool is not started and
        // joined for every statement.
        ITolvaDataEngineConnection* const connection = (nullptr != m_statement) ? m_statement->GetDataEngineConnection() : nullptr;
        if (nullptr != connection)
        {
            m_bulkFetcher->SetWorkerPool(connection->GetBulkFetchWorkerPool(workers));
        }
        else
        {
            m_bulkFetcher->ResetWorkerPool(workers);
        }
        return true;
    }

    void TolvaResultSetBase::GetCatalogName(Support::kelvo_wstring&)
    {
        ThrowResultSetBaseError(u"TolvaIllegalOperation");
    }

    void TolvaResultSetBase::GetSchemaName(Support::kelvo_wstring&)
    {
        ThrowResultSetBaseError(u"TolvaIllegalOperation");
    }

    void TolvaResultSetBase::GetTableName(Support::kelvo_wstring&)
    {
        ThrowResultSetBaseError(u"TolvaIllegalOperation");
    }

    bool TolvaResultSetBase::IsOffsetSupported()
    {
        return false;
    }

    Support::SharedPtr<TolvaResultSetBase> TolvaResultSetBase::Clone()
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_logger, RESULT_SET_BASE_NAMESPACE, RESULT_SET_BASE_CLASS);
        TolvaResultSetBase* clone = (nullptr != m_statement)
                                        ? new TolvaResultSetBase(m_statement, m_settings, GetContext())
                                        : new TolvaResultSetBase(m_client, m_logger, m_settings, GetContext());
        return Support::SharedPtr<TolvaResultSetBase>(clone);
    }

    void TolvaResultSetBase::DoCloseCursor()
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_logger, RESULT_SET_BASE_NAMESPACE, RESULT_SET_BASE_CLASS);
        // A result set whose context was never made has no row to let go of.
        if (nullptr != m_context)
        {
            m_context->m_rowCursor.m_rowSetBuffer = nullptr;
        }
    }

    void TolvaResultSetBase::MoveToBeforeFirstRow()
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_logger, RESULT_SET_BASE_NAMESPACE, RESULT_SET_BASE_CLASS);
    }

    TolvaQueryExecutionContext* TolvaResultSetBase::MakeContext()
    {
        // Only a result set made without a context makes one, and it overrides this.
        KELVO_ASSERT_MSG(false, "%s", "a result set without a context makes its own");
        return nullptr;
    }

    void TolvaResultSetBase::ThrowIfCanceled()
    {
        if (GetContext()->GetCancelFlag().load())
        {
            throw Support::OperationCanceledException(100, Support::kelvo_wstring(u"TolvaQueryCancelled"));
        }
    }

    void TolvaResultSetBase::StartFetchThread()
    {
        m_fetchThread = std::make_unique<TolvaFetchThread>(GetContext(), m_client, m_logger, *m_settings);
        m_fetchThread->Start();
    }

    void TolvaResultSetBase::MoveToSubPageStart(bool in_isParsingRows)
    {
        TolvaRowCursor& cursor = GetContext()->m_rowCursor;
        TolvaRowSetBuffer& buffer = *cursor.m_rowSetBuffer;
        cursor.m_currentRow = buffer.m_subPageStartRow;
        if (in_isParsingRows && m_isRowParsingRequired)
        {
            m_client->ParseCurrentRow(buffer, cursor.m_currentRow);
        }
    }

    bool TolvaResultSetBase::MoveToNextBuffer(bool in_isParsingRows)
    {
        TolvaRowCursor& cursor = GetContext()->m_rowCursor;
        TolvaRowSetBuffer* buffer = cursor.m_rowSetBuffer;
        const bool hasData = m_fetchThread->GetNextBuffer(buffer);
        cursor.m_rowSetBuffer = buffer;
        ThrowOnFetchFailure();
        // SQLCancel may come while the page is awaited: the fetch it interrupts ends
        // cancelled, not with the rows that arrived after.
        ThrowIfCanceled();
        if (!hasData)
        {
            m_hasMoreRows = false;
            return false;
        }
        if (!buffer->MoveToNextNonEmptySubPage())
        {
            // A row set without rows that does not end the result: the next one.
            return MoveToNextBuffer(in_isParsingRows);
        }
        MoveToSubPageStart(in_isParsingRows);
        return true;
    }

    bool TolvaResultSetBase::MoveToNextRow()
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_logger, RESULT_SET_BASE_NAMESPACE, RESULT_SET_BASE_CLASS);
        ThrowIfCanceled();
        if (!m_fetchThread)
        {
            StartFetchThread();
            return MoveToNextBuffer(true);
        }
        if (!m_hasMoreRows)
        {
            return false;
        }
        TolvaRowCursor& cursor = GetContext()->m_rowCursor;
        TolvaRowSetBuffer* const buffer = cursor.m_rowSetBuffer;
        if (nullptr == buffer)
        {
            // The cursor was closed: the rows of this result are done with.
            return false;
        }
        // Rows the bulk path took count as read.
        const std::int64_t step = (0 != m_rowsToAdvance) ? m_rowsToAdvance : 1;
        m_rowsToAdvance = 0;
        cursor.m_currentRow += step;
        if (cursor.m_currentRow < static_cast<std::int64_t>(buffer->m_subPageEndRow))
        {
            if (m_isNullCellInfosRequired)
            {
                for (std::int64_t i = 0; i < step; ++i)
                {
                    buffer->AdvanceNullCursor();
                }
            }
            if (m_isRowParsingRequired)
            {
                m_client->ParseCurrentRow(*buffer, cursor.m_currentRow);
            }
            return true;
        }
        if (ResultSetBaseHasStoredError(*buffer))
        {
            KELVO_LOG_WARNING(m_logger, RESULT_SET_BASE_NAMESPACE, RESULT_SET_BASE_CLASS, "%s",
                              "Fetch attempted after previous fetch errored out. Throwing previous error.");
            ThrowOnFetchFailure();
        }
        if (buffer->MoveToNextNonEmptySubPage())
        {
            MoveToSubPageStart(true);
            return true;
        }
        return MoveToNextBuffer(true);
    }

    bool TolvaResultSetBase::MoveToNextRowBatch(std::uint32_t in_rowCountToAdvance)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_logger, RESULT_SET_BASE_NAMESPACE, RESULT_SET_BASE_CLASS);
        ThrowIfCanceled();
        if (!m_fetchThread)
        {
            if (0 != in_rowCountToAdvance)
            {
                KELVO_LOG_ERROR(m_logger, RESULT_SET_BASE_NAMESPACE, RESULT_SET_BASE_CLASS,
                                "fetch thread not started yet, the in_rowCountToAdvance should be 0. However the "
                                "in_rowCountToAdvance is %u",
                                in_rowCountToAdvance);
                ThrowMoveToNextRowBatchError();
            }
            StartFetchThread();
            return MoveToNextBuffer(false);
        }
        if (!m_hasMoreRows)
        {
            return false;
        }
        TolvaRowCursor& cursor = GetContext()->m_rowCursor;
        TolvaRowSetBuffer* const buffer = cursor.m_rowSetBuffer;
        if (nullptr == buffer)
        {
            return false;
        }
        const std::int64_t target = cursor.m_currentRow + in_rowCountToAdvance;
        const auto subPageEnd = static_cast<std::int64_t>(buffer->m_subPageEndRow);
        if (target < subPageEnd)
        {
            cursor.m_currentRow = target;
            return true;
        }
        if (target > subPageEnd)
        {
            KELVO_LOG_ERROR(m_logger, RESULT_SET_BASE_NAMESPACE, RESULT_SET_BASE_CLASS,
                            "the in_rowCountToAdvance exceeded the "
                            "m_numRowsInCurrentSubPagem_currentRowInCurrentSubPage is %uin_rowCountToAdvance is "
                            "%um_numRowsInCurrentSubPage is %zu.",
                            static_cast<unsigned>(cursor.m_currentRow), in_rowCountToAdvance,
                            static_cast<std::size_t>(subPageEnd));
            ThrowMoveToNextRowBatchError();
        }
        cursor.m_currentRow = target;
        if (ResultSetBaseHasStoredError(*buffer))
        {
            KELVO_LOG_WARNING(m_logger, RESULT_SET_BASE_NAMESPACE, RESULT_SET_BASE_CLASS, "%s",
                              "Fetch attempted after previous fetch errored out. Throwing previous error.");
            ThrowOnFetchFailure();
        }
        if (buffer->MoveToNextNonEmptySubPage())
        {
            MoveToSubPageStart(false);
            return true;
        }
        return MoveToNextBuffer(false);
    }

    bool TolvaResultSetBase::RetrieveData(std::uint16_t in_column,
                                          Support::SqlData* io_data,
                                          std::int64_t in_offset,
                                          std::int64_t in_maxLength)
    {
        return RetrieveData(in_column, io_data, ClampToInt32(in_offset), ClampToInt32(in_maxLength));
    }

    bool TolvaResultSetBase::SupportsBulkRetrieveData()
    {
        return true;
    }

    std::uint32_t TolvaResultSetBase::BulkRetrieveData(
        const std::vector<std::unique_ptr<DriverSupport::DSBulkColumnBuffer>>& io_buffers,
        std::uint32_t in_rowCount)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_logger, RESULT_SET_BASE_NAMESPACE, RESULT_SET_BASE_CLASS);
        std::uint32_t sum = 0;
        while (sum < in_rowCount)
        {
            if (0 != sum)
            {
                // Rows taken in place from the batch being left are copied before it goes.
                for (const std::unique_ptr<DriverSupport::DSBulkColumnBuffer>& buffer : io_buffers)
                {
                    if (buffer)
                    {
                        buffer->Detach();
                    }
                }
            }
            if (!MoveToNextRowBatch(m_rowsToAdvance))
            {
                m_rowsToAdvance = 0;
                break;
            }
            const TolvaRowCursor& cursor = GetContext()->m_rowCursor;
            const std::int64_t left =
                static_cast<std::int64_t>(cursor.m_rowSetBuffer->m_subPageEndRow) - cursor.m_currentRow;
            const auto rows = static_cast<std::uint32_t>(std::clamp<std::int64_t>(left, 0, in_rowCount - sum));
            m_rowsToAdvance = rows;
            if (0 == rows)
            {
                continue;
            }
            for (std::size_t column = 0; column < io_buffers.size(); ++column)
            {
                if (!io_buffers[column])
                {
                    continue;
                }
                if ((column >= GetContext()->m_retrievers.size()) || !GetContext()->m_retrievers[column])
                {
                    ThrowResultSetBaseError(u"TolvaIllegalOperation");
                }
                GetContext()->m_retrievers[column]->BulkRetrieveData(io_buffers[column].get(), rows);
            }
            sum += rows;
        }
        return sum;
    }

    void TolvaResultSetBase::ThrowOnFetchFailure()
    {
        TolvaRowSetBuffer* const buffer = GetContext()->m_rowCursor.m_rowSetBuffer;
        if (nullptr == buffer)
        {
            return;
        }
        if (buffer->m_hasBulkFetchError)
        {
            ThrowResultSetBaseError(u"TolvaMoveToNextRowBatchError");
        }
        m_client->ThrowOnFetchFailure(*buffer, *GetContext());
    }

    void TolvaResultSetBase::ThrowMoveToNextRowBatchError()
    {
        TolvaRowSetBuffer* const buffer = GetContext()->m_rowCursor.m_rowSetBuffer;
        if (nullptr != buffer)
        {
            buffer->m_hasBulkFetchError = true;
            ThrowOnFetchFailure();
        }
        ThrowResultSetBaseError(u"TolvaMoveToNextRowBatchError");
    }
}
