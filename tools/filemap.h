#pragma once

#include <cstdint>

namespace Kelvo
{
    /// A memory-mapped window over a file that grows on demand: any byte range of the file
    /// can be asked for, and the file is extended (its blocks allocated, never left sparse)
    /// and the window moved as needed. Pointers into the window stay valid until the next
    /// call that moves it; the generation counts those moves.
    ///
    /// One thread owns a file map.
    struct filemap;

    /// Over an open descriptor (not owned), the window [0, in_initialSize) mapped at once
    /// (none for 0). Null with errno set on failure (EBADF for a bad descriptor, the
    /// allocation's error when the file cannot grow).
    filemap* filemap_open_fd(int in_fd, std::uint64_t in_initialSize);

    /// Pointer to the bytes [in_offset, in_offset + in_size), growing the file in 64 KiB
    /// steps and moving the window as needed; null (errno set) for a size of 0, a window of
    /// 4 GiB or more, or a file that cannot grow (a full disk: ENOSPC or EFBIG).
    std::uint8_t* filemap_view(filemap* io_map, std::uint64_t in_offset, std::uint64_t in_size);

    /// Counts the moves of the window; a pointer taken in one generation is not valid in
    /// another.
    std::uint64_t filemap_generation(const filemap* in_map);

    /// The file's size as the map has grown it.
    std::uint64_t filemap_size(const filemap* in_map);

    /// Unmaps the window and frees the handle (null allowed); the descriptor stays open.
    void filemap_close(filemap* io_map);
}
