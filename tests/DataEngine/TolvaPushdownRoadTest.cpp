// The data engine's pushdown road against the service test server: unless UseNativeQuery is
// on, text the SQL engine takes reaches the server as the dialect generator wrote it, parameter
// values are written into the text set by set, and an INSERT ... VALUES over parameter sets
// is sent once.
#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include <sqlext.h>

#include "DataEngine/TolvaDataEngineTestSupport.h"
#include "Support/TypedDataWrapper/ValueTestHelpers.h"

namespace
{
    using KelvoTest::DataEngineFixture;

    // Shared by RoadFixture and by the test that builds its own fixture for each server version,
    // so both talk to a server with the same catalog support.
    KelvoTest::ServiceServerOptions RoadServerOptions()
    {
        KelvoTest::ServiceServerOptions options;
        options.m_canUseMultipleCatalogs = true;
        options.m_namespace = KelvoTest::ServiceNamespaceAnswer::Present;
        return options;
    }

    /// spark_catalog.default.t (id INT, name STRING).
    KelvoTest::ServiceCatalogModel RoadCatalog()
    {
        KelvoTest::ServiceCatalogModel model;
        KelvoTest::ServiceCatalogColumn id;
        id.m_name = "id";
        id.m_type = KelvoTest::engine_thrift::TTypeId::INT_TYPE;
        id.m_typeName = "INT";
        KelvoTest::ServiceCatalogColumn name;
        // Only id is given a type; name keeps the defaults of ServiceCatalogColumn, which make it
        // the STRING stated above.
        name.m_name = "name";
        KelvoTest::ServiceCatalogTable table;
        table.m_catalog = "spark_catalog";
        table.m_schema = "default";
        table.m_name = "t";
        table.m_columns = {id, name};
        model.m_tables.push_back(table);
        return model;
    }

    /// A connection that translates (unless the keys say otherwise) to a server that has the
    /// table t, answers SELECTs with two rows and INSERTs with a row count.
    class RoadFixture : public DataEngineFixture
    {
    public:
        // The keys are connection settings and the driver settings are separate: a log level, for
        // instance, is passed in the second argument, while UseNativeQuery belongs in the first. A
        // caller that passes its own keys replaces the default and must name UseNativeQuery
        // itself.
        explicit RoadFixture(Keys in_keys = Keys{{"UseNativeQuery", "0"}},
                             KelvoTest::SettingMap in_driverSettings = KelvoTest::SettingMap())
            : DataEngineFixture(in_keys, RoadServerOptions(), std::move(in_driverSettings))
        {
            m_server.SetCatalog(RoadCatalog());
            // The class [\s\S] matches line breaks too, so a generated text that spans several
            // lines still finds its answer. Every SELECT gets the same two rows whatever its
            // columns or conditions are, so the tests judge the text sent and not the data.
            m_server.AddScenario(KelvoTest::EngineRows("\\s*select[\\s\\S]*", {{"1", "one"}, {"2", "two"}}));
            KelvoTest::ServiceScenario insert;
            insert.m_pattern = "\\s*insert[\\s\\S]*";
            // An INSERT is answered without a result set and with a fixed count of 3, whatever
            // number of rows the text really holds.
            insert.m_hasResultSet = false;
            insert.m_modifiedRows = 3;
            m_server.AddScenario(insert);
        }

        /// The executor of the text. The data engine lives on with the fixture, as it lives
        /// with its statement: the translated executor's tree reads the engine's tables.
        std::unique_ptr<Kelvo::Tolva::TolvaQueryExecutor> Prepare(const std::string& in_text)
        {
            // A new engine for every call, so one preparation cannot lean on state left in the
            // engine of another. The engines stay in the list until the fixture ends.
            m_engines.push_back(Engine());
            std::unique_ptr<Kelvo::DSI::IQueryExecutor> executor =
                m_engines.back()->Prepare(Kelvo::Support::kelvo_wstring::CreateFromUTF8(in_text), true);
            // The cast comes before release(), which leaves the base pointer null. Ownership then
            // passes to a pointer of the derived type, so that tests can reach members such as
            // GetStatementString(). If the executor is of another type, the expectation reports
            // the text and the caller receives null, hence the assertion after each call.
            auto* const sent = dynamic_cast<Kelvo::Tolva::TolvaQueryExecutor*>(executor.get());
            EXPECT_NE(nullptr, sent) << in_text;
            executor.release();
            return std::unique_ptr<Kelvo::Tolva::TolvaQueryExecutor>(sent);
        }

        /// The statements sent since the given count.
        std::vector<std::string> SentSince(std::size_t in_before) const
        {
            const std::vector<std::string> all = Statements();
            // Statements() returns everything sent so far, so a count taken earlier marks where
            // the new part begins: with 2 before and 3 now, only the last one is returned. The
            // count must come from the same fixture, or it could lie past the end.
            return std::vector<std::string>(all.begin() + static_cast<std::ptrdiff_t>(in_before), all.end());
        }

        /// Whether any statement request carried parameter values beside its text.
        bool AnyNativeParameters() const
        {
            // Looks at every statement request since the server started, including those sent
            // while preparing, and not only at the latest execution.
            for (const KelvoTest::ServiceRequestRecord& record : m_server.Requests("ExecuteStatement"))
            {
                if (!record.As<KelvoTest::engine_thrift::TExecuteStatementReq>().parameters.empty())
                {
                    return true;
                }
            }
            return false;
        }

        // Members of this class are destroyed before those of the base, so the engines go before
        // the connection and the statement. Executors that a test declares after its fixture are
        // destroyed earlier still, which keeps the tables they read alive for as long as needed.
        std::vector<std::unique_ptr<Kelvo::Tolva::TolvaDataEngine>> m_engines;
    };

    /// The text with every "?" replaced by the value.
    std::string WithValue(std::string in_text, const std::string& in_value)
    {
        // The search goes on behind the inserted value, so a value that itself holds a question
        // mark is neither replaced again nor able to loop forever. "id = ?" with "1" gives "id =
        // 1". A question mark inside a quoted literal would be replaced as well, so use it on
        // texts whose only question marks are markers.
        for (std::size_t at = in_text.find('?'); at != std::string::npos; at = in_text.find('?', at + in_value.size()))
        {
            in_text.replace(at, 1, in_value);
        }
        return in_text;
    }

    TEST(TolvaPushdownRoadTest, EscapesFunctionsAndTopReachTheServerAsGeneratedText)
    {
        RoadFixture fixture;
        // One case each for a scalar function, date literals, an outer join and TOP. The second
        // string is a piece that has to survive translation, which shows that the generator
        // rewrote the statement and did not lose part of it.
        const struct
        {
            const char* m_odbcText;
            /// Found in the generated text too.
            const char* m_kept;
        } cases[] = {
            {"SELECT {fn UCASE(name)} FROM t", "`name`"},
            {"SELECT id FROM t WHERE {d '2024-01-02'} > {d '2020-01-01'}", "2024-01-02"},
            {"SELECT a.id FROM {oj t a LEFT OUTER JOIN t b ON a.id = b.id}", "LEFT OUTER JOIN"},
            {"SELECT TOP 2 id FROM t", "2"},
        };
        for (const auto& c : cases)
        {
            std::unique_ptr<Kelvo::Tolva::TolvaQueryExecutor> executor = fixture.Prepare(c.m_odbcText);
            ASSERT_NE(nullptr, executor) << c.m_odbcText;
            // The text is complete after preparation, so it can be kept here and compared with
            // what execution sends.
            const std::string generated = executor->GetStatementString();
            EXPECT_NE(c.m_odbcText, generated);
            // The escapes are gone and the names are the server's quoted ones.
            EXPECT_EQ(std::string::npos, generated.find('{')) << generated;
            EXPECT_NE(std::string::npos, generated.find("`t`")) << generated;
            EXPECT_NE(std::string::npos, generated.find(c.m_kept)) << generated;

            // Counted after preparation, because preparing may send statements of its own; only
            // those that execution adds are compared.
            const std::size_t before = fixture.Statements().size();
            KelvoTest::EngineExecute(*executor);
            // A one-element list checks two things: that exactly one statement went out, and that
            // it is the prepared text character for character.
            EXPECT_EQ(std::vector<std::string>{generated}, fixture.SentSince(before)) << c.m_odbcText;
            // Both rows of the fixture's SELECT answer arrive through the executor's current
            // result.
            EXPECT_EQ(2u, KelvoTest::EngineReadRows(*executor->GetResults()->GetCurrentResult()).size());
        }
    }

    // Follows one SELECT with a marker through three parameter sets. A query cannot merge its sets
    // the way INSERT ... VALUES does, so each set becomes a statement and a result of its own.
    TEST(TolvaPushdownRoadTest, EachParameterSetIsWrittenIntoItsOwnStatement)
    {
        RoadFixture fixture;
        std::unique_ptr<Kelvo::Tolva::TolvaQueryExecutor> executor = fixture.Prepare("SELECT id FROM t WHERE id = ?");
        ASSERT_NE(nullptr, executor);
        EXPECT_EQ(1, executor->GetNumParams());
        // The prepared text still holds its marker; it is the template from which the expected
        // statements are built.
        const std::string marked = executor->GetStatementString();
        ASSERT_NE(std::string::npos, marked.find('?')) << marked;

        const std::size_t before = fixture.Statements().size();
        // Three sets of one integer parameter. The empty optional in the middle is a NULL, placed
        // between two values so that a set that was skipped or swapped would show.
        KelvoTest::EngineParameterSets sets({1, std::nullopt, 3});
        KelvoTest::EngineStatusSet statuses(3);
        executor->Execute(nullptr, &sets, nullptr, &statuses);
        // A NULL is written with a type, as CAST(NULL AS INTEGER), the type coming from the
        // compared column id. The list also fixes the order: statements go out in the order of the
        // sets.
        EXPECT_EQ((std::vector<std::string>{WithValue(marked, "1"), WithValue(marked, "CAST(NULL AS INTEGER)"), WithValue(marked, "3")}),
                  fixture.SentSince(before));
        // The values are in the text: none travels beside it.
        EXPECT_FALSE(fixture.AnyNativeParameters());
        // One result for each set, in contrast to the single result of an INSERT that carries all
        // its rows.
        EXPECT_EQ(3u, executor->GetResults()->GetResultCount());
        EXPECT_EQ(std::vector<Kelvo::DSI::ParameterSetStatus>(3, Kelvo::DSI::PARAM_SET_SUCCESS), statuses.m_statuses);
        // The prepared text keeps its marker for the next execution.
        EXPECT_EQ(marked, executor->GetStatementString());
    }

    // Runs a UNION twice with different values and looks for the rewritten form in each sent text,
    // so that a rewrite done only for the first generation would be noticed.
    TEST(TolvaPushdownRoadTest, AUnionOnHiveOnePointOneKeepsItsDistinctInEveryParameterSet)
    {
        // Hive 1.1 has no UNION DISTINCT: the text is SELECT DISTINCT over a UNION ALL, for the
        // second set as for the first.
        RoadFixture fixture;
        // This is the connection's own settings object, not a copy. The version has to be changed
        // before Prepare(), since the preparation generates the text that depends on it.
        Kelvo::Tolva::TolvaSettings& settings = fixture.m_connection->GetSettings();
        settings.m_hiveMajorVersion = 1;
        settings.m_hiveMinorVersion = 1;
        std::unique_ptr<Kelvo::Tolva::TolvaQueryExecutor> executor =
            fixture.Prepare("SELECT id FROM t UNION SELECT id FROM t WHERE id = ?");
        ASSERT_NE(nullptr, executor);
        const std::size_t before = fixture.Statements().size();
        KelvoTest::EngineParameterSets sets({4, 5});
        KelvoTest::EngineStatusSet statuses(2);
        executor->Execute(nullptr, &sets, nullptr, &statuses);
        const std::vector<std::string> sent = fixture.SentSince(before);
        // An assertion, because the checks below read sent[0] and sent[1].
        ASSERT_EQ(2u, sent.size());
        for (const std::string& text : sent)
        {
            EXPECT_NE(std::string::npos, text.find("DISTINCT")) << text;
            EXPECT_NE(std::string::npos, text.find("UNION ALL")) << text;
        }
        // Putting the value into the prepared text gives exactly the sent text, so writing the
        // parameters changes nothing else in the statement, for 4 as for 5.
        EXPECT_EQ(WithValue(executor->GetStatementString(), "4"), sent[0]);
        EXPECT_EQ(WithValue(executor->GetStatementString(), "5"), sent[1]);
    }

    // A marker has no type of its own; the engine takes one from what it is compared with. The
    // statement is only prepared here, never executed, so the description does not depend on any
    // values.
    TEST(TolvaPushdownRoadTest, ParametersAreDescribedAsTheEngineTypedThem)
    {
        RoadFixture fixture;
        std::unique_ptr<Kelvo::Tolva::TolvaQueryExecutor> executor =
            fixture.Prepare("SELECT id FROM t WHERE id = ? AND name = ?");
        ASSERT_NE(nullptr, executor);
        KelvoTest::EngineParameterManager manager;
        executor->PopulateParameters(&manager);
        ASSERT_EQ(2u, manager.m_sources.size());
        // Parameters are numbered from 1, while the list of sources is indexed from 0.
        EXPECT_EQ(1, manager.m_sources[0]->GetParameterNumber());
        EXPECT_EQ(SQL_INTEGER, manager.m_sources[0]->m_setSqlType);
        EXPECT_EQ(2, manager.m_sources[1]->GetParameterNumber());
        // Only the difference from the first parameter is checked: name is a string column, so its
        // marker must not be described as an integer.
        EXPECT_NE(SQL_INTEGER, manager.m_sources[1]->m_setSqlType);
        for (const auto& source : manager.m_sources)
        {
            EXPECT_EQ(Kelvo::DSI::PARAMETER_TYPE_INPUT, source->m_parameterType);
        }
    }

    // Covers the one kind of statement whose parameter sets are gathered: three sets become three
    // rows in a single INSERT, instead of three statements.
    TEST(TolvaPushdownRoadTest, AnInsertWithValuesOverParameterSetsIsSentOnce)
    {
        RoadFixture fixture;
        std::unique_ptr<Kelvo::Tolva::TolvaQueryExecutor> executor = fixture.Prepare("INSERT INTO t (id) VALUES (?)");
        ASSERT_NE(nullptr, executor);
        EXPECT_NE(std::string::npos, executor->GetStatementString().find("`t`")) << executor->GetStatementString();

        // The same executor runs twice without being prepared again. The count is taken anew in
        // each round, so the second execution must also send exactly one statement and fill in its
        // values afresh.
        for (int round = 0; round < 2; ++round)
        {
            const std::size_t before = fixture.Statements().size();
            KelvoTest::EngineParameterSets sets({7, 8, 9});
            KelvoTest::EngineStatusSet statuses(3);
            executor->Execute(nullptr, &sets, nullptr, &statuses);
            const std::vector<std::string> sent = fixture.SentSince(before);
            ASSERT_EQ(1u, sent.size()) << round;
            const std::string& insert = sent.front();
            EXPECT_EQ(0u, insert.find("INSERT")) << insert;
            // No marker may be left over: every set has been written into the text.
            EXPECT_EQ(std::string::npos, insert.find('?')) << insert;
            const std::size_t seven = insert.find("7");
            const std::size_t eight = insert.find("8");
            const std::size_t nine = insert.find("9");
            // npos is the largest value of its type, so comparing positions is not enough by
            // itself. A missing 8 fails because npos is not less than the position of 9, but a
            // missing 9 would pass as "behind 8" and needs its own check.
            EXPECT_TRUE((seven != std::string::npos) && (seven < eight) && (eight < nine) && (nine != std::string::npos))
                << insert;
            // Three sets share one result because they shared one statement, yet each set still
            // gets its own success status.
            EXPECT_EQ(1u, executor->GetResults()->GetResultCount());
            EXPECT_EQ(std::vector<Kelvo::DSI::ParameterSetStatus>(3, Kelvo::DSI::PARAM_SET_SUCCESS), statuses.m_statuses);
            // Reading the outcome sends nothing more.
            EXPECT_EQ(before + 1, fixture.Statements().size());
        }
        EXPECT_FALSE(fixture.AnyNativeParameters());
    }

    // Without parameters the road is the plain one: the text is rewritten at preparation, here
    // with the table name quoted, and sent unchanged at execution.
    TEST(TolvaPushdownRoadTest, AnInsertWithLiteralValuesIsGeneratedAndSentOnce)
    {
        RoadFixture fixture;
        const std::string odbcText = "INSERT INTO t VALUES (1, 'a')";
        std::unique_ptr<Kelvo::Tolva::TolvaQueryExecutor> executor = fixture.Prepare(odbcText);
        ASSERT_NE(nullptr, executor);
        const std::string generated = executor->GetStatementString();
        EXPECT_NE(odbcText, generated);
        EXPECT_NE(std::string::npos, generated.find("`t`")) << generated;
        const std::size_t before = fixture.Statements().size();
        KelvoTest::EngineExecute(*executor);
        EXPECT_EQ(std::vector<std::string>{generated}, fixture.SentSince(before));
    }

    TEST(TolvaPushdownRoadTest, AnInsertWithValuesForAServerBelowOnePointThreeIsSentAsWritten)
    {
        RoadFixture fixture;
        Kelvo::Tolva::TolvaSettings& settings = fixture.m_connection->GetSettings();
        // Versions 1.2 and 1.3 lie on either side of the limit. Changing the settings object is
        // enough; the test server itself stays the same.
        settings.m_serverMajorVersion = 1;
        settings.m_serverMinorVersion = 2;
        // The generator refuses the statement ("InsertIntoValuesNotSupported"); preparation
        // falls back to the text as written, for the server to answer.
        std::unique_ptr<Kelvo::Tolva::TolvaQueryExecutor> executor = fixture.Prepare("INSERT INTO t VALUES (1, 'a')");
        ASSERT_NE(nullptr, executor);
        EXPECT_EQ("INSERT INTO t VALUES (1, 'a')", executor->GetStatementString());

        // Only the minor version changes, and the statement is prepared again with a new engine.
        // The text now differs from what was written, so it was the version and not the statement
        // that caused the refusal.
        settings.m_serverMinorVersion = 3;
        executor = fixture.Prepare("INSERT INTO t VALUES (1, 'a')");
        ASSERT_NE(nullptr, executor);
        EXPECT_NE("INSERT INTO t VALUES (1, 'a')", executor->GetStatementString());
    }

    // Uses two levels with the same statement, so the missing dump at level 4 cannot be explained
    // by a text that was not translated.
    TEST(TolvaPushdownRoadTest, TheTreeIsLoggedAsXmlAtTheMostDetailedLevelOnly)
    {
        for (const char* level : {"6", "4"})
        {
            SCOPED_TRACE(level);
            // The log level goes in with the driver settings, so each level needs a new fixture
            // and cannot be switched on a running one.
            RoadFixture fixture(DataEngineFixture::Keys{{"UseNativeQuery", "0"}},
                                KelvoTest::SettingMap{{"LogLevel", level}});
            std::unique_ptr<Kelvo::Tolva::TolvaQueryExecutor> executor = fixture.Prepare("SELECT id FROM t WHERE id = 'x<y'");
            ASSERT_NE(nullptr, executor);
            // The log is read after preparation alone: the tree is written while the text is being
            // prepared, and no execution is needed.
            const std::string log = KelvoTest::ReadFileText(fixture.m_connection->GetConnectionLog()->GetLogFilePath());
            const std::size_t dump = log.find("AE Tree dump: <QUERY id=\"");
            // Wrapping one side in a string makes this a comparison of text; two character
            // pointers would be compared by address.
            if (std::string("6") == level)
            {
                ASSERT_NE(std::string::npos, dump) << log;
                // One line, the literal escaped.
                const std::string line = log.substr(dump, log.find('\n', dump) - dump);
                // The literal holds a less-than sign, which would open a tag in XML if it were
                // written as it is. The closing QUERY tag on the same line shows that the dump is
                // neither split nor cut short.
                EXPECT_NE(std::string::npos, line.find("value=\"x&lt;y\"")) << line;
                EXPECT_NE(std::string::npos, line.find("</QUERY>")) << line;
            }
            else
            {
                EXPECT_EQ(std::string::npos, dump);
            }
        }
    }

    // Both runs use the most detailed log level, so EnableLogParameters alone decides whether a
    // value shows up; the level must not reveal it by itself.
    TEST(TolvaPushdownRoadTest, ValuesWrittenIntoTheTextReachTheLogOnlyWhenAskedFor)
    {
        for (const bool isLogged : {false, true})
        {
            SCOPED_TRACE(isLogged);
            RoadFixture fixture(DataEngineFixture::Keys{{"UseNativeQuery", "0"}, {"EnableLogParameters", isLogged ? "1" : "0"}},
                                KelvoTest::SettingMap{{"LogLevel", "6"}});
            std::unique_ptr<Kelvo::Tolva::TolvaQueryExecutor> executor = fixture.Prepare("SELECT id FROM t WHERE id = ?");
            ASSERT_NE(nullptr, executor);
            // The number is long and unusual, so finding it in the log means that the parameter's
            // value was written there.
            KelvoTest::EngineParameterSets sets({424242});
            KelvoTest::EngineStatusSet statuses(1);
            executor->Execute(nullptr, &sets, nullptr, &statuses);
            // Makes sure that the value really was in the sent text. Without this, a log that
            // lacks the value would prove nothing.
            ASSERT_EQ(1u, fixture.Sent(WithValue(executor->GetStatementString(), "424242")));
            const std::string log = KelvoTest::ReadFileText(fixture.m_connection->GetConnectionLog()->GetLogFilePath());
            // The generated text with its marker is logged in both runs, so the statement can be
            // traced even when its values are held back.
            EXPECT_NE(std::string::npos, log.find("Transformed HiveQL: " + executor->GetStatementString())) << log;
            // Comparing two booleans checks both directions: the value must be there when asked
            // for and absent when not.
            EXPECT_EQ(isLogged, std::string::npos != log.find("424242")) << log;

            // The same for the rows of an INSERT.
            executor = fixture.Prepare("INSERT INTO t (id) VALUES (?)");
            ASSERT_NE(nullptr, executor);
            // Uses another number because the log still holds the SELECT's entries; 424242 could
            // be found there without the INSERT having logged anything.
            KelvoTest::EngineParameterSets rows({434343});
            KelvoTest::EngineStatusSet rowStatuses(1);
            executor->Execute(nullptr, &rows, nullptr, &rowStatuses);
            const std::string insertLog = KelvoTest::ReadFileText(fixture.m_connection->GetConnectionLog()->GetLogFilePath());
            EXPECT_EQ(isLogged, std::string::npos != insertLog.find("434343")) << insertLog;
        }
    }

    // Uses the same escape and TOP forms that are rewritten when the key is off. With the key on
    // even the braces stay, and it is up to the server to understand them.
    TEST(TolvaPushdownRoadTest, UnderUseNativeQueryEveryTextIsSentAsWritten)
    {
        RoadFixture fixture(DataEngineFixture::Keys{{"UseNativeQuery", "1"}});
        for (const char* text : {"SELECT {fn UCASE(name)} FROM t", "SELECT TOP 2 id FROM t"})
        {
            std::unique_ptr<Kelvo::Tolva::TolvaQueryExecutor> executor = fixture.Prepare(text);
            ASSERT_NE(nullptr, executor);
            EXPECT_EQ(text, executor->GetStatementString());
        }
    }

    TEST(TolvaPushdownRoadTest, TextTheGeneratorCannotWriteIsSentAsWritten)
    {
        // An INSERT ... SELECT is written whole in the server's form; a text the engine cannot
        // parse at all goes as written.
        RoadFixture fixture;
        std::unique_ptr<Kelvo::Tolva::TolvaQueryExecutor> split = fixture.Prepare("insert into t select id, name from t");
        ASSERT_NE(nullptr, split);
        // The input is in lower case and names no schema, while the output starts in capitals with
        // the table qualified by the current schema. That beginning can only come from the
        // generator, not from the fallback.
        EXPECT_EQ(0u, split->GetStatementString().find("INSERT INTO TABLE `default`.`t` SELECT ")) << split->GetStatementString();
        EXPECT_NE(std::string::npos, split->GetStatementString().find("`t`")) << split->GetStatementString();

        std::unique_ptr<Kelvo::Tolva::TolvaQueryExecutor> native = fixture.Prepare("SHOW TABLES IN default");
        ASSERT_NE(nullptr, native);
        EXPECT_EQ("SHOW TABLES IN default", native->GetStatementString());
    }
}

namespace
{
    using KelvoTest::DataEngineFixture;

    /// The name, label and unnamed mark of every result column.
    struct ColumnNames
    {
        // The three lists are filled in step, so the same index in each of them means the same
        // result column.
        std::vector<std::string> m_names;
        std::vector<std::string> m_labels;
        std::vector<bool> m_unnamed;
    };

    ColumnNames ResultColumnNames(Kelvo::DSI::IResult& io_result)
    {
        ColumnNames names;
        Kelvo::DSI::IColumns* const columns = io_result.GetSelectColumns();
        // A result without columns gives three empty lists instead of a crash, and the comparison
        // with the expected names then fails with a readable message.
        for (std::uint16_t i = 0; (nullptr != columns) && (i < columns->GetColumnCount()); ++i)
        {
            const Kelvo::DSI::IColumn* const column = columns->GetColumn(i);
            names.m_names.push_back(column->GetName().GetAsUTF8());
            names.m_labels.push_back(column->GetLabel().GetAsUTF8());
            names.m_unnamed.push_back(column->IsUnnamed());
        }
        return names;
    }

    // Names have to be put back after translation: the statement goes out with generated aliases,
    // and each result column is then given the name the application's text gave it.
    TEST(TolvaPushdownRoadTest, ResultColumnsAreNamedAsTheStatementNamesThemNotAsTheGeneratedAliases)
    {
        // The server text names every column with a generated alias; the application sees
        // its own: an alias at any depth, a plain column by its name, an expression it did
        // not name by the engine's generated name. Before execution (the LIMIT 0 probe) and
        // after it alike.
        RoadFixture fixture;
        // A few cases need a second look. A UNION takes its names from the first branch, so a and
        // b win over id and name. In x(p, q) the column list renames id to p and name to q, so
        // selecting q, p gives them in that order. Unnamed expressions are numbered by position,
        // EXPR_1 and EXPR_2.
        const struct
        {
            const char* m_text;
            std::vector<std::string> m_names;
        } cases[] = {
            {"SELECT 1 AS COL1, 'hello' AS COL2", {"COL1", "COL2"}},
            {"SELECT id AS k, name FROM t", {"k", "name"}},
            {"SELECT COUNT(*) AS n, MAX(name) AS m FROM t", {"n", "m"}},
            {"SELECT * FROM (SELECT id AS z, name AS y FROM t) s", {"z", "y"}},
            {"SELECT z AS w, y FROM (SELECT id AS z, name AS y FROM t) s", {"w", "y"}},
            {"SELECT id AS a, name AS b FROM t UNION SELECT id, name FROM t", {"a", "b"}},
            {"SELECT DISTINCT id AS d, name FROM t ORDER BY d", {"d", "name"}},
            {"SELECT TOP 1 id + 1 AS k, CASE WHEN id > 1 THEN name END AS c FROM t ORDER BY k", {"k", "c"}},
            {"SELECT id AS g, COUNT(*) AS n FROM t GROUP BY id", {"g", "n"}},
            {"SELECT upper(name), id + 1 FROM t", {"EXPR_1", "EXPR_2"}},
            {"SELECT name, t.id FROM t ORDER BY id", {"name", "id"}},
            {"SELECT q, p FROM t AS x(p, q) ORDER BY p", {"q", "p"}},
        };
        for (const auto& c : cases)
        {
            std::unique_ptr<Kelvo::Tolva::TolvaQueryExecutor> executor = fixture.Prepare(c.m_text);
            ASSERT_NE(nullptr, executor) << c.m_text;
            // Guards the case: had the text gone out as written, the server's own names would be
            // right by accident and the mapping would not be tested at all.
            ASSERT_EQ(std::string::npos, executor->GetStatementString().find(c.m_text)) << "not translated: " << c.m_text;
            // The order matters. The first pass asks for the columns of a statement that has not
            // run; the second executes it and asks again, so both sources of the columns have to
            // agree.
            for (const char* when : {"prepared", "executed"})
            {
                if (std::string("executed") == when)
                {
                    KelvoTest::EngineExecute(*executor);
                }
                const ColumnNames names = ResultColumnNames(*executor->GetResults()->GetCurrentResult());
                EXPECT_EQ(c.m_names, names.m_names) << c.m_text << " (" << when << ")";
                EXPECT_EQ(c.m_names, names.m_labels) << c.m_text << " (" << when << ")";
                // No column counts as unnamed, not even an expression with a generated name such
                // as EXPR_1.
                EXPECT_EQ(std::vector<bool>(c.m_names.size(), false), names.m_unnamed) << c.m_text << " (" << when << ")";
            }
        }
    }

    // With DisableLimitZero on there is no probe to ask the server about columns before execution,
    // so the engine's own description has to do until the real result arrives.
    TEST(TolvaPushdownRoadTest, WithoutTheLimitZeroProbeThePreparedColumnsAreTheEnginesAndSendNothing)
    {
        // The engine's columns are made only when reported before the server's: asked for at
        // prepare time they carry the engine's names and types and send no statement; once
        // executed the server's columns take the same names.
        RoadFixture fixture(RoadFixture::Keys{{"UseNativeQuery", "0"}, {"DisableLimitZero", "1"}});
        // Runs once with the columns read before execution and once without. The names after
        // execution must not depend on whether somebody asked earlier.
        for (const bool isDescribedFirst : {true, false})
        {
            std::unique_ptr<Kelvo::Tolva::TolvaQueryExecutor> executor = fixture.Prepare("SELECT id AS k, name FROM t");
            ASSERT_NE(nullptr, executor);
            const std::size_t sent = fixture.Statements().size();
            Kelvo::DSI::IResult& result = *executor->GetResults()->GetCurrentResult();
            if (isDescribedFirst)
            {
                const ColumnNames prepared = ResultColumnNames(result);
                EXPECT_EQ((std::vector<std::string>{"k", "name"}), prepared.m_names);
                EXPECT_EQ((std::vector<std::string>{"k", "name"}), prepared.m_labels);
                // The type is known without the server's answer too: the column was declared INT
                // in the catalog, and the engine reports it as SQL_INTEGER.
                EXPECT_EQ(SQL_INTEGER, result.GetSelectColumns()->GetColumn(0)->GetMetadata()->GetSqlType());
                // Reading names, labels and a type has left the number of statements as it was.
                EXPECT_EQ(sent, fixture.Statements().size());
            }
            KelvoTest::EngineExecute(*executor);
            // The current result is fetched again after execution, instead of relying on the
            // reference taken before it.
            const ColumnNames executed = ResultColumnNames(*executor->GetResults()->GetCurrentResult());
            EXPECT_EQ((std::vector<std::string>{"k", "name"}), executed.m_names) << isDescribedFirst;
            EXPECT_EQ((std::vector<std::string>{"k", "name"}), executed.m_labels) << isDescribedFirst;
            EXPECT_EQ((std::vector<bool>{false, false}), executed.m_unnamed) << isDescribedFirst;
        }
        // An interval column's type is made anew for the result: its names come from the made
        // columns, the others' from the tree.
        std::unique_ptr<Kelvo::Tolva::TolvaQueryExecutor> executor =
            fixture.Prepare("SELECT id AS k, INTERVAL '1' DAY AS d FROM t");
        ASSERT_NE(nullptr, executor);
        // The text as written contains "AS k", so its absence shows that the generated aliases are
        // in use and the names checked below had to be put back.
        ASSERT_EQ(std::string::npos, executor->GetStatementString().find("AS k")) << "not translated";
        KelvoTest::EngineExecute(*executor);
        const ColumnNames executed = ResultColumnNames(*executor->GetResults()->GetCurrentResult());
        EXPECT_EQ((std::vector<std::string>{"k", "d"}), executed.m_names);
        EXPECT_EQ((std::vector<std::string>{"k", "d"}), executed.m_labels);
    }

    // Checks ToNativeSQL() against a prepared executor for the same text: the two answers must be
    // equal, or an application would be shown a statement other than the one that runs.
    TEST(TolvaPushdownRoadTest, NativeSqlIsTheTextExecutionWouldSendAndSendsNothing)
    {
        const struct
        {
            const char* m_keys;
            const char* m_text;
            /// Whether the answer differs from the text (escapes translated).
            bool m_isTranslated;
        } cases[] = {
            {"0", "SELECT {fn UCASE(name)} FROM t", true},
            {"0", "SELECT id FROM t WHERE {d '2024-01-02'} > {d '2020-01-01'}", true},
            {"0", "SELECT 1 AS COL1", true},
            // Text the engine passes through as written.
            {"0", "SHOW TABLES IN default", false},
            // UseNativeQuery=1: nothing is translated.
            {"1", "SELECT {fn UCASE(name)} FROM t", false},
        };
        for (const auto& c : cases)
        {
            RoadFixture fixture(DataEngineFixture::Keys{{"UseNativeQuery", c.m_keys}});
            // Prepared first, so that the connection knows the tables the text names: the
            // translation alone asks the server for nothing, not even a table's columns.
            std::unique_ptr<Kelvo::Tolva::TolvaQueryExecutor> executor = fixture.Prepare(c.m_text);
            ASSERT_NE(nullptr, executor) << c.m_text;
            // Counts requests of every kind, not only statements, so a catalog call made during
            // translation would be noticed as well.
            const std::size_t before = fixture.m_server.Requests().size();
            Kelvo::Support::kelvo_wstring native;
            fixture.m_connection->ToNativeSQL(Kelvo::Support::kelvo_wstring::CreateFromUTF8(c.m_text), native);
            EXPECT_EQ(before, fixture.m_server.Requests().size()) << c.m_text;
            EXPECT_EQ(executor->GetStatementString(), native.GetAsUTF8()) << c.m_text;
            // One side is a string object, so this compares contents. It must hold both ways: a
            // text marked as translated has to change, and the others have to come back untouched.
            EXPECT_EQ(c.m_isTranslated, c.m_text != native.GetAsUTF8()) << native.GetAsUTF8();
            if (c.m_isTranslated)
            {
                EXPECT_EQ(std::string::npos, native.GetAsUTF8().find('{')) << native.GetAsUTF8();
            }
        }
    }

    // Translation alone sends nothing, not even where the engine would look something up: a
    // table's columns (by a catalog call or by DESC) and a procedure. The text is then answered
    // as written, never refused for what was not looked up; a table the connection has
    // described already is read from what it kept.
    TEST(TolvaPushdownRoadTest, NativeSqlLooksNothingUpWithAStatement)
    {
        // Each case sets up its own server version, keys and history, because what the connection
        // already knows decides between translation and fallback.
        struct Case
        {
            const char* m_version;
            const char* m_text;
            /// The answer: the text as the fallback sends it, or (null) translated, no escape left.
            const char* m_answer;
            /// A statement that runs first, on the same connection.
            const char* m_runBefore = nullptr;
            /// A connection key set to 1.
            const char* m_key = nullptr;
        };
        // Read the rows in pairs. With nothing run before, {fn UCASE(name)} comes back as written
        // because the columns of t are unknown; after SELECT id, name FROM t on the same
        // connection it is translated. The expected answer is not always the input: for the
        // `#temp` name the fallback drops the qualifier and answers SELECT * FROM x.
        const Case cases[] = {
            {"2.4.0", "SELECT id, name FROM t", "SELECT id, name FROM t"},
            {"2.4.0", "SELECT {fn UCASE(name)} FROM t", "SELECT {fn UCASE(name)} FROM t"},
            {"2.4.0", "SELECT {fn UCASE(name)} FROM t", nullptr, "SELECT id, name FROM t"},
            {"3.5.0", "SELECT * FROM `#temp`.x", "SELECT * FROM x"},
            {"3.5.0", "CALL proc", "CALL proc"},
            {"3.5.0", "CALL proc(1,\n 2)", "CALL proc(1,\n 2)"},
            {"3.5.0", "call proc (1)", "call proc (1)"},
            {"3.5.0", "SELECT {fn UCASE(name)} FROM t", "SELECT {fn UCASE(name)} FROM t"},
            {"3.5.0", "SELECT {fn UCASE(name)} FROM t", nullptr, "SELECT id, name FROM t"},
            // Tables and schemas listed with statements, columns read with DESC, by choice.
            {"3.5.0", "SELECT {fn UCASE(name)} FROM t", "SELECT {fn UCASE(name)} FROM t", nullptr, "GetTablesWithQuery"},
            {"3.5.0", "SELECT {fn UCASE(name)} FROM t", nullptr, "SELECT id, name FROM t", "GetTablesWithQuery"},
            {"3.5.0", "SELECT {fn UCASE(name)} FROM default.t", nullptr, "SELECT id, name FROM default.t", "GetSchemasWithQuery"},
            {"3.5.0", "SELECT {fn UCASE(name)} FROM t", "SELECT {fn UCASE(name)} FROM t", nullptr, "GetColumnsWithQuery"},
            {"3.5.0", "SELECT {fn UCASE(name)} FROM t", nullptr, "SELECT id, name FROM t", "GetColumnsWithQuery"},
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(std::string(c.m_version) + " " + c.m_text + " " + (c.m_key ? c.m_key : ""));
            KelvoTest::ServiceServerOptions options = RoadServerOptions();
            // The version the server reports has to be in the options before the fixture is built,
            // because the fixture takes them in its constructor. RoadFixture fixes its own
            // options, so this test uses the base fixture and adds the catalog and the scenario
            // itself.
            options.m_infos[KelvoTest::thrift_cli::TGetInfoType::CLI_DBMS_VER] = c.m_version;
            DataEngineFixture::Keys keys{{"UseNativeQuery", "0"}};
            if (nullptr != c.m_key)
            {
                keys[c.m_key] = "1";
            }
            DataEngineFixture fixture(keys, options);
            fixture.m_server.SetCatalog(RoadCatalog());
            fixture.m_server.AddScenario(KelvoTest::EngineRows("\\s*select[\\s\\S]*", {{"1", "one"}}));
            // Declared outside the block so that the engine of the earlier statement lives on
            // during the translation. The executor ends with the block, before the engine whose
            // tables it reads.
            std::unique_ptr<Kelvo::Tolva::TolvaDataEngine> engine;
            if (nullptr != c.m_runBefore)
            {
                engine = fixture.Engine();
                std::unique_ptr<Kelvo::DSI::IQueryExecutor> executor =
                    engine->Prepare(Kelvo::Support::kelvo_wstring::CreateFromUTF8(c.m_runBefore), true);
                auto* const sent = dynamic_cast<Kelvo::Tolva::TolvaQueryExecutor*>(executor.get());
                ASSERT_NE(nullptr, sent);
                // Running the statement, not just preparing it, is what fills the connection's
                // knowledge of the table for the cases that expect a translation.
                KelvoTest::EngineExecute(*sent);
            }
            // Both counts are taken after the earlier statement, so its requests do not count
            // against the translation.
            const std::size_t before = fixture.Statements().size();
            const std::size_t requests = fixture.m_server.Requests().size();
            Kelvo::Support::kelvo_wstring native;
            fixture.m_connection->ToNativeSQL(Kelvo::Support::kelvo_wstring::CreateFromUTF8(c.m_text), native);
            const std::vector<std::string> all = fixture.Statements();
            // Comparing the lists themselves, and not just their sizes, prints the unexpected
            // statement when this fails.
            EXPECT_EQ(std::vector<std::string>{}, std::vector<std::string>(all.begin() + static_cast<std::ptrdiff_t>(before), all.end()))
                << native.GetAsUTF8();
            EXPECT_EQ(requests, fixture.m_server.Requests().size()) << native.GetAsUTF8();
            if (nullptr != c.m_answer)
            {
                EXPECT_EQ(c.m_answer, native.GetAsUTF8());
            }
            else
            {
                // Without a fixed answer it is enough that no brace is left; the exact generated
                // text is covered by the tests that compare it with a prepared executor.
                EXPECT_EQ(std::string::npos, native.GetAsUTF8().find('{')) << native.GetAsUTF8();
            }
        }
    }

    // Such statements have no server text of their own, because their work is done by the engine
    // when they run. The danger is that asking for the text sets off that work, so any request at
    // all counts as a failure.
    TEST(TolvaPushdownRoadTest, NativeSqlOfAStatementTheEngineRunsItselfRunsNothing)
    {
        // The engine makes and drops tables itself when the statement runs, and reads the
        // system-environment table's rows with a set command: asked only for the text, it
        // makes, drops and reads nothing and answers the text as written.
        RoadFixture fixture;
        // As the ODBC connection does: the preparation's warnings go to the connection.
        Kelvo::Support::Testing::RecordingWarningListener warnings;
        fixture.m_connection->RegisterWarningListener(&warnings);
        // The connection knows t (a table it does not know leaves the text to the fallback).
        ASSERT_NE(nullptr, fixture.Prepare("SELECT id FROM t"));
        // The last text joins the system table to an ordinary one: a single such table is enough
        // to send the whole statement back as written.
        for (const char* text : {"CREATE TABLE u (a INT)", "DROP TABLE t", "SELECT * FROM SPARK.spark_system.spark_system",
                                 "SELECT t.id FROM t CROSS JOIN SPARK.spark_system.spark_system"})
        {
            const std::size_t before = fixture.m_server.Requests().size();
            Kelvo::Support::kelvo_wstring native;
            fixture.m_connection->ToNativeSQL(Kelvo::Support::kelvo_wstring::CreateFromUTF8(text), native);
            EXPECT_EQ(text, native.GetAsUTF8());
            // Every kind of request is counted, so a table that was made or dropped, or a set
            // command sent for the system table, would raise the number.
            EXPECT_EQ(before, fixture.m_server.Requests().size()) << text;
        }
        // The listener is a local declared after the fixture and is destroyed first. Without this
        // call the connection would be left with a pointer to an object that no longer exists.
        fixture.m_connection->RegisterWarningListener(nullptr);
    }
}

namespace
{
    using Kelvo::Support::kelvo_wstring;
    using KelvoTest::DataEngineFixture;

    /// RoadFixture's server, with a table t of other columns in schema "other" as well.
    class ReuseFixture : public RoadFixture
    {
    public:
        // The base constructor has already set the one-table catalog and the scenarios. Only the
        // catalog is replaced here; the answers to SELECT and INSERT stay.
        explicit ReuseFixture(Keys in_keys = Keys{{"UseNativeQuery", "0"}}) : RoadFixture(std::move(in_keys))
        {
            KelvoTest::ServiceCatalogModel model = RoadCatalog();
            // A copy of t with one more column. SELECT * FROM t therefore covers id and name in
            // schema default, but id, name and extra in schema other, so a change of the current
            // schema alters the generated text.
            KelvoTest::ServiceCatalogTable other = model.m_tables.front();
            other.m_schema = "other";
            KelvoTest::ServiceCatalogColumn extra;
            extra.m_name = "extra";
            other.m_columns.push_back(extra);
            model.m_tables.push_back(other);
            m_server.SetCatalog(model);
        }

        /// A new engine of the statement, told that its next preparation is a direct execution's.
        std::unique_ptr<Kelvo::Tolva::TolvaDataEngine> DirectEngine()
        {
            std::unique_ptr<Kelvo::Tolva::TolvaDataEngine> engine = Engine();
            // Has to be called before Prepare(): an engine that was not told prepares as for
            // SQLPrepare, and such a preparation is never offered for reuse.
            engine->SetDirectExecute();
            return engine;
        }

        /// The text a fresh direct preparation of the text would send.
        std::string FreshText(const std::string& in_text)
        {
            // Uses an engine of its own, so the engine under test keeps its state. The executor is
            // declared later and so is destroyed before it. Another type of executor gives an
            // empty string, which equals no real statement.
            std::unique_ptr<Kelvo::Tolva::TolvaDataEngine> engine = DirectEngine();
            std::unique_ptr<Kelvo::DSI::IQueryExecutor> executor = engine->Prepare(kelvo_wstring::CreateFromUTF8(in_text), true);
            auto* const sent = dynamic_cast<Kelvo::Tolva::TolvaQueryExecutor*>(executor.get());
            return (nullptr == sent) ? std::string() : sent->GetStatementString();
        }
    };

    // Reuse saves a preparation but is right only while a fresh one would come to the same text.
    // The test covers both sides: when a preparation may run again, and which changes or texts
    // rule that out.
    TEST(TolvaPushdownRoadTest, ADirectPreparationRunsAgainOnlyWhileNothingItReadChanged)
    {
        ReuseFixture fixture;
        const std::string text = "SELECT * FROM t";
        const kelvo_wstring wide = kelvo_wstring::CreateFromUTF8(text);
        {
            // Run again, it sends the text a fresh preparation sends, and reads its rows anew.
            std::unique_ptr<Kelvo::Tolva::TolvaDataEngine> engine = fixture.DirectEngine();
            std::unique_ptr<Kelvo::DSI::IQueryExecutor> executor = engine->Prepare(wide, true);
            auto* const sent = dynamic_cast<Kelvo::Tolva::TolvaQueryExecutor*>(executor.get());
            ASSERT_NE(nullptr, sent);
            // The text is compared exactly. One trailing space or a difference in case makes it
            // another statement, even if the server would treat both alike.
            EXPECT_TRUE(engine->IsDirectPreparationReusable(wide));
            EXPECT_FALSE(engine->IsDirectPreparationReusable(kelvo_wstring::CreateFromUTF8(text + " ")));
            EXPECT_FALSE(engine->IsDirectPreparationReusable(kelvo_wstring::CreateFromUTF8("select * from t")));
            const std::size_t before = fixture.Statements().size();
            for (int execution = 0; execution < 2; ++execution)
            {
                KelvoTest::EngineExecute(*sent);
                EXPECT_EQ(2u, KelvoTest::EngineReadRows(*sent->GetResults()->GetCurrentResult()).size());
                // The results of one execution are released before the next, so the second round
                // has to fetch its two rows again and cannot hand out those of the first.
                sent->ReleaseResults();
            }
            const std::string fresh = fixture.FreshText(text);
            // FreshText() runs after the count was taken, yet the list holds only the two
            // executions: with the columns of t already kept, a fresh preparation sends no
            // statement.
            EXPECT_EQ((std::vector<std::string>{fresh, fresh}), fixture.SentSince(before));
        }

        Kelvo::Tolva::TolvaSettings& settings = fixture.m_connection->GetSettings();
        Kelvo::Tolva::TolvaCurrentDatabaseManager* const databases = fixture.m_connection->GetCurrentDatabaseManager();
        ASSERT_NE(nullptr, databases);
        // Each entry changes one thing that a preparation depends on or might depend on. Two of
        // them have nothing to undo: the next entry prepares with a new engine and simply starts
        // from the state they leave behind.
        const struct
        {
            const char* m_name;
            std::function<void()> m_change;
            std::function<void()> m_undo;
            /// A fresh preparation writes another text after the change.
            bool m_isTextChanged;
        } changes[] = {
            {"the kept columns dropped", [&] { fixture.m_statement->GetTableColumnsStore()->Clear(); }, [] {}, false},
            {"a connection property stored",
             [&] {
                 // Storing any connection property is enough to end reuse, although this one
                 // concerns cursors and has no effect on the generated text.
                 fixture.m_connection->SetProperty(Kelvo::DSI::DSI_CONN_CURSOR_COMMIT_BEHAVIOR,
                                                   Kelvo::Support::AttributeData::MakeNewUInt16AttributeData(SQL_CB_CLOSE));
             },
             [] {},
             false},
            {"the current schema", [&] { databases->SetCurrentDatabase("other"); }, [&] { databases->SetCurrentDatabase("default"); }, true},
            {"a switch a session opening sets",
             [&] { settings.m_isServerProtocolV2OrLaterForSchemas = !settings.m_isServerProtocolV2OrLaterForSchemas; },
             [&] { settings.m_isServerProtocolV2OrLaterForSchemas = !settings.m_isServerProtocolV2OrLaterForSchemas; },
             false},
        };
        for (const auto& c : changes)
        {
            SCOPED_TRACE(c.m_name);
            std::unique_ptr<Kelvo::Tolva::TolvaDataEngine> engine = fixture.DirectEngine();
            std::unique_ptr<Kelvo::DSI::IQueryExecutor> executor = engine->Prepare(wide, true);
            auto* const sent = dynamic_cast<Kelvo::Tolva::TolvaQueryExecutor*>(executor.get());
            ASSERT_NE(nullptr, sent);
            // Reuse must be possible right before the change; otherwise the refusal below could
            // have another cause.
            ASSERT_TRUE(engine->IsDirectPreparationReusable(wide));
            c.m_change();
            EXPECT_FALSE(engine->IsDirectPreparationReusable(wide));
            // Reuse is refused on the careful side. Only the change of schema leads to another
            // text, with the extra column in it; the other changes end reuse although the fresh
            // text is the same.
            EXPECT_EQ(c.m_isTextChanged, fixture.FreshText(text) != sent->GetStatementString()) << sent->GetStatementString();
            // Put back before the next entry, so that every entry is judged for its own change
            // alone.
            c.m_undo();
        }

        // Texts whose preparation reads what the key does not hold, or does something each time.
        for (const char* never : {"SELECT id FROM t WHERE id = ?", "SELECT {fn UCASE(name)} FROM t",
                                  "insert into t select id, name from t", "SHOW TABLES IN default",
                                  "SELECT envkey FROM SPARK.spark_system.spark_system"})
        {
            // A fresh direct engine for each text, so the refusal comes from the text itself and
            // not from something changed since it was prepared.
            std::unique_ptr<Kelvo::Tolva::TolvaDataEngine> engine = fixture.DirectEngine();
            const kelvo_wstring neverWide = kelvo_wstring::CreateFromUTF8(never);
            std::unique_ptr<Kelvo::DSI::IQueryExecutor> executor = engine->Prepare(neverWide, true);
            ASSERT_NE(nullptr, executor) << never;
            EXPECT_FALSE(engine->IsDirectPreparationReusable(neverWide)) << never;
        }
        // A preparation for SQLPrepare.
        std::unique_ptr<Kelvo::Tolva::TolvaDataEngine> prepared = fixture.Engine();
        ASSERT_NE(nullptr, prepared->Prepare(wide, true));
        // The same text that was reusable above. The only difference is that SetDirectExecute()
        // was not called on this engine.
        EXPECT_FALSE(prepared->IsDirectPreparationReusable(wide));

        // The texts with a hash sign, an escape in braces or a parameter marker count as holding
        // such a character. Plain text, a string literal, a quoted name and the || operator do
        // not, so ordinary statements stay open to reuse.
        const struct
        {
            const char* m_text;
            bool m_isHeld;
        } characters[] = {{"SELECT 1", false}, {"SELECT * FROM #t", true}, {"SELECT {fn NOW()}", true},
                          {"SELECT 1 WHERE 2 = ?", true}, {"SELECT 'a' || \"b\"", false}};
        for (const auto& c : characters)
        {
            EXPECT_EQ(c.m_isHeld, Kelvo::Tolva::HoldsUnkeyedCharacter(kelvo_wstring::CreateFromUTF8(c.m_text))) << c.m_text;
        }
    }

    // Uses a simple SELECT prepared as a direct execution, so nothing but the key stands against
    // reuse. With UseNativeQuery on the text is not generated, and each execution is prepared
    // anew.
    TEST(TolvaPushdownRoadTest, UnderUseNativeQueryNoDirectPreparationRunsAgain)
    {
        ReuseFixture fixture(DataEngineFixture::Keys{{"UseNativeQuery", "1"}});
        const kelvo_wstring wide = kelvo_wstring::CreateFromUTF8("SELECT id FROM t");
        std::unique_ptr<Kelvo::Tolva::TolvaDataEngine> engine = fixture.DirectEngine();
        ASSERT_NE(nullptr, engine->Prepare(wide, true));
        EXPECT_FALSE(engine->IsDirectPreparationReusable(wide));
    }
}
