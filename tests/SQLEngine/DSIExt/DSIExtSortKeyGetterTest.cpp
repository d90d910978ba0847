/*
 * Checks that sort keys compare byte by byte in the same order as the values they stand for. The
 * fixture makes a column for a SQL type, the factory makes its key getter, and CheckKeysOfType
 * feeds random pairs through CellKey and CompareKeys, compares the outcome with the order of the
 * values, and turns keys back into values. Fixed tables and literal bytes then pin key lengths and
 * layout, and further cases cover types that get no getter. The last two tests stand apart and
 * check derived column names and the accepted SQL types.
 */
#include <sql.h>
#include <sqlext.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "DSI/DSIColumnMetadata.h"
#include "DSI/DSIDefaultCollation.h"
#include "DSI/DSIResultSetColumn.h"
#include "DSIExtTestSupport.h"
#include "SQLEngine/DSIExt/DSIExtDerivedNameBuilder.h"
#include "SQLEngine/DSIExt/DSIExtSortKeyGetterFactory.h"
#include "SQLEngine/DSIExt/DSIExtTypeAcceptanceHandler.h"
#include "SQLEngine/Parser/PSNonTerminalParseNode.h"
#include "SQLEngine/Parser/PSParseNode.h"
#include "Support/TypedDataWrapper/ISortKeyGetter.h"
#include "Support/TypedDataWrapper/SqlData.h"
#include "Support/TypedDataWrapper/SqlDataFactory.h"
#include "Support/TypedDataWrapper/TDWDate.h"
#include "Support/TypedDataWrapper/TDWDayHourInterval.h"
#include "Support/TypedDataWrapper/TDWDayMinuteInterval.h"
#include "Support/TypedDataWrapper/TDWDaySecondInterval.h"
#include "Support/TypedDataWrapper/TDWExactNumericType.h"
#include "Support/TypedDataWrapper/TDWGuid.h"
#include "Support/TypedDataWrapper/TDWHourMinuteInterval.h"
#include "Support/TypedDataWrapper/TDWHourSecondInterval.h"
#include "Support/TypedDataWrapper/TDWMinuteSecondInterval.h"
#include "Support/TypedDataWrapper/TDWSecondInterval.h"
#include "Support/TypedDataWrapper/TDWSingleFieldInterval.h"
#include "Support/TypedDataWrapper/TDWTime.h"
#include "Support/TypedDataWrapper/TDWTimestamp.h"
#include "Support/TypedDataWrapper/TDWYearMonthInterval.h"

namespace
{
    using namespace Kelvo::SQLEngine;
    using namespace Kelvo::Support;
    using Key = std::vector<std::uint8_t>;

    // Pairs drawn per type. Every tenth one repeats its left value, which gives 30 pairs with
    // equal values before NULLs are mixed in.
    constexpr int SORT_KEY_PAIRS = 300;

    // Makes columns and getters for the tests and holds the comparison helpers. The random checks
    // are templates over the C++ type that a SQL type is stored in.
    class SortKeyGetterTest : public KelvoTest::EngineFixture
    {
    protected:
        // Type metadata comes from the connection's factory, so columns are typed the way the
        // engine types them. The returned column belongs to the caller.
        std::unique_ptr<Kelvo::DSI::IColumn> MakeColumn(std::int16_t in_sqlType, bool in_isUnsigned = false)
        {
            auto columnMetadata = std::make_unique<Kelvo::DSI::DSIColumnMetadata>(Kelvo::DSI::DSIDefaultCollation::Get());
            return std::make_unique<Kelvo::DSI::DSIResultSetColumn>(
                m_connection->GetSqlTypeMetadataFactory()->CreateNewSqlTypeMetadata(in_sqlType, in_isUnsigned),
                std::move(columnMetadata));
        }

        // Returns null for a type without a getter, so callers check the result before using it.
        // The getter is made from a plain pointer; the tests hold the column for as long as the
        // getter.
        std::unique_ptr<ISortKeyGetter> MakeGetter(const Kelvo::DSI::IColumn& in_column)
        {
            return m_factory.CreateSortKeyGetter(&in_column);
        }

        /// A composite-key cell: 0 for NULL, else 1 followed by the getter's key.
        static Key CellKey(ISortKeyGetter& in_getter, const void* in_value)
        {
            // The leading flag byte puts NULL before any value, since 0 is less than 1 whatever
            // bytes follow. An INTEGER 1 gives 01 80 00 00 01, and NULL gives the single byte 00.
            Key key(1, 0);
            if (nullptr == in_value)
            {
                return key;
            }
            key[0] = 1;
            // The getter states how much room it needs for this value, and the buffer is made
            // exactly that long. The value length is passed as 0.
            std::vector<std::uint8_t> buffer(in_getter.GetSortKeyLength(in_value, 0));
            const std::uint32_t written =
                in_getter.GetSortKey(in_value, 0, buffer.data(), static_cast<std::uint32_t>(buffer.size()));
            // Appends the bytes reported as written, not the whole buffer, so an unused tail
            // cannot influence the comparison.
            key.insert(key.end(), buffer.begin(), buffer.begin() + written);
            return key;
        }

        // Compares as unsigned bytes over the common length and lets the shorter key come first on
        // a tie: 01 02 sorts before 01 02 00. The result is exactly -1, 0 or 1, because the caller
        // tests it for equality with the value order.
        static int CompareKeys(const Key& in_left, const Key& in_right)
        {
            const std::size_t common = std::min(in_left.size(), in_right.size());
            // Skips memcmp when there is nothing to compare, as data() of an empty vector may be
            // null.
            const int bytes = (0 == common) ? 0 : std::memcmp(in_left.data(), in_right.data(), common);
            if (0 != bytes)
            {
                // memcmp promises only the sign of its result, so the number is reduced to -1 or
                // 1.
                return bytes < 0 ? -1 : 1;
            }
            return (in_left.size() == in_right.size()) ? 0 : (in_left.size() < in_right.size() ? -1 : 1);
        }

        /// Random pairs of values (one in ten NULL): the byte order of their keys is their
        /// value order, NULL first, and each key turns back into its value.
        template <typename T>
        void CheckKeysOfType(std::int16_t in_sqlType, bool in_isUnsigned, const std::function<T(std::mt19937&)>& in_draw)
        {
            // Adds the type to each failure message, as one test runs this helper for several
            // types.
            SCOPED_TRACE("SQL type " + std::to_string(in_sqlType) + (in_isUnsigned ? " unsigned" : ""));
            const std::unique_ptr<Kelvo::DSI::IColumn> column = MakeColumn(in_sqlType, in_isUnsigned);
            const std::unique_ptr<ISortKeyGetter> getter = MakeGetter(*column);
            // A failed ASSERT leaves this helper only; the calling test goes on with its next
            // type.
            ASSERT_TRUE(getter);
            EXPECT_TRUE(getter->GetSortKeyProperty(0));
            EXPECT_TRUE(getter->GetSortKeyProperty(1));
            const std::unique_ptr<SqlData> holder = m_connection->GetSqlDataFactory()->CreateNewSqlData(column->GetMetadata());
            // The seed depends on the type alone, so a failing pair comes back on the next run.
            // Some SQL type codes are negative; the cast wraps them to large unsigned numbers,
            // which is well defined. The extra 1 gives signed and unsigned runs of one type
            // different draws.
            std::mt19937 random(static_cast<std::uint32_t>(in_sqlType) * 7919U + (in_isUnsigned ? 1U : 0U));
            std::uniform_int_distribution<int> nullChance(0, 9);
            for (int pair = 0; pair < SORT_KEY_PAIRS; ++pair)
            {
                const T left = in_draw(random);
                // Repeats the left value in pairs 0, 10, 20 and so on, because two independent
                // draws from a wide type would almost never be equal.
                const T right = (0 == pair % 10) ? left : in_draw(random);
                const bool leftNull = (0 == nullChance(random));
                const bool rightNull = (0 == nullChance(random));
                // Two NULLs are equal and NULL is less than any value: left NULL and right 5 give
                // -1. Otherwise the order comes from operator< in both directions, so T needs no
                // other ordering operator.
                const int valueOrder = (leftNull || rightNull)
                    ? (leftNull == rightNull ? 0 : (leftNull ? -1 : 1))
                    : ((left < right) ? -1 : ((right < left) ? 1 : 0));
                // The getter receives the address of the T itself, so T must have the layout in
                // which the engine stores this SQL type.
                const Key leftKey = CellKey(*getter, leftNull ? nullptr : &left);
                const Key rightKey = CellKey(*getter, rightNull ? nullptr : &right);
                ASSERT_EQ(valueOrder, CompareKeys(leftKey, rightKey)) << "pair " << pair;

                if (!leftNull)
                {
                    // Set to NULL first, so the check below proves that RetrieveData cleared the
                    // flag.
                    holder->SetNull(true);
                    // Skips the flag byte that CellKey put in front; the getter knows only the
                    // bytes it wrote itself.
                    EXPECT_FALSE(getter->RetrieveData(
                        leftKey.data() + 1, static_cast<std::uint32_t>(leftKey.size() - 1), holder.get(), 0, -1));
                    EXPECT_FALSE(holder->IsNull());
                    T restored;
                    // Copying the bytes into a T avoids assumptions about the alignment of the
                    // holder's buffer.
                    std::memcpy(static_cast<void*>(&restored), holder->GetBuffer(), sizeof(T));
                    ASSERT_TRUE(restored == left) << "pair " << pair;
                }
            }
        }

        template <typename T>
        void CheckIntegerKeys(std::int16_t in_sqlType, bool in_isUnsigned)
        {
            // Picks 0 and 1 give the two ends of the range, where a mistake with the sign bit or
            // the byte order shows most easily. Picks 2 and 3 draw from the whole range.
            CheckKeysOfType<T>(in_sqlType, in_isUnsigned, [](std::mt19937& io_random) {
                // Edges of the range half the time, anything else otherwise.
                std::uniform_int_distribution<int> pick(0, 3);
                switch (pick(io_random))
                {
                    case 0:
                        return std::numeric_limits<T>::min();
                    case 1:
                        return std::numeric_limits<T>::max();
                    default:
                    {
                        // Draws in long long because the standard does not define
                        // uniform_int_distribution for 8-bit types. The upper bound is cut to the
                        // long long maximum: for std::uint64_t, values from 2^63 up therefore come
                        // only from the maximum case above. For std::int8_t the bounds are simply
                        // -128 and 127.
                        std::uniform_int_distribution<long long> any(
                            static_cast<long long>(std::numeric_limits<T>::min()),
                            static_cast<long long>(std::min<unsigned long long>(
                                std::numeric_limits<T>::max(), static_cast<unsigned long long>(std::numeric_limits<long long>::max()))));
                        // The cast also matters for the lambda: all its return statements must
                        // have the one type T for the return type to be deduced.
                        return static_cast<T>(any(io_random));
                    }
                }
            });
        }

        // Googletest builds a new fixture object for each test, so no factory is carried from one
        // test to the next.
        DSIExtSortKeyGetterFactory m_factory;
    };

    // Returns a number from 0 to in_limit - 1. in_limit must be at least 1: with 0 the subtraction
    // wraps, and the draw covers the whole 32-bit range.
    std::uint32_t Below(std::mt19937& io_random, std::uint32_t in_limit)
    {
        return std::uniform_int_distribution<std::uint32_t>(0, in_limit - 1)(io_random);
    }

    // Is true for one of two equally likely draws.
    bool Coin(std::mt19937& io_random)
    {
        return 0 == Below(io_random, 2);
    }

    // Signed and unsigned columns of one width need different keys: the bits FF are -1 in a signed
    // TINYINT and 255 in an unsigned one, so they belong at opposite ends.
    TEST_F(SortKeyGetterTest, IntegerKeysFollowValueOrder)
    {
        CheckIntegerKeys<std::int8_t>(SQL_TINYINT, false);
        CheckIntegerKeys<std::uint8_t>(SQL_TINYINT, true);
        CheckIntegerKeys<std::int16_t>(SQL_SMALLINT, false);
        CheckIntegerKeys<std::uint16_t>(SQL_SMALLINT, true);
        CheckIntegerKeys<std::int32_t>(SQL_INTEGER, false);
        CheckIntegerKeys<std::uint32_t>(SQL_INTEGER, true);
        CheckIntegerKeys<std::int64_t>(SQL_BIGINT, false);
        CheckIntegerKeys<std::uint64_t>(SQL_BIGINT, true);
        // SQL_BIT is drawn as 0 or 1 and skips the integer helper, whose edges would include 255.
        CheckKeysOfType<std::uint8_t>(SQL_BIT, false, [](std::mt19937& io_random) {
            return static_cast<std::uint8_t>(Below(io_random, 2));
        });
    }

    // The second constructor argument varies from 0 to 6 along with the value, so keys are
    // compared between numbers built with different settings. The expected order is the type's own
    // operator<.
    TEST_F(SortKeyGetterTest, ExactNumericKeysFollowValueOrder)
    {
        for (const std::int16_t type : {SQL_NUMERIC, SQL_DECIMAL})
        {
            CheckKeysOfType<TDWExactNumericType>(type, false, [](std::mt19937& io_random) {
                std::uniform_int_distribution<std::int64_t> value(-1000000000000LL, 1000000000000LL);
                return TDWExactNumericType(value(io_random), static_cast<std::int32_t>(Below(io_random, 7)));
            });
        }
    }

    // Fields stay within calendar and clock limits, and days stop at 28 so that any month and year
    // form a real date.
    TEST_F(SortKeyGetterTest, DateTimeAndGuidKeysFollowValueOrder)
    {
        CheckKeysOfType<TDWDate>(SQL_TYPE_DATE, false, [](std::mt19937& io_random) {
            // C++ leaves the order in which these arguments are evaluated open, so one seed may
            // give other dates with another compiler. The checks hold for any draw.
            return TDWDate(static_cast<std::int16_t>(1 + Below(io_random, 9999)), static_cast<std::uint16_t>(1 + Below(io_random, 12)),
                static_cast<std::uint16_t>(1 + Below(io_random, 28)));
        });
        CheckKeysOfType<TDWTime>(SQL_TYPE_TIME, false, [](std::mt19937& io_random) {
            // The last argument is a fraction below one second, from 0 to 999999999.
            return TDWTime(static_cast<std::uint16_t>(Below(io_random, 24)), static_cast<std::uint16_t>(Below(io_random, 60)),
                static_cast<std::uint16_t>(Below(io_random, 60)), Below(io_random, 1000000000));
        });
        CheckKeysOfType<TDWTimestamp>(SQL_TYPE_TIMESTAMP, false, [](std::mt19937& io_random) {
            return TDWTimestamp(static_cast<std::int16_t>(1 + Below(io_random, 9999)), static_cast<std::uint16_t>(1 + Below(io_random, 12)),
                static_cast<std::uint16_t>(1 + Below(io_random, 28)), static_cast<std::uint16_t>(Below(io_random, 24)),
                static_cast<std::uint16_t>(Below(io_random, 60)), static_cast<std::uint16_t>(Below(io_random, 60)),
                Below(io_random, 1000000000));
        });
        // Fills the fields with random bits; each cast keeps the low bits that fit its field. The
        // key order has to agree with operator< of TDWGuid, which need not be the order of the
        // bytes in memory.
        CheckKeysOfType<TDWGuid>(SQL_GUID, false, [](std::mt19937& io_random) {
            SQLGUID guid;
            guid.Data1 = static_cast<std::uint32_t>(io_random());
            guid.Data2 = static_cast<std::uint16_t>(io_random());
            guid.Data3 = static_cast<std::uint16_t>(io_random());
            for (unsigned char& byte : guid.Data4)
            {
                byte = static_cast<unsigned char>(io_random());
            }
            return TDWGuid(guid);
        });
    }

    // The leading field ranges widely, while later fields stay below their carry: 12 months, 24
    // hours, 60 minutes or seconds. Coin fills the trailing bool, so both of its values take part
    // in the ordering.
    TEST_F(SortKeyGetterTest, IntervalKeysFollowValueOrder)
    {
        // These five types share one C++ class with a single number, so one draw serves them all.
        for (const std::int16_t type : {SQL_INTERVAL_DAY, SQL_INTERVAL_HOUR, SQL_INTERVAL_MINUTE, SQL_INTERVAL_MONTH, SQL_INTERVAL_YEAR})
        {
            CheckKeysOfType<TDWSingleFieldInterval>(type, false, [](std::mt19937& io_random) {
                return TDWSingleFieldInterval(Below(io_random, 1000000), Coin(io_random));
            });
        }
        // Months stop at 11, since 12 would be a further year.
        CheckKeysOfType<TDWYearMonthInterval>(SQL_INTERVAL_YEAR_TO_MONTH, false, [](std::mt19937& io_random) {
            return TDWYearMonthInterval(Below(io_random, 10000), Below(io_random, 12), Coin(io_random));
        });
        CheckKeysOfType<TDWDayHourInterval>(SQL_INTERVAL_DAY_TO_HOUR, false, [](std::mt19937& io_random) {
            return TDWDayHourInterval(Below(io_random, 10000), Below(io_random, 24), Coin(io_random));
        });
        CheckKeysOfType<TDWDayMinuteInterval>(SQL_INTERVAL_DAY_TO_MINUTE, false, [](std::mt19937& io_random) {
            return TDWDayMinuteInterval(Below(io_random, 10000), Below(io_random, 24), Below(io_random, 60), Coin(io_random));
        });
        CheckKeysOfType<TDWDaySecondInterval>(SQL_INTERVAL_DAY_TO_SECOND, false, [](std::mt19937& io_random) {
            return TDWDaySecondInterval(Below(io_random, 10000), Below(io_random, 24), Below(io_random, 60), Below(io_random, 60),
                Below(io_random, 1000000000), Coin(io_random));
        });
        CheckKeysOfType<TDWHourMinuteInterval>(SQL_INTERVAL_HOUR_TO_MINUTE, false, [](std::mt19937& io_random) {
            return TDWHourMinuteInterval(Below(io_random, 100000), Below(io_random, 60), Coin(io_random));
        });
        CheckKeysOfType<TDWHourSecondInterval>(SQL_INTERVAL_HOUR_TO_SECOND, false, [](std::mt19937& io_random) {
            return TDWHourSecondInterval(Below(io_random, 100000), Below(io_random, 60), Below(io_random, 60),
                Below(io_random, 1000000000), Coin(io_random));
        });
        CheckKeysOfType<TDWMinuteSecondInterval>(SQL_INTERVAL_MINUTE_TO_SECOND, false, [](std::mt19937& io_random) {
            return TDWMinuteSecondInterval(Below(io_random, 100000), Below(io_random, 60), Below(io_random, 1000000000), Coin(io_random));
        });
        CheckKeysOfType<TDWSecondInterval>(SQL_INTERVAL_SECOND, false, [](std::mt19937& io_random) {
            return TDWSecondInterval(Below(io_random, 1000000), Below(io_random, 1000000000), Coin(io_random));
        });
    }

    // Pins the length for each listed type. The interval lengths equal one byte plus four for each
    // number their constructors took in the test above: YEAR has one number and 5 bytes,
    // DAY_TO_SECOND has five and 21. The 16 bytes of a timestamp equal a date's 6 plus a time's
    // 10.
    TEST_F(SortKeyGetterTest, KeyLengthsOfTheTypeTable)
    {
        const std::vector<std::pair<std::int16_t, std::uint32_t>> lengths = {
            {SQL_BIT, 1}, {SQL_TINYINT, 1}, {SQL_SMALLINT, 2}, {SQL_INTEGER, 4}, {SQL_BIGINT, 8},
            {SQL_DECIMAL, 140}, {SQL_NUMERIC, 140}, {SQL_TYPE_DATE, 6}, {SQL_TYPE_TIME, 10},
            {SQL_TYPE_TIMESTAMP, 16}, {SQL_INTERVAL_YEAR, 5}, {SQL_INTERVAL_DAY_TO_HOUR, 9},
            {SQL_INTERVAL_DAY_TO_MINUTE, 13}, {SQL_INTERVAL_DAY_TO_SECOND, 21}, {SQL_INTERVAL_HOUR_TO_MINUTE, 9},
            {SQL_INTERVAL_HOUR_TO_SECOND, 17}, {SQL_INTERVAL_MINUTE_TO_SECOND, 13}, {SQL_INTERVAL_SECOND, 9},
            {SQL_INTERVAL_YEAR_TO_MONTH, 9}, {SQL_GUID, 16},
        };
        for (const auto& [type, length] : lengths)
        {
            const auto column = MakeColumn(type);
            const auto getter = MakeGetter(*column);
            ASSERT_TRUE(getter) << type;
            // Asked without a value: for these types the length must not depend on the data, so it
            // can be known before a row is read.
            EXPECT_EQ(length, getter->GetSortKeyLength(nullptr, 0)) << type;
        }
    }

    // The key is the value in big-endian order with its sign bit flipped. -1 is FF FF FF FF and
    // becomes 7F FF FF FF; 1 is 00 00 00 01 and becomes 80 00 00 01. The first byte then already
    // puts -1 before 1 in an unsigned comparison.
    TEST_F(SortKeyGetterTest, IntegerKeyBytes)
    {
        const auto column = MakeColumn(SQL_INTEGER);
        const auto getter = MakeGetter(*column);
        std::uint8_t key[4];
        const std::int32_t minusOne = -1;
        ASSERT_EQ(4U, getter->GetSortKey(&minusOne, 4, key, 4));
        EXPECT_EQ((std::vector<std::uint8_t>{0x7F, 0xFF, 0xFF, 0xFF}), std::vector<std::uint8_t>(key, key + 4));
        const std::int32_t one = 1;
        getter->GetSortKey(&one, 4, key, 4);
        EXPECT_EQ((std::vector<std::uint8_t>{0x80, 0x00, 0x00, 0x01}), std::vector<std::uint8_t>(key, key + 4));
        // Properties 0 and 1 are answered for this getter; any change that adds a property 2 has
        // to adjust this check.
        EXPECT_THROW(getter->GetSortKeyProperty(2), std::runtime_error);
    }

    // The factory has two ways to say no, a null getter and false from CanCreateSortKeyGetter, and
    // the two must agree for the same column.
    TEST_F(SortKeyGetterTest, TypesWithoutGetters)
    {
        for (const std::int16_t type : {SQL_REAL, SQL_FLOAT, SQL_DOUBLE})
        {
            const auto column = MakeColumn(type);
            EXPECT_EQ(nullptr, MakeGetter(*column)) << type;
            EXPECT_FALSE(m_factory.CanCreateSortKeyGetter(0, column.get())) << type;
        }
        // The custom type flag alone turns down a column whose SQL type would otherwise get a
        // getter.
        const auto custom = MakeColumn(SQL_INTEGER);
        custom->GetMetadata()->SetCustomTypeFlag(1);
        EXPECT_EQ(nullptr, MakeGetter(*custom));
        EXPECT_FALSE(m_factory.CanCreateSortKeyGetter(0, custom.get()));

        const auto integer = MakeColumn(SQL_INTEGER);
        EXPECT_TRUE(m_factory.CanCreateSortKeyGetter(0, integer.get()));
        // The custom path throws where the ordinary one returns null, even for a column that the
        // ordinary path serves.
        EXPECT_THROW(m_factory.CreateCustomSortKeyGetter(integer.get()), std::runtime_error);

        // Character columns ask their collation; binary columns get the binary getter.
        const auto text = MakeColumn(SQL_WVARCHAR);
        EXPECT_NE(nullptr, MakeGetter(*text));
        const auto binary = MakeColumn(SQL_VARBINARY);
        const auto binaryGetter = MakeGetter(*binary);
        ASSERT_NE(nullptr, binaryGetter);
        // Differs here from the getters run through CheckKeysOfType, which must answer true for
        // property 0.
        EXPECT_FALSE(binaryGetter->GetSortKeyProperty(0));
    }

    // Operand names are joined with an underscore and the qualifier goes last: ABC, x and Q give
    // ABC_x_Q. A text in the third argument replaces all of that, so N comes back alone although
    // an operand is given.
    TEST(DerivedNameBuilder, NamesFromOperandsAndQualifier)
    {
        using Kelvo::Support::kelvo_wstring;
        PSIdentifierParseNode abc(kelvo_wstring(u"ABC"), false);
        PSLiteralParseNode literal(kelvo_wstring(u"'x'"), PS_LITERAL_CHARSTR);
        // A lone quote has no closing partner, so there is no pair to remove and the character
        // must survive in the name.
        PSLiteralParseNode quote(kelvo_wstring(u"'"), PS_LITERAL_CHARSTR);
        // Quoted text marked as a number. It keeps its quotes below, because the literal's kind
        // decides and not its first character.
        PSLiteralParseNode number(kelvo_wstring(u"'7'"), PS_LITERAL_USINT);

        // f(a), as the grammar builds a function call.
        PSNonTerminalParseNode call(PS_NT_SCALAR_OR_AGGR_FN);
        // The tree is call, then function, then the name f beside a parameter list that holds a.
        PSNonTerminalParseNode function(PS_NT_FUNC);
        PSScalarOrAggrFnParseNode functionName(kelvo_wstring(u"f"));
        PSNonTerminalParseNode arguments(PS_NT_PARAMETER_LIST);
        PSIdentifierParseNode argument(kelvo_wstring(u"a"), false);
        arguments.AddChild(&argument);
        function.AddChild(&functionName);
        function.AddChild(&arguments);
        call.AddChild(&function);

        // a + 0x0F: a hexadecimal literal inside an expression has a text too.
        PSNonTerminalParseNode sum(PS_NT_BINARY_PLUS_SIGN);
        PSLiteralParseNode hex(kelvo_wstring(u"0x0F"), PS_LITERAL_HEXSTR);
        // The argument node already hangs under the parameter list. All nodes live on the stack
        // and this one has two parents, so the tree must not delete its children.
        sum.AddChild(&argument);
        sum.AddChild(&hex);

        DSIExtDerivedNameBuilder builder;
        kelvo_wstring name;
        EXPECT_EQ(kelvo_wstring(u"ABC_x_Q"), builder.BuildName(name, kelvo_wstring(u"Q"), kelvo_wstring(), {&abc, &literal}));
        // The name is both returned and written to the first argument. The same variable serves
        // all calls, so each call must replace the earlier text and not add to it.
        EXPECT_EQ(kelvo_wstring(u"ABC_x_Q"), name);
        EXPECT_EQ(kelvo_wstring(u"N"), builder.BuildName(name, kelvo_wstring(), kelvo_wstring(u"N"), {&abc}));
        // A non-terminal gives its SQL-92 text; only character literals lose their quotes.
        EXPECT_EQ(kelvo_wstring(u"'_f(\"a\")"), builder.BuildName(name, kelvo_wstring(), kelvo_wstring(), {&quote, &call}));
        // The sum is rendered with parentheses, the identifier in double quotes and the
        // hexadecimal literal as it was written.
        EXPECT_EQ(kelvo_wstring(u"(\"a\" + 0x0F)"), builder.BuildName(name, kelvo_wstring(), kelvo_wstring(), {&sum}));
        EXPECT_EQ(kelvo_wstring(u"'7'"), builder.BuildName(name, kelvo_wstring(), kelvo_wstring(), {&number}));
    }

    // REAL is accepted while FLOAT and DOUBLE are refused, although none of the three gets a sort
    // key getter: acceptance and sorting are decided apart.
    TEST(TypeAcceptanceHandler, FloatAndDoubleAreRefused)
    {
        // A plain TEST has no engine fixture behind it, so the typed-data services are installed
        // here before the handler is created.
        Kelvo::Support::Testing::InstallTypedDataServices();
        DSIExtTypeAcceptanceHandler handler;
        EXPECT_TRUE(handler.AcceptsType(SQL_INTEGER));
        EXPECT_TRUE(handler.AcceptsType(SQL_REAL));
        EXPECT_FALSE(handler.AcceptsType(SQL_FLOAT));
        EXPECT_FALSE(handler.AcceptsType(SQL_DOUBLE));
    }
}
