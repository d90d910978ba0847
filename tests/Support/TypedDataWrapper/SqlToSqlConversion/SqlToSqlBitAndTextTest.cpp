/*
 * Runs GoogleTest cases over conversions between SQL values where one side is a bit or text, with
 * numbers, exact decimals and binary on the other side. A test fills a source holder, converts it,
 * then compares a short outcome string and what the target holds. An empty outcome means plain
 * success, a code starting with 01 means a value was stored with a warning, and one starting with
 * 22 means the conversion was refused. On 22003 the suffix is 0 for too large, 1 for too small and
 * 2 for the rest. Cases about limited space go through ConvertCapped, which fixes the target's
 * size in bytes.
 */
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <utility>

#include <gtest/gtest.h>

#include "Support/TypedDataWrapper/IConversionFlagsSource.h"
#include "Support/TypedDataWrapper/SqlToSqlConversion/SqlToSqlCells.h"
#include "Support/TypedDataWrapper/SqlToSqlConversion/SqlToSqlConverters.h"
#include "Support/TypedDataWrapper/TDWExactNumericType.h"
#include "SqlToSqlTestHelpers.h"

namespace Kelvo::Support
{
    namespace
    {
        using SqlToSqlTest::Holder;
        using SqlToSqlTest::Make;
        using SqlToSqlTest::SetExact;

        /// Converts into a text holder that cannot grow past in_capacity bytes; the outcome,
        /// and the text and length left in it.
        struct CappedOutcome
        {
            std::string m_outcome;
            // Wide text is reduced to one char per two-byte unit, so a table can state the
            // expected text once for narrow and wide targets alike.
            std::string m_text;
            // Counted in bytes, not characters: 01ABFF as wide text gives 12 here but six chars in
            // m_text.
            std::uint32_t m_length;
            // Read after the conversion and expected to be 0xEE still. The field is a plain char
            // and must be compared with the char literal '\xEE', because the int 0xEE would not
            // match where char is signed.
            char m_guard;
        };

        // The converter is made against an ordinary holder of the target type and only then handed
        // the capped one, so the limit is first met inside Convert. The caller must have set the
        // source value already. The capacity is in bytes for wide types too, so three wide
        // characters need 6.
        CappedOutcome ConvertCapped(Holder& in_source, int in_targetType, std::uint32_t in_capacity)
        {
            // Must be declared before target, which receives a raw pointer to this metadata.
            // Locals are destroyed in reverse order, so the metadata outlives its user.
            Holder shape = Make(in_targetType);
            SqlToSqlTest::CappedHolder target(shape.m_meta.get(), in_capacity);
            Holder typed = Make(in_targetType);  // the converter's pair
            // One listener serves every call, and static storage keeps the address given to each
            // converter valid. Whatever it holds carries over from one call to the next, so no
            // assertion should rest on its contents here.
            static Testing::RecordingWarningListener listener;
            const std::unique_ptr<ISqlToSqlConverter> converter =
                SqlToSqlTest::Factory().CreateNewSqlToSqlConverter(*in_source, *typed, &listener);
            const std::unique_ptr<ConversionResult> result = converter->Convert(*in_source, target);
            CappedOutcome outcome;
            outcome.m_outcome = SqlToSqlTest::OutcomeOf(result.get());
            // Length and bytes are taken even after a refusal, so callers should compare the text
            // only where the outcome says something was stored.
            outcome.m_length = target.GetLength();
            const auto* bytes = static_cast<const char*>(target.GetBuffer());
            if (shape.m_meta->IsWideCharacterType())
            {
                // Keeps the first byte of each two-byte unit, which is the character itself for
                // ASCII text in little-endian order. The i + 1 bound skips a last odd byte instead
                // of reading past the length.
                for (std::uint32_t i = 0; i + 1 < outcome.m_length; i += 2)
                {
                    outcome.m_text.push_back(bytes[i]);
                }
            }
            else
            {
                outcome.m_text.assign(bytes, outcome.m_length);
            }
            outcome.m_guard = target.Guard();
            return outcome;
        }

    }

    TEST(SqlToSqlBitTest, BitIntoEveryFamily)
    {
        Holder bit = Make(TDW_SQL_BIT);
        SqlToSqlTest::SetValue(bit, std::uint8_t{1});
        Holder dbl = Make(TDW_SQL_DOUBLE);
        EXPECT_EQ("", SqlToSqlTest::Convert(bit, dbl));
        EXPECT_EQ(1.0, SqlToSqlTest::ValueOf<double>(dbl));
        Holder text = Make(TDW_SQL_CHAR);
        EXPECT_EQ("", SqlToSqlTest::Convert(bit, text));
        EXPECT_EQ("1", SqlToSqlTest::TextOf(text));
        Holder bytes = Make(TDW_SQL_VARBINARY);
        EXPECT_EQ("", SqlToSqlTest::Convert(bit, bytes));
        // Binary receives the raw byte 1, not the character '1', which would be 0x31.
        EXPECT_EQ(1u, bytes.m_data->GetLength());
        EXPECT_EQ(1, *static_cast<const std::uint8_t*>(bytes.m_data->GetBuffer()));
        Holder exact = Make(TDW_SQL_DECIMAL, 5, 2);
        EXPECT_EQ("", SqlToSqlTest::Convert(bit, exact));
        EXPECT_EQ("1.00", SqlToSqlTest::ValueOf<TDWExactNumericType>(exact).ToString(true));
        // With precision 2 and scale 2 no digit is left before the point, so 1 cannot be held,
        // while the 5,2 target above has room for three.
        Holder tooNarrow = Make(TDW_SQL_NUMERIC, 2, 2);
        EXPECT_EQ("22003/0", SqlToSqlTest::Convert(bit, tooNarrow));
        Holder copy = Make(TDW_SQL_BIT);
        EXPECT_EQ("", SqlToSqlTest::Convert(bit, copy));
        EXPECT_EQ(1, SqlToSqlTest::ValueOf<std::uint8_t>(copy));

        SqlToSqlTest::SetValue(bit, std::uint8_t{0});
        Holder ubig = Make(TDW_SQL_UBIGINT);
        EXPECT_EQ("", SqlToSqlTest::Convert(bit, ubig));
        EXPECT_EQ(0u, SqlToSqlTest::ValueOf<std::uint64_t>(ubig));
        Holder wide = Make(TDW_SQL_WCHAR);
        EXPECT_EQ("", SqlToSqlTest::Convert(bit, wide));
        // One wide character takes two bytes, and the length is in bytes.
        EXPECT_EQ(2u, wide.m_data->GetLength());
        EXPECT_EQ("0", SqlToSqlTest::TextOf(wide));

        const CappedOutcome none = ConvertCapped(bit, TDW_SQL_VARCHAR, 0);
        EXPECT_EQ("22003/2", none.m_outcome);
        // One byte is more than nothing but still half a wide character, so the outcome matches
        // that of zero capacity, and the guard shows that no half unit was written beyond it.
        const CappedOutcome wideNone = ConvertCapped(bit, TDW_SQL_WVARCHAR, 1);
        EXPECT_EQ("22003/2", wideNone.m_outcome);
        EXPECT_EQ('\xEE', wideNone.m_guard);
    }

    TEST(SqlToSqlBitTest, NumbersIntoBit)
    {
        constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
        // Values are kept as text so that one table can feed integer, exact and floating sources
        // without rounding the decimals first. An m_bit of -1 marks a row where the target must
        // stay as it was.
        struct Case
        {
            int m_source;
            const char* m_value;
            const char* m_outcome;
            int m_bit;
        };
        // The fraction is dropped and what remains must be 0 or 1, so 1.999 stores 1 with a
        // warning while 2.0 is refused. Anything below zero is refused, even -1e-300, which would
        // truncate to 0, yet -0.0 passes as plain 0. The suffix on 01S07 depends on the source:
        // 0.5 gives 0 from NUMERIC but 1 from DOUBLE.
        const Case cases[] = {
            {TDW_SQL_STINYINT, "2", "22003/0", -1},
            {TDW_SQL_STINYINT, "-1", "22003/1", -1},
            {TDW_SQL_UBIGINT, "1", "", 1},
            {TDW_SQL_SINTEGER, "0", "", 0},
            {TDW_SQL_NUMERIC, "0.5", "01S07/0", 0},
            {TDW_SQL_NUMERIC, "1.5", "01S07/1", 1},
            {TDW_SQL_NUMERIC, "2.0", "22003/0", -1},
            {TDW_SQL_DECIMAL, "-0.1", "22003/1", -1},
            {TDW_SQL_DECIMAL, "1.000", "", 1},
            {TDW_SQL_DOUBLE, "0.5", "01S07/1", 0},
            {TDW_SQL_DOUBLE, "1.999", "01S07/1", 1},
            {TDW_SQL_DOUBLE, "2.0", "22003/0", -1},
            {TDW_SQL_DOUBLE, "-0.0", "", 0},
            {TDW_SQL_DOUBLE, "-1e-300", "22003/1", -1},
            {TDW_SQL_REAL, "1", "", 1},
            {TDW_SQL_DOUBLE, "inf", "22003/0", -1},
            {TDW_SQL_REAL, "nan", "22003/2", -1},
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(std::to_string(c.m_source) + " " + c.m_value);
            Holder source = Make(c.m_source);
            Holder target = Make(TDW_SQL_BIT);
            // Seven is a value no conversion to bit yields, so it shows whether the target was
            // written at all.
            SqlToSqlTest::SetValue(target, std::uint8_t{7});
            if (SqlToSqlCells::IsExact(c.m_source))
            {
                SetExact(source, c.m_value);
            }
            else if (TDW_SQL_STINYINT == c.m_source)
            {
                // The cast chooses the width that is stored, so it has to match the source type of
                // the row.
                SqlToSqlTest::SetValue(source, static_cast<std::int8_t>(std::stoi(c.m_value)));
            }
            else if (TDW_SQL_SINTEGER == c.m_source)
            {
                SqlToSqlTest::SetValue(source, static_cast<std::int32_t>(std::stoi(c.m_value)));
            }
            else if (TDW_SQL_UBIGINT == c.m_source)
            {
                SqlToSqlTest::SetValue(source, static_cast<std::uint64_t>(std::stoull(c.m_value)));
            }
            else if (TDW_SQL_REAL == c.m_source)
            {
                SqlToSqlTest::SetValue(source, std::stof(c.m_value));
            }
            else
            {
                // Only DOUBLE rows reach this branch. A row with a new source type needs its own
                // branch above, or its value would be stored as a double.
                SqlToSqlTest::SetValue(source, std::stod(c.m_value));
            }
            EXPECT_EQ(c.m_outcome, SqlToSqlTest::Convert(source, target));
            // A refused row must still show the 7 set before the conversion, so a converter that
            // writes first and checks the range afterwards fails here.
            EXPECT_EQ((c.m_bit < 0) ? 7 : c.m_bit, SqlToSqlTest::ValueOf<std::uint8_t>(target));
        }
        (void)NaN;
    }

    TEST(SqlToSqlBitTest, TextIntoBit)
    {
        struct Case
        {
            int m_source;
            const char* m_text;
            const char* m_outcome;
            int m_bit;
        };
        // Bit targets treat some text unlike the integer targets tested below. Empty or blank text
        // is 22003/2 here but 22018 there, and -Inf gives suffix 2 here where -infinity gives 1
        // there. Text that is neither a number nor one of the accepted words is 22018, and spaces
        // are trimmed at the ends only, so "1 1" fails.
        const Case cases[] = {
            {TDW_SQL_CHAR, "  1  ", "", 1},
            {TDW_SQL_VARCHAR, "0", "", 0},
            {TDW_SQL_VARCHAR, "1.0", "", 1},
            {TDW_SQL_VARCHAR, "0.7", "01S07/0", 0},
            {TDW_SQL_VARCHAR, "1.5", "01S07/1", 1},
            {TDW_SQL_VARCHAR, "2", "22003/0", -1},
            {TDW_SQL_VARCHAR, "-1", "22003/1", -1},
            {TDW_SQL_VARCHAR, "1e0", "", 1},
            {TDW_SQL_VARCHAR, "INF", "22003/2", -1},
            {TDW_SQL_VARCHAR, "infinity", "22003/2", -1},
            {TDW_SQL_VARCHAR, "-Inf", "22003/2", -1},
            {TDW_SQL_VARCHAR, "nAn", "22003/2", -1},
            {TDW_SQL_VARCHAR, "", "22003/2", -1},
            {TDW_SQL_VARCHAR, "   ", "22003/2", -1},
            {TDW_SQL_VARCHAR, "abc", "22018", -1},
            {TDW_SQL_VARCHAR, "1 1", "22018", -1},
            {TDW_SQL_WVARCHAR, "1", "", 1},
            {TDW_SQL_WCHAR, " 0.25 ", "01S07/0", 0},
            {TDW_SQL_WVARCHAR, "x", "22018", -1},
            // The server's words for a boolean, trimmed, in any case.
            {TDW_SQL_VARCHAR, "true", "", 1},
            {TDW_SQL_VARCHAR, "TRUE", "", 1},
            {TDW_SQL_CHAR, " false  ", "", 0},
            {TDW_SQL_VARCHAR, "t", "", 1},
            {TDW_SQL_VARCHAR, "F", "", 0},
            {TDW_SQL_VARCHAR, "Yes", "", 1},
            {TDW_SQL_VARCHAR, "no", "", 0},
            {TDW_SQL_VARCHAR, "y", "", 1},
            {TDW_SQL_VARCHAR, "N", "", 0},
            {TDW_SQL_WVARCHAR, "\tTrue\n", "", 1},
            {TDW_SQL_WCHAR, "nO", "", 0},
            {TDW_SQL_VARCHAR, "tru", "22018", -1},
            {TDW_SQL_VARCHAR, "yess", "22018", -1},
            {TDW_SQL_VARCHAR, "t rue", "22018", -1},
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(std::string("'") + c.m_text + "'");
            Holder source = Make(c.m_source);
            Holder target = Make(TDW_SQL_BIT);
            SqlToSqlTest::SetValue(target, std::uint8_t{7});
            SqlToSqlTest::SetText(source, c.m_text);
            EXPECT_EQ(c.m_outcome, SqlToSqlTest::Convert(source, target));
            EXPECT_EQ((c.m_bit < 0) ? 7 : c.m_bit, SqlToSqlTest::ValueOf<std::uint8_t>(target));
        }

        // A wide character outside ASCII is no number.
        Holder wide = Make(TDW_SQL_WVARCHAR);
        // The low byte of U+0100 is zero, so code that narrowed each unit to its low byte would
        // see a 1 followed by a null character and might accept it. The test demands that the
        // whole unit be looked at.
        const char16_t units[] = {u'1', u'\u0100'};
        SqlToSqlTest::SetBytes(wide, units, sizeof(units));
        Holder target = Make(TDW_SQL_BIT);
        EXPECT_EQ("22018", SqlToSqlTest::Convert(wide, target));
    }

    TEST(SqlToSqlTextTest, TextIntoIntegers)
    {
        struct Case
        {
            int m_source;
            const char* m_text;
            int m_target;
            const char* m_outcome;
            // Unsigned results are written as their signed bit pattern: -1 stands for
            // 18446744073709551615, which long long cannot hold. Refused rows carry 0, which is
            // not compared.
            long long m_value;
        };
        // Fractions are cut toward zero, so -42.9 becomes -42, and 12.00 loses nothing and gives
        // no warning. The range check applies to the value and not its spelling: 1.5e2 is 150, too
        // large for a signed tinyint (127) but fine for an unsigned one (255). A number beyond
        // even double, such as 1e400, is still too large rather than bad text.
        const Case cases[] = {
            {TDW_SQL_VARCHAR, " 42 ", TDW_SQL_SINTEGER, "", 42},
            {TDW_SQL_VARCHAR, "4.2E1", TDW_SQL_SINTEGER, "", 42},
            {TDW_SQL_VARCHAR, "42.9", TDW_SQL_SINTEGER, "01S07/1", 42},
            {TDW_SQL_VARCHAR, "-42.9", TDW_SQL_SINTEGER, "01S07/0", -42},
            {TDW_SQL_VARCHAR, "12.00", TDW_SQL_SINTEGER, "", 12},
            {TDW_SQL_VARCHAR, "12.5", TDW_SQL_SINTEGER, "01S07/1", 12},
            {TDW_SQL_VARCHAR, "99999999999", TDW_SQL_SINTEGER, "22003/0", 0},
            {TDW_SQL_VARCHAR, "-99999999999", TDW_SQL_SINTEGER, "22003/1", 0},
            {TDW_SQL_VARCHAR, "1e400", TDW_SQL_SBIGINT, "22003/0", 0},
            {TDW_SQL_VARCHAR, "1.5e2", TDW_SQL_STINYINT, "22003/0", 0},
            {TDW_SQL_VARCHAR, "1.5e2", TDW_SQL_UTINYINT, "", 150},
            {TDW_SQL_VARCHAR, "18446744073709551615", TDW_SQL_UBIGINT, "", -1},
            {TDW_SQL_VARCHAR, "-1", TDW_SQL_UBIGINT, "22003/1", 0},
            {TDW_SQL_VARCHAR, "abc", TDW_SQL_SINTEGER, "22018", 0},
            {TDW_SQL_VARCHAR, "12a", TDW_SQL_SINTEGER, "22018", 0},
            {TDW_SQL_VARCHAR, "", TDW_SQL_SINTEGER, "22018", 0},
            {TDW_SQL_VARCHAR, "   ", TDW_SQL_SSMALLINT, "22018", 0},
            {TDW_SQL_VARCHAR, "INF", TDW_SQL_SINTEGER, "22003/0", 0},
            {TDW_SQL_VARCHAR, "-infinity", TDW_SQL_SINTEGER, "22003/1", 0},
            {TDW_SQL_VARCHAR, "NaN", TDW_SQL_SINTEGER, "22003/2", 0},
            {TDW_SQL_WVARCHAR, " 123 ", TDW_SQL_SSMALLINT, "", 123},
            {TDW_SQL_WCHAR, "-32769", TDW_SQL_SSMALLINT, "22003/1", 0},
            {TDW_SQL_WLONGVARCHAR, "x1", TDW_SQL_SBIGINT, "22018", 0},
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(std::string("'") + c.m_text + "' -> " + std::to_string(c.m_target));
            Holder source = Make(c.m_source);
            Holder target = Make(c.m_target);
            SqlToSqlTest::SetText(source, c.m_text);
            EXPECT_EQ(c.m_outcome, SqlToSqlTest::Convert(source, target));
            // Both refusal codes begin with 2, while warnings begin with 0 and success is an empty
            // string whose first char is the terminator. Rows with a warning therefore still have
            // their value checked.
            if ('2' == c.m_outcome[0])
            {
                continue;
            }
            switch (c.m_target)
            {
                case TDW_SQL_SINTEGER: EXPECT_EQ(c.m_value, SqlToSqlTest::ValueOf<std::int32_t>(target)); break;
                case TDW_SQL_SSMALLINT: EXPECT_EQ(c.m_value, SqlToSqlTest::ValueOf<std::int16_t>(target)); break;
                case TDW_SQL_UTINYINT: EXPECT_EQ(c.m_value, SqlToSqlTest::ValueOf<std::uint8_t>(target)); break;
                // Of the rows that get this far only UBIGINT lands here, as the STINYINT and
                // SBIGINT ones are all refused. A passing STINYINT row would need its own case,
                // since this one reads eight bytes.
                default: EXPECT_EQ(static_cast<std::uint64_t>(c.m_value), SqlToSqlTest::ValueOf<std::uint64_t>(target)); break;
            }
        }
    }

    TEST(SqlToSqlTextTest, TextIntoFloatingAndExactTypes)
    {
        struct Case
        {
            int m_source;
            const char* m_text;
            int m_target;
            const char* m_outcome;
            double m_value;
        };
        constexpr double INF = std::numeric_limits<double>::infinity();
        // The first value is the largest finite float, so it must pass where 3.5e38 is refused.
        // Too small a magnitude is not an error: 1e-50 becomes 0 in REAL without a warning.
        // Infinity, refused by integer and exact targets, is an ordinary value here, and the
        // shortened word -infin is accepted too.
        const Case cases[] = {
            {TDW_SQL_VARCHAR, "3.4028234663852886e38", TDW_SQL_REAL, "", 3.4028234663852886e38},
            {TDW_SQL_VARCHAR, "-3.4028234663852886e38", TDW_SQL_REAL, "", -3.4028234663852886e38},
            {TDW_SQL_VARCHAR, "3.5e38", TDW_SQL_REAL, "22003/0", 0},
            {TDW_SQL_VARCHAR, " -3.5e38", TDW_SQL_REAL, "22003/1", 0},
            {TDW_SQL_VARCHAR, "1e-50", TDW_SQL_REAL, "", 0},
            {TDW_SQL_VARCHAR, "INF", TDW_SQL_REAL, "", INF},
            {TDW_SQL_VARCHAR, "-infin", TDW_SQL_DOUBLE, "", -INF},
            {TDW_SQL_VARCHAR, "1e309", TDW_SQL_DOUBLE, "22003/0", 0},
            {TDW_SQL_VARCHAR, " 2.5 ", TDW_SQL_FLOAT, "", 2.5},
            {TDW_SQL_VARCHAR, "x", TDW_SQL_DOUBLE, "22018", 0},
            {TDW_SQL_VARCHAR, "", TDW_SQL_DOUBLE, "22018", 0},
            {TDW_SQL_WVARCHAR, "-0.125", TDW_SQL_REAL, "", -0.125},
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(std::string("'") + c.m_text + "' -> " + std::to_string(c.m_target));
            Holder source = Make(c.m_source);
            Holder target = Make(c.m_target);
            SqlToSqlTest::SetText(source, c.m_text);
            EXPECT_EQ(c.m_outcome, SqlToSqlTest::Convert(source, target));
            // This table has no warning rows, so any outcome at all means there is no value to
            // compare.
            if (!std::string(c.m_outcome).empty())
            {
                continue;
            }
            if (TDW_SQL_REAL == c.m_target)
            {
                // The expectation is narrowed in the same way as the stored value, since a double
                // literal need not equal its nearest float.
                EXPECT_EQ(static_cast<float>(c.m_value), SqlToSqlTest::ValueOf<float>(target));
            }
            else
            {
                EXPECT_EQ(c.m_value, SqlToSqlTest::ValueOf<double>(target));
            }
        }

        Holder nan = Make(TDW_SQL_VARCHAR);
        SqlToSqlTest::SetText(nan, "nan");
        Holder dbl = Make(TDW_SQL_DOUBLE);
        EXPECT_EQ("", SqlToSqlTest::Convert(nan, dbl));
        // NaN is unequal to itself, so it cannot go through the equality checks of the table.
        EXPECT_TRUE(std::isnan(SqlToSqlTest::ValueOf<double>(dbl)));

        struct ExactCase
        {
            int m_source;
            const char* m_text;
            int m_target;
            std::int16_t m_precision;
            std::int16_t m_scale;
            const char* m_outcome;
            const char* m_value;
        };
        // Unlike integer targets, exact targets round: 123.456 at scale 2 becomes 123.46 and 88.5
        // at scale 0 becomes 89, both with a warning. Precision 4 with scale 2 leaves two digits
        // before the point, so 123 does not fit and the row is refused. Spare scale is filled with
        // zeros, as in -15.0.
        const ExactCase exactCases[] = {
            {TDW_SQL_VARCHAR, "123.456", TDW_SQL_NUMERIC, 5, 2, "01S07/1", "123.46"},
            {TDW_SQL_VARCHAR, "88.5", TDW_SQL_NUMERIC, 5, 0, "01S07/1", "89"},
            {TDW_SQL_VARCHAR, "123.456", TDW_SQL_DECIMAL, 4, 2, "22003/0", nullptr},
            {TDW_SQL_VARCHAR, "-1.5e1", TDW_SQL_DECIMAL, 4, 1, "", "-15.0"},
            {TDW_SQL_VARCHAR, "1e400", TDW_SQL_NUMERIC, 38, 0, "22003/0", nullptr},
            {TDW_SQL_VARCHAR, "abc", TDW_SQL_NUMERIC, 10, 2, "22018", nullptr},
            {TDW_SQL_VARCHAR, "INF", TDW_SQL_NUMERIC, 10, 2, "22003/0", nullptr},
            {TDW_SQL_VARCHAR, "", TDW_SQL_NUMERIC, 10, 2, "22018", nullptr},
            {TDW_SQL_WVARCHAR, " -1.5 ", TDW_SQL_DECIMAL, 5, 2, "", "-1.50"},
        };
        for (const ExactCase& c : exactCases)
        {
            SCOPED_TRACE(std::string("'") + c.m_text + "' -> " + std::to_string(c.m_target));
            Holder source = Make(c.m_source);
            Holder target = Make(c.m_target, c.m_precision, c.m_scale);
            SqlToSqlTest::SetText(source, c.m_text);
            EXPECT_EQ(c.m_outcome, SqlToSqlTest::Convert(source, target));
            // Null marks the refused rows, while rows with a warning do have a value and are
            // compared.
            if (nullptr != c.m_value)
            {
                EXPECT_EQ(c.m_value, SqlToSqlTest::ValueOf<TDWExactNumericType>(target).ToString(true));
            }
        }
    }

    TEST(SqlToSqlTextTest, NumbersIntoShortNarrowAndWideText)
    {
        struct Case
        {
            int m_source;
            double m_value;  // integers and floating values alike
            int m_target;
            std::uint32_t m_capacity;
            const char* m_outcome;
            const char* m_text;
        };
        // Integers are never cut: -12345 needs six bytes and is refused with five. A double may
        // lose digits after the point, so 1234.5678 in six bytes is 1234.5 with a warning, but
        // three bytes would lose whole digits and are refused. Exponent forms and Infinity are not
        // cut either, because 1.5E-20 without its tail would be another number. For wide text
        // halve the capacity: 12 bytes hold six characters and 7 hold three.
        const Case cases[] = {
            {TDW_SQL_SINTEGER, -12345, TDW_SQL_VARCHAR, 100, "", "-12345"},
            {TDW_SQL_SINTEGER, -12345, TDW_SQL_VARCHAR, 6, "", "-12345"},
            {TDW_SQL_SINTEGER, -12345, TDW_SQL_VARCHAR, 5, "22003/2", ""},
            {TDW_SQL_SINTEGER, 0, TDW_SQL_CHAR, 1, "", "0"},
            {TDW_SQL_SINTEGER, 7, TDW_SQL_CHAR, 0, "22003/2", ""},
            {TDW_SQL_SSMALLINT, 123, TDW_SQL_WVARCHAR, 6, "", "123"},
            {TDW_SQL_SSMALLINT, 123, TDW_SQL_WVARCHAR, 5, "22003/2", ""},
            {TDW_SQL_DOUBLE, 1234.5678, TDW_SQL_VARCHAR, 100, "", "1234.5678"},
            {TDW_SQL_DOUBLE, 1234.5678, TDW_SQL_VARCHAR, 6, "01S07/1", "1234.5"},
            {TDW_SQL_DOUBLE, -1234.5678, TDW_SQL_VARCHAR, 6, "01S07/0", "-1234."},
            {TDW_SQL_DOUBLE, 1234.5678, TDW_SQL_VARCHAR, 3, "22003/2", ""},
            {TDW_SQL_DOUBLE, 1e300, TDW_SQL_VARCHAR, 100, "", "1.0E300"},
            {TDW_SQL_DOUBLE, 1e10, TDW_SQL_VARCHAR, 100, "", "1.0E10"},
            {TDW_SQL_DOUBLE, 9999999.0, TDW_SQL_VARCHAR, 100, "", "9999999.0"},
            {TDW_SQL_DOUBLE, 0.001, TDW_SQL_VARCHAR, 100, "", "0.001"},
            {TDW_SQL_DOUBLE, 0.000123, TDW_SQL_VARCHAR, 100, "", "1.23E-4"},
            {TDW_SQL_DOUBLE, 4.9e-324, TDW_SQL_VARCHAR, 100, "", "4.9E-324"},
            {TDW_SQL_DOUBLE, 1.7976931348623157e308, TDW_SQL_VARCHAR, 100, "", "1.7976931348623157E308"},
            {TDW_SQL_DOUBLE, 1.5e-20, TDW_SQL_VARCHAR, 100, "", "1.5E-20"},
            {TDW_SQL_DOUBLE, 1.5e-20, TDW_SQL_VARCHAR, 6, "22003/2", ""},
            {TDW_SQL_DOUBLE, 3.0, TDW_SQL_VARCHAR, 100, "", "3.0"},
            {TDW_SQL_DOUBLE, -0.0, TDW_SQL_VARCHAR, 100, "", "-0.0"},
            {TDW_SQL_REAL, 0.1, TDW_SQL_VARCHAR, 100, "", "0.1"},
            {TDW_SQL_REAL, 1e20, TDW_SQL_VARCHAR, 100, "", "1.0E20"},
            {TDW_SQL_DOUBLE, std::numeric_limits<double>::quiet_NaN(), TDW_SQL_VARCHAR, 100, "", "NaN"},
            {TDW_SQL_DOUBLE, -std::numeric_limits<double>::infinity(), TDW_SQL_VARCHAR, 100, "", "-Infinity"},
            {TDW_SQL_DOUBLE, std::numeric_limits<double>::infinity(), TDW_SQL_VARCHAR, 7, "22003/2", ""},
            {TDW_SQL_DOUBLE, 1234.5678, TDW_SQL_WVARCHAR, 100, "", "1234.5678"},
            {TDW_SQL_DOUBLE, 1234.5678, TDW_SQL_WVARCHAR, 12, "01S07/1", "1234.5"},
            {TDW_SQL_DOUBLE, 1234.5678, TDW_SQL_WVARCHAR, 7, "22003/2", ""},
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(std::to_string(c.m_source) + " " + std::to_string(c.m_value) + " cap " + std::to_string(c.m_capacity));
            Holder source = Make(c.m_source);
            switch (c.m_source)
            {
                case TDW_SQL_SINTEGER: SqlToSqlTest::SetValue(source, static_cast<std::int32_t>(c.m_value)); break;
                case TDW_SQL_SSMALLINT: SqlToSqlTest::SetValue(source, static_cast<std::int16_t>(c.m_value)); break;
                // Narrowing first matters for the expected text: 0.1 as a float prints as 0.1,
                // whereas that float widened to double would show extra digits.
                case TDW_SQL_REAL: SqlToSqlTest::SetValue(source, static_cast<float>(c.m_value)); break;
                default: SqlToSqlTest::SetValue(source, c.m_value); break;
            }
            const CappedOutcome outcome = ConvertCapped(source, c.m_target, c.m_capacity);
            EXPECT_EQ(c.m_outcome, outcome.m_outcome);
            // Checked for refused rows as well, since a failed conversion must not write past the
            // capacity either.
            EXPECT_EQ('\xEE', outcome.m_guard);
            if ('2' != c.m_outcome[0])
            {
                EXPECT_EQ(c.m_text, outcome.m_text);
            }
        }

        // The largest magnitudes of every integer width fit 20 characters.
        Holder least = Make(TDW_SQL_SBIGINT);
        SqlToSqlTest::SetValue(least, std::numeric_limits<std::int64_t>::min());
        // Nineteen digits and the sign fill the 20 bytes exactly.
        EXPECT_EQ("-9223372036854775808", ConvertCapped(least, TDW_SQL_VARCHAR, 20).m_text);
        Holder most = Make(TDW_SQL_UBIGINT);
        // Set directly because the table keeps its numbers as double, which would round this value
        // up to 2 to the power 64.
        SqlToSqlTest::SetValue(most, std::numeric_limits<std::uint64_t>::max());
        EXPECT_EQ("18446744073709551615", ConvertCapped(most, TDW_SQL_WVARCHAR, 40).m_text);
    }

    TEST(SqlToSqlTextTest, ExactTextIsTheServersWhateverTheFlags)
    {
        // A decimal cast to text inside a statement is written as the server writes it: a
        // zero before the point, every digit of the scale, zero unsigned and with its scale.
        // The numeric-text switches of the flags source shape an application's buffers only,
        // so neither their values when the converter is made nor later changes reach it.
        SqlToSqlTest::TestFlags flags;
        // A factory of its own is needed because the flags source is set on it. It gets the
        // address of flags, which is declared first and so outlives both the factory and its
        // converters.
        SqlConverterFactory factory;
        factory.SetConversionFlagsSource(&flags);
        Testing::RecordingWarningListener listener;
        struct Case
        {
            const char* value;
            const char* text;
        };
        // A negative zero loses its sign but keeps its scale, so -0.000 becomes 0.000. The
        // 38-digit rows would lose digits if the value passed through a double.
        const Case cases[] = {
            {"0.50", "0.50"},     {"-0.05", "-0.05"}, {"0.00", "0.00"},  {"-0.000", "0.000"}, {"0", "0"},
            {"12.500", "12.500"}, {"-7", "-7"},       {"0.0", "0.0"},
            {"-12345678901234567890123456789012345678", "-12345678901234567890123456789012345678"},
            {"0.00000000000000000000000000000000000001", "0.00000000000000000000000000000000000001"},
        };
        for (const bool keepLeadingZero : {false, true})
        {
            for (const bool truncateZero : {false, true})
            {
                flags.m_keepLeadingZero = keepLeadingZero;
                flags.m_truncateZero = truncateZero;
                Holder source = Make(TDW_SQL_NUMERIC);
                Holder narrow = Make(TDW_SQL_VARCHAR);
                Holder wide = Make(TDW_SQL_WVARCHAR);
                // The converters are made while the source holds 1, and the cases then load values
                // of other scales. The text must follow the value present at Convert, not the one
                // seen at creation.
                SetExact(source, "1");
                const std::unique_ptr<ISqlToSqlConverter> toNarrow = factory.CreateNewSqlToSqlConverter(*source, *narrow, &listener);
                const std::unique_ptr<ISqlToSqlConverter> toWide = factory.CreateNewSqlToSqlConverter(*source, *wide, &listener);
                // Both switches are flipped after the converters exist, so reading them at
                // creation or during Convert would each show up in some round of the loops.
                flags.m_keepLeadingZero = !keepLeadingZero;
                flags.m_truncateZero = !truncateZero;
                for (const Case& c : cases)
                {
                    SetExact(source, c.value);
                    EXPECT_EQ(nullptr, toNarrow->Convert(*source, *narrow)) << c.value;
                    // The same target is reused for every case, so a shorter text such as -7 after
                    // 12.500 also proves that the length is reset.
                    EXPECT_EQ(c.text, SqlToSqlTest::TextOf(narrow)) << c.value << " " << keepLeadingZero << truncateZero;
                    EXPECT_EQ(nullptr, toWide->Convert(*source, *wide)) << c.value;
                    EXPECT_EQ(c.text, SqlToSqlTest::TextOf(wide)) << c.value << " " << keepLeadingZero << truncateZero;
                }
            }
        }

        // Without a flags source the text is the same.
        Holder source = Make(TDW_SQL_NUMERIC);
        SetExact(source, "0.50");
        Holder plain = Make(TDW_SQL_CHAR);
        EXPECT_EQ("", SqlToSqlTest::Convert(source, plain));
        EXPECT_EQ("0.50", SqlToSqlTest::TextOf(plain));

        SetExact(source, "-123.456");
        // Six bytes hold -123.4: the digits are cut, as rounding would give -123.5. The warning is
        // 01004, where a double cut in this way reports 01S07. Three bytes would lose a digit
        // before the point, so the call below is refused.
        const CappedOutcome cut = ConvertCapped(source, TDW_SQL_VARCHAR, 6);
        EXPECT_EQ("01004", cut.m_outcome);
        EXPECT_EQ("-123.4", cut.m_text);
        EXPECT_EQ("22003/2", ConvertCapped(source, TDW_SQL_VARCHAR, 3).m_outcome);
    }

    TEST(SqlToSqlTextTest, BinaryIntoHexTextInABufferThatCannotGrow)
    {
        Holder source = Make(TDW_SQL_VARBINARY);
        const std::uint8_t bytes[] = {0x01, 0xAB, 0xFF};
        SqlToSqlTest::SetBytes(source, bytes, sizeof(bytes));
        struct Case
        {
            int m_target;
            std::uint32_t m_capacity;
            const char* m_outcome;
            const char* m_text;
            std::uint32_t m_length;
        };
        // A source byte becomes two hex characters and is never split. When the text does not fit,
        // room for one more character is kept back: 5 bytes leave 4 for two pairs, 2 bytes leave 1
        // and so none, and 9 wide bytes leave 7 for one pair of 4. An exact fit of 6 or 12 keeps
        // nothing back. Even zero capacity is a warning here, not a refusal.
        const Case cases[] = {
            {TDW_SQL_VARCHAR, 100, "", "01ABFF", 6},
            {TDW_SQL_VARCHAR, 6, "", "01ABFF", 6},
            {TDW_SQL_VARCHAR, 5, "01004", "01AB", 4},
            {TDW_SQL_VARCHAR, 2, "01004", "", 0},
            {TDW_SQL_VARCHAR, 0, "01004", "", 0},
            {TDW_SQL_WVARCHAR, 100, "", "01ABFF", 12},
            {TDW_SQL_WVARCHAR, 12, "", "01ABFF", 12},
            {TDW_SQL_WVARCHAR, 9, "01004", "01", 4},
            {TDW_SQL_WVARCHAR, 1, "01004", "", 0},
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(std::to_string(c.m_target) + " cap " + std::to_string(c.m_capacity));
            const CappedOutcome outcome = ConvertCapped(source, c.m_target, c.m_capacity);
            EXPECT_EQ(c.m_outcome, outcome.m_outcome);
            EXPECT_EQ(c.m_text, outcome.m_text);
            EXPECT_EQ(c.m_length, outcome.m_length);
            EXPECT_EQ('\xEE', outcome.m_guard);
        }

        // A source whose text would pass 4 GiB - 1 bytes (2 GiB for wide text) is refused
        // whole, before a byte is read or a length wraps.
        class HugeSource : public SqlData
        {
        public:
            HugeSource(SqlTypeMetadata* in_metadata, std::uint32_t in_length) : SqlData(in_metadata, 0)
            {
                // Claims the length without providing any bytes to match, so the test needs no
                // gigabytes of memory.
                StoreLength(in_length);
            }

            void* GetBuffer() override
            {
                // A converter that tried to read the source would dereference null, so reaching
                // the assertions shows that the length alone decided.
                return nullptr;
            }
        };
        // Each length is the smallest whose text size wraps to 0 in 32 bits: 0x80000000 times 2
        // narrow bytes, and 0x40000000 times 4 wide bytes, both give 0x100000000.
        for (const auto& [target, length] : {std::pair{TDW_SQL_VARCHAR, 0x80000000u}, std::pair{TDW_SQL_WVARCHAR, 0x40000000u}})
        {
            HugeSource huge(source.m_meta.get(), length);
            Holder typed = Make(target);
            const std::unique_ptr<ISqlToSqlConverter> converter = SqlToSqlTest::ConverterFor(source, typed);
            const std::uint32_t before = typed.m_data->GetLength();
            const std::unique_ptr<ConversionResult> result = converter->Convert(huge, *typed);
            // Has to be an ASSERT, because the next line dereferences the result.
            ASSERT_NE(nullptr, result);
            EXPECT_EQ(CONV_STRING_RIGHT_TRUNCATION_ERROR, result->GetConversionState());
            // The target keeps its earlier length, so the refusal leaves no partial text behind.
            EXPECT_EQ(before, typed.m_data->GetLength());
        }

        Holder empty = Make(TDW_SQL_BINARY);
        // A null pointer with length 0 is an empty value, and it must give empty text with no
        // warning.
        SqlToSqlTest::SetBytes(empty, nullptr, 0);
        Holder text = Make(TDW_SQL_CHAR);
        EXPECT_EQ("", SqlToSqlTest::Convert(empty, text));
        EXPECT_EQ(0u, text.m_data->GetLength());
    }
}
