#pragma once

#include <cstdint>
#include <utility>

#include "SQLEngine/Common/ETDataRequest.h"

namespace Kelvo::SQLEngine
{
    class MemManagerAgent;

    /// A run of rows of one join operand that an algorithm pairs with a run of the other
    /// operand; it belongs to the algorithm and is lent between a load and Release.
    class IJoinUnit
    {
    public:
        virtual ~IJoinUnit() = default;

        /// The current row's cell; true while more of a long value remains.
        virtual bool RetrieveData(std::uint16_t in_column, ETDataRequest& io_request) = 0;

        virtual bool MarkCell(std::uint16_t in_column) = 0;

        /// The join is done with the unit.
        virtual void Release() = 0;

        virtual bool MoveToNextRow() = 0;

        /// The current row found a partner.
        virtual void Match() = 0;

        /// Positions the unit as its role asks: a master unit answers the probe key of its
        /// current row; a slave unit starts a candidate scan with the key it is given.
        virtual std::uint64_t Position(std::uint64_t in_key) = 0;
    };

    /// A slave unit of a join that keeps the unmatched rows of its side.
    class ISlaveJoinUnit : public IJoinUnit
    {
    public:
        /// Moves to the next row that never matched; false when there is none.
        virtual bool MoveToNextUnmatchedRow() = 0;

        /// Back to before the first row.
        virtual void Rewind() = 0;

        /// Whether any row never matched.
        virtual bool HasUnmatchedRow() = 0;
    };

    /// The (left unit, right unit) of one pass.
    using JoinUnitPair = std::pair<IJoinUnit*, IJoinUnit*>;

    /// How a join pairs the rows of its operands: one unit is the master, walked row by row,
    /// and the other the slave, scanned for candidates of each master row. It takes part in
    /// the statement's memory budget.
    class IJoinAlgorithm
    {
    public:
        virtual ~IJoinAlgorithm() = default;

        virtual void SetMemoryAgent(MemManagerAgent* in_agent) = 0;

        /// Offers memory; answers the bytes taken.
        virtual std::uint64_t Assign(std::uint64_t in_bytes) = 0;

        virtual std::uint64_t GetMemoryRequest() = 0;

        /// False when no pair is left.
        virtual bool LoadNextJoinUnit(JoinUnitPair& out_pair) = 0;

        virtual bool IsMasterLeft() = 0;

        virtual void Match() = 0;

        virtual bool IsOuterRow() = 0;

        virtual bool MoveToNextMasterRow() = 0;

        virtual bool MoveToNextSlaveRow() = 0;

        virtual void StartSlaveScan() = 0;

        virtual void Close() = 0;

        virtual void Open(std::int32_t in_cursorType) = 0;

        virtual void Reset() = 0;
    };
}
