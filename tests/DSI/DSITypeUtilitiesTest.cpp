#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sqlext.h>

#include "DSI/DSIException.h"
#include "DSI/DSITypeUtilities.h"
#include "Support/EncodingInfo.h"
#include "Support/TypedDataWrapper/SqlTypeMetadata.h"
#include "Support/TypedDataWrapper/SqlTypeMetadataFactory.h"
#include "Support/TypedDataWrapper/SqlVarLengthOwnedType.h"

using namespace Kelvo::DSI;
using Kelvo::Support::EncodingType;
using Kelvo::Support::ErrorException;
using Kelvo::Support::SqlData;
using Kelvo::Support::SqlTypeMetadata;
using Kelvo::Support::SqlTypeMetadataFactory;
using Kelvo::Support::SqlVarLengthOwnedType;

namespace
{
    constexpr std::int64_t NO_TOTAL = SQL_NO_TOTAL;
    constexpr std::int32_t ALL = DSITypeUtilities::RETRIEVE_ALL_DATA;

    /// A holder that owns its buffer, of an SQL type and (for character types) an encoding.
    class Holder
    {
    public:
        explicit Holder(std::int16_t in_sqlType, EncodingType in_encoding = Kelvo::Support::ENC_UTF8)
        {
            static SqlTypeMetadataFactory s_factory(Kelvo::Support::ENC_UTF8, Kelvo::Support::ENC_UTF16_LE);
            m_metadata = s_factory.CreateNewSqlTypeMetadata(in_sqlType);
            m_metadata->SetEncoding(in_encoding);
            m_data = std::make_unique<SqlVarLengthOwnedType>(m_metadata.get());
        }

        SqlData& Data()
        {
            return *m_data;
        }

        std::string Bytes() const
        {
            return std::string(static_cast<const char*>(m_data->GetBuffer()), m_data->GetLength());
        }

    private:
        std::unique_ptr<SqlTypeMetadata> m_metadata;
        std::unique_ptr<SqlData> m_data;
    };

    std::string Utf16Bytes(const std::u16string& in_text)
    {
        return std::string(reinterpret_cast<const char*>(in_text.data()), in_text.size() * 2);
    }

    TEST(DSITypeUtilitiesHexTest, BytesToTextAndBack)
    {
        const std::uint8_t bytes[] = {0x00, 0xAB, 0x7F};
        char text[6];
        DSITypeUtilities::BinaryToHexString(bytes, 3, text);
        EXPECT_EQ("00AB7F", std::string(text, 6));

        std::uint8_t decoded[2] = {};
        DSITypeUtilities::HexStringToBinary("0aFf", 4, decoded);
        EXPECT_EQ(0x0A, decoded[0]);
        EXPECT_EQ(0xFF, decoded[1]);
    }

    TEST(DSITypeUtilitiesHexTest, InvalidCharacterIsNamedAfterTheBytesBeforeIt)
    {
        std::uint8_t decoded[2] = {};
        try
        {
            DSITypeUtilities::HexStringToBinary("AB0G", 4, decoded);
            FAIL() << "no exception";
        }
        catch (const DSIException& in_exception)
        {
            EXPECT_EQ(kelvo_wstring(u"DSIHexToBinaryConversionInvalidCharacterError"),
                      in_exception.GetLocalizableDiagnostic().GetMessageKey());
            ASSERT_EQ(1u, in_exception.GetMessageParameters().size());
            EXPECT_EQ(kelvo_wstring(u"G"), in_exception.GetMessageParameters()[0]);
        }
        EXPECT_EQ(0xAB, decoded[0]);
    }

    TEST(DSITypeUtilitiesHexTest, OddLengthAndNullPointersAreAssertions)
    {
        std::uint8_t decoded[2] = {};
        try
        {
            DSITypeUtilities::HexStringToBinary("abc", 3, decoded);
            FAIL() << "no exception";
        }
        catch (const std::runtime_error& in_error)
        {
            EXPECT_NE(std::string::npos, std::string(in_error.what()).find("odd number of bytes: 3")) << in_error.what();
        }
        EXPECT_THROW(DSITypeUtilities::HexStringToBinary(nullptr, 2, decoded), std::runtime_error);
        EXPECT_THROW(DSITypeUtilities::BinaryToHexString(decoded, 1, nullptr), std::runtime_error);
    }

    struct BinaryCase
    {
        std::int32_t m_offset;
        std::int32_t m_maxSize;
        std::string m_delivered;
        bool m_cut;
    };

    class DSITypeUtilitiesBinaryTest : public testing::TestWithParam<BinaryCase>
    {
    };

    TEST_P(DSITypeUtilitiesBinaryTest, DeliversTheSliceFromTheOffset)
    {
        const std::string value = "0123456789";
        Holder binary(SQL_VARBINARY);
        EXPECT_EQ(GetParam().m_cut, DSITypeUtilities::OutputVarBinaryData(value.data(), 10, &binary.Data(),
                                                                          GetParam().m_offset, GetParam().m_maxSize));
        EXPECT_EQ(GetParam().m_delivered, binary.Bytes());
        EXPECT_FALSE(binary.Data().IsNull());

        Holder narrow(SQL_VARCHAR);
        EXPECT_EQ(GetParam().m_cut, DSITypeUtilities::OutputVarCharStringData(value, &narrow.Data(), GetParam().m_offset,
                                                                              GetParam().m_maxSize));
        EXPECT_EQ(GetParam().m_delivered, narrow.Bytes());
    }

    INSTANTIATE_TEST_SUITE_P(
        Slices,
        DSITypeUtilitiesBinaryTest,
        testing::Values(
            BinaryCase{4, 3, "456", true},
            BinaryCase{4, 6, "456789", false},
            BinaryCase{10, 3, "", false},
            BinaryCase{0, ALL, "0123456789", false},
            BinaryCase{2, 0, "", true}));

    TEST(DSITypeUtilitiesTest, NullValuesMakeTheHolderNull)
    {
        Holder binary(SQL_VARBINARY);
        EXPECT_FALSE(DSITypeUtilities::OutputVarBinaryData(nullptr, 0, &binary.Data(), 0, ALL));
        EXPECT_TRUE(binary.Data().IsNull());

        Holder text(SQL_VARCHAR);
        EXPECT_FALSE(DSITypeUtilities::OutputWVarCharStringData(kelvo_wstring(), &text.Data(), 0, ALL));
        EXPECT_TRUE(text.Data().IsNull());
        // The next value clears the flag again.
        EXPECT_FALSE(DSITypeUtilities::OutputWVarCharStringData(kelvo_wstring(u"x"), &text.Data(), 0, ALL));
        EXPECT_FALSE(text.Data().IsNull());
    }

    TEST(DSITypeUtilitiesTest, BrokenPreconditionsFail)
    {
        const std::string value = "0123456789";
        Holder binary(SQL_VARBINARY);
        try
        {
            DSITypeUtilities::OutputVarBinaryData(value.data(), 10, &binary.Data(), -1, ALL);
            FAIL() << "no exception";
        }
        catch (const ErrorException& in_exception)
        {
            EXPECT_EQ(kelvo_wstring(u"NumberCastError"), in_exception.GetLocalizableDiagnostic().GetMessageKey());
        }
        EXPECT_THROW(DSITypeUtilities::OutputVarBinaryData(value.data(), 10, &binary.Data(), 11, ALL), std::runtime_error);
        EXPECT_THROW(DSITypeUtilities::OutputVarBinaryData(value.data(), 10, &binary.Data(), 0, -2), std::runtime_error);
        EXPECT_THROW(DSITypeUtilities::OutputVarBinaryData(value.data(), 10, nullptr, 0, ALL), std::runtime_error);
        // Character delivery needs a character holder.
        EXPECT_THROW(DSITypeUtilities::OutputWVarCharStringData(kelvo_wstring(u"x"), &binary.Data(), 0, ALL),
                     std::runtime_error);
    }

    struct PieceCase
    {
        const char* m_name;
        std::u16string m_value;
        EncodingType m_target;
        std::uint64_t m_offset;
        std::int32_t m_maxSize;
        std::string m_delivered;
        std::int64_t m_result;
    };

    std::ostream& operator<<(std::ostream& io_stream, const PieceCase& in_case)
    {
        return io_stream << in_case.m_name;
    }

    class DSITypeUtilitiesPieceTest : public testing::TestWithParam<PieceCase>
    {
    };

    // One piece of a UTF-16 value delivered into a character holder.
    TEST_P(DSITypeUtilitiesPieceTest, DeliversThePiece)
    {
        const PieceCase& piece = GetParam();
        Holder text(SQL_WVARCHAR, piece.m_target);
        const std::string value = Utf16Bytes(piece.m_value);
        EXPECT_EQ(piece.m_result,
                  DSITypeUtilities::OutputConvertedStringData(value.data(), static_cast<std::uint32_t>(value.size()),
                                                              Kelvo::Support::ENC_UTF16_LE, text.Data(), piece.m_offset,
                                                              piece.m_maxSize));
        EXPECT_EQ(piece.m_delivered, text.Bytes());
    }

    INSTANTIATE_TEST_SUITE_P(
        Pieces,
        DSITypeUtilitiesPieceTest,
        testing::Values(
            // Same encoding: cut on a code unit, or completing a code unit first.
            PieceCase{"SameEncodingWholeUnits", u"abcdefghij", Kelvo::Support::ENC_UTF16_LE, 0, 7, Utf16Bytes(u"abc"), 20},
            PieceCase{"SameEncodingLeadIn", u"abcdefghij", Kelvo::Support::ENC_UTF16_LE, 1, 7,
                      Utf16Bytes(u"abcdefghij").substr(1, 7), 19},
            PieceCase{"SameEncodingRest", u"abcdefghij", Kelvo::Support::ENC_UTF16_LE, 16, ALL, Utf16Bytes(u"ij"), 4},
            // Converted: the whole value at once.
            PieceCase{"FitsAtOnce", u"a\u00E9", Kelvo::Support::ENC_UTF8, 0, ALL, "a\xC3\xA9", 3},
            PieceCase{"FitsAtOnceLatin1", u"caf\u00E9", Kelvo::Support::ENC_LATIN1, 0, ALL, "caf\xE9", 4},
            // Converted from an offset: skipping whole code points, or straddling one.
            PieceCase{"SkipsWholeCodePoint", u"a\u00E9", Kelvo::Support::ENC_UTF8, 1, ALL, "\xC3\xA9", 2},
            PieceCase{"StraddlesTheOffset", u"a\u00E9", Kelvo::Support::ENC_UTF8, 2, ALL, "\xA9", 1},
            PieceCase{"StraddlesWithFollowers", u"\u20ACxyz", Kelvo::Support::ENC_UTF8, 1, ALL, "\x82\xAC" "xyz", 5},
            PieceCase{"StraddleLongerThanMaximum", u"\u20ACxyz", Kelvo::Support::ENC_UTF8, 1, 1, "\x82", NO_TOTAL},
            PieceCase{"StraddlesASurrogatePair", u"\U0001F600b", Kelvo::Support::ENC_UTF16_BE, 2, ALL, std::string("\xDE\x00\x00" "b", 4), 4},
            // A maximum below the rest: whole code points, then SQL_NO_TOTAL.
            PieceCase{"CutOnCodePoint", u"h\u00E9llo", Kelvo::Support::ENC_UTF8, 0, 2, "h", NO_TOTAL},
            PieceCase{"CutAfterCodePoint", u"h\u00E9llo", Kelvo::Support::ENC_UTF8, 0, 3, "h\xC3\xA9", NO_TOTAL},
            PieceCase{"CutFromOffset", u"h\u00E9llo", Kelvo::Support::ENC_UTF8, 3, 2, "ll", NO_TOTAL},
            PieceCase{"LastPieceFromOffset", u"h\u00E9llo", Kelvo::Support::ENC_UTF8, 3, 10, "llo", 3},
            PieceCase{"OffsetAtTheEnd", u"h\u00E9llo", Kelvo::Support::ENC_UTF8, 6, ALL, "", 0},
            // An empty text is a value of no bytes, converted or not.
            PieceCase{"EmptyConverted", u"", Kelvo::Support::ENC_UTF8, 0, ALL, "", 0},
            PieceCase{"EmptyConvertedWithMaximum", u"", Kelvo::Support::ENC_LATIN1, 0, 4, "", 0},
            PieceCase{"EmptySameEncoding", u"", Kelvo::Support::ENC_UTF16_LE, 0, ALL, "", 0}),
        [](const testing::TestParamInfo<PieceCase>& in_info) { return std::string(in_info.param.m_name); });

    // Pieces of a growing offset put together give the whole converted value, for several
    // maxima, with characters of one to four bytes.
    TEST(DSITypeUtilitiesTest, PiecesAddUpToTheWholeValue)
    {
        const kelvo_wstring value(u"a\u00E9\u20AC\U0001F600 z\u00FC\u4E2D\u6587!");
        const std::string expected = value.GetAsUTF8();
        for (const std::int32_t maxSize : {4, 5, 7, 64})
        {
            Holder text(SQL_VARCHAR, Kelvo::Support::ENC_UTF8);
            std::string collected;
            bool more = true;
            for (int calls = 0; more && (calls < 100); ++calls)
            {
                more = DSITypeUtilities::OutputWVarCharStringData(value, &text.Data(),
                                                                  static_cast<std::int32_t>(collected.size()), maxSize);
                EXPECT_LE(text.Data().GetLength(), static_cast<std::uint32_t>(maxSize));
                collected += text.Bytes();
            }
            EXPECT_FALSE(more) << maxSize;
            EXPECT_EQ(expected, collected) << maxSize;
        }
    }

    TEST(DSITypeUtilitiesTest, OffsetBeyondTheConvertedValueNamesBothNumbers)
    {
        Holder text(SQL_VARCHAR, Kelvo::Support::ENC_UTF8);
        const std::string value = Utf16Bytes(u"a");
        const std::uint64_t upperBound =
            Kelvo::Support::EncodingInfo::GetMaxBytesAfterConversion(2, Kelvo::Support::ENC_UTF16_LE, Kelvo::Support::ENC_UTF8);
        ASSERT_GE(upperBound, 2u);
        try
        {
            DSITypeUtilities::OutputConvertedStringData(value.data(), 2, Kelvo::Support::ENC_UTF16_LE, text.Data(), 2, ALL);
            FAIL() << "no exception";
        }
        catch (const std::runtime_error& in_error)
        {
            EXPECT_NE(std::string::npos,
                      std::string(in_error.what())
                          .find("in_offset(== 2) was greater than the total converted length of the value(== 1)"))
                << in_error.what();
        }
        EXPECT_THROW(DSITypeUtilities::OutputConvertedStringData(value.data(), 2, Kelvo::Support::ENC_UTF16_LE,
                                                                 text.Data(), upperBound + 1, ALL),
                     std::runtime_error);
    }
}
