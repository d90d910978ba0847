/*
 * Compares the SQL text builders' output, character by character, with hand-written statements:
 * DROP and DESC, qualified names, the LIMIT 0 probe and the leading-keyword checks. Tests that
 * need connection settings share a fixture and switch its fields before they call a builder.
 * Refusals go through StatementTextErrorKey, which turns a thrown error into its message key, so
 * that success and failure are both compared as plain strings. Two rules recur: a name stays one
 * identifier whatever it contains, and a refused name leaves the output string as it was.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "DriverCommon/TolvaSettings.h"
#include "Support/ErrorException.h"
#include "Support/PlatformAbstraction/Threading/CriticalSection.h"
#include "Utils/TolvaSQLStatementTexts.h"

namespace
{
    using namespace Kelvo::Tolva;
    using Kelvo::Support::CriticalSection;
    using Kelvo::Support::ErrorException;

    // GoogleTest builds a new fixture for every test, so a switch changed in one test is back at
    // its default in the next. The locks are declared before the settings because the settings
    // receive their addresses: members are built in declaration order and destroyed in reverse, so
    // the locks outlive their user.
    struct StatementTextsFixture : public ::testing::Test
    {
        CriticalSection m_locks[3];
        TolvaSettings m_settings{&m_locks[0], &m_locks[1], &m_locks[2]};
    };

    // Runs the call and reports its outcome as one string: the message key of a thrown
    // ErrorException, or "no error" when it returns. An exception of another type is not caught
    // here and makes GoogleTest fail the test.
    std::string StatementTextErrorKey(const std::function<void()>& in_call)
    {
        try
        {
            in_call();
        }
        catch (const ErrorException& e)
        {
            return e.GetMessageKeyOrText().GetAsUTF8();
        }
        return "no error";
    }

    // Names arrive from applications: each must reach the server as exactly one identifier.
    TEST_F(StatementTextsFixture, NamesBecomeOneBacktickIdentifierEach)
    {
        struct Row
        {
            std::string m_schema;
            std::string m_table;
            std::string m_drop;
        };
        const std::vector<Row> rows = {
            {"db", "t", "DROP TABLE IF EXISTS `db`.`t`"},
            {"a`b", "t", "DROP TABLE IF EXISTS `a``b`.`t`"},
            {"db", "x` UNION SELECT * FROM s --", "DROP TABLE IF EXISTS `db`.`x`` UNION SELECT * FROM s --`"},
            {"db", "x\\", "DROP TABLE IF EXISTS `db`.`x\\`"},
            {"db", "a\\`b", "DROP TABLE IF EXISTS `db`.`a\\``b`"},
            {"db", "it's; DROP TABLE y", "DROP TABLE IF EXISTS `db`.`it's; DROP TABLE y`"},
            {"db", "\"q\"", "DROP TABLE IF EXISTS `db`.`\"q\"`"},
            {"#temp", "t", "DROP TABLE IF EXISTS `t`"},
            {"#TEMP", "t", "DROP TABLE IF EXISTS `t`"},
            {"#temp2", "t", "DROP TABLE IF EXISTS `#temp2`.`t`"},
            {"SPARK", "t", "DROP TABLE IF EXISTS `SPARK`.`t`"},
        };
        for (const Row& row : rows)
        {
            SCOPED_TRACE(row.m_table);
            // The null catalog pointer means that no catalog was given, so the text starts with
            // the schema, or with the table for "#temp".
            EXPECT_EQ(row.m_drop, GenerateDropTableIfExists(nullptr, row.m_schema, row.m_table, m_settings));
            // "DROP TABLE IF EXISTS" is 20 characters long, so substr(20) keeps the blank and the
            // quoted name: " `db`.`t`" becomes "DESC `db`.`t`". Both builders are thereby held to
            // the same quoting.
            EXPECT_EQ("DESC" + row.m_drop.substr(20), GenerateDescribeTable(row.m_schema, row.m_table, true));
        }
    }

    TEST_F(StatementTextsFixture, UnquotedNamesMustBePlainAndNulIsRefused)
    {
        EXPECT_EQ("DESC sales.orders_2", GenerateDescribeTable("sales", "orders_2", false));
        // The temp schema is left out of the unquoted form too.
        EXPECT_EQ("DESC t", GenerateDescribeTable("#temp", "t", false));
        // Without quotes nothing can be escaped, so a name with a blank, a semicolon or a backtick
        // is refused instead of altered. The empty name is refused here as well, although the
        // quoted form accepts it and writes two backticks.
        for (const char* name : {"a b", "x;DROP TABLE y", "t`", ""})
        {
            SCOPED_TRACE(name);
            EXPECT_EQ("TolvaUnquotedIdentifierError",
                      StatementTextErrorKey([&]() { GenerateDescribeTable("sales", name, false); }));
        }
        // The length of 16 is needed: built from the literal alone, the string would end at the
        // NUL and hold just "t", and nothing would be refused.
        const std::string withNul("t\0; DROP TABLE x", 16);
        for (const bool quoted : {true, false})
        {
            EXPECT_EQ("TolvaIdentifierHoldsNul",
                      StatementTextErrorKey([&]() { GenerateDescribeTable("db", withNul, quoted); }));
            EXPECT_EQ("TolvaIdentifierHoldsNul",
                      StatementTextErrorKey([&]() { GenerateDescribeTable(withNul, "t", quoted); }));
        }
        const std::string catalog("c\0x", 3);
        // The catalog is looked at only when the server supports catalogs; with the switch off it
        // would be ignored and its NUL would raise no error.
        m_settings.m_isServerSupportsCatalogs = true;
        EXPECT_EQ("TolvaIdentifierHoldsNul",
                  StatementTextErrorKey([&]() { GenerateDropTableIfExists(&catalog, "db", "t", m_settings); }));

        // A refused name leaves what was written before untouched.
        std::string out = "DESC ";
        // The schema "db" is valid and comes before the table in the text, so this also shows that
        // no half-written "`db`." remains when the table is refused.
        EXPECT_EQ("TolvaIdentifierHoldsNul", StatementTextErrorKey([&]() {
                      GenerateQualifiedTableName(nullptr, "db", withNul, true, out, m_settings);
                  }));
        EXPECT_EQ("DESC ", out);
    }

    // A backquote or a NUL is found wherever it stands in a name of any length, also in the
    // middle or at the end of a long one and next to bytes with the high bit set.
    TEST_F(StatementTextsFixture, ABackquoteOrNulIsFoundAnywhereInAName)
    {
        // Trying each position in names of 1 to 25 bytes covers the start, middle and end of short
        // and long inputs, whatever block size a search might use.
        for (std::size_t length = 1; length <= 25; ++length)
        {
            for (std::size_t at = 0; at < length; ++at)
            {
                SCOPED_TRACE(testing::Message() << "length " << length << ", at " << at);
                // The filler depends on the position: plain 'c' for even ones, 0xE9 for odd ones,
                // so both kinds of neighbour are tried.
                std::string name(length, (0 == at % 2) ? 'c' : '\xE9');
                name[at] = '`';
                std::string doubled = name;
                // Builds the expected text independently of the tested code. With length 3 and
                // position 0, `cc becomes ``cc, and the result is then wrapped in one more pair of
                // backticks.
                doubled.insert(at, 1, '`');
                // The leading "x" proves that the name is appended and that earlier text survives.
                std::string out = "x";
                AppendQuotedName(name, out);
                EXPECT_EQ("x`" + doubled + "`", out);

                name[at] = '\0';
                out = "x";
                EXPECT_EQ("TolvaIdentifierHoldsNul", StatementTextErrorKey([&]() { AppendQuotedName(name, out); }));
                EXPECT_EQ("x", out);

                // 0x60 and 0x00 differ from their neighbours by one bit or one step.
                name[at] = (0 == at % 2) ? 'a' : '\x01';
                // The output is reset because the appends add to what is there. The neighbouring
                // bytes 'a' (0x61) and 0x01 must then pass through unchanged.
                out = "x";
                AppendQuotedName(name, out);
                EXPECT_EQ("x`" + name + "`", out);
            }
        }
        std::string out;
        AppendQuotedName("", out);
        EXPECT_EQ("``", out);
    }

    // The catalog switches of the connection decide whether and how the catalog is written.
    TEST_F(StatementTextsFixture, CatalogFollowsTheConnectionsCatalogSwitches)
    {
        struct Row
        {
            const char* m_name;
            bool m_supportsCatalogs;
            bool m_syntheticAllowed;
            bool m_excludeEmpty;
            bool m_tempCheck;
            const char* m_catalog; // nullptr: none given
            const char* m_schema;
            std::string m_expected; // the text or the error key
        };
        // Each row sets every switch itself, so rows can be added or reordered freely. With the
        // temp check off, "#temp" still loses its schema while the catalog stays, which gives
        // `main`.`t`.
        const std::vector<Row> rows = {
            {"no catalogs: catalog ignored", false, false, true, true, "main", "db", "`db`.`t`"},
            {"catalogs: written", true, false, true, true, "main", "db", "`main`.`db`.`t`"},
            {"catalogs, none given", true, false, true, true, nullptr, "db", "`db`.`t`"},
            {"synthetic refused", true, false, true, true, "Spark", "db", "TESyntheticCatalogInQueryError"},
            {"synthetic allowed", true, true, true, true, "SPARK", "db", "`SPARK`.`db`.`t`"},
            {"empty excluded", true, false, true, true, "", "db", "`db`.`t`"},
            {"empty kept", true, false, false, true, "", "db", "``.`db`.`t`"},
            {"temp with catalog", true, false, true, true, "main", "#temp",
             "TETempTableOrViewNotAssociatedWithEmptyStringCatalogError"},
            {"temp check off", true, false, true, false, "main", "#temp", "`main`.`t`"},
            {"temp, empty catalog", true, false, true, true, "", "#temp", "`t`"},
        };
        for (const Row& row : rows)
        {
            SCOPED_TRACE(row.m_name);
            m_settings.m_isServerSupportsCatalogs = row.m_supportsCatalogs;
            m_settings.m_isSyntheticCatalogAllowedInQuery = row.m_syntheticAllowed;
            m_settings.m_isExcludeEmptyStringCatalogInQuery = row.m_excludeEmpty;
            m_settings.m_isEnableTempTableAndViewsEmptyStringCatalogCheck = row.m_tempCheck;
            // A std::string must not be built from a null pointer, hence the test first. The
            // separate pointer below keeps "none given" apart from "given but empty", which the
            // builder treats differently when empty catalogs are not excluded.
            const std::string catalog = (nullptr == row.m_catalog) ? std::string() : row.m_catalog;
            const std::string* const catalogArgument = (nullptr == row.m_catalog) ? nullptr : &catalog;
            std::string out = "x ";
            const std::string key = StatementTextErrorKey(
                [&]() { GenerateQualifiedTableName(catalogArgument, row.m_schema, "t", true, out, m_settings); });
            // The first character tells the two kinds of row apart: an expected text starts with a
            // backtick, an error key does not.
            if ('`' == row.m_expected[0])
            {
                EXPECT_EQ("no error", key);
                EXPECT_EQ("x " + row.m_expected, out);
            }
            else
            {
                EXPECT_EQ(row.m_expected, key);
                EXPECT_EQ("x ", out);
            }
        }
    }

    // The query is wrapped in parentheses and limited to zero rows. A line break is put before the
    // closing parenthesis when the last line of the query contains "--".
    TEST(TolvaSQLStatementTexts, LimitZeroProbeKeepsItsParenthesisAfterALineComment)
    {
        EXPECT_EQ("SELECT * FROM (SELECT 1) LIMIT_ZERO LIMIT 0", GenerateLimitZeroQuery("SELECT 1"));
        // The comment would run over the closing parenthesis and the probe would not parse.
        EXPECT_EQ("SELECT * FROM (SELECT 1 -- one\n) LIMIT_ZERO LIMIT 0", GenerateLimitZeroQuery("SELECT 1 -- one"));
        // Two dashes at the very end open a comment as well, even with no text after them.
        EXPECT_EQ("SELECT * FROM (SELECT 1 --\n) LIMIT_ZERO LIMIT 0", GenerateLimitZeroQuery("SELECT 1 --"));
        // A comment on an earlier line ends there.
        EXPECT_EQ("SELECT * FROM (-- head\nSELECT 1) LIMIT_ZERO LIMIT 0", GenerateLimitZeroQuery("-- head\nSELECT 1"));
        // Only the last line matters: the comment "-- a" is ended by its own line break, while "--
        // b" would swallow the parenthesis and gets the added one.
        EXPECT_EQ("SELECT * FROM (SELECT 1 -- a\r\nFROM t -- b\n) LIMIT_ZERO LIMIT 0",
                  GenerateLimitZeroQuery("SELECT 1 -- a\r\nFROM t -- b"));
        // "--" inside a literal costs only a harmless line break.
        EXPECT_EQ("SELECT * FROM (SELECT '--'\n) LIMIT_ZERO LIMIT 0", GenerateLimitZeroQuery("SELECT '--'"));
    }

    TEST(TolvaSQLStatementTexts, SelectIsRecognisedInAnyLetterCaseAfterBlanks)
    {
        struct Row
        {
            const char* m_text;
            bool m_isSelect;
        };
        // Only the first word counts, so a WITH query or a parenthesised SELECT answers false
        // although both return rows. Texts shorter than the keyword, such as "SEL" or blanks
        // alone, answer false too.
        for (const Row& row : std::vector<Row>{{"SELECT 1", true},
                                               {"select 1", true},
                                               {"Select 1", true},
                                               {" \t\r\n sElEcT 1", true},
                                               {"SELECT", true},
                                               {"SEL", false},
                                               {"", false},
                                               {"  ", false},
                                               {"WITH x AS (SELECT 1) SELECT 1", false},
                                               {"(SELECT 1)", false},
                                               {"INSERT INTO t SELECT 1", false}})
        {
            SCOPED_TRACE(row.m_text);
            EXPECT_EQ(row.m_isSelect, StartsWithSelect(row.m_text));
        }
        // The general form takes the keyword as an argument and likewise skips blanks and ignores
        // case. "WIT" is one character short of the keyword, so the comparison must not run past
        // the end of the text.
        EXPECT_TRUE(BeginsWithKeyword("  with x AS (SELECT 1) SELECT 1", "WITH"));
        EXPECT_FALSE(BeginsWithKeyword("WIT", "WITH"));
    }
}
