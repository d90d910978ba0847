/*
 * Implements the shared part of the binary set operators, whose left operands can form very long
 * chains. Destruction, cloning and SetDataNeeded therefore walk down the left side in loops, so
 * stack depth does not grow with the length of that chain. Result columns are computed from both
 * operands by InitializeMetadata and kept in m_columns, which the column getters read. A derived
 * constructor has to call it before anyone asks for columns.
 */
#include "SQLEngine/AEProcessor/AETree/Relational/AESetOperation.h"

#include <vector>

#include "DSI/DSIResultSetColumns.h"
#include "SQLEngine/AEProcessor/AETree/AEMetadataUtils.h"
#include "SQLEngine/Parser/PSParserThrow.h"

namespace Kelvo::SQLEngine
{
    namespace
    {
        constexpr const char* SET_OPERATION_UNIT = "AESetOperation";
    }

    AESetOperation::AESetOperation(
        ICoercionHandler* in_handler,
        AERelationalExprPtr in_left,
        AERelationalExprPtr in_right,
        bool in_isAll,
        std::int32_t in_lookupCode,
        std::int32_t in_sqlError)
        : AEBinaryRelationalExpr(std::move(in_left), std::move(in_right)),
          m_isAll(in_isAll),
          m_coercionHandler(in_handler),
          m_lookupCode(in_lookupCode),
          m_sqlError(in_sqlError)
    {
    }

    AESetOperation::AESetOperation(
        const AESetOperation& in_pattern,
        AERelationalExprPtr in_left,
        AERelationalExprPtr in_right)
        : AEBinaryRelationalExpr(in_pattern, std::move(in_left), std::move(in_right)), m_isAll(in_pattern.m_isAll),
          m_coercionHandler(in_pattern.m_coercionHandler), m_lookupCode(in_pattern.m_lookupCode),
          m_sqlError(in_pattern.m_sqlError)
    {
    }

    AESetOperation::~AESetOperation()
    {
        // Free a chain of set operations down the left operands link by link: freeing it the
        // plain way nests one destructor call per link, and a VALUES list of a hundred
        // thousand rows is such a chain.
        AERelationalExprPtr pending = std::move(m_left);
        // The loop stops at the first left operand that is not a set operation, or at null. Right
        // operands are not visited here; they go with the link that owns them.
        while (auto* link = dynamic_cast<AESetOperation*>(pending.get()))
        {
            // The left operand has to be taken out before pending is overwritten, since that
            // assignment destroys the link. The link's own destructor then finds m_left empty and
            // its loop ends at once.
            AERelationalExprPtr next = std::move(link->m_left);
            pending = std::move(next);
        }
    }

    AENode* AESetOperation::Clone() const
    {
        // Copy the innermost left operand first, then each link over the copy below it.
        std::vector<const AESetOperation*> links;
        const AERelationalExpr* bottom = this;
        // The first pass always succeeds because bottom starts at this. For (A UNION B) UNION C,
        // links becomes the outer node, then the inner one, and bottom ends at A.
        while (const auto* link = dynamic_cast<const AESetOperation*>(bottom))
        {
            links.push_back(link);
            bottom = link->m_left.get();
            if (nullptr == bottom)
            {
                PS_THROW_INVALID_ARG(SET_OPERATION_UNIT);
            }
        }
        AERelationalExprPtr copy(static_cast<AERelationalExpr*>(bottom->Clone()));
        // Walking backwards rebuilds from the inside out: in that example the copy of A is joined
        // with the copy of B first, and the result with the copy of C.
        for (auto link = links.rbegin(); link != links.rend(); ++link)
        {
            AERelationalExprPtr right(static_cast<AERelationalExpr*>((*link)->m_right->Clone()));
            // The move empties copy before reset stores the new node, so reset has nothing to free
            // and the old subtree lives on as the new node's left operand.
            copy.reset((*link)->MakeOver(std::move(copy), std::move(right)));
        }
        return copy.release();
    }

    void AESetOperation::InitializeMetadata()
    {
        if (nullptr == m_coercionHandler)
        {
            PS_THROW_INVALID_ARG(SET_OPERATION_UNIT);
        }
        m_columns = AEMetadataUtils::GetMetadataColsForSetOperation(*m_coercionHandler, *m_left, *m_right, m_lookupCode, m_sqlError);
    }

    // Valid only after InitializeMetadata has filled m_columns; the count comes from there and not
    // from the operands.
    std::uint16_t AESetOperation::GetColumnCount() const
    {
        return m_columns->GetColumnCount();
    }

    DSI::IColumn* AESetOperation::GetColumn(std::uint16_t in_column) const
    {
        if (in_column >= GetColumnCount())
        {
            PS_THROW_INVALID_ARG(SET_OPERATION_UNIT);
        }
        return m_columns->GetColumn(in_column);
    }

    void AESetOperation::SetDataNeeded(std::uint16_t in_column, bool in_isNeeded)
    {
        // Down a chain of set operations link by link, as when freeing it.
        AERelationalExpr* operand = this;
        while (auto* link = dynamic_cast<AESetOperation*>(operand))
        {
            // The same index is right for both sides because the operands have equal width.
            link->m_right->SetDataNeeded(in_column, in_isNeeded);
            operand = link->m_left.get();
        }
        operand->SetDataNeeded(in_column, in_isNeeded);
    }
}
