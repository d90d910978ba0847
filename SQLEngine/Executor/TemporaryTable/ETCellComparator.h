#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <type_traits>

#include "Support/Assertions.h"

namespace Kelvo::DSI
{
    class ICollator;
}

namespace Kelvo::SQLEngine
{
    /// Orders two non-NULL cells of one SQL type, given in their stored binary form (a fixed
    /// value of the column's value type, or the bytes of a character or binary value). NULL
    /// never reaches a cell comparator: the row comparator places it. A comparator belongs to
    /// one operator and serves one thread at a time.
    class ETCellComparator
    {
    public:
        virtual ~ETCellComparator();

        /// Negative when the left cell sorts first, 0 when equal, positive when the right
        /// cell sorts first. Null pointers fail the assertions "in_left" / "in_right".
        virtual std::int32_t Compare(
            const void* in_left,
            std::uint32_t in_leftLength,
            const void* in_right,
            std::uint32_t in_rightLength) = 0;

        /// An unsigned 64-bit image of a cell whose order is the comparator's order and that
        /// is equal exactly when the cells compare equal, for a sort to compare cells without
        /// reading them again; false when the comparator has none.
        virtual bool GetOrderedImage(const void* /*in_cell*/, std::uint32_t /*in_length*/, std::uint64_t& /*out_image*/) const
        {
            return false;
        }

        /// True when the order of two cells is decided by the first position (a multiple of
        /// 4 bytes suffices) at which they differ, a proper prefix first, so that two long
        /// values can be compared piece by piece without holding either whole.
        virtual bool OrdersByFirstDifference() const
        {
            return false;
        }
    };

    namespace ETCellReading
    {
        /// A value of type T read from a cell; cells are not aligned for T, so they are
        /// copied rather than dereferenced.
        template <typename T>
        T ReadCell(const void* in_cell)
        {
            static_assert(std::is_trivially_copyable_v<T>, "cells are copied byte by byte");
            T value;
            std::memcpy(static_cast<void*>(&value), in_cell, sizeof(T));
            return value;
        }

        /// The total order of floating values used everywhere in the engine's sorts: NaN
        /// equals NaN and sorts above +infinity, -0 equals +0.
        template <typename T>
        std::int32_t CompareFloating(T in_left, T in_right)
        {
            const bool leftNaN = std::isnan(in_left);
            const bool rightNaN = std::isnan(in_right);
            if (leftNaN || rightNaN)
            {
                return static_cast<std::int32_t>(leftNaN) - static_cast<std::int32_t>(rightNaN);
            }
            if (in_left < in_right)
            {
                return -1;
            }
            return (in_right < in_left) ? 1 : 0;
        }

        /// The floating order as unsigned 64-bit images: NaN highest, -0 as +0.
        template <typename T>
        std::uint64_t FloatingImage(T in_value)
        {
            if (std::isnan(in_value))
            {
                return UINT64_MAX;
            }
            const double value = (0 == in_value) ? 0.0 : static_cast<double>(in_value);
            std::uint64_t bits = 0;
            std::memcpy(&bits, &value, sizeof(bits));
            return (0 != (bits >> 63)) ? ~bits : (bits | (std::uint64_t(1) << 63));
        }
    }

    /// Float and double: one total order (see ETCellReading::CompareFloating), so that the
    /// order is a strict weak order that the sorting and heap algorithms can rely on.
    template <typename T>
    class ETFloatCellComparatorT : public ETCellComparator
    {
        static_assert(std::is_floating_point_v<T>);

    public:
        std::int32_t Compare(
            const void* in_left,
            std::uint32_t /*in_leftLength*/,
            const void* in_right,
            std::uint32_t /*in_rightLength*/) override
        {
            KELVO_ASSERT(in_left);
            KELVO_ASSERT(in_right);
            return ETCellReading::CompareFloating(ETCellReading::ReadCell<T>(in_left), ETCellReading::ReadCell<T>(in_right));
        }

        bool GetOrderedImage(const void* in_cell, std::uint32_t /*in_length*/, std::uint64_t& out_image) const override
        {
            out_image = ETCellReading::FloatingImage(ETCellReading::ReadCell<T>(in_cell));
            return true;
        }
    };

    /// A value of type T from each cell, ordered by T's own less-than: integers of either
    /// signedness, exact numerics, dates, times, timestamps, GUIDs and intervals. Float and
    /// double take the floating order: a NaN that compared equal to every value would break
    /// the sort's ordering.
    template <typename T>
    class ETCellComparatorT : public ETCellComparator
    {
    public:
        std::int32_t Compare(
            const void* in_left,
            std::uint32_t /*in_leftLength*/,
            const void* in_right,
            std::uint32_t /*in_rightLength*/) override
        {
            KELVO_ASSERT(in_left);
            KELVO_ASSERT(in_right);
            const T left = ETCellReading::ReadCell<T>(in_left);
            const T right = ETCellReading::ReadCell<T>(in_right);
            if constexpr (std::is_floating_point_v<T>)
            {
                return ETCellReading::CompareFloating(left, right);
            }
            else
            {
                if (left < right)
                {
                    return -1;
                }
                return (right < left) ? 1 : 0;
            }
        }

        bool GetOrderedImage(const void* in_cell, std::uint32_t /*in_length*/, std::uint64_t& out_image) const override
        {
            if constexpr (std::is_floating_point_v<T>)
            {
                out_image = ETCellReading::FloatingImage(ETCellReading::ReadCell<T>(in_cell));
                return true;
            }
            else if constexpr (std::is_integral_v<T> && std::is_signed_v<T>)
            {
                // Flipping the sign bit orders two's complement values as unsigned ones.
                out_image = static_cast<std::uint64_t>(static_cast<std::int64_t>(ETCellReading::ReadCell<T>(in_cell))) ^ (std::uint64_t(1) << 63);
                return true;
            }
            else if constexpr (std::is_integral_v<T>)
            {
                out_image = static_cast<std::uint64_t>(ETCellReading::ReadCell<T>(in_cell));
                return true;
            }
            else
            {
                return false;
            }
        }
    };

    /// Bytes compared as unsigned values; a proper prefix sorts first.
    class ETBinaryCellComparator : public ETCellComparator
    {
    public:
        std::int32_t Compare(
            const void* in_left,
            std::uint32_t in_leftLength,
            const void* in_right,
            std::uint32_t in_rightLength) override;

        bool OrdersByFirstDifference() const override
        {
            return true;
        }
    };

    /// Character cells ordered by the collator it owns, which decides encoding, padding and
    /// case rules. A missing collator raises SEInvalidArgumentException.
    class ETCharCellComparator : public ETCellComparator
    {
    public:
        explicit ETCharCellComparator(std::unique_ptr<DSI::ICollator> in_collator);
        ~ETCharCellComparator() override;

        std::int32_t Compare(
            const void* in_left,
            std::uint32_t in_leftLength,
            const void* in_right,
            std::uint32_t in_rightLength) override;

        /// As its collator.
        bool OrdersByFirstDifference() const override;

    private:
        std::unique_ptr<DSI::ICollator> m_collator;
    };

    /// The index comparator's character comparator: the same order as ETCharCellComparator
    /// over the collator it is given; the encoding is the collator's business.
    class ETTrimCharCellComparator : public ETCharCellComparator
    {
    public:
        ETTrimCharCellComparator(std::unique_ptr<DSI::ICollator> in_collator, std::int32_t in_encoding);
    };
}
