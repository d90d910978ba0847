/*
 * Drives the query executor against a scripted result factory, then tests the execution context,
 * the joining of pushed chunks and the parameter cache on their own. A usual run makes the
 * executor, may push and finalize parameter data, calls Execute with the iterators and statuses of
 * an ExecuteCall, and takes the results once. When data is pushed during execution, Execute
 * returns early and the loop of requests and pushes carries the run forward. The shared script is
 * told which set fails and records the executed sets and the values they saw. Tests that need a
 * new executor under other settings reset the executor first and then its engine.
 */
#include <sql.h>
#include <sqlext.h>

#include <cstdint>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "DSI/DSIResultsReader.h"
#include "DSI/IParameterManager.h"
#include "DSI/IResult.h"
#include "DSIExtTestSupport.h"
#include "SQLEngine/DSIExt/DSIExtParameterCacheManager.h"
#include "SQLEngine/DSIExt/DSIExtParameterChunk.h"
#include "SQLEngine/Executor/Materializer/ETKelvoMaterializer.h"
#include "SQLEngine/Executor/Materializer/ETResults.h"
#include "SQLEngine/Pipeline/DSIExtExecutionContext.h"

namespace
{
    using namespace Kelvo::SQLEngine;
    using Kelvo::DSI::ParameterSetStatus;
    using Kelvo::Support::AttributeData;
    using Kelvo::Support::kelvo_wstring;
    using KelvoTest::CaptureFailure;
    using KelvoTest::Failure;
    using Statuses = std::vector<ParameterSetStatus>;

    constexpr ParameterSetStatus OK_SET = Kelvo::DSI::PARAM_SET_SUCCESS;
    constexpr ParameterSetStatus FAILED_SET = Kelvo::DSI::PARAM_SET_ERROR;
    constexpr ParameterSetStatus UNUSED_SET = Kelvo::DSI::PARAM_SET_UNUSED;

    /// One Execute call's iterators, status set and listener.
    struct ExecuteCall
    {
        // One count sizes both iterators and the status set, so they agree on the number of sets.
        // The iterators share one parameter object that stays with the caller; it may be null when
        // there are no sets.
        ExecuteCall(std::uint32_t in_sets, KelvoTest::TestParameterSet* in_parameters) :
            m_input(in_sets, in_parameters),
            m_output(in_sets, in_parameters),
            m_statuses(in_sets)
        {
        }

        // With data pushed during execution this returns before any set has run. The executor goes
        // on using the members passed by address, so the call object must live until the last
        // request is answered.
        void Run(DSIExtQueryExecutor& io_executor)
        {
            io_executor.Execute(&m_listener, &m_input, &m_output, &m_statuses);
        }

        KelvoTest::TestParamSetIter m_input;
        KelvoTest::TestParamSetIter m_output;
        KelvoTest::TestStatusSet m_statuses;
        Kelvo::Support::Testing::RecordingWarningListener m_listener;
    };

    class QueryExecutorTest : public KelvoTest::EngineFixture
    {
    protected:
        QueryExecutorTest() : m_factory(m_script)
        {
        }

        /// The row counts of the results handed over.
        std::vector<std::int64_t> TakeResults(DSIExtQueryExecutor& io_executor)
        {
            std::unique_ptr<Kelvo::DSI::DSIResultsReader> reader;
            // Starts at a value that GetResults is not expected to give, so the check for 0 proves
            // that it was written.
            std::int32_t kind = -1;
            io_executor.GetResults(reader, kind);
            EXPECT_EQ(0, kind);
            std::vector<std::int64_t> counts;
            // The reader returns null after its last result. Each result stays with the reader,
            // which lives until the counts are collected.
            while (Kelvo::DSI::IResult* result = reader->Next())
            {
                std::uint64_t count = 0;
                EXPECT_TRUE(result->GetRowCount(count));
                counts.push_back(static_cast<std::int64_t>(count));
            }
            return counts;
        }

        void SetStopOnError()
        {
            SetConnectionProperty(Kelvo::DSI::DSI_CONN_STOP_ON_ERROR, AttributeData::MakeNewUInt32AttributeData(2));
        }

        // Comes before m_factory on purpose: the factory is constructed from the script and has to
        // be destroyed first.
        KelvoTest::FactoryScript m_script;
        KelvoTest::ScopedResultFactory m_factory;
    };

    TEST_F(QueryExecutorTest, FailingSetIsPostedWithItsNumberAndTheOthersRun)
    {
        m_script.m_failingSet = 2;
        DSIExtQueryExecutor& executor = MakeExecutor();
        KelvoTest::TestParameterSet parameters;
        ExecuteCall call(3, &parameters);
        call.Run(executor);
        // Entry 0 belongs to set 1. By default a failing set does not end the run, so set 3 still
        // succeeds after set 2.
        EXPECT_EQ((Statuses{OK_SET, FAILED_SET, OK_SET}), call.m_statuses.m_statuses);
        EXPECT_EQ((std::vector<std::uint32_t>{1, 2, 3}), m_script.m_executedSets);
        // The 2 near the end is the number of the failing set.
        EXPECT_EQ((std::vector<std::string>{"error HY000 100 TestSetFailed 2 -1"}), call.m_listener.Take());
        // The scripted row count equals the set number, so {1, 2, 3} shows that even the failed
        // set hands over a result, and in order.
        EXPECT_EQ((std::vector<std::int64_t>{1, 2, 3}), TakeResults(executor));
        // Three sets ran but the hooks were called once each: they enclose the whole execution,
        // not the single set.
        EXPECT_EQ(1, Engine().m_executionStarts);
        EXPECT_EQ(1, Engine().m_executionEnds);
    }

    TEST_F(QueryExecutorTest, StopOnErrorAndOdbc2ApplicationsEndAtTheFailingSet)
    {
        for (const bool isOdbc2 : {false, true})
        {
            SCOPED_TRACE(isOdbc2 ? "ODBC 2" : "stop on error");
            // The script lives through both rounds and appends to this list, so sets of the first
            // round would otherwise show up in the second.
            m_script.m_executedSets.clear();
            m_script.m_failingSet = 2;
            // The executor goes before the engine it was made from. MakeExecutor then builds new
            // ones after the setting below has been changed.
            m_executor.reset();
            m_engine.reset();
            if (isOdbc2)
            {
                SetOdbcVersion(2);
            }
            else
            {
                SetStopOnError();
            }
            DSIExtQueryExecutor& executor = MakeExecutor();
            KelvoTest::TestParameterSet parameters;
            ExecuteCall call(3, &parameters);
            call.Run(executor);
            // Set 3 is not started and keeps the unused status, where the default behaviour would
            // have run it.
            EXPECT_EQ((Statuses{OK_SET, FAILED_SET, UNUSED_SET}), call.m_statuses.m_statuses);
            EXPECT_EQ((std::vector<std::uint32_t>{1, 2}), m_script.m_executedSets);
            EXPECT_EQ((std::vector<std::string>{"error HY000 100 TestSetFailed 2 -1"}), call.m_listener.Take());
            // The failing set still contributes its result; only the sets after it are missing.
            EXPECT_EQ((std::vector<std::int64_t>{1, 2}), TakeResults(executor));
        }
    }

    TEST_F(QueryExecutorTest, NoParameterSetsRunNothing)
    {
        DSIExtQueryExecutor& executor = MakeExecutor();
        // Null parameters are acceptable here because with zero sets there is nothing to read from
        // them.
        ExecuteCall call(0, nullptr);
        call.Run(executor);
        EXPECT_TRUE(m_script.m_executedSets.empty());
        // An execution without sets does not even call the start and end hooks, yet the results
        // can still be fetched and are simply empty.
        EXPECT_EQ(0, Engine().m_executionStarts);
        EXPECT_EQ(0, Engine().m_executionEnds);
        EXPECT_TRUE(TakeResults(executor).empty());
    }

    TEST_F(QueryExecutorTest, ResultsAreHandedOverOnce)
    {
        DSIExtQueryExecutor& executor = MakeExecutor();
        KelvoTest::TestParameterSet parameters;
        ExecuteCall call(1, &parameters);
        call.Run(executor);
        // This overload only looks: the results stay with the executor, so TakeResults can still
        // collect them on the next line.
        ASSERT_NE(nullptr, executor.GetResults());
        EXPECT_EQ((std::vector<std::int64_t>{1}), TakeResults(executor));
        std::unique_ptr<Kelvo::DSI::DSIResultsReader> reader;
        std::int32_t kind = 0;
        // The reader took the results over, so both overloads now throw; neither returns null or
        // an empty reader.
        EXPECT_THROW(executor.GetResults(reader, kind), std::runtime_error);
        EXPECT_THROW(executor.GetResults(), std::runtime_error);
        // Creating a materializer does not depend on the results still being there.
        EXPECT_NE(nullptr, executor.CreateMaterializer());
        EXPECT_EQ(nullptr, executor.GetPrepareMetadata());
    }

    TEST_F(QueryExecutorTest, BatchesOfStatementsAreRefused)
    {
        Engine().GetContext();
        auto statements = std::make_unique<AEStatements>();
        statements->AddStatement(std::make_unique<KelvoTest::TestAEStatement>());
        statements->AddStatement(std::make_unique<KelvoTest::TestAEStatement>());
        const Failure failure = CaptureFailure([&] { Engine().CreateQueryExecutor(std::move(statements)); });
        ASSERT_TRUE(failure.m_thrown);
        EXPECT_EQ("InvalidArgument", failure.m_keyOrText);
        // The refusal comes before any result factory is made, so nothing has been started for
        // either statement.
        EXPECT_EQ(0, m_script.m_factoriesMade);
    }

    TEST_F(QueryExecutorTest, StatementsWithoutAResultFactoryAreRefused)
    {
        // SetCreator returns the creator it replaces. The setting is shared beyond this test, so
        // it is put back right after the attempt; CaptureFailure holds the exception, which lets
        // that line be reached.
        const ETResultFactoryHelper::Creator previous = ETResultFactoryHelper::SetCreator(nullptr);
        const Failure failure = CaptureFailure([&] { MakeExecutor(); });
        ETResultFactoryHelper::SetCreator(previous);
        EXPECT_EQ("FeatureNotSupported", failure.m_keyOrText);
    }

    TEST_F(QueryExecutorTest, ParameterCountNeverWraps)
    {
        const auto context = Engine().GetContext();
        // 65536 is one more than 16 bits can hold, so a count that was merely cut down would come
        // out as 0. The counter has 32 bits because a 16-bit one could never exceed 65536 and the
        // loop would not end.
        for (std::uint32_t number = 1; number <= 65536; ++number)
        {
            // Numbers repeat: only the count matters here.
            Kelvo::Support::SharedPtr<AEParameter> parameter(
                new AEParameter(static_cast<std::uint16_t>(1 + (number % 65534)), false, context.Get()));
            context->RegisterParameter(parameter.Get());
        }
        // Building the executor succeeds with this many parameters; only asking for the count
        // raises the error.
        DSIExtQueryExecutor& executor = MakeExecutor();
        const Failure failure = CaptureFailure([&] { executor.GetNumParams(); });
        ASSERT_TRUE(failure.m_thrown);
        EXPECT_EQ("NumberCastError", failure.m_keyOrText);
        m_executor.reset();
        m_engine.reset();
    }

    TEST_F(QueryExecutorTest, DefaultParametersAreLeftOutOfTheCount)
    {
        AddParameter(1);
        AddDefaultedParameter(2);
        AddParameter(3);
        // Three parameters are registered and number 2 is supplied by default, so 1 and 3 remain
        // and the count is 2.
        EXPECT_EQ(2U, MakeExecutor().GetNumParams());
        m_executor.reset();
        m_engine.reset();
    }

    /// Hands out one source per registered parameter.
    class TestParameterManager : public Kelvo::DSI::IParameterManager
    {
    public:
        // Registering the same number again returns the existing source. The map holds pointers to
        // the sources, so an address handed out stays valid while other numbers are added.
        Kelvo::DSI::IParameterSource* RegisterParameter(std::uint16_t in_number) override
        {
            auto& source = m_sources[in_number];
            if (!source)
            {
                source = std::make_unique<KelvoTest::TestParameterSource>(in_number, false);
            }
            return source.get();
        }

        // Unlike RegisterParameter this does not create anything: an unknown number gives null.
        Kelvo::DSI::IParameterSource* GetParameter(std::uint16_t in_number) override
        {
            const auto found = m_sources.find(in_number);
            return (m_sources.end() == found) ? nullptr : found->second.get();
        }

        std::map<std::uint16_t, std::unique_ptr<KelvoTest::TestParameterSource>> m_sources;
    };

    TEST_F(QueryExecutorTest, PopulateParametersDescribesEveryApplicationParameter)
    {
        AEParameter& named = AddParameter(1);
        named.SetName(kelvo_wstring(u"@p"));
        named.SetNullable(SQL_NO_NULLS);
        named.SetMetadata(m_connection->GetSqlTypeMetadataFactory()->CreateNewSqlTypeMetadata(SQL_INTEGER));
        // Left as AddParameter made it, to show what is reported without further description: no
        // name, and SQL_VARCHAR.
        AddParameter(2);
        TestParameterManager manager;
        MakeExecutor().PopulateParameters(&manager);
        ASSERT_EQ(2U, manager.m_sources.size());
        KelvoTest::TestParameterSource& first = *manager.m_sources.at(1);
        EXPECT_EQ(SQL_INTEGER, first.GetSQLType());
        EXPECT_EQ(kelvo_wstring(u"@p"), first.GetName());
        // The ODBC constant SQL_NO_NULLS set on the parameter has to arrive translated into the
        // DSI nullability value.
        EXPECT_EQ(Kelvo::DSI::NULLABILITY_NO_NULLS, first.m_nullable);
        EXPECT_EQ(Kelvo::DSI::PARAMETER_TYPE_INPUT, first.m_parameterType);
        ASSERT_NE(nullptr, first.GetMetadata());
        EXPECT_EQ(SQL_INTEGER, first.GetMetadata()->GetSqlType());
        EXPECT_TRUE(manager.m_sources.at(2)->IsUnnamed());
        EXPECT_EQ(SQL_VARCHAR, manager.m_sources.at(2)->GetSQLType());
    }

    TEST_F(QueryExecutorTest, PiecesPushedBeforeExecuteAreJoined)
    {
        AddParameter(1);
        AddParameter(2);
        DSIExtQueryExecutor& executor = MakeExecutor();
        // One source object is reused for both pieces, so the executor has to take over the bytes
        // during each push; otherwise "abc" would be lost when "de" is set.
        KelvoTest::TestParameterSource piece(1, true);
        for (const char* bytes : {"abc", "de"})
        {
            piece.SetPiece(SQL_VARCHAR, bytes);
            executor.PushParamData(1, &piece);
        }
        KelvoTest::TestParameterSource binary(2, true);
        // The length is given because the text begins with a zero byte: built from the bare
        // literal, the string would end there and be empty.
        binary.SetPiece(SQL_VARBINARY, std::string("\x00\x01", 2));
        // The first argument is the set number. Parameter 2 is pushed for set 2, while parameter 1
        // was pushed for set 1.
        executor.PushParamData(2, &binary);
        binary.SetPiece(SQL_VARBINARY, "Z");
        executor.PushParamData(2, &binary);
        // Joins the collected pieces, so it must follow the last push and come before Execute.
        executor.FinalizePushedParamData();

        KelvoTest::TestParameterSource first(1, true);
        KelvoTest::TestParameterSource second(2, true);
        KelvoTest::TestParameterSet parameters;
        parameters.m_parameters = {&first, &second};
        ExecuteCall call(2, &parameters);
        call.Run(executor);
        ASSERT_EQ(2U, m_script.m_pushedValues.size());
        // Set 1 sees "abc" + "de" as one value and nothing of parameter 2, whose pieces belong to
        // set 2.
        EXPECT_EQ((std::map<std::uint16_t, std::string>{{1, "abcde"}}), m_script.m_pushedValues[0]);
        // The join goes by length: the zero byte stays, and 2 + 1 bytes give 3. Z is not a hex
        // digit, so it ends the escape before it.
        EXPECT_EQ((std::map<std::uint16_t, std::string>{{2, std::string("\x00\x01Z", 3)}}), m_script.m_pushedValues[1]);
        EXPECT_EQ((Statuses{OK_SET, OK_SET}), call.m_statuses.m_statuses);
    }

    TEST_F(QueryExecutorTest, PiecesThatCannotBeJoinedAreRefused)
    {
        struct Case
        {
            std::int16_t m_firstType;
            std::int16_t m_secondType;
            const char* m_key;
        };
        // A second piece is refused for a fixed-length type even when both pieces agree. For
        // character data the types must match, so SQL_VARCHAR followed by SQL_WVARCHAR is refused
        // with a different key.
        const std::vector<Case> cases = {
            {SQL_INTEGER, SQL_INTEGER, "CantPushFixedLengthDataInParts"},
            {SQL_VARCHAR, SQL_WVARCHAR, "InvalidPushedParamConversion"},
            {SQL_TYPE_DATE, SQL_TYPE_DATE, "CantPushFixedLengthDataInParts"},
        };
        for (const Case& entry : cases)
        {
            m_executor.reset();
            m_engine.reset();
            // Emptied after the executor and engine are gone, so that each case starts with
            // exactly one parameter.
            m_parameters.clear();
            AddParameter(1);
            DSIExtQueryExecutor& executor = MakeExecutor();
            KelvoTest::TestParameterSource piece(1, true);
            piece.SetPiece(entry.m_firstType, "12");
            executor.PushParamData(1, &piece);
            piece.SetPiece(entry.m_secondType, "34");
            // The push itself accepts the unsuitable piece; it is the join in
            // FinalizePushedParamData that reports it.
            executor.PushParamData(1, &piece);
            const Failure failure = CaptureFailure([&] { executor.FinalizePushedParamData(); });
            ASSERT_TRUE(failure.m_thrown);
            EXPECT_EQ(Kelvo::Support::DIAG_GENERAL_ERROR, failure.m_state);
            EXPECT_EQ(entry.m_key, failure.m_keyOrText);
        }
    }

    TEST_F(QueryExecutorTest, DefaultMarkerNeedsAParameterWithADefault)
    {
        AddParameter(1);
        // The true gives this parameter a default, which parameter 1 lacks.
        AEParameter& withDefault = AddParameter(2, true);
        DSIExtQueryExecutor& executor = MakeExecutor();
        KelvoTest::TestParameterSource source(1, true);
        // The source now asks for the default in place of carrying a value. For parameter 1 that
        // is refused, and the error names the parameter as "1".
        source.SetDefault();
        const Failure failure = CaptureFailure([&] { executor.PushParamData(1, &source); });
        ASSERT_TRUE(failure.m_thrown);
        EXPECT_EQ("DefaultSpecForNonDefaultParam", failure.m_keyOrText);
        EXPECT_EQ(std::vector<std::string>{"1"}, failure.m_parameters);

        KelvoTest::TestParameterSource defaulted(2, true);
        defaulted.SetDefault();
        executor.PushParamData(1, &defaulted);
        // A default marker is recorded on the parameter itself, where the execution can find it.
        EXPECT_TRUE(withDefault.UseDefaultValue());
    }

    TEST(ParameterChunks, TotalsBeyondFourGigabytesAreRefusedBeforeAnythingIsAllocated)
    {
        // There is no fixture here to set up the typed data services, and the instance fetched on
        // the next line comes from them.
        Kelvo::Support::Testing::InstallTypedDataServices();
        const Kelvo::Support::SqlDataTypeUtilities& utilities =
            *Kelvo::Support::SingletonWrapperT<Kelvo::Support::SqlDataTypeUtilities>::GetInstance();
        std::vector<DSIExtParameterChunk> chunks;
        chunks.push_back(MakeParameterChunk(SQL_LONGVARBINARY, "a", 1));
        chunks.push_back(MakeParameterChunk(SQL_LONGVARBINARY, "b", 1));
        // The lengths claim 4 GiB + 1 bytes; the join must refuse them from the sum alone, in
        // 64 bits, without reading or allocating.
        chunks[0].m_length = std::numeric_limits<std::uint32_t>::max();
        // 4294967295 + 2 = 4294967297, which would wrap to 1 in 32 bits and pass for a tiny value.
        // The chunks really hold one byte each, so copying by these lengths would run far past
        // their storage.
        chunks[1].m_length = 2;
        const Failure failure = CaptureFailure([&] { FinalizeParameterChunks(chunks, utilities); });
        ASSERT_TRUE(failure.m_thrown);
        EXPECT_EQ("PushedParamDataTooLarge", failure.m_keyOrText);
        // A refused join leaves the list as it was, with both chunks still in it.
        EXPECT_EQ(2U, chunks.size());

        std::vector<DSIExtParameterChunk> none;
        // With no pieces there is no type to give the result, and the join refuses instead of
        // producing an empty value.
        EXPECT_EQ("InvalidPushedParamConversion", CaptureFailure([&] { FinalizeParameterChunks(none, utilities); }).m_keyOrText);

        // A piece without bytes adds nothing.
        std::vector<DSIExtParameterChunk> withEmpty;
        withEmpty.push_back(MakeParameterChunk(SQL_VARCHAR, "ab", 2));
        withEmpty.push_back(MakeParameterChunk(SQL_VARCHAR, nullptr, 0));
        withEmpty.push_back(MakeParameterChunk(SQL_VARCHAR, "c", 1));
        FinalizeParameterChunks(withEmpty, utilities);
        // The join works in place: the list shrinks to a single chunk of 2 + 0 + 1 = 3 bytes, and
        // the null pointer of the empty piece is harmless.
        ASSERT_EQ(1U, withEmpty.size());
        EXPECT_EQ(3U, withEmpty[0].m_length);
        EXPECT_EQ("abc", std::string(reinterpret_cast<const char*>(withEmpty[0].m_data.get()), 3));
    }

    TEST_F(QueryExecutorTest, PushDuringExecuteAsksForNeededParametersLastFirst)
    {
        SetEngineProperty(DEP_PUSH_PARAMS_DURING_EXECUTE, u"Y");
        // Having a default does not spare a parameter the request: number 1 is asked for in both
        // sets, and only the answer decides whether the default is used.
        AddParameter(1, true);
        AddParameter(2);
        DSIExtQueryExecutor& executor = MakeExecutor();
        EXPECT_EQ(Kelvo::DSI::PUSH_PARAMS_DURING_EXECUTE, executor.GetPushedParamMode());

        KelvoTest::TestParameterSource first(1, true);
        KelvoTest::TestParameterSource second(2, true);
        KelvoTest::TestParameterSet parameters;
        parameters.m_parameters = {&first, &second};
        ExecuteCall call(2, &parameters);
        call.Run(executor);
        // Execute has returned but the run is only paused, so no results can be had and no set has
        // been executed.
        EXPECT_THROW(executor.GetResults(), std::runtime_error);
        EXPECT_TRUE(m_script.m_executedSets.empty());

        std::vector<std::pair<std::uint32_t, std::uint16_t>> requests;
        std::uint32_t set = 0;
        std::uint16_t number = 0;
        // This loop carries the paused run forward. Each request names a set and a parameter, the
        // body answers it, and false means that no more data is wanted.
        while (executor.GetNextPushedParamRequested(set, number))
        {
            requests.emplace_back(set, number);
            KelvoTest::TestParameterSource& source = (1 == number) ? first : second;
            // Set 2 answers parameter 1 with the default marker; the other requests get a value in
            // two pieces.
            if ((2 == set) && (1 == number))
            {
                source.SetDefault();
            }
            else
            {
                // For set 1 and parameter 2 the pieces are "s1p" and "2", which arrive as "s1p2".
                // FinalizePushedParamData is not called in this mode; the executor joins the
                // pieces as it goes on.
                source.SetPiece(SQL_VARCHAR, "s" + std::to_string(set) + "p");
                executor.PushParamData(set, &source);
                source.SetPiece(SQL_VARCHAR, std::to_string(number));
            }
            executor.PushParamData(set, &source);
        }
        // Within a set the highest parameter number is requested first, and the sets themselves
        // come in ascending order.
        EXPECT_EQ((std::vector<std::pair<std::uint32_t, std::uint16_t>>{{1, 2}, {1, 1}, {2, 2}, {2, 1}}), requests);
        EXPECT_EQ((std::vector<std::uint32_t>{1, 2}), m_script.m_executedSets);
        ASSERT_EQ(2U, m_script.m_pushedValues.size());
        EXPECT_EQ((std::map<std::uint16_t, std::string>{{1, "s1p1"}, {2, "s1p2"}}), m_script.m_pushedValues[0]);
        // Parameter 1 is missing here because the default was chosen: no pushed value is passed
        // on, not even an empty one.
        EXPECT_EQ((std::map<std::uint16_t, std::string>{{2, "s2p2"}}), m_script.m_pushedValues[1]);
        EXPECT_EQ((Statuses{OK_SET, OK_SET}), call.m_statuses.m_statuses);
        EXPECT_EQ((std::vector<std::int64_t>{1, 2}), TakeResults(executor));
        // Asking again after the end gives false and does not throw, even with the results already
        // taken.
        EXPECT_FALSE(executor.GetNextPushedParamRequested(set, number));
    }

    TEST_F(QueryExecutorTest, CancelBeforeExecuteAndClearCancel)
    {
        DSIExtQueryExecutor& executor = MakeExecutor();
        // A cancel without a running statement is remembered and hits the next Execute.
        executor.CancelExecute();
        KelvoTest::TestParameterSet parameters;
        ExecuteCall canceled(1, &parameters);
        // Here Execute itself throws. A cancel that arrives during a run is instead posted to the
        // listener and marked on the set it stops.
        const Failure failure = CaptureFailure([&] { canceled.Run(executor); });
        ASSERT_TRUE(failure.m_thrown);
        EXPECT_EQ(Kelvo::Support::DIAG_OPER_CANCELED, failure.m_state);
        EXPECT_EQ("OperationCanceled", failure.m_keyOrText);

        // Without this the second Execute would fail in the same way.
        executor.ClearCancel();
        ExecuteCall again(1, &parameters);
        again.Run(executor);
        EXPECT_EQ((Statuses{OK_SET}), again.m_statuses.m_statuses);
    }

    /// Records the listener calls of an execution context.
    class RecordingListener : public DSIExtExecutionContext::Listener
    {
    public:
        void OnStartParameterSet(std::uint32_t in_set) override
        {
            m_calls.push_back("start " + std::to_string(in_set));
        }

        std::int32_t OnFinishParameterSet(std::uint32_t in_set) override
        {
            m_calls.push_back("finish " + std::to_string(in_set));
            // OK lets the context go on with the next set.
            return OK;
        }

        void OnParameterSetError(std::uint32_t in_set) override
        {
            m_calls.push_back("error " + std::to_string(in_set));
        }

        // All three callbacks append to one list, so the order between different kinds of call can
        // be compared as well.
        std::vector<std::string> m_calls;
    };

    class ExecutionContextTest : public QueryExecutorTest
    {
    protected:
        // Builds a context directly from the parts of an ExecuteCall, so its callbacks and posting
        // rules can be tested without the executor's Execute. The context receives addresses, so
        // the call and the factory must outlive it; the tests declare both first.
        std::unique_ptr<DSIExtExecutionContext> MakeContext(ExecuteCall& io_call, ETResultFactory& io_factory)
        {
            // Needed only for its executor context. The fixture keeps the executor, so the
            // reference does not dangle when this method returns.
            DSIExtQueryExecutor& executor = MakeExecutor();
            // The default-made cache handle stands for a run without pushed data.
            return std::make_unique<DSIExtExecutionContext>(executor.GetExecutorContext(), &io_call.m_input,
                &io_call.m_output, false, DSIExtParameterCacheManager::Handle(), &io_call.m_statuses, &io_factory,
                &io_call.m_listener);
        }
    };

    TEST_F(ExecutionContextTest, ListenerHearsOfTheFailedSetBeforeItsEnd)
    {
        m_script.m_failingSet = 2;
        KelvoTest::TestParameterSet parameters;
        ExecuteCall call(3, &parameters);
        // Separate from the engine's own flag and left at false, so the factory sees no cancel in
        // this test.
        std::atomic<bool> notCanceled{false};
        KelvoTest::TestResultFactory factory(m_script, notCanceled);
        const auto context = MakeContext(call, factory);
        RecordingListener listener;
        context->RegisterListener(&listener);
        // Registering the same listener twice is refused, as is removing it a second time at the
        // end of the test.
        EXPECT_EQ("InvalidOperation", CaptureFailure([&] { context->RegisterListener(&listener); }).m_keyOrText);
        const std::unique_ptr<ETResults> results = context->Execute();
        ASSERT_TRUE(results);
        // The error is reported between start and finish of set 2, so a listener knows of the
        // failure by the time the set ends. Set 3 then runs as usual.
        EXPECT_EQ((std::vector<std::string>{"start 1", "finish 1", "start 2", "error 2", "finish 2", "start 3", "finish 3"}),
            listener.m_calls);
        // A context serves one execution; a second call throws even though the first succeeded.
        EXPECT_THROW(context->Execute(), std::runtime_error);
        context->UnregisterListener(&listener);
        EXPECT_EQ("InvalidOperation", CaptureFailure([&] { context->UnregisterListener(&listener); }).m_keyOrText);
    }

    TEST_F(ExecutionContextTest, CancelBeforeASetFailsItWithoutStartingIt)
    {
        KelvoTest::TestParameterSet parameters;
        ExecuteCall call(3, &parameters);
        // Takes the engine context's own flag, so the factory sees the cancel that the listener
        // below sets.
        KelvoTest::TestResultFactory factory(m_script, Engine().GetContext()->GetCancelFlag());
        const auto context = MakeContext(call, factory);
        // The first set runs; the cancel arrives before the second.
        class CancelingListener : public RecordingListener
        {
        public:
            explicit CancelingListener(DSIExtDataEngineContext& io_context) : m_context(io_context)
            {
            }

            std::int32_t OnFinishParameterSet(std::uint32_t in_set) override
            {
                // Set inside the callback that ends set 1, which places the cancel exactly between
                // two sets without a second thread.
                m_context.SetCanceled(true);
                return RecordingListener::OnFinishParameterSet(in_set);
            }

        private:
            DSIExtDataEngineContext& m_context;
        };
        CancelingListener canceling(*Engine().GetContext());
        context->RegisterListener(&canceling);
        // The cancel does not make Execute throw: the results of set 1 are returned, and the error
        // goes to the warning listener.
        ASSERT_TRUE(context->Execute());
        // Set 2 is reported as an error with neither a start nor a finish call, unlike a set that
        // fails while running. Listeners must not count on every error being enclosed by the two.
        EXPECT_EQ((std::vector<std::string>{"start 1", "finish 1", "error 2"}), canceling.m_calls);
        EXPECT_EQ((Statuses{OK_SET, FAILED_SET, UNUSED_SET}), call.m_statuses.m_statuses);
        EXPECT_EQ((std::vector<std::string>{"error HY008 4 OperationCanceled 2 -1"}), call.m_listener.Take());
        // The flag belongs to the engine's context and would otherwise stay set.
        Engine().GetContext()->SetCanceled(false);
    }

    TEST_F(ExecutionContextTest, WarningsAndErrorsOfSets)
    {
        KelvoTest::TestParameterSet parameters;
        ExecuteCall call(2, &parameters);
        std::atomic<bool> notCanceled{false};
        KelvoTest::TestResultFactory factory(m_script, notCanceled);
        const auto context = MakeContext(call, factory);
        const Kelvo::Support::ErrorException problem(Kelvo::Support::DIAG_GENERAL_ERROR, 100, kelvo_wstring(u"P"));
        // Nothing has run yet: set 1 is a later set.
        EXPECT_EQ("InvalidArgument", CaptureFailure([&] { context->PostWarning(1, problem); }).m_keyOrText);
        EXPECT_EQ("InvalidArgument", CaptureFailure([&] { context->PostError(1, problem); }).m_keyOrText);
        // 0 means that no set has been reached, as numbers start at 1. Posting is therefore
        // refused for set 1 although the call has 2 sets.
        EXPECT_EQ(0U, context->GetCurrentParameterSet());
        EXPECT_EQ(2U, context->GetParameterSetCount());
    }

    TEST(ParameterCacheManager, ClearingWaitsForTheLastHandle)
    {
        // Declared outside the inner block so that it outlives the handles and its count can be
        // checked after they are gone.
        DSIExtParameterCacheManager manager;
        {
            DSIExtParameterCacheManager::Handle handle = manager.CreateHandle();
            handle.GetCache()[1][1].push_back(MakeParameterChunk(SQL_VARCHAR, "x", 1));
            // A copy counts as a further handle and sees the same cache, which takes the count
            // from 1 to 2.
            DSIExtParameterCacheManager::Handle copy = handle;
            EXPECT_EQ(2U, manager.GetReferenceCount());
            // Two handles are still in use, so the request only takes effect later and the entry
            // stays readable through both.
            manager.ClearCache();
            EXPECT_EQ(1U, copy.GetCache().size());
            // Assigning an empty handle gives up this reference. One handle is left, which is
            // still enough to hold the clearing back.
            copy = DSIExtParameterCacheManager::Handle();
            EXPECT_EQ(1U, handle.GetCache().size());
        }
        // The end of the block released the last handle. The postponed clearing has then been
        // done, so the new handle below finds an empty cache.
        EXPECT_EQ(0U, manager.GetReferenceCount());
        const DSIExtParameterCacheManager::Handle later = manager.CreateHandle();
        EXPECT_TRUE(later.GetCache().empty());
    }
}
