/*
 * Checks that WriteEvent puts each record on a line of its own when four threads share one
 * registration handle and one session. Each thread also registers and unregisters the same
 * provider around its writes, so the set of registrations changes while records are being written.
 * The file is read back only after the threads are joined and the session has ended.
 */
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "Support/PlatformAbstraction/EventTrace/EventTrace.h"
#include "Support/PlatformAbstraction/EventTrace/EventTraceSession.h"
#include "Support/PlatformAbstraction/EventTrace/EventTraceTestSupport.h"

using namespace Kelvo::Support;

namespace
{
    // Records written from several threads, while providers register and unregister, stay
    // whole lines.
    TEST(EventTraceConcurrentTest, RecordsOfSeveralThreadsStayWhole)
    {
        KelvoTest::TempFolder folder;
        const std::string path = folder / "events.log";
        const EventProviderGuid provider = KelvoTest::MakeProviderGuid(100);
        EventRegistrationHandle handle = 0;
        ASSERT_EQ(0u, EventTrace::RegisterProvider(provider, handle));
        constexpr int THREADS = 4;
        constexpr int RECORDS = 200;
        // A long text makes a cut or mixed record show up in its last field.
        const std::string text(300, 'x');
        {
            EventTraceSession session(provider, 0, 0, path);
            std::vector<std::thread> threads;
            for (int t = 0; t < THREADS; ++t)
            {
                // The lambda borrows the locals by reference, so the threads must be joined before
                // those go out of scope.
                threads.emplace_back(
                    [&]()
                    {
                        EventDescriptor descriptor;
                        descriptor.m_level = 4;
                        const EventDataItem item{text.c_str(), static_cast<std::uint32_t>(text.size()), EVENT_DATA_UTF8_TEXT};
                        for (int i = 0; i < RECORDS; ++i)
                        {
                            EventRegistrationHandle other = 0;
                            EventTrace::RegisterProvider(provider, other);
                            EXPECT_EQ(0u, EventTrace::WriteEvent(handle, descriptor, &item, 1));
                            EventTrace::UnregisterProvider(other);
                        }
                    });
            }
            for (std::thread& thread : threads)
            {
                thread.join();
            }
        }
        EXPECT_EQ(0u, EventTrace::UnregisterProvider(handle));
        const std::vector<std::string> lines = KelvoTest::ReadLines(path);
        // 4 * 200 = 800 lines; a lost or split record changes the count.
        ASSERT_EQ(static_cast<std::size_t>(THREADS * RECORDS), lines.size());
        for (const std::string& line : lines)
        {
            const std::vector<std::string> fields = KelvoTest::SplitFields(line);
            // Seven fields head a record, so its single item is fields[7].
            ASSERT_EQ(8u, fields.size());
            ASSERT_EQ(text, fields[7]);
        }
    }
}
