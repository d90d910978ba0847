/*
 * Checks how a binary collation compares, hashes and builds sort keys for byte strings and for
 * text in UTF-8, UTF-16 and UTF-32. The fixture owns one collation and makes a fresh collator or
 * hasher from it for each call, while sort key getters are passed in by the tests. Keys are built
 * into byte vectors, whose own ordering is then compared with what the collator says, and are
 * decoded again through one shared data holder. The tests over several encodings take their input
 * from a small encoder, so that the same code points can be tried in each of them. The central
 * rule is that collator order and key order agree, and that values comparing equal hash alike.
 */
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "EncodedBytes.h"
#include <sql.h>
#include <sqlext.h>

#include "DSI/Client/DSIBinaryCollation.h"
#include "DSI/Client/DSIBinarySortKeyGetter.h"
#include "DSI/ICollator.h"
#include "DSI/IHasher.h"
#include "Support/TypedDataWrapper/SqlData.h"
#include "Support/TypedDataWrapper/SqlDataFactory.h"
#include "Support/TypedDataWrapper/SqlTypeMetadata.h"
#include "Support/TypedDataWrapper/SqlTypeMetadataFactory.h"
#include "Support/TypedDataWrapper/TDWGuid.h"
#include "Support/kelvo_wstring.h"

using namespace Kelvo::DSI;
using namespace Kelvo::Support;
using KelvoTest::Utf16;

namespace
{
    // Holds a collation through its reference count.
    class CollationTest : public ::testing::Test
    {
    protected:
        CollationTest() : m_collation(new DSIBinaryCollation())
        {
            // The pointer is raw, so the object's life rests on this reference and the matching
            // Release in the destructor. Collators, hashers and getters made by a test are locals
            // of its body and are gone before that Release.
            m_collation->Retain();
        }

        ~CollationTest() override
        {
            m_collation->Release();
        }

        // Takes sizes from the strings, so they count bytes and not characters: two UTF-16 letters
        // are passed as 4. Embedded zero bytes are compared too when the caller builds the string
        // with a length.
        int Compare(const std::string& in_left, const std::string& in_right, EncodingType in_encoding = ENC_UTF8)
        {
            std::unique_ptr<ICollator> collator = m_collation->CreateCollator(in_encoding);
            return collator->Compare(in_left.data(),
                                     static_cast<std::uint32_t>(in_left.size()),
                                     in_right.data(),
                                     static_cast<std::uint32_t>(in_right.size()));
        }

        // Hashes the bytes of one value. The hasher is new on each call, so no state carries over
        // from an earlier hash, and the seed has to be set before Hash for it to take part in the
        // result.
        std::uint64_t Hash(const std::string& in_value, EncodingType in_encoding = ENC_UTF8, std::uint32_t in_seed = 0)
        {
            std::unique_ptr<IHasher> hasher = m_collation->CreateHasher(in_encoding);
            hasher->SetSeed(in_seed);
            return hasher->Hash(in_value.data(), static_cast<std::uint32_t>(in_value.size()));
        }

        /// The key of a value, cut to the length written.
        static std::vector<std::uint8_t> Key(ISortKeyGetter& io_getter, const std::string& in_value)
        {
            // The buffer is sized by the getter itself, from the same value that is then encoded.
            std::vector<std::uint8_t> bytes(
                io_getter.GetSortKeyLength(in_value.data(), static_cast<std::uint32_t>(in_value.size())));
            const std::uint32_t length = io_getter.GetSortKey(in_value.data(),
                                                              static_cast<std::uint32_t>(in_value.size()),
                                                              bytes.data(),
                                                              static_cast<std::uint32_t>(bytes.size()));
            // Keys are compared as whole vectors, so bytes beyond the written length would take
            // part in the ordering and must be dropped.
            bytes.resize(length);
            return bytes;
        }

        /// The value a key gives back (from in_offset, at most in_maxSize bytes).
        std::string Retrieve(ISortKeyGetter& io_getter, const std::vector<std::uint8_t>& in_key,
                             std::int32_t in_offset = 0, std::int32_t in_maxSize = -1, bool* out_more = nullptr)
        {
            // Each call overwrites the one holder of the fixture, so the result is copied out into
            // a string before returning. The tests pass offset and size in bytes of the value, and
            // -1 as the size to get the whole rest.
            const bool more = io_getter.RetrieveData(in_key.data(), static_cast<std::uint32_t>(in_key.size()),
                                                     m_data.get(), in_offset, in_maxSize);
            if (nullptr != out_more)
            {
                *out_more = more;
            }
            // Even the key of an empty value must give back an empty value and not NULL.
            EXPECT_FALSE(m_data->IsNull());
            return std::string(static_cast<const char*>(m_data->GetBuffer()), m_data->GetLength());
        }

        // Held by reference count, see the constructor.
        DSIBinaryCollation* m_collation;
        SqlTypeMetadataFactory m_metadataFactory{ENC_UTF8, ENC_UTF16_LE};
        SqlDataFactory m_dataFactory;
        // Members are built in declaration order and destroyed in reverse, so the factories must
        // stay above this line and the metadata above the data that is created from it.
        std::unique_ptr<SqlTypeMetadata> m_metadata{m_metadataFactory.CreateNewSqlTypeMetadata(SQL_VARBINARY)};
        // Binary data, also for the keys of character values: the tests compare the bytes that
        // come back with the encoded bytes that went in.
        std::unique_ptr<SqlData> m_data{m_dataFactory.CreateNewSqlData(m_metadata.get())};
    };

    // One pair and the exact result expected, -1, 0 or 1. The strings become std::string by their
    // terminator, so a case can't hold a zero byte.
    struct CompareCase
    {
        const char* m_left;
        const char* m_right;
        int m_expected;
    };

    // Pins the order on UTF-8 input byte by byte. In "ab\t" against "ab " the third bytes decide,
    // 09 before 20, which gives -1.
    TEST_F(CollationTest, CompareTable)
    {
        // Trailing blanks count, as on the server: a proper prefix orders first.
        const CompareCase cases[] = {
            {"ab", "ab\t", -1},
            {"ab", "ab  \t ", -1},
            {"ab ", "ab ", 0},
            {"ab\t", "ab ", -1},
            {"ab", "abc", -1},
            {"b", "abc", 1},
            {"", "   ", -1},
            {"", "a", -1},
            {"ABC", "abc", -1},        // no case folding
            {"a\xC3\xA9", "az", 1},    // unsigned bytes: C3 > 7A
            {" a", "a", -1},           // leading blanks count
            {"a\x01", "a", 1},
        };
        for (const CompareCase& c : cases)
        {
            EXPECT_EQ(c.m_expected, Compare(c.m_left, c.m_right)) << "'" << c.m_left << "' vs '" << c.m_right << "'";
            // Swapping the operands must flip the sign. An expected 0 stays 0, so equal pairs are
            // checked both ways by the same line.
            EXPECT_EQ(-c.m_expected, Compare(c.m_right, c.m_left)) << "'" << c.m_right << "' vs '" << c.m_left << "'";
        }
    }

    // Repeats the blank rules with two-byte units. In the last case the right side is 61 00 62 00
    // 20 20, so the left side is a proper prefix and still orders first.
    TEST_F(CollationTest, CompareCountsBlanksOfTheCollatorsEncoding)
    {
        EXPECT_EQ(-1, Compare(Utf16(u"ab"), Utf16(u"ab \t"), ENC_UTF16_LE));
        EXPECT_EQ(0, Compare(Utf16(u"ab "), Utf16(u"ab "), ENC_UTF16_LE));
        EXPECT_EQ(-1, Compare(Utf16(u"ab"), Utf16(u"abc"), ENC_UTF16_LE));
        // 0x20 0x20 is U+2020 in UTF-16, not two spaces.
        EXPECT_EQ(-1, Compare(Utf16(u"ab"), Utf16(u"ab") + "  ", ENC_UTF16_LE));
    }

    // A null pointer is refused on either side even with length 0, so it is not treated as an
    // empty string. An empty string goes in as a valid pointer with length 0, as the Compare
    // helper does.
    TEST_F(CollationTest, CompareRefusesNullStrings)
    {
        std::unique_ptr<ICollator> collator = m_collation->CreateCollator(ENC_UTF8);
        EXPECT_THROW(collator->Compare(nullptr, 0, "a", 1), std::runtime_error);
        EXPECT_THROW(collator->Compare("a", 1, nullptr, 0), std::runtime_error);
    }

    TEST_F(CollationTest, IdentityAndEquality)
    {
        EXPECT_EQ("BINARY", m_collation->GetName().GetAsUTF8());
        EXPECT_EQ("2AD49772-9E07-4671-8B5E-957A00EA36C7", m_collation->GetGUID().ToString());
        DSIBinaryCollation* other = new DSIBinaryCollation();
        other->Retain();
        // Equality goes by what the collation is and not by its address, since these are two
        // separate objects.
        EXPECT_TRUE(m_collation->IsEqual(*other));
        // Gives back the reference taken above; the pointer must not be used after this.
        other->Release();
        EXPECT_TRUE(m_collation->CanCreateSortKeyGetter(0, nullptr));
    }

    // The hash ignores trailing blanks although Compare tells "abc" and "abc  \t" apart. That
    // keeps the needed rule, that equal values hash alike, but an equal hash does not prove equal
    // values. Case and leading blanks do change the hash.
    TEST_F(CollationTest, HashesValuesEqualUnderTheCollationAlike)
    {
        EXPECT_EQ(Hash("abc"), Hash("abc  \t"));
        EXPECT_NE(Hash("abc"), Hash("ABC"));
        EXPECT_NE(Hash("abc"), Hash(" abc"));
        EXPECT_EQ(Hash(Utf16(u"abc"), ENC_UTF16_LE), Hash(Utf16(u"abc \t"), ENC_UTF16_LE));
        // The same bytes under two seeds must differ, which shows that the seed reaches the
        // result.
        EXPECT_NE(Hash("abc", ENC_UTF8, 1), Hash("abc", ENC_UTF8, 2));
        // A null value hashes to the seed.
        std::unique_ptr<IHasher> hasher = m_collation->CreateHasher(ENC_UTF8);
        hasher->SetSeed(42);
        // The length of 10 is ignored here, since there are no bytes behind a null pointer to
        // read.
        EXPECT_EQ(42u, hasher->Hash(nullptr, 10));
    }

    TEST_F(CollationTest, BinarySortKeysOrderLikeTheBytesAndDecodeBack)
    {
        // Made directly and not through the collation, so this covers the binary getter itself.
        DSIBinarySortKeyGetter getter;
        const std::vector<std::string> ordered = {"", std::string("\0", 1), std::string("\0\0", 2), "a", "ab",
                                                  "ab ", "abcdefghij", "b", "\xFF"};
        // Neighbours are enough, because less-than on vectors is transitive. The list must stay
        // strictly ascending. Zero bytes are in it so that the empty value, one zero byte and two
        // zero bytes have to get three different keys.
        for (std::size_t i = 0; i + 1 < ordered.size(); ++i)
        {
            EXPECT_LT(Key(getter, ordered[i]), Key(getter, ordered[i + 1])) << i;
        }
        for (const std::string& value : ordered)
        {
            const std::vector<std::uint8_t> k = Key(getter, value);
            // The last byte of a key is zero, also for an empty value, so a key has at least one
            // byte.
            EXPECT_EQ(0, k.back());
            EXPECT_EQ(value, Retrieve(getter, k));
        }
        // A piece from an offset, with more remaining.
        const std::vector<std::uint8_t> k = Key(getter, "abcdefghij");
        bool more = false;
        // Bytes 2 to 4 of ten are taken, so five remain and the flag is true. The next call takes
        // bytes 7 to 9, which reaches the end exactly, and the flag must then be false.
        EXPECT_EQ("cde", Retrieve(getter, k, 2, 3, &more));
        EXPECT_TRUE(more);
        EXPECT_EQ("hij", Retrieve(getter, k, 7, 3, &more));
        EXPECT_FALSE(more);
    }

    TEST_F(CollationTest, SortKeyProperties)
    {
        std::unique_ptr<ISortKeyGetter> getter = m_collation->CreateSortKeyGetter(ENC_UTF8);
        // Property 0 is off and property 1 is on; 2 is the first number past them and has to
        // throw.
        EXPECT_FALSE(getter->GetSortKeyProperty(0));
        EXPECT_TRUE(getter->GetSortKeyProperty(1));
        try
        {
            getter->GetSortKeyProperty(2);
            // FAIL leaves the test at once, so a missing exception is reported here and the catch
            // block is not entered.
            FAIL() << "no assertion";
        }
        catch (const std::runtime_error& e)
        {
            // Searches for the text within the message, so it may stand among other words.
            EXPECT_NE(std::string::npos, std::string(e.what()).find("Invalid Sort Key Property."));
        }
    }

    // Character data in every encoding -------------------------------------------------------

    /// The bytes of code points in an encoding.
    std::string Encode(const std::vector<char32_t>& in_text, EncodingType in_encoding)
    {
        // Collects raw bytes, with no byte order mark and no terminator.
        std::string bytes;
        // Appends the low in_size bytes of a value in the byte order of the encoding. For 0xD83D
        // and size 2 the shifts are 0 then 8 in little endian, giving 3D D8, and 8 then 0 in big
        // endian, giving D8 3D.
        const auto unit = [&](std::uint32_t in_value, int in_size) {
            const bool bigEndian = (ENC_UTF16_BE == in_encoding) || (ENC_UTF32_BE == in_encoding);
            for (int i = 0; i < in_size; ++i)
            {
                const int shift = 8 * (bigEndian ? (in_size - 1 - i) : i);
                bytes += static_cast<char>((in_value >> shift) & 0xFF);
            }
        };
        for (const char32_t point : in_text)
        {
            switch (in_encoding)
            {
                case ENC_UTF16_LE:
                case ENC_UTF16_BE:
                    // Points above U+FFFF need a surrogate pair. U+1F600 less 0x10000 is 0xF600:
                    // its upper bits 0x3D give D83D and its low ten bits 0x200 give DE00.
                    if (point >= 0x10000)
                    {
                        unit(0xD800 + ((point - 0x10000) >> 10), 2);
                        unit(0xDC00 + ((point - 0x10000) & 0x3FF), 2);
                    }
                    else
                    {
                        unit(point, 2);
                    }
                    break;
                case ENC_UTF32_LE:
                case ENC_UTF32_BE:
                    unit(point, 4);
                    break;
                // UTF-8, with one to four bytes by the size of the point. U+00FF becomes C3 BF,
                // U+0800 becomes E0 A0 80 and U+1F600 becomes F0 9F 98 80.
                default:
                    if (point < 0x80)
                    {
                        bytes += static_cast<char>(point);
                    }
                    else if (point < 0x800)
                    {
                        bytes += static_cast<char>(0xC0 | (point >> 6));
                        bytes += static_cast<char>(0x80 | (point & 0x3F));
                    }
                    else if (point < 0x10000)
                    {
                        bytes += static_cast<char>(0xE0 | (point >> 12));
                        bytes += static_cast<char>(0x80 | ((point >> 6) & 0x3F));
                        bytes += static_cast<char>(0x80 | (point & 0x3F));
                    }
                    else
                    {
                        bytes += static_cast<char>(0xF0 | (point >> 18));
                        bytes += static_cast<char>(0x80 | ((point >> 12) & 0x3F));
                        bytes += static_cast<char>(0x80 | ((point >> 6) & 0x3F));
                        bytes += static_cast<char>(0x80 | (point & 0x3F));
                    }
                    break;
            }
        }
        return bytes;
    }

    // The encodings that the looping tests below run through; one added here also needs a case in
    // Encode, or it would be written as UTF-8.
    const EncodingType UNICODE_ENCODINGS[] = {ENC_UTF8, ENC_UTF16_LE, ENC_UTF16_BE, ENC_UTF32_LE, ENC_UTF32_BE};

    /// Texts in code point order (which is the byte order of their UTF-8).
    const std::vector<std::vector<char32_t>> ORDERED_TEXTS = {
        {},           {U'\x01'},   {U'a'},      {U'a', U'a'},   {U'a', 0x10000}, {U'a', 0x10FFFF},
        {U'b'},       {0xFF},       {0x100},     {0x101},        {0x7FF},         {0x800},
        {0xD7FF},     {0xE000},     {0xFFFD},    {0xFFFF},       {0x10000},       {0x10000, U'a'},
        {0x1F600},    {0x10FFFF}};

    // The index in the ordered list is the rank, so comparing i with j gives the expected result
    // for each pair. A text inserted out of order, or twice, would break this.
    TEST_F(CollationTest, CharacterDataOrdersByCodePointInEveryEncoding)
    {
        for (const EncodingType encoding : UNICODE_ENCODINGS)
        {
            // Adds the encoding to failure messages, which otherwise name just the two indexes.
            SCOPED_TRACE(::testing::Message() << "encoding " << encoding);
            std::unique_ptr<ISortKeyGetter> getter = m_collation->CreateSortKeyGetter(encoding);
            for (std::size_t i = 0; i < ORDERED_TEXTS.size(); ++i)
            {
                for (std::size_t j = 0; j < ORDERED_TEXTS.size(); ++j)
                {
                    const std::string left = Encode(ORDERED_TEXTS[i], encoding);
                    const std::string right = Encode(ORDERED_TEXTS[j], encoding);
                    const int expected = (i < j) ? -1 : ((i == j) ? 0 : 1);
                    EXPECT_EQ(expected, Compare(left, right, encoding)) << i << " vs " << j;
                    const std::vector<std::uint8_t> leftKey = Key(*getter, left);
                    const std::vector<std::uint8_t> rightKey = Key(*getter, right);
                    // Checking less-than and equality in both orders of a pair fixes the key order
                    // completely, since j also runs over the indexes below i.
                    EXPECT_EQ(expected < 0, leftKey < rightKey) << i << " vs " << j;
                    EXPECT_EQ(0 == expected, leftKey == rightKey) << i << " vs " << j;
                }
            }
        }
    }

    // The last case goes beyond code units: U+10000 starts with the unit D800, which is below
    // FFFF, so comparing units as they stand would put it first.
    TEST_F(CollationTest, WideTextOrdersByCodeUnitNotByByte)
    {
        // As bytes, UTF-16LE 'a' (61 00) would follow U+0101 (01 01), and U+00FF (FF 00)
        // U+0100 (00 01).
        EXPECT_EQ(-1, Compare(Utf16(u"a"), Utf16(u"\u0101"), ENC_UTF16_LE));
        EXPECT_EQ(-1, Compare(Utf16(u"\u00FF"), Utf16(u"\u0100"), ENC_UTF16_LE));
        // By code point: a supplementary character follows U+FFFF, as in UTF-8.
        EXPECT_EQ(-1, Compare(Encode({0xFFFF}, ENC_UTF16_BE), Encode({0x10000}, ENC_UTF16_BE), ENC_UTF16_BE));
    }

    // Takes Compare as the reference and checks that keys agree with it on blanks at the end, in
    // the middle and alone.
    TEST_F(CollationTest, KeysComparisonAndHashingAgreeOnBlanks)
    {
        const std::vector<std::vector<char32_t>> values = {
            {U'a', U'b', U'c'}, {U'a', U'b', U'c', U' ', U' '}, {U'a', U'b', U'c', U'\t'},
            {U'a', U'b', U'c', U' ', U'\t', U' '}, {U'a', U'b', U'c', U'd'}, {U'a', U'b'},
            {U'a', U'b', U' ', U'c'}, {U' '}, {}, {U'\t', U'\t'}, {0x100, U' '}, {0x100}};
        for (const EncodingType encoding : UNICODE_ENCODINGS)
        {
            SCOPED_TRACE(::testing::Message() << "encoding " << encoding);
            std::unique_ptr<ISortKeyGetter> getter = m_collation->CreateSortKeyGetter(encoding);
            for (const std::vector<char32_t>& first : values)
            {
                for (const std::vector<char32_t>& second : values)
                {
                    const std::string left = Encode(first, encoding);
                    const std::string right = Encode(second, encoding);
                    const int order = Compare(left, right, encoding);
                    const std::vector<std::uint8_t> leftKey = Key(*getter, left);
                    const std::vector<std::uint8_t> rightKey = Key(*getter, right);
                    EXPECT_EQ(order == 0, leftKey == rightKey) << first.size() << " vs " << second.size();
                    EXPECT_EQ(order < 0, leftKey < rightKey) << first.size() << " vs " << second.size();
                    // Only equal values must share a hash. Nothing is asked of unequal ones, since
                    // values that differ just in trailing blanks may share one.
                    if (0 == order)
                    {
                        EXPECT_EQ(Hash(left, encoding), Hash(right, encoding));
                    }
                }
            }
        }
        // "abc" and "abc" followed by two blanks are two values, the shorter first.
        std::unique_ptr<ISortKeyGetter> getter = m_collation->CreateSortKeyGetter(ENC_UTF8);
        EXPECT_LT(Key(*getter, "abc"), Key(*getter, "abc  "));
    }

    TEST_F(CollationTest, CharacterKeysGiveTheirValuesBack)
    {
        for (const EncodingType encoding : UNICODE_ENCODINGS)
        {
            SCOPED_TRACE(::testing::Message() << "encoding " << encoding);
            std::unique_ptr<ISortKeyGetter> getter = m_collation->CreateSortKeyGetter(encoding);
            for (const std::vector<char32_t>& text : ORDERED_TEXTS)
            {
                const std::string value = Encode(text, encoding);
                // The bytes must return in the encoding they came in, so the key has to keep
                // enough to undo any reordering done for sorting.
                EXPECT_EQ(value, Retrieve(*getter, Key(*getter, value)));
            }
            // Trailing blanks come back: the key holds the whole value, as the collator
            // compares it.
            const std::string padded = Encode({0x100, U'x', U' ', U'\t'}, encoding);
            EXPECT_EQ(padded, Retrieve(*getter, Key(*getter, padded)));
            EXPECT_EQ(Encode({U' '}, encoding), Retrieve(*getter, Key(*getter, Encode({U' '}, encoding))));
        }

        // Pieces count bytes of the value.
        std::unique_ptr<ISortKeyGetter> getter = m_collation->CreateSortKeyGetter(ENC_UTF16_LE);
        const std::vector<std::uint8_t> key = Key(*getter, Utf16(u"abcd  "));
        bool more = false;
        // Offset 2 and size 4 cover the second and third letters of the 12-byte value and leave 6
        // bytes. The next call starts at byte 6 with no limit and takes them all.
        EXPECT_EQ(Utf16(u"bc"), Retrieve(*getter, key, 2, 4, &more));
        EXPECT_TRUE(more);
        EXPECT_EQ(Utf16(u"d  "), Retrieve(*getter, key, 6, -1, &more));
        EXPECT_FALSE(more);
    }
}
