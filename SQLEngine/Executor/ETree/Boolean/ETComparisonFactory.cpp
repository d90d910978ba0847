/*
 * Chooses and builds the boolean node for a comparison, an IN predicate or a quantified comparison
 * from the one SQL type both sides share. Null operands are rejected first; the comparison and IN
 * forms then ask the hook for a functor, and one it supplies settles the node whatever the type.
 * Otherwise the type is classified: character and binary types go to the collator-based creators,
 * other comparable types to the typed creators, and the rest end in an error. Operands are moved
 * into the chosen node or creator, so they must not be used afterwards.
 */
#include "SQLEngine/Executor/ETree/Boolean/ETComparisonFactory.h"

#include <sqlext.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "DSI/DSIColumnMetadata.h"
#include "DSI/ICollation.h"
#include "SQLEngine/Common/SEInvalidArgumentException.h"
#include "SQLEngine/Common/SESqlErrorException.h"
#include "SQLEngine/DSIExt/DSIExtOperatorFunctorFactory.h"
#include "SQLEngine/Executor/ETree/Boolean/ComparisonAlgorithms/ETBlankPaddedCollator.h"
#include "SQLEngine/Executor/ETree/Boolean/ComparisonAlgorithms/ETComparisonCreators.h"
#include "SQLEngine/Executor/ETree/Boolean/ETComparison.h"
#include "SQLEngine/Executor/ETree/Boolean/ETInSQPredicate.h"
#include "Support/Assertions.h"
#include "Support/SingletonWrapperT.h"
#include "Support/TypedDataWrapper/SqlDataTypeUtilities.h"
#include "Support/TypedDataWrapper/SqlTypeMetadata.h"

namespace Kelvo::SQLEngine
{
    namespace
    {
        // The construction path a SQL type takes. CHARACTER and BINARY share the same creators and
        // differ in the collator and in whether NULL-as-empty can apply.
        enum class TypeFamily
        {
            CHARACTER,
            TYPED,
            BINARY,
            UNSUPPORTED
        };

        TypeFamily FamilyOf(std::int16_t in_sqlType, ETComparisonValueType in_valueType)
        {
            switch (in_sqlType)
            {
                case SQL_CHAR:
                case SQL_VARCHAR:
                case SQL_LONGVARCHAR:
                case SQL_WCHAR:
                case SQL_WVARCHAR:
                case SQL_WLONGVARCHAR:
                    return TypeFamily::CHARACTER;
                case SQL_BINARY:
                case SQL_VARBINARY:
                case SQL_LONGVARBINARY:
                    return TypeFamily::BINARY;
                // The value type counts only for types not listed above: ET_CVT_NONE means that no
                // typed comparison exists, and anything else selects a typed node.
                default:
                    return (ET_CVT_NONE == in_valueType) ? TypeFamily::UNSUPPORTED : TypeFamily::TYPED;
            }
        }

        /// Where each operation refuses a type, as its error parameters name it.
        struct RefusalSites
        {
            int m_nullOperandLine;
            int m_unsupportedLine;
        };

        // Each pair holds the null-operand position first and the unsupported-type position
        // second. ANY and ALL share 528 for a null operand but differ for a refused type, 806
        // against 1084.
        constexpr RefusalSites COMPARISON_SITES = {226, 513};
        constexpr RefusalSites IN_SITES = {1099, 1286};
        constexpr RefusalSites ANY_SITES = {528, 806};
        constexpr RefusalSites ALL_SITES = {528, 1084};

        [[noreturn]] void ThrowNullOperand(const RefusalSites& in_sites)
        {
            KELVO_THROW(SEInvalidArgumentException(SEMakeSourceParams(__FILE__, in_sites.m_nullOperandLine)));
        }

        /// SE_ERR_INVALID_SQL_TYPE for a type no comparison is made for.
        [[noreturn]] void ThrowRefusedType(const RefusalSites& in_sites, std::int16_t in_sqlType)
        {
            std::vector<Support::LocalizableString> parameters = {Support::LocalizableString(Support::kelvo_wstring(
                Support::SingletonWrapperT<Support::SqlDataTypeUtilities>::GetInstance()->GetStringForSqlType(in_sqlType)))};
            // The type name has to stay the first parameter, so the source position is appended
            // behind it.
            for (Support::LocalizableString& position : SEMakeSourceParams(__FILE__, in_sites.m_unsupportedLine))
            {
                parameters.push_back(std::move(position));
            }
            SETHROW_SQL_ERROR(SESqlError(SE_ERR_INVALID_SQL_TYPE), parameters);
        }

        /// A collator of the column's collation for the type's encoding (null when the
        /// collation has none for it; the creators refuse that). Character data cannot be
        /// compared without a collation: assertion failure. A blank-padded comparison (a CHAR
        /// column with a constant or another CHAR column, whatever text type they meet in)
        /// compares as the server does, the shorter value extended with blanks; any other
        /// comparison of text (CHAR with VARCHAR among them) is exact, trailing blanks counting.
        std::unique_ptr<DSI::ICollator> MakeCollator(
            DSI::DSIColumnMetadata* in_columnMetadata,
            const Support::SqlTypeMetadata& in_metadata,
            bool in_blankPadded)
        {
            KELVO_ASSERT(in_columnMetadata);
            const Support::SharedPtr<DSI::ICollation> dsiCollation = in_columnMetadata->GetCollation();
            KELVO_ASSERT_MSG(!dsiCollation.IsNull(), "%s", "!dsiCollation.IsNull()");
            std::unique_ptr<DSI::ICollator> collator = dsiCollation->CreateCollator(in_metadata.GetEncoding());
            // A missing collator is returned as null rather than wrapped, so that the creators can
            // still see that there is none.
            if (in_blankPadded && collator)
            {
                return std::make_unique<ETBlankPaddedCollator>(std::move(collator), in_metadata.GetEncoding());
            }
            return collator;
        }

        /// Binary values in the server's order: byte by byte as unsigned numbers, a value
        /// that is a prefix of another before it.
        class ETByteOrderCollator : public DSI::ICollator
        {
        public:
            std::int32_t Compare(
                const void* in_bytes1,
                std::uint32_t in_length1,
                const void* in_bytes2,
                std::uint32_t in_length2) override
            {
                // Only the shared prefix is compared, which keeps memcmp inside the shorter value.
                // For the bytes 1 2 against 1 2 0, common is 2, the prefixes are equal, and the
                // lengths 2 and 3 then give -1.
                const std::uint32_t common = std::min(in_length1, in_length2);
                // An empty side skips memcmp, which requires valid pointers even for a length of
                // zero; two empty values therefore compare equal by length alone.
                const int order = (0 == common) ? 0 : std::memcmp(in_bytes1, in_bytes2, common);
                if (0 != order)
                {
                    // memcmp promises only the sign of its result, so it is reduced to -1 or 1
                    // here.
                    return (order < 0) ? -1 : 1;
                }
                return (in_length1 == in_length2) ? 0 : ((in_length1 < in_length2) ? -1 : 1);
            }

            // Holds because the first differing byte decides the order; length matters only when
            // one value is a prefix of the other.
            bool OrdersByFirstDifference() const override
            {
                return true;
            }
        };

        /// The collator of a comparison of character or binary values.
        std::unique_ptr<DSI::ICollator> MakeCollatorOf(
            TypeFamily in_family,
            DSI::DSIColumnMetadata* in_columnMetadata,
            const Support::SqlTypeMetadata& in_metadata,
            bool in_blankPadded)
        {
            // Binary values need no collation, so the column metadata is not looked at on this
            // path and may be null; character values go on to the assertions in MakeCollator.
            if (TypeFamily::BINARY == in_family)
            {
                return std::make_unique<ETByteOrderCollator>();
            }
            return MakeCollator(in_columnMetadata, in_metadata, in_blankPadded);
        }

        // Family and value type are kept together so that a typed creator receives the very value
        // type that put the type in the TYPED family.
        struct Classified
        {
            TypeFamily m_family;
            ETComparisonValueType m_valueType;
        };

        Classified Classify(const Support::SqlTypeMetadata& in_metadata)
        {
            const std::int16_t sqlType = in_metadata.GetSqlType();
            // Signedness goes into the value type as well as the SQL type, because the same
            // integer bits order differently when read as signed or unsigned.
            const ETComparisonValueType valueType = GetComparisonValueType(sqlType, in_metadata.IsUnsigned());
            return {FamilyOf(sqlType, valueType), valueType};
        }

        /// The data engine's own comparison functor for the operands' type (null when it
        /// has none, and the engine's own comparison is made).
        std::unique_ptr<IETComparisonFunctor> HookFunctor(
            DSIExtOperatorFunctorFactory* in_hook,
            SEComparisonType in_type,
            Support::SqlTypeMetadata* in_metadata,
            DSI::DSIColumnMetadata* in_columnMetadata)
        {
            KELVO_ASSERT(in_hook);
            KELVO_ASSERT(in_metadata);
            std::unique_ptr<IETComparisonFunctor> functor;
            // The hook answers through the reference; if it leaves the pointer null, the caller
            // falls back to classifying the type.
            in_hook->CreateComparisonFunctor(functor, in_type, in_metadata, in_columnMetadata);
            return functor;
        }
    }

    std::unique_ptr<ETBooleanExpr> ETComparisonFactory::MakeNewComparison(
        SEComparisonType in_type,
        Support::SqlTypeMetadata* in_metadata,
        DSI::DSIColumnMetadata* in_columnMetadata,
        ETValueExprPtr in_left,
        ETValueExprPtr in_right,
        DSIExtOperatorFunctorFactory* in_hook,
        bool in_nullAsEmpty,
        bool in_blankPadded)
    {
        // Tested before the hook is asked, so a null operand is reported the same way whether or
        // not the hook has a functor for the type.
        if (!in_left || !in_right)
        {
            ThrowNullOperand(COMPARISON_SITES);
        }
        std::unique_ptr<IETComparisonFunctor> functor = HookFunctor(in_hook, in_type, in_metadata, in_columnMetadata);
        if (functor)
        {
            // No collator is made on this path, and in_nullAsEmpty and in_blankPadded have no
            // effect: the functor alone decides how values compare.
            return std::make_unique<ETComparison>(
                in_type, in_metadata, std::move(in_left), std::move(in_right), std::move(functor));
        }

        const Classified type = Classify(*in_metadata);
        switch (type.m_family)
        {
            case TypeFamily::CHARACTER:
            case TypeFamily::BINARY:
                // NULL-as-empty is masked by the family: with in_nullAsEmpty true, a CHARACTER
                // type passes true and a BINARY type still passes false.
                return ETComparisonCreators::CreateCharComparison(
                    in_type,
                    in_metadata,
                    std::move(in_left),
                    std::move(in_right),
                    MakeCollatorOf(type.m_family, in_columnMetadata, *in_metadata, in_blankPadded),
                    in_nullAsEmpty && (TypeFamily::CHARACTER == type.m_family));
            case TypeFamily::TYPED:
                return ETComparisonCreators::CreateComparison(
                    type.m_valueType, in_type, in_metadata, std::move(in_left), std::move(in_right));
            default:
                // Does not return, which is why the function needs no return statement after the
                // switch.
                ThrowRefusedType(COMPARISON_SITES, in_metadata->GetSqlType());
        }
    }

    std::unique_ptr<ETBooleanExpr> ETComparisonFactory::MakeNewInPredicate(
        Support::SqlTypeMetadata* in_metadata,
        DSI::DSIColumnMetadata* in_columnMetadata,
        ETValueExprPtr in_left,
        std::unique_ptr<ETRelationalExpr> in_subquery,
        DSIExtOperatorFunctorFactory* in_hook,
        bool in_nullAsEmpty,
        const std::atomic<bool>* in_cancelFlag)
    {
        if (!in_left || !in_subquery)
        {
            ThrowNullOperand(IN_SITES);
        }
        // The hook is asked for equality, because x IN (subquery) is built on testing x = row
        // value; no separate IN request exists in its interface here.
        std::unique_ptr<IETComparisonFunctor> functor = HookFunctor(in_hook, SE_COMP_EQ, in_metadata, in_columnMetadata);
        if (functor)
        {
            // The functor replaces only the comparison of values; the subquery and the cancel flag
            // still go to the predicate node.
            return std::make_unique<ETInSQPredicate>(
                in_metadata, std::move(in_left), std::move(in_subquery), std::move(functor), in_cancelFlag);
        }

        const Classified type = Classify(*in_metadata);
        switch (type.m_family)
        {
            case TypeFamily::CHARACTER:
            case TypeFamily::BINARY:
                // Blank padding is fixed to false, so a character type gets the collation's own
                // collator unwrapped, even for CHAR columns.
                return ETComparisonCreators::CreateCharInPredicate(
                    in_metadata,
                    std::move(in_left),
                    std::move(in_subquery),
                    MakeCollatorOf(type.m_family, in_columnMetadata, *in_metadata, false),
                    in_nullAsEmpty && (TypeFamily::CHARACTER == type.m_family),
                    in_cancelFlag);
            case TypeFamily::TYPED:
                // Typed values need neither the collation nor NULL-as-empty, so both inputs are
                // dropped on this path.
                return ETComparisonCreators::CreateInPredicate(
                    type.m_valueType, in_metadata, std::move(in_left), std::move(in_subquery), in_cancelFlag);
            default:
                ThrowRefusedType(IN_SITES, in_metadata->GetSqlType());
        }
    }

    std::unique_ptr<ETBooleanExpr> ETComparisonFactory::MakeNewQuantifiedComparison(
        SEQuantifierType in_quantifier,
        SEComparisonType in_type,
        Support::SqlTypeMetadata* in_metadata,
        DSI::DSIColumnMetadata* in_columnMetadata,
        ETValueExprPtr in_left,
        std::unique_ptr<ETRelationalExpr> in_subquery,
        bool in_nullAsEmpty,
        const std::atomic<bool>* in_cancelFlag)
    {
        // Folds any value other than ANY into ALL, so the error position and the node built below
        // agree on the quantifier.
        const SEQuantifierType quantifier = (SE_QUANTIFIER_ANY == in_quantifier) ? SE_QUANTIFIER_ANY : SE_QUANTIFIER_ALL;
        // The reference stays valid for the whole call because both candidates are constants at
        // namespace scope.
        const RefusalSites& sites = (SE_QUANTIFIER_ANY == quantifier) ? ANY_SITES : ALL_SITES;
        if (!in_left || !in_subquery)
        {
            ThrowNullOperand(sites);
        }
        // Asserted here because this path skips HookFunctor, which makes the same check for the
        // other two operations before Classify dereferences the metadata.
        KELVO_ASSERT(in_metadata);

        const Classified type = Classify(*in_metadata);
        switch (type.m_family)
        {
            case TypeFamily::CHARACTER:
            case TypeFamily::BINARY:
                // The normalized quantifier is passed on, not in_quantifier, so the creators see
                // only ANY or ALL.
                return ETComparisonCreators::CreateCharQuantifiedComparison(
                    quantifier,
                    in_type,
                    in_metadata,
                    std::move(in_left),
                    std::move(in_subquery),
                    MakeCollatorOf(type.m_family, in_columnMetadata, *in_metadata, false),
                    in_nullAsEmpty && (TypeFamily::CHARACTER == type.m_family),
                    in_cancelFlag);
            case TypeFamily::TYPED:
                return ETComparisonCreators::CreateQuantifiedComparison(
                    quantifier,
                    type.m_valueType,
                    in_type,
                    in_metadata,
                    std::move(in_left),
                    std::move(in_subquery),
                    in_cancelFlag);
            default:
                // The position follows the quantifier chosen above: a refused type reports 806
                // under ANY and 1084 under ALL.
                ThrowRefusedType(sites, in_metadata->GetSqlType());
        }
    }
}
