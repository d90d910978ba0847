/*
 * Checks the base class for values with a single operand through a small subclass defined here.
 * One test follows what is forwarded to the operand, what the node keeps for itself and what a
 * clone copies. The other walks the operand slot through its states of filled, emptied, refilled
 * and replaced, so its steps depend on the order they stand in.
 */
#include <memory>

#include <gtest/gtest.h>

#include "DSI/ConnectionTestSupport.h"
#include "SQLEngine/AEProcessor/AETree/AENodeVisitor.h"
#include "SQLEngine/AEProcessor/AETree/Value/AELiteral.h"
#include "SQLEngine/AEProcessor/AETree/Value/AEUnaryValueExpr.h"
#include "SQLEngine/Parser/PSParseTypes.h"
#include "Support/TypedDataWrapper/SqlTypeMetadata.h"
#include "Support/TypedDataWrapper/ValueTestHelpers.h"

namespace
{
    using namespace Kelvo::SQLEngine;
    using Kelvo::Support::kelvo_wstring;
    using KelvoTest::CaptureFailure;

    /// A one-operand value as an alias is one.
    class Alias : public AEUnaryValueExpr
    {
    public:
        // The body is empty, so the refusal of a null operand that OperandSlotRules expects comes
        // from the base constructor.
        explicit Alias(AEValueExprPtr in_operand) : AEUnaryValueExpr(std::move(in_operand))
        {
        }

        void AcceptVisitor(AENodeVisitor& in_visitor) override
        {
            in_visitor.DefaultVisit(this);
        }

        // The implicit copy constructor does the work by way of the base's; the test below expects
        // it to copy the operand too and to link the new operand to the new node. The caller owns
        // the result.
        AENode* Clone() const override
        {
            return new Alias(*this);
        }

        // Reports the kind of a rename although the class is not an AERename. The first test uses
        // this to show that GetAsRename still refuses it.
        AE_NODE_KIND_IS(AE_NT_VX_RENAME)

        kelvo_wstring GetLogString() const override
        {
            return kelvo_wstring(AEGetNodeLogText(AE_NT_VX_RENAME));
        }
    };

    class AEUnaryValueExprTest : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            Kelvo::Support::Testing::InstallTypedDataServices();
        }
    };

    TEST_F(AEUnaryValueExprTest, ForwardsTypeAndAttributesKeepsItsNames)
    {
        AEValueExprPtr operand(new AELiteral(PS_LITERAL_USINT, kelvo_wstring(u"1"), false, true));
        operand->GetColumnMetadata()->m_nullable = 1;
        operand->SetName(kelvo_wstring(u"inner"));
        const Kelvo::Support::SharedPtr<Alias> alias(new Alias(operand));
        EXPECT_TRUE(alias->IsUnaryValueExpr());
        EXPECT_EQ(alias.Get(), alias->GetAsUnaryValueExpr());
        // The first parameter of the failure names the call that was refused, here and in the
        // checks of the slot rules.
        EXPECT_EQ("GetAsRename", CaptureFailure([&] { alias->GetAsRename(); }).m_parameters.at(0));
        EXPECT_EQ(1, alias->IsNullable());
        EXPECT_EQ(operand->GetMetadata(), alias->GetMetadata());
        EXPECT_EQ(0, alias->GetCollatingCoercibility());
        // The operand is already called "inner", but a name is not forwarded: the alias stays
        // unnamed until its own SetName.
        EXPECT_TRUE(alias->IsUnnamed());
        alias->SetName(kelvo_wstring(u"outer"));
        EXPECT_EQ(kelvo_wstring(u"outer"), alias->GetName());
        EXPECT_EQ(kelvo_wstring(u"inner"), operand->GetName());
        EXPECT_EQ(alias.Get(), operand->GetParent());

        std::vector<AENode*> dependencies;
        alias->GetDependencies(dependencies);
        EXPECT_EQ(std::vector<AENode*>{operand.Get()}, dependencies);

        const Kelvo::Support::SharedPtr<AEValueExpr> copy(static_cast<AEValueExpr*>(alias->Clone()));
        // A clone is deep: it has an operand of its own, whose parent is the clone and not the
        // original.
        EXPECT_NE(operand.Get(), copy->GetChild(0));
        EXPECT_EQ(copy.Get(), copy->GetChild(0)->GetParent());
        EXPECT_TRUE(copy->IsEquivalent(alias.Get()));
    }

    TEST_F(AEUnaryValueExprTest, OperandSlotRules)
    {
        AEValueExprPtr operand(new AELiteral(PS_LITERAL_USINT, kelvo_wstring(u"1"), false, true));
        EXPECT_EQ("InvalidArgument", CaptureFailure([] { Alias alias{AEValueExprPtr()}; }).m_keyOrText);
        const Kelvo::Support::SharedPtr<Alias> alias(new Alias(operand));
        // A filled slot refuses even the operand it already holds; it has to be emptied with
        // TakeOperand or exchanged with ReplaceOperand.
        EXPECT_EQ("SetOperand", CaptureFailure([&] { alias->SetOperand(operand); }).m_parameters.at(0));
        EXPECT_EQ(operand, alias->TakeOperand());
        EXPECT_EQ("TakeOperand", CaptureFailure([&] { alias->TakeOperand(); }).m_parameters.at(0));
        // With the slot empty there is nothing to forward to, and each call has to fail under its
        // own name.
        for (const char* operation : {"GetMetadata", "IsNullable"})
        {
            const KelvoTest::Failure failure = CaptureFailure([&] {
                if (std::string("GetMetadata") == operation)
                {
                    alias->GetMetadata();
                }
                else
                {
                    alias->IsNullable();
                }
            });
            EXPECT_EQ(operation, failure.m_parameters.at(0));
        }
        // Null is refused while the slot is empty as well, so SetOperand cannot be used to clear
        // it.
        EXPECT_EQ("InvalidArgument", CaptureFailure([&] { alias->SetOperand(AEValueExprPtr()); }).m_keyOrText);
        alias->SetOperand(operand);
        AEValueExprPtr other(new AELiteral(PS_LITERAL_USINT, kelvo_wstring(u"2"), false, true));
        // The old operand is handed back and the new one takes its place in one step, without an
        // empty slot in between for the caller to handle.
        EXPECT_EQ(operand, alias->ReplaceOperand(other));
        EXPECT_EQ(other.Get(), alias->GetChild(0));
        EXPECT_EQ("InvalidArgument", CaptureFailure([&] { alias->GetChild(1); }).m_keyOrText);
    }
}
