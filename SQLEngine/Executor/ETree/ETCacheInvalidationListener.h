#pragma once

namespace Kelvo::SQLEngine
{
    /// A mix-in of execution objects that cache something computed from other operators' rows
    /// or from parameters. The operators and parameter data it registered with set the flag
    /// when they move or change; the owner clears it when it recomputes. A listener outlives
    /// the nodes it registered with (both live in one tree).
    class ETCacheInvalidationListener
    {
    public:
        virtual ~ETCacheInvalidationListener() = default;

        bool IsInvalidated() const
        {
            return m_isInvalidated;
        }

        void SetInvalidated(bool in_isInvalidated)
        {
            m_isInvalidated = in_isInvalidated;
        }

        // Registering with the execution operators and parameters that an algebraic subtree
        // refers to (RegisterDependencies) comes with the algebraic column, proxy column and
        // parameter nodes; until then the materializer registers a listener directly with
        // ETRelationalExpr::RegisterCacheInvalidationListener and
        // ETParameterData::RegisterCacheInvalidationListener.

    protected:
        explicit ETCacheInvalidationListener(bool in_isInvalidated) : m_isInvalidated(in_isInvalidated)
        {
        }

        ETCacheInvalidationListener(const ETCacheInvalidationListener&) = default;
        ETCacheInvalidationListener& operator=(const ETCacheInvalidationListener&) = default;

    private:
        bool m_isInvalidated;
    };

    /// A plain listener object for owners that keep several dependency flags (LIKE keeps one
    /// for its pattern and one for its value).
    class ETDependencyFlag : public ETCacheInvalidationListener
    {
    public:
        explicit ETDependencyFlag(bool in_isInvalidated) : ETCacheInvalidationListener(in_isInvalidated)
        {
        }
    };
}
