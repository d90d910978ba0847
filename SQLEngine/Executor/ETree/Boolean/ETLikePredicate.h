#pragma once

#include <cstdint>
#include <memory>

#include "DSI/ICollation.h"
#include "DSI/ILikeMatcher.h"
#include "SQLEngine/Executor/ETree/Boolean/ETBooleanExpr.h"
#include "SQLEngine/Executor/ETree/ETCacheInvalidationListener.h"
#include "SQLEngine/Executor/ETree/Value/ETBinaryExprT.h"
#include "SQLEngine/Executor/ETree/Value/ETValueExpr.h"
#include "Support/SharedPtr.h"

namespace Kelvo::SQLEngine
{
    class AELikePredicate;

    using ETLikePredicateBase = ETBinaryExprT<ETBooleanExpr, ETValueExpr, ETValueExpr, ETValueExprPtr, ETValueExprPtr>;

    /// value LIKE pattern [ESCAPE escape], the backslash escaping without an ESCAPE clause. The compiled pattern and the last result are cached:
    /// the pattern is compiled again only when something the pattern or escape depends on has
    /// moved or changed, and matched again only when the value or the pattern may have
    /// changed. The materializer registers the two dependency flags (RegisterDependencies);
    /// both start invalidated.
    class ETLikePredicate : public ETLikePredicateBase
    {
    public:
        /// The three requests are made for the one operand metadata (cloned). The collation
        /// makes the matchers (its LIKE matcher factory, shared). The escape may be null.
        /// Match value and pattern must share their encoding (assertion failure otherwise).
        ETLikePredicate(
            Support::SqlTypeMetadata* in_metadata,
            ETValueExprPtr in_matchValue,
            ETValueExprPtr in_pattern,
            ETValueExprPtr in_escape,
            Support::SharedPtr<DSI::ICollation> in_matcherFactory,
            bool in_emptyStringIsNull);

        ~ETLikePredicate() override;

        void AcceptVisitor(ETNodeVisitor* in_visitor) override;

        ETNodeType GetNodeType() const override
        {
            return ET_NT_LIKE_PREDICATE;
        }

        Support::kelvo_wstring GetLogString() const override
        {
            return Support::kelvo_wstring("ETLikePredicate");
        }

        /// Match value, pattern, then escape.
        void Open() override;
        void Close() override;
        bool IsOpen() const override;
        void Reset() override;

        /// "InvalidEscapeChar" (SE_ERR_INVALID_ESC_CHAR, the server's 42604) for an escape that
        /// is not one character; the matcher raises 22025 "InvalidEscapeSequence" for an
        /// escape in the pattern not followed by "%", "_" or itself. A NULL escape is UNKNOWN.
        ETBoolean Evaluate() override;

        /// Registers the pattern flag with the operators and parameters that the algebraic
        /// node's pattern and escape read, and the value flag with those its match value
        /// reads. The node's operands must be materialized (assertion failures "expr",
        /// "etParam" otherwise).
        void RegisterDependencies(AELikePredicate& in_aeNode);

        /// The two dependency flags.
        ETCacheInvalidationListener* GetPatternListener()
        {
            return &m_patternListener;
        }

        ETCacheInvalidationListener* GetValueListener()
        {
            return &m_valueListener;
        }

    private:
        void CompilePattern();

        ETDataRequest m_matchValueRequest;
        ETDataRequest m_patternRequest;
        std::unique_ptr<ETDataRequest> m_escapeRequest;
        ETBoolean m_cachedResult = ET_FALSE;
        ETDependencyFlag m_patternListener{true};
        ETDependencyFlag m_valueListener{true};
        Support::SharedPtr<DSI::ICollation> m_matcherFactory;
        std::unique_ptr<DSI::ILikeMatcher> m_matcher;
        ETValueExprPtr m_escape;
        Support::SqlData* m_matchValueSqlData;
        Support::SqlData* m_patternValueSqlData;
        Support::SqlData* m_escapeSqlData = nullptr;
        /// The backslash in the pattern's encoding, the escape when no ESCAPE clause is given.
        std::uint8_t m_defaultEscape[8] = {};
        std::uint32_t m_defaultEscapeLength = 0;
        bool m_emptyStringIsNull;
    };
}
