/*
 * Runs a Hive server of the first generation inside a test and lets the test script its answers.
 * Each connection is handled by one call of Serve, which reads requests through an HS1Processor
 * and answers them from an HS1Session holding that client's database, settings and current result.
 * Scenarios, faults, catalog, call counts and the call log belong to Impl, are shared by the
 * connections and are guarded by its one mutex. A request is normally counted, read, logged and
 * then answered: by a scripted fault, or by the session, where scenarios go before the built-in
 * statements.
 */
#include "HiveServer1TestServer/HiveServer1TestServer.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <regex>
#include <stdexcept>

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <thrift/TApplicationException.h>
#include <thrift/protocol/TBinaryProtocol.h>
#include <thrift/protocol/TProtocolException.h>
#include <thrift/transport/TBufferTransports.h>
#include <thrift/transport/TTransportException.h>

#include "generated/ThriftHive.h"
#include "ServiceTestServer/ServiceTestTransports.h"
#include "shared-thriftextension/LoopbackTestSupport.h"

namespace KelvoTest
{
    namespace hive = Apache::Hadoop::Hive;
    namespace protocol = apache::thrift::protocol;
    using apache::thrift::TApplicationException;
    using apache::thrift::transport::TMemoryBuffer;
    using apache::thrift::transport::TTransportException;

    namespace
    {
        // What a client may announce to the server; a request beyond it ends the connection.
        constexpr std::int32_t HS1_SERVER_MAX_STRING = 64 * 1024 * 1024;
        // Counts the elements of a list, set or map; the protocol checks it when it reads the
        // container's header, before the copying loop starts.
        constexpr std::int32_t HS1_SERVER_MAX_CONTAINER = 1024 * 1024;
        // The argument record is depth 0, so values nested 64 levels below it still pass and level
        // 65 throws.
        constexpr int HS1_SERVER_MAX_DEPTH = 64;

        // Treats semicolons like blanks at both ends, so that "use sales ;" equals "use sales"
        // when statements are compared; inner ones stay. Text made up of such characters alone
        // gives an empty string.
        std::string HS1Trim(const std::string& in_text)
        {
            const std::size_t first = in_text.find_first_not_of(" \t\r\n;");
            if (std::string::npos == first)
            {
                return std::string();
            }
            const std::size_t last = in_text.find_last_not_of(" \t\r\n;");
            return in_text.substr(first, last - first + 1);
        }

        // Maps A to Z alone and leaves other bytes as they are, so UTF-8 names survive and the
        // result does not depend on the locale. The parameter is a copy that is changed in place.
        std::string HS1Lower(std::string in_text)
        {
            std::transform(in_text.begin(), in_text.end(), in_text.begin(), [](unsigned char c) {
                return static_cast<char>(((c >= 'A') && (c <= 'Z')) ? (c - 'A' + 'a') : c);
            });
            return in_text;
        }

        /// A name as written, without the back quotes around it.
        std::string HS1Unquoted(const std::string& in_name)
        {
            // The size test keeps a lone back quote, which is first and last character at once,
            // from being taken for a pair; size minus 2 would then wrap round.
            if ((in_name.size() >= 2) && ('`' == in_name.front()) && ('`' == in_name.back()))
            {
                return in_name.substr(1, in_name.size() - 2);
            }
            return in_name;
        }

        // A row travels as one text: cells joined by tabs, a missing value as NULL. The cells "1"
        // and null give 1, a tab and NULL, which a client cannot tell from a cell with the text
        // NULL.
        std::string HS1RowText(const HS1Row& in_row)
        {
            std::string text;
            for (std::size_t i = 0; i < in_row.size(); ++i)
            {
                text += (0 == i) ? "" : "\t";
                text += in_row[i] ? *in_row[i] : std::string("NULL");
            }
            return text;
        }

        hive::HiveServerException HS1ServerError(const HS1Error& in_error)
        {
            hive::HiveServerException error;
            error.__set_message(in_error.m_message);
            error.__set_errorCode(in_error.m_errorCode);
            error.__set_SQLState(in_error.m_sqlState);
            return error;
        }

        template <typename TException>
        TException HS1MetaError(const std::string& in_message)
        {
            TException error;
            error.__set_message(in_message);
            return error;
        }

        /// Copies one value from in_input to io_output; top-level scalars of the argument
        /// record are noted as text.
        void HS1CopyValue(protocol::TProtocol& in_input, protocol::TProtocol& io_output, protocol::TType in_type,
                          int in_depth, std::vector<std::string>* io_arguments)
        {
            // Tested before the value is read, which bounds the recursion however deeply a request
            // is nested. The exception leaves process and ends the connection in Serve.
            if (in_depth > HS1_SERVER_MAX_DEPTH)
            {
                throw protocol::TProtocolException(protocol::TProtocolException::DEPTH_LIMIT);
            }
            switch (in_type)
            {
            case protocol::T_BOOL:
            {
                bool value = false;
                in_input.readBool(value);
                io_output.writeBool(value);
                // Set for the direct fields of the argument record alone; values further down are
                // copied but not noted.
                if (io_arguments)
                {
                    io_arguments->push_back(value ? "true" : "false");
                }
                return;
            }
            case protocol::T_BYTE:
            {
                std::int8_t value = 0;
                in_input.readByte(value);
                io_output.writeByte(value);
                return;
            }
            case protocol::T_I16:
            {
                std::int16_t value = 0;
                in_input.readI16(value);
                io_output.writeI16(value);
                if (io_arguments)
                {
                    io_arguments->push_back(std::to_string(value));
                }
                return;
            }
            case protocol::T_I32:
            {
                std::int32_t value = 0;
                in_input.readI32(value);
                io_output.writeI32(value);
                if (io_arguments)
                {
                    io_arguments->push_back(std::to_string(value));
                }
                return;
            }
            case protocol::T_I64:
            {
                std::int64_t value = 0;
                in_input.readI64(value);
                io_output.writeI64(value);
                if (io_arguments)
                {
                    io_arguments->push_back(std::to_string(value));
                }
                return;
            }
            case protocol::T_DOUBLE:
            {
                double value = 0;
                in_input.readDouble(value);
                io_output.writeDouble(value);
                return;
            }
            case protocol::T_STRING:
            {
                std::string value;
                in_input.readBinary(value);
                io_output.writeBinary(value);
                if (io_arguments)
                {
                    io_arguments->push_back(value);
                }
                return;
            }
            case protocol::T_STRUCT:
            {
                std::string name;
                in_input.readStructBegin(name);
                // The binary protocol puts neither struct nor field names on the wire, so this
                // name and the empty ones below do not change the copy.
                io_output.writeStructBegin("args");
                for (;;)
                {
                    protocol::TType type = protocol::T_STOP;
                    std::int16_t id = 0;
                    in_input.readFieldBegin(name, type, id);
                    if (protocol::T_STOP == type)
                    {
                        break;
                    }
                    io_output.writeFieldBegin("", type, id);
                    // Each field goes one level down. For execute with "use sales" the record is a
                    // struct with one string field, and the noted arguments become {"use sales"}.
                    HS1CopyValue(in_input, io_output, type, in_depth + 1, (0 == in_depth) ? io_arguments : nullptr);
                    in_input.readFieldEnd();
                    io_output.writeFieldEnd();
                }
                in_input.readStructEnd();
                io_output.writeFieldStop();
                io_output.writeStructEnd();
                return;
            }
            case protocol::T_MAP:
            {
                protocol::TType keyType = protocol::T_STOP;
                protocol::TType valueType = protocol::T_STOP;
                std::uint32_t count = 0;
                in_input.readMapBegin(keyType, valueType, count);
                io_output.writeMapBegin(keyType, valueType, count);
                for (std::uint32_t i = 0; i < count; ++i)
                {
                    HS1CopyValue(in_input, io_output, keyType, in_depth + 1, nullptr);
                    HS1CopyValue(in_input, io_output, valueType, in_depth + 1, nullptr);
                }
                in_input.readMapEnd();
                io_output.writeMapEnd();
                return;
            }
            case protocol::T_SET:
            case protocol::T_LIST:
            {
                protocol::TType elementType = protocol::T_STOP;
                std::uint32_t count = 0;
                if (protocol::T_SET == in_type)
                {
                    in_input.readSetBegin(elementType, count);
                    io_output.writeSetBegin(elementType, count);
                }
                else
                {
                    in_input.readListBegin(elementType, count);
                    io_output.writeListBegin(elementType, count);
                }
                for (std::uint32_t i = 0; i < count; ++i)
                {
                    HS1CopyValue(in_input, io_output, elementType, in_depth + 1, nullptr);
                }
                (protocol::T_SET == in_type) ? in_input.readSetEnd() : in_input.readListEnd();
                (protocol::T_SET == in_type) ? io_output.writeSetEnd() : io_output.writeListEnd();
                return;
            }
            // The length of a value of unknown type is unknown too, so it cannot be skipped and
            // the request cannot be read on.
            default:
                throw protocol::TProtocolException(protocol::TProtocolException::INVALID_DATA, "unknown field type");
            }
        }

        /// A protocol over a memory buffer, for replies built before they are sent.
        struct HS1MemoryProtocol
        {
            // The protocol works on the buffer made just before it, so m_buffer has to stay
            // declared ahead of m_protocol. With bytes given the object is a reader of them,
            // without it starts as an empty target.
            explicit HS1MemoryProtocol(const std::string& in_bytes = std::string())
                : m_buffer(std::make_shared<TMemoryBuffer>()), m_protocol(m_buffer)
            {
                if (!in_bytes.empty())
                {
                    m_buffer->write(reinterpret_cast<const std::uint8_t*>(in_bytes.data()),
                                    static_cast<std::uint32_t>(in_bytes.size()));
                }
            }

            // Returns what was written and not yet read, so it gives the whole content only on an
            // object nobody has read from.
            std::string Bytes() const { return m_buffer->getBufferAsString(); }

            std::shared_ptr<TMemoryBuffer> m_buffer;
            protocol::TBinaryProtocol m_protocol;
        };

        // The last step of a reply. Over the connection's buffered transport the bytes may stay in
        // memory until flush, and the client would wait for them.
        void HS1EndReply(protocol::TProtocol& io_output)
        {
            io_output.writeMessageEnd();
            io_output.getTransport()->writeEnd();
            io_output.getTransport()->flush();
        }

        /// Writes in_bytes as they stand.
        void HS1WriteRaw(protocol::TProtocol& io_output, const std::string& in_bytes)
        {
            // Goes past the protocol, which works because the binary protocol keeps no bytes back:
            // what it wrote before is in the transport already, so the order holds.
            io_output.getTransport()->write(reinterpret_cast<const std::uint8_t*>(in_bytes.data()),
                                            static_cast<std::uint32_t>(in_bytes.size()));
        }

        /// A plausible success field (field 0) of the operation's result, or nothing for an
        /// operation without one.
        void HS1WriteSuccessField(const std::string& in_method, protocol::TProtocol& io_output)
        {
            // The type of the field has to match the operation's result, or a client would skip it
            // instead of seeing two outcomes at once. The text "both" marks values that came from
            // here.
            if (("fetchN" == in_method) || ("fetchAll" == in_method) || ("get_all_databases" == in_method) ||
                ("get_all_tables" == in_method))
            {
                io_output.writeFieldBegin("success", protocol::T_LIST, 0);
                io_output.writeListBegin(protocol::T_STRING, 1);
                io_output.writeString("both");
                io_output.writeListEnd();
                io_output.writeFieldEnd();
            }
            else if ("fetchOne" == in_method)
            {
                io_output.writeFieldBegin("success", protocol::T_STRING, 0);
                io_output.writeString("both");
                io_output.writeFieldEnd();
            }
            else if (("getSchema" == in_method) || ("getThriftSchema" == in_method))
            {
                hive::Schema schema;
                schema.fieldSchemas.resize(1);
                schema.fieldSchemas[0].name = "both";
                schema.fieldSchemas[0].type = "string";
                io_output.writeFieldBegin("success", protocol::T_STRUCT, 0);
                schema.write(&io_output);
                io_output.writeFieldEnd();
            }
            else if (("get_schema" == in_method) || ("get_fields" == in_method))
            {
                hive::FieldSchema column;
                column.name = "both";
                column.type = "string";
                io_output.writeFieldBegin("success", protocol::T_LIST, 0);
                io_output.writeListBegin(protocol::T_STRUCT, 1);
                column.write(&io_output);
                io_output.writeListEnd();
                io_output.writeFieldEnd();
            }
        }

        // The writer escapes quotes and line breaks, so a record stays on one line even when the
        // statement has several. One call gives for example
        // {"connection":1,"method":"execute","call":1,"arguments":["use sales"]}.
        std::string HS1JournalLine(const HS1CallRecord& in_record)
        {
            rapidjson::StringBuffer text;
            rapidjson::Writer<rapidjson::StringBuffer> writer(text);
            writer.StartObject();
            writer.Key("connection");
            writer.Int(in_record.m_connection);
            writer.Key("method");
            writer.String(in_record.m_method.c_str(), static_cast<rapidjson::SizeType>(in_record.m_method.size()));
            writer.Key("call");
            writer.Int(in_record.m_callNumber);
            writer.Key("arguments");
            writer.StartArray();
            for (const std::string& argument : in_record.m_arguments)
            {
                writer.String(argument.c_str(), static_cast<rapidjson::SizeType>(argument.size()));
            }
            writer.EndArray();
            writer.EndObject();
            return std::string(text.GetString(), text.GetSize()) + "\n";
        }
    }

    // Holds the server's state and serves the connections. A test may add scenarios or read calls
    // while connections are served, so the state that changes after construction is touched under
    // m_mutex; the atomic connection counter is the exception.
    class HiveServer1TestServer::Impl : public LoopbackThreadedServer
    {
    public:
        explicit Impl(HS1ServerOptions in_options) : LoopbackThreadedServer(in_options.m_port), m_options(std::move(in_options))
        {
            // Done before Start, so a misspelt version throws out of the constructor before a
            // client is served.
            const std::vector<std::string>& versions = HiveServer1TestServer::HiveVersions();
            if (versions.end() == std::find(versions.begin(), versions.end(), m_options.m_hiveVersion))
            {
                throw std::invalid_argument("unknown Hive version \"" + m_options.m_hiveVersion + "\"");
            }
            // The last step, since a connection may call the overridden Serve as soon as the
            // server runs and needs the options and containers complete.
            Start();
        }

        ~Impl() override
        {
            // Called here and not left to the base class: by the time its destructor runs, the
            // members that Serve uses are gone.
            Stop();
        }

        using LoopbackThreadedServer::Stop;

        struct Compiled
        {
            HS1Scenario m_scenario;
            std::optional<std::regex> m_pattern;
        };

        void AddScenario(HS1Scenario in_scenario)
        {
            Compiled compiled{std::move(in_scenario), std::nullopt};
            if (!compiled.m_scenario.m_pattern.empty())
            {
                // Compiled before the lock is taken: a malformed pattern throws std::regex_error
                // to the test and leaves the list as it was.
                compiled.m_pattern.emplace(compiled.m_scenario.m_pattern, std::regex::ECMAScript | std::regex::icase);
            }
            std::lock_guard<std::mutex> lock(m_mutex);
            // Appended, and FindScenario takes the first match, so of two scenarios for one
            // statement the earlier wins.
            m_scenarios.push_back(std::move(compiled));
        }

        void AddFault(HS1Fault in_fault)
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_faults.push_back(std::move(in_fault));
            // Keeps m_faultCounts in step with m_faults: the same index must mean the same fault
            // in both, so one may not grow without the other.
            m_faultCounts.push_back(-1);
        }

        /// Arms the faults counted from this statement on (their counts start at 0).
        void NoteStatement(const std::string& in_statement)
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            for (std::size_t i = 0; i < m_faults.size(); ++i)
            {
                const std::string& after = m_faults[i].m_afterStatement;
                // Arms a fault once: running the statement again does not set its count back.
                // Faults without a statement stay at -1, as Count uses the method's total for
                // them.
                if ((m_faultCounts[i] < 0) && !after.empty() && (HS1Lower(HS1Trim(after)) == HS1Lower(in_statement)))
                {
                    m_faultCounts[i] = 0;
                }
            }
        }

        void SetCatalog(HS1Catalog in_catalog)
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            // A request that has already taken its copy finishes with the old catalog; the next
            // one sees the new.
            m_catalog = std::move(in_catalog);
        }

        HS1Catalog Catalog() const
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            // A copy, because a reference would be used after the lock is gone and SetCatalog
            // could replace the catalog meanwhile.
            return m_catalog;
        }

        // in_statement comes trimmed from execute. The scenario is returned by value, so the
        // session can go on using it without the lock.
        std::optional<HS1Scenario> FindScenario(const std::string& in_statement) const
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            for (const Compiled& compiled : m_scenarios)
            {
                // Without the emptiness test a scenario given by pattern, whose text is empty,
                // would match an empty statement.
                const bool byText = !compiled.m_scenario.m_text.empty() &&
                                    (HS1Lower(HS1Trim(compiled.m_scenario.m_text)) == HS1Lower(in_statement));
                if (byText || (compiled.m_pattern && std::regex_match(in_statement, *compiled.m_pattern)))
                {
                    return compiled.m_scenario;
                }
            }
            return std::nullopt;
        }

        /// Counts a call of the method: its number, and the fault scripted for it, if any.
        std::optional<HS1Fault> Count(const std::string& in_method, int& out_callNumber)
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            // A new map entry starts at 0, so the first call is number 1. The count covers all
            // connections together, not each its own.
            out_callNumber = ++m_callCounts[in_method];
            std::optional<HS1Fault> fault;
            for (std::size_t i = 0; i < m_faults.size(); ++i)
            {
                const HS1Fault& candidate = m_faults[i];
                if (candidate.m_method != in_method)
                {
                    continue;
                }
                // A fault after a statement counts its own calls, once armed.
                const bool isAfter = !candidate.m_afterStatement.empty();
                // For a fault with call 2 after "select 1", the statement sets the count to 0, the
                // next call of the method makes it 1 and the one after makes it 2, which fires.
                // The execute that arms the fault was counted before it ran, so it is not among
                // them.
                if (isAfter && (m_faultCounts[i] >= 0))
                {
                    ++m_faultCounts[i];
                }
                const int number = isAfter ? m_faultCounts[i] : out_callNumber;
                // The first fault in the order of adding wins, but the loop goes on, as later
                // armed faults must still count this call.
                if (!fault && (candidate.m_callNumber == number))
                {
                    fault = candidate;
                }
            }
            return fault;
        }

        void Record(HS1CallRecord in_record)
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_calls.push_back(std::move(in_record));
            if (!m_options.m_journalFile.empty())
            {
                // Opened for appending and closed again per record, so the line is handed to the
                // file before the lock is released, and lines keep the order of m_calls.
                std::ofstream(m_options.m_journalFile, std::ios::binary | std::ios::app) << HS1JournalLine(m_calls.back());
            }
            m_changed.notify_all();
        }

        std::vector<HS1CallRecord> Calls() const
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            return m_calls;
        }

        void WaitForCalls(std::size_t in_count) const
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            // The predicate is tested before the first wait, so calls already logged count. There
            // is no time limit: with fewer calls than asked for, the caller stays blocked.
            m_changed.wait(lock, [&] { return m_calls.size() >= in_count; });
        }

        // No lock is needed, as m_options is not changed once the constructor is done.
        const HS1ServerOptions& Options() const { return m_options; }

    protected:
        void Serve(int in_connection) override;

    private:
        HS1ServerOptions m_options;
        std::atomic<int> m_connections{0};
        mutable std::mutex m_mutex;
        mutable std::condition_variable m_changed;
        std::vector<Compiled> m_scenarios;
        std::vector<HS1Fault> m_faults;
        /// Per fault after a statement: its method's calls since the statement ran; -1 before.
        std::vector<int> m_faultCounts;
        HS1Catalog m_catalog;
        std::map<std::string, int> m_callCounts;
        std::vector<HS1CallRecord> m_calls;
    };

    namespace
    {
        /// One connection's session: its database, settings and current result.
        class HS1Session : public hive::ThriftHiveNull
        {
        public:
            // Made by Serve for one connection and used by that connection's loop alone, so its
            // own members need no lock; scenarios and catalog come from the server as copies.
            explicit HS1Session(HiveServer1TestServer::Impl& in_server) : m_server(in_server) {}

            void execute(const std::string& in_query) override
            {
                // The old result goes first, so after a failing statement, or one without a
                // result, there is nothing left to fetch.
                m_columns.clear();
                m_rows.clear();
                m_next = 0;
                const std::string statement = HS1Trim(in_query);
                // Comes before the statement is looked up, so that a statement which fails still
                // arms the faults that wait for it.
                m_server.NoteStatement(HS1Lower(statement));
                // Scenarios are asked before the built-in statements, so a test can replace even
                // "show tables".
                if (const std::optional<HS1Scenario> scenario = m_server.FindScenario(statement))
                {
                    if (scenario->m_error)
                    {
                        throw HS1ServerError(*scenario->m_error);
                    }
                    m_columns = scenario->m_columns;
                    for (const HS1Row& row : scenario->m_rows)
                    {
                        m_rows.push_back(HS1RowText(row));
                    }
                    return;
                }
                if (!RunBuiltIn(statement))
                {
                    throw HS1ServerError({"ParseException line 1:0 cannot recognize input near '" + statement + "'",
                                          40000, "42000"});
                }
            }

            void fetchOne(std::string& out_row) override
            {
                // The empty text is the answer once the rows are used up, as the call has no other
                // mark for the end.
                out_row.clear();
                if (m_next < m_rows.size())
                {
                    out_row = m_rows[m_next++];
                }
            }

            void fetchN(std::vector<std::string>& out_rows, const std::int32_t in_numRows) override
            {
                out_rows.clear();
                // Compared as signed 64-bit numbers: against an unsigned size, -1 would become
                // huge and return all rows, whereas here it returns none. With three rows,
                // fetching two at a time gives two, then one, then an empty list.
                while ((m_next < m_rows.size()) && (static_cast<std::int64_t>(out_rows.size()) < in_numRows))
                {
                    out_rows.push_back(m_rows[m_next++]);
                }
            }

            void fetchAll(std::vector<std::string>& out_rows) override
            {
                // Hands out what earlier fetches left. m_next never exceeds the row count, so the
                // first iterator is valid even at the end, where the list comes out empty.
                out_rows.assign(m_rows.begin() + static_cast<std::ptrdiff_t>(m_next), m_rows.end());
                m_next = m_rows.size();
            }

            void getSchema(hive::Schema& out_schema) override
            {
                out_schema = hive::Schema();
                for (const HS1Column& column : m_columns)
                {
                    hive::FieldSchema field;
                    field.name = column.m_name;
                    field.type = column.m_type;
                    field.comment = column.m_comment;
                    out_schema.fieldSchemas.push_back(field);
                }
            }

            void clean() override
            {
                // Drops the result but keeps the database and the settings, which last as long as
                // the connection.
                m_columns.clear();
                m_rows.clear();
                m_next = 0;
            }

            void getVersion(std::string& out_version) override
            {
                out_version = m_server.Options().m_hiveVersion;
            }

            void get_all_databases(std::vector<std::string>& out_databases) override
            {
                out_databases.clear();
                // Catalog returns a temporary; binding the loop to its member keeps the whole copy
                // alive until the loop ends.
                for (const auto& [name, tables] : m_server.Catalog().m_databases)
                {
                    out_databases.push_back(name);
                }
            }

            void get_all_tables(std::vector<std::string>& out_tables, const std::string& in_dbName) override
            {
                const HS1Catalog catalog = m_server.Catalog();
                const auto database = catalog.m_databases.find(HS1Lower(in_dbName));
                if (catalog.m_databases.end() == database)
                {
                    throw HS1MetaError<hive::MetaException>("Database " + in_dbName + " does not exist");
                }
                out_tables.clear();
                for (const HS1Table& table : database->second)
                {
                    out_tables.push_back(table.m_name);
                }
            }

            void get_schema(std::vector<hive::FieldSchema>& out_columns,
                            const std::string& in_dbName,
                            const std::string& in_tableName) override
            {
                const HS1Catalog catalog = m_server.Catalog();
                const auto database = catalog.m_databases.find(HS1Lower(in_dbName));
                // An unknown database and an unknown table give different exception types, so the
                // database is looked up first and a client can tell the two apart.
                if (catalog.m_databases.end() == database)
                {
                    throw HS1MetaError<hive::UnknownDBException>("Database " + in_dbName + " does not exist");
                }
                const HS1Table* table = FindTable(database->second, in_tableName);
                if (nullptr == table)
                {
                    throw HS1MetaError<hive::UnknownTableException>("Table " + in_tableName + " not found");
                }
                out_columns.clear();
                for (const HS1Column& column : table->m_columns)
                {
                    hive::FieldSchema field;
                    field.name = column.m_name;
                    field.type = column.m_type;
                    field.comment = column.m_comment;
                    out_columns.push_back(field);
                }
            }

        private:
            // Ignores case on both sides. The pointer leads into in_tables, so the caller must
            // keep its catalog copy while using it; nullptr means no such table.
            static const HS1Table* FindTable(const std::vector<HS1Table>& in_tables, const std::string& in_name)
            {
                for (const HS1Table& table : in_tables)
                {
                    if (HS1Lower(table.m_name) == HS1Lower(in_name))
                    {
                        return &table;
                    }
                }
                return nullptr;
            }

            void Answer(std::vector<HS1Column> in_columns, std::vector<std::string> in_rows)
            {
                m_columns = std::move(in_columns);
                m_rows = std::move(in_rows);
                m_next = 0;
            }

            // Tries the statement forms in turn and returns true for the first that fits the whole
            // text. A form without rows, such as use, leaves the result empty because execute
            // cleared it; a form that fits but names something unknown throws, so it is not
            // reported as a parse error.
            bool RunBuiltIn(const std::string& in_statement)
            {
                // The static patterns are compiled on first use and shared by the connections, as
                // matching does not change them. Group 1 tells "set -v" from plain "set".
                static const std::regex setAll("set(\\s+-v)?", std::regex::icase);
                // The key ends at the first equals sign or blank, the value takes the rest: "set
                // a.b = x=y" gives a.b and x=y.
                static const std::regex setOne("set\\s+([^=\\s]+)\\s*=(.*)", std::regex::icase);
                static const std::regex use("use\\s+(\\S+)", std::regex::icase);
                static const std::regex showDatabases("show\\s+(databases|schemas)", std::regex::icase);
                static const std::regex showTables("show\\s+tables(\\s+(from|in)\\s+(\\S+))?", std::regex::icase);
                static const std::regex showFunctions("show\\s+functions", std::regex::icase);
                // Group 2 is the optional database and group 3 the table, both with any back
                // quotes still on them, so they go through HS1Unquoted later.
                static const std::regex selectAll("select\\s+\\*\\s+from\\s+((`?\\w+`?)\\.)?(`?\\w+`?)",
                                                  std::regex::icase);
                // One copy serves the whole statement, so the iterators and table pointers taken
                // below stay valid until the result is built.
                const HS1Catalog catalog = m_server.Catalog();
                std::smatch match;
                if (std::regex_match(in_statement, match, setAll))
                {
                    std::vector<std::string> rows;
                    for (const auto& [key, value] : m_settings)
                    {
                        rows.push_back(key + "=" + value);
                    }
                    if (match[1].matched)
                    {
                        // The server's own settings, among them the one that names its version.
                        rows.push_back("hive.metastore.warehouse.dir=/user/hive/warehouse");
                        rows.push_back("system:hive.home=/usr/lib/hive-" + m_server.Options().m_hiveVersion);
                        if (!m_server.Options().m_javaCommand.empty())
                        {
                            rows.push_back("system:sun.java.command=" + m_server.Options().m_javaCommand);
                        }
                    }
                    Answer({{"set", "string", ""}}, std::move(rows));
                    return true;
                }
                if (std::regex_match(in_statement, match, setOne))
                {
                    const std::string key = match[1].str();
                    const std::string value = HS1Trim(match[2].str());
                    // Keys are compared with case. A known key gets its new value in place, so
                    // "set" lists the settings in the order in which they were first given.
                    auto existing = std::find_if(m_settings.begin(), m_settings.end(),
                                                 [&](const auto& in_entry) { return in_entry.first == key; });
                    if (m_settings.end() == existing)
                    {
                        m_settings.emplace_back(key, value);
                    }
                    else
                    {
                        existing->second = value;
                    }
                    return true;
                }
                if (std::regex_match(in_statement, match, use))
                {
                    // Stored in lower case and without quotes, because later statements look
                    // m_database up as it stands.
                    const std::string database = HS1Lower(HS1Unquoted(match[1].str()));
                    // Checked before the assignment, so a failed use leaves the session in its old
                    // database.
                    if (0 == catalog.m_databases.count(database))
                    {
                        throw HS1ServerError({"Database does not exist: " + database, 10072, "42000"});
                    }
                    m_database = database;
                    return true;
                }
                if (std::regex_match(in_statement, showDatabases))
                {
                    std::vector<std::string> rows;
                    for (const auto& [name, tables] : catalog.m_databases)
                    {
                        rows.push_back(name);
                    }
                    Answer({{"database_name", "string", ""}}, std::move(rows));
                    return true;
                }
                if (std::regex_match(in_statement, match, showTables))
                {
                    const std::string database = match[3].matched ? HS1Lower(HS1Unquoted(match[3].str())) : m_database;
                    const auto found = catalog.m_databases.find(database);
                    // Needed for the current database as well: SetCatalog may have removed it
                    // since use.
                    if (catalog.m_databases.end() == found)
                    {
                        throw HS1ServerError({"Database does not exist: " + database, 10072, "42000"});
                    }
                    std::vector<std::string> rows;
                    for (const HS1Table& table : found->second)
                    {
                        rows.push_back(table.m_name);
                    }
                    Answer({{"tab_name", "string", ""}}, std::move(rows));
                    return true;
                }
                if (std::regex_match(in_statement, showFunctions))
                {
                    Answer({{"tab_name", "string", ""}}, catalog.m_functions);
                    return true;
                }
                if (std::regex_match(in_statement, match, selectAll))
                {
                    const std::string database = match[2].matched ? HS1Lower(HS1Unquoted(match[2].str())) : m_database;
                    const std::string name = HS1Unquoted(match[3].str());
                    const auto found = catalog.m_databases.find(database);
                    // An unknown database and an unknown table both end as nullptr and give the
                    // same error; the test for the end keeps found from being dereferenced.
                    const HS1Table* table = (catalog.m_databases.end() == found) ? nullptr : FindTable(found->second, name);
                    if (nullptr == table)
                    {
                        throw HS1ServerError({"Table not found " + name, 10001, "42S02"});
                    }
                    std::vector<std::string> rows;
                    for (const HS1Row& row : table->m_rows)
                    {
                        rows.push_back(HS1RowText(row));
                    }
                    Answer(table->m_columns, std::move(rows));
                    return true;
                }
                return false;
            }

            HiveServer1TestServer::Impl& m_server;
            std::string m_database = "default";
            std::vector<std::pair<std::string, std::string>> m_settings;
            std::vector<HS1Column> m_columns;
            std::vector<std::string> m_rows;
            // Index of the next row to fetch, from 0 to m_rows.size(); whoever replaces m_rows
            // must reset it.
            std::size_t m_next = 0;
        };

        /// The generated processor with the call log, the version's gaps and the faults in
        /// front of it.
        class HS1Processor : public hive::ThriftHiveProcessor
        {
        public:
            HS1Processor(std::shared_ptr<HS1Session> in_session,
                         HiveServer1TestServer::Impl& in_server,
                         int in_connection,
                         std::shared_ptr<ServiceSocketTransport> in_socket)
                : hive::ThriftHiveProcessor(std::move(in_session)),
                  m_server(in_server),
                  m_connection(in_connection),
                  m_socket(std::move(in_socket))
            {
            }

        protected:
            bool dispatchCall(protocol::TProtocol* in_input,
                              protocol::TProtocol* in_output,
                              const std::string& in_name,
                              std::int32_t in_sequenceId,
                              void* in_context) override
            {
                HS1CallRecord record;
                record.m_connection = m_connection;
                record.m_method = in_name;
                record.m_sequenceId = in_sequenceId;
                // The Thrift message types: 4 for a one-way call, 1 for a normal one. They are
                // taken from the name, since dispatchCall is not given the type the client sent.
                record.m_messageType = (("shutdown" == in_name) || ("reinitialize" == in_name)) ? 4 : 1;
                const std::optional<HS1Fault> fault = m_server.Count(in_name, record.m_callNumber);
                // Has to come before the arguments are read, so the log entry has none. Returning
                // false ends the loop in Serve and with it the connection.
                if (fault && (HS1FaultKind::CloseBeforeReading == fault->m_kind))
                {
                    m_server.Record(std::move(record));
                    return false;
                }
                // The arguments are kept, so that a scripted fault may still compute the
                // proper reply.
                HS1MemoryProtocol copy;
                HS1CopyValue(*in_input, copy.m_protocol, protocol::T_STRUCT, 0, &record.m_arguments);
                // The request is read to its end before it is answered, so whatever the reply is,
                // the next request starts at the right byte.
                in_input->readMessageEnd();
                in_input->getTransport()->readEnd();
                const std::string arguments = copy.Bytes();
                // Logged before the reply goes out: a client that has its answer finds the call in
                // Calls. Calls that meet a fault are logged too.
                m_server.Record(std::move(record));
                if (fault)
                {
                    return Misbehave(*fault, arguments, *in_input, *in_output, in_name, in_sequenceId, in_context);
                }
                // Version 0.7 answers clean as a server that does not know the method. The
                // arguments are read already, so true keeps the connection usable.
                if (("clean" == in_name) && ("0.7" == m_server.Options().m_hiveVersion))
                {
                    in_output->writeMessageBegin(in_name, protocol::T_EXCEPTION, in_sequenceId);
                    TApplicationException(TApplicationException::UNKNOWN_METHOD, "Invalid method name: 'clean'")
                        .write(in_output);
                    HS1EndReply(*in_output);
                    return true;
                }
                return Answer(arguments, in_output, in_name, in_sequenceId, in_context);
            }

        private:
            /// The generated processor's answer to the kept arguments.
            bool Answer(const std::string& in_arguments,
                        protocol::TProtocol* in_output,
                        const std::string& in_name,
                        std::int32_t in_sequenceId,
                        void* in_context)
            {
                // The generated code reads the arguments a second time, now from memory, and
                // writes to in_output, which is the connection or another memory buffer.
                HS1MemoryProtocol input(in_arguments);
                return hive::ThriftHiveProcessor::dispatchCall(&input.m_protocol, in_output, in_name, in_sequenceId,
                                                               in_context);
            }

            /// The proper reply as bytes, and its body after the message header.
            std::string ProperReply(const std::string& in_arguments, const std::string& in_name,
                                    std::int32_t in_sequenceId, void* in_context, std::string* out_body = nullptr)
            {
                HS1MemoryProtocol output;
                // Really runs the operation on the session: a fetchN whose reply is then spoilt
                // has still moved past its rows.
                Answer(in_arguments, &output.m_protocol, in_name, in_sequenceId, in_context);
                const std::string bytes = output.Bytes();
                if (nullptr != out_body)
                {
                    HS1MemoryProtocol reader(bytes);
                    std::string name;
                    protocol::TMessageType type = protocol::T_REPLY;
                    std::int32_t sequenceId = 0;
                    // readMessageBegin returns the bytes it took. For fetchN these are 4 for
                    // version and type, 4 for the name's length, 6 for the name and 4 for the
                    // sequence id, so the body starts at byte 18.
                    const std::uint32_t header = reader.m_protocol.readMessageBegin(name, type, sequenceId);
                    *out_body = bytes.substr(header);
                }
                return bytes;
            }

            /// Waits until the client closes (or the server stops); never answers.
            void Silent(protocol::TProtocol& io_input)
            {
                std::uint8_t byte = 0;
                // Has no exit of its own: it throws away what the client sends until read throws,
                // and the catch in Serve ends the connection. The returns after the calls of
                // Silent are not reached.
                for (;;)
                {
                    io_input.getTransport()->read(&byte, 1);
                }
            }

            bool Misbehave(const HS1Fault& in_fault,
                           const std::string& in_arguments,
                           protocol::TProtocol& io_input,
                           protocol::TProtocol& io_output,
                           const std::string& in_name,
                           std::int32_t in_sequenceId,
                           void* in_context)
            {
                switch (in_fault.m_kind)
                {
                case HS1FaultKind::CloseBeforeReading:  // handled before the arguments are read
                case HS1FaultKind::CloseAfterReading:
                    return false;
                case HS1FaultKind::CloseMidReply:
                {
                    const std::string reply = ProperReply(in_arguments, in_name, in_sequenceId, in_context);
                    // Sent straight to the socket, not through the buffer, since no flush follows.
                    // Of a reply of 41 bytes 20 go out before the connection closes.
                    m_socket->SendAll(reply.substr(0, reply.size() / 2));
                    return false;
                }
                case HS1FaultKind::NoReply:
                    Silent(io_input);
                    return false;
                case HS1FaultKind::WrongMessageType:
                case HS1FaultKind::WrongName:
                {
                    std::string body;
                    // The proper body is reused behind a header that is wrong in one point alone,
                    // type or name, so the client has nothing else to object to.
                    ProperReply(in_arguments, in_name, in_sequenceId, in_context, &body);
                    const bool wrongType = (HS1FaultKind::WrongMessageType == in_fault.m_kind);
                    // The wrong name must differ from the called one, hence clean for execute and
                    // execute for the rest.
                    const std::string name = wrongType ? in_name : (("execute" == in_name) ? "clean" : "execute");
                    io_output.writeMessageBegin(name, wrongType ? protocol::T_CALL : protocol::T_REPLY, in_sequenceId);
                    HS1WriteRaw(io_output, body);
                    HS1EndReply(io_output);
                    return true;
                }
                case HS1FaultKind::ExceptionReply:
                    io_output.writeMessageBegin(in_name, protocol::T_EXCEPTION, in_sequenceId);
                    TApplicationException(TApplicationException::INTERNAL_ERROR, in_fault.m_text).write(&io_output);
                    HS1EndReply(io_output);
                    return true;
                case HS1FaultKind::BothResultFields:
                    io_output.writeMessageBegin(in_name, protocol::T_REPLY, in_sequenceId);
                    io_output.writeStructBegin("result");
                    HS1WriteSuccessField(in_name, io_output);
                    io_output.writeFieldBegin("ex", protocol::T_STRUCT, 1);
                    io_output.writeStructBegin("error");
                    io_output.writeFieldBegin("message", protocol::T_STRING, 1);
                    io_output.writeString(in_fault.m_text);
                    io_output.writeFieldEnd();
                    io_output.writeFieldStop();
                    io_output.writeStructEnd();
                    io_output.writeFieldEnd();
                    io_output.writeFieldStop();
                    io_output.writeStructEnd();
                    HS1EndReply(io_output);
                    return true;
                case HS1FaultKind::SequenceId7:
                    // A proper answer whose sequence id alone is wrong; it differs from the
                    // request's unless that is 7 itself.
                    return Answer(in_arguments, &io_output, in_name, 7, in_context);
                case HS1FaultKind::HugeCount:
                    io_output.writeMessageBegin(in_name, protocol::T_REPLY, in_sequenceId);
                    io_output.writeStructBegin("result");
                    io_output.writeFieldBegin("success", protocol::T_LIST, 0);
                    // Announces twenty million strings and sends none. The header is flushed by
                    // hand, as the message has no end, and the connection stays open so that the
                    // client meets the count and not a closed connection.
                    io_output.writeListBegin(protocol::T_STRING, 20000000);
                    io_output.getTransport()->writeEnd();
                    io_output.getTransport()->flush();
                    Silent(io_input);
                    return false;
                case HS1FaultKind::Depth65:
                    io_output.writeMessageBegin(in_name, protocol::T_REPLY, in_sequenceId);
                    io_output.writeStructBegin("result");
                    // The result struct is level 1, and the 64 structs opened here bring the depth
                    // to 65.
                    for (int level = 0; level < 64; ++level)
                    {
                        io_output.writeFieldBegin("nested", protocol::T_STRUCT, 9);
                        io_output.writeStructBegin("nested");
                    }
                    for (int level = 0; level < 64; ++level)
                    {
                        io_output.writeFieldStop();
                        io_output.writeStructEnd();
                        io_output.writeFieldEnd();
                    }
                    io_output.writeFieldStop();
                    io_output.writeStructEnd();
                    HS1EndReply(io_output);
                    return true;
                case HS1FaultKind::RawReply:
                    // Without a hook nothing is sent and the client waits, while the connection
                    // stays open for its next request. A hook need not flush; that follows here.
                    if (in_fault.m_rawReply)
                    {
                        in_fault.m_rawReply(in_name, in_sequenceId, io_output);
                    }
                    io_output.getTransport()->writeEnd();
                    io_output.getTransport()->flush();
                    return true;
                }
                return false;
            }

            HiveServer1TestServer::Impl& m_server;
            int m_connection;
            std::shared_ptr<ServiceSocketTransport> m_socket;
        };
    }

    void HiveServer1TestServer::Impl::Serve(int in_connection)
    {
        // Numbers start at 1 in the order in which connections are served; the increment is atomic
        // as several may start at once.
        const int connection = ++m_connections;
        auto socket = std::make_shared<ServiceSocketTransport>(
            in_connection, [this](int in_fd) { return 0 == WaitReadable({in_fd}); });
        auto transport = std::make_shared<apache::thrift::transport::TBufferedTransport>(socket);
        // The last two flags are strict reading off and strict writing on: requests with the old
        // header without a version are accepted, replies carry the version.
        auto binary = std::make_shared<protocol::TBinaryProtocol>(transport, HS1_SERVER_MAX_STRING,
                                                                  HS1_SERVER_MAX_CONTAINER, false, true);
        // A new session per connection, so the database, settings and result of one client are not
        // seen by another.
        HS1Processor processor(std::make_shared<HS1Session>(*this), *this, connection, socket);
        try
        {
            while (processor.process(binary, binary, nullptr))
            {
            }
        }
        catch (const std::exception&)
        {
            // The client closed, the server stopped, a fault closed the connection or the
            // client sent what this server does not read: the connection ends.
        }
    }

    HiveServer1TestServer::HiveServer1TestServer(Options in_options) : m_impl(std::make_unique<Impl>(std::move(in_options)))
    {
    }

    HiveServer1TestServer::~HiveServer1TestServer()
    {
        // Impl's destructor calls Stop again, so Stop has to bear being called more than once; the
        // same goes for a test that stopped the server itself.
        m_impl->Stop();
    }

    std::uint16_t HiveServer1TestServer::Port() const
    {
        return m_impl->Port();
    }

    void HiveServer1TestServer::Stop()
    {
        m_impl->Stop();
    }

    void HiveServer1TestServer::AddScenario(HS1Scenario in_scenario)
    {
        m_impl->AddScenario(std::move(in_scenario));
    }

    void HiveServer1TestServer::AddFault(HS1Fault in_fault)
    {
        m_impl->AddFault(std::move(in_fault));
    }

    void HiveServer1TestServer::SetCatalog(HS1Catalog in_catalog)
    {
        m_impl->SetCatalog(std::move(in_catalog));
    }

    std::vector<HS1CallRecord> HiveServer1TestServer::Calls() const
    {
        return m_impl->Calls();
    }

    // in_connection is the number given in Serve, from 1. An unknown number gives an empty list.
    std::vector<HS1CallRecord> HiveServer1TestServer::Calls(int in_connection) const
    {
        std::vector<HS1CallRecord> calls = m_impl->Calls();
        calls.erase(std::remove_if(calls.begin(), calls.end(),
                                   [&](const HS1CallRecord& in_call) { return in_call.m_connection != in_connection; }),
                    calls.end());
        return calls;
    }

    void HiveServer1TestServer::WaitForCalls(std::size_t in_count) const
    {
        m_impl->WaitForCalls(in_count);
    }

    const std::vector<std::string>& HiveServer1TestServer::HiveVersions()
    {
        // Never deleted, so the returned reference stays valid even while static objects are being
        // destroyed. The constructor refuses a version that is not in this list.
        static const std::vector<std::string>* const versions = new std::vector<std::string>{"0.7", "0.8", "0.10", "0.13", "1.2"};
        return *versions;
    }
}
