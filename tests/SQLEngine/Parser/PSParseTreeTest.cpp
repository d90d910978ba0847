/*
 * Checks the parse node classes on trees linked by hand, without running the parser. Links between
 * parent and child do not own: a NodeSet holds the nodes until it is destroyed or a
 * PSRootParseNode takes them over, which is why one node may sit under two parents. A clone is
 * different, since it owns its whole subtree. The tests cover child lists, refused calls,
 * traversal, deletion, cloning and the texts that nodes give for SQL and for logging.
 */
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "DSI/ConnectionTestSupport.h"
#include "SQLEngine/Parser/PSFlagParseNode.h"
#include "SQLEngine/Parser/PSIntervalDataTypeParseNode.h"
#include "SQLEngine/Parser/PSNodeIterator.h"
#include "SQLEngine/Parser/PSNonTerminalParseNode.h"
#include "SQLEngine/Parser/PSParseNode.h"
#include "SQLEngine/Parser/PSRootParseNode.h"
#include "SQLEngine/Parser/PSTreeWalker.h"

namespace
{
    using namespace Kelvo::SQLEngine;
    using Kelvo::Support::kelvo_wstring;
    using KelvoTest::CaptureFailure;

    /// Nodes made for one test, owned as a parse would own them until a root takes them.
    class NodeSet
    {
    public:
        // Returns the concrete type so that a test can call its own methods, while the set keeps
        // the node as a PSParseNode. The pointer is valid until the set, or the root that took the
        // nodes, is destroyed.
        template <typename TNode, typename... TArgs>
        TNode* Make(TArgs&&... in_args)
        {
            auto node = std::make_unique<TNode>(std::forward<TArgs>(in_args)...);
            // Read before the move below, which leaves the unique_ptr empty.
            TNode* made = node.get();
            m_nodes.push_back(std::move(node));
            return made;
        }

        // Public because a root is given this list directly and empties it.
        PSParseNodeList m_nodes;
    };

    std::string Utf8(const kelvo_wstring& in_text)
    {
        return in_text.GetAsUTF8();
    }

    // A null node marks an absent part and is dropped when children are copied to another parent;
    // AddChild itself keeps it. So three children in the list become two in the target.
    TEST(ParseTree, AddChildrenSkipsNullNodes)
    {
        NodeSet nodes;
        PSNonTerminalParseNode* list = nodes.Make<PSNonTerminalParseNode>(PS_NT_VALUE_LIST);
        PSParseNode* name = nodes.Make<PSIdentifierParseNode>(kelvo_wstring(u"a"), false);
        PSParseNode* literal = nodes.Make<PSLiteralParseNode>(kelvo_wstring(u"1"), PS_LITERAL_USINT);
        list->AddChild(name);
        list->AddChild(nodes.Make<PSNullParseNode>());
        list->AddChild(literal);

        PSNonTerminalParseNode* target = nodes.Make<PSNonTerminalParseNode>(PS_NT_FUNC);
        target->AddChildren(list);
        ASSERT_EQ(2U, target->GetChildCount());
        EXPECT_EQ(name, target->GetChild(0));
        EXPECT_EQ(literal, target->GetChild(1));
        // The source keeps all three: its children are now shared with the target, not moved.
        EXPECT_EQ(3U, list->GetChildCount());

        // A null pointer, unlike a null node, is an error, and the check below shows that the
        // refused calls left the target unchanged.
        EXPECT_EQ("InvalidArgument", CaptureFailure([&] { target->AddChildren(nullptr); }).m_keyOrText);
        EXPECT_EQ("InvalidArgument", CaptureFailure([&] { target->AddChild(nullptr); }).m_keyOrText);
        EXPECT_EQ(2U, target->GetChildCount());
    }

    // A leaf can be asked for its child count and answers 0, so a generic loop over children needs
    // no test of the kind of node. Asking for a child is a bad argument, while the operations in
    // the table are refused as invalid for the class.
    TEST(ParseTree, LeavesRefuseTheOperationsOfOtherClasses)
    {
        NodeSet nodes;
        PSParseNode* literal = nodes.Make<PSLiteralParseNode>(kelvo_wstring(u"'x'"), PS_LITERAL_CHARSTR);
        EXPECT_EQ(0U, literal->GetChildCount());
        EXPECT_EQ("InvalidArgument", CaptureFailure([&] { literal->GetChild(0); }).m_keyOrText);

        const struct
        {
            const char* m_operation;
            // The lambdas hold literal by reference, so they may be called only while this test's
            // locals are alive.
            std::function<void()> m_call;
        } refusals[] = {
            {"GetFlagValue", [&] { literal->GetFlagValue(); }},
            {"GetIntervalDataType", [&] { literal->GetIntervalDataType(); }},
            {"GetNonTerminalType", [&] { literal->GetNonTerminalType(); }},
            {"AddChild", [&] { literal->AddChild(literal); }},
            {"TakeChild", [&] { literal->TakeChild(0); }},
            {"GetAsNonTerminalParseNode", [&] { literal->GetAsNonTerminalParseNode(); }},
        };
        for (const auto& refusal : refusals)
        {
            const KelvoTest::Failure failure = CaptureFailure(refusal.m_call);
            EXPECT_EQ("InvalidOperation", failure.m_keyOrText) << refusal.m_operation;
            ASSERT_FALSE(failure.m_parameters.empty()) << refusal.m_operation;
            EXPECT_EQ(refusal.m_operation, failure.m_parameters[0]);
            // The error names PSParseNode although the object is a literal: the refusal comes from
            // the base class, which a class overrides only for what it supports.
            EXPECT_EQ("PSParseNode", failure.m_parameters[1]);
        }
    }

    TEST(ParseTree, ChildOperationsOfNonTerminals)
    {
        NodeSet nodes;
        PSNonTerminalParseNode* parent = nodes.Make<PSNonTerminalParseNode>(PS_NT_COLUMN_NAME_LIST);
        PSParseNode* a = nodes.Make<PSIdentifierParseNode>(kelvo_wstring(u"a"), false);
        PSParseNode* b = nodes.Make<PSIdentifierParseNode>(kelvo_wstring(u"b"), true);
        parent->AddChild(a);
        parent->AddChild(b);
        // Node b now fills both places. Node a has left the tree but is still owned by the set, so
        // it can be used again below.
        parent->SetChild(0, b);
        EXPECT_EQ(b, parent->GetChild(0));
        // Index 2 equals the count: SetChild replaces an existing child and never appends.
        EXPECT_EQ("InvalidArgument", CaptureFailure([&] { parent->SetChild(2, a); }).m_keyOrText);
        EXPECT_EQ(b, parent->TakeChild(0));
        EXPECT_EQ(1U, parent->GetChildCount());
        // One child is left, so index 1 is past the end. TakeChild reports this as
        // std::out_of_range, not with the InvalidArgument that SetChild gives.
        EXPECT_THROW(parent->TakeChild(1), std::out_of_range);
        EXPECT_TRUE(b->IsQuoted());
        EXPECT_EQ(parent, parent->GetAsNonTerminalParseNode());
        // 177 is the first number past the known kinds; 176 is still accepted and has a name, as
        // the log text test shows.
        EXPECT_EQ("InvalidArgument", CaptureFailure([] { PSNonTerminalParseNode outside(177); }).m_keyOrText);
    }

    /// A short list is held in the node and a longer one moves to an array of its own: the
    /// children keep their order across every size, through taking, replacing, appending the
    /// children of another node and cloning.
    TEST(ParseTree, ChildrenKeepTheirOrderAsTheListGrows)
    {
        for (std::uint32_t size = 0; size <= 20; ++size)
        {
            SCOPED_TRACE(size);
            NodeSet nodes;
            PSNonTerminalParseNode* parent = nodes.Make<PSNonTerminalParseNode>(PS_NT_VALUE_LIST);
            // Plain vector that gets the same changes as the node and serves as the reference.
            std::vector<PSParseNode*> expected;
            for (std::uint32_t i = 0; i < size; ++i)
            {
                PSParseNode* child = nodes.Make<PSLiteralParseNode>(kelvo_wstring::CreateFromUTF8(std::to_string(i)), PS_LITERAL_USINT);
                parent->AddChild(child);
                expected.push_back(child);
            }
            if (size > 0)
            {
                // Taking from the middle shows that later children close the gap: with 5 children,
                // index 2 goes and the old 3 and 4 become 2 and 3.
                const std::uint32_t middle = size / 2;
                EXPECT_EQ(expected[middle], parent->TakeChild(middle));
                expected.erase(expected.begin() + middle);
            }
            // With size 1 the only child has just been taken, so there is nothing to replace.
            if (!expected.empty())
            {
                PSParseNode* replacement = nodes.Make<PSIdentifierParseNode>(kelvo_wstring(u"r"), false);
                parent->SetChild(0, replacement);
                expected[0] = replacement;
            }
            PSNonTerminalParseNode* more = nodes.Make<PSNonTerminalParseNode>(PS_NT_VALUE_LIST);
            for (std::uint32_t i = 0; i < size; ++i)
            {
                // Even places get null nodes and odd ones repeat the first child. expected[0] is
                // read only from size 2 on, when one child is sure to be left after the take. For
                // size 4 the list is null, r, null, r, so two children are appended to the three
                // that remain.
                more->AddChild((0 == i % 2) ? static_cast<PSParseNode*>(nodes.Make<PSNullParseNode>()) : expected[0]);
                if (1 == i % 2)
                {
                    expected.push_back(expected[0]);
                }
            }
            parent->AddChildren(more);

            const std::unique_ptr<PSParseNode> copy = parent->Clone();
            // Both counts must match before the loop, which reads by index up to the expected
            // size.
            ASSERT_EQ(expected.size(), parent->GetChildCount());
            ASSERT_EQ(expected.size(), copy->GetChildCount());
            for (std::uint32_t i = 0; i < expected.size(); ++i)
            {
                EXPECT_EQ(expected[i], parent->GetChild(i));
                // The clone has nodes of its own, so it is compared by text and not by pointer.
                EXPECT_EQ(Utf8(expected[i]->ToString()), Utf8(copy->GetChild(i)->ToString()));
            }
            // The count itself is the first index to be refused, at every size, including an empty
            // list.
            EXPECT_EQ("InvalidArgument", CaptureFailure([&] { parent->GetChild(static_cast<std::uint32_t>(expected.size())); }).m_keyOrText);
        }
    }

    TEST(ParseTree, WalkerVisitsInPreOrder)
    {
        NodeSet nodes;
        PSNonTerminalParseNode* a = nodes.Make<PSNonTerminalParseNode>(PS_NT_SELECT_STATEMENT);
        PSNonTerminalParseNode* b = nodes.Make<PSNonTerminalParseNode>(PS_NT_SELECT_LIST);
        PSParseNode* c = nodes.Make<PSNullParseNode>();
        PSParseNode* d = nodes.Make<PSIdentifierParseNode>(kelvo_wstring(u"d"), false);
        a->AddChild(b);
        a->AddChild(c);
        b->AddChild(d);

        PSTreeWalker walker(a);
        std::vector<PSParseNode*> order;
        while (walker.HasMore())
        {
            order.push_back(walker.GetNext());
        }
        // Node b comes with its whole subtree before its sibling c, so d is third although c is a
        // direct child of the top.
        EXPECT_EQ((std::vector<PSParseNode*>{a, b, d, c}), order);
        EXPECT_EQ("InvalidOperation", CaptureFailure([&] { walker.GetNext(); }).m_keyOrText);
        EXPECT_EQ("InvalidArgument", CaptureFailure([] { PSTreeWalker none(nullptr); }).m_keyOrText);

        // The child iterator stays on one level: it gives b and c but not d, which lies under b.
        PSNodeIterator children = a->GetChildIterator();
        EXPECT_EQ(b, children.GetNext());
        EXPECT_EQ(c, children.GetNext());
        EXPECT_FALSE(children.HasMore());
        const KelvoTest::Failure pastEnd = CaptureFailure([&] { children.GetNext(); });
        EXPECT_EQ("InvalidOperation", pastEnd.m_keyOrText);
        // at() throws if the failure has no parameters, where an index would read past the end.
        EXPECT_EQ("GetNext", pastEnd.m_parameters.at(0));
    }

    TEST(ParseTree, RootDeletesEveryNodeOnce)
    {
        // A node held by two parents and a node taken out of its parent: both are deleted
        // with the root, once each (the address sanitizer build shows a second delete).
        NodeSet nodes;
        PSNonTerminalParseNode* top = nodes.Make<PSNonTerminalParseNode>(PS_NT_SELECT_STATEMENT);
        PSNonTerminalParseNode* left = nodes.Make<PSNonTerminalParseNode>(PS_NT_SELECT_LIST);
        PSNonTerminalParseNode* right = nodes.Make<PSNonTerminalParseNode>(PS_NT_ORDER_BY);
        PSParseNode* shared = nodes.Make<PSIdentifierParseNode>(kelvo_wstring(u"s"), false);
        PSParseNode* taken = nodes.Make<PSLiteralParseNode>(kelvo_wstring(u"1"), PS_LITERAL_USINT);
        top->AddChild(left);
        top->AddChild(right);
        left->AddChild(shared);
        right->AddChild(shared);
        right->AddChild(taken);
        EXPECT_EQ(taken, right->TakeChild(1));

        // The root takes the nodes out of the list, so the set has nothing left to delete when the
        // test ends. Without that, both would delete the same nodes.
        auto root = std::make_unique<PSRootParseNode>(*top, nodes.m_nodes);
        EXPECT_TRUE(nodes.m_nodes.empty());
        EXPECT_EQ(top, root->GetRootNode());
        // The count follows the owned list, not the tree: the shared node counts once, and the
        // taken node counts although no parent holds it.
        EXPECT_EQ(5U, root->GetNodeCount());
        root.reset();

        // The top node must be one of the collection's.
        std::vector<std::unique_ptr<PSParseNode>> other;
        // A local object that is in no list. A root that accepted it would have a top node it does
        // not own.
        PSNullParseNode stranger;
        EXPECT_THROW({ PSRootParseNode misplaced(stranger, other); }, std::runtime_error);
    }

    TEST(ParseTree, CloneCopiesTheSubtreeAndOwnsIt)
    {
        NodeSet nodes;
        PSNonTerminalParseNode* top = nodes.Make<PSNonTerminalParseNode>(PS_NT_COLUMN_NAME);
        PSNonTerminalParseNode* inner = nodes.Make<PSNonTerminalParseNode>(PS_NT_TABLE_NAME);
        inner->AddChild(nodes.Make<PSIdentifierParseNode>(kelvo_wstring(u"t"), true));
        top->AddChild(inner);
        top->AddChild(nodes.Make<PSParameterParseNode>(std::uint16_t{4}, false));

        const std::unique_ptr<PSParseNode> copy = top->Clone();
        ASSERT_EQ(2U, copy->GetChildCount());
        // The copied child is a different object, so changing or deleting one tree leaves the
        // other alone.
        EXPECT_NE(inner, copy->GetChild(0));
        EXPECT_EQ(PS_NT_TABLE_NAME, copy->GetChild(0)->GetNonTerminalType());
        EXPECT_EQ("t", Utf8(copy->GetChild(0)->GetChild(0)->ToString()));
        // The quoted flag and the parameter number are copied along with the text, at any depth.
        EXPECT_TRUE(copy->GetChild(0)->GetChild(0)->IsQuoted());
        EXPECT_EQ(4, static_cast<const PSParameterParseNode*>(copy->GetChild(1))->GetParameterIndex());
    }

    // The lexer's text of a literal: a short ASCII one is kept in the node until asked for as
    // a string; every way of reading it gives what a string node gives.
    TEST(ParseTree, ALiteralReadsItsLexedTextAlikeKeptShortOrAsAString)
    {
        // The texts lie on both sides of the limit for keeping them in the node: 1234567 has 7
        // bytes and fits, 12345678 has 8 and does not. The two-byte character is short enough but
        // not ASCII.
        for (const std::string text : {"7", "1234567", "12345678", "'a''b'", "\xc3\xa9", "1.5E3", ""})
        {
            SCOPED_TRACE(text);
            const kelvo_wstring expected = kelvo_wstring::CreateFromUTF8(text);
            PSLiteralParseNode lexed(text.c_str(), PS_LITERAL_CHARSTR);
            // The first byte is enough here, since the only non-ASCII text starts with such a
            // byte. The cast matters where char is signed: \xc3 would be negative and would pass
            // as less than 0x80.
            const bool isShort = !text.empty() && (text.size() <= 7) && (static_cast<unsigned char>(text[0]) < 0x80);
            // Must come before ToString, which may turn the short text into a string. A text not
            // kept short reads as empty here.
            EXPECT_EQ(isShort ? text : std::string(), std::string(lexed.GetShortText()));
            EXPECT_EQ(PS_LITERAL_CHARSTR, lexed.GetLiteralType());
            EXPECT_EQ(expected, lexed.Clone()->ToString());
            EXPECT_EQ(expected, lexed.ToString());
            // TakeText has to be the last read: it moves the text out, and ToString then gives a
            // null string.
            EXPECT_EQ(expected, lexed.TakeText());
            EXPECT_TRUE(lexed.ToString().IsNull());

            PSLiteralParseNode dropped(text.c_str(), PS_LITERAL_USINT);
            dropped.DropText();
            EXPECT_TRUE(dropped.GetShortText().empty());
            EXPECT_TRUE(dropped.ToString().IsNull());

            PSLiteralParseNode replaced(text.c_str(), PS_LITERAL_USINT);
            replaced.SetStringValue(kelvo_wstring(u"9"));
            // Setting a value must also clear the short text, or the node would hold two different
            // texts.
            EXPECT_TRUE(replaced.GetShortText().empty());
            EXPECT_EQ(kelvo_wstring(u"9"), replaced.ToString());
        }
    }

    TEST(ParseTree, TextsOfKindsFlagsAndIntervals)
    {
        EXPECT_EQ("+", Utf8(PSNonTerminalParseNode(PS_NT_CONCAT_SIGN).ToString()));
        EXPECT_EQ("PS_NT_COLUMN_NAME", Utf8(PSNonTerminalParseNode(PS_NT_COLUMN_NAME).ToString()));
        // ToString gives SQL text where the kind has one, and the name of the kind otherwise.
        // GetLogString gives the name in either case.
        EXPECT_EQ("RIGHT OUTER JOIN", Utf8(PSNonTerminalParseNode(PS_NT_OUTER_JOIN).ToString()));
        EXPECT_EQ("PS_NT_OUTER_JOIN", Utf8(PSNonTerminalParseNode(PS_NT_OUTER_JOIN).GetLogString()));
        EXPECT_EQ("PS_NT_CYCLE_CLAUSE", Utf8(PSNonTerminalParseNode(176).GetLogString()));
        EXPECT_EQ("NULL", Utf8(PSNullParseNode().ToString()));
        EXPECT_EQ("?", Utf8(PSParameterParseNode(1, false).ToString()));
        EXPECT_EQ("PS_DT_PARAMETER: 65535", Utf8(PSParameterParseNode(0xFFFF, true).GetLogString()));

        EXPECT_EQ("DISTINCT", Utf8(PSFlagParseNode(PS_NT_SET_QUANTIFIER, PS_FLAG_DISTINCT).ToString()));
        EXPECT_EQ("? = ", Utf8(PSFlagParseNode(PS_NT_PROCEDURE_CALL, PS_FLAG_RETURN_VALUE).ToString()));
        // Making these flags succeeds and only asking for their SQL text fails. The list has named
        // flags without a text as well as 20 and 40, which are no named flags.
        for (const std::int32_t textless : std::initializer_list<std::int32_t>{PS_FLAG_CASCADE, PS_FLAG_ALL_PRIVILEGES, PS_FLAG_PUBLIC, PS_FLAG_RESTRICT, 20, 40})
        {
            const PSFlagParseNode flag(PS_NT_DROP_BEHAVIOR, textless);
            EXPECT_EQ("InvalidArgument", CaptureFailure([&] { flag.ToString(); }).m_keyOrText) << textless;
        }
        // Logging such a flag never fails a statement: it logs the flag's name.
        EXPECT_EQ("PS_DT_FLAG: PS_FLAG_CASCADE", Utf8(PSFlagParseNode(PS_NT_DROP_BEHAVIOR, PS_FLAG_CASCADE).GetLogString()));
        EXPECT_EQ("PS_DT_FLAG: PS_FLAG_PUBLIC", Utf8(PSFlagParseNode(PS_NT_GRANTEE, PS_FLAG_PUBLIC).GetLogString()));
        // A value without a name is logged as its number, so logging works for values that
        // ToString refuses.
        EXPECT_EQ("PS_DT_FLAG: 20", Utf8(PSFlagParseNode(PS_NT_GRANTEE, 20).GetLogString()));

        const struct
        {
            std::int32_t m_type;
            std::uint32_t m_leading;
            std::uint32_t m_fractional;
            const char* m_value;
            // The type name leaves out the precisions that m_value shows.
            const char* m_typeName;
            std::int16_t m_sqlType;
        } intervals[] = {
            {PS_INTERVAL_SECOND, 2, 6, "INTERVAL SECOND(6)", "INTERVAL SECOND", 106},
            {PS_INTERVAL_YEAR_TO_MONTH, 4, 9, "INTERVAL YEAR(4) TO MONTH", "INTERVAL YEAR TO MONTH", 107},
            {PS_INTERVAL_DAY_TO_SECOND, 2, 6, "INTERVAL DAY(2) TO SECOND(6)", "INTERVAL DAY TO SECOND", 110},
            {PS_INTERVAL_MINUTE, 3, 0, "INTERVAL MINUTE(3)", "INTERVAL MINUTE", 105},
        };
        // Only the precisions that matter to the type are printed: SECOND shows its fractional 6
        // and not the leading 2, YEAR TO MONTH shows 4 and ignores 9, and DAY TO SECOND shows
        // both.
        for (const auto& interval : intervals)
        {
            const PSIntervalDataTypeParseNode node(interval.m_type, interval.m_leading, interval.m_fractional);
            EXPECT_EQ(interval.m_value, Utf8(node.ToString()));
            EXPECT_EQ(interval.m_typeName, Utf8(node.GetTypeName()));
            EXPECT_EQ(interval.m_sqlType, node.GetSqlType());
            EXPECT_EQ(std::string("PS_DT_INTERVAL_DATATYPE: ") + interval.m_value + "; ", Utf8(node.GetLogString()));
        }
        // An interval literal logs its value and a readable name of its kind; the precisions 2 and
        // 0 do not appear.
        EXPECT_EQ("PS_DT_INTERVAL_LITERAL: -1 02; Day-Hour Interval",
                  Utf8(PSIntervalLiteralParseNode(PS_LITERAL_INTERVAL_DAY_TO_HOUR, kelvo_wstring(u"-1 02"), 2, 0).GetLogString()));
    }
}
