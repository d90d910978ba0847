/*
 * Builds a test server that serves a generated wide table as Arrow batches, and measures how much
 * thread CPU time plain Arrow decoding of such batches takes. The schema function, the server's
 * column list and the row generator describe the same columns in the same order, so a change to
 * one must be made in all three. The decoder takes serialized batches and a schema, unpacks LZ4
 * frames when asked, and walks the columns by their Arrow type. It returns the number of cells and
 * gives the time through an output parameter.
 */
#pragma once
// What the Arrow fetch benchmarks share: the thread CPU clock (BenchThreadClock.h), the server and schema of
// their wide result, and the baseline they measure against: each Arrow batch decoded with Arrow (and
// LZ4) alone, every cell touched. Included first: Arrow's names clash with macros of the
// ODBC headers.

#include <arrow/api.h>
#include <arrow/io/memory.h>
#include <arrow/ipc/api.h>

#include <lz4frame.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "BenchThreadClock.h"
#include "ServiceTestServer/ServiceTestServer.h"

namespace KelvoBench
{
    namespace tcli = apache::hive::service::cli::thrift;

    // The generator multiplies row numbers by up to 10 in int arithmetic. The largest product is
    // 9,999,990, well within 32 bits.
    constexpr int WIDE_ROWS = 1000000;
    // Must equal the number of cells pushed per row, 10 + 4 + 4 + 2, because it also picks the
    // column that becomes NULL.
    constexpr int WIDE_COLUMNS = 20;
    /// Rows per block read, as an application's row array.
    constexpr std::uint32_t WIDE_ROW_ARRAY = 10000;

    /// The 20 columns of the wide result: 5 INT, 5 BIGINT, 4 DOUBLE, 4 VARCHAR, DATE and
    /// TIMESTAMP (as the row set's schema reads it: microseconds, or text).
    inline std::shared_ptr<arrow::Schema> WideArrowSchema(bool in_timestampsAsArrow = true)
    {
        // The order of the fields matters: a record batch message carries no field names or types,
        // so Arrow matches its buffers to this schema by position.
        arrow::FieldVector fields;
        for (int i = 0; i < 5; ++i)
        {
            fields.push_back(arrow::field("i" + std::to_string(i), arrow::int32()));
        }
        for (int i = 0; i < 5; ++i)
        {
            fields.push_back(arrow::field("l" + std::to_string(i), arrow::int64()));
        }
        for (int i = 0; i < 4; ++i)
        {
            fields.push_back(arrow::field("d" + std::to_string(i), arrow::float64()));
        }
        for (int i = 0; i < 4; ++i)
        {
            fields.push_back(arrow::field("s" + std::to_string(i), arrow::utf8()));
        }
        fields.push_back(arrow::field("day", arrow::date32()));
        fields.push_back(arrow::field("ts", in_timestampsAsArrow ? arrow::time64(arrow::TimeUnit::MICRO) : arrow::utf8()));
        return arrow::schema(fields);
    }

    /// The baseline: each batch decoded with Arrow alone, every cell touched.
    inline std::int64_t ArrowDecodeBaseline(const std::vector<std::string>& in_batches, bool in_lz4,
                                         const std::shared_ptr<arrow::Schema>& in_schema, double& out_seconds)
    {
        // The clock counts the CPU time of the calling thread only, so all decoding has to stay on
        // this thread. Creating the LZ4 context falls within the measured time.
        const double start = ThreadCpuSeconds();
        std::int64_t cells = 0;
        std::int64_t sum = 0;
        // Kept outside the loop so that later batches reuse its capacity instead of allocating
        // again.
        std::string plain;
        LZ4F_dctx* context = nullptr;
        LZ4F_createDecompressionContext(&context, LZ4F_VERSION);
        for (const std::string& bytes : in_batches)
        {
            const std::string* message = &bytes;
            if (in_lz4)
            {
                // Plain LZ4: the frames carry no content size, so the output grows as needed.
                plain.resize(std::max(plain.size(), bytes.size() * 4));
                std::size_t written = 0;
                std::size_t read = 0;
                // LZ4F_decompress returns 0 once a frame is complete, and otherwise a hint for the
                // next input size. The starting value 1 only lets the loop begin.
                std::size_t hint = 1;
                while ((0 != hint) && (read < bytes.size()))
                {
                    // With a full output buffer the decoder could make no progress, so the buffer
                    // doubles. A 1,000-byte batch starts with at least 4,000 bytes, then gets
                    // 8,000 if that is not enough.
                    if (written == plain.size())
                    {
                        plain.resize(plain.size() * 2);
                    }
                    // Both sizes work in two directions: they go in as the room and input
                    // available, and come back as the bytes written and consumed.
                    std::size_t space = plain.size() - written;
                    std::size_t consumed = bytes.size() - read;
                    hint = LZ4F_decompress(context, plain.data() + written, &space, bytes.data() + read, &consumed, nullptr);
                    if (LZ4F_isError(hint))
                    {
                        return -1;
                    }
                    written += space;
                    read += consumed;
                }
                // Cuts off the unused tail, so that the size passed to Arrow below is that of the
                // decoded message.
                plain.resize(written);
                message = &plain;
            }
            // This buffer only points at the message and does not own it. The decoded columns may
            // refer to the same bytes, so neither the input string nor plain may change until the
            // batch is gone at the end of the iteration.
            auto buffer = std::make_shared<arrow::Buffer>(reinterpret_cast<const std::uint8_t*>(message->data()),
                                                          static_cast<std::int64_t>(message->size()));
            arrow::io::BufferReader reader(buffer);
            arrow::ipc::IpcReadOptions options = arrow::ipc::IpcReadOptions::Defaults();
            // Work on Arrow's thread pool would not show up in this thread's CPU time and would
            // make the baseline look too fast.
            options.use_threads = false;
            options.memory_pool = arrow::system_memory_pool();
            // The null argument is the dictionary memo, which this schema doesn't need as it has
            // no dictionary-encoded fields. ValueOrDie ends the process if the batch can't be
            // read.
            auto batch = arrow::ipc::ReadRecordBatch(in_schema, nullptr, options, &reader).ValueOrDie();
            for (const auto& column : batch->columns())
            {
                const std::int64_t length = column->length();
                switch (column->type_id())
                {
                // DATE32 is stored as a 32-bit day count, so it can share the integer loop.
                case arrow::Type::INT32:
                case arrow::Type::DATE32:
                {
                    // Buffer 0 of a fixed-width column is the validity bitmap and buffer 1 holds
                    // the values. GetValues also applies the array's offset, so index 0 is the
                    // column's first row.
                    const auto* values = column->data()->GetValues<std::int32_t>(1);
                    for (std::int64_t i = 0; i < length; ++i)
                    {
                        sum += column->IsNull(i) ? 0 : values[i];
                    }
                    break;
                }
                case arrow::Type::INT64:
                case arrow::Type::TIMESTAMP:
                // Like timestamps, 64-bit times are plain 64-bit integers in memory, so one loop
                // reads all three types.
                case arrow::Type::TIME64:
                {
                    const auto* values = column->data()->GetValues<std::int64_t>(1);
                    for (std::int64_t i = 0; i < length; ++i)
                    {
                        sum += column->IsNull(i) ? 0 : values[i];
                    }
                    break;
                }
                case arrow::Type::DOUBLE:
                {
                    const auto* values = column->data()->GetValues<double>(1);
                    for (std::int64_t i = 0; i < length; ++i)
                    {
                        // The cast drops the fraction: 7.25 adds 7. The sum exists only to make
                        // the loop read the values.
                        sum += column->IsNull(i) ? 0 : static_cast<std::int64_t>(values[i]);
                    }
                    break;
                }
                // The cast to StringArray is unchecked, so only utf8 columns may get here. A new
                // column type in the schema needs its own case above.
                default:
                {
                    const auto& strings = static_cast<const arrow::StringArray&>(*column);
                    for (std::int64_t i = 0; i < length; ++i)
                    {
                        // GetView copies nothing, and the length comes from the column's offsets.
                        sum += strings.IsNull(i) ? 0 : static_cast<std::int64_t>(strings.GetView(i).size());
                    }
                    break;
                }
                }
                // NULL cells count too, so the whole wide result gives 20,000,000 cells.
                cells += length;
            }
        }
        LZ4F_freeDecompressionContext(context);
        benchmark::DoNotOptimize(sum);
        out_seconds = ThreadCpuSeconds() - start;
        return cells;
    }


    /// The statements a connecting driver sends before its query ("set ..." and "use ..."),
    /// answered without a result.
    inline void AnswerSessionStatements(KelvoTest::ServiceTestServer& io_server)
    {
        KelvoTest::ServiceScenario set;
        set.m_pattern = "(set|use) .*";
        set.m_hasResultSet = false;
        io_server.AddScenario(set);
    }

    /// The service test server with the wide result of 1,000,000 rows under "select * from
    /// wide": Arrow batches of 20,000 rows, LZ4 when asked, timestamps as microseconds or text.
    inline std::unique_ptr<KelvoTest::ServiceTestServer> WideArrowServer(bool in_lz4, bool in_timestampsAsArrow)
    {
        auto server = std::make_unique<KelvoTest::ServiceTestServer>();
        KelvoTest::ServiceScenario scenario;
        // The backslash keeps the star literal in the pattern, where it would otherwise be a
        // repeat sign.
        scenario.m_pattern = "select \\* from wide";
        scenario.m_format = KelvoTest::ServiceResultFormat::ArrowBatches;
        scenario.m_lz4 = in_lz4;
        scenario.m_timestampsAsArrow = in_timestampsAsArrow;
        // One million rows make 50 batches, and each batch covers two row arrays of WIDE_ROW_ARRAY
        // rows.
        scenario.m_rowsPerBatch = 20000;
        for (int i = 0; i < 5; ++i)
        {
            scenario.m_columns.push_back({"i" + std::to_string(i), tcli::TTypeId::INT_TYPE});
        }
        for (int i = 0; i < 5; ++i)
        {
            scenario.m_columns.push_back({"l" + std::to_string(i), tcli::TTypeId::BIGINT_TYPE});
        }
        for (int i = 0; i < 4; ++i)
        {
            scenario.m_columns.push_back({"d" + std::to_string(i), tcli::TTypeId::DOUBLE_TYPE});
        }
        for (int i = 0; i < 4; ++i)
        {
            // The declared maximum of 32 matches the longest text the row generator below makes.
            scenario.m_columns.push_back({"s" + std::to_string(i), tcli::TTypeId::VARCHAR_TYPE, {{"characterMaximumLength", 32}}});
        }
        scenario.m_columns.push_back({"day", tcli::TTypeId::DATE_TYPE});
        scenario.m_columns.push_back({"ts", tcli::TTypeId::TIMESTAMP_TYPE});
        scenario.m_rows.reserve(WIDE_ROWS);
        for (int r = 0; r < WIDE_ROWS; ++r)
        {
            std::vector<KelvoTest::ServiceCell> row;
            row.reserve(WIDE_COLUMNS);
            for (int c = 0; c < 10; ++c)
            {
                // Cells are given as text. Row 7 gets 7, 14, up to 70; the first five go to the
                // INT columns and the other five to the BIGINT columns.
                row.emplace_back(std::to_string(r * (c + 1)));
            }
            for (int c = 0; c < 4; ++c)
            {
                // A quarter has an exact binary form, so these values become doubles without
                // rounding.
                row.emplace_back(std::to_string(r) + ".25");
            }
            for (int c = 0; c < 4; ++c)
            {
                // Lengths run from 0 to 32 and start over, so empty strings occur as well. Row 34
                // gets one character per column: a, b, c and d.
                row.emplace_back(std::string(static_cast<std::size_t>(r % 33), static_cast<char>('a' + c)));
            }
            // Months stay within 1 to 9 and days within 10 to 19, so the fixed zero and one in the
            // text always give a valid date. Row 12 becomes 2024-04-12.
            row.emplace_back("2024-0" + std::to_string(1 + r % 9) + "-1" + std::to_string(r % 10));
            // Starting at 100000 keeps the fraction at exactly six digits without padding. Row 12
            // ends in .100012.
            row.emplace_back("2024-03-1" + std::to_string(r % 10) + " 12:34:56." + std::to_string(100000 + r % 900000));
            // One NULL in every row, in a different column each time.
            row[static_cast<std::size_t>(r % WIDE_COLUMNS)].reset();
            // Row 0 has its NULL in i0, row 19 in ts and row 20 in i0 again, which makes 50,000
            // NULLs per column.
            scenario.m_rows.push_back(std::move(row));
        }
        server->AddScenario(std::move(scenario));
        AnswerSessionStatements(*server);
        return server;
    }

}
