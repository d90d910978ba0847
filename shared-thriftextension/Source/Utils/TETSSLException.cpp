#include "shared-thriftextension/Source/Utils/TETSSLException.h"

namespace apache::thrift::transport
{
    TETSSLException::TETSSLException(const std::string& in_message, Kelvo::Support::ErrorException* in_detail) :
        TTransportException(INTERNAL_ERROR, in_message), m_detail(in_detail)
    {
    }

    TETSSLException::TETSSLException(const TETSSLException& io_source) noexcept :
        TTransportException(io_source), m_detail(std::move(io_source.m_detail))
    {
    }

    TETSSLException::~TETSSLException() noexcept = default;

    const char* TETSSLException::what() const noexcept
    {
        // The base names its type when the message is empty; this exception names itself.
        return message_.empty() ? "TETSSLException" : message_.c_str();
    }
}
