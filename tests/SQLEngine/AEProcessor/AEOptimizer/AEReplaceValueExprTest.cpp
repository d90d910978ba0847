/*
 * Checks how one value expression in a parsed statement is swapped for another, and that a refused
 * swap leaves the tree as it was. The tests build a tree from SQL text, find a node by its type
 * and hand the value below it to AETreeManipulator::ReplaceValueExpr. A successful swap returns
 * the old value, puts the new one in the same slot and sets its parent link. For refusals, a
 * snapshot taken just before the call, or the slot pointers read before it, are compared with the
 * state afterwards. Failures show up either as a keyed exception, read through CaptureFailure, or
 * as a std::runtime_error.
 */
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "SQLEngine/AEProcessor/AEOptimizer/AETreeManipulator.h"
#include "SQLEngine/AEProcessor/AETree/AEValueList.h"
#include "SQLEngine/AEProcessor/AETree/Boolean/AELikePredicate.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AETop.h"
#include "SQLEngine/AEProcessor/AETree/Statement/AESetClause.h"
#include "SQLEngine/AEProcessor/AETree/Value/AECase.h"
#include "SQLEngine/AEProcessor/AETree/Value/AELiteral.h"
#include "AEOptimizerTestSupport.h"

namespace
{
    using namespace Kelvo::SQLEngine;
    using Kelvo::Support::kelvo_wstring;
    using KelvoTest::CaptureFailure;
    using KelvoTest::Failure;
    using KelvoTest::FindKind;
    using KelvoTest::NewLiteral;

    /// Where the value to replace stands: the parent is the first node of m_parentType in the
    /// statement, m_pick gives the value below it.
    struct ReplaceCase
    {
        const char* m_name;
        const char16_t* m_text;
        // FindKind searches the whole statement for this type, so the text has to place the wanted
        // node first among nodes of that type.
        AENodeType m_parentType;
        // Runs twice per case, first to find the value to replace and then to read the slot again.
        // It must therefore walk down from the parent on each call and not remember a node.
        std::function<AEValueExpr*(AENode*)> m_pick;
        const char* m_refusal; // null: replaced; "assert": assertion failure; else the exception key
    };

    // Reads a slot by child position, so the meaning of the index depends on the parent kind: for
    // the addition in `a + b`, 0 is `a` and 1 is `b`.
    AEValueExpr* ChildValue(AENode* in_parent, std::uint32_t in_index)
    {
        return in_parent->GetChild(in_index)->GetAsValueExpr();
    }

    // Adds nothing of its own; it names the suite and inherits the Build helper that turns SQL
    // text into a statement.
    class ReplaceValueExprTest : public KelvoTest::OptimizerFixture
    {
    };

    // One body serves the whole table, so supporting another parent kind takes a new row with a
    // text, a parent type and a way to reach the slot.
    TEST_F(ReplaceValueExprTest, ReplacesTheSlotByParentKindOrLeavesTheTreeAsItWas)
    {
        // Makes a picker for a fixed child position. The inner lambda copies the index, because
        // the parameter is gone once the outer lambda has returned. For example, child(1) on the
        // LIKE node picks the pattern and child(2) the escape.
        const auto child = [](std::uint32_t in_index) { return [in_index](AENode* in_parent) { return ChildValue(in_parent, in_index); }; };
        const std::vector<ReplaceCase> cases = {
            {"binary left", u"SELECT a + b FROM t", AE_NT_VX_ADD, child(0), nullptr},
            {"binary right", u"SELECT a + b FROM t", AE_NT_VX_ADD, child(1), nullptr},
            {"unary", u"SELECT -a FROM t", AE_NT_VX_NEGATE, child(0), nullptr},
            {"searched CASE ELSE", u"SELECT CASE WHEN a = 1 THEN b ELSE c END FROM t", AE_NT_VX_SEARCHED_CASE,
             [](AENode* in_parent) { return in_parent->GetAsValueExpr()->GetAsSearchedCase()->GetElseClause(); }, nullptr},
            {"searched WHEN result", u"SELECT CASE WHEN a = 1 THEN b ELSE c END FROM t", AE_NT_VX_SEARCHED_WHEN_CLAUSE, child(1), nullptr},
            {"simple CASE operand", u"SELECT CASE a WHEN 1 THEN b ELSE c END FROM t", AE_NT_VX_SIMPLE_CASE,
             [](AENode* in_parent) { return in_parent->GetAsValueExpr()->GetAsSimpleCase()->GetCaseOperand(); }, nullptr},
            {"simple CASE ELSE", u"SELECT CASE a WHEN 1 THEN b ELSE c END FROM t", AE_NT_VX_SIMPLE_CASE,
             [](AENode* in_parent) { return in_parent->GetAsValueExpr()->GetAsSimpleCase()->GetElseClause(); }, nullptr},
            {"simple WHEN value", u"SELECT CASE a WHEN 1 THEN b ELSE c END FROM t", AE_NT_VX_SIMPLE_WHEN_CLAUSE, child(0), nullptr},
            {"simple WHEN result", u"SELECT CASE a WHEN 1 THEN b ELSE c END FROM t", AE_NT_VX_SIMPLE_WHEN_CLAUSE, child(1), nullptr},
            {"LIKE operand", u"SELECT a FROM t WHERE s LIKE 'x%' ESCAPE '!'", AE_NT_BX_LIKE, child(0), nullptr},
            {"LIKE pattern", u"SELECT a FROM t WHERE s LIKE 'x%' ESCAPE '!'", AE_NT_BX_LIKE, child(1), nullptr},
            {"LIKE escape", u"SELECT a FROM t WHERE s LIKE 'x%' ESCAPE '!'", AE_NT_BX_LIKE, child(2), nullptr},
            {"TOP row count", u"SELECT a FROM t LIMIT 2, 3", AE_NT_RX_TOP,
             [](AENode* in_parent) { return in_parent->GetAsRelationalExpr()->GetAsTop()->GetRowCountExpr(); }, nullptr},
            {"TOP skip", u"SELECT a FROM t LIMIT 2, 3", AE_NT_RX_TOP,
             [](AENode* in_parent) { return in_parent->GetAsRelationalExpr()->GetAsTop()->GetSkipExpr(); }, nullptr},
            {"SET clause value", u"UPDATE t SET a = b + 1", AE_NT_SET_CLAUSE, child(1), nullptr},
            // The operands of a comparison stand in value lists, which hold replaceable slots.
            {"comparison operand", u"SELECT a FROM t WHERE a = 1", AE_NT_BX_COMPARISON,
             [](AENode* in_parent) { return ChildValue(in_parent->GetChild(1), 0); }, nullptr},
        };
        for (const ReplaceCase& c : cases)
        {
            // The rows share the same assertions, so the trace is what tells which row a failure
            // belongs to.
            SCOPED_TRACE(c.m_name);
            std::unique_ptr<AEStatement> statement = Build(c.m_text);
            // An ASSERT returns from the test body, so a text that does not build also ends the
            // rows after it; an EXPECT would go on to use a null statement.
            ASSERT_TRUE(statement);
            AENode* parent = FindKind(statement.get(), c.m_parentType);
            ASSERT_NE(nullptr, parent);
            AEValueExpr* old = c.m_pick(parent);
            ASSERT_NE(nullptr, old);
            // Read before the swap and kept apart from `parent`, since the two can differ. In the
            // comparison row `parent` is the comparison, while the picked literal 1 hangs below
            // the comparison's child 1, and that list is what the new value must point to.
            AENode* oldParent = old->GetParent();
            const auto before = KelvoTest::Snapshot(statement.get());
            // 77 occurs in none of the texts, so it cannot be confused with a literal of the
            // statement.
            AEValueExprPtr replacement = NewLiteral("77");

            // Declared outside the lambda so that the value handed back stays held after the call
            // and can still be compared with `old`.
            AEValueExprPtr taken;
            bool asserted = false;
            Failure failure;
            try
            {
                // The lambda captures by reference, which lets it fill `taken` while
                // CaptureFailure returns the details of a keyed exception.
                failure = CaptureFailure([&] { taken = AETreeManipulator::ReplaceValueExpr(old, replacement); });
            }
            catch (const std::runtime_error&)
            {
                // A std::runtime_error is noted instead of leaving the test body, so the check
                // below reports it under the row's trace.
                asserted = true;
            }

            if (nullptr == c.m_refusal)
            {
                ASSERT_FALSE(failure.m_thrown || asserted) << failure.m_keyOrText;
                EXPECT_EQ(old, taken.Get());
                EXPECT_EQ(oldParent, replacement->GetParent());
                // Picks again from the same parent, which proves that the slot itself changed and
                // not just the parent link of the new node.
                EXPECT_EQ(replacement.Get(), c.m_pick(parent)) << "the replacement stands in the slot";
                continue;
            }
            if (std::string("assert") == c.m_refusal)
            {
                EXPECT_TRUE(asserted);
            }
            else
            {
                EXPECT_TRUE(failure.m_thrown);
                EXPECT_EQ(c.m_refusal, failure.m_keyOrText);
                ASSERT_FALSE(failure.m_parameters.empty());
                EXPECT_EQ("ReplaceValueExpr", failure.m_parameters.front());
            }
            EXPECT_TRUE(taken.IsNull());
            EXPECT_EQ(old, c.m_pick(parent)) << "the slot keeps its value";
            EXPECT_EQ(nullptr, replacement->GetParent());
            EXPECT_EQ(before, KelvoTest::Snapshot(statement.get()));
        }
    }

    // A value whose parent has no value slot of its own: refused, nothing changes.
    TEST_F(ReplaceValueExprTest, ParentsWithoutValueSlotsAreRefused)
    {
        std::unique_ptr<AEStatement> statement = Build(u"SELECT a FROM t WHERE a = 1");
        ASSERT_TRUE(statement);
        // The comparison is refused here although its operands can be replaced: those have a value
        // list as parent, not the comparison itself.
        const std::vector<std::pair<const char*, AENode*>> parents = {
            {"comparison", FindKind(statement.get(), AE_NT_BX_COMPARISON)},
            {"projection", FindKind(statement.get(), AE_NT_RX_PROJECT)},
            {"column", FindKind(statement.get(), AE_NT_VX_COLUMN)},
            {"statement", statement.get()},
        };
        for (const auto& [name, parent] : parents)
        {
            SCOPED_TRACE(name);
            ASSERT_NE(nullptr, parent);
            const AEValueExprPtr stray = NewLiteral("1");
            // Sets the upward link alone; no slot of the parent is given the stray value. The call
            // has to decide from the kind of the parent.
            stray->SetParent(parent);
            AEValueExprPtr replacement = NewLiteral("2");
            // Taken after SetParent, so a difference can come from the replacement call alone.
            const auto before = KelvoTest::Snapshot(statement.get());
            const Failure failure = CaptureFailure([&] { AETreeManipulator::ReplaceValueExpr(stray.Get(), replacement); });
            EXPECT_EQ("InvalidOperation", failure.m_keyOrText);
            // Calling front() on an empty container is undefined, so the emptiness check has to
            // stop the test first.
            ASSERT_FALSE(failure.m_parameters.empty());
            EXPECT_EQ("ReplaceValueExpr", failure.m_parameters.front());
            EXPECT_EQ(before, KelvoTest::Snapshot(statement.get()));
            EXPECT_EQ(nullptr, replacement->GetParent());
        }
    }

    // Two equal items of a select list are two slots: the one asked for changes, not the first
    // equivalent one.
    TEST_F(ReplaceValueExprTest, ValueListElementIsFoundByIdentity)
    {
        std::unique_ptr<AEStatement> statement = Build(u"SELECT a, a, b FROM t");
        ASSERT_TRUE(statement);
        AENode* list = FindKind(statement.get(), AE_NT_VALUELIST);
        ASSERT_NE(nullptr, list);
        // Three elements confirm that the first value list found is the select list `a, a, b`.
        ASSERT_EQ(3u, list->GetChildCount());
        AENode* first = list->GetChild(0);
        AEValueExpr* second = list->GetChild(1)->GetAsValueExpr();
        // Guards the point of the test: if the two `a` items were not equivalent, a search by
        // equivalence would pass as well. With such a search, index 0 would change and the check
        // on `first` would fail.
        ASSERT_TRUE(first->IsEquivalent(second));

        AEValueExprPtr replacement = NewLiteral("5");
        const AEValueExprPtr taken = AETreeManipulator::ReplaceValueExpr(second, replacement);
        EXPECT_EQ(second, taken.Get());
        EXPECT_EQ(first, list->GetChild(0));
        EXPECT_EQ(replacement.Get(), list->GetChild(1));
        EXPECT_EQ(list, replacement->GetParent());
        // The list now reads a, 5, b, so the element behind the replaced one has kept its
        // position.
        EXPECT_EQ(u"b", list->GetChild(2)->GetAsValueExpr()->GetName());
    }

    // A TOP whose skip and row count are one node has the row count replaced; the skip keeps
    // the old node.
    TEST_F(ReplaceValueExprTest, TopWithOneNodeForSkipAndCountReplacesTheCount)
    {
        std::unique_ptr<AEStatement> statement = Build(u"SELECT a FROM t LIMIT 2, 3");
        ASSERT_TRUE(statement);
        AETop& top = *FindKind(statement.get(), AE_NT_RX_TOP)->GetAsRelationalExpr()->GetAsTop();
        // A handle of its own keeps the row count node held while the slots are rearranged and
        // after it has left the count slot.
        const AEValueExprPtr shared(top.GetRowCountExpr());
        top.ReplaceSkipValueExpr(shared);

        AEValueExprPtr replacement = NewLiteral("9");
        // The argument is read from the skip, but the pointer equals the row count too, so it
        // cannot tell which slot was meant. The checks below fix the outcome: the count gives way.
        const AEValueExprPtr taken = AETreeManipulator::ReplaceValueExpr(top.GetSkipExpr(), replacement);
        EXPECT_EQ(shared.Get(), taken.Get());
        EXPECT_EQ(replacement.Get(), top.GetRowCountExpr());
        EXPECT_EQ(shared.Get(), top.GetSkipExpr());
    }

    // Calls the setters of the TOP and the value list directly, where a null value or a position
    // past the end must be refused before a slot is touched.
    TEST_F(ReplaceValueExprTest, TopAndListReplacementsRefuseNullAndBadPositions)
    {
        std::unique_ptr<AEStatement> statement = Build(u"SELECT a, b FROM t LIMIT 1, 2");
        ASSERT_TRUE(statement);
        AETop* top = FindKind(statement.get(), AE_NT_RX_TOP)->GetAsRelationalExpr()->GetAsTop();
        AEValueExpr* count = top->GetRowCountExpr();
        AEValueExpr* skip = top->GetSkipExpr();
        EXPECT_EQ("InvalidArgument", CaptureFailure([&] { top->ReplaceTopValueExpr(AEValueExprPtr()); }).m_keyOrText);
        EXPECT_EQ("InvalidArgument", CaptureFailure([&] { top->ReplaceSkipValueExpr(AEValueExprPtr()); }).m_keyOrText);
        EXPECT_EQ(count, top->GetRowCountExpr());
        EXPECT_EQ(skip, top->GetSkipExpr());

        AEValueList* list = FindKind(statement.get(), AE_NT_VALUELIST)->GetAsValueList();
        AENode* first = list->GetChild(0);
        // The list holds two elements, at 0 and 1, so 2 is the first position past the end.
        EXPECT_EQ("InvalidArgument", CaptureFailure([&] { list->ReplaceNode(2, NewLiteral("1")); }).m_keyOrText);
        EXPECT_EQ("InvalidArgument", CaptureFailure([&] { list->ReplaceNode(0, AEValueExprPtr()); }).m_keyOrText);
        EXPECT_EQ(first, list->GetChild(0));
        EXPECT_EQ(2u, list->GetChildCount());
        EXPECT_EQ(0u, list->FindNode(first, 0, 2));
        // The row count is not an element of the select list, and the result is then 2, equal to
        // the last argument. A caller must compare with that bound before using the result as an
        // index.
        EXPECT_EQ(2u, list->FindNode(count, 0, 2));

        // A node claiming a parent that does not hold it is a caller's fault.
        const AEValueExprPtr stray = NewLiteral("1");
        stray->SetParent(top);
        const auto before = KelvoTest::Snapshot(statement.get());
        // A TOP does have value slots, so this is not the InvalidOperation given for parents
        // without any. Neither its count nor its skip is the stray value, and the call ends in a
        // std::runtime_error.
        EXPECT_THROW(AETreeManipulator::ReplaceValueExpr(stray.Get(), NewLiteral("2")), std::runtime_error);
        EXPECT_EQ(before, KelvoTest::Snapshot(statement.get()));
    }
}
