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
    /// from it at its own shift. An integer key (BIT and the integer types) is hashed by a
    /// seeded 64-bit mix of its value instead: every bit of the result depends on every bit
    /// of the value, at a fraction of the generic byte hash's cost. Only the join's own
    /// hashes come from here, so the build side, the probe side and every spilled partition
    /// hash alike.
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

        /// Leaves the view as Hash leaves a row whose full hash it computed (the hash held
        /// by the view, not read from the row) and answers its bucket: for a caller that
        /// computed the row's hash before.
        std::uint32_t TakeHash(HashRowView& io_view, std::uint64_t in_fullHash) const;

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

        /// The hash of an integer cell of in_length bytes (1, 2, 4 or 8; NULL: no cell) as a
        /// key column of that seed hashes it.
        static std::uint64_t HashInteger(const void* in_cell, std::uint32_t in_length, std::uint32_t in_seed);

        /// New seeds are drawn at the next hash.
        void ResetHashers()
        {
            m_hashers.clear();
        }

    private:
        std::vector<std::uint64_t> m_hashBuffer;
        std::vector<std::unique_ptr<DSI::IHasher>> m_hashers;
        /// Per key column: the integer's width in bytes where the mix hashes it, else 0; and
        /// the mix's key, drawn from the column's seed.
        std::vector<std::uint8_t> m_integerWidths;
        std::vector<std::uint64_t> m_integerKeys;
        std::mt19937* m_random;
        std::uint32_t m_mask;
        std::uint8_t m_shift;
        bool m_recompute;
        std::uint8_t m_numBits;
    };
}
