/*
 * Drives a SQL data engine through its public calls and checks what comes out: stored properties,
 * thrown failures, dump files and sorted catalog rows. Tests on the shared fixture usually write
 * properties, then call Prepare, a dump method or a metadata method, and look at the getters, the
 * captured failure or the fixture's log folder. Properties and log files last for the whole test,
 * so the order of steps inside a test matters. Contexts and second engines are made at chosen
 * moments to show which writes they see.
 */
#include <sql.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "DSI/Client/DSIOutputMetadataColumn.h"
#include "DSI/Client/DSIMetadataFilter.h"
#include "DSI/DSIDirection.h"
#include "DSI/IResult.h"
#include "DSIExtTestSupport.h"
#include "SQLEngine/DSIExt/DSIExtCustomBehaviorProvider.h"
#include "SQLEngine/DSIExt/DSIExtExecutorHooks.h"
#include "SQLEngine/DSIExt/DSIExtProcedure.h"
#include "SQLEngine/Common/SESqlErrorException.h"
#include "SQLEngine/Parser/PSNonTerminalParseNode.h"
#include "SQLEngine/Parser/PSRootParseNode.h"

namespace
{
    using namespace Kelvo::SQLEngine;
    using Kelvo::Support::AttributeData;
    using Kelvo::Support::kelvo_wstring;
    using KelvoTest::CaptureFailure;
    using KelvoTest::Failure;

    class SqlDataEngineTest : public KelvoTest::EngineFixture
    {
    protected:
        // Returns the column numbers of the built sort specifications, most significant first, so
        // a test can compare a whole order with one vector. An exception from the builder passes
        // straight through, which the test of refused table ids relies on.
        std::vector<std::uint16_t> SortColumns(std::int32_t in_tableId, bool in_isOLEDBClient,
            const Kelvo::DSI::DSIMetadataRestrictions& in_restrictions = {})
        {
            std::vector<DSIExtSortSpec> specs;
            DSIExtSqlDataEngine::BuildMetadataSortSpecs(in_tableId, in_restrictions, in_isOLEDBClient, specs);
            std::vector<std::uint16_t> columns;
            for (const DSIExtSortSpec& spec : specs)
            {
                // The direction is checked here and not returned, so each caller of this helper
                // also tests that the sort is ascending. It is an EXPECT because a fatal ASSERT
                // returns without a value and would not compile in a function that returns a
                // vector.
                EXPECT_TRUE(spec.m_ascending);
                columns.push_back(spec.m_column);
            }
            return columns;
        }

        bool LogFileExists(const char* in_name)
        {
            return std::filesystem::exists(m_settings.LogFolder() / in_name);
        }
    };

    TEST_F(SqlDataEngineTest, DefaultPropertiesAreStoredInOrder)
    {
        struct Default
        {
            std::int32_t m_id;
            // A null text marks the one property that is read as an unsigned number and must be 0;
            // the others are compared as text.
            const char16_t* m_text;
        };
        // The order of this list is part of the test: entry and stored property are compared
        // position by position, so a new default must be inserted here at the place where the
        // engine stores it.
        const std::vector<Default> defaults = {
            {DEP_PREDICATE_MODE, u"N"}, {DEP_RELATIONAL_POST_PASS, u"N"}, {DEP_OPTIMIZE_TREE, u"Y"},
            {DEP_TREE_LOG_STAGES, nullptr}, {DEP_COALESCE_DUPLICATE_GROUP_BY, u"Y"},
            {DEP_SKIP_SQL_LIMIT_CHECKS, u"N"}, {DEP_LOG_PARSE_TREE, u"N"}, {DEP_LOG_EXECUTION_TREE, u"N"},
            {DEP_ATTEMPT_TABLE_PUSH_DOWN, u"N"}, {DEP_PUSH_DOWN_MODE, u"Y"}, {DEP_WIDEN_PARAMETER_LENGTHS, u"Y"},
            {DEP_POWER_DOUBLE_EXPONENT, u"N"}, {DEP_PUSH_PARAMS_DURING_EXECUTE, u"N"},
        };
        const auto& properties = *Engine().GetProperties();
        // This has to stop the test on a mismatch, because the loop below advances the iterator
        // once per expected entry and never compares it with the end.
        ASSERT_EQ(defaults.size(), properties.size());
        auto stored = properties.begin();
        for (const Default& entry : defaults)
        {
            EXPECT_EQ(entry.m_id, stored->first);
            if (nullptr == entry.m_text)
            {
                EXPECT_EQ(0U, stored->second->GetUInt32Value());
            }
            else
            {
                EXPECT_EQ(kelvo_wstring(entry.m_text), stored->second->GetWStringValue()) << entry.m_id;
            }
            ++stored;
        }
    }

    TEST_F(SqlDataEngineTest, PropertiesWithoutValueAreRefusedByTheirId)
    {
        // These ids have no stored value. The failure must carry the id as its single parameter,
        // for example "12" for id 12, so that the message can name it.
        for (const std::int32_t id : {1, 12, 16})
        {
            const Failure failure = CaptureFailure([&] { Engine().GetProperty(id); });
            ASSERT_TRUE(failure.m_thrown);
            EXPECT_EQ("InvalidDataEngineProp", failure.m_keyOrText);
            EXPECT_EQ(std::vector<std::string>{std::to_string(id)}, failure.m_parameters);
        }
        // The context answers from its own values but refuses an unknown id with the same message
        // key as the engine.
        const Failure fromContext = CaptureFailure([&] { Engine().GetContext()->GetProperty(1); });
        EXPECT_EQ("InvalidDataEngineProp", fromContext.m_keyOrText);
    }

    // An id's entry is looked for at the id's own index first: lists whose entries stand at,
    // just before or far before that index, and ids missing below, between and beyond them.
    TEST(DataEnginePropertyListTest, EveryListedIdIsFoundAndNoOther)
    {
        // Each list is ascending. In the fifth one, id 2 stands at index 1, id 11 at index 10 and
        // id 17 at index 11, so a lookup starting at the id's own index has to step back by one or
        // by six. In the list that starts at -7, id 0 stands at index 2, behind its own index.
        const std::vector<std::vector<std::int32_t>> lists = {
            {}, {0}, {5}, {0, 1, 2, 3}, {0, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 17, 18}, {1, 2, 3, 40, 41, 1000},
            {-7, -1, 0, 3}, {9, 17, 22, 57, 58}, {2, 4, 6, 8, 10, 12, 14, 16}};
        for (const std::vector<std::int32_t>& ids : lists)
        {
            DSIExtPropertyList list;
            for (const std::int32_t id : ids)
            {
                // The value repeats the id, so reading it back proves that the right entry was
                // found and not merely some entry.
                list.emplace_back(id, std::shared_ptr<const AttributeData>(AttributeData::MakeNewInt32AttributeData(id)));
            }
            // The range runs one past the smallest id used (-7) and the largest (1000). It also
            // includes ids that are negative or far greater than the list's size, which must give
            // null and never be used as an index.
            for (std::int32_t id = -8; id <= 1001; ++id)
            {
                const AttributeData* const found = DSIExtFindProperty(list, id);
                if (std::find(ids.begin(), ids.end(), id) == ids.end())
                {
                    EXPECT_EQ(nullptr, found) << id << " in a list of " << ids.size();
                }
                else
                {
                    ASSERT_NE(nullptr, found) << id << " in a list of " << ids.size();
                    EXPECT_EQ(id, found->GetInt32Value());
                }
            }
        }
    }

    TEST_F(SqlDataEngineTest, ReplacingAPropertyFreesTheOldValueAndTheContextKeepsItsCopy)
    {
        SetEngineProperty(DEP_PREDICATE_MODE, u"y");
        // The context is made between the writes. It must go on showing "y" after the engine's
        // value has been replaced twice, so it cannot simply look the value up in the engine.
        const Kelvo::Support::SharedPtr<DSIExtDataEngineContext> context = Engine().GetContext();
        SetEngineProperty(DEP_PREDICATE_MODE, u"N");
        SetEngineProperty(DEP_PREDICATE_MODE, u"Y");
        // The engine keeps the text exactly as written: "y" and "Y" are different values here, and
        // each reader decides for itself whether case matters.
        EXPECT_EQ(kelvo_wstring(u"Y"), Engine().GetProperty(DEP_PREDICATE_MODE)->GetWStringValue());
        EXPECT_EQ(kelvo_wstring(u"y"), context->GetProperty(DEP_PREDICATE_MODE)->GetWStringValue());
        // The predicate mode ignores case.
        EXPECT_TRUE(context->GetPredicateModeFlag());
    }

    TEST_F(SqlDataEngineTest, AnEnginesWritesReachNoOtherEngineAndNoContextMadeBefore)
    {
        // Every engine starts from the same defaults: a write to one must stay in it, also
        // after a context of it (which holds the engine's values of its moment) was made.
        SetEngineProperty(DEP_PREDICATE_MODE, u"Y");
        const Kelvo::Support::SharedPtr<DSIExtDataEngineContext> before = Engine().GetContext();
        SetEngineProperty(DEP_OPTIMIZE_TREE, u"N");
        Engine().SetProperty(DEP_TREE_LOG_STAGES, AttributeData::MakeNewUInt32AttributeData(7));
        // The second engine is made after the writes on purpose: had a write changed the common
        // defaults, this engine would start with the changed values.
        KelvoTest::TestSqlEngine other(m_statement.get(), {});
        for (const auto& [id, text] : std::vector<std::pair<std::int32_t, const char16_t*>>{
                 {DEP_PREDICATE_MODE, u"N"}, {DEP_OPTIMIZE_TREE, u"Y"}})
        {
            EXPECT_EQ(kelvo_wstring(text), other.GetProperty(id)->GetWStringValue()) << id;
            EXPECT_EQ(kelvo_wstring(text), other.GetContext()->GetProperty(id)->GetWStringValue()) << id;
        }
        EXPECT_EQ(0U, other.GetProperty(DEP_TREE_LOG_STAGES)->GetUInt32Value());
        // This context was made after the first write and before the other two, so it shows the
        // written "Y" for the predicate mode but still the defaults "Y" and 0 for the other two
        // properties.
        EXPECT_EQ(kelvo_wstring(u"Y"), before->GetProperty(DEP_PREDICATE_MODE)->GetWStringValue());
        EXPECT_EQ(kelvo_wstring(u"Y"), before->GetProperty(DEP_OPTIMIZE_TREE)->GetWStringValue());
        EXPECT_EQ(0U, before->GetProperty(DEP_TREE_LOG_STAGES)->GetUInt32Value());
        EXPECT_EQ(kelvo_wstring(u"N"), Engine().GetProperty(DEP_OPTIMIZE_TREE)->GetWStringValue());
        EXPECT_EQ(7U, Engine().GetProperty(DEP_TREE_LOG_STAGES)->GetUInt32Value());
    }

    TEST_F(SqlDataEngineTest, PushModeIsOnForExactlyY)
    {
        // A lower-case y does not switch this mode on, unlike the predicate mode, so parameters
        // are still pushed before execution.
        SetEngineProperty(DEP_PUSH_PARAMS_DURING_EXECUTE, u"y");
        EXPECT_EQ(Kelvo::DSI::PUSH_PARAMS_BEFORE_EXECUTE, GetPushedParamMode(*Engine().GetContext()));
    }

    TEST_F(SqlDataEngineTest, ParseTreeDumpNeedsExactlyY)
    {
        // The vector owns both nodes through its unique pointers; AddChild gets a plain pointer,
        // which only links the identifier below the select list.
        std::vector<std::unique_ptr<PSParseNode>> nodes;
        nodes.push_back(std::make_unique<PSNonTerminalParseNode>(PS_NT_SELECT_LIST));
        nodes.push_back(std::make_unique<PSIdentifierParseNode>(kelvo_wstring(u"col"), false));
        nodes[0]->AddChild(nodes[1].get());
        PSParseNode& top = *nodes[0];
        const PSRootParseNode tree(top, nodes);

        // The refused spelling goes first. The log file stays in the folder once written, so with
        // the two halves swapped the check for a missing file would fail.
        SetEngineProperty(DEP_LOG_PARSE_TREE, u"y");
        Engine().OnSqlParsed(kelvo_wstring(u"SELECT col"), tree);
        EXPECT_FALSE(LogFileExists("ParseTree.log"));

        SetEngineProperty(DEP_LOG_PARSE_TREE, u"Y");
        Engine().OnSqlParsed(kelvo_wstring(u"SELECT col"), tree);
        ASSERT_TRUE(LogFileExists("ParseTree.log"));
        std::ifstream log(m_settings.LogFolder() / "ParseTree.log");
        // The extra parentheses around the first argument are needed: without them the line would
        // be read as the declaration of a function named text.
        const std::string text((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
        EXPECT_NE(std::string::npos, text.find("ParseTree =========="));
        // Node lines carry no prefix: the node's text, indented four blanks a level.
        EXPECT_NE(std::string::npos, text.find("\nPS_NT_SELECT_LIST\n    PS_DT_IDENTIFIER: col\n"));
        // The mask keeps the group and other bits only. A mode of 0600 leaves nothing and passes;
        // 0640 would leave the group's read bit and fail.
        const auto permissions = std::filesystem::status(m_settings.LogFolder() / "ParseTree.log").permissions();
        EXPECT_EQ(std::filesystem::perms::none, permissions & (std::filesystem::perms::group_all | std::filesystem::perms::others_all));
    }

    TEST_F(SqlDataEngineTest, TreeDumpsFollowTheStageMask)
    {
        const KelvoTest::TestAEStatement statement;
        // Bit 0x20 alone writes nothing at this stage. The steps go from no file to one to two,
        // because a file left by an earlier step would spoil a later check that it is missing.
        Engine().SetProperty(DEP_TREE_LOG_STAGES, AttributeData::MakeNewUInt32AttributeData(0x20));
        Engine().LogTreeBeforeOptimization(statement);
        EXPECT_FALSE(LogFileExists("AETree.log"));
        EXPECT_FALSE(LogFileExists("AETreePreOptimize.dot"));

        Engine().SetProperty(DEP_TREE_LOG_STAGES, AttributeData::MakeNewUInt32AttributeData(0x01));
        Engine().LogTreeBeforeOptimization(statement);
        EXPECT_TRUE(LogFileExists("AETree.log"));
        EXPECT_FALSE(LogFileExists("AETreePreOptimize.dot"));

        // 0x21 is 0x01 and 0x20 together: 0x01 asks for the dump before optimisation, and 0x20
        // adds the graph file to it.
        Engine().SetProperty(DEP_TREE_LOG_STAGES, AttributeData::MakeNewUInt32AttributeData(0x21));
        Engine().LogTreeBeforeOptimization(statement);
        ASSERT_TRUE(LogFileExists("AETreePreOptimize.dot"));
        const std::filesystem::path dot = m_settings.LogFolder() / "AETreePreOptimize.dot";
        std::ifstream file(dot);
        const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        // A tree of one node has no edges.
        EXPECT_EQ("digraph query {\n}\n", text);
        std::ifstream log(m_settings.LogFolder() / "AETree.log");
        const std::string logText((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
        EXPECT_NE(std::string::npos, logText.find("\nAEInsert\n"));
        EXPECT_EQ(std::filesystem::perms::none,
            std::filesystem::status(dot).permissions() & (std::filesystem::perms::group_all | std::filesystem::perms::others_all));
    }

    // A prepare's dump values are kept per list of values on the thread: each prepare must
    // still read them as its engine holds them then (a write gives the engine a list of its
    // own, another engine starts from the defaults), and a value of another type is refused
    // where it is read, after the parse, as before.
    TEST_F(SqlDataEngineTest, EachPrepareDumpsAsItsEnginesValuesStandThen)
    {
        // One row is one prepare. The first engine keeps its values from row to row, so the rows
        // depend on their order. For a row of the other engine, the two values to write are
        // ignored and that engine stays at its defaults.
        struct Step
        {
            const char* m_name;
            bool m_isOtherEngine;
            const char16_t* m_logParseTree; // null: left as it is
            std::uint32_t m_stages;
            bool m_isParseTreeLogged;
            bool m_isTreeLogged;
        };
        // In the third row the parse tree is still logged because the "Y" of the second row was
        // left in place. In the sixth row 0x22 has bits 0x20 and 0x02 but not 0x01, so no tree is
        // logged. The last row separates the two dumps: "y" turns the parse tree off while 0x01
        // still logs the other tree.
        const std::vector<Step> steps = {
            {"defaults", false, nullptr, 0, false, false},
            {"parse tree asked", false, u"Y", 0, true, false},
            {"pre-optimisation tree asked too", false, nullptr, 0x01, true, true},
            {"another engine, defaults", true, nullptr, 0, false, false},
            {"first engine again", false, nullptr, 0x01, true, true},
            {"only other stages", false, u"N", 0x22, false, false},
            {"lower-case y", false, u"y", 0x01, false, true},
        };
        KelvoTest::TestSqlEngine other(m_statement.get(), {});
        for (const Step& step : steps)
        {
            SCOPED_TRACE(step.m_name);
            // Both files are removed first, so that finding one afterwards can only mean that this
            // prepare wrote it. Removing a file that does not exist is no error.
            std::filesystem::remove(m_settings.LogFolder() / "ParseTree.log");
            std::filesystem::remove(m_settings.LogFolder() / "AETree.log");
            KelvoTest::TestSqlEngine& engine = step.m_isOtherEngine ? other : Engine();
            if (!step.m_isOtherEngine)
            {
                if (nullptr != step.m_logParseTree)
                {
                    SetEngineProperty(DEP_LOG_PARSE_TREE, step.m_logParseTree);
                }
                engine.SetProperty(DEP_TREE_LOG_STAGES, AttributeData::MakeNewUInt32AttributeData(step.m_stages));
            }
            EXPECT_FALSE(CaptureFailure([&] { engine.Prepare(kelvo_wstring(u"SELECT 1"), false); }).m_thrown);
            EXPECT_EQ(step.m_isParseTreeLogged, LogFileExists("ParseTree.log"));
            EXPECT_EQ(step.m_isTreeLogged, LogFileExists("AETree.log"));
        }

        // A number is stored where text is expected. The text with a syntax error still reports
        // ParsingFailure, which shows that the value is not read before the parse; the valid text
        // gets past the parser and then fails on the value.
        Engine().SetProperty(DEP_LOG_PARSE_TREE, AttributeData::MakeNewUInt32AttributeData(1));
        const Failure syntax = CaptureFailure([&] { Engine().Prepare(kelvo_wstring(u"SELECT FROM t"), false); });
        EXPECT_EQ("ParsingFailure", syntax.m_keyOrText);
        EXPECT_TRUE(CaptureFailure([&] { Engine().Prepare(kelvo_wstring(u"SELECT 1"), false); }).m_thrown);
    }

    TEST_F(SqlDataEngineTest, GraphVizDumpFollowsNoLink)
    {
        const std::filesystem::path target = m_settings.Folder().Path() / "elsewhere.txt";
        // The temporary stream is closed at the end of this statement, so the text is on disk
        // before the link is made and the dump runs.
        std::ofstream(target) << "keep";
        std::filesystem::create_symlink(target, m_settings.LogFolder() / "AETreePreOptimize.dot");
        Engine().SetProperty(DEP_TREE_LOG_STAGES, AttributeData::MakeNewUInt32AttributeData(0x21));
        // The call is not wrapped in CaptureFailure: an exception from it would fail the test. The
        // dump must therefore return normally and still leave the link's target as it was.
        Engine().LogTreeBeforeOptimization(KelvoTest::TestAEStatement());
        std::ifstream file(target);
        const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        EXPECT_EQ("keep", text);
    }

    TEST_F(SqlDataEngineTest, PrepareParsesThenRefusesInTheStatementBuilder)
    {
        // The text parses; the statement builder refuses what the engine never runs as an
        // invalid operation, so the text can go to the data source as it stands.
        const Failure failure = CaptureFailure([&] { Engine().Prepare(kelvo_wstring(u"ALTER TABLE t ADD c INTEGER"), false); });
        ASSERT_TRUE(failure.m_thrown);
        EXPECT_EQ("InvalidOperation", failure.m_keyOrText);

        // A syntax error is the parser's (42000), raised before any statement is built.
        const Failure syntax = CaptureFailure([&] { Engine().Prepare(kelvo_wstring(u"SELECT FROM t"), false); });
        ASSERT_TRUE(syntax.m_thrown);
        EXPECT_EQ(Kelvo::Support::DIAG_SYNTAX_ERR_OR_ACCESS_VIOLATION, syntax.m_state);
        EXPECT_EQ("ParsingFailure", syntax.m_keyOrText);
    }

    // A statement refused after it registered parameters (a call with more arguments than the
    // procedure declares) leaves nothing behind: the next texts prepared on the same engine
    // build, with their own parameters only.
    TEST_F(SqlDataEngineTest, AStatementRefusedAfterItsParametersLeavesTheEngineClean)
    {
        // The procedure declares no parameters, so any argument in a call is one too many.
        Engine().m_procedures["p"] = [] {
            return Kelvo::Support::SharedPtr<DSIExtProcedure>(new KelvoTest::TestProcedure(u"p", {}));
        };
        // The first text brings one argument, the second brings two and a marker for the return
        // value. Both are refused on the same engine, so the second round also starts after an
        // earlier refusal.
        for (const char16_t* refused : {u"{call p(?)}", u"{? = call p(?, ?)}"})
        {
            SCOPED_TRACE(kelvo_wstring(refused).GetAsUTF8());
            const Failure failure = CaptureFailure([&] { Engine().Prepare(kelvo_wstring(refused), false); });
            ASSERT_TRUE(failure.m_thrown);
            EXPECT_EQ("InvalidNumberProcedureParameters", failure.m_keyOrText);

            // Parameters left over from the refused call would show up in these counts: one
            // leftover marker would make "SELECT 1" report 1 instead of 0 and "SELECT ?" report 2
            // instead of 1.
            std::unique_ptr<Kelvo::DSI::IQueryExecutor> plain;
            EXPECT_FALSE(CaptureFailure([&] { plain = Engine().Prepare(kelvo_wstring(u"SELECT 1"), false); }).m_thrown);
            ASSERT_NE(nullptr, plain);
            EXPECT_EQ(0, plain->GetNumParams());
            std::unique_ptr<Kelvo::DSI::IQueryExecutor> one;
            EXPECT_FALSE(CaptureFailure([&] { one = Engine().Prepare(kelvo_wstring(u"SELECT ?"), false); }).m_thrown);
            ASSERT_NE(nullptr, one);
            EXPECT_EQ(1, one->GetNumParams());
        }
    }

    TEST_F(SqlDataEngineTest, TheParseTreeCanBeTakenOnlyWhileTheExecutorIsMade)
    {
        // A data engine that writes the statement's text again keeps the tree past Prepare.
        std::unique_ptr<Kelvo::SQLEngine::PSRootParseNode> taken;
        bool isSecondTakeEmpty = false;
        // The hook runs inside Prepare, while the engine still holds the tree. The first take
        // moves ownership out to the test, so the second one must find nothing. The hook refers to
        // locals of this test and must not be called after they are gone.
        Engine().m_onCreateQueryExecutor = [&](KelvoTest::TestSqlEngine& io_engine) {
            taken = io_engine.TakeParseTree();
            isSecondTakeEmpty = (nullptr == io_engine.TakeParseTree());
        };
        // The result is dropped, so the executor is gone by the next line. The tree must outlive
        // it, because it now belongs to the test.
        CaptureFailure([&] { Engine().Prepare(kelvo_wstring(u"SELECT 1"), false); });
        ASSERT_NE(nullptr, taken);
        EXPECT_NE(nullptr, taken->GetRootNode());
        EXPECT_TRUE(isSecondTakeEmpty);

        // A tree left untaken is freed with the executor made; none is held after Prepare.
        Engine().m_onCreateQueryExecutor = nullptr;
        CaptureFailure([&] { Engine().Prepare(kelvo_wstring(u"SELECT 2"), false); });
        EXPECT_EQ(nullptr, Engine().TakeParseTree());
    }

    TEST_F(SqlDataEngineTest, SortSpecificationsOfEveryCatalogFunction)
    {
        struct Case
        {
            std::int32_t m_id;
            std::vector<std::uint16_t> m_odbc;
            std::vector<std::uint16_t> m_oledb;
        };
        // Each row holds a table id, its order for ODBC and its order for an OLE DB client. The
        // numbers are column positions, most significant first: for table 13, {1, 0} sorts by
        // column 1 and breaks ties by column 0, while an OLE DB client gets no sort at all. Table
        // 7 has no ODBC order here because its order depends on restrictions, and none are passed.
        const std::vector<Case> cases = {
            {0, {3, 0, 1, 2}, {3, 0, 1, 2}},
            {1, {0}, {0}},
            {2, {1}, {1}},
            {3, {3}, {3}},
            {4, {0, 1, 2, 5, 4}, {0, 1, 2, 5}},
            {5, {0, 1, 2, 16}, {0, 1, 2}},
            {6, {0, 1, 2, 3, 6}, {2, 3, 4, 5, 6, 7, 8}},
            {7, {}, {4, 5, 6}},
            {8, {0, 1, 2, 4}, {0, 1, 2}},
            {9, {0}, {0}},
            {10, {0, 1, 2, 3, 6, 4, 5, 7}, {0, 1, 2, 3, 6, 4, 5, 7}},
            {11, {0, 1, 2}, {0, 1, 2}},
            {12, {0, 1, 2, 19, 17}, {0, 1, 2}},
            {13, {1, 0}, {}},
            {14, {0, 1}, {0, 1}},
            {15, {0, 1, 2, 5}, {0, 1, 2, 5}},
            {16, {0, 1, 2, 16}, {0, 1, 2, 16}},
            {17, {0, 1, 2, 3}, {0, 1, 2, 3}},
            {18, {0, 1, 2, 15}, {0, 1, 2, 15}},
            {19, {}, {}},
            {20, {}, {}},
            {21, {4, 0, 1, 2}, {4, 0, 1, 2}},
        };
        for (const Case& entry : cases)
        {
            EXPECT_EQ(entry.m_odbc, SortColumns(entry.m_id, false)) << "table " << entry.m_id;
            EXPECT_EQ(entry.m_oledb, SortColumns(entry.m_id, true)) << "table " << entry.m_id;
        }
    }

    TEST_F(SqlDataEngineTest, ForeignKeyOrderFollowsTheTableRestrictions)
    {
        // A restriction with key 31 selects the order 4, 5, 6, 8, and key 36 alone selects 0, 1,
        // 2, 8. When both are given, key 31 decides.
        EXPECT_EQ((std::vector<std::uint16_t>{4, 5, 6, 8}), SortColumns(7, false, {{31, kelvo_wstring(u"pk")}}));
        EXPECT_EQ((std::vector<std::uint16_t>{0, 1, 2, 8}), SortColumns(7, false, {{36, kelvo_wstring(u"fk")}}));
        EXPECT_EQ((std::vector<std::uint16_t>{4, 5, 6, 8}),
            SortColumns(7, false, {{31, kelvo_wstring(u"pk")}, {36, kelvo_wstring(u"fk")}}));
        // A NULL restriction is no restriction.
        EXPECT_EQ(std::vector<std::uint16_t>{}, SortColumns(7, false, {{31, kelvo_wstring()}}));
    }

    TEST_F(SqlDataEngineTest, TableIdsBeyondTheCatalogFunctionsAreRefused)
    {
        // These are the nearest ids outside the accepted range of 0 to 21, one on each side.
        for (const std::int32_t id : {22, -1})
        {
            const Failure failure = CaptureFailure([&] { SortColumns(id, false); });
            ASSERT_TRUE(failure.m_thrown);
            EXPECT_EQ(Kelvo::Support::DSI_ERROR, failure.m_component);
            EXPECT_EQ("InvalidMetadataTableID", failure.m_keyOrText);
            EXPECT_EQ(std::vector<std::string>{std::to_string(id)}, failure.m_parameters);
        }
        // The engine's own metadata entry point must refuse the id in the same way as the sort
        // builder does.
        std::vector<std::unique_ptr<Kelvo::DSI::DSIOutputMetadataColumn>> columns;
        std::vector<std::unique_ptr<Kelvo::DSI::DSIMetadataFilter>> filters;
        const Failure failure = CaptureFailure(
            [&] { Engine().GetMetadataResultImplementation(22, {}, nullptr, columns, filters); });
        EXPECT_EQ("InvalidMetadataTableID", failure.m_keyOrText);
        EXPECT_EQ(std::vector<std::string>{"22"}, failure.m_parameters);
    }

    TEST_F(SqlDataEngineTest, DefaultCatalogSourcesAndTheirRefusals)
    {
        // These two tables have a default source that needs no metadata helper, so creating it
        // must succeed on this engine.
        EXPECT_NE(nullptr, Engine().CreateDefaultMetadataImplementation(3, {}));
        EXPECT_NE(nullptr, Engine().CreateDefaultMetadataImplementation(13, {}));
        // Tables and columns need the driver's metadata helper, which this engine lacks.
        for (const std::int32_t id : {0, 5})
        {
            const Failure failure = CaptureFailure([&] { Engine().CreateDefaultMetadataImplementation(id, {}); });
            ASSERT_TRUE(failure.m_thrown);
            EXPECT_EQ(Kelvo::Support::DIAG_OPTL_FEAT_NOT_IMPLD, failure.m_state);
            EXPECT_EQ("FuncNotSupported", failure.m_keyOrText);
        }
        const Failure helper = CaptureFailure([&] { Engine().GetMetadataHelper(); });
        EXPECT_EQ(Kelvo::Support::DIAG_OPTL_FEAT_NOT_IMPLD, helper.m_state);
    }

    TEST_F(SqlDataEngineTest, TableHooksOfTheBase)
    {
        EXPECT_TRUE(Engine().DoesTableExist(kelvo_wstring(), kelvo_wstring(), kelvo_wstring(u"known")));
        EXPECT_FALSE(Engine().DoesTableExist(kelvo_wstring(), kelvo_wstring(), kelvo_wstring(u"missing")));
        // No procedure is registered in this test. An unknown name gives a null pointer and not an
        // exception, so callers have to check for it.
        EXPECT_TRUE(Engine().OpenProcedure(kelvo_wstring(), kelvo_wstring(), kelvo_wstring(u"p")).IsNull());
        EXPECT_EQ(nullptr, Engine().CreateExecutorExtension());
        const std::unique_ptr<DSIExtExecutorOptions> options = Engine().CreateExecutorOptions();
        ASSERT_TRUE(options);
        EXPECT_TRUE(options->IsPassdownEnabled());
        EXPECT_TRUE(options->IsStreamingEnabled());

        // Wrapping the calls as functions without a result lets methods with different return
        // types share one loop.
        const std::vector<std::function<void()>> refused = {
            [&] { Engine().BeginCreateTable(nullptr); },
            [&] { Engine().CreateTable(nullptr); },
            [&] { Engine().DropTable(kelvo_wstring(), kelvo_wstring(), kelvo_wstring(u"t")); },
            [&] { Engine().CreateNativeResultSet(kelvo_wstring(u"x"), {}); },
            [&] { Engine().CreateNativeValueExpression(kelvo_wstring(u"x"), {}); },
        };
        for (const auto& call : refused)
        {
            const Failure failure = CaptureFailure(call);
            ASSERT_TRUE(failure.m_thrown);
            // The message key is the same as for the missing metadata helper, but the state is the
            // general error here, so only the state tells the two refusals apart.
            EXPECT_EQ(Kelvo::Support::DIAG_GENERAL_ERROR, failure.m_state);
            EXPECT_EQ("FuncNotSupported", failure.m_keyOrText);
        }
    }

    /// The TYPE_NAME and DATA_TYPE of every row of the engine's SQLGetTypeInfo result.
    std::vector<std::pair<std::string, std::int16_t>> ReadTypeInfo(KelvoTest::TestSqlEngine& io_engine, Kelvo::DSI::IConnection& in_connection)
    {
        // The whole path is used, from the engine's metadata source through the sort to the
        // finished result, so the rows come back in the order a client would see.
        std::unique_ptr<Kelvo::DSI::IResult> result = io_engine.MakeNewMetadataResult(
            13, {KelvoTest::I16(0)}, kelvo_wstring(u"\\"), kelvo_wstring(u"\""), false);
        // Both holders are reused for every row, so each value has to be copied out before the
        // next row is fetched.
        KelvoTest::ConnectionHolder name(in_connection, SQL_WVARCHAR);
        KelvoTest::ConnectionHolder type(in_connection, SQL_SMALLINT);
        std::vector<std::pair<std::string, std::int16_t>> rows;
        // The result starts before its first row: Move has to succeed once before any data is
        // read, and an empty result gives an empty vector.
        while (result->Move(Kelvo::DSI::DSI_DIR_NEXT, 0))
        {
            result->RetrieveData(0, name.m_data.get(), std::uint64_t{0}, -1);
            result->RetrieveData(1, type.m_data.get(), std::uint64_t{0}, -1);
            std::int16_t value = 0;
            // Copying the bytes avoids assuming that the buffer is aligned for, or may be accessed
            // as, a 16-bit integer.
            std::memcpy(&value, type.m_data->GetBuffer(), sizeof(value));
            rows.emplace_back(name.Text(), value);
        }
        return rows;
    }

    TEST_F(SqlDataEngineTest, CatalogResultsComeInTheOdbcOrder)
    {
        // The rows are handed over unsorted. The type decides first and is compared as a signed
        // number, so -5 precedes 1; the two rows of type 1 are then ordered by name, which puts
        // A_CHAR before CHAR although it was supplied later.
        Engine({
            {{16, std::u16string(u"VARCHAR")}, {15, std::int16_t{12}}},
            {{16, std::u16string(u"CHAR")}, {15, std::int16_t{1}}},
            {{16, std::u16string(u"BIGINT")}, {15, std::int16_t{-5}}},
            {{16, std::u16string(u"INTEGER")}, {15, std::int16_t{4}}},
            {{16, std::u16string(u"A_CHAR")}, {15, std::int16_t{1}}},
        });
        EXPECT_EQ((std::vector<std::pair<std::string, std::int16_t>>{
                      {"BIGINT", -5}, {"A_CHAR", 1}, {"CHAR", 1}, {"INTEGER", 4}, {"VARCHAR", 12}}),
            ReadTypeInfo(Engine(), *m_connection));
    }

    TEST_F(SqlDataEngineTest, NullsSortAsTheConnectionCollatesThem)
    {
        // The second row has no entry 16, so its name is NULL. All three types are equal, which
        // leaves the order to the name alone.
        const std::vector<KelvoTest::Row> rows = {
            {{16, std::u16string(u"B")}, {15, std::int16_t{1}}},
            {{15, std::int16_t{1}}},
            {{16, std::u16string(u"A")}, {15, std::int16_t{1}}},
        };
        for (const std::uint16_t collation : {std::uint16_t{SQL_NC_LOW}, std::uint16_t{SQL_NC_HIGH}})
        {
            // The collation is set before the engine is built, and each pass builds a new engine,
            // so no result can depend on the setting of the previous pass.
            SetConnectionProperty(Kelvo::DSI::DSI_CONN_NULL_COLLATION, AttributeData::MakeNewUInt16AttributeData(collation));
            KelvoTest::TestSqlEngine engine(m_statement.get(), rows);
            std::vector<std::string> names;
            for (const auto& [name, type] : ReadTypeInfo(engine, *m_connection))
            {
                // A NULL name arrives as empty text, even though the holder may still have held
                // the name of the row before. None of the rows has a truly empty name, so the two
                // cannot be confused.
                names.push_back(name.empty() ? "NULL" : name);
            }
            EXPECT_EQ(SQL_NC_LOW == collation ? (std::vector<std::string>{"NULL", "A", "B"})
                                              : (std::vector<std::string>{"A", "B", "NULL"}),
                names);
        }
    }

    // This test needs no fixture, since the engine must be refused in its constructor before any
    // statement is used.
    TEST(SqlDataEngineConstruction, NullStatementIsRefused)
    {
        const Failure failure = CaptureFailure([] { KelvoTest::TestSqlEngine engine(nullptr, {}); });
        ASSERT_TRUE(failure.m_thrown);
        EXPECT_EQ("InvalidArgument", failure.m_keyOrText);
    }
}
