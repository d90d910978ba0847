#pragma once
// The protocol of every first-generation backend connection: the bounded binary protocol
// (HiveClient/TolvaLimitedProtocol.h) under a decorator that judges each reply against the
// call it answers.
//
// Why: the generated receive halves skip a reply of another message type or another call's
// name and then read on as if a result followed, so the next reply's bytes are taken for
// this one's (or, on a socket, the call waits for the time-out). Here such a reply is skipped
// whole and the call fails at once; the connection is out of step from then on and refuses
// every further call.
#include <memory>
#include <string>

#include <thrift/protocol/TProtocolDecorator.h>

#include "HiveClient/TolvaLimitedProtocol.h"

namespace Kelvo::Tolva
{
    class TolvaHS1ReplyCheckingProtocol : public apache::thrift::protocol::TProtocolDecorator
    {
    public:
        /// Decorates in_protocol (not null); the recursion limit is its transport's.
        explicit TolvaHS1ReplyCheckingProtocol(std::shared_ptr<apache::thrift::protocol::TProtocol> in_protocol);

        /// Remembers the call's name; refuses (TTransportException NOT_OPEN) once out of step.
        std::uint32_t writeMessageBegin_virt(const std::string& in_name,
                                             const apache::thrift::protocol::TMessageType in_type,
                                             const std::int32_t in_sequenceId) override;

        /// Lets through an exception message, or a reply under the last call's name (any
        /// sequence id: calls carry 0 and the peer's is not compared). Anything else is
        /// skipped and ended, and TApplicationException INVALID_MESSAGE_TYPE or
        /// WRONG_METHOD_NAME is thrown.
        std::uint32_t readMessageBegin_virt(std::string& out_name,
                                            apache::thrift::protocol::TMessageType& out_type,
                                            std::int32_t& out_sequenceId) override;

        /// True after a reply that did not answer its call.
        bool IsOutOfStep() const
        {
            return m_outOfStep;
        }

    private:
        std::string m_lastCall;
        bool m_outOfStep = false;
    };

    /// The protocol of a first-generation connection over in_transport (configured by the
    /// connection factory, recursion limit included): bounded by in_limits, whose container
    /// limit must cover the rows of one fetched block, and checking every reply.
    std::shared_ptr<apache::thrift::protocol::TProtocol> CreateHS1Protocol(
        std::shared_ptr<apache::thrift::transport::TTransport> in_transport,
        const TolvaProtocolLimits& in_limits);
}
