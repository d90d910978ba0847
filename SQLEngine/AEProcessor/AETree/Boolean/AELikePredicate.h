#pragma once

#include "SQLEngine/AEProcessor/AETree/AEBooleanExpr.h"
#include "SQLEngine/AEProcessor/AETree/AEValueExpr.h"

namespace Kelvo::SQLEngine
{
    class DSIExtDataEngineContext;

    using AELikePredicateBase = AEBinaryExprT<AEBooleanExpr, AEValueExpr, AEValueExpr, AEValueExprPtr, AEValueExprPtr>;

    /// match LIKE pattern [ESCAPE escape]. Both operands must be character data or convert to
    /// it; the node settles when it is built the type in which it matches and the column
    /// metadata that goes with it. Children: 0 the match value, 1 the pattern, 2 the escape
    /// character when there is one.
    class AELikePredicate : public AELikePredicateBase
    {
    public:
        /// The context must not be null; the escape character may be. SEInvalidArgumentException
        /// for a null match value or pattern; LikePredicateRequiresCharTypes for an operand
        /// that is not character data and does not convert to CHAR;
        /// CompareBinaryTypesNotSupported for binary operands.
        AELikePredicate(
            DSIExtDataEngineContext* in_context,
            AEValueExprPtr in_matchValue,
            AEValueExprPtr in_pattern,
            AEValueExprPtr in_escapeCharacter);

        void AcceptVisitor(AENodeVisitor& in_visitor) override;

        /// Copies the coerced metadata; nothing is recomputed.
        AENode* Clone() const override;

        AE_NODE_KIND_IS(AE_NT_BX_LIKE)

        Support::kelvo_wstring GetLogString() const override;

        bool IsPredicate() const override
        {
            return true;
        }

        AE_OVERRIDE_CAST(LikePredicate)

        /// 3 with an escape character, else 2.
        std::uint32_t GetChildCount() const override;

        /// SEInvalidArgumentException for 2 without an escape character and above 2.
        const AENode* GetChild(std::uint32_t in_index) const override;

        AENode* GetChild(std::uint32_t in_index) override;

        bool HasEscapeCharacter() const
        {
            return static_cast<bool>(m_escapeCharacter);
        }

        AEValueExpr* GetEscapeCharacter() const
        {
            return m_escapeCharacter.Get();
        }

        /// SEInvalidArgumentException for null, SEInvalidOperationException when the predicate
        /// has one already. The coerced metadata stays as it was.
        void SetEscapeCharacter(AEValueExprPtr in_escapeCharacter);

        /// Hands the escape character to the caller; SEInvalidOperationException when there
        /// is none.
        AEValueExprPtr TakeEscapeCharacter();

    private:
        AELikePredicate(const AELikePredicate& in_other);

        void InitializeMetadata(DSIExtDataEngineContext* in_context);

        AEValueExprPtr m_escapeCharacter;
    };
}
