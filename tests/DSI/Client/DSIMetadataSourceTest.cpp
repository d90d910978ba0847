/*
 * Drives a DSITableTypeOnlyMetadataSource as a reader of a catalog result would: Move steps
 * forward, GetMetadata fills a holder from the current row, and CloseCursor starts the walk over.
 * Column 3 carries the value, which is one of three table types in a fixed order. Refusal turns a
 * raised DSIException into one comparable string, so the error tests can check key and parameters
 * together.
 */
#include <cstdint>
#include <functional>
#include <string>

#include <gtest/gtest.h>
#include <sqlext.h>

#include "CatalogTestSupport.h"
#include "DSI/BadColumnException.h"
#include "DSI/Client/DSIOutputMetadataColumn.h"
#include "DSI/Client/DSITableTypeOnlyMetadataSource.h"
#include "DSI/DSIColumnMetadata.h"
#include "DSI/DSIDirection.h"
#include "DSI/DSIException.h"
#include "Support/TypedDataWrapper/SqlTypeMetadata.h"

using namespace Kelvo::DSI;
using namespace Kelvo::Support;
using KelvoTest::Holder;

namespace
{
    // The key and parameters of the DSIException the call raises.
    std::string Refusal(const std::function<void()>& in_call)
    {
        try
        {
            in_call();
        }
        catch (const DSIException& e)
        {
            // The state is checked here, so a caller compares only the text. The key comes first
            // and each parameter follows a blank: direction 1 gives
            // "ResultSetTraverseDirNotSupported 1", and no parameters give the bare key.
            EXPECT_EQ(DIAG_GENERAL_ERROR, e.GetDiagState());
            std::string text = e.GetLocalizableDiagnostic().GetMessageKey().GetAsUTF8();
            for (const kelvo_wstring& parameter : e.GetMessageParameters())
            {
                text += " " + parameter.GetAsUTF8();
            }
            return text;
        }
        return "no DSIException";
    }

    TEST(DSITableTypeOnlyMetadataSourceTest, ThreeTypesInOrderAgainAfterCloseCursor)
    {
        // The VIEW restriction on column 3 filters nothing here: all three types are still
        // expected below.
        DSITableTypeOnlyMetadataSource source(DSIMetadataRestrictions{{3, kelvo_wstring(u"VIEW")}}, nullptr);
        Holder holder(SQL_WVARCHAR);

        // Before the first Move no row is current.
        EXPECT_FALSE(source.GetMetadata(3, holder.m_data.get(), 0, -1));
        EXPECT_TRUE(holder.m_data->IsNull());

        for (int pass = 0; pass < 2; ++pass)
        {
            for (const char* expected : {"TABLE", "SYSTEM TABLE", "VIEW"})
            {
                ASSERT_TRUE(source.Move(DSI_DIR_NEXT, 0)) << expected;
                // A read without a current row has left the holder null, so the flag is cleared
                // before the text is compared.
                holder.m_data->SetNull(false);
                EXPECT_FALSE(source.GetMetadata(3, holder.m_data.get(), 0, -1));
                EXPECT_EQ(expected, holder.Text());
            }
            EXPECT_FALSE(source.Move(DSI_DIR_NEXT, 0));
            // Moving past the end again stays false, and a read there nulls the holder.
            EXPECT_FALSE(source.Move(DSI_DIR_NEXT, 5));
            source.GetMetadata(3, holder.m_data.get(), 0, -1);
            EXPECT_TRUE(holder.m_data->IsNull());
            source.CloseCursor();
        }
        EXPECT_EQ(-1, source.GetRowCount());
    }

    TEST(DSITableTypeOnlyMetadataSourceTest, PiecesOfAValue)
    {
        DSITableTypeOnlyMetadataSource source(DSIMetadataRestrictions(), nullptr);
        Holder holder(SQL_WVARCHAR);
        // Two steps, so the second type is the current row.
        source.Move(DSI_DIR_NEXT, 0);
        source.Move(DSI_DIR_NEXT, 0);
        // "SYSTEM TABLE" in UTF-16: 24 bytes; 10 bytes at a time.
        EXPECT_TRUE(source.GetMetadata(3, holder.m_data.get(), 0, 10));
        EXPECT_EQ("SYSTE", holder.Text());
        EXPECT_TRUE(source.GetMetadata(3, holder.m_data.get(), 10, 10));
        EXPECT_EQ("M TAB", holder.Text());
        // The offset counts bytes, not characters. At 20 only 24 - 20 = 4 bytes remain, so false
        // reports that nothing is left after them.
        EXPECT_FALSE(source.GetMetadata(3, holder.m_data.get(), 20, 10));
        EXPECT_EQ("LE", holder.Text());
    }

    TEST(DSITableTypeOnlyMetadataSourceTest, Refusals)
    {
        DSITableTypeOnlyMetadataSource source(DSIMetadataRestrictions(), nullptr);
        Holder holder(SQL_WVARCHAR);
        source.Move(DSI_DIR_NEXT, 0);
        try
        {
            source.GetMetadata(2, holder.m_data.get(), 0, -1);
            FAIL() << "no exception";
        }
        catch (const BadColumnException& e)
        {
            EXPECT_EQ("InvalidColumnNum", e.GetLocalizableDiagnostic().GetMessageKey().GetAsUTF8());
            // The size must hold before element 0 is read, hence the ASSERT.
            ASSERT_EQ(1u, e.GetMessageParameters().size());
            EXPECT_EQ("2", e.GetMessageParameters()[0].GetAsUTF8());
        }
        EXPECT_EQ("ResultSetTraverseDirNotSupported 1", Refusal([&] { source.Move(1, 0); }));
        EXPECT_EQ("ResultSetTraverseDirNotSupported -3", Refusal([&] { source.Move(-3, 0); }));
        EXPECT_EQ("FuncNotSupported", Refusal([&] { source.GetCustomMetadata(0, holder.m_data.get(), 0, -1); }));
    }

    TEST(DSIMetadataSourceTest, BaseHooksDoNothing)
    {
        DSITableTypeOnlyMetadataSource source(DSIMetadataRestrictions(), nullptr);
        std::vector<std::unique_ptr<DSIOutputMetadataColumn>> columns;
        // The containers go in empty, so staying empty shows that nothing was added.
        source.GetCustomColumns(columns);
        EXPECT_TRUE(columns.empty());
        std::map<std::int32_t, std::unique_ptr<SqlTypeMetadata>> types;
        std::map<std::int32_t, std::unique_ptr<DSIColumnMetadata>> metadata;
        source.GetMetadataOverrides(types, metadata);
        EXPECT_TRUE(types.empty());
        EXPECT_TRUE(metadata.empty());
    }
}
