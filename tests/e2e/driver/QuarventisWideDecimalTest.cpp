// Decimals read as SQL_C_WCHAR give the text SQL_C_CHAR gives, values below one included
// (0.5 as ".5", never "0" with 01004): per cell (SQLGetData) and bound (the block road with
// bulk fetch on, the row road with it off), from Arrow decimal128 batches and from columnar
// pages.

#include <cstring>
#include <string>
#include <vector>

#include "driver/QuarventisServiceTest.h"

#ifdef KELVO_SERVICE_TEST_SERVER_PROGRAM
namespace
{
    using namespace KelvoE2ETest;

    // Sizes both the bound arrays and the row array attribute, which must agree or a fetch would
    // write past the arrays. The seven halves arrive as rowsets of 3, 3 and 1.
    constexpr SQLULEN ROWSET = 3;

    /// The same values as DECIMAL(2,1) in Arrow batches and in columnar pages, and 0.25 as
    /// DECIMAL(3,2).
    std::string WideDecimalScenarios()
    {
        // Shared by two scenarios, so both formats carry identical values. With four rows to a
        // batch, the second rowset (rows 4 to 6) crosses from the first Arrow batch into the
        // second.
        const std::string halves = "\"columns\": [{\"name\": \"d\", \"type\": \"DECIMAL\", \"precision\": 2, \"scale\": 1}],"
                                   " \"rows\": [[\"0.5\"], [\"-0.5\"], [\"0.1\"], [\"0.3\"], [\"1.5\"], [\"0.0\"], [null]]";
        return "[{\"pattern\": \"select d from arrow_halves\", " + halves + ", \"format\": \"arrow\", \"rowsPerBatch\": 4},"
               " {\"pattern\": \"select d from column_halves\", " + halves + "},"
               " {\"pattern\": \"select d from quarters\", \"columns\": [{\"name\": \"d\", \"type\": \"DECIMAL\", \"precision\": 3,"
               " \"scale\": 2}], \"rows\": [[\"0.25\"], [\"-0.25\"]], \"format\": \"arrow\"}]";
    }

    /// Each cell of the result as text read with the C type: per cell, or bound in rowsets of
    /// three; NULL as "NULL", and "01004" after a cell that warned of a cut.
    std::vector<std::string> ReadAsText(const ServiceServerProcess& in_server, const std::string& in_keys, const std::string& in_query,
                                        SQLSMALLINT in_cType, bool in_isBound)
    {
        std::vector<std::string> cells;
        Handles handles(SQL_OV_ODBC3);
        const SQLRETURN connected = handles.DriverConnect(in_server.ConnectionKeys(in_keys));
        EXPECT_TRUE(SQL_SUCCEEDED(connected)) << DescribeDiagnostics(SQL_HANDLE_DBC, handles.Connection());
        if (!SQL_SUCCEEDED(connected))
        {
            // The empty list equals no expected list, so the comparison in the test fails as well.
            return cells;
        }
        SQLHSTMT statement = SQL_NULL_HSTMT;
        EXPECT_EQ(SQL_SUCCESS, SQLAllocHandle(SQL_HANDLE_STMT, handles.Connection(), &statement));
        const bool isWide = SQL_C_WCHAR == in_cType;
        const std::size_t unit = isWide ? sizeof(SQLWCHAR) : 1;
        const auto text = [&](const unsigned char* in_bytes, SQLLEN in_indicator) {
            if (SQL_NULL_DATA == in_indicator)
            {
                return std::string("NULL");
            }
            std::string narrow;
            // A wide character ends the text only when both its bytes are zero: "5" is 35 00 in
            // little-endian order, and its zero byte alone must not stop the scan. Keeping the
            // first byte is enough for digits, sign and point. The limit of 32 two-byte units
            // matches the 64-byte cell.
            for (std::size_t i = 0; (i < 32) && (0 != (isWide ? in_bytes[i * unit] | in_bytes[i * unit + 1] : in_bytes[i])); ++i)
            {
                narrow += static_cast<char>(in_bytes[i * unit]);
            }
            return narrow;
        };
        if (in_isBound)
        {
            // The attribute takes an integer, passed in the pointer argument by value.
            EXPECT_EQ(SQL_SUCCESS, SQLSetStmtAttr(statement, SQL_ATTR_ROW_ARRAY_SIZE, reinterpret_cast<SQLPOINTER>(ROWSET), 0));
        }
        EXPECT_TRUE(SQL_SUCCEEDED(SQLExecDirect(statement, reinterpret_cast<SQLCHAR*>(const_cast<char*>(in_query.c_str())), SQL_NTS)))
            << DescribeDiagnostics(SQL_HANDLE_STMT, statement);
        constexpr SQLLEN CELL = 64;
        unsigned char buffer[ROWSET][CELL];
        SQLLEN indicators[ROWSET];
        if (in_isBound)
        {
            EXPECT_EQ(SQL_SUCCESS, SQLBindCol(statement, 1, in_cType, buffer, CELL, indicators));
        }
        // Ten is a bound against a result that never ends. The longest read, seven halves per
        // cell, needs eight fetches with the one that returns SQL_NO_DATA.
        for (int fetch = 0; fetch < 10; ++fetch)
        {
            // Text left from the previous fetch must not pass for a value of this one.
            std::memset(buffer, 0xA5, sizeof(buffer));
            // Stays 1 when reading per cell; when bound, the driver overwrites it with the number
            // of rows in the rowset.
            SQLULEN fetched = 1;
            if (in_isBound)
            {
                // Set again in each round because fetched is local to the loop body.
                EXPECT_EQ(SQL_SUCCESS, SQLSetStmtAttr(statement, SQL_ATTR_ROWS_FETCHED_PTR, &fetched, 0));
            }
            const SQLRETURN rc = SQLFetchScroll(statement, SQL_FETCH_NEXT, 0);
            if (SQL_NO_DATA == rc)
            {
                break;
            }
            EXPECT_TRUE(SQL_SUCCEEDED(rc)) << DescribeDiagnostics(SQL_HANDLE_STMT, statement);
            // When bound, the warning belongs to the whole fetch, so it marks each row of the
            // rowset; per cell, the result of SQLGetData replaces it.
            bool isCut = SQL_SUCCESS_WITH_INFO == rc;
            if (!in_isBound)
            {
                const SQLRETURN got = SQLGetData(statement, 1, in_cType, buffer[0], CELL, indicators);
                EXPECT_TRUE(SQL_SUCCEEDED(got)) << DescribeDiagnostics(SQL_HANDLE_STMT, statement);
                isCut = SQL_SUCCESS_WITH_INFO == got;
            }
            for (SQLULEN row = 0; row < fetched; ++row)
            {
                // A cut value reads like "0 01004", which can't equal any expected text.
                cells.push_back(text(buffer[row], indicators[row]) + (isCut ? " 01004" : ""));
            }
        }
        SQLFreeHandle(SQL_HANDLE_STMT, statement);
        return cells;
    }

    TEST(QuarventisWideDecimalTest, DecimalsBelowOneReadAsWideTextAsTheyDoAsNarrowText)
    {
        const ServiceServerProcess server(QuarventisConfiguration().Folder(), "3.5.0", 0xA509, WideDecimalScenarios());
        // Zero reads "0" (the zero-truncating default), as narrow text.
        const std::vector<std::string> halves{".5", "-.5", ".1", ".3", "1.5", "0", "NULL"};
        const std::vector<std::string> quarters{".25", "-.25"};
        struct Case
        {
            const char* m_query;
            // A reference, valid because halves and quarters outlive the loop.
            const std::vector<std::string>& m_expected;
        };
        for (const Case& c : {Case{"select d from arrow_halves", halves}, Case{"select d from column_halves", halves},
                              Case{"select d from quarters", quarters}})
        {
            for (const char* keys : {";EnableBulkFetch=1", ";EnableBulkFetch=0"})
            {
                for (const bool isBound : {true, false})
                {
                    SCOPED_TRACE(std::string(c.m_query) + keys + (isBound ? ", bound" : ", per cell"));
                    const std::vector<std::string> narrow = ReadAsText(server, keys, c.m_query, SQL_C_CHAR, isBound);
                    // Each read opens its own connection with these keys, so the wide and the
                    // narrow read share no state but the server.
                    EXPECT_EQ(narrow, ReadAsText(server, keys, c.m_query, SQL_C_WCHAR, isBound));
                    // Needed besides the comparison above, which would also hold if both reads
                    // gave the same wrong text.
                    EXPECT_EQ(c.m_expected, narrow);
                }
            }
        }
    }
}
#endif
