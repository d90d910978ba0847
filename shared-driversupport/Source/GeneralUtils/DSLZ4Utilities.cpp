/*
 * Decompresses data in the LZ4 frame format, one frame or several back to back, through the
 * streaming calls of the LZ4 library. When the output size is unknown, the output gathers in fixed
 * chunks under a maximum and is joined at the end; when the caller states the size, it goes
 * straight into one buffer that has to come out exactly full. Both loops feed LZ4F_decompress
 * until the input is used up, pass its result through DSCheckLZ4Error and fail when the input
 * stops inside a frame. The context lives for one call, so calls share no state. Results reach the
 * caller's string after the loop has succeeded, so a decompression error leaves that string as it
 * was.
 */
#include "shared-driversupport/Source/GeneralUtils/DSLZ4Utilities.h"

#include <lz4frame.h>

#include <cstring>
#include <memory>
#include <vector>

#include "Support/ErrorException.h"
#include "Support/KelvoLogging.h"
#include "shared-driversupport/Source/GeneralUtils/DSUtils.h"

namespace Kelvo::DriverSupport
{
    namespace
    {
        constexpr const char* DSLZ4_UTILITIES_CLASS = "DSLZ4Utilities";

        kelvo_wstring DSLZ4Text(const std::string& in_text)
        {
            return kelvo_wstring::CreateFromUTF8(in_text);
        }

        kelvo_wstring DSLZ4Number(std::size_t in_value)
        {
            return kelvo_wstring::CreateFromUTF8(std::to_string(in_value));
        }

        /// Output of a decompression whose size is not known beforehand grows in chunks of this
        /// size, so nothing already written moves while the size is open.
        constexpr std::size_t DSDecompressedDataBuffSize = 4194304;

        /// One output chunk. Left uninitialised: every byte handed on was written by LZ4.
        struct DSDecompressedDataBuff
        {
            // A chunk is held by pointer and its bytes sit in their own allocation, so adding a
            // chunk to the vector moves pointers and no data.
            std::unique_ptr<char[]> m_bytes{new char[DSDecompressedDataBuffSize]};
            std::size_t m_freeSpace = DSDecompressedDataBuffSize;

            // The write position is derived from the free space, so lowering m_freeSpace is all it
            // takes to advance it. With 1000 bytes written, m_freeSpace is 4193304 and the
            // position is m_bytes + 1000. In a full chunk it points one past the end, which is why
            // the loop adds a new chunk before it writes again.
            char* WritePosition() const
            {
                return m_bytes.get() + (DSDecompressedDataBuffSize - m_freeSpace);
            }

            std::size_t BytesUsed() const
            {
                return DSDecompressedDataBuffSize - m_freeSpace;
            }
        };

        /// Owns one decompression context for the length of a call.
        class DSAutoLZ4FDecompressionCtx
        {
        public:
            // Throws when the library cannot create the context; the destructor does not run then,
            // as the object was never completed. The prefix is kept by reference, so the string
            // passed in must outlive this object.
            DSAutoLZ4FDecompressionCtx(Support::ILogger* in_logger, const std::string& in_logPrefix) :
                m_logger(in_logger), m_logPrefix(in_logPrefix)
            {
                KELVO_LOG_FUNCTION_ENTRANCE(m_logger, DS_NAMESPACE, "DSAutoLZ4FDecompressionCtx");
                // LZ4F_VERSION tells the library which version of its interface this code was
                // built against.
                DSLZ4Utilities::DSCheckLZ4Error(m_logger, LZ4F_createDecompressionContext(&m_context, LZ4F_VERSION),
                                                "LZ4F_createDecompressionContext", m_logPrefix);
            }

            // DSCheckLZ4Error may throw, and an exception leaving a destructor ends the process,
            // all the more so while another one is unwinding the call. A failed free is therefore
            // logged and goes no further. Releasing a context in the middle of a frame, as happens
            // after a truncated input, is not an error to LZ4.
            virtual ~DSAutoLZ4FDecompressionCtx()
            {
                KELVO_LOG_FUNCTION_ENTRANCE(m_logger, DS_NAMESPACE, "DSAutoLZ4FDecompressionCtx");
                try
                {
                    DSLZ4Utilities::DSCheckLZ4Error(m_logger, LZ4F_freeDecompressionContext(m_context),
                                                    "LZ4F_freeDecompressionContext", m_logPrefix);
                }
                catch (const Support::ErrorException& e)
                {
                    KELVO_LOG_ERROR(m_logger, DS_NAMESPACE, "DSAutoLZ4FDecompressionCtx", "%s",
                                    e.GetMessageText().GetAsUTF8().c_str());
                }
            }

            // A copy would hold the same context pointer and free it a second time.
            DSAutoLZ4FDecompressionCtx(const DSAutoLZ4FDecompressionCtx&) = delete;
            DSAutoLZ4FDecompressionCtx& operator=(const DSAutoLZ4FDecompressionCtx&) = delete;

            LZ4F_dctx* Get() const
            {
                return m_context;
            }

        private:
            LZ4F_dctx* m_context = nullptr;
            Support::ILogger* m_logger;
            // A reference, not a copy: it is still read in the destructor.
            const std::string& m_logPrefix;
        };
    }

    // LZ4F functions return one size_t that is either a plain result or an error code, and
    // LZ4F_isError tells them apart. A nonzero result is thus no failure by itself: the hint of
    // LZ4F_decompress passes through here unchanged and the callers interpret it afterwards.
    void DSLZ4Utilities::DSCheckLZ4Error(Support::ILogger* in_logger, std::size_t in_result,
                                         const std::string& in_functionName, const std::string& in_logPrefix)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(in_logger, DS_NAMESPACE, DSLZ4_UTILITIES_CLASS);
        if (!LZ4F_isError(in_result))
        {
            return;
        }
        ThrowDSError(u"DSLZ4FDecompressionError",
                     {DSLZ4Text(in_logPrefix), DSLZ4Text(in_functionName), DSLZ4Text(LZ4F_getErrorName(in_result))});
    }

    void DSLZ4Utilities::DSLZ4FDcompress(const char* in_data, std::size_t in_compressedSize, std::string& out_data,
                                         Support::ILogger* in_logger, const std::string& in_logPrefix,
                                         std::size_t in_maxSize)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(in_logger, DS_NAMESPACE, DSLZ4_UTILITIES_CLASS);
        // Empty input counts as empty output, not as an error, so whatever out_data held before is
        // cleared.
        if ((0 == in_compressedSize) || (nullptr == in_data))
        {
            KELVO_LOG_DEBUG(in_logger, DS_NAMESPACE, DSLZ4_UTILITIES_CLASS,
                            "%sNo compressed data passed in. Not proceeding with decompression.", in_logPrefix.c_str());
            out_data.clear();
            return;
        }
        std::vector<std::unique_ptr<DSDecompressedDataBuff>> chunks;
        chunks.push_back(std::make_unique<DSDecompressedDataBuff>());
        // One context serves all the frames of the input: once a frame is complete, it is ready
        // for the header of the next.
        DSAutoLZ4FDecompressionCtx context(in_logger, in_logPrefix);
        const char* source = in_data;
        std::size_t sourceLeft = in_compressedSize;
        std::size_t total = 0;
        while (true)
        {
            KELVO_LOG_FUNCTION_ENTRANCE(in_logger, DS_NAMESPACE, "DSLZ4FDecompressOneBlock");
            DSDecompressedDataBuff& chunk = *chunks.back();
            // Both counts go in as limits and come back as amounts: written enters as the room in
            // the chunk and returns as the bytes produced, consumed enters as the input left and
            // returns as the bytes read. They must be set afresh on each pass.
            std::size_t written = chunk.m_freeSpace;
            std::size_t consumed = sourceLeft;
            KELVO_LOG_TRACE(in_logger, DS_NAMESPACE, DSLZ4_UTILITIES_CLASS,
                            "%sCalling LZ4F_decompress with the following: \nNumber of bytes of compressed data "
                            "remaining: %zu \nNumber of bytes of decompressed data buffer space remaining: %zu",
                            in_logPrefix.c_str(), sourceLeft, chunk.m_freeSpace);
            // The result is 0 when a frame has just ended, an error code on failure, and otherwise
            // a hint of how many input bytes the next call would like. The loop needs just the
            // difference between zero and nonzero, since it offers all the remaining input anyway.
            const std::size_t hint = LZ4F_decompress(context.Get(), chunk.WritePosition(), &written, source, &consumed, nullptr);
            KELVO_LOG_TRACE(in_logger, DS_NAMESPACE, DSLZ4_UTILITIES_CLASS,
                            "%sLZ4F_decompress function returned with the following: \nNumber of bytes of compressed "
                            "data consumed: %zu \nNumber of bytes of decompressed data written to buffer: %zu Return "
                            "value of LZ4F_decompress: %zu",
                            in_logPrefix.c_str(), consumed, written, hint);
            // This has to come before the hint is compared with 0, as an error code is nonzero too
            // and would pass for an open frame.
            DSCheckLZ4Error(in_logger, hint, "LZ4F_decompress", in_logPrefix);
            chunk.m_freeSpace -= written;
            source += consumed;
            sourceLeft -= consumed;
            total += written;
            // Output of exactly in_maxSize bytes is accepted. The check follows the write, so the
            // chunks may pass the limit by less than one chunk before the call fails: with a limit
            // of 5000000, a first pass of 4194304 bytes goes on, and a second that fills its chunk
            // makes 8388608 and throws.
            if (total > in_maxSize)
            {
                // Highly compressible input (a page of zeros) would otherwise grow without bound.
                ThrowDSError(u"DSLZ4FDecompressedDataTooLargeError", {DSLZ4Text(in_logPrefix), DSLZ4Number(in_maxSize)});
            }
            if (0 == sourceLeft)
            {
                if (0 != hint)
                {
                    // The input ends inside a frame: what came out so far is not the data.
                    ThrowDSError(u"DSLZ4FDecompressionError",
                                 {DSLZ4Text(in_logPrefix), DSLZ4Text("LZ4F_decompress"),
                                  DSLZ4Text("the compressed data ends inside a frame")});
                }
                KELVO_LOG_TRACE(in_logger, DS_NAMESPACE, DSLZ4_UTILITIES_CLASS,
                                "%sAll compressed data has been decompressed.", in_logPrefix.c_str());
                break;
            }
            // Input is left behind a finished frame, so the next pass reads it as the start of
            // another frame and its output follows on in the same chunk.
            if (0 == hint)
            {
                KELVO_LOG_TRACE(in_logger, DS_NAMESPACE, DSLZ4_UTILITIES_CLASS,
                                "%sFrame successfully decompressed, %zu bytes of compressed data remaining. \nContinue "
                                "to decompress next frame with DSLZ4FDecompressOneBlock.",
                                in_logPrefix.c_str(), sourceLeft);
            }
            else if ((0 == consumed) && (0 == written) && (0 != chunk.m_freeSpace))
            {
                // No progress with input left and room to write: the data can never complete.
                ThrowDSError(u"DSLZ4FDecompressionError",
                             {DSLZ4Text(in_logPrefix), DSLZ4Text("LZ4F_decompress"), DSLZ4Text("no progress")});
            }
            // Keeps the rule that each pass starts with room to write; without it LZ4F_decompress
            // would be offered no space and could not move on. The next pass picks up the new
            // chunk through chunks.back().
            if (0 == chunk.m_freeSpace)
            {
                KELVO_LOG_TRACE(in_logger, DS_NAMESPACE, DSLZ4_UTILITIES_CLASS,
                                "%sCurrent total decompressed data size is %zu bytes.", in_logPrefix.c_str(), total);
                chunks.push_back(std::make_unique<DSDecompressedDataBuff>());
                KELVO_LOG_TRACE(in_logger, DS_NAMESPACE, DSLZ4_UTILITIES_CLASS,
                                "%sCreated a new decompressed data buffer with %zu bytes free space for storing the next "
                                "block of decompressed data.",
                                in_logPrefix.c_str(), DSDecompressedDataBuffSize);
            }
        }
        out_data.resize(total);
        std::size_t position = 0;
        // The chunks are joined in the order they were filled, and all but the last are full. For
        // 10000000 bytes the copies start at 0, 4194304 and 8388608, the last one 1611392 bytes
        // long. A last chunk that received nothing adds 0 bytes.
        for (const auto& chunk : chunks)
        {
            std::memcpy(out_data.data() + position, chunk->m_bytes.get(), chunk->BytesUsed());
            position += chunk->BytesUsed();
        }
    }

    void DSLZ4Utilities::DSLZ4FDcompress(std::string& io_data, std::size_t in_compressedSize, Support::ILogger* in_logger,
                                         const std::string& in_logPrefix, std::size_t in_maxSize)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(in_logger, DS_NAMESPACE, DSLZ4_UTILITIES_CLASS);
        // The stated size is capped at what the string holds, so the decompressor never reads past
        // its end: 500 stated for a string of 300 bytes gives 300.
        const std::size_t inputSize = std::min(in_compressedSize, io_data.size());
        // Here io_data stays as it is, while the overload with a separate output clears that
        // output.
        if (0 == inputSize)
        {
            KELVO_LOG_DEBUG(in_logger, DS_NAMESPACE, DSLZ4_UTILITIES_CLASS,
                            "%sNo compressed data passed in. Not proceeding with decompression.", in_logPrefix.c_str());
            return;
        }
        // The input is read from io_data during the whole decompression, so the output needs a
        // string of its own. The swap comes last: if the call throws, io_data still holds the
        // compressed bytes.
        std::string output;
        DSLZ4FDcompress(io_data.data(), inputSize, output, in_logger, in_logPrefix, in_maxSize);
        io_data.swap(output);
    }

    void DSLZ4Utilities::DSLZ4FDcompress(std::string& io_data, std::size_t in_compressedSize, std::size_t in_expectedSize,
                                         Support::ILogger* in_logger, const std::string& in_logPrefix)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(in_logger, DS_NAMESPACE, DSLZ4_UTILITIES_CLASS);
        const std::size_t inputSize = std::min(in_compressedSize, io_data.size());
        if (0 == inputSize)
        {
            KELVO_LOG_INFO(in_logger, DS_NAMESPACE, DSLZ4_UTILITIES_CLASS,
                           "%sNo compressed data passed in. Not proceeding with decompression.", in_logPrefix.c_str());
            // No input is fine when no output was expected either; otherwise the promised bytes
            // are missing and the call fails.
            if (0 != in_expectedSize)
            {
                ThrowDSError(u"DSLZ4FMissingCompressedDataError", {DSLZ4Text(in_logPrefix), DSLZ4Number(in_expectedSize)});
            }
            return;
        }
        // Input with an expected size of 0 is refused before any of it is decompressed, even if
        // its frames would turn out to be empty.
        if (0 == in_expectedSize)
        {
            KELVO_LOG_INFO(in_logger, DS_NAMESPACE, DSLZ4_UTILITIES_CLASS,
                           "%sThe value 0 was passed in for in_expectedDecompressedDataSize. Not proceeding with "
                           "decompression.",
                           in_logPrefix.c_str());
            ThrowDSError(u"DSLZ4FIncorrectExpectedDecompressedDataSizeError",
                         {DSLZ4Text(in_logPrefix), DSLZ4Number(inputSize)});
        }
        // Allocated once at its final size, so the bytes land where they belong and need no
        // joining.
        std::string output(in_expectedSize, '\0');
        DSAutoLZ4FDecompressionCtx context(in_logger, in_logPrefix);
        const char* source = io_data.data();
        std::size_t sourceLeft = inputSize;
        std::size_t written = 0;
        while (true)
        {
            KELVO_LOG_FUNCTION_ENTRANCE(in_logger, DS_NAMESPACE, "DSLZ4FDecompressOneBlock");
            // Enters as the room left in the output and returns as the bytes written by this call.
            // As it never exceeds that room, written cannot pass in_expectedSize.
            std::size_t space = in_expectedSize - written;
            std::size_t consumed = sourceLeft;
            KELVO_LOG_DEBUG(in_logger, DS_NAMESPACE, DSLZ4_UTILITIES_CLASS,
                            "%sCalling LZ4F_decompress with the following: \nNumber of bytes of compressed data "
                            "remaining: %zu \nNumber of bytes of decompressed data buffer space remaining: %zu",
                            in_logPrefix.c_str(), sourceLeft, space);
            const std::size_t hint = LZ4F_decompress(context.Get(), output.data() + written, &space, source, &consumed, nullptr);
            DSCheckLZ4Error(in_logger, hint, "LZ4F_decompress", in_logPrefix);
            KELVO_LOG_DEBUG(in_logger, DS_NAMESPACE, DSLZ4_UTILITIES_CLASS,
                            "%sLZ4F_decompress function returned with the following: \nNumber of bytes of compressed "
                            "data consumed: %zu \nNumber of bytes of decompressed data written to buffer: %zu Return "
                            "value of LZ4F_decompress: %zu",
                            in_logPrefix.c_str(), consumed, space, hint);
            written += space;
            source += consumed;
            sourceLeft -= consumed;
            if (0 == sourceLeft)
            {
                if (0 != hint)
                {
                    // The input ends inside a frame: even with every byte of the output there,
                    // the end mark and the content checksum that vouch for it never came.
                    ThrowDSError(u"DSLZ4FDecompressionError",
                                 {DSLZ4Text(in_logPrefix), DSLZ4Text("LZ4F_decompress"),
                                  DSLZ4Text("the compressed data ends inside a frame")});
                }
                // Reached with all frames complete, so the data is whole but shorter than
                // announced. The test for an open frame comes first, so a truncated input is
                // reported as truncated and not as too small.
                if (written < in_expectedSize)
                {
                    ThrowDSError(u"DSLZ4FDecompressedDataSmallerThanExpectedError",
                                 {DSLZ4Text(in_logPrefix), DSLZ4Number(written), DSLZ4Number(in_expectedSize)});
                }
                break;
            }
            // Passing this test means the next call has room to write, which the test for no
            // progress below relies on. With 100 bytes expected, frames of 60 and 40 bytes end the
            // loop above once the input is used up, while a third frame behind them ends up here.
            if (written == in_expectedSize)
            {
                // A frame still open or another frame behind a full output: bytes the caller
                // was not told about.
                ThrowDSError(u"DSLZ4FCompressedDataMissedError", {DSLZ4Text(in_logPrefix), DSLZ4Number(sourceLeft)});
            }
            if (0 == hint)
            {
                KELVO_LOG_DEBUG(in_logger, DS_NAMESPACE, DSLZ4_UTILITIES_CLASS,
                                "%sFrame successfully decompressed, %zu bytes of compressed data remaining. \nContinue "
                                "to decompress next frame with DSLZ4FDecompressOneBlock.",
                                in_logPrefix.c_str(), sourceLeft);
            }
            else if ((0 == consumed) && (0 == space))
            {
                // No progress with input left and room to write: the data can never complete.
                ThrowDSError(u"DSLZ4FDecompressionError",
                             {DSLZ4Text(in_logPrefix), DSLZ4Text("LZ4F_decompress"), DSLZ4Text("no progress")});
            }
        }
        // The compressed bytes are replaced only now, after the size and the end of the last frame
        // have been checked.
        io_data.swap(output);
    }
}
