#include "SQLEngine/AEProcessor/AETree/AENodeVisitor.h"

#include "SQLEngine/Parser/PSParserThrow.h"

namespace Kelvo::SQLEngine
{
    namespace
    {
        constexpr const char* NODE_VISITOR_UNIT = "AENodeVisitor";

        /// The node part of a node of any class. Every node class has AENode as its first,
        /// non-virtual base, so the node part starts where the object does; this lets the
        /// defaults serve classes that other units define (the node tests check the layout of
        /// each class).
        template <typename TNode>
        AENode* AsNode(TNode* in_node)
        {
            return reinterpret_cast<AENode*>(in_node);
        }
    }

    AENodeVisitor::~AENodeVisitor() = default;

    namespace
    {
        template <typename TNode>
        void Fallback(AENodeVisitor& in_visitor, TNode* in_node)
        {
            in_visitor.DefaultVisit(AsNode(in_node));
        }

        /// A cast is a scalar function: a visitor that handles those handles casts too.
        void Fallback(AENodeVisitor& in_visitor, AECastFn* in_node)
        {
            in_visitor.VisitScalarFn(reinterpret_cast<AEScalarFn*>(in_node));
        }
    }

#define AE_NODE_KIND(in_class, in_visit, in_enum, in_number, in_family, in_log) \
    void AENodeVisitor::Visit##in_visit(in_class* in_node)                      \
    {                                                                           \
        Fallback(*this, in_node);                                               \
    }
#include "SQLEngine/AEProcessor/AETree/AENodeKinds.def"
#undef AE_NODE_KIND

    void AENodeVisitor::DefaultVisit(AENode* /* in_node */)
    {
        PS_THROW_INVALID_OPR("DefaultVisit", NODE_VISITOR_UNIT);
    }
}
