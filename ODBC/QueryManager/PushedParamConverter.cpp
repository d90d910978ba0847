/*
 * Takes parameter values that an application hands over in pieces, converts each piece to the
 * parameter's SQL type and passes the result in chunks to a sink. OnNewPushedParam must come
 * first: it picks a converter from the C and SQL types and sets the state that PutData then
 * dispatches on. PutPiece streams character and binary values through a StreamingConverter, and
 * PutSingleShot converts other values whole. Chunks share the value buffer of the parameter's
 * PushParamSource, so a sink has to take the data before Deliver returns. A value's end is checked
 * in OnAllPiecesSent or the next OnNewPushedParam.
 */
#include "ODBC/QueryManager/PushedParamConverter.h"

#include <unicode/ucnv.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <functional>
#include <optional>
#include <string>

#include "DSI/IConnection.h"
#include "DSI/IQueryExecutor.h"
#include "ODBC/Connection/Connection.h"
#include "ODBC/DataProcessing/ParameterSets.h"
#include "ODBC/DataProcessing/PreConvertedPushedParameterData.h"
#include "ODBC/Descriptor/AppDescriptor.h"
#include "ODBC/Descriptor/AppDescriptorRecord.h"
#include "ODBC/Descriptor/ImplParamDescriptor.h"
#include "ODBC/Descriptor/PushParamSource.h"
#include "ODBC/ODBCDiagnostics/ODBCInternalException.h"
#include "ODBC/Statement/Statement.h"
#include "Support/Assertions.h"
#include "Support/EncodingInfo.h"
#include "Support/ErrorException.h"
#include "Support/MessageComponents.h"
#include "Support/PlatformAbstraction/ICU/ICUUtils.h"
#include "Support/PlatformAbstraction/ICU/Utf8Checker.h"
#include "Support/TypedDataWrapper/ConversionFunctors/CToSqlEncodingFunctor.h"
#include "Support/TypedDataWrapper/SqlCData.h"
#include "Support/TypedDataWrapper/SqlCTypeMetadata.h"
#include "Support/TypedDataWrapper/SqlData.h"
#include "Support/TypedDataWrapper/SqlTypeMetadata.h"
#include "Support/TypedDataWrapper/TypeConversionInfo.h"
#include "tools/kelvo_trace.h"
#include "ODBC/MessageKeys.h"

namespace Kelvo::ODBC
{
    using Support::ErrorException;
    using Support::kelvo_wstring;

    namespace
    {
        /// The converter states: three per piece converter (no piece yet, has data, closed
        /// by a NULL or default value), two per single-shot converter.
        enum PushedParamState : std::uint8_t
        {
            // The numbers matter, because the code calculates with them. A piece converter needs
            // three consecutive values starting at a multiple of three, in the order initial, has
            // data, closed. The single-shot states have to stay above STRING_CLOSED, and PutData
            // takes the last one as the upper bound.
            BYTE_COPY_INITIAL = 0,
            BYTE_COPY_HAS_DATA = 1,
            BYTE_COPY_CLOSED = 2,
            ENCODED_BINARY_INITIAL = 3,
            ENCODED_BINARY_HAS_DATA = 4,
            ENCODED_BINARY_CLOSED = 5,
            STRING_INITIAL = 6,
            STRING_HAS_DATA = 7,
            STRING_CLOSED = 8,
            SINGLE_SHOT_INITIAL = 9,
            SINGLE_SHOT_CLOSED = 10,
            SINGLE_SHOT_TEXT_INITIAL = 11,
            SINGLE_SHOT_TEXT_CLOSED = 12
        };

        // Stands in for a configured size of zero or less.
        constexpr std::uint32_t PUSHED_PARAM_DEFAULT_CHUNK_SIZE = 65532;

        bool IsPieceConverterState(std::uint8_t in_state)
        {
            return in_state <= STRING_CLOSED;
        }

        /// A copied or re-encoded value has had pieces, whose end may cut a character.
        bool HoldsTextInPieces(std::uint8_t in_state)
        {
            // ENCODED_BINARY_HAS_DATA is not among them: a hexadecimal digit left over at the end
            // is dropped without an error, so that converter has nothing to check.
            return (BYTE_COPY_HAS_DATA == in_state) || (STRING_HAS_DATA == in_state);
        }

        /// 0, 3 or 6: the initial state of the piece converter of a state.
        std::uint8_t PieceGroupBase(std::uint8_t in_state)
        {
            // STRING_CLOSED is 8, 8 % 3 is 2, and 8 - 2 gives 6, which is STRING_INITIAL. For a
            // single-shot state the result need not be its own initial state (11 gives 9), so
            // IsPieceConverterState has to be tested first.
            return static_cast<std::uint8_t>(in_state - (in_state % 3));
        }

        [[noreturn]] void ThrowPushedRightTruncation(const PushedParamCoordinate& in_coordinate)
        {
            KELVO_THROW(ErrorException(
                Support::DIAG_STR_RIGHT_TRUNC_ERR,
                Support::SUPPORT_ERROR,
                kelvo_wstring(MessageKeys::StrRightTruncErr),
                ParamValueConverter::ToDiagRow(in_coordinate.ParamSet),
                in_coordinate.Param));
        }

        // For malformed text found inside a piece, where the coordinate is at hand. A character
        // cut by the value's end is reported by OnConversionComplete, which is given no
        // coordinate.
        [[noreturn]] void ThrowPushedInvalidCharacter(const PushedParamCoordinate& in_coordinate)
        {
            KELVO_THROW(ErrorException(
                Support::DIAG_INVALID_CHAR_VAL_FOR_CAST,
                Support::SUPPORT_ERROR,
                kelvo_wstring(MessageKeys::InvalidCharValForCast),
                ParamValueConverter::ToDiagRow(in_coordinate.ParamSet),
                in_coordinate.Param));
        }
    }

    /// Re-encodes character data that arrives in pieces: a character split between two
    /// pieces is held back until its last byte arrives, so it is converted whole.
    class StringCodePageConverter
    {
    public:
        // Opens both ICU converters, or throws and leaves neither open. PushedParamConverter keeps
        // the instance and uses it for one value after another, so its state has to be reset
        // between values.
        StringCodePageConverter(Support::EncodingType in_source, Support::EncodingType in_target)
        {
            UErrorCode status = U_ZERO_ERROR;
            m_source = ucnv_open(Support::ICUUtils::GetEncoding(in_source), &status);
            if (U_SUCCESS(status))
            {
                m_target = ucnv_open(Support::ICUUtils::GetEncoding(in_target), &status);
            }
            if (U_FAILURE(status))
            {
                // The destructor does not run for an object whose constructor throws, so a source
                // converter that did open has to be closed here.
                Close();
                KELVO_THROW(ODBCInternalException(kelvo_wstring(MessageKeys::DataConvError)));
            }
            // The converters keep their substituting callbacks: malformed input (an unpaired
            // surrogate, a byte no character starts with) becomes U+FFFD and a character the
            // target cannot hold its substitution character, as the same value bound whole is
            // converted. Only a character cut by the value's end is refused (FlushFailed).
            Reset();
        }

        ~StringCodePageConverter()
        {
            Close();
        }

        // A copy would close the same ICU converters a second time, and its pivot pointers would
        // lead into the other object's buffer.
        StringCodePageConverter(const StringCodePageConverter&) = delete;
        StringCodePageConverter& operator=(const StringCodePageConverter&) = delete;

        /// Converts from io_source into io_target; true when the target filled up before the
        /// source was used up (or pivoted output is still held).
        bool Convert(const char*& io_source, const char* in_sourceEnd, char*& io_target, char* in_targetEnd)
        {
            UErrorCode status = U_ZERO_ERROR;
            // The two false arguments before the status are ICU's reset and flush flags. Without a
            // reset the converters remember a character begun in the previous piece; without a
            // flush a character cut at the end of this piece is kept as pending instead of being
            // treated as malformed. The pivot pointers are members for the same reason: UTF-16
            // units not yet written to the target carry over to the next call.
            ucnv_convertEx(
                m_target,
                m_source,
                &io_target,
                in_targetEnd,
                &io_source,
                in_sourceEnd,
                m_pivot,
                &m_pivotSource,
                &m_pivotTarget,
                m_pivot + PIVOT_UNITS,
                false,
                false,
                &status);
            // A full target is no failure. ICU has moved io_source and io_target as far as it got,
            // so the caller empties the target and calls again with the advanced source.
            if (U_BUFFER_OVERFLOW_ERROR == status)
            {
                return true;
            }
            if (U_FAILURE(status))
            {
                KELVO_THROW(ODBCInternalException(kelvo_wstring(MessageKeys::DataConvError)));
            }
            return false;
        }

        /// Bytes of an incomplete character are still held.
        bool HasPendingInput() const
        {
            UErrorCode status = U_ZERO_ERROR;
            // Input can wait in two places: as bytes of an unfinished character inside the source
            // converter, and as units in the pivot buffer that the target converter has not taken
            // yet. After three bytes of a four-byte UTF-8 character, for example, the count is
            // above zero.
            const std::int32_t pending = ucnv_toUCountPending(m_source, &status);
            return (U_SUCCESS(status) && (pending > 0)) || (m_pivotSource != m_pivotTarget);
        }

        // Forgets whatever is held from the last value. Equal pivot pointers mean an empty pivot
        // buffer, which HasPendingInput relies on.
        void Reset()
        {
            ucnv_reset(m_source);
            ucnv_reset(m_target);
            m_pivotSource = m_pivot;
            m_pivotTarget = m_pivot;
        }

    private:
        // Counted in UTF-16 units, not bytes. A longer piece needs no larger buffer, as ICU
        // refills the pivot within one call.
        static constexpr std::size_t PIVOT_UNITS = 1024;

        void Close()
        {
            // Copes with a pair of which just one converter opened, as the constructor's failure
            // path needs.
            if (nullptr != m_source)
            {
                ucnv_close(m_source);
                m_source = nullptr;
            }
            if (nullptr != m_target)
            {
                ucnv_close(m_target);
                m_target = nullptr;
            }
        }

        UConverter* m_source = nullptr;
        UConverter* m_target = nullptr;
        UChar m_pivot[PIVOT_UNITS] = {};
        UChar* m_pivotSource = m_pivot;
        UChar* m_pivotTarget = m_pivot;
    };

    /// The shared part of the converters that take a value in pieces: the running total of
    /// bytes produced for the current set, checked against the parameter's largest value
    /// before a chunk is handed on.
    class StreamingConverter
    {
    public:
        using ChunkHandler = std::function<void(Support::SqlData&)>;

        StreamingConverter(std::uint64_t in_maxLength, std::uint32_t in_chunkSize)
            : m_maxLength(in_maxLength), m_chunkSize(in_chunkSize)
        {
        }

        virtual ~StreamingConverter() = default;

        /// Where the chunks of a piece go: the parameter's source holds each chunk, the
        /// handler takes it.
        struct PieceTarget
        {
            // The references are borrowed for one ConvertPiece call: PutPiece builds the target
            // from its own local variables.
            PushParamSource& Source;
            const PushedParamCoordinate& Coordinate;
            ChunkHandler Handler;
        };

        /// Converts in_length bytes (a valid pointer, or none for length 0) of one piece into
        /// chunks of the output value, each checked and then handed to the target's handler.
        virtual void ConvertPiece(const std::uint8_t* in_data, std::uint64_t in_length, const PieceTarget& in_target) = 0;

        /// The encoding SQL_NTS is measured in.
        virtual Support::EncodingType GetMeasureEncoding() const = 0;

        /// A new set of the same parameter starts.
        virtual void Reset()
        {
            // The limits stay, since they belong to the parameter, but what was counted for the
            // last set must go, or the next value would be refused too early. The overrides call
            // this first and then clear what they hold themselves.
            m_total = 0;
            if (m_counter.has_value())
            {
                m_counter->Reset();
            }
        }

        /// A character parameter: its value is held to the column size in characters, as a
        /// bound value is, and in bytes only to the most that many characters take.
        void CountCharacters(const Support::CToSqlColumnLimit& in_limit, Support::EncodingType in_encoding)
        {
            m_limit = in_limit;
            // Zero in m_bytes means that there is no byte limit. The maximum given to the
            // constructor is replaced, so this has to be called before the first piece.
            m_maxLength = (0 == in_limit.m_bytes) ? UINT64_MAX : in_limit.m_bytes;
            m_counter.emplace(in_encoding);
        }

        /// The value of the current set is over; FlushFailed when input is left over.
        virtual void OnConversionComplete()
        {
        }

        /// Counts bytes about to be handed on (and a character parameter's characters in
        /// them): 22001 once the total passes the maximum.
        void AddConvertedBytes(const void* in_data, std::uint64_t in_bytes, const PushedParamCoordinate& in_coordinate)
        {
            // Written as a subtraction so that the sum cannot wrap round; the first test makes
            // sure that m_maxLength - in_bytes does not go below zero. With a maximum of 10 and 8
            // bytes counted so far, 3 more give 8 > 7 and are refused, while 2 more give 8 > 8,
            // which is false, and pass.
            if ((in_bytes > m_maxLength) || (m_total > m_maxLength - in_bytes))
            {
                ThrowPushedRightTruncation(in_coordinate);
            }
            m_total += in_bytes;
            if (m_counter.has_value())
            {
                // Bytes alone do not settle it for a character parameter: where ten characters may
                // take 40 bytes, eleven letters of one byte pass the test above and are still one
                // too many. The counter gets the chunks in their order, as a chunk may end inside
                // a character.
                m_counter->Add(in_data, in_bytes);
                if (m_limit.ExceedsCharacters(m_counter->GetMeasure()))
                {
                    ThrowPushedRightTruncation(in_coordinate);
                }
            }
        }

    protected:
        // The most bytes one set's value may have. Where the column sets no limit,
        // GetMaxByteLength supplies the largest usable number instead.
        std::uint64_t m_maxLength;
        const std::uint32_t m_chunkSize;
        // Bytes counted since the last Reset, over all pieces and chunks of the value.
        std::uint64_t m_total = 0;
        Support::CToSqlColumnLimit m_limit;
        // Filled by CountCharacters; while it is empty, just the byte maximum applies.
        std::optional<Support::CToSqlCharacterCounter> m_counter;
    };

    namespace
    {
        /// Character or binary data the SQL side takes byte for byte.
        class ByteCopier : public StreamingConverter
        {
        public:
            ByteCopier(std::uint64_t in_maxLength, std::uint32_t in_chunkSize, Support::EncodingType in_measureEncoding)
                : StreamingConverter(in_maxLength, in_chunkSize), m_measureEncoding(in_measureEncoding)
            {
            }

            /// UTF-8 text goes into statements: it is refused (22018) where it is not
            /// well-formed, as the same value bound whole is.
            void CheckUtf8()
            {
                // Has to happen before the first piece, because the checker follows characters
                // from one piece into the next.
                m_utf8.emplace();
            }

            void ConvertPiece(const std::uint8_t* in_data, std::uint64_t in_length, const PieceTarget& in_target) override
            {
                PushParamSource& io_source = in_target.Source;
                const PushedParamCoordinate& in_coordinate = in_target.Coordinate;
                // The whole piece is checked before its first chunk goes out, so nothing of a
                // malformed piece reaches the sink. Earlier pieces of the same value may already
                // be there.
                if (m_utf8.has_value() && !m_utf8->Add(in_data, in_length))
                {
                    ThrowPushedInvalidCharacter(in_coordinate);
                }
                Support::SqlData& chunk = io_source.GetValue();
                // The source's value is reused from set to set and may still be marked NULL by an
                // earlier one.
                chunk.SetNull(false);
                std::uint64_t done = 0;
                // The body runs once even for an empty piece, so that an empty value reaches the
                // sink as a chunk of length 0. With chunks of 65532, a piece of 150000 bytes goes
                // out as 65532, 65532 and 18936 bytes.
                do
                {
                    const auto size = static_cast<std::uint32_t>(std::min<std::uint64_t>(in_length - done, m_chunkSize));
                    // Counted before the copy and the handler, so that the chunk which would pass
                    // the limit is not delivered.
                    AddConvertedBytes(in_data + done, size, in_coordinate);
                    chunk.SetLength(size);
                    KELVO_ASSERT_MSG(
                        chunk.GetLength() >= size,
                        "in_destSize = %zu < %zu = in_size_toCopy",
                        static_cast<std::size_t>(chunk.GetLength()),
                        static_cast<std::size_t>(size));
                    // An empty piece may come without a pointer, and memcpy does not accept a null
                    // pointer even for size 0.
                    if (size > 0)
                    {
                        std::memcpy(chunk.GetBuffer(), in_data + done, size);
                    }
                    in_target.Handler(chunk);
                    done += size;
                } while (done < in_length);
            }

            Support::EncodingType GetMeasureEncoding() const override
            {
                return m_measureEncoding;
            }

            void Reset() override
            {
                StreamingConverter::Reset();
                // Raises the error for a character cut at the end of the old value, unless
                // OnAllPiecesSent has already checked that value and reset the checker.
                OnConversionComplete();
            }

            void OnConversionComplete() override
            {
                if (m_utf8.has_value())
                {
                    // The answer is saved and the checker reset before the throw. Otherwise the
                    // cut character would run into the next value that this converter takes.
                    const bool cut = !m_utf8->EndsACharacter();
                    m_utf8->Reset();
                    if (cut)
                    {
                        KELVO_TRACE(1, "Throwing: %s", "InvalidCharValForCast");
                        KELVO_THROW(ErrorException(
                            Support::DIAG_INVALID_CHAR_VAL_FOR_CAST, Support::SUPPORT_ERROR, kelvo_wstring(MessageKeys::InvalidCharValForCast)));
                    }
                }
            }

        private:
            // Tells PutPiece how to find the terminator for SQL_NTS; the copying itself does not
            // depend on it.
            const Support::EncodingType m_measureEncoding;
            std::optional<Support::Utf8Checker> m_utf8;
        };

        /// Hexadecimal text into a binary parameter, in input parts small enough that each
        /// part's bytes fit one chunk. A piece may end inside a byte's two digits: its last
        /// digit is held back and goes in front of the next piece, so that no byte is lost.
        class EncodedBinaryConverter : public StreamingConverter
        {
        public:
            EncodedBinaryConverter(
                std::uint64_t in_maxLength,
                std::uint32_t in_chunkSize,
                ParamValueConverter& in_converter,
                Support::SqlCData& in_cData)
                : StreamingConverter(in_maxLength, in_chunkSize), m_converter(in_converter), m_cData(in_cData),
                  m_unit(Support::EncodingInfo::GetNumBytesInCodeUnit(in_cData.GetMetadata()->GetEncoding()))
            {
                KELVO_ASSERT((0 < m_unit) && (m_unit <= MAX_UNIT));
                // A part is a whole number of digit pairs, so no byte is split between two parts.
                // With one-byte units and chunks of 65532, a part is 65532 digits and gives 32766
                // bytes. If the chunk is smaller than one pair, the part is still one pair, so
                // that ConvertParts moves forward.
                const std::uint32_t pair = 2u * m_unit;
                m_partSize = std::max<std::uint32_t>(in_chunkSize / pair, 1) * pair;
            }

            // Pairs digits across pieces. For the pieces "414" and "2", the first has an odd
            // count, so "41" is converted and the last '4' held; the second is joined to it as
            // "42". The value becomes the bytes 0x41 0x42, the same as for "4142" in one piece.
            void ConvertPiece(const std::uint8_t* in_data, std::uint64_t in_length, const PieceTarget& in_target) override
            {
                if (m_hasHeld)
                {
                    ConvertAfterHeldDigit(in_data, in_length, in_target);
                    return;
                }
                const std::uint8_t* data = in_data;
                std::uint64_t length = in_length;
                // Three units are required, so a bare "0x" with no digit behind it is not
                // shortened here but left to the parts' converter.
                if (m_isValueStart && (length >= 3u * m_unit) && IsHexPrefix(data))
                {
                    // The value's "0x" before a digit: taken off here, as the parts' converter
                    // takes it off a part that starts with it, before the digits are paired.
                    data += 2u * m_unit;
                    length -= 2u * m_unit;
                }
                // Cleared before the early return below, since the value has begun even if its one
                // digit is just being held.
                m_isValueStart = false;
                const std::uint64_t units = length / m_unit;
                // The last unit of an odd count is held back when it is a hexadecimal digit.
                // Another character stays in the text and goes to ConvertParam with the rest.
                if ((1 == units % 2) && IsHexDigit(UnitAt(data + (units - 1) * m_unit)))
                {
                    Hold(data + (units - 1) * m_unit);
                    length -= m_unit;
                    if (0 == length)
                    {
                        return;
                    }
                }
                ConvertParts(data, length, in_target);
            }

            void Reset() override
            {
                StreamingConverter::Reset();
                OnConversionComplete();
            }

            /// A digit left over at the value's end has no partner: it is dropped, as the last
            /// digit of an odd count of digits in one piece is.
            void OnConversionComplete() override
            {
                m_hasHeld = false;
                m_isValueStart = true;
            }

            Support::EncodingType GetMeasureEncoding() const override
            {
                return m_cData.GetMetadata()->GetEncoding();
            }

        private:
            std::uint32_t UnitAt(const std::uint8_t* in_unit) const
            {
                // Copied rather than read through a cast pointer, because the application's buffer
                // need not be aligned for units of two or four bytes.
                std::uint32_t value = 0;
                std::memcpy(&value, in_unit, std::min<std::uint32_t>(m_unit, sizeof(value)));
                return (1 == m_unit) ? (value & 0xFF) : ((2 == m_unit) ? (value & 0xFFFF) : value);
            }

            static bool IsHexDigit(std::uint32_t in_unit)
            {
                return ((in_unit >= '0') && (in_unit <= '9')) || ((in_unit >= 'a') && (in_unit <= 'f')) || ((in_unit >= 'A') && (in_unit <= 'F'));
            }

            bool IsHexPrefix(const std::uint8_t* in_data) const
            {
                const std::uint32_t second = UnitAt(in_data + m_unit);
                return ('0' == UnitAt(in_data)) && (('x' == second) || ('X' == second));
            }

            void Hold(const std::uint8_t* in_digit)
            {
                std::memcpy(m_held.data(), in_digit, m_unit);
                m_hasHeld = true;
            }

            /// The held digit and the piece, converted in the parts the two joined would be:
            /// only the first part, which the digit starts, is copied to be joined. (A digit
            /// is held only after the value's first piece, so no prefix is looked for.)
            void ConvertAfterHeldDigit(const std::uint8_t* in_data, std::uint64_t in_length, const PieceTarget& in_target)
            {
                // A copy is needed: Hold below overwrites m_held while the old digit still has to
                // go in front of the first part.
                const std::array<std::uint8_t, MAX_UNIT> held = m_held;
                m_hasHeld = false;
                // From here the lengths count the joined text. With one-byte units, '4' held and
                // "1424" arriving, there are 5 units: the final '4' is held in its turn, and the
                // remaining "4142" is converted.
                std::uint64_t length = m_unit + in_length;
                const std::uint64_t units = length / m_unit;
                if (1 == units % 2)
                {
                    // The joined text's last unit: the held digit itself after an empty piece.
                    const std::uint8_t* const last = (1 == units) ? held.data() : in_data + (units - 2) * m_unit;
                    if (IsHexDigit(UnitAt(last)))
                    {
                        Hold(last);
                        length -= m_unit;
                        if (0 == length)
                        {
                            return;
                        }
                    }
                }
                const std::uint64_t first = std::min<std::uint64_t>(length, m_partSize);
                const auto fromHeld = static_cast<std::size_t>(std::min<std::uint64_t>(first, m_unit));
                m_firstPart.assign(held.data(), fromHeld);
                m_firstPart.append(in_data, static_cast<std::size_t>(first - fromHeld));
                ConvertParts(m_firstPart.data(), first, in_target);
                if (length > first)
                {
                    // The count in first includes the held digit, which is not part of in_data.
                    // The rest of the piece therefore starts one unit before that offset.
                    ConvertParts(in_data + (first - m_unit), length - first, in_target);
                }
            }

            void ConvertParts(const std::uint8_t* in_data, std::uint64_t in_length, const PieceTarget& in_target)
            {
                PushParamSource& io_source = in_target.Source;
                const PushedParamCoordinate& in_coordinate = in_target.Coordinate;
                std::uint64_t done = 0;
                do
                {
                    SQLLEN size = static_cast<SQLLEN>(std::min<std::uint64_t>(in_length - done, m_partSize));
                    // The C data is pointed straight at the part inside the given buffer, so the
                    // buffer has to stay valid until the loop ends. The cast is there because the
                    // setter takes a pointer to non-const data.
                    m_cData.SetDataPointer(const_cast<std::uint8_t*>(in_data) + done);
                    m_cData.SetBindOffset(0);
                    Support::SqlData& chunk = io_source.GetValue();
                    chunk.SetNull(false);
                    m_converter.ConvertParam(&size, &size, m_cData, in_coordinate.ParamSet, in_coordinate.Param, io_source);
                    // Counted after the conversion, since the number of bytes is known just then,
                    // but still before the handler, so that a part over the limit is not
                    // delivered.
                    AddConvertedBytes(chunk.GetBuffer(), chunk.GetLength(), in_coordinate);
                    in_target.Handler(chunk);
                    done += static_cast<std::uint64_t>(size);
                } while (done < in_length);
            }

            // This and the C data belong to the PushedParamConverter, whose destructor drops the
            // converter before they go.
            ParamValueConverter& m_converter;
            Support::SqlCData& m_cData;
            const std::uint32_t m_unit;
            // Input bytes of one part, a multiple of two code units; the constructor replaces the
            // initial value.
            std::uint32_t m_partSize = 2;
            /// The last digit of a piece that ended inside a byte (one code unit).
            static constexpr std::uint32_t MAX_UNIT = 4;
            std::array<std::uint8_t, MAX_UNIT> m_held{};
            bool m_hasHeld = false;
            /// The first part of a piece after a held digit, the digit in front.
            std::basic_string<std::uint8_t> m_firstPart;
            bool m_isValueStart = true;
        };
    }

    /// Character data into a character parameter of another encoding.
    class StreamingStringConverter : public StreamingConverter
    {
    public:
        StreamingStringConverter(
            std::uint64_t in_maxLength,
            std::uint32_t in_chunkSize,
            Support::EncodingType in_source,
            Support::EncodingType in_target,
            StringCodePageConverter& in_converter)
            : StreamingConverter(in_maxLength, in_chunkSize), m_source(in_source), m_target(in_target), m_converter(in_converter)
        {
            // The code-page converter is shared by all parameters with the same pair of encodings,
            // so it may come with state left by another one.
            m_converter.Reset();
        }

        void ConvertPiece(const std::uint8_t* in_data, std::uint64_t in_length, const PieceTarget& in_target) override
        {
            PushParamSource& io_source = in_target.Source;
            const PushedParamCoordinate& in_coordinate = in_target.Coordinate;
            // The buffer is made no larger than the converted piece can need, so a short piece
            // does not ask for a full chunk. A long one is limited to the chunk size and comes out
            // over several rounds of the loop below.
            const std::uint64_t bound = Support::EncodingInfo::GetMaxBytesAfterConversion(in_length + 1, m_source, m_target);
            const auto capacity = static_cast<std::uint32_t>(std::min<std::uint64_t>(bound, m_chunkSize));
            const char* source = reinterpret_cast<const char*>(in_data);
            const char* const sourceEnd = source + in_length;
            Support::SqlData& chunk = io_source.GetValue();
            chunk.SetNull(false);
            if (0 == in_length)
            {
                // An empty value is a value: it reaches the sink as one empty chunk, as it
                // does through the other converters.
                chunk.SetLength(0);
                in_target.Handler(chunk);
                return;
            }
            // Each round goes on where the last one stopped, because Convert moves source forward.
            // A character left unfinished at the piece's end stays in m_converter and comes out
            // with the next piece.
            bool full = true;
            while (full)
            {
                // Set again in each round, as the round before cut the length down to what it had
                // produced. The buffer is asked for after that, once it has its full length.
                chunk.SetLength(capacity);
                char* const start = static_cast<char*>(chunk.GetBuffer());
                char* target = start;
                full = m_converter.Convert(source, sourceEnd, target, start + capacity);
                const auto produced = static_cast<std::uint32_t>(target - start);
                if (0 == produced)
                {
                    continue;
                }
                AddConvertedBytes(start, produced, in_coordinate);
                chunk.SetLength(produced);
                in_target.Handler(chunk);
            }
        }

        Support::EncodingType GetMeasureEncoding() const override
        {
            return m_source;
        }

        void Reset() override
        {
            StreamingConverter::Reset();
            OnConversionComplete();
        }

        void OnConversionComplete() override
        {
            // Read before the reset, which clears it. The reset in turn comes before the throw, so
            // that a refused value leaves nothing behind for the next one.
            const bool leftOver = m_converter.HasPendingInput();
            m_converter.Reset();
            if (leftOver)
            {
                KELVO_TRACE(1, "Throwing: %s", "FlushFailed");
                throw ODBCInternalException(kelvo_wstring(MessageKeys::FlushFailed));
            }
        }

    private:
        const Support::EncodingType m_source;
        const Support::EncodingType m_target;
        StringCodePageConverter& m_converter;
    };

    /// A value that is neither character nor binary data on the SQL side, or arrives as
    /// neither: it comes in one piece and is converted whole.
    class SingleShotConverter
    {
    public:
        SingleShotConverter(ParamValueConverter& in_converter, Support::SqlCData& in_cData)
            : m_converter(in_converter), m_cData(in_cData)
        {
        }

        virtual ~SingleShotConverter() = default;

        /// Converts the piece into the source's value.
        void Convert(SQLPOINTER in_data, SQLLEN in_length, PushParamSource& io_source, const PushedParamCoordinate& in_coordinate)
        {
            m_cData.SetDataPointer(in_data);
            m_cData.SetBindOffset(0);
            // ConvertParam takes the length through pointers, so it is given a local copy.
            SQLLEN length = in_length;
            // The source is reused and may still be marked as a default value, as
            // PushSink::Deliver does for a null chunk in an earlier set.
            io_source.SetInputDefaultValue(false);
            if (!m_converter.ConvertParam(&length, &length, m_cData, in_coordinate.ParamSet, in_coordinate.Param, io_source))
            {
                // A data-at-execution length is no length for a piece.
                ParamValueConverter::ThrowInvalidBufferLengthException(in_coordinate.ParamSet, in_coordinate.Param);
            }
        }

        /// After the value went to the sink: nothing to check here.
        virtual void CheckDelivered(const Support::SqlData&, const PushedParamCoordinate&)
        {
        }

    private:
        ParamValueConverter& m_converter;
        Support::SqlCData& m_cData;
    };

    /// A value converted whole into character or binary data on the SQL side: longer than
    /// the parameter allows, it is refused once delivered.
    class SingleShotConverterToCharOrBinary : public SingleShotConverter
    {
    public:
        SingleShotConverterToCharOrBinary(ParamValueConverter& in_converter, Support::SqlCData& in_cData, std::uint64_t in_maxLength)
            : SingleShotConverter(in_converter, in_cData), m_maxLength(in_maxLength)
        {
        }

        void CheckDelivered(const Support::SqlData& in_value, const PushedParamCoordinate& in_coordinate) override
        {
            // A NULL has no length to compare. A length equal to the maximum passes: with 10 bytes
            // allowed, 10 are accepted and 11 refused.
            if (!in_value.IsNull() && (in_value.GetLength() > m_maxLength))
            {
                ThrowPushedRightTruncation(in_coordinate);
            }
        }

    private:
        const std::uint64_t m_maxLength;
    };

    void PushSink::Deliver(PushParamSource& io_source, const PushedParamCoordinate& in_coordinate, Support::SqlData* in_chunk, bool)
    {
        // The bytes are already in io_source, so the chunk pointer is just tested: null means the
        // default value. The flag for a continued value is not needed, as each chunk is a further
        // PushParamData call for the same set.
        io_source.SetInputDefaultValue(nullptr == in_chunk);
        m_executor.PushParamData(in_coordinate.ParamSet, &io_source);
    }

    void PreConvertedSink::Deliver(PushParamSource&, const PushedParamCoordinate& in_coordinate, Support::SqlData* in_chunk, bool in_continuesValue)
    {
        // The value is built up in m_data: its first chunk is added and later ones are appended to
        // it. A default value has no chunk and is added as a null pointer.
        if (in_continuesValue && (nullptr != in_chunk))
        {
            m_data.AppendDataToPreviouslyAddedConvertedValue(in_coordinate.Param, *in_chunk);
            return;
        }
        m_data.AddConvertedValue(in_coordinate.Param, in_chunk);
    }

    PushedParamConverter::PushedParamConverter(Statement& in_statement, DSI::IQueryExecutor& in_executor, std::uint32_t in_chunkSize)
        : m_statement(in_statement),
          m_executor(in_executor),
          m_conversions(in_statement.GetConnection().GetDSIConnection().GetTypeConversionInfo()),
          m_paramConverter(in_statement),
          m_chunkSize((0 == in_chunkSize) ? PUSHED_PARAM_DEFAULT_CHUNK_SIZE : in_chunkSize)
    {
    }

    PushedParamConverter::~PushedParamConverter()
    {
        // The converter groups refer to the cached code-page converters and C data.
        DropConverter();
    }

    std::uint32_t PushedParamConverter::ChunkSizeFromProperty(std::int32_t in_value)
    {
        // The sign is tested before the cast, as -1 would otherwise become a chunk size of
        // 4294967295.
        return (in_value > 0) ? static_cast<std::uint32_t>(in_value) : PUSHED_PARAM_DEFAULT_CHUNK_SIZE;
    }

    std::uint64_t PushedParamConverter::GetMaxByteLength(std::int64_t in_length, bool in_isCharacter, Support::EncodingType in_encoding)
    {
        // A character column's size counts code units here: 10 in UTF-16 gives 20 bytes. The
        // length of other types is taken as bytes.
        const std::uint64_t unit = in_isCharacter ? Support::EncodingInfo::GetNumBytesInCodeUnit(in_encoding) : 1;
        // The largest multiple of the unit, so that even this limit does not end inside a code
        // unit: for two-byte units it is UINT64_MAX - 1.
        const std::uint64_t unlimited = UINT64_MAX - (UINT64_MAX % unit);
        if (in_length <= 0)
        {
            return unlimited;
        }
        const auto length = static_cast<std::uint64_t>(in_length);
        // The division finds an overflow before the multiplication below could wrap round to a
        // small limit.
        if (length > UINT64_MAX / unit)
        {
            return unlimited;
        }
        return length * unit;
    }

    const PushedParamCoordinate& PushedParamConverter::GetCurrentCoordinate() const
    {
        // There is a current parameter from a successful OnNewPushedParam until a later one fails;
        // outside that time this must not be called.
        KELVO_ASSERT_MSG(m_current.has_value(), "%s", "m_current");
        return m_current->Coordinate;
    }

    bool PushedParamConverter::HasReceivedPiece() const
    {
        // The closed states count as received, so a NULL or default value gives true. A first
        // piece whose conversion threw in PutPiece does not count, as the state was not moved on.
        switch (m_state)
        {
            case BYTE_COPY_INITIAL:
            case ENCODED_BINARY_INITIAL:
            case STRING_INITIAL:
            case SINGLE_SHOT_INITIAL:
            case SINGLE_SHOT_TEXT_INITIAL:
                return false;
            default:
                return true;
        }
    }

    PushParamSource& PushedParamConverter::GetPushSource(std::uint16_t in_param)
    {
        // Parameter numbers start at 1, so in_param must not be 0. The vector holds pointers,
        // which means that growing it does not move the sources; m_current keeps the address of
        // one of them.
        if (m_pushSources.size() < in_param)
        {
            m_pushSources.resize(in_param);
        }
        std::unique_ptr<PushParamSource>& source = m_pushSources[in_param - 1];
        if (nullptr == source)
        {
            source = std::make_unique<PushParamSource>(m_statement.GetImplicitIPD().GetOrCreateRecord(in_param));
        }
        return *source;
    }

    Support::SqlCData& PushedParamConverter::GetCData(std::uint16_t in_param)
    {
        if (m_cData.size() < in_param)
        {
            m_cData.resize(in_param);
        }
        std::unique_ptr<Support::SqlCData>& cData = m_cData[in_param - 1];
        if (nullptr == cData)
        {
            // This is a separate object with the record's C type. The converters can point it at
            // one piece after another without changing the data object of the record itself.
            AppDescriptorRecord& record = m_statement.GetCurrentAPD().GetRecord(in_param);
            cData = std::make_unique<Support::SqlCData>(record.GetCData().GetMetadataFactory(), &record.GetCTypeMetadata());
        }
        return *cData;
    }

    StringCodePageConverter& PushedParamConverter::GetCodePageConverter(Support::EncodingType in_source, Support::EncodingType in_target)
    {
        // The lookup makes an empty entry on first use. If opening the converter throws, the entry
        // stays null and the next call tries again.
        std::unique_ptr<StringCodePageConverter>& converter = m_codePageConverters[{in_source, in_target}];
        if (nullptr == converter)
        {
            converter = std::make_unique<StringCodePageConverter>(in_source, in_target);
        }
        return *converter;
    }

    void PushedParamConverter::OnAllPiecesSent()
    {
        // A value with no piece yet, a NULL or default one and a single-shot one have no open end
        // to check. The state is not changed here.
        if (HoldsTextInPieces(m_state) && (nullptr != m_streamingConverter))
        {
            m_streamingConverter->OnConversionComplete();
        }
    }

    void PushedParamConverter::DropConverter()
    {
        m_streamingConverter.reset();
        m_singleShotConverter.reset();
    }

    void PushedParamConverter::RestartConverter()
    {
        if (IsPieceConverterState(m_state))
        {
            // The state goes back before Reset, which throws if the old value ended inside a
            // character. Even then the state fits the new set, since the converters clear
            // themselves before they throw.
            m_state = PieceGroupBase(m_state);
            if (nullptr != m_streamingConverter)
            {
                m_streamingConverter->Reset();
            }
            return;
        }
        // A single-shot converter keeps nothing from one value to the next, so changing the state
        // is enough. The comparison separates the pair 9 and 10 from the pair 11 and 12.
        m_state = (m_state <= SINGLE_SHOT_CLOSED) ? SINGLE_SHOT_INITIAL : SINGLE_SHOT_TEXT_INITIAL;
    }

    void PushedParamConverter::OnNewPushedParam(const PushedParamCoordinate& in_coordinate, const ParameterSets& in_sets, bool in_discard)
    {
        // A further set of the same parameter keeps its source and its converter and just starts
        // the value afresh. A change of parameter takes the longer way below, which ends the old
        // value first.
        if (m_current.has_value() && (m_current->Coordinate.Param == in_coordinate.Param))
        {
            m_current->Coordinate = in_coordinate;
            m_current->Discard = in_discard;
            RestartConverter();
            return;
        }
        if (m_current.has_value())
        {
            // The converter is moved out and m_current cleared before the check. If the old
            // value's end is refused, no parameter stays current and its converter is destroyed as
            // the exception leaves.
            std::unique_ptr<StreamingConverter> previous = std::move(m_streamingConverter);
            m_current.reset();
            if (HoldsTextInPieces(m_state) && (nullptr != previous))
            {
                previous->OnConversionComplete();
            }
        }
        try
        {
            PushParamSource& source = GetPushSource(in_coordinate.Param);
            m_current = Current{&source, in_coordinate, in_discard};
            AppDescriptor& apd = m_statement.GetCurrentAPD();
            KELVO_ASSERT_MSG(apd.HasRecord(in_coordinate.Param), "%s", "m_records[in_recNumber]");
            // The executor's set number is translated into the application's row, which counts
            // from 1, before the record's offset is set from it.
            const std::uint32_t row = in_sets.MapDSIIParameterSetToApplicationParameterSetStrict(in_coordinate.ParamSet);
            KELVO_ASSERT_MSG(row > 0, "%s", "in_row > 0");
            apd.GetRecord(in_coordinate.Param).SetOffset(row);
            ChooseConverter();
        }
        catch (...)
        {
            // No parameter may stay current without a converter, or PutPiece and PutSingleShot
            // would call through a null pointer. Clearing m_current makes PutData stop at its
            // assertion instead.
            DropConverter();
            m_current.reset();
            throw;
        }
    }

    void PushedParamConverter::ChooseConverter()
    {
        const PushedParamCoordinate& coordinate = m_current->Coordinate;
        Support::SqlCData& cData = GetCData(coordinate.Param);
        const Support::SqlCTypeMetadata& cMetadata = *cData.GetMetadata();
        const Support::SqlTypeMetadata& sMetadata = *m_current->Source->GetValue().GetMetadata();
        const std::int16_t cType = cMetadata.GetCType();
        KELVO_ASSERT_MSG(nullptr != m_conversions, "%s", "conversions");
        // Tested before a converter is chosen, as the branches below look just at character,
        // binary or neither and would accept a pair of types that cannot be converted.
        if (!m_conversions->CanConvertCToSql(cType, sMetadata.GetSqlType()))
        {
            KELVO_THROW(ErrorException(
                Support::DIAG_RESTRICTED_DATA_TYPE_ATTR_VIOLATION,
                Support::ODBC_ERROR,
                kelvo_wstring(MessageKeys::DataConvNotSupported),
                ParamValueConverter::ToDiagRow(coordinate.ParamSet),
                coordinate.Param));
        }
        const bool sIsChar = sMetadata.IsAnyCharacterType();
        const bool sIsBinary = sMetadata.IsBinaryType();
        // SQL_C_DEFAULT takes its meaning from the SQL side, so it counts as character data
        // exactly when the parameter does.
        const bool cIsChar = (SQL_C_DEFAULT == cType) ? sIsChar : cMetadata.IsAnyCharacterType();
        const Support::EncodingType cEncoding = cMetadata.GetEncoding();
        const Support::EncodingType sEncoding = sMetadata.GetEncoding();
        const std::uint64_t maxLength = GetMaxByteLength(sMetadata.GetLength(), sIsChar, sEncoding);
        DropConverter();
        // The order of the branches matters from here on. Binary C data comes first and is copied
        // as it is even into a character parameter, held to the byte maximum without counting
        // characters.
        if ((SQL_C_BINARY == cType) && (sIsChar || sIsBinary))
        {
            m_streamingConverter = std::make_unique<ByteCopier>(maxLength, m_chunkSize, Support::ENC_US_ASCII);
            m_state = BYTE_COPY_INITIAL;
        }
        else if (cIsChar && sIsChar &&
                 ((cEncoding == sEncoding) || ((Support::ENC_US_ASCII == cEncoding) && Support::IsAsciiCompatibleEncoding(sEncoding))))
        {
            // Equal encodings need no conversion, and neither does ASCII text going into an
            // encoding that contains ASCII: 'A' is the byte 0x41 in both. The value is therefore
            // measured and counted in the SQL side's encoding.
            auto copier = std::make_unique<ByteCopier>(maxLength, m_chunkSize, sEncoding);
            copier->CountCharacters(Support::CToSqlColumnLimit::Of(sMetadata), sEncoding);
            if (Support::ENC_UTF8 == sEncoding)
            {
                copier->CheckUtf8();
            }
            m_streamingConverter = std::move(copier);
            m_state = BYTE_COPY_INITIAL;
        }
        else if (cIsChar && sIsBinary)
        {
            m_streamingConverter = std::make_unique<EncodedBinaryConverter>(maxLength, m_chunkSize, m_paramConverter, cData);
            m_state = ENCODED_BINARY_INITIAL;
        }
        else if (cIsChar && sIsChar)
        {
            // Reached when the encodings differ and the copying branch above does not apply. The
            // characters are counted in the target encoding, because AddConvertedBytes sees the
            // converted output.
            m_streamingConverter = std::make_unique<StreamingStringConverter>(
                maxLength, m_chunkSize, cEncoding, sEncoding, GetCodePageConverter(cEncoding, sEncoding));
            m_streamingConverter->CountCharacters(Support::CToSqlColumnLimit::Of(sMetadata), sEncoding);
            m_state = STRING_INITIAL;
        }
        else if (!sIsChar && !sIsBinary)
        {
            // For example text or an integer going into an integer column: half of the digits
            // would give a wrong number, so the value has to come in one PutData call.
            m_singleShotConverter = std::make_unique<SingleShotConverter>(m_paramConverter, cData);
            m_state = SINGLE_SHOT_INITIAL;
        }
        else
        {
            // Left for values such as an SQL_C_LONG going into a character column: the source
            // cannot be cut into pieces, but the result has a length to check.
            m_singleShotConverter = std::make_unique<SingleShotConverterToCharOrBinary>(m_paramConverter, cData, maxLength);
            m_state = SINGLE_SHOT_TEXT_INITIAL;
        }
    }

    void PushedParamConverter::ThrowPieceError(bool in_isConcatOfNullOrDefault) const
    {
        const PushedParamCoordinate& coordinate = m_current->Coordinate;
        // True is for a piece that meets a NULL or default value, whichever of the two came first.
        // False is for a second piece of a value that has to come whole.
        const char16_t* const key = in_isConcatOfNullOrDefault ? MessageKeys::SendConcatDataForDefaultOrNullParam : MessageKeys::SendNonCharBinaryConcatData;
        KELVO_TRACE(1, "Throwing: %s", in_isConcatOfNullOrDefault ? "SendConcatDataForDefaultOrNullParam" : "SendNonCharBinaryConcatData");
        throw ErrorException(
            in_isConcatOfNullOrDefault ? Support::DIAG_NULL_CONCAT : Support::DIAG_NON_CHAR_NON_BINARY_SENT_IN_PIECES,
            Support::ODBC_ERROR,
            kelvo_wstring(key),
            ParamValueConverter::ToDiagRow(coordinate.ParamSet),
            coordinate.Param);
    }

    void PushedParamConverter::PutData(SQLPOINTER in_data, SQLLEN in_lengthOrIndicator, IPushedDataSink& io_sink)
    {
        KELVO_ASSERT_MSG(m_current.has_value(), "%s", "m_current");
        if (m_state > SINGLE_SHOT_TEXT_CLOSED)
        {
            KELVO_ASSERT_MSG(false, "Invalid enum value %lld", static_cast<long long>(m_state));
        }
        if (IsPieceConverterState(m_state))
        {
            PutPiece(in_data, in_lengthOrIndicator, io_sink);
            return;
        }
        // A second call for the same set ends here, also when the first one brought a NULL or
        // default value.
        if ((SINGLE_SHOT_CLOSED == m_state) || (SINGLE_SHOT_TEXT_CLOSED == m_state))
        {
            ThrowPieceError(false);
        }
        PutSingleShot(in_data, in_lengthOrIndicator, io_sink);
    }

    void PushedParamConverter::PutPiece(SQLPOINTER in_data, SQLLEN in_length, IPushedDataSink& io_sink)
    {
        // Within a group, base + 1 means has data and base + 2 closed; for re-encoded text these
        // are 6, 7 and 8.
        const std::uint8_t base = PieceGroupBase(m_state);
        const bool hasData = (m_state == base + 1);
        if (m_state == base + 2)
        {
            ThrowPieceError(true);
        }
        Current& current = *m_current;
        const PushedParamCoordinate coordinate = current.Coordinate;
        PushParamSource& source = *current.Source;
        // The default and NULL indicators are negative numbers, so they have to be recognised
        // before the length is checked, or they would be refused as invalid lengths.
        if (SQL_DEFAULT_PARAM == in_length)
        {
            if (hasData)
            {
                ThrowPieceError(true);
            }
            if (!current.Discard)
            {
                io_sink.Deliver(source, coordinate, nullptr, false);
            }
            m_state = static_cast<std::uint8_t>(base + 2);
            return;
        }
        // A null pointer with length 0 counts as NULL here, not as an empty value; an empty value
        // needs a pointer that is not null.
        const bool isNull = (SQL_NULL_DATA == in_length) || ((nullptr == in_data) && (0 == in_length));
        if (isNull)
        {
            if (hasData)
            {
                ThrowPieceError(true);
            }
            source.GetValue().SetNull(true);
            if (!current.Discard)
            {
                io_sink.Deliver(source, coordinate, &source.GetValue(), false);
            }
            m_state = static_cast<std::uint8_t>(base + 2);
            return;
        }
        if (nullptr == in_data)
        {
            // After earlier data the null pointer is reported as a failed concatenation, and as
            // the first piece as an invalid use of a null pointer.
            if (hasData)
            {
                ThrowPieceError(true);
            }
            ParamValueConverter::ThrowInvalidUseOfNullPointerException(coordinate.ParamSet, coordinate.Param);
        }
        std::uint64_t length = 0;
        if (SQL_NTS == in_length)
        {
            // The terminator is one code unit wide, two zero bytes in UTF-16 for example, so the
            // length depends on the converter's source encoding. A negative result is taken as
            // length 0.
            const std::int32_t measured = Support::EncodingInfo::GetNullTerminatedStringLength(in_data, m_streamingConverter->GetMeasureEncoding());
            length = static_cast<std::uint64_t>(std::max<std::int32_t>(measured, 0));
        }
        else if (in_length < 0)
        {
            ParamValueConverter::ThrowInvalidBufferLengthException(coordinate.ParamSet, coordinate.Param);
        }
        else
        {
            length = static_cast<std::uint64_t>(in_length);
        }
        // Starts as true when earlier pieces brought data, and the handler sets it after each
        // chunk. A first piece of three chunks is thus delivered with false, true and true.
        bool continues = hasData;
        const bool discard = current.Discard;
        const StreamingConverter::PieceTarget target{source, coordinate, [&](Support::SqlData& in_chunk) {
                                                          // A discarded value is converted and checked like
                                                          // any other, so its errors still show; just the
                                                          // delivery is left out.
                                                          if (!discard)
                                                          {
                                                              io_sink.Deliver(source, coordinate, &in_chunk, continues);
                                                          }
                                                          continues = true;
                                                      }};
        m_streamingConverter->ConvertPiece(static_cast<const std::uint8_t*>(in_data), length, target);
        // Set after the conversion, so that a piece which throws leaves the state as it was before
        // the call.
        m_state = static_cast<std::uint8_t>(base + 1);
    }

    void PushedParamConverter::PutSingleShot(SQLPOINTER in_data, SQLLEN in_length, IPushedDataSink& io_sink)
    {
        Current& current = *m_current;
        const PushedParamCoordinate coordinate = current.Coordinate;
        PushParamSource& source = *current.Source;
        // The two kinds close into different states, so that RestartConverter can find the
        // matching initial state for the next set.
        const std::uint8_t closed = (SINGLE_SHOT_TEXT_INITIAL == m_state) ? SINGLE_SHOT_TEXT_CLOSED : SINGLE_SHOT_CLOSED;
        if (SQL_DEFAULT_PARAM == in_length)
        {
            if (!current.Discard)
            {
                io_sink.Deliver(source, coordinate, nullptr, false);
            }
            m_state = closed;
            return;
        }
        // SQL_NULL_DATA has no branch of its own here: it is passed on to ConvertParam in place of
        // a length.
        m_singleShotConverter->Convert(in_data, in_length, source, coordinate);
        Support::SqlData& value = source.GetValue();
        if (!current.Discard)
        {
            io_sink.Deliver(source, coordinate, &value, false);
        }
        // Closed before the length check, so a value refused as too long still counts as received,
        // and a further piece for it is turned away.
        m_state = closed;
        m_singleShotConverter->CheckDelivered(value, coordinate);
    }
}
