/*
 * Calls the ODBC functions as an application would and checks what the export layer adds around
 * them: the refusal of calls before the driver starts and after it shuts down, the validation of
 * handles, the reading of diagnostic records in both text forms, and the reporting of events.
 * Allocating an environment starts the driver, so a test builds its settings first and its
 * environment second. Several tests replace state shared by the whole process, namely the driver
 * state, the call frame and the function that creates the driver, and put it back before they end.
 */
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "DSI/IEnvironment.h"
#include "ODBC/CInterface/DriverState.h"
#include "ODBC/Task/EventHandlerHelper.h"
#include "ODBC/CInterface/ICallFrame.h"
#include "ODBC/CInterface/CallFrame.h"
#include "ODBC/Driver/Driver.h"
#include "ODBC/Driver/ObjectWithHandle.h"
#include "ODBC/Environment/Environment.h"
#include "ODBC/ODBCDiagnostics/DiagManager.h"
#include "ODBC/ODBCTestSupport.h"
#include "Support/MessageComponents.h"

namespace
{
    using Kelvo::ODBC::DiagManager;
    using Kelvo::ODBC::DriverSingleton;
    using Kelvo::ODBC::DriverState;
    using Kelvo::ODBC::ObjectWithHandle;
    using Kelvo::Support::kelvo_wstring;
    using KelvoTest::ODBCDriverEnvironment;
    using KelvoTest::ScopedEnvironment;
    using ::testing::HasSubstr;
    using ::testing::StartsWith;

    // Goes past the exports to the area itself, so a test can post and count records without a
    // call that might change them. The handle must name a live environment, because the lookup's
    // result is used unchecked, and the reference lasts no longer than that environment.
    DiagManager& EnvironmentDiagnostics(SQLHANDLE in_environment)
    {
        return DriverSingleton::GetInstanceUnlocked()->GetEnvironment(in_environment)->GetDiagManager();
    }

    /// Runs an export with the standard error stream captured; returns what it printed.
    template <typename TCall>
    std::string StderrOf(TCall&& in_call, SQLRETURN& out_result)
    {
        ::testing::internal::CaptureStderr();
        // The result leaves through the parameter because the return value is the captured text.
        // Google Test allows one capture of the stream at a time, so these calls cannot be nested.
        out_result = in_call();
        return ::testing::internal::GetCapturedStderr();
    }

    // The driver-state guard --------------------------------------------------------------

    TEST(DriverStateGuardTest, BeforeAnyEnvironmentEveryExportButTheEnvironmentAllocationRefuses)
    {
        ODBCDriverEnvironment settings;
        SQLRETURN result = SQL_SUCCESS;
        SQLHANDLE connection = nullptr;
        std::string printed = StderrOf([&]() { return SQLAllocHandle(SQL_HANDLE_DBC, nullptr, &connection); }, result);
        // SQL_ERROR and not SQL_INVALID_HANDLE, although the handle is null: the guard answers
        // before the handle is looked at.
        EXPECT_EQ(SQL_ERROR, result);
        EXPECT_THAT(printed, HasSubstr(":SQLAllocHandle:"));
        EXPECT_THAT(printed, HasSubstr(": Driver not yet initialized!\n"));

        printed = StderrOf([&]() { return SQLFreeStmt(nullptr, SQL_CLOSE); }, result);
        EXPECT_EQ(SQL_ERROR, result);
        EXPECT_THAT(printed, HasSubstr(":SQLFreeStmt:"));

        // SQL_DROP takes SQLFreeHandle's guard.
        printed = StderrOf([&]() { return SQLFreeStmt(nullptr, SQL_DROP); }, result);
        EXPECT_EQ(SQL_ERROR, result);
        EXPECT_THAT(printed, HasSubstr(":SQLFreeHandle_IMPL:"));

        SQLINTEGER version = 0;
        printed = StderrOf([&]() { return SQLGetEnvAttr(nullptr, SQL_ATTR_ODBC_VERSION, &version, 0, nullptr); }, result);
        EXPECT_EQ(SQL_ERROR, result);
        EXPECT_THAT(printed, HasSubstr(":SQLGetEnvAttr:"));

        // The first environment moves the state to ready, which ends the refusals above.
        ScopedEnvironment environment;
        EXPECT_EQ(DriverState::STATE_READY, DriverState::Get());
    }

    TEST(DriverStateGuardTest, AfterShutdownOnlyTheRelaxedFunctionsAnswerSilently)
    {
        // One value of the setting, and whether the relaxed functions then report success and
        // print nothing.
        struct Case
        {
            const char* m_relaxed;
            bool m_silent;
        };
        for (const Case& testCase : {Case{"1", true}, Case{"false", false}, Case{"", false}})
        {
            // Built anew in each pass and before the environment, so that the driver starts under
            // this pass's value.
            ODBCDriverEnvironment settings(KelvoTest::SettingMap{{"RelaxedErrorReportingDuringUnload", testCase.m_relaxed}});
            SQLHANDLE environment = nullptr;
            ASSERT_EQ(SQL_SUCCESS, SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &environment));
            // As the exit handler would.
            DriverState::Set(DriverState::STATE_DESTROYED);

            SQLRETURN result = SQL_ERROR;
            // In the relaxed case success must not mean that the environment was freed: the same
            // handle is freed for real at the end of the pass.
            std::string printed = StderrOf([&]() { return SQLFreeHandle(SQL_HANDLE_ENV, environment); }, result);
            EXPECT_EQ(testCase.m_silent ? SQL_SUCCESS : SQL_ERROR, result) << testCase.m_relaxed;
            EXPECT_EQ(testCase.m_silent, printed.empty()) << printed;
            if (!testCase.m_silent)
            {
                EXPECT_THAT(printed, HasSubstr(":SQLFreeHandle_IMPL:"));
                EXPECT_THAT(printed, HasSubstr(": Driver already destroyed!\n"));
            }
            // Even a null connection gets success in the relaxed case, so this answer too comes
            // before any look at the handle.
            printed = StderrOf([&]() { return SQLDisconnect(nullptr); }, result);
            EXPECT_EQ(testCase.m_silent ? SQL_SUCCESS : SQL_ERROR, result);
            // Dropping a statement follows SQLFreeHandle's guard and so belongs to the relaxed
            // functions.
            printed = StderrOf([&]() { return SQLFreeStmt(nullptr, SQL_DROP); }, result);
            EXPECT_EQ(testCase.m_silent ? SQL_SUCCESS : SQL_ERROR, result);
            // Everything else refuses, relaxed or not; a new environment cannot start.
            printed = StderrOf([&]() { return SQLExecDirect(nullptr, nullptr, 0); }, result);
            EXPECT_EQ(SQL_ERROR, result);
            EXPECT_THAT(printed, HasSubstr(":SQLExecDirect:"));
            SQLHANDLE another = nullptr;
            printed = StderrOf([&]() { return SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &another); }, result);
            EXPECT_EQ(SQL_ERROR, result);
            EXPECT_THAT(printed, HasSubstr("Driver already destroyed!"));

            // Only the state was changed above and nothing was torn down, so setting it back makes
            // the environment usable again. Without this the guard would answer the call below,
            // and the environment would never be freed.
            DriverState::Set(DriverState::STATE_READY);
            ASSERT_EQ(SQL_SUCCESS, SQLFreeHandle(SQL_HANDLE_ENV, environment));
        }
    }

    // Handle types the exports refuse themselves -------------------------------------------

    TEST(ExportsTest, UnknownHandleTypesAndHandlesAreRefused)
    {
        // Handles are validated: a value no object was given is known to name nothing.
        ODBCDriverEnvironment settings(KelvoTest::SettingMap{{"EnableODBCHandleValidation", "1"}});
        ScopedEnvironment environment;
        // ODBC numbers its environment, connection, statement and descriptor handles 1 to 4, so 5
        // is none of them. The handle itself is valid; the type alone causes the refusal.
        EXPECT_EQ(SQL_ERROR, SQLFreeHandle(5, environment.Get()));
        // Again a valid environment handle, but a transaction cannot be ended on a statement, and
        // here the answer is SQL_INVALID_HANDLE and not SQL_ERROR.
        EXPECT_EQ(SQL_INVALID_HANDLE, SQLEndTran(SQL_HANDLE_STMT, environment.Get(), SQL_COMMIT));
        // The address of a local variable is neither null nor registered, so only a lookup among
        // the known handles can reject it.
        int notAHandle = 0;
        EXPECT_EQ(SQL_INVALID_HANDLE, SQLFreeHandle(SQL_HANDLE_STMT, &notAHandle));
        EXPECT_EQ(SQL_INVALID_HANDLE, SQLFreeStmt(&notAHandle, SQL_DROP));
        EXPECT_EQ(SQL_INVALID_HANDLE, SQLExecDirectW(&notAHandle, nullptr, 0));
        // None of the refused calls left a record, not even the two that were given this
        // environment's own handle.
        EXPECT_EQ(0u, EnvironmentDiagnostics(environment.Get()).GetNumberOfRecords());
    }

    TEST(ExportsTest, AConnectionTheDataSourceCannotMakeIsAGeneralErrorWithItsCause)
    {
        ODBCDriverEnvironment settings;
        ScopedEnvironment environment;
        SQLHANDLE connection = reinterpret_cast<SQLHANDLE>(0x1);
        EXPECT_EQ(SQL_ERROR, SQLAllocHandle(SQL_HANDLE_DBC, environment.Get(), &connection));
        SQLWCHAR state[6] = {};
        SQLINTEGER native = 0;
        SQLWCHAR text[256] = {};
        SQLSMALLINT length = 0;
        // The failed allocation made no connection that could carry the record, so it is read from
        // the environment that was passed in.
        ASSERT_EQ(SQL_SUCCESS, SQLGetDiagRecW(SQL_HANDLE_ENV, environment.Get(), 1, state, &native, text, 256, &length));
        EXPECT_EQ("HY000", KelvoTest::Utf8(state));
        EXPECT_EQ(12, native);
        // The test data source makes no DSI connections; its reason is the record's text.
        EXPECT_THAT(KelvoTest::Utf8(text), HasSubstr("no connections in these tests."));
        // Records are numbered from 1, so the lack of a second one shows that the failure posted
        // exactly one.
        EXPECT_EQ(SQL_NO_DATA, SQLGetDiagRecW(SQL_HANDLE_ENV, environment.Get(), 2, state, &native, text, 256, &length));
        // Reading the records again gives them again.
        EXPECT_EQ(SQL_SUCCESS, SQLGetDiagRecW(SQL_HANDLE_ENV, environment.Get(), 1, state, &native, text, 256, &length));
    }

    // Diagnostic functions ------------------------------------------------------------------

    class DiagnosticExportsTest : public ::testing::Test
    {
    protected:
        // Declared before the environment, so it is in place when the driver starts and still
        // there when the environment is freed, as members are destroyed in reverse order.
        ODBCDriverEnvironment m_settings;
        ScopedEnvironment m_environment;
    };

    TEST_F(DiagnosticExportsTest, AnsiTextIsCutBetweenUtf8CharactersWithTheFullLength)
    {
        DiagManager& diagnostics = EnvironmentDiagnostics(m_environment.Get());
        diagnostics.PostError(Kelvo::Support::DIAG_GENERAL_ERROR, Kelvo::Support::ODBC_ERROR, kelvo_wstring(u"Utf8Text"), -1, -1);

        SQLCHAR full[256] = {};
        SQLSMALLINT fullLength = 0;
        // A buffer larger than the text gives the whole message, against which each shorter read
        // below is compared.
        ASSERT_EQ(SQL_SUCCESS, SQLGetDiagRec(SQL_HANDLE_ENV, m_environment.Get(), 1, nullptr, nullptr, full, 256, &fullLength));
        const std::string text(reinterpret_cast<const char*>(full));
        // The reported length leaves out the terminating NUL.
        ASSERT_EQ(static_cast<std::size_t>(fullLength), text.size());
        // The sentence has characters of two, three and four bytes, so the loop below tries cuts
        // inside each kind. The literal is split before the e because a hex escape takes every hex
        // digit that follows it: \x9F and e in one piece would be read as a single escape.
        ASSERT_THAT(text, HasSubstr("Gr\xC3\xBC\xC3\x9F" "e \xE2\x82\xAC und \xF0\x9F\x98\x80 Ende."));

        // Runs up to fullLength + 1, the first size with room for the text and its NUL. At
        // fullLength the characters would fit but the NUL would not, so that size still counts as
        // a cut.
        for (SQLSMALLINT bufferLength = 0; bufferLength <= fullLength + 1; ++bufferLength)
        {
            // Eight spare bytes follow the part the call is told about. The first of them must
            // keep 0xAB; at size 0 that is buffer[0], so not even a NUL may be written.
            std::vector<SQLCHAR> buffer(static_cast<std::size_t>(bufferLength) + 8, 0xAB);
            // No length is negative, so a correct value afterwards shows that the call wrote it,
            // also when the text was cut.
            SQLSMALLINT length = -7;
            SQLCHAR state[6] = {};
            const SQLRETURN result = SQLGetDiagRec(
                SQL_HANDLE_ENV, m_environment.Get(), 1, state, nullptr, buffer.data(), bufferLength, &length);
            EXPECT_EQ(fullLength, length) << bufferLength;
            EXPECT_STREQ("HY000", reinterpret_cast<const char*>(state));
            EXPECT_EQ(0xAB, buffer[static_cast<std::size_t>(bufferLength)]) << "wrote past the buffer at " << bufferLength;
            if (bufferLength > fullLength)
            {
                EXPECT_EQ(SQL_SUCCESS, result);
                EXPECT_EQ(text, reinterpret_cast<const char*>(buffer.data()));
                continue;
            }
            EXPECT_EQ(SQL_SUCCESS_WITH_INFO, result) << bufferLength;
            // Nothing was written, so there is no NUL to end a string and the checks below cannot
            // read the buffer.
            if (0 == bufferLength)
            {
                continue;
            }
            const std::string written(reinterpret_cast<const char*>(buffer.data()));
            // One byte of the buffer belongs to the NUL.
            ASSERT_LE(written.size(), static_cast<std::size_t>(bufferLength - 1));
            EXPECT_EQ(text.substr(0, written.size()), written);
            // Never mid-character: the next byte starts a character, and no longer prefix
            // of whole characters fits.
            const unsigned char next = static_cast<unsigned char>(text[written.size()]);
            // A UTF-8 continuation byte has the form 10xxxxxx, so masking with 0xC0 gives 0x80 for
            // it and something else for a byte that starts a character.
            EXPECT_NE(0x80, next & 0xC0) << bufferLength;
            // Finds the longest cut that fits and ends between characters. For a text beginning
            // "Gr\xC3\xBC" and a buffer of 4, up to 3 bytes fit: cuts 0, 1 and 2 lie before G, r
            // and \xC3, but cut 3 lies before the continuation byte \xBC, so longest is 2 and just
            // "Gr" may be written.
            std::size_t longest = 0;
            for (std::size_t cut = 0; cut <= static_cast<std::size_t>(bufferLength - 1); ++cut)
            {
                if ((cut == text.size()) || (0x80 != (static_cast<unsigned char>(text[cut]) & 0xC0)))
                {
                    longest = cut;
                }
            }
            EXPECT_EQ(longest, written.size()) << bufferLength;
        }
    }

    TEST_F(DiagnosticExportsTest, ANegativeBufferLengthFailsAndKeepsTheRecords)
    {
        DiagManager& diagnostics = EnvironmentDiagnostics(m_environment.Get());
        diagnostics.PostError(Kelvo::Support::DIAG_GENERAL_ERROR, Kelvo::Support::ODBC_ERROR, kelvo_wstring(u"Utf8Text"), -1, -1);
        SQLCHAR narrow[8] = {};
        SQLWCHAR wide[8] = {};
        EXPECT_EQ(SQL_ERROR, SQLGetDiagRec(SQL_HANDLE_ENV, m_environment.Get(), 1, nullptr, nullptr, narrow, -1, nullptr));
        EXPECT_EQ(SQL_ERROR, SQLGetDiagRecW(SQL_HANDLE_ENV, m_environment.Get(), 1, nullptr, nullptr, wide, -1, nullptr));
        EXPECT_EQ(SQL_ERROR, SQLGetDiagField(SQL_HANDLE_ENV, m_environment.Get(), 1, SQL_DIAG_MESSAGE_TEXT, narrow, -1, nullptr));
        // The failed reads neither removed the record nor added one of their own to the area being
        // read.
        EXPECT_EQ(1u, diagnostics.GetNumberOfRecords());
        SQLINTEGER native = 0;
        // With no text buffer at all, nothing counts as cut and the result is plain success. A
        // real buffer of size 0 gives SQL_SUCCESS_WITH_INFO in the test above.
        EXPECT_EQ(SQL_SUCCESS, SQLGetDiagRec(SQL_HANDLE_ENV, m_environment.Get(), 1, nullptr, &native, nullptr, 0, nullptr));
        EXPECT_EQ(19, native);
    }

    TEST_F(DiagnosticExportsTest, WideTextIsCutOnWholeCodeUnitsWithTheFullLength)
    {
        DiagManager& diagnostics = EnvironmentDiagnostics(m_environment.Get());
        diagnostics.PostError(Kelvo::Support::DIAG_GENERAL_ERROR, Kelvo::Support::ODBC_ERROR, kelvo_wstring(u"Utf8Text"), -1, -1);
        SQLWCHAR full[256] = {};
        SQLSMALLINT fullLength = 0;
        ASSERT_EQ(SQL_SUCCESS, SQLGetDiagRecW(SQL_HANDLE_ENV, m_environment.Get(), 1, nullptr, nullptr, full, 256, &fullLength));

        // One unit more than the call is told about, filled with a pattern so that a write past
        // the end would show.
        SQLWCHAR small[5];
        std::memset(small, 0xEE, sizeof(small));
        SQLSMALLINT length = 0;
        // The size here is in characters: of the 4, three go to the text and the last to the NUL
        // at small[3].
        EXPECT_EQ(SQL_SUCCESS_WITH_INFO, SQLGetDiagRecW(SQL_HANDLE_ENV, m_environment.Get(), 1, nullptr, nullptr, small, 4, &length));
        EXPECT_EQ(fullLength, length);
        EXPECT_EQ(0, small[3]);
        EXPECT_EQ(0xEEEE, small[4]);
        // Field form, byte lengths: an odd buffer never holds half a code unit.
        unsigned char bytes[9];
        std::memset(bytes, 0xEE, sizeof(bytes));
        SQLSMALLINT byteLength = 0;
        // This function counts bytes. Of the 7 given, 6 make three whole units: two of text in
        // bytes 0 to 3 and the NUL in bytes 4 and 5. Byte 6 must stay as it was.
        EXPECT_EQ(SQL_SUCCESS_WITH_INFO, SQLGetDiagFieldW(SQL_HANDLE_ENV, m_environment.Get(), 1, SQL_DIAG_MESSAGE_TEXT, bytes, 7, &byteLength));
        // The full length comes back in bytes as well, two for each UTF-16 unit.
        EXPECT_EQ(2 * fullLength, byteLength);
        EXPECT_EQ(0, bytes[4]);
        EXPECT_EQ(0, bytes[5]);
        EXPECT_EQ(0xEE, bytes[6]);
    }

    TEST_F(DiagnosticExportsTest, StatementOnlyFieldsOnAnotherHandleFailWithoutALookup)
    {
        // A value that no call here should produce, so finding it unchanged after the loop shows
        // that the failed calls wrote nothing.
        SQLLEN row = 77;
        for (const SQLSMALLINT field : {SQL_DIAG_ROW_NUMBER, SQL_DIAG_COLUMN_NUMBER, SQL_DIAG_DYNAMIC_FUNCTION_CODE})
        {
            EXPECT_EQ(SQL_ERROR, SQLGetDiagFieldW(SQL_HANDLE_ENV, m_environment.Get(), 1, field, &row, 0, nullptr));
            // Even with a handle that names nothing.
            EXPECT_EQ(SQL_ERROR, SQLGetDiagFieldW(SQL_HANDLE_DBC, nullptr, 1, field, &row, 0, nullptr));
        }
        EXPECT_EQ(77, row);
        // With the statement type the field is allowed, so the call gets as far as the handle, and
        // the null handle is what fails.
        EXPECT_EQ(SQL_INVALID_HANDLE, SQLGetDiagFieldW(SQL_HANDLE_STMT, nullptr, 1, SQL_DIAG_ROW_NUMBER, &row, 0, nullptr));
        // Row counts pass on to the area.
        EXPECT_EQ(SQL_SUCCESS, SQLGetDiagFieldW(SQL_HANDLE_ENV, m_environment.Get(), 0, SQL_DIAG_ROW_COUNT, &row, 0, nullptr));
        EXPECT_EQ(0, row);
    }

    TEST_F(DiagnosticExportsTest, AnsiFieldsOfRecordsAndHeader)
    {
        DiagManager& diagnostics = EnvironmentDiagnostics(m_environment.Get());
        diagnostics.PostError(Kelvo::Support::DIAG_GENERAL_ERROR, Kelvo::Support::ODBC_ERROR, kelvo_wstring(u"Utf8Text"), -1, -1);
        SQLCHAR text[16] = {};
        SQLSMALLINT length = 0;
        EXPECT_EQ(SQL_SUCCESS, SQLGetDiagField(SQL_HANDLE_ENV, m_environment.Get(), 1, SQL_DIAG_SQLSTATE, text, 16, &length));
        EXPECT_STREQ("HY000", reinterpret_cast<const char*>(text));
        // The five characters of the state, without the NUL.
        EXPECT_EQ(5, length);
        EXPECT_EQ(SQL_SUCCESS, SQLGetDiagField(SQL_HANDLE_ENV, m_environment.Get(), 1, SQL_DIAG_CLASS_ORIGIN, text, 16, &length));
        EXPECT_STREQ("ISO 9075", reinterpret_cast<const char*>(text));
        SQLINTEGER count = 0;
        // Number fields have a fixed size, so the buffer length of 0 does not stop the count from
        // being written.
        EXPECT_EQ(SQL_SUCCESS, SQLGetDiagField(SQL_HANDLE_ENV, m_environment.Get(), 0, SQL_DIAG_NUMBER, &count, 0, nullptr));
        EXPECT_EQ(1, count);
        // A record past the last is no data, whereas asking the header for a record field, as the
        // next call does, is an error.
        EXPECT_EQ(SQL_NO_DATA, SQLGetDiagField(SQL_HANDLE_ENV, m_environment.Get(), 2, SQL_DIAG_SQLSTATE, text, 16, &length));
        EXPECT_EQ(SQL_ERROR, SQLGetDiagField(SQL_HANDLE_ENV, m_environment.Get(), 0, SQL_DIAG_SQLSTATE, text, 16, &length));
    }

    // A call frame that knows stand-in statements -----------------------------------------

    /// A statement as far as the export layer sees one: a registered object with a
    /// diagnostics area.
    class StandInStatement : public ObjectWithHandle
    {
    public:
        explicit StandInStatement(Kelvo::Support::SharedPtr<Kelvo::DSI::DSIMessageSource> in_source)
            : m_diagnostics(std::move(in_source))
        {
        }

        // Public because RegistryFrame hands out its address, which is valid as long as the
        // statement lives.
        DiagManager m_diagnostics;
    };

    /// Finds statements in the driver's registry, as the connection layer's frame will.
    class RegistryFrame : public Kelvo::ODBC::CallFrame
    {
    public:
        // Returns null for any other handle type and for a statement the registry does not know.
        // The exports then answer SQL_INVALID_HANDLE, as the test below shows for a statement.
        DiagManager* GetDiagManager(SQLSMALLINT in_handleType, SQLHANDLE in_handle) override
        {
            if (SQL_HANDLE_STMT != in_handleType)
            {
                return nullptr;
            }
            StandInStatement* const statement = DriverSingleton::GetInstanceUnlocked()->GetStatement<StandInStatement>(in_handle);
            return (nullptr == statement) ? nullptr : &statement->m_diagnostics;
        }

        // Counts and unregisters but deletes nothing, because the test keeps its statement on the
        // stack. Whatever is not a registered statement goes on to the base class.
        SQLRETURN FreeHandle(SQLSMALLINT in_handleType, SQLHANDLE in_handle) override
        {
            if ((SQL_HANDLE_STMT == in_handleType) &&
                (nullptr != DriverSingleton::GetInstanceUnlocked()->GetStatement<StandInStatement>(in_handle)))
            {
                ++m_freed;
                DriverSingleton::GetInstanceUnlocked()->UnregisterStatement(in_handle);
                return SQL_SUCCESS;
            }
            return CallFrame::FreeHandle(in_handleType, in_handle);
        }

        // Notes the form before it throws, so the test can tell which export made the call. The
        // exception takes the place of a failing body and must not get past the export.
        SQLRETURN SQLSetCursorName(Kelvo::ODBC::ApiForm in_form, SQLHSTMT, SQLPOINTER, SQLSMALLINT) override
        {
            m_lastForm = in_form;
            throw std::runtime_error("no engine here");
        }

        int m_freed = 0;
        // Starts as wide, so finding ANSI later proves that the narrow export passed its own form.
        Kelvo::ODBC::ApiForm m_lastForm = Kelvo::ODBC::ApiForm::API_WIDE;
    };

    // Installs a frame for the length of a scope and then puts back the one that SetCallFrame
    // returned. It does not own the frame, which must outlive it.
    class ScopedFrame
    {
    public:
        explicit ScopedFrame(Kelvo::ODBC::CallFrame* in_frame) : m_previous(Kelvo::ODBC::SetCallFrame(in_frame))
        {
        }

        ~ScopedFrame()
        {
            Kelvo::ODBC::SetCallFrame(m_previous);
        }

    private:
        Kelvo::ODBC::CallFrame* m_previous;
    };

    TEST(RegistryExportsTest, AStatementDeletedByItsConnectionAnswersInvalidHandle)
    {
        // Validation is on, so a handle that has gone stale is looked up and refused.
        ODBCDriverEnvironment settings(KelvoTest::SettingMap{{"EnableODBCHandleValidation", "1"}});
        ScopedEnvironment environment;
        RegistryFrame frame;
        // Declared after the frame and so destroyed before it: the driver never holds a pointer to
        // a dead frame.
        ScopedFrame installed(&frame);
        auto* const driver = DriverSingleton::GetInstanceUnlocked();
        StandInStatement statement(DriverSingleton::GetInstanceUnlocked()
                                       ->GetEnvironment(environment.Get())
                                       ->GetDSIEnvironment()
                                       .GetMessageSource());
        // The registry gives out the handle, while the statement itself remains a local of this
        // test.
        const SQLHANDLE handle = driver->RegisterStatement(&statement);

        // A call whose body throws leaves one HY000 record on the statement.
        SQLWCHAR text[] = {u'X', 0};
        // SQL_NTS says that the text ends at its NUL, so no length has to be given.
        EXPECT_EQ(SQL_ERROR, SQLSetCursorNameW(handle, text, SQL_NTS));
        EXPECT_EQ(SQL_ERROR, SQLSetCursorName(handle, reinterpret_cast<SQLCHAR*>(const_cast<char*>("X")), SQL_NTS));
        // The narrow call came last, so its form is the one that remains.
        EXPECT_EQ(Kelvo::ODBC::ApiForm::API_ANSI, frame.m_lastForm);
        SQLWCHAR state[6] = {};
        SQLWCHAR message[128] = {};
        SQLSMALLINT length = 0;
        // The export finds this record through the frame's GetDiagManager, just as it finds the
        // area for any statement here.
        ASSERT_EQ(SQL_SUCCESS, SQLGetDiagRecW(SQL_HANDLE_STMT, handle, 1, state, nullptr, message, 128, &length));
        EXPECT_EQ("HY000", KelvoTest::Utf8(state));
        EXPECT_THAT(KelvoTest::Utf8(message), HasSubstr("no engine here"));

        // The connection deletes the statement (a disconnect) and unregisters it.
        driver->UnregisterStatement(handle);
        // The object itself is still alive on the stack, so the refusal comes from the registry
        // and not from the state of the memory.
        EXPECT_EQ(SQL_INVALID_HANDLE, SQLGetDiagRecW(SQL_HANDLE_STMT, handle, 1, state, nullptr, message, 128, &length));
        EXPECT_EQ(SQL_INVALID_HANDLE, SQLFreeHandle(SQL_HANDLE_STMT, handle));
        EXPECT_EQ(SQL_INVALID_HANDLE, SQLFreeStmt(handle, SQL_DROP));
        // Neither way of freeing the handle reached the counting branch of the frame.
        EXPECT_EQ(0, frame.m_freed);
    }

    // Events ---------------------------------------------------------------------------------

    std::vector<std::pair<int, void*>> g_events;

    // Handed over as a function's address, it has no state of its own and therefore appends to the
    // global list. The context is stored as it comes, because its meaning depends on the event.
    void RecordEvent(int in_event, void* in_context)
    {
        g_events.emplace_back(in_event, in_context);
    }

    class EventDriver : public KelvoTest::CountingDriver
    {
    public:
        EventHandler GetEventHandler() override
        {
            return &RecordEvent;
        }

        // Hands the new driver to the caller as a raw pointer. No library is loaded for it, so the
        // function's own address serves as a module handle that is not null.
        static IDriver* Create(void*& out_moduleHandle)
        {
            out_moduleHandle = reinterpret_cast<void*>(&EventDriver::Create);
            return new EventDriver();
        }
    };

    TEST(EventHandlerHelperTest, AStartedFunctionReportsItsStartAndEndAndAnUnstartedOneNothing)
    {
        ODBCDriverEnvironment settings;
        // Has to happen before the environment is allocated, because that is when the driver is
        // created.
        const auto previous = Kelvo::DSI::SharedSingletonManager::SetCreateDriverFunction(&EventDriver::Create);
        {
            ScopedEnvironment environment;
            Kelvo::DSI::IEnvironment* const dsiEnvironment =
                &DriverSingleton::GetInstanceUnlocked()->GetEnvironment(environment.Get())->GetDSIEnvironment();
            // Drops whatever starting the environment reported, so that the count below covers the
            // two helpers alone.
            g_events.clear();
            {
                // The helper reports the end from its destructor, so the block has to close before
                // the events are checked.
                Kelvo::ODBC::EventHandlerHelper helper(SQL_API_SQLGETENVATTR);
                helper.StartEnvironmentFunction(dsiEnvironment);
            }
            {
                // Constructed and destroyed without a start, so neither step may add an event.
                Kelvo::ODBC::EventHandlerHelper helper(SQL_API_SQLCOLUMNS);
            }
            ASSERT_EQ(2u, g_events.size());
            EXPECT_EQ(2, g_events[0].first);
            // The start event carries the environment as its context, by address.
            EXPECT_EQ(static_cast<void*>(dsiEnvironment), g_events[0].second);
            EXPECT_EQ(5, g_events[1].first);
            // The end event carries the function's number inside the pointer value. It is not an
            // address and must not be dereferenced, so it is converted back to an integer.
            EXPECT_EQ(SQL_API_SQLGETENVATTR, reinterpret_cast<std::uintptr_t>(g_events[1].second));
        }
        // Put back after the inner block has freed the environment, so that later tests start the
        // usual driver.
        Kelvo::DSI::SharedSingletonManager::SetCreateDriverFunction(previous);
    }
}
