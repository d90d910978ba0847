/*
 * Pins down the INSERT text that TolvaInsertValuesWriter builds from rows of ready-made SQL
 * literals. A writer is given its target, two switches for the statement form and a byte limit;
 * AddRow then collects rows, and TakeStatements hands out the finished statements and leaves the
 * writer empty for the next round. The tests compare whole statements, refusals by message key,
 * splitting at the limit, and the answers derived from connection settings.
 */
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "DriverCommon/TolvaSettings.h"
#include "DataEngine/SQLizer/TolvaInsertValuesWriter.h"
#include "Support/ErrorException.h"
#include "Support/PlatformAbstraction/Threading/CriticalSection.h"

namespace
{
    using Kelvo::Tolva::TolvaInsertValuesWriter;
    using Rows = std::vector<std::vector<std::string>>;

    /// Table `t` with columns a, b, c; the given column list (none when empty).
    TolvaInsertValuesWriter::Target TableT(const std::vector<std::size_t>& in_list = {})
    {
        TolvaInsertValuesWriter::Target target;
        target.m_table = "`t`";
        target.m_columns = {"`a`", "`b`", "`c`"};
        if (!in_list.empty())
        {
            // Positions count from zero in table order: {1} names `b`, and {2, 0} names `c`, then
            // `a`.
            target.m_columnPositions = in_list;
        }
        target.m_correlationName = "t";
        return target;
    }

    std::vector<std::string> Write(TolvaInsertValuesWriter& io_writer, const Rows& in_rows)
    {
        for (const std::vector<std::string>& row : in_rows)
        {
            io_writer.AddRow(row);
        }
        return io_writer.TakeStatements();
    }

    // Only an ErrorException is turned into its key; another exception type leaves the function
    // and fails the test.
    std::string ErrorKey(const std::function<void()>& in_call)
    {
        try
        {
            in_call();
        }
        catch (const Kelvo::Support::ErrorException& e)
        {
            return e.GetMessageKeyOrText().GetAsUTF8();
        }
        return "no error";
    }

    // 1,048,576 bytes, far above the texts here, so no case is split by accident.
    constexpr std::size_t NO_LIMIT = 1 << 20;

    TEST(TolvaInsertValuesWriter, StatementFormsByServer)
    {
        struct Row
        {
            const char* m_name;
            std::vector<std::size_t> m_list;
            bool m_values;
            bool m_columnList;
            Rows m_rows;
            std::string m_expected;
        };
        // Values arrive in list order and leave in table order when no column list is written: for
        // {2, 0} the row {"3", "1"} puts 3 into `c` and 1 into `a`, and the unnamed `b` becomes
        // NULL, hence (1, NULL, 3).
        const std::vector<Row> rows = {
            {"values, unnamed columns NULL", {1}, true, false, {{"1"}}, "INSERT INTO TABLE `t` VALUES (NULL, 1, NULL)"},
            // Where the server takes a list, unnamed columns get their defaults, not NULL.
            {"values with the column list", {1}, true, true, {{"1"}}, "INSERT INTO TABLE `t` (`b`) VALUES (1)"},
            {"list in another order", {2, 0}, true, false, {{"3", "1"}}, "INSERT INTO TABLE `t` VALUES (1, NULL, 3)"},
            {"no list", {}, true, true, {{"1", "'x'", "NULL"}, {"2", "NULL", "3"}},
             "INSERT INTO TABLE `t` VALUES (1, 'x', NULL), (2, NULL, 3)"},
            // The derived table's hex name between backticks: 74495f alone reads as a float.
            {"select form", {1}, false, false, {{"1"}}, "INSERT INTO TABLE `t` SELECT * FROM ( SELECT NULL, 1, NULL) AS `74495f`"},
            {"select form, two rows", {}, false, false, {{"1", "2", "3"}, {"4", "5", "6"}},
             "INSERT INTO TABLE `t` SELECT * FROM ( SELECT 1, 2, 3 UNION ALL  SELECT 4, 5, 6) AS `74495f`"},
            {"select form with the list", {0, 1}, false, true, {{"1", "2"}},
             "INSERT INTO TABLE `t` (`a`, `b`) SELECT * FROM ( SELECT 1, 2) AS `74495f`"},
        };
        for (const Row& row : rows)
        {
            SCOPED_TRACE(row.m_name);
            TolvaInsertValuesWriter writer(TableT(row.m_list), row.m_values, row.m_columnList, NO_LIMIT);
            EXPECT_EQ(std::vector<std::string>{row.m_expected}, Write(writer, row.m_rows));
        }
    }

    // Three parameter sets, then an execution with none: the second call writes nothing and
    // reads nothing of the first.
    TEST(TolvaInsertValuesWriter, EachCallStartsOver)
    {
        TolvaInsertValuesWriter writer(TableT(), true, false, NO_LIMIT);
        EXPECT_EQ(std::vector<std::string>{"INSERT INTO TABLE `t` VALUES (1, 1, 1), (2, 2, 2), (3, 3, 3)"},
                  Write(writer, {{"1", "1", "1"}, {"2", "2", "2"}, {"3", "3", "3"}}));
        EXPECT_TRUE(writer.TakeStatements().empty());
        EXPECT_EQ(std::vector<std::string>{"INSERT INTO TABLE `t` VALUES (4, 4, 4)"}, Write(writer, {{"4", "4", "4"}}));
    }

    TEST(TolvaInsertValuesWriter, RowsOfTheWrongLengthOrTargetsOutsideTheTableAreRefused)
    {
        TolvaInsertValuesWriter writer(TableT({1}), true, false, NO_LIMIT);
        EXPECT_EQ("TolvaInsertRowLengthMismatch", ErrorKey([&] { writer.AddRow({"1", "2"}); }));
        EXPECT_EQ("TolvaInsertRowLengthMismatch", ErrorKey([&] { writer.AddRow({}); }));
        // The valid row comes out alone, so the two refused ones left nothing behind.
        writer.AddRow({"7"});
        EXPECT_EQ(std::vector<std::string>{"INSERT INTO TABLE `t` VALUES (NULL, 7, NULL)"}, writer.TakeStatements());
        // Three columns have positions 0 to 2, so 3 is the first one outside, and the constructor
        // itself refuses it.
        EXPECT_EQ("TolvaInsertColumnListMismatch",
                  ErrorKey([&] { TolvaInsertValuesWriter(TableT({3}), true, false, NO_LIMIT); }));
        TolvaInsertValuesWriter::Target empty = TableT();
        empty.m_columns.clear();
        EXPECT_EQ("TolvaInsertColumnListMismatch", ErrorKey([&] { TolvaInsertValuesWriter(empty, true, false, NO_LIMIT); }));
    }

    // Sets are split into statements that each fit the limit; a row that cannot fit alone is
    // refused and the rows before it stay.
    TEST(TolvaInsertValuesWriter, StatementsStayUnderTheMessageLimit)
    {
        const std::string head = "INSERT INTO TABLE `t` VALUES ";
        const std::string row = "(1, 2, 3)";
        // Room for exactly two rows and their separator.
        const std::size_t limit = head.size() + 2 * row.size() + 2;
        for (const bool values : {true, false})
        {
            SCOPED_TRACE(values);
            // The VALUES form gets 29 + 2 * 9 + 2 = 49 bytes, room for two rows, so five rows need
            // at least three statements. The select form has a longer frame and gets 89: one row
            // takes 65 bytes and two take 91, so each row needs a statement of its own.
            TolvaInsertValuesWriter writer(TableT(), values, false, values ? limit : limit + 40);
            const std::vector<std::string> statements = Write(writer, Rows(5, {"1", "2", "3"}));
            // Counts rows by the text both forms share, so a row lost or written twice at a split
            // shows as a total other than five.
            std::size_t rows = 0;
            for (const std::string& statement : statements)
            {
                EXPECT_LE(statement.size(), values ? limit : limit + 40) << statement;
                for (std::string::size_type at = statement.find("1, 2, 3"); std::string::npos != at;
                     at = statement.find("1, 2, 3", at + 1))
                {
                    ++rows;
                }
            }
            EXPECT_EQ(5u, rows);
            EXPECT_LT(1u, statements.size());
        }
        TolvaInsertValuesWriter writer(TableT(), true, false, limit);
        writer.AddRow({"1", "2", "3"});
        // The first value alone has as many bytes as the whole limit, so the row cannot fit even
        // in a statement of its own.
        EXPECT_EQ("TolvaInsertRowTooLong", ErrorKey([&] { writer.AddRow({std::string(limit, '9'), "2", "3"}); }));
        EXPECT_EQ(std::vector<std::string>{head + row}, writer.TakeStatements());
    }

    TEST(TolvaInsertValuesWriter, LimitsComeFromTheConnection)
    {
        // Declared before the settings, which are given their addresses, so the locks outlive
        // them.
        Kelvo::Support::CriticalSection locks[3];
        Kelvo::Tolva::TolvaSettings settings{&locks[0], &locks[1], &locks[2]};
        // At least the transport's own 100 MiB, less room for the request.
        EXPECT_LE(99u * 1024 * 1024, TolvaInsertValuesWriter::MaxStatementBytes(settings));
        // The unsigned suffix matters: 2 GiB is 2^31, which fits a 32-bit unsigned int but
        // overflows a signed one.
        EXPECT_GT(2u * 1024 * 1024 * 1024, TolvaInsertValuesWriter::MaxStatementBytes(settings));
        settings.m_serverMajorVersion = 3;
        settings.m_serverMinorVersion = 0;
        // Only the minor number changes between the two checks: 3.0 gets no column list, 3.1 does.
        EXPECT_FALSE(TolvaInsertValuesWriter::SendsColumnList(settings));
        settings.m_serverMinorVersion = 1;
        EXPECT_TRUE(TolvaInsertValuesWriter::SendsColumnList(settings));
    }
}
