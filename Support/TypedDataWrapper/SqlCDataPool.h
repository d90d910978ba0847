#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "Support/PlatformAbstraction/Threading/CriticalSection.h"

namespace Kelvo::Support
{
    class SqlCData;
    class SqlCTypeMetadataFactory;

    /// Idle C holders of one connection, so that SQLGetData and bound columns do not make
    /// metadata and holders for every value. Shared by the connection's statements: the idle
    /// list is touched only under the pool's lock; re-typing or making a holder happens
    /// outside it.
    class SqlCDataPool
    {
    public:
        /// New holders use the factory (borrowed; the process-wide one or the connection's).
        explicit SqlCDataPool(SqlCTypeMetadataFactory* in_factory);

        /// Deletes the idle holders.
        ~SqlCDataPool();

        SqlCDataPool(const SqlCDataPool&) = delete;
        SqlCDataPool& operator=(const SqlCDataPool&) = delete;

        /// A holder set to the C type: the last idle one re-typed, or a new one.
        std::unique_ptr<SqlCData> Get(std::int16_t in_cType);

        /// Returns a holder to the pool (null is ignored). A failure to keep it is logged and
        /// the holder deleted; the call never throws.
        void Release(std::unique_ptr<SqlCData> in_holder) noexcept;

        /// The number of idle holders.
        std::size_t GetIdleCount() const;

    private:
        std::vector<std::unique_ptr<SqlCData>> m_pool;
        mutable CriticalSection m_criticalSection;
        SqlCTypeMetadataFactory* m_factory;
    };
}
