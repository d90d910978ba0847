/*
 * Checks the behaviour that IResult gives to results which implement only the required methods:
 * reading with a 64-bit offset, the row count with an unsigned output, and the dynamic function
 * record. The small result classes override one native method at a time and answer from public
 * fields, so a test sets the fields, calls the inherited form and compares. The fixture supplies a
 * VARCHAR data object for the reads.
 */
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>
#include <sql.h>

#include "DSI/DynamicFunction.h"
#include "DSI/IResult.h"
#include "Support/ErrorException.h"
#include "Support/Exceptions/InvalidOperationException.h"
#include "Support/TypedDataWrapper/SqlData.h"
#include "Support/TypedDataWrapper/SqlDataFactory.h"
#include "Support/TypedDataWrapper/SqlTypeMetadata.h"
#include "Support/TypedDataWrapper/SqlTypeMetadataFactory.h"

using namespace Kelvo::DSI;
using namespace Kelvo::Support;

namespace
{
    /// A result that implements only what it must; the 32-bit RetrieveData and the native
    /// row count answer from a script when told to.
    class ScriptedResult : public IResult
    {
    public:
        std::uint64_t BulkFetch(const BulkFetchRequest&) override { return 0; }
        void CloseCursor() override {}
        void SetDataNeeded(std::uint16_t, bool) override {}
        bool GetDataNeeded(std::uint16_t) override { return true; }
        void MarkCell(const void*) override {}
        ResultType GetResultType() override { return RESULT_SET; }
        bool HasRowCount() override { return m_hasRowCount; }
        IColumns* GetSelectColumns() override { return nullptr; }
        bool IsBulkFetchSupported(const BulkFetchRequest&) override { return false; }
        void SetCursorType(std::uint32_t) override {}
        void SetFetchRowsetSize(std::uint64_t) override {}
        bool Move(std::int32_t, std::int64_t) override { return false; }

        using IResult::GetRowCount;
        using IResult::RetrieveData;

        // Public so that a test can switch off the row count without another class.
        bool m_hasRowCount = true;
    };

    // Implements just the narrow read and records how it was called. The test can then see whether
    // the wide form reached it and with which offset.
    class ReadingResult : public ScriptedResult
    {
    public:
        bool RetrieveData(std::uint16_t, SqlData* io_data, std::int32_t in_offset, std::int32_t) override
        {
            // Counted first, so a value of 0 proves that the wide form failed before it read
            // anything.
            ++m_calls;
            m_offset = in_offset;
            io_data->SetNull(m_null);
            io_data->SetLength(m_length);
            return m_moreData;
        }

        using IResult::RetrieveData;

        int m_calls = 0;
        // Starts at -1, a value that none of the tests passes as an offset.
        std::int32_t m_offset = -1;
        bool m_null = false;
        bool m_moreData = false;
        std::uint32_t m_length = 0;
    };

    // Adds a native row count, so that the unsigned form has something to convert. The using
    // declaration keeps that form visible, because the override would otherwise hide it.
    class CountingResult : public ScriptedResult
    {
    public:
        std::int64_t GetRowCount() override
        {
            return m_count;
        }

        using ScriptedResult::GetRowCount;

        std::int64_t m_count = 0;
    };

    class IResultTest : public ::testing::Test
    {
    protected:
        // The data object is made from the metadata, so the metadata has to exist first. The
        // declaration order of the members ensures this, and also that the metadata is destroyed
        // last.
        IResultTest() :
            m_metadata(m_metadataFactory.CreateNewSqlTypeMetadata(SQL_VARCHAR)),
            m_data(m_dataFactory.CreateNewSqlData(m_metadata.get()))
        {
        }

        SqlTypeMetadataFactory m_metadataFactory{ENC_UTF8, ENC_UTF16_LE};
        SqlDataFactory m_dataFactory;
        std::unique_ptr<SqlTypeMetadata> m_metadata;
        std::unique_ptr<SqlData> m_data;
    };

    TEST_F(IResultTest, WideOffsetReadsThroughTheNarrowForm)
    {
        struct Case
        {
            bool m_null;
            bool m_moreData;
            std::uint32_t m_length;
            std::int64_t m_expected;
        };
        // With nothing left to read, the result is the length, 5, or 0 for null even though the
        // length field says 5. When more data remains, the result is -4 for null and other values
        // alike.
        const Case cases[] = {
            {false, false, 5, 5},
            {false, true, 5, -4}, // more remains: no total
            {true, false, 5, 0},
            {true, true, 0, -4},
        };
        for (const Case& c : cases)
        {
            ReadingResult result;
            result.m_null = c.m_null;
            result.m_moreData = c.m_moreData;
            result.m_length = c.m_length;
            // The cast selects the 64-bit form. 0x7FFFFFFF is the largest offset that fits the
            // narrow form, so it has to arrive there unchanged.
            EXPECT_EQ(c.m_expected, result.RetrieveData(0, m_data.get(), std::uint64_t(0x7FFFFFFF), -1));
            EXPECT_EQ(0x7FFFFFFF, result.m_offset);
        }
    }

    TEST_F(IResultTest, WideOffsetBeyondThirtyTwoBitsFailsBeforeReading)
    {
        struct Case
        {
            std::uint64_t m_offset;
            const char* m_reason;
        };
        // The lower 32 bits of the first two offsets would be negative as a signed number, and
        // those give the maximum bound reason. 0x100000005 would be cut to 5, a harmless-looking
        // offset, and has a different reason text.
        const Case cases[] = {
            {0x80000000ULL, "due to being outside the maximum bound of the new type."},
            {0x1FFFFFFFFULL, "due to being outside the maximum bound of the new type."},
            {0x100000005ULL, "due to being outside the bound of the new type."},
        };
        for (const Case& c : cases)
        {
            ReadingResult result;
            try
            {
                result.RetrieveData(0, m_data.get(), c.m_offset, -1);
                // Reached only if no exception was thrown, which would mean that the offset was
                // accepted.
                ADD_FAILURE() << "no error for " << c.m_offset;
            }
            catch (const ErrorException& error)
            {
                EXPECT_EQ("NumberCastError", error.GetLocalizableDiagnostic().GetMessageKey().GetAsUTF8());
                // At least five parameters are needed because index 4 is read below. The offset is
                // at index 0, the reason at 3 and the name of the method at 4.
                ASSERT_LE(5u, error.GetMessageParameters().size());
                EXPECT_EQ(std::to_string(c.m_offset), error.GetMessageParameters()[0].GetAsUTF8());
                EXPECT_EQ(c.m_reason, error.GetMessageParameters()[3].GetAsUTF8());
                EXPECT_EQ("Kelvo::DSI::IResult::RetrieveData", error.GetMessageParameters()[4].GetAsUTF8());
            }
            EXPECT_EQ(0, result.m_calls);
        }
    }

    TEST_F(IResultTest, NarrowFormMustBeImplemented)
    {
        ScriptedResult result;
        try
        {
            // The cast to 32 bits selects the narrow form, which ScriptedResult does not override.
            result.RetrieveData(0, m_data.get(), std::int32_t(0), -1);
            ADD_FAILURE();
        }
        catch (const std::runtime_error& error)
        {
            EXPECT_NE(std::string::npos, std::string(error.what()).find("Not implemented!"));
        }
    }

    TEST_F(IResultTest, RowCountDefaults)
    {
        struct Case
        {
            bool m_hasRowCount;
            std::int64_t m_native;
            bool m_expected;
            std::uint64_t m_count;
        };
        // In the first two rows there is no count to give, either because the result has none or
        // because the native count is -1, and the output keeps its 99. Zero is a real count, and
        // 5000000000 shows that values beyond 32 bits are kept.
        const Case cases[] = {
            {false, 7, false, 99},
            {true, -1, false, 99},
            {true, 0, true, 0},
            {true, 5000000000LL, true, 5000000000ULL},
        };
        for (const Case& c : cases)
        {
            CountingResult result;
            result.m_hasRowCount = c.m_hasRowCount;
            result.m_count = c.m_native;
            // The starting value differs from the counts that can be returned here, so an output
            // that was left alone can be recognised.
            std::uint64_t count = 99;
            EXPECT_EQ(c.m_expected, result.GetRowCount(count));
            EXPECT_EQ(c.m_count, count);
        }

        // Without a native count, asking for one is an invalid operation.
        ScriptedResult plain;
        std::uint64_t count = 0;
        EXPECT_THROW(plain.GetRowCount(count), InvalidOperationException);
        // Once the result says that it has no row count, the native method is not asked, so the
        // same object returns false instead of throwing.
        plain.m_hasRowCount = false;
        EXPECT_FALSE(plain.GetRowCount(count));
    }

    TEST_F(IResultTest, DefaultDynamicFunctionIsTheEmptyRecord)
    {
        ScriptedResult result;
        // Addresses are compared, so the default has to be the shared empty record itself and not
        // a copy with equal fields.
        EXPECT_EQ(&DynamicFunction::GetEmpty(), &result.GetDynamicFunction());
        EXPECT_EQ(0, result.GetDynamicFunction().m_code);
        EXPECT_TRUE(result.GetDynamicFunction().m_text.IsNull());
    }
}
