/*
 * Turns an engine tree into a single run of XML text, one element per node. Generate walks the
 * tree with a stack of XmlFrame entries of its own instead of recursion, so the depth of a tree
 * costs heap and not call stack. For each node it calls AcceptVisitor, and DefaultVisit writes the
 * element's name, id and attributes through m_out, which Generate must have pointed at the output
 * string first. The start tag is left unfinished by the visit; Generate then ends it in short form
 * or opens it for the nodes inside. Helper functions map engine numbers to fixed words and escape
 * text that comes from the statement.
 */
#include "DataEngine/SQLizer/TolvaAETreeXmlGenerator.h"

#include <charconv>
#include <cstdint>
#include <vector>

#include "SQLEngine/AEProcessor/AEBuilder/AEScalarFnMetadataFactory.h"
#include "SQLEngine/Common/AEScalarFnTable.h"
#include "SQLEngine/AEProcessor/AETree/Boolean/AEComparison.h"
#include "SQLEngine/AEProcessor/AETree/Boolean/AEQuantifiedComparison.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AEJoin.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AESetOperation.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AESort.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AESubQuery.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AETable.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AETop.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AETopNSort.h"
#include "SQLEngine/AEProcessor/AETree/Value/AEAggrFunction.h"
#include "SQLEngine/AEProcessor/AETree/Value/AEColumn.h"
#include "SQLEngine/AEProcessor/AETree/Value/AELiteral.h"
#include "SQLEngine/AEProcessor/AETree/Value/AEParameter.h"
#include "SQLEngine/AEProcessor/AETree/Value/AEProxyColumn.h"
#include "SQLEngine/AEProcessor/AETree/Value/AERename.h"
#include "SQLEngine/AEProcessor/AETree/Value/AEScalarFn.h"
#include "SQLEngine/DSIExt/DSIExtCustomFunctions.h"
#include "SQLEngine/DSIExt/DSIExtResultSet.h"
#include "Support/TypedDataWrapper/SqlTypeMetadata.h"

namespace Kelvo::Tolva
{
    using namespace Kelvo::SQLEngine;

    namespace
    {
        // Maps a node kind to its element name. Generate stores the same result for the end tag
        // that DefaultVisit writes in the start tag, so both must come from here. The strings are
        // literals and can be kept as plain pointers. The names are not unique: a relational
        // subquery and a value subquery are both SUBQUERY, and a kind without a case becomes
        // UNKNOWN.
        const char* XmlElementName(AENodeType in_type)
        {
            switch (in_type)
            {
                case AE_NT_BX_AND: return "AND";
                case AE_NT_BX_BOOLEAN_TRUE: return "BOOLEANTRUE";
                case AE_NT_BX_COMPARISON: return "COMPARISON";
                case AE_NT_BX_EXISTS: return "EXISTSPREDICATE";
                case AE_NT_BX_IN: return "INPREDICATE";
                case AE_NT_BX_LIKE: return "LIKEPREDICATE";
                case AE_NT_BX_NOT: return "NOT";
                case AE_NT_BX_NULL: return "NULLPREDICATE";
                case AE_NT_BX_OR: return "OR";
                case AE_NT_BX_QUANTIFIED_COMPARISON: return "QUANTIFIEDCOMPARISON";
                case AE_NT_RX_AGGREGATE: return "AGGREGATE";
                case AE_NT_RX_CROSSJOIN: return "CROSSJOIN";
                case AE_NT_RX_DISTINCT: return "DISTINCT";
                case AE_NT_RX_EXCEPT: return "EXCEPT";
                case AE_NT_RX_INTERSECT: return "INTERSECT";
                case AE_NT_RX_JOIN: return "JOIN";
                case AE_NT_RX_PROCEDURE: return "PROCEDURE";
                case AE_NT_RX_PROJECT: return "PROJECT";
                case AE_NT_RX_SELECT: return "SELECT";
                case AE_NT_RX_SUBQUERY: return "SUBQUERY";
                case AE_NT_RX_TABLE: return "TABLE";
                case AE_NT_RX_TABLE_CONSTRUCTOR: return "TABLECONSTRUCTOR";
                case AE_NT_RX_TOP: return "TOP";
                case AE_NT_RX_UNION: return "UNION";
                case AE_NT_RX_TOPNSORT: return "TOPNSORT";
                case AE_NT_RX_SORT: return "SORT";
                case AE_NT_STMT_CREATEINDEX: return "CREATEINDEX";
                case AE_NT_STMT_CREATETABLE: return "CREATETABLE";
                case AE_NT_STMT_DROPINDEX: return "DROPINDEX";
                case AE_NT_STMT_DROPTABLE: return "DROPTABLE";
                case AE_NT_STMT_INSERT: return "INSERT";
                case AE_NT_STMT_INSERTDEFAULTS: return "INSERTDEFAULTS";
                case AE_NT_STMT_PROCEDURECALL: return "PROCEDURECALL";
                case AE_NT_STMT_QUERY: return "QUERY";
                case AE_NT_STMT_SEARCHEDDELETE: return "SEARCHEDDELETE";
                case AE_NT_STMT_SEARCHEDUPDATE: return "SEARCHEDUPDATE";
                case AE_NT_SET_CLAUSE: return "SETCLAUSE";
                case AE_NT_SET_CLAUSE_LIST: return "SETCLAUSELIST";
                case AE_NT_VALUELIST: return "VALUELIST";
                case AE_NT_VX_ADD: return "ADD";
                case AE_NT_VX_AGGR_FN: return "AGGR_FN";
                case AE_NT_VX_COLUMN: return "COLUMN";
                case AE_NT_VX_COUNTSTAR: return "COUNTSTAR";
                case AE_NT_VX_DEFAULT: return "DEFAULT";
                case AE_NT_VX_DIVIDE: return "DIVIDE";
                case AE_NT_VX_INTERVAL_LITERAL: return "INTERVAL_LITERAL";
                case AE_NT_VX_LITERAL: return "LITERAL";
                case AE_NT_VX_MULTIPLY: return "MULTIPLY";
                case AE_NT_VX_NEGATE: return "NEGATE";
                case AE_NT_VX_NULL: return "NULL";
                case AE_NT_VX_PARAMETER: return "PARAMETER";
                case AE_NT_VX_PROXY_COLUMN: return "PROXY_COLUMN";
                case AE_NT_VX_RENAME: return "RENAME";
                case AE_NT_VX_SCALAR_FN: return "SCALARFN";
                case AE_NT_VX_SEARCHED_CASE: return "SEARCHEDCASE";
                case AE_NT_VX_SEARCHED_WHEN_CLAUSE: return "SEARCHEDWHENCLAUSE";
                case AE_NT_VX_CASE_VALUE_REF: return "CASEVALUEREF";
                case AE_NT_VX_SIMPLE_CASE: return "SIMPLECASE";
                case AE_NT_VX_SIMPLE_WHEN_CLAUSE: return "SIMPLEWHENCLAUSE";
                case AE_NT_VX_SUBTRACT: return "SUBTRACT";
                case AE_NT_VX_VALUE_SUBQUERY: return "SUBQUERY";
                default: return "UNKNOWN";
            }
        }

        /// The name of a value in a table of names by number, "UNKNOWN" outside it.
        template <std::size_t N>
        const char* XmlEnumName(const char* const (&in_names)[N], std::int64_t in_value)
        {
            // Both bounds are tested on the signed 64-bit value before it is used as an index, so
            // a negative number cannot turn into a large one. With the eight aggregate names, 7
            // gives SUM, 5 hits an empty slot and 8 lies past the end; the last two both give
            // UNKNOWN.
            const char* name = ((0 <= in_value) && (in_value < static_cast<std::int64_t>(N))) ? in_names[in_value] : nullptr;
            return (nullptr == name) ? "UNKNOWN" : name;
        }

        // In this table and those below, the position is the engine's numeric value: comparison
        // type 3 reads as GE. Entries must therefore keep the order of the engine's enumerations,
        // and a value without a name needs a nullptr in its place, or every later name moves by
        // one.
        constexpr const char* XML_COMPARISON_NAMES[] = {"EQ", "NE", "GT", "GE", "LT", "LE"};
        // Shared by plain and interval literals: both the literal type and the interval type index
        // it. The two empty slots at 6 and 7 keep TIME at 8 and the interval names from 11 to 23.
        constexpr const char* XML_LITERAL_NAMES[] = {
            "APPROXNUM", "BINARY", "CHARSTR", "DATATYPE", "DATE", "DECIMAL", nullptr, nullptr,
            "TIME", "TIMESTAMP", "UNSIGNED INTEGER", "INTERVAL YEAR", "INTERVAL YEAR MONTH", "INTERVAL MONTH",
            "INTERVAL DAY", "INTERVAL DAY HOUR", "INTERVAL DAY MINUTE", "INTERVAL DAY SECOND", "INTERVAL HOUR",
            "INTERVAL HOUR MINUTE", "INTERVAL HOUR SECOND", "INTERVAL MINUTE", "INTERVAL MINUTE SECOND",
            "INTERVAL SECOND"};
        constexpr const char* XML_JOIN_NAMES[] = {"INNER", "LEFT OUTER", "RIGHT OUTER", "FULL OUTER"};
        constexpr const char* XML_QUANTIFIER_NAMES[] = {"ALL", "ANY"};
        // Slots 5 and 6 have no name here and come out as UNKNOWN; they hold SUM at 7.
        constexpr const char* XML_AGGREGATE_NAMES[] = {"AVG", "COUNT", "COUNT STAR", "MAX", "MIN", nullptr, nullptr, "SUM"};
        constexpr const char* XML_SET_QUANTIFIER_NAMES[] = {"ALL", "DISTINCT"};
        /// A built-in function by its name and variant suffix ("LOCATE2"), where the log shows
        /// that name; a function known only by its name is "CUSTOM".
        const char* XmlScalarFnName(std::int32_t in_id)
        {
            // Answered before the table is searched, because this number says only that the
            // function is known by name. Its actual name still reaches the output through the
            // scalarFnName attribute.
            if (AE_SCALAR_FN_BY_NAME == in_id)
            {
                return "CUSTOM";
            }
            const AEScalarFnInfo* row = AEFindScalarFn(in_id);
            // Finding a row is not enough: its label is shown only when the row allows it
            // everywhere. Otherwise the result is the same UNKNOWN as for a number with no row.
            return ((nullptr != row) && (AEScalarFnLabelUse::Everywhere == row->m_labelUse)) ? row->m_label : "UNKNOWN";
        }

        // Appends text with the five characters that XML reserves replaced by entities, which
        // suits a value between double quotes. Going byte by byte is correct for UTF-8, since
        // every byte of a multi-byte character is above the ASCII range and so falls to the
        // default case unchanged.
        void AppendXmlEscaped(const std::string& in_text, std::string& io_out)
        {
            for (const char character : in_text)
            {
                switch (character)
                {
                    case '"': io_out += "&quot;"; break;
                    case '&': io_out += "&amp;"; break;
                    case '\'': io_out += "&apos;"; break;
                    case '<': io_out += "&lt;"; break;
                    case '>': io_out += "&gt;"; break;
                    default: io_out += character; break;
                }
            }
        }

        void AppendXmlNumber(std::uint64_t in_value, std::string& io_out)
        {
            // The largest 64-bit value, 18446744073709551615, has 20 digits, so 24 characters
            // always suffice and the conversion result needs no error check. to_chars writes no
            // terminator, which is why the append below takes the end pointer it returns.
            char digits[24];
            const std::to_chars_result result = std::to_chars(digits, digits + sizeof(digits), in_value);
            io_out.append(digits, result.ptr);
        }

        // Uses the node's address, in decimal, as its identity. It is distinct among nodes that
        // live at the same time, but it changes between runs and must not be compared across
        // separately built trees.
        void AppendXmlId(const void* in_node, std::string& io_out)
        {
            AppendXmlNumber(static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(in_node)), io_out);
        }

        /// A space, the name and "=\"": the value and its closing quote follow.
        void OpenXmlAttribute(const char* in_name, std::string& io_out)
        {
            io_out += ' ';
            io_out += in_name;
            io_out += "=\"";
        }

        /// The value as it stands, between double quotes.
        void AppendXmlAttribute(const char* in_name, const char* in_value, std::string& io_out)
        {
            // Nothing is escaped on this path. Callers pass fixed words or labels of the scalar
            // function table; names, aliases and literal values go through AppendXmlTextAttribute
            // instead.
            OpenXmlAttribute(in_name, io_out);
            io_out += in_value;
            io_out += '"';
        }

        void AppendXmlBoolAttribute(const char* in_name, bool in_value, std::string& io_out)
        {
            AppendXmlAttribute(in_name, in_value ? "TRUE" : "FALSE", io_out);
        }

        // Writes statement text as an escaped attribute. A null string still yields the attribute,
        // with nothing between the quotes, so a reader cannot tell null from empty.
        void AppendXmlTextAttribute(const char* in_name, const Support::kelvo_wstring& in_value, std::string& io_out)
        {
            OpenXmlAttribute(in_name, io_out);
            if (!in_value.IsNull())
            {
                AppendXmlEscaped(in_value.GetAsUTF8(), io_out);
            }
            io_out += '"';
        }

        // Takes unsigned values only; a caller holding a signed number has to deal with negatives
        // before the conversion, as the interval precision does.
        void AppendXmlNumberAttribute(const char* in_name, std::uint64_t in_value, std::string& io_out)
        {
            OpenXmlAttribute(in_name, io_out);
            AppendXmlNumber(in_value, io_out);
            io_out += '"';
        }

        // Writes the three qualifiers in a fixed order even when there is no relation: the strings
        // then stay unset and the attributes are empty. A column that belongs to no named relation
        // thus has the same attributes as any other.
        void AppendXmlQualifiers(const AENamedRelationalExpr* in_relation, std::string& io_out)
        {
            Support::kelvo_wstring catalog;
            Support::kelvo_wstring schema;
            Support::kelvo_wstring table;
            if (nullptr != in_relation)
            {
                in_relation->GetCatalogName(catalog);
                in_relation->GetSchemaName(schema);
                in_relation->GetTableName(table);
            }
            AppendXmlTextAttribute("catalogName", catalog, io_out);
            AppendXmlTextAttribute("schemaName", schema, io_out);
            AppendXmlTextAttribute("tableName", table, io_out);
        }

        // Treats null and zero length alike, asking for the length only once the string is known
        // not to be null.
        bool IsXmlNameEmpty(const Support::kelvo_wstring& in_name)
        {
            return in_name.IsNull() || (0 == in_name.GetLength());
        }

        // Writes a table's qualifiers and the name it is referred to by. A table hr.emp with alias
        // e gets TRUE and e. Without an alias it gets FALSE and no correlationName, because a
        // catalog or schema is present. A bare emp with no alias, catalog or schema gets TRUE and
        // its own name, emp.
        void AppendXmlTableAttributes(const AETable& in_table, std::string& io_out)
        {
            AppendXmlQualifiers(&in_table, io_out);
            Support::kelvo_wstring catalog;
            Support::kelvo_wstring schema;
            in_table.GetCatalogName(catalog);
            in_table.GetSchemaName(schema);
            const Support::kelvo_wstring& correlation = in_table.GetCorrelationName();
            if (IsXmlNameEmpty(correlation) && (!IsXmlNameEmpty(catalog) || !IsXmlNameEmpty(schema)))
            {
                AppendXmlBoolAttribute("hasCorrelationName", false, io_out);
                return;
            }
            AppendXmlBoolAttribute("hasCorrelationName", true, io_out);
            // A copy, since the fallback below fills it with the table name and must not write
            // into the correlation name held by the table.
            Support::kelvo_wstring referredAs = correlation;
            if (IsXmlNameEmpty(referredAs))
            {
                in_table.GetTableName(referredAs);
            }
            AppendXmlTextAttribute("correlationName", referredAs, io_out);
        }

        // Adds the attributes particular to a node's kind, after the id that DefaultVisit has
        // written. The node type picked by the switch is what makes each static_cast valid, so a
        // case may be added only with the class that really carries that type. Kinds without a
        // case are written with their id alone.
        void AppendXmlAttributes(AENode* in_node, std::string& io_out)
        {
            switch (in_node->GetNodeType())
            {
                case AE_NT_BX_COMPARISON:
                    AppendXmlAttribute("comparisonOperator",
                        XmlEnumName(XML_COMPARISON_NAMES, static_cast<AEComparison*>(in_node)->GetComparisonType()), io_out);
                    return;
                case AE_NT_BX_QUANTIFIED_COMPARISON:
                {
                    const auto* comparison = static_cast<AEQuantifiedComparison*>(in_node);
                    AppendXmlAttribute("comparisonOperator", XmlEnumName(XML_COMPARISON_NAMES, comparison->GetComparisonType()), io_out);
                    AppendXmlAttribute("quantifierType", XmlEnumName(XML_QUANTIFIER_NAMES, comparison->GetQuantifier()), io_out);
                    return;
                }
                // The three set operations are read through their common base, so one cast serves
                // them all.
                case AE_NT_RX_EXCEPT:
                case AE_NT_RX_INTERSECT:
                case AE_NT_RX_UNION:
                    AppendXmlBoolAttribute("isAllOptPresent", static_cast<AESetOperation*>(in_node)->IsAllOptPresent(), io_out);
                    return;
                case AE_NT_RX_JOIN:
                    AppendXmlAttribute("joinType", XmlEnumName(XML_JOIN_NAMES, static_cast<AEJoin*>(in_node)->GetJoinType()), io_out);
                    return;
                case AE_NT_RX_SUBQUERY:
                {
                    const auto* subquery = static_cast<AESubQuery*>(in_node);
                    AppendXmlBoolAttribute("isCorrelated", subquery->IsCorrelated(), io_out);
                    // Left out when there is no name, unlike most text attributes here, which are
                    // written empty.
                    if (!IsXmlNameEmpty(subquery->GetCorrelationName()))
                    {
                        AppendXmlTextAttribute("correlationName", subquery->GetCorrelationName(), io_out);
                    }
                    return;
                }
                case AE_NT_RX_TABLE:
                    AppendXmlTableAttributes(*static_cast<AETable*>(in_node), io_out);
                    return;
                case AE_NT_RX_TOP:
                    AppendXmlBoolAttribute("isPercent", static_cast<AETop*>(in_node)->IsPercent(), io_out);
                    return;
                case AE_NT_RX_TOPNSORT:
                {
                    const auto* top = static_cast<AETopNSort*>(in_node);
                    AppendXmlBoolAttribute("isPercent", top->IsPercent(), io_out);
                    // Only the number of sort columns is given for this kind; the column numbers
                    // and directions are listed for SORT nodes alone.
                    AppendXmlNumberAttribute("columnCount", top->GetSortSpecs().size(), io_out);
                    return;
                }
                case AE_NT_VX_AGGR_FN:
                {
                    const auto* function = static_cast<AEAggrFunction*>(in_node);
                    AppendXmlAttribute("function", XmlEnumName(XML_AGGREGATE_NAMES, function->GetAggrFnId()), io_out);
                    AppendXmlAttribute("setQuantifier", XmlEnumName(XML_SET_QUANTIFIER_NAMES, function->GetSetQuantifier()), io_out);
                    return;
                }
                case AE_NT_VX_COLUMN:
                {
                    const auto* column = static_cast<AEColumn*>(in_node);
                    // The catalog, schema and table are those of the relation the column refers
                    // to, not of the column itself.
                    AppendXmlQualifiers(column->GetNamedRelationalExpr(), io_out);
                    AppendXmlTextAttribute("columnName", column->GetName(), io_out);
                    return;
                }
                case AE_NT_VX_LITERAL:
                {
                    const auto* literal = static_cast<AELiteral*>(in_node);
                    AppendXmlAttribute("literalType", XmlEnumName(XML_LITERAL_NAMES, literal->GetLiteralType()), io_out);
                    AppendXmlTextAttribute("value", literal->GetLiteralValue(), io_out);
                    return;
                }
                case AE_NT_VX_INTERVAL_LITERAL:
                {
                    auto* literal = static_cast<AEIntervalLiteral*>(in_node);
                    AppendXmlAttribute("literalType", XmlEnumName(XML_LITERAL_NAMES, literal->GetIntervalType()), io_out);
                    AppendXmlTextAttribute("value", literal->GetLiteralValue(), io_out);
                    const std::int32_t precision = literal->GetMetadata()->GetIntervalPrecision();
                    // A negative precision is written as 0. Converted directly to unsigned, -1
                    // would appear as 18446744073709551615.
                    AppendXmlNumberAttribute("leadingFieldPrecision", static_cast<std::uint64_t>(precision < 0 ? 0 : precision), io_out);
                    return;
                }
                case AE_NT_VX_PARAMETER:
                {
                    const auto* parameter = static_cast<AEParameter*>(in_node);
                    AppendXmlNumberAttribute("index", parameter->GetParameterNumber(), io_out);
                    AppendXmlBoolAttribute("useDefaultValue", parameter->IsDefaultValuePlaceholder(), io_out);
                    return;
                }
                case AE_NT_VX_PROXY_COLUMN:
                    OpenXmlAttribute("ref", io_out);
                    // Writes the proxied expression's address in the same form as an element's id,
                    // so a reader can match ref to the id of that expression where it is written.
                    // The expression is referred to and not repeated here.
                    AppendXmlId(static_cast<AEProxyColumn*>(in_node)->GetProxiedExpr(), io_out);
                    io_out += '"';
                    return;
                case AE_NT_VX_RENAME:
                    // The alias is the application's text: escaped like every other name.
                    AppendXmlTextAttribute("columnAlias", static_cast<AERename*>(in_node)->GetName(), io_out);
                    return;
                // Both kinds are read as scalar functions. The id gives the built-in label and the
                // name gives the function's own text, which is what tells apart functions that
                // share CUSTOM or UNKNOWN.
                case AE_NT_VX_SCALAR_FN:
                case AE_NT_VX_CAST_FN:
                {
                    const auto* function = static_cast<AEScalarFn*>(in_node);
                    AppendXmlAttribute("scalarFnID", XmlScalarFnName(function->GetScalarFnId()), io_out);
                    AppendXmlTextAttribute("scalarFnName", function->GetFunctionName(), io_out);
                    return;
                }
                case AE_NT_VX_VALUE_SUBQUERY:
                {
                    // The correlation flag belongs to the relational subquery underneath, so it is
                    // looked up in the first child. A missing child, a null one or one of another
                    // kind gives FALSE.
                    const AENode* operand = (0 < in_node->GetChildCount()) ? in_node->GetChild(0) : nullptr;
                    const bool correlated = (nullptr != operand) && (AE_NT_RX_SUBQUERY == operand->GetNodeType()) &&
                                            static_cast<const AESubQuery*>(operand)->IsCorrelated();
                    AppendXmlBoolAttribute("isCorrelated", correlated, io_out);
                    return;
                }
                default:
                    return;
            }
        }

        // Lists the sort columns in the order of the specifications, which is their order of
        // precedence. The enclosing element is written even when the list is empty.
        void AppendXmlSortSpecs(const AESort& in_sort, std::string& io_out)
        {
            io_out += "<SortSpecs>";
            for (const AESortSpec& spec : in_sort.GetSortSpecs())
            {
                io_out += "<SortSpec";
                AppendXmlNumberAttribute("columnNumber", spec.m_columnNumber, io_out);
                AppendXmlAttribute("sortDirection", spec.m_isAscending ? "Ascending" : "Descending", io_out);
                io_out += "/>";
            }
            io_out += "</SortSpecs>";
        }

        /// One open element of the walk: its node, the nodes still to write inside it, and
        /// its name for the end tag.
        struct XmlFrame
        {
            const char* m_name;
            // Pointers into the tree, which the frame does not own; the tree must stay unchanged
            // while the walk runs.
            std::vector<AENode*> m_inner;
            // Index of the next inner node to open. Once it equals the size of m_inner, the
            // element is ready for its end tag.
            std::size_t m_next = 0;
        };

        /// What is written inside a node's element, in order: a TOP's count first, then the
        /// non-null children.
        std::vector<AENode*> XmlInnerNodes(AENode* in_node)
        {
            std::vector<AENode*> inner;
            if (AE_NT_RX_TOP == in_node->GetNodeType())
            {
                // The row count is fetched through its own accessor and put first, so that it
                // comes ahead of the rows it limits.
                AENode* count = static_cast<AETop*>(in_node)->GetRowCountExpr();
                if (nullptr != count)
                {
                    inner.push_back(count);
                }
            }
            const std::uint32_t count = in_node->GetChildCount();
            for (std::uint32_t i = 0; i < count; ++i)
            {
                AENode* child = in_node->GetChild(i);
                // Null children are dropped here and leave no trace in the output. A node whose
                // children are all null then has an empty list, and Generate writes it in the
                // short form.
                if (nullptr != child)
                {
                    inner.push_back(child);
                }
            }
            return inner;
        }
    }

    // Replaces the content of out_xml with the XML of the tree; a null root leaves it empty. Each
    // round opens at most one node and then either picks the next inner node or closes the
    // innermost element. For NOT over BOOLEANTRUE, NOT is opened and pushed, BOOLEANTRUE is
    // written in short form, and NOT, with no inner node left, gets its end tag. The stack is then
    // empty and the walk ends.
    void TolvaAETreeXmlGenerator::Generate(AENode* in_root, std::string& out_xml)
    {
        out_xml.clear();
        // Set before the first visit, because DefaultVisit has no parameter for the output and
        // writes through this pointer.
        m_out = &out_xml;
        if (nullptr == in_root)
        {
            return;
        }
        std::vector<XmlFrame> stack;
        AENode* next = in_root;
        while (true)
        {
            if (nullptr != next)
            {
                // The visit must come first: it writes the start tag up to its last attribute, and
                // the code below adds the ending that fits the node's content.
                next->AcceptVisitor(*this);
                XmlFrame frame{XmlElementName(next->GetNodeType()), XmlInnerNodes(next)};
                const bool isSort = (AE_NT_RX_SORT == next->GetNodeType());
                // A SORT never takes the short form, even without inner nodes, because its sort
                // specifications go inside the element.
                if (frame.m_inner.empty() && !isSort)
                {
                    out_xml += "/>";
                }
                else
                {
                    out_xml += '>';
                    if (isSort)
                    {
                        AppendXmlSortSpecs(*static_cast<AESort*>(next), out_xml);
                    }
                    stack.push_back(std::move(frame));
                }
                // Cleared so that the next round does not open the same node again; from here on a
                // non-null value means a node waiting to be opened.
                next = nullptr;
            }
            // Reached when the root had nothing inside it, or in the round after the root's end
            // tag was written.
            if (stack.empty())
            {
                return;
            }
            // Taken only after the push above, which may move the frames in memory. It holds until
            // the pop below, so the name is written before the frame is removed.
            XmlFrame& top = stack.back();
            if (top.m_next < top.m_inner.size())
            {
                // The index moves on before the walk goes down, so when this frame is on top again
                // it continues with the following sibling.
                next = top.m_inner[top.m_next++];
                continue;
            }
            out_xml += "</";
            out_xml += top.m_name;
            out_xml += '>';
            stack.pop_back();
        }
    }

    // Writes the start of a node's element without its closing bracket, which Generate supplies.
    // It relies on m_out and so may run only within a walk begun by Generate.
    void TolvaAETreeXmlGenerator::DefaultVisit(AENode* in_node)
    {
        std::string& out = *m_out;
        out += '<';
        out += XmlElementName(in_node->GetNodeType());
        out += " id=\"";
        AppendXmlId(in_node, out);
        out += '"';
        AppendXmlAttributes(in_node, out);
    }
}
