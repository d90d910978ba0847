/*
 * Tests literals, value lists and the node behaviour they share: checked casts, tree walks,
 * visits, reference counts, clones, column attributes, execution links, logging and name
 * comparison. The tests build small trees from helpers that hand back counted pointers, then read
 * parents, counts and values. Expected errors go through CaptureFailure, so a test can compare the
 * message key and its parameters and not just notice a throw. A few local node classes supply what
 * the tests need beyond plain literals: a destruction counter, raised flags, a statement, and a
 * parent for lists. The name checks sit in one free function because they run both in the test
 * process and in a child process under a Turkish locale.
 */
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <utility>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "DSI/DynamicFunction.h"
#include "Support/TurkishLocaleChild.h"
#include "DSI/ConnectionTestSupport.h"
#include "SQLEngine/AEProcessor/AETree/AEExprTemplates.h"
#include "SQLEngine/AEProcessor/AETree/AENodeVisitor.h"
#include "SQLEngine/AEProcessor/AETree/AEStatement.h"
#include "SQLEngine/AEProcessor/AETree/AETreeWalker.h"
#include "SQLEngine/AEProcessor/AETree/AEUtils.h"
#include "SQLEngine/AEProcessor/AETree/AEValueList.h"
#include "SQLEngine/AEProcessor/AETree/Value/AELiteral.h"
#include "SQLEngine/Parser/PSParseTypes.h"
#include "Support/CapturingLogger.h"
#include "Support/ThreadBlockPool.h"
#include "Support/TypedDataWrapper/ValueTestHelpers.h"

extern char** environ;

namespace
{
    using namespace Kelvo::SQLEngine;
    using Kelvo::Support::kelvo_wstring;
    using KelvoTest::CaptureFailure;

    /// Literals counting their destruction.
    class CountedLiteral : public AELiteral
    {
    public:
        CountedLiteral(const char* in_text, int& io_deaths)
            : AELiteral(PS_LITERAL_USINT, kelvo_wstring(in_text), false, true), m_deaths(io_deaths)
        {
        }

        ~CountedLiteral() override
        {
            // Runs once per object, so the counter equals the number of counted literals
            // destroyed. The class does not override Clone, and the counts the tests expect leave
            // clones out.
            ++m_deaths;
        }

    private:
        // Held by reference, so the counter must outlive the literal. The tests declare the
        // counter before the pointers that hold literals, because locals are destroyed in reverse
        // order.
        int& m_deaths;
    };

    /// A literal with the base's two flags raised: they share a byte with the flag of the
    /// execution link, and the literal's own small members and text (a string: too long to
    /// be kept in the node) follow in the same words.
    class FlaggedLiteral : public AELiteral
    {
    public:
        // The text goes in with its outer quotes and a doubled quote inside. The tests read back
        // it''s kept whole: the outer quotes are gone, the inner pair stays as two characters, and
        // the length is 16.
        FlaggedLiteral() : AELiteral(PS_LITERAL_CHARSTR, kelvo_wstring(u"'it''s kept whole'"), false, false)
        {
            SetContainsParameter(true);
            SetNullValue(true);
        }
    };

    /// A statement root without children.
    class LeafStatement : public AETerminalExprT<AEStatement>
    {
    public:
        void AcceptVisitor(AENodeVisitor& in_visitor) override
        {
            // Goes straight to the catch-all, so a visitor receives this node by overriding
            // DefaultVisit.
            in_visitor.DefaultVisit(this);
        }

        AENode* Clone() const override
        {
            return new LeafStatement(*this);
        }

        AE_NODE_KIND_IS(AE_NT_STMT_QUERY)

        kelvo_wstring GetLogString() const override
        {
            return kelvo_wstring(AEGetNodeLogText(AE_NT_STMT_QUERY));
        }

        const Kelvo::DSI::DynamicFunction* GetExecutedSQLInfo() const override
        {
            return &Kelvo::DSI::DynamicFunction::GetEmpty();
        }
    };

    /// A node holding value lists, as rows of a table value constructor do.
    class RowsBase : public AENode
    {
    public:
        void AcceptVisitor(AENodeVisitor& in_visitor) override
        {
            in_visitor.DefaultVisit(this);
        }

        AE_NODE_KIND_IS(AE_NT_PIVOT_COLUMN_LIST)

        kelvo_wstring GetLogString() const override
        {
            return kelvo_wstring(u"rows");
        }

    protected:
        // Declaring the copy constructor suppresses the implicit default one, so both are spelled
        // out. They are protected because this class is only a base: Rows supplies Clone and is
        // the type that gets built.
        RowsBase() = default;
        RowsBase(const RowsBase&) = default;
    };

    // The template adds the child storage to RowsBase: AddNode takes an AEValueListPtr, GetElement
    // gives the list back typed, and an added list reports the Rows object as its parent.
    class Rows : public AENodeListT<RowsBase, AEValueList, AEValueListPtr>
    {
    public:
        AENode* Clone() const override
        {
            return new Rows(*this);
        }
    };

    class AEValueTreeTest : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            // Runs before the body of each test in this fixture, so the services are installed
            // before a test builds its first literal.
            Kelvo::Support::Testing::InstallTypedDataServices();
        }

        // The returned pointer is the sole holder, so the reference count starts at 1. The tests
        // that count references rely on this.
        static AEValueExprPtr Number(const char* in_text)
        {
            return AEValueExprPtr(new AELiteral(PS_LITERAL_USINT, kelvo_wstring(in_text), false, true));
        }

        // The text is passed without quotes, unlike the one FlaggedLiteral passes, and Label later
        // returns it unchanged.
        static AEValueExprPtr Text(const char* in_text)
        {
            return AEValueExprPtr(new AELiteral(PS_LITERAL_CHARSTR, kelvo_wstring(in_text), false, true));
        }

        /// A list of character literals.
        static AEValueListPtr List(std::initializer_list<const char*> in_texts)
        {
            // An empty initializer gives a list without values, which the clone test uses as a
            // comparison partner.
            AEValueListPtr list(new AEValueList());
            for (const char* text : in_texts)
            {
                list->AddValue(Text(text));
            }
            return list;
        }

        /// The text of a literal, "list" for a list, "rows" for the rows node.
        static std::string Label(const AENode* in_node)
        {
            // The type is tested first because the casts below throw for a node of another kind.
            if (AE_NT_VX_LITERAL == in_node->GetNodeType())
            {
                return in_node->GetAsValueExpr()->GetAsLiteral()->GetLiteralValue().GetAsUTF8();
            }
            // Whatever is neither a literal nor a value list is labelled rows, so this helper only
            // suits trees whose remaining nodes are Rows.
            return (AE_NT_VALUELIST == in_node->GetNodeType()) ? "list" : "rows";
        }
    };

    TEST_F(AEValueTreeTest, CastsAndFamilyTestsOfEveryClass)
    {
        const AEValueExprPtr literal = Number("1");
        const AEValueExprPtr interval(new AEIntervalLiteral(PS_LITERAL_INTERVAL_DAY, kelvo_wstring(u"3"), 2, 0));
        const AEValueListPtr list = List({"1"});
        // Lives on the stack and is not reference counted here; the case table holds plain
        // pointers, so the statement and the three counted pointers above must outlive the table.
        LeafStatement statement;

        struct Case
        {
            AENode* m_node;
            bool m_isValue;
            bool m_isStatement;
            std::vector<std::string> m_castsThatSucceed;
        };
        const std::vector<Case> cases = {
            {literal.Get(), true, false, {"GetAsValueExpr", "GetAsLiteral"}},
            {interval.Get(), true, false, {"GetAsValueExpr", "GetAsIntervalLiteral"}},
            {list.Get(), false, false, {"GetAsValueList"}},
            {&statement, false, true, {"GetAsStatement"}},
        };
        // Each cast in its non-const and const form, with the name a failure reports.
        using Cast = std::function<const void*(AENode*)>;
        // The C-style casts to const void* give lambdas with different return types one signature.
        // The static_cast to const AENode* picks the const overload, which is a separate function
        // and could go wrong by itself.
        const std::vector<std::pair<std::string, std::vector<Cast>>> casts = {
            {"GetAsValueExpr", {[](AENode* n) { return (const void*)n->GetAsValueExpr(); },
                                [](AENode* n) { return (const void*)static_cast<const AENode*>(n)->GetAsValueExpr(); }}},
            {"GetAsBooleanExpr", {[](AENode* n) { return (const void*)n->GetAsBooleanExpr(); },
                                  [](AENode* n) { return (const void*)static_cast<const AENode*>(n)->GetAsBooleanExpr(); }}},
            {"GetAsRelationalExpr", {[](AENode* n) { return (const void*)n->GetAsRelationalExpr(); },
                                     [](AENode* n) { return (const void*)static_cast<const AENode*>(n)->GetAsRelationalExpr(); }}},
            {"GetAsQueryOperation", {[](AENode* n) { return (const void*)n->GetAsQueryOperation(); },
                                     [](AENode* n) { return (const void*)static_cast<const AENode*>(n)->GetAsQueryOperation(); }}},
            {"GetAsStatement", {[](AENode* n) { return (const void*)n->GetAsStatement(); },
                                [](AENode* n) { return (const void*)static_cast<const AENode*>(n)->GetAsStatement(); }}},
            {"GetAsValueList", {[](AENode* n) { return (const void*)n->GetAsValueList(); },
                                [](AENode* n) { return (const void*)static_cast<const AENode*>(n)->GetAsValueList(); }}},
            {"GetAsWithClause", {[](AENode* n) { return (const void*)n->GetAsWithClause(); },
                                 [](AENode* n) { return (const void*)static_cast<const AENode*>(n)->GetAsWithClause(); }}},
        };
        for (const Case& testCase : cases)
        {
            // Adds the class name of the current node to a failure message, since the same checks
            // run for each case.
            SCOPED_TRACE(AEGetNodeClassName(testCase.m_node->GetNodeType()));
            EXPECT_EQ(testCase.m_isValue, testCase.m_node->IsValueExpr());
            EXPECT_EQ(testCase.m_isStatement, testCase.m_node->IsStatement());
            EXPECT_FALSE(testCase.m_node->IsBooleanExpr() || testCase.m_node->IsRelationalExpr() || testCase.m_node->IsQueryOperation());
            for (const auto& [name, forms] : casts)
            {
                // The name serves twice: it is looked up among the casts the case allows, and it
                // is the parameter the failure must carry. For the list, GetAsValueList is found
                // and must return a pointer, while GetAsStatement is not found and must throw.
                const bool succeeds = std::find(testCase.m_castsThatSucceed.begin(), testCase.m_castsThatSucceed.end(), name) !=
                                      testCase.m_castsThatSucceed.end();
                for (const Cast& form : forms)
                {
                    if (succeeds)
                    {
                        EXPECT_NE(nullptr, form(testCase.m_node)) << name;
                        continue;
                    }
                    // A cast that does not fit throws instead of returning null, so callers need
                    // no null check but must know the type beforehand. The failure names the cast
                    // that was tried, which lets a log show which call was wrong.
                    const KelvoTest::Failure failure = CaptureFailure([&] { form(testCase.m_node); });
                    EXPECT_EQ("InvalidOperation", failure.m_keyOrText) << name;
                    EXPECT_EQ(name, failure.m_parameters.at(0));
                }
            }
        }
        // The value family's own casts.
        EXPECT_EQ(literal.Get(), literal->GetAsLiteral());
        EXPECT_EQ(interval.Get(), static_cast<const AEValueExpr*>(interval.Get())->GetAsIntervalLiteral());
        EXPECT_EQ("GetAsIntervalLiteral", CaptureFailure([&] { literal->GetAsIntervalLiteral(); }).m_parameters.at(0));
        // The reported name is GetAsBooleanValue, shorter than the method's own name. The expected
        // string follows the message, so it must not be adjusted to the method.
        EXPECT_EQ("GetAsBooleanValue", CaptureFailure([&] { literal->GetAsBooleanValueExpr(); }).m_parameters.at(0));
        EXPECT_EQ("GetAsBooleanValue",
                  CaptureFailure([&] { static_cast<const AEValueExpr*>(literal.Get())->GetAsBooleanValueExpr(); }).m_parameters.at(0));
        EXPECT_EQ("GetAsColumn", CaptureFailure([&] { interval->GetAsColumn(); }).m_parameters.at(0));
        // The node part starts where each object does (the visitor's defaults rely on it).
        EXPECT_EQ(static_cast<void*>(literal.Get()), static_cast<void*>(static_cast<AENode*>(literal.Get())));
        // Converting to a base class shifts the address when the base does not sit at offset zero.
        // Comparing both as void* shows that no shift happens; a new base class placed in front of
        // the node part would make this fail.
        EXPECT_EQ(static_cast<void*>(list.Get()), static_cast<void*>(static_cast<AENode*>(list.Get())));
    }

    TEST_F(AEValueTreeTest, WalksNestedListsInPreOrder)
    {
        struct Case
        {
            std::string m_skipAfter;  // empty: no skip
            // One entry per visited node: its level, its label and a space. The root has level 0,
            // so the first list and its first value appear as 1list 2one.
            std::string m_expected;
        };
        // In the list case the skip fires at both lists, so one, two and three all vanish while
        // the second list, a sibling, is still reached. In the rows case it fires at the root and
        // ends the walk after one node.
        const std::vector<Case> cases = {
            {"", "0rows 1list 2one 2two 1list 2three "},
            {"one", "0rows 1list 2one 2two 1list 2three "},   // after a leaf: nothing changes
            {"list", "0rows 1list 1list "},                    // after an inner node: its children go
            {"rows", "0rows "},
        };
        for (const Case& testCase : cases)
        {
            SCOPED_TRACE(testCase.m_skipAfter);
            // Built anew for each case and declared before the walker, which keeps a pointer to
            // it.
            Rows rows;
            rows.AddNode(List({"one", "two"}));
            rows.AddNode(List({"three"}));
            std::string result;
            AETreeWalker walker(&rows);
            while (walker.HasMore())
            {
                // Must be read before GetNext: it reports the level of the node about to be
                // returned, and GetNext moves on.
                const std::uint32_t level = walker.GetNextLevel();
                AENode* node = walker.GetNext();
                result += std::to_string(level) + Label(node) + " ";
                if (Label(node) == testCase.m_skipAfter)
                {
                    // Acts on the node GetNext has just returned, so it has to come after that
                    // call and before the next one.
                    walker.SkipCurSubTree();
                }
            }
            EXPECT_EQ(testCase.m_expected, result);
            // Once HasMore is false both calls throw and name themselves, rather than returning
            // null or a stale level.
            EXPECT_EQ("GetNext", CaptureFailure([&] { walker.GetNext(); }).m_parameters.at(0));
            EXPECT_EQ("GetNextLevel", CaptureFailure([&] { walker.GetNextLevel(); }).m_parameters.at(0));
        }
    }

    TEST_F(AEValueTreeTest, VisitorRefusesOrReceivesListsAndLiterals)
    {
        const AEValueListPtr list = List({"1"});
        // A borrowed pointer: the list owns the literal and has to stay alive while it is used.
        AENode* literal = list->GetChild(0);

        // A visitor without overrides refuses: the visit ends in the base's DefaultVisit, which
        // throws. A visitor that forgets a node type therefore fails loudly instead of passing
        // over it.
        AENodeVisitor refusing;
        // The cast gives both entries the same type, without which the braced list has no single
        // element type to deduce.
        for (AENode* node : {static_cast<AENode*>(list.Get()), literal})
        {
            const KelvoTest::Failure failure = CaptureFailure([&] { node->AcceptVisitor(refusing); });
            EXPECT_EQ("InvalidOperation", failure.m_keyOrText);
            EXPECT_EQ("DefaultVisit", failure.m_parameters.at(0));
        }

        // Overriding DefaultVisit alone is enough to receive both the list and the literal,
        // because the visit methods that are not overridden lead there.
        struct Collector : AENodeVisitor
        {
            void DefaultVisit(AENode* in_node) override
            {
                m_seen.push_back(in_node);
            }
            std::vector<AENode*> m_seen;
        } collector;
        list->AcceptVisitor(collector);
        literal->AcceptVisitor(collector);
        EXPECT_EQ((std::vector<AENode*>{list.Get(), literal}), collector.m_seen);

        // The opposite case: with VisitLiteral overridden the literal arrives there with its own
        // type, and the throwing default is not reached.
        struct LiteralOnly : AENodeVisitor
        {
            void VisitLiteral(AELiteral* in_node) override
            {
                m_literal = in_node;
            }
            AELiteral* m_literal = nullptr;
        } literalOnly;
        literal->AcceptVisitor(literalOnly);
        EXPECT_EQ(literal, literalOnly.m_literal);
    }

    TEST_F(AEValueTreeTest, TheLastHolderFreesAListAndItsValues)
    {
        int deaths = 0;
        AEValueExprPtr kept(new CountedLiteral("1", deaths));
        {
            AEValueListPtr list(new AEValueList());
            list->AddValue(kept);
            list->AddValue(AEValueExprPtr(new CountedLiteral("2", deaths)));
            // One reference is held by the local pointer and one by the list. AddValue also sets
            // the parent, which is a plain back pointer and adds no count to the list, as the
            // list's own count of 2 below shows.
            EXPECT_EQ(2U, kept->GetRefCount());
            EXPECT_EQ(list.Get(), kept->GetParent());
            // Copying the pointer shares the list and does not clone it, so the list goes only
            // when both pointers have left the block.
            AEValueListPtr second = list;
            EXPECT_EQ(2U, list->GetRefCount());
        }
        EXPECT_EQ(1, deaths);  // the literal the list alone held
        // The list gave up its reference when it was freed, so the local pointer is the only
        // holder again and dropping it destroys the literal.
        EXPECT_EQ(1U, kept->GetRefCount());
        kept = nullptr;
        EXPECT_EQ(2, deaths);
    }

    TEST_F(AEValueTreeTest, AFreedListFreesTheValuesItAloneHeldAndDetachesTheRest)
    {
        // A list with room for two takes four values, the kept one twice: the last two go to
        // its heap array.
        const std::vector<std::pair<const char*, std::function<AEValueList*()>>> makers = {
            {"plain", [] { return new AEValueList(); }},
            {"with room", [] { return AEValueList::MakeWithRoom(2).release(); }},
        };
        // Both kinds of list must behave alike. The factory hands its list over with release, so
        // the raw pointer belongs to the caller until the counted pointer in the loop takes it.
        for (const auto& [name, make] : makers)
        {
            SCOPED_TRACE(name);
            int deaths = 0;
            AEValueExprPtr kept(new CountedLiteral("1", deaths));
            {
                const AEValueListPtr list(make());
                list->AddValue(AEValueExprPtr(new CountedLiteral("2", deaths)));
                list->AddValue(kept);
                // Adding the same value twice is allowed and takes a second reference. With the
                // local pointer that makes three, and the list must give back both of its own when
                // it goes.
                list->AddValue(kept);
                list->AddValue(AEValueExprPtr(new CountedLiteral("3", deaths)));
                EXPECT_EQ(3U, kept->GetRefCount());
                EXPECT_EQ(list.Get(), kept->GetParent());
            }
            // Literals 2 and 3 had no other holder and die with the list; the kept one survives.
            EXPECT_EQ(2, deaths);
            EXPECT_EQ(1U, kept->GetRefCount());
            // The parent is an uncounted pointer, so it has to be cleared when the list goes;
            // otherwise the surviving value would point at freed memory.
            EXPECT_EQ(nullptr, kept->GetParent());
            kept = nullptr;
            EXPECT_EQ(3, deaths);
        }
    }

    TEST_F(AEValueTreeTest, ClonesAreParentlessDeepAndIndependent)
    {
        Rows rows;
        rows.AddNode(List({"1", "2"}));
        // Owned by rows; only the clone made from it gets a counted pointer here.
        AEValueList* source = rows.GetElement(0);
        // CloneList returns a raw pointer that the caller has to take over. The copy starts
        // without a parent although its source has one, so it can be placed in another tree.
        const AEValueListPtr copy(source->CloneList());
        EXPECT_EQ(&rows, source->GetParent());
        EXPECT_EQ(nullptr, copy->GetParent());
        ASSERT_EQ(2U, copy->GetChildCount());
        for (std::uint32_t index = 0; index < 2; ++index)
        {
            // The values are cloned too. Sharing them would fail here, and since a value has just
            // one parent pointer, it could not name both lists.
            EXPECT_NE(source->GetChild(index), copy->GetChild(index));
            EXPECT_EQ(copy.Get(), copy->GetChild(index)->GetParent());
            EXPECT_EQ(source, source->GetChild(index)->GetParent());
        }
        EXPECT_EQ(1U, copy->GetElement(0)->GetRefCount());

        struct Case
        {
            AEValueListPtr m_other;
            bool m_equal;
            bool m_equivalent;
        };
        // For lists IsEqual looks at the length alone, while IsEquivalent also compares the
        // values. Against 1, 2 the list 1, 3 is therefore equal but not equivalent, and a longer
        // or empty list is neither.
        const std::vector<Case> cases = {
            {List({"1", "2"}), true, true},
            {List({"1", "3"}), true, false},  // equal length, other values
            {List({"1", "2", "3"}), false, false},
            {List({}), false, false},
        };
        for (const Case& testCase : cases)
        {
            EXPECT_EQ(testCase.m_equal, copy->IsEqual(testCase.m_other.Get()));
            EXPECT_EQ(testCase.m_equivalent, copy->IsEquivalent(testCase.m_other.Get()));
        }
        // A node that is not a value list is unequal, and asking is allowed: the comparison
        // returns false instead of throwing.
        EXPECT_FALSE(copy->IsEqual(copy->GetChild(0)));

        // Naming a copy leaves the source unnamed.
        AEValueExpr* sourceValue = source->GetElement(0);
        // Clone is declared to return the base node type, hence the cast; the counted pointer then
        // owns the copy.
        const AEValueExprPtr namedCopy(static_cast<AEValueExpr*>(sourceValue->Clone()));
        namedCopy->SetName(kelvo_wstring(u"x"));
        EXPECT_FALSE(namedCopy->IsUnnamed());
        EXPECT_TRUE(sourceValue->IsUnnamed());
        EXPECT_EQ(0, sourceValue->GetName().GetLength());
    }

    TEST_F(AEValueTreeTest, AListMadeWithRoomHoldsAndFreesItsValuesAsAPlainOne)
    {
        struct Case
        {
            bool m_withRoom;
            std::uint32_t m_room;
            int m_added;
        };
        // Within the room, filling it, and past it (the values move to the heap, once and again).
        const std::vector<Case> cases = {
            {true, 0, 0}, {true, 0, 3}, {true, 1, 1}, {true, 4, 2}, {true, 4, 4},
            {true, 4, 5}, {true, 3, 40}, {false, 0, 0}, {false, 0, 9},
        };
        for (const Case& testCase : cases)
        {
            SCOPED_TRACE(std::to_string(testCase.m_room) + (testCase.m_withRoom ? " room, " : " plain, ") +
                         std::to_string(testCase.m_added));
            int deaths = 0;
            AEValueExprPtr kept(new CountedLiteral("0", deaths));
            {
                // The two branches need one common type, so the factory's pointer is released to a
                // raw one before the counted pointer takes either.
                const AEValueListPtr list(testCase.m_withRoom ? AEValueList::MakeWithRoom(testCase.m_room).release()
                                                              : new AEValueList());
                for (int index = 0; index < testCase.m_added; ++index)
                {
                    const std::string text = std::to_string(index);
                    // The value at index 0 is the one the test also holds, so it must outlive the
                    // list; the others belong to the list alone. Each text equals its index, which
                    // lets the loop below check order as well as content after the values have
                    // moved.
                    list->AddValue((0 == index) ? kept : AEValueExprPtr(new CountedLiteral(text.c_str(), deaths)));
                }
                ASSERT_EQ(static_cast<std::uint32_t>(testCase.m_added), list->GetChildCount());
                for (int index = 0; index < testCase.m_added; ++index)
                {
                    EXPECT_EQ(std::to_string(index), Label(list->GetChild(static_cast<std::uint32_t>(index))));
                    EXPECT_EQ(list.Get(), list->GetChild(static_cast<std::uint32_t>(index))->GetParent());
                }
                if (0 < testCase.m_added)
                {
                    // A replaced value goes at once; the copy holds values of its own.
                    list->ReplaceNode(testCase.m_added - 1, Number("99"));
                    EXPECT_EQ("99", Label(list->GetChild(static_cast<std::uint32_t>(testCase.m_added - 1))));
                    // With a single value the replaced one is the kept literal, which the test
                    // still holds, so nothing dies. With more, the last value had no other holder
                    // and dies at once.
                    EXPECT_EQ((1 == testCase.m_added) ? 0 : 1, deaths);
                    // The copy is freed at the end of this block with its own clones, none of
                    // which touch the counter.
                    const AEValueListPtr copy(list->CloneList());
                    EXPECT_TRUE(copy->IsEquivalent(list.Get()));
                    EXPECT_NE(list->GetChild(0), copy->GetChild(0));
                }
            }
            const int held = (0 < testCase.m_added) ? 1 : 0;
            // With 5 added, the replacement destroys one and the list's end destroys values 1, 2
            // and 3, which makes 4: all but the kept one. With none added the result is 0.
            EXPECT_EQ(std::max(testCase.m_added - held, 0), deaths);
            EXPECT_EQ(1U, kept->GetRefCount());
        }
    }

    // A freed list gives back its whole block, room and all, to the size class it came
    // from: a block put into a smaller class would be handed out later for an object larger
    // than itself. A copy of a list made with room is a plain list.
    TEST_F(AEValueTreeTest, AFreedListGivesItsWholeBlockBack)
    {
        struct Case
        {
            const char* m_name;
            std::function<AEValueList*()> m_make;
            // The room that is part of the list's own block, from which the block size is worked
            // out below. It is 0 for the copy although its source was made with room for 5.
            std::uint32_t m_room;
        };
        const std::vector<Case> cases = {
            {"plain", [] { return new AEValueList(); }, 0},
            {"no room", [] { return AEValueList::MakeWithRoom(0).release(); }, 0},
            {"room of 3", [] { return AEValueList::MakeWithRoom(3).release(); }, 3},
            {"room of 40", [] { return AEValueList::MakeWithRoom(40).release(); }, 40},
            {"copy of a list with room",
             [] {
                 // The source is freed when this lambda returns, after the clone has been made, so
                 // only the plain copy reaches the test.
                 const AEValueListPtr source(AEValueList::MakeWithRoom(5).release());
                 source->AddValue(Number("1"));
                 return source->CloneList();
             },
             0},
        };
        for (const Case& testCase : cases)
        {
            SCOPED_TRACE(testCase.m_name);
            AEValueListPtr list(testCase.m_make());
            // Past the room too: the values' heap array is freed apart from the block.
            for (std::uint32_t index = 0; index < testCase.m_room + 2; ++index)
            {
                list->AddValue(Number("7"));
            }
            // Kept only for comparing addresses; it is not followed once the list is gone.
            void* const block = list.Get();
            // Assigning an empty pointer drops the only reference, so the list is destroyed here
            // and not at the end of the loop body.
            list = AEValueListPtr();
            // The list object and its room form one allocation: for room of 3 that is the size of
            // AEValueList plus three value pointers.
            const std::size_t bytes = sizeof(AEValueList) + (std::size_t{testCase.m_room} * sizeof(AEValueExprPtr));
            // Asking for the same size must return the block just freed, which works because the
            // pool hands out the latest freed block of a size class first. Allocating anything
            // else of that class between the release and this call would upset the check.
            void* const again = Kelvo::Support::ThreadBlockPool::Allocate(bytes);
            EXPECT_EQ(block, again);
            // The size has to be the one given to Allocate, since the pool is told the size again
            // when a block comes back.
            Kelvo::Support::ThreadBlockPool::Free(again, bytes);
        }
    }

    TEST_F(AEValueTreeTest, ListsOfManyValues)
    {
        AEValueListPtr empty(new AEValueList());
        EXPECT_EQ(0U, empty->GetChildCount());
        EXPECT_EQ(0U, empty->GetColumnCount());
        EXPECT_FALSE(empty->ContainsParameter());
        // Reading past the end and adding a null value are both refused with InvalidArgument, so a
        // list never holds a null child.
        EXPECT_EQ("InvalidArgument", CaptureFailure([&] { empty->GetChild(0); }).m_keyOrText);
        EXPECT_EQ("InvalidArgument", CaptureFailure([&] { empty->AddValue(AEValueExprPtr()); }).m_keyOrText);

        AEValueListPtr list(new AEValueList());
        const AEValueExprPtr one = Number("1");
        // The count is chosen to lie beyond 65535, the largest 16-bit value: the child count can
        // express it, the column count cannot.
        for (int index = 0; index < 70000; ++index)
        {
            list->AddValue(AEValueExprPtr(static_cast<AEValueExpr*>(one->Clone())));
        }
        EXPECT_EQ(70000U, list->GetChildCount());
        std::size_t walked = 0;
        AETreeWalker walker(list.Get());
        while (walker.HasMore())
        {
            walker.GetNext();
            ++walked;
        }
        // The walk returns the root as well, hence 70000 values plus the list itself.
        EXPECT_EQ(70001U, walked);
        // Throws rather than wrapping around; 70000 cut down to 16 bits would read as 4464 and
        // pass for a real count.
        const KelvoTest::Failure narrowing = CaptureFailure([&] { list->GetColumnCount(); });
        EXPECT_TRUE(narrowing.m_thrown);
        EXPECT_EQ("NumberCastError", narrowing.m_keyOrText);
        // Stops the test here if there are too few parameters, because indexes 0 and 3 are read
        // next.
        ASSERT_LE(4U, narrowing.m_parameters.size());
        EXPECT_EQ("70000", narrowing.m_parameters[0]);
        EXPECT_EQ("due to being outside the maximum bound of the new type.", narrowing.m_parameters[3]);
        // Columns are still reachable one by one, up to the highest 16-bit index, although their
        // total cannot be reported.
        EXPECT_EQ(list->GetElement(65535), list->GetColumn(65535));
    }

    TEST_F(AEValueTreeTest, ColumnViewAndNames)
    {
        const AEValueExprPtr value = Number("1");
        EXPECT_TRUE(value->IsUnnamed());
        EXPECT_EQ(2, value->IsNullable());
        EXPECT_EQ(3, value->GetSearchable());
        EXPECT_EQ(0, value->GetUpdatable());
        EXPECT_TRUE(value->IsCaseSensitive());
        EXPECT_FALSE(value->IsAutoUnique());
        // A value without a name matches no written column, even with nothing but the column part
        // given.
        EXPECT_FALSE(value->MatchName(AEQColumnName{{}, false, {}, false, {}, false, kelvo_wstring(u"x"), false}, false, true));

        // One call fills the name, the label and the base column name.
        value->SetName(kelvo_wstring(u"X"));
        EXPECT_EQ(kelvo_wstring(u"X"), value->GetName());
        EXPECT_EQ(kelvo_wstring(u"X"), value->GetLabel());
        EXPECT_EQ(kelvo_wstring(u"X"), value->GetBaseColumnName());
        EXPECT_FALSE(value->IsUnnamed());
        try
        {
            value->SetName(kelvo_wstring(u"Y"));
            // Reached only if SetName does not throw. It records a failure without throwing, so
            // the handler below cannot hide it.
            ADD_FAILURE() << "a second name was taken";
        }
        catch (const std::runtime_error& error)
        {
            // A name can be set once; the second attempt is stopped by a check whose message
            // mentions m_unnamed, so renaming that member changes what this line finds.
            EXPECT_NE(std::string::npos, std::string(error.what()).find("m_unnamed"));
        }

        const AEValueExprPtr fresh(new AEIntervalLiteral(PS_LITERAL_INTERVAL_DAY, kelvo_wstring(u"3"), 2, 0));
        EXPECT_EQ(0, fresh->GetCollatingCoercibility());
    }

    // A literal makes its column record only when asked for it: before, its attributes are
    // the record's, and a clone made before and the record made after are independent.
    TEST_F(AEValueTreeTest, ALiteralsColumnRecordMadeOnDemandReadsAsTheRecord)
    {
        const AEValueExprPtr value = Number("7");
        // Must be cloned before the column record is first asked for, since the test is about a
        // clone taken while no record exists.
        const std::unique_ptr<AENode> before(value->Clone());
        AEValueExpr& clone = *before->GetAsValueExpr();
        Kelvo::DSI::DSIColumnMetadata expected;
        // The one attribute in which a literal's record differs from a default-built one.
        expected.m_collatingCoercibility = 0;
        for (const AEValueExpr* subject : {value.Get(), &clone})
        {
            EXPECT_EQ(expected.m_name, subject->GetName());
            EXPECT_EQ(expected.m_catalogName, subject->GetCatalogName());
            EXPECT_TRUE(subject->GetLabel().IsNull());
            EXPECT_EQ(0, subject->GetCollatingCoercibility());
            EXPECT_TRUE(subject->IsSortable());
            EXPECT_FALSE(subject->GetCollation().IsNull());
        }
        // This first call to GetColumnMetadata creates the record, and it must equal what the
        // getters reported without one.
        ASSERT_TRUE(expected == *value->GetColumnMetadata());
        // The record can be written through the returned pointer and the getters then read from
        // it. The clone keeps its empty table name, so the two share no record.
        value->GetColumnMetadata()->m_tableName = kelvo_wstring(u"t");
        EXPECT_EQ(kelvo_wstring(u"t"), value->GetTableName());
        EXPECT_EQ(kelvo_wstring(u""), clone.GetTableName());
        clone.SetName(kelvo_wstring(u"c"));
        EXPECT_TRUE(value->IsUnnamed());
        // A fresh literal still gives the untouched defaults, so neither the table name nor the
        // clone's name leaked into anything shared.
        EXPECT_TRUE(expected == *Number("8")->GetColumnMetadata());
    }

    TEST_F(AEValueTreeTest, EachExpressionKeepsItsOwnExecutionLink)
    {
        // The links are never followed here; distinct addresses stand for built nodes.
        int standIns[3] = {};
        // Turns an address into a pointer of the link's type just to have three distinct values;
        // following one would be undefined behaviour.
        const auto link = [&standIns](int in_index) { return reinterpret_cast<ETValueExpr*>(&standIns[in_index]); };
        const AEValueListPtr list = List({"a", "b", "c"});
        const AEValueExprPtr flagged(new FlaggedLiteral());
        for (std::uint32_t index = 0; index < 3; ++index)
        {
            EXPECT_EQ(nullptr, list->GetElement(index)->GetExecutionNode());
            list->GetElement(index)->SetExecutionNode(link(static_cast<int>(index)));
        }
        flagged->SetExecutionNode(link(0));
        // Replaces the link set in the loop, so elements 1 and 2 now carry the same one. Two
        // expressions may share a link, and changing one must not disturb the other.
        list->GetElement(1)->SetExecutionNode(link(2));
        EXPECT_EQ(link(0), list->GetElement(0)->GetExecutionNode());
        EXPECT_EQ(link(2), list->GetElement(1)->GetExecutionNode());
        EXPECT_EQ(link(2), list->GetElement(2)->GetExecutionNode());
        EXPECT_EQ(link(0), flagged->GetExecutionNode());

        // A copy starts without one; forgetting one link leaves the others.
        const std::unique_ptr<AENode> copy(list->GetElement(0)->Clone());
        // Clone leaves the link behind, so a copied expression does not refer to the node built
        // for its source.
        EXPECT_EQ(nullptr, copy->GetAsValueExpr()->GetExecutionNode());
        list->GetElement(0)->SetExecutionNode(nullptr);
        EXPECT_EQ(nullptr, list->GetElement(0)->GetExecutionNode());
        EXPECT_EQ(link(2), list->GetElement(1)->GetExecutionNode());

        // The flags and the literal beside the link's flag keep their values through both.
        for (ETValueExpr* node : {link(1), static_cast<ETValueExpr*>(nullptr)})
        {
            flagged->SetExecutionNode(node);
            EXPECT_EQ(node, flagged->GetExecutionNode());
            EXPECT_TRUE(flagged->ContainsParameter());
            EXPECT_TRUE(flagged->IsNullValue());
            const AELiteral* literal = flagged->GetAsLiteral();
            EXPECT_EQ("it''s kept whole", literal->GetLiteralValue().GetAsUTF8());
            EXPECT_EQ(PS_LITERAL_CHARSTR, literal->GetLiteralType());
            EXPECT_FALSE(literal->IsUnsigned());
            EXPECT_EQ(SQL_CHAR, literal->GetSqlType());
            // Counts characters after the outer quotes are removed: it''s is five, and the spaces
            // and two words bring it to 16.
            EXPECT_EQ(16, literal->GetMetadata()->GetColumnSize());
        }

        // An expression made after a linked one is gone (often at its address) has none.
        AEValueExprPtr gone = Number("1");
        gone->SetExecutionNode(link(0));
        gone = AEValueExprPtr();
        // If the link outlived its expression, a new literal placed at the same address would pick
        // it up here.
        EXPECT_EQ(nullptr, Number("2")->GetExecutionNode());
    }

    TEST_F(AEValueTreeTest, ListsLogTheirColumns)
    {
        const AEValueListPtr list = List({"a", "b"});
        list->GetElement(0)->SetName(kelvo_wstring(u"first"));
        KelvoTest::CapturingLogger log;
        // Set before LogColumns runs, so that the column lines are captured.
        log.SetLogLevel(Kelvo::Support::LOG_TRACE);
        list->LogColumns(&log);
        const std::vector<KelvoTest::CapturingLogger::Line> lines = log.GetLines();
        // Two lines per column, the name and then the type. A different count ends the test before
        // the indexes below are used.
        ASSERT_EQ(4U, lines.size());
        EXPECT_EQ("DSIColumn", lines[0].m_className);
        EXPECT_EQ("LogColumn", lines[0].m_functionName);
        EXPECT_EQ("Column name: \tName: first", lines[0].m_message);
        // Position 0 means the line begins with this text; the type printed after it is left open.
        EXPECT_EQ(0U, lines[1].m_message.find("Column type: \tType: "));
        EXPECT_EQ("Column name: \tName: ", lines[2].m_message);
    }

    /// A named value from table t, schema s, catalog c.
    AEValueExprPtr NamedColumnValue(const char16_t* in_name)
    {
        // Built directly because the fixture's Number is a protected member, which this free
        // function cannot call.
        AEValueExprPtr value(new AELiteral(PS_LITERAL_USINT, kelvo_wstring(u"1"), false, true));
        value->SetName(kelvo_wstring(in_name));
        // SetName does not cover the table, schema and catalog, so they are written into the
        // column record.
        value->GetColumnMetadata()->m_tableName = kelvo_wstring(u"t");
        value->GetColumnMetadata()->m_schemaName = kelvo_wstring(u"s");
        value->GetColumnMetadata()->m_catalogName = kelvo_wstring(u"c");
        return value;
    }

    /// Name matching and uniqueness, whose case-insensitive comparisons must not follow the
    /// locale's own case rules; a test runs them in its process and under a Turkish locale.
    void CheckNameComparisons()
    {
        struct Case
        {
            const char16_t* m_valueName;
            // Four pairs of name and quoted flag, in the order catalog, schema, table, column.
            AEQColumnName m_written;
            bool m_plainSensitive;
            // Applies to parts marked as quoted, while the plain setting applies to the rest. That
            // is why the third row fails to match although plain names ignore case there.
            bool m_quotedSensitive;
            bool m_matches;
        };
        // Marks a part that was not written. Such a part is not compared, so a bare column name
        // matches a value from any table.
        const kelvo_wstring none;
        const std::vector<Case> cases = {
            {u"a", {none, false, none, false, kelvo_wstring(u"T"), false, kelvo_wstring(u"A"), false}, false, true, true},
            {u"a", {none, false, none, false, kelvo_wstring(u"T"), false, kelvo_wstring(u"A"), false}, true, true, false},
            {u"a", {none, false, none, false, none, false, kelvo_wstring(u"A"), true}, false, true, false},  // quoted: exact
            {u"id", {none, false, none, false, none, false, kelvo_wstring(u"ID"), false}, false, true, true},
            {u"id", {kelvo_wstring(u"C"), false, kelvo_wstring(u"S"), false, kelvo_wstring(u"T"), false, kelvo_wstring(u"Id"), false}, false, true, true},
            {u"id", {none, false, kelvo_wstring(u"x"), false, kelvo_wstring(u"t"), false, kelvo_wstring(u"id"), false}, false, true, false},
            {u"id", {none, false, none, false, kelvo_wstring(u"u"), false, kelvo_wstring(u"id"), false}, false, true, false},
        };
        for (const Case& testCase : cases)
        {
            const AEValueExprPtr value = NamedColumnValue(testCase.m_valueName);
            EXPECT_EQ(testCase.m_matches, value->MatchName(testCase.m_written, testCase.m_plainSensitive, testCase.m_quotedSensitive))
                << testCase.m_written.m_column.GetAsUTF8();
        }

        struct Unique
        {
            bool m_caseSensitive;
            std::vector<kelvo_wstring> m_names;
            const char16_t* m_correlation;
            std::string m_key;  // empty: unique
            std::vector<std::string> m_params;
        };
        // The name reported is the later one of a clashing pair, in its own spelling: ID, x, id
        // reports id. A correlation name selects the other message and comes first among its
        // parameters.
        const std::vector<Unique> uniques = {
            {true, {kelvo_wstring(u"A"), kelvo_wstring(u"a")}, u"", "", {}},
            {false, {kelvo_wstring(u"A"), kelvo_wstring(u"a")}, u"", "NonUniqueColRef", {"a"}},
            {false, {kelvo_wstring(u"ID"), kelvo_wstring(u"x"), kelvo_wstring(u"id")}, u"corr", "CorrelationSpecNonUniqueColumns", {"corr", "id"}},
            {true, {kelvo_wstring(u"b"), kelvo_wstring(u"b")}, u"", "NonUniqueColRef", {"b"}},
        };
        for (const Unique& unique : uniques)
        {
            const KelvoTest::Failure failure = CaptureFailure(
                [&] { AEUtils::CheckNameUniqueness(unique.m_caseSensitive, unique.m_names, kelvo_wstring(unique.m_correlation)); });
            // Covers both outcomes: a throw where a key is expected, none where it is not.
            EXPECT_EQ(!unique.m_key.empty(), failure.m_thrown);
            if (!unique.m_key.empty())
            {
                EXPECT_EQ(unique.m_key, failure.m_keyOrText);
                EXPECT_EQ(unique.m_params, failure.m_parameters);
            }
        }
    }

    TEST_F(AEValueTreeTest, NameComparisons)
    {
        CheckNameComparisons();
    }

    /// Runs in the child process of the next test, under a Turkish locale.
    TEST_F(AEValueTreeTest, NameComparisonsTurkishChild)
    {
        // The parent test sets this variable for its child. In an ordinary run it is absent and
        // the test skips, since the checks below presume the Turkish locale.
        if (nullptr == std::getenv("KELVO_AETREE_TURKISH_CHILD"))
        {
            GTEST_SKIP() << "runs in the child process of AEValueTreeTest.NameComparisonsIgnoreTheTurkishLocale";
        }
        // The trap is live: the locale's own comparison tells "ID" from "id".
        EXPECT_FALSE(kelvo_wstring(u"ID").IsEqual(kelvo_wstring(u"id"), false));
        // Runs the same cases as the test above, so the results must not differ between the
        // locales.
        CheckNameComparisons();
    }

    // Uses no fixture because it builds no nodes itself. The variable name and the full test name
    // it passes must match the child test above, so renaming one means changing both.
    TEST(AEValueTreeLocale, NameComparisonsIgnoreTheTurkishLocale)
    {
        // The locale's language is read once per process, so the check runs in a child.
        KelvoTest::RunTestUnderTurkishLocale("KELVO_AETREE_TURKISH_CHILD", "AEValueTreeTest.NameComparisonsTurkishChild");
    }
}
