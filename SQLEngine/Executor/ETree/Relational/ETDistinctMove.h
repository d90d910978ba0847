#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "SQLEngine/Executor/ETree/Relational/ETUnaryRelationalExpr.h"

namespace Kelvo::Support
{
    class SqlData;
}

namespace Kelvo::SQLEngine
{
    class DSIExtCustomBehaviorProvider;
    class ETKeySet;
    class ETRowComparator;
    class ETRowListener;

    /// Duplicate elimination over an operand whose duplicates are adjacent (sorted input):
    /// one row per run of rows equal on the distinct columns (NULL equal to NULL), the run's
    /// first. A row listener hears of every operand row, in order.
    ///
    /// Two rows of distinct values are kept: the current one and the look-ahead. Unless no
    /// distinct column can carry long data, the operand is moved back onto the last row of
    /// the current run so that other columns read from it belong to the run.
    class ETDistinctMove : public ETUnaryRelationalExpr
    {
    public:
        /// Takes the operand. in_distinctCols (not owned) describes the distinct columns,
        /// which are the operand's columns in_distinctColNums; a null or empty list raises
        /// SEInvalidArgumentException, a count that differs from the numbers is an assertion
        /// failure. The provider stays the caller's.
        ETDistinctMove(std::unique_ptr<ETRelationalExpr> in_operand,
                       DSI::IColumns* in_distinctCols,
                       std::vector<std::uint16_t> in_distinctColNums,
                       const DSIExtCustomBehaviorProvider* in_provider,
                       std::uint32_t in_nullCollation,
                       bool in_guaranteedNoLOB);

        ~ETDistinctMove() override;

        /// Keeps the column list the node was made with alive as long as the node; another
        /// list is an assertion failure.
        void KeepColumns(std::unique_ptr<DSI::IColumns> in_columns);

        void AcceptVisitor(ETNodeVisitor* in_visitor) override;

        ETNodeType GetNodeType() const override
        {
            return ET_NT_DISTINCT_MOVE;
        }

        Support::kelvo_wstring GetLogString() const override
        {
            return Support::kelvo_wstring("ETDistinctMove");
        }

        void Open(const Context& in_context) override;
        void Close() override;
        void Reset() override;

        /// The listener (not owned, null for none).
        void SetRowListener(ETRowListener* in_rowListener)
        {
            m_rowListener = in_rowListener;
        }

        bool GetRowCount(std::uint64_t& /*out_count*/) override
        {
            return false;
        }

        bool IsOffsetSupported() const override
        {
            return false;
        }

        bool RetrieveData(std::uint16_t in_column, ETDataRequest& io_request) override;

        bool MarkCell(std::uint16_t /*in_column*/) override
        {
            return false;
        }

        std::uint32_t GetBookmarkSize() override
        {
            return 0;
        }

        /// SEInvalidOperationException ("GotoBookmark").
        bool GotoBookmark(const void* in_bookmark) override;

    protected:
        /// Next, or relative 1; other moves raise SEInvalidArgumentException.
        bool DoMove(const ETMoveRequest& in_request) override;

    private:
        /// A key of an approximate type that is -0.0 becomes 0.0.
        static void NormalizeZero(Support::SqlData& io_value);

        struct RowCache
        {
            std::vector<ETDataRequest> m_requests;
            std::vector<Support::SqlData*> m_holders;
            std::vector<bool> m_isCutShort;
            bool m_hasRow = false;
            std::uint64_t m_rowNumber = 0;
        };

        void InitCache();
        void InitRowComparator();
        /// One step of the operand into the cache that becomes current; false at the end.
        bool MoveAndFetchData();
        void FetchCurrentRowIntoCache(RowCache& io_cache);
        void MoveOperandOrFail(std::int32_t in_direction);
        void ForgetPositions();

        RowCache& Current()
        {
            return m_caches[m_toggle ? 1 : 0];
        }

        ETRowListener* m_rowListener = nullptr;
        std::unique_ptr<DSI::IColumns> m_ownedColumns;
        DSI::IColumns* m_distinctCols;
        std::vector<std::uint16_t> m_distinctColNums;
        const DSIExtCustomBehaviorProvider* m_provider;
        std::uint32_t m_nullCollation;
        std::unique_ptr<ETKeySet> m_keySet;
        std::unique_ptr<ETRowComparator> m_rowComparator;
        RowCache m_caches[2];
        bool m_toggle = false;
        std::optional<std::uint64_t> m_currRow;
        std::optional<std::uint64_t> m_rowListenerCounter;
        bool m_hasMore = true;
        bool m_isComparatorReady = false;
        /// The look-ahead cache holds the first row of the next run, not yet served.
        bool m_isLookAheadPending = false;
        bool m_guaranteedNoLOB;
    };
}
