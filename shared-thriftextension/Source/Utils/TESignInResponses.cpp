/*
 * Assembles two complete HTTP replies as text on first use and returns the same string on every
 * later call.
 */
#include "shared-thriftextension/Source/Utils/TESignInResponses.h"

#include <cstring>

#include "Support/TypedDataWrapper/NumberConverter.h"

namespace Kelvo::ThriftExtension
{
    const Support::kelvo_string& SamlFailureHttpResponse()
    {
        // If several threads make the first call together, one runs the lambda and the others wait
        // for its result.
        static const Support::kelvo_string* const s_response = [] {
            // Content-Length counts the bytes after the blank line, so a piece added to the body
            // below must be counted here too; too small a number would cut the page short.
            const std::size_t bodyLength = std::strlen(SAML_RESPONSE_BODY_START) +
                                           std::strlen(SAML_RESPONSE_DEFAULT_DETAIL) +
                                           std::strlen(SAML_RESPONSE_CLOSING);
            return new Support::kelvo_string(
                Support::kelvo_string(SAML_RESPONSE_HEADER_PIECE) +
                Support::NumberConverter::ConvertInt64ToString(static_cast<std::int64_t>(bodyLength)) +
                HTTP_RESPONSE_SEPARATOR + SAML_RESPONSE_BODY_START + SAML_RESPONSE_DEFAULT_DETAIL +
                SAML_RESPONSE_CLOSING);
        }();
        return *s_response;
    }

    const Support::kelvo_string& EmptyOkHttpResponse()
    {
        // The 0 lets the client finish at the blank line; this header has no "Connection: close".
        static const Support::kelvo_string* const s_response = new Support::kelvo_string(
            Support::kelvo_string(EMPTY_OK_RESPONSE_HEADER_PIECE) + Support::NumberConverter::ConvertInt64ToString(0) +
            HTTP_RESPONSE_SEPARATOR);
        return *s_response;
    }
}
