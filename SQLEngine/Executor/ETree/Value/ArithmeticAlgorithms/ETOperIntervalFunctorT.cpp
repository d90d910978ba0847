/*
 * Validates the operands of a datetime and interval node once, when its functor is built, and
 * scales fractions of a second to nanoseconds.
 */
#include "SQLEngine/Executor/ETree/Value/ArithmeticAlgorithms/ETOperIntervalFunctorT.h"

#include "SQLEngine/Common/SEInvalidArgumentException.h"
#include "SQLEngine/Common/SEInvalidOperationException.h"
#include "Support/Assertions.h"
#include "Support/TypedDataWrapper/SqlData.h"
#include "Support/TypedDataWrapper/SqlTypeMetadata.h"

namespace Kelvo::SQLEngine
{
    // The buffer addresses are read once and reused for each row, so both requests must keep their
    // buffers while the functor lives.
    ETOperIntervalFunctorBase::ETOperIntervalFunctorBase(ETDataRequest& in_leftData, ETDataRequest& in_rightData) :
        m_leftData(in_leftData),
        m_rightData(in_rightData),
        m_leftBuffer(in_leftData.GetSqlData()->GetBuffer()),
        m_rightBuffer(in_rightData.GetSqlData()->GetBuffer()),
        m_precision(0)
    {
        KELVO_ASSERT(m_leftBuffer);
        KELVO_ASSERT(m_rightBuffer);
        if (in_leftData.GetSqlData()->GetMetadata()->IsIntervalType())
        {
            SETHROW_INVALID_ARG();
        }
        // Checked for every interval type, and before the narrowing below, which would turn -1
        // into 255.
        const std::int16_t precision = in_rightData.GetSqlData()->GetMetadata()->GetPrecision();
        if ((precision < 0) || (precision > 9))
        {
            SETHROW_INVALID_OPR("ConvertIntervalFractionalSecondsToNanoSeconds");
        }
        m_precision = static_cast<std::uint8_t>(precision);
    }

    std::uint64_t ConvertIntervalFractionalSecondsToNanoSeconds(std::uint32_t in_fraction, std::uint8_t in_precision)
    {
        std::uint64_t nanoseconds = in_fraction;
        // Multiplies by ten for each digit short of nine: 25 at precision 2 becomes 250000000.
        // Even the largest 32-bit fraction at precision 0 fits in 64 bits.
        for (std::uint8_t digit = in_precision; digit < 9; ++digit)
        {
            nanoseconds *= 10;
        }
        return nanoseconds;
    }
}
