#pragma once

#include <memory>
#include <string>

#include <thrift/transport/TTransportException.h>

#include "Support/ErrorException.h"

namespace apache::thrift::transport
{
    /// The transport exception of the TLS sockets; it may carry the standardized driver error
    /// to report in place of its own text. A thrown copy takes the detail over from its
    /// source, so exactly one object owns it.
    class TETSSLException : public TTransportException
    {
    public:
        explicit TETSSLException(const std::string& in_message, Kelvo::Support::ErrorException* in_detail = nullptr);

        /// Takes the detail over from the source.
        TETSSLException(const TETSSLException& io_source) noexcept;
        TETSSLException& operator=(const TETSSLException&) = delete;

        ~TETSSLException() noexcept override;

        /// The message, or "TETSSLException" when it is empty.
        const char* what() const noexcept override;

        /// The detail error; null when none.
        const Kelvo::Support::ErrorException* GetDetail() const noexcept
        {
            return m_detail.get();
        }

    private:
        mutable std::unique_ptr<Kelvo::Support::ErrorException> m_detail;
    };
}
