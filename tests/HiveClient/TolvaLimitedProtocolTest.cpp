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
        // The protocol and this function share the buffer, so the bytes can be taken out after the
        // protocol has written them. Nothing is added around what in_write produces: a list header
        // without elements, or a struct without its stop byte, comes out just as incomplete. The
        // tests build their truncated messages that way.
        auto buffer = std::make_shared<TMemoryBuffer>();
        TBinaryProtocol protocol(buffer);
        in_write(protocol);
        return buffer->getBufferAsString();
    }

    // COPY gives the returned buffer its own bytes, so it stays valid after in_bytes is gone. The
    // const_cast is there only because the constructor takes a non-const pointer.
    std::shared_ptr<TMemoryBuffer> Input(const std::string& in_bytes)
    {
        return std::make_shared<TMemoryBuffer>(reinterpret_cast<std::uint8_t*>(const_cast<char*>(in_bytes.data())),
                                               static_cast<std::uint32_t>(in_bytes.size()), TMemoryBuffer::COPY);
    }

    // Peak resident memory of the process so far, in kilobytes.
    long PeakResidentKilobytes()
    {
        // This is a high-water mark that does not go down when memory is released. The tests
        // therefore read it before and after a call and compare the difference.
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        return usage.ru_maxrss;
    }

    // A row set announcing in_count rows and then ending: the rows never come.
    std::string RowSetAnnouncing(std::int32_t in_count)
    {
        // The message is 19 bytes: 3 for a field header, 8 for the i64, 3 for the second field
        // header and 5 for the list header (element type and count).
        return RawMessage([&](TProtocol& p) {
            p.writeFieldBegin("", T_I64, 1);
            p.writeI64(0);
            p.writeFieldBegin("", T_LIST, 2);
            p.writeListBegin(T_STRUCT, static_cast<std::uint32_t>(in_count));
        });
    }

    // Returns the type of the protocol exception that stopped the read, or -1 if the message was
    // read to its end. Exception types are not negative, so -1 is unambiguous. Running out of
    // input raises a transport exception, which is not caught here, so a truncated message cannot
    // pass for one refused by a limit.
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
    // The count still fits a positive 32-bit integer, so it is refused for its size and not as a
    // negative length. The empty braces select the default limits.
    EXPECT_EQ(TProtocolException::SIZE_LIMIT, ReadFailure<cli::TRowSet>(RowSetAnnouncing(1000000000), {}));
    const long grownKilobytes = PeakResidentKilobytes() - before;
    // An unbounded reader would size the row vector first: tens of gigabytes.
    EXPECT_LT(grownKilobytes, 16 * 1024) << "peak resident memory grew by " << grownKilobytes << " kB";
}

TEST(TolvaLimitedProtocol, LimitsApplyToEveryContainerAndString)
{
    // Small limits let short messages land exactly on a bound and one past it.
    TolvaProtocolLimits limits;
    limits.m_maxContainerElements = 3;
    limits.m_maxStringBytes = 8;

    // Builds a complete column, with as many values as announced and a stop byte, so a limit is
    // the only reason for the read to fail.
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
    // Three values and eight bytes sit exactly on the limits and pass. Four values break the
    // container limit alone, and nine bytes break the string limit alone.
    EXPECT_EQ(-1, ReadFailure<cli::TI64Column>(i64Column(3, "12345678"), limits));
    EXPECT_EQ(TProtocolException::SIZE_LIMIT, ReadFailure<cli::TI64Column>(i64Column(4, ""), limits));
    EXPECT_EQ(TProtocolException::SIZE_LIMIT, ReadFailure<cli::TI64Column>(i64Column(1, "123456789"), limits));

    // The fields ahead of the map are a one-letter string and four integers, and the keys and
    // values are one character each. All stay within the limits, so the number of map entries
    // decides the result.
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
    // A map is counted in entries: three entries hold six strings and still pass a limit of 3.
    EXPECT_EQ(-1, ReadFailure<cli::TSparkArrowResultLink>(headers(3), limits));
    EXPECT_EQ(TProtocolException::SIZE_LIMIT, ReadFailure<cli::TSparkArrowResultLink>(headers(4), limits));
}

TEST(TolvaLimitedProtocol, AHugeStringAnnouncedWithoutBodyIsRefusedInSmallMemory)
{
    const std::string bytes = RawMessage([](TProtocol& p) {
        // The binary protocol writes a string as an i32 length followed by its bytes, so a bare
        // i32 here reads as the header of a string of 2000000000 bytes.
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
    // The setter also marks the field as set, which an optional field needs in order to be
    // written. The comparison then covers a map and its strings.
    request.__set_configuration({{"k", "v"}});
    const std::string plain = RawMessage([&](TProtocol& p) { request.write(&p); });

    auto buffer = std::make_shared<TMemoryBuffer>();
    auto limited = CreateLimitedBinaryProtocol(buffer);
    request.write(limited.get());
    EXPECT_EQ(plain, buffer->getBufferAsString());
}

TEST(TolvaLimitedProtocol, RefusesLimitsThatBoundNothing)
{
    // Each pair has one usable limit of 10 and one that is zero or negative, so both limits are
    // checked separately. The exception is expected from the creation itself, before anything is
    // read.
    const TolvaProtocolLimits unbounded[] = {{0, 10}, {10, 0}, {-1, 10}, {10, -1}};
    for (const auto& limits : unbounded)
    {
        EXPECT_THROW(CreateLimitedBinaryProtocol(std::make_shared<TMemoryBuffer>(), limits), std::runtime_error)
            << limits.m_maxStringBytes << ", " << limits.m_maxContainerElements;
    }
}

// A type byte the protocol does not know, wherever a reply carries one, is the protocol's
// INVALID_DATA error before it becomes a type (the runtime would skip by it).
TEST(TolvaLimitedProtocol, UnknownTypeBytesAreRefused)
{
    const auto byte = [](int in_value) { return std::string(1, static_cast<char>(in_value)); };
    // Integers travel with the highest byte first: 5 becomes 00 00 00 05.
    const auto i32 = [](std::uint32_t in_value) {
        return std::string{static_cast<char>(in_value >> 24), static_cast<char>(in_value >> 16),
                           static_cast<char>(in_value >> 8), static_cast<char>(in_value)};
    };
    // The explicit length keeps the leading zero byte, which would otherwise end the literal and
    // leave an empty string.
    const std::string fieldId = std::string("\0\x07", 2); // an unknown field: skipped by its type
    // An m_failure of -1 means the read must succeed. The first case is the control: it shows that
    // skipping an unknown field works when its type is known, so the refusals below come from the
    // type byte.
    const struct
    {
        const char* m_name;
        std::string m_bytes;
        int m_failure;
    } cases[] = {
        {"unknown field id of a known type is skipped", byte(T_I32) + fieldId + i32(5) + byte(T_STOP), -1},
        {"field type 0x7f", byte(0x7f) + fieldId + i32(5) + byte(T_STOP), TProtocolException::INVALID_DATA},
        {"field type -1", byte(0xff) + fieldId + i32(5) + byte(T_STOP), TProtocolException::INVALID_DATA},
        {"field type void", byte(T_VOID) + fieldId + byte(T_STOP), TProtocolException::INVALID_DATA},
        {"field type 5 (unused)", byte(5) + fieldId + i32(5) + byte(T_STOP), TProtocolException::INVALID_DATA},
        {"list of type 0x55", byte(T_LIST) + fieldId + byte(0x55) + i32(1) + i32(5) + byte(T_STOP),
         TProtocolException::INVALID_DATA},
        {"list of stops", byte(T_LIST) + fieldId + byte(T_STOP) + i32(1) + byte(T_STOP), TProtocolException::INVALID_DATA},
        {"set of type 0x40", byte(T_SET) + fieldId + byte(0x40) + i32(1) + i32(5) + byte(T_STOP),
         TProtocolException::INVALID_DATA},
        {"map with key type 0x20", byte(T_MAP) + fieldId + byte(0x20) + byte(T_I32) + i32(1) + i32(5) + i32(5) + byte(T_STOP),
         TProtocolException::INVALID_DATA},
        {"map with value type 0x99", byte(T_MAP) + fieldId + byte(T_I32) + byte(0x99) + i32(1) + i32(5) + i32(5) + byte(T_STOP),
         TProtocolException::INVALID_DATA},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.m_name);
        // Each case follows a valid field 1, the i32 status code. Without it, a missing required
        // field would raise INVALID_DATA as well and hide what the case tests.
        EXPECT_EQ(c.m_failure, ReadFailure<cli::TStatus>(byte(T_I32) + std::string("\0\x01", 2) + i32(0) + c.m_bytes, {}));
    }
}

TEST(TolvaLimitedProtocol, UnknownMessageTypesAreRefused)
{
    const auto header = [](std::int32_t in_type) {
        return RawMessage([&](TProtocol& p) {
            // A versioned header carries the version in its upper half and the message type in its
            // lowest byte, so type 5 gives 0x80010005. The name and the sequence number follow.
            p.writeI32(static_cast<std::int32_t>(0x80010000u | static_cast<std::uint32_t>(in_type)));
            p.writeString("OpenSession");
            p.writeI32(1);
        });
    };
    // Thrift's message types run from 1 to 4, so 0 and 5 are the nearest values outside that
    // range.
    for (const std::int32_t type : {0, 5, 0x7f, 0xff})
    {
        SCOPED_TRACE(type);
        auto protocol = CreateLimitedBinaryProtocol(Input(header(type)));
        std::string name;
        TMessageType messageType = T_CALL;
        std::int32_t sequence = 0;
        try
        {
            protocol->readMessageBegin(name, messageType, sequence);
            // Reached only when the read returns normally; without it an accepted type would pass
            // unnoticed.
            ADD_FAILURE() << "accepted";
        }
        catch (const TProtocolException& e)
        {
            EXPECT_EQ(TProtocolException::INVALID_DATA, e.getType());
        }
    }
    // The same header with a valid type must be read in full. The variables start with other
    // values, so the checks cannot pass on what was there before.
    auto protocol = CreateLimitedBinaryProtocol(Input(header(T_REPLY)));
    std::string name;
    TMessageType messageType = T_CALL;
    std::int32_t sequence = 0;
    protocol->readMessageBegin(name, messageType, sequence);
    EXPECT_EQ(T_REPLY, messageType);
    EXPECT_EQ("OpenSession", name);
    EXPECT_EQ(1, sequence);
}
