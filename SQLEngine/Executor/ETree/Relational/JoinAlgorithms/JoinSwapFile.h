#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "Support/PlatformAbstraction/IFile.h"

namespace Kelvo::SQLEngine
{
    /// Makes the swap file of a join structure; the default is the process's swap-file
    /// factory (0600 files in the swap folder, encrypted when the driver asks for it).
    using JoinFileMaker = std::function<std::unique_ptr<Support::IFile>()>;

    /// The default maker.
    JoinFileMaker DefaultJoinFileMaker();

    /// A new file from the maker, set to throw on errors.
    std::unique_ptr<Support::IFile> MakeJoinFile(const JoinFileMaker& in_maker);

    /// Writes all bytes at the offset; a short write throws.
    void WriteAt(Support::IFile& io_file, std::uint64_t in_offset, const void* in_data, std::uint32_t in_length);

    /// Reads exactly in_length bytes at the offset (throws otherwise).
    void ReadAt(Support::IFile& io_file, std::uint64_t in_offset, void* out_data, std::uint32_t in_length);
}
