/*
 * Checks how USE and SET statements are recognised and how the current catalog and schema follow
 * from them. The parser and tokenizer are tested alone first, then a manager over a bare settings
 * record without a connection. Tests switch capability flags in that shared record between calls,
 * and the manager reads them anew on its next call. What it runs lands in the recording client's
 * process-wide list, or in a separate executor for first generation sessions. The last test covers
 * the text form of a service status.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Core/TolvaCoreTestSupport.h"
#include "HiveClient/TolvaCurrentDatabaseManager.h"
#include "DriverCommon/TolvaSettings.h"
#include "HiveClient/ITolvaHS1Executor.h"
#include "HiveClient/TolvaSessionManager.h"
#include "HiveClient/TolvaTCLIServiceUtils.h"
#include "Support/ErrorException.h"
#include "generated/TCLIService_types.h"

namespace
{
    using Kelvo::Support::CriticalSection;
    using Kelvo::Support::ErrorException;
    using Kelvo::Tolva::ParseDatabaseOrCatalogStatement;
    using Kelvo::Tolva::TolvaCurrentDatabaseManager;
    using Kelvo::Tolva::TolvaSettings;

    // One text and the expected parse. When m_recognised is false the remaining fields are not
    // compared, so their values in the table carry no meaning.
    struct UseCase
    {
        const char* m_text;
        bool m_recognised;
        const char* m_name;
        // The two flags tell three forms apart: true and false for USE with a schema, false and
        // false for USE CATALOG, false and true for the SET form.
        bool m_isDatabase;
        bool m_isSetCatalog;
    };

    TEST(TolvaStatementParserTest, RecognisesUseAndCatalogStatements)
    {
        // Keywords match in any case, but names keep theirs. Outer quotes are removed and a
        // doubled closing quote becomes one, so [a]]b] gives a]b. Comments count as blanks, and
        // one trailing semicolon is accepted, but a further statement after it is not. CATALOG is
        // a keyword only when a name follows; alone, as in USE catalog, it is the schema name.
        // Extra words refuse a schema change, yet USE CATALOG main extra is still taken as main.
        const UseCase cases[] = {
            {"USE db", true, "db", true, false},
            {"  use   Sales  ", true, "Sales", true, false},
            {"uSe db", true, "db", true, false},
            {"USE db;", true, "db", true, false},
            {"USE db ;  ", true, "db", true, false},
            {"USE `my db`", true, "my db", true, false},
            {"USE `a``b`", true, "a`b", true, false},
            {"USE \"a\"\"b\"", true, "a\"b", true, false},
            {"USE [a]]b]", true, "a]b", true, false},
            {"USE 'db'", true, "db", true, false},
            {"USE db -- the sales schema", true, "db", true, false},
            {"/* switch */ USE db", true, "db", true, false},
            {"-- switch\nUSE db", true, "db", true, false},
            {"USE /* inner */ db", true, "db", true, false},
            {"USE catalog", true, "catalog", true, false},
            {"USE CATALOG main", true, "main", false, false},
            {"use catalog `main`;", true, "main", false, false},
            {"USE CATALOG main -- after", true, "main", false, false},
            {"USE CATALOG main extra", true, "main", false, false},
            {"SET quarventis.catalog=main", true, "main", false, true},
            {"SET QUARVENTIS.CATALOG = main ;", true, "main", false, true},
            {"USE SCHEMA x", false, "", false, false},
            {"USE DATABASE x", false, "", false, false},
            {"USE db extra", false, "", false, false},
            {"USE db; SELECT 1", false, "", false, false},
            {"USE", false, "", false, false},
            {"USE ;", false, "", false, false},
            {"SELECT 1", false, "", false, false},
            {"", false, "", false, false},
            {"-- nothing", false, "", false, false},
            {"SET quarventis.catalog=a=b", false, "", false, false},
            {"SET other.key=main", false, "", false, false},
            {"SET", false, "", false, false},
            {"USEdb", false, "", false, false},
        };
        for (const UseCase& entry : cases)
        {
            // A placeholder that no row expects, so a parser that reports success without writing
            // the name fails the comparison.
            std::string name = "<unset>";
            bool isDatabase = false;
            bool isSetCatalog = false;
            const bool recognised = ParseDatabaseOrCatalogStatement(entry.m_text, name, isDatabase, isSetCatalog);
            EXPECT_EQ(entry.m_recognised, recognised) << entry.m_text;
            // Requires both, so a text that was wrongly refused gives one failure instead of three
            // more about outputs that were never filled.
            if (entry.m_recognised && recognised)
            {
                EXPECT_EQ(entry.m_name, name) << entry.m_text;
                EXPECT_EQ(entry.m_isDatabase, isDatabase) << entry.m_text;
                EXPECT_EQ(entry.m_isSetCatalog, isSetCatalog) << entry.m_text;
            }
        }
    }

    TEST(TolvaStatementParserTest, TokensAreLinkedBothWaysInTextOrder)
    {
        Kelvo::Tolva::StatementTokens tokens;
        // Splits into six tokens: SELECT, the opening parenthesis, a, the closing parenthesis, the
        // quoted text and the bracketed name. The doubled quote does not end the quoted text.
        const std::string text = "SELECT (a) 'x''y' [b]";
        Kelvo::Tolva::TokenizeStatement(text, tokens);
        // Fatal, because the loop indexes a table of six kinds and the last check reads token 4.
        ASSERT_EQ(6u, tokens.size());
        // As this text shows, plain words are kind 0, the bracketed name 1, the single-quoted text
        // 2, and the opening and closing parentheses 3 and 4.
        const std::int32_t kinds[] = {0, 3, 0, 4, 2, 1};
        for (std::size_t i = 0; i < tokens.size(); ++i)
        {
            EXPECT_EQ(kinds[i], tokens[i]->m_kind) << i;
            // The chain ends in null on both sides, and neighbours must be the very objects held
            // in the list, not copies.
            EXPECT_EQ((0 == i) ? nullptr : tokens[i - 1].get(), tokens[i]->m_previous) << i;
            EXPECT_EQ((i + 1 == tokens.size()) ? nullptr : tokens[i + 1].get(), tokens[i]->m_next) << i;
        }
        // A token covers the raw text with its quotes and doubled quote intact; its length has to
        // be used, since it need not be followed by a terminator.
        EXPECT_EQ("'x''y'", std::string(tokens[4]->m_start, static_cast<std::size_t>(tokens[4]->m_length)));
    }

    /// A manager over a settings record, without a connection.
    struct ManagerFixture : public ::testing::Test
    {
        // Declaration order matters: the settings take the addresses of the three locks, and the
        // manager takes the address of the settings, so each must be built before its user and
        // destroyed after it.
        CriticalSection m_capabilityLock;
        CriticalSection m_testSettingsLock;
        CriticalSection m_stragglerTestLock;
        TolvaSettings m_settings{&m_capabilityLock, &m_testSettingsLock, &m_stragglerTestLock};
        TolvaCurrentDatabaseManager m_manager{nullptr, &m_settings, nullptr};
        KelvoTest::RecordingHiveClient m_client;

        void SetUp() override
        {
            // The list is shared by the whole process and this fixture does not use the scoped
            // installer that would clear it, so statements from earlier tests would otherwise be
            // counted here.
            KelvoTest::RecordingHiveClient::Statements().clear();
        }
    };

    TEST_F(ManagerFixture, StartsAtTheSyntheticCatalogAndTheDefaultSchema)
    {
        EXPECT_EQ("SPARK", m_manager.GetCurrentCatalog());
        EXPECT_EQ("default", m_manager.GetCurrentDatabase());
    }

    TEST_F(ManagerFixture, UseRunsTheStatementAndRecordsTheSchema)
    {
        EXPECT_TRUE(m_manager.ExecuteDatabaseOrCatalogSettingStatement("USE sales;", &m_client, nullptr));
        EXPECT_EQ("sales", m_manager.GetCurrentDatabase());
        ASSERT_EQ(1u, KelvoTest::RecordingHiveClient::Statements().size());
        // The statement is sent exactly as written, semicolon included; parsing only serves to
        // learn the name.
        EXPECT_EQ("USE sales;", KelvoTest::RecordingHiveClient::Statements()[0]);

        // Not ours: nothing is sent and nothing changes.
        EXPECT_FALSE(m_manager.ExecuteDatabaseOrCatalogSettingStatement("SELECT 1", &m_client, nullptr));
        EXPECT_EQ(1u, KelvoTest::RecordingHiveClient::Statements().size());
    }

    TEST_F(ManagerFixture, CatalogStatementsNeedAServerWithCatalogs)
    {
        // The settings start without catalog support, so the manager answers false, sends nothing
        // and keeps its catalog.
        EXPECT_FALSE(m_manager.ExecuteDatabaseOrCatalogSettingStatement("USE CATALOG main", &m_client, nullptr));
        EXPECT_EQ("SPARK", m_manager.GetCurrentCatalog());
        EXPECT_TRUE(KelvoTest::RecordingHiveClient::Statements().empty());

        m_settings.m_isServerSupportsCatalogs = true;
        // Moves the schema away from its default first, so that finding default after the catalog
        // change proves a reset.
        ASSERT_TRUE(m_manager.ExecuteDatabaseOrCatalogSettingStatement("USE db", &m_client, nullptr));
        ASSERT_TRUE(m_manager.ExecuteDatabaseOrCatalogSettingStatement("USE CATALOG main", &m_client, nullptr));
        EXPECT_EQ("main", m_manager.GetCurrentCatalog());
        // A new catalog starts at its default schema.
        EXPECT_EQ("default", m_manager.GetCurrentDatabase());
    }

    TEST_F(ManagerFixture, TheSetFormNeedsTheServerSideProperty)
    {
        m_settings.m_isServerSupportsCatalogs = true;
        // Catalog support alone is not enough for the SET form; it needs the second flag, set on
        // the next line.
        EXPECT_FALSE(m_manager.ExecuteDatabaseOrCatalogSettingStatement("SET quarventis.catalog=main", &m_client, nullptr));
        m_settings.m_isServerSupportsQuarventisCatalogSsp = true;
        EXPECT_TRUE(m_manager.ExecuteDatabaseOrCatalogSettingStatement("SET QUARVENTIS.CATALOG=main", &m_client, nullptr));
        EXPECT_EQ("main", m_manager.GetCurrentCatalog());
    }

    TEST_F(ManagerFixture, AnEmptyCatalogIsRefusedUnlessAllowed)
    {
        m_settings.m_isServerSupportsCatalogs = true;
        m_settings.m_isServerSupportsQuarventisCatalogSsp = true;
        // The text is recognised as a catalog change with an empty name, so it is refused with an
        // exception and not with the false that means the statement is none of the manager's
        // business. The list checked next shows that nothing was sent.
        EXPECT_THROW(m_manager.ExecuteDatabaseOrCatalogSettingStatement("SET quarventis.catalog=", &m_client, nullptr),
                     ErrorException);
        EXPECT_TRUE(KelvoTest::RecordingHiveClient::Statements().empty());

        m_settings.m_isAllowEmptyStringCurrentCatalog = true;
        EXPECT_TRUE(m_manager.ExecuteDatabaseOrCatalogSettingStatement("SET quarventis.catalog=", &m_client, nullptr));
        EXPECT_EQ("", m_manager.GetCurrentCatalog());
        // The empty name is already stored at this point. Turning the flag off shows that the
        // getter checks it again on reading, so a value accepted earlier can still be refused
        // later.
        m_settings.m_isAllowEmptyStringCurrentCatalog = false;
        try
        {
            m_manager.GetCurrentCatalog();
            FAIL() << "an empty catalog was returned";
        }
        catch (const ErrorException& e)
        {
            EXPECT_EQ(Kelvo::Support::kelvo_wstring(u"TEEmptyStringCurrentCatalogSetError"),
                      e.GetLocalizableDiagnostic().GetMessageKey());
        }
    }

    TEST_F(ManagerFixture, TheSyntheticCatalogStaysUnlessValidOnTheServer)
    {
        m_settings.m_isServerSupportsCatalogs = true;
        m_manager.SetCurrentCatalog("main");
        // Ignored without an error, as the name is compared with the synthetic catalog SPARK
        // regardless of case; main stays current.
        m_manager.SetCurrentCatalog("spark");
        EXPECT_EQ("main", m_manager.GetCurrentCatalog());
        m_settings.m_isSyntheticCatalogValidServerSideCurrentCatalog = true;
        m_manager.SetCurrentCatalog("spark");
        // Once allowed, the name is stored in the case it was given, not as SPARK.
        EXPECT_EQ("spark", m_manager.GetCurrentCatalog());
    }

    TEST_F(ManagerFixture, GettersReturnCopiesThatOutliveLaterChanges)
    {
        const std::string before = m_manager.GetCurrentDatabase();
        // Two hundred characters exceed the inline buffer of common std::string implementations,
        // so the manager's stored name has to move to new storage.
        m_manager.SetCurrentDatabase(std::string(200, 'x'));
        EXPECT_EQ("default", before);
    }

    // Keeps calls in order within the object itself, unlike the recording client with its
    // process-wide list, so each executor starts with no calls.
    class RecordingExecutor : public Kelvo::Tolva::ITolvaHS1Executor
    {
    public:
        void execute(const std::string& in_statement) override
        {
            m_calls.push_back("execute " + in_statement);
        }

        void clean() override
        {
            m_calls.push_back("clean");
        }

        std::vector<std::string> m_calls;
    };

    TEST_F(ManagerFixture, FirstGenerationSessionsCleanUpFromVersionZeroEight)
    {
        struct CleanCase
        {
            std::uint16_t m_major;
            std::uint16_t m_minor;
            bool m_disabled;
            // The expected number of executor calls: 1 for the statement alone, 2 when a cleanup
            // is made as well.
            std::size_t m_calls;
        };
        // Version 0.7 is below the limit and 0.8 meets it. Version 1.0 cleans up although its
        // minor number is below 8, so the major number has to be weighed first. The last row shows
        // that the setting switches the cleanup off even at 0.8.
        const CleanCase cases[] = {{0, 7, false, 1}, {0, 8, false, 2}, {1, 0, false, 2}, {0, 8, true, 1}};
        for (const CleanCase& entry : cases)
        {
            m_settings.m_hiveMajorVersion = entry.m_major;
            m_settings.m_hiveMinorVersion = entry.m_minor;
            m_settings.m_disableHS1QueryCleanup = entry.m_disabled;
            // A new executor for each row, so the count covers this row only.
            RecordingExecutor executor;
            EXPECT_TRUE(m_manager.ExecuteDatabaseOrCatalogSettingStatementWithExecutor("USE hs1", &executor));
            EXPECT_EQ(entry.m_calls, executor.m_calls.size()) << entry.m_major << "." << entry.m_minor;
            EXPECT_EQ("hs1", m_manager.GetCurrentDatabase());
        }
        RecordingExecutor executor;
        m_settings.m_isServerSupportsCatalogs = true;
        // This path refuses catalog statements even with catalog support switched on, and runs
        // neither the statement nor a cleanup.
        EXPECT_FALSE(m_manager.ExecuteDatabaseOrCatalogSettingStatementWithExecutor("USE CATALOG main", &executor));
        EXPECT_TRUE(executor.m_calls.empty());
    }

    TEST(TolvaTStatusTextTest, RendersKnownAndUnknownCodes)
    {
        apache::hive::service::cli::thrift::TStatus status;
        // The cast produces a value with no name in the enumeration, which must be rendered as its
        // number instead of failing.
        status.__set_statusCode(static_cast<apache::hive::service::cli::thrift::TStatusCode::type>(7));
        // The generated Thrift setter also marks the optional field as present, which the __isset
        // lines of the text report; sqlState is never set, so it shows false.
        status.__set_errorMessage("boom");
        std::string text;
        Kelvo::Tolva::TStatusToString(status, text);
        // Position 0 means the text must begin with this passage, not just contain it.
        EXPECT_EQ(0u, text.find("\n    TStatus.statusCode=\n    Unknown status code 7\n    TStatus.infoMessages="));
        EXPECT_NE(std::string::npos, text.find("TStatus.errorMessage=\"boom\""));
        EXPECT_NE(std::string::npos, text.find("TStatus.__isset.errorMessage: true"));
        EXPECT_NE(std::string::npos, text.find("TStatus.__isset.sqlState: false"));

        status.__set_statusCode(apache::hive::service::cli::thrift::TStatusCode::ERROR_STATUS);
        // The same string is reused. The new text must be found at position 0, so the function
        // replaces the old content and does not append to it.
        Kelvo::Tolva::TStatusToString(status, text);
        EXPECT_EQ(0u, text.find("\n    TStatus.statusCode=ERROR_STATUS\n"));
    }
}
