/*
 * Builds and runs small statements against the table n and compares rows, posted errors and thrown
 * failures with fixed expectations. The usual path is Prepare, an execution with one value per
 * parameter set, then ReadAll, which gives the rows grouped by set number. Other tests skip the
 * execution and hand a tree from Build to the factory helper, the parameter check or the
 * topological sort. The expected rows follow from n holding (k, g) as (1,1), (2,1), (3,2), (4,2)
 * and (5,3). Engine and connection properties are set before the Prepare they are meant to affect.
 */
#include <sqlext.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "DSI/DSIConnProperties.h"
#include "DSI/DSIDirection.h"
#include "DSI/DSIResults.h"
#include "LocalQueryTestSupport.h"
#include "SQLEngine/AEProcessor/AETree/AETreeLog.h"
#include "SQLEngine/AEProcessor/AETree/AETreeWalker.h"
#include "SQLEngine/AEProcessor/AETree/Value/AEParameter.h"
#include "SQLEngine/DSIExt/DSIExtExecutorContext.h"
#include "SQLEngine/DSIExt/DSIExtParameterMetadata.h"
#include "SQLEngine/DSIExt/DataEnginePropertyKey.h"
#include "SQLEngine/Executor/ETree/ETreeTestSupport.h"
#include "SQLEngine/Executor/Materializer/ETResultFactory.h"
#include "SQLEngine/Executor/Materializer/ETResultFactoryHelper.h"
#include "SQLEngine/Executor/Materializer/ETResultSetFactory.h"
#include "SQLEngine/Executor/Materializer/ETRowCountResultFactory.h"
#include "SQLEngine/Pipeline/DSIExtExecutionContext.h"
#include "SQLEngine/Pipeline/DSIExtQueryExecutor.h"
#include "Support/AttributeData.h"

namespace
{
    using namespace Kelvo::SQLEngine;
    using Kelvo::Support::AttributeData;
    using Kelvo::Support::kelvo_wstring;
    using KelvoTest::CaptureFailure;
    using KelvoTest::Failure;

    /// The factory's shared parameter checks, reachable from the tests.
    class ParameterChecks : public ETResultFactory
    {
    public:
        using ETResultFactory::ValidateParameterType;
    };

    using KelvoTest::Results;
    using KelvoTest::FirstCells;
    using ETResultSetFactoryTest = KelvoTest::LocalQueryFixture;

    TEST_F(ETResultSetFactoryTest, EachStatementKindGetsItsFactory)
    {
        enum class Kind
        {
            RESULT_SET,
            ROW_COUNT
        };
        struct Case
        {
            // The UTF-16 statement text; it also labels the case in a failure trace, converted to
            // UTF-8.
            const char16_t* m_text;
            Kind m_kind;
        };
        const Case cases[] = {
            {u"SELECT k FROM n", Kind::RESULT_SET},
            {u"SELECT k FROM n WHERE g = ? ORDER BY k", Kind::RESULT_SET},
            {u"VALUES (1), (2)", Kind::RESULT_SET},
            {u"INSERT INTO n VALUES (1, 2)", Kind::ROW_COUNT},
            {u"DELETE FROM n WHERE k = 1", Kind::ROW_COUNT},
            {u"UPDATE n SET k = 1", Kind::ROW_COUNT},
        };
        for (const Case& entry : cases)
        {
            SCOPED_TRACE(kelvo_wstring(entry.m_text).GetAsUTF8());
            NewEngine();
            std::unique_ptr<AEStatement> statement = Build(entry.m_text);
            ASSERT_NE(nullptr, statement);
            // This query is unrelated to the case. It only provides an executor whose context the
            // helper needs, while the statement under test is the separately built tree above.
            Prepare(u"SELECT k FROM n");
            std::unique_ptr<ETResultFactory> factory;
            // A throw is caught and turned into a value, so a refused statement is reported with
            // its message key and the loop's trace instead of ending the test.
            const Failure failure =
                CaptureFailure([&] { factory = ETResultFactoryHelper::Create(*statement, m_executor->GetExecutorContext()); });
            EXPECT_FALSE(failure.m_thrown) << failure.m_keyOrText;
            if (Kind::RESULT_SET == entry.m_kind)
            {
                // The cast gives null for a factory of another class and also for an empty
                // pointer, so a Create that failed is caught here too.
                EXPECT_NE(nullptr, dynamic_cast<ETResultSetFactory*>(factory.get()));
            }
            else
            {
                EXPECT_NE(nullptr, dynamic_cast<ETRowCountResultFactory*>(factory.get()));
                // A row count has no columns.
                EXPECT_EQ(nullptr, factory->GetPrepareMetadata());
            }
            // The factory was made with this executor's context, so it is released first; both are
            // gone before the next case makes a new engine.
            factory.reset();
            m_executor.reset();
        }
    }

    TEST_F(ETResultSetFactoryTest, EachParameterSetGetsItsOwnResultOrOneCoalescedResult)
    {
        for (const bool coalesced : {false, true})
        {
            SCOPED_TRACE(coalesced);
            // Set ahead of NewEngine, so that the engine of this pass is made with the property in
            // place: 1 keeps one result per set, 2 joins them.
            SetConnectionProperty(Kelvo::DSI::DSI_CONN_PARAM_ARRAY_SELECTS, AttributeData::MakeNewUInt32AttributeData(coalesced ? 2 : 1));
            NewEngine();
            DSIExtQueryExecutor& executor = Prepare(u"SELECT k FROM n WHERE g = ? ORDER BY k DESC");
            Execute(executor, {1, 2, 3});
            EXPECT_EQ(std::vector<std::string>{}, m_statementListener.Take());
            // Group 1 holds k 1 and 2, group 2 holds 3 and 4, group 3 holds 5. The joined result
            // has set number 0 and keeps the order of the sets, with DESC applied inside each one:
            // 2, 1, 4, 3, 5 and not 5, 4, 3, 2, 1.
            const Results expected = coalesced ? Results{{0, {2, 1, 4, 3, 5}}} : Results{{1, {2, 1}}, {2, {4, 3}}, {3, {5}}};
            EXPECT_EQ(expected, ReadAll(executor));
        }
    }

    TEST_F(ETResultSetFactoryTest, RepeatedAndDirectExecutionsStartFromTheTreeAsPrepared)
    {
        // Materialization adds projections, sorts and proxies to the tree it is given: each
        // execution must begin from the unchanged tree, and a set's result must not read a
        // tree a later set changed.
        struct Case
        {
            const char16_t* m_text;
            bool m_isDirect;
            // The k or g values expected from every set of every run. For the first case k > 1 in
            // descending order visits k 5, 4, 3, 2, whose g are 3, 2, 2, 1.
            FirstCells m_rows;
        };
        const Case cases[] = {
            {u"SELECT g FROM n WHERE k > 1 ORDER BY k DESC", false, {3, 2, 2, 1}},
            {u"SELECT DISTINCT g FROM n ORDER BY g", false, {1, 2, 3}},
            {u"SELECT k FROM n WHERE k < 4 ORDER BY g DESC, k", true, {3, 1, 2}},
        };
        for (const Case& entry : cases)
        {
            SCOPED_TRACE(kelvo_wstring(entry.m_text).GetAsUTF8());
            NewEngine();
            if (entry.m_isDirect)
            {
                // The engine is switched before Prepare, so the statement is already prepared as a
                // direct one.
                Engine().SetDirectExecute();
            }
            DSIExtQueryExecutor& executor = Prepare(entry.m_text);
            // Each run is read right after it executes, but compared only after the third. A tree
            // changed by run 1 would show up as wrong rows in run 2 or 3.
            std::vector<Results> runs;
            for (int run = 0; run < 3; ++run)
            {
                // The second argument is the number of parameter sets: a direct execution runs
                // three, a prepared one a single set, which matches the set numbers in the
                // expected results.
                ExecutePlain(executor, entry.m_isDirect ? 3 : 1);
                runs.push_back(ReadAll(executor));
                executor.ClearCancel();
            }
            // A direct execution of three sets reads every set's result after the last ran.
            const Results expected =
                entry.m_isDirect ? Results{{1, entry.m_rows}, {2, entry.m_rows}, {3, entry.m_rows}} : Results{{1, entry.m_rows}};
            for (const Results& run : runs)
            {
                EXPECT_EQ(expected, run);
            }
        }
    }

    TEST_F(ETResultSetFactoryTest, ParameterDirectionsAndDefaultMarkers)
    {
        SetConnectionProperty(Kelvo::DSI::DSI_CONN_CATALOG_NAME, AttributeData::MakeNewWStringAttributeData(kelvo_wstring(u"Y")));
        SetConnectionProperty(Kelvo::DSI::DSI_CONN_SCHEMA_TERM, AttributeData::MakeNewWStringAttributeData(kelvo_wstring(u"schema")));
        struct Case
        {
            // The direction the procedure declares, as an ODBC SQL_PARAM value; m_bound is the
            // direction the application's source claims. The check compares the two.
            std::int32_t m_declared;
            bool m_hasDefault;
            Kelvo::DSI::ParameterType m_bound;
            // Whether the source asks for the parameter's default in place of a value. That is
            // accepted only for the case whose declaration has a default.
            bool m_asksDefault;
            // The message key of the expected failure; null means the pair is accepted.
            const char* m_error;
            // The single message parameter. The same first parameter appears as "1" in a direction
            // error, which counts from one, and as "0" in a default marker error.
            const char* m_parameter;
        };
        using Kelvo::DSI::PARAMETER_TYPE_INPUT;
        using Kelvo::DSI::PARAMETER_TYPE_INPUT_OUTPUT;
        using Kelvo::DSI::PARAMETER_TYPE_OUTPUT;
        using Kelvo::DSI::PARAMETER_TYPE_RETURN_VALUE;
        const Case cases[] = {
            {SQL_PARAM_INPUT, false, PARAMETER_TYPE_INPUT, false, nullptr, nullptr},
            // Bound input/output fits every direction; a return value is an output.
            {SQL_PARAM_INPUT, false, PARAMETER_TYPE_INPUT_OUTPUT, false, nullptr, nullptr},
            {SQL_PARAM_OUTPUT, false, PARAMETER_TYPE_INPUT_OUTPUT, false, nullptr, nullptr},
            {SQL_PARAM_OUTPUT, false, PARAMETER_TYPE_RETURN_VALUE, false, nullptr, nullptr},
            {SQL_PARAM_OUTPUT, false, PARAMETER_TYPE_INPUT, false, "IncompatibleParameterTypes", "1"},
            {SQL_PARAM_INPUT, false, PARAMETER_TYPE_OUTPUT, false, "IncompatibleParameterTypes", "1"},
            {SQL_PARAM_INPUT_OUTPUT, false, PARAMETER_TYPE_INPUT, false, "IncompatibleParameterTypes", "1"},
            // Default markers name the 0-based index.
            {SQL_PARAM_INPUT, true, PARAMETER_TYPE_INPUT, true, nullptr, nullptr},
            {SQL_PARAM_INPUT, false, PARAMETER_TYPE_INPUT, true, "DefaultSpecForNonDefaultParam", "0"},
            {SQL_PARAM_INPUT_OUTPUT, false, PARAMETER_TYPE_INPUT_OUTPUT, true, "DefaultSpecForNonDefaultParam", "0"},
            {SQL_PARAM_OUTPUT, false, PARAMETER_TYPE_OUTPUT, true, "InvalidDefaultParam", "0"},
        };
        for (const Case& entry : cases)
        {
            SCOPED_TRACE(std::to_string(entry.m_declared) + " bound " + std::to_string(entry.m_bound) + (entry.m_asksDefault ? " default" : ""));
            NewEngine();
            std::vector<DSIExtParameterMetadata> declared;
            declared.emplace_back(0, entry.m_declared, SQL_INTEGER, false, entry.m_hasDefault);
            // The maker holds its own copy of the declarations, since it is stored in the engine
            // and runs later, when the call is built.
            Engine().m_procedures["p"] = [declared] {
                return Kelvo::Support::SharedPtr<DSIExtProcedure>(new KelvoTest::TestProcedure(u"p", declared));
            };
            std::unique_ptr<AEStatement> call = Build(u"{call p(?)}");
            ASSERT_NE(nullptr, call);
            // These are the parameter nodes of the tree in call, so call has to stay alive while
            // bound is used.
            const std::vector<AEParameter*>& bound = Engine().GetContext()->GetNonDefaultParameters();
            ASSERT_EQ(1U, bound.size());
            // The direction is the procedure's, taken when the parameter is first typed.
            bound[0]->GetMetadata();
            // A precondition of the case: if the declared direction had not reached the parameter,
            // the check below would be tested against the wrong direction.
            ASSERT_EQ(entry.m_declared, bound[0]->GetParameterType());
            KelvoTest::TestParameterSource source(1, false);
            source.m_parameterType = entry.m_bound;
            if (entry.m_asksDefault)
            {
                source.SetDefault();
            }
            // Checks one source against one parameter with no execution around it; a failure
            // therefore arrives as an exception and not as a posted error.
            const Failure failure = CaptureFailure([&] { ParameterChecks::ValidateParameterType(&source, bound[0]); });
            if (nullptr == entry.m_error)
            {
                EXPECT_FALSE(failure.m_thrown) << failure.m_keyOrText;
                // An accepted check also leaves its mark on the parameter: UseDefaultValue
                // afterwards says whether this source asked for the default.
                EXPECT_EQ(entry.m_asksDefault, bound[0]->UseDefaultValue());
            }
            else
            {
                EXPECT_EQ(entry.m_error, failure.m_keyOrText);
                EXPECT_EQ(std::vector<std::string>{entry.m_parameter}, failure.m_parameters);
            }
        }
    }

    TEST_F(ETResultSetFactoryTest, DefaultMarkersAreCheckedOnEverySet)
    {
        // A query's parameters have no default: the marker of set 2 fails that set alone.
        DSIExtQueryExecutor& executor = Prepare(u"SELECT k FROM n WHERE g = ?");
        Execute(executor, {1, ASKS_DEFAULT, 3});
        const std::vector<std::string> posts = m_statementListener.Take();
        ASSERT_EQ(1U, posts.size());
        EXPECT_NE(std::string::npos, posts[0].find("DefaultSpecForNonDefaultParam"));
        // The posted text places the error at set 2, the one that carried the marker.
        EXPECT_NE(std::string::npos, posts[0].find(" 2 -1"));
        // The surviving results keep their own set numbers, so there is a gap: set 1 returns k 1
        // and 2, set 3 returns 5, and nothing stands for set 2.
        EXPECT_EQ((Results{{1, {1, 2}}, {3, {5}}}), ReadAll(executor));
    }

    TEST_F(ETResultSetFactoryTest, TopologicalOrderFollowsTheTreeNotAddresses)
    {
        std::unique_ptr<AEStatement> statement = Build(u"SELECT k + ?, g FROM n WHERE g = ? AND k > 1");
        ASSERT_NE(nullptr, statement);
        std::unique_ptr<AEStatement> copy(static_cast<AEStatement*>(statement->Clone()));
        // Turns a sorted tree into a list of walk positions. Node addresses differ between a tree
        // and its copy, but the n-th node of the walk is the same in both, which makes the two
        // lists comparable.
        auto positions = [](AEStatement* in_root) {
            std::map<AENode*, std::size_t> treeOrder;
            AETreeWalker walker(in_root);
            while (walker.HasMore())
            {
                // The map's size before the insertion is the node's position, so the first node
                // walked gets 0, the next 1 and so on.
                treeOrder.emplace(walker.GetNext(), treeOrder.size());
            }
            std::vector<std::size_t> sorted;
            for (AENode* node : ParameterChecks::TopologicalSort(in_root))
            {
                // Every operand the node reads from the tree comes before it.
                std::vector<AENode*> operands;
                node->GetDependencies(operands);
                for (AENode* operand : operands)
                {
                    const auto found = treeOrder.find(operand);
                    // A dependency that the walk did not meet lies outside this tree and has no
                    // position, so no order is demanded for it.
                    if (treeOrder.end() != found)
                    {
                        EXPECT_NE(sorted.end(), std::find(sorted.begin(), sorted.end(), found->second));
                    }
                }
                // Recorded only after the operand check, so a node can't count as its own
                // predecessor. The at call throws if the sort returns a node the walk never met.
                sorted.push_back(treeOrder.at(node));
            }
            // The sort has to return as many nodes as the walk found; a dropped node would
            // otherwise pass unnoticed, as the loop looks only at nodes returned.
            EXPECT_EQ(treeOrder.size(), sorted.size());
            return sorted;
        };
        // A copy lives elsewhere in memory and sorts the same.
        EXPECT_EQ(positions(statement.get()), positions(copy.get()));
    }

    TEST_F(ETResultSetFactoryTest, ExecutionTreeLogOnlyForAnUpperCaseY)
    {
        const std::filesystem::path log = m_settings.LogFolder() / "ETree.log";
        for (const char16_t* value : {u"Y", u"y", u"N"})
        {
            SCOPED_TRACE(kelvo_wstring(value).GetAsUTF8());
            // Clears the file a previous pass wrote; without this the "y" pass would find the log
            // of the "Y" pass. Removing a file that does not exist is no error.
            std::filesystem::remove(log);
            NewEngine();
            // The property belongs to the engine just made, so it is set again in each pass, and
            // before Prepare.
            SetEngineProperty(DEP_LOG_EXECUTION_TREE, value);
            DSIExtQueryExecutor& executor = Prepare(u"SELECT k FROM n WHERE g = ?");
            Execute(executor, {2});
            // The rows have to be the same whether or not the tree is logged.
            EXPECT_EQ((Results{{1, {3, 4}}}), ReadAll(executor));
            // An exact comparison, so it is true for "Y" alone; "y" and "N" both expect no file.
            const bool isWritten = (kelvo_wstring(u"Y") == kelvo_wstring(value));
            ASSERT_EQ(isWritten, std::filesystem::exists(log));
            if (isWritten)
            {
                std::ifstream file(log);
                // The extra parentheses around the first iterator keep this from being parsed as a
                // function declaration.
                const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
                EXPECT_NE(std::string::npos, text.find("ETree =========================================================="));
                EXPECT_NE(std::string::npos, text.find("ETQuery"));
                // Masks out the owner's bits and wants nothing left. A file with mode 0600 gives
                // none, while 0640 would leave the group's read bit and fail.
                EXPECT_EQ(std::filesystem::perms::none,
                    std::filesystem::status(log).permissions() & (std::filesystem::perms::group_all | std::filesystem::perms::others_all));
            }
        }
    }

    TEST_F(ETResultSetFactoryTest, AParameterDescribedAnewIsReadInItsNewType)
    {
        // The first two bytes of the DOUBLE 3 are zero: read in the SMALLINT of the first
        // execution they would find no group.
        const double wide = 3;
        // Built with an explicit length, because the value contains zero bytes at which a plain C
        // string would end.
        const std::string wideBytes(reinterpret_cast<const char*>(&wide), sizeof(wide));
        const std::int16_t narrow = 2;
        const std::string narrowBytes(reinterpret_cast<const char*>(&narrow), sizeof(narrow));
        DSIExtQueryExecutor& executor = Prepare(u"SELECT k FROM n WHERE g = ?");
        ExecuteTyped(executor, SQL_SMALLINT, {narrowBytes}, false);
        EXPECT_EQ((Results{{1, {3, 4}}}), ReadAll(executor));
        executor.ClearCancel();
        // The last argument is true here, where the type differs from the execution before, and
        // false in the first call.
        ExecuteTyped(executor, SQL_DOUBLE, {wideBytes}, true);
        EXPECT_EQ(std::vector<std::string>{}, m_statementListener.Take());
        // Group 3 holds only k 5, so this row appears only if all eight bytes were read as a
        // DOUBLE.
        EXPECT_EQ((Results{{1, {5}}}), ReadAll(executor));
    }

    TEST_F(ETResultSetFactoryTest, ValuesPushedInPiecesAreReadPerSet)
    {
        DSIExtQueryExecutor& executor = Prepare(u"SELECT k FROM n WHERE g = ?");
        KelvoTest::TestParameterSource piece(1, true);
        piece.SetMetadata(Kelvo::SQLEngine::ETTesting::Metadata(SQL_SMALLINT));
        const std::int16_t values[] = {2, 3};
        for (std::uint32_t set = 1; set <= 2; ++set)
        {
            // One source object is refilled for each set: values[0], which is 2, goes to set 1 and
            // values[1], which is 3, to set 2. What was pushed for set 1 has to survive the
            // refill.
            piece.SetPiece(SQL_SMALLINT, std::string(reinterpret_cast<const char*>(&values[set - 1]), sizeof(std::int16_t)));
            executor.PushParamData(set, &piece);
        }
        // Closes the pushing after the last set and before Execute, which then reads the values by
        // set number.
        executor.FinalizePushedParamData();
        KelvoTest::TestParameterSet parameters;
        // By now the source itself holds the 3 of set 2. If the execution read the source and not
        // the pushed data, set 1 would return 5 in place of 3 and 4.
        parameters.m_parameters = {&piece};
        KelvoTest::TestParamSetIter iter(2, &parameters);
        KelvoTest::TestStatusSet status(2);
        executor.Execute(&m_statementListener, &iter, nullptr, &status);
        EXPECT_EQ(std::vector<std::string>{}, m_statementListener.Take());
        EXPECT_EQ((Results{{1, {3, 4}}, {2, {5}}}), ReadAll(executor));
    }

    TEST_F(ETResultSetFactoryTest, SourcesThatDoNotFitTheStatementsParametersFailTheSet)
    {
        struct Case
        {
            // The 1-based parameter numbers of the sources offered to a statement that has one
            // parameter.
            std::vector<std::uint16_t> m_sourceNumbers;
            const char* m_error;
        };
        const Case cases[] = {
            // A source beyond the statement's one parameter names the count.
            {{1, 2}, "InvalidNumberParameters"},
            // No source for the statement's parameter.
            {{}, "InvalidArgument"},
        };
        for (const Case& entry : cases)
        {
            SCOPED_TRACE(entry.m_error);
            NewEngine();
            DSIExtQueryExecutor& executor = Prepare(u"SELECT k FROM n WHERE g = ?");
            // Owns the sources, while the set below keeps raw pointers to them. Holding them by
            // unique_ptr means that growth of the vector does not move them, and being declared
            // first they outlive the set.
            std::vector<std::unique_ptr<KelvoTest::TestParameterSource>> sources;
            KelvoTest::TestParameterSet parameters;
            for (const std::uint16_t number : entry.m_sourceNumbers)
            {
                sources.push_back(std::make_unique<KelvoTest::TestParameterSource>(number, false));
                // Two bytes are the size of a SMALLINT; the content does not matter, since the set
                // is expected to fail.
                sources.back()->SetPiece(SQL_SMALLINT, std::string(2, '\0'));
                parameters.m_parameters.push_back(sources.back().get());
            }
            KelvoTest::TestParamSetIter iter(1, &parameters);
            KelvoTest::TestStatusSet status(1);
            executor.Execute(&m_statementListener, &iter, nullptr, &status);
            const std::vector<std::string> posts = m_statementListener.Take();
            ASSERT_EQ(1U, posts.size());
            EXPECT_NE(std::string::npos, posts[0].find(entry.m_error)) << posts[0];
            // The failure does not leave Execute as an exception: it is posted once and the set's
            // status is marked as an error.
            EXPECT_EQ(Kelvo::DSI::PARAM_SET_ERROR, status.m_statuses[0]);
        }
    }

    TEST_F(ETResultSetFactoryTest, MisuseOfTheQueryFactoryIsRefused)
    {
        DSIExtQueryExecutor& executor = Prepare(u"SELECT k FROM n WHERE g = ?");
        // A second tree of the same query, for a factory that the test drives by hand. It is
        // declared before the factory and so destroyed after it.
        std::unique_ptr<AEStatement> statement = Build(u"SELECT k FROM n WHERE g = ?");
        ASSERT_NE(nullptr, statement);
        std::unique_ptr<ETResultFactory> factory = ETResultFactoryHelper::Create(*statement, executor.GetExecutorContext());
        executor.GetExecutorContext()->SetWarningListener(&m_statementListener);
        Kelvo::SQLEngine::DSIExtParameterCacheManager::Handle noPushedData;
        KelvoTest::TestStatusSet noSets(0);
        DSIExtExecutionContext idle(executor.GetExecutorContext(), nullptr, nullptr, false, noPushedData, &noSets, factory.get(), &m_statementListener);
        ASSERT_NE(nullptr, factory->GetPrepareMetadata());
        // The column description is available before anything has been executed.
        EXPECT_EQ(1U, factory->GetPrepareMetadata()->GetColumnCount());

        struct Case
        {
            const char* m_what;
            // The calls capture by reference, so factory, idle, noSets and open must all outlive
            // the table of cases.
            std::function<void()> m_call;
            const char* m_error;
            // The expected first message parameter, which names the refused operation; null skips
            // that comparison.
            const char* m_operation;
        };
        std::unique_ptr<ETResultFactory::Execution> open;
        // The order matters. The log has to be asked for before an execution makes a tree, and the
        // last case leaves an execution in open that the code after the loop finishes.
        const Case cases[] = {
            {"log before any tree", [&] { factory->GetETreeLog(); }, "InvalidOperation", "GetETreeLog"},
            {"no sets", [&] { factory->Execute(0, false, idle); }, "InvalidArgument", nullptr},
            {"no execution", [&] { factory->GetResults(nullptr, &noSets); }, "InvalidOperation", "GetResults"},
            {"a second open execution", [&] {
                 // This assignment is complete before the next call throws, so open still holds
                 // the first execution afterwards.
                 open = factory->Execute(1, false, idle);
                 factory->Execute(1, false, idle);
             }, "InvalidOperation", "Execution"},
        };
        for (const Case& entry : cases)
        {
            SCOPED_TRACE(entry.m_what);
            const Failure failure = CaptureFailure(entry.m_call);
            EXPECT_EQ(entry.m_error, failure.m_keyOrText);
            if (nullptr != entry.m_operation)
            {
                ASSERT_FALSE(failure.m_parameters.empty());
                EXPECT_EQ(entry.m_operation, failure.m_parameters.front());
            }
        }
        // The open execution still runs and hands its result back.
        KelvoTest::TestParameterSource source(1, false);
        source.SetMetadata(Kelvo::SQLEngine::ETTesting::Metadata(SQL_SMALLINT));
        const std::int16_t group = 3;
        source.SetPiece(SQL_SMALLINT, std::string(reinterpret_cast<const char*>(&group), sizeof(group)));
        open->ExecuteCurrentParameterSet(1, {&source}, {}, nullptr);
        // The execution is moved in, which ends its life as the open one; the record for set 1
        // holds the row for group 3, which is k 5.
        std::vector<Kelvo::DSI::DSIResults::Record> records = factory->GetResults(std::move(open), &noSets);
        ASSERT_EQ(1U, records.size());
        EXPECT_EQ(1U, records[0].m_paramSet);
        EXPECT_EQ((FirstCells{5}), ReadResult(*records[0].m_result));
        // The call that was refused in the first case now succeeds, because a tree exists; its
        // text shows the node of the query's parameter.
        EXPECT_NE(std::string::npos, factory->GetETreeLog().GetAsUTF8().find("ETParameter"));
    }
}
