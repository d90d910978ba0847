/*
 * Checks Variant, which presents a value as text together with a tag for the type it was made
 * from. Numbers and strings go in through constructors or assignment; the getters then read the
 * text back as a string, a bool or a range-checked integer. Comparison and the bool rules look at
 * the text and not at the tag. The last tests cover a null pointer and bool reads made while the
 * process is exiting, and run in child processes because those end the process.
 */
#include "Support/Variant.h"

#include "Support/Exceptions/NumberConversionException.h"
#include "Support/SupportTestHelpers.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include <unistd.h>

using namespace Kelvo::Support;
using Kelvo::Support::TestHelpers::MessageKeyOf;

TEST(VariantTest, ConstructionRecordsTextAndTag)
{
    struct Row
    {
        Variant value;
        const char* text;
        VariantType type;
    };
    // The numeric rows use limits such as -32768 and 18446744073709551615, where a detour through
    // a narrower or signed type would change the text. A char16_t literal gets the same tag as a
    // kelvo_wstring.
    const Row rows[] = {
        {Variant(std::uint16_t{7}), "7", VARIANT_UINT16},
        {Variant(std::int16_t{-32768}), "-32768", VARIANT_INT16},
        {Variant(std::uint32_t{4294967295u}), "4294967295", VARIANT_UINT32},
        {Variant(std::uint64_t{18446744073709551615u}), "18446744073709551615", VARIANT_UINT64},
        {Variant(kelvo_wstring(u"w")), "w", VARIANT_WSTRING},
        {Variant(u"utf16"), "utf16", VARIANT_WSTRING},
        {Variant(kelvo_string("narrow")), "narrow", VARIANT_STRING},
    };
    for (const Row& row : rows)
    {
        EXPECT_EQ(row.text, row.value.GetString());
        EXPECT_EQ(row.type, row.value.GetType()) << row.text;
    }
}

TEST(VariantTest, NullVariant)
{
    const Variant null;
    EXPECT_EQ(VARIANT_NULL, null.GetType());
    EXPECT_TRUE(null.IsNull());
    // Null survives in the wide text, while the narrow text can't show it and comes back as "".
    EXPECT_TRUE(null.GetWString().IsNull());
    EXPECT_FALSE(null.GetBool());
    EXPECT_EQ("", null.GetString());
}

TEST(VariantTest, MoveLeavesSourceNullAndAssignmentRetags)
{
    Variant source(kelvo_wstring(u"abc"));
    Variant target(std::move(source));
    // Reading the moved-from object is intended here: it must be null, not just in some
    // unspecified state.
    EXPECT_TRUE(source.GetWString().IsNull());
    EXPECT_EQ("abc", target.GetString());

    Variant number(std::uint32_t{5});
    // Assigning text replaces the tag as well, so the value no longer counts as a UINT32 even
    // though "6" would parse as one.
    number = kelvo_wstring(u"6");
    EXPECT_EQ(VARIANT_WSTRING, number.GetType());

    Variant copy;
    copy = Variant(std::uint16_t{9});
    EXPECT_EQ(VARIANT_UINT16, copy.GetType());
    EXPECT_EQ("9", copy.GetString());
}

TEST(VariantTest, InequalityComparesTextsOnly)
{
    EXPECT_FALSE(Variant(kelvo_wstring(u"5")) != Variant(std::uint32_t{5}));
    // Texts aren't normalised as numbers, so "5" and "05" differ.
    EXPECT_TRUE(Variant(kelvo_wstring(u"5")) != Variant(kelvo_wstring(u"05")));
    EXPECT_TRUE(Variant(kelvo_wstring(u"a")) != Variant(kelvo_wstring(u"A")));
    // Null and empty text are unequal although GetString returns "" for both, so callers can't use
    // that getter to predict this result.
    EXPECT_TRUE(Variant() != Variant(kelvo_wstring(u"")));
}

TEST(VariantTest, BoolRulesAgreeForWideAndNarrowText)
{
    struct Row
    {
        const char* text;
        bool expected;
    };
    // False are "no", "n", "false", "f" and "0" in any letter case, and the empty text. The whole
    // text has to match: " false" and "nO " are true because of their spaces, and "00" is true
    // although its number is zero.
    const Row rows[] = {
        {"No", false},   {"FALSE", false}, {"n", false},   {"0", false},    {"F", false},
        {"f", false},    {"N", false},     {"", false},    {"fAlSe", false}, {" false", true},
        {"off", true},   {"yes", true},    {"T", true},    {"2", true},     {"00", true},
        {"nO ", true},   {"1", true},      {"falsey", true},
    };
    for (const Row& row : rows)
    {
        // The same row goes through the wide and the narrow path, so a word added to one of them
        // alone would fail here.
        EXPECT_EQ(row.expected, Variant(kelvo_wstring::CreateFromUTF8(row.text)).GetBool()) << '"' << row.text << '"';
        EXPECT_EQ(row.expected, Variant::StringToBool(row.text)) << '"' << row.text << '"';
    }
    EXPECT_TRUE(Variant(std::uint16_t{7}).GetBool());
    EXPECT_FALSE(Variant(std::uint16_t{0}).GetBool());
    // A length shorter than the text decides on the prefix alone.
    EXPECT_FALSE(Variant::StringToBool("noise", 2));
}

TEST(VariantTest, NumericGettersParseStrictly)
{
    EXPECT_EQ(-32768, Variant(kelvo_wstring(u"-32768")).GetInt16());
    // A leading plus sign is accepted, and the largest value of the type is still in range.
    EXPECT_EQ(2147483647, Variant(kelvo_wstring(u"+2147483647")).GetInt32());
    EXPECT_EQ(65535u, Variant(kelvo_wstring(u"65535")).GetUInt16());
    EXPECT_EQ(4294967295u, Variant(std::uint32_t{4294967295u}).GetUInt32());
    EXPECT_EQ(18446744073709551615u, Variant(std::uint64_t{18446744073709551615u}).GetUInt64());

    struct Row
    {
        const char16_t* text;
        int getter; // 0 Int16, 1 UInt16, 2 UInt32
        const char* key;
    };
    // The first, second and fourth rows lie one step outside their range. A minus sign on an
    // unsigned read has its own key instead of the underflow one, and a leading space or an empty
    // text is a parse failure, not zero.
    const Row rows[] = {
        {u"32768", 0, "StrToNumConvFailedOverflow"},
        {u"-32769", 0, "StrToNumConvFailedUnderflow"},
        {u"-1", 1, "StrToNumConvFailedUnsigned"},
        {u"65536", 1, "StrToNumConvFailedOverflow"},
        {u"12x", 2, "StrToNumConvFailed"},
        {u" 1", 2, "StrToNumConvFailed"},
        {u"", 2, "StrToNumConvFailed"},
    };
    for (const Row& row : rows)
    {
        const Variant value{kelvo_wstring(row.text)};
        try
        {
            // The results are dropped because the exception is what counts; a getter that returns
            // normally runs into the failure below.
            switch (row.getter)
            {
                case 0: value.GetInt16(); break;
                case 1: value.GetUInt16(); break;
                default: value.GetUInt32(); break;
            }
            ADD_FAILURE() << "no exception for " << value.GetString();
        }
        catch (const NumberConversionException& e)
        {
            EXPECT_EQ(row.key, MessageKeyOf(e)) << value.GetString();
        }
        // The value is unchanged by a failed read.
        EXPECT_EQ(kelvo_wstring(row.text), value.GetWString());
    }
}

TEST(VariantDeathTest, StringToBoolRefusesNull)
{
    // The length of 0 doesn't excuse the null pointer: the check is on the pointer itself, even
    // with nothing to read.
    EXPECT_DEATH(Variant::StringToBool(nullptr, 0), "Assertion Failed: in_string");
}

namespace
{
    // Reads the false words after the static objects made since its registration are gone.
    void ReadFalseWordsAtExit()
    {
        // Covers a false word from a literal in each letter case and a true one, so a lost word
        // list shows up whichever way it changes the answer.
        const bool wrong = Variant(u"no").GetBool() || Variant(u"FALSE").GetBool() || !Variant(u"yes").GetBool();
        ::_exit(wrong ? 1 : 0);
    }
}

TEST(VariantDeathTest, FalseWordsAreStillKnownWhileTheProcessExits)
{
    // A fresh process, so that the words are first used after the exit handler is
    // registered: objects destroyed at exit would be gone when it runs.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Exit handlers and static destructors run in reverse order of registration, so anything the
    // first use creates is destroyed before the handler runs. The handler ends the process itself
    // with 0 or 1; exit code 2 would mean that it never got that far.
    EXPECT_EXIT(
        {
            std::atexit(&ReadFalseWordsAtExit);
            static_cast<void>(Variant(u"first use").GetBool());
            std::exit(2);
        },
        testing::ExitedWithCode(0), "");
}
