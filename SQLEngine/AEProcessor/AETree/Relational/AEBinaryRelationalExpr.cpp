#include "SQLEngine/AEProcessor/AETree/Relational/AEBinaryRelationalExpr.h"

#include <vector>

#include "SQLEngine/AEProcessor/AETree/AEInvalidAetException.h"
#include "SQLEngine/AEProcessor/AETree/AEValueExpr.h"
#include "SQLEngine/Parser/PSParserThrow.h"

namespace Kelvo::SQLEngine
{
    namespace
    {
        /// A join or cross join: its columns are its operands' side by side.
        bool IsSideBySide(const AERelationalExpr* in_node)
        {
            const AENodeType kind = in_node->GetNodeType();
            return (AE_NT_RX_JOIN == kind) || (AE_NT_RX_CROSSJOIN == kind);
        }
    }

    AEBinaryRelationalExpr::AEBinaryRelationalExpr(AERelationalExprPtr in_left, AERelationalExprPtr in_right)
        : AEBinaryRelationalExprBase(std::move(in_left), std::move(in_right))
    {
    }

    AEBinaryRelationalExpr::AEBinaryRelationalExpr(
        const AEBinaryRelationalExpr& in_pattern,
        AERelationalExprPtr in_left,
        AERelationalExprPtr in_right)
        : AEBinaryRelationalExprBase(
              std::move(in_left),
              std::move(in_right),
              static_cast<const AERelationalExpr&>(in_pattern))
    {
    }

    AEBinaryRelationalExpr::~AEBinaryRelationalExpr()
    {
        ReleaseLeftOperand();
    }

    void AEBinaryRelationalExpr::ReleaseLeftOperand()
    {
        AERelationalExprPtr pending = std::move(m_left);
        while (pending && IsSideBySide(pending.get()))
        {
            AERelationalExprPtr next = std::move(static_cast<AEBinaryRelationalExpr*>(pending.get())->m_left);
            pending = std::move(next);
        }
    }

    void AEBinaryRelationalExpr::RequireOperands(const char* in_unit, int in_line) const
    {
        if (!m_left || !m_right)
        {
            AEThrowInvalidAet(AEInvalidAetException(SEMakeSourceParams(in_unit, in_line)));
        }
    }

    const AERelationalExpr* AEBinaryRelationalExpr::GetSideBySideSpine(
        std::vector<const AEBinaryRelationalExpr*>& out_spine,
        const char* in_unit) const
    {
        // "a JOIN b ON .. JOIN c ON .." nests down the left operands: the chain is walked in
        // a loop, however long, not a call per join.
        out_spine.clear();
        const AEBinaryRelationalExpr* node = this;
        while (true)
        {
            node->RequireOperands(in_unit, __LINE__);
            out_spine.push_back(node);
            const AERelationalExpr* left = node->m_left.get();
            if (!IsSideBySide(left))
            {
                return left;
            }
            node = static_cast<const AEBinaryRelationalExpr*>(left);
        }
    }

    std::uint16_t AEBinaryRelationalExpr::GetSideBySideColumnCount(const char* in_unit) const
    {
        // Counts are added from this node down: no order of the sums passes 65535 unless
        // the total does.
        std::uint16_t count = 0;
        const AEBinaryRelationalExpr* node = this;
        while (true)
        {
            node->RequireOperands(in_unit, __LINE__);
            count = AESumColumnCounts(count, node->m_right->GetColumnCount());
            const AERelationalExpr* left = node->m_left.get();
            if (!IsSideBySide(left))
            {
                return AESumColumnCounts(count, left->GetColumnCount());
            }
            node = static_cast<const AEBinaryRelationalExpr*>(left);
        }
    }

    DSI::IColumn* AEBinaryRelationalExpr::GetSideBySideColumn(std::uint16_t in_column, const char* in_unit) const
    {
        // The columns run from the leftmost relation's to this node's right operand's.
        std::vector<const AEBinaryRelationalExpr*> spine;
        const AERelationalExpr* leftmost = GetSideBySideSpine(spine, in_unit);
        std::uint32_t first = leftmost->GetColumnCount();
        if (in_column < first)
        {
            return leftmost->GetColumn(in_column);
        }
        for (auto node = spine.rbegin(); node != spine.rend(); ++node)
        {
            const AERelationalExpr* right = (*node)->m_right.get();
            const std::uint32_t count = right->GetColumnCount();
            if (in_column < first + count)
            {
                return right->GetColumn(static_cast<std::uint16_t>(in_column - first));
            }
            first += count;
        }
        KELVO_THROW(SEInvalidArgumentException(SEMakeSourceParams(in_unit, __LINE__)));
    }

    void AEBinaryRelationalExpr::SetSideBySideDataNeeded(std::uint16_t in_column, bool in_isNeeded, const char* in_unit)
    {
        std::vector<const AEBinaryRelationalExpr*> spine;
        AERelationalExpr* leftmost = const_cast<AERelationalExpr*>(GetSideBySideSpine(spine, in_unit));
        std::uint32_t first = leftmost->GetColumnCount();
        if (in_column < first)
        {
            leftmost->SetDataNeeded(in_column, in_isNeeded);
            return;
        }
        // Past the last operand's columns the right operand of this node is told, as it
        // always was.
        for (auto node = spine.rbegin(); node != spine.rend(); ++node)
        {
            AERelationalExpr* right = (*node)->m_right.get();
            const std::uint32_t count = right->GetColumnCount();
            if ((in_column < first + count) || (*node == this))
            {
                right->SetDataNeeded(static_cast<std::uint16_t>(in_column - first), in_isNeeded);
                return;
            }
            first += count;
        }
    }

    bool AEBinaryRelationalExpr::FindSideBySideQColumn(
        const AEQColumnName& in_name,
        bool in_plain,
        bool in_quoted,
        AEColumnInfo& io_columnInfo,
        const char* in_unit) const
    {
        if (0 == in_name.m_column.GetLength())
        {
            KELVO_THROW(SEInvalidArgumentException(SEMakeSourceParams(in_unit, __LINE__)));
        }
        // The left operand first: a name both have resolves to the left, so the leftmost
        // relation of a chain of joins first, then the right operands from the innermost
        // join out.
        std::vector<const AEBinaryRelationalExpr*> spine;
        if (GetSideBySideSpine(spine, in_unit)->FindQColumn(in_name, in_plain, in_quoted, io_columnInfo))
        {
            return true;
        }
        for (auto node = spine.rbegin(); node != spine.rend(); ++node)
        {
            if ((*node)->m_right->FindQColumn(in_name, in_plain, in_quoted, io_columnInfo))
            {
                return true;
            }
        }
        return false;
    }
}
