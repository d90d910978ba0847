#pragma once

#include <cstddef>
#include <utility>

#include "SQLEngine/Common/SEInvalidArgumentException.h"
#include "SQLEngine/Executor/ETree/Value/ETExprTemplateSupport.h"

namespace Kelvo::SQLEngine
{
    /// A node over one operand: it holds the operand (SharedPtr for values, AutoPtr for
    /// booleans, operators and lists) and passes the lifecycle to it.
    template <typename TBase, typename TOperand, typename TOperandPtr>
    class ETUnaryExprT : public TBase
    {
    public:
        std::size_t GetChildCount() const override
        {
            return 1;
        }

        /// Index 0 is the operand; others raise SEInvalidArgumentException.
        ETNode* GetChild(std::size_t in_index) override
        {
            if (0 != in_index)
            {
                SETHROW_INVALID_ARG();
            }
            return ETExprTemplateSupport::RawOf(m_operand);
        }

        void Close() override
        {
            m_operand->Close();
        }

        bool IsOpen() const override
        {
            return m_operand->IsOpen();
        }

        void Reset() override
        {
            m_operand->Reset();
        }

        void Open() override
        {
            ETExprTemplateSupport::OpenOperand(*m_operand);
        }

        TOperand* GetOperand() const
        {
            return ETExprTemplateSupport::RawOf(m_operand);
        }

    protected:
        /// SEInvalidArgumentException for a null operand.
        explicit ETUnaryExprT(TOperandPtr in_operand) : m_operand(std::move(in_operand))
        {
            if (!m_operand)
            {
                SETHROW_INVALID_ARG();
            }
        }

        TOperandPtr m_operand;
    };
}
