/*
 * Posts warnings and errors to a diagnostic area and reads them back through the ODBC functions
 * for records and fields. The fixture starts the SDK, builds one area from the driver's message
 * source and takes both down in reverse. The tests cover the order of records, the states shown to
 * ODBC 2 applications, row numbers translated by a mapper, header counts and string lengths. The
 * later tests post the same warnings once as a block and once singly, and demand equal results, so
 * the single post serves as the reference for each faster way. Copies into another area are
 * checked too, also after the source is gone.
 */
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "DSI/DSIDriverSingleton.h"
#include "DSI/IDriver.h"
#include "DSI/IResult.h"
#include "DSI/SharedSingletonManager.h"
#include "ODBC/ODBCDiagnostics/DataWarningOrError.h"
#include "ODBC/ODBCDiagnostics/DiagManager.h"
#include "ODBC/ODBCDiagnostics/IParameterSetMapper.h"
#include "ODBC/ODBCTestSupport.h"
#include "Support/LocalizableString.h"
#include "Support/MessageComponents.h"
#include "Support/PlatformAbstraction/Platform.h"

namespace
{
    using Kelvo::ODBC::DataWarningOrError;
    using Kelvo::ODBC::DiagManager;
    using Kelvo::Support::kelvo_wstring;
    using Kelvo::Support::ODBC_ERROR;
    using ::testing::HasSubstr;

    /// The SDK started with the test driver and the ODBC message file; a fresh area.
    class DiagManagerTest : public ::testing::Test
    {
    protected:
        DiagManagerTest()
        {
            // Has to come first: the driver and its message source, from which the area below is
            // built, are reached through the started SDK.
            Kelvo::DSI::SharedSingletonManager::Initialize(Kelvo::Support::DriverType::ODBC);
            m_diagnostics = std::make_unique<DiagManager>(
                Kelvo::DSI::DSIDriverSingleton::GetDSIDriver()->GetMessageSource(), kelvo_wstring(u"server"),
                kelvo_wstring(u"connection"));
        }

        ~DiagManagerTest() override
        {
            // Reset by hand because members are destroyed only after this body has run. Without it
            // the area would outlive the driver whose message source it was built with.
            m_diagnostics.reset();
            Kelvo::DSI::SharedSingletonManager::Uninitialize();
        }

        /// SQLSTATE, native code and text of a record.
        std::tuple<std::string, SQLINTEGER, std::string> Record(SQLSMALLINT in_number)
        {
            SQLWCHAR state[6] = {};
            SQLINTEGER native = 0;
            SQLWCHAR text[512] = {};
            SQLSMALLINT length = 0;
            // Record numbers start at 1. The size of 512 counts characters here, unlike in
            // SQLGetDiagFieldW, where the tests pass bytes. If the read fails, the expectation
            // reports it and the zeroed buffers give empty strings and a native code of 0.
            EXPECT_EQ(SQL_SUCCESS, m_diagnostics->SQLGetDiagRecW(in_number, state, &native, text, 512, &length));
            return {KelvoTest::Utf8(state), native, KelvoTest::Utf8(text)};
        }

        std::string State(SQLSMALLINT in_number)
        {
            return std::get<0>(Record(in_number));
        }

        // Reads a number field into a T. The function sees only an untyped pointer and a length of
        // 0, so T has to be the field's real type: SQLLEN for row numbers and row counts,
        // SQLINTEGER for the column number or the number of records. A smaller type would be
        // written past its end.
        template <typename T>
        T Field(SQLSMALLINT in_record, SQLSMALLINT in_field, SQLRETURN in_expected = SQL_SUCCESS)
        {
            T value{};
            EXPECT_EQ(in_expected, m_diagnostics->SQLGetDiagFieldW(in_record, in_field, &value, 0, nullptr));
            return value;
        }

        KelvoTest::ODBCDriverEnvironment m_settings;
        std::unique_ptr<DiagManager> m_diagnostics;
    };

    TEST_F(DiagManagerTest, AWarningAndAnErrorOnOneRowComeErrorFirstAndRowlessFirstOfAll)
    {
        // The posts go warning, error, warning on row 1 and then an error without a row. They are
        // expected back as 08S01 (no row), HY000 (the error of row 1), 01S02 and 01004, so neither
        // the row nor the severity follows the order of posting. The columns 2, 3 and 4 tell the
        // three posts of row 1 apart.
        m_diagnostics->PostWarning(Kelvo::Support::DIAG_OPT_VAL_CHANGED, ODBC_ERROR, kelvo_wstring(u"Row"),
                                   {Kelvo::Support::LocalizableString(kelvo_wstring(u"1"))}, 1, 2);
        m_diagnostics->PostError(Kelvo::Support::DIAG_GENERAL_ERROR, ODBC_ERROR, kelvo_wstring(u"Row"),
                                 {Kelvo::Support::LocalizableString(kelvo_wstring(u"1"))}, 1, 3);
        m_diagnostics->PostWarning(Kelvo::Support::DIAG_STR_RIGHT_TRUNC_WARNING, ODBC_ERROR, kelvo_wstring(u"Row"),
                                   {Kelvo::Support::LocalizableString(kelvo_wstring(u"1"))}, 1, 4);
        m_diagnostics->PostError(Kelvo::Support::DIAG_COMM_LINK_FAILURE, ODBC_ERROR, kelvo_wstring(u"Row"), -1, -1);

        EXPECT_TRUE(m_diagnostics->HasWarning());
        EXPECT_TRUE(m_diagnostics->HasError());
        // Record 0 is the header, and the number of records is one of its fields.
        EXPECT_EQ(4, Field<SQLINTEGER>(0, SQL_DIAG_NUMBER));
        EXPECT_EQ("08S01", State(1));
        EXPECT_EQ("HY000", State(2));
        // Warnings of one row keep the order they were posted in.
        EXPECT_EQ("01S02", State(3));
        EXPECT_EQ("01004", State(4));
        EXPECT_EQ(-1, Field<SQLLEN>(1, SQL_DIAG_ROW_NUMBER));
        EXPECT_EQ(1, Field<SQLLEN>(2, SQL_DIAG_ROW_NUMBER));
        // Column 3 belongs to the error, which proves that the error itself moved to the front of
        // its row and not just its state.
        EXPECT_EQ(3, Field<SQLINTEGER>(2, SQL_DIAG_COLUMN_NUMBER));
    }

    TEST_F(DiagManagerTest, ODBC2ApplicationsSeeODBC2States)
    {
        // Set before anything is posted, since it decides the states the application gets to read.
        m_diagnostics->SetODBCVersion(SQL_OV_ODBC2);
        m_diagnostics->PostError(Kelvo::Support::DIAG_GENERAL_ERROR, ODBC_ERROR, kelvo_wstring(u"GenErr1"), -1, -1);
        m_diagnostics->PostError(Kelvo::Support::DIAG_BASE_TABLE_OR_VIEW_MISSING, ODBC_ERROR, kelvo_wstring(u"GenErr1"), -1, -1);
        EXPECT_EQ("S1000", State(1));
        EXPECT_EQ("S0002", State(2));
        // Callers ask in ODBC 3 terms.
        EXPECT_TRUE(m_diagnostics->HasSQLState(Kelvo::Support::SQLState("HY000")));
        // The question is whether the version is at least the given one: an area at version 2 says
        // yes to 2 and no to 3, and one at version 3 says yes to 2 below and no to 3.80.
        EXPECT_TRUE(m_diagnostics->IsODBCVersion(SQL_OV_ODBC2));
        EXPECT_FALSE(m_diagnostics->IsODBCVersion(SQL_OV_ODBC3));

        // Empties the area before the version changes, so record 1 below is the new error and not
        // one posted under version 2.
        m_diagnostics->Clear();
        m_diagnostics->SetODBCVersion(SQL_OV_ODBC3);
        m_diagnostics->PostError(Kelvo::Support::DIAG_GENERAL_ERROR, ODBC_ERROR, kelvo_wstring(u"GenErr1"), -1, -1);
        EXPECT_EQ("HY000", State(1));
        EXPECT_TRUE(m_diagnostics->IsODBCVersion(SQL_OV_ODBC2));
        EXPECT_FALSE(m_diagnostics->IsODBCVersion(SQL_OV_ODBC3_80));
        // An unknown version throws, and the one set before stays in force.
        EXPECT_THROW(m_diagnostics->SetODBCVersion(4), Kelvo::Support::ErrorException);
        EXPECT_EQ(SQL_OV_ODBC3, m_diagnostics->GetODBCVersion());
    }

    TEST_F(DiagManagerTest, RecordNumbersOutsideTheRecords)
    {
        m_diagnostics->PostError(Kelvo::Support::DIAG_GENERAL_ERROR, ODBC_ERROR, kelvo_wstring(u"GenErr1"), -1, -1);
        SQLWCHAR state[6];
        // Record 0 is the header, which has no state of its own, so asking for it as a record is
        // an error. Numbers past the last record are not an error but SQL_NO_DATA; with one record
        // that starts at 2.
        EXPECT_EQ(SQL_ERROR, m_diagnostics->SQLGetDiagRecW(0, state, nullptr, nullptr, 0, nullptr));
        EXPECT_EQ(SQL_NO_DATA, m_diagnostics->SQLGetDiagRecW(2, state, nullptr, nullptr, 0, nullptr));
        EXPECT_EQ(SQL_NO_DATA, m_diagnostics->SQLGetDiagRecW(3, state, nullptr, nullptr, 0, nullptr));
        // The header can still be read through its own fields, so record 0 is refused only where a
        // record's field is asked of it, as in the SQLSTATE request below.
        EXPECT_EQ(1, Field<SQLINTEGER>(0, SQL_DIAG_NUMBER));
        SQLWCHAR text[8];
        EXPECT_EQ(SQL_ERROR, m_diagnostics->SQLGetDiagFieldW(0, SQL_DIAG_SQLSTATE, text, sizeof(text), nullptr));
        EXPECT_EQ(SQL_NO_DATA, m_diagnostics->SQLGetDiagFieldW(2, SQL_DIAG_SQLSTATE, text, sizeof(text), nullptr));
        // A negative buffer length is refused although the record and the field exist, and so is
        // the unknown field 999 on the next line.
        EXPECT_EQ(SQL_ERROR, m_diagnostics->SQLGetDiagFieldW(1, SQL_DIAG_SQLSTATE, text, -2, nullptr));
        EXPECT_EQ(SQL_ERROR, m_diagnostics->SQLGetDiagFieldW(1, 999, text, sizeof(text), nullptr));
        // None of these added a record.
        EXPECT_EQ(1u, m_diagnostics->GetNumberOfRecords());
    }

    /// A result reporting a row count of a kind.
    class CountResult : public Kelvo::DSI::IResult
    {
    public:
        // Keeps the two things the diagnostic header is tested with, the kind of result and its
        // row count. The remaining overrides are there because the interface demands them and do
        // no work.
        CountResult(Kelvo::DSI::ResultType in_type, std::uint64_t in_count) : m_type(in_type), m_count(in_count)
        {
        }

        std::uint64_t BulkFetch(const Kelvo::DSI::BulkFetchRequest&) override
        {
            return 0;
        }
        void CloseCursor() override
        {
        }
        void SetDataNeeded(std::uint16_t, bool) override
        {
        }
        bool GetDataNeeded(std::uint16_t) override
        {
            return false;
        }
        void MarkCell(const void*) override
        {
        }
        Kelvo::DSI::ResultType GetResultType() override
        {
            return m_type;
        }
        bool HasRowCount() override
        {
            return true;
        }
        // Hands out the full unsigned 64 bits, so a test can give a count too large for a signed
        // SQLLEN.
        bool GetRowCount(std::uint64_t& out_rowCount) override
        {
            out_rowCount = m_count;
            return true;
        }
        Kelvo::DSI::IColumns* GetSelectColumns() override
        {
            return nullptr;
        }
        bool IsBulkFetchSupported(const Kelvo::DSI::BulkFetchRequest&) override
        {
            return false;
        }
        void SetCursorType(std::uint32_t) override
        {
        }
        void SetFetchRowsetSize(std::uint64_t) override
        {
        }
        bool Move(std::int32_t, std::int64_t) override
        {
            return false;
        }

    private:
        Kelvo::DSI::ResultType m_type;
        std::uint64_t m_count;
    };

    TEST_F(DiagManagerTest, RowCountsAreFullSQLLENValues)
    {
        // 5000000000 is above 4294967295, the largest unsigned 32-bit number, so a count cut down
        // to 32 bits anywhere on the way would come out different.
        CountResult rows(Kelvo::DSI::ROW_COUNT, 5000000000ull);
        m_diagnostics->OnNewResult(rows);
        // Fills all eight bytes beforehand. If only four bytes were written, some of the pattern
        // would remain and the comparison with 5000000000 would fail; a variable starting at 0
        // could hide that for smaller counts.
        std::uint64_t pattern = 0xA5A5A5A5A5A5A5A5ull;
        EXPECT_EQ(SQL_SUCCESS, m_diagnostics->SQLGetDiagFieldW(0, SQL_DIAG_ROW_COUNT, &pattern, 0, nullptr));
        EXPECT_EQ(5000000000ull, pattern);
        // A result is either a row count or a result set, and the header field of the other kind
        // reads as -1.
        EXPECT_EQ(-1, Field<SQLLEN>(0, SQL_DIAG_CURSOR_ROW_COUNT));

        // One more than the largest signed 32-bit number, which would turn negative if it were
        // narrowed.
        CountResult cursor(Kelvo::DSI::RESULT_SET, 2147483648ull);
        m_diagnostics->OnNewResult(cursor);
        EXPECT_EQ(2147483648ll, Field<SQLLEN>(0, SQL_DIAG_CURSOR_ROW_COUNT));
        EXPECT_EQ(-1, Field<SQLLEN>(0, SQL_DIAG_ROW_COUNT));

        // This is 2 to the power of 63, one more than a signed 64-bit SQLLEN can hold. It is
        // reported as -1 and not as a wrapped negative number.
        CountResult huge(Kelvo::DSI::ROW_COUNT, 0x8000000000000000ull);
        m_diagnostics->OnNewResult(huge);
        EXPECT_EQ(-1, Field<SQLLEN>(0, SQL_DIAG_ROW_COUNT));

        // The reset puts the counts at 0, which differs from the -1 of a count that does not apply
        // or does not fit.
        m_diagnostics->ResetResultHeader();
        EXPECT_EQ(0, Field<SQLLEN>(0, SQL_DIAG_ROW_COUNT));
        EXPECT_EQ(0, Field<SQLINTEGER>(0, SQL_DIAG_DYNAMIC_FUNCTION_CODE));
    }

    TEST_F(DiagManagerTest, TruncationWarningsShareOneTextAndCopiesKeepIt)
    {
        // Ten warnings on row 1 in columns 1 to 10. Each must be a record of its own even though
        // the text is the same for all.
        for (int i = 0; i < 10; ++i)
        {
            m_diagnostics->PostDataWarningOrError(DataWarningOrError(
                false, Kelvo::Support::DIAG_STR_RIGHT_TRUNC_WARNING, kelvo_wstring(u"StrRightTruncWarn"), 1, i + 1));
        }
        EXPECT_EQ(10u, m_diagnostics->GetNumberOfRecords());
        // The last of the ten is read, since a shared text that served just the first record
        // properly would go wrong here.
        const auto [state, native, text] = Record(10);
        EXPECT_EQ("01004", state);
        EXPECT_EQ(11, native);
        EXPECT_THAT(text, HasSubstr("String data, right truncated."));
        EXPECT_TRUE(m_diagnostics->HasWarning());
        EXPECT_FALSE(m_diagnostics->HasError());

        // The target holds an error of its own first, so the copy has to add to it and not replace
        // it: 1 + 10 = 11 records. The ten warnings all have a row while the error has none, so
        // record 11 is a copied one.
        DiagManager target(Kelvo::DSI::DSIDriverSingleton::GetDSIDriver()->GetMessageSource());
        target.PostError(Kelvo::Support::DIAG_GENERAL_ERROR, ODBC_ERROR, kelvo_wstring(u"GenErr1"), -1, -1);
        m_diagnostics->CopyDiagnosticsTo(target);
        EXPECT_EQ(11u, target.GetNumberOfRecords());
        EXPECT_TRUE(target.HasWarning());
        SQLWCHAR copied[256] = {};
        // State and native code are passed as null because only the text is of interest; the call
        // still succeeds.
        ASSERT_EQ(SQL_SUCCESS, target.SQLGetDiagRecW(11, nullptr, nullptr, copied, 256, nullptr));
        EXPECT_THAT(KelvoTest::Utf8(copied), HasSubstr("String data, right truncated."));

        // A data error is an error.
        m_diagnostics->Clear();
        // The first argument makes this an error, where the truncation posts above pass false. The
        // area is cleared before, so HasError can be true only because of this post.
        m_diagnostics->PostDataWarningOrError(DataWarningOrError(
            true, Kelvo::Support::DIAG_INDICATOR_VAR_NOT_SUPPLIED, kelvo_wstring(u"GenErr1"), 1, 2));
        EXPECT_TRUE(m_diagnostics->HasError());
        EXPECT_EQ("22002", State(1));
    }

    TEST_F(DiagManagerTest, AMissingMessageStillReportsTheDiagnostic)
    {
        // Neither the component 77 nor the key leads to a message. The failed lookup must not
        // swallow the diagnostic, so the record has to exist with its state.
        m_diagnostics->PostError(Kelvo::Support::DIAG_INVALID_CURSOR_STATE, 77, kelvo_wstring(u"NoSuchKey"), -1, -1);
        ASSERT_EQ(1u, m_diagnostics->GetNumberOfRecords());
        EXPECT_EQ("24000", State(1));
    }

    // Moves parameter sets 0 to 3 on by one and gives -2 for every set above 3. So 2 becomes 3,
    // while 7 becomes -2. A row of -1 would become 0 if it were passed in, which makes it easy to
    // see whether an area maps rows that are not there.
    class SkippingMapper : public Kelvo::ODBC::IParameterSetMapper
    {
    public:
        std::int64_t MapDSIIParameterSetToApplicationParameterSet(std::int64_t in_set) const override
        {
            return (in_set > 3) ? -2 : in_set + 1;
        }
    };

    TEST_F(DiagManagerTest, RowsOfParameterSetsAreMappedToTheApplicationsNumbers)
    {
        SkippingMapper mapper;
        // The area is given a bare pointer to a local, so the mapper has to be taken off again
        // before it goes out of scope.
        m_diagnostics->RegisterParameterSetMapper(&mapper);
        m_diagnostics->PostError(Kelvo::Support::DIAG_GENERAL_ERROR, ODBC_ERROR, kelvo_wstring(u"GenErr1"), 2, 1);
        m_diagnostics->PostError(Kelvo::Support::DIAG_GENERAL_ERROR, ODBC_ERROR, kelvo_wstring(u"GenErr1"), 7, 1);
        m_diagnostics->PostError(Kelvo::Support::DIAG_GENERAL_ERROR, ODBC_ERROR, kelvo_wstring(u"GenErr1"), -1, 1);
        // Taken off before the fields are read, and the rows below are mapped all the same. The
        // numbers must therefore be fixed by the time the mapper leaves.
        m_diagnostics->UnregisterParameterSetMapper(&mapper);
        // The posted rows 2, 7 and -1 turn into 3, -2 and -1. The -1 stays as it is because it
        // means no row and is not handed to the mapper. Records are sorted by the mapped number,
        // which gives -2, -1, 3.
        EXPECT_EQ(-2, Field<SQLLEN>(1, SQL_DIAG_ROW_NUMBER));
        EXPECT_EQ(-1, Field<SQLLEN>(2, SQL_DIAG_ROW_NUMBER));
        EXPECT_EQ(3, Field<SQLLEN>(3, SQL_DIAG_ROW_NUMBER));
    }

    TEST_F(DiagManagerTest, TruncatedCellsOfARowsetEachGetAWarningWithTheirOwnRowAndColumn)
    {
        // Rowset rows are not parameter sets: a registered mapper leaves them alone.
        SkippingMapper mapper;
        m_diagnostics->RegisterParameterSetMapper(&mapper);
        // The mapper would turn rows 1, 5 and 7 into 2, -2 and -2, so the unchanged numbers
        // expected below show that it was not asked.
        const Kelvo::ODBC::TruncatedCell cells[] = {{1, 2}, {5, 1}, {7, 3}};
        m_diagnostics->PostTruncationWarnings(cells, 3);
        // An empty block may come with a null pointer. It adds nothing, so the count below stays
        // at 3.
        m_diagnostics->PostTruncationWarnings(nullptr, 0);
        m_diagnostics->UnregisterParameterSetMapper(&mapper);

        ASSERT_EQ(3u, m_diagnostics->GetNumberOfRecords());
        EXPECT_TRUE(m_diagnostics->HasWarning());
        EXPECT_FALSE(m_diagnostics->HasError());
        for (SQLSMALLINT record = 1; record <= 3; ++record)
        {
            const auto [state, native, text] = Record(record);
            EXPECT_EQ("01004", state);
            EXPECT_EQ(11, native);
            EXPECT_THAT(text, HasSubstr("String data, right truncated."));
            // The cells are listed by rising row, which is also the order of the records, so
            // record 1 belongs to cells[0].
            const Kelvo::ODBC::TruncatedCell& cell = cells[record - 1];
            EXPECT_EQ(cell.m_row, Field<SQLLEN>(record, SQL_DIAG_ROW_NUMBER));
            EXPECT_EQ(cell.m_column, Field<SQLINTEGER>(record, SQL_DIAG_COLUMN_NUMBER));
        }
    }

    // Keyed warnings of a block point at one kept text: a later block reuses it, every
    // record reads as a single post would, and a copy into another area keeps its own text
    // after the source area is gone.
    TEST_F(DiagManagerTest, KeyedWarningsOfBlocksShareOneKeptTextAndCopiesKeepTheirOwn)
    {
        // A single post in a separate area supplies the expected native code and text, so the test
        // does not have to repeat the wording of the message.
        DiagManager single(Kelvo::DSI::DSIDriverSingleton::GetDSIDriver()->GetMessageSource());
        single.PostWarning(Kelvo::Support::DIAG_FRACTIONAL_TRUNC, Kelvo::Support::SUPPORT_ERROR, kelvo_wstring(u"FractionalTrunc"), 1, 2);
        SQLWCHAR expected[512] = {};
        SQLINTEGER expectedNative = 0;
        ASSERT_EQ(SQL_SUCCESS, single.SQLGetDiagRecW(1, nullptr, &expectedNative, expected, 512, nullptr));

        // Two blocks of one key with rows 1 and 2 and then row 3, all in column 2. The rows follow
        // the record numbers, which lets the loop below compare each row with its record.
        const Kelvo::ODBC::TruncatedCell first[] = {{1, 2}, {2, 2}};
        const Kelvo::ODBC::TruncatedCell second[] = {{3, 2}};
        m_diagnostics->PostKeyedWarnings(Kelvo::Support::DIAG_FRACTIONAL_TRUNC, Kelvo::Support::SUPPORT_ERROR,
                                         kelvo_wstring(u"FractionalTrunc"), first, 2);
        m_diagnostics->PostKeyedWarnings(Kelvo::Support::DIAG_FRACTIONAL_TRUNC, Kelvo::Support::SUPPORT_ERROR,
                                         kelvo_wstring(u"FractionalTrunc"), second, 1);
        // Another key keeps its own text.
        const Kelvo::ODBC::TruncatedCell later[] = {{9, 1}};
        m_diagnostics->PostKeyedWarnings(Kelvo::Support::DIAG_GENERAL_WARNING, ODBC_ERROR, kelvo_wstring(u"GenErr1"), later, 1);
        ASSERT_EQ(4u, m_diagnostics->GetNumberOfRecords());
        // Covers both blocks: record 3 comes from the second one, which finds the text already
        // kept by the first.
        for (SQLSMALLINT record = 1; record <= 3; ++record)
        {
            const auto [state, native, text] = Record(record);
            EXPECT_EQ("01S07", state);
            EXPECT_EQ(expectedNative, native);
            EXPECT_EQ(KelvoTest::Utf8(expected), text);
            EXPECT_EQ(record, Field<SQLLEN>(record, SQL_DIAG_ROW_NUMBER));
        }
        const std::string otherText = std::get<2>(Record(4));
        // Without a difference between the two texts, the last check of this test could not tell
        // whether the copy had mixed them up.
        EXPECT_NE(KelvoTest::Utf8(expected), otherText);

        DiagManager target(Kelvo::DSI::DSIDriverSingleton::GetDSIDriver()->GetMessageSource());
        m_diagnostics->CopyDiagnosticsTo(target);
        // Destroys the source before the target is read. Copied records that still pointed at the
        // text kept by the source would now refer to freed memory, so the target must have texts
        // of its own.
        m_diagnostics.reset();
        ASSERT_EQ(4u, target.GetNumberOfRecords());
        SQLWCHAR copied[512] = {};
        // Record 3 comes from the second block and record 4 has the other key, so both kept texts
        // are checked in the copy.
        ASSERT_EQ(SQL_SUCCESS, target.SQLGetDiagRecW(3, nullptr, nullptr, copied, 512, nullptr));
        EXPECT_EQ(KelvoTest::Utf8(expected), KelvoTest::Utf8(copied));
        ASSERT_EQ(SQL_SUCCESS, target.SQLGetDiagRecW(4, nullptr, nullptr, copied, 512, nullptr));
        EXPECT_EQ(otherText, KelvoTest::Utf8(copied));
    }

    TEST_F(DiagManagerTest, StringFieldsOfARecord)
    {
        m_diagnostics->PostError(Kelvo::Support::DIAG_BASE_TABLE_OR_VIEW_MISSING, ODBC_ERROR, kelvo_wstring(u"GenErr1"), -1, -1);
        SQLWCHAR text[32] = {};
        SQLSMALLINT length = 0;
        // The class origin follows from the 42 at the start of the state and the subclass origin
        // from the whole of it. The server and connection names are the ones the fixture gave the
        // area's constructor.
        for (const auto& [field, expected] : std::vector<std::pair<SQLSMALLINT, std::string>>{
                 {SQL_DIAG_SQLSTATE, "42S02"},
                 {SQL_DIAG_CLASS_ORIGIN, "ISO 9075"},
                 {SQL_DIAG_SUBCLASS_ORIGIN, "ODBC 3.0"},
                 {SQL_DIAG_SERVER_NAME, "server"},
                 {SQL_DIAG_CONNECTION_NAME, "connection"}})
        {
            ASSERT_EQ(SQL_SUCCESS, m_diagnostics->SQLGetDiagFieldW(1, field, text, sizeof(text), &length)) << field;
            EXPECT_EQ(expected, KelvoTest::Utf8(text));
            // Lengths are in bytes and leave out the closing NUL. "42S02" has 5 characters of 2
            // bytes each, so its length is 10.
            EXPECT_EQ(static_cast<SQLSMALLINT>(2 * expected.size()), length);
        }
        // Six bytes hold three characters, one of them the closing NUL, so "42" is what fits. The
        // length still gives the full 10 bytes, from which a caller can work out the buffer it
        // needs.
        EXPECT_EQ(SQL_SUCCESS_WITH_INFO, m_diagnostics->SQLGetDiagFieldW(1, SQL_DIAG_SQLSTATE, text, 6, &length));
        EXPECT_EQ("42", KelvoTest::Utf8(text));
        EXPECT_EQ(10, length);
    }
}

namespace
{
    // Keyed warnings posted a block at a time read as the same warnings posted one by one:
    // the same states (ODBC 2 ones for an ODBC 2 application), native codes, texts, row
    // numbers (mapped to the application's parameter sets when a mapper is registered) and
    // columns, in the same order, and the area says it holds a warning.
    TEST_F(DiagManagerTest, KeyedWarningsOfABlockReadAsSinglePosts)
    {
        // One way of setting up the area before posting: the ODBC version it reports for, and
        // whether a mapper is registered.
        struct Setting
        {
            SQLINTEGER m_version;
            bool m_isMapped;
        };
        // What a warning's text is looked up by, together with the state it is posted with.
        struct Key
        {
            Kelvo::Support::DiagState m_state;
            std::int32_t m_component;
            const char16_t* m_key;
        };
        // The mapped case is run with version 3 only, which keeps the effect of the mapper apart
        // from the effect of the ODBC 2 states.
        const Setting settings[] = {{SQL_OV_ODBC3, false}, {SQL_OV_ODBC2, false}, {SQL_OV_ODBC3, true}};
        // A keyed text, and the truncation text the area keeps apart.
        const Key keys[] = {{Kelvo::Support::DIAG_FRACTIONAL_TRUNC, Kelvo::Support::SUPPORT_ERROR, u"FractionalTrunc"},
                            {Kelvo::Support::DIAG_STR_RIGHT_TRUNC_WARNING, ODBC_ERROR, u"StrRightTruncWarn"}};
        // Rows out of order, two cells in the same column and one without a row, so sorting is
        // tested along with the texts. With the mapper registered, rows 1, 2, 3 and 7 become 2, 3,
        // 4 and -2.
        const Kelvo::ODBC::TruncatedCell cells[] = {{1, 2}, {2, 2}, {3, 1}, {7, 4}, {-1, 3}};
        // One block, then (the cleared records pooled) more blocks than the pool holds.
        for (const int blocks : {1, 3})
        for (const Key& keyed : keys)
        for (const Setting& setting : settings)
        {
            const auto key = kelvo_wstring(keyed.m_key);
            // Indexed by isBlock: seen[0] collects the records of the single posts and seen[1]
            // those of the blocks.
            std::vector<std::string> seen[2];
            for (const bool isBlock : {false, true})
            {
                // Both passes use the same area, so each has to start empty. The single posts run
                // first, and the blocks then meet whatever the area keeps beyond a Clear.
                m_diagnostics->Clear();
                m_diagnostics->SetODBCVersion(setting.m_version);
                // Made anew for each pass and registered only when the setting asks for it. It
                // dies at the end of the pass, so it is taken off before that.
                SkippingMapper mapper;
                if (setting.m_isMapped)
                {
                    m_diagnostics->RegisterParameterSetMapper(&mapper);
                }
                for (int block = 0; block < blocks; ++block)
                {
                    if (isBlock)
                    {
                        // The 5 is the number of cells, which the area cannot tell from the
                        // pointer. It has to change together with the array.
                        m_diagnostics->PostKeyedWarnings(keyed.m_state, keyed.m_component, key, cells, 5);
                        continue;
                    }
                    for (const Kelvo::ODBC::TruncatedCell& cell : cells)
                    {
                        m_diagnostics->PostWarning(keyed.m_state, keyed.m_component, key, cell.m_row, cell.m_column);
                    }
                }
                // Comes after the posting and before the reading, so the row numbers compared
                // below must already be the mapped ones.
                if (setting.m_isMapped)
                {
                    m_diagnostics->UnregisterParameterSetMapper(&mapper);
                }
                EXPECT_TRUE(m_diagnostics->HasWarning());
                EXPECT_FALSE(m_diagnostics->HasError());
                const auto count = static_cast<SQLSMALLINT>(m_diagnostics->GetNumberOfRecords());
                for (SQLSMALLINT record = 1; record <= count; ++record)
                {
                    const auto [state, native, text] = Record(record);
                    // The fields are joined into one line, so a single comparison covers them all
                    // and a failure prints the whole record.
                    seen[isBlock].push_back(state + " " + std::to_string(native) + " " + text + " row " +
                                            std::to_string(Field<SQLLEN>(record, SQL_DIAG_ROW_NUMBER)) + " column " +
                                            std::to_string(Field<SQLINTEGER>(record, SQL_DIAG_COLUMN_NUMBER)));
                }
            }
            // One block gives 5 records and three blocks give 15. Checking the size first means
            // that two equally incomplete lists cannot pass as a match.
            EXPECT_EQ(5u * blocks, seen[1].size());
            // Compares whole lists, so the order of the records counts as well as what is in them.
            EXPECT_EQ(seen[0], seen[1]) << "version " << setting.m_version << (setting.m_isMapped ? ", mapped" : "") << ", "
                                        << blocks << " blocks of " << key.GetAsUTF8();
        }
    }
}

namespace
{
    /// Every record of an area as one line: state, native code, text, row and column, read
    /// through SQLGetDiagRecW and SQLGetDiagFieldW.
    std::vector<std::string> RecordLines(DiagManager& in_area)
    {
        // Both areas of a comparison go through this function, so their lines are equal exactly
        // when the records agree in these fields and in their order.
        std::vector<std::string> lines;
        SQLINTEGER count = 0;
        EXPECT_EQ(SQL_SUCCESS, in_area.SQLGetDiagFieldW(0, SQL_DIAG_NUMBER, &count, 0, nullptr));
        // The header field and the area's own count are two ways to the same number and must
        // agree, also while block warnings are still held as cells.
        EXPECT_EQ(static_cast<std::size_t>(count), in_area.GetNumberOfRecords());
        for (SQLSMALLINT record = 1; record <= count; ++record)
        {
            SQLWCHAR state[6] = {};
            SQLINTEGER native = 0;
            SQLWCHAR text[512] = {};
            EXPECT_EQ(SQL_SUCCESS, in_area.SQLGetDiagRecW(record, state, &native, text, 512, nullptr));
            SQLLEN row = 0;
            SQLINTEGER column = 0;
            EXPECT_EQ(SQL_SUCCESS, in_area.SQLGetDiagFieldW(record, SQL_DIAG_ROW_NUMBER, &row, 0, nullptr));
            EXPECT_EQ(SQL_SUCCESS, in_area.SQLGetDiagFieldW(record, SQL_DIAG_COLUMN_NUMBER, &column, 0, nullptr));
            lines.push_back(KelvoTest::Utf8(state) + " " + std::to_string(native) + " " + KelvoTest::Utf8(text) + " row " +
                            std::to_string(row) + " column " + std::to_string(column));
        }
        return lines;
    }

    // Warnings of blocks are kept as cells until something reads them: posted between single
    // warnings and errors, in blocks of one column (by rows) or of cells, they read back in
    // the order and with the fields the same posts made one by one give; the area counts
    // them, finds their state, copies them behind the target's own records, and forgets
    // them at the next call.
    TEST_F(DiagManagerTest, BlockWarningsKeepTheirPlaceAmongSinglePosts)
    {
        using Kelvo::Support::DIAG_FRACTIONAL_TRUNC;
        using Kelvo::Support::SUPPORT_ERROR;
        // Three keys with different texts, so records that swapped their messages would give
        // different lines.
        const auto fractional = kelvo_wstring(u"FractionalTrunc");
        const auto truncation = kelvo_wstring(u"StrRightTruncWarn");
        const auto general = kelvo_wstring(u"GenErr1");
        // Rows 1 to 3 of a run, row 3 again, a row past the largest a rowset reports and a
        // run across it.
        const Kelvo::ODBC::RowRun runs[] = {{1, 3}, {3, 1}, {0x80000005u, 1}, {0x7FFFFFFEu, 3}};
        // The same rows as the four runs, written out one by one: {1, 3} is 1, 2, 3, then {3, 1}
        // is 3, then comes 0x80000005, and {0x7FFFFFFE, 3} is the last three. That makes 3 + 1 + 1
        // + 3 = 8 rows, and this list has to change whenever the runs do.
        const std::uint32_t rows[] = {1, 2, 3, 3, 0x80000005u, 0x7FFFFFFEu, 0x7FFFFFFFu, 0x80000000u};
        // Row 3 stands before row 1, so these cells have to be sorted among the other records and
        // cannot just be read in the order given.
        const Kelvo::ODBC::TruncatedCell cells[] = {{3, 1}, {1, 2}};

        // One post after another: a row-less warning, a block of rows of column 2, an error
        // on row 2, a block of truncation cells, another block of rows (the same text, so
        // it could run on from the first), a single fractional warning.
        const auto post = [&](DiagManager& io_area, bool in_isBlock) {
            // Posted singly in both variants, so the blocks that follow find a record already in
            // place.
            io_area.PostWarning(Kelvo::Support::DIAG_GENERAL_WARNING, ODBC_ERROR, general, -1, -1);
            const auto single = [&](Kelvo::Support::DiagState in_state, std::int32_t in_component, const kelvo_wstring& in_key,
                                    std::int32_t in_row, std::int32_t in_column) {
                io_area.PostWarning(in_state, in_component, in_key, in_row, in_column);
            };
            // The first in_runCount runs (in_rowCount rows).
            const auto rowsOfColumn = [&](std::uint16_t in_column, std::size_t in_runCount, std::size_t in_rowCount) {
                if (in_isBlock)
                {
                    // This overload takes one column for the whole block and runs of a first row
                    // and a count, where the other one takes a row and column for each cell. Its
                    // last argument counts runs, not rows.
                    io_area.PostKeyedWarnings(DIAG_FRACTIONAL_TRUNC, SUPPORT_ERROR, fractional, in_column, runs, in_runCount);
                    return;
                }
                for (std::size_t i = 0; i < in_rowCount; ++i)
                {
                    // A single post takes a signed row, so rows above 0x7FFFFFFF are cut to that
                    // value. 0x80000005 and 0x80000000 both end up as 2147483647, and the block
                    // has to report them the same way to match.
                    single(DIAG_FRACTIONAL_TRUNC, SUPPORT_ERROR, fractional, static_cast<std::int32_t>(std::min<std::uint32_t>(rows[i], 0x7FFFFFFF)),
                           in_column);
                }
            };
            // All four runs, which are eight rows. Both numbers are passed because the block
            // variant counts runs and the single one counts rows.
            rowsOfColumn(2, 4, 8);
            // Falls between two blocks and on a row the first block also has. An error comes first
            // within its row, so it must be read ahead of the warnings for row 2 although one of
            // them was posted earlier.
            io_area.PostError(Kelvo::Support::DIAG_GENERAL_ERROR, ODBC_ERROR, general, 2, 3);
            if (in_isBlock)
            {
                io_area.PostKeyedWarnings(Kelvo::Support::DIAG_STR_RIGHT_TRUNC_WARNING, ODBC_ERROR, truncation, cells, 2);
            }
            else
            {
                for (const Kelvo::ODBC::TruncatedCell& cell : cells)
                {
                    single(Kelvo::Support::DIAG_STR_RIGHT_TRUNC_WARNING, ODBC_ERROR, truncation, cell.m_row, cell.m_column);
                }
            }
            // Just the first run, rows 1 to 3, but in column 1. If this block were simply run on
            // from the earlier one with the same text, its records would show column 2.
            rowsOfColumn(1, 1, 3);
            // A single post with the text of the blocks, coming after them, in a row and column no
            // other post uses.
            single(DIAG_FRACTIONAL_TRUNC, SUPPORT_ERROR, fractional, 4, 4);
        };
        for (const SQLINTEGER version : {SQL_OV_ODBC3, SQL_OV_ODBC2})
        {
            // A new area for each version gives the reference, while the tested area is reused and
            // cleared. Something left over from the first version would therefore show up as a
            // difference in the second.
            DiagManager singles(Kelvo::DSI::DSIDriverSingleton::GetDSIDriver()->GetMessageSource());
            singles.SetODBCVersion(version);
            post(singles, false);
            m_diagnostics->Clear();
            m_diagnostics->SetODBCVersion(version);
            post(*m_diagnostics, true);
            EXPECT_TRUE(m_diagnostics->HasWarning());
            EXPECT_TRUE(m_diagnostics->HasError());
            // The posts add up as 1 general warning, 8 rows, 1 error, 2 cells, 3 rows and 1 single
            // warning, 16 in all. The count is asked for before the records are read, so the held
            // blocks have to be counted row by row.
            EXPECT_EQ(16u, m_diagnostics->GetNumberOfRecords());
            // Asked with the ODBC 3 state in both rounds, also when the application itself reads
            // ODBC 2 states.
            EXPECT_TRUE(m_diagnostics->HasSQLState(Kelvo::Support::SQLState("01S07")));
            const std::vector<std::string> expected = RecordLines(singles);
            // Makes sure that the reference is complete before it is used to judge the blocks.
            ASSERT_EQ(16u, expected.size());
            EXPECT_EQ(expected, RecordLines(*m_diagnostics)) << "version " << version;
        }

        // Blocks still pending in both areas: the copies come after the target's own.
        m_diagnostics->Clear();
        m_diagnostics->SetODBCVersion(SQL_OV_ODBC3);
        const Kelvo::ODBC::RowRun firstTwo[] = {{1, 2}};
        const Kelvo::ODBC::RowRun fourth[] = {{4, 1}};
        // One run of two rows in column 3. The target's own warning below uses column 1, so each
        // line shows which of the two areas it came from.
        m_diagnostics->PostKeyedWarnings(DIAG_FRACTIONAL_TRUNC, SUPPORT_ERROR, fractional, 3, firstTwo, 1);
        DiagManager target(Kelvo::DSI::DSIDriverSingleton::GetDSIDriver()->GetMessageSource());
        target.PostKeyedWarnings(DIAG_FRACTIONAL_TRUNC, SUPPORT_ERROR, fractional, 1, fourth, 1);
        // Nothing has read either area yet, so the copy has to deal with blocks held on both
        // sides.
        m_diagnostics->CopyDiagnosticsTo(target);
        DiagManager expectedTarget(Kelvo::DSI::DSIDriverSingleton::GetDSIDriver()->GetMessageSource());
        // The reference gets the same warnings in the order the target got them, its own row 4
        // first and then the copied rows 1 and 2.
        expectedTarget.PostWarning(DIAG_FRACTIONAL_TRUNC, SUPPORT_ERROR, fractional, 4, 1);
        expectedTarget.PostWarning(DIAG_FRACTIONAL_TRUNC, SUPPORT_ERROR, fractional, 1, 3);
        expectedTarget.PostWarning(DIAG_FRACTIONAL_TRUNC, SUPPORT_ERROR, fractional, 2, 3);
        EXPECT_EQ(RecordLines(expectedTarget), RecordLines(target));

        // The next call starts empty, and its blocks are its own.
        m_diagnostics->Clear();
        EXPECT_EQ(0u, m_diagnostics->GetNumberOfRecords());
        EXPECT_FALSE(m_diagnostics->HasWarning());
        // The state that the cleared blocks carried must not be found any more, which an area that
        // emptied its records but kept the held cells would get wrong.
        EXPECT_FALSE(m_diagnostics->HasSQLState(Kelvo::Support::SQLState("01S07")));
        // The second run has a length of 0 and must add no record, so only row 2 is expected
        // although two runs are passed.
        const Kelvo::ODBC::RowRun second[] = {{2, 1}, {7, 0}};
        m_diagnostics->PostKeyedWarnings(DIAG_FRACTIONAL_TRUNC, SUPPORT_ERROR, fractional, 5, second, 2);
        DiagManager expectedNext(Kelvo::DSI::DSIDriverSingleton::GetDSIDriver()->GetMessageSource());
        expectedNext.PostWarning(DIAG_FRACTIONAL_TRUNC, SUPPORT_ERROR, fractional, 2, 5);
        // Column 5 was not used earlier in this test, so a block that picked up cells from before
        // the Clear would show different columns or too many lines.
        EXPECT_EQ(RecordLines(expectedNext), RecordLines(*m_diagnostics));
    }
}

namespace
{
    // A keyed warning without parameters keeps its text for the next post of its key; it
    // reads as the same warning posted as an exception (looked up afresh each time), in
    // either locale, for keys the message files give and one they do not (whose description
    // names each post's own row and column).
    TEST_F(DiagManagerTest, KeyedWarningsReadAsTheSameWarningsPostedAsExceptions)
    {
        // The state to post with and the component and key under which the message is looked up.
        struct Key
        {
            Kelvo::Support::DiagState m_state;
            std::int32_t m_component;
            const char16_t* m_key;
        };
        const Key keys[] = {{Kelvo::Support::DIAG_FRACTIONAL_TRUNC, Kelvo::Support::SUPPORT_ERROR, u"FractionalTrunc"},
                            {Kelvo::Support::DIAG_GENERAL_WARNING, ODBC_ERROR, u"GenErr1"},
                            {Kelvo::Support::DIAG_CANCEL_TREATED_AS_CLOSE, ODBC_ERROR, u"CancelTreatedAsCloseWarn"},
                            {Kelvo::Support::DIAG_GENERAL_WARNING, 77, u"NoSuchKey"}};
        // Two cells with a row and column and one with neither. Their rows are not in order, so
        // the posts of one key are spread out among the records.
        const std::pair<std::int32_t, std::int32_t> cells[] = {{1, 2}, {5, 1}, {-1, -1}};
        for (const char* locale : {"en-US", "fr-FR"})
        {
            // The reference area is made anew for each locale, while the tested area goes on from
            // one to the next. A text kept for en-US and still used after the switch to fr-FR
            // would therefore differ from the reference wherever the two languages do.
            DiagManager exceptions(Kelvo::DSI::DSIDriverSingleton::GetDSIDriver()->GetMessageSource());
            m_diagnostics->Clear();
            // Both areas get the locale before the first post, because it decides the language in
            // which the messages are looked up.
            m_diagnostics->SetLocale(locale);
            exceptions.SetLocale(locale);
            for (const Key& key : keys)
            {
                // Each key is posted three times in a row, so the second and third post can use
                // the text kept by the first. For the key without a message that would be wrong,
                // since its description names the cell of each post.
                for (const auto& [row, column] : cells)
                {
                    m_diagnostics->PostWarning(key.m_state, key.m_component, kelvo_wstring(key.m_key), row, column);
                    // Carries the same state, component, key, row and column inside an exception,
                    // so the two posts differ only in the path they take through the area.
                    exceptions.PostWarning(
                        Kelvo::Support::ErrorException(key.m_state, key.m_component, kelvo_wstring(key.m_key), row, column));
                }
            }
            // Four keys with three cells each give 12 lines for each side, compared in order; the
            // locale is printed when they differ.
            EXPECT_EQ(RecordLines(exceptions), RecordLines(*m_diagnostics)) << locale;
        }
    }
}
