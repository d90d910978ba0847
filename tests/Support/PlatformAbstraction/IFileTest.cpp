#include "Support/PlatformAbstraction/IFile.h"

#include <cstring>
#include <stdexcept>
#include <string>

#include "FileTestSupport.h"

using namespace Kelvo::Support;
using KelvoTest::CatchErrorException;
using KelvoTest::CaughtError;
using KelvoTest::ThrownKey;

namespace
{
    // An in-memory file that counts the calls the interface's own operations make.
    class FakeFile : public IFile
    {
    public:
        std::string m_content;
        std::int64_t m_position = 0;
        ErrorMode m_errorMode = ERRORMODE_RETURN;
        int m_positionCalls = 0;
        int m_readCalls = 0;
        std::uint32_t m_lastReadSize = 0;
        std::uint32_t m_lastWriteSize = 0;
        kelvo_wstring m_name = kelvo_wstring(u"fake.bin");

        using IFile::Read;
        using IFile::Write;

        bool IsOpen() const override { return true; }
        void Flush() override {}
        ErrorMode GetErrorMode() const override { return m_errorMode; }
        const kelvo_wstring& GetName() const override { return m_name; }

        std::int64_t GetPosition() override
        {
            ++m_positionCalls;
            return m_position;
        }

        std::int64_t Read(ByteSpan in_readBuffer) override
        {
            ++m_readCalls;
            m_lastReadSize = in_readBuffer.size();
            const std::size_t left = m_content.size() - static_cast<std::size_t>(m_position);
            const std::size_t count = std::min<std::size_t>(left, in_readBuffer.size());
            if (count > 0)
            {
                std::memcpy(in_readBuffer.data(), m_content.data() + m_position, count);
            }
            m_position += static_cast<std::int64_t>(count);
            return static_cast<std::int64_t>(count);
        }

        bool ReOpen(OpenMode) override { return false; }
        std::int64_t Seek(std::int64_t, SeekDirection) override { return -1; }
        void SetErrorMode(ErrorMode in_mode) override { m_errorMode = in_mode; }

        std::int64_t Write(ConstByteSpan in_writeBuffer) override
        {
            m_lastWriteSize = in_writeBuffer.size();
            return 0;
        }

        std::int64_t Extend(std::int64_t) override { return -1; }
        void Clear() override {}
        void Close() override {}
    };
}

TEST(IFileTest, ReadFullyOfNothingTouchesNothing)
{
    FakeFile file;
    file.ReadFully(nullptr, 0);
    file.ReadFully(ByteSpan(nullptr, 0));
    EXPECT_EQ(0, file.m_positionCalls);
    EXPECT_EQ(0, file.m_readCalls);
}

TEST(IFileTest, ReadFullyReadsAllOrThrowsReadFullyEOFAndRestoresTheErrorMode)
{
    FakeFile file;
    file.m_content = "0123456789ab";
    file.m_position = 2;
    char buffer[10];
    file.ReadFully(buffer, 6);
    EXPECT_EQ("234567", std::string(buffer, 6));

    for (const ErrorMode mode : {ERRORMODE_RETURN, ERRORMODE_THROW})
    {
        file.m_position = 8;
        file.m_errorMode = mode;
        const CaughtError error = CatchErrorException([&] { file.ReadFully(ByteSpan(buffer, 10)); });
        EXPECT_EQ("ReadFullyEOF", error.m_key);
        EXPECT_EQ((std::vector<std::string>{"10", "fake.bin", "8", "4"}), error.m_parameters);
        EXPECT_EQ(mode, file.GetErrorMode());
    }
    EXPECT_THROW(file.ReadFully(buffer, -1), std::runtime_error);
}

TEST(IFileTest, SixtyFourBitSizesAreNarrowedBeforeTheFileIsTouched)
{
    FakeFile file;
    char byte = 0;
    EXPECT_EQ("NumberCastError", ThrownKey([&] { file.Read(&byte, 4294967296LL); }));
    EXPECT_EQ("NumberCastError", ThrownKey([&] { file.Write(&byte, -1); }));
    EXPECT_EQ("NumberCastError", ThrownKey([&] { file.ReadFully(&byte, 4294967296LL); }));
    EXPECT_EQ(0, file.m_readCalls);
    EXPECT_EQ(0, file.m_positionCalls);

    // The largest size reaches the file (which reads nothing here: it is empty).
    EXPECT_EQ(0, file.Read(&byte, 4294967295LL));
    EXPECT_EQ(4294967295u, file.m_lastReadSize);
    file.WriteBuffer(&byte, 7);
    EXPECT_EQ(7u, file.m_lastWriteSize);
}

TEST(IFileTest, ExceptionEnablersNest)
{
    FakeFile file;
    {
        const IFile::ExceptionEnabler outer(file);
        EXPECT_EQ(ERRORMODE_THROW, file.GetErrorMode());
        {
            const IFile::ExceptionEnabler inner(file);
        }
        EXPECT_EQ(ERRORMODE_THROW, file.GetErrorMode());
    }
    EXPECT_EQ(ERRORMODE_RETURN, file.GetErrorMode());

    file.m_errorMode = ERRORMODE_THROW;
    {
        const IFile::ExceptionEnabler guard(file);
    }
    EXPECT_EQ(ERRORMODE_THROW, file.GetErrorMode());

    file.m_errorMode = static_cast<ErrorMode>(5);
    EXPECT_THROW(IFile::ExceptionEnabler bad(file), std::runtime_error);
}

TEST(IFileTest, OpenModesHaveTheirNames)
{
    EXPECT_STREQ("OPENMODE_READONLY", ToString(OPENMODE_READONLY));
    EXPECT_STREQ("OPENMODE_SWAP", ToString(OPENMODE_SWAP));
    EXPECT_THROW(ToString(static_cast<OpenMode>(0)), std::runtime_error);
}
