/*
 * Tests the checked numeric casts, which return the value when it fits and otherwise throw an
 * ErrorException or, in the non-throwing form, end the process. The exception carries seven
 * parameters: value, source type, destination type, reason, function, line and file. Most checks
 * go through Reason, which boils a cast down to its reason text, so a bound can be tested on both
 * sides in one line each.
 */
#include "Support/NumericCast.h"

#include <cstdint>
#include <functional>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "Support/ErrorException.h"

namespace Kelvo::Support
{
    namespace
    {
        // The reason of a failed cast, or "fits" when it passed.
        template <typename TDest, typename TSrc>
        std::string Reason(TSrc in_value)
        {
            // Reason also checks the message key and parameter count of each failure, so the
            // one-line callers below need not repeat that.
            try
            {
                const TDest result = KELVO_NUMERIC_CAST(TDest, in_value);
                // std::cmp_equal compares the mathematical values. A plain == would convert first,
                // so -1 and 4294967295 could pass as equal.
                EXPECT_TRUE(std::cmp_equal(in_value, result));
                return "fits";
            }
            catch (const ErrorException& e)
            {
                EXPECT_EQ(u"NumberCastError", e.GetMessageKeyOrText().GetAsPlatformWString());
                EXPECT_EQ(7u, e.GetMessageParameters().size());
                return e.GetMessageParameters().at(3).GetAsUTF8();
            }
        }

        // Which text applies depends on both types. A signed source going to an unsigned type
        // gives NEGATIVE below zero and OUTSIDE when too large; the other pairings tested through
        // Reason give BELOW or ABOVE.
        constexpr const char* NEGATIVE = "trying to assign a negative number to an unsigned type.";
        constexpr const char* BELOW = "due to being outside the minimum bound of the new type.";
        constexpr const char* ABOVE = "due to being outside the maximum bound of the new type.";
        constexpr const char* OUTSIDE = "due to being outside the bound of the new type.";

        // The file layer's byte counts: a signed 64-bit count narrowed to unsigned 32 bits.
        TEST(NumericCastTest, ByteCountsNarrowToUnsigned32)
        {
            struct Case
            {
                std::int64_t m_value;
                const char* m_reason;  // null: the value fits
                const char* m_text;
            };
            // 4294967295 is the largest unsigned 32-bit value, so the next row, one higher, is the
            // first to fail at the top, as -1 is at the bottom.
            const Case cases[] = {
                {0, nullptr, "0"},
                {4294967295LL, nullptr, "4294967295"},
                {4294967296LL, OUTSIDE, "4294967296"},
                {-1, NEGATIVE, "-1"},
                {std::numeric_limits<std::int64_t>::min(), NEGATIVE, "-9223372036854775808"},
                {std::numeric_limits<std::int64_t>::max(), OUTSIDE, "9223372036854775807"}};
            for (const Case& c : cases)
            {
                SCOPED_TRACE(c.m_text);
                try
                {
                    // Calls the function behind the macro style directly, with a fixed function,
                    // file and line, so that parameters 4 to 6 can be compared exactly.
                    const std::uint32_t narrowed =
                        NumericCast<std::uint32_t>(c.m_value, "Kelvo::Support::IFile::Write", "IFile.cpp", 84);
                    // Reached only when the cast returned, so a row that names a reason fails
                    // here; the catch block makes the opposite check.
                    EXPECT_EQ(nullptr, c.m_reason);
                    EXPECT_EQ(static_cast<std::uint64_t>(c.m_value), narrowed);
                }
                catch (const ErrorException& e)
                {
                    ASSERT_NE(nullptr, c.m_reason);
                    const std::vector<kelvo_wstring>& p = e.GetMessageParameters();
                    ASSERT_EQ(7u, p.size());
                    EXPECT_EQ(c.m_text, p[0].GetAsUTF8());
                    EXPECT_EQ(c.m_reason, p[3].GetAsUTF8());
                    EXPECT_EQ("Kelvo::Support::IFile::Write", p[4].GetAsUTF8());
                    EXPECT_EQ("84", p[5].GetAsUTF8());
                    EXPECT_EQ("IFile.cpp", p[6].GetAsUTF8());
                }
            }
        }

        TEST(NumericCastTest, BoundsInBothDirections)
        {
            using Limits32 = std::numeric_limits<std::int32_t>;
            // Narrowing signed.
            EXPECT_EQ("fits", (Reason<std::int32_t>(std::int64_t{Limits32::max()})));
            // The operand is widened before 1 is added. In 32 bits the sum would overflow, which
            // is undefined for signed types, before the cast saw it.
            EXPECT_EQ(ABOVE, (Reason<std::int32_t>(std::int64_t{Limits32::max()} + 1)));
            EXPECT_EQ("fits", (Reason<std::int32_t>(std::int64_t{Limits32::min()})));
            EXPECT_EQ(BELOW, (Reason<std::int32_t>(std::int64_t{Limits32::min()} - 1)));
            EXPECT_EQ("fits", (Reason<std::int8_t>(-128)));
            EXPECT_EQ(BELOW, (Reason<std::int8_t>(-129)));
            // Unsigned into signed of the same width.
            EXPECT_EQ("fits", (Reason<std::int32_t>(std::uint32_t{2147483647u})));
            // 2147483648 is one above the signed maximum and has the same bits as the lowest
            // negative number, so a check made after conversion would be too late.
            EXPECT_EQ(ABOVE, (Reason<std::int32_t>(std::uint32_t{2147483648u})));
            EXPECT_EQ(ABOVE, (Reason<std::int64_t>(std::numeric_limits<std::uint64_t>::max())));
            // Signed into unsigned.
            EXPECT_EQ(NEGATIVE, (Reason<std::uint32_t>(-1)));
            // The widths are equal here, so the sign alone makes the value unfit.
            EXPECT_EQ(NEGATIVE, (Reason<std::uint64_t>(std::numeric_limits<std::int64_t>::min())));
            EXPECT_EQ("fits", (Reason<std::uint32_t>(std::int64_t{4294967295})));
            EXPECT_EQ(OUTSIDE, (Reason<std::uint32_t>(std::int64_t{4294967296})));
            EXPECT_EQ("fits", (Reason<std::uint8_t>(0)));
            // Widening always fits.
            EXPECT_EQ("fits", (Reason<std::int64_t>(Limits32::min())));
            EXPECT_EQ("fits", (Reason<std::uint64_t>(std::numeric_limits<std::uint32_t>::max())));
            // Narrowing unsigned.
            EXPECT_EQ("fits", (Reason<std::uint16_t>(std::uint64_t{65535})));
            EXPECT_EQ(ABOVE, (Reason<std::uint16_t>(std::uint64_t{65536})));
        }

        TEST(NumericCastTest, ParametersNameValueTypesAndSite)
        {
            try
            {
                // The literal is an int, which is why the source type is expected as "int" below.
                KELVO_NUMERIC_CAST(std::uint32_t, -1);
                FAIL() << "-1 fits no unsigned type";
            }
            catch (const ErrorException& e)
            {
                EXPECT_EQ(DIAG_GENERAL_ERROR, e.GetDiagState());
                EXPECT_EQ(SUPPORT_ERROR, e.GetComponentId());
                EXPECT_EQ(-1, e.GetRowNumber());
                const std::vector<kelvo_wstring>& p = e.GetMessageParameters();
                ASSERT_EQ(7u, p.size());
                EXPECT_EQ("-1", p[0].GetAsUTF8());
                EXPECT_EQ("int", p[1].GetAsUTF8());
                EXPECT_EQ("unsigned int", p[2].GetAsUTF8());
                EXPECT_EQ(NEGATIVE, p[3].GetAsUTF8());
                // GoogleTest places the body of a TEST in a method called TestBody, so this is the
                // name of the function enclosing the macro.
                EXPECT_EQ("TestBody", p[4].GetAsUTF8());
                // The line is only required to be positive, so edits above it don't break the
                // test; the file name is searched for because a build may put a path before it.
                EXPECT_GT(std::stoi(p[5].GetAsUTF8()), 0);
                EXPECT_NE(std::string::npos, p[6].GetAsUTF8().find("NumericCastTest.cpp"));
            }
        }

        TEST(NumericCastDeathTest, NonThrowingFormEndsTheProcess)
        {
            // 200 is above the signed 8-bit maximum of 127 but within the unsigned range of 0 to
            // 255, so it must pass.
            EXPECT_EQ(200u, KELVO_NUMERIC_CAST_OR_ABORT(std::uint8_t, 200));
            EXPECT_DEATH(KELVO_NUMERIC_CAST_OR_ABORT(std::uint8_t, 256), "due to being outside the maximum bound");
        }
    }
}
