#pragma once

#include <cstdint>

#include "SQLEngine/Common/ETDataRequest.h"

namespace Kelvo::Support
{
    class SqlData;
}

namespace Kelvo::SQLEngine
{
    /// The length of a concatenation, summed without overflow; more bytes than a value holder
    /// can carry (its length is 32-bit) raise SE_ERR_RANGE_OVERFLOW before anything is copied.
    std::uint32_t GetConcatenatedLength(std::uint64_t in_leftLength, std::uint64_t in_rightLength);

    /// Writes left (its bytes less in_leftLength's dropped terminator) then right into the
    /// result; the lengths are already measured.
    void WriteConcatenation(
        const Support::SqlData& in_left,
        std::uint32_t in_leftLength,
        const Support::SqlData& in_right,
        ETDataRequest& io_dataRequest);

    /// Narrow character +: the left bytes less one trailing zero byte, then all right bytes;
    /// NULL when either side is. Bytes are copied as they are (both operands and the result
    /// are in one encoding, which the factory checks).
    class ETAddCharFunctor
    {
    public:
        ETAddCharFunctor(ETDataRequest& in_leftData, ETDataRequest& in_rightData) :
            m_leftData(in_leftData),
            m_rightData(in_rightData)
        {
        }

        bool operator()(ETDataRequest& io_dataRequest);

    private:
        ETDataRequest& m_leftData;
        ETDataRequest& m_rightData;
    };

    /// Wide character +: as the narrow one, with the terminator and the length measured in
    /// code units of the left operand's encoding (2 bytes for UTF-16, 4 for UTF-32).
    class ETAddWCharFunctor
    {
    public:
        ETAddWCharFunctor(ETDataRequest& in_leftData, ETDataRequest& in_rightData) :
            m_leftData(in_leftData),
            m_rightData(in_rightData)
        {
        }

        bool operator()(ETDataRequest& io_dataRequest);

        /// The bytes of the value to copy: its length less one all-zero last code unit.
        /// Assertion failure when the length is not a whole number of code units.
        static std::uint32_t GetWCharDataLength(const Support::SqlData* in_data);

    private:
        ETDataRequest& m_leftData;
        ETDataRequest& m_rightData;
    };
}
