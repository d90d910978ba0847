/*
 * Computes the character, octet and bit lengths of a single text or binary value, with octets
 * counted as if the text were UTF-8, whatever encoding holds it. Open matches a name and argument
 * count to a function and returns null for any other. UpdateMetadata must then record the
 * argument's type before Execute, which measures the value and stores the length or a null flag.
 * RetrieveData copies that stored result out, so it reports on the latest Execute.
 */
#include "DataEngine/TolvaServerScalarFunction.h"

#include <sqlext.h>

#include <cstring>

#include "SQLEngine/Common/SEInvalidOperationException.h"
#include "SQLEngine/DSIExt/DSIExtParameterValue.h"
#include "Support/SingletonWrapperT.h"
#include "Support/TypedDataWrapper/SqlData.h"
#include "Support/TypedDataWrapper/SqlTypeMetadata.h"
#include "Support/TypedDataWrapper/SqlTypeMetadataFactory.h"

namespace Kelvo::Tolva
{
    namespace
    {
        /// The server's length functions, each of one argument and an INTEGER result.
        constexpr TolvaServerScalarFunction::Row SERVER_LENGTH_FUNCTIONS[] = {
            {"BIT_LENGTH", SQL_FN_STR_BIT_LENGTH},
            {"CHAR_LENGTH", SQL_FN_STR_CHAR_LENGTH},
            {"CHARACTER_LENGTH", SQL_FN_STR_CHARACTER_LENGTH},
            {"OCTET_LENGTH", SQL_FN_STR_OCTET_LENGTH},
        };

        /// Whether the name is the known one in any ASCII case, read unit by unit: the engine
        /// asks for every one-argument function it does not know, and a name outside ASCII is
        /// none of these.
        bool IsServerLengthFunction(const Support::kelvo_wstring& in_name, std::string_view in_known)
        {
            // Equal lengths are required first, which also keeps the loop below inside the name's
            // buffer.
            if (static_cast<std::size_t>(in_name.GetLength()) != in_known.size())
            {
                return false;
            }
            const char16_t* const units = in_name.GetConstBuffer();
            for (std::size_t i = 0; i < in_known.size(); ++i)
            {
                const char16_t unit = units[i];
                // Only a to z are folded, without regard to locale: "c" (0x63) becomes "C" (0x43).
                // The known name is not folded, so the names in the table must be in upper case.
                const char16_t upper = ((u'a' <= unit) && (unit <= u'z')) ? static_cast<char16_t>(unit - (u'a' - u'A')) : unit;
                if (upper != static_cast<char16_t>(in_known[i]))
                {
                    return false;
                }
            }
            return true;
        }

        /// The code points and UTF-8 octets of a value held in an encoding.
        struct TextLengths
        {
            std::int64_t m_characters = 0;
            std::int64_t m_octets = 0;
        };

        TextLengths MeasureUtf8(const unsigned char* in_bytes, std::int64_t in_size)
        {
            TextLengths lengths;
            lengths.m_octets = in_size;
            for (std::int64_t i = 0; i < in_size; ++i)
            {
                // Every byte but a continuation byte starts a code point.
                lengths.m_characters += (0x80 != (in_bytes[i] & 0xC0)) ? 1 : 0;
            }
            return lengths;
        }

        TextLengths MeasureUtf16(const unsigned char* in_bytes, std::int64_t in_size, bool in_isBigEndian)
        {
            TextLengths lengths;
            // A last odd byte is not a full unit and is left out.
            for (std::int64_t i = 0; i + 1 < in_size; i += 2)
            {
                const auto unit = static_cast<char16_t>(in_isBigEndian ? ((in_bytes[i] << 8) | in_bytes[i + 1])
                                                                       : ((in_bytes[i + 1] << 8) | in_bytes[i]));
                // A first half (D800 to DBFF) falls through to the count below as one character
                // and three octets, so its second half adds just one octet. The pair D83D DE00
                // gives one character and 3 + 1 = 4 octets.
                if ((0xDC00 <= unit) && (unit <= 0xDFFF))
                {
                    // The second half of a pair: its code point was counted, four octets in all.
                    lengths.m_octets += 1;
                    continue;
                }
                ++lengths.m_characters;
                // These are the UTF-8 sizes by range: 0x41 takes one octet, 0xE9 two and 0x20AC
                // three.
                lengths.m_octets += (unit < 0x80) ? 1 : ((unit < 0x800) ? 2 : 3);
            }
            return lengths;
        }

        TextLengths MeasureUtf32(const unsigned char* in_bytes, std::int64_t in_size, bool in_isBigEndian)
        {
            TextLengths lengths;
            // Only full groups of four bytes are read; up to three bytes left at the end are not
            // counted.
            for (std::int64_t i = 0; i + 3 < in_size; i += 4)
            {
                // The bytes are widened to unsigned 32 bits before the shift, because a byte of
                // 0x80 or more shifted by 24 would not fit a signed int.
                const std::uint32_t point = in_isBigEndian
                    ? ((std::uint32_t{in_bytes[i]} << 24) | (std::uint32_t{in_bytes[i + 1]} << 16) | (std::uint32_t{in_bytes[i + 2]} << 8) | in_bytes[i + 3])
                    : ((std::uint32_t{in_bytes[i + 3]} << 24) | (std::uint32_t{in_bytes[i + 2]} << 16) | (std::uint32_t{in_bytes[i + 1]} << 8) | in_bytes[i]);
                ++lengths.m_characters;
                lengths.m_octets += (point < 0x80) ? 1 : ((point < 0x800) ? 2 : ((point < 0x10000) ? 3 : 4));
            }
            return lengths;
        }

        TextLengths Measure(const Support::SqlTypeMetadata& in_type, const unsigned char* in_bytes, std::int64_t in_size)
        {
            if (in_type.IsBinaryType())
            {
                // Binary data has no code points, so each byte counts as one character and one
                // octet: five bytes give a character length of 5 and a bit length of 40.
                return TextLengths{in_size, in_size};
            }
            switch (in_type.GetEncoding())
            {
                case Support::ENC_UTF16_LE:
                case Support::ENC_UTF16_BE:
                    return MeasureUtf16(in_bytes, in_size, Support::ENC_UTF16_BE == in_type.GetEncoding());
                case Support::ENC_UTF32_LE:
                case Support::ENC_UTF32_BE:
                    return MeasureUtf32(in_bytes, in_size, Support::ENC_UTF32_BE == in_type.GetEncoding());
                default:
                    // Any encoding not listed above is measured as UTF-8. For a single-byte text
                    // within ASCII this gives the same counts.
                    return MeasureUtf8(in_bytes, in_size);
            }
        }

        std::unique_ptr<Support::SqlTypeMetadata> NewMetadata(std::int16_t in_sqlType, bool in_isUnsigned = false)
        {
            return Support::SingletonWrapperT<Support::SqlTypeMetadataFactory>::GetInstance()->CreateNewSqlTypeMetadata(
                in_sqlType, in_isUnsigned);
        }
    }

    Support::SharedPtr<TolvaServerScalarFunction> TolvaServerScalarFunction::Open(const Support::kelvo_wstring& in_name,
                                                                                  std::size_t in_argumentCount)
    {
        if (1 != in_argumentCount)
        {
            return nullptr;
        }
        for (const Row& known : SERVER_LENGTH_FUNCTIONS)
        {
            if (IsServerLengthFunction(in_name, known.m_name))
            {
                // The object gets the table's spelling, not the caller's, so Execute can compare
                // it with upper-case names even if the query says "octet_length".
                return Support::SharedPtr<TolvaServerScalarFunction>(new TolvaServerScalarFunction(known.m_name));
            }
        }
        return nullptr;
    }

    std::span<const TolvaServerScalarFunction::Row> TolvaServerScalarFunction::Rows()
    {
        return SERVER_LENGTH_FUNCTIONS;
    }

    TolvaServerScalarFunction::TolvaServerScalarFunction(std::string_view in_name) :
        m_name(in_name),
        m_result(NewMetadata(SQL_INTEGER))
    {
    }

    TolvaServerScalarFunction::~TolvaServerScalarFunction() = default;

    void TolvaServerScalarFunction::GetName(Support::kelvo_wstring& out_name) const
    {
        out_name = Support::kelvo_wstring::CreateFromUTF8(std::string(m_name));
    }

    const Support::SqlTypeMetadata* TolvaServerScalarFunction::GetResultMetadata() const
    {
        return m_result.get();
    }

    std::vector<const Support::SqlTypeMetadata*> TolvaServerScalarFunction::GetArgumentMetadata() const
    {
        // The pointers still belong to m_arguments and become invalid at the next UpdateMetadata,
        // which clears it.
        std::vector<const Support::SqlTypeMetadata*> types;
        types.reserve(m_arguments.size());
        for (const auto& type : m_arguments)
        {
            types.push_back(type.get());
        }
        return types;
    }

    bool TolvaServerScalarFunction::UpdateMetadata(const std::vector<const Support::SqlTypeMetadata*>& in_argumentTypes,
                                                   bool /* in_isFirstTime */)
    {
        m_arguments.clear();
        for (const Support::SqlTypeMetadata* type : in_argumentTypes)
        {
            // An argument without a type is taken as VARCHAR, so Execute finds a type it accepts.
            // Otherwise a new object is built from the SQL type and signedness, and the caller's
            // pointer is not kept.
            m_arguments.push_back((nullptr == type) ? NewMetadata(SQL_VARCHAR) : NewMetadata(type->GetSqlType(), type->IsUnsigned()));
        }
        // The result is an INTEGER whatever the arguments are.
        return false;
    }

    void TolvaServerScalarFunction::Execute(std::vector<SQLEngine::DSIExtParameterValue>& io_arguments)
    {
        // Set first, so that an early return or an exception leaves NULL and not the length of the
        // previous row.
        m_isNull = true;
        // Both counts are checked because the value comes from the call and its type from
        // UpdateMetadata; without that earlier call m_arguments is empty and the call is rejected.
        if ((1 != io_arguments.size()) || (1 != m_arguments.size()))
        {
            SETHROW_INVALID_OPR("Execute");
        }
        const Support::SqlTypeMetadata& type = *m_arguments.front();
        if (!type.IsCharacterType() && !type.IsWideCharacterType() && !type.IsBinaryType())
        {
            SETHROW_INVALID_OPR("Execute");
        }
        // No value retrieved, no data and an SQL NULL all end the same way: the result stays NULL
        // and is not a length of 0. An empty string that is not NULL does give 0.
        if (!io_arguments.front().Retrieve())
        {
            return;
        }
        const Support::SqlData* data = io_arguments.front().GetRequest().GetSqlData();
        if ((nullptr == data) || data->IsNull())
        {
            return;
        }
        const TextLengths lengths =
            Measure(type, static_cast<const unsigned char*>(data->GetBuffer()), static_cast<std::int64_t>(data->GetLength()));
        // Both CHAR_LENGTH and CHARACTER_LENGTH keep this value; only the other two names replace
        // it.
        std::int64_t length = lengths.m_characters;
        if ("OCTET_LENGTH" == m_name)
        {
            length = lengths.m_octets;
        }
        else if ("BIT_LENGTH" == m_name)
        {
            // Bits come from the UTF-8 octets, not from the bytes held: "A" in UTF-16 fills two
            // bytes but gives 8, not 16.
            length = lengths.m_octets * 8;
        }
        m_length = static_cast<std::int32_t>(length);
        m_isNull = false;
    }

    bool TolvaServerScalarFunction::RetrieveData(Support::SqlData* io_data, std::int64_t /* in_offset */, std::int64_t /* in_maxSize */)
    {
        // The flag is written in both cases, so a NULL left in the same object by an earlier row
        // is cleared.
        io_data->SetNull(m_isNull);
        if (!m_isNull)
        {
            // The buffer must have room for the four bytes of an INTEGER. Offset and maximum size
            // are ignored, since the value is copied whole; for NULL the buffer is left alone.
            std::memcpy(io_data->GetBuffer(), &m_length, sizeof(m_length));
        }
        return false;
    }
}
