// Reading Arrow record-batch messages: wherever their bytes sit in memory, the batch's
// buffers are aligned for the typed loads of the retrievers.
#include "HiveClient/TolvaArrowTestSupport.h"

#include <arrow/util/align_util.h>

#include <cstring>
#include <vector>

#include "HiveClient/TolvaArrowReading.h"

namespace
{
    using namespace Kelvo::Tolva::ArrowTesting;

    // Builds three rows with 4-byte, 8-byte and text columns and NULLs in two of them, so that the
    // message carries value buffers, offsets and validity bitmaps with differing alignment needs.
    std::shared_ptr<arrow::RecordBatch> MixedBatch()
    {
        arrow::Int64Builder longs;
        arrow::DoubleBuilder doubles;
        EXPECT_TRUE(longs.AppendValues({1, -2, 3}).ok());
        EXPECT_TRUE(doubles.AppendValues({0.5, 1.5, -2.25}).ok());
        auto schema = arrow::schema({arrow::field("i", arrow::int32()), arrow::field("l", arrow::int64()),
                                     arrow::field("d", arrow::float64()), arrow::field("s", arrow::utf8())});
        return arrow::RecordBatch::Make(schema, 3,
                                        {Int32s({1, std::nullopt, 3}), ArrowOk(longs.Finish()), ArrowOk(doubles.Finish()),
                                         Strings({"a", "bc", std::nullopt})});
    }

    // Alignment is checked separately because equal contents do not prove it: many processors load
    // misaligned values without complaint. kValueAlignment asks for the alignment that each
    // column's own type needs.
    void ExpectAlignedAndEqual(const arrow::RecordBatch& in_read, const arrow::RecordBatch& in_expected)
    {
        for (int i = 0; i < in_read.num_columns(); ++i)
        {
            SCOPED_TRACE(in_read.schema()->field(i)->name());
            EXPECT_TRUE(arrow::util::CheckAlignment(*in_read.column_data(i), arrow::util::kValueAlignment));
        }
        EXPECT_TRUE(in_read.Equals(in_expected));
    }

    // A message whose bytes start 4 bytes past an 8-byte boundary: every buffer of its body is
    // then misaligned for 8-byte values.
    TEST(TolvaArrowReading, ABatchAtAMisalignedAddressIsReadIntoAlignedBuffers)
    {
        const auto batch = MixedBatch();
        const std::string message = BatchMessage(*batch);
        // Shift 0 is the aligned case, 4 still suits 32-bit values but not 64-bit ones, and 1
        // suits neither.
        for (const std::size_t shift : {std::size_t{0}, std::size_t{4}, std::size_t{1}})
        {
            SCOPED_TRACE(shift);
            // The 64-bit elements give an 8-byte aligned start to shift from. The division drops
            // at most 7 bytes, so two extra elements leave at least 9 spare, enough for the
            // largest shift of 4.
            std::vector<std::uint64_t> storage(message.size() / 8 + 2);
            char* const bytes = reinterpret_cast<char*>(storage.data()) + shift;
            std::memcpy(bytes, message.data(), message.size());
            const auto read = Kelvo::Tolva::ReadArrowRecordBatchMessage(bytes, message.size(), batch->schema());
            ASSERT_NE(nullptr, read);
            ExpectAlignedAndEqual(*read, *batch);
            EXPECT_NO_THROW(Kelvo::Tolva::CheckArrowRecordBatch(*read, *batch->schema()));
        }
    }
}
