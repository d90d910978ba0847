// Decimals through the driver: the service sends them in Arrow batches as decimal128 when the
// driver asks (DecimalAsArrow, on by default) and as text when it does not; an application
// reads the same values either way, bound and through SQLGetData, in the driver's numeric text
// form (no leading zero before the point, none of a zero's fraction digits).

#include <string>
#include <vector>

#include "driver/QuarventisServiceTest.h"

namespace
{
    using namespace KelvoE2ETest;

#ifdef KELVO_SERVICE_TEST_SERVER_PROGRAM
    /// Two decimal columns of the service's own precision and scale, in Arrow batches.
    constexpr const char* DECIMAL_SCENARIOS =
        "[{\"pattern\": \"select d, w from decimals\", \"format\": \"arrow\", \"columns\": ["
        "{\"name\": \"d\", \"type\": \"DECIMAL\", \"precision\": 10, \"scale\": 2}, "
        "{\"name\": \"w\", \"type\": \"DECIMAL\", \"precision\": 38, \"scale\": 18}], \"rows\": ["
        "[\"12345678.91\", \"12345678901234567890.123456789012345678\"], [\"-0.25\", null], "
        "[\"0.00\", \"-0.000000000000000001\"]]}]";

    TEST(QuarventisDecimalTest, DecimalsReadTheSameWhetherTheyTravelAsArrowDecimalsOrAsText)
    {
        E2EConfiguration& config = QuarventisConfiguration();
        const ServiceServerProcess server(config.Folder(), "3.5.0", 0xA509, DECIMAL_SCENARIOS);
        for (const char* decimalAsArrow : {"1", "0"})
        {
            SCOPED_TRACE(std::string("DecimalAsArrow=") + decimalAsArrow);
            KelvoE2ETest::Handles handles;
            ASSERT_TRUE(SQL_SUCCEEDED(handles.DriverConnect(server.ConnectionKeys(std::string(";DecimalAsArrow=") + decimalAsArrow))))
                << KelvoE2ETest::DescribeDiagnostics(SQL_HANDLE_DBC, handles.Connection());
            SQLHSTMT statement = SQL_NULL_HSTMT;
            ASSERT_EQ(SQL_SUCCESS, SQLAllocHandle(SQL_HANDLE_STMT, handles.Connection(), &statement));
            ASSERT_TRUE(SQL_SUCCEEDED(
                SQLExecDirect(statement, reinterpret_cast<SQLCHAR*>(const_cast<char*>("select d, w from decimals")), SQL_NTS)))
                << KelvoE2ETest::DescribeDiagnostics(SQL_HANDLE_STMT, statement);
            // The first column bound, the second read through SQLGetData.
            SQLCHAR bound[64] = {};
            SQLLEN boundIndicator = 0;
            ASSERT_EQ(SQL_SUCCESS, SQLBindCol(statement, 1, SQL_C_CHAR, bound, sizeof(bound), &boundIndicator));
            std::vector<std::string> rows;
            SQLRETURN fetched = SQL_SUCCESS;
            while (SQL_SUCCEEDED(fetched = SQLFetch(statement)))
            {
                SQLCHAR read[64] = {};
                SQLLEN readIndicator = 0;
                ASSERT_EQ(SQL_SUCCESS, SQLGetData(statement, 2, SQL_C_CHAR, read, sizeof(read), &readIndicator))
                    << KelvoE2ETest::DescribeDiagnostics(SQL_HANDLE_STMT, statement);
                rows.push_back(std::string(reinterpret_cast<char*>(bound)) + "|" +
                               ((SQL_NULL_DATA == readIndicator) ? std::string("NULL") : std::string(reinterpret_cast<char*>(read))));
            }
            EXPECT_EQ(SQL_NO_DATA, fetched) << KelvoE2ETest::DescribeDiagnostics(SQL_HANDLE_STMT, statement);
            EXPECT_EQ((std::vector<std::string>{"12345678.91|12345678901234567890.123456789012345678", "-.25|NULL",
                                                "0|-.000000000000000001"}),
                      rows);
            EXPECT_EQ(SQL_SUCCESS, SQLFreeHandle(SQL_HANDLE_STMT, statement));
        }
    }
#endif
}
