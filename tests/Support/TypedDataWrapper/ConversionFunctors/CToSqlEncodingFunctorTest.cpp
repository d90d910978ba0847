/*
 * Checks how character parameters reach character columns, either copied when both sides share an
 * encoding or re-encoded when they differ. The tests cover which converter the factory picks, how
 * column sizes are counted in characters, which malformed texts are refused, and how large an
 * output bound each value gets. ICU's own conversion serves as the reference for re-encoded text.
 * Most tests hand raw bytes to the fixture's Run and compare its result, where an empty string
 * means success and otherwise an SQLSTATE is expected. Tests of the bound keep one converter alive
 * over several values, because its functor carries state from one to the next.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <typeinfo>
#include <utility>

#include <sqlext.h>
#include <unicode/ucnv.h>

#include "Support/TypedDataWrapper/ConversionFunctors/CToSqlEncodingFunctor.h"
#include "Support/TypedDataWrapper/ConversionFunctors/VekCToSqlConverter.h"
#include "tests/Support/TypedDataWrapper/ConversionFunctors/CToSqlTestHelpers.h"

namespace Kelvo::Support
{
    namespace
    {
        using CToSqlTest::Target;

        /// The reference re-encoding.
        std::string CToSqlIcuConvert(const char* in_to, const char* in_from, const std::string& in_text)
        {
            // One ASCII byte can grow to four in UTF-32, hence the factor of four; the extra 16
            // bytes keep the buffer from being empty for an empty text.
            std::string out(in_text.size() * 4 + 16, '\0');
            UErrorCode error = U_ZERO_ERROR;
            const std::int32_t n = ucnv_convert(
                in_to, in_from, out.data(), static_cast<std::int32_t>(out.size()), in_text.data(),
                static_cast<std::int32_t>(in_text.size()), &error);
            EXPECT_TRUE(U_SUCCESS(error)) << u_errorName(error);
            // ucnv_convert returns the number of bytes written, so this cuts off the unused zeros.
            out.resize(static_cast<std::size_t>(n));
            return out;
        }

        // With a single character as in_text, in_count is the text's length in characters however
        // many bytes each one takes. A count of zero gives an empty string.
        std::string CToSqlRepeat(const std::string& in_text, int in_count)
        {
            std::string result;
            for (int i = 0; i < in_count; ++i)
            {
                result += in_text;
            }
            return result;
        }

        class CToSqlEncodingFunctorTest : public CToSqlTest::CToSqlFixture
        {
        };
    }

    TEST_F(CToSqlEncodingFunctorTest, TextCellsChooseTheCopyOrTheReEncoding)
    {
        // typeid of the dereferenced pointer names the class made at run time, not the interface.
        // The copy functor's template argument is the width of a code unit in bytes; a narrow type
        // paired with a wide one selects the re-encoding functor.
        EXPECT_EQ(typeid(VekCToSqlConverter<CToSqlIdentEncodingFunctor<1>>), typeid(*MakeConverter(SQL_C_CHAR, Target{SQL_VARCHAR, 10})));
        EXPECT_EQ(typeid(VekCToSqlConverter<CToSqlIdentEncodingFunctor<2>>), typeid(*MakeConverter(SQL_C_WCHAR, Target{SQL_WCHAR, 10})));
        EXPECT_EQ(typeid(VekCToSqlConverter<CToSqlDiffEncodingFunctor>), typeid(*MakeConverter(SQL_C_CHAR, Target{SQL_WLONGVARCHAR, 10})));
        EXPECT_EQ(typeid(VekCToSqlConverter<CToSqlDiffEncodingFunctor>), typeid(*MakeConverter(SQL_C_WCHAR, Target{SQL_CHAR, 10})));

        // UTF-32 on both sides: the four-byte copy.
        auto target = MakeTargetMetadata(Target{SQL_WVARCHAR, 10});
        // SQL_C_WCHAR gave the two-byte copy above, so the C type alone does not settle the width.
        // Both encodings have to be set before the converter is made, since the choice is made at
        // that point.
        target->SetEncoding(ENC_UTF32_LE);
        SqlCData source(&m_cMetadataFactory, SQL_C_WCHAR);
        source.GetMetadata()->SetEncoding(ENC_UTF32_LE);
        const std::unique_ptr<SqlData> holder = m_dataFactory.CreateNewSqlData(target.get());
        EXPECT_EQ(typeid(VekCToSqlConverter<CToSqlIdentEncodingFunctor<4>>),
            typeid(*m_converters.CreateNewCToSqlConverter(source, *holder, &m_warnings)));
    }

    TEST_F(CToSqlEncodingFunctorTest, ColumnSizesCountCharactersNotBytes)
    {
        // One row of input and expected result. A column size of 0 sets no limit, as the row with
        // 5000 characters shows, and 22001 is the SQLSTATE for text that is too long.
        struct Case
        {
            std::int16_t m_cType;
            std::int16_t m_sqlType;
            std::int64_t m_columnSize;
            std::string m_text;
            std::string m_result;
        };
        const std::string e8 = "\xc3\xa9";               // é in UTF-8
        // The length is given because the text contains a zero byte, where a plain C string would
        // end after one byte.
        const std::string e16 = std::string("\xe9\x00", 2);  // é in UTF-16LE
        // This character lies outside the basic plane, so it takes two UTF-16 units, D83D and
        // DE00, yet counts once against the column.
        const std::string grin16("\x3d\xd8\x00\xde", 4);   // U+1F600 in UTF-16LE
        // Rows come in pairs around the limit: ten é are 20 bytes and fit VARCHAR(10), while
        // eleven do not. Ten of the four-byte characters also fit, at 40 bytes. The huge sizes
        // guard the arithmetic: at four bytes a character, 2^62 + 1 characters would wrap a 64-bit
        // product to 4 and wrongly refuse 100 letters.
        const Case cases[] = {
            {SQL_C_CHAR, SQL_VARCHAR, 10, CToSqlRepeat(e8, 10), ""},
            {SQL_C_CHAR, SQL_VARCHAR, 10, CToSqlRepeat(e8, 11), "22001"},
            {SQL_C_CHAR, SQL_VARCHAR, 10, CToSqlRepeat("\xf0\x9f\x98\x80", 10), ""},
            {SQL_C_CHAR, SQL_VARCHAR, 10, std::string(11, 'a'), "22001"},
            {SQL_C_CHAR, SQL_VARCHAR, 0, std::string(5000, 'a'), ""},
            {SQL_C_CHAR, SQL_VARCHAR, 3, "abc", ""},
            {SQL_C_CHAR, SQL_VARCHAR, 3, "abcd", "22001"},
            {SQL_C_CHAR, SQL_VARCHAR, std::int64_t{1} << 32, std::string(100, 'a'), ""},
            {SQL_C_CHAR, SQL_VARCHAR, (std::int64_t{1} << 62) + 1, std::string(100, 'a'), ""},
            {SQL_C_WCHAR, SQL_WVARCHAR, 10, CToSqlRepeat(e16, 10), ""},
            {SQL_C_WCHAR, SQL_WVARCHAR, 10, CToSqlRepeat(e16, 11), "22001"},
            {SQL_C_WCHAR, SQL_WVARCHAR, 10, CToSqlRepeat(e16, 20), "22001"},  // 40 bytes, but 20 characters
            {SQL_C_WCHAR, SQL_WVARCHAR, 10, CToSqlRepeat(grin16, 10), ""},
            {SQL_C_WCHAR, SQL_WVARCHAR, 10, CToSqlRepeat(grin16, 11), "22001"},
            {SQL_C_WCHAR, SQL_WVARCHAR, 0, "", ""},
            // An empty text fits any column, copied or re-encoded.
            {SQL_C_WCHAR, SQL_WVARCHAR, 1, "", ""},
            {SQL_C_WCHAR, SQL_WCHAR, 10, "", ""},
            {SQL_C_WCHAR, SQL_VARCHAR, 10, "", ""},
            {SQL_C_CHAR, SQL_WVARCHAR, 10, "", ""},
            // Re-encoded: the count is of what arrives.
            {SQL_C_WCHAR, SQL_VARCHAR, 3, CToSqlTest::Utf16("abc"), ""},
            {SQL_C_WCHAR, SQL_VARCHAR, 3, CToSqlTest::Utf16("abcde"), "22001"},
            {SQL_C_WCHAR, SQL_VARCHAR, 3, CToSqlRepeat(std::string("\xac\x20", 2), 5), "22001"},  // five euro signs
            {SQL_C_CHAR, SQL_WVARCHAR, 10, CToSqlRepeat(e8, 10), ""},
            {SQL_C_CHAR, SQL_WVARCHAR, 10, CToSqlRepeat(e8, 11), "22001"},
        };
        for (const Case& c : cases)
        {
            const CToSqlTest::Outcome outcome = Run(c.m_cType, c.m_text, Target{c.m_sqlType, c.m_columnSize});
            // All rows share one loop, so this text identifies the failing one.
            const std::string where = std::to_string(c.m_text.size()) + " bytes into " + std::to_string(c.m_sqlType) + "(" +
                                      std::to_string(c.m_columnSize) + ")";
            EXPECT_EQ(c.m_result, outcome.m_result) << where;
            // The two comparisons agree when both sides are narrow or both are wide, which is the
            // copy. Only then must the output equal the input byte for byte.
            if (c.m_result.empty() && (c.m_cType == SQL_C_CHAR) == (c.m_sqlType == SQL_VARCHAR))
            {
                EXPECT_EQ(c.m_text, outcome.Text()) << where;
                EXPECT_EQ(c.m_text.size(), outcome.m_convertedLength) << where;
            }
            // A re-encoding that fails must report no converted bytes. Failed copies are not held
            // to this here.
            if (!c.m_result.empty() && (c.m_cType == SQL_C_CHAR) != (c.m_sqlType == SQL_VARCHAR))
            {
                EXPECT_EQ(0U, outcome.m_convertedLength) << where;
            }
        }
    }

    TEST_F(CToSqlEncodingFunctorTest, UnicodeCopiesMustBeWellFormed)
    {
        // In order: a lead byte with nothing after it, an overlong form of the zero character, a
        // surrogate encoded as UTF-8, and a byte that UTF-8 never uses. Each is shorter than the
        // column, so length cannot be the reason for the refusal.
        for (const std::string& bad : {std::string("a\xc3"), std::string("\xc0\x80"), std::string("\xed\xa0\x80"), std::string("\xff")})
        {
            const CToSqlTest::Outcome outcome = Run(SQL_C_CHAR, bad, Target{SQL_VARCHAR, 10});
            EXPECT_EQ("22018", outcome.m_result);
            EXPECT_EQ(0U, outcome.m_convertedLength);
        }
        // In order: a high surrogate alone, a low surrogate with no high one before it, and an odd
        // number of bytes that ends in half a unit.
        for (const std::string& bad : {std::string("\x00\xd8", 2), std::string("\x00\xdc\x41\x00", 4), std::string("A\x00\x42", 3)})
        {
            EXPECT_EQ("22018", Run(SQL_C_WCHAR, bad, Target{SQL_WVARCHAR, 10}).m_result);
        }
        // The three-byte euro sign shows that the check refuses malformed text, not everything
        // beyond ASCII.
        EXPECT_EQ("", Run(SQL_C_CHAR, "plain \xe2\x82\xac text", Target{SQL_VARCHAR, 0}).m_result);
    }

    TEST(CToSqlCharacterCounterTest, TextInPiecesCutAnywhereCountsAsTheWholeText)
    {
        // ASCII, 2-, 3- and 4-byte characters: 8 characters, 9 UTF-16 units.
        const std::string utf8 = "a\xC3\xBC\xE5\x8C\x97 \xF0\x9F\x98\x80z\xF0\x9F\x98\x80!";
        for (const auto& [encoding, name] : {std::pair{ENC_UTF8, "UTF-8"}, std::pair{ENC_UTF16_LE, "UTF-16LE"},
                                             std::pair{ENC_UTF16_BE, "UTF-16BE"}, std::pair{ENC_UTF32_LE, "UTF-32LE"},
                                             std::pair{ENC_LATIN1, "ISO-8859-1"}})
        {
            SCOPED_TRACE(name);
            // Latin-1 gets a text of its own because it cannot represent the Chinese character or
            // the emoji in the shared one.
            const std::string text = (ENC_LATIN1 == encoding) ? std::string("caf\xE9 cr\xE8me") : CToSqlIcuConvert(name, "UTF-8", utf8);
            const CToSqlTextMeasure whole = MeasureCToSqlText(text.data(), static_cast<std::int32_t>(text.size()), encoding);
            ASSERT_TRUE(whole.m_isCounted);
            // The loops try each pair of cut points with first no greater than second, so pieces
            // may be empty. The 17 bytes of UTF-8 give 18 * 19 / 2 = 171 pairs. With first at 2,
            // the cut separates the two bytes of ü.
            for (std::size_t first = 0; first <= text.size(); ++first)
            {
                for (std::size_t second = first; second <= text.size(); ++second)
                {
                    // A counter carries an unfinished character from one Add to the next, so each
                    // pair of cuts starts with a new one and adds its pieces in text order.
                    CToSqlCharacterCounter counter(encoding);
                    counter.Add(text.data(), first);
                    counter.Add(text.data() + first, second - first);
                    counter.Add(text.data() + second, text.size() - second);
                    ASSERT_TRUE(counter.GetMeasure().m_isCounted);
                    ASSERT_EQ(whole.m_characters, counter.GetMeasure().m_characters) << first << " " << second;
                }
            }
        }
        // A multi-byte encoding that is not measured is not counted.
        EXPECT_FALSE(CToSqlCharacterCounter(EncodingType(18)).GetMeasure().m_isCounted);
    }

    TEST_F(CToSqlEncodingFunctorTest, ReEncodingMatchesTheReference)
    {
        const std::string utf8 = "a\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80z";  // a é € U+1F600 z
        const std::string utf16 = CToSqlIcuConvert("UTF-16LE", "UTF-8", utf8);
        // The text is five characters, 11 bytes in UTF-8 and 12 in UTF-16, so it exactly fills the
        // column.
        const CToSqlTest::Outcome narrowed = Run(SQL_C_WCHAR, utf16, Target{SQL_VARCHAR, 5});
        EXPECT_EQ("", narrowed.m_result);
        EXPECT_EQ(utf8, narrowed.Text());
        const CToSqlTest::Outcome widened = Run(SQL_C_CHAR, utf8, Target{SQL_WVARCHAR, 5});
        EXPECT_EQ("", widened.m_result);
        EXPECT_EQ(utf16, widened.Text());
        // One character less in the column is enough to refuse the same text.
        EXPECT_EQ("22001", Run(SQL_C_CHAR, utf8, Target{SQL_WVARCHAR, 4}).m_result);
    }

    TEST_F(CToSqlEncodingFunctorTest, TheBoundFollowsEachValueAndTheColumn)
    {
        const std::unique_ptr<ICToSqlConverter> converter = MakeConverter(SQL_C_WCHAR, Target{SQL_VARCHAR, 3});
        // The reference points into the converter, so later reads show what the latest Run left
        // there. A cast to the wrong class throws instead of giving null.
        auto& functor = dynamic_cast<VekCToSqlConverter<CToSqlDiffEncodingFunctor>&>(*converter).GetFunctor();
        EXPECT_EQ(3U, functor.GetColumnLimit().m_characters);
        // Three characters at up to four bytes each.
        EXPECT_EQ(12U, functor.GetColumnLimit().m_bytes);
        // The stream converter does not exist until a value has to be converted.
        EXPECT_EQ(nullptr, functor.GetStreamConverter());

        EXPECT_EQ("abc", Run(*converter, SQL_C_WCHAR, CToSqlTest::Utf16("abc"), Target{SQL_VARCHAR, 3}).Text());
        EXPECT_EQ(12U, functor.GetMaxTargetSize());  // 6 bytes of UTF-16 take at most 12 of UTF-8
        const IWideStreamConverter* first = functor.GetStreamConverter();
        ASSERT_NE(nullptr, first);
        EXPECT_EQ("ab", Run(*converter, SQL_C_WCHAR, CToSqlTest::Utf16("ab"), Target{SQL_VARCHAR, 3}).Text());
        // The same object serves the second value: it is made once and then reused.
        EXPECT_EQ(first, functor.GetStreamConverter());
        // The bound shrinks with the value: "ab" is 4 bytes of UTF-16, and twice that is 8.
        EXPECT_EQ(8U, functor.GetMaxTargetSize());
        // The text is too long for the column, but only the bound matters here, so the outcome is
        // ignored.
        Run(*converter, SQL_C_WCHAR, CToSqlTest::Utf16("abcde"), Target{SQL_VARCHAR, 3});
        EXPECT_EQ(12U, functor.GetMaxTargetSize());  // 20 held to the column's 12

        // With no column limit, the bound of a copy is simply the size of the value, from 0 for an
        // empty text up to 70000, which is more than 16 bits can hold.
        const std::unique_ptr<ICToSqlConverter> copy = MakeConverter(SQL_C_CHAR, Target{SQL_VARCHAR, 0});
        auto& ident = dynamic_cast<VekCToSqlConverter<CToSqlIdentEncodingFunctor<1>>&>(*copy).GetFunctor();
        const CToSqlTest::Outcome empty = Run(*copy, SQL_C_CHAR, "", Target{SQL_VARCHAR, 0});
        EXPECT_EQ("", empty.m_result);
        EXPECT_EQ(0U, empty.m_convertedLength);
        EXPECT_EQ(0U, ident.GetMaxTargetSize());
        Run(*copy, SQL_C_CHAR, std::string(70000, 'q'), Target{SQL_VARCHAR, 0});
        EXPECT_EQ(70000U, ident.GetMaxTargetSize());
    }

    TEST_F(CToSqlEncodingFunctorTest, ANullValueNeverReachesTheFunctor)
    {
        const std::unique_ptr<ICToSqlConverter> converter = MakeConverter(SQL_C_CHAR, Target{SQL_VARCHAR, 10});
        auto& functor = dynamic_cast<VekCToSqlConverter<CToSqlIdentEncodingFunctor<1>>&>(*converter).GetFunctor();
        auto metadata = MakeTargetMetadata(Target{SQL_VARCHAR, 10});
        const std::unique_ptr<SqlData> target = m_dataFactory.CreateNewSqlData(metadata.get());
        SqlCData source(&m_cMetadataFactory, SQL_C_CHAR);
        char value[] = "0123456789";
        source.SetDataPointer(value);
        // The array also holds a terminating zero, which the length of 10 leaves out.
        source.SetLength(10);
        EXPECT_EQ(nullptr, converter->Convert(source, *target));
        EXPECT_EQ(10U, functor.GetMaxTargetSize());
        // The length changes along with the null flag so that a call would leave a trace: had the
        // functor seen this value, its bound would have dropped from 10 to 4.
        source.SetLength(4);
        source.SetNull(true);
        EXPECT_EQ(nullptr, converter->Convert(source, *target));
        EXPECT_TRUE(target->IsNull());
        // The first conversion filled this same target, so its old length must be cleared as well
        // as the null flag set.
        EXPECT_EQ(0U, target->GetConvertedLength());
        EXPECT_EQ(10U, functor.GetMaxTargetSize());
    }
}
