#pragma once
// The binary protocol every backend connection reads replies with, bounded so that a
// reply's own length announcements cannot make the reader allocate more than the caller
// allows.
//
// Why the bounds matter: the generated readers size a list to the count its header
// announces before any element arrives, and the runtime counts a struct as zero bytes, so
// the transport's message-size limit does not bound a list of structs (eight bytes
// announcing five million rows allocate about 150 MB). A string is likewise sized to its
// announced length before its bytes are read.
#include <cstdint>
#include <memory>

#include "HiveClient/TolvaReplyCheckingProtocol.h"

namespace apache::thrift::protocol
{
    class TProtocol;
}
namespace apache::thrift::transport
{
    class TTransport;
}

namespace Kelvo::Tolva
{
    struct TolvaProtocolLimits
    {
        // Largest string or binary, in bytes. The default is the runtime's default
        // message size (100 MiB); a connection that asks for larger Arrow batches raises
        // it to its largest fetch in bytes.
        std::int32_t m_maxStringBytes = 100 * 1024 * 1024;

        // Largest element count of one list, set or map. A reply's longest lists are the
        // columns of one fetched page, one element per row, so a connection that fetches
        // more rows per page raises it to its rows per fetch.
        std::int32_t m_maxContainerElements = 1024 * 1024;
    };

    // A binary protocol over in_transport (strict write, lenient read, as the runtime's
    // defaults) that refuses, with TProtocolException SIZE_LIMIT, any string or container
    // announced larger than in_limits before allocating it. Both limits must be positive.
    // A reply is held to the call written before it (TolvaReplyCheckingProtocol, as strictly
    // as in_checking says): one of another method or message type is read to its end and
    // refused with TApplicationException, and a reply left half read closes the transport at
    // the next call (TTransportException NOT_OPEN).
    std::shared_ptr<apache::thrift::protocol::TProtocol> CreateLimitedBinaryProtocol(
        std::shared_ptr<apache::thrift::transport::TTransport> in_transport,
        const TolvaProtocolLimits& in_limits = TolvaProtocolLimits(),
        const TolvaReplyChecking& in_checking = TolvaReplyChecking());
}
