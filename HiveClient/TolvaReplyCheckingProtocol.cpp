/*
 * Wraps a Thrift protocol so that a reply is accepted only if it fits the call last written.
 * Writing a call records its name, reading a reply header compares against it, and reading the
 * message end marks the reply as complete. Two flags carry trouble over to the next write, which
 * is refused before any byte goes out: one for a reply left unfinished, one for a mismatch where
 * the settings demand it.
 */
#include "HiveClient/TolvaReplyCheckingProtocol.h"

#include <thrift/TApplicationException.h>
#include <thrift/transport/TTransport.h>
#include <thrift/transport/TTransportException.h>

#include "Support/Assertions.h"

namespace Kelvo::Tolva
{
    using apache::thrift::TApplicationException;
    using apache::thrift::protocol::TMessageType;
    using apache::thrift::transport::TTransportException;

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
                // Where char is signed, bytes from 0x80 up would be negative and pass the test for
                // control bytes; unsigned, UTF-8 text is left as it is.
                const unsigned char byte = static_cast<unsigned char>(c);
                if ((byte < 0x20) || (0x7F == byte))
                {
                    c = '?';
                }
            }
            // A name of 70 bytes becomes its first 64 and three dots, 67 in all.
            if (in_name.size() > longest)
            {
                text += "...";
            }
            return text;
        }

        std::shared_ptr<apache::thrift::protocol::TProtocol> ReplyCheckingInner(
            std::shared_ptr<apache::thrift::protocol::TProtocol> in_protocol)
        {
            // Checked here because the base class is constructed from the pointer before the
            // constructor's body could look at it.
            KELVO_ASSERT(in_protocol);
            return in_protocol;
        }
    }

    TolvaReplyCheckingProtocol::TolvaReplyCheckingProtocol(
        std::shared_ptr<apache::thrift::protocol::TProtocol> in_protocol,
        const TolvaReplyChecking& in_checking) :
        TProtocolDecorator(ReplyCheckingInner(std::move(in_protocol))),
        m_checking(in_checking)
    {
    }

    std::uint32_t TolvaReplyCheckingProtocol::writeMessageBegin_virt(
        const std::string& in_name,
        const TMessageType in_type,
        const std::int32_t in_sequenceId)
    {
        // Nothing resets this flag, so the refusal lasts as long as this object.
        if (m_outOfStep)
        {
            throw TolvaCallNotSentException(
                TTransportException::NOT_OPEN, "The connection is out of step: an earlier reply did not answer its call.");
        }
        // Still set if reading the last reply threw part way: leftover bytes would be taken for
        // the next reply. The flag is not cleared here, so later calls on this object are refused
        // as well.
        if (m_isReplyOpen)
        {
            getTransport()->close();
            throw TolvaCallNotSentException(
                TTransportException::NOT_OPEN, "The connection was closed: the reply to " + m_lastCall + " was not readable.");
        }
        // Recorded only once the call is let through, so the refusal above can still name the call
        // whose reply failed.
        m_lastCall = in_name;
        return TProtocolDecorator::writeMessageBegin_virt(in_name, in_type, in_sequenceId);
    }

    std::uint32_t TolvaReplyCheckingProtocol::readMessageBegin_virt(
        std::string& out_name,
        TMessageType& out_type,
        std::int32_t& out_sequenceId)
    {
        // A failure before the header is read is the transport's, handled as such.
        const std::uint32_t bytes = TProtocolDecorator::readMessageBegin_virt(out_name, out_type, out_sequenceId);
        // Set only after the header was read; if that read throws, the flag keeps its value.
        m_isReplyOpen = true;
        const bool isException = (apache::thrift::protocol::T_EXCEPTION == out_type);
        const bool isReplyType = isException || (apache::thrift::protocol::T_REPLY == out_type);
        // With no call written yet there is no name to compare, so anything passes. Otherwise a
        // T_REPLY must carry the call's name, while a T_EXCEPTION under another name passes only
        // if the settings allow it.
        if (m_lastCall.empty() || (isReplyType && (out_name == m_lastCall)) ||
            (isException && m_checking.m_exceptionsUnderAnyName))
        {
            return bytes;
        }
        // Set before the skipping below, which may itself throw, so the refusal holds either way.
        m_outOfStep = m_checking.m_refuseCallsAfterMismatch;
        const std::string text = isReplyType
            ? "Reply named \"" + ReplyCheckingPrintableName(out_name) + "\" to the call \"" + m_lastCall + "\""
            : "Reply of message type " + std::to_string(static_cast<int>(out_type)) + " to the call \"" + m_lastCall + "\"";
        // A whole message of its own: read to its end, the stream stays between messages.
        skip(apache::thrift::protocol::T_STRUCT);
        // Also clears m_isReplyOpen through the override below, so the next call may go out unless
        // mismatches refuse it. If skipping throws first, the flag stays set and that call closes
        // the transport.
        readMessageEnd();
        getTransport()->readEnd();
        throw TApplicationException(
            isReplyType ? TApplicationException::WRONG_METHOD_NAME : TApplicationException::INVALID_MESSAGE_TYPE, text);
    }

    std::uint32_t TolvaReplyCheckingProtocol::readMessageEnd_virt()
    {
        const std::uint32_t bytes = TProtocolDecorator::readMessageEnd_virt();
        // Reached only if the inner protocol ended the message without throwing.
        m_isReplyOpen = false;
        return bytes;
    }
}
