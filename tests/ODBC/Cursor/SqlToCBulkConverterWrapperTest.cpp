/*
 * Drives the bulk converter wrapper with a scripted converter in place of a real one, so that each
 * test decides the lengths and outcomes the wrapper gets to see. The fixture owns the type
 * metadata, the factory and the bound arrays; MakeWrapper builds a wrapper over them, ConvertCells
 * feeds it one block of cells, and the tests then read the arrays, the wrapper's listener and the
 * posted records. Rows count on from block to block until Reset starts a new rowset. Length arrays
 * are filled beforehand with a marker value, so that an entry nobody wrote can be told from one
 * that was.
 */
#include "ODBC/Cursor/SqlToCBulkConverterWrapper.h"

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "BulkFetchTestSupport.h"
#include "Support/TypedDataWrapper/SqlCTypeMetadata.h"
#include "Support/TypedDataWrapper/SqlCTypeMetadataFactory.h"

namespace KelvoTest
{
    namespace
    {
        using Kelvo::ODBC::BulkColumnBuffers;
        using Kelvo::ODBC::SqlToCBulkConverterWrapper;
        using Kelvo::Support::BULK_NULL_LENGTH;
        using Kelvo::Support::BulkSourceCell;
        using Kelvo::Support::ConversionResult;

        // Must differ from every length and indicator the tests expect, or a missing write would
        // pass unnoticed.
        constexpr SQLLEN WRAPPER_UNTOUCHED = 0x5A5A5A5A;

        // The wrapper is given raw pointers and references to members of this fixture. They stay
        // valid because each test keeps its wrapper in a local variable, which is gone before the
        // fixture.
        class SqlToCBulkConverterWrapperTest : public CursorFixture
        {
        protected:
            void SetUp() override
            {
                // The type pair is VARCHAR(20) to SQL_C_CHAR. The buffer length of 4 matches one
                // row of m_data.
                m_source = m_connection->GetSqlTypeMetadataFactory()->CreateNewSqlTypeMetadata(SQL_VARCHAR);
                m_source->SetLength(20);
                m_target = m_connection->GetSqlCTypeMetadataFactory()->CreateNewSqlCTypeMetadata(SQL_C_CHAR);
                m_target->SetBufferLength(4);
            }

            /// A wrapper of column 2 over a scripted converter; the converter stays
            /// reachable through m_converter.
            std::unique_ptr<SqlToCBulkConverterWrapper> MakeWrapper(const BulkColumnBuffers& in_buffers, bool in_final)
            {
                // in_final tells the scripted converter whether the lengths it writes count as
                // final indicators or still have to be translated by the wrapper.
                auto converter = std::make_unique<ScriptedBulkConverter>(in_final);
                // Taken before the move below, which leaves the local pointer empty. It owns
                // nothing and may be used only while the converter exists, in these tests as long
                // as the wrapper.
                m_converter = converter.get();
                m_factory.m_converter = std::move(converter);
                // The column index passed here is zero-based: 1 becomes column 2 in the listener
                // and in every posted record.
                return std::make_unique<SqlToCBulkConverterWrapper>(
                    1, m_source.get(), m_target.get(), in_buffers, m_diagnostics, *m_connection->GetTypeConversionInfo(), m_factory);
            }

            /// Cells of text, nullptr for NULL.
            static std::vector<BulkSourceCell> TextCells(const std::vector<const char*>& in_values)
            {
                std::vector<BulkSourceCell> cells;
                for (const char* value : in_values)
                {
                    // NULL is told by the pointer before strlen is reached, which may not be
                    // called on a null pointer. An empty string would be a cell of length 0, not a
                    // NULL.
                    cells.push_back((nullptr == value) ? BulkSourceCell{nullptr, BULK_NULL_LENGTH}
                                                       : BulkSourceCell{value, static_cast<std::int32_t>(std::strlen(value))});
                }
                return cells;
            }

            // The block refers to the cells of the vector. A temporary from TextCells is fine as
            // argument, since it lives until the whole call expression has ended.
            std::uint32_t ConvertCells(SqlToCBulkConverterWrapper& io_wrapper, const std::vector<BulkSourceCell>& in_cells)
            {
                return io_wrapper.Convert(BulkCellBlock(in_cells.data(), static_cast<std::uint32_t>(in_cells.size())));
            }

            std::unique_ptr<Kelvo::Support::SqlTypeMetadata> m_source;
            std::unique_ptr<Kelvo::Support::SqlCTypeMetadata> m_target;
            // Left without a converter until MakeWrapper puts one in; the refusal test relies on
            // that empty state.
            ScriptedBulkFactory m_factory;
            ScriptedBulkConverter* m_converter = nullptr;
            // Five rows of 4 bytes, enough for the largest block used here. The texts are compared
            // by explicit length, not as terminated strings.
            char m_data[5][4] = {};
            // One entry per row of m_data. The entries behind the converted rows show whether the
            // wrapper writes too far.
            SQLLEN m_lengths[5] = {WRAPPER_UNTOUCHED, WRAPPER_UNTOUCHED, WRAPPER_UNTOUCHED, WRAPPER_UNTOUCHED, WRAPPER_UNTOUCHED};
            SQLLEN m_indicators[4] = {WRAPPER_UNTOUCHED, WRAPPER_UNTOUCHED, WRAPPER_UNTOUCHED, WRAPPER_UNTOUCHED};

            // Passing one array twice binds length and indicator to the same memory, and nullptr
            // leaves either of them unbound. Data stride and buffer length are both 4, so row 3
            // starts at m_data[2].
            BulkColumnBuffers Buffers(SQLLEN* in_lengths, SQLLEN* in_indicators)
            {
                BulkColumnBuffers buffers;
                buffers.m_data = m_data;
                buffers.m_bufferLength = sizeof(m_data[0]);
                buffers.m_dataStride = sizeof(m_data[0]);
                buffers.m_octetLength = in_lengths;
                buffers.m_indicator = in_indicators;
                return buffers;
            }
        };

        // MakeWrapper is deliberately not used: the factory has no converter to give, so the
        // constructor itself has to throw. The parameters name the source type first and the
        // target type second.
        TEST_F(SqlToCBulkConverterWrapperTest, PairWithoutBulkConverterIsRefusedWithBothTypeNames)
        {
            const Failure failure = CaptureFailure([&]() {
                SqlToCBulkConverterWrapper wrapper(
                    0, m_source.get(), m_target.get(), Buffers(m_lengths, m_lengths), m_diagnostics,
                    *m_connection->GetTypeConversionInfo(), m_factory);
            });
            EXPECT_TRUE(failure.m_thrown);
            EXPECT_EQ(Kelvo::Support::DIAG_GENERAL_ERROR, failure.m_state);
            EXPECT_EQ("DataConvAlgorithmNotSupported", failure.m_keyOrText);
            EXPECT_EQ((std::vector<std::string>{"SQL_VARCHAR", "SQL_C_CHAR"}), failure.m_parameters);
            // The factory was asked with the diagnostics as its listener before the refusal came.
            EXPECT_EQ(&m_diagnostics, m_factory.m_listener);
        }

        // With in_final false the wrapper has to turn raw lengths into values an ODBC application
        // understands.
        TEST_F(SqlToCBulkConverterWrapperTest, LengthsOfAConverterWithoutFinalIndicatorsAreMadeFinal)
        {
            std::unique_ptr<SqlToCBulkConverterWrapper> wrapper = MakeWrapper(Buffers(m_lengths, m_lengths), false);
            // A length, a NULL, an overflow marker and SQL_NO_TOTAL itself.
            const std::vector<BulkSourceCell> cells = {{"abc", 3}, {nullptr, BULK_NULL_LENGTH}, {"x", -7}, {"y", SQL_NO_TOTAL}};
            EXPECT_EQ(4u, ConvertCells(*wrapper, cells));
            // 3 stays a length, BULK_NULL_LENGTH becomes SQL_NULL_DATA and -7 becomes
            // SQL_NO_TOTAL. A value that already is SQL_NO_TOTAL must come through unchanged.
            EXPECT_EQ((std::vector<SQLLEN>{3, SQL_NULL_DATA, SQL_NO_TOTAL, SQL_NO_TOTAL}), std::vector<SQLLEN>(m_lengths, m_lengths + 4));
            EXPECT_EQ(4u, wrapper->GetRowsConverted());
        }

        /// Lengths and indicators after two blocks (rows 1-2 and 3) whose row 2 is NULL,
        /// for each way of binding them.
        struct WrapperBindingCase
        {
            BulkLengthBinding m_binding;
            // Rows whose NULL cannot be reported for lack of an indicator; each is expected to
            // give one 22002 record.
            std::set<std::uint32_t> m_errorRows;

            // GoogleTest finds this by argument-dependent lookup and prints the binding's name for
            // a failing case instead of the raw bytes of the struct.
            friend void PrintTo(const WrapperBindingCase& in_case, std::ostream* io_stream)
            {
                *io_stream << in_case.m_binding.m_name;
            }
        };

        class SqlToCBulkConverterWrapperBindingTest :
            public SqlToCBulkConverterWrapperTest,
            public ::testing::WithParamInterface<WrapperBindingCase>
        {
        };

        // The flags say whether a length is bound, whether an indicator is bound and whether both
        // share one array; the expected lengths and indicators follow. With separate arrays the
        // NULL of row 2 is split off: lengths 2, 0, 3 and indicators 0, SQL_NULL_DATA, 0. An
        // indicator bound alone receives the lengths as well. A length bound alone still gets
        // SQL_NULL_DATA, yet row 2 counts as failed. The names must be alphanumeric, as they
        // become part of the test names.
        INSTANTIATE_TEST_SUITE_P(
            Bindings,
            SqlToCBulkConverterWrapperBindingTest,
            ::testing::Values(
                WrapperBindingCase{{"Shared", true, true, true, {2, SQL_NULL_DATA, 3}, {}}, {}},
                WrapperBindingCase{{"Separate", true, true, false, {2, 0, 3}, {0, SQL_NULL_DATA, 0}}, {}},
                WrapperBindingCase{{"IndicatorOnly", false, true, false, {}, {2, SQL_NULL_DATA, 3}}, {}},
                WrapperBindingCase{{"LengthOnly", true, false, false, {2, SQL_NULL_DATA, 3}, {}}, {2}},
                WrapperBindingCase{{"Neither", false, false, false, {}, {}}, {2}}),
            [](const ::testing::TestParamInfo<WrapperBindingCase>& in_info) { return std::string(in_info.param.m_binding.m_name); });

        TEST_P(SqlToCBulkConverterWrapperBindingTest, NullsAreSplitOffOrReportedAcrossBlocks)
        {
            const WrapperBindingCase& c = GetParam();
            std::unique_ptr<SqlToCBulkConverterWrapper> wrapper = MakeWrapper(
                Buffers(c.m_binding.LengthPointer(m_lengths), c.m_binding.IndicatorPointer(m_lengths, m_indicators)), true);

            // Both rows count as converted even in the bindings where the NULL of row 2 is an
            // error.
            EXPECT_EQ(2u, ConvertCells(*wrapper, TextCells({"ab", nullptr})));
            EXPECT_EQ(1u, ConvertCells(*wrapper, TextCells({"xyz"})));
            // One converter call per block, not per cell.
            EXPECT_EQ(2, m_converter->m_calls);
            // The second block went on after the first, in data, lengths and row numbers.
            EXPECT_EQ("ab", std::string(m_data[0], 2));
            EXPECT_EQ("xyz", std::string(m_data[2], 3));
            // The current row is the next one to be written: it starts at 1 and three rows have
            // been converted.
            EXPECT_EQ(4u, wrapper->GetCurrentRow());

            c.m_binding.ExpectArrays(m_lengths, m_indicators, WRAPPER_UNTOUCHED);
            // Row 4 was never converted, so its length has to be as it was.
            EXPECT_EQ(WRAPPER_UNTOUCHED, m_lengths[3]);
            EXPECT_EQ(c.m_errorRows, wrapper->GetListener().GetErrorRows());
            std::vector<PostedRecord> expected;
            for (const std::uint32_t row : c.m_errorRows)
            {
                expected.push_back({"22002", static_cast<SQLLEN>(row), 2});
            }
            EXPECT_EQ(expected, Posted());
        }

        TEST_F(SqlToCBulkConverterWrapperTest, OutcomesAreRecordedByRowAndTruncationsHeldBack)
        {
            std::unique_ptr<SqlToCBulkConverterWrapper> wrapper = MakeWrapper(Buffers(m_lengths, m_lengths), true);
            // A right truncation that is not the shared object. It has to be held back like the
            // shared one, so the wrapper cannot go by address alone. The script stores plain
            // pointers, so this owner must outlive the conversion.
            const std::unique_ptr<ConversionResult> truncationCopy = ConversionResult::MAKE_NEW_STRING_RIGHT_TRUNCATION();
            m_converter->m_outcomes = {
                {1, &ConversionResult::MAKE_STRING_RIGHT_TRUNCATION()},
                {2, truncationCopy.get()},
                {3, &ConversionResult::MAKE_FRACTIONAL_TRUNCATION(Kelvo::Support::CONV_INFO_ABOVE)},
                {4, &ConversionResult::MAKE_NUMERIC_OUT_OF_RANGE(Kelvo::Support::CONV_INFO_ABOVE)},
                // Checking this one raises: it still fails only its row.
                {5, &ConversionResult::MAKE_DSI_INVALID_MULTI_FIELD_INTERVAL_CONVERSION()},
            };
            // Failed rows do not stop the block: rows 4 and 5 are counted although their
            // conversion failed.
            EXPECT_EQ(5u, ConvertCells(*wrapper, TextCells({"a", "b", "c", "d", "e"})));

            const Kelvo::ODBC::RowRecordingWarningListener& listener = wrapper->GetListener();
            EXPECT_EQ(2, listener.GetColumnNumber());
            // Truncated rows are a subset of the rows with warnings. Row 3 lost only a fraction,
            // so it is in the second list but not in this one, and the failed rows 4 and 5 are in
            // neither.
            EXPECT_EQ((std::vector<std::uint32_t>{1, 2}), listener.GetTruncatedRows());
            EXPECT_EQ((std::set<std::uint32_t>{1, 2, 3}), listener.GetWarningRows());
            EXPECT_EQ((std::set<std::uint32_t>{4, 5}), listener.GetErrorRows());
            // Truncations wait for the fetch; the rest is posted at once with its row.
            EXPECT_EQ((std::vector<PostedRecord>{{"01S07", 3, 2}, {"22003", 4, 2}, {"HY000", 5, 2}}), Posted());

            // A new rowset starts at row 1 of the buffers with nothing recorded.
            wrapper->Reset(Buffers(m_lengths, m_lengths));
            // The script is not part of the wrapper's state, so Reset leaves it alone; without
            // this the old outcomes would still be in force for the next block.
            m_converter->m_outcomes.clear();
            // The reference was taken before Reset, so this also shows that the listener is
            // emptied in place rather than replaced.
            EXPECT_TRUE(listener.GetTruncatedRows().empty());
            EXPECT_TRUE(listener.GetWarningRows().empty());
            EXPECT_TRUE(listener.GetErrorRows().empty());
            EXPECT_EQ(0u, wrapper->GetRowsConverted());
            EXPECT_EQ(1u, wrapper->GetCurrentRow());
            EXPECT_EQ(1u, ConvertCells(*wrapper, TextCells({"zz"})));
            // Row 1 of the buffers is overwritten, as the position went back to the start with the
            // row number.
            EXPECT_EQ("zz", std::string(m_data[0], 2));
            EXPECT_EQ(2, m_lengths[0]);
            // Reset keeps the converter; the factory was asked only once, at construction.
            EXPECT_EQ(1, m_factory.m_requests);
        }

        // Fractional truncations of a block are posted together, yet the records are those
        // of one post per cell: every row and column, in row order around other outcomes,
        // with the same text as a single post.
        TEST_F(SqlToCBulkConverterWrapperTest, FractionalTruncationsOfABlockLeaveOneRecordPerCell)
        {
            std::unique_ptr<SqlToCBulkConverterWrapper> wrapper = MakeWrapper(Buffers(m_lengths, m_lengths), true);
            // Differs from the shared results in object and from row 1 in the sign of the lost
            // part, yet must end up in the same kind of record.
            const std::unique_ptr<ConversionResult> fractionCopy =
                ConversionResult::MAKE_NEW_FRACTIONAL_TRUNCATION(Kelvo::Support::CONV_INFO_BELOW);
            m_converter->m_outcomes = {
                {1, &ConversionResult::MAKE_FRACTIONAL_TRUNCATION(Kelvo::Support::CONV_INFO_ABOVE)},
                {2, fractionCopy.get()},
                {3, &ConversionResult::MAKE_NUMERIC_OUT_OF_RANGE(Kelvo::Support::CONV_INFO_ABOVE)},
                {4, &ConversionResult::MAKE_FRACTIONAL_TRUNCATION(Kelvo::Support::CONV_INFO_ABOVE)},
                {5, &ConversionResult::MAKE_STRING_RIGHT_TRUNCATION()},
            };
            EXPECT_EQ(5u, ConvertCells(*wrapper, TextCells({"a", "b", "c", "d", "e"})));
            const Kelvo::ODBC::RowRecordingWarningListener& listener = wrapper->GetListener();
            // The right truncation of row 5 counts as a warning row here but has no record below,
            // as it is still held back.
            EXPECT_EQ((std::set<std::uint32_t>{1, 2, 4, 5}), listener.GetWarningRows());
            EXPECT_EQ((std::set<std::uint32_t>{3}), listener.GetErrorRows());
            // The fractions of rows 1 and 2 must be posted before the error of row 3, or 22003
            // would come first. Row 4 has its record without any further call, so Convert posts
            // what it holds before it returns.
            EXPECT_EQ((std::vector<PostedRecord>{{"01S07", 1, 2}, {"01S07", 2, 2}, {"22003", 3, 2}, {"01S07", 4, 2}}), Posted());

            // The text and native code of a batched record are those of a single post.
            const auto firstRecord = [this] {
                SQLWCHAR text[512] = {};
                SQLINTEGER native = 0;
                EXPECT_TRUE(SQL_SUCCEEDED(m_diagnostics.SQLGetDiagRecW(1, nullptr, &native, text, 512, nullptr)));
                return std::make_pair(Utf8(text), native);
            };
            // Has to be read before the diagnostics are cleared for the single post.
            const auto batched = firstRecord();
            m_diagnostics.Clear();
            m_diagnostics.PostWarning(Kelvo::Support::DIAG_FRACTIONAL_TRUNC, Kelvo::Support::SUPPORT_ERROR,
                                      Kelvo::Support::kelvo_wstring(u"FractionalTrunc"), 1, 2);
            // After Clear the single post is record 1, so the same lambda reads it.
            EXPECT_EQ(firstRecord(), batched);
        }

        // A null cell pointer is allowed when the count is 0. The converter is not called at all,
        // so no length can be written.
        TEST_F(SqlToCBulkConverterWrapperTest, EmptyBlockWritesNothing)
        {
            std::unique_ptr<SqlToCBulkConverterWrapper> wrapper = MakeWrapper(Buffers(m_lengths, m_lengths), true);
            EXPECT_EQ(0u, wrapper->Convert(BulkCellBlock(nullptr, 0)));
            EXPECT_EQ(0, m_converter->m_calls);
            EXPECT_EQ(WRAPPER_UNTOUCHED, m_lengths[0]);
        }
    }
}
