#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <tuple>
#include <utility>

#include "DSI/ICollator.h"
#include "SQLEngine/Common/ETDataRequest.h"
#include "SQLEngine/Executor/ETree/Boolean/ETBoolean.h"
#include "Support/Assertions.h"
#include "Support/TypedDataWrapper/SqlData.h"
#include "Support/TypedDataWrapper/SqlTypeMetadata.h"

namespace Kelvo::SQLEngine
{
    /// Compares the current character values of two requests through the node's collator
    /// (owned). NullMode 0: NULL on either side is UNKNOWN. NullMode 1 (NULL as empty): a NULL
    /// value is the zero-length string, so the answer is always TRUE or FALSE. Trailing blanks
    /// are the collator's business: the binary collator counts them, as the server does.
    template <int NullMode, typename Predicate>
    class ETCharFunctorT
    {
    public:
        static_assert((0 == NullMode) || (1 == NullMode));
        static constexpr bool NULL_AS_EMPTY = (1 == NullMode);

        using Piece = std::pair<const void*, std::uint32_t>;

        ETCharFunctorT(ETDataRequest& in_leftData, ETDataRequest& in_rightData, std::unique_ptr<DSI::ICollator> in_collator) :
            m_leftData(in_leftData),
            m_rightData(in_rightData),
            m_collator(std::move(in_collator))
        {
            KELVO_ASSERT(m_collator);
            KELVO_ASSERT(
                in_leftData.GetSqlData()->GetMetadata()->GetEncoding() ==
                in_rightData.GetSqlData()->GetMetadata()->GetEncoding());
        }

        ETBoolean operator()() const
        {
            const Support::SqlData* left = m_leftData.GetSqlData();
            const Support::SqlData* right = m_rightData.GetSqlData();
            if constexpr (NULL_AS_EMPTY)
            {
                const Piece leftPiece = PieceOf(*left);
                const Piece rightPiece = PieceOf(*right);
                if ((0 == leftPiece.second) && (0 == rightPiece.second))
                {
                    return Predicate()(0, 0) ? ET_TRUE : ET_FALSE;
                }
                return Holds(leftPiece, rightPiece);
            }
            else
            {
                if (left->IsNull() || right->IsNull())
                {
                    return ET_UNKNOWN;
                }
                // An empty value may come without a buffer.
                return Holds(PieceOf(*left), PieceOf(*right));
            }
        }

    private:
        /// A NULL or bufferless value is the empty string (the collator wants an address).
        static Piece PieceOf(const Support::SqlData& in_data)
        {
            static constexpr char EMPTY[1] = {0};
            if (in_data.IsNull() || (nullptr == in_data.GetBuffer()))
            {
                return Piece(EMPTY, 0);
            }
            return Piece(in_data.GetBuffer(), in_data.GetLength());
        }

        ETBoolean Holds(const Piece& in_left, const Piece& in_right) const
        {
            const std::int32_t order = m_collator->Compare(in_left.first, in_left.second, in_right.first, in_right.second);
            return Predicate()(order, 0) ? ET_TRUE : ET_FALSE;
        }

        ETDataRequest& m_leftData;
        ETDataRequest& m_rightData;
        std::unique_ptr<DSI::ICollator> m_collator;
    };

    /// The predicate of a comparison kind (0 EQ ... 5 LE) over the collator's answer.
    template <std::size_t Kind>
    using ETCharPredicateOf = std::tuple_element_t<
        Kind,
        std::tuple<
            std::equal_to<int>,
            std::not_equal_to<int>,
            std::greater<int>,
            std::greater_equal<int>,
            std::less<int>,
            std::less_equal<int>>>;
}
