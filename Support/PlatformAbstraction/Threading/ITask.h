#pragma once

namespace Kelvo::Support
{
    /// A unit of work posted to a ThreadPool. The poster keeps it alive until it has run or
    /// has been removed; the pool never owns, copies or deletes it.
    class ITask
    {
    public:
        virtual ~ITask() = default;

        /// The work. It must not let an exception escape: an escaping exception ends the
        /// process. A task keeps its own errors for its owner.
        virtual void Run() = 0;
    };
}
