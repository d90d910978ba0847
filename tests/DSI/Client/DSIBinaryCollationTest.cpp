#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "DSI/Client/DSIBinaryCollation.h"
#include "DSI/Client/DSIBinarySortKeyGetter.h"
#include "DSI/ICollator.h"
#include "DSI/IHasher.h"
#include "Support/TypedDataWrapper/TDWGuid.h"
#include "Support/kelvo_wstring.h"

using namespace Kelvo::DSI;
using namespace Kelvo::Support;

namespace
{
    std::string Utf16(const std::u16string& in_text)
    {
        std::string bytes;
        for (char16_t unit : in_text)
        {
            bytes += static_cast<char>(unit & 0xFF);
            bytes += static_cast<char>(unit >> 8);
        }
        return bytes;
    }

    // Holds a collation through its reference count.
    class CollationTest : public ::testing::Test
    {
    protected:
        CollationTest() : m_collation(new DSIBinaryCollation())
        {
            m_collation->Retain();
        }

        ~CollationTest() override
        {
            m_collation->Release();
        }

        int Compare(const std::string& in_left, const std::string& in_right, EncodingType in_encoding = ENC_UTF8)
        {
            std::unique_ptr<ICollator> collator = m_collation->CreateCollator(in_encoding);
            return collator->Compare(in_left.data(),
                                     static_cast<std::uint32_t>(in_left.size()),
                                     in_right.data(),
                                     static_cast<std::uint32_t>(in_right.size()));
        }

        std::uint64_t Hash(const std::string& in_value, EncodingType in_encoding = ENC_UTF8, std::uint32_t in_seed = 0)
        {
            std::unique_ptr<IHasher> hasher = m_collation->CreateHasher(in_encoding);
            hasher->SetSeed(in_seed);
            return hasher->Hash(in_value.data(), static_cast<std::uint32_t>(in_value.size()));
        }

        DSIBinaryCollation* m_collation;
    };

    struct CompareCase
    {
        const char* m_left;
        const char* m_right;
        int m_expected;
    };

    TEST_F(CollationTest, CompareTable)
    {
        const CompareCase cases[] = {
            {"ab", "ab\t", 0},
            {"ab", "ab  \t ", 0},
            {"ab", "abc", -1},
            {"b", "abc", 1},
            {"", "   ", 0},
            {"", "a", -1},
            {"ABC", "abc", -1},        // no case folding
            {"a\xC3\xA9", "az", 1},    // unsigned bytes: C3 > 7A
            {" a", "a", -1},           // leading blanks count
            {"a\x01", "a", 1},
        };
        for (const CompareCase& c : cases)
        {
            EXPECT_EQ(c.m_expected, Compare(c.m_left, c.m_right)) << "'" << c.m_left << "' vs '" << c.m_right << "'";
            EXPECT_EQ(-c.m_expected, Compare(c.m_right, c.m_left)) << "'" << c.m_right << "' vs '" << c.m_left << "'";
        }
    }

    TEST_F(CollationTest, CompareTrimsBlanksOfTheCollatorsEncoding)
    {
        EXPECT_EQ(0, Compare(Utf16(u"ab"), Utf16(u"ab \t"), ENC_UTF16_LE));
        EXPECT_EQ(-1, Compare(Utf16(u"ab"), Utf16(u"abc"), ENC_UTF16_LE));
        // 0x20 0x20 is U+2020 in UTF-16, not two spaces.
        EXPECT_EQ(-1, Compare(Utf16(u"ab"), Utf16(u"ab") + "  ", ENC_UTF16_LE));
    }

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
        EXPECT_TRUE(m_collation->IsEqual(*other));
        other->Release();
        EXPECT_TRUE(m_collation->CanCreateSortKeyGetter(0, nullptr));
    }

    TEST_F(CollationTest, HashesValuesEqualUnderTheCollationAlike)
    {
        EXPECT_EQ(Hash("abc"), Hash("abc  \t"));
        EXPECT_NE(Hash("abc"), Hash("ABC"));
        EXPECT_NE(Hash("abc"), Hash(" abc"));
        EXPECT_EQ(Hash(Utf16(u"abc"), ENC_UTF16_LE), Hash(Utf16(u"abc \t"), ENC_UTF16_LE));
        EXPECT_NE(Hash("abc", ENC_UTF8, 1), Hash("abc", ENC_UTF8, 2));
        // A null value hashes to the seed.
        std::unique_ptr<IHasher> hasher = m_collation->CreateHasher(ENC_UTF8);
        hasher->SetSeed(42);
        EXPECT_EQ(42u, hasher->Hash(nullptr, 10));
    }

    TEST_F(CollationTest, SortKeysOrderLikeTheBytesAndDecodeBack)
    {
        std::unique_ptr<ISortKeyGetter> getter = m_collation->CreateSortKeyGetter();
        auto key = [&](const std::string& in_value) {
            std::vector<std::uint8_t> bytes(getter->GetSortKeyLength(in_value.data(), static_cast<std::uint32_t>(in_value.size())));
            const std::uint32_t length = getter->GetSortKey(
                in_value.data(), static_cast<std::uint32_t>(in_value.size()), bytes.data(), static_cast<std::uint32_t>(bytes.size()));
            bytes.resize(length);
            return bytes;
        };
        const std::vector<std::string> ordered = {"", std::string("\0", 1), std::string("\0\0", 2), "a", "ab",
                                                  "abcdefghij", "b", "\xFF"};
        for (std::size_t i = 0; i + 1 < ordered.size(); ++i)
        {
            EXPECT_LT(key(ordered[i]), key(ordered[i + 1])) << i;
        }
        for (const std::string& value : ordered)
        {
            const std::vector<std::uint8_t> k = key(value);
            EXPECT_EQ(0, k.back());
            std::vector<std::uint8_t> decoded;
            EXPECT_FALSE(DSIBinarySortKeyGetter::DecodeSortKey(k.data(), static_cast<std::uint32_t>(k.size()), 0, -1, decoded));
            EXPECT_EQ(value, std::string(decoded.begin(), decoded.end()));
        }
        // A piece from an offset, with more remaining.
        const std::vector<std::uint8_t> k = key("abcdefghij");
        std::vector<std::uint8_t> piece;
        EXPECT_TRUE(DSIBinarySortKeyGetter::DecodeSortKey(k.data(), static_cast<std::uint32_t>(k.size()), 2, 3, piece));
        EXPECT_EQ("cde", std::string(piece.begin(), piece.end()));
        EXPECT_FALSE(DSIBinarySortKeyGetter::DecodeSortKey(k.data(), static_cast<std::uint32_t>(k.size()), 7, 3, piece));
        EXPECT_EQ("hij", std::string(piece.begin(), piece.end()));
    }

    TEST_F(CollationTest, SortKeyProperties)
    {
        std::unique_ptr<ISortKeyGetter> getter = m_collation->CreateSortKeyGetter();
        EXPECT_FALSE(getter->GetSortKeyProperty(0));
        EXPECT_TRUE(getter->GetSortKeyProperty(1));
        try
        {
            getter->GetSortKeyProperty(2);
            FAIL() << "no assertion";
        }
        catch (const std::runtime_error& e)
        {
            EXPECT_NE(std::string::npos, std::string(e.what()).find("Invalid Sort Key Property."));
        }
    }
}
