#pragma once

#include <cstdint>
#include <memory>

#include "SQLEngine/Executor/ETree/Relational/JoinAlgorithms/IJoinAlgorithm.h"
#include "SQLEngine/Executor/ETree/Relational/JoinAlgorithms/JoinUnits.h"
#include "Support/kelvo_wstring.h"

namespace Kelvo
{
    struct chilbert;
}

namespace Kelvo::DSI
{
    class IMemoryContext;
}

namespace Kelvo::SQLEngine
{
    class ETRelationalExpr;
    class ETTableInRowlist;

    /// The block join of inner and cross joins without an equality between the sides: both
    /// operands are copied block by block into row-list tables, and the pairs (left block,
    /// right block) are visited along a compact Hilbert curve, so that one block of a pair is
    /// mostly the one of the pair before. Every row of the left block meets every row of the
    /// right block. No outer rows; no memory from the statement's budget.
    class CBJoinAlgorithm : public IJoinAlgorithm
    {
    public:
        /// The operands are not owned. The tables' files go to in_folder (the driver's
        /// row-list folder; an empty folder refuses the tables, "FileMapCreationError"); a
        /// block is a quarter of the second-level cache size in_l2CacheSize. The memory
        /// context caches long values (needed when an operand has long columns).
        CBJoinAlgorithm(ETRelationalExpr* in_left, ETRelationalExpr* in_right, const Support::kelvo_wstring& in_folder,
                        std::int32_t in_l2CacheSize, DSI::IMemoryContext* in_memoryContext = nullptr);

        ~CBJoinAlgorithm() override;

        void SetMemoryAgent(MemManagerAgent* /*in_agent*/) override
        {
        }

        std::uint64_t Assign(std::uint64_t /*in_bytes*/) override
        {
            return 0;
        }

        std::uint64_t GetMemoryRequest() override
        {
            return 0;
        }

        /// The next block pair along the curve; false once every pair has been visited.
        bool LoadNextJoinUnit(JoinUnitPair& out_pair) override;

        bool IsMasterLeft() override
        {
            return true;
        }

        void Match() override
        {
        }

        bool IsOuterRow() override
        {
            return false;
        }

        bool MoveToNextMasterRow() override
        {
            return m_masterUnit->MoveToNextRow();
        }

        bool MoveToNextSlaveRow() override
        {
            return m_slaveUnit->MoveToNextRow();
        }

        void StartSlaveScan() override
        {
            m_slaveUnit->Rewind();
        }

        void Close() override;
        void Open(std::int32_t in_cursorType) override;
        void Reset() override;

        std::uint32_t GetBlockSize() const
        {
            return m_blockSize;
        }

    private:
        struct HilbertDeleter
        {
            void operator()(chilbert* in_iterator) const;
        };

        std::uint32_t m_blockSize;
        std::unique_ptr<ETTableInRowlist> m_leftTable;
        std::unique_ptr<ETTableInRowlist> m_rightTable;
        std::unique_ptr<BlockJoinUnit> m_masterUnit;
        std::unique_ptr<BlockJoinUnit> m_slaveUnit;
        std::unique_ptr<chilbert, HilbertDeleter> m_hilbert;
    };
}
