#include <sql.h>
#include <sqlext.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "DSI/Client/DSIMetadataTableId.h"
#include "DSI/DSIColumnMetadata.h"
#include "DSI/DSIResults.h"
#include "DSI/IResult.h"
#include "E2EDataSourceTestSupport.h"
#include "Support/TypedDataWrapper/SqlTypeMetadataFactory.h"

namespace KelvoE2EDataSourceTest
{
    namespace
    {
        using Kelvo::DSI::DSIResults;
        using Kelvo::DSI::IResult;

        /// The first result of an execution, which must be there.
        IResult& FirstResult(Kelvo::DSI::IQueryExecutor& in_executor)
        {
            DSIResults* const results = in_executor.GetResults();
            EXPECT_NE(nullptr, results);
            results->Reset();
            IResult* const result = results->GetCurrentResult();
            EXPECT_NE(nullptr, result);
            return *result;
        }

        const std::string PEOPLE_FIXTURE =
            "# people, with every kind of cell\n"
            "Statement=SELECT id, name, note, big, ratio, n FROM people\n"
            "Columns=id INTEGER NOT NULL|name VARCHAR(40)|note WVARCHAR(100)|big BIGINT|ratio DOUBLE|n SMALLINT\n"
            "Row=1|Alice|plain|5000000000|0.5|-7\n"
            "Row=2|\\N|\\N|\\N|\\N|\\N\n"
            "Row=3|Grüße, 世界|€ \\| \\\\ \\n\\t end|-9223372036854775808|-1.25e3|32767\n"
            "Row=4||\\N|0|0|0\n";

        TEST_F(DataSourceFixture, ResultSetDescribesItsColumns)
        {
            Connect(PEOPLE_FIXTURE + "Statement=SELECT 1\nColumns=INTEGER\nRow=1\n");
            std::unique_ptr<Kelvo::DSI::IQueryExecutor> executor = Run("SELECT id, name, note, big, ratio, n FROM people");
            IResult& result = FirstResult(*executor);
            EXPECT_EQ(Kelvo::DSI::RESULT_SET, result.GetResultType());
            EXPECT_FALSE(result.HasRowCount());

            struct Expected
            {
                const char* m_name;
                std::int16_t m_sqlType;
                std::int64_t m_length; // of character columns
                std::int32_t m_nullable;
            };
            const Expected expected[] = {
                {"id", SQL_INTEGER, 0, SQL_NO_NULLS},   {"name", SQL_VARCHAR, 40, SQL_NULLABLE},
                {"note", SQL_WVARCHAR, 100, SQL_NULLABLE}, {"big", SQL_BIGINT, 0, SQL_NULLABLE},
                {"ratio", SQL_DOUBLE, 0, SQL_NULLABLE}, {"n", SQL_SMALLINT, 0, SQL_NULLABLE},
            };
            Kelvo::DSI::IColumns* const columns = result.GetSelectColumns();
            ASSERT_NE(nullptr, columns);
            ASSERT_EQ(std::size(expected), columns->GetColumnCount());
            for (std::uint16_t i = 0; i < columns->GetColumnCount(); ++i)
            {
                SCOPED_TRACE(expected[i].m_name);
                Kelvo::DSI::IColumn* const column = columns->GetColumn(i);
                EXPECT_EQ(expected[i].m_name, column->GetName().GetAsUTF8());
                EXPECT_EQ(expected[i].m_name, column->GetLabel().GetAsUTF8());
                EXPECT_FALSE(column->IsUnnamed());
                EXPECT_EQ(expected[i].m_sqlType, column->GetMetadata()->GetSqlType());
                EXPECT_EQ(expected[i].m_nullable, column->IsNullable());
                if (0 != expected[i].m_length)
                {
                    EXPECT_EQ(expected[i].m_length, column->GetMetadata()->GetLength());
                }
            }

            // A column without a name is unnamed.
            std::unique_ptr<Kelvo::DSI::IQueryExecutor> one = Run("SELECT 1");
            Kelvo::DSI::IColumn* const unnamed = FirstResult(*one).GetSelectColumns()->GetColumn(0);
            EXPECT_TRUE(unnamed->IsUnnamed());
            EXPECT_EQ("", unnamed->GetName().GetAsUTF8());
        }

        TEST_F(DataSourceFixture, RowsCarryNullsUtf8AndNumbers)
        {
            Connect(PEOPLE_FIXTURE);
            std::unique_ptr<Kelvo::DSI::IQueryExecutor> executor = Run("  SELECT id, name, note, big, ratio, n FROM people\t");
            IResult& result = FirstResult(*executor);
            // Narrow and wide character columns both give back the script's UTF-8 text; an
            // escaped '|' and backslash, a line feed and a tab survive; an empty cell is an
            // empty value, not NULL.
            const std::vector<std::string> expected = {
                "1|Alice|plain|5000000000|0.5|-7",
                "2|NULL|NULL|NULL|NULL|NULL",
                "3|Grüße, 世界|€ | \\ \n\t end|-9223372036854775808|-1250|32767",
                "4||NULL|0|0|0",
            };
            EXPECT_EQ(expected, ReadRows(result));
            // Past the end the cursor stays there; a value is then refused.
            EXPECT_FALSE(result.Move(Kelvo::DSI::DSI_DIR_NEXT, 0));
            std::unique_ptr<Kelvo::Support::SqlData> holder = Holder(result, 0);
            EXPECT_EQ("24000", CaptureRefusal([&] { result.RetrieveData(0, holder.get(), std::uint64_t(0), -1); }).m_state);
        }

        TEST_F(DataSourceFixture, ValuesConvertIntoTheHoldersEncoding)
        {
            Connect(PEOPLE_FIXTURE);
            std::unique_ptr<Kelvo::DSI::IQueryExecutor> executor = Run("SELECT id, name, note, big, ratio, n FROM people");
            IResult& result = FirstResult(*executor);
            ASSERT_TRUE(result.Move(Kelvo::DSI::DSI_DIR_NEXT, 0));
            ASSERT_TRUE(result.Move(Kelvo::DSI::DSI_DIR_NEXT, 0));
            ASSERT_TRUE(result.Move(Kelvo::DSI::DSI_DIR_NEXT, 0));
            // The script is UTF-8; a holder of another encoding (a driver setting chooses the
            // wide one) gets the value converted: "€ |" in UTF-16LE is AC 20, 20 00, 7C 00.
            struct Case
            {
                Kelvo::Support::EncodingType m_encoding;
                std::string m_start;
            };
            const Case cases[] = {
                {Kelvo::Support::ENC_UTF16_LE, std::string("\xAC\x20\x20\x00\x7C\x00", 6)},
                {Kelvo::Support::ENC_UTF8, std::string("\xE2\x82\xAC\x20\x7C", 5)},
            };
            for (const Case& test : cases)
            {
                Kelvo::Support::SqlTypeMetadataFactory types(test.m_encoding, test.m_encoding);
                std::unique_ptr<Kelvo::Support::SqlTypeMetadata> type = types.CreateNewSqlTypeMetadata(SQL_WVARCHAR);
                std::unique_ptr<Kelvo::Support::SqlData> holder = m_connection->GetSqlDataFactory()->CreateNewSqlData(type.get());
                const std::int64_t length = result.RetrieveData(2, holder.get(), std::uint64_t(0), -1);
                ASSERT_FALSE(holder->IsNull());
                EXPECT_EQ(static_cast<std::int64_t>(holder->GetLength()), length);
                const std::string bytes(static_cast<const char*>(holder->GetBuffer()), holder->GetLength());
                EXPECT_EQ(test.m_start, bytes.substr(0, test.m_start.size())) << test.m_encoding;
                EXPECT_EQ("€ | \\ \n\t end", kelvo_wstring(bytes.data(), static_cast<std::int32_t>(bytes.size()), test.m_encoding).GetAsUTF8());
            }
        }

        TEST_F(DataSourceFixture, LongValuesComeInPieces)
        {
            Connect("Statement=SELECT doc FROM docs\n"
                    "Columns=doc LONGVARCHAR(2000000)|wdoc WLONGVARCHAR(2000000)\n"
                    "Row=\\*100000:ab€|\\*70000:x世\n");
            std::unique_ptr<Kelvo::DSI::IQueryExecutor> executor = Run("SELECT doc FROM docs");
            IResult& result = FirstResult(*executor);
            ASSERT_TRUE(result.Move(Kelvo::DSI::DSI_DIR_NEXT, 0));

            std::string narrow;
            std::string wide;
            for (int i = 0; i < 100000; ++i)
            {
                narrow += "ab€";
            }
            for (int i = 0; i < 70000; ++i)
            {
                wide += "x世";
            }
            struct Case
            {
                std::uint16_t m_column;
                std::int32_t m_piece;
                const std::string* m_expected;
            };
            // Pieces that cut a character in the middle (4093 bytes; 4095 for the wide
            // column's two-byte units) still put the value back together.
            const Case cases[] = {
                {0, Kelvo::DSI::DSITypeUtilities::RETRIEVE_ALL_DATA, &narrow},
                {0, 4093, &narrow},
                {1, Kelvo::DSI::DSITypeUtilities::RETRIEVE_ALL_DATA, &wide},
                {1, 4095, &wide},
            };
            for (const Case& test : cases)
            {
                SCOPED_TRACE(std::to_string(test.m_column) + " " + std::to_string(test.m_piece));
                int pieces = 0;
                const std::optional<std::string> bytes = ReadBytes(result, test.m_column, test.m_piece, &pieces);
                ASSERT_TRUE(bytes.has_value());
                const Kelvo::Support::SqlTypeMetadata* const type = result.GetSelectColumns()->GetColumn(test.m_column)->GetMetadata();
                EXPECT_EQ(*test.m_expected,
                          kelvo_wstring(bytes->data(), static_cast<std::int32_t>(bytes->size()), type->GetEncoding()).GetAsUTF8());
                if (test.m_piece > 0)
                {
                    EXPECT_LT(static_cast<std::size_t>(bytes->size() / test.m_piece), static_cast<std::size_t>(pieces));
                }
                else
                {
                    EXPECT_EQ(1, pieces);
                }
            }
        }

        TEST_F(DataSourceFixture, RowCountsUpToBeyondThirtyTwoBits)
        {
            Connect("Statement=UPDATE t SET a = 1\nRowCount=5000000000\n"
                    "Statement=DELETE FROM t\nRowCount=0\n"
                    "Statement=CREATE TABLE t (a INT)\nRowCount=-1\n");
            struct Case
            {
                const char* m_text;
                bool m_known;
                std::uint64_t m_count;
            };
            const Case cases[] = {
                {"UPDATE t SET a = 1", true, 5000000000ULL},
                {"DELETE FROM t", true, 0},
                {"CREATE TABLE t (a INT)", false, 0},
            };
            for (const Case& test : cases)
            {
                SCOPED_TRACE(test.m_text);
                std::unique_ptr<Kelvo::DSI::IQueryExecutor> executor = Run(test.m_text);
                IResult& result = FirstResult(*executor);
                EXPECT_EQ(Kelvo::DSI::ROW_COUNT, result.GetResultType());
                EXPECT_EQ(nullptr, result.GetSelectColumns());
                std::uint64_t count = 77;
                EXPECT_EQ(test.m_known, result.GetRowCount(count));
                EXPECT_EQ(test.m_known ? test.m_count : 77u, count);
                EXPECT_EQ(nullptr, executor->GetPrepareMetadata());
            }
        }

        TEST_F(DataSourceFixture, SeveralResultsInScriptOrder)
        {
            Connect("Statement=CALL three()\n"
                    "RowCount=2\n"
                    "Columns=a VARCHAR(5)\nRow=x\nRow=y\n"
                    "Columns=b INTEGER\n"
                    "RowCount=5000000000\n");
            std::unique_ptr<Kelvo::DSI::IQueryExecutor> executor = Run("CALL three()");
            DSIResults* const results = executor->GetResults();
            ASSERT_NE(nullptr, results);
            ASSERT_EQ(4u, results->GetResultCount());
            std::vector<std::string> seen;
            for (IResult* result = results->GetCurrentResult(); nullptr != result;
                 result = results->MoveToNextResult() ? results->GetCurrentResult() : nullptr)
            {
                std::uint64_t count = 0;
                if (Kelvo::DSI::ROW_COUNT == result->GetResultType())
                {
                    seen.push_back(result->GetRowCount(count) ? "count " + std::to_string(count) : "count ?");
                    continue;
                }
                std::string rows = "rows";
                for (const std::string& row : ReadRows(*result))
                {
                    rows += " " + row;
                }
                seen.push_back(rows);
            }
            const std::vector<std::string> expected = {"count 2", "rows x y", "rows", "count 5000000000"};
            EXPECT_EQ(expected, seen);
        }

        TEST_F(DataSourceFixture, PreparedStatementDescribesItsResultAndRereadsOnEachExecution)
        {
            Connect("Statement=SELECT a FROM t\nColumns=a VARCHAR(5)\nRow=x\nRow=y\n");
            std::unique_ptr<Kelvo::DSI::IQueryExecutor> executor = Prepare("SELECT a FROM t");
            EXPECT_EQ(0u, executor->GetNumParams());
            Kelvo::DSI::IColumns* const prepared = executor->GetPrepareMetadata();
            ASSERT_NE(nullptr, prepared);
            ASSERT_EQ(1u, prepared->GetColumnCount());
            EXPECT_EQ("a", prepared->GetColumn(0)->GetName().GetAsUTF8());

            for (int execution = 0; execution < 2; ++execution)
            {
                Execute(*executor);
                IResult& result = FirstResult(*executor);
                ASSERT_TRUE(result.Move(Kelvo::DSI::DSI_DIR_NEXT, 0));
                EXPECT_EQ("x", ReadText(result, 0)) << execution;
                // Closing the cursor ends the rows of this execution only.
                result.CloseCursor();
                EXPECT_FALSE(result.Move(Kelvo::DSI::DSI_DIR_NEXT, 0));
            }
        }

        TEST_F(DataSourceFixture, WarningsArePostedThenTheErrorFailsTheExecution)
        {
            Connect("Statement=SELECT slow\n"
                    "Warning=01004 Data truncated on the server.\n"
                    "Warning=01S02 Option value changed: ünïcode.\n"
                    "Columns=a INTEGER\nRow=1\n"
                    "Statement=SELECT broken\n"
                    "Warning=01000 About to fail.\n"
                    "Error=HY000 The server closed the session.\n"
                    "Statement=SELECT missing\n"
                    "PrepareError=42S02 Table 'missing' does not exist.\n");

            std::unique_ptr<Kelvo::DSI::IQueryExecutor> slow = Run("SELECT slow");
            const std::vector<std::string> warnings = {
                "warning 01004 -1 Data truncated on the server. -1 -1",
                "warning 01S02 -1 Option value changed: ünïcode. -1 -1",
            };
            EXPECT_EQ(warnings, m_listener.Take());
            EXPECT_EQ(std::vector<std::string>{"1"}, ReadRows(FirstResult(*slow)));

            std::unique_ptr<Kelvo::DSI::IQueryExecutor> broken = Prepare("SELECT broken");
            const Refusal failed = CaptureRefusal([&] { Execute(*broken); });
            EXPECT_TRUE(failed.m_thrown);
            EXPECT_EQ("HY000", failed.m_state);
            EXPECT_EQ("The server closed the session.", failed.m_text);
            EXPECT_EQ(std::vector<std::string>{"warning 01000 -1 About to fail. -1 -1"}, m_listener.Take());
            // A failed execution leaves no result behind.
            ASSERT_NE(nullptr, broken->GetResults());
            EXPECT_EQ(0u, broken->GetResults()->GetResultCount());

            const Refusal prepare = CaptureRefusal([&] { Prepare("SELECT missing"); });
            EXPECT_EQ("42S02", prepare.m_state);
            EXPECT_EQ("Table 'missing' does not exist.", prepare.m_text);

            const Refusal unknown = CaptureRefusal([&] { Prepare("SELECT nothing scripted"); });
            EXPECT_EQ("42000", unknown.m_state);
            EXPECT_EQ("The test data source has no script for the statement \"SELECT nothing scripted\".", unknown.m_text);
        }

        TEST_F(DataSourceFixture, ForwardOnlyRowByRow)
        {
            Connect("Statement=SELECT a\nColumns=a INTEGER\nRow=1\n");
            std::unique_ptr<Kelvo::DSI::IQueryExecutor> executor = Run("SELECT a");
            IResult& result = FirstResult(*executor);
            EXPECT_NO_THROW(result.SetCursorType(SQL_CURSOR_FORWARD_ONLY));
            EXPECT_EQ("HYC00", CaptureRefusal([&] { result.SetCursorType(SQL_CURSOR_STATIC); }).m_state);
            EXPECT_EQ("HYC00", CaptureRefusal([&] { result.Move(Kelvo::DSI::DSI_DIR_NEXT + 1, 0); }).m_state);
            // No current row before the first move.
            std::unique_ptr<Kelvo::Support::SqlData> holder = Holder(result, 0);
            EXPECT_EQ("24000", CaptureRefusal([&] { result.RetrieveData(0, holder.get(), std::uint64_t(0), -1); }).m_state);
            ASSERT_TRUE(result.Move(Kelvo::DSI::DSI_DIR_NEXT, 0));
            EXPECT_THROW(result.RetrieveData(1, holder.get(), std::uint64_t(0), -1), Kelvo::Support::ErrorException);
        }

        TEST_F(DataSourceFixture, FetchErrorFailsTheMoveOntoItsRow)
        {
            Connect("Statement=SELECT lost\nColumns=a INTEGER\nRow=1\nRow=2\nFetchError=2 08S01 Communication link failure.\n"
                    "Statement=SELECT late\nColumns=a INTEGER\nRow=1\nFetchError=2 HY000 The rows ended badly.\n");
            struct Case
            {
                const char* m_text;
                const char* m_state;
                const char* m_message;
            };
            const Case cases[] = {
                {"SELECT lost", "08S01", "Communication link failure."},
                // One past the last row: the end of the rows fails instead.
                {"SELECT late", "HY000", "The rows ended badly."},
            };
            for (const Case& test : cases)
            {
                SCOPED_TRACE(test.m_text);
                std::unique_ptr<Kelvo::DSI::IQueryExecutor> executor = Run(test.m_text);
                IResult& result = FirstResult(*executor);
                ASSERT_TRUE(result.Move(Kelvo::DSI::DSI_DIR_NEXT, 0));
                EXPECT_EQ("1", ReadText(result, 0));
                for (int attempt = 0; attempt < 2; ++attempt)
                {
                    const Refusal refusal = CaptureRefusal([&] { result.Move(Kelvo::DSI::DSI_DIR_NEXT, 0); });
                    EXPECT_EQ(test.m_state, refusal.m_state) << attempt;
                    EXPECT_EQ(test.m_message, refusal.m_text) << attempt;
                }
                // The cursor stayed on the row before.
                EXPECT_EQ("1", ReadText(result, 0));
            }
        }

        TEST_F(DataSourceFixture, CatalogResultsAreEmpty)
        {
            Connect("");
            // SQLTables with every argument NULL.
            std::unique_ptr<IResult> tables = m_engine->MakeNewMetadataResult(
                Kelvo::DSI::METADATA_TABLES, std::vector<Kelvo::Support::Variant>(4), kelvo_wstring(u"\\"),
                kelvo_wstring(u"\""), false);
            ASSERT_NE(nullptr, tables);
            EXPECT_LT(0u, tables->GetSelectColumns()->GetColumnCount());
            EXPECT_FALSE(tables->Move(Kelvo::DSI::DSI_DIR_NEXT, 0));
        }

        TEST_F(DataSourceFixture, FixtureMistakesNameTheirLine)
        {
            struct Case
            {
                const char* m_fixture;
                const char* m_why;
            };
            const Case cases[] = {
                {"Columns=a INTEGER\n", "line 1: the key Columns comes before any Statement line."},
                {"Statement=S\nRow=1\n", "line 2: a Row line needs a Columns line before it."},
                {"Statement=S\nRowCount=1\nRow=1\n", "line 3: a Row line needs a Columns line before it."},
                {"Statement=S\nfetchError=1 HY000 x\n", "line 2: a fetchError line needs a Columns line before it."},
                {"Statement=S\nColumns=a INTEGER\nFetchError=0 HY000 x\n", "line 3: rows are numbered from 1."},
                {"Statement=S\nColumns=a INTEGER|b VARCHAR\nRow=1\n", "line 3: the row has 1 cells for 2 columns."},
                {"Statement=S\nColumns=a INTEGER\nRow=x\n", "line 3: the INTEGER cell \"x\" is not a number that fits."},
                {"Statement=S\nColumns=a SMALLINT\nRow=40000\n", "line 3: the SMALLINT cell \"40000\" is not a number that fits."},
                {"Statement=S\nColumns=a BLOB\n", "line 2: the column \"a BLOB\" has no known type."},
                {"Statement=S\nColumns=a INTEGER(4)\n", "line 2: the column type INTEGER takes no length."},
                {"Statement=S\nColumns=a VARCHAR(4\n", "line 2: the column type \"VARCHAR(4\" lacks its ')'."},
                {"Statement=S\nColumns=a VARCHAR\nRow=\\q\n", "line 3: the cell \"\\q\" holds an unknown escape."},
                {"Statement=S\nColumns=a VARCHAR\nRow=\\*3ab\n", "line 3: the repeated cell \"\\*3ab\" has no ':' after its count."},
                {"Statement=S\nRowCount=many\n", "line 2: the row count \"many\" is not a number that fits."},
                {"Statement=S\nError=HY0 short\n", "line 2: \"HY0 short\" does not start with a SQLSTATE of five letters or digits."},
                {"Statement=S\nGate=relative/path\n",
                 "line 2: the gate \"relative/path\" is not an absolute path of fewer than 108 bytes."},
            };
            for (const Case& test : cases)
            {
                SCOPED_TRACE(test.m_fixture);
                const Refusal refusal = CaptureRefusal([&] { Connect(test.m_fixture); });
                EXPECT_EQ("HY000", refusal.m_state);
                const std::string prefix = "The fixture file " + (m_folder.Path() / "fixture.ini").string() + ", ";
                EXPECT_EQ(prefix + test.m_why, refusal.m_text);
            }
        }
    }
}
