#pragma once

#include "SQLEngine/Executor/ETree/ETRelationalExpr.h"

namespace Kelvo::SQLEngine
{
    class IJoinUnit;

    /// Makes the current row of a join unit look like a relation, so that column references
    /// of a condition can read it: the columns are the relation's, the cells the unit's.
    class ETJoinedUnitWrapper : public ETRelationalExpr
    {
    public:
        /// The relation is not owned.
        explicit ETJoinedUnitWrapper(ETRelationalExpr* in_relation);

        /// The unit whose row is read (not owned).
        void SetJoinUnit(IJoinUnit* in_unit)
        {
            m_unit = in_unit;
        }

        /// Refused: SEInvalidOperationException naming the operation.
        void AcceptVisitor(ETNodeVisitor* in_visitor) override;
        ETNode* GetChild(std::size_t in_index) override;
        std::uint32_t GetBookmarkSize() override;
        const void* GetBookmark() override;
        bool GotoBookmark(const void* in_bookmark) override;

        ETNodeType GetNodeType() const override
        {
            return m_relation->GetNodeType();
        }

        std::size_t GetChildCount() const override
        {
            return 0;
        }

        Support::kelvo_wstring GetLogString() const override
        {
            return Support::kelvo_wstring("ETJoinedUnitWrapper");
        }

        void Open(const Context& /*in_context*/) override
        {
        }

        void Close() override
        {
        }

        bool IsOpen() const override
        {
            return true;
        }

        void Reset() override
        {
        }

        DSI::IColumn* GetColumn(std::uint16_t in_column) const override
        {
            return m_relation->GetColumn(in_column);
        }

        DSI::IColumns* GetColumns() const override
        {
            return m_relation->GetColumns();
        }

        std::uint16_t GetColumnCount() const override
        {
            return m_relation->GetColumnCount();
        }

        bool GetDataNeeded(std::uint16_t in_column) const override
        {
            return m_relation->GetDataNeeded(in_column);
        }

        bool GetRowCount(std::uint64_t& /*out_count*/) override
        {
            return false;
        }

        bool IsOffsetSupported() const override
        {
            return false;
        }

        /// The unit's cell; SEInvalidOperationException without a unit.
        bool RetrieveData(std::uint16_t in_column, ETDataRequest& io_request) override;

        bool MarkCell(std::uint16_t in_column) override;

    protected:
        /// Refused: the unit moves, not the wrapper.
        bool DoMove(const ETMoveRequest& in_request) override;

    private:
        ETRelationalExpr* m_relation;
        IJoinUnit* m_unit = nullptr;
    };
}
