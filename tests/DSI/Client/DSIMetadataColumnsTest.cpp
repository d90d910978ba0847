/*
 * Checks that DSIMetadataColumns presents two lists of columns as one, numbered from 0, with the
 * output columns first and the custom ones after them. It is given pointers to the lists, and the
 * lists hold plain pointers, so each test keeps the columns alive itself. Entries added to a list
 * later are still seen, which the second test relies on.
 */
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sql.h>

#include "../ConnectionTestSupport.h"
#include "../MemoryDSILogger.h"
#include "DSI/Client/DSIMetadataColumns.h"
#include "DSI/DSIColumnMetadata.h"
#include "DSI/DSIResultSetColumn.h"
#include "Support/TypedDataWrapper/SqlTypeMetadata.h"
#include "Support/TypedDataWrapper/SqlTypeMetadataFactory.h"

using namespace Kelvo::DSI;
using namespace Kelvo::Support;
using KelvoTest::CaptureFailure;
using KelvoTest::Failure;

namespace
{
    class DSIMetadataColumnsTest : public ::testing::Test
    {
    protected:
        std::unique_ptr<IColumn> MakeColumn(const char16_t* in_label, const char16_t* in_name)
        {
            auto columnMetadata = std::make_unique<DSIColumnMetadata>();
            columnMetadata->m_label = kelvo_wstring(in_label);
            columnMetadata->m_name = kelvo_wstring(in_name);
            return std::make_unique<DSIResultSetColumn>(m_factory.CreateNewSqlTypeMetadata(SQL_VARCHAR),
                                                        std::move(columnMetadata));
        }

        static std::string Label(const IColumn* in_column)
        {
            return in_column->GetLabel().GetAsUTF8();
        }

        SqlTypeMetadataFactory m_factory{ENC_UTF8, ENC_UTF16_LE};
    };

    TEST_F(DSIMetadataColumnsTest, ColumnsNumberThroughBothLists)
    {
        // Owns the columns that the two lists only point to; declared first, so it is destroyed
        // last. When this vector grows, the unique_ptrs move but the columns stay where they are,
        // so the plain pointers remain valid.
        std::vector<std::unique_ptr<IColumn>> owned;
        std::vector<IColumn*> outputs;
        std::vector<IColumn*> customs;
        for (const char16_t* label : {u"TABLE_CAT", u"TABLE_NAME"})
        {
            owned.push_back(MakeColumn(label, label));
            outputs.push_back(owned.back().get());
        }
        owned.push_back(MakeColumn(u"EXTRA", u"EXTRA"));
        customs.push_back(owned.back().get());

        DSIMetadataColumns columns(&outputs, &customs);
        EXPECT_EQ(3, columns.GetColumnCount());
        EXPECT_EQ("TABLE_NAME", Label(columns.GetColumn(1)));
        EXPECT_EQ("EXTRA", Label(columns.GetColumn(2)));
        // Valid numbers are 0 to 2, so 3 is the first one past the end, and the error reports it
        // as its parameter.
        const Failure failure = CaptureFailure([&] { columns.GetColumn(3); });
        EXPECT_EQ("InvalidColumnNum", failure.m_keyOrText);
        EXPECT_EQ(std::vector<std::string>{"3"}, failure.m_parameters);

        KelvoTest::MemoryDSILogger logger(LOG_TRACE, "");
        columns.LogColumns(&logger);
        std::vector<std::string> names;
        for (const auto& line : logger.Lines())
        {
            // rfind with position 0 tests for a prefix. The prefix is 7 characters long, tab
            // included, so substr(7) leaves the name.
            if (0 == line.m_message.rfind("\tName: ", 0))
            {
                names.push_back(line.m_message.substr(7));
            }
        }
        EXPECT_EQ((std::vector<std::string>{"TABLE_CAT", "TABLE_NAME", "EXTRA"}), names);
    }

    TEST_F(DSIMetadataColumnsTest, ACountBeyondSixteenBitsIsRefusedNotWrapped)
    {
        const std::unique_ptr<IColumn> column = MakeColumn(u"C", u"C");
        // One column repeated 65535 times, since only the count matters; that is the largest
        // 16-bit unsigned value.
        std::vector<IColumn*> outputs(65535, column.get());
        std::vector<IColumn*> customs;
        DSIMetadataColumns columns(&outputs, &customs);
        EXPECT_EQ(65535, columns.GetColumnCount());

        // The total becomes 65536, which would wrap to 0 in 16 bits.
        customs.push_back(column.get());
        const Failure failure = CaptureFailure([&] { columns.GetColumnCount(); });
        EXPECT_EQ("InvalidColumnNum", failure.m_keyOrText);
        EXPECT_EQ(std::vector<std::string>{"65535"}, failure.m_parameters);
    }
}
