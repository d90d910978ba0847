#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "DSI/IResult.h"
#include "SQLEngine/Common/ETDataRequest.h"
#include "SQLEngine/Executor/ETree/Boolean/ETBooleanExpr.h"
#include "SQLEngine/Executor/ETree/Relational/ETTable.h"
#include "SQLEngine/Executor/ETree/Statement/ETSetClause.h"
#include "SQLEngine/Executor/ETree/Value/ETValueList.h"

namespace Kelvo::SQLEngine
{
    class ETMemoryManager;

    /// Row numbers of a truncation error: none, or not known.
    inline constexpr std::int32_t NO_ROW_NUMBER = -1;
    inline constexpr std::int32_t ROW_NUMBER_UNKNOWN = -2;

    /// What the four executors share: the target table, whether one DML batch spans all
    /// parameter sets (coalesced) or each set has its own, and the columns whose changed values
    /// the statement wants back (empty for a row count only).
    ///
    /// UPDATE and DELETE write through the cursor they scan; the data-engine table keeps rows
    /// appended or changed in a batch out of that cursor's reach (DSIExtResultSet), so no row
    /// is changed twice.
    class ETDMLExecutorBase
    {
    public:
        ETDMLExecutorBase(const ETDMLExecutorBase&) = delete;
        ETDMLExecutorBase& operator=(const ETDMLExecutorBase&) = delete;

        /// The rows the last parameter set wrote.
        std::uint64_t GetRowCount() const
        {
            return m_rowCount;
        }

        const std::vector<std::uint16_t>& GetRequestedColumns() const
        {
            return m_requestedColumns;
        }

        ETTable& GetTable() const
        {
            return *m_tableOperand;
        }

    protected:
        /// A null table, or a requested column at or above its column count, raises
        /// SEInvalidArgumentException.
        ETDMLExecutorBase(std::unique_ptr<ETTable> in_table, bool in_coalesce, std::vector<std::uint16_t> in_requestedColumns);
        ~ETDMLExecutorBase();

        /// Opens the table and, when coalescing, starts the batch (the table is closed
        /// again when that fails).
        void BeginTableAndBatch(DSIExtDmlKind in_kind, std::int64_t in_expectedRows);
        void StartBatch(DSIExtDmlKind in_kind, std::int64_t in_expectedRows);
        /// The batch's result; one exactly when columns were requested.
        std::unique_ptr<DSI::IResult> FinishBatch();
        /// The per-set batch's result, or null when coalescing.
        std::unique_ptr<DSI::IResult> FinishSetBatch();
        /// Ends the execution: the coalesced batch's result, the table closed.
        std::unique_ptr<DSI::IResult> EndTableAndBatch();

        /// A request of the table column's type; long data moves in chunks of the driver's
        /// retrieval size when that is set.
        std::unique_ptr<ETDataRequest> MakeRequest(std::uint16_t in_column) const;

        /// Copies one value piece by piece from the reader into the column of the current
        /// row; a DEFAULT marks the column for its default. A value the column cuts raises
        /// right truncation with the row and column numbers given.
        template <typename TRead>
        void CopyValue(std::uint16_t in_column, ETDataRequest& io_request, TRead in_read, std::int32_t in_rowNumber, std::int32_t in_columnNumber);

        /// The cancel error when the flag is set.
        void CheckCancel() const;

        /// Scans the table from its first row and calls in_onRow for every row whose condition
        /// is true (every row without one), polling the cancel flag before each row.
        template <typename TOnRow>
        void ForEachMatchingRow(ETBooleanExpr& io_condition, bool in_hasCondition, TOnRow in_onRow);

        std::unique_ptr<ETTable> m_tableOperand;
        const bool m_coalesce;
        std::vector<std::uint16_t> m_requestedColumns;
        std::uint64_t m_rowCount = 0;
        bool m_isExecuting = false;
        const std::atomic<bool>* m_cancelFlag = nullptr;
    };

    /// INSERT: the rows of a source (a VALUES constructor or a query) into the table. Table
    /// columns the insert does not name get their default.
    class ETDoInsert : public ETDMLExecutorBase
    {
    public:
        /// The column list (null: every column in table order) holds column references to
        /// the target columns in insert order. A null source or memory manager raises
        /// SEInvalidArgumentException. The cancel flag (may be null) stays the caller's.
        ETDoInsert(std::unique_ptr<ETTable> in_table,
                   ETValueListPtr in_insertColumns,
                   std::unique_ptr<ETRelationalExpr> in_source,
                   std::unique_ptr<ETMemoryManager> in_memManager,
                   const std::atomic<bool>* in_cancelFlag,
                   bool in_coalesce,
                   std::vector<std::uint16_t> in_requestedColumns);
        ~ETDoInsert();

        void DoBeginExecution(std::uint32_t in_numParamSets);
        std::unique_ptr<DSI::IResult> DoExecuteCurrentParamSet();
        std::unique_ptr<DSI::IResult> DoEndExecution();

        /// 0 the table, 1 the source, 2 the column list when there is one; others raise
        /// SEInvalidArgumentException.
        std::size_t GetChildCount() const;
        ETNode* GetChild(std::size_t in_index) const;

    private:
        /// The rows the batch expects: source rows times sets; -1 when not known or past
        /// 32 bits.
        std::int64_t ExpectedRows(std::uint32_t in_numParamSets) const;
        void Insert();

        ETValueListPtr m_insertColumns;
        std::unique_ptr<ETRelationalExpr> m_relExprOperand;
        std::unique_ptr<ETMemoryManager> m_memManager;
        /// Per table column: the request of the source column it reads (null: default).
        std::vector<std::unique_ptr<ETDataRequest>> m_dataRequests;
        std::vector<std::uint16_t> m_sourceColumns;
    };

    /// INSERT DEFAULT VALUES: one row of defaults per parameter set.
    class ETDoInsertDefaults : public ETDMLExecutorBase
    {
    public:
        ETDoInsertDefaults(std::unique_ptr<ETTable> in_table, bool in_coalesce, std::vector<std::uint16_t> in_requestedColumns);
        ~ETDoInsertDefaults();

        void DoBeginExecution(std::uint32_t in_numParamSets);
        std::unique_ptr<DSI::IResult> DoExecuteCurrentParamSet();
        std::unique_ptr<DSI::IResult> DoEndExecution();

        std::size_t GetChildCount() const
        {
            return 1;
        }

        ETNode* GetChild(std::size_t in_index) const;
    };

    /// DELETE: every row of the table whose condition is true (ETBooleanTrue: every row).
    class ETDoSearchedDelete : public ETDMLExecutorBase
    {
    public:
        /// A null condition or memory manager raises SEInvalidArgumentException.
        ETDoSearchedDelete(std::unique_ptr<ETTable> in_table,
                           ETBooleanExprPtr in_condition,
                           std::unique_ptr<ETMemoryManager> in_memManager,
                           const std::atomic<bool>* in_cancelFlag,
                           bool in_coalesce,
                           std::vector<std::uint16_t> in_requestedColumns);
        ~ETDoSearchedDelete();

        void DoBeginExecution(std::uint32_t in_numParamSets);
        std::unique_ptr<DSI::IResult> DoExecuteCurrentParamSet();
        std::unique_ptr<DSI::IResult> DoEndExecution();

        std::size_t GetChildCount() const
        {
            return 2;
        }

        ETNode* GetChild(std::size_t in_index) const;

    private:
        ETBooleanExprPtr m_condition;
        std::unique_ptr<ETMemoryManager> m_memManager;
        bool m_hasCondition;
    };

    /// UPDATE (and UPSERT): the SET values into every row whose condition is true; an upsert
    /// that matches no row appends one with the SET values and defaults elsewhere.
    class ETDoSearchedUpdate : public ETDMLExecutorBase
    {
    public:
        /// A null set list, condition or memory manager raises SEInvalidArgumentException.
        ETDoSearchedUpdate(std::unique_ptr<ETTable> in_table,
                           std::unique_ptr<ETSetClauseList> in_setClauses,
                           ETBooleanExprPtr in_condition,
                           std::unique_ptr<ETMemoryManager> in_memManager,
                           const std::atomic<bool>* in_cancelFlag,
                           bool in_isUpsert,
                           bool in_coalesce,
                           std::vector<std::uint16_t> in_requestedColumns);
        ~ETDoSearchedUpdate();

        void DoBeginExecution(std::uint32_t in_numParamSets);
        std::unique_ptr<DSI::IResult> DoExecuteCurrentParamSet();
        std::unique_ptr<DSI::IResult> DoEndExecution();

        std::size_t GetChildCount() const
        {
            return 3;
        }

        ETNode* GetChild(std::size_t in_index) const;

    private:
        DSIExtDmlKind Kind() const
        {
            return m_isUpsert ? DSIEXT_DML_SEARCHED_UPSERT : DSIEXT_DML_SEARCHED_UPDATE;
        }

        void UpdateCurrentRow();

        std::unique_ptr<ETSetClauseList> m_setClauses;
        ETBooleanExprPtr m_condition;
        std::unique_ptr<ETMemoryManager> m_memManager;
        bool m_hasCondition;
        bool m_isUpsert;
        /// Per table column: the request of the clause that assigns it (null: none).
        std::vector<std::unique_ptr<ETDataRequest>> m_dataRequests;
        /// The columns no clause assigns, ascending.
        std::vector<std::uint16_t> m_defaultColumns;
    };
}
