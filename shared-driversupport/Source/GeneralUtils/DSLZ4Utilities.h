#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>

namespace Kelvo::Support
{
    class ILogger;
}

namespace Kelvo::DriverSupport
{
    /// Decompression of LZ4-frame data (one or more frames one after the other).
    ///
    /// Errors are ErrorException of the driver-support component (HY000) whose first
    /// parameter is the caller's log prefix; the caller's buffer changes only on success.
    class DSLZ4Utilities
    {
    public:
        /// Throws "DSLZ4FDecompressionError" (prefix, function name, LZ4's error name) when
        /// in_result is an LZ4F error.
        static void DSCheckLZ4Error(Support::ILogger* in_logger, std::size_t in_result, const std::string& in_functionName,
                                    const std::string& in_logPrefix);

        /// Decompresses the in_compressedSize bytes at in_data, every LZ4 frame among them, into
        /// out_data (its capacity is reused). Each frame must end within the input: a cut frame
        /// raises "DSLZ4FDecompressionError" as a corrupt one does. More than in_maxSize bytes of
        /// output raise "DSLZ4FDecompressedDataTooLargeError" (prefix, limit), so a small input
        /// cannot make the caller allocate without bound. No input leaves out_data empty.
        /// out_data is written only on success.
        static void DSLZ4FDcompress(const char* in_data, std::size_t in_compressedSize, std::string& out_data,
                                    Support::ILogger* in_logger, const std::string& in_logPrefix,
                                    std::size_t in_maxSize = std::numeric_limits<std::size_t>::max());

        /// The same in place: the first in_compressedSize bytes of io_data are replaced by
        /// their decompressed form; io_data changes only on success, and stays as it is when
        /// there is no input.
        static void DSLZ4FDcompress(std::string& io_data, std::size_t in_compressedSize, Support::ILogger* in_logger,
                                    const std::string& in_logPrefix,
                                    std::size_t in_maxSize = std::numeric_limits<std::size_t>::max());

        /// Replaces the first in_compressedSize bytes of io_data by their decompressed form,
        /// which must be exactly in_expectedSize bytes and end every frame it begins (a frame
        /// cut before its end mark or its content checksum raises "DSLZ4FDecompressionError";
        /// a checksum the frame carries is verified): "DSLZ4FMissingCompressedDataError" (no
        /// input, a size expected), "DSLZ4FIncorrectExpectedDecompressedDataSizeError" (input,
        /// nothing expected), "DSLZ4FCompressedDataMissedError" (output full, input left),
        /// "DSLZ4FDecompressedDataSmallerThanExpectedError" (input used up first).
        static void DSLZ4FDcompress(std::string& io_data, std::size_t in_compressedSize, std::size_t in_expectedSize,
                                    Support::ILogger* in_logger, const std::string& in_logPrefix);
    };
}
