// Connect and disconnect through the driver manager: the connect functions applications
// use, the answers to a missing key and a refused password as the application reads them,
// and the completed connection string.

#include "E2ETestSupport.h"
#include "LeakSuppressions.h"

namespace KelvoE2ETest
{
    namespace
    {
        // Adds nothing to E2ETest; it names the suite and is the base of the parameterised fixture
        // below.
        class E2EConnectTest : public E2ETest
        {
        };

        /// How an application hands the keys over.
        enum class ConnectForm
        {
            DRIVER_CONNECT,
            DRIVER_CONNECT_WIDE,
            CONNECT,
            CONNECT_WIDE
        };

        // Widens byte by byte without decoding, which is right for ASCII only. The closing 0 is
        // needed because the callers pass SQL_NTS: "e2e" becomes four units. The vector is
        // returned by value so that callers can hand its writable data() to ODBC parameters that
        // aren't const.
        std::vector<SQLWCHAR> WideOf(const std::string& in_ascii)
        {
            std::vector<SQLWCHAR> units(in_ascii.begin(), in_ascii.end());
            units.push_back(0);
            return units;
        }

        // Tries one connect function with the same data source, user and password, and returns its
        // raw code so that the caller can expect success or refusal. The user and password go into
        // the key string unquoted, so they must not contain a semicolon.
        SQLRETURN ConnectWith(Handles& io_handles, ConnectForm in_form, const std::string& in_user, const std::string& in_password)
        {
            const std::string keys = "DSN=e2e;UID=" + in_user + ";PWD=" + in_password;
            SQLRETURN rc = SQL_ERROR;
            switch (in_form)
            {
            case ConnectForm::DRIVER_CONNECT:
                // Returns without the MarkConnected call at the end, which serves the forms that
                // call ODBC directly on the raw handle.
                return io_handles.DriverConnect(keys);
            case ConnectForm::DRIVER_CONNECT_WIDE:
            {
                std::vector<SQLWCHAR> text = WideOf(keys);
                SQLWCHAR out[512];
                SQLSMALLINT length = 0;
                // The wide function counts the output buffer in characters, hence 512 and not
                // sizeof(out).
                rc = SQLDriverConnectW(io_handles.Connection(), nullptr, text.data(), SQL_NTS, out, 512, &length,
                                       SQL_DRIVER_NOPROMPT);
                break;
            }
            case ConnectForm::CONNECT:
                rc = SQLConnect(io_handles.Connection(), reinterpret_cast<SQLCHAR*>(const_cast<char*>("e2e")), SQL_NTS,
                                reinterpret_cast<SQLCHAR*>(const_cast<char*>(in_user.c_str())), SQL_NTS,
                                reinterpret_cast<SQLCHAR*>(const_cast<char*>(in_password.c_str())), SQL_NTS);
                break;
            case ConnectForm::CONNECT_WIDE:
            {
                std::vector<SQLWCHAR> dsn = WideOf("e2e");
                std::vector<SQLWCHAR> user = WideOf(in_user);
                std::vector<SQLWCHAR> password = WideOf(in_password);
                rc = SQLConnectW(io_handles.Connection(), dsn.data(), SQL_NTS, user.data(), SQL_NTS, password.data(), SQL_NTS);
                break;
            }
            }
            // Called after a failure too, then with false. SQL_SUCCESS_WITH_INFO counts as
            // connected, although the tests accept only SQL_SUCCESS.
            io_handles.MarkConnected(SQL_SUCCEEDED(rc));
            return rc;
        }

        class E2EConnectFormTest : public E2EConnectTest, public ::testing::WithParamInterface<std::tuple<ConnectForm, SQLINTEGER>>
        {
        };

        TEST_P(E2EConnectFormTest, ConnectsDisconnectsAndRefusesABadPassword)
        {
            const auto [form, version] = GetParam();
            {
                // Each attempt has its own Handles in its own scope, so the refused connect starts
                // from fresh handles and both are gone before the journal is read.
                Handles handles(version);
                ASSERT_EQ(SQL_SUCCESS, ConnectWith(handles, form, "alice", PASSWORD))
                    << DescribeDiagnostics(SQL_HANDLE_DBC, handles.Connection());
                EXPECT_EQ(SQL_SUCCESS, handles.Disconnect());
            }
            {
                Handles handles(version);
                ASSERT_EQ(SQL_ERROR, ConnectWith(handles, form, "alice", "wrong"));
                const std::vector<DiagRecord> records = Diagnostics(SQL_HANDLE_DBC, handles.Connection());
                ASSERT_EQ(1u, records.size());
                EXPECT_EQ("28000", records[0].m_state);
                // The driver manager puts its own tag in front of what a failed SQLConnect left
                // (not SQLDriverConnect).
                const bool tagged = (ConnectForm::CONNECT == form) || (ConnectForm::CONNECT_WIDE == form);
                // For CONNECT the expected text is "[unixODBC]Invalid username or password."; for
                // DRIVER_CONNECT it is the same without the tag.
                EXPECT_EQ(std::string(tagged ? "[unixODBC]" : "") + "Invalid username or password.", records[0].m_text);
            }
            // The whole journal is compared, in order: the refused attempt must leave no entry,
            // neither a connect nor a disconnect.
            EXPECT_EQ((std::vector<std::string>{"connect alice", "disconnect alice"}), m_config.Journal());
        }

        // Four forms times two ODBC versions give eight runs.
        INSTANTIATE_TEST_SUITE_P(
            Forms, E2EConnectFormTest,
            ::testing::Combine(::testing::Values(ConnectForm::DRIVER_CONNECT, ConnectForm::DRIVER_CONNECT_WIDE,
                                                 ConnectForm::CONNECT, ConnectForm::CONNECT_WIDE),
                               ::testing::Values(SQL_OV_ODBC2, SQL_OV_ODBC3)));

        TEST_F(E2EConnectTest, AMissingKeyArrivesWithItsStateAndText)
        {
            struct Case
            {
                SQLINTEGER m_version;
                const char* m_keys;
                // SQLSTATEs of all records in order, joined by single spaces, so the number of
                // records is checked as well.
                const char* m_states;
                // The braced list that ends the message, before the full stop.
                const char* m_missing;
            };
            // ODBC 2 applications see the states of their version; the list names every
            // required key still missing, each in brackets.
            const Case cases[] = {
                {SQL_OV_ODBC3, "DSN=e2e;UID=alice", "28000 08001", "{[PWD]}"},
                {SQL_OV_ODBC3, "DSN=e2e", "28000 08001", "{[PWD] [UID]}"},
                {SQL_OV_ODBC2, "DSN=e2e", "28000 08001", "{[PWD] [UID]}"},
                {SQL_OV_ODBC3, "DSN=e2e;UID=alice;PWD=x;Required=UID,PWD,HOST", "08001", "{[HOST]}"},
            };
            for (const Case& test : cases)
            {
                SCOPED_TRACE(test.m_keys);
                Handles handles(test.m_version);
                ASSERT_EQ(SQL_ERROR, handles.DriverConnect(test.m_keys));
                std::string states;
                std::string lastText;
                for (const DiagRecord& record : Diagnostics(SQL_HANDLE_DBC, handles.Connection()))
                {
                    // The separator goes in front of every state but the first: "28000", then
                    // "28000 08001".
                    states += (states.empty() ? "" : " ") + record.m_state;
                    // Overwritten on each pass, so the text compared below is that of the last
                    // record, the 08001 one; the text of a 28000 record in front of it isn't
                    // checked.
                    lastText = record.m_text;
                }
                EXPECT_EQ(test.m_states, states);
                EXPECT_EQ(std::string("[Kelvo][ODBC] (1110) Unable to establish a connection with the data source. "
                                      "Missing settings: ") + test.m_missing + ".",
                          lastText);
            }
            // Read once after all cases: a connection string with missing keys must fail before
            // the data source records a connect.
            EXPECT_TRUE(m_config.Journal().empty());
        }

        TEST_F(E2EConnectTest, TheCompletedStringHidesNothingItWasNotGivenAndKeepsTheDataSource)
        {
            Handles handles;
            ASSERT_EQ(SQL_SUCCESS, handles.DriverConnect(GoodConnectionString()))
                << DescribeDiagnostics(SQL_HANDLE_DBC, handles.Connection());
            // Only the presence of the two keys is checked, not their order or what else the
            // driver adds.
            EXPECT_NE(std::string::npos, handles.m_completed.find("DSN=e2e")) << handles.m_completed;
            EXPECT_NE(std::string::npos, handles.m_completed.find("UID=alice")) << handles.m_completed;
        }

        TEST_F(E2EConnectTest, ACommitWithoutATransactionDoesNotReachTheDataSource)
        {
            // Scripts a commit that fails, so a commit passed on to the data source would show in
            // the result of SQLEndTran as well as in the journal.
            m_config.WriteFixture("CommitFailureState=40001\nCommitFailureText=Serialization failure, try again.\n");
            Handles handles;
            ASSERT_EQ(SQL_SUCCESS, handles.DriverConnect(GoodConnectionString()));
            ASSERT_EQ(SQL_SUCCESS, SQLSetConnectAttr(handles.Connection(), SQL_ATTR_AUTOCOMMIT,
                                                     reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_OFF), 0))
                << DescribeDiagnostics(SQL_HANDLE_DBC, handles.Connection());
            // Nothing ran, so there is no transaction to end: the scripted failure is never
            // reached, and the data source saw no commit.
            EXPECT_EQ(SQL_SUCCESS, SQLEndTran(SQL_HANDLE_DBC, handles.Connection(), SQL_COMMIT));
            // The handles are still connected here, so no disconnect entry is expected yet.
            EXPECT_EQ(std::vector<std::string>{"connect alice"}, m_config.Journal());
        }
        TEST_F(E2EConnectTest, TheScriptedTransactionCapabilityDecidesWhetherAutocommitCanGoOff)
        {
            struct Case
            {
                // Appended to the good connection string, hence the leading semicolon; empty
                // leaves the defaults.
                const char* m_keys;
                SQLUSMALLINT m_capable;
                SQLRETURN m_autocommitOff;
            };
            const Case cases[] = {
                {"", SQL_TC_ALL, SQL_SUCCESS},
                {";TxnCapable=1", SQL_TC_DML, SQL_SUCCESS},
                // Without transactions, a read-only data source (the default answer) lets
                // autocommit go off without storing anything, as does one that ignores
                // transactions; any other refuses.
                {";TxnCapable=0", SQL_TC_NONE, SQL_SUCCESS},
                {";TxnCapable=0;ReadOnly=N", SQL_TC_NONE, SQL_ERROR},
                {";TxnCapable=0;ReadOnly=N;IgnoreTransactions=1", SQL_TC_NONE, SQL_SUCCESS},
            };
            for (const Case& test : cases)
            {
                SCOPED_TRACE(test.m_keys);
                Handles handles;
                ASSERT_EQ(SQL_SUCCESS, handles.DriverConnect(GoodConnectionString() + test.m_keys));
                // SQL_TC_NONE is 0, so a variable starting at 0 would pass three cases even if
                // nothing were written. This start value matches no expected answer, and a write
                // of one byte would leave the other wrong; the -1 in length serves the same end.
                SQLUSMALLINT capable = 0xA5A5;
                SQLSMALLINT length = -1;
                ASSERT_EQ(SQL_SUCCESS, SQLGetInfo(handles.Connection(), SQL_TXN_CAPABLE, &capable, sizeof(capable), &length));
                EXPECT_EQ(test.m_capable, capable);
                EXPECT_EQ(static_cast<SQLSMALLINT>(sizeof(capable)), length);
                ASSERT_EQ(test.m_autocommitOff, SQLSetConnectAttr(handles.Connection(), SQL_ATTR_AUTOCOMMIT,
                                                                  reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_OFF), 0))
                    << DescribeDiagnostics(SQL_HANDLE_DBC, handles.Connection());
                // Only the case with neither transactions, read-only access nor IgnoreTransactions
                // gets here: the refusal must leave exactly one record, HYC00, the state for an
                // optional feature not implemented.
                if (SQL_ERROR == test.m_autocommitOff)
                {
                    const std::vector<DiagRecord> records = Diagnostics(SQL_HANDLE_DBC, handles.Connection());
                    ASSERT_EQ(1u, records.size());
                    EXPECT_EQ("HYC00", records[0].m_state);
                }
            }
        }
    }
}
