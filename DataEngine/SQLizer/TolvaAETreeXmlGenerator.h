#pragma once
// The algebraic tree of a prepared statement as one line of XML, for the driver's trace log.
// Written for people and log tools; nothing reads it back.

#include <string>

#include "SQLEngine/AEProcessor/AETree/AENodeVisitor.h"

namespace Kelvo::Tolva
{
    /// Every node becomes an element named after its kind ("UNKNOWN" for kinds without a
    /// name) with id="<the node's address>" (all 64 bits, so two live nodes never share an
    /// id, and a proxy column's ref names the id of the expression it stands for), the kind's
    /// attributes, then its children in order. Names and values in attributes are
    /// XML-escaped. The walk keeps its own stack, so a deep tree cannot exhaust the thread's.
    class TolvaAETreeXmlGenerator : public SQLEngine::AENodeVisitor
    {
    public:
        TolvaAETreeXmlGenerator() = default;

        /// Replaces out_xml with the tree under in_root (nothing for a null root).
        void Generate(SQLEngine::AENode* in_root, std::string& out_xml);

        /// The start of the node's element: "<", the name, the id and the attributes, without
        /// the closing ">" or "/>". Every visit ends here.
        void DefaultVisit(SQLEngine::AENode* in_node) override;

    private:
        std::string* m_out = nullptr;
    };
}
