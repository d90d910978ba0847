#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sql.h>

#include "ConnectionTestSupport.h"
#include "DSI/BadColumnException.h"
#include "DSI/DSIColumnMetadata.h"
#include "DSI/DSIResultSetColumn.h"
#include "DSI/DSIResultSetColumns.h"
#include "MemoryDSILogger.h"
#include "Support/TypedDataWrapper/SqlTypeMetadata.h"
#include "Support/TypedDataWrapper/SqlTypeMetadataFactory.h"

using namespace Kelvo::DSI;
using namespace Kelvo::Support;
using KelvoTest::CaptureFailure;
using KelvoTest::Failure;

namespace
{
    /// A result-set column that tells when it is destroyed.
    class TrackedColumn : public DSIResultSetColumn
    {
    public:
        TrackedColumn(std::unique_ptr<SqlTypeMetadata> in_metadata, std::unique_ptr<DSIColumnMetadata> in_columnMetadata,
                      int* io_destroyed) :
            DSIResultSetColumn(std::move(in_metadata), std::move(in_columnMetadata)),
            m_destroyed(io_destroyed)
        {
        }

        ~TrackedColumn() override
        {
            ++*m_destroyed;
        }

    private:
        int* m_destroyed;
    };

    class DSIResultSetColumnsTest : public ::testing::Test
    {
    protected:
        /// A column named and labelled; a null label stays NULL.
        std::unique_ptr<IColumn> MakeColumn(const char16_t* in_label, const char16_t* in_name = u"c")
        {
            auto columnMetadata = std::make_unique<DSIColumnMetadata>();
            columnMetadata->m_label = kelvo_wstring(in_label);
            columnMetadata->m_name = kelvo_wstring(in_name);
            return std::make_unique<TrackedColumn>(m_factory.CreateNewSqlTypeMetadata(SQL_INTEGER),
                                                   std::move(columnMetadata), &m_destroyed);
        }

        static std::string Label(const IColumn* in_column)
        {
            return in_column->GetLabel().GetAsUTF8();
        }

        SqlTypeMetadataFactory m_factory{ENC_UTF8, ENC_UTF16_LE};
        int m_destroyed = 0;
    };

    TEST_F(DSIResultSetColumnsTest, LookupsByOrdinalAndByName)
    {
        DSIResultSetColumns columns;
        columns.AddColumn(MakeColumn(u"id"));
        columns.AddColumn(MakeColumn(u"Name"));
        columns.AddColumn(MakeColumn(u"name"));
        columns.AddColumn(MakeColumn(u"Name", u"second"));
        columns.AddColumn(MakeColumn(nullptr));
        ASSERT_EQ(5, columns.GetColumnCount());

        EXPECT_EQ("id", Label(columns.GetColumn(std::uint16_t(0))));
        EXPECT_EQ("name", Label(columns.GetColumn(std::uint16_t(2))));

        struct Case
        {
            const char16_t* m_name;
            std::uint16_t m_index;
        };
        // Exact, case-sensitive; the first of two equal names wins; NULL finds NULL.
        for (const Case& c : {Case{u"id", 0}, Case{u"Name", 1}, Case{u"name", 2}, Case{nullptr, 4}})
        {
            EXPECT_EQ(c.m_index, columns.GetColumnIndex(kelvo_wstring(c.m_name)));
            EXPECT_EQ(columns.GetColumn(c.m_index), columns.GetColumn(kelvo_wstring(c.m_name)));
        }
        EXPECT_EQ(1, columns.GetColumnIndex(kelvo_string("Name")));
        EXPECT_EQ("c", columns.GetColumn(kelvo_string("Name"))->GetName().GetAsUTF8());

        for (const char16_t* name : {u"NAME", u"", u"id "})
        {
            const Failure failure = CaptureFailure([&] { columns.GetColumnIndex(kelvo_wstring(name)); });
            EXPECT_EQ("InvalidColumnName", failure.m_keyOrText);
            EXPECT_EQ(std::vector<std::string>{kelvo_wstring(name).GetAsUTF8()}, failure.m_parameters);
            EXPECT_EQ("InvalidColumnName", CaptureFailure([&] { columns.GetColumn(kelvo_wstring(name)); }).m_keyOrText);
        }
        EXPECT_THROW(columns.GetColumn(std::uint16_t(5)), BadColumnException);
    }

    TEST_F(DSIResultSetColumnsTest, BadOrdinals)
    {
        DSIResultSetColumns empty;
        const Failure failure = CaptureFailure([&] { empty.GetColumn(std::uint16_t(0)); });
        EXPECT_EQ(DIAG_GENERAL_ERROR, failure.m_state);
        EXPECT_EQ("InvalidColumnNum", failure.m_keyOrText);
        EXPECT_EQ(std::vector<std::string>{"0"}, failure.m_parameters);
        EXPECT_EQ(std::vector<std::string>{"65535"},
                  CaptureFailure([&] { empty.GetColumn(std::uint16_t(65535)); }).m_parameters);
    }

    TEST_F(DSIResultSetColumnsTest, AColumnBeyondTheCountsRangeIsRefused)
    {
        // Non-owning, so one column can stand in every position.
        const std::unique_ptr<IColumn> column = MakeColumn(u"c");
        DSIResultSetColumns borrowed(false);
        for (std::size_t i = 0; i < 65535; ++i)
        {
            borrowed.AddColumn(column.get());
        }
        EXPECT_EQ(65535, borrowed.GetColumnCount());
        const Failure failure = CaptureFailure([&] { borrowed.AddColumn(column.get()); });
        EXPECT_EQ("InvalidColumnNum", failure.m_keyOrText);
        EXPECT_EQ(std::vector<std::string>{"65535"}, failure.m_parameters);
        EXPECT_EQ(65535, borrowed.GetColumnCount());

        // An owning list deletes what it refuses, whichever way the column came.
        DSIResultSetColumns owning;
        for (std::size_t i = 0; i < 65535; ++i)
        {
            owning.AddColumn(MakeColumn(u"c"));
        }
        m_destroyed = 0;
        EXPECT_EQ("InvalidColumnNum", CaptureFailure([&] { owning.AddColumn(MakeColumn(u"x")); }).m_keyOrText);
        EXPECT_EQ("InvalidColumnNum", CaptureFailure([&] { owning.AddColumn(MakeColumn(u"y").release()); }).m_keyOrText);
        EXPECT_EQ("InvalidColumnNum", CaptureFailure([&] { owning.InsertColumn(MakeColumn(u"z"), 0); }).m_keyOrText);
        EXPECT_EQ(3, m_destroyed);
        EXPECT_EQ(65535, owning.GetColumnCount());
        EXPECT_EQ("c", Label(owning.GetColumn(0)));
    }

    TEST_F(DSIResultSetColumnsTest, InsertAndRemoveKeepTheOrder)
    {
        DSIResultSetColumns columns;
        columns.AddColumn(MakeColumn(u"a"));
        columns.AddColumn(MakeColumn(u"c"));
        columns.InsertColumn(MakeColumn(u"b"), 1);
        columns.InsertColumn(MakeColumn(u"z"), 100);
        columns.InsertColumn(MakeColumn(u"first"), 0);
        std::vector<std::string> labels;
        for (std::uint16_t index = 0; index < columns.GetColumnCount(); ++index)
        {
            labels.push_back(Label(columns.GetColumn(index)));
        }
        EXPECT_EQ((std::vector<std::string>{"first", "a", "b", "c", "z"}), labels);

        std::unique_ptr<IColumn> removed = columns.RemoveColumn(2);
        EXPECT_EQ("b", Label(removed.get()));
        EXPECT_EQ(4, columns.GetColumnCount());
        EXPECT_EQ("a", Label(columns.GetColumn(std::uint16_t(1))));
        EXPECT_EQ("c", Label(columns.GetColumn(std::uint16_t(2))));
        removed.reset();
        EXPECT_EQ(1, m_destroyed);

        EXPECT_EQ("InvalidColumnNum", CaptureFailure([&] { columns.RemoveColumn(4); }).m_keyOrText);
        EXPECT_EQ(4, columns.GetColumnCount());

        columns.Clear();
        EXPECT_EQ(0, columns.GetColumnCount());
        EXPECT_EQ(5, m_destroyed);
    }

    TEST_F(DSIResultSetColumnsTest, OwnershipFollowsTheListKind)
    {
        std::unique_ptr<IColumn> kept = MakeColumn(u"kept");
        {
            DSIResultSetColumns borrowed(false);
            borrowed.AddColumn(kept.get());
            EXPECT_EQ(kept.get(), borrowed.GetColumn(std::uint16_t(0)));
            // A list that does not own its columns cannot take one over or hand one out.
            EXPECT_THROW(borrowed.AddColumn(MakeColumn(u"refused")), std::runtime_error);
            EXPECT_THROW(borrowed.InsertColumn(MakeColumn(u"refused"), 0), std::runtime_error);
            EXPECT_THROW(borrowed.RemoveColumn(0), std::runtime_error);
            EXPECT_EQ(1, borrowed.GetColumnCount());
            EXPECT_EQ(2, m_destroyed) << "refused columns are deleted";
        }
        EXPECT_EQ(2, m_destroyed) << "the borrowed column outlives the list";
        EXPECT_EQ("kept", Label(kept.get()));

        {
            DSIResultSetColumns owning(true);
            owning.AddColumn(MakeColumn(u"x"));
            owning.AddColumn(MakeColumn(u"y").release());
        }
        EXPECT_EQ(4, m_destroyed);
        EXPECT_THROW(DSIResultSetColumns().AddColumn(static_cast<IColumn*>(nullptr)), std::runtime_error);
    }

    TEST_F(DSIResultSetColumnsTest, LogColumnsLogsEveryColumnInOrder)
    {
        DSIResultSetColumns columns;
        columns.AddColumn(MakeColumn(u"l1", u"first"));
        columns.AddColumn(MakeColumn(u"l2", u"second"));
        KelvoTest::MemoryDSILogger logger(LOG_TRACE, "");
        columns.LogColumns(&logger);

        std::vector<std::string> names;
        bool entrance = false;
        for (const auto& line : logger.Lines())
        {
            entrance = entrance || ("DSIResultSetColumns" == line.m_className);
            if (0 == line.m_message.rfind("\tName: ", 0))
            {
                names.push_back(line.m_message.substr(7));
            }
        }
        EXPECT_TRUE(entrance);
        EXPECT_EQ((std::vector<std::string>{"first", "second"}), names);
        EXPECT_THROW(columns.LogColumns(nullptr), std::runtime_error);
    }
}
