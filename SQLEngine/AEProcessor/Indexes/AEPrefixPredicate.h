#pragma once

#include "SQLEngine/AEProcessor/Indexes/AEIndexablePredicate.h"
#include "Support/kelvo_wstring.h"

namespace Kelvo::SQLEngine
{
    class AELikePredicate;

    /// The column starts with a fixed text (a LIKE pattern up to its first wildcard). When
    /// the pattern is the prefix followed by "%" only, every row the seek finds matches.
    class AEPrefixPredicate : public AEIndexablePredicate
    {
    public:
        /// SEInvalidArgumentException for an empty prefix, and as the base.
        AEPrefixPredicate(
            AELikePredicate* in_likePredicate,
            AENamedRelationalExpr* in_relation,
            std::uint16_t in_column,
            const Support::kelvo_wstring& in_prefix,
            bool in_isWholePattern);

        bool NeedsRecheck() const override
        {
            return !m_isWholePattern;
        }

        AEPrefixPredicate* GetAsPrefixPredicate() override
        {
            return this;
        }

        const Support::kelvo_wstring& GetPrefix() const
        {
            return m_prefix;
        }

        bool IsWholePattern() const
        {
            return m_isWholePattern;
        }

    private:
        Support::kelvo_wstring m_prefix;
        bool m_isWholePattern;
    };
}
