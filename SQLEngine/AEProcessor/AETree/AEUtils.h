#pragma once

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "Support/LocalizableString.h"

#include "SQLEngine/AEProcessor/AETree/AENodeType.h"
#include "SQLEngine/Common/SEUtilities.h"
#include "Support/kelvo_wstring.h"

namespace Kelvo::Support
{
    class SqlTypeMetadata;
}

namespace Kelvo::DSI
{
    class DSIColumnMetadata;
    class IColumn;
}

namespace Kelvo::SQLEngine
{
    class AENode;
    class AERelationalExpr;
    class AEValueExpr;
    class DSIExtDataEngineContext;
    class PSParseNode;
    struct AEQColumnName;

    /// Set quantifier of an aggregate function.
    enum SESetQuantifier : std::int32_t
    {
        SE_SQ_ALL = 0,
        SE_SQ_DISTINCT = 1
    };

    /// Quantifier of a quantified comparison.
    enum SECompQuantifier : std::int32_t
    {
        SE_CQ_ALL = 0,
        SE_CQ_ANY = 1
    };

    /// Message parameters from texts, in order.
    std::vector<Support::LocalizableString> AEMakeTextParams(std::initializer_list<Support::kelvo_wstring> in_texts);

    /// Stateless helpers the tree's builder, checks and node classes share.
    class AEUtils
    {
    public:
        /// Fits a written catalog and schema to the connection's naming levels: a catalog on a
        /// connection without catalogs raises CatalogNotSupported; a schema on one without
        /// schemas raises SchemaNotSupported, or becomes the catalog when no catalog was
        /// written and catalogs exist. With in_useCurrentCatalog an unwritten catalog becomes
        /// the connection's current one. Nothing changes when it throws.
        static void AdjustCatalogAndSchema(
            DSIExtDataEngineContext* in_context,
            Support::kelvo_wstring& io_catalog,
            Support::kelvo_wstring& io_schema,
            bool in_useCurrentCatalog);

        /// The first repeated name raises CorrelationSpecNonUniqueColumns (with a correlation
        /// name) or NonUniqueColRef. Without in_caseSensitive, names differing in case repeat,
        /// alike under every locale.
        static void CheckNameUniqueness(
            bool in_caseSensitive,
            const std::vector<Support::kelvo_wstring>& in_names,
            const Support::kelvo_wstring& in_correlationName);

        /// A null entry raises InvalidSqlDataTypeSpecified ("NULL").
        static void CheckNativeParameterForNullMetadata(const std::vector<Support::SqlTypeMetadata*>& in_metadata);

        /// InvalidOpDriverReadOnly with in_statementType when the connection is read only.
        static void CheckReadOnly(DSIExtDataEngineContext* in_context, const Support::kelvo_wstring& in_statementType);

        /// The type an IN list or a quantified comparison uses for two operand types.
        static std::int16_t GetDominantSqlType(std::int16_t in_first, std::int16_t in_second);

        /// Copies nullability, coercibility and (shared) collation of the column into the record.
        static void CopyColMetadata(const DSI::IColumn* in_column, DSI::DSIColumnMetadata* in_metadata);

        /// Whether a property's text is "Y" (NULL is not).
        static bool IsYes(const Support::kelvo_wstring& in_value);

        /// Name equality under one mode: exact when in_caseSensitive, otherwise folding case
        /// alike under every locale (no Turkish dotless i).
        static bool NamesEqual(const Support::kelvo_wstring& in_left, const Support::kelvo_wstring& in_right, bool in_caseSensitive);

        /// Whether the subtree holds an aggregate function or a subquery; false for null.
        static bool ContainsAggrFnOrSubQuery(AENode* in_node);

        /// What a subtree (a query, a subquery) reads from outside itself. What it defines
        /// itself, nested subqueries included, is not outside: a nested subquery's reference
        /// to a relation of the subtree is no reference out of it.
        struct OuterReads
        {
            /// A column of a relation the subtree does not define (a correlation); also an
            /// outer-reference column whose relation is not known.
            bool m_readsOuterRelation = false;
            /// A proxy of a relation the subtree does not define (an enclosing query's group
            /// key or aggregate, as HAVING and the select list of a grouped query pass them
            /// in); also a proxy whose aggregation is not known yet.
            bool m_readsOuterAggregate = false;
        };

        /// One walk of the subtree (not null: assertion).
        static OuterReads FindOuterReads(AENode* in_node);

        /// Whether the query reads a value of an enclosing query, so that it must be run again
        /// for each of that query's rows: a correlated derived table, or anything
        /// FindOuterReads finds.
        static bool ReadsEnclosingQuery(AERelationalExpr* in_query);

        /// The first node of the kind in pre-order from in_root; null when none.
        static AENode* FindFirstNodeOfType(AENode* in_root, AENodeType in_type);

        /// The first parse node of the data type (an identifier must also have the text
        /// in_name); null when none.
        static PSParseNode* FindFirstParseNodeOfType(
            PSParseNode* in_root,
            std::int32_t in_dataType,
            const Support::kelvo_wstring& in_name);

        /// "c.s.t.col", "t.col", "c..t.col" or "col"; SEInvalidArgumentException for an empty
        /// column part.
        static Support::kelvo_wstring GetQColString(const AEQColumnName& in_name);
        static Support::kelvo_wstring GetQColString(const AEValueExpr* in_expr);

        static SESetQuantifier GetSetQuantifier(const PSParseNode* in_parent, std::uint32_t in_childIndex);

        static bool IsCommonTypeUnsigned(std::int16_t in_sqlType, bool in_firstUnsigned, bool in_secondUnsigned);

        static bool IsParameterOrNegatedParameter(const AENode* in_node);

        static bool IsTypeNumeric(const Support::SqlTypeMetadata* in_metadata);

        /// Removes one pair of enclosing in_quote texts; a lone quote becomes empty.
        static Support::kelvo_wstring StripQuotes(const Support::kelvo_wstring& in_text, const Support::kelvo_wstring& in_quote);

        static SEComparisonType TranslatePTComparisonType(std::int32_t in_nonTerminalType);

        static SECompQuantifier TranslatePTQuantifierFlag(std::int32_t in_flag);
    };
}
