#include "SQLEngine/Executor/ETree/Relational/JoinAlgorithms/RowHasher.h"

#include <cstring>

#include "DSI/DSIBinaryHasher.h"
#include "DSI/DSIHasherFactory.h"
#include "DSI/IColumn.h"
#include "SQLEngine/Common/SEInvalidArgumentException.h"
#include "SQLEngine/Common/SESqlEngineException.h"
#include "SQLEngine/Executor/ETree/Relational/JoinAlgorithms/HashRowView.h"
#include "Support/Assertions.h"

namespace Kelvo::SQLEngine
{
    RowHasher::RowHasher(std::uint32_t in_modulus, std::uint8_t in_shift, std::mt19937* in_random, bool in_recompute) :
        m_random(in_random),
        m_mask(in_modulus - 1),
        m_shift(in_shift),
        m_recompute(in_recompute),
        m_numBits(1)
    {
        KELVO_ASSERT_MSG((0 != in_modulus) && !(in_modulus & (in_modulus - 1)), "!(in_modulus & (in_modulus - 1))");
        KELVO_ASSERT(m_random);
        if (m_mask > 1)
        {
            std::uint8_t bits = 0;
            for (std::uint32_t mask = m_mask; 0 != mask; mask >>= 1)
            {
                ++bits;
            }
            m_numBits = bits;
        }
    }

    RowHasher::~RowHasher() = default;

    void RowHasher::InitHasher(HashRowView& in_view)
    {
        const std::vector<std::uint16_t>& hashColumns = in_view.GetHashColumns();
        KELVO_ASSERT_MSG(!hashColumns.empty(), "!hashColumns.empty()");
        m_hashBuffer.assign(hashColumns.size(), 0);
        m_hashers.clear();
        for (std::uint16_t column : hashColumns)
        {
            const std::uint32_t seed = static_cast<std::uint32_t>((*m_random)());
            const DSI::IColumn* description = in_view.GetColumn(column);
            KELVO_ASSERT(description && description->GetMetadata());
            std::unique_ptr<DSI::IHasher> hasher =
                DSI::DSIHasherFactory::CreateHasher(*description->GetMetadata(), description->GetCollation().Get(), seed);
            if (!hasher)
            {
                // A type without a hasher (approximate numbers) cannot key a hash join.
                SETHROW_INVALID_ARG();
            }
            m_hashers.push_back(std::move(hasher));
        }
        if (hashColumns.size() >= 2)
        {
            std::unique_ptr<DSI::IHasher> combiner(new DSI::DSIBinaryHasher());
            combiner->SetSeed(0);
            m_hashers.push_back(std::move(combiner));
        }
    }

    std::uint32_t RowHasher::Hash(HashRowView& io_view, std::uint64_t* out_fullHash)
    {
        std::uint64_t fullHash = 0;
        if (m_recompute)
        {
            if (m_hashers.empty())
            {
                InitHasher(io_view);
            }
            const std::vector<std::uint16_t>& hashColumns = io_view.GetHashColumns();
            KELVO_ASSERT_MSG((1 == m_hashers.size()) || (hashColumns.size() == (m_hashers.size() - 1)),
                             "(1 == m_hashers.size()) || (hashColumns.size() == (m_hashers.size() - 1))");
            for (std::size_t i = 0; i < hashColumns.size(); ++i)
            {
                const CellSpan span = io_view.GetColumnSpan(hashColumns[i]);
                m_hashBuffer[i] = m_hashers[i]->Hash(span.first, span.second);
            }
            if (1 == hashColumns.size())
            {
                fullHash = m_hashBuffer[0];
            }
            else
            {
                fullHash = m_hashers.back()->Hash(m_hashBuffer.data(),
                                                  static_cast<std::uint32_t>(m_hashBuffer.size() * sizeof(std::uint64_t)));
            }
            io_view.SetInfoColumnValue(fullHash);
            io_view.SetHashFromRow(false);
        }
        else
        {
            fullHash = io_view.ReadInfoColumn();
        }
        if (nullptr != out_fullHash)
        {
            *out_fullHash = fullHash;
        }
        return BucketOf(fullHash);
    }
}
