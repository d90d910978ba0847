// Values sent at execution time and converted on arrival: one first-in, first-out stream
// per parameter, read back set by set.

#include <cstring>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "ODBC/DataProcessing/PreConvertedPushedParameterData.h"
#include "ODBC/Descriptor/DescriptorTestSupport.h"
#include "Support/TypedDataWrapper/SqlData.h"
#include "Support/TypedDataWrapper/SqlDataFactory.h"
#include "Support/TypedDataWrapper/SqlTypeMetadata.h"
#include "Support/TypedDataWrapper/SqlTypeMetadataFactory.h"

namespace
{
    using Kelvo::ODBC::PreConvertedPushedParameterData;
    using Context = PreConvertedPushedParameterData::Context;

    // Supplies typed values to feed in or read into, and a stream object with a single parameter.
    class PreConvertedPushedParameterDataTest : public KelvoTest::DescriptorFixture
    {
    protected:
        std::unique_ptr<Kelvo::Support::SqlData> MakeValue(std::int16_t in_sqlType)
        {
            // The value is created from a raw pointer to its metadata, so the fixture keeps the
            // metadata alive. Growth of the vector moves only the unique_ptrs, and the pointers
            // given out earlier stay valid.
            m_metadata.push_back(m_connection->GetSqlTypeMetadataFactory()->CreateNewSqlTypeMetadata(in_sqlType));
            return m_connection->GetSqlDataFactory()->CreateNewSqlData(m_metadata.back().get());
        }

        static PreConvertedPushedParameterData MakeData(std::optional<std::uint32_t> in_length)
        {
            Context context;
            context.IsPreConverted = true;
            context.Length = in_length;
            // One context means that parameter 1 is the only valid parameter number in these
            // tests.
            return PreConvertedPushedParameterData(std::vector<Context>{context});
        }

        std::vector<std::unique_ptr<Kelvo::Support::SqlTypeMetadata>> m_metadata;
    };

    TEST_F(PreConvertedPushedParameterDataTest, FixedLengthValuesNullsAndDefaultsComeBackInOrder)
    {
        // No length is given up front; the first value added fixes it at the 4 bytes of an
        // integer.
        PreConvertedPushedParameterData data = MakeData(std::nullopt);
        std::unique_ptr<Kelvo::Support::SqlData> value = MakeValue(SQL_INTEGER);
        const std::int32_t one = 1;
        value->SetNull(false);
        std::memcpy(value->GetBuffer(), &one, sizeof(one));
        data.AddConvertedValue(1, value.get());
        value->SetNull(true);
        data.AddConvertedValue(1, value.get());
        // A null pointer adds the marker for a default parameter, which is a different record from
        // a value set to NULL.
        data.AddConvertedValue(1, nullptr);
        // A 5-byte record (kind and the value; the length became 4), then NULL and default.
        EXPECT_EQ((std::vector<std::uint8_t>{0, 1, 0, 0, 0, 1, 2}), data.GetContext(1).Data);
        EXPECT_EQ(4u, *data.GetContext(1).Length);

        std::unique_ptr<Kelvo::Support::SqlData> target = MakeValue(SQL_INTEGER);
        // The result is true for a value and also for NULL. It is false only for the default
        // marker, which leaves the caller to supply the default.
        ASSERT_TRUE(data.GetNextConvertedValue(1, *target));
        EXPECT_FALSE(target->IsNull());
        std::int32_t read = 0;
        std::memcpy(&read, target->GetBuffer(), sizeof(read));
        EXPECT_EQ(1, read);
        ASSERT_TRUE(data.GetNextConvertedValue(1, *target));
        EXPECT_TRUE(target->IsNull());
        EXPECT_FALSE(data.GetNextConvertedValue(1, *target));
        // Nothing is read past the end.
        EXPECT_THROW(data.GetNextConvertedValue(1, *target), std::runtime_error);
        // The index stands at 5 + 1 + 1 = 7, the end of the data, and the read that threw did not
        // move it.
        EXPECT_EQ(7u, data.GetContext(1).ReadIndex);
    }

    TEST_F(PreConvertedPushedParameterDataTest, VariableLengthValuesCarryTheirLengthAndGrowByPieces)
    {
        // A length of 0 selects records that each store their own length.
        PreConvertedPushedParameterData data = MakeData(0u);
        std::unique_ptr<Kelvo::Support::SqlData> piece = MakeValue(SQL_VARCHAR);
        // Refills the same value object for each piece, so the stream must have copied the
        // previous piece by then. The text is stored without its terminator.
        const auto put = [&piece](const char* in_text) {
            piece->SetNull(false);
            piece->SetLength(static_cast<std::uint32_t>(std::strlen(in_text)));
            std::memcpy(piece->GetBuffer(), in_text, std::strlen(in_text));
        };
        put("ab");
        data.AddConvertedValue(1, piece.get());
        put("cde");
        // Appending extends the last record instead of starting a new one, and its stored length
        // has to grow with it: 2 + 3 + 4 = 9.
        data.AppendDataToPreviouslyAddedConvertedValue(1, *piece);
        put("fghi");
        data.AppendDataToPreviouslyAddedConvertedValue(1, *piece);
        put("z");
        data.AddConvertedValue(1, piece.get());
        std::uint32_t length = 0;
        // The offset of 1 steps over the kind byte; the record's 32-bit length follows it.
        std::memcpy(&length, data.GetContext(1).Data.data() + 1, sizeof(length));
        EXPECT_EQ(9u, length);

        std::unique_ptr<Kelvo::Support::SqlData> target = MakeValue(SQL_VARCHAR);
        // The first record is skipped; the second is read.
        data.SkipNextConvertedValue(1);
        // Reading "z" works only if the skip used the grown length of 9 and not the 2 bytes of the
        // first piece.
        ASSERT_TRUE(data.GetNextConvertedValue(1, *target));
        EXPECT_EQ(std::string("z"), std::string(static_cast<const char*>(target->GetBuffer()), target->GetLength()));
        EXPECT_EQ(data.GetContext(1).Data.size(), data.GetContext(1).ReadIndex);
    }

    TEST_F(PreConvertedPushedParameterDataTest, AFailedReadLeavesTheStreamWhereItWas)
    {
        PreConvertedPushedParameterData data = MakeData(0u);
        std::unique_ptr<Kelvo::Support::SqlData> piece = MakeValue(SQL_VARCHAR);
        piece->SetNull(false);
        piece->SetLength(3);
        std::memcpy(piece->GetBuffer(), "abc", 3);
        data.AddConvertedValue(1, piece.get());
        // A fixed-size target too small for the value refuses it.
        std::unique_ptr<Kelvo::Support::SqlData> tooSmall = MakeValue(SQL_SMALLINT);
        // With a fixed length of 3, the record holds three bytes, while a SQL_SMALLINT target has
        // room for two.
        PreConvertedPushedParameterData fixed = MakeData(3u);
        fixed.AddConvertedValue(1, piece.get());
        EXPECT_THROW(fixed.GetNextConvertedValue(1, *tooSmall), std::runtime_error);
        // The index moves only after a successful read, so the caller can still read or skip the
        // same record.
        EXPECT_EQ(0u, fixed.GetContext(1).ReadIndex);
        // Skipping needs no target, so the record that could not be read can still be passed over.
        fixed.SkipNextConvertedValue(1);
        EXPECT_EQ(fixed.GetContext(1).Data.size(), fixed.GetContext(1).ReadIndex);
        // Parameter numbers start at 1 and there is one context, so both 2 and 0 are out of range.
        EXPECT_THROW(data.IsPreConvertedPushedParam(2), std::runtime_error);
        EXPECT_THROW(data.IsPreConvertedPushedParam(0), std::runtime_error);
    }
}
