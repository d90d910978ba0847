/*
 * Checks the starting state and address arithmetic of descriptor records, parameter sources and
 * the output strategy and adaptor pair. Bound application records are positioned on a row and
 * asked for the addresses they would use. Small subclasses fill in the virtual methods of the
 * abstract-looking bases, so that the state kept in those bases can be observed. Large offsets are
 * chosen so that a cut to 32 bits would show.
 */
#include <cstdint>
#include <memory>

#include <gtest/gtest.h>

#include "ODBC/Descriptor/AppDescriptorRecord.h"
#include "ODBC/Descriptor/DataParamSource.h"
#include "ODBC/Descriptor/DescriptorTestSupport.h"
#include "ODBC/Descriptor/ImplParamDescriptorRecord.h"
#include "ODBC/Output/OutputDataAdaptor.h"
#include "ODBC/Output/OutputDataStrategy.h"
#include "Support/TypedDataWrapper/ConversionResult.h"
#include "Support/TypedDataWrapper/SqlCData.h"
#include "Support/TypedDataWrapper/SqlData.h"
#include "Support/TypedDataWrapper/SqlDataFactory.h"

namespace KelvoTest
{
    namespace
    {
        using Kelvo::ODBC::AppDescriptorRecord;

        class RecordConstructionTest : public DescriptorFixture
        {
        };

        /// Binds column 1 as SQL_C_SLONG over the arrays and positions it on each row.
        struct ColumnWiseArrays
        {
            // Values are four bytes apart and indicators eight, so using one stride for both would
            // point to the wrong element from the second row on.
            SQLINTEGER m_values[3] = {};
            SQLLEN m_indicators[3] = {};
        };

        TEST_F(RecordConstructionTest, ColumnWiseIndicatorsAreOneSqlLenApart)
        {
            // The expected indicator stride rests on an eight-byte SQLLEN; a build with another
            // size stops here instead of failing at run time.
            static_assert(8 == sizeof(SQLLEN));
            auto ard = MakeAppDescriptor(true);
            ColumnWiseArrays arrays;
            // One array serves as both indicator and octet-length buffer, so the two getters must
            // agree on every row.
            ard->BindColumn(1, SQL_C_SLONG, sizeof(SQLINTEGER), arrays.m_values, arrays.m_indicators, arrays.m_indicators);
            AppDescriptorRecord& record = ard->GetRecord(1);
            for (SQLULEN row = 1; row <= 3; ++row)
            {
                // Rows count from one: row 1 is element 0, and row 3 lies 2 * 4 = 8 bytes into the
                // values and 2 * 8 = 16 bytes into the indicators.
                record.SetOffset(row);
                EXPECT_EQ(&arrays.m_indicators[row - 1], record.GetIndicatorPtrAtOffset()) << row;
                EXPECT_EQ(&arrays.m_indicators[row - 1], record.GetOctetLengthPtrAtOffset()) << row;
                EXPECT_EQ(static_cast<void*>(&arrays.m_values[row - 1]), record.GetDataPtrAtOffset()) << row;
            }
            EXPECT_EQ(static_cast<std::ptrdiff_t>(sizeof(SQLLEN)), record.GetIndicatorStride());
        }

        TEST_F(RecordConstructionTest, ABindOffsetAboveFourGigabytesIsAppliedExactly)
        {
            auto apd = MakeAppDescriptor(false);
            ColumnWiseArrays arrays;
            apd->BindColumn(1, SQL_C_SLONG, sizeof(SQLINTEGER), arrays.m_values, arrays.m_indicators, arrays.m_indicators);
            // 2^33 + 24 is 8589934616. Held in 32 bits it would shrink to 24, and the addresses
            // below would come out far too low.
            SQLLEN offset = (SQLLEN{1} << 33) + 24;
            // The descriptor is given the address of the offset, not its value, so the variable
            // has to stay alive until TakeBindOffset has picked the value up.
            ASSERT_EQ(SQL_SUCCESS, apd->SQLSetDescFieldW(0, SQL_DESC_BIND_OFFSET_PTR, &offset, SQL_IS_POINTER));
            apd->TakeBindOffset();
            AppDescriptorRecord& record = apd->GetRecord(1);
            record.SetOffset(2);
            // The resulting addresses lie far outside the arrays, so they are compared as integers
            // and never dereferenced.
            const auto base = reinterpret_cast<std::uintptr_t>(arrays.m_indicators);
            // Row 2 adds one element after the bind offset: eight bytes for the indicator here,
            // four for the value in the next check.
            EXPECT_EQ(base + static_cast<std::uintptr_t>(offset) + sizeof(SQLLEN), reinterpret_cast<std::uintptr_t>(record.GetIndicatorPtrAtOffset()));
            EXPECT_EQ(
                reinterpret_cast<std::uintptr_t>(arrays.m_values) + static_cast<std::uintptr_t>(offset) + sizeof(SQLINTEGER),
                reinterpret_cast<std::uintptr_t>(record.GetDataPtrAtOffset()));
            EXPECT_EQ(offset, record.GetBindOffset());
        }

        TEST_F(RecordConstructionTest, ANewRecordTakesAPooledHolderRebound)
        {
            auto ard = MakeAppDescriptor(true);
            Kelvo::Support::SqlCData* first = nullptr;
            {
                // The inner block ends this record's life, which is what frees its data holder for
                // the next record to take.
                AppDescriptorRecord record(*m_connection, ard.get(), 7);
                EXPECT_EQ(SQL_C_DEFAULT, record.GetConciseType());
                EXPECT_EQ(nullptr, record.GetDataPtr());
                EXPECT_EQ(nullptr, record.GetIndicatorPtr());
                EXPECT_EQ(nullptr, record.GetOctetLengthPtr());
                EXPECT_EQ(0, record.GetSubcode());
                // Leaves a type and a data pointer behind in the holder, so that a later record
                // taking it over has something to clear.
                record.SetConciseType(SQL_C_SLONG);
                SQLINTEGER value = 0;
                record.GetCData().SetDataPointer(&value);
                // Kept beyond the record's life only to compare addresses.
                first = &record.GetCData();
            }
            AppDescriptorRecord second(*m_connection, ard.get(), 8);
            // The same holder comes back, yet the new record shows the default type and a null
            // data pointer: reuse must not carry over the earlier binding.
            EXPECT_EQ(first, &second.GetCData());
            EXPECT_EQ(SQL_C_DEFAULT, second.GetConciseType());
            EXPECT_EQ(nullptr, second.GetDataPtr());
        }

        /// The smallest value-holding parameter source.
        class HeldParamSource : public Kelvo::ODBC::DataParamSource
        {
        public:
            using DataParamSource::DataParamSource;

            // Output and input hand out the same held value. The pointer is borrowed: the source
            // keeps ownership, so it must not be deleted or used after the source is gone.
            Kelvo::Support::SqlData* GetSqlDataForOutput() override
            {
                return m_parameterData.get();
            }

            bool IsPushedValue() override
            {
                return false;
            }

            Kelvo::Support::SqlData* GetInputSqlData() override
            {
                return m_parameterData.get();
            }
        };

        TEST_F(RecordConstructionTest, AParameterSourceHoldsAValueOfTheRecordsType)
        {
            Kelvo::ODBC::ImplParamDescriptorRecord record(*m_connection, 1);
            record.SetConciseType(SQL_INTEGER);
            // Runs once with the source referring to the caller's record and once with a copy of
            // its own; the held value must behave the same in both.
            for (const bool copy : {false, true})
            {
                HeldParamSource source(record, copy);
                EXPECT_FALSE(source.IsInputDefaultValue());
                EXPECT_EQ(copy, source.OwnsRecordCopy());
                // With a copy the two addresses differ, without one they are equal, so the
                // comparison has to match the flag.
                EXPECT_EQ(copy, &record != &source.GetRecord());
                EXPECT_EQ(SQL_INTEGER, source.GetInputSqlData()->GetMetadata()->GetSqlType());
                // Nullness is read from the held value each time: setting it there and clearing it
                // again shows up in IsNull without a call on the source.
                source.GetInputSqlData()->SetNull(true);
                EXPECT_TRUE(source.IsNull());
                source.GetInputSqlData()->SetNull(false);
                EXPECT_FALSE(source.IsNull());
            }
        }

        // Delivers everything in a single call, whatever offset and size are asked for, and refers
        // to its data without owning it.
        class CountingAdaptor : public Kelvo::ODBC::OutputDataAdaptor
        {
        public:
            using OutputDataAdaptor::OutputDataAdaptor;

            Kelvo::Support::SqlData* GetData(std::int64_t, std::uint32_t) override
            {
                // These two base fields are what IsRetrieved and DataRemaining answer from; with 0
                // remaining, the strategy sees the end of the data after one call.
                m_retrieved = true;
                m_remaining = 0;
                return m_data;
            }

            void ResetSqlData(Kelvo::Support::SqlData* in_data) override
            {
                m_data = in_data;
            }
        };

        class CountingStrategy : public Kelvo::ODBC::OutputDataStrategy
        {
        public:
            CountingStrategy(Kelvo::ODBC::OutputDataAdaptor* in_adaptor, bool in_resetHook)
                : OutputDataStrategy(nullptr, in_adaptor, SQL_C_CHAR, in_resetHook, false)
            {
            }

            // Leaves every piece of progress a restart has to undo: a moved offset, no data
            // remaining and a retrieved adaptor. The adaptor is read before it is asked what
            // remains, since the read is what uses the data up.
            Outcome Convert(SQLLEN*, SQLLEN*) override
            {
                m_adaptor->GetData(m_sourceOffset, 16);
                // 2^32 + 5 would become 5 in 32 bits, so reading it back proves the full width is
                // kept.
                m_sourceOffset = (std::int64_t{1} << 32) + 5;
                m_dataRemaining = m_adaptor->DataRemaining();
                return OUTPUT_COMPLETE;
            }

            // Only counts its calls, to show whether Restart went through the hook.
            void Reset() override
            {
                ++m_resets;
            }

            int m_resets = 0;
        };

        TEST_F(RecordConstructionTest, StrategiesAndAdaptorsStartAndRestartAsNew)
        {
            Kelvo::ODBC::ImplParamDescriptorRecord record(*m_connection, 1);
            record.SetConciseType(SQL_VARCHAR);
            std::unique_ptr<Kelvo::Support::SqlData> data =
                m_connection->GetSqlDataFactory()->CreateNewSqlData(&record.GetMetadata());
            CountingAdaptor adaptor(data.get(), 3);
            EXPECT_TRUE(adaptor.DataRemaining());
            // Before the first read the amount is unknown, which is reported as SQL_NO_TOTAL while
            // DataRemaining is already true.
            EXPECT_EQ(SQL_NO_TOTAL, adaptor.GetRemaining());
            EXPECT_FALSE(adaptor.IsRetrieved());
            EXPECT_EQ(3, adaptor.GetNumber());
            EXPECT_EQ(data->GetMetadata(), adaptor.GetMetadata());

            // Both rounds share one adaptor, so the second begins unread only because Restart in
            // the first also reset the adaptor.
            for (const bool hook : {true, false})
            {
                CountingStrategy strategy(&adaptor, hook);
                EXPECT_EQ(nullptr, strategy.GetTarget());
                EXPECT_EQ(0, strategy.GetSourceOffset());
                EXPECT_TRUE(strategy.HasDataRemaining());
                EXPECT_FALSE(strategy.IsTotalLengthReported());
                strategy.Convert(nullptr, nullptr);
                EXPECT_FALSE(strategy.HasDataRemaining());
                EXPECT_EQ((std::int64_t{1} << 32) + 5, strategy.GetSourceOffset());
                EXPECT_TRUE(adaptor.IsRetrieved());
                strategy.Restart();
                EXPECT_EQ(0, strategy.GetSourceOffset());
                EXPECT_TRUE(strategy.HasDataRemaining());
                EXPECT_TRUE(adaptor.DataRemaining());
                EXPECT_FALSE(adaptor.IsRetrieved());
                // The hook runs once when it was asked for at construction and not at all
                // otherwise; the offset and the flags are reset either way.
                EXPECT_EQ(hook ? 1 : 0, strategy.m_resets);
            }
        }
    }
}
