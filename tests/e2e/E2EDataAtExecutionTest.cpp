// Data-at-execution parameters through the driver manager: an application binds a number
// and a long text for data at execution, names them with SQLParamData and sends the text in
// pieces with SQLPutData; the data source receives the text in chunks of the driver's size
// and the whole values in its parameter set, for character, wide and binary values, in one
// piece or many, in each set of a parameter array.

#include <algorithm>
#include <string>
#include <vector>

#include "E2ETestSupport.h"

namespace KelvoE2ETest
{
    namespace
    {
        // Upper bound the first test expects for one "push" journal line. A piece longer than this
        // is cut, so 100000 bytes become 65532 and then 34468.
        constexpr std::size_t E2E_PUSH_CHUNK = 65532;

        // Holds one connection and one statement per test. The destructor body frees the statement
        // before the members are destroyed, so m_handles is still alive at that point.
        class E2EDataAtExecutionTest : public E2ETest
        {
        protected:
            E2EDataAtExecutionTest()
            {
                // The fixture is written before the connect. Its Statement text is the same string
                // the tests prepare, so a change to one needs the same change in the other.
                m_config.WriteFixture(
                    "Statement=INSERT INTO docs VALUES (?, ?)\n"
                    "Parameters=id INTEGER|body VARCHAR(400000)\n"
                    "RowCount=1\n");
                // EXPECT is used because the ASSERT macros return from the function, which a
                // constructor does not allow; a failed connect is reported and the test body still
                // starts.
                EXPECT_EQ(SQL_SUCCESS, m_handles.DriverConnect(GoodConnectionString()))
                    << DescribeDiagnostics(SQL_HANDLE_DBC, m_handles.Connection());
                EXPECT_EQ(SQL_SUCCESS, SQLAllocHandle(SQL_HANDLE_STMT, m_handles.Connection(), &m_statement));
            }

            ~E2EDataAtExecutionTest() override
            {
                EXPECT_EQ(SQL_SUCCESS, SQLFreeHandle(SQL_HANDLE_STMT, m_statement));
            }

            // Returns the journal lines that start with the prefix, in journal order. rfind with
            // position 0 can match only at the start, so "set " does not pick up lines such as
            // "push set 1 param 2: 3 bytes".
            std::vector<std::string> JournalLines(const std::string& in_prefix) const
            {
                std::vector<std::string> journal = m_config.Journal();
                journal.erase(std::remove_if(journal.begin(), journal.end(),
                                             [&](const std::string& in_line) { return 0 != in_line.rfind(in_prefix, 0); }),
                              journal.end());
                return journal;
            }

            Handles m_handles;
            SQLHANDLE m_statement = SQL_NULL_HANDLE;
        };

        TEST_F(E2EDataAtExecutionTest, ALongTextSentInPiecesReachesTheDataSourceWhole)
        {
            ASSERT_EQ(SQL_SUCCESS, SQLPrepare(m_statement, reinterpret_cast<SQLCHAR*>(const_cast<char*>("INSERT INTO docs VALUES (?, ?)")), SQL_NTS))
                << DescribeDiagnostics(SQL_HANDLE_STMT, m_statement);
            // Only the address of this variable matters: SQLParamData hands it back to name the
            // parameter. The value sent is the 42 given to SQLPutData, so a 0 in the result would
            // mean the bound memory had been read.
            SQLINTEGER idToken = 0;
            char bodyToken[1] = {};
            // The two indicators use the two spellings ODBC has for data at execution: the plain
            // constant, and the macro that also carries a length, here 0. Both variables must stay
            // alive until SQLExecute, because binding stores their addresses.
            SQLLEN idLength = SQL_DATA_AT_EXEC;
            SQLLEN bodyLength = SQL_LEN_DATA_AT_EXEC(0);
            ASSERT_EQ(SQL_SUCCESS, SQLBindParameter(m_statement, 1, SQL_PARAM_INPUT, SQL_C_LONG, SQL_INTEGER, 0, 0, &idToken, 0, &idLength));
            ASSERT_EQ(SQL_SUCCESS, SQLBindParameter(m_statement, 2, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_LONGVARCHAR, 0, 0, bodyToken, 0, &bodyLength));
            ASSERT_EQ(SQL_NEED_DATA, SQLExecute(m_statement)) << DescribeDiagnostics(SQL_HANDLE_STMT, m_statement);

            // 100000 bytes ending in the first byte of an "é", its second byte starting the
            // next piece, and a short last piece.
            const std::string body = std::string(99999, 'a') + "\xC3\xA9" + std::string(99999, 'b') + "end";
            // The body has 99999 + 2 + 99999 + 3 = 200003 bytes, so the pieces are 100000, 100000
            // and 3 bytes long. The first two cuts fall inside the two-byte character and just
            // before "end".
            const std::vector<std::string> pieces = {body.substr(0, 100000), body.substr(100000, 100000), body.substr(200000)};
            std::vector<SQLPOINTER> asked;
            SQLPOINTER token = nullptr;
            SQLRETURN rc = SQL_ERROR;
            // Each SQL_NEED_DATA names the next parameter wanting a value. The call made after the
            // last parameter's data completes the execution, and its return code ends the loop and
            // is checked below.
            while (SQL_NEED_DATA == (rc = SQLParamData(m_statement, &token)))
            {
                asked.push_back(token);
                if (token == &idToken)
                {
                    SQLINTEGER id = 42;
                    // The length 0 has no effect here: for a fixed-size C type such as SQL_C_LONG
                    // the size comes from the type.
                    ASSERT_EQ(SQL_SUCCESS, SQLPutData(m_statement, &id, 0));
                    continue;
                }
                for (const std::string& piece : pieces)
                {
                    ASSERT_EQ(SQL_SUCCESS, SQLPutData(m_statement, const_cast<char*>(piece.data()), static_cast<SQLLEN>(piece.size())))
                        << DescribeDiagnostics(SQL_HANDLE_STMT, m_statement);
                }
            }
            ASSERT_EQ(SQL_SUCCESS, rc) << DescribeDiagnostics(SQL_HANDLE_STMT, m_statement);
            // Each parameter is asked for exactly once, in parameter order, and by the very
            // pointer that was bound.
            EXPECT_EQ((std::vector<SQLPOINTER>{&idToken, bodyToken}), asked);
            SQLLEN rows = 0;
            EXPECT_EQ(SQL_SUCCESS, SQLRowCount(m_statement, &rows));
            EXPECT_EQ(1, rows);

            std::vector<std::string> chunks;
            for (const std::string& piece : pieces)
            {
                // Chunking starts afresh with each piece, so the remainder of one piece is not
                // joined to the next. The expected sizes are 65532, 34468, 65532, 34468 and 3:
                // five lines.
                for (std::size_t done = 0; done < piece.size(); done += E2E_PUSH_CHUNK)
                {
                    chunks.push_back("push set 1 param 2: " + std::to_string(std::min(E2E_PUSH_CHUNK, piece.size() - done)) + " bytes");
                }
            }
            EXPECT_EQ(chunks, JournalLines("push "));
            // The journal shows the whole value on one line, so a character damaged at the piece
            // boundary or a lost chunk would make the comparison fail.
            EXPECT_EQ(std::vector<std::string>{"set 1: 42|" + body}, JournalLines("set "));
        }

        // Only the number is sent at execution; the text is bound in the ordinary way. This shows
        // that a refused SQLPutData ends the pending execution and leaves the statement and its
        // bindings usable.
        TEST_F(E2EDataAtExecutionTest, ASecondPieceOfANumberIsRefusedAndTheStatementExecutesAgain)
        {
            ASSERT_EQ(SQL_SUCCESS, SQLPrepare(m_statement, reinterpret_cast<SQLCHAR*>(const_cast<char*>("INSERT INTO docs VALUES (?, ?)")), SQL_NTS));
            SQLINTEGER id = 5;
            char body[] = "short";
            SQLLEN idLength = SQL_DATA_AT_EXEC;
            SQLLEN bodyLength = SQL_NTS;
            ASSERT_EQ(SQL_SUCCESS, SQLBindParameter(m_statement, 1, SQL_PARAM_INPUT, SQL_C_LONG, SQL_INTEGER, 0, 0, &id, 0, &idLength));
            ASSERT_EQ(SQL_SUCCESS, SQLBindParameter(m_statement, 2, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR, 10, 0, body, 0, &bodyLength));
            ASSERT_EQ(SQL_NEED_DATA, SQLExecute(m_statement));
            SQLPOINTER token = nullptr;
            ASSERT_EQ(SQL_NEED_DATA, SQLParamData(m_statement, &token));
            ASSERT_EQ(SQL_SUCCESS, SQLPutData(m_statement, &id, 0));
            // HY019 is the state for non-character, non-binary data sent in pieces. The first call
            // already delivered the whole number, so a second call for the same parameter counts
            // as another piece.
            EXPECT_EQ(SQL_ERROR, SQLPutData(m_statement, &id, 0));
            EXPECT_NE(std::string::npos, DescribeDiagnostics(SQL_HANDLE_STMT, m_statement).find("HY019"))
                << DescribeDiagnostics(SQL_HANDLE_STMT, m_statement);

            // The binding holds the address of idLength, so changing the variable turns the number
            // into an ordinary value read from id, with no new SQLBindParameter. SQLExecute is
            // then called directly, without SQLCancel.
            idLength = 0;
            ASSERT_EQ(SQL_SUCCESS, SQLExecute(m_statement)) << DescribeDiagnostics(SQL_HANDLE_STMT, m_statement);
            // A single line proves that the refused execution stored no set of its own.
            EXPECT_EQ(std::vector<std::string>{"set 1: 5|short"}, JournalLines("set "));
        }

        // Gives the raw bytes of the text in the machine's byte order, two per code unit. The
        // length is passed explicitly because units such as u"1" contain a zero byte that would
        // otherwise end the string.
        std::string Utf16Bytes(const std::u16string& in_text)
        {
            return std::string(reinterpret_cast<const char*>(in_text.data()), in_text.size() * sizeof(char16_t));
        }

        TEST_F(E2EDataAtExecutionTest, EveryTypeSentInPiecesReachesEverySetWhole)
        {
            // One conversion: the C and SQL types to bind, the bytes of each SQLPutData call, and
            // the value expected in the journal. Pieces are std::string so that they can carry
            // zero bytes and be empty.
            struct Case
            {
                const char* m_name;
                SQLSMALLINT m_cType;
                SQLSMALLINT m_sqlType;
                std::vector<std::string> m_pieces;
                std::string m_value;
            };
            // Wide pieces are expected back as UTF-8. The expected literals are split before "1"
            // and "2" because a \x escape takes every hex digit that follows. The binary strings
            // containing \0 give their length, or they would stop at the zero. An empty piece in
            // the middle must add nothing and must not end the value.
            const Case cases[] = {
                {"char into varchar, one piece", SQL_C_CHAR, SQL_VARCHAR, {"plain"}, "plain"},
                {"char into char, pieces", SQL_C_CHAR, SQL_CHAR, {"ab", "", "cd"}, "abcd"},
                // The two bytes of an "ë" in two pieces.
                {"char into wvarchar, pieces", SQL_C_CHAR, SQL_WVARCHAR, {"Zo\xC3", "\xAB!"}, "Zo\xC3\xAB!"},
                {"wide into wvarchar, pieces", SQL_C_WCHAR, SQL_WVARCHAR, {Utf16Bytes(u"\u20ac1"), Utf16Bytes(u"\u00e92")},
                 "\xE2\x82\xAC" "1\xC3\xA9" "2"},
                {"binary into varbinary, pieces", SQL_C_BINARY, SQL_VARBINARY, {std::string("\x01\0", 2), "\xFF"},
                 std::string("\x01\0\xFF", 3)},
            };
            for (const Case& c : cases)
            {
                for (const SQLULEN sets : {SQLULEN{1}, SQLULEN{2}})
                {
                    SCOPED_TRACE(std::string(c.m_name) + ", sets " + std::to_string(sets));
                    // The journal keeps growing over all cases of this test, so the lines already
                    // present are counted first and skipped in the comparison.
                    const std::size_t before = JournalLines("set ").size();
                    // The attribute is an integer passed in the pointer argument itself, not the
                    // address of one.
                    ASSERT_EQ(SQL_SUCCESS, SQLSetStmtAttr(m_statement, SQL_ATTR_PARAMSET_SIZE, reinterpret_cast<SQLPOINTER>(sets), 0));
                    ASSERT_EQ(SQL_SUCCESS, SQLPrepare(m_statement, reinterpret_cast<SQLCHAR*>(const_cast<char*>("INSERT INTO docs VALUES (?, ?)")), SQL_NTS));
                    std::vector<SQLINTEGER> ids(sets, 42);
                    std::vector<SQLLEN> idLengths(sets, 0);
                    // These elements hold no data; their addresses only serve as the tokens for
                    // the body parameter, one for each set.
                    std::vector<SQLLEN> tokens(sets, 0);
                    std::vector<SQLLEN> bodyLengths(sets, SQL_LEN_DATA_AT_EXEC(0));
                    ASSERT_EQ(SQL_SUCCESS, SQLBindParameter(m_statement, 1, SQL_PARAM_INPUT, SQL_C_LONG, SQL_INTEGER, 0, 0, ids.data(), 0,
                                                            idLengths.data()));
                    // For character and binary C types the buffer length is the distance between
                    // array elements, so sizeof(SQLLEN) makes each set's token the address of its
                    // own element.
                    ASSERT_EQ(SQL_SUCCESS, SQLBindParameter(m_statement, 2, SQL_PARAM_INPUT, c.m_cType, c.m_sqlType, 100, 0, tokens.data(),
                                                            sizeof(SQLLEN), bodyLengths.data()));
                    ASSERT_EQ(SQL_NEED_DATA, SQLExecute(m_statement)) << DescribeDiagnostics(SQL_HANDLE_STMT, m_statement);
                    SQLPOINTER token = nullptr;
                    SQLRETURN rc = SQL_ERROR;
                    SQLULEN asked = 0;
                    while (SQL_NEED_DATA == (rc = SQLParamData(m_statement, &token)))
                    {
                        ++asked;
                        for (const std::string& piece : c.m_pieces)
                        {
                            ASSERT_EQ(SQL_SUCCESS, SQLPutData(m_statement, const_cast<char*>(piece.data()), static_cast<SQLLEN>(piece.size())))
                                << DescribeDiagnostics(SQL_HANDLE_STMT, m_statement);
                        }
                    }
                    ASSERT_EQ(SQL_SUCCESS, rc) << DescribeDiagnostics(SQL_HANDLE_STMT, m_statement);
                    // Only the body is sent at execution, so there is one request per set: two
                    // sets give two requests, and the pieces are sent in full for each.
                    EXPECT_EQ(sets, asked);
                    std::vector<std::string> expected;
                    for (SQLULEN set = 1; set <= sets; ++set)
                    {
                        // Sets are numbered from 1. With two sets and the value "abcd" the lines
                        // are "set 1: 42|abcd" and "set 2: 42|abcd".
                        expected.push_back("set " + std::to_string(set) + ": 42|" + c.m_value);
                    }
                    const std::vector<std::string> lines = JournalLines("set ");
                    EXPECT_EQ(expected, std::vector<std::string>(lines.begin() + static_cast<std::ptrdiff_t>(before), lines.end()));
                    // The bound vectors die at the end of this iteration, so the bindings are
                    // dropped before the statement can refer to freed memory.
                    ASSERT_EQ(SQL_SUCCESS, SQLFreeStmt(m_statement, SQL_RESET_PARAMS));
                }
            }
        }
    }
}
