/*
 * Calls the visit methods of a visitor that overrides none of them and checks that each call is
 * refused as an invalid parse tree. The table pairs a label for the trace with a small function
 * that makes one call, and a single loop runs them all through the same checks.
 */
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "SQLEngine/AEProcessor/AEBuilder/AEParseTreeVisitor.h"
#include "AEBuilderTestSupport.h"

namespace
{
    using namespace Kelvo::SQLEngine;
    using KelvoTest::CaptureFailure;

    /// A builder that accepts no kind of node.
    class AcceptingNothing : public AEParseTreeVisitor
    {
    };

    // A builder accepts only the kinds whose visit it overrides: every other kind of parse
    // node is an invalid parse tree, named by the visitor's source unit and line.
    TEST(ParseTreeVisitorTest, EveryKindNotOverriddenIsAnInvalidParseTree)
    {
        struct Case
        {
            const char* m_kind;
            // Takes the base class by reference, so the call goes through the visitor's public
            // interface.
            std::function<void(AEParseTreeVisitor&)> m_visit;
        };
        // Null is passed in place of a node, so the default visits must refuse without reading it.
        // A new kind of visit needs its own row here to be tested.
        const std::vector<Case> cases = {
            {"non-terminal", [](AEParseTreeVisitor& io_visitor) { io_visitor.VisitNonTerminalParseNode(nullptr); }},
            {"null", [](AEParseTreeVisitor& io_visitor) { io_visitor.VisitNullParseNode(nullptr); }},
            {"flag", [](AEParseTreeVisitor& io_visitor) { io_visitor.VisitFlagParseNode(nullptr); }},
            {"identifier", [](AEParseTreeVisitor& io_visitor) { io_visitor.VisitIdentifierParseNode(nullptr); }},
            {"parameter", [](AEParseTreeVisitor& io_visitor) { io_visitor.VisitParameterParseNode(nullptr); }},
            {"literal", [](AEParseTreeVisitor& io_visitor) { io_visitor.VisitLiteralParseNode(nullptr); }},
            {"interval literal", [](AEParseTreeVisitor& io_visitor) { io_visitor.VisitIntervalLiteralParseNode(nullptr); }},
            {"interval data type", [](AEParseTreeVisitor& io_visitor) { io_visitor.VisitIntervalDataTypeParseNode(nullptr); }},
            {"scalar or aggregate function", [](AEParseTreeVisitor& io_visitor) { io_visitor.VisitScalarOrAggrFnParseNode(nullptr); }},
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.m_kind);
            AcceptingNothing visitor;
            const KelvoTest::Failure failure = CaptureFailure([&] { c.m_visit(visitor); });
            // Without an exception there are no parameters to look at, so the test stops here.
            ASSERT_TRUE(failure.m_thrown);
            EXPECT_EQ("InvalidParseTree", failure.m_keyOrText);
            // The count is asserted before the first entry is read; the second is checked only for
            // being there.
            ASSERT_EQ(2u, failure.m_parameters.size());
            EXPECT_EQ("AEParseTreeVisitor.cpp", failure.m_parameters[0]);
        }
    }
}
