/*
 * Runs INSERT, INSERT of default values, searched DELETE, and UPDATE or upsert row by row against
 * an open table operand. Control goes from DoBeginExecution, which opens the table, through
 * DoExecuteCurrentParamSet for a parameter set, to DoEndExecution, which closes the table.
 * Coalescing decides where the batch lives: one batch spans the whole execution and its result
 * comes back from DoEndExecution, or each parameter set starts and finishes its own and returns
 * the result itself. Values travel through a data request per written column, built in the
 * constructors from the table's column metadata and reused for each row. Every row change is
 * closed by OnFinishRowUpdate, except a delete, which is a single DeleteRow call.
 */
#include "SQLEngine/Executor/ETree/Statement/ETDMLExecutors.h"

#include <limits>

#include "DSI/DSIDirection.h"
#include "DSI/DSIDriverSingleton.h"
#include "DSI/IColumn.h"
#include "SQLEngine/Common/SEInvalidArgumentException.h"
#include "SQLEngine/Common/SESqlErrorException.h"
#include "SQLEngine/Common/SEUtilities.h"
#include "SQLEngine/Executor/ETree/MemManager/ETMemoryManager.h"
#include "SQLEngine/Executor/ETree/Value/ETColumnRef.h"
#include "Support/Assertions.h"
#include "Support/TypedDataWrapper/SqlData.h"
#include "Support/TypedDataWrapper/SqlTypeMetadata.h"

namespace Kelvo::SQLEngine
{
    namespace
    {
        const ETMoveRequest NEXT_ROW{DSI::DSI_DIR_NEXT, 1};

        // Both the table and the source of an insert are opened this way, since rows are read with
        // NEXT_ROW alone. Going over the table again for another parameter set takes a Reset.
        ETRelationalExpr::Context ForwardOnly()
        {
            ETRelationalExpr::Context context;
            context.m_cursorType = static_cast<std::int32_t>(DSI_FORWARD_ONLY);
            return context;
        }

        /// Holds the statement's execution memory for one parameter set.
        class AllocationScope
        {
        public:
            // If Allocate throws, the object was not constructed and Deallocate does not run.
            explicit AllocationScope(ETMemoryManager& io_memManager) : m_memManager(io_memManager)
            {
                m_memManager.Allocate();
            }

            ~AllocationScope()
            {
                m_memManager.Deallocate();
            }

            // A copy would call Deallocate a second time for one Allocate.
            AllocationScope(const AllocationScope&) = delete;
            AllocationScope& operator=(const AllocationScope&) = delete;

        private:
            ETMemoryManager& m_memManager;
        };

        /// Closes an opened value list or set list when the scope ends.
        template <typename TList>
        class ListCloser
        {
        public:
            // Takes a list that is already open and does not open it. Null is accepted, because an
            // insert may have no column list.
            explicit ListCloser(TList* in_list) : m_list(in_list)
            {
            }

            ~ListCloser()
            {
                if (nullptr != m_list)
                {
                    m_list->Close();
                }
            }

            ListCloser(const ListCloser&) = delete;
            ListCloser& operator=(const ListCloser&) = delete;

        private:
            TList* m_list;
        };

        /// Closes an opened boolean expression when the scope ends.
        class ConditionCloser
        {
        public:
            // Opens the condition itself, unlike ListCloser. If Open throws, the destructor does
            // not run and Close is not called.
            explicit ConditionCloser(ETBooleanExpr& io_condition) : m_condition(io_condition)
            {
                m_condition.Open();
            }

            ~ConditionCloser()
            {
                m_condition.Close();
            }

            ConditionCloser(const ConditionCloser&) = delete;
            ConditionCloser& operator=(const ConditionCloser&) = delete;

        private:
            ETBooleanExpr& m_condition;
        };

        // A condition that is the literal TRUE node counts as no condition: it is neither opened
        // nor evaluated, and every row matches.
        bool HasCondition(const ETBooleanExpr& in_condition)
        {
            return ET_NT_BOOLEAN_TRUE != in_condition.GetNodeType();
        }
    }

    // Requested columns are zero-based table indexes and each must be below the table's column
    // count; with 3 columns, 2 passes and 3 is refused. Repeated indexes are not refused here.
    // Derived constructors must reach the table through m_tableOperand, as their own parameter has
    // been moved from by the time their bodies run.
    ETDMLExecutorBase::ETDMLExecutorBase(std::unique_ptr<ETTable> in_table, bool in_coalesce, std::vector<std::uint16_t> in_requestedColumns) :
        m_tableOperand(std::move(in_table)),
        m_coalesce(in_coalesce),
        m_requestedColumns(std::move(in_requestedColumns))
    {
        // Must come before the range check below, which dereferences the table.
        if (!m_tableOperand)
        {
            SETHROW_INVALID_ARG();
        }
        for (const std::uint16_t column : m_requestedColumns)
        {
            if (column >= m_tableOperand->GetColumnCount())
            {
                SETHROW_INVALID_ARG();
            }
        }
    }

    ETDMLExecutorBase::~ETDMLExecutorBase() = default;

    // Called once for the whole execution when coalescing, otherwise once for each parameter set.
    // in_expectedRows is -1 where the number is not known beforehand.
    void ETDMLExecutorBase::StartBatch(DSIExtDmlKind in_kind, std::int64_t in_expectedRows)
    {
        m_tableOperand->OnStartDMLBatch(in_kind, in_expectedRows, m_requestedColumns);
    }

    std::unique_ptr<DSI::IResult> ETDMLExecutorBase::FinishBatch()
    {
        std::unique_ptr<DSI::IResult> result;
        m_tableOperand->OnFinishDMLBatch(result);
        // The table must hand back a result exactly when columns were requested: a result nobody
        // asked for fails the assertion just as a missing one does.
        KELVO_ASSERT_MSG((nullptr == result) == m_requestedColumns.empty(), "result.IsNull() == m_requestedColumns.empty()");
        return result;
    }

    // When coalescing, the batch stays open for the next parameter set, so the set yields null and
    // any result arrives from EndTableAndBatch.
    std::unique_ptr<DSI::IResult> ETDMLExecutorBase::FinishSetBatch()
    {
        return m_coalesce ? nullptr : FinishBatch();
    }

    // Leaves nothing open on failure: if the batch cannot start, the table is closed again before
    // the exception goes on. Callers set m_isExecuting after this returns, so a failed begin
    // leaves that flag untouched. Without coalescing the batch arguments are not used here.
    void ETDMLExecutorBase::BeginTableAndBatch(DSIExtDmlKind in_kind, std::int64_t in_expectedRows)
    {
        m_tableOperand->Open(ForwardOnly());
        if (m_coalesce)
        {
            try
            {
                StartBatch(in_kind, in_expectedRows);
            }
            catch (...)
            {
                m_tableOperand->Close();
                throw;
            }
        }
    }

    std::unique_ptr<DSI::IResult> ETDMLExecutorBase::EndTableAndBatch()
    {
        // Declared first so that the table is closed last, after FinishBatch has produced the
        // result, and also when FinishBatch throws.
        ETRelationalExpr::Closer closer(*m_tableOperand);
        std::unique_ptr<DSI::IResult> result;
        if (m_isExecuting)
        {
            // Lowered before FinishBatch, so the flag is down even if finishing throws. When it
            // was not up, the table is closed without finishing a batch.
            m_isExecuting = false;
            if (m_coalesce)
            {
                result = FinishBatch();
            }
        }
        return result;
    }

    // The request carries the metadata of the table's column, not of the source, so a value is
    // asked for in the type it will be stored as. A LOB column is read in pieces of the driver's
    // chunk size; any other column, or a LOB when that size is zero or negative, gets -1 as its
    // maximum.
    std::unique_ptr<ETDataRequest> ETDMLExecutorBase::MakeRequest(std::uint16_t in_column) const
    {
        Support::SqlTypeMetadata* metadata = m_tableOperand->GetColumn(in_column)->GetMetadata();
        auto request = std::make_unique<ETDataRequest>(metadata, false);
        const std::int32_t chunkSize = DSI::DSIDriverSingleton::RETRIEVE_DATA_CHUNK_SIZE;
        request->SetMaxSize((metadata->IsLOBType() && (0 < chunkSize)) ? chunkSize : -1);
        return request;
    }

    // Moves one value from in_read to the table piece by piece until in_read reports no more.
    // Pieces of 4, 4 and 2 bytes are read and written at offsets 0, 4 and 8. A null counts as
    // length 0 but is still passed to WriteData, so the column is set to null rather than skipped.
    // The row and column numbers serve the truncation error alone. As a template defined in this
    // source file, it can be instantiated by code here but not by another source file that sees
    // just its declaration.
    template <typename TRead>
    void ETDMLExecutorBase::CopyValue(std::uint16_t in_column,
                                      ETDataRequest& io_request,
                                      TRead in_read,
                                      std::int32_t in_rowNumber,
                                      std::int32_t in_columnNumber)
    {
        ClearRequestValue(io_request);
        // The request is reused from row to row. A default flag left from the previous row would
        // otherwise turn this row's value into a default.
        io_request.SetDefault(false);
        std::uint64_t offset = 0;
        bool hasMore = true;
        while (hasMore)
        {
            io_request.SetOffset(static_cast<std::int64_t>(offset));
            hasMore = in_read(io_request);
            // Can be tested only after the read, since the read is what marks the value as a
            // default. The last argument of WriteData then asks for the column default, and no
            // further piece is read.
            if (io_request.IsDefault())
            {
                m_tableOperand->WriteData(in_column, nullptr, 0, true);
                return;
            }
            Support::SqlData* holder = io_request.GetSqlData();
            const std::uint32_t length = holder->IsNull() ? 0 : holder->GetLength();
            // The table takes 32-bit offsets: a value beyond them does not fit any column.
            const bool pastOffsets = (offset + length) > std::numeric_limits<std::uint32_t>::max();
            // The order matters: the cast to 32 bits is reached only when the sum fits, so it
            // loses nothing. At offset 4294967290 a piece of 5 ends at 4294967295 and is written,
            // while a piece of 6 raises the error without a write. The 64-bit sum cannot wrap,
            // because offset was held to 32 bits by the previous pass. A true return from
            // WriteData is reported as the same truncation.
            if (pastOffsets || m_tableOperand->WriteData(in_column, holder, static_cast<std::uint32_t>(offset), false))
            {
                SETHROW_SQL_ERROR(SESqlError(SE_ERR_RIGHT_DATA_TRUNCATION, in_rowNumber, in_columnNumber));
            }
            // A piece without bytes while more is announced would never end.
            KELVO_ASSERT_MSG(!hasMore || (0 != length), "a retrieval announcing more data delivered none");
            offset += length;
        }
    }

    // A null flag means the statement cannot be cancelled. Otherwise a raised flag leaves by
    // exception, so callers depend on their scope objects to close what is open.
    void ETDMLExecutorBase::CheckCancel() const
    {
        if (nullptr != m_cancelFlag)
        {
            CheckAndThrowIfCanceled(*m_cancelFlag);
        }
    }

    // Scans from the table's current position to its end and calls in_onRow while the table stands
    // on a matching row. It does not rewind, so callers Reset the table first.
    template <typename TOnRow>
    void ETDMLExecutorBase::ForEachMatchingRow(ETBooleanExpr& io_condition, bool in_hasCondition, TOnRow in_onRow)
    {
        // Held by pointer because the condition is opened only when there is one. It is closed on
        // each way out, whether by the end of the rows, a cancellation or an error in in_onRow.
        std::unique_ptr<ConditionCloser> condition;
        if (in_hasCondition)
        {
            condition = std::make_unique<ConditionCloser>(io_condition);
        }
        while (true)
        {
            // Tested before each move, so a long scan that matches nothing can still be stopped.
            CheckCancel();
            if (!m_tableOperand->Move(NEXT_ROW))
            {
                return;
            }
            // The result is compared with ET_TRUE rather than tested for not being false, so a
            // comparison with NULL that comes out unknown does not select the row.
            if (!in_hasCondition || (ET_TRUE == io_condition.Evaluate()))
            {
                in_onRow();
            }
        }
    }

    // Insert.

    ETDoInsert::ETDoInsert(std::unique_ptr<ETTable> in_table,
                           ETValueListPtr in_insertColumns,
                           std::unique_ptr<ETRelationalExpr> in_source,
                           std::unique_ptr<ETMemoryManager> in_memManager,
                           const std::atomic<bool>* in_cancelFlag,
                           bool in_coalesce,
                           std::vector<std::uint16_t> in_requestedColumns) :
        ETDMLExecutorBase(std::move(in_table), in_coalesce, std::move(in_requestedColumns)),
        m_insertColumns(std::move(in_insertColumns)),
        m_relExprOperand(std::move(in_source)),
        m_memManager(std::move(in_memManager))
    {
        // Must precede the code below, which asks the source for its column count.
        if (!m_relExprOperand || !m_memManager)
        {
            SETHROW_INVALID_ARG();
        }
        m_cancelFlag = in_cancelFlag;
        const std::uint16_t numTableColumns = m_tableOperand->GetColumnCount();
        m_dataRequests.resize(numTableColumns);
        // The 0 is a filler, not a mapping: an entry counts only where m_dataRequests holds a
        // request for the same column.
        m_sourceColumns.assign(numTableColumns, 0);
        std::vector<std::uint16_t> targets;
        // Builds the target columns in source order. A missing or empty column list means all
        // table columns in table order.
        if (m_insertColumns && !m_insertColumns->IsEmpty())
        {
            KELVO_ASSERT_MSG(m_insertColumns->GetChildCount() <= numTableColumns, "m_insertColumns->GetChildCount() <= numTableColumns");
            for (std::size_t k = 0; k < m_insertColumns->GetChildCount(); ++k)
            {
                auto* value = static_cast<ETValueExpr*>(m_insertColumns->GetChild(k));
                ETColumnRef* columnRef = value->GetAsColumnRef();
                if ((nullptr == columnRef) || (columnRef->GetColumnIndex() >= numTableColumns))
                {
                    SETHROW_INVALID_ARG();
                }
                targets.push_back(columnRef->GetColumnIndex());
            }
        }
        else
        {
            for (std::uint16_t column = 0; column < numTableColumns; ++column)
            {
                targets.push_back(column);
            }
        }
        // The source may have more columns than there are targets, and the extra ones are not
        // read. Fewer is an error, as some target would have no value.
        if (targets.size() > m_relExprOperand->GetColumnCount())
        {
            SETHROW_INVALID_ARG();
        }
        // Turns the target list around so that Insert can go through the table's columns in order.
        // With three table columns and the list (column 2, column 0), m_sourceColumns[2] is 0 and
        // m_sourceColumns[0] is 1. Column 1 keeps a null request and is written as a default.
        for (std::size_t k = 0; k < targets.size(); ++k)
        {
            const std::uint16_t column = targets[k];
            if (m_dataRequests[column])
            {
                // A column named twice.
                SETHROW_INVALID_ARG();
            }
            m_dataRequests[column] = MakeRequest(column);
            m_sourceColumns[column] = static_cast<std::uint16_t>(k);
        }
    }

    ETDoInsert::~ETDoInsert() = default;

    // Estimates the rows for the batch from the source's own count, which is asked for before the
    // source is opened. Three rows for 4 parameter sets give 12. The answer is -1 when the source
    // cannot tell its count, or when that count or the product exceeds 32 bits: 3000000000 rows
    // for 2 sets give -1.
    std::int64_t ETDoInsert::ExpectedRows(std::uint32_t in_numParamSets) const
    {
        std::uint64_t sourceRows = 0;
        if (!m_relExprOperand->GetRowCount(sourceRows) || (sourceRows > std::numeric_limits<std::uint32_t>::max()))
        {
            return -1;
        }
        // Cannot wrap: both factors fit in 32 bits by now, so the product fits in 64.
        const std::uint64_t product = sourceRows * in_numParamSets;
        return (product > std::numeric_limits<std::uint32_t>::max()) ? -1 : static_cast<std::int64_t>(product);
    }

    // Opens the column list before the table and closes it again if the table or batch fails, so a
    // failed begin leaves neither open.
    void ETDoInsert::DoBeginExecution(std::uint32_t in_numParamSets)
    {
        if (m_insertColumns)
        {
            m_insertColumns->Open();
        }
        try
        {
            BeginTableAndBatch(DSIEXT_DML_INSERT, ExpectedRows(in_numParamSets));
        }
        catch (...)
        {
            if (m_insertColumns)
            {
                m_insertColumns->Close();
            }
            throw;
        }
        m_isExecuting = true;
    }

    std::unique_ptr<DSI::IResult> ETDoInsert::DoExecuteCurrentParamSet()
    {
        // Allocated before the source is opened and, being the first local, released last, after
        // the source is closed and the batch finished.
        AllocationScope allocation(*m_memManager);
        if (!m_coalesce)
        {
            // One parameter set alone is announced here, whereas a coalesced batch announces all
            // of them at once in DoBeginExecution.
            StartBatch(DSIEXT_DML_INSERT, ExpectedRows(1));
        }
        m_relExprOperand->Open(ForwardOnly());
        {
            // The inner block closes the source before FinishSetBatch runs, and also when Insert
            // throws.
            ETRelationalExpr::Closer closer(*m_relExprOperand);
            Insert();
        }
        return FinishSetBatch();
    }

    // Needs an open source and an open table with a started batch. Each source row becomes
    // AppendRow, one write for each table column, then OnFinishRowUpdate. The count is raised
    // after that last call, so a row that fails on the way is not counted.
    void ETDoInsert::Insert()
    {
        KELVO_ASSERT_MSG(m_relExprOperand->IsOpen(), "m_relExprOperand->IsOpen()");
        KELVO_ASSERT_MSG(m_dataRequests.size() == m_tableOperand->GetColumnCount(), "m_dataRequests.size() == m_tableOperand->GetColumnCount()");
        // The count belongs to the current parameter set and does not add up over several.
        m_rowCount = 0;
        while (true)
        {
            CheckCancel();
            if (!m_relExprOperand->Move(NEXT_ROW))
            {
                return;
            }
            m_tableOperand->AppendRow();
            for (std::uint16_t column = 0; column < m_dataRequests.size(); ++column)
            {
                ETDataRequest* request = m_dataRequests[column].get();
                // A column the statement did not name: the table is told to store its default.
                if (nullptr == request)
                {
                    m_tableOperand->WriteData(column, nullptr, 0, true);
                    continue;
                }
                const std::uint16_t sourceColumn = m_sourceColumns[column];
                // An error names the source column counted from 1, not the table column. If table
                // column 2 is fed by source column 0, a truncation is reported for column 1.
                CopyValue(column, *request,
                          [this, sourceColumn](ETDataRequest& io_request) { return m_relExprOperand->RetrieveData(sourceColumn, io_request); },
                          NO_ROW_NUMBER, sourceColumn + 1);
            }
            m_tableOperand->OnFinishRowUpdate();
            ++m_rowCount;
        }
    }

    std::unique_ptr<DSI::IResult> ETDoInsert::DoEndExecution()
    {
        KELVO_ASSERT_MSG(m_tableOperand->IsOpen(), "in_relationalExpr.IsOpen()");
        // Outlives the call below, so the list is closed after the table, the reverse of the
        // opening order. Without a column list it does nothing.
        ListCloser<ETValueList> listCloser(m_insertColumns.get());
        return EndTableAndBatch();
    }

    std::size_t ETDoInsert::GetChildCount() const
    {
        return m_insertColumns ? 3 : 2;
    }

    // Index 2 exists only with a column list, in step with GetChildCount. Without one it falls
    // through to the invalid argument error.
    ETNode* ETDoInsert::GetChild(std::size_t in_index) const
    {
        switch (in_index)
        {
            case 0:
                return m_tableOperand.get();
            case 1:
                return m_relExprOperand.get();
            case 2:
                if (m_insertColumns)
                {
                    return m_insertColumns.get();
                }
                break;
            default:
                break;
        }
        SETHROW_INVALID_ARG();
    }

    // Insert defaults.

    ETDoInsertDefaults::ETDoInsertDefaults(std::unique_ptr<ETTable> in_table, bool in_coalesce, std::vector<std::uint16_t> in_requestedColumns) :
        ETDMLExecutorBase(std::move(in_table), in_coalesce, std::move(in_requestedColumns))
    {
    }

    ETDoInsertDefaults::~ETDoInsertDefaults() = default;

    void ETDoInsertDefaults::DoBeginExecution(std::uint32_t in_numParamSets)
    {
        // Each parameter set adds exactly one row, so the expected row count is the number of
        // sets.
        BeginTableAndBatch(DSIEXT_DML_INSERT, in_numParamSets);
        m_isExecuting = true;
    }

    // Appends one row and asks for the default in every column. A default the table reports as
    // truncated raises an error with the column counted from 1, before the row is finished.
    std::unique_ptr<DSI::IResult> ETDoInsertDefaults::DoExecuteCurrentParamSet()
    {
        if (!m_coalesce)
        {
            StartBatch(DSIEXT_DML_INSERT, 1);
        }
        m_tableOperand->AppendRow();
        for (std::uint16_t column = 0; column < m_tableOperand->GetColumnCount(); ++column)
        {
            if (m_tableOperand->WriteData(column, nullptr, 0, true))
            {
                SETHROW_SQL_ERROR(SESqlError(SE_ERR_RIGHT_DATA_TRUNCATION, NO_ROW_NUMBER, column + 1));
            }
        }
        m_tableOperand->OnFinishRowUpdate();
        m_rowCount = 1;
        return FinishSetBatch();
    }

    std::unique_ptr<DSI::IResult> ETDoInsertDefaults::DoEndExecution()
    {
        KELVO_ASSERT_MSG(m_tableOperand->IsOpen(), "in_relationalExpr.IsOpen()");
        return EndTableAndBatch();
    }

    ETNode* ETDoInsertDefaults::GetChild(std::size_t in_index) const
    {
        if (0 != in_index)
        {
            SETHROW_INVALID_ARG();
        }
        return m_tableOperand.get();
    }

    // Delete.

    ETDoSearchedDelete::ETDoSearchedDelete(std::unique_ptr<ETTable> in_table,
                                           ETBooleanExprPtr in_condition,
                                           std::unique_ptr<ETMemoryManager> in_memManager,
                                           const std::atomic<bool>* in_cancelFlag,
                                           bool in_coalesce,
                                           std::vector<std::uint16_t> in_requestedColumns) :
        ETDMLExecutorBase(std::move(in_table), in_coalesce, std::move(in_requestedColumns)),
        m_condition(std::move(in_condition)),
        m_memManager(std::move(in_memManager)),
        m_hasCondition(false)
    {
        if (!m_condition || !m_memManager)
        {
            SETHROW_INVALID_ARG();
        }
        m_cancelFlag = in_cancelFlag;
        // Set here rather than in the initializer list because HasCondition dereferences the
        // condition, which must first pass the null check.
        m_hasCondition = HasCondition(*m_condition);
    }

    ETDoSearchedDelete::~ETDoSearchedDelete() = default;

    void ETDoSearchedDelete::DoBeginExecution(std::uint32_t /*in_numParamSets*/)
    {
        // How many rows match is known only after the scan, hence -1.
        BeginTableAndBatch(DSIEXT_DML_SEARCHED_DELETE, -1);
        m_isExecuting = true;
    }

    std::unique_ptr<DSI::IResult> ETDoSearchedDelete::DoExecuteCurrentParamSet()
    {
        // The table stays open across parameter sets and the previous scan ran to its end. Without
        // the reset, the second set would find no rows left.
        m_tableOperand->Reset();
        AllocationScope allocation(*m_memManager);
        if (!m_coalesce)
        {
            StartBatch(DSIEXT_DML_SEARCHED_DELETE, -1);
        }
        m_rowCount = 0;
        // DeleteRow acts on the row the scan stands on, so it must run inside the callback, before
        // the next move.
        ForEachMatchingRow(*m_condition, m_hasCondition, [this]() {
            m_tableOperand->DeleteRow();
            ++m_rowCount;
        });
        return FinishSetBatch();
    }

    std::unique_ptr<DSI::IResult> ETDoSearchedDelete::DoEndExecution()
    {
        KELVO_ASSERT_MSG(m_tableOperand->IsOpen(), "in_relationalExpr.IsOpen()");
        return EndTableAndBatch();
    }

    ETNode* ETDoSearchedDelete::GetChild(std::size_t in_index) const
    {
        switch (in_index)
        {
            case 0:
                return m_tableOperand.get();
            case 1:
                return m_condition.get();
            default:
                SETHROW_INVALID_ARG();
        }
    }

    // Update and upsert.

    ETDoSearchedUpdate::ETDoSearchedUpdate(std::unique_ptr<ETTable> in_table,
                                           std::unique_ptr<ETSetClauseList> in_setClauses,
                                           ETBooleanExprPtr in_condition,
                                           std::unique_ptr<ETMemoryManager> in_memManager,
                                           const std::atomic<bool>* in_cancelFlag,
                                           bool in_isUpsert,
                                           bool in_coalesce,
                                           std::vector<std::uint16_t> in_requestedColumns) :
        ETDMLExecutorBase(std::move(in_table), in_coalesce, std::move(in_requestedColumns)),
        m_setClauses(std::move(in_setClauses)),
        m_condition(std::move(in_condition)),
        m_memManager(std::move(in_memManager)),
        m_hasCondition(false),
        m_isUpsert(in_isUpsert)
    {
        if (!m_setClauses || !m_condition || !m_memManager)
        {
            SETHROW_INVALID_ARG();
        }
        m_cancelFlag = in_cancelFlag;
        m_hasCondition = HasCondition(*m_condition);
        const std::uint16_t colCount = m_tableOperand->GetColumnCount();
        KELVO_ASSERT_MSG(0 != colCount, "colCount");
        m_dataRequests.resize(colCount);
        // Clauses are indexed by position and requests by table column. The request slot doubles
        // as the mark that a column is already assigned, which is how a repeated column is caught.
        for (std::size_t i = 0; i < m_setClauses->GetChildCount(); ++i)
        {
            const std::uint16_t column = m_setClauses->GetClause(i)->GetColumn();
            if ((column >= colCount) || m_dataRequests[column])
            {
                // A column outside the table, or assigned twice.
                SETHROW_INVALID_ARG();
            }
            m_dataRequests[column] = MakeRequest(column);
        }
        // Gathers the columns without a SET clause. With four columns and assignments to 1 and 3,
        // these are 0 and 2. They matter when an upsert appends a row; an update of an existing
        // row does not write them.
        for (std::uint16_t column = 0; column < colCount; ++column)
        {
            if (!m_dataRequests[column])
            {
                m_defaultColumns.push_back(column);
            }
        }
    }

    ETDoSearchedUpdate::~ETDoSearchedUpdate() = default;

    void ETDoSearchedUpdate::DoBeginExecution(std::uint32_t /*in_numParamSets*/)
    {
        BeginTableAndBatch(Kind(), -1);
        m_isExecuting = true;
    }

    // Writes the assigned columns of whichever row is current, one being updated or one just
    // appended by an upsert. The caller opens the set clauses and brackets the row. Errors give
    // the position of the clause counted from 1, so a truncation in the second assignment reports
    // 2 whatever table column it targets.
    void ETDoSearchedUpdate::UpdateCurrentRow()
    {
        for (std::size_t i = 0; i < m_setClauses->GetChildCount(); ++i)
        {
            ETSetClause* clause = m_setClauses->GetClause(i);
            const std::uint16_t column = clause->GetColumn();
            CopyValue(column, *m_dataRequests[column],
                      [clause](ETDataRequest& io_request) { return clause->RetrieveData(io_request); },
                      ROW_NUMBER_UNKNOWN, static_cast<std::int32_t>(i + 1));
        }
    }

    std::unique_ptr<DSI::IResult> ETDoSearchedUpdate::DoExecuteCurrentParamSet()
    {
        m_rowCount = 0;
        m_tableOperand->Reset();
        AllocationScope allocation(*m_memManager);
        if (!m_coalesce)
        {
            StartBatch(Kind(), -1);
        }
        // Opened before the closer is made, so a failing Open is not followed by Close. The
        // clauses stay open for the upsert's insert too, as it evaluates the same assignments.
        m_setClauses->Open();
        {
            ListCloser<ETSetClauseList> clausesCloser(m_setClauses.get());
            ForEachMatchingRow(*m_condition, m_hasCondition, [this]() {
                m_tableOperand->OnStartRowUpdate();
                UpdateCurrentRow();
                m_tableOperand->OnFinishRowUpdate();
                ++m_rowCount;
            });
            // Decided after the full scan, when no row of this parameter set matched, which
            // includes an empty table. With no condition, an upsert therefore appends only to an
            // empty table. The appended row makes the count 1.
            if (m_isUpsert && (0 == m_rowCount))
            {
                m_tableOperand->AppendRow();
                UpdateCurrentRow();
                // Completes the appended row, so every column gets either an assignment or a
                // default. Here the error carries the table column counted from 1, not a clause
                // position.
                for (const std::uint16_t column : m_defaultColumns)
                {
                    if (m_tableOperand->WriteData(column, nullptr, 0, true))
                    {
                        SETHROW_SQL_ERROR(SESqlError(SE_ERR_RIGHT_DATA_TRUNCATION, ROW_NUMBER_UNKNOWN, column + 1));
                    }
                }
                m_tableOperand->OnFinishRowUpdate();
                ++m_rowCount;
            }
        }
        return FinishSetBatch();
    }

    std::unique_ptr<DSI::IResult> ETDoSearchedUpdate::DoEndExecution()
    {
        KELVO_ASSERT_MSG(m_tableOperand->IsOpen(), "in_relationalExpr.IsOpen()");
        return EndTableAndBatch();
    }

    ETNode* ETDoSearchedUpdate::GetChild(std::size_t in_index) const
    {
        switch (in_index)
        {
            case 0:
                return m_tableOperand.get();
            case 1:
                return m_setClauses.get();
            case 2:
                return m_condition.get();
            default:
                SETHROW_INVALID_ARG();
        }
    }
}
