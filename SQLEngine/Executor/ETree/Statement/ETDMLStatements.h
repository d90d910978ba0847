/*
 * Puts the DML executors behind the engine's statement interfaces. Two templates hold an executor
 * by value and forward child access and the begin, execute and end steps to it; they differ in how
 * they treat its results. The row-count wrapper fixes coalescing on with no requested columns and
 * so expects null results, while the modified-rows wrapper passes on the caller's choices and
 * returns what the executor hands back. The concrete classes add a node type, a log string, a
 * visitor method and a constructor that lines its arguments up with the executor's. An execution
 * still open at destruction is ended while the executor still exists.
 */
#pragma once

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "SQLEngine/Executor/ETree/MemManager/ETMemoryManager.h"
#include "SQLEngine/Executor/ETree/Statement/ETDMLExecutors.h"
#include "SQLEngine/Executor/ETree/Statement/ETRowCountStatement.h"
#include "Support/Assertions.h"

namespace Kelvo::SQLEngine
{
    /// A data-changing statement that reports row counts: its executor does the work in one
    /// DML batch over all parameter sets and never hands out modified rows.
    template <typename TExecutor>
    class ETDMLStatementWrapper : public ETRowCountStatement
    {
    public:
        /// Ends an open execution, then the executor goes with what it owns.
        ~ETDMLStatementWrapper() override
        {
            try
            {
                // This has to run in this destructor: after its body m_executor is destroyed, and
                // in a base destructor DoEndExecution would no longer resolve to this class.
                EndExecution();
            }
            catch (...)
            {
                // A destructor lets nothing out; an execution ended on a failure has already reported it.
            }
        }

        // The executor is not a node itself, so a tree walk sees its operands as direct children
        // of the statement: for an insert 2, or 3 with a column list.
        std::size_t GetChildCount() const override
        {
            return m_executor.GetChildCount();
        }

        ETNode* GetChild(std::size_t in_index) override
        {
            // The pointer is borrowed; the executor keeps ownership of the operand.
            return m_executor.GetChild(in_index);
        }

        /// The rows the last parameter set wrote.
        bool GetRowCount(std::uint64_t& out_rowCount) override
        {
            // The count covers one set, not the execution: sets writing 2 and then 3 rows leave 3
            // here, not 5. A caller wanting a total has to read it after each set.
            out_rowCount = m_executor.GetRowCount();
            // A count is available at any time, since the executor's counter starts at 0.
            return true;
        }

        TExecutor& GetExecutor()
        {
            return m_executor;
        }

    protected:
        /// The executor's arguments without coalesce flag and requested columns.
        template <typename... TArgs>
        explicit ETDMLStatementWrapper(TArgs&&... in_args) :
            m_executor(std::forward<TArgs>(in_args)..., true, std::vector<std::uint16_t>())
        {
        }

        void DoBeginExecution(std::uint32_t in_numParamSets) override
        {
            // The number of sets matters up front because the batch spans them all: ETDoInsert's
            // expected rows are source rows times sets, so 5 rows and 3 sets give 15.
            m_executor.DoBeginExecution(in_numParamSets);
        }

        void DoExecuteCurrentParamSet() override
        {
            // The executor was built with coalescing on, so a single set has no batch of its own
            // to finish and yields null.
            const std::unique_ptr<DSI::IResult> result = m_executor.DoExecuteCurrentParamSet();
            KELVO_ASSERT_MSG(nullptr == result, "result.IsNull()");
        }

        void DoEndExecution() override
        {
            // Here the coalesced batch does finish, but a batch has a result only when columns
            // were requested, and the constructor passed an empty list. A change to either
            // constructor argument would break these two assertions.
            const std::unique_ptr<DSI::IResult> result = m_executor.DoEndExecution();
            KELVO_ASSERT_MSG(nullptr == result, "result.IsNull()");
        }

    private:
        // Held by value, so it is destroyed right after the destructor's body, once EndExecution
        // has run, and takes the table and other operands with it.
        TExecutor m_executor;
    };

    /// A data-changing statement that hands out the rows it changed.
    template <typename TExecutor>
    class ETDMLModifiedRowsWrapper : public ETModifiedRowsStatement
    {
    public:
        ~ETDMLModifiedRowsWrapper() override
        {
            try
            {
                // As in the row-count wrapper, the execution must end before m_executor is
                // destroyed and while the overrides below are still reachable.
                EndExecution();
            }
            catch (...)
            {
                // A destructor lets nothing out; an execution ended on a failure has already reported it.
            }
        }

        std::size_t GetChildCount() const override
        {
            return m_executor.GetChildCount();
        }

        ETNode* GetChild(std::size_t in_index) override
        {
            return m_executor.GetChild(in_index);
        }

        /// The table columns whose changed values the results carry.
        const std::vector<std::uint16_t>& GetRequestedColumns() const
        {
            // These are table column numbers, each below the table's column count, or the
            // executor's constructor would have raised. The reference is valid as long as the
            // statement.
            return m_executor.GetRequestedColumns();
        }

        // Gives access to what this wrapper does not forward itself, such as the executor's row
        // count for the last set.
        TExecutor& GetExecutor()
        {
            return m_executor;
        }

    protected:
        /// The executor's arguments, then the coalesce flag and the requested columns.
        template <typename... TArgs>
        explicit ETDMLModifiedRowsWrapper(bool in_coalesce, std::vector<std::uint16_t> in_requestedColumns, TArgs&&... in_args) :
            ETModifiedRowsStatement(in_coalesce),
            m_executor(std::forward<TArgs>(in_args)..., in_coalesce, std::move(in_requestedColumns))
        {
        }

        void DoBeginExecution(std::uint32_t in_numParamSets) override
        {
            m_executor.DoBeginExecution(in_numParamSets);
        }

        std::unique_ptr<DSI::IResult> DoExecuteCurrentParamSet() override
        {
            // Without coalescing, each set has its own batch and its result comes back here; with
            // coalescing this is null and the rows follow at the end.
            return m_executor.DoExecuteCurrentParamSet();
        }

        std::unique_ptr<DSI::IResult> DoEndExecution() override
        {
            // Gives the result of the coalesced batch. For 3 sets with coalescing on and columns
            // requested, the three execute calls return null and this call returns the one result
            // for them all.
            return m_executor.DoEndExecution();
        }

    private:
        TExecutor m_executor;
    };

// Each statement class: its node type, log string and visitor slot.
#define ET_DML_STATEMENT_NODE(in_class, in_nodeType)                                             \
public:                                                                                          \
    void AcceptVisitor(ETNodeVisitor* in_visitor) override;                                      \
    ETNodeType GetNodeType() const override                                                      \
    {                                                                                            \
        return in_nodeType;                                                                      \
    }                                                                                            \
    Support::kelvo_wstring GetLogString() const override                                         \
    {                                                                                            \
        return Support::kelvo_wstring(#in_class);                                                \
    }

    /// INSERT with row counts.
    class ETInsert : public ETDMLStatementWrapper<ETDoInsert>
    {
        // The macro opens with public:, which also makes the constructor after it public. Here it
        // yields the node type ET_NT_INSERT and the log string "ETInsert"; AcceptVisitor is only
        // declared, so a new statement class also needs its line in the .cpp file to link.
        ET_DML_STATEMENT_NODE(ETInsert, ET_NT_INSERT)

        ETInsert(std::unique_ptr<ETTable> in_table,
                 ETValueListPtr in_insertColumns,
                 std::unique_ptr<ETRelationalExpr> in_source,
                 std::unique_ptr<ETMemoryManager> in_memManager,
                 const std::atomic<bool>* in_cancelFlag) :
            ETDMLStatementWrapper(std::move(in_table), std::move(in_insertColumns), std::move(in_source), std::move(in_memManager), in_cancelFlag)
        {
        }
    };

    /// INSERT handing out the inserted rows.
    class ETInsertModifiedRows : public ETDMLModifiedRowsWrapper<ETDoInsert>
    {
        // The base takes the coalesce flag and the columns first because a deduced argument pack
        // has to come last; it then hands them to ETDoInsert at the end, where that constructor
        // expects them.
        ET_DML_STATEMENT_NODE(ETInsertModifiedRows, ET_NT_INSERT_MODIFIED_ROWS)

        ETInsertModifiedRows(std::unique_ptr<ETTable> in_table,
                             ETValueListPtr in_insertColumns,
                             std::unique_ptr<ETRelationalExpr> in_source,
                             std::unique_ptr<ETMemoryManager> in_memManager,
                             const std::atomic<bool>* in_cancelFlag,
                             bool in_coalesce,
                             std::vector<std::uint16_t> in_requestedColumns) :
            ETDMLModifiedRowsWrapper(in_coalesce, std::move(in_requestedColumns), std::move(in_table), std::move(in_insertColumns),
                                     std::move(in_source), std::move(in_memManager), in_cancelFlag)
        {
        }
    };

    /// INSERT DEFAULT VALUES with row counts (1 per set).
    class ETInsertDefaults : public ETDMLStatementWrapper<ETDoInsertDefaults>
    {
        // The table is the whole argument pack, so the executor is built from the table, true and
        // an empty column list. There is no source to read, hence no memory manager or cancel
        // flag.
        ET_DML_STATEMENT_NODE(ETInsertDefaults, ET_NT_INSERT_DEFAULTS)

        explicit ETInsertDefaults(std::unique_ptr<ETTable> in_table) : ETDMLStatementWrapper(std::move(in_table))
        {
        }
    };

    // INSERT DEFAULT VALUES handing out the added rows, one per parameter set, in one result per
    // set or a single one when coalescing.
    class ETInsertDefaultsModifiedRows : public ETDMLModifiedRowsWrapper<ETDoInsertDefaults>
    {
        ET_DML_STATEMENT_NODE(ETInsertDefaultsModifiedRows, ET_NT_INSERT_DEFAULTS_MODIFIED_ROWS)

        ETInsertDefaultsModifiedRows(std::unique_ptr<ETTable> in_table, bool in_coalesce, std::vector<std::uint16_t> in_requestedColumns) :
            ETDMLModifiedRowsWrapper(in_coalesce, std::move(in_requestedColumns), std::move(in_table))
        {
        }
    };

    /// DELETE with row counts.
    class ETSearchedDelete : public ETDMLStatementWrapper<ETDoSearchedDelete>
    {
        // The condition may not be null; a DELETE without a WHERE clause passes ETBooleanTrue. The
        // cancel flag is a borrowed pointer and has to outlive the execution that polls it.
        ET_DML_STATEMENT_NODE(ETSearchedDelete, ET_NT_SEARCHED_DELETE)

        ETSearchedDelete(std::unique_ptr<ETTable> in_table,
                         ETBooleanExprPtr in_condition,
                         std::unique_ptr<ETMemoryManager> in_memManager,
                         const std::atomic<bool>* in_cancelFlag) :
            ETDMLStatementWrapper(std::move(in_table), std::move(in_condition), std::move(in_memManager), in_cancelFlag)
        {
        }
    };

    // DELETE handing out the requested columns of the rows it removed.
    class ETSearchedDeleteModifiedRows : public ETDMLModifiedRowsWrapper<ETDoSearchedDelete>
    {
        ET_DML_STATEMENT_NODE(ETSearchedDeleteModifiedRows, ET_NT_SEARCHED_DELETE_MODIFIED_ROWS)

        ETSearchedDeleteModifiedRows(std::unique_ptr<ETTable> in_table,
                                     ETBooleanExprPtr in_condition,
                                     std::unique_ptr<ETMemoryManager> in_memManager,
                                     const std::atomic<bool>* in_cancelFlag,
                                     bool in_coalesce,
                                     std::vector<std::uint16_t> in_requestedColumns) :
            ETDMLModifiedRowsWrapper(in_coalesce, std::move(in_requestedColumns), std::move(in_table), std::move(in_condition),
                                     std::move(in_memManager), in_cancelFlag)
        {
        }
    };

    /// UPDATE or UPSERT with row counts.
    class ETSearchedUpdate : public ETDMLStatementWrapper<ETDoSearchedUpdate>
    {
        // The upsert flag must stay last in the pack: the wrapper appends true for coalescing
        // right after it, matching the executor's order of in_isUpsert, then in_coalesce. Both are
        // bool, so a swap would compile unnoticed.
        ET_DML_STATEMENT_NODE(ETSearchedUpdate, ET_NT_SEARCHED_UPDATE)

        ETSearchedUpdate(std::unique_ptr<ETTable> in_table,
                         std::unique_ptr<ETSetClauseList> in_setClauses,
                         ETBooleanExprPtr in_condition,
                         std::unique_ptr<ETMemoryManager> in_memManager,
                         const std::atomic<bool>* in_cancelFlag,
                         bool in_isUpsert) :
            ETDMLStatementWrapper(std::move(in_table), std::move(in_setClauses), std::move(in_condition), std::move(in_memManager),
                                  in_cancelFlag, in_isUpsert)
        {
        }
    };

    // UPDATE or UPSERT handing out the rows it wrote, which for an upsert without a match is the
    // one it appended.
    class ETSearchedUpdateModifiedRows : public ETDMLModifiedRowsWrapper<ETDoSearchedUpdate>
    {
        // The two bool arguments travel apart: in_coalesce goes first to the base, in_isUpsert
        // last in the pack. Exchanging them would still compile but change both the batching and
        // the kind of statement.
        ET_DML_STATEMENT_NODE(ETSearchedUpdateModifiedRows, ET_NT_SEARCHED_UPDATE_MODIFIED_ROWS)

        ETSearchedUpdateModifiedRows(std::unique_ptr<ETTable> in_table,
                                     std::unique_ptr<ETSetClauseList> in_setClauses,
                                     ETBooleanExprPtr in_condition,
                                     std::unique_ptr<ETMemoryManager> in_memManager,
                                     const std::atomic<bool>* in_cancelFlag,
                                     bool in_isUpsert,
                                     bool in_coalesce,
                                     std::vector<std::uint16_t> in_requestedColumns) :
            ETDMLModifiedRowsWrapper(in_coalesce, std::move(in_requestedColumns), std::move(in_table), std::move(in_setClauses),
                                     std::move(in_condition), std::move(in_memManager), in_cancelFlag, in_isUpsert)
        {
        }
    };

#undef ET_DML_STATEMENT_NODE
}
