// A 64 MiB response body read through the HTTP client transport from an inner transport in
// memory, framed by Content-Length and by 64 KiB chunks, against memcpy of the same bytes.
// Compare the bytes per second of the "http" rows with the "memcpy" row; the aim is at least
// half of memcpy's rate.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "shared-thriftextension/Source/thrift/TESettings.h"
#include "shared-thriftextension/Source/thrift/transport/TETHttpClient.h"
#include "tests/shared-thriftextension/HttpTestSupport.h"

namespace
{
    constexpr std::size_t HTTP_BENCH_BODY = 64u << 20;
    constexpr std::size_t HTTP_BENCH_CHUNK = 64u << 10;

    std::string BenchBody()
    {
        std::string body(HTTP_BENCH_BODY, '\0');
        for (std::size_t i = 0; i < body.size(); ++i)
        {
            // The pattern repeats every 256 bytes and contains every byte value, CR and LF among
            // them, so the end of the body can be found only from the framing.
            body[i] = static_cast<char>(i * 31);
        }
        return body;
    }

    // Builds the whole response in memory, headers included, with the same body under either
    // framing.
    std::string BenchResponse(bool in_chunked)
    {
        const std::string body = BenchBody();
        if (!in_chunked)
        {
            return "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
        }
        std::string response = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";
        char size[32];
        for (std::size_t at = 0; at < body.size(); at += HTTP_BENCH_CHUNK)
        {
            // 64 MiB divides into exactly 1024 chunks of 64 KiB. The minimum covers a shorter last
            // chunk if the sizes change.
            const std::size_t length = std::min(HTTP_BENCH_CHUNK, body.size() - at);
            // Chunk sizes are written in hexadecimal, so a full chunk is announced as 10000.
            std::snprintf(size, sizeof(size), "%zx\r\n", length);
            response.append(size).append(body, at, length).append("\r\n");
        }
        // A chunk of size zero and an empty line end a chunked body.
        return response + "0\r\n\r\n";
    }

    void HttpRead(benchmark::State& io_state, bool in_chunked)
    {
        Kelvo::ThriftExtension::TESettings settings;
        // The client and this function share the inner transport, which lets the loop rewind it
        // beneath the client.
        auto inner = std::make_shared<KelvoTest::ScriptedTransport>(BenchResponse(in_chunked));
        Kelvo::ThriftExtension::TETHttpClient client(inner, "bench.example", "", &settings, nullptr);
        client.open();
        // The vector is zero-filled here, so its memory is already touched before timing starts.
        std::vector<std::uint8_t> destination(HTTP_BENCH_BODY);
        for (auto _ : io_state)
        {
            // Each round replays the same response from its start. Clearing the recorded request
            // keeps it from growing with the iterations.
            inner->Rewind();
            inner->m_written.clear();
            client.flush();
            // The 67,108,864 bytes fit the 32-bit length that readAll takes.
            client.readAll(destination.data(), static_cast<std::uint32_t>(destination.size()));
            client.readEnd();
            benchmark::DoNotOptimize(destination.data());
        }
        io_state.SetBytesProcessed(static_cast<std::int64_t>(io_state.iterations() * HTTP_BENCH_BODY));
    }

    void BM_HttpContentLength(benchmark::State& io_state)
    {
        HttpRead(io_state, false);
    }

    void BM_HttpChunked(benchmark::State& io_state)
    {
        HttpRead(io_state, true);
    }

    void BM_Memcpy(benchmark::State& io_state)
    {
        const std::string source = BenchBody();
        std::vector<std::uint8_t> destination(HTTP_BENCH_BODY);
        for (auto _ : io_state)
        {
            std::memcpy(destination.data(), source.data(), source.size());
            benchmark::DoNotOptimize(destination.data());
            // Makes the compiler treat the copied bytes as observed, so the memcpy cannot be
            // dropped.
            benchmark::ClobberMemory();
        }
        io_state.SetBytesProcessed(static_cast<std::int64_t>(io_state.iterations() * HTTP_BENCH_BODY));
    }
}

BENCHMARK(BM_Memcpy)->Name("memcpy")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HttpContentLength)->Name("http/content-length")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HttpChunked)->Name("http/chunked-64KiB")->Unit(benchmark::kMillisecond);
