/*
 * Checks the tokens of the Kerberos token factory against a test KDC by accepting them as the
 * service would. The client's credentials are acquired once and shared by the factories, one
 * without and one with delegation. Each token goes through AcceptAsService, whose result shows
 * both the flag the token carried and whether a delegated credential really arrived.
 */
#include <gtest/gtest.h>

#include <memory>

#include <gssapi/gssapi.h>

#include "Support/Security/ICredentials.h"
#include "shared-thriftextension/KerberosTestSupport.h"
#include "shared-thriftextension/Source/Core/Security/TECredentialFactory.h"
#include "shared-thriftextension/Source/Core/Security/TEGSSAPIWrapper.h"
#include "shared-thriftextension/Source/thrift/TEKerberosTokenFactory.h"

namespace
{
    using Kelvo::Support::TokenBuffer;
    using Kelvo::ThriftExtension::TECredentialFactory;
    using Kelvo::ThriftExtension::TEGSSAPIWrapper;
    using Kelvo::ThriftExtension::TEKerberosTokenFactory;
    using KelvoTest::TestKdc;

    /// What the service learns from accepting one token with its keytab.
    struct TokenFactoryAcceptance
    {
        OM_uint32 m_major = 0;
        OM_uint32 m_flags = 0;
        bool m_hasDelegatedCredentials = false;
    };

    // Runs a single accept step in a fresh context, so tokens don't influence each other. The
    // outcome is returned, not asserted, and whatever GSSAPI handed out is released here before
    // returning.
    TokenFactoryAcceptance AcceptAsService(TEGSSAPIWrapper& io_wrapper, const TokenBuffer& in_token)
    {
        TokenFactoryAcceptance result;
        OM_uint32 minor = 0;
        gss_ctx_id_t context = GSS_C_NO_CONTEXT;
        gss_cred_id_t delegated = GSS_C_NO_CREDENTIAL;
        // The GSSAPI buffer has a non-const pointer even for input, hence the cast. It borrows the
        // token's bytes, so in_token must live through the accept call.
        gss_buffer_desc input{in_token.GetLength(), const_cast<std::uint8_t*>(in_token.GetBytes())};
        gss_buffer_desc output{0, nullptr};
        // GSS_C_NO_CREDENTIAL as acceptor selects the default credentials, which for a service
        // come from its keytab. The reply token in output is not sent anywhere, only released.
        result.m_major = io_wrapper.m_acceptSecContext(&minor, &context, GSS_C_NO_CREDENTIAL, &input,
                                                       GSS_C_NO_CHANNEL_BINDINGS, nullptr, nullptr, &output,
                                                       &result.m_flags, nullptr, &delegated);
        // Must be read before the release below, which resets the handle to GSS_C_NO_CREDENTIAL.
        result.m_hasDelegatedCredentials = (GSS_C_NO_CREDENTIAL != delegated);
        io_wrapper.m_releaseBuffer(&minor, &output);
        if (GSS_C_NO_CREDENTIAL != delegated)
        {
            io_wrapper.m_releaseCred(&minor, &delegated);
        }
        if (GSS_C_NO_CONTEXT != context)
        {
            io_wrapper.m_deleteSecContext(&minor, &context, GSS_C_NO_BUFFER);
        }
        return result;
    }

    TEST(TEKerberosTokenFactoryKerberosTest, EveryTokenIsAcceptedAndCarriesTheDelegationAskedFor)
    {
        TestKdc::Shared();
        auto wrapper = std::make_shared<TEGSSAPIWrapper>();
        wrapper->CheckDelayLoad();
        TECredentialFactory client(nullptr, wrapper);
        // Declared outside the loop because the factories get only a raw pointer to it.
        auto credentials = client.GetLocalCredentials();

        for (const bool delegation : {false, true})
        {
            SCOPED_TRACE(delegation);
            // A host in mixed case: the principal takes it in lower case.
            TEKerberosTokenFactory factory("LocalHost", "_HOST", "TEST.LOCAL", "HTTP", credentials.get(), nullptr,
                                           delegation);
            // Two tokens: each comes from a new context and must carry the wish again.
            for (int token = 0; token < 2; ++token)
            {
                const TokenFactoryAcceptance accepted = AcceptAsService(*wrapper, factory.GetToken());
                EXPECT_EQ(static_cast<OM_uint32>(GSS_S_COMPLETE), accepted.m_major);
                // The flags are a bit mask, so the test against 0 turns the delegation bit into a
                // bool that compares with the wish.
                EXPECT_EQ(delegation, 0 != (accepted.m_flags & GSS_C_DELEG_FLAG));
                EXPECT_EQ(delegation, accepted.m_hasDelegatedCredentials);
            }
            EXPECT_EQ("HTTP/localhost@TEST.LOCAL", factory.GetPrincipal());
        }
    }
}
