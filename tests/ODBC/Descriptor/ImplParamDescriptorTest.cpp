#include <sql.h>
#include <sqlext.h>

#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "DescriptorTestSupport.h"
#include "ODBC/Descriptor/ImplParamDescriptor.h"

namespace
{
    using Kelvo::ODBC::ImplParamDescriptor;
    using KelvoTest::DescValue;
    using ::testing::HasSubstr;

    class ImplParamDescriptorTest : public KelvoTest::DescriptorFixture
    {
    protected:
        std::unique_ptr<ImplParamDescriptor> m_ipd = MakeImplParamDescriptor();
    };

    TEST_F(ImplParamDescriptorTest, FieldTableOfTheParameterDescriptor)
    {
        static SQLULEN s_target = 0;
        const SQLLEN pointer = reinterpret_cast<SQLLEN>(&s_target);
        const KelvoTest::DescriptorFieldCase cases[] = {
            {SQL_DESC_ALLOC_TYPE, 1, "", "HY091", "ReadOnlyDescField"},
            {SQL_DESC_ARRAY_SIZE, 3, "HY091", "HY091", "InvalidDescFieldIdent"},
            {SQL_DESC_ARRAY_STATUS_PTR, pointer, "", "", ""},
            {SQL_DESC_BIND_OFFSET_PTR, pointer, "HY091", "HY091", "InvalidDescFieldIdent"},
            {SQL_DESC_BIND_TYPE, 0, "HY091", "HY091", "InvalidDescFieldIdent"},
            {SQL_DESC_COUNT, 2, "", "", ""},
            {SQL_DESC_ROWS_PROCESSED_PTR, pointer, "", "", ""},
            {SQL_DESC_CONCISE_TYPE, SQL_INTEGER, "", "", ""},
            {SQL_DESC_CONCISE_TYPE, 12345, "", "HY021", "IllegalDescConciseType"},
            {SQL_DESC_TYPE, SQL_VARCHAR, "", "", ""},
            {SQL_DESC_UNSIGNED, 1, "", "HY091", "ReadOnlyDescField"},
            {SQL_DESC_FIXED_PREC_SCALE, 1, "", "HY091", "ReadOnlyDescField"},
            {SQL_DESC_CASE_SENSITIVE, 1, "", "HY091", "ReadOnlyDescField"},
            {SQL_DESC_NUM_PREC_RADIX, 10, "", "HY091", "ReadOnlyDescField"},
            {SQL_DESC_NULLABLE, 1, "", "HY091", "ReadOnlyDescField"},
            {SQL_DESC_TYPE_NAME, 0, "", "HY091", "ReadOnlyDescField"},
            {SQL_DESC_LOCAL_TYPE_NAME, 0, "", "HY091", "ReadOnlyDescField"},
            {SQL_DESC_PARAMETER_TYPE, SQL_PARAM_OUTPUT, "", "", ""},
            {SQL_DESC_PARAMETER_TYPE, SQL_PARAM_OUTPUT_STREAM, "", "HY105", "InvalidParameterType"},
            {SQL_DESC_PARAMETER_TYPE, SQL_PARAM_INPUT_OUTPUT_STREAM, "", "HY105", "InvalidParameterType"},
            {SQL_DESC_UNNAMED, SQL_UNNAMED, "", "", ""},
            {SQL_DESC_UNNAMED, SQL_NAMED, "", "HY092", "DescUnnamedNotAllowed"},
            {SQL_DESC_DATETIME_INTERVAL_PRECISION, 6, "", "", ""},
            {SQL_DESC_DATETIME_INTERVAL_CODE, 2, "", "", ""},
            {SQL_DESC_LENGTH, 30, "", "", ""},
            {SQL_DESC_PRECISION, 5, "", "", ""},
            {SQL_DESC_SCALE, 0, "", "", ""},
            {SQL_DESC_OCTET_LENGTH, 21, "", "", ""},
            {SQL_DESC_OCTET_LENGTH_PTR, pointer, "HY091", "HY091", "InvalidDescFieldIdent"},
            {SQL_DESC_INDICATOR_PTR, pointer, "HY091", "HY091", "InvalidDescFieldIdent"},
            {SQL_DESC_DATA_PTR, pointer, "HY091", "", ""},
            {16386, 3, "", "HY091", "InvalidDescFieldIdent"},
            {16387, 0, "", "HY091", "InvalidDescFieldIdent"},
            {SQL_DESC_DISPLAY_SIZE, 1, "HY091", "HY091", "InvalidDescFieldIdent"},
            {9999, 1, "HY091", "HY091", "InvalidDescFieldIdent"}};
        for (const KelvoTest::DescriptorFieldCase& c : cases)
        {
            std::unique_ptr<ImplParamDescriptor> descriptor = MakeImplParamDescriptor();
            SCOPED_TRACE(std::to_string(c.m_field) + "=" + std::to_string(c.m_value));
            ASSERT_EQ(SQL_SUCCESS, descriptor->SQLSetDescFieldW(1, SQL_DESC_CONCISE_TYPE, DescValue(SQL_INTEGER), 0));
            ExpectFieldCase(*descriptor, c);
        }
    }

    TEST_F(ImplParamDescriptorTest, FreshDescriptorAndReadsPastItsRecords)
    {
        EXPECT_EQ(0, GetSmallInt(*m_ipd, 0, SQL_DESC_COUNT));
        GetSmallInt(*m_ipd, 1, SQL_DESC_PARAMETER_TYPE, SQL_NO_DATA);
        EXPECT_EQ("", StateOf(*m_ipd));
        GetSmallInt(*m_ipd, 0, SQL_DESC_PARAMETER_TYPE, SQL_ERROR);
        EXPECT_EQ("07009", StateOf(*m_ipd));
        EXPECT_THAT(TextOf(*m_ipd), HasSubstr("BookmarkColumnNotSupported"));

        ASSERT_EQ(SQL_SUCCESS, m_ipd->SQLSetDescFieldW(2, SQL_DESC_CONCISE_TYPE, DescValue(SQL_INTEGER), 0));
        EXPECT_EQ(2, GetSmallInt(*m_ipd, 0, SQL_DESC_COUNT));
        EXPECT_EQ(SQL_PARAM_INPUT, GetSmallInt(*m_ipd, 2, SQL_DESC_PARAMETER_TYPE));
        EXPECT_EQ(SQL_UNNAMED, GetSmallInt(*m_ipd, 2, SQL_DESC_UNNAMED));
        EXPECT_EQ(SQL_NULLABLE, GetSmallInt(*m_ipd, 2, SQL_DESC_NULLABLE));
        EXPECT_EQ(SQL_PARAM_INPUT, GetSmallInt(*m_ipd, 1, SQL_DESC_PARAMETER_TYPE));
        GetSmallInt(*m_ipd, 3, SQL_DESC_PARAMETER_TYPE, SQL_NO_DATA);
        SQLSMALLINT type = 0;
        EXPECT_EQ(SQL_NO_DATA, m_ipd->SQLGetDescRecW(3, nullptr, 0, nullptr, &type, nullptr, nullptr, nullptr, nullptr, nullptr));
    }

    TEST_F(ImplParamDescriptorTest, NamingAParameterClearsUnnamed)
    {
        const std::vector<SQLWCHAR> name = KelvoTest::Wide(u"@p\u00e9");
        ASSERT_EQ(SQL_SUCCESS, m_ipd->SQLSetDescFieldW(1, SQL_DESC_NAME, const_cast<SQLWCHAR*>(name.data()), SQL_NTS));
        EXPECT_EQ(SQL_NAMED, GetSmallInt(*m_ipd, 1, SQL_DESC_UNNAMED));
        SQLWCHAR buffer[8] = {};
        SQLINTEGER bytes = 0;
        ASSERT_EQ(SQL_SUCCESS, m_ipd->SQLGetDescFieldW(1, SQL_DESC_NAME, buffer, sizeof(buffer), &bytes));
        EXPECT_EQ(6, bytes);
        EXPECT_EQ("@p\xC3\xA9", KelvoTest::Utf8(buffer));

        SQLWCHAR shortBuffer[2] = {};
        EXPECT_EQ(SQL_SUCCESS_WITH_INFO, m_ipd->SQLGetDescFieldW(1, SQL_DESC_NAME, shortBuffer, sizeof(shortBuffer), &bytes));
        EXPECT_THAT(TextOf(*m_ipd), HasSubstr("StrRightTruncWarn"));

        SQLSMALLINT nameLength = 0;
        SQLSMALLINT nullable = -1;
        ASSERT_EQ(SQL_SUCCESS, m_ipd->SQLGetDescRecW(1, buffer, 8, &nameLength, nullptr, nullptr, nullptr, nullptr, nullptr, &nullable));
        EXPECT_EQ(3, nameLength);
        EXPECT_EQ(SQL_NULLABLE, nullable);

        ASSERT_EQ(SQL_SUCCESS, m_ipd->SQLSetDescFieldW(1, SQL_DESC_UNNAMED, DescValue(SQL_UNNAMED), 0));
        EXPECT_EQ(SQL_UNNAMED, GetSmallInt(*m_ipd, 1, SQL_DESC_UNNAMED));
        EXPECT_EQ(SQL_ERROR, m_ipd->SQLSetDescFieldW(0, SQL_DESC_UNNAMED, DescValue(SQL_UNNAMED), 0));
        EXPECT_EQ("07009", StateOf(*m_ipd));
    }

    TEST_F(ImplParamDescriptorTest, ConciseTypeReadsFollowTheOdbcVersionAndTheTypeDoesNot)
    {
        ASSERT_EQ(SQL_SUCCESS, m_ipd->SQLSetDescFieldW(1, SQL_DESC_CONCISE_TYPE, DescValue(SQL_TYPE_TIMESTAMP), 0));
        ASSERT_EQ(SQL_SUCCESS, m_ipd->SQLSetDescFieldW(2, SQL_DESC_CONCISE_TYPE, DescValue(SQL_DATE), 0));
        m_ipd->SetODBCVersion(SQL_OV_ODBC2);
        EXPECT_EQ(SQL_TIMESTAMP, GetSmallInt(*m_ipd, 1, SQL_DESC_CONCISE_TYPE));
        EXPECT_EQ(SQL_DATE, GetSmallInt(*m_ipd, 2, SQL_DESC_CONCISE_TYPE));
        EXPECT_EQ(SQL_DATETIME, GetSmallInt(*m_ipd, 1, SQL_DESC_TYPE));
        m_ipd->SetODBCVersion(SQL_OV_ODBC3_80);
        EXPECT_EQ(SQL_TYPE_TIMESTAMP, GetSmallInt(*m_ipd, 1, SQL_DESC_CONCISE_TYPE));
        EXPECT_EQ(SQL_TYPE_DATE, GetSmallInt(*m_ipd, 2, SQL_DESC_CONCISE_TYPE));
        EXPECT_EQ(SQL_DATETIME, GetSmallInt(*m_ipd, 1, SQL_DESC_TYPE));
        EXPECT_EQ(SQL_CODE_TIMESTAMP, GetSmallInt(*m_ipd, 1, SQL_DESC_DATETIME_INTERVAL_CODE));
    }

    TEST_F(ImplParamDescriptorTest, DataPointerChecksConsistencyAndStoresNothing)
    {
        int value = 0;
        ASSERT_EQ(SQL_SUCCESS, m_ipd->SQLSetDescFieldW(1, SQL_DESC_CONCISE_TYPE, DescValue(SQL_TYPE_DATE), 0));
        ASSERT_EQ(SQL_SUCCESS, m_ipd->SQLSetDescFieldW(1, SQL_DESC_DATETIME_INTERVAL_CODE, DescValue(0), 0));
        EXPECT_EQ(SQL_ERROR, m_ipd->SQLSetDescFieldW(1, SQL_DESC_DATA_PTR, &value, 0));
        EXPECT_EQ("HY021", StateOf(*m_ipd));
        ASSERT_EQ(SQL_SUCCESS, m_ipd->SQLSetDescFieldW(1, SQL_DESC_DATETIME_INTERVAL_CODE, DescValue(1), 0));
        EXPECT_EQ(SQL_SUCCESS, m_ipd->SQLSetDescFieldW(1, SQL_DESC_DATA_PTR, &value, 0));
        EXPECT_EQ(SQL_ERROR, m_ipd->SQLGetDescFieldW(1, SQL_DESC_DATA_PTR, &value, 0, nullptr));
        EXPECT_EQ("HY091", StateOf(*m_ipd));
    }

    TEST_F(ImplParamDescriptorTest, SetDescRecAndTheRecordsAnExecutionNeeds)
    {
        ASSERT_EQ(SQL_SUCCESS, m_ipd->SQLSetDescRec(1, SQL_INTERVAL, 3, 0, 0, 0, nullptr, nullptr, nullptr));
        EXPECT_EQ(SQL_INTERVAL_DAY, GetSmallInt(*m_ipd, 1, SQL_DESC_CONCISE_TYPE));
        ASSERT_EQ(SQL_SUCCESS, m_ipd->SQLSetDescRec(3, SQL_VARCHAR, 0, 40, 0, 0, nullptr, nullptr, nullptr));
        SQLSMALLINT type = 0;
        SQLLEN length = 0;
        ASSERT_EQ(SQL_SUCCESS, m_ipd->SQLGetDescRecW(3, nullptr, 0, nullptr, &type, nullptr, &length, nullptr, nullptr, nullptr));
        EXPECT_EQ(SQL_VARCHAR, type);
        EXPECT_EQ(40, length);
        EXPECT_EQ(SQL_ERROR, m_ipd->SQLSetDescRec(0, SQL_VARCHAR, 0, 40, 0, 0, nullptr, nullptr, nullptr));
        EXPECT_EQ("07009", StateOf(*m_ipd));

        EXPECT_THROW(m_ipd->CheckBoundRecords(3), Kelvo::Support::ErrorException);
        EXPECT_NO_THROW(m_ipd->CheckBoundRecords(1));
        m_ipd->ClearRecords();
        EXPECT_EQ(0, GetSmallInt(*m_ipd, 0, SQL_DESC_COUNT));
        EXPECT_FALSE(m_ipd->HasRecord(1));
    }

    TEST_F(ImplParamDescriptorTest, NegativeOctetLengthReadsBackSignExtended)
    {
        ASSERT_EQ(SQL_SUCCESS, m_ipd->SQLSetDescFieldW(1, SQL_DESC_CONCISE_TYPE, DescValue(SQL_VARCHAR), 0));
        ASSERT_EQ(SQL_SUCCESS, m_ipd->SQLSetDescFieldW(1, SQL_DESC_OCTET_LENGTH, DescValue(SQL_NO_TOTAL), 0));
        SQLLEN octetLength = 0x5555555555555555;
        SQLINTEGER width = 0;
        ASSERT_EQ(SQL_SUCCESS, m_ipd->SQLGetDescFieldW(1, SQL_DESC_OCTET_LENGTH, &octetLength, 0, &width));
        EXPECT_EQ(SQL_NO_TOTAL, octetLength);
        EXPECT_EQ(8, width);
    }

    TEST_F(ImplParamDescriptorTest, CopyToAnApplicationDescriptorTakesCountStatusAndCTypes)
    {
        SQLUSMALLINT statuses[3] = {};
        ASSERT_EQ(SQL_SUCCESS, m_ipd->SQLSetDescFieldW(0, SQL_DESC_ARRAY_STATUS_PTR, statuses, 0));
        ASSERT_EQ(SQL_SUCCESS, m_ipd->SQLSetDescFieldW(2, SQL_DESC_CONCISE_TYPE, DescValue(SQL_INTEGER), 0));
        std::unique_ptr<Kelvo::ODBC::AppDescriptor> apd = MakeAppDescriptor(false);
        ASSERT_EQ(SQL_SUCCESS, apd->SQLSetDescFieldW(0, SQL_DESC_ARRAY_SIZE, DescValue(7), 0));
        ASSERT_EQ(SQL_SUCCESS, apd->SQLCopyDesc(*m_ipd)) << TextOf(*apd);
        EXPECT_EQ(2, GetSmallInt(*apd, 0, SQL_DESC_COUNT));
        EXPECT_EQ(statuses, GetPointer(*apd, 0, SQL_DESC_ARRAY_STATUS_PTR));
        EXPECT_EQ(SQL_C_LONG, GetSmallInt(*apd, 2, SQL_DESC_CONCISE_TYPE));
        EXPECT_FALSE(apd->HasRecord(1));
        SQLULEN arraySize = 0;
        ASSERT_EQ(SQL_SUCCESS, apd->SQLGetDescFieldW(0, SQL_DESC_ARRAY_SIZE, &arraySize, 0, nullptr));
        EXPECT_EQ(7u, arraySize);

        ASSERT_EQ(SQL_SUCCESS, m_ipd->SQLSetDescFieldW(1, SQL_DESC_CONCISE_TYPE, DescValue(SQL_VARCHAR), 0));
        EXPECT_EQ(SQL_ERROR, apd->SQLCopyDesc(*m_ipd));
        EXPECT_EQ("HY021", StateOf(*apd));
    }

    TEST_F(ImplParamDescriptorTest, CopyFromAnApplicationDescriptorKeepsParameterDefaults)
    {
        std::unique_ptr<Kelvo::ODBC::AppDescriptor> apd = MakeAppDescriptor(false);
        ASSERT_EQ(SQL_SUCCESS, apd->SQLSetDescFieldW(1, SQL_DESC_CONCISE_TYPE, DescValue(SQL_C_DOUBLE), 0));
        ASSERT_EQ(SQL_SUCCESS, m_ipd->SQLSetDescFieldW(3, SQL_DESC_CONCISE_TYPE, DescValue(SQL_INTEGER), 0));
        ASSERT_EQ(SQL_SUCCESS, m_ipd->SQLCopyDesc(*apd)) << TextOf(*m_ipd);
        EXPECT_EQ(1, GetSmallInt(*m_ipd, 0, SQL_DESC_COUNT));
        EXPECT_EQ(SQL_DOUBLE, GetSmallInt(*m_ipd, 1, SQL_DESC_CONCISE_TYPE));
        EXPECT_EQ(SQL_PARAM_INPUT, GetSmallInt(*m_ipd, 1, SQL_DESC_PARAMETER_TYPE));
        EXPECT_FALSE(m_ipd->HasRecord(3));
    }
}
