#pragma once

#include <set>

#include "SQLEngine/Common/ETInvalidationFlag.h"

namespace Kelvo::SQLEngine
{
    class AENode;
    class AEParameter;
    class AERelationalExpr;
    class ETParameterData;
    class ETRelationalExpr;

    /// A mix-in of execution objects that cache something computed from other operators' rows
    /// or from parameters. The operators and parameter data it registered with set the flag
    /// when they move or change; the owner clears it when it recomputes. A listener outlives
    /// the nodes it registered with (both live in one tree).
    class ETCacheInvalidationListener : public ETInvalidationFlag
    {
    public:
        virtual ~ETCacheInvalidationListener() = default;

        /// Registers this listener with every execution operator and every parameter datum
        /// that the algebraic subtree reads (its column references, proxy columns and
        /// parameters), except the operator of in_excludedRelation (null excludes nothing).
        /// The subtree must be materialized: a reference without an execution operator, or a
        /// parameter without its datum, is an assertion failure ("expr", "etParam") that
        /// registers nothing. SEInvalidArgumentException for a null node. The walk is
        /// iterative: trees as deep as the parser allows fit on a small stack.
        void RegisterDependencies(AENode* in_aeNode, AERelationalExpr* in_excludedRelation);

    protected:
        explicit ETCacheInvalidationListener(bool in_isInvalidated) : ETInvalidationFlag(in_isInvalidated)
        {
        }

        ETCacheInvalidationListener(const ETCacheInvalidationListener&) = default;
        ETCacheInvalidationListener& operator=(const ETCacheInvalidationListener&) = default;
    };

    /// Collects what the algebraic subtree under in_aeRoot depends on, in sets ordered by
    /// address (each dependency once): with the two algebraic sets, the relations its column
    /// references and proxy columns name and its parameters; with the two execution sets, the
    /// execution operators those relations were materialized into (a column's own recorded
    /// operator first) and the datums attached to the parameters. Either pair or both may be
    /// given; anything else is an assertion failure. References to in_excludedRelation are
    /// left out (null excludes nothing). A reference without an execution operator ("expr")
    /// or a parameter without datum ("etParam") is an assertion failure, after which the sets
    /// are as they were. SEInvalidArgumentException for a null root.
    void ExtractDependenciesHelper(
        AENode* in_aeRoot,
        AERelationalExpr* in_excludedRelation,
        std::set<AERelationalExpr*>* out_aeRelations,
        std::set<AEParameter*>* out_aeParameters,
        std::set<ETRelationalExpr*>* out_etRelations,
        std::set<ETParameterData*>* out_etParam);

    /// The algebraic relations and parameters alone (for planning, before anything is
    /// materialized).
    void ExtractDependenciesHelper(
        AENode* in_aeRoot,
        AERelationalExpr* in_excludedRelation,
        std::set<AERelationalExpr*>& out_aeRelations,
        std::set<AEParameter*>& out_aeParameters);

    /// A plain listener object for owners that keep several dependency flags (LIKE keeps one
    /// for its pattern and one for its value).
    class ETDependencyFlag : public ETCacheInvalidationListener
    {
    public:
        explicit ETDependencyFlag(bool in_isInvalidated) : ETCacheInvalidationListener(in_isInvalidated)
        {
        }
    };
}
