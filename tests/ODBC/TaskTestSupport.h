/*
 * Lets a test run task code against fakes whose public fields it sets beforehand and reads
 * afterwards. A task calls a method of a fake; the method notes arguments in fields, may fill
 * outputs from other fields, and ends in Call, which logs the name and gives the scripted result.
 * The statement fake owns a connection fake, but the two keep separate logs, behaviours and
 * diagnostics. Building either one asks the running DSI driver for its message source, so the
 * fixture at the end has to start the driver first.
 */
#pragma once

// Stand-in connection and statement objects for the task kinds: they record what the kinds
// pass them, write scripted outputs, and behave as a test says (return a code, throw).

#include <sql.h>
#include <sqlext.h>
#include <sqlucode.h>

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "DSI/DSIDriverSingleton.h"
#include "DSI/IDriver.h"
#include "ODBC/ODBCDiagnostics/DiagManager.h"
#include "ODBC/ODBCTestSupport.h"
#include "ODBC/Task/ITaskHandles.h"
#include "Support/Variant.h"

namespace KelvoTest
{
    /// The SQLSTATEs of an area's records, in order.
    inline std::vector<std::string> States(Kelvo::ODBC::DiagManager& in_diagnostics)
    {
        std::vector<std::string> states;
        // Record numbers start at 1 and the loop ends at the first number that gives SQL_NO_DATA,
        // so an area without records gives an empty vector. Any other return code still counts as
        // a record.
        for (SQLSMALLINT record = 1;; ++record)
        {
            // Six units hold the five characters of a SQLSTATE and its terminator.
            SQLWCHAR state[6] = {};
            SQLINTEGER native = 0;
            SQLWCHAR text[512] = {};
            SQLSMALLINT length = 0;
            if (SQL_NO_DATA == in_diagnostics.SQLGetDiagRecW(record, state, &native, text, 512, &length))
            {
                return states;
            }
            states.push_back(Utf8(state));
        }
    }

    /// The text of an area's first record.
    inline std::string FirstMessage(Kelvo::ODBC::DiagManager& in_diagnostics)
    {
        SQLWCHAR state[6] = {};
        SQLINTEGER native = 0;
        // The return code of the read below is not looked at: when there is no record and nothing
        // is written, the zeroed buffer makes the result an empty string.
        SQLWCHAR text[512] = {};
        SQLSMALLINT length = 0;
        in_diagnostics.SQLGetDiagRecW(1, state, &native, text, 512, &length);
        return Utf8(text);
    }

    /// Writes text (UTF-16) into an SQLWCHAR buffer of in_length units (bytes with
    /// in_bytes) as a handle method does: cut with a terminator; returns the full length.
    inline SQLSMALLINT WriteWideOutput(const std::u16string& in_text, void* out_buffer, SQLSMALLINT in_length, bool in_bytes)
    {
        // ODBC gives some buffer lengths in bytes and others in characters; from here on the count
        // is in UTF-16 units. An odd byte count loses its half unit: 9 bytes are 4 units, so room
        // for 3 characters and the terminator.
        const std::size_t units = in_bytes ? static_cast<std::size_t>(in_length) / 2 : static_cast<std::size_t>(in_length);
        // Without a buffer, or with no room at all, nothing is written but the full length still
        // comes back. The test for zero also keeps units - 1 from wrapping round to a huge count.
        if ((nullptr != out_buffer) && (units > 0))
        {
            auto* const target = static_cast<SQLWCHAR*>(out_buffer);
            // One unit stays reserved for the terminator: of the 11 units of "DSN=x;UID=u" a
            // buffer of 5 gets "DSN=" and the terminator, while 11 is returned.
            const std::size_t count = std::min(in_text.size(), units - 1);
            for (std::size_t i = 0; i < count; ++i)
            {
                target[i] = in_text[i];
            }
            target[count] = 0;
        }
        // The length is in the same measure as in_length, without the terminator: "COLUMN_NAME"
        // gives 22 with in_bytes and 11 without.
        return static_cast<SQLSMALLINT>(in_bytes ? in_text.size() * 2 : in_text.size());
    }

    /// A fixed non-null DSI object address for the notifications (never dereferenced).
    template <typename T>
    T* FakeDSIObject()
    {
        // Each type T has a static of its own, so repeated calls for one type give the same
        // address and a test can compare it, while two types give different ones.
        static int s_object = 0;
        return reinterpret_cast<T*>(&s_object);
    }

    class StandInTaskStatement;

    class StandInTaskConnection : public Kelvo::ODBC::ITaskConnection
    {
    public:
        // The message source comes from the driver singleton, so the driver must be running before
        // this object is built.
        StandInTaskConnection() : m_diagnostics(Kelvo::DSI::DSIDriverSingleton::GetDSIDriver()->GetMessageSource())
        {
        }

        Kelvo::DSI::IConnection* GetDSIConnectionOrNull() override
        {
            // Clearing m_hasDSIConnection plays a handle that has no DSI connection.
            return m_hasDSIConnection ? FakeDSIObject<Kelvo::DSI::IConnection>() : nullptr;
        }
        Kelvo::ODBC::DiagManager& GetDiagManager() override
        {
            return m_diagnostics;
        }
        Kelvo::Support::EncodingType GetAppCharEncoding() override
        {
            return Kelvo::Support::ENC_UTF8;
        }
        bool HasCatalogSupport() override
        {
            return m_catalogSupport;
        }
        std::int32_t GetEnvironmentODBCVersion() override
        {
            return m_odbcVersion;
        }
        bool IsCustomAttribute(SQLINTEGER in_attribute) override
        {
            // Exactly one attribute number counts as custom; the method below reports it as wide
            // text.
            return 20000 == in_attribute;
        }
        Kelvo::Support::AttributeType GetCustomAttributeType(SQLINTEGER /* in_attribute */) override
        {
            return Kelvo::Support::ATTR_WSTRING;
        }

        SQLRETURN SQLBrowseConnectW(SQLWCHAR* in_text, SQLSMALLINT in_length, SQLWCHAR* out_text, SQLSMALLINT in_bufferLength,
                                    SQLSMALLINT* out_length) override
        {
            // Shares its body with SQLDriverConnectW; the logged name is what tells the two apart.
            return ConnectOutput("SQLBrowseConnectW", in_text, in_length, out_text, in_bufferLength, out_length);
        }
        SQLRETURN SQLConnectW(SQLWCHAR* in_server, SQLSMALLINT in_serverLength, SQLWCHAR* in_user, SQLSMALLINT in_userLength,
                              SQLWCHAR* in_authentication, SQLSMALLINT in_authenticationLength) override
        {
            // The order is server, user, authentication, and the list replaces what an earlier
            // call left in m_texts.
            m_texts = {Text(in_server, in_serverLength), Text(in_user, in_userLength),
                       Text(in_authentication, in_authenticationLength)};
            // Text turns a null pointer into "<null>", which a user could also be called; this
            // flag tells the two cases apart.
            m_userWasNull = (nullptr == in_user);
            return Call("SQLConnectW");
        }
        SQLRETURN SQLDriverConnectW(SQLHWND, SQLWCHAR* in_text, SQLSMALLINT in_length, SQLWCHAR* out_text,
                                    SQLSMALLINT in_bufferLength, SQLSMALLINT* out_length, SQLUSMALLINT) override
        {
            return ConnectOutput("SQLDriverConnectW", in_text, in_length, out_text, in_bufferLength, out_length);
        }
        SQLRETURN SQLDisconnect() override
        {
            return Call("SQLDisconnect");
        }
        SQLRETURN SQLEndTran(SQLSMALLINT, SQLSMALLINT, Kelvo::ODBC::DiagManager*) override
        {
            return Call("SQLEndTran");
        }
        SQLRETURN SQLExecDirectW(Kelvo::ODBC::ITaskStatement&, SQLWCHAR* in_text, SQLINTEGER in_length) override
        {
            m_texts = {Text(in_text, in_length)};
            return Call("SQLExecDirectW");
        }
        SQLRETURN SQLExecute(Kelvo::ODBC::ITaskStatement&) override
        {
            return Call("SQLExecute");
        }
        SQLRETURN ExecuteCatalogFunction(Kelvo::ODBC::ITaskStatement&, Kelvo::DSI::DSIMetadataTableId in_function,
                                         std::vector<Kelvo::Support::Variant>& in_arguments) override
        {
            // The function and a copy of the arguments are stored before Call, so a test can still
            // read them when the behaviour throws.
            m_catalogFunction = in_function;
            m_catalogArguments = in_arguments;
            return Call("ExecuteCatalogFunction");
        }
        SQLRETURN SQLSetConnectAttr(SQLINTEGER in_attribute, SQLPOINTER in_value, SQLINTEGER in_length) override
        {
            m_attribute = in_attribute;
            // The length of an attribute is in bytes, so 8 becomes 4 units. A negative one is a
            // marker such as SQL_NTS and must pass unhalved, or Text would no longer recognise it.
            // The value is read as wide text, so in_value has to point to such text or be null.
            m_texts = {Text(static_cast<SQLWCHAR*>(in_value), (in_length < 0) ? in_length : in_length / 2)};
            return Call("SQLSetConnectAttr");
        }

        /// What a wide text argument held (UTF-8; "<null>" for a null pointer).
        static std::string Text(const SQLWCHAR* in_text, SQLINTEGER in_length)
        {
            // Null is tested before the length is used, so a null pointer may come with any
            // length.
            if (nullptr == in_text)
            {
                return "<null>";
            }
            // SQL_NTS becomes npos, for text that runs to its terminator; other values are taken
            // as a count of units.
            return Utf8(in_text, (SQL_NTS == in_length) ? std::string::npos : static_cast<std::size_t>(in_length));
        }

        // Logs the name before it runs the behaviour, so a call whose behaviour throws still shows
        // in m_calls. With no behaviour set the result is SQL_SUCCESS.
        SQLRETURN Call(const char* in_name)
        {
            m_calls.emplace_back(in_name);
            return m_behaviour ? m_behaviour() : SQL_SUCCESS;
        }

        Kelvo::ODBC::DiagManager m_diagnostics;
        bool m_hasDSIConnection = true;
        bool m_catalogSupport = true;
        std::int32_t m_odbcVersion = SQL_OV_ODBC3;
        // One function serves all the methods that go through Call; it gets no argument telling
        // which of them is running.
        std::function<SQLRETURN()> m_behaviour;
        std::vector<std::string> m_calls;
        // Holds the texts of the latest call that stored any, not a history; m_calls is the list
        // that grows.
        std::vector<std::string> m_texts;
        bool m_userWasNull = false;
        std::u16string m_outText = u"DSN=x;UID=u";
        // Kept for comparison with an address the test knows, to see which buffer the task handed
        // over.
        const void* m_outBufferSeen = nullptr;
        SQLSMALLINT m_bufferLengthSeen = 0;
        SQLINTEGER m_attribute = 0;
        Kelvo::DSI::DSIMetadataTableId m_catalogFunction = Kelvo::DSI::METADATA_TABLES;
        std::vector<Kelvo::Support::Variant> m_catalogArguments;

    private:
        // Notes the input and the buffer, then writes m_outText with lengths counted in
        // characters.
        SQLRETURN ConnectOutput(const char* in_name, SQLWCHAR* in_text, SQLSMALLINT in_length, SQLWCHAR* out_text,
                                SQLSMALLINT in_bufferLength, SQLSMALLINT* out_length)
        {
            m_texts = {Text(in_text, in_length)};
            m_outBufferSeen = out_text;
            m_bufferLengthSeen = in_bufferLength;
            // The output is written before Call, so it is filled even when the behaviour returns
            // an error or throws.
            const SQLSMALLINT full = WriteWideOutput(m_outText, out_text, in_bufferLength, false);
            // A null length pointer is allowed. The value stored is the full length, even when the
            // text was cut to fit.
            if (nullptr != out_length)
            {
                *out_length = full;
            }
            return Call(in_name);
        }
    };

    class StandInTaskStatement : public Kelvo::ODBC::ITaskStatement
    {
    public:
        // The connection member is built first and needs the running driver just as this object
        // does.
        StandInTaskStatement() : m_diagnostics(Kelvo::DSI::DSIDriverSingleton::GetDSIDriver()->GetMessageSource())
        {
        }

        Kelvo::DSI::IStatement* GetDSIStatementOrNull() override
        {
            return m_hasDSIStatement ? FakeDSIObject<Kelvo::DSI::IStatement>() : nullptr;
        }
        Kelvo::ODBC::DiagManager& GetDiagManager() override
        {
            return m_diagnostics;
        }
        Kelvo::ODBC::ITaskConnection& GetTaskConnection() override
        {
            // This is the fake's own member, so a test sets up the parent connection through
            // m_connection.
            return m_connection;
        }
        bool IsMetadataId() override
        {
            return m_metadataId;
        }
        Kelvo::Support::kelvo_wstring GetFilterForNullCatalog(Kelvo::DSI::DSIMetadataTableId, bool in_flag) override
        {
            // The flag is noted and a fixed marker text returned, which a test can recognise
            // wherever the filter ends up.
            m_nullCatalogFlag = in_flag;
            return Kelvo::Support::kelvo_wstring(u"<current>");
        }

        SQLRETURN SQLColAttributeW(SQLUSMALLINT, SQLUSMALLINT, SQLPOINTER out_text, SQLSMALLINT in_bufferLength,
                                   SQLSMALLINT* out_length, SQLLEN* out_numeric) override
        {
            m_outBufferSeen = out_text;
            // The buffer length is in bytes here, whereas SQLDescribeColW below counts characters;
            // the last argument makes the difference.
            const SQLSMALLINT full = WriteWideOutput(m_name, out_text, in_bufferLength, true);
            if (nullptr != out_length)
            {
                *out_length = full;
            }
            if (nullptr != out_numeric)
            {
                *out_numeric = m_bigNumber;
            }
            // The address is kept as well as written through, so a test can tell whether the
            // caller's own variable was passed on.
            m_numericSeen = out_numeric;
            return Call("SQLColAttributeW");
        }
        SQLRETURN SQLDescribeColW(SQLUSMALLINT, SQLWCHAR* out_name, SQLSMALLINT in_bufferLength, SQLSMALLINT* out_nameLength,
                                  SQLSMALLINT* out_dataType, SQLULEN* out_columnSize, SQLSMALLINT* out_decimalDigits,
                                  SQLSMALLINT* out_nullable) override
        {
            m_outBufferSeen = out_name;
            m_sizeSeen = out_columnSize;
            // The name buffer may be null, but the length and the four description outputs after
            // it are written without a test, so the caller must supply them.
            const SQLSMALLINT full = WriteWideOutput(m_name, out_name, in_bufferLength, false);
            *out_nameLength = full;
            *out_dataType = SQL_BIGINT;
            *out_columnSize = static_cast<SQLULEN>(m_bigNumber);
            *out_decimalDigits = 3;
            *out_nullable = SQL_NULLABLE;
            return Call("SQLDescribeColW");
        }
        SQLRETURN SQLDescribeParam(SQLUSMALLINT, SQLSMALLINT*, SQLULEN*, SQLSMALLINT*, SQLSMALLINT*) override
        {
            // Leaves the outputs untouched, as the methods below do with theirs; such calls show
            // in the log alone.
            return Call("SQLDescribeParam");
        }
        SQLRETURN SQLFetch() override
        {
            return Call("SQLFetch");
        }
        SQLRETURN SQLFetchScroll(SQLSMALLINT, SQLLEN) override
        {
            return Call("SQLFetchScroll");
        }
        SQLRETURN SQLGetData(SQLUSMALLINT, SQLSMALLINT, SQLPOINTER, SQLLEN, SQLLEN*) override
        {
            return Call("SQLGetData");
        }
        SQLRETURN SQLMoreResults() override
        {
            return Call("SQLMoreResults");
        }
        SQLRETURN SQLNumParams(SQLSMALLINT*) override
        {
            return Call("SQLNumParams");
        }
        SQLRETURN SQLNumResultCols(SQLSMALLINT*) override
        {
            return Call("SQLNumResultCols");
        }
        SQLRETURN SQLParamData(SQLPOINTER*) override
        {
            return Call("SQLParamData");
        }
        SQLRETURN SQLPrepareW(SQLWCHAR* in_text, SQLINTEGER in_length) override
        {
            // Uses the connection's conversion, so a null statement text reads as "<null>" here
            // too.
            m_texts = {StandInTaskConnection::Text(in_text, in_length)};
            return Call("SQLPrepareW");
        }
        SQLRETURN SQLPutData(SQLPOINTER, SQLLEN) override
        {
            return Call("SQLPutData");
        }
        SQLRETURN SQLSetPos(SQLSETPOSIROW in_row, SQLUSMALLINT, SQLUSMALLINT) override
        {
            m_rowSeen = in_row;
            return Call("SQLSetPos");
        }

        // Works like the connection's Call but on this object's log and behaviour; a behaviour set
        // on m_connection has no effect here.
        SQLRETURN Call(const char* in_name)
        {
            m_calls.emplace_back(in_name);
            return m_behaviour ? m_behaviour() : SQL_SUCCESS;
        }

        StandInTaskConnection m_connection;
        Kelvo::ODBC::DiagManager m_diagnostics;
        bool m_hasDSIStatement = true;
        bool m_metadataId = false;
        bool m_nullCatalogFlag = false;
        std::function<SQLRETURN()> m_behaviour;
        std::vector<std::string> m_calls;
        std::vector<std::string> m_texts;
        std::u16string m_name = u"COLUMN_NAME";
        // Too large for 32 bits, so a size or numeric output squeezed through a 32-bit variable
        // shows: 5000000000 would come back as 705032704.
        std::int64_t m_bigNumber = 5000000000LL;
        const void* m_outBufferSeen = nullptr;
        const void* m_sizeSeen = nullptr;
        const void* m_numericSeen = nullptr;
        SQLSETPOSIROW m_rowSeen = 0;
    };

    /// The driver started through the exports (its DSI driver gives the message source);
    /// the log level and event handler are chosen before the start.
    class TaskDriverFixture : public ::testing::Test
    {
    protected:
        explicit TaskDriverFixture(
            Kelvo::Support::LogLevel in_logLevel = Kelvo::Support::LOG_ERROR,
            Kelvo::DSI::IDriver::EventHandler in_handler = nullptr)
            : m_setHandler(in_handler)
        {
            CountingDriver::SetNextLogLevel(in_logLevel);
            CountingDriver::SetEventHandler(in_handler);
            m_environment = std::make_unique<ScopedEnvironment>();
        }

        ~TaskDriverFixture() override
        {
            // The environment goes first, while the event handler is still set. Left to the
            // member's own destruction it would go after this body, when the handler is already
            // cleared.
            m_environment.reset();
            // The handler is a setting of CountingDriver rather than of this object, so it is
            // cleared here to keep it from reaching a later test.
            CountingDriver::SetEventHandler(nullptr);
        }

        // Declared before m_environment, so it is built before the environment and destroyed after
        // it.
        ODBCDriverEnvironment m_driver;
        Kelvo::DSI::IDriver::EventHandler m_setHandler;
        std::unique_ptr<ScopedEnvironment> m_environment;
    };
}
