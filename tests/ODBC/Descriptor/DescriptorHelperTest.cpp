#include <sql.h>
#include <sqlext.h>

#include <gtest/gtest.h>

#include "ODBC/Descriptor/DescriptorHelper.h"
#include "ODBC/ODBCDiagnostics/ODBCInternalException.h"
#include "Support/ErrorException.h"

namespace
{
    using Kelvo::ODBC::DescriptorHelper;

    struct ConciseTypeCase
    {
        SQLSMALLINT m_concise;
        SQLSMALLINT m_verbose;
        SQLSMALLINT m_subcode;
    };

    TEST(DescriptorHelperTest, VerboseTypeAndSubcodeFollowTheConciseType)
    {
        const ConciseTypeCase cases[] = {
            {SQL_TYPE_TIMESTAMP, SQL_DATETIME, 3}, {SQL_TYPE_DATE, SQL_DATETIME, 1},
            {SQL_TIME, SQL_DATETIME, 2},           {SQL_INTEGER, SQL_INTEGER, 0},
            {SQL_INTERVAL_YEAR, SQL_INTERVAL, 1},  {SQL_INTERVAL_MINUTE_TO_SECOND, SQL_INTERVAL, 13},
            {SQL_C_DEFAULT, SQL_C_DEFAULT, 0},     {SQL_WVARCHAR, SQL_WVARCHAR, 0}};
        for (const ConciseTypeCase& c : cases)
        {
            EXPECT_EQ(c.m_verbose, DescriptorHelper::GetVerboseType(c.m_concise)) << c.m_concise;
            EXPECT_EQ(c.m_subcode, DescriptorHelper::GetDatetimeIntervalCode(c.m_concise)) << c.m_concise;
        }
    }

    TEST(DescriptorHelperTest, SubcodesMakeConciseTypesAndRefuseOthersWithHY021)
    {
        EXPECT_EQ(SQL_TYPE_TIME, DescriptorHelper::GetConciseTypeFromDatetimeSubcode(2));
        EXPECT_EQ(SQL_INTERVAL_MINUTE_TO_SECOND, DescriptorHelper::GetConciseTypeFromIntervalSubcode(13));
        for (const SQLSMALLINT subcode : {0, 4, 7})
        {
            try
            {
                DescriptorHelper::GetConciseTypeFromDatetimeSubcode(subcode);
                ADD_FAILURE() << subcode;
            }
            catch (const Kelvo::Support::ErrorException& e)
            {
                EXPECT_EQ(Kelvo::Support::DIAG_INCONSISTENT_DSCPTR_INFO, e.GetDiagState());
                EXPECT_EQ("InvalidDatetimeSubcodeIdent", e.GetMessageKeyOrText().GetAsUTF8());
            }
        }
        for (const SQLSMALLINT subcode : {0, 14})
        {
            try
            {
                DescriptorHelper::GetConciseTypeFromIntervalSubcode(subcode);
                ADD_FAILURE() << subcode;
            }
            catch (const Kelvo::Support::ErrorException& e)
            {
                EXPECT_EQ(Kelvo::Support::DIAG_INCONSISTENT_DSCPTR_INFO, e.GetDiagState());
                EXPECT_EQ("InvalidIntevalSubcodeIdent", e.GetMessageKeyOrText().GetAsUTF8());
            }
        }
    }

    struct AdaptCase
    {
        SQLSMALLINT m_concise;
        std::int32_t m_version;
        SQLSMALLINT m_expected;
    };

    TEST(DescriptorHelperTest, DateTimeCodesFollowTheApplicationsOdbcVersion)
    {
        const AdaptCase cases[] = {
            {SQL_TYPE_DATE, SQL_OV_ODBC2, SQL_DATE},        {SQL_TYPE_TIME, SQL_OV_ODBC2, SQL_TIME},
            {SQL_TYPE_TIMESTAMP, SQL_OV_ODBC2, SQL_TIMESTAMP}, {SQL_DATE, SQL_OV_ODBC3, SQL_TYPE_DATE},
            {SQL_TIME, SQL_OV_ODBC3_80, SQL_TYPE_TIME},      {SQL_TIMESTAMP, SQL_OV_ODBC3, SQL_TYPE_TIMESTAMP},
            {SQL_TYPE_TIMESTAMP, SQL_OV_ODBC3_80, SQL_TYPE_TIMESTAMP}, {SQL_INTEGER, SQL_OV_ODBC2, SQL_INTEGER}};
        for (const AdaptCase& c : cases)
        {
            EXPECT_EQ(c.m_expected, DescriptorHelper::AdaptConciseTypeWithOdbcVersion(c.m_concise, c.m_version))
                << c.m_concise << " at " << c.m_version;
        }
        EXPECT_THROW(DescriptorHelper::AdaptConciseTypeWithOdbcVersion(SQL_DATE, 4), Kelvo::ODBC::ODBCInternalException);
    }

    TEST(DescriptorHelperTest, FieldKindsAndTextFields)
    {
        EXPECT_EQ(Kelvo::ODBC::DESC_FIELD_ULEN, DescriptorHelper::MapToDescFieldType(SQL_DESC_ARRAY_SIZE));
        EXPECT_EQ(Kelvo::ODBC::DESC_FIELD_LEN, DescriptorHelper::MapToDescFieldType(SQL_DESC_OCTET_LENGTH));
        EXPECT_EQ(Kelvo::ODBC::DESC_FIELD_INT16, DescriptorHelper::MapToDescFieldType(SQL_DESC_ROWVER));
        EXPECT_EQ(Kelvo::ODBC::DESC_FIELD_UINT32, DescriptorHelper::MapToDescFieldType(9999));
        EXPECT_EQ(Kelvo::ODBC::DESC_FIELD_UINT32, DescriptorHelper::MapToDescFieldType(1015));
        EXPECT_TRUE(DescriptorHelper::IsStringField(SQL_DESC_NAME));
        EXPECT_TRUE(DescriptorHelper::IsStringField(SQL_DESC_LOCAL_TYPE_NAME));
        EXPECT_FALSE(DescriptorHelper::IsStringField(SQL_DESC_DATA_PTR));
        EXPECT_FALSE(DescriptorHelper::IsStringField(1015));
        EXPECT_STREQ("SQL_DESC_DATA_SOURCE_TYPE", DescriptorHelper::GetFieldName(16385));
        EXPECT_STREQ("SQL_COLUMN_LENGTH", DescriptorHelper::GetFieldName(SQL_COLUMN_LENGTH));
        EXPECT_EQ(nullptr, DescriptorHelper::GetFieldName(16386));
        EXPECT_EQ(nullptr, DescriptorHelper::GetFieldName(9999));
    }
}
