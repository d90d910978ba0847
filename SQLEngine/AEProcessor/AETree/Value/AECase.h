#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "SQLEngine/AEProcessor/AETree/AEBooleanExpr.h"
#include "SQLEngine/AEProcessor/AETree/AEExprTemplates.h"
#include "SQLEngine/AEProcessor/AETree/AEValueExpr.h"
#include "SQLEngine/AEProcessor/AETree/AEValueList.h"

namespace Kelvo::SQLEngine
{
    class ICoercionHandler;

    using AESimpleWhenClauseBase = AEBinaryExprT<AEValueExpr, AEValueExpr, AEValueExpr, AEValueExprPtr, AEValueExprPtr>;
    using AESearchedWhenClauseBase = AEBinaryExprT<AEValueExpr, AEBooleanExpr, AEValueExpr, AEBooleanExprPtr, AEValueExprPtr>;

    /// WHEN v THEN r of a simple CASE. Its type is that of its result; it also keeps its own
    /// copy of the type in which its CASE compares the case operand with v, so the clause
    /// answers it even after the CASE is gone.
    class AESimpleWhenClause : public AESimpleWhenClauseBase
    {
    public:
        /// SEInvalidArgumentException for a null operand.
        AESimpleWhenClause(AEValueExprPtr in_whenOperand, AEValueExprPtr in_thenOperand);

        ~AESimpleWhenClause() override;

        void AcceptVisitor(AENodeVisitor& in_visitor) override;

        /// The operands are cloned; the comparison type is not (the CASE gives it again).
        AENode* Clone() const override;

        AE_NODE_KIND_IS(AE_NT_VX_SIMPLE_WHEN_CLAUSE)

        Support::kelvo_wstring GetLogString() const override;

        AE_OVERRIDE_CAST(SimpleWhenClause)

        /// Only the result: the CASE combines the results' types.
        void GetDependencies(std::vector<AENode*>& io_dependencies) override;

        Support::SqlTypeMetadata* GetMetadata() const override;
        DSI::DSIColumnMetadata* GetColumnMetadata() const override;

        /// SEInvalidOperationException ("GetComparisonMetadata") until the CASE set it.
        Support::SqlTypeMetadata* GetComparisonMetadata() const;

        /// Keeps a copy of in_metadata.
        void SetComparisonMetadata(const Support::SqlTypeMetadata& in_metadata);

    private:
        AESimpleWhenClause(const AESimpleWhenClause& in_other);

        std::unique_ptr<Support::SqlTypeMetadata> m_comparisonMetadata;
    };

    /// WHEN condition THEN r of a searched CASE; its type is that of its result.
    class AESearchedWhenClause : public AESearchedWhenClauseBase
    {
    public:
        AESearchedWhenClause(AEBooleanExprPtr in_condition, AEValueExprPtr in_thenOperand);

        void AcceptVisitor(AENodeVisitor& in_visitor) override;
        AENode* Clone() const override;

        AE_NODE_KIND_IS(AE_NT_VX_SEARCHED_WHEN_CLAUSE)

        Support::kelvo_wstring GetLogString() const override;

        AE_OVERRIDE_CAST(SearchedWhenClause)

        void GetDependencies(std::vector<AENode*>& io_dependencies) override;

        Support::SqlTypeMetadata* GetMetadata() const override;
        DSI::DSIColumnMetadata* GetColumnMetadata() const override;

    private:
        AESearchedWhenClause(const AESearchedWhenClause& in_other) = default;
    };

    /// In the condition of a searched CASE's WHEN clause, the value that clause gives (its
    /// THEN result) or, made to read the ELSE, the value the CASE gives when no condition
    /// holds. COALESCE(a, b) tests a and gives a, NULLIF(a, b) compares a and gives a: the
    /// condition reads the value where it stands instead of a copy of it, so the value is
    /// built, written and computed once, also when such forms nest in one another (a copy
    /// per level doubles at every level). The node has no children; it finds its value
    /// through its parents, and has that value's types.
    class AECaseValueRef : public AETerminalExprT<AEValueExpr>
    {
    public:
        /// in_value is the value read (its types are kept until the node has its parents).
        AECaseValueRef(const AEValueExpr& in_value, bool in_readsElse);

        void AcceptVisitor(AENodeVisitor& in_visitor) override;
        AENode* Clone() const override;

        AE_NODE_KIND_IS(AE_NT_VX_CASE_VALUE_REF)

        Support::kelvo_wstring GetLogString() const override;

        /// The same kind of value read (THEN or ELSE).
        bool IsEqual(const AENode* in_another) const override;

        /// The value's types once it is found, else those kept.
        Support::SqlTypeMetadata* GetMetadata() const override;
        DSI::DSIColumnMetadata* GetColumnMetadata() const override;
        void UpdateMetadata(AEMetadataContext* in_context) override;

        bool ReadsElse() const
        {
            return m_readsElse;
        }

        /// The value read: the THEN result of the nearest WHEN clause holding the node, or
        /// the ELSE of the nearest searched CASE. Null while there is none (the node is not
        /// placed yet).
        AEValueExpr* GetValue() const;

    private:
        AECaseValueRef(const AECaseValueRef& in_other) = default;

        bool m_readsElse;
    };

    /// CASE WHEN c THEN r ... [ELSE e] END. Its type is the type all non-NULL results are
    /// coerced to, as a UNION of them would be.
    class AESearchedCase : public AEValueExpr
    {
    public:
        /// The WHEN list and the handler are required (assertions); the ELSE may be null.
        AESearchedCase(std::unique_ptr<AEValueList> in_whenClauseList, AEValueExprPtr in_elseClause, ICoercionHandler* in_coercionHandler);

        ~AESearchedCase() override;

        void AcceptVisitor(AENodeVisitor& in_visitor) override;

        /// Clones the children and computes the metadata anew.
        AENode* Clone() const override;

        AE_NODE_KIND_IS(AE_NT_VX_SEARCHED_CASE)

        Support::kelvo_wstring GetLogString() const override;

        AE_OVERRIDE_CAST(SearchedCase)

        /// 0 the WHEN list, 1 the ELSE when present.
        std::uint32_t GetChildCount() const override;
        const AENode* GetChild(std::uint32_t in_index) const override;
        AENode* GetChild(std::uint32_t in_index) override;
        void GetDependencies(std::vector<AENode*>& io_dependencies) override;

        AEValueList* GetWhenClauseList() const
        {
            return m_whenClauses.get();
        }

        bool HasElseClause() const
        {
            return !m_elseClause.IsNull();
        }

        /// SEInvalidOperationException ("GetElseClause") without one.
        AEValueExpr* GetElseClause() const;

        /// Recomputes the result type. SEInvalidArgumentException for null,
        /// SEInvalidOperationException when there is an ELSE already.
        void SetElseClause(AEValueExprPtr in_elseClause);

        /// Hands the ELSE over and keeps the metadata as it is.
        AEValueExprPtr TakeElseClause();

    private:
        void InitializeMetadata();

        std::unique_ptr<AEValueList> m_whenClauses;
        AEValueExprPtr m_elseClause;
        ICoercionHandler* m_coercionHandler;
    };

    /// CASE x WHEN v THEN r ... [ELSE e] END. Besides the result type it fixes, per WHEN
    /// clause, the type in which x is compared with v.
    class AESimpleCase : public AEValueExpr
    {
    public:
        AESimpleCase(
            AEValueExprPtr in_caseOperand,
            std::unique_ptr<AEValueList> in_whenClauseList,
            AEValueExprPtr in_elseClause,
            ICoercionHandler* in_coercionHandler);

        ~AESimpleCase() override;

        void AcceptVisitor(AENodeVisitor& in_visitor) override;
        AENode* Clone() const override;

        AE_NODE_KIND_IS(AE_NT_VX_SIMPLE_CASE)

        Support::kelvo_wstring GetLogString() const override;

        AE_OVERRIDE_CAST(SimpleCase)

        /// 0 the case operand, 1 the WHEN list, 2 the ELSE when present.
        std::uint32_t GetChildCount() const override;
        const AENode* GetChild(std::uint32_t in_index) const override;
        AENode* GetChild(std::uint32_t in_index) override;
        void GetDependencies(std::vector<AENode*>& io_dependencies) override;

        /// Recomputes the result and comparison types.
        void UpdateMetadata(AEMetadataContext* in_context) override;

        AEValueList* GetWhenClauseList() const
        {
            return m_whenClauses.get();
        }

        bool HasElseClause() const
        {
            return !m_elseClause.IsNull();
        }

        bool HasCaseOperand() const
        {
            return !m_caseOperand.IsNull();
        }

        AEValueExpr* GetElseClause() const;
        AEValueExpr* GetCaseOperand() const;
        void SetElseClause(AEValueExprPtr in_elseClause);
        void SetCaseOperand(AEValueExprPtr in_caseOperand);
        AEValueExprPtr TakeElseClause();
        AEValueExprPtr TakeCaseOperand();

        /// Per WHEN clause, the column metadata of the comparison of the case operand.
        const std::vector<std::unique_ptr<DSI::DSIColumnMetadata>>& GetComparisonColumnMetadata() const
        {
            return m_comparisonColMetadata;
        }

        /// Per WHEN clause, the type of that comparison.
        const Support::SqlTypeMetadata* GetComparisonMetadata(std::size_t in_clause) const;

        /// The common type of the WHEN comparison values (parameters left out), the type a
        /// parameter standing as the case operand takes; computed once and kept. Null when
        /// every comparison value is a parameter.
        const Support::SqlTypeMetadata* GetWhenCommonMetadata();

    private:
        void InitializeMetadata();

        AEValueExprPtr m_caseOperand;
        std::unique_ptr<AEValueList> m_whenClauses;
        AEValueExprPtr m_elseClause;
        ICoercionHandler* m_coercionHandler;
        std::vector<std::unique_ptr<Support::SqlTypeMetadata>> m_comparisonMetadata;
        std::vector<std::unique_ptr<DSI::DSIColumnMetadata>> m_comparisonColMetadata;
        std::unique_ptr<Support::SqlTypeMetadata> m_whenCommonMetadata;
        bool m_whenCommonComputed = false;
    };
}
