// What applications read right after connecting: the SQLGetInfo answers pyodbc asks for at
// connect (through the wide function, as it does), and the function bitmap the driver
// manager takes from the driver after connecting and answers SQLGetFunctions from.

#include <algorithm>
#include <cstring>

#include "E2ETestSupport.h"

namespace KelvoE2ETest
{
    namespace
    {
        // Fill byte for output buffers. It is not zero, so an untouched byte cannot pass for a
        // terminator, and any change to it shows a write.
        constexpr unsigned char SENTINEL = 0xA5;

        // Every test gets its own connection, made in the constructor; the tests ask about that
        // connection and allocate further handles on it.
        class E2EInfoTest : public E2ETest
        {
        protected:
            E2EInfoTest()
            {
                EXPECT_EQ(SQL_SUCCESS, m_handles.DriverConnect(GoodConnectionString()))
                    << DescribeDiagnostics(SQL_HANDLE_DBC, m_handles.Connection());
            }

            /// A text answer of SQLGetInfoW into a sentinel-filled buffer of in_bytes: the
            /// return code, the length reported and the text; the bytes after the terminator
            /// must keep the sentinel.
            SQLRETURN WideInfo(SQLUSMALLINT in_type, SQLSMALLINT in_bytes, SQLSMALLINT& out_length, std::string& out_text)
            {
                // The 16 extra bytes lie beyond the size told to the function and catch a write
                // past the end of the buffer.
                std::vector<unsigned char> buffer(static_cast<std::size_t>(in_bytes) + 16, SENTINEL);
                // A length that is never written stays at -7, which no correct answer can equal.
                out_length = -7;
                const SQLRETURN rc = SQLGetInfoW(m_handles.Connection(), in_type, buffer.data(), in_bytes, &out_length);
                out_text.clear();
                std::size_t unit = 0;
                // Reads two-byte units until a zero unit or until in_bytes is used up. With
                // in_bytes 6 it looks at no more than units 0, 1 and 2.
                for (; (unit + 1) * 2 <= static_cast<std::size_t>(in_bytes); ++unit)
                {
                    SQLWCHAR value = 0;
                    std::memcpy(&value, buffer.data() + unit * 2, 2);
                    if (0 == value)
                    {
                        break;
                    }
                    // Narrowing keeps only the low byte, which is enough for ASCII answers such as
                    // "03.80".
                    out_text.push_back(static_cast<char>(value));
                }
                // The first byte after the terminator. For "03" in 6 bytes, unit is 2 and end is
                // 6. Without a terminator unit stops at 3 and end becomes 8, more than in_bytes,
                // so the next check fails.
                const std::size_t end = (unit + 1) * 2;
                EXPECT_LE(end, static_cast<std::size_t>(in_bytes)) << "no terminator for info " << in_type;
                // The check begins right after the terminator, so the unused part of the caller's
                // buffer must also stay untouched, not just the guard bytes.
                EXPECT_TRUE(std::all_of(buffer.begin() + static_cast<std::ptrdiff_t>(std::min(end, buffer.size())), buffer.end(),
                                        [](unsigned char in_byte) { return SENTINEL == in_byte; }))
                    << "info " << in_type << " wrote beyond its terminator";
                return rc;
            }

            Handles m_handles;
        };

        TEST_F(E2EInfoTest, AnswersWhatPyodbcAsksAtConnect)
        {
            struct Case
            {
                SQLUSMALLINT m_type;
                const char* m_expected; ///< null: any non-empty text
            };
            const Case cases[] = {
                {SQL_DRIVER_ODBC_VER, "03.80"},
                {SQL_DESCRIBE_PARAMETER, "Y"},
                {SQL_NEED_LONG_DATA_LEN, "N"},
                {SQL_DBMS_NAME, nullptr},
            };
            for (const Case& test : cases)
            {
                SCOPED_TRACE(test.m_type);
                SQLSMALLINT length = 0;
                std::string text;
                ASSERT_EQ(SQL_SUCCESS, WideInfo(test.m_type, 512, length, text))
                    << DescribeDiagnostics(SQL_HANDLE_DBC, m_handles.Connection());
                // The name of the data source's product is not fixed here; it only has to be
                // non-empty.
                if (nullptr != test.m_expected)
                {
                    EXPECT_EQ(test.m_expected, text);
                }
                EXPECT_FALSE(text.empty());
                // The wide function reports its length in bytes without the terminator: the 5
                // characters of "03.80" give 10.
                EXPECT_EQ(static_cast<SQLSMALLINT>(2 * text.size()), length);
            }
        }

        TEST_F(E2EInfoTest, ATooSmallBufferTruncatesWithATerminatorAndTheFullLength)
        {
            SQLSMALLINT length = 0;
            std::string text;
            // Room for two characters and the terminator.
            ASSERT_EQ(SQL_SUCCESS_WITH_INFO, WideInfo(SQL_DRIVER_ODBC_VER, 6, length, text));
            EXPECT_EQ("03", text);
            // The reported length is that of the complete answer, 5 characters of 2 bytes, not the
            // 4 bytes that fitted. An application uses it to size a second call.
            EXPECT_EQ(10, length);
            const std::vector<DiagRecord> records = Diagnostics(SQL_HANDLE_DBC, m_handles.Connection());
            // Truncation must leave exactly one record, 01004; an additional warning fails the
            // test as well.
            ASSERT_EQ(1u, records.size());
            EXPECT_EQ("01004", records[0].m_state);
        }

        TEST_F(E2EInfoTest, TheFunctionBitmapAfterConnectNamesTheCallsApplicationsMake)
        {
            // The 8 words after the bitmap are guards, checked below.
            SQLUSMALLINT bitmap[SQL_API_ODBC3_ALL_FUNCTIONS_SIZE + 8];
            std::fill(std::begin(bitmap), std::end(bitmap), 0xA5A5);
            ASSERT_EQ(SQL_SUCCESS, SQLGetFunctions(m_handles.Connection(), SQL_API_ODBC3_ALL_FUNCTIONS, bitmap));
            for (SQLUSMALLINT function : {SQL_API_SQLALLOCHANDLE, SQL_API_SQLCONNECT, SQL_API_SQLDRIVERCONNECT, SQL_API_SQLDISCONNECT,
                                          SQL_API_SQLGETINFO, SQL_API_SQLGETFUNCTIONS, SQL_API_SQLSETCONNECTATTR,
                                          SQL_API_SQLGETCONNECTATTR, SQL_API_SQLENDTRAN, SQL_API_SQLGETDIAGREC,
                                          SQL_API_SQLFREEHANDLE, SQL_API_SQLEXECDIRECT, SQL_API_SQLPREPARE, SQL_API_SQLFETCH,
                                          SQL_API_SQLGETTYPEINFO})
            {
                // The macro takes the word at id / 16 and the bit at id % 16. SQL_API_SQLGETINFO
                // is 45, so it is bit 13 of word 2.
                EXPECT_EQ(SQL_TRUE, SQL_FUNC_EXISTS(bitmap, function)) << function;
            }
            // The bitmap has its size, no more.
            EXPECT_TRUE(std::all_of(bitmap + SQL_API_ODBC3_ALL_FUNCTIONS_SIZE, std::end(bitmap),
                                    [](SQLUSMALLINT in_word) { return 0xA5A5 == in_word; }));

            // The ODBC 2 form (one entry per function below 100) agrees with the bitmap.
            SQLUSMALLINT entries[100];
            std::fill(std::begin(entries), std::end(entries), 0xA5A5);
            ASSERT_EQ(SQL_SUCCESS, SQLGetFunctions(m_handles.Connection(), SQL_API_ALL_FUNCTIONS, entries));
            // Entry 0 belongs to no function and is skipped. Entries must equal SQL_TRUE or
            // SQL_FALSE exactly, so one left at its fill value fails too.
            for (SQLUSMALLINT function = 1; function < 100; ++function)
            {
                EXPECT_EQ(SQL_FUNC_EXISTS(bitmap, function), entries[function]) << function;
            }

            // One function at a time, as applications also ask.
            SQLUSMALLINT exists = 0xA5A5;
            ASSERT_EQ(SQL_SUCCESS, SQLGetFunctions(m_handles.Connection(), SQL_API_SQLGETINFO, &exists));
            EXPECT_EQ(SQL_TRUE, exists);
        }

        TEST_F(E2EInfoTest, StatementDescriptorHandlesReachTheStatementsDescriptors)
        {
            SQLHANDLE statement = SQL_NULL_HANDLE;
            ASSERT_EQ(SQL_SUCCESS, SQLAllocHandle(SQL_HANDLE_STMT, m_handles.Connection(), &statement))
                << DescribeDiagnostics(SQL_HANDLE_DBC, m_handles.Connection());

            // The four implicit descriptors come back as whole 8-byte handles, distinct and set.
            // unixODBC answers these itself with its own handles for the driver's descriptors
            // and leaves the length alone.
            std::vector<SQLHANDLE> descriptors;
            for (const SQLINTEGER attribute : {SQL_ATTR_APP_ROW_DESC, SQL_ATTR_APP_PARAM_DESC, SQL_ATTR_IMP_ROW_DESC, SQL_ATTR_IMP_PARAM_DESC})
            {
                // The handle is received as raw bytes with 8 guard bytes after it, which shows a
                // write longer than a pointer.
                unsigned char buffer[sizeof(SQLHANDLE) + 8];
                std::memset(buffer, SENTINEL, sizeof(buffer));
                SQLINTEGER length = -7;
                ASSERT_EQ(SQL_SUCCESS, SQLGetStmtAttr(statement, attribute, buffer, sizeof(SQLHANDLE), &length)) << attribute;
                EXPECT_TRUE(std::all_of(buffer + sizeof(SQLHANDLE), buffer + sizeof(buffer), [](unsigned char in_byte) { return SENTINEL == in_byte; }))
                    << attribute;
                SQLHANDLE handle = SQL_NULL_HANDLE;
                std::memcpy(&handle, buffer, sizeof(handle));
                EXPECT_NE(nullptr, handle) << attribute;
                // Each handle is compared with those collected so far, so a descriptor returned
                // for two attributes is caught.
                EXPECT_EQ(descriptors.end(), std::find(descriptors.begin(), descriptors.end(), handle)) << attribute;
                descriptors.push_back(handle);
            }

            // A field set through the APD's handle is the statement's parameter-set size, and back.
            const SQLHANDLE apd = descriptors[1];
            // The array size is a header field, so the record number is 0, and the value travels
            // in the pointer argument.
            ASSERT_EQ(SQL_SUCCESS, SQLSetDescField(apd, 0, SQL_DESC_ARRAY_SIZE, reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(7)), 0))
                << DescribeDiagnostics(SQL_HANDLE_DESC, apd);
            SQLULEN paramsetSize = 0;
            ASSERT_EQ(SQL_SUCCESS, SQLGetStmtAttr(statement, SQL_ATTR_PARAMSET_SIZE, &paramsetSize, SQL_IS_UINTEGER, nullptr));
            EXPECT_EQ(7u, paramsetSize);
            // A value other than 7 is used on the way back, so the descriptor cannot pass by still
            // holding the earlier setting.
            ASSERT_EQ(SQL_SUCCESS, SQLSetStmtAttr(statement, SQL_ATTR_PARAMSET_SIZE, reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(3)), 0));
            SQLULEN arraySize = 0;
            ASSERT_EQ(SQL_SUCCESS, SQLGetDescField(apd, 0, SQL_DESC_ARRAY_SIZE, &arraySize, SQL_IS_UINTEGER, nullptr));
            EXPECT_EQ(3u, arraySize);

            EXPECT_EQ(SQL_SUCCESS, SQLFreeHandle(SQL_HANDLE_STMT, statement));
        }
    }
}
