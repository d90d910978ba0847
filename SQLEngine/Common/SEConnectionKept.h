#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "DSI/IConnection.h"

namespace Kelvo::SQLEngine
{
    /// What a thread read from its last few connections, each under the property generation
    /// it was read with (DSI::IConnection::GetPropertyGeneration): a value found here is what
    /// reading the connection again would give. Every statement parses and builds with objects
    /// of its own; a thread mostly serves one or a few connections.
    ///
    /// Meant as a thread_local: not for sharing between threads. in_variant tells apart values
    /// read differently from the same connection.
    template <typename Value, std::size_t KEPT = 4>
    class SEConnectionKept
    {
    public:
        /// The connection's generation now, 0 when it does not count (nothing is kept then).
        /// Taken before the values are read: a change while they are read leaves a number that
        /// no longer matches, so the next reader reads again.
        static std::uint64_t GenerationOf(const DSI::IConnection* in_connection)
        {
            return (nullptr == in_connection) ? 0 : in_connection->GetPropertyGeneration();
        }

        /// The value kept for the connection under the generation, or null.
        std::shared_ptr<const Value> Find(const DSI::IConnection* in_connection, std::uint64_t in_generation, int in_variant) const
        {
            if (0 != in_generation)
            {
                for (const Entry& entry : m_entries)
                {
                    if ((entry.m_connection == in_connection) && (entry.m_generation == in_generation) &&
                        (entry.m_variant == in_variant))
                    {
                        return entry.m_value;
                    }
                }
            }
            return nullptr;
        }

        /// Keeps the value in place of the oldest one (not at all under generation 0).
        void Keep(const DSI::IConnection* in_connection, std::uint64_t in_generation, int in_variant, std::shared_ptr<const Value> in_value)
        {
            if (0 == in_generation)
            {
                return;
            }
            m_entries[m_next] = Entry{in_connection, in_generation, in_variant, std::move(in_value)};
            m_next = (m_next + 1) % KEPT;
        }

    private:
        struct Entry
        {
            const DSI::IConnection* m_connection = nullptr;
            std::uint64_t m_generation = 0;
            int m_variant = 0;
            std::shared_ptr<const Value> m_value;
        };

        std::array<Entry, KEPT> m_entries;
        std::size_t m_next = 0;
    };
}
