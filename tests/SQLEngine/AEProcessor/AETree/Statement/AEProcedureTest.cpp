/*
 * Checks how an AEProcedure node holds a call's arguments against the declared parameters, and how
 * such a node behaves when it is cloned inside an AEProcedureCall. The fixture turns short tables
 * into real inputs: Procedure builds the declared side with a chosen number of result sets, and
 * Arguments builds the list of literals and markers. The table-driven test passes both to the
 * constructor and compares the error key and parameters it throws. The other test covers a node
 * with no argument list, one with an empty list, and a clone that has to keep working after its
 * source is freed.
 */
#include <sqlext.h>

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "DSI/DSIResults.h"
#include "DSI/DSIRowCountResult.h"
#include "DSI/DynamicFunction.h"
#include "SQLEngine/AEProcessor/AETree/AERelationalTestSupport.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AEProcedure.h"
#include "SQLEngine/AEProcessor/AETree/Statement/AEWrappingStatements.h"
#include "SQLEngine/AEProcessor/AETree/Value/AEParameter.h"
#include "SQLEngine/DSIExt/DSIExtParameterMetadata.h"

namespace
{
    using namespace Kelvo::SQLEngine;
    using Kelvo::Support::kelvo_wstring;
    using Kelvo::Support::SharedPtr;
    using KelvoTest::CaptureFailure;
    using KelvoTest::Literal;

    // One declared parameter in short form; Procedure gives it the type SQL_INTEGER. The index is
    // written out instead of being taken from the position, so a case can declare a duplicate such
    // as 0, 0 or a gap such as 0, 2.
    struct Declared
    {
        std::uint16_t m_index;
        std::int32_t m_direction;
        bool m_hasDefault = false;
    };

    /// What an argument of the call is: a literal, a marker, or a marker asking for the
    /// parameter's default.
    enum class Arg
    {
        LITERAL,
        MARKER,
        DEFAULT_MARKER
    };

    class AEProcedureTest : public KelvoTest::AERelationalFixture
    {
    protected:
        SharedPtr<DSIExtProcedure> Procedure(const std::vector<Declared>& in_declared, std::size_t in_resultSets = 0)
        {
            std::vector<DSIExtParameterMetadata> parameters;
            for (const Declared& declared : in_declared)
            {
                parameters.emplace_back(declared.m_index, declared.m_direction, SQL_INTEGER, false, declared.m_hasDefault);
            }
            SharedPtr<KelvoTest::TestProcedure> procedure(new KelvoTest::TestProcedure(u"p", std::move(parameters)));
            // With a count of zero m_ownResults is left untouched, which is not the same as giving
            // the procedure an empty result collection.
            if (0 < in_resultSets)
            {
                procedure->m_ownResults = std::make_unique<Kelvo::DSI::DSIResults>();
                for (std::size_t index = 0; index < in_resultSets; ++index)
                {
                    procedure->m_ownResults->AddResult(std::make_unique<Kelvo::DSI::DSIRowCountResult>(1));
                }
            }
            // The base-typed pointer is made from the raw address while the local pointer still
            // holds the object. This relies on the reference count living in the object, since the
            // local pointer lets go on return.
            return SharedPtr<DSIExtProcedure>(procedure.Get());
        }

        // Numbers the markers from 1 and leaves literals out of the count: {LITERAL, MARKER} gives
        // a marker numbered 1 although it is the second argument.
        std::unique_ptr<AEValueList> Arguments(const std::vector<Arg>& in_arguments)
        {
            auto list = std::make_unique<AEValueList>();
            std::uint16_t number = 0;
            for (Arg argument : in_arguments)
            {
                if (Arg::LITERAL == argument)
                {
                    list->AddValue(Literal(PS_LITERAL_USINT, "1"));
                    continue;
                }
                AEParameterPtr marker(new AEParameter(++number, false, Context()));
                marker->SetUseDefaultValue(Arg::DEFAULT_MARKER == argument);
                list->AddValue(marker);
            }
            return list;
        }
    };

    TEST_F(AEProcedureTest, ArgumentsAreCheckedAgainstTheDeclaration)
    {
        constexpr std::int32_t IN = SQL_PARAM_INPUT;
        constexpr std::int32_t OUT = SQL_PARAM_OUTPUT;
        constexpr std::int32_t RET = SQL_RETURN_VALUE;
        // An empty m_error means the constructor has to succeed, and m_parameters is then not
        // compared.
        struct Case
        {
            const char* m_name;
            std::vector<Declared> m_declared;
            std::vector<Arg> m_arguments;
            bool m_placeholder;
            const char* m_error;
            std::vector<std::string> m_parameters;
            std::size_t m_resultSets = 0;
        };
        // A placeholder uses up the first argument, so two markers with m_placeholder set leave
        // one for the single declared input, whether or not a return value is declared. Without a
        // placeholder a declared return value asks for no argument. The reported number depends on
        // the error: a literal given for an output is named by the declared index, so the second
        // argument gives 1, while a refused default is named by its position counted from one, so
        // the second argument gives 2.
        const std::vector<Case> cases = {
            {"{call p(1, 2)}", {{0, IN}, {1, IN}}, {Arg::LITERAL, Arg::LITERAL}, false, "", {}},
            {"{call p(1)} for two", {{0, IN}, {1, IN}}, {Arg::LITERAL}, false, "InvalidNumberProcedureParameters", {"p", "2", "1"}},
            {"{? = call p(?)} with a return value", {{0, RET}, {1, IN}}, {Arg::MARKER, Arg::MARKER}, true, "", {}},
            {"{call p(?)} with a return value", {{0, RET}, {1, IN}}, {Arg::MARKER}, false, "", {}},
            {"{? = call p(?)} without a return value", {{0, IN}}, {Arg::MARKER, Arg::MARKER}, true, "", {}},
            {"{call p(?)} without arguments for none", {}, {}, false, "", {}},
            {"a literal for an output", {{0, IN}, {1, OUT}}, {Arg::LITERAL, Arg::LITERAL}, false, "InvalidOutputParameter", {"1"}},
            {"a marker for an output", {{0, IN}, {1, OUT}}, {Arg::LITERAL, Arg::MARKER}, false, "", {}},
            {"a literal placeholder for a return value", {{0, RET}, {1, IN}}, {Arg::LITERAL, Arg::MARKER}, true, "InvalidOutputParameter", {"0"}},
            {"a default for a parameter without one", {{0, IN}, {1, IN}}, {Arg::LITERAL, Arg::DEFAULT_MARKER}, false,
             "DefaultSpecForNonDefaultParam", {"2"}},
            {"a default for a parameter with one", {{0, IN}, {1, IN, true}}, {Arg::LITERAL, Arg::DEFAULT_MARKER}, false, "", {}},
            {"a return value at index 1", {{0, IN}, {1, RET}}, {Arg::LITERAL}, false, "InvalidReturnValueIndex", {}},
            {"an index twice", {{0, IN}, {0, IN}}, {Arg::LITERAL, Arg::LITERAL}, false, "DuplicateParameterIndex", {"0"}},
            {"an index past the list", {{0, IN}, {2, IN}}, {Arg::LITERAL, Arg::LITERAL}, false, "InvalidParameterIndex", {"2"}},
            {"an output with a default", {{0, OUT, true}}, {Arg::MARKER}, false, "InvalidDefaultParam", {"0"}},
            {"two result sets", {{0, IN}}, {Arg::LITERAL}, false, "InvalidNumberStoredProcedureResults", {}, 2},
            {"one result set", {{0, IN}}, {Arg::LITERAL}, false, "", {}, 1},
        };
        for (const Case& testCase : cases)
        {
            SCOPED_TRACE(testCase.m_name);
            const SharedPtr<DSIExtProcedure> procedure = Procedure(testCase.m_declared, testCase.m_resultSets);
            // The node lives and dies inside the lambda, because the checks run in its
            // constructor.
            const KelvoTest::Failure failure =
                CaptureFailure([&] { AEProcedure node(procedure, Arguments(testCase.m_arguments), testCase.m_placeholder); });
            EXPECT_EQ(testCase.m_error, failure.m_keyOrText);
            if (failure.m_thrown)
            {
                EXPECT_EQ(testCase.m_parameters, failure.m_parameters);
            }
        }
    }

    TEST_F(AEProcedureTest, ChildrenColumnsAndClones)
    {
        AEProcedure bare(Procedure({}), nullptr, false);
        EXPECT_EQ(0U, bare.GetChildCount());
        EXPECT_EQ("GetArguments", CaptureFailure([&] { bare.GetArguments(); }).m_parameters.front());
        EXPECT_EQ("InvalidArgument", CaptureFailure([&] { bare.GetChild(1); }).m_keyOrText);
        // Without result sets the procedure reports a row count: no columns to show.
        EXPECT_TRUE(CaptureFailure([&] { bare.GetColumnCount(); }).m_thrown);
        EXPECT_EQ("AEProcedure: ", bare.GetLogString().GetAsUTF8());

        // An empty list is still a child, unlike the null list above, so HasArguments and not the
        // child count tells whether the call passes anything.
        AEProcedure empty(Procedure({}), std::make_unique<AEValueList>(), false);
        EXPECT_EQ(1U, empty.GetChildCount());
        EXPECT_FALSE(empty.HasArguments());

        const SharedPtr<DSIExtProcedure> procedure = Procedure({{0, SQL_PARAM_INPUT}});
        auto source = std::make_unique<AEProcedureCall>(std::make_unique<AEProcedure>(procedure, Arguments({Arg::MARKER}), false));
        EXPECT_EQ(7, source->GetExecutedSQLInfo()->m_code);
        EXPECT_EQ("CALL", source->GetExecutedSQLInfo()->m_text.GetAsUTF8());
        const AENode* sourceArguments = source->GetChild(0)->GetChild(0);
        // The clone is made while the source is alive, so its argument list cannot end up at the
        // address of the source's list.
        std::unique_ptr<AENode> copy(source->Clone());
        source.reset();
        const AEProcedure& copied = *copy->GetChild(0)->GetAsRelationalExpr()->GetAsProcedure();
        EXPECT_NE(sourceArguments, copied.GetArguments());
        EXPECT_EQ(&copied, copied.GetArguments()->GetParent());
        // The procedure itself is shared between source and clone; the argument list is what gets
        // copied.
        EXPECT_EQ(procedure.Get(), copied.GetProcedure());
        ASSERT_EQ(1U, copied.GetExpectedArgMetadata().size());
        EXPECT_EQ(SQL_INTEGER, copied.GetExpectedArgMetadata()[0]->GetSqlType());
        // The clone already holds a list, and SetArguments refuses to replace it. The failure
        // names the refusing method as its first parameter.
        EXPECT_EQ("SetArguments", CaptureFailure([&] {
                                      const_cast<AEProcedure&>(copied).SetArguments(std::make_unique<AEValueList>());
                                  }).m_parameters.front());
    }
}
