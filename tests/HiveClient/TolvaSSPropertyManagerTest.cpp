// The server-side property managers follow "set" statements of their property: the value
// changes only after the server accepted the statement, readers wait while it runs, and every
// lock is released however the execution ends.
#include "HiveClient/TolvaSSPropertyManager.h"

#include <atomic>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "DSI/DSIMessageSource.h"
#include "HiveClient/TolvaHS2AutoQueryExecutionContext.h"
#include "HiveClient/TolvaQuotedIDManager.h"
#include "HiveClient/TolvaSessionTestSupport.h"
#include "HiveClient/TolvaTCLIServiceClient.h"
#include "HiveClient/TolvaUniqueColumnNameManager.h"

using namespace KelvoTest;
using Kelvo::Tolva::TolvaHS2AutoQueryExecutionContext;
using Kelvo::Tolva::TolvaQuotedIDManager;
using Kelvo::Tolva::TolvaUniqueColumnNameManager;

namespace
{
    // Both managers work on one settings record and have no client. The locks come before the
    // settings that point at them, and the settings before the managers, so each is built before
    // it is used and destroyed after its users.
    struct PropertyFixture
    {
        Kelvo::Support::CriticalSection m_locks[3];
        Kelvo::Tolva::TolvaSettings m_settings{&m_locks[0], &m_locks[1], &m_locks[2]};
        std::atomic<bool> m_cancel{false};
        TolvaUniqueColumnNameManager m_unique{nullptr, &m_settings, {}};
        TolvaQuotedIDManager m_quoted{nullptr, &m_settings, {}};

        // The schema and table names go on as pointers, so callers keep the strings in named
        // variables while the context is in use. The context also receives m_settings and
        // m_cancel, so it must not outlive the fixture.
        std::unique_ptr<TolvaHS2AutoQueryExecutionContext> Context(const std::string& in_text,
                                                                   const std::string* in_schema = nullptr,
                                                                   const std::string* in_table = nullptr)
        {
            return std::make_unique<TolvaHS2AutoQueryExecutionContext>(nullptr, m_settings, in_text, m_cancel, nullptr,
                                                                       nullptr, false, nullptr, nullptr, in_schema,
                                                                       in_table);
        }

        /// One execution of the text that ends as the server answered.
        void Run(Kelvo::Tolva::TolvaSSPropertyManager& io_manager, const std::string& in_text, bool in_succeeded)
        {
            auto context = Context(in_text);
            io_manager.NotifyExecBegin(*context, nullptr);
            // The outcome has to be in the context before NotifyExecEnd, because the end is where
            // a manager decides whether the new value takes effect.
            context->m_isSucceeded = in_succeeded;
            io_manager.NotifyExecEnd(*context);
        }
    };

    TEST(TolvaSSPropertyManager, RecognisesASetOfItsKeyInAnyCaseAndSpacing)
    {
        PropertyFixture fixture;
        struct ValueCase
        {
            const char* m_text;
            const char* m_value;    // null: no value
        };
        // A match needs the key followed by "=", with blanks allowed between them; the word "set"
        // is not required. Whatever follows "=" comes back unchanged, so "= true " yields " true "
        // with both blanks, and a closing semicolon stays in the value.
        const ValueCase cases[] = {
            {"set hive.resultset.use.unique.column.names=false", "false"},
            {"SET HIVE.RESULTSET.USE.UNIQUE.COLUMN.NAMES = true ", " true "},
            {"  \t\nSeT\thive.resultset.use.unique.column.names=1;", "1;"},
            {"sethive.resultset.use.unique.column.names=x", "x"},
            {"hive.resultset.use.unique.column.names=x", "x"},
            {"set hive.resultset.use.unique.column.names", nullptr},
            {"set other.key=1", nullptr},
            {"select 1", nullptr},
            {"", nullptr},
        };
        for (const ValueCase& entry : cases)
        {
            SCOPED_TRACE(entry.m_text);
            // Kept in a named string because the result is a bare pointer, which must not be left
            // pointing into a temporary.
            const std::string text = entry.m_text;
            const char* const value = fixture.m_unique.GetSSPValue(text);
            if (nullptr == entry.m_value)
            {
                EXPECT_EQ(nullptr, value);
            }
            else
            {
                // Stops this test on null, since building a std::string from a null pointer is
                // undefined.
                ASSERT_NE(nullptr, value);
                EXPECT_EQ(entry.m_value, std::string(value));
            }
        }
    }

    // The steps build on each other: every check relies on the value the step before left, so
    // reordering them can make a check pass without proving anything.
    TEST(TolvaSSPropertyManager, UniqueColumnNamesFollowSuccessfulSetsOnly)
    {
        PropertyFixture fixture;
        EXPECT_FALSE(fixture.m_unique.IsUniqueColumnNameEnabled(nullptr));
        fixture.Run(fixture.m_unique, "set hive.resultset.use.unique.column.names=true", true);
        EXPECT_TRUE(fixture.m_unique.IsUniqueColumnNameEnabled(nullptr));
        fixture.Run(fixture.m_unique, "set hive.resultset.use.unique.column.names=FALSE", true);
        EXPECT_FALSE(fixture.m_unique.IsUniqueColumnNameEnabled(nullptr));
        // Starts from off, so the check shows that a value other than the word "true" also turns
        // the switch on.
        fixture.Run(fixture.m_unique, "set hive.resultset.use.unique.column.names=1", true);
        EXPECT_TRUE(fixture.m_unique.IsUniqueColumnNameEnabled(nullptr));
        // Refused by the server: nothing changes.
        fixture.Run(fixture.m_unique, "set hive.resultset.use.unique.column.names=false", false);
        EXPECT_TRUE(fixture.m_unique.IsUniqueColumnNameEnabled(nullptr));
        // The value is compared untrimmed: " false" is not "false".
        fixture.Run(fixture.m_unique, "set hive.resultset.use.unique.column.names= false", true);
        EXPECT_TRUE(fixture.m_unique.IsUniqueColumnNameEnabled(nullptr));
        // An empty value changes nothing.
        fixture.Run(fixture.m_unique, "set hive.resultset.use.unique.column.names=", true);
        EXPECT_TRUE(fixture.m_unique.IsUniqueColumnNameEnabled(nullptr));
    }

    TEST(TolvaSSPropertyManager, QuotedIdentifiersFollowTheValueList)
    {
        PropertyFixture fixture;
        EXPECT_FALSE(fixture.m_quoted.IsNoQuotes());
        // The value is a comma-separated list, and "none" as one of its entries turns quoting off.
        // Here the entry is " None ", so blanks and case are ignored, unlike in the unique column
        // names manager.
        fixture.Run(fixture.m_quoted, "set hive.support.quoted.identifiers=column, None ", true);
        EXPECT_TRUE(fixture.m_quoted.IsNoQuotes());
        // Refused, so the earlier "none" still stands. The same text, accepted in the next step,
        // replaces the list and allows quotes again.
        fixture.Run(fixture.m_quoted, "set hive.support.quoted.identifiers=column", false);
        EXPECT_TRUE(fixture.m_quoted.IsNoQuotes());
        fixture.Run(fixture.m_quoted, "set hive.support.quoted.identifiers=column", true);
        EXPECT_FALSE(fixture.m_quoted.IsNoQuotes());
    }

    TEST(TolvaSSPropertyManager, DescribeStatementsQuoteOnlyWhileTheServerAcceptsQuotes)
    {
        PropertyFixture fixture;
        const std::string schema = "sales`db";
        const std::string table = "or ders";
        // With a schema and a table given, the text passed in is not what runs: NotifyExecBegin
        // puts a DESC statement in its place.
        auto describe = fixture.Context("ignored", &schema, &table);
        fixture.m_quoted.NotifyExecBegin(*describe, nullptr);
        // A backtick inside a name is doubled, so sales`db becomes `sales``db`; the blank in the
        // table name needs only the surrounding quotes.
        EXPECT_EQ("DESC `sales``db`.`or ders`", describe->GetStatementText());
        fixture.m_quoted.NotifyExecEnd(*describe);

        fixture.Run(fixture.m_quoted, "set hive.support.quoted.identifiers=none", true);
        // Bare, a name that is not a plain identifier would be pasted into the statement:
        // refused, and the refusal leaves the manager unlocked.
        auto bare = fixture.Context("ignored", &schema, &table);
        // No NotifyExecEnd follows for this context, because its begin threw. The manager has to
        // clean up by itself before the exception leaves.
        EXPECT_THROW(fixture.m_quoted.NotifyExecBegin(*bare, nullptr), Kelvo::Support::ErrorException);
        const std::string plainSchema = "sales_db";
        const std::string plainTable = "orders2";
        auto plain = fixture.Context("ignored", &plainSchema, &plainTable);
        fixture.m_quoted.NotifyExecBegin(*plain, nullptr);
        EXPECT_EQ("DESC sales_db.orders2", plain->GetStatementText());
        fixture.m_quoted.NotifyExecEnd(*plain);

        // The schema name "#TEMP" is left out of the statement, so only the quoted table name
        // remains.
        EXPECT_EQ("DESC `t`", TolvaQuotedIDManager::BuildDescStatement("#TEMP", "t", true));
    }

    TEST(TolvaSSPropertyManager, AStatementWithoutTheKeyTakesNoLock)
    {
        PropertyFixture fixture;
        auto context = fixture.Context("select 1");
        fixture.m_unique.NotifyExecBegin(*context, nullptr);
        // Another thread reads at once: nothing is held.
        bool value = true;
        // This has to be a second thread: the thread that begins a statement can read without
        // waiting on itself, so a read from here would prove nothing. A lock still held would show
        // as a join that does not return.
        std::thread reader([&] { value = fixture.m_unique.IsUniqueColumnNameEnabled(nullptr); });
        reader.join();
        EXPECT_FALSE(value);
        fixture.m_unique.NotifyExecEnd(*context);
    }

    TEST(TolvaSSPropertyManager, AReaderDuringASetSeesTheStatementsOutcome)
    {
        struct OutcomeCase
        {
            const char* m_name;
            bool m_isSucceeded;
            bool m_expected;
        };
        const OutcomeCase cases[] = {
            {"accepted: the new value", true, true},
            {"refused: the old value", false, false},
        };
        for (const OutcomeCase& entry : cases)
        {
            SCOPED_TRACE(entry.m_name);
            // A new fixture for each case, so the outcome of one does not become the starting
            // value of the next.
            PropertyFixture fixture;
            // Settled once before: a reader must not keep answering from that state.
            fixture.Run(fixture.m_unique, "set hive.resultset.use.unique.column.names=false", true);
            auto context = fixture.Context("set hive.resultset.use.unique.column.names=true");
            fixture.m_unique.NotifyExecBegin(*context, nullptr);
            // The setting statement's own thread reads the value it had, without waiting on itself.
            EXPECT_FALSE(fixture.m_unique.IsUniqueColumnNameEnabled(nullptr));
            std::atomic<bool> isRead{false};
            // Starts as the opposite of the expected value, so a read that never stored its result
            // fails the check below.
            bool value = !entry.m_expected;
            std::thread reader([&] {
                value = fixture.m_unique.IsUniqueColumnNameEnabled(nullptr);
                isRead = true;
            });
            // Gives a reader that wrongly does not wait the time to finish and set isRead, which
            // also ends the loop early. The bound is needed because in the expected case isRead
            // stays false until NotifyExecEnd below.
            for (int i = 0; (i < 1000) && !isRead; ++i)
            {
                std::this_thread::yield();
            }
            EXPECT_FALSE(isRead);
            context->m_isSucceeded = entry.m_isSucceeded;
            fixture.m_unique.NotifyExecEnd(*context);
            // Value is a plain bool, so it may be looked at only after the join, which orders the
            // reader's write before the check.
            reader.join();
            EXPECT_EQ(entry.m_expected, value);
            // Afterwards every thread reads the outcome at once.
            EXPECT_EQ(entry.m_expected, fixture.m_unique.IsUniqueColumnNameEnabled(nullptr));
        }
    }

    TEST(TolvaSSPropertyManager, KeyNamesAndNoServerRefresh)
    {
        PropertyFixture fixture;
        EXPECT_EQ("hive.resultset.use.unique.column.names", fixture.m_unique.GetSSPKeyName());
        EXPECT_EQ("hive.support.quoted.identifiers", fixture.m_quoted.GetSSPKeyName());
        EXPECT_FALSE(fixture.m_unique.IsSSPRefreshSupported());
        EXPECT_FALSE(fixture.m_quoted.IsSSPRefreshSupported());
        // Opening a session marks the value as due for a refresh. The mark stays through
        // RefreshSSProperty, which has nothing to ask, and goes away with the accepted set below.
        fixture.m_unique.NotifyOpenSession();
        EXPECT_TRUE(fixture.m_unique.IsRefreshRequired());
        // Without refresh support the server is never asked (a null client is never used).
        fixture.m_unique.RefreshSSProperty(nullptr);
        fixture.Run(fixture.m_unique, "set hive.resultset.use.unique.column.names=true", true);
        EXPECT_FALSE(fixture.m_unique.IsRefreshRequired());
    }

    /// Runs statements through the service client against the service test server.
    struct ClientPropertyFixture : public SessionFixture
    {
        ClientPropertyFixture()
        {
            // The pattern is a regular expression, hence the escaped dots. It is registered before
            // Start, so it is in place before the session opens.
            m_server.AddScenario(SessionRefusing("set hive\\.support\\.quoted\\.identifiers=refused"));
            Start();
            // The managers are members and already built when this body runs, so their addresses
            // are valid. The list is filled before the client that receives it is created.
            m_listeners = {&m_quoted, &m_unique};
            m_client = std::make_unique<Kelvo::Tolva::TolvaTCLIServiceClient>(&m_logger, m_settings, nullptr, nullptr,
                                                                               *m_pool, *m_session, m_listeners);
        }

        ~ClientPropertyFixture()
        {
            // Ends the client while the pool, the session and the managers it was given still
            // exist.
            m_client.reset();
        }

        // Uses m_settings of the base class, which is complete before the members here are built.
        TolvaUniqueColumnNameManager m_unique{nullptr, &m_settings, {}};
        TolvaQuotedIDManager m_quoted{nullptr, &m_settings, {}};
        std::vector<Kelvo::Tolva::TolvaSSPropertyManager*> m_listeners;
        std::unique_ptr<Kelvo::Tolva::TolvaTCLIServiceClient> m_client;
    };

    TEST(TolvaSSPropertyManager, StatementsThroughTheClientChangeTheValueAfterTheServerAccepted)
    {
        ClientPropertyFixture fixture;
        // The value sent is " none" with its leading blank, and it still counts as "none".
        fixture.m_client->ExecuteStatement("SET hive.support.quoted.identifiers = none", nullptr);
        EXPECT_TRUE(fixture.m_quoted.IsNoQuotes());
        EXPECT_THROW(fixture.m_client->ExecuteStatement("set hive.support.quoted.identifiers=refused", nullptr),
                     Kelvo::Support::ErrorException);
        // Refused: unchanged, and the lock was released on the throw.
        EXPECT_TRUE(fixture.m_quoted.IsNoQuotes());
        bool released = false;
        // Read from another thread, as the one that ran the statement might pass a lock it still
        // holds. A true result shows both that the lock is free and that the value is unchanged.
        std::thread reader([&] { released = fixture.m_quoted.IsNoQuotes(); });
        reader.join();
        EXPECT_TRUE(released);
        fixture.m_client->ExecuteStatement("set hive.resultset.use.unique.column.names=true", nullptr);
        // Passes a real client where the other tests pass null; the value set through that client
        // is what comes back.
        EXPECT_TRUE(fixture.m_unique.IsUniqueColumnNameEnabled(fixture.m_client.get()));
    }
}

namespace
{
    /// A manager that fails at the begin or the end of every execution.
    class FailingManager : public Kelvo::Tolva::TolvaSSPropertyManager
    {
    public:
        FailingManager(Kelvo::Tolva::TolvaSettings* in_settings, bool in_failAtBegin)
            : TolvaSSPropertyManager(nullptr, in_settings, {}), m_failAtBegin(in_failAtBegin)
        {
        }

        std::string GetSSPKeyName() const override
        {
            // Matches no statement in these tests, so the failures come from the overrides below
            // and not from a value being set.
            return "failing.key";
        }

        void ApplySettingsFromSSPValue(const std::string&) override
        {
        }

        bool HandleExecBegin(Kelvo::Tolva::TolvaQueryExecutionContext&, Kelvo::Tolva::ITolvaHiveClient*) override
        {
            if (m_failAtBegin)
            {
                throw std::runtime_error("begin failed");
            }
            return false;
        }

        bool HandleExecEnd(Kelvo::Tolva::TolvaQueryExecutionContext&) override
        {
            // Thrown whatever m_failAtBegin says, so a manager built with false passes the begin
            // and fails only here.
            throw std::runtime_error("end failed");
        }

        bool IsSSPRefreshSupported() const override
        {
            return false;
        }

    private:
        bool m_failAtBegin;
    };

    TEST(TolvaSSPropertyManager, ListenerFailuresLeaveNoLockHeld)
    {
        PropertyFixture fixture;
        const std::string set = "set hive.resultset.use.unique.column.names=true";
        {
            SCOPED_TRACE("a listener fails at the end");
            FailingManager failing(&fixture.m_settings, false);
            // The failing manager stands before the one that holds the lock. A scope that walked
            // the list in order and stopped at the first failure would never end m_unique, and the
            // reader below would hang.
            const std::vector<Kelvo::Tolva::TolvaSSPropertyManager*> listeners{&failing, &fixture.m_unique};
            auto context = fixture.Context(set);
            {
                // The end is sent when the scope closes, so m_isSucceeded is set inside the block.
                // Destructors are noexcept by default, so the failure at the end has to be
                // absorbed within the scope; if it escaped the destructor, the process would
                // terminate.
                Kelvo::Tolva::TolvaExecutionListenerScope scope(listeners, *context, nullptr);
                context->m_isSucceeded = true;
            }
            bool value = false;
            // A true result shows that the lock was released and also that the accepted value was
            // applied despite the other listener's failure.
            std::thread reader([&] { value = fixture.m_unique.IsUniqueColumnNameEnabled(nullptr); });
            reader.join();
            EXPECT_TRUE(value);
        }
        {
            SCOPED_TRACE("a listener fails at the begin");
            FailingManager failing(&fixture.m_settings, true);
            // Here m_unique comes first, so it has already begun its set when the second manager
            // throws.
            const std::vector<Kelvo::Tolva::TolvaSSPropertyManager*> listeners{&fixture.m_unique, &failing};
            auto context = fixture.Context("set hive.resultset.use.unique.column.names=false");
            // The destructor of an object whose constructor throws does not run, so the
            // constructor itself has to end the listeners it had already begun before it passes
            // the exception on.
            EXPECT_THROW(Kelvo::Tolva::TolvaExecutionListenerScope(listeners, *context, nullptr), std::runtime_error);
            // Starts false, while the block above left the property true, so a true result can
            // only come from a completed read of the old value.
            bool value = false;
            std::thread reader([&] { value = fixture.m_unique.IsUniqueColumnNameEnabled(nullptr); });
            reader.join();
            // Released, and not applied: the statement never ran.
            EXPECT_TRUE(value);
        }
    }
}
