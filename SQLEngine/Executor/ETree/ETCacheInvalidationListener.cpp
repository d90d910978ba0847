/*
 * Finds the relations and parameters an algebraic subtree reads and hooks a caching object up to
 * their execution counterparts. RegisterDependencies asks the six-argument
 * ExtractDependenciesHelper for the execution sets and then registers the listener with each
 * member. The helper walks the tree into a private Dependencies object and copies nothing to the
 * caller until the walk has succeeded. The four-argument overload runs the same walk for the
 * algebraic sets alone.
 */
#include "SQLEngine/Executor/ETree/ETCacheInvalidationListener.h"

#include "SQLEngine/AEProcessor/AETree/AENodeType.h"
#include "SQLEngine/AEProcessor/AETree/AETreeWalker.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AENamedRelationalExpr.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AERelationalExpr.h"
#include "SQLEngine/AEProcessor/AETree/Value/AEColumn.h"
#include "SQLEngine/AEProcessor/AETree/Value/AEParameter.h"
#include "SQLEngine/AEProcessor/AETree/Value/AEProxyColumn.h"
#include "SQLEngine/Common/ETParameterData.h"
#include "SQLEngine/Executor/ETree/ETRelationalExpr.h"
#include "Support/Assertions.h"

namespace Kelvo::SQLEngine
{
    namespace
    {
        /// The sets of one collection, filled apart from the caller's so that a failing walk
        /// leaves those untouched.
        struct Dependencies
        {
            // The helper fills this struct by position, so the order of the fields must match its
            // initializer list.
            bool m_wantsAe;
            bool m_wantsEt;
            // Compared by address; null means that no relation is left out.
            AERelationalExpr* m_excluded;
            std::set<AERelationalExpr*> m_aeRelations;
            std::set<AEParameter*> m_aeParameters;
            std::set<ETRelationalExpr*> m_etRelations;
            std::set<ETParameterData*> m_etParameters;

            /// A reference to a column of in_relation (null when the reference has lost its
            /// relation); in_materialized is the execution operator recorded on the reference
            /// itself, which wins over the relation's.
            void AddRelation(AERelationalExpr* in_relation, ETRelationalExpr* in_materialized)
            {
                // A reference without relation belongs to no excluded relation, even when
                // nothing is excluded: it still reads its materialized operator's rows.
                if ((nullptr != in_relation) && (in_relation == m_excluded))
                {
                    return;
                }
                // The two sides differ for a reference that has lost its relation: it adds nothing
                // to the algebraic set but still adds its recorded operator to the execution set.
                if (m_wantsAe && (nullptr != in_relation))
                {
                    m_aeRelations.insert(in_relation);
                }
                if (m_wantsEt)
                {
                    ETRelationalExpr* expr = in_materialized;
                    // The relation's own operator is only a fallback. With neither a recorded
                    // operator nor a relation, expr stays null and the assertion below stops the
                    // walk.
                    if ((nullptr == expr) && (nullptr != in_relation))
                    {
                        expr = in_relation->GetExecutionNode();
                    }
                    KELVO_ASSERT(expr);
                    m_etRelations.insert(expr);
                }
            }

            void AddColumn(AEColumn& in_column)
            {
                // The relation pointer outlives the relation itself: once the relation is gone
                // only the recorded operator is left to read.
                AERelationalExpr* relation = in_column.HasNamedRelation() ? in_column.GetNamedRelationalExpr() : nullptr;
                AddRelation(relation, ETRelationalExpr::Of(in_column.GetMaterializedRelation()));
            }

            // The recorded relation of a proxy column is an algebraic one, so its execution node
            // has to be fetched first. If that node is null, AddRelation falls back to the
            // execution node of the proxy's own relation.
            void AddProxyColumn(AEProxyColumn& in_proxy)
            {
                AERelationalExpr* materialized = in_proxy.GetMaterializedRelationalExpr();
                AddRelation(in_proxy.GetRelationalExpr(), (nullptr == materialized) ? nullptr : materialized->GetExecutionNode());
            }

            void AddParameter(AEParameter& in_parameter)
            {
                if (m_wantsAe)
                {
                    m_aeParameters.insert(&in_parameter);
                }
                // The datum is demanded only when execution sets are wanted, so an algebraic
                // collection also works on parameters that have none yet. The excluded relation
                // plays no part for parameters.
                if (m_wantsEt)
                {
                    ETParameterData* etParam = in_parameter.GetExecutionParameterData();
                    KELVO_ASSERT(etParam);
                    m_etParameters.insert(etParam);
                }
            }
        };
    }

    // Works in two phases: the whole subtree is collected before the first registration, so a
    // failed collection leaves no half-registered listener. The sets also remove duplicates: three
    // columns of one relation lead to a single registration with its operator.
    void ETCacheInvalidationListener::RegisterDependencies(AENode* in_aeNode, AERelationalExpr* in_excludedRelation)
    {
        std::set<ETRelationalExpr*> relations;
        std::set<ETParameterData*> parameters;
        ExtractDependenciesHelper(in_aeNode, in_excludedRelation, nullptr, nullptr, &relations, &parameters);
        for (auto relIt = relations.begin(); relIt != relations.end(); ++relIt)
        {
            KELVO_ASSERT(*relIt);
            (*relIt)->RegisterCacheInvalidationListener(this);
        }
        for (ETParameterData* parameter : parameters)
        {
            parameter->RegisterCacheInvalidationListener(this);
        }
    }

    void ExtractDependenciesHelper(
        AENode* in_aeRoot,
        AERelationalExpr* in_excludedRelation,
        std::set<AERelationalExpr*>* out_aeRelations,
        std::set<AEParameter*>* out_aeParameters,
        std::set<ETRelationalExpr*>* out_etRelations,
        std::set<ETParameterData*>* out_etParam)
    {
        // One complete pair is enough. A pair counts as wanted only if both its pointers are set,
        // so a single set passed beside a complete pair is left untouched.
        KELVO_ASSERT((out_aeParameters && out_aeRelations) || (out_etRelations && out_etParam));
        Dependencies found{
            (nullptr != out_aeParameters) && (nullptr != out_aeRelations),
            (nullptr != out_etRelations) && (nullptr != out_etParam),
            in_excludedRelation,
            {},
            {},
            {},
            {}};

        // Iterative: the subtree may be as deep as the parser allows.
        AETreeWalker walker(in_aeRoot);
        while (walker.HasMore())
        {
            AENode* currNode = walker.GetNext();
            KELVO_ASSERT(currNode);
            // The node type is checked before the matching GetAs call, which keeps each conversion
            // to the class that the code announces.
            switch (currNode->GetNodeType())
            {
                case AE_NT_VX_COLUMN:
                    found.AddColumn(*currNode->GetAsValueExpr()->GetAsColumn());
                    break;
                case AE_NT_VX_PROXY_COLUMN:
                    found.AddProxyColumn(*currNode->GetAsValueExpr()->GetAsProxyColumn());
                    break;
                case AE_NT_VX_PARAMETER:
                    found.AddParameter(*currNode->GetAsValueExpr()->GetAsParameter());
                    break;
                // Other nodes add no dependency themselves; columns and parameters beneath them
                // come up as separate nodes of the walk.
                default:
                    break;
            }
        }

        // Merging relinks set nodes without allocating, so the results are handed over without a
        // failure halfway. Entries the caller already has stay behind in found: {A} merged with
        // {A, B} gives {A, B}.
        if (found.m_wantsAe)
        {
            out_aeRelations->merge(found.m_aeRelations);
            out_aeParameters->merge(found.m_aeParameters);
        }
        if (found.m_wantsEt)
        {
            out_etRelations->merge(found.m_etRelations);
            out_etParam->merge(found.m_etParameters);
        }
    }

    void ExtractDependenciesHelper(
        AENode* in_aeRoot,
        AERelationalExpr* in_excludedRelation,
        std::set<AERelationalExpr*>& out_aeRelations,
        std::set<AEParameter*>& out_aeParameters)
    {
        // Null execution sets switch m_wantsEt off, so the assertions on operators and datums are
        // not reached and the tree need not be materialized.
        ExtractDependenciesHelper(in_aeRoot, in_excludedRelation, &out_aeRelations, &out_aeParameters, nullptr, nullptr);
    }
}
