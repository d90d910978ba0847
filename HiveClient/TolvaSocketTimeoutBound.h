#pragma once
// A socket's read and write time-outs bounded, for one call, by the time a statement's query
// time-out leaves.
#include <cstdint>

namespace apache::thrift::transport
{
    class TSocket;
}

namespace Kelvo::Tolva
{
    /// For one call bounded by a statement's time-out: the socket waits for the server no
    /// longer than the time-out leaves (at least a millisecond), and no longer than its own
    /// time-out (0: none); with the object's end it gets its own time-out back. A null socket
    /// is left alone.
    class TolvaSocketTimeoutBound
    {
    public:
        TolvaSocketTimeoutBound(apache::thrift::transport::TSocket* in_socket, int in_socketTimeoutMs, std::uint64_t in_leftMs);

        ~TolvaSocketTimeoutBound();

        TolvaSocketTimeoutBound(const TolvaSocketTimeoutBound&) = delete;
        TolvaSocketTimeoutBound& operator=(const TolvaSocketTimeoutBound&) = delete;

    private:
        apache::thrift::transport::TSocket* m_socket;
        int m_socketTimeoutMs;
    };
}
