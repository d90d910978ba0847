#include "SQLEngine/Executor/TemporaryTable/ETCellComparator.h"

#include <algorithm>

#include "DSI/ICollator.h"
#include "SQLEngine/Common/SEInvalidArgumentException.h"
#include "SQLEngine/Common/SESqlEngineException.h"

namespace Kelvo::SQLEngine
{
    ETCellComparator::~ETCellComparator() = default;

    std::int32_t ETBinaryCellComparator::Compare(
        const void* in_left,
        std::uint32_t in_leftLength,
        const void* in_right,
        std::uint32_t in_rightLength)
    {
        KELVO_ASSERT(in_left);
        KELVO_ASSERT(in_right);
        const std::uint32_t common = std::min(in_leftLength, in_rightLength);
        if (common > 0)
        {
            // memcmp compares as unsigned char.
            const int result = std::memcmp(in_left, in_right, common);
            if (0 != result)
            {
                return (result < 0) ? -1 : 1;
            }
        }
        if (in_leftLength == in_rightLength)
        {
            return 0;
        }
        return (in_leftLength < in_rightLength) ? -1 : 1;
    }

    ETCharCellComparator::ETCharCellComparator(std::unique_ptr<DSI::ICollator> in_collator) :
        m_collator(std::move(in_collator))
    {
        if (nullptr == m_collator)
        {
            SETHROW_INVALID_ARG();
        }
    }

    ETCharCellComparator::~ETCharCellComparator() = default;

    std::int32_t ETCharCellComparator::Compare(
        const void* in_left,
        std::uint32_t in_leftLength,
        const void* in_right,
        std::uint32_t in_rightLength)
    {
        KELVO_ASSERT(in_left);
        KELVO_ASSERT(in_right);
        KELVO_ASSERT(nullptr != m_collator);
        return m_collator->Compare(in_left, in_leftLength, in_right, in_rightLength);
    }

    bool ETCharCellComparator::OrdersByFirstDifference() const
    {
        return m_collator->OrdersByFirstDifference();
    }

    ETTrimCharCellComparator::ETTrimCharCellComparator(std::unique_ptr<DSI::ICollator> in_collator, std::int32_t /*in_encoding*/) :
        ETCharCellComparator(std::move(in_collator))
    {
    }
}
