/*
 * Keeps a group's values in a one-column sorted temporary table and gives them back in ascending
 * order, each once. Writing takes AppendCell, then WriteData; reading takes MoveToNext, which
 * sorts when needed, then RetrieveValue. m_position tells the two apart: 1 after an append, 0
 * after a move, -1 after Clear, and a call made in the wrong state throws.
 */
#include "SQLEngine/Executor/ETree/Aggregate/ETDistinctValueStore.h"

#include <vector>

#include "DSI/DSIColumnMetadata.h"
#include "DSI/DSIDirection.h"
#include "DSI/DSIResultSetColumn.h"
#include "DSI/DSIResultSetColumns.h"
#include "DSI/DSIConnProperties.h"
#include "DSI/TemporaryTable/SwapManager.h"
#include "SQLEngine/DSIExt/DSIExtDataEngineContext.h"
#include "SQLEngine/DSIExt/DSIExtExecutorContext.h"
#include "SQLEngine/Common/SEInvalidOperationException.h"
#include "SQLEngine/Common/SEUtilities.h"
#include "SQLEngine/Executor/TemporaryTable/ETSortedTemporaryTable.h"
#include "Support/Assertions.h"
#include "Support/AttributeData.h"
#include "Support/TypedDataWrapper/SqlData.h"
#include "Support/TypedDataWrapper/SqlTypeMetadata.h"

namespace Kelvo::SQLEngine
{
    // Keeps the addresses of the context and the cancel flag, so both must outlive the stores
    // built from the result.
    ETDistinctValueStore::Environment ETDistinctValueStore::EnvironmentOf(DSIExtExecutorContext& in_context, const std::atomic<bool>* in_cancelFlag)
    {
        DSIExtDataEngineContext* dataEngine = in_context.GetDataEngineContext().Get();
        KELVO_ASSERT(dataEngine);
        Environment environment;
        environment.m_memoryContext = &in_context;
        environment.m_cancelFlag = in_cancelFlag;
        environment.m_provider = dataEngine->GetCustomBehaviorProvider();
        environment.m_nullCollation = dataEngine->GetConnectionProperty(DSI::DSI_CONN_NULL_COLLATION)->GetUInt16Value();
        environment.m_useCompression = 0 != dataEngine->GetConnectionProperty(DSI::DSI_CONN_SHOULD_COMPRESS)->GetUInt16Value();
        return environment;
    }

    ETDistinctValueStore::ETDistinctValueStore(
        Support::SqlTypeMetadata* in_argument,
        std::uint64_t in_blockSize,
        std::uint32_t in_maxBlocks,
        const Environment& in_environment) :
        m_columns(std::make_unique<DSI::DSIResultSetColumns>()),
        m_cancelFlag(in_environment.m_cancelFlag)
    {
        KELVO_ASSERT(in_argument);
        // The column gets its own clone of the type, leaving the caller's metadata with the
        // caller.
        m_columns->AddColumn(std::make_unique<DSI::DSIResultSetColumn>(in_argument->Clone(), std::make_unique<DSI::DSIColumnMetadata>()));
        // Sorts by column 0, the only one. The table gets a raw pointer to m_columns, which
        // therefore has to be filled first.
        m_valuesTable = std::make_unique<ETSortedTemporaryTable>(
            in_environment.m_memoryContext, std::vector<SESortSpec>{{0, true}},
            std::make_unique<ETTemporaryTableInfo>(m_columns.get(), in_environment.m_memoryContext, in_environment.m_useCompression,
                                                   in_environment.m_memoryManager),
            nullptr, in_blockSize, in_maxBlocks, in_environment.m_cancelFlag, in_environment.m_provider, in_environment.m_nullCollation,
            in_environment.m_useCompression, in_environment.m_memoryManager);
        // AppendCell adds a row for each value, duplicates included; this mode drops the repeats
        // on reading, so 5, 3, 5 comes back as 3, 5.
        m_valuesTable->SetMoveMode(ET_MOVE_DISTINCT);
    }

    ETDistinctValueStore::~ETDistinctValueStore()
    {
        // The table reads its columns until it is gone.
        m_valuesTable.reset();
        m_columns.reset();
    }

    void ETDistinctValueStore::AppendCell()
    {
        KELVO_ASSERT(m_valuesTable);
        // A new row invalidates the order, so the next MoveToNext sorts again.
        m_isSorted = false;
        m_valuesTable->AppendRow();
        m_position = 1;
    }

    void ETDistinctValueStore::WriteData(Support::SqlData* in_value, std::int64_t)
    {
        // Writes are accepted only between an append and the next move or Clear. The unnamed
        // column argument is ignored because there is just column 0.
        if (1 != m_position)
        {
            SETHROW_INVALID_OPR("WriteData");
        }
        m_valuesTable->WriteData(0, in_value, nullptr);
    }

    bool ETDistinctValueStore::MoveToNext()
    {
        // Checked on every move, so a long aggregate loop can be cancelled between values; a null
        // flag turns the check off.
        if (nullptr != m_cancelFlag)
        {
            CheckAndThrowIfCanceled(*m_cancelFlag);
        }
        if (!m_isSorted)
        {
            m_valuesTable->Sort();
            m_isSorted = true;
        }
        // Set whatever the move yields, so callers must go by the return value to know whether
        // there is a value to retrieve.
        m_position = 0;
        return m_valuesTable->Move(DSI::DSI_DIR_NEXT, 0);
    }

    void ETDistinctValueStore::RetrieveValue(ETDataRequest& io_request)
    {
        if (0 != m_position)
        {
            SETHROW_INVALID_OPR("RetrieveValue");
        }
        m_valuesTable->RetrieveData(0, io_request.GetSqlData(), static_cast<std::int32_t>(io_request.GetOffset()),
                                    static_cast<std::int32_t>(io_request.GetMaxSize()));
    }

    void ETDistinctValueStore::Clear()
    {
        // Refuses WriteData and RetrieveValue until the next AppendCell or MoveToNext.
        m_position = -1;
        m_valuesTable->CloseCursor();
        m_isSorted = false;
    }

    bool ETDistinctValueStore::HasSpilled() const
    {
        // Goes by whether the table's swap manager has a swap device.
        return m_valuesTable->GetSwapManager().HasSwapDevice();
    }
}
