#include "SQLEngine/Executor/ETree/Aggregate/ETHashAggrFnWrapper.h"

#include <new>

#include "SQLEngine/Common/SEInvalidArgumentException.h"
#include "SQLEngine/Common/SEUtilities.h"
#include "SQLEngine/Executor/ETree/ETNodeVisitor.h"
#include "Support/Assertions.h"

namespace Kelvo::SQLEngine
{
    namespace
    {
        /// A state buffer aligned for any state record (alignment at most 8), zeroed: a state
        /// may leave bytes of its record unset (padding), and the record is copied into the
        /// entries a spill writes to the swap file, which must hold no stray heap bytes.
        std::unique_ptr<std::uint8_t[]> NewStateBuffer(std::uint32_t in_size, std::uint32_t in_alignment)
        {
            KELVO_ASSERT(in_alignment <= alignof(std::max_align_t));
            return std::unique_ptr<std::uint8_t[]>(new std::uint8_t[(0 == in_size) ? 1 : in_size]());
        }
    }

    ETHashAggrFnWrapper::ETHashAggrFnWrapper(std::unique_ptr<ETHashAggregateFn> in_function, ETValueExprPtr in_operand) :
        m_function(std::move(in_function))
    {
        KELVO_ASSERT(m_function);
        m_stateManager = m_function->CreateStateManager();
        m_stateUpdater = m_function->CreateStateUpdater(std::move(in_operand));
        m_stateSize = m_function->GetStateSize();
        m_privateState = NewStateBuffer(m_stateSize, m_function->GetStateAlignment());
        KELVO_ASSERT(m_stateUpdater);
        KELVO_ASSERT(m_stateManager);
        m_stateManager->ConstructState(m_privateState.get());
    }

    ETHashAggrFnWrapper::~ETHashAggrFnWrapper()
    {
        // The private state owns nothing outside the embedded allocator, which goes with
        // the wrapper; the helpers go before the function that made them.
        m_privateState.reset();
        m_stateUpdater.reset();
        m_stateManager.reset();
        m_function.reset();
    }

    void ETHashAggrFnWrapper::AcceptVisitor(ETNodeVisitor* in_visitor)
    {
        in_visitor->Visit(*this);
    }

    std::size_t ETHashAggrFnWrapper::GetChildCount() const
    {
        return (SE_FUNCT_COUNT_STAR == m_function->GetFunctionID()) ? 0 : 1;
    }

    ETNode* ETHashAggrFnWrapper::GetChild(std::size_t in_index)
    {
        if (0 != in_index)
        {
            SETHROW_INVALID_ARG();
        }
        return m_stateUpdater->GetOperand();
    }

    Support::kelvo_wstring ETHashAggrFnWrapper::GetLogString() const
    {
        return m_function->GetLogString();
    }

    void ETHashAggrFnWrapper::Close()
    {
        if (ETValueExpr* operand = m_stateUpdater->GetOperand())
        {
            operand->Close();
        }
        m_stateManager->ResetState(&m_allocator, m_privateState.get());
    }

    bool ETHashAggrFnWrapper::IsOpen() const
    {
        const ETValueExpr* operand = m_stateUpdater->GetOperand();
        return (nullptr == operand) || operand->IsOpen();
    }

    void ETHashAggrFnWrapper::Reset()
    {
        m_stateManager->ResetState(&m_allocator, m_privateState.get());
    }

    void ETHashAggrFnWrapper::Open()
    {
        if (ETValueExpr* operand = m_stateUpdater->GetOperand())
        {
            operand->Open();
        }
    }

    bool ETHashAggrFnWrapper::RetrieveData(ETDataRequest& io_request)
    {
        return m_stateManager->RetrieveDataFromState(&m_allocator, io_request, m_privateState.get());
    }

    void ETHashAggrFnWrapper::Update()
    {
        m_stateUpdater->UpdateState(&m_allocator, m_privateState.get());
    }
}
