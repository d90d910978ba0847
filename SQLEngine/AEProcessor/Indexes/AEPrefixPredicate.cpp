/*
 * Builds the prefix predicate on top of the base, which checks the LIKE condition, relation and
 * column before the prefix itself is tested.
 */
#include "SQLEngine/AEProcessor/Indexes/AEPrefixPredicate.h"

#include "SQLEngine/AEProcessor/AETree/Boolean/AELikePredicate.h"
#include "SQLEngine/Parser/PSParserThrow.h"

namespace Kelvo::SQLEngine
{
    namespace
    {
        const Support::kelvo_wstring& CheckedPrefix(const Support::kelvo_wstring& in_prefix)
        {
            // Every text starts with the empty text, so an empty prefix would not narrow a seek at
            // all.
            if (0 == in_prefix.GetLength())
            {
                PS_THROW_INVALID_ARG("AEPrefixPredicate");
            }
            return in_prefix;
        }
    }

    AEPrefixPredicate::AEPrefixPredicate(
        AELikePredicate* in_likePredicate,
        AENamedRelationalExpr* in_relation,
        std::uint16_t in_column,
        const Support::kelvo_wstring& in_prefix,
        bool in_isWholePattern)
        : AEIndexablePredicate(AE_IPK_PREFIX, in_likePredicate, in_relation, in_column),
          m_prefix(CheckedPrefix(in_prefix)),
          m_isWholePattern(in_isWholePattern)
    {
    }
}
