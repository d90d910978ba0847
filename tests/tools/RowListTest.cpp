#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "../Support/PlatformAbstraction/FileTestSupport.h"
#include "tools/filemap.h"
#include "tools/rowlist.h"

using namespace Kelvo;
using KelvoTest::TempDir;

namespace
{
    /// A file in a temporary folder, a map over it and a row list over the map.
    class RowListTest : public ::testing::Test
    {
    protected:
        RowListTest()
        {
            const std::string path = (m_dir.Path() / "rows").string();
            m_fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
            ::unlink(path.c_str());
        }

        ~RowListTest() override
        {
            rowlist_destroy(m_list);
            filemap_close(m_map);
            ::close(m_fd);
        }

        void Create(std::size_t in_viewSize)
        {
            m_map = filemap_open_fd(m_fd, 0);
            ASSERT_NE(nullptr, m_map);
            m_list = rowlist_create(m_map, in_viewSize);
            ASSERT_NE(nullptr, m_list);
        }

        /// Appends a row of in_size bytes, each the row's number.
        std::uint8_t* Append(std::size_t in_size, std::uint8_t in_fill)
        {
            std::uint8_t* const room = rowlist_alloc(m_list, in_size);
            if ((nullptr != room) && (0 != in_size))
            {
                std::memset(room, in_fill, in_size);
            }
            return room;
        }

        std::uint64_t FileOffset(const std::uint8_t* in_pointer)
        {
            // The first view starts the file: its header is at offset 0.
            const ValRef first = rowlist_val(m_list, 0);
            return static_cast<std::uint64_t>(in_pointer - first.data) + 8;
        }

        TempDir m_dir;
        int m_fd = -1;
        filemap* m_map = nullptr;
        rowlist* m_list = nullptr;
    };

    TEST_F(RowListTest, RowsLieAtTheirOffsets)
    {
        Create(4096);
        // Rows of 1, 9 and 3 bytes start at 8, 16 and 32; a row of 0 bytes takes no room.
        const std::size_t sizes[] = {1, 9, 3, 0};
        const std::uint64_t offsets[] = {8, 16, 32, 40};
        std::vector<std::uint8_t*> rows;
        for (std::size_t i = 0; i < 4; ++i)
        {
            rows.push_back(Append(sizes[i], static_cast<std::uint8_t>(i + 1)));
            ASSERT_NE(nullptr, rows.back());
        }
        for (std::size_t i = 0; i < 4; ++i)
        {
            EXPECT_EQ(offsets[i], FileOffset(rows[i])) << i;
            const ValRef value = rowlist_val(m_list, static_cast<std::uint32_t>(i));
            EXPECT_EQ(std::intptr_t(sizes[i]), value.leng) << i;
        }
        // The empty row starts at the aligned 40 and ends there: nbytes 40, 4 rows: 40 + 16.
        EXPECT_EQ(40u + 16u, rowlist_last_view_size(m_list));
        ASSERT_FALSE(rowlist_flush(m_list));
        // View 1 starts at align8(56) = 56: its first row at 64.
        std::uint8_t* const next = Append(5, 9);
        ASSERT_TRUE(rowlist_view(m_list, 0) == false);
        EXPECT_EQ(64u, FileOffset(next));
        EXPECT_EQ(4u, rowlist_rows(m_list));
        const ValRef third = rowlist_val(m_list, 2);
        EXPECT_EQ(3, third.leng);
        EXPECT_EQ(3, third.data[0]);
        EXPECT_EQ(5u, rowlist_rowcount(m_list));
        EXPECT_EQ(2u, rowlist_nonempty_count(m_list));
    }

    TEST_F(RowListTest, AFlushedViewEndsWithItsTable)
    {
        Create(4096);
        for (std::size_t size : {1u, 9u, 3u})
        {
            ASSERT_NE(nullptr, Append(size, static_cast<std::uint8_t>(size)));
        }
        // nbytes 35, then 12 bytes of table at align4(35) = 36: 47; view 1 starts at 48.
        EXPECT_EQ(47u, rowlist_last_view_size(m_list));
        ASSERT_FALSE(rowlist_flush(m_list));
        std::uint8_t* const next = Append(2, 8);
        ASSERT_FALSE(rowlist_view(m_list, 0));
        EXPECT_EQ(56u, FileOffset(next));
        const std::uint8_t* const header = rowlist_val(m_list, 0).data - 8;
        std::uint32_t fields[2];
        std::memcpy(fields, header, sizeof(fields));
        EXPECT_EQ(47u, fields[0]);
        EXPECT_EQ(3u, fields[1]);
        const std::uint32_t table[3] = {1, 17, 27};
        EXPECT_EQ(0, std::memcmp(header + 36, table, sizeof(table)));
    }

    TEST_F(RowListTest, ThreeViewsAppendedAndViewedInTurn)
    {
        Create(1 << 16);
        std::uint8_t fill = 0;
        for (int view = 0; view < 3; ++view)
        {
            for (int row = 0; row < 5; ++row)
            {
                ASSERT_NE(nullptr, Append(100 + row, ++fill));
            }
            // Reading an earlier view between appends: the next append maps the last view
            // again instead of failing.
            std::uint64_t last = 0;
            ASSERT_EQ(0, rowlist_move_to_row(m_list, 0, &last));
            ASSERT_NE(nullptr, Append(7, ++fill));
            ASSERT_FALSE(rowlist_flush(m_list));
        }
        EXPECT_EQ(4u, rowlist_count(m_list));
        EXPECT_EQ(3u, rowlist_nonempty_count(m_list));
        EXPECT_EQ(18u, rowlist_rowcount(m_list));
        struct Case
        {
            std::uint64_t row;
            std::int64_t first;
            std::uint64_t last;
        } cases[] = {{0, 0, 5}, {5, 0, 5}, {6, 6, 11}, {17, 12, 17}, {12, 12, 17}, {18, -1, 0}};
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.row);
            std::uint64_t last = 0;
            ASSERT_EQ(c.first, rowlist_move_to_row(m_list, c.row, &last));
            if (c.first < 0)
            {
                continue;
            }
            EXPECT_EQ(c.last, last);
            const ValRef value = rowlist_val(m_list, static_cast<std::uint32_t>(c.row - c.first));
            const std::uint64_t inView = c.row - c.first;
            EXPECT_EQ(inView < 5 ? std::intptr_t(100 + inView) : 7, value.leng);
            EXPECT_EQ(std::uint8_t(c.row + 1), value.data[0]);
        }
        // Appending after viewing an earlier view continues in the last view.
        std::uint64_t last = 0;
        ASSERT_EQ(0, rowlist_move_to_row(m_list, 1, &last));
        ASSERT_NE(nullptr, Append(3, 99));
        EXPECT_EQ(19u, rowlist_rowcount(m_list));
        EXPECT_EQ(4u, rowlist_nonempty_count(m_list));
    }

    TEST_F(RowListTest, AViewGrowsInWholeMebibytes)
    {
        Create(1000);
        ASSERT_NE(nullptr, Append(900, 1));
        // 8 + 900 fits 1000; a second row of 900 does not: the view is mapped again at 1 MiB.
        std::uint8_t* const second = Append(900, 2);
        ASSERT_NE(nullptr, second);
        EXPECT_GE(filemap_size(m_map), 1u << 20);
        EXPECT_EQ(1, rowlist_val(m_list, 0).data[0]);
        EXPECT_EQ(2, rowlist_val(m_list, 1).data[899]);
        // The largest row is taken, a larger one refused with the list unchanged.
        EXPECT_NE(nullptr, Append(ROWLIST_MAX_ROW_BYTES, 3));
        EXPECT_EQ(nullptr, Append(ROWLIST_MAX_ROW_BYTES + 1, 4));
        EXPECT_EQ(EOVERFLOW, errno);
        EXPECT_EQ(3u, rowlist_rowcount(m_list));
        EXPECT_EQ(nullptr, rowlist_create(m_map, 0));
        EXPECT_EQ(EINVAL, errno);
    }

    TEST_F(RowListTest, TheMapGrowsTheFileInWholeGranules)
    {
        m_map = filemap_open_fd(m_fd, 0x10000);
        ASSERT_NE(nullptr, m_map);
        EXPECT_EQ(0x10000u, filemap_size(m_map));
        std::uint8_t* const bytes = filemap_view(m_map, 65530, 10);
        ASSERT_NE(nullptr, bytes);
        EXPECT_EQ(0x20000u, filemap_size(m_map));
        struct stat info;
        ASSERT_EQ(0, ::fstat(m_fd, &info));
        EXPECT_EQ(0x20000, info.st_size);
        // The blocks are allocated, not a hole.
        EXPECT_GE(std::uint64_t(info.st_blocks) * 512, 0x20000u);
        std::memset(bytes, 7, 10);
        const std::uint64_t generation = filemap_generation(m_map);
        EXPECT_EQ(bytes + 2, filemap_view(m_map, 65532, 4));
        EXPECT_EQ(generation, filemap_generation(m_map));
        EXPECT_EQ(nullptr, filemap_view(m_map, 0, 0));
        EXPECT_EQ(nullptr, filemap_open_fd(-1, 0));
        EXPECT_EQ(EBADF, errno);
    }

    TEST_F(RowListTest, AFullDiskIsAnErrorNotASignal)
    {
        // In a child whose file-size limit is 1 MiB: growing the file fails with EFBIG, and
        // no store ever reaches an unallocated page of the mapping.
        const pid_t child = ::fork();
        ASSERT_NE(-1, child);
        if (0 == child)
        {
            ::signal(SIGXFSZ, SIG_IGN);
            const rlimit limit{1 << 20, 1 << 20};
            if (0 != ::setrlimit(RLIMIT_FSIZE, &limit))
            {
                ::_exit(10);
            }
            filemap* const map = filemap_open_fd(m_fd, 0);
            rowlist* const list = (nullptr != map) ? rowlist_create(map, 1 << 16) : nullptr;
            if (nullptr == list)
            {
                ::_exit(11);
            }
            for (int row = 0; row < 100000; ++row)
            {
                std::uint8_t* const room = rowlist_alloc(list, 1000);
                if (nullptr == room)
                {
                    ::_exit((EFBIG == errno) && (row > 500) ? 0 : 12);
                }
                std::memset(room, 1, 1000);
            }
            ::_exit(13);
        }
        int status = 0;
        ASSERT_EQ(child, ::waitpid(child, &status, 0));
        ASSERT_TRUE(WIFEXITED(status)) << "signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
        EXPECT_EQ(0, WEXITSTATUS(status));
    }
}
