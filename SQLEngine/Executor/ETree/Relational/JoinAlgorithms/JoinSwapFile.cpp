/*
 * Creates the swap files of join structures and reads or writes byte ranges at absolute offsets,
 * turning incomplete transfers into exceptions.
 */
#include "SQLEngine/Executor/ETree/Relational/JoinAlgorithms/JoinSwapFile.h"

#include "DSI/TemporaryTable/FileFactory.h"
#include "SQLEngine/Common/SEInvalidOperationException.h"
#include "SQLEngine/Common/SESqlEngineException.h"

namespace Kelvo::SQLEngine
{
    JoinFileMaker DefaultJoinFileMaker()
    {
        return [] { return DSI::FileFactory::Create(nullptr); };
    }

    std::unique_ptr<Support::IFile> MakeJoinFile(const JoinFileMaker& in_maker)
    {
        // An empty std::function throws when called, so a missing maker is replaced by the default
        // one, which is built and invoked at once.
        std::unique_ptr<Support::IFile> file = in_maker ? in_maker() : DefaultJoinFileMaker()();
        if (!file)
        {
            SETHROW_INVALID_OPR("MakeJoinFile");
        }
        // From here on the file reports I/O errors by throwing, which is why WriteAt and ReadAt do
        // not check the result of Seek.
        file->SetErrorMode(Support::ERRORMODE_THROW);
        return file;
    }

    void WriteAt(Support::IFile& io_file, std::uint64_t in_offset, const void* in_data, std::uint32_t in_length)
    {
        // Both helpers move the file's one position, so each seeks first and relies on nothing
        // left by an earlier call.
        io_file.Seek(static_cast<std::int64_t>(in_offset), Support::DIRECTION_FROM_START);
        if (io_file.Write(Support::ConstByteSpan(in_data, in_length)) != static_cast<std::int64_t>(in_length))
        {
            SETHROW_INVALID_OPR("Write");
        }
    }

    void ReadAt(Support::IFile& io_file, std::uint64_t in_offset, void* out_data, std::uint32_t in_length)
    {
        io_file.Seek(static_cast<std::int64_t>(in_offset), Support::DIRECTION_FROM_START);
        io_file.ReadFully(Support::ByteSpan(out_data, in_length));
    }
}
