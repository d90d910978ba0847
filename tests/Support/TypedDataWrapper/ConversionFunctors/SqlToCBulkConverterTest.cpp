#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Support/TypedDataWrapper/ConversionFunctors/FunctorTestHelpers.h"
#include "Support/TypedDataWrapper/ConversionFunctors/SqlToCBulkConverter.h"

namespace Kelvo::Support
{
    namespace
    {
        class RowListener : public IBulkConversionListener
        {
        public:
            void PostWarning(const ConversionResult& in_result) override
            {
                m_posted.push_back(std::to_string(m_row) + ":" + std::to_string(in_result.GetConversionState()));
            }

            void NextRow() override
            {
                ++m_row;
            }

            std::int32_t m_row = 0;
            std::vector<std::string> m_posted;
        };
    }

    TEST(SqlToCBulkConverterTest, IndicatorsNullsAndRowsOfOddStrides)
    {
        // Three rows of 64-bit integers at odd strides into 3-byte text targets and
        // unaligned indicator slots: a NULL, a value that fits, one that does not.
        std::vector<unsigned char> sources(3 * 9, 0);
        const std::int64_t values[3] = {0, 7, 12345};
        for (int row = 0; row < 3; ++row)
        {
            std::memcpy(sources.data() + row * 9 + 1, &values[row], 8);
        }
        const std::int32_t lengths[3] = {SqlToCBulkBlock::SOURCE_NULL, 8, 8};
        std::vector<unsigned char> targets(3 * 5, FunctorTest::POISON);
        std::vector<unsigned char> indicators(3 * 9 + 1, 0);

        SqlToCBulkBlock block;
        block.m_rowCount = 3;
        block.m_sources = sources.data() + 1;
        block.m_sourceStride = 9;
        block.m_sourceLengths = lengths;
        block.m_targets = targets.data();
        block.m_targetStride = 5;
        block.m_indicators = indicators.data() + 1;
        block.m_indicatorStride = 9;
        block.m_bufferLength = 3;

        RowListener listener;
        const SqlToCBulkConverter<TDW_SQL_SBIGINT, TDW_C_CHAR> converter(FunctorTest::Settings(3));
        converter.Convert(block, listener);

        std::int64_t slots[3] = {};
        for (int row = 0; row < 3; ++row)
        {
            std::memcpy(&slots[row], indicators.data() + 1 + row * 9, 8);
        }
        EXPECT_EQ(-1, slots[0]);
        EXPECT_EQ(1, slots[1]);
        EXPECT_EQ(3, slots[2]);
        EXPECT_EQ(FunctorTest::POISON, targets[0]);
        EXPECT_STREQ("7", reinterpret_cast<const char*>(targets.data() + 5));
        EXPECT_EQ(3, listener.m_row);
        EXPECT_EQ((std::vector<std::string>{"2:" + std::to_string(CONV_NUMERIC_OUT_OF_RANGE)}), listener.m_posted);
    }

    TEST(SqlToCBulkConverterTest, ALengthBeyondThirtyTwoBitsIsSaturatedAndAnOverflowBecomesNoTotal)
    {
        std::vector<unsigned char> source(64, 0x11);
        const std::int32_t lengths[1] = {0x40000000};
        std::vector<unsigned char> indicator(8, 0);
        SqlToCBulkBlock block;
        block.m_rowCount = 1;
        block.m_sources = source.data();
        block.m_sourceLengths = lengths;
        block.m_indicators = indicator.data();
        block.m_bufferLength = std::int64_t{1} << 40;
        RowListener listener;
        const SqlToCBulkConverter<TDW_SQL_VARBINARY, TDW_C_CHAR> converter(FunctorTest::Settings(100));
        converter.Convert(block, listener);
        std::int64_t slot = 0;
        std::memcpy(&slot, indicator.data(), 8);
        EXPECT_EQ(-4, slot);
    }
}
