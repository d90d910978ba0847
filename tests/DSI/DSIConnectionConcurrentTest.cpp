#include <atomic>
#include <cstdint>
#include <functional>
#include <set>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "ConnectionTestSupport.h"
#include "DSI/DSIConnProperties.h"
#include "DSI/DSIStmtProperties.h"
#include "Support/AttributeData.h"

using namespace Kelvo::DSI;
using namespace Kelvo::Support;

namespace
{
    class DSIConnectionConcurrentTest : public KelvoTest::ConnectionFixture
    {
    };

    // Statements read the conversion switches on their fetch threads while the application
    // changes connection properties on another thread.
    TEST_F(DSIConnectionConcurrentTest, SwitchesReadWhilePropertiesChange)
    {
        auto connection = MakeConnection();
        std::atomic<bool> done{false};
        std::atomic<std::uint64_t> reads{0};

        std::vector<std::thread> readers;
        for (int reader = 0; reader < 3; ++reader)
        {
            readers.emplace_back([&] {
                while (!done.load() || (reads.load() < 1000))
                {
                    (void)connection->KeepNumStringLeadingZero();
                    (void)connection->TruncateNumStringZero();
                    (void)connection->PadLeadingIntervalField();
                    (void)connection->KeepTimestampStringFractionZero();
                    (void)connection->KeepTimeStringFractionZero();
                    reads.fetch_add(1);
                }
            });
        }

        for (std::uint32_t round = 0; round < 2000; ++round)
        {
            connection->SetProperty(DSI_CONN_KEEP_NUMSTRING_LEADING_ZERO, AttributeData::MakeNewUInt32AttributeData(round & 1));
            connection->SetProperty(DSI_CONN_TRUNCATE_NUMSTRING_ZERO, AttributeData::MakeNewUInt32AttributeData(round & 1));
            // New ids change the shape of the store under the readers.
            connection->SetProperty(static_cast<std::int32_t>(1000 + round), AttributeData::MakeNewInt32AttributeData(1));
        }
        done.store(true);
        for (std::thread& thread : readers)
        {
            thread.join();
        }
        EXPECT_GE(reads.load(), 1000u);
        EXPECT_TRUE(connection->KeepNumStringLeadingZero()); // the last round was odd
    }

    /// Three readers run `in_read` (true when every value it read was one of those written)
    /// until the writer has run `in_write` for 3000 rounds and they have read 1000 times; the
    /// count of reads that saw a wrong value.
    std::uint64_t ReadWhileReplacing(const std::function<bool()>& in_read, const std::function<void(std::uint32_t)>& in_write)
    {
        std::atomic<bool> done{false};
        std::atomic<std::uint64_t> reads{0};
        std::atomic<std::uint64_t> wrongValues{0};
        std::vector<std::thread> readers;
        for (int reader = 0; reader < 3; ++reader)
        {
            readers.emplace_back([&] {
                while (!done.load() || (reads.load() < 1000))
                {
                    wrongValues.fetch_add(in_read() ? 0 : 1);
                    reads.fetch_add(1);
                }
            });
        }
        for (std::uint32_t round = 0; round < 3000; ++round)
        {
            in_write(round);
        }
        done.store(true);
        for (std::thread& thread : readers)
        {
            thread.join();
        }
        return wrongValues.load();
    }

    // Statements prepare on their own threads, reading connection properties and holding
    // what they read, while the application sets the same properties on another thread: a
    // value read stays whole for as long as the reader holds it, whatever replaces it.
    TEST_F(DSIConnectionConcurrentTest, ValuesReadStayWholeWhilePropertiesAreReplaced)
    {
        auto connection = MakeConnection();
        connection->SetProperty(DSI_CONN_MAX_IDENTIFIER_LEN, AttributeData::MakeNewUInt16AttributeData(100));
        connection->SetProperty(DSI_CONN_CURRENT_CATALOG, AttributeData::MakeNewWStringAttributeData(kelvo_wstring(u"catalog_0")));
        const kelvo_wstring catalogs[2] = {kelvo_wstring(u"catalog_0"), kelvo_wstring(u"catalog_1_with_a_longer_name")};

        const auto read = [&] {
            const auto length = connection->GetProperty(DSI_CONN_MAX_IDENTIFIER_LEN);
            const auto catalog = connection->GetProperty(DSI_CONN_CURRENT_CATALOG);
            bool whole = true;
            // Read twice, with the writer free to replace both in between.
            for (int pass = 0; pass < 2; ++pass)
            {
                const std::uint16_t value = length->GetUInt16Value();
                const kelvo_wstring& name = catalog->GetWStringValue();
                whole = whole && ((100 == value) || (101 == value)) && ((catalogs[0] == name) || (catalogs[1] == name));
                std::this_thread::yield();
            }
            return whole;
        };
        const auto write = [&](std::uint32_t in_round) {
            connection->SetProperty(DSI_CONN_MAX_IDENTIFIER_LEN, AttributeData::MakeNewUInt16AttributeData(static_cast<std::uint16_t>(100 + (in_round & 1))));
            connection->SetProperty(DSI_CONN_CURRENT_CATALOG, AttributeData::MakeNewWStringAttributeData(catalogs[in_round & 1]));
        };
        EXPECT_EQ(0u, ReadWhileReplacing(read, write));
        EXPECT_EQ(101, connection->GetProperty(DSI_CONN_MAX_IDENTIFIER_LEN)->GetUInt16Value());
        EXPECT_EQ(catalogs[1], connection->GetProperty(DSI_CONN_CURRENT_CATALOG)->GetWStringValue());
    }

    // A statement's workers (its memory waits, the server client's time-outs) read its
    // properties on their own threads while the application sets them on another: a value
    // read stays whole while the reader holds it, and new ids may reshape the store meanwhile.
    TEST_F(DSIConnectionConcurrentTest, StatementValuesReadStayWholeWhilePropertiesAreReplaced)
    {
        auto connection = MakeConnection();
        KelvoTest::TestStatement statement(connection.get(), true);
        statement.SetProperty(DSI_STMT_QUERY_TIMEOUT, AttributeData::MakeNewUIntNativeAttributeData(30));

        const auto read = [&] {
            const auto timeout = statement.GetProperty(DSI_STMT_QUERY_TIMEOUT);
            bool whole = true;
            for (int pass = 0; pass < 2; ++pass)
            {
                const std::uintptr_t seconds = timeout->GetUIntNativeValue();
                whole = whole && ((30 == seconds) || (31 == seconds));
                std::this_thread::yield();
            }
            return whole;
        };
        const auto write = [&](std::uint32_t in_round) {
            statement.SetProperty(DSI_STMT_QUERY_TIMEOUT, AttributeData::MakeNewUIntNativeAttributeData(30 + (in_round & 1)));
            statement.SetProperty(static_cast<std::int32_t>(5000 + in_round), AttributeData::MakeNewUInt32AttributeData(1));
        };
        EXPECT_EQ(0u, ReadWhileReplacing(read, write));
        EXPECT_EQ(31u, statement.GetProperty(DSI_STMT_QUERY_TIMEOUT)->GetUIntNativeValue());
    }

    // Statements of one connection may ask for the lazily made members at the same moment.
    TEST_F(DSIConnectionConcurrentTest, LazyMembersAreMadeOnce)
    {
        for (int attempt = 0; attempt < 20; ++attempt)
        {
            auto connection = MakeConnection();
            connection->SetConnectionSetting(u"LOCALE", u"de-DE");
            std::atomic<int> ready{0};
            std::vector<const void*> factories(4, nullptr);
            std::vector<const void*> cFactories(4, nullptr);
            std::vector<std::string> locales(4);
            std::vector<std::thread> threads;
            for (std::size_t index = 0; index < factories.size(); ++index)
            {
                threads.emplace_back([&, index] {
                    ready.fetch_add(1);
                    while (ready.load() < 4)
                    {
                        std::this_thread::yield();
                    }
                    factories[index] = connection->GetSqlToCBulkConverterFactory();
                    cFactories[index] = connection->GetSqlCTypeMetadataFactory();
                    locales[index] = connection->GetLocale();
                });
            }
            for (std::thread& thread : threads)
            {
                thread.join();
            }
            EXPECT_EQ(1u, std::set<const void*>(factories.begin(), factories.end()).size());
            EXPECT_NE(nullptr, factories[0]);
            EXPECT_EQ(1u, std::set<const void*>(cFactories.begin(), cFactories.end()).size());
            for (const std::string& locale : locales)
            {
                EXPECT_EQ("de-DE", locale);
            }
        }
    }
}
