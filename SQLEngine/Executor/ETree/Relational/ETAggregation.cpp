/*
 * Computes aggregates over an operand's rows in two ways. ETAggregation keeps running values in
 * the projection list: DoMove resets them, then either loops over the operand itself (scalar) or
 * moves it once per group while the listener updates the list for each reported row.
 * ETHashAggregation leaves reading, grouping and results to m_wrapper, which gets the operand and
 * the aggregate functions at construction. In both, RetrieveData answers for the row last moved
 * to.
 */
#include "SQLEngine/Executor/ETree/Relational/ETAggregation.h"

#include "DSI/DSIDirection.h"
#include "DSI/IColumns.h"
#include "DSI/MemoryManager.h"
#include "SQLEngine/Common/SEInvalidArgumentException.h"
#include "SQLEngine/Common/SESqlEngineException.h"
#include "SQLEngine/Common/SEUtilities.h"
#include "SQLEngine/Executor/ETree/Aggregate/ETHashAggrFnWrapper.h"
#include "SQLEngine/Executor/ETree/ETNodeVisitor.h"
#include "SQLEngine/Executor/TemporaryTable/ETHashAggWrapper.h"
#include "Support/Assertions.h"
#include "Support/NumericCast.h"
#include "tools/kelvo_trace.h"

namespace Kelvo::SQLEngine
{
    ETDuplicatedRowListener::ETDuplicatedRowListener(ETValueList* in_aggrProjList) : m_aggrProjList(in_aggrProjList)
    {
        KELVO_ASSERT_MSG(nullptr != in_aggrProjList, "in_aggrProjList");
    }

    void ETDuplicatedRowListener::NotifyRow()
    {
        // Runs while the operand is inside its Move, after DoMove has reset the list, so the
        // aggregates cover the whole group when that Move returns.
        m_aggrProjList->Update();
    }

    namespace
    {
        // Called from the initializer list ahead of the listener's own assertion, so a null
        // operand or list raises the invalid argument exception instead. It is given the members,
        // because the constructor's parameters have been moved from by then.
        ETValueList* CheckedList(const std::unique_ptr<ETRelationalExpr>& in_operand, const ETValueListPtr& in_list)
        {
            if (!in_operand || !in_list)
            {
                SETHROW_INVALID_ARG();
            }
            return in_list.get();
        }
    }

    ETAggregation::ETAggregation(std::unique_ptr<ETRelationalExpr> in_operand, ETValueListPtr in_projectionList,
                                 DSI::IColumns* in_columns, const std::atomic<bool>* in_isCanceled, bool in_isGrouped) :
        ETUnaryRelationalExpr(std::move(in_operand)),
        m_projectionList(std::move(in_projectionList)),
        m_columns(in_columns),
        m_listener(CheckedList(m_operand, m_projectionList)),
        m_isGrouped(in_isGrouped),
        m_isCanceled(in_isCanceled)
    {
    }

    ETAggregation::~ETAggregation()
    {
        // For a hash aggregation the derived destructor has run first, so its wrapper no longer
        // needs the list or the operand.
        m_projectionList.reset();
        m_operand.reset();
    }

    void ETAggregation::AcceptVisitor(ETNodeVisitor* in_visitor)
    {
        KELVO_ASSERT_MSG(nullptr != in_visitor, "in_visitor");
        in_visitor->Visit(*this);
    }

    ETNode* ETAggregation::GetChild(std::size_t in_index)
    {
        if (0 == in_index)
        {
            return m_operand.get();
        }
        if (1 == in_index)
        {
            return m_projectionList.get();
        }
        SETHROW_INVALID_ARG();
    }

    void ETAggregation::Open(const Context& in_context)
    {
        // Rejected before anything is opened, so there is nothing to undo.
        if (0 != in_context.m_cursorType)
        {
            SETHROW_INVALID_ARG();
        }
        m_isDone = false;
        OpenParts();
    }

    void ETAggregation::OpenParts()
    {
        // A fresh context keeps the caller's settings, such as a row limit on the output, away
        // from the input: the aggregates need all of its rows.
        m_operand->Open(Context{});
        try
        {
            m_projectionList->Open();
        }
        catch (...)
        {
            m_operand->Close();
            KELVO_RETHROW();
        }
    }

    void ETAggregation::Close()
    {
        m_operand->Close();
        m_projectionList->Close();
    }

    void ETAggregation::Reset()
    {
        m_operand->Reset();
        m_projectionList->Reset();
        // Lets a scalar aggregation deliver its single row again.
        m_isDone = false;
    }

    DSI::IColumn* ETAggregation::GetColumn(std::uint16_t in_column) const
    {
        if ((in_column >= GetColumnCount()) || (nullptr == m_columns))
        {
            SETHROW_INVALID_ARG();
        }
        return m_columns->GetColumn(in_column);
    }

    std::uint16_t ETAggregation::GetColumnCount() const
    {
        return Support::NumericCast<std::uint16_t>(m_projectionList->GetChildCount(), __func__, __FILE__, __LINE__);
    }

    void ETAggregation::CheckCanceled() const
    {
        if (nullptr != m_isCanceled)
        {
            CheckAndThrowIfCanceled(*m_isCanceled);
        }
    }

    bool ETAggregation::DoMove(const ETMoveRequest& in_request)
    {
        if (DSI::DSI_DIR_NEXT != in_request.m_direction)
        {
            SETHROW_INVALID_ARG();
        }
        CheckCanceled();
        // Must come before the operand moves: in the grouped case that move already feeds the new
        // group's rows into the list.
        m_projectionList->Reset();
        if (m_isGrouped)
        {
            // One operand move is one group. There is no Update here, since the listener has made
            // one for each input row and another would count a row twice.
            return m_operand->Move(in_request);
        }
        if (m_isDone)
        {
            return false;
        }
        // Over 3 rows there are three updates, then the fourth Move returns false and the finished
        // row is reported with true; the next DoMove returns false through m_isDone. Cancellation
        // is checked per row because a single call reads the whole input.
        for (;;)
        {
            CheckCanceled();
            if (!m_operand->Move(in_request))
            {
                // One row even over no rows: the aggregates of nothing.
                m_isDone = true;
                return true;
            }
            m_projectionList->Update();
        }
    }

    ETHashAggregation::ETHashAggregation(std::unique_ptr<ETRelationalExpr> in_operand,
                                         ETValueListPtr in_projectionList,
                                         DSI::IColumns* in_columns,
                                         std::unique_ptr<DSI::IColumns> in_inputColumns,
                                         const std::atomic<bool>* in_isCanceled,
                                         DSI::IMemoryContext* in_memoryContext,
                                         std::uint16_t in_groupingCount,
                                         DSI::MemoryManager* in_memoryManager) :
        ETAggregation(std::move(in_operand), std::move(in_projectionList), in_columns, in_isCanceled, true),
        m_groupingCount(in_groupingCount),
        m_aggregateCount(0),
        m_inputColumns(std::move(in_inputColumns))
    {
        const std::size_t count = m_projectionList->GetChildCount();
        // Must precede the subtraction below, which would wrap if there were more grouping
        // expressions than list elements. A list of 5 with 2 grouping expressions leaves 3
        // aggregates, at indexes 2 to 4.
        if (!m_inputColumns || (m_groupingCount > count))
        {
            SETHROW_INVALID_ARG();
        }
        m_aggregateCount = static_cast<std::uint16_t>(count - m_groupingCount);
        bool isVariableLength = false;
        for (std::size_t index = m_groupingCount; index < count; ++index)
        {
            ETHashAggrFnWrapper* function = static_cast<ETValueExpr*>(m_projectionList->GetChild(index))->GetAsHashAggrFnWrapper();
            if (nullptr == function)
            {
                SETHROW_INVALID_ARG();
            }
            // One variable-length function is enough to choose the variable-length wrapper for all
            // of them. The functions are kept in list order, so function 0 belongs to column
            // m_groupingCount.
            isVariableLength = isVariableLength || function->GetFunction().IsVariableLength();
            m_functions.push_back(function);
        }
        DSI::MemoryManager& memory = (nullptr != in_memoryManager) ? *in_memoryManager : DSI::MemoryManager::GetInstance();
        if (isVariableLength)
        {
            m_wrapper = std::make_unique<ETHashAggWrapperVarLengAggState>(
                m_groupingCount, m_aggregateCount, m_inputColumns.get(), in_memoryContext, m_operand.get(), m_functions, memory);
        }
        else
        {
            m_wrapper = std::make_unique<ETHashAggWrapperFixedLengAggState>(
                m_groupingCount, m_aggregateCount, m_inputColumns.get(), in_memoryContext, m_operand.get(), m_functions, memory);
        }
    }

    ETHashAggregation::~ETHashAggregation()
    {
        // The wrapper was given pointers to the operand, the input columns and the functions, so
        // it goes while they all still exist.
        m_wrapper.reset();
    }

    void ETHashAggregation::Open(const Context& /*in_context*/)
    {
        // The wrapper starts over before the operand is opened to deliver its rows again.
        m_wrapper->Reset();
        OpenParts();
    }

    void ETHashAggregation::Close()
    {
        m_projectionList->Close();
        m_operand->Close();
        m_wrapper->Reset();
    }

    void ETHashAggregation::Reset()
    {
        m_operand->Reset();
        m_wrapper->Reset();
    }

    bool ETHashAggregation::DoMove(const ETMoveRequest& in_request)
    {
        CheckCanceled();
        // A wrong direction is an assertion here, not the exception of the base class. m_isDone
        // plays no part either: the wrapper tells when the groups have run out.
        KELVO_ASSERT_MSG(DSI::DSI_DIR_NEXT == in_request.m_direction, "in_moveRequest.GetDirection() == DSI_DIR_NEXT");
        return m_wrapper->MoveToNextRow();
    }

    bool ETHashAggregation::RetrieveData(std::uint16_t in_column, ETDataRequest& io_request)
    {
        // Replaces the base class's way through the projection list, whose running values this
        // class does not update; grouping values and aggregates alike come from the wrapper.
        return m_wrapper->RetrieveData(in_column, io_request);
    }
}
