#pragma once

#include <cstdint>
#include <memory>

#include "SQLEngine/Executor/ETree/Relational/ETUnaryRelationalExpr.h"

namespace Kelvo::SQLEngine
{
    class MemScopeManager;

    /// The operator tree of a subquery. A correlated subquery opens its tree at the first
    /// move and answers Reset by closing and opening it again, so that it is evaluated anew
    /// with the current outer values; other subqueries open at once and only reset.
    class ETSubQuery : public ETUnaryRelationalExpr
    {
    public:
        /// Takes the operand, which must be closed. A correlated subquery needs the scope
        /// manager of its memory scope (not owned) and marks its operand tree as nested. The
        /// kind flag is kept for the tree dumps.
        ETSubQuery(std::unique_ptr<ETRelationalExpr> in_operand, bool in_isCorrelated, bool in_supplyNullRow,
                   bool in_isSpecialKind, MemScopeManager* in_scopeManager);

        ~ETSubQuery() override;

        void AcceptVisitor(ETNodeVisitor* in_visitor) override;

        ETNodeType GetNodeType() const override
        {
            return ET_NT_SUBQUERY;
        }

        Support::kelvo_wstring GetLogString() const override
        {
            return Support::kelvo_wstring("ETSubQuery");
        }

        void Open(const Context& in_context) override;

        bool IsOpen() const override
        {
            return m_isOpen;
        }

        void Close() override;
        void Reset() override;

        bool IsOffsetSupported() const override
        {
            return false;
        }

        /// With the supply-null-row flag and no row after the last move: NULL (a column past
        /// the operand's raises SEInvalidArgumentException).
        bool RetrieveData(std::uint16_t in_column, ETDataRequest& io_request) override;
        bool MarkCell(std::uint16_t in_column) override;

        bool IsCorrelated() const
        {
            return m_isCorrelated;
        }

    protected:
        bool DoMove(const ETMoveRequest& in_request) override;

    private:
        void OpenOperand();

        std::int32_t m_cursorType = 0;
        bool m_isCorrelated;
        bool m_supplyNullRow;
        bool m_isSpecialKind;
        bool m_lastMoveResult = false;
        bool m_isOpen = false;
        bool m_operandIsOpen = false;
        MemScopeManager* m_scopeManager;
    };
}
