/*
 * Runs the data sources built by SqlConverterFactory against an in-memory upstream and checks the
 * bytes, the answers and the calls made upstream. A test creates metadata with Meta and a data
 * source with Source, puts a value into m_upstream with NextRow, and pulls windows through
 * DataRequest objects whose offset and size count bytes of the target. Small converters registered
 * by FillTestConverters do the hex, binary and integer work. The data source gets the address of
 * the upstream's row number, so a new value has to come through NextRow to count as a new row.
 */
#include "Support/TypedDataWrapper/IDataSource.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sqlext.h>

#include "Support/TypedDataWrapper/BinaryToHexDataSource.h"
#include "Support/TypedDataWrapper/ConversionResult.h"
#include "Support/TypedDataWrapper/DataRequest.h"
#include "Support/TypedDataWrapper/EncodingConvertingDataSource.h"
#include "Support/TypedDataWrapper/HexToBinaryDataSource.h"
#include "Support/TypedDataWrapper/ISqlToSqlConverter.h"
#include "Support/TypedDataWrapper/MultiPartConvertingDataSource.h"
#include "Support/TypedDataWrapper/PassthroughDataSource.h"
#include "Support/TypedDataWrapper/SingleShotConvertingDataSource.h"
#include "Support/TypedDataWrapper/SqlConverterFactory.h"
#include "Support/TypedDataWrapper/SqlData.h"
#include "Support/TypedDataWrapper/SqlDataFactory.h"
#include "Support/TypedDataWrapper/SqlFixedLengthType.h"
#include "Support/TypedDataWrapper/SqlTypeMetadata.h"
#include "Support/TypedDataWrapper/SqlVarLengthOwnedType.h"
#include "TDWTestHelpers.h"
#include "ValueTestHelpers.h"

namespace Kelvo::Support
{
    namespace
    {
        /// An upstream holding one value per row: serves any window of its bytes, or the value
        /// whole into a fixed-size holder. Counts its calls.
        class MemoryUpstream : public IDataSource
        {
        public:
            enum class Total
            {
                KNOWN,    ///< answers the bytes remaining
                UNKNOWN   ///< answers SQL_NO_TOTAL while bytes remain
            };

            // Answers the bytes left from the requested offset, including the piece just
            // delivered, not the size of that piece. With 20 bytes held, offset 0 and size 8
            // deliver 8 bytes and answer 20.
            std::int64_t RetrieveData(DataRequest& io_request) override
            {
                ++m_calls;
                // Logged before the early returns, so requests for NULL and default rows are
                // recorded too.
                m_requests.emplace_back(io_request.GetOffset(), io_request.GetMaxSize());
                SqlData* holder = io_request.GetSqlData();
                // A default is flagged on the request while NULL is flagged on the holder. The
                // default is checked first, so it wins if both flags are set.
                if (m_isDefault)
                {
                    io_request.SetDefault(true);
                    return 0;
                }
                if (m_isNull)
                {
                    holder->SetNull(true);
                    return 0;
                }
                // Fixed-size values ignore offset and size. The holder decides how many bytes are
                // copied, so m_value must contain at least that many.
                if (!holder->GetMetadata()->IsCharacterOrBinaryType())
                {
                    std::memcpy(holder->GetBuffer(), m_value.data(), holder->GetLength());
                    return holder->GetLength();
                }
                const std::int64_t size = static_cast<std::int64_t>(m_value.size());
                // An offset past the end is clamped to the size, which gives an empty piece and
                // the answer 0 instead of a read outside the value.
                const std::int64_t offset = std::min(io_request.GetOffset(), size);
                const std::int64_t remaining = size - offset;
                const std::int64_t maxSize = io_request.GetMaxSize();
                // A maximum of -1 means everything from the offset on.
                const std::int64_t piece = (-1 == maxSize) ? remaining : std::min(maxSize, remaining);
                holder->SetLength(static_cast<std::uint32_t>(piece));
                if (piece > 0)
                {
                    std::memcpy(holder->GetBuffer(), m_value.data() + offset, static_cast<std::size_t>(piece));
                }
                // The last piece also answers SQL_NO_TOTAL, because only its size is looked at.
                // The end shows as an empty piece with the answer 0.
                if ((Total::UNKNOWN == m_total) && (piece > 0))
                {
                    return SQL_NO_TOTAL;
                }
                return remaining;
            }

            /// Moves to the next row with a new value.
            void NextRow(const std::string& in_value)
            {
                // The changed number marks the new row. The NULL and default flags are cleared
                // below, so a test must set them after this call; m_total, m_calls and m_requests
                // carry over from row to row.
                ++m_row;
                m_value = in_value;
                m_isNull = false;
                m_isDefault = false;
            }

            std::string m_value;
            bool m_isNull = false;
            bool m_isDefault = false;
            Total m_total = Total::KNOWN;
            // Source passes the address of this field to the data source, which can therefore see
            // a new row without being told.
            std::int64_t m_row = 100;
            int m_calls = 0;
            // Offset and maximum size of each request in order of arrival. It grows for the whole
            // test unless the test clears it.
            std::vector<std::pair<std::int64_t, std::int64_t>> m_requests;
        };

        // Test converters standing in for the conversion families ------------------------

        std::uint32_t CodeUnitOf(const SqlData& in_data)
        {
            // Bytes per code unit; every encoding other than UTF-16LE counts as one byte.
            return (ENC_UTF16_LE == in_data.GetMetadata()->GetEncoding()) ? 2 : 1;
        }

        /// Binary to upper-case hex text in UTF-8 or UTF-16LE.
        class HexWriter : public ISqlToSqlConverter
        {
        public:
            std::unique_ptr<ConversionResult> Convert(SqlData& in_source, SqlData& in_target) override
            {
                static const char DIGITS[] = "0123456789ABCDEF";
                const std::uint32_t unit = CodeUnitOf(in_target);
                const auto* bytes = static_cast<const unsigned char*>(in_source.GetBuffer());
                // Each source byte becomes two digits of one unit each, so one byte takes 2 bytes
                // in UTF-8 and 4 in UTF-16LE. The length is set before the buffer is fetched, so
                // that the pointer is taken after any resizing.
                in_target.SetLength(in_source.GetLength() * 2 * unit);
                auto* out = static_cast<unsigned char*>(in_target.GetBuffer());
                for (std::uint32_t i = 0; i < in_source.GetLength(); ++i)
                {
                    const char pair[2] = {DIGITS[bytes[i] >> 4], DIGITS[bytes[i] & 15]};
                    for (int d = 0; d < 2; ++d)
                    {
                        // Clearing the whole unit first leaves the high byte of a UTF-16LE unit at
                        // zero; the digit then goes into the low byte, which comes first.
                        std::memset(out, 0, unit);
                        *out = static_cast<unsigned char>(pair[d]);
                        out += unit;
                    }
                }
                return nullptr;
            }
        };

        // Counts the calls to HexReader::Convert, including those that fail. It is shared by all
        // tests in the program, so a test resets it before counting.
        int s_hexReads = 0;

        /// Hex text in UTF-8 or UTF-16LE to binary; anything but a hex digit is an error.
        class HexReader : public ISqlToSqlConverter
        {
        public:
            std::unique_ptr<ConversionResult> Convert(SqlData& in_source, SqlData& in_target) override
            {
                ++s_hexReads;
                const std::uint32_t unit = CodeUnitOf(in_source);
                const auto* text = static_cast<const unsigned char*>(in_source.GetBuffer());
                // Two digits make one byte: 8 bytes of UTF-16LE text give 8 / (2 * 2) = 2 bytes.
                const std::uint32_t count = in_source.GetLength() / (2 * unit);
                in_target.SetLength(count);
                auto* out = static_cast<unsigned char*>(in_target.GetBuffer());
                for (std::uint32_t i = 0; i < count; ++i)
                {
                    int value = 0;
                    for (int d = 0; d < 2; ++d)
                    {
                        // Steps by whole units and takes the first byte of each. In UTF-16LE the
                        // digits of byte 1 are at positions 4 and 6.
                        const char c = static_cast<char>(text[(2 * i + static_cast<std::uint32_t>(d)) * unit]);
                        const char* digit = std::strchr("0123456789ABCDEF", c);
                        // strchr also finds the terminator of the digit string, so a zero
                        // character would pass as a digit of value 16 without the second check.
                        // Lower-case digits are not in the string and count as errors.
                        if ((nullptr == digit) || ('\0' == c))
                        {
                            return ConversionResult::MAKE_NEW_INVALID_CHAR_VAL_FOR_CAST();
                        }
                        // The first digit ends up as the high half: for "0C" the value goes from 0
                        // to 0 * 16 + 12 = 12.
                        value = value * 16 + static_cast<int>(digit - "0123456789ABCDEF");
                    }
                    out[i] = static_cast<unsigned char>(value);
                }
                return nullptr;
            }
        };

        /// Binary copied as it is, with a truncation warning beyond 8 bytes.
        class BinaryCopier : public ISqlToSqlConverter
        {
        public:
            std::unique_ptr<ConversionResult> Convert(SqlData& in_source, SqlData& in_target) override
            {
                in_target.SetLength(in_source.GetLength());
                // For an empty value neither buffer is touched, so memcpy never sees a pointer
                // that may be null.
                if (in_source.GetLength() > 0)
                {
                    std::memcpy(in_target.GetBuffer(), in_source.GetBuffer(), in_source.GetLength());
                }
                // The data has been copied in full by now, and the result only adds a warning.
                // This lets a test choose by piece size whether a conversion warns: 8 bytes stay
                // silent, 12 do not.
                if (in_source.GetLength() > 8)
                {
                    return ConversionResult::MAKE_NEW_STRING_RIGHT_TRUNCATION();
                }
                return nullptr;
            }
        };

        /// INTEGER to VARCHAR as decimal text.
        class IntegerWriter : public ISqlToSqlConverter
        {
        public:
            std::unique_ptr<ConversionResult> Convert(SqlData& in_source, SqlData& in_target) override
            {
                // The cast to a reference throws std::bad_cast if the source holder is not a
                // 32-bit fixed-length one, so a wrong holder type cannot go unnoticed.
                const std::string text =
                    std::to_string(dynamic_cast<SqlFixedLengthType<std::int32_t>&>(in_source).GetValue());
                in_target.SetLength(static_cast<std::uint32_t>(text.size()));
                std::memcpy(in_target.GetBuffer(), text.data(), text.size());
                return nullptr;
            }
        };

        // Gives each converter class a plain function with the signature that the table expects.
        // The metadata and the flags source are ignored, as the test converters keep no settings.
        template <typename TConverter>
        std::unique_ptr<ISqlToSqlConverter> Make(SqlTypeMetadata&, SqlTypeMetadata&, IConversionFlagsSource*)
        {
            return std::make_unique<TConverter>();
        }

        // Registers the test converters by writing into a table owned by the caller. Cells not
        // named here are left as they were, and the test for unsupported conversions relies on the
        // one from date to VARCHAR.
        void FillTestConverters(IConversionFlagsSource*, SqlConverterFactory::SqlToSqlConverterMaker* io_table)
        {
            // The table is flat, with one row of TDW_TYPE_COUNT cells per source type, so swapping
            // source and target addresses a different conversion.
            const auto cell = [&](int in_source, int in_target) -> SqlConverterFactory::SqlToSqlConverterMaker& {
                return io_table[in_source * TDW_TYPE_COUNT + in_target];
            };
            // The loops rely on the binary type constants being consecutive, and likewise the
            // character ones from TDW_SQL_CHAR to TDW_SQL_WLONGVARCHAR.
            for (int binary = TDW_SQL_BINARY; binary <= TDW_SQL_LONGVARBINARY; ++binary)
            {
                for (int text = TDW_SQL_CHAR; text <= TDW_SQL_WLONGVARCHAR; ++text)
                {
                    cell(binary, text) = &Make<HexWriter>;
                    cell(text, binary) = &Make<HexReader>;
                }
                for (int other = TDW_SQL_BINARY; other <= TDW_SQL_LONGVARBINARY; ++other)
                {
                    cell(binary, other) = &Make<BinaryCopier>;
                }
            }
            cell(TDW_SQL_SINTEGER, TDW_SQL_VARCHAR) = &Make<IntegerWriter>;
        }

        std::string Utf8Of(const std::u16string& in_text)
        {
            return kelvo_wstring(in_text).GetAsUTF8();
        }

        // Writes the low byte of each unit first, whatever the byte order of the machine: U+4E2D
        // becomes 2D 4E. Surrogate halves are written as two separate units.
        std::string Utf16LeBytes(const std::u16string& in_text)
        {
            std::string bytes;
            for (char16_t unit : in_text)
            {
                bytes.push_back(static_cast<char>(unit & 0xFF));
                bytes.push_back(static_cast<char>(unit >> 8));
            }
            return bytes;
        }

        // Owns everything a data source points to. Data sources are locals of the tests, so they
        // are destroyed before the upstream, the factories, the listener and the metadata held
        // here.
        class ConvertingDataSourceTest : public testing::Test
        {
        protected:
            // The services are installed once the members exist but before a test body runs, so
            // Meta and Source can rely on them.
            ConvertingDataSourceTest() : m_factory(Fills())
            {
                Testing::InstallTypedDataServices();
            }

            // Static because it runs in the constructor's initializer list, while the fixture is
            // still being built.
            static SqlConverterFactory::TableFills Fills()
            {
                SqlConverterFactory::TableFills fills{nullptr, nullptr, nullptr};
                fills.m_sqlToSql = &FillTestConverters;
                return fills;
            }

            // The returned pointer stays valid until the end of the test: m_metadata owns the
            // object, and growth of the vector moves only the unique_ptr, not what it points to.
            SqlTypeMetadata* Meta(std::int16_t in_sqlType, std::int64_t in_length = 10)
            {
                m_metadata.push_back(Testing::MetadataFactory().CreateNewSqlTypeMetadata(in_sqlType));
                m_metadata.back()->SetLength(in_length);
                return m_metadata.back().get();
            }

            // Passes the row number by address, not by value; this is what ties NextRow to the
            // data source.
            std::unique_ptr<IDataSource> Source(SqlTypeMetadata* in_source, SqlTypeMetadata* in_target)
            {
                return m_factory.CreateConvertingDataSource(
                    &m_upstream, &m_upstream.m_row, in_source, in_target, &m_sqlDataFactory, &m_listener);
            }

            /// A request with a fresh holder for the metadata.
            static DataRequest Request(SqlTypeMetadata* in_metadata, std::int64_t in_offset, std::int64_t in_maxSize)
            {
                DataRequest request(in_metadata, false);
                request.SetOffset(in_offset);
                request.SetMaxSize(in_maxSize);
                return request;
            }

            // Built with an explicit length, so the zero bytes in UTF-16 text and binary values
            // are kept.
            static std::string BytesOf(const DataRequest& in_request)
            {
                const SqlData& data = *in_request.GetSqlData();
                return std::string(static_cast<const char*>(data.GetBuffer()), data.GetLength());
            }

            /// Reads the whole value in pieces of at most in_pieceSize bytes; the answers go to
            /// out_answers.
            std::string ReadInPieces(IDataSource& io_source, SqlTypeMetadata* in_target, std::int64_t in_pieceSize,
                std::vector<std::int64_t>& out_answers)
            {
                std::string value;
                DataRequest request = Request(in_target, 0, in_pieceSize);
                // The bound turns a data source that never reports its end into a test failure
                // instead of an endless loop. The largest run, in 7-byte pieces, needs roughly
                // 48,000 calls.
                for (int guard = 0; guard < 1000000; ++guard)
                {
                    // The next offset follows from the bytes really received, so a piece shorter
                    // than the window leaves no gap.
                    request.SetOffset(static_cast<std::int64_t>(value.size()));
                    const std::int64_t answer = io_source.RetrieveData(request);
                    out_answers.push_back(answer);
                    value += BytesOf(request);
                    // Any answer other than SQL_NO_TOTAL ends the reading. It must equal the
                    // length of the piece that came with it, meaning that nothing is left behind.
                    if (SQL_NO_TOTAL != answer)
                    {
                        EXPECT_EQ(answer, static_cast<std::int64_t>(request.GetSqlData()->GetLength()));
                        return value;
                    }
                    EXPECT_LE(static_cast<std::int64_t>(request.GetSqlData()->GetLength()), in_pieceSize);
                }
                ADD_FAILURE() << "no end";
                return value;
            }

            MemoryUpstream m_upstream;
            SqlDataFactory m_sqlDataFactory;
            SqlConverterFactory m_factory;
            Testing::RecordingWarningListener m_listener;
            std::vector<std::unique_ptr<SqlTypeMetadata>> m_metadata;
        };

        /// 200,000 characters of one, two, three and four UTF-8 bytes, with surrogate pairs
        /// across the upstream's 64 KiB pieces.
        std::u16string MixedText()
        {
            std::u16string text;
            // One round of the pattern is 12 UTF-16 units and 20 UTF-8 bytes, so the two encodings
            // drift apart and piece borders fall at varying places within characters.
            const std::u16string pattern = u"ab\u00e9\u4e2d\U0001F600xyz\u00fc\U00010348";
            while (text.size() < 200000)
            {
                text += pattern;
            }
            // The loop stops at 16667 * 12 = 200004 units, and the cut to 200000 may fall inside a
            // surrogate pair, which the checks below repair.
            text.resize(200000);
            // Code units 32767 and 32768 sit on both sides of the first piece border.
            text[32767] = 0xD83D;
            // A 64 KiB piece holds 32768 units, so the high half ends the first piece and the low
            // half opens the second. The pattern alone would put 'y' and 'z' there, as 32767 =
            // 2730 * 12 + 7.
            text[32768] = 0xDE00;
            // The loop below finds a lone half by comparing neighbours, and the last unit has no
            // successor, so it is checked here.
            if ((text[199999] >= 0xD800) && (text[199999] < 0xDC00))
            {
                text[199999] = u'!';
            }
            // No stray halves where the pattern was cut.
            for (std::size_t i = 0; i + 1 < text.size(); ++i)
            {
                const bool high = (text[i] >= 0xD800) && (text[i] < 0xDC00);
                const bool low = (text[i + 1] >= 0xDC00) && (text[i + 1] < 0xE000);
                // Both are true for a complete pair and both false for ordinary text. When just
                // one holds, that unit has lost its partner and is replaced, because a lone half
                // has no valid UTF-8 form to compare with.
                if (high != low)
                {
                    text[high ? i : i + 1] = u'?';
                }
            }
            return text;
        }

        // Compares the joined pieces with a conversion done in one go, in both directions, for
        // window sizes that cut through characters and for an upstream that does not know its
        // total.
        TEST_F(ConvertingDataSourceTest, ReencodingInPiecesEqualsOneShotConversion)
        {
            const std::u16string text = MixedText();
            struct Case
            {
                const char* m_name;
                std::int16_t m_sourceType;
                std::int16_t m_targetType;
                std::int64_t m_pieceSize;
                MemoryUpstream::Total m_total;
            };
            // 7 bytes hold only one or two of the longer characters, and 1001 is odd, so those
            // windows end in the middle of a two-byte unit.
            const Case cases[] = {
                {"UTF-16 to UTF-8, 1000-byte pieces", SQL_WLONGVARCHAR, SQL_LONGVARCHAR, 1000, MemoryUpstream::Total::KNOWN},
                {"UTF-16 to UTF-8, total unknown", SQL_WLONGVARCHAR, SQL_VARCHAR, 1000, MemoryUpstream::Total::UNKNOWN},
                {"UTF-16 to UTF-8, 7-byte pieces", SQL_WVARCHAR, SQL_VARCHAR, 7, MemoryUpstream::Total::KNOWN},
                {"UTF-8 to UTF-16, odd pieces", SQL_LONGVARCHAR, SQL_WLONGVARCHAR, 1001, MemoryUpstream::Total::KNOWN},
            };
            for (const Case& test : cases)
            {
                SCOPED_TRACE(test.m_name);
                SqlTypeMetadata* source = Meta(test.m_sourceType, 200000);
                SqlTypeMetadata* target = Meta(test.m_targetType, 200000);
                const bool fromWide = (SQL_WLONGVARCHAR == test.m_sourceType) || (SQL_WVARCHAR == test.m_sourceType);
                m_upstream.NextRow(fromWide ? Utf16LeBytes(text) : Utf8Of(text));
                m_upstream.m_total = test.m_total;
                const std::string expected = fromWide ? Utf8Of(text) : Utf16LeBytes(text);

                std::unique_ptr<IDataSource> dataSource = Source(source, target);
                ASSERT_NE(nullptr, dynamic_cast<EncodingConvertingDataSource*>(dataSource.get()));
                std::vector<std::int64_t> answers;
                const std::string value = ReadInPieces(*dataSource, target, test.m_pieceSize, answers);
                // EXPECT_TRUE with sizes keeps a failure message short; EXPECT_EQ would print both
                // values, each several hundred thousand bytes long.
                EXPECT_TRUE(expected == value) << value.size() << " bytes instead of " << expected.size();
                ASSERT_GT(answers.size(), 2u);
                // Every answer but the last is SQL_NO_TOTAL, even when the upstream knows its
                // total, since the converted size is not known until the end of the text is
                // reached.
                EXPECT_EQ(std::vector<std::int64_t>(answers.size() - 1, SQL_NO_TOTAL),
                    std::vector<std::int64_t>(answers.begin(), answers.end() - 1));

                // The upstream was read in pieces of 64 KiB, each once.
                for (const auto& [offset, maxSize] : m_upstream.m_requests)
                {
                    // The window of the caller does not shape the reads: even 7-byte windows lead
                    // to upstream requests of the full piece size.
                    EXPECT_EQ(EncodingConvertingDataSource::SOURCE_PIECE_SIZE, maxSize);
                }

                // Asking for offset 0 again starts over.
                DataRequest again = Request(target, 0, test.m_pieceSize);
                EXPECT_EQ(SQL_NO_TOTAL, dataSource->RetrieveData(again));
                // Only the bytes that were delivered are compared, so the piece may be shorter
                // than the window.
                EXPECT_EQ(expected.substr(0, BytesOf(again).size()), BytesOf(again));

                // The whole value at once, longer than one piece: the holder grows under it.
                ASSERT_GT(expected.size(), static_cast<std::size_t>(2 * EncodingConvertingDataSource::SOURCE_PIECE_SIZE));
                DataRequest whole = Request(target, 0, -1);
                // With size -1 everything is converted in one call, so the exact size can be
                // answered: about 333,000 bytes in UTF-8 or 400,000 in UTF-16.
                EXPECT_EQ(static_cast<std::int64_t>(expected.size()), dataSource->RetrieveData(whole));
                EXPECT_TRUE(expected == BytesOf(whole)) << BytesOf(whole).size() << " bytes instead of " << expected.size();
                // Cleared for the next case, so that its check sees only its own requests.
                m_upstream.m_requests.clear();
            }
        }

        TEST_F(ConvertingDataSourceTest, ReencodingServesOffsetsAndTheWholeRest)
        {
            // 3000 units are exactly 250 rounds of the pattern, so no pair is cut and the UTF-8
            // form has 250 * 20 = 5000 bytes.
            const std::u16string text = MixedText().substr(0, 3000);
            const std::string expected = Utf8Of(text);
            SqlTypeMetadata* source = Meta(SQL_WVARCHAR, 3000);
            SqlTypeMetadata* target = Meta(SQL_VARCHAR, 3000);
            m_upstream.NextRow(Utf16LeBytes(text));
            std::unique_ptr<IDataSource> dataSource = Source(source, target);

            // The whole value at once.
            DataRequest whole = Request(target, 0, -1);
            EXPECT_EQ(static_cast<std::int64_t>(expected.size()), dataSource->RetrieveData(whole));
            EXPECT_EQ(expected, BytesOf(whole));

            // A later offset skips ahead, then the rest comes whole.
            std::size_t start = 1500;
            // UTF-8 continuation bytes have the top bits 10, so this moves on to the next lead
            // byte if the offset falls inside a character.
            while ((static_cast<unsigned char>(expected[start]) & 0xC0) == 0x80)
            {
                ++start; // the start of a character
            }
            DataRequest piece = Request(target, static_cast<std::int64_t>(start), 100);
            EXPECT_EQ(SQL_NO_TOTAL, dataSource->RetrieveData(piece));
            const std::string first = BytesOf(piece);
            EXPECT_EQ(expected.substr(start, first.size()), first);
            // Starts where the piece really ended, not at start + 100, because the window need not
            // have been filled.
            DataRequest rest = Request(target, static_cast<std::int64_t>(start + first.size()), -1);
            EXPECT_EQ(static_cast<std::int64_t>(expected.size() - start - first.size()), dataSource->RetrieveData(rest));
            EXPECT_EQ(expected.substr(start + first.size()), BytesOf(rest));

            // At the end nothing remains.
            DataRequest end = Request(target, static_cast<std::int64_t>(expected.size()), 10);
            // An offset equal to the size is still valid and gives an empty value that is not
            // NULL. Only an offset beyond it raises an error, as the next test shows.
            EXPECT_EQ(0, dataSource->RetrieveData(end));
            EXPECT_EQ(0u, end.GetSqlData()->GetLength());
            EXPECT_FALSE(end.GetSqlData()->IsNull());
        }

        TEST_F(ConvertingDataSourceTest, SkippingFailsBeyondTheValueAndForNull)
        {
            SqlTypeMetadata* source = Meta(SQL_VARCHAR, 3000);
            SqlTypeMetadata* target = Meta(SQL_WVARCHAR, 3000);
            // 1500 ASCII characters become 3000 bytes of UTF-16, so offset 5000 lies outside the
            // converted value although the text itself is valid.
            m_upstream.NextRow(std::string(1500, 'q'));
            std::unique_ptr<IDataSource> dataSource = Source(source, target);

            DataRequest beyond = Request(target, 5000, 10);
            EXPECT_EQ("EncodingConvertingDataSource::SkipToRequestedOffset(): Unable to skip to offset 5000 as the "
                      "entire converted value was only 3000 bytes long",
                Testing::RaisedStdText([&] { dataSource->RetrieveData(beyond); }));

            // The stream converters split a character between windows, so any offset inside
            // the value can be reached.
            DataRequest inside = Request(target, 1001, 5);
            // The same data source and row are used after the failed request, so the error must
            // not spoil later reads.
            EXPECT_EQ(SQL_NO_TOTAL, dataSource->RetrieveData(inside));
            // Byte 1001 is the high byte of unit 500, so the window starts with a zero. The
            // explicit length is needed because the literal would otherwise end at that zero.
            EXPECT_EQ(std::string("\0q\0q\0", 5), BytesOf(inside));

            m_upstream.NextRow("");
            m_upstream.m_isNull = true;
            // For a NULL row an offset above 0 is an error, whereas offset 0 simply reports NULL,
            // as the next test checks.
            DataRequest afterNull = Request(target, 4, 10);
            EXPECT_EQ("EncodingConvertingDataSource::SkipToRequestedOffset(): Unable to skip to offset 4 as source "
                      "value was NULL.",
                Testing::RaisedStdText([&] { dataSource->RetrieveData(afterNull); }));
        }

        TEST_F(ConvertingDataSourceTest, NullAndDefaultValuesHaveNoBytes)
        {
            SqlTypeMetadata* source = Meta(SQL_WVARCHAR);
            SqlTypeMetadata* target = Meta(SQL_VARCHAR);
            std::unique_ptr<IDataSource> dataSource = Source(source, target);

            // Covers the whole value, an empty window and a normal window. NULL and default must
            // come through even when no byte is asked for.
            for (const std::int64_t maxSize : {std::int64_t{-1}, std::int64_t{0}, std::int64_t{50}})
            {
                SCOPED_TRACE(maxSize);
                // NextRow clears both flags, so the flag is set after it. The same order is needed
                // for the default row below.
                m_upstream.NextRow("");
                m_upstream.m_isNull = true;
                DataRequest request = Request(target, 0, maxSize);
                EXPECT_EQ(0, dataSource->RetrieveData(request));
                EXPECT_TRUE(request.GetSqlData()->IsNull());
                EXPECT_EQ(0, dataSource->RetrieveData(request)); // asked again: still NULL
                EXPECT_TRUE(request.GetSqlData()->IsNull());

                m_upstream.NextRow("");
                m_upstream.m_isDefault = true;
                DataRequest defaulted = Request(target, 0, maxSize);
                EXPECT_EQ(0, dataSource->RetrieveData(defaulted));
                EXPECT_TRUE(defaulted.IsDefault());
            }

            // An empty value is not NULL.
            m_upstream.NextRow("");
            // The same window as in the last round above: only the NULL flag tells an empty value
            // from a missing one, as both answer 0.
            DataRequest empty = Request(target, 0, 50);
            EXPECT_EQ(0, dataSource->RetrieveData(empty));
            EXPECT_FALSE(empty.GetSqlData()->IsNull());
            EXPECT_EQ(0u, empty.GetSqlData()->GetLength());
        }

        // The first row is left after 5 of its 15 characters, so text still pending from it would
        // show up in front of the second row if the state were kept.
        TEST_F(ConvertingDataSourceTest, NewRowRestartsTheConversion)
        {
            SqlTypeMetadata* source = Meta(SQL_WVARCHAR);
            SqlTypeMetadata* target = Meta(SQL_VARCHAR);
            std::unique_ptr<IDataSource> dataSource = Source(source, target);

            m_upstream.NextRow(Utf16LeBytes(u"first row value"));
            DataRequest request = Request(target, 0, 5);
            EXPECT_EQ(SQL_NO_TOTAL, dataSource->RetrieveData(request));
            EXPECT_EQ("first", BytesOf(request));

            m_upstream.NextRow(Utf16LeBytes(u"second"));
            // The request and its holder are reused, so this also shows that the earlier 5 bytes
            // and window size leave no trace in the new answer.
            request.SetOffset(0);
            request.SetMaxSize(-1);
            EXPECT_EQ(6, dataSource->RetrieveData(request));
            EXPECT_EQ("second", BytesOf(request));
        }

        TEST_F(ConvertingDataSourceTest, EquivalentTypesPassThrough)
        {
            SqlTypeMetadata* source = Meta(SQL_VARCHAR, 100);
            SqlTypeMetadata* target = Meta(SQL_LONGVARCHAR, 100);
            std::unique_ptr<IDataSource> dataSource = Source(source, target);
            ASSERT_NE(nullptr, dynamic_cast<PassthroughDataSource*>(dataSource.get()));

            m_upstream.NextRow("straight through");
            // "straight " takes 9 bytes, so "through" with 7 bytes remains. The answer counts
            // those 7 although the window admits 4, and the upstream sees offset and size
            // unchanged.
            DataRequest request = Request(target, 9, 4);
            EXPECT_EQ(7, dataSource->RetrieveData(request));
            EXPECT_EQ("thro", BytesOf(request));
            EXPECT_EQ((std::pair<std::int64_t, std::int64_t>(9, 4)), m_upstream.m_requests.back());

            // Set without NextRow, so the row number stays the same. The new state is still seen
            // because each call is handed on to the upstream and nothing is kept.
            m_upstream.m_isNull = true;
            EXPECT_EQ(0, dataSource->RetrieveData(request));
            EXPECT_TRUE(request.GetSqlData()->IsNull());

            m_upstream.m_isNull = false;
            m_upstream.m_isDefault = true;
            DataRequest defaulted = Request(target, 0, -1);
            EXPECT_EQ(0, dataSource->RetrieveData(defaulted));
            EXPECT_TRUE(defaulted.IsDefault());

            // Fixed-size values arrive in the target holder.
            SqlTypeMetadata* real = Meta(SQL_FLOAT);
            SqlTypeMetadata* dbl = Meta(SQL_DOUBLE);
            std::unique_ptr<IDataSource> numbers = Source(real, dbl);
            ASSERT_NE(nullptr, dynamic_cast<PassthroughDataSource*>(numbers.get()));
            const double value = 6.25;
            // The raw bytes of the double serve as the row value; the upstream copies as many of
            // them as the target holder is long, here 8.
            m_upstream.NextRow(std::string(reinterpret_cast<const char*>(&value), sizeof(value)));
            DataRequest number = Request(dbl, 0, -1);
            EXPECT_EQ(8, numbers->RetrieveData(number));
            EXPECT_EQ(6.25, dynamic_cast<SqlFixedLengthType<double>&>(*number.GetSqlData()).GetValue());
        }

        // One source byte is two digits, which makes 4 bytes of UTF-16 or 2 of UTF-8. Offsets must
        // be multiples of that, while a window size is rounded down to it.
        TEST_F(ConvertingDataSourceTest, BinaryAsHexTextKeepsOffsetsOnWholeBytes)
        {
            SqlTypeMetadata* binary = Meta(SQL_VARBINARY);
            SqlTypeMetadata* wide = Meta(SQL_WVARCHAR);
            std::unique_ptr<IDataSource> dataSource = Source(binary, wide);
            ASSERT_NE(nullptr, dynamic_cast<BinaryToHexDataSource*>(dataSource.get()));
            m_upstream.NextRow("\x0A\x0B");

            DataRequest misaligned = Request(wide, 2, 10);
            EXPECT_NE(std::string::npos,
                Testing::RaisedStdText([&] { dataSource->RetrieveData(misaligned); })
                    .find("Fetch offset (= 2) not a multiple of the size of two hexits in the target encoding (= 4 bytes)!"));

            // Offset 4 skips the text of the first source byte, so 4 bytes remain for the second
            // one.
            DataRequest second = Request(wide, 4, 10);
            EXPECT_EQ(4, dataSource->RetrieveData(second));
            EXPECT_EQ(std::string("0\0B\0", 4), BytesOf(second));

            // -1 asks for everything, not for nothing.
            DataRequest whole = Request(wide, 0, -1);
            EXPECT_EQ(8, dataSource->RetrieveData(whole));
            EXPECT_EQ(std::string("0\0A\0" "0\0B\0", 8), BytesOf(whole));

            // A window of 5 bytes gets one whole source byte, from the piece already read;
            // the answer counts the rest.
            const int calls = m_upstream.m_calls;
            DataRequest small = Request(wide, 0, 5);
            EXPECT_EQ(8, dataSource->RetrieveData(small));
            EXPECT_EQ(std::string("0\0A\0", 4), BytesOf(small));
            EXPECT_EQ(calls, m_upstream.m_calls);
            // A new row makes the kept piece useless, so the upstream is asked again. The 5-byte
            // window turns into a request for 5 / 4 = 1 source byte.
            m_upstream.NextRow("\x0A\x0B");
            EXPECT_EQ(8, dataSource->RetrieveData(small));
            EXPECT_EQ((std::pair<std::int64_t, std::int64_t>(0, 1)), m_upstream.m_requests.back());

            SqlTypeMetadata* narrow = Meta(SQL_VARCHAR);
            std::unique_ptr<IDataSource> narrowSource = Source(binary, narrow);
            m_upstream.NextRow("\x01\xFF\x10");
            // The converted size follows from the upstream's total, so an unknown total is passed
            // on as SQL_NO_TOTAL. Four bytes of UTF-8 text cover two of the three source bytes.
            m_upstream.m_total = MemoryUpstream::Total::UNKNOWN;
            DataRequest firstTwo = Request(narrow, 0, 4);
            EXPECT_EQ(SQL_NO_TOTAL, narrowSource->RetrieveData(firstTwo));
            EXPECT_EQ("01FF", BytesOf(firstTwo));
        }

        TEST_F(ConvertingDataSourceTest, HexTextAsBinaryChecksSkippedText)
        {
            SqlTypeMetadata* text = Meta(SQL_VARCHAR, 100);
            SqlTypeMetadata* binary = Meta(SQL_VARBINARY, 100);
            std::unique_ptr<IDataSource> dataSource = Source(text, binary);
            ASSERT_NE(nullptr, dynamic_cast<HexToBinaryDataSource*>(dataSource.get()));

            m_upstream.NextRow("0A0B0C0D");
            // Offset 2 in the binary value corresponds to text position 4. Two bytes remain from
            // there, so the answer is 2 although only one is delivered.
            DataRequest third = Request(binary, 2, 1);
            EXPECT_EQ(2, dataSource->RetrieveData(third));
            EXPECT_EQ("\x0C", BytesOf(third));

            DataRequest all = Request(binary, 0, -1);
            EXPECT_EQ(4, dataSource->RetrieveData(all));
            EXPECT_EQ("\x0A\x0B\x0C\x0D", BytesOf(all));

            // Invalid text in front of the piece is reported although the caller skips it.
            m_upstream.NextRow("ZZ0B0C");
            // Reset here because the conversions above have already been counted. The single call
            // expected below shows that the error surfaces at the first conversion.
            s_hexReads = 0;
            DataRequest skipping = Request(binary, 2, 1);
            EXPECT_EQ("InvalidCharValForCast", Testing::RaisedKey([&] { dataSource->RetrieveData(skipping); }));
            EXPECT_EQ(1, s_hexReads);

            // Wide text: four bytes per target byte.
            SqlTypeMetadata* wide = Meta(SQL_WVARCHAR, 100);
            std::unique_ptr<IDataSource> wideSource = Source(wide, binary);
            m_upstream.NextRow(Utf16LeBytes(u"FF01"));
            DataRequest second = Request(binary, 1, 5);
            EXPECT_EQ(1, wideSource->RetrieveData(second));
            EXPECT_EQ("\x01", BytesOf(second));
            // Offset and size are both scaled by 4 for the upstream: 1 becomes 4 and 5 becomes 20.
            // back() picks the latest request, since the log still holds those made earlier in the
            // test.
            EXPECT_EQ((std::pair<std::int64_t, std::int64_t>(4, 20)), m_upstream.m_requests.back());
        }

        /// Binary holders of its own: no pass-through between binary types.
        class NoPassThroughFactory : public SqlDataFactory
        {
        public:
            std::unique_ptr<SqlData> CreateCustomSqlData(SqlTypeMetadata* in_metadata) override
            {
                if (!in_metadata->IsBinaryType())
                {
                    return nullptr;
                }
                // A custom holder for binary types keeps the factory from treating source and
                // target as equivalent, so the test below gets a data source that really runs
                // BinaryCopier.
                return std::make_unique<SqlVarLengthOwnedType>(in_metadata);
            }
        };

        TEST_F(ConvertingDataSourceTest, BinaryPiecesAreReusedWhileTheyCoverTheRequest)
        {
            SqlTypeMetadata* source = Meta(SQL_LONGVARBINARY, 100);
            SqlTypeMetadata* target = Meta(SQL_VARBINARY, 100);
            NoPassThroughFactory holders;
            std::unique_ptr<IDataSource> dataSource = m_factory.CreateConvertingDataSource(
                &m_upstream, &m_upstream.m_row, source, target, &holders, &m_listener);
            ASSERT_NE(nullptr, dynamic_cast<MultiPartConvertingDataSource*>(dataSource.get()));
            // Rules out the hex variant, so the data source under test is the plain multi-part
            // one.
            ASSERT_EQ(nullptr, dynamic_cast<BinaryToHexDataSource*>(dataSource.get()));

            m_upstream.NextRow("0123456789abcdefghij");
            m_upstream.m_calls = 0;
            // Exactly 8 bytes, the largest piece that BinaryCopier converts without a warning, so
            // the listener must still be empty after the reads that follow.
            DataRequest request = Request(target, 0, 8);
            EXPECT_EQ(20, dataSource->RetrieveData(request));
            EXPECT_EQ("01234567", BytesOf(request));
            EXPECT_EQ(1, m_upstream.m_calls);

            // The same window, and a smaller one, come from the piece already fetched.
            EXPECT_EQ(20, dataSource->RetrieveData(request));
            EXPECT_EQ("01234567", BytesOf(request));
            // The answer stays 20 for a smaller window, as it counts what remains from the offset
            // and not what is delivered.
            request.SetMaxSize(4);
            EXPECT_EQ(20, dataSource->RetrieveData(request));
            EXPECT_EQ("0123", BytesOf(request));
            EXPECT_EQ(1, m_upstream.m_calls);
            EXPECT_TRUE(m_listener.Take().empty());

            // The rest, whose conversion warns.
            request.SetOffset(8);
            request.SetMaxSize(-1);
            EXPECT_EQ(12, dataSource->RetrieveData(request));
            EXPECT_EQ("89abcdefghij", BytesOf(request));
            EXPECT_EQ((std::pair<std::int64_t, std::int64_t>(8, -1)), m_upstream.m_requests.back());
            EXPECT_EQ(std::vector<std::string>{"warning 01004 3 StrRightTrunc 0 0"}, m_listener.Take());

            // An upstream that does not know its size.
            m_upstream.NextRow("0123456789");
            m_upstream.m_total = MemoryUpstream::Total::UNKNOWN;
            // The piece "234" is correct without any known size; only the answer changes, to
            // SQL_NO_TOTAL.
            DataRequest unknown = Request(target, 2, 3);
            EXPECT_EQ(SQL_NO_TOTAL, dataSource->RetrieveData(unknown));
            EXPECT_EQ("234", BytesOf(unknown));

            m_upstream.NextRow("");
            m_upstream.m_isNull = true;
            // The request still has offset 2. Unlike the re-encoding source, which raises an error
            // for a NULL row at an offset above 0, this one simply reports NULL.
            EXPECT_EQ(0, dataSource->RetrieveData(unknown));
            EXPECT_TRUE(unknown.GetSqlData()->IsNull());
        }

        // The integer is converted to text once per row, and all windows are then cut from that
        // text, whatever their order or size.
        TEST_F(ConvertingDataSourceTest, OneShotConversionServesWindows)
        {
            SqlTypeMetadata* integer = Meta(SQL_INTEGER);
            SqlTypeMetadata* text = Meta(SQL_VARCHAR, 20);
            std::unique_ptr<IDataSource> dataSource = Source(integer, text);
            ASSERT_NE(nullptr, dynamic_cast<SingleShotConvertingDataSource*>(dataSource.get()));

            const std::int32_t value = 12345;
            m_upstream.NextRow(std::string(reinterpret_cast<const char*>(&value), sizeof(value)));
            DataRequest first = Request(text, 0, 2);
            // The text "12345" has 5 bytes: the first window answers all 5, and the one at offset
            // 2 answers the 3 that are left.
            EXPECT_EQ(5, dataSource->RetrieveData(first));
            EXPECT_EQ("12", BytesOf(first));
            DataRequest rest = Request(text, 2, -1);
            EXPECT_EQ(3, dataSource->RetrieveData(rest));
            EXPECT_EQ("345", BytesOf(rest));
            // Offset 5 is exactly the end of the text, so the result is empty but not NULL.
            DataRequest end = Request(text, 5, 10);
            EXPECT_EQ(0, dataSource->RetrieveData(end));
            EXPECT_FALSE(end.GetSqlData()->IsNull());
            EXPECT_EQ(0u, end.GetSqlData()->GetLength());
            EXPECT_EQ(1, m_upstream.m_calls); // the value was read once for the row

            const std::int32_t next = -7;
            m_upstream.NextRow(std::string(reinterpret_cast<const char*>(&next), sizeof(next)));
            DataRequest again = Request(text, 0, -1);
            // The shorter text of the new row must replace "12345" completely, so the answer drops
            // to 2. The call count of 2 then confirms one upstream read per row.
            EXPECT_EQ(2, dataSource->RetrieveData(again));
            EXPECT_EQ("-7", BytesOf(again));
            EXPECT_EQ(2, m_upstream.m_calls);

            m_upstream.NextRow("");
            m_upstream.m_isDefault = true;
            DataRequest defaulted = Request(text, 0, -1);
            EXPECT_EQ(0, dataSource->RetrieveData(defaulted));
            EXPECT_TRUE(defaulted.IsDefault());
        }

        // FillTestConverters registers nothing for dates. The error must be raised by Source
        // itself, before a row is read, so a caller learns of it before any data is requested.
        TEST_F(ConvertingDataSourceTest, UnsupportedConversionFailsWhenTheSourceIsMade)
        {
            SqlTypeMetadata* date = Meta(SQL_TYPE_DATE);
            SqlTypeMetadata* text = Meta(SQL_VARCHAR);
            EXPECT_EQ("DataConvAlgorithmNotSupported", Testing::RaisedKey([&] { Source(date, text); }));
        }
    }
}
