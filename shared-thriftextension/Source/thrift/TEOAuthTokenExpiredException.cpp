/*
 * Builds the exception for an expired bearer token: a file-local helper makes the base
 * ErrorException in one of two ways, and the constructor initialises its base from that result,
 * leaving the retriable flag at false.
 */
#include "shared-thriftextension/Source/thrift/TEOAuthTokenExpiredException.h"

#include "shared-thriftextension/Source/thrift/TEError.h"

namespace Kelvo::ThriftExtension
{
    namespace
    {
        Support::ErrorException MakeTokenExpiredError(Support::DiagState in_diagState,
                                                      const Support::SQLState& in_sqlState,
                                                      const std::vector<Support::LocalizableString>& in_parameters)
        {
            // Built first in either case: it turns the message key and parameters into the
            // diagnostic that the SQLSTATE form below reuses, so both forms carry the same text.
            Support::ErrorException plain(in_diagState, TE_ERROR, kelvo_wstring(u"TEAuthTokenExpired"), in_parameters);
            if (!in_sqlState.IsSet())
            {
                return plain;
            }
            return Support::ErrorException(in_diagState, in_sqlState, plain.GetLocalizableDiagnostic());
        }
    }

    TEOAuthTokenExpiredException::TEOAuthTokenExpiredException(Support::DiagState in_diagState,
                                                               const Support::SQLState& in_sqlState,
                                                               const std::vector<Support::LocalizableString>& in_parameters) :
        Support::ErrorException(MakeTokenExpiredError(in_diagState, in_sqlState, in_parameters))
    {
    }
}
