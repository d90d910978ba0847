#pragma once

#include <cstddef>
#include <utility>

#include "SQLEngine/Common/SEInvalidArgumentException.h"
#include "SQLEngine/Executor/ETree/Value/ETExprTemplateSupport.h"
#include "tools/kelvo_trace.h"

namespace Kelvo::SQLEngine
{
    /// A node over a left and a right operand: it holds both and passes the lifecycle to them,
    /// left first.
    template <typename TBase, typename TLeft, typename TRight, typename TLeftPtr, typename TRightPtr>
    class ETBinaryExprT : public TBase
    {
    public:
        std::size_t GetChildCount() const override
        {
            return 2;
        }

        /// 0 the left operand, 1 the right; others raise SEInvalidArgumentException.
        ETNode* GetChild(std::size_t in_index) override
        {
            if (0 == in_index)
            {
                return ETExprTemplateSupport::RawOf(m_leftOperand);
            }
            if (1 == in_index)
            {
                return ETExprTemplateSupport::RawOf(m_rightOperand);
            }
            SETHROW_INVALID_ARG();
        }

        void Close() override
        {
            m_leftOperand->Close();
            m_rightOperand->Close();
        }

        bool IsOpen() const override
        {
            return m_leftOperand->IsOpen() && m_rightOperand->IsOpen();
        }

        void Reset() override
        {
            m_leftOperand->Reset();
            m_rightOperand->Reset();
        }

        /// Left, then right; when the right fails to open, the left is closed again.
        void Open() override
        {
            ETExprTemplateSupport::OpenOperand(*m_leftOperand);
            try
            {
                ETExprTemplateSupport::OpenOperand(*m_rightOperand);
            }
            catch (...)
            {
                m_leftOperand->Close();
                KELVO_RETHROW();
            }
        }

        TLeft* GetLeftOperand() const
        {
            return ETExprTemplateSupport::RawOf(m_leftOperand);
        }

        TRight* GetRightOperand() const
        {
            return ETExprTemplateSupport::RawOf(m_rightOperand);
        }

    protected:
        /// SEInvalidArgumentException for a null operand.
        ETBinaryExprT(TLeftPtr in_leftOperand, TRightPtr in_rightOperand) :
            m_leftOperand(std::move(in_leftOperand)),
            m_rightOperand(std::move(in_rightOperand))
        {
            if (!m_leftOperand || !m_rightOperand)
            {
                SETHROW_INVALID_ARG();
            }
        }

        TLeftPtr m_leftOperand;
        TRightPtr m_rightOperand;
    };
}
