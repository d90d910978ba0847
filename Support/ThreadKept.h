#pragma once

namespace Kelvo::Support
{
    /// A value a thread keeps from one use to the next (a table grown by one statement and
    /// handed to the next). TTag tells apart two kept values of one type.
    ///
    /// Get() is null once the thread's kept value is gone: an object that hands its value back
    /// in its destructor may die later in the thread's exit (or after exit() destroyed the main
    /// thread's values), and must then keep it to itself. The flag that says so has nothing to
    /// destroy, so it stays readable for the whole life of the thread.
    template <typename T, typename TTag = T>
    class ThreadKept
    {
    public:
        static T* Get() noexcept
        {
            thread_local Holder t_holder;
            return t_closed ? nullptr : &t_holder.m_value;
        }

    private:
        struct Holder
        {
            T m_value{};

            ~Holder()
            {
                t_closed = true;
            }
        };

        static inline thread_local bool t_closed = false;
    };
}
