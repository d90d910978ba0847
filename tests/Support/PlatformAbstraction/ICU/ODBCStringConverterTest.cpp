/*
 * These tests cover the conversion between kelvo_wstring and the SQLWCHAR or SQLCHAR buffers of
 * ODBC calls, in both directions, together with the length calculations for such buffers. Tables
 * of rows drive the main cases: one converts text into a buffer of a stated size, the other
 * decodes a buffer. Lengths are given in code units or in bytes, depending on a flag, and results
 * use the same measure. Further tests reuse one converter after a cut or damaged text, since it
 * keeps state between calls and must not carry anything over. Errors are compared by message key.
 */
#include "Support/PlatformAbstraction/ICU/ODBCStringConverter.h"

#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "ConverterTestHelpers.h"
#include "Support/EncodingInfo.h"
#include "Support/PlatformAbstraction/ICU/WideStringConverter.h"
#include "Support/SupportTestHelpers.h"

namespace Kelvo::Support
{
    namespace
    {
        using namespace ConverterTestHelpers;

        const std::int32_t NULL_TEXT = -1; // marks the NULL string in the table

        // One conversion into a buffer. The buffer length and the expected result are both in
        // bytes when m_inBytes is set and in code units of m_encoding otherwise. The result does
        // not count the terminating NUL: "abc" into 8 bytes of UTF-16LE gives 6.
        struct ToSQLWCHARRow
        {
            const char* m_name;
            EncodingType m_encoding;
            std::u16string m_text;
            std::int32_t m_bufferLength;
            bool m_inBytes;
            std::string m_expectedBytes; // what the buffer holds, NUL unit included
            std::int32_t m_expectedResult;
            bool m_expectedTruncated;
            // Separates a NULL string from an empty one. Both write a lone NUL, so the table needs
            // the flag to build the right input.
            bool m_isNull = false;
        };

        // The NUL takes its place first and whole characters fill the rest. "abc" in 3 units
        // leaves room for "ab". With zero units even empty text is truncated, as the NUL does not
        // fit. Byte lengths round down to whole units: 7 bytes of UTF-16LE are 3 units, so "ab"
        // and the NUL are written and the result is 4. In the long UTF-8 row, 7 letters, 4 bytes
        // for the last character and the NUL need 12 bytes, but there are 10, so the result stays
        // at 7.
        const ToSQLWCHARRow s_toSQLWCHARRows[] = {
            // Buffers of exactly enough, one short, zero and one unit.
            {"exactly enough", ENC_UTF16_LE, u"abc", 4, false, UTF16LEZ(u"abc"), 3, false},
            {"one unit short", ENC_UTF16_LE, u"abc", 3, false, UTF16LEZ(u"ab"), 2, true},
            {"zero units", ENC_UTF16_LE, u"abc", 0, false, "", 0, true},
            {"zero units, empty text", ENC_UTF16_LE, u"", 0, false, "", 0, true},
            {"one unit", ENC_UTF16_LE, u"abc", 1, false, UTF16LEZ(u""), 0, true},
            {"one unit, empty text", ENC_UTF16_LE, u"", 1, false, UTF16LEZ(u""), 0, false},
            {"large buffer", ENC_UTF16_LE, u"abc", 1000000, false, UTF16LEZ(u"abc"), 3, false},
            // A surrogate pair at the cut is written whole or not at all.
            {"pair one unit short", ENC_UTF16_LE, u"a\U0001F600", 3, false, UTF16LEZ(u"a"), 1, true},
            {"pair fits", ENC_UTF16_LE, u"a\U0001F600", 4, false, UTF16LEZ(u"a\U0001F600"), 3, false},
            {"pair cut in the bulk part", ENC_UTF16_LE, u"abcde\U0001F600f", 7, false, UTF16LEZ(u"abcde"), 5, true},
            {"pair at the end of a long text", ENC_UTF16_LE, u"abcdefgh\U0001F600", 10, false,
                UTF16LEZ(u"abcdefgh"), 8, true},
            // Lengths in bytes.
            {"bytes exact", ENC_UTF16_LE, u"abc", 8, true, UTF16LEZ(u"abc"), 6, false},
            {"odd byte count", ENC_UTF16_LE, u"abc", 7, true, UTF16LEZ(u"ab"), 4, true},
            {"one byte", ENC_UTF16_LE, u"abc", 1, true, "", 0, true},
            // Other driver-manager encodings.
            {"UTF-8 cut before a two-byte character", ENC_UTF8, u"a\u00E9", 2, false, Bytes("a\0", 2), 1, true},
            {"UTF-8 fits", ENC_UTF8, u"a\u00E9", 4, false, Bytes("a\xC3\xA9\0", 4), 3, false},
            {"UTF-8 long text cut before a four-byte character", ENC_UTF8, u"abcdefg\U0001F600", 10, false,
                Bytes("abcdefg\0", 8), 7, true},
            {"UTF-32LE", ENC_UTF32_LE, u"a\U0001F600", 3, false, Bytes("a\0\0\0\x00\xF6\x01\x00\0\0\0\0", 12), 2, false},
            {"UTF-32LE bytes, short", ENC_UTF32_LE, u"ab", 11, true, Bytes("a\0\0\0\0\0\0\0", 8), 4, true},
            // NULL writes the NUL unit alone.
            {"NULL", ENC_UTF16_LE, u"", 5, false, UTF16LEZ(u""), 0, false, true},
            {"NULL into zero units", ENC_UTF16_LE, u"", 0, false, "", 0, true, true},
        };

        TEST(ODBCStringConverterTest, ConvertsIntoSQLWCHARBuffers)
        {
            for (const ToSQLWCHARRow& row : s_toSQLWCHARRows)
            {
                ODBCStringConverter converter(row.m_encoding);
                char buffer[64];
                // The filler makes a write beyond the stated length visible to the check at the
                // end of the loop.
                std::memset(buffer, '#', sizeof(buffer));
                // Starts as the opposite of the expected value, so a conversion that never sets
                // the flag fails.
                bool truncated = !row.m_expectedTruncated;
                // The default constructor makes the NULL string, whereas constructing from an
                // empty m_text gives an empty string that is not NULL.
                const kelvo_wstring text = row.m_isNull ? kelvo_wstring() : kelvo_wstring(row.m_text);
                const std::int32_t result =
                    converter.ConvertWStringToSQLWCHARString(text, buffer, row.m_bufferLength, row.m_inBytes, &truncated);
                EXPECT_EQ(row.m_expectedResult, result) << row.m_name;
                EXPECT_EQ(row.m_expectedTruncated, truncated) << row.m_name;
                // Compares as many bytes as the row expects and no more. Hex keeps NULs and
                // non-ASCII bytes readable in a failure message.
                EXPECT_EQ(Hex(row.m_expectedBytes), Hex(std::string(buffer, row.m_expectedBytes.size()))) << row.m_name;
                // The stated length in bytes: 3 units of UTF-16LE are 6 bytes, so buffer[6] must
                // still hold the filler.
                const std::size_t bufferBytes = static_cast<std::size_t>(row.m_bufferLength) *
                    (row.m_inBytes ? 1 : EncodingInfo::GetNumBytesInCodeUnit(row.m_encoding));
                // The row with 1000000 units claims far more than the 64 bytes that exist. There
                // is no byte to check behind it, and the converter must write just what the text
                // needs, without clearing the rest.
                if (bufferBytes < sizeof(buffer))
                {
                    EXPECT_EQ('#', buffer[bufferBytes]) << row.m_name << ": wrote past the buffer";
                }
            }
        }

        TEST(ODBCStringConverterTest, NothingOfACutCharacterReachesTheNextConversion)
        {
            for (EncodingType encoding : {ENC_UTF8, ENC_UTF16_LE, ENC_UTF32_LE})
            {
                // One converter serves all the calls of an encoding on purpose: a new one for each
                // call could not show leftovers.
                ODBCStringConverter converter(encoding);
                char buffer[64];
                bool truncated = false;
                // Seven letters and the NUL fill the 8 units in each of the three encodings, so
                // the cut falls right before the character beyond U+FFFF. Parts of that character,
                // or the one after it, may then still sit inside the converter.
                converter.ConvertWStringToSQLWCHARString(
                    kelvo_wstring(u"abcdefg\U0001F600\u00E9"), buffer, 8, false, &truncated);
                ASSERT_TRUE(truncated);

                // Into a few units and into a large buffer: only the new text appears.
                kelvo_wstring decoded;
                // Three units hold "xy" and the NUL, so this call is truncated as well and the
                // next one again follows a cut.
                std::int32_t length = converter.ConvertWStringToSQLWCHARString(kelvo_wstring(u"xyz"), buffer, 3, false, &truncated);
                EXPECT_TRUE(truncated);
                converter.ConvertSQLWCHARCharsToWString(buffer, length, false, decoded, true);
                EXPECT_EQ(u"xy", Units(decoded)) << "encoding " << encoding;

                // 16 units of UTF-32LE are 64 bytes, exactly the size of the array. A larger count
                // would promise room that does not exist.
                length = converter.ConvertWStringToSQLWCHARString(kelvo_wstring(u"xyz"), buffer, 16, false, &truncated);
                EXPECT_FALSE(truncated);
                converter.ConvertSQLWCHARCharsToWString(buffer, length, false, decoded, true);
                EXPECT_EQ(u"xyz", Units(decoded)) << "encoding " << encoding;
            }
        }

        TEST(ODBCStringConverterTest, UnpairedSurrogateAtTheEndStaysInItsOwnText)
        {
            ODBCStringConverter converter(ENC_UTF16_LE);
            char buffer[64];
            bool truncated = true;
            // 32 units leave plenty of room, while 3 units are just enough for the letter, the
            // surrogate and the NUL, so the text ends both inside and at the limit of the buffer.
            for (std::int32_t bufferLength : {32, 3})
            {
                // The text ends in a high surrogate without its partner. A converter may hold it
                // back to wait for the second half, which would then surface in the next text.
                // What this call returns does not matter here.
                converter.ConvertWStringToSQLWCHARString(kelvo_wstring(u"a\xD83D", 2), buffer, bufferLength, false, &truncated);
                const std::int32_t length =
                    converter.ConvertWStringToSQLWCHARString(kelvo_wstring(u"b"), buffer, 32, false, &truncated);
                // A surrogate left over from the previous call would make the result longer than
                // the single letter.
                EXPECT_EQ(1, length);
                EXPECT_EQ(UTF16LEZ(u"b"), std::string(buffer, 4));
            }
        }

        TEST(ODBCStringConverterTest, MeasuredAndBadBufferLengths)
        {
            ODBCStringConverter converter(ENC_UTF16_LE);
            // The NUL-terminated text in the buffer gives its size in bytes: 8 here.
            std::string buffer = UTF16LE(std::u16string(u"wxyz\0####", 9));
            bool truncated = false;
            EXPECT_EQ(3, converter.ConvertWStringToSQLWCHARString(kelvo_wstring(u"abcdef"), buffer.data(), KELVO_NTS, false, &truncated));
            EXPECT_TRUE(truncated);
            EXPECT_EQ(UTF16LEZ(u"abc"), buffer.substr(0, 8));

            // -1 is a plain negative length, not KELVO_NTS, and is refused.
            EXPECT_EQ("ICUBadInputLength",
                ErrorOf([&] { converter.ConvertWStringToSQLWCHARString(kelvo_wstring(u"a"), buffer.data(), -1, false, &truncated); }));
        }

        TEST(ODBCStringConverterTest, LengthsAsSQLWCHAR)
        {
            // The three characters take 1, 2 and 1 units in UTF-16 and 1, 4 and 2 bytes in UTF-8,
            // but one unit each in UTF-32. The expected totals of 4, 7 and 3 follow from this.
            const kelvo_wstring text(u"a\U0001F600\u00E9");
            ODBCStringConverter utf16(ENC_UTF16_LE);
            EXPECT_EQ(4, utf16.GetLengthAsSQLWCHARString(text, false));
            EXPECT_EQ(8, utf16.GetLengthAsSQLWCHARString(text, true));
            // NULL and empty text both measure 0: the terminating NUL is not included, so a caller
            // has to add room for it.
            EXPECT_EQ(0, utf16.GetLengthAsSQLWCHARString(kelvo_wstring(), true));
            EXPECT_EQ(0, utf16.GetLengthAsSQLWCHARString(kelvo_wstring(u""), true));

            ODBCStringConverter utf8(ENC_UTF8);
            EXPECT_EQ(7, utf8.GetLengthAsSQLWCHARString(text, false));

            ODBCStringConverter utf32(ENC_UTF32_LE);
            EXPECT_EQ(3, utf32.GetLengthAsSQLWCHARString(text, false));
            EXPECT_EQ(12, utf32.GetLengthAsSQLWCHARString(text, true));

            // A measurement after a truncation starts from a clean converter.
            char buffer[8];
            bool truncated = false;
            // Three bytes hold "a" and the NUL; the four-byte character is cut and could remain in
            // the converter.
            utf8.ConvertWStringToSQLWCHARString(text, buffer, 3, false, &truncated);
            ASSERT_TRUE(truncated);
            EXPECT_EQ(7, utf8.GetLengthAsSQLWCHARString(text, true));
        }

        // One decoding of a buffer. m_length counts bytes when m_inBytes is set and code units
        // otherwise. Without m_keepEmbeddedNul the text ends at the first NUL, even if the length
        // reaches further.
        struct FromSQLWCHARRow
        {
            const char* m_name;
            std::string m_bytes;
            std::int32_t m_length;
            bool m_inBytes;
            bool m_keepEmbeddedNul;
            std::u16string m_expected; // u"NULL" for NULL
        };

        // The last row guards the search for the NUL. Its bytes 61 00 00 01 hold two zero bytes
        // side by side, but they belong to different units, U+0061 and U+0100. A search by bytes
        // would cut the text after the first letter.
        const FromSQLWCHARRow s_fromSQLWCHARRows[] = {
            {"units", UTF16LE(u"ab"), 2, false, true, u"ab"},
            {"bytes", UTF16LE(u"ab"), 4, true, true, u"ab"},
            {"NTS", UTF16LE(std::u16string(u"ab\0c", 4)), KELVO_NTS, false, false, u"ab"},
            {"cut at an embedded NUL", UTF16LE(std::u16string(u"a\0b", 3)), 3, false, false, u"a"},
            {"embedded NUL kept", UTF16LE(std::u16string(u"a\0b", 3)), 3, false, true, std::u16string(u"a\0b", 3)},
            {"zero length", UTF16LE(u"ab"), 0, false, false, u""},
            {"a unit that is not all zero is no NUL", Bytes("a\0\0\x01", 4), 2, false, false, u"a\u0100"},
        };

        TEST(ODBCStringConverterTest, DecodesSQLWCHARBuffers)
        {
            ODBCStringConverter converter(ENC_UTF16_LE);
            for (const FromSQLWCHARRow& row : s_fromSQLWCHARRows)
            {
                // The target holds old text so that a call which appends to it or leaves it
                // unchanged is noticed.
                kelvo_wstring decoded(u"previous");
                converter.ConvertSQLWCHARCharsToWString(row.m_bytes.data(), row.m_length, row.m_inBytes, decoded, row.m_keepEmbeddedNul);
                EXPECT_EQ(row.m_expected, Units(decoded)) << row.m_name;
            }

            kelvo_wstring decoded(u"previous");
            // A null pointer gives the NULL string whatever the length says, unlike a length of
            // zero, which gives an empty one.
            converter.ConvertSQLWCHARCharsToWString(nullptr, 4, false, decoded, false);
            EXPECT_TRUE(decoded.IsNull());

            // Three bytes cannot be whole UTF-16 units. Input of such a length is an error,
            // whereas an odd output buffer is rounded down.
            EXPECT_EQ("StrByteAlignErr",
                ErrorOf([&] { converter.ConvertSQLWCHARCharsToWString("abc", 3, true, decoded, false); }));
            // Caught by hand because the diagnostic state and the component are checked along with
            // the key.
            try
            {
                converter.ConvertSQLWCHARCharsToWString("ab", -2, false, decoded, false);
                ADD_FAILURE() << "no exception";
            }
            catch (const ErrorException& e)
            {
                EXPECT_EQ(DIAG_INVALID_STR_OR_BUFFER_LENGTH, e.GetDiagState());
                EXPECT_EQ(ODBC_ERROR, e.GetComponentId());
                EXPECT_EQ("InvalidStrOrBuffLen", e.GetLocalizableDiagnostic().GetMessageKey().GetAsUTF8());
            }

            ODBCStringConverter utf32(ENC_UTF32_LE);
            // The NUL here is four zero bytes wide, so the second of the three units ends the text
            // and "b" is dropped.
            utf32.ConvertSQLWCHARCharsToWString(Bytes("a\0\0\0\0\0\0\0b\0\0\0", 12).data(), 3, false, decoded, false);
            EXPECT_EQ(u"a", Units(decoded));
        }

        TEST(ODBCStringConverterTest, DecodesSQLCHARBuffers)
        {
            ODBCStringConverter converter(ENC_UTF16_LE);
            kelvo_wstring decoded;
            // The bytes are read in the encoding passed with the call; the UTF-16LE given to the
            // constructor does not affect them.
            converter.ConvertSQLCHARCharsToWString("\xE9t\xE9", ENC_LATIN1, KELVO_NTS, false, decoded);
            EXPECT_EQ(u"\u00E9t\u00E9", Units(decoded));
            converter.ConvertSQLCHARCharsToWString("abc", ENC_UTF8, 2, true, decoded);
            EXPECT_EQ(u"ab", Units(decoded));
            converter.ConvertSQLCHARCharsToWString("abc", ENC_UTF8, 0, false, decoded);
            EXPECT_EQ(u"", Units(decoded));
            converter.ConvertSQLCHARCharsToWString(nullptr, ENC_UTF8, 3, false, decoded);
            EXPECT_TRUE(decoded.IsNull());
            // A bad length reports a different key here than it does when text is written into a
            // buffer, where it is ICUBadInputLength.
            EXPECT_EQ("InvalidStrOrBuffLen",
                ErrorOf([&] { converter.ConvertSQLCHARCharsToWString("abc", ENC_UTF8, -1, false, decoded); }));

            // Without an encoding: the application ANSI encoding.
            TestHelpers::ScopedAppEncoding latin1("latin1");
            // The byte E9 alone is not valid UTF-8, so getting the right letter shows that the
            // application encoding was used.
            converter.ConvertSQLCHARCharsToWString("\xE9", 1, false, decoded);
            EXPECT_EQ(u"\u00E9", Units(decoded));
        }

        TEST(ODBCStringConverterTest, MaximumSQLWCHARRoomForNarrowText)
        {
            ODBCStringConverter utf16(ENC_UTF16_LE);
            // The estimate allows two UTF-16 units for each narrow byte and, when the last
            // argument is set, for the NUL too: (3 + 1) * 2 = 8 units. The third argument asks for
            // bytes, which doubles this to 16 on the next line.
            EXPECT_EQ(8, utf16.GetSQLCHARToSQLWCHARMaxBufferLength("abc", KELVO_NTS, false, true));
            EXPECT_EQ(16, utf16.GetSQLCHARToSQLWCHARMaxBufferLength("abc", KELVO_NTS, true, true));
            EXPECT_EQ(4, utf16.GetSQLCHARToSQLWCHARMaxBufferLength("abc", 2, false, false));
            // The result is 8589934588, too large for 32 bits, so the calculation has to be done
            // in 64 bits. The explicit length is used without reading the text, which is empty
            // here.
            EXPECT_EQ(int64_t{2147483647} * 4,
                utf16.GetSQLCHARToSQLWCHARMaxBufferLength("", 2147483647, true, false));

            ODBCStringConverter utf32(ENC_UTF32_LE);
            // One UTF-32 unit can hold a whole character, so three bytes need at most three units.
            EXPECT_EQ(3, utf32.GetSQLCHARToSQLWCHARMaxBufferLength("abc", KELVO_NTS, false, false));

            // There is no text to measure, so a null pointer is an error here although the
            // decoding calls accept it.
            EXPECT_EQ("InvalidNullParam", ErrorOf([&] { utf16.GetSQLCHARToSQLWCHARMaxBufferLength(nullptr, 3, false, true); }));
            EXPECT_EQ("InvalidStrOrBuffLen", ErrorOf([&] { utf16.GetSQLCHARToSQLWCHARMaxBufferLength("abc", -5, false, true); }));
        }

        TEST(ODBCStringConverterTest, DecodesThroughTheGivenStringConverter)
        {
            // Declared before the converter that receives its address, so it is destroyed after
            // that converter.
            WideStringConverter pooled;
            ODBCStringConverter converter(EncodingType(18), &pooled);
            kelvo_wstring decoded;
            // 82 A0 is one character in Shift-JIS, so the three bytes decode to two characters.
            converter.ConvertSQLWCHARCharsToWString("a\x82\xA0", 3, true, decoded, false);
            EXPECT_EQ(u"a\u3042", Units(decoded));
            // The pool holds one converter for this encoding after the call, which shows that
            // decoding went through the given object rather than a private one.
            EXPECT_EQ(1u, pooled.GetPooledConverterCount(EncodingType(18)));
        }

        TEST(ODBCStringConverterTest, EncodingThatCannotOpen)
        {
            // The failure comes from the constructor, before any conversion, and names the
            // converter that could not be opened.
            EXPECT_EQ("ICUCreateUConverterErr(td_kanjieuc_0u)", ErrorOf([] { ODBCStringConverter converter(EncodingType(119)); }));
        }

        TEST(ODBCStringConverterTest, DefaultsToTheDriverManagerEncoding)
        {
            const EncodingType previous = kelvo_wstring::GetDriverManagerEncoding();
            kelvo_wstring::SetDriverManagerEncoding(ENC_UTF32_LE);
            ODBCStringConverter converter;
            // Restored before the checks, so a failure cannot leave the setting changed for other
            // tests. It also shows that the converter took its encoding at construction and does
            // not look it up again.
            kelvo_wstring::SetDriverManagerEncoding(previous);
            EXPECT_EQ(ENC_UTF32_LE, converter.GetEncoding());
            EXPECT_EQ(8, converter.GetLengthAsSQLWCHARString(kelvo_wstring(u"ab"), true));
        }
    }
}
