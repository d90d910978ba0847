#pragma once

#include <cstdint>
#include <vector>

#include "SQLEngine/AEProcessor/AETree/AEMaterializedRelation.h"
#include "SQLEngine/Common/ETDataRequest.h"
#include "SQLEngine/DSIExt/IBookmarkable.h"
#include "SQLEngine/Executor/ETree/ETNode.h"

namespace Kelvo::DSI
{
    class IColumn;
    class IColumns;
}

namespace Kelvo::SQLEngine
{
    class ETCacheInvalidationListener;
    class ETJoin;
    class ETTable;
    class ETUpdatableRelationalExpr;

    /// The execution kinds of the relations whose columns a column reference reads directly
    /// once the tree is materialized (their own result columns stand for the operand's).
    inline constexpr std::int32_t ET_MATERIALIZED_COLUMN_KINDS[] = {50, 52, 55, 58, 59, 61, 64, 68};

    /// Where an operator moves: the DSI direction (DSI_DIR_NEXT is 2) and its offset.
    struct ETMoveRequest
    {
        std::int32_t m_direction;
        std::int32_t m_offset;
    };

    /// A relational operator of an execution tree. A parent owns its operator children and
    /// deletes them with itself. Consumers step an operator through Move, never DoMove, so
    /// that the cache-invalidation listeners registered with it see every row change.
    class ETRelationalExpr : public ETNode, public IBookmarkable, public AEMaterializedRelation
    {
    public:
        /// The operator behind what a column reference records of it (null for null): every
        /// materialized relation of a column is an operator of this tree.
        static ETRelationalExpr* Of(AEMaterializedRelation* in_relation)
        {
            return static_cast<ETRelationalExpr*>(in_relation);
        }

        /// The argument of Open: the DSI cursor type and an optional row limit that stays
        /// true for this operator.
        struct Context
        {
            std::int32_t m_cursorType = 0;
            std::uint64_t m_rowLimit = 0;
            bool m_hasRowLimit = false;

            /// SEInvalidOperationException ("GetRowLimit") when there is no limit.
            std::uint64_t GetRowLimit() const;
        };

        /// Closes an open operator when the scope ends, also when an exception passes.
        class Closer
        {
        public:
            /// Asserts "in_relationalExpr.IsOpen()".
            explicit Closer(ETRelationalExpr& in_relationalExpr);
            ~Closer();

            Closer(const Closer&) = delete;
            Closer& operator=(const Closer&) = delete;

        private:
            ETRelationalExpr& m_relationalExpr;
        };

        ETRelationalExpr();
        ~ETRelationalExpr() override;

        bool IsRelationalExpr() const override
        {
            return true;
        }

        virtual void Close() = 0;

        virtual bool IsOpen() const = 0;

        /// Rewinds to before the first row without closing.
        virtual void Reset() = 0;

        /// Calls PrepareBookmarks on every relational child.
        virtual void PrepareBookmarks();

        virtual void Open(const Context& in_context) = 0;

        virtual bool IsJoin() const
        {
            return false;
        }

        virtual bool IsUpdatable() const
        {
            return false;
        }

        /// The defaults refuse with SEInvalidOperationException naming the operation.
        virtual ETTable* GetAsTable();
        virtual ETUpdatableRelationalExpr* GetAsUpdatableRelationalExpr();
        virtual ETJoin* GetAsJoin();

        DSI::IColumn* GetColumn(std::uint16_t in_column) const override = 0;

        /// True for the kinds of ET_MATERIALIZED_COLUMN_KINDS.
        bool PassesColumnsThrough() const override;

        virtual DSI::IColumns* GetColumns() const = 0;

        virtual std::uint16_t GetColumnCount() const = 0;

        /// True: every column is needed.
        virtual bool GetDataNeeded(std::uint16_t in_column) const;

        /// False when the operator cannot tell its row count.
        virtual bool GetRowCount(std::uint64_t& out_count) = 0;

        virtual bool IsOffsetSupported() const = 0;

        /// Fills the request with the column's value of the current row; true while more of a
        /// long value remains.
        virtual bool RetrieveData(std::uint16_t in_column, ETDataRequest& io_request) = 0;

        virtual bool MarkCell(std::uint16_t in_column) = 0;

        /// Marks this operator and every relational operator below it as nested (subquery
        /// operands keep their caches across re-openings); nothing when already marked.
        virtual void MarkAsNested();

        bool IsNested() const
        {
            return m_isNested;
        }

        /// DoMove, then tells the listeners (when there are any). Returns what DoMove returned.
        bool Move(const ETMoveRequest& in_request);

        /// SEInvalidArgumentException for null; a listener already registered is not added
        /// again.
        void RegisterCacheInvalidationListener(ETCacheInvalidationListener* in_listener);

        /// Sets the flag of every listener, in registration order.
        void NotifyCacheInvalidationListeners();

        std::size_t GetCacheInvalidationListenerCount() const
        {
            return m_listeners.size();
        }

    protected:
        /// Moves to the requested row; false when there is none.
        virtual bool DoMove(const ETMoveRequest& in_request) = 0;

    private:
        bool m_isNested = false;
        std::vector<ETCacheInvalidationListener*> m_listeners;
    };
}
