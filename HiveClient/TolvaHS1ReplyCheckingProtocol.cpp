#include "HiveClient/TolvaHS1ReplyCheckingProtocol.h"

#include <thrift/TApplicationException.h>
#include <thrift/transport/TTransport.h>
#include <thrift/transport/TTransportException.h>

#include "Support/Assertions.h"

namespace Kelvo::Tolva
{
    using apache::thrift::TApplicationException;
    using apache::thrift::protocol::TMessageType;

    namespace
    {
        /// A name the peer sent, fit for an error text: at most 64 bytes, control bytes (CR
        /// and LF among them) as '?', so that it cannot break a log line.
        std::string ReplyCheckingPrintableName(const std::string& in_name)
        {
            constexpr std::size_t longest = 64;
            std::string text = in_name.substr(0, longest);
            for (char& c : text)
            {
                const unsigned char byte = static_cast<unsigned char>(c);
                if ((byte < 0x20) || (0x7F == byte))
                {
                    c = '?';
                }
            }
            if (in_name.size() > longest)
            {
                text += "...";
            }
            return text;
        }

        std::shared_ptr<apache::thrift::protocol::TProtocol> ReplyCheckingInner(
            std::shared_ptr<apache::thrift::protocol::TProtocol> in_protocol)
        {
            KELVO_ASSERT(in_protocol);
            return in_protocol;
        }
    }

    TolvaHS1ReplyCheckingProtocol::TolvaHS1ReplyCheckingProtocol(std::shared_ptr<apache::thrift::protocol::TProtocol> in_protocol) :
        TProtocolDecorator(ReplyCheckingInner(std::move(in_protocol)))
    {
    }

    std::uint32_t TolvaHS1ReplyCheckingProtocol::writeMessageBegin_virt(const std::string& in_name,
                                                                        const TMessageType in_type,
                                                                        const std::int32_t in_sequenceId)
    {
        if (m_outOfStep)
        {
            throw apache::thrift::transport::TTransportException(
                apache::thrift::transport::TTransportException::NOT_OPEN,
                "The connection is out of step: an earlier reply did not answer its call.");
        }
        m_lastCall = in_name;
        return TProtocolDecorator::writeMessageBegin_virt(in_name, in_type, in_sequenceId);
    }

    std::uint32_t TolvaHS1ReplyCheckingProtocol::readMessageBegin_virt(std::string& out_name,
                                                                       TMessageType& out_type,
                                                                       std::int32_t& out_sequenceId)
    {
        const std::uint32_t bytes = TProtocolDecorator::readMessageBegin_virt(out_name, out_type, out_sequenceId);
        // The server's exception is read and thrown by the call whatever name it bears: it is
        // a whole message, so the connection stays in step.
        if (apache::thrift::protocol::T_EXCEPTION == out_type)
        {
            return bytes;
        }
        if ((apache::thrift::protocol::T_REPLY == out_type) && (out_name == m_lastCall))
        {
            return bytes;
        }
        // No reply to this call can follow on this connection in a known place.
        m_outOfStep = true;
        const bool wrongType = (apache::thrift::protocol::T_REPLY != out_type);
        const std::string text =
            wrongType ? "Reply of message type " + std::to_string(static_cast<int>(out_type)) + " to the call \"" +
                            m_lastCall + "\""
                      : "Reply named \"" + ReplyCheckingPrintableName(out_name) + "\" to the call \"" + m_lastCall + "\"";
        skip(apache::thrift::protocol::T_STRUCT);
        readMessageEnd();
        getTransport()->readEnd();
        throw TApplicationException(
            wrongType ? TApplicationException::INVALID_MESSAGE_TYPE : TApplicationException::WRONG_METHOD_NAME, text);
    }

    std::shared_ptr<apache::thrift::protocol::TProtocol> CreateHS1Protocol(
        std::shared_ptr<apache::thrift::transport::TTransport> in_transport,
        const TolvaProtocolLimits& in_limits)
    {
        return std::make_shared<TolvaHS1ReplyCheckingProtocol>(CreateLimitedBinaryProtocol(std::move(in_transport), in_limits));
    }
}
