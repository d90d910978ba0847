#pragma once

namespace Kelvo::DriverSupport
{
    /// Sets the flag to false when the scope ends, however it ends.
    class AutoSetBooleanFalse
    {
    public:
        explicit AutoSetBooleanFalse(bool& io_flag) noexcept : m_flag(io_flag)
        {
        }

        virtual ~AutoSetBooleanFalse()
        {
            m_flag = false;
        }

        AutoSetBooleanFalse(const AutoSetBooleanFalse&) = delete;
        AutoSetBooleanFalse& operator=(const AutoSetBooleanFalse&) = delete;

    private:
        bool& m_flag;
    };
}
