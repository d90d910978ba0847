#include "HiveClient/TolvaLimitedProtocol.h"

#include "HiveClient/TolvaCheckedBinaryProtocol.h"
#include "Support/Assertions.h"

namespace Kelvo::Tolva
{
    std::shared_ptr<apache::thrift::protocol::TProtocol> CreateLimitedBinaryProtocol(
        std::shared_ptr<apache::thrift::transport::TTransport> in_transport,
        const TolvaProtocolLimits& in_limits,
        const TolvaReplyChecking& in_checking)
    {
        // The runtime reads a limit of 0 as "no limit" and a negative one as "refuse
        // everything"; neither is what a caller means by a bound.
        KELVO_ASSERT(in_limits.m_maxStringBytes > 0);
        KELVO_ASSERT(in_limits.m_maxContainerElements > 0);
        KELVO_ASSERT(in_transport);
        return std::make_shared<TolvaReplyCheckingProtocol>(
            std::make_shared<TolvaCheckedBinaryProtocol>(
                std::move(in_transport),
                in_limits.m_maxStringBytes,
                in_limits.m_maxContainerElements,
                /* strict_read */ false,
                /* strict_write */ true),
            in_checking);
    }
}
