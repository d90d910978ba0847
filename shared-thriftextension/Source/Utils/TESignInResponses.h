#pragma once

#include "Support/kelvo_wstring.h"

namespace Kelvo::ThriftExtension
{
    // The fixed replies of the local sign-in listener, complete HTTP/1.1 replies sent to the
    // browser as they stand. Built once, never destroyed, read by listener threads without a
    // lock.

    // The pieces of the SAML reply page, shared with the pages built at reply time.
    inline constexpr const char* SAML_RESPONSE_HEADER_PIECE =
        "HTTP/1.1 200 OK\r\nConnection: close\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: ";
    inline constexpr const char* HTTP_RESPONSE_SEPARATOR = "\r\n\r\n";
    inline constexpr const char* SAML_RESPONSE_BODY_START =
        "<!DOCTYPE html><html><head><meta charset=\"UTF-8\"/><title>SAML Response Received</title></head><body>"
        "Authentication failed.";
    inline constexpr const char* SAML_RESPONSE_DEFAULT_DETAIL = " Please check server logs for details.";
    inline constexpr const char* SAML_RESPONSE_CLOSING = " You may close this window.</body></html>";
    inline constexpr const char* EMPTY_OK_RESPONSE_HEADER_PIECE =
        "HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: ";

    /// The page of a failed SAML sign-in without an error text of its own (status 200).
    const Support::kelvo_string& SamlFailureHttpResponse();

    /// A 200 reply with an empty body: the last reply of the Oracle Cloud sign-in.
    const Support::kelvo_string& EmptyOkHttpResponse();
}
