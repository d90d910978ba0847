#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>

#include "Support/TypedDataWrapper/ConversionFunctors/SqlToCFunctor.h"
#include "Support/TypedDataWrapper/ISqlToCBulkConverter.h"
#include "Support/TypedDataWrapper/IConversionListener.h"

namespace Kelvo::Support
{
    /// One block of rows of one column for a bulk conversion. Sources and targets are
    /// addressed by row with their strides (bulk layouts give odd addresses: everything is
    /// read and written unaligned-safe).
    struct SqlToCBulkBlock
    {
        /// The number of rows.
        std::size_t m_rowCount = 0;

        /// The first row's source value and the distance between rows.
        const unsigned char* m_sources = nullptr;
        std::size_t m_sourceStride = 0;

        /// One source length per row (32-bit); SOURCE_NULL marks a NULL.
        const std::int32_t* m_sourceLengths = nullptr;

        /// The first row's target, or null when the column has no data buffer.
        unsigned char* m_targets = nullptr;
        std::size_t m_targetStride = 0;

        /// The first row's length-or-indicator slot (an SQLLEN, 64-bit) and the distance in
        /// bytes between rows' slots.
        unsigned char* m_indicators = nullptr;
        std::size_t m_indicatorStride = sizeof(std::int64_t);

        /// The bound buffer length, the same for every row.
        std::int64_t m_bufferLength = 0;

        static constexpr std::int32_t SOURCE_NULL = std::numeric_limits<std::int32_t>::min();
    };

    /// A listener that is told when the conversion moves to the next row, so that what a
    /// body posts is charged to its row.
    class IBulkConversionListener : public IConversionListener
    {
    public:
        virtual void NextRow() = 0;
    };

    /// The bulk converter over one conversion body: for each row the slot starts as the
    /// bound buffer length; a NULL source makes it SQL_NULL_DATA without calling the body;
    /// otherwise the body runs with the slot's length narrowed to 32 bits (saturated, never
    /// by reading the slot as a 32-bit value), and a negative length it leaves becomes
    /// SQL_NO_TOTAL.
    template <TDWType S, TDWType C>
    class SqlToCBulkConverter final : public ISqlToCBulkConverter
    {
    public:
        static constexpr std::int64_t NULL_DATA = -1;
        static constexpr std::int64_t NO_TOTAL = -4;

        explicit SqlToCBulkConverter(const SqlToCFunctorSettings& in_settings) : m_functor(in_settings)
        {
        }

        bool WritesFinalIndicators() const override
        {
            return true;
        }

        void Convert(const SqlToCBulkBlock& in_block, IBulkConversionListener& in_listener) const
        {
            for (std::size_t row = 0; row < in_block.m_rowCount; ++row)
            {
                std::int64_t slot = in_block.m_bufferLength;
                const std::int32_t sourceLength = in_block.m_sourceLengths[row];
                if (SqlToCBulkBlock::SOURCE_NULL == sourceLength)
                {
                    slot = NULL_DATA;
                }
                else
                {
                    std::int32_t length = ConversionUtilities::SaturateLength(slot);
                    void* target = (nullptr == in_block.m_targets) ? nullptr : in_block.m_targets + row * in_block.m_targetStride;
                    m_functor(in_block.m_sources + row * in_block.m_sourceStride, sourceLength, target, length, in_listener);
                    slot = (length < 0) ? NO_TOTAL : length;
                }
                if (nullptr != in_block.m_indicators)
                {
                    std::memcpy(in_block.m_indicators + row * in_block.m_indicatorStride, &slot, sizeof(slot));
                }
                in_listener.NextRow();
            }
        }

    private:
        SqlToCFunctor<S, C> m_functor;
    };
}
