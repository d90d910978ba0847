#pragma once

#include <memory>

#include "DSI/DSIColumnMetadata.h"
#include "SQLEngine/AEProcessor/AETree/AEExprTemplates.h"
#include "SQLEngine/AEProcessor/AETree/AENode.h"
#include "Support/Assertions.h"
#include "Support/TypedDataWrapper/SqlTypeMetadata.h"

namespace Kelvo::Support
{
    class SqlTypeMetadata;
}

namespace Kelvo::SQLEngine
{
    class AEBinaryBooleanExpr;
    class ETBooleanExpr;

    /// The casts of the boolean family; each class answers its own, every other one throws.
#define AE_BOOLEAN_CASTS(X)                                                                      \
    X(And)                                                                                       \
    X(BooleanTrue)                                                                               \
    X(Comparison)                                                                                \
    X(ExistsPredicate)                                                                           \
    X(InPredicate)                                                                               \
    X(LikePredicate)                                                                             \
    X(Not)                                                                                       \
    X(NullPredicate)                                                                             \
    X(Or)                                                                                        \
    X(QuantifiedComparison)

    /// The base of every search condition (WHERE, HAVING, ON, CASE WHEN and the operands of
    /// AND, OR and NOT). A boolean node has one owner, the parent holding it. A predicate
    /// fixes when it is built the type in which it compares its operands (the coerced
    /// metadata) and the column metadata that goes with it.
    class AEBooleanExpr : public AENode
    {
    public:
        // In line: a predicate's class folds it into its own deleting destructor. The members
        // go in the order they always went: the column record, then the type record.
        ~AEBooleanExpr() override = default;

        bool IsBooleanExpr() const override
        {
            return true;
        }

        AE_OVERRIDE_CAST(BooleanExpr)

        /// True in AND and OR.
        virtual bool IsBinaryBooleanExpr() const
        {
            return false;
        }

        AE_DECLARE_CAST(BinaryBooleanExpr)

        /// True in the predicates (comparisons, LIKE, IN, EXISTS, IS NULL).
        virtual bool IsPredicate() const
        {
            return false;
        }

        /// Replaces the coerced type metadata.
        virtual void SetCoercedMetadata(std::unique_ptr<Support::SqlTypeMetadata> in_metadata);

        /// The coerced type metadata; null until set.
        virtual const Support::SqlTypeMetadata* GetCoercedMetadata() const;

        /// Sets the coerced type metadata to a copy of in_kept, a record of the process that
        /// is never changed nor freed (not null); the copy is made when first asked for.
        void SetKeptCoercedMetadata(const Support::SqlTypeMetadata* in_kept)
        {
            KELVO_ASSERT(in_kept);
            m_coercedMetadata.reset();
            m_keptCoercedMetadata = in_kept;
        }

        // In line: a predicate's constructor sets it by a direct call.
        virtual void SetCoercedColumnMetadata(std::unique_ptr<DSI::DSIColumnMetadata> in_metadata)
        {
            m_coercedColMetadata = std::move(in_metadata);
        }

        virtual const DSI::DSIColumnMetadata* GetCoercedColumnMetadata() const;

        virtual DSI::DSIColumnMetadata* GetCoercedColumnMetadata();

        /// Set once the optimizer has pushed the predicate down.
        virtual void SetOptimized(bool in_isOptimized);

        virtual bool IsOptimized() const;

        /// The same mark under the name filter placement uses.
        void SetIsPushedDown(bool in_isPushedDown)
        {
            SetOptimized(in_isPushedDown);
        }

        bool IsPushedDown() const
        {
            return IsOptimized();
        }

        AE_BOOLEAN_CASTS(AE_DECLARE_CAST)

        /// The execution node built for the predicate (not owned); SEInvalidArgumentException
        /// for null.
        void SetMaterializedExpr(ETBooleanExpr* in_expr);

        ETBooleanExpr* GetMaterializedExpr() const
        {
            return m_materializedExpr;
        }

    protected:
        // In line: each predicate's constructor folds it into its own.
        AEBooleanExpr() = default;

        /// Clones of both coerced metadata and the optimized flag; no parent, no execution
        /// node.
        AEBooleanExpr(const AEBooleanExpr& in_other);

    private:
        // Made from m_keptCoercedMetadata when first asked for: a statement passed down whole
        // never asks a predicate for its type, and a copy was most of the cost of typing a
        // comparison of integers.
        mutable std::unique_ptr<Support::SqlTypeMetadata> m_coercedMetadata;
        const Support::SqlTypeMetadata* m_keptCoercedMetadata = nullptr;
        std::unique_ptr<DSI::DSIColumnMetadata> m_coercedColMetadata;
        bool m_isOptimized = false;
        ETBooleanExpr* m_materializedExpr = nullptr;
    };

    using AEBooleanExprPtr = std::unique_ptr<AEBooleanExpr>;

    using AEBinaryBooleanExprBase = AEBinaryExprT<AEBooleanExpr, AEBooleanExpr, AEBooleanExpr, AEBooleanExprPtr, AEBooleanExprPtr>;

    /// The connectives over two owned conditions (AND, OR).
    class AEBinaryBooleanExpr : public AEBinaryBooleanExprBase
    {
    public:
        bool IsBinaryBooleanExpr() const override
        {
            return true;
        }

        AE_OVERRIDE_CAST(BinaryBooleanExpr)

    protected:
        /// SEInvalidArgumentException for a null operand; nothing is kept. (In line: AND's
        /// and OR's constructors fold it into their own.)
        AEBinaryBooleanExpr(AEBooleanExprPtr&& in_left, AEBooleanExprPtr&& in_right)
            : AEBinaryBooleanExprBase(std::move(in_left), std::move(in_right))
        {
        }

        AEBinaryBooleanExpr(const AEBinaryBooleanExpr& in_other) = default;
    };
}
