// The bulk fetch road per column type and C type, against a plain loop that receives the
// same bytes over loopback and decodes and copies them with Arrow C++, in the same run.
//
// For each column type (INT, BIGINT, DOUBLE, DECIMAL(18,4), STRING of 8 and of 100 bytes,
// DATE, TIMESTAMP) the service test server (in a child process, on loopback) answers a
// result of four columns of that type, 1,000,000 rows, as Arrow batches of 20,000 rows; a
// NULL in every 97th row. The driver is loaded through the driver manager, every column is
// bound column-wise as the natural C type, SQL_C_CHAR or SQL_C_WCHAR, and SQLFetch runs
// with a rowset of 1,000 rows.
//
// The reference: the fetch replies of the same result as the server sends them (captured
// once through the generated client) are sent over a loopback TCP connection by a thread of
// this process and received by a plain recv loop into one buffer; then the IPC batches are
// decoded in that buffer with Arrow and every cell copied into the same bound arrays
// (std::to_chars and std::from_chars where the driver formats or parses). Counters:
// millions of cells per CPU second of the driver's whole process (driver_Mcps) and of the
// reference's receiving thread (reference_Mcps); ratio, the driver's CPU seconds over the
// reference's receive, decode and copy (how many times slower the driver is);
// copy_ratio, the same over the decode and copy alone; recv_Mcps the receive loop alone,
// for scale.
//
// DECIMAL is bound as SQL_C_NUMERIC with the default precision and scale (scale 0, so every
// cell with a fraction is cut and warned about), as most applications bind it, and once
// more with the column's precision and scale set in the ARD.
//
// KELVO_ROAD_ITERATIONS sets the timed rounds of each (2 by default; more for steadier
// figures or a profile); KELVO_ROAD_ROWS the rows of each result (1,000,000 by default).
//
// Where the driver's time goes: calling_ratio is the thread that calls SQLFetch (the
// conversion into the bound arrays, and the first page, which comes with the execution)
// over the reference; other_threads the share of the driver's time on its other threads
// (the receive thread, and the worker pool where the driver uses it).
// KELVO_ROAD_DRIVER_ONLY=1 runs the driver alone, for a profile: "timed rounds start" on
// standard error marks the end of the set-up; only driver_Mcps is then meaningful.
//
// KELVO_ROAD_KEYS adds connection keys, to compare settings in one build: for instance
// "BulkFetchBatchSizeThreshold=1000000000" keeps the worker pool out, "EnableBulkFetch=0"
// takes the row-by-row road.

#include "WideArrowResult.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <thread>

#include "BenchCivil.h"
#include "GeneratedClientSession.h"
#include "OdbcBenchHarness.h"
#include "tests/shared-thriftextension/LoopbackTestSupport.h"

namespace
{
    using namespace KelvoBench;
    using apache::hive::service::cli::thrift::TExecuteStatementReq;
    using apache::hive::service::cli::thrift::TFetchResultsResp;
    using apache::hive::service::cli::thrift::TSparkArrowBatch;

    /// The rows of each result: KELVO_ROAD_ROWS, else 1,000,000.
    int RoadRows()
    {
        static const int s_rows = [] {
            const char* text = std::getenv("KELVO_ROAD_ROWS");
            const int rows = (nullptr != text) ? std::atoi(text) : 0;
            return (rows > 0) ? rows : 1000000;
        }();
        return s_rows;
    }
    constexpr int ROAD_COLUMNS = 4;
    constexpr SQLULEN ROAD_ROWSET = 1000;
    constexpr int ROAD_NULL_EVERY = 97;

    enum class RoadType
    {
        Int,
        BigInt,
        Double,
        Decimal,
        String8,
        String100,
        Date,
        Timestamp
    };

    enum class RoadTarget
    {
        Natural,
        /// SQL_C_NUMERIC with the column's precision and scale set in the ARD.
        BoundNumeric,
        Char,
        WChar
    };

    struct RoadTypeInfo
    {
        const char* m_table;
        tcli::TTypeId::type m_type;
        SQLSMALLINT m_naturalC;
        SQLLEN m_naturalWidth;
    };

    const RoadTypeInfo& InfoOf(RoadType in_type)
    {
        static const RoadTypeInfo s_infos[] = {
            {"t_int", tcli::TTypeId::INT_TYPE, SQL_C_SLONG, sizeof(SQLINTEGER)},
            {"t_bigint", tcli::TTypeId::BIGINT_TYPE, SQL_C_SBIGINT, sizeof(SQLBIGINT)},
            {"t_double", tcli::TTypeId::DOUBLE_TYPE, SQL_C_DOUBLE, sizeof(SQLDOUBLE)},
            {"t_decimal", tcli::TTypeId::DECIMAL_TYPE, SQL_C_NUMERIC, sizeof(SQL_NUMERIC_STRUCT)},
            {"t_string8", tcli::TTypeId::STRING_TYPE, SQL_C_CHAR, 129},
            {"t_string100", tcli::TTypeId::STRING_TYPE, SQL_C_CHAR, 129},
            {"t_date", tcli::TTypeId::DATE_TYPE, SQL_C_TYPE_DATE, sizeof(SQL_DATE_STRUCT)},
            {"t_timestamp", tcli::TTypeId::TIMESTAMP_TYPE, SQL_C_TYPE_TIMESTAMP, sizeof(SQL_TIMESTAMP_STRUCT)},
        };
        return s_infos[static_cast<int>(in_type)];
    }

    /// Row r, column c of a table as the server's text.
    std::string RoadCell(RoadType in_type, int in_row, int in_column)
    {
        const long long r = in_row;
        switch (in_type)
        {
        case RoadType::Int: return std::to_string((r * 7919 + in_column * 13) % 2000000000 - 1000000000);
        case RoadType::BigInt: return std::to_string((r * 1000003LL + in_column) * 1234567LL - 77777777777LL);
        case RoadType::Double: return std::to_string(r) + "." + std::to_string(25 + in_column);
        case RoadType::Decimal:
        {
            const long long value = r * 100003LL + in_column * 7 - 1000000;
            const long long magnitude = value < 0 ? -value : value;
            char fraction[8];
            std::snprintf(fraction, sizeof(fraction), "%04lld", magnitude % 10000);
            return std::string(value < 0 ? "-" : "") + std::to_string(magnitude / 10000) + "." + fraction;
        }
        case RoadType::String8: return std::string(8, static_cast<char>('a' + (r + in_column) % 26));
        case RoadType::String100: return std::string(100, static_cast<char>('A' + (r + in_column) % 26));
        case RoadType::Date:
        {
            char text[16];
            std::snprintf(text, sizeof(text), "%04d-%02d-%02d", 1990 + in_row % 50, 1 + in_row % 12, 1 + (in_row + in_column) % 28);
            return text;
        }
        case RoadType::Timestamp:
        {
            char text[40];
            std::snprintf(text, sizeof(text), "%04d-%02d-%02d %02d:%02d:%02d.%06d", 2000 + in_row % 30, 1 + in_row % 12, 1 + in_row % 28,
                          in_row % 24, (in_row + in_column) % 60, in_row % 60, (in_row * 7 + in_column) % 1000000);
            return text;
        }
        }
        return {};
    }

    /// One server holding every table.
    std::unique_ptr<KelvoTest::ServiceTestServer> RoadServer()
    {
        auto server = std::make_unique<KelvoTest::ServiceTestServer>();
        for (int t = 0; t <= static_cast<int>(RoadType::Timestamp); ++t)
        {
            const auto type = static_cast<RoadType>(t);
            KelvoTest::ServiceScenario scenario;
            scenario.m_pattern = std::string("select \\* from ") + InfoOf(type).m_table;
            scenario.m_format = KelvoTest::ServiceResultFormat::ArrowBatches;
            scenario.m_rowsPerBatch = 20000;
            scenario.m_decimalsAsArrow = (RoadType::Decimal == type);
            for (int c = 0; c < ROAD_COLUMNS; ++c)
            {
                std::map<std::string, std::int32_t> qualifiers;
                if (RoadType::Decimal == type)
                {
                    qualifiers = {{"precision", 18}, {"scale", 4}};
                }
                scenario.m_columns.push_back({"c" + std::to_string(c), InfoOf(type).m_type, qualifiers});
            }
            scenario.m_rows.reserve(static_cast<std::size_t>(RoadRows()));
            for (int r = 0; r < RoadRows(); ++r)
            {
                std::vector<KelvoTest::ServiceCell> row;
                for (int c = 0; c < ROAD_COLUMNS; ++c)
                {
                    if (0 == (r + c) % ROAD_NULL_EVERY)
                    {
                        row.emplace_back();
                    }
                    else
                    {
                        row.emplace_back(RoadCell(type, r, c));
                    }
                }
                scenario.m_rows.push_back(std::move(row));
            }
            server->AddScenario(std::move(scenario));
        }
        AnswerSessionStatements(*server);
        return server;
    }

    /// The application's arrays of one column.
    struct RoadColumn
    {
        SQLSMALLINT m_cType = SQL_C_CHAR;
        SQLLEN m_width = 0;
        /// The scale of an SQL_C_NUMERIC binding: 0 by default, 4 when bound to the column's.
        SQLSMALLINT m_scale = 0;
        std::vector<unsigned char> m_values;
        std::vector<SQLLEN> m_indicators;
    };

    std::vector<RoadColumn> RoadColumns(RoadType in_type, RoadTarget in_target)
    {
        std::vector<RoadColumn> columns(ROAD_COLUMNS);
        for (RoadColumn& column : columns)
        {
            switch (in_target)
            {
            case RoadTarget::Natural:
                column.m_cType = InfoOf(in_type).m_naturalC;
                column.m_width = InfoOf(in_type).m_naturalWidth;
                break;
            case RoadTarget::BoundNumeric:
                column.m_cType = SQL_C_NUMERIC;
                column.m_width = sizeof(SQL_NUMERIC_STRUCT);
                column.m_scale = 4;
                break;
            case RoadTarget::Char:
                column.m_cType = SQL_C_CHAR;
                column.m_width = 129;
                break;
            case RoadTarget::WChar:
                column.m_cType = SQL_C_WCHAR;
                column.m_width = 2 * 129;
                break;
            }
            column.m_values.resize(static_cast<std::size_t>(column.m_width) * ROAD_ROWSET);
            column.m_indicators.resize(ROAD_ROWSET);
        }
        return columns;
    }

    // The reference: decode and copy ------------------------------------------------------

    /// Text of in_size bytes into a character element: cut to the element, NUL-terminated,
    /// the full length as the indicator; widened to UTF-16 for SQL_C_WCHAR (the texts here
    /// are ASCII, as the driver's are after its own decoding).
    inline void RoadPutText(const char* in_text, std::size_t in_size, RoadColumn& io_column, std::size_t in_row)
    {
        unsigned char* element = io_column.m_values.data() + in_row * static_cast<std::size_t>(io_column.m_width);
        if (SQL_C_WCHAR == io_column.m_cType)
        {
            const std::size_t room = static_cast<std::size_t>(io_column.m_width) / 2 - 1;
            const std::size_t copied = std::min(room, in_size);
            auto* wide = reinterpret_cast<char16_t*>(element);
            for (std::size_t i = 0; i < copied; ++i)
            {
                wide[i] = static_cast<unsigned char>(in_text[i]);
            }
            wide[copied] = 0;
            io_column.m_indicators[in_row] = static_cast<SQLLEN>(2 * in_size);
        }
        else
        {
            const std::size_t copied = std::min(static_cast<std::size_t>(io_column.m_width) - 1, in_size);
            std::memcpy(element, in_text, copied);
            element[copied] = 0;
            io_column.m_indicators[in_row] = static_cast<SQLLEN>(in_size);
        }
    }

    template <typename T>
    inline void RoadPutFixed(const T& in_value, RoadColumn& io_column, std::size_t in_row)
    {
        std::memcpy(io_column.m_values.data() + in_row * sizeof(T), &in_value, sizeof(T));
        io_column.m_indicators[in_row] = sizeof(T);
    }

    /// A number as its C type, or as text by std::to_chars.
    template <typename Array>
    inline void RoadCopyNumber(const arrow::Array& in_array, std::int64_t in_index, RoadColumn& io_column, std::size_t in_row, bool isText)
    {
        const auto value = static_cast<const Array&>(in_array).Value(in_index);
        if (!isText)
        {
            RoadPutFixed(value, io_column, in_row);
            return;
        }
        char text[64];
        const auto end = std::to_chars(text, text + sizeof(text), value).ptr;
        RoadPutText(text, static_cast<std::size_t>(end - text), io_column, in_row);
    }

    /// One cell of column in_array, row in_index, into rowset row in_row.
    template <RoadType TYPE>
    inline void RoadCopyCell(const arrow::Array& in_array, std::int64_t in_index, RoadColumn& io_column, std::size_t in_row, bool isText)
    {
        char text[64];
        switch (TYPE)
        {
        case RoadType::Int: RoadCopyNumber<arrow::Int32Array>(in_array, in_index, io_column, in_row, isText); return;
        case RoadType::BigInt: RoadCopyNumber<arrow::Int64Array>(in_array, in_index, io_column, in_row, isText); return;
        case RoadType::Double: RoadCopyNumber<arrow::DoubleArray>(in_array, in_index, io_column, in_row, isText); return;
        case RoadType::Decimal:
        {
            const auto& array = static_cast<const arrow::Decimal128Array&>(in_array);
            if (isText)
            {
                const std::string value = array.FormatValue(in_index);
                RoadPutText(value.data(), value.size(), io_column, in_row);
                return;
            }
            // Scale 4 to the default scale 0: the fraction is cut.
            unsigned __int128 magnitude = 0;
            std::memcpy(&magnitude, array.GetValue(in_index), 16);
            const bool isNegative = 0 != (magnitude >> 127);
            if (isNegative)
            {
                magnitude = ~magnitude + 1;
            }
            SQL_NUMERIC_STRUCT numeric{};
            if (0 == io_column.m_scale)
            {
                magnitude /= 10000;
                numeric.precision = 38;
            }
            else
            {
                numeric.precision = 18;
            }
            numeric.scale = static_cast<SQLSCHAR>(io_column.m_scale);
            numeric.sign = isNegative ? 0 : 1;
            std::memcpy(numeric.val, &magnitude, 16);
            RoadPutFixed(numeric, io_column, in_row);
            return;
        }
        case RoadType::String8:
        case RoadType::String100:
        {
            const std::string_view value = static_cast<const arrow::StringArray&>(in_array).GetView(in_index);
            RoadPutText(value.data(), value.size(), io_column, in_row);
            return;
        }
        case RoadType::Date:
        {
            int year = 0;
            unsigned month = 0;
            unsigned day = 0;
            CivilFromDays(static_cast<const arrow::Date32Array&>(in_array).Value(in_index), year, month, day);
            if (!isText)
            {
                SQL_DATE_STRUCT date{static_cast<SQLSMALLINT>(year), static_cast<SQLUSMALLINT>(month), static_cast<SQLUSMALLINT>(day)};
                RoadPutFixed(date, io_column, in_row);
                return;
            }
            std::snprintf(text, sizeof(text), "%04d-%02u-%02u", year, month, day);
            RoadPutText(text, 10, io_column, in_row);
            return;
        }
        case RoadType::Timestamp:
        {
            const std::string_view value = static_cast<const arrow::StringArray&>(in_array).GetView(in_index);
            if (isText)
            {
                RoadPutText(value.data(), value.size(), io_column, in_row);
                return;
            }
            RoadPutFixed(TimestampFromFixedText(value), io_column, in_row);
            return;
        }
        }
    }

    /// Rows in_first to in_first + in_count - 1 of one column into rowset rows from
    /// in_row, the type chosen once for the run.
    template <RoadType TYPE>
    void RoadCopyRun(const arrow::Array& in_array, std::int64_t in_first, std::size_t in_count, RoadColumn& io_column, std::size_t in_row)
    {
        const bool isText = (SQL_C_CHAR == io_column.m_cType) || (SQL_C_WCHAR == io_column.m_cType);
        for (std::size_t i = 0; i < in_count; ++i)
        {
            const std::int64_t index = in_first + static_cast<std::int64_t>(i);
            if (in_array.IsNull(index))
            {
                io_column.m_indicators[in_row + i] = SQL_NULL_DATA;
            }
            else
            {
                RoadCopyCell<TYPE>(in_array, index, io_column, in_row + i, isText);
            }
        }
    }

    /// Decodes every batch and copies its cells into the bound arrays, column by column a
    /// rowset at a time; the cells copied.
    template <RoadType TYPE>
    std::int64_t RoadReferenceOf(const std::vector<std::string_view>& in_batches, const std::shared_ptr<arrow::Schema>& in_schema,
                                 std::vector<RoadColumn>& io_columns)
    {
        std::int64_t rows = 0;
        std::size_t row = 0;
        for (const std::string_view bytes : in_batches)
        {
            auto buffer = std::make_shared<arrow::Buffer>(reinterpret_cast<const std::uint8_t*>(bytes.data()),
                                                          static_cast<std::int64_t>(bytes.size()));
            arrow::io::BufferReader reader(buffer);
            arrow::ipc::IpcReadOptions options = arrow::ipc::IpcReadOptions::Defaults();
            options.use_threads = false;
            const auto batch = arrow::ipc::ReadRecordBatch(in_schema, nullptr, options, &reader).ValueOrDie();
            std::int64_t first = 0;
            while (first < batch->num_rows())
            {
                const auto count = static_cast<std::size_t>(
                    std::min<std::int64_t>(batch->num_rows() - first, static_cast<std::int64_t>(ROAD_ROWSET - row)));
                for (int c = 0; c < ROAD_COLUMNS; ++c)
                {
                    RoadCopyRun<TYPE>(*batch->column(c), first, count, io_columns[static_cast<std::size_t>(c)], row);
                }
                first += static_cast<std::int64_t>(count);
                rows += static_cast<std::int64_t>(count);
                row += count;
                if (ROAD_ROWSET == row)
                {
                    row = 0;
                    benchmark::DoNotOptimize(io_columns[0].m_values.data());
                }
            }
        }
        return rows * ROAD_COLUMNS;
    }

    std::int64_t RoadReference(RoadType in_type, const std::vector<std::string_view>& in_batches, const std::shared_ptr<arrow::Schema>& in_schema,
                               std::vector<RoadColumn>& io_columns)
    {
        switch (in_type)
        {
        case RoadType::Int: return RoadReferenceOf<RoadType::Int>(in_batches, in_schema, io_columns);
        case RoadType::BigInt: return RoadReferenceOf<RoadType::BigInt>(in_batches, in_schema, io_columns);
        case RoadType::Double: return RoadReferenceOf<RoadType::Double>(in_batches, in_schema, io_columns);
        case RoadType::Decimal: return RoadReferenceOf<RoadType::Decimal>(in_batches, in_schema, io_columns);
        case RoadType::String8: return RoadReferenceOf<RoadType::String8>(in_batches, in_schema, io_columns);
        case RoadType::String100: return RoadReferenceOf<RoadType::String100>(in_batches, in_schema, io_columns);
        case RoadType::Date: return RoadReferenceOf<RoadType::Date>(in_batches, in_schema, io_columns);
        case RoadType::Timestamp: return RoadReferenceOf<RoadType::Timestamp>(in_batches, in_schema, io_columns);
        }
        return 0;
    }

    std::shared_ptr<arrow::Schema> RoadSchema(RoadType in_type)
    {
        std::shared_ptr<arrow::DataType> type;
        switch (in_type)
        {
        case RoadType::Int: type = arrow::int32(); break;
        case RoadType::BigInt: type = arrow::int64(); break;
        case RoadType::Double: type = arrow::float64(); break;
        case RoadType::Decimal: type = arrow::decimal128(18, 4); break;
        case RoadType::Date: type = arrow::date32(); break;
        default: type = arrow::utf8(); break;
        }
        arrow::FieldVector fields;
        for (int c = 0; c < ROAD_COLUMNS; ++c)
        {
            fields.push_back(arrow::field("c" + std::to_string(c), type));
        }
        return arrow::schema(fields);
    }

    // The benchmark -------------------------------------------------------------------------

    /// The session of the whole run: KELVO_ROAD_KEYS adds connection keys.
    struct RoadSession
    {
        static RoadSession& Get()
        {
            static RoadSession s_session;
            return s_session;
        }

        ArrowOdbcBenchSession m_session{[] { return RoadServer(); }};
        const ArrowOdbcBenchManager& odbc = m_session.odbc;
        const ArrowOdbcBenchConnection& m_road = m_session.Connect(
            "RowsFetchedPerBlock=100000;EnableQueryResultLZ4Compression=0;UseNativeQuery=1;" + ArrowOdbcBenchKeysFrom("KELVO_ROAD_KEYS"));
    };

    /// The fetch replies of one result as the server sends them, and where each Arrow batch
    /// lies in them.
    struct RoadWire
    {
        std::string m_bytes;
        /// Offset and size of each batch in m_bytes.
        std::vector<std::pair<std::size_t, std::size_t>> m_batches;
    };

    /// Runs in_query on the generated client, receives every page and keeps the replies'
    /// bytes with the place of each batch in them.
    RoadWire RoadCapture(std::uint16_t in_port, const std::string& in_query, RoadType in_type)
    {
        RoadWire wire;
        GeneratedClientSession client(in_port, in_query, [in_type](TExecuteStatementReq& io_request) {
            io_request.__set_canReadArrowResult(true);
            if (RoadType::Decimal == in_type)
            {
                apache::hive::service::cli::thrift::TSparkArrowTypes types;
                types.__set_decimalAsArrow(true);
                io_request.__set_useArrowNativeTypes(types);
            }
        });
        TFetchResultsResp page;
        do
        {
            client.Fetch(page, 100000, &wire.m_bytes);
            // Each batch is found in the bytes from the end of the one before (a binary's
            // bytes lie whole in the reply, after its length).
            std::size_t from = wire.m_batches.empty() ? 0 : wire.m_batches.back().first + wire.m_batches.back().second;
            for (const TSparkArrowBatch& batch : page.results.arrowBatches)
            {
                const void* found = memmem(wire.m_bytes.data() + from, wire.m_bytes.size() - from, batch.batch.data(), batch.batch.size());
                if (nullptr == found)
                {
                    std::abort();
                }
                const auto offset = static_cast<std::size_t>(static_cast<const char*>(found) - wire.m_bytes.data());
                wire.m_batches.emplace_back(offset, batch.batch.size());
                from = offset + batch.batch.size();
            }
        } while (page.hasMoreRows);
        return wire;
    }

    /// Sends the captured replies to every connection, whole.
    class RoadWireSender : public KelvoTest::LoopbackThreadedServer
    {
    public:
        explicit RoadWireSender(const RoadWire& in_wire) : m_wire(in_wire)
        {
            Start();
        }

        ~RoadWireSender() override
        {
            Stop();
        }

    protected:
        void Serve(int in_connection) override
        {
            SendAll(in_connection, m_wire.m_bytes.data(), m_wire.m_bytes.size());
        }

    private:
        const RoadWire& m_wire;
    };

    /// Receives the replies from in_sender with a plain recv loop into io_buffer (sized to
    /// them); false when fewer bytes came.
    bool RoadPlainReceive(const RoadWireSender& in_sender, std::string& io_buffer)
    {
        std::uint16_t ignored = 0;
        const int fd = KelvoTest::BindLoopbackSocket(0, false, ignored);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(in_sender.Port());
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if ((fd < 0) || (0 != connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address))))
        {
            std::abort();
        }
        std::size_t received = 0;
        ssize_t count = 0;
        while ((received < io_buffer.size()) && ((count = ::recv(fd, io_buffer.data() + received, io_buffer.size() - received, 0)) > 0))
        {
            received += static_cast<std::size_t>(count);
        }
        close(fd);
        return io_buffer.size() == received;
    }

    void BM_BulkRoad(benchmark::State& io_state, RoadType in_type, RoadTarget in_target)
    {
        RoadSession& session = RoadSession::Get();
        if (!session.m_road.m_isConnected)
        {
            io_state.SkipWithError("the driver did not connect");
            return;
        }
        const auto& odbc = session.odbc;
        const std::string query = std::string("select * from ") + InfoOf(in_type).m_table;

        SQLHSTMT statement = SQL_NULL_HSTMT;
        odbc.AllocHandle(SQL_HANDLE_STMT, session.m_road.m_connection, &statement);
        SQLULEN fetched = 0;
        odbc.SetStmtAttr(statement, SQL_ATTR_ROW_ARRAY_SIZE, reinterpret_cast<SQLPOINTER>(ROAD_ROWSET), 0);
        odbc.SetStmtAttr(statement, SQL_ATTR_ROWS_FETCHED_PTR, &fetched, 0);
        std::vector<RoadColumn> columns = RoadColumns(in_type, in_target);
        SQLHDESC ard = SQL_NULL_HDESC;
        odbc.GetStmtAttr(statement, SQL_ATTR_APP_ROW_DESC, &ard, 0, nullptr);
        for (std::size_t c = 0; c < columns.size(); ++c)
        {
            const auto number = static_cast<SQLSMALLINT>(c + 1);
            odbc.BindCol(statement, static_cast<SQLUSMALLINT>(number), columns[c].m_cType, columns[c].m_values.data(), columns[c].m_width,
                         columns[c].m_indicators.data());
            if (RoadTarget::BoundNumeric == in_target)
            {
                // Precision and scale as the column's; the data pointer last, as setting the
                // other fields unbinds it.
                odbc.SetDescField(ard, number, SQL_DESC_TYPE, reinterpret_cast<SQLPOINTER>(static_cast<SQLLEN>(SQL_C_NUMERIC)), 0);
                odbc.SetDescField(ard, number, SQL_DESC_PRECISION, reinterpret_cast<SQLPOINTER>(static_cast<SQLLEN>(18)), 0);
                odbc.SetDescField(ard, number, SQL_DESC_SCALE, reinterpret_cast<SQLPOINTER>(static_cast<SQLLEN>(columns[c].m_scale)), 0);
                odbc.SetDescField(ard, number, SQL_DESC_DATA_PTR, columns[c].m_values.data(), 0);
            }
        }

        // The bytes the reference receives: the replies the driver reads, captured once; the
        // batches it decodes are where they lie in its receive buffer.
        const RoadWire wire = RoadCapture(session.m_session.m_server->m_port, query, in_type);
        const RoadWireSender sender(wire);
        std::string received(wire.m_bytes.size(), '\0');
        std::vector<std::string_view> batches;
        for (const auto& [offset, size] : wire.m_batches)
        {
            batches.emplace_back(received.data() + offset, size);
        }
        std::vector<RoadColumn> reference = RoadColumns(in_type, in_target);
        const auto schema = RoadSchema(in_type);

        // One untimed round of each first: what the process does once (loading converters,
        // resolving symbols, first allocations) is not charged to two timed rounds.
        ArrowOdbcBenchFetchAll(odbc, statement, query, fetched, columns[0].m_values.data());
        if (!RoadPlainReceive(sender, received))
        {
            io_state.SkipWithError("the reference received fewer bytes");
            return;
        }
        RoadReference(in_type, batches, schema, reference);

        const bool driverOnly = nullptr != std::getenv("KELVO_ROAD_DRIVER_ONLY");
        double driverSeconds = 0;
        double callingSeconds = 0;
        double referenceSeconds = 0;
        double receiveSeconds = 0;
        std::int64_t cells = 0;
        if (driverOnly)
        {
            // For a profiler waiting to attach after the set-up.
            std::fprintf(stderr, "timed rounds start\n");
        }
        for (auto _ : io_state)
        {
            const double start = ArrowOdbcBenchProcessSeconds();
            const double callingStart = ThreadCpuSeconds();
            const std::int64_t rows = ArrowOdbcBenchFetchAll(odbc, statement, query, fetched, columns[0].m_values.data());
            callingSeconds += ThreadCpuSeconds() - callingStart;
            driverSeconds += ArrowOdbcBenchProcessSeconds() - start;
            if (RoadRows() != rows)
            {
                io_state.SkipWithError("the fetch failed or ended early");
                break;
            }
            cells = rows * ROAD_COLUMNS;
            if (driverOnly)
            {
                continue;
            }

            // The buffer is overwritten, not grown: the same pages each round, as the
            // driver's receive spares are.
            const double receiveStart = ThreadCpuSeconds();
            if (!RoadPlainReceive(sender, received))
            {
                io_state.SkipWithError("the reference received fewer bytes");
                break;
            }
            receiveSeconds += ThreadCpuSeconds() - receiveStart;

            const double referenceStart = ThreadCpuSeconds();
            if (cells != RoadReference(in_type, batches, schema, reference))
            {
                io_state.SkipWithError("the reference read other cells");
                break;
            }
            referenceSeconds += ThreadCpuSeconds() - referenceStart;
        }
        odbc.FreeHandle(SQL_HANDLE_STMT, statement);
        const auto iterations = static_cast<double>(io_state.iterations());
        io_state.counters["driver_Mcps"] = static_cast<double>(cells) * iterations / driverSeconds / 1e6;
        io_state.counters["reference_Mcps"] = static_cast<double>(cells) * iterations / (receiveSeconds + referenceSeconds) / 1e6;
        io_state.counters["ratio"] = driverSeconds / (receiveSeconds + referenceSeconds);
        io_state.counters["copy_ratio"] = driverSeconds / referenceSeconds;
        io_state.counters["calling_ratio"] = callingSeconds / (receiveSeconds + referenceSeconds);
        io_state.counters["other_threads"] = 1.0 - callingSeconds / driverSeconds;
        io_state.counters["recv_Mcps"] = static_cast<double>(cells) * iterations / receiveSeconds / 1e6;
    }

    const struct RoadRegistration
    {
        RoadRegistration()
        {
            const char* rounds = std::getenv("KELVO_ROAD_ITERATIONS");
            const benchmark::IterationCount iterations = (nullptr != rounds) ? std::max(1, std::atoi(rounds)) : 2;
            const char* types[] = {"INT", "BIGINT", "DOUBLE", "DECIMAL18_4", "STRING8", "STRING100", "DATE", "TIMESTAMP"};
            const char* targets[] = {"natural", "SQL_C_CHAR", "SQL_C_WCHAR"};
            for (int t = 0; t < 8; ++t)
            {
                for (int c = 0; c < 3; ++c)
                {
                    const std::string name = std::string("BM_BulkRoad/") + types[t] + "/" + targets[c];
                    const RoadTarget target = (0 == c) ? RoadTarget::Natural : ((1 == c) ? RoadTarget::Char : RoadTarget::WChar);
                    benchmark::RegisterBenchmark(name.c_str(), BM_BulkRoad, static_cast<RoadType>(t), target)
                        ->Iterations(iterations)
                        ->Unit(benchmark::kMillisecond);
                }
            }
            benchmark::RegisterBenchmark("BM_BulkRoad/DECIMAL18_4/SQL_C_NUMERIC(18,4)", BM_BulkRoad, RoadType::Decimal, RoadTarget::BoundNumeric)
                ->Iterations(iterations)
                ->Unit(benchmark::kMillisecond);
        }
    } s_roadRegistration;
}
