/*
 * Maps each engine error type to a constant record with its diagnostic state and message key, and
 * builds SESqlError objects from that record and a position. The type itself is the index into the
 * table, so a lookup is one array access with no search. That works only while the rows follow the
 * numbering of SESqlErrorType without gaps, which two static assertions after the table enforce at
 * compile time. Both constructors end in GetErrorRec, which checks the type against the
 * enumeration's bounds before it reads the table. Nothing here changes after compilation, so
 * lookups need no locking.
 */
#include "SQLEngine/Common/SESqlError.h"

#include <iterator>
#include <cstddef>

#include "Support/Assertions.h"

namespace Kelvo::SQLEngine
{
    namespace
    {
        /// The error table, one row per error in type order. Kept constant so that no start-up
        /// code builds it and nothing is left to destroy at exit.
        constexpr SESqlErrorRec SE_SQL_ERROR_RECORDS[] = {
            {SE_ERR_INVALID_NUM_PARAMS, Support::DIAG_WRONG_COUNT_FIELD, u"InvalidNumberParameters"},
            {SE_ERR_RESTRICTED_DATA_TYPE_VIOLATION, Support::DIAG_RESTRICTED_DATA_TYPE_ATTR_VIOLATION, u"RestrictedDataTypeViolation"},
            {SE_ERR_CONVERT_CONV_NOT_SUPPORTED, Support::DIAG_RESTRICTED_DATA_TYPE_ATTR_VIOLATION, u"ConvertConversionNotSupported"},
            {SE_ERR_CAST_CONV_NOT_SUPPORTED, Support::DIAG_RESTRICTED_DATA_TYPE_ATTR_VIOLATION, u"CastConversionNotSupported"},
            {SE_ERR_CAST_FORMAT_NOT_SUPPORTED, Support::DIAG_SYNTAX_ERR_OR_ACCESS_VIOLATION, u"CastFormatNotSupported"},
            {SE_ERR_INVALID_VALUE_SUBQUERY, Support::DIAG_CARDINALITY_VIOLATION_MORE_THAN_ONE_ROW, u"InvalidValueSubQuery"},
            {SE_ERR_INVALID_NUM_INSERT_VALUES, Support::DIAG_INSERT_VAL_LIST_COL_LIST_MISMATCH, u"InvalidNumberInsertValues"},
            {SE_ERR_RIGHT_DATA_TRUNCATION, Support::DIAG_STR_RIGHT_TRUNC_ERR, u"RightDataTruncation"},
            {SE_ERR_MAX_PRECISION_EXCEEDED, Support::DIAG_NUM_VAL_OUT_OF_RANGE, u"MaxPrecisionExceeded"},
            {SE_ERR_SCALAR_FN_DOMAIN_ERROR, Support::DIAG_NUM_VAL_OUT_OF_RANGE, u"ScalarFnDomainError"},
            {SE_ERR_SCALAR_FN_RANGE_ERROR, Support::DIAG_NUM_VAL_OUT_OF_RANGE, u"ScalarFnRangeError"},
            {SE_ERR_SCALAR_FN_YEAR_RANGE_ERROR, Support::DIAG_NUM_VAL_OUT_OF_RANGE, u"ScalarFnYearRangeError"},
            {SE_ERR_NEGATE_MIN_SIGNED_INTEGER_ERROR, Support::DIAG_NUM_VAL_OUT_OF_RANGE, u"NegateMinSignedIntegerError"},
            {SE_ERR_ARITHMETIC_OVERFLOW_ERROR, Support::DIAG_NUM_VAL_OUT_OF_RANGE, u"ArithmeticOverflowError"},
            {SE_ERR_DIVISION_BY_ZERO, Support::DIAG_DIV_BY_ZERO, u"DivisionByZero"},
            {SE_ERR_CHILBERT_NEXT, Support::DIAG_GENERAL_ERROR, u"ChilbertNextError"},
            {SE_ERR_LEADING_PRECISION_EXCEEDED, Support::DIAG_INTERVAL_OVERFLOW, u"LeadingPrecisionExceeded"},
            {SE_ERR_LEADING_PRECISION_RANGE_ERROR, Support::DIAG_INTERVAL_OVERFLOW, u"LeadingPrecisionRangeError"},
            {SE_ERR_FRACTIONAL_PRECISION_RANGE_ERROR, Support::DIAG_INTERVAL_OVERFLOW, u"FractionalPrecisionRangeError"},
            // Bytes beside a number or a date: the server refuses the pair as a type mismatch.
            {SE_ERR_COMP_BIN_TYPES_NOT_SUPPORTED, Support::DIAG_INVALID_CHAR_VAL_FOR_CAST, u"CompareBinaryTypesNotSupported", "42K09"},
            {SE_ERR_INCOMP_ARG_TYPE_FOR_SCALAR_FN, Support::DIAG_INVALID_CHAR_VAL_FOR_CAST, u"IncompatibleArgTypeForScalarFn"},
            {SE_ERR_INCOMP_COLLS, Support::DIAG_INVALID_CHAR_VAL_FOR_CAST, u"IncompatibleCollations"},
            // A condition that is no truth value: the server refuses it as a type mismatch.
            {SE_ERR_INCOMP_TYPE_IN_PREDICATE, Support::DIAG_INVALID_CHAR_VAL_FOR_CAST, u"IncompatibleTypeInPredicate", "42K09"},
            {SE_ERR_LIKE_PRED_NEEDS_CHAR_TYPE, Support::DIAG_INVALID_CHAR_VAL_FOR_CAST, u"LikePredicateRequiresCharTypes"},
            {SE_ERR_INCOMP_TYPE_FOR_INSERT, Support::DIAG_INVALID_CHAR_VAL_FOR_CAST, u"IncompatibleInsertType"},
            {SE_ERR_LOB_IN_GROUP_BY_OR_ORDER_BY, Support::DIAG_INVALID_CHAR_VAL_FOR_CAST, u"LOBInOrderByOrGroupBy"},
            {SE_ERR_SCALAR_FN_LITERAL_ERROR, Support::DIAG_INVALID_CHAR_VAL_FOR_CAST, u"ScalarFnLiteralConvError"},
            {SE_ERR_SCALAR_FN_INTEGER_LITERAL_ERROR, Support::DIAG_INVALID_CHAR_VAL_FOR_CAST, u"ScalarFnIntegerLiteralConvError"},
            // An escape that is not one character: the server refuses it as it reads the statement.
            {SE_ERR_INVALID_ESC_CHAR, Support::DIAG_INVALID_ESC_CHAR, u"InvalidEscapeChar", "42604"},
            {SE_ERR_INVALID_ESC_SQNCE, Support::DIAG_INVALID_ESC_SQNCE, u"InvalidEscapeSequence", "42601"},
            {SE_ERR_AGGR_FN_ALIAS_IN_PIVOT, Support::DIAG_SYNTAX_ERR_OR_ACCESS_VIOLATION, u"AggrFunctionAliasInPivot"},
            {SE_ERR_AGGR_FN_AND_SQ_IN_GROUP_BY, Support::DIAG_SYNTAX_ERR_OR_ACCESS_VIOLATION, u"AggrFnAndSubQueryInGroupBy"},
            {SE_ERR_AGGR_FN_IN_ON, Support::DIAG_SYNTAX_ERR_OR_ACCESS_VIOLATION, u"AggrFunctionInOn"},
            {SE_ERR_AGGR_FN_IN_WHERE, Support::DIAG_SYNTAX_ERR_OR_ACCESS_VIOLATION, u"AggrFunctionInWhere"},
            {SE_ERR_AGGR_FN_NOT_IN_SELLIST_HAVING, Support::DIAG_SYNTAX_ERR_OR_ACCESS_VIOLATION, u"AggrFunctionNotInSelListOrHaving"},
            {SE_ERR_DUPLICATED_COL_NAME, Support::DIAG_SYNTAX_ERR_OR_ACCESS_VIOLATION, u"DuplicatedColumnName"},
            {SE_ERR_DUPLICATED_UPDATE_COL_NAME, Support::DIAG_SYNTAX_ERR_OR_ACCESS_VIOLATION, u"DuplicatedUpdateColumnName"},
            {SE_ERR_DYN_PARAM_NOT_ALLOWED, Support::DIAG_SYNTAX_ERR_OR_ACCESS_VIOLATION, u"DynParamNotAllowed"},
            {SE_ERR_EXPR_IN_GROUP_BY_NOT_ROW_BASED, Support::DIAG_SYNTAX_ERR_OR_ACCESS_VIOLATION, u"ExprInGroupByNotRowBased"},
            {SE_ERR_IF_COND_IN_NON_SELECT_LIST, Support::DIAG_SYNTAX_ERR_OR_ACCESS_VIOLATION, u"IfCondInNonSelectList"},
            {SE_ERR_INCOMP_BINARY_OPERAND_TYPES, Support::DIAG_SYNTAX_ERR_OR_ACCESS_VIOLATION, u"IncompatibleBinaryOperandTypes"},
            {SE_ERR_INCOMP_UNION_COLUMN_TYPES, Support::DIAG_SYNTAX_ERR_OR_ACCESS_VIOLATION, u"IncompatibleUnionColumnTypes"},
            {SE_ERR_INCOMP_EXCEPT_COLUMN_TYPES, Support::DIAG_SYNTAX_ERR_OR_ACCESS_VIOLATION, u"IncompatibleExceptColumnTypes"},
            {SE_ERR_INCOMP_INTERSECT_COLUMN_TYPES, Support::DIAG_SYNTAX_ERR_OR_ACCESS_VIOLATION, u"IncompatibleIntersectColumnTypes"},
            {SE_ERR_INCOMP_COL_TYPE_FOR_SET, Support::DIAG_SYNTAX_ERR_OR_ACCESS_VIOLATION, u"IncompatibleSetColumnTypes"},
            {SE_ERR_INCOMP_CASE_RESULT_TYPES, Support::DIAG_SYNTAX_ERR_OR_ACCESS_VIOLATION, u"IncompatibleCaseResultTypes"},
            {SE_ERR_INCOMP_COLUMN_TYPES, Support::DIAG_SYNTAX_ERR_OR_ACCESS_VIOLATION, u"IncompatibleColumnTypes"},
            {SE_ERR_INVALID_COLLATION_NAME, Support::DIAG_SYNTAX_ERR_OR_ACCESS_VIOLATION, u"InvalidCollationName"},
            {SE_ERR_INVALID_COL_PREFIX, Support::DIAG_SYNTAX_ERR_OR_ACCESS_VIOLATION, u"InvalidColumnPrefix"},
            {SE_ERR_INVALID_EXTRACT_TYPE, Support::DIAG_SYNTAX_ERR_OR_ACCESS_VIOLATION, u"InvalidExtractType"},
            {SE_ERR_INVALID_OPERAND_TYPE_FOR_SET_FN, Support::DIAG_SYNTAX_ERR_OR_ACCESS_VIOLATION, u"InvalidOperandTypeForSetFn"},
            {SE_ERR_INVALID_ORDER_BY_EXPR, Support::DIAG_SYNTAX_ERR_OR_ACCESS_VIOLATION, u"InvalidOrderByExpression"},
            {SE_ERR_INVALID_ORDER_BY_COLUMN, Support::DIAG_SYNTAX_ERR_OR_ACCESS_VIOLATION, u"InvalidOrderByColumn"},
            {SE_ERR_CONSTANT_ORDER_BY_EXPR, Support::DIAG_SYNTAX_ERR_OR_ACCESS_VIOLATION, u"ConstantOrderByExpression"},
            {SE_ERR_INVALID_SECOND_ARG_FOR_CONVERT, Support::DIAG_SYNTAX_ERR_OR_ACCESS_VIOLATION, u"InvalidSecondArgForConvertFn"},
            {SE_ERR_INVALID_SECOND_ARG_FOR_CAST, Support::DIAG_SYNTAX_ERR_OR_ACCESS_VIOLATION, u"InvalidSecondArgForCastFn"},
            {SE_ERR_INVALID_TYPE_PARAM_FOR_CAST_OR_CONVERT, Support::DIAG_SYNTAX_ERR_OR_ACCESS_VIOLATION, u"InvalidTypeParamForCastOrConvert"},
            {SE_ERR_INVALID_FIRST_ARG_FOR_TSADD, Support::DIAG_SYNTAX_ERR_OR_ACCESS_VIOLATION, u"InvalidFirstArgForTSAddFn"},
            {SE_ERR_INVALID_FIRST_ARG_FOR_TSDIFF, Support::DIAG_SYNTAX_ERR_OR_ACCESS_VIOLATION, u"InvalidFirstArgForTSDiffFn"},
            {SE_ERR_INVALID_ARG_FOR_SOUNDEX, Support::DIAG_SYNTAX_ERR_OR_ACCESS_VIOLATION, u"InvalidArgForSoundExFn"},
            {SE_ERR_INVALID_SCALAR_FN_ARG_COUNT, Support::DIAG_SYNTAX_ERR_OR_ACCESS_VIOLATION, u"InvalidScalarFnArgCount"},
            {SE_ERR_INVALID_SCALAR_FN_NAME, Support::DIAG_SYNTAX_ERR_OR_ACCESS_VIOLATION, u"InvalidScalarFnName"},
            {SE_ERR_INVALID_ARITH_TYPE, Support::DIAG_SYNTAX_ERR_OR_ACCESS_VIOLATION, u"InvalidArithmeticOperandType"},
            {SE_ERR_INVALID_BINARY_ARITH_TYPE, Support::DIAG_SYNTAX_ERR_OR_ACCESS_VIOLATION, u"InvalidBinaryArithmeticOperandType"},
            {SE_ERR_INVALID_VALUE_IN_VALUE_LIST, Support::DIAG_SYNTAX_ERR_OR_ACCESS_VIOLATION, u"InvalidValueInValueList"},
            {SE_ERR_INVALID_VALUE_FOR_TOP, Support::DIAG_SYNTAX_ERR_OR_ACCESS_VIOLATION, u"InvalidValueForTopN"},
            {SE_ERR_INVALID_VALUE_FOR_TOP_PERCENT, Support::DIAG_SYNTAX_ERR_OR_ACCESS_VIOLATION, u"InvalidValueForTopPercent"},
            {SE_ERR_MISSING_GROUP_BY, Support::DIAG_SYNTAX_ERR_OR_ACCESS_VIOLATION, u"MissingGroupBy"},
            {SE_ERR_MULTI_COLS_IN_AGGR_FN, Support::DIAG_SYNTAX_ERR_OR_ACCESS_VIOLATION, u"MultiColumnsInAggrFn"},
            {SE_ERR_MULTI_EXPR_IN_SUB_QUERY, Support::DIAG_SYNTAX_ERR_OR_ACCESS_VIOLATION, u"MultiExprsInSubQuery"},
            {SE_ERR_NESTED_AGGR_FN_NOT_ALLOWED, Support::DIAG_SYNTAX_ERR_OR_ACCESS_VIOLATION, u"NestedAggrFunctionNotAllowed"},
            {SE_ERR_NO_COL_NAME_SPECIFIED, Support::DIAG_SYNTAX_ERR_OR_ACCESS_VIOLATION, u"NoColumnNameSpecified"},
            {SE_ERR_NO_COL_NAME_SPECIFIED_RELATION_NAME_UNKNOWN, Support::DIAG_SYNTAX_ERR_OR_ACCESS_VIOLATION, u"NoColumnNameSpecifiedRelationNameUnknown"},
            {SE_ERR_NO_MERGE_OPERATION_SPECIFIED, Support::DIAG_SYNTAX_ERR_OR_ACCESS_VIOLATION, u"NoMergeOperationSpecified"},
            {SE_ERR_NON_GROUPING_COL, Support::DIAG_SYNTAX_ERR_OR_ACCESS_VIOLATION, u"NonGroupingColInSelList"},
            {SE_ERR_NON_UNIQUE_COL_REF, Support::DIAG_SYNTAX_ERR_OR_ACCESS_VIOLATION, u"NonUniqueColRef"},
            {SE_ERR_ORDER_BY_EXPR_NOT_IN_SEL_DIST, Support::DIAG_SYNTAX_ERR_OR_ACCESS_VIOLATION, u"OrderByExprNotInSelectDistinct"},
            {SE_ERR_ORDER_BY_EXPR_NOT_IN_SEL_LIST, Support::DIAG_SYNTAX_ERR_OR_ACCESS_VIOLATION, u"OrderByExprNotInSelectList"},
            {SE_ERR_ORDER_BY_POS_NUM_OUT_OF_RANGE, Support::DIAG_SYNTAX_ERR_OR_ACCESS_VIOLATION, u"OrderByPositionNumberOutOfRange"},
            {SE_ERR_GROUP_BY_POS_NUM_OUT_OF_RANGE, Support::DIAG_SYNTAX_ERR_OR_ACCESS_VIOLATION, u"GroupByPositionNumberOutOfRange"},
            {SE_ERR_GROUP_BY_POS_NUM_WITH_STAR, Support::DIAG_SYNTAX_ERR_OR_ACCESS_VIOLATION, u"GroupByPositionNumberWithStar"},
            {SE_ERR_ORDER_BY_IN_SUBQUERY_WITHOUT_TOP, Support::DIAG_SYNTAX_ERR_OR_ACCESS_VIOLATION, u"OrderByInSubQueryWithoutTop"},
            {SE_ERR_ROW_CONSTRUCTOR_NOT_SUPPORTED, Support::DIAG_SYNTAX_ERR_OR_ACCESS_VIOLATION, u"RowConstructorNotSupported"},
            {SE_ERR_SET_FN_IN_IF_COND, Support::DIAG_SYNTAX_ERR_OR_ACCESS_VIOLATION, u"SetFnInIFCond"},
            {SE_ERR_SUB_QUERY_IN_IF_COND, Support::DIAG_SYNTAX_ERR_OR_ACCESS_VIOLATION, u"SubQueryInIFCond"},
            {SE_ERR_TABLE_OR_COR_NAME_NOT_UNIQUE, Support::DIAG_SYNTAX_ERR_OR_ACCESS_VIOLATION, u"TableOrCorNameNotUnique"},
            {SE_ERR_CTE_NOT_UNIQUE_IN_WITH_CLAUSE, Support::DIAG_SYNTAX_ERR_OR_ACCESS_VIOLATION, u"CteNameNotUniqueWithinWithClause"},
            {SE_ERR_TABLE_REF_MATCHES_MULT_CTES, Support::DIAG_SYNTAX_ERR_OR_ACCESS_VIOLATION, u"TableRefMatchesMultipleCtes"},
            {SE_ERR_RECURSIVE_WITH_CLAUSE_NOT_SUPP, Support::DIAG_SYNTAX_ERR_OR_ACCESS_VIOLATION, u"RecursiveWithClauseNotSupported"},
            {SE_ERR_SEARCH_OR_CYCLE_WITHOUT_REC, Support::DIAG_SYNTAX_ERR_OR_ACCESS_VIOLATION, u"SearchOrCycleClauseWithoutRecursive"},
            {SE_ERR_DML_ON_CTE_NOT_SUPP, Support::DIAG_SYNTAX_ERR_OR_ACCESS_VIOLATION, u"DmlOnCteNotSupported"},
            {SE_ERR_MAX_BINARY_LITERAL_LEN_EXCEEDED, Support::DIAG_SYNTAX_ERR_OR_ACCESS_VIOLATION, u"MaxBinaryLiteralLenExceeded"},
            {SE_ERR_MAX_CHAR_LITERAL_LEN_EXCEEDED, Support::DIAG_SYNTAX_ERR_OR_ACCESS_VIOLATION, u"MaxCharLiteralLenExceeded"},
            {SE_ERR_MAX_INDEX_SIZE_EXCEEDED, Support::DIAG_SYNTAX_ERR_OR_ACCESS_VIOLATION, u"MaxIndexSizeExceeded"},
            {SE_ERR_MAX_ROW_SIZE_EXCEEDED, Support::DIAG_SYNTAX_ERR_OR_ACCESS_VIOLATION, u"MaxRowSizeExceeded"},
            {SE_ERR_MAX_STATEMENT_LEN_EXCEEDED, Support::DIAG_SYNTAX_ERR_OR_ACCESS_VIOLATION, u"MaxStatementLenExceeded"},
            {SE_ERR_MAX_CATALOG_NAME_LEN_EXCEEDED, Support::DIAG_SYNTAX_ERR_OR_ACCESS_VIOLATION, u"MaxCatalogNameLenExceeded"},
            {SE_ERR_MAX_COLUMN_NAME_LEN_EXCEEDED, Support::DIAG_SYNTAX_ERR_OR_ACCESS_VIOLATION, u"MaxColumnNameLenExceeded"},
            {SE_ERR_MAX_COLUMNS_IN_GROUP_BY_EXCEEDED, Support::DIAG_SYNTAX_ERR_OR_ACCESS_VIOLATION, u"MaxColumnsInGroupByExceeded"},
            {SE_ERR_MAX_COLUMNS_IN_INDEX_EXCEEDED, Support::DIAG_SYNTAX_ERR_OR_ACCESS_VIOLATION, u"MaxColumnsInIndexExceeded"},
            {SE_ERR_MAX_COLUMNS_IN_ORDER_BY_EXCEEDED, Support::DIAG_SYNTAX_ERR_OR_ACCESS_VIOLATION, u"MaxColumnsInOrderByExceeded"},
            {SE_ERR_MAX_COLUMNS_IN_SELECT_EXCEEDED, Support::DIAG_SYNTAX_ERR_OR_ACCESS_VIOLATION, u"MaxColumnsInSelectExceeded"},
            {SE_ERR_MAX_COLUMNS_IN_TABLE_EXCEEDED, Support::DIAG_SYNTAX_ERR_OR_ACCESS_VIOLATION, u"MaxColumnsInTableExceeded"},
            {SE_ERR_MAX_CURSOR_NAME_LEN_EXCEEDED, Support::DIAG_SYNTAX_ERR_OR_ACCESS_VIOLATION, u"MaxCursorNameLenExceeded"},
            {SE_ERR_MAX_IDENTIFIER_LEN_EXCEEDED, Support::DIAG_SYNTAX_ERR_OR_ACCESS_VIOLATION, u"MaxIdentifierLenExceeded"},
            {SE_ERR_MAX_PROCEDURE_NAME_LEN_EXCEEDED, Support::DIAG_SYNTAX_ERR_OR_ACCESS_VIOLATION, u"MaxProcedureNameLenExceeded"},
            {SE_ERR_MAX_SCHEMA_NAME_LEN_EXCEEDED, Support::DIAG_SYNTAX_ERR_OR_ACCESS_VIOLATION, u"MaxSchemaNameLenExceeded"},
            {SE_ERR_MAX_TABLE_NAME_LEN_EXCEEDED, Support::DIAG_SYNTAX_ERR_OR_ACCESS_VIOLATION, u"MaxTableNameLenExceeded"},
            {SE_ERR_MAX_TABLES_IN_SELECT_EXCEEDED, Support::DIAG_SYNTAX_ERR_OR_ACCESS_VIOLATION, u"MaxTablesInSelectExceeded"},
            {SE_ERR_MAX_USER_NAME_LEN_EXCEEDED, Support::DIAG_SYNTAX_ERR_OR_ACCESS_VIOLATION, u"MaxUserNameLenExceeded"},
            {SE_ERR_RESERVED_KEYWORD_USED, Support::DIAG_SYNTAX_ERR_OR_ACCESS_VIOLATION, u"ReservedKeywordUsed"},
            {SE_ERR_INVALID_SQL_TYPE_SPECIFIED, Support::DIAG_SYNTAX_ERR_OR_ACCESS_VIOLATION, u"InvalidSqlDataTypeSpecified"},
            {SE_ERR_INVALID_NUM_COLUMNS_SET, Support::DIAG_SYNTAX_ERR_OR_ACCESS_VIOLATION, u"InvalidNumberColumnsSet"},
            {SE_ERR_DRIVER_READ_ONLY, Support::DIAG_SYNTAX_ERR_OR_ACCESS_VIOLATION, u"InvalidOpDriverReadOnly"},
            {SE_ERR_DUPLICATE_INSERT_COLUMN, Support::DIAG_SYNTAX_ERR_OR_ACCESS_VIOLATION, u"DuplicateInsertColumn"},
            {SE_ERR_TOP_AND_LIMIT, Support::DIAG_SYNTAX_ERR_OR_ACCESS_VIOLATION, u"TopAndLimit"},
            {SE_ERR_COR_SPEC_NON_UNIQUE_COLUMNS, Support::DIAG_SYNTAX_ERR_OR_ACCESS_VIOLATION, u"CorrelationSpecNonUniqueColumns"},
            {SE_ERR_COR_SPEC_INVALID_NUM_COLUMNS, Support::DIAG_SYNTAX_ERR_OR_ACCESS_VIOLATION, u"CorrelationSpecInvalidNumColumns"},
            {SE_ERR_INVALID_SET_FN, Support::DIAG_SYNTAX_ERR_OR_ACCESS_VIOLATION, u"InvalidSetFn"},
            {SE_ERR_CUSTOM_SET_FN_UNSUPP, Support::DIAG_SYNTAX_ERR_OR_ACCESS_VIOLATION, u"CustomSetFnNotSupported"},
            {SE_ERR_ODD_NUM_HEXDIGITS, Support::DIAG_SYNTAX_ERR_OR_ACCESS_VIOLATION, u"OddNumberHexDigitsNotSupported"},
            {SE_ERR_AS_CLAUSE_INVALID_NUM_COLUMNS, Support::DIAG_SYNTAX_ERR_OR_ACCESS_VIOLATION, u"AsClauseColumnListInvalidNumColumns"},
            {SE_ERR_TABLE_VALUE_CONSTRUCTOR_ROWS_INCONSISTENT_CARDINALITY, Support::DIAG_SYNTAX_ERR_OR_ACCESS_VIOLATION, u"TableValueConstructorRowsInconsistentCardinality"},
            {SE_ERR_TABLE_OR_VIEW_ALREADY_EXISTS, Support::DIAG_BASE_TABLE_OR_VIEW_EXISTS, u"TableOrViewAlreadyExists"},
            {SE_ERR_TABLE_OR_VIEW_NOT_FOUND, Support::DIAG_BASE_TABLE_OR_VIEW_MISSING, u"TableOrViewNotFound"},
            {SE_ERR_INDEX_ALREADY_EXISTS, Support::DIAG_INDEX_EXISTS, u"IndexAlreadyExists"},
            {SE_ERR_INDEX_NOT_FOUND, Support::DIAG_INDEX_MISSING, u"IndexNotFound"},
            {SE_ERR_COLUMN_NOT_FOUND, Support::DIAG_COLUMN_MISSING, u"ColumnNotFound"},
            {SE_ERR_COLUMN_NOT_REFER_TO_UNPIVOT_OPERAND, Support::DIAG_COLUMN_MISSING, u"ColumnNotReferToUnpivotOperand"},
            {SE_ERR_MULTI_PART_COL_NOT_BOUND, Support::DIAG_COLUMN_MISSING, u"MultiPartColNameNotBound"},
            {SE_ERR_REC_INVALID_COLUMNS, Support::DIAG_COLUMN_MISSING, u"RECInvalidColumns"},
            {SE_ERR_STORED_PROCEDURE_NOT_FOUND, Support::DIAG_GENERAL_ERROR, u"StoredProcedureNotFound"},
            {SE_ERR_DUPLICATE_PARAM_INDEX, Support::DIAG_GENERAL_ERROR, u"DuplicateParameterIndex"},
            {SE_ERR_INVALID_PARAM_INDEX, Support::DIAG_GENERAL_ERROR, u"InvalidParameterIndex"},
            {SE_ERR_INVALID_RETURN_VALUE_INDEX, Support::DIAG_GENERAL_ERROR, u"InvalidReturnValueIndex"},
            {SE_ERR_INVALID_NUM_PROCEDURE_PARAMS, Support::DIAG_GENERAL_ERROR, u"InvalidNumberProcedureParameters"},
            {SE_ERR_INVALID_NUM_RESULT_SETS, Support::DIAG_GENERAL_ERROR, u"InvalidNumberStoredProcedureResults"},
            {SE_ERR_INVALID_DEFAULT_PARAM, Support::DIAG_GENERAL_ERROR, u"InvalidDefaultParam"},
            {SE_ERR_CANNOT_RETRIEVE_DEFAULT_PARAM, Support::DIAG_GENERAL_ERROR, u"CannotRetrieveDefaultParam"},
            {SE_ERR_PARAM_HAS_NO_DEFAULT, Support::DIAG_GENERAL_ERROR, u"DefaultSpecForNonDefaultParam"},
            {SE_ERR_TOP_PERCENT_CANT_GET_ROWCOUNT, Support::DIAG_GENERAL_ERROR, u"TopPercentCantComputeRowCount"},
            {SE_ERR_CANT_PUSH_FIXED_IN_PARTS, Support::DIAG_GENERAL_ERROR, u"CantPushFixedLengthDataInParts"},
            {SE_ERR_PUSHED_PARAM_DATA_TOO_LARGE, Support::DIAG_GENERAL_ERROR, u"PushedParamDataTooLarge"},
            {SE_ERR_INVALID_PUSHED_PARAM_CONVERSION, Support::DIAG_GENERAL_ERROR, u"InvalidPushedParamConversion"},
            {SE_ERR_INVALID_DATAENGINE_PROP, Support::DIAG_GENERAL_ERROR, u"InvalidDataEngineProp"},
            {SE_ERR_CANNOT_CREATE_COLLATOR, Support::DIAG_GENERAL_ERROR, u"CannotCreateCollator"},
            {SE_ERR_INVALID_NUM_TYPE_PARAMS, Support::DIAG_GENERAL_ERROR, u"InvalidNumberTypeParameters"},
            {SE_ERR_CANNOT_QUERY_PARAMETER_VALUE_DURING_PASSDOWN, Support::DIAG_GENERAL_ERROR, u"CannotQueryParameterValueDuringPassdown"},
            {SE_ERR_CANNOT_CREATE_TABLE, Support::DIAG_GENERAL_ERROR, u"CannotCreateTable"},
            {SE_ERR_INVALID_SQL_TYPE, Support::DIAG_INVALID_SQL_DATA_TYPE, u"InvalidSqlDataType"},
            {SE_ERR_INVALID_OUTPUT_PARAM, Support::DIAG_INVALID_PARAM_TYPE, u"InvalidOutputParameter"},
            {SE_ERR_CATALOG_NOT_SUPPORTED, Support::DIAG_OPTL_FEAT_NOT_IMPLD, u"CatalogNotSupported"},
            {SE_ERR_SCHEMA_NOT_SUPPORTED, Support::DIAG_OPTL_FEAT_NOT_IMPLD, u"SchemaNotSupported"},
            {SE_ERR_CREATE_INDEX_NOT_SUPPORTED, Support::DIAG_OPTL_FEAT_NOT_IMPLD, u"CreateIndexNotSupported"},
            {SE_ERR_CREATE_TABLE_NOT_SUPPORTED, Support::DIAG_OPTL_FEAT_NOT_IMPLD, u"CreateTableNotSupported"},
            {SE_ERR_DROP_INDEX_NOT_SUPPORTED, Support::DIAG_OPTL_FEAT_NOT_IMPLD, u"DropIndexNotSupported"},
            {SE_ERR_DROP_TABLE_NOT_SUPPORTED, Support::DIAG_OPTL_FEAT_NOT_IMPLD, u"DropTableNotSupported"},
            {SE_ERR_TABLE_CONSTRAINTS_NOT_SUPPORTED, Support::DIAG_OPTL_FEAT_NOT_IMPLD, u"TableConstraintNotSupported"},
            {SE_ERR_OPT_FEAT_NOT_IMPL, Support::DIAG_OPTL_FEAT_NOT_IMPLD, u"FeatureNotSupported"},
            {SE_ERR_REC_DELETE_NOT_SUPPORTED, Support::DIAG_OPTL_FEAT_NOT_IMPLD, u"RECDeleteNotSupported"},
            {SE_ERR_REC_UPDATE_NOT_SUPPORTED, Support::DIAG_OPTL_FEAT_NOT_IMPLD, u"RECUpdateNotSupported"},
            {SE_ERR_REC_SINGLE_VALUE_INSERT_NOT_SUPPORTED, Support::DIAG_OPTL_FEAT_NOT_IMPLD, u"RECSingleValueInsertNotSupported"},
            {SE_ERR_REC_MULTI_VALUE_INSERT_NOT_SUPPORTED, Support::DIAG_OPTL_FEAT_NOT_IMPLD, u"RECMultipleValueInsertNotSupported"},
            {SE_ERR_REC_INSERT_SELECT_NOT_SUPPORTED, Support::DIAG_OPTL_FEAT_NOT_IMPLD, u"RECInsertSelectNotSupported"},
            {SE_ERR_UPSERT_VALUE_EXPR_REFERENCES_TABLE, Support::DIAG_SYNTAX_ERR_OR_ACCESS_VIOLATION, u"UPSERTValueExpressionReferencesTable"},
            {SE_ERR_HASHMAP_FILE_CORRUPTED, Support::DIAG_GENERAL_ERROR, u"HashmapFileCorrupted"},
            {SE_ERR_INVALID_ALLOCATION_HANDLE, Support::DIAG_GENERAL_ERROR, u"InvalidAllocationHandle"},
            {SE_ERR_HASHAGG_INSUFFICIENT_MEMORY, Support::DIAG_MEM_ALLOC_ERR, u"HashAggInsufficientMemory"},
            {SE_ERR_RANGE_OVERFLOW, Support::DIAG_NUM_VAL_OUT_OF_RANGE, u"RangeOverflowError"},
            {SE_ERR_INVALID_VALUE, Support::DIAG_GENERAL_ERROR, u"InvalidValueError"},
            // DIV of other than integers, decimals or text: the server refuses the operand type.
            {SE_ERR_INCOMP_OPERAND_TYPE_FOR_DIV, Support::DIAG_SYNTAX_ERR_OR_ACCESS_VIOLATION, u"IncompatibleIntegralDivisionOperand", "42K09"},
            // ROUND or BROUND of other than a number or text, or to places read from rows: the
            // server refuses the argument's type.
            {SE_ERR_INVALID_ROUNDING_ARGUMENT, Support::DIAG_SYNTAX_ERR_OR_ACCESS_VIOLATION, u"InvalidRoundingArgument", "42K09"},
            // RAND of a seed read from rows: the server takes a constant seed only.
            {SE_ERR_UNFOLDABLE_SEED, Support::DIAG_SYNTAX_ERR_OR_ACCESS_VIOLATION, u"UnfoldableSeed", "42K08"},
        };

        // Tells whether each row stands at the index equal to its own error type. It is constexpr
        // so that the static assertion below can run it in the compiler, and it has to follow the
        // table because it reads the rows. A new error therefore needs its row at the same
        // position as its enumerator: one added in the middle of the enumeration shifts every
        // later value by one, and its row must go into the middle of the table too. Rows cannot be
        // regrouped by state or sorted by key, however tidy that would look.
        constexpr bool SESqlErrorRecordsInOrder()
        {
            // The bound comes from the array itself, so the loop follows the table as rows are
            // added and never reads past its end. It says nothing about how many rows there should
            // be; the size assertion covers that.
            for (std::size_t index = 0; index < std::size(SE_SQL_ERROR_RECORDS); ++index)
            {
                // The cast puts both sides in the same unsigned type. A negative type would turn
                // into a huge number and so match no index. As an example, take rows of types 0,
                // 2, 1: index 0 matches, index 1 finds type 2, and the check fails there. A row
                // entered twice fails in the same way, because its second copy stands at an index
                // that is not its type.
                if (static_cast<std::size_t>(SE_SQL_ERROR_RECORDS[index].m_sqlErrType) != index)
                {
                    // The first misplaced row settles the answer. The compiler then reports only
                    // the assertion's text and not the row, so the place to look is the latest
                    // insertion, or the first point where the table and the enumeration part.
                    return false;
                }
            }
            // Reaching this point means the types run 0, 1, 2 and so on without a gap or a repeat,
            // up to the last row present. A table that has lost rows from its end also gets here,
            // since the rows before them still match.
            return true;
        }

        // SE_ERR_MAX is the value of the last error and not a count, hence the added one: a
        // highest value of 2 calls for 3 rows. This catches what the order check cannot see,
        // namely rows missing at the end of the table, where a lookup would read beyond the array.
        // When an error is appended to the enumeration, SE_ERR_MAX has to cover it and the table
        // has to gain its row, or the build stops here.
        static_assert(std::size(SE_SQL_ERROR_RECORDS) == SE_ERR_MAX + 1, "one record per engine error");
        // This catches what the count cannot see: two swapped rows leave the size right but would
        // give each of the two errors the other's state and message. Together the two assertions
        // fix both ends of the table: SE_ERR_INVALID_NUM_PARAMS must be 0 and
        // SE_ERR_UNFOLDABLE_SEED must equal SE_ERR_MAX. They also prove that every value from 0 to
        // SE_ERR_MAX has exactly one row.
        static_assert(SESqlErrorRecordsInOrder(), "the record of each error sits at its type's index");
    }

    // Serves errors with no known place in the statement. The -1 for row and column is the same
    // value that the SESqlEngineException constructors use by default for a position not given.
    // Delegating keeps the record lookup and its checks in one constructor.
    SESqlError::SESqlError(SESqlErrorType in_sqlErrType) : SESqlError(in_sqlErrType, -1, -1)
    {
    }

    // Looks up the record once, at construction, so a type outside the enumeration is met here and
    // not later when the error is reported. The row and column are stored as given, with no range
    // check, which is what lets the -1 of the shorter constructor through. No initialiser reads
    // another member, so the result does not depend on the order in which the class declares them.
    SESqlError::SESqlError(SESqlErrorType in_sqlErrType, std::int32_t in_rowNum, std::int32_t in_colNum) :
        m_errorRec(GetErrorRec(in_sqlErrType)),
        m_rowNum(in_rowNum),
        m_colNum(in_colNum)
    {
    }

    // Finds the record of an error type. It uses no member of the object, which makes the call
    // from the constructor's initialiser list sound although the object is not yet complete. The
    // type is the only key that tells errors apart: many rows share one state,
    // DIAG_SYNTAX_ERR_OR_ACCESS_VIOLATION above all, so there is no way back from a state to a
    // single error. A few rows carry a fourth value, a five-character code such as "42K09"; the
    // others leave that field to its default.
    const SESqlErrorRec& SESqlError::GetErrorRec(SESqlErrorType in_sqlErrType)
    {
        // An enumeration variable can hold a number that no enumerator names, for instance after a
        // cast from an integer, so the argument is tested and not taken on trust. A value below
        // zero would address memory before the table.
        KELVO_ASSERT(in_sqlErrType >= SE_ERR_MIN);
        // The upper bound is inclusive, because SE_ERR_MAX is itself a valid error with a row of
        // its own. Both bounds have to be tested before the subscript, as a built-in array does no
        // range check and reading outside it is undefined.
        KELVO_ASSERT(in_sqlErrType <= SE_ERR_MAX);
        // The enumerator converts to an integer and picks the row directly.
        // SE_ERR_DIVISION_BY_ZERO, for example, has the value 14 and so selects the fifteenth row,
        // with DIAG_DIV_BY_ZERO and the key "DivisionByZero". Binding by reference leaves the
        // record in the table instead of copying it.
        const SESqlErrorRec& result = SE_SQL_ERROR_RECORDS[in_sqlErrType];
        // Repeats for this one row what the static assertion has shown for the whole table, so
        // with an argument inside the bounds it holds. It states the promise of the lookup where a
        // reader needs it: the record handed back belongs to the type asked for.
        KELVO_ASSERT(result.m_sqlErrType == in_sqlErrType);
        // The reference stays valid for the whole run of the program, because the table has static
        // storage and is not a local of this function. Two lookups of the same type give the same
        // object. The record is constant and shared by all errors of its type, so details of a
        // single occurrence, such as its row and column, belong in SESqlError and not here.
        return result;
    }
}
