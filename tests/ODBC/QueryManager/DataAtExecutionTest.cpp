// Data-at-execution parameters through the ODBC calls: SQLExecute answering SQL_NEED_DATA,
// SQLParamData naming the parameters in order, SQLPutData pieces converted or pushed to an
// executor that records every chunk it receives, for both pushed-value modes.

#include <sql.h>
#include <sqlext.h>

#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "DSI/DSIResults.h"
#include "DSI/DSIRowCountResult.h"
#include "DSI/IDataEngine.h"
#include "DSI/IParameterManager.h"
#include "DSI/IParameterSet.h"
#include "DSI/IParameterSetIter.h"
#include "DSI/IParameterSetStatusSet.h"
#include "DSI/IParameterSource.h"
#include "DSI/IQueryExecutor.h"
#include "ODBC/QueryManager/PushedParamConverter.h"
#include "ODBC/QueryManager/QueryExecutorTestSupport.h"
#include "Support/TypedDataWrapper/SqlData.h"

namespace
{
    /// What the pushing executor does and saw.
    struct PushScript
    {
        // Answers GetNumParams and sets how many parameters are registered, whatever the statement
        // text contains.
        std::uint16_t m_numParams = 0;
        Kelvo::DSI::PushedParamMode m_mode = Kelvo::DSI::PUSH_PARAMS_BEFORE_EXECUTE;
        /// The requests a streaming executor makes, in order: (data-source set, parameter).
        std::vector<std::pair<std::uint32_t, std::uint16_t>> m_requests;
        // Index into m_requests. It moves on with each request handed out, so a new request list
        // has to start it at 0 again.
        std::size_t m_nextRequest = 0;
        /// Every pushed chunk: set, parameter, bytes ("<DEFAULT>" and "<NULL>" for those).
        struct Chunk
        {
            // Counts from 1 over the sets the data source sees. Sets the application ignores have
            // no number here: with set 2 of 3 ignored, application row 3 is set 2.
            std::uint32_t m_set;
            std::uint16_t m_param;
            std::string m_bytes;
        };
        // In order of arrival, which lets a test join the bytes of one value or compare the chunk
        // sizes.
        std::vector<Chunk> m_chunks;
        /// Per set, the input values the executor read at execution time.
        std::vector<std::vector<std::string>> m_inputs;
        int m_cancels = 0;
        int m_clears = 0;
    };

    // Records what the driver delivers on both paths: chunks through PushParamData, and input
    // values read from the sets in Execute. The script decides the mode and, for a streaming
    // source, the order in which values are requested.
    class PushingExecutor : public KelvoTest::ScriptedQueryExecutorBase<PushScript>
    {
    public:
        using ScriptedQueryExecutorBase::ScriptedQueryExecutorBase;

        std::uint16_t GetNumParams() override
        {
            return m_script.m_numParams;
        }

        void PopulateParameters(Kelvo::DSI::IParameterManager* in_manager) override
        {
            for (std::uint16_t param = 1; param <= m_script.m_numParams; ++param)
            {
                // The integer type is registered even where a test binds text or binary. The
                // chunks expected in those tests follow the SQL type given to SQLBindParameter.
                in_manager->RegisterParameter(param)->SetSQLType(SQL_INTEGER);
            }
        }

        Kelvo::DSI::PushedParamMode GetPushedParamMode() override
        {
            return m_script.m_mode;
        }

        void PushParamData(std::uint32_t in_paramSet, Kelvo::DSI::IParameterSource* in_source) override
        {
            std::string bytes;
            // Default and NULL are tested before the data is read, because neither has bytes to
            // record. The markers keep them distinct from an empty value, which is recorded as an
            // empty string.
            if (in_source->IsInputDefaultValue())
            {
                bytes = "<DEFAULT>";
            }
            else if (in_source->IsNull())
            {
                bytes = "<NULL>";
            }
            else
            {
                std::uint32_t length = 0;
                const void* const data = in_source->GetInputData(length);
                // Copied by length, so zero bytes stay in the record, such as the high halves of
                // UTF-16 letters.
                bytes.assign(static_cast<const char*>(data), length);
            }
            m_script.m_chunks.push_back({in_paramSet, in_source->GetParameterNumber(), bytes});
        }

        // Returning false tells the driver that the source wants no more values. Until then each
        // call gives the next scripted pair, even one that goes back to an earlier set.
        bool GetNextPushedParamRequested(std::uint32_t& out_paramSet, std::uint16_t& out_param) override
        {
            if (m_script.m_nextRequest >= m_script.m_requests.size())
            {
                return false;
            }
            std::tie(out_paramSet, out_param) = m_script.m_requests[m_script.m_nextRequest++];
            return true;
        }

        void Execute(
            Kelvo::Support::IWarningListener*,
            Kelvo::DSI::IParameterSetIter* in_input,
            Kelvo::DSI::IParameterSetIter*,
            Kelvo::DSI::IParameterSetStatusSet* in_statuses) override
        {
            // Each set is marked successful up front, so a failure seen by a test comes from the
            // driver's handling of the data and not from this executor.
            const std::uint32_t count = in_input->GetParameterSetCount();
            for (std::uint32_t set = 1; set <= count; ++set)
            {
                in_statuses->SetStatus(set, Kelvo::DSI::PARAM_SET_SUCCESS);
            }
            // A streaming executor leaves m_inputs empty; its tests look at the chunks instead.
            if (Kelvo::DSI::PUSH_PARAMS_BEFORE_EXECUTE == m_script.m_mode)
            {
                while (in_input->Next())
                {
                    std::vector<Kelvo::DSI::IParameterSource*> sources;
                    in_input->GetParameterSet()->GetParameters(sources);
                    std::vector<std::string> values;
                    for (Kelvo::DSI::IParameterSource* source : sources)
                    {
                        // A value that was pushed has already arrived as chunks, so only a marker
                        // is noted for it. Bound values, and sent numbers that the driver
                        // converted itself, are described by their content.
                        values.push_back(source->IsPushedValue() ? std::string("PUSHED") : KelvoTest::DescribeInputValue(*source));
                    }
                    m_script.m_inputs.push_back(values);
                }
            }
            m_results = std::make_unique<Kelvo::DSI::DSIResults>();
            // The row count is 1 however many sets were executed.
            m_results->AddResult(std::make_unique<Kelvo::DSI::DSIRowCountResult>(1));
        }

    };

    class DataAtExecutionTest : public KelvoTest::ScriptedExecutorFixture<PushingExecutor, PushScript>
    {
    protected:
        // The text has two markers in every test, also when in_numParams is 1; the executor's
        // count is what matters. It goes into the script before the prepare, so the executor gives
        // the right number from then on.
        void PrepareWith(std::uint16_t in_numParams)
        {
            m_script.m_numParams = in_numParams;
            std::vector<SQLWCHAR> text = KelvoTest::Wide(u"INSERT INTO t VALUES (?, ?)");
            ASSERT_EQ(SQL_SUCCESS, SQLPrepareW(m_stmt, text.data(), SQL_NTS)) << testing::PrintToString(StatementStates());
        }

        /// SQLParamData: the token, or null when the execution completed (the code goes to
        /// out_code).
        SQLPOINTER ParamData(SQLRETURN& out_code)
        {
            // Starts as null so that a call that leaves it untouched does not hand back a stray
            // pointer.
            SQLPOINTER token = nullptr;
            out_code = SQLParamData(m_stmt, &token);
            return (SQL_NEED_DATA == out_code) ? token : nullptr;
        }

        /// A fresh script and one parameter sent at execution, asked for: the statement waits
        /// for its pieces.
        void StartOneValueAtExecution(SQLSMALLINT in_cType, SQLSMALLINT in_sqlType, SQLULEN in_columnSize)
        {
            // Replacing the script drops the chunks of the previous case and returns to
            // PUSH_PARAMS_BEFORE_EXECUTE. An assertion that fails in here returns from this helper
            // alone, so callers wrap it in ASSERT_NO_FATAL_FAILURE.
            m_script = PushScript();
            PrepareWith(1);
            m_length = SQL_DATA_AT_EXEC;
            // Binds fixture members and not locals, because the driver reads the length after this
            // helper's bind and the token must stay valid while the pieces are sent.
            ASSERT_EQ(SQL_SUCCESS, SQLBindParameter(m_stmt, 1, SQL_PARAM_INPUT, in_cType, in_sqlType, in_columnSize, 0, m_token, 0, &m_length));
            ASSERT_EQ(SQL_NEED_DATA, SQLExecute(m_stmt)) << testing::PrintToString(StatementStates());
            SQLRETURN code = SQL_ERROR;
            // This first SQLParamData selects the parameter; SQLPutData is a sequence error before
            // it. The token is of no interest with a single parameter.
            ParamData(code);
            ASSERT_EQ(SQL_NEED_DATA, code);
        }

        std::vector<std::size_t> ChunkSizes() const
        {
            std::vector<std::size_t> sizes;
            for (const PushScript::Chunk& chunk : m_script.m_chunks)
            {
                sizes.push_back(chunk.m_bytes.size());
            }
            return sizes;
        }

        // Its address is the token that SQLParamData gives back; its content is not the value
        // sent.
        char m_token[1] = {};
        SQLLEN m_length = SQL_DATA_AT_EXEC;
    };

    TEST_F(DataAtExecutionTest, ALongStreamedValueReachesTheDataSourceInChunksOfTheDriverSize)
    {
        // The chunking has to be the same whether the source takes values before or during the
        // execution.
        for (const Kelvo::DSI::PushedParamMode mode : {Kelvo::DSI::PUSH_PARAMS_BEFORE_EXECUTE, Kelvo::DSI::PUSH_PARAMS_DURING_EXECUTE})
        {
            SCOPED_TRACE(mode);
            m_script = PushScript();
            m_script.m_mode = mode;
            // The streaming mode takes its one value from this list: set 1, parameter 1.
            m_script.m_requests = {{1, 1}};
            PrepareWith(1);
            char token[1] = {};
            // Announces the total length in advance. The macro encodes it as a negative number,
            // -200000 - 100 = -200100, which marks the value as sent at execution.
            SQLLEN length = SQL_LEN_DATA_AT_EXEC(200000);
            ASSERT_EQ(SQL_SUCCESS, SQLBindParameter(m_stmt, 1, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_LONGVARCHAR, 0, 0, token, 0, &length));
            ASSERT_EQ(SQL_NEED_DATA, SQLExecute(m_stmt)) << testing::PrintToString(StatementStates());
            SQLRETURN code = SQL_ERROR;
            EXPECT_EQ(static_cast<SQLPOINTER>(token), ParamData(code));
            const std::string value(200000, 'x');
            // One SQLPutData call carries the whole value, so the splitting below is the driver's
            // own.
            ASSERT_EQ(SQL_SUCCESS, SQLPutData(m_stmt, const_cast<char*>(value.data()), static_cast<SQLLEN>(value.size())));
            EXPECT_EQ(nullptr, ParamData(code));
            EXPECT_EQ(SQL_SUCCESS, code) << testing::PrintToString(StatementStates());
            // 3 * 65532 = 196596, which leaves 3404 of the 200000 bytes for the last chunk.
            EXPECT_EQ((std::vector<std::size_t>{65532, 65532, 65532, 3404}), ChunkSizes());
            std::string joined;
            for (const PushScript::Chunk& chunk : m_script.m_chunks)
            {
                EXPECT_EQ(1u, chunk.m_set);
                joined += chunk.m_bytes;
            }
            EXPECT_EQ(value, joined);
            // Leaves the executed state so that the next mode can prepare the same statement
            // handle again.
            ASSERT_EQ(SQL_SUCCESS, SQLFreeStmt(m_stmt, SQL_CLOSE));
        }
    }

    TEST_F(DataAtExecutionTest, ConvertedParametersAreAskedForParameterByParameterAndSetBySet)
    {
        PrepareWith(2);
        // Parameter 1 waits in sets 1 and 3, parameter 2 in set 2.
        SQLINTEGER first[3] = {0, 7, 0};
        // The zeros in both arrays are placeholders. They stand where a length array says the
        // value comes later, and must not turn up in m_inputs.
        SQLINTEGER second[3] = {8, 0, 9};
        // SQL_DATA_AT_EXEC is looked at set by set. In the other sets the 0 has no effect as a
        // length, since SQL_C_LONG has a fixed size.
        SQLLEN firstLengths[3] = {SQL_DATA_AT_EXEC, 0, SQL_DATA_AT_EXEC};
        SQLLEN secondLengths[3] = {0, SQL_DATA_AT_EXEC, 0};
        SQLULEN processed = 0;
        ASSERT_EQ(SQL_SUCCESS, SetULen(SQL_ATTR_PARAMSET_SIZE, 3));
        // The driver writes the current set's number here. It is how the application learns which
        // set a token refers to.
        ASSERT_EQ(SQL_SUCCESS, SetULen(SQL_ATTR_PARAMS_PROCESSED_PTR, reinterpret_cast<SQLULEN>(&processed)));
        ASSERT_EQ(SQL_SUCCESS, SQLBindParameter(m_stmt, 1, SQL_PARAM_INPUT, SQL_C_LONG, SQL_INTEGER, 0, 0, first, 0, firstLengths));
        ASSERT_EQ(SQL_SUCCESS, SQLBindParameter(m_stmt, 2, SQL_PARAM_INPUT, SQL_C_LONG, SQL_INTEGER, 0, 0, second, 0, secondLengths));
        ASSERT_EQ(SQL_NEED_DATA, SQLExecute(m_stmt)) << testing::PrintToString(StatementStates());
        // The token is the address given at binding, not that of the set's element, so sets 1 and
        // 3 of the first parameter both answer with first and differ only in the processed number.
        // The parameter is the outer order and the set the inner one.
        const std::pair<SQLPOINTER, SQLULEN> expected[] = {{first, 1}, {first, 3}, {second, 2}};
        const SQLINTEGER sent[] = {11, 33, 22};
        for (std::size_t step = 0; step < 3; ++step)
        {
            SCOPED_TRACE(step);
            SQLRETURN code = SQL_ERROR;
            EXPECT_EQ(expected[step].first, ParamData(code));
            EXPECT_EQ(expected[step].second, processed);
            SQLINTEGER value = sent[step];
            // A length of 0 is accepted because the size follows from the C type.
            ASSERT_EQ(SQL_SUCCESS, SQLPutData(m_stmt, &value, 0));
        }
        SQLRETURN code = SQL_ERROR;
        EXPECT_EQ(nullptr, ParamData(code));
        EXPECT_EQ(SQL_SUCCESS, code) << Diag();
        // The executor reads set by set, although the values were sent parameter by parameter. 11
        // and 33 went to sets 1 and 3 of the first parameter and 22 to set 2 of the second; 8, 7
        // and 9 come from the bound arrays.
        EXPECT_EQ((std::vector<std::vector<std::string>>{{"11", "8"}, {"7", "22"}, {"33", "9"}}), m_script.m_inputs);
        EXPECT_EQ(3u, processed);
    }

    TEST_F(DataAtExecutionTest, IgnoredSetsAreNeverAskedForAndProcessedCountsAreApplicationRows)
    {
        for (const Kelvo::DSI::PushedParamMode mode : {Kelvo::DSI::PUSH_PARAMS_BEFORE_EXECUTE, Kelvo::DSI::PUSH_PARAMS_DURING_EXECUTE})
        {
            SCOPED_TRACE(mode);
            m_script = PushScript();
            m_script.m_mode = mode;
            // These are data-source sets. With the middle row ignored, set 1 is application row 1
            // and set 2 is application row 3.
            m_script.m_requests = {{1, 1}, {2, 1}};
            PrepareWith(1);
            char token[3][1] = {};
            // The ignored row is marked for sending as well, so only the operation array keeps it
            // from being asked for.
            SQLLEN lengths[3] = {SQL_DATA_AT_EXEC, SQL_DATA_AT_EXEC, SQL_DATA_AT_EXEC};
            SQLUSMALLINT operations[3] = {SQL_PARAM_PROCEED, SQL_PARAM_IGNORE, SQL_PARAM_PROCEED};
            SQLULEN processed = 0;
            ASSERT_EQ(SQL_SUCCESS, SetULen(SQL_ATTR_PARAMSET_SIZE, 3));
            ASSERT_EQ(SQL_SUCCESS, SetULen(SQL_ATTR_PARAM_OPERATION_PTR, reinterpret_cast<SQLULEN>(operations)));
            ASSERT_EQ(SQL_SUCCESS, SetULen(SQL_ATTR_PARAMS_PROCESSED_PTR, reinterpret_cast<SQLULEN>(&processed)));
            ASSERT_EQ(SQL_SUCCESS, SQLBindParameter(m_stmt, 1, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR, 0, 0, token, 1, lengths));
            ASSERT_EQ(SQL_NEED_DATA, SQLExecute(m_stmt));
            std::vector<SQLULEN> rows;
            SQLRETURN code = SQL_ERROR;
            // The call before the loop asks for the first value, and the one in the step ends the
            // current value and asks for the next. The loop stops on completion or on an error,
            // which the check after it tells apart.
            for (ParamData(code); SQL_NEED_DATA == code; ParamData(code))
            {
                // Read right after SQLParamData answered, while it still names the row whose value
                // is wanted.
                rows.push_back(processed);
                char piece[] = "v";
                ASSERT_EQ(SQL_SUCCESS, SQLPutData(m_stmt, piece, 1));
            }
            EXPECT_EQ(SQL_SUCCESS, code) << Diag();
            // Application row numbers, so 1 and 3, while the chunks checked below carry the
            // source's numbers 1 and 2.
            EXPECT_EQ((std::vector<SQLULEN>{1, 3}), rows);
            ASSERT_EQ(2u, m_script.m_chunks.size());
            EXPECT_EQ(1u, m_script.m_chunks[0].m_set);
            EXPECT_EQ(2u, m_script.m_chunks[1].m_set);
            ASSERT_EQ(SQL_SUCCESS, SQLFreeStmt(m_stmt, SQL_CLOSE));
            // The bound arrays and the operation array live in this iteration. Binding and
            // attribute are dropped before they go out of scope, and the set count returns to 1
            // for the next prepare.
            ASSERT_EQ(SQL_SUCCESS, SQLFreeStmt(m_stmt, SQL_RESET_PARAMS));
            ASSERT_EQ(SQL_SUCCESS, SetULen(SQL_ATTR_PARAM_OPERATION_PTR, 0));
            ASSERT_EQ(SQL_SUCCESS, SetULen(SQL_ATTR_PARAMSET_SIZE, 1));
        }
    }

    TEST_F(DataAtExecutionTest, PiecesAfterNullOrDefaultAndSecondPiecesOfNumbersAreRefused)
    {
        struct Case
        {
            const char* m_name;
            SQLSMALLINT m_cType;
            SQLSMALLINT m_sqlType;
            // The length argument of the first SQLPutData; m_second is that of the next one.
            // Special values such as SQL_NULL_DATA go here too.
            SQLLEN m_first;
            SQLLEN m_second;
            const char* m_state;
        };
        // HY020 refuses to join a piece to NULL or a default, in either order. HY019 refuses to
        // send a fixed-size number in two pieces. The length -7 is none of the special values, so
        // the first call already fails with HY090.
        const Case cases[] = {
            {"text after NULL", SQL_C_CHAR, SQL_VARCHAR, SQL_NULL_DATA, 1, "HY020"},
            {"text after default", SQL_C_CHAR, SQL_VARCHAR, SQL_DEFAULT_PARAM, 1, "HY020"},
            {"NULL after text", SQL_C_CHAR, SQL_VARCHAR, 1, SQL_NULL_DATA, "HY020"},
            {"second piece of a number", SQL_C_LONG, SQL_INTEGER, 0, 0, "HY019"},
            {"negative length", SQL_C_CHAR, SQL_VARCHAR, -7, 1, "HY090"},
        };
        for (const Case& test : cases)
        {
            SCOPED_TRACE(test.m_name);
            m_script = PushScript();
            PrepareWith(1);
            // The same four bytes serve as text and as a number: read as characters they are
            // "AAAA" in any byte order.
            SQLINTEGER buffer = 0x41414141;
            SQLLEN length = SQL_DATA_AT_EXEC;
            ASSERT_EQ(SQL_SUCCESS, SQLBindParameter(m_stmt, 1, SQL_PARAM_INPUT, test.m_cType, test.m_sqlType, 10, 0, &buffer, 0, &length));
            ASSERT_EQ(SQL_NEED_DATA, SQLExecute(m_stmt));
            SQLRETURN code = SQL_ERROR;
            ParamData(code);
            ASSERT_EQ(SQL_NEED_DATA, code);
            const SQLRETURN first = SQLPutData(m_stmt, &buffer, test.m_first);
            // A bad length is refused on the first piece, so m_second is not used in that case.
            if (0 == std::strcmp("HY090", test.m_state))
            {
                EXPECT_EQ(SQL_ERROR, first);
            }
            else
            {
                ASSERT_EQ(SQL_SUCCESS, first);
                EXPECT_EQ(SQL_ERROR, SQLPutData(m_stmt, &buffer, test.m_second));
            }
            EXPECT_EQ(std::vector<std::string>{test.m_state}, StatementStates());
            // The failure ended the data-at-execution sequence.
            EXPECT_EQ(SQL_ERROR, SQLParamData(m_stmt, nullptr));
            ASSERT_EQ(SQL_SUCCESS, SQLFreeStmt(m_stmt, SQL_CLOSE));
        }
    }

    TEST_F(DataAtExecutionTest, EmptyValuesGiveOneEmptyChunkAndNoChunkPassesTheColumnSize)
    {
        struct Case
        {
            const char* m_name;
            SQLSMALLINT m_sqlType;
            SQLULEN m_columnSize;
            std::vector<std::string> m_pieces;
            // Byte sizes of the chunks that arrive. A refused piece adds nothing, even when its
            // beginning would still have fitted.
            std::vector<std::size_t> m_chunks;
            const char* m_state; ///< of the last piece; null when every piece is taken
            SQLSMALLINT m_cType = SQL_C_CHAR;
        };
        // 13 characters: 14 UTF-16 units, 21 UTF-8 bytes. The column size counts characters,
        // as it does for a bound value, however the pieces cut the text.
        const std::string text = "Z\xC3\xBCrich \xE5\x8C\x97\xE4\xBA\xAC \xF0\x9F\x98\x80 x";
        // Writes the low byte first, giving the UTF-16LE bytes that an SQL_C_WCHAR buffer holds.
        const auto utf16 = [](const std::u16string& in_text) {
            std::string bytes;
            for (const char16_t unit : in_text)
            {
                bytes.push_back(static_cast<char>(unit & 0xFF));
                bytes.push_back(static_cast<char>(unit >> 8));
            }
            return bytes;
        };
        const std::string wide = utf16(u"Z\u00FCrich \u5317\u4EAC \U0001F600 x");
        const std::string wideHead = utf16(u"Z\u00FCrich \u5317\u4EAC \xD83D");
        const std::string wideTail = utf16(u"\xDE00 x");
        // A size of 10 takes the first "123456" and refuses the second, as 12 would pass it, so
        // one chunk of 6 remains. Size 13 takes the full text as 21 bytes of UTF-8 or 28 of
        // UTF-16, and 12 refuses it. The cut at byte 17 falls two bytes into the four-byte
        // character, which starts at byte 15.
        const Case cases[] = {
            {"empty, copied", SQL_VARCHAR, 10, {""}, {0}, nullptr},
            {"empty, re-encoded", SQL_WVARCHAR, 10, {""}, {0}, nullptr},
            {"empty, hexadecimal", SQL_VARBINARY, 10, {""}, {0}, nullptr},
            {"second piece passes the size", SQL_VARCHAR, 10, {"123456", "123456"}, {6}, "22001"},
            {"re-encoded piece passes the size", SQL_WVARCHAR, 3, {"abcd"}, {}, "22001"},
            {"re-encoded value at the size", SQL_WVARCHAR, 3, {"ab", "c"}, {4, 2}, nullptr},
            {"characters at the size", SQL_VARCHAR, 13, {text}, {21}, nullptr},
            {"characters cut inside one", SQL_VARCHAR, 13, {text.substr(0, 17), text.substr(17)}, {17, 4}, nullptr},
            {"characters past the size", SQL_VARCHAR, 12, {text}, {}, "22001"},
            {"re-encoded characters at the size", SQL_WVARCHAR, 13, {text}, {28}, nullptr},
            {"re-encoded characters past the size", SQL_WLONGVARCHAR, 12, {text}, {}, "22001"},
            {"wide characters at the size", SQL_WVARCHAR, 13, {wide}, {28}, nullptr, SQL_C_WCHAR},
            {"wide characters in the units' size", SQL_WVARCHAR, 14, {wide}, {28}, nullptr, SQL_C_WCHAR},
            {"wide pair cut between pieces", SQL_WLONGVARCHAR, 13, {wideHead, wideTail}, {22, 6}, nullptr, SQL_C_WCHAR},
            {"wide characters past the size", SQL_WVARCHAR, 12, {wide}, {}, "22001", SQL_C_WCHAR},
        };
        for (const Case& test : cases)
        {
            SCOPED_TRACE(test.m_name);
            ASSERT_NO_FATAL_FAILURE(StartOneValueAtExecution(test.m_cType, test.m_sqlType, test.m_columnSize));
            SQLRETURN code = SQL_ERROR;
            SQLRETURN last = SQL_SUCCESS;
            for (const std::string& piece : test.m_pieces)
            {
                // The length is in bytes for wide text as well: wideHead is 11 units and so 22
                // bytes.
                last = SQLPutData(m_stmt, const_cast<char*>(piece.data()), static_cast<SQLLEN>(piece.size()));
            }
            // Checked before the next SQLParamData, so these chunks, the empty one included, were
            // pushed by SQLPutData itself.
            EXPECT_EQ(test.m_chunks, ChunkSizes());
            if (nullptr == test.m_state)
            {
                EXPECT_EQ(SQL_SUCCESS, last) << testing::PrintToString(StatementStates());
                // Ends the value and executes. A value that stops exactly at the column size must
                // pass here too.
                ParamData(code);
                EXPECT_EQ(SQL_SUCCESS, code) << Diag();
            }
            else
            {
                EXPECT_EQ(SQL_ERROR, last);
                EXPECT_EQ(std::vector<std::string>{test.m_state}, StatementStates());
            }
            ASSERT_EQ(SQL_SUCCESS, SQLFreeStmt(m_stmt, SQL_CLOSE));
        }
    }

    TEST_F(DataAtExecutionTest, ACharacterSplitBetweenTwoPiecesArrivesWhole)
    {
        PrepareWith(1);
        char token[1] = {};
        SQLLEN length = SQL_DATA_AT_EXEC;
        // Narrow text into a wide column makes the driver re-encode, so it has to keep an
        // incomplete byte sequence until the next piece.
        ASSERT_EQ(SQL_SUCCESS, SQLBindParameter(m_stmt, 1, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_WVARCHAR, 0, 0, token, 0, &length));
        ASSERT_EQ(SQL_NEED_DATA, SQLExecute(m_stmt));
        SQLRETURN code = SQL_ERROR;
        ParamData(code);
        // "aé" in UTF-8, cut inside the two bytes of the é.
        char first[] = "a\xC3";
        char second[] = "\xA9";
        // The length 2 leaves out the terminating zero, which would otherwise follow the lead byte
        // and break the character.
        ASSERT_EQ(SQL_SUCCESS, SQLPutData(m_stmt, first, 2));
        ASSERT_EQ(SQL_SUCCESS, SQLPutData(m_stmt, second, 1));
        ParamData(code);
        EXPECT_EQ(SQL_SUCCESS, code) << testing::PrintToString(StatementStates());
        std::string joined;
        for (const PushScript::Chunk& chunk : m_script.m_chunks)
        {
            joined += chunk.m_bytes;
        }
        // UTF-16LE for U+0061 and U+00E9. The length is given because the text contains zero
        // bytes. The chunks are joined first, so the test does not fix which of them carries the
        // second character.
        EXPECT_EQ(std::string("a\0\xE9\0", 4), joined);
    }

    TEST_F(DataAtExecutionTest, MalformedTextInPiecesIsSubstitutedAsAWholeValueIs)
    {
        // An unpaired surrogate or a byte no character starts with becomes U+FFFD, wherever
        // the pieces cut the text, as when the value is bound whole; a pair cut between two
        // pieces stays one character.
        struct Case
        {
            const char* m_name;
            SQLSMALLINT m_cType;
            SQLSMALLINT m_sqlType;
            std::vector<std::string> m_pieces;
            // The joined bytes in the column's encoding: UTF-8 for the narrow SQL types, UTF-16LE
            // for SQL_WVARCHAR.
            std::string m_sent;
        };
        const std::string x("x\0", 2);
        const std::string y("y\0", 2);
        // D83D and DE00 with the low byte first. Together they are U+1F600, which is F0 9F 98 80
        // in UTF-8; alone, either one becomes U+FFFD.
        const std::string high("\x3D\xD8", 2);
        const std::string low("\x00\xDE", 2);
        // U+FFFD in UTF-16LE; its UTF-8 form is EF BF BD.
        const std::string replacedWide("\xFD\xFF", 2);
        // A high surrogate at the end of a piece cannot be judged yet. Followed by low it
        // completes a pair, and followed by y it is replaced. The byte C3 at a piece's end is
        // treated alike: the y after it shows that the sequence is broken, so U+FFFD goes in front
        // of the y.
        const Case cases[] = {
            {"lone high surrogate", SQL_C_WCHAR, SQL_VARCHAR, {x + high + y}, "x\xEF\xBF\xBDy"},
            {"lone high surrogate at a piece's end", SQL_C_WCHAR, SQL_VARCHAR, {x + high, y}, "x\xEF\xBF\xBDy"},
            {"lone low surrogate", SQL_C_WCHAR, SQL_VARCHAR, {x, low, y}, "x\xEF\xBF\xBDy"},
            {"pair cut between pieces", SQL_C_WCHAR, SQL_VARCHAR, {x + high, low + y}, "x\xF0\x9F\x98\x80y"},
            {"two lone surrogates", SQL_C_WCHAR, SQL_LONGVARCHAR, {low + high, x}, "\xEF\xBF\xBD\xEF\xBF\xBDx"},
            {"stray byte", SQL_C_CHAR, SQL_WVARCHAR, {"x\xFFy"}, x + replacedWide + y},
            {"cut sequence before another character", SQL_C_CHAR, SQL_WVARCHAR, {"x\xC3", "y"}, x + replacedWide + y},
        };
        for (const Case& test : cases)
        {
            SCOPED_TRACE(test.m_name);
            // Column size 0 means no limit, so the three bytes a replacement takes in UTF-8 cannot
            // cause a truncation error.
            ASSERT_NO_FATAL_FAILURE(StartOneValueAtExecution(test.m_cType, test.m_sqlType, 0));
            for (const std::string& piece : test.m_pieces)
            {
                EXPECT_EQ(SQL_SUCCESS, SQLPutData(m_stmt, const_cast<char*>(piece.data()), static_cast<SQLLEN>(piece.size()))) << Diag();
            }
            SQLRETURN code = SQL_ERROR;
            ParamData(code);
            EXPECT_EQ(SQL_SUCCESS, code) << Diag();
            std::string joined;
            for (const PushScript::Chunk& chunk : m_script.m_chunks)
            {
                joined += chunk.m_bytes;
            }
            EXPECT_EQ(test.m_sent, joined);
            ASSERT_EQ(SQL_SUCCESS, SQLFreeStmt(m_stmt, SQL_CLOSE));
        }
    }

    TEST_F(DataAtExecutionTest, UnicodeTextCopiedInPiecesMustBeWellFormedAsABoundValueMust)
    {
        // UTF-8 into a UTF-8 column is copied as it comes, checked across the pieces' cuts: a
        // piece that breaks the text is refused (and can be sent again), and so is a value
        // whose end cuts a character.
        struct Case
        {
            const char* m_name;
            std::vector<std::string> m_pieces;
            std::size_t m_refusedPiece; ///< the piece refused; the count of pieces for none
            // True when each piece is accepted but the SQLParamData that ends the value fails.
            bool m_isEndRefused;
            std::string m_sent;
        };
        // ED A0 80 would be the surrogate U+D800, C0 AF a two-byte form of a one-byte character,
        // and F4 90 80 80 the code U+110000. An unfinished sequence at a piece's end is pushed at
        // once, so "x\xC3" has already arrived when the y is refused. E2 82 opens a three-byte
        // character, which shows as incomplete only when the value ends.
        const Case cases[] = {
            {"two bytes cut", {"a\xC3", "\xA9"}, 2, false, "a\xC3\xA9"},
            {"four bytes cut twice", {"\xF0\x9F", "\x98", "\x80z"}, 3, false, "\xF0\x9F\x98\x80z"},
            {"stray byte", {"x\xFFy"}, 0, false, ""},
            {"sequence cut by a character", {"x\xC3", "y"}, 1, false, "x\xC3"},
            {"surrogate's code", {"\xED\xA0\x80"}, 0, false, ""},
            {"overlong form", {"ok", "\xC0\xAF"}, 1, false, "ok"},
            {"above U+10FFFF", {"\xF4\x90\x80\x80"}, 0, false, ""},
            {"value ends inside a character", {"a\xE2\x82"}, 1, true, "a\xE2\x82"},
        };
        for (const Case& test : cases)
        {
            SCOPED_TRACE(test.m_name);
            ASSERT_NO_FATAL_FAILURE(StartOneValueAtExecution(SQL_C_CHAR, SQL_VARCHAR, 0));
            for (std::size_t i = 0; i < test.m_pieces.size(); ++i)
            {
                const std::string& piece = test.m_pieces[i];
                const SQLRETURN put = SQLPutData(m_stmt, const_cast<char*>(piece.data()), static_cast<SQLLEN>(piece.size()));
                // Of the refused piece nothing is expected in m_sent, not even the good x before
                // the stray byte.
                if (i == test.m_refusedPiece)
                {
                    EXPECT_EQ(SQL_ERROR, put);
                    EXPECT_EQ(std::vector<std::string>{"22018"}, StatementStates());
                    break;
                }
                EXPECT_EQ(SQL_SUCCESS, put) << Diag();
            }
            SQLRETURN code = SQL_ERROR;
            // Holds when no piece was refused. Only then is the value ended, which is where an
            // incomplete last character is found.
            if (test.m_refusedPiece == test.m_pieces.size())
            {
                ParamData(code);
                EXPECT_EQ(test.m_isEndRefused ? SQL_ERROR : SQL_SUCCESS, code) << Diag();
                if (test.m_isEndRefused)
                {
                    EXPECT_EQ(std::vector<std::string>{"22018"}, StatementStates());
                }
            }
            // Joined after the value's end was tried, so a case refused there still shows the
            // bytes pushed earlier.
            std::string joined;
            for (const PushScript::Chunk& chunk : m_script.m_chunks)
            {
                joined += chunk.m_bytes;
            }
            EXPECT_EQ(test.m_sent, joined);
            SQLFreeStmt(m_stmt, SQL_CLOSE);
        }
    }

    TEST_F(DataAtExecutionTest, HexadecimalTextCutInsideAByteArrivesWhole)
    {
        struct Case
        {
            const char* m_name;
            std::vector<std::string> m_pieces;
            std::string m_bytes;
            SQLSMALLINT m_cType = SQL_C_CHAR;
        };
        // 70000 bytes: 140000 digits, longer than two parts of a piece (a chunk's bytes each).
        std::string digits;
        std::string bytes;
        for (int i = 0; i < 70000; ++i)
        {
            // i * 7 repeats after 256 bytes, and i >> 8 shifts the pattern by one in each
            // following block: byte 0 is 0 and byte 256 is 1. A block lost, doubled or swapped
            // therefore changes the result.
            const auto byte = static_cast<unsigned char>((i * 7) + (i >> 8));
            bytes.push_back(static_cast<char>(byte));
            // The high digit is in lower case and the low digit in upper case, so both spellings
            // are converted throughout the value.
            digits.push_back("0123456789abcdef"[byte >> 4]);
            digits.push_back("0123456789ABCDEF"[byte & 0xF]);
        }
        // Widens the digits to UTF-16LE. A zero high byte is enough because the pieces are plain
        // ASCII, and an empty piece stays empty.
        const auto wide = [](const std::vector<std::string>& in_pieces) {
            std::vector<std::string> units;
            for (const std::string& piece : in_pieces)
            {
                std::string bytes;
                for (const char c : piece)
                {
                    bytes.push_back(c);
                    bytes.push_back('\0');
                }
                units.push_back(bytes);
            }
            return units;
        };
        // The cuts fall after 65533 and 65533 + 65536 = 131069 digits, both odd, so two bytes have
        // their digits in different pieces. The first piece is one digit longer than a part of
        // 65532, and 8931 digits are left for the last.
        const std::vector<std::string> longOddPieces = {digits.substr(0, 65533), digits.substr(65533, 65536), digits.substr(131069)};
        // After the single digit, the 131070 that follow are more than two parts of 65532. The
        // kept digit shifts the pairing inside each part, and the second cut, at 131071, is odd
        // again.
        const std::vector<std::string> digitThenLongPieces = {digits.substr(0, 1), digits.substr(1, 131070), digits.substr(131071)};
        // A digit without a partner waits for the next piece: "8", "0F", "F" pairs up as 80 and
        // FF. An empty piece must not lose it, and the 0x prefix counts for nothing, so "0x1"
        // leaves one digit waiting. The c left over in "ab", "c" is dropped without an error.
        const Case cases[] = {
            {"odd pieces", {"8", "0F", "F"}, std::string("\x80\xFF", 2)},
            {"one digit a piece", {"0", "1", "a", "B"}, std::string("\x01\xAB", 2)},
            {"a prefix, then odd pieces", {"0x1", "234"}, std::string("\x12\x34", 2)},
            {"an empty piece between the digits", {"7", "", "f"}, std::string("\x7F", 1)},
            {"even pieces", {"0102", "FF"}, std::string("\x01\x02\xFF", 3)},
            // An odd count of digits in all: the last has no partner, as in one piece.
            {"a digit left at the end", {"ab", "c"}, std::string("\xAB", 1)},
            // Pieces longer than a part, each but the last ending inside a byte.
            {"long pieces cut at odd digits", longOddPieces, bytes},
            {"one digit, then long pieces", digitThenLongPieces, bytes},
            {"wide odd pieces", wide({"0x1", "2", "", "34"}), std::string("\x12\x34", 2), SQL_C_WCHAR},
            {"wide long pieces cut at odd digits", wide(longOddPieces), bytes, SQL_C_WCHAR},
        };
        for (const Case& test : cases)
        {
            SCOPED_TRACE(test.m_name);
            // The column size of 100000 bytes leaves room for the 70000 of the long cases.
            ASSERT_NO_FATAL_FAILURE(StartOneValueAtExecution(test.m_cType, SQL_VARBINARY, 100000));
            SQLRETURN code = SQL_ERROR;
            for (const std::string& piece : test.m_pieces)
            {
                ASSERT_EQ(SQL_SUCCESS, SQLPutData(m_stmt, const_cast<char*>(piece.data()), static_cast<SQLLEN>(piece.size())))
                    << testing::PrintToString(StatementStates());
            }
            ParamData(code);
            EXPECT_EQ(SQL_SUCCESS, code) << testing::PrintToString(StatementStates());
            std::string joined;
            for (const PushScript::Chunk& chunk : m_script.m_chunks)
            {
                joined += chunk.m_bytes;
            }
            // Compares the joined bytes, as the chunk borders depend on where the digits were cut.
            EXPECT_EQ(test.m_bytes, joined);
            ASSERT_EQ(SQL_SUCCESS, SQLFreeStmt(m_stmt, SQL_CLOSE));
        }
    }

    TEST_F(DataAtExecutionTest, AReEncodedValueThatEndsInsideACharacterIsRefused)
    {
        // The next set of the same parameter starts, or no parameter follows.
        for (const SQLULEN sets : {SQLULEN{2}, SQLULEN{1}})
        {
            // With two sets the call that finds the broken end would go on to set 2; with one it
            // would execute. Both ways out of a value have to check it.
            SCOPED_TRACE(sets);
            m_script = PushScript();
            PrepareWith(1);
            char token[2][1] = {};
            SQLLEN lengths[2] = {SQL_DATA_AT_EXEC, SQL_DATA_AT_EXEC};
            ASSERT_EQ(SQL_SUCCESS, SetULen(SQL_ATTR_PARAMSET_SIZE, sets));
            ASSERT_EQ(SQL_SUCCESS, SQLBindParameter(m_stmt, 1, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_WVARCHAR, 0, 0, token, 1, lengths));
            ASSERT_EQ(SQL_NEED_DATA, SQLExecute(m_stmt));
            SQLRETURN code = SQL_ERROR;
            ParamData(code);
            char cut[] = "a\xC3";
            // The piece itself is accepted, because the lead byte C3 could still be completed by
            // another piece.
            ASSERT_EQ(SQL_SUCCESS, SQLPutData(m_stmt, cut, 2));
            ParamData(code);
            EXPECT_EQ(SQL_ERROR, code);
            // HY000 here, where the text is re-encoded; the copied UTF-8 value that ends inside a
            // character gives 22018.
            EXPECT_EQ(std::vector<std::string>{"HY000"}, StatementStates());
            ASSERT_EQ(SQL_SUCCESS, SQLFreeStmt(m_stmt, SQL_CLOSE));
        }
    }

    TEST_F(DataAtExecutionTest, TwoValuesEndInTheExecutedStateWithTheirRowCount)
    {
        PrepareWith(2);
        char first[1] = {};
        char second[1] = {};
        SQLLEN lengths[2] = {SQL_DATA_AT_EXEC, SQL_DATA_AT_EXEC};
        ASSERT_EQ(SQL_SUCCESS, SQLBindParameter(m_stmt, 1, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR, 0, 0, first, 0, &lengths[0]));
        // The second value is binary, so the two parameters are sent with different C types within
        // one sequence.
        ASSERT_EQ(SQL_SUCCESS, SQLBindParameter(m_stmt, 2, SQL_PARAM_INPUT, SQL_C_BINARY, SQL_VARBINARY, 0, 0, second, 0, &lengths[1]));
        ASSERT_EQ(SQL_NEED_DATA, SQLExecute(m_stmt));
        // Out of need data: other calls are sequence errors.
        SQLSMALLINT columns = 0;
        // Made before the first SQLParamData. The failed call must leave the sequence intact,
        // since the loop below goes on with it.
        EXPECT_EQ(SQL_ERROR, SQLNumResultCols(m_stmt, &columns));
        EXPECT_EQ(std::vector<std::string>{"HY010"}, StatementStates());
        SQLRETURN code = SQL_ERROR;
        std::vector<SQLPOINTER> asked;
        for (SQLPOINTER token = ParamData(code); SQL_NEED_DATA == code; token = ParamData(code))
        {
            asked.push_back(token);
            char piece[] = "xy";
            ASSERT_EQ(SQL_SUCCESS, SQLPutData(m_stmt, piece, 2));
            // The second piece sends one byte of the same buffer. It is appended to the value and
            // reaches the executor as a chunk of its own.
            ASSERT_EQ(SQL_SUCCESS, SQLPutData(m_stmt, piece, 1));
        }
        EXPECT_EQ(SQL_SUCCESS, code) << Diag();
        EXPECT_EQ((std::vector<SQLPOINTER>{first, second}), asked);
        SQLLEN rows = 0;
        EXPECT_EQ(SQL_SUCCESS, SQLRowCount(m_stmt, &rows));
        // The count comes from the executor's DSIRowCountResult, so reading it shows that the last
        // SQLParamData left the statement executed.
        EXPECT_EQ(1, rows);
        std::vector<std::string> values;
        for (const PushScript::Chunk& chunk : m_script.m_chunks)
        {
            values.push_back(std::to_string(chunk.m_param) + ":" + chunk.m_bytes);
        }
        // Both pieces of the first parameter arrive before any of the second.
        EXPECT_EQ((std::vector<std::string>{"1:xy", "1:x", "2:xy", "2:x"}), values);
        // One set was executed, and in it both sources say that their value was pushed.
        EXPECT_EQ((std::vector<std::vector<std::string>>{{"PUSHED", "PUSHED"}}), m_script.m_inputs);
    }

    TEST_F(DataAtExecutionTest, AStreamingSourceThatSkipsASetDiscardsItsDataAndCannotGoBack)
    {
        m_script.m_mode = Kelvo::DSI::PUSH_PARAMS_DURING_EXECUTE;
        // The source wants set 2 only, while both sets are marked for sending.
        m_script.m_requests = {{2, 1}};
        PrepareWith(1);
        char token[2][1] = {};
        SQLLEN lengths[2] = {SQL_DATA_AT_EXEC, SQL_DATA_AT_EXEC};
        ASSERT_EQ(SQL_SUCCESS, SetULen(SQL_ATTR_PARAMSET_SIZE, 2));
        ASSERT_EQ(SQL_SUCCESS, SQLBindParameter(m_stmt, 1, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR, 0, 0, token, 1, lengths));
        ASSERT_EQ(SQL_NEED_DATA, SQLExecute(m_stmt));
        SQLRETURN code = SQL_ERROR;
        // The application is still asked for both values, in order. The piece for set 1 is
        // accepted and thrown away, so "one" must not appear among the chunks.
        for (const char* piece : {"one", "two"})
        {
            ParamData(code);
            ASSERT_EQ(SQL_NEED_DATA, code);
            ASSERT_EQ(SQL_SUCCESS, SQLPutData(m_stmt, const_cast<char*>(piece), SQL_NTS));
        }
        ParamData(code);
        EXPECT_EQ(SQL_SUCCESS, code) << Diag();
        ASSERT_EQ(1u, m_script.m_chunks.size());
        EXPECT_EQ(2u, m_script.m_chunks[0].m_set);
        EXPECT_EQ("two", m_script.m_chunks[0].m_bytes);
        ASSERT_EQ(SQL_SUCCESS, SQLFreeStmt(m_stmt, SQL_CLOSE));

        // Set 2, then set 1: the data source went back.
        m_script.m_chunks.clear();
        m_script.m_requests = {{2, 1}, {1, 1}};
        // The request list is read from its start again; the statement executes a second time
        // without a new prepare.
        m_script.m_nextRequest = 0;
        ASSERT_EQ(SQL_NEED_DATA, SQLExecute(m_stmt));
        for (int step = 0; step < 2; ++step)
        {
            ParamData(code);
            ASSERT_EQ(SQL_NEED_DATA, code);
            // Empty pieces are enough here, since the order of the sets is what is tested.
            ASSERT_EQ(SQL_SUCCESS, SQLPutData(m_stmt, token, 0));
        }
        // Set 1 was passed over when the source asked for set 2 first. The following request for
        // set 1 cannot be met, as its data is gone, and the call that would complete the execution
        // reports it.
        ParamData(code);
        EXPECT_EQ(SQL_ERROR, code);
        EXPECT_EQ(std::vector<std::string>{"HY000"}, StatementStates());
    }

    TEST_F(DataAtExecutionTest, CancelEndsTheSequenceAndTheStatementExecutesAgain)
    {
        PrepareWith(1);
        // Serves as the token in the first execution and as the parameter's value in the second.
        SQLINTEGER value = 5;
        SQLLEN length = SQL_DATA_AT_EXEC;
        ASSERT_EQ(SQL_SUCCESS, SQLBindParameter(m_stmt, 1, SQL_PARAM_INPUT, SQL_C_LONG, SQL_INTEGER, 0, 0, &value, 0, &length));
        ASSERT_EQ(SQL_NEED_DATA, SQLExecute(m_stmt));
        SQLRETURN code = SQL_ERROR;
        ParamData(code);
        // Cancels between two calls, with no other thread involved: the statement is waiting for a
        // piece.
        EXPECT_EQ(SQL_SUCCESS, SQLCancel(m_stmt));
        // The executor was told to cancel, and is cleared before the next execution.
        EXPECT_EQ(1, m_script.m_cancels);
        // Taken just before the second execution, so the check below counts the clears of that
        // execution alone, whatever came before.
        const int clears = m_script.m_clears;
        // No longer SQL_DATA_AT_EXEC, so the bound 5 is used and SQLExecute completes at once. For
        // SQL_C_LONG the 0 is not a length.
        length = 0;
        EXPECT_EQ(SQL_SUCCESS, SQLExecute(m_stmt)) << testing::PrintToString(StatementStates());
        EXPECT_EQ(clears + 1, m_script.m_clears);
        // A single entry: the cancelled sequence did not get as far as Execute.
        EXPECT_EQ((std::vector<std::vector<std::string>>{{"5"}}), m_script.m_inputs);
    }

    TEST(PushedParamConverterTest, TheLargestValueCountsCodeUnitsAndHasNoLimitForZero)
    {
        using Kelvo::ODBC::PushedParamConverter;
        // With false the size counts bytes and stays 10, whatever the encoding. With true it is
        // multiplied by the unit's size, so 10 UTF-16 units make 20 bytes.
        EXPECT_EQ(10u, PushedParamConverter::GetMaxByteLength(10, false, Kelvo::Support::ENC_UTF16_LE));
        EXPECT_EQ(20u, PushedParamConverter::GetMaxByteLength(10, true, Kelvo::Support::ENC_UTF16_LE));
        // Size 0 gives the largest 64-bit number that is a whole count of units: UINT64_MAX - 1
        // divides by 2. INT64_MAX units of 4 bytes would overflow 64 bits, so the result stops at
        // UINT64_MAX - 3, which divides by 4.
        EXPECT_EQ(UINT64_MAX - 1, PushedParamConverter::GetMaxByteLength(0, true, Kelvo::Support::ENC_UTF16_LE));
        EXPECT_EQ(UINT64_MAX - 3, PushedParamConverter::GetMaxByteLength(INT64_MAX, true, Kelvo::Support::ENC_UTF32_LE));
        // 0 stands for an unset property and gives the default of 65532, the chunk size seen in
        // the long-value test; another number such as 200 is taken as it is.
        EXPECT_EQ(65532u, PushedParamConverter::ChunkSizeFromProperty(0));
        EXPECT_EQ(200u, PushedParamConverter::ChunkSizeFromProperty(200));
    }
}
