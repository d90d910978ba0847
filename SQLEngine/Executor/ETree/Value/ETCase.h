#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "SQLEngine/Executor/ETree/Boolean/ETBooleanExpr.h"
#include "SQLEngine/Executor/ETree/Value/ETValueExpr.h"
#include "SQLEngine/Executor/ETree/Value/ETValueList.h"

namespace Kelvo::DSI
{
    class DSIColumnMetadata;
}

namespace Kelvo::Support
{
    class SqlTypeMetadata;
}

namespace Kelvo::SQLEngine
{
    class DSIExtOperatorFunctorFactory;
    class ETCachedValueExpr;

    /// WHEN condition THEN value.
    class ETSearchedWhenClause : public ETValueExpr
    {
    public:
        /// SEInvalidArgumentException for a null part.
        ETSearchedWhenClause(ETBooleanExprPtr in_condition, ETValueExprPtr in_value);

        void AcceptVisitor(ETNodeVisitor* in_visitor) override;

        ETNodeType GetNodeType() const override
        {
            return ET_NT_CASE;
        }

        std::size_t GetChildCount() const override
        {
            return 2;
        }

        ETNode* GetChild(std::size_t in_index) override;

        Support::kelvo_wstring GetLogString() const override
        {
            return Support::kelvo_wstring("ETSearchedWhenClause");
        }

        void Open() override;
        void Close() override;
        bool IsOpen() const override;
        void Reset() override;

        bool RetrieveData(ETDataRequest& io_request) override
        {
            return m_value->RetrieveData(io_request);
        }

        bool MarkCell() override
        {
            return m_value->MarkCell();
        }

        ETBooleanExpr& GetCondition() const
        {
            return *m_condition;
        }

    private:
        ETBooleanExprPtr m_condition;
        ETValueExprPtr m_value;
    };

    /// CASE WHEN ... THEN ... [ELSE ...] END: the value of the first clause whose condition is
    /// TRUE, else the ELSE value (NULL without one).
    class ETSearchedCase : public ETValueExpr
    {
    public:
        /// The list holds ETSearchedWhenClause nodes (null list: SEInvalidArgumentException).
        ETSearchedCase(std::unique_ptr<ETValueList> in_whenClauses, ETValueExprPtr in_elseValue);

        void AcceptVisitor(ETNodeVisitor* in_visitor) override;

        ETNodeType GetNodeType() const override
        {
            return ET_NT_CASE;
        }

        std::size_t GetChildCount() const override
        {
            return 2;
        }

        ETNode* GetChild(std::size_t in_index) override;

        Support::kelvo_wstring GetLogString() const override
        {
            return Support::kelvo_wstring("ETSearchedCase");
        }

        void Open() override;
        void Close() override;
        bool IsOpen() const override;
        void Reset() override;
        bool RetrieveData(ETDataRequest& io_request) override;
        bool MarkCell() override;

    private:
        ETValueExpr& Select();

        ETValueExprPtr m_elseValue;
        std::unique_ptr<ETValueList> m_whenClauses;
    };

    /// WHEN value THEN value of a simple CASE.
    class ETSimpleWhenClause : public ETValueExpr
    {
    public:
        /// SEInvalidArgumentException for a null part.
        ETSimpleWhenClause(ETValueExprPtr in_whenValue, ETValueExprPtr in_thenValue);

        void AcceptVisitor(ETNodeVisitor* in_visitor) override;

        ETNodeType GetNodeType() const override
        {
            return ET_NT_SIMPLE_WHEN_CLAUSE;
        }

        std::size_t GetChildCount() const override
        {
            return 2;
        }

        ETNode* GetChild(std::size_t in_index) override;

        Support::kelvo_wstring GetLogString() const override
        {
            return Support::kelvo_wstring("ETSimpleWhenClause");
        }

        void Open() override;
        void Close() override;
        bool IsOpen() const override;
        void Reset() override;

        bool RetrieveData(ETDataRequest& io_request) override
        {
            return m_thenValue->RetrieveData(io_request);
        }

        bool MarkCell() override
        {
            return m_thenValue->MarkCell();
        }

        const ETValueExprPtr& GetWhenValue() const
        {
            return m_whenValue;
        }

    private:
        ETValueExprPtr m_whenValue;
        ETValueExprPtr m_thenValue;
    };

    /// CASE operand WHEN value THEN value ... [ELSE ...] END. The operand is computed once
    /// per evaluation; each WHEN value is compared with it for equality, so a NULL operand
    /// or a NULL WHEN value (WHEN NULL included) never matches, as in SQL.
    class ETSimpleCase : public ETValueExpr
    {
    public:
        /// The list holds ETSimpleWhenClause nodes; in_comparisonTypes gives the comparison
        /// type of each clause (an operand of another type is converted by the caller). A
        /// comparison the factory cannot make raises SEInvalidArgumentException.
        ETSimpleCase(ETValueExprPtr in_operand,
                     std::unique_ptr<ETValueList> in_whenClauses,
                     ETValueExprPtr in_elseValue,
                     const std::vector<Support::SqlTypeMetadata*>& in_comparisonTypes,
                     DSI::DSIColumnMetadata* in_columnMetadata,
                     DSIExtOperatorFunctorFactory* in_hook,
                     bool in_nullAsEmpty);

        ~ETSimpleCase() override;

        void AcceptVisitor(ETNodeVisitor* in_visitor) override;

        ETNodeType GetNodeType() const override
        {
            return ET_NT_CASE;
        }

        std::size_t GetChildCount() const override
        {
            return 2;
        }

        ETNode* GetChild(std::size_t in_index) override;

        Support::kelvo_wstring GetLogString() const override
        {
            return Support::kelvo_wstring("ETSimpleCase");
        }

        void Open() override;
        void Close() override;
        bool IsOpen() const override;
        void Reset() override;
        bool RetrieveData(ETDataRequest& io_request) override;
        bool MarkCell() override;

    private:
        ETValueExpr& Select();

        Support::SharedPtr<ETCachedValueExpr> m_operand;
        std::vector<ETBooleanExprPtr> m_conditions;
        ETValueExprPtr m_elseValue;
        std::unique_ptr<ETValueList> m_whenClauses;
    };
}
