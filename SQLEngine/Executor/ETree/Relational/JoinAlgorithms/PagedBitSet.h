#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "SQLEngine/Executor/ETree/Relational/JoinAlgorithms/JoinSwapFile.h"

namespace Kelvo::SQLEngine
{
    /// A bit set of any size that keeps one page in memory and the rest in a swap file
    /// (made on first need). A page is written only when it changed; the file never has
    /// gaps, so every page below the highest written one can be read back.
    class PagedBitSet
    {
    public:
        /// The largest page in bytes; larger sizes are cut to it.
        static constexpr std::uint64_t MAX_PAGE_SIZE = (std::uint64_t(1) << 29) - 1;

        explicit PagedBitSet(std::uint64_t in_pageSize, JoinFileMaker in_fileMaker = DefaultJoinFileMaker());

        ~PagedBitSet();

        /// False for a bit above every page written, without touching the file.
        bool TestBit(std::uint64_t in_bit);

        void SetBit(std::uint64_t in_bit);

        /// Every bit clear again (the file's pages are no longer read).
        void Clear();

        /// Drops the file and the pages in it; the page in memory stays.
        void DropFile();

        std::uint32_t GetPageSize() const
        {
            return m_pageSize;
        }

    private:
        std::uint64_t PageOf(std::uint64_t in_bit) const
        {
            return (in_bit / 8) / m_pageSize;
        }

        void LoadPage(std::uint64_t in_page);

        void WritePage(std::uint64_t in_page, const std::uint8_t* in_bytes);

        std::uint32_t m_pageSize;
        std::vector<std::uint8_t> m_page;
        std::uint64_t m_currentPage = 0;
        std::int64_t m_highestWritten = -1;
        bool m_isDirty = true;
        JoinFileMaker m_fileMaker;
        std::unique_ptr<Support::IFile> m_file;
    };
}
