/*
 * Checks which node class the scalar function factory picks for a function id and its SQL types,
 * and which SQLSTATE it raises when it refuses a combination. Call holds the metadata and the call
 * description, and its Build hands them to the factory with placeholder operands. StateOf turns a
 * raised SQL error into its state string, so accepted and refused cases can share one table. Most
 * checks look only at the node's type or the error; the SPACE cases also open the node and compare
 * the bytes it delivers.
 */
#include <sqlext.h>

#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include <gtest/gtest.h>

#include "../../ETreeTestSupport.h"
#include "SQLEngine/Common/SESqlErrorException.h"
#include "SQLEngine/Executor/ETree/Value/ETLiteral.h"
#include "SQLEngine/Executor/ETree/Value/ScalarFn/ETDateTimeFns.h"
#include "SQLEngine/Executor/ETree/Value/ScalarFn/ETScalarFnFactory.h"
#include "SQLEngine/Executor/ETree/Value/ScalarFn/ETStringFns.h"
#include "Support/TypedDataWrapper/SqlData.h"
#include "Support/ErrorException.h"
#include "Support/SQLState.h"

namespace Kelvo::SQLEngine
{
    namespace
    {
        using ETTesting::Metadata;

        /// A call of in_id whose result and expected arguments have the given SQL types.
        struct Call
        {
            // The in_unsigned flag applies to the result and to the arguments alike. The raw
            // pointers stored in m_call refer to heap objects, so growth of m_arguments does not
            // invalidate them.
            Call(std::int32_t in_id, std::int16_t in_result, const std::vector<std::int16_t>& in_arguments, bool in_unsigned = false)
            {
                m_result = Metadata(in_result, in_unsigned);
                m_call.m_id = in_id;
                m_call.m_result = m_result.get();
                for (const std::int16_t type : in_arguments)
                {
                    m_arguments.push_back(Metadata(type, in_unsigned));
                    m_call.m_expected.push_back(m_arguments.back().get());
                }
            }

            // The node is built from metadata this Call owns, which for a temporary Call is gone
            // at the end of the statement. A test that retrieves data therefore keeps its Call in
            // a named variable, as the SPACE cases do.
            ETValueExprPtr Build(const char* in_keyword = "") 
            {
                std::vector<ETValueExprPtr> nodes;
                for (std::size_t i = 0; i < m_arguments.size(); ++i)
                {
                    // Operands are integer nodes whatever SQL type was declared, so differences in
                    // the factory's choice come from the metadata, the id and the keyword, not
                    // from the operands.
                    nodes.emplace_back(new ETTesting::IntValue(0));
                }
                m_call.m_extractKeyword = Support::kelvo_wstring(in_keyword);
                return ETValueExprPtr(
                    ETScalarFnFactory::MakeNewScalarFn(m_call, std::make_unique<ETValueList>(std::move(nodes))));
            }

            std::unique_ptr<Support::SqlTypeMetadata> m_result;
            std::vector<std::unique_ptr<Support::SqlTypeMetadata>> m_arguments;
            ETScalarFnCall m_call;
        };

        /// The SQLSTATE an SE error carries (empty when none is raised).
        std::string StateOf(const std::function<void()>& in_build)
        {
            // Only SQL errors are translated. Another exception leaves this function and fails the
            // test, so it cannot pass for the empty string that means success.
            try
            {
                in_build();
            }
            catch (const SESqlErrorException& e)
            {
                return Support::SQLState(e.GetDiagState()).GetCString();
            }
            return "";
        }

        TEST(ETScalarFnFactory, ChoosesOneClassForSynonyms)
        {
            ETValueExprPtr lower = Call(SE_FN_LOWER, SQL_VARCHAR, {SQL_VARCHAR}).Build();
            // This differs from the LOWER call in character type as well as in name, so the
            // comparison below also shows that VARCHAR and WVARCHAR share a class.
            ETValueExprPtr lcase = Call(SE_FN_LCASE, SQL_WVARCHAR, {SQL_WVARCHAR}).Build();
            ETValueExprPtr upper = Call(SE_FN_UPPER, SQL_VARCHAR, {SQL_VARCHAR}).Build();
            ETValueExprPtr ucase = Call(SE_FN_UCASE, SQL_VARCHAR, {SQL_VARCHAR}).Build();
            // typeid of a dereferenced polymorphic object gives its dynamic class, which is what
            // the factory chose. Different instances of one template count as different classes.
            EXPECT_EQ(typeid(*lower), typeid(*lcase));
            EXPECT_EQ(typeid(*upper), typeid(*ucase));
            EXPECT_NE(typeid(*lower), typeid(*upper));
            EXPECT_EQ(ET_NT_SCALAR_FN, lower->GetNodeType());
            // The arity is the template's; the list's elements are the children.
            ETValueExprPtr left = Call(SE_FN_LEFT, SQL_VARCHAR, {SQL_VARCHAR, SQL_INTEGER}).Build();
            EXPECT_EQ(2U, left->GetChildCount());
            // With two children the valid indexes are 0 and 1, so 2 is the first one out of range.
            EXPECT_ANY_THROW(left->GetChild(2));
            // ABS over SMALLINT UNSIGNED reads uint16, SIGN over it the signed instance.
            ETValueExprPtr absU = Call(SE_FN_ABS, SQL_SMALLINT, {SQL_SMALLINT}, true).Build();
            ETValueExprPtr absS = Call(SE_FN_ABS, SQL_SMALLINT, {SQL_SMALLINT}).Build();
            ETValueExprPtr signU = Call(SE_FN_SIGN, SQL_SMALLINT, {SQL_SMALLINT}, true).Build();
            ETValueExprPtr signS = Call(SE_FN_SIGN, SQL_SMALLINT, {SQL_SMALLINT}).Build();
            EXPECT_NE(typeid(*absU), typeid(*absS));
            EXPECT_EQ(typeid(*signU), typeid(*signS));
        }

        TEST(ETScalarFnFactory, DayNameMonthNameAndSpaceHaveTheirOwnClasses)
        {
            ETValueExprPtr dayName = Call(SE_FN_DAYNAME, SQL_VARCHAR, {SQL_TYPE_TIMESTAMP}).Build();
            ETValueExprPtr monthName = Call(SE_FN_MONTHNAME, SQL_VARCHAR, {SQL_TYPE_TIMESTAMP}).Build();
            EXPECT_NE(nullptr, dynamic_cast<ETDayNameFn*>(dayName.Get()));
            EXPECT_NE(nullptr, dynamic_cast<ETMonthNameFn*>(monthName.Get()));
            EXPECT_EQ("ETDayNameFn", dayName->GetLogString().GetAsUTF8());
            EXPECT_EQ("ETMonthNameFn", monthName->GetLogString().GetAsUTF8());

            // SPACE encodes its spaces once in the result encoding; a holder of another
            // encoding still gets spaces.
            struct Case
            {
                std::int16_t m_resultType;
                std::int16_t m_holderType;
                // Counted in bytes and set by the holder's encoding, not the result's: three
                // spaces take 3 bytes in a VARCHAR holder and 6 in a WVARCHAR one.
                std::uint32_t m_length;
            };
            const std::vector<Case> cases = {
                {SQL_WVARCHAR, SQL_WVARCHAR, 6},
                {SQL_VARCHAR, SQL_VARCHAR, 3},
                {SQL_WVARCHAR, SQL_VARCHAR, 3},
                {SQL_VARCHAR, SQL_WVARCHAR, 6},
            };
            for (const Case& testCase : cases)
            {
                // Both types are traced because two cases share each result type, so one number
                // alone would not identify the failing case.
                SCOPED_TRACE(testCase.m_resultType);
                SCOPED_TRACE(testCase.m_holderType);
                Call call(SE_FN_SPACE, testCase.m_resultType, {SQL_INTEGER});
                std::vector<ETValueExprPtr> nodes;
                // The node is assembled here instead of through Call::Build, whose operands are 0
                // and would ask for no spaces at all.
                nodes.emplace_back(new ETTesting::IntValue(3));
                ETValueExprPtr space(ETScalarFnFactory::MakeNewScalarFn(call.m_call, std::make_unique<ETValueList>(std::move(nodes))));
                ASSERT_NE(nullptr, dynamic_cast<ETSpaceFn*>(space.Get()));
                space->Open();
                const std::unique_ptr<Support::SqlTypeMetadata> holderType = Metadata(testCase.m_holderType);
                holderType->SetLength(100);
                ETDataRequest request(holderType.get(), false);
                request.SetMaxSize(-1);
                EXPECT_FALSE(space->RetrieveData(request));
                // This check is fatal because the loop below reads m_length bytes, and a shorter
                // value would be read past its end.
                ASSERT_EQ(testCase.m_length, request.GetSqlData()->GetLength());
                const auto* bytes = static_cast<const std::uint8_t*>(request.GetSqlData()->GetBuffer());
                // The width of one character in bytes: 6 / 3 = 2 expects 0x20 at offsets 0, 2 and
                // 4 with zeros between them, while 3 / 3 = 1 expects 0x20 at each offset.
                const std::uint32_t step = testCase.m_length / 3;
                for (std::uint32_t i = 0; i < testCase.m_length; ++i)
                {
                    EXPECT_EQ((0 == i % step) ? 0x20 : 0, bytes[i]) << i;
                }
                space->Close();
            }
        }

        TEST(ETScalarFnFactory, RefusesTypesNoClassHandles)
        {
            struct Case
            {
                const char* m_name;
                std::int32_t m_id;
                std::int16_t m_result;
                std::vector<std::int16_t> m_arguments;
                // The expected SQLSTATE; an empty string marks a combination that must build
                // without an error.
                std::string m_state;
            };
            // Refused combinations stand beside accepted neighbours: POWER takes an INTEGER
            // exponent but not a BIGINT one, and LENGTH takes the BINARY that ASCII refuses. That
            // way a check that became too strict fails here as well as one that became too loose.
            const std::vector<Case> cases = {
                {"ASCII of BINARY", SE_FN_ASCII, SQL_INTEGER, {SQL_BINARY}, "HY004"},
                {"LEFT with a BINARY result", SE_FN_LEFT, SQL_BINARY, {SQL_BINARY, SQL_INTEGER}, "HY004"},
                {"ABS of a character result", SE_FN_ABS, SQL_VARCHAR, {SQL_VARCHAR}, "HY004"},
                {"CEILING over BIT", SE_FN_CEILING, SQL_BIT, {SQL_BIT}, "HY004"},
                {"POWER with a BIGINT exponent", SE_FN_POWER, SQL_DOUBLE, {SQL_DOUBLE, SQL_BIGINT}, "22018"},
                {"POWER with an INTEGER exponent", SE_FN_POWER, SQL_DOUBLE, {SQL_DOUBLE, SQL_INTEGER}, ""},
                {"LENGTH of BINARY (wide form)", SE_FN_LENGTH, SQL_INTEGER, {SQL_BINARY}, ""},
            };
            for (const Case& c : cases)
            {
                Call call(c.m_id, c.m_result, c.m_arguments);
                EXPECT_EQ(c.m_state, StateOf([&call] { call.Build(); })) << c.m_name;
            }
            // Neither the count constant nor CAST may yield a node. Any exception type satisfies
            // these two checks, unlike the table above, which needs a particular SQLSTATE.
            EXPECT_ANY_THROW(Call(AE_SCALAR_FN_COUNT, SQL_INTEGER, {}).Build());
            EXPECT_ANY_THROW(Call(SE_FN_CAST, SQL_INTEGER, {SQL_INTEGER}).Build());
        }

        TEST(ETScalarFnFactory, ExtractTableAllowsOnlyTheFieldsATypeCarries)
        {
            struct Case
            {
                std::int16_t m_type;
                const char* m_keyword;
                bool m_allowed;
            };
            // A field passes only if the source type holds it, so MINUTE TO SECOND refuses HOUR.
            // WEEK and QUARTER are refused even for a timestamp, from which they could be
            // computed. The lower-case "day" shows that keywords match regardless of case, and
            // "NONSENSE" that an unknown word is refused like a field the type lacks.
            const std::vector<Case> cases = {
                {SQL_TYPE_DATE, "YEAR", true},
                {SQL_TYPE_DATE, "day", true},
                {SQL_TYPE_DATE, "HOUR", false},
                {SQL_TYPE_DATE, "WEEK", false},
                {SQL_TYPE_TIME, "HOUR", true},
                {SQL_TYPE_TIME, "SECOND", true},
                {SQL_TYPE_TIME, "YEAR", false},
                {SQL_TYPE_TIMESTAMP, "SECOND", true},
                {SQL_TYPE_TIMESTAMP, "WEEK", false},
                {SQL_TYPE_TIMESTAMP, "QUARTER", false},
                {SQL_TYPE_TIMESTAMP, "NONSENSE", false},
                {SQL_INTERVAL_DAY_TO_SECOND, "SECOND", true},
                {SQL_INTERVAL_DAY_TO_HOUR, "YEAR", false},
                {SQL_INTERVAL_YEAR_TO_MONTH, "MONTH", true},
                {SQL_INTERVAL_MINUTE_TO_SECOND, "HOUR", false},
            };
            for (const Case& c : cases)
            {
                const SEDatePart part = SEGetDatePartFromString(Support::kelvo_wstring(c.m_keyword));
                // The table is asked directly first, then through the factory below, so the two
                // answers cannot drift apart unnoticed.
                EXPECT_EQ(c.m_allowed, ETScalarFnFactory::IsExtractPartAllowed(c.m_type, part)) << c.m_keyword;
                // The first argument stands for the keyword and the second is the source whose
                // type decides which fields are allowed.
                Call call(SE_FN_EXTRACT, SQL_INTEGER, {SQL_VARCHAR, c.m_type});
                const std::string state = StateOf([&call, &c] {
                    // SQL errors are passed on so that StateOf can read their state, and other
                    // exceptions are dropped. The specific handler has to come before the
                    // catch-all. Dropping them cannot hide a missing refusal: a refused case that
                    // ends in another exception yields "" where "42000" is expected.
                    try
                    {
                        call.Build(c.m_keyword);
                    }
                    catch (const SESqlErrorException&)
                    {
                        throw;
                    }
                    catch (...)
                    {
                        // A form the table accepts passes the check.
                    }
                });
                EXPECT_EQ(c.m_allowed ? "" : "42000", state) << c.m_keyword;
            }
            // YEAR is a valid keyword, but INTEGER is no source for EXTRACT, so the error concerns
            // the data type (HY004) and not the field (42000).
            Call integer(SE_FN_EXTRACT, SQL_INTEGER, {SQL_VARCHAR, SQL_INTEGER});
            EXPECT_EQ("HY004", StateOf([&integer] { integer.Build("YEAR"); }));
        }
    }
}
