#pragma once

#include <map>
#include <memory>

namespace Kelvo::SQLEngine
{
    class AENode;
    class AERelationalExpr;
    class AEWithClause;

    /// Moves the references of a fresh copy (columns to their relations, proxy columns to the
    /// relations they stand for, common table expressions to their WITH clause) from the
    /// source tree into the copy.
    ///
    /// Strict, for the copy of a whole statement: a reference whose target has no copy is an
    /// internal error (SELogicErrorException), since it would dangle once the source is freed.
    /// Lenient, for the copy of a part of a tree: such a reference is left as it is.
    ///
    /// The copy is walked twice without recursion: first every copied relation and WITH
    /// clause is recorded, then the references are fixed, so a reference finds its target
    /// wherever in the copy that stands. The subtrees TOP holds outside its children are
    /// walked too.
    class AECloneValidator
    {
    public:
        explicit AECloneValidator(bool in_isStrict);

        /// SEInvalidArgumentException for null; AEInvalidAetException for a reference that is
        /// not set; SELogicErrorException (strict) for one outside the copy. References already
        /// moved stay moved; the caller drops the copy.
        void Validate(AENode* io_node);

        /// The copy recorded for a source relation, or null.
        AERelationalExpr* GetClone(const AERelationalExpr& in_original) const;

        /// Runs a strict check on a fresh copy of a statement and hands it back; on failure
        /// the copy is freed and the error passes.
        template <typename TNode>
        static std::unique_ptr<TNode> ValidateStrict(std::unique_ptr<TNode> in_copy)
        {
            AECloneValidator validator(true);
            validator.Validate(in_copy.get());
            return in_copy;
        }

    private:
        /// Whether the relation is itself one of the copy's nodes (a copy constructor may
        /// already have moved a reference).
        bool IsCopy(const AERelationalExpr& in_relation) const;

        void CacheClone(AERelationalExpr& in_copy);
        void CacheClone(AEWithClause& in_copy);
        void FixReferences(AENode& io_node) const;

        /// The copy a reference must point at: the target itself when it is in the copy,
        /// else the target's copy; null (lenient) or SELogicErrorException (strict) when it
        /// has none; AEInvalidAetException for no target.
        AERelationalExpr* CopyOfTarget(AERelationalExpr* in_target) const;

        /// SELogicErrorException in strict mode.
        void Outside(int in_line) const;

        std::map<const AERelationalExpr*, AERelationalExpr*> m_cloneMap;
        std::map<const AEWithClause*, AEWithClause*> m_withClauseCloneMap;
        bool m_isStrict;
    };
}
