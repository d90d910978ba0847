#pragma once

#include "Support/Security/TokenBuffer.h"

namespace Kelvo::DriverSupport
{
    /// A source of Kerberos tokens towards one service (the server or the proxy); the
    /// transports ask it for the token of each Negotiate header.
    class IDSKerberosTokenFactory
    {
    public:
        virtual ~IDSKerberosTokenFactory() = default;

        /// The next token; the caller owns its bytes.
        virtual Support::TokenBuffer GetToken() = 0;
    };
}
