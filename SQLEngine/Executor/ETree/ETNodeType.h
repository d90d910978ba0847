#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace Kelvo::SQLEngine
{
    /// The node-type codes that GetNodeType answers. Several classes share a code (the scalar
    /// functions 35, the CASE family 36, the unpivot 77, the two CREATE TABLE statements 88):
    /// the code classifies, it never selects a class. Visiting goes through AcceptVisitor.
    enum ETNodeType : std::int32_t
    {
        ET_NT_AND = 1,
        ET_NT_BOOLEAN_TRUE = 3,
        ET_NT_CHAR_QUANTIFIED_COMPARISON = 4,
        ET_NT_COMPARISON = 5,
        ET_NT_EXISTS_PREDICATE = 6,
        ET_NT_IN_SQ_PREDICATE = 7,
        ET_NT_IN_VL_PREDICATE = 8,
        ET_NT_LIKE_PREDICATE = 9,
        ET_NT_NOT = 10,
        ET_NT_NULL_PREDICATE = 11,
        ET_NT_OR = 12,
        ET_NT_QUANTIFIED_COMPARISON = 13,
        ET_NT_PLUS = 15,
        ET_NT_BOOLEAN_VALUE_EXPR = 17,
        ET_NT_CACHED_VALUE_EXPR = 18,
        ET_NT_COLUMN_REF = 19,
        ET_NT_CONVERT = 20,
        ET_NT_DEFAULT = 22,
        ET_NT_DISTINCT_AGGR_FN = 23,
        ET_NT_DIVIDE = 24,
        ET_NT_HASH_AGGR_FN_WRAPPER = 27,
        ET_NT_LITERAL = 28,
        ET_NT_MULTIPLY = 29,
        ET_NT_NATIVE_VALUE_EXPR = 30,
        ET_NT_UNARY_ARITHMETIC_EXPR = 31,
        ET_NT_NULL = 32,
        ET_NT_PARAMETER = 33,
        ET_NT_SCALAR_FN = 35,
        ET_NT_CASE = 36,
        ET_NT_SIMPLE_WHEN_CLAUSE = 39,
        ET_NT_VALUE_SUBQUERY = 40,
        ET_NT_MINUS = 41,
        ET_NT_UNPIVOT_GROUP_DEFINITION = 42,
        ET_NT_UNPIVOT_GROUP_DEFINITION_LIST = 43,
        ET_NT_VALUE_LIST = 44,
        ET_NT_AGGREGATION = 45,
        ET_NT_HASH_AGGREGATION = 47,
        ET_NT_RELATIONAL_CACHE = 48,
        ET_NT_CACHED_TABLE = 49,
        ET_NT_CONDITIONED_JOIN = 50,
        ET_NT_RELATIONAL_CONVERT = 51,
        ET_NT_CROSS_JOIN = 52,
        ET_NT_DISTINCT_MOVE = 53,
        ET_NT_DUMMY_TABLE = 54,
        ET_NT_FULL_OUTER_JOIN = 55,
        ET_NT_INDEX = 56,
        ET_NT_INDEXED_TABLE = 60,
        ET_NT_INNER_JOIN = 62,
        ET_NT_LEFT_OUTER_JOIN = 64,
        ET_NT_NATIVE_RELATIONAL_EXPR = 65,
        ET_NT_PROCEDURE = 66,
        ET_NT_PROJECT = 67,
        ET_NT_RIGHT_OUTER_JOIN = 68,
        ET_NT_SELECT = 69,
        ET_NT_SORT = 70,
        ET_NT_SUBQUERY = 71,
        ET_NT_TABLE = 72,
        ET_NT_TABLE_CONSTRUCTOR = 73,
        ET_NT_TOP = 74,
        ET_NT_UNION_ALL = 75,
        ET_NT_UNPIVOT = 77,
        ET_NT_BOOKMARK_SOURCE_INTERSECTION = 78,
        ET_NT_CACHED_BOOKMARK_SOURCE = 80,
        ET_NT_HASH_AGGR_FN = 81,
        ET_NT_INDEX_BOOKMARK_SOURCE = 82,
        ET_NT_SEEK_CONDITION_GENERATOR = 83,
        ET_NT_SET_CLAUSE = 84,
        ET_NT_SET_CLAUSE_LIST = 85,
        ET_NT_SORTED_BOOKMARK_SOURCE = 86,
        ET_NT_CREATE_INDEX_STATEMENT = 87,
        ET_NT_CREATE_TABLE_STATEMENT = 88,
        ET_NT_DROP_INDEX_STATEMENT = 89,
        ET_NT_DROP_TABLE_STATEMENT = 90,
        ET_NT_INSERT = 91,
        ET_NT_INSERT_MODIFIED_ROWS = 92,
        ET_NT_INSERT_DEFAULTS = 93,
        ET_NT_INSERT_DEFAULTS_MODIFIED_ROWS = 94,
        ET_NT_PROCEDURE_CALL = 95,
        ET_NT_QUERY = 96,
        ET_NT_SEARCHED_DELETE = 97,
        ET_NT_SEARCHED_DELETE_MODIFIED_ROWS = 98,
        ET_NT_SEARCHED_UPDATE = 99,
        ET_NT_SEARCHED_UPDATE_MODIFIED_ROWS = 100
    };

    /// One row per node class of this folder: its node-type code, the position of its Visit
    /// operation in ETNodeVisitor's order (-1: no operation of its own) and its fixed log
    /// string (empty where the log string carries data). Tests hold every class to its row.
    struct ETNodeKindInfo
    {
        std::string_view m_className;
        ETNodeType m_nodeType;
        std::int32_t m_visitorSlot;
        std::u16string_view m_logString;
    };

    inline constexpr std::array<ETNodeKindInfo, 23> ET_NODE_KINDS{{
        {"ETColumnRef", ET_NT_COLUMN_REF, 39, u""},
        {"ETValueList", ET_NT_VALUE_LIST, 40, u"ETValueList"},
        {"ETBinaryArithmeticExpr", ET_NT_PLUS, 41, u""},
        {"ETUnaryArithmeticExpr", ET_NT_UNARY_ARITHMETIC_EXPR, 42, u"ETUnaryArithmeticExpr - (unary)"},
        {"ETConvert", ET_NT_CONVERT, 43, u"ETConvert"},
        {"ETLiteral", ET_NT_LITERAL, 44, u""},
        {"ETAnd", ET_NT_AND, 45, u"ETAnd"},
        {"ETBooleanTrue", ET_NT_BOOLEAN_TRUE, 46, u"ETBooleanTrue"},
        {"ETOr", ET_NT_OR, 47, u"ETOr"},
        {"ETNot", ET_NT_NOT, 48, u"ETNot"},
        {"ETComparison", ET_NT_COMPARISON, 49, u""},
        {"ETCharQuantifiedComparison", ET_NT_CHAR_QUANTIFIED_COMPARISON, 50, u""},
        {"ETQuantifiedComparison", ET_NT_QUANTIFIED_COMPARISON, 51, u""},
        {"ETExistsPredicate", ET_NT_EXISTS_PREDICATE, 52, u"ETExistsPredicate"},
        {"ETInSQPredicate", ET_NT_IN_SQ_PREDICATE, 53, u"ETInSQPredicate"},
        {"ETInVLPredicate", ET_NT_IN_VL_PREDICATE, 54, u"ETInVLPredicate"},
        {"ETLikePredicate", ET_NT_LIKE_PREDICATE, 55, u"ETLikePredicate"},
        {"ETNullPredicate", ET_NT_NULL_PREDICATE, 56, u"ETNullPredicate"},
        {"ETParameter", ET_NT_PARAMETER, 72, u"ETParameter"},
        {"ETNativeRelationalExpr", ET_NT_NATIVE_RELATIONAL_EXPR, 77, u"ETNativeRelationalExpr"},
        {"ETNativeValueExpr", ET_NT_NATIVE_VALUE_EXPR, 78, u"ETNativeValueExpr"},
        {"ETProcedure", ET_NT_PROCEDURE, 79, u""},
        {"ETBooleanValueExpr", ET_NT_BOOLEAN_VALUE_EXPR, 82, u"ETBooleanValueExpr: "},
    }};

    /// Every class has one row and its own visitor slot (two classes may share a code).
    constexpr bool HasDistinctClassesAndSlots()
    {
        for (std::size_t i = 0; i < ET_NODE_KINDS.size(); ++i)
        {
            for (std::size_t j = i + 1; j < ET_NODE_KINDS.size(); ++j)
            {
                if ((ET_NODE_KINDS[i].m_className == ET_NODE_KINDS[j].m_className) ||
                    ((0 <= ET_NODE_KINDS[i].m_visitorSlot) &&
                     (ET_NODE_KINDS[i].m_visitorSlot == ET_NODE_KINDS[j].m_visitorSlot)))
                {
                    return false;
                }
            }
        }
        return true;
    }

    static_assert(HasDistinctClassesAndSlots());

    /// The row of a class; a name without a row is a programming error caught at compile time
    /// where the lookup is constant-evaluated.
    constexpr const ETNodeKindInfo& GetNodeKindInfo(std::string_view in_className)
    {
        for (const ETNodeKindInfo& info : ET_NODE_KINDS)
        {
            if (info.m_className == in_className)
            {
                return info;
            }
        }
        throw "unknown execution node class";
    }

    /// The code of a class, as its GetNodeType answers it.
    constexpr ETNodeType NodeTypeOf(std::string_view in_className)
    {
        return GetNodeKindInfo(in_className).m_nodeType;
    }
}
