/*
 * Tests how SQL-to-C results travel back to the caller: a holder that keeps the last posted
 * warning, and a converter that turns an integer into text. The converter test runs one source and
 * one target through three conversions in a row, a fitting value, one that is too long and a NULL,
 * so each step also shows what the step before left in the target.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <memory>

#include <sqlext.h>

#include "Support/TypedDataWrapper/ConversionFunctors/ConversionResultHolder.h"
#include "Support/TypedDataWrapper/ConversionFunctors/VekSqlToCConverter.h"
#include "Support/TypedDataWrapper/ConversionResult.h"
#include "Support/TypedDataWrapper/ConversionUtilities.h"
#include "Support/TypedDataWrapper/SqlCData.h"
#include "Support/TypedDataWrapper/SqlCTypeMetadata.h"
#include "Support/TypedDataWrapper/SqlCTypeMetadataFactory.h"
#include "Support/TypedDataWrapper/SqlConverterFactory.h"
#include "Support/TypedDataWrapper/SqlData.h"
#include "Support/TypedDataWrapper/SqlDataFactory.h"
#include "Support/TypedDataWrapper/SqlTypeMetadata.h"
#include "Support/TypedDataWrapper/SqlTypeMetadataFactory.h"

namespace Kelvo::Support
{
    // TakeResult hands ownership to the caller and empties the holder, which is why GetResult
    // answers null afterwards.
    TEST(ConversionResultHolderTest, KeepsOnlyTheLastResult)
    {
        ConversionResultHolder holder;
        holder.PostWarning(ConversionResult::MAKE_STRING_RIGHT_TRUNCATION());
        holder.PostWarning(ConversionResult::MAKE_NUMERIC_OUT_OF_RANGE(2));
        std::unique_ptr<ConversionResult> kept = holder.TakeResult();
        ASSERT_NE(nullptr, kept);
        EXPECT_EQ(CONV_NUMERIC_OUT_OF_RANGE, kept->GetConversionState());
        EXPECT_EQ(nullptr, holder.GetResult());
    }

    class VekSqlToCConverterTest : public ::testing::Test
    {
    protected:
        SqlTypeMetadataFactory m_sqlMetadataFactory{ENC_UTF8, ENC_UTF16_LE};
        SqlCTypeMetadataFactory m_cMetadataFactory{nullptr, ENC_UTF8};
        SqlDataFactory m_dataFactory;
        SqlConverterFactory m_converterFactory;
    };

    TEST_F(VekSqlToCConverterTest, TheFactoryMakesConvertersForTheServedCells)
    {
        EXPECT_TRUE(m_converterFactory.HasSqlToCConverter(TDW_SQL_SINTEGER, TDW_C_CHAR));
        EXPECT_TRUE(m_converterFactory.HasSqlToCConverter(TDW_SQL_GUID, TDW_C_WCHAR));
        EXPECT_TRUE(m_converterFactory.HasSqlToCConverter(TDW_SQL_INTERVAL_DAY_TO_SECOND, TDW_C_BINARY));
        // Source and target types that have no conversion between them are answered with false,
        // not with an exception.
        EXPECT_FALSE(m_converterFactory.HasSqlToCConverter(TDW_SQL_GUID, TDW_C_SLONG));
        EXPECT_FALSE(m_converterFactory.HasSqlToCConverter(TDW_SQL_TYPE_DATE, TDW_C_TYPE_TIME));

        std::unique_ptr<SqlTypeMetadata> sqlMetadata = m_sqlMetadataFactory.CreateNewSqlTypeMetadata(SQL_INTEGER);
        std::unique_ptr<SqlData> source = m_dataFactory.CreateNewSqlData(sqlMetadata.get());
        const std::int32_t value = -42;
        std::memcpy(source->GetBuffer(), &value, 4);
        SqlCData target(&m_cMetadataFactory, SQL_C_CHAR);
        // The bound length is 4 although the array has 8 bytes: "-42" and its terminator just fit,
        // and anything longer has to be stopped by the bound length.
        target.GetMetadata()->SetBufferLength(4);
        char buffer[8] = {};
        target.SetDataPointer(buffer);

        std::unique_ptr<ISqlToCConverter> converter =
            CreateVekSqlToCConverter<TDW_SQL_SINTEGER, TDW_C_CHAR>(*sqlMetadata, *target.GetMetadata(), nullptr);
        std::unique_ptr<ConversionResult> result = converter->Convert(*source, target);
        EXPECT_EQ(nullptr, result);
        EXPECT_STREQ("-42", buffer);
        // Counts characters without the terminator.
        EXPECT_EQ(3, target.GetConvertedLength());
        EXPECT_FALSE(target.IsNull());

        // The last result of the call reaches the caller; a NULL source never reaches the body.
        const std::int32_t longer = -12345;
        std::memcpy(source->GetBuffer(), &longer, 4);
        result = converter->Convert(*source, target);
        ASSERT_NE(nullptr, result);
        EXPECT_EQ(CONV_NUMERIC_OUT_OF_RANGE, result->GetConversionState());
        source->SetNull(true);
        // A marker that no conversion here produces. It is still there after the NULL, so a caller
        // has to look at IsNull before it reads the converted length.
        target.SetConvertedLength(99);
        EXPECT_EQ(nullptr, converter->Convert(*source, target));
        EXPECT_TRUE(target.IsNull());
        EXPECT_EQ(99, target.GetConvertedLength());
    }
}
