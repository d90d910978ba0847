/*
 * Pins down what the SQL-to-C converter template does around its functor, using a functor that
 * records its arguments. The order the tests establish is: check the target's address, deal with a
 * NULL source, clear the target's NULL flag, call the functor with the addresses and the capacity,
 * store the length it leaves, and return the last posted result. Preset flags and lengths in the
 * target show how far a call got before it stopped. The last test leaves the recorder aside and
 * runs real interval converters made by the factory.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <sqlext.h>

#include "../ValueTestHelpers.h"
#include "Support/TypedDataWrapper/ConversionFunctors/VekSqlToCConverter.h"
#include "Support/TypedDataWrapper/ConversionResult.h"
#include "Support/TypedDataWrapper/IConversionFlagsSource.h"
#include "Support/TypedDataWrapper/IConversionListener.h"
#include "Support/TypedDataWrapper/SqlCData.h"
#include "Support/TypedDataWrapper/SqlCTypeMetadata.h"
#include "Support/TypedDataWrapper/SqlCTypeMetadataFactory.h"
#include "Support/TypedDataWrapper/SqlConverterFactory.h"
#include "Support/TypedDataWrapper/SqlFixedLengthType.h"
#include "Support/TypedDataWrapper/SqlTypeMetadata.h"
#include "Support/TypedDataWrapper/SqlTypeMetadataFactory.h"
#include "Support/TypedDataWrapper/TDWSingleFieldInterval.h"

namespace Kelvo::Support
{
    namespace
    {
        /// What the wrapper handed the functor on one call.
        struct WrapperCall
        {
            const void* m_source;
            std::int32_t m_sourceLength;
            void* m_target;
            // The in/out length as it was on entry, before the functor overwrites it.
            std::int32_t m_capacity;
        };

        /// A functor that records its calls, leaves a set length and, when asked, posts a
        /// result and then throws.
        class WrapperRecordingFunctor
        {
        public:
            explicit WrapperRecordingFunctor(std::vector<WrapperCall>* io_calls, bool in_post = false, bool in_throw = false) :
                m_calls(io_calls), m_post(in_post), m_throw(in_throw)
            {
            }

            // Being const, it records through the pointer to a vector that the test owns, so the
            // calls stay readable whatever happens to the functor object.
            void operator()(
                const void* in_source,
                std::int32_t in_sourceLength,
                void* in_target,
                std::int32_t& io_targetLength,
                IConversionListener& in_listener) const
            {
                // Recorded first, so a call that throws is still counted and the length is still
                // the capacity the wrapper passed in.
                m_calls->push_back(WrapperCall{in_source, in_sourceLength, in_target, io_targetLength});
                if (m_post)
                {
                    in_listener.PostWarning(ConversionResult::MAKE_STRING_RIGHT_TRUNCATION());
                }
                if (m_throw)
                {
                    throw std::runtime_error("the functor failed");
                }
                // Not reached after a throw; the in/out length then stays as the wrapper set it.
                io_targetLength = m_lengthOut;
            }

            std::vector<WrapperCall>* m_calls;
            // Differs from the 8 bytes of the source and from the lengths the tests preset (99, 5
            // and 3), so a stored 7 can be traced to the functor.
            std::int32_t m_lengthOut = 7;
            bool m_post;
            bool m_throw;
        };

        /// Answers the pad-leading-interval-field question as set.
        class WrapperPadFlags : public IConversionFlagsSource
        {
        public:
            // This answer and the others apart from PadLeadingIntervalField are fixed, which
            // leaves the padding as the single thing that varies.
            bool KeepNumStringLeadingZero() const override
            {
                return false;
            }

            bool TruncateNumStringZero() const override
            {
                return true;
            }

            bool PadLeadingIntervalField() const override
            {
                return m_pad;
            }

            bool KeepTimestampStringFractionZero() const override
            {
                return false;
            }

            bool KeepTimeStringFractionZero() const override
            {
                return false;
            }

            // Public so that a test can flip it between making two converters.
            bool m_pad = true;
        };

        std::string WrapperFailure(ISqlToCConverter& in_converter, SqlData& in_source, SqlCData& in_target)
        {
            try
            {
                in_converter.Convert(in_source, in_target);
            }
            catch (const std::runtime_error& e)
            {
                return e.what();
            }
            return "<none>";
        }
    }

    class VekSqlToCConverterWrapperTest : public ::testing::Test
    {
    protected:
        // The members are initialised before this body runs, so m_source already has its buffer
        // here.
        VekSqlToCConverterWrapperTest()
        {
            std::int64_t value = 12;
            std::memcpy(m_source.GetBuffer(), &value, sizeof(value));
        }

        SqlTypeMetadataFactory m_sqlMetadataFactory{ENC_UTF8, ENC_UTF16_LE};
        SqlCTypeMetadataFactory m_cMetadataFactory{nullptr, ENC_UTF8};
        // Depends on the declaration order: the metadata comes from the factory above, and the
        // source below is built from the metadata.
        std::unique_ptr<SqlTypeMetadata> m_sourceMeta = m_sqlMetadataFactory.CreateNewSqlTypeMetadata(SQL_BIGINT);
        SqlFixedLengthType<std::int64_t> m_source{m_sourceMeta.get()};
        std::vector<WrapperCall> m_calls;
        VekSqlToCConverter<WrapperRecordingFunctor> m_converter{&m_calls};
    };

    TEST_F(VekSqlToCConverterWrapperTest, NullSourceLeavesTheFunctorAndTheLengthAlone)
    {
        SqlCData target(&m_cMetadataFactory, SQL_C_CHAR);
        char buffer[16] = "untouched";
        target.SetDataPointer(buffer);
        // A preset length that has to survive the NULL, since the wrapper then sets the flag and
        // nothing else.
        target.SetConvertedLength(99);
        m_source.SetNull(true);
        EXPECT_EQ(nullptr, m_converter.Convert(m_source, target));
        EXPECT_TRUE(m_calls.empty());
        EXPECT_TRUE(target.IsNull());
        EXPECT_EQ(99, target.GetConvertedLength());
        EXPECT_STREQ("untouched", buffer);

        // The next row has a value: the NULL flag is cleared and the functor's length stored.
        m_source.SetNull(false);
        EXPECT_EQ(nullptr, m_converter.Convert(m_source, target));
        ASSERT_EQ(1u, m_calls.size());
        EXPECT_FALSE(target.IsNull());
        EXPECT_EQ(7, target.GetConvertedLength());
        // The functor gets the source's own buffer, not a copy, and its size: 8 bytes for the
        // 64-bit integer.
        EXPECT_EQ(m_source.GetBuffer(), m_calls[0].m_source);
        EXPECT_EQ(8, m_calls[0].m_sourceLength);
        EXPECT_EQ(buffer, m_calls[0].m_target);
    }

    // The capacity of a fixed-size C type is its size whatever the application bound; a
    // variable one gets the bound length.
    TEST_F(VekSqlToCConverterWrapperTest, CapacityOfFixedTypesIgnoresTheBoundLength)
    {
        struct Case
        {
            std::int16_t m_cType;
            std::int32_t m_fixed;  // -1: the bound length
        };
        // The fixed numbers are the sizes of the ODBC C structures. A numeric has 3 single bytes
        // and 16 value bytes, which makes 19; a timestamp has six 2-byte fields and a 4-byte
        // fraction, which makes 16.
        const Case cases[] = {{SQL_C_LONG, 4}, {SQL_C_NUMERIC, 19}, {SQL_C_INTERVAL_DAY_TO_SECOND, 28},
            {SQL_C_INTERVAL_YEAR, 28}, {SQL_C_TYPE_TIMESTAMP, 16}, {SQL_C_GUID, 16}, {SQL_C_BIT, 1},
            {SQL_C_DOUBLE, 8}, {SQL_C_CHAR, -1}, {SQL_C_WCHAR, -1}, {SQL_C_BINARY, -1}};
        for (const Case& c : cases)
        {
            // 0 lies below and 100 above each fixed size, so neither the smaller nor the larger of
            // the bound length and the type's size would pass for the fixed types.
            for (const std::int64_t bound : {std::int64_t{0}, std::int64_t{100}})
            {
                SCOPED_TRACE(std::to_string(c.m_cType) + " bound " + std::to_string(bound));
                SqlCData target(&m_cMetadataFactory, c.m_cType);
                target.GetMetadata()->SetBufferLength(bound);
                unsigned char buffer[128];
                target.SetDataPointer(buffer);
                // Keeps index 0 as the call of this round.
                m_calls.clear();
                m_converter.Convert(m_source, target);
                ASSERT_EQ(1u, m_calls.size());
                EXPECT_EQ((c.m_fixed < 0) ? bound : c.m_fixed, m_calls[0].m_capacity);
            }
        }
    }

    // A target whose buffer is not valid is converted without an address, also when the
    // holder has a row offset but no data pointer; its bytes stay, the length is stored.
    TEST_F(VekSqlToCConverterWrapperTest, TargetWithoutValidBufferGetsNoAddress)
    {
        SqlCData target(&m_cMetadataFactory, SQL_C_CHAR);
        char buffer[8] = "keep";
        target.SetDataPointer(buffer);
        // The data pointer is still set at this point, so it is the flag alone that withholds the
        // address.
        target.SetBufferValid(false);
        m_converter.Convert(m_source, target);
        // The valid flag stays false from above. Offset 64 added to a missing pointer would give
        // the address 64, which is not null and points nowhere; the functor has to see null.
        target.ClearDataPointer();
        target.SetBindOffset(64);
        m_converter.Convert(m_source, target);
        ASSERT_EQ(2u, m_calls.size());
        EXPECT_EQ(nullptr, m_calls[0].m_target);
        EXPECT_EQ(nullptr, m_calls[1].m_target);
        EXPECT_STREQ("keep", buffer);
        // The length is stored even without a buffer, so a caller can still learn how long the
        // value is.
        EXPECT_EQ(7, target.GetConvertedLength());
    }

    // A valid-flagged target without an address fails the first check, before anything else
    // (even for a NULL source), and is left as it was; the message names the instance.
    TEST_F(VekSqlToCConverterWrapperTest, BufferCheckComesFirstAndNamesTheInstance)
    {
        SqlCData target(&m_cMetadataFactory, SQL_C_BIT);
        // With no data pointer set, the offset does not make an address, so the check still finds
        // none.
        target.SetBindOffset(16);
        target.SetConvertedLength(5);
        // If NULL were handled first, the call would return early with the NULL flag set and no
        // failure.
        m_source.SetNull(true);
        const std::string message = WrapperFailure(m_converter, m_source, target);
        EXPECT_NE(std::string::npos, message.find(": !in_target.IsBufferValid() || in_target.GetBufferAtOffset()")) << message;
        EXPECT_NE(std::string::npos, message.find("Assertion Failed at VekSqlToCConverter<class ")) << message;
        EXPECT_TRUE(m_calls.empty());
        EXPECT_FALSE(target.IsNull());
        EXPECT_EQ(5, target.GetConvertedLength());

        std::unique_ptr<SqlTypeMetadata> longVarChar = m_sqlMetadataFactory.CreateNewSqlTypeMetadata(SQL_LONGVARCHAR);
        // The message spells out the functor's template arguments, where TDW_SQL_LONGVARCHAR and
        // TDW_C_BIT appear as the numbers 41 and 1. Renumbering those enumerators changes the
        // expected text.
        std::unique_ptr<ISqlToCConverter> typed =
            CreateVekSqlToCConverter<TDW_SQL_LONGVARCHAR, TDW_C_BIT>(*longVarChar, *target.GetMetadata(), nullptr);
        // m_source is a BIGINT and does not match this converter. That does no harm here, because
        // the address check fails before the source is read.
        const std::string typedMessage = WrapperFailure(*typed, m_source, target);
        EXPECT_NE(
            std::string::npos,
            typedMessage.find("Assertion Failed at VekSqlToCConverter<class Kelvo::Support::SqlToCFunctor<41,1,void> >::Convert:"))
            << typedMessage;
    }

    // A functor that posts and then throws: the exception passes, the posted result is freed
    // (the leak checker sees it otherwise), the NULL flag is cleared and the length kept.
    TEST_F(VekSqlToCConverterWrapperTest, PostThenThrowFreesTheResult)
    {
        VekSqlToCConverter<WrapperRecordingFunctor> throwing(&m_calls, true, true);
        SqlCData target(&m_cMetadataFactory, SQL_C_CHAR);
        char buffer[8] = {};
        target.SetDataPointer(buffer);
        // Set beforehand so that the clearing shows: the flag is already false when the functor
        // throws, while the length is stored after the functor returns and so keeps its 3.
        target.SetNull(true);
        target.SetConvertedLength(3);
        EXPECT_EQ("the functor failed", WrapperFailure(throwing, m_source, target));
        EXPECT_FALSE(target.IsNull());
        EXPECT_EQ(3, target.GetConvertedLength());

        // Without the throw the posted result reaches the caller.
        VekSqlToCConverter<WrapperRecordingFunctor> posting(&m_calls, true, false);
        std::unique_ptr<ConversionResult> result = posting.Convert(m_source, target);
        ASSERT_NE(nullptr, result);
        EXPECT_EQ(CONV_STRING_RIGHT_TRUNCATION, result->GetConversionState());
    }

    // Interval text (form B): the pad flag is the one the converter was made with.
    TEST_F(VekSqlToCConverterWrapperTest, IntervalTextKeepsItsBuildTimeFlag)
    {
        WrapperPadFlags flags;
        SqlConverterFactory factory;
        factory.SetConversionFlagsSource(&flags);
        Testing::RecordingWarningListener listener;
        std::unique_ptr<SqlTypeMetadata> dayMeta = m_sqlMetadataFactory.CreateNewSqlTypeMetadata(SQL_INTERVAL_DAY);
        // The leading precision is the width that padding fills up to: 5 becomes "005".
        dayMeta->SetIntervalPrecision(3);
        SqlFixedLengthType<TDWSingleFieldInterval> day(dayMeta.get());
        SqlCData target(&m_cMetadataFactory, SQL_C_CHAR);
        target.GetMetadata()->SetBufferLength(16);
        char buffer[16] = {};
        target.SetDataPointer(buffer);

        // Reuses one source and one target for both converters, so the difference between the
        // texts can come only from the converter passed in.
        const auto text = [&](ISqlToCConverter& in_converter, bool in_negative)
        {
            const TDWSingleFieldInterval value(5, in_negative);
            std::memcpy(day.GetBuffer(), &value, sizeof(value));
            EXPECT_EQ(nullptr, in_converter.Convert(day, target));
            return std::string(buffer);
        };
        std::unique_ptr<ISqlToCConverter> padded = factory.CreateNewSqlToCConverter(day, target, &listener);
        // Flipped after the first converter is made and before either is used. The first one still
        // pads below, so the flag is read when a converter is created and not on each conversion.
        flags.m_pad = false;
        std::unique_ptr<ISqlToCConverter> plain = factory.CreateNewSqlToCConverter(day, target, &listener);
        EXPECT_EQ("005", text(*padded, false));
        // The sign is not counted in the precision: three digits follow it.
        EXPECT_EQ("-005", text(*padded, true));
        EXPECT_EQ("5", text(*plain, false));
        EXPECT_EQ("-5", text(*plain, true));
        // The length of "-5", the last text written, without its terminator.
        EXPECT_EQ(2, target.GetConvertedLength());
    }
}
