#pragma once

#include "Support/Security/TokenBuffer.h"

namespace Kelvo::Support
{
    /// The client side of one security handshake with a service: GetToken gives the first
    /// token to send, UpdateToken takes each reply of the service and gives the next token,
    /// until it gives an empty one: then the context is established.
    class ISecurityContext
    {
    public:
        virtual ~ISecurityContext() = default;

        /// The first token of the handshake.
        virtual TokenBuffer GetToken() = 0;

        /// One step: consumes the service's token and returns the next one to send; empty
        /// when the context is established.
        virtual TokenBuffer UpdateToken(TokenBuffer in_inputToken) = 0;

        /// The request flags; set them before the first token is requested.
        virtual void SetRequestMutualAuthentication(bool in_request) = 0;
        virtual bool GetRequestMutualAuthentication() = 0;
        virtual void SetRequestDelegation(bool in_request) = 0;
        virtual bool GetRequestDelegation() = 0;
    };
}
