#include "HiveClient/TolvaReceiveSpares.h"

#include <utility>

namespace Kelvo::Tolva
{
    namespace
    {
        thread_local std::vector<std::string>* t_lentSpares = nullptr;
    }

    TolvaReceiveSpares::TolvaReceiveSpares(std::vector<std::string> in_spares) : m_spares(std::move(in_spares))
    {
        if (nullptr == t_lentSpares)
        {
            t_lentSpares = &m_spares;
            m_isLending = true;
        }
    }

    TolvaReceiveSpares::~TolvaReceiveSpares()
    {
        if (m_isLending)
        {
            t_lentSpares = nullptr;
        }
    }

    std::vector<std::string> TolvaReceiveSpares::TakeUnused()
    {
        std::vector<std::string> unused;
        unused.swap(m_spares);
        return unused;
    }

    void TolvaReceiveSpares::SizeForOverwrite(std::string& io_bytes, std::uint32_t in_size)
    {
        std::vector<std::string>* const spares = t_lentSpares;
        if ((nullptr != spares) && !spares->empty() && (io_bytes.capacity() < in_size))
        {
            // A spare's own length counts, not its capacity: resizing within the length
            // writes no byte, growing past it zeroes the growth.
            std::size_t chosen = 0;
            for (std::size_t i = 1; i < spares->size(); ++i)
            {
                const std::size_t best = (*spares)[chosen].size();
                const std::size_t size = (*spares)[i].size();
                const bool isFitting = size >= in_size;
                const bool isBestFitting = best >= in_size;
                if ((isFitting && (!isBestFitting || (size < best))) || (!isFitting && !isBestFitting && (size > best)))
                {
                    chosen = i;
                }
            }
            io_bytes.swap((*spares)[chosen]);
            if (chosen + 1 != spares->size())
            {
                (*spares)[chosen] = std::move(spares->back());
            }
            spares->pop_back();
        }
        io_bytes.resize(in_size);
    }

    void TolvaPageShelf::Put(std::vector<std::string> in_bytes)
    {
        const std::lock_guard<std::mutex> lock(m_lock);
        for (std::string& bytes : in_bytes)
        {
            const std::size_t size = bytes.capacity();
            if (size <= MAX_BYTES - m_size)
            {
                m_size += size;
                m_bytes.push_back(std::move(bytes));
            }
        }
    }

    void TolvaPageShelf::TakeAll(std::vector<std::string>& io_spares)
    {
        std::vector<std::string> taken;
        {
            const std::lock_guard<std::mutex> lock(m_lock);
            taken.swap(m_bytes);
            m_size = 0;
        }
        for (std::string& bytes : taken)
        {
            io_spares.push_back(std::move(bytes));
        }
    }
}
