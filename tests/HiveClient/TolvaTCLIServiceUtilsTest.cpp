// The status check turns failed replies into the driver's errors, tells which failures a new
// session may mend, and closes operations without ever raising.
#include "HiveClient/TolvaTCLIServiceUtils.h"

#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include <gtest/gtest.h>
#include <thrift/protocol/TBinaryProtocol.h>
#include <thrift/transport/TSocket.h>

#include "DriverCommon/TolvaSettings.h"
#include "Support/ErrorException.h"
#include "Support/PlatformAbstraction/Threading/CriticalSection.h"
#include "generated/TCLIService.h"

using Kelvo::Tolva::TolvaSettings;
using Kelvo::Tolva::TolvaTCLIServiceUtils;
namespace tcli = apache::hive::service::cli::thrift;

namespace
{
    // The locks stand before the settings because members are built in declaration order: the
    // settings take the addresses of three locks that already exist. Destruction runs the other
    // way, so the locks also outlive the settings that point at them.
    struct UtilsSettings
    {
        Kelvo::Support::CriticalSection m_locks[3];
        TolvaSettings m_settings{&m_locks[0], &m_locks[1], &m_locks[2]};
    };

    // Builds a reply the way a server leaves fields out. Thrift's __set_ methods store the value
    // and also mark the optional field as present, so an error code of 0, an empty state or an
    // empty message leaves the field absent rather than present and empty. A table row holding 0
    // or "" therefore stands for a reply without that field.
    tcli::TStatus MakeStatus(tcli::TStatusCode::type in_code, std::int32_t in_errorCode, const std::string& in_sqlState,
                             const std::string& in_message)
    {
        tcli::TStatus status;
        status.__set_statusCode(in_code);
        if (0 != in_errorCode)
        {
            status.__set_errorCode(in_errorCode);
        }
        if (!in_sqlState.empty())
        {
            status.__set_sqlState(in_sqlState);
        }
        if (!in_message.empty())
        {
            status.__set_errorMessage(in_message);
        }
        return status;
    }

    struct StatusCase
    {
        // Shown through SCOPED_TRACE, so a failed check in the shared loop names its row.
        const char* m_name;
        tcli::TStatusCode::type m_code;
        std::int32_t m_errorCode;
        const char* m_sqlState;
        // Both input and expectation: the text goes into the status and must come back unchanged
        // as the last parameter of the error, unless it is empty.
        const char* m_message;
        bool m_useServerState;
        const char* m_key;    // null: no error
        // The rows expect the state to be picked in steps. A server state of five characters other
        // than HY000 wins; otherwise the five characters after "SQLSTATE: " in the message;
        // otherwise the driver's own, 42000 for a syntax error and HY000 for the rest. With server
        // states switched off both server sources are passed over. A missing database keeps 42000
        // although the server sent 08S01.
        const char* m_state;
    };

    constexpr tcli::TStatusCode::type STATUS_ERROR = tcli::TStatusCode::ERROR_STATUS;

    // The rows fix how the key is chosen for a failed status that has a message. An exception name
    // such as ParseException in the text, a code from 10000 to 19999, or a state that begins with
    // the number 42000 makes it a syntax or semantic error. Otherwise a non-zero code gives the
    // client status error and a missing code the error without a code. So 19999 is a syntax error
    // and 20000 is not, and "42000xyz" counts while "X42000" does not.
    const StatusCase STATUS_CASES[] = {
        {"success", tcli::TStatusCode::SUCCESS_STATUS, 0, "", "", true, nullptr, ""},
        {"success with info and message", tcli::TStatusCode::SUCCESS_WITH_INFO_STATUS, 1, "HY000", "warn", true, nullptr, ""},
        {"missing database keeps 42000 over server state", STATUS_ERROR, 0, "08S01",
         "org.x.NoSuchDatabaseException: nope", true, "TolvaHQLSyntaxOrSemanticError", "42000"},
        {"parse error", STATUS_ERROR, 40000, "", "ParseException line 1", true, "TolvaHQLSyntaxOrSemanticError", "42000"},
        {"parse error with server state", STATUS_ERROR, 40000, "42S02", "AnalysisException: t", true,
         "TolvaHQLSyntaxOrSemanticError", "42S02"},
        {"server state ignored when switched off", STATUS_ERROR, 40000, "42S02", "NoSuchTableException", false,
         "TolvaHQLSyntaxOrSemanticError", "42000"},
        {"error code 10000", STATUS_ERROR, 10000, "", "bad", true, "TolvaHQLSyntaxOrSemanticError", "42000"},
        {"error code 19999", STATUS_ERROR, 19999, "", "bad", true, "TolvaHQLSyntaxOrSemanticError", "42000"},
        {"error code 20000", STATUS_ERROR, 20000, "", "bad", true, "TolvaTCLIServiceClientStatusError", "HY000"},
        {"state 42000 then letters", STATUS_ERROR, 0, "42000xyz", "bad", true, "TolvaHQLSyntaxOrSemanticError", "42000"},
        {"state starting with a letter", STATUS_ERROR, 0, "X42000", "bad", true, "TolvaServerStatusErrorWithoutCode",
         "HY000"},
        {"long digit run does not overflow into 42000", STATUS_ERROR, 0, "99999999999999942000", "bad", true,
         "TolvaServerStatusErrorWithoutCode", "HY000"},
        // A code of 0 is no code: the server's message and state, never "error 0".
        {"error code 0", STATUS_ERROR, 0, "HY000", "poll-zero", true, "TolvaServerStatusErrorWithoutCode", "HY000"},
        {"error code 0 with server state", STATUS_ERROR, 0, "22012", "divide by zero", true,
         "TolvaServerStatusErrorWithoutCode", "22012"},
        {"error code 1", STATUS_ERROR, 1, "HY000", "one", true, "TolvaTCLIServiceClientStatusError", "HY000"},
        {"other failure with server state", STATUS_ERROR, 3, "08S01", "gone", true, "TolvaTCLIServiceClientStatusError",
         "08S01"},
        {"four-character state ignored", STATUS_ERROR, 3, "08S0", "gone", true, "TolvaTCLIServiceClientStatusError",
         "HY000"},
        // The general HY000, or no state, gives way to the one the server's message names.
        {"general state, message naming a state", STATUS_ERROR, 0, "HY000",
         "[CAST_INVALID_INPUT] The value 'x' cannot be cast. SQLSTATE: 22018\n== SQL ==\nSELECT 1", true,
         "TolvaServerStatusErrorWithoutCode", "22018"},
        {"no state, message naming a state", STATUS_ERROR, 0, "", "[DIVIDE_BY_ZERO] Division by zero. SQLSTATE: 22012", true,
         "TolvaServerStatusErrorWithoutCode", "22012"},
        {"named state of a syntax error", STATUS_ERROR, 0, "HY000", "AnalysisException: [X] no. SQLSTATE: 42K09; line 1", true,
         "TolvaHQLSyntaxOrSemanticError", "42K09"},
        {"first named state", STATUS_ERROR, 3, "HY000", "a SQLSTATE: 22003 then SQLSTATE: 22012", true,
         "TolvaTCLIServiceClientStatusError", "22003"},
        {"server's own state kept over the named one", STATUS_ERROR, 0, "22003", "x. SQLSTATE: 22018", true,
         "TolvaServerStatusErrorWithoutCode", "22003"},
        {"named state ignored when server states are off", STATUS_ERROR, 0, "HY000", "x. SQLSTATE: 22018", false,
         "TolvaServerStatusErrorWithoutCode", "HY000"},
        {"named state cut short", STATUS_ERROR, 0, "HY000", "x. SQLSTATE: 2201", true, "TolvaServerStatusErrorWithoutCode", "HY000"},
        {"named state with a blank", STATUS_ERROR, 0, "HY000", "x. SQLSTATE: 22 18", true, "TolvaServerStatusErrorWithoutCode", "HY000"},
        {"no message", STATUS_ERROR, 0, "", "", true, "ErrorFromHiveWithEmptyErrorMsg", "HY000"},
        {"invalid handle without message", tcli::TStatusCode::INVALID_HANDLE_STATUS, 0, "", "", true,
         "ErrorFromHiveWithEmptyErrorMsg", "HY000"},
    };

    TEST(TolvaTCLIServiceUtils, ThrowOnNotSuccessMapsStatusToKeyAndState)
    {
        for (const StatusCase& c : STATUS_CASES)
        {
            SCOPED_TRACE(c.m_name);
            // A fresh settings object for each row keeps one row's m_useSqlStateFromServer from
            // leaking into the next.
            UtilsSettings settings;
            settings.m_settings.m_useSqlStateFromServer = c.m_useServerState;
            const tcli::TStatus status = MakeStatus(c.m_code, c.m_errorCode, c.m_sqlState, c.m_message);
            // A null key marks a row that must not raise. The status is decided by its code alone
            // here: the second row carries an error code, a state and a message, and still passes
            // as a success.
            if (nullptr == c.m_key)
            {
                EXPECT_NO_THROW(TolvaTCLIServiceUtils::ThrowOnNotSuccess(status, "ExecuteStatement", nullptr,
                                                                         &settings.m_settings));
                continue;
            }
            try
            {
                TolvaTCLIServiceUtils::ThrowOnNotSuccess(status, "ExecuteStatement", nullptr, &settings.m_settings);
                // Reached when the call returns without raising. ADD_FAILURE records the failure
                // without leaving the function, so the remaining rows are still checked.
                ADD_FAILURE() << "no error raised";
            }
            catch (const Kelvo::Support::ErrorException& e)
            {
                EXPECT_EQ(c.m_key, e.GetMessageKeyOrText().GetAsUTF8());
                // STREQ compares the characters; EXPECT_EQ on two C strings would compare their
                // addresses. The custom state is checked on errors with the driver's own state as
                // well, so a raised error has to carry it in either case.
                EXPECT_STREQ(c.m_state, e.GetCustomState().GetCString());
                EXPECT_EQ(100, e.GetComponentId());
                const auto& parameters = e.GetMessageParameters();
                // An assertion rather than an expectation, because the lines below read the first
                // and last parameter and both are undefined on an empty list. It leaves the whole
                // test, so later rows are not run once it fails.
                ASSERT_FALSE(parameters.empty());
                if (0 == std::string(c.m_key).compare("ErrorFromHiveWithEmptyErrorMsg"))
                {
                    // There is no server text to repeat, so the first parameter has to begin with
                    // the name of the request passed in. Calling rfind with position 0 tests for a
                    // prefix: it gives 0 if the text starts with "ExecuteStatement " and npos
                    // otherwise.
                    EXPECT_EQ(0u, parameters[0].GetAsUTF8().rfind("ExecuteStatement ", 0)) << parameters[0].GetAsUTF8();
                }
                else
                {
                    EXPECT_EQ(c.m_message, parameters.back().GetAsUTF8());
                }
                if (0 == std::string(c.m_key).compare("TolvaTCLIServiceClientStatusError"))
                {
                    // The code comes first and the server's message last: for code 3 and message
                    // "gone" the first parameter is "3" and the last is "gone".
                    EXPECT_EQ(std::to_string(c.m_errorCode), parameters[0].GetAsUTF8());
                }
                if (0 == std::string(c.m_key).compare("TolvaServerStatusErrorWithoutCode"))
                {
                    // With no code to show, the message is the sole parameter. A second one would
                    // mean that a made-up "0" had slipped in.
                    EXPECT_EQ(1u, parameters.size());
                }
            }
        }
    }

    // Whatever a server puts in the state, the error carries the server's message, and a state
    // that is not five printable characters once trimmed gives way to the driver's own.
    TEST(TolvaTCLIServiceUtils, AMalformedServerStateGivesTheDriversStateAndTheServersMessage)
    {
        const struct
        {
            const char* m_name;
            // A std::string and not a C string, since two rows hold NUL bytes and are built with
            // an explicit length of 5; a C string would end at "HY" or "08". The control-byte row
            // splits its literal after \x01 because a hex escape swallows every hex digit that
            // follows, and "\x011" would be one escape.
            std::string m_sqlState;
            const char* m_state;
        } cases[] = {
            {"trailing blank", "HY00 ", "HY000"},
            {"leading blank", " 0800", "HY000"},
            {"blanks only", "     ", "HY000"},
            {"NUL bytes", std::string("HY\0\0\0", 5), "HY000"},
            {"NUL inside", std::string("08\0S1", 5), "HY000"},
            {"control byte", "08S\x01" "1", "HY000"},
            {"state surrounded by blanks", " 08S01 ", "08S01"},
        };
        for (const auto& c : cases)
        {
            SCOPED_TRACE(c.m_name);
            UtilsSettings settings;
            // The code 3 fixes the key, so the rows differ in the state alone. "HY00 " has five
            // characters as received but four once trimmed and gives way to HY000, while " 08S01 "
            // has seven and is trimmed to a usable five. That last row also relies on server
            // states being switched on by default.
            const tcli::TStatus status = MakeStatus(STATUS_ERROR, 3, c.m_sqlState, "server says no");
            try
            {
                TolvaTCLIServiceUtils::ThrowOnNotSuccess(status, "OpenSession", nullptr, &settings.m_settings);
                ADD_FAILURE() << "no error raised";
            }
            catch (const Kelvo::Support::ErrorException& e)
            {
                EXPECT_EQ("TolvaTCLIServiceClientStatusError", e.GetMessageKeyOrText().GetAsUTF8());
                EXPECT_STREQ(c.m_state, e.GetCustomState().GetCString());
                ASSERT_FALSE(e.GetMessageParameters().empty());
                EXPECT_EQ("server says no", e.GetMessageParameters().back().GetAsUTF8());
            }
        }
    }

    struct SessionCase
    {
        const char* m_name;
        tcli::TStatusCode::type m_code;
        std::int32_t m_errorCode;
        const char* m_sqlState;
        const char* m_message;
        // The answer expected while automatic recovery is on. With it off the same row must answer
        // false.
        bool m_expected;
    };

    // An invalid-handle status is enough by itself, even without a message. Any other failure
    // needs the exact text "Invalid SessionHandle", letter case included, and must not look like
    // an error of the statement: a state beginning with 42000 or a code of 10000 or 49999 rules it
    // out, while 50000 lets it through again. Success codes answer false whatever the message
    // says.
    const SessionCase SESSION_CASES[] = {
        {"invalid handle", tcli::TStatusCode::INVALID_HANDLE_STATUS, 0, "", "", true},
        {"success", tcli::TStatusCode::SUCCESS_STATUS, 0, "", "Invalid SessionHandle", false},
        {"success with info", tcli::TStatusCode::SUCCESS_WITH_INFO_STATUS, 0, "", "Invalid SessionHandle", false},
        {"message names the session", STATUS_ERROR, 0, "HY000", "Invalid SessionHandle: abc", true},
        {"other letter case", STATUS_ERROR, 0, "", "invalid sessionhandle", false},
        {"syntax state", STATUS_ERROR, 0, "42000x", "Invalid SessionHandle", false},
        {"code 10000", STATUS_ERROR, 10000, "", "Invalid SessionHandle", false},
        {"code 49999", STATUS_ERROR, 49999, "", "Invalid SessionHandle", false},
        {"code 50000", STATUS_ERROR, 50000, "", "Invalid SessionHandle", true},
        {"unrelated error", STATUS_ERROR, 0, "", "out of memory", false},
    };

    TEST(TolvaTCLIServiceUtils, IsInvalidSessionStatusTellsRecoverableFailures)
    {
        // Left at its defaults, so the rows that expect true also show that recovery is on unless
        // it is switched off.
        UtilsSettings settings;
        UtilsSettings off;
        off.m_settings.m_invalidSessionAutoRecover = false;
        for (const SessionCase& c : SESSION_CASES)
        {
            SCOPED_TRACE(c.m_name);
            const tcli::TStatus status = MakeStatus(c.m_code, c.m_errorCode, c.m_sqlState, c.m_message);
            EXPECT_EQ(c.m_expected, Kelvo::Tolva::IsInvalidSessionStatus(status, &settings.m_settings));
            EXPECT_FALSE(Kelvo::Tolva::IsInvalidSessionStatus(status, &off.m_settings));
        }
    }

    /// A connection whose close call fails the way the given exception does.
    class ThrowingCloseClient : public tcli::TCLIServiceNull
    {
    public:
        explicit ThrowingCloseClient(int in_kind) : m_kind(in_kind)
        {
        }

        void CloseOperation(tcli::TCloseOperationResp& /* out_response */,
                            const tcli::TCloseOperationReq& /* in_request */) override
        {
            // Counted before anything is thrown, so failed attempts are included and the test can
            // tell one attempt from a repeated one.
            ++m_calls;
            if (1 == m_kind)
            {
                throw Kelvo::Support::ErrorException(Kelvo::Support::DIAG_GENERAL_ERROR, 100,
                                                     Kelvo::Support::kelvo_wstring(u"TolvaHiveError"));
            }
            if (2 == m_kind)
            {
                // An int does not derive from std::exception, so a handler for that class would
                // miss it; only a catch-all keeps it from leaving CloseOperationNoThrow.
                throw 7;
            }
        }

        int m_kind;
        int m_calls = 0;
    };

    TEST(TolvaTCLIServiceUtils, CloseOperationNoThrowReportsFailuresByItsResult)
    {
        const tcli::TOperationHandle handle;
        for (int kind : {0, 1, 2})
        {
            SCOPED_TRACE(kind);
            ThrowingCloseClient client(kind);
            // Starts as true so that the false expected for kinds 1 and 2 has to come from the
            // call. For kind 0 the surrounding EXPECT_NO_THROW shows that the call did return.
            bool closed = true;
            EXPECT_NO_THROW(closed = Kelvo::Tolva::CloseOperationNoThrow(handle, &client, nullptr));
            EXPECT_EQ(0 == kind, closed);
            // A failed close is tried once and not repeated.
            EXPECT_EQ(1, client.m_calls);
        }
        // A null connection is reported as not closed and must not be called through.
        EXPECT_FALSE(Kelvo::Tolva::CloseOperationNoThrow(handle, nullptr, nullptr));
    }

    TEST(TolvaTCLIServiceUtils, CloseOperationNoThrowOnAGoneConnectionIsQuiet)
    {
        // A socket never opened fails every write as a transport error.
        auto socket = std::make_shared<apache::thrift::transport::TSocket>("127.0.0.1", 1);
        // The generated client runs here instead of the throwing class above, so the failure is
        // Thrift's own transport exception. The binary protocol sits directly on the socket with
        // no buffer between them, so the very first write meets the closed socket. The test never
        // calls open, and port 1 does not have to exist.
        tcli::TCLIServiceClient client(std::make_shared<apache::thrift::protocol::TBinaryProtocol>(socket));
        bool closed = true;
        EXPECT_NO_THROW(closed = Kelvo::Tolva::CloseOperationNoThrow(tcli::TOperationHandle(), &client, nullptr));
        EXPECT_FALSE(closed);
    }
}


namespace
{
    // A file that cannot be opened yields an empty string and no error. The test below still
    // notices: without message texts every raised key is reported as missing, and without sources
    // the count at its end stays under 8.
    std::string ReadWholeFile(const std::filesystem::path& in_path)
    {
        std::ifstream in(in_path);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    // Every message key the service client raises has a text in the driver's message file,
    // and no two texts of that file share a key or a native error code.
    TEST(TolvaTCLIServiceUtils, EveryRaisedKeyHasAMessageText)
    {
        const std::filesystem::path root(KELVO_SOURCE_DIR);
        const std::string messages = ReadWholeFile(root / "Core/Resources/Messages/en-US/FeldspireMessages.xml");
        std::set<std::string> keys;
        std::set<std::string> codes;
        // The key and its native code must stand next to each other in this order, with one blank
        // between them. An entry written in another layout is not collected, and its key is then
        // reported as missing as soon as a source raises it.
        const std::regex entry("Key=\"([A-Za-z0-9]+)\" NativeErrorCode=\"([0-9]+)\"");
        for (std::sregex_iterator it(messages.begin(), messages.end(), entry), end; it != end; ++it)
        {
            // insert reports false in second when the value was already in the set, which is how a
            // duplicate shows.
            EXPECT_TRUE(keys.insert((*it)[1]).second) << "key twice: " << (*it)[1];
            EXPECT_TRUE(codes.insert((*it)[2]).second) << "code twice: " << (*it)[2];
        }
        // Works on the source text, not on the code: a u"..." literal made of letters and digits
        // that begins with Tolva or ErrorFrom counts as a message key, wherever it stands. A
        // literal of that form used for something else in this directory would need an entry in
        // the message file too.
        const std::regex raised("u\"((Tolva|ErrorFrom)[A-Za-z0-9]+)\"");
        std::size_t seen = 0;
        // Visits the direct entries of the directory, headers as well as sources, and does not go
        // down into subdirectories.
        for (const auto& file : std::filesystem::directory_iterator(root / "HiveClient"))
        {
            const std::string source = ReadWholeFile(file.path());
            // The iterator keeps pointers into the source text and to the expression, so both have
            // to be named variables that live through the loop; temporaries would leave it
            // dangling.
            for (std::sregex_iterator it(source.begin(), source.end(), raised), end; it != end; ++it)
            {
                ++seen;
                EXPECT_EQ(1u, keys.count((*it)[1])) << (*it)[1] << " raised in " << file.path().filename();
            }
        }
        // Keeps the test from passing on nothing. If the pattern or the directory stopped
        // matching, the loop would check no key at all and succeed. Occurrences are counted, so
        // one key raised twice counts as two.
        EXPECT_LE(8u, seen);
    }
}
