// The bounded protocol refuses announcements larger than its limits before allocating.
#include "HiveClient/TolvaLimitedProtocol.h"

#include "generated/TCLIService_types.h"

#include <thrift/protocol/TBinaryProtocol.h>
#include <thrift/protocol/TProtocolException.h>
#include <thrift/transport/TBufferTransports.h>

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

using namespace apache::thrift::protocol;
using apache::thrift::transport::TMemoryBuffer;
namespace cli = apache::hive::service::cli::thrift;
using Kelvo::Tolva::CreateLimitedBinaryProtocol;
using Kelvo::Tolva::TolvaProtocolLimits;

namespace
{
    // Bytes written through a plain binary protocol by in_write.
    std::string RawMessage(const std::function<void(TProtocol&)>& in_write)
    {
        auto buffer = std::make_shared<TMemoryBuffer>();
        TBinaryProtocol protocol(buffer);
        in_write(protocol);
        return buffer->getBufferAsString();
    }

    std::shared_ptr<TMemoryBuffer> Input(const std::string& in_bytes)
    {
        return std::make_shared<TMemoryBuffer>(reinterpret_cast<std::uint8_t*>(const_cast<char*>(in_bytes.data())),
                                               static_cast<std::uint32_t>(in_bytes.size()), TMemoryBuffer::COPY);
    }

    // Peak resident memory of the process so far, in kilobytes.
    long PeakResidentKilobytes()
    {
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        return usage.ru_maxrss;
    }

    // A row set announcing in_count rows and then ending: the rows never come.
    std::string RowSetAnnouncing(std::int32_t in_count)
    {
        return RawMessage([&](TProtocol& p) {
            p.writeFieldBegin("", T_I64, 1);
            p.writeI64(0);
            p.writeFieldBegin("", T_LIST, 2);
            p.writeListBegin(T_STRUCT, static_cast<std::uint32_t>(in_count));
        });
    }

    template <typename T>
    int ReadFailure(const std::string& in_bytes, const TolvaProtocolLimits& in_limits)
    {
        auto protocol = CreateLimitedBinaryProtocol(Input(in_bytes), in_limits);
        T message;
        try
        {
            message.read(protocol.get());
        }
        catch (const TProtocolException& e)
        {
            return e.getType();
        }
        return -1;
    }
}

TEST(TolvaLimitedProtocol, ABillionRowsAnnouncedWithoutBodyAreRefusedInSmallMemory)
{
    const long before = PeakResidentKilobytes();
    EXPECT_EQ(TProtocolException::SIZE_LIMIT, ReadFailure<cli::TRowSet>(RowSetAnnouncing(1000000000), {}));
    const long grownKilobytes = PeakResidentKilobytes() - before;
    // An unbounded reader would size the row vector first: tens of gigabytes.
    EXPECT_LT(grownKilobytes, 16 * 1024) << "peak resident memory grew by " << grownKilobytes << " kB";
}

TEST(TolvaLimitedProtocol, LimitsApplyToEveryContainerAndString)
{
    TolvaProtocolLimits limits;
    limits.m_maxContainerElements = 3;
    limits.m_maxStringBytes = 8;

    const auto i64Column = [](std::uint32_t in_values, const std::string& in_nulls) {
        return RawMessage([&](TProtocol& p) {
            p.writeFieldBegin("", T_LIST, 1);
            p.writeListBegin(T_I64, in_values);
            for (std::uint32_t i = 0; i < in_values; ++i)
            {
                p.writeI64(i);
            }
            p.writeFieldBegin("", T_STRING, 2);
            p.writeBinary(in_nulls);
            p.writeFieldStop();
        });
    };
    EXPECT_EQ(-1, ReadFailure<cli::TI64Column>(i64Column(3, "12345678"), limits));
    EXPECT_EQ(TProtocolException::SIZE_LIMIT, ReadFailure<cli::TI64Column>(i64Column(4, ""), limits));
    EXPECT_EQ(TProtocolException::SIZE_LIMIT, ReadFailure<cli::TI64Column>(i64Column(1, "123456789"), limits));

    const auto headers = [](std::uint32_t in_count) {
        return RawMessage([&](TProtocol& p) {
            p.writeFieldBegin("", T_STRING, 1);
            p.writeString("u");
            for (std::int16_t id = 2; id <= 5; ++id)
            {
                p.writeFieldBegin("", T_I64, id);
                p.writeI64(1);
            }
            p.writeFieldBegin("", T_MAP, 6);
            p.writeMapBegin(T_STRING, T_STRING, in_count);
            for (std::uint32_t i = 0; i < in_count; ++i)
            {
                p.writeString(std::to_string(i));
                p.writeString("v");
            }
            p.writeFieldStop();
        });
    };
    EXPECT_EQ(-1, ReadFailure<cli::TSparkArrowResultLink>(headers(3), limits));
    EXPECT_EQ(TProtocolException::SIZE_LIMIT, ReadFailure<cli::TSparkArrowResultLink>(headers(4), limits));
}

TEST(TolvaLimitedProtocol, AHugeStringAnnouncedWithoutBodyIsRefusedInSmallMemory)
{
    const std::string bytes = RawMessage([](TProtocol& p) {
        p.writeFieldBegin("", T_STRING, 1);
        p.writeI32(2000000000);  // the length of a batch that never comes
    });
    const long before = PeakResidentKilobytes();
    EXPECT_EQ(TProtocolException::SIZE_LIMIT, ReadFailure<cli::TSparkArrowBatch>(bytes, {}));
    EXPECT_LT(PeakResidentKilobytes() - before, 16 * 1024);
}

TEST(TolvaLimitedProtocol, WritesWhatThePlainProtocolWrites)
{
    cli::TOpenSessionReq request;
    request.__set_configuration({{"k", "v"}});
    const std::string plain = RawMessage([&](TProtocol& p) { request.write(&p); });

    auto buffer = std::make_shared<TMemoryBuffer>();
    auto limited = CreateLimitedBinaryProtocol(buffer);
    request.write(limited.get());
    EXPECT_EQ(plain, buffer->getBufferAsString());
}

TEST(TolvaLimitedProtocol, RefusesLimitsThatBoundNothing)
{
    const TolvaProtocolLimits unbounded[] = {{0, 10}, {10, 0}, {-1, 10}, {10, -1}};
    for (const auto& limits : unbounded)
    {
        EXPECT_THROW(CreateLimitedBinaryProtocol(std::make_shared<TMemoryBuffer>(), limits), std::runtime_error)
            << limits.m_maxStringBytes << ", " << limits.m_maxContainerElements;
    }
}
