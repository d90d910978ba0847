#include "HiveClient/TolvaLimitedProtocol.h"

#include "Support/Assertions.h"

#include <string>

#include <thrift/TApplicationException.h>
#include <thrift/protocol/TBinaryProtocol.h>
#include <thrift/protocol/TProtocolDecorator.h>
#include <thrift/transport/TTransportException.h>

namespace Kelvo::Tolva
{
    namespace
    {
        using apache::thrift::TApplicationException;
        using apache::thrift::protocol::TMessageType;
        using apache::thrift::transport::TTransportException;

        /// Holds each reply to the call it answers. The generated readers skip a reply under
        /// another method's name or of another message type and then read the next reply
        /// from a stream that has none, waiting for ever; here such a reply is read to its
        /// end and refused. A reply left half read (a required field missing, a refused
        /// size) leaves the stream between messages unknown: the connection is closed
        /// before the next call, which fails as on a dropped connection.
        class TolvaReplyCheckingProtocol : public apache::thrift::protocol::TProtocolDecorator
        {
        public:
            explicit TolvaReplyCheckingProtocol(std::shared_ptr<apache::thrift::protocol::TProtocol> in_protocol) :
                TProtocolDecorator(std::move(in_protocol))
            {
            }

            std::uint32_t writeMessageBegin_virt(const std::string& in_name,
                                                 const TMessageType in_type,
                                                 const std::int32_t in_sequenceId) override
            {
                if (m_isReplyOpen)
                {
                    getTransport()->close();
                    throw TTransportException(TTransportException::NOT_OPEN,
                                              "The connection was closed: the reply to " + m_call + " was not readable.");
                }
                m_call = in_name;
                return TProtocolDecorator::writeMessageBegin_virt(in_name, in_type, in_sequenceId);
            }

            std::uint32_t readMessageBegin_virt(std::string& out_name, TMessageType& out_type, std::int32_t& out_sequenceId) override
            {
                // A failure before the header is read is the transport's, handled as such.
                const std::uint32_t size = TProtocolDecorator::readMessageBegin_virt(out_name, out_type, out_sequenceId);
                m_isReplyOpen = true;
                const bool isReplyType = (apache::thrift::protocol::T_REPLY == out_type) ||
                                         (apache::thrift::protocol::T_EXCEPTION == out_type);
                if (m_call.empty() || (isReplyType && (out_name == m_call)))
                {
                    return size;
                }
                // A whole message of its own: read to its end, the stream stays usable.
                skip(apache::thrift::protocol::T_STRUCT);
                readMessageEnd();
                getTransport()->readEnd();
                if (!isReplyType)
                {
                    throw TApplicationException(TApplicationException::INVALID_MESSAGE_TYPE,
                                                "The server answered " + m_call + " with a message that is no reply.");
                }
                throw TApplicationException(TApplicationException::WRONG_METHOD_NAME,
                                            "The server answered " + m_call + " with a reply to " + out_name + ".");
            }

            std::uint32_t readMessageEnd_virt() override
            {
                const std::uint32_t size = TProtocolDecorator::readMessageEnd_virt();
                m_isReplyOpen = false;
                return size;
            }

        private:
            std::string m_call;
            /// A reply was begun and not yet read to its end.
            bool m_isReplyOpen = false;
        };
    }

    std::shared_ptr<apache::thrift::protocol::TProtocol> CreateLimitedBinaryProtocol(
        std::shared_ptr<apache::thrift::transport::TTransport> in_transport,
        const TolvaProtocolLimits& in_limits)
    {
        // The runtime reads a limit of 0 as "no limit" and a negative one as "refuse
        // everything"; neither is what a caller means by a bound.
        KELVO_ASSERT(in_limits.m_maxStringBytes > 0);
        KELVO_ASSERT(in_limits.m_maxContainerElements > 0);
        KELVO_ASSERT(in_transport);
        return std::make_shared<TolvaReplyCheckingProtocol>(std::make_shared<apache::thrift::protocol::TBinaryProtocol>(
            std::move(in_transport),
            in_limits.m_maxStringBytes,
            in_limits.m_maxContainerElements,
            /* strict_read */ false,
            /* strict_write */ true));
    }
}
