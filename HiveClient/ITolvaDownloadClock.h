#pragma once

#include <chrono>
#include <cstdint>

namespace Kelvo::Tolva
{
    /// The two clocks of result-file downloads, behind one seam so that tests can set them:
    /// a steady clock for elapsed times (download speed, stragglers), which no change of the
    /// wall clock moves, and the UTC wall clock for the expiry time of a server's link.
    class ITolvaDownloadClock
    {
    public:
        virtual ~ITolvaDownloadClock() = default;

        /// A point of the steady clock; only differences mean anything.
        virtual std::chrono::steady_clock::time_point SteadyNow() = 0;

        /// Milliseconds since 1970-01-01 00:00:00 UTC.
        virtual std::int64_t UtcMillisecondsNow() = 0;

        /// The process's clocks; never destroyed.
        static ITolvaDownloadClock& System();
    };

    /// Seconds, with their fraction, from in_start to in_end; never negative.
    double TolvaElapsedSeconds(std::chrono::steady_clock::time_point in_start,
                               std::chrono::steady_clock::time_point in_end);
}
