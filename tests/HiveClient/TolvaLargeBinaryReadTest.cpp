// Large binaries (Arrow batches) read by the backend protocol: the same bytes and positions as
// the runtime's reading over a buffered transport and without one, the same refusals, and the
// storage of a page being replaced reused where it is lent.
#include "HiveClient/TolvaLimitedProtocol.h"
#include "HiveClient/TolvaReceiveSpares.h"

#include "generated/TCLIService_types.h"

#include <thrift/TConfiguration.h>
#include <thrift/protocol/TBinaryProtocol.h>
#include <thrift/protocol/TProtocolException.h>
#include <thrift/transport/TBufferTransports.h>
#include <thrift/transport/TTransportException.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

using namespace apache::thrift::protocol;
using apache::thrift::transport::TBufferedTransport;
using apache::thrift::transport::TMemoryBuffer;
using apache::thrift::transport::TTransport;
using apache::thrift::transport::TTransportException;
namespace cli = apache::hive::service::cli::thrift;
using Kelvo::Tolva::CreateLimitedBinaryProtocol;
using Kelvo::Tolva::TolvaProtocolLimits;
using Kelvo::Tolva::TolvaReceiveSpares;

namespace
{
    /// A row set of Arrow batches of the given sizes (bytes that differ by position and batch).
    cli::TRowSet LargeBinaryRowSet(const std::vector<std::size_t>& in_sizes)
    {
        cli::TRowSet rows;
        rows.startRowOffset = 7;
        std::vector<cli::TSparkArrowBatch> batches;
        for (std::size_t b = 0; b < in_sizes.size(); ++b)
        {
            cli::TSparkArrowBatch batch;
            batch.rowCount = static_cast<std::int64_t>(b + 1);
            batch.batch.resize(in_sizes[b]);
            for (std::size_t i = 0; i < in_sizes[b]; ++i)
            {
                batch.batch[i] = static_cast<char>((i * 31 + b * 7) & 0xff);
            }
            batches.push_back(std::move(batch));
        }
        rows.__set_arrowBatches(std::move(batches));
        return rows;
    }

    std::string LargeBinarySerialized(const cli::TRowSet& in_rows)
    {
        auto buffer = std::make_shared<TMemoryBuffer>();
        TBinaryProtocol protocol(buffer);
        in_rows.write(&protocol);
        return buffer->getBufferAsString();
    }

    std::shared_ptr<TMemoryBuffer> LargeBinaryInput(const std::string& in_bytes)
    {
        return std::make_shared<TMemoryBuffer>(reinterpret_cast<std::uint8_t*>(const_cast<char*>(in_bytes.data())),
                                               static_cast<std::uint32_t>(in_bytes.size()), TMemoryBuffer::COPY);
    }

    /// The transport a case reads through: the memory itself, or a buffered transport of
    /// in_bufferBytes over it.
    std::shared_ptr<TTransport> LargeBinaryTransport(const std::string& in_bytes, std::uint32_t in_bufferBytes)
    {
        if (0 == in_bufferBytes)
        {
            return LargeBinaryInput(in_bytes);
        }
        return std::make_shared<TBufferedTransport>(LargeBinaryInput(in_bytes), in_bufferBytes, in_bufferBytes);
    }
}

// Sizes around the direct-read threshold and around the buffer's, batches after batches, the
// field after them: all read as written, through each kind of transport.
TEST(TolvaLargeBinaryRead, ReadsWhatWasWrittenThroughEveryTransport)
{
    const std::vector<std::size_t> sizes = {0, 1, 65535, 65536, 65537, 300000, 17, 1 << 20};
    const cli::TRowSet written = LargeBinaryRowSet(sizes);
    const std::string bytes = LargeBinarySerialized(written);
    for (const std::uint32_t bufferBytes : {0u, 512u, 65536u, 1u << 21})
    {
        SCOPED_TRACE(bufferBytes);
        auto protocol = CreateLimitedBinaryProtocol(LargeBinaryTransport(bytes, bufferBytes));
        cli::TRowSet read;
        read.read(protocol.get());
        EXPECT_EQ(written, read);
    }
}

// The transport under the buffer checks each read against its own message limit, which the
// buffer's small reads never reach: a binary larger than that limit still reads, as it does
// through the buffer.
TEST(TolvaLargeBinaryRead, ReadsPastTheMessageLimitOfTheTransportUnderTheBuffer)
{
    const cli::TRowSet written = LargeBinaryRowSet({300000, 1 << 20});
    const std::string bytes = LargeBinarySerialized(written);
    auto under = std::make_shared<TMemoryBuffer>(reinterpret_cast<std::uint8_t*>(const_cast<char*>(bytes.data())),
                                                 static_cast<std::uint32_t>(bytes.size()), TMemoryBuffer::COPY,
                                                 std::make_shared<apache::thrift::TConfiguration>(100000));
    auto protocol = CreateLimitedBinaryProtocol(std::make_shared<TBufferedTransport>(under, 4096, 4096));
    cli::TRowSet read;
    read.read(protocol.get());
    EXPECT_EQ(written, read);
}

TEST(TolvaLargeBinaryRead, RefusesAsTheRuntimeDoes)
{
    const std::string bytes = LargeBinarySerialized(LargeBinaryRowSet({200000}));
    TolvaProtocolLimits limits;
    limits.m_maxStringBytes = 199999;
    for (const std::uint32_t bufferBytes : {0u, 4096u})
    {
        SCOPED_TRACE(bufferBytes);
        {
            auto protocol = CreateLimitedBinaryProtocol(LargeBinaryTransport(bytes, bufferBytes), limits);
            cli::TRowSet read;
            try
            {
                read.read(protocol.get());
                ADD_FAILURE() << "read over the limit";
            }
            catch (const TProtocolException& e)
            {
                EXPECT_EQ(TProtocolException::SIZE_LIMIT, e.getType());
            }
        }
        {
            // The reply ends 1,000 bytes into the batch's announced length.
            auto protocol = CreateLimitedBinaryProtocol(LargeBinaryTransport(bytes.substr(0, bytes.size() - 199000), bufferBytes));
            cli::TRowSet read;
            try
            {
                read.read(protocol.get());
                ADD_FAILURE() << "read past the end";
            }
            catch (const TTransportException& e)
            {
                EXPECT_EQ(TTransportException::END_OF_FILE, e.getType());
            }
        }
    }
}

// The page's batches take the lent storage, each the smallest spare that holds it without
// reallocating; a batch no spare holds gets storage of its own, and the spare stays unused.
// The values are the reply's.
TEST(TolvaLargeBinaryRead, LentSparesCarryTheNextPage)
{
    const cli::TRowSet written = LargeBinaryRowSet({150000, 250000, 90000, 400000});
    const std::string bytes = LargeBinarySerialized(written);
    std::vector<std::string> spares = {std::string(100000, 'x'), std::string(300000, 'y'), std::string(200000, 'z'),
                                       std::string(70000, 'w')};
    const void* const spare100k = spares[0].data();
    const void* const spare300k = spares[1].data();
    const void* const spare200k = spares[2].data();
    const void* const spare70k = spares[3].data();
    cli::TRowSet read;
    std::vector<std::string> unused;
    {
        TolvaReceiveSpares lent(std::move(spares));
        {
            // Scopes do not nest: an inner one lends nothing.
            const TolvaReceiveSpares inner({std::string(1 << 20, 'v')});
        }
        auto protocol = CreateLimitedBinaryProtocol(LargeBinaryTransport(bytes, 65536));
        read.read(protocol.get());
        unused = lent.TakeUnused();
    }
    EXPECT_EQ(written, read);
    ASSERT_EQ(4u, read.arrowBatches.size());
    EXPECT_EQ(spare200k, read.arrowBatches[0].batch.data());
    EXPECT_EQ(spare300k, read.arrowBatches[1].batch.data());
    EXPECT_EQ(spare100k, read.arrowBatches[2].batch.data());
    EXPECT_NE(spare70k, read.arrowBatches[3].batch.data());
    ASSERT_EQ(1u, unused.size());
    EXPECT_EQ(spare70k, unused[0].data());

    // Out of the scope nothing is lent.
    std::string bytesOut;
    TolvaReceiveSpares::SizeForOverwrite(bytesOut, 70000);
    EXPECT_EQ(70000u, bytesOut.size());
}

// Storage a page's batches got of their own while spares were lent has room for the next
// page's batches of a few percent more, which then take it without new storage.
TEST(TolvaLargeBinaryRead, StorageOfItsOwnCarriesSlightlyLargerBatchesOfTheNextPage)
{
    const cli::TRowSet first = LargeBinaryRowSet({200000, 300000});
    cli::TRowSet firstRead;
    std::vector<std::string> kept;
    {
        TolvaReceiveSpares lent({});
        auto protocol = CreateLimitedBinaryProtocol(LargeBinaryTransport(LargeBinarySerialized(first), 65536));
        firstRead.read(protocol.get());
    }
    ASSERT_EQ(first, firstRead);
    std::vector<const void*> storage;
    for (cli::TSparkArrowBatch& batch : firstRead.arrowBatches)
    {
        storage.push_back(batch.batch.data());
        kept.push_back(std::move(batch.batch));
    }

    const cli::TRowSet second = LargeBinaryRowSet({306000, 204000});
    cli::TRowSet secondRead;
    {
        TolvaReceiveSpares lent(std::move(kept));
        auto protocol = CreateLimitedBinaryProtocol(LargeBinaryTransport(LargeBinarySerialized(second), 65536));
        secondRead.read(protocol.get());
        EXPECT_TRUE(lent.TakeUnused().empty());
    }
    EXPECT_EQ(second, secondRead);
    ASSERT_EQ(2u, secondRead.arrowBatches.size());
    EXPECT_EQ(storage[1], secondRead.arrowBatches[0].batch.data());
    EXPECT_EQ(storage[0], secondRead.arrowBatches[1].batch.data());
}

// A connection's shelf keeps finished pages up to its bound and hands them all over once.
TEST(TolvaLargeBinaryRead, PageShelfKeepsPagesUpToItsBound)
{
    Kelvo::Tolva::TolvaPageShelf shelf;
    const std::size_t half = Kelvo::Tolva::TolvaPageShelf::MAX_BYTES / 2;
    std::vector<std::string> pages;
    pages.emplace_back(half, 'a');
    pages.emplace_back(half + 1, 'b');  // over the bound with the first: not kept
    pages.emplace_back(1000, 'c');
    shelf.Put(std::move(pages));
    std::vector<std::string> taken = {std::string(5, 'x')};
    shelf.TakeAll(taken);
    ASSERT_EQ(3u, taken.size());
    EXPECT_EQ(std::string(5, 'x'), taken[0]);
    EXPECT_EQ(half, taken[1].size());
    EXPECT_EQ(1000u, taken[2].size());
    std::vector<std::string> again;
    shelf.TakeAll(again);
    EXPECT_TRUE(again.empty());
}

// Lent storage holds an earlier page's bytes and is not zeroed before the reply overwrites it:
// a batch longer than what the spare held, or shorter, reads exactly the reply's bytes; a
// hostile reply (cut short inside a batch, a length over the limit) is refused, and the batch read so far holds none of the earlier
// page's bytes. A length refused before its bytes are read takes no storage.
TEST(TolvaLargeBinaryRead, LentStorageIsOverwrittenOrLeftEmptyNeverShowingAnEarlierPage)
{
    struct Case
    {
        const char* m_name;
        /// The spare's length and the storage it holds.
        std::size_t m_spareSize;
        std::size_t m_spareCapacity;
        /// The batch written, and how much of the serialized reply arrives (0: all of it).
        std::size_t m_batchSize;
        std::size_t m_bytesCut;
        /// The string limit (0: the default).
        std::int32_t m_stringLimit;
        /// 0: read; else the exception expected: 1 a transport end of file, 2 a size limit.
        int m_refusal;
        bool m_isSpareTaken;
    };
    const Case cases[] = {
        {"longer than the spare's bytes", 1000, 300000, 250000, 0, 0, 0, true},
        {"shorter than the spare's bytes", 300000, 300000, 120000, 0, 0, 0, true},
        {"cut short inside the batch", 300000, 300000, 250000, 100000, 0, 1, true},
        {"over the string limit", 300000, 300000, 250000, 0, 249999, 2, false},
    };
    for (const Case& c : cases)
    {
        for (const std::uint32_t bufferBytes : {0u, 4096u})
        {
            SCOPED_TRACE(std::string(c.m_name) + ", buffer " + std::to_string(bufferBytes));
            const cli::TRowSet written = LargeBinaryRowSet({c.m_batchSize});
            std::string bytes = LargeBinarySerialized(written);
            bytes.resize(bytes.size() - c.m_bytesCut);
            std::string spare(c.m_spareCapacity, 's');
            spare.resize(c.m_spareSize);
            const void* const storage = spare.data();
            std::vector<std::string> spares;
            spares.push_back(std::move(spare));

            TolvaProtocolLimits limits;
            if (0 != c.m_stringLimit)
            {
                limits.m_maxStringBytes = c.m_stringLimit;
            }
            std::shared_ptr<TTransport> transport = LargeBinaryTransport(bytes, bufferBytes);
            cli::TRowSet read;
            int refusal = 0;
            std::vector<std::string> unused;
            {
                TolvaReceiveSpares lent(std::move(spares));
                try
                {
                    read.read(CreateLimitedBinaryProtocol(transport, limits).get());
                }
                catch (const TTransportException&)
                {
                    refusal = 1;
                }
                catch (const TProtocolException& e)
                {
                    refusal = (TProtocolException::SIZE_LIMIT == e.getType()) ? 2 : 3;
                }
                unused = lent.TakeUnused();
            }
            EXPECT_EQ(c.m_refusal, refusal);
            EXPECT_EQ(c.m_isSpareTaken, unused.empty());
            if (0 == c.m_refusal)
            {
                EXPECT_EQ(written, read);
                ASSERT_EQ(1u, read.arrowBatches.size());
                EXPECT_EQ(storage, read.arrowBatches[0].batch.data());
                continue;
            }
            for (const cli::TSparkArrowBatch& batch : read.arrowBatches)
            {
                EXPECT_TRUE(batch.batch.empty());
            }
        }
    }
}
