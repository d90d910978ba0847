#include "SQLEngine/AEProcessor/AETree/Boolean/AEComparison.h"

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>

#include <sqlext.h>

#include "SQLEngine/AEProcessor/AETree/AEMetadataUtils.h"
#include "SQLEngine/AEProcessor/AETree/AENodeVisitor.h"
#include "SQLEngine/AEProcessor/AETree/Value/AELiteral.h"
#include "SQLEngine/AEProcessor/AETree/Value/AEScalarFn.h"
#include "SQLEngine/DSIExt/DSIExtCustomBehaviorProvider.h"
#include "SQLEngine/DSIExt/DSIExtDataEngineContext.h"
#include "SQLEngine/DSIExt/ICoercionHandler.h"
#include "SQLEngine/Parser/PSParseTypes.h"
#include "Support/Assertions.h"
#include "Support/TypedDataWrapper/SqlTypeMetadata.h"

namespace Kelvo::SQLEngine
{
    namespace
    {
        constexpr const char* COMPARISON_UNIT = "AEComparison";

        /// The operand as a literal, or none. A literal is typed through the record it shares
        /// with literals of its shape, so a comparison with a number makes no record for it.
        const AELiteral* AsLiteral(const AEValueExpr& in_operand)
        {
            return (AE_NT_VX_LITERAL == in_operand.GetNodeType()) ? in_operand.GetAsLiteral() : nullptr;
        }

        /// The type of an operand that is not a literal, for reading: a built-in function call
        /// is read without making the argument types it keeps unmade until they are needed.
        const Support::SqlTypeMetadata& ReadOperandType(const AEValueExpr& in_operand)
        {
            const AENodeType type = in_operand.GetNodeType();
            if ((AE_NT_VX_SCALAR_FN == type) || (AE_NT_VX_CAST_FN == type))
            {
                return in_operand.GetAsScalarFn()->ReadResultType();
            }
            return *in_operand.GetMetadata();
        }

        /// The type of an operand, for reading, and whether it is a character literal. Out of
        /// line: both sides run the one copy.
        [[gnu::noinline]] const Support::SqlTypeMetadata& ReadSideType(const AEValueExpr& in_operand, bool& out_isCharLiteral)
        {
            const AELiteral* const literal = AsLiteral(in_operand);
            if (nullptr == literal)
            {
                out_isCharLiteral = false;
                return ReadOperandType(in_operand);
            }
            out_isCharLiteral = (PS_LITERAL_CHARSTR == literal->GetLiteralType());
            return literal->ReadTypeRecord();
        }

        /// Whether the engine's type for comparing the operand is settled by the shape a kept
        /// type is found by: a standard integer type of a usual precision and no scale.
        bool HasKeptComparisonShape(const Support::SqlTypeMetadata& in_type)
        {
            constexpr std::int16_t MOST_KEPT_PRECISION = 20;
            switch (in_type.GetSqlType())
            {
                case SQL_TINYINT:
                case SQL_SMALLINT:
                case SQL_INTEGER:
                case SQL_BIGINT:
                    break;
                default:
                    return false;
            }
            return (0 == in_type.GetCustomTypeFlag()) && (0 == in_type.GetScale()) && (0 <= in_type.GetPrecision()) &&
                   (in_type.GetPrecision() <= MOST_KEPT_PRECISION);
        }

        /// One side's half of the shape of a pair of kept-shape operands: its type, precision
        /// (0 to 20, so a byte), signedness and character literal flag; 0 for a side not of a
        /// kept shape (no type is 0, so no side of one is 0). Out of line: both sides run the
        /// one copy.
        [[gnu::noinline]] std::uint64_t KeptShapeSide(const Support::SqlTypeMetadata& in_type, bool in_isCharLiteral)
        {
            if (!HasKeptComparisonShape(in_type))
            {
                return 0;
            }
            return (std::uint64_t{static_cast<std::uint16_t>(in_type.GetSqlType())} << 16) |
                   (std::uint64_t{static_cast<std::uint8_t>(in_type.GetPrecision())} << 8) | (in_type.IsUnsigned() ? 2u : 0u) |
                   (in_isCharLiteral ? 1u : 0u);
        }

        /// A shape a thread met lately, with the kept type it found.
        struct RecentType
        {
            std::uint64_t m_key;
            const Support::SqlTypeMetadata* m_type;
        };

        // The shapes a thread met last, with the kept types they found. A kept type is never
        // changed nor freed, so it is read without the lock; a statement's comparisons are
        // mostly of a shape or two, found here without the lock and the search.
        constexpr std::size_t RECENT_TYPES = 4;
        thread_local std::array<RecentType, RECENT_TYPES> t_recent{};
        thread_local std::size_t t_nextRecent = 0;

        /// EngineComparisonType for a pair of kept-shape operands whose shape the thread did
        /// not meet lately: the kept types' search, and the making (and keeping) of a new one.
        /// Apart, so that a comparison of a recent shape runs through few code lines.
        [[gnu::noinline]] const Support::SqlTypeMetadata& FindOrKeepComparisonType(
            std::uint64_t in_key,
            const Support::SqlTypeMetadata& in_left,
            const Support::SqlTypeMetadata& in_right,
            bool in_isLeftCharLiteral,
            bool in_isRightCharLiteral,
            std::unique_ptr<Support::SqlTypeMetadata>& out_made)
        {
            constexpr std::size_t MOST_KEPT_TYPES = 512;
            struct KeptTypes
            {
                std::mutex m_lock;
                std::map<std::uint64_t, std::unique_ptr<Support::SqlTypeMetadata>> m_types;
            };
            // Never destroyed: comparisons may be made while the statics of the process go.
            static KeptTypes* const s_kept = new KeptTypes();
            const auto remember = [in_key](const Support::SqlTypeMetadata* in_kept) {
                t_recent[t_nextRecent] = RecentType{in_key, in_kept};
                t_nextRecent = (t_nextRecent + 1) % RECENT_TYPES;
            };
            {
                std::lock_guard<std::mutex> guard(s_kept->m_lock);
                const auto found = s_kept->m_types.find(in_key);
                if (s_kept->m_types.end() != found)
                {
                    remember(found->second.get());
                    return *found->second;
                }
            }
            std::unique_ptr<Support::SqlTypeMetadata> type =
                AEMetadataUtils::CoerceTypeMetadataForComparison(in_left, in_right, in_isLeftCharLiteral, in_isRightCharLiteral);
            std::lock_guard<std::mutex> guard(s_kept->m_lock);
            if (s_kept->m_types.size() < MOST_KEPT_TYPES)
            {
                // Another thread may have kept the shape meanwhile: its record is the one read.
                const auto kept = s_kept->m_types.emplace(in_key, std::move(type));
                remember(kept.first->second.get());
                return *kept.first->second;
            }
            out_made = std::move(type);
            return *out_made;
        }

        /// The engine's type for comparing two operands: a kept record (never changed nor
        /// freed) or, when none is kept for their shape, out_made. For two integer operands
        /// it is made once per shape of the pair (the types, signedness, precisions and the
        /// character literal flags are all the rule reads of them) and kept: making a type
        /// from the type tables cost several times a copy of it. The kept types are bounded,
        /// and a pair that is refused is never kept, so it is refused again.
        const Support::SqlTypeMetadata& EngineComparisonType(
            const Support::SqlTypeMetadata& in_left,
            const Support::SqlTypeMetadata& in_right,
            bool in_isLeftCharLiteral,
            bool in_isRightCharLiteral,
            std::unique_ptr<Support::SqlTypeMetadata>& out_made)
        {
            const std::uint64_t leftSide = KeptShapeSide(in_left, in_isLeftCharLiteral);
            const std::uint64_t rightSide = (0 == leftSide) ? 0 : KeptShapeSide(in_right, in_isRightCharLiteral);
            if (0 == rightSide) [[unlikely]]
            {
                out_made = AEMetadataUtils::CoerceTypeMetadataForComparison(in_left, in_right, in_isLeftCharLiteral, in_isRightCharLiteral);
                return *out_made;
            }
            // The shape of the pair in one word, the left side's half high.
            const std::uint64_t key = (leftSide << 32) | rightSide;
            for (const RecentType& recent : t_recent)
            {
                if (key == recent.m_key) [[likely]]
                {
                    return *recent.m_type;
                }
            }
            return FindOrKeepComparisonType(key, in_left, in_right, in_isLeftCharLiteral, in_isRightCharLiteral, out_made);
        }
    }

    SEComparisonType SwapComparisonType(SEComparisonType in_type)
    {
        switch (in_type)
        {
            case SE_COMP_GT:
                return SE_COMP_LT;
            case SE_COMP_GE:
                return SE_COMP_LE;
            case SE_COMP_LT:
                return SE_COMP_GT;
            case SE_COMP_LE:
                return SE_COMP_GE;
            default:
                return in_type;
        }
    }

    SEComparisonType NegateComparisonType(SEComparisonType in_type)
    {
        switch (in_type)
        {
            case SE_COMP_EQ:
                return SE_COMP_NE;
            case SE_COMP_NE:
                return SE_COMP_EQ;
            case SE_COMP_GT:
                return SE_COMP_LE;
            case SE_COMP_GE:
                return SE_COMP_LT;
            case SE_COMP_LT:
                return SE_COMP_GE;
            case SE_COMP_LE:
                return SE_COMP_GT;
            default:
                PS_THROW_INVALID_ARG(COMPARISON_UNIT);
        }
    }

    AEComparison::AEComparison(
        DSIExtDataEngineContext* in_context,
        SEComparisonType in_comparisonType,
        AEValueListOwner in_left,
        AEValueListOwner in_right)
        : AEComparisonBase(std::move(in_left), std::move(in_right)), m_context(in_context), m_comparisonType(in_comparisonType)
    {
        InitializeMetadata();
    }

    void AEComparison::AcceptVisitor(AENodeVisitor& in_visitor)
    {
        in_visitor.VisitComparison(this);
    }

    AENode* AEComparison::Clone() const
    {
        return new AEComparison(*this);
    }

    Support::kelvo_wstring AEComparison::GetLogString() const
    {
        Support::kelvo_wstring text(AEGetNodeLogText(GetNodeType()));
        text += SEGetStringForComparisonType(m_comparisonType);
        return text;
    }

    bool AEComparison::IsEquivalent(const AENode* in_another) const
    {
        KELVO_ASSERT(in_another);
        if (!IsEqual(in_another))
        {
            return false;
        }
        const AEComparison& other = *in_another->GetAsBooleanExpr()->GetAsComparison();
        if (!m_left || !m_right || !other.m_left || !other.m_right || (m_comparesTextExactly != other.m_comparesTextExactly))
        {
            return false;
        }
        if ((m_comparisonType == other.m_comparisonType) && m_left->IsEquivalent(other.m_left.get()) &&
            m_right->IsEquivalent(other.m_right.get()))
        {
            return true;
        }
        return (SwapComparisonType(other.m_comparisonType) == m_comparisonType) &&
               m_left->IsEquivalent(other.m_right.get()) && m_right->IsEquivalent(other.m_left.get());
    }

    void AEComparison::NegateComparison()
    {
        m_comparisonType = NegateComparisonType(m_comparisonType);
    }

    void AEComparison::InitializeMetadata()
    {
        KELVO_ASSERT(m_context);
        ICoercionHandler* handler = m_context->GetCustomBehaviorProvider()->GetCoercionHandler();
        KELVO_ASSERT(handler);
        const AEValueExpr& left = *m_left->GetElement(0);
        const AEValueExpr& right = *m_right->GetElement(0);

        bool isLeftCharLiteral = false;
        bool isRightCharLiteral = false;
        const Support::SqlTypeMetadata& leftType = ReadSideType(left, isLeftCharLiteral);
        const Support::SqlTypeMetadata& rightType = ReadSideType(right, isRightCharLiteral);
        // Unlikely branches: a handler seldom types a comparison itself, and the engine's type
        // is then a kept one; the common road runs straight through the lines it reads.
        std::unique_ptr<Support::SqlTypeMetadata> made = handler->CoerceComparisonType(&leftType, &rightType);
        const Support::SqlTypeMetadata* type = nullptr;
        if (made) [[unlikely]]
        {
            type = made.get();
        }
        else
        {
            type = &EngineComparisonType(leftType, rightType, isLeftCharLiteral, isRightCharLiteral, made);
        }
        // Only read: a literal operand is given no column record of its own for it.
        const DSI::DSIColumnMetadata& leftColumn = left.ReadColumnMetadata();
        const DSI::DSIColumnMetadata& rightColumn = right.ReadColumnMetadata();
        std::unique_ptr<DSI::DSIColumnMetadata> colMetadata = leftColumn.Clone();
        AEMetadataUtils::CoerceColumnMetadata(
            AE_COMPARISON_OPERATION, type->GetSqlType(), !type->IsUnsigned(), leftColumn, rightColumn, *colMetadata);
        handler->CoerceComparisonColumnMetadata(&leftColumn, &rightColumn, colMetadata.get());
        if (made) [[unlikely]]
        {
            SetCoercedMetadata(std::move(made));
        }
        else
        {
            SetKeptCoercedMetadata(type);
        }
        // Only a constructor calls this: the call is the one a virtual call would reach.
        AEBooleanExpr::SetCoercedColumnMetadata(std::move(colMetadata));
    }
}
