#include "Support/Step/StepUtilities.h"

#include "Support/SharedLibrary.h"

#include <gtest/gtest.h>

using namespace Kelvo::Support;

// This program does not export the step-key function: steps stay disabled.
TEST(StepUtilitiesNoHostTest, WithoutTheExportStepsStayDisabled)
{
    ASSERT_EQ(nullptr, SharedLibrary::GetProcessSymbol("Kelvo_GetStepKey", false, nullptr));
    EXPECT_FALSE(StepUtilities::IsEnabled());
    StepUtilities::GetStepKey();
    EXPECT_FALSE(StepUtilities::IsEnabled());
    // Neither the socket layer nor any thread-specific slot is touched: the socket layer
    // is not even started here, and using it would end the process.
    StepUtilities::SetStepName("GetConnectionLock_SQLExecute");
}
