/*
 * Drives application descriptors through the ODBC-style field and record calls and then checks
 * return codes, SQLSTATEs, stored values and change counters. Most tests write fields on a row
 * (ARD) or parameter (APD) descriptor, which creates records and moves the record count, and read
 * them back through the same interface. Others bind buffers and check the addresses computed from
 * the row number, the bind offset and the bind type, on which fetching and sending rows depend.
 * The last ones cover copying, the search for data-at-execution rows and the notice given when an
 * explicit descriptor is freed.
 */
#include <sql.h>
#include <sqlext.h>

#include <cstring>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "DescriptorTestSupport.h"
#include "ODBC/Descriptor/AppDescriptor.h"
#include "ODBC/Descriptor/ExplicitAppDescriptor.h"
#include "ODBC/ODBCDiagnostics/ODBCInternalException.h"

namespace
{
    using Kelvo::ODBC::AppDescriptor;
    using Kelvo::ODBC::AppDescriptorRecord;
    using Kelvo::ODBC::Descriptor;
    using KelvoTest::DescValue;
    using ::testing::HasSubstr;

    // Gives every test a fresh descriptor of each kind, because the two differ in some rules,
    // above all for record 0.
    class AppDescriptorTest : public KelvoTest::DescriptorFixture
    {
    protected:
        std::unique_ptr<AppDescriptor> m_ard = MakeAppDescriptor(true);
        std::unique_ptr<AppDescriptor> m_apd = MakeAppDescriptor(false);
    };

    // Reads and writes one field per case, on both kinds of descriptor.
    TEST_F(AppDescriptorTest, FieldTableOfApplicationDescriptors)
    {
        // Only the address matters. It serves as a real pointer value for the fields that hold
        // pointers.
        static SQLLEN s_target = 0;
        const SQLLEN pointer = reinterpret_cast<SQLLEN>(&s_target);
        // After the field and value come the SQLSTATE of a read, that of a write and the message
        // key, with an empty string meaning success. SQL_DESC_ALLOC_TYPE can therefore be read but
        // not written, while SQL_DESC_NAME fails both ways. SQL_DATETIME and SQL_INTERVAL are
        // refused as a type because no subcode has been set before them.
        const KelvoTest::DescriptorFieldCase cases[] = {
            {SQL_DESC_ALLOC_TYPE, 1, "", "HY091", "ReadOnlyDescField"},
            {SQL_DESC_ARRAY_SIZE, 3, "", "", ""},
            {SQL_DESC_ARRAY_STATUS_PTR, pointer, "", "", ""},
            {SQL_DESC_BIND_OFFSET_PTR, pointer, "", "", ""},
            {SQL_DESC_BIND_TYPE, 64, "", "", ""},
            {SQL_DESC_COUNT, 2, "", "", ""},
            {SQL_DESC_ROWS_PROCESSED_PTR, pointer, "HY091", "HY091", "InvalidDescFieldIdent"},
            {SQL_DESC_CONCISE_TYPE, SQL_C_LONG, "", "", ""},
            {SQL_DESC_CONCISE_TYPE, 12345, "", "HY021", "IllegalDescConciseType"},
            {SQL_DESC_TYPE, SQL_C_CHAR, "", "", ""},
            {SQL_DESC_TYPE, SQL_DATETIME, "", "HY021", "InvalidDatetimeCodeIdent"},
            {SQL_DESC_TYPE, SQL_INTERVAL, "", "HY021", "InvalidIntervalCode"},
            {SQL_DESC_TYPE, 12345, "", "HY021", "IllegalDescType"},
            {SQL_DESC_NUM_PREC_RADIX, 10, "", "HY091", "ReadOnlyDescField"},
            {SQL_DESC_DATETIME_INTERVAL_PRECISION, 6, "", "", ""},
            {SQL_DESC_DATETIME_INTERVAL_CODE, 2, "", "", ""},
            {SQL_DESC_LENGTH, 30, "", "", ""},
            {SQL_DESC_PRECISION, 5, "", "", ""},
            {SQL_DESC_SCALE, 2, "", "", ""},
            {SQL_DESC_OCTET_LENGTH, 21, "", "", ""},
            {SQL_DESC_OCTET_LENGTH_PTR, pointer, "", "", ""},
            {SQL_DESC_INDICATOR_PTR, pointer, "", "", ""},
            {SQL_DESC_DATA_PTR, pointer, "", "", ""},
            {16386, 3, "", "", ""},
            {16386, 141, "", "HY024", "InvalidEncodingType"},
            {SQL_DESC_NAME, 0, "HY091", "HY091", "InvalidDescFieldIdent"},
            {SQL_DESC_UNSIGNED, 0, "HY091", "HY091", "InvalidDescFieldIdent"},
            {SQL_DESC_PARAMETER_TYPE, 1, "HY091", "HY091", "InvalidDescFieldIdent"},
            {SQL_DESC_NULLABLE, 1, "HY091", "HY091", "InvalidDescFieldIdent"},
            {SQL_DESC_DISPLAY_SIZE, 1, "HY091", "HY091", "InvalidDescFieldIdent"},
            {9999, 1, "HY091", "HY091", "InvalidDescFieldIdent"}};
        for (const bool isArd : {true, false})
        {
            for (const KelvoTest::DescriptorFieldCase& c : cases)
            {
                // A new descriptor per case keeps a type or subcode written by one case from
                // changing the result of the next.
                std::unique_ptr<AppDescriptor> descriptor = MakeAppDescriptor(isArd);
                SCOPED_TRACE(std::string(isArd ? "ARD " : "APD ") + std::to_string(c.m_field) + "=" + std::to_string(c.m_value));
                // Record 1 exists in the list, so a refused write still leaves it readable.
                ASSERT_EQ(SQL_SUCCESS, descriptor->SQLSetDescFieldW(0, SQL_DESC_COUNT, DescValue(1), 0));
                ExpectFieldCase(*descriptor, c);
            }
        }
    }

    // A caller passes a buffer of the field's exact size, so writing too many bytes would overrun
    // it and writing too few would leave part of it stale.
    TEST_F(AppDescriptorTest, WideFieldsRoundTripAtEightBytesAndBindTypeAtFour)
    {
        struct WidthCase
        {
            SQLSMALLINT m_field;
            SQLLEN m_value;
            SQLINTEGER m_width;
        };
        int target = 0;
        // Several values need more than 32 bits on purpose: 0x100000005 cut to four bytes would
        // read back as 5. SQL_NO_TOTAL is negative, so it also shows that the sign survives.
        const WidthCase cases[] = {
            {SQL_DESC_ARRAY_SIZE, 0x123456789, 8},
            {SQL_DESC_ARRAY_STATUS_PTR, reinterpret_cast<SQLLEN>(&target), 8},
            {SQL_DESC_BIND_OFFSET_PTR, reinterpret_cast<SQLLEN>(&target), 8},
            {SQL_DESC_BIND_TYPE, 64, 4},
            {SQL_DESC_COUNT, 3, 2},
            {SQL_DESC_OCTET_LENGTH, SQL_NO_TOTAL, 8},
            {SQL_DESC_OCTET_LENGTH, 0x100000005, 8},
            {SQL_DESC_LENGTH, 0x100000007, 8},
            {SQL_DESC_INDICATOR_PTR, reinterpret_cast<SQLLEN>(&target), 8},
            {SQL_DESC_PRECISION, 9, 2}};
        for (const WidthCase& c : cases)
        {
            SCOPED_TRACE(c.m_field);
            // Record number 1 is passed for header fields such as SQL_DESC_ARRAY_SIZE too; they
            // belong to the whole descriptor and the number does not matter for them.
            ASSERT_EQ(SQL_SUCCESS, m_ard->SQLSetDescFieldW(1, c.m_field, DescValue(c.m_value), 0));
            unsigned char buffer[16];
            // The fill pattern makes any byte written beyond the field's width visible in the loop
            // below.
            std::memset(buffer, 0xAB, sizeof(buffer));
            SQLINTEGER length = -1;
            ASSERT_EQ(SQL_SUCCESS, m_ard->SQLGetDescFieldW(1, c.m_field, buffer, sizeof(buffer), &length));
            EXPECT_EQ(c.m_width, length);
            // Starts at zero because the copy below fills only the low bytes for fields of two or
            // four bytes.
            SQLLEN value = 0;
            std::memcpy(&value, buffer, static_cast<std::size_t>(c.m_width));
            if (8 == c.m_width)
            {
                EXPECT_EQ(c.m_value, value);
            }
            else
            {
                // The mask keeps the bytes that were written: for a width of 2 it is (1 << 16) - 1
                // = 0xFFFF. Eight-byte fields take the other branch, since a shift by 64 bits is
                // undefined.
                EXPECT_EQ(c.m_value, value & ((SQLLEN{1} << (8 * c.m_width)) - 1));
            }
            for (std::size_t i = static_cast<std::size_t>(c.m_width); i < sizeof(buffer); ++i)
            {
                EXPECT_EQ(0xAB, buffer[i]) << "byte " << i << " written";
            }
        }
    }

    TEST_F(AppDescriptorTest, FieldCallsLogTheFieldByName)
    {
        SQLSMALLINT count = 0;
        ASSERT_EQ(SQL_SUCCESS, m_ard->SQLGetDescFieldW(0, SQL_DESC_COUNT, &count, 0, nullptr));
        // The refused call must be logged as well, so the name is written even for an identifier
        // that has none.
        EXPECT_EQ(SQL_ERROR, m_ard->SQLSetDescFieldW(1, 9999, DescValue(1), 0));
        std::vector<std::string> messages;
        for (const auto& entry : m_context.m_log.Entries())
        {
            // The entries carry the class name of the base class, although the calls go through an
            // AppDescriptor. Entries of other classes are left out.
            if ("Descriptor" == entry.m_className)
            {
                messages.push_back(entry.m_message);
            }
        }
        EXPECT_THAT(messages, ::testing::Contains("FieldIdentifier: SQL_DESC_COUNT (1001)"));
        EXPECT_THAT(messages, ::testing::Contains("FieldIdentifier: Unknown FieldIdentifier (9999)"));
    }

    TEST_F(AppDescriptorTest, NegativeRecordNumberIs07009AndWritesNothing)
    {
        SQLSMALLINT value = 55;
        // The failed read must leave the caller's variable at 55.
        EXPECT_EQ(SQL_ERROR, m_ard->SQLGetDescFieldW(-1, SQL_DESC_TYPE, &value, 0, nullptr));
        EXPECT_EQ("07009", StateOf(*m_ard));
        EXPECT_EQ(55, value);
        // A negative count gets the same SQLSTATE as a negative record number, and the count stays
        // at 0.
        EXPECT_EQ(SQL_ERROR, m_ard->SQLSetDescFieldW(1, SQL_DESC_COUNT, DescValue(-1), 0));
        EXPECT_EQ("07009", StateOf(*m_ard));
        EXPECT_EQ(0, GetSmallInt(*m_ard, 0, SQL_DESC_COUNT));
    }

    TEST_F(AppDescriptorTest, FreshDescriptorsAndTheBookmarkRecord)
    {
        EXPECT_EQ(0, GetSmallInt(*m_ard, 0, SQL_DESC_COUNT));
        // An ARD has its bookmark record 0 from the start. It is not included in the count, which
        // is still 0.
        EXPECT_EQ(SQL_C_DEFAULT, GetSmallInt(*m_ard, 0, SQL_DESC_CONCISE_TYPE));
        EXPECT_EQ(SQL_DESC_ALLOC_AUTO, GetSmallInt(*m_ard, 0, SQL_DESC_ALLOC_TYPE));
        EXPECT_TRUE(m_ard->HasRecord(0));
        // The last argument is the return code expected from the read. An APD has no bookmark
        // record, so even reading it is an error.
        GetSmallInt(*m_apd, 0, SQL_DESC_TYPE, SQL_ERROR);
        EXPECT_EQ("07009", StateOf(*m_apd));
        EXPECT_THAT(TextOf(*m_apd), HasSubstr("BookmarkColumnNotSupported"));
        // Setting the whole record 0 of an APD fails, unlike the single field write below, which
        // reports success and is dropped.
        EXPECT_EQ(SQL_ERROR, m_apd->SQLSetDescRec(0, SQL_C_LONG, 0, 4, 0, 0, nullptr, nullptr, nullptr));
        EXPECT_EQ("07009", StateOf(*m_apd));
        // A field write on the APD's record 0 is accepted and changes nothing.
        EXPECT_EQ(SQL_SUCCESS, m_apd->SQLSetDescFieldW(0, SQL_DESC_CONCISE_TYPE, DescValue(SQL_C_LONG), 0));
        EXPECT_FALSE(m_apd->HasRecord(0));
    }

    TEST_F(AppDescriptorTest, UnboundRecordsReadAsDefaultAndBeyondTheCountAsNoData)
    {
        // Raising the count alone makes records 1 to 5 readable with default values, although
        // nothing has been bound.
        ASSERT_EQ(SQL_SUCCESS, m_ard->SQLSetDescFieldW(0, SQL_DESC_COUNT, DescValue(5), 0));
        EXPECT_EQ(SQL_C_DEFAULT, GetSmallInt(*m_ard, 3, SQL_DESC_TYPE));
        GetSmallInt(*m_ard, 6, SQL_DESC_TYPE, SQL_NO_DATA);
        // SQL_NO_DATA is not an error here, so no diagnostic record is left behind.
        EXPECT_EQ("", StateOf(*m_ard));
        SQLSMALLINT type = 0;
        EXPECT_EQ(SQL_NO_DATA, m_ard->SQLGetDescRecW(6, nullptr, 0, nullptr, &type, nullptr, nullptr, nullptr, nullptr, nullptr));
    }

    TEST_F(AppDescriptorTest, WritingARecordCreatesItAndRaisesTheCount)
    {
        // Only record 4 comes into being. Records 1 to 3 are within the count but remain unbound,
        // so HasRecord is false for 3.
        ASSERT_EQ(SQL_SUCCESS, m_ard->SQLSetDescFieldW(4, SQL_DESC_OCTET_LENGTH, DescValue(10), 0));
        EXPECT_TRUE(m_ard->HasRecord(4));
        EXPECT_FALSE(m_ard->HasRecord(3));
        EXPECT_EQ(4, GetSmallInt(*m_ard, 0, SQL_DESC_COUNT));
    }

    TEST_F(AppDescriptorTest, LoweringTheCountDestroysRecordsAndCountsTheirChanges)
    {
        for (SQLSMALLINT record = 1; record <= 5; ++record)
        {
            ASSERT_EQ(SQL_SUCCESS, m_ard->SQLSetDescFieldW(record, SQL_DESC_CONCISE_TYPE, DescValue(SQL_C_LONG), 0));
        }
        // The counters are noted before the change, so the checks below depend on the difference
        // and not on how many changes the setup made.
        const std::uint64_t total = m_ard->GetTotalChangeCount();
        const std::uint64_t two = m_ard->GetChangeCount(2);
        const std::uint64_t four = m_ard->GetChangeCount(4);
        // Going from 5 to 2 destroys records 3, 4 and 5 but leaves record 2 and its counter alone.
        ASSERT_EQ(SQL_SUCCESS, m_ard->SQLSetDescFieldW(0, SQL_DESC_COUNT, DescValue(2), 0));
        EXPECT_TRUE(m_ard->HasRecord(2));
        EXPECT_FALSE(m_ard->HasRecord(3));
        EXPECT_FALSE(m_ard->HasRecord(5));
        EXPECT_EQ(two, m_ard->GetChangeCount(2));
        // The counter of a destroyed record can still be asked for and has gone up, so code that
        // remembers the old number notices that the record changed.
        EXPECT_EQ(four + 1, m_ard->GetChangeCount(4));
        // Removing three records raises the total by one, not by three.
        EXPECT_EQ(total + 1, m_ard->GetTotalChangeCount());
        GetSmallInt(*m_ard, 3, SQL_DESC_TYPE, SQL_NO_DATA);
    }

    TEST_F(AppDescriptorTest, DroppingTheHighestRecordLowersTheCountToTheHighestBound)
    {
        ASSERT_EQ(SQL_SUCCESS, m_ard->SQLSetDescFieldW(3, SQL_DESC_CONCISE_TYPE, DescValue(SQL_C_LONG), 0));
        ASSERT_EQ(SQL_SUCCESS, m_ard->SQLSetDescFieldW(5, SQL_DESC_CONCISE_TYPE, DescValue(SQL_C_LONG), 0));
        const std::uint64_t five = m_ard->GetChangeCount(5);
        m_ard->DropRecord(5);
        // The count falls to 3 and not to 4, because record 4 was never bound.
        EXPECT_EQ(3, GetSmallInt(*m_ard, 0, SQL_DESC_COUNT));
        EXPECT_EQ(five + 1, m_ard->GetChangeCount(5));
        GetSmallInt(*m_ard, 4, SQL_DESC_TYPE, SQL_NO_DATA);
        m_ard->DropRecord(4); // unbound: nothing happens
        EXPECT_EQ(3, GetSmallInt(*m_ard, 0, SQL_DESC_COUNT));

        std::unique_ptr<AppDescriptor> ard = MakeAppDescriptor(true);
        // The bookmark record can be dropped like any other. The count stays at 0 rather than
        // going below it.
        ard->DropRecord(0);
        EXPECT_EQ(0, GetSmallInt(*ard, 0, SQL_DESC_COUNT));
        EXPECT_FALSE(ard->HasRecord(0));
    }

    TEST_F(AppDescriptorTest, TypeFieldsStayInStep)
    {
        // Writing the concise type also sets the verbose type and the subcode; all three must
        // describe the same type.
        ASSERT_EQ(SQL_SUCCESS, m_ard->SQLSetDescFieldW(1, SQL_DESC_CONCISE_TYPE, DescValue(SQL_C_TYPE_TIMESTAMP), 0));
        EXPECT_EQ(SQL_DATETIME, GetSmallInt(*m_ard, 1, SQL_DESC_TYPE));
        EXPECT_EQ(SQL_CODE_TIMESTAMP, GetSmallInt(*m_ard, 1, SQL_DESC_DATETIME_INTERVAL_CODE));
        // A type without a subcode has to clear the old one, or record 1 would keep the timestamp
        // code next to SQL_C_LONG.
        ASSERT_EQ(SQL_SUCCESS, m_ard->SQLSetDescFieldW(1, SQL_DESC_CONCISE_TYPE, DescValue(SQL_C_LONG), 0));
        EXPECT_EQ(SQL_C_LONG, GetSmallInt(*m_ard, 1, SQL_DESC_TYPE));
        EXPECT_EQ(0, GetSmallInt(*m_ard, 1, SQL_DESC_DATETIME_INTERVAL_CODE));

        // SQL_DATETIME through SQL_DESC_TYPE needs the subcode first.
        EXPECT_EQ(SQL_ERROR, m_ard->SQLSetDescFieldW(2, SQL_DESC_TYPE, DescValue(SQL_DATETIME), 0));
        EXPECT_EQ("HY021", StateOf(*m_ard));
        EXPECT_THAT(TextOf(*m_ard), HasSubstr("InvalidDatetimeCodeIdent"));
        // The refused write left the record at its default type.
        EXPECT_EQ(SQL_C_DEFAULT, GetSmallInt(*m_ard, 2, SQL_DESC_CONCISE_TYPE));
        // Subcode 3 is stored first; writing SQL_DATETIME then combines the two into
        // SQL_C_TYPE_TIMESTAMP.
        ASSERT_EQ(SQL_SUCCESS, m_ard->SQLSetDescFieldW(2, SQL_DESC_DATETIME_INTERVAL_CODE, DescValue(3), 0));
        ASSERT_EQ(SQL_SUCCESS, m_ard->SQLSetDescFieldW(2, SQL_DESC_TYPE, DescValue(SQL_DATETIME), 0));
        EXPECT_EQ(SQL_C_TYPE_TIMESTAMP, GetSmallInt(*m_ard, 2, SQL_DESC_CONCISE_TYPE));

        // Intervals follow the same order: subcode 13 and then SQL_INTERVAL give the
        // minute-to-second type.
        ASSERT_EQ(SQL_SUCCESS, m_ard->SQLSetDescFieldW(3, SQL_DESC_DATETIME_INTERVAL_CODE, DescValue(13), 0));
        ASSERT_EQ(SQL_SUCCESS, m_ard->SQLSetDescFieldW(3, SQL_DESC_TYPE, DescValue(SQL_INTERVAL), 0));
        EXPECT_EQ(SQL_C_INTERVAL_MINUTE_TO_SECOND, GetSmallInt(*m_ard, 3, SQL_DESC_CONCISE_TYPE));
        EXPECT_EQ(SQL_INTERVAL, GetSmallInt(*m_ard, 3, SQL_DESC_TYPE));
    }

    TEST_F(AppDescriptorTest, SetDescRecTurnsTypeAndSubtypeIntoAConciseType)
    {
        SQL_TIME_STRUCT value{};
        SQLLEN length = 0;
        // Type and subcode arrive in one call here, so there is no order to respect: SQL_DATETIME
        // with 2 becomes SQL_C_TYPE_TIME. The same variable is passed for the length and the
        // indicator.
        ASSERT_EQ(SQL_SUCCESS, m_ard->SQLSetDescRec(1, SQL_DATETIME, 2, sizeof(value), 0, 0, &value, &length, &length));
        EXPECT_EQ(SQL_C_TYPE_TIME, GetSmallInt(*m_ard, 1, SQL_DESC_CONCISE_TYPE));
        EXPECT_EQ(&value, GetPointer(*m_ard, 1, SQL_DESC_DATA_PTR));
        EXPECT_EQ(&length, GetPointer(*m_ard, 1, SQL_DESC_INDICATOR_PTR));

        SQLSMALLINT type = 0;
        SQLSMALLINT subType = 0;
        SQLLEN octetLength = 0;
        // Null pointers are accepted for the outputs the caller does not want, and the type comes
        // back in its verbose form with the subcode beside it.
        ASSERT_EQ(SQL_SUCCESS, m_ard->SQLGetDescRecW(1, nullptr, 0, nullptr, &type, &subType, &octetLength, nullptr, nullptr, nullptr));
        EXPECT_EQ(SQL_DATETIME, type);
        EXPECT_EQ(SQL_CODE_TIME, subType);
        EXPECT_EQ(static_cast<SQLLEN>(sizeof(value)), octetLength);

        // Subcode 7 matches no datetime type. The message differs from the one for a subcode that
        // was never set.
        EXPECT_EQ(SQL_ERROR, m_ard->SQLSetDescRec(2, SQL_DATETIME, 7, 0, 0, 0, &value, nullptr, nullptr));
        EXPECT_EQ("HY021", StateOf(*m_ard));
        EXPECT_THAT(TextOf(*m_ard), HasSubstr("InvalidDatetimeSubcodeIdent"));
    }

    TEST_F(AppDescriptorTest, TypeWritesUnbindTheBufferAndPointerWritesDoNot)
    {
        char buffer[8];
        SQLLEN indicator = 0;
        // Binds buffer, length and indicator in one call, the starting point for both kinds of
        // write below.
        m_ard->BindColumn(1, SQL_C_CHAR, sizeof(buffer), buffer, &indicator, &indicator);
        ASSERT_EQ(buffer, GetPointer(*m_ard, 1, SQL_DESC_DATA_PTR));
        // Writing the indicator pointer leaves the data pointer in place, so an application can
        // set the pointers one after another.
        ASSERT_EQ(SQL_SUCCESS, m_ard->SQLSetDescFieldW(1, SQL_DESC_INDICATOR_PTR, &indicator, 0));
        EXPECT_EQ(buffer, GetPointer(*m_ard, 1, SQL_DESC_DATA_PTR));
        const std::uint64_t changes = m_ard->GetChangeCount(1);
        // Changing how the data is described clears the data pointer, so an application has to
        // write SQL_DESC_DATA_PTR after the other fields.
        ASSERT_EQ(SQL_SUCCESS, m_ard->SQLSetDescFieldW(1, SQL_DESC_PRECISION, DescValue(4), 0));
        EXPECT_EQ(nullptr, GetPointer(*m_ard, 1, SQL_DESC_DATA_PTR));
        // The field write and the unbinding that comes with it count as one change.
        EXPECT_EQ(changes + 1, m_ard->GetChangeCount(1));
    }

    TEST_F(AppDescriptorTest, AnInconsistentRecordKeepsItsOldDataPointer)
    {
        int old = 0;
        int fresh = 0;
        ASSERT_EQ(SQL_SUCCESS, m_ard->SQLSetDescFieldW(1, SQL_DESC_DATA_PTR, &old, 0));
        // SQL_DATETIME with subcode 0 cannot be reached through the type setters, so the
        // record is made inconsistent by a subcode write after the type.
        ASSERT_EQ(SQL_SUCCESS, m_ard->SQLSetDescFieldW(1, SQL_DESC_CONCISE_TYPE, DescValue(SQL_C_TYPE_DATE), 0));
        // The type write above has unbound the buffer, so it is bound again before the subcode is
        // changed.
        ASSERT_EQ(SQL_SUCCESS, m_ard->SQLSetDescFieldW(1, SQL_DESC_DATA_PTR, &old, 0));
        // This write succeeds without a consistency check and unbinds the buffer, which makes null
        // the pointer that the record holds from here on.
        ASSERT_EQ(SQL_SUCCESS, m_ard->SQLSetDescFieldW(1, SQL_DESC_DATETIME_INTERVAL_CODE, DescValue(0), 0));
        // Setting the data pointer is what checks the record, and SQL_DATETIME with subcode 0
        // fails.
        EXPECT_EQ(SQL_ERROR, m_ard->SQLSetDescFieldW(1, SQL_DESC_DATA_PTR, &fresh, 0));
        EXPECT_EQ("HY021", StateOf(*m_ard));
        EXPECT_THAT(TextOf(*m_ard), HasSubstr("InvalidDatetimeCodeIdent"));
        // The null left by the subcode write is still there, so the refused address was not
        // stored.
        EXPECT_EQ(nullptr, GetPointer(*m_ard, 1, SQL_DESC_DATA_PTR));
    }

    // Addresses are only computed and compared here, never read through.
    TEST_F(AppDescriptorTest, ColumnWiseOffsetsOfAThreeRowArray)
    {
        char data[3 * 21];
        SQLLEN lengths[3];
        // The descriptor is given the address of this variable, not its value, so the application
        // can move all its buffers by changing it.
        SQLLEN bindOffset = 8;
        m_ard->BindColumn(1, SQL_C_CHAR, 21, data, lengths, lengths);
        ASSERT_EQ(SQL_SUCCESS, m_ard->SQLSetDescFieldW(0, SQL_DESC_BIND_OFFSET_PTR, &bindOffset, 0));
        // Picks up the current value of 8 for the address calculations that follow, so it has to
        // come after the pointer is set and before any address is asked for.
        m_ard->TakeBindOffset();
        AppDescriptorRecord& record = m_ard->GetRecord(1);
        // Rows are counted from 1, so row 3 lies two elements after the bound address.
        record.SetOffset(3);
        auto* const base = reinterpret_cast<unsigned char*>(data);
        auto* const lengthBase = reinterpret_cast<unsigned char*>(lengths);
        // Column-wise, the step for character data is the bound buffer length: 2 * 21 = 42 bytes,
        // plus the bind offset of 8.
        EXPECT_EQ(base + 8 + 42, record.GetDataPtrAtOffset());
        // Row 3's indicator sits two SQLLENs (16 bytes) after row 1's.
        EXPECT_EQ(reinterpret_cast<SQLLEN*>(lengthBase + 8 + 16), record.GetIndicatorPtrAtOffset());
        EXPECT_EQ(reinterpret_cast<SQLLEN*>(lengthBase + 8 + 16), record.GetOctetLengthPtrAtOffset());

        SQLINTEGER fixed[3];
        // The buffer length of 0 does not matter for a fixed-size type, whose step is the size of
        // the type itself.
        m_ard->BindColumn(2, SQL_C_LONG, 0, fixed, nullptr, nullptr);
        AppDescriptorRecord& fixedRecord = m_ard->GetRecord(2);
        fixedRecord.SetOffset(2);
        // Row 2 is one SQLINTEGER on, so 8 + 4 = 12 bytes from the start. The bind offset already
        // taken also applies to a column bound later.
        EXPECT_EQ(reinterpret_cast<unsigned char*>(fixed) + 8 + sizeof(SQLINTEGER), fixedRecord.GetDataPtrAtOffset());
        // A null pointer stays null; adding the offset of 8 to it would yield an address that
        // looks valid.
        EXPECT_EQ(nullptr, fixedRecord.GetIndicatorPtrAtOffset());
    }

    TEST_F(AppDescriptorTest, RowWiseOffsetsUseTheBindTypeForEveryPointer)
    {
        struct Row
        {
            SQLINTEGER m_value;
            SQLLEN m_indicator;
            char m_pad[48];
        };
        // The size is pinned because it is used as the bind type below: 4 bytes of value, 4 of
        // alignment, 8 of indicator and 48 of padding.
        static_assert(sizeof(Row) == 64);
        Row rows[3];
        m_ard->BindColumn(1, SQL_C_LONG, 0, &rows[0].m_value, &rows[0].m_indicator, &rows[0].m_indicator);
        // A bind type other than 0 switches to row-wise binding, where it is the distance between
        // rows for the data and the indicator alike, whatever the size of the column's type.
        ASSERT_EQ(SQL_SUCCESS, m_ard->SQLSetDescFieldW(0, SQL_DESC_BIND_TYPE, DescValue(sizeof(Row)), 4));
        AppDescriptorRecord& record = m_ard->GetRecord(1);
        for (SQLULEN row = 1; row <= 3; ++row)
        {
            record.SetOffset(row);
            // Row 3 is 2 * 64 = 128 bytes after row 1, for both pointers.
            EXPECT_EQ(&rows[row - 1].m_value, record.GetDataPtrAtOffset());
            EXPECT_EQ(&rows[row - 1].m_indicator, record.GetIndicatorPtrAtOffset());
        }
    }

    TEST_F(AppDescriptorTest, BoundRecordsMustBeSequentialForAnExecution)
    {
        SQLINTEGER value = 0;
        m_apd->BindColumn(1, SQL_C_LONG, 0, &value, nullptr, nullptr);
        m_apd->BindColumn(3, SQL_C_LONG, 0, &value, nullptr, nullptr);
        // Counting stops at the gap: record 3 is bound, but record 2 is not, so only one record is
        // usable in sequence.
        EXPECT_EQ(1, m_apd->GetBoundRecordCount());
        // An execution with one parameter does not care about the gap behind it.
        EXPECT_NO_THROW(m_apd->CheckBoundRecords(1));
        // The exception is caught by hand because its diagnostic state is checked too. If nothing
        // is thrown, ADD_FAILURE reports it.
        try
        {
            m_apd->CheckBoundRecords(3);
            ADD_FAILURE();
        }
        catch (const Kelvo::Support::ErrorException& e)
        {
            EXPECT_EQ(Kelvo::Support::DIAG_WRONG_COUNT_FIELD, e.GetDiagState());
        }
        // Four parameters exceed even the highest bound record.
        EXPECT_THROW(m_apd->CheckBoundRecords(4), Kelvo::Support::ErrorException);
    }

    TEST_F(AppDescriptorTest, CopyOntoItselfChangesNothingAndCopyBetweenApplicationDescriptors)
    {
        SQLINTEGER value = 0;
        SQLLEN indicator = 0;
        m_ard->BindColumn(2, SQL_C_LONG, 0, &value, &indicator, &indicator);
        ASSERT_EQ(SQL_SUCCESS, m_ard->SQLSetDescFieldW(0, SQL_DESC_ARRAY_SIZE, DescValue(3), 0));
        ASSERT_EQ(SQL_SUCCESS, m_ard->SQLSetDescFieldW(0, SQL_DESC_BIND_TYPE, DescValue(64), 0));
        const std::uint64_t changes = m_ard->GetTotalChangeCount();
        // Copying a descriptor onto itself must be recognised before anything is cleared, or its
        // records would be lost. The unchanged counter shows that nothing was touched.
        EXPECT_EQ(SQL_SUCCESS, m_ard->SQLCopyDesc(*m_ard));
        EXPECT_EQ(changes, m_ard->GetTotalChangeCount());

        // Gives the target a record the source does not have, so that a copy that merely merged
        // records would be noticed.
        ASSERT_EQ(SQL_SUCCESS, m_apd->SQLSetDescFieldW(5, SQL_DESC_CONCISE_TYPE, DescValue(SQL_C_CHAR), 0));
        ASSERT_EQ(SQL_SUCCESS, m_apd->SQLCopyDesc(*m_ard)) << TextOf(*m_apd);
        // The target takes the source's count of 2, and its own record 5 is gone.
        EXPECT_EQ(2, GetSmallInt(*m_apd, 0, SQL_DESC_COUNT));
        // The source has no bound record 1, and the copy does not create one.
        EXPECT_FALSE(m_apd->HasRecord(1));
        EXPECT_EQ(SQL_C_LONG, GetSmallInt(*m_apd, 2, SQL_DESC_CONCISE_TYPE));
        // The pointers are copied as they are, so both descriptors now refer to the same
        // application buffers.
        EXPECT_EQ(&value, GetPointer(*m_apd, 2, SQL_DESC_DATA_PTR));
        EXPECT_EQ(&indicator, GetPointer(*m_apd, 2, SQL_DESC_INDICATOR_PTR));
        SQLULEN arraySize = 0;
        ASSERT_EQ(SQL_SUCCESS, m_apd->SQLGetDescFieldW(0, SQL_DESC_ARRAY_SIZE, &arraySize, 0, nullptr));
        // Header fields are part of the copy as well, here the array size and the bind type.
        EXPECT_EQ(3u, arraySize);
        SQLINTEGER bindType = 0;
        ASSERT_EQ(SQL_SUCCESS, m_apd->SQLGetDescFieldW(0, SQL_DESC_BIND_TYPE, &bindType, 0, nullptr));
        EXPECT_EQ(64, bindType);
    }

    // Rows from the current one to a last one.
    class RowRange : public Kelvo::ODBC::IApplicationRowIterator
    {
    public:
        RowRange(SQLULEN in_first, SQLULEN in_last) : m_row(in_first), m_last(in_last)
        {
        }

        SQLULEN GetCurrentRow() override
        {
            return m_row;
        }

        // At the last row it returns false and stays there, so GetCurrentRow still gives a valid
        // row.
        bool MoveToNextRow() override
        {
            if (m_row >= m_last)
            {
                return false;
            }
            ++m_row;
            return true;
        }

    private:
        SQLULEN m_row;
        // The last row belongs to the range, so RowRange(4, 4) covers exactly one row.
        SQLULEN m_last;
    };

    TEST_F(AppDescriptorTest, DataAtExecutionRowsAreFoundAndNullRowsSkipped)
    {
        char data[4][8];
        // Rows 2 and 3 ask for their data at execution time, each with a different ODBC marker;
        // rows 1 and 4 carry ordinary lengths.
        SQLLEN lengths[4] = {5, SQL_LEN_DATA_AT_EXEC(0), SQL_DATA_AT_EXEC, 3};
        SQLLEN indicators[4] = {0, SQL_NULL_DATA, 0, 0};
        // Lengths and indicators need separate arrays here. With a shared one, row 2 could not be
        // marked as NULL and as data-at-execution together.
        ASSERT_EQ(SQL_SUCCESS, m_apd->SQLSetDescRec(1, SQL_C_CHAR, 0, 8, 0, 0, data, lengths, indicators));
        ASSERT_EQ(SQL_LEN_DATA_AT_EXEC(0), -100);

        RowRange fromFirst(1, 4);
        // The search begins at the iterator's current row and leaves the iterator on the row it
        // finds, which is how the caller learns the row number.
        EXPECT_TRUE(m_apd->SeekDataAtExecRow(fromFirst, 1));
        EXPECT_EQ(3u, fromFirst.GetCurrentRow()) << "row 2 asks for data but is NULL";
        RowRange fromFourth(4, 4);
        // The starting row itself is examined, but row 4 has a plain length of 3 and no row
        // follows.
        EXPECT_FALSE(m_apd->SeekDataAtExecRow(fromFourth, 1));

        // Without the NULL mark, row 2 is the first match.
        indicators[1] = 0;
        RowRange again(1, 4);
        EXPECT_TRUE(m_apd->SeekDataAtExecRow(again, 1));
        EXPECT_EQ(2u, again.GetCurrentRow());

        // Without a length array no row can ask for data, so the search fails and does not move
        // the iterator from row 1.
        ASSERT_EQ(SQL_SUCCESS, m_apd->SQLSetDescFieldW(1, SQL_DESC_OCTET_LENGTH_PTR, nullptr, 0));
        RowRange noLengths(1, 4);
        EXPECT_FALSE(m_apd->SeekDataAtExecRow(noLengths, 1));
        EXPECT_EQ(1u, noLengths.GetCurrentRow());
    }

    // Notes which descriptors were reported as deleted.
    class RecordingListener : public Kelvo::ODBC::IDescriptorListener
    {
    public:
        void OnDescriptorDeleted(Descriptor& in_descriptor) override
        {
            // Only the address is kept. The descriptor is gone after the call, so the stored
            // pointer may be compared but not followed.
            m_deleted.push_back(&in_descriptor);
        }

        std::vector<Descriptor*> m_deleted;
    };

    TEST_F(AppDescriptorTest, FreeingAnExplicitDescriptorTellsEveryStatementUsingIt)
    {
        // The listeners are declared before the descriptor and so outlive it, which matters
        // because its destructor calls them.
        RecordingListener first;
        RecordingListener second;
        RecordingListener gone;
        std::unique_ptr<Kelvo::ODBC::ExplicitAppDescriptor> descriptor = Kelvo::ODBC::ExplicitAppDescriptor::Create(m_context);
        EXPECT_TRUE(descriptor->IsUserAllocated());
        EXPECT_EQ(SQL_DESC_ALLOC_USER, GetSmallInt(*descriptor, 0, SQL_DESC_ALLOC_TYPE));
        // An explicit descriptor may serve as an ARD, so it has the bookmark record from the
        // start.
        EXPECT_TRUE(descriptor->HasRecord(0));
        descriptor->RegisterListener(first);
        descriptor->RegisterListener(second);
        // The second registration of the same listener must not lead to a second notice; the check
        // below expects exactly one.
        descriptor->RegisterListener(second);
        descriptor->RegisterListener(gone);
        descriptor->UnregisterListener(gone);
        // The address is saved first, since the unique_ptr is null after the reset.
        Descriptor* const address = descriptor.get();
        descriptor.reset();
        EXPECT_EQ(std::vector<Descriptor*>{address}, first.m_deleted);
        EXPECT_EQ(std::vector<Descriptor*>{address}, second.m_deleted);
        // A listener that was unregistered in time hears nothing, so it may be destroyed before
        // the descriptor.
        EXPECT_TRUE(gone.m_deleted.empty());

        RecordingListener refused;
        // Only explicitly allocated descriptors accept listeners; an automatically allocated one
        // throws.
        EXPECT_THROW(m_ard->RegisterListener(refused), Kelvo::ODBC::ODBCInternalException);
    }
}
