#pragma once

#include <cstdint>
#include <limits>
#include <map>
#include <memory>
#include <string>

#include "DSI/TemporaryTable/ISwapAssistant.h"

namespace Kelvo::DSI
{
    class MemoryManager;
}

namespace Kelvo::SQLEngine
{
    /// The swap policy of the engine's tables: tracks the resident blocks by start row, which
    /// of them may be swapped out, and gives up the block finished last first (a finished
    /// run or a block just read past is the least likely to be read again soon).
    class ETMSSwapAssistant : public DSI::ISwapAssistant
    {
    public:
        struct Entry
        {
            DSI::RowBlock* m_block;
            bool m_isSwappable;
        };
        using BlockMap = std::map<std::uint64_t, Entry>;

        /// Walks the resident blocks in start-row order.
        class ETMSBlockIterator
        {
        public:
            explicit ETMSBlockIterator(const BlockMap& in_blocks);

            bool HasNext() const;

            /// The current block, then advances; at the end InvalidOperationException
            /// ("Next", file, line).
            DSI::RowBlock* Next();

        private:
            const BlockMap& m_blocks;
            BlockMap::const_iterator m_position;
        };

        /// 0 means no limit of its own; 1 cannot hold a source and a destination block and
        /// raises SEInvalidArgumentException. The memory manager is the process-wide one
        /// unless another is given.
        explicit ETMSSwapAssistant(std::uint64_t in_maxResidentBlocks, DSI::MemoryManager* in_memoryManager = nullptr);

        void AddBlock(DSI::RowBlock* in_block) override;
        bool CanAllocateBlock(const DSI::RowBlockProperties& in_properties) override;
        std::unique_ptr<DSI::ISwapAssistant> Clone() const override;
        std::uint64_t GetResidentBlockCount() const override;
        DSI::RowBlock* RetrieveBlock(std::uint64_t in_row) override;
        void OnFinishAppending(DSI::RowBlock* in_block) override;
        void OnFinishRetrieving(DSI::RowBlock* in_block) override;
        DSI::RowBlock* ReleaseBlock() override;
        void Reset() override;

        std::unique_ptr<ETMSBlockIterator> CreateBlockIterator() const;

    private:
        static constexpr std::uint64_t NO_BLOCK = std::numeric_limits<std::uint64_t>::max();

        BlockMap::iterator FindBlockHolding(std::uint64_t in_row);
        void MarkSwappable(DSI::RowBlock* in_block);
        std::string DescribeResidentBlocks() const;

        std::uint64_t m_maxResidentBlocks;
        BlockMap m_residentBlocks;
        std::uint64_t m_mrfBlockRowStart = NO_BLOCK;
        DSI::MemoryManager& m_memoryManager;
    };
}
