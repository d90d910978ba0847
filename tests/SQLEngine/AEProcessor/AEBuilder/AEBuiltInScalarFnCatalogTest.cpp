/*
 * Checks how the catalogue of built-in scalar functions types a call: from a function id and an
 * argument list it expects a result type, argument types and column metadata, or a named error.
 * The first group of tests runs over a small context whose answers are fixed here. The second runs
 * over a context made from a statement's data engine, so engine and connection properties take
 * part. In both groups a Make helper builds the metadata and then validates it, and CaptureFailure
 * turns an error of either step into a value the test can compare. The case tables hold callables
 * that build an argument list, so a run gets nodes of its own and can give them away.
 */
#include <sqlext.h>
#include <sqlucode.h>

#include <functional>
#include <limits>
#include <string>
#include <utility>

#include <gtest/gtest.h>

#include "DSI/ConnectionTestSupport.h"
#include "DSI/DSIColumnMetadata.h"
#include "SQLEngine/AEProcessor/AEBuilder/AEBuiltInScalarFnCatalog.h"
#include "SQLEngine/AEProcessor/AEBuilder/AEMetadataContext.h"
#include "SQLEngine/Common/AEScalarFnTable.h"
#include "SQLEngine/AEProcessor/AETree/AETreeTestSupport.h"
#include "SQLEngine/AEProcessor/AETree/Value/AENegate.h"
#include "SQLEngine/AEProcessor/AETree/Value/AENull.h"
#include "SQLEngine/AEProcessor/AETree/Value/AEScalarFn.h"
#include "SQLEngine/DSIExt/DSIExtSupportedConversions.h"
#include "SQLEngine/DSIExt/DataEnginePropertyKey.h"
#include "DSI/DSIConnProperties.h"
#include "Support/AttributeData.h"
#include "Support/TypedDataWrapper/TDWExactNumericType.h"
#include "Support/TypedDataWrapper/ValueTestHelpers.h"

namespace
{
    using namespace Kelvo::SQLEngine;
    using Kelvo::Support::kelvo_wstring;
    using Kelvo::Support::SqlTypeMetadata;
    using KelvoTest::CaptureFailure;
    using KelvoTest::Column;
    using KelvoTest::List;
    using KelvoTest::Literal;

    using Args = std::function<std::unique_ptr<AEValueList>()>;

    /// A data engine with a type name of its own ("DATE" names TIMESTAMP), a chosen POWER
    /// exponent and one refused conversion (BINARY to VARCHAR).
    class TestEngineContext : public AEMetadataContext
    {
    public:
        // Overrides a single answer and leaves the other pairs to the base class, so a cast such
        // as VARCHAR to INTEGER is still decided by the ordinary rules.
        class Conversions : public DSIExtSupportedConversions
        {
        public:
            bool IsSupportedConversion(std::int16_t in_source, std::int16_t in_target) override
            {
                // The pair is directed and exact: VARCHAR to BINARY, or BINARY to WVARCHAR, goes
                // on to the base class.
                if (SQL_BINARY == in_source && SQL_VARCHAR == in_target)
                {
                    return false;
                }
                return DSIExtSupportedConversions::IsSupportedConversion(in_source, in_target);
            }
        };

        // Returns a reference to a member, so the answer can be used only while the context lives;
        // the tests keep the context in scope for the whole call.
        ISupportedConversions& GetSupportedConversions() override
        {
            return m_conversions;
        }

        // While this is false, a literal exponent of POWER must be an integer: POWER(-8, 0.5) then
        // fails with ScalarFnIntegerLiteralConvError, reporting the text 0.5.
        bool IsPowerDoubleExponent() override
        {
            return m_powerDouble;
        }

        // The length that DATABASE gives its result. Zero means that none is reported, and the
        // result is then expected to be 128 characters long.
        std::uint16_t GetMaxCatalogNameLength() override
        {
            return m_catalogLength;
        }

        // Returns 0 for a name the engine does not define, and the catalogue then falls back to
        // its own type names. That is why a cast to "integer" still gives SQL_INTEGER here, while
        // "DATE" becomes a TIMESTAMP.
        std::int16_t GetSqlTypeFromString(const kelvo_wstring& in_typeName) override
        {
            return (kelvo_wstring(u"DATE") == in_typeName) ? SQL_TYPE_TIMESTAMP : 0;
        }

        Conversions m_conversions;
        // Changed by the refusal test from its case before the call is typed; the other tests of
        // this context keep the integer exponent.
        bool m_powerDouble = false;
        std::uint16_t m_catalogLength = 0;
    };

    // The text is passed without quotes, as the value of the literal. Its content matters to the
    // typing: '12.345' gives a cast to DECIMAL the scale 3.
    AEValueExprPtr Str(const char* in_text)
    {
        return Literal(PS_LITERAL_CHARSTR, in_text);
    }

    // A literal of the decimal kind. It also carries 18446744073709551615, the largest unsigned
    // 64-bit number, as a length that must be refused.
    AEValueExprPtr Num(const char* in_text)
    {
        return Literal(PS_LITERAL_DECIMAL, in_text);
    }

    // An unsigned integer literal, so the text holds no sign; a negative number is written as
    // Neg(Int("1")).
    AEValueExprPtr Int(const char* in_text)
    {
        return Literal(PS_LITERAL_USINT, in_text);
    }

    // Takes over the operand and puts a negation node above it. The catalogue therefore sees -1 as
    // a negation over the literal 1, and has to look through the sign to judge the value, as for
    // MOD(5, -0).
    AEValueExprPtr Neg(AEValueExprPtr in_operand)
    {
        return AEValueExprPtr(new AENegate(std::move(in_operand)));
    }

    // A word that selects something instead of being a value: the part of EXTRACT, the interval of
    // TIMESTAMPADD or the target type of CAST. The tests pass it in upper and lower case, and both
    // must be understood.
    AEValueExprPtr Key(const char* in_keyword)
    {
        return Literal(PS_LITERAL_KEYWORD, in_keyword);
    }

    // Runs both steps for one call, so a test sees the refusals of either. The argument list is
    // only borrowed, and a null list stands for a call without arguments. The name is "fn"
    // whatever the id, which shows where an error reports the name as written and where it reports
    // the catalogue's own, such as "ABS".
    AEScalarFnTypes Make(TestEngineContext& in_context, std::int32_t in_id, const AEValueList* in_args)
    {
        AEScalarFnTypes types = AEScalarFnMetadataFactory::MakeNewMetadata(&in_context, kelvo_wstring(u"fn"), in_id, in_args);
        // Gives nothing back and reports by throwing, so the types made above reach the caller
        // only when the arguments pass this step too.
        AEScalarFnMetadataFactory::ValidateMetadata(&in_context, kelvo_wstring(u"fn"), in_id, in_args);
        return types;
    }

    // The largest signed 32-bit value. A computed length above it is expected to be cut down to
    // it, and a declared length of one more is refused.
    constexpr std::int64_t MAX_LENGTH = 2147483647;

    /// The process-wide type services every metadata is made by.
    class AEBuiltInScalarFnCatalogTest : public ::testing::Test
    {
    protected:
        // Runs before each test of the fixture, ahead of the first type record; the tests do not
        // depend on one another for it.
        void SetUp() override
        {
            Kelvo::Support::Testing::InstallTypedDataServices();
        }
    };

    /// Checks the sizes that are not -1.
    void ExpectSizes(const SqlTypeMetadata& in_result, std::int64_t in_length, std::int16_t in_precision, std::int16_t in_scale)
    {
        // Tests for zero or more, so an expected size of zero is compared as well: the scale of
        // DECIMAL(10, 0) is checked and not skipped.
        if (in_length >= 0)
        {
            EXPECT_EQ(in_length, in_result.GetLength());
        }
        if (in_precision >= 0)
        {
            EXPECT_EQ(in_precision, in_result.GetPrecision());
        }
        if (in_scale >= 0)
        {
            EXPECT_EQ(in_scale, in_result.GetScale());
        }
    }

    /// Arguments of a fitting type for each argument class.
    AEValueExprPtr ArgumentFor(AEScalarFnArgClass in_class)
    {
        // A TIMESTAMP holds both a date and a time, so one column serves both date-time classes.
        // Classes without a case of their own get an INTEGER, so a new class for which an INTEGER
        // does not fit needs a case here, or the calls built from it are refused.
        switch (in_class)
        {
            case AEScalarFnArgClass::Character: return Column(u"s", SQL_VARCHAR, 20);
            case AEScalarFnArgClass::ApproximateNumeric: return Column(u"d", SQL_DOUBLE);
            case AEScalarFnArgClass::Date:
            case AEScalarFnArgClass::Time: return Column(u"t", SQL_TYPE_TIMESTAMP);
            default: return Column(u"i", SQL_INTEGER);
        }
    }

    // Every id types a call of its own argument count: the result type of each, and the
    // number of argument types it asks for.
    TEST_F(AEBuiltInScalarFnCatalogTest, EveryIdTypesACall)
    {
        // Indexed by function id, so the order of the entries is what ties a type to its function:
        // entry 30 is SQL_NUMERIC because the call made below for id 30 is EXTRACT of SECOND,
        // which has a fraction. A new function needs its type at the position of its id. An entry
        // left out at the end would be 0 and fail the comparison for that id.
        const std::int16_t expected[AE_SCALAR_FN_COUNT] = {
            SQL_INTEGER, SQL_CHAR, SQL_VARCHAR, SQL_VARCHAR, SQL_VARCHAR, SQL_VARCHAR, SQL_INTEGER, SQL_INTEGER,
            SQL_INTEGER, SQL_VARCHAR, SQL_VARCHAR, SQL_VARCHAR, SQL_VARCHAR, SQL_VARCHAR, SQL_VARCHAR, SQL_WVARCHAR,
            SQL_VARCHAR, SQL_VARCHAR, SQL_VARCHAR, SQL_TYPE_DATE, SQL_TYPE_TIME, SQL_TYPE_DATE, SQL_TYPE_TIME,
            SQL_TYPE_TIME, SQL_TYPE_TIMESTAMP, SQL_TYPE_TIMESTAMP, SQL_WVARCHAR, SQL_INTEGER, SQL_INTEGER, SQL_INTEGER,
            SQL_NUMERIC, SQL_INTEGER, SQL_INTEGER, SQL_INTEGER, SQL_WVARCHAR, SQL_TYPE_TIMESTAMP, SQL_INTEGER,
            SQL_INTEGER, SQL_TYPE_TIMESTAMP, SQL_BIGINT, SQL_INTEGER, SQL_INTEGER, SQL_INTEGER, SQL_INTEGER, SQL_DOUBLE,
            SQL_DOUBLE, SQL_DOUBLE, SQL_DOUBLE, SQL_BIGINT, SQL_DOUBLE, SQL_DOUBLE, SQL_DOUBLE, SQL_DOUBLE, SQL_BIGINT,
            SQL_DOUBLE, SQL_DOUBLE, SQL_INTEGER, SQL_DOUBLE, SQL_DOUBLE, SQL_DOUBLE, SQL_DOUBLE, SQL_DOUBLE,
            SQL_INTEGER, SQL_DOUBLE, SQL_DOUBLE, SQL_DOUBLE, SQL_DOUBLE, SQL_INTEGER, SQL_WVARCHAR, SQL_INTEGER,
            SQL_WCHAR, SQL_WVARCHAR, SQL_INTEGER, SQL_DECIMAL, SQL_VARCHAR, SQL_VARCHAR, SQL_VARCHAR, SQL_VARCHAR,
            SQL_VARCHAR, SQL_INTEGER, SQL_VARCHAR, SQL_INTEGER, SQL_INTEGER, SQL_INTEGER, SQL_CHAR, SQL_VARCHAR,
            SQL_VARCHAR, SQL_DOUBLE, SQL_VARCHAR, SQL_VARBINARY, SQL_BIGINT, SQL_INTEGER};
        // One context serves the whole loop, since nothing here changes its settings.
        TestEngineContext context;
        for (const AEScalarFnInfo& row : AE_SCALAR_FNS)
        {
            SCOPED_TRACE(row.m_id);
            std::unique_ptr<AEValueList> args;
            // Picks out the ids for which a column of the right class is not enough: those that
            // need a keyword, a constant, or two arguments with a known common type. The rest take
            // the default branch.
            switch (row.m_id)
            {
                // SECOND is the part whose result is NUMERIC; YEAR would give an INTEGER and not
                // match entry 30 of the table.
                case 30: args = List({Key("SECOND"), Column(u"t", SQL_TYPE_TIMESTAMP)}); break;
                case 38: args = List({Key("SQL_TSI_DAY"), Column(u"i", SQL_INTEGER), Column(u"t", SQL_TYPE_TIMESTAMP)}); break;
                // The keyword is in lower case here and in upper case for id 38, so both spellings
                // are read.
                case 39: args = List({Key("sql_tsi_hour"), Column(u"t", SQL_TYPE_TIMESTAMP), Column(u"u", SQL_TYPE_TIMESTAMP)}); break;
                case 69:
                // The result is the common type of the two arguments, so two INTEGER columns lead
                // to the INTEGER that the table expects for both ids.
                case 79: args = List({Column(u"i", SQL_INTEGER), Column(u"j", SQL_INTEGER)}); break;
                // CONVERT names its target with the SQL_ prefix; a plain INTEGER is refused, as
                // CastAndConvertTargets shows.
                case 72: args = List({Column(u"s", SQL_VARCHAR, 20), Key("SQL_INTEGER")}); break;
                // Places read from a column the server refuses: a constant.
                case SE_FN_ROUND:
                // Rounding to 0 places by a literal meets the rule that the count of places is a
                // constant.
                case SE_FN_BROUND: args = List({Column(u"i", SQL_INTEGER), Int("0")}); break;
                // A seed read from a column the server refuses: a constant.
                case SE_FN_RAND1: args = List({Int("7")}); break;
                // Four arguments: the value, the target type, its precision and its scale. The
                // last two are parameters of the type and get no argument types of their own.
                case 73: args = List({Column(u"s", SQL_VARCHAR, 20), Key("DECIMAL"), Int("10"), Int("2")}); break;
                // Builds the shortest call the row allows. When the row asks for no arguments, the
                // list stays null, which is how a call without arguments is passed.
                default:
                    if (row.m_minArgs > 0)
                    {
                        args = std::make_unique<AEValueList>();
                        for (std::size_t i = 0; i < row.m_minArgs; ++i)
                        {
                            // The row's classes are read by position and only below its smallest
                            // argument count, so optional arguments are not built.
                            args->AddValue(ArgumentFor(row.m_classes[i]));
                        }
                    }
            }
            AEScalarFnTypes types;
            const KelvoTest::Failure failure = CaptureFailure([&] { types = Make(context, row.m_id, args.get()); });
            // Stops the test at the first id that fails, because after an error the types are
            // empty and the result pointer below would be null. The trace names the id.
            ASSERT_FALSE(failure.m_thrown) << failure.m_keyOrText;
            ASSERT_TRUE(types.m_result);
            EXPECT_EQ(expected[row.m_id], types.m_result->GetSqlType());
            // Leaves out the five calls built above with a keyword argument. For a cast the two
            // numbers differ: the call to id 73 has four arguments, and CastAndConvertTargets
            // expects two argument types. For the other ids there is one argument type for each
            // argument passed.
            if (72 != row.m_id && 73 != row.m_id && 30 != row.m_id && 38 != row.m_id && 39 != row.m_id)
            {
                EXPECT_EQ(row.m_minArgs, types.m_arguments.size());
            }
        }
        // An id that stands for no built-in function must be refused, not typed by some default.
        // The error carries one parameter, the name as the caller wrote it.
        const KelvoTest::Failure unknown = CaptureFailure([&] { Make(context, AE_SCALAR_FN_BY_NAME, nullptr); });
        EXPECT_EQ("InvalidScalarFnName", unknown.m_keyOrText);
        ASSERT_EQ(1u, unknown.m_parameters.size());
        EXPECT_EQ("fn", unknown.m_parameters[0]);
    }

    // One row of the table below: a call, and the parts of its result type worth checking. A size
    // of -1 is not compared, so a row can pin down a precision without stating a length.
    struct ResultCase
    {
        const char* m_what;
        std::int32_t m_id;
        // A callable, not a list, so the nodes are built when the row is run. The callables of the
        // table capture the local helpers V and W by reference and must be run before the test
        // function returns.
        Args m_args;
        std::int16_t m_type;
        std::int64_t m_length;   // -1: not checked
        std::int16_t m_precision; // -1: not checked
        std::int16_t m_scale;     // -1: not checked
    };

    // Lengths of text results are computed from the arguments. CONCAT adds them: 3000 + 1097 =
    // 4097 stays VARCHAR, one more turns to LONGVARCHAR. INSERT adds source and inserted text
    // without taking off the deleted part: 4000 + 97 = 4097. An INTEGER counts as the 11
    // characters of its display, so 10 + 11 = 21. REPEAT multiplies by a literal count, 10 * 3 =
    // 30, and takes 4096 when the count is a column. The server's SOUNDEX takes the larger of 4
    // and the text's length.
    TEST_F(AEBuiltInScalarFnCatalogTest, ResultLengthsPrecisionsAndScales)
    {
        // The length is the only thing that varies, so the rows can be placed exactly on both
        // sides of a limit: for REPLACE, 4096 keeps VARCHAR and an operand of 4097 leads to a long
        // type of the largest length.
        const auto V = [](std::int64_t in_length) { return Column(u"v", SQL_VARCHAR, in_length); };
        // The wide counterpart. One wide argument is enough to make the result wide: V(10) with
        // W(5) gives WVARCHAR(15).
        const auto W = [](std::int64_t in_length) { return Column(u"w", SQL_WVARCHAR, in_length); };
        // Exact results are sized by integral digits, which are precision less scale, plus the
        // larger scale. MOD takes the fewer integral digits: DECIMAL(10,2) and DECIMAL(8,4) have 8
        // and 4, so 4 + 4 gives DECIMAL(8,4); with the literal 7, 1 + 2 gives DECIMAL(3,2). IFNULL
        // takes the more, since either value may be returned: INTEGER with DECIMAL(2,1) has 10 and
        // 1, so 10 + 1 gives DECIMAL(11,1).
        const ResultCase cases[] = {
            {"CONCAT to 4097 stays VARCHAR", 2, [&] { return List({V(3000), V(1097)}); }, SQL_VARCHAR, 4097, -1, -1},
            {"CONCAT to 4098", 2, [&] { return List({V(3000), V(1098)}); }, SQL_LONGVARCHAR, 4098, -1, -1},
            {"CONCAT wide", 2, [&] { return List({V(10), W(5)}); }, SQL_WVARCHAR, 15, -1, -1},
            {"CONCAT past the limit", 2, [&] { return List({V(MAX_LENGTH), V(5)}); }, SQL_LONGVARCHAR, MAX_LENGTH, -1, -1},
            {"CONCAT with an INTEGER uses its display size", 2, [&] { return List({V(10), Column(u"i", SQL_INTEGER)}); }, SQL_VARCHAR, 21, -1, -1},
            {"INSERT to 4096", 3, [&] { return List({V(4000), Int("1"), Int("2"), V(96)}); }, SQL_VARCHAR, 4096, -1, -1},
            {"INSERT to 4097", 3, [&] { return List({V(4000), Int("1"), Int("2"), V(97)}); }, SQL_VARCHAR, 4097, -1, -1},
            {"INSERT to 4098", 3, [&] { return List({V(4000), Int("1"), Int("2"), V(98)}); }, SQL_LONGVARCHAR, 4098, -1, -1},
            {"INSERT of an overflowing operand is clamped", 3,
             [&] { return List({V(MAX_LENGTH), Int("1"), Int("2"), V(MAX_LENGTH)}); }, SQL_LONGVARCHAR, MAX_LENGTH, -1, -1},
            {"REPLACE of 4096", 11, [&] { return List({V(4096), V(3), V(3)}); }, SQL_VARCHAR, 4096, -1, -1},
            {"REPLACE of 4097", 11, [&] { return List({V(10), V(4097), V(3)}); }, SQL_LONGVARCHAR, MAX_LENGTH, -1, -1},
            {"REPLACE of a wide overflowing operand", 11, [&] { return List({W(MAX_LENGTH), V(3), V(3)}); }, SQL_WLONGVARCHAR, MAX_LENGTH, -1, -1},
            // A literal count: every repetition, as the server's text holds them.
            {"REPEAT of VARCHAR(10)", 10, [&] { return List({V(10), Int("3")}); }, SQL_VARCHAR, 30, -1, -1},
            {"REPEAT 3000 times", 10, [&] { return List({V(2), Int("3000")}); }, SQL_LONGVARCHAR, 6000, -1, -1},
            {"REPEAT of a column count", 10, [&] { return List({V(10), Column(u"i", SQL_INTEGER)}); }, SQL_VARCHAR, 4096, -1, -1},
            {"REPEAT of 5000", 10, [&] { return List({Column(u"l", SQL_LONGVARCHAR, 5000), Int("3")}); }, SQL_LONGVARCHAR, 15000, -1, -1},
            {"LTRIM of DECIMAL", 9, [&] { return List({Column(u"d", SQL_DECIMAL, 0, 10, 2)}); }, SQL_WVARCHAR, 256, -1, -1},
            // An escape's SOUNDEX is the server's: a text that begins with no letter is kept.
            {"SOUNDEX", 14, [&] { return List({V(50)}); }, SQL_VARCHAR, 50, -1, -1},
            {"ABS of INTEGER", 43, [&] { return List({Column(u"i", SQL_INTEGER)}); }, SQL_INTEGER, -1, -1, -1},
            {"ABS of a character column", 43, [&] { return List({V(5)}); }, SQL_DOUBLE, -1, -1, -1},
            {"MOD of DECIMALs", 56, [&] { return List({Column(u"a", SQL_DECIMAL, 0, 10, 2), Column(u"b", SQL_DECIMAL, 0, 8, 4)}); }, SQL_DECIMAL, -1, 8, 4},
            // A remainder: the fewer integral digits, the larger scale; a BIGINT counts twenty
            // digits, an integer literal its own.
            {"MOD of DECIMAL(10,2) and BIGINT", 56, [&] { return List({Column(u"a", SQL_DECIMAL, 0, 10, 2), Column(u"b", SQL_BIGINT)}); },
             SQL_DECIMAL, -1, 10, 2},
            {"MOD of DECIMAL(38,2) and BIGINT", 56, [&] { return List({Column(u"a", SQL_DECIMAL, 0, 38, 2), Column(u"b", SQL_BIGINT)}); },
             SQL_DECIMAL, -1, 22, 2},
            {"MOD of INTEGER and DECIMAL(10,2)", 56, [&] { return List({Column(u"i", SQL_INTEGER), Column(u"a", SQL_DECIMAL, 0, 10, 2)}); },
             SQL_DECIMAL, -1, 10, 2},
            {"MOD of DECIMAL(10,2) and 7", 56, [&] { return List({Column(u"a", SQL_DECIMAL, 0, 10, 2), Int("7")}); }, SQL_DECIMAL, -1, 3, 2},
            {"MOD of 1234 and DECIMAL(10,2)", 56, [&] { return List({Int("1234"), Column(u"a", SQL_DECIMAL, 0, 10, 2)}); }, SQL_DECIMAL, -1, 6, 2},
            {"MOD of DECIMAL(38,2) and DECIMAL(38,10)", 56,
             [&] { return List({Column(u"a", SQL_DECIMAL, 0, 38, 2), Column(u"b", SQL_DECIMAL, 0, 38, 10)}); }, SQL_DECIMAL, -1, 38, 10},
            {"MOD of INTEGER and 7", 56, [&] { return List({Column(u"i", SQL_INTEGER), Int("7")}); }, SQL_INTEGER, -1, -1, -1},
            {"DATABASE, none reported", 68, [] { return std::unique_ptr<AEValueList>(); }, SQL_WVARCHAR, 128, -1, -1},
            {"CURRENT_TIMESTAMP(3)", 25, [&] { return List({Int("3")}); }, SQL_TYPE_TIMESTAMP, -1, 3, -1},
            {"CURRENT_TIMESTAMP(c)", 25, [&] { return List({Column(u"i", SQL_INTEGER)}); }, SQL_TYPE_TIMESTAMP, -1, 9, -1},
            {"EXTRACT SECOND of a literal", 30, [&] { return List({Key("SECOND"), Str("2020-01-01 10:00:00.123")}); }, SQL_NUMERIC, -1, 5, 3},
            {"EXTRACT SECOND of a column", 30, [&] { return List({Key("SECOND"), V(30)}); }, SQL_NUMERIC, -1, 11, 9},
            {"EXTRACT YEAR", 30, [&] { return List({Key("YEAR"), V(30)}); }, SQL_INTEGER, -1, -1, -1},
            // IFNULL takes the common type of its two arguments, as COALESCE does; a bare NULL
            // takes the other's.
            {"IFNULL of INTEGER and DECIMAL(2,1)", 69, [&] { return List({Column(u"i", SQL_INTEGER), Column(u"d", SQL_DECIMAL, 0, 2, 1)}); },
             SQL_DECIMAL, -1, 11, 1},
            {"IFNULL of BIGINT and DECIMAL(2,1)", 69, [&] { return List({Column(u"b", SQL_BIGINT), Column(u"d", SQL_DECIMAL, 0, 2, 1)}); },
             SQL_DECIMAL, -1, 21, 1},
            {"IFNULL of DECIMAL(5,2) and DECIMAL(10,4)", 69,
             [&] { return List({Column(u"a", SQL_DECIMAL, 0, 5, 2), Column(u"b", SQL_DECIMAL, 0, 10, 4)}); }, SQL_DECIMAL, -1, 10, 4},
            {"IFNULL of DECIMAL(20,2) and DECIMAL(38,10)", 69,
             [&] { return List({Column(u"a", SQL_DECIMAL, 0, 20, 2), Column(u"b", SQL_DECIMAL, 0, 38, 10)}); }, SQL_DECIMAL, -1, 38, 10},
            {"IFNULL of INTEGER and DOUBLE", 69, [&] { return List({Column(u"i", SQL_INTEGER), Column(u"f", SQL_DOUBLE)}); }, SQL_DOUBLE, -1, -1, -1},
            {"IFNULL of INTEGER and BIGINT", 69, [&] { return List({Column(u"i", SQL_INTEGER), Column(u"b", SQL_BIGINT)}); }, SQL_BIGINT, -1, -1, -1},
            {"IFNULL of DATE and TIMESTAMP", 69, [&] { return List({Column(u"d", SQL_TYPE_DATE), Column(u"t", SQL_TYPE_TIMESTAMP)}); },
             SQL_TYPE_TIMESTAMP, -1, -1, -1},
            {"IFNULL of NULL and INTEGER", 69, [&] { return List({AEValueExprPtr(new AENull()), Column(u"i", SQL_INTEGER)}); }, SQL_INTEGER, -1, -1, -1},
            {"IFNULL of DECIMAL(5,2) and NULL", 69, [&] { return List({Column(u"d", SQL_DECIMAL, 0, 5, 2), AEValueExprPtr(new AENull())}); },
             SQL_DECIMAL, -1, 5, 2},
            {"IFNULL of VARCHAR(3) and VARCHAR(10)", 69, [&] { return List({V(3), V(10)}); }, SQL_VARCHAR, 10, -1, -1},
            // The server's own functions: NVL is IFNULL's type, SUBSTR its text's, DATE_FORMAT a
            // text of its own (the server's STRING).
            {"NVL of INTEGER and DECIMAL(2,1)", 79, [&] { return List({Column(u"i", SQL_INTEGER), Column(u"d", SQL_DECIMAL, 0, 2, 1)}); },
             SQL_DECIMAL, -1, 11, 1},
            {"SUBSTR of VARCHAR(10)", 77, [&] { return List({V(10), Int("2")}); }, SQL_VARCHAR, 10, -1, -1},
            {"SUBSTR of VARCHAR(10), 3 arguments", 78, [&] { return List({V(10), Int("2"), Int("3")}); }, SQL_VARCHAR, 10, -1, -1},
            {"DATE_FORMAT of a TIMESTAMP", 80, [&] { return List({Column(u"t", SQL_TYPE_TIMESTAMP), Str("yyyy-MM-dd")}); }, SQL_VARCHAR, 4096, -1, -1},
            {"LENGTH, the server's", 81, [&] { return List({V(10)}); }, SQL_INTEGER, -1, -1, -1},
            // The server's SOUNDEX keeps a text that begins with no letter: four characters or
            // the text's length.
            {"SOUNDEX of VARCHAR(2), the server's", 86, [&] { return List({V(2)}); }, SQL_VARCHAR, 4, -1, -1},
            {"SOUNDEX of VARCHAR(10), the server's", 86, [&] { return List({V(10)}); }, SQL_VARCHAR, 10, -1, -1},
            // The server cuts a REAL through a decimal and answers a DOUBLE.
            {"TRUNCATE of REAL, the server's", SE_FN_TRUNCATE, [&] { return List({Column(u"f", SQL_REAL), Int("2")}); }, SQL_DOUBLE, -1, -1, -1},
            {"TRUNCATE of DOUBLE, its own", SE_FN_TRUNCATE, [&] { return List({Column(u"f", SQL_DOUBLE), Int("2")}); }, SQL_DOUBLE, -1, -1, -1},
            {"SIGN of DECIMAL, the server's", 87, [&] { return List({Column(u"d", SQL_DECIMAL, 0, 10, 2)}); }, SQL_DOUBLE, -1, -1, -1},
            {"TIMESTAMPADD keeps the literal's digits", 38,
             [&] { return List({Key("SQL_TSI_DAY"), Int("1"), Str("2020-01-01 10:00:00.12")}); }, SQL_TYPE_TIMESTAMP, -1, 2, -1},
        };
        for (const ResultCase& c : cases)
        {
            // Names the row in the report of any failure below it, since the checks are shared by
            // the whole table.
            SCOPED_TRACE(c.m_what);
            TestEngineContext context;
            // The list is held here through the typing of the call, which only borrows it.
            const std::unique_ptr<AEValueList> args = c.m_args();
            AEScalarFnTypes types;
            const KelvoTest::Failure failure = CaptureFailure([&] { types = Make(context, c.m_id, args.get()); });
            // Ends the test here on an error, since the result pointer read below would be null.
            ASSERT_FALSE(failure.m_thrown) << failure.m_keyOrText;
            EXPECT_EQ(c.m_type, types.m_result->GetSqlType());
            // For date-time results the precision is the count of fraction digits:
            // CURRENT_TIMESTAMP(3) gives 3, and a column in its place gives the full 9. EXTRACT of
            // SECOND is a number with two digits for the seconds and the fraction as its scale: a
            // literal ending in 00.123 gives precision 5 and scale 3, a column gives 11 and 9.
            ExpectSizes(*types.m_result, c.m_length, c.m_precision, c.m_scale);
        }
    }

    // A number or a date-time value read as text is read in the encoding the engine writes
    // wide text in (UTF-16): read otherwise, "12345" was two characters and UCASE gave "1234".
    TEST_F(AEBuiltInScalarFnCatalogTest, ANumberOrDateReadAsTextIsReadAsItIsWritten)
    {
        // Function id and type of the argument column. The four functions read their first
        // argument as text, and none of the columns is text, so the argument type must be a
        // conversion to wide text and not the column's own type.
        const std::pair<std::int32_t, std::int16_t> cases[] = {
            {SE_FN_LTRIM, SQL_DECIMAL}, {SE_FN_UCASE, SQL_INTEGER}, {SE_FN_SERVER_LENGTH, SQL_INTEGER}, {SE_FN_SUBSTR, SQL_TYPE_DATE}};
        for (const auto& [id, type] : cases)
        {
            SCOPED_TRACE(id);
            TestEngineContext context;
            // SUBSTR needs a start position as its second argument, while the other three take one
            // argument. The precision 10 and scale 2 are passed for the INTEGER column as well as
            // for the DECIMAL one.
            const std::unique_ptr<AEValueList> args =
                (SE_FN_SUBSTR == id) ? List({Column(u"v", type), Int("2")}) : List({Column(u"v", type, 0, 10, 2)});
            AEScalarFnTypes types;
            const KelvoTest::Failure failure = CaptureFailure([&] { types = Make(context, id, args.get()); });
            ASSERT_FALSE(failure.m_thrown) << failure.m_keyOrText;
            // Guards the access to the first element in the checks that follow.
            ASSERT_FALSE(types.m_arguments.empty());
            EXPECT_EQ(SQL_WVARCHAR, types.m_arguments[0]->GetSqlType());
            EXPECT_EQ(Kelvo::Support::ENC_UTF16_LE, types.m_arguments[0]->GetEncoding());
            // The encoding is compared only for a wide text result. LENGTH answers an INTEGER, for
            // which there is no text encoding to compare.
            if (types.m_result->IsWideCharacterType())
            {
                EXPECT_EQ(Kelvo::Support::ENC_UTF16_LE, types.m_result->GetEncoding());
            }
        }
    }

    // One row of the refusals: a call and the error it must end in. The error is compared by its
    // key and, where it says which literal or function was at fault, by its first parameter.
    struct RefusalCase
    {
        const char* m_what;
        std::int32_t m_id;
        Args m_args;
        // Handed to the context before the call, so a row can choose how POWER reads its exponent.
        bool m_powerDouble;
        const char* m_key;
        const char* m_firstParameter; // null: not checked
    };

    // Either step of Make may refuse a call, and the rows do not say which. They cover wrong
    // argument counts, types a function does not take, literals that cannot be read as the needed
    // type, and values outside a domain.
    TEST_F(AEBuiltInScalarFnCatalogTest, ArgumentsRefusedByTypeValueAndDomain)
    {
        // The rows for precision mark both ends: nine fraction digits are the most, so 10 is
        // refused as too large, and -1 as below zero. 70000 does not fit 16 bits and must be
        // reported as too large, not wrapped into range. The argument count error names the
        // function as the catalogue does, "ABS" or "MOD", except for id 74, where it repeats the
        // written name "fn".
        const RefusalCase cases[] = {
            {"MOD(5, 0)", 56, [] { return List({Int("5"), Int("0")}); }, false, "DivisionByZero", nullptr},
            {"MOD(5, -0)", 56, [] { return List({Int("5"), Neg(Int("0"))}); }, false, "DivisionByZero", nullptr},
            {"POWER(-8, 0.5) with integer exponents", 58, [] { return List({Neg(Int("8")), Num("0.5")}); }, false, "ScalarFnIntegerLiteralConvError", "0.5"},
            {"ABS('x')", 43, [] { return List({Str("x")}); }, false, "ScalarFnLiteralConvError", "x"},
            {"DAYNAME('abc')", 26, [] { return List({Str("abc")}); }, false, "ScalarFnLiteralConvError", "abc"},
            {"EXTRACT(HOUR FROM date)", 30, [] { return List({Key("HOUR"), Column(u"d", SQL_TYPE_DATE)}); }, false, "InvalidExtractType", nullptr},
            {"EXTRACT of an INTEGER", 30, [] { return List({Key("YEAR"), Column(u"i", SQL_INTEGER)}); }, false, "IncompatibleArgTypeForScalarFn", nullptr},
            {"TIMESTAMPADD(DAYS, ...)", 38, [] { return List({Key("DAYS"), Int("1"), Column(u"t", SQL_TYPE_TIMESTAMP)}); }, false, "InvalidFirstArgForTSAddFn", nullptr},
            {"ABS with two arguments", 43, [] { return List({Int("1"), Int("2")}); }, false, "InvalidScalarFnArgCount", "ABS"},
            {"SQRT without an argument", 65, [] { return std::unique_ptr<AEValueList>(); }, false, "InvalidScalarFnArgCount", "SQRT"},
            {"CURRENT_TIME with two arguments", 22, [] { return List({Int("1"), Int("2")}); }, false, "InvalidScalarFnArgCount", "CURRENT_TIME"},
            {"MOD with one argument", 56, [] { return List({Int("1")}); }, false, "InvalidScalarFnArgCount", "MOD"},
            {"LOWER counts by the name written", 74, [] { return std::unique_ptr<AEValueList>(); }, false, "InvalidScalarFnArgCount", "fn"},
            {"CURRENT_TIMESTAMP(10)", 25, [] { return List({Int("10")}); }, false, "MaxPrecisionExceeded", nullptr},
            {"CURRENT_TIME(-1)", 23, [] { return List({Neg(Int("1"))}); }, false, "PrecLessThanZero", nullptr},
            {"CURRENT_TIME(70000)", 23, [] { return List({Int("70000")}); }, false, "MaxPrecisionExceeded", nullptr},
            {"ABS of a DATE column", 43, [] { return List({Column(u"d", SQL_TYPE_DATE)}); }, false, "IncompatibleArgTypeForScalarFn", nullptr},
            // A literal pattern is read when the call is typed: what the driver cannot format is
            // refused then, by name.
            {"DATE_FORMAT of an era", 80, [] { return List({Column(u"t", SQL_TYPE_TIMESTAMP), Str("yyyy G")}); }, false, "SetOperationNotRunHere",
             "date_format pattern letter 'G'"},
            {"DATE_FORMAT with an unclosed quote", 80, [] { return List({Column(u"t", SQL_TYPE_TIMESTAMP), Str("yyyy 'x")}); }, false,
             "SetOperationNotRunHere", "date_format pattern text without its closing quote"},
            {"SUBSTR with one argument", 77, [] { return List({Str("abc")}); }, false, "InvalidScalarFnArgCount", "SUBSTR"},
            // SOUNDEX takes text alone, either spelling, as the server does.
            {"SOUNDEX of an integer column", SE_FN_SOUNDEX, [] { return List({Column(u"i", SQL_INTEGER)}); }, false, "InvalidArgForSoundExFn", nullptr},
            {"bare SOUNDEX of a DATE column", SE_FN_SERVER_SOUNDEX, [] { return List({Column(u"d", SQL_TYPE_DATE)}); }, false,
             "InvalidArgForSoundExFn", nullptr},
            {"bare SOUNDEX of a binary column", SE_FN_SERVER_SOUNDEX, [] { return List({Column(u"b", SQL_VARBINARY)}); }, false,
             "InvalidArgForSoundExFn", nullptr},
            // ROUND and BROUND round a number or text to a constant count of places.
            {"BROUND to places of a column", SE_FN_BROUND, [] { return List({Num("2.5"), Column(u"i", SQL_INTEGER)}); }, false,
             "InvalidRoundingArgument", "BROUND"},
            {"ROUND to places of an expression of a column", SE_FN_ROUND,
             [] { return List({Num("2.5"), Neg(Column(u"i", SQL_INTEGER))}); }, false, "InvalidRoundingArgument", "ROUND"},
            {"ROUND of a DATE column", SE_FN_ROUND, [] { return List({Column(u"d", SQL_TYPE_DATE), Int("0")}); }, false,
             "InvalidRoundingArgument", "ROUND"},
            {"BROUND of a truth value", SE_FN_BROUND, [] { return List({Column(u"b", SQL_BIT), Int("0")}); }, false,
             "InvalidRoundingArgument", "BROUND"},
            // RAND takes a constant seed: each opening seeds it once.
            {"RAND seeded by a column", SE_FN_RAND1, [] { return List({Column(u"i", SQL_INTEGER)}); }, false, "UnfoldableSeed", nullptr},
            {"RAND seeded by an expression of a column", SE_FN_RAND1, [] { return List({Neg(Column(u"i", SQL_INTEGER))}); }, false,
             "UnfoldableSeed", nullptr},
            {"EXTRACT SECOND of an over-long fraction", 30,
             [] { return List({Key("SECOND"), Str("2020-01-01 10:00:00.1234567891234567")}); }, false, "ScalarFnLiteralConvError", nullptr},
        };
        for (const RefusalCase& c : cases)
        {
            SCOPED_TRACE(c.m_what);
            TestEngineContext context;
            // Has to be set before Make runs, because the exponent is judged while the call is
            // typed and validated.
            context.m_powerDouble = c.m_powerDouble;
            const std::unique_ptr<AEValueList> args = c.m_args();
            const KelvoTest::Failure failure = CaptureFailure([&] { Make(context, c.m_id, args.get()); });
            // Stops here when the call was accepted, as there is then no key or parameter to
            // compare.
            ASSERT_TRUE(failure.m_thrown);
            EXPECT_EQ(c.m_key, failure.m_keyOrText);
            // Null marks rows whose error parameters are left open. The test is on the pointer, so
            // an empty string would be compared.
            if (nullptr != c.m_firstParameter)
            {
                ASSERT_FALSE(failure.m_parameters.empty());
                EXPECT_EQ(c.m_firstParameter, failure.m_parameters[0]);
            }
        }
    }

    // The counterpart of the refusals: calls that must pass both steps. A column's value is not
    // known when the call is typed, so SQRT(c) passes and so does EXTRACT of HOUR from a VARCHAR
    // column, although a DATE column is refused for having no hour. MONTH('abc') passes too, while
    // DAYNAME('abc') is among the refusals, so the two must not be brought under one rule.
    TEST_F(AEBuiltInScalarFnCatalogTest, AcceptedLiteralsAndUncheckedColumns)
    {
        // POWER(-8, 1) and POWER(0, -1) pass with the default integer exponent, since 1 and -1 are
        // integers; the refused 0.5 fails as a literal of the wrong kind, not for its negative
        // base.
        const std::pair<std::int32_t, Args> cases[] = {
            {44, [] { return List({Neg(Int("1"))}); }},                      // ACOS(-1)
            // Outside their domains the server answers NaN, an infinity or NULL, as for a
            // column's value: a literal is no error either.
            {65, [] { return List({Neg(Int("4"))}); }},                      // SQRT(-4)
            {54, [] { return List({Int("0")}); }},                           // LOG(0)
            {55, [] { return List({Neg(Int("1"))}); }},                      // LOG10(-1)
            {50, [] { return List({Num("0.0")}); }},                         // COT(0)
            {44, [] { return List({Num("1.5")}); }},                         // ACOS(1.5)
            {45, [] { return List({Neg(Int("2"))}); }},                      // ASIN(-2)
            {47, [] { return List({Int("0"), Int("0")}); }},                 // ATAN2(0, 0)
            {58, [] { return List({Int("0"), Neg(Int("1"))}); }},            // POWER(0, -1)
            {58, [] { return List({Neg(Int("8")), Int("1")}); }},            // POWER(-8, 1)
            {47, [] { return List({Int("0"), Column(u"d", SQL_DOUBLE)}); }},  // ATAN2(0, c)
            {65, [] { return List({Column(u"d", SQL_DOUBLE)}); }},           // SQRT(c)
            {33, [] { return List({Str("abc")}); }},                         // MONTH('abc')
            {30, [] { return List({Key("HOUR"), Column(u"s", SQL_VARCHAR, 30)}); }},
            {SE_FN_RAND1, [] { return List({Neg(Int("7"))}); }},             // RAND(-7)
        };
        for (const auto& [id, makeArgs] : cases)
        {
            // The trace shows the id alone, and 44, 47, 58 and 65 occur more than once; to tell
            // such rows apart, look at the error text printed with the failure.
            SCOPED_TRACE(id);
            TestEngineContext context;
            const std::unique_ptr<AEValueList> args = makeArgs();
            const KelvoTest::Failure failure = CaptureFailure([&] { Make(context, id, args.get()); });
            // Does not stop the loop, because nothing after it depends on the outcome: one run
            // reports every row that fails.
            EXPECT_FALSE(failure.m_thrown) << failure.m_keyOrText;
        }
    }

    // Calls the divisor check directly with values instead of argument nodes, once as a double and
    // once as an exact number. Both forms must raise the same key as a literal zero does when the
    // call is typed.
    TEST_F(AEBuiltInScalarFnCatalogTest, ValueFormsRefuseTheSameDomains)
    {
        using F = AEScalarFnMetadataFactory;
        // NaN compares unequal to zero, so a check of the form "equals 0" lets it through. The
        // last row holds the check to that.
        const double nan = std::numeric_limits<double>::quiet_NaN();
        // A label, the check to run and the key it must raise. A null key means that the check
        // must pass.
        const std::tuple<const char*, std::function<void()>, const char*> cases[] = {
            {"mod 0", [] { F::ValidateModArgs(0.0); }, "DivisionByZero"},
            {"mod exact 0", [] { F::ValidateModArgs(Kelvo::Support::TDWExactNumericType(std::int32_t{0})); }, "DivisionByZero"},
            {"mod exact 3", [] { F::ValidateModArgs(Kelvo::Support::TDWExactNumericType(std::int32_t{3})); }, nullptr},
            {"mod NaN passes", [nan] { F::ValidateModArgs(nan); }, nullptr},
        };
        for (const auto& [what, call, key] : cases)
        {
            SCOPED_TRACE(what);
            const KelvoTest::Failure failure = CaptureFailure(call);
            // Compares two truths, so it catches both a missing refusal and an unexpected one. The
            // key is looked at only where one is expected.
            EXPECT_EQ(nullptr != key, failure.m_thrown);
            if (nullptr != key)
            {
                EXPECT_EQ(key, failure.m_keyOrText);
            }
        }
    }

    // One row for CAST or CONVERT. A row with a key expects that error, and its type and sizes are
    // then not read; a row without one expects the type, with -1 for sizes left open.
    struct CastCase
    {
        const char* m_what;
        std::int32_t m_id;
        Args m_args;
        const char* m_key;     // null: built
        std::int16_t m_type;
        std::int64_t m_length;
        std::int16_t m_precision;
        std::int16_t m_scale;
    };

    // Id 73 is CAST and id 72 is CONVERT. CAST understands a type name with and without the SQL_
    // prefix; CONVERT takes just the prefixed form. The context is asked before the built-in
    // names, so "DATE" becomes a TIMESTAMP with 9 fraction digits here.
    TEST_F(AEBuiltInScalarFnCatalogTest, CastAndConvertTargets)
    {
        // The source is 40 characters long, which is the number to hold against the VARCHAR rows:
        // it returns wherever the declared length is absent or shorter.
        const auto V = [] { return Column(u"v", SQL_VARCHAR, 40); };
        // The length of a VARCHAR target is the larger of source and declared length: 10 gives 40,
        // and 50 gives 50. Lengths from 1 to 2147483647 are accepted, and 0, 2147483648 and 1.5
        // are refused. A DECIMAL may not have more scale than precision, so (10, 11) fails, while
        // (32767, 32767) passes that rule and fails on the largest precision. Without parameters
        // the digits of a literal decide: '12.345' gives scale 3, and '10:00:00.12' as TIME gives
        // precision 2.
        const CastCase cases[] = {
            {"CAST AS INTEGER", 73, [&] { return List({V(), Key("integer")}); }, nullptr, SQL_INTEGER, -1, -1, -1},
            {"CAST AS SQL_INTEGER", 73, [&] { return List({V(), Key("SQL_INTEGER")}); }, nullptr, SQL_INTEGER, -1, -1, -1},
            {"CONVERT to INTEGER is refused", 72, [&] { return List({V(), Key("INTEGER")}); }, "InvalidSecondArgForConvertFn", 0, -1, -1, -1},
            {"CONVERT to SQL_INTEGER", 72, [&] { return List({V(), Key("sql_integer")}); }, nullptr, SQL_INTEGER, -1, -1, -1},
            {"the engine's own name wins", 73, [&] { return List({V(), Key("DATE")}); }, nullptr, SQL_TYPE_TIMESTAMP, -1, 9, -1},
            {"INTERVAL DAY TO SECOND", 73, [&] { return List({V(), Key("INTERVAL DAY TO SECOND")}); }, nullptr, SQL_INTERVAL_DAY_TO_SECOND, -1, -1, -1},
            {"INTERVAL_DAY TO SECOND", 73, [&] { return List({V(), Key("INTERVAL_DAY TO SECOND")}); }, nullptr, SQL_INTERVAL_DAY_TO_SECOND, -1, -1, -1},
            {"interval hour to second", 73, [&] { return List({V(), Key("interval hour to second")}); }, nullptr, SQL_INTERVAL_HOUR_TO_SECOND, -1, -1, -1},
            {"an unknown type", 73, [&] { return List({V(), Key("TEXTISH")}); }, "InvalidSqlDataTypeSpecified", 0, -1, -1, -1},
            {"VARCHAR keeps the source length", 73, [&] { return List({V(), Key("VARCHAR")}); }, nullptr, SQL_VARCHAR, 40, -1, -1},
            // A text keeps its whole length through a shorter declared one; a longer one counts.
            {"VARCHAR(10)", 73, [&] { return List({V(), Key("VARCHAR"), Int("10")}); }, nullptr, SQL_VARCHAR, 40, -1, -1},
            {"VARCHAR(50)", 73, [&] { return List({V(), Key("VARCHAR"), Int("50")}); }, nullptr, SQL_VARCHAR, 50, -1, -1},
            {"VARCHAR(2147483647)", 73, [&] { return List({V(), Key("VARCHAR"), Int("2147483647")}); }, nullptr, SQL_VARCHAR, MAX_LENGTH, -1, -1},
            {"VARCHAR(2147483648)", 73, [&] { return List({V(), Key("VARCHAR"), Int("2147483648")}); }, "InvalidTypeParamForCastOrConvert", 0, -1, -1, -1},
            {"VARCHAR(18446744073709551615)", 73, [&] { return List({V(), Key("VARCHAR"), Num("18446744073709551615")}); }, "InvalidTypeParamForCastOrConvert", 0, -1, -1, -1},
            {"VARCHAR(0)", 73, [&] { return List({V(), Key("VARCHAR"), Int("0")}); }, "InvalidTypeParamForCastOrConvert", 0, -1, -1, -1},
            {"VARCHAR(1.5)", 73, [&] { return List({V(), Key("VARCHAR"), Num("1.5")}); }, "InvalidTypeParamForCastOrConvert", 0, -1, -1, -1},
            {"DECIMAL(10, 2)", 73, [&] { return List({V(), Key("DECIMAL"), Int("10"), Int("2")}); }, nullptr, SQL_DECIMAL, -1, 10, 2},
            {"DECIMAL(10, 0)", 73, [&] { return List({V(), Key("DECIMAL"), Int("10"), Int("0")}); }, nullptr, SQL_DECIMAL, -1, 10, 0},
            {"DECIMAL(32767, 32767)", 73, [&] { return List({V(), Key("DECIMAL"), Int("32767"), Int("32767")}); }, "MaxPrecisionExceeded", 0, -1, -1, -1},
            {"DECIMAL(10, 11)", 73, [&] { return List({V(), Key("DECIMAL"), Int("10"), Int("11")}); }, "InvalidTypeParamForCastOrConvert", 0, -1, -1, -1},
            {"DECIMAL(0)", 73, [&] { return List({V(), Key("DECIMAL"), Int("0")}); }, "InvalidTypeParamForCastOrConvert", 0, -1, -1, -1},
            {"'12.345' AS DECIMAL", 73, [&] { return List({Str("12.345"), Key("DECIMAL")}); }, nullptr, SQL_DECIMAL, -1, -1, 3},
            {"'10:00:00.12' AS TIME", 73, [&] { return List({Str("10:00:00.12"), Key("TIME")}); }, nullptr, SQL_TYPE_TIME, -1, 2, -1},
            {"1.5 AS DECIMAL keeps the literal's scale", 73, [&] { return List({Num("1.5"), Key("DECIMAL")}); }, nullptr, SQL_DECIMAL, -1, -1, 1},
            {"a column AS TIMESTAMP", 73, [&] { return List({V(), Key("TIMESTAMP")}); }, nullptr, SQL_TYPE_TIMESTAMP, -1, 9, -1},
            {"'1.25' AS INTERVAL SECOND", 73, [&] { return List({Str("1.25"), Key("INTERVAL SECOND")}); }, nullptr, SQL_INTERVAL_SECOND, -1, 2, -1},
            {"TIMESTAMP(3)", 73, [&] { return List({V(), Key("TIMESTAMP"), Int("3")}); }, nullptr, SQL_TYPE_TIMESTAMP, -1, 3, -1},
            {"TIMESTAMP(10)", 73, [&] { return List({V(), Key("TIMESTAMP"), Int("10")}); }, "MaxPrecisionExceeded", 0, -1, -1, -1},
            {"DOUBLE ignores its precision", 73, [&] { return List({V(), Key("DOUBLE PRECISION"), Int("5")}); }, nullptr, SQL_DOUBLE, -1, -1, -1},
            {"BINARY to VARCHAR is refused", 73, [&] { return List({Column(u"b", SQL_BINARY, 4), Key("VARCHAR")}); }, "CastConversionNotSupported", 0, -1, -1, -1},
            {"CONVERT BINARY to SQL_VARCHAR is refused", 72, [&] { return List({Column(u"b", SQL_BINARY, 4), Key("SQL_VARCHAR")}); }, "ConvertConversionNotSupported", 0, -1, -1, -1},
            {"CAST with one argument", 73, [&] { return List({V()}); }, "InvalidScalarFnArgCount", 0, -1, -1, -1},
        };
        for (const CastCase& c : cases)
        {
            SCOPED_TRACE(c.m_what);
            TestEngineContext context;
            const std::unique_ptr<AEValueList> args = c.m_args();
            AEScalarFnTypes types;
            const KelvoTest::Failure failure = CaptureFailure([&] { types = Make(context, c.m_id, args.get()); });
            // A refused call leaves no types to look at, so its row ends inside this branch.
            if (nullptr != c.m_key)
            {
                // Also fails when the call is accepted, because the text of a failure that did not
                // happen is empty and no key in the table is.
                EXPECT_EQ(c.m_key, failure.m_keyOrText);
                continue;
            }
            ASSERT_FALSE(failure.m_thrown) << failure.m_keyOrText;
            EXPECT_EQ(c.m_type, types.m_result->GetSqlType());
            // A cast has two argument types however many parameters follow the type name:
            // DECIMAL(10, 2) is a call of four arguments and still gives two. The second belongs
            // to the type name, which is read as VARCHAR text.
            ASSERT_EQ(2u, types.m_arguments.size());
            EXPECT_EQ(SQL_VARCHAR, types.m_arguments[1]->GetSqlType());
            ExpectSizes(*types.m_result, c.m_length, c.m_precision, c.m_scale);
        }
    }

    // The digits of an over-long fraction are capped at nine before they size the result.
    TEST_F(AEBuiltInScalarFnCatalogTest, ExtractSecondCapsTheFractionDigits)
    {
        TestEngineContext context;
        // 40000 digits is more than a signed 16-bit precision can hold (32767), so a digit count
        // stored before it is capped would overflow. The keyword is in lower case, unlike in the
        // other EXTRACT rows.
        const std::unique_ptr<AEValueList> args = List({Key("second"), Str(("2020-01-01 10:00:00." + std::string(40000, '1')).c_str())});
        // Runs the first step alone. Make would also validate the literal, and a fraction of 16
        // digits is already refused there, so the cap could not be seen through it.
        const AEScalarFnTypes types = AEScalarFnMetadataFactory::MakeNewMetadata(&context, kelvo_wstring(u"EXTRACT"), 30, args.get());
        EXPECT_EQ(SQL_NUMERIC, types.m_result->GetSqlType());
        // Two digits for the seconds and the nine left of the fraction: 2 + 9 = 11, the same as
        // for a column.
        EXPECT_EQ(11, types.m_result->GetPrecision());
        EXPECT_EQ(9, types.m_result->GetScale());
        ASSERT_EQ(2u, types.m_arguments.size());
        // The type the argument is read with has the same cap, so it agrees with the scale of the
        // result.
        EXPECT_EQ(9, types.m_arguments[1]->GetPrecision());
    }

    // A cast describes a column as well as a type. With a column as its source it keeps that
    // column's name; a number has neither a name nor a text length, so the length becomes 256 and
    // the coercibility 0.
    TEST_F(AEBuiltInScalarFnCatalogTest, CastColumnMetadataAndExpectedTypes)
    {
        TestEngineContext context;
        const std::unique_ptr<AEValueList> column = List({Column(u"v", SQL_VARCHAR, 40), Key("VARCHAR")});
        const AEScalarFnTypes fromColumn = Make(context, 73, column.get());
        // The column record is reached through a pointer, so its presence is asserted before its
        // name is read.
        ASSERT_TRUE(fromColumn.m_column);
        EXPECT_EQ(kelvo_wstring(u"v"), fromColumn.m_column->m_name);
        const std::unique_ptr<AEValueList> number = List({Int("5"), Key("VARCHAR")});
        const AEScalarFnTypes fromNumber = Make(context, 73, number.get());
        EXPECT_EQ(256, fromNumber.m_result->GetLength());
        ASSERT_TRUE(fromNumber.m_column);
        EXPECT_EQ(0, fromNumber.m_column->m_collatingCoercibility);
        // The number is read as the text it is cast to, not as an INTEGER, although the literal is
        // one.
        EXPECT_EQ(SQL_VARCHAR, fromNumber.m_arguments[0]->GetSqlType());
        const std::unique_ptr<AEValueList> interval = List({Column(u"v", SQL_VARCHAR, 40), Key("INTERVAL DAY")});
        // No leading precision is declared for INTERVAL DAY, and 9 is taken.
        EXPECT_EQ(9, Make(context, 73, interval.get()).m_result->GetIntervalPrecision());
    }
}

namespace
{
    using namespace Kelvo::SQLEngine;
    using Kelvo::Support::AttributeData;
    using Kelvo::Support::kelvo_wstring;
    using Kelvo::Support::SharedPtr;

    /// The built-in functions over a statement's data-engine context: its properties, its
    /// connection, its supported conversions and its parameters.
    class BuiltInScalarFnEngineTest : public KelvoTest::AETreeFixture
    {
    protected:
        // The same two steps as the helper of the other fixture, over a context made from the
        // statement. That context is made anew in each call, so an engine or connection property
        // takes effect when it is set before Make. The context ends with the call, and the types
        // are handed out without it.
        AEScalarFnTypes Make(std::int32_t in_id, const AEValueList* in_args)
        {
            AEDataEngineMetadataContext context(*Context());
            AEScalarFnTypes types = AEScalarFnMetadataFactory::MakeNewMetadata(&context, kelvo_wstring(u"fn"), in_id, in_args);
            AEScalarFnMetadataFactory::ValidateMetadata(&context, kelvo_wstring(u"fn"), in_id, in_args);
            return types;
        }

        // Wraps the node that AddParameter returns for this number. The tests count the numbers up
        // from 1, so each marker they build is a parameter of its own.
        AEValueExprPtr Param(std::uint16_t in_number)
        {
            return AEValueExprPtr(&AddParameter(in_number));
        }
    };

    // The arguments of POWER(-8, 0.5), shared by the two tests below. The call is the same in
    // both, so their opposite outcomes come from the engine property alone.
    std::unique_ptr<AEValueList> MinusEightToTheHalf()
    {
        return KelvoTest::List(
            {AEValueExprPtr(new AENegate(KelvoTest::Literal(PS_LITERAL_USINT, "8"))), KelvoTest::Literal(PS_LITERAL_DECIMAL, "0.5")});
    }

    // No property is set, so 0.5 is read as an integer and refused, as with the context of the
    // first group.
    TEST_F(BuiltInScalarFnEngineTest, PowerTakesAnIntegerExponentByDefault)
    {
        const std::unique_ptr<AEValueList> args = MinusEightToTheHalf();
        EXPECT_EQ("ScalarFnIntegerLiteralConvError", KelvoTest::CaptureFailure([&] { Make(58, args.get()); }).m_keyOrText);
    }

    // The value is set as a lower-case "y", so the test also fixes that this spelling switches the
    // exponent to a double.
    TEST_F(BuiltInScalarFnEngineTest, PowerTakesADoubleExponentWhenTheEngineSaysY)
    {
        // The context copies the engine's properties when it is made.
        SetEngineProperty(DEP_POWER_DOUBLE_EXPONENT, u"y");
        const std::unique_ptr<AEValueList> args = MinusEightToTheHalf();
        // -8 to the half is read, and left to be NaN, as the server answers it.
        EXPECT_EQ("", KelvoTest::CaptureFailure([&] { Make(58, args.get()); }).m_keyOrText);
        // Columns have no value to refuse, so this part looks at the type instead: the exponent
        // itself must be read as a double, or a fraction in the column would be lost.
        const std::unique_ptr<AEValueList> column = KelvoTest::List({KelvoTest::Column(u"d", SQL_DOUBLE), KelvoTest::Column(u"e", SQL_DOUBLE)});
        const AEScalarFnTypes types = Make(58, column.get());
        ASSERT_EQ(2u, types.m_arguments.size());
        EXPECT_EQ(SQL_DOUBLE, types.m_arguments[1]->GetSqlType());
    }

    // A length reported by the connection replaces the 128 that stands when none is reported.
    // DATABASE takes no arguments, so the list is null.
    TEST_F(BuiltInScalarFnEngineTest, DatabaseTakesTheCatalogNameLength)
    {
        SetConnectionProperty(Kelvo::DSI::DSI_CONN_MAX_CATALOG_NAME_LEN, AttributeData::MakeNewUInt16AttributeData(64));
        const AEScalarFnTypes types = Make(68, nullptr);
        EXPECT_EQ(SQL_WVARCHAR, types.m_result->GetSqlType());
        EXPECT_EQ(64, types.m_result->GetLength());
    }

    // The refusal comes from the statement's own conversion table here, so it shows that a cast
    // asks the engine and not a fixed table.
    TEST_F(BuiltInScalarFnEngineTest, RefusedConversionOfTheEngine)
    {
        Conversions().m_refuseIntegerToChar = true;
        const std::unique_ptr<AEValueList> cast = KelvoTest::List({KelvoTest::Column(u"i", SQL_INTEGER), KelvoTest::Literal(PS_LITERAL_KEYWORD, "CHAR")});
        const KelvoTest::Failure failure = KelvoTest::CaptureFailure([&] { Make(73, cast.get()); });
        EXPECT_EQ("CastConversionNotSupported", failure.m_keyOrText);
        // The error has two parameters, and the second is the target type as it was written in the
        // call. The count is asserted before that one is read.
        ASSERT_EQ(2u, failure.m_parameters.size());
        EXPECT_EQ("CHAR", failure.m_parameters[1]);
    }

    /// The fields of a type record the executor reads of an expected argument type.
    void ExpectSameType(const Kelvo::Support::SqlTypeMetadata& in_expected, const Kelvo::Support::SqlTypeMetadata& in_actual)
    {
        // Compares field by field, because the two records are separate objects: one is made at
        // once, the other only when the node is asked. A field the executor comes to rely on
        // belongs in this list, or a difference in it goes unseen.
        EXPECT_EQ(in_expected.GetSqlType(), in_actual.GetSqlType());
        EXPECT_EQ(in_expected.IsUnsigned(), in_actual.IsUnsigned());
        EXPECT_EQ(in_expected.GetLength(), in_actual.GetLength());
        EXPECT_EQ(in_expected.GetOctetLength(), in_actual.GetOctetLength());
        EXPECT_EQ(in_expected.GetDisplaySize(), in_actual.GetDisplaySize());
        EXPECT_EQ(in_expected.GetPrecision(), in_actual.GetPrecision());
        EXPECT_EQ(in_expected.GetScale(), in_actual.GetScale());
        EXPECT_EQ(in_expected.GetTypeName(), in_actual.GetTypeName());
    }

    // A call's node makes the argument types the catalogue leaves unmade only when they are
    // read: they are then those the catalogue makes at once, whether read first, after the
    // result type was changed through the pointer handed out, or from a copy of the node.
    // A remainder reads each exact argument whole, in its own digits and scale, however wide
    // the two together: the widest integers beside the finest fractions.
    TEST_F(BuiltInScalarFnEngineTest, ARemainderReadsEachExactArgumentInItsOwnType)
    {
        using KelvoTest::Column;
        // The pairs are precision and scale, in that order: of the result, of the first argument
        // and of the second.
        struct Case
        {
            const char* m_what;
            std::function<std::unique_ptr<AEValueList>()> m_args;
            std::int16_t m_result[2];
            std::int16_t m_first[2];
            std::int16_t m_second[2];
        };
        // DECIMAL(38,0) and DECIMAL(38,38) have 38 and 0 integral digits, so the remainder needs 0
        // + 38 digits and fits DECIMAL(38,38). A common type for both arguments would need 38 + 38
        // = 76 digits, which is why each keeps its own. BIGINT counts as DECIMAL(20,0), and beside
        // DECIMAL(38,30) the fewer integral digits are 8, so 8 + 30 gives DECIMAL(38,30).
        const Case cases[] = {
            {"DECIMAL(38,0) and DECIMAL(38,38)",
             [] { return KelvoTest::List({Column(u"a", SQL_DECIMAL, 0, 38, 0), Column(u"b", SQL_DECIMAL, 0, 38, 38)}); }, {38, 38}, {38, 0}, {38, 38}},
            {"DECIMAL(38,38) and DECIMAL(38,37)",
             [] { return KelvoTest::List({Column(u"a", SQL_DECIMAL, 0, 38, 38), Column(u"b", SQL_DECIMAL, 0, 38, 37)}); }, {38, 38}, {38, 38}, {38, 37}},
            {"BIGINT and DECIMAL(38,30)",
             [] { return KelvoTest::List({Column(u"i", SQL_BIGINT), Column(u"b", SQL_DECIMAL, 0, 38, 30)}); }, {38, 30}, {20, 0}, {38, 30}},
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.m_what);
            // The argument list is a temporary that is gone after this statement; the checks below
            // read only the types made from it.
            const AEScalarFnTypes types = Make(SE_FN_MOD, c.m_args().get());
            ASSERT_EQ(2u, types.m_arguments.size());
            EXPECT_EQ(SQL_DECIMAL, types.m_result->GetSqlType());
            EXPECT_EQ(c.m_result[0], types.m_result->GetPrecision());
            EXPECT_EQ(c.m_result[1], types.m_result->GetScale());
            EXPECT_EQ(c.m_first[0], types.m_arguments[0]->GetPrecision());
            EXPECT_EQ(c.m_first[1], types.m_arguments[0]->GetScale());
            EXPECT_EQ(c.m_second[0], types.m_arguments[1]->GetPrecision());
            EXPECT_EQ(c.m_second[1], types.m_arguments[1]->GetScale());
        }
    }

    // Compares two ways to the same argument types. MakeNewMetadata makes them all at once and
    // gives the expected ones; MakeNodeMetadata may leave some unmade and pass a record of them to
    // the node, which fills them in when they are read.
    TEST_F(BuiltInScalarFnEngineTest, ArgumentTypesMadeWhenReadAreThoseMadeAtOnce)
    {
        using KelvoTest::Column;
        using KelvoTest::Literal;
        // Shared by the callables below through a reference. They run four times for each row,
        // once for the expected types and once for each order, and the count goes on rising so
        // that no parameter number is used twice.
        std::uint16_t number = 1;
        struct Case
        {
            const char* m_what;
            std::int32_t m_id;
            std::function<std::unique_ptr<AEValueList>()> m_args;
        };
        // The rows mix plain columns, text read as a number, literals and parameters, since the
        // argument types depend on each of these. CONCAT is the control: its argument types are
        // made at once, and the node must return them just the same.
        const Case cases[] = {
            {"ABS of INTEGER", 43, [] { return KelvoTest::List({Column(u"i", SQL_INTEGER)}); }},
            {"ABS of DECIMAL(10,2)", 43, [] { return KelvoTest::List({Column(u"d", SQL_DECIMAL, 0, 10, 2)}); }},
            {"ABS of VARCHAR", 43, [] { return KelvoTest::List({Column(u"v", SQL_VARCHAR, 5)}); }},
            {"ABS of a parameter", 43, [&] { return KelvoTest::List({Param(number++)}); }},
            {"SIGN of a parameter", 63, [&] { return KelvoTest::List({Param(number++)}); }},
            {"ROUND of DECIMAL", 62, [] { return KelvoTest::List({Column(u"d", SQL_DECIMAL, 0, 12, 4), Literal(PS_LITERAL_USINT, "2")}); }},
            {"TRUNCATE of a parameter", 67, [&] { return KelvoTest::List({Param(number++), Param(number++)}); }},
            {"MOD of INTEGER and 7", 56, [] { return KelvoTest::List({Column(u"i", SQL_INTEGER), Literal(PS_LITERAL_USINT, "7")}); }},
            {"MOD of DECIMALs", 56, [] { return KelvoTest::List({Column(u"a", SQL_DECIMAL, 0, 10, 2), Column(u"b", SQL_DECIMAL, 0, 8, 4)}); }},
            {"MOD of parameters", 56, [&] { return KelvoTest::List({Param(number++), Param(number++)}); }},
            {"CONCAT, made at once", 2, [] { return KelvoTest::List({Column(u"v", SQL_VARCHAR, 5), Column(u"w", SQL_VARCHAR, 7)}); }},
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.m_what);
            AEDataEngineMetadataContext context(*Context());
            // Goes through the fixture's Make and so through validation as well; a row must be a
            // valid call.
            const AEScalarFnTypes expected = Make(c.m_id, c.m_args().get());
            ASSERT_FALSE(expected.m_arguments.empty());
            // Confirms that the expected side is complete, since a type left unmade here would
            // have nothing to be compared with.
            EXPECT_EQ(0u, expected.m_unmadeArguments.m_count);

            // Read first, read after a change of the result type, read from a copy.
            for (int order = 0; order < 3; ++order)
            {
                SCOPED_TRACE(order);
                // A new list for each order, because the node takes it over. The types are made
                // from it before it is moved.
                std::unique_ptr<AEValueList> args = c.m_args();
                AEScalarFnTypes types = AEScalarFnMetadataFactory::MakeNodeMetadata(&context, kelvo_wstring(u"fn"), c.m_id, args.get());
                // The result type, the column record and the arguments are moved into the node,
                // while the argument types are passed together with the record of those not yet
                // made. The node needs both to complete the list later.
                const SharedPtr<AEScalarFn> node(new AEScalarFn(
                    kelvo_wstring(u"fn"), c.m_id, std::move(types.m_result), std::move(types.m_column), std::move(args), types.m_arguments,
                    types.m_unmadeArguments));
                // The result type is made at once in either way, so it must already agree before
                // any argument type is read.
                ExpectSameType(*expected.m_result, node->ReadResultType());
                SharedPtr<AEScalarFn> read = node;
                if (1 == order)
                {
                    // Changes the node's own result type through the pointer it hands out, for
                    // example from precision 10 to 13. Argument types derived from the result
                    // afterwards would come out three digits too wide, so this order catches a
                    // node that does not hold on to the original type.
                    node->GetMetadata()->SetPrecision(static_cast<std::int16_t>(node->ReadResultType().GetPrecision() + 3));
                }
                else if (2 == order)
                {
                    // The copy is taken before any argument type has been read, so it has to carry
                    // over what is needed to make them by itself. Clone returns a more general
                    // pointer, hence the cast.
                    read = SharedPtr<AEScalarFn>(static_cast<AEScalarFn*>(node->Clone()));
                }
                // The first read, at which the unmade types are made.
                const std::vector<const Kelvo::Support::SqlTypeMetadata*> arguments = read->GetArgumentMetadata();
                ASSERT_EQ(expected.m_arguments.size(), arguments.size());
                for (std::size_t i = 0; i < arguments.size(); ++i)
                {
                    SCOPED_TRACE(i);
                    // A null entry would be an argument type that was never filled in. It is
                    // asserted, since the comparison below dereferences it.
                    ASSERT_NE(nullptr, arguments[i]);
                    ExpectSameType(*expected.m_arguments[i], *arguments[i]);
                }
                // Compares the pointers, not the types: a second read must return the same
                // records. They are thus made once and kept, and a pointer from an earlier read
                // still points to the current record.
                EXPECT_EQ(arguments, read->GetArgumentMetadata());
            }
        }
    }

    // A parameter has no type of its own when the call is typed, so the function has to choose
    // one: DOUBLE for ABS, BIGINT for MOD, VARCHAR for the text functions.
    TEST_F(BuiltInScalarFnEngineTest, ParametersTakeTheirDefaultTypes)
    {
        struct Case
        {
            std::int32_t m_id;
            std::size_t m_count;
            std::int16_t m_result;
            std::int64_t m_length; // -1: not checked
            std::int16_t m_firstArgument;
        };
        // A text parameter counts as 255 characters. UCASE keeps that length, and CONCAT adds the
        // two: 255 + 255 = 510.
        const Case cases[] = {
            {43, 1, SQL_DOUBLE, -1, SQL_DOUBLE},     // ABS(?)
            {18, 1, SQL_VARCHAR, 255, SQL_VARCHAR},  // UCASE(?)
            {4, 1, SQL_VARCHAR, 255, SQL_VARCHAR},   // LCASE(?)
            {56, 2, SQL_BIGINT, -1, SQL_BIGINT},     // MOD(?, ?)
            {2, 2, SQL_VARCHAR, 510, SQL_VARCHAR},   // CONCAT(?, ?)
        };
        std::uint16_t number = 1;
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.m_id);
            auto args = std::make_unique<AEValueList>();
            for (std::size_t i = 0; i < c.m_count; ++i)
            {
                // Numbers go on across the rows, so the two markers of MOD and CONCAT are
                // different parameters, and no row meets one from an earlier row.
                args->AddValue(Param(number++));
            }
            AEScalarFnTypes types;
            const KelvoTest::Failure failure = KelvoTest::CaptureFailure([&] { types = Make(c.m_id, args.get()); });
            // An error leaves the result pointer null, so the test stops here and does not go on
            // to read it.
            ASSERT_FALSE(failure.m_thrown) << failure.m_keyOrText;
            EXPECT_EQ(c.m_result, types.m_result->GetSqlType());
            if (c.m_length >= 0)
            {
                EXPECT_EQ(c.m_length, types.m_result->GetLength());
            }
            ASSERT_FALSE(types.m_arguments.empty());
            // The first argument stands for the rest: within a row the parameters are alike, and
            // the row gives one expected type.
            EXPECT_EQ(c.m_firstArgument, types.m_arguments[0]->GetSqlType());
            // LCASE also describes its result as a column. With a parameter as its source there is
            // no column to take the collation from, and the coercibility is 0, as for the cast of
            // a number.
            if (4 == c.m_id)
            {
                ASSERT_TRUE(types.m_column);
                EXPECT_EQ(0, types.m_column->m_collatingCoercibility);
            }
        }
    }
}
