/*
 * Runs batches of short scripted texts through the statement's ExecuteBatch and checks what comes
 * back: the entries, the order of executor calls, the warning listener and the log lines. Run
 * passes the texts to BatchStatement, whose ScriptedEngine makes a ScriptedExecutor for a text,
 * and that text decides how the executor behaves. Statement, engine and executors share one
 * CallLog owned by the fixture, so the order of calls can be compared across a whole batch.
 * Entries turns a batch result into strings by reading it to its end, so a test calls it once for
 * each result.
 */
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ConnectionTestSupport.h"
#include "DSI/DSIConnProperties.h"
#include "DSI/DSIDriverProperties.h"
#include "DSI/DSIException.h"
#include "DSI/DSIResults.h"
#include "DSI/DSIRowCountResult.h"
#include "DSI/IBatchResult.h"
#include "DSI/IDataEngine.h"
#include "DSI/IParameterSetIter.h"
#include "DSI/IParameterSetStatusSet.h"
#include "DSI/IQueryExecutor.h"
#include "MemoryDSILogger.h"
#include "Support/AttributeData.h"
#include "Support/TypedDataWrapper/ValueTestHelpers.h"

using namespace Kelvo::DSI;
using namespace Kelvo::Support;
using namespace KelvoTest;

namespace
{
    // What the scripted executors did, in order.
    using CallLog = std::vector<std::string>;

    // A result that claims to be a result set.
    class ResultSetStandIn : public DSIRowCountResult
    {
    public:
        // The count of -1 is the one "DDL" uses for an unknown count. The batch has to refuse this
        // result because of its type, since it is otherwise an ordinary row count result.
        ResultSetStandIn() : DSIRowCountResult(-1)
        {
        }

        ResultType GetResultType() override
        {
            return RESULT_SET;
        }
    };

    // An executor whose behaviour is named by its statement text:
    // "UPDATE <n>" a row count of n; "DDL" an unknown count; "PARAM" one parameter;
    // "SELECT" a result set; "NONE" no result; "TWO" two results; "POST" posts an error and
    // a warning; "STATUS" marks its parameter set failed without posting; "STATUSPOST" marks
    // it failed and posts; "THROW" and "THROWSTD" fail in Execute; "PUSH" and "PUSHBAD" push
    // parameter data during execution (the second still asking for data afterwards).
    class ScriptedExecutor : public IQueryExecutor
    {
    public:
        // The log is borrowed and written to during execution, so it has to outlive the executor.
        // The fixture owns it.
        ScriptedExecutor(std::string in_text, CallLog* io_log) : m_text(std::move(in_text)), m_log(io_log)
        {
        }

        void CancelExecute() override
        {
        }

        void ClearCancel() override
        {
        }

        // Null until Execute has run, because the container is created there. The executor keeps
        // ownership, so the pointer is good only while the executor lives and is not executed
        // again.
        DSIResults* GetResults() override
        {
            return m_results.get();
        }

        // A text with a parameter is refused before it runs: StopOnError finds neither "finalize
        // PARAM" nor "execute PARAM" in the log.
        std::uint16_t GetNumParams() override
        {
            return ("PARAM" == m_text) ? 1 : 0;
        }

        // Logged so that tests can see on which side of "execute" it falls. That side depends on
        // the mode returned by GetPushedParamMode.
        void FinalizePushedParamData() override
        {
            m_log->push_back("finalize " + m_text);
        }

        PushedParamMode GetPushedParamMode() override
        {
            // Searching backwards from position 0 can match only at the start, so this is a prefix
            // test. "PUSH" and "PUSHBAD" both select the mode during execution, while a text such
            // as "UPDATE 3" selects the mode before it.
            return (0 == m_text.rfind("PUSH", 0)) ? PUSH_PARAMS_DURING_EXECUTE : PUSH_PARAMS_BEFORE_EXECUTE;
        }

        bool GetNextPushedParamRequested(std::uint32_t& out_paramSet, std::uint16_t& out_param) override
        {
            // Both outputs are set whatever the answer is. Only "PUSHBAD" returns true, which
            // claims that parameter 1 of set 1 still wants data after execution.
            out_paramSet = 1;
            out_param = 1;
            return "PUSHBAD" == m_text;
        }

        void Execute(
            IWarningListener* in_listener,
            IParameterSetIter* in_input,
            IParameterSetIter* in_output,
            IParameterSetStatusSet* in_statusSet) override
        {
            m_log->push_back("execute " + m_text);
            // Even a text without parameters runs with one parameter set, which is empty. The
            // calls must stay in this order: the first Next moves onto that set, IsEmpty looks at
            // it, and the second Next finds the end.
            EXPECT_TRUE(in_input->Next());
            EXPECT_TRUE(in_input->IsEmpty());
            EXPECT_FALSE(in_input->Next());
            EXPECT_EQ(1u, in_output->GetParameterSetCount());
            // The status has to start as unused, so that a later PARAM_SET_ERROR can come only
            // from this executor.
            EXPECT_EQ(PARAM_SET_UNUSED, in_statusSet->GetStatus(1));

            // Created before the throwing texts are handled, so GetResults is not null even after
            // a failed Execute. A second Execute would replace the results of the first.
            m_results = std::make_unique<DSIResults>();
            if ("THROW" == m_text)
            {
                // The two throwing texts cover both kinds of failure: this one carries a message
                // key, the next one only a plain text. Both have to end up as errors of the text
                // that caused them.
                throw DSIException(kelvo_wstring(u"ServerFailed"), {});
            }
            if ("THROWSTD" == m_text)
            {
                throw std::runtime_error("socket closed");
            }
            if ("POST" == m_text || "STATUSPOST" == m_text)
            {
                // The warning goes out before the error, so the tests can check that the two take
                // different ways: the warning reaches the statement's own listener, the error
                // stays with the batch entry. The error names row 1, which is read back later,
                // while the warning has -1.
                in_listener->PostWarning(DIAG_GENERAL_WARNING, DSI_ERROR, kelvo_wstring(u"SlowQuery"), -1, -1);
                in_listener->PostError(DIAG_GENERAL_ERROR, DSI_ERROR, kelvo_wstring(u"RowRejected"), 1, -1);
            }
            if ("STATUS" == m_text || "STATUSPOST" == m_text)
            {
                // Execution goes on after this, and a row count of 1 is still added below. The
                // text therefore has to fail because of its status and not because a result is
                // missing.
                in_statusSet->SetStatus(1, PARAM_SET_ERROR);
            }
            if ("SELECT" == m_text)
            {
                m_results->AddResult(std::make_unique<ResultSetStandIn>());
            }
            else if (0 == m_text.rfind("UPDATE ", 0))
            {
                // "UPDATE " has seven characters, so "UPDATE 3" leaves "3" and gives a row count
                // of 3. A text without a number after the blank would make stoll throw.
                m_results->AddResult(std::make_unique<DSIRowCountResult>(std::stoll(m_text.substr(7))));
            }
            else if ("TWO" == m_text)
            {
                m_results->AddResult(std::make_unique<DSIRowCountResult>(1));
                m_results->AddResult(std::make_unique<DSIRowCountResult>(2));
            }
            else if ("NONE" != m_text)
            {
                // The remaining texts, among them "POST", "STATUS" and "PUSH", get a count of 1,
                // and "DDL" gets -1. "NONE" skips this branch and leaves the container empty.
                m_results->AddResult(std::make_unique<DSIRowCountResult>(("DDL" == m_text) ? -1 : 1));
            }
        }

    private:
        std::string m_text;
        CallLog* m_log;
        std::unique_ptr<DSIResults> m_results;
    };

    // Makes the scripted executors and checks that the statement has marked the engine as internal
    // before it prepares a text.
    class ScriptedEngine : public IDataEngine
    {
    public:
        explicit ScriptedEngine(CallLog* io_log) : m_log(io_log)
        {
        }

        std::unique_ptr<IResult> MakeNewMetadataResult(
            std::int32_t, const std::vector<Variant>&, const kelvo_wstring&, const kelvo_wstring&, bool) override
        {
            throw std::logic_error("no catalog calls in the batch tests");
        }

        std::unique_ptr<IQueryExecutor> Prepare(const kelvo_wstring& in_sqlQuery, bool in_isAutoIPD) override
        {
            // SetInternalFlag has to be called before Prepare. Otherwise the flag is still false
            // here and the test fails.
            EXPECT_TRUE(m_isInternal);
            EXPECT_FALSE(in_isAutoIPD);
            return std::make_unique<ScriptedExecutor>(in_sqlQuery.GetAsUTF8(), m_log);
        }

        void SetInternalFlag() override
        {
            m_isInternal = true;
        }

        void SetDirectExecute() override
        {
        }

    private:
        CallLog* m_log;
        bool m_isInternal = false;
    };

    // Supplies what the base statement needs to run a batch: the scripted engine and the recording
    // logger. It owns neither the call log nor the logger, so both must outlive it.
    class BatchStatement : public DSIStatement
    {
    public:
        BatchStatement(IConnection* in_connection, CallLog* io_log, ILogger* in_logger) :
            DSIStatement(in_connection, true),
            m_log(io_log),
            m_logger(in_logger)
        {
        }

        std::unique_ptr<IDataEngine> CreateDataEngine() override
        {
            return std::make_unique<ScriptedEngine>(m_log);
        }

        ILogger* GetLog() override
        {
            return m_logger;
        }

    private:
        CallLog* m_log;
        ILogger* m_logger;
    };

    // Native SQL: "native:<text>" becomes <text>; "broken" cannot be translated.
    class BatchConnection : public TestConnection
    {
    public:
        using TestConnection::TestConnection;

        void ToNativeSQL(const kelvo_wstring& in_string, kelvo_wstring& out_nativeString) override
        {
            // The prefix "native:" has seven characters, so "native:UPDATE 4" becomes "UPDATE 4".
            // A text without it passes unchanged, which lets "THROW" keep its meaning when
            // translation is on.
            const std::string text = in_string.GetAsUTF8();
            if ("broken" == text)
            {
                throw DSIException(kelvo_wstring(u"NativeSqlFailed"), {});
            }
            out_nativeString = kelvo_wstring::CreateFromUTF8((0 == text.rfind("native:", 0)) ? text.substr(7) : text);
        }
    };

    // Holds one connection and one statement for each test, with the test's own listener
    // registered on the statement. That listener shows what leaves the batch, and its address
    // shows whether the batch has put it back.
    class ExecuteBatchTest : public ConnectionFixture
    {
    protected:
        ExecuteBatchTest() :
            m_connection(&m_environment, true),
            m_statement(&m_connection, &m_calls, &m_logger)
        {
            // The level is set to trace so that the tests can read both LOG_INFO and LOG_DEBUG
            // lines from the logger.
            m_logger.SetLogLevel(LOG_TRACE);
            m_statement.RegisterWarningListener(&m_own);
        }

        // Converts the literals and runs them as one batch. The converted texts exist only until
        // this returns, while the result is read afterwards.
        std::unique_ptr<IBatchResult> Run(const std::vector<std::u16string>& in_texts)
        {
            std::vector<kelvo_wstring> texts;
            for (const std::u16string& text : in_texts)
            {
                texts.emplace_back(text);
            }
            return m_statement.ExecuteBatch(texts);
        }

        // The entries of a batch result: "count 3", "unknown", or "errors Key1,Key2".
        static std::vector<std::string> Entries(IBatchResult& io_result)
        {
            std::vector<std::string> entries;
            // MoveNext has to be called before the first entry can be read, and BATCH_ENTRY_NONE
            // marks the end.
            for (BatchEntryKind kind = io_result.MoveNext(); BATCH_ENTRY_NONE != kind; kind = io_result.MoveNext())
            {
                if (BATCH_ENTRY_ERRORS == kind)
                {
                    std::string keys;
                    for (const ErrorException& error : io_result.GetCurrentErrors())
                    {
                        // The separator is added only when a key is already there, so two errors
                        // give "Key1,Key2". An error without a key contributes its text, as with
                        // "errors socket closed".
                        keys += (keys.empty() ? "" : ",") + error.GetMessageKeyOrText().GetAsUTF8();
                    }
                    entries.push_back("errors " + keys);
                    continue;
                }
                // An entry with a row count must not carry errors as well.
                EXPECT_TRUE(io_result.GetCurrentErrors().empty());
                std::uint64_t count = 0;
                // A false return means that the count is not known, so the variable is not used
                // and the entry reads "unknown".
                entries.push_back(io_result.GetCurrentRowCount(count) ? "count " + std::to_string(count) : "unknown");
            }
            return entries;
        }

        std::vector<std::string> LogMessages(LogLevel in_level) const
        {
            std::vector<std::string> messages;
            for (const MemoryDSILogger::Line& line : m_logger.Lines())
            {
                if (line.m_level == in_level)
                {
                    messages.push_back(line.m_message);
                }
            }
            return messages;
        }

        // Members are built in this order and destroyed in reverse. The log, logger and listener
        // come first because the statement holds pointers to them, and the connection comes before
        // the statement that is made from it.
        CallLog m_calls;
        MemoryDSILogger m_logger;
        Testing::RecordingWarningListener m_own;
        BatchConnection m_connection;
        BatchStatement m_statement;
    };

    // Without texts there is still a result object, one that ends at once. No executor runs and
    // the listener is unchanged.
    TEST_F(ExecuteBatchTest, EmptyBatch)
    {
        auto result = Run({});
        EXPECT_EQ(BATCH_ENTRY_NONE, result->MoveNext());
        EXPECT_EQ(&m_own, m_statement.GetWarningListener());
        EXPECT_TRUE(m_calls.empty());
    }

    TEST_F(ExecuteBatchTest, RowCountsKnownAndUnknown)
    {
        auto result = Run({u"UPDATE 3", u"DDL"});
        ASSERT_EQ(BATCH_ENTRY_ROW_COUNT, result->MoveNext());
        std::uint64_t count = 0;
        EXPECT_TRUE(result->GetCurrentRowCount(count));
        EXPECT_EQ(3u, count);
        ASSERT_EQ(BATCH_ENTRY_ROW_COUNT, result->MoveNext());
        // The entry of "DDL" is still a row count entry. Only the return value tells that the
        // count is unknown.
        EXPECT_FALSE(result->GetCurrentRowCount(count));
        EXPECT_EQ(BATCH_ENTRY_NONE, result->MoveNext());
        // Outside push mode, finalize comes before execute, and the first text is done before the
        // second begins.
        EXPECT_EQ((CallLog{"finalize UPDATE 3", "execute UPDATE 3", "finalize DDL", "execute DDL"}), m_calls);
        EXPECT_TRUE(m_own.Take().empty());
    }

    // The text to run and the beginning of the entry it should give, in the form that Entries
    // writes.
    struct FailingTextCase
    {
        const char16_t* m_text;
        const char* m_entry;
    };

    class ExecuteBatchFailureTest : public ExecuteBatchTest, public ::testing::WithParamInterface<FailingTextCase>
    {
    };

    TEST_P(ExecuteBatchFailureTest, FailureBecomesTheTextsErrors)
    {
        // The good text comes second, to show that a failure does not end the batch when stopping
        // on errors has not been asked for.
        auto result = Run({GetParam().m_text, u"UPDATE 1"});
        const std::vector<std::string> entries = Entries(*result);
        ASSERT_EQ(2u, entries.size());
        // Finding the expected text at position 0 is a prefix match, so an entry may go on after
        // it, for example with more detail from an exception.
        EXPECT_EQ(0u, entries[0].find(GetParam().m_entry)) << entries[0];
        EXPECT_EQ("count 1", entries[1]);
        // The errors went to the batch result, not to the statement.
        for (const std::string& post : m_own.Take())
        {
            // Posts may be left here, since "POST" and "STATUSPOST" send a warning to this
            // listener. None of them may be an error.
            EXPECT_EQ(std::string::npos, post.find("error")) << post;
        }
        EXPECT_EQ(&m_own, m_statement.GetWarningListener());
    }

    // The cases differ in where the failure comes from: a text refused before it runs, an
    // unsuitable number or type of results, a failed status, a posted error or an exception.
    // "STATUS" has no posted error and gets the general key, while "STATUSPOST" starts with the
    // error that was posted.
    INSTANTIATE_TEST_SUITE_P(
        Texts,
        ExecuteBatchFailureTest,
        ::testing::Values(
            FailingTextCase{u"PARAM", "errors ExecuteBatchParameters"},
            FailingTextCase{u"SELECT", "errors ExecuteBatchResultSet"},
            FailingTextCase{u"NONE", "errors ExecuteBatchNoResults"},
            FailingTextCase{u"TWO", "errors ExecuteBatchMultipleResults"},
            FailingTextCase{u"STATUS", "errors ExecuteBatchUnknownError"},
            FailingTextCase{u"STATUSPOST", "errors RowRejected"},
            FailingTextCase{u"POST", "errors RowRejected"},
            FailingTextCase{u"THROW", "errors ServerFailed"},
            FailingTextCase{u"THROWSTD", "errors socket closed"},
            // A failed internal check reaches the application as a fixed text.
            FailingTextCase{u"PUSHBAD", "errors Internal error of the driver"}));

    TEST_F(ExecuteBatchTest, PostedErrorStaysWithTheTextAndWarningsPassAtOnce)
    {
        auto result = Run({u"POST"});
        ASSERT_EQ(BATCH_ENTRY_ERRORS, result->MoveNext());
        // The size is checked with ASSERT because the next line takes the first element.
        ASSERT_EQ(1u, result->GetCurrentErrors().size());
        const ErrorException& error = result->GetCurrentErrors()[0];
        EXPECT_EQ(kelvo_wstring(u"RowRejected"), error.GetMessageKeyOrText());
        // Row 1 comes from the executor's PostError call and has to survive until the result is
        // read.
        EXPECT_EQ(1, error.GetRowNumber());
        const std::vector<std::string> posts = m_own.Take();
        ASSERT_EQ(1u, posts.size());
        EXPECT_EQ(0u, posts[0].find("warning 01000 2 SlowQuery"));
    }

    TEST_F(ExecuteBatchTest, StopOnError)
    {
        m_connection.SetProperty(DSI_CONN_STOP_ON_ERROR, AttributeData::MakeNewUInt32AttributeData(1));
        auto stopped = Run({u"UPDATE 1", u"PARAM", u"UPDATE 2"});
        EXPECT_EQ((std::vector<std::string>{"count 1", "errors ExecuteBatchParameters"}), Entries(*stopped));
        // "PARAM" leaves no calls because it is refused before it runs, and "UPDATE 2" leaves none
        // because the batch has already stopped.
        EXPECT_EQ((CallLog{"finalize UPDATE 1", "execute UPDATE 1"}), m_calls);

        m_calls.clear();
        // With the property back at 0, the same texts give three entries. The property is
        // therefore read again for a later batch on the same statement.
        m_connection.SetProperty(DSI_CONN_STOP_ON_ERROR, AttributeData::MakeNewUInt32AttributeData(0));
        auto complete = Run({u"UPDATE 1", u"PARAM", u"UPDATE 2"});
        EXPECT_EQ((std::vector<std::string>{"count 1", "errors ExecuteBatchParameters", "count 2"}), Entries(*complete));
    }

    TEST_F(ExecuteBatchTest, TwoBatchesAreIndependent)
    {
        auto first = Run({u"UPDATE 5"});
        auto second = Run({u"THROW", u"UPDATE 6"});
        // Both results are read after both batches have run, so the first must keep its entries
        // when the statement is used again.
        EXPECT_EQ((std::vector<std::string>{"count 5"}), Entries(*first));
        EXPECT_EQ((std::vector<std::string>{"errors ServerFailed", "count 6"}), Entries(*second));
        EXPECT_EQ(&m_own, m_statement.GetWarningListener());
    }

    TEST_F(ExecuteBatchTest, ListenerRestoredWhenTheBatchFails)
    {
        // Translation has to be turned on here. Without it, "broken" would run like an ordinary
        // text and give a count of 1 instead of a failure.
        m_driver.SetProperty(DSI_DRIVER_BATCH_TO_NATIVE_SQL, AttributeData::MakeNewInt32AttributeData(1));
        // A failed translation makes the whole batch fail with an exception, unlike a failed
        // execution, which becomes an entry. No result is returned, even for the good first text.
        EXPECT_EQ("NativeSqlFailed", CaptureFailure([&]() { Run({u"UPDATE 1", u"broken"}); }).m_keyOrText);
        EXPECT_EQ(&m_own, m_statement.GetWarningListener());

        // The statement can run the next batch, translated this time.
        m_calls.clear();
        auto result = Run({u"native:UPDATE 4"});
        EXPECT_EQ((std::vector<std::string>{"count 4"}), Entries(*result));
        EXPECT_EQ((CallLog{"finalize UPDATE 4", "execute UPDATE 4"}), m_calls);
    }

    TEST_F(ExecuteBatchTest, StatementWithoutListenerCannotRunABatch)
    {
        m_statement.RegisterWarningListener(nullptr);
        // The batch needs a listener to work with and refuses before an executor is called, so the
        // call log stays empty.
        EXPECT_THROW(Run({u"UPDATE 1"}), std::runtime_error);
        EXPECT_EQ(nullptr, m_statement.GetWarningListener());
        EXPECT_TRUE(m_calls.empty());
    }

    TEST_F(ExecuteBatchTest, PushedDataIsFinalisedAfterExecutionInPushMode)
    {
        auto result = Run({u"PUSH"});
        EXPECT_EQ((std::vector<std::string>{"count 1"}), Entries(*result));
        // This is the reverse of the usual order: pushed data arrives during execution, so it can
        // be finalised only afterwards.
        EXPECT_EQ((CallLog{"execute PUSH", "finalize PUSH"}), m_calls);
    }

    TEST_F(ExecuteBatchTest, QueryLogLevelGivenUnsignedStillRunsTheBatch)
    {
        // The property is given as an unsigned value, where the next test uses a signed one. Level
        // 4 has to give the same LOG_INFO line either way.
        m_driver.SetProperty(DSI_DRIVER_LOG_QUERY_AT_PREPARE, AttributeData::MakeNewUInt32AttributeData(4));
        auto result = Run({u"UPDATE 3"});
        EXPECT_EQ(std::vector<std::string>{"count 3"}, Entries(*result));
        EXPECT_EQ(std::vector<std::string>{"Executing query: UPDATE 3"}, LogMessages(LOG_INFO));
    }

    TEST_F(ExecuteBatchTest, QueryTextsLoggedAtTheDriversLevel)
    {
        m_driver.SetProperty(DSI_DRIVER_BATCH_TO_NATIVE_SQL, AttributeData::MakeNewInt32AttributeData(1));
        m_driver.SetProperty(DSI_DRIVER_LOG_QUERY_AT_PREPARE, AttributeData::MakeNewInt32AttributeData(0));
        Run({u"native:UPDATE 3"});
        // With level 0, the query text must not be logged at any level, neither before nor after
        // translation. Both spellings are searched because the messages use "Query" as well as
        // "query".
        for (const MemoryDSILogger::Line& line : m_logger.Lines())
        {
            EXPECT_EQ(std::string::npos, line.m_message.find("query")) << line.m_message;
            EXPECT_EQ(std::string::npos, line.m_message.find("Query")) << line.m_message;
        }
        EXPECT_EQ(std::vector<std::string>{"Result for statement 0 is KNOWN_ROWCOUNT(3)"}, LogMessages(LOG_DEBUG));

        m_driver.SetProperty(DSI_DRIVER_LOG_QUERY_AT_PREPARE, AttributeData::MakeNewInt32AttributeData(4));
        Run({u"native:UPDATE 3", u"THROW"});
        // The lines come in pairs for a text, first as given and then as run, and the second text
        // follows after the first pair. "THROW" reads the same in both because it has no prefix to
        // remove.
        EXPECT_EQ((std::vector<std::string>{"Query before IConnection::ToNativeSql: native:UPDATE 3",
                                            "Executing query: UPDATE 3",
                                            "Query before IConnection::ToNativeSql: THROW",
                                            "Executing query: THROW"}),
                  LogMessages(LOG_INFO));
        // The logger keeps its lines between batches, so the first entry is left from the run at
        // level 0. Numbering starts again at 0 for the second batch, which gives statement 0 twice
        // and then statement 1.
        EXPECT_EQ((std::vector<std::string>{"Result for statement 0 is KNOWN_ROWCOUNT(3)",
                                            "Result for statement 0 is KNOWN_ROWCOUNT(3)",
                                            "Result for statement 1 is ERRORS(0)"}),
                  LogMessages(LOG_DEBUG));
    }
}
