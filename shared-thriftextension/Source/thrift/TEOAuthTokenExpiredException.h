#pragma once
// The server said the bearer token expired. The HTTP transport raises it after refreshing
// what it could; the retry decorator above repeats the call once when it is retriable.
#include <vector>

#include "Support/ErrorException.h"

namespace Kelvo::ThriftExtension
{
    class TEOAuthTokenExpiredException : public Support::ErrorException
    {
    public:
        /// Key "TEAuthTokenExpired" of the Thrift-extension messages; not retriable yet.
        /// A set SQLSTATE replaces the one of the state.
        TEOAuthTokenExpiredException(Support::DiagState in_diagState,
                                     const Support::SQLState& in_sqlState,
                                     const std::vector<Support::LocalizableString>& in_parameters);

        bool IsRetriable() const
        {
            return m_isRetriable;
        }

        void SetRetriable(bool in_retriable)
        {
            m_isRetriable = in_retriable;
        }

    private:
        bool m_isRetriable = false;
    };
}
