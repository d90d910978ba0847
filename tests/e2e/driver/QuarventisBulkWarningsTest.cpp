// Decimals bound as SQL_C_NUMERIC with the default scale (0) lose their fractions, and each
// cut cell gets its own 01S07 record; a value too wide for the bound precision fails its row
// with 22003. The block road (bulk fetch on) and the row-by-row road (bulk fetch off) leave
// the same structs, indicators, row statuses, rows fetched, return codes and the same
// records through SQLGetDiagRec and SQLGetDiagField (state, native code, text, row and
// column, in order), for ODBC 3 and ODBC 2 applications, over Arrow batches that end inside
// a rowset.

#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "driver/QuarventisServiceTest.h"

#ifdef KELVO_SERVICE_TEST_SERVER_PROGRAM
namespace
{
    using namespace KelvoE2ETest;
    using Cell = std::optional<std::string>;

    constexpr SQLUSMALLINT COLUMNS = 3;
    constexpr SQLULEN ROWSET = 5;
    /// Arrow batches of 4 rows: blocks end inside the rowsets of 5.
    constexpr const char* BATCHES = "\"format\": \"arrow\", \"rowsPerBatch\": 4";

    /// A result of three DECIMAL(18,4) columns, and the precision column c is bound with (0:
    /// the default binding, like the others).
    struct WarningCase
    {
        const char* m_table;
        std::vector<std::vector<Cell>> m_rows;
        int m_precisionOfC;
        /// The 01S07 and 22003 records the whole result gives, on either road.
        int m_cut;
        int m_outOfRange;
    };

    const std::vector<WarningCase>& WarningCases()
    {
        static const std::vector<WarningCase> s_cases = {
            {"warn_none",
             {{"1.0000", "-2.0000", "0.0000"}, {"99999999999999.0000", "-99999999999999.0000", "7.0000"},
              {std::nullopt, "3.0000", std::nullopt}, {"4.0000", "5.0000", "6.0000"}, {"8.0000", "9.0000", "10.0000"},
              {"11.0000", "12.0000", "13.0000"}},
             0, 0, 0},
            {"warn_every",
             {{"1.5000", "-2.2500", "0.0001"}, {"99999999999999.9999", "-99999999999999.9999", "7.1000"},
              {"-0.0001", "3.3333", "12.3456"}, {"4.0500", "5.5000", "6.6000"}, {"8.0010", "9.9000", "10.0100"},
              {"11.1000", "12.1200", "13.1300"}, {"14.1400", "-15.1500", "16.1600"}},
             0, 21, 0},
            // The first and last rows of each rowset of 5 (rows 1, 5, 6, 10, 11).
            {"warn_edges",
             {{"1.5000", "1.0000", "1.0000"}, {"2.0000", "2.0000", "2.0000"}, {"3.0000", "3.0000", "3.0000"},
              {"4.0000", "4.0000", "4.0000"}, {"5.0000", "5.0000", "5.2500"}, {"6.0000", "-6.7500", "6.0000"},
              {"7.0000", "7.0000", "7.0000"}, {"8.0000", "8.0000", "8.0000"}, {"9.0000", "9.0000", "9.0000"},
              {"10.0000", "10.0000", "-10.1000"}, {"11.0100", "11.0000", "11.0000"}},
             0, 5, 0},
            // Several columns of one row, between rows without a cut.
            {"warn_several",
             {{"1.0000", "2.0000", "3.0000"}, {"1.1000", "-2.2000", "3.3000"}, {"4.0000", "5.0000", "6.0000"},
              {"7.0000", "8.8000", "9.9000"}, {"10.0000", "11.0000", "12.0000"}, {"1.5000", "2.0000", "2.5000"}},
             0, 7, 0},
            // NULLs between cut cells of a column and of a row.
            {"warn_nulls",
             {{"1.5000", std::nullopt, "2.5000"}, {std::nullopt, "3.5000", std::nullopt}, {"4.5000", std::nullopt, "5.5000"},
              {std::nullopt, std::nullopt, std::nullopt}, {"6.5000", "7.5000", std::nullopt}, {"8.5000", std::nullopt, "9.5000"}},
             0, 9, 0},
            // Column c bound with precision 5: 123456.5 does not fit and fails its row (the
            // last of the first Arrow batch, after cut cells), 99999.5 fits cut; the rows
            // after it warn again, and a row of the second rowset fails alone.
            {"warn_then_error",
             {{"1.5000", "2.5000", "3.5000"}, {"4.0000", "5.5000", "99999.5000"}, {"6.5000", "7.0000", "8.0000"},
              {"9.5000", "10.5000", "123456.5000"}, {"11.5000", "12.0000", "13.2500"}, {"14.0000", "15.0000", "-123456.0000"},
              {"16.5000", "17.0000", "18.0000"}},
             5, 11, 2},
        };
        return s_cases;
    }

    std::string DecimalScenarios()
    {
        std::string scenarios = "[";
        for (const WarningCase& entry : WarningCases())
        {
            std::string rows = "[";
            for (const std::vector<Cell>& row : entry.m_rows)
            {
                rows += (rows.size() > 1) ? ", [" : "[";
                for (std::size_t c = 0; c < row.size(); ++c)
                {
                    rows += std::string((c > 0) ? ", " : "") + (row[c] ? "\"" + *row[c] + "\"" : "null");
                }
                rows += "]";
            }
            scenarios += std::string((scenarios.size() > 1) ? ", " : "") + "{\"pattern\": \"select a, b, c from " + entry.m_table +
                         "\", \"columns\": [{\"name\": \"a\", \"type\": \"DECIMAL\", \"precision\": 18, \"scale\": 4}, "
                         "{\"name\": \"b\", \"type\": \"DECIMAL\", \"precision\": 18, \"scale\": 4}, "
                         "{\"name\": \"c\", \"type\": \"DECIMAL\", \"precision\": 18, \"scale\": 4}], \"rows\": " +
                         rows + "], " + BATCHES + "}";
        }
        return scenarios + "]";
    }

    /// What one road leaves: a line per rowset (return code, rows fetched, statuses, each
    /// cell's indicator and struct bytes) followed by a line per record; and the counts of
    /// 01S07 and 22003 records.
    struct Reading
    {
        std::vector<std::string> m_lines;
        int m_cut = 0;
        int m_outOfRange = 0;
    };

    std::string Hex(const void* in_bytes, std::size_t in_size)
    {
        std::string text;
        char digits[3];
        for (std::size_t i = 0; i < in_size; ++i)
        {
            std::snprintf(digits, sizeof(digits), "%02x", static_cast<const unsigned char*>(in_bytes)[i]);
            text += digits;
        }
        return text;
    }

    Reading ReadResult(const ServiceServerProcess& in_server, const WarningCase& in_case, const char* in_bulk, SQLINTEGER in_version)
    {
        Reading reading;
        Handles handles(in_version);
        const SQLRETURN connected = handles.DriverConnect(in_server.ConnectionKeys(std::string(";EnableBulkFetch=") + in_bulk));
        EXPECT_TRUE(SQL_SUCCEEDED(connected)) << DescribeDiagnostics(SQL_HANDLE_DBC, handles.Connection());
        if (!SQL_SUCCEEDED(connected))
        {
            return reading;
        }
        SQLHSTMT statement = SQL_NULL_HSTMT;
        EXPECT_EQ(SQL_SUCCESS, SQLAllocHandle(SQL_HANDLE_STMT, handles.Connection(), &statement));
        EXPECT_EQ(SQL_SUCCESS, SQLSetStmtAttr(statement, SQL_ATTR_ROW_ARRAY_SIZE, reinterpret_cast<SQLPOINTER>(ROWSET), 0));
        SQLUSMALLINT statuses[ROWSET];
        SQLULEN fetched = 0;
        EXPECT_EQ(SQL_SUCCESS, SQLSetStmtAttr(statement, SQL_ATTR_ROW_STATUS_PTR, statuses, 0));
        EXPECT_EQ(SQL_SUCCESS, SQLSetStmtAttr(statement, SQL_ATTR_ROWS_FETCHED_PTR, &fetched, 0));
        const std::string query = std::string("select a, b, c from ") + in_case.m_table;
        EXPECT_TRUE(SQL_SUCCEEDED(SQLExecDirect(statement, reinterpret_cast<SQLCHAR*>(const_cast<char*>(query.c_str())), SQL_NTS)))
            << DescribeDiagnostics(SQL_HANDLE_STMT, statement);

        SQL_NUMERIC_STRUCT values[COLUMNS][ROWSET];
        SQLLEN indicators[COLUMNS][ROWSET];
        for (SQLUSMALLINT column = 0; column < COLUMNS; ++column)
        {
            EXPECT_EQ(SQL_SUCCESS, SQLBindCol(statement, static_cast<SQLUSMALLINT>(column + 1), SQL_C_NUMERIC, values[column],
                                              sizeof(SQL_NUMERIC_STRUCT), indicators[column]));
        }
        if (0 != in_case.m_precisionOfC)
        {
            // The data pointer last: setting the other fields unbinds it.
            SQLHDESC ard = SQL_NULL_HDESC;
            EXPECT_EQ(SQL_SUCCESS, SQLGetStmtAttr(statement, SQL_ATTR_APP_ROW_DESC, &ard, 0, nullptr));
            EXPECT_EQ(SQL_SUCCESS, SQLSetDescField(ard, 3, SQL_DESC_PRECISION,
                                                   reinterpret_cast<SQLPOINTER>(static_cast<SQLLEN>(in_case.m_precisionOfC)), 0));
            EXPECT_EQ(SQL_SUCCESS, SQLSetDescField(ard, 3, SQL_DESC_SCALE, reinterpret_cast<SQLPOINTER>(static_cast<SQLLEN>(0)), 0));
            EXPECT_EQ(SQL_SUCCESS, SQLSetDescField(ard, 3, SQL_DESC_DATA_PTR, values[2], 0));
        }

        for (int rowset = 0; rowset < 10; ++rowset)
        {
            std::memset(values, 0xA5, sizeof(values));
            for (auto& column : indicators)
            {
                for (SQLLEN& indicator : column)
                {
                    indicator = -77;
                }
            }
            const SQLRETURN rc = SQLFetchScroll(statement, SQL_FETCH_NEXT, 0);
            std::string line = "rc " + std::to_string(rc);
            if (SQL_NO_DATA == rc)
            {
                reading.m_lines.push_back(line);
                break;
            }
            line += " fetched " + std::to_string(fetched) + " statuses";
            for (SQLULEN row = 0; row < ROWSET; ++row)
            {
                line += " " + std::to_string(statuses[row]);
            }
            for (SQLULEN row = 0; row < fetched; ++row)
            {
                // What the buffers of a failed row hold is not defined (the block road leaves
                // the struct's length in the failed cell's indicator, the row road nothing):
                // not compared.
                if (SQL_ROW_ERROR == statuses[row])
                {
                    line += " | failed";
                    continue;
                }
                for (SQLUSMALLINT column = 0; column < COLUMNS; ++column)
                {
                    line += " | " + std::to_string(indicators[column][row]);
                    if (SQL_NULL_DATA != indicators[column][row])
                    {
                        line += " " + Hex(&values[column][row], sizeof(SQL_NUMERIC_STRUCT));
                    }
                }
            }
            reading.m_lines.push_back(line);

            SQLINTEGER count = -1;
            EXPECT_EQ(SQL_SUCCESS, SQLGetDiagField(SQL_HANDLE_STMT, statement, 0, SQL_DIAG_NUMBER, &count, 0, nullptr));
            for (SQLSMALLINT number = 1; number <= count; ++number)
            {
                SQLCHAR state[6] = {};
                SQLINTEGER native = 0;
                SQLCHAR text[512] = {};
                SQLSMALLINT length = 0;
                EXPECT_EQ(SQL_SUCCESS, SQLGetDiagRec(SQL_HANDLE_STMT, statement, number, state, &native, text, sizeof(text), &length));
                SQLLEN rowNumber = 0;
                SQLINTEGER columnNumber = 0;
                EXPECT_EQ(SQL_SUCCESS, SQLGetDiagField(SQL_HANDLE_STMT, statement, number, SQL_DIAG_ROW_NUMBER, &rowNumber, 0, nullptr));
                EXPECT_EQ(SQL_SUCCESS,
                          SQLGetDiagField(SQL_HANDLE_STMT, statement, number, SQL_DIAG_COLUMN_NUMBER, &columnNumber, 0, nullptr));
                const std::string stateText = reinterpret_cast<const char*>(state);
                // An ODBC 2 application sees the cut as the general warning 01000.
                reading.m_cut += (((SQL_OV_ODBC3 == in_version) ? "01S07" : "01000") == stateText) ? 1 : 0;
                reading.m_outOfRange += ("22003" == stateText) ? 1 : 0;
                reading.m_lines.push_back("  " + stateText + " " + std::to_string(native) + " row " + std::to_string(rowNumber) +
                                          " column " + std::to_string(columnNumber) + " " + reinterpret_cast<const char*>(text));
            }
            // Past the last record there is none.
            SQLCHAR state[6] = {};
            EXPECT_EQ(SQL_NO_DATA, SQLGetDiagRec(SQL_HANDLE_STMT, statement, static_cast<SQLSMALLINT>(count + 1), state, nullptr,
                                                 nullptr, 0, nullptr));
        }
        EXPECT_EQ(SQL_SUCCESS, SQLFreeHandle(SQL_HANDLE_STMT, statement));
        return reading;
    }

    TEST(QuarventisBulkWarningsTest, CutDecimalsWarnCellByCellTheSameOnTheBlockAndRowRoads)
    {
        const ServiceServerProcess server(QuarventisConfiguration().Folder(), "3.5.0", 0xA509, DecimalScenarios());
        for (const WarningCase& entry : WarningCases())
        {
            for (const SQLINTEGER version : {SQL_OV_ODBC3, SQL_OV_ODBC2})
            {
                SCOPED_TRACE(std::string(entry.m_table) + ", ODBC " + ((SQL_OV_ODBC3 == version) ? "3" : "2"));
                const Reading block = ReadResult(server, entry, "1", version);
                const Reading rows = ReadResult(server, entry, "0", version);
                EXPECT_EQ(rows.m_lines, block.m_lines);
                EXPECT_EQ(entry.m_cut, block.m_cut);
                EXPECT_EQ(entry.m_outOfRange, block.m_outOfRange);
                EXPECT_EQ(entry.m_cut, rows.m_cut);
                EXPECT_EQ(entry.m_outOfRange, rows.m_outOfRange);
            }
        }
    }
}
#endif
