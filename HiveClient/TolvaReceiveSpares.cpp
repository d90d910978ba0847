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
        if ((nullptr != spares) && (io_bytes.capacity() < in_size))
        {
            // Only a spare that holds the bytes without reallocating (growing one would copy
            // its old bytes too); of those the one that needs the least zeroing (resizing
            // within a spare's length writes nothing), then the smallest.
            std::size_t chosen = spares->size();
            for (std::size_t i = 0; i < spares->size(); ++i)
            {
                const std::string& spare = (*spares)[i];
                if (spare.capacity() < in_size)
                {
                    continue;
                }
                if (chosen == spares->size())
                {
                    chosen = i;
                    continue;
                }
                const std::string& best = (*spares)[chosen];
                const std::size_t zeroing = (spare.size() >= in_size) ? 0 : in_size - spare.size();
                const std::size_t bestZeroing = (best.size() >= in_size) ? 0 : in_size - best.size();
                if ((zeroing < bestZeroing) || ((zeroing == bestZeroing) && (spare.capacity() < best.capacity())))
                {
                    chosen = i;
                }
            }
            if (chosen != spares->size())
            {
                io_bytes.swap((*spares)[chosen]);
                if (chosen + 1 != spares->size())
                {
                    (*spares)[chosen] = std::move(spares->back());
                }
                spares->pop_back();
            }
            else
            {
                // Storage of its own, to be lent to the next page in turn: with room for a
                // batch a little larger than this one, as the next page's mostly are.
                io_bytes.reserve(static_cast<std::size_t>(in_size) + in_size / 16);
            }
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
