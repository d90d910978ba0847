// A 100 MB fetch reply (one string column of 96-byte values) read over loopback TCP through
// the binary protocol on a TBufferedTransport with 512-byte buffers and with 64 KiB buffers
// (the backend connections' size), against a plain recv loop that only moves the same bytes.
// Compare the bytes per second of the "buffered" rows with the "recv" row. Measured: 512 bytes
// about 170 MB/s, 64 KiB about 320 MB/s, the recv loop about 2.4 GB/s of wall time.

#include <benchmark/benchmark.h>

#include <sys/socket.h>

#include <memory>
#include <string>

#include <thrift/protocol/TBinaryProtocol.h>
#include <thrift/transport/TBufferTransports.h>
#include <thrift/transport/TSocket.h>

#include "generated/TCLIService.h"
#include "tests/shared-thriftextension/LoopbackTestSupport.h"

namespace
{
    namespace thrift_cli = apache::hive::service::cli::thrift;

    constexpr std::size_t BUFFERED_BENCH_VALUE_BYTES = 96;
    constexpr std::size_t BUFFERED_BENCH_VALUES = (100u * 1000u * 1000u) / (BUFFERED_BENCH_VALUE_BYTES + 4);

    /// The serialized reply, made once.
    const std::string& BufferedBenchReply()
    {
        static const std::string* reply = [] {
            thrift_cli::TFetchResultsResp response;
            response.status.statusCode = thrift_cli::TStatusCode::SUCCESS_STATUS;
            thrift_cli::TColumn column;
            thrift_cli::TStringColumn values;
            values.values.assign(BUFFERED_BENCH_VALUES, std::string(BUFFERED_BENCH_VALUE_BYTES, 'v'));
            values.nulls = std::string(1, '\0');
            column.__set_stringVal(std::move(values));
            response.results.__set_columns({std::move(column)});
            response.__isset.results = true;
            auto buffer = std::make_shared<apache::thrift::transport::TMemoryBuffer>();
            apache::thrift::protocol::TBinaryProtocol protocol(buffer);
            response.write(&protocol);
            return new std::string(buffer->getBufferAsString());
        }();
        return *reply;
    }

    /// Sends the reply to every connection, then closes it.
    class BufferedBenchServer : public KelvoTest::LoopbackThreadedServer
    {
    public:
        BufferedBenchServer()
        {
            Start();
        }

        ~BufferedBenchServer() override
        {
            Stop();
        }

    protected:
        void Serve(int in_connection) override
        {
            const std::string& reply = BufferedBenchReply();
            SendAll(in_connection, reply.data(), reply.size());
        }
    };

    void BufferedRead(benchmark::State& io_state, std::uint32_t in_bufferBytes)
    {
        BufferedBenchServer server;
        auto configuration = std::make_shared<apache::thrift::TConfiguration>(INT32_MAX);
        for (auto _ : io_state)
        {
            auto socket = std::make_shared<apache::thrift::transport::TSocket>("127.0.0.1", server.Port());
            auto transport = std::make_shared<apache::thrift::transport::TBufferedTransport>(socket, in_bufferBytes,
                                                                                            in_bufferBytes, configuration);
            apache::thrift::protocol::TBinaryProtocol protocol(transport);
            transport->open();
            thrift_cli::TFetchResultsResp response;
            response.read(&protocol);
            benchmark::DoNotOptimize(response.results.columns.data());
            transport->close();
        }
        io_state.SetBytesProcessed(static_cast<std::int64_t>(io_state.iterations() * BufferedBenchReply().size()));
    }

    void BM_BufferedTransport512B(benchmark::State& io_state)
    {
        BufferedRead(io_state, 512);
    }

    void BM_BufferedTransport64KiB(benchmark::State& io_state)
    {
        BufferedRead(io_state, 64u << 10);
    }

    void BM_PlainRecvLoop(benchmark::State& io_state)
    {
        BufferedBenchServer server;
        std::string destination(1u << 20, '\0');
        for (auto _ : io_state)
        {
            apache::thrift::transport::TSocket socket("127.0.0.1", server.Port());
            socket.open();
            std::size_t total = 0;
            ssize_t received = 0;
            while ((received = ::recv(socket.getSocketFD(), destination.data(), destination.size(), 0)) > 0)
            {
                total += static_cast<std::size_t>(received);
            }
            benchmark::DoNotOptimize(total);
            socket.close();
        }
        io_state.SetBytesProcessed(static_cast<std::int64_t>(io_state.iterations() * BufferedBenchReply().size()));
    }

    BENCHMARK(BM_BufferedTransport512B)->Unit(benchmark::kMillisecond)->UseRealTime();
    BENCHMARK(BM_BufferedTransport64KiB)->Unit(benchmark::kMillisecond)->UseRealTime();
    BENCHMARK(BM_PlainRecvLoop)->Unit(benchmark::kMillisecond)->UseRealTime();
}
