#pragma once

#include <string>

namespace KelvoE2E
{
    /// A cancel request that a waiting execution sees at once: an event descriptor that
    /// another thread raises. Raised before the wait, the wait ends at once as well.
    class E2ECancelSignal
    {
    public:
        E2ECancelSignal();
        ~E2ECancelSignal();

        E2ECancelSignal(const E2ECancelSignal&) = delete;
        E2ECancelSignal& operator=(const E2ECancelSignal&) = delete;

        /// Any thread; never throws.
        void Raise() noexcept;

        /// Forgets a request not acted on.
        void Clear() noexcept;

        int Descriptor() const
        {
            return m_descriptor;
        }

    private:
        int m_descriptor;
    };

    /// The scripted gate of an execution: the execution connects to the Unix socket a test
    /// listens on (the accepted connection tells the test the execution is held) and waits
    /// until the test writes a byte (the gate opens) or the execution is cancelled. No
    /// clock is involved: the test decides when the execution goes on.
    class E2EGate
    {
    public:
        E2EGate() = delete;

        /// Returns when the gate opens. Fails with HY008 when the signal is raised, with
        /// HY000 naming the gate when nobody listens on it or the test closes it without
        /// opening it.
        static void Pass(const std::string& in_path, const E2ECancelSignal& in_cancel);
    };
}
