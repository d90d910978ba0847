/*
 * Tests the type rules of a SQL engine: which type two operands share under arithmetic, comparison
 * and set operations, and how precision, length, collation and column attributes merge. The lookup
 * tables are checked twice, once as a whole against a stored text dump and once through single
 * operand pairs that also pass through unsigned widening and the older date codes. Later tests
 * call the metadata helpers built around such lookups, with columns and literals made by the test
 * support code. Refusals are checked by running the call inside CaptureFailure and comparing the
 * error key, and at times its parameters.
 */
#include <sqlext.h>

#include <cstdlib>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "DSI/Client/DSIBinaryCollation.h"
#include "DSI/DSIColumnMetadata.h"
#include "DSI/DSIResultSetColumns.h"
#include "SQLEngine/AEProcessor/AETree/AEMetadataUtils.h"
#include "SQLEngine/AEProcessor/AETree/AESemantics.h"
#include "SQLEngine/AEProcessor/AETree/AESqlTypesLookupTable.h"
#include "SQLEngine/AEProcessor/AETree/AETreeTestSupport.h"
#include "SQLEngine/DSIExt/DSIExtDefaultHandlers.h"
#include "Support/SingletonWrapperT.h"
#include "Support/TypedDataWrapper/SqlDataTypeUtilities.h"

namespace
{
    using namespace Kelvo::SQLEngine;
    using Kelvo::DSI::DSIColumnMetadata;
    using Kelvo::Support::kelvo_wstring;
    using Kelvo::Support::SqlTypeMetadata;
    using KelvoTest::CaptureFailure;

    // Marks a pair without a result. DumpTables prints it as "-", and in an EntryCase it means
    // that GetEntry has to throw, so it is not a value the tests expect GetEntry to return.
    constexpr std::int16_t NONE = AESqlTypesLookupTable::INVALID_ENTRY;

    // The reviewed dump of the six tables.
    const char* const GOLDEN_TABLES =
#include "AESqlTypesLookupTable.golden.inc"
        ;

    // Turns a type code into the name the library itself uses. The dump and the expected error
    // parameters both go through it, so a renamed type changes the dump text but not the refusal
    // tests.
    std::string Name(std::int16_t in_type)
    {
        return Kelvo::Support::SingletonWrapperT<Kelvo::Support::SqlDataTypeUtilities>::GetInstance()->GetStringForSqlType(in_type);
    }

    /// Each table, one line per left type: the result per right type, "-" for no result.
    std::string DumpTables()
    {
        // Indexed by lookup code, so the order has to follow the codes 0 to 5: division is 2 and
        // multiplication is 3. Swapping two names would mislabel a table without changing its
        // entries.
        const char* const names[] = {"addition", "subtraction", "division", "multiplication", "comparison", "set operation"};
        std::ostringstream out;
        // Stops at AE_LTC_UNION because except and intersect, codes 6 and 7, are compared with
        // union separately in TablesMatchTheReviewedDump. Going further would also read past the
        // six names.
        for (std::int32_t code = AE_LTC_ADD; code <= AE_LTC_UNION; ++code)
        {
            out << "# " << names[code] << "\n";
            for (std::size_t left = 0; left < AESqlTypesLookupTable::TYPE_COUNT; ++left)
            {
                // Rows and columns follow the table's own index order, so reordering the types
                // changes the dump even when no rule has changed.
                out << Name(AESqlTypesLookupTable::GetTypeForIndex(left)) << ":";
                for (std::size_t right = 0; right < AESqlTypesLookupTable::TYPE_COUNT; ++right)
                {
                    // Reads the raw entry by index. Unlike GetEntry this involves no unsigned
                    // flags and reports an impossible pair as a value instead of an error, which
                    // is what lets the whole table be printed.
                    const std::int16_t entry = AESqlTypesLookupTable::GetTableEntry(code, left, right);
                    out << " " << ((NONE == entry) ? std::string("-") : std::to_string(entry));
                }
                out << "\n";
            }
        }
        return out.str();
    }

    class AETypeAlgebraTest : public ::testing::Test
    {
    protected:
        // GetEntryTest inherits this fixture, so the services are installed before each
        // parameterised case as well as before the plain tests.
        void SetUp() override
        {
            Kelvo::Support::Testing::InstallTypedDataServices();
        }
    };

    // Any change to a single entry shows up here as a text difference, including pairs that no
    // EntryCase mentions. An intended rule change therefore needs the stored dump to change with
    // it.
    TEST_F(AETypeAlgebraTest, TablesMatchTheReviewedDump)
    {
        const std::string dump = DumpTables();
        // Setting the variable to a file path writes the current tables there. This happens before
        // the comparison, so a run that fails still leaves the new dump behind to be compared with
        // the stored one.
        if (const char* path = std::getenv("KELVO_WRITE_TYPE_ALGEBRA_DUMP"))
        {
            // The stream is a temporary, so the file is flushed and closed at the end of this
            // statement, before the expectation runs.
            std::ofstream(path) << dump;
        }
        EXPECT_EQ(std::string(GOLDEN_TABLES), dump);
        // The three set operations share one table.
        for (std::size_t left = 0; left < AESqlTypesLookupTable::TYPE_COUNT; ++left)
        {
            for (std::size_t right = 0; right < AESqlTypesLookupTable::TYPE_COUNT; ++right)
            {
                // Raw entries are compared, so pairs without a result have to agree too, not just
                // those that give a type.
                const std::int16_t unionEntry = AESqlTypesLookupTable::GetTableEntry(AE_LTC_UNION, left, right);
                EXPECT_EQ(unionEntry, AESqlTypesLookupTable::GetTableEntry(AE_LTC_EXCEPT, left, right));
                EXPECT_EQ(unionEntry, AESqlTypesLookupTable::GetTableEntry(AE_LTC_INTERSECT, left, right));
            }
        }
    }

    // One call of GetEntry with its outcome. The operands are kept in order because many pairs
    // give another result, or none, when swapped.
    struct EntryCase
    {
        std::int32_t m_code;
        std::int16_t m_left;
        bool m_leftUnsigned;
        std::int16_t m_right;
        bool m_rightUnsigned;
        std::int16_t m_expected;  // NONE: IncompatibleBinaryOperandTypes
    };

    class GetEntryTest : public AETypeAlgebraTest, public ::testing::WithParamInterface<EntryCase>
    {
    };

    // Runs one lookup and splits on the expected outcome: a refusal is checked by its key and
    // operator text, a success by the absence of an error and by the returned type.
    TEST_P(GetEntryTest, GivesTheResultTypeOrRefusesThePair)
    {
        const EntryCase& c = GetParam();
        // Stays 0 if the call throws, so the result is compared only on the path where a type is
        // expected.
        std::int16_t result = 0;
        const KelvoTest::Failure failure = CaptureFailure(
            [&] { result = AESqlTypesLookupTable::GetEntry(c.m_code, c.m_left, c.m_leftUnsigned, c.m_right, c.m_rightUnsigned); });
        if (NONE == c.m_expected)
        {
            EXPECT_EQ("IncompatibleBinaryOperandTypes", failure.m_keyOrText);
            // Has to be an ASSERT: it ends the test before the third parameter is read from a
            // shorter list.
            ASSERT_EQ(3U, failure.m_parameters.size());
            // The third parameter is the operator's text. The first two, the type names, are
            // checked in RefusalsNameTheTypesAsLookedUp, since they may differ from the types
            // passed in.
            EXPECT_EQ(AESqlTypesLookupTable::GetStringForLUTCode(c.m_code).GetAsUTF8(),
                failure.m_parameters[2]);
            return;
        }
        // Checked before the type so that an unexpected refusal reports its error key, not just a
        // result that stayed at 0.
        EXPECT_FALSE(failure.m_thrown) << failure.m_keyOrText;
        EXPECT_EQ(c.m_expected, result);
    }

    constexpr std::int32_t ADD = AE_LTC_ADD;
    constexpr std::int32_t SUB = AE_LTC_SUBTRACT;
    constexpr std::int32_t DIV = AE_LTC_DIVIDE;
    constexpr std::int32_t MUL = AE_LTC_MULTIPLY;
    constexpr std::int32_t CMP = AE_LTC_COMPARISON;
    // Union stands for all three set operations here, which is enough because
    // TablesMatchTheReviewedDump shows that except and intersect have the same entries.
    constexpr std::int32_t SET = AE_LTC_UNION;

    // Operand order counts. DECIMAL + INTEGER is DECIMAL and INTEGER + NUMERIC is NUMERIC, but
    // NUMERIC + INTEGER is DECIMAL; CHAR + VARCHAR keeps CHAR while VARCHAR + CHAR keeps VARCHAR.
    // The kind of text counts as well: DECIMAL + VARCHAR is DECIMAL, yet DECIMAL + CHAR is
    // refused. Filling in a missing pair by symmetry would therefore give wrong expectations.
    INSTANTIATE_TEST_SUITE_P(Arithmetic, GetEntryTest, ::testing::Values(
        // Integers stay integers of the wider width; their quotient is a double.
        EntryCase{ADD, SQL_INTEGER, false, SQL_INTEGER, false, SQL_INTEGER},
        EntryCase{MUL, SQL_TINYINT, false, SQL_SMALLINT, false, SQL_SMALLINT},
        EntryCase{SUB, SQL_BIGINT, false, SQL_INTEGER, false, SQL_BIGINT},
        EntryCase{DIV, SQL_INTEGER, false, SQL_INTEGER, false, SQL_DOUBLE},
        EntryCase{DIV, SQL_BIT, false, SQL_BIT, false, SQL_DOUBLE},
        EntryCase{ADD, SQL_DECIMAL, false, SQL_INTEGER, false, SQL_DECIMAL},
        EntryCase{ADD, SQL_INTEGER, false, SQL_NUMERIC, false, SQL_NUMERIC},
        EntryCase{ADD, SQL_NUMERIC, false, SQL_INTEGER, false, SQL_DECIMAL},
        EntryCase{ADD, SQL_FLOAT, false, SQL_FLOAT, false, SQL_DOUBLE},
        EntryCase{ADD, SQL_FLOAT, false, SQL_NUMERIC, false, SQL_FLOAT},
        // Code 2 is division (DOUBLE / BIT has no type), code 3 multiplication.
        EntryCase{DIV, SQL_DOUBLE, false, SQL_BIT, false, NONE},
        EntryCase{MUL, SQL_DOUBLE, false, SQL_BIT, false, SQL_DOUBLE},
        EntryCase{DIV, SQL_BIT, false, SQL_DOUBLE, false, SQL_DOUBLE},
        EntryCase{ADD, SQL_CHAR, false, SQL_VARCHAR, false, SQL_CHAR},
        EntryCase{ADD, SQL_VARCHAR, false, SQL_CHAR, false, SQL_VARCHAR},
        EntryCase{ADD, SQL_CHAR, false, SQL_WVARCHAR, false, SQL_WCHAR},
        EntryCase{ADD, SQL_VARCHAR, false, SQL_LONGVARCHAR, false, SQL_LONGVARCHAR},
        EntryCase{ADD, SQL_DECIMAL, false, SQL_VARCHAR, false, SQL_DECIMAL},
        EntryCase{ADD, SQL_DECIMAL, false, SQL_CHAR, false, NONE},
        EntryCase{ADD, SQL_BINARY, false, SQL_BINARY, false, NONE},
        EntryCase{SUB, SQL_VARCHAR, false, SQL_TYPE_TIMESTAMP, false, SQL_INTEGER},
        // Dates and timestamps are apart by an interval, as on the server; a timestamp and a
        // text still a day count.
        EntryCase{SUB, SQL_TYPE_TIMESTAMP, false, SQL_TYPE_DATE, false, SQL_INTERVAL_DAY_TO_SECOND},
        EntryCase{SUB, SQL_TYPE_TIMESTAMP, false, SQL_TYPE_TIMESTAMP, false, SQL_INTERVAL_DAY_TO_SECOND},
        EntryCase{SUB, SQL_TYPE_TIMESTAMP, false, SQL_CHAR, false, SQL_DOUBLE},
        EntryCase{SUB, SQL_TYPE_DATE, false, SQL_TYPE_DATE, false, SQL_INTERVAL_DAY_TO_SECOND},
        EntryCase{SUB, SQL_TYPE_DATE, false, SQL_TYPE_TIMESTAMP, false, SQL_INTERVAL_DAY_TO_SECOND},
        EntryCase{SUB, SQL_TYPE_DATE, false, SQL_INTEGER, false, SQL_TYPE_DATE},
        EntryCase{SUB, SQL_INTEGER, false, SQL_TYPE_DATE, false, NONE},
        EntryCase{SUB, SQL_INTERVAL_DAY, false, SQL_TYPE_DATE, false, NONE}));

    // Year-month and day-time intervals do not mix, neither in sums nor in comparisons. Within a
    // family the order can change the result: MINUTE + SECOND is MINUTE TO SECOND, but SECOND +
    // MINUTE is HOUR TO SECOND. A date takes an interval of days on its right only, whereas a
    // timestamp also accepts a SECOND interval on its left. A number may scale an interval, but
    // cannot be divided by one.
    INSTANTIATE_TEST_SUITE_P(Intervals, GetEntryTest, ::testing::Values(
        EntryCase{ADD, SQL_TYPE_DATE, false, SQL_INTERVAL_DAY, false, SQL_TYPE_DATE},
        EntryCase{ADD, SQL_TYPE_DATE, false, SQL_INTERVAL_HOUR, false, NONE},
        EntryCase{ADD, SQL_TYPE_TIME, false, SQL_INTERVAL_MINUTE, false, SQL_TYPE_TIME},
        EntryCase{ADD, SQL_TYPE_TIMESTAMP, false, SQL_INTERVAL_YEAR_TO_MONTH, false, SQL_TYPE_TIMESTAMP},
        EntryCase{ADD, SQL_INTERVAL_SECOND, false, SQL_TYPE_TIMESTAMP, false, SQL_TYPE_TIMESTAMP},
        EntryCase{ADD, SQL_INTERVAL_DAY, false, SQL_TYPE_DATE, false, NONE},
        EntryCase{ADD, SQL_INTERVAL_SECOND, false, SQL_INTERVAL_MINUTE, false, SQL_INTERVAL_HOUR_TO_SECOND},
        EntryCase{ADD, SQL_INTERVAL_SECOND, false, SQL_INTERVAL_MINUTE_TO_SECOND, false, SQL_INTERVAL_HOUR_TO_SECOND},
        EntryCase{ADD, SQL_INTERVAL_MINUTE, false, SQL_INTERVAL_SECOND, false, SQL_INTERVAL_MINUTE_TO_SECOND},
        EntryCase{ADD, SQL_INTERVAL_HOUR, false, SQL_INTERVAL_DAY_TO_MINUTE, false, SQL_INTERVAL_DAY_TO_MINUTE},
        EntryCase{ADD, SQL_INTERVAL_DAY, false, SQL_INTERVAL_SECOND, false, SQL_INTERVAL_DAY_TO_SECOND},
        EntryCase{SUB, SQL_INTERVAL_YEAR, false, SQL_INTERVAL_MONTH, false, SQL_INTERVAL_YEAR_TO_MONTH},
        EntryCase{ADD, SQL_INTERVAL_YEAR, false, SQL_INTERVAL_DAY, false, NONE},
        EntryCase{CMP, SQL_INTERVAL_MONTH, false, SQL_INTERVAL_HOUR, false, NONE},
        EntryCase{SET, SQL_INTERVAL_HOUR, false, SQL_INTERVAL_MINUTE, false, SQL_INTERVAL_HOUR_TO_MINUTE},
        EntryCase{MUL, SQL_INTERVAL_DAY, false, SQL_INTERVAL_DAY, false, NONE},
        EntryCase{MUL, SQL_INTEGER, false, SQL_INTERVAL_DAY, false, SQL_INTERVAL_DAY},
        EntryCase{DIV, SQL_INTERVAL_DAY, false, SQL_INTEGER, false, SQL_INTERVAL_DAY},
        EntryCase{DIV, SQL_INTEGER, false, SQL_INTERVAL_DAY, false, NONE}));

    // Comparison and set operation differ for the same pair: CHAR with WCHAR is WVARCHAR in a set
    // operation, and two CHARs become VARCHAR there. Some pairs work one way round only: CHAR
    // against INTERVAL DAY compares as the interval, the reverse is refused, and a set operation
    // accepts INTEGER with BIT but not BIT with INTEGER. Long text also outranks an integer, while
    // VARCHAR gives way to it.
    INSTANTIATE_TEST_SUITE_P(Comparisons, GetEntryTest, ::testing::Values(
        EntryCase{CMP, SQL_VARCHAR, false, SQL_WCHAR, false, SQL_WCHAR},
        EntryCase{CMP, SQL_CHAR, false, SQL_TYPE_DATE, false, SQL_TYPE_DATE},
        EntryCase{CMP, SQL_LONGVARCHAR, false, SQL_INTEGER, false, SQL_LONGVARCHAR},
        EntryCase{CMP, SQL_INTEGER, false, SQL_LONGVARCHAR, false, SQL_LONGVARCHAR},
        EntryCase{CMP, SQL_INTEGER, false, SQL_VARCHAR, false, SQL_INTEGER},
        EntryCase{CMP, SQL_DECIMAL, false, SQL_DOUBLE, false, SQL_DOUBLE},
        // A REAL meets a DOUBLE or an exact number as a DOUBLE, which holds both.
        EntryCase{CMP, SQL_DOUBLE, false, SQL_REAL, false, SQL_DOUBLE},
        EntryCase{CMP, SQL_REAL, false, SQL_DECIMAL, false, SQL_DOUBLE},
        EntryCase{CMP, SQL_TYPE_TIMESTAMP, false, SQL_BIT, false, NONE},
        EntryCase{CMP, SQL_TYPE_TIMESTAMP, false, SQL_DOUBLE, false, SQL_TYPE_TIMESTAMP},
        EntryCase{CMP, SQL_FLOAT, false, SQL_TYPE_TIMESTAMP, false, NONE},
        EntryCase{CMP, SQL_GUID, false, SQL_CHAR, false, SQL_GUID},
        EntryCase{CMP, SQL_INTERVAL_DAY, false, SQL_CHAR, false, NONE},
        EntryCase{CMP, SQL_CHAR, false, SQL_INTERVAL_DAY, false, SQL_INTERVAL_DAY},
        EntryCase{CMP, SQL_BINARY, false, SQL_BINARY, false, SQL_VARBINARY},
        EntryCase{CMP, SQL_VARBINARY, false, SQL_LONGVARBINARY, false, SQL_LONGVARBINARY},
        EntryCase{CMP, SQL_BINARY, false, SQL_CHAR, false, SQL_VARBINARY},
        EntryCase{CMP, SQL_WLONGVARCHAR, false, SQL_VARBINARY, false, SQL_LONGVARBINARY},
        EntryCase{CMP, SQL_BINARY, false, SQL_INTEGER, false, NONE},
        EntryCase{SET, SQL_CHAR, false, SQL_CHAR, false, SQL_VARCHAR},
        EntryCase{SET, SQL_CHAR, false, SQL_WCHAR, false, SQL_WVARCHAR},
        EntryCase{SET, SQL_BINARY, false, SQL_VARBINARY, false, SQL_VARBINARY},
        EntryCase{SET, SQL_BIT, false, SQL_INTEGER, false, NONE},
        EntryCase{SET, SQL_INTEGER, false, SQL_BIT, false, SQL_INTEGER},
        EntryCase{SET, SQL_REAL, false, SQL_FLOAT, false, SQL_DOUBLE},
        EntryCase{SET, SQL_TYPE_DATE, false, SQL_TYPE_TIME, false, NONE},
        EntryCase{SET, SQL_TYPE_DATE, false, SQL_TYPE_TIMESTAMP, false, SQL_TYPE_TIMESTAMP}));

    // Widening happens before the table is read. A signed INTEGER beside an unsigned one becomes
    // INTEGER with BIGINT, hence BIGINT, since an unsigned value can reach 4294967295. An unsigned
    // BIGINT has no wider integer to go to and ends as DECIMAL. When both sides are unsigned
    // nothing widens and INTEGER stays INTEGER.
    INSTANTIATE_TEST_SUITE_P(UnsignedAndOldDateCodes, GetEntryTest, ::testing::Values(
        // Only the unsigned side widens, and only when the flags differ.
        EntryCase{CMP, SQL_INTEGER, false, SQL_INTEGER, true, SQL_BIGINT},
        EntryCase{CMP, SQL_BIGINT, true, SQL_SMALLINT, false, SQL_DECIMAL},
        EntryCase{CMP, SQL_INTEGER, true, SQL_INTEGER, true, SQL_INTEGER},
        EntryCase{CMP, SQL_TINYINT, true, SQL_TINYINT, false, SQL_SMALLINT},
        EntryCase{SET, SQL_SMALLINT, false, SQL_TINYINT, true, SQL_SMALLINT},
        // 9, 10 and 11 are DATE, TIME and TIMESTAMP; the result uses the newer codes.
        EntryCase{ADD, SQL_DATE, false, SQL_INTERVAL_DAY, false, SQL_TYPE_DATE},
        EntryCase{SUB, SQL_TIMESTAMP, false, SQL_DATE, false, SQL_INTERVAL_DAY_TO_SECOND},
        EntryCase{CMP, SQL_TIME, false, SQL_TYPE_DATE, false, SQL_TYPE_DATE},
        EntryCase{CMP, SQL_TYPE_TIME, false, SQL_TIMESTAMP, false, SQL_TYPE_TIMESTAMP},
        EntryCase{SET, SQL_DATE, false, SQL_TIME, false, NONE}));

    // The codes are written as numbers on purpose of the check: the tables and the names array in
    // DumpTables are indexed by them, so renumbering the constants has to be noticed.
    TEST_F(AETypeAlgebraTest, LookupCodesNameTheirTablesAndOperators)
    {
        struct Row
        {
            std::int32_t m_code;
            const char16_t* m_text;
            // Code 4 is the one row with a text but no operator: GetStringForLUTCode has to answer
            // for it while LUTCodeToOperatorID throws.
            std::int32_t m_operator;  // -1: refused
        };
        const Row rows[] = {
            {0, u"binary plus", SE_OP_ADD},     {1, u"binary minus", SE_OP_SUBTRACT}, {2, u"divide", SE_OP_DIVIDE},
            {3, u"multiply", SE_OP_MULTIPLY},   {4, u"boolean operation", -1},        {5, u"union", SE_OP_UNION},
            {6, u"except", SE_OP_EXCEPT},       {7, u"intersect", SE_OP_INTERSECT}};
        for (const Row& row : rows)
        {
            EXPECT_EQ(kelvo_wstring(row.m_text), AESqlTypesLookupTable::GetStringForLUTCode(row.m_code));
            // Starts at a value that no row expects as an operator, so a call that throws by
            // mistake leaves -1 and fails the comparison below.
            std::int32_t id = -1;
            const KelvoTest::Failure failure = CaptureFailure([&] { id = AESqlTypesLookupTable::LUTCodeToOperatorID(row.m_code); });
            if (-1 == row.m_operator)
            {
                EXPECT_EQ("InvalidArgument", failure.m_keyOrText);
            }
            else
            {
                EXPECT_EQ(row.m_operator, id) << row.m_code;
            }
        }
        // The two values just outside the range 0 to 7. GetEntry has to reject them with
        // InvalidArgument as well, even though the type pair itself is a valid one.
        for (const std::int32_t code : {-1, 8})
        {
            EXPECT_EQ("InvalidArgument", CaptureFailure([&] { AESqlTypesLookupTable::GetStringForLUTCode(code); }).m_keyOrText);
            EXPECT_EQ("InvalidArgument", CaptureFailure([&] { AESqlTypesLookupTable::LUTCodeToOperatorID(code); }).m_keyOrText);
            EXPECT_EQ("InvalidArgument",
                CaptureFailure([&] { AESqlTypesLookupTable::GetEntry(code, SQL_INTEGER, false, SQL_INTEGER, false); }).m_keyOrText);
        }
    }

    TEST_F(AETypeAlgebraTest, RefusalsNameTheTypesAsLookedUp)
    {
        const KelvoTest::Failure pair =
            CaptureFailure([] { AESqlTypesLookupTable::GetEntry(AE_LTC_ADD, SQL_INTERVAL_YEAR, false, SQL_INTERVAL_DAY, false); });
        EXPECT_EQ("IncompatibleBinaryOperandTypes", pair.m_keyOrText);
        // Parameters come in the order left type, right type, operator text. Comparing the whole
        // vector also fixes their number at three.
        EXPECT_EQ((std::vector<std::string>{Name(SQL_INTERVAL_YEAR), Name(SQL_INTERVAL_DAY), "binary plus"}), pair.m_parameters);

        // The widened type is the one named.
        const KelvoTest::Failure widened =
            CaptureFailure([] { AESqlTypesLookupTable::GetEntry(AE_LTC_ADD, SQL_INTEGER, true, SQL_GUID, false); });
        EXPECT_EQ((std::vector<std::string>{Name(SQL_BIGINT), Name(SQL_GUID), "binary plus"}), widened.m_parameters);

        // A type outside the 36 (here SQL_UNKNOWN_TYPE and a driver's own code).
        for (const std::int16_t type : {std::int16_t(0), std::int16_t(-150)})
        {
            // The left type is valid, so the error has to come from the right one. An unknown type
            // gets a key of its own and is not reported as an incompatible pair.
            const KelvoTest::Failure unknown =
                CaptureFailure([&] { AESqlTypesLookupTable::GetEntry(AE_LTC_COMPARISON, SQL_INTEGER, false, type, false); });
            EXPECT_EQ("InvalidSqlDataType", unknown.m_keyOrText);
            // Ends the test before the parameters are indexed. The third one is counted but its
            // content is left open.
            ASSERT_EQ(3U, unknown.m_parameters.size());
            EXPECT_EQ(Name(type), unknown.m_parameters[0]);
            EXPECT_EQ("AESqlTypesLookupTable.cpp", unknown.m_parameters[1]);
        }
    }

    // Both precisions come before both scales, in the same order as the arguments of CalcPrecision
    // and CalcScale. The last two fields are the expected results.
    struct PrecisionCase
    {
        std::int32_t m_operator;
        std::int16_t m_leftPrecision;
        std::int16_t m_rightPrecision;
        std::int16_t m_leftScale;
        std::int16_t m_rightScale;
        std::int16_t m_precision;
        std::int16_t m_scale;
    };

    // Traces of the rows: 10,2 + 5,4 keeps 8 integral digits and scale 4, plus one for the carry,
    // so 13,4. Its product is 10 + 5 + 1 = 16 with scale 2 + 4 = 6. Its quotient has scale 2 + 5 +
    // 1 = 8 and precision 8 + 4 + 8 = 20. Dividing 3,0 by 1,0 would give scale 2, but 6 is the
    // minimum, so the precision is 3 + 6 = 9.
    TEST_F(AETypeAlgebraTest, PrecisionAndScaleOfExactResultsAreCapped)
    {
        // For the cap, 20,6 times 20,6 would be 41,12. Its 29 integral digits stay and leave 38 -
        // 29 = 9 for the scale. A scale already below 6 is not cut: 38,2 + 38,2 would be 39,2 and
        // becomes 38,2, not 38,1. A union caps the precision alone, so 38,0 with 38,37 keeps scale
        // 37.
        const PrecisionCase cases[] = {
            {SE_OP_ADD, 10, 5, 2, 4, 13, 4},
            {SE_OP_SUBTRACT, 10, 5, 2, 4, 13, 4},
            {SE_OP_MULTIPLY, 10, 5, 2, 4, 16, 6},
            {SE_OP_DIVIDE, 10, 5, 2, 4, 20, 8},
            {SE_OP_DIVIDE, 3, 1, 0, 0, 9, 6},
            {SE_OP_DIVIDE, 20, 1, 6, 0, 22, 8},
            // Beyond 38 digits the integral digits stay and the scale gives way, down to 6.
            {SE_OP_DIVIDE, 38, 10, 5, 0, 38, 6},
            {SE_OP_MULTIPLY, 20, 20, 6, 6, 38, 9},
            {SE_OP_UNION, 10, 5, 2, 4, 12, 4},
            {SE_OP_UNION, 38, 38, 0, 37, 38, 37},
            {SE_OP_MULTIPLY, 100, 100, 30, 30, 38, 6},
            {SE_OP_ADD, 134, 134, 37, 37, 38, 6},
            {SE_OP_ADD, 38, 38, 2, 2, 38, 2},
        };
        // Precision and scale come from two separate calls but have to describe one type, so both
        // are checked for the same inputs. The operator is printed because several rows share the
        // same numbers.
        for (const PrecisionCase& c : cases)
        {
            EXPECT_EQ(c.m_precision,
                AEMetadataUtils::CalcPrecision(c.m_operator, c.m_leftPrecision, c.m_rightPrecision, c.m_leftScale, c.m_rightScale))
                << c.m_operator;
            EXPECT_EQ(c.m_scale,
                AEMetadataUtils::CalcScale(c.m_operator, c.m_leftPrecision, c.m_rightPrecision, c.m_leftScale, c.m_rightScale))
                << c.m_operator;
        }
        // Neither function falls back to a default for an operator it has no rule for; both throw.
        EXPECT_EQ("InvalidArgument", CaptureFailure([] { AEMetadataUtils::CalcPrecision(4, 1, 1, 0, 0); }).m_keyOrText);
        EXPECT_EQ("InvalidArgument", CaptureFailure([] { AEMetadataUtils::CalcScale(7, 1, 1, 0, 0); }).m_keyOrText);
    }

    // The arguments are unsigned and the result is signed, so a product can overflow either range.
    // Half the maximum plus one, times two, is 2^63, one more than the signed maximum, and has to
    // clamp. Half the maximum rounded down, times two, is 2^63 - 2 and has to come back exactly,
    // which shows that clamping does not start too early.
    TEST_F(AETypeAlgebraTest, OctetLengthsSaturateAtTheLargestSignedValue)
    {
        constexpr std::int64_t MAX = std::numeric_limits<std::int64_t>::max();
        EXPECT_EQ(40, AEMetadataUtils::ClampedOctetLength(10, 4));
        EXPECT_EQ(MAX, AEMetadataUtils::ClampedOctetLength(static_cast<std::uint64_t>(MAX), 1));
        EXPECT_EQ(MAX, AEMetadataUtils::ClampedOctetLength(static_cast<std::uint64_t>(MAX) / 2 + 1, 2));
        EXPECT_EQ(MAX, AEMetadataUtils::ClampedOctetLength(std::numeric_limits<std::uint64_t>::max(), 1));
        EXPECT_EQ(MAX - 1, AEMetadataUtils::ClampedOctetLength(static_cast<std::uint64_t>(MAX) / 2, 2));
    }

    /// A collation known by its name.
    class NamedCollation : public Kelvo::DSI::DSIBinaryCollation
    {
    public:
        explicit NamedCollation(const char16_t* in_name) : m_name(in_name)
        {
        }

        // Equality goes by name, not by object. Collated builds a new collation on each call, so
        // the rows that pair "a" with "a" meet two distinct objects that have to count as the same
        // collation.
        bool IsEqual(const Kelvo::DSI::ICollation& in_other) const override
        {
            return in_other.GetName() == m_name;
        }

        const kelvo_wstring& GetName() const override
        {
            return m_name;
        }

    private:
        // GetName hands out a reference to this string, valid only as long as the collation lives.
        kelvo_wstring m_name;
    };

    // Builds column metadata with just the two properties the collation rules use. The shared
    // pointer takes over the new collation, so the returned record needs no cleanup by the caller.
    DSIColumnMetadata Collated(const char16_t* in_collation, std::int32_t in_coercibility)
    {
        DSIColumnMetadata metadata(Kelvo::Support::SharedPtr<Kelvo::DSI::ICollation>(new NamedCollation(in_collation)));
        metadata.m_collatingCoercibility = in_coercibility;
        return metadata;
    }

    // In these rows coercibility 0 yields to any other value, and otherwise the lower number wins:
    // 1 beats 2 and 3. On a tie, equal names pass. Different names at 1 are refused; at 2 they are
    // refused for code -1, while code 8 yields 3 and leaves the output's collation alone.
    TEST_F(AETypeAlgebraTest, CollationsCombineByCoercibility)
    {
        struct Row
        {
            std::int32_t m_code;
            const char16_t* m_left;
            std::int32_t m_leftCoercibility;
            const char16_t* m_right;
            std::int32_t m_rightCoercibility;
            std::int32_t m_coercibility;   // -1: IncompatibleCollations
            const char16_t* m_collation;   // the output's collation afterwards
        };
        const Row rows[] = {
            {-1, u"a", 0, u"b", 0, 0, u"a"},
            {-1, u"a", 0, u"b", 2, 2, u"b"},
            {-1, u"a", 2, u"b", 0, 2, u"a"},
            {-1, u"a", 2, u"a", 2, 2, u"a"},
            {-1, u"a", 2, u"b", 2, -1, nullptr},
            {8, u"a", 2, u"b", 2, 3, u"out"},
            {-1, u"a", 1, u"a", 1, 1, u"a"},
            {8, u"a", 1, u"b", 1, -1, nullptr},
            {-1, u"a", 1, u"b", 3, 1, u"a"},
            {-1, u"a", 2, u"b", 1, 1, u"b"},
            {-1, u"a", 3, u"b", 3, -1, nullptr},
            {7, u"a", 3, u"b", 0, 3, u"out"},
        };
        // The output is a record of its own, the left side or the right side (as a comparison
        // merges into a copy of its left side): the same outcome each way; "out" stands for
        // the output's collation as it was.
        enum class Output
        {
            OWN,
            LEFT,
            RIGHT
        };
        for (const Row& row : rows)
        {
            for (const Output where : {Output::OWN, Output::LEFT, Output::RIGHT})
            {
                // All records are rebuilt for each output choice because the merge writes into one
                // of them, and a changed side would spoil the next round.
                DSIColumnMetadata own = Collated(u"out", 2);
                DSIColumnMetadata left = Collated(row.m_left, row.m_leftCoercibility);
                DSIColumnMetadata right = Collated(row.m_right, row.m_rightCoercibility);
                // A reference, so that the output really is the same object as an input. The merge
                // then has to read both sides before it writes. With "a" at 0 and "b" at 2,
                // storing the 2 in the left side first would make the pair look like a conflict
                // between two collations at 2.
                DSIColumnMetadata& out = (Output::LEFT == where) ? left : ((Output::RIGHT == where) ? right : own);
                // A copy, not a reference, since the merge may replace the output's collation. It
                // is "out", "a" or "b", depending on where the output points.
                const kelvo_wstring before = out.GetCollation()->GetName();
                const KelvoTest::Failure failure =
                    CaptureFailure([&] { AEMetadataUtils::CoerceCollationMetadata(row.m_code, left, right, out); });
                if (-1 == row.m_coercibility)
                {
                    EXPECT_EQ("IncompatibleCollations", failure.m_keyOrText);
                    // After a refusal the state of the output is not checked, only the error key.
                    continue;
                }
                EXPECT_FALSE(failure.m_thrown) << failure.m_keyOrText;
                EXPECT_EQ(row.m_coercibility, out.m_collatingCoercibility);
                // "out" in a row means that the collation was left untouched, so the expected name
                // is the one saved before the call. For an output that is the left side this is
                // the left name.
                const kelvo_wstring expected = (kelvo_wstring(u"out") == kelvo_wstring(row.m_collation)) ? before : kelvo_wstring(row.m_collation);
                EXPECT_EQ(expected, out.GetCollation()->GetName()) << static_cast<int>(where);
            }
        }
    }

    TEST_F(AETypeAlgebraTest, ColumnAttributesMergeIntoTheLeftSide)
    {
        // In each array the first value is the left side, the second the right side and the third
        // the expected result.
        struct Row
        {
            std::int32_t m_nullable[3];
            std::int32_t m_searchable[3];
            std::int32_t m_updatable[3];
        };
        // Of two searchable values the smaller is expected: 3 with 1 gives 1, and 0 with 3 gives
        // 0. The other two are no plain minimum or maximum: for nullable, 1 beats 2 and 2 beats 0,
        // so nullable beats unknown and unknown beats not null. For updatable, 0 beats 2 and 2
        // beats 1, so read-only beats unknown and unknown beats writable.
        const Row rows[] = {
            {{0, 2, 2}, {3, 1, 1}, {1, 2, 2}},
            {{1, 2, 1}, {0, 3, 0}, {2, 0, 0}},
            {{0, 0, 0}, {2, 2, 2}, {1, 1, 1}},
        };
        for (const Row& row : rows)
        {
            DSIColumnMetadata left;
            left.m_nullable = row.m_nullable[0];
            left.m_searchable = row.m_searchable[0];
            left.m_updatable = row.m_updatable[0];
            left.m_caseSensitive = false;
            left.m_autoUnique = true;
            DSIColumnMetadata right;
            right.m_nullable = row.m_nullable[1];
            right.m_searchable = row.m_searchable[1];
            right.m_updatable = row.m_updatable[1];
            right.m_caseSensitive = false;
            // The left record is input and output at once, so what the merge does not set has to
            // survive. The auto-unique flag set on it above is expected to be still there.
            AEMetadataUtils::CoerceColumnMetadata(8, SQL_INTEGER, true, left, right, left);
            EXPECT_EQ(row.m_nullable[2], left.m_nullable);
            EXPECT_EQ(row.m_searchable[2], left.m_searchable);
            EXPECT_EQ(row.m_updatable[2], left.m_updatable);
            EXPECT_FALSE(left.m_caseSensitive);
            EXPECT_TRUE(left.m_autoUnique);
        }
    }

    // A character literal takes the type of what it is compared with, in either position, so a
    // comparison of an INTEGER column with '12' is done on integers.
    TEST_F(AETypeAlgebraTest, ComparisonTypeFollowsACharacterLiteralsOtherSide)
    {
        const auto column = KelvoTest::Column(u"n", SQL_INTEGER);
        const auto text = KelvoTest::Literal(PS_LITERAL_CHARSTR, "12");
        const auto other = KelvoTest::Literal(PS_LITERAL_CHARSTR, "abc");
        EXPECT_EQ(SQL_INTEGER, AEMetadataUtils::CoerceTypeMetadataForComparison(*text, *column)->GetSqlType());
        EXPECT_EQ(SQL_INTEGER, AEMetadataUtils::CoerceTypeMetadataForComparison(*column, *text)->GetSqlType());
        // Two character literals: the lookup decides, and the longer length wins.
        const std::unique_ptr<SqlTypeMetadata> both = AEMetadataUtils::CoerceTypeMetadataForComparison(*text, *other);
        EXPECT_EQ(text->GetMetadata()->GetSqlType(), both->GetSqlType());
        // The literals have 2 and 3 characters, so the common type needs a length of 3 to hold
        // both.
        EXPECT_EQ(3, both->GetLength());
        // An exact comparison type keeps the larger precision, at most 134, and a scale no
        // larger than it.
        const auto wide = KelvoTest::Column(u"w", SQL_DECIMAL, 0, 120, 10);
        const auto wider = KelvoTest::Column(u"x", SQL_DECIMAL, 0, 138, 136);
        const std::unique_ptr<SqlTypeMetadata> exact = AEMetadataUtils::CoerceTypeMetadataForComparison(*wide, *wider);
        // The larger precision is 138 and the larger scale 136. The precision is cut to 134, and
        // the scale has to follow, as it would otherwise exceed the precision.
        EXPECT_EQ(134, exact->GetPrecision());
        EXPECT_EQ(134, exact->GetScale());
        // Binary operands compare as bytes with binary ones and with text read as its bytes,
        // and are refused before the lookup with any other.
        const auto blob = KelvoTest::Column(u"b", SQL_BINARY);
        EXPECT_EQ(SQL_VARBINARY, AEMetadataUtils::CoerceTypeMetadataForComparison(*blob, *blob)->GetSqlType());
        // The literal rule applies here too and gives the column's own BINARY. The comparison
        // table itself gives VARBINARY for BINARY with CHAR, so this result shows that the table
        // was not used.
        EXPECT_EQ(SQL_BINARY, AEMetadataUtils::CoerceTypeMetadataForComparison(*blob, *text)->GetSqlType());
        EXPECT_EQ("CompareBinaryTypesNotSupported",
            CaptureFailure([&] { AEMetadataUtils::CoerceTypeMetadataForComparison(*blob, *column); }).m_keyOrText);
    }

    // LIKE needs character types on both sides, so even binary is refused there. A comparison lets
    // binary meet binary or text in either order and refuses it beside other types. This check
    // does not look for a common type, which is why INTEGER with CHAR passes.
    TEST_F(AETypeAlgebraTest, PredicateOperandsAreChecked)
    {
        struct Row
        {
            std::int16_t m_left;
            std::int16_t m_right;
            std::int32_t m_code;
            const char* m_error;  // empty: accepted
        };
        const Row rows[] = {
            {SQL_VARCHAR, SQL_WCHAR, AE_PREDICATE_LIKE, ""},
            {SQL_INTEGER, SQL_CHAR, AE_PREDICATE_LIKE, "LikePredicateRequiresCharTypes"},
            {SQL_CHAR, SQL_BINARY, AE_PREDICATE_LIKE, "LikePredicateRequiresCharTypes"},
            {SQL_INTEGER, SQL_CHAR, AE_PREDICATE_COMPARISON, ""},
            {SQL_VARBINARY, SQL_CHAR, AE_PREDICATE_COMPARISON, ""},
            {SQL_WVARCHAR, SQL_BINARY, AE_PREDICATE_COMPARISON, ""},
            {SQL_TYPE_DATE, SQL_VARBINARY, AE_PREDICATE_COMPARISON, "CompareBinaryTypesNotSupported"},
            {SQL_INTEGER, SQL_LONGVARBINARY, AE_PREDICATE_COMPARISON, "CompareBinaryTypesNotSupported"},
            {SQL_VARBINARY, SQL_BINARY, AE_PREDICATE_COMPARISON, ""},
        };
        for (const Row& row : rows)
        {
            // An accepted pair throws nothing and leaves the captured key empty, so one comparison
            // serves both outcomes.
            EXPECT_EQ(row.m_error,
                CaptureFailure([&] { AESemantics::ValidatePredicateOperands(row.m_left, row.m_right, row.m_code); }).m_keyOrText);
        }
    }

    // The limit lies at 255: two columns of that length stay VARCHAR, while 100 with 300 takes the
    // longer length and changes to LONGVARCHAR.
    TEST_F(AETypeAlgebraTest, SetOperationTypesWidenLongCharacters)
    {
        const auto shortText = KelvoTest::Column(u"a", SQL_VARCHAR, 100);
        const auto longText = KelvoTest::Column(u"b", SQL_VARCHAR, 300);
        const auto edge = KelvoTest::Column(u"c", SQL_VARCHAR, 255);
        const std::unique_ptr<SqlTypeMetadata> widened =
            AEMetadataUtils::CoerceTypeMetadataSetOp(*shortText->GetMetadata(), *longText->GetMetadata(), AE_LTC_UNION);
        EXPECT_EQ(SQL_LONGVARCHAR, widened->GetSqlType());
        EXPECT_EQ(300, widened->GetLength());
        const std::unique_ptr<SqlTypeMetadata> kept =
            AEMetadataUtils::CoerceTypeMetadataSetOp(*edge->GetMetadata(), *edge->GetMetadata(), AE_LTC_INTERSECT);
        EXPECT_EQ(SQL_VARCHAR, kept->GetSqlType());
        EXPECT_EQ(255, kept->GetLength());
        const auto money = KelvoTest::Column(u"m", SQL_DECIMAL, 0, 10, 2);
        const auto rate = KelvoTest::Column(u"r", SQL_NUMERIC, 0, 5, 4);
        const std::unique_ptr<SqlTypeMetadata> exact =
            AEMetadataUtils::CoerceTypeMetadataSetOp(*money->GetMetadata(), *rate->GetMetadata(), AE_LTC_EXCEPT);
        EXPECT_EQ(SQL_DECIMAL, exact->GetSqlType());
        // DECIMAL(10,2) has 8 integral digits and NUMERIC(5,4) has 1. Keeping 8 of them and the
        // larger scale of 4 gives 12,4, so no digit of either side is lost.
        EXPECT_EQ(12, exact->GetPrecision());
        EXPECT_EQ(4, exact->GetScale());
        // Beside a DECIMAL a BIGINT holds 20 digits, an INTEGER 10, as on the server.
        const auto count = KelvoTest::Column(u"n", SQL_BIGINT);
        const auto number = KelvoTest::Column(u"i", SQL_INTEGER);
        // The money column brings 8 integral digits and scale 2. With a BIGINT the 20 digits win
        // and 20 + 2 gives 22; with an INTEGER it is 10 + 2 = 12. The pairs hold plain pointers,
        // so the two columns have to outlive the loop.
        for (const auto& [integer, precision] : {std::pair{count.Get(), 22}, std::pair{number.Get(), 12}})
        {
            const std::unique_ptr<SqlTypeMetadata> united =
                AEMetadataUtils::CoerceTypeMetadataSetOp(*money->GetMetadata(), *integer->GetMetadata(), AE_LTC_UNION);
            EXPECT_EQ(SQL_DECIMAL, united->GetSqlType());
            EXPECT_EQ(precision, united->GetPrecision());
            EXPECT_EQ(2, united->GetScale());
        }
    }

    // Text beside a number is read as the widest type of its kind: integers give BIGINT, while
    // DECIMAL and REAL give DOUBLE. Dates, timestamps and bits keep their own type. Binary has no
    // such reading, and a null pointer says so instead of an error.
    TEST_F(AETypeAlgebraTest, TextBesideAnotherKindIsReadAsThatKind)
    {
        // Each row: the other side's type, precision and scale, and the shared type (either
        // side first); 0 where the pair has no shared type.
        struct Row
        {
            std::int16_t m_other;
            std::int16_t m_precision;
            std::int16_t m_scale;
            std::int16_t m_shared;
        };
        const Row rows[] = {
            {SQL_INTEGER, 0, 0, SQL_BIGINT},   {SQL_TINYINT, 0, 0, SQL_BIGINT},   {SQL_SMALLINT, 0, 0, SQL_BIGINT},
            {SQL_BIGINT, 0, 0, SQL_BIGINT},    {SQL_DECIMAL, 5, 2, SQL_DOUBLE},   {SQL_REAL, 0, 0, SQL_DOUBLE},
            {SQL_DOUBLE, 0, 0, SQL_DOUBLE},    {SQL_TYPE_DATE, 0, 0, SQL_TYPE_DATE}, {SQL_TYPE_TIMESTAMP, 6, 0, SQL_TYPE_TIMESTAMP},
            {SQL_BIT, 0, 0, SQL_BIT},          {SQL_VARBINARY, 0, 0, 0},
        };
        for (const std::int16_t text : {SQL_VARCHAR, SQL_CHAR, SQL_WVARCHAR, SQL_WCHAR})
        {
            const auto words = KelvoTest::Column(u"s", text, 10);
            for (const Row& row : rows)
            {
                SCOPED_TRACE(std::to_string(text) + " with " + std::to_string(row.m_other));
                // A precision of 0 in a row means that none is given, and -1 is passed for it.
                const auto other = KelvoTest::Column(u"o", row.m_other, 8, (0 == row.m_precision) ? -1 : row.m_precision, row.m_scale);
                // Both orders are tried because the raw tables are not symmetric, while this
                // reading has to be.
                for (const bool textFirst : {true, false})
                {
                    const SqlTypeMetadata& left = *(textFirst ? words : other)->GetMetadata();
                    const SqlTypeMetadata& right = *(textFirst ? other : words)->GetMetadata();
                    const std::unique_ptr<SqlTypeMetadata> shared = AEMetadataUtils::TextReadAsOther(left, right);
                    // Compares two truth values, so it fails for a missing type as well as for an
                    // unexpected one. As an ASSERT it ends the whole test at the first mismatch.
                    ASSERT_EQ(0 != row.m_shared, nullptr != shared);
                    if (shared)
                    {
                        EXPECT_EQ(row.m_shared, shared->GetSqlType());
                        // The set operation has to reach the same type as TextReadAsOther. If the
                        // two drifted apart, a union would convert its text to something else than
                        // this helper promises.
                        EXPECT_EQ(shared->GetSqlType(), AEMetadataUtils::CoerceTypeMetadataSetOp(left, right, AE_LTC_UNION)->GetSqlType());
                    }
                }
            }
            // Two texts, or two of no text, share no such reading.
            EXPECT_EQ(nullptr, AEMetadataUtils::TextReadAsOther(*words->GetMetadata(), *words->GetMetadata()));
        }
        const auto number = KelvoTest::Column(u"i", SQL_INTEGER);
        EXPECT_EQ(nullptr, AEMetadataUtils::TextReadAsOther(*number->GetMetadata(), *number->GetMetadata()));
        // A timestamp keeps its fraction digits.
        const auto instant = KelvoTest::Column(u"t", SQL_TYPE_TIMESTAMP, 0, 3, 0);
        const auto words = KelvoTest::Column(u"s", SQL_VARCHAR, 30);
        // The text column is 30 characters long, but the precision has to come from the timestamp
        // alone.
        EXPECT_EQ(instant->GetMetadata()->GetPrecision(),
                  AEMetadataUtils::TextReadAsOther(*words->GetMetadata(), *instant->GetMetadata())->GetPrecision());
    }

    TEST_F(AETypeAlgebraTest, UnionOfColumnsFoldsLeftToRightAndIsUnnamed)
    {
        DSIExtCoercionHandler handler;
        const auto first = KelvoTest::Column(u"a", SQL_INTEGER);
        const auto second = KelvoTest::Column(u"b", SQL_DOUBLE);
        first->ColumnMetadata().m_nullable = SQL_NO_NULLS;
        second->ColumnMetadata().m_nullable = SQL_NULLABLE;
        std::unique_ptr<SqlTypeMetadata> type;
        std::unique_ptr<DSIColumnMetadata> column;
        // A single column takes the simplest path: its type is unchanged, and its name is kept
        // although the result is marked as unnamed.
        AEMetadataUtils::CoerceMetadataForUnion(handler, {first.Get()}, type, column);
        EXPECT_EQ(SQL_INTEGER, type->GetSqlType());
        EXPECT_TRUE(column->m_unnamed);
        EXPECT_EQ(kelvo_wstring(u"a"), column->m_name);
        // The same two pointers are passed again, so the call has to replace the earlier results.
        // INTEGER with DOUBLE gives DOUBLE, and one nullable column is enough to make the result
        // nullable.
        AEMetadataUtils::CoerceMetadataForUnion(handler, {first.Get(), second.Get()}, type, column);
        EXPECT_EQ(SQL_DOUBLE, type->GetSqlType());
        EXPECT_EQ(SQL_NULLABLE, column->m_nullable);

        // Column lists: one result column per position.
        Kelvo::Support::SharedPtr<AEValueList> left(KelvoTest::List({first, second}).release());
        // The same columns in reverse order, so that position 0 pairs INTEGER with DOUBLE and
        // position 1 DOUBLE with INTEGER. Both have to end as DOUBLE.
        Kelvo::Support::SharedPtr<AEValueList> right(KelvoTest::List({second, first}).release());
        const std::unique_ptr<Kelvo::DSI::DSIResultSetColumns> columns =
            AEMetadataUtils::GetMetadataColsForSetOperation(handler, *left, *right, AE_LTC_UNION, 41);
        ASSERT_EQ(2, columns->GetColumnCount());
        EXPECT_EQ(SQL_DOUBLE, columns->GetColumn(0)->GetMetadata()->GetSqlType());
        EXPECT_EQ(SQL_DOUBLE, columns->GetColumn(1)->GetMetadata()->GetSqlType());
    }

    TEST_F(AETypeAlgebraTest, TemporalComparisonsIgnoreThePrecisionOfNumbers)
    {
        // A number's digits are no fractional seconds: TIME = 5 and TIMESTAMP(6) = 1.5 are
        // compared as TIME and TIMESTAMP(6), not refused for a precision of 10 or 53.
        const auto time = KelvoTest::Column(u"t", SQL_TYPE_TIME);
        const auto stamp = KelvoTest::Column(u"ts", SQL_TYPE_TIMESTAMP);
        const auto number = KelvoTest::Column(u"n", SQL_INTEGER);
        const auto real = KelvoTest::Column(u"d", SQL_DOUBLE);
        const std::unique_ptr<SqlTypeMetadata> times = AEMetadataUtils::CoerceTypeMetadataForComparison(*time, *number);
        EXPECT_EQ(SQL_TYPE_TIME, times->GetSqlType());
        // Checked against the time column's own precision, not a fixed number, so the test holds
        // whatever default the column gets.
        EXPECT_EQ(time->GetMetadata()->GetPrecision(), times->GetPrecision());
        const std::unique_ptr<SqlTypeMetadata> stamps = AEMetadataUtils::CoerceTypeMetadataForComparison(*stamp, *real);
        EXPECT_EQ(SQL_TYPE_TIMESTAMP, stamps->GetSqlType());
        EXPECT_EQ(stamp->GetMetadata()->GetPrecision(), stamps->GetPrecision());
        // Two timestamps keep the finer one.
        const auto fine = KelvoTest::Column(u"f", SQL_TYPE_TIMESTAMP, 0, 9);
        // The coarser column is on the left, so the result of 9 shows that the larger precision is
        // taken and not simply that of the left side.
        EXPECT_EQ(9, AEMetadataUtils::CoerceTypeMetadataForComparison(*stamp, *fine)->GetPrecision());
    }
}
