/*
 * Supplies the process's real clocks behind the download clock interface and turns two
 * steady-clock points into seconds.
 */
#include "HiveClient/ITolvaDownloadClock.h"

#include "shared-driversupport/Source/DataConversion/DSConversionUtils.h"

namespace Kelvo::Tolva
{
    namespace
    {
        class TolvaSystemDownloadClock final : public ITolvaDownloadClock
        {
        public:
            std::chrono::steady_clock::time_point SteadyNow() override
            {
                return std::chrono::steady_clock::now();
            }

            std::int64_t UtcMillisecondsNow() override
            {
                return static_cast<std::int64_t>(DriverSupport::DSConversionUtils::GetCurrTimeAsNumMsSinceEpochUTC(nullptr));
            }
        };
    }

    // The local static is initialized once even when several threads make the first call together,
    // so they all share one object.
    ITolvaDownloadClock& ITolvaDownloadClock::System()
    {
        // Never destroyed: pool threads may still ask for the time while the process ends.
        static ITolvaDownloadClock* const s_clock = new TolvaSystemDownloadClock();
        return *s_clock;
    }

    double TolvaElapsedSeconds(std::chrono::steady_clock::time_point in_start,
                               std::chrono::steady_clock::time_point in_end)
    {
        // Equal or reversed points give 0.0, so a caller dividing by the result must handle zero.
        // Points 1500 ms apart give 1.5.
        if (in_end <= in_start)
        {
            return 0.0;
        }
        return std::chrono::duration<double>(in_end - in_start).count();
    }
}
