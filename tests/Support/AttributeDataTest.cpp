/*
 * These tests fix the rules of a tagged value: which getter answers for which tag, how values are
 * created, copied and compared, and how they print. Values are mostly made by the factories and
 * held in unique_ptr, then read through the typed getters. A getter that does not suit the tag
 * must throw, which ExpectWrongType checks down to the message parameters. Text turns a value into
 * UTF-8 for the print tests and for failure messages.
 */
#include "Support/AttributeData.h"

#include "Support/Exceptions/InvalidOperationException.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

using namespace Kelvo::Support;

namespace
{
    // The getter name and the check position travel as the three message parameters.
    void ExpectWrongType(const std::function<void()>& in_call, const char* in_getterName)
    {
        // Only InvalidOperationException is caught. Any other exception leaves the helper and
        // fails the calling test.
        try
        {
            in_call();
            ADD_FAILURE() << in_getterName << " must throw";
        }
        catch (const InvalidOperationException& e)
        {
            EXPECT_EQ(DIAG_GENERAL_ERROR, e.GetDiagState());
            EXPECT_EQ(kelvo_wstring(u"InvalidOperation"), e.GetLocalizableDiagnostic().GetMessageKey());
            const std::vector<kelvo_wstring>& params = e.GetMessageParameters();
            // Fatal because the lines below index the vector. It leaves only this helper, so the
            // calling test goes on with its next check.
            ASSERT_EQ(3u, params.size());
            EXPECT_EQ(in_getterName, params[0].GetAsUTF8());
            EXPECT_NE(std::string::npos, params[1].GetAsUTF8().find("AttributeData.cpp"));
            // The position is passed as decimal text. If it were not a number, std::stoi would
            // throw and the test would fail that way.
            EXPECT_GT(std::stoi(params[2].GetAsUTF8()), 0);
        }
    }

    std::string Text(const AttributeData& in_data)
    {
        return in_data.ToString().GetAsUTF8();
    }
}

TEST(AttributeDataTest, SixteenBitValuesWidenOnlyWhereAllowed)
{
    // 65535 fits both 32-bit types, so both getters return it unchanged. The signed 16-bit getter
    // cannot hold it and throws. The native getter throws too, although the value would fit:
    // 16-bit values widen to 32 bits but not further.
    const auto u16 = AttributeData::MakeNewUInt16AttributeData(65535);
    EXPECT_EQ(65535, u16->GetInt32Value());
    EXPECT_EQ(65535u, u16->GetUInt32Value());
    EXPECT_EQ(65535u, u16->GetUInt16Value());
    ExpectWrongType([&] { u16->GetInt16Value(); }, "GetInt16Value");
    ExpectWrongType([&] { u16->GetUIntNativeValue(); }, "GetUIntNativeValue");

    // A negative value keeps its sign when widened, giving -1 and not 65535. The unsigned 32-bit
    // getter refuses it.
    const auto i16 = AttributeData::MakeNewInt16AttributeData(-1);
    EXPECT_EQ(-1, i16->GetInt32Value());
    EXPECT_EQ(-1, i16->GetInt16Value());
    ExpectWrongType([&] { i16->GetUInt32Value(); }, "GetUInt32Value");
    ExpectWrongType([&] { i16->GetIntNativeValue(); }, "GetIntNativeValue");
}

TEST(AttributeDataTest, ThirtyTwoBitValuesWidenToNative)
{
    // 32-bit values go one step up, to the native type of the same signedness, and never down: -7
    // would fit 16 bits, yet GetInt16Value throws. The tag decides, not the value.
    const auto i32 = AttributeData::MakeNewInt32AttributeData(-7);
    EXPECT_EQ(-7, i32->GetIntNativeValue());
    EXPECT_EQ(-7, i32->GetInt32Value());
    ExpectWrongType([&] { i32->GetUInt32Value(); }, "GetUInt32Value");
    ExpectWrongType([&] { i32->GetInt16Value(); }, "GetInt16Value");

    // The largest value shows that widening does not sign-extend; a detour through a signed 32-bit
    // type would turn it into -1.
    const auto u32 = AttributeData::MakeNewUInt32AttributeData(0xFFFFFFFFu);
    EXPECT_EQ(0xFFFFFFFFu, u32->GetUIntNativeValue());
    ExpectWrongType([&] { u32->GetInt32Value(); }, "GetInt32Value");
    ExpectWrongType([&] { u32->GetIntNativeValue(); }, "GetIntNativeValue");

    // The native tag does not narrow to 32 bits.
    const auto native = AttributeData::MakeNewIntNativeAttributeData(INTPTR_MIN);
    EXPECT_EQ(INTPTR_MIN, native->GetIntNativeValue());
    ExpectWrongType([&] { native->GetInt32Value(); }, "GetInt32Value");
}

TEST(AttributeDataTest, PointersAndStringsOnlyAnswerTheirOwnGetter)
{
    int target = 0;
    const auto pointer = AttributeData::MakeNewPointerAttributeData(&target);
    EXPECT_EQ(&target, pointer->GetPointerValue());
    // A pointer is as wide as the native integer but is still not readable as one.
    ExpectWrongType([&] { pointer->GetUIntNativeValue(); }, "GetUIntNativeValue");
    ExpectWrongType([&] { pointer->GetWStringValue(); }, "GetWStringValue");

    const auto text = AttributeData::MakeNewWStringAttributeData(kelvo_wstring(u"abc"));
    EXPECT_EQ(kelvo_wstring(u"abc"), text->GetWStringValue());
    ExpectWrongType([&] { text->GetPointerValue(); }, "GetPointerValue");
}

TEST(AttributeDataTest, StringFactoriesCopyAdoptAndMove)
{
    kelvo_wstring source(u"value");
    // The cast selects the const reference overload, the one that copies, so source must still
    // hold its text on the next line.
    const auto copied = AttributeData::MakeNewWStringAttributeData(static_cast<const kelvo_wstring&>(source));
    EXPECT_EQ(kelvo_wstring(u"value"), source);

    const auto moved = AttributeData::MakeNewWStringAttributeData(std::move(source));
    // Reading source after the move is intended: the factory must leave it NULL, not merely
    // unspecified. The copy made earlier still holds "value", which the next check relies on.
    EXPECT_TRUE(source.IsNull());
    EXPECT_EQ(copied->GetWStringValue(), moved->GetWStringValue());

    // The raw pointer is handed over for good: the test keeps no pointer to the string and must
    // not delete it.
    const auto adopted = AttributeData::MakeNewWStringAttributeData(new kelvo_wstring(u"heap"));
    EXPECT_EQ(kelvo_wstring(u"heap"), adopted->GetWStringValue());

    // A NULL string is a valid value and equals another NULL string.
    const auto null1 = AttributeData::MakeNewWStringAttributeData(kelvo_wstring());
    // The cast gives the null pointer a type, so that the pointer overload is the one called.
    const auto null2 = AttributeData::MakeNewWStringAttributeData(static_cast<kelvo_wstring*>(nullptr));
    EXPECT_TRUE(null1->GetWStringValue().IsNull());
    EXPECT_TRUE(*null1 == *null2);
}

TEST(AttributeDataTest, CloneIsDeepAndEqual)
{
    const auto original = AttributeData::MakeNewWStringAttributeData(kelvo_wstring(u"x"));
    const auto clone = original->Clone();
    EXPECT_TRUE(*original == *clone);
    // Equal content at different addresses shows that the clone has its own string and does not
    // share the original's.
    EXPECT_NE(&original->GetWStringValue(), &clone->GetWStringValue());

    // A plain unsigned int argument gets the native tag, not the 32-bit one, as the tag check on
    // the copy shows.
    AttributeData byValue(42u);
    AttributeData copy(byValue);
    EXPECT_EQ(ATTR_UINT_NATIVE, copy.GetAttributeType());
    EXPECT_EQ(42u, copy.GetUIntNativeValue());
    // Assignment replaces the tag along with the value: copy held a native integer until now, and
    // the string getter would throw if the old tag had stayed.
    copy = *original;
    EXPECT_EQ(kelvo_wstring(u"x"), copy.GetWStringValue());
}

TEST(AttributeDataTest, EqualityNeedsTheSameTag)
{
    struct Row
    {
        std::unique_ptr<AttributeData> left;
        std::unique_ptr<AttributeData> right;
        bool equal;
    };
    // Rows with equal numbers but different tags must differ. -1 and 65535 even share the 16-bit
    // pattern 0xFFFF, and a null pointer is not the native 0. Strings compare by case, and a NULL
    // string is not the empty one.
    Row rows[] = {
        {AttributeData::MakeNewInt32AttributeData(5), AttributeData::MakeNewIntNativeAttributeData(5), false},
        {AttributeData::MakeNewInt32AttributeData(5), AttributeData::MakeNewInt32AttributeData(5), true},
        {AttributeData::MakeNewInt16AttributeData(-1), AttributeData::MakeNewUInt16AttributeData(65535), false},
        {AttributeData::MakeNewUInt16AttributeData(1), AttributeData::MakeNewUInt16AttributeData(2), false},
        {AttributeData::MakeNewWStringAttributeData(kelvo_wstring(u"a")),
         AttributeData::MakeNewWStringAttributeData(kelvo_wstring(u"A")), false},
        {AttributeData::MakeNewWStringAttributeData(kelvo_wstring(u"a")),
         AttributeData::MakeNewWStringAttributeData(kelvo_wstring(u"a")), true},
        {AttributeData::MakeNewWStringAttributeData(kelvo_wstring()),
         AttributeData::MakeNewWStringAttributeData(kelvo_wstring(u"")), false},
        {AttributeData::MakeNewPointerAttributeData(nullptr), AttributeData::MakeNewUIntNativeAttributeData(0), false},
    };
    // Taken by reference because a Row holds unique_ptr members and cannot be copied.
    for (const Row& row : rows)
    {
        EXPECT_EQ(row.equal, *row.left == *row.right) << Text(*row.left) << " vs " << Text(*row.right);
        // Checked on its own so that operator!= cannot drift from operator==.
        EXPECT_EQ(!row.equal, *row.left != *row.right);
    }
}

TEST(AttributeDataTest, ToStringForLogs)
{
    // A pointer keeps every digit of the 64-bit value, upper case.
    EXPECT_EQ("0x000000000012ABCD",
              Text(*AttributeData::MakeNewPointerAttributeData(reinterpret_cast<void*>(0x12abcdu))));
    // All 64 bits set fill the sixteen digits, with no padding; the smaller address above, with
    // six digits of its own, gets ten leading zeros.
    EXPECT_EQ("0xFFFFFFFFFFFFFFFF",
              Text(*AttributeData::MakeNewPointerAttributeData(reinterpret_cast<void*>(~std::uintptr_t{0}))));
    // The integer checks use the ends of each range, where a wrong width or signedness shows:
    // 4294967295 read as signed 32-bit would print as -1.
    EXPECT_EQ("-2147483648", Text(*AttributeData::MakeNewInt32AttributeData(INT32_MIN)));
    EXPECT_EQ("4294967295", Text(*AttributeData::MakeNewUInt32AttributeData(UINT32_MAX)));
    EXPECT_EQ("-32768", Text(*AttributeData::MakeNewInt16AttributeData(INT16_MIN)));
    EXPECT_EQ("65535", Text(*AttributeData::MakeNewUInt16AttributeData(65535)));
    // The magnitude of this value does not fit the signed type, so code that negates before
    // printing digits would overflow here.
    EXPECT_EQ("-9223372036854775808", Text(*AttributeData::MakeNewIntNativeAttributeData(INTPTR_MIN)));
    EXPECT_EQ("18446744073709551615", Text(*AttributeData::MakeNewUIntNativeAttributeData(UINTPTR_MAX)));
    EXPECT_EQ("text", Text(*AttributeData::MakeNewWStringAttributeData(kelvo_wstring(u"text"))));
}
