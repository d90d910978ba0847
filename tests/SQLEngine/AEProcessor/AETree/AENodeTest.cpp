/*
 * Tests the common frame of the tree on a tiny node family of named leaves and two-operand nodes,
 * so that no real expression class is involved. Trees are written with L and P and read back as
 * strings of names, which makes the order of a walk visible in the expected text. Refused calls go
 * through CaptureFailure, which gives the error's key and its parameters; for a refused operation
 * the first parameter is the operation's name. The remaining tests cover the table of node kinds
 * and the helpers that throw exceptions already built.
 */
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "DSI/ConnectionTestSupport.h"
#include "SQLEngine/AEProcessor/AETree/AEExprTemplates.h"
#include "SQLEngine/AEProcessor/AETree/AEInvalidAetException.h"
#include "SQLEngine/Common/SELogicErrorException.h"
#include "SQLEngine/Common/SESqlErrorException.h"
#include "SQLEngine/AEProcessor/AETree/AENode.h"
#include "SQLEngine/AEProcessor/AETree/AENodeIterator.h"
#include "SQLEngine/AEProcessor/AETree/AENodeVisitor.h"
#include "SQLEngine/AEProcessor/AETree/AEStatement.h"
#include "SQLEngine/AEProcessor/AETree/AETreeWalker.h"

namespace
{
    using namespace Kelvo::SQLEngine;
    using Kelvo::Support::kelvo_wstring;
    using KelvoTest::CaptureFailure;

    /// A plain node family for the frame's tests: a named leaf and a two-operand node, both
    /// owned by their parent.
    class PlainNode : public AENode
    {
    public:
        // The family has no visit operation of its own, so its nodes arrive at the visitor's
        // catch-all.
        void AcceptVisitor(AENodeVisitor& in_visitor) override
        {
            in_visitor.DefaultVisit(this);
        }

        // A kind taken from the real list just to have one. Leaf and Pair share it, so the kind
        // alone cannot tell them apart.
        AE_NODE_KIND_IS(AE_NT_WITH_CLAUSE)

        kelvo_wstring GetLogString() const override
        {
            return kelvo_wstring(u"plain");
        }

        std::string m_name;

    protected:
        // Protected, so that only derived classes make or copy such a node; their Clone methods
        // rely on the copy constructor.
        PlainNode() = default;
        PlainNode(const PlainNode&) = default;
    };

    class Leaf : public AETerminalExprT<PlainNode>
    {
    public:
        explicit Leaf(std::string in_name)
        {
            m_name = std::move(in_name);
        }

        AENode* Clone() const override
        {
            // The caller owns the returned node.
            return new Leaf(*this);
        }

        // The base comparison runs first and the cast is reached only when it succeeds. Pair has
        // no override like this one, so its name takes no part in comparisons.
        bool IsEqual(const AENode* in_another) const override
        {
            return AENode::IsEqual(in_another) && (m_name == static_cast<const PlainNode*>(in_another)->m_name);
        }
    };

    using PairBase = AEBinaryExprT<PlainNode, PlainNode, PlainNode, std::unique_ptr<PlainNode>, std::unique_ptr<PlainNode>>;

    class Pair : public PairBase
    {
    public:
        Pair(std::string in_name, std::unique_ptr<PlainNode> in_left, std::unique_ptr<PlainNode> in_right)
            : PairBase(std::move(in_left), std::move(in_right))
        {
            m_name = std::move(in_name);
        }

        AENode* Clone() const override
        {
            // Copies the name and leaves the operands to the copy constructor of PairBase.
            return new Pair(*this);
        }

        // Leaves the right slot null while the node stays in use, which is how a test gets a tree
        // with a hole in it.
        std::unique_ptr<PlainNode> TakeRight()
        {
            return std::move(m_right);
        }
    };

    // Returned as the common base, so leaves and pairs can both serve as operands.
    std::unique_ptr<PlainNode> L(const char* in_name)
    {
        return std::make_unique<Leaf>(in_name);
    }

    std::unique_ptr<PlainNode> P(const char* in_name, std::unique_ptr<PlainNode> in_left, std::unique_ptr<PlainNode> in_right)
    {
        return std::make_unique<Pair>(in_name, std::move(in_left), std::move(in_right));
    }

    // The cast is unchecked: pass only nodes of this family.
    std::string Name(const AENode* in_node)
    {
        return static_cast<const PlainNode*>(in_node)->m_name;
    }

    /// The names and levels of a full walk.
    std::string Walk(AENode* in_root)
    {
        std::string result;
        AETreeWalker walker(in_root);
        while (walker.HasMore())
        {
            // Has to be read before GetNext, which moves the walker on. After the last node there
            // is no next level and the call would be refused.
            const std::uint32_t level = walker.GetNextLevel();
            result += std::to_string(level) + Name(walker.GetNext()) + " ";
        }
        return result;
    }

    TEST(AENodeKinds, TheListCoversEveryNumberAndNamesTheClasses)
    {
        EXPECT_EQ(82U, AENodeKinds::ROWS.size());
        EXPECT_STREQ("AEInsert", AEGetNodeClassName(AE_NT_STMT_INSERT));
        EXPECT_STREQ("AECaseValueRef", AEGetNodeClassName(AE_NT_VX_CASE_VALUE_REF));
        EXPECT_STREQ("AECreateTableAsSelect", AEGetNodeClassName(AE_NT_STMT_CREATETABLEASSELECT));
        // For 68 the lookup gives the base class's name instead of failing.
        EXPECT_STREQ("AENode", AEGetNodeClassName(static_cast<AENodeType>(68)));
        // The log texts bring their own ending, a colon and a space here but only a space in the
        // next one.
        EXPECT_EQ(std::u16string(u"AEComparison: "), AEGetNodeLogText(AE_NT_BX_COMPARISON));
        EXPECT_EQ(std::u16string(u"AECommonTableExprScope "), AEGetNodeLogText(AE_NT_RX_COMMON_TABLE_EXPR_SCOPE));
        for (std::int32_t number : AENodeKinds::UNASSIGNED)
        {
            EXPECT_EQ(nullptr, AENodeKinds::Find(static_cast<AENodeType>(number))) << number;
        }
    }

    TEST(AETreeWalker, WalksInPreOrderWithLevels)
    {
        const std::unique_ptr<PlainNode> tree = P("and", L("a"), P("or", L("b"), L("c")));
        // Each entry is the level followed by the name: the root is at 0, its operands at 1, and b
        // and c, below "or", at 2.
        EXPECT_EQ("0and 1a 1or 2b 2c ", Walk(tree.get()));
    }

    TEST(AETreeWalker, SkipsTheCurrentSubtree)
    {
        struct Case
        {
            const char* m_skipAfter;
            const char* m_expected;
        };
        // An undisturbed walk gives "and a top or b c x d e"; each row lacks just the nodes below
        // the one it names.
        const std::vector<Case> cases = {
            {"or", "and a top or x d e "},     // an inner node: its children are not visited
            {"b", "and a top or b c x d e "},  // a leaf: nothing changes
            {"and", "and "},                   // the root: the walk ends
            {"x", "and a top or b c x "},      // the last inner node: the walk ends after it
        };
        for (const Case& testCase : cases)
        {
            const std::unique_ptr<PlainNode> tree =
                P("and", L("a"), P("top", P("or", L("b"), L("c")), P("x", L("d"), L("e"))));
            std::string result;
            AETreeWalker walker(tree.get());
            while (walker.HasMore())
            {
                AENode* node = walker.GetNext();
                result += Name(node) + " ";
                if (Name(node) == testCase.m_skipAfter)
                {
                    // Applies to the node GetNext returned last, so it comes after that call. Once
                    // "or" is skipped, the next node is its sibling "x", not "b".
                    walker.SkipCurSubTree();
                }
            }
            EXPECT_EQ(testCase.m_expected, result) << testCase.m_skipAfter;
        }
    }

    TEST(AETreeWalker, RefusesOnceOverAndBeforeStart)
    {
        const std::unique_ptr<PlainNode> leaf = L("a");
        AETreeWalker walker(leaf.get());
        // Before the first GetNext there is no current node whose subtree could be skipped.
        EXPECT_EQ("SkipCurSubTree", CaptureFailure([&] { walker.SkipCurSubTree(); }).m_parameters.at(0));
        // The refused skip has not moved the walker: the walk still begins at the root.
        EXPECT_EQ(leaf.get(), walker.GetNext());
        EXPECT_FALSE(walker.HasMore());
        const KelvoTest::Failure next = CaptureFailure([&] { walker.GetNext(); });
        EXPECT_EQ("InvalidOperation", next.m_keyOrText);
        EXPECT_EQ("GetNext", next.m_parameters.at(0));
        EXPECT_EQ("GetNextLevel", CaptureFailure([&] { walker.GetNextLevel(); }).m_parameters.at(0));
        // Accepted although the walk is over, since the leaf returned last is still the current
        // node. Only a skip before the start is refused.
        walker.SkipCurSubTree();
        // A null root is refused by the constructor itself, before any walking.
        EXPECT_EQ("InvalidArgument", CaptureFailure([] { AETreeWalker nowhere(nullptr); }).m_keyOrText);
        EXPECT_EQ("InvalidArgument", CaptureFailure([] { AENodeIterator nowhere(nullptr); }).m_keyOrText);
    }

    TEST(AETreeWalker, SkipsAnEmptiedSlot)
    {
        std::unique_ptr<PlainNode> tree = P("and", L("a"), P("or", L("b"), L("c")));
        // The removed subtree lives on in taken, so the walk below meets an empty slot and not a
        // freed node.
        std::unique_ptr<PlainNode> taken = static_cast<Pair*>(tree.get())->TakeRight();
        EXPECT_EQ("0and 1a ", Walk(tree.get()));
        AENodeIterator children = tree->GetChildIterator();
        EXPECT_EQ("a", Name(children.GetNext()));
        // Unlike the walker, the iterator does not pass over the hole: the empty second slot uses
        // up one call and yields null. Only the third call, beyond both slots, is refused.
        EXPECT_EQ(nullptr, children.GetNext());
        EXPECT_EQ("GetNext", CaptureFailure([&] { children.GetNext(); }).m_parameters.at(0));
    }

    TEST(AENode, CloneIsDeepParentlessAndEquivalent)
    {
        const std::unique_ptr<PlainNode> tree = P("and", L("a"), P("or", L("b"), L("c")));
        // The right operand, still owned by tree. Cloning from the middle of a tree shows that the
        // copy leaves the parent behind.
        AENode* inner = tree->GetChild(1);
        const std::unique_ptr<AENode> copy(inner->Clone());
        EXPECT_EQ(tree.get(), inner->GetParent());
        EXPECT_EQ(nullptr, copy->GetParent());
        // The copied children must point to the copied node; a parent pointer copied as it stood
        // would still lead into the original tree.
        EXPECT_EQ(copy.get(), copy->GetChild(0)->GetParent());
        EXPECT_NE(inner->GetChild(0), copy->GetChild(0));
        EXPECT_TRUE(copy->IsEquivalent(inner));

        struct Case
        {
            std::unique_ptr<PlainNode> m_other;
            bool m_equivalent;
        };
        // Compared with or(b, c): the same tree, swapped operands, a pair in place of the leaf "c"
        // with the same name, and a lone leaf where a pair is expected. The order and the shape of
        // the operands count, not just the names.
        Case cases[] = {
            {P("or", L("b"), L("c")), true},
            {P("or", L("c"), L("b")), false},
            {P("or", L("b"), P("c", L("d"), L("e"))), false},
            {L("or"), false},
        };
        for (const Case& testCase : cases)
        {
            EXPECT_EQ(testCase.m_equivalent, inner->IsEquivalent(testCase.m_other.get()));
        }
        // A pair has the children 0 and 1, so 2 is the first index out of range.
        EXPECT_EQ("InvalidArgument", CaptureFailure([&] { inner->GetChild(2); }).m_keyOrText);
    }

    TEST(AENode, CastsOfANodeOutsideEveryFamilyNameTheCast)
    {
        const std::unique_ptr<PlainNode> leaf = L("a");
        const AENode* constLeaf = leaf.get();
        EXPECT_FALSE(leaf->IsValueExpr() || leaf->IsBooleanExpr() || leaf->IsRelationalExpr() ||
                     leaf->IsQueryOperation() || leaf->IsStatement());
        const KelvoTest::Failure failure = CaptureFailure([&] { leaf->GetAsValueExpr(); });
        EXPECT_EQ("InvalidOperation", failure.m_keyOrText);
        // The third parameter is only counted; its content is not compared.
        ASSERT_EQ(3U, failure.m_parameters.size());
        EXPECT_EQ("GetAsValueExpr", failure.m_parameters[0]);
        EXPECT_EQ("AENode", failure.m_parameters[1]);
        // Goes through a const pointer, so the const form of the cast has to name itself in the
        // same way.
        EXPECT_EQ("GetAsValueExpr", CaptureFailure([&] { constLeaf->GetAsValueExpr(); }).m_parameters.at(0));
        EXPECT_EQ("GetAsStatement", CaptureFailure([&] { leaf->GetAsStatement(); }).m_parameters.at(0));
    }

    TEST(AENodeVisitor, TheBaseRefusesAndAnOverrideReceives)
    {
        const std::unique_ptr<PlainNode> leaf = L("a");
        AENodeVisitor refusing;
        // The node passes itself to DefaultVisit, which the base class refuses. A visitor
        // therefore has to override it to receive nodes of this family.
        EXPECT_EQ("DefaultVisit", CaptureFailure([&] { leaf->AcceptVisitor(refusing); }).m_parameters.at(0));

        struct Collector : AENodeVisitor
        {
            void DefaultVisit(AENode* in_node) override
            {
                m_seen.push_back(in_node);
            }
            // Borrowed pointers; the nodes stay owned by the tree that was visited.
            std::vector<AENode*> m_seen;
        } collector;
        leaf->AcceptVisitor(collector);
        ASSERT_EQ(1U, collector.m_seen.size());
        EXPECT_EQ(leaf.get(), collector.m_seen[0]);
    }
}

namespace
{
    TEST(AEThrowHelpers, ThrowCopiesOfBuiltExceptions)
    {
        using namespace Kelvo::SQLEngine;
        // Built outside the lambda and handed in by reference, so the test can show that the
        // source name and the number, as the text "12", survive the throw.
        const AEInvalidAetException built(SEMakeSourceParams("AECloneValidator", 12));
        const KelvoTest::Failure failure = KelvoTest::CaptureFailure([&] { AEThrowInvalidAet(built); });
        EXPECT_EQ("InvalidAET", failure.m_keyOrText);
        EXPECT_EQ((std::vector<std::string>{"AECloneValidator", "12"}), failure.m_parameters);
        // Here the exception is a temporary that ends as the call unwinds, so what is caught has
        // to be a copy. The same holds for the SQL error below.
        EXPECT_EQ("LogicError",
                  KelvoTest::CaptureFailure([] { AEThrowLogicError(SELogicErrorException(SEMakeSourceParams("x", 1))); }).m_keyOrText);
        EXPECT_EQ("CatalogNotSupported",
                  KelvoTest::CaptureFailure([] { AEThrowSqlError(SESqlErrorException(SESqlError(SE_ERR_CATALOG_NOT_SUPPORTED))); })
                      .m_keyOrText);
    }
}
