/*
 * Turns filters over one relation into conditions that an index can answer for a single column:
 * equality, IN list, range, prefix or NULL test. ExtractIndexablePredicates passes the filters in
 * order to ProcessFilter, which picks a handler by node type. A handler appends to the caller's
 * vector, or adds nothing when the filter has no usable form. Inequalities share two maps of
 * pending bounds, so that a lower and an upper bound on one column meet in a single range. Bounds
 * still unpaired after the last filter become one-sided ranges.
 */
#include "SQLEngine/AEProcessor/Indexes/AEIndexUtilities.h"

#include <sqlext.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <optional>
#include <set>

#include "DSI/IColumn.h"
#include "SQLEngine/AEProcessor/AEOptimizer/AETreeSearcher.h"
#include "SQLEngine/AEProcessor/AETree/Boolean/AEComparison.h"
#include "SQLEngine/AEProcessor/AETree/Boolean/AEInPredicate.h"
#include "SQLEngine/AEProcessor/AETree/Boolean/AELikePredicate.h"
#include "SQLEngine/AEProcessor/AETree/Boolean/AENot.h"
#include "SQLEngine/AEProcessor/AETree/Boolean/AENullPredicate.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AENamedRelationalExpr.h"
#include "SQLEngine/AEProcessor/AETree/Value/AEColumn.h"
#include "SQLEngine/AEProcessor/AETree/Value/AELiteral.h"
#include "SQLEngine/AEProcessor/AETree/Value/AEProxyColumn.h"
#include "SQLEngine/AEProcessor/Indexes/AEEqualityPredicate.h"
#include "SQLEngine/AEProcessor/Indexes/AEInIndexablePredicate.h"
#include "SQLEngine/AEProcessor/Indexes/AEPrefixPredicate.h"
#include "SQLEngine/AEProcessor/Indexes/AERangePredicate.h"
#include "SQLEngine/Common/SESqlErrorException.h"
#include "SQLEngine/Common/SEUtilities.h"
#include "SQLEngine/Parser/PSParseTypes.h"
#include "SQLEngine/Parser/PSParserThrow.h"
#include "Support/Assertions.h"
#include "Support/TypedDataWrapper/SqlTypeMetadata.h"

namespace Kelvo::SQLEngine
{
    using Support::kelvo_wstring;
    using Support::SqlTypeMetadata;

    namespace
    {
        constexpr const char* INDEX_UTILITIES_UNIT = "AEIndexUtilities";

        using Predicates = std::vector<std::unique_ptr<AEIndexablePredicate>>;

        /// Pending bounds by column: the indexed relation is fixed for one extraction, so the
        /// column alone keys them, in column order.
        using PendingBounds = std::map<std::uint16_t, AEIndexBound>;

        // Intervals ------------------------------------------------------------------------

        enum IntervalFamily : std::int8_t
        {
            YEAR_MONTH = 0,
            DAY_TIME = 1
        };

        /// An interval type's family and its last field, ranked from coarse to fine within
        /// the family (YEAR 0, MONTH 1; DAY 0, HOUR 1, MINUTE 2, SECOND 3).
        struct IntervalShape
        {
            std::int16_t m_sqlType;
            IntervalFamily m_family;
            // Comparable only between shapes of the same family: 1 means MONTH in one and HOUR in
            // the other.
            std::int8_t m_lastField;
        };

        // Only the last field is recorded, so DAY TO MINUTE and HOUR TO MINUTE have the same rank,
        // 2. A type absent from this table is treated as no interval at all.
        constexpr IntervalShape INTERVAL_SHAPES[] = {
            {SQL_INTERVAL_YEAR, YEAR_MONTH, 0},
            {SQL_INTERVAL_MONTH, YEAR_MONTH, 1},
            {SQL_INTERVAL_YEAR_TO_MONTH, YEAR_MONTH, 1},
            {SQL_INTERVAL_DAY, DAY_TIME, 0},
            {SQL_INTERVAL_HOUR, DAY_TIME, 1},
            {SQL_INTERVAL_DAY_TO_HOUR, DAY_TIME, 1},
            {SQL_INTERVAL_MINUTE, DAY_TIME, 2},
            {SQL_INTERVAL_DAY_TO_MINUTE, DAY_TIME, 2},
            {SQL_INTERVAL_HOUR_TO_MINUTE, DAY_TIME, 2},
            {SQL_INTERVAL_SECOND, DAY_TIME, 3},
            {SQL_INTERVAL_DAY_TO_SECOND, DAY_TIME, 3},
            {SQL_INTERVAL_HOUR_TO_SECOND, DAY_TIME, 3},
            {SQL_INTERVAL_MINUTE_TO_SECOND, DAY_TIME, 3},
        };

        // Null means that the type is not an interval; IsSupportedConversionForIndexing relies on
        // this to tell intervals from other types. The pointer leads into the static table and
        // stays valid.
        const IntervalShape* FindIntervalShape(std::int16_t in_sqlType)
        {
            const auto found = std::find_if(std::begin(INTERVAL_SHAPES), std::end(INTERVAL_SHAPES),
                [in_sqlType](const IntervalShape& in_shape) { return in_shape.m_sqlType == in_sqlType; });
            return (std::end(INTERVAL_SHAPES) == found) ? nullptr : found;
        }

        bool IsDateOrTime(std::int16_t in_sqlType)
        {
            // Both the newer and the older ODBC type codes are accepted, since metadata may carry
            // either one.
            return (SQL_TYPE_DATE == in_sqlType) || (SQL_DATE == in_sqlType) || (SQL_TYPE_TIME == in_sqlType) || (SQL_TIME == in_sqlType);
        }

        bool IsTimestamp(std::int16_t in_sqlType)
        {
            return (SQL_TYPE_TIMESTAMP == in_sqlType) || (SQL_TIMESTAMP == in_sqlType);
        }

        // Operands -------------------------------------------------------------------------

        AEValueExpr* FirstValue(const AEValueList* in_list)
        {
            // A missing list and an empty one both give null, so callers have a single case to
            // test.
            return ((nullptr == in_list) || (0 == in_list->GetSize())) ? nullptr : in_list->GetElement(0);
        }

        /// The column of in_relation the expression reads, or SE_INVALID_COLUMN_NUMBER.
        std::uint16_t ExtractColumnReferenceIndex(const AENamedRelationalExpr* in_relation, const AEValueExpr* in_value)
        {
            KELVO_ASSERT_MSG(in_relation, "in_relationalExpr");
            KELVO_ASSERT_MSG(in_value, "in_valueExpr");
            // Only a bare column reference counts. For t.a + 1 the node is neither kind of column,
            // so the result is SE_INVALID_COLUMN_NUMBER and the filter yields no predicate.
            if (AE_NT_VX_COLUMN == in_value->GetNodeType())
            {
                const AEColumn* column = static_cast<const AEColumn*>(in_value);
                // The relation is compared by address: a column of another relation object is
                // refused even if both name the same table.
                if (column->GetNamedRelationalExpr() == in_relation)
                {
                    return column->GetColumnInfo().GetColumnNumberInNamedRelationalExpr();
                }
            }
            else if (AE_NT_VX_PROXY_COLUMN == in_value->GetNodeType())
            {
                const AEProxyColumn* proxy = static_cast<const AEProxyColumn*>(in_value);
                if (proxy->GetRelationalExpr() == in_relation)
                {
                    return proxy->GetColumnNum();
                }
            }
            return SE_INVALID_COLUMN_NUMBER;
        }

        const SqlTypeMetadata* ColumnType(const AENamedRelationalExpr* in_relation, std::uint16_t in_column)
        {
            // Column numbers are zero-based here: with 3 columns, 0 to 2 pass and 3 throws. The
            // test must come before GetColumn uses the number.
            if (in_column >= in_relation->GetColumnCount())
            {
                PS_THROW_INVALID_ARG(INDEX_UTILITIES_UNIT);
            }
            return in_relation->GetColumn(in_column)->GetMetadata();
        }

        /// Whether an index over the column can be searched for the value.
        bool IsSeekCompatible(const AEValueExpr& in_value, const AENamedRelationalExpr* in_relation, std::uint16_t in_column)
        {
            const SqlTypeMetadata* valueType = in_value.GetMetadata();
            const SqlTypeMetadata* columnType = ColumnType(in_relation, in_column);
            // Missing metadata on either side counts as incompatible, which costs only the index
            // predicate; the null tests must precede the dereferences in the call.
            return (nullptr != valueType) && (nullptr != columnType) &&
                   AEIndexUtilities::IsSupportedConversionForIndexing(*valueType, *columnType);
        }

        /// The text of a character-string literal; false for any other value.
        bool GetCharLiteralValue(const AEValueExpr* in_value, kelvo_wstring& out_text)
        {
            // Null is accepted and gives false, so an absent operand can be passed straight in. On
            // false, out_text keeps what it held before.
            if ((nullptr == in_value) || (AE_NT_VX_LITERAL != in_value->GetNodeType()))
            {
                return false;
            }
            const AELiteral* literal = static_cast<const AELiteral*>(in_value);
            if (PS_LITERAL_CHARSTR != literal->GetLiteralType())
            {
                return false;
            }
            out_text = literal->GetLiteralValue();
            return true;
        }

        // Comparisons ----------------------------------------------------------------------

        void ProcessInequality(
            AENamedRelationalExpr* in_relation,
            AEComparison* in_comparison,
            bool in_isColumnOnRight,
            std::uint16_t in_column,
            AEValueExpr* in_value,
            PendingBounds& io_lower,
            PendingBounds& io_upper,
            Predicates& io_predicates)
        {
            KELVO_ASSERT_MSG(in_relation, "in_indexedRelation");
            KELVO_ASSERT_MSG(in_value, "in_indexingExpr");
            KELVO_ASSERT_MSG(SE_INVALID_COLUMN_NUMBER != in_column, "SE_INVALID_COLUMN_NUMBER != in_columnNum");
            // Read with the column on the left: 5 < t.b bounds b from below.
            const SEComparisonType type =
                in_isColumnOnRight ? SwapComparisonType(in_comparison->GetComparisonType()) : in_comparison->GetComparisonType();
            // Together with the test below this sorts the four inequalities into two directions;
            // equality or any other type is a caller's error and throws.
            const bool isUpper = (SE_COMP_LT == type) || (SE_COMP_LE == type);
            if (!isUpper && (SE_COMP_GT != type) && (SE_COMP_GE != type))
            {
                PS_THROW_INVALID_OPR("ProcessInequality", INDEX_UTILITIES_UNIT);
            }
            // The last member tells whether the bound value itself belongs to the range: true for
            // <= and >=, false for < and >.
            const AEIndexBound bound{in_comparison, in_value, (SE_COMP_LE == type) || (SE_COMP_GE == type)};
            // An upper bound looks for its partner among the lower ones and waits among the upper
            // ones, and the other way round for a lower bound.
            PendingBounds& partners = isUpper ? io_lower : io_upper;
            PendingBounds& pending = isUpper ? io_upper : io_lower;
            // A bound is stored only if no opposite one is waiting, so a column is never pending
            // in both maps. ExtractIndexablePredicates checks this rule at the end.
            const auto partner = partners.find(in_column);
            if (partners.end() == partner)
            {
                // The first pending bound of a direction stays; a later one is dropped.
                pending.emplace(in_column, bound);
                return;
            }
            // Whichever bound came first, the lower one must be passed first. For b < 10 followed
            // by b > 3, the partner is the upper bound and the new one the lower. The partner is
            // copied here, before its map entry is erased.
            std::optional<AEIndexBound> lower = isUpper ? partner->second : bound;
            std::optional<AEIndexBound> upper = isUpper ? bound : partner->second;
            io_predicates.push_back(std::make_unique<AERangePredicate>(in_relation, in_column, lower, upper));
            // Each stored bound is used for one range. With b > 3, b < 10 and b < 20, the first
            // two form a range; b < 20 then finds no partner, becomes pending and ends as a range
            // of its own.
            partners.erase(partner);
        }

        void ProcessComparison(
            AENamedRelationalExpr* in_relation,
            AEComparison* in_comparison,
            PendingBounds& io_lower,
            PendingBounds& io_upper,
            Predicates& io_predicates)
        {
            KELVO_ASSERT_MSG(in_relation, "in_indexedRelation");
            KELVO_ASSERT_MSG(in_comparison, "in_comparison");
            // Not-equal leaves two separate stretches of keys, which none of the predicates built
            // here describes. It has to leave early, or it would reach the default case below and
            // throw.
            if (SE_COMP_NE == in_comparison->GetComparisonType())
            {
                return;
            }
            AEValueExpr* left = FirstValue(in_comparison->GetLeftOperand());
            AEValueExpr* right = FirstValue(in_comparison->GetRightOperand());
            if ((nullptr == left) || (nullptr == right))
            {
                return;
            }
            const bool refLeft = AETreeSearcher::IsRelationReferencedInSubTree(in_relation, left);
            const bool refRight = AETreeSearcher::IsRelationReferencedInSubTree(in_relation, right);
            // Exactly one side may refer to the relation. If both do, as in t.a = t.b, the value
            // changes with the row being sought; if neither does, there is no column to search.
            if (refLeft == refRight)
            {
                return;
            }
            const bool isColumnOnRight = refRight;
            AEValueExpr* columnSide = isColumnOnRight ? right : left;
            // The test above has shown that this side does not refer to the relation, so it can
            // serve as the search value.
            AEValueExpr* value = isColumnOnRight ? left : right;
            const std::uint16_t column = ExtractColumnReferenceIndex(in_relation, columnSide);
            // The column number must be tested first: IsSeekCompatible looks up the column's type,
            // and ColumnType throws for a number out of range.
            if ((SE_INVALID_COLUMN_NUMBER == column) || !IsSeekCompatible(*value, in_relation, column))
            {
                return;
            }
            switch (in_comparison->GetComparisonType())
            {
                case SE_COMP_EQ:
                    // An equality is complete by itself and is appended at once; unlike the
                    // inequalities it neither uses nor changes the pending bounds.
                    io_predicates.push_back(std::make_unique<AEEqualityPredicate>(in_comparison, in_relation, column, value));
                    return;
                case SE_COMP_GT:
                case SE_COMP_GE:
                case SE_COMP_LT:
                case SE_COMP_LE:
                    ProcessInequality(in_relation, in_comparison, isColumnOnRight, column, value, io_lower, io_upper, io_predicates);
                    return;
                default:
                    PS_THROW_INVALID_OPR("ProcessComparison", INDEX_UTILITIES_UNIT);
            }
        }

        // IN, NULL tests -------------------------------------------------------------------

        void ProcessIn(AENamedRelationalExpr* in_relation, AEInPredicate* in_inPredicate, Predicates& io_predicates)
        {
            KELVO_ASSERT_MSG(in_inPredicate, "in_inPredicate");
            const AEValueExpr* left = FirstValue(in_inPredicate->GetLeftOperand());
            if (nullptr == left)
            {
                return;
            }
            const std::uint16_t column = ExtractColumnReferenceIndex(in_relation, left);
            AENode* right = in_inPredicate->GetRightOperand();
            // The list may not refer to the relation either, since its values must be known before
            // the index is searched. The null test comes before the node type is read.
            if ((SE_INVALID_COLUMN_NUMBER == column) || (nullptr == right) || (AE_NT_VALUELIST != right->GetNodeType()) ||
                AETreeSearcher::IsRelationReferencedInSubTree(in_relation, right))
            {
                return;
            }
            // An IN list is a chain of equalities: each value must be one an index lookup
            // can answer exactly, as for a single equality.
            const AEValueList* values = static_cast<const AEValueList*>(right);
            for (std::size_t i = 0; i < values->GetSize(); ++i)
            {
                // One unsuitable value rejects the whole IN. Leaving out just that value would
                // make the index miss the rows that match it.
                if (!IsSeekCompatible(*values->GetElement(i), in_relation, column))
                {
                    return;
                }
            }
            io_predicates.push_back(std::make_unique<AEInIndexablePredicate>(in_inPredicate, in_relation, column));
        }

        void ProcessNullPredicate(
            Predicates& io_predicates,
            AENamedRelationalExpr* in_relation,
            AEBooleanExpr* in_parent,
            AENullPredicate* in_nullPredicate,
            bool in_isNull)
        {
            // The tested column is read without a conversion check, because a NULL test compares
            // with no value.
            KELVO_ASSERT_MSG(in_relation, "in_indexedRelation");
            KELVO_ASSERT_MSG(in_parent, "in_parentBooleanExpr");
            KELVO_ASSERT_MSG(in_nullPredicate, "in_nullPred");
            const AEValueExpr* tested = FirstValue(in_nullPredicate->GetOperand());
            KELVO_ASSERT_MSG(tested, "nullExpr");
            const AERelationalExpr* relation = nullptr;
            std::uint16_t column = SE_INVALID_COLUMN_NUMBER;
            if (AE_NT_VX_COLUMN == tested->GetNodeType())
            {
                const AEColumn* reference = static_cast<const AEColumn*>(tested);
                relation = reference->GetNamedRelationalExpr();
                column = reference->GetColumnInfo().GetColumnNumberInNamedRelationalExpr();
            }
            else if (AE_NT_VX_PROXY_COLUMN == tested->GetNodeType())
            {
                const AEProxyColumn* proxy = static_cast<const AEProxyColumn*>(tested);
                relation = proxy->GetRelationalExpr();
                column = proxy->GetColumnNum();
            }
            else
            {
                return;
            }
            KELVO_ASSERT_MSG(relation, "nullRelationalExpr");
            // A NULL test on another relation is normal among the filters, for instance in a join,
            // and is passed over without an error.
            if (relation != in_relation)
            {
                return;
            }
            // The predicate is tied to in_parent, the whole filter. For IS NOT NULL that is the
            // NOT node, not the NULL test below it, whose meaning is the opposite.
            io_predicates.push_back(
                std::make_unique<AEIndexablePredicate>(in_isNull ? AE_IPK_IS_NULL : AE_IPK_IS_NOT_NULL, in_parent, in_relation, column));
        }

        // LIKE -----------------------------------------------------------------------------

        /// The first position of the character that is neither escaped nor an escape (a
        /// wildcard may be the escape character); -1 when none.
        std::int32_t FindUnescapedChar(const kelvo_wstring& in_pattern, char16_t in_char, const std::set<std::int32_t>& in_escaped)
        {
            const char16_t* units = in_pattern.GetConstBuffer();
            for (std::int32_t position = 0; position < in_pattern.GetLength(); ++position)
            {
                // An escaped position marks the character before it as its escape, hence the
                // second lookup. If the escape character is % and the pattern is a%%b%, position 2
                // is escaped and position 1 is the escape, so the first real wildcard is at 4.
                if ((in_char == units[position]) && (0 == in_escaped.count(position)) && (0 == in_escaped.count(position + 1)))
                {
                    return position;
                }
            }
            return -1;
        }

        /// An escape character is dropped: the character after it is escaped.
        bool ShouldOmitPatternChar(std::int32_t in_position, const std::set<std::int32_t>& in_escaped)
        {
            return 0 != in_escaped.count(in_position + 1);
        }

        /// The characters before in_end without their escape characters.
        kelvo_wstring RemoveEscapeChars(const kelvo_wstring& in_pattern, std::int32_t in_end, const std::set<std::int32_t>& in_escaped)
        {
            // Position 0 has no character before it that could escape it, so an entry for 0 would
            // mean that the set was not built from this pattern.
            KELVO_ASSERT_MSG(0 == in_escaped.count(0), "!in_escapedCharIndices.count(0)");
            std::u16string prefix;
            const char16_t* units = in_pattern.GetConstBuffer();
            for (std::int32_t position = 0; position < in_end; ++position)
            {
                // For a\%b% with backslash as the escape, the set holds 2 and in_end is 4.
                // Position 1 is dropped and 0, 2 and 3 are kept, which gives the prefix a%b.
                if (!ShouldOmitPatternChar(position, in_escaped))
                {
                    prefix.push_back(units[position]);
                }
            }
            return kelvo_wstring(prefix);
        }

        void ProcessLike(AENamedRelationalExpr* in_relation, AELikePredicate* in_like, Predicates& io_predicates)
        {
            KELVO_ASSERT_MSG(in_relation, "in_indexedRelation");
            KELVO_ASSERT_MSG(in_like, "in_likePredicate");
            const std::uint16_t column = ExtractColumnReferenceIndex(in_relation, in_like->GetLeftOperand());
            if (SE_INVALID_COLUMN_NUMBER == column)
            {
                return;
            }
            // A prefix bounds the keys of a character column only; LIKE over a converted
            // number or date matches its text, which a key order does not follow.
            const SqlTypeMetadata* columnType = ColumnType(in_relation, column);
            if ((nullptr == columnType) || !columnType->IsAnyCharacterType())
            {
                return;
            }
            kelvo_wstring pattern;
            // The pattern must be a literal, because the prefix is cut out of its text now. This
            // search for % is only a quick first test that also finds escaped ones; the exact
            // search follows below.
            if (!GetCharLiteralValue(in_like->GetRightOperand(), pattern) || (pattern.Find(kelvo_wstring(u"%")) < 0))
            {
                return;
            }
            // Without an ESCAPE clause the backslash escapes, as where the pattern is matched.
            kelvo_wstring escape(u"\\");
            if (in_like->HasEscapeCharacter())
            {
                // An escape character that is not a string literal leaves unknown which wildcards
                // are escaped, so no prefix can be derived.
                if (!GetCharLiteralValue(in_like->GetEscapeCharacter(), escape))
                {
                    return;
                }
                // Has to run before the escape is used to find the escaped positions.
                SECheckLikeEscapeCharacter(escape);
            }
            const std::set<std::int32_t> escaped = SEFindLikeEscapedPositions(pattern, escape);
            const std::int32_t percent = FindUnescapedChar(pattern, u'%', escaped);
            // Reached when each % in the pattern is escaped and so stands for itself, as in 50\%.
            if (percent < 0)
            {
                return;
            }
            const std::int32_t underscore = FindUnescapedChar(pattern, u'_', escaped);
            bool isWholePattern = false;
            std::int32_t end = percent;
            if (underscore < 0)
            {
                // True when nothing but % follows the first wildcard, so that the prefix alone
                // decides the match. For ab% or ab%% it is true; for ab%c it is false, because the
                // c must still be compared.
                isWholePattern = (pattern.FindFirstNotOf(kelvo_wstring(u"%"), percent) < 0);
            }
            else
            {
                // The prefix ends at whichever wildcard comes first: a_c% gives 1 and the prefix
                // a, ab%_ gives 2 and the prefix ab. The whole-pattern flag stays false, since an
                // underscore demands a character that the prefix does not cover.
                end = std::min(underscore, percent);
            }
            // The end was found in the pattern with its escapes, so it must be applied before they
            // are removed; the resulting prefix can be shorter than end.
            const kelvo_wstring prefix = RemoveEscapeChars(pattern, end, escaped);
            // An empty prefix would not narrow the search. A pattern such as %a, with no prefix
            // and text after the wildcard, therefore adds nothing.
            if (0 < prefix.GetLength())
            {
                io_predicates.push_back(std::make_unique<AEPrefixPredicate>(in_like, in_relation, column, prefix, isWholePattern));
            }
            else if (isWholePattern)
            {
                // Only wildcards: every value matches, NULL does not.
                io_predicates.push_back(std::make_unique<AEIndexablePredicate>(AE_IPK_IS_NOT_NULL, in_like, in_relation, column));
            }
        }

        void ProcessFilter(
            AENamedRelationalExpr* in_relation,
            AEBooleanExpr* in_filter,
            PendingBounds& io_lower,
            PendingBounds& io_upper,
            Predicates& io_predicates)
        {
            // A null entry in the filter list is an error, whereas a filter of an unsuitable kind
            // is merely passed over.
            if (nullptr == in_filter)
            {
                PS_THROW_INVALID_ARG(INDEX_UTILITIES_UNIT);
            }
            switch (in_filter->GetNodeType())
            {
                case AE_NT_BX_COMPARISON:
                    ProcessComparison(in_relation, in_filter->GetAsComparison(), io_lower, io_upper, io_predicates);
                    return;
                case AE_NT_BX_IN:
                    ProcessIn(in_relation, in_filter->GetAsInPredicate(), io_predicates);
                    return;
                case AE_NT_BX_LIKE:
                    ProcessLike(in_relation, in_filter->GetAsLikePredicate(), io_predicates);
                    return;
                case AE_NT_BX_NOT:
                {
                    AEBooleanExpr* operand = in_filter->GetAsNot()->GetOperand();
                    KELVO_ASSERT_MSG(operand, "operand");
                    // NOT is handled only directly above a NULL test. Other operands are dropped
                    // and must not be passed on to ProcessFilter, which would add the condition
                    // without its negation.
                    if (AE_NT_BX_NULL == operand->GetNodeType())
                    {
                        ProcessNullPredicate(io_predicates, in_relation, in_filter, operand->GetAsNullPredicate(), false);
                    }
                    return;
                }
                case AE_NT_BX_NULL:
                    ProcessNullPredicate(io_predicates, in_relation, in_filter, in_filter->GetAsNullPredicate(), true);
                    return;
                default:
                    // EXISTS, AND, OR, quantified comparisons: no single-column condition.
                    return;
            }
        }
    }

    // Appends to io_predicates and leaves entries already there untouched. Equalities, IN lists,
    // prefixes, NULL tests and paired ranges come in filter order, followed by the lone lower
    // bounds and then the lone upper bounds, each group by column number. If a filter throws, the
    // predicates added before it remain in the vector.
    void AEIndexUtilities::ExtractIndexablePredicates(
        AENamedRelationalExpr* in_relation,
        const std::vector<AEBooleanExpr*>& in_filters,
        std::vector<std::unique_ptr<AEIndexablePredicate>>& io_predicates)
    {
        KELVO_ASSERT_MSG(in_relation, "in_indexedRelation");
        // The two maps live for one call, so bounds from separate calls are never paired.
        PendingBounds lower;
        PendingBounds upper;
        for (AEBooleanExpr* filter : in_filters)
        {
            ProcessFilter(in_relation, filter, lower, upper, io_predicates);
        }
        // Must wait until all filters are read, since a later one could still supply the other end
        // of the range.
        for (const auto& [column, bound] : lower)
        {
            // ProcessInequality pairs opposite bounds as soon as they meet, so finding a column in
            // both maps means that its bookkeeping is broken. Only this loop needs the test, as it
            // covers both maps.
            if (0 != upper.count(column))
            {
                PS_THROW_INVALID_OPR("ExtractIndexablePredicates", INDEX_UTILITIES_UNIT);
            }
            io_predicates.push_back(std::make_unique<AERangePredicate>(in_relation, column, bound, std::nullopt));
        }
        for (const auto& [column, bound] : upper)
        {
            io_predicates.push_back(std::make_unique<AERangePredicate>(in_relation, column, std::nullopt, bound));
        }
    }

    // Tells whether a value of one type can be used to search keys of another. The direction
    // matters: a date value passes for a timestamp column, but a timestamp value is refused for a
    // date column.
    bool AEIndexUtilities::IsSupportedConversionForIndexing(const SqlTypeMetadata& in_valueType, const SqlTypeMetadata& in_columnType)
    {
        if (0 != in_columnType.GetCustomTypeFlag())
        {
            return false;
        }
        // Character keys are ordered as text, where 10 sorts before 9, so a number cannot be
        // placed among them. A character value for a numeric column is not refused by this test.
        if (!in_valueType.IsAnyCharacterType() && in_columnType.IsAnyCharacterType())
        {
            return false;
        }
        const std::int16_t valueType = in_valueType.GetSqlType();
        const std::int16_t columnType = in_columnType.GetSqlType();
        // A timestamp carries both a date and a time, and a column with only one of them cannot
        // hold the whole value.
        if (IsTimestamp(valueType) && IsDateOrTime(columnType))
        {
            return false;
        }
        const IntervalShape* value = FindIntervalShape(valueType);
        // From here on only interval values are restricted; any other pair that passed the tests
        // above is accepted.
        if (nullptr == value)
        {
            return true;
        }
        const IntervalShape* column = FindIntervalShape(columnType);
        // The column must reach at least as fine a field as the value. An HOUR value (1) fits a
        // DAY TO MINUTE column (2), but a MINUTE value (2) does not fit DAY TO HOUR (1). MONTH and
        // HOUR both rank 1, so the family has to be compared as well.
        return (nullptr != column) && (column->m_family == value->m_family) && (column->m_lastField >= value->m_lastField);
    }
}
