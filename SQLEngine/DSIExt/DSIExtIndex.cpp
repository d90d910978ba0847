#include "SQLEngine/DSIExt/DSIExtIndex.h"

#include "SQLEngine/DSIExt/SEInvalidOperationException.h"

namespace Kelvo::SQLEngine
{
    DSIExtIndex::~DSIExtIndex() = default;

    const void* DSIExtIndex::GetTableBookmark() const
    {
        if (nullptr == m_tableBookmark)
        {
            SETHROW_INVALID_OPR("GetTableBookmark");
        }
        return m_tableBookmark;
    }
}
