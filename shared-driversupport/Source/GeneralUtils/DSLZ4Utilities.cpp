#include "shared-driversupport/Source/GeneralUtils/DSLZ4Utilities.h"

#include <lz4frame.h>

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

        /// Owns one decompression context for the length of a call.
        class DSAutoLZ4FDecompressionCtx
        {
        public:
            DSAutoLZ4FDecompressionCtx(Support::ILogger* in_logger, const std::string& in_logPrefix) :
                m_logger(in_logger), m_logPrefix(in_logPrefix)
            {
                KELVO_LOG_FUNCTION_ENTRANCE(m_logger, DS_NAMESPACE, "DSAutoLZ4FDecompressionCtx");
                DSLZ4Utilities::DSCheckLZ4Error(m_logger, LZ4F_createDecompressionContext(&m_context, LZ4F_VERSION),
                                                "LZ4F_createDecompressionContext", m_logPrefix);
            }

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

            DSAutoLZ4FDecompressionCtx(const DSAutoLZ4FDecompressionCtx&) = delete;
            DSAutoLZ4FDecompressionCtx& operator=(const DSAutoLZ4FDecompressionCtx&) = delete;

            LZ4F_dctx* Get() const
            {
                return m_context;
            }

        private:
            LZ4F_dctx* m_context = nullptr;
            Support::ILogger* m_logger;
            const std::string& m_logPrefix;
        };
    }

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

    void DSLZ4Utilities::DSLZ4FDcompress(std::string& io_data, std::size_t in_compressedSize, std::size_t in_expectedSize,
                                         Support::ILogger* in_logger, const std::string& in_logPrefix)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(in_logger, DS_NAMESPACE, DSLZ4_UTILITIES_CLASS);
        const std::size_t inputSize = std::min(in_compressedSize, io_data.size());
        if (0 == inputSize)
        {
            KELVO_LOG_INFO(in_logger, DS_NAMESPACE, DSLZ4_UTILITIES_CLASS,
                           "%sNo compressed data passed in. Not proceeding with decompression.", in_logPrefix.c_str());
            if (0 != in_expectedSize)
            {
                ThrowDSError(u"DSLZ4FMissingCompressedDataError", {DSLZ4Text(in_logPrefix), DSLZ4Number(in_expectedSize)});
            }
            return;
        }
        if (0 == in_expectedSize)
        {
            KELVO_LOG_INFO(in_logger, DS_NAMESPACE, DSLZ4_UTILITIES_CLASS,
                           "%sThe value 0 was passed in for in_expectedDecompressedDataSize. Not proceeding with "
                           "decompression.",
                           in_logPrefix.c_str());
            ThrowDSError(u"DSLZ4FIncorrectExpectedDecompressedDataSizeError",
                         {DSLZ4Text(in_logPrefix), DSLZ4Number(inputSize)});
        }
        std::string output(in_expectedSize, '\0');
        DSAutoLZ4FDecompressionCtx context(in_logger, in_logPrefix);
        const char* source = io_data.data();
        std::size_t sourceLeft = inputSize;
        std::size_t written = 0;
        while (true)
        {
            KELVO_LOG_FUNCTION_ENTRANCE(in_logger, DS_NAMESPACE, "DSLZ4FDecompressOneBlock");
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
                if (written < in_expectedSize)
                {
                    ThrowDSError(u"DSLZ4FDecompressedDataSmallerThanExpectedError",
                                 {DSLZ4Text(in_logPrefix), DSLZ4Number(written), DSLZ4Number(in_expectedSize)});
                }
                break;
            }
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
        io_data.swap(output);
    }
}
