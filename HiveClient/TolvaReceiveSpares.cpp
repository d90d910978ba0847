#include "HiveClient/TolvaReceiveSpares.h"

#include <utility>

namespace Kelvo::Tolva
{
    namespace
    {
        thread_local std::vector<std::string>* t_lentSpares = nullptr;

        /// Makes io_bytes in_size bytes long without writing them: the reply overwrites every
        /// one, so zeroing them first would only cost a pass over megabytes. Without the
        /// library's way to do that, a plain resize.
        void SizeWithoutFill(std::string& io_bytes, std::size_t in_size)
        {
#if defined(__cpp_lib_string_resize_and_overwrite)
            io_bytes.resize_and_overwrite(in_size, [](char*, std::size_t in_count) noexcept { return in_count; });
#else
            io_bytes.resize(in_size);
#endif
        }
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
            // its old bytes too); of those the smallest, so that larger ones stay for larger
            // batches.
            std::size_t chosen = spares->size();
            for (std::size_t i = 0; i < spares->size(); ++i)
            {
                const std::size_t capacity = (*spares)[i].capacity();
                if ((capacity >= in_size) && ((chosen == spares->size()) || (capacity < (*spares)[chosen].capacity())))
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
        SizeWithoutFill(io_bytes, in_size);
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
