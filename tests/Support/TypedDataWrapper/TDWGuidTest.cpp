/*
 * Checks the path of a GUID from text or ODBC bytes into the fields of TDWGuid and back out as
 * text or sort key. Accepted spellings differ in case, braces and surrounding spaces, yet give the
 * same fields and one upper-case print. The last flag of the text calls selects between raising
 * InvalidGuidValue and leaving an invalid object. Ordering is tested twice, by operator< and by
 * the sort-key bytes, because the two have to agree.
 */
#include <array>
#include <cstring>
#include <sqltypes.h>
#include <string>

#include <gtest/gtest.h>

#include "Support/TypedDataWrapper/TDWGuid.h"
#include "TDWTestHelpers.h"

using namespace Kelvo::Support;
using Kelvo::Support::Testing::CatchError;
using Kelvo::Support::Testing::RaisedKey;

namespace
{
    std::string Print(const TDWGuid& in_guid)
    {
        char buffer[TDWGuid::TEXT_LENGTH + 1];
        // The filler makes any position that ToString leaves unwritten show up as '#' in the
        // compared text, instead of as whatever the stack held.
        std::memset(buffer, '#', sizeof(buffer));
        in_guid.ToString(buffer, true);
        return std::string(buffer);
    }
}

TEST(TDWGuidTest, ParsesEveryAcceptedSpelling)
{
    const char* spellings[] = {
        "00112233-4455-6677-8899-aabbccddeeff",
        "00112233-4455-6677-8899-AABBCCDDEEFF",
        "{00112233-4455-6677-8899-aabbccddeeff}",
        "   00112233-4455-6677-8899-aabbccddeeff  ",
        "  {00112233-4455-6677-8899-AaBbCcDdEeFf} ",
    };
    for (const char* text : spellings)
    {
        const TDWGuid guid(text, true);
        EXPECT_TRUE(guid.IsValid()) << text;
        EXPECT_EQ(0x00112233U, guid.Data1);
        EXPECT_EQ(0x4455U, guid.Data2);
        EXPECT_EQ(0x6677U, guid.Data3);
        // Data4 holds the last two text groups byte by byte, so 8899 becomes 0x88, 0x99 whatever
        // the byte order of the host.
        const unsigned char data4[] = {0x88, 0x99, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF};
        EXPECT_EQ(0, std::memcmp(data4, guid.Data4, 8)) << text;
        EXPECT_EQ("00112233-4455-6677-8899-AABBCCDDEEFF", Print(guid));
        EXPECT_EQ(guid, TDWGuid(kelvo_wstring(text), true));
    }
}

TEST(TDWGuidTest, RejectsMalformedTexts)
{
    struct Case
    {
        std::string m_text;
        std::string m_parameter;
    };
    // The second string is the parameter the error carries. Surrounding spaces are trimmed from
    // it, but a text of spaces alone is reported as it came. A tab isn't trimmed and makes the
    // text malformed. The last digit and the separators are checked too: a final g or a + in place
    // of the first hyphen is refused.
    const Case cases[] = {
        {"{00112233-4455-6677-8899-aabbccddeeff", "{00112233-4455-6677-8899-aabbccddeeff"},
        {" 00112233-4455-6677-8899-aabbccddeef ", "00112233-4455-6677-8899-aabbccddeef"},
        {"\t00112233-4455-6677-8899-aabbccddeeff", "\t00112233-4455-6677-8899-aabbccddeeff"},
        {"0011223g-4455-6677-8899-aabbccddeeff", "0011223g-4455-6677-8899-aabbccddeeff"},
        {"00112233-4455-6677-8899-aabbccddeefg", "00112233-4455-6677-8899-aabbccddeefg"},
        {"00112233+4455-6677-8899-aabbccddeeff", "00112233+4455-6677-8899-aabbccddeeff"},
        {"{}", "{}"},
        {"{", "{"},
        {"", ""},
        {"   ", "   "},
    };
    for (const Case& c : cases)
    {
        const auto error = CatchError([&] { TDWGuid(c.m_text.c_str(), true); });
        EXPECT_EQ("InvalidGuidValue", error.m_key) << c.m_text;
        ASSERT_EQ(1U, error.m_parameters.size()) << c.m_text;
        EXPECT_EQ(c.m_parameter, error.m_parameters[0]);
        EXPECT_FALSE(TDWGuid(c.m_text.c_str(), false).IsValid()) << c.m_text;
    }
    EXPECT_EQ("InvalidGuidValue", RaisedKey([] { TDWGuid().Set(nullptr, 0, true); }));
    EXPECT_FALSE(TDWGuid(static_cast<const char*>(nullptr), false).IsValid());
}

TEST(TDWGuidTest, ValidityTakesPartInEqualityButNotInOrder)
{
    TDWGuid valid("00112233-4455-6677-8899-aabbccddeeff", true);
    TDWGuid invalid(valid);
    // Starting from a copy of a valid GUID leaves validity as the only difference between the two
    // objects.
    invalid.Set("bad", 3, false);
    EXPECT_FALSE(invalid.IsValid());
    // The failed Set wrote nothing, so the groups are still equal.
    EXPECT_EQ(valid.Data1, invalid.Data1);
    EXPECT_NE(valid, invalid);
    EXPECT_FALSE(valid < invalid);
    EXPECT_FALSE(invalid < valid);
    // Neither object is less than the other, and they aren't equal either, so <= is false in this
    // case. Code that takes "neither is less" to mean "equal" goes wrong with invalid values.
    EXPECT_FALSE(valid <= invalid);

    SQLGUID odbc{};
    odbc.Data1 = 0xFFFFFFFF;
    odbc.Data2 = 1;
    const TDWGuid fromOdbc(odbc);
    EXPECT_TRUE(fromOdbc.IsValid());
    EXPECT_EQ("FFFFFFFF-0001-0000-0000-000000000000", Print(fromOdbc));
}

TEST(TDWGuidTest, SortKeyIsTheTextOrderOfTheBytes)
{
    const TDWGuid guid("00112233-4455-6677-8899-aabbccddeeff", true);
    std::array<unsigned char, TDWGuid::SORTKEY_LENGTH> key{};
    EXPECT_EQ(TDWGuid::SORTKEY_LENGTH, guid.GetSortKey(key.data(), key.size()));
    const std::array<unsigned char, 16> expected = {0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77,
                                                    0x88, 0x99, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF};
    EXPECT_EQ(expected, key);
    // Data1 is an integer, so on a little-endian host 0x00112233 lies in memory as 33 22 11 00.
    // Copying the object's memory would therefore not give the key; the integer groups need their
    // bytes reversed.
    const unsigned char memoryStart[] = {0x33, 0x22, 0x11, 0x00, 0x55, 0x44, 0x77, 0x66};
    EXPECT_EQ(0, std::memcmp(memoryStart, &guid.Data1, 4));
    EXPECT_EQ(0, std::memcmp(memoryStart + 4, &guid.Data2, 2));
    EXPECT_EQ(guid, TDWGuid(key.data(), key.size()));

    // Strictly ascending, with a later entry differing in an earlier group. The leading 80000000
    // would sort first if Data1 were compared as a signed number.
    const char* ordered[] = {"00000000-0000-0000-0000-000000000000", "00000000-0000-0000-0000-0000000000FF",
                             "00000000-0000-0000-FF00-000000000000", "00000000-0000-0001-0000-000000000000",
                             "00000000-FFFF-0000-0000-000000000000", "80000000-0000-0000-0000-000000000000"};
    for (std::size_t i = 1; i < std::size(ordered); ++i)
    {
        const TDWGuid lower(ordered[i - 1], true);
        const TDWGuid higher(ordered[i], true);
        std::array<unsigned char, 16> lowerKey{};
        std::array<unsigned char, 16> higherKey{};
        lower.GetSortKey(lowerKey.data(), lowerKey.size());
        higher.GetSortKey(higherKey.data(), higherKey.size());
        EXPECT_LT(lower, higher) << ordered[i];
        EXPECT_LT(lowerKey, higherKey) << ordered[i];
    }
    EXPECT_EQ("<other>", RaisedKey([] { TDWGuid().GetSortKey(nullptr, 16); }));
}
