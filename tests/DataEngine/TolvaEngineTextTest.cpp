// The text a statement becomes on the engine's road: every kind of literal keeps its value in
// the server's text, and a large statement is read whole by the engine, its retries and the
// fallback to the server's own text, whichever copy of it each one reads.
#include <gtest/gtest.h>

#include <string>

#include "DataEngine/TolvaDataEngineTestSupport.h"

namespace
{
    using KelvoTest::DataEngineFixture;

    /// Where two long texts first differ, with a little of each from there ("" when equal).
    std::string FirstDifference(const std::string& in_expected, const std::string& in_actual)
    {
        std::size_t at = 0;
        while ((at < in_expected.size()) && (at < in_actual.size()) && (in_expected[at] == in_actual[at]))
        {
            ++at;
        }
        if ((at == in_expected.size()) && (at == in_actual.size()))
        {
            return "";
        }
        return "at " + std::to_string(at) + " of " + std::to_string(in_expected.size()) + "/" +
               std::to_string(in_actual.size()) + ": expected \"" + in_expected.substr(at, 60) + "\", got \"" +
               in_actual.substr(at, 60) + "\"";
    }

    /// A connection that translates, to a server with the table t (id INT, name STRING).
    class EngineTextFixture : public DataEngineFixture
    {
    public:
        EngineTextFixture() : DataEngineFixture(Keys{{"UseNativeQuery", "0"}}, KelvoTest::EngineCatalogServerOptions())
        {
            m_server.SetCatalog(KelvoTest::EngineTableCatalog({"name"}));
        }

        /// The text the executor of the prepared text would send.
        std::string Sent(const Kelvo::Support::kelvo_wstring& in_text)
        {
            std::unique_ptr<Kelvo::DSI::IQueryExecutor> executor = Engine()->Prepare(in_text, true);
            auto* const sent = dynamic_cast<Kelvo::Tolva::TolvaQueryExecutor*>(executor.get());
            EXPECT_NE(nullptr, sent);
            return (nullptr == sent) ? std::string() : sent->GetStatementString();
        }

        std::string Sent(const std::string& in_text)
        {
            return Sent(Kelvo::Support::kelvo_wstring::CreateFromUTF8(in_text));
        }
    };

    TEST(TolvaEngineTextTest, LiteralsOfEveryKindKeepTheirValuesInRowsAndLists)
    {
        EngineTextFixture fixture;
        const struct
        {
            const char* m_literal;
            const char* m_sent;
        } cases[] = {
            {"0", "0"},
            {"-5", "-5"},
            {"127", "127"},
            {"-128", "-128"},
            {"32768", "32768"},
            {"123456789", "123456789"},
            {"-123456789", "-123456789"},
            {"9223372036854775807", "9223372036854775807"},
            {"-9223372036854775808", "-9223372036854775808"},
            {"12.50", "12.50"},
            // A minus sign before a number with a fraction stays an operator.
            {"-0.001", "(- 0.001)"},
            {"1e3", "1e3"},
            {"-2.5E-7", "(- 2.5E-7)"},
            {"'it''s'", "'it\\'s'"},
            {"''", "''"},
            {"'\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E'", "'\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E'"},
            {"'a longer text than a node holds'", "'a longer text than a node holds'"},
        };
        std::string values;
        std::string sentValues;
        std::string list;
        std::string sentList;
        for (const auto& c : cases)
        {
            values += std::string(values.empty() ? "" : ", ") + "(1, " + c.m_literal + ")";
            sentValues += std::string(sentValues.empty() ? "" : ", ") + "(1, " + c.m_sent + ")";
            list += std::string(list.empty() ? "" : ", ") + c.m_literal;
            sentList += std::string(sentList.empty() ? "" : ", ") + c.m_sent;
            // Each alone, so that a value lost between rows cannot hide behind its neighbours.
            EXPECT_EQ(std::string("INSERT INTO TABLE `default`.`t` (`id`, `name`) VALUES (1, ") + c.m_sent + ")",
                      fixture.Sent(std::string("INSERT INTO t (id, name) VALUES (1, ") + c.m_literal + ")"))
                << c.m_literal;
        }
        EXPECT_EQ("INSERT INTO TABLE `default`.`t` (`id`, `name`) VALUES " + sentValues,
                  fixture.Sent("INSERT INTO t (id, name) VALUES " + values));
        EXPECT_EQ("SELECT `C_74`.`name` AS `C_43`  FROM `default`.`t`  `C_74` WHERE `C_74`.`name` IN (" + sentList + ")  ",
                  fixture.Sent("SELECT name FROM t WHERE name IN (" + list + ")"));
    }

    TEST(TolvaEngineTextTest, ALargeStatementIsReadWholeOnEveryRoad)
    {
        EngineTextFixture fixture;
        // Rows of several-byte characters, long enough that a text kept at half its size or
        // read from a copy already released would show.
        std::string rows;
        for (int row = 0; row < 20000; ++row)
        {
            const std::string value = "'\xE6\x97\xA5" + std::to_string(row) + "\xF0\x9F\x98\x80'";
            rows += std::string(rows.empty() ? "" : ", ") + "(" + std::to_string(row) + ", " + value + ")";
        }
        const std::string sentInsert = "INSERT INTO TABLE `default`.`t` (`id`, `name`) VALUES " + rows;
        EXPECT_EQ("", FirstDifference(sentInsert, fixture.Sent("INSERT INTO t (id, name) VALUES " + rows)));
        // Trailing semicolons become blanks before the engine reads the text.
        EXPECT_EQ("", FirstDifference(sentInsert, fixture.Sent("INSERT INTO t (id, name) VALUES " + rows + ";")));
        // A temporary-table qualifier is quoted for the engine, which then reads that text.
        EXPECT_EQ("", FirstDifference("INSERT INTO TABLE `t` (`id`, `name`) VALUES " + rows,
                                      fixture.Sent("INSERT INTO #temp.t (id, name) VALUES " + rows)));
        // The engine refuses the server's own clause: the cleaned text goes as written.
        const std::string list = rows.substr(1, rows.find(')') - 1);
        const std::string clustered = " name IN (" + list + ") CLUSTER BY name /*" + rows + "*/";
        EXPECT_EQ("", FirstDifference("SELECT name FROM t WHERE" + clustered,
                                      fixture.Sent("  SELECT name FROM t WHERE" + clustered)));
        EXPECT_EQ("", FirstDifference("SELECT name FROM default.t WHERE" + clustered,
                                      fixture.Sent("SELECT name FROM spark.default.t WHERE" + clustered)));
        // The retries read the narrow text again: an INSERT of the server's own SELECT keeps
        // its clause and sends the whole SELECT, after a trailing semicolon and an OFFSET.
        const std::string select = "SELECT name FROM u WHERE" + clustered;
        auto engine = fixture.Engine();
        std::unique_ptr<Kelvo::DSI::IQueryExecutor> executor =
            engine->Prepare(Kelvo::Support::kelvo_wstring::CreateFromUTF8("INSERT INTO t " + select + ";"), true);
        auto* const sent = dynamic_cast<Kelvo::Tolva::TolvaQueryExecutor*>(executor.get());
        ASSERT_NE(nullptr, sent);
        EXPECT_EQ("INSERT INTO TABLE t  ", engine->GetInsertClause());
        EXPECT_EQ("", FirstDifference("INSERT INTO t " + select + " ", sent->GetStatementString()));
    }

    TEST(TolvaEngineTextTest, TextUtf8CannotHoldIsReadAsItsUtf8Form)
    {
        EngineTextFixture fixture;
        // A surrogate without its pair in a literal: the engine reads the text's UTF-8 form,
        // where it is the replacement character.
        std::u16string text = u"INSERT INTO t (id, name) VALUES (1, 'a";
        text += static_cast<char16_t>(0xD800);
        text += u"b')";
        EXPECT_EQ("INSERT INTO TABLE `default`.`t` (`id`, `name`) VALUES (1, 'a\xEF\xBF\xBD" "b')",
                  fixture.Sent(Kelvo::Support::kelvo_wstring(text.c_str())));
    }

    // A thread's generator is bound to one statement after another: each text has its own
    // statement's INSERT clause, or none, whatever the statement before it had.
    TEST(TolvaEngineTextTest, EachStatementOfAThreadKeepsItsOwnInsertClause)
    {
        EngineTextFixture fixture;
        const std::string insert = "INSERT OVERWRITE TABLE t SELECT id, name FROM t WHERE id > 1";
        const std::string select = "SELECT id, name FROM t WHERE id > 1";
        const std::string sentSelect =
            "SELECT `C_74`.`id` AS `C_43`, `C_74`.`name` AS `C_0`  FROM `default`.`t`  `C_74` WHERE (`C_74`.`id` > 1)  ";
        const std::string sentInsert = "INSERT OVERWRITE TABLE t   " + sentSelect;
        for (int round = 0; round < 2; ++round)
        {
            SCOPED_TRACE(round);
            EXPECT_EQ(sentInsert, fixture.Sent(insert));
            EXPECT_EQ(sentSelect, fixture.Sent(select));
            EXPECT_EQ(sentSelect, fixture.Sent(select));
            EXPECT_EQ(sentInsert, fixture.Sent(insert));
        }
    }

    // The select items, conditions and sort keys over a table the connection keeps are
    // written as the server names the columns, whichever form each name takes (a plain one,
    // one beyond ASCII, one too long for the short form), at every statement over it.
    TEST(TolvaEngineTextTest, ColumnsOfAKeptTableAreWrittenAsTheServerNamesThem)
    {
        const std::string longName(100, 'n');
        EngineTextFixture fixture;
        fixture.m_server.SetCatalog(KelvoTest::EngineTableCatalog({"name", "stra\xC3\x9F" "e", longName, "Mixed"}));
        const std::string select =
            "SELECT id, name, stra\xC3\x9F" "e, " + longName + ", Mixed FROM t WHERE Mixed > 'a' ORDER BY " + longName;
        const std::string sent = "SELECT `C_74`.`id` AS `C_43`, `C_74`.`name` AS `C_0`, `C_74`.`stra\xC3\x9F" "e` AS `C_1`, `C_74`.`" +
                                 longName + "` AS `C_2`, `C_74`.`Mixed` AS `C_3`  FROM `default`.`t`  `C_74` WHERE (`C_74`.`Mixed` > 'a')" +
                                 "   ORDER BY `C_2` ASC ";
        for (int round = 0; round < 3; ++round)
        {
            SCOPED_TRACE(round);
            EXPECT_EQ("", FirstDifference(sent, fixture.Sent(select)));
        }
    }
    // The items of a select list over kept tables, of three relations in turn (one with a
    // correlation name too long for the items' short form), with names and aliases of every
    // length around the short form's word sizes and limit: each item is its relation's
    // qualifier, its column's quoted name and its alias, as any item is written, at every
    // statement over the tables.
    TEST(TolvaEngineTextTest, ColumnItemsOfEveryLengthAreWrittenWhole)
    {
        const std::string longCorrelation(16, 'c');
        const std::string correlations[] = {"a", "b", longCorrelation};
        // C_ and the hexadecimal digits of the text's bytes: the names the server is sent.
        const auto hexName = [](const std::string& in_text) {
            static const char DIGITS[] = "0123456789abcdef";
            std::string name = "C_";
            for (const unsigned char byte : in_text)
            {
                name += DIGITS[byte >> 4];
                name += DIGITS[byte & 0x0F];
            }
            return name;
        };
        // Column n (1 to 17) has a name of n bytes, and its item an alias of the application's
        // of the length given (hexadecimal digits are sent: 4 to 18 bytes), or none (the
        // generator names it: C_43, then C_0).
        const std::size_t ALIAS_LENGTHS[] = {1, 2, 3, 4, 5, 6, 7, 8, 0, 1, 2, 3, 4, 5, 6, 7, 0};
        std::vector<std::string> columns;
        std::string select = "SELECT ";
        std::string sent = "SELECT ";
        const char* generated[] = {"C_43", "C_0"};
        std::size_t unnamed = 0;
        for (std::size_t length = 1; length <= 17; ++length)
        {
            const std::string name = std::string(1, static_cast<char>('a' + length - 1)) + std::string(length - 1, 'x');
            columns.push_back(name);
            const std::string& correlation = correlations[length % 3];
            const std::size_t aliasLength = ALIAS_LENGTHS[length - 1];
            const std::string alias(aliasLength, (length < 10) ? 'q' : 'r');
            select += ((1 == length) ? "" : ", ") + correlation + "." + name + ((0 == aliasLength) ? "" : " AS " + alias);
            const std::string itemName = (0 != aliasLength) ? hexName(alias) : generated[unnamed++];
            sent += std::string((1 == length) ? "" : ", ") + "`" + hexName(correlation) + "`.`" + name + "` AS `" + itemName + "`";
        }
        select += " FROM t a JOIN t b ON a.id = b.id JOIN t " + longCorrelation + " ON b.id = " + longCorrelation +
                  ".id WHERE a.ixxxxxxxx > 'a'";
        EngineTextFixture fixture;
        fixture.m_server.SetCatalog(KelvoTest::EngineTableCatalog(columns));
        const std::string qualifierA = "`" + hexName("a") + "`.";
        const std::string qualifierB = "`" + hexName("b") + "`.";
        const std::string qualifierC = "`" + hexName(longCorrelation) + "`.";
        sent += "  FROM `default`.`t`  `" + hexName("a") + "` JOIN `default`.`t`  `" + hexName("b") + "` ON (" + qualifierA +
                "`id` = " + qualifierB + "`id`)  JOIN `default`.`t`  `" + hexName(longCorrelation) + "` ON (" + qualifierB +
                "`id` = " + qualifierC + "`id`)  WHERE (" + qualifierA + "`ixxxxxxxx` > 'a')  ";
        for (int round = 0; round < 2; ++round)
        {
            SCOPED_TRACE(round);
            EXPECT_EQ("", FirstDifference(sent, fixture.Sent(select)));
        }
    }
}
