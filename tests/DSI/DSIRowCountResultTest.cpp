#include <cstdint>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "DSI/DSIException.h"
#include "DSI/DSIRowCountResult.h"
#include "DSI/DynamicFunction.h"
#include "Support/DiagState.h"

using namespace Kelvo::DSI;
using namespace Kelvo::Support;

namespace
{
    // The DSIException the call raises: its state, component and key.
    std::string Refusal(const std::function<void()>& in_call)
    {
        try
        {
            in_call();
        }
        catch (const DSIException& e)
        {
            EXPECT_EQ(DIAG_GENERAL_ERROR, e.GetDiagState());
            EXPECT_EQ(DSI_ERROR, e.GetComponentId());
            EXPECT_FALSE(e.HasMessageParams());
            return e.GetLocalizableDiagnostic().GetMessageKey().GetAsUTF8();
        }
        return "no DSIException";
    }

    TEST(DSIRowCountResultTest, KnownAndUnknownCounts)
    {
        DSIRowCountResult unknown(-1);
        std::uint64_t count = 99;
        EXPECT_EQ(ROW_COUNT, unknown.GetResultType());
        EXPECT_FALSE(unknown.HasRowCount());
        EXPECT_FALSE(unknown.GetRowCount(count));
        EXPECT_EQ(99u, count);

        DSIRowCountResult zero(0);
        EXPECT_TRUE(zero.HasRowCount());
        EXPECT_TRUE(zero.GetRowCount(count));
        EXPECT_EQ(0u, count);

        zero.SetRowCount(std::uint64_t(0x1234567890ULL), true);
        EXPECT_TRUE(zero.GetRowCount(count));
        EXPECT_EQ(0x1234567890ULL, count);
        zero.SetRowCount(std::int64_t(-1));
        EXPECT_FALSE(zero.HasRowCount());
        zero.SetRowCount(std::int64_t(5000000000LL));
        EXPECT_TRUE(zero.GetRowCount(count));
        EXPECT_EQ(5000000000ULL, count);

        EXPECT_EQ(nullptr, zero.GetSelectColumns());
        EXPECT_EQ(0, zero.GetDynamicFunction().m_code);
        EXPECT_TRUE(zero.GetDynamicFunction().m_text.IsNull());
    }

    TEST(DSIRowCountResultTest, CursorAndDataOperationsAreRefused)
    {
        DSIRowCountResult result(3);
        const std::string cursorKey = "CannotPerformCursorOrDataRetrievalOperationOnRowCountResult";
        EXPECT_EQ(cursorKey, Refusal([&] { result.Move(2, 0); }));
        EXPECT_EQ(cursorKey, Refusal([&] { result.CloseCursor(); }));
        EXPECT_EQ(cursorKey, Refusal([&] { result.SetDataNeeded(0, true); }));
        EXPECT_EQ(cursorKey, Refusal([&] { result.GetDataNeeded(0); }));
        EXPECT_EQ(cursorKey, Refusal([&] { result.RetrieveData(0, nullptr, std::int32_t(0), -1); }));
        EXPECT_EQ(cursorKey, Refusal([&] { result.RetrieveData(0, nullptr, std::uint64_t(0), -1); }));
        EXPECT_EQ(cursorKey, Refusal([&] { result.SetCursorType(0); }));
        EXPECT_EQ(cursorKey, Refusal([&] { result.SetFetchRowsetSize(10); }));
        EXPECT_EQ("CellmarkingNotSupported", Refusal([&] { result.MarkCell(nullptr); }));
        // The request is never looked at.
        alignas(16) unsigned char request[64] = {};
        EXPECT_EQ("FuncNotSupported",
                  Refusal([&] { result.BulkFetch(*reinterpret_cast<const BulkFetchRequest*>(request)); }));
        EXPECT_FALSE(result.IsBulkFetchSupported(*reinterpret_cast<const BulkFetchRequest*>(request)));
        // The native count is not offered by a result.
        EXPECT_THROW(result.GetRowCount(), ErrorException);
    }
}
