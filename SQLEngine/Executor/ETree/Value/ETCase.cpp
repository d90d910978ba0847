/*
 * Evaluates both forms of CASE: the searched one, whose WHEN clauses carry their own conditions,
 * and the simple one, whose operand is compared with each WHEN value. In both, Select tests the
 * conditions in clause order and returns the first clause whose condition is TRUE, or else the
 * ELSE value; RetrieveData and MarkCell are then forwarded to that node. Values that several
 * conditions read are cached for a single evaluation, and a scope object created before Select
 * drops those caches when the call ends. The simple form builds its equality conditions once, in
 * its constructor, over one cached operand.
 */
#include "SQLEngine/Executor/ETree/Value/ETCase.h"

#include "SQLEngine/Common/SEInvalidArgumentException.h"
#include "SQLEngine/Common/SEInvalidOperationException.h"
#include "SQLEngine/Common/SESqlEngineException.h"
#include "SQLEngine/Executor/ETree/Boolean/ETComparisonFactory.h"
#include "SQLEngine/Executor/ETree/ETNodeVisitor.h"
#include "SQLEngine/Executor/ETree/Value/ETNull.h"
#include "Support/Assertions.h"
#include "tools/kelvo_trace.h"

namespace Kelvo::SQLEngine
{
    namespace
    {
        /// The simple CASE's operand is computed again at the next evaluation, also when this
        /// one fails.
        class OperandCacheScope
        {
        public:
            explicit OperandCacheScope(ETCachedValueExpr& io_operand) : m_operand(io_operand)
            {
            }

            ~OperandCacheScope()
            {
                // Runs on a normal return and during unwinding alike. Without it the next row
                // would be compared with this row's operand.
                m_operand.InvalidateCache();
            }

            OperandCacheScope(const OperandCacheScope&) = delete;
            OperandCacheScope& operator=(const OperandCacheScope&) = delete;

        private:
            // Borrowed: the scope is a local of a method of the node that holds the operand, so
            // the operand outlives it.
            ETCachedValueExpr& m_operand;
        };

        /// A searched CASE's shared values are computed again at its next evaluation, also
        /// when this one fails.
        class SharedValuesScope
        {
        public:
            explicit SharedValuesScope(const std::vector<Support::SharedPtr<ETSharedCaseValue>>& in_values) : m_values(in_values)
            {
            }

            ~SharedValuesScope()
            {
                // With nothing shared the vector is empty and the loop does nothing.
                for (const Support::SharedPtr<ETSharedCaseValue>& value : m_values)
                {
                    value->InvalidateCache();
                }
            }

            SharedValuesScope(const SharedValuesScope&) = delete;
            SharedValuesScope& operator=(const SharedValuesScope&) = delete;

        private:
            // Refers to the node's own vector, which saves copying the pointers for each row; the
            // vector must not change while the scope lives.
            const std::vector<Support::SharedPtr<ETSharedCaseValue>>& m_values;
        };

        // A CASE without ELSE yields NULL. Putting an ETNull node in the gap lets Open, Close,
        // Reset and Select use m_elseValue without a null check.
        ETValueExprPtr ElseOrNull(ETValueExprPtr in_elseValue)
        {
            return in_elseValue.IsNull() ? ETValueExprPtr(new ETNull()) : std::move(in_elseValue);
        }

        /// Opens the value, then the other one; the first is closed again when the second
        /// fails.
        template <typename TFirst, typename TSecond>
        void OpenPair(TFirst& io_first, TSecond& io_second)
        {
            // Outside the try, since nothing has been opened yet that would need closing if this
            // fails.
            io_first.Open();
            try
            {
                io_second.Open();
            }
            catch (...)
            {
                io_first.Close();
                KELVO_RETHROW();
            }
        }
    }

    // WHEN condition THEN value.

    void ETSearchedWhenClause::AcceptVisitor(ETNodeVisitor* in_visitor)
    {
        KELVO_ASSERT_MSG(nullptr != in_visitor, "in_visitor");
        in_visitor->Visit(*this);
    }

    // Searched CASE.

    ETCaseValueReader::ETCaseValueReader(Support::SharedPtr<ETSharedCaseValue> in_value) : m_value(std::move(in_value))
    {
        // Tests the member, because the parameter has already been moved from.
        if (m_value.IsNull())
        {
            SETHROW_INVALID_ARG();
        }
    }

    void ETCaseValueReader::AcceptVisitor(ETNodeVisitor* in_visitor)
    {
        KELVO_ASSERT_MSG(nullptr != in_visitor, "in_visitor");
        in_visitor->DefaultVisit(*this);
    }

    ETNode* ETCaseValueReader::GetChild(std::size_t /* in_index */)
    {
        // Raises for every index, so a tree walk cannot reach the shared value through its
        // readers.
        SETHROW_INVALID_OPR("GetChild");
    }

    ETSearchedCase::ETSearchedCase(std::unique_ptr<ETValueList> in_whenClauses,
                                   ETValueExprPtr in_elseValue,
                                   std::vector<Support::SharedPtr<ETSharedCaseValue>> in_shared) :
        m_elseValue(ElseOrNull(std::move(in_elseValue))),
        m_whenClauses(std::move(in_whenClauses)),
        m_shared(std::move(in_shared))
    {
        // Only the clause list is mandatory, as a missing ELSE has already become ETNull. Entries
        // of in_shared must not be null: SharedValuesScope dereferences each one.
        if (!m_whenClauses)
        {
            SETHROW_INVALID_ARG();
        }
    }

    void ETSearchedCase::AcceptVisitor(ETNodeVisitor* in_visitor)
    {
        KELVO_ASSERT_MSG(nullptr != in_visitor, "in_visitor");
        in_visitor->Visit(*this);
    }

    ETNode* ETSearchedCase::GetChild(std::size_t in_index)
    {
        // Child 0 is the whole list of WHEN clauses, not the first clause.
        if (0 == in_index)
        {
            return m_whenClauses.get();
        }
        if (1 == in_index)
        {
            return m_elseValue.Get();
        }
        SETHROW_INVALID_OPR("GetChild");
    }

    void ETSearchedCase::Open()
    {
        OpenPair(*m_whenClauses, *m_elseValue);
    }

    void ETSearchedCase::Close()
    {
        m_whenClauses->Close();
        m_elseValue->Close();
    }

    bool ETSearchedCase::IsOpen() const
    {
        return m_whenClauses->IsOpen() && m_elseValue->IsOpen();
    }

    void ETSearchedCase::Reset()
    {
        m_whenClauses->Reset();
        m_elseValue->Reset();
    }

    ETValueExpr& ETSearchedCase::Select()
    {
        for (std::size_t index = 0; index < m_whenClauses->GetChildCount(); ++index)
        {
            // The cast is unchecked: the list must hold nothing but ETSearchedWhenClause nodes.
            auto* clause = static_cast<ETSearchedWhenClause*>(m_whenClauses->GetChild(index));
            // UNKNOWN counts as no match, just like FALSE. For WHEN a > 5 THEN 1 WHEN a > 2 THEN
            // 2, a = 7 stops at the first clause and the second condition is not evaluated; a NULL
            // a matches neither and falls to ELSE.
            if (ET_TRUE == clause->GetCondition().Evaluate())
            {
                return *clause;
            }
        }
        return *m_elseValue;
    }

    bool ETSearchedCase::RetrieveData(ETDataRequest& io_request)
    {
        // Must be a named local made before Select: it then lasts until the fetch has returned, so
        // the conditions and the chosen value work with the same cached values.
        const SharedValuesScope scope(m_shared);
        return Select().RetrieveData(io_request);
    }

    bool ETSearchedCase::MarkCell()
    {
        // Selects afresh with its own cache scope, rather than relying on the clause an earlier
        // RetrieveData chose.
        const SharedValuesScope scope(m_shared);
        return Select().MarkCell();
    }

    // WHEN value THEN value.

    void ETSimpleWhenClause::AcceptVisitor(ETNodeVisitor* in_visitor)
    {
        KELVO_ASSERT_MSG(nullptr != in_visitor, "in_visitor");
        in_visitor->Visit(*this);
    }

    // Simple CASE.

    ETSimpleCase::ETSimpleCase(ETValueExprPtr in_operand,
                               std::unique_ptr<ETValueList> in_whenClauses,
                               ETValueExprPtr in_elseValue,
                               const std::vector<Support::SqlTypeMetadata*>& in_comparisonTypes,
                               DSI::DSIColumnMetadata* in_columnMetadata,
                               DSIExtOperatorFunctorFactory* in_hook,
                               bool in_nullAsEmpty,
                               const std::vector<bool>& in_blankPadded) :
        m_elseValue(ElseOrNull(std::move(in_elseValue))),
        m_whenClauses(std::move(in_whenClauses))
    {
        // There is one comparison type per clause, and the blank-padding flags are either absent
        // or just as many: three clauses need three types and zero or three flags. The null test
        // of the list comes before its child count is read.
        if (in_operand.IsNull() || !m_whenClauses || (in_comparisonTypes.size() != m_whenClauses->GetChildCount()) ||
            (!in_blankPadded.empty() && (in_blankPadded.size() != in_comparisonTypes.size())))
        {
            SETHROW_INVALID_ARG();
        }
        // All conditions share this one node, so an operand compared with four WHEN values need
        // not be computed four times per row.
        m_operand = Support::SharedPtr<ETCachedValueExpr>(new ETCachedValueExpr(std::move(in_operand)));
        for (std::size_t index = 0; index < m_whenClauses->GetChildCount(); ++index)
        {
            auto* clause = static_cast<ETSimpleWhenClause*>(m_whenClauses->GetChild(index));
            // WHEN NULL too is an equality: it is never TRUE, as in SQL.
            ETBooleanExprPtr condition = ETComparisonFactory::MakeNewComparison(
                SE_COMP_EQ, in_comparisonTypes[index], in_columnMetadata, ETValueExprPtr(m_operand.Get()), clause->GetWhenValue(),
                in_hook, in_nullAsEmpty, !in_blankPadded.empty() && in_blankPadded[index]);
            // Select and the lifecycle methods dereference the conditions unchecked, so a null one
            // is refused here.
            if (!condition)
            {
                SETHROW_INVALID_ARG();
            }
            // Keeps condition i paired with clause i; Select uses the same index for both.
            m_conditions.push_back(std::move(condition));
        }
    }

    ETSimpleCase::~ETSimpleCase() = default;

    void ETSimpleCase::AcceptVisitor(ETNodeVisitor* in_visitor)
    {
        KELVO_ASSERT_MSG(nullptr != in_visitor, "in_visitor");
        in_visitor->Visit(*this);
    }

    ETNode* ETSimpleCase::GetChild(std::size_t in_index)
    {
        KELVO_ASSERT_MSG(2 > in_index, "2 > in_index");
        // The operand and the generated conditions are not exposed as children. The cast gives
        // both branches the common type ETNode*.
        return (0 == in_index) ? static_cast<ETNode*>(m_whenClauses.get()) : m_elseValue.Get();
    }

    void ETSimpleCase::Open()
    {
        m_operand->Open();
        try
        {
            OpenPair(*m_whenClauses, *m_elseValue);
            try
            {
                for (const ETBooleanExprPtr& condition : m_conditions)
                {
                    condition->Open();
                }
            }
            catch (...)
            {
                // Undoes OpenPair only; the rethrow then enters the outer handler, which closes
                // the conditions and the operand. If OpenPair itself fails, it has closed its own
                // first value and this handler is skipped.
                m_whenClauses->Close();
                m_elseValue->Close();
                KELVO_RETHROW();
            }
        }
        catch (...)
        {
            // Closes every condition, however far opening got. If the second of three fails, the
            // third is closed without having been opened, so Close on a condition has to tolerate
            // that.
            for (const ETBooleanExprPtr& condition : m_conditions)
            {
                condition->Close();
            }
            m_operand->Close();
            KELVO_RETHROW();
        }
    }

    void ETSimpleCase::Close()
    {
        m_operand->Close();
        m_whenClauses->Close();
        m_elseValue->Close();
        for (const ETBooleanExprPtr& condition : m_conditions)
        {
            condition->Close();
        }
    }

    bool ETSimpleCase::IsOpen() const
    {
        for (const ETBooleanExprPtr& condition : m_conditions)
        {
            if (!condition->IsOpen())
            {
                return false;
            }
        }
        return m_whenClauses->IsOpen() && m_operand->IsOpen() && m_elseValue->IsOpen();
    }

    void ETSimpleCase::Reset()
    {
        m_operand->Reset();
        m_whenClauses->Reset();
        m_elseValue->Reset();
        for (const ETBooleanExprPtr& condition : m_conditions)
        {
            condition->Reset();
        }
    }

    ETValueExpr& ETSimpleCase::Select()
    {
        for (std::size_t index = 0; index < m_conditions.size(); ++index)
        {
            // For CASE x WHEN 1 THEN 'a' WHEN 2 THEN 'b' with x = 2, condition 0 is not TRUE,
            // condition 1 is, and clause 1 is returned. A NULL x makes no equality TRUE, so ELSE
            // is taken.
            if (ET_TRUE == m_conditions[index]->Evaluate())
            {
                return *static_cast<ETSimpleWhenClause*>(m_whenClauses->GetChild(index));
            }
        }
        return *m_elseValue;
    }

    bool ETSimpleCase::RetrieveData(ETDataRequest& io_request)
    {
        // Created before Select, so a condition that throws leaves no cached operand behind for
        // the next row.
        const OperandCacheScope scope(*m_operand);
        return Select().RetrieveData(io_request);
    }

    bool ETSimpleCase::MarkCell()
    {
        // Marking repeats the selection and computes the operand anew, since the previous call's
        // scope has dropped the cached value.
        const OperandCacheScope scope(*m_operand);
        return Select().MarkCell();
    }
}
