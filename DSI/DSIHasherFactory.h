#pragma once

#include <cstdint>
#include <memory>

namespace Kelvo::Support
{
    class SqlTypeMetadata;
}

namespace Kelvo::DSI
{
    class ICollation;
    class IHasher;

    /// Chooses the hasher of a column from its SQL type, for the SQL engine's hash maps and
    /// hash joins.
    class DSIHasherFactory
    {
    public:
        /// Bytes of the stored hash value.
        static constexpr std::uint32_t LENGTH_OF_HASH_VALUE = 8;

        /// The seeded hasher for a column of the type, owned by the caller, or null for a
        /// type without one (approximate numerics, custom types, types outside the table).
        /// Character types take the hasher of in_collation for the metadata's encoding; with
        /// no collation, the binary collation's (the process default).
        static std::unique_ptr<IHasher> CreateHasher(
            const Support::SqlTypeMetadata& in_metadata,
            const ICollation* in_collation,
            std::uint32_t in_seed);
    };
}
