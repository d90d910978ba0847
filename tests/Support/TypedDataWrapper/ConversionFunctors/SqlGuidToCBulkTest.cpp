/*
 * Runs columns of GUIDs through the bulk converters and checks the text and binary forms left in
 * the elements. A test builds the values and a NULL mask of the same length, gives a converter its
 * settings and passes all of them to RunBulkColumn. The returned run holds, by row, the element's
 * bytes, a slot with the length or the NULL marker, and the posted result. Buffers one byte too
 * small are tried as well, and bytes that must stay untouched are compared with POISON.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include <sqltypes.h>

#include "Support/TypedDataWrapper/ConversionFunctors/BulkColumnTestHelpers.h"
#include "Support/TypedDataWrapper/ConversionFunctors/BulkModelFixtures.h"
#include "Support/TypedDataWrapper/ConversionFunctors/SqlGuidToCBulkFunctors.h"
#include "Support/TypedDataWrapper/TDWGuid.h"

namespace Kelvo::Support
{
    namespace
    {
        using FunctorTest::BulkColumnRun;
        using FunctorTest::RunBulkColumn;

        /// The model's GUIDs as values (the 16 stored bytes, valid), then one NULL row.
        std::vector<TDWGuid> GuidBulkValues()
        {
            std::vector<TDWGuid> values;
            for (const BulkGuidFixture& f : BULK_GUID_TEXTS)
            {
                TDWGuid guid;
                // The stored bytes are the fields in their order; the validity flag stays as built.
                std::memcpy(static_cast<void*>(&guid), f.m_bytes, sizeof(f.m_bytes));
                values.push_back(guid);
            }
            // This default-built value sits in the row that GuidBulkNulls marks as NULL, so the
            // two vectors must keep the same length and order.
            values.emplace_back();
            return values;
        }

        std::vector<bool> GuidBulkNulls()
        {
            std::vector<bool> nulls(std::size(BULK_GUID_TEXTS), false);
            nulls.push_back(true);
            return nulls;
        }

        // The tests pass the same element size here and to RunBulkColumn, so that the converter's
        // buffer length agrees with the size of the elements.
        SqlToCFunctorSettings GuidBulkSettings(std::int32_t in_element, EncodingType in_target, EncodingType in_driverManager)
        {
            SqlToCFunctorSettings settings;
            settings.m_bufferLength = in_element;
            settings.m_targetEncoding = in_target;
            settings.m_driverManagerEncoding = in_driverManager;
            return settings;
        }
    }

    // The text of each GUID against the model's (bytes as stored, little-endian fields),
    // narrow and wide; NULL rows stay NULL.
    TEST(SqlGuidToCBulkTest, TextsMatchTheModel)
    {
        const std::vector<TDWGuid> values = GuidBulkValues();
        // A GUID's text has 36 characters, so 37 bytes hold it with its terminator; the slot then
        // reports 36, without the terminator.
        SqlToCBulkConverter<SqlToCFunctor<TDW_SQL_GUID, TDW_C_CHAR>, 0> narrow(GuidBulkSettings(37, ENC_UTF8, ENC_UTF16_LE));
        const BulkColumnRun narrowRun = RunBulkColumn(narrow, values, GuidBulkNulls(), 37);
        for (std::size_t row = 0; row < std::size(BULK_GUID_TEXTS); ++row)
        {
            // The string is built from a bare pointer and ends at the first zero byte, so this
            // check also depends on the terminator being inside the element.
            EXPECT_EQ(BULK_GUID_TEXTS[row].m_text, std::string(reinterpret_cast<const char*>(narrowRun.m_elements[row].data())));
            EXPECT_EQ(36, narrowRun.m_slots[row]);
        }
        EXPECT_EQ(SQL_NULL_DATA, narrowRun.m_slots.back());

        // The wide text is in the target's encoding, whatever the driver manager's is.
        for (const EncodingType encoding : {ENC_UTF16_LE, ENC_UTF16_BE, ENC_UTF32_BE})
        {
            const std::int32_t unit = (ENC_UTF32_BE == encoding) ? 4 : 2;
            // 37 units come to 74 bytes in the UTF-16 encodings and 148 in UTF-32.
            const std::int32_t element = 37 * unit;
            // The driver manager's encoding, UTF-32LE, is none of the three targets, so text
            // written in it by mistake would not match.
            SqlToCBulkConverter<SqlGuidToCBulkFunctor<TDW_C_WCHAR>, 0> wide(GuidBulkSettings(element, encoding, ENC_UTF32_LE));
            const BulkColumnRun run = RunBulkColumn(wide, values, GuidBulkNulls(), element);
            for (std::size_t row = 0; row < std::size(BULK_GUID_TEXTS); ++row)
            {
                const std::string text = FunctorTest::NarrowOfEncoded(run.m_elements[row].data(), run.m_elements[row].size(), encoding);
                // The whole element is decoded, terminator included, hence the '\0' added to the
                // expected text.
                EXPECT_EQ(std::string(BULK_GUID_TEXTS[row].m_text) + '\0', text) << encoding;
                EXPECT_EQ(36 * unit, run.m_slots[row]);
            }
            EXPECT_EQ(SQL_NULL_DATA, run.m_slots.back());

            // One byte short: out of range, nothing written.
            SqlToCBulkConverter<SqlGuidToCBulkFunctor<TDW_C_WCHAR>, 0> shorter(GuidBulkSettings(element - 1, encoding, ENC_UTF32_LE));
            const BulkColumnRun shortRun = RunBulkColumn(shorter, values, GuidBulkNulls(), element - 1);
            EXPECT_EQ("22003/2", shortRun.m_posted[0]);
            EXPECT_EQ(std::vector<unsigned char>(static_cast<std::size_t>(element - 1), FunctorTest::POISON), shortRun.m_elements[0]);
        }
    }

    // SQL_C_BINARY receives the 16-byte SQLGUID: a 16-byte buffer is enough, a larger one
    // keeps its bytes past 16, a smaller one posts out of range and stays as it was.
    TEST(SqlGuidToCBulkTest, BinaryBufferReceivesTheSqlGuid)
    {
        const std::vector<TDWGuid> values = GuidBulkValues();
        for (const std::int32_t element : {16, 20, 15})
        {
            SqlToCBulkConverter<SqlGuidToCBulkFunctor<TDW_C_BINARY>, 0> converter(GuidBulkSettings(element, ENC_UTF16_LE, ENC_UTF16_LE));
            const BulkColumnRun run = RunBulkColumn(converter, values, GuidBulkNulls(), element);
            for (std::size_t row = 0; row < std::size(BULK_GUID_TEXTS); ++row)
            {
                const std::vector<unsigned char>& bytes = run.m_elements[row];
                if (element < 16)
                {
                    EXPECT_EQ("22003/2", run.m_posted[row]);
                    EXPECT_EQ(element, run.m_slots[row]);
                    EXPECT_EQ(std::vector<unsigned char>(static_cast<std::size_t>(element), FunctorTest::POISON), bytes);
                    // The checks below read 16 bytes and step to begin() + 16, which would run
                    // past the end of a 15-byte element.
                    continue;
                }
                EXPECT_EQ("", run.m_posted[row]);
                EXPECT_EQ(16, run.m_slots[row]);
                SQLGUID guid{};
                std::memcpy(&guid, bytes.data(), sizeof(guid));
                const unsigned char* stored = BULK_GUID_TEXTS[row].m_bytes;
                EXPECT_EQ(0, std::memcmp(stored, &guid, 16));
                // With 20 bytes the last four must still be POISON; with 16 both vectors are empty
                // and compare equal.
                EXPECT_EQ(std::vector<unsigned char>(static_cast<std::size_t>(element) - 16, FunctorTest::POISON),
                          std::vector<unsigned char>(bytes.begin() + 16, bytes.end()));
            }
            EXPECT_EQ(SQL_NULL_DATA, run.m_slots.back());
        }
    }
}
