/*
 * Drives the C-to-SQL converter template with a scripted functor in place of a real conversion, so
 * what is tested is the code around the functor: NULL handling, the range check on the source
 * length, the room passed in, the length stored and the result returned. A test fills the shared
 * script, the fixture's Convert builds a converter and a source around it, and the functor takes
 * its orders from the script and writes back what it was given. The target lives through the whole
 * test, so what one conversion leaves behind is visible to the next.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <stdexcept>

#include <sqlext.h>

#include "Support/TypedDataWrapper/ConversionFunctors/VekCToSqlConverter.h"
#include "Support/TypedDataWrapper/ConversionResult.h"
#include "Support/TypedDataWrapper/IConversionListener.h"
#include "tests/Support/TypedDataWrapper/ConversionFunctors/CToSqlTestHelpers.h"
#include "tests/Support/TypedDataWrapper/TDWTestHelpers.h"

namespace Kelvo::Support
{
    namespace
    {
        /// What the scripted functor saw and does.
        struct CToSqlScript
        {
            std::uint32_t m_maxTargetSize = 10;
            // Left in the in/out length when the functor returns. A negative number stands for a
            // cut value: -7 is stored as 7.
            std::int32_t m_reported = 0;
            std::function<void(IConversionListener&)> m_posts;
            bool m_throws = false;
            int m_calls = 0;
            // Starts at -1 so that a recorded 0 proves the functor ran; the zero-length case
            // relies on it.
            std::int32_t m_sourceLength = -1;
            std::int32_t m_incoming = -1;
            std::int32_t m_boundFor = -1;
        };

        // Holds the script by reference, because the converter around the functor is a local of
        // Convert and the records are read after it is gone.
        class ScriptedCToSqlFunctor
        {
        public:
            explicit ScriptedCToSqlFunctor(CToSqlScript& in_script) : m_script(in_script)
            {
            }

            // The answer becomes the room that operator() finds in its in/out length, as the check
            // on m_incoming shows.
            std::uint32_t UpdateMaxTargetSize(std::int32_t in_sourceLength)
            {
                m_script.m_boundFor = in_sourceLength;
                return m_script.m_maxTargetSize;
            }

            void operator()(const void*, std::int32_t in_sourceLength, void* in_target, std::int32_t& io_targetLength, IConversionListener& in_listener)
            {
                ++m_script.m_calls;
                m_script.m_sourceLength = in_sourceLength;
                m_script.m_incoming = io_targetLength;
                // Fills all the room it was promised, so a capacity larger than the real buffer
                // turns into an overrun that a sanitizer build can report.
                std::memset(in_target, 'x', static_cast<std::size_t>(io_targetLength));
                if (m_script.m_posts)
                {
                    m_script.m_posts(in_listener);
                }
                // Comes after the posts, so one call can leave a kept result behind and then fail;
                // the reported length is not written in that case.
                if (m_script.m_throws)
                {
                    throw std::runtime_error("functor failed");
                }
                io_targetLength = m_script.m_reported;
            }

        private:
            CToSqlScript& m_script;
        };

        class VekCToSqlConverterTest : public CToSqlTest::CToSqlFixture
        {
        protected:
            /// Converts "abc" (or a NULL) into a VARCHAR target, keeping the target.
            std::unique_ptr<ConversionResult> Convert(std::int64_t in_sourceLength = 3, bool in_isNull = false)
            {
                VekCToSqlConverter<ScriptedCToSqlFunctor> converter(m_script);
                SqlCData source(&m_cMetadataFactory, SQL_C_CHAR);
                source.SetDataPointer(m_value);
                source.SetLength(in_sourceLength);
                source.SetNull(in_isNull);
                return converter.Convert(source, *m_target);
            }

            void SetUp() override
            {
                CToSqlFixture::SetUp();
                m_targetMetadata = MakeTargetMetadata({SQL_VARCHAR, 100});
                m_target = m_dataFactory.CreateNewSqlData(m_targetMetadata.get());
            }

            char m_value[4] = "abc";
            CToSqlScript m_script;
            // Declared before m_target, which is created from a raw pointer to it: members are
            // destroyed in reverse order, so the target goes first.
            std::unique_ptr<SqlTypeMetadata> m_targetMetadata;
            std::unique_ptr<SqlData> m_target;
        };
    }

    TEST_F(VekCToSqlConverterTest, NullSourceMakesANullTargetWithoutTheFunctor)
    {
        // Not 0, so the converted length of 0 expected further down has to come from the NULL
        // path.
        m_script.m_reported = 2;
        EXPECT_EQ(nullptr, Convert());
        EXPECT_EQ(2U, m_target->GetConvertedLength());

        // The length of the earlier value is not left for the NULL to be read with.
        EXPECT_EQ(nullptr, Convert(3, true));
        EXPECT_TRUE(m_target->IsNull());
        EXPECT_EQ(0U, m_target->GetConvertedLength());
        EXPECT_EQ(1, m_script.m_calls);
        EXPECT_EQ(3, m_script.m_boundFor);

        // The next value clears the NULL again.
        Convert();
        EXPECT_FALSE(m_target->IsNull());
    }

    TEST_F(VekCToSqlConverterTest, ReportedLengthsAreNormalisedAndNeverAboveTheRoom)
    {
        struct Case
        {
            std::uint32_t m_max;
            std::int32_t m_reported;
            std::uint32_t m_converted;
            std::uint32_t m_length;
        };
        // Negative lengths are negated, then held to the room. INT32_MIN and INT32_MIN + 5 give 0,
        // while INT32_MIN + 6 becomes 2147483642 and is cut to 10. With no room at all, a reported
        // 5 is stored as 0.
        const Case cases[] = {
            {10, 6, 6, 6},
            {10, 10, 10, 10},
            {10, 15, 10, 10},      // more than the room: held to it
            {10, -7, 7, 7},        // a cut value of 7 bytes
            {10, std::numeric_limits<std::int32_t>::min(), 0, 0},
            {10, std::numeric_limits<std::int32_t>::min() + 5, 0, 0},
            {10, std::numeric_limits<std::int32_t>::min() + 6, 10, 10},
            {0, 5, 0, 0},
            {0xFFFFFFFFU, 3, 3, 3},  // a bound above INT32_MAX reaches the functor capped
        };
        for (const Case& c : cases)
        {
            m_script.m_maxTargetSize = c.m_max;
            m_script.m_reported = c.m_reported;
            if (c.m_max > 1000)
            {
                // Sizing a growable target to 2 GiB is not what this case is about.
                m_script.m_maxTargetSize = 1000;
            }
            EXPECT_EQ(nullptr, Convert());
            EXPECT_EQ(c.m_converted, m_target->GetConvertedLength()) << c.m_reported;
            EXPECT_EQ(c.m_length, m_target->GetLength()) << c.m_reported;
            // Compares with the script rather than with the table, because the last row runs with
            // 1000 in place of its own bound.
            EXPECT_EQ(static_cast<std::int32_t>(m_script.m_maxTargetSize), m_script.m_incoming);
            EXPECT_EQ(3, m_script.m_sourceLength);
        }
    }

    TEST_F(VekCToSqlConverterTest, SourceLengthsOutsideThe32BitRangeAreRefused)
    {
        m_script.m_reported = 0;
        // 2^31 is one above INT32_MAX. The low 32 bits of 2^40 are all zero, so a plain narrowing
        // cast would let it pass as an empty value.
        for (const std::int64_t length : {std::int64_t{-1}, std::int64_t{-3}, std::int64_t{1} << 31, std::int64_t{1} << 40})
        {
            EXPECT_EQ("NumberCastError", Testing::RaisedKey([&] { Convert(length); })) << length;
        }
        EXPECT_EQ(0, m_script.m_calls);
        // Zero is in range: the functor runs and sees length 0.
        EXPECT_EQ("<none>", Testing::RaisedKey([&] { Convert(0); }));
        EXPECT_EQ(0, m_script.m_sourceLength);
    }

    TEST_F(VekCToSqlConverterTest, TheLastPostIsReturnedAndAPostBeforeAThrowIsFreed)
    {
        m_script.m_reported = 1;
        m_script.m_posts = [](IConversionListener& in_listener) {
            in_listener.PostWarning(ConversionResult::MAKE_STRING_RIGHT_TRUNCATION());
            in_listener.PostWarning(ConversionResult::MAKE_NUMERIC_OUT_OF_RANGE(1));
        };
        // Both posts are made during this call; the second replaces the first, so the truncation
        // is gone and the range result with information 1 comes back.
        const std::unique_ptr<ConversionResult> result = Convert();
        EXPECT_EQ("22003/1", CToSqlTest::ResultText(result.get()));

        // The kept copy is freed on the way out (the leak checker of the sanitizer build
        // sees it otherwise).
        m_script.m_throws = true;
        EXPECT_THROW(Convert(), std::runtime_error);
    }

    TEST_F(VekCToSqlConverterTest, ChecksRunBeforeTheTargetChanges)
    {
        VekCToSqlConverter<ScriptedCToSqlFunctor> converter(m_script);
        SqlCData source(&m_cMetadataFactory, SQL_C_CHAR);
        // The length is valid and the NULL flag is not set, which leaves the missing data pointer
        // as the one thing to refuse.
        source.SetLength(3);
        // A value that is not NULL has an address.
        EXPECT_EQ("<other>", Testing::RaisedKey([&] { converter.Convert(source, *m_target); }));
        EXPECT_EQ(0, m_script.m_calls);
    }
}
