/*
 * Compares the CREATE TABLE and DROP TABLE text built by TolvaTable with exact expected strings,
 * so a change in spacing, quoting or clause order fails here. Columns and settings come from the
 * shared test support; each test adjusts a setting where the text depends on it, then builds the
 * statement. A column the builder can't express must end in an ErrorException rather than a
 * statement. Most create tests go through one helper, while the catalog test calls the builder
 * directly because it needs another catalog and a table modifier.
 */
#include "DataEngine/TolvaTable.h"

#include <gtest/gtest.h>

#include "DataEngine/TemporaryTableTestSupport.h"

namespace
{
    using Kelvo::Tolva::TolvaTable;
    using KelvoTest::TemporaryTableColumn;

    // One row of the table-driven test. A row expects either column text or an error, and the
    // empty string in one of the two text fields marks which.
    struct TolvaTableCreateCase
    {
        const char* m_label;
        TemporaryTableColumn m_column;
        /// Expected column text, or empty when the statement must fail.
        const char* m_columnText;
        // The only message parameter the error may carry; it is compared only in rows whose column
        // text is empty.
        const char* m_errorParameter;
    };

    std::string BuildTolvaTableCreate(const std::vector<TemporaryTableColumn>& in_columns,
                                      const Kelvo::Tolva::TolvaSettings& in_settings,
                                      const std::string& in_schema = "db",
                                      const std::string& in_table = "t",
                                      bool in_rowFormat = false)
    {
        // Held in a local because the builder takes the columns by reference and they must live
        // until the call returns.
        const auto columns = KelvoTest::TemporaryTableColumns(in_columns);
        std::string statement;
        // The SPARK catalog passed here shows up in no expected text, since the callers leave
        // catalog support as the test settings have it. The null before the output string means no
        // word is put between CREATE and TABLE.
        TolvaTable::BuildCreateTableStatement(Kelvo::Support::kelvo_wstring(u"SPARK"), "", in_schema, in_table, *columns,
                                              in_settings, nullptr, in_rowFormat, nullptr, statement);
        return statement;
    }

    TEST(TolvaTableTest, CreateTableWritesLengthsTheServerTakesAndRefusesOthers)
    {
        // Rows sit in pairs around each limit: 65355 is written and 65356 refused, 255 against 256
        // for CHAR, 38 against 39 for DECIMAL. STRING shares SQL_VARCHAR but is chosen by its type
        // name, so its length of 70000 is neither checked nor written. For DECIMAL 10,11 the scale
        // exceeds the precision, and the error reports the precision, 10.
        const TolvaTableCreateCase cases[] = {
            {"varchar 65355", {u"c", SQL_VARCHAR, 65355, 0, 0, 1, SQL_NULLABLE, u"VARCHAR"}, "`c` VARCHAR(65355)", ""},
            {"varchar 65356", {u"c", SQL_VARCHAR, 65356, 0, 0, 1, SQL_NULLABLE, u"VARCHAR"}, "", "65356"},
            {"varchar 0", {u"c", SQL_VARCHAR, 0, 0, 0, 1, SQL_NULLABLE, u"VARCHAR"}, "", "0"},
            {"string has no length", {u"c", SQL_VARCHAR, 70000, 0, 0, 0, SQL_NULLABLE, u"STRING"}, "`c` STRING", ""},
            {"char 255", {u"c", SQL_CHAR, 255, 0, 0, 0, SQL_NULLABLE, u"CHAR"}, "`c` CHAR(255)", ""},
            {"char 256", {u"c", SQL_CHAR, 256, 0, 0, 0, SQL_NULLABLE, u"CHAR"}, "", "256"},
            {"decimal 38,38", {u"c", SQL_DECIMAL, 0, 38, 38, 0, SQL_NULLABLE, u"DECIMAL"}, "`c` DECIMAL(38, 38)", ""},
            {"decimal 39,0", {u"c", SQL_DECIMAL, 0, 39, 0, 0, SQL_NULLABLE, u"DECIMAL"}, "", "39"},
            {"decimal 10,11", {u"c", SQL_DECIMAL, 0, 10, 11, 0, SQL_NULLABLE, u"DECIMAL"}, "", "10"},
            {"int not null", {u"c", SQL_INTEGER, 0, 0, 0, 0, SQL_NO_NULLS, u"INT"}, "`c` INT NOT NULL", ""},
        };
        const auto settings = KelvoTest::TemporaryTableSettings("/tmp/kelvo", 14);
        for (const TolvaTableCreateCase& c : cases)
        {
            // Adds the row's label to a failure, as all rows share the same assertions.
            SCOPED_TRACE(c.m_label);
            if ('\0' != c.m_columnText[0])
            {
                EXPECT_EQ(std::string("CREATE TABLE `db`.`t` (") + c.m_columnText + ")",
                          BuildTolvaTableCreate({c.m_column}, *settings));
                continue;
            }
            try
            {
                BuildTolvaTableCreate({c.m_column}, *settings);
                // Records the failure without leaving the loop, so the remaining rows still run.
                ADD_FAILURE() << "no error";
            }
            catch (const Kelvo::Support::ErrorException& e)
            {
                EXPECT_EQ("InvalidVarcharColLenError", KelvoTest::TemporaryTableErrorKey(e));
                // ASSERT rather than EXPECT, because the next line indexes element 0 and must not
                // run on an empty list.
                ASSERT_EQ(1u, e.GetMessageParameters().size());
                EXPECT_EQ(c.m_errorParameter, e.GetMessageParameters()[0].GetAsUTF8());
            }
        }
    }

    TEST(TolvaTableTest, OlderServerGetsDecimalWithoutPrecision)
    {
        // Precision 39 is refused under the settings used above, yet passes here: the type is
        // written as plain DECIMAL, so there is no precision to reject.
        auto settings = KelvoTest::TemporaryTableSettings("/tmp/kelvo", 12);
        settings->m_hiveVersionLevel = 3;
        EXPECT_EQ("CREATE TABLE `db`.`t` (`c` DECIMAL)",
                  BuildTolvaTableCreate({{u"c", SQL_DECIMAL, 0, 39, 0, 0, SQL_NULLABLE, u"DECIMAL"}}, *settings));
    }

    TEST(TolvaTableTest, NamesFromApplicationsArriveAsOneIdentifierEach)
    {
        const auto settings = KelvoTest::TemporaryTableSettings("/tmp/kelvo", 14);
        // Each backtick inside a name is doubled, so a`b; DROP becomes `a``b; DROP`. Spaces,
        // semicolons and dashes stay as they are, within the quotes.
        const std::string create = BuildTolvaTableCreate({{u"a`b; DROP", SQL_INTEGER, 0, 0, 0, 0, SQL_NULLABLE, u"INT"}},
                                                         *settings, "my db", "t`; DROP TABLE x; --");
        EXPECT_EQ("CREATE TABLE `my db`.`t``; DROP TABLE x; --` (`a``b; DROP` INT)", create);

        std::string drop;
        TolvaTable::BuildDropTableStatement(Kelvo::Support::kelvo_wstring(u"SPARK"), "s`x", "t y", *settings, nullptr, drop);
        EXPECT_EQ("DROP TABLE IF EXISTS `s``x`.`t y`", drop);
    }

    TEST(TolvaTableTest, CatalogIsWrittenOnlyForServersWithCatalogs)
    {
        auto settings = KelvoTest::TemporaryTableSettings("/tmp/kelvo", 14);
        // With this flag the names get three parts, `main`.`db`.`t`, in both create and drop; the
        // other tests leave it alone and expect two.
        settings->m_isServerSupportsCatalogs = true;
        const auto columns = KelvoTest::TemporaryTableColumns({{u"c", SQL_INTEGER, 0, 0, 0, 0, SQL_NULLABLE, u"INT"}});
        std::string statement;
        TolvaTable::BuildCreateTableStatement(Kelvo::Support::kelvo_wstring(u"main"), "", "db", "t", *columns, *settings,
                                              nullptr, false, "TEMPORARY", statement);
        EXPECT_EQ("CREATE TEMPORARY TABLE `main`.`db`.`t` (`c` INT)", statement);
        std::string drop;
        TolvaTable::BuildDropTableStatement(Kelvo::Support::kelvo_wstring(u"main"), "db", "t", *settings, nullptr, drop);
        EXPECT_EQ("DROP TABLE IF EXISTS `main`.`db`.`t`", drop);
    }

    TEST(TolvaTableTest, RowFormatDeclaresEscapeAndNullMarker)
    {
        auto settings = KelvoTest::TemporaryTableSettings("/tmp/kelvo", 14);
        // A quote is the hardest delimiter, as it is also the character that closes the literal.
        // C++ halves the backslashes in the expected text below: the statement holds '\'' for the
        // delimiter, '\\' for the escape character and '\\N' for the null marker.
        settings->m_tableFieldDelimiter = "'";
        const std::string create =
            BuildTolvaTableCreate({{u"c", SQL_INTEGER, 0, 0, 0, 0, SQL_NULLABLE, u"INT"}}, *settings, "db", "t", true);
        // A delimiter setting cannot end the literal it is written in.
        EXPECT_EQ("CREATE TABLE `db`.`t` (`c` INT) ROW FORMAT DELIMITED FIELDS TERMINATED BY '\\'' ESCAPED BY '\\\\' "
                  "LINES TERMINATED BY '\\n' NULL DEFINED AS '\\\\N' TBLPROPERTIES ('serialization.escape.crlf'='true')",
                  create);
    }
}
