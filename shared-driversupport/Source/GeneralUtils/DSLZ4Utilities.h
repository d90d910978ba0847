#pragma once

#include <cstddef>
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

        /// Replaces the first in_compressedSize bytes of io_data by their decompressed form,
        /// which must be exactly in_expectedSize bytes: "DSLZ4FMissingCompressedDataError" (no
        /// input, a size expected), "DSLZ4FIncorrectExpectedDecompressedDataSizeError" (input,
        /// nothing expected), "DSLZ4FCompressedDataMissedError" (output full, input left),
        /// "DSLZ4FDecompressedDataSmallerThanExpectedError" (input used up first).
        static void DSLZ4FDcompress(std::string& io_data, std::size_t in_compressedSize, std::size_t in_expectedSize,
                                    Support::ILogger* in_logger, const std::string& in_logPrefix);
    };
}
