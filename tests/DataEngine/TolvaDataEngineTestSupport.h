/*
 * Connects a driver statement to a test server over localhost, turns texts into executors on that
 * statement and supplies hand-made parameters for running them. DataEngineFixture owns the server,
 * the core, the connection and the statement; a text goes through its Prepare to an executor,
 * which EngineExecute, or a direct Execute call with a set iterator and a status set, then runs.
 * EngineReadRows flattens a result into text for comparison, while the requests recorded by the
 * server show what the driver really sent. The scenario and catalog helpers describe the data the
 * server answers with.
 */
#pragma once
// The driver core connected to the service test server, with one statement whose data
// engine the tests prepare texts with, and the parameter sets an execution is given.

#include <cstring>
#include <map>
#include <optional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <sqlext.h>

#include "Core/TolvaCoreTestSupport.h"
#include "HiveClient/TolvaCurrentDatabaseManager.h"
#include "Core/TolvaStatement.h"
#include "DSI/BulkFetchRequest.h"
#include "DSI/DSIDirection.h"
#include "DSI/DSIResults.h"
#include "DSI/IColumn.h"
#include "DSI/IColumns.h"
#include "DSI/IParameterManager.h"
#include "DSI/IParameterSet.h"
#include "DSI/IParameterSetIter.h"
#include "DSI/IParameterSetStatusSet.h"
#include "DSI/IParameterSource.h"
#include "DSI/IResult.h"
#include "DataEngine/TolvaDataEngine.h"
#include "DataEngine/TolvaQueryExecutor.h"
#include "DataEngine/TolvaResultSet.h"
#include "DataEngine/TolvaResultSetBase.h"
#include "HiveClient/TolvaQueryExecutionContext.h"
#include "HiveClient/TolvaExecuteTestSupport.h"
#include "HiveClient/TolvaHiveClientFactory.h"
#include "ServiceTestServer/ServiceTestServer.h"
#include "Support/ErrorException.h"
#include "Support/SQLState.h"
#include "Support/TypedDataWrapper/SqlData.h"
#include "Support/TypedDataWrapper/SqlDataFactory.h"
#include "Support/TypedDataWrapper/SqlTypeMetadata.h"
#include "Support/TypedDataWrapper/SqlTypeMetadataFactory.h"
#include "Support/TypedDataWrapper/ValueTestHelpers.h"
#include "Support/Variant.h"

namespace KelvoTest
{
    namespace engine_thrift = apache::hive::service::cli::thrift;

    /// An INT and a STRING column with the given rows.
    inline ServiceScenario EngineRows(const std::string& in_pattern, std::vector<std::vector<ServiceCell>> in_rows)
    {
        ServiceScenario scenario;
        scenario.m_pattern = in_pattern;
        scenario.m_columns = {{"id", engine_thrift::TTypeId::INT_TYPE}, {"name", engine_thrift::TTypeId::STRING_TYPE}};
        // Each row needs its cells in the order of the columns above, id first and then name. The
        // rows were taken by value, so moving them here avoids a second copy.
        scenario.m_rows = std::move(in_rows);
        return scenario;
    }

    /// A server with catalogs that names its current catalog and schema, as the engine's
    /// translation road expects.
    inline ServiceServerOptions EngineCatalogServerOptions()
    {
        ServiceServerOptions options;
        options.m_canUseMultipleCatalogs = true;
        options.m_namespace = ServiceNamespaceAnswer::Present;
        return options;
    }

    /// A catalog of one table spark_catalog.default.t: id INT, then STRING columns of the
    /// given names.
    inline ServiceCatalogModel EngineTableCatalog(const std::vector<std::string>& in_stringColumns = {})
    {
        // With {"name", "city"} the table gets the columns id, name, city in that order; with no
        // names it has id alone.
        ServiceCatalogModel model;
        ServiceCatalogTable table;
        table.m_catalog = "spark_catalog";
        table.m_schema = "default";
        table.m_name = "t";
        ServiceCatalogColumn id;
        id.m_name = "id";
        id.m_type = engine_thrift::TTypeId::INT_TYPE;
        id.m_typeName = "INT";
        table.m_columns.push_back(id);
        for (const std::string& name : in_stringColumns)
        {
            // Only the name is filled in. The type stays at the default of ServiceCatalogColumn,
            // which this helper counts on being STRING, so a change of that default changes the
            // tables made here.
            ServiceCatalogColumn column;
            column.m_name = name;
            table.m_columns.push_back(column);
        }
        model.m_tables.push_back(table);
        return model;
    }

    /// A connection of the driver core to a service test server of its own, and a statement
    /// on it. The connection keys given are added to host, port and transport.
    class DataEngineFixture
    {
    public:
        using Keys = std::map<std::string, std::string>;

        /// in_driverSettings: driver-wide settings beside the message path (LogLevel, ...).
        explicit DataEngineFixture(const Keys& in_keys = Keys(),
                                   ServiceServerOptions in_options = ServiceServerOptions(),
                                   SettingMap in_driverSettings = SettingMap())
            : m_server(std::move(in_options)),
              m_previousCreator(Kelvo::Tolva::TolvaHiveClientFactory::SetClientCreator(nullptr)),
              m_core(WithMessages(std::move(in_driverSettings)))
        {
            Kelvo::Support::Testing::InstallTypedDataServices();
            // The scenarios are in place before Connect below, so that set and use statements sent
            // while the session is being opened already find an answer.
            m_server.AddScenario(SessionAccepting("set .*"));
            m_server.AddScenario(SessionAccepting("use .*"));
            m_connection = m_core.MakeConnection();
            Kelvo::DSI::DSIConnSettingRequestMap settings;
            // The port comes from the running server, which the initializer list has built by now,
            // so fixtures need not agree on a fixed port.
            std::map<std::string, std::string> keys{{"Host", "localhost"},
                                                    {"Port", std::to_string(m_server.Port())},
                                                    {"ThriftTransport", "0"},
                                                    {"AuthMech", "0"},
                                                    // Scenarios match the text a test wrote and
                                                    // publish no tables: native unless the
                                                    // test's keys say otherwise.
                                                    {"UseNativeQuery", "1"}};
            for (const auto& [key, value] : in_keys)
            {
                // Assignment replaces a default of the same name, so a test can override even Host
                // or UseNativeQuery. The names are compared exactly here: a key spelled "host"
                // would be added beside "Host" rather than replace it.
                keys[key] = value;
            }
            for (const auto& [key, value] : keys)
            {
                settings[Kelvo::Support::kelvo_wstring::CreateFromUTF8(key)] =
                    Kelvo::Support::Variant(Kelvo::Support::kelvo_wstring::CreateFromUTF8(value));
            }
            // Connecting has to come before CreateStatement, and the statement is created once and
            // shared by all engines the fixture hands out.
            m_connection->Connect(settings);
            m_statementHolder = m_connection->CreateStatement();
            m_statement = dynamic_cast<Kelvo::Tolva::TolvaStatement*>(m_statementHolder.get());
        }

        // Takes things down in the reverse order of their creation: the statement goes while its
        // connection is still open, then the connection is closed and released. The client creator
        // is put back last, when no connection of this fixture is left to use it. The core and
        // then the server follow as members, so the server is still there during Disconnect.
        ~DataEngineFixture()
        {
            m_statementHolder.reset();
            m_connection->Disconnect();
            m_connection.reset();
            Kelvo::Tolva::TolvaHiveClientFactory::SetClientCreator(m_previousCreator);
        }

        // Static because it runs in the initializer list, before m_core exists, and needs nothing
        // from the object. It works on its own copy of the settings and returns it with the
        // message path added.
        static SettingMap WithMessages(SettingMap in_settings)
        {
            // On a map with unique keys, emplace leaves an existing entry alone, so a path given
            // by the test wins over this one.
            in_settings.emplace("ERRORMESSAGESPATH", KELVO_CORE_MESSAGES);
            return in_settings;
        }

        DataEngineFixture(const DataEngineFixture&) = delete;
        DataEngineFixture& operator=(const DataEngineFixture&) = delete;

        /// A new data engine of the statement.
        std::unique_ptr<Kelvo::Tolva::TolvaDataEngine> Engine()
        {
            // Each call creates a separate engine. Ownership passes from the interface pointer to
            // the concrete one through release, so exactly one unique_ptr holds the engine at the
            // end.
            std::unique_ptr<Kelvo::DSI::IDataEngine> engine = m_statement->CreateDataEngine();
            return std::unique_ptr<Kelvo::Tolva::TolvaDataEngine>(
                dynamic_cast<Kelvo::Tolva::TolvaDataEngine*>(engine.release()));
        }

        /// The executor of the prepared text (every text is native in this build).
        std::unique_ptr<Kelvo::Tolva::TolvaQueryExecutor> Prepare(const std::string& in_text)
        {
            // The engine is a temporary that is destroyed at the end of this statement. The
            // executor therefore outlives the engine that prepared it and has to work without it.
            std::unique_ptr<Kelvo::DSI::IQueryExecutor> executor =
                Engine()->Prepare(Kelvo::Support::kelvo_wstring::CreateFromUTF8(in_text), true);
            auto* const native = dynamic_cast<Kelvo::Tolva::TolvaQueryExecutor*>(executor.get());
            // EXPECT_NE records a failure, with the text in its message, but does not stop the
            // test. The caller then receives a null pointer and has to check it before use if the
            // test is to go on.
            EXPECT_NE(nullptr, native) << in_text;
            // The raw pointer taken above refers to the same object, so the interface pointer
            // gives up ownership before the concrete one takes it; otherwise the executor would be
            // deleted twice.
            executor.release();
            return std::unique_ptr<Kelvo::Tolva::TolvaQueryExecutor>(native);
        }

        /// The statements the server received, in order.
        std::vector<std::string> Statements() const
        {
            std::vector<std::string> texts;
            // Reads every recorded ExecuteStatement request, so set and use statements of the
            // session appear in the list beside the texts of the test.
            for (const ServiceRequestRecord& record : m_server.Requests("ExecuteStatement"))
            {
                texts.push_back(record.As<engine_thrift::TExecuteStatementReq>().statement);
            }
            return texts;
        }

        /// How often the server received exactly this statement.
        std::size_t Sent(const std::string& in_text) const
        {
            std::size_t count = 0;
            for (const std::string& text : Statements())
            {
                // The comparison covers the whole text, including case and white space. A
                // statement that the driver rewrote before sending does not count as the original
                // one.
                count += (text == in_text) ? 1 : 0;
            }
            return count;
        }

        /// The call number the next call of the method will have.
        int NextCall(const std::string& in_method) const
        {
            // Calls are counted from 1: with none received the answer is 1, after two it is 3. The
            // number holds only until the next call of that method, so take it right before the
            // step it is meant for.
            return static_cast<int>(m_server.Requests(in_method).size()) + 1;
        }

        // Declared first so that it is built first and destroyed last: the constructor needs its
        // port, and the core must be gone before the server is. Tests reach it directly to add
        // scenarios and inspect requests.
        ServiceTestServer m_server;
        // The creator that was installed before this fixture, which set it to null for its own
        // lifetime. Fixtures that overlap must end in reverse order, or an older creator is put
        // back too early.
        Kelvo::Tolva::TolvaHiveClientFactory::ClientCreator m_previousCreator;
        DriverCoreFixture m_core;
        std::unique_ptr<Kelvo::Tolva::TolvaConnection> m_connection;
        // Owns the statement; m_statement below is the same object seen as its concrete type and
        // must not be deleted or used once this holder is reset.
        std::unique_ptr<Kelvo::DSI::IStatement> m_statementHolder;
        Kelvo::Tolva::TolvaStatement* m_statement = nullptr;
    };

    /// The rows of a result as text, NULL as "NULL"; every column is read as its own type
    /// (INTEGER and SMALLINT columns as numbers, UTF-16 text converted, the others as
    /// character data).
    inline std::vector<std::vector<std::string>> EngineReadRows(Kelvo::DSI::IResult& io_result, std::size_t in_maxRows = 1000)
    {
        Kelvo::DSI::IColumns* const columns = io_result.GetSelectColumns();
        std::vector<std::vector<std::string>> rows;
        Kelvo::Support::SqlDataFactory factory;
        // The row limit is tested before Move, so the cursor is not advanced past the last row
        // returned. With a limit of 2 the result stays on the second row, and another call goes on
        // with the third. A limit of 0 moves nothing.
        while ((rows.size() < in_maxRows) && io_result.Move(Kelvo::DSI::DSI_DIR_NEXT, 0))
        {
            std::vector<std::string> row;
            for (std::uint16_t c = 0; c < columns->GetColumnCount(); ++c)
            {
                Kelvo::Support::SqlTypeMetadata* const metadata = columns->GetColumn(c)->GetMetadata();
                // A new data object for each cell keeps the null flag and length of one value from
                // showing up in the next.
                std::unique_ptr<Kelvo::Support::SqlData> data = factory.CreateNewSqlData(metadata);
                io_result.RetrieveData(c, data.get(), static_cast<std::int32_t>(0), static_cast<std::int32_t>(-1));
                // Fetched only after RetrieveData, so that it points to the buffer as it stands
                // once the value has been stored. NULL is tested before anything is read through
                // it.
                const void* const buffer = data->GetBuffer();
                if (data->IsNull())
                {
                    // A string column that really holds the text NULL gives the same entry, so a
                    // test that must tell the two apart needs another way to check.
                    row.push_back("NULL");
                }
                else if (SQL_INTEGER == metadata->GetSqlType())
                {
                    row.push_back(std::to_string(*static_cast<const std::int32_t*>(buffer)));
                }
                else if (SQL_SMALLINT == metadata->GetSqlType())
                {
                    row.push_back(std::to_string(*static_cast<const std::int16_t*>(buffer)));
                }
                else if (Kelvo::Support::ENC_UTF16_LE == metadata->GetEncoding())
                {
                    // GetLength counts bytes while the string constructor takes 16-bit units,
                    // hence the division: 10 bytes are 5 units.
                    row.push_back(Kelvo::Support::kelvo_wstring(static_cast<const char16_t*>(buffer),
                                                                static_cast<std::int32_t>(data->GetLength() / 2))
                                      .GetAsUTF8());
                }
                else
                {
                    // The length is passed explicitly, so no terminator is needed and embedded
                    // zero bytes are kept. A further binary type, such as a wider integer, needs a
                    // branch of its own above, or its raw bytes would be returned as text.
                    row.emplace_back(static_cast<const char*>(buffer), data->GetLength());
                }
            }
            rows.push_back(row);
        }
        return rows;
    }

    /// One input parameter: an INTEGER or VARCHAR value, or NULL.
    class EngineParameterSource : public Kelvo::DSI::IParameterSource
    {
    public:
        // The data object is created from the metadata by the factory, so the private members must
        // stay declared in the order factory, metadata, data. Initialization follows the
        // declarations, not this list.
        EngineParameterSource(std::uint16_t in_number, std::int16_t in_sqlType)
            : m_number(in_number),
              m_metadata(Kelvo::Support::Testing::MetadataFactory().CreateNewSqlTypeMetadata(in_sqlType, false)),
              m_data(m_dataFactory.CreateNewSqlData(m_metadata.get()))
        {
        }

        void SetInteger(std::int32_t in_value)
        {
            // Clears a NULL left by an earlier set, since the same source is used again. The write
            // below stores four bytes as an integer, so it is meant for a source created with
            // SQL_INTEGER.
            m_data->SetNull(false);
            *static_cast<std::int32_t*>(m_data->GetBuffer()) = in_value;
        }

        void SetNull()
        {
            // Only the flag changes; the buffer keeps its former value, so readers must ask IsNull
            // before using the data.
            m_data->SetNull(true);
        }

        std::int32_t GetIntervalPrecision() override { return 0; }
        std::uint64_t GetLength() override { return 0; }
        const Kelvo::Support::kelvo_wstring& GetName() override { return m_name; }
        std::int32_t GetNumPrecRadix() override { return 0; }
        std::int64_t GetOctetLength() override { return 0; }
        Kelvo::DSI::ParameterType GetParameterType() override { return Kelvo::DSI::PARAMETER_TYPE_INPUT; }
        std::int16_t GetPrecision() override { return 0; }
        std::int16_t GetScale() override { return 0; }
        Kelvo::Support::EncodingType GetEncoding() override { return Kelvo::Support::ENC_UTF8; }
        // Answers from the metadata the source was created with, not from what SetSQLType
        // recorded. A description by the executor therefore never changes the type of the stored
        // value.
        std::int16_t GetSQLType() override { return m_metadata->GetSqlType(); }
        std::int16_t GetCustomTypeCode() override { return 0; }
        Kelvo::DSI::Nullability IsNullable() override { return Kelvo::DSI::NULLABILITY_NULLABLE; }
        bool IsUnsigned() override { return false; }
        std::uint16_t GetParameterNumber() override { return m_number; }
        bool IsCaseSensitive() override { return true; }
        bool IsUnnamed() override { return true; }
        Kelvo::Support::SqlTypeMetadata* GetMetadata() override { return m_metadata.get(); }
        Kelvo::Support::AttributeData* GetCustomField(std::int32_t) override { return nullptr; }
        bool IsMetadataSetByApplication() override { return false; }
        void SetCaseSensitive(bool) override {}
        void SetIntervalPrecision(std::int32_t) override {}
        // The setters that keep a value put it in the public fields below for tests to inspect,
        // and the getters do not return it: after SetLength(20), GetLength still gives 0.
        void SetLength(std::uint64_t in_length) override { m_length = in_length; }
        void SetName(const Kelvo::Support::kelvo_wstring&) override {}
        void SetParameterType(Kelvo::DSI::ParameterType in_type) override { m_parameterType = in_type; }
        void SetPrecision(std::int16_t in_precision) override { m_precision = in_precision; }
        void SetScale(std::int16_t in_scale) override { m_scale = in_scale; }
        void SetEncoding(Kelvo::Support::EncodingType) override {}
        void SetNullable(Kelvo::DSI::Nullability) override {}
        void SetSQLType(std::int16_t in_sqlType) override { m_setSqlType = in_sqlType; }
        void SetUnnamed(bool) override {}
        // The metadata passed in is dropped when the parameter goes out of scope. The source keeps
        // its own, which its data object was created from.
        void SetMetadata(std::unique_ptr<Kelvo::Support::SqlTypeMetadata>) override {}
        void SetUnsigned(bool in_isUnsigned) override { m_isUnsigned = in_isUnsigned; }
        Kelvo::Support::SqlData* GetSqlDataForOutput() override { return nullptr; }
        bool IsPushedValue() override { return false; }
        bool IsNull() override { return m_data->IsNull(); }
        bool IsInputDefaultValue() override { return false; }
        // The pointer leads into the buffer owned by m_data and must not be freed; a later
        // SetInteger writes to that same buffer. For a NULL value the contents mean nothing.
        const void* GetInputData(std::uint32_t& out_length) override
        {
            out_length = m_data->GetLength();
            return m_data->GetBuffer();
        }
        Kelvo::Support::SqlData* GetInputSqlData() override { return m_data.get(); }
        void SetCustomField(std::int32_t, std::unique_ptr<Kelvo::Support::AttributeData>) override {}

        /// What the executor described, when it populated the parameter.
        std::int16_t m_setSqlType = 0;
        bool m_isUnsigned = false;
        // Starts as OUTPUT, the opposite of what GetParameterType reports, so that finding INPUT
        // here proves that SetParameterType was called.
        Kelvo::DSI::ParameterType m_parameterType = Kelvo::DSI::PARAMETER_TYPE_OUTPUT;
        std::uint64_t m_length = 0;
        // Precision and scale start at -1 so that a recorded 0 can be told from no call at all.
        // The zero length and false flag above allow no such distinction.
        std::int16_t m_precision = -1;
        std::int16_t m_scale = -1;

    private:
        std::uint16_t m_number;
        Kelvo::Support::kelvo_wstring m_name;
        Kelvo::Support::SqlDataFactory m_dataFactory;
        std::unique_ptr<Kelvo::Support::SqlTypeMetadata> m_metadata;
        std::unique_ptr<Kelvo::Support::SqlData> m_data;
    };

    /// Registers each parameter as a new source (INTEGER until the executor describes it),
    /// kept in registration order.
    class EngineParameterManager : public Kelvo::DSI::IParameterManager
    {
    public:
        // Every call adds a source, even for a number registered before. The vector holds
        // pointers, so the address returned stays valid when later registrations make it grow.
        Kelvo::DSI::IParameterSource* RegisterParameter(std::uint16_t in_number) override
        {
            m_sources.push_back(std::make_unique<EngineParameterSource>(in_number, SQL_INTEGER));
            return m_sources.back().get();
        }

        Kelvo::DSI::IParameterSource* GetParameter(std::uint16_t) override
        {
            // Lookup by number finds nothing, whatever has been registered; tests go through
            // m_sources instead, whose index is the order of registration and not the parameter
            // number.
            return nullptr;
        }

        std::vector<std::unique_ptr<EngineParameterSource>> m_sources;
    };

    /// Sets of one INTEGER parameter each, walked in order; the set's value is put into the
    /// one source as the iterator moves, as the ODBC layer reuses its sources.
    class EngineParameterSets : public Kelvo::DSI::IParameterSetIter, public Kelvo::DSI::IParameterSet
    {
    public:
        explicit EngineParameterSets(std::vector<std::optional<std::int32_t>> in_values)
            : m_values(std::move(in_values)), m_source(1, SQL_INTEGER)
        {
        }

        // Loads the next value into the shared source and advances. For the values {7, nullopt},
        // the first call stores 7, the second sets NULL, and the third returns false and leaves
        // the source as it was. Without values the first call already returns false.
        bool Next() override
        {
            if (m_current >= m_values.size())
            {
                return false;
            }
            const std::optional<std::int32_t>& value = m_values[m_current++];
            if (value)
            {
                m_source.SetInteger(*value);
            }
            else
            {
                m_source.SetNull();
            }
            return true;
        }

        // The iterator is also the set it hands out, so the pointer stays the same from set to set
        // and the caller must not delete it.
        Kelvo::DSI::IParameterSet* GetParameterSet() override { return this; }
        // Next has already advanced m_current past the value it loaded, which makes this number
        // count from 1: it is 0 before the first Next and 1 while the first value is in the
        // source.
        std::uint32_t GetCurrentParameterSetNumber() override { return static_cast<std::uint32_t>(m_current); }
        std::uint32_t GetParameterSetCount() override { return static_cast<std::uint32_t>(m_values.size()); }
        bool IsEmpty() override { return false; }

        void GetParameters(std::vector<Kelvo::DSI::IParameterSource*>& out_parameters) override
        {
            // Replaces whatever the vector held. The same source is given for each set, so its
            // value has to be read before Next overwrites it.
            out_parameters = {&m_source};
        }

        std::uint16_t GetParameterCount() override { return 1; }

    private:
        std::vector<std::optional<std::int32_t>> m_values;
        std::size_t m_current = 0;
        EngineParameterSource m_source;
    };

    /// Statuses by set, all unused at first.
    class EngineStatusSet : public Kelvo::DSI::IParameterSetStatusSet
    {
    public:
        explicit EngineStatusSet(std::uint32_t in_count) : m_statuses(in_count, Kelvo::DSI::PARAM_SET_UNUSED)
        {
        }

        // Set numbers count from 1, as the iterators here report them, so set 1 is element 0.
        // Number 0 wraps around to the largest 32-bit value, and at() throws std::out_of_range for
        // it as for any number beyond the count.
        Kelvo::DSI::ParameterSetStatus GetStatus(std::uint32_t in_index) override { return m_statuses.at(in_index - 1); }
        void SetStatus(std::uint32_t in_index, Kelvo::DSI::ParameterSetStatus in_status) override
        {
            m_statuses.at(in_index - 1) = in_status;
        }
        std::uint32_t GetStatusSetCount() override { return static_cast<std::uint32_t>(m_statuses.size()); }
        bool IsEmpty() override { return m_statuses.empty(); }

        std::vector<Kelvo::DSI::ParameterSetStatus> m_statuses;
    };

    /// An execution without parameters: one empty set.
    class EngineNoParameters : public Kelvo::DSI::IParameterSetIter
    {
    public:
        // The single = is an assignment: the first call finds the flag false, sets it and returns
        // true, and later calls stop at the first operand and return false. The executor thus gets
        // exactly one pass.
        bool Next() override { return !m_isDone && (m_isDone = true); }
        // There is no set object behind the one pass, so code that walks this iterator must not
        // dereference the result.
        Kelvo::DSI::IParameterSet* GetParameterSet() override { return nullptr; }
        std::uint32_t GetCurrentParameterSetNumber() override { return m_isDone ? 1 : 0; }
        std::uint32_t GetParameterSetCount() override { return 1; }
        // True although the set count is 1: what is empty here is the set, not the sequence, and
        // an execution still takes place.
        bool IsEmpty() override { return true; }

    private:
        bool m_isDone = false;
    };

    /// Runs the executor without parameters.
    inline void EngineExecute(Kelvo::Tolva::TolvaQueryExecutor& io_executor)
    {
        EngineNoParameters sets;
        // One status for the one pass of the iterator. Both objects end with this function, so the
        // executor must not hold on to them, and a test that wants to look at the status has to
        // call Execute itself with its own status set.
        EngineStatusSet statuses(1);
        io_executor.Execute(nullptr, &sets, nullptr, &statuses);
    }
}
