// The timed connection attempt's hand-over between the connect thread and the connecting
// thread, with service clients whose connection test the test holds and releases.

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <stdexcept>

#include "Core/TolvaCoreTestSupport.h"
#include "ProcessThreads.h"
#include "Support/ErrorException.h"
#include "Support/ThreadTestHelpers.h"

namespace
{
    using Kelvo::Support::ErrorException;
    using Kelvo::Support::kelvo_wstring;

    /// How the held connection test ends once released.
    enum class EstablishOutcome
    {
        Success,
        DriverError,
        ForeignError,
        NonStandardThrow
    };

    /// The process-wide gate the held clients wait at, and what they do after it. A test
    /// replaces it only once every attempt of the previous one has been joined.
    struct EstablishGate
    {
        std::unique_ptr<KelvoTest::Gate> m_gate = std::make_unique<KelvoTest::Gate>();
        // Atomic because the connect thread counts while the test thread reads.
        std::atomic<int> m_finished{0};
        std::atomic<EstablishOutcome> m_outcome{EstablishOutcome::Success};

        static EstablishGate& Get()
        {
            // Never deleted, so a connect thread still running at process exit would not find a
            // destroyed gate.
            static EstablishGate* const s_gate = new EstablishGate();
            return *s_gate;
        }

        void Reset(bool in_isOpen, EstablishOutcome in_outcome)
        {
            m_gate = std::make_unique<KelvoTest::Gate>();
            // Back to 0, so that Finished counts only the attempts of the current test or table
            // row.
            m_finished = 0;
            m_outcome = in_outcome;
            if (in_isOpen)
            {
                m_gate->Open();
            }
        }

        void Open()
        {
            m_gate->Open();
        }

        int Finished()
        {
            return m_finished.load();
        }
    };

    // A client whose connection test blocks at the shared gate and then ends as the gate's outcome
    // says, which lets a test decide whether the attempt outlasts the timeout.
    class HeldHiveClient : public KelvoTest::RecordingHiveClient
    {
    public:
        using RecordingHiveClient::RecordingHiveClient;

        void TestConnection() override
        {
            EstablishGate& gate = EstablishGate::Get();
            // While the gate is closed the attempt cannot end, so a Connect that waits for it can
            // only run into its timeout.
            gate.m_gate->Pass();
            const EstablishOutcome outcome = gate.m_outcome.load();
            // Counted before the outcome is acted on, so attempts that end by throwing are
            // included.
            ++gate.m_finished;
            switch (outcome)
            {
                case EstablishOutcome::DriverError:
                    throw ErrorException(Kelvo::Support::DIAG_INVALID_AUTH_SPEC, 200, kelvo_wstring(u"TEAuthError"));
                case EstablishOutcome::ForeignError:
                    throw std::runtime_error("socket closed by peer");
                case EstablishOutcome::NonStandardThrow:
                    // An int is not derived from std::exception, so only a catch-all handler can
                    // stop it on the connect thread.
                    throw 42;
                case EstablishOutcome::Success:
                    RecordingHiveClient::TestConnection();
                    break;
            }
        }

        static std::unique_ptr<Kelvo::Tolva::ITolvaHiveClient> CreateHeld(Kelvo::Tolva::TolvaHiveClientFactory& in_factory,
                                                                         Kelvo::Support::IWarningListener*)
        {
            return std::make_unique<HeldHiveClient>(in_factory.GetSettings());
        }
    };

    class EstablishConcurrentFixture : public ::testing::Test
    {
    protected:
        EstablishConcurrentFixture()
        {
            // The members are constructed before this body runs, so this creator is installed
            // after their own set-up.
            Kelvo::Tolva::TolvaHiveClientFactory::SetClientCreator(&HeldHiveClient::CreateHeld);
        }

        /// The connect's error: its key and diagnostic state ("" and 0 when it succeeded).
        std::pair<std::string, int> Connect(Kelvo::Tolva::TolvaConnection& io_connection, const char* in_timeout)
        {
            Kelvo::DSI::DSIConnSettingRequestMap settings;
            settings[kelvo_wstring(u"Host")] = Kelvo::Support::Variant(kelvo_wstring(u"127.0.0.1"));
            settings[kelvo_wstring(u"Port")] = Kelvo::Support::Variant(kelvo_wstring(u"10000"));
            // The tests pass "1" where the timeout has to expire and "30" where the attempt should
            // end well before it.
            settings[kelvo_wstring(u"ConnectionTestTimeout")] =
                Kelvo::Support::Variant(kelvo_wstring::CreateFromUTF8(in_timeout));
            try
            {
                io_connection.Connect(settings);
            }
            catch (const ErrorException& e)
            {
                const std::string key = KelvoTest::RecordedConnectKey(e);
                return {key, key.empty() ? 0 : static_cast<int>(e.GetDiagState())};
            }
            return {"", 0};
        }

        // Declared before m_core and therefore destroyed after it, so the client set-up outlasts
        // the core that uses it.
        KelvoTest::ScopedRecordingClients m_clients;
        KelvoTest::DriverCoreFixture m_core{KelvoTest::SettingMap{{"ERRORMESSAGESPATH", KELVO_CORE_MESSAGES}}};
    };

    TEST_F(EstablishConcurrentFixture, AnAbandonedAttemptIsJoinedByTheDisconnectAndLeavesNoThread)
    {
        // Taken before the connect thread exists, as the baseline the count has to return to.
        const std::size_t threadsBefore = KelvoTest::CountThreads();
        EstablishGate::Get().Reset(false, EstablishOutcome::Success);
        auto connection = m_core.MakeConnection();
        const auto outcome = Connect(*connection, "1");
        EXPECT_EQ("TolvaConnTimeoutError", outcome.first);
        EXPECT_EQ(static_cast<int>(Kelvo::Support::DIAG_CONN_TIMEOUT_EXPIRED), outcome.second);
        // Still 0, which shows that Connect returned on its timeout while the attempt was held at
        // the gate.
        EXPECT_EQ(0, EstablishGate::Get().Finished());
        // The attempt ends once released; the disconnect waits for it.
        EstablishGate::Get().Open();
        connection->Disconnect();
        // Read right after Disconnect without any waiting of its own, so a Disconnect that did not
        // join the attempt could still find 0 here.
        EXPECT_EQ(1, EstablishGate::Get().Finished());
        EXPECT_EQ(threadsBefore, KelvoTest::SettledThreadCount(threadsBefore));
        connection.reset();
    }

    TEST_F(EstablishConcurrentFixture, AReconnectJoinsTheAbandonedAttemptBeforeReadingTheSettings)
    {
        EstablishGate::Get().Reset(false, EstablishOutcome::Success);
        auto connection = m_core.MakeConnection();
        // The closed gate forces this timeout and leaves the first attempt running for the second
        // connect to find.
        EXPECT_EQ("TolvaConnTimeoutError", Connect(*connection, "1").first);
        // The second connect finds the first attempt still running: it waits for it (the
        // gate opens for both) and then connects on its own.
        EstablishGate::Get().Open();
        EXPECT_EQ("", Connect(*connection, "30").first);
        // One for the abandoned attempt and one for the second connect's own; a count of 1 would
        // mean that the second had taken over the first one's result.
        EXPECT_EQ(2, EstablishGate::Get().Finished());
    }

    TEST_F(EstablishConcurrentFixture, AnAttemptThatEndsBeforeTheWaitReportsItsOwnOutcome)
    {
        struct Case
        {
            EstablishOutcome m_outcome;
            std::string m_key;
            int m_state;
        };
        // A driver error keeps its own key and state across the threads, while a foreign exception
        // and a thrown int are each reported under a general connection error.
        const Case cases[] = {
            {EstablishOutcome::Success, "", 0},
            {EstablishOutcome::DriverError, "TEAuthError", static_cast<int>(Kelvo::Support::DIAG_INVALID_AUTH_SPEC)},
            {EstablishOutcome::ForeignError, "TolvaConnFailedWithError",
             static_cast<int>(Kelvo::Support::DIAG_COMM_LINK_FAILURE)},
            {EstablishOutcome::NonStandardThrow, "TolvaFailedToConnectWithUnknownError",
             static_cast<int>(Kelvo::Support::DIAG_GENERAL_ERROR)},
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.m_key);
            // The gate is open from the start: the attempt may end before the wait begins.
            EstablishGate::Get().Reset(true, c.m_outcome);
            // A fresh connection for each row, destroyed at the end of the pass, so no attempt
            // carries over when the next Reset replaces the gate.
            auto connection = m_core.MakeConnection();
            // The long timeout keeps a slow machine from turning the expected outcome into a
            // timeout error.
            const auto outcome = Connect(*connection, "30");
            EXPECT_EQ(c.m_key, outcome.first);
            EXPECT_EQ(c.m_state, outcome.second);
        }
    }
}
