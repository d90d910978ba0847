#include "Support/PlatformAbstraction/EncryptedRandomAccessFile.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "DSI/MemoryFile.h"
#include "DSI/MemoryManager.h"
#include "FileTestSupport.h"
#include "Support/PlatformAbstraction/BCryptAes256BlockEncryption.h"
#include "Support/PlatformAbstraction/BinaryFile.h"
#include "Support/PlatformAbstraction/EncryptedBlockIOSingleCache.h"
#include "Support/PlatformAbstraction/SwapFile.h"

using namespace Kelvo::Support;
using KelvoTest::ReadAll;
using KelvoTest::TempDir;
using KelvoTest::ThrownKey;
using KelvoTest::WriteAll;

namespace
{
    using Bytes = std::vector<std::uint8_t>;
    using Key = std::array<std::uint8_t, 32>;

    Bytes FromHex(const std::string& in_hex)
    {
        Bytes bytes;
        for (std::size_t i = 0; i + 1 < in_hex.size(); i += 2)
        {
            bytes.push_back(static_cast<std::uint8_t>(std::stoi(in_hex.substr(i, 2), nullptr, 16)));
        }
        return bytes;
    }

    std::string ToHex(const Bytes& in_bytes)
    {
        static const char* digits = "0123456789abcdef";
        std::string hex;
        for (std::uint8_t byte : in_bytes)
        {
            hex += digits[byte >> 4];
            hex += digits[byte & 15];
        }
        return hex;
    }

    Key TestKey()
    {
        Key key{};
        const Bytes bytes = FromHex("603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4");
        std::copy(bytes.begin(), bytes.end(), key.begin());
        return key;
    }

    Bytes RandomBytes(std::size_t in_count, std::uint32_t in_seed)
    {
        std::mt19937 random(in_seed);
        Bytes bytes(in_count);
        for (auto& byte : bytes)
        {
            byte = static_cast<std::uint8_t>(random());
        }
        return bytes;
    }

    /// The IV of the block at a byte offset, as the independent cipher takes it.
    std::string IvHex(std::uint64_t in_offset)
    {
        Bytes iv(16, 0);
        for (int i = 0; i < 8; ++i)
        {
            iv[i] = static_cast<std::uint8_t>(in_offset >> (8 * i));
        }
        return ToHex(iv);
    }

    /// Runs the command-line cipher on one block: decrypt or encrypt a file into another.
    Bytes OpenSslBlock(const std::string& in_dir, const Bytes& in_input, std::uint64_t in_offset, bool in_decrypt)
    {
        const std::string in = in_dir + "/openssl-in";
        const std::string out = in_dir + "/openssl-out";
        WriteAll(in, std::string(in_input.begin(), in_input.end()));
        const std::string command = std::string("openssl enc -aes-256-cbc -nopad ") + (in_decrypt ? "-d " : "") + "-K " +
                                    ToHex(Bytes(TestKey().begin(), TestKey().end())) + " -iv " + IvHex(in_offset) + " -in '" + in +
                                    "' -out '" + out + "'";
        EXPECT_EQ(0, std::system(command.c_str())) << command;
        const std::string result = ReadAll(out);
        return Bytes(result.begin(), result.end());
    }

    /// An encrypted file over a plain file in a temporary folder, under the test key, with
    /// the plain file still at hand for inspection.
    struct EncryptedFixture
    {
        explicit EncryptedFixture(const TempDir& in_dir) : path(in_dir.Path().string() + "/cipher.bin")
        {
            auto file = std::make_unique<BinaryFile>(kelvo_wstring::CreateFromUTF8(path), OPENMODE_READWRITE_NEW, nullptr, true, true);
            plain = file.get();
            encrypted = std::make_unique<EncryptedRandomAccessFile>(std::move(file), std::make_unique<BCryptAes256BlockEncryption>(TestKey()), nullptr);
        }

        Bytes Disk() const
        {
            const std::string content = ReadAll(path);
            return Bytes(content.begin(), content.end());
        }

        std::string path;
        BinaryFile* plain;
        std::unique_ptr<EncryptedRandomAccessFile> encrypted;
    };

    std::int64_t WriteAt(IFile& io_file, std::int64_t in_position, const Bytes& in_bytes)
    {
        EXPECT_EQ(in_position, io_file.Seek(in_position, DIRECTION_FROM_START));
        return io_file.Write(ConstByteSpan(in_bytes.data(), static_cast<std::uint32_t>(in_bytes.size())));
    }

    Bytes ReadAt(IFile& io_file, std::int64_t in_position, std::size_t in_count)
    {
        EXPECT_EQ(in_position, io_file.Seek(in_position, DIRECTION_FROM_START));
        Bytes bytes(in_count);
        const std::int64_t read = io_file.Read(ByteSpan(bytes.data(), static_cast<std::uint32_t>(in_count)));
        bytes.resize(read > 0 ? static_cast<std::size_t>(read) : 0);
        return bytes;
    }
}

TEST(BCryptAes256BlockEncryptionTest, KnownAnswersAndSizes)
{
    // CBC-AES256 of the published example vectors; the example's IV is folded into the first
    // block, since a block's own IV is its offset (0 here).
    BCryptAes256BlockEncryption cipher(TestKey());
    const Bytes iv = FromHex("000102030405060708090a0b0c0d0e0f");
    Bytes plain = FromHex("6bc1bee22e409f96e93d7e117393172aae2d8a571e03ac9c9eb76fac45af8e51"
                          "30c81c46a35ce411e5fbc1191a0a52eff69f2445df4f9b17ad2b417be66c3710");
    for (int i = 0; i < 16; ++i)
    {
        plain[i] ^= iv[i];
    }
    Bytes cipherText(64);
    ASSERT_EQ(64u, cipher.EncryptBlock(0, plain.data(), 64, cipherText.data(), 64));
    EXPECT_EQ("f58c4c04d6e5f1ba779eabfb5f7bfbd69cfc4e967edb808d679f777bc6702c7d"
              "39f23369a9d9bacfa530e26304231461b2eb05e2c39be9fcda6c19078c6a9d1b",
              ToHex(cipherText));
    Bytes back(64);
    ASSERT_EQ(64u, cipher.DecryptBlock(0, cipherText.data(), 64, back.data(), 64));
    EXPECT_EQ(plain, back);

    struct Size
    {
        std::uint64_t plain;
        std::uint64_t encrypted;
    };
    for (const Size& size : {Size{0, 0}, Size{1, 16}, Size{16, 16}, Size{17, 32}})
    {
        EXPECT_EQ(size.encrypted, cipher.ComputeEncryptedSize(size.plain));
    }
    // Not a multiple of 16, or no room: refused.
    EXPECT_EQ("SwapFileEncryptErr", ThrownKey([&] { cipher.EncryptBlock(0, plain.data(), 15, cipherText.data(), 64); }));
    EXPECT_EQ("SwapFileEncryptErr", ThrownKey([&] { cipher.DecryptBlock(0, plain.data(), 64, cipherText.data(), 63); }));

    // One key: the same block at one offset encrypts alike, at another offset differently;
    // two random keys differ.
    Bytes again(64);
    cipher.EncryptBlock(0, plain.data(), 64, again.data(), 64);
    EXPECT_EQ(cipherText, again);
    cipher.EncryptBlock(4096, plain.data(), 64, again.data(), 64);
    EXPECT_NE(cipherText, again);
    BCryptAes256BlockEncryption first;
    BCryptAes256BlockEncryption second;
    Bytes a(64);
    Bytes b(64);
    first.EncryptBlock(0, plain.data(), 64, a.data(), 64);
    second.EncryptBlock(0, plain.data(), 64, b.data(), 64);
    EXPECT_NE(a, b);
}

TEST(EncryptedRandomAccessFileTest, BlocksOnDiskMatchAnIndependentCipher)
{
    TempDir dir;
    EncryptedFixture fixture(dir);
    const Bytes data = RandomBytes(4096 * 2 + 10, 7);
    ASSERT_EQ(std::int64_t(data.size()), WriteAt(*fixture.encrypted, 0, data));
    fixture.encrypted->Close();
    // A partial last block is written whole when the file is closed.
    const Bytes disk = fixture.Disk();
    ASSERT_EQ(3u * 4096, disk.size());
    for (std::uint64_t block = 0; block < 3; ++block)
    {
        SCOPED_TRACE(block);
        const Bytes stored(disk.begin() + block * 4096, disk.begin() + (block + 1) * 4096);
        const Bytes clear = OpenSslBlock(dir.Path().string(), stored, block * 4096, true);
        ASSERT_EQ(4096u, clear.size());
        const std::size_t meaningful = std::min<std::size_t>(4096, data.size() - block * 4096);
        EXPECT_TRUE(std::equal(clear.begin(), clear.begin() + meaningful, data.begin() + block * 4096));
    }
    const Bytes block0(data.begin(), data.begin() + 4096);
    EXPECT_EQ(Bytes(disk.begin(), disk.begin() + 4096), OpenSslBlock(dir.Path().string(), block0, 0, false));
}

TEST(EncryptedRandomAccessFileTest, PartialBlocksSeekFromTheEndAndExtend)
{
    TempDir dir;
    EncryptedFixture fixture(dir);
    EncryptedRandomAccessFile& file = *fixture.encrypted;
    const Bytes head = RandomBytes(4090, 1);
    const Bytes ten = RandomBytes(10, 2);
    ASSERT_EQ(4090, WriteAt(file, 0, head));
    // Ten bytes at 4090: six patch block 0, four start block 1, which stays cached.
    ASSERT_EQ(10, WriteAt(file, 4090, ten));
    EXPECT_EQ(4100, file.GetLogicalSize());
    EXPECT_EQ(4096u, fixture.plain->GetSize());
    // From the end: the logical size, not the length of the blocks on disk.
    EXPECT_EQ(4100, file.Seek(0, DIRECTION_FROM_END));
    EXPECT_EQ(8192u, fixture.plain->GetSize());
    EXPECT_EQ(4096, file.Seek(-4, DIRECTION_FROM_END));

    // A read asks for more than the file holds: only what lies before the logical end.
    Bytes all = head;
    all.insert(all.end(), ten.begin(), ten.end());
    EXPECT_EQ(Bytes(all.begin() + 4096, all.end()), ReadAt(file, 4096, 8192));
    EXPECT_EQ(all, ReadAt(file, 0, 65536));
    EXPECT_TRUE(ReadAt(file, 4100, 10).empty());
    EXPECT_TRUE(ReadAt(file, 9000, 10).empty());

    // Extend: the same size writes nothing; smaller fails; larger reads as zeros.
    EXPECT_EQ(4100, file.Extend(4100));
    EXPECT_EQ(-1, file.Extend(4000));
    EXPECT_EQ(-1, file.Extend(-1));
    EXPECT_EQ(20000, file.Extend(20000));
    EXPECT_EQ(20000, file.GetLogicalSize());
    EXPECT_EQ(Bytes(20000 - 4100, 0), ReadAt(file, 4100, 20000));
    EXPECT_EQ(all, ReadAt(file, 0, 4100));
    file.SetErrorMode(ERRORMODE_THROW);
    EXPECT_EQ("BinaryFileExtendTooSmall", ThrownKey([&] { file.Extend(10); }));
    EXPECT_EQ("BinaryFileNegSize", ThrownKey([&] { file.Extend(-5); }));

    // Clearing forgets everything.
    file.Clear();
    EXPECT_EQ(0, file.GetLogicalSize());
    EXPECT_EQ(0, file.GetPosition());
    EXPECT_EQ(0u, fixture.plain->GetSize());
}

TEST(EncryptedRandomAccessFileTest, RandomOperationsMatchAMemoryFile)
{
    TempDir dir;
    Kelvo::DSI::MemoryManager manager(Kelvo::DSI::MemoryManagerSettings{});
    Kelvo::DSI::MemoryFile reference(16384, &manager);
    EncryptedRandomAccessFile file(std::make_unique<SwapFile>(kelvo_wstring::CreateFromUTF8(dir.Path().string()), nullptr), nullptr);
    std::mt19937 random(109);
    std::int64_t size = 0;
    for (int step = 0; step < 2000; ++step)
    {
        SCOPED_TRACE(step);
        const std::int64_t position = (size > 0) ? std::int64_t(random() % (size + 1)) : 0;
        const std::size_t length = 1 + random() % ((random() % 4 == 0) ? 20000 : 300);
        switch (random() % 5)
        {
            case 0:
            case 1:
            {
                const Bytes bytes = RandomBytes(length, random());
                ASSERT_EQ(WriteAt(reference, position, bytes), WriteAt(file, position, bytes));
                size = std::max<std::int64_t>(size, position + std::int64_t(length));
                break;
            }
            case 2:
            case 3:
                ASSERT_EQ(ReadAt(reference, position, length), ReadAt(file, position, length));
                break;
            default:
                file.Flush();
                ASSERT_EQ(reference.Seek(0, DIRECTION_FROM_END), file.Seek(0, DIRECTION_FROM_END));
                break;
        }
    }
    EXPECT_EQ(size, file.GetLogicalSize());
    EXPECT_EQ(ReadAt(reference, 0, std::size_t(size)), ReadAt(file, 0, std::size_t(size)));
}

TEST(EncryptedRandomAccessFileTest, ANullFileBecomesASwapFileInTheTemporaryFolder)
{
    TempDir dir;
    const char* old = std::getenv("TMPDIR");
    const std::string saved = old ? old : "";
    ::setenv("TMPDIR", dir.Path().string().c_str(), 1);
    {
        EncryptedRandomAccessFile file(nullptr, nullptr);
        EXPECT_EQ(0u, file.GetName().GetAsUTF8().rfind(dir.Path().string() + "/", 0));
        const Bytes bytes = RandomBytes(5000, 3);
        EXPECT_EQ(5000, WriteAt(file, 0, bytes));
        EXPECT_EQ(bytes, ReadAt(file, 0, 5000));
    }
    if (old)
    {
        ::setenv("TMPDIR", saved.c_str(), 1);
    }
    else
    {
        ::unsetenv("TMPDIR");
    }
}

TEST(EncryptedBlockIOSingleCacheTest, WriteBackCache)
{
    TempDir dir;
    BinaryFile plain(kelvo_wstring::CreateFromUTF8(dir.Path().string() + "/blocks.bin"), OPENMODE_READWRITE_NEW, nullptr, true, true);
    BCryptAes256BlockEncryption cipher(TestKey());
    EncryptedBlockIOSingleCache blocks(plain, cipher);
    const Bytes one = RandomBytes(4096, 11);
    const Bytes two = RandomBytes(4096, 12);
    Bytes out(4096);

    // A cached block reads back modified without touching the disk.
    blocks.WriteBlock(0, one.data(), true);
    blocks.UpdateBlock(0, two.data(), 4090, 6);
    EXPECT_EQ(0u, plain.GetSize());
    blocks.ReadBlock(0, out.data());
    Bytes expected = one;
    std::copy(two.begin(), two.begin() + 6, expected.begin() + 4090);
    EXPECT_EQ(expected, out);
    EXPECT_EQ("SwapFileEncryptErr", ThrownKey([&] { blocks.UpdateBlock(0, two.data(), 4090, 7); }));
    EXPECT_EQ("SwapFileEncryptErr", ThrownKey([&] { blocks.ReadBlock(-1, out.data()); }));
    blocks.ReadBlock(0, out.data());
    EXPECT_EQ(expected, out) << "a refused update leaves the cache alone";

    // Another block written straight through lands after the cached one, which goes first.
    blocks.WriteBlock(2, two.data(), false);
    EXPECT_EQ(3u * 4096, plain.GetSize());
    blocks.ReadBlock(2, out.data());
    EXPECT_EQ(two, out);
    blocks.ReadBlock(1, out.data());
    EXPECT_EQ(Bytes(4096, 0), out);
    blocks.Flush();
    blocks.ReadBlock(0, out.data());
    EXPECT_EQ(expected, out);

    // Clear drops a modified block unwritten.
    blocks.UpdateBlock(3, one.data(), 0, 10);
    blocks.Clear();
    EXPECT_EQ(0u, plain.GetSize());
    blocks.Flush();
    EXPECT_EQ(0u, plain.GetSize());
}
