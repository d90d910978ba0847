/*
 * Forwards the relational interface to a single owned operand, so that a derived operator
 * overrides just the calls whose answer it alters. Control enters at the derived class and passes
 * down one level per call, while cell data comes back through the caller's request object. No
 * position or row data is held here: the operand's own state is the state of this node.
 */
#pragma once

#include <cstdint>
#include <memory>

#include "SQLEngine/Executor/ETree/ETRelationalExpr.h"

namespace Kelvo::SQLEngine
{
    /// An operator over one owned operand. Everything it does not change is the operand's:
    /// lifecycle, moves (through the operand's Move), columns, values and bookmarks; an
    /// operator overrides what it changes.
    class ETUnaryRelationalExpr : public ETRelationalExpr
    {
    public:
        ~ETUnaryRelationalExpr() override;

        std::size_t GetChildCount() const override
        {
            return 1;
        }

        /// Index 0 is the operand; others raise SEInvalidArgumentException.
        ETNode* GetChild(std::size_t in_index) override;

        void Open(const Context& in_context) override
        {
            m_operand->Open(in_context);
        }

        bool IsOpen() const override
        {
            return m_operand->IsOpen();
        }

        void Close() override
        {
            m_operand->Close();
        }

        void Reset() override
        {
            m_operand->Reset();
        }

        DSI::IColumn* GetColumn(std::uint16_t in_column) const override
        {
            return m_operand->GetColumn(in_column);
        }

        DSI::IColumns* GetColumns() const override
        {
            return m_operand->GetColumns();
        }

        std::uint16_t GetColumnCount() const override
        {
            return m_operand->GetColumnCount();
        }

        bool GetDataNeeded(std::uint16_t in_column) const override
        {
            return m_operand->GetDataNeeded(in_column);
        }

        // An operator that adds or drops rows has to override this, as the operand's count is then
        // no longer its own; unpivot, for one, multiplies it by its number of groups.
        bool GetRowCount(std::uint64_t& out_count) override
        {
            return m_operand->GetRowCount(out_count);
        }

        bool IsOffsetSupported() const override
        {
            return m_operand->IsOffsetSupported();
        }

        bool RetrieveData(std::uint16_t in_column, ETDataRequest& io_request) override
        {
            return m_operand->RetrieveData(in_column, io_request);
        }

        bool MarkCell(std::uint16_t in_column) override
        {
            return m_operand->MarkCell(in_column);
        }

        std::uint32_t GetBookmarkSize() override
        {
            return m_operand->GetBookmarkSize();
        }

        const void* GetBookmark() override
        {
            return m_operand->GetBookmark();
        }

        // The bookmark goes down unaltered, so it has to be in the operand's own format, as
        // GetBookmark above returns it.
        bool GotoBookmark(const void* in_bookmark) override
        {
            return m_operand->GotoBookmark(in_bookmark);
        }

        // Lends the pointer; the node stays the owner.
        ETRelationalExpr* GetOperand() const
        {
            return m_operand.get();
        }

    protected:
        /// SEInvalidArgumentException for a null operand.
        explicit ETUnaryRelationalExpr(std::unique_ptr<ETRelationalExpr> in_operand);

        bool DoMove(const ETMoveRequest& in_request) override
        {
            return m_operand->Move(in_request);
        }

        // Not null once the constructor has returned, which is why the forwarding methods use it
        // without a test.
        std::unique_ptr<ETRelationalExpr> m_operand;
    };
}
