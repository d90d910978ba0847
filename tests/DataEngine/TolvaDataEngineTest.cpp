// The data engine against the service test server: what each prepared text becomes on the
// wire, the executor's executions with and without parameter sets, and the rows of its
// result sets.
#include <functional>

#include <gtest/gtest.h>

#include "DataEngine/TolvaColumnFactory.h"
#include "DataEngine/TolvaCustomBehaviorProvider.h"
#include "DataEngine/TolvaDataEngineTestSupport.h"
#include "DataEngine/TolvaSupportedConversions.h"
#include "DataEngine/TolvaServerScalarFunction.h"
#include "DataEngine/TolvaStatementText.h"
#include "SQLEngine/AEProcessor/AEOptimizer/PassdownHandlerFactory.h"
#include "SQLEngine/AEProcessor/AEOptimizer/PushDownInfo.h"
#include "SQLEngine/DSIExt/DSIExtCustomBehaviorProvider.h"
#include "SQLEngine/DSIExt/DSIExtDataEngineContext.h"
#include "SQLEngine/DSIExt/DataEnginePropertyKey.h"
#include "Support/AttributeData.h"

namespace
{
    using KelvoTest::DataEngineFixture;
    using KelvoTest::ExecuteOutcomeOf;
    namespace tcli = apache::hive::service::cli::thrift;

    // A text is passed over without asking the connection only where it cannot be a transaction
    // statement: whatever byte a text begins with, one the classification finds BEGIN, COMMIT
    // or ROLLBACK in is never passed over, and the common statements are.
    TEST(TolvaDataEngineTextTest, NoTransactionStatementIsPassedOver)
    {
        using Kelvo::Tolva::TolvaStatementText;
        // The loop below puts the missing first byte in front of these endings, so "B" with "EGIN
        // TRANSACTION" gives the keyword, and "/" or "-" completes a comment that stands before
        // one. The empty and the blank ending give texts of a single byte, or a byte and a blank.
        for (const char* rest : {"EGIN TRANSACTION", "egin transaction;", "OMMIT", "ommit;", "OLLBACK", "ollback",
                                 "* c */ BEGIN TRANSACTION", "- c\nCOMMIT", "", " "})
        {
            // The counter is an int because a byte-sized one would wrap at 255 and the loop would
            // not end. The cast to char then also reaches the byte values above 127, which are
            // negative where char is signed.
            for (int first = 0; first < 256; ++first)
            {
                // The text is built with an explicit length of one, so the byte 0 stays in it as a
                // character instead of ending it.
                const std::string text = std::string(1, static_cast<char>(first)) + rest;
                // The check runs in one direction: a text classified as no transaction statement
                // may still be answered with "maybe", which costs a look at the connection but
                // loses nothing. The list below this loop is what keeps the quick answer from
                // saying "maybe" to everything.
                if (TolvaStatementText::TRANSACTION_NONE != TolvaStatementText::GetTransactionKind(text))
                {
                    EXPECT_TRUE(Kelvo::Tolva::MayBeTransactionStatement(text)) << text;
                }
            }
        }
        // None of these begins with b, c, r, a slash or a dash in either case, so their first byte
        // is enough to rule a transaction statement out. "Zap" stands for a word that is no
        // statement at all.
        for (const char* text : {"SELECT 1", "select 1", "INSERT INTO t VALUES (1)", "update t set a = 1", "WITH x AS (SELECT 1) SELECT 1",
                                 "delete from t", "Show tables", "USE db", "explain select 1", "Zap", "alter table t", "drop table t"})
        {
            EXPECT_EQ(TolvaStatementText::TRANSACTION_NONE, TolvaStatementText::GetTransactionKind(text)) << text;
            EXPECT_FALSE(Kelvo::Tolva::MayBeTransactionStatement(text)) << text;
        }
    }

    // A NUL or a surrogate without its pair is found wherever it stands among the units read
    // several at a time (after 0 to 17 others, in texts of every length about two steps); a pair,
    // across two steps or not, and the units next to the surrogates' range are kept.
    TEST(TolvaDataEngineTextTest, UnitsUtf8CannotHoldAreFoundAtEveryPlace)
    {
        struct Case
        {
            // Built from a list of units rather than from a literal, so the NUL case holds one
            // unit and is not an empty string.
            std::u16string m_units;
            bool m_isKept;
        };
        // The single units are both ends of the high range (D800 to DBFF) and of the low range
        // (DC00 to DFFF). A pair in the wrong order and two high halves are refused as well. D83D
        // DE00 is U+1F600 and DBFF DFFF is U+10FFFF, the last code point there is. The final row
        // has the top bit set, a zero low byte, or D8 in the low byte, which a check that looks at
        // the wrong byte of a unit would take for a surrogate or a NUL.
        const Case cases[] = {{{char16_t(0xD800)}, false},
                              {{char16_t(0xDBFF)}, false},
                              {{char16_t(0xDC00)}, false},
                              {{char16_t(0xDFFF)}, false},
                              {{char16_t(0)}, false},
                              {{char16_t(0xDC00), char16_t(0xD800)}, false},
                              {{char16_t(0xD800), char16_t(0xD800)}, false},
                              {{char16_t(0xD83D), char16_t(0xDE00)}, true},
                              {{char16_t(0xDBFF), char16_t(0xDFFF)}, true},
                              {{char16_t(0xD7FF), char16_t(0xE000), char16_t(0xFFFF), char16_t(0x0001)}, true},
                              {{char16_t(0x8000), char16_t(0x0100), char16_t(0x00D8)}, true}};
        for (const Case& c : cases)
        {
            // Moving the case one unit at a time puts it at each position within a step. With
            // three units before it, a pair lies at units 3 and 4, on the two sides of a four-unit
            // boundary; with seven before it, on the two sides of an eight-unit one.
            for (std::size_t before = 0; before <= 17; ++before)
            {
                // Zero units after the case matters most: a high surrogate is then the last unit,
                // and its missing partner must be noticed without reading past the end.
                for (std::size_t after = 0; after <= 8; ++after)
                {
                    // The first unit is printed as a decimal number, since to_string promotes it
                    // to int: D800 shows as 55296.
                    SCOPED_TRACE(std::to_string(c.m_units.front()) + " after " + std::to_string(before) + ", before " +
                                 std::to_string(after));
                    const std::u16string text = std::u16string(before, u'a') + c.m_units + std::u16string(after, u'b');
                    EXPECT_EQ(c.m_isKept, Kelvo::Tolva::IsKeptByUtf8(Kelvo::Support::kelvo_wstring(text)));
                }
            }
        }
        // A long text with nothing to find must be read through to its end and still be kept, with
        // no leftover units after the last full step.
        EXPECT_TRUE(Kelvo::Tolva::IsKeptByUtf8(Kelvo::Support::kelvo_wstring(std::u16string(4096, u'x'))));
    }

    // The cleaning is observed through GetStatementString, which gives the text the executor would
    // send, so no statement has to be executed here.
    TEST(TolvaDataEngineTest, PreparedTextsAreCleanedBeforeTheyAreSent)
    {
        DataEngineFixture fixture;
        struct Case
        {
            std::string m_text;
            std::string m_sent;
        };
        // Semicolons are blanked rather than cut, so the length stays: "select 1;;  " ends in two
        // semicolons and two blanks and comes out with four blanks. A text that is nothing but a
        // semicolon is left alone. The catalog and temporary qualifiers are recognised in either
        // case and with or without backquotes, but not inside a string literal.
        const Case cases[] = {
            {"select 1;;  ", "select 1    "},
            {";", ";"},
            {"  \n SELECT 2", "SELECT 2"},
            {"SELECT * FROM #temp.t", "SELECT * FROM t"},
            {"SELECT * FROM `#TEMP`.t JOIN #temp.u", "SELECT * FROM t JOIN u"},
            {"select * from SPARK.sales.t", "select * from sales.t"},
            {"select * from `spark`.sales.t", "select * from sales.t"},
            // A SET keeps every synthetic-catalog prefix.
            {"SET x=SPARK.sales.y", "SET x=SPARK.sales.y"},
            {" \t set x=spark.#temp.y", "set x=spark.y"},
            {"select spark.#temp.t from #temp.spark.u", "select t from u"},
            // Nothing goes before the first word, even where a blank came before it.
            {"  spark.t", "spark.t"},
            {" #temp.t", "t"},
            {"select 'SPARK.sales' from t", "select 'SPARK.sales' from t"},
            // Procedure calls lose their braces, and comments before them.
            {"{call sp(1)}", "call sp(1)"},
            {"/* first */ {call sp(1)}", "call sp(1)"},
        };
        // A new executor is prepared for each text, so nothing found in one text can carry over to
        // the next.
        for (const Case& c : cases)
        {
            std::unique_ptr<Kelvo::Tolva::TolvaQueryExecutor> executor = fixture.Prepare(c.m_text);
            ASSERT_NE(nullptr, executor) << c.m_text;
            EXPECT_EQ(c.m_sent, executor->GetStatementString()) << c.m_text;
        }
        // Preparing sends nothing.
        EXPECT_EQ(0u, fixture.Sent("select 1    "));
    }

    // UseNativeQuery is off so that the SQL engine gets the first try at the text; the rewriting
    // belongs to the path taken after it has refused.
    TEST(TolvaDataEngineTest, ACreateTableAsSelectTheEngineCannotTakeIsRewritten)
    {
        // The server's own table options are beyond the SQL engine's grammar: the statement
        // falls back to the server's text, its needless parentheses dropped.
        DataEngineFixture fixture(DataEngineFixture::Keys{{"UseNativeQuery", "0"}});
        // The parentheses around the bare table name t1 are dropped, while those around a derived
        // table must stay, because "select a from t1" could not stand in FROM without them.
        const std::pair<const char*, const char*> cases[] = {
            {"CREATE TABLE x USING parquet AS SELECT * FROM (t1) WHERE a=1", "CREATE TABLE x USING parquet AS SELECT * FROM t1 WHERE a=1"},
            {"CREATE TABLE x USING parquet AS SELECT * FROM (select a from t1) y",
             "CREATE TABLE x USING parquet AS SELECT * FROM (select a from t1) y"},
        };
        for (const auto& [text, sent] : cases)
        {
            std::unique_ptr<Kelvo::Tolva::TolvaQueryExecutor> executor = fixture.Prepare(text);
            ASSERT_NE(nullptr, executor) << text;
            // One side is a std::string, so the characters are compared and not the two addresses.
            EXPECT_EQ(sent, executor->GetStatementString()) << text;
        }
    }

    // The driver's data engine takes no operations from the optimizer: its statements it
    // runs itself are optimized with the rewrites alone, and filters go onto its tables.
    TEST(TolvaDataEngineTest, OffersTheOptimizerNoPassdownFactoryAndTheDefaultPolicy)
    {
        DataEngineFixture fixture;
        std::unique_ptr<Kelvo::Tolva::TolvaDataEngine> engine = fixture.Engine();
        ASSERT_NE(nullptr, engine);
        // A null factory is a valid answer here and not a failure: it tells the optimizer that
        // there is no handler to offer operations to.
        EXPECT_EQ(nullptr, engine->MakePassdownHandlerFactory());
        std::unique_ptr<Kelvo::SQLEngine::PushDownInfo> policy = engine->CreatePushDownInfo();
        ASSERT_NE(nullptr, policy);
        // Null is passed for the table and for the join, so the policy must give these answers
        // without looking at its argument. A policy that begins to inspect the argument needs real
        // objects here.
        EXPECT_TRUE(policy->PushFilterToTable(nullptr));
        EXPECT_TRUE(policy->KeepFilterAtJoin(nullptr));
    }

    // Every engine of the driver starts from the same property values; what one engine
    // writes stays in it, reaches no engine made before or after it, and no context made
    // before the write.
    TEST(TolvaDataEngineTest, EnginesStartFromTheDriversPropertiesAndKeepTheirWritesToThemselves)
    {
        namespace se = Kelvo::SQLEngine;
        using Kelvo::Support::AttributeData;
        using Kelvo::Support::kelvo_wstring;
        DataEngineFixture fixture;
        std::unique_ptr<Kelvo::Tolva::TolvaDataEngine> first = fixture.Engine();
        std::unique_ptr<Kelvo::Tolva::TolvaDataEngine> before = fixture.Engine();
        // The context is taken before the first write and must keep the values of this moment. It
        // is held through a shared pointer because it is still read after its engine is destroyed.
        const Kelvo::Support::SharedPtr<se::DSIExtDataEngineContext> context = first->GetContext();
        // Both values are the opposite of the starting ones ("Y" and "N"), so a write that leaked
        // into another holder would show up in the table below.
        first->SetProperty(se::DEP_RELATIONAL_POST_PASS, AttributeData::MakeNewWStringAttributeData(kelvo_wstring(u"N")));
        first->SetProperty(se::DEP_PREDICATE_MODE, AttributeData::MakeNewWStringAttributeData(kelvo_wstring(u"Y")));
        std::unique_ptr<Kelvo::Tolva::TolvaDataEngine> after = fixture.Engine();
        // This write comes after the engine named "after" was made, and goes to a different
        // property, so the two directions of a leak can be told apart by the property that
        // changed.
        before->SetProperty(se::DEP_OPTIMIZE_TREE, AttributeData::MakeNewWStringAttributeData(kelvo_wstring(u"N")));
        // The engine that wrote is destroyed before the last one is made: its writes must not
        // outlast it in whatever the engines start from.
        first.reset();
        std::unique_ptr<Kelvo::Tolva::TolvaDataEngine> last = fixture.Engine();

        struct Case
        {
            const char* m_holder;
            // Contexts and engines are read through a function because they are different types
            // with the same getter. The functions below capture the local pointers by reference
            // and so must stay within this test.
            std::function<const AttributeData*(std::int32_t)> m_get;
            const char16_t* m_postPass;
            const char16_t* m_predicateMode;
            const char16_t* m_optimizeTree;
        };
        // One cell differs from the starting values Y, N, Y: the optimize-tree "N" of the engine
        // made before, which wrote it itself. The two writes of the first engine must appear in
        // none of the four holders.
        const Case cases[] = {
            {"context of the first", [&](std::int32_t in_id) { return context->GetProperty(in_id); }, u"Y", u"N", u"Y"},
            {"engine made before", [&](std::int32_t in_id) { return before->GetProperty(in_id); }, u"Y", u"N", u"N"},
            {"engine made after", [&](std::int32_t in_id) { return after->GetProperty(in_id); }, u"Y", u"N", u"Y"},
            {"engine made last", [&](std::int32_t in_id) { return last->GetProperty(in_id); }, u"Y", u"N", u"Y"},
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.m_holder);
            EXPECT_EQ(kelvo_wstring(c.m_postPass), c.m_get(se::DEP_RELATIONAL_POST_PASS)->GetWStringValue());
            EXPECT_EQ(kelvo_wstring(c.m_predicateMode), c.m_get(se::DEP_PREDICATE_MODE)->GetWStringValue());
            EXPECT_EQ(kelvo_wstring(c.m_optimizeTree), c.m_get(se::DEP_OPTIMIZE_TREE)->GetWStringValue());
            // No engine writes this property, so it shows that an untouched number keeps its
            // starting value and its unsigned type.
            EXPECT_EQ(0U, c.m_get(se::DEP_TREE_LOG_STAGES)->GetUInt32Value());
        }
        // The count covers the full set an engine starts with. A property added to or taken from
        // the starting set has to change this number too.
        EXPECT_EQ(13U, last->GetProperties()->size());
    }

    // The driver's provider passes from one statement's engine to the next statement's on the
    // same connection, bound to the new engine; one of another class or over another connection
    // is not taken, and one that made its column factory (the engine's) is not kept.
    TEST(TolvaDataEngineTest, TheDriversProviderPassesToTheNextStatementOfItsConnection)
    {
        namespace se = Kelvo::SQLEngine;
        using Kelvo::Tolva::TolvaCustomBehaviorProvider;
        using Kelvo::Tolva::TolvaDataEngine;
        // Two fixtures are needed because the provider is tied to a connection, and each fixture
        // brings a connection of its own.
        DataEngineFixture fixture;
        DataEngineFixture other;
        // The engine made here is gone at the end of the statement; the connection is used
        // throughout the test and must outlive it, so it cannot belong to the engine.
        Kelvo::DSI::IConnection* const connection = fixture.Engine()->GetStatement()->GetParentConnection();
        Kelvo::DSI::IConnection* const otherConnection = other.Engine()->GetStatement()->GetParentConnection();
        {
            const std::unique_ptr<TolvaDataEngine> engine = fixture.Engine();
            // The three providers differ in one respect at a time: the right class on the right
            // connection is taken, the right class on another connection is not, and neither is
            // the base class on the right connection.
            EXPECT_TRUE(engine->IsCustomBehaviorProviderReusable(TolvaCustomBehaviorProvider(connection)));
            EXPECT_FALSE(engine->IsCustomBehaviorProviderReusable(TolvaCustomBehaviorProvider(otherConnection)));
            EXPECT_FALSE(engine->IsCustomBehaviorProviderReusable(se::DSIExtCustomBehaviorProvider(connection)));
        }

        // Declared outside the blocks so that the provider of the first engine can be compared
        // with the one the next engine hands out.
        const se::DSIExtCustomBehaviorProvider* first = nullptr;
        {
            // The block ends this engine's life before the next one is made, as when one statement
            // follows another on a connection. The provider has to survive that.
            const std::unique_ptr<TolvaDataEngine> engine = fixture.Engine();
            first = engine->GetContext()->GetCustomBehaviorProvider();
            ASSERT_NE(nullptr, first);
            EXPECT_EQ(engine.get(), first->GetDataEngine());
        }
        {
            const std::unique_ptr<TolvaDataEngine> next = fixture.Engine();
            se::DSIExtCustomBehaviorProvider* const taken = next->GetContext()->GetCustomBehaviorProvider();
            EXPECT_EQ(first, taken);
            // Binding anew is essential: without it the provider that was passed on would still
            // point to the first engine, which no longer exists.
            EXPECT_EQ(next.get(), taken->GetDataEngine());
            EXPECT_NE(nullptr, taken->GetCoercionHandler());
            // The cast shows that the provider still answers with the driver's own conversions
            // after changing engines, and not with those of the base class.
            EXPECT_NE(nullptr, dynamic_cast<Kelvo::Tolva::TolvaSupportedConversions*>(taken->GetSupportedConversions()));
        }
        {
            const std::unique_ptr<TolvaDataEngine> elsewhere = other.Engine();
            se::DSIExtCustomBehaviorProvider* const made = elsewhere->GetContext()->GetCustomBehaviorProvider();
            EXPECT_EQ(otherConnection, made->GetConnection());
            EXPECT_EQ(elsewhere.get(), made->GetDataEngine());
            // Asking for the column factory is what makes it. The factory belongs to this engine,
            // so from here on the provider cannot be given to another one.
            EXPECT_NE(nullptr, dynamic_cast<Kelvo::Tolva::TolvaColumnFactory*>(made->GetColumnFactory()));
        }
        // Made on the same connection as the engine before it, so the connection is no reason to
        // refuse the provider; what rules it out is the column factory.
        const std::unique_ptr<TolvaDataEngine> last = other.Engine();
        se::DSIExtCustomBehaviorProvider* const made = last->GetContext()->GetCustomBehaviorProvider();
        EXPECT_FALSE(made->HasRareHandlers()) << "a provider that made its column factory is made anew";
        EXPECT_EQ(last.get(), made->GetDataEngine());
    }

    // Preparing an INSERT ... SELECT has two results: a normalised INSERT clause kept on the
    // engine, and the statement text, which must not be changed by finding that clause.
    TEST(TolvaDataEngineTest, InsertSelectKeepsItsClauseAndRunsAsWritten)
    {
        DataEngineFixture fixture(DataEngineFixture::Keys{{"UseNativeQuery", "0"}});
        const struct
        {
            const char* m_text;
            // "insert into t" and "Insert Into t" both become "INSERT INTO TABLE t" with two
            // blanks after it. "INSERTS" merely starts with the keyword, so the clause stays
            // empty, yet the text is prepared like the others.
            const char* m_clause;
        } cases[] = {
            // The SELECT parts use the server's own clauses, beyond the SQL engine's grammar.
            {"insert into t select * from u cluster by a", "INSERT INTO TABLE t  "},
            {"Insert Into t select a from u distribute by a", "INSERT INTO TABLE t  "},
            {"INSERTS INTO t select a from u cluster by a", ""},
        };
        for (const auto& c : cases)
        {
            // The engine is made by hand and kept, because the clause is read from it after
            // Prepare has returned.
            auto engine = fixture.Engine();
            std::unique_ptr<Kelvo::DSI::IQueryExecutor> executor =
                engine->Prepare(Kelvo::Support::kelvo_wstring::CreateFromUTF8(c.m_text), true);
            EXPECT_EQ(c.m_clause, engine->GetInsertClause()) << c.m_text;
            // The cast tells which path was taken: this executor type carries text for the server,
            // and a null would mean that another kind of executor was made.
            auto* const native = dynamic_cast<Kelvo::Tolva::TolvaQueryExecutor*>(executor.get());
            ASSERT_NE(nullptr, native);
            EXPECT_EQ(c.m_text, native->GetStatementString());
        }
    }

    // These texts are refused while being prepared, so the application learns the reason before it
    // tries to execute anything.
    TEST(TolvaDataEngineTest, RefusedTextsNameTheirReason)
    {
        DataEngineFixture fixture;
        const struct
        {
            // The text goes with the message key and the SQLSTATE it must fail with. Both are
            // compared, because two different reasons may share one state.
            const char* m_text;
            const char* m_key;
            const char* m_state;
        } cases[] = {
            {"", "TolvaEmptyStatementString", "HY090"},
            {"CREATE TABLE #temp.t (a int)", "InvalidSparkTempTableOperation", "3F000"},
            {"alter table `#TEMP`.t add columns (b int)", "InvalidSparkTempTableOperation", "3F000"},
            {"USE #temp", "InvalidSparkTempTableOperation", "3F000"},
        };
        for (const auto& c : cases)
        {
            // ExecuteOutcomeOf runs the call and gives back the key and state of the error it
            // ended in. The executor is not needed, so the result of Prepare is dropped.
            const KelvoTest::ExecuteOutcome outcome = ExecuteOutcomeOf([&] { fixture.Prepare(c.m_text); });
            EXPECT_EQ(c.m_key, outcome.m_key) << c.m_text;
            EXPECT_EQ(c.m_state, outcome.m_state) << c.m_text;
        }
        // Statements of the session's own are allowed for; what must not be among those sent is
        // the refused USE.
        EXPECT_TRUE(fixture.Statements().empty() || (fixture.Sent("USE #temp") == 0));
    }

    // The server does not have the system-environment table: a statement reading it that the
    // engine refuses fails with the engine's reason, named as the driver's; over the server's
    // own tables the same text still goes to the server as written.
    TEST(TolvaDataEngineTest, RefusedStatementsOfTheDriversOwnTableAreNotSent)
    {
        DataEngineFixture fixture(DataEngineFixture::Keys{{"UseNativeQuery", "0"}});
        // The table is found whatever the case of its name, with an alias after it, in a cross
        // join, and inside an EXISTS subquery whose outer query reads something else.
        const char* const refused[] = {
            "SELECT initcap('a') FROM SPARK.spark_system.spark_system",
            "select instr(envkey, 'e') from spark.SPARK_SYSTEM.spark_system e",
            "SELECT 1 FROM (SELECT 2 AS v) x WHERE EXISTS (SELECT 1 FROM SPARK.spark_system.spark_system WHERE nosuch(envkey) = 1)",
            // Refused before the tables are looked up, not by the parser (at a word it
            // reserves, or a function it does not run).
            "SELECT COUNT(*) OVER () FROM SPARK.spark_system.spark_system",
            "SELECT e.envkey FROM (SELECT 1 AS o) q CROSS JOIN SPARK.spark_system.spark_system e QUALIFY 1",
            "SELECT ROW_NUMBER() OVER (ORDER BY envkey) FROM SPARK.spark_system.spark_system",
            "SELECT envkey RLIKE 'a' FROM SPARK.spark_system.spark_system",
        };
        for (const char* text : refused)
        {
            // The baseline is taken anew for each text, so that statements sent for an earlier one
            // are not counted against this one.
            const std::size_t before = fixture.Statements().size();
            const KelvoTest::ExecuteOutcome outcome =
                ExecuteOutcomeOf([&] { fixture.Engine()->Prepare(Kelvo::Support::kelvo_wstring::CreateFromUTF8(text), true); });
            EXPECT_EQ("TolvaDriverOnlyStatementRefused", outcome.m_key) << text;
            EXPECT_EQ("42000", outcome.m_state) << text;
            const std::vector<std::string> sent = fixture.Statements();
            for (std::size_t i = before; i < sent.size(); ++i)
            {
                // rfind with position 0 looks at the start of the string alone, so 0 means "begins
                // with set". Setting statements of the session may be sent meanwhile; anything
                // else would be the refused text or a part of it reaching the server.
                EXPECT_EQ(0u, sent[i].rfind("set", 0)) << text << ": " << sent[i];
            }
        }
        // The same functions and operators without the driver's table: the engine's refusal is
        // then no error, and the text is handed on unchanged.
        for (const char* text : {"SELECT initcap('a')", "select instr('abc', 'b') from (select 1 as v) x", "SELECT 'a' RLIKE 'a'",
                                 "SELECT COUNT(*) OVER () FROM (SELECT 1 AS v) x"})
        {
            std::unique_ptr<Kelvo::Tolva::TolvaQueryExecutor> executor = fixture.Prepare(text);
            ASSERT_NE(nullptr, executor) << text;
            EXPECT_EQ(text, executor->GetStatementString());
        }
    }

    // The server reads no ODBC escape: a statement holding one that the engine cannot take
    // fails with the engine's reason rather than reaching the server as written.
    TEST(TolvaDataEngineTest, EscapesTheEngineRefusesReportItsReason)
    {
        DataEngineFixture fixture(DataEngineFixture::Keys{{"UseNativeQuery", "0"}});
        // The escape is recognised in either case and also when more of the select list follows
        // it. In both texts the function name is the reason given.
        for (const char* text : {"SELECT {fn DIFFERENCE('Robert', 'Rupert')}", "select {FN nosuch(1)}, 2"})
        {
            const KelvoTest::ExecuteOutcome outcome = ExecuteOutcomeOf([&] { fixture.Prepare(text); });
            EXPECT_EQ("InvalidScalarFnName", outcome.m_key) << text;
            EXPECT_EQ("42000", outcome.m_state) << text;
        }
        // Nor does the server read TOP: a percentage is refused as such.
        const KelvoTest::ExecuteOutcome percent = ExecuteOutcomeOf([&] { fixture.Prepare("SELECT TOP 50 PERCENT a FROM t"); });
        // The refusal has a key and state of its own, so the application can tell an unsupported
        // percentage from an unknown function.
        EXPECT_EQ("TolvaTopPercentUsed", percent.m_key);
        EXPECT_EQ("HYC00", percent.m_state);
        // Braces in a literal or a comment are no escape: the server's own syntax goes as written.
        for (const char* text : {"select '{fn x()}' from u cluster by a", "select a /* {fn x()} */ from u cluster by a"})
        {
            // "cluster by" is there to make the engine refuse these texts. They then reach the
            // point where a real escape would turn the refusal into an error, and the quoted or
            // commented braces must not do so.
            std::unique_ptr<Kelvo::Tolva::TolvaQueryExecutor> executor = fixture.Prepare(text);
            ASSERT_NE(nullptr, executor) << text;
            EXPECT_EQ(text, executor->GetStatementString());
        }
        // The server's length functions pass as its own.
        for (const char* name : {"BIT_LENGTH", "CHAR_LENGTH", "CHARACTER_LENGTH", "OCTET_LENGTH"})
        {
            std::unique_ptr<Kelvo::Tolva::TolvaQueryExecutor> executor =
                fixture.Prepare(std::string("SELECT {fn ") + name + "('ab ')}");
            ASSERT_NE(nullptr, executor) << name;
            // The function call is searched for rather than the whole text compared, since the
            // engine writes the rest of the statement in its own form.
            EXPECT_NE(std::string::npos, executor->GetStatementString().find(std::string(name) + "('ab ')"))
                << executor->GetStatementString();
        }
        // A function is opened when both its name and its number of arguments fit: two arguments
        // for a length function give null, and so does a name that is one letter too long.
        EXPECT_EQ(nullptr, Kelvo::Tolva::TolvaServerScalarFunction::Open(Kelvo::Support::kelvo_wstring(u"bit_length"), 2).Get());
        EXPECT_EQ(nullptr, Kelvo::Tolva::TolvaServerScalarFunction::Open(Kelvo::Support::kelvo_wstring(u"BIT_LENGTHS"), 1).Get());
        EXPECT_NE(nullptr, Kelvo::Tolva::TolvaServerScalarFunction::Open(Kelvo::Support::kelvo_wstring(u"octet_length"), 1).Get());
        // Only ASCII letters match in either case: a look-alike outside ASCII, or a character
        // next to a letter in the code table, names no server function.
        const std::pair<const char16_t*, bool> names[] = {{u"Char_Length", true},     {u"CHARACTER_length", true},
                                                          {u"B\u0130T_LENGTH", false}, {u"bit_lengtH", true},
                                                          {u"BIT_LENGT@", false},      {u"OCTET_LENGT\u00c8", false},
                                                          {u"CHAR_LENGTH ", false},    {u"", false}};
        // The look-alikes are close on purpose. U+0130 turns into an "i" under wider case rules,
        // and "@" stands directly before "A" in the code table. U+00C8 is 0xC8, and with its top
        // bit dropped that is 0x48, the letter "H". A trailing blank and the empty name must not
        // match either.
        for (const auto& [name, isServers] : names)
        {
            const Kelvo::Support::kelvo_wstring text(name);
            EXPECT_EQ(isServers, nullptr != Kelvo::Tolva::TolvaServerScalarFunction::Open(text, 1).Get()) << text.GetAsUTF8();
        }
    }

    // The engine parses the prepared text's narrow form where preparation holds it (the text as
    // received, its semicolons blanked, its temporary qualifiers quoted, its OFFSET/FETCH
    // rewritten): whichever of those a text takes, the server text is the one of the same
    // statement written plainly, whatever characters it holds.
    TEST(TolvaDataEngineTest, TheEngineReadsEveryPreparedFormOfATextAsTheTextItself)
    {
        DataEngineFixture fixture(DataEngineFixture::Keys{{"UseNativeQuery", "0"}});
        // The catalog gives the engine a table t with an INT column id, which it needs to resolve
        // the cases that read from t. Without it those texts would be refused and sent as written.
        KelvoTest::ServiceCatalogModel model;
        KelvoTest::ServiceCatalogTable table;
        table.m_catalog = "spark_catalog";
        table.m_schema = "default";
        table.m_name = "t";
        table.m_columns.emplace_back();
        table.m_columns.back().m_name = "id";
        table.m_columns.back().m_type = KelvoTest::engine_thrift::TTypeId::INT_TYPE;
        table.m_columns.back().m_typeName = "INT";
        model.m_tables.push_back(table);
        fixture.m_server.SetCatalog(model);
        // The wide text goes straight to the engine's Prepare here, because a lone surrogate could
        // not be passed through a UTF-8 string. A result that is not the driver's executor becomes
        // a marker text instead of a null dereference.
        const auto sent = [&](const Kelvo::Support::kelvo_wstring& in_text) {
            std::unique_ptr<Kelvo::DSI::IQueryExecutor> executor = fixture.Engine()->Prepare(in_text, true);
            auto* const tolva = dynamic_cast<Kelvo::Tolva::TolvaQueryExecutor*>(executor.get());
            return (nullptr == tolva) ? std::string("(no executor)") : tolva->GetStatementString();
        };
        struct Case
        {
            // This is the text under test; the other is the same statement with nothing left for
            // preparation to do. Both go through the same lambda, and their server texts must be
            // equal.
            const char16_t* m_text;
            const char16_t* m_plain;
        };
        const Case cases[] = {
            {u"SELECT 'caf\u00e9 \u6f22 \U0001F600' AS x", u"SELECT 'caf\u00e9 \u6f22 \U0001F600' AS x"},
            {u"SELECT 'caf\u00e9' AS x;", u"SELECT 'caf\u00e9' AS x "},
            {u"SELECT 'caf\u00e9' AS x ;; ", u"SELECT 'caf\u00e9' AS x"},
            // A lone surrogate has no UTF-8 form: the text goes on as its replacement.
            {u"SELECT '\xD800' AS x", u"SELECT '\uFFFD' AS x"},
            {u"SELECT '\xDC00\u00e9' AS x;", u"SELECT '\uFFFD\u00e9' AS x"},
            // A "#" that qualifies nothing leaves the text as given, decoded or not.
            {u"SELECT 'caf\u00e9 #temp' AS x", u"SELECT 'caf\u00e9 #temp' AS x"},
            {u"SELECT '\xD800 #' AS x", u"SELECT '\uFFFD #' AS x"},
            {u"SELECT 'caf\u00e9' AS x, id FROM t OFFSET 2 ROWS FETCH NEXT 3 ROWS ONLY",
             u"SELECT 'caf\u00e9' AS x, id FROM t LIMIT 2, 3"},
            {u"SELECT 'caf\u00e9' AS x, id FROM t WHERE id > 1 ORDER BY id;", u"SELECT 'caf\u00e9' AS x, id FROM t WHERE id > 1 ORDER BY id"},
        };
        for (const Case& c : cases)
        {
            // The plain text's own result serves as the expected value, so the test does not
            // depend on how exactly the engine words its SQL. The check for the engine's column
            // names below keeps two equal fallbacks from passing as a match.
            const std::string plain = sent(Kelvo::Support::kelvo_wstring(c.m_plain));
            SCOPED_TRACE(plain);
            // Written by the engine (its own column names), not sent as written.
            EXPECT_NE(std::string::npos, plain.find("`C_"));
            EXPECT_EQ(plain, sent(Kelvo::Support::kelvo_wstring(c.m_text)));
        }
    }

    // Length and nesting must neither cut a text short nor exhaust the stack while it is scanned.
    TEST(TolvaDataEngineTest, MegabyteTextsArePreparedWhole)
    {
        DataEngineFixture fixture;
        // The comment body is 1,048,576 characters long, and the statement proper comes after it,
        // so a scan that stopped early would lose the SELECT.
        const std::string comment = "/*" + std::string(1 << 20, 'x') + "*/ select 1";
        EXPECT_EQ(comment, fixture.Prepare(comment)->GetStatementString());
        // The 200,000 open parentheses are not closed. A scan that called itself for each of them
        // would run out of stack, and one that insisted on balance would refuse the text; it has
        // to come back unchanged.
        const std::string call = "call p" + std::string(200000, '(');
        EXPECT_EQ(call, fixture.Prepare(call)->GetStatementString());
        const std::string braced = "{call p" + std::string(200000, '(') + ")}";
        // Dropping the first and the last character removes exactly the two braces. The closing
        // parenthesis before the final brace belongs to the text and stays.
        EXPECT_EQ(braced.substr(1, braced.size() - 2), fixture.Prepare(braced)->GetStatementString());
    }

    // With these three keys on, the driver counts the markers itself, and the count becomes the
    // number of parameters the application sees after preparing.
    TEST(TolvaDataEngineTest, NativeTextGetsOneParameterPerMarkerOutsideQuotesAndComments)
    {
        DataEngineFixture fixture(DataEngineFixture::Keys{{"UseNativeQuery", "1"},
                                   {"EnableNativeParameterizedQuery", "1"},
                                   {"PopulateParametersForNativeQuery", "1"}});
        // In the first text the marker in the literal and the one in the comment do not count,
        // which leaves one. In the second, the double quote lies inside a single-quoted literal
        // and opens nothing; if it did, the marker after it would be swallowed and the count would
        // be 0.
        const std::pair<std::string, std::uint16_t> cases[] = {
            {"select '?', ? -- ?", 1},
            {"SELECT 'a\"b', ?", 1},
            {"select ?, ?, ?", 3},
            {"select 1", 0},
        };
        for (const auto& [text, count] : cases)
        {
            EXPECT_EQ(count, fixture.Prepare(text)->GetNumParams()) << text;
        }
        // A count that does not fit the parameter numbers is refused, not wrapped.
        std::string many = "select ";
        // Parameter numbers are 16 bits wide, so the highest is 65,535. With 65,536 markers a
        // wrapped count would be 0, and the text would look as if it had no parameters.
        for (int i = 0; i < 65536; ++i)
        {
            many += "?,";
        }
        // Closes the select list after the last comma.
        many += "1";
        const KelvoTest::ExecuteOutcome outcome = ExecuteOutcomeOf([&] { fixture.Prepare(many); });
        EXPECT_EQ("TolvaTooManyParameterMarkers", outcome.m_key);
        EXPECT_EQ("07001", outcome.m_state);
    }

    // A bare marker tells nothing about its type, so both get the same description: an input
    // VARCHAR whose length comes from the connection's settings.
    TEST(TolvaDataEngineTest, PopulatedNativeParametersAreInputVarchars)
    {
        DataEngineFixture fixture(DataEngineFixture::Keys{{"UseNativeQuery", "1"},
                                   {"EnableNativeParameterizedQuery", "1"},
                                   {"PopulateParametersForNativeQuery", "1"},
                                   {"DefaultStringColumnLength", "300"}});
        std::unique_ptr<Kelvo::Tolva::TolvaQueryExecutor> executor = fixture.Prepare("select ?, ?");
        // The manager collects the source made for each marker, which lets the test read back what
        // the executor set on it.
        KelvoTest::EngineParameterManager manager;
        executor->PopulateParameters(&manager);
        ASSERT_EQ(2u, manager.m_sources.size());
        for (const auto& source : manager.m_sources)
        {
            EXPECT_EQ(SQL_VARCHAR, source->m_setSqlType);
            EXPECT_TRUE(source->m_isUnsigned);
            EXPECT_EQ(Kelvo::DSI::PARAMETER_TYPE_INPUT, source->m_parameterType);
            // This is the 300 of DefaultStringColumnLength above, so it shows that the key reaches
            // the parameters as well.
            EXPECT_EQ(300u, source->m_length);
            EXPECT_EQ(0, source->m_precision);
            EXPECT_EQ(0, source->m_scale);
        }
    }

    // One prepared executor is run twice. The second run must ask the server again and start from
    // the first row, not continue where the first had ended.
    TEST(TolvaDataEngineTest, ASelectGivesItsRowsAndRunsAgainWhenExecutedAgain)
    {
        DataEngineFixture fixture;
        // The statement is given as a pattern. Its optional last blank is the one the semicolon of
        // the prepared text turns into. The cell without a value is a NULL, which the row reader
        // shows as "NULL".
        fixture.m_server.AddScenario(KelvoTest::EngineRows("select id, name from t ?", {{"1", "one"}, {"2", std::nullopt}, {"3", "three"}}));
        std::unique_ptr<Kelvo::Tolva::TolvaQueryExecutor> executor = fixture.Prepare("select id, name from t;");
        const std::vector<std::vector<std::string>> expected{{"1", "one"}, {"2", "NULL"}, {"3", "three"}};
        for (int execution = 1; execution <= 2; ++execution)
        {
            KelvoTest::EngineExecute(*executor);
            // The result is fetched again after each execution instead of being kept from the
            // first round.
            Kelvo::DSI::IResult* const result = executor->GetResults()->GetCurrentResult();
            ASSERT_NE(nullptr, result);
            EXPECT_EQ(Kelvo::DSI::RESULT_SET, result->GetResultType());
            EXPECT_EQ(expected, KelvoTest::EngineReadRows(*result)) << execution;
            // The end stays the end.
            EXPECT_FALSE(result->Move(Kelvo::DSI::DSI_DIR_NEXT, 0));
            // The count equals the number of executions so far: once after the first, twice after
            // the second. Reading the rows to their end must not send the statement again.
            EXPECT_EQ(static_cast<std::size_t>(execution), fixture.Sent("select id, name from t ")) << execution;
        }
    }

    // No rows is not an error: the first move already says that there is none, and a second one
    // says the same.
    TEST(TolvaDataEngineTest, AnEmptyResultEndsAtTheFirstMove)
    {
        DataEngineFixture fixture;
        fixture.m_server.AddScenario(KelvoTest::EngineRows("select id, name from empty", {}));
        std::unique_ptr<Kelvo::Tolva::TolvaQueryExecutor> executor = fixture.Prepare("select id, name from empty");
        KelvoTest::EngineExecute(*executor);
        Kelvo::DSI::IResult* const result = executor->GetResults()->GetCurrentResult();
        EXPECT_FALSE(result->Move(Kelvo::DSI::DSI_DIR_NEXT, 0));
        EXPECT_FALSE(result->Move(Kelvo::DSI::DSI_DIR_NEXT, 0));
        // The columns are known although no row came, so the application can still describe the
        // result.
        EXPECT_EQ(2u, result->GetSelectColumns()->GetColumnCount());
    }

    // The reader must fetch the next block when one is used up, without losing or repeating a row
    // at the edge.
    TEST(TolvaDataEngineTest, RowsSpanSeveralRowSets)
    {
        // Seven rows at two per block make blocks of 2, 2, 2 and 1, so the last one is only partly
        // filled.
        DataEngineFixture fixture(DataEngineFixture::Keys{{"RowsFetchedPerBlock", "2"}});
        std::vector<std::vector<KelvoTest::ServiceCell>> rows;
        std::vector<std::vector<std::string>> expected;
        for (int i = 1; i <= 7; ++i)
        {
            rows.push_back({std::to_string(i), "r" + std::to_string(i)});
            expected.push_back({std::to_string(i), "r" + std::to_string(i)});
        }
        fixture.m_server.AddScenario(KelvoTest::EngineRows("select id, name from seven", rows));
        std::unique_ptr<Kelvo::Tolva::TolvaQueryExecutor> executor = fixture.Prepare("select id, name from seven");
        KelvoTest::EngineExecute(*executor);
        EXPECT_EQ(expected, KelvoTest::EngineReadRows(*executor->GetResults()->GetCurrentResult()));
    }

    // The two statements have no rows to give. The INSERT reports a row count, and the USE has to
    // change the database the connection itself remembers.
    TEST(TolvaDataEngineTest, AStatementWithoutRowsReportsARowCountAndUseRunsThroughTheManager)
    {
        DataEngineFixture fixture;
        fixture.m_server.AddScenario(KelvoTest::SessionAccepting("insert into t values \\(1\\)"));
        std::unique_ptr<Kelvo::Tolva::TolvaQueryExecutor> executor = fixture.Prepare("insert into t values (1)");
        KelvoTest::EngineExecute(*executor);
        Kelvo::DSI::IResult* const result = executor->GetResults()->GetCurrentResult();
        EXPECT_EQ(Kelvo::DSI::ROW_COUNT, result->GetResultType());
        // The count is reported as -1, the ODBC convention for a number that is not known, and not
        // as 0, which would claim that nothing was inserted.
        EXPECT_EQ(-1, result->GetRowCount());
        EXPECT_FALSE(result->Move(Kelvo::DSI::DSI_DIR_NEXT, 0));
        EXPECT_EQ(1u, fixture.Sent("insert into t values (1)"));

        std::unique_ptr<Kelvo::Tolva::TolvaQueryExecutor> use = fixture.Prepare("use sales");
        KelvoTest::EngineExecute(*use);
        // The name is read from the connection's manager and not from the server, since later
        // statements depend on what the connection believes its database to be.
        EXPECT_EQ("sales", fixture.m_connection->GetCurrentDatabaseManager()->GetCurrentDatabase());
    }

    // Each parameter set is an execution of its own on the wire, with its own status and its own
    // result, and the results come in the order of the sets.
    TEST(TolvaDataEngineTest, ThreeParameterSetsGiveThreeResults)
    {
        DataEngineFixture fixture(DataEngineFixture::Keys{{"UseNativeQuery", "1"}, {"EnableNativeParameterizedQuery", "1"}});
        // The question mark is escaped because it has a meaning in the pattern. The answer is the
        // same row for the three sets, so what was bound has to be checked in the requests further
        // down.
        fixture.m_server.AddScenario(KelvoTest::EngineRows("select \\? as id, 'x' as name", {{"7", "x"}}));
        std::unique_ptr<Kelvo::Tolva::TolvaQueryExecutor> executor = fixture.Prepare("select ? as id, 'x' as name");
        // This is the number the next call will have, counted from 1, and it must be read before
        // Execute. The three sets are then calls first to first + 2.
        const int first = fixture.NextCall("ExecuteStatement");
        KelvoTest::EngineParameterSets sets({10, std::nullopt, 30});
        KelvoTest::EngineStatusSet statuses(3);
        executor->Execute(nullptr, &sets, nullptr, &statuses);

        EXPECT_EQ(std::vector<Kelvo::DSI::ParameterSetStatus>(3, Kelvo::DSI::PARAM_SET_SUCCESS), statuses.m_statuses);
        Kelvo::DSI::DSIResults* const results = executor->GetResults();
        ASSERT_EQ(3u, results->GetResultCount());
        for (std::uint32_t set = 1; set <= 3; ++set)
        {
            std::uint32_t number = 0;
            // The set number is also counted from 1 and must be in step with the current result.
            ASSERT_TRUE(results->GetCurrentParamSet(number));
            EXPECT_EQ(set, number);
            EXPECT_EQ((std::vector<std::vector<std::string>>{{"7", "x"}}), KelvoTest::EngineReadRows(*results->GetCurrentResult()));
            // Without this step the next round would read the first set's result again.
            results->MoveToNextResult();
        }
        // Each set's value travels beside the text; a NULL has no value.
        const auto requests = fixture.m_server.Requests("ExecuteStatement");
        ASSERT_GE(requests.size(), static_cast<std::size_t>(first + 2));
        const char* const values[] = {"10", nullptr, "30"};
        for (int i = 0; i < 3; ++i)
        {
            // Call numbers start at 1 and the list at 0, hence the minus one: if the first call
            // has number 1, the sets are at indexes 0, 1 and 2.
            const auto& request = requests[first - 1 + i].As<tcli::TExecuteStatementReq>();
            EXPECT_EQ("select ? as id, 'x' as name", request.statement);
            ASSERT_EQ(1u, request.parameters.size());
            EXPECT_EQ(1, request.parameters[0].ordinal);
            EXPECT_EQ("INTEGER", request.parameters[0].type);
            // Thrift's __isset flag tells an absent value from an empty one. The NULL set must
            // leave the value out, since an empty string would be a value, while its type is still
            // sent.
            EXPECT_EQ(nullptr != values[i], request.parameters[0].__isset.value) << i;
            if (nullptr != values[i])
            {
                EXPECT_EQ(values[i], request.parameters[0].value.stringValue);
            }
        }
    }

    // When one set fails, the application must be able to see which sets ran, although Execute
    // ends in an exception.
    TEST(TolvaDataEngineTest, AFailureAtTheSecondSetLeavesTheFirstReported)
    {
        DataEngineFixture fixture(DataEngineFixture::Keys{{"UseNativeQuery", "1"}, {"EnableNativeParameterizedQuery", "1"}});
        fixture.m_server.AddScenario(KelvoTest::SessionAccepting("insert into t values \\(\\?\\)"));
        std::unique_ptr<Kelvo::Tolva::TolvaQueryExecutor> executor = fixture.Prepare("insert into t values (?)");
        KelvoTest::ServiceFault fault;
        fault.m_method = "ExecuteStatement";
        // The next call carries the first set, so one further is the second.
        fault.m_callNumber = fixture.NextCall("ExecuteStatement") + 1;
        fault.m_kind = KelvoTest::ServiceFaultKind::ExceptionReply;
        fixture.m_server.AddFault(fault);
        KelvoTest::EngineParameterSets sets({1, 2, 3});
        KelvoTest::EngineStatusSet statuses(3);
        // The statuses have to be written before the exception leaves Execute, since nothing else
        // tells the caller how far it came.
        EXPECT_THROW(executor->Execute(nullptr, &sets, nullptr, &statuses), Kelvo::Support::ErrorException);
        EXPECT_EQ(Kelvo::DSI::PARAM_SET_SUCCESS, statuses.m_statuses[0]);
        EXPECT_EQ(Kelvo::DSI::PARAM_SET_ERROR, statuses.m_statuses[1]);
        // The third set was not tried. It is marked unused rather than failed, so the application
        // knows that its row was not refused.
        EXPECT_EQ(Kelvo::DSI::PARAM_SET_UNUSED, statuses.m_statuses[2]);
    }

    // A marker in native text can be filled only by sending its value beside the text. Where that
    // is turned off, execution has to fail instead of sending the bare marker.
    TEST(TolvaDataEngineTest, ParametersForNativeTextNeedNativeParameters)
    {
        // UseNativeQuery without native parameters: the server would see the markers as text.
        DataEngineFixture fixture(DataEngineFixture::Keys{{"UseNativeQuery", "1"}, {"EnableNativeParameterizedQuery", "0"}});
        std::unique_ptr<Kelvo::Tolva::TolvaQueryExecutor> executor = fixture.Prepare("{call sp(?)}");
        // The baseline is taken after preparing, so the comparison at the end covers the execution
        // alone.
        const std::size_t before = fixture.Statements().size();
        KelvoTest::EngineParameterSets sets({1});
        KelvoTest::EngineStatusSet statuses(1);
        const KelvoTest::ExecuteOutcome outcome =
            ExecuteOutcomeOf([&] { executor->Execute(nullptr, &sets, nullptr, &statuses); });
        EXPECT_EQ("TolvaParameterizedHiveQL", outcome.m_key);
        EXPECT_EQ("HY000", outcome.m_state);
        EXPECT_EQ(before, fixture.Statements().size());
    }

    // Text the SQL engine refuses (here: a table function it cannot parse) still has its parameters:
    // described, and sent beside the text where the server takes native parameters, else
    // written in by the driver. Neither prepare nor execute sends the bare markers.
    TEST(TolvaDataEngineTest, TextTheEngineRefusesKeepsItsParameters)
    {
        // Three question marks, one parameter: the first is in a literal and the last in a
        // comment. Neither may be counted, nor replaced when values are written in.
        const char* const text = "select id from range(10) where '?' <> 'x' and id > ? -- ?";
        for (const bool isNative : {true, false})
        {
            SCOPED_TRACE(isNative ? "native parameters" : "values written in");
            DataEngineFixture fixture(DataEngineFixture::Keys{
                {"UseNativeQuery", "0"}, {"EnableNativeParameterizedQuery", isNative ? "1" : "0"}});
            // The pattern leaves the condition open, because the marker is sent as it is in one
            // mode and replaced by a value in the other.
            fixture.m_server.AddScenario(KelvoTest::EngineRows("select id from range\\(10\\) where .*", {{"7", "x"}}));
            const std::size_t before = fixture.Statements().size();
            std::unique_ptr<Kelvo::Tolva::TolvaQueryExecutor> executor = fixture.Prepare(text);
            ASSERT_NE(nullptr, executor);
            EXPECT_EQ(1, executor->GetNumParams());
            KelvoTest::EngineParameterManager manager;
            executor->PopulateParameters(&manager);
            ASSERT_EQ(1u, manager.m_sources.size());
            EXPECT_EQ(SQL_VARCHAR, manager.m_sources[0]->m_setSqlType);
            // The columns are asked for before execution: no LIMIT 0 probe, no execution (the
            // same text with a value is probed).
            static_cast<void>(executor->GetResults()->GetCurrentResult()->GetSelectColumns());
            EXPECT_EQ(before, fixture.Statements().size());
            std::unique_ptr<Kelvo::Tolva::TolvaQueryExecutor> plain = fixture.Prepare("select id from range(10) where id > 1");
            static_cast<void>(plain->GetResults()->GetCurrentResult()->GetSelectColumns());
            // The count has grown, so a probe would have been seen. Without this, the equality
            // above could hold simply because columns are not asked for at all.
            EXPECT_LT(before, fixture.Statements().size());

            // Read after the probe of the plain text, so that the statements sent for it do not
            // shift the numbers of the two sets.
            const int first = fixture.NextCall("ExecuteStatement");
            KelvoTest::EngineParameterSets sets({5, std::nullopt});
            KelvoTest::EngineStatusSet statuses(2);
            executor->Execute(nullptr, &sets, nullptr, &statuses);
            EXPECT_EQ(std::vector<Kelvo::DSI::ParameterSetStatus>(2, Kelvo::DSI::PARAM_SET_SUCCESS), statuses.m_statuses);
            const auto requests = fixture.m_server.Requests("ExecuteStatement");
            // With first - 1 earlier calls and two sets the total is first + 1, which means that
            // exactly two statements were sent by this execution.
            ASSERT_EQ(static_cast<std::size_t>(first + 1), requests.size());
            for (int i = 0; i < 2; ++i)
            {
                const auto& request = requests[first - 1 + i].As<tcli::TExecuteStatementReq>();
                if (isNative)
                {
                    EXPECT_EQ(text, request.statement);
                    EXPECT_EQ(1u, request.parameters.size());
                }
                else
                {
                    // The value 5 takes the marker's place as a bare number. NULL is written with
                    // a cast, which keeps the type of the parameter. The question marks in the
                    // literal and in the comment are left alone.
                    EXPECT_EQ((0 == i) ? "select id from range(10) where '?' <> 'x' and id > 5 -- ?"
                                       : "select id from range(10) where '?' <> 'x' and id > CAST(NULL AS INTEGER) -- ?",
                              request.statement);
                    EXPECT_TRUE(request.parameters.empty());
                }
            }
        }
    }

    // Native text with markers on a session without native parameters: asking for its
    // columns before execution sends neither a LIMIT 0 probe nor the text with bare markers.
    TEST(TolvaDataEngineTest, NativeTextWithBareMarkersIsNotProbed)
    {
        DataEngineFixture fixture(DataEngineFixture::Keys{{"UseNativeQuery", "1"}, {"EnableNativeParameterizedQuery", "0"}});
        // The pattern would answer a probe as well as the statement, so a probe that was sent
        // would succeed unnoticed; the statement count is what shows that there was none.
        fixture.m_server.AddScenario(KelvoTest::EngineRows("SELECT .*", {{"7", "x"}}));
        const std::size_t before = fixture.Statements().size();
        std::unique_ptr<Kelvo::Tolva::TolvaQueryExecutor> executor = fixture.Prepare("SELECT id FROM t WHERE id > ?");
        static_cast<void>(executor->GetResults()->GetCurrentResult()->GetSelectColumns());
        EXPECT_EQ(before, fixture.Statements().size());
        // The same text with a value is asked: the count above is not vacuous.
        std::unique_ptr<Kelvo::Tolva::TolvaQueryExecutor> plain = fixture.Prepare("SELECT id FROM t WHERE id > 1");
        static_cast<void>(plain->GetResults()->GetCurrentResult()->GetSelectColumns());
        EXPECT_LT(before, fixture.Statements().size());
    }

    // A query's columns need not come from a single table, so asking for its table or catalog is
    // an error and not an empty name. The same test covers which calls are allowed before bulk
    // fetching has been set up.
    TEST(TolvaDataEngineTest, QueryResultsHaveNoTableAndNoBulkFetchBeforeItIsSetUp)
    {
        DataEngineFixture fixture;
        fixture.m_server.AddScenario(KelvoTest::EngineRows("select id, name from t", {{"1", "one"}}));
        std::unique_ptr<Kelvo::Tolva::TolvaQueryExecutor> executor = fixture.Prepare("select id, name from t");
        KelvoTest::EngineExecute(*executor);
        // The cast to the driver's base class gives access to its own methods, and a null would
        // mean that the executor returned another kind of result.
        auto* const result = dynamic_cast<Kelvo::Tolva::TolvaResultSetBase*>(executor->GetResults()->GetCurrentResult());
        ASSERT_NE(nullptr, result);
        Kelvo::Support::kelvo_wstring name;
        EXPECT_EQ("TolvaIllegalOperation", ExecuteOutcomeOf([&] { result->GetTableName(name); }).m_key);
        EXPECT_EQ("TolvaIllegalOperation", ExecuteOutcomeOf([&] { result->GetCatalogName(name); }).m_key);
        const std::uint16_t columns[] = {0, 1};
        const Kelvo::DSI::BulkFetchRequest request(columns);
        // A fetch without its helper is reported with a key of its own instead of using a helper
        // that is not there.
        EXPECT_EQ("TolvaBulkFetchHelperNotInitialized", ExecuteOutcomeOf([&] { result->BulkFetch(request); }).m_key);
        EXPECT_FALSE(result->HasRowCount());
        // The -1 goes with HasRowCount being false: the number of rows is unknown until they have
        // been read.
        EXPECT_EQ(-1, result->GetRowCount());
        // Support depends on the request and not on the state of the result, so the answer is yes
        // although the fetch above has just failed.
        EXPECT_TRUE(result->IsBulkFetchSupported(request));
        // An array cannot have zero elements in standard C++, so one is declared and the span is
        // given length 0. A request for no columns is not supported.
        const std::uint16_t none[] = {0};
        EXPECT_FALSE(result->IsBulkFetchSupported(Kelvo::DSI::BulkFetchRequest(std::span<const std::uint16_t>(none, 0))));
    }

    // A result made for a statement that has just a row count must describe itself without turning
    // to the server.
    TEST(TolvaDataEngineTest, ARowCountOnlyResultSetHasNoColumnsAndAsksTheServerNothing)
    {
        DataEngineFixture fixture;
        // The context takes the cancel flag by reference, since an atomic cannot be copied, so the
        // flag is declared first and outlives it.
        std::atomic<bool> cancel{false};
        std::unique_ptr<Kelvo::Tolva::TolvaQueryExecutionContext> context =
            fixture.m_statement->GetClient()->CreateQueryExecutionContext("insert into t values (1)", cancel, true,
                                                                          fixture.m_statement, nullptr, nullptr);
        // Counted after the context was made, so that the comparison at the end covers the result
        // set's construction and the questions put to it.
        const std::size_t requests = fixture.m_server.Requests().size();
        // The result set gets a plain pointer to the context and does not own it. Declared later,
        // it is destroyed earlier, so the context is there for as long as it is used.
        Kelvo::Tolva::TolvaResultSet result(context.get(), fixture.m_statement, &fixture.m_connection->GetSettings());
        EXPECT_EQ(Kelvo::DSI::ROW_COUNT, result.GetResultType());
        EXPECT_TRUE(result.HasRowCount());
        // The column list exists and is empty. Callers can ask for its count without testing for
        // null first.
        ASSERT_NE(nullptr, result.GetSelectColumns());
        EXPECT_EQ(0u, result.GetSelectColumns()->GetColumnCount());
        EXPECT_EQ(requests, fixture.m_server.Requests().size());
    }
}
