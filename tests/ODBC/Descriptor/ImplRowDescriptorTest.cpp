/*
 * Builds a result set's columns in a fixture, hands them to an implementation row descriptor and
 * checks what an application can then read, write and copy through the ODBC descriptor calls.
 * Columns go into m_columns through AddColumn, and m_ird sees them once SetResultMetadata has been
 * given their address. Until then its reads fail, so that call comes before any attribute check.
 * Return codes tell whether a call worked, and StateOf gives the SQLSTATE left on the descriptor
 * that was called.
 */
#include <sql.h>
#include <sqlext.h>

#include <memory>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "DSI/DSIColumnMetadata.h"
#include "DSI/DSIResultSetColumn.h"
#include "DSI/DSIResultSetColumns.h"
#include "DescriptorTestSupport.h"
#include "ODBC/Descriptor/AppDescriptor.h"
#include "ODBC/Descriptor/ImplRowDescriptor.h"
#include "Support/TypedDataWrapper/SqlTypeMetadata.h"
#include "Support/TypedDataWrapper/SqlTypeMetadataFactory.h"

namespace
{
    using Kelvo::ODBC::ImplRowDescriptor;
    using KelvoTest::DescValue;
    using ::testing::HasSubstr;

    // Plays the statement behind the descriptor. The fixture passes its address to m_ird at
    // construction, and a test may flip m_on afterwards to change the answer for record 0.
    class BookmarkSwitch : public Kelvo::ODBC::IRowDescriptorStatement
    {
    public:
        bool UsesBookmarks() override
        {
            return m_on;
        }

        bool m_on = false;
    };

    class ImplRowDescriptorTest : public KelvoTest::DescriptorFixture
    {
    protected:
        // A column of the type with the given length (or precision), named when a name is given.
        void AddColumn(SQLSMALLINT in_sqlType, std::int64_t in_length, const std::u16string& in_name)
        {
            std::unique_ptr<Kelvo::Support::SqlTypeMetadata> metadata =
                m_connection->GetSqlTypeMetadataFactory()->CreateNewSqlTypeMetadata(in_sqlType);
            // The length is applied to character and binary types only. For SQL_INTEGER or
            // SQL_TYPE_TIMESTAMP in_length is ignored, which is why the tests pass 0 there.
            if (metadata->IsCharacterOrBinaryType())
            {
                metadata->SetLength(in_length);
            }
            auto columnMetadata = std::make_unique<Kelvo::DSI::DSIColumnMetadata>();
            columnMetadata->m_name = Kelvo::Support::kelvo_wstring(in_name);
            columnMetadata->m_label = Kelvo::Support::kelvo_wstring(in_name);
            // An empty name is what makes a column unnamed: u"" here reads back as SQL_UNNAMED,
            // u"id" as SQL_NAMED.
            columnMetadata->m_unnamed = in_name.empty();
            columnMetadata->m_nullable = SQL_NO_NULLS;
            // Ownership of both metadata objects moves into the column, so everything must be set
            // on them before this line; afterwards the two local pointers are null.
            m_columns.AddColumn(std::make_unique<Kelvo::DSI::DSIResultSetColumn>(std::move(metadata), std::move(columnMetadata)));
        }

        // Declared ahead of m_ird because members are destroyed in reverse order: the columns and
        // the bookmark switch, whose addresses the descriptor is given, outlive it.
        Kelvo::DSI::DSIResultSetColumns m_columns;
        BookmarkSwitch m_bookmarks;
        ImplRowDescriptor m_ird{m_driver.GetMessageSource(), &m_context.m_log, m_statementLock, m_context, &m_bookmarks};
    };

    // Separates three conditions: no metadata given (HY007), null metadata given (SQL_NO_DATA) and
    // real columns given (a count).
    TEST_F(ImplRowDescriptorTest, CountNeedsResultMetadataAndAnEmptyResultHasNoData)
    {
        GetSmallInt(m_ird, 0, SQL_DESC_COUNT, SQL_ERROR);
        EXPECT_EQ("HY007", StateOf(m_ird));
        GetSmallInt(m_ird, 1, SQL_DESC_CONCISE_TYPE, SQL_ERROR);
        EXPECT_EQ("HY007", StateOf(m_ird));
        // Passing null is not the same as never calling: it stands for a statement that yields no
        // result set. The count then gives SQL_NO_DATA and leaves no SQLSTATE behind.
        m_ird.SetResultMetadata(nullptr);
        GetSmallInt(m_ird, 0, SQL_DESC_COUNT, SQL_NO_DATA);
        EXPECT_EQ("", StateOf(m_ird));
        AddColumn(SQL_INTEGER, 0, u"a");
        AddColumn(SQL_VARCHAR, 100, u"b");
        AddColumn(SQL_WVARCHAR, 100, u"");
        m_ird.SetResultMetadata(&m_columns);
        EXPECT_EQ(3, GetSmallInt(m_ird, 0, SQL_DESC_COUNT));
        EXPECT_TRUE(m_ird.HasRecord(3));
        EXPECT_FALSE(m_ird.HasRecord(4));
        // One past the last column is the end of the data, not an error: with three columns,
        // record 4 gives SQL_NO_DATA.
        GetSmallInt(m_ird, 4, SQL_DESC_CONCISE_TYPE, SQL_NO_DATA);
        // Clearing goes back to the first condition, with HY007, and not to the empty result that
        // null metadata gives.
        m_ird.ClearResultMetadata();
        GetSmallInt(m_ird, 0, SQL_DESC_COUNT, SQL_ERROR);
        EXPECT_EQ("HY007", StateOf(m_ird));
    }

    TEST_F(ImplRowDescriptorTest, ColumnAttributesFromTheMetadata)
    {
        AddColumn(SQL_INTEGER, 0, u"id");
        AddColumn(SQL_VARCHAR, 100, u"name");
        AddColumn(SQL_WVARCHAR, 100, u"");
        AddColumn(SQL_TYPE_TIMESTAMP, 0, u"at");
        m_ird.SetResultMetadata(&m_columns);

        EXPECT_EQ(SQL_INTEGER, GetSmallInt(m_ird, 1, SQL_DESC_CONCISE_TYPE));
        EXPECT_EQ(SQL_NO_NULLS, GetSmallInt(m_ird, 1, SQL_DESC_NULLABLE));
        EXPECT_EQ(SQL_NAMED, GetSmallInt(m_ird, 1, SQL_DESC_UNNAMED));
        EXPECT_EQ(SQL_UNNAMED, GetSmallInt(m_ird, 3, SQL_DESC_UNNAMED));

        SQLLEN octetLength = 0;
        SQLINTEGER width = 0;
        // The width comes back as 8 because this field is an SQLLEN, which takes eight bytes on a
        // 64-bit build. A null width pointer is accepted too, as the next calls show.
        ASSERT_EQ(SQL_SUCCESS, m_ird.SQLGetDescFieldW(2, SQL_DESC_OCTET_LENGTH, &octetLength, 0, &width));
        EXPECT_EQ(100, octetLength) << "narrow text in a one-byte application encoding";
        EXPECT_EQ(8, width);
        SQLULEN length = 0;
        ASSERT_EQ(SQL_SUCCESS, m_ird.SQLGetDescFieldW(2, SQL_DESC_LENGTH, &length, 0, nullptr));
        EXPECT_EQ(100u, length);
        // Column 3 has the same 100 characters as column 2, but at two bytes each they make 200
        // octets.
        ASSERT_EQ(SQL_SUCCESS, m_ird.SQLGetDescFieldW(3, SQL_DESC_OCTET_LENGTH, &octetLength, 0, nullptr));
        EXPECT_EQ(200, octetLength) << "wide text in UTF-16";

        SQLWCHAR name[8] = {};
        SQLSMALLINT nameLength = 0;
        SQLSMALLINT type = 0;
        // Both start at -1 because the expected results are 0 (SQL_NO_NULLS is 0 as well); a
        // variable the call left untouched would otherwise pass.
        SQLSMALLINT subType = -1;
        SQLSMALLINT nullable = -1;
        ASSERT_EQ(SQL_SUCCESS, m_ird.SQLGetDescRecW(2, name, 8, &nameLength, &type, &subType, nullptr, nullptr, nullptr, &nullable));
        EXPECT_EQ("name", KelvoTest::Utf8(name));
        // The length counts characters without the terminator, so "name" gives 4 and needs five of
        // the eight places in the buffer.
        EXPECT_EQ(4, nameLength);
        EXPECT_EQ(SQL_VARCHAR, type);
        EXPECT_EQ(0, subType);
        EXPECT_EQ(SQL_NO_NULLS, nullable);

        // The version changes how the same column is reported, without new metadata: column 4
        // reads as SQL_TIMESTAMP under ODBC 2 and as SQL_TYPE_TIMESTAMP again under 3.80.
        m_ird.SetODBCVersion(SQL_OV_ODBC2);
        EXPECT_EQ(SQL_TIMESTAMP, GetSmallInt(m_ird, 4, SQL_DESC_CONCISE_TYPE));
        EXPECT_EQ(SQL_DATETIME, GetSmallInt(m_ird, 4, SQL_DESC_TYPE));
        m_ird.SetODBCVersion(SQL_OV_ODBC3_80);
        EXPECT_EQ(SQL_TYPE_TIMESTAMP, GetSmallInt(m_ird, 4, SQL_DESC_CONCISE_TYPE));
        EXPECT_EQ(SQL_CODE_TIMESTAMP, GetSmallInt(m_ird, 4, SQL_DESC_DATETIME_INTERVAL_CODE));
    }

    TEST_F(ImplRowDescriptorTest, OnlyTheTwoHeaderPointersAreWritable)
    {
        AddColumn(SQL_INTEGER, 0, u"id");
        m_ird.SetResultMetadata(&m_columns);
        // Each row expects HY016, the state for changing an implementation row descriptor,
        // including the 9999 row. The rows differ in whether HY091 is expected besides it.
        const KelvoTest::DescriptorFieldCase cases[] = {
            {SQL_DESC_ALLOC_TYPE, 1, "", "HY016", "CannotModImpRowDesc"},
            {SQL_DESC_COUNT, 1, "", "HY016", "CannotModImpRowDesc"},
            {SQL_DESC_ARRAY_SIZE, 3, "HY091", "HY016", "CannotModImpRowDesc"},
            {SQL_DESC_BIND_TYPE, 3, "HY091", "HY016", "CannotModImpRowDesc"},
            {SQL_DESC_CONCISE_TYPE, SQL_INTEGER, "", "HY016", "CannotModImpRowDesc"},
            {SQL_DESC_DISPLAY_SIZE, 1, "", "HY016", "CannotModImpRowDesc"},
            {SQL_DESC_NAME, 0, "", "HY016", "CannotModImpRowDesc"},
            {SQL_DESC_DATA_PTR, 0, "HY091", "HY016", "CannotModImpRowDesc"},
            {SQL_DESC_PARAMETER_TYPE, 1, "HY091", "HY016", "CannotModImpRowDesc"},
            {9999, 1, "HY091", "HY016", "CannotModImpRowDesc"}};
        for (const KelvoTest::DescriptorFieldCase& c : cases)
        {
            // Adds the field number to a failure message, since all rows share the same checking
            // line.
            SCOPED_TRACE(c.m_field);
            ExpectFieldCase(m_ird, c);
        }
        SQLULEN rows = 0;
        SQLUSMALLINT statuses[2] = {};
        // Both pointers belong to the header, hence record 0. The descriptor keeps the address
        // itself, as reading the first one back shows.
        EXPECT_EQ(SQL_SUCCESS, m_ird.SQLSetDescFieldW(0, SQL_DESC_ROWS_PROCESSED_PTR, &rows, 0));
        EXPECT_EQ(SQL_SUCCESS, m_ird.SQLSetDescFieldW(0, SQL_DESC_ARRAY_STATUS_PTR, statuses, 0));
        EXPECT_EQ(&rows, GetPointer(m_ird, 0, SQL_DESC_ROWS_PROCESSED_PTR));
        // Refused even though SQL_INTEGER is the type column 1 already has.
        EXPECT_EQ(SQL_ERROR, m_ird.SQLSetDescRec(1, SQL_INTEGER, 0, 4, 0, 0, nullptr, nullptr, nullptr));
        EXPECT_EQ("HY016", StateOf(m_ird));
    }

    TEST_F(ImplRowDescriptorTest, RecordZeroAndTheRowDescriptorAsCopyTargetAndSource)
    {
        AddColumn(SQL_INTEGER, 0, u"id");
        AddColumn(SQL_VARCHAR, 10, u"name");
        m_ird.SetResultMetadata(&m_columns);
        GetSmallInt(m_ird, 0, SQL_DESC_CONCISE_TYPE, SQL_ERROR);
        EXPECT_EQ("07009", StateOf(m_ird));
        // Record 0 is the bookmark column. With bookmarks off it is an invalid index (07009);
        // switching them on, with the descriptor already built, changes the state to HY000.
        m_bookmarks.m_on = true;
        GetSmallInt(m_ird, 0, SQL_DESC_CONCISE_TYPE, SQL_ERROR);
        EXPECT_EQ("HY000", StateOf(m_ird));

        std::unique_ptr<Kelvo::ODBC::AppDescriptor> ard = MakeAppDescriptor(true);
        EXPECT_EQ(SQL_ERROR, m_ird.SQLCopyDesc(*ard));
        EXPECT_EQ("HY016", StateOf(m_ird));

        // As a source, the integer column carries over; the text column's SQL type is no C type.
        std::unique_ptr<Kelvo::ODBC::AppDescriptor> target = MakeAppDescriptor(true);
        // The copy fails part way and is not rolled back: record 1 has already arrived when
        // SQL_VARCHAR in record 2 is refused. SQL_INTEGER passes because SQL_C_LONG has the same
        // value. The error is posted on the target, not on the source.
        EXPECT_EQ(SQL_ERROR, target->SQLCopyDesc(m_ird));
        EXPECT_EQ("HY021", StateOf(*target));
        EXPECT_EQ(SQL_C_LONG, GetSmallInt(*target, 1, SQL_DESC_CONCISE_TYPE));
    }
}
