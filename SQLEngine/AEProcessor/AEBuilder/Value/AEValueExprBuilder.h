#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "SQLEngine/AEProcessor/AEBuilder/AEParseTreeVisitor.h"
#include "SQLEngine/AEProcessor/AETree/AEValueExpr.h"
#include "SQLEngine/Parser/PSNonTerminalParseNode.h"
#include "SQLEngine/Parser/PSParseNode.h"
#include "Support/SharedPtr.h"

namespace Kelvo::SQLEngine
{
    class AEQueryScope;
    class DSIExtDataEngineContext;
    class ICoercionHandler;

    /// A new AEAdd, AESubtract, AEMultiply or AEDivide of the kind over the operands; any other
    /// kind is SEInvalidParseTreeException.
    AEValueExprPtr MakeArithmeticNode(AENodeType in_type, ICoercionHandler* in_handler, AEValueExprPtr in_left, AEValueExprPtr in_right);

    /// Builds the value expression of one parse node in a query scope: literals (a minus sign
    /// before an integer literal folds into it), NULL, DEFAULT, USER, dynamic parameters
    /// (registered with the engine's context by their number), interval and date, time and
    /// GUID literals, unary signs, + - * / and ||, the built-in aggregate functions, column
    /// references, scalar subqueries, function calls, CASE forms (COALESCE, NULLIF and IF
    /// among them), native values and conditions used as values (their truth as a bit).
    /// Operator chains are built without recursion, so the deepest expression the parser
    /// accepts builds on a small thread stack. Any other form is SEInvalidOperationException.
    class AEValueExprBuilder : public AEParseTreeVisitor
    {
    public:
        /// A null scope is SEInvalidArgumentException.
        explicit AEValueExprBuilder(const Support::SharedPtr<AEQueryScope>& in_scope);

        /// A null node is SEInvalidArgumentException.
        AEValueExprPtr Build(PSParseNode* in_node);

        /// Build for a value of an IN list or a VALUES row, whose parse node nothing reads
        /// after it is built: a literal written there hands its text over to the literal built.
        AEValueExprPtr BuildListValue(PSParseNode* in_node);

        /// The value of a literal node (no children, SEInvalidParseTreeException otherwise), as
        /// Build makes it, without a builder of its own: what a select list calls for its
        /// literal items. The scope tells whether the application reads wide text.
        static AEValueExprPtr BuildLiteral(const PSParseNode& in_node, const AEQueryScope& in_scope, bool in_isUnsigned);

        const Support::SharedPtr<AEQueryScope>& GetQueryScope() const
        {
            return m_queryScope;
        }

        void VisitNonTerminalParseNode(PSNonTerminalParseNode* in_node) override;
        void VisitFlagParseNode(PSFlagParseNode* in_node) override;
        void VisitIdentifierParseNode(PSIdentifierParseNode* in_node) override;
        void VisitLiteralParseNode(PSLiteralParseNode* in_node) override;
        void VisitIntervalLiteralParseNode(PSIntervalLiteralParseNode* in_node) override;
        void VisitParameterParseNode(PSParameterParseNode* in_node) override;

    private:
        AEValueExprPtr BuildLiteral(const PSParseNode& in_node, bool in_isUnsigned);
        void BuildIdentifier(PSParseNode* in_node);
        void BuildDatetimeOrGUIDLiteral(PSParseNode* in_node, std::int32_t in_literalType);
        void BuildIntervalLiteral(PSParseNode* in_node);
        void BuildDefault(PSParseNode* in_node);
        void BuildNull(PSParseNode* in_node);
        void BuildUser(PSParseNode* in_node);
        void BuildParameter(PSParameterParseNode* in_node);
        void BuildUnaryMinusSign(PSNonTerminalParseNode* in_node);
        void BuildUnaryPlusSign(PSNonTerminalParseNode* in_node);
        void BuildBinaryArithmetic(PSNonTerminalParseNode* in_node);
        void BuildAggrFunction(std::int32_t in_aggrFnId, PSNonTerminalParseNode* in_node);

        /// A plain query in value position, built in a child scope; other query forms come
        /// with the relational builder.
        void BuildSubQuery(PSNonTerminalParseNode* in_node);

        /// Builds a tree of signs and arithmetic operators bottom-up from an explicit stack,
        /// operands left to right; every other node below is built by a fresh builder.
        AEValueExprPtr BuildOperatorTree(PSNonTerminalParseNode* in_root);

        /// The operand of a sign whose child is a literal: the literal typed as signed, or,
        /// for a minus sign over an integer that fits, the negative literal itself (then
        /// out_signApplied is set).
        AEValueExprPtr BuildSignedLiteral(const PSParseNode& in_literal, bool in_isMinus, bool& out_signApplied);

        bool IsWide() const;

        DSIExtDataEngineContext* GetContext() const;

        ICoercionHandler* GetCoercionHandler() const;

        AEValueExprPtr m_nodePtr;
        Support::SharedPtr<AEQueryScope> m_queryScope;
    };

    /// Builds a column reference (catalog, schema, table, column) or a bare column name by
    /// resolving it in the scope.
    class AEColumnBuilder : public AEParseTreeVisitor
    {
    public:
        /// A null scope is SEInvalidArgumentException.
        explicit AEColumnBuilder(const Support::SharedPtr<AEQueryScope>& in_scope);

        /// A null node is SEInvalidArgumentException; a malformed reference or a star in value
        /// position is SEInvalidParseTreeException; resolution errors are the scope's.
        AEValueExprPtr Build(PSParseNode* in_node);

        /// Builds the column reference node in the scope.
        static AEValueExprPtr Build(const PSParseNode& in_node, const Support::SharedPtr<AEQueryScope>& in_scope);

        /// The column a column reference non-terminal names, resolved in the scope: what Build
        /// makes of it, for a caller that has told the node's kind already.
        /// The column node holds the scope: taken as the caller holds it, the node's hold is
        /// its only one.
        static AEValueExprPtr BuildReference(const PSParseNode& in_node, const Support::SharedPtr<AEQueryScope>& in_scope);

        /// The column name of an unqualified reference as lexed (UTF-8, delimiters removed) and
        /// whether it is delimited; empty for any other reference (qualified, made as a
        /// string), which is read in full.
        static std::string_view ReadPlainName(const PSParseNode& in_node, bool& out_delimited);

        /// ReadPlainName of a node known to be a non-terminal, forced in line where every
        /// plain reference is read: asked of the non-terminal itself, its count and parts are
        /// read without a virtual call, the parts in place.
        [[gnu::always_inline]] inline static std::string_view ReadPlainNameOf(const PSNonTerminalParseNode& in_reference, bool& out_delimited)
        {
            if (4 != in_reference.GetChildCount())
            {
                return {};
            }
            PSParseNode* const* const parts = in_reference.GetChildren();
            // The parser gives the missing parts of a reference one null node, so an
            // unqualified reference is told by one look at its kind; parts that differ are
            // asked one by one.
            const bool oneNode = (parts[0] == parts[1]) && (parts[1] == parts[2]);
            if (oneNode ? !IsNull(parts[0]) : (!IsNull(parts[0]) || !IsNull(parts[1]) || !IsNull(parts[2])))
            {
                return {};
            }
            const PSParseNode* const part = parts[3];
            if (PS_DT_IDENTIFIER != part->GetDataType())
            {
                return {};
            }
            const auto& identifier = static_cast<const PSIdentifierParseNode&>(*part);
            out_delimited = identifier.IsQuoted();
            return identifier.HasLexedName() ? identifier.GetLexedName() : std::string_view();
        }

        /// The written name of a column reference, its catalog and schema fitted to the
        /// connection (CatalogNotSupported, SchemaNotSupported); not resolved.
        static AEQColumnName GetQualifiedColumnName(DSIExtDataEngineContext* in_context, const PSParseNode& in_node);

        /// The same name read into io_name, every part of it replaced (a part the reference
        /// lacks becomes NULL).
        static void ReadQualifiedColumnName(DSIExtDataEngineContext* in_context, const PSParseNode& in_node, AEQColumnName& io_name);

        /// The catalog, schema and table a column reference (or star) node is qualified with,
        /// as written.
        static AEQColumnName GetQualifier(const PSParseNode& in_node);

        /// The written name of a column reference node.
        static AEQColumnName GetQColumnName(const PSParseNode& in_node);

        void VisitNonTerminalParseNode(PSNonTerminalParseNode* in_node) override;
        void VisitIdentifierParseNode(PSIdentifierParseNode* in_node) override;

    private:
        /// ReadPlainName, forced in line where every plain reference is read.
        [[gnu::always_inline]] inline static std::string_view ReadPlainNameInLine(const PSParseNode& in_node, bool& out_delimited);

        /// The qualifier parts and, with in_withColumn, the column of a reference node read
        /// into io_name.
        static void ReadWrittenName(const PSParseNode& in_node, bool in_withColumn, AEQColumnName& io_name);

        void BuildColumnName(PSIdentifierParseNode* in_node);
        static AEValueExprPtr Resolve(const AEQColumnName& in_name, AEQueryScope& io_scope);

        AEValueExprPtr m_nodePtr;
        Support::SharedPtr<AEQueryScope> m_queryScope;
    };
}
