#include "SQLEngine/AEProcessor/AETree/AENodeBlocks.h"

#include <cstring>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "SQLEngine/AEProcessor/AETree/Value/AELiteral.h"
#include "SQLEngine/Parser/PSParseTypes.h"
#include "Support/TypedDataWrapper/ValueTestHelpers.h"

namespace
{
    using namespace Kelvo::SQLEngine;

    // Nodes made on one thread are freed on another, also after their thread ended, while
    // the threads that free them make nodes of their own; every node stays usable until it
    // is freed, and the regions go when their last node does.
    TEST(AENodeBlocksConcurrentTest, NodesFreedOnOtherThreadsStayUsable)
    {
        constexpr std::size_t SIZE = 96;
        std::vector<void*> made;
        std::thread maker([&made] {
            for (int i = 0; i < 2000; ++i)
            {
                made.push_back(AENodeBlocks::Allocate(SIZE));
                std::memset(made.back(), i & 0xFF, SIZE);
            }
        });
        maker.join();
        std::thread freer([&made] {
            for (std::size_t i = 0; i < made.size(); ++i)
            {
                EXPECT_EQ(i & 0xFF, static_cast<unsigned char*>(made[i])[SIZE - 1]);
                AENodeBlocks::Free(made[i], SIZE);
                void* const own = AENodeBlocks::Allocate(SIZE);
                std::memset(own, 0, SIZE);
                AENodeBlocks::Free(own, SIZE);
            }
        });
        freer.join();

        // Threads hand their nodes to each other through one list: each frees what others
        // made while its own regions are cut from.
        Kelvo::Support::Testing::InstallTypedDataServices();
        std::mutex lock;
        std::vector<AEValueExprPtr> handed;
        std::vector<std::thread> threads;
        for (int t = 0; t < 4; ++t)
        {
            threads.emplace_back([&lock, &handed, t] {
                for (int round = 0; round < 300; ++round)
                {
                    std::vector<AEValueExprPtr> mine;
                    for (int i = 0; i < 20; ++i)
                    {
                        mine.emplace_back(new AELiteral(PS_LITERAL_USINT, std::string_view("7"), false, true));
                    }
                    std::vector<AEValueExprPtr> others;
                    {
                        std::lock_guard<std::mutex> guard(lock);
                        others.swap(handed);
                        handed = std::move(mine);
                    }
                    for (const AEValueExprPtr& value : others)
                    {
                        EXPECT_EQ(u"7", value->GetAsLiteral()->GetLiteralValue().GetAsPlatformWString()) << t;
                    }
                }
            });
        }
        for (std::thread& thread : threads)
        {
            thread.join();
        }
        handed.clear();
    }

    // A shared record cut by the allocator lives while any owner does, and its block (with
    // the counts) goes with the last weak one: here the owners are let go on other threads
    // than the one that made them, after it ended, the weak ones last.
    TEST(AENodeBlocksConcurrentTest, SharedRecordsCutLiveUntilTheirLastOwner)
    {
        struct Record
        {
            char m_bytes[40];
        };
        std::vector<std::shared_ptr<Record>> made;
        std::vector<std::weak_ptr<Record>> watched;
        std::thread maker([&made, &watched] {
            for (int i = 0; i < 2000; ++i)
            {
                made.push_back(std::allocate_shared<Record>(AENodeBlocks::Allocator<Record>()));
                std::memset(made.back()->m_bytes, i & 0xFF, sizeof(Record::m_bytes));
                watched.push_back(made.back());
            }
        });
        maker.join();
        std::thread freer([&made, &watched] {
            for (std::size_t i = 0; i < made.size(); ++i)
            {
                EXPECT_EQ(i & 0xFF, static_cast<unsigned char>(made[i]->m_bytes[sizeof(Record::m_bytes) - 1]));
                made[i].reset();
                EXPECT_TRUE(watched[i].expired());
                // A block of this thread's own, cut while the others' counts still live.
                auto own = std::allocate_shared<Record>(AENodeBlocks::Allocator<Record>());
                std::memset(own->m_bytes, 0, sizeof(Record::m_bytes));
            }
        });
        freer.join();
        std::thread([&watched] { watched.clear(); }).join();
    }
}
