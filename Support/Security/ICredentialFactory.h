#pragma once

#include <memory>

#include "Support/Security/TokenBuffer.h"

namespace Kelvo::Support
{
    class ICredentials;

    /// Hands out credentials: the local user's, and those of clients whose tokens it
    /// accepts.
    class ICredentialFactory
    {
    public:
        virtual ~ICredentialFactory() = default;

        /// The credentials of the user the process runs as; nothing is acquired yet.
        virtual std::unique_ptr<ICredentials> GetLocalCredentials() = 0;

        /// One service step of a handshake with a client: accepts in_inputToken, puts the
        /// token to send back (possibly empty) into out_outputToken, and returns the
        /// client's credentials once the context is established, null while more steps are
        /// needed. A step can both return credentials and leave a token to send.
        virtual std::unique_ptr<ICredentials> GetAuthenticatedCredentials(TokenBuffer in_inputToken,
                                                                          TokenBuffer& out_outputToken) = 0;
    };
}
