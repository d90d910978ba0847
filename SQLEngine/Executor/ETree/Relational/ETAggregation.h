#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "SQLEngine/Executor/ETree/Relational/ETUnaryRelationalExpr.h"
#include "SQLEngine/Executor/ETree/Relational/ETRowListener.h"
#include "SQLEngine/Executor/ETree/Value/ETValueList.h"

namespace Kelvo::DSI
{
    class IMemoryContext;
    class MemoryManager;
}

namespace Kelvo::SQLEngine
{
    class ETHashAggWrapper;
    class ETHashAggrFnWrapper;

    /// Folds every input row a distinct step reports into the aggregates of a list.
    class ETDuplicatedRowListener : public ETRowListener
    {
    public:
        /// Assertion "in_aggrProjList" for null.
        explicit ETDuplicatedRowListener(ETValueList* in_aggrProjList);

        void NotifyRow() override;

    private:
        ETValueList* m_aggrProjList;
    };

    /// Aggregates computed locally. Scalar: one row over all operand rows (also over none).
    /// Grouped: the operand delivers one row per group (a distinct step over sorted input)
    /// and reports every input row to GetRowListener, which folds it into the aggregates.
    class ETAggregation : public ETUnaryRelationalExpr
    {
    public:
        /// Takes the operand and the list; the column descriptions (the AE projection list)
        /// and the cancel flag stay the caller's. A null operand or list raises
        /// SEInvalidArgumentException.
        ETAggregation(std::unique_ptr<ETRelationalExpr> in_operand, ETValueListPtr in_projectionList, DSI::IColumns* in_columns,
                      const std::atomic<bool>* in_isCanceled, bool in_isGrouped);

        ~ETAggregation() override;

        void AcceptVisitor(ETNodeVisitor* in_visitor) override;

        ETNodeType GetNodeType() const override
        {
            return ET_NT_AGGREGATION;
        }

        Support::kelvo_wstring GetLogString() const override
        {
            return Support::kelvo_wstring("ETAggregation");
        }

        std::size_t GetChildCount() const override
        {
            return 2;
        }

        ETNode* GetChild(std::size_t in_index) override;

        /// Forward-only only: another cursor type raises SEInvalidArgumentException.
        void Open(const Context& in_context) override;

        void Close() override;
        void Reset() override;

        DSI::IColumn* GetColumn(std::uint16_t in_column) const override;

        DSI::IColumns* GetColumns() const override
        {
            return m_columns;
        }

        std::uint16_t GetColumnCount() const override;

        /// Every output column is computed here: needed.
        bool GetDataNeeded(std::uint16_t /*in_column*/) const override
        {
            return true;
        }

        bool GetRowCount(std::uint64_t& /*out_count*/) override
        {
            return false;
        }

        bool RetrieveData(std::uint16_t in_column, ETDataRequest& io_request) override
        {
            return m_projectionList->RetrieveData(in_column, io_request);
        }

        bool MarkCell(std::uint16_t in_column) override
        {
            return m_projectionList->MarkCell(in_column);
        }

        /// The listener a grouped aggregation's distinct step reports its rows to.
        ETRowListener* GetRowListener()
        {
            return &m_listener;
        }

    protected:
        /// Next only (SEInvalidArgumentException otherwise).
        bool DoMove(const ETMoveRequest& in_request) override;

        void CheckCanceled() const;

        /// Opens the operand (forward-only, no row limit), then the list; the operand is
        /// closed again when the list fails.
        void OpenParts();

        ETValueListPtr m_projectionList;
        DSI::IColumns* m_columns;
        ETDuplicatedRowListener m_listener;
        bool m_isGrouped;
        const std::atomic<bool>* m_isCanceled;
        bool m_isDone = false;
    };

    /// GROUP BY through a hash table: the first move reads every operand row into the table
    /// (spilling when the memory budget runs out), each move then yields one group. The
    /// first elements of the projection list are the grouping expressions, the others the
    /// hash aggregates.
    class ETHashAggregation : public ETAggregation
    {
    public:
        /// in_inputColumns (owned) describe the rows the table stores: the grouping values
        /// (the operand's first columns) and then the aggregate results.
        ETHashAggregation(std::unique_ptr<ETRelationalExpr> in_operand,
                          ETValueListPtr in_projectionList,
                          DSI::IColumns* in_columns,
                          std::unique_ptr<DSI::IColumns> in_inputColumns,
                          const std::atomic<bool>* in_isCanceled,
                          DSI::IMemoryContext* in_memoryContext,
                          std::uint16_t in_groupingCount,
                          DSI::MemoryManager* in_memoryManager = nullptr);

        ~ETHashAggregation() override;

        ETNodeType GetNodeType() const override
        {
            return ET_NT_HASH_AGGREGATION;
        }

        Support::kelvo_wstring GetLogString() const override
        {
            return Support::kelvo_wstring("ETHashAggregation");
        }

        void Open(const Context& in_context) override;
        void Close() override;
        void Reset() override;

        bool RetrieveData(std::uint16_t in_column, ETDataRequest& io_request) override;

        bool IsOffsetSupported() const override
        {
            return false;
        }

        std::uint32_t GetBookmarkSize() override
        {
            return 0;
        }

    protected:
        bool DoMove(const ETMoveRequest& in_request) override;

    private:
        std::uint16_t m_groupingCount;
        std::uint16_t m_aggregateCount;
        std::unique_ptr<DSI::IColumns> m_inputColumns;
        std::vector<ETHashAggrFnWrapper*> m_functions;
        std::unique_ptr<ETHashAggWrapper> m_wrapper;
    };
}
