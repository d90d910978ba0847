#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "SQLEngine/Executor/ETree/Relational/ETUnaryRelationalExpr.h"

namespace Kelvo::DSI
{
    class IMemoryContext;
    class MemoryManager;
}

namespace Kelvo::SQLEngine
{
    class ETTemporaryTable;

    /// A subquery that does not depend on outer rows: Open reads every row of the operand
    /// once into a temporary table, and every pass after a Reset replays the table.
    class ETRelationalCache : public ETUnaryRelationalExpr
    {
    public:
        static constexpr std::uint64_t BLOCK_SIZE = 16384;
        static constexpr std::uint32_t SWAP_BUDGET_COUNT = 4;

        /// Takes the operand and the column list (null: SEInvalidArgumentException). The
        /// requester, cancel flag and memory manager stay the caller's.
        ETRelationalCache(std::unique_ptr<ETRelationalExpr> in_operand,
                          std::unique_ptr<DSI::IColumns> in_columns,
                          DSI::IMemoryContext* in_memoryRequester,
                          const std::atomic<bool>* in_isCanceled,
                          bool in_useCompression,
                          DSI::MemoryManager* in_memoryManager = nullptr);

        ~ETRelationalCache() override;

        void AcceptVisitor(ETNodeVisitor* in_visitor) override;

        ETNodeType GetNodeType() const override
        {
            return ET_NT_RELATIONAL_CACHE;
        }

        Support::kelvo_wstring GetLogString() const override
        {
            return Support::kelvo_wstring("ETRelationalCache");
        }

        void Open(const Context& in_context) override;

        bool IsOpen() const override
        {
            return m_isCursorOpened;
        }

        void Close() override;
        void Reset() override;

        DSI::IColumn* GetColumn(std::uint16_t in_column) const override;
        DSI::IColumns* GetColumns() const override;
        std::uint16_t GetColumnCount() const override;

        bool GetRowCount(std::uint64_t& out_count) override;

        bool IsOffsetSupported() const override
        {
            return true;
        }

        bool RetrieveData(std::uint16_t in_column, ETDataRequest& io_request) override;

        bool MarkCell(std::uint16_t /*in_column*/) override
        {
            return false;
        }

    protected:
        /// Looks at the cancel flag first; after Open or Reset the first move goes to the
        /// first cached row.
        bool DoMove(const ETMoveRequest& in_request) override;

    private:
        std::unique_ptr<DSI::IColumns> m_columns;
        std::unique_ptr<ETTemporaryTable> m_table;
        DSI::IMemoryContext* m_memoryRequester;
        const std::atomic<bool>* m_isCanceled;
        bool m_useCompression;
        DSI::MemoryManager* m_memoryManager;
        bool m_isCursorOpened = false;
        bool m_rewind = true;
    };
}
