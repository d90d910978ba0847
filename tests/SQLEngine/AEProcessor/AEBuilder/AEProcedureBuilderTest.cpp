/*
 * Builds ODBC call escapes such as {call p(?)} against an engine that answers for a declared
 * procedure p, and checks how the arguments are numbered, typed, defaulted or refused. A test
 * first declares p through DeclareP, then builds the text, and reads the result either as the
 * short string DescribeCall makes of the tree or from the parameter lists in the engine's context.
 * Both the declaration and those lists belong to the current engine, so the case loops start with
 * NewEngine and declare p after it.
 */
#include <sqlext.h>

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "AEBuilderTestSupport.h"
#include "DSI/DSIConnProperties.h"
#include "SQLEngine/AEProcessor/AEBuilder/Relational/AEProcedureBuilder.h"
#include "SQLEngine/AEProcessor/AETree/AEStatement.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AEProcedure.h"
#include "SQLEngine/AEProcessor/AETree/Value/AEParameter.h"
#include "SQLEngine/DSIExt/DSIExtParameterMetadata.h"
#include "SQLEngine/DSIExt/DSIExtTestSupport.h"

namespace
{
    using namespace Kelvo::SQLEngine;
    using Kelvo::Support::AttributeData;
    using Kelvo::Support::kelvo_wstring;
    using Kelvo::Support::SharedPtr;
    using KelvoTest::Failure;

    /// A declared parameter: direction and whether it has a default.
    struct Declared
    {
        // One of the ODBC direction codes, with SQL_RETURN_VALUE marking the entry that stands for
        // the procedure's result instead of an argument.
        std::int32_t m_direction;
        bool m_hasDefault = false;
    };

    // Holds the declaration of p and the rendering of a built call, so that a case can state its
    // expected arguments as one string.
    class ProcedureBuilderTest : public KelvoTest::EngineFixture
    {
    protected:
        // The connection properties are set before NewEngine, so the engine the tests use is
        // created with them in place.
        ProcedureBuilderTest()
        {
            // Three-part names reach the data source.
            SetConnectionProperty(Kelvo::DSI::DSI_CONN_CATALOG_NAME, AttributeData::MakeNewWStringAttributeData(kelvo_wstring(u"Y")));
            SetConnectionProperty(Kelvo::DSI::DSI_CONN_SCHEMA_TERM, AttributeData::MakeNewWStringAttributeData(kelvo_wstring(u"schema")));
            NewEngine();
        }

        /// A fresh engine (and context) for the next case, with table t.
        void NewEngine()
        {
            // Dropping the engine drops its procedures and its context too, and the next Engine()
            // call makes a new one. A DeclareP made before this point is therefore lost.
            m_engine.reset();
            Engine().m_tables["t"] = {{u"a", SQL_INTEGER}};
        }

        /// Makes the engine answer procedure p with these parameters.
        void DeclareP(const std::vector<Declared>& in_declared)
        {
            std::vector<DSIExtParameterMetadata> parameters;
            for (std::size_t i = 0; i < in_declared.size(); ++i)
            {
                // The metadata takes the zero-based index, while parameter numbers count from 1:
                // the entries at 1 and 2 are seen as 2 and 3 when their default markers are read
                // back.
                parameters.emplace_back(static_cast<std::uint16_t>(i), in_declared[i].m_direction, SQL_INTEGER, false, in_declared[i].m_hasDefault);
            }
            // The list is captured by value because the function runs later, during a build, when
            // the caller's vector may be gone. Each call makes a new procedure object.
            Engine().m_procedures["p"] = [parameters] {
                return SharedPtr<DSIExtProcedure>(new KelvoTest::TestProcedure(u"p", parameters));
            };
        }

        /// The arguments of the built call as "number:direction" (a default marker as
        /// "D:direction"), the return-value flag as a leading "=".
        static std::string DescribeCall(const AEStatement& in_statement)
        {
            // Recorded without ending the function, since a fatal assertion cannot be used where a
            // value is returned; the null test below then keeps a wrong tree from being read.
            EXPECT_EQ(AE_NT_STMT_PROCEDURECALL, in_statement.GetNodeType());
            const auto* procedure = dynamic_cast<const AEProcedure*>(in_statement.GetChild(0));
            if (nullptr == procedure)
            {
                return "no procedure";
            }
            std::string text = procedure->HasReturnValuePlaceholder() ? "=" : "";
            const AEValueList* arguments = procedure->GetArguments();
            for (std::size_t i = 0; i < arguments->GetSize(); ++i)
            {
                AEValueExpr* argument = arguments->GetElement(i);
                text += (0 == i) ? "" : ",";
                // Arguments that are not parameters, such as the literal 1, have no direction and
                // are written by their value alone.
                if (AE_NT_VX_PARAMETER != argument->GetNodeType())
                {
                    text += KelvoTest::DescribeValue(argument);
                    continue;
                }
                AEParameter* parameter = argument->GetAsParameter();
                parameter->GetMetadata();
                // A default marker shows D in place of its number, so a wrong position of a
                // default would not be seen in this string; a separate test reads those numbers.
                text += parameter->UseDefaultValue() ? std::string("D") : std::to_string(parameter->GetParameterNumber());
                text += ":" + std::to_string(parameter->GetParameterType());
            }
            return text;
        }
    };

    TEST_F(ProcedureBuilderTest, CallsNumberTheirArgumentsAndTypeThemFromTheDeclaration)
    {
        struct Case
        {
            const char16_t* m_text;
            std::vector<Declared> m_declared;
            std::string m_arguments;
            /// The numbers of the parameters the application binds, in order.
            std::vector<std::uint16_t> m_bound;
        };
        // The second number is the ODBC direction: 1 input, 2 input and output, 4 output, 5 return
        // value. So {? = call p(?, ?)} gives =1:5,2:1,3:4, the return value taking number 1.
        // Without the leading marker the declared return value is passed over, and the first ? is
        // number 1 paired with the first input. In p(?, , ?) the gap takes no number, so the
        // second marker is 2 and not 3.
        const Case cases[] = {
            {u"{call p}", {}, "", {}},
            {u"{call p(1)}", {{SQL_PARAM_INPUT}}, "1", {}},
            {u"{? = call p(?, ?)}", {{SQL_RETURN_VALUE}, {SQL_PARAM_INPUT}, {SQL_PARAM_OUTPUT}}, "=1:5,2:1,3:4", {1, 2, 3}},
            {u"{call p(?, ?)}", {{SQL_RETURN_VALUE}, {SQL_PARAM_INPUT}, {SQL_PARAM_INPUT_OUTPUT}}, "1:1,2:2", {1, 2}},
            // Empty parentheses: every parameter but the return value takes its default,
            // numbered by its declared position; none is for the application to bind.
            {u"{call p()}", {{SQL_RETURN_VALUE}, {SQL_PARAM_INPUT, true}, {SQL_PARAM_INPUT, true}}, "D:1,D:1", {}},
            {u"{call p()}", {{SQL_RETURN_VALUE}}, "", {}},
            // An argument left out uses the parameter's default.
            {u"{call p(?, , ?)}", {{SQL_PARAM_INPUT}, {SQL_PARAM_INPUT, true}, {SQL_PARAM_INPUT}}, "1:1,D:1,2:1", {1, 2}},
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(kelvo_wstring(c.m_text).GetAsUTF8());
            // The context collects the parameters of a build, so each case needs a new engine for
            // its bound list to hold its own parameters alone.
            NewEngine();
            DeclareP(c.m_declared);
            std::unique_ptr<AEStatement> statement;
            const Failure failure = KelvoTest::BuildStatement(Engine(), c.m_text, statement);
            ASSERT_FALSE(failure.m_thrown) << failure.m_keyOrText;
            EXPECT_EQ(c.m_arguments, DescribeCall(*statement));
            std::vector<std::uint16_t> bound;
            // Compared apart from the rendered call, because default markers must be missing from
            // what the application has to bind.
            for (const AEParameter* parameter : Engine().GetContext()->GetNonDefaultParameters())
            {
                bound.push_back(parameter->GetParameterNumber());
            }
            EXPECT_EQ(c.m_bound, bound);
        }
    }

    // Reads the numbers that the rendered call hides behind D. The undeclared marker of the return
    // value still occupies position 1, so the two defaults carry 2 and 3.
    TEST_F(ProcedureBuilderTest, DefaultMarkersOfEmptyParenthesesCarryTheDeclaredPositions)
    {
        DeclareP({{SQL_RETURN_VALUE}, {SQL_PARAM_INPUT, true}, {SQL_PARAM_INPUT, true}});
        std::unique_ptr<AEStatement> statement;
        ASSERT_FALSE(KelvoTest::BuildStatement(Engine(), u"{call p()}", statement).m_thrown);
        std::vector<std::uint16_t> numbers;
        for (const AEParameter* parameter : Engine().GetContext()->GetDefaultParameters())
        {
            numbers.push_back(parameter->GetParameterNumber());
        }
        EXPECT_EQ((std::vector<std::uint16_t>{2, 3}), numbers);
    }

    // Both the error key and its complete parameter list are compared, since the parameters tell
    // which argument or name was at fault.
    TEST_F(ProcedureBuilderTest, CallsTheProcedureCannotTakeAreRefused)
    {
        struct Case
        {
            const char16_t* m_text;
            std::vector<Declared> m_declared;
            const char* m_error;
            std::vector<std::string> m_parameters;
        };
        // Defaults are checked by position: with p() the first parameter has none, so the call is
        // refused for parameter 1 although the second has one. A wrong count reports the name, the
        // declared number and the given number, here p, 1 and 2.
        const Case cases[] = {
            // The default of a parameter that has none.
            {u"{call p()}", {{SQL_PARAM_INPUT}, {SQL_PARAM_INPUT, true}}, "DefaultSpecForNonDefaultParam", {"1"}},
            {u"{call p(, 1)}", {{SQL_PARAM_INPUT}, {SQL_PARAM_INPUT}}, "DefaultSpecForNonDefaultParam", {"1"}},
            {u"{call p(1, 2)}", {{SQL_PARAM_INPUT}}, "InvalidNumberProcedureParameters", {"p", "1", "2"}},
            // Unknown procedures, named as written (qualified by the catalog separator).
            {u"{call q}", {}, "StoredProcedureNotFound", {"q"}},
            {u"{call cat.sch.q(1)}", {}, "StoredProcedureNotFound", {"cat.sch.q"}},
            // The arguments see no table.
            {u"{call p(a)}", {{SQL_PARAM_INPUT}}, "ColumnNotFound", {"a"}},
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(kelvo_wstring(c.m_text).GetAsUTF8());
            NewEngine();
            // Also run for the cases that call q. The engine then knows p and nothing else, so the
            // name q finds no procedure.
            DeclareP(c.m_declared);
            std::unique_ptr<AEStatement> statement;
            const Failure failure = KelvoTest::BuildStatement(Engine(), c.m_text, statement);
            // Fatal, so a call that was accepted does not go on to compare an empty failure.
            ASSERT_TRUE(failure.m_thrown);
            EXPECT_EQ(c.m_error, failure.m_keyOrText);
            EXPECT_EQ(c.m_parameters, failure.m_parameters);
        }
    }

    // Hands the builder a complete tree of the wrong statement kind and then no tree at all; the
    // two are refused with different keys.
    TEST_F(ProcedureBuilderTest, OnlyProcedureCallsBuild)
    {
        std::unique_ptr<PSRootParseNode> tree = KelvoTest::ParseText(Engine(), u"SELECT a FROM t");
        ASSERT_TRUE(tree);
        const Failure failure = KelvoTest::CaptureFailure([&] { AEProcedureBuilder(&Engine()).Build(tree->GetRootNode()); });
        EXPECT_EQ("InvalidParseTree", failure.m_keyOrText);
        EXPECT_EQ("InvalidArgument", KelvoTest::CaptureFailure([&] { AEProcedureBuilder(&Engine()).Build(nullptr); }).m_keyOrText);
    }

    // Copies the call after BuildStatement has returned, when just the statement is left in the
    // test's hands.
    TEST_F(ProcedureBuilderTest, ABuiltCallOutlivesItsParseTreeAndCopies)
    {
        DeclareP({{SQL_RETURN_VALUE}, {SQL_PARAM_INPUT}});
        std::unique_ptr<AEStatement> statement;
        ASSERT_FALSE(KelvoTest::BuildStatement(Engine(), u"{? = call p(? + 1)}", statement).m_thrown);
        // Clone gives a plain pointer that the caller owns, so it goes into a unique_ptr at once.
        std::unique_ptr<AENode> copy(statement->Clone());
        EXPECT_EQ(AE_NT_STMT_PROCEDURECALL, copy->GetNodeType());
        // Two arguments: the marker for the return value and the expression ? + 1, which counts as
        // one however many nodes it has.
        EXPECT_EQ(2U, static_cast<const AEProcedure*>(copy->GetChild(0))->GetArguments()->GetSize());
    }
}
