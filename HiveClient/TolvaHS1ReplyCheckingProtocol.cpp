/*
 * Sets up a HiveServer1 connection's protocol by switching on both reply checks and passing them,
 * with the caller's limits, to the shared bounded binary protocol.
 */
#include "HiveClient/TolvaHS1ReplyCheckingProtocol.h"

namespace Kelvo::Tolva
{
    std::shared_ptr<apache::thrift::protocol::TProtocol> CreateHS1Protocol(
        std::shared_ptr<apache::thrift::transport::TTransport> in_transport,
        const TolvaProtocolLimits& in_limits)
    {
        TolvaReplyChecking checking;
        checking.m_exceptionsUnderAnyName = true;
        checking.m_refuseCallsAfterMismatch = true;
        return CreateLimitedBinaryProtocol(std::move(in_transport), in_limits, checking);
    }
}
