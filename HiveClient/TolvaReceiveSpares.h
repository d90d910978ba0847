#pragma once
// Storage of a page being replaced, lent to the reply that replaces it.
//
// A fetch drops the previous page's Arrow batches and reads the next page's, usually of
// about the same sizes. Allocating each batch afresh costs, for batches of megabytes, fresh
// pages from the system faulted in one by one. While a TolvaReceiveSpares is in scope on a
// thread, the protocol reading a large binary on that thread takes one of the spares
// instead: its bytes are overwritten by the reply, no page is faulted. Spares not taken go
// with the scope.
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace Kelvo::Tolva
{
    class TolvaReceiveSpares
    {
    public:
        /// Lends in_spares to the large binaries read on this thread until the scope ends.
        /// Scopes do not nest: an inner one lends nothing.
        explicit TolvaReceiveSpares(std::vector<std::string> in_spares);
        ~TolvaReceiveSpares();

        TolvaReceiveSpares(const TolvaReceiveSpares&) = delete;
        TolvaReceiveSpares& operator=(const TolvaReceiveSpares&) = delete;

        /// Makes io_bytes in_size bytes long for the reply to overwrite whole: in the smallest
        /// lent spare whose storage holds them, else in io_bytes itself. The bytes are not
        /// written (not zeroed): their values are unspecified until the reply's overwrite them.
        static void SizeForOverwrite(std::string& io_bytes, std::uint32_t in_size);

        /// The spares not taken (the scope lends nothing more).
        std::vector<std::string> TakeUnused();

    private:
        std::vector<std::string> m_spares;
        bool m_isLending = false;
    };

    /// Storage of pages whose results are done with, kept by a connection for the first
    /// pages of its next results (a result's own later pages reuse its earlier ones). It
    /// holds at most a bounded number of bytes, so an idle connection keeps little.
    class TolvaPageShelf
    {
    public:
        /// The most bytes (of string capacity) the shelf keeps.
        static constexpr std::size_t MAX_BYTES = 32u * 1024u * 1024u;

        /// Keeps what fits under MAX_BYTES of in_bytes; the rest goes.
        void Put(std::vector<std::string> in_bytes);

        /// Appends everything the shelf holds to io_spares and empties it.
        void TakeAll(std::vector<std::string>& io_spares);

    private:
        std::mutex m_lock;
        std::vector<std::string> m_bytes;
        std::size_t m_size = 0;
    };
}
