/*
 * Tests what a statement holds on to and when it lets go: parameter datums found by number, owned
 * nodes, retained value expressions and the scope registry. Identity is checked by comparing
 * pointers, lifetime by reference counts, a weak pointer to the registry and a node that reports
 * its own destruction. Copying, resetting and destroying a statement are covered separately,
 * because they treat the attachments differently.
 */
#include <cstdint>
#include <memory>

#include <gtest/gtest.h>

#include "SQLEngine/AEProcessor/AEBuilder/AEQueryScope.h"
#include "SQLEngine/AEProcessor/AETree/AEStatement.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AEDummyTable.h"
#include "SQLEngine/AEProcessor/AETree/Value/AELiteral.h"
#include "SQLEngine/AEProcessor/AETree/Value/AEParameter.h"
#include "SQLEngine/Common/ETParameterData.h"
#include "SQLEngine/Common/SEInvalidArgumentException.h"
#include "SQLEngine/DSIExt/DSIExtTestSupport.h"

namespace
{
    using namespace Kelvo::SQLEngine;
    using Kelvo::Support::SharedPtr;

    // A datum is made on the first request for its number, and later requests for that number get
    // the same object.
    TEST(AEStatementParameterData, OneDatumPerNumberSharedByEveryRequest)
    {
        KelvoTest::TestAEStatement statement;
        const SharedPtr<ETParameterData> first = statement.GetOrCreateParameterData(2);
        const SharedPtr<ETParameterData> again = statement.GetOrCreateParameterData(2);
        const SharedPtr<ETParameterData> other = statement.GetOrCreateParameterData(1);
        EXPECT_EQ(first.Get(), again.Get());
        EXPECT_NE(first.Get(), other.Get());
        // NULL and not the default until the executor pours in a value.
        EXPECT_TRUE(first->IsNull());
        EXPECT_FALSE(first->UseDefaultValue());

        // The entries are ordered by number and not by request. Number 2 was asked for first, yet
        // begin() is expected to be number 1 and rbegin() number 2.
        const auto& byNumber = statement.GetParameterData();
        // The size is asserted first because begin() and rbegin() must not be dereferenced on an
        // empty map.
        ASSERT_EQ(2U, byNumber.size());
        EXPECT_EQ(other.Get(), byNumber.begin()->second.Get());
        EXPECT_EQ(first.Get(), byNumber.rbegin()->second.Get());

        // A value poured into the statement's datum is what every holder reads.
        const std::int32_t seven = 7;
        // Written through one pointer and read back through a new request, which shows that both
        // reach the same datum.
        first->SetData(&seven, sizeof(seven));
        EXPECT_FALSE(statement.GetOrCreateParameterData(2)->IsNull());
    }

    // Parameter number 0 and the number reserved for default values have no datum.
    TEST(AEStatementParameterData, NumbersWithoutADatumAreRefused)
    {
        KelvoTest::TestAEStatement statement;
        for (const std::uint16_t number : {std::uint16_t{0}, AE_DEFAULT_VALUE_PARAMETER_NUMBER})
        {
            SCOPED_TRACE(number);
            EXPECT_THROW(statement.GetOrCreateParameterData(number), SEInvalidArgumentException);
        }
        // A refused request must leave no entry behind, so the number has to be checked before
        // anything is inserted.
        EXPECT_TRUE(statement.GetParameterData().empty());
    }

    TEST(AEStatementParameterData, CopyStartsWithoutTheSourcesDatums)
    {
        KelvoTest::TestAEStatement statement;
        const SharedPtr<ETParameterData> original = statement.GetOrCreateParameterData(1);
        // Clone returns a raw pointer that the caller owns. The reference taken from it below is
        // valid only while copyNode lives.
        const std::unique_ptr<AENode> copyNode(statement.Clone());
        AEStatement& copy = *copyNode->GetAsStatement();
        EXPECT_TRUE(copy.GetParameterData().empty());
        // The copy's tree gets datums of its own: listeners of one tree never sit on another's.
        EXPECT_NE(original.Get(), copy.GetOrCreateParameterData(1).Get());
        // Making a datum in the copy must not replace the one in the source.
        EXPECT_EQ(original.Get(), statement.GetOrCreateParameterData(1).Get());
    }

    TEST(AEStatementParameterData, AResetDropsTheDatumsAndTheNextRequestMakesANewOne)
    {
        KelvoTest::TestAEStatement statement;
        // Holding this pointer across the reset keeps the old datum alive. Its address therefore
        // cannot be reused for the new one, and comparing the two pointers is conclusive.
        const SharedPtr<ETParameterData> before = statement.GetOrCreateParameterData(1);
        const std::int32_t seven = 7;
        before->SetData(&seven, sizeof(seven));
        statement.ResetForExecution();
        EXPECT_TRUE(statement.GetParameterData().empty());
        const SharedPtr<ETParameterData> after = statement.GetOrCreateParameterData(1);
        EXPECT_NE(before.Get(), after.Get());
        // The 7 stored before the reset does not carry over.
        EXPECT_TRUE(after->IsNull());
    }

    /// An owned node that records, when it goes, whether the statement's scope registry was
    /// still held.
    class RegistryWatchingNode : public AEDummyTable
    {
    public:
        // The registry is watched through a weak pointer, so the node itself does not keep it
        // alive. The int is held by reference and must outlive the node.
        RegistryWatchingNode(std::weak_ptr<AEQueryScopeRegistry> in_registry, int& out_registryHeldAtTeardown)
            : m_registry(std::move(in_registry)), m_registryHeldAtTeardown(out_registryHeldAtTeardown)
        {
        }

        ~RegistryWatchingNode() override
        {
            // Writes 1 if the registry still exists and 0 if it has gone. The tests start the int
            // at -1, which therefore means that no node was destroyed.
            m_registryHeldAtTeardown = m_registry.expired() ? 0 : 1;
        }

    private:
        std::weak_ptr<AEQueryScopeRegistry> m_registry;
        int& m_registryHeldAtTeardown;
    };

    // A statement lets go of what was attached to it, whatever was attached: the owned nodes
    // and retained expressions before its scope registry, the parameter datums with it.
    TEST(AEStatementAttachments, TeardownLetsGoOfEachAttachmentTheRegistryAfterTheOwnedNodes)
    {
        // Which attachments the statement gets besides the registry, which is retained in all
        // cases.
        struct Case
        {
            bool m_ownsNode;
            bool m_retainsExpr;
            bool m_hasDatum;
        };
        // No attachment, each kind alone, then all three together.
        for (const Case& c : {Case{false, false, false}, Case{true, false, false}, Case{false, true, false},
                              Case{false, false, true}, Case{true, true, true}})
        {
            SCOPED_TRACE(testing::Message() << c.m_ownsNode << c.m_retainsExpr << c.m_hasDatum);
            auto registry = std::make_shared<AEQueryScopeRegistry>();
            // Taken before the registry is moved into the statement. It adds no strong reference,
            // so it expires as soon as the statement lets go.
            const std::weak_ptr<AEQueryScopeRegistry> watch = registry;
            const SharedPtr<AEValueExpr> expr(new AELiteral(PS_LITERAL_USINT, std::string_view("1"), false, true));
            SharedPtr<ETParameterData> datum;
            int registryHeld = -1;
            {
                // The statement lives in this inner block, while the weak pointer, the expression,
                // the datum and the int stay outside so they can be examined after its teardown.
                KelvoTest::TestAEStatement statement;
                statement.RetainScopeRegistry(std::move(registry));
                if (c.m_ownsNode)
                {
                    statement.AddOwnedNode(std::make_unique<RegistryWatchingNode>(watch, registryHeld));
                }
                if (c.m_retainsExpr)
                {
                    statement.RetainValueExpr(expr);
                    // One reference is the test's own and the other is the statement's.
                    EXPECT_EQ(2U, expr->GetRefCount());
                }
                if (c.m_hasDatum)
                {
                    datum = statement.GetOrCreateParameterData(1);
                    EXPECT_EQ(2U, datum->GetRefCount());
                }
                EXPECT_FALSE(watch.expired());
            }
            EXPECT_TRUE(watch.expired());
            // 1 shows that the node went while the registry was still held; 0 would mean the
            // registry went first. Without a node the int keeps its -1.
            EXPECT_EQ(c.m_ownsNode ? 1 : -1, registryHeld);
            EXPECT_EQ(1U, expr->GetRefCount());
            if (c.m_hasDatum)
            {
                EXPECT_EQ(1U, datum->GetRefCount());
            }
        }
    }

    // The statement is still alive at both checks, so the 1 comes from the reset and not from
    // teardown.
    TEST(AEStatementAttachments, AResetKeepsTheRegistryAndDropsTheOwnedNodes)
    {
        auto registry = std::make_shared<AEQueryScopeRegistry>();
        const std::weak_ptr<AEQueryScopeRegistry> watch = registry;
        // Declared before the statement, so it still exists if a node is destroyed only along with
        // the statement.
        int registryHeld = -1;
        KelvoTest::TestAEStatement statement;
        statement.RetainScopeRegistry(std::move(registry));
        statement.AddOwnedNode(std::make_unique<RegistryWatchingNode>(watch, registryHeld));
        statement.ResetForExecution();
        EXPECT_EQ(1, registryHeld);
        EXPECT_FALSE(watch.expired());
    }
}
