#pragma once

// Row sets of the service test server: a scenario's rows as typed columns, as rows, or as
// Arrow IPC messages (optionally LZ4-frame compressed), and the result-set schema.

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "ServiceTestServer/ServiceTestServer.h"

namespace arrow
{
    class RecordBatch;
}

namespace KelvoTest
{
    class ServiceResultEncoder
    {
    public:
        /// The TTableSchema of the columns.
        static thrift_cli::TTableSchema Schema(const std::vector<ServiceColumn>& in_columns);

        /// Rows [in_begin, in_end) as typed columns.
        static std::vector<thrift_cli::TColumn> Columns(const ServiceScenario& in_scenario, std::size_t in_begin,
                                                        std::size_t in_end);

        /// Rows [in_begin, in_end) as row-based values.
        static std::vector<thrift_cli::TRow> Rows(const ServiceScenario& in_scenario, std::size_t in_begin,
                                                  std::size_t in_end);

        /// The Arrow IPC schema message of the columns.
        static std::string ArrowSchema(const std::vector<ServiceColumn>& in_columns);
        /// The one of the scenario's columns, with the types it sends as Arrow's own.
        static std::string ArrowSchema(const ServiceScenario& in_scenario);

        /// Rows [in_begin, in_end) as one Arrow IPC record-batch message, LZ4-frame compressed
        /// when asked.
        static std::string ArrowBatch(const ServiceScenario& in_scenario, std::size_t in_begin, std::size_t in_end,
                                      bool in_lz4);

        /// Rows [in_begin, in_end) as a result file holds them, before any compression: an
        /// Arrow IPC stream (the schema message, one record batch, the end marker).
        static std::string ArrowStream(const ServiceScenario& in_scenario, std::size_t in_begin, std::size_t in_end);

        /// The bytes as one LZ4 frame.
        static std::string Lz4Frame(const std::string& in_plain);

    private:
        /// Rows [in_begin, in_end) as one Arrow record batch.
        static std::shared_ptr<arrow::RecordBatch> EncoderRecordBatch(const ServiceScenario& in_scenario, std::size_t in_begin,
                                                                      std::size_t in_end);
    };
}
