/*
 * Exercises the value nodes of the executor's expression tree: literals, conversions, arithmetic,
 * lists and column references, with the date helpers and the tree's debug log beside them. Most
 * tests follow one path: build type metadata, build a node, give RetrieveData a request whose
 * holder has the result type, then look at the holder's bytes and NULL flag. Nodes and requests
 * take the metadata as plain pointers, so its owner is a local declared before them. Long values
 * come in pieces, chosen by the request's offset and maximum size, and the returned bool says
 * whether more follows.
 */
#include <sqlext.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../ETreeTestSupport.h"
#include "SQLEngine/Common/ETDataRequest.h"
#include "SQLEngine/Common/SEInvalidArgumentException.h"
#include "SQLEngine/Common/SEInvalidOperationException.h"
#include "SQLEngine/Common/SESqlErrorException.h"
#include "SQLEngine/Executor/ETree/Value/ETBinaryArithmeticExpr.h"
#include "SQLEngine/Executor/ETree/Value/ETConvert.h"
#include "SQLEngine/Executor/ETree/Value/ETLiteral.h"
#include "SQLEngine/Executor/ETree/Value/ETScalarUtils.h"
#include "SQLEngine/Executor/ETree/Value/ETUnaryArithmeticExpr.h"
#include "SQLEngine/Executor/ETree/Value/ETValueList.h"
#include "Support/TypedDataWrapper/SqlConverterFactory.h"
#include "Support/TypedDataWrapper/SqlDataFactory.h"
#include "Support/TypedDataWrapper/TDWDate.h"
#include "Support/TypedDataWrapper/TDWSingleFieldInterval.h"
#include "Support/TypedDataWrapper/TDWTime.h"

namespace Kelvo::SQLEngine
{
    namespace
    {
        using ETTesting::Int;
        using ETTesting::IntOf;
        using ETTesting::Metadata;
        using ETTesting::OptionalInt;
        using Support::SharedPtr;

        // Takes the length from the holder, so zero bytes inside the value are kept. The NULL flag
        // is not looked at; callers check it themselves.
        std::string BytesOf(const ETDataRequest& in_request)
        {
            const Support::SqlData* data = in_request.GetSqlData();
            return std::string(static_cast<const char*>(data->GetBuffer()), data->GetLength());
        }

        /// Reads a whole value in pieces of in_pieceSize bytes; checks that every piece but the
        /// last answers "more".
        std::string ReadInPieces(
            const std::function<bool(ETDataRequest&)>& in_retrieve,
            ETDataRequest& io_request,
            std::int64_t in_pieceSize,
            std::size_t* out_pieces = nullptr)
        {
            // The request is changed for good: it keeps this piece size and the last offset. Both
            // are set again on the next call, so one request can serve several reads.
            std::string whole;
            io_request.SetMaxSize(in_pieceSize);
            std::size_t pieces = 0;
            // There is no upper bound here: the loop ends when in_retrieve answers false. Offsets
            // count bytes, so 21 bytes in pieces of 7 are read at 0, 7 and 14.
            for (std::int64_t offset = 0;; offset += in_pieceSize)
            {
                io_request.SetOffset(offset);
                const bool more = in_retrieve(io_request);
                ++pieces;
                const std::string piece = BytesOf(io_request);
                whole += piece;
                if (!more)
                {
                    // The last piece may be short or exactly full; a longer one would mean that
                    // the maximum size was ignored.
                    EXPECT_LE(piece.size(), static_cast<std::size_t>(in_pieceSize));
                    break;
                }
                // A short piece with more to come would leave a gap, because the offset advances
                // by the full piece size. EXPECT is used since the ASSERT macros need a function
                // returning void.
                EXPECT_EQ(static_cast<std::size_t>(in_pieceSize), piece.size());
            }
            if (nullptr != out_pieces)
            {
                *out_pieces = pieces;
            }
            return whole;
        }

        TEST(SatisfyWith, ServesNarrowAndWideValuesInPieces)
        {
            // The length is an exact multiple of the piece size, so the third piece must itself
            // answer "no more" and not leave an empty fourth one to be fetched.
            const std::string narrow = "abcdefghijklmnopqrstu"; // 21 bytes: three full pieces
            // Seven bytes are three and a half UTF-16 units, so the cuts fall inside a character.
            // The pieces are plain byte ranges and fit together only when joined in order.
            std::u16string wide = u"ABCDEFGHIJ";                 // 20 bytes: 7, 7, 6
            struct Case
            {
                std::int16_t m_sqlType;
                const void* m_bytes;
                std::uint32_t m_length;
                std::size_t m_pieces;
            };
            // The lengths are in bytes, also for the wide text: ten units are 20.
            const Case cases[] = {
                {SQL_VARCHAR, narrow.data(), 21, 3},
                {SQL_WVARCHAR, wide.data(), 20, 3},
                {SQL_VARBINARY, narrow.data(), 21, 3},
            };
            for (const Case& testCase : cases)
            {
                const std::unique_ptr<Support::SqlTypeMetadata> type = Metadata(testCase.m_sqlType);
                ETDataRequest request(type.get(), false);
                std::size_t pieces = 0;
                const std::string read = ReadInPieces(
                    [&](ETDataRequest& io_request) {
                        return SatisfyWith(io_request, testCase.m_bytes, testCase.m_length);
                    },
                    request,
                    7,
                    &pieces);
                EXPECT_EQ(std::string(static_cast<const char*>(testCase.m_bytes), testCase.m_length), read);
                EXPECT_EQ(testCase.m_pieces, pieces) << testCase.m_sqlType;
            }

            // Fixed-size holders: NULL for no bytes, the whole value otherwise.
            ETDataRequest integer(ETTesting::IntegerType(), false);
            // The null pointer decides, not the length 4. The next call on the same request shows
            // that a value clears the NULL flag again.
            EXPECT_FALSE(SatisfyWith(integer, nullptr, 4));
            EXPECT_TRUE(integer.GetSqlData()->IsNull());
            const std::int32_t five = 5;
            EXPECT_FALSE(SatisfyWith(integer, &five, 4));
            EXPECT_EQ(OptionalInt(5), IntOf(integer));
            // A fixed-size holder takes its exact size: two bytes for a four-byte integer throw
            // and are not padded.
            EXPECT_THROW(SatisfyWith(integer, &five, 2), std::runtime_error);

            // A request built without a type has no holder to fill, which is a wrong state of the
            // request and not a wrong argument.
            ETDataRequest empty;
            EXPECT_THROW(SatisfyWith(empty, &five, 4), SEInvalidOperationException);
        }

        // Opening goes from the first element to the last. When the second throws, the first has
        // to be closed again and the third is never reached, so a failed Open leaves nothing open
        // behind it.
        TEST(ETValueList, FailingOpenClosesTheElementsOpenedBefore)
        {
            const SharedPtr<ETTesting::IntValue> first = Int(1);
            const SharedPtr<ETTesting::IntValue> second = Int(2);
            const SharedPtr<ETTesting::IntValue> third = Int(3);
            // The element stays reachable through this pointer after the list shares it, which is
            // how the failure is switched on here and off again below.
            second->m_failOpen = true;
            ETValueList list({first, second, third});
            EXPECT_THROW(list.Open(), std::runtime_error);
            EXPECT_EQ(1, first->m_closes);
            EXPECT_FALSE(first->IsOpen());
            EXPECT_EQ(0, third->m_opens);

            // After the failed attempt the same list opens normally, so the clean-up must leave
            // the elements ready for another Open.
            second->m_failOpen = false;
            list.Open();
            EXPECT_TRUE(list.IsOpen());
            ETDataRequest request(ETTesting::IntegerType(), false);
            // Indexes start at 0: 2 is the third element, and 3 is the first one out of range for
            // both RetrieveData and GetChild.
            list.RetrieveData(2, request);
            EXPECT_EQ(OptionalInt(3), IntOf(request));
            EXPECT_THROW(list.RetrieveData(3, request), std::runtime_error);
            EXPECT_THROW(list.GetChild(3), std::runtime_error);
            EXPECT_EQ("ETValueList", list.GetLogString().GetAsUTF8());
        }

        TEST(ETLiteralFactory, BuildsTheClassOfEachType)
        {
            struct Case
            {
                std::int16_t m_sqlType;
                bool m_isUnsigned;
                const char* m_text;
                std::size_t m_valueSize;
            };
            // Several values fit only one signedness: 200 is above the signed one-byte limit of
            // 127, 4000000000 is above 2147483647, and 18446744073709551615 is the largest
            // unsigned 64-bit number. SQL_FLOAT is a double of 8 bytes, while SQL_REAL has 4.
            const Case cases[] = {
                {SQL_TINYINT, false, "-5", 1},      {SQL_TINYINT, true, "200", 1},
                {SQL_SMALLINT, true, "65535", 2},   {SQL_INTEGER, false, "-7", 4},
                {SQL_INTEGER, true, "4000000000", 4}, {SQL_BIGINT, true, "18446744073709551615", 8},
                {SQL_FLOAT, false, "1.5", 8},       {SQL_REAL, false, "1.5", 4},
                {SQL_DOUBLE, false, "2.5", 8},      {SQL_TYPE_DATE, false, "2024-01-01", sizeof(Support::TDWDate)},
                {SQL_INTERVAL_HOUR, false, "5", sizeof(Support::TDWSingleFieldInterval)},
            };
            for (const Case& testCase : cases)
            {
                const std::unique_ptr<Support::SqlTypeMetadata> type = Metadata(testCase.m_sqlType, testCase.m_isUnsigned);
                const SharedPtr<ETLiteral> literal(ETLiteralFactory::MakeNewLiteral(testCase.m_text, type.get()));
                EXPECT_EQ(ET_NT_LITERAL, literal->GetNodeType());
                EXPECT_EQ("ETFixedLiteral", literal->GetLogString().GetAsUTF8());
                ETDataRequest request(type.get(), false);
                // The length is read before the retrieval, so it is the size the type gives the
                // holder. The literal's stored value then has to fit that size, since a fixed-size
                // holder refuses another length.
                EXPECT_EQ(testCase.m_valueSize, request.GetSqlData()->GetLength()) << testCase.m_text;
                EXPECT_FALSE(literal->RetrieveData(request));
            }

            // Text that is not a value of the type builds nothing.
            const std::unique_ptr<Support::SqlTypeMetadata> tinyint = Metadata(SQL_TINYINT, false);
            // A signed TINYINT ends at 127, so 300 must fail while the literal is built, not when
            // a row is read.
            EXPECT_ANY_THROW(ETLiteralFactory::MakeNewLiteral("300", tinyint.get()));
            const std::unique_ptr<Support::SqlTypeMetadata> binary = Metadata(SQL_VARBINARY);
            // Binary literals are written as pairs of hexadecimal digits; three digits leave half
            // a byte over.
            EXPECT_THROW(ETLiteralFactory::MakeNewLiteral("ABC", binary.get()), std::runtime_error);
        }

        TEST(ETLiteralFactory, RefusesBitLiteralsAsAnInvalidType)
        {
            const std::unique_ptr<Support::SqlTypeMetadata> bit = Metadata(SQL_BIT);
            // The error is caught by hand because EXPECT_THROW would check its class alone, while
            // the state and the message key matter here too.
            try
            {
                ETLiteralFactory::MakeNewLiteral("1", bit.get());
                FAIL() << "a BIT literal was built";
            }
            catch (const SESqlErrorException& in_error)
            {
                EXPECT_EQ(Support::DIAG_INVALID_SQL_DATA_TYPE, in_error.GetDiagState());
                EXPECT_EQ("InvalidSqlDataType", in_error.GetMessageKeyOrText().GetAsUTF8());
            }
        }

        TEST(ETFixedLiteral, ReadAfterANullRowIsNotNull)
        {
            const std::unique_ptr<Support::SqlTypeMetadata> integer = Metadata(SQL_INTEGER);
            const SharedPtr<ETLiteral> literal(ETLiteralFactory::MakeNewLiteral("42", integer.get()));
            ETDataRequest request(integer.get(), false);
            // One request is used for many rows, so the flag of a NULL row is still set when the
            // next value arrives. Without clearing it, the literal 42 would read as NULL.
            request.GetSqlData()->SetNull(true); // the previous row's value
            literal->RetrieveData(request);
            EXPECT_EQ(OptionalInt(42), IntOf(request));
        }

        TEST(ETLiteral, BinaryAndCharacterValuesComeInPieces)
        {
            const std::unique_ptr<Support::SqlTypeMetadata> binaryType = Metadata(SQL_VARBINARY);
            const SharedPtr<ETLiteral> empty(ETLiteralFactory::MakeNewLiteral("", binaryType.get()));
            ETDataRequest binary(binaryType.get(), false);
            binary.SetMaxSize(-1);
            // The flag is set first so that the check below proves something: a value of length 0
            // must actively clear it, as an empty value is not NULL.
            binary.GetSqlData()->SetNull(true);
            EXPECT_FALSE(empty->RetrieveData(binary));
            EXPECT_FALSE(binary.GetSqlData()->IsNull());
            EXPECT_EQ(0U, binary.GetSqlData()->GetLength());

            const SharedPtr<ETLiteral> bytes(ETLiteralFactory::MakeNewLiteral("00FF10AB", binaryType.get()));
            // The length 4 is given to the string because the first byte is zero; without it the
            // expected text would end before it began. Pieces of 3 split the four bytes into 3 and
            // 1.
            EXPECT_EQ(std::string("\x00\xFF\x10\xAB", 4), ReadInPieces([&](ETDataRequest& io_r) { return bytes->RetrieveData(io_r); }, binary, 3));

            const std::unique_ptr<Support::SqlTypeMetadata> charType = Metadata(SQL_VARCHAR);
            const SharedPtr<ETLiteral> text(ETLiteralFactory::MakeNewLiteral("hello world", charType.get()));
            EXPECT_EQ("ETVariableLiteral", text->GetLogString().GetAsUTF8());
            ETDataRequest character(charType.get(), false);
            // Eleven bytes in pieces of 4 come as 4, 4 and 3, so the last piece is a short one.
            EXPECT_EQ("hello world", ReadInPieces([&](ETDataRequest& io_r) { return text->RetrieveData(io_r); }, character, 4));
            EXPECT_THROW(text->GetChild(0), SEInvalidArgumentException);
        }

        /// The weekday by counting days one at a time from a known Monday, 2000-01-03.
        std::uint16_t CountedDayOfWeek(std::int32_t in_year, std::uint16_t in_month, std::uint16_t in_day)
        {
            // The Gregorian rule is applied to years before 1 as well, with a year 0. The
            // remainder of a negative multiple is 0 in C++, so -4 is a leap year, while -1 % 4 is
            // -1 and -1 is not.
            auto isLeap = [](std::int32_t in_y) { return ((0 == in_y % 4) && (0 != in_y % 100)) || (0 == in_y % 400); };
            auto daysIn = [&](std::int32_t in_y) { return isLeap(in_y) ? 366 : 365; };
            static const int monthDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
            std::int64_t dayNumber = 0; // days from 2000-01-01 (a Saturday)
            // At most one of the two loops runs: this one for years after 2000, the next for
            // earlier ones, where the day number turns negative. For 2000 itself neither does.
            for (std::int32_t y = 2000; y < in_year; ++y)
            {
                dayNumber += daysIn(y);
            }
            for (std::int32_t y = in_year; y < 2000; ++y)
            {
                dayNumber -= daysIn(y);
            }
            for (std::uint16_t m = 1; m < in_month; ++m)
            {
                // The table holds a 28-day February; the leap day is added once that month has
                // passed. For 2000-03-01 this gives 31 + 29 = 60 days.
                dayNumber += monthDays[m - 1] + (((2 == m) && isLeap(in_year)) ? 1 : 0);
            }
            dayNumber += in_day - 1;
            // Sunday is 0. Adding 6 makes day 0, a Saturday, come out as 6, and 2000-03-01 gives
            // (60 + 6) % 7 = 3, a Wednesday. The second + 7 and % 7 are for negative day numbers:
            // 0001-01-01 is day -730119, whose first remainder is -6 and whose result is 1.
            return static_cast<std::uint16_t>((((dayNumber + 6) % 7) + 7) % 7);
        }

        TEST(ETScalarUtils, DayOfWeekAndYearHoldForEveryYear)
        {
            struct Case
            {
                std::int32_t m_year;
                std::uint16_t m_month;
                std::uint16_t m_day;
            };
            // The dates lie where a formula slips easily: on both sides of year 0, right after a
            // possible leap day in 1900 and 2000, and at the ends of a year.
            const Case cases[] = {
                {-1, 1, 1},  {-1, 12, 31}, {0, 3, 1},   {1, 1, 1},    {1, 12, 31}, {1582, 10, 15},
                {1900, 3, 1}, {2000, 3, 1}, {2024, 1, 1}, {9999, 12, 31},
            };
            for (const Case& testCase : cases)
            {
                // The year travels as an unsigned 16-bit number, so -1 arrives as 65535 and has to
                // be read as signed again. Taken as the year 65535, it would give a different
                // weekday.
                const auto year = static_cast<std::uint16_t>(static_cast<std::int16_t>(testCase.m_year));
                EXPECT_EQ(
                    CountedDayOfWeek(testCase.m_year, testCase.m_month, testCase.m_day),
                    ETScalarUtils::CalculateDayOfWeek(year, testCase.m_month, testCase.m_day))
                    << testCase.m_year << "-" << testCase.m_month << "-" << testCase.m_day;
            }
            // These fixed answers do not depend on the counting helper, so a mistake shared by it
            // and the tested function would still show.
            EXPECT_EQ(1, ETScalarUtils::CalculateDayOfWeek(2024, 1, 1));
            EXPECT_EQ(3, ETScalarUtils::CalculateDayOfWeek(2000, 3, 1));
            EXPECT_EQ(1, ETScalarUtils::CalculateDayOfWeek(1, 1, 1)); // 0001-01-01 was a Monday

            EXPECT_EQ(365, ETScalarUtils::CalculateDayOfYear(2023, 12, 31));
            EXPECT_EQ(366, ETScalarUtils::CalculateDayOfYear(2024, 12, 31));
            // 1900 is divisible by 100 but not by 400 and has no leap day; year 0 is divisible by
            // 400 and has one.
            EXPECT_EQ(365, ETScalarUtils::CalculateDayOfYear(1900, 12, 31));
            EXPECT_EQ(366, ETScalarUtils::CalculateDayOfYear(0, 12, 31));
            EXPECT_EQ(366, ETScalarUtils::CalculateDayOfYear(static_cast<std::uint16_t>(-4), 12, 31));
            EXPECT_EQ(365, ETScalarUtils::CalculateDayOfYear(static_cast<std::uint16_t>(-1), 12, 31));
        }

        TEST(ETArithmeticExpr, LogStringsTypesAndNullOperands)
        {
            int calls = 0;
            struct Case
            {
                SEArithmeticExprType m_operator;
                ETNodeType m_type;
                const char* m_log;
            };
            const Case cases[] = {
                {SE_ARITH_PLUS, ET_NT_PLUS, "ETBinaryArithmeticExpr +"},
                {SE_ARITH_MINUS, ET_NT_MINUS, "ETBinaryArithmeticExpr -"},
                {SE_ARITH_MULTIPLY, ET_NT_MULTIPLY, "ETBinaryArithmeticExpr *"},
                {SE_ARITH_DIVIDE, ET_NT_DIVIDE, "ETBinaryArithmeticExpr \\"},
            };
            for (const Case& testCase : cases)
            {
                // No functor is needed for the node type and the log string, so nullptr is
                // accepted here. A null operand is not: the constructor refuses it below.
                ETBinaryArithmeticExpr node(
                    testCase.m_operator, ETTesting::IntegerType(), Int(1), ETTesting::IntegerType(), Int(2), nullptr);
                EXPECT_EQ(testCase.m_type, node.GetNodeType());
                EXPECT_EQ(testCase.m_log, node.GetLogString().GetAsUTF8());
            }
            // Negation takes one operand, yet the constructor lets it pass. The refusal comes when
            // the node is used, in each of the three calls checked below.
            ETBinaryArithmeticExpr bad(
                SE_ARITH_NEGATE, ETTesting::IntegerType(), Int(1), ETTesting::IntegerType(), Int(2), nullptr);
            EXPECT_THROW(bad.GetNodeType(), SEInvalidArgumentException);
            EXPECT_THROW(bad.GetLogString(), SEInvalidArgumentException);
            ETDataRequest result(ETTesting::IntegerType(), false);
            EXPECT_THROW(bad.RetrieveData(result), std::runtime_error);
            EXPECT_THROW(
                ETBinaryArithmeticExpr(SE_ARITH_PLUS, ETTesting::IntegerType(), Int(1), ETTesting::IntegerType(), nullptr, nullptr),
                SEInvalidArgumentException);

            // The functor holds a pointer to calls, which is declared first and so outlives the
            // nodes that count into it.
            ETBinaryArithmeticExpr plus(
                SE_ARITH_PLUS, ETTesting::IntegerType(), Int(40), ETTesting::IntegerType(), Int(2),
                std::make_unique<ETTesting::IntArithmeticFunctor>(&calls));
            EXPECT_FALSE(plus.RetrieveData(result));
            EXPECT_EQ(OptionalInt(42), IntOf(result));

            ETUnaryArithmeticExpr negateNull(
                ETTesting::IntegerType(), Int(std::nullopt), std::make_unique<ETTesting::IntArithmeticFunctor>(&calls));
            // The addition above used the same counter, so it is set back before counting what the
            // NULL operand causes.
            calls = 0;
            EXPECT_FALSE(negateNull.RetrieveData(result));
            EXPECT_TRUE(result.GetSqlData()->IsNull());
            // A NULL operand makes the result NULL before any arithmetic: the functor is not
            // called, so it need not handle NULL.
            EXPECT_EQ(0, calls);
            EXPECT_EQ("ETUnaryArithmeticExpr - (unary)", negateNull.GetLogString().GetAsUTF8());

            // The holder is still NULL from the read before, so -5 also shows that a value clears
            // the flag. The count starts at 0 here because the NULL operand added nothing.
            ETUnaryArithmeticExpr negate(
                ETTesting::IntegerType(), Int(5), std::make_unique<ETTesting::IntArithmeticFunctor>(&calls));
            negate.RetrieveData(result);
            EXPECT_EQ(OptionalInt(-5), IntOf(result));
            EXPECT_EQ(1, calls);
        }

        /// A literal that counts how often it is read.
        class CountingLiteral : public ETVariableLiteral
        {
        public:
            using ETVariableLiteral::ETVariableLiteral;

            // Each call counts, also one that fetches a mere piece, so a long literal read in
            // chunks raises the count several times for a single conversion.
            bool RetrieveData(ETDataRequest& io_dataRequest) override
            {
                ++m_retrievals;
                return ETVariableLiteral::RetrieveData(io_dataRequest);
            }

            int m_retrievals = 0;
        };

        // Supplies the services a conversion needs and keeps what it posts. GoogleTest builds a
        // new fixture for each test, so posts never carry over from one test to another, but they
        // do add up across the cases of a loop inside one.
        class ETConvertTest : public testing::Test
        {
        protected:
            // The target type comes first and the source type last, around the operand; both are
            // plain metadata pointers and easy to swap. The node is given the addresses of the
            // fixture's members, which outlive the locals of a test body.
            std::unique_ptr<ETConvert> Convert(
                Support::SqlTypeMetadata* in_target,
                ETValueExprPtr in_operand,
                Support::SqlTypeMetadata* in_source)
            {
                return std::make_unique<ETConvert>(
                    in_target, std::move(in_operand), in_source, &m_listener, &m_converters, &m_dataFactory);
            }

            /// Every post so far.
            const std::vector<std::string>& Posts()
            {
                // New posts are appended to the older ones, so the size counts from the start of
                // the test. A check after a second Open therefore expects 2, not 1.
                for (std::string& post : m_listener.Take())
                {
                    m_posts.push_back(std::move(post));
                }
                return m_posts;
            }

            // These members are handed to each ETConvert by address, so they must stay in place
            // while a node made by Convert() is alive.
            Support::Testing::RecordingWarningListener m_listener;
            std::vector<std::string> m_posts;
            Support::SqlConverterFactory m_converters;
            Support::SqlDataFactory m_dataFactory;
        };

        TEST_F(ETConvertTest, TruncatingLiteralConvertsOnceAndWarnsOncePerOpen)
        {
            // A time of day drops its fraction with a warning (text into a number never warns:
            // it reads as the server reads it).
            const std::unique_ptr<Support::SqlTypeMetadata> source = Metadata(SQL_VARCHAR);
            const std::unique_ptr<Support::SqlTypeMetadata> target = Metadata(SQL_TYPE_TIME);
            const SharedPtr<CountingLiteral> literal(new CountingLiteral(Support::kelvo_wstring("10:20:30.5")));
            // Held apart as a plain pointer: the node is shared through the conversion.
            CountingLiteral* counted = literal.Get();
            const std::unique_ptr<ETConvert> convert = Convert(target.get(), literal, source.get());
            // This is the state before the first read: the operand is known to be a literal, but
            // nothing has been converted or cached yet.
            EXPECT_EQ(ETConvert::OPERAND_IS_LITERAL, convert->GetCacheStatus());

            ETDataRequest request(target.get(), false);
            convert->Open();
            for (int row = 0; row < 10000; ++row)
            {
                // Set on each row, so that an answer from the cache has to clear the flag just as
                // the first conversion does.
                request.GetSqlData()->SetNull(true);
                EXPECT_FALSE(convert->RetrieveData(request));
                // ASSERT stops at the first bad row; EXPECT could report the same failure 10000
                // times.
                ASSERT_FALSE(request.GetSqlData()->IsNull()) << row;
                Support::TDWTime time;
                // The bytes are copied into a local object, so nothing is assumed about the
                // alignment of the buffer.
                std::memcpy(&time, request.GetSqlData()->GetBuffer(), sizeof(time));
                ASSERT_EQ(Support::TDWTime(10, 20, 30, 0), time) << row;
            }
            // Ten thousand rows read the literal once: the first row converts it and the later
            // ones get the stored result, which is also why a single warning was posted.
            EXPECT_EQ(1, counted->m_retrievals);
            // The next line takes element 0, so the test must end here if there is none.
            ASSERT_EQ(1U, Posts().size());
            EXPECT_EQ(0U, Posts()[0].find("warning 01S07")) << Posts()[0];

            // The next execution reports the warning again, once.
            convert->Close();
            // Opening again renews the warning but keeps the converted value: the post count goes
            // from 1 to 2, while the literal has still been read once.
            convert->Open();
            convert->RetrieveData(request);
            convert->RetrieveData(request);
            EXPECT_EQ(2U, Posts().size());
            EXPECT_EQ(1, counted->m_retrievals);
        }

        // Text into a number or a truth value reads as the server reads it: blanks around it,
        // no fraction in an integer, the server's words; what the server refuses is 22018,
        // whatever the range, and nothing is posted.
        TEST_F(ETConvertTest, TextReadsAsTheServerReadsIt)
        {
            struct Case
            {
                const char* m_text;
                std::int16_t m_target;
                // No value means that the conversion must throw.
                std::optional<std::int64_t> m_value;
            };
            // The integer limits are tried from both sides: 2147483648 is one above the largest
            // INTEGER but fits a BIGINT, and -128 is the smallest TINYINT while 200 is above its
            // 127. The text "-0" is 0 as an INTEGER and yet refused as a BIT.
            const Case cases[] = {
                {"\t7\n", SQL_INTEGER, 7},
                {"-0", SQL_INTEGER, 0},
                {"-128", SQL_TINYINT, -128},
                {"7.0", SQL_INTEGER, std::nullopt},
                {"1e3", SQL_SMALLINT, std::nullopt},
                {"2147483648", SQL_INTEGER, std::nullopt},
                {"2147483648", SQL_BIGINT, 2147483648LL},
                {"200", SQL_TINYINT, std::nullopt},
                {"yes", SQL_BIT, 1},
                {"-0", SQL_BIT, std::nullopt},
            };
            for (const Case& c : cases)
            {
                SCOPED_TRACE(std::string("'") + c.m_text + "' " + std::to_string(c.m_target));
                const std::unique_ptr<Support::SqlTypeMetadata> source = Metadata(SQL_VARCHAR);
                const std::unique_ptr<Support::SqlTypeMetadata> target = Metadata(c.m_target);
                ETValueExprPtr operand(new ETVariableLiteral(Support::kelvo_wstring(c.m_text)));
                const std::unique_ptr<ETConvert> convert = Convert(target.get(), operand, source.get());
                ETDataRequest request(target.get(), false);
                convert->Open();
                if (!c.m_value)
                {
                    try
                    {
                        convert->RetrieveData(request);
                        // Reached when the retrieval returns normally. ADD_FAILURE records the
                        // failure and lets the remaining cases run.
                        ADD_FAILURE() << "no error";
                    }
                    catch (const Support::ErrorException& e)
                    {
                        // The state is the same for text that is no integer, such as "7.0", and
                        // for a number out of range, such as "200" for a TINYINT.
                        EXPECT_EQ(Support::DIAG_INVALID_CHAR_VAL_FOR_CAST, e.GetDiagState());
                    }
                    // A refused case leaves no value to compare. Anything it posted would stay in
                    // m_posts and fail the check of the next accepted case.
                    continue;
                }
                EXPECT_FALSE(convert->RetrieveData(request));
                const void* bytes = request.GetSqlData()->GetBuffer();
                std::int64_t value = 0;
                // The holder is as wide as its type, so the read must match it. The default branch
                // reads four bytes and serves INTEGER; an accepted SMALLINT case would need a
                // two-byte branch of its own.
                switch (c.m_target)
                {
                    case SQL_TINYINT: value = *static_cast<const std::int8_t*>(bytes); break;
                    case SQL_BIT: value = *static_cast<const std::uint8_t*>(bytes); break;
                    case SQL_BIGINT: std::memcpy(&value, bytes, sizeof(value)); break;
                    default: value = *static_cast<const std::int32_t*>(bytes); break;
                }
                EXPECT_EQ(*c.m_value, value);
                EXPECT_TRUE(Posts().empty());
            }
        }

        /// The UTF-16 (little-endian) bytes of a text.
        std::string Utf16(const std::u16string& in_text)
        {
            std::string bytes;
            for (const char16_t unit : in_text)
            {
                // The low byte goes first: U+FFFD becomes FD FF. A code point above U+FFFF is two
                // units in the string already, so U+10FFFF, stored as DBFF DFFF, gives FF DB FF
                // DF.
                bytes += static_cast<char>(unit & 0xFF);
                bytes += static_cast<char>(unit >> 8);
            }
            return bytes;
        }

        // A cast between text and bytes is the server's: text becomes its UTF-8 bytes (never
        // its digits read as hexadecimal), bytes read as UTF-8 text (never written as
        // hexadecimal digits).
        TEST_F(ETConvertTest, TextAndBytesCastAsTheServerCastsThem)
        {
            struct Case
            {
                std::int16_t m_source;
                const char* m_value; // text, or the bytes in hexadecimal for a binary source
                std::int16_t m_target;
                // A case written as a plain character literal ends at its first zero byte. Wide
                // results contain such bytes, "A" being 41 00, and so are built by Utf16(), which
                // keeps the length.
                std::string m_expected; // bytes of the result
            };
            // The same "0102" shows both directions: as text it stays four characters and gives
            // four bytes, as a binary source it is the two bytes 01 and 02. In wide results the
            // number of replacements counts: the surrogate ED A0 80 gives one, the overlong E0 80
            // 80 gives three, and the two cut sequences E2 82 E2 82 give one each. "\xFF" and "A"
            // are separate literals because A would otherwise be read as a further hexadecimal
            // digit.
            const Case cases[] = {
                {SQL_VARCHAR, "ab", SQL_BINARY, "ab"},
                {SQL_VARCHAR, "0102", SQL_VARBINARY, "0102"},
                {SQL_VARCHAR, "", SQL_VARBINARY, ""},
                {SQL_VARCHAR, "\xC3\x89t\xC3\xA9", SQL_VARBINARY, "\xC3\x89t\xC3\xA9"},
                {SQL_WVARCHAR, "\xC3\x89t\xC3\xA9", SQL_LONGVARBINARY, "\xC3\x89t\xC3\xA9"},
                {SQL_VARBINARY, "0102", SQL_VARCHAR, "\x01\x02"},
                {SQL_BINARY, "C389", SQL_VARCHAR, "\xC3\x89"},
                {SQL_VARBINARY, "", SQL_VARCHAR, ""},
                // Narrow text keeps the bytes as they are (cast back they are the same bytes);
                // wide text holds the server's replacements, as many as the server gives: a
                // cut sequence, a surrogate, an overlong form, a code point past U+10FFFF.
                {SQL_VARBINARY, "FF41", SQL_VARCHAR, "\xFF" "A"},
                {SQL_VARBINARY, "FF41", SQL_WVARCHAR, Utf16(u"\uFFFDA")},
                {SQL_VARBINARY, "C3", SQL_WVARCHAR, Utf16(u"\uFFFD")},
                {SQL_VARBINARY, "C3A9FF", SQL_WVARCHAR, Utf16(u"\u00E9\uFFFD")},
                {SQL_VARBINARY, "E282E282", SQL_WVARCHAR, Utf16(u"\uFFFD\uFFFD")},
                {SQL_VARBINARY, "F09F9841", SQL_WVARCHAR, Utf16(u"\uFFFDA")},
                {SQL_VARBINARY, "EDA08041", SQL_WVARCHAR, Utf16(u"\uFFFDA")},
                {SQL_VARBINARY, "E0808041", SQL_WVARCHAR, Utf16(u"\uFFFD\uFFFD\uFFFDA")},
                {SQL_VARBINARY, "F4908080", SQL_WVARCHAR, Utf16(u"\uFFFD\uFFFD\uFFFD\uFFFD")},
                {SQL_VARBINARY, "C080", SQL_WVARCHAR, Utf16(u"\uFFFD\uFFFD")},
                {SQL_VARBINARY, "F09F", SQL_WVARCHAR, Utf16(u"\uFFFD")},
                {SQL_VARBINARY, "F09F41", SQL_WVARCHAR, Utf16(u"\uFFFDA")},
                {SQL_VARBINARY, "E241", SQL_WVARCHAR, Utf16(u"\uFFFDA")},
                {SQL_VARBINARY, "F48FBFBF", SQL_WVARCHAR, Utf16(u"\U0010FFFF")},
            };
            for (const Case& c : cases)
            {
                SCOPED_TRACE(std::to_string(c.m_source) + " '" + c.m_value + "' " + std::to_string(c.m_target));
                const std::unique_ptr<Support::SqlTypeMetadata> source = Metadata(c.m_source);
                const std::unique_ptr<Support::SqlTypeMetadata> target = Metadata(c.m_target);
                // The factory reads the string by the source type: as characters for the text
                // types, as hexadecimal digits for the binary ones. The string is decoded from
                // UTF-8 first, so the accented letters arrive as characters.
                const SharedPtr<ETLiteral> operand(ETLiteralFactory::MakeNewLiteral(Support::kelvo_wstring::CreateFromUTF8(c.m_value), source.get()));
                const std::unique_ptr<ETConvert> convert = Convert(target.get(), operand, source.get());
                ETDataRequest request(target.get(), false);
                request.SetMaxSize(-1);
                convert->Open();
                // The expected results are far shorter than 4096 bytes, so one piece holds each of
                // them.
                EXPECT_EQ(c.m_expected, ReadInPieces([&](ETDataRequest& io_r) { return convert->RetrieveData(io_r); }, request, 4096));
                EXPECT_FALSE(request.GetSqlData()->IsNull());
                EXPECT_TRUE(Posts().empty());
            }
        }

        TEST_F(ETConvertTest, LongLiteralIsConvertedWholeAndServedInPieces)
        {
            const std::unique_ptr<Support::SqlTypeMetadata> source = Metadata(SQL_VARCHAR);
            const std::unique_ptr<Support::SqlTypeMetadata> target = Metadata(SQL_WLONGVARCHAR);
            std::string text(1024 * 1024, 'x');
            // Every 97th character is changed, to a letter that depends on its position: index 97
            // gets 't' (97 % 26 = 19) and index 194 gets 'm'. In a uniform text a lost, repeated
            // or swapped chunk could go unnoticed.
            for (std::size_t i = 0; i < text.size(); i += 97)
            {
                text[i] = static_cast<char>('a' + (i % 26));
            }
            const SharedPtr<CountingLiteral> literal(new CountingLiteral(Support::kelvo_wstring(text.c_str())));
            const std::unique_ptr<ETConvert> convert = Convert(target.get(), literal, source.get());
            ETDataRequest request(target.get(), false);
            std::size_t pieces = 0;
            const std::string read = ReadInPieces(
                [&](ETDataRequest& io_request) { return convert->RetrieveData(io_request); }, request, 256, &pieces);
            // The text is ASCII, so each character becomes one UTF-16 unit of two bytes: 1048576
            // characters give 2097152 bytes.
            EXPECT_EQ(text.size() * 2, read.size());
            // The division is exact, 2097152 / 256 = 8192, so the last full piece must already
            // answer that nothing follows.
            EXPECT_EQ(text.size() * 2 / 256, pieces);
            std::string narrowed;
            for (std::size_t i = 0; i < read.size(); i += 2)
            {
                // Keeps the first byte of each pair, the low one, which for ASCII is the character
                // itself.
                narrowed += read[i];
            }
            EXPECT_EQ(text, narrowed);
            // Reading has moved the state on from OPERAND_IS_LITERAL: the whole result is kept
            // now, not just the piece asked for last.
            EXPECT_EQ(ETConvert::OPERAND_IS_CACHED_LITERAL, convert->GetCacheStatus());

            // The converter reads the literal in chunks of its own once; later reads come from
            // the cache.
            const int readsOfTheConversion = literal->m_retrievals;
            // The second read uses another piece size, so the cached value must be served from any
            // offset and not only along the old cuts of 256 bytes.
            EXPECT_EQ(text.size() * 2, ReadInPieces([&](ETDataRequest& io_r) { return convert->RetrieveData(io_r); }, request, 4096).size());
            EXPECT_EQ(readsOfTheConversion, literal->m_retrievals);
            EXPECT_TRUE(Posts().empty());
        }

        TEST_F(ETConvertTest, NonLiteralsConvertEveryRowAndNegatedLiteralsAreCached)
        {
            const std::unique_ptr<Support::SqlTypeMetadata> integer = Metadata(SQL_INTEGER);
            const std::unique_ptr<Support::SqlTypeMetadata> bigint = Metadata(SQL_BIGINT);
            const SharedPtr<ETTesting::IntValue> value = Int(7);
            const std::unique_ptr<ETConvert> convert = Convert(bigint.get(), value, integer.get());
            EXPECT_EQ(ETConvert::OPERAND_IS_NOT_LITERAL, convert->GetCacheStatus());
            ETDataRequest request(bigint.get(), false);
            for (OptionalInt row : {OptionalInt(7), OptionalInt(std::nullopt), OptionalInt(-3)})
            {
                // The operand changes between reads, as it would from row to row. A cached result
                // would repeat the first 7, which is why a non-literal is read three times for
                // three rows.
                value->m_value = row;
                EXPECT_FALSE(convert->RetrieveData(request));
                if (row)
                {
                    std::int64_t converted = 0;
                    // The result has eight bytes although the source has four; -3 also checks that
                    // the sign is carried into the upper half.
                    std::memcpy(&converted, request.GetSqlData()->GetBuffer(), sizeof(converted));
                    EXPECT_EQ(*row, converted);
                }
                else
                {
                    EXPECT_TRUE(request.GetSqlData()->IsNull());
                }
            }
            EXPECT_EQ(3, value->m_retrievals);
            // GetAsETConvertBase answers with a base class pointer, so it is cast back before
            // being compared with the node itself.
            EXPECT_EQ(convert.get(), dynamic_cast<ETConvert*>(convert->GetAsETConvertBase()));
            // A conversion has one child, the operand at index 0, so 1 is the first index out of
            // range.
            EXPECT_THROW(convert->GetChild(1), SEInvalidArgumentException);

            const SharedPtr<ETLiteral> five(ETLiteralFactory::MakeNewLiteral("5", integer.get()));
            const SharedPtr<ETValueExpr> negated(
                new ETUnaryArithmeticExpr(integer.get(), five, std::make_unique<ETTesting::IntArithmeticFunctor>()));
            // A negated literal is treated like a literal and may be cached. The sum below is made
            // of literals too, but is not, so it is converted again on each read.
            EXPECT_EQ(ETConvert::OPERAND_IS_LITERAL, Convert(bigint.get(), negated, integer.get())->GetCacheStatus());
            const SharedPtr<ETValueExpr> sum(new ETBinaryArithmeticExpr(
                SE_ARITH_PLUS, integer.get(), five, integer.get(), five, std::make_unique<ETTesting::IntArithmeticFunctor>()));
            EXPECT_EQ(ETConvert::OPERAND_IS_NOT_LITERAL, Convert(bigint.get(), sum, integer.get())->GetCacheStatus());
        }
    }
}

#include <fstream>
#include <sstream>

#include "DSI/Client/DSIBinaryCollation.h"
#include "DSI/DSIColumn.h"
#include "DSI/DSIColumnMetadata.h"
#include "SQLEngine/Executor/ETree/ETreeDebugLogger.h"
#include "SQLEngine/Executor/ETree/Value/ETColumnRef.h"

namespace Kelvo::SQLEngine
{
    namespace
    {
        /// A relation with named and unnamed column descriptions.
        class DescribedRelation : public ETTesting::VectorRelation
        {
        public:
            // The base class gets a single row with the value 7, while three columns are
            // described: 0 has names, 1 and 2 have none. Columns 1 and 2 serve for their
            // descriptions alone.
            DescribedRelation() : VectorRelation({7})
            {
                AddColumn("CAT", "", "T", "A", false);
                AddColumn("", "", "", "", true);
                AddColumn("", "", "", "", true);
            }

            // The relation keeps ownership of the column. An index past the last one throws
            // std::out_of_range through at().
            DSI::IColumn* GetColumn(std::uint16_t in_column) const override
            {
                return m_columns.at(in_column).get();
            }

            Support::kelvo_wstring GetLogString() const override
            {
                // This name appears in the label of an unnamed column, where it stands in for the
                // missing catalog, table and column names.
                return Support::kelvo_wstring("ETProject");
            }

        private:
            void AddColumn(const char* in_catalog, const char* in_schema, const char* in_table, const char* in_name, bool in_unnamed)
            {
                auto columnMetadata = std::make_unique<DSI::DSIColumnMetadata>(
                    Support::SharedPtr<DSI::ICollation>(new DSI::DSIBinaryCollation()));
                columnMetadata->m_catalogName = in_catalog;
                columnMetadata->m_schemaName = in_schema;
                columnMetadata->m_tableName = in_table;
                columnMetadata->m_name = in_name;
                columnMetadata->m_unnamed = in_unnamed;
                // The column takes over both metadata objects, so the names have to be filled in
                // before this line; columnMetadata is empty afterwards.
                m_columns.push_back(std::make_unique<DSI::DSIColumn>(ETTesting::Metadata(SQL_INTEGER), std::move(columnMetadata)));
            }

            std::vector<std::unique_ptr<DSI::DSIColumn>> m_columns;
        };

        TEST(ETColumnRef, ReadsTheCurrentRowAndNamesItsColumn)
        {
            // Declared before the column references, which hold it by plain pointer, and so
            // destroyed after them.
            DescribedRelation relation;
            ETColumnRef named(&relation, 0);
            ETColumnRef unnamed(&relation, 2);
            // The empty schema name is left out together with its dot: the label is "CAT.T.A", not
            // "CAT..T.A".
            EXPECT_EQ("ETColumnRef: CAT.T.A", named.GetLogString().GetAsUTF8());
            // The number in the label is the index as given to the constructor, counted from 0, so
            // #2 is the third column.
            EXPECT_EQ("ETColumnRef: ETProject - column #2", unnamed.GetLogString().GetAsUTF8());
            EXPECT_THROW(ETColumnRef(nullptr, 0), SEInvalidArgumentException);
            // Unlike a literal or a parameter, a column reference reports the request for a child
            // as an invalid operation, not as an invalid argument.
            EXPECT_THROW(named.GetChild(0), SEInvalidOperationException);
            EXPECT_EQ(&named, named.GetAsColumnRef());

            relation.Open(ETRelationalExpr::Context{});
            // A column reference reads the row its relation stands on, so the relation must be
            // opened and moved to its first row before RetrieveData.
            relation.Move(ETMoveRequest{DSI::DSI_DIR_NEXT, 1});
            ETDataRequest request(ETTesting::IntegerType(), false);
            named.RetrieveData(request);
            EXPECT_EQ(OptionalInt(7), IntOf(request));

            ETValueList list;
            EXPECT_THROW(list.AddNode(ETValueExprPtr()), SEInvalidArgumentException);
        }

        TEST(ETreeDebugLogger, DebugLinesAreTheMessageAlone)
        {
            const std::string path = testing::TempDir() + "ETreeDebugLoggerTest.log";
            // Removes what an earlier run may have left, because the check below needs the debug
            // line at the very start of the file.
            std::remove(path.c_str());
            {
                // The inner block ends the logger's life before the file is opened for reading.
                ETreeDebugLogger logger(Support::kelvo_wstring("ETree.log"));
                logger.SetLogFileName(Support::kelvo_wstring(path.c_str()));
                logger.SetLogLevel(Support::LOG_TRACE);
                // "%*s" takes the width from the arguments: "ETNot" has five characters and is set
                // to the right in 8, which puts three spaces before it.
                logger.LogDebug("Kelvo::SQLEngine", "ETTreeLogVisitor", "DefaultVisit", "%*s", 8, "ETNot");
                logger.LogInfo("Kelvo::SQLEngine", "ETTreeLogVisitor", "DefaultVisit", "information");
            }
            std::ifstream file(path);
            std::stringstream content;
            content << file.rdbuf();
            const std::string text = content.str();
            // Position 0 proves that nothing, such as a time or a class name, comes before the
            // debug message.
            EXPECT_EQ(0U, text.find("   ETNot\n")) << text;
            EXPECT_NE(std::string::npos, text.find("information\n"));
            // The class name was passed to both calls, but the debug line does not carry it, so it
            // must come from the information line.
            EXPECT_NE(std::string::npos, text.find("ETTreeLogVisitor"));
            std::remove(path.c_str());
        }
    }
}
