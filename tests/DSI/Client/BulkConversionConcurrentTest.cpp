/*
 * Converts several bound columns on pool threads at the same time and checks that each comes out
 * as it did when converted alone. A column owns all it writes, namely its target array, length
 * slots and listener, so its task takes no lock. The fixture builds the columns, a first pass on
 * the test's own thread records the expected output, and later rounds post one task per column.
 * Results and kept exceptions are read only after the pool has stopped. A second test puts a
 * functor that throws beside a normal column.
 */
#include <cstring>
#include <exception>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sqlext.h>

#include "BulkFactoryTestSupport.h"
#include "Support/PlatformAbstraction/Threading/ITask.h"
#include "Support/PlatformAbstraction/Threading/ThreadPool.h"
#include "Support/TypedDataWrapper/ConversionFunctors/SqlToCBulkConverter.h"

namespace Kelvo::DSI
{
    using namespace Support;

    namespace
    {
        // 400 is no multiple of 64, so a column runs as six full blocks (384 rows) and a last one
        // of 16, which covers a short final block too.
        constexpr std::uint32_t CONCURRENT_ROWS = 400;
        constexpr std::uint32_t CONCURRENT_BLOCK = 64;

        /// One bound column: its converter, its source rows (cells), its listener, and the
        /// array and slots it fills.
        struct ConcurrentColumn
        {
            std::unique_ptr<ISqlToCBulkConverter> m_converter;
            // Must hold at least one value, since rows pick theirs modulo the size. The cells
            // point straight into these vectors, so they must stay unchanged during a conversion.
            std::vector<std::vector<unsigned char>> m_values;
            std::int32_t m_element = 0;
            std::vector<unsigned char> m_target;
            std::vector<SQLLEN> m_slots;
            KelvoTest::BulkTestListener m_listener;

            /// Converts every row, block after block, as the fetch hands them over.
            void ConvertAll()
            {
                // Refilling everything makes runs comparable: bytes the converter leaves alone
                // read 0xAA each time, and output of an earlier round cannot pass for new output.
                m_target.assign(static_cast<std::size_t>(CONCURRENT_ROWS) * m_element, 0xAA);
                m_slots.assign(CONCURRENT_ROWS, 0);
                m_listener.m_posted.clear();
                // Set once per run, not per block: the listener's row number carries on from block
                // to block, and posted entries match between runs only if each run starts at 1.
                m_listener.SetRowNumber(1);
                for (std::uint32_t first = 0; first < CONCURRENT_ROWS; first += CONCURRENT_BLOCK)
                {
                    std::vector<BulkSourceCell> cells;
                    for (std::uint32_t row = first; (row < first + CONCURRENT_BLOCK) && (row < CONCURRENT_ROWS); ++row)
                    {
                        const std::vector<unsigned char>& value = m_values[row % m_values.size()];
                        cells.push_back(BulkSourceCell{value.data(), static_cast<std::int32_t>(value.size())});
                    }
                    // The block only borrows the cell array, so the vector must outlive the
                    // Convert call below.
                    BulkSourceBlock block;
                    block.m_layout = BULK_LAYOUT_CELLS;
                    block.m_rowCount = static_cast<std::uint32_t>(cells.size());
                    block.m_cells = cells.data();
                    // Target and slots are moved on by the rows already done: with 28-byte
                    // elements the second block starts at row 64, byte 1792.
                    m_converter->Convert(
                        block, m_target.data() + static_cast<std::size_t>(first) * m_element, m_element, m_element,
                        m_slots.data() + first, sizeof(SQLLEN), m_listener);
                }
            }
        };

        /// A pool task converting one column; what it throws is kept for the caller.
        class ConcurrentColumnTask : public ITask
        {
        public:
            // Keeps a reference only, so the column must outlive the task and no one else may
            // touch it while the task runs.
            explicit ConcurrentColumnTask(ConcurrentColumn& io_column) : m_column(io_column)
            {
            }

            void Run() override
            {
                try
                {
                    m_column.ConvertAll();
                }
                catch (...)
                {
                    // Stops the exception from leaving Run on a pool thread; the test can rethrow
                    // it on its own thread later.
                    m_error = std::current_exception();
                }
            }

            std::exception_ptr m_error;

        private:
            ConcurrentColumn& m_column;
        };

        // Widens each byte to in_unit bytes, low byte first: "abc" with unit 2 becomes 'a' 0 'b' 0
        // 'c' 0, which is UTF-16 LE. With unit 1 the bytes pass unchanged, so the caller picks the
        // encoding. in_unit must be at least 1.
        std::vector<unsigned char> ConcurrentText(const std::string& in_text, int in_unit)
        {
            std::vector<unsigned char> bytes;
            for (char ch : in_text)
            {
                bytes.push_back(static_cast<unsigned char>(ch));
                bytes.insert(bytes.end(), static_cast<std::size_t>(in_unit - 1), 0);
            }
            return bytes;
        }

        /// Throws on its third value.
        class ThrowingBulkFunctor
        {
        public:
            void operator()(const void*, std::int32_t, void*, std::int32_t& io_length, IConversionListener&) const
            {
                if (3 == ++m_calls)
                {
                    throw std::runtime_error("value rejected");
                }
                io_length = 1;
            }

            // Mutable because the call operator is const. It is never reset, so a functor throws
            // once, on its third call.
            mutable int m_calls = 0;
        };
    }

    class BulkConversionConcurrentTest : public KelvoTest::BulkFactoryFixture
    {
    protected:
        // ENC_INVALID leaves the encoding of the metadata as it was made. Both metadata objects
        // end with this call, while the converter lives on in the column.
        void AddColumn(int in_sqlType, EncodingType in_sourceEncoding, int in_cType, EncodingType in_targetEncoding,
                       std::int32_t in_element, std::vector<std::vector<unsigned char>> in_values)
        {
            std::unique_ptr<SqlTypeMetadata> source = Source(in_sqlType);
            if (ENC_INVALID != in_sourceEncoding)
            {
                source->SetEncoding(in_sourceEncoding);
            }
            std::unique_ptr<SqlCTypeMetadata> target = Target(in_cType, in_element);
            if (ENC_INVALID != in_targetEncoding)
            {
                target->SetEncoding(in_targetEncoding);
            }
            auto column = std::make_unique<ConcurrentColumn>();
            column->m_converter = m_factory->Create(source.get(), target.get(), nullptr);
            // A failed ASSERT leaves only this helper: the column is not added, and the test goes
            // on.
            ASSERT_NE(nullptr, column->m_converter);
            column->m_element = static_cast<std::int32_t>(target->GetOctetLength());
            column->m_values = std::move(in_values);
            m_columns.push_back(std::move(column));
        }

        std::vector<std::unique_ptr<ConcurrentColumn>> m_columns;
    };

    // Several columns of one rowset convert on pool threads at once, each with its own
    // converter, listener and row numbers: text into intervals (each converter's literal
    // parser), general and direct re-encoding, numbers into text. Every round equals the
    // column converted alone.
    TEST_F(BulkConversionConcurrentTest, ColumnsConvertOnPoolThreadsAtOnce)
    {
        AddColumn(TDW_SQL_VARCHAR, ENC_UTF8, TDW_C_INTERVAL_DAY_TO_SECOND, ENC_INVALID, 28,
                  {ConcurrentText("1 02:03:04", 1), ConcurrentText("INTERVAL '3 04:05:06.5' DAY TO SECOND", 1),
                   ConcurrentText("x", 1), ConcurrentText("1000000000 00:00:00", 1)});
        // Same types as the column before but other values, so two converters of one kind run at
        // once and any parser state shared between them could show up as a difference.
        AddColumn(TDW_SQL_VARCHAR, ENC_UTF8, TDW_C_INTERVAL_DAY_TO_SECOND, ENC_INVALID, 28,
                  {ConcurrentText("INTERVAL '-2 01:00:00' DAY TO SECOND", 1), ConcurrentText("5 06:07:08.25", 1)});
        // 12 bytes hold six UTF-16 units: "abc" fits with its terminator, the 13 characters of "a
        // longer text" do not, and the last value is empty.
        AddColumn(TDW_SQL_WVARCHAR, ENC_UTF16_LE, TDW_C_WCHAR, ENC_UTF16_BE, 12,
                  {ConcurrentText("abc", 2), ConcurrentText("a longer text", 2), ConcurrentText("", 2)});
        // 20 bytes hold five UTF-32 units, so the three-letter text fits with a terminator and the
        // ten digits do not.
        AddColumn(TDW_SQL_VARCHAR, ENC_LATIN1, TDW_C_CHAR, ENC_UTF32_LE, 20,
                  {ConcurrentText("\xE9t\xE9", 1), ConcurrentText("0123456789", 1)});
        AddColumn(TDW_SQL_VARCHAR, ENC_UTF8, TDW_C_WCHAR, ENC_UTF16_LE, 16,
                  {ConcurrentText("hello", 1), ConcurrentText("caf\xC3\xA9 au lait", 1)});
        AddColumn(TDW_SQL_DOUBLE, ENC_INVALID, TDW_C_CHAR, ENC_INVALID, 8,
                  {std::vector<unsigned char>{0, 0, 0, 0, 0, 0, 0xF8, 0x3F}, std::vector<unsigned char>{0, 0, 0, 0, 0, 0x6A, 0xF8, 0x40}});

        struct Expected
        {
            std::vector<unsigned char> m_target;
            std::vector<SQLLEN> m_slots;
            std::vector<std::string> m_posted;
        };
        std::vector<Expected> expected;
        for (const std::unique_ptr<ConcurrentColumn>& column : m_columns)
        {
            // Runs before any pool exists. The results are copied because each later ConvertAll
            // overwrites the column's own arrays.
            column->ConvertAll();
            expected.push_back(Expected{column->m_target, column->m_slots, column->m_listener.m_posted});
        }

        // The converters are reused in each round, so state left behind by an earlier run would
        // show as well as interference between threads.
        for (int round = 0; round < 3; ++round)
        {
            SCOPED_TRACE(round);
            ThreadPool pool(static_cast<std::uint32_t>(m_columns.size()));
            std::vector<std::unique_ptr<ConcurrentColumnTask>> tasks;
            pool.Start();
            for (const std::unique_ptr<ConcurrentColumn>& column : m_columns)
            {
                tasks.push_back(std::make_unique<ConcurrentColumnTask>(*column));
                // The pool gets a raw pointer. Growth of the vector moves the unique_ptrs, not the
                // tasks, so pointers already posted stay valid.
                pool.PostTask(tasks.back().get());
            }
            // The last Stop works off the queue and joins the threads.
            pool.Stop();
            for (std::size_t i = 0; i < m_columns.size(); ++i)
            {
                SCOPED_TRACE(i);
                EXPECT_EQ(nullptr, tasks[i]->m_error);
                EXPECT_EQ(expected[i].m_target, m_columns[i]->m_target);
                EXPECT_EQ(expected[i].m_slots, m_columns[i]->m_slots);
                EXPECT_EQ(expected[i].m_posted, m_columns[i]->m_listener.m_posted);
                EXPECT_EQ(CONCURRENT_ROWS + 1, m_columns[i]->m_listener.m_row);
            }
        }
    }

    // A column whose conversion throws on a pool thread: the task keeps the exception, the
    // other columns finish, and the caller rethrows it with the failing row's number kept.
    TEST_F(BulkConversionConcurrentTest, AThrowingColumnHandsItsExceptionBack)
    {
        AddColumn(TDW_SQL_VARCHAR, ENC_UTF8, TDW_C_WCHAR, ENC_UTF16_LE, 16, {ConcurrentText("fine", 1)});
        auto failing = std::make_unique<ConcurrentColumn>();
        failing->m_converter = std::make_unique<SqlToCBulkConverter<ThrowingBulkFunctor, 0>>();
        failing->m_element = 4;
        // One value serves all rows, so the third call of the functor is row 3, inside the first
        // block.
        failing->m_values = {ConcurrentText("v", 1)};
        m_columns.push_back(std::move(failing));

        ThreadPool pool(2);
        pool.Start();
        ConcurrentColumnTask good(*m_columns[0]);
        ConcurrentColumnTask bad(*m_columns[1]);
        pool.PostTask(&good);
        pool.PostTask(&bad);
        pool.Stop();
        EXPECT_EQ(nullptr, good.m_error);
        EXPECT_EQ(CONCURRENT_ROWS + 1, m_columns[0]->m_listener.m_row);
        ASSERT_NE(nullptr, bad.m_error);
        EXPECT_THROW(std::rethrow_exception(bad.m_error), std::runtime_error);
        // Two rows were completed from row 1 on, so the number stands at 3, the row that threw.
        EXPECT_EQ(3u, m_columns[1]->m_listener.m_row);
        EXPECT_EQ(1, m_columns[1]->m_slots[0]);
        // The functor threw before setting a length, so the slot holds the element length 4,
        // whereas row 1 has the functor's own 1.
        EXPECT_EQ(4, m_columns[1]->m_slots[2]);
    }
}
