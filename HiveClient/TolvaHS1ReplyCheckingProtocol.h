#pragma once
// The protocol of every first-generation backend connection: the bounded binary protocol
// (HiveClient/TolvaLimitedProtocol.h) holding each reply to its call as strictly as those
// servers need: the server's exceptions pass under any name, and after a reply that did not
// answer its call the connection refuses every further call.
#include <memory>

#include "HiveClient/TolvaLimitedProtocol.h"

namespace Kelvo::Tolva
{
    /// The protocol of a first-generation connection over in_transport (configured by the
    /// connection factory, recursion limit included): bounded by in_limits, whose container
    /// limit must cover the rows of one fetched block, and checking every reply.
    std::shared_ptr<apache::thrift::protocol::TProtocol> CreateHS1Protocol(
        std::shared_ptr<apache::thrift::transport::TTransport> in_transport,
        const TolvaProtocolLimits& in_limits);
}
