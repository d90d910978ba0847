#pragma once
// Holds each reply to the call written before it.
//
// Why: the generated receive halves skip a reply of another message type or another call's
// name and then read on as if a result followed, so the next reply's bytes are taken for
// this one's (or, on a socket, the call waits for ever). Here such a reply is read to its
// end and the call fails at once. A reply left half read (a required field missing, a
// refused size) leaves the stream between messages unknown: the transport is closed before
// the next call, which then fails as on a dropped connection.
#include <cstdint>
#include <memory>
#include <string>

#include <thrift/protocol/TProtocolDecorator.h>
#include <thrift/transport/TTransportException.h>

namespace Kelvo::Tolva
{
    /// A call refused before any of its bytes were written (NOT_OPEN): the peer cannot have
    /// seen it, so it may be sent on a new connection whatever it does.
    class TolvaCallNotSentException : public apache::thrift::transport::TTransportException
    {
    public:
        using apache::thrift::transport::TTransportException::TTransportException;
    };

    /// How strictly a connection's peer is held to its calls.
    struct TolvaReplyChecking
    {
        /// An exception message is let through under any name (it is a whole message, so
        /// the connection stays in step); otherwise only under the call's name.
        bool m_exceptionsUnderAnyName = false;

        /// After a reply that did not answer its call every later call is refused
        /// (TTransportException NOT_OPEN) before anything is sent.
        bool m_refuseCallsAfterMismatch = false;
    };

    class TolvaReplyCheckingProtocol : public apache::thrift::protocol::TProtocolDecorator
    {
    public:
        /// Decorates in_protocol (not null).
        TolvaReplyCheckingProtocol(
            std::shared_ptr<apache::thrift::protocol::TProtocol> in_protocol,
            const TolvaReplyChecking& in_checking);

        /// Remembers the call's name; refuses once out of step or after a half-read reply.
        std::uint32_t writeMessageBegin_virt(
            const std::string& in_name,
            const apache::thrift::protocol::TMessageType in_type,
            const std::int32_t in_sequenceId) override;

        /// Lets through a reply or exception under the last call's name (any sequence id:
        /// the peer's is not compared), and an exception of any name where the checking
        /// says so. Anything else is skipped and ended, and TApplicationException
        /// INVALID_MESSAGE_TYPE or WRONG_METHOD_NAME is thrown.
        std::uint32_t readMessageBegin_virt(
            std::string& out_name,
            apache::thrift::protocol::TMessageType& out_type,
            std::int32_t& out_sequenceId) override;

        std::uint32_t readMessageEnd_virt() override;

    private:
        const TolvaReplyChecking m_checking;
        std::string m_lastCall;
        /// A reply was begun and not yet read to its end.
        bool m_isReplyOpen = false;
        /// A reply did not answer its call and the checking refuses later calls.
        bool m_outOfStep = false;
    };
}
