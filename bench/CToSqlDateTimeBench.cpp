// A TIMESTAMP parameter into VARCHAR (narrow text, three fraction digits) through its
// converter, against a std::to_chars formatter of the seven fields into the same text.

#include <benchmark/benchmark.h>

#include <charconv>
#include <cstdint>
#include <cstring>
#include <memory>

#include <sqlext.h>

#include "Support/TypedDataWrapper/ConversionFunctors/CToSqlDateTimeFunctor.h"
#include "Support/TypedDataWrapper/ConversionResult.h"
#include "Support/TypedDataWrapper/ICToSqlConverter.h"
#include "Support/TypedDataWrapper/SqlCData.h"
#include "Support/TypedDataWrapper/SqlCTypeMetadata.h"
#include "Support/TypedDataWrapper/SqlCTypeMetadataFactory.h"
#include "Support/TypedDataWrapper/SqlData.h"
#include "Support/TypedDataWrapper/SqlDataFactory.h"
#include "Support/TypedDataWrapper/SqlTypeMetadata.h"
#include "Support/TypedDataWrapper/SqlTypeMetadataFactory.h"

namespace
{
    using namespace Kelvo::Support;

    // Both benchmarks format this one timestamp as 23 characters, 2024-07-19 13:45:27.123. The
    // converter side builds its metadata, target and converter once, repeats Convert on them and
    // checks the length of the last result after the loop. The baseline chains BenchPutField calls
    // through one output pointer, each call returning the place where the next separator goes.
    constexpr SQL_TIMESTAMP_STRUCT BENCH_TIMESTAMP = {2024, 7, 19, 13, 45, 27, 123000000};

    void BM_TimestampVarcharConverter(benchmark::State& io_state)
    {
        SqlCTypeMetadataFactory cFactory(nullptr, ENC_UTF8);
        SqlTypeMetadataFactory sqlFactory(ENC_UTF8, ENC_UTF16_LE);
        SqlDataFactory dataFactory;
        // The source is given this variable's address, so it has to live as long as the loop runs.
        SQL_TIMESTAMP_STRUCT value = BENCH_TIMESTAMP;
        SqlCData source(&cFactory, SQL_C_TYPE_TIMESTAMP);
        source.GetMetadata()->SetPrecision(3);
        source.SetDataPointer(&value);
        source.SetLength(sizeof(value));
        const std::unique_ptr<SqlTypeMetadata> metadata = sqlFactory.CreateNewSqlTypeMetadata(SQL_VARCHAR);
        // The length is set before the target and the converter are made from this metadata. As
        // locals are destroyed in reverse order, both are gone before the metadata and the
        // factories.
        metadata->SetLength(64);
        const std::unique_ptr<SqlData> target = dataFactory.CreateNewSqlData(metadata.get());
        const std::unique_ptr<ICToSqlConverter> converter =
            CreateVekCToSqlConverter<TDW_C_TYPE_TIMESTAMP, TDW_SQL_VARCHAR>(*source.GetMetadata(), *metadata, nullptr);
        for (auto _ : io_state)
        {
            benchmark::DoNotOptimize(converter->Convert(source, *target));
            benchmark::ClobberMemory();
        }
        // Ten characters of date, a space, eight of time, a point and three fraction digits make
        // 23. Checking after the loop keeps the test out of the measured time, and a mismatch
        // marks the run as failed.
        if (23 != target->GetConvertedLength())
        {
            io_state.SkipWithError("the converter wrote another text");
        }
    }
    BENCHMARK(BM_TimestampVarcharConverter);

    /// The field in in_width digits, zero-padded, as std::to_chars writes it.
    char* BenchPutField(char* out_text, std::uint32_t in_value, int in_width)
    {
        // The largest 32-bit value, 4294967295, has ten digits, so std::to_chars cannot run out of
        // room here.
        char digits[10];
        const auto result = std::to_chars(digits, digits + sizeof(digits), in_value);
        const int count = static_cast<int>(result.ptr - digits);
        // The value must not have more digits than in_width, because a negative difference would
        // turn into a huge size in this cast. For 7 in width 2 the count is 1, so one zero is
        // written and the digit follows, giving 07.
        std::memset(out_text, '0', static_cast<std::size_t>(in_width - count));
        std::memcpy(out_text + in_width - count, digits, static_cast<std::size_t>(count));
        return out_text + in_width;
    }

    void BM_TimestampVarcharToChars(benchmark::State& io_state)
    {
        SQL_TIMESTAMP_STRUCT value = BENCH_TIMESTAMP;
        char text[32];
        for (auto _ : io_state)
        {
            benchmark::DoNotOptimize(value);
            // No terminator is written; the end of the text is known only from the returned
            // pointer.
            char* out = BenchPutField(text, static_cast<std::uint32_t>(value.year), 4);
            *out++ = '-';
            out = BenchPutField(out, value.month, 2);
            *out++ = '-';
            out = BenchPutField(out, value.day, 2);
            *out++ = ' ';
            out = BenchPutField(out, value.hour, 2);
            *out++ = ':';
            out = BenchPutField(out, value.minute, 2);
            *out++ = ':';
            out = BenchPutField(out, value.second, 2);
            *out++ = '.';
            // The fraction is in billionths of a second, so dividing by 1000000 leaves
            // milliseconds: 123000000 becomes 123. Further digits are cut off, not rounded.
            out = BenchPutField(out, value.fraction / 1000000U, 3);
            benchmark::DoNotOptimize(out);
            benchmark::ClobberMemory();
        }
    }
    BENCHMARK(BM_TimestampVarcharToChars);
}
