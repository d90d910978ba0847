#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "SQLEngine/Common/SEInvalidArgumentException.h"
#include "SQLEngine/Common/SESqlEngineException.h"
#include "SQLEngine/Executor/ETree/Boolean/ETBooleanExpr.h"
#include "SQLEngine/Executor/ETree/Value/ETExprTemplateSupport.h"
#include "SQLEngine/Executor/ETree/Value/ETNull.h"
#include "Support/Assertions.h"
#include "tools/kelvo_trace.h"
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

    /// A WHEN clause: its test (child 0) and the value it gives (child 1), which answers
    /// the clause's value requests.
    template <typename TWhen, typename TWhenPtr>
    class ETWhenClauseT : public ETValueExpr
    {
    public:
        std::size_t GetChildCount() const override
        {
            return 2;
        }

        /// Assertion "2 > in_index".
        ETNode* GetChild(std::size_t in_index) override
        {
            KELVO_ASSERT_MSG(2 > in_index, "2 > in_index");
            return (0 == in_index) ? static_cast<ETNode*>(ETExprTemplateSupport::RawOf(m_when)) : m_thenValue.Get();
        }

        /// The test, then the value; the test is closed again when the value fails.
        void Open() override
        {
            m_when->Open();
            try
            {
                m_thenValue->Open();
            }
            catch (...)
            {
                m_when->Close();
                KELVO_RETHROW();
            }
        }

        void Close() override
        {
            m_when->Close();
            m_thenValue->Close();
        }

        bool IsOpen() const override
        {
            return m_when->IsOpen() && m_thenValue->IsOpen();
        }

        void Reset() override
        {
            m_when->Reset();
            m_thenValue->Reset();
        }

        bool RetrieveData(ETDataRequest& io_request) override
        {
            return m_thenValue->RetrieveData(io_request);
        }

        bool MarkCell() override
        {
            return m_thenValue->MarkCell();
        }

    protected:
        /// SEInvalidArgumentException for a null part.
        ETWhenClauseT(TWhenPtr in_when, ETValueExprPtr in_thenValue) : m_when(std::move(in_when)), m_thenValue(std::move(in_thenValue))
        {
            if ((nullptr == ETExprTemplateSupport::RawOf(m_when)) || m_thenValue.IsNull())
            {
                SETHROW_INVALID_ARG();
            }
        }

        TWhenPtr m_when;
        ETValueExprPtr m_thenValue;
    };

    /// WHEN condition THEN value.
    class ETSearchedWhenClause : public ETWhenClauseT<ETBooleanExpr, ETBooleanExprPtr>
    {
    public:
        ETSearchedWhenClause(ETBooleanExprPtr in_condition, ETValueExprPtr in_value) : ETWhenClauseT(std::move(in_condition), std::move(in_value))
        {
        }

        void AcceptVisitor(ETNodeVisitor* in_visitor) override;

        ETNodeType GetNodeType() const override
        {
            return ET_NT_CASE;
        }

        Support::kelvo_wstring GetLogString() const override
        {
            return Support::kelvo_wstring("ETSearchedWhenClause");
        }

        ETBooleanExpr& GetCondition() const
        {
            return *m_when;
        }
    };

    /// A value of a searched CASE that a condition of the CASE reads too (COALESCE tests the
    /// value it gives, NULLIF compares it): computed once per evaluation of the CASE, which
    /// forgets it after each. It stands where the value is given; the conditions read it
    /// through an ETCaseValueReader.
    class ETSharedCaseValue : public ETCachedValueExpr
    {
    public:
        using ETCachedValueExpr::ETCachedValueExpr;

        bool MarkCell() override
        {
            return static_cast<ETValueExpr*>(GetChild(0))->MarkCell();
        }
    };

    /// A condition's read of a shared value of its CASE. It has no children: the value is
    /// opened, closed and walked where it is given, once.
    class ETCaseValueReader : public ETValueExpr
    {
    public:
        explicit ETCaseValueReader(Support::SharedPtr<ETSharedCaseValue> in_value);

        void AcceptVisitor(ETNodeVisitor* in_visitor) override;

        ETNodeType GetNodeType() const override
        {
            return ET_NT_CACHED_VALUE_EXPR;
        }

        std::size_t GetChildCount() const override
        {
            return 0;
        }

        /// SEInvalidOperationException ("GetChild").
        ETNode* GetChild(std::size_t in_index) override;

        Support::kelvo_wstring GetLogString() const override
        {
            return Support::kelvo_wstring("ETCaseValueReader");
        }

        /// The reader's own state: asking the value would walk it once per reader.
        void Open() override
        {
            m_isOpen = true;
        }

        void Close() override
        {
            m_isOpen = false;
        }

        bool IsOpen() const override
        {
            return m_isOpen;
        }

        void Reset() override
        {
        }

        bool RetrieveData(ETDataRequest& io_request) override
        {
            return m_value->RetrieveData(io_request);
        }

    private:
        Support::SharedPtr<ETSharedCaseValue> m_value;
        bool m_isOpen = false;
    };

    /// CASE WHEN ... THEN ... [ELSE ...] END: the value of the first clause whose condition is
    /// TRUE, else the ELSE value (NULL without one).
    class ETSearchedCase : public ETValueExpr
    {
    public:
        /// The list holds ETSearchedWhenClause nodes (null list: SEInvalidArgumentException).
        /// in_shared are the values among the clauses' and the ELSE that conditions read too.
        ETSearchedCase(std::unique_ptr<ETValueList> in_whenClauses,
                       ETValueExprPtr in_elseValue,
                       std::vector<Support::SharedPtr<ETSharedCaseValue>> in_shared = {});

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
        std::vector<Support::SharedPtr<ETSharedCaseValue>> m_shared;
    };

    /// WHEN value THEN value of a simple CASE.
    class ETSimpleWhenClause : public ETWhenClauseT<ETValueExpr, ETValueExprPtr>
    {
    public:
        ETSimpleWhenClause(ETValueExprPtr in_whenValue, ETValueExprPtr in_thenValue) :
            ETWhenClauseT(std::move(in_whenValue), std::move(in_thenValue))
        {
        }

        void AcceptVisitor(ETNodeVisitor* in_visitor) override;

        ETNodeType GetNodeType() const override
        {
            return ET_NT_SIMPLE_WHEN_CLAUSE;
        }

        Support::kelvo_wstring GetLogString() const override
        {
            return Support::kelvo_wstring("ETSimpleWhenClause");
        }

        const ETValueExprPtr& GetWhenValue() const
        {
            return m_when;
        }
    };

    /// CASE operand WHEN value THEN value ... [ELSE ...] END. The operand is computed once
    /// per evaluation; each WHEN value is compared with it for equality, so a NULL operand
    /// or a NULL WHEN value (WHEN NULL included) never matches, as in SQL.
    class ETSimpleCase : public ETValueExpr
    {
    public:
        /// The list holds ETSimpleWhenClause nodes; in_comparisonTypes gives the comparison
        /// type of each clause (an operand of another type is converted by the caller), and
        /// in_blankPadded whether it compares text blank-padded (none does when empty). A
        /// comparison the factory cannot make raises SEInvalidArgumentException.
        ETSimpleCase(ETValueExprPtr in_operand,
                     std::unique_ptr<ETValueList> in_whenClauses,
                     ETValueExprPtr in_elseValue,
                     const std::vector<Support::SqlTypeMetadata*>& in_comparisonTypes,
                     DSI::DSIColumnMetadata* in_columnMetadata,
                     DSIExtOperatorFunctorFactory* in_hook,
                     bool in_nullAsEmpty,
                     const std::vector<bool>& in_blankPadded = {});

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
