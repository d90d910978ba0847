#pragma once

#include <cstdint>
#include <memory>
#include <random>
#include <vector>

#include "DSI/IHasher.h"

namespace Kelvo::SQLEngine
{
    class HashRowView;

    /// Hashes the key columns of rows into [0, modulus): one seeded hasher per key column
    /// (chosen from the column's type and collation, so that values that compare equal hash
    /// alike), their 64-bit hashes combined by a binary hash of seed 0 when there are several
    /// keys. The full hash is stored with the row, and every level of a join takes its bits
    /// from it at its own shift.
    class RowHasher
    {
    public:
        /// The modulus must be a power of two (assertion otherwise). With in_recompute the
        /// hash is computed from the keys, else read from the row.
        RowHasher(std::uint32_t in_modulus, std::uint8_t in_shift, std::mt19937* in_random, bool in_recompute);

        ~RowHasher();

        /// The row's bucket: (full hash >> shift) & (modulus - 1); the full hash goes to
        /// out_fullHash when given.
        std::uint32_t Hash(HashRowView& io_view, std::uint64_t* out_fullHash = nullptr);

        /// The bucket of a full hash, as Hash answers it.
        std::uint32_t BucketOf(std::uint64_t in_fullHash) const
        {
            return static_cast<std::uint32_t>((m_shift >= 64) ? 0 : ((in_fullHash >> m_shift) & m_mask));
        }

        /// Whether the hash is computed from the keys rather than read from the row.
        bool IsRecomputing() const
        {
            return m_recompute;
        }

        /// Draws the seeds and makes the hashers for the view's key columns. A key type
        /// without a hasher raises SEInvalidArgumentException.
        void InitHasher(HashRowView& in_view);

        /// Bits of the mask (at least 1).
        std::uint8_t GetNumBits() const
        {
            return m_numBits;
        }

        std::uint8_t GetShift() const
        {
            return m_shift;
        }

        void SetShift(std::uint8_t in_shift)
        {
            m_shift = in_shift;
        }

        void SetRecompute(bool in_recompute)
        {
            m_recompute = in_recompute;
        }

        /// New seeds are drawn at the next hash.
        void ResetHashers()
        {
            m_hashers.clear();
        }

    private:
        std::vector<std::uint64_t> m_hashBuffer;
        std::vector<std::unique_ptr<DSI::IHasher>> m_hashers;
        std::mt19937* m_random;
        std::uint32_t m_mask;
        std::uint8_t m_shift;
        bool m_recompute;
        std::uint8_t m_numBits;
    };
}
