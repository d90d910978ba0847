// The first-generation client under the driver's fetch thread: the thread fetches the next
// block into one buffer while the application thread splits the rows of the other.
#include "HiveClient/TolvaThriftHiveClient.h"

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "DriverCommon/TolvaSettings.h"
#include "DataEngine/TolvaFetchThread.h"
#include "HiveClient/TolvaHiveCxnPool.h"
#include "HiveClient/TolvaRowSetBuffer.h"
#include "HiveServer1TestServer/HiveServer1TestServer.h"
#include "Support/ErrorException.h"
#include "Support/SQLState.h"
#include "Support/PlatformAbstraction/Threading/CriticalSection.h"
#include "Support/RecordingLogger.h"
#include "Support/TypedDataWrapper/ValueTestHelpers.h"

using namespace KelvoTest;

TEST(TolvaThriftHiveClientConcurrentTest, TheFetchThreadFillsOneBufferWhileTheOtherIsParsed)
{
    Kelvo::Support::Testing::InstallTypedDataServices();
    HiveServer1TestServer server;
    HS1Scenario numbers;
    numbers.m_text = "select n, label from numbers";
    numbers.m_columns = {{"n", "int"}, {"label", "string"}};
    // Not a multiple of the block size of 7 set below: full blocks give 71 times 7, or 497 rows,
    // and a last block of 3. The two buffers change hands dozens of times, and the short block at
    // the end is covered as well.
    constexpr int ROWS = 500;
    for (int i = 0; i < ROWS; ++i)
    {
        numbers.m_rows.push_back({std::to_string(i), "row " + std::to_string(i)});
    }
    server.AddScenario(numbers);

    RecordingLogger logger{Kelvo::Support::LOG_WARNING};
    Kelvo::Support::CriticalSection locks[3];
    Kelvo::Tolva::TolvaSettings settings{&locks[0], &locks[1], &locks[2]};
    settings.m_host = "127.0.0.1";
    settings.m_port = server.Port();
    settings.m_serverType = 1;
    settings.m_maxNumIdleCxns = 5;
    settings.m_rowsFetchedPerBlock = 7;
    Kelvo::Tolva::TolvaHiveCxnPool pool(settings, &logger, nullptr);
    Kelvo::Tolva::TolvaThriftHiveClient client(&logger, settings, nullptr, pool);
    std::atomic<bool> cancel{false};
    auto context = client.CreateQueryExecutionContext(numbers.m_text, cancel, false, nullptr, nullptr, nullptr);
    // The statement has to be executed before the fetch thread starts, as the thread does nothing
    // but fetch on this context.
    client.Execute(*context);

    // Runs on across the buffers and is compared with the number inside each row, so a block that
    // is lost, repeated, out of order or overwritten while being read shows at the first wrong
    // row.
    int expected = 0;
    {
        // The thread works on plain pointers to the context and the client, so it lives in an
        // inner block and is gone before either of them, and before the total is checked.
        Kelvo::Tolva::TolvaFetchThread thread(context.get(), &client, &logger, settings);
        thread.Start();
        Kelvo::Tolva::TolvaRowSetBuffer* buffer = nullptr;
        // Gives false once the data has ended. The buffer is lent by the fetch thread; the test
        // neither creates nor frees it.
        while (thread.GetNextBuffer(buffer))
        {
            // The result code's step: the cursor moves onto the buffer handed over.
            context->m_rowCursor.m_rowSetBuffer = buffer;
            for (std::size_t row = 0; row < buffer->m_hs1Rows.size(); ++row)
            {
                // The row number counts within this buffer and not within the result. The cells
                // land in the context's cursor and are replaced by the next call, so they are
                // checked at once.
                client.ParseCurrentRow(*buffer, static_cast<std::int64_t>(row));
                const auto& cells = context->m_rowCursor.m_hs1Cells;
                // Leaves the test before cells[0] and cells[1] are read from a list that may be
                // too short.
                ASSERT_EQ(2u, cells.size());
                // A cell is a pointer with a length, so the text is built from both and not read
                // up to a NUL.
                EXPECT_EQ(std::to_string(expected), std::string(cells[0].m_text, cells[0].m_length));
                EXPECT_EQ("row " + std::to_string(expected), std::string(cells[1].m_text, cells[1].m_length));
                ++expected;
            }
        }
    }
    EXPECT_EQ(ROWS, expected);
}

// A fetch that waits on a server that never answers ends when the fetch thread goes: the
// interrupt breaks the wait, the statement is not run again on a new connection, later
// fetches of that context send nothing, and the broken connection is never lent again.
TEST(TolvaThriftHiveClientConcurrentTest, AnInterruptEndsAFetchTheServerNeverAnswers)
{
    Kelvo::Support::Testing::InstallTypedDataServices();
    HiveServer1TestServer server;
    HS1Scenario numbers;
    numbers.m_text = "select n from numbers";
    numbers.m_columns = {{"n", "int"}};
    numbers.m_rows = {{"1"}, {"2"}};
    server.AddScenario(numbers);
    // The 1 picks the first fetchN the server gets; later ones are answered normally, which the
    // last part of this test needs.
    server.AddFault({"fetchN", 1, HS1FaultKind::NoReply});

    RecordingLogger logger{Kelvo::Support::LOG_WARNING};
    Kelvo::Support::CriticalSection locks[3];
    Kelvo::Tolva::TolvaSettings settings{&locks[0], &locks[1], &locks[2]};
    settings.m_host = "127.0.0.1";
    settings.m_port = server.Port();
    settings.m_serverType = 1;
    settings.m_maxNumIdleCxns = 5;
    Kelvo::Tolva::TolvaHiveCxnPool pool(settings, &logger, nullptr);
    Kelvo::Tolva::TolvaThriftHiveClient client(&logger, settings, nullptr, pool);
    std::atomic<bool> cancel{false};
    auto context = client.CreateQueryExecutionContext(numbers.m_text, cancel, false, nullptr, nullptr, nullptr);
    client.Execute(*context);
    // Opening the connection and running the statement have already made calls, so the fetch is
    // recognised as the one call beyond this count.
    const std::size_t callsBeforeFetch = server.Calls().size();
    {
        // Leaving this block destroys the thread while its fetch still waits, and that destruction
        // is what has to interrupt the call. The wait for the call comes first; without it the
        // thread might end before it had sent anything.
        Kelvo::Tolva::TolvaFetchThread thread(context.get(), &client, &logger, settings);
        thread.Start();
        // The fetch is on the wire and waits for a reply that never comes.
        server.WaitForCalls(callsBeforeFetch + 1);
    }
    const std::vector<HS1CallRecord> calls = server.Calls();
    // One more call in total, so neither the statement nor the fetch was sent again. The copy
    // taken above also keeps the interrupted connection's number for the last check.
    ASSERT_EQ(callsBeforeFetch + 1, calls.size());
    EXPECT_EQ("fetchN", calls.back().m_method);

    std::unique_ptr<Kelvo::Tolva::TolvaRowSetBuffer> buffer =
        Kelvo::Tolva::TolvaRowSetBuffer::CreateRowSetBuffer(&logger, settings, false);
    // FetchNext answers false both at the end of the data and on a failure. ThrowOnFetchFailure
    // tells the two apart by what the buffer recorded, so a fetch on an interrupted context must
    // leave its failure even in a new buffer.
    EXPECT_FALSE(client.FetchNext(*buffer, *context));
    EXPECT_EQ(calls.size(), server.Calls().size());
    try
    {
        client.ThrowOnFetchFailure(*buffer);
        ADD_FAILURE() << "no error";
    }
    catch (const Kelvo::Support::ErrorException& e)
    {
        EXPECT_EQ(Kelvo::Support::DIAG_COMM_LINK_FAILURE, e.GetDiagState());
    }

    // The next statement runs on a new connection: the interrupted one was dropped.
    auto next = client.CreateQueryExecutionContext(numbers.m_text, cancel, false, nullptr, nullptr, nullptr);
    client.Execute(*next);
    EXPECT_TRUE(client.FetchNext(*buffer, *next));
    EXPECT_EQ(2u, buffer->m_hs1Rows.size());
    const std::vector<HS1CallRecord> after = server.Calls();
    int executes = 0;
    for (const HS1CallRecord& call : after)
    {
        // The text is compared too, so a statement sent for the connection itself would not be
        // counted. The test on the method runs first and keeps at(0) from throwing on calls
        // without arguments.
        executes += ("execute" == call.m_method) && (numbers.m_text == call.m_arguments.at(0)) ? 1 : 0;
    }
    EXPECT_EQ(2, executes);
    EXPECT_NE(calls.back().m_connection, after.back().m_connection);
}

// SQLCancel from another thread while a statement or a fetch waits on a server that never
// answers: the wait ends with HY008, nothing is sent again, and the connection whose reply
// was abandoned is not lent again.
TEST(TolvaThriftHiveClientConcurrentTest, ACancelEndsAWaitOnTheServerAndNothingIsSentAgain)
{
    Kelvo::Support::Testing::InstallTypedDataServices();
    HiveServer1TestServer server;
    HS1Scenario letters;
    letters.m_text = "select a, n from letters";
    letters.m_columns = {{"a", "string"}, {"n", "int"}};
    letters.m_rows = {{"x", "1"}, {"y", "2"}};
    server.AddScenario(letters);
    // Each fault strikes the first call of its method, counted over the server's life. The execute
    // pass uses up this one, so in the later fetch pass the statement is answered and the fetch is
    // the call left hanging. Swapping the passes would break that.
    server.AddFault({"execute", 1, HS1FaultKind::NoReply});
    server.AddFault({"fetchN", 1, HS1FaultKind::NoReply});
    const auto count = [&](const char* in_method) {
        std::size_t calls = 0;
        for (const HS1CallRecord& call : server.Calls())
        {
            calls += (in_method == call.m_method) ? 1 : 0;
        }
        return calls;
    };

    RecordingLogger logger{Kelvo::Support::LOG_WARNING};
    Kelvo::Support::CriticalSection locks[3];
    Kelvo::Tolva::TolvaSettings settings{&locks[0], &locks[1], &locks[2]};
    settings.m_host = "127.0.0.1";
    settings.m_port = server.Port();
    settings.m_serverType = 1;
    settings.m_maxNumIdleCxns = 5;
    // Reconnecting is allowed here, so a SELECT could be repeated after a lost connection; it has
    // to be the cancel that prevents it.
    settings.m_isAutoReconnect = true;
    settings.m_rowsFetchedPerBlock = 10;
    Kelvo::Tolva::TolvaHiveCxnPool pool(settings, &logger, nullptr);
    std::atomic<bool> cancel{false};
    for (const bool isFetch : {false, true})
    {
        SCOPED_TRACE(isFetch ? "fetchN" : "execute");
        // The same flag is handed to every context in this test, so the previous pass's cancel
        // must be cleared before anything new is executed.
        cancel = false;
        Kelvo::Tolva::TolvaThriftHiveClient client(&logger, settings, nullptr, pool);
        auto context = client.CreateQueryExecutionContext(letters.m_text, cancel, false, nullptr, nullptr, nullptr);
        std::unique_ptr<Kelvo::Tolva::TolvaRowSetBuffer> buffer =
            Kelvo::Tolva::TolvaRowSetBuffer::CreateRowSetBuffer(nullptr, settings, false);
        context->m_rowCursor.m_rowSetBuffer = buffer.get();
        if (isFetch)
        {
            client.Execute(*context);
        }
        // Taken after the fetch pass has run its statement, so what is added later comes from the
        // waiting call alone.
        const std::size_t executes = count("execute");
        const std::size_t before = server.Calls().size();
        // Written by the waiting thread and read here after the join, which orders the two
        // accesses without a lock.
        std::string key;
        std::string state;
        std::thread waiter([&] {
            try
            {
                if (isFetch)
                {
                    client.FetchNext(*buffer, *context);
                    // FetchNext reports the broken wait by returning false; the error, with its
                    // key and state, is raised by this call.
                    client.ThrowOnFetchFailure(*buffer, *context);
                }
                else
                {
                    client.Execute(*context);
                }
            }
            catch (const Kelvo::Support::ErrorException& e)
            {
                key = e.GetLocalizableDiagnostic().GetMessageKey().GetAsUTF8();
                state = Kelvo::Support::SQLState(e.GetDiagState()).GetCString();
            }
        });
        // The call reached the server, which does not answer it.
        server.WaitForCalls(before + 1);
        // The flag goes up before the interrupt, so the woken thread cannot find it still false
        // and take the broken wait for a lost link.
        cancel = true;
        client.InterruptExecute(*context);
        waiter.join();
        EXPECT_EQ("TolvaQueryCancelled", key);
        EXPECT_EQ("HY008", state);
        // The execute pass adds the one unanswered statement, the fetch pass none. fetchN stands
        // at 0 after the first pass and at 1 after the second, so the fetch was not repeated
        // either.
        EXPECT_EQ(executes + (isFetch ? 0u : 1u), count("execute"));
        EXPECT_EQ(isFetch ? 1u : 0u, count("fetchN"));
    }
    cancel = false;
    Kelvo::Tolva::TolvaThriftHiveClient client(&logger, settings, nullptr, pool);
    auto context = client.CreateQueryExecutionContext(letters.m_text, cancel, false, nullptr, nullptr, nullptr);
    // The execute pass gave up connection 1 and the fetch pass connection 2, so this statement has
    // to open connection 3. Lending an old one would risk reading the late reply to a cancelled
    // call.
    client.Execute(*context);
    std::unique_ptr<Kelvo::Tolva::TolvaRowSetBuffer> buffer =
        Kelvo::Tolva::TolvaRowSetBuffer::CreateRowSetBuffer(nullptr, settings, false);
    context->m_rowCursor.m_rowSetBuffer = buffer.get();
    EXPECT_TRUE(client.FetchNext(*buffer, *context));
    EXPECT_EQ(2u, buffer->m_hs1Rows.size());
    // Every connection after the two abandoned ones is a new one.
    EXPECT_EQ(3, server.Calls().back().m_connection);
}
