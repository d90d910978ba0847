/*
 * Checks how a statement's attributes are read, refused, replaced and stored, by calling the ODBC
 * entry points on the fixture's statement and comparing the answers with the statement object
 * behind the handle. Tables of cases drive the broad checks; the later tests follow one value
 * through several calls, where the order of the calls matters. Array sizes and the parameter bind
 * offset can be reached both as statement attributes and as descriptor header fields, so a value
 * written on one side must be readable on the other. Settings made on the connection are followed
 * into its statements.
 */
#include <cstring>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "DSI/DSIStmtProperties.h"
#include "DSI/IStatement.h"
#include "ODBC/Descriptor/AppDescriptor.h"
#include "ODBC/Descriptor/ImplParamDescriptor.h"
#include "ODBC/Statement/StatementAttributes.h"
#include "ODBC/Statement/StatementTestSupport.h"
#include "Support/AttributeData.h"

namespace KelvoTest
{
    namespace
    {
        using ::testing::ElementsAre;
        using ::testing::IsEmpty;

        class StatementAttributesTest : public StatementFixture
        {
        };

        struct AttributeDefaultCase
        {
            SQLINTEGER m_attribute;
            SQLULEN m_expected;
        };

        TEST_F(StatementAttributesTest, NewStatementReadsTheDefaults)
        {
            // These cases only read, so their order does not matter. SQL_ROWSET_SIZE and
            // SQL_ATTR_ROW_ARRAY_SIZE are separate attributes that both start at 1, so both have
            // an entry.
            const AttributeDefaultCase cases[] = {
                {SQL_ATTR_CONCURRENCY, SQL_CONCUR_READ_ONLY}, {SQL_ROWSET_SIZE, 1},
                {SQL_ATTR_CURSOR_TYPE, SQL_CURSOR_FORWARD_ONLY}, {SQL_ATTR_USE_BOOKMARKS, SQL_UB_OFF},
                {SQL_ATTR_CURSOR_SCROLLABLE, SQL_NONSCROLLABLE}, {SQL_ATTR_CURSOR_SENSITIVITY, SQL_UNSPECIFIED},
                {SQL_ATTR_METADATA_ID, SQL_FALSE}, {SQL_ATTR_ASYNC_ENABLE, SQL_ASYNC_ENABLE_OFF},
                {SQL_ATTR_ROW_ARRAY_SIZE, 1}, {SQL_ATTR_PARAMSET_SIZE, 1}, {SQL_ATTR_ROW_BIND_TYPE, SQL_BIND_BY_COLUMN},
                {SQL_ATTR_QUERY_TIMEOUT, 0}, {SQL_ATTR_RETRIEVE_DATA, SQL_RD_ON},
            };
            for (const AttributeDefaultCase& entry : cases)
            {
                EXPECT_EQ(entry.m_expected, GetULen(entry.m_attribute)) << entry.m_attribute;
            }
        }

        struct AttributeSetCase
        {
            SQLINTEGER m_attribute;
            SQLULEN m_value;
            SQLRETURN m_result;
            const char* m_state; // "" for none
        };

        TEST_F(StatementAttributesTest, RefusedAndChangedValues)
        {
            // The cases run on one statement, so a value stored by one entry is still there for
            // the later ones. The two cursor sensitivity entries show it: 0 is refused first, then
            // 1 is stored, and the check after the loop reads 1.
            const AttributeSetCase cases[] = {
                // Another cursor type is answered with a warning and not stored.
                {SQL_ATTR_CURSOR_TYPE, SQL_CURSOR_STATIC, SQL_SUCCESS_WITH_INFO, "01S02"},
                {SQL_ATTR_CONCURRENCY, SQL_CONCUR_LOCK, SQL_ERROR, "HY024"},
                // Reads 0 on a new statement, yet only 1 can be set.
                {SQL_ATTR_CURSOR_SENSITIVITY, SQL_UNSPECIFIED, SQL_ERROR, "HY024"},
                {SQL_ATTR_CURSOR_SENSITIVITY, SQL_INSENSITIVE, SQL_SUCCESS, ""},
                {SQL_ATTR_USE_BOOKMARKS, SQL_UB_VARIABLE, SQL_ERROR, "HY024"},
                {SQL_ATTR_METADATA_ID, 2, SQL_ERROR, "HY024"},
                {SQL_ATTR_METADATA_ID, SQL_TRUE, SQL_SUCCESS, ""},
                {SQL_ATTR_NOSCAN, 2, SQL_ERROR, "HY024"},
                {SQL_ATTR_ROW_NUMBER, 3, SQL_ERROR, "HY092"},
                {SQL_ATTR_KEYSET_SIZE, 3, SQL_ERROR, "HY092"},
                {SQL_ATTR_IMP_PARAM_DESC, 0, SQL_ERROR, "HY017"},
                {SQL_ATTR_IMP_ROW_DESC, 0, SQL_ERROR, "HY017"},
                {SQL_ATTR_ASYNC_ENABLE, SQL_ASYNC_ENABLE_OFF, SQL_SUCCESS, ""},
            };
            for (const AttributeSetCase& entry : cases)
            {
                // The states compared below must belong to this call alone: an entry that expects
                // one state, or none, fails if a record from an earlier entry is still on the
                // handle.
                EXPECT_EQ(entry.m_result, SetULen(entry.m_attribute, entry.m_value)) << entry.m_attribute;
                if ('\0' == entry.m_state[0])
                {
                    EXPECT_THAT(StatementStates(), IsEmpty()) << entry.m_attribute;
                }
                else
                {
                    EXPECT_THAT(StatementStates(), ElementsAre(entry.m_state)) << entry.m_attribute;
                }
            }
            // Read back after the loop, to show that a refused or replaced value was not stored on
            // the way. The cursor type was set to static and answered with 01S02, yet it must
            // still read as forward only.
            EXPECT_EQ(static_cast<SQLULEN>(SQL_CURSOR_FORWARD_ONLY), GetULen(SQL_ATTR_CURSOR_TYPE));
            EXPECT_EQ(static_cast<SQLULEN>(SQL_CONCUR_READ_ONLY), GetULen(SQL_ATTR_CONCURRENCY));
            EXPECT_EQ(static_cast<SQLULEN>(SQL_INSENSITIVE), GetULen(SQL_ATTR_CURSOR_SENSITIVITY));
            EXPECT_TRUE(m_statement->IsMetadataId());
        }

        TEST_F(StatementAttributesTest, ArraySizesAreWholeEightByteValues)
        {
            static_assert(8 == sizeof(SQLULEN));
            // 2^33 + 7 is 8589934599. Cut to 32 bits it would be 7, so a path that stores or
            // copies only four bytes cannot pass.
            const SQLULEN large = (SQLULEN{1} << 33) + 7;
            for (const SQLINTEGER attribute : {SQL_ATTR_ROW_ARRAY_SIZE, SQL_ATTR_PARAMSET_SIZE})
            {
                ASSERT_EQ(SQL_SUCCESS, SetULen(attribute, large));
                unsigned char buffer[12];
                // The fill makes short and long writes visible. A four-byte write would leave 0xAB
                // in half of the value, and a write past eight bytes would change buffer[8], the
                // first of the four guard bytes.
                std::memset(buffer, 0xAB, sizeof(buffer));
                SQLINTEGER length = -1;
                ASSERT_EQ(SQL_SUCCESS, SQLGetStmtAttrW(m_stmt, attribute, buffer, sizeof(buffer), &length));
                SQLULEN value = 0;
                std::memcpy(&value, buffer, sizeof(value));
                EXPECT_EQ(large, value);
                EXPECT_EQ(8, length);
                EXPECT_EQ(0xAB, buffer[8]);
            }
            // The values live in the descriptor headers.
            EXPECT_EQ(large, m_statement->GetCurrentARD().GetHeader().GetArraySize());
            EXPECT_EQ(large, m_statement->GetCurrentAPD().GetHeader().GetArraySize());
        }

        TEST_F(StatementAttributesTest, DescriptorHandlesAreWrittenWhole)
        {
            struct HandleCase
            {
                SQLINTEGER m_attribute;
                Kelvo::ODBC::Descriptor* m_descriptor;
            };
            // The application descriptors are taken as the current ones because an application can
            // swap them. The implementation descriptors are the implicit ones, since setting those
            // is refused with HY017.
            const HandleCase cases[] = {
                {SQL_ATTR_APP_ROW_DESC, &m_statement->GetCurrentARD()},
                {SQL_ATTR_APP_PARAM_DESC, &m_statement->GetCurrentAPD()},
                {SQL_ATTR_IMP_ROW_DESC, &m_statement->GetImplicitIRD()},
                {SQL_ATTR_IMP_PARAM_DESC, &m_statement->GetImplicitIPD()},
            };
            for (const HandleCase& entry : cases)
            {
                // A driver manager reads into an 8-byte variable it does not clear.
                unsigned char buffer[8];
                std::memset(buffer, 0xCD, sizeof(buffer));
                SQLINTEGER length = -1;
                ASSERT_EQ(SQL_SUCCESS, SQLGetStmtAttr(m_stmt, entry.m_attribute, buffer, SQL_IS_POINTER, &length));
                SQLHANDLE handle = nullptr;
                std::memcpy(&handle, buffer, sizeof(handle));
                EXPECT_EQ(entry.m_descriptor->GetHandle(), handle) << entry.m_attribute;
                // SQL_IS_POINTER is a negative marker for the kind of value, not a size, so the
                // returned length has to come from the handle itself: 8 bytes on a 64-bit
                // platform.
                EXPECT_EQ(static_cast<SQLINTEGER>(sizeof(SQLHANDLE)), length);
            }
        }

        TEST_F(StatementAttributesTest, TheParameterDescriptorHandleReachesTheStatementsDescriptor)
        {
            SQLHANDLE apd = nullptr;
            ASSERT_EQ(SQL_SUCCESS, SQLGetStmtAttr(m_stmt, SQL_ATTR_APP_PARAM_DESC, &apd, SQL_IS_POINTER, nullptr));
            // An integer field travels in the pointer argument itself: the pointer's value is 9
            // and nothing is read through it. The bind offset below is the opposite case, where
            // the address of a variable is what gets stored.
            ASSERT_EQ(SQL_SUCCESS, SQLSetDescField(apd, 0, SQL_DESC_ARRAY_SIZE, reinterpret_cast<SQLPOINTER>(9), 0));
            EXPECT_EQ(9u, GetULen(SQL_ATTR_PARAMSET_SIZE));

            SQLLEN offset = 0;
            ASSERT_EQ(SQL_SUCCESS, SQLSetStmtAttrW(m_stmt, SQL_ATTR_PARAM_BIND_OFFSET_PTR, &offset, SQL_IS_POINTER));
            SQLPOINTER read = nullptr;
            ASSERT_EQ(SQL_SUCCESS, SQLGetDescField(apd, 0, SQL_DESC_BIND_OFFSET_PTR, &read, SQL_IS_POINTER, nullptr));
            EXPECT_EQ(static_cast<SQLPOINTER>(&offset), read);
            SQLULEN size = 0;
            ASSERT_EQ(SQL_SUCCESS, SQLGetDescFieldW(apd, 0, SQL_DESC_ARRAY_SIZE, &size, 0, nullptr));
            EXPECT_EQ(9u, size);
        }

        TEST_F(StatementAttributesTest, ExplicitDescriptorsReplaceTheImplicitOnesUntilFreed)
        {
            SQLHANDLE explicitDescriptor = nullptr;
            // An explicit descriptor belongs to the connection, not to a statement, so it is
            // allocated on m_handle. The one descriptor then serves as both the row and the
            // parameter descriptor.
            ASSERT_EQ(SQL_SUCCESS, SQLAllocHandle(SQL_HANDLE_DESC, m_handle, &explicitDescriptor));
            ASSERT_EQ(SQL_SUCCESS, SQLSetStmtAttrW(m_stmt, SQL_ATTR_APP_ROW_DESC, explicitDescriptor, SQL_IS_POINTER));
            ASSERT_EQ(SQL_SUCCESS, SQLSetStmtAttrW(m_stmt, SQL_ATTR_APP_PARAM_DESC, explicitDescriptor, SQL_IS_POINTER));
            SQLHANDLE read = nullptr;
            ASSERT_EQ(SQL_SUCCESS, SQLGetStmtAttrW(m_stmt, SQL_ATTR_APP_ROW_DESC, &read, SQL_IS_POINTER, nullptr));
            EXPECT_EQ(explicitDescriptor, read);
            // The row array size now lives in the explicit descriptor.
            ASSERT_EQ(SQL_SUCCESS, SetULen(SQL_ATTR_ROW_ARRAY_SIZE, 4));
            SQLULEN size = 0;
            ASSERT_EQ(SQL_SUCCESS, SQLGetDescFieldW(explicitDescriptor, 0, SQL_DESC_ARRAY_SIZE, &size, 0, nullptr));
            EXPECT_EQ(4u, size);

            // Freeing a descriptor that the statement still uses must put the implicit ones back
            // in both places. The row array size then reads 1 again, because the 4 went into the
            // explicit descriptor and the implicit one kept its default.
            ASSERT_EQ(SQL_SUCCESS, SQLFreeHandle(SQL_HANDLE_DESC, explicitDescriptor));
            EXPECT_EQ(&m_statement->GetImplicitARD(), &m_statement->GetCurrentARD());
            EXPECT_EQ(&m_statement->GetImplicitAPD(), &m_statement->GetCurrentAPD());
            EXPECT_EQ(1u, GetULen(SQL_ATTR_ROW_ARRAY_SIZE));
        }

        TEST_F(StatementAttributesTest, ImplicitDescriptorsAreAcceptedOnlyOnTheirOwnStatement)
        {
            const SQLHANDLE other = AllocateStatementHandle();
            SQLHANDLE otherArd = nullptr;
            ASSERT_EQ(SQL_SUCCESS, SQLGetStmtAttrW(other, SQL_ATTR_APP_ROW_DESC, &otherArd, SQL_IS_POINTER, nullptr));
            EXPECT_EQ(SQL_ERROR, SQLSetStmtAttrW(m_stmt, SQL_ATTR_APP_ROW_DESC, otherArd, SQL_IS_POINTER));
            EXPECT_THAT(StatementStates(), ElementsAre("HY017"));

            SQLHANDLE ownArd = nullptr;
            ASSERT_EQ(SQL_SUCCESS, SQLGetStmtAttrW(m_stmt, SQL_ATTR_APP_ROW_DESC, &ownArd, SQL_IS_POINTER, nullptr));
            EXPECT_EQ(SQL_SUCCESS, SQLSetStmtAttrW(m_stmt, SQL_ATTR_APP_ROW_DESC, ownArd, SQL_IS_POINTER));
            EXPECT_EQ(SQL_SUCCESS, SQLSetStmtAttrW(m_stmt, SQL_ATTR_APP_ROW_DESC, SQL_NULL_HDESC, SQL_IS_POINTER));
            EXPECT_EQ(&m_statement->GetImplicitARD(), &m_statement->GetCurrentARD());

            // A descriptor of another connection.
            const SQLHANDLE secondConnection = AllocateConnection();
            ASSERT_EQ(SQL_SUCCESS, DriverConnect(secondConnection, u"HOST=h;UID=u;PWD=secret"));
            SQLHANDLE foreign = nullptr;
            ASSERT_EQ(SQL_SUCCESS, SQLAllocHandle(SQL_HANDLE_DESC, secondConnection, &foreign));
            // This descriptor is explicit, so the reason for refusal differs from the one above:
            // it belongs to another connection, which gives HY024 instead of HY017.
            EXPECT_EQ(SQL_ERROR, SQLSetStmtAttrW(m_stmt, SQL_ATTR_APP_PARAM_DESC, foreign, SQL_IS_POINTER));
            EXPECT_THAT(StatementStates(), ElementsAre("HY024"));
        }

        TEST_F(StatementAttributesTest, ANearestValueIsRevertedWhenTheCursorCloses)
        {
            m_statement->GetDSIStatement().SetProperty(
                Kelvo::DSI::DSI_STMT_QUERY_TIMEOUT_MAX_LIMIT, Kelvo::Support::AttributeData::MakeNewUIntNativeAttributeData(30));
            // With a limit of 30 the steps are: 100 is stored as 30 with a warning, 20 is stored
            // as given, and 200 is stored as 30 again while 20 is remembered. Reverting therefore
            // yields 20, not the 0 the statement started with.
            EXPECT_EQ(SQL_SUCCESS_WITH_INFO, SetULen(SQL_ATTR_QUERY_TIMEOUT, 100));
            EXPECT_THAT(StatementStates(), ElementsAre("01S02"));
            EXPECT_EQ(30u, GetULen(SQL_ATTR_QUERY_TIMEOUT));
            // Replaced twice: the value before the first replacement is not what comes back,
            // the value before the last one is.
            EXPECT_EQ(SQL_SUCCESS, SetULen(SQL_ATTR_QUERY_TIMEOUT, 20));
            EXPECT_EQ(SQL_SUCCESS_WITH_INFO, SetULen(SQL_ATTR_QUERY_TIMEOUT, 200));
            // Called directly, in place of closing a cursor. The first call uses up the saved
            // value, so the second one changes nothing.
            m_statement->GetAttributes().RevertToSavedSettings();
            EXPECT_EQ(20u, GetULen(SQL_ATTR_QUERY_TIMEOUT));
            // Nothing left to put back.
            m_statement->GetAttributes().RevertToSavedSettings();
            EXPECT_EQ(20u, GetULen(SQL_ATTR_QUERY_TIMEOUT));
        }

        TEST_F(StatementAttributesTest, ConnectionValuesReachExistingAndNewStatements)
        {
            // One call on the connection has to update the statement that already exists and also
            // seed those allocated later.
            ASSERT_EQ(SQL_SUCCESS, SQLSetConnectAttrW(m_handle, SQL_ATTR_MAX_ROWS, reinterpret_cast<SQLPOINTER>(5), 0));
            EXPECT_EQ(5u, GetULen(SQL_ATTR_MAX_ROWS));
            const SQLHANDLE later = AllocateStatementHandle();
            EXPECT_EQ(5u, GetULen(SQL_ATTR_MAX_ROWS, later));
            ASSERT_EQ(SQL_SUCCESS, SQLSetConnectAttrW(m_handle, SQL_ATTR_METADATA_ID, reinterpret_cast<SQLPOINTER>(SQL_TRUE), 0));
            const SQLHANDLE third = AllocateStatementHandle();
            EXPECT_EQ(static_cast<SQLULEN>(SQL_TRUE), GetULen(SQL_ATTR_METADATA_ID, third));
        }

        TEST_F(StatementAttributesTest, KeptAttributesHaveDefaultsOthersDoNot)
        {
            using Kelvo::ODBC::StatementAttributes;
            EXPECT_EQ(1u, StatementAttributes::GetNewODBCSpecDefaultValue(SQL_ATTR_CONCURRENCY)->GetUIntNativeValue());
            EXPECT_EQ(0u, StatementAttributes::GetNewODBCSpecDefaultValue(SQL_ATTR_CURSOR_SENSITIVITY)->GetUIntNativeValue());
            // The array size has no default here because it is kept in a descriptor header, not
            // with the statement's own attributes. Asking for it throws, and CaptureFailure turns
            // the exception into the m_thrown flag instead of letting it end the test.
            EXPECT_TRUE(CaptureFailure([]() { StatementAttributes::GetNewODBCSpecDefaultValue(SQL_ATTR_ROW_ARRAY_SIZE); }).m_thrown);
            EXPECT_TRUE(StatementAttributes::IsCursorAttribute(SQL_ATTR_SIMULATE_CURSOR));
            EXPECT_FALSE(StatementAttributes::IsCursorAttribute(SQL_ATTR_MAX_ROWS));
        }
    }
}
