#pragma once

#include <cstdint>
#include <memory>

namespace Kelvo::DSI
{
    class RowBlock;
    class RowBlockProperties;

    /// The policy of a swap manager: it tracks the blocks in service, says whether another
    /// block may be allocated and picks the block to give up when memory is short.
    class ISwapAssistant
    {
    public:
        virtual ~ISwapAssistant();

        /// Registers a block that now holds rows.
        virtual void AddBlock(RowBlock* in_block) = 0;

        /// Whether one more block of this budget may be allocated.
        virtual bool CanAllocateBlock(const RowBlockProperties& in_properties) = 0;

        /// The same configuration without blocks.
        virtual std::unique_ptr<ISwapAssistant> Clone() const = 0;

        /// The blocks registered.
        virtual std::uint64_t GetResidentBlockCount() const = 0;

        /// The registered block holding the row, marked as in use, or null.
        virtual RowBlock* RetrieveBlock(std::uint64_t in_row) = 0;

        /// The block takes no more rows and may be given up.
        virtual void OnFinishAppending(RowBlock* in_block) = 0;

        /// The block is no longer read and may be given up.
        virtual void OnFinishRetrieving(RowBlock* in_block) = 0;

        /// Chooses a block to give up and unregisters it; null when none can go.
        virtual RowBlock* ReleaseBlock() = 0;

        /// Forgets every block.
        virtual void Reset() = 0;
    };
}
