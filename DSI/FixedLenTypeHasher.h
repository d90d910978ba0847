#pragma once

#include <cstdint>

#include "DSI/IHasher.h"

namespace Kelvo::Support
{
    class TDWDate;
    class TDWTime;
    class TDWTimestamp;
    class TDWGuid;
    class TDWSingleFieldInterval;
    class TDWDayHourInterval;
    class TDWDayMinuteInterval;
    class TDWDaySecondInterval;
    class TDWHourMinuteInterval;
    class TDWHourSecondInterval;
    class TDWMinuteSecondInterval;
    class TDWSecondInterval;
    class TDWYearMonthInterval;
}

namespace Kelvo::DSI
{
    /// Hashes a fixed-length value (date-time, interval or GUID) as stored in row buffers:
    /// exactly sizeof(TDWTypeClass) bytes, hashed over the value's significant fields so
    /// that equal values hash alike. Instantiated for the value classes declared above.
    template <typename TDWTypeClass>
    class FixedLenTypeHasher : public IHasher
    {
    public:
        FixedLenTypeHasher() = default;
        ~FixedLenTypeHasher() override;

        /// A non-null buffer of another length fails the assertion
        /// "!in_buffer || (in_length == sizeof(TDWTypeClass))". The buffer need not be
        /// aligned.
        std::uint64_t Hash(const void* in_buffer, std::uint32_t in_length) override;

        void SetSeed(std::uint32_t in_seed) override
        {
            m_seed = in_seed;
        }

    private:
        std::uint32_t m_seed = 0;
    };

    extern template class FixedLenTypeHasher<Support::TDWDate>;
    extern template class FixedLenTypeHasher<Support::TDWTime>;
    extern template class FixedLenTypeHasher<Support::TDWTimestamp>;
    extern template class FixedLenTypeHasher<Support::TDWGuid>;
    extern template class FixedLenTypeHasher<Support::TDWSingleFieldInterval>;
    extern template class FixedLenTypeHasher<Support::TDWDayHourInterval>;
    extern template class FixedLenTypeHasher<Support::TDWDayMinuteInterval>;
    extern template class FixedLenTypeHasher<Support::TDWDaySecondInterval>;
    extern template class FixedLenTypeHasher<Support::TDWHourMinuteInterval>;
    extern template class FixedLenTypeHasher<Support::TDWHourSecondInterval>;
    extern template class FixedLenTypeHasher<Support::TDWMinuteSecondInterval>;
    extern template class FixedLenTypeHasher<Support::TDWSecondInterval>;
    extern template class FixedLenTypeHasher<Support::TDWYearMonthInterval>;
}
