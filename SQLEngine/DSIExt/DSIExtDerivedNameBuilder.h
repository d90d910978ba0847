#pragma once

#include <vector>

#include "Support/kelvo_wstring.h"

namespace Kelvo::SQLEngine
{
    class PSParseNode;

    /// The custom behaviour provider's default namer of derived expressions: the name of an
    /// expression that has none is built from its operands.
    class DSIExtDerivedNameBuilder
    {
    public:
        DSIExtDerivedNameBuilder() = default;
        DSIExtDerivedNameBuilder(const DSIExtDerivedNameBuilder&) = delete;
        DSIExtDerivedNameBuilder& operator=(const DSIExtDerivedNameBuilder&) = delete;

        virtual ~DSIExtDerivedNameBuilder();

        /// The expression's own name, or, when that is NULL, its operands joined by "_" (a
        /// token gives its text, a character literal without its quotes, a non-terminal its
        /// SQL-92 text as PSSql92Generator::GenerateSqlFragment writes it); then "_" and the
        /// qualifier unless the qualifier is NULL. The name is also written to out_name. The
        /// generator's refusals of a node pass through unchanged.
        virtual Support::kelvo_wstring BuildName(
            Support::kelvo_wstring& out_name,
            const Support::kelvo_wstring& in_qualifier,
            const Support::kelvo_wstring& in_expressionName,
            const std::vector<const PSParseNode*>& in_operands);
    };
}
