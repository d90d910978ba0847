/*
 * Wraps one SASL library connection and turns its C results into exceptions, flags and byte
 * ranges. The base class owns the connection, reports what was agreed for the security layer and
 * encodes or decodes its frames. The client subclass creates and configures the connection, then
 * drives the negotiation one challenge at a time until the library reports success. In the base, a
 * null connection makes the property queries answer false and the frame operations throw. Returned
 * byte pointers refer to library memory, so a caller uses them up before its next call.
 */
#include "shared-thriftextension/Source/thrift/transport/sasltransport/TSasl.h"

namespace sasl
{
    TSasl::~TSasl()
    {
        if (nullptr != m_connection)
        {
            sasl_dispose(&m_connection);
        }
    }

    std::string TSasl::getChosenMechanism()
    {
        return std::string();
    }

    bool TSasl::sendsInitialResponse()
    {
        return false;
    }

    std::string TSasl::errorDetail() const
    {
        // Both a missing connection and a null detail end in the fallback text, because
        // constructing a std::string from a null pointer is undefined.
        const char* detail = (nullptr == m_connection) ? nullptr : sasl_errdetail(m_connection);
        return (nullptr == detail) ? std::string("SASL failure") : std::string(detail);
    }

    bool TSasl::getSecurityStrength(std::uint32_t& out_strength) const
    {
        const void* value = nullptr;
        // The library hands out a pointer to its own value, so nothing is freed here. On failure
        // out_strength keeps whatever the caller put in it.
        if ((nullptr == m_connection) || (SASL_OK != sasl_getprop(m_connection, SASL_SSF, &value)) || (nullptr == value))
        {
            return false;
        }
        out_strength = static_cast<std::uint32_t>(*static_cast<const sasl_ssf_t*>(value));
        return true;
    }

    bool TSasl::getMaxOutputSize(std::uint32_t& out_size) const
    {
        const void* value = nullptr;
        if ((nullptr == m_connection) || (SASL_OK != sasl_getprop(m_connection, SASL_MAXOUTBUF, &value)) ||
            (nullptr == value))
        {
            return false;
        }
        out_size = static_cast<std::uint32_t>(*static_cast<const unsigned*>(value));
        return true;
    }

    const std::uint8_t* TSasl::decodeFrame(const std::uint8_t* in_frame, std::uint32_t in_length, std::uint32_t& out_length)
    {
        // The limit itself is still accepted: with 0xFFFFFF a frame of 16777215 bytes passes and
        // one of 16777216 throws.
        if (in_length > m_maxReceiveSize)
        {
            throw SaslExceedRecBufSizeException();
        }
        const char* output = nullptr;
        unsigned outputLength = 0;
        if ((nullptr == m_connection) ||
            (SASL_OK != sasl_decode(m_connection, reinterpret_cast<const char*>(in_frame), in_length, &output,
                                    &outputLength)))
        {
            throw SaslException(errorDetail());
        }
        out_length = outputLength;
        return reinterpret_cast<const std::uint8_t*>(output);
    }

    const std::uint8_t* TSasl::encode(const std::uint8_t* in_data, std::uint32_t in_length, std::uint32_t& out_length)
    {
        const char* output = nullptr;
        unsigned outputLength = 0;
        if ((nullptr == m_connection) ||
            (SASL_OK != sasl_encode(m_connection, reinterpret_cast<const char*>(in_data), in_length, &output,
                                    &outputLength)))
        {
            throw SaslException(errorDetail());
        }
        out_length = outputLength;
        return reinterpret_cast<const std::uint8_t*>(output);
    }

    TSaslClient::TSaslClient(
        const std::string& in_mechanismList,
        const std::string& in_service,
        const std::string& in_serverHost,
        const std::map<std::string, std::string>& in_properties,
        const sasl_callback_t* in_callbacks) :
        m_chosenMechanism(in_mechanismList),
        m_mechanismList(in_mechanismList)
    {
        m_maxReceiveSize = DEFAULT_MAX_RECEIVE_SIZE;
        int result = sasl_client_new(in_service.c_str(), in_serverHost.c_str(), nullptr, nullptr, in_callbacks, 0,
                                     &m_connection);
        if (SASL_OK != result)
        {
            // Throwing here does not leak a connection: the base subobject is already constructed,
            // so its destructor runs and disposes m_connection.
            throwServerImpl(result);
        }

        // A minimum of 0 with the highest maximum accepts any layer strength, including no layer
        // at all. What was really agreed is known only after the negotiation, through
        // getSecurityStrength.
        m_securityProperties.min_ssf = 0;
        m_securityProperties.max_ssf = 0xFFFFFFFF;
        m_securityProperties.maxbufsize = 0x7FFFFFFF;
        m_securityProperties.security_flags = 0;
        const auto delegate = in_properties.find("DelegateKrbCreds");
        // Only the exact text "1" turns delegation on; "true" or "01" leave the flag clear.
        if ((in_properties.end() != delegate) && ("1" == delegate->second))
        {
            m_securityProperties.security_flags |= SASL_SEC_PASS_CREDENTIALS;
        }
        m_securityProperties.property_names = nullptr;
        m_securityProperties.property_values = nullptr;
        // Has to precede sasl_client_start, which takes these properties into account when it
        // picks a mechanism.
        result = sasl_setprop(m_connection, SASL_SEC_PROPS, &m_securityProperties);
        if (SASL_OK != result)
        {
            throwServerImpl(result);
        }
    }

    TSaslClient::~TSaslClient() = default;

    void TSaslClient::throwServerImpl(int in_result) const
    {
        // A failed creation may leave no connection to hold a detail text; then the result code is
        // all there is to describe the failure.
        if (nullptr != m_connection)
        {
            throw SaslServerImplException(errorDetail());
        }
        const char* text = sasl_errstring(in_result, nullptr, nullptr);
        throw SaslServerImplException((nullptr == text) ? std::string("SASL failure") : std::string(text));
    }

    const std::uint8_t* TSaslClient::processChallenge(
        const std::uint8_t* in_challenge,
        std::uint32_t in_length,
        std::uint32_t& out_responseLength)
    {
        const char* response = nullptr;
        unsigned responseLength = 0;
        int result = SASL_FAIL;
        if (!m_isStarted)
        {
            const char* mechanism = nullptr;
            result = sasl_client_start(m_connection, m_mechanismList.c_str(), nullptr, &response, &responseLength,
                                       &mechanism);
            // Set whatever the result was, so a call after a failed start steps the connection and
            // does not start it again. The first call ignores in_challenge and in_length.
            m_isStarted = true;
            if (((SASL_OK == result) || (SASL_CONTINUE == result)) && (nullptr != mechanism))
            {
                // Replaces the list the constructor stored, so getChosenMechanism gives a single
                // name only after this first call.
                m_chosenMechanism = mechanism;
                if ("GSSAPI" == m_chosenMechanism)
                {
                    m_maxReceiveSize = GSSAPI_MAX_RECEIVE_SIZE;
                }
            }
        }
        else
        {
            // Completion stays as it was, so an empty final message cannot finish a mechanism that
            // still expects a token.
            if (0 == in_length)
            {
                out_responseLength = 0;
                return nullptr;
            }
            result = sasl_client_step(m_connection, reinterpret_cast<const char*>(in_challenge), in_length, nullptr,
                                      &response, &responseLength);
        }

        // SASL_OK can come with response bytes that still have to be sent, so callers look at the
        // length as well as at the completion flag. SASL_CONTINUE leaves the flag false and
        // expects another challenge.
        if (SASL_OK == result)
        {
            m_isComplete = true;
        }
        else if (SASL_CONTINUE != result)
        {
            // SASL_INTERACT counts here too: the callbacks answer everything.
            throw SaslClientImplException(errorDetail());
        }
        out_responseLength = responseLength;
        return reinterpret_cast<const std::uint8_t*>(response);
    }

    std::string TSaslClient::getChosenMechanism()
    {
        return m_chosenMechanism;
    }

    bool TSaslClient::sendsInitialResponse()
    {
        return true;
    }
}
