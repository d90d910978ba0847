/*
 * Pins down the life of a statement's memory context on one thread: creation hands out the same
 * counted object while references remain, the last release ends it along with its usage record,
 * and a later creation starts afresh. The wait timeout is derived from the statement's query
 * timeout property, so the cases set the property and then read the context.
 */
#include <cstdint>
#include <limits>
#include <memory>
#include <stdexcept>

#include <gtest/gtest.h>

#include "ConnectionTestSupport.h"
#include "DSI/DSIStmtProperties.h"
#include "DSI/IStatement.h"
#include "DSI/MemoryManager.h"
#include "DSI/StatementMemoryContext.h"
#include "Support/AttributeData.h"

using namespace Kelvo::DSI;
using namespace Kelvo::Support;

namespace
{
    class StatementMemoryContextTest : public KelvoTest::ConnectionFixture
    {
    protected:
        std::unique_ptr<KelvoTest::TestConnection> m_connection = MakeConnection();
        std::unique_ptr<IStatement> m_statement = m_connection->CreateStatement();
    };

    TEST_F(StatementMemoryContextTest, OneContextPerStatement)
    {
        SharedPtr<StatementMemoryContext> first = StatementMemoryContext::Create(m_statement.get());
        SharedPtr<StatementMemoryContext> second = StatementMemoryContext::Create(m_statement.get());
        EXPECT_EQ(first.Get(), second.Get());
        EXPECT_EQ(2u, first->GetRefCount());
        // The query ID is the context's own address, so two contexts alive together have different
        // IDs.
        EXPECT_EQ(first.Get(), first->GetQueryID());
        EXPECT_EQ(m_statement.get(), &first->GetStatement());

        std::unique_ptr<IStatement> other = m_connection->CreateStatement();
        SharedPtr<StatementMemoryContext> third = StatementMemoryContext::Create(other.get());
        EXPECT_NE(first.Get(), third.Get());
        EXPECT_NE(first->GetQueryID(), third->GetQueryID());

        // Creation without a statement throws instead of returning an empty pointer.
        EXPECT_THROW(StatementMemoryContext::Create(nullptr), std::runtime_error);
    }

    TEST_F(StatementMemoryContextTest, TheLastReleaseEndsTheContext)
    {
        SharedPtr<StatementMemoryContext> context = StatementMemoryContext::Create(m_statement.get());
        context->SetCanceled(true);
        EXPECT_TRUE(context->GetCancelFlag().load());

        // The query's usage record goes with the context.
        MemoryManager& manager = MemoryManager::GetInstance();
        MemoryToken token = manager.GetUniqueMemoryToken();
        ASSERT_EQ(1u, manager.AllocateBlocks(context.Get(), token, 1, 4096, false));
        manager.ReleaseMemoryToken(token);
        // Taken while the context lives, because the lookup after the release still needs the key.
        const void* const queryID = context->GetQueryID();
        // Both start at 1, so the 0 expected for usage must have been written by the call.
        std::uint64_t usage = 1;
        std::uint32_t timeout = 1;
        ASSERT_TRUE(manager.GetQueryStatus(queryID, usage, timeout));
        EXPECT_EQ(0u, usage);

        // context holds the only reference, so this takes the count to zero.
        context.Reset();
        EXPECT_FALSE(manager.GetQueryStatus(queryID, usage, timeout));

        // A new context, not the cancelled one.
        SharedPtr<StatementMemoryContext> fresh = StatementMemoryContext::Create(m_statement.get());
        EXPECT_FALSE(fresh->GetCancelFlag().load());
        EXPECT_EQ(1u, fresh->GetRefCount());
    }

    TEST_F(StatementMemoryContextTest, WaitTimeoutIsTheQueryTimeoutInMilliseconds)
    {
        SharedPtr<StatementMemoryContext> context = StatementMemoryContext::Create(m_statement.get());
        EXPECT_EQ(0u, context->GetWaitTimeout());

        // The change of unit can overflow: 4294967 s give 4294967000 ms, which fits below
        // 4294967295, while 4294968 s give 4294968000, which would wrap to 704 ms. The final 0
        // follows the largest value, so it also shows that the limit goes away again.
        const struct
        {
            std::uint64_t m_seconds;
            std::uint32_t m_milliseconds;
        } cases[] = {
            {30, 30000},
            {1, 1000},
            {4294967, 4294967000u},
            // Beyond 32 bits of milliseconds: the largest wait, not a wrapped short one.
            {4294968, std::numeric_limits<std::uint32_t>::max()},
            {std::numeric_limits<std::uintptr_t>::max(), std::numeric_limits<std::uint32_t>::max()},
            {0, 0},
        };
        for (const auto& c : cases)
        {
            // Read at each call: a changed timeout counts at once.
            m_statement->SetProperty(DSI_STMT_QUERY_TIMEOUT,
                                     AttributeData::MakeNewUIntNativeAttributeData(static_cast<std::uintptr_t>(c.m_seconds)));
            EXPECT_EQ(c.m_milliseconds, context->GetWaitTimeout()) << c.m_seconds;
        }
    }
}
