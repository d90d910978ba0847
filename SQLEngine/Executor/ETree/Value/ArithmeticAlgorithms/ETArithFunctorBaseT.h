#pragma once

#include "SQLEngine/Common/ETDataRequest.h"
#include "Support/Assertions.h"
#include "Support/TypedDataWrapper/SqlData.h"

namespace Kelvo::SQLEngine
{
    /// The base of the typed arithmetic functors: the node's two operand requests and their
    /// value buffers, read as Left and Right. The requests are never re-initialised while the
    /// node lives, so the buffers are taken once.
    template <typename Result, typename Left, typename Right>
    class ETArithFunctorBaseT
    {
    public:
        using ResultType = Result;
        using LeftType = Left;
        using RightType = Right;

        ETArithFunctorBaseT(ETDataRequest& in_leftData, ETDataRequest& in_rightData) :
            m_leftData(in_leftData),
            m_rightData(in_rightData),
            m_leftBuffer(static_cast<Left*>(in_leftData.GetSqlData()->GetBuffer())),
            m_rightBuffer(static_cast<Right*>(in_rightData.GetSqlData()->GetBuffer()))
        {
            KELVO_ASSERT(m_leftBuffer);
            KELVO_ASSERT(m_rightBuffer);
        }

    protected:
        /// Marks the result NULL when either operand is; true then.
        bool PropagateNull(ETDataRequest& io_dataRequest) const
        {
            if (m_leftData.GetSqlData()->IsNull() || m_rightData.GetSqlData()->IsNull())
            {
                io_dataRequest.GetSqlData()->SetNull(true);
                return true;
            }
            return false;
        }

        static Result* Output(ETDataRequest& io_dataRequest)
        {
            return static_cast<Result*>(io_dataRequest.GetSqlData()->GetBuffer());
        }

        ETDataRequest& m_leftData;
        ETDataRequest& m_rightData;
        Left* m_leftBuffer;
        Right* m_rightBuffer;
    };
}
