#pragma once

#include "SQLEngine/Parser/PSParseNodeVisitor.h"
#include "Support/kelvo_wstring.h"

namespace Kelvo::SQLEngine
{
    class PSParseNode;
    class PSSql92Generator;

    /// The SQL-92 generator's visitor: each visit asks the generator for the text of the
    /// node's construct and keeps it until the next visit, which overwrites it. A null node
    /// visited is SEInvalidOperationException (an optional part must be tested before it is
    /// written); a null pointer is SEInvalidArgumentException.
    class PSParseTreeSqlVisitor : public PSParseNodeVisitor
    {
    public:
        /// The generator is not owned; it owns this visitor.
        explicit PSParseTreeSqlVisitor(PSSql92Generator* in_generator);

        PSParseTreeSqlVisitor(const PSParseTreeSqlVisitor&) = delete;
        PSParseTreeSqlVisitor& operator=(const PSParseTreeSqlVisitor&) = delete;

        ~PSParseTreeSqlVisitor() override;

        /// By the node's kind; the kinds that only their parent writes (clauses, most lists)
        /// and the statements other than the select forms and the procedure call are
        /// SEInvalidArgumentException.
        void VisitNonTerminalParseNode(PSNonTerminalParseNode* in_node) override;
        void VisitNullParseNode(PSNullParseNode* in_node) override;
        void VisitFlagParseNode(PSFlagParseNode* in_node) override;
        void VisitIdentifierParseNode(PSIdentifierParseNode* in_node) override;

        /// "?", or nothing for an argument left out of a procedure call.
        void VisitParameterParseNode(PSParameterParseNode* in_node) override;

        /// By the literal type; the date, time, timestamp and GUID literal types are written by
        /// their parent and are SEInvalidArgumentException here.
        void VisitLiteralParseNode(PSLiteralParseNode* in_node) override;
        void VisitIntervalLiteralParseNode(PSIntervalLiteralParseNode* in_node) override;
        void VisitIntervalDataTypeParseNode(PSIntervalDataTypeParseNode* in_node) override;
        void VisitScalarOrAggrFnParseNode(PSScalarOrAggrFnParseNode* in_node) override;

        /// A copy of the text of the node visited last.
        virtual Support::kelvo_wstring GetResult() const;

    private:
        /// The text of a non-terminal by its kind. The kinds that need texts of their own are
        /// handled apart, which keeps the frame of this step, taken once per tree level, small.
        Support::kelvo_wstring TextOfNonTerminal(const PSParseNode* in_node);

        /// A scalar or aggregate function, by its name.
        [[gnu::noinline]] Support::kelvo_wstring TextOfFunction(const PSParseNode* in_node);

        /// A select form met as a child, in parentheses.
        [[gnu::noinline]] Support::kelvo_wstring TextOfQuery(const PSParseNode* in_node);

        PSSql92Generator* m_generator;
        Support::kelvo_wstring m_result;
    };
}
