// 64 MiB read through the SASL transport without a security layer, from an inner transport in
// memory carrying 64 KiB data frames, against memcpy of the same bytes. Compare the bytes per
// second of the "sasl" rows with the "memcpy" row; the aim is at least half of memcpy's rate.
// The 64 KiB reads go straight from the inner transport into the caller's buffer; the 1 KiB
// reads pass through the transport's read buffer.

#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "shared-thriftextension/Source/thrift/transport/sasltransport/TSaslTransport.h"
#include "tests/shared-thriftextension/HttpTestSupport.h"
#include "tests/shared-thriftextension/SaslTestSupport.h"

namespace
{
    constexpr std::size_t SASL_BENCH_PAYLOAD = 64u << 20;
    constexpr std::size_t SASL_BENCH_FRAME = 64u << 10;

    std::string SaslBenchPayload()
    {
        std::string payload(SASL_BENCH_PAYLOAD, '\0');
        for (std::size_t i = 0; i < payload.size(); ++i)
        {
            payload[i] = static_cast<char>(i * 31);
        }
        return payload;
    }

    /// The server's COMPLETE, then the payload in 64 KiB frames.
    std::string SaslBenchStream()
    {
        const std::string payload = SaslBenchPayload();
        std::string stream = KelvoTest::SaslMessage(5, "");
        stream.reserve(stream.size() + payload.size() + 4 * (payload.size() / SASL_BENCH_FRAME + 1));
        for (std::size_t at = 0; at < payload.size(); at += SASL_BENCH_FRAME)
        {
            stream += KelvoTest::SaslFrame(payload.substr(at, SASL_BENCH_FRAME));
        }
        return stream;
    }

    void SaslRead(benchmark::State& io_state, std::uint32_t in_readSize)
    {
        auto inner = std::make_shared<KelvoTest::ScriptedTransport>(SaslBenchStream());
        std::vector<std::uint8_t> destination(SASL_BENCH_PAYLOAD);
        for (auto _ : io_state)
        {
            inner->Rewind();
            apache::thrift::transport::TSaslClientTransport transport(
                std::make_shared<KelvoTest::ScriptedSasl>(std::vector<std::string>{"init"}), inner, 65536);
            transport.open();
            for (std::size_t at = 0; at < SASL_BENCH_PAYLOAD; at += in_readSize)
            {
                transport.readAll(destination.data() + at, in_readSize);
            }
            benchmark::DoNotOptimize(destination.data());
            benchmark::ClobberMemory();
        }
        io_state.SetBytesProcessed(static_cast<std::int64_t>(io_state.iterations() * SASL_BENCH_PAYLOAD));
    }

    void BM_SaslRead64KiB(benchmark::State& io_state)
    {
        SaslRead(io_state, 64u << 10);
    }

    void BM_SaslRead1KiB(benchmark::State& io_state)
    {
        SaslRead(io_state, 1u << 10);
    }

    void BM_SaslMemcpy(benchmark::State& io_state)
    {
        const std::string source = SaslBenchPayload();
        std::vector<std::uint8_t> destination(SASL_BENCH_PAYLOAD);
        for (auto _ : io_state)
        {
            std::memcpy(destination.data(), source.data(), source.size());
            benchmark::DoNotOptimize(destination.data());
            benchmark::ClobberMemory();
        }
        io_state.SetBytesProcessed(static_cast<std::int64_t>(io_state.iterations() * SASL_BENCH_PAYLOAD));
    }
}

BENCHMARK(BM_SaslMemcpy)->Name("memcpy")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaslRead64KiB)->Name("sasl/read-64KiB")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaslRead1KiB)->Name("sasl/read-1KiB")->Unit(benchmark::kMillisecond);
