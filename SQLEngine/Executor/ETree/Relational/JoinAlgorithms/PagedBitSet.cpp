/*
 * Keeps a bit set as fixed-size pages, of which one is in memory and the others are in a file or
 * known to be zero. TestBit and SetBit find the page of a bit and have LoadPage swap it in, which
 * first saves the page it replaces if that is dirty. m_highestWritten separates pages that can be
 * read back from pages that still count as all zero.
 */
#include "SQLEngine/Executor/ETree/Relational/JoinAlgorithms/PagedBitSet.h"

#include <algorithm>

namespace Kelvo::SQLEngine
{
    PagedBitSet::PagedBitSet(std::uint64_t in_pageSize, JoinFileMaker in_fileMaker) :
        m_pageSize(static_cast<std::uint32_t>(std::max<std::uint64_t>(1, std::min(in_pageSize, MAX_PAGE_SIZE)))),
        m_page(m_pageSize, 0),
        m_fileMaker(std::move(in_fileMaker))
    {
    }

    PagedBitSet::~PagedBitSet() = default;

    bool PagedBitSet::TestBit(std::uint64_t in_bit)
    {
        const std::uint64_t page = PageOf(in_bit);
        if ((page != m_currentPage) && (static_cast<std::int64_t>(page) > m_highestWritten))
        {
            return false;
        }
        LoadPage(page);
        // With pages of 4 bytes, bit 70 lies in byte 8 overall, so in page 2, which starts at bit
        // 64; that leaves byte 0 of the page and mask 1 << 6.
        const std::uint64_t byte = (in_bit - page * m_pageSize * 8) / 8;
        return 0 != (m_page[byte] & (1u << (in_bit % 8)));
    }

    void PagedBitSet::SetBit(std::uint64_t in_bit)
    {
        const std::uint64_t page = PageOf(in_bit);
        LoadPage(page);
        const std::uint64_t byte = (in_bit - page * m_pageSize * 8) / 8;
        m_page[byte] = static_cast<std::uint8_t>(m_page[byte] | (1u << (in_bit % 8)));
        m_isDirty = true;
    }

    void PagedBitSet::Clear()
    {
        std::fill(m_page.begin(), m_page.end(), std::uint8_t(0));
        m_isDirty = true;
        m_currentPage = 0;
        // The file itself stays, but its old pages now count as absent: they are zero-filled or
        // overwritten before they could be read.
        m_highestWritten = -1;
    }

    void PagedBitSet::DropFile()
    {
        // The pages went with the file; only the page in memory is left.
        m_file.reset();
        m_highestWritten = -1;
        // The file held the only other copy of this page, so it must be written again when it is
        // replaced.
        m_isDirty = true;
    }

    void PagedBitSet::WritePage(std::uint64_t in_page, const std::uint8_t* in_bytes)
    {
        if (!m_file)
        {
            m_file = MakeJoinFile(m_fileMaker);
        }
        WriteAt(*m_file, in_page * m_pageSize, in_bytes, m_pageSize);
    }

    void PagedBitSet::LoadPage(std::uint64_t in_page)
    {
        if (in_page == m_currentPage)
        {
            return;
        }
        if (m_isDirty)
        {
            WritePage(m_currentPage, m_page.data());
            m_highestWritten = std::max(m_highestWritten, static_cast<std::int64_t>(m_currentPage));
        }
        m_currentPage = in_page;
        if (static_cast<std::int64_t>(in_page) > m_highestWritten)
        {
            std::fill(m_page.begin(), m_page.end(), std::uint8_t(0));
            // A new page is dirty although nothing is set in it yet, so that it reaches the file
            // when it is left. Going from a fresh page 0 to page 3 writes page 0, then zero pages
            // 1 and 2, and leaves page 3 in memory.
            m_isDirty = true;
            // Zero pages fill the gap so that every page up to the highest can be read.
            for (std::uint64_t gap = static_cast<std::uint64_t>(m_highestWritten + 1); gap < in_page; ++gap)
            {
                WritePage(gap, m_page.data());
                m_highestWritten = static_cast<std::int64_t>(gap);
            }
            return;
        }
        ReadAt(*m_file, in_page * m_pageSize, m_page.data(), m_pageSize);
        m_isDirty = false;
    }
}
