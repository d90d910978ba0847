#include "ODBC/Output/StrategyOutputConverter.h"

#include <cstring>
#include <memory>
#include <string>

#include "DSI/DSIConnProperties.h"
#include "ODBC/Cursor/CursorTestSupport.h"
#include "ODBC/Output/DirectOutputConverter.h"
#include "ODBC/Output/OutputDataAnsiBinaryStrategy.h"
#include "ODBC/Output/OutputDataCopyStrategy.h"
#include "ODBC/Output/OutputDataWStreamStrategy.h"
#include "ODBC/Output/OutputParamAdaptor.h"
#include "Support/AttributeData.h"
#include "Support/TypedDataWrapper/SqlCData.h"
#include "Support/TypedDataWrapper/SqlCTypeMetadata.h"
#include "Support/TypedDataWrapper/SqlData.h"
#include "Support/TypedDataWrapper/SqlDataFactory.h"

namespace KelvoTest
{
    namespace
    {
        using Kelvo::ODBC::OutputDataStrategy;
        using Kelvo::ODBC::StrategyOutputConverter;

        /// One value written through a column's strategy converter into a buffer.
        struct StrategyPiece
        {
            OutputDataStrategy::Outcome m_outcome;
            SQLLEN m_length;
            std::string m_buffer;
        };

        class OutputStrategyTest : public CursorFixture
        {
        protected:
            /// The current row's column 1 converted once into a buffer of in_bufferLength.
            StrategyPiece ConvertOnce(StrategyOutputConverter& io_converter, SQLSMALLINT in_cType, SQLLEN in_bufferLength)
            {
                m_target = std::make_unique<Kelvo::Support::SqlCData>(m_connection->GetSqlCTypeMetadataFactory(), in_cType);
                StrategyPiece piece{OutputDataStrategy::OUTPUT_COMPLETE, 0, std::string(static_cast<std::size_t>(in_bufferLength), '\x7F')};
                m_target->GetMetadata()->SetBufferLength(in_bufferLength);
                m_target->SetDataPointer(piece.m_buffer.data());
                m_target->SetBufferValid(true);
                io_converter.CreateStrategy(in_cType);
                io_converter.Restart();
                io_converter.GetStrategy()->SetTarget(m_target.get());
                piece.m_outcome = io_converter.GetStrategy()->Convert(&piece.m_length, &piece.m_length);
                return piece;
            }

            void OneCell(SQLSMALLINT in_sqlType, CursorCell in_cell)
            {
                AddColumn(in_sqlType, 100);
                SetRows({{std::move(in_cell)}});
            }

            /// A VARCHAR column whose rows hold the cases' m_cell texts, in order.
            template <typename TCases>
            void OneTextCellPerRow(const TCases& in_cases)
            {
                AddColumn(SQL_VARCHAR, 100);
                std::vector<std::vector<CursorCell>> rows;
                for (const auto& c : in_cases)
                {
                    rows.push_back({CursorCell(c.m_cell)});
                }
                SetRows(std::move(rows));
            }

            std::unique_ptr<Kelvo::Support::SqlCData> m_target;
        };

        TEST_F(OutputStrategyTest, BinaryTargetsOfTextTakeTheConnectionsStringEncodingWhenAsked)
        {
            OneCell(SQL_VARCHAR, CursorCell("ab"));
            StrategyOutputConverter converter(*m_connection, m_diagnostics, 1, m_result, false);

            // Plain bytes unless the connection asks for its string encoding.
            StrategyPiece piece = ConvertOnce(converter, SQL_C_BINARY, 8);
            EXPECT_NE(nullptr, dynamic_cast<Kelvo::ODBC::OutputDataAnsiBinaryStrategy*>(converter.GetStrategy()));
            EXPECT_EQ(OutputDataStrategy::OUTPUT_COMPLETE, piece.m_outcome);
            EXPECT_EQ(2, piece.m_length);
            EXPECT_EQ("ab", piece.m_buffer.substr(0, 2));

            m_connection->SetProperty(Kelvo::DSI::DSI_CONN_ENABLE_DEFAULT_ENCODING_FOR_BINARY_CONVERSION,
                Kelvo::Support::AttributeData::MakeNewUInt32AttributeData(1));
            m_connection->SetProperty(Kelvo::DSI::DSI_CONN_STRING_DATA_ENCODING,
                Kelvo::Support::AttributeData::MakeNewInt16AttributeData(Kelvo::Support::ENC_UTF16_LE));
            piece = ConvertOnce(converter, SQL_C_BINARY, 8);
            EXPECT_NE(nullptr, dynamic_cast<Kelvo::ODBC::OutputDataWStreamStrategy*>(converter.GetStrategy()));
            EXPECT_EQ(OutputDataStrategy::OUTPUT_COMPLETE, piece.m_outcome);
            EXPECT_EQ(4, piece.m_length);
            EXPECT_EQ(std::string("a\0b\0", 4), piece.m_buffer.substr(0, 4));
        }

        TEST_F(OutputStrategyTest, WideTextIsTheSameWhetherItGoesWholeOrThroughTheStream)
        {
            // A buffer that holds the worst case takes the value in one pass; a smaller one
            // the stream road: both give the same code units, length and terminator.
            const struct
            {
                const char* m_name;
                std::string m_cell;
                std::u16string m_wide;
            } cases[] = {
                {"plain", "abc", u"abc"},
                {"empty", "", u""},
                {"two, three and four bytes", "\xC3\xA9\xE4\xB8\xAD\xF0\x9F\x98\x80", u"\u00E9\u4E2D\U0001F600"},
                // ASCII widened in place up to the first other byte: the transcoder's text
                // replaces it whole.
                {"ASCII, then two bytes", "ab\xC3\xA9", u"ab\u00E9"},
                {"a bad byte and a cut character", "\xFFx\xE4\xB8", u"\uFFFDx\uFFFD"},
            };
            OneTextCellPerRow(cases);
            StrategyOutputConverter converter(*m_connection, m_diagnostics, 1, m_result, false);
            for (const auto& c : cases)
            {
                SCOPED_TRACE(c.m_name);
                const SQLLEN bytes = static_cast<SQLLEN>(c.m_wide.size() * sizeof(char16_t));
                const std::string expected(reinterpret_cast<const char*>(c.m_wide.data()), static_cast<std::size_t>(bytes));
                // Room beyond any worst case, then the value and its terminator exactly: less
                // than the worst case for every case with characters of several bytes.
                for (const SQLLEN bufferLength : {static_cast<SQLLEN>(4 * c.m_cell.size() + 8), bytes + 2})
                {
                    const StrategyPiece piece = ConvertOnce(converter, SQL_C_WCHAR, bufferLength);
                    EXPECT_EQ(OutputDataStrategy::OUTPUT_COMPLETE, piece.m_outcome);
                    EXPECT_EQ(bytes, piece.m_length);
                    EXPECT_EQ(expected, piece.m_buffer.substr(0, static_cast<std::size_t>(bytes)));
                    EXPECT_EQ(std::string(2, '\0'), piece.m_buffer.substr(static_cast<std::size_t>(bytes), 2));
                }
                m_result.Move(SQL_FETCH_NEXT, 0);
            }
        }

        TEST_F(OutputStrategyTest, BinaryAsHexTextCountsTwoCharactersAByte)
        {
            OneCell(SQL_VARBINARY, CursorCell(std::string("\x01\x02\x03\x04\x05", 5)));
            StrategyOutputConverter converter(*m_connection, m_diagnostics, 1, m_result, false);
            const StrategyPiece piece = ConvertOnce(converter, SQL_C_CHAR, 8);
            EXPECT_EQ(OutputDataStrategy::OUTPUT_DATA_REMAINS, piece.m_outcome);
            EXPECT_EQ(10, piece.m_length);
            EXPECT_EQ(std::string("010203\0", 7), piece.m_buffer.substr(0, 7));
        }

        TEST_F(OutputStrategyTest, ABufferForTheTerminatorAloneHoldsOnlyAnEmptyValue)
        {
            const struct
            {
                const char* m_cell;
                SQLLEN m_bufferLength;
                OutputDataStrategy::Outcome m_outcome;
                SQLLEN m_length;
            } cases[] = {
                {"abc", 1, OutputDataStrategy::OUTPUT_DATA_REMAINS, 3},
                {"", 1, OutputDataStrategy::OUTPUT_COMPLETE, 0},
                {"abc", 0, OutputDataStrategy::OUTPUT_DATA_REMAINS, 3},
                {"", 0, OutputDataStrategy::OUTPUT_DATA_REMAINS, 0},
            };
            OneTextCellPerRow(cases);
            StrategyOutputConverter converter(*m_connection, m_diagnostics, 1, m_result, false);
            for (const auto& c : cases)
            {
                const StrategyPiece piece = ConvertOnce(converter, SQL_C_CHAR, c.m_bufferLength);
                EXPECT_NE(nullptr, dynamic_cast<Kelvo::ODBC::OutputDataCopyStrategy<1>*>(converter.GetStrategy()));
                EXPECT_EQ(c.m_outcome, piece.m_outcome) << c.m_cell << " " << c.m_bufferLength;
                EXPECT_EQ(c.m_length, piece.m_length) << c.m_cell << " " << c.m_bufferLength;
                if (1 == c.m_bufferLength)
                {
                    EXPECT_EQ('\0', piece.m_buffer[0]);
                }
                m_result.Move(SQL_FETCH_NEXT, 0);
            }
        }

        TEST_F(OutputStrategyTest, AnOutputParameterTooLongForItsBufferComesInPiecesFromItsOneValue)
        {
            std::unique_ptr<Kelvo::Support::SqlTypeMetadata> metadata =
                m_connection->GetSqlTypeMetadataFactory()->CreateNewSqlTypeMetadata(SQL_VARCHAR);
            metadata->SetLength(20);
            std::unique_ptr<Kelvo::Support::SqlData> value = m_connection->GetSqlDataFactory()->CreateNewSqlData(metadata.get());
            value->SetLength(5);
            std::memcpy(value->GetBuffer(), "hello", 5);

            StrategyOutputConverter converter(*m_connection, m_diagnostics, 1, *value, true);
            StrategyPiece piece = ConvertOnce(converter, SQL_C_CHAR, 4);
            EXPECT_EQ(OutputDataStrategy::OUTPUT_DATA_REMAINS, piece.m_outcome);
            EXPECT_EQ(5, piece.m_length);
            EXPECT_EQ(std::string("hel\0", 4), piece.m_buffer);
            EXPECT_TRUE(converter.GetAdaptor().IsRetrieved());

            // The rest comes from what the adaptor handed out; it is not asked again.
            char rest[4] = {};
            m_target->SetDataPointer(rest);
            SQLLEN length = 0;
            EXPECT_EQ(OutputDataStrategy::OUTPUT_COMPLETE, converter.GetStrategy()->Convert(&length, &length));
            EXPECT_EQ(2, length);
            EXPECT_EQ("lo", std::string(rest));
        }

        TEST_F(OutputStrategyTest, OutputParametersAreHandedOutOnceAndConvertedWhole)
        {
            std::unique_ptr<Kelvo::Support::SqlTypeMetadata> metadata =
                m_connection->GetSqlTypeMetadataFactory()->CreateNewSqlTypeMetadata(SQL_INTEGER);
            std::unique_ptr<Kelvo::Support::SqlData> value = m_connection->GetSqlDataFactory()->CreateNewSqlData(metadata.get());
            const std::int32_t number = 42;
            std::memcpy(value->GetBuffer(), &number, sizeof(number));

            Kelvo::ODBC::OutputParamAdaptor adaptor(*value, 2);
            EXPECT_EQ(value.get(), adaptor.GetData(0, 1));
            EXPECT_FALSE(adaptor.DataRemaining());
            EXPECT_EQ("NoMoreDataToGet", CaptureFailure([&]() { adaptor.GetData(0, 1); }).m_keyOrText);

            Kelvo::ODBC::DirectOutputConverter converter(*m_connection, m_diagnostics, 2, *value);
            SQLINTEGER integer = 0;
            Kelvo::Support::SqlCData integerTarget(m_connection->GetSqlCTypeMetadataFactory(), SQL_C_SLONG);
            integerTarget.SetDataPointer(&integer);
            integerTarget.SetBufferValid(true);
            SQLLEN length = 0;
            converter.SetTarget(integerTarget);
            EXPECT_EQ(0, converter.Convert(&length, &length, 3));
            EXPECT_EQ(42, integer);
            EXPECT_EQ(static_cast<SQLLEN>(sizeof(SQLINTEGER)), length);

            // The next parameter set binds text: a converter for the new type.
            char text[8] = {};
            Kelvo::Support::SqlCData textTarget(m_connection->GetSqlCTypeMetadataFactory(), SQL_C_CHAR);
            textTarget.GetMetadata()->SetBufferLength(sizeof(text));
            textTarget.SetDataPointer(text);
            textTarget.SetBufferValid(true);
            converter.SetTarget(textTarget);
            EXPECT_EQ(0, converter.Convert(&length, &length, 4));
            EXPECT_EQ("42", std::string(text));
            EXPECT_EQ(2, length);

            // A NULL without an indicator is for the caller to report.
            value->SetNull(true);
            EXPECT_EQ(1, converter.Convert(nullptr, nullptr, 5));
            EXPECT_EQ(0, converter.Convert(&length, &length, 5));
            EXPECT_EQ(SQL_NULL_DATA, length);
        }
    }
}
