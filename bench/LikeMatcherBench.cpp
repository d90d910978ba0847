// LIKE matching under the binary collation against a plain substring search, for the
// pattern '%<literal>%' both can answer: the ratio shows what the character-wise walk
// costs over std::string_view::find.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include <benchmark/benchmark.h>

#include "DSI/Client/DSIBinaryCollation.h"
#include "DSI/ILikeMatcher.h"

namespace
{
    using namespace Kelvo::DSI;
    using namespace Kelvo::Support;

    // The only match sits at the very end, so a search has to get past all the filler first. The
    // result is six bytes longer than asked: for 64, three 27-byte phrases make 81, cut to 64,
    // then 70 with the needle.
    std::string MakeText(std::size_t in_length)
    {
        std::string text;
        while (text.size() < in_length)
        {
            text += "lorem ipsum dolor sit amet ";
        }
        text.resize(in_length);
        return text + "needle";
    }

    void BM_LikeMatcherUtf8(benchmark::State& io_state)
    {
        const std::string text = MakeText(static_cast<std::size_t>(io_state.range(0)));
        const std::string pattern = "%needle%";
        DSIBinaryCollation* collation = new DSIBinaryCollation();
        collation->Retain();
        // Made once outside the timed loop, so the figures hold matching alone and not the cost of
        // setting up the pattern.
        std::unique_ptr<ILikeMatcher> matcher = collation->CreateLikeMatcher(
            pattern.data(), static_cast<std::uint32_t>(pattern.size()), nullptr, 0, ENC_UTF8);
        for (auto _ : io_state)
        {
            benchmark::DoNotOptimize(matcher->IsMatch(text.data(), static_cast<std::uint32_t>(text.size())));
        }
        // The matcher goes before the reference to the collation that created it is given up.
        matcher.reset();
        collation->Release();
        io_state.SetBytesProcessed(static_cast<std::int64_t>(io_state.iterations()) * static_cast<std::int64_t>(text.size()));
    }

    void BM_SubstringSearchBaseline(benchmark::State& io_state)
    {
        const std::string text = MakeText(static_cast<std::size_t>(io_state.range(0)));
        const std::string_view view(text);
        for (auto _ : io_state)
        {
            // Reduced to a bool, the same kind of answer IsMatch gives; DoNotOptimize keeps the
            // compiler from dropping the unused search.
            benchmark::DoNotOptimize(view.find("needle") != std::string_view::npos);
        }
        io_state.SetBytesProcessed(static_cast<std::int64_t>(io_state.iterations()) * static_cast<std::int64_t>(text.size()));
    }
}

// Both benchmarks need the same lengths, or their byte rates can't be compared.
BENCHMARK(BM_LikeMatcherUtf8)->Arg(64)->Arg(4096);
BENCHMARK(BM_SubstringSearchBaseline)->Arg(64)->Arg(4096);
