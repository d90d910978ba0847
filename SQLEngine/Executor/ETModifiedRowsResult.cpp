/*
 * Checks the target table after the holder base has taken it; the base order keeps it alive until
 * DSIResults is destroyed.
 */
#include "SQLEngine/Executor/ETModifiedRowsResult.h"

#include "SQLEngine/DSIExt/DSIExtResultSet.h"
#include "Support/Assertions.h"

namespace Kelvo::SQLEngine
{
    ETModifiedRowsResult::ETModifiedRowsResult(Support::SharedPtr<DSIExtResultSet> in_table) :
        TableHolder{std::move(in_table)}
    {
        KELVO_ASSERT_MSG(!m_table.IsNull(), "!m_table.IsNull()");
    }

    ETModifiedRowsResult::~ETModifiedRowsResult() = default;
}
