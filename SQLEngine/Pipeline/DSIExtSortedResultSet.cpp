#include "SQLEngine/Pipeline/DSIExtSortedResultSet.h"

#include <sql.h>
#include <sqlext.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>

#include "DSI/DSIDirection.h"
#include "DSI/DSIException.h"
#include "DSI/DSITypeUtilities.h"
#include "DSI/IColumn.h"
#include "DSI/IColumns.h"
#include "DSI/IConnection.h"
#include "DSI/IStatement.h"
#include "SQLEngine/DSIExt/DSIExtCustomBehaviorProvider.h"
#include "SQLEngine/DSIExt/DSIExtDataEngineContext.h"
#include "SQLEngine/DSIExt/DSIExtResultSet.h"
#include "SQLEngine/DSIExt/DSIExtSortKeyGetterFactory.h"
#include "SQLEngine/Common/SEInvalidArgumentException.h"
#include "SQLEngine/Common/SEUtilities.h"
#include "SQLEngine/Executor/TemporaryTable/ETSortedTemporaryTable.h"
#include "Support/Assertions.h"
#include "Support/TypedDataWrapper/ISortKeyGetter.h"
#include "Support/TypedDataWrapper/SqlData.h"
#include "Support/TypedDataWrapper/SqlDataFactory.h"
#include "Support/TypedDataWrapper/SqlTypeMetadata.h"
#include "Support/MessageKeys.h"

namespace Kelvo::SQLEngine
{
    using Support::kelvo_wstring;

    namespace
    {
        constexpr std::uint64_t METADATA_BLOCK_SIZE = 1048576;
        constexpr std::uint32_t METADATA_BLOCK_COUNT = 8;
    }

    DSIExtSortedResultSet::DSIExtSortedResultSet(
        DSI::IStatement* in_statement,
        const Support::SharedPtr<DSIExtDataEngineContext>& in_context,
        std::unique_ptr<DSI::IResult> in_source,
        std::vector<DSIExtSortSpec> in_sortSpecs,
        DSIExtCustomBehaviorProvider* in_provider,
        std::uint32_t in_nullCollation,
        bool in_compress) :
        m_statement(in_statement),
        m_context(in_context),
        m_source(std::move(in_source)),
        m_sortSpecs(std::move(in_sortSpecs)),
        m_provider(in_provider)
    {
        if (!m_source)
        {
            SETHROW_INVALID_ARG();
        }
        if (nullptr == m_provider)
        {
            SETHROW_INVALID_ARG();
        }
        KELVO_ASSERT(m_statement);
        InitializeData(in_compress, in_nullCollation);
    }

    DSIExtSortedResultSet::~DSIExtSortedResultSet() = default;

    std::uint64_t DSIExtSortedResultSet::BulkFetch(const DSI::BulkFetchRequest&)
    {
        KELVO_THROW(DSI::DSIException(Support::DIAG_GENERAL_ERROR, kelvo_wstring(Support::MessageKeys::FuncNotSupported)));
    }

    void DSIExtSortedResultSet::CloseCursor()
    {
        // Back before the first row; the sorted rows stay for a new pass.
        m_isStarted = false;
        m_hasRow = false;
        m_table->ResetPosition();
        m_table->SetMoveMode(ET_MOVE_FORWARD_ONLY);
    }

    void DSIExtSortedResultSet::SetDataNeeded(std::uint16_t in_column, bool in_dataNeeded)
    {
        if (in_column >= m_dataNeeded.size())
        {
            m_dataNeeded.resize(static_cast<std::size_t>(in_column) + 1, 0);
        }
        m_dataNeeded[in_column] = in_dataNeeded ? 1 : 0;
    }

    bool DSIExtSortedResultSet::GetDataNeeded(std::uint16_t in_column)
    {
        return (in_column < m_dataNeeded.size()) && (0 != m_dataNeeded[in_column]);
    }

    bool DSIExtSortedResultSet::RetrieveData(
        std::uint16_t in_column,
        Support::SqlData* io_data,
        std::int32_t in_offset,
        std::int32_t in_maxSize)
    {
        KELVO_ASSERT(m_isStarted && m_hasRow);
        KELVO_ASSERT(in_column < m_holders.size());
        Support::SqlData& holder = *m_holders[in_column];
        if (!holder.GetMetadata()->IsAnyCharacterType())
        {
            return m_table->RetrieveData(in_column, io_data, in_offset, in_maxSize);
        }
        m_table->RetrieveData(in_column, &holder, std::int32_t{0}, DSI::DSITypeUtilities::RETRIEVE_ALL_DATA);
        if (holder.IsNull())
        {
            io_data->SetNull(true);
            return false;
        }
        // The caller's holder may use another encoding than the column's.
        return DSI::DSITypeUtilities::OutputWVarCharStringData(kelvo_wstring(&holder), io_data, in_offset, in_maxSize);
    }

    void DSIExtSortedResultSet::MarkCell(const void*)
    {
    }

    DSI::ResultType DSIExtSortedResultSet::GetResultType()
    {
        return DSI::RESULT_SET;
    }

    bool DSIExtSortedResultSet::HasRowCount()
    {
        return false;
    }

    DSI::IColumns* DSIExtSortedResultSet::GetSelectColumns()
    {
        return m_source->GetSelectColumns();
    }

    bool DSIExtSortedResultSet::IsBulkFetchSupported(const DSI::BulkFetchRequest&)
    {
        return false;
    }

    void DSIExtSortedResultSet::SetCursorType(std::uint32_t in_cursorType)
    {
        if (DSI_FORWARD_ONLY != in_cursorType)
        {
            KELVO_THROW(DSI::DSIException(
                Support::DIAG_GENERAL_ERROR, kelvo_wstring(Support::MessageKeys::CursorTypeNotSupported), {kelvo_wstring(std::to_string(in_cursorType))}));
        }
    }

    void DSIExtSortedResultSet::SetFetchRowsetSize(std::uint64_t)
    {
    }

    bool DSIExtSortedResultSet::Move(std::int32_t in_direction, std::int64_t)
    {
        const SELocalCallDeadline deadline(m_context->GetWaitTimeout());
        if (!m_isStarted)
        {
            // The first move goes to the first row whatever it names.
            m_isStarted = true;
            m_hasRow = m_table->Move(DSI::DSI_DIR_NEXT, 0);
            return m_hasRow;
        }
        if (DSI::DSI_DIR_NEXT != in_direction)
        {
            KELVO_THROW(DSI::DSIException(
                kelvo_wstring(Support::MessageKeys::ResultSetTraverseDirNotSupported), {kelvo_wstring(std::to_string(in_direction))}));
        }
        m_hasRow = m_hasRow && m_table->Move(DSI::DSI_DIR_NEXT, 0);
        return m_hasRow;
    }

    void DSIExtSortedResultSet::InitializeData(bool in_compress, std::uint32_t in_nullCollation)
    {
        DSI::IColumns* columns = m_source->GetSelectColumns();
        KELVO_ASSERT(columns);
        const std::uint16_t columnCount = columns->GetColumnCount();
        Support::SqlDataFactory* dataFactory = m_statement->GetParentConnection()->GetSqlDataFactory();
        // The statement's own cancel flag: a cancel during the copy or the sort is seen.
        const std::atomic<bool>& isCanceled = m_context->GetCancelFlag();

        std::vector<SESortSpec> sortSpecs;
        for (const DSIExtSortSpec& spec : m_sortSpecs)
        {
            KELVO_ASSERT(spec.m_column < columnCount);
            sortSpecs.push_back(SESortSpec{spec.m_column, spec.m_ascending});
        }
        m_table = std::make_unique<ETSortedTemporaryTable>(m_context.Get(), sortSpecs, std::make_unique<ETTemporaryTableInfo>(columns, m_context.Get(), in_compress),
                                                           nullptr, METADATA_BLOCK_SIZE, METADATA_BLOCK_COUNT, &isCanceled, m_provider,
                                                           in_nullCollation, in_compress);

        std::vector<std::unique_ptr<Support::SqlData>>& holders = m_holders;
        holders.clear();
        for (std::uint16_t column = 0; column < columnCount; ++column)
        {
            holders.push_back(dataFactory->CreateNewSqlData(columns->GetColumn(column)->GetMetadata()));
            m_source->SetDataNeeded(column, true);
        }
        while (m_source->Move(DSI::DSI_DIR_NEXT, 1))
        {
            CheckAndThrowIfCanceled(isCanceled);
            m_table->AppendRow();
            for (std::uint16_t column = 0; column < columnCount; ++column)
            {
                Support::SqlData& holder = *holders[column];
                m_source->RetrieveData(column, &holder, std::int32_t{0}, DSI::DSITypeUtilities::RETRIEVE_ALL_DATA);
                m_table->WriteData(column, &holder, nullptr);
            }
        }
        m_source->CloseCursor();
        m_table->Sort();
        m_table->SetMoveMode(ET_MOVE_FORWARD_ONLY);
    }

    std::unique_ptr<DSI::IResult> CreateSortedMetadataResult(
        DSI::IStatement* in_statement,
        const Support::SharedPtr<DSIExtDataEngineContext>& in_context,
        std::unique_ptr<DSI::IResult> in_filteredResult,
        std::vector<DSIExtSortSpec> in_sortSpecs,
        DSIExtCustomBehaviorProvider* in_provider,
        std::uint32_t in_nullCollation,
        bool in_compress)
    {
        return std::make_unique<DSIExtSortedResultSet>(
            in_statement, in_context, std::move(in_filteredResult), std::move(in_sortSpecs), in_provider, in_nullCollation, in_compress);
    }
}
