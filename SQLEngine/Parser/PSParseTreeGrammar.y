/* The SQL grammar. Its token declarations are the codes the scanner (PSParseTreeLex.l)
   returns: error 256, undefined 257, then the named tokens from 258 in the order below,
   and single characters as their own codes. Every action makes or joins nodes through one
   operation of PSGrammarActions.h (or of the builder) and stops the parse when that yields
   nothing; the builder owns every node made, so nothing is freed here. */

%require "3.8"
%define lr.type ielr
%define parse.error simple
%expect 25
%define api.prefix {ps}
%define api.pure full
%parse-param {Kelvo::SQLEngine::PSAbstractParseTreeBuilder* in_ptBuilder}
%lex-param {Kelvo::SQLEngine::PSAbstractParseTreeBuilder* in_ptBuilder}

%code requires
{
namespace Kelvo::SQLEngine
{
    class PSAbstractParseTreeBuilder;
    class PSParseNode;
}
}

%union
{
    /* A token's text, owned by the builder until the parse ends (null for reserved words). */
    char* m_text;
    /* A non-terminal's node, owned by the builder. */
    Kelvo::SQLEngine::PSParseNode* m_node;
}

%code
{
#include "SQLEngine/Parser/PSAbstractParseTreeBuilder.h"
#include "SQLEngine/Parser/PSGrammarActions.h"
#include "SQLEngine/Parser/PSLimitChecker.h"
#include "SQLEngine/Parser/PSParseTypes.h"
#include "SQLEngine/Parser/PSLexer.h"

/* The parser's stack grows through the statement's tracked allocator. */
#define YYSTACK_ALLOC(in_size) (in_ptBuilder->GetLexer().GetAllocator().Malloc(in_size))
#define YYSTACK_FREE(in_block) (in_ptBuilder->GetLexer().GetAllocator().Free(in_block))
#define YYMAXDEPTH 10000

using namespace Kelvo::SQLEngine;

/* The builder of the statement, as the actions see it. */
#define PS_B in_ptBuilder

/* Stops the parse when an action produced no value. */
#define PS_OK(in_value) do { if (nullptr == (in_value)) { YYABORT; } } while (false)
#define YYINITDEPTH 200

/* The parser keeps no place per symbol: a reduction is its most frequent step, and of a
   rule's place only the end is ever read, where an action marks an error. That end is the
   end of the last token the rule took, which the lexer knows. */
#define PS_RULE_PLACE (in_ptBuilder->GetLexer().GetRulePlace(PSEMPTY != yychar))

#if PSDEBUG
/* The trace records the rules the parser reduces instead of printing. */
#define YYFPRINTF PSGRecordTrace
int PSGRecordTrace(FILE* in_file, const char* in_format, ...);
#endif

static int pslex(PSSTYPE* io_value, Kelvo::SQLEngine::PSAbstractParseTreeBuilder* in_ptBuilder)
{
    PSLexer& lexer = in_ptBuilder->GetLexer();
    return PSNextToken(io_value, lexer.StartToken(), lexer.GetScanner(), in_ptBuilder);
}

/* A syntax error (or the parser's stack exhausted) is marked after the lookahead. */
static void pserror(Kelvo::SQLEngine::PSAbstractParseTreeBuilder* in_ptBuilder, const char* in_message)
{
    pserror(in_ptBuilder->GetLexer().GetPlace(), in_ptBuilder, in_message);
}
}

%token <m_text> T_INVALID_CHAR T_ADD T_ALL T_ALTER T_AND T_ANY T_APPROX_NUM_LIT T_AS T_ASC T_AVG
%token <m_text> T_BETWEEN T_BREADTH T_BY T_CALL T_CASE T_CASCADE T_CAST T_CATALOG T_CHAR_STR_LIT T_CHECK
%token <m_text> T_COALESCE T_COLUMN T_COLUMNS T_CONCAT T_CONSTRAINT T_CONVERT T_CORRESPONDING T_COUNT T_CREATE T_CROSS
%token <m_text> T_CURRENT_DATE T_CURRENT_TIME T_CURRENT_TIMESTAMP T_CYCLE T_DATATYPE T_DATE T_DAY T_DAYOFWEEK T_DECNUM_LIT T_DEFAULT
%token <m_text> T_DELETE T_DEPTH T_DESC T_DISTINCT T_DROP T_ELSE T_END T_EQ T_ESCAPE T_EXCEPT
%token <m_text> T_EXCLUDE T_EXISTS T_EXTRACT T_FIRST T_FN T_FOR T_FOREIGN T_FORMAT T_FROM T_FULL
%token <m_text> T_GE T_GRANT T_GROUP T_GT T_HAVING T_HEX_LIT T_HOUR T_IDENTIFIER T_IF T_IN
%token <m_text> T_INCLUDE T_INDEX T_INNER T_INSERT T_INTERSECT T_INTERVAL T_INTO T_IS T_JOIN T_KEY
%token <m_text> T_LE T_LEFT T_LIKE T_LIMIT T_LT T_MATCHED T_MAX T_MERGE T_MIN T_MINUTE
%token <m_text> T_MONTH T_NATIVE T_NE T_NOT T_NOTLIKE T_NULL T_NULLS T_NULLIF T_ON T_OPTION
%token <m_text> T_OR T_ORDER T_OUTER T_PASSING T_PERCENT T_PIVOT T_POSITION T_PRIMARY T_PRIVILEGES T_PROCEDURE
%token <m_text> T_PUBLIC T_QIDENTIFIER T_QUARTER T_RECURSIVE T_REFERENCES T_RESTRICT T_RETURN T_RETURNING T_REVOKE T_RIGHT
%token <m_text> T_SCHEMA T_SEARCH T_SECOND T_SELECT T_SEMICOLON T_SET T_SOME T_STDDEV T_STDDEV_POP T_SUM
%token <m_text> T_SVBEGIN T_SVEND T_TABLE T_THEN T_TIME T_TIMESTAMP T_TIMESTAMPADD T_TIMESTAMPDIFF T_TO T_TOP
%token <m_text> T_TSIDATATYPE T_UNION T_UNIQUE T_UPDATE T_UNPIVOT T_UPSERT T_USAGE T_USER T_USING T_USINT_LIT
%token <m_text> T_VALUES T_VAR T_VAR_POP T_VIEW T_WEEK T_WHEN T_WHERE T_WITH T_YEAR


/* Character tokens in the order of the tables' symbols; precedence markers only, the
   scanner never returns LOW, HIGH or VERY_HIGH. */
%token '.' '-' '+' '*' '/' '%' '('
%token LOW HIGH VERY_HIGH
%token ',' '{' '}' ')' '?' ':'

/* The brace that opens the LIKE escape clause {escape 'c'}, after the dialect's codes. */
%token T_LIKE_ESCAPE_BRACE

/* The word DIV between two operands (the scanner tells it from a name DIV), last, so that
   no other code moves. */
%token T_DIV

%type <m_node> TopLevel Semicolons ExecStmt CreateIndexStmt
%type <m_node> Unique_Opt Index_Type_Opt OrderColumnList OrderColumn
%type <m_node> CreateViewStmt CreateTableStmt ColumnDefinitionList ColumnDefinition
%type <m_node> ColumnDefinitionNoConstraintList ColumnDefinitionNoConstraintList_Opt ColumnDefinitionNoConstraint ColumnConstraintDefinition
%type <m_node> UniqueSpecification TableConstraintDefinitionList TableConstraintDefinition DropTableStmt
%type <m_node> DropBehavior DropViewStmt DropIndexStmt AlterTableStmt
%type <m_node> AddColumnDefinition DeleteStmtSearched InsertStmt UpdateStmtSearched
%type <m_node> UpsertStmtSearched SetClauseList SetClause UpdateSource
%type <m_node> MergeStmt CorrelationSpec_Opt MergeOperationSpec MergeWhenMatchedClause
%type <m_node> MergeWhenNotMatchedClause SetStmt GrantStmt RevokeStmt
%type <m_node> Privileges ActionList Action PrivilegeColumnList_Opt
%type <m_node> ObjectName GranteeList Grantee AuthorizationIdentifier
%type <m_node> WithGrantOption_Opt GrantOptionFor_Opt TopLevelSelectStmt TopLevelSelectStmtNotStartingWithJoinedTable
%type <m_node> TopLevelSelectStmtStartingWithJoinedTable CursorSpecificationNotStartingWithJoinedTable CursorSpecificationStartingWithJoinedTable OrderBy
%type <m_node> Limit_Opt SortSpecificationList SortSpecification
%type <m_node> OrderingSpecification_Opt LimitOrLimitEscape LimitOrLimitWithSkip LimitWithSkip
%type <m_node> Limit QueryExpressionNotStartingWithJoinedTableNotSimpleTableWithLimit
%type <m_node> RecursiveOption_Opt WithList WithListElement SearchOrCycleClause_Opt
%type <m_node> SearchClause SearchClauseOrder CycleClause QueryExpressionBody
%type <m_node> QueryExpressionBodyNotSimpleTableWithLimit QueryExpressionBodyNotStartingWithJoinedTable QueryExpressionBodyNotStartingWithJoinedTableNotSimpleTableWithLimit
%type <m_node> QueryExpressionBodyNotStartingWithJoinedTableNotSubQueryNotSimpleTableWithLimit QueryExpressionBodyStartingWithJoinedTable QueryExpressionBodyStartingWithJoinedTableNotSimpleTableWithLimit
%type <m_node> NonJoinQueryExpressionNotStartingWithJoinedTableNotSubQueryNotSimpleTableWithLimit NonJoinQueryExpressionStartingWithJoinedTable NonJoinQueryExpressionStartingWithJoinedTableNotSimpleTableWithLimit Union
%type <m_node> Except QueryTerm QueryTermNotSimpleTableWithLimit QueryTermStartingWithJoinedTable
%type <m_node> QueryTermStartingWithJoinedTableNotSimpleTableWithLimit NonJoinQueryTermNotStartingWithJoinedTable NonJoinQueryTermNotStartingWithJoinedTableNotSimpleTableWithLimit NonJoinQueryTermNotStartingWithJoinedTableNotSubQuery
%type <m_node> NonJoinQueryTermNotStartingWithJoinedTableNotSubQueryNotSimpleTableWithLimit NonJoinQueryTermStartingWithJoinedTable NonJoinQueryTermStartingWithJoinedTableNotSimpleTableWithLimit NonJoinQueryPrimaryNotSimpleTableWithLimit
%type <m_node> SimpleTableWithLimit Intersect QueryPrimary QueryPrimaryNotSimpleTableWithLimit
%type <m_node> SimpleTable TableValueConstructor ExplicitTable TableValueConstructorList
%type <m_node> RowValueConstructor RowValueConstructorList RowValueConstructorElement DefaultRowValueConstructorElement
%type <m_node> SubQuery SelectLimit SelectLimitCount
%type <m_node> SetQuantifier SetQuantifier_Opt SelectSubList
%type <m_node> SelectSubListItem AS_Clause TableReferenceList
%type <m_node> TableReference_Pivot_Opt TablePrimary_Pivot_Opt TablePrimary DerivedColumnList_Opt
%type <m_node> WhereSearchCond_Opt GroupBy_Opt GroupByExpressionList Having_Opt
%type <m_node> JoinedTable QualifiedJoin Pivot PivotClause
%type <m_node> AggrExpressionList AggrExpressionPrimary ColumnReferenceList ColumnReferences
%type <m_node> PivotColumnList PivotColumn PivotValueList PivotValueExpression
%type <m_node> UnpivotClause Nulls_Opt MeasureColumnList MeasureColumns
%type <m_node> UnpivotColumnList UnpivotColumns GroupDefinitionList GroupDefinition
%type <m_node> GroupColumnList GroupAliasList AS_Opt GroupAlias
%type <m_node> BooleanValueExpression BooleanTerm
%type <m_node> BooleanPrimary ComparisonOp
%type <m_node> BetweenPredicate InPredicate InPredicateValue InValueList
%type <m_node> LikePredicate LikePredicatePrefix EscapeCharacter_Opt NullPredicate
%type <m_node> QuantifiedComparisonPredicate Quantifier ExistsPredicate Expression
%type <m_node> Term NonSubQueryTerm
%type <m_node> UnparenthesizedTerm Factor NonSubQueryFactor UnparenthesizedFactor
%type <m_node> ValueExpressionPrimary NonSubQueryValueExpressionPrimary UnparenthesizedValueExpressionPrimary ParenthesizedNonSubQueryValueExpressionPrimary
%type <m_node> UnsignedValueSpecification ValueSpecification Literal
%type <m_node> UnsignedNumericLiteral SignedNumericLiteral GeneralValueSpecification
%type <m_node> GeneralLiteral DynamicParameter ParameterSpecification ParameterName
%type <m_node> DateTimeLiteral IntervalLiteral IntervalSign_Opt IntervalString
%type <m_node> IntervalLeadingPrecision_Opt IntervalFractionalSecondsPrecision_Opt IntervalSecondsPrecision_Opt ToYear_Opt
%type <m_node> ToMonth_Opt ToDay_Opt ToHour_Opt ToMinute_Opt
%type <m_node> ToSecond_Opt ScalarOrAggrFn ParamList_Opt Params_Opt
%type <m_node> ParamList ConvertParams CastParams CastFormat_Opt
%type <m_node> Cast_Template PositionParams ExtractParams DataTypeAttributeList_Opt
%type <m_node> CaseExpression CaseSpecification CaseAbbreviation CoalesceList
%type <m_node> CoalesceListExpression SimpleCase SearchedCase SimpleWhenClauseList
%type <m_node> SearchedWhenClauseList SimpleWhenClause SearchedWhenClause ElseClause_Opt
%type <m_node> Result SetFunctionSpecification SetFunction DataType
%type <m_node> DataTypeAttributeList DataTypeAttributeValue IntervalType StdVendorBegin
%type <m_node> StdVendorEnd ValueVT DateTimeTSGuidValueVT
%type <m_node> OuterJoinVS OuterJoinVT VSPredicate PredVT
%type <m_node> VSPredList VSPredItem ProcedureStmt ProcedureCall
%type <m_node> ProcedureRetVal ProcedureName QualifiedProcedureName ProcedureParams_Opt
%type <m_node> ProcedureParamList ReturnEscapeStmt NestedQueryString NativeSyntaxStmt
%type <m_node> NativeSyntaxValueExpression NativeSyntax PassingClause_Opt PassingClause
%type <m_node> PassingClauseList PassingClauseDefinition DataType_Opt PassingClauseName_Opt
%type <m_node> PassingClauseName PassingClauseValue ReturningClause ColumnsClause
%type <m_node> RestrictedIdentifier RestrictedIdentifier_No_Recursive RestrictedIdentifier_No_PivotLimit RestrictedKeywordIdentifier
%type <m_node> Identifier Identifier_No_PivotLimit Identifier_No_Limit Identifier_No_Recursive
%type <m_node> TableName OtherIdentifier ColumnReference OtherColumnReference ColumnNameList ColumnNameList_Opt
%type <m_node> ColumnName ColumnName_No_Limit CorrelationSpec
%type <m_node> CorrelationName
%type <m_text> NonQuotedDataTypeLiteral NonQuotedDataTypeLiteralList UnrestrictedRelaxedLiteral IdentLiteral OtherIdentLiteral
%type <m_text> QuotedLiteral NonQuotedLiteral RestrictedRelaxedLiteral_No_PivotLimitRecursive RestrictedRelaxedLiteral
%type <m_text> RestrictedRelaxedLiteral_No_Recursive RestrictedRelaxedLiteral_No_PivotLimit

/* The per-statement counters start at zero once, before the first token. */
%initial-action { in_ptBuilder->GetLimitChecker().ResetCounters(); }

%%

/* ---- Statements ---- */

/* A SELECT, the most frequent statement, is taken here, a reduction less than through the
   statement kinds. */
TopLevel
    : ExecStmt { PS_OK($$ = PSGSetRoot(PS_B, $1)); }
    | ExecStmt Semicolons { PS_OK($$ = PSGSetRoot(PS_B, $1)); }
    | TopLevelSelectStmtNotStartingWithJoinedTable { PS_OK($$ = PSGSetRoot(PS_B, $1)); }
    | TopLevelSelectStmtNotStartingWithJoinedTable Semicolons { PS_OK($$ = PSGSetRoot(PS_B, $1)); }
    ;

Semicolons
    : T_SEMICOLON { $$ = nullptr; }
    | Semicolons T_SEMICOLON { $$ = nullptr; }
    ;

ExecStmt
    : AlterTableStmt { PS_OK($$ = PSGPass($1)); }
    | CreateIndexStmt { PS_OK($$ = PSGPass($1)); }
    | CreateTableStmt { PS_OK($$ = PSGPass($1)); }
    | CreateViewStmt { PS_OK($$ = PSGPass($1)); }
    | DeleteStmtSearched { PS_OK($$ = PSGPass($1)); }
    | DropIndexStmt { PS_OK($$ = PSGPass($1)); }
    | DropTableStmt { PS_OK($$ = PSGPass($1)); }
    | DropViewStmt { PS_OK($$ = PSGPass($1)); }
    | InsertStmt { PS_OK($$ = PSGPass($1)); }
    | GrantStmt { PS_OK($$ = PSGPass($1)); }
    | MergeStmt { PS_OK($$ = PSGPass($1)); }
    | ProcedureStmt { PS_OK($$ = PSGPass($1)); }
    | ReturnEscapeStmt { PS_OK($$ = PSGPass($1)); }
    | RevokeStmt { PS_OK($$ = PSGPass($1)); }
    | SetStmt { PS_OK($$ = PSGPass($1)); }
    | UpdateStmtSearched { PS_OK($$ = PSGPass($1)); }
    | UpsertStmtSearched { PS_OK($$ = PSGPass($1)); }
    ;

CreateIndexStmt
    : T_CREATE Unique_Opt Index_Type_Opt T_INDEX Identifier T_ON TableName '(' OrderColumnList ')' { PS_OK($$ = PSGBuild(PS_B, PS_NT_CREATE_INDEX_STATEMENT, {$2, $3, $5, $7, $9})); }
    ;

Unique_Opt
    : T_UNIQUE { PS_OK($$ = PSGFlag(PS_B, PS_NT_UNIQUE, PS_FLAG_UNIQUE)); }
    | %empty { PS_OK($$ = PSGNull(PS_B)); }
    ;

Index_Type_Opt
    : Identifier { PS_OK($$ = PSGPass($1)); }
    | %empty { PS_OK($$ = PSGNull(PS_B)); }
    ;

OrderColumnList
    : OrderColumn { PS_OK($$ = PSGBuild(PS_B, PS_NT_ORDER_COLUMN_LIST, {$1})); }
    | OrderColumnList ',' OrderColumn { PS_OK($$ = PSGAppend(PS_B, $1, {$3})); }
    ;

OrderColumn
    : Identifier OrderingSpecification_Opt { PS_OK($$ = PSGBuild(PS_B, PS_NT_ORDER_COLUMN, {$1, $2})); }
    ;

CreateViewStmt
    : T_CREATE T_VIEW TableName ColumnNameList_Opt T_AS TopLevelSelectStmt { PS_OK($$ = PSGBuild(PS_B, PS_NT_CREATE_VIEW_STATEMENT, {$3, $4, $6})); }
    ;

CreateTableStmt
    : T_CREATE T_TABLE TableName '(' ColumnDefinitionList ',' TableConstraintDefinitionList ')' { PS_OK($$ = PSGBuild(PS_B, PS_NT_CREATE_TABLE_STATEMENT, {$3, $5, $7})); }
    | T_CREATE T_TABLE TableName '(' ColumnDefinitionList ')' { PS_OK($$ = PSGBuildOpt(PS_B, PS_NT_CREATE_TABLE_STATEMENT, {PSGPass($3), PSGPass($5), nullptr})); }
    | T_CREATE T_TABLE TableName ColumnNameList_Opt T_AS TopLevelSelectStmt { PS_OK($$ = PSGBuild(PS_B, PS_NT_CREATE_TABLE_AS_SELECT_STATEMENT, {$3, $4, $6})); }
    ;

ColumnDefinitionList
    : ColumnDefinition { PS_OK($$ = PSGBuild(PS_B, PS_NT_COLUMN_DEFINITION_LIST, {$1})); }
    | ColumnDefinitionList ',' ColumnDefinition { PS_OK($$ = PSGAppend(PS_B, $1, {$3})); }
    ;

ColumnDefinition
    : ColumnDefinitionNoConstraint { PS_OK($$ = PSGPass($1)); }
    | ColumnName DataType ColumnConstraintDefinition { PS_OK($$ = PSGBuild(PS_B, PS_NT_COLUMN_DEFINITION, {$1, $2, $3})); }
    ;

ColumnDefinitionNoConstraintList
    : ColumnDefinitionNoConstraint { PS_OK($$ = PSGBuild(PS_B, PS_NT_COLUMN_DEFINITION_LIST, {$1})); }
    | ColumnDefinitionNoConstraintList ',' ColumnDefinitionNoConstraint { PS_OK($$ = PSGAppend(PS_B, $1, {$3})); }
    ;

ColumnDefinitionNoConstraintList_Opt
    : ColumnDefinitionNoConstraintList { PS_OK($$ = PSGPass($1)); }
    | %empty { PS_OK($$ = PSGNull(PS_B)); }
    ;

ColumnDefinitionNoConstraint
    : ColumnName DataType { PS_OK($$ = PSGBuildOpt(PS_B, PS_NT_COLUMN_DEFINITION, {PSGPass($1), PSGPass($2), nullptr})); }
    ;

ColumnConstraintDefinition
    : T_NOT T_NULL { PS_OK($$ = PSGBuild(PS_B, PS_NT_COLUMN_CONSTRAINT_DEFINITION, {PSGFlag(PS_B, PS_NT_NOT_NULL, PS_FLAG_NOT_NULL)})); }
    | T_NULL { PS_OK($$ = PSGBuild(PS_B, PS_NT_COLUMN_CONSTRAINT_DEFINITION, {PSGFlag(PS_B, PS_NT_NOT_NULL, PS_FLAG_NULL)})); }
    ;

UniqueSpecification
    : T_UNIQUE { PS_OK($$ = PSGFlag(PS_B, PS_NT_UNIQUE_SPECIFICATION, PS_FLAG_UNIQUE)); }
    | T_PRIMARY T_KEY { PS_OK($$ = PSGFlag(PS_B, PS_NT_UNIQUE_SPECIFICATION, PS_FLAG_PRIMARY_KEY)); }
    ;

TableConstraintDefinitionList
    : TableConstraintDefinition { PS_OK($$ = PSGBuild(PS_B, PS_NT_TABLE_CONSTRAINT_DEFINITION_LIST, {$1})); }
    | TableConstraintDefinitionList ',' TableConstraintDefinition { PS_OK($$ = PSGAppend(PS_B, $1, {$3})); }
    ;

TableConstraintDefinition
    : UniqueSpecification '(' ColumnNameList ')' { PS_OK($$ = PSGBuild(PS_B, PS_NT_TABLE_CONSTRAINT_DEFINITION, {$1, $3})); }
    ;

DropTableStmt
    : T_DROP T_TABLE TableName { PS_OK($$ = PSGBuild(PS_B, PS_NT_DROP_TABLE_STATEMENT, {$3})); }
    ;

DropBehavior
    : T_CASCADE { PS_OK($$ = PSGFlag(PS_B, PS_NT_DROP_BEHAVIOR, PS_FLAG_CASCADE)); }
    | T_RESTRICT { PS_OK($$ = PSGFlag(PS_B, PS_NT_DROP_BEHAVIOR, PS_FLAG_RESTRICT)); }
    ;

DropViewStmt
    : T_DROP T_VIEW TableName DropBehavior { PS_OK($$ = PSGBuild(PS_B, PS_NT_DROP_VIEW_STATEMENT, {$3, $4})); }
    ;

DropIndexStmt
    : T_DROP T_INDEX Identifier T_ON TableName { PS_OK($$ = PSGBuild(PS_B, PS_NT_DROP_INDEX_STATEMENT, {$3, $5})); }
    ;

AlterTableStmt
    : T_ALTER T_TABLE TableName AddColumnDefinition { PS_OK($$ = PSGBuild(PS_B, PS_NT_ALTER_TABLE_STATEMENT, {$3, $4})); }
    ;

AddColumnDefinition
    : T_ADD ColumnDefinition { PS_OK($$ = PSGBuild(PS_B, PS_NT_ADD_COLUMN_DEFINITION, {$2})); }
    | T_ADD T_COLUMN ColumnDefinition { PS_OK($$ = PSGBuild(PS_B, PS_NT_ADD_COLUMN_DEFINITION, {$3})); }
    ;

DeleteStmtSearched
    : T_DELETE T_FROM TableName WhereSearchCond_Opt { PS_OK($$ = PSGBuild(PS_B, PS_NT_DELETE_STATEMENT_SEARCHED, {$3, $4})); }
    ;

InsertStmt
    : T_INSERT T_INTO TableName T_DEFAULT T_VALUES { PS_OK($$ = PSGBuild(PS_B, PS_NT_INSERT_STATEMENT, {$3, PSGFlag(PS_B, PS_NT_INSERT_LIST, PS_FLAG_DEFAULT)})); }
    | T_INSERT T_INTO TableName TopLevelSelectStmt { PS_OK($$ = PSGBuild(PS_B, PS_NT_INSERT_STATEMENT, {$3, PSGBuildOpt(PS_B, PS_NT_INSERT_LIST, {nullptr, PSGPass($4)})})); }
    | T_INSERT T_INTO TableName '(' ColumnNameList ')' TopLevelSelectStmt { PS_OK($$ = PSGBuild(PS_B, PS_NT_INSERT_STATEMENT, {$3, PSGBuild(PS_B, PS_NT_INSERT_LIST, {$5, $7})})); }
    ;

UpdateStmtSearched
    : T_UPDATE TableName T_SET SetClauseList WhereSearchCond_Opt { PS_OK($$ = PSGBuild(PS_B, PS_NT_UPDATE_STATEMENT_SEARCHED, {$2, $4, $5})); }
    ;

UpsertStmtSearched
    : T_UPSERT TableName T_SET SetClauseList WhereSearchCond_Opt { PS_OK($$ = PSGBuild(PS_B, PS_NT_UPSERT_STATEMENT_SEARCHED, {$2, $4, $5})); }
    ;

SetClauseList
    : SetClause { PS_OK($$ = PSGBuild(PS_B, PS_NT_SET_CLAUSE_LIST, {$1})); }
    | SetClauseList ',' SetClause { PS_OK($$ = PSGAppend(PS_B, $1, {$3})); }
    ;

SetClause
    : ColumnName T_EQ UpdateSource { PS_OK($$ = PSGBuild(PS_B, PS_NT_EQUALS_OP, {$1, $3})); }
    ;

UpdateSource
    : Expression { PS_OK($$ = PSGPass($1)); }
    | T_DEFAULT { PS_OK($$ = PSGFlag(PS_B, PS_NT_UPDATE_SOURCE, PS_FLAG_DEFAULT)); }
    ;

MergeStmt
    : T_MERGE T_INTO TableName CorrelationSpec_Opt T_USING TablePrimary T_ON BooleanValueExpression MergeOperationSpec { PS_OK($$ = PSGBuild(PS_B, PS_NT_MERGE_STATEMENT, {$3, $4, $6, $8, $9})); }
    ;

CorrelationSpec_Opt
    : CorrelationSpec { PS_OK($$ = PSGPass($1)); }
    | %empty { PS_OK($$ = PSGNull(PS_B)); }
    ;

MergeOperationSpec
    : MergeWhenMatchedClause { PS_OK($$ = PSGBuildOpt(PS_B, PS_NT_MERGE_OPERATION_SPECIFICATION, {PSGPass($1), nullptr})); }
    | MergeWhenNotMatchedClause { PS_OK($$ = PSGBuildOpt(PS_B, PS_NT_MERGE_OPERATION_SPECIFICATION, {nullptr, PSGPass($1)})); }
    | MergeWhenMatchedClause MergeWhenNotMatchedClause { PS_OK($$ = PSGBuild(PS_B, PS_NT_MERGE_OPERATION_SPECIFICATION, {$1, $2})); }
    | MergeWhenNotMatchedClause MergeWhenMatchedClause { PS_OK($$ = PSGBuild(PS_B, PS_NT_MERGE_OPERATION_SPECIFICATION, {$2, $1})); }
    ;

MergeWhenMatchedClause
    : T_WHEN T_MATCHED T_THEN T_UPDATE T_SET SetClauseList { PS_OK($$ = PSGBuild(PS_B, PS_NT_MERGE_WHEN_MATCHED_CLAUSE, {$6})); }
    ;

MergeWhenNotMatchedClause
    : T_WHEN T_NOT T_MATCHED T_THEN T_INSERT DerivedColumnList_Opt T_VALUES RowValueConstructor { PS_OK($$ = PSGBuild(PS_B, PS_NT_MERGE_WHEN_NOT_MATCHED_CLAUSE, {$6, $8})); }
    ;

SetStmt
    : T_SET T_CATALOG ValueSpecification { PS_OK($$ = PSGBuild(PS_B, PS_NT_SET_CATALOG, {$3})); }
    | T_SET T_SCHEMA ValueSpecification { PS_OK($$ = PSGBuild(PS_B, PS_NT_SET_SCHEMA, {$3})); }
    ;

GrantStmt
    : T_GRANT Privileges T_ON ObjectName T_TO GranteeList WithGrantOption_Opt { PS_OK($$ = PSGBuild(PS_B, PS_NT_GRANT_STATEMENT, {$2, $4, $6})); }
    ;

RevokeStmt
    : T_REVOKE GrantOptionFor_Opt Privileges T_ON ObjectName T_FROM GranteeList DropBehavior { PS_OK($$ = PSGBuild(PS_B, PS_NT_REVOKE_STATEMENT, {$3, $5, $7, $8})); }
    ;

Privileges
    : T_ALL T_PRIVILEGES { PS_OK($$ = PSGFlag(PS_B, PS_NT_PRIVILEGES, PS_FLAG_ALL_PRIVILEGES)); }
    | ActionList { PS_OK($$ = PSGPass($1)); }
    ;

ActionList
    : Action { PS_OK($$ = PSGBuild(PS_B, PS_NT_ACTION_LIST, {$1})); }
    | ActionList ',' Action { PS_OK($$ = PSGAppend(PS_B, $1, {$3})); }
    ;

Action
    : T_SELECT { PS_OK($$ = PSGFlag(PS_B, PS_NT_ACTION_TYPE, PS_FLAG_SELECT)); }
    | T_DELETE { PS_OK($$ = PSGFlag(PS_B, PS_NT_ACTION_TYPE, PS_FLAG_DELETE)); }
    | T_INSERT PrivilegeColumnList_Opt { PS_OK($$ = PSGBuild(PS_B, PS_NT_INSERT_ACTION, {$2})); }
    | T_UPDATE PrivilegeColumnList_Opt { PS_OK($$ = PSGBuild(PS_B, PS_NT_UPDATE_ACTION, {$2})); }
    | T_REFERENCES PrivilegeColumnList_Opt { PS_OK($$ = PSGBuild(PS_B, PS_NT_REFERENCES_ACTION, {$2})); }
    | T_USAGE { PS_OK($$ = PSGFlag(PS_B, PS_NT_ACTION_TYPE, PS_FLAG_USAGE)); }
    ;

PrivilegeColumnList_Opt
    : DerivedColumnList_Opt { PS_OK($$ = PSGPass($1)); }
    ;

ObjectName
    : TableName { PS_OK($$ = PSGPass($1)); }
    | T_TABLE TableName { PS_OK($$ = PSGPass($2)); }
    ;

GranteeList
    : Grantee { PS_OK($$ = PSGBuild(PS_B, PS_NT_GRANTEE_LIST, {$1})); }
    | GranteeList ',' Grantee { PS_OK($$ = PSGAppend(PS_B, $1, {$3})); }
    ;

Grantee
    : T_PUBLIC { PS_OK($$ = PSGFlag(PS_B, PS_NT_GRANTEE, PS_FLAG_PUBLIC)); }
    | AuthorizationIdentifier { PS_OK($$ = PSGBuild(PS_B, PS_NT_GRANTEE, {$1})); }
    ;

AuthorizationIdentifier
    : Identifier { PS_OK($$ = PSGPass($1)); }
    ;

WithGrantOption_Opt
    : T_WITH T_GRANT T_OPTION { $$ = nullptr; }
    | %empty { $$ = nullptr; }
    ;

GrantOptionFor_Opt
    : T_GRANT T_OPTION T_FOR { $$ = nullptr; }
    | %empty { $$ = nullptr; }
    ;

/* ---- Queries ---- */

TopLevelSelectStmt
    : TopLevelSelectStmtNotStartingWithJoinedTable { PS_OK($$ = PSGPass($1)); }
    | TopLevelSelectStmtStartingWithJoinedTable { PS_OK($$ = PSGPass($1)); }
    ;

/* The cursor specification's forms are written here too, a reduction less for every
   top-level query. */
TopLevelSelectStmtNotStartingWithJoinedTable
    : SubQuery { PS_OK($$ = PSGTopLevelRewrite(PS_B, $1)); }
    | SimpleTableWithLimit { PS_OK($$ = PSGTopLevelRewrite(PS_B, $1)); }
    | NonJoinQueryExpressionNotStartingWithJoinedTableNotSubQueryNotSimpleTableWithLimit { PS_OK($$ = PSGTopLevelRewrite(PS_B, $1)); }
    | NativeSyntaxStmt { PS_OK($$ = PSGTopLevelRewrite(PS_B, $1)); }
    | T_WITH RecursiveOption_Opt WithList QueryExpressionBody { PSParseNode* const query = PSGBuild(PS_B, PS_NT_QUERY_SPEC_WITH_WITH_CLAUSE, {$3, $4, $2}); PS_OK(query); PS_OK($$ = PSGTopLevelRewrite(PS_B, query)); }
    | QueryExpressionNotStartingWithJoinedTableNotSimpleTableWithLimit OrderBy Limit_Opt { PSParseNode* const query = PSGMergeSortedQueryLimit(PS_B, $1, $2, $3, PS_RULE_PLACE); PS_OK(query); PS_OK($$ = PSGTopLevelRewrite(PS_B, query)); }
    ;

TopLevelSelectStmtStartingWithJoinedTable
    : CursorSpecificationStartingWithJoinedTable { PS_OK($$ = PSGTopLevelRewrite(PS_B, $1)); }
    ;

/* The forms of a query expression without ORDER BY are written here, not in the chain of
   rules each handing the value up that every top-level SELECT would pass through. */
CursorSpecificationNotStartingWithJoinedTable
    : SimpleTableWithLimit { PS_OK($$ = PSGPass($1)); }
    | NonJoinQueryExpressionNotStartingWithJoinedTableNotSubQueryNotSimpleTableWithLimit { PS_OK($$ = PSGPass($1)); }
    | NativeSyntaxStmt { PS_OK($$ = PSGPass($1)); }
    | T_WITH RecursiveOption_Opt WithList QueryExpressionBody { PS_OK($$ = PSGBuild(PS_B, PS_NT_QUERY_SPEC_WITH_WITH_CLAUSE, {$3, $4, $2})); }
    | QueryExpressionNotStartingWithJoinedTableNotSimpleTableWithLimit OrderBy Limit_Opt { PS_OK($$ = PSGMergeSortedQueryLimit(PS_B, $1, $2, $3, PS_RULE_PLACE)); }
    ;

CursorSpecificationStartingWithJoinedTable
    : QueryExpressionBodyStartingWithJoinedTable { PS_OK($$ = PSGPass($1)); }
    | QueryExpressionBodyStartingWithJoinedTableNotSimpleTableWithLimit OrderBy Limit_Opt { PS_OK($$ = PSGMergeSortedQueryLimit(PS_B, $1, $2, $3, PS_RULE_PLACE)); }
    ;

OrderBy
    : T_ORDER T_BY SortSpecificationList { PS_OK($$ = PSGBuild(PS_B, PS_NT_ORDER_BY, {$3})); }
    ;

Limit_Opt
    : LimitOrLimitEscape { PS_OK($$ = PSGPass($1)); }
    | %empty { PS_OK($$ = PSGNull(PS_B)); }
    ;

SortSpecificationList
    : SortSpecification { PS_OK($$ = PSGBuild(PS_B, PS_NT_SORT_SPECIFICATION_LIST, {$1})); }
    | SortSpecificationList ',' SortSpecification { PS_OK($$ = PSGAppend(PS_B, $1, {$3})); }
    ;

/* A key without ASC or DESC, the most frequent, is one reduction, not two with an empty
   ordering. */
SortSpecification
    : Expression { PSParseNode* const ordering = PSGNull(PS_B); PS_OK(ordering); PS_OK($$ = PSGSortSpecification(PS_B, $1, ordering)); }
    | Expression T_ASC { PSParseNode* const ordering = PSGFlag(PS_B, PS_NT_ORDERING_SPECIFICATION_OPT, PS_FLAG_ASC); PS_OK(ordering); PS_OK($$ = PSGSortSpecification(PS_B, $1, ordering)); }
    | Expression T_DESC { PSParseNode* const ordering = PSGFlag(PS_B, PS_NT_ORDERING_SPECIFICATION_OPT, PS_FLAG_DESC); PS_OK(ordering); PS_OK($$ = PSGSortSpecification(PS_B, $1, ordering)); }
    ;

OrderingSpecification_Opt
    : T_ASC { PS_OK($$ = PSGFlag(PS_B, PS_NT_ORDERING_SPECIFICATION_OPT, PS_FLAG_ASC)); }
    | T_DESC { PS_OK($$ = PSGFlag(PS_B, PS_NT_ORDERING_SPECIFICATION_OPT, PS_FLAG_DESC)); }
    | %empty { PS_OK($$ = PSGNull(PS_B)); }
    ;

LimitOrLimitEscape
    : LimitOrLimitWithSkip { PS_OK($$ = PSGPass($1)); }
    | '{' LimitOrLimitWithSkip '}' { PS_OK($$ = PSGPass($2)); }
    ;

LimitOrLimitWithSkip
    : Limit { PS_OK($$ = PSGPass($1)); }
    | LimitWithSkip { PS_OK($$ = PSGPass($1)); }
    ;

LimitWithSkip
    : T_LIMIT UnsignedValueSpecification ',' UnsignedValueSpecification { PS_OK($$ = PSGLimit(PS_B, $2, PSGPass($4), PS_RULE_PLACE)); }
    ;

Limit
    : T_LIMIT UnsignedValueSpecification { PS_OK($$ = PSGLimit(PS_B, $2, nullptr, PS_RULE_PLACE)); }
    ;

QueryExpressionNotStartingWithJoinedTableNotSimpleTableWithLimit
    : QueryExpressionBodyNotStartingWithJoinedTableNotSubQueryNotSimpleTableWithLimit { PS_OK($$ = PSGPass($1)); }
    | T_WITH RecursiveOption_Opt WithList QueryExpressionBodyNotSimpleTableWithLimit { PS_OK($$ = PSGBuild(PS_B, PS_NT_QUERY_SPEC_WITH_WITH_CLAUSE, {$3, $4, $2})); }
    | SubQuery { PS_OK($$ = PSGPass($1)); }
    ;



RecursiveOption_Opt
    : T_RECURSIVE { PS_OK($$ = PSGFlag(PS_B, PS_NT_WITH_CLAUSE_TYPE, PS_FLAG_RECURSIVE)); }
    | %empty { PS_OK($$ = PSGNull(PS_B)); }
    ;

WithList
    : WithListElement { PS_OK($$ = PSGBuild(PS_B, PS_NT_WITH_CLAUSE_LIST, {$1})); }
    | WithList ',' WithListElement { PS_OK($$ = PSGAppend(PS_B, $1, {$3})); }
    ;

WithListElement
    : Identifier_No_Recursive ColumnNameList_Opt T_AS SubQuery SearchOrCycleClause_Opt { PS_OK($$ = PSGBuild(PS_B, PS_NT_COMMON_TABLE_EXPRESSION, {$4, $1, $2, $5})); }
    ;

SearchOrCycleClause_Opt
    : SearchClause { PS_OK($$ = PSGBuildOpt(PS_B, PS_NT_SEARCH_OR_CYCLE_CLAUSE, {PSGPass($1), nullptr})); }
    | CycleClause { PS_OK($$ = PSGBuildOpt(PS_B, PS_NT_SEARCH_OR_CYCLE_CLAUSE, {nullptr, PSGPass($1)})); }
    | SearchClause CycleClause { PS_OK($$ = PSGBuild(PS_B, PS_NT_SEARCH_OR_CYCLE_CLAUSE, {$1, $2})); }
    | %empty { PS_OK($$ = PSGNull(PS_B)); }
    ;

SearchClause
    : T_SEARCH SearchClauseOrder SortSpecificationList T_SET Identifier { PS_OK($$ = PSGBuild(PS_B, PS_NT_SEARCH_CLAUSE, {$2, $3, $5})); }
    ;

SearchClauseOrder
    : T_BREADTH T_FIRST T_BY { PS_OK($$ = PSGFlag(PS_B, PS_NT_SEARCH_CLAUSE_TYPE, PS_FLAG_BREADTH_FIRST)); }
    | T_DEPTH T_FIRST T_BY { PS_OK($$ = PSGFlag(PS_B, PS_NT_SEARCH_CLAUSE_TYPE, PS_FLAG_DEPTH_FIRST)); }
    ;

CycleClause
    : T_CYCLE ColumnNameList T_SET Identifier T_TO Expression T_DEFAULT Expression T_USING Identifier { PS_OK($$ = PSGBuild(PS_B, PS_NT_CYCLE_CLAUSE, {$2, $4, $6, $8, $10})); }
    ;

QueryExpressionBody
    : SimpleTableWithLimit { PS_OK($$ = PSGPass($1)); }
    | QueryExpressionBodyNotSimpleTableWithLimit { PS_OK($$ = PSGPass($1)); }
    ;

QueryExpressionBodyNotSimpleTableWithLimit
    : QueryExpressionBodyNotStartingWithJoinedTableNotSimpleTableWithLimit { PS_OK($$ = PSGPass($1)); }
    | QueryExpressionBodyStartingWithJoinedTableNotSimpleTableWithLimit { PS_OK($$ = PSGPass($1)); }
    ;

QueryExpressionBodyNotStartingWithJoinedTable
    : SimpleTableWithLimit { PS_OK($$ = PSGPass($1)); }
    | QueryExpressionBodyNotStartingWithJoinedTableNotSimpleTableWithLimit { PS_OK($$ = PSGPass($1)); }
    ;

QueryExpressionBodyNotStartingWithJoinedTableNotSimpleTableWithLimit
    : QueryExpressionBodyNotStartingWithJoinedTableNotSubQueryNotSimpleTableWithLimit { PS_OK($$ = PSGPass($1)); }
    | SubQuery { PS_OK($$ = PSGPass($1)); }
    ;


QueryExpressionBodyNotStartingWithJoinedTableNotSubQueryNotSimpleTableWithLimit
    : NonJoinQueryExpressionNotStartingWithJoinedTableNotSubQueryNotSimpleTableWithLimit { PS_OK($$ = PSGPass($1)); }
    | NativeSyntaxStmt { PS_OK($$ = PSGPass($1)); }
    ;

QueryExpressionBodyStartingWithJoinedTable
    : NonJoinQueryExpressionStartingWithJoinedTable { PS_OK($$ = PSGPass($1)); }
    | JoinedTable { PS_OK($$ = PSGPass($1)); }
    ;

QueryExpressionBodyStartingWithJoinedTableNotSimpleTableWithLimit
    : NonJoinQueryExpressionStartingWithJoinedTableNotSimpleTableWithLimit { PS_OK($$ = PSGPass($1)); }
    | JoinedTable { PS_OK($$ = PSGPass($1)); }
    ;


NonJoinQueryExpressionNotStartingWithJoinedTableNotSubQueryNotSimpleTableWithLimit
    : NonJoinQueryTermNotStartingWithJoinedTableNotSubQueryNotSimpleTableWithLimit { PS_OK($$ = PSGPass($1)); }
    | QueryExpressionBodyNotStartingWithJoinedTable Union QueryTerm { PS_OK($$ = PSGAppend(PS_B, $2, {$1, $3})); }
    | QueryExpressionBodyNotStartingWithJoinedTable Except QueryTerm { PS_OK($$ = PSGAppend(PS_B, $2, {$1, $3})); }
    ;

NonJoinQueryExpressionStartingWithJoinedTable
    : NonJoinQueryExpressionStartingWithJoinedTableNotSimpleTableWithLimit { PS_OK($$ = PSGPass($1)); }
    ;

NonJoinQueryExpressionStartingWithJoinedTableNotSimpleTableWithLimit
    : NonJoinQueryTermStartingWithJoinedTableNotSimpleTableWithLimit { PS_OK($$ = PSGPass($1)); }
    | QueryExpressionBodyStartingWithJoinedTable Union QueryTerm { PS_OK($$ = PSGAppend(PS_B, $2, {$1, $3})); }
    | QueryExpressionBodyStartingWithJoinedTable Except QueryTerm { PS_OK($$ = PSGAppend(PS_B, $2, {$1, $3})); }
    ;

Union
    : T_UNION { PS_OK($$ = PSGBuild(PS_B, PS_NT_UNION, {})); }
    | T_UNION T_DISTINCT { PS_OK($$ = PSGBuild(PS_B, PS_NT_UNION, {})); }
    | T_UNION T_ALL { PS_OK($$ = PSGBuild(PS_B, PS_NT_UNION_ALL, {})); }
    ;

Except
    : T_EXCEPT { PS_OK($$ = PSGBuild(PS_B, PS_NT_EXCEPT, {})); }
    | T_EXCEPT T_DISTINCT { PS_OK($$ = PSGBuild(PS_B, PS_NT_EXCEPT, {})); }
    | T_EXCEPT T_ALL { PS_OK($$ = PSGBuild(PS_B, PS_NT_EXCEPT_ALL, {})); }
    ;

QueryTerm
    : SimpleTableWithLimit { PS_OK($$ = PSGPass($1)); }
    | QueryTermNotSimpleTableWithLimit { PS_OK($$ = PSGPass($1)); }
    ;

QueryTermNotSimpleTableWithLimit
    : QueryTermStartingWithJoinedTableNotSimpleTableWithLimit { PS_OK($$ = PSGPass($1)); }
    | NonJoinQueryTermNotStartingWithJoinedTableNotSimpleTableWithLimit { PS_OK($$ = PSGPass($1)); }
    ;

QueryTermStartingWithJoinedTable
    : JoinedTable { PS_OK($$ = PSGPass($1)); }
    | NonJoinQueryTermStartingWithJoinedTable { PS_OK($$ = PSGPass($1)); }
    ;

QueryTermStartingWithJoinedTableNotSimpleTableWithLimit
    : JoinedTable { PS_OK($$ = PSGPass($1)); }
    | NonJoinQueryTermStartingWithJoinedTableNotSimpleTableWithLimit { PS_OK($$ = PSGPass($1)); }
    ;

NonJoinQueryTermNotStartingWithJoinedTable
    : NonJoinQueryTermNotStartingWithJoinedTableNotSubQuery { PS_OK($$ = PSGPass($1)); }
    | SubQuery { PS_OK($$ = PSGPass($1)); }
    ;

NonJoinQueryTermNotStartingWithJoinedTableNotSimpleTableWithLimit
    : NonJoinQueryTermNotStartingWithJoinedTableNotSubQueryNotSimpleTableWithLimit { PS_OK($$ = PSGPass($1)); }
    | SubQuery { PS_OK($$ = PSGPass($1)); }
    ;

NonJoinQueryTermNotStartingWithJoinedTableNotSubQuery
    : SimpleTableWithLimit { PS_OK($$ = PSGPass($1)); }
    | NonJoinQueryTermNotStartingWithJoinedTableNotSubQueryNotSimpleTableWithLimit { PS_OK($$ = PSGPass($1)); }
    ;

NonJoinQueryTermNotStartingWithJoinedTableNotSubQueryNotSimpleTableWithLimit
    : SimpleTable { PS_OK($$ = PSGPass($1)); }
    | NonJoinQueryTermNotStartingWithJoinedTable Intersect QueryPrimary { PS_OK($$ = PSGAppend(PS_B, $2, {$1, $3})); }
    ;

NonJoinQueryTermStartingWithJoinedTable
    : NonJoinQueryTermStartingWithJoinedTableNotSimpleTableWithLimit { PS_OK($$ = PSGPass($1)); }
    ;

NonJoinQueryTermStartingWithJoinedTableNotSimpleTableWithLimit
    : QueryTermStartingWithJoinedTable Intersect QueryPrimary { PS_OK($$ = PSGAppend(PS_B, $2, {$1, $3})); }
    ;

NonJoinQueryPrimaryNotSimpleTableWithLimit
    : SimpleTable { PS_OK($$ = PSGPass($1)); }
    | SubQuery { PS_OK($$ = PSGPass($1)); }
    ;

SimpleTableWithLimit
    : SimpleTable LimitOrLimitEscape { PS_OK($$ = PSGMergeSimpleTableLimit(PS_B, $1, $2, PS_RULE_PLACE)); }
    ;

Intersect
    : T_INTERSECT { PS_OK($$ = PSGBuild(PS_B, PS_NT_INTERSECT, {})); }
    | T_INTERSECT T_DISTINCT { PS_OK($$ = PSGBuild(PS_B, PS_NT_INTERSECT, {})); }
    | T_INTERSECT T_ALL { PS_OK($$ = PSGBuild(PS_B, PS_NT_INTERSECT_ALL, {})); }
    ;

QueryPrimary
    : SimpleTableWithLimit { PS_OK($$ = PSGPass($1)); }
    | QueryPrimaryNotSimpleTableWithLimit { PS_OK($$ = PSGPass($1)); }
    ;

QueryPrimaryNotSimpleTableWithLimit
    : NonJoinQueryPrimaryNotSimpleTableWithLimit { PS_OK($$ = PSGPass($1)); }
    | JoinedTable { PS_OK($$ = PSGPass($1)); }
    ;

/* A query specification is a simple table itself: its forms stand here, not in a rule of
   their own every SELECT would pass through; so do the forms with and without a quantifier
   and a TOP, which would otherwise be two empty reductions for most SELECTs. */
SimpleTable
    : T_SELECT SelectSubList T_FROM TableReferenceList WhereSearchCond_Opt GroupBy_Opt Having_Opt { PS_OK($$ = PSGBuildOpt(PS_B, PS_NT_SELECT_STATEMENT, {nullptr, nullptr, $2, $4, $5, $6, $7})); }
    | T_SELECT SetQuantifier SelectSubList T_FROM TableReferenceList WhereSearchCond_Opt GroupBy_Opt Having_Opt { PS_OK($$ = PSGBuildOpt(PS_B, PS_NT_SELECT_STATEMENT, {$2, nullptr, $3, $5, $6, $7, $8})); }
    | T_SELECT SelectLimit SelectSubList T_FROM TableReferenceList WhereSearchCond_Opt GroupBy_Opt Having_Opt { PS_OK($$ = PSGBuildOpt(PS_B, PS_NT_SELECT_STATEMENT, {nullptr, $2, $3, $5, $6, $7, $8})); }
    | T_SELECT SetQuantifier SelectLimit SelectSubList T_FROM TableReferenceList WhereSearchCond_Opt GroupBy_Opt Having_Opt { PS_OK($$ = PSGBuild(PS_B, PS_NT_SELECT_STATEMENT, {$2, $3, $4, $6, $7, $8, $9})); }
    | T_SELECT SelectSubList { PS_OK($$ = PSGBuildOpt(PS_B, PS_NT_SELECT_STATEMENT, {nullptr, nullptr, PSGPass($2), nullptr, nullptr, nullptr, nullptr})); }
    | T_SELECT SetQuantifier SelectSubList { PS_OK($$ = PSGBuildOpt(PS_B, PS_NT_SELECT_STATEMENT, {PSGPass($2), nullptr, PSGPass($3), nullptr, nullptr, nullptr, nullptr})); }
    | T_SELECT SelectLimit SelectSubList { PS_OK($$ = PSGBuildOpt(PS_B, PS_NT_SELECT_STATEMENT, {nullptr, PSGPass($2), PSGPass($3), nullptr, nullptr, nullptr, nullptr})); }
    | T_SELECT SetQuantifier SelectLimit SelectSubList { PS_OK($$ = PSGBuildOpt(PS_B, PS_NT_SELECT_STATEMENT, {PSGPass($2), PSGPass($3), PSGPass($4), nullptr, nullptr, nullptr, nullptr})); }
    | TableValueConstructor { PS_OK($$ = PSGPass($1)); }
    | ExplicitTable { PS_OK($$ = PSGPass($1)); }
    ;

TableValueConstructor
    : T_VALUES TableValueConstructorList { PS_OK($$ = PSGPass($2)); }
    ;

ExplicitTable
    : T_TABLE TableName { PS_OK($$ = PSGExplicitTable(PS_B, $2)); }
    ;

TableValueConstructorList
    : RowValueConstructor { PS_OK($$ = PSGBuild(PS_B, PS_NT_TABLE_VALUE_LIST, {$1})); }
    | TableValueConstructorList ',' RowValueConstructor { PS_OK($$ = PSGAppend(PS_B, $1, {$3})); }
    ;

RowValueConstructor
    : Expression { PS_OK($$ = PSGBuild(PS_B, PS_NT_ROW_VALUE_LIST, {$1})); }
    | DefaultRowValueConstructorElement { PS_OK($$ = PSGBuild(PS_B, PS_NT_ROW_VALUE_LIST, {$1})); }
    | '(' DefaultRowValueConstructorElement ')' { PS_OK($$ = PSGBuild(PS_B, PS_NT_ROW_VALUE_LIST, {$2})); }
    | '(' RowValueConstructorList ')' { PS_OK($$ = PSGPass($2)); }
    ;

RowValueConstructorList
    : RowValueConstructorElement ',' RowValueConstructorElement { PS_OK($$ = PSGBuild(PS_B, PS_NT_ROW_VALUE_LIST, {$1, $3})); }
    | RowValueConstructorList ',' RowValueConstructorElement { PS_OK($$ = PSGAppend(PS_B, $1, {$3})); }
    ;

RowValueConstructorElement
    : Expression { PS_OK($$ = PSGPass($1)); }
    | DefaultRowValueConstructorElement { PS_OK($$ = PSGPass($1)); }
    ;

DefaultRowValueConstructorElement
    : T_DEFAULT { PS_OK($$ = PSGFlag(PS_B, PS_NT_VALUE, PS_FLAG_DEFAULT)); }
    ;

SubQuery
    : '(' CursorSpecificationNotStartingWithJoinedTable ')' { PS_OK($$ = PSGPass($2)); }
    ;

SelectLimit
    : T_TOP SelectLimitCount { PS_OK($$ = PSGSelectLimit(PS_B, $2, PS_RULE_PLACE)); }
    ;

SelectLimitCount
    : UnsignedValueSpecification { PS_OK($$ = PSGPass($1)); }
    | '(' UnsignedValueSpecification ')' { PS_OK($$ = PSGPass($2)); }
    ;

SetQuantifier
    : T_ALL { PS_OK($$ = PSGFlag(PS_B, PS_NT_SET_QUANTIFIER, PS_FLAG_ALL)); }
    | T_DISTINCT { PS_OK($$ = PSGFlag(PS_B, PS_NT_SET_QUANTIFIER, PS_FLAG_DISTINCT)); }
    ;

SetQuantifier_Opt
    : SetQuantifier { PS_OK($$ = PSGPass($1)); }
    | %empty { PS_OK($$ = PSGNull(PS_B)); }
    ;

/* A column that is a value alone, the most frequent, is taken into the list in the same
   reduction that makes it (not one for the column and one for the list). */
SelectSubList
    : SelectSubListItem { PS_OK($$ = PSGBuild(PS_B, PS_NT_SELECT_LIST, {$1})); }
    | BooleanValueExpression { PS_OK($$ = PSGBuild(PS_B, PS_NT_SELECT_LIST, {PSGDerivedColumn(PS_B, $1, nullptr)})); }
    | SelectSubList ',' SelectSubListItem { PS_OK($$ = PSGAppend(PS_B, $1, {$3})); }
    | SelectSubList ',' BooleanValueExpression { PS_OK($$ = PSGAppend(PS_B, $1, {PSGDerivedColumn(PS_B, $3, nullptr)})); }
    ;

/* A column without an alias is one reduction, not two with an empty alias. */
SelectSubListItem
    : BooleanValueExpression AS_Clause { PS_OK($$ = PSGDerivedColumn(PS_B, $1, $2)); }
    | Identifier '.' Identifier '.' Identifier '.' '*' { PS_OK($$ = PSGStar(PS_B, $1, $3, $5)); }
    | Identifier '.' Identifier '.' '*' { PS_OK($$ = PSGStar(PS_B, nullptr, $1, $3)); }
    | Identifier '.' '*' { PS_OK($$ = PSGStar(PS_B, nullptr, nullptr, $1)); }
    | '*' { PS_OK($$ = PSGStar(PS_B, nullptr, nullptr, nullptr)); }
    ;

AS_Clause
    : ColumnName_No_Limit { PS_OK($$ = PSGPass($1)); }
    | T_AS ColumnName_No_Limit { PS_OK($$ = PSGPass($2)); }
    ;

/* The first table reference's forms are written here, not reached through the two rules
   that hand a table up to a join. */
TableReferenceList
    : JoinedTable { PS_OK($$ = PSGBuild(PS_B, PS_NT_TABLE_REFERENCE_LIST, {$1})); }
    | JoinedTable Pivot { PSParseNode* const pivoted = PSGAppend(PS_B, $2, {$1}); PS_OK(pivoted); PS_OK($$ = PSGBuild(PS_B, PS_NT_TABLE_REFERENCE_LIST, {pivoted})); }
    | TablePrimary { PS_OK($$ = PSGBuild(PS_B, PS_NT_TABLE_REFERENCE_LIST, {$1})); }
    | TablePrimary Pivot { PSParseNode* const pivoted = PSGAppend(PS_B, $2, {$1}); PS_OK(pivoted); PS_OK($$ = PSGBuild(PS_B, PS_NT_TABLE_REFERENCE_LIST, {pivoted})); }
    | TableReferenceList ',' TableReference_Pivot_Opt { PS_OK($$ = PSGAppend(PS_B, $1, {$3})); }
    | TableReferenceList ',' OuterJoinVS { PS_OK($$ = PSGAppend(PS_B, $1, {$3})); }
    | OuterJoinVS { PS_OK($$ = PSGBuild(PS_B, PS_NT_TABLE_REFERENCE_LIST, {$1})); }
    ;

TableReference_Pivot_Opt
    : JoinedTable { PS_OK($$ = PSGPass($1)); }
    | JoinedTable Pivot { PS_OK($$ = PSGAppend(PS_B, $2, {$1})); }
    | TablePrimary_Pivot_Opt { PS_OK($$ = PSGPass($1)); }
    ;

TablePrimary_Pivot_Opt
    : TablePrimary { PS_OK($$ = PSGPass($1)); }
    | TablePrimary Pivot { PS_OK($$ = PSGAppend(PS_B, $2, {$1})); }
    ;

TablePrimary
    : TableName CorrelationSpec DerivedColumnList_Opt { PS_OK($$ = PSGTableReference(PS_B, $1, PSGPass($2), PSGPass($3), true)); }
    | TableName { PS_OK($$ = PSGTableReference(PS_B, $1, nullptr, nullptr, true)); }
    | SubQuery CorrelationSpec DerivedColumnList_Opt { PS_OK($$ = PSGTableReference(PS_B, $1, PSGPass($2), PSGPass($3), false)); }
    | SubQuery { PS_OK($$ = PSGTableReference(PS_B, $1, nullptr, nullptr, false)); }
    | '(' JoinedTable ')' { PS_OK($$ = PSGPass($2)); }
    ;

DerivedColumnList_Opt
    : ColumnNameList_Opt { PS_OK($$ = PSGPass($1)); }
    ;

WhereSearchCond_Opt
    : T_WHERE BooleanValueExpression { PS_OK($$ = PSGBuild(PS_B, PS_NT_WHERE_CLAUSE, {$2})); }
    | %empty { PS_OK($$ = PSGNull(PS_B)); }
    ;

GroupBy_Opt
    : T_GROUP T_BY GroupByExpressionList { PS_OK($$ = PSGBuild(PS_B, PS_NT_GROUP_BY, {$3})); }
    | %empty { PS_OK($$ = PSGNull(PS_B)); }
    ;

GroupByExpressionList
    : BooleanValueExpression { PS_OK($$ = PSGGroupByItem(PS_B, nullptr, $1)); }
    | GroupByExpressionList ',' BooleanValueExpression { PS_OK($$ = PSGGroupByItem(PS_B, PSGPass($1), $3)); }
    ;

Having_Opt
    : T_HAVING BooleanValueExpression { PS_OK($$ = PSGBuild(PS_B, PS_NT_HAVING, {$2})); }
    | %empty { PS_OK($$ = PSGNull(PS_B)); }
    ;

JoinedTable
    : TableReference_Pivot_Opt T_CROSS T_JOIN TablePrimary_Pivot_Opt { PS_OK($$ = PSGBuild(PS_B, PS_NT_CROSS_JOIN, {$1, $4})); }
    | TableReference_Pivot_Opt QualifiedJoin TablePrimary_Pivot_Opt T_ON BooleanValueExpression { PS_OK($$ = PSGAppend(PS_B, $2, {$1, $3, $5})); }
    ;

QualifiedJoin
    : T_JOIN { PS_OK($$ = PSGBuild(PS_B, PS_NT_INNER_JOIN, {})); }
    | T_INNER T_JOIN { PS_OK($$ = PSGBuild(PS_B, PS_NT_INNER_JOIN, {})); }
    | T_LEFT T_OUTER T_JOIN { PS_OK($$ = PSGBuild(PS_B, PS_NT_LEFT_OUTER_JOIN, {})); }
    | T_LEFT T_JOIN { PS_OK($$ = PSGBuild(PS_B, PS_NT_LEFT_OUTER_JOIN, {})); }
    | T_RIGHT T_OUTER T_JOIN { PS_OK($$ = PSGBuild(PS_B, PS_NT_OUTER_JOIN, {})); }
    | T_RIGHT T_JOIN { PS_OK($$ = PSGBuild(PS_B, PS_NT_OUTER_JOIN, {})); }
    | T_FULL T_OUTER T_JOIN { PS_OK($$ = PSGBuild(PS_B, PS_NT_FULL_OUTER_JOIN, {})); }
    | T_FULL T_JOIN { PS_OK($$ = PSGBuild(PS_B, PS_NT_FULL_OUTER_JOIN, {})); }
    ;

Pivot
    : PivotClause { PS_OK($$ = PSGPass($1)); }
    | UnpivotClause { PS_OK($$ = PSGPass($1)); }
    ;

PivotClause
    : T_PIVOT '(' AggrExpressionList T_FOR ColumnReferenceList T_IN '(' PivotColumnList ')' ')' CorrelationSpec_Opt DerivedColumnList_Opt { PS_OK($$ = PSGPivot(PS_B, $3, $5, $8, $11, $12, PS_RULE_PLACE)); }
    ;

AggrExpressionList
    : AggrExpressionPrimary { PS_OK($$ = PSGBuild(PS_B, PS_NT_AGGR_EXPRESSION_LIST, {$1})); }
    | AggrExpressionList ',' AggrExpressionPrimary { PS_OK($$ = PSGAppend(PS_B, $1, {$3})); }
    ;

AggrExpressionPrimary
    : Expression CorrelationSpec_Opt { PS_OK($$ = PSGBuild(PS_B, PS_NT_AGGR_EXPRESSION, {$1, $2})); }
    ;

ColumnReferenceList
    : ColumnReference { PS_OK($$ = PSGBuild(PS_B, PS_NT_COLUMN_REFERENCE_LIST, {$1})); }
    | '(' ColumnReferences ')' { PS_OK($$ = PSGPass($2)); }
    ;

ColumnReferences
    : ColumnReference { PS_OK($$ = PSGBuild(PS_B, PS_NT_COLUMN_REFERENCE_LIST, {$1})); }
    | ColumnReferences ',' ColumnReference { PS_OK($$ = PSGAppend(PS_B, $1, {$3})); }
    ;

PivotColumnList
    : PivotColumn { PS_OK($$ = PSGBuild(PS_B, PS_NT_PIVOT_COLUMN_LIST, {$1})); }
    | PivotColumnList ',' PivotColumn { PS_OK($$ = PSGAppend(PS_B, $1, {$3})); }
    ;

PivotColumn
    : PivotValueExpression CorrelationSpec_Opt { PS_OK($$ = PSGBuild(PS_B, PS_NT_PIVOT_COLUMN, {PSGBuild(PS_B, PS_NT_VALUE_LIST, {$1}), $2})); }
    | '(' PivotValueList ')' CorrelationSpec_Opt { PS_OK($$ = PSGBuild(PS_B, PS_NT_PIVOT_COLUMN, {$2, $4})); }
    ;

PivotValueList
    : PivotValueExpression ',' PivotValueExpression { PS_OK($$ = PSGBuild(PS_B, PS_NT_VALUE_LIST, {$1, $3})); }
    | PivotValueList ',' PivotValueExpression { PS_OK($$ = PSGAppend(PS_B, $1, {$3})); }
    ;

PivotValueExpression
    : Expression { PS_OK($$ = PSGPivotValue(PS_B, $1, PS_RULE_PLACE)); }
    ;

UnpivotClause
    : T_UNPIVOT Nulls_Opt '(' MeasureColumnList T_FOR UnpivotColumnList T_IN '(' GroupDefinitionList ')' ')' CorrelationSpec_Opt { PS_OK($$ = PSGUnpivot(PS_B, $2, $4, $6, $9, $12, PS_RULE_PLACE)); }
    ;

Nulls_Opt
    : T_INCLUDE T_NULLS { PS_OK($$ = PSGFlag(PS_B, PS_NT_INCLUDE_NULLS, PS_FLAG_INCLUDE)); }
    | T_EXCLUDE T_NULLS { PS_OK($$ = PSGFlag(PS_B, PS_NT_INCLUDE_NULLS, PS_FLAG_EXCLUDE)); }
    | %empty { PS_OK($$ = PSGNull(PS_B)); }
    ;

MeasureColumnList
    : Identifier { PS_OK($$ = PSGBuild(PS_B, PS_NT_MEASURE_COLUMN_LIST, {$1})); }
    | '(' MeasureColumns ')' { PS_OK($$ = PSGPass($2)); }
    ;

MeasureColumns
    : Identifier { PS_OK($$ = PSGBuild(PS_B, PS_NT_MEASURE_COLUMN_LIST, {$1})); }
    | MeasureColumns ',' Identifier { PS_OK($$ = PSGAppend(PS_B, $1, {$3})); }
    ;

UnpivotColumnList
    : Identifier { PS_OK($$ = PSGBuild(PS_B, PS_NT_UNPIVOT_COLUMN_LIST, {$1})); }
    | '(' UnpivotColumns ')' { PS_OK($$ = PSGPass($2)); }
    ;

UnpivotColumns
    : Identifier { PS_OK($$ = PSGBuild(PS_B, PS_NT_UNPIVOT_COLUMN_LIST, {$1})); }
    | UnpivotColumns ',' Identifier { PS_OK($$ = PSGAppend(PS_B, $1, {$3})); }
    ;

GroupDefinitionList
    : GroupDefinition { PS_OK($$ = PSGBuild(PS_B, PS_NT_GROUP_DEF_LIST, {$1})); }
    | GroupDefinitionList ',' GroupDefinition { PS_OK($$ = PSGAppend(PS_B, $1, {$3})); }
    ;

GroupDefinition
    : GroupColumnList { PS_OK($$ = PSGBuild(PS_B, PS_NT_GROUP_DEF, {$1})); }
    | GroupColumnList GroupAliasList { PS_OK($$ = PSGBuild(PS_B, PS_NT_GROUP_DEF, {$1, $2})); }
    ;

GroupColumnList
    : ColumnReference { PS_OK($$ = PSGBuild(PS_B, PS_NT_COLUMN_REFERENCE_LIST, {$1})); }
    | '(' ColumnReferences ')' { PS_OK($$ = PSGPass($2)); }
    ;

GroupAliasList
    : AS_Opt Expression { PS_OK($$ = PSGBuild(PS_B, PS_NT_COLUMN_ALIAS_LIST, {$2})); }
    | AS_Opt '(' GroupAlias ')' { PS_OK($$ = PSGPass($3)); }
    ;

AS_Opt
    : T_AS { $$ = nullptr; }
    | %empty { $$ = nullptr; }
    ;

GroupAlias
    : Expression ',' Expression { PS_OK($$ = PSGBuild(PS_B, PS_NT_COLUMN_ALIAS_LIST, {$1, $3})); }
    | GroupAlias ',' Expression { PS_OK($$ = PSGAppend(PS_B, $1, {$3})); }
    ;

/* ---- Value expressions, predicates, literals and data types ---- */

BooleanValueExpression
    : BooleanTerm { PS_OK($$ = PSGPass($1)); }
    | BooleanValueExpression T_OR BooleanTerm { PS_OK($$ = PSGBuild(PS_B, PS_NT_OR, {$1, $3})); }
    ;

/* A term takes its factor's two forms itself, a reduction less for every predicate. */
BooleanTerm
    : BooleanPrimary { PS_OK($$ = PSGPass($1)); }
    | T_NOT BooleanPrimary { PS_OK($$ = PSGBuild(PS_B, PS_NT_NOT, {$2})); }
    | BooleanTerm T_AND BooleanPrimary { PS_OK($$ = PSGBuild(PS_B, PS_NT_AND, {$1, $3})); }
    | BooleanTerm T_AND T_NOT BooleanPrimary { PSParseNode* const negated = PSGBuild(PS_B, PS_NT_NOT, {$4}); PS_OK(negated); PS_OK($$ = PSGBuild(PS_B, PS_NT_AND, {$1, negated})); }
    ;

BooleanPrimary
    : RowValueConstructor ComparisonOp RowValueConstructor { PS_OK($$ = PSGAppend(PS_B, $2, {$1, $3})); }
    | BetweenPredicate { PS_OK($$ = PSGPass($1)); }
    | InPredicate { PS_OK($$ = PSGPass($1)); }
    | LikePredicate { PS_OK($$ = PSGPass($1)); }
    | NullPredicate { PS_OK($$ = PSGPass($1)); }
    | QuantifiedComparisonPredicate { PS_OK($$ = PSGPass($1)); }
    | ExistsPredicate { PS_OK($$ = PSGPass($1)); }
    | VSPredicate { PS_OK($$ = PSGPass($1)); }
    | Expression { PS_OK($$ = PSGPass($1)); }
    ;


ComparisonOp
    : T_EQ { PS_OK($$ = PSGBuild(PS_B, PS_NT_EQUALS_OP, {})); }
    | T_NE { PS_OK($$ = PSGBuild(PS_B, PS_NT_NOT_EQUALS_OP, {})); }
    | T_LT { PS_OK($$ = PSGBuild(PS_B, PS_NT_LESS_THAN_OP, {})); }
    | T_GT { PS_OK($$ = PSGBuild(PS_B, PS_NT_GREATER_THAN_OP, {})); }
    | T_LE { PS_OK($$ = PSGBuild(PS_B, PS_NT_LESS_THAN_OR_EQUALS_OP, {})); }
    | T_GE { PS_OK($$ = PSGBuild(PS_B, PS_NT_GREATER_THAN_OR_EQUALS_OP, {})); }
    ;

BetweenPredicate
    : RowValueConstructor T_NOT T_BETWEEN RowValueConstructor T_AND RowValueConstructor { PS_OK($$ = PSGBetween(PS_B, $1, PS_FLAG_NOT, $4, $6)); }
    | RowValueConstructor T_BETWEEN RowValueConstructor T_AND RowValueConstructor { PS_OK($$ = PSGBetween(PS_B, $1, PS_FLAG_IS, $3, $5)); }
    ;

InPredicate
    : RowValueConstructor T_NOT T_IN InPredicateValue { PS_OK($$ = PSGBuild(PS_B, PS_NT_IN, {$1, PSGFlag(PS_B, PS_NT_IS_OR_IS_NOT, PS_FLAG_NOT), $4})); }
    | RowValueConstructor T_IN InPredicateValue { PS_OK($$ = PSGBuild(PS_B, PS_NT_IN, {$1, PSGFlag(PS_B, PS_NT_IS_OR_IS_NOT, PS_FLAG_IS), $3})); }
    ;

InPredicateValue
    : SubQuery { PS_OK($$ = PSGPass($1)); }
    | '(' InValueList ')' { PS_OK($$ = PSGPass($2)); }
    ;

InValueList
    : Expression { PS_OK($$ = PSGBuild(PS_B, PS_NT_VALUE_LIST, {$1})); }
    | InValueList ',' Expression { PS_OK($$ = PSGAppend(PS_B, $1, {$3})); }
    ;

LikePredicate
    : Expression LikePredicatePrefix Expression EscapeCharacter_Opt { PS_OK($$ = PSGBuild(PS_B, PS_NT_LIKE, {$1, $2, $3, $4})); }
    ;

LikePredicatePrefix
    : T_NOTLIKE { PS_OK($$ = PSGFlag(PS_B, PS_NT_IS_OR_IS_NOT, PS_FLAG_NOT)); }
    | T_LIKE { PS_OK($$ = PSGFlag(PS_B, PS_NT_IS_OR_IS_NOT, PS_FLAG_IS)); }
    ;

/* The LIKE escape may also be written as the ODBC escape clause {escape 'c'}. */
EscapeCharacter_Opt
    : T_ESCAPE Expression { PS_OK($$ = PSGPass($2)); }
    | T_LIKE_ESCAPE_BRACE T_ESCAPE Expression '}' { PS_OK($$ = PSGPass($3)); }
    | %empty { PS_OK($$ = PSGNull(PS_B)); }
    ;

NullPredicate
    : RowValueConstructor T_IS T_NOT T_NULL { PS_OK($$ = PSGBuild(PS_B, PS_NT_NULL, {$1, PSGFlag(PS_B, PS_NT_IS_OR_IS_NOT, PS_FLAG_NOT)})); }
    | RowValueConstructor T_IS T_NULL { PS_OK($$ = PSGBuild(PS_B, PS_NT_NULL, {$1, PSGFlag(PS_B, PS_NT_IS_OR_IS_NOT, PS_FLAG_IS)})); }
    ;

QuantifiedComparisonPredicate
    : RowValueConstructor ComparisonOp Quantifier SubQuery { PS_OK($$ = PSGQuantifiedComparison(PS_B, $1, $2, $3, $4)); }
    ;

Quantifier
    : T_ALL { PS_OK($$ = PSGFlag(PS_B, PS_NT_QUANTIFIER, PS_FLAG_ALL)); }
    | T_ANY { PS_OK($$ = PSGFlag(PS_B, PS_NT_QUANTIFIER, PS_FLAG_ANY)); }
    ;

ExistsPredicate
    : T_EXISTS SubQuery { PS_OK($$ = PSGBuild(PS_B, PS_NT_EXISTS, {$2})); }
    ;

/* Every value expression passes here, and a chain of rules that only hand their value up
   costs a reduction per link: so the alternatives of an unparenthesized factor and term are
   repeated here (they stay in their own rules for the operands of '*', '/' and the signs),
   as are the parenthesized form and the subquery. */
Expression
    : OtherColumnReference { PS_OK($$ = PSGPass($1)); }
    | T_IDENTIFIER { PS_OK($$ = PSGUnqualifiedColumnReference(PS_B, $1, false)); }
    | T_QIDENTIFIER { PS_OK($$ = PSGUnqualifiedColumnReference(PS_B, $1, true)); }
    | T_USINT_LIT { PS_OK($$ = PSGLiteral(PS_B, $1, PS_LITERAL_USINT)); }
    | T_DECNUM_LIT { PS_OK($$ = PSGLiteral(PS_B, $1, PS_LITERAL_DECIMAL)); }
    | T_APPROX_NUM_LIT { PS_OK($$ = PSGLiteral(PS_B, $1, PS_LITERAL_APPROXNUM)); }
    | T_CHAR_STR_LIT { PS_OK($$ = PSGLiteral(PS_B, $1, PS_LITERAL_CHARSTR)); }
    | T_HEX_LIT { PS_OK($$ = PSGLiteral(PS_B, $1, PS_LITERAL_HEXSTR)); }
    | IntervalLiteral { PS_OK($$ = PSGPass($1)); }
    | DateTimeLiteral { PS_OK($$ = PSGPass($1)); }
    | '{' IntervalLiteral '}' { PS_OK($$ = PSGPass($2)); }
    | T_NULL { PS_OK($$ = PSGNullLiteral(PS_B)); }
    | ParameterSpecification { PS_OK($$ = PSGPass($1)); }
    | '?' { PS_OK($$ = PSGParameter(PS_B)); }
    | T_USER { PS_OK($$ = PSGFlag(PS_B, PS_NT_VALUE, PS_FLAG_USER)); }
    | NativeSyntaxValueExpression { PS_OK($$ = PSGPass($1)); }
    | SetFunctionSpecification { PS_OK($$ = PSGPass($1)); }
    | CaseExpression { PS_OK($$ = PSGPass($1)); }
    | StdVendorBegin ValueVT StdVendorEnd { PS_OK($$ = PSGPass($2)); }
    | '{' ValueVT '}' { PS_OK($$ = PSGPass($2)); }
    | ScalarOrAggrFn { PS_OK($$ = PSGBuild(PS_B, PS_NT_SCALAR_OR_AGGR_FN, {$1})); }
    | '+' ValueExpressionPrimary { PS_OK($$ = PSGPass($2)); }
    | '-' ValueExpressionPrimary { PS_OK($$ = PSGBuild(PS_B, PS_NT_UNARY_MINUS_SIGN, {$2})); }
    | '-' '-' Factor { PS_OK($$ = PSGPass($3)); }
    | Term '*' Factor { PS_OK($$ = PSGBuild(PS_B, PS_NT_MULTIPLICATION_SIGN, {$1, $3})); }
    | Term '/' Factor { PS_OK($$ = PSGBuild(PS_B, PS_NT_DIVISION_SIGN, {$1, $3})); }
    | Term '%' Factor { PS_OK($$ = PSGRemainder(PS_B, $1, $3)); }
    | Term T_DIV Factor { PS_OK($$ = PSGIntegralQuotient(PS_B, $1, $3)); }
    | Expression '+' Term { PS_OK($$ = PSGBuild(PS_B, PS_NT_BINARY_PLUS_SIGN, {$1, $3})); }
    | Expression '-' Term { PS_OK($$ = PSGBuild(PS_B, PS_NT_BINARY_MINUS_SIGN, {$1, $3})); }
    | Expression T_CONCAT Term { PS_OK($$ = PSGBuild(PS_B, PS_NT_CONCAT_SIGN, {$1, $3})); }
    | ParenthesizedNonSubQueryValueExpressionPrimary { PS_OK($$ = PSGPass($1)); }
    | SubQuery { PS_OK($$ = PSGPass($1)); }
    ;

Term
    : NonSubQueryTerm { PS_OK($$ = PSGPass($1)); }
    | SubQuery { PS_OK($$ = PSGPass($1)); }
    ;

NonSubQueryTerm
    : UnparenthesizedTerm { PS_OK($$ = PSGPass($1)); }
    | ParenthesizedNonSubQueryValueExpressionPrimary { PS_OK($$ = PSGPass($1)); }
    ;

UnparenthesizedTerm
    : UnparenthesizedFactor { PS_OK($$ = PSGPass($1)); }
    | Term '*' Factor { PS_OK($$ = PSGBuild(PS_B, PS_NT_MULTIPLICATION_SIGN, {$1, $3})); }
    | Term '/' Factor { PS_OK($$ = PSGBuild(PS_B, PS_NT_DIVISION_SIGN, {$1, $3})); }
    | Term '%' Factor { PS_OK($$ = PSGRemainder(PS_B, $1, $3)); }
    | Term T_DIV Factor { PS_OK($$ = PSGIntegralQuotient(PS_B, $1, $3)); }
    ;

Factor
    : NonSubQueryFactor { PS_OK($$ = PSGPass($1)); }
    | SubQuery { PS_OK($$ = PSGPass($1)); }
    ;

NonSubQueryFactor
    : UnparenthesizedFactor { PS_OK($$ = PSGPass($1)); }
    | ParenthesizedNonSubQueryValueExpressionPrimary { PS_OK($$ = PSGPass($1)); }
    ;

UnparenthesizedFactor
    : OtherColumnReference { PS_OK($$ = PSGPass($1)); }
    | T_IDENTIFIER { PS_OK($$ = PSGUnqualifiedColumnReference(PS_B, $1, false)); }
    | T_QIDENTIFIER { PS_OK($$ = PSGUnqualifiedColumnReference(PS_B, $1, true)); }
    | UnparenthesizedValueExpressionPrimary { PS_OK($$ = PSGPass($1)); }
    | '+' ValueExpressionPrimary { PS_OK($$ = PSGPass($2)); }
    | '-' ValueExpressionPrimary { PS_OK($$ = PSGBuild(PS_B, PS_NT_UNARY_MINUS_SIGN, {$2})); }
    | '-' '-' Factor { PS_OK($$ = PSGPass($3)); }
    ;

ValueExpressionPrimary
    : NonSubQueryValueExpressionPrimary { PS_OK($$ = PSGPass($1)); }
    | SubQuery { PS_OK($$ = PSGPass($1)); }
    ;

NonSubQueryValueExpressionPrimary
    : OtherColumnReference { PS_OK($$ = PSGPass($1)); }
    | T_IDENTIFIER { PS_OK($$ = PSGUnqualifiedColumnReference(PS_B, $1, false)); }
    | T_QIDENTIFIER { PS_OK($$ = PSGUnqualifiedColumnReference(PS_B, $1, true)); }
    | UnparenthesizedValueExpressionPrimary { PS_OK($$ = PSGPass($1)); }
    | ParenthesizedNonSubQueryValueExpressionPrimary { PS_OK($$ = PSGPass($1)); }
    ;

UnparenthesizedValueExpressionPrimary
    : UnsignedValueSpecification { PS_OK($$ = PSGPass($1)); }
    | SetFunctionSpecification { PS_OK($$ = PSGPass($1)); }
    | CaseExpression { PS_OK($$ = PSGPass($1)); }
    | StdVendorBegin ValueVT StdVendorEnd { PS_OK($$ = PSGPass($2)); }
    | '{' ValueVT '}' { PS_OK($$ = PSGPass($2)); }
    | ScalarOrAggrFn { PS_OK($$ = PSGBuild(PS_B, PS_NT_SCALAR_OR_AGGR_FN, {$1})); }
    ;

ParenthesizedNonSubQueryValueExpressionPrimary
    : '(' BooleanValueExpression ')' { PS_OK($$ = PSGPass($2)); }
    ;

UnsignedValueSpecification
    : UnsignedNumericLiteral { PS_OK($$ = PSGPass($1)); }
    | GeneralLiteral { PS_OK($$ = PSGPass($1)); }
    | GeneralValueSpecification { PS_OK($$ = PSGPass($1)); }
    | NativeSyntaxValueExpression { PS_OK($$ = PSGPass($1)); }
    ;

ValueSpecification
    : Literal { PS_OK($$ = PSGPass($1)); }
    | GeneralValueSpecification { PS_OK($$ = PSGPass($1)); }
    ;

Literal
    : SignedNumericLiteral { PS_OK($$ = PSGPass($1)); }
    | GeneralLiteral { PS_OK($$ = PSGPass($1)); }
    ;

UnsignedNumericLiteral
    : T_USINT_LIT { PS_OK($$ = PSGLiteral(PS_B, $1, PS_LITERAL_USINT)); }
    | T_DECNUM_LIT { PS_OK($$ = PSGLiteral(PS_B, $1, PS_LITERAL_DECIMAL)); }
    | T_APPROX_NUM_LIT { PS_OK($$ = PSGLiteral(PS_B, $1, PS_LITERAL_APPROXNUM)); }
    ;

SignedNumericLiteral
    : UnsignedNumericLiteral { PS_OK($$ = PSGPass($1)); }
    | '+' UnsignedNumericLiteral { PS_OK($$ = PSGBuild(PS_B, PS_NT_UNARY_PLUS_SIGN, {$2})); }
    | '-' UnsignedNumericLiteral { PS_OK($$ = PSGBuild(PS_B, PS_NT_UNARY_MINUS_SIGN, {$2})); }
    ;

GeneralValueSpecification
    : ParameterSpecification { PS_OK($$ = PSGPass($1)); }
    | DynamicParameter { PS_OK($$ = PSGPass($1)); }
    | T_USER { PS_OK($$ = PSGFlag(PS_B, PS_NT_VALUE, PS_FLAG_USER)); }
    ;

GeneralLiteral
    : T_CHAR_STR_LIT { PS_OK($$ = PSGLiteral(PS_B, $1, PS_LITERAL_CHARSTR)); }
    | T_HEX_LIT { PS_OK($$ = PSGLiteral(PS_B, $1, PS_LITERAL_HEXSTR)); }
    | IntervalLiteral { PS_OK($$ = PSGPass($1)); }
    | DateTimeLiteral { PS_OK($$ = PSGPass($1)); }
    | '{' IntervalLiteral '}' { PS_OK($$ = PSGPass($2)); }
    | T_NULL { PS_OK($$ = PSGNullLiteral(PS_B)); }
    ;

DynamicParameter
    : '?' { PS_OK($$ = PSGParameter(PS_B)); }
    ;

ParameterSpecification
    : ParameterName { PS_OK($$ = PSGBuild(PS_B, PS_NT_PARAMETER, {$1})); }
    ;

ParameterName
    : ':' Identifier { PS_OK($$ = PSGPass($2)); }
    ;

DateTimeLiteral
    : T_DATE T_CHAR_STR_LIT { PS_OK($$ = PSGBuild(PS_B, PS_NT_DATE_LITERAL_STR, {PSGLiteral(PS_B, $2, PS_LITERAL_DATE)})); }
    | T_TIME T_CHAR_STR_LIT { PS_OK($$ = PSGBuild(PS_B, PS_NT_TIME_LITERAL, {PSGLiteral(PS_B, $2, PS_LITERAL_TIME)})); }
    | T_TIMESTAMP T_CHAR_STR_LIT { PS_OK($$ = PSGBuild(PS_B, PS_NT_TIMESTAMP_LITERAL, {PSGLiteral(PS_B, $2, PS_LITERAL_TIMESTAMP)})); }
    ;

IntervalLiteral
    : T_INTERVAL IntervalSign_Opt IntervalString T_YEAR IntervalLeadingPrecision_Opt ToYear_Opt { PS_OK($$ = PSGIntervalLiteral(PS_B, PS_LITERAL_INTERVAL_YEAR, $2, $3, $5, nullptr)); }
    | T_INTERVAL IntervalSign_Opt IntervalString T_YEAR IntervalLeadingPrecision_Opt T_TO T_MONTH { PS_OK($$ = PSGIntervalLiteral(PS_B, PS_LITERAL_INTERVAL_YEAR_TO_MONTH, $2, $3, $5, nullptr)); }
    | T_INTERVAL IntervalSign_Opt IntervalString T_MONTH IntervalLeadingPrecision_Opt ToMonth_Opt { PS_OK($$ = PSGIntervalLiteral(PS_B, PS_LITERAL_INTERVAL_MONTH, $2, $3, $5, nullptr)); }
    | T_INTERVAL IntervalSign_Opt IntervalString T_DAY IntervalLeadingPrecision_Opt ToDay_Opt { PS_OK($$ = PSGIntervalLiteral(PS_B, PS_LITERAL_INTERVAL_DAY, $2, $3, $5, nullptr)); }
    | T_INTERVAL IntervalSign_Opt IntervalString T_DAY IntervalLeadingPrecision_Opt T_TO T_HOUR { PS_OK($$ = PSGIntervalLiteral(PS_B, PS_LITERAL_INTERVAL_DAY_TO_HOUR, $2, $3, $5, nullptr)); }
    | T_INTERVAL IntervalSign_Opt IntervalString T_DAY IntervalLeadingPrecision_Opt T_TO T_MINUTE { PS_OK($$ = PSGIntervalLiteral(PS_B, PS_LITERAL_INTERVAL_DAY_TO_MINUTE, $2, $3, $5, nullptr)); }
    | T_INTERVAL IntervalSign_Opt IntervalString T_DAY IntervalLeadingPrecision_Opt T_TO T_SECOND IntervalFractionalSecondsPrecision_Opt { PS_OK($$ = PSGIntervalLiteral(PS_B, PS_LITERAL_INTERVAL_DAY_TO_SECOND, $2, $3, $5, $8)); }
    | T_INTERVAL IntervalSign_Opt IntervalString T_HOUR IntervalLeadingPrecision_Opt ToHour_Opt { PS_OK($$ = PSGIntervalLiteral(PS_B, PS_LITERAL_INTERVAL_HOUR, $2, $3, $5, nullptr)); }
    | T_INTERVAL IntervalSign_Opt IntervalString T_HOUR IntervalLeadingPrecision_Opt T_TO T_MINUTE { PS_OK($$ = PSGIntervalLiteral(PS_B, PS_LITERAL_INTERVAL_HOUR_TO_MINUTE, $2, $3, $5, nullptr)); }
    | T_INTERVAL IntervalSign_Opt IntervalString T_HOUR IntervalLeadingPrecision_Opt T_TO T_SECOND IntervalFractionalSecondsPrecision_Opt { PS_OK($$ = PSGIntervalLiteral(PS_B, PS_LITERAL_INTERVAL_HOUR_TO_SECOND, $2, $3, $5, $8)); }
    | T_INTERVAL IntervalSign_Opt IntervalString T_MINUTE IntervalLeadingPrecision_Opt ToMinute_Opt { PS_OK($$ = PSGIntervalLiteral(PS_B, PS_LITERAL_INTERVAL_MINUTE, $2, $3, $5, nullptr)); }
    | T_INTERVAL IntervalSign_Opt IntervalString T_MINUTE IntervalLeadingPrecision_Opt T_TO T_SECOND IntervalFractionalSecondsPrecision_Opt { PS_OK($$ = PSGIntervalLiteral(PS_B, PS_LITERAL_INTERVAL_MINUTE_TO_SECOND, $2, $3, $5, $8)); }
    | T_INTERVAL IntervalSign_Opt IntervalString T_SECOND IntervalLeadingPrecision_Opt ToSecond_Opt { PS_OK($$ = PSGIntervalLiteral(PS_B, PS_LITERAL_INTERVAL_SECOND, $2, $3, $5, nullptr)); }
    | T_INTERVAL IntervalSign_Opt IntervalString T_SECOND IntervalSecondsPrecision_Opt ToSecond_Opt { PS_OK($$ = PSGIntervalLiteralSeconds(PS_B, $2, $3, $5)); }
    ;

IntervalSign_Opt
    : '+' { PS_OK($$ = PSGLiteral(PS_B, "+", PS_LITERAL_USINT)); }
    | '-' { PS_OK($$ = PSGLiteral(PS_B, "-", PS_LITERAL_USINT)); }
    | %empty { PS_OK($$ = PSGNull(PS_B)); }
    ;

IntervalString
    : T_CHAR_STR_LIT { PS_OK($$ = PSGLiteral(PS_B, $1, PS_LITERAL_CHARSTR)); }
    ;

IntervalLeadingPrecision_Opt
    : '(' T_USINT_LIT ')' { PS_OK($$ = PSGLiteral(PS_B, $2, PS_LITERAL_USINT)); }
    | %empty { PS_OK($$ = PSGNull(PS_B)); }
    ;

IntervalFractionalSecondsPrecision_Opt
    : '(' T_USINT_LIT ')' { PS_OK($$ = PSGLiteral(PS_B, $2, PS_LITERAL_USINT)); }
    | %empty { PS_OK($$ = PSGNull(PS_B)); }
    ;

IntervalSecondsPrecision_Opt
    : '(' T_USINT_LIT ',' T_USINT_LIT ')' { PS_OK($$ = PSGBuild(PS_B, PS_NT_INTERVAL_SECONDS_PRECISION, {PSGLiteral(PS_B, $2, PS_LITERAL_USINT), PSGLiteral(PS_B, $4, PS_LITERAL_USINT)})); }
    ;

ToYear_Opt
    : T_TO T_YEAR { $$ = nullptr; }
    | %empty { $$ = nullptr; }
    ;

ToMonth_Opt
    : T_TO T_MONTH { $$ = nullptr; }
    | %empty { $$ = nullptr; }
    ;

ToDay_Opt
    : T_TO T_DAY { $$ = nullptr; }
    | %empty { $$ = nullptr; }
    ;

ToHour_Opt
    : T_TO T_HOUR { $$ = nullptr; }
    | %empty { $$ = nullptr; }
    ;

ToMinute_Opt
    : T_TO T_MINUTE { $$ = nullptr; }
    | %empty { $$ = nullptr; }
    ;

ToSecond_Opt
    : T_TO T_SECOND { $$ = nullptr; }
    | %empty { $$ = nullptr; }
    ;

/* A function named by a plain word takes the word itself, and its arguments without the
   optional list's link: three reductions less for such a call. */
ScalarOrAggrFn
    : T_IDENTIFIER '(' ParamList ')' { PS_OK($$ = PSGFunction(PS_B, $1, $3)); }
    | T_IDENTIFIER '(' ')' { PSParseNode* const none = PSGNull(PS_B); PS_OK(none); PS_OK($$ = PSGFunction(PS_B, $1, none)); }
    | T_IDENTIFIER '(' SetQuantifier Expression ')' { PS_OK($$ = PSGCustomAggregate(PS_B, $1, $3, $4)); }
    | OtherIdentLiteral '(' Params_Opt ')' { PS_OK($$ = PSGFunction(PS_B, $1, $3)); }
    | OtherIdentLiteral '(' SetQuantifier Expression ')' { PS_OK($$ = PSGCustomAggregate(PS_B, $1, $3, $4)); }
    | T_CONVERT '(' ConvertParams ')' { PS_OK($$ = PSGFunction(PS_B, "CONVERT", $3)); }
    | T_CAST '(' CastParams ')' { PS_OK($$ = PSGFunction(PS_B, "CAST", $3)); }
    | T_EXTRACT '(' ExtractParams ')' { PS_OK($$ = PSGFunction(PS_B, "EXTRACT", $3)); }
    | T_CURRENT_DATE ParamList_Opt { PS_OK($$ = PSGFunction(PS_B, "CURRENT_DATE", $2)); }
    | T_CURRENT_TIME ParamList_Opt { PS_OK($$ = PSGFunction(PS_B, "CURRENT_TIME", $2)); }
    | T_CURRENT_TIMESTAMP ParamList_Opt { PS_OK($$ = PSGFunction(PS_B, "CURRENT_TIMESTAMP", $2)); }
    | T_USER '(' Params_Opt ')' { PS_OK($$ = PSGFunction(PS_B, "USER", $3)); }
    | T_LEFT '(' Params_Opt ')' { PS_OK($$ = PSGFunction(PS_B, "LEFT", $3)); }
    | T_RIGHT '(' Params_Opt ')' { PS_OK($$ = PSGFunction(PS_B, "RIGHT", $3)); }
    | T_INSERT '(' Params_Opt ')' { PS_OK($$ = PSGFunction(PS_B, "INSERT", $3)); }
    | T_NULL '(' Params_Opt ')' { PS_OK($$ = PSGFunction(PS_B, "NULL", $3)); }
    | T_TIMESTAMPADD '(' T_TSIDATATYPE ',' Expression ',' Expression ')' { PS_OK($$ = PSGKeywordFunction(PS_B, "TIMESTAMPADD", $3, $5, $7)); }
    | T_TIMESTAMPDIFF '(' T_TSIDATATYPE ',' Expression ',' Expression ')' { PS_OK($$ = PSGKeywordFunction(PS_B, "TIMESTAMPDIFF", $3, $5, $7)); }
    | T_POSITION '(' PositionParams ')' { PS_OK($$ = PSGFunction(PS_B, "LOCATE", $3)); }
    ;

ParamList_Opt
    : '(' Params_Opt ')' { PS_OK($$ = PSGPass($2)); }
    | %empty { PS_OK($$ = PSGNull(PS_B)); }
    ;

Params_Opt
    : ParamList { PS_OK($$ = PSGPass($1)); }
    | %empty { PS_OK($$ = PSGNull(PS_B)); }
    ;

ParamList
    : ParamList ',' Expression { PS_OK($$ = PSGAppend(PS_B, $1, {$3})); }
    | Expression { PS_OK($$ = PSGBuild(PS_B, PS_NT_PARAMETER_LIST, {$1})); }
    ;

ConvertParams
    : Expression ',' DataType { PS_OK($$ = PSGCastParams(PS_B, $1, $3, nullptr)); }
    ;

CastParams
    : Expression T_AS DataType CastFormat_Opt { PS_OK($$ = PSGCastParams(PS_B, $1, $3, $4)); }
    ;

CastFormat_Opt
    : T_FORMAT Cast_Template { PS_OK($$ = PSGPass($2)); }
    | %empty { PS_OK($$ = PSGNull(PS_B)); }
    ;

Cast_Template
    : T_CHAR_STR_LIT { PS_OK($$ = PSGLiteral(PS_B, $1, PS_LITERAL_FORMATSTR)); }
    ;

PositionParams
    : Expression T_IN Expression { PS_OK($$ = PSGBuild(PS_B, PS_NT_PARAMETER_LIST, {$1, $3})); }
    | Expression ',' Expression { PS_OK($$ = PSGBuild(PS_B, PS_NT_PARAMETER_LIST, {$1, $3})); }
    ;

ExtractParams
    : T_YEAR T_FROM Expression { PS_OK($$ = PSGKeywordFunction(PS_B, nullptr, $1, $3, nullptr)); }
    | T_MONTH T_FROM Expression { PS_OK($$ = PSGKeywordFunction(PS_B, nullptr, $1, $3, nullptr)); }
    | T_DAY T_FROM Expression { PS_OK($$ = PSGKeywordFunction(PS_B, nullptr, $1, $3, nullptr)); }
    | T_HOUR T_FROM Expression { PS_OK($$ = PSGKeywordFunction(PS_B, nullptr, $1, $3, nullptr)); }
    | T_MINUTE T_FROM Expression { PS_OK($$ = PSGKeywordFunction(PS_B, nullptr, $1, $3, nullptr)); }
    | T_SECOND T_FROM Expression { PS_OK($$ = PSGKeywordFunction(PS_B, nullptr, $1, $3, nullptr)); }
    | T_WEEK T_FROM Expression { PS_OK($$ = PSGKeywordFunction(PS_B, nullptr, $1, $3, nullptr)); }
    | T_QUARTER T_FROM Expression { PS_OK($$ = PSGKeywordFunction(PS_B, nullptr, $1, $3, nullptr)); }
    | T_DAYOFWEEK T_FROM Expression { PS_OK($$ = PSGKeywordFunction(PS_B, nullptr, $1, $3, nullptr)); }
    ;

DataTypeAttributeList_Opt
    : '(' DataTypeAttributeList ')' { PS_OK($$ = PSGPass($2)); }
    | %empty { PS_OK($$ = PSGNull(PS_B)); }
    ;

CaseExpression
    : CaseSpecification { PS_OK($$ = PSGPass($1)); }
    | CaseAbbreviation { PS_OK($$ = PSGPass($1)); }
    ;

CaseSpecification
    : SimpleCase { PS_OK($$ = PSGPass($1)); }
    | SearchedCase { PS_OK($$ = PSGPass($1)); }
    ;

CaseAbbreviation
    : T_NULLIF '(' Expression ',' Expression ')' { PS_OK($$ = PSGBuild(PS_B, PS_NT_NULLIF, {PSGBuild(PS_B, PS_NT_ROW_VALUE_LIST, {$3}), PSGBuild(PS_B, PS_NT_ROW_VALUE_LIST, {$5})})); }
    | T_IF '(' BooleanValueExpression ',' Expression ',' Expression ')' { PS_OK($$ = PSGBuild(PS_B, PS_NT_IF, {$3, $5, $7})); }
    | T_COALESCE '(' CoalesceList ',' CoalesceListExpression ')' { PS_OK($$ = PSGCoalesce(PS_B, $3, $5)); }
    ;

CoalesceList
    : CoalesceListExpression { PS_OK($$ = PSGBuild(PS_B, PS_NT_COALESCE_LIST, {$1})); }
    | CoalesceList ',' CoalesceListExpression { PS_OK($$ = PSGAppend(PS_B, $1, {$3})); }
    ;

CoalesceListExpression
    : Expression { PS_OK($$ = PSGBuild(PS_B, PS_NT_ROW_VALUE_LIST, {$1})); }
    ;

SimpleCase
    : T_CASE Expression SimpleWhenClauseList ElseClause_Opt T_END { PS_OK($$ = PSGBuild(PS_B, PS_NT_SIMPLE_CASE, {$2, $3, $4})); }
    ;

SearchedCase
    : T_CASE SearchedWhenClauseList ElseClause_Opt T_END { PS_OK($$ = PSGBuild(PS_B, PS_NT_SEARCHED_CASE, {$2, $3})); }
    ;

SimpleWhenClauseList
    : SimpleWhenClause { PS_OK($$ = PSGBuild(PS_B, PS_NT_SIMPLE_WHEN_CLAUSE_LIST, {$1})); }
    | SimpleWhenClauseList SimpleWhenClause { PS_OK($$ = PSGAppend(PS_B, $1, {$2})); }
    ;

SearchedWhenClauseList
    : SearchedWhenClause { PS_OK($$ = PSGBuild(PS_B, PS_NT_SEARCHED_WHEN_CLAUSE_LIST, {$1})); }
    | SearchedWhenClauseList SearchedWhenClause { PS_OK($$ = PSGAppend(PS_B, $1, {$2})); }
    ;

SimpleWhenClause
    : T_WHEN Expression T_THEN Result { PS_OK($$ = PSGBuild(PS_B, PS_NT_SIMPLE_WHEN_CLAUSE, {$2, $4})); }
    ;

SearchedWhenClause
    : T_WHEN BooleanValueExpression T_THEN Result { PS_OK($$ = PSGBuild(PS_B, PS_NT_SEARCHED_WHEN_CLAUSE, {$2, $4})); }
    ;

ElseClause_Opt
    : T_ELSE Result { PS_OK($$ = PSGBuild(PS_B, PS_NT_ELSE_CLAUSE, {$2})); }
    | %empty { PS_OK($$ = PSGNull(PS_B)); }
    ;

Result
    : BooleanTerm { PS_OK($$ = PSGPass($1)); }
    ;

SetFunctionSpecification
    : T_COUNT '(' '*' ')' { PS_OK($$ = PSGBuild(PS_B, PS_NT_COUNT, {PSGIdentifier(PS_B, "*", true)})); }
    | SetFunction { PS_OK($$ = PSGPass($1)); }
    ;

SetFunction
    : T_AVG '(' SetQuantifier_Opt Expression ')' { PS_OK($$ = PSGBuild(PS_B, PS_NT_AVG, {$3, $4})); }
    | T_MAX '(' SetQuantifier_Opt Expression ')' { PS_OK($$ = PSGBuild(PS_B, PS_NT_MAX, {$3, $4})); }
    | T_MIN '(' SetQuantifier_Opt Expression ')' { PS_OK($$ = PSGBuild(PS_B, PS_NT_MIN, {$3, $4})); }
    | T_STDDEV '(' SetQuantifier_Opt Expression ')' { PS_OK($$ = PSGBuild(PS_B, PS_NT_STDDEV, {$3, $4})); }
    | T_STDDEV_POP '(' SetQuantifier_Opt Expression ')' { PS_OK($$ = PSGBuild(PS_B, PS_NT_STDDEV_POP, {$3, $4})); }
    | T_SUM '(' SetQuantifier_Opt Expression ')' { PS_OK($$ = PSGBuild(PS_B, PS_NT_SUM, {$3, $4})); }
    | T_VAR '(' SetQuantifier_Opt Expression ')' { PS_OK($$ = PSGBuild(PS_B, PS_NT_VAR, {$3, $4})); }
    | T_VAR_POP '(' SetQuantifier_Opt Expression ')' { PS_OK($$ = PSGBuild(PS_B, PS_NT_VAR_POP, {$3, $4})); }
    | T_COUNT '(' SetQuantifier_Opt Expression ')' { PS_OK($$ = PSGBuild(PS_B, PS_NT_COUNT, {$3, $4})); }
    ;

DataType
    : IntervalType { PS_OK($$ = PSGPass($1)); }
    | NonQuotedDataTypeLiteralList DataTypeAttributeList_Opt { PS_OK($$ = PSGDataType(PS_B, $1, false, $2)); }
    | QuotedLiteral DataTypeAttributeList_Opt { PS_OK($$ = PSGDataType(PS_B, $1, true, $2)); }
    ;

NonQuotedDataTypeLiteral
    : NonQuotedLiteral { PS_OK($$ = $1); }
    | UnrestrictedRelaxedLiteral { PS_OK($$ = $1); }
    ;

NonQuotedDataTypeLiteralList
    : NonQuotedDataTypeLiteral { PS_OK($$ = $1); }
    | NonQuotedDataTypeLiteralList NonQuotedDataTypeLiteral { PS_OK($$ = PSGStrcatWithSpace($1, $2, PS_B)); }
    ;

DataTypeAttributeList
    : DataTypeAttributeValue { PS_OK($$ = PSGBuild(PS_B, PS_NT_DATA_TYPE_ATTRIBUTE_LIST, {$1})); }
    | DataTypeAttributeList ',' DataTypeAttributeValue { PS_OK($$ = PSGAppend(PS_B, $1, {$3})); }
    ;

DataTypeAttributeValue
    : Identifier { PS_OK($$ = PSGPass($1)); }
    | Literal { PS_OK($$ = PSGPass($1)); }
    ;

IntervalType
    : T_INTERVAL T_YEAR IntervalLeadingPrecision_Opt ToYear_Opt { PS_OK($$ = PSGIntervalType(PS_B, PS_INTERVAL_YEAR, $3, nullptr)); }
    | T_INTERVAL T_YEAR IntervalLeadingPrecision_Opt T_TO T_MONTH { PS_OK($$ = PSGIntervalType(PS_B, PS_INTERVAL_YEAR_TO_MONTH, $3, nullptr)); }
    | T_INTERVAL T_MONTH IntervalLeadingPrecision_Opt ToMonth_Opt { PS_OK($$ = PSGIntervalType(PS_B, PS_INTERVAL_MONTH, $3, nullptr)); }
    | T_INTERVAL T_DAY IntervalLeadingPrecision_Opt ToDay_Opt { PS_OK($$ = PSGIntervalType(PS_B, PS_INTERVAL_DAY, $3, nullptr)); }
    | T_INTERVAL T_DAY IntervalLeadingPrecision_Opt T_TO T_HOUR { PS_OK($$ = PSGIntervalType(PS_B, PS_INTERVAL_DAY_TO_HOUR, $3, nullptr)); }
    | T_INTERVAL T_DAY IntervalLeadingPrecision_Opt T_TO T_MINUTE { PS_OK($$ = PSGIntervalType(PS_B, PS_INTERVAL_DAY_TO_MINUTE, $3, nullptr)); }
    | T_INTERVAL T_DAY IntervalLeadingPrecision_Opt T_TO T_SECOND IntervalFractionalSecondsPrecision_Opt { PS_OK($$ = PSGIntervalType(PS_B, PS_INTERVAL_DAY_TO_SECOND, $3, $6)); }
    | T_INTERVAL T_HOUR IntervalLeadingPrecision_Opt ToHour_Opt { PS_OK($$ = PSGIntervalType(PS_B, PS_INTERVAL_HOUR, $3, nullptr)); }
    | T_INTERVAL T_HOUR IntervalLeadingPrecision_Opt T_TO T_MINUTE { PS_OK($$ = PSGIntervalType(PS_B, PS_INTERVAL_HOUR_TO_MINUTE, $3, nullptr)); }
    | T_INTERVAL T_HOUR IntervalLeadingPrecision_Opt T_TO T_SECOND IntervalFractionalSecondsPrecision_Opt { PS_OK($$ = PSGIntervalType(PS_B, PS_INTERVAL_HOUR_TO_SECOND, $3, $6)); }
    | T_INTERVAL T_MINUTE IntervalLeadingPrecision_Opt ToMinute_Opt { PS_OK($$ = PSGIntervalType(PS_B, PS_INTERVAL_MINUTE, $3, nullptr)); }
    | T_INTERVAL T_MINUTE IntervalLeadingPrecision_Opt T_TO T_SECOND IntervalFractionalSecondsPrecision_Opt { PS_OK($$ = PSGIntervalType(PS_B, PS_INTERVAL_MINUTE_TO_SECOND, $3, $6)); }
    | T_INTERVAL T_SECOND IntervalLeadingPrecision_Opt ToSecond_Opt { PS_OK($$ = PSGIntervalType(PS_B, PS_INTERVAL_SECOND, $3, nullptr)); }
    | T_INTERVAL T_SECOND IntervalSecondsPrecision_Opt ToSecond_Opt { PS_OK($$ = PSGIntervalTypeSeconds(PS_B, $3)); }
    ;

/* ---- Escape clauses and native syntax ---- */

StdVendorBegin
    : T_SVBEGIN T_IDENTIFIER '(' T_IDENTIFIER ')' ',' T_IDENTIFIER '(' T_IDENTIFIER ')' { if (!PSGVendorPrefix($2, $4, $7, $9)) { YYABORT; } $$ = nullptr; }
    ;

StdVendorEnd
    : T_SVEND { $$ = nullptr; }
    ;


ValueVT
    : DateTimeTSGuidValueVT { PS_OK($$ = PSGPass($1)); }
    | T_FN ScalarOrAggrFn { PS_OK($$ = PSGEscapedFunction(PS_B, $2)); }
    ;

DateTimeTSGuidValueVT
    : IdentLiteral T_CHAR_STR_LIT { PS_OK($$ = PSGDateTimeEscape(PS_B, $1, $2, PS_RULE_PLACE)); }
    ;

OuterJoinVS
    : StdVendorBegin OuterJoinVT StdVendorEnd { PS_OK($$ = PSGPass($2)); }
    | '{' OuterJoinVT '}' { PS_OK($$ = PSGPass($2)); }
    ;

OuterJoinVT
    : IdentLiteral JoinedTable { PS_OK($$ = PSGKeywordEscape(PS_B, $1, "oj", PS_NT_OUTER_JOIN_VT, $2)); }
    ;

VSPredicate
    : StdVendorBegin PredVT StdVendorEnd { PS_OK($$ = PSGPass($2)); }
    ;

PredVT
    : IdentLiteral VSPredList { PS_OK($$ = PSGKeywordEscape(PS_B, $1, "pred", -1, $2)); }
    ;

VSPredList
    : VSPredItem ',' VSPredItem { PS_OK($$ = PSGBuild(PS_B, PS_NT_VS_PRED_LIST, {$1, $3})); }
    | VSPredList ',' VSPredItem { PS_OK($$ = PSGAppend(PS_B, $1, {$3})); }
    ;

VSPredItem
    : Expression { PS_OK($$ = PSGPass($1)); }
    | T_AND { PS_OK($$ = PSGFlag(PS_B, PS_NT_AND, PS_FLAG_AND)); }
    | T_OR { PS_OK($$ = PSGFlag(PS_B, PS_NT_AND, PS_FLAG_OR)); }
    ;

ProcedureStmt
    : StdVendorBegin ProcedureCall StdVendorEnd { PS_OK($$ = PSGPass($2)); }
    | '{' ProcedureCall '}' { PS_OK($$ = PSGPass($2)); }
    ;

ProcedureCall
    : ProcedureRetVal T_CALL ProcedureName { PS_OK($$ = PSGBuild(PS_B, PS_NT_PROCEDURE_CALL, {$1, $3})); }
    | T_CALL ProcedureName { PS_OK($$ = PSGBuild(PS_B, PS_NT_PROCEDURE_CALL, {PSGNull(PS_B), $2})); }
    ;

ProcedureRetVal
    : DynamicParameter T_EQ { PS_OK($$ = PSGPass($1)); }
    ;

ProcedureName
    : QualifiedProcedureName ProcedureParams_Opt { PS_OK($$ = PSGBuild(PS_B, PS_NT_PROCEDURE, {$1, $2})); }
    ;

QualifiedProcedureName
    : Identifier '.' Identifier '.' Identifier { PS_OK($$ = PSGProcedureName(PS_B, $1, $3, $5)); }
    | Identifier '.' Identifier { PS_OK($$ = PSGProcedureName(PS_B, nullptr, $1, $3)); }
    | Identifier '.' '.' Identifier { PS_OK($$ = PSGProcedureName(PS_B, $1, nullptr, $4)); }
    | Identifier { PS_OK($$ = PSGProcedureName(PS_B, nullptr, nullptr, $1)); }
    ;

ProcedureParams_Opt
    : ProcedureParamList ')' { PS_OK($$ = PSGPass($1)); }
    | '(' ')' { PS_OK($$ = PSGBuild(PS_B, PS_NT_PARAMETER_LIST, {})); }
    | %empty { PS_OK($$ = PSGNull(PS_B)); }
    ;

ProcedureParamList
    : '(' Expression { PS_OK($$ = PSGBuild(PS_B, PS_NT_PARAMETER_LIST, {$2})); }
    | '(' { PS_OK($$ = PSGOmittedArgument(PS_B, nullptr)); }
    | ProcedureParamList ',' Expression { PS_OK($$ = PSGAppend(PS_B, $1, {$3})); }
    | ProcedureParamList ',' { PS_OK($$ = PSGOmittedArgument(PS_B, $1)); }
    ;

ReturnEscapeStmt
    : '{' T_RETURN ColumnNameList T_FROM NestedQueryString '}' { PS_OK($$ = PS_B->BuildReturnEscapeNode($3, $5)); }
    ;

NestedQueryString
    : T_CHAR_STR_LIT { PS_OK($$ = PSGLiteral(PS_B, $1, PS_LITERAL_CHARSTR)); }
    ;

NativeSyntaxStmt
    : '{' T_NATIVE NativeSyntax PassingClause_Opt ColumnsClause '}' { PS_OK($$ = PSGBuild(PS_B, PS_NT_NATIVE_QUERY, {$3, $4, $5})); }
    ;

NativeSyntaxValueExpression
    : '{' T_NATIVE NativeSyntax PassingClause_Opt ReturningClause '}' { PS_OK($$ = PSGBuild(PS_B, PS_NT_NATIVE_VALUE, {$3, $4, $5})); }
    ;

NativeSyntax
    : T_CHAR_STR_LIT { PS_OK($$ = PSGNativeText(PS_B, $1)); }
    ;

PassingClause_Opt
    : PassingClause { PS_OK($$ = PSGPass($1)); }
    | %empty { PS_OK($$ = PSGNull(PS_B)); }
    ;

PassingClause
    : T_PASSING '(' PassingClauseList ')' { PS_OK($$ = PSGPass($3)); }
    ;

PassingClauseList
    : PassingClauseDefinition { PS_OK($$ = PSGBuild(PS_B, PS_NT_PASSING_CLAUSE_LIST, {$1})); }
    | PassingClauseList ',' PassingClauseDefinition { PS_OK($$ = PSGAppend(PS_B, $1, {$3})); }
    ;

PassingClauseDefinition
    : PassingClauseValue DataType_Opt PassingClauseName_Opt { PS_OK($$ = PSGPassingDefinition(PS_B, $1, $2, $3, PS_RULE_PLACE)); }
    ;

DataType_Opt
    : ':' DataType { PS_OK($$ = PSGPass($2)); }
    | %empty { PS_OK($$ = PSGNull(PS_B)); }
    ;

PassingClauseName_Opt
    : T_AS PassingClauseName { PS_OK($$ = PSGPass($2)); }
    | %empty { PS_OK($$ = PSGNull(PS_B)); }
    ;

PassingClauseName
    : RestrictedIdentifier { PS_OK($$ = PSGPassingName(PS_B, $1)); }
    ;

PassingClauseValue
    : Expression { PS_OK($$ = PSGPass($1)); }
    ;

ReturningClause
    : T_RETURNING DataType { PS_OK($$ = PSGBuild(PS_B, PS_NT_RETURNING_CLAUSE, {$2})); }
    ;

ColumnsClause
    : T_COLUMNS '(' ColumnDefinitionNoConstraintList_Opt ')' { PS_OK($$ = PSGPass($3)); }
    ;

/* ---- Identifiers, names and column references ---- */

RestrictedIdentifier
    : RestrictedIdentifier_No_PivotLimit { PS_OK($$ = PSGPass($1)); }
    | RestrictedKeywordIdentifier { PS_OK($$ = PSGPass($1)); }
    ;

/* The keywords a restricted identifier may be besides the words of
   RestrictedIdentifier_No_PivotLimit. */
RestrictedKeywordIdentifier
    : T_PIVOT { PS_OK($$ = PSGIdentifier(PS_B, $1, false)); }
    | T_UNPIVOT { PS_OK($$ = PSGIdentifier(PS_B, $1, false)); }
    | T_LIMIT { PS_OK($$ = PSGIdentifier(PS_B, $1, false)); }
    ;

RestrictedIdentifier_No_Recursive
    : T_IDENTIFIER { PS_OK($$ = PSGIdentifier(PS_B, $1, false)); }
    | T_QIDENTIFIER { PS_OK($$ = PSGIdentifier(PS_B, $1, true)); }
    | RestrictedRelaxedLiteral_No_Recursive { PS_OK($$ = PSGIdentifier(PS_B, $1, false)); }
    ;

RestrictedIdentifier_No_PivotLimit
    : T_IDENTIFIER { PS_OK($$ = PSGIdentifier(PS_B, $1, false)); }
    | T_QIDENTIFIER { PS_OK($$ = PSGIdentifier(PS_B, $1, true)); }
    | RestrictedRelaxedLiteral_No_PivotLimit { PS_OK($$ = PSGIdentifier(PS_B, $1, false)); }
    ;

Identifier
    : Identifier_No_Limit { PS_OK($$ = PSGPass($1)); }
    | T_LIMIT { PS_OK($$ = PSGIdentifier(PS_B, $1, false)); }
    ;

Identifier_No_PivotLimit
    : RestrictedIdentifier_No_PivotLimit { PS_OK($$ = PSGPass($1)); }
    | UnrestrictedRelaxedLiteral { PS_OK($$ = PSGIdentifier(PS_B, $1, false)); }
    ;

Identifier_No_Limit
    : RestrictedIdentifier_No_PivotLimit { PS_OK($$ = PSGPass($1)); }
    | T_PIVOT { PS_OK($$ = PSGIdentifier(PS_B, $1, false)); }
    | T_UNPIVOT { PS_OK($$ = PSGIdentifier(PS_B, $1, false)); }
    | UnrestrictedRelaxedLiteral { PS_OK($$ = PSGIdentifier(PS_B, $1, false)); }
    ;

Identifier_No_Recursive
    : RestrictedIdentifier_No_Recursive { PS_OK($$ = PSGPass($1)); }
    | UnrestrictedRelaxedLiteral { PS_OK($$ = PSGIdentifier(PS_B, $1, false)); }
    ;

UnrestrictedRelaxedLiteral
    : T_USER { PS_OK($$ = $1); }
    | T_CURRENT_DATE { PS_OK($$ = $1); }
    | T_CURRENT_TIME { PS_OK($$ = $1); }
    | T_CURRENT_TIMESTAMP { PS_OK($$ = $1); }
    ;

IdentLiteral
    : QuotedLiteral { PS_OK($$ = $1); }
    | NonQuotedLiteral { PS_OK($$ = $1); }
    ;

QuotedLiteral
    : T_QIDENTIFIER { PS_OK($$ = $1); }
    ;

NonQuotedLiteral
    : T_IDENTIFIER { PS_OK($$ = $1); }
    | RestrictedRelaxedLiteral { PS_OK($$ = $1); }
    ;

/* The forms of IdentLiteral but a plain word, for the rule that takes a plain word itself. */
OtherIdentLiteral
    : T_QIDENTIFIER { PS_OK($$ = $1); }
    | RestrictedRelaxedLiteral { PS_OK($$ = $1); }
    ;

RestrictedRelaxedLiteral_No_PivotLimitRecursive
    : T_AVG { PS_OK($$ = $1); }
    | T_BREADTH { PS_OK($$ = $1); }
    | T_CHECK { PS_OK($$ = $1); }
    | T_COLUMNS { PS_OK($$ = $1); }
    | T_COUNT { PS_OK($$ = $1); }
    | T_CYCLE { PS_OK($$ = $1); }
    | T_DATE { PS_OK($$ = $1); }
    | T_DAY { PS_OK($$ = $1); }
    | T_DAYOFWEEK { PS_OK($$ = $1); }
    | T_DEPTH { PS_OK($$ = $1); }
    | T_END { PS_OK($$ = $1); }
    | T_EXCLUDE { PS_OK($$ = $1); }
    | T_EXTRACT { PS_OK($$ = $1); }
    | T_FIRST { PS_OK($$ = $1); }
    | T_FORMAT { PS_OK($$ = $1); }
    | T_HOUR { PS_OK($$ = $1); }
    | T_INCLUDE { PS_OK($$ = $1); }
    | T_MAX { PS_OK($$ = $1); }
    | T_MIN { PS_OK($$ = $1); }
    | T_MINUTE { PS_OK($$ = $1); }
    | T_MONTH { PS_OK($$ = $1); }
    | T_NATIVE { PS_OK($$ = $1); }
    | T_NULLS { PS_OK($$ = $1); }
    | T_PASSING { PS_OK($$ = $1); }
    | T_PERCENT { PS_OK($$ = $1); }
    | T_POSITION { PS_OK($$ = $1); }
    | T_QUARTER { PS_OK($$ = $1); }
    | T_RETURN { PS_OK($$ = $1); }
    | T_RETURNING { PS_OK($$ = $1); }
    | T_SEARCH { PS_OK($$ = $1); }
    | T_SECOND { PS_OK($$ = $1); }
    | T_SUM { PS_OK($$ = $1); }
    | T_TIME { PS_OK($$ = $1); }
    | T_TIMESTAMP { PS_OK($$ = $1); }
    | T_UPSERT { PS_OK($$ = $1); }
    | T_WEEK { PS_OK($$ = $1); }
    | T_YEAR { PS_OK($$ = $1); }
    ;

RestrictedRelaxedLiteral
    : RestrictedRelaxedLiteral_No_PivotLimitRecursive { PS_OK($$ = $1); }
    | T_PIVOT { PS_OK($$ = $1); }
    | T_UNPIVOT { PS_OK($$ = $1); }
    | T_LIMIT { PS_OK($$ = $1); }
    | T_RECURSIVE { PS_OK($$ = $1); }
    ;

RestrictedRelaxedLiteral_No_Recursive
    : RestrictedRelaxedLiteral_No_PivotLimitRecursive { PS_OK($$ = $1); }
    | T_PIVOT { PS_OK($$ = $1); }
    | T_UNPIVOT { PS_OK($$ = $1); }
    | T_LIMIT { PS_OK($$ = $1); }
    ;

RestrictedRelaxedLiteral_No_PivotLimit
    : RestrictedRelaxedLiteral_No_PivotLimitRecursive { PS_OK($$ = $1); }
    | T_RECURSIVE { PS_OK($$ = $1); }
    ;

TableName
    : Identifier '.' Identifier '.' Identifier { PS_OK($$ = PSGTableName(PS_B, $1, $3, $5)); }
    | Identifier '.' Identifier { PS_OK($$ = PSGTableName(PS_B, nullptr, $1, $3)); }
    | Identifier '.' '.' Identifier { PS_OK($$ = PSGTableName(PS_B, $1, nullptr, $4)); }
    | T_IDENTIFIER { PSParseNode* const name = PSGIdentifier(PS_B, $1, false); PS_OK(name); PS_OK($$ = PSGTableName(PS_B, nullptr, nullptr, name)); }
    | OtherIdentifier { PS_OK($$ = PSGTableName(PS_B, nullptr, nullptr, $1)); }
    ;

/* The forms of Identifier but a plain word, for the rule that takes a plain word itself. */
OtherIdentifier
    : T_QIDENTIFIER { PS_OK($$ = PSGIdentifier(PS_B, $1, true)); }
    | RestrictedRelaxedLiteral_No_PivotLimit { PS_OK($$ = PSGIdentifier(PS_B, $1, false)); }
    | T_PIVOT { PS_OK($$ = PSGIdentifier(PS_B, $1, false)); }
    | T_UNPIVOT { PS_OK($$ = PSGIdentifier(PS_B, $1, false)); }
    | UnrestrictedRelaxedLiteral { PS_OK($$ = PSGIdentifier(PS_B, $1, false)); }
    | T_LIMIT { PS_OK($$ = PSGIdentifier(PS_B, $1, false)); }
    ;

/* A name alone is the most frequent column reference: it takes the words of
   RestrictedIdentifier_No_PivotLimit itself, a reduction less per column. */
ColumnReference
    : OtherColumnReference { PS_OK($$ = PSGPass($1)); }
    | T_IDENTIFIER { PS_OK($$ = PSGUnqualifiedColumnReference(PS_B, $1, false)); }
    | T_QIDENTIFIER { PS_OK($$ = PSGUnqualifiedColumnReference(PS_B, $1, true)); }
    ;

OtherColumnReference
    : Identifier '.' Identifier '.' Identifier '.' ColumnName { PS_OK($$ = PSGColumnReference(PS_B, $1, $3, $5, $7)); }
    | Identifier '.' '.' Identifier '.' ColumnName { PS_OK($$ = PSGColumnReference(PS_B, $1, nullptr, $4, $6)); }
    | Identifier '.' Identifier '.' ColumnName { PS_OK($$ = PSGColumnReference(PS_B, nullptr, $1, $3, $5)); }
    | Identifier '.' ColumnName { PS_OK($$ = PSGColumnReference(PS_B, nullptr, nullptr, $1, $3)); }
    | RestrictedRelaxedLiteral_No_PivotLimit { PS_OK($$ = PSGUnqualifiedColumnReference(PS_B, $1, false)); }
    | RestrictedKeywordIdentifier { PS_OK($$ = PSGUnqualifiedColumnReference(PS_B, $1)); }
    ;

ColumnNameList
    : ColumnName { PS_OK($$ = PSGBuild(PS_B, PS_NT_COLUMN_NAME_LIST, {$1})); }
    | ColumnNameList ',' ColumnName { PS_OK($$ = PSGAppend(PS_B, $1, {$3})); }
    ;

ColumnNameList_Opt
    : '(' ColumnNameList ')' { PS_OK($$ = PSGPass($2)); }
    | %empty { PS_OK($$ = PSGNull(PS_B)); }
    ;

ColumnName
    : ColumnName_No_Limit { PS_OK($$ = PSGPass($1)); }
    | T_LIMIT { PS_OK($$ = PSGLimitColumnName(PS_B, $1)); }
    ;

ColumnName_No_Limit
    : Identifier_No_Limit { PS_OK($$ = PSGColumnName(PS_B, $1)); }
    ;

CorrelationSpec
    : CorrelationName { PS_OK($$ = PSGPass($1)); }
    | T_AS CorrelationName { PS_OK($$ = PSGPass($2)); }
    ;

CorrelationName
    : Identifier_No_PivotLimit { PS_OK($$ = PSGCorrelationName(PS_B, $1)); }
    ;

%%

#include <cstdarg>
#include <cstring>
#include <mutex>
#include <vector>

namespace
{
    std::mutex s_traceLock;
    std::vector<bool> s_reducedRules;
}

#if PSDEBUG
int PSGRecordTrace(FILE*, const char* in_format, ...)
{
    static const char* const REDUCING = "Reducing stack by rule ";
    if (0 != std::strncmp(in_format, REDUCING, std::strlen(REDUCING)))
    {
        return 0;
    }
    va_list arguments;
    va_start(arguments, in_format);
    const int rule = va_arg(arguments, int);
    va_end(arguments);
    std::lock_guard<std::mutex> lock(s_traceLock);
    if ((rule >= 0) && (static_cast<std::size_t>(rule) < s_reducedRules.size()))
    {
        s_reducedRules[static_cast<std::size_t>(rule)] = true;
    }
    return 0;
}
#endif

namespace Kelvo::SQLEngine
{
    bool PSGStartRuleTrace()
    {
#if PSDEBUG
        std::lock_guard<std::mutex> lock(s_traceLock);
        s_reducedRules.assign(YYNRULES, false);
        psdebug = 1;
        return true;
#else
        return false;
#endif
    }

    std::vector<int> PSGUnreducedRules()
    {
        std::lock_guard<std::mutex> lock(s_traceLock);
        std::vector<int> unreduced;
        /* Rule 0 is the wrapper of the start symbol, which is accepted, never reduced. */
        for (std::size_t rule = 1; rule < s_reducedRules.size(); ++rule)
        {
            if (!s_reducedRules[rule])
            {
                unreduced.push_back(static_cast<int>(rule));
            }
        }
        return unreduced;
    }
}

/* The scanner's codes and the size of the automaton. The transcription of the grammar alone
   (without the LIKE escape clause) gave 177 symbols, 305 non-terminals, 716 rules, 1338
   states and the accepting state 257; the escape clause added its brace token, one rule and
   four states. Folding the chains of rules that only hand their value up (the shared empty
   rule, the links between a value expression and its primary or column reference, the
   predicate kinds, the literal kinds, the select list and its column with no alias, the
   sort key, the row value, the unqualified column name) left 295 non-terminals, 719
   rules, 1317 states and the accepting state 246, the language and the conflicts as they
   were. A select-list column of a value alone, taken into its list by the rule that makes
   it, added a rule and a state; the query specification's forms written into the simple
   table took a non-terminal, a rule, a state and one from the accepting state's number;
   the three links of the query expression written into the cursor specification three of
   each, and as many the query expression before ORDER BY, the comparison predicate and the
   value escape written into the one rule that used each. A value expression that is a
   name, a literal, a marker or one of the primary's other forms alone takes it itself (the
   qualified and keyword column references apart, so a name alone has one way up), the
   boolean term its factor's forms, the search condition's uses the boolean expression, and
   the statement and the top-level query a SELECT's forms: 287 non-terminals, 741 rules,
   1348 states and the accepting state 245. A table name of a plain word alone and the
   first table reference's forms, taken by the rules that use them, made that 288, 751,
   1364 and 247; a function named by a plain word and a sort key without an ordering, each
   one reduction, 289, 758, 1375 and 245; a SELECT's quantifier and TOP written as the four
   forms of the simple table they make, not two optional clauses reduced empty for every
   SELECT without them, 289, 763, 1394 and 266. A value standing alone as a condition (a
   truth value: WHERE b, NOT b), the parenthesized value taking a condition (b = (1 = 1)),
   and the select list, GROUP BY and CASE result reading only the condition, which holds a
   value, made that 289, 758, 1384 and 265, the conflicts as they were. The remainder
   operator '%' (a token, two rules) made it 760 rules and 1388 states; the integral
   division DIV (a token, two rules) 180 tokens, 762 rules and 1392 states. */
static_assert(YYNTOKENS == 180);
static_assert(YYNNTS == 289);
static_assert(YYNRULES == 762);
static_assert(YYNSTATES == 1392);
static_assert(YYFINAL == 265);
static_assert(T_INVALID_CHAR == 258);
static_assert(T_ADD == 259);
static_assert(T_ALL == 260);
static_assert(T_ALTER == 261);
static_assert(T_AND == 262);
static_assert(T_ANY == 263);
static_assert(T_APPROX_NUM_LIT == 264);
static_assert(T_AS == 265);
static_assert(T_ASC == 266);
static_assert(T_AVG == 267);
static_assert(T_BETWEEN == 268);
static_assert(T_BREADTH == 269);
static_assert(T_BY == 270);
static_assert(T_CALL == 271);
static_assert(T_CASE == 272);
static_assert(T_CASCADE == 273);
static_assert(T_CAST == 274);
static_assert(T_CATALOG == 275);
static_assert(T_CHAR_STR_LIT == 276);
static_assert(T_CHECK == 277);
static_assert(T_COALESCE == 278);
static_assert(T_COLUMN == 279);
static_assert(T_COLUMNS == 280);
static_assert(T_CONCAT == 281);
static_assert(T_CONSTRAINT == 282);
static_assert(T_CONVERT == 283);
static_assert(T_CORRESPONDING == 284);
static_assert(T_COUNT == 285);
static_assert(T_CREATE == 286);
static_assert(T_CROSS == 287);
static_assert(T_CURRENT_DATE == 288);
static_assert(T_CURRENT_TIME == 289);
static_assert(T_CURRENT_TIMESTAMP == 290);
static_assert(T_CYCLE == 291);
static_assert(T_DATATYPE == 292);
static_assert(T_DATE == 293);
static_assert(T_DAY == 294);
static_assert(T_DAYOFWEEK == 295);
static_assert(T_DECNUM_LIT == 296);
static_assert(T_DEFAULT == 297);
static_assert(T_DELETE == 298);
static_assert(T_DEPTH == 299);
static_assert(T_DESC == 300);
static_assert(T_DISTINCT == 301);
static_assert(T_DROP == 302);
static_assert(T_ELSE == 303);
static_assert(T_END == 304);
static_assert(T_EQ == 305);
static_assert(T_ESCAPE == 306);
static_assert(T_EXCEPT == 307);
static_assert(T_EXCLUDE == 308);
static_assert(T_EXISTS == 309);
static_assert(T_EXTRACT == 310);
static_assert(T_FIRST == 311);
static_assert(T_FN == 312);
static_assert(T_FOR == 313);
static_assert(T_FOREIGN == 314);
static_assert(T_FORMAT == 315);
static_assert(T_FROM == 316);
static_assert(T_FULL == 317);
static_assert(T_GE == 318);
static_assert(T_GRANT == 319);
static_assert(T_GROUP == 320);
static_assert(T_GT == 321);
static_assert(T_HAVING == 322);
static_assert(T_HEX_LIT == 323);
static_assert(T_HOUR == 324);
static_assert(T_IDENTIFIER == 325);
static_assert(T_IF == 326);
static_assert(T_IN == 327);
static_assert(T_INCLUDE == 328);
static_assert(T_INDEX == 329);
static_assert(T_INNER == 330);
static_assert(T_INSERT == 331);
static_assert(T_INTERSECT == 332);
static_assert(T_INTERVAL == 333);
static_assert(T_INTO == 334);
static_assert(T_IS == 335);
static_assert(T_JOIN == 336);
static_assert(T_KEY == 337);
static_assert(T_LE == 338);
static_assert(T_LEFT == 339);
static_assert(T_LIKE == 340);
static_assert(T_LIMIT == 341);
static_assert(T_LT == 342);
static_assert(T_MATCHED == 343);
static_assert(T_MAX == 344);
static_assert(T_MERGE == 345);
static_assert(T_MIN == 346);
static_assert(T_MINUTE == 347);
static_assert(T_MONTH == 348);
static_assert(T_NATIVE == 349);
static_assert(T_NE == 350);
static_assert(T_NOT == 351);
static_assert(T_NOTLIKE == 352);
static_assert(T_NULL == 353);
static_assert(T_NULLS == 354);
static_assert(T_NULLIF == 355);
static_assert(T_ON == 356);
static_assert(T_OPTION == 357);
static_assert(T_OR == 358);
static_assert(T_ORDER == 359);
static_assert(T_OUTER == 360);
static_assert(T_PASSING == 361);
static_assert(T_PERCENT == 362);
static_assert(T_PIVOT == 363);
static_assert(T_POSITION == 364);
static_assert(T_PRIMARY == 365);
static_assert(T_PRIVILEGES == 366);
static_assert(T_PROCEDURE == 367);
static_assert(T_PUBLIC == 368);
static_assert(T_QIDENTIFIER == 369);
static_assert(T_QUARTER == 370);
static_assert(T_RECURSIVE == 371);
static_assert(T_REFERENCES == 372);
static_assert(T_RESTRICT == 373);
static_assert(T_RETURN == 374);
static_assert(T_RETURNING == 375);
static_assert(T_REVOKE == 376);
static_assert(T_RIGHT == 377);
static_assert(T_SCHEMA == 378);
static_assert(T_SEARCH == 379);
static_assert(T_SECOND == 380);
static_assert(T_SELECT == 381);
static_assert(T_SEMICOLON == 382);
static_assert(T_SET == 383);
static_assert(T_SOME == 384);
static_assert(T_STDDEV == 385);
static_assert(T_STDDEV_POP == 386);
static_assert(T_SUM == 387);
static_assert(T_SVBEGIN == 388);
static_assert(T_SVEND == 389);
static_assert(T_TABLE == 390);
static_assert(T_THEN == 391);
static_assert(T_TIME == 392);
static_assert(T_TIMESTAMP == 393);
static_assert(T_TIMESTAMPADD == 394);
static_assert(T_TIMESTAMPDIFF == 395);
static_assert(T_TO == 396);
static_assert(T_TOP == 397);
static_assert(T_TSIDATATYPE == 398);
static_assert(T_UNION == 399);
static_assert(T_UNIQUE == 400);
static_assert(T_UPDATE == 401);
static_assert(T_UNPIVOT == 402);
static_assert(T_UPSERT == 403);
static_assert(T_USAGE == 404);
static_assert(T_USER == 405);
static_assert(T_USING == 406);
static_assert(T_USINT_LIT == 407);
static_assert(T_VALUES == 408);
static_assert(T_VAR == 409);
static_assert(T_VAR_POP == 410);
static_assert(T_VIEW == 411);
static_assert(T_WEEK == 412);
static_assert(T_WHEN == 413);
static_assert(T_WHERE == 414);
static_assert(T_WITH == 415);
static_assert(T_YEAR == 416);
static_assert(LOW == 417);
static_assert(HIGH == 418);
static_assert(VERY_HIGH == 419);
static_assert(T_LIKE_ESCAPE_BRACE == 420);
