/*
 * Runs LZ4 frame decompression against frames built here with the lz4 library itself. The first
 * test covers the call that is told the exact output size; the second covers the calls that find
 * the size themselves under a cap, one writing to a separate string and one replacing its input.
 * Both use tables in which a null key means success and any other key names the expected error.
 * Throughout, a failing call must leave the caller's strings as they were.
 */
#include <gtest/gtest.h>

#include <string>

#include <lz4frame.h>

#include "Support/ErrorException.h"
#include "Support/RecordingLogger.h"
#include "shared-driversupport/Source/GeneralUtils/DSLZ4Utilities.h"

namespace
{
    using Kelvo::DriverSupport::DSLZ4Utilities;

    std::string DSLZ4TestFrame(const std::string& in_bytes, bool in_withChecksum = false)
    {
        // Zeroed preferences select the library's defaults and leave the content size unrecorded
        // in the frame header, so a decompressor cannot learn the output size from there.
        LZ4F_preferences_t preferences{};
        preferences.frameInfo.contentChecksumFlag = in_withChecksum ? LZ4F_contentChecksumEnabled : LZ4F_noContentChecksum;
        // The bound is the worst case for this input; the resize then cuts the buffer to the bytes
        // really written.
        std::string frame(LZ4F_compressFrameBound(in_bytes.size(), &preferences), '\0');
        frame.resize(LZ4F_compressFrame(frame.data(), frame.size(), in_bytes.data(), in_bytes.size(), &preferences));
        return frame;
    }

    /// The frame with one byte of its content checksum (the last four bytes) changed.
    std::string DSLZ4TestWrongChecksum(std::string in_frame)
    {
        // XOR with a non-zero value always changes the byte. The frame must have been built with a
        // checksum, or the last byte would belong to the end mark. The caller's frame stays intact
        // because the parameter is a copy.
        in_frame.back() = static_cast<char>(in_frame.back() ^ 0x5a);
        return in_frame;
    }

    // Builds repeatable text from growing multiples, 0,7919,15838, and so on, cut to exactly the
    // requested size. Because the numbers keep changing, lost or swapped blocks show up in a
    // comparison.
    std::string DSLZ4TestText(std::size_t in_size)
    {
        std::string text;
        for (std::size_t i = 0; text.size() < in_size; ++i)
        {
            text += std::to_string(i * 7919) + ",";
        }
        text.resize(in_size);
        return text;
    }

    TEST(DSLZ4UtilitiesTest, ExpectedSizeDecompression)
    {
        const std::string small = DSLZ4TestText(1000);
        const std::string large = DSLZ4TestText(10u << 20);
        const std::string frame = DSLZ4TestFrame(small);
        const std::string checksummed = DSLZ4TestFrame(small, true);
        struct Case
        {
            const char* m_what;
            std::string m_input;
            // Held apart from the input's own size because the call takes the count as an
            // argument, and bytes beyond it must be ignored.
            std::size_t m_compressedSize;
            std::size_t m_expected;
            const char* m_key; // null: succeeds with m_output
            std::string m_output;
        };
        // The expected size has to match exactly: for a frame of 1000 bytes, 1001 and 999 both
        // fail, each with its own key. Two frames in a row count as one output, 1000 + 4 = 1004
        // bytes. Without a checksum the last four bytes of a frame are its end mark; with one they
        // are the checksum, so the same cut of 4 removes a different part.
        const Case cases[] = {
            {"one frame", frame, frame.size(), 1000, nullptr, small},
            {"two frames one after the other", frame + DSLZ4TestFrame("tail"), frame.size() + DSLZ4TestFrame("tail").size(),
             1004, nullptr, small + "tail"},
            {"10 MiB", DSLZ4TestFrame(large), DSLZ4TestFrame(large).size(), large.size(), nullptr, large},
            {"only the counted bytes are input", frame + "garbage", frame.size(), 1000, nullptr, small},
            {"nothing in, nothing expected", "", 0, 0, nullptr, ""},
            {"nothing in, bytes expected", "", 0, 10, "DSLZ4FMissingCompressedDataError", ""},
            {"input, nothing expected", frame, frame.size(), 0, "DSLZ4FIncorrectExpectedDecompressedDataSizeError", ""},
            {"fewer bytes than expected", frame, frame.size(), 1001, "DSLZ4FDecompressedDataSmallerThanExpectedError", ""},
            {"more bytes than expected", frame, frame.size(), 999, "DSLZ4FCompressedDataMissedError", ""},
            {"trailing bytes after a full output", frame + DSLZ4TestFrame("x"), frame.size() + DSLZ4TestFrame("x").size(), 1000,
             "DSLZ4FCompressedDataMissedError", ""},
            {"corrupt", "this is no frame", 16, 100, "DSLZ4FDecompressionError", ""},
            // Every byte of the output may be there while the frame is not: its end mark and
            // its content checksum must arrive and the checksum must match.
            {"cut before the end mark", frame.substr(0, frame.size() - 4), frame.size() - 4, 1000, "DSLZ4FDecompressionError", ""},
            {"with its content checksum", checksummed, checksummed.size(), 1000, nullptr, small},
            {"cut before the content checksum", checksummed.substr(0, checksummed.size() - 4), checksummed.size() - 4, 1000,
             "DSLZ4FDecompressionError", ""},
            {"cut inside the content checksum", checksummed.substr(0, checksummed.size() - 1), checksummed.size() - 1, 1000,
             "DSLZ4FDecompressionError", ""},
            {"a wrong content checksum", DSLZ4TestWrongChecksum(checksummed), checksummed.size(), 1000,
             "DSLZ4FDecompressionError", ""},
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.m_what);
            KelvoTest::RecordingLogger logger(Kelvo::Support::LOG_DEBUG);
            // The call takes its input from this string and puts the output back into it, so it
            // works on a copy and c.m_input remains for the comparison after a failure.
            std::string data = c.m_input;
            if (nullptr == c.m_key)
            {
                DSLZ4Utilities::DSLZ4FDcompress(data, c.m_compressedSize, c.m_expected, &logger, "File f: ");
                // Comparing inside EXPECT_TRUE keeps a mismatch from printing two strings of up to
                // 10 MiB.
                EXPECT_TRUE(c.m_output == data);
                continue;
            }
            try
            {
                DSLZ4Utilities::DSLZ4FDcompress(data, c.m_compressedSize, c.m_expected, &logger, "File f: ");
                // Reached only when the call returned without throwing. It records the failure and
                // the loop goes on with the next row.
                ADD_FAILURE() << "no error";
            }
            catch (const Kelvo::Support::ErrorException& e)
            {
                EXPECT_EQ(c.m_key, e.GetLocalizableDiagnostic().GetMessageKey().GetAsUTF8());
                EXPECT_EQ(110, e.GetComponentId());
            }
            // The caller's bytes change only on success.
            EXPECT_TRUE(c.m_input == data);
        }
    }

    TEST(DSLZ4UtilitiesTest, DecompressionOfUnknownSize)
    {
        const std::string small = DSLZ4TestText(1000);
        const std::string large = DSLZ4TestText(10u << 20);
        const std::string smallFrame = DSLZ4TestFrame(small);
        const std::string largeFrame = DSLZ4TestFrame(large);
        // 32 MiB of zeros shrink to a frame far smaller than the output, so the cap rows show that
        // the limit applies to what comes out and not to what goes in.
        const std::string zeros(32u << 20, '\0');
        const std::string zeroFrame = DSLZ4TestFrame(zeros);
        const std::string checksummed = DSLZ4TestFrame(small, true);
        struct Case
        {
            const char* m_what;
            std::string m_input;
            // SIZE_MAX amounts to no limit, since no string can be larger.
            std::size_t m_maxSize;
            const char* m_key; // null: succeeds with m_output
            std::string m_output;
        };
        // The cap is inclusive: 33554432 bytes pass under a cap of 33554432 and fail under
        // 33554431. A complete first frame does not rescue a cut second one; the whole call fails
        // and nothing of the first is handed out.
        const Case cases[] = {
            {"a frame under one chunk", smallFrame, SIZE_MAX, nullptr, small},
            {"a 10 MiB frame over three chunks", largeFrame, SIZE_MAX, nullptr, large},
            {"two frames", smallFrame + largeFrame, SIZE_MAX, nullptr, small + large},
            {"half a frame", largeFrame.substr(0, largeFrame.size() / 2), SIZE_MAX, "DSLZ4FDecompressionError", ""},
            {"a frame without its end mark", smallFrame.substr(0, smallFrame.size() - 4), SIZE_MAX, "DSLZ4FDecompressionError", ""},
            {"a whole frame and half of the next", smallFrame + largeFrame.substr(0, 1000), SIZE_MAX, "DSLZ4FDecompressionError", ""},
            {"with its content checksum", checksummed, SIZE_MAX, nullptr, small},
            {"cut before the content checksum", checksummed.substr(0, checksummed.size() - 4), SIZE_MAX, "DSLZ4FDecompressionError", ""},
            {"a wrong content checksum", DSLZ4TestWrongChecksum(checksummed), SIZE_MAX, "DSLZ4FDecompressionError", ""},
            {"corrupt", "this is no frame", SIZE_MAX, "DSLZ4FDecompressionError", ""},
            {"exactly the cap", zeroFrame, zeros.size(), nullptr, zeros},
            {"one byte over the cap", zeroFrame, zeros.size() - 1, "DSLZ4FDecompressedDataTooLargeError", ""},
            {"far over the cap", zeroFrame, 4096, "DSLZ4FDecompressedDataTooLargeError", ""},
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.m_what);
            KelvoTest::RecordingLogger logger(Kelvo::Support::LOG_DEBUG);
            // A marker with a double use: success must replace it completely, and failure must
            // leave it in place.
            std::string output = "before";
            std::string data = c.m_input;
            if (nullptr == c.m_key)
            {
                // Both forms run on the same row, first from a pointer and length into output,
                // then in place on data, and must give equal results.
                DSLZ4Utilities::DSLZ4FDcompress(c.m_input.data(), c.m_input.size(), output, &logger, "Arrow Based Set: ", c.m_maxSize);
                EXPECT_TRUE(c.m_output == output);
                DSLZ4Utilities::DSLZ4FDcompress(data, data.size(), &logger, "Arrow Based Set: ", c.m_maxSize);
                EXPECT_TRUE(c.m_output == data);
                continue;
            }
            // The failing row goes through both forms as well. Neither string is reset between the
            // passes, so a change made by either call is still visible in the checks after the
            // loop.
            for (const bool inPlace : {false, true})
            {
                try
                {
                    if (inPlace)
                    {
                        DSLZ4Utilities::DSLZ4FDcompress(data, data.size(), &logger, "Arrow Based Set: ", c.m_maxSize);
                    }
                    else
                    {
                        DSLZ4Utilities::DSLZ4FDcompress(c.m_input.data(), c.m_input.size(), output, &logger, "Arrow Based Set: ",
                                                        c.m_maxSize);
                    }
                    // This failure is not an ErrorException, so the handler below does not swallow
                    // it.
                    ADD_FAILURE() << "no error";
                }
                catch (const Kelvo::Support::ErrorException& e)
                {
                    EXPECT_EQ(c.m_key, e.GetLocalizableDiagnostic().GetMessageKey().GetAsUTF8());
                    EXPECT_EQ(110, e.GetComponentId());
                    // The first parameter is the caller's prefix, unchanged down to its trailing
                    // space, so the message can say which data was being read.
                    EXPECT_EQ("Arrow Based Set: ", e.GetLocalizableDiagnostic().GetParameters()[0].ToString().GetAsUTF8());
                }
            }
            // Nothing is written on failure.
            EXPECT_EQ("before", output);
            EXPECT_TRUE(c.m_input == data);
        }
        // No input: the string stays, one DEBUG message says so.
        KelvoTest::RecordingLogger logger(Kelvo::Support::LOG_DEBUG);
        std::string data = "unchanged";
        // The count of 0 decides, not the string, which does hold bytes. They are neither
        // decompressed nor cleared.
        DSLZ4Utilities::DSLZ4FDcompress(data, 0, &logger, "p: ", SIZE_MAX);
        EXPECT_EQ("unchanged", data);
        // Entries with other texts are ignored, but a repeated message would raise the count to 2
        // and fail.
        std::size_t messages = 0;
        for (const auto& entry : logger.Entries())
        {
            messages += (entry.m_message == "p: No compressed data passed in. Not proceeding with decompression.") ? 1 : 0;
        }
        EXPECT_EQ(1u, messages);
    }
}
