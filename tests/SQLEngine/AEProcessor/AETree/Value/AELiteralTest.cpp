/*
 * Checks how AELiteral and AEIntervalLiteral turn a parser kind and a written text into an SQL
 * type, a kept text and a type record. The constructor picks type and kind or throws; later calls
 * retype the node, clone it, compare it or ask for its record. Records come in two sorts:
 * GetMetadata gives a literal a writable one of its own, while ReadTypeRecord and
 * AELiteralTypeRecords::Of can answer with one shared by literals of the same shape. Once a
 * literal has its own record, both answer with that one, so the record tests ask for the shared
 * record first and call GetMetadata afterwards. Most tests walk a table of rows, with the row's
 * text put in the trace so that a failure names its row.
 */
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "Support/TypedDataWrapper/ValueTestHelpers.h"
#include "DSI/ConnectionTestSupport.h"
#include "SQLEngine/AEProcessor/AETree/Value/AELiteral.h"
#include "SQLEngine/AEProcessor/AETree/Value/AERename.h"
#include "SQLEngine/Parser/PSParseTypes.h"
#include "Support/TypedDataWrapper/SqlTypeMetadata.h"

namespace
{
    using namespace Kelvo::SQLEngine;
    using Kelvo::Support::kelvo_wstring;
    using KelvoTest::CaptureFailure;

    class AELiteralTest : public ::testing::Test
    {
    protected:
        // GoogleTest runs this before each test body, so the typed-data services are in place
        // before the first literal is built.
        void SetUp() override
        {
            Kelvo::Support::Testing::InstallTypedDataServices();
        }
    };

    // Goes through c_str(), so the result ends at the first NUL byte. The non-ASCII texts below
    // use u"" literals or CreateFromUTF8 instead of this helper.
    kelvo_wstring W(const std::string& in_text)
    {
        return kelvo_wstring(in_text.c_str());
    }

    // Builds one literal per row and checks the type, the kind and the kept text that come out of
    // the constructor, along with the record's precision and scale where the row gives them.
    TEST_F(AELiteralTest, TypesFromKindAndText)
    {
        struct Case
        {
            std::int32_t m_kind;
            std::string m_text;
            // Decides between the two character types: 'abc' is expected as -8 when wide and as 1
            // when not.
            bool m_wide;
            bool m_unsigned;
            std::int16_t m_sqlType;
            std::int16_t m_precision;  // -1: not checked
            std::int16_t m_scale;      // -1: not checked
            // Differs from m_kind in the keyword row, where PS_LITERAL_KEYWORD ends as
            // PS_LITERAL_CHARSTR.
            std::int32_t m_kindAfter;
            // The text as the literal keeps it: outer quotes and the 0x prefix are gone, so
            // '2024-02-29' is kept without its quotes and 0x0A0B as 0A0B.
            std::string m_value;
        };
        // The integer rows sit on both sides of the 32-bit limits: 2147483647 is INTEGER and
        // 2147483648 is BIGINT, and likewise -2147483648 and -2147483649. A zero before the point
        // does not count as a digit, so 0.000001 has precision 6 and scale 6. For times the
        // precision is the number of fraction digits, yet a fraction of zeros counts as none: .123
        // gives 3 and .000 gives 0.
        const std::vector<Case> cases = {
            // Integers as the server types them: INTEGER where the value fits, else BIGINT.
            {PS_LITERAL_USINT, "100", false, true, 4, -1, -1, PS_LITERAL_USINT, "100"},
            {PS_LITERAL_USINT, "65536", false, true, 4, -1, -1, PS_LITERAL_USINT, "65536"},
            {PS_LITERAL_USINT, "2147483647", false, true, 4, -1, -1, PS_LITERAL_USINT, "2147483647"},
            {PS_LITERAL_USINT, "2147483648", false, true, -5, -1, -1, PS_LITERAL_USINT, "2147483648"},
            {PS_LITERAL_USINT, "127", false, false, 4, -1, -1, PS_LITERAL_USINT, "127"},
            {PS_LITERAL_USINT, "-2147483648", false, false, 4, -1, -1, PS_LITERAL_USINT, "-2147483648"},
            {PS_LITERAL_USINT, "-2147483649", false, false, -5, -1, -1, PS_LITERAL_USINT, "-2147483649"},
            // Exact literals by their own digits.
            {PS_LITERAL_DECIMAL, "1.5", false, true, 3, 2, 1, PS_LITERAL_DECIMAL, "1.5"},
            {PS_LITERAL_DECIMAL, "0.000001", false, true, 3, 6, 6, PS_LITERAL_DECIMAL, "0.000001"},
            // A number with an exponent is a DOUBLE, as the server types it.
            {PS_LITERAL_APPROXNUM, "2.25E0", false, true, 8, -1, -1, PS_LITERAL_APPROXNUM, "2.25E0"},
            {PS_LITERAL_APPROXNUM, "1e7", false, true, 8, -1, -1, PS_LITERAL_APPROXNUM, "1e7"},
            {PS_LITERAL_APPROXNUM, "1.5e-3", false, true, 8, -1, -1, PS_LITERAL_APPROXNUM, "1.5e-3"},
            {PS_LITERAL_APPROXNUM, "1E+2", false, true, 8, -1, -1, PS_LITERAL_APPROXNUM, "1E+2"},
            {PS_LITERAL_APPROXNUM, "4.9e-324", false, true, 8, -1, -1, PS_LITERAL_APPROXNUM, "4.9e-324"},
            {PS_LITERAL_CHARSTR, "'abc'", true, true, -8, -1, -1, PS_LITERAL_CHARSTR, "abc"},
            {PS_LITERAL_CHARSTR, "'abc'", false, true, 1, -1, -1, PS_LITERAL_CHARSTR, "abc"},
            {PS_LITERAL_CHARSTR, "'", false, true, 1, -1, -1, PS_LITERAL_CHARSTR, ""},
            {PS_LITERAL_KEYWORD, "INTEGER", true, true, 1, -1, -1, PS_LITERAL_CHARSTR, "INTEGER"},
            {PS_LITERAL_HEXSTR, "0x0A0B", false, true, -2, -1, -1, PS_LITERAL_HEXSTR, "0A0B"},
            {PS_LITERAL_DATE, "'2024-02-29'", false, true, 91, -1, -1, PS_LITERAL_DATE, "2024-02-29"},
            {PS_LITERAL_TIME, "'10:11:12.5'", false, true, 92, 1, -1, PS_LITERAL_TIME, "10:11:12.5"},
            {PS_LITERAL_TIMESTAMP, "'2024-01-02 10:11:12.123'", false, true, 93, 3, -1, PS_LITERAL_TIMESTAMP, "2024-01-02 10:11:12.123"},
            {PS_LITERAL_TIMESTAMP, "'2024-01-02 10:11:12.000'", false, true, 93, 0, -1, PS_LITERAL_TIMESTAMP, "2024-01-02 10:11:12.000"},
            {PS_LITERAL_GUID, "'6F9619FF-8B86-D011-B42D-00C04FC964FF'", false, true, -11, -1, -1, PS_LITERAL_GUID,
             "6F9619FF-8B86-D011-B42D-00C04FC964FF"},
        };
        for (const Case& testCase : cases)
        {
            SCOPED_TRACE(testCase.m_text);
            const AEValueExprPtr holder(new AELiteral(testCase.m_kind, W(testCase.m_text), testCase.m_wide, testCase.m_unsigned));
            // A borrowed pointer into the node that holder keeps, so it must not be used past
            // holder's scope.
            const AELiteral* literal = holder->GetAsLiteral();
            EXPECT_EQ(testCase.m_sqlType, literal->GetSqlType());
            // The type is asked twice because the literal answers GetSqlType itself and the record
            // carries its own copy; the two must not drift apart.
            EXPECT_EQ(testCase.m_sqlType, literal->GetMetadata()->GetSqlType());
            EXPECT_EQ(testCase.m_kindAfter, literal->GetLiteralType());
            EXPECT_EQ(W(testCase.m_value), literal->GetLiteralValue());
            EXPECT_EQ(0, literal->GetCollatingCoercibility());
            // Compares against 0 rather than testing for non-zero, because 0 is a real
            // expectation: the timestamp ending in .000 must report precision 0.
            if (0 <= testCase.m_precision)
            {
                EXPECT_EQ(testCase.m_precision, literal->GetMetadata()->GetPrecision());
            }
            if (0 <= testCase.m_scale)
            {
                EXPECT_EQ(testCase.m_scale, literal->GetMetadata()->GetScale());
            }
        }
    }

    // Length is counted in a different unit per type: characters for wide text, UTF-8 bytes for
    // narrow text, and bytes rather than hex digits for binary.
    TEST_F(AELiteralTest, CharacterAndBinaryLengths)
    {
        const AEValueExprPtr wide(new AELiteral(PS_LITERAL_CHARSTR, W("'abc'"), true, true));
        EXPECT_EQ(3, wide->GetMetadata()->GetLength());
        // Written as a u"" literal because the text is not ASCII. The length is 2 + 1 + 2 = 5,
        // where counting characters would give 3.
        const AEValueExprPtr narrow(new AELiteral(PS_LITERAL_CHARSTR, kelvo_wstring(u"'\u00e9t\u00e9'"), false, true));
        EXPECT_EQ(5, narrow->GetMetadata()->GetLength());  // two characters of two bytes in UTF-8
        // Four hex digits after the prefix make two bytes.
        const AEValueExprPtr binary(new AELiteral(PS_LITERAL_HEXSTR, W("0x0A0B"), false, true));
        EXPECT_EQ(2, binary->GetMetadata()->GetLength());
    }

    // Each row must make the constructor throw. Where the row names a key the failure has to carry
    // exactly that key, so that a text refused for another reason does not pass.
    TEST_F(AELiteralTest, RefusesBadTexts)
    {
        struct Case
        {
            std::int32_t m_kind;
            std::string m_text;
            std::string m_key;  // empty: any failure of the typed-data parser
        };
        // Several rows lie just past a limit that other rows in these tests show as accepted.
        // 18446744073709551616 is 2^64, one more than the largest unsigned 64-bit value, which
        // LogStrings builds; -1.8E308 is slightly beyond the largest finite double, about
        // 1.798E308. 2023-02-30 has the form of a date but names no day. An interval kind is
        // refused here because intervals are built through AEIntervalLiteral.
        const std::vector<Case> cases = {
            {PS_LITERAL_DECIMAL, "1" + std::string(133, '0') + "1", "MaxPrecisionExceeded"},
            {PS_LITERAL_HEXSTR, "0x0A0", "OddNumberHexDigitsNotSupported"},
            // Beyond a DOUBLE's range, as the server refuses it.
            {PS_LITERAL_APPROXNUM, "1e400", "RangeOverflowError"},
            {PS_LITERAL_APPROXNUM, "-1.8E308", "RangeOverflowError"},
            {PS_LITERAL_DATE, "'2023-02-30'", ""},
            {PS_LITERAL_DATE, "'yesterday'", ""},
            {PS_LITERAL_CHARSTR, "", "InvalidArgument"},
            {PS_LITERAL_FORMATSTR, "'x'", "InvalidArgument"},
            {PS_LITERAL_INTERVAL_DAY, "'1'", "InvalidArgument"},
            {PS_LITERAL_USINT, "one", "InvalidArgument"},
            {PS_LITERAL_USINT, "18446744073709551616", "InvalidArgument"},
        };
        for (const Case& testCase : cases)
        {
            SCOPED_TRACE(testCase.m_text);
            const KelvoTest::Failure failure =
                CaptureFailure([&] { AEValueExprPtr holder(new AELiteral(testCase.m_kind, W(testCase.m_text), false, true)); });
            // Holds for rows without a key too: they leave open which failure is raised, but not
            // whether there is one.
            EXPECT_FALSE(failure.m_keyOrText.empty());
            if (!testCase.m_key.empty())
            {
                EXPECT_EQ(testCase.m_key, failure.m_keyOrText);
            }
        }
        // Looks at the parameters that travel with the failure, which the table does not cover.
        // The text has 1 + 133 + 1 = 135 digits and the second parameter reads 134, one fewer.
        const KelvoTest::Failure tooLong = CaptureFailure(
            [&] { AEValueExprPtr holder(new AELiteral(PS_LITERAL_DECIMAL, W("1" + std::string(133, '0') + "1"), false, true)); });
        // ASSERT rather than EXPECT, since the next line indexes the second parameter and must not
        // run if there are fewer.
        ASSERT_EQ(2U, tooLong.m_parameters.size());
        EXPECT_EQ("134", tooLong.m_parameters[1]);
        // The refused text is reported as written, with its 0x prefix, although an accepted
        // literal keeps its digits without it.
        EXPECT_EQ("0x0A0", CaptureFailure([] { AEValueExprPtr holder(new AELiteral(PS_LITERAL_HEXSTR, W("0x0A0"), false, true)); })
                             .m_parameters.at(0));
    }

    // A shape is what the record says about a type, not the value: 7 and 200 share one, as do 1.25
    // and 9.75. Sharing is shown by comparing addresses, agreement by comparing fields.
    TEST_F(AELiteralTest, TypingSetSharesOneRecordPerShapeEqualToTheLiteralsOwn)
    {
        struct Case
        {
            std::int32_t m_kind;
            std::u16string m_text;
            bool m_wide;
        };
        // Pairs of one shape: each pair shares a record; every record reads as the literal's own.
        const std::vector<std::pair<Case, Case>> pairs = {
            {{PS_LITERAL_USINT, u"7", false}, {PS_LITERAL_USINT, u"200", false}},
            {{PS_LITERAL_DECIMAL, u"1.25", false}, {PS_LITERAL_DECIMAL, u"9.75", false}},
            {{PS_LITERAL_CHARSTR, u"'ab'", true}, {PS_LITERAL_CHARSTR, u"'cd'", true}},
            {{PS_LITERAL_CHARSTR, u"'\u00e9'", false}, {PS_LITERAL_CHARSTR, u"'ab'", false}},  // two UTF-8 bytes each
            {{PS_LITERAL_HEXSTR, u"0x0A0B", false}, {PS_LITERAL_HEXSTR, u"0xFFFF", false}},
            {{PS_LITERAL_TIMESTAMP, u"'2024-01-02 10:11:12.12'", false}, {PS_LITERAL_TIMESTAMP, u"'2025-01-02 10:11:12.34'", false}},
        };
        // Builds with the unsigned flag set for both members of a pair, so the flag cannot be what
        // separates two shapes.
        const auto make = [](const Case& in_case) {
            return AEValueExprPtr(new AELiteral(in_case.m_kind, kelvo_wstring(in_case.m_text), in_case.m_wide, true));
        };
        // One set serves the whole loop. The addresses gathered in seen are compared in later
        // rounds, so the set has to outlive the loop and keep its records where they are while new
        // ones are added.
        AELiteralTypeRecords records;
        std::vector<const Kelvo::Support::SqlTypeMetadata*> seen;
        for (const auto& [first, second] : pairs)
        {
            SCOPED_TRACE(kelvo_wstring(first.m_text).GetAsUTF8());
            const AEValueExprPtr one = make(first);
            const AEValueExprPtr two = make(second);
            // Has to come before GetMetadata is called on this literal. After that call the set
            // would answer with the literal's own record, and the comparison with the second
            // literal would fail.
            const Kelvo::Support::SqlTypeMetadata& shared = records.Of(*one->GetAsLiteral());
            EXPECT_EQ(&shared, &records.Of(*two->GetAsLiteral()));
            // Every shape met so far must have a record different from this one; otherwise two
            // unlike types would read the same record.
            for (const Kelvo::Support::SqlTypeMetadata* other : seen)
            {
                EXPECT_NE(other, &shared);
            }
            seen.push_back(&shared);
            // The set's record and the one the literal makes of its own agree.
            const Kelvo::Support::SqlTypeMetadata& own = *one->GetMetadata();
            // GetMetadata has just made a record for the literal, and it must be a separate object
            // even though a shared one with the same contents exists.
            EXPECT_NE(&own, &shared);
            EXPECT_EQ(own.GetSqlType(), shared.GetSqlType());
            EXPECT_EQ(own.GetLength(), shared.GetLength());
            EXPECT_EQ(own.GetPrecision(), shared.GetPrecision());
            EXPECT_EQ(own.GetScale(), shared.GetScale());
            EXPECT_EQ(own.IsUnsigned(), shared.IsUnsigned());
            EXPECT_EQ(own.GetEncoding(), shared.GetEncoding());
            // A literal with a record of its own is answered with it.
            EXPECT_EQ(&own, &records.Of(*one->GetAsLiteral()));
        }
        // Another length is another shape.
        const AEValueExprPtr longer(new AELiteral(PS_LITERAL_CHARSTR, W("'abc'"), true, true));
        // Same kind and same width as the longer text, so length alone, 2 against 3, has to tell
        // the two shapes apart.
        const AEValueExprPtr shorter(new AELiteral(PS_LITERAL_CHARSTR, W("'ab'"), true, true));
        EXPECT_NE(&records.Of(*longer->GetAsLiteral()), &records.Of(*shorter->GetAsLiteral()));
        EXPECT_EQ(3, records.Of(*longer->GetAsLiteral()).GetLength());
    }

    // ReadTypeRecord needs no set from the caller. For numbers and times two literals of one shape
    // get the same record back; for character and binary texts each literal makes and keeps its
    // own.
    TEST_F(AELiteralTest, ReadRecordIsSharedPerShapeForNumbersAndTimesAndOwnForTexts)
    {
        struct Case
        {
            std::int32_t m_kind;
            std::u16string m_first;
            std::u16string m_second;
            // Whether the two texts are expected to read one record. It also decides, further
            // down, whether GetMetadata returns a different record from the one read.
            bool m_shared;
        };
        const std::vector<Case> cases = {
            {PS_LITERAL_USINT, u"7", u"200", true},
            {PS_LITERAL_DECIMAL, u"1.25", u"9.75", true},
            {PS_LITERAL_APPROXNUM, u"1E3", u"2E3", true},
            {PS_LITERAL_TIMESTAMP, u"'2024-01-02 10:11:12.12'", u"'2025-01-02 10:11:12.34'", true},
            {PS_LITERAL_CHARSTR, u"'ab'", u"'cd'", false},
            {PS_LITERAL_HEXSTR, u"0x0A0B", u"0xFFFF", false},
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(kelvo_wstring(c.m_first).GetAsUTF8());
            const AEValueExprPtr one(new AELiteral(c.m_kind, kelvo_wstring(c.m_first), false, true));
            const AEValueExprPtr two(new AELiteral(c.m_kind, kelvo_wstring(c.m_second), false, true));
            // Read before GetMetadata is called, while the literal still has no record of its own;
            // otherwise no row could show sharing.
            const Kelvo::Support::SqlTypeMetadata& read = one->GetAsLiteral()->ReadTypeRecord();
            // Compares two truth values: the expected one and whether both addresses are equal. A
            // row with false therefore fails if texts start to share.
            EXPECT_EQ(c.m_shared, &read == &two->GetAsLiteral()->ReadTypeRecord());
            // Read or made, the record agrees with the one the literal makes of its own.
            const Kelvo::Support::SqlTypeMetadata& own = *one->GetMetadata();
            // For a shared shape GetMetadata makes a fresh record, so the addresses differ. For a
            // text the earlier read already gave the literal its own record, and GetMetadata
            // returns that same one.
            EXPECT_EQ(c.m_shared, &own != &read);
            EXPECT_EQ(own.GetSqlType(), read.GetSqlType());
            EXPECT_EQ(own.GetLength(), read.GetLength());
            EXPECT_EQ(own.GetPrecision(), read.GetPrecision());
            EXPECT_EQ(own.GetScale(), read.GetScale());
            EXPECT_EQ(own.IsUnsigned(), read.IsUnsigned());
            // Once the literal holds its own record, that is the one read.
            EXPECT_EQ(&own, &one->GetAsLiteral()->ReadTypeRecord());
        }
        // A retyped literal is read as its new type, and a scale outside the kept shapes gets
        // a record of its own.
        const AEValueExprPtr retyped(new AELiteral(PS_LITERAL_USINT, W("5"), false, true));
        // One literal is retyped step by step, so a record read earlier must not be answered again
        // after the type has changed.
        AELiteral& literal = *retyped->GetAsLiteral();
        EXPECT_EQ(SQL_INTEGER, literal.ReadTypeRecord().GetSqlType());
        literal.UpdateSqlType(SQL_DOUBLE);
        EXPECT_EQ(SQL_DOUBLE, literal.ReadTypeRecord().GetSqlType());
        literal.UpdateSqlType(SQL_DECIMAL, 300, 300);
        EXPECT_EQ(literal.GetMetadata(), &literal.ReadTypeRecord());
        // Decimals are one shape per precision and scale, their own digits.
        const AEValueExprPtr small(new AELiteral(PS_LITERAL_DECIMAL, W("1.5"), false, true));
        const AEValueExprPtr same(new AELiteral(PS_LITERAL_DECIMAL, W("7.5"), false, true));
        const AEValueExprPtr wider(new AELiteral(PS_LITERAL_DECIMAL, W("1234.5"), false, true));
        const AEValueExprPtr finer(new AELiteral(PS_LITERAL_DECIMAL, W("1.25"), false, true));
        EXPECT_EQ(&small->GetAsLiteral()->ReadTypeRecord(), &same->GetAsLiteral()->ReadTypeRecord());
        EXPECT_NE(&small->GetAsLiteral()->ReadTypeRecord(), &wider->GetAsLiteral()->ReadTypeRecord());
        EXPECT_NE(&small->GetAsLiteral()->ReadTypeRecord(), &finer->GetAsLiteral()->ReadTypeRecord());
        EXPECT_EQ(5, wider->GetAsLiteral()->ReadTypeRecord().GetPrecision());
        EXPECT_EQ(2, finer->GetAsLiteral()->ReadTypeRecord().GetScale());
    }

    // A literal's own record of a type its literals share one of is a copy of the shared one:
    // it must say what the shared one says, and writing to it must reach neither the shared
    // record nor another literal's.
    TEST_F(AELiteralTest, OwnRecordOfASharedTypeIsAWritableCopy)
    {
        // The first text goes to one literal and the second to two of them, so that one of the
        // pair can be written to while the other shows whether the write leaked.
        struct Case
        {
            std::int32_t m_kind;
            std::u16string m_first;
            std::u16string m_second;
            bool m_unsigned;
            std::int16_t m_retype;  // 0: kept as typed
        };
        const std::vector<Case> cases = {
            {PS_LITERAL_USINT, u"1", u"42", true, 0},
            {PS_LITERAL_USINT, u"-7", u"100", false, 0},
            {PS_LITERAL_USINT, u"70000", u"123456", true, 0},
            {PS_LITERAL_USINT, u"3", u"4", true, SQL_DOUBLE},
            {PS_LITERAL_DATE, u"'2024-02-29'", u"'1999-12-31'", true, 0},
            {PS_LITERAL_TIME, u"'10:11:12'", u"'23:59:59'", true, 0},
            {PS_LITERAL_GUID, u"'6F9619FF-8B86-D011-B42D-00C04FC964FF'", u"'00000000-0000-0000-0000-000000000001'", true, 0},
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(kelvo_wstring(c.m_first).GetAsUTF8());
            const AEValueExprPtr one(new AELiteral(c.m_kind, kelvo_wstring(c.m_first), false, c.m_unsigned));
            const AEValueExprPtr two(new AELiteral(c.m_kind, kelvo_wstring(c.m_second), false, c.m_unsigned));
            const AEValueExprPtr three(new AELiteral(c.m_kind, kelvo_wstring(c.m_second), false, c.m_unsigned));
            // The three literals are retyped alike before a record is asked for; otherwise their
            // records would describe different types and the comparison below would mean nothing.
            if (0 != c.m_retype)
            {
                one->GetAsLiteral()->UpdateSqlType(c.m_retype);
                two->GetAsLiteral()->UpdateSqlType(c.m_retype);
                three->GetAsLiteral()->UpdateSqlType(c.m_retype);
            }
            // The first asks before any record of the type is shared, the second after.
            Kelvo::Support::SqlTypeMetadata* const first = one->GetMetadata();
            // Taken from the third literal, which has not been asked for its own record yet, so
            // this is the record its type shares.
            const Kelvo::Support::SqlTypeMetadata& shared = three->GetAsLiteral()->ReadTypeRecord();
            Kelvo::Support::SqlTypeMetadata* const second = two->GetMetadata();
            // Stops the test when both are the same object, because the writes below would then
            // change the record they are checked against.
            ASSERT_NE(first, second);
            EXPECT_NE(first, &shared);
            EXPECT_NE(second, &shared);
            // Both copies are checked in full, including sizes such as GetColumnSize and
            // GetDisplaySize, so the copy made before the shared record was read and the one made
            // after it must say the same.
            for (const Kelvo::Support::SqlTypeMetadata* record : {first, second})
            {
                EXPECT_EQ(shared.GetSqlType(), record->GetSqlType());
                EXPECT_EQ(shared.GetLength(), record->GetLength());
                EXPECT_EQ(shared.GetPrecision(), record->GetPrecision());
                EXPECT_EQ(shared.GetScale(), record->GetScale());
                EXPECT_EQ(shared.IsUnsigned(), record->IsUnsigned());
                EXPECT_EQ(shared.GetColumnSize(), record->GetColumnSize());
                EXPECT_EQ(shared.GetDisplaySize(), record->GetDisplaySize());
                EXPECT_EQ(shared.GetOctetLength(), record->GetOctetLength());
                EXPECT_EQ(shared.IsIntervalType(), record->IsIntervalType());
            }
            // Copied by value before the writes. Comparing with the shared record's getter
            // afterwards would hide a leak, since both sides would have changed together.
            const std::int16_t precision = shared.GetPrecision();
            const std::int64_t length = shared.GetLength();
            // The added 3 and 5 guarantee values different from the saved ones. The cast is needed
            // because adding an int to an int16_t yields an int.
            second->SetPrecision(static_cast<std::int16_t>(precision + 3));
            second->SetLength(length + 5);
            EXPECT_EQ(precision, shared.GetPrecision());
            EXPECT_EQ(length, shared.GetLength());
            EXPECT_EQ(precision, first->GetPrecision());
            // The third literal is asked for its own record here for the first time, after the
            // write, so its copy shows whether the shared source was still untouched at that
            // point.
            EXPECT_EQ(precision, three->GetMetadata()->GetPrecision());
            EXPECT_EQ(length, three->GetMetadata()->GetLength());
            // The literal keeps the record written to.
            EXPECT_EQ(second, two->GetMetadata());
            EXPECT_EQ(static_cast<std::int16_t>(precision + 3), two->GetMetadata()->GetPrecision());
        }
    }

    // Covers construction from a moved string, where the text may be taken over instead of copied.
    // The moved-from strings are not read again.
    TEST_F(AELiteralTest, TakenTextIsKeptAndQuotedTextStripped)
    {
        kelvo_wstring number = W("123");
        const AEValueExprPtr taken(new AELiteral(PS_LITERAL_USINT, std::move(number), false, true));
        EXPECT_EQ(W("123"), taken->GetAsLiteral()->GetLiteralValue());
        // The outer quotes go and the doubled quote inside stays doubled, so it''s is kept with
        // five characters and the length is 5, not 4.
        kelvo_wstring quoted = W("'it''s'");
        const AEValueExprPtr text(new AELiteral(PS_LITERAL_CHARSTR, std::move(quoted), false, true));
        EXPECT_EQ(W("it''s"), text->GetAsLiteral()->GetLiteralValue());
        EXPECT_EQ(5, text->GetMetadata()->GetLength());
        kelvo_wstring empty = W("");
        // The string is captured by reference so that the lambda can move from it. No holder is
        // needed, since the constructor is expected to throw.
        EXPECT_TRUE(CaptureFailure([&] { AELiteral(PS_LITERAL_USINT, std::move(empty), false, true); }).m_thrown);
    }

    // A short ASCII text is kept in the node, a longer or non-ASCII one as a string: both
    // read back, copy, compare and type the same.
    TEST_F(AELiteralTest, TextsOfEveryLengthReadBackAlikeInEachForm)
    {
        struct Case
        {
            std::int32_t m_kind;
            std::u16string m_written;
            std::u16string m_kept;
            // 0 means that the length is not checked for the row; in the other rows it counts
            // UTF-8 bytes.
            std::int32_t m_length;
        };
        const std::vector<Case> cases = {
            {PS_LITERAL_USINT, u"7", u"7", 0},
            {PS_LITERAL_USINT, u"12345678", u"12345678", 0},
            {PS_LITERAL_USINT, u"123456789", u"123456789", 0},
            {PS_LITERAL_DECIMAL, u"1234567.8", u"1234567.8", 0},
            {PS_LITERAL_CHARSTR, u"'abcdefgh'", u"abcdefgh", 8},
            {PS_LITERAL_CHARSTR, u"'abcdefghi'", u"abcdefghi", 9},
            {PS_LITERAL_CHARSTR, u"'\u00e9t\u00e9'", u"\u00e9t\u00e9", 5},  // UTF-8 bytes
            {PS_LITERAL_CHARSTR, u"'a\u007fb'", u"a\u007fb", 3},
            {PS_LITERAL_CHARSTR, u"' '", u" ", 1},
            {PS_LITERAL_HEXSTR, u"0x0A0B0C", u"0A0B0C", 0},
        };
        for (const Case& testCase : cases)
        {
            SCOPED_TRACE(kelvo_wstring(testCase.m_written.c_str()).GetAsUTF8());
            const AEValueExprPtr literal(new AELiteral(testCase.m_kind, kelvo_wstring(testCase.m_written.c_str()), false, true));
            const kelvo_wstring kept(testCase.m_kept.c_str());
            EXPECT_EQ(kept, literal->GetAsLiteral()->GetLiteralValue());
            // The clone is a node of its own with its own holder. It must give back the same text
            // and type whichever form the source keeps its text in.
            const AEValueExprPtr copy(literal->Clone()->GetAsValueExpr());
            EXPECT_EQ(kept, copy->GetAsLiteral()->GetLiteralValue());
            EXPECT_TRUE(literal->IsEqual(copy.Get()));
            EXPECT_EQ(literal->GetMetadata()->GetSqlType(), copy->GetMetadata()->GetSqlType());
            if (0 != testCase.m_length)
            {
                EXPECT_EQ(testCase.m_length, literal->GetMetadata()->GetLength());
            }
        }
        // One text is the beginning of the other, so a comparison that stopped at the shorter
        // length would call them equal. It is made both ways, since either side may be the one
        // whose text is kept differently.
        const AEValueExprPtr shorter(new AELiteral(PS_LITERAL_CHARSTR, W("'abcdefgh'"), false, true));
        const AEValueExprPtr longer(new AELiteral(PS_LITERAL_CHARSTR, W("'abcdefghi'"), false, true));
        EXPECT_FALSE(shorter->IsEqual(longer.Get()));
        EXPECT_FALSE(longer->IsEqual(shorter.Get()));
    }

    // A literal made from the lexer's UTF-8 text is the literal made from the same text as a
    // string, whether its digits are typed in place or the text goes the string's way.
    TEST_F(AELiteralTest, ALiteralFromUtf8TextIsTheLiteralFromTheString)
    {
        // The integers lie around powers of two: 127 and 128, 255 and 256, then 32768, 65536 and
        // 2^63, which is one more than a signed 64-bit value can hold. The last two rows are not
        // plain digits.
        const std::vector<std::pair<std::int32_t, std::string>> cases = {
            {PS_LITERAL_USINT, "0"}, {PS_LITERAL_USINT, "127"}, {PS_LITERAL_USINT, "128"}, {PS_LITERAL_USINT, "255"},
            {PS_LITERAL_USINT, "256"}, {PS_LITERAL_USINT, "32768"}, {PS_LITERAL_USINT, "65536"},
            {PS_LITERAL_USINT, "12345678"}, {PS_LITERAL_USINT, "9223372036854775808"}, {PS_LITERAL_DECIMAL, "1.5"},
            {PS_LITERAL_CHARSTR, "'ab'"}, {PS_LITERAL_HEXSTR, "0x0A"},
        };
        for (const auto& [kind, text] : cases)
        {
            // Both flags are tried for each text, because the type chosen for a number may depend
            // on the flag and both constructors must choose alike.
            for (const bool isUnsigned : {true, false})
            {
                SCOPED_TRACE(text + (isUnsigned ? " unsigned" : " signed"));
                // The explicit string_view selects the constructor for UTF-8 text; the next line
                // reaches the string constructor with the same bytes converted.
                const AEValueExprPtr fromText(new AELiteral(kind, std::string_view(text), false, isUnsigned));
                const AEValueExprPtr fromString(new AELiteral(kind, kelvo_wstring::CreateFromUTF8(text), false, isUnsigned));
                EXPECT_EQ(fromString->GetAsLiteral()->GetLiteralValue(), fromText->GetAsLiteral()->GetLiteralValue());
                EXPECT_EQ(fromString->GetAsLiteral()->GetSqlType(), fromText->GetAsLiteral()->GetSqlType());
                EXPECT_EQ(fromString->GetAsLiteral()->GetLiteralType(), fromText->GetAsLiteral()->GetLiteralType());
                EXPECT_EQ(fromString->GetMetadata()->GetPrecision(), fromText->GetMetadata()->GetPrecision());
                EXPECT_EQ(fromString->GetMetadata()->GetLength(), fromText->GetMetadata()->GetLength());
                EXPECT_TRUE(fromString->IsEqual(fromText.Get()));
            }
        }
        // Digits followed by a letter and an empty text must be refused on this path as well, not
        // typed from the digits read so far.
        EXPECT_TRUE(CaptureFailure([] { AELiteral(PS_LITERAL_USINT, std::string_view("1x"), false, true); }).m_thrown);
        EXPECT_TRUE(CaptureFailure([] { AELiteral(PS_LITERAL_USINT, std::string_view(""), false, true); }).m_thrown);
    }

    // Texts at the edges of the in-place road (the short text's length, one past it, a byte
    // that is not ASCII after digits, a NUL byte, the bytes next to the digits) end as the
    // string's text ends: the same literal, or the same refusal.
    TEST_F(AELiteralTest, ALiteralFromUtf8TextAtTheInPlaceRoadsEdgesIsTheLiteralFromTheString)
    {
        // The limit is taken from the size of the string class, so the rows follow it if that size
        // changes.
        const std::size_t shortSize = sizeof(kelvo_wstring);
        // The first two rows have shortSize and shortSize + 1 characters, zeros ending in a 7. The
        // NUL row gives its length, 3, since the text would otherwise end after the 1, and splits
        // the literal so that the 2 is not read as part of the octal escape. In ASCII, / comes
        // right before 0 and : right after 9, so a digit check that is off by one would accept
        // them.
        const std::vector<std::string> texts = {
            std::string(shortSize - 1, '0') + "7", std::string(shortSize, '0') + "7", "12\xC3\xA9", std::string("1\0" "2", 3),
            "-5", "' 1'", "1/", "9:", "/9", ":1",
        };
        for (const std::string& text : texts)
        {
            // PrintToString escapes bytes such as NUL, which would garble the trace if they were
            // put in directly.
            SCOPED_TRACE(testing::PrintToString(text));
            // Declared outside the lambdas so that the literals outlive the capture and can be
            // compared afterwards.
            AEValueExprPtr fromText;
            AEValueExprPtr fromString;
            const KelvoTest::Failure textFailure =
                CaptureFailure([&] { fromText = AEValueExprPtr(new AELiteral(PS_LITERAL_USINT, std::string_view(text), false, true)); });
            // CreateFromUTF8 is used and not W, which would cut the text with the NUL byte down to
            // its first digit.
            const KelvoTest::Failure stringFailure = CaptureFailure(
                [&] { fromString = AEValueExprPtr(new AELiteral(PS_LITERAL_USINT, kelvo_wstring::CreateFromUTF8(text), false, true)); });
            // Must stop the test on a mismatch: with one side refused and the other built, the
            // code below would go through an empty pointer.
            ASSERT_EQ(stringFailure.m_thrown, textFailure.m_thrown);
            if (stringFailure.m_thrown)
            {
                EXPECT_EQ(stringFailure.m_keyOrText, textFailure.m_keyOrText);
                // Both sides were refused, so there are no literals to compare in this round.
                continue;
            }
            EXPECT_EQ(fromString->GetAsLiteral()->GetLiteralValue(), fromText->GetAsLiteral()->GetLiteralValue());
            EXPECT_EQ(fromString->GetAsLiteral()->GetSqlType(), fromText->GetAsLiteral()->GetSqlType());
            EXPECT_EQ(fromString->GetMetadata()->GetLength(), fromText->GetMetadata()->GetLength());
            EXPECT_TRUE(fromString->IsEqual(fromText.Get()));
            std::string shortText;
            // Both calls append to the same string; what is compared is the value they return, so
            // the two literals must agree on how they answer.
            EXPECT_EQ(fromString->GetAsLiteral()->AppendShortText(shortText), fromText->GetAsLiteral()->AppendShortText(shortText));
        }
    }

    // The steps run on one literal in sequence, each starting from the type and kind that the
    // previous one left. The written text stays while the kind follows the new type.
    TEST_F(AELiteralTest, UpdateSqlTypeRetypesAndRekinds)
    {
        const AEValueExprPtr holder(new AELiteral(PS_LITERAL_CHARSTR, W("'12.50'"), false, true));
        AELiteral* literal = holder->GetAsLiteral();
        literal->UpdateSqlType(1);  // its own type: nothing changes
        EXPECT_EQ(PS_LITERAL_CHARSTR, literal->GetLiteralType());
        literal->UpdateSqlType(3);
        EXPECT_EQ(3, literal->GetSqlType());
        EXPECT_EQ(PS_LITERAL_DECIMAL, literal->GetLiteralType());
        // Taken from the digits of 12.50: four in all and two after the point. The final zero
        // counts here.
        EXPECT_EQ(4, literal->GetMetadata()->GetPrecision());
        EXPECT_EQ(2, literal->GetMetadata()->GetScale());
        literal->UpdateSqlType(8);
        EXPECT_EQ(PS_LITERAL_APPROXNUM, literal->GetLiteralType());
        literal->UpdateSqlType(4);
        EXPECT_EQ(PS_LITERAL_USINT, literal->GetLiteralType());
        literal->UpdateSqlType(12);
        EXPECT_EQ(PS_LITERAL_CHARSTR, literal->GetLiteralType());
        // Five characters again, so the text 12.50 has come through the decimal, approximate and
        // integer types unshortened.
        EXPECT_EQ(5, literal->GetMetadata()->GetLength());

        const AEValueExprPtr stamp(new AELiteral(PS_LITERAL_CHARSTR, W("'2024-01-02 10:11:12.12'"), false, true));
        stamp->GetAsLiteral()->UpdateSqlType(93);
        EXPECT_EQ(PS_LITERAL_TIMESTAMP, stamp->GetAsLiteral()->GetLiteralType());
        // The precision comes from the two fraction digits in the text, although the literal was
        // built as a plain character literal.
        EXPECT_EQ(2, stamp->GetMetadata()->GetPrecision());
    }

    // Equality goes by the kept text, not by the value: 1.50 and 1.5 are unequal decimals. Letter
    // case is ignored for GUIDs, hex digits and exponents, but not for character texts.
    TEST_F(AELiteralTest, EqualityPerKind)
    {
        struct Case
        {
            std::int32_t m_kind;
            std::string m_left;
            std::string m_right;
            bool m_equal;
        };
        const std::vector<Case> cases = {
            {PS_LITERAL_CHARSTR, "'A'", "'a'", false},
            {PS_LITERAL_CHARSTR, "'A'", "'A'", true},
            {PS_LITERAL_GUID, "'6F9619FF-8B86-D011-B42D-00C04FC964FF'", "'6f9619ff-8b86-d011-b42d-00c04fc964ff'", true},
            {PS_LITERAL_HEXSTR, "0x0A", "0x0a", true},
            // An approximate number compares by its text whatever the case of its exponent;
            // a keyword becomes a character literal and compares exactly.
            {PS_LITERAL_APPROXNUM, "1E2", "1e2", true},
            {PS_LITERAL_DECIMAL, "1.50", "1.5", false},
            {PS_LITERAL_USINT, "7", "7", true},
            {PS_LITERAL_KEYWORD, "INTEGER", "INTEGER", true},
            {PS_LITERAL_DATE, "'2024-01-02'", "'2024-01-02'", true},
        };
        for (const Case& testCase : cases)
        {
            SCOPED_TRACE(testCase.m_left + " " + testCase.m_right);
            const AEValueExprPtr left(new AELiteral(testCase.m_kind, W(testCase.m_left), false, true));
            const AEValueExprPtr right(new AELiteral(testCase.m_kind, W(testCase.m_right), false, true));
            EXPECT_EQ(testCase.m_equal, left->IsEqual(right.Get()));
        }
        // Both keep the text 7, so it is the kind that must make them unequal.
        const AEValueExprPtr number(new AELiteral(PS_LITERAL_USINT, W("7"), false, true));
        const AEValueExprPtr text(new AELiteral(PS_LITERAL_CHARSTR, W("'7'"), false, true));
        EXPECT_FALSE(number->IsEqual(text.Get()));
    }

    TEST_F(AELiteralTest, LogStrings)
    {
        // Only digits beyond the signed BIGINT keep an unsigned type.
        const AEValueExprPtr usint(new AELiteral(PS_LITERAL_USINT, W("18446744073709551615"), false, true));
        EXPECT_EQ(W("AELiteral: 18446744073709551615; Unsigned Integer Literal"), usint->GetLogString());
        // Built with the unsigned flag off, whereas the literal above has it on and a value too
        // large for a signed 64-bit integer.
        const AEValueExprPtr sint(new AELiteral(PS_LITERAL_USINT, W("7"), false, false));
        EXPECT_EQ(W("AELiteral: 7; Signed Integer Literal"), sint->GetLogString());
        const AEValueExprPtr interval(new AEIntervalLiteral(PS_LITERAL_INTERVAL_YEAR_TO_MONTH, W("1-2"), 2, 0));
        EXPECT_EQ(W("AEIntervalLiteral: 1-2; Year-Month Interval"), interval->GetLogString());
    }

    // The kind alone decides the interval type: every row uses the same text, precision and scale
    // arguments.
    TEST_F(AELiteralTest, IntervalsTypeFromKind)
    {
        // Pairs of kind and expected SQL type. The kinds run from 11 to 23 without a gap, but the
        // types do not follow in the same order, so one cannot be computed from the other by
        // adding a constant.
        const std::vector<std::pair<std::int32_t, std::int16_t>> cases = {
            {11, 101}, {12, 107}, {13, 102}, {14, 103}, {15, 108}, {16, 109}, {17, 110},
            {18, 104}, {19, 111}, {20, 112}, {21, 105}, {22, 113}, {23, 106}};
        for (const auto& [kind, sqlType] : cases)
        {
            const AEValueExprPtr interval(new AEIntervalLiteral(kind, W("5"), 4, 3));
            EXPECT_EQ(sqlType, interval->GetMetadata()->GetSqlType()) << kind;
            EXPECT_EQ(4, interval->GetMetadata()->GetIntervalPrecision()) << kind;
        }
        // The first two differ only in the precision argument, 2 against 3, and still compare
        // equal; the third has the same text but another kind and does not.
        const AEValueExprPtr day(new AEIntervalLiteral(14, W("5"), 2, 0));
        const AEValueExprPtr sameDay(new AEIntervalLiteral(14, W("5"), 3, 0));
        const AEValueExprPtr hour(new AEIntervalLiteral(18, W("5"), 2, 0));
        EXPECT_TRUE(day->IsEqual(sameDay.Get()));
        EXPECT_FALSE(day->IsEqual(hour.Get()));
        // The neighbours just below and just above the accepted range 11 to 23.
        for (std::int32_t kind : {10, 24})
        {
            EXPECT_EQ("InvalidArgument",
                      CaptureFailure([&] { AEValueExprPtr bad(new AEIntervalLiteral(kind, W("5"), 2, 0)); }).m_keyOrText);
        }
        EXPECT_EQ("InvalidArgument",
                  CaptureFailure([&] { AEValueExprPtr bad(new AEIntervalLiteral(14, W(""), 2, 0)); }).m_keyOrText);
    }

    // IsIntervalValue must give the record's answer without making a record as a side effect.
    // Since that side effect cannot be seen directly, it is detected by whether the literal still
    // reads the shared record.
    TEST_F(AELiteralTest, IntervalQuestionAnswersAsTheRecordAndMakesNone)
    {
        struct Case
        {
            std::int32_t m_kind;
            std::u16string m_text;
            std::int16_t m_retype;  // 0: kept as typed
        };
        const std::vector<Case> cases = {
            {PS_LITERAL_USINT, u"1", 0},          {PS_LITERAL_USINT, u"7", SQL_DOUBLE},
            {PS_LITERAL_APPROXNUM, u"2.25", 0},  {PS_LITERAL_DECIMAL, u"12.50", 0},
            {PS_LITERAL_CHARSTR, u"'abc'", 0},    {PS_LITERAL_DATE, u"'2024-02-29'", 0},
            {PS_LITERAL_TIME, u"'10:11:12'", 0},  {PS_LITERAL_TIMESTAMP, u"'2024-02-29 10:11:12.125'", 0},
            {PS_LITERAL_HEXSTR, u"0x0A0B", 0},
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(kelvo_wstring(c.m_text).GetAsUTF8());
            // Four equal literals with separate roles: this one is asked the question, the next
            // two are left alone for comparison, and the last supplies the expected answer from
            // its record, so that getting it does not disturb the others.
            const AEValueExprPtr asked(new AELiteral(c.m_kind, kelvo_wstring(c.m_text), false, true));
            const AEValueExprPtr other(new AELiteral(c.m_kind, kelvo_wstring(c.m_text), false, true));
            const AEValueExprPtr third(new AELiteral(c.m_kind, kelvo_wstring(c.m_text), false, true));
            const AEValueExprPtr recorded(new AELiteral(c.m_kind, kelvo_wstring(c.m_text), false, true));
            if (0 != c.m_retype)
            {
                // The loop runs over addresses, so it retypes the literals through the holders
                // themselves and makes no copies of them.
                for (const AEValueExprPtr* literal : {&asked, &other, &third, &recorded})
                {
                    (*literal)->GetAsLiteral()->UpdateSqlType(c.m_retype);
                }
            }
            const bool expected = recorded->GetMetadata()->IsIntervalType();
            // The rename wraps the literal under test, so asking the alias has to pass the
            // question on, again without making a record.
            const AEValueExprPtr alias(new AERename(asked, W("EXPR_1")));
            EXPECT_EQ(expected, alias->IsIntervalValue());
            EXPECT_EQ(expected, asked->IsIntervalValue());
            // Asking made no record of the literal's own: where two literals never asked read
            // one shared record, the one asked reads it too (a text's literal has its own).
            const bool shared = (&other->GetAsLiteral()->ReadTypeRecord() == &third->GetAsLiteral()->ReadTypeRecord());
            // For a shared type both sides are true. For a text the two untouched literals already
            // differ, so both sides are false and the row still holds.
            EXPECT_EQ(shared, &asked->GetAsLiteral()->ReadTypeRecord() == &other->GetAsLiteral()->ReadTypeRecord());
            // From here on the literal does have its own record, and the alias is asked once more
            // to show that the answer is the same with it as without it.
            EXPECT_EQ(expected, asked->GetMetadata()->IsIntervalType());
            EXPECT_EQ(expected, alias->IsIntervalValue());
        }
        // The rows above are built as plain literals; these interval nodes supply the cases where
        // the answer must be true, both directly and through a rename.
        for (std::int32_t kind : {PS_LITERAL_INTERVAL_YEAR, PS_LITERAL_INTERVAL_DAY_TO_SECOND, PS_LITERAL_INTERVAL_SECOND})
        {
            const AEValueExprPtr interval(new AEIntervalLiteral(kind, W("5"), 4, 3));
            const AEValueExprPtr alias(new AERename(interval, W("EXPR_1")));
            EXPECT_TRUE(interval->IsIntervalValue()) << kind;
            EXPECT_TRUE(alias->IsIntervalValue()) << kind;
        }
    }
}
