#pragma once

namespace Kelvo::SQLEngine
{
    /// The flag an execution-tree cache reads to know that what it kept is stale. Parameter
    /// data sets it when its value changes; the listeners that derive from it also work out
    /// which relations and parameters they depend on. It stands here so that the parameter
    /// data, which the algebraic tree owns, sets it without knowing the execution tree.
    class ETInvalidationFlag
    {
    public:
        bool IsInvalidated() const
        {
            return m_isInvalidated;
        }

        void SetInvalidated(bool in_isInvalidated)
        {
            m_isInvalidated = in_isInvalidated;
        }

    protected:
        explicit ETInvalidationFlag(bool in_isInvalidated) : m_isInvalidated(in_isInvalidated)
        {
        }

        ETInvalidationFlag(const ETInvalidationFlag&) = default;
        ETInvalidationFlag& operator=(const ETInvalidationFlag&) = default;
        ~ETInvalidationFlag() = default;

    private:
        bool m_isInvalidated;
    };
}
