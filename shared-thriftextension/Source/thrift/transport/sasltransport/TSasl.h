#pragma once

#include <cstdint>
#include <map>
#include <string>

#include <sasl/sasl.h>
#include <thrift/transport/TTransportException.h>

namespace sasl
{
    /// A failure of the SASL library, with its text.
    class SaslException : public apache::thrift::transport::TTransportException
    {
    public:
        explicit SaslException(const std::string& in_message) :
            TTransportException(TTransportException::UNKNOWN, in_message)
        {
        }
    };

    /// A failure of the library while the client starts or steps the negotiation.
    class SaslClientImplException : public SaslException
    {
    public:
        using SaslException::SaslException;
    };

    /// A failure of the library while the SASL connection is created or configured.
    class SaslServerImplException : public SaslException
    {
    public:
        using SaslException::SaslException;
    };

    /// A security-layer frame larger than the mechanism accepts; raised before any byte of
    /// the frame is allocated.
    class SaslExceedRecBufSizeException : public apache::thrift::transport::TTransportException
    {
    public:
        SaslExceedRecBufSizeException() : TTransportException(TTransportException::UNKNOWN, std::string())
        {
        }
    };

    /// One SASL connection of the library and the negotiation state on it. The connection
    /// may be null (a subclass that scripts the negotiation); then no security layer is
    /// negotiated unless the subclass answers the security-layer operations itself.
    ///
    /// Used by one transport, on one thread at a time.
    class TSasl
    {
    public:
        /// Security-layer frames (length field included) the GSSAPI mechanism accepts.
        static constexpr std::uint32_t GSSAPI_MAX_RECEIVE_SIZE = 0xFFFFFF;

        /// Security-layer frames any other mechanism accepts.
        static constexpr std::uint32_t DEFAULT_MAX_RECEIVE_SIZE = 0x7FFFFFFF;

        virtual ~TSasl();

        TSasl(const TSasl&) = delete;
        TSasl& operator=(const TSasl&) = delete;

        /// One step of the negotiation: the response to the peer's challenge (no challenge
        /// on the first step). The bytes belong to the library until the next call.
        virtual const std::uint8_t* processChallenge(
            const std::uint8_t* in_challenge,
            std::uint32_t in_length,
            std::uint32_t& out_responseLength) = 0;

        /// Empty in the base.
        virtual std::string getChosenMechanism();

        /// False in the base.
        virtual bool sendsInitialResponse();

        bool isNegotiationComplete() const noexcept
        {
            return m_isComplete;
        }

        /// The negotiated security strength, false when the library cannot tell (or there is
        /// no connection).
        virtual bool getSecurityStrength(std::uint32_t& out_strength) const;

        /// The largest plaintext the peer accepts in one security-layer frame; false when
        /// the library cannot tell.
        virtual bool getMaxOutputSize(std::uint32_t& out_size) const;

        /// Decodes one whole security-layer frame (length field included). A frame above
        /// getMaxReceiveSize raises SaslExceedRecBufSizeException. The result belongs to the
        /// library until its next decode.
        virtual const std::uint8_t* decodeFrame(
            const std::uint8_t* in_frame,
            std::uint32_t in_length,
            std::uint32_t& out_length);

        /// Encodes plaintext into a security-layer frame; the result belongs to the library
        /// until its next encode.
        virtual const std::uint8_t* encode(const std::uint8_t* in_data, std::uint32_t in_length, std::uint32_t& out_length);

        /// The largest security-layer frame accepted, length field included.
        std::uint32_t getMaxReceiveSize() const noexcept
        {
            return m_maxReceiveSize;
        }

    protected:
        TSasl() = default;

        /// The library's detail text of the connection's last failure.
        std::string errorDetail() const;

        bool m_isComplete = false;
        sasl_conn_t* m_connection = nullptr;
        std::uint32_t m_maxReceiveSize = DEFAULT_MAX_RECEIVE_SIZE;
    };

    /// The client side of a negotiation through the SASL library.
    class TSaslClient : public TSasl
    {
    public:
        /// Creates the library's client connection for the service on the host and sets its
        /// security properties; "DelegateKrbCreds" = "1" in in_properties lets the
        /// mechanism pass the user's credentials on. The callbacks (owned by the caller)
        /// must outlive the object. Failures raise SaslServerImplException.
        TSaslClient(
            const std::string& in_mechanismList,
            const std::string& in_service,
            const std::string& in_serverHost,
            const std::map<std::string, std::string>& in_properties,
            const sasl_callback_t* in_callbacks);

        ~TSaslClient() override;

        /// The first call starts the library on the mechanism list; later calls step it. A
        /// later call without challenge bytes answers nothing and changes nothing. Library
        /// failures raise SaslClientImplException.
        const std::uint8_t* processChallenge(
            const std::uint8_t* in_challenge,
            std::uint32_t in_length,
            std::uint32_t& out_responseLength) override;

        /// The mechanism list until the library has chosen, then the chosen mechanism.
        std::string getChosenMechanism() override;

        /// Always true.
        bool sendsInitialResponse() override;

    private:
        [[noreturn]] void throwServerImpl(int in_result) const;

        bool m_isStarted = false;
        std::string m_chosenMechanism;
        std::string m_mechanismList;
        /// Handed to the library, which keeps pointing at it: lives as long as the connection.
        sasl_security_properties_t m_securityProperties{};
    };
}
