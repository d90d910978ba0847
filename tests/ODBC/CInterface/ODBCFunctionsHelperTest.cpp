#include <gtest/gtest.h>

#include "ODBC/Common/ODBCFunctionsHelper.h"

namespace
{
    using Kelvo::ODBC::ODBCFunctionsHelper;

    SQLUSMALLINT Single(SQLUSMALLINT in_function, SQLINTEGER in_version)
    {
        SQLUSMALLINT answer = 77;
        ODBCFunctionsHelper::GetFunction(in_function, &answer, in_version);
        return answer;
    }

    TEST(ODBCFunctionsHelperTest, SingleAnswers)
    {
        struct Case
        {
            SQLUSMALLINT m_function;
            SQLUSMALLINT m_odbc3;
            SQLUSMALLINT m_odbc2;
        };
        for (const Case& testCase : {Case{SQL_API_SQLSETPOS, SQL_FALSE, SQL_FALSE},
                                     Case{SQL_API_SQLBULKOPERATIONS, SQL_FALSE, SQL_FALSE},
                                     Case{SQL_API_SQLERROR, SQL_TRUE, SQL_TRUE},
                                     Case{SQL_API_SQLALLOCCONNECT, SQL_TRUE, SQL_TRUE},
                                     Case{SQL_API_SQLTRANSACT, SQL_TRUE, SQL_TRUE},
                                     Case{1550, SQL_TRUE, SQL_TRUE},
                                     Case{SQL_API_SQLDRIVERS, SQL_TRUE, SQL_TRUE},
                                     Case{SQL_API_SQLCOLUMNS, SQL_TRUE, SQL_TRUE},
                                     Case{SQL_API_SQLALLOCHANDLESTD, SQL_FALSE, SQL_FALSE},
                                     Case{1551, SQL_FALSE, SQL_FALSE}})
        {
            EXPECT_EQ(testCase.m_odbc3, Single(testCase.m_function, SQL_OV_ODBC3)) << testCase.m_function;
            EXPECT_EQ(testCase.m_odbc2, Single(testCase.m_function, SQL_OV_ODBC2)) << testCase.m_function;
        }
    }

    TEST(ODBCFunctionsHelperTest, TheODBC2Array)
    {
        SQLUSMALLINT answers[ODBCFunctionsHelper::ODBC2_ARRAY_SIZE + 1];
        answers[ODBCFunctionsHelper::ODBC2_ARRAY_SIZE] = 0xBEEF;
        ODBCFunctionsHelper::GetFunctionsODBC2(answers);
        EXPECT_EQ(0xBEEF, answers[ODBCFunctionsHelper::ODBC2_ARRAY_SIZE]);
        EXPECT_EQ(SQL_TRUE, answers[SQL_API_SQLALLOCCONNECT]);
        EXPECT_EQ(SQL_TRUE, answers[SQL_API_SQLBINDPARAMETER]);
        EXPECT_EQ(SQL_TRUE, answers[SQL_API_SQLTABLES]);
        EXPECT_EQ(SQL_FALSE, answers[SQL_API_SQLSETPOS]);
        EXPECT_EQ(SQL_FALSE, answers[SQL_API_SQLBULKOPERATIONS]);
    }

    TEST(ODBCFunctionsHelperTest, TheODBC3Bitmap)
    {
        SQLUSMALLINT bitmap[SQL_API_ODBC3_ALL_FUNCTIONS_SIZE];
        ODBCFunctionsHelper::GetFunctionsODBC3(bitmap);
        EXPECT_NE(0, bitmap[96] & (1 << 14));
        EXPECT_NE(0, bitmap[63] & (1 << 14));
        EXPECT_EQ(0, bitmap[1] & (1 << 8));
        EXPECT_TRUE(SQL_FUNC_EXISTS(bitmap, SQL_API_SQLALLOCHANDLE));
        EXPECT_TRUE(SQL_FUNC_EXISTS(bitmap, SQL_API_SQLFETCHSCROLL));
        EXPECT_FALSE(SQL_FUNC_EXISTS(bitmap, SQL_API_SQLSETPOS));
    }
}
