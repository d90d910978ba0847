/*
 * Streams text through converters obtained from a WideStreamConverterFactory and compares the
 * joined output with what ICU gives for the whole text in one call. Stream acts as the caller: it
 * hands over a target buffer and source chunks, calls Convert until the text is used up, and
 * collects what each buffer received. Reference and Encode supply the expected bytes, while KindOf
 * and Name show which implementation the factory picked. The tests sweep chunk and buffer sizes,
 * then pin down split characters, terminators, lone surrogates, Reset and argument checks with
 * exact byte counts.
 */
#include "Support/PlatformAbstraction/ICU/WideStreamConverterFactory.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <unicode/ucnv.h>

#include "ConverterTestHelpers.h"
#include "Support/EncodingInfo.h"
#include "Support/PlatformAbstraction/ICU/ICUUtils.h"
#include "Support/PlatformAbstraction/ICU/SiconvStreamConverter.h"
#include "Support/PlatformAbstraction/ICU/WideStreamBlitter.h"
#include "Support/PlatformAbstraction/ICU/WideStreamConverter.h"

namespace Kelvo::Support
{
    namespace
    {
        using namespace ConverterTestHelpers;

        const EncodingType SJIS = EncodingType(18);
        const EncodingType ISO2022JP = EncodingType(24);

        enum class Kind
        {
            Blitter,
            Siconv,
            ICU
        };

        // Finds the implementation behind the interface by trying the casts in turn. An object of
        // none of the three classes records a failure but is still reported as ICU, because a
        // non-fatal expectation lets the function return.
        Kind KindOf(const IWideStreamConverter& in_converter)
        {
            if (nullptr != dynamic_cast<const WideStreamBlitter*>(&in_converter))
            {
                return Kind::Blitter;
            }
            if (nullptr != dynamic_cast<const SiconvStreamConverter*>(&in_converter))
            {
                return Kind::Siconv;
            }
            EXPECT_NE(nullptr, dynamic_cast<const WideStreamConverter*>(&in_converter));
            return Kind::ICU;
        }

        // The words go into failure messages and are compared with EXPECT_STREQ, so a wrong kind
        // prints as a word instead of an enum value.
        const char* Name(Kind in_kind)
        {
            return (Kind::Blitter == in_kind) ? "blitter" : ((Kind::Siconv == in_kind) ? "transcoder" : "ICU");
        }

        /// The whole text converted by ICU in one call.
        std::string Reference(const std::string& in_source, EncodingType in_from, EncodingType in_to)
        {
            // The output is sized ahead for the worst growth: one UTF-8 byte can become four in
            // UTF-32, and a two-byte UTF-16 kanji takes eight in ISO-2022-JP with its escapes. The
            // extra 16 bytes keep the buffer usable for an empty source.
            std::vector<char> output(in_source.size() * 8 + 16);
            UErrorCode status = U_ZERO_ERROR;
            // ucnv_convert opens fresh converters for each call, so no shift state or held byte
            // carries over from one reference to the next. The lengths are in bytes and given
            // explicitly, so zero bytes inside UTF-16 and UTF-32 text do not end the source.
            const std::int32_t length = ucnv_convert(ICUUtils::GetEncoding(in_to), ICUUtils::GetEncoding(in_from),
                output.data(), static_cast<std::int32_t>(output.size()), in_source.data(),
                static_cast<std::int32_t>(in_source.size()), &status);
            EXPECT_TRUE(U_SUCCESS(status)) << u_errorName(status);
            return std::string(output.data(), static_cast<std::size_t>(length));
        }

        /// The text encoded by ICU.
        std::string Encode(const std::u16string& in_text, EncodingType in_encoding)
        {
            return Reference(UTF16LE(in_text), ENC_UTF16_LE, in_encoding);
        }

        /// Runs one value through the calling protocol: chunks of in_chunkSize source bytes,
        /// output buffers of in_bufferSize bytes. Returns the bytes each buffer received;
        /// with a NUL, checks that every buffer ends with one NUL unit behind its text.
        std::vector<std::string> Stream(
            IWideStreamConverter& io_converter,
            const std::string& in_source,
            std::size_t in_chunkSize,
            std::size_t in_bufferSize,
            std::int32_t in_nulWidth)
        {
            std::vector<std::string> outputs;
            // The eight spare bytes hold the marker that take() looks at right behind the size
            // told to the converter. They also keep the NUL comparison inside the vector when the
            // count equals the buffer size.
            std::vector<char> buffer(in_bufferSize + 8);
            const auto setBuffer = [&] {
                // The refill wipes what the previous buffer held, so old text or an old NUL cannot
                // pass for fresh output.
                std::memset(buffer.data(), '#', buffer.size());
                io_converter.SetTargetBuffer(buffer.data(), static_cast<std::int32_t>(in_bufferSize));
            };
            // Records one returned buffer. The count excludes the NUL, so the terminator is looked
            // for directly behind the text. A buffer narrower than the NUL cannot hold one, and
            // that check is skipped.
            const auto take = [&](std::int32_t in_count) {
                EXPECT_LE(static_cast<std::size_t>(in_count), in_bufferSize);
                outputs.emplace_back(buffer.data(), static_cast<std::size_t>(in_count));
                if ((in_nulWidth > 0) && (in_bufferSize >= static_cast<std::size_t>(in_nulWidth)))
                {
                    EXPECT_EQ(std::string(static_cast<std::size_t>(in_nulWidth), '\0'),
                        std::string(buffer.data() + in_count, static_cast<std::size_t>(in_nulWidth)));
                }
                EXPECT_EQ('#', buffer[in_bufferSize]) << "wrote past the buffer";
            };

            setBuffer();
            std::size_t position = 0;
            for (int guard = 0; guard < 100000; ++guard)
            {
                // The last chunk may be shorter than the others. An empty source gives a count of
                // 0 with last already true, so the converter still gets one Convert call and can
                // write its terminator.
                const std::size_t count = std::min(in_chunkSize, in_source.size() - position);
                const bool last = (position + count) == in_source.size();
                io_converter.SetSourceBuffer(in_source.data() + position, static_cast<std::int32_t>(count));
                position += count;
                for (;;)
                {
                    const std::int32_t result = io_converter.Convert(last);
                    // A negative result means the chunk is used up and the target buffer still has
                    // room. The same target stays in place for the next chunk, so output builds up
                    // in it over several calls. With last set there is no further chunk to ask
                    // for, hence the expectation.
                    if (result < 0)
                    {
                        EXPECT_FALSE(last);
                        break;
                    }
                    take(result);
                    setBuffer();
                    // A full buffer does not mean the end of the text: converted bytes may still
                    // wait inside the converter after the source is used up. Only HasDataToConvert
                    // tells whether another buffer is needed.
                    if (last && !io_converter.HasDataToConvert())
                    {
                        return outputs;
                    }
                    // A converter that keeps returning empty buffers would loop here forever,
                    // since the outer guard counts chunks and not buffers.
                    if (outputs.size() > 100000)
                    {
                        ADD_FAILURE() << "no progress";
                        return outputs;
                    }
                }
            }
            ADD_FAILURE() << "no progress";
            return outputs;
        }

        std::string Join(const std::vector<std::string>& in_parts)
        {
            std::string result;
            for (const std::string& part : in_parts)
            {
                result += part;
            }
            return result;
        }

        // One factory is switched between the two modes, so the setting has to apply to converters
        // created after the call. Just three rows differ between the modes, UTF-8 to UTF-16 LE,
        // UTF-8 to UTF-32 LE and IBM 5348 to UTF-8; the others must ignore the switch.
        TEST(WideStreamConverterTest, FactoryChoosesTheKindByPair)
        {
            struct Row
            {
                EncodingType m_source;
                EncodingType m_target;
                Kind m_withTranscoders;
                Kind m_withoutTranscoders;
            };
            const Row rows[] = {
                {ENC_US_ASCII, ENC_UTF8, Kind::Blitter, Kind::Blitter},
                {ENC_US_ASCII, ENC_UTF16_LE, Kind::ICU, Kind::ICU},
                {ENC_US_ASCII, SJIS, Kind::ICU, Kind::ICU},          // not an ASCII superset
                {ENC_US_ASCII, EncodingType(82), Kind::Blitter, Kind::Blitter},
                {SJIS, SJIS, Kind::Blitter, Kind::Blitter},
                {ENC_CP1252, ENC_IBM_5348, Kind::Blitter, Kind::Blitter},
                {ENC_IBM_5348, ENC_CP1252, Kind::Blitter, Kind::Blitter},
                {ENC_UTF8, ENC_UTF16_LE, Kind::Siconv, Kind::ICU},
                {ENC_UTF8, ENC_UTF32_LE, Kind::Siconv, Kind::ICU},
                {ENC_IBM_5348, ENC_UTF8, Kind::Siconv, Kind::ICU},
                {ENC_UTF16_LE, ENC_UTF32_LE, Kind::ICU, Kind::ICU}, // no transcoder for the pair
                {ENC_UTF16_LE, SJIS, Kind::ICU, Kind::ICU},
            };
            WideStreamConverterFactory factory;
            for (bool useSiconv : {true, false})
            {
                factory.SetUseSiconv(useSiconv);
                for (const Row& row : rows)
                {
                    const auto converter = factory.CreateStreamConverter(row.m_source, row.m_target, false);
                    EXPECT_STREQ(Name(useSiconv ? row.m_withTranscoders : row.m_withoutTranscoders), Name(KindOf(*converter)))
                        << row.m_source << " to " << row.m_target;
                    EXPECT_TRUE(converter->HasEncodings(row.m_source, row.m_target));
                    // Matching one of the encodings is not enough: a converter must refuse a pair
                    // it was not made for.
                    EXPECT_FALSE(converter->HasEncodings(row.m_target, ENC_MAX));
                }
            }
        }

        // A text and the pair it travels through. The texts in the table use only characters that
        // both encodings can represent, so no substitution blurs the comparison.
        struct PairRow
        {
            EncodingType m_source;
            EncodingType m_target;
            std::u16string m_text;
        };

        // Holds characters of one, two, three and four UTF-8 bytes: 21 bytes in UTF-8, 13 units in
        // UTF-16 and 12 characters in UTF-32. It must stay above s_pairs, which copies it during
        // dynamic initialization, and that runs in order of definition within a file.
        const std::u16string MIXED = u"a\u00E9\u20AC b\U0001F600\u00FF\u3042 end";

        const PairRow s_pairs[] = {
            {ENC_UTF8, ENC_UTF16_LE, MIXED},
            {ENC_UTF8, ENC_UTF32_BE, MIXED},
            {ENC_UTF16_LE, ENC_UTF8, MIXED},
            {ENC_UTF16_BE, ENC_UTF8, MIXED},
            {ENC_UTF8, ENC_LATIN1, u"caf\u00E9 cr\u00E8me \u00FF"},
            {ENC_CP1252, ENC_UTF8, u"\u20AC\u201Cquoted\u201D \u00E9"},
            {ENC_UTF16_LE, ENC_UTF32_LE, MIXED},
            {ENC_UTF16_BE, SJIS, u"a\u3042\u3044b\u3046"},
            {SJIS, ENC_UTF8, u"a\u3042\u3044b\u3046"},
            {ENC_UTF8, ISO2022JP, u"a\u3042\u3044b\u3046c"},
            {ENC_UTF8, ENC_UTF8, MIXED},
            // Pairs in a row: one lands on every buffer boundary.
            {ENC_UTF8, ENC_UTF16_LE, u"\U0001F600\U0001F600\U0001F600x\U0001F600\U0001F600"},
            {ENC_UTF16_BE, ENC_UTF16_LE, u"\U0001F600\U0001F600x\U0001F600"},
            {ENC_UTF16_LE, ENC_UTF16_LE, MIXED},
        };

        // Crosses each pair with both factory modes, with and without a NUL, five chunk sizes and
        // ten buffer sizes. The joined output must not depend on where source or target was cut;
        // what each single buffer may hold depends on the NUL and the target encoding.
        TEST(WideStreamConverterTest, EveryChunkingAndBufferSizeGivesTheWholeText)
        {
            WideStreamConverterFactory factory;
            for (bool useSiconv : {true, false})
            {
                factory.SetUseSiconv(useSiconv);
                for (const PairRow& pair : s_pairs)
                {
                    const std::string source = Encode(pair.m_text, pair.m_source);
                    const std::string expected = Reference(source, pair.m_source, pair.m_target);
                    for (bool nul : {false, true})
                    {
                        const auto converter = factory.CreateStreamConverter(pair.m_source, pair.m_target, nul);
                        // Without a NUL the smallest buffer is one byte, which spreads a UTF-32
                        // character over four buffers. With one, ISO-2022-JP needs six bytes more
                        // for the three-byte escapes before and after a kanji.
                        const std::int32_t nulWidth = nul ? EncodingInfo::GetNumBytesInCodeUnit(pair.m_target) : 0;
                        // With a NUL a buffer needs room for the widest character and the NUL.
                        // (A UTF-16 buffer needs room for one unit and the NUL.)
                        const std::size_t smallest = (2 == nulWidth) ? 4 : nul ? static_cast<std::size_t>(
                            EncodingInfo::GetMaxBytesPerCharacter(pair.m_target) + nulWidth + (ISO2022JP == pair.m_target ? 6 : 0)) : 1;
                        for (std::size_t chunk : {std::size_t{1}, std::size_t{2}, std::size_t{3}, std::size_t{5}, std::size_t{4096}})
                        {
                            for (std::size_t bufferSize = smallest; bufferSize <= smallest + 9; ++bufferSize)
                            {
                                // The same converter serves all chunk and buffer sizes of a pair,
                                // so each round also depends on Reset leaving nothing of the round
                                // before.
                                converter->Reset();
                                const std::vector<std::string> outputs = Stream(*converter, source, chunk, bufferSize, nulWidth);
                                const std::string context = std::string(Name(KindOf(*converter))) + " " +
                                    std::to_string(pair.m_source) + " to " + std::to_string(pair.m_target) +
                                    (nul ? " with NUL" : "") + ", chunks of " + std::to_string(chunk) + ", buffers of " +
                                    std::to_string(bufferSize);
                                ASSERT_EQ(Hex(expected), Hex(Join(outputs))) << context;
                                if (!nul)
                                {
                                    // Every buffer but the last is filled to the last byte.
                                    for (std::size_t i = 0; i + 1 < outputs.size(); ++i)
                                    {
                                        // The last buffer is left out because the text may end
                                        // anywhere in it. Writing the bound as i + 1 < size avoids
                                        // the wrap that size - 1 would give for an empty list.
                                        ASSERT_EQ(bufferSize, outputs[i].size()) << context << ", buffer " << i;
                                    }
                                }
                                else if (2 == nulWidth)
                                {
                                    // A UTF-16 buffer is filled to its last whole unit, a
                                    // surrogate pair split where it must be.
                                    const std::size_t text = (bufferSize - 2) & ~std::size_t{1};
                                    // With a buffer of 7 bytes, 5 remain beside the two-byte NUL
                                    // and rounding down to an even number gives 4, so two units
                                    // are expected. With 4 bytes it is one unit, and a surrogate
                                    // pair then takes two buffers.
                                    for (std::size_t i = 0; i + 1 < outputs.size(); ++i)
                                    {
                                        ASSERT_EQ(text, outputs[i].size()) << context << ", buffer " << i;
                                    }
                                }
                                else if ((ISO2022JP != pair.m_target) && (Kind::Blitter != KindOf(*converter)))
                                {
                                    // Every buffer holds whole characters.
                                    for (const std::string& output : outputs)
                                    {
                                        // Each buffer is decoded alone and encoded again. Half a
                                        // character decodes to a substitute and does not come back
                                        // as the same bytes: a lone E2 82 in UTF-8 would return as
                                        // EF BF BD. ISO-2022-JP is exempt because its bytes depend
                                        // on the mode set earlier, and the blitter because it
                                        // copies bytes.
                                        const std::string back = Reference(Reference(output, pair.m_target, ENC_UTF16_LE),
                                            ENC_UTF16_LE, pair.m_target);
                                        ASSERT_EQ(Hex(output), Hex(back)) << context;
                                        // The second check looks for U+FFFD in its UTF-8 form,
                                        // whatever the target encoding. It relies on no text in
                                        // the table containing that character itself.
                                        ASSERT_EQ(std::string::npos, Reference(output, pair.m_target, ENC_UTF8).find("\xEF\xBF\xBD"))
                                            << context << ": a character was split";
                                    }
                                }
                            }
                        }
                    }
                }
            }
        }

        TEST(WideStreamConverterTest, LeadByteAtTheEndOfAChunkWaitsForTheNextChunk)
        {
            WideStreamConverterFactory factory;
            const auto converter = factory.CreateStreamConverter(ENC_UTF8, ENC_UTF16_LE, false);
            // A new factory is expected to choose the transcoder without a call to SetUseSiconv.
            // The split lead byte is meant for that implementation, so another kind stops the
            // test.
            ASSERT_EQ(Kind::Siconv, KindOf(*converter));
            char buffer[16];
            converter->SetTargetBuffer(buffer, sizeof(buffer));
            converter->SetSourceBuffer("a\xC3", 2);
            // The 'a' is written, but 16 bytes are far from full and C3 cannot be decoded alone,
            // so the converter asks for more source instead of returning a count.
            EXPECT_EQ(-1, converter->Convert(false));
            EXPECT_TRUE(converter->HasPendingSource());
            converter->SetSourceBuffer("\xA9z", 2);
            // A9 completes C3 to U+00E9. The result counts everything in the target buffer since
            // it was set, including the 'a' from the first call: three units of two bytes make 6.
            EXPECT_EQ(6, converter->Convert(true));
            EXPECT_EQ(UTF16LE(u"a\u00E9z"), std::string(buffer, 6));
            EXPECT_FALSE(converter->HasDataToConvert());
        }

        TEST(WideStreamConverterTest, ACharacterSplitOverTwoByteOutputs)
        {
            // Without a NUL the Euro sign fills one buffer and starts the next.
            WideStreamConverterFactory factory;
            for (bool useSiconv : {true, false})
            {
                factory.SetUseSiconv(useSiconv);
                const auto converter = factory.CreateStreamConverter(ENC_UTF16_LE, ENC_UTF8, false);
                // E2 82 AC does not fit two bytes. After the first buffer the whole source has
                // been supplied, so HasDataToConvert must still report the waiting AC, or Stream
                // would stop with one output.
                const std::vector<std::string> outputs = Stream(*converter, UTF16LE(u"\u20AC"), 2, 2, 0);
                ASSERT_EQ(2u, outputs.size()) << Name(KindOf(*converter));
                EXPECT_EQ("E2 82", Hex(outputs[0]));
                EXPECT_EQ("AC", Hex(outputs[1]));
            }
        }

        // One value is drawn through ever-changing buffer sizes while the source is set only once.
        // The 'b' left over from the first buffer must survive two buffers too small for it and
        // appear in the last one.
        TEST(WideStreamConverterTest, SmallBuffersWithANul)
        {
            WideStreamConverterFactory factory;
            for (bool useSiconv : {true, false})
            {
                factory.SetUseSiconv(useSiconv);
                const auto converter = factory.CreateStreamConverter(ENC_UTF8, ENC_UTF16_LE, true);
                char buffer[8];

                // Four bytes: one unit and the NUL.
                std::memset(buffer, '#', sizeof(buffer));
                converter->SetTargetBuffer(buffer, 4);
                converter->SetSourceBuffer("ab", 2);
                EXPECT_EQ(2, converter->Convert(true));
                EXPECT_EQ(UTF16LEZ(u"a"), std::string(buffer, 4));

                // Three bytes: only the NUL.
                std::memset(buffer, '#', sizeof(buffer));
                // One byte remains beside the two-byte NUL, less than a unit. The result is 0
                // although 'b' is waiting, so 0 alone does not mean the end of the text; the third
                // byte keeps its marker.
                converter->SetTargetBuffer(buffer, 3);
                EXPECT_EQ(0, converter->Convert(true));
                EXPECT_EQ(UTF16LEZ(u"") + "#", std::string(buffer, 3));

                // One byte: complete at once, nothing written.
                std::memset(buffer, '#', sizeof(buffer));
                // One byte cannot take even the NUL. The call must still return 0 and not a
                // negative value, which would ask the caller for more source.
                converter->SetTargetBuffer(buffer, 1);
                EXPECT_EQ(0, converter->Convert(true));
                EXPECT_EQ('#', buffer[0]);
                EXPECT_TRUE(converter->HasDataToConvert());

                converter->SetTargetBuffer(buffer, 8);
                EXPECT_EQ(2, converter->Convert(true));
                EXPECT_EQ(UTF16LEZ(u"b"), std::string(buffer, 4));
                EXPECT_FALSE(converter->HasDataToConvert());
            }

            // The byte copier too.
            const auto blitter = factory.CreateStreamConverter(ENC_UTF16_LE, ENC_UTF16_LE, true);
            char buffer[4] = {'#', '#', '#', '#'};
            blitter->SetTargetBuffer(buffer, 1);
            blitter->SetSourceBuffer("a\0", 2);
            EXPECT_EQ(0, blitter->Convert(true));
            EXPECT_EQ('#', buffer[0]);
        }

        // In the first part the room beside the NUL is 2 bytes: 'a' takes one, and the two-byte 82
        // A0 no longer fits. The first buffer therefore returns one byte and leaves the other
        // unused.
        TEST(WideStreamConverterTest, DoubleByteCharacterThatDoesNotFitMovesWholeToTheNextBuffer)
        {
            WideStreamConverterFactory factory;
            const auto converter = factory.CreateStreamConverter(ENC_UTF16_LE, SJIS, true);
            ASSERT_EQ(Kind::ICU, KindOf(*converter));
            const std::vector<std::string> outputs = Stream(*converter, UTF16LE(u"a\u3042"), 100, 3, 1);
            ASSERT_EQ(2u, outputs.size());
            EXPECT_EQ("a", outputs[0]);
            EXPECT_EQ("82 A0", Hex(outputs[1]));

            // Room for one byte of the character: the buffer gets only the NUL, and the
            // whole character goes into the next buffer.
            converter->Reset();
            char buffer[8];
            std::memset(buffer, '#', sizeof(buffer));
            const std::string source = UTF16LE(u"\u3042");
            converter->SetTargetBuffer(buffer, 2);
            converter->SetSourceBuffer(source.data(), static_cast<std::int32_t>(source.size()));
            EXPECT_EQ(0, converter->Convert(true));
            // 23 is the marker '#': the byte the character could have started in must stay
            // untouched, not hold a stray lead byte.
            EXPECT_EQ("00 23", Hex(std::string(buffer, 2)));
            EXPECT_TRUE(converter->HasDataToConvert());
            // No new source is set, so the character has to come from what the converter kept when
            // the previous buffer was too small.
            converter->SetTargetBuffer(buffer, 3);
            EXPECT_EQ(2, converter->Convert(true));
            EXPECT_EQ("82 A0 00", Hex(std::string(buffer, 3)));
            EXPECT_FALSE(converter->HasDataToConvert());
        }

        TEST(WideStreamConverterTest, StatefulCharacterMovesWithItsEscapesToTheNextBuffer)
        {
            // One kanji at the end of the text is 8 bytes in ISO-2022-JP: the escape into
            // kanji mode, the character, the escape back. With a NUL none of it fits 6 or 7
            // bytes of room; it is held back whole until a buffer takes all 8.
            WideStreamConverterFactory factory;
            const auto converter = factory.CreateStreamConverter(ENC_UTF16_LE, ISO2022JP, true);
            ASSERT_EQ(Kind::ICU, KindOf(*converter));
            const std::string source = UTF16LE(u"\u3042");
            char buffer[16];
            converter->SetSourceBuffer(source.data(), static_cast<std::int32_t>(source.size()));
            // Sizes 7 and 8 leave 6 and 7 bytes beside the NUL. The source is set once before the
            // loop, so the character has to survive two refusals in a row, each giving an empty
            // but terminated buffer.
            for (std::int32_t size : {7, 8})
            {
                std::memset(buffer, '#', sizeof(buffer));
                converter->SetTargetBuffer(buffer, size);
                EXPECT_EQ(0, converter->Convert(true)) << size;
                EXPECT_EQ('\0', buffer[0]) << size;
                EXPECT_TRUE(converter->HasDataToConvert()) << size;
            }
            std::memset(buffer, '#', sizeof(buffer));
            // Nine bytes are the eight of the kanji with both escapes plus the NUL, the smallest
            // buffer that can take it.
            converter->SetTargetBuffer(buffer, 9);
            EXPECT_EQ(8, converter->Convert(true));
            EXPECT_EQ(Hex(Encode(u"\u3042", ISO2022JP) + std::string(1, '\0')), Hex(std::string(buffer, 9)));
            EXPECT_FALSE(converter->HasDataToConvert());
        }

        // With the last flag set, Convert returns what it has instead of asking for more source.
        // The three pairs cover different targets, so the rule does not hang on one encoding.
        TEST(WideStreamConverterTest, LastChunkReturnsAPartlyFilledBuffer)
        {
            WideStreamConverterFactory factory;
            for (auto [source, target] : {std::pair{ENC_UTF8, ENC_UTF8}, std::pair{ENC_UTF8, ENC_UTF16_LE},
                     std::pair{ENC_UTF8, SJIS}})
            {
                const auto converter = factory.CreateStreamConverter(source, target, false);
                char buffer[64];
                converter->SetTargetBuffer(buffer, sizeof(buffer));
                converter->SetSourceBuffer("abc", 3);
                // Each letter of "abc" is a single code unit in these targets, so the size is
                // three units: 3 bytes for UTF-8, 6 for UTF-16.
                const std::int32_t expected = 3 * EncodingInfo::GetNumBytesInCodeUnit(target);
                EXPECT_EQ(expected, converter->Convert(true)) << Name(KindOf(*converter));
                EXPECT_FALSE(converter->HasDataToConvert());
                // Asked again, the buffer stays as it is.
                EXPECT_EQ(expected, converter->Convert(true));
            }
        }

        // An empty value needs one buffer holding just the terminator. That must work whether an
        // empty source was set or none at all, so a converter has to treat a missing source as an
        // empty one.
        TEST(WideStreamConverterTest, EmptyValuesGiveAnEmptyTerminatedBuffer)
        {
            WideStreamConverterFactory factory;
            for (auto [source, target] : {std::pair{ENC_UTF16_LE, ENC_UTF16_LE}, std::pair{ENC_UTF8, ENC_UTF16_LE},
                     std::pair{ENC_UTF8, SJIS}})
            {
                for (bool setSource : {false, true})
                {
                    const auto converter = factory.CreateStreamConverter(source, target, true);
                    char buffer[8];
                    std::memset(buffer, '#', sizeof(buffer));
                    converter->SetTargetBuffer(buffer, sizeof(buffer));
                    if (setSource)
                    {
                        converter->SetSourceBuffer("", 0);
                    }
                    EXPECT_EQ(0, converter->Convert(true)) << Name(KindOf(*converter));
                    EXPECT_EQ(std::string(EncodingInfo::GetNumBytesInCodeUnit(target), '\0'),
                        std::string(buffer, EncodingInfo::GetNumBytesInCodeUnit(target)));
                    EXPECT_FALSE(converter->HasDataToConvert());
                }
            }
        }

        TEST(WideStreamConverterTest, SurrogatePairAcrossThePivotBoundary)
        {
            // The pivot ends between the two halves of the pair: it must come out whole.
            std::u16string text(WideStreamConverter::PIVOT_SIZE - 1, u'x');
            // The units before the pair fill the pivot except for its last place. With a pivot of
            // 4 units, three 'x' come first, the high surrogate is the fourth unit and the low
            // surrogate starts the next round.
            text += u"\U0001F600yz";
            const std::string source = Encode(text, ENC_UTF16_BE);
            const std::string expected = Encode(text, ENC_UTF32_LE);
            WideStreamConverterFactory factory;
            for (bool nul : {false, true})
            {
                // The text has PIVOT_SIZE + 2 characters, or 4 * PIVOT_SIZE + 8 bytes in UTF-32.
                // The large buffer takes it all at once with its NUL, so the pivot is the only
                // boundary there; 64 bytes add buffer boundaries.
                for (std::size_t bufferSize : {std::size_t{64}, std::size_t{4 * WideStreamConverter::PIVOT_SIZE + 64}})
                {
                    const auto converter = factory.CreateStreamConverter(ENC_UTF16_BE, ENC_UTF32_LE, nul);
                    ASSERT_EQ(Kind::ICU, KindOf(*converter));
                    EXPECT_EQ(Hex(expected), Hex(Join(Stream(*converter, source, source.size(), bufferSize, nul ? 4 : 0))))
                        << "NUL " << nul << ", buffers of " << bufferSize;
                }
            }
        }

        TEST(WideStreamConverterTest, IncompleteCharacterAtTheEndOfTheText)
        {
            WideStreamConverterFactory factory;
            for (bool useSiconv : {true, false})
            {
                factory.SetUseSiconv(useSiconv);
                const auto converter = factory.CreateStreamConverter(ENC_UTF8, ENC_UTF16_LE, false);
                // One-byte chunks make the converter hold E2 and then 82. At the end the two held
                // bytes become one U+FFFD, not one for each byte.
                EXPECT_EQ(UTF16LE(u"a\uFFFD"), Join(Stream(*converter, "a\xE2\x82", 1, 64, 0))) << Name(KindOf(*converter));
            }

            // A lone byte at the end of a UTF-16 text: the transcoders drop it, ICU
            // substitutes it; nothing stays pending.
            for (bool useSiconv : {true, false})
            {
                factory.SetUseSiconv(useSiconv);
                const auto converter = factory.CreateStreamConverter(ENC_UTF16_LE, ENC_UTF8, false);
                // The first chunk of three bytes ends in the middle of 'b', whose zero byte comes
                // with the second chunk. The 'b' must be put together again, and only the final
                // 'c' byte remains without a partner.
                EXPECT_EQ(useSiconv ? "ab" : "ab\xEF\xBF\xBD", Join(Stream(*converter, Bytes("a\0b\0c", 5), 3, 64, 0)));
                EXPECT_FALSE(converter->HasDataToConvert());
            }
        }

        // The source literal is written in two pieces because 'b' is a hexadecimal digit and would
        // otherwise be read as part of the \xD8 escape.
        TEST(WideStreamConverterTest, UnpairedSurrogatesAcrossChunksLoseNoByte)
        {
            // 'a', two unpaired high surrogates, 'b'; the first chunk ends one byte into the
            // second surrogate and the next chunk brings one byte.
            const std::string source = Bytes("a\0\x3D\xD8\x3D\xD8" "b\0", 8);
            WideStreamConverterFactory factory;
            const auto converter = factory.CreateStreamConverter(ENC_UTF16_LE, ENC_UTF8, false);
            ASSERT_EQ(Kind::Siconv, KindOf(*converter));
            char buffer[32];
            converter->SetTargetBuffer(buffer, sizeof(buffer));
            converter->SetSourceBuffer(source.data(), 5);
            // The five bytes are 'a', a complete high surrogate and one byte of the next unit. The
            // surrogate cannot be settled before the next unit is known, so three bytes are open
            // when the chunk ends.
            EXPECT_EQ(-1, converter->Convert(false));
            converter->SetSourceBuffer(source.data() + 5, 1);
            // The sixth byte completes the second surrogate. This settles the first one as
            // unpaired, but now the second waits for its successor.
            EXPECT_EQ(-1, converter->Convert(false));
            converter->SetSourceBuffer(source.data() + 6, 2);
            // The 'b' is no low surrogate, so the second high surrogate is replaced as well: 1 + 3
            // + 3 + 1 gives 8 bytes. Below, std::max keeps a negative result from turning into a
            // huge size when a string is built from it.
            const std::int32_t length = converter->Convert(true);
            EXPECT_EQ("61 EF BF BD EF BF BD 62", Hex(std::string(buffer, static_cast<std::size_t>(std::max(length, 0)))));
            EXPECT_EQ(Reference(source, ENC_UTF16_LE, ENC_UTF8), std::string(buffer, static_cast<std::size_t>(std::max(length, 0))));
        }

        // Each row abandons a value in a different state, and then "xyz" must come out as from a
        // new converter. Leftovers would show at its start: held E2 82 as a substitute, a kanji
        // mode as an extra escape.
        TEST(WideStreamConverterTest, ResetStartsANewValueClean)
        {
            WideStreamConverterFactory factory;
            struct Row
            {
                EncodingType m_source;
                EncodingType m_target;
                std::string m_abandoned;
            };
            const Row rows[] = {
                {ENC_UTF8, ENC_UTF16_LE, "abc\xE2\x82"},         // held bytes of a character
                {ENC_UTF16_LE, ENC_UTF8, UTF16LE(u"\u20AC\u20AC\u20AC")},
                {ENC_UTF16_LE, ISO2022JP, UTF16LE(u"\u3042\u3044\u3046\u3048")}, // shifted state
                {ENC_UTF16_BE, ENC_UTF8, Bytes("\xD8\x3D", 2)},  // a high surrogate
            };
            for (bool nul : {false, true})
            {
                // A small buffer leaves output pending; a large one takes all of it, while
                // the converters may still hold state.
                for (const Row& row : rows)
                for (std::int32_t bufferSize : {nul ? 9 : 4, 64})
                {
                    // Three Euro signs take 9 bytes in UTF-8. That is more than the small buffer
                    // of 4, or than the 8 bytes that a buffer of 9 leaves beside the NUL, so
                    // output stays pending; 64 bytes take them all.
                    const auto converter = factory.CreateStreamConverter(row.m_source, row.m_target, nul);
                    char buffer[64];
                    converter->SetTargetBuffer(buffer, bufferSize);
                    converter->SetSourceBuffer(row.m_abandoned.data(), static_cast<std::int32_t>(row.m_abandoned.size()));
                    // The last flag stays false so that the converter keeps its state instead of
                    // closing the text. The result is ignored, since either a full buffer or a
                    // request for more source is fine here.
                    converter->Convert(false);
                    converter->Reset();

                    const std::string next = Encode(u"xyz", row.m_source);
                    const std::string output = Join(Stream(*converter, next, next.size(), 64, nul ? EncodingInfo::GetNumBytesInCodeUnit(row.m_target) : 0));
                    EXPECT_EQ(Hex(Encode(u"xyz", row.m_target)), Hex(output))
                        << Name(KindOf(*converter)) << " " << row.m_source << " to " << row.m_target << " NUL " << nul
                        << ", first buffer " << bufferSize;
                }
            }
        }

        // A null source is refused when it comes with a length but accepted with length 0. A
        // length of -1 is an error and not another way to write KELVO_NTS, which the calls further
        // down accept.
        TEST(WideStreamConverterTest, BufferArgumentsAreChecked)
        {
            WideStreamConverterFactory factory;
            const auto converter = factory.CreateStreamConverter(ENC_UTF16_LE, ENC_UTF8, false);
            char buffer[8];
            EXPECT_THROW(converter->SetSourceBuffer(nullptr, 2), std::runtime_error);
            EXPECT_THROW(converter->SetTargetBuffer(buffer, -1), std::runtime_error);
            // Eight bytes from this address run past the top of the address space, so the end of
            // the buffer would wrap round. The pointer must be rejected by arithmetic alone, as
            // nothing may be read or written there.
            EXPECT_THROW(converter->SetTargetBuffer(reinterpret_cast<void*>(UINTPTR_MAX - 2), 8), std::runtime_error);
            converter->SetSourceBuffer(nullptr, 0);

            // KELVO_NTS measures in the encoding of that side.
            const std::string source = UTF16LE(std::u16string(u"ab\0c", 4));
            converter->SetTargetBuffer(buffer, sizeof(buffer));
            // The length has to be found in two-byte units: the text ends at the zero unit after
            // 'b', giving 2 characters. A search for a single zero byte would already stop inside
            // 'a'.
            converter->SetSourceBuffer(source.data(), KELVO_NTS);
            EXPECT_EQ(2, converter->Convert(true));
            EXPECT_EQ("ab", std::string(buffer, 2));

            char target[] = "wxy";
            converter->Reset();
            // The target is measured as UTF-8, so the text already in it sets the capacity: "wxy"
            // gives 3 bytes.
            converter->SetTargetBuffer(target, KELVO_NTS);
            const std::string longer = UTF16LE(u"abcdef");
            converter->SetSourceBuffer(longer.data(), 12);
            // The last flag is false, but the buffer is full after three characters, so the count
            // is returned and not a request for more source.
            EXPECT_EQ(3, converter->Convert(false));
            EXPECT_EQ("abc", std::string(target, 3));
        }
    }
}
