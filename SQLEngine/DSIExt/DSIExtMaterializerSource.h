#pragma once

#include <cstddef>
#include <memory>

namespace Kelvo::Support
{
    class ILogger;
}

namespace Kelvo::SQLEngine
{
    class ETKelvoMaterializer;

    /// What the executor context's users need from the query executor that made it: a fresh
    /// materializer of its statements (a subquery or a reused tree is materialised apart) and
    /// its logger. The query executor that drives a statement's whole road stands above the
    /// execution tree; the materializer and the results reach it only through this.
    class DSIExtMaterializerSource
    {
    public:
        /// A new materializer over the executor's context; the caller owns it.
        virtual std::unique_ptr<ETKelvoMaterializer> CreateMaterializer() = 0;

        virtual Support::ILogger* GetLog() const = 0;

        /// The stack a walk of the statement's trees needs (the parse measured it): the
        /// results find that room on whatever thread reads or frees them. 0 when unknown.
        virtual std::size_t GetWalkStackBytes() const
        {
            return 0;
        }

    protected:
        virtual ~DSIExtMaterializerSource() = default;
    };
}
