#pragma once

#include <cmath>
#include <cstring>
#include <type_traits>

#include "SQLEngine/Common/ETDataRequest.h"
#include "Support/Assertions.h"
#include "Support/TypedDataWrapper/SqlData.h"

namespace Kelvo::SQLEngine
{
    /// How two values of one type order. Integers and the value classes use their own
    /// operators (the classes define the order of dates, intervals, GUIDs and exact numerics).
    template <typename T>
    struct ETValueOrder
    {
        static bool Equal(const T& in_left, const T& in_right) { return in_left == in_right; }
        static bool NotEqual(const T& in_left, const T& in_right) { return in_left != in_right; }
        static bool Greater(const T& in_left, const T& in_right) { return in_left > in_right; }
        static bool GreaterEqual(const T& in_left, const T& in_right) { return in_left >= in_right; }
        static bool Less(const T& in_left, const T& in_right) { return in_left < in_right; }
        static bool LessEqual(const T& in_left, const T& in_right) { return in_left <= in_right; }
    };

    /// Floating point compares exactly, in the order rows are sorted, grouped and made
    /// distinct in: -0 equals +0, NaN equals NaN and orders above +infinity. So the six
    /// operators are one total order, symmetric, and <> is the negation of =.
    template <typename T>
        requires std::is_floating_point_v<T>
    struct ETValueOrder<T>
    {
        /// -1, 0 or 1.
        static int Compare(T in_left, T in_right)
        {
            const bool leftNan = std::isnan(in_left);
            const bool rightNan = std::isnan(in_right);
            if (leftNan || rightNan)
            {
                return static_cast<int>(leftNan) - static_cast<int>(rightNan);
            }
            return static_cast<int>(in_left > in_right) - static_cast<int>(in_left < in_right);
        }

        static bool Equal(T in_left, T in_right) { return 0 == Compare(in_left, in_right); }
        static bool NotEqual(T in_left, T in_right) { return 0 != Compare(in_left, in_right); }
        static bool Greater(T in_left, T in_right) { return 0 < Compare(in_left, in_right); }
        static bool GreaterEqual(T in_left, T in_right) { return 0 <= Compare(in_left, in_right); }
        static bool Less(T in_left, T in_right) { return 0 > Compare(in_left, in_right); }
        static bool LessEqual(T in_left, T in_right) { return 0 >= Compare(in_left, in_right); }
    };

    /// The two value buffers of a node's operand requests, taken once: fixed-size holders keep
    /// their buffer for their whole life. Numbers are read with memcpy (the buffers carry no
    /// alignment promise), the value classes in place.
    template <typename T>
    class ETTypedFunctorBase
    {
    public:
        ETTypedFunctorBase(ETDataRequest& in_leftData, ETDataRequest& in_rightData) :
            m_leftBuffer(static_cast<const T*>(in_leftData.GetSqlData()->GetBuffer())),
            m_rightBuffer(static_cast<const T*>(in_rightData.GetSqlData()->GetBuffer()))
        {
            KELVO_ASSERT(m_leftBuffer);
            KELVO_ASSERT(m_rightBuffer);
        }

    protected:
        using Value = std::conditional_t<std::is_arithmetic_v<T>, T, const T&>;

        static Value Read(const T* in_buffer)
        {
            if constexpr (std::is_arithmetic_v<T>)
            {
                T value;
                std::memcpy(&value, in_buffer, sizeof(T));
                return value;
            }
            else
            {
                return *in_buffer;
            }
        }

        Value Left() const { return Read(m_leftBuffer); }
        Value Right() const { return Read(m_rightBuffer); }

        const T* m_leftBuffer;
        const T* m_rightBuffer;
    };

#define KELVO_ET_TYPED_COMPARISON_FUNCTOR(in_name, in_test)                                  \
    template <typename T>                                                                    \
    class in_name : public ETTypedFunctorBase<T>                                             \
    {                                                                                        \
    public:                                                                                  \
        using ValueType = T;                                                                 \
        static constexpr bool NULL_AS_EMPTY = false;                                         \
                                                                                             \
        in_name(ETDataRequest& in_leftData, ETDataRequest& in_rightData) :                   \
            ETTypedFunctorBase<T>(in_leftData, in_rightData)                                 \
        {                                                                                    \
        }                                                                                    \
                                                                                             \
        /** The current values, neither of them NULL. */                                     \
        bool operator()() const                                                              \
        {                                                                                    \
            return ETValueOrder<T>::in_test(this->Left(), this->Right());                    \
        }                                                                                    \
    };

    KELVO_ET_TYPED_COMPARISON_FUNCTOR(ETEQFunctorT, Equal)
    KELVO_ET_TYPED_COMPARISON_FUNCTOR(ETNEFunctorT, NotEqual)
    KELVO_ET_TYPED_COMPARISON_FUNCTOR(ETGTFunctorT, Greater)
    KELVO_ET_TYPED_COMPARISON_FUNCTOR(ETGEFunctorT, GreaterEqual)
    KELVO_ET_TYPED_COMPARISON_FUNCTOR(ETLTFunctorT, Less)
    KELVO_ET_TYPED_COMPARISON_FUNCTOR(ETLEFunctorT, LessEqual)

#undef KELVO_ET_TYPED_COMPARISON_FUNCTOR

    /// The functor of a comparison kind (0 EQ ... 5 LE) for a value type.
    template <std::size_t Kind, typename T>
    using ETTypedFunctorOf = std::tuple_element_t<
        Kind,
        std::tuple<ETEQFunctorT<T>, ETNEFunctorT<T>, ETGTFunctorT<T>, ETGEFunctorT<T>, ETLTFunctorT<T>, ETLEFunctorT<T>>>;

    /// A functor's answer as a truth value: typed functors answer bool (NULL is the node's
    /// business), character functors the truth value itself.
    inline ETBoolean ToETBoolean(bool in_holds)
    {
        return in_holds ? ET_TRUE : ET_FALSE;
    }

    inline ETBoolean ToETBoolean(ETBoolean in_value)
    {
        return in_value;
    }
}
