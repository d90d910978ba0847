/*
 * Turns the key columns of a row into one 64-bit hash and cuts a bucket number out of it. When
 * recomputing, the first Hash call draws a seed per key column through InitHasher, then each row's
 * cells are hashed one by one and, with several keys, combined into the full hash. When not
 * recomputing, the full hash is read back from the row and only the bucket is worked out. The
 * seeds come from a generator the caller owns, so it must outlive the hasher's last draw, and the
 * order of draws decides which hashers agree.
 */
#include "SQLEngine/Executor/ETree/Relational/JoinAlgorithms/RowHasher.h"

#include <cstring>

#include "DSI/DSIBinaryHasher.h"
#include "DSI/DSIHasherFactory.h"
#include "DSI/IColumn.h"
#include "SQLEngine/Common/SEInvalidArgumentException.h"
#include "SQLEngine/Common/SESqlEngineException.h"
#include "SQLEngine/Executor/ETree/Relational/JoinAlgorithms/HashRowView.h"
#include "Support/Assertions.h"
#include "Support/TypedDataWrapper/HashBytes.h"
#include "Support/TypedDataWrapper/SqlTypeMetadata.h"

namespace Kelvo::SQLEngine
{
    namespace
    {
        /// The width in bytes of a key type the integer mix hashes, else 0.
        std::uint8_t IntegerWidth(const Support::SqlTypeMetadata& in_metadata)
        {
            // Signed and unsigned types of one size share a width because the mix sees only the
            // cell's bytes. A type not listed gets 0, which sends its column to the hasher made by
            // the factory.
            switch (in_metadata.GetTDWType())
            {
                case Support::TDW_SQL_BIT:
                case Support::TDW_SQL_STINYINT:
                case Support::TDW_SQL_UTINYINT:
                    return 1;
                case Support::TDW_SQL_SSMALLINT:
                case Support::TDW_SQL_USMALLINT:
                    return 2;
                case Support::TDW_SQL_SINTEGER:
                case Support::TDW_SQL_UINTEGER:
                    return 4;
                case Support::TDW_SQL_SBIGINT:
                case Support::TDW_SQL_UBIGINT:
                    return 8;
                default:
                    return 0;
            }
        }

        /// The mix's key of a column's seed.
        std::uint64_t IntegerKey(std::uint32_t in_seed)
        {
            // The sum is taken in 64 bits, so seed 0 does not enter the mix as zero and the
            // largest 32-bit seed does not wrap.
            return Support::FinalMix(in_seed + 0x9e3779b97f4a7c15ULL);
        }

        /// The mixed hash of an integer cell of in_width bytes; NULL hashes as the key alone.
        std::uint64_t MixInteger(const void* in_cell, std::uint32_t in_length, std::uint8_t in_width, std::uint64_t in_key)
        {
            if (nullptr == in_cell)
            {
                // All NULL cells of a column hash alike, whatever their length says. An 8-byte
                // value equal to minus the key reaches this same hash, so equal hashes never prove
                // equal cells.
                return Support::FinalMix(in_key);
            }
            KELVO_ASSERT(in_length == in_width);
            // Each width read at its own fixed size: a copy of a variable length went
            // through a string move and a store the mix then had to wait for.
            std::uint64_t value = 0;
            // Narrow cells are zero-extended, not sign-extended: -1 in a 4-byte cell becomes
            // 4294967295, while -1 in an 8-byte cell keeps all 64 bits set. Keys that should meet
            // must therefore have the same width on both sides.
            switch (in_width)
            {
                case 8:
                    std::memcpy(&value, in_cell, 8);
                    break;
                case 4:
                {
                    std::uint32_t narrow = 0;
                    std::memcpy(&narrow, in_cell, 4);
                    value = narrow;
                    break;
                }
                case 2:
                {
                    std::uint16_t narrow = 0;
                    std::memcpy(&narrow, in_cell, 2);
                    value = narrow;
                    break;
                }
                default:
                    value = *static_cast<const std::uint8_t*>(in_cell);
                    break;
            }
            // Adding the key before the multiply makes a fresh seed reorder the values, not
            // only flip bits of their hashes.
            return Support::FinalMix((value + in_key) * 0x9e3779b97f4a7c15ULL + in_key);
        }
    }

    RowHasher::RowHasher(std::uint32_t in_modulus, std::uint8_t in_shift, std::mt19937* in_random, bool in_recompute) :
        m_random(in_random),
        m_mask(in_modulus - 1),
        m_shift(in_shift),
        m_recompute(in_recompute),
        m_numBits(1)
    {
        // The mask works as a modulus only for a power of two: 16 & 15 is 0 and passes, 12 & 11 is
        // 8 and fails. Zero is tested apart because 0 & (0 - 1) is 0 as well.
        KELVO_ASSERT_MSG((0 != in_modulus) && !(in_modulus & (in_modulus - 1)), "!(in_modulus & (in_modulus - 1))");
        KELVO_ASSERT(m_random);
        // Modulus 8 gives mask 7 and so 3 bits. Moduli 1 and 2 keep the 1 set by the initializer,
        // so modulus 1 reports one bit although its bucket is always 0.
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

    std::uint64_t RowHasher::HashInteger(const void* in_cell, std::uint32_t in_length, std::uint32_t in_seed)
    {
        // The mix reads the cell into one 64-bit word: no other width may reach it.
        KELVO_ASSERT((1 == in_length) || (2 == in_length) || (4 == in_length) || (8 == in_length));
        // The length doubles as the width, so a NULL cell must still come with its column's width
        // to pass the assertion above.
        return MixInteger(in_cell, in_length, static_cast<std::uint8_t>(in_length), IntegerKey(in_seed));
    }

    void RowHasher::InitHasher(HashRowView& in_view)
    {
        const std::vector<std::uint16_t>& hashColumns = in_view.GetHashColumns();
        KELVO_ASSERT_MSG(!hashColumns.empty(), "!hashColumns.empty()");
        m_hashBuffer.assign(hashColumns.size(), 0);
        m_hashers.clear();
        m_integerWidths.assign(hashColumns.size(), 0);
        m_integerKeys.assign(hashColumns.size(), 0);
        for (std::size_t i = 0; i < hashColumns.size(); ++i)
        {
            const std::uint16_t column = hashColumns[i];
            // A seed is drawn for integer columns too, so how far the generator advances depends
            // only on the number of key columns.
            const std::uint32_t seed = static_cast<std::uint32_t>((*m_random)());
            const DSI::IColumn* description = in_view.GetColumn(column);
            KELVO_ASSERT(description && description->GetMetadata());
            m_integerWidths[i] = IntegerWidth(*description->GetMetadata());
            m_integerKeys[i] = IntegerKey(seed);
            // Integer columns get a hasher here even though Hash mixes them itself: m_hashers
            // stays indexed by key column, and the size check in Hash counts on that.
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
            // The combiner goes last, after the column hashers, where Hash fetches it with back().
            // Three key columns thus leave four hashers.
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
            // Empty means the first row or a call to ResetHashers since the last one. Drawing
            // again changes the hash of every key, so hashes made before and after must not be
            // compared.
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
                m_hashBuffer[i] = (0 != m_integerWidths[i])
                                      ? MixInteger(span.first, span.second, m_integerWidths[i], m_integerKeys[i])
                                      : m_hashers[i]->Hash(span.first, span.second);
            }
            if (1 == hashColumns.size())
            {
                // A single key's hash is the full hash as it stands, which is what lets
                // HashInteger reproduce it from the column's seed.
                fullHash = m_hashBuffer[0];
            }
            else
            {
                // The column hashes are hashed as one run of bytes, 16 for two keys, so both sides
                // must list their key columns in the same order.
                fullHash = m_hashers.back()->Hash(m_hashBuffer.data(),
                                                  static_cast<std::uint32_t>(m_hashBuffer.size() * sizeof(std::uint64_t)));
            }
        }
        else
        {
            fullHash = io_view.ReadInfoColumn();
        }
        if (nullptr != out_fullHash)
        {
            *out_fullHash = fullHash;
        }
        // A computed hash is also left in the view, while one read from the row is there already.
        // With shift 4 and mask 15, full hash 0xABCD gives 0xABC & 15, bucket 12.
        return m_recompute ? TakeHash(io_view, fullHash) : BucketOf(fullHash);
    }

    std::uint32_t RowHasher::TakeHash(HashRowView& io_view, std::uint64_t in_fullHash) const
    {
        io_view.SetInfoColumnValue(in_fullHash);
        io_view.SetHashFromRow(false);
        return BucketOf(in_fullHash);
    }
}
