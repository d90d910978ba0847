// Fetching row sets from the service test server: direct results and paging, the start-row
// offsets, resuming after a lost reply (FETCH_PRIOR, FETCH_FIRST, HY106 learnt, the retry
// limit), re-execution during the first fetch, failures kept in the buffer; the reconnect
// itself, re-execution after it, and the catalog fetch loops.
#include "HiveClient/TolvaTCLIServiceClient.h"

#include <atomic>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "HiveClient/TolvaRowSetBuffer.h"
#include "HiveClient/TolvaSessionTestSupport.h"
#include "shared-thriftextension/HttpTestSupport.h"
#include "Support/TypedDataWrapper/ValueTestHelpers.h"

using namespace KelvoTest;
using Kelvo::Tolva::TolvaHS2AutoQueryExecutionContext;
using Kelvo::Tolva::TolvaRowSetBuffer;
using Kelvo::Tolva::TolvaTCLIServiceClient;

namespace
{
    /// An INT column "id" holding 0 to in_count - 1 and a STRING column.
    ServiceScenario FetchNumbered(const std::string& in_pattern, int in_count)
    {
        ServiceScenario scenario;
        scenario.m_pattern = in_pattern;
        scenario.m_columns = {{"id", tcli::TTypeId::INT_TYPE}, {"name", tcli::TTypeId::STRING_TYPE}};
        for (int i = 0; i < in_count; ++i)
        {
            // Row 3 is "3" and "n3". Since the ids run without gaps, a list of ids shows at once
            // whether a fetch lost a row, delivered one twice or changed the order.
            scenario.m_rows.push_back({std::to_string(i), "n" + std::to_string(i)});
        }
        return scenario;
    }

    // Adds a client, its listeners and a cancel flag to the session fixture, and helpers that
    // drive a statement through it. The tests look at both ends: the rows the client delivers and
    // the requests the server recorded.
    struct FetchFixture : public SessionFixture
    {
        explicit FetchFixture(ServiceServerOptions in_options = ServiceServerOptions()) : SessionFixture(std::move(in_options))
        {
            Kelvo::Support::Testing::InstallTypedDataServices();
            // Ten rows a page makes the 25-row scenario three pages of 10, 10 and 5 rows, which
            // the expected offsets and request counts in the tests build on.
            m_settings.m_rowsFetchedPerBlock = 10;
            m_settings.m_isDirectResultsEnabledForSession = false;
            // Resuming after a lost connection is the normal case here. Tests that want the loss
            // itself to surface turn this off before they use the client.
            m_settings.m_isAutoReconnect = true;
        }

        // The client is made at the first use and kept from then on, so a test can change settings
        // and add scenarios or faults before anything is built. A session the test has started
        // already is used as it is.
        TolvaTCLIServiceClient& Client()
        {
            if (!m_client)
            {
                if (!m_session)
                {
                    Start();
                }
                m_client = std::make_unique<TolvaTCLIServiceClient>(&m_logger, m_settings, nullptr, nullptr, *m_pool,
                                                                    *m_session, m_listeners);
            }
            return *m_client;
        }

        /// An executed context of the statement.
        std::unique_ptr<TolvaHS2AutoQueryExecutionContext> Executed(const std::string& in_text)
        {
            auto context = Client().CreateQueryExecutionContext(in_text, m_cancel, false, nullptr, nullptr, nullptr);
            // Ownership moves from the base pointer to one of the derived type, which gives the
            // tests access to members such as the fetch request and the row offset. The cast is
            // not checked at run time; it relies on the client creating contexts of this type.
            std::unique_ptr<TolvaHS2AutoQueryExecutionContext> result(
                static_cast<TolvaHS2AutoQueryExecutionContext*>(context.release()));
            // Runs after the new pointer has taken over, so a statement that throws still frees
            // its context.
            Client().Execute(*result);
            return result;
        }

        /// The ids of the page the application receives (rows to skip left out).
        static std::vector<int> PageIds(const TolvaRowSetBuffer& in_buffer)
        {
            // Columnar pages with an INT first column only. The range runs from the rows to skip
            // up to the page's row count: with 10 to skip and 15 rows it gives rows 10 to 14. The
            // iterators are not checked, so neither number may exceed the values held, and the
            // skip may not exceed the count.
            const auto& values = in_buffer.m_fetchResultsResp.results.columns.at(0).i32Val.values;
            return std::vector<int>(values.begin() + in_buffer.m_rowsToSkip, values.begin() + in_buffer.m_rowSetRowCount);
        }

        /// Every id FetchNext delivers until it reports no rows.
        std::vector<int> FetchAll(TolvaHS2AutoQueryExecutionContext& io_context, TolvaRowSetBuffer& io_buffer)
        {
            std::vector<int> ids;
            // The limit of 100 pages keeps a client that would deliver pages without end from
            // hanging the test; the ids then simply do not match. A failed fetch ends the loop
            // just like the end of the rows, so it shows as ids that are absent.
            for (int pages = 0; (pages < 100) && Client().FetchNext(io_buffer, io_context); ++pages)
            {
                const std::vector<int> page = PageIds(io_buffer);
                // The ids are copied out before the next fetch, which fills the same buffer again.
                ids.insert(ids.end(), page.begin(), page.end());
            }
            return ids;
        }

        std::vector<tcli::TFetchResultsReq> Fetches() const
        {
            // Read from the server's record and not from the client, so the tests see what was
            // really sent, including requests whose reply was lost on purpose.
            std::vector<tcli::TFetchResultsReq> fetches;
            for (const ServiceRequestRecord& record : m_server.Requests("FetchResults"))
            {
                fetches.push_back(record.As<tcli::TFetchResultsReq>());
            }
            return fetches;
        }

        std::vector<int> Orientations() const
        {
            // As plain integers, so that a whole sequence can be compared with a list of the
            // constants below.
            std::vector<int> orientations;
            for (const tcli::TFetchResultsReq& fetch : Fetches())
            {
                orientations.push_back(fetch.orientation);
            }
            return orientations;
        }

        ~FetchFixture()
        {
            // The client was built from the pool, the session and the listeners, so it is
            // destroyed while they still exist.
            m_client.reset();
        }

        std::vector<Kelvo::Tolva::TolvaSSPropertyManager*> m_listeners;
        // Handed to each context that Executed creates. Setting it therefore cancels the
        // statements of the whole fixture, not a single one.
        std::atomic<bool> m_cancel{false};
        std::unique_ptr<TolvaTCLIServiceClient> m_client;
    };

    bool FetchLogged(const RecordingLogger& in_logger, const std::string& in_text)
    {
        for (const RecordingLogger::Entry& entry : in_logger.Entries())
        {
            // A part of the message is enough, and the level of the entry is not looked at.
            if (std::string::npos != entry.m_message.find(in_text))
            {
                return true;
            }
        }
        return false;
    }

    std::vector<int> FetchRange(int in_from, int in_to)
    {
        // The upper bound is left out: from 10 to 15 gives 10, 11, 12, 13 and 14. Adjoining ranges
        // such as 0 to 10 and 10 to 15 thus join without a repeated id, and a range that ends
        // where it starts is empty.
        std::vector<int> ids;
        for (int i = in_from; i < in_to; ++i)
        {
            ids.push_back(i);
        }
        return ids;
    }

    std::unique_ptr<TolvaRowSetBuffer> FetchBuffer(const Kelvo::Tolva::TolvaSettings& in_settings)
    {
        return TolvaRowSetBuffer::CreateRowSetBuffer(nullptr, in_settings, true);
    }

    // Kept as int because the tables below mix them with -1 and compare them in integer lists.
    constexpr int FETCH_NEXT = tcli::TFetchOrientation::FETCH_NEXT;
    constexpr int FETCH_PRIOR = tcli::TFetchOrientation::FETCH_PRIOR;
    constexpr int FETCH_FIRST = tcli::TFetchOrientation::FETCH_FIRST;

    TEST(TolvaTCLIServiceClientFetch, PagesFollowTheDriverSideStartRowOffset)
    {
        for (const bool direct : {false, true})
        {
            SCOPED_TRACE(direct ? "direct results" : "no direct results");
            FetchFixture fixture;
            fixture.m_server.AddScenario(FetchNumbered("select \\* from t", 25));
            fixture.m_settings.m_isDirectResultsEnabledForSession = direct;
            auto context = fixture.Executed("select * from t");
            auto buffer = FetchBuffer(fixture.m_settings);
            EXPECT_EQ(FetchRange(0, 25), fixture.FetchAll(*context, *buffer));
            // The offset counts delivered rows: 10, 20 and then 25. It is the client's own
            // position in the result, and the next request takes its start row from it.
            EXPECT_EQ(25, context->m_driverSideStartRowOffset);
            // The direct page saves the first FetchResults; the last page says no more rows,
            // so nothing is asked after it.
            std::vector<std::int64_t> offsets;
            for (const tcli::TFetchResultsReq& fetch : fixture.Fetches())
            {
                offsets.push_back(fetch.startRowOffset);
                EXPECT_EQ(FETCH_NEXT, fetch.orientation);
                EXPECT_EQ(10, fetch.maxRows);
            }
            // Each request starts where the rows received so far end. With direct results rows 0
            // to 9 came with the statement's reply, so the first request starts at 10.
            EXPECT_EQ(direct ? (std::vector<std::int64_t>{10, 20}) : (std::vector<std::int64_t>{0, 10, 20}), offsets);
            EXPECT_TRUE(fixture.m_settings.IsServerReportsCorrectStartRowOffset());
            // FetchAll stops at a failure as well as at the end, so this tells the two apart.
            EXPECT_FALSE(buffer->HasFetchFailure());
        }
    }

    TEST(TolvaTCLIServiceClientFetch, NothingIsSentForACancelledOrUnexecutedContext)
    {
        FetchFixture fixture;
        fixture.m_server.AddScenario(FetchNumbered("select \\* from t", 5));
        auto buffer = FetchBuffer(fixture.m_settings);
        // This context has no operation on the server yet, so there is nothing a fetch could ask
        // for.
        auto unexecuted = fixture.Client().CreateQueryExecutionContext("select * from t", fixture.m_cancel, false, nullptr,
                                                                       nullptr, nullptr);
        EXPECT_FALSE(fixture.Client().FetchNext(*buffer, *unexecuted));
        auto context = fixture.Executed("select * from t");
        // The flag is set once the statement has run, so it is the fetch that has to notice the
        // cancellation and not Execute.
        fixture.m_cancel = true;
        EXPECT_FALSE(fixture.Client().FetchNext(*buffer, *context));
        EXPECT_FALSE(buffer->m_hasRows);
        // The false results could also come from a server that was asked and had no rows. The
        // empty record shows that neither call sent a request.
        EXPECT_TRUE(fixture.m_server.Requests("FetchResults").empty());
    }

    TEST(TolvaTCLIServiceClientFetch, EmptyPagesAreSkippedAndAWrongOffsetIsRecordedForTheConnection)
    {
        FetchFixture fixture;
        ServiceScenario scenario = FetchNumbered("select \\* from t", 15);
        // A page without rows is not the end of the result by itself. The client has to go on
        // asking, or the 15 rows behind the three empty pages would be lost.
        scenario.m_emptyPages = 3;
        scenario.m_wrongStartRowOffset = true;
        fixture.m_server.AddScenario(scenario);
        auto context = fixture.Executed("select * from t");
        auto buffer = FetchBuffer(fixture.m_settings);
        ASSERT_TRUE(fixture.Client().FetchNext(*buffer, *context));
        EXPECT_EQ(FetchRange(0, 10), FetchFixture::PageIds(*buffer));
        // Three empty pages and the first full one, in one call.
        EXPECT_EQ(4u, fixture.Fetches().size());
        // The finding is kept in the settings, beyond this fetch. StartRowOffsetCheck below shows
        // the effect: once it is recorded, even a matching offset is no longer taken as expected.
        EXPECT_FALSE(fixture.m_settings.IsServerReportsCorrectStartRowOffset());
        EXPECT_TRUE(FetchLogged(fixture.m_logger, "Driver expects cursor index to be 0, however server returned startRowOffset as 1"));
        // The rows still arrive in order and once each, although the server's offsets are wrong,
        // so the client goes by its own count for a plain fetch forward.
        EXPECT_EQ(FetchRange(10, 15), fixture.FetchAll(*context, *buffer));
    }

    TEST(TolvaTCLIServiceClientFetch, ARunOfEmptyPagesIsCapped)
    {
        FetchFixture fixture;
        ServiceScenario scenario = FetchNumbered("select \\* from t", 5);
        // Far more empty pages than the client puts up with, so it is the cap that ends the call
        // and not the end of the run.
        scenario.m_emptyPages = 5000;
        fixture.m_server.AddScenario(scenario);
        auto context = fixture.Executed("select * from t");
        auto buffer = FetchBuffer(fixture.m_settings);
        EXPECT_FALSE(fixture.Client().FetchNext(*buffer, *context));
        // The false return looks like the end of the result. The error status in the buffer is
        // what turns it into a failure when the buffer is checked.
        EXPECT_EQ(tcli::TStatusCode::ERROR_STATUS, buffer->m_fetchResultsResp.status.statusCode);
        // The thousand-and-first empty page in a row ends the call, so 1001 requests are sent and
        // the five rows behind the run are not reached.
        EXPECT_EQ(1001u, fixture.Fetches().size());
        // The cap is the driver's finding, not an error the server reported.
        try
        {
            fixture.Client().ThrowOnFetchFailure(*buffer);
            ADD_FAILURE() << "no error";
        }
        catch (const Kelvo::Support::ErrorException& e)
        {
            EXPECT_EQ("TolvaFetchDriverError", e.GetLocalizableDiagnostic().GetMessageKey().GetAsUTF8());
        }
    }

    /// A lost reply of the second FetchResults, after the application received the first page.
    struct ResumeRow
    {
        // The two switches set what the server accepts, the list is the complete sequence of
        // requests it must see, the lost one included, and the last member is what the client must
        // have learnt about FETCH_PRIOR.
        const char* m_name;
        bool m_allowPrior;
        bool m_allowFirst;
        std::vector<int> m_orientations;
        bool m_isPriorSupportedAfter;
    };

    TEST(TolvaTCLIServiceClientFetch, AFetchResumesAfterALostReply)
    {
        // In the first entry the page with rows 0 to 9 arrives and the second request is lost.
        // FETCH_PRIOR then brings back rows the application has, and two steps forward deliver 10
        // to 19 and 20 to 24. In the second entry the refusal costs one more request before
        // FETCH_FIRST does the same.
        const ResumeRow rows[] = {
            {"FETCH_PRIOR, then a step forward", true, true, {FETCH_NEXT, FETCH_NEXT, FETCH_PRIOR, FETCH_NEXT, FETCH_NEXT}, true},
            {"FETCH_PRIOR refused with HY106: FETCH_FIRST",
             false,
             true,
             {FETCH_NEXT, FETCH_NEXT, FETCH_PRIOR, FETCH_FIRST, FETCH_NEXT, FETCH_NEXT},
             false},
        };
        for (const ResumeRow& row : rows)
        {
            SCOPED_TRACE(row.m_name);
            ServiceServerOptions options;
            options.m_allowFetchPrior = row.m_allowPrior;
            options.m_allowFetchFirst = row.m_allowFirst;
            FetchFixture fixture(options);
            fixture.m_server.AddScenario(FetchNumbered("select \\* from t", 25));
            // Calls are counted from 1, so the first page is delivered and the loss hits the
            // second request, when the application already holds ten rows.
            fixture.m_server.AddFault({"FetchResults", 2, ServiceFaultKind::DropAfterReading});
            auto context = fixture.Executed("select * from t");
            auto buffer = FetchBuffer(fixture.m_settings);
            EXPECT_EQ(FetchRange(0, 25), fixture.FetchAll(*context, *buffer));
            EXPECT_EQ(row.m_orientations, fixture.Orientations());
            EXPECT_EQ(row.m_isPriorSupportedAfter, fixture.m_settings.IsServerSupportsFetchPrior());
            EXPECT_TRUE(fixture.m_settings.IsServerSupportsFetchFirst());
            // The statement ran once. Resuming moves within the result that is still open on the
            // server; running it again could return the rows in another order.
            EXPECT_EQ(1u, fixture.m_server.Requests("ExecuteStatement").size());
        }
    }

    TEST(TolvaTCLIServiceClientFetch, AResumeSkipsTheRowsTheApplicationHasAlready)
    {
        // The server's FETCH_PRIOR answers from row 0 while the application stands at row
        // 10: with pages of 15 rows the page holding row 10 starts at 0.
        FetchFixture fixture;
        fixture.m_server.AddScenario(FetchNumbered("select \\* from t", 40));
        fixture.m_server.AddFault({"FetchResults", 2, ServiceFaultKind::DropAfterReading});
        auto context = fixture.Executed("select * from t");
        // The page size is changed in the context's request itself. Ten rows first and fifteen
        // afterwards make the old position fall inside the resumed page instead of on its edge.
        context->m_fetchRequest.maxRows = 10;
        auto buffer = FetchBuffer(fixture.m_settings);
        ASSERT_TRUE(fixture.Client().FetchNext(*buffer, *context));
        context->m_fetchRequest.maxRows = 15;
        ASSERT_TRUE(fixture.Client().FetchNext(*buffer, *context));
        // The resumed page holds rows 0 to 14. Rows 0 to 9 were delivered before, so ten are
        // skipped and rows 10 to 14 are left.
        EXPECT_EQ(10, buffer->m_rowsToSkip);
        EXPECT_EQ(FetchRange(10, 15), FetchFixture::PageIds(*buffer));
        // The offset grows by the five rows that are new, from 10 to 15, and not by the fifteen
        // the page holds. Counting the skipped rows again would leave a gap in the next fetch.
        EXPECT_EQ(15, context->m_driverSideStartRowOffset);
        EXPECT_EQ(FetchRange(15, 40), fixture.FetchAll(*context, *buffer));
    }

    TEST(TolvaTCLIServiceClientFetch, AColumnarPageGetsItsPreparersAndANullCursorAtTheFirstDeliveredRow)
    {
        // A drop while the second page is on its way: the resumed page starts at row 0
        // and its first 10 rows were delivered before, so the null bits of row 10 are read.
        FetchFixture fixture;
        fixture.m_server.AddScenario(FetchNumbered("select \\* from t", 40));
        fixture.m_server.AddFault({"FetchResults", 2, ServiceFaultKind::DropAfterReading});
        auto context = fixture.Executed("select * from t");
        context->m_fetchRequest.maxRows = 10;
        auto buffer = FetchBuffer(fixture.m_settings);
        ASSERT_TRUE(fixture.Client().FetchNext(*buffer, *context));
        // One preparer for each of the two columns, made by FetchNext before the page is read.
        ASSERT_EQ(2u, buffer->m_colPreparers.size());
        // A columnar page forms a single part here: the first call enters it and sets the null
        // cursor, and the second one below finds nothing further. A reader has to make this call
        // before it reads rows.
        EXPECT_TRUE(buffer->MoveToNextNonEmptySubPage());
        EXPECT_EQ(2u, buffer->m_nullBitmapLengths.size());
        EXPECT_EQ(0u, buffer->m_nullBitmapByteIndex);
        EXPECT_EQ(0u, buffer->m_nullBitmapBitIndex);
        EXPECT_FALSE(buffer->MoveToNextNonEmptySubPage());

        context->m_fetchRequest.maxRows = 15;
        ASSERT_TRUE(fixture.Client().FetchNext(*buffer, *context));
        ASSERT_EQ(10, buffer->m_rowsToSkip);
        ASSERT_TRUE(buffer->MoveToNextNonEmptySubPage());
        // The part begins at the first row that is new to the application. The end is the row
        // after the last, so rows 10 to 14 are read.
        EXPECT_EQ(10, buffer->m_subPageStartRow);
        EXPECT_EQ(15u, buffer->m_subPageEndRow);
        // Null bits are packed eight to a byte, so row 10 is byte 10 / 8 = 1 and bit 10 % 8 = 2. A
        // cursor left at zero would give row 10 the null bit of row 0.
        EXPECT_EQ(1u, buffer->m_nullBitmapByteIndex);
        EXPECT_EQ(2u, buffer->m_nullBitmapBitIndex);
    }

    TEST(TolvaTCLIServiceClientFetch, AFetchThatNeededARetryAfterWaitIsNotAnError)
    {
        ServiceServerOptions options;
        options.m_transport = ServiceTransportKind::Http;
        FetchFixture fixture(options);
        fixture.m_settings.m_transportMode = 2;
        fixture.m_settings.m_httpPath = "/cliservice";
        fixture.m_server.AddScenario(FetchNumbered("select \\* from t", 15));
        auto context = fixture.Executed("select * from t");
        // Queued after the statement has run, so the first FetchResults request meets it. The wait
        // of 0 seconds keeps the test quick.
        fixture.m_server.Http().AddReply(HttpLengthResponse("", "429 Too Many Requests", "Retry-After: 0\r\n"));
        auto buffer = FetchBuffer(fixture.m_settings);
        // The retried page is the one asked for: taken as it is, nothing is repositioned.
        EXPECT_EQ(FetchRange(0, 15), fixture.FetchAll(*context, *buffer));
        EXPECT_FALSE(buffer->HasFetchFailure());
        EXPECT_FALSE(buffer->m_isRetryOccurred);
        EXPECT_EQ((std::vector<int>{FETCH_NEXT, FETCH_NEXT}), fixture.Orientations());
        // The scripted answer took one HTTP request that never reached the service.
        EXPECT_EQ(fixture.m_server.Requests().size() + 1, fixture.m_server.Http().Requests().size());
    }

    TEST(TolvaTCLIServiceClientFetch, AFirstFetchThatCannotResumeReExecutes)
    {
        ServiceServerOptions options;
        options.m_allowFetchPrior = false;
        options.m_allowFetchFirst = false;
        FetchFixture fixture(options);
        fixture.m_server.AddScenario(FetchNumbered("select \\* from t", 5));
        // The loss hits the very first fetch, before the application has any row. That is what
        // makes running the statement again acceptable, since nothing could be delivered twice.
        fixture.m_server.AddFault({"FetchResults", 1, ServiceFaultKind::DropAfterReading});
        auto context = fixture.Executed("select * from t");
        auto buffer = FetchBuffer(fixture.m_settings);
        EXPECT_EQ(FetchRange(0, 5), fixture.FetchAll(*context, *buffer));
        // The lost request, then FETCH_FIRST and FETCH_PRIOR, both refused, then a fresh start on
        // the second execution. Before the first page FETCH_FIRST is tried first; after it, in the
        // resume test above, FETCH_PRIOR is.
        EXPECT_EQ((std::vector<int>{FETCH_NEXT, FETCH_FIRST, FETCH_PRIOR, FETCH_NEXT}), fixture.Orientations());
        EXPECT_FALSE(fixture.m_settings.IsServerSupportsFetchFirst());
        EXPECT_FALSE(fixture.m_settings.IsServerSupportsFetchPrior());
        EXPECT_EQ(2u, fixture.m_server.Requests("ExecuteStatement").size());
        // The operation that could not be resumed is closed when the statement is run again, so it
        // does not stay open on the server.
        EXPECT_EQ(1u, fixture.m_server.Requests("CloseOperation").size());
    }

    TEST(TolvaTCLIServiceClientFetch, LaterFailuresStayInTheBuffer)
    {
        {
            SCOPED_TRACE("resume attempts capped");
            FetchFixture fixture;
            fixture.m_server.AddScenario(FetchNumbered("select \\* from t", 25));
            // The faults reach up to call 30, well past the twelve requests the client makes, so
            // its own limit ends the attempts and not a call that succeeds.
            for (int call = 2; call <= 30; ++call)
            {
                fixture.m_server.AddFault({"FetchResults", call, ServiceFaultKind::DropAfterReading});
            }
            auto context = fixture.Executed("select * from t");
            auto buffer = FetchBuffer(fixture.m_settings);
            // The first page must have been delivered, because from here on running the statement
            // again is no way out any more.
            ASSERT_TRUE(fixture.Client().FetchNext(*buffer, *context));
            EXPECT_FALSE(fixture.Client().FetchNext(*buffer, *context));
            EXPECT_EQ(tcli::TStatusCode::ERROR_STATUS, buffer->m_fetchResultsResp.status.statusCode);
            EXPECT_EQ("Unable to continue fetch after reconnect. Retry limit exceeded.",
                      buffer->m_fetchResultsResp.status.errorMessage);
            EXPECT_EQ("HY000", buffer->m_fetchResultsResp.status.sqlState);
            // The lost one, then ten resume attempts; the second page is never re-executed.
            EXPECT_EQ(12u, fixture.Fetches().size());
            EXPECT_EQ(1u, fixture.m_server.Requests("ExecuteStatement").size());
        }
        {
            SCOPED_TRACE("reconnect not allowed");
            FetchFixture fixture;
            fixture.m_settings.m_isAutoReconnect = false;
            fixture.m_server.AddScenario(FetchNumbered("select \\* from t", 25));
            fixture.m_server.AddFault({"FetchResults", 2, ServiceFaultKind::DropAfterReading});
            auto context = fixture.Executed("select * from t");
            auto buffer = FetchBuffer(fixture.m_settings);
            ASSERT_TRUE(fixture.Client().FetchNext(*buffer, *context));
            EXPECT_FALSE(fixture.Client().FetchNext(*buffer, *context));
            // Here the failure is the connection itself, so the flag is set and the state is
            // 08S01. In the block above the connection could be made again and the client gave up
            // on its own limit, hence HY000.
            EXPECT_TRUE(buffer->m_hasConnectionError);
            EXPECT_EQ(tcli::TStatusCode::ERROR_STATUS, buffer->m_fetchResultsResp.status.statusCode);
            EXPECT_EQ("08S01", buffer->m_fetchResultsResp.status.sqlState);
        }
    }

    TEST(TolvaTCLIServiceClientFetch, TheResumeOrientationFollowsTheServerCapabilities)
    {
        // The first three members are what is known of the server. The fourth tells whether the
        // application is still waiting for its first row set, which changes the preferred
        // orientation.
        struct Row
        {
            bool m_first;
            bool m_prior;
            bool m_correctOffsets;
            bool m_beforeFirstRowSet;
            int m_expected; // -1: no orientation is usable
        };
        // Before the first row set FETCH_FIRST is preferred, afterwards FETCH_PRIOR. FETCH_PRIOR
        // also needs correct offsets, because only the reported start row tells how many rows to
        // skip; without them FETCH_FIRST is the one choice left, and if that is not supported
        // either there is none.
        const Row rows[] = {
            {true, true, true, true, FETCH_FIRST},    {false, true, true, true, FETCH_PRIOR},
            {false, true, false, true, -1},           {true, true, true, false, FETCH_PRIOR},
            {true, true, false, false, FETCH_FIRST},  {true, false, true, false, FETCH_FIRST},
            {false, true, false, false, -1},          {false, false, true, false, -1},
        };
        for (const Row& row : rows)
        {
            FetchFixture fixture;
            // The settings start with the capabilities assumed present. They can be withdrawn one
            // by one, as happens when a server refuses a request.
            if (!row.m_first) fixture.m_settings.SetServerNotSupportsFetchFirst();
            if (!row.m_prior) fixture.m_settings.SetServerNotSupportsFetchPrior();
            if (!row.m_correctOffsets) fixture.m_settings.SetServerReportsIncorrectStartRowOffset();
            auto buffer = FetchBuffer(fixture.m_settings);
            tcli::TFetchOrientation::type orientation = tcli::TFetchOrientation::FETCH_NEXT;
            // The return value is true on failure, not on success. The orientation is an output
            // and is compared only when the call succeeded; otherwise the error is in the buffer's
            // status.
            const bool isFailed = fixture.Client().SetFetchFirstOrFetchPrior(orientation, *buffer, row.m_beforeFirstRowSet);
            EXPECT_EQ(-1 == row.m_expected, isFailed);
            if (isFailed)
            {
                EXPECT_EQ(tcli::TStatusCode::ERROR_STATUS, buffer->m_fetchResultsResp.status.statusCode);
                EXPECT_EQ("HY000", buffer->m_fetchResultsResp.status.sqlState);
                EXPECT_NE(std::string::npos, buffer->m_fetchResultsResp.status.errorMessage.find(
                                                 "both FETCH_PRIOR and FETCH_FIRST are either not supported"));
            }
            else
            {
                EXPECT_EQ(row.m_expected, orientation);
            }
        }
    }

    TEST(TolvaTCLIServiceClientFetch, RowCountsAnnouncedByTheServerAreChecked)
    {
        FetchFixture fixture;
        auto created = fixture.Client().CreateQueryExecutionContext("select 1", fixture.m_cancel, false, nullptr, nullptr, nullptr);
        // The reference is into the object that created owns, so created has to stay alive for the
        // whole test.
        auto& context = static_cast<TolvaHS2AutoQueryExecutionContext&>(*created);
        // A negative count is wrong by itself. In the second list each count is allowed on its
        // own, but INT64_MAX + 1 does not fit the 64-bit total, so the sum has to be checked
        // before it is formed.
        const std::vector<std::int64_t> badCounts[] = {{-1}, {INT64_MAX, 1}};
        for (const std::vector<std::int64_t>& counts : badCounts)
        {
            // Rows can be announced by result links or by Arrow batches. Both lists carry counts
            // from the server, so both bad cases are tried on both.
            for (const bool isLinks : {false, true})
            {
                auto buffer = FetchBuffer(fixture.m_settings);
                tcli::TRowSet& rows = buffer->m_fetchResultsResp.results;
                // Thrift marks optional fields through these flags, and filling a member directly
                // does not set them. Without the flag the results would count as absent and the
                // counts would not be looked at.
                buffer->m_fetchResultsResp.__isset.results = true;
                for (const std::int64_t count : counts)
                {
                    if (isLinks)
                    {
                        tcli::TSparkArrowResultLink link;
                        link.rowCount = count;
                        rows.resultLinks.push_back(link);
                        rows.__isset.resultLinks = true;
                    }
                    else
                    {
                        tcli::TSparkArrowBatch batch;
                        batch.rowCount = count;
                        rows.arrowBatches.push_back(batch);
                        rows.__isset.arrowBatches = true;
                    }
                }
                ExpectErrorKey("TolvaInvalidServerSchemaError",
                               [&] { fixture.Client().GetRowSetInformation(*buffer, &context, nullptr); });
            }
        }
    }

    TEST(TolvaTCLIServiceClientFetch, StartRowOffsetCheck)
    {
        FetchFixture fixture;
        // The first number is the offset the server reported, and it must equal the sum of the
        // other two: 60 + 40 = 100, while 101 is off by one.
        EXPECT_TRUE(fixture.m_settings.IsStartRowOffsetAsExpected(100, 60, 40));
        EXPECT_FALSE(fixture.m_settings.IsStartRowOffsetAsExpected(101, 60, 40));
        // The sum INT64_MAX + 1 cannot be represented. The answer must be that the offset is not
        // as expected, without relying on an overflowed sum.
        EXPECT_FALSE(fixture.m_settings.IsStartRowOffsetAsExpected(0, INT64_MAX, 1));
        fixture.m_settings.SetServerReportsIncorrectStartRowOffset();
        // The same numbers as in the first check, which was true. Once the server is known to
        // report wrong offsets, a match means nothing.
        EXPECT_FALSE(fixture.m_settings.IsStartRowOffsetAsExpected(100, 60, 40));
    }

    TEST(TolvaTCLIServiceClientFetch, ReconnectFollowsTheSettings)
    {
        const apache::thrift::transport::TTransportException lost("connection lost");
        {
            SCOPED_TRACE("not allowed");
            FetchFixture fixture;
            fixture.m_settings.m_isAutoReconnect = false;
            fixture.Client().Connect();
            try
            {
                // The lost connection's exception is handed in as the reason. Its text comes back
                // below as the single parameter of the error, so the application learns why the
                // link broke and not just that reconnecting is off.
                fixture.Client().Reconnect(lost, true);
                ADD_FAILURE() << "no error";
            }
            catch (const Kelvo::Support::ErrorException& e)
            {
                EXPECT_EQ("TolvaAutoReconnectNotAllowedError", e.GetLocalizableDiagnostic().GetMessageKey().GetAsUTF8());
                EXPECT_EQ(Kelvo::Support::DIAG_COMM_LINK_FAILURE, e.GetDiagState());
                ASSERT_EQ(1u, e.GetMessageParameters().size());
                EXPECT_EQ("connection lost", e.GetMessageParameters()[0].GetAsUTF8());
            }
        }
        {
            SCOPED_TRACE("replaced");
            FetchFixture fixture;
            // Opens the session on the first connection, so that there is something to replace and
            // a recorded connection to compare with.
            fixture.Client().TestConnection();
            fixture.Client().Reconnect(lost, true);
            // The broken connection is closed and the next call goes on a new one.
            fixture.m_server.WaitForClosedConnections(1);
            // Sends a GetInfo request, which makes it the last one recorded and shows which
            // connection the client uses after the reconnect.
            fixture.Client().GetServerVersion();
            const std::vector<ServiceRequestRecord> infos = fixture.m_server.Requests("GetInfo");
            ASSERT_FALSE(infos.empty());
            // The session was opened on one connection and the last GetInfo came over another.
            EXPECT_NE(fixture.OpenSessions().at(0).m_connection, infos.back().m_connection);
            EXPECT_TRUE(FetchLogged(fixture.m_logger, "Attempting to reconnect because TTransportException received from backend"));
        }
        {
            SCOPED_TRACE("suppressed, but the forgotten session is reopened");
            FetchFixture fixture;
            fixture.m_settings.m_testClientSettings.m_isErrorEmulationEnabled = true;
            fixture.m_settings.m_testClientSettings.m_isSuppressReconnect = true;
            Kelvo::Tolva::TolvaTCLIServiceIf* const before = fixture.Client().Connect();
            fixture.Client().TestConnection();
            // The text matters here: it says that the server no longer knows the session. Opening
            // a new session is needed even where replacing the connection is suppressed.
            fixture.Client().Reconnect(apache::thrift::transport::TTransportException("Invalid SessionHandle: gone"), true);
            // The pointer is the one Connect returned, so the connection was kept. The two
            // recorded sessions below show that only the session was renewed.
            EXPECT_EQ(before, fixture.Client().GetBackendCxn());
            EXPECT_TRUE(FetchLogged(fixture.m_logger, "Suppressing reconnect request according to connection configuration."));
            EXPECT_EQ(2u, fixture.OpenSessions().size());
        }
    }

    TEST(TolvaTCLIServiceClientFetch, OnlyReadingStatementsRunAgainAfterAReconnect)
    {
        // A statement and whether it may run twice. One that changes data may have taken effect
        // before the connection broke, so running it again could apply the change a second time.
        struct Row
        {
            const char* m_text;
            bool m_isRunAgain;
        };
        // The first word is not enough to decide. Comments come before it, FROM and WITH can lead
        // to an insert, and in the last entry the word insert stands inside a string literal and
        // must not count.
        const Row rows[] = {{"SELECT 1", true},
                            {"/* c */ select 1", true},
                            {"UPDATE t SET a = 1", false},
                            {"/* c */ INSERT INTO t VALUES (1)", false},
                            {"-- c\ndelete from t", false},
                            {"MERGE INTO t USING s ON t.a = s.a WHEN MATCHED THEN DELETE", false},
                            {"DROP TABLE t", false},
                            {"FROM t INSERT INTO u SELECT a", false},
                            {"with c as (select 1) insert overwrite table t select * from c", false},
                            {"WITH c AS (SELECT 'insert') SELECT * FROM c", true}};
        for (const bool allowed : {false, true})
        {
            for (const Row& row : rows)
            {
                SCOPED_TRACE(std::string(row.m_text) + (allowed ? " (allowed)" : ""));
                FetchFixture fixture;
                // The setting lifts the refusal: with it, the writing statements in the table run
                // again too.
                fixture.m_settings.m_isReexecuteInsertAfterReconnect = allowed;
                // Matches any text, line breaks included. A dot would not match the line break in
                // the entry that starts with a line comment.
                fixture.m_server.AddScenario(SessionAccepting("[\\s\\S]*"));
                auto context = fixture.Executed(row.m_text);
                // Reconnecting does not run the statement by itself, as the count of one statement
                // in the refused entries shows. That is a separate call, and the check sits there.
                fixture.Client().Reconnect(apache::thrift::transport::TTransportException("lost"), true);
                if (row.m_isRunAgain || allowed)
                {
                    fixture.Client().ReexecAfterReconnect(*context);
                    EXPECT_EQ(2u, fixture.Statements().size());
                }
                else
                {
                    ExpectErrorKey("TolvaInsertErrorCausingReconnect", [&] { fixture.Client().ReexecAfterReconnect(*context); });
                    // The refusal comes before anything is sent: the server has still seen the
                    // statement once.
                    EXPECT_EQ(1u, fixture.Statements().size());
                }
            }
        }
    }

    TEST(TolvaTCLIServiceClientFetch, CatalogLoopsReadWholeColumns)
    {
        FetchFixture fixture;
        fixture.m_server.AddScenario(FetchNumbered("select \\* from t", 7));
        auto context = fixture.Executed("select * from t");
        const tcli::TOperationHandle handle = context->m_executeResponse.operationHandle;
        std::vector<std::vector<std::string>> values;
        // Reads column 1, the names, three rows at a time, so the seven rows take pages of 3, 3
        // and 1. No context is passed, so the rows have to come from requests on the handle.
        fixture.Client().FetchEntireStringColumns(handle, {1}, 3, values, {}, nullptr, nullptr);
        ASSERT_EQ(1u, values.size());
        EXPECT_EQ((std::vector<std::string>{"n0", "n1", "n2", "n3", "n4", "n5", "n6"}), values[0]);
        for (const tcli::TFetchResultsReq& fetch : fixture.Fetches())
        {
            EXPECT_EQ(3, fetch.maxRows);
        }
        // With the context, from its direct results (the session turned them on); a column
        // the pages do not hold is an error, not a read past the end.
        auto again = fixture.Executed("select * from t");
        ASSERT_TRUE(again->m_hasDirectResultSet);
        // Taken before the read, to show below that it added no request: the seven rows were
        // already in the context's direct results.
        const std::size_t fetches = fixture.Fetches().size();
        std::vector<std::string> column;
        fixture.Client().FetchEntireStringColumn(again->m_executeResponse.operationHandle, 1, column, {}, again.get(), nullptr);
        EXPECT_EQ(values[0], column);
        EXPECT_EQ(fetches, fixture.Fetches().size());
        // A context of its own for the bad column, since the one above has already given its rows
        // to the reader.
        auto third = fixture.Executed("select * from t");
        try
        {
            // The result has columns 0 and 1, so index 5 lies outside each page.
            fixture.Client().FetchEntireStringColumn(third->m_executeResponse.operationHandle, 5, column, {}, third.get(), nullptr);
            ADD_FAILURE() << "no error";
        }
        catch (const Kelvo::Support::ErrorException& e)
        {
            EXPECT_EQ("TolvaInvalidServerSchemaError", e.GetLocalizableDiagnostic().GetMessageKey().GetAsUTF8()) << e.what();
        }
    }

    ServiceScenario FetchShowViews()
    {
        ServiceScenario scenario;
        // One pattern for both statements, so the same rows are answered to SHOW VIEWS and SHOW
        // TABLES, and differences in the sorting come from the client.
        scenario.m_pattern = "show (views|tables)";
        scenario.m_columns = {{"namespace", tcli::TTypeId::STRING_TYPE},
                              {"viewName", tcli::TTypeId::STRING_TYPE},
                              {"isTemporary", tcli::TTypeId::BOOLEAN_TYPE}};
        // One name for each list: a permanent view, a temporary one in the global namespace and
        // another temporary one. The mixed case of Global_Temp makes sure that the namespace is
        // recognised whatever its spelling.
        scenario.m_rows = {{"default", "v1", "false"}, {"Global_Temp", "g1", "true"}, {"", "t1", "true"}};
        return scenario;
    }

    TEST(TolvaTCLIServiceClientFetch, ShowTablesOrViewsSortsTheNames)
    {
        for (const bool isTables : {false, true})
        {
            SCOPED_TRACE(isTables ? "SHOW TABLES" : "SHOW VIEWS");
            FetchFixture fixture;
            fixture.m_server.AddScenario(FetchShowViews());
            // Column indexes count from 0: 1 is the name and 2 the temporary flag.
            fixture.m_settings.m_showTablesTableNameColIdx = 1;
            fixture.m_settings.m_showTablesIsTempTableColIdx = 2;
            auto context = fixture.Executed(isTables ? "show tables" : "show views");
            std::vector<std::string> permanent;
            std::vector<std::string> temporary;
            std::vector<std::string> global;
            // Two rows a page splits the three rows over two pages, so the lists have to be added
            // to from page to page.
            fixture.Client().FetchShowTablesOrViewsResults(context->m_executeResponse.operationHandle, 2, permanent, temporary,
                                                          global, nullptr, isTables);
            EXPECT_EQ(std::vector<std::string>{"v1"}, permanent);
            // For SHOW TABLES g1 is counted among the temporary names, and for SHOW VIEWS it goes
            // to the global list. Either way each name ends up in one list only.
            EXPECT_EQ(isTables ? (std::vector<std::string>{"g1", "t1"}) : std::vector<std::string>{"t1"}, temporary);
            EXPECT_EQ(isTables ? std::vector<std::string>{} : std::vector<std::string>{"g1"}, global);
        }
        // The columns are 0 to 2. Index 3 is the first one past the end, and index 2 exists but is
        // a BOOLEAN, which cannot hold a name.
        const std::pair<std::uint16_t, const char*> badNameColumns[] = {{3, "TolvaInvalidTableNameColIdx"},
                                                                          {2, "TolvaTableNameColInvalidDataType"}};
        for (const auto& bad : badNameColumns)
        {
            SCOPED_TRACE(bad.second);
            FetchFixture fixture;
            fixture.m_server.AddScenario(FetchShowViews());
            fixture.m_settings.m_showTablesTableNameColIdx = bad.first;
            auto context = fixture.Executed("show tables");
            std::vector<std::string> permanent;
            std::vector<std::string> temporary;
            std::vector<std::string> global;
            // The lists are separate for each entry, and the page size of 10 would hold the whole
            // result, so the error is due to the configured column and not to paging.
            ExpectErrorKey(bad.second, [&] {
                fixture.Client().FetchShowTablesOrViewsResults(context->m_executeResponse.operationHandle, 10, permanent,
                                                              temporary, global, nullptr, true);
            });
        }
    }
}

namespace
{
    // Execution takes the description out of the direct results; the SHOW reader must use
    // the context's copy, not the emptied one (which named no columns at all).
    TEST(TolvaTCLIServiceClientFetch, ShowTablesOrViewsOfAnExecutedContextReadItsOwnDescription)
    {
        for (const bool direct : {false, true})
        {
            SCOPED_TRACE(direct ? "direct results" : "no direct results");
            FetchFixture fixture;
            fixture.m_server.AddScenario(FetchShowViews());
            fixture.m_settings.m_isDirectResultsEnabledForSession = direct;
            fixture.m_settings.m_showTablesTableNameColIdx = 1;
            fixture.m_settings.m_showTablesIsTempTableColIdx = 2;
            auto context = fixture.Executed("show views");
            std::vector<std::string> permanent;
            std::vector<std::string> temporary;
            std::vector<std::string> global;
            // Passes the context, unlike the test above, so the column description is taken from
            // there. The sorting has to come out the same with and without direct results.
            fixture.Client().FetchShowTablesOrViewsResults(context->m_executeResponse.operationHandle, 10, permanent, temporary,
                                                          global, context.get(), false);
            EXPECT_EQ(std::vector<std::string>{"v1"}, permanent);
            EXPECT_EQ(std::vector<std::string>{"t1"}, temporary);
            EXPECT_EQ(std::vector<std::string>{"g1"}, global);
        }
    }
}

#include <sql.h>
#include <sqlext.h>

#include "HiveClient/TolvaDataRetrieverFactory.h"
#include "HiveClient/TolvaRowCursor.h"
#include "Support/TypedDataWrapper/SqlData.h"
#include "Support/TypedDataWrapper/SqlDataFactory.h"
#include "Support/TypedDataWrapper/SqlTypeMetadata.h"
#include "Support/TypedDataWrapper/TDWType.h"
#include "shared-driversupport/Source/BulkFetch/DSBulkColumnBuffer.h"

namespace
{
    /// INT, STRING (NULL on every third row, one long value), BIGINT, DOUBLE and BOOLEAN
    /// columns of 40 rows, and each column's SQL type, type index and source kind.
    struct FetchKindColumn
    {
        // The same column as seen from three sides: the server type goes into the scenario, the
        // SQL type into the metadata, and the type index and source kind together pick the
        // retriever. An entry works only if all four members agree.
        tcli::TTypeId::type m_serverType;
        std::int16_t m_sqlType;
        std::int16_t m_typeIndex;
        std::int16_t m_sourceKind;
    };

    const FetchKindColumn FETCH_KIND_COLUMNS[] = {
        {tcli::TTypeId::INT_TYPE, SQL_INTEGER, Kelvo::Support::TDW_SQL_SINTEGER, Kelvo::Tolva::NATIVE_INT32},
        {tcli::TTypeId::STRING_TYPE, SQL_VARCHAR, Kelvo::Support::TDW_SQL_VARCHAR, Kelvo::Tolva::NATIVE_STRING},
        {tcli::TTypeId::BIGINT_TYPE, SQL_BIGINT, Kelvo::Support::TDW_SQL_SBIGINT, Kelvo::Tolva::NATIVE_INT64},
        {tcli::TTypeId::DOUBLE_TYPE, SQL_DOUBLE, Kelvo::Support::TDW_SQL_DOUBLE, Kelvo::Tolva::NATIVE_DOUBLE64},
        {tcli::TTypeId::BOOLEAN_TYPE, SQL_BIT, Kelvo::Support::TDW_SQL_BIT, Kelvo::Tolva::NATIVE_BOOL},
    };
    // With ten rows a page, forty rows give several pages, so there is one to lose and others to
    // follow.
    constexpr int FETCH_KIND_ROWS = 40;

    std::string FetchKindLongText()
    {
        std::string text;
        for (int i = 0; i < 700; ++i)
        {
            // The pieces are numbered, so a part that is lost, repeated or moved changes the text.
            // The 700 pieces come to 6190 bytes: 10 of 7, 90 of 8 and 600 of 9.
            text += "piece" + std::to_string(i) + ";";
        }
        return text;
    }

    ServiceScenario FetchEveryKind(ServiceResultFormat in_format)
    {
        ServiceScenario scenario;
        scenario.m_pattern = "select kinds";
        scenario.m_format = in_format;
        for (std::size_t c = 0; c < std::size(FETCH_KIND_COLUMNS); ++c)
        {
            scenario.m_columns.push_back({"c" + std::to_string(c), FETCH_KIND_COLUMNS[c].m_serverType});
        }
        for (int i = 0; i < FETCH_KIND_ROWS; ++i)
        {
            // Row 17 holds the long text: 17 % 3 is 2, so it is not one of the NULL rows. It lies
            // among rows 10 to 19, the page whose first request is dropped, so the long value also
            // passes through a resumed fetch.
            ServiceCell text = (0 == i % 3) ? ServiceCell() : ServiceCell((17 == i) ? FetchKindLongText() : "n" + std::to_string(i));
            // The numbers are chosen to show wrong widths and signs: the INT column runs from -100
            // at row 0 to 173 at row 39, and the BIGINT values leave the 32-bit range from row 1
            // on.
            scenario.m_rows.push_back({std::to_string(i * 7 - 100), text, std::to_string(i * 10000000000LL),
                                       std::to_string(i) + ".25", (0 == i % 2) ? "true" : "false"});
        }
        return scenario;
    }

    /// A cell's value as text for comparing the roads: integers and doubles by value, text
    /// as read, NULL as "NULL".
    std::string FetchKindCellText(std::int16_t in_typeIndex, const void* in_value, std::size_t in_length)
    {
        // The bytes are copied into a variable of the right type because the address need not be
        // aligned for it. The length matters for text alone; callers may pass 0 for the fixed
        // types.
        switch (in_typeIndex)
        {
        case Kelvo::Support::TDW_SQL_SINTEGER: { std::int32_t v; std::memcpy(&v, in_value, sizeof(v)); return std::to_string(v); }
        case Kelvo::Support::TDW_SQL_SBIGINT: { std::int64_t v; std::memcpy(&v, in_value, sizeof(v)); return std::to_string(v); }
        case Kelvo::Support::TDW_SQL_DOUBLE: { double v; std::memcpy(&v, in_value, sizeof(v)); return std::to_string(v); }
        case Kelvo::Support::TDW_SQL_BIT: return std::to_string(*static_cast<const std::uint8_t*>(in_value));
        default: return std::string(static_cast<const char*>(in_value), in_length);
        }
    }

    /// Reads every page FetchNext delivers through the column retrievers: cell by cell
    /// (text in pieces of 1000 bytes) and, for columnar pages, in blocks as well, which
    /// must agree. [row][column]
    std::vector<std::vector<std::string>> FetchKindsThroughRetrievers(ServiceResultFormat in_format)
    {
        // Servers before the columnar protocol send row-based pages.
        ServiceServerOptions options;
        if (ServiceResultFormat::Rows == in_format)
        {
            options.m_fixedProtocol = tcli::TProtocolVersion::HIVE_CLI_SERVICE_PROTOCOL_V5;
        }
        FetchFixture fixture(options);
        fixture.m_server.AddScenario(FetchEveryKind(in_format));
        // The second request is lost, so the reader also meets a page that begins with rows it
        // must skip.
        fixture.m_server.AddFault({"FetchResults", 2, ServiceFaultKind::DropAfterReading});
        auto context = fixture.Executed("select kinds");
        auto buffer = FetchBuffer(fixture.m_settings);
        const Kelvo::Tolva::TolvaResultShape shape =
            (ServiceResultFormat::Rows == in_format) ? Kelvo::Tolva::TolvaResultShape::RowBased : Kelvo::Tolva::TolvaResultShape::Columnar;

        // The retrievers hold a pointer to this cursor, which is how they learn the current page
        // and row. It is declared before them and so outlives them.
        Kelvo::Tolva::TolvaRowCursor cursor;
        // The retriever requests point at these objects. They are held through pointers, so they
        // stay where they are when the vector grows.
        std::vector<std::unique_ptr<Kelvo::Support::SqlTypeMetadata>> metadata;
        std::vector<std::unique_ptr<Kelvo::Tolva::ITolvaDataRetriever>> retrievers;
        for (std::uint16_t c = 0; c < std::size(FETCH_KIND_COLUMNS); ++c)
        {
            metadata.push_back(Kelvo::Support::Testing::MetadataFactory().CreateNewSqlTypeMetadata(FETCH_KIND_COLUMNS[c].m_sqlType));
            Kelvo::Tolva::TolvaRetrieverRequest request;
            request.m_metadata = metadata.back().get();
            request.m_column = c;
            request.m_rowCursor = &cursor;
            retrievers.push_back(Kelvo::Tolva::TolvaDataRetrieverFactory::CreateRetriever(shape, FETCH_KIND_COLUMNS[c].m_typeIndex,
                                                                                         FETCH_KIND_COLUMNS[c].m_sourceKind, request));
        }

        Kelvo::Support::SqlDataFactory dataFactory;
        std::vector<std::vector<std::string>> rows;
        for (int pages = 0; (pages < 20) && fixture.Client().FetchNext(*buffer, *context); ++pages)
        {
            // Set before any part of the page is read, since the retrievers reach the page through
            // the cursor.
            cursor.m_rowSetBuffer = buffer.get();
            while (buffer->MoveToNextNonEmptySubPage())
            {
                // Remembers where this part begins in the collected rows, so that row i of a block
                // can be compared with the cell read at firstRow + i.
                const std::size_t firstRow = rows.size();
                for (std::int64_t row = buffer->m_subPageStartRow; row < buffer->m_subPageEndRow; ++row)
                {
                    // Entering the part has already put the null cursor on its first row, so it is
                    // advanced just for the rows after that. One step too many would give each row
                    // the null bit of its neighbour.
                    if (row != buffer->m_subPageStartRow)
                    {
                        buffer->AdvanceNullCursor();
                    }
                    cursor.m_currentRow = row;
                    std::vector<std::string> cells;
                    for (std::uint16_t c = 0; c < retrievers.size(); ++c)
                    {
                        std::unique_ptr<Kelvo::Support::SqlData> data = dataFactory.CreateNewSqlData(metadata[c].get());
                        std::string text;
                        std::int32_t offset = 0;
                        bool isMore = true;
                        // True means that more of the value is left. The 6190-byte text takes
                        // seven reads, at offsets 0 to 6000, the last one giving 190 bytes. Values
                        // that fit end after the first read.
                        while (isMore)
                        {
                            isMore = retrievers[c]->RetrieveData(data.get(), static_cast<std::int32_t>(row), offset, 1000);
                            if (!data->IsNull())
                            {
                                text += FetchKindCellText(FETCH_KIND_COLUMNS[c].m_typeIndex, data->GetBuffer(), data->GetLength());
                            }
                            offset += 1000;
                        }
                        cells.push_back(data->IsNull() ? "NULL" : text);
                    }
                    rows.push_back(cells);
                }
                // The block read is done for columnar pages alone; row-based pages end here with
                // the cells collected above.
                if (Kelvo::Tolva::TolvaResultShape::Columnar != shape)
                {
                    continue;
                }
                const auto count = static_cast<std::uint32_t>(buffer->m_subPageEndRow - buffer->m_subPageStartRow);
                // The loop over the cells left the cursor on the last row. The block read starts
                // at the current row, so it has to go back to the first row of the part.
                cursor.m_currentRow = buffer->m_subPageStartRow;
                for (std::uint16_t c = 0; c < retrievers.size(); ++c)
                {
                    std::unique_ptr<Kelvo::DriverSupport::DSBulkColumnBuffer> block;
                    // Text has no fixed size, so it needs the buffer for values of varying length;
                    // the other four types share the one for fixed lengths.
                    if (Kelvo::Support::TDW_SQL_VARCHAR == FETCH_KIND_COLUMNS[c].m_typeIndex)
                    {
                        block = std::make_unique<Kelvo::DriverSupport::DSVariableLengthBulkColumnBuffer>(metadata[c].get(), count);
                    }
                    else
                    {
                        block = std::make_unique<Kelvo::DriverSupport::DSFixedLengthBulkColumnBuffer>(metadata[c].get(), count);
                    }
                    EXPECT_EQ(count, retrievers[c]->BulkRetrieveData(block.get(), count));
                    const Kelvo::DriverSupport::DSBulkColumnView& view = block->GetBulkData();
                    for (std::uint32_t i = 0; i < view.m_rowCount; ++i)
                    {
                        std::string text = "NULL";
                        // A block comes in one of two forms: a list of cells, each with its own
                        // address and length, or one array of values at a fixed stride with the
                        // lengths kept apart. In both a special length marks NULL, and it must be
                        // tested before the value is read.
                        if (Kelvo::Support::BULK_LAYOUT_CELLS == view.m_layout)
                        {
                            if (Kelvo::Support::BULK_NULL_LENGTH != view.m_cells[i].m_length)
                            {
                                text = std::string(static_cast<const char*>(view.m_cells[i].m_data), view.m_cells[i].m_length);
                            }
                        }
                        else if (Kelvo::Support::BULK_NULL_LENGTH != view.m_lengths[i])
                        {
                            // The value of row i starts i strides into the array. The length 0 is
                            // harmless here because a fixed type is read by its own size.
                            text = FetchKindCellText(FETCH_KIND_COLUMNS[c].m_typeIndex,
                                                     static_cast<const char*>(view.m_data) + i * view.m_dataStride, 0);
                        }
                        EXPECT_EQ(rows.at(firstRow + i).at(c), text) << "block row " << i << " column " << c;
                    }
                }
            }
        }
        // Shows that the result really was paged and the dropped request took place; a single page
        // holding all rows would leave the resuming untested.
        EXPECT_GE(fixture.Fetches().size(), 3u);
        return rows;
    }

    /// Pages of every kind from the server, columnar and row-based, with a connection drop
    /// mid-result so that a resumed page starts with rows to skip: every row arrives once,
    /// in order, with its values and NULLs, the long text whole, and cell and block reads of
    /// columnar pages agree.
    TEST(TolvaTCLIServiceClientFetch, PagesOfEveryKindReadThroughTheRetrievers)
    {
        std::vector<std::vector<std::string>> expected;
        for (int i = 0; i < FETCH_KIND_ROWS; ++i)
        {
            // Written the way the reader turns values into text, not the way the server sent them:
            // 0.25 becomes 0.250000 and true becomes 1.
            expected.push_back({std::to_string(i * 7 - 100),
                                (0 == i % 3) ? "NULL" : ((17 == i) ? FetchKindLongText() : "n" + std::to_string(i)),
                                std::to_string(i * 10000000000LL), std::to_string(i + 0.25), (0 == i % 2) ? "1" : "0"});
        }
        for (const ServiceResultFormat format : {ServiceResultFormat::Columns, ServiceResultFormat::Rows})
        {
            SCOPED_TRACE((ServiceResultFormat::Rows == format) ? "row-based" : "columnar");
            const std::vector<std::vector<std::string>> rows = FetchKindsThroughRetrievers(format);
            // Stops here when the counts differ, because the loop below uses the same index for
            // both lists.
            ASSERT_EQ(expected.size(), rows.size());
            for (std::size_t i = 0; i < rows.size(); ++i)
            {
                EXPECT_EQ(expected[i], rows[i]) << "row " << i;
            }
        }
    }
}

namespace
{
    /// A page the loop cannot read (here: a run of empty pages past the cap) fails the list;
    /// it never ends the list early as if the server had no more rows.
    TEST(TolvaTCLIServiceClientFetch, AFailedPageOfATableListIsAnError)
    {
        FetchFixture fixture;
        ServiceScenario scenario = FetchShowViews();
        // One more than the thousand empty pages in a row that are tolerated, so this is the
        // smallest run that fails. The views behind it are not reached.
        scenario.m_emptyPages = 1001;
        fixture.m_server.AddScenario(scenario);
        fixture.m_settings.m_isDirectResultsEnabledForSession = false;
        fixture.m_settings.m_showTablesTableNameColIdx = 1;
        fixture.m_settings.m_showTablesIsTempTableColIdx = 2;
        auto context = fixture.Executed("show tables");
        std::vector<std::string> permanent;
        std::vector<std::string> temporary;
        std::vector<std::string> global;
        try
        {
            fixture.Client().FetchShowTablesOrViewsResults(context->m_executeResponse.operationHandle, 10, permanent, temporary,
                                                          global, nullptr, true);
            // Reached if the call simply returns, that is, if an unreadable page were taken for
            // the end of the list and an empty list passed off as the answer.
            ADD_FAILURE() << "no error";
        }
        catch (const Kelvo::Support::ErrorException& e)
        {
            EXPECT_EQ("TolvaFetchDriverError", e.GetLocalizableDiagnostic().GetMessageKey().GetAsUTF8());
            // The text names the cause, so another driver error with the same key would not pass
            // for this one.
            EXPECT_NE(std::string::npos, std::string(e.what()).find("empty pages in a row")) << e.what();
        }
        EXPECT_TRUE(permanent.empty());
    }
}
