#pragma once

#include <cstdint>

namespace Kelvo
{
    /// Enumerates the integer points of a 2- to 4-dimensional box in Hilbert-curve order
    /// while the box's extents are learned along the way: every dimension starts open, and
    /// the caller closes one with chilbert_limit as soon as it learns its last coordinate.
    /// Points outside the limits are skipped, and the walk stops once every point of the
    /// closed box has been produced, each exactly once. With one dimension still open the
    /// walk proceeds in square windows along it, each mirrored to start next to where the
    /// previous one ended, and keeps the open dimension's coordinates dense.
    ///
    /// The block join walks pairs (left block, right block) with it: consecutive pairs share
    /// a block, so one of the two is usually still loaded. One owner, one thread.
    struct chilbert;

    /// Return code of chilbert_next when the remap table cannot be allocated.
    constexpr std::int32_t CHILBERT_NO_MEMORY = INT32_MIN;

    /// An iterator over n dimensions, or null with errno EINVAL for n outside 2 to 4.
    chilbert* chilbert_create(std::uint32_t in_ndims);

    /// Starts again: every dimension open, nothing produced.
    void chilbert_reset(chilbert* io_iterator);

    void chilbert_destroy(chilbert* io_iterator);

    /// The next point inside the limits: 0 for an ordinary point, a positive number when the
    /// point starts a new window (the amount the window moved), -1 when every point has been
    /// produced, CHILBERT_NO_MEMORY when the remap table cannot be allocated.
    std::int32_t chilbert_next(chilbert* io_iterator, std::uint32_t* out_coordinates);

    /// chilbert_next with the windows' shift added to the open dimension (or the one that
    /// was open last): the coordinates the caller uses.
    std::int32_t chilbert_next_offset(chilbert* io_iterator, std::uint32_t* out_coordinates);

    /// Closes a dimension at its last valid coordinate (as the caller sees it, shift
    /// included). A point already returned beyond it is withdrawn and not counted. Closing a
    /// closed dimension changes nothing.
    std::int32_t chilbert_limit(chilbert* io_iterator, std::uint32_t in_dimension, std::uint64_t in_lastCoordinate);

    /// Point of the Hilbert curve over n dimensions with k bits per coordinate at index h.
    void chilbert_index_to_point(std::uint32_t in_ndims, std::uint32_t in_nbits, std::uint64_t in_index, std::uint64_t* out_point);

    /// Points produced so far.
    std::uint64_t chilbert_done(const chilbert* in_iterator);
}
