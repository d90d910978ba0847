#pragma once

namespace Kelvo::SQLEngine
{
    /// Told of every input row an operator consumes, in input order (the rows of a group that
    /// a distinct step folds into one are each reported).
    class ETRowListener
    {
    public:
        virtual ~ETRowListener() = default;

        virtual void NotifyRow() = 0;
    };
}
