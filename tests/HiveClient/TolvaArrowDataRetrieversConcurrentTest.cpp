// Statements on different threads read their own Arrow results at the same time: each with
// its own buffer, batches (LZ4 and files) and retrievers, and nothing shared between them.
#include "HiveClient/TolvaArrowTestSupport.h"

#include <sql.h>
#include <sqlext.h>

#include <thread>

#include "Support/TypedDataWrapper/TDWType.h"
#include "shared-driversupport/Source/BulkFetch/DSBulkColumnBuffer.h"

namespace
{
    using namespace Kelvo::Tolva;
    using namespace Kelvo::Tolva::ArrowTesting;
    namespace tdw = Kelvo::Support;

    /// One statement's reads: the sum of its values read per cell as text in pieces and
    /// per block as integers.
    std::int64_t ArrowConcurrentRead(const std::string& in_bytes, bool in_file)
    {
        ArrowBufferFixture fixture({Desc("n", thrift::TTypeId::INT_TYPE)});
        if (in_file)
        {
            fixture.Arrow().ReceiveResultFile(std::make_unique<std::string>(in_bytes), 0, 1000, 0);
        }
        else
        {
            fixture.InlineBatches({{in_bytes, 500}, {in_bytes, 500}}, true);
        }
        auto* text = fixture.Metadata(SQL_VARCHAR);
        auto* integer = fixture.Metadata(SQL_INTEGER);
        auto asText = fixture.Retriever(TolvaResultShape::Arrow, tdw::TDW_SQL_VARCHAR, NATIVE_INT32, text);
        auto asInteger = fixture.Retriever(TolvaResultShape::Arrow, tdw::TDW_SQL_SINTEGER, NATIVE_INT32, integer);
        std::int64_t sum = 0;
        while (fixture.m_buffer->MoveToNextNonEmptySubPage())
        {
            for (std::int64_t row = 0; row < fixture.m_buffer->m_subPageEndRow; ++row)
            {
                fixture.m_cursor.m_currentRow = row;
                std::string value;
                auto data = fixture.Data(text);
                bool isMore = true;
                while (isMore)
                {
                    isMore = asText->RetrieveData(data.get(), 0, static_cast<std::int32_t>(value.size()), 2);
                    value.append(static_cast<const char*>(data->GetBuffer()), data->GetLength());
                }
                sum += std::stoll(value);
            }
            fixture.m_cursor.m_currentRow = 0;
            Kelvo::DriverSupport::DSFixedLengthBulkColumnBuffer block(integer, 500);
            asInteger->BulkRetrieveData(&block, 500);
            const auto& view = block.GetBulkData();
            for (std::uint32_t i = 0; i < view.m_rowCount; ++i)
            {
                sum += *reinterpret_cast<const std::int32_t*>(static_cast<const char*>(view.m_data) + i * view.m_dataStride);
            }
        }
        return sum;
    }

    TEST(TolvaArrowDataRetrieversConcurrent, StatementsOnThreadsReadTheirOwnValues)
    {
        constexpr int THREADS = 4;
        // The server's bytes are made first: only the reading runs on the threads.
        std::string bytes[THREADS];
        for (int t = 0; t < THREADS; ++t)
        {
            const auto batch = CountingBatch(t * 100000, 500);
            bytes[t] = (0 != t % 2) ? Stream(batch->schema(), {batch, batch}) : BatchMessage(*batch);
        }
        std::int64_t sums[THREADS] = {};
        std::vector<std::thread> threads;
        for (int t = 0; t < THREADS; ++t)
        {
            threads.emplace_back([t, &sums, &bytes] { sums[t] = ArrowConcurrentRead(bytes[t], 0 != t % 2); });
        }
        for (std::thread& thread : threads)
        {
            thread.join();
        }
        for (int t = 0; t < THREADS; ++t)
        {
            // Two batches of 500 values from t * 100000, each read twice.
            const std::int64_t once = 500LL * t * 100000 + 499LL * 500 / 2;
            EXPECT_EQ(4 * once, sums[t]) << t;
        }
    }
}
