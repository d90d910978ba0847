/*
 * Checks that a node's reported kind agrees with its class, first at compile time for each row of
 * AENodeKinds.def and then at run time on a built tree and its clone. At run time a walker hands
 * out the nodes, each node picks the visit operation of its own class, and KindChecker compares
 * that operation's kind with what GetNodeType returns. The checker also records the kinds in
 * visiting order, which lets the test compare the shape of the clone with that of the original.
 */
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "SQLEngine/AEProcessor/AETree/AENode.h"
#include "SQLEngine/AEProcessor/AETree/AEValueList.h"
#include "SQLEngine/AEProcessor/AETree/Boolean/AEAnd.h"
#include "SQLEngine/AEProcessor/AETree/Boolean/AEBooleanTrue.h"
#include "SQLEngine/AEProcessor/AETree/Boolean/AEComparison.h"
#include "SQLEngine/AEProcessor/AETree/Boolean/AEExistsPredicate.h"
#include "SQLEngine/AEProcessor/AETree/Boolean/AEInPredicate.h"
#include "SQLEngine/AEProcessor/AETree/Boolean/AELikePredicate.h"
#include "SQLEngine/AEProcessor/AETree/Boolean/AENot.h"
#include "SQLEngine/AEProcessor/AETree/Boolean/AENullPredicate.h"
#include "SQLEngine/AEProcessor/AETree/Boolean/AEOr.h"
#include "SQLEngine/AEProcessor/AETree/Boolean/AEQuantifiedComparison.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AEAggregate.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AECommonTableExpr.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AECommonTableExprScope.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AECrossJoin.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AEDistinct.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AEDummyTable.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AEExcept.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AEInsertionTable.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AEIntersect.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AEJoin.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AENativeRelationalExpr.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AEPivot.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AEProcedure.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AEProject.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AESelect.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AESort.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AESubQuery.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AETable.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AETableConstructor.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AETop.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AETopNSort.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AEUnion.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AEWithClause.h"
#include "SQLEngine/AEProcessor/AETree/Statement/AECreateTableAsSelect.h"
#include "SQLEngine/AEProcessor/AETree/Statement/AEDdlStatements.h"
#include "SQLEngine/AEProcessor/AETree/Statement/AEInsert.h"
#include "SQLEngine/AEProcessor/AETree/Statement/AEMerge.h"
#include "SQLEngine/AEProcessor/AETree/Statement/AEQuery.h"
#include "SQLEngine/AEProcessor/AETree/Statement/AESearchedStatements.h"
#include "SQLEngine/AEProcessor/AETree/Statement/AESetClause.h"
#include "SQLEngine/AEProcessor/AETree/Statement/AEWrappingStatements.h"
#include "SQLEngine/AEProcessor/AETree/Value/AEAdd.h"
#include "SQLEngine/AEProcessor/AETree/Value/AEAggrFunction.h"
#include "SQLEngine/AEProcessor/AETree/Value/AEBooleanValueExpr.h"
#include "SQLEngine/AEProcessor/AETree/Value/AECase.h"
#include "SQLEngine/AEProcessor/AETree/Value/AEColumn.h"
#include "SQLEngine/AEProcessor/AETree/Value/AECountStarAggrFunction.h"
#include "SQLEngine/AEProcessor/AETree/Value/AEDefault.h"
#include "SQLEngine/AEProcessor/AETree/Value/AEDivide.h"
#include "SQLEngine/AEProcessor/AETree/Value/AELiteral.h"
#include "SQLEngine/AEProcessor/AETree/Value/AEMultiply.h"
#include "SQLEngine/AEProcessor/AETree/Value/AENegate.h"
#include "SQLEngine/AEProcessor/AETree/Value/AENull.h"
#include "SQLEngine/AEProcessor/AETree/Value/AEParameter.h"
#include "SQLEngine/AEProcessor/AETree/Value/AEProxyColumn.h"
#include "SQLEngine/AEProcessor/AETree/Value/AERename.h"
#include "SQLEngine/AEProcessor/AETree/Value/AEScalarFn.h"
#include "SQLEngine/AEProcessor/AETree/Value/AESubtract.h"
#include "SQLEngine/AEProcessor/AETree/AENodeVisitor.h"
#include "SQLEngine/AEProcessor/AETree/AETreeWalker.h"
#include "SQLEngine/Parser/PSParseTypes.h"
#include "Support/TypedDataWrapper/ValueTestHelpers.h"

namespace
{
    using namespace Kelvo::SQLEngine;
    using Kelvo::Support::kelvo_wstring;

    // Every class of the list declares the kind of its own row (a class that only inherited a
    // base's declaration would report the base's kind).
#define AE_NODE_KIND(in_class, in_visit, in_enum, in_number, in_family, in_log) \
    static_assert(in_enum == in_class::NODE_KIND, #in_class);
#include "SQLEngine/AEProcessor/AETree/AENodeKinds.def"
#undef AE_NODE_KIND

    /// Visits each node through its class's own operation and notes every node whose kind is
    /// not that class's row.
    class KindChecker : public AENodeVisitor
    {
    public:
// The list is included a second time with another macro body, so each row now becomes an override
// that passes its own kind to Check. A new row in the list is thereby checked without an edit
// here, provided AENodeVisitor has the matching operation to override. The macro has to be
// undefined again after each use, or the next definition would clash with it.
#define AE_NODE_KIND(in_class, in_visit, in_enum, in_number, in_family, in_log) \
    void Visit##in_visit(in_class* in_node) override                           \
    {                                                                         \
        Check(in_node, in_enum);                                              \
    }
#include "SQLEngine/AEProcessor/AETree/AENodeKinds.def"
#undef AE_NODE_KIND

        /// Checks every node of in_root's tree; the wrong ones' expected class names.
        std::vector<std::string> CheckTree(AENode* in_root)
        {
            // Only the mismatches start afresh for each tree. m_seen keeps growing over several
            // calls until the caller clears it.
            m_wrong.clear();
            AETreeWalker walker(in_root);
            while (walker.HasMore())
            {
                // The node chooses the operation, so the expected kind comes from its class and
                // not from the kind under test.
                walker.GetNext()->AcceptVisitor(*this);
            }
            return m_wrong;
        }

        // The kinds expected by the visit operations, in walking order; not the kinds the nodes
        // reported.
        std::vector<AENodeType> m_seen;

    private:
        void Check(const AENode* in_node, AENodeType in_expected)
        {
            // Noted before the comparison, so a node with a wrong kind still keeps its place in
            // the sequence.
            m_seen.push_back(in_expected);
            if (in_expected != in_node->GetNodeType())
            {
                // Names the class that was visited, not the kind it claimed: an AENegate reporting
                // AE_NT_VX_LITERAL is listed under the name for AE_NT_VX_NEGATE.
                m_wrong.push_back(AEGetNodeClassName(in_expected));
            }
        }

        // Mismatches of the latest CheckTree call; empty when each node agreed with its class.
        std::vector<std::string> m_wrong;
    };

    // Makes a new literal on each call, so no two parents share one.
    AEValueExprPtr Number(const char* in_text)
    {
        return AEValueExprPtr(new AELiteral(PS_LITERAL_USINT, kelvo_wstring(in_text), false, true));
    }

    // Nodes made by their constructors and by copies (defaulted and hand-written copy
    // constructors), in trees of several families, each report their class's kind.
    TEST(AENodeKind, EveryNodeMadeOrCopiedReportsItsClassKind)
    {
        // Done before the first literal is made, so that the values are built with the services in
        // place.
        Kelvo::Support::Testing::InstallTypedDataServices();
        // AND over NOT(TRUE) and TRUE: four nodes, with the leaf class appearing at two different
        // depths.
        std::unique_ptr<AEBooleanExpr> logic(new AEAnd(
            std::make_unique<AENot>(std::make_unique<AEBooleanTrue>()), std::make_unique<AEBooleanTrue>()));
        // Wraps the condition as a value, which is what allows a boolean subtree to sit in a value
        // list. The wrapper takes ownership, and logic is null from here on.
        AEValueExprPtr flag(new AEBooleanValueExpr(std::move(logic)));
        std::unique_ptr<AEValueList> values(new AEValueList());
        values->AddValue(flag);
        values->AddValue(AEValueExprPtr(new AENegate(Number("7"))));
        values->AddValue(AEValueExprPtr(new AEIntervalLiteral(PS_LITERAL_INTERVAL_DAY, kelvo_wstring(u"3"), 2, 0)));
        values->AddValue(AEValueExprPtr(new AEDefault()));

        KindChecker checker;
        // Comparing with an empty list, instead of testing for emptiness, makes a failure print
        // the names of the offending classes.
        EXPECT_EQ(std::vector<std::string>(), checker.CheckTree(values.get()));
        // A copy, because m_seen is cleared before the clone is walked.
        const std::vector<AENodeType> made = checker.m_seen;
        // Parents come before their children and children from left to right. The first
        // AE_NT_BX_BOOLEAN_TRUE is the operand of the NOT, the second the right operand of the
        // AND. The list, five nodes under the flag, two under the negation and two single leaves
        // make ten.
        const std::vector<AENodeType> expected = {AE_NT_VALUELIST, AE_NT_VX_BOOLEAN_VALUE, AE_NT_BX_AND,
                                                  AE_NT_BX_NOT, AE_NT_BX_BOOLEAN_TRUE, AE_NT_BX_BOOLEAN_TRUE,
                                                  AE_NT_VX_NEGATE, AE_NT_VX_LITERAL, AE_NT_VX_INTERVAL_LITERAL,
                                                  AE_NT_VX_DEFAULT};
        EXPECT_EQ(expected, made);

        // Without this the clone's ten kinds would follow the first ten and the last comparison
        // would see twenty.
        checker.m_seen.clear();
        const std::unique_ptr<AENode> copy(values->Clone());
        EXPECT_EQ(std::vector<std::string>(), checker.CheckTree(copy.get()));
        // The check above finds a copied node with a wrong kind; this one finds a child that the
        // clone dropped, added or put in another order.
        EXPECT_EQ(made, checker.m_seen);
    }
}
