/* The SQL grammar. Its token declarations are the codes the scanner (PSParseTreeLex.l)
   returns: error 256, undefined 257, then the named tokens from 258 in the order below,
   and single characters as their own codes. The statement rules come with the grammar of
   statements, queries, expressions and names; until then the grammar accepts only the
   empty statement, which lets the tree builder run the scanner end to end. */

%require "3.8"
%define api.prefix {ps}
%define api.pure full
%locations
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
#include "SQLEngine/Parser/PSLexer.h"

/* The parser's stack grows through the statement's tracked allocator. */
#define YYSTACK_ALLOC(in_size) (in_ptBuilder->GetLexer().GetAllocator().Malloc(in_size))
#define YYSTACK_FREE(in_block) (in_ptBuilder->GetLexer().GetAllocator().Free(in_block))
#define YYMAXDEPTH 10000
#define YYINITDEPTH 200

static int pslex(PSSTYPE* io_value, PSLTYPE* io_location, Kelvo::SQLEngine::PSAbstractParseTreeBuilder* in_ptBuilder)
{
    return pslex(io_value, io_location, in_ptBuilder->GetLexer().GetScanner(), in_ptBuilder);
}
}

%token T_INVALID_CHAR T_ADD T_ALL T_ALTER T_AND T_ANY T_APPROX_NUM_LIT T_AS T_ASC T_AVG
%token T_BETWEEN T_BREADTH T_BY T_CALL T_CASE T_CASCADE T_CAST T_CATALOG T_CHAR_STR_LIT T_CHECK
%token T_COALESCE T_COLUMN T_COLUMNS T_CONCAT T_CONSTRAINT T_CONVERT T_CORRESPONDING T_COUNT T_CREATE T_CROSS
%token T_CURRENT_DATE T_CURRENT_TIME T_CURRENT_TIMESTAMP T_CYCLE T_DATATYPE T_DATE T_DAY T_DAYOFWEEK T_DECNUM_LIT T_DEFAULT
%token T_DELETE T_DEPTH T_DESC T_DISTINCT T_DROP T_ELSE T_END T_EQ T_ESCAPE T_EXCEPT
%token T_EXCLUDE T_EXISTS T_EXTRACT T_FIRST T_FN T_FOR T_FOREIGN T_FORMAT T_FROM T_FULL
%token T_GE T_GRANT T_GROUP T_GT T_HAVING T_HEX_LIT T_HOUR T_IDENTIFIER T_IF T_IN
%token T_INCLUDE T_INDEX T_INNER T_INSERT T_INTERSECT T_INTERVAL T_INTO T_IS T_JOIN T_KEY
%token T_LE T_LEFT T_LIKE T_LIMIT T_LT T_MATCHED T_MAX T_MERGE T_MIN T_MINUTE
%token T_MONTH T_NATIVE T_NE T_NOT T_NOTLIKE T_NULL T_NULLS T_NULLIF T_ON T_OPTION
%token T_OR T_ORDER T_OUTER T_PASSING T_PERCENT T_PIVOT T_POSITION T_PRIMARY T_PRIVILEGES T_PROCEDURE
%token T_PUBLIC T_QIDENTIFIER T_QUARTER T_RECURSIVE T_REFERENCES T_RESTRICT T_RETURN T_RETURNING T_REVOKE T_RIGHT
%token T_SCHEMA T_SEARCH T_SECOND T_SELECT T_SEMICOLON T_SET T_SOME T_STDDEV T_STDDEV_POP T_SUM
%token T_SVBEGIN T_SVEND T_TABLE T_THEN T_TIME T_TIMESTAMP T_TIMESTAMPADD T_TIMESTAMPDIFF T_TO T_TOP
%token T_TSIDATATYPE T_UNION T_UNIQUE T_UPDATE T_UNPIVOT T_UPSERT T_USAGE T_USER T_USING T_USINT_LIT
%token T_VALUES T_VAR T_VAR_POP T_VIEW T_WEEK T_WHEN T_WHERE T_WITH T_YEAR

/* Precedence markers only; the scanner never returns them. */
%token LOW HIGH VERY_HIGH

%%

TopLevel
    : %empty
    ;

%%
