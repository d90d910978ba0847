/*
 * Builds the statement trees for CREATE and DROP of tables and indexes and for CREATE TABLE AS
 * SELECT. The visitor method picks a build method by node type, and that method leaves its
 * statement in m_nodePtr. Each one first asks the connection properties whether the source
 * supports the statement, then whether the connection may write, and only then checks the parse
 * tree and resolves the table. Index statements open the table and pass it on; table statements
 * only ask whether it exists and pass on names or a specification.
 */
#include "SQLEngine/AEProcessor/AEBuilder/Statement/AEDdlStatementBuilder.h"

#include <sql.h>

#include <algorithm>
#include <optional>
#include <string>

#include "DSI/DSIConnProperties.h"
#include "DSI/DSIResultSetColumns.h"
#include "DSI/IColumn.h"
#include "DSI/IColumnFactory.h"
#include "SQLEngine/AEProcessor/AEBuilder/AEBuilderUtilities.h"
#include "SQLEngine/AEProcessor/AEBuilder/AEQueryScope.h"
#include "SQLEngine/AEProcessor/AEBuilder/Relational/AEQuerySpecBuilder.h"
#include "SQLEngine/AEProcessor/AEBuilder/Relational/AERelationalExprBuilder.h"
#include "SQLEngine/AEProcessor/AETree/AEUtils.h"
#include "SQLEngine/AEProcessor/AETree/Statement/AECreateTableAsSelect.h"
#include "SQLEngine/AEProcessor/AETree/Statement/AEDdlStatements.h"
#include "SQLEngine/Common/SESqlErrorException.h"
#include "SQLEngine/DSIExt/DSIExtDataEngineContext.h"
#include "SQLEngine/DSIExt/DSIExtDataEngineFrame.h"
#include "SQLEngine/DSIExt/DSIExtIndexColumn.h"
#include "SQLEngine/DSIExt/DSIExtResultSet.h"
#include "SQLEngine/DSIExt/TableConstraint.h"
#include "SQLEngine/DSIExt/TableSpecification.h"
#include "SQLEngine/Parser/PSNonTerminalParseNode.h"
#include "SQLEngine/Parser/PSNonTerminalType.h"
#include "SQLEngine/Parser/PSParseTypes.h"
#include "Support/AttributeData.h"

namespace Kelvo::SQLEngine
{
    using Support::kelvo_wstring;
    using Support::SharedPtr;

    namespace
    {
        constexpr const char* DDL_BUILDER_UNIT = "AEDdlStatementBuilder.cpp";

        // The support bits of the data source's DDL properties.
        constexpr std::uint32_t DDL_CREATE_INDEX = 0x1;
        // Both index bits are tested against the one property DSI_CONN_DDL_INDEX, so a source may
        // allow one statement and not the other: a value of 0x1 lets CREATE INDEX through and
        // refuses DROP INDEX.
        constexpr std::uint32_t DDL_DROP_INDEX = 0x2;
        constexpr std::uint32_t CREATE_TABLE_SUPPORTED = 0x1;
        // Tested against the same property as CREATE_TABLE_SUPPORTED, but only when a constraint
        // list was written. With 0x1 alone a plain table is accepted and one with table
        // constraints refused; 0x1001 accepts both.
        constexpr std::uint32_t CREATE_TABLE_CONSTRAINTS = 0x1000;
        // Has the same value as CREATE_TABLE_SUPPORTED but belongs to a property of its own,
        // DSI_CONN_DROP_TABLE.
        constexpr std::uint32_t DROP_TABLE_SUPPORTED = 0x1;

        // Puts the name into the error as its one text parameter. Because it never returns,
        // callers can use a looked-up value right after the branch that calls it.
        [[noreturn]] void ThrowNamed(SESqlErrorType in_code, const kelvo_wstring& in_name)
        {
            SETHROW_SQL_ERROR(SESqlError(in_code), AEMakeTextParams({in_name}));
        }

        [[noreturn]] void ThrowUnsupported(SESqlErrorType in_code)
        {
            SETHROW_SQL_ERROR(SESqlError(in_code));
        }

        // The data type is tested before the flag value is read, so a node of another kind gives
        // false.
        bool IsFlag(const PSParseNode& in_node, std::int32_t in_flag)
        {
            return (PS_DT_FLAG == in_node.GetDataType()) && (in_flag == in_node.GetFlagValue());
        }

        /// The position of the first column named so; none past the list.
        std::optional<std::uint16_t> FindColumn(const DSI::IColumns& in_columns, const kelvo_wstring& in_name, bool in_caseSensitive)
        {
            // With columns ID and Name, looking up NAME gives 1 when case is ignored and nothing
            // when it counts.
            for (std::uint16_t i = 0; i < in_columns.GetColumnCount(); ++i)
            {
                if (AEUtils::NamesEqual(in_columns.GetColumn(i)->GetName(), in_name, in_caseSensitive))
                {
                    return i;
                }
            }
            return std::nullopt;
        }
    }

    AEDdlStatementBuilder::AEDdlStatementBuilder(DSIExtDataEngineFrame* in_dataEngine) : AEStatementBuilderBase(in_dataEngine)
    {
    }

    // Each build method either sets m_nodePtr or throws, which the assertion at the end relies on.
    // A new statement type needs a case here and must keep to that rule.
    void AEDdlStatementBuilder::VisitNonTerminalParseNode(PSNonTerminalParseNode* in_node)
    {
        KELVO_ASSERT(in_node);
        switch (in_node->GetNonTerminalType())
        {
            case PS_NT_CREATE_INDEX_STATEMENT:
                BuildCreateIndex(*in_node);
                break;
            case PS_NT_CREATE_TABLE_STATEMENT:
                BuildCreateTable(*in_node);
                break;
            case PS_NT_CREATE_TABLE_AS_SELECT_STATEMENT:
                BuildCreateTableAsSelect(*in_node);
                break;
            case PS_NT_DROP_INDEX_STATEMENT:
                BuildDropIndex(*in_node);
                break;
            case PS_NT_DROP_TABLE_STATEMENT:
                BuildDropTable(*in_node);
                break;
            default:
                PS_THROW_INVALID_PT(DDL_BUILDER_UNIT);
        }
        KELVO_ASSERT(m_nodePtr);
    }

    // Asserts that the context is there, so the callers can use the reference without a test of
    // their own.
    DSIExtDataEngineContext& AEDdlStatementBuilder::Context() const
    {
        DSIExtDataEngineContext* context = m_dataEngine->GetContext().Get();
        KELVO_ASSERT_MSG(nullptr != context, "%s", "context");
        return *context;
    }

    // Reads the property as a 32-bit mask; callers pick out a single bit with & and compare it
    // with 0.
    std::uint32_t AEDdlStatementBuilder::GetMaskProperty(std::int32_t in_property) const
    {
        return Context().GetConnectionProperty(in_property)->GetUInt32Value();
    }

    // Quoted and unquoted identifiers follow separate connection properties, so the answer can
    // differ between two names in one statement. Only DSI_IC_SENSITIVE makes case count; every
    // other setting means that names are compared ignoring case.
    bool AEDdlStatementBuilder::IsCaseSensitive(const PSParseNode& in_identifier) const
    {
        const std::int32_t property = in_identifier.IsQuoted() ? DSI::DSI_CONN_QUOTED_IDENTIFIER_CASE : DSI::DSI_CONN_IDENTIFIER_CASE;
        return DSI_IC_SENSITIVE == Context().GetConnectionProperty(property)->GetUInt16Value();
    }

    // Expects two children: the qualifier, with catalog and schema as its children 0 and 1, and
    // the table name. The qualifier is read only if the reference is qualified.
    AEDdlStatementBuilder::TableName AEDdlStatementBuilder::ResolveTable(const PSParseNode* in_node) const
    {
        KELVO_ASSERT(in_node);
        if (!IsParentOfKind(*in_node, PS_NT_TABLE_NAME) || (2 != in_node->GetChildCount()))
        {
            PS_THROW_INVALID_PT(DDL_BUILDER_UNIT);
        }
        TableName name;
        if (IsQualifiedTableReference(*in_node))
        {
            GetIdentifier(in_node->GetChild(0)->GetChild(0), name.m_catalog);
            GetIdentifier(in_node->GetChild(0)->GetChild(1), name.m_schema);
        }
        // Runs for qualified and unqualified names alike; for the latter both parts are still
        // empty at this point.
        AEUtils::AdjustCatalogAndSchema(&Context(), name.m_catalog, name.m_schema, true);
        // The table name goes to the data source exactly as written.
        GetIdentifier(in_node->GetChild(1), name.m_table);
        return name;
    }

    // Throws if there is no table, so callers get a result set that is not null and hand that same
    // one to their statement.
    SharedPtr<DSIExtResultSet> AEDdlStatementBuilder::OpenTableForChange(const TableName& in_name) const
    {
        // One open answers both whether the table is there and what the statement works on:
        // a table that vanishes between two calls cannot slip through.
        SharedPtr<DSIExtResultSet> table = m_dataEngine->OpenTable(in_name.m_catalog, in_name.m_schema, in_name.m_table, TABLE_OPEN_READ_WRITE);
        if (table.IsNull())
        {
            ThrowNamed(SE_ERR_TABLE_OR_VIEW_NOT_FOUND, in_name.m_table);
        }
        return table;
    }

    // Shared by CREATE TABLE and CREATE TABLE AS SELECT. Support is tested first, so a source that
    // cannot create tables reports that before the read-only check is reached.
    void AEDdlStatementBuilder::VerifyConnectionModeAndCreateTableSupport() const
    {
        if (0 == (GetMaskProperty(DSI::DSI_CONN_CREATE_TABLE) & CREATE_TABLE_SUPPORTED))
        {
            ThrowUnsupported(SE_ERR_CREATE_TABLE_NOT_SUPPORTED);
        }
        AEUtils::CheckReadOnly(&Context(), kelvo_wstring(u"CREATE"));
    }

    // The children are the UNIQUE flag, the index type, the index name, the table and the key
    // columns, in this order. The table is opened before the keys are read, because they are
    // looked up among its columns.
    void AEDdlStatementBuilder::BuildCreateIndex(PSNonTerminalParseNode& in_node)
    {
        KELVO_ASSERT(PS_NT_CREATE_INDEX_STATEMENT == in_node.GetNonTerminalType());
        if (0 == (GetMaskProperty(DSI::DSI_CONN_DDL_INDEX) & DDL_CREATE_INDEX))
        {
            ThrowUnsupported(SE_ERR_CREATE_INDEX_NOT_SUPPORTED);
        }
        AEUtils::CheckReadOnly(&Context(), kelvo_wstring(u"CREATE"));

        // The null test leaves out child 0, the UNIQUE flag, which may be absent, and child 1, the
        // index type.
        if ((5 != in_node.GetChildCount()) || IsNull(in_node.GetChild(2)) || IsNull(in_node.GetChild(3)) || IsNull(in_node.GetChild(4)))
        {
            PS_THROW_INVALID_PT(DDL_BUILDER_UNIT);
        }
        bool isUnique = false;
        const PSParseNode* unique = in_node.GetChild(0);
        if (!IsNull(unique))
        {
            if (!IsFlag(*unique, PS_FLAG_UNIQUE))
            {
                PS_THROW_INVALID_PT(DDL_BUILDER_UNIT);
            }
            isUnique = true;
        }
        kelvo_wstring indexType;
        GetIdentifier(in_node.GetChild(1), indexType);
        kelvo_wstring indexName;
        GetIdentifier(in_node.GetChild(2), indexName);

        const SharedPtr<DSIExtResultSet> table = OpenTableForChange(ResolveTable(in_node.GetChild(3)));

        const PSParseNode* keys = in_node.GetChild(4);
        if (!IsParentOfKind(*keys, PS_NT_ORDER_COLUMN_LIST))
        {
            PS_THROW_INVALID_PT(DDL_BUILDER_UNIT);
        }
        std::vector<DSIExtIndexColumn> keyColumns;
        std::vector<kelvo_wstring> keyNames;
        // This may be null. The lookup below then finds nothing, and the first key ends in the
        // column-not-found error.
        DSI::IColumns* columns = table->GetSelectColumns();
        for (std::uint32_t i = 0; i < keys->GetChildCount(); ++i)
        {
            const PSParseNode* key = keys->GetChild(i);
            if ((nullptr == key) || !IsParentOfKind(*key, PS_NT_ORDER_COLUMN) || (2 != key->GetChildCount()) ||
                (PS_DT_IDENTIFIER != key->GetChild(0)->GetDataType()))
            {
                PS_THROW_INVALID_PT(DDL_BUILDER_UNIT);
            }
            kelvo_wstring written;
            GetIdentifier(key->GetChild(0), written);
            const bool caseSensitive = IsCaseSensitive(*key->GetChild(0));
            const std::optional<std::uint16_t> found =
                (nullptr == columns) ? std::nullopt : FindColumn(*columns, written, caseSensitive);
            if (!found)
            {
                ThrowNamed(SE_ERR_COLUMN_NOT_FOUND, written);
            }
            // Reached only when the lookup succeeded, which also means that columns is not null.
            DSI::IColumn* column = columns->GetColumn(*found);
            for (const DSIExtIndexColumn& listed : keyColumns)
            {
                // Compares the table's own column names, not the written ones. When case is
                // ignored, the keys (id, ID) both resolve to the same column and the second one
                // throws.
                if (AEUtils::NamesEqual(listed.GetName(), column->GetName(), caseSensitive))
                {
                    ThrowNamed(SE_ERR_NON_UNIQUE_COL_REF, column->GetName());
                }
            }
            // A key without ASC or DESC keeps DSIEXT_SORT_NONE and is not turned into ascending,
            // so the statement can tell the two apart.
            std::int32_t sortOrder = DSIEXT_SORT_NONE;
            const PSParseNode* ordering = key->GetChild(1);
            KELVO_ASSERT(ordering);
            if (!IsNull(ordering))
            {
                KELVO_ASSERT(PS_DT_FLAG == ordering->GetDataType());
                if (PS_FLAG_ASC == ordering->GetFlagValue())
                {
                    sortOrder = DSIEXT_SORT_ASCENDING;
                }
                else if (PS_FLAG_DESC == ordering->GetFlagValue())
                {
                    sortOrder = DSIEXT_SORT_DESCENDING;
                }
                else
                {
                    PS_THROW_INVALID_PT(DDL_BUILDER_UNIT);
                }
            }
            keyColumns.emplace_back(column, sortOrder);
        }
        // The statement gets the very table in which the keys were looked up, so it is not opened
        // a second time.
        m_nodePtr = std::make_unique<AECreateIndex>(indexName, keyColumns, indexType, isUnique, table);
    }

    // The children are the table name, the column definitions and the table constraints, the last
    // of which may be a null placeholder. Columns are finished before constraints, because a
    // constraint refers to columns by position.
    void AEDdlStatementBuilder::BuildCreateTable(PSNonTerminalParseNode& in_node)
    {
        KELVO_ASSERT(PS_NT_CREATE_TABLE_STATEMENT == in_node.GetNonTerminalType());
        VerifyConnectionModeAndCreateTableSupport();
        if ((3 != in_node.GetChildCount()) || IsNull(in_node.GetChild(0)) || IsNull(in_node.GetChild(1)))
        {
            PS_THROW_INVALID_PT(DDL_BUILDER_UNIT);
        }
        const TableName name = ResolveTable(in_node.GetChild(0));
        // Creating needs the name to be free, so an existing table is an error here, the reverse
        // of BuildDropTable.
        if (m_dataEngine->DoesTableExist(name.m_catalog, name.m_schema, name.m_table))
        {
            ThrowNamed(SE_ERR_TABLE_OR_VIEW_ALREADY_EXISTS, name.m_table);
        }

        DSIExtDataEngineContext& context = Context();
        DSI::IColumnFactory& factory = GetColumnFactory(context);
        auto columns = std::make_unique<DSI::DSIResultSetColumns>(true);
        const PSParseNode* definitions = in_node.GetChild(1);
        for (std::uint32_t i = 0; i < definitions->GetChildCount(); ++i)
        {
            const PSParseNode* definition = definitions->GetChild(i);
            // The three children are the name, the type and the column constraint.
            // CreateColumnDefinition asserts this same shape, so a malformed node has to be turned
            // into a parse tree error before the call.
            if ((nullptr == definition) || !IsParentOfKind(*definition, PS_NT_COLUMN_DEFINITION) || (3 != definition->GetChildCount()) ||
                (nullptr == definition->GetChild(0)))
            {
                PS_THROW_INVALID_PT(DDL_BUILDER_UNIT);
            }
            std::unique_ptr<DSI::IColumn> column =
                CreateColumnDefinition(name.m_catalog, name.m_schema, name.m_table, *definition, factory, context);
            const bool caseSensitive = IsCaseSensitive(*definition->GetChild(0));
            // The new column is not in the list yet, so it is compared only with those before it,
            // under the case rule of its own identifier. A match at position 0 counts too: the
            // optional tests whether there is a position, not its value.
            if (FindColumn(*columns, column->GetName(), caseSensitive))
            {
                ThrowNamed(SE_ERR_NON_UNIQUE_COL_REF, column->GetName());
            }
            columns->AddColumn(std::move(column));
        }

        std::vector<std::unique_ptr<TableConstraint>> constraints;
        const PSParseNode* constraintList = in_node.GetChild(2);
        KELVO_ASSERT(constraintList);
        if (!IsNull(constraintList))
        {
            if (0 == (GetMaskProperty(DSI::DSI_CONN_CREATE_TABLE) & CREATE_TABLE_CONSTRAINTS))
            {
                ThrowUnsupported(SE_ERR_TABLE_CONSTRAINTS_NOT_SUPPORTED);
            }
            // Read once, as it is the same for every constraint; CreateTableConstraint reads the
            // rule for quoted names itself.
            const bool unquotedSensitive =
                DSI_IC_SENSITIVE == context.GetConnectionProperty(DSI::DSI_CONN_IDENTIFIER_CASE)->GetUInt16Value();
            for (std::uint32_t i = 0; i < constraintList->GetChildCount(); ++i)
            {
                const PSParseNode* constraint = constraintList->GetChild(i);
                if (nullptr == constraint)
                {
                    PS_THROW_INVALID_PT(DDL_BUILDER_UNIT);
                }
                constraints.push_back(CreateTableConstraint(*constraint, *columns, unquotedSensitive));
            }
        }
        // The specification takes over both lists, so it has to be made after the last constraint
        // has looked up its columns.
        const SharedPtr<TableSpecification> specification(
            new TableSpecification(name.m_catalog, name.m_schema, name.m_table, std::move(constraints), std::move(columns)));
        m_nodePtr = std::make_unique<AECreateTable>(specification);
    }

    // Turns one column definition into a column made by the factory. The shape of the node is a
    // precondition that the caller has checked; the type node is the exception and is tested here.
    std::unique_ptr<DSI::IColumn> AEDdlStatementBuilder::CreateColumnDefinition(
        const kelvo_wstring& in_catalogName,
        const kelvo_wstring& in_schemaName,
        const kelvo_wstring& in_tableName,
        const PSParseNode& in_node,
        DSI::IColumnFactory& in_columnFactory,
        DSIExtDataEngineContext& in_context)
    {
        KELVO_ASSERT(IsParentOfKind(in_node, PS_NT_COLUMN_DEFINITION));
        KELVO_ASSERT(3 == in_node.GetChildCount());
        KELVO_ASSERT(in_node.GetChild(0));
        kelvo_wstring columnName;
        GetIdentifier(in_node.GetChild(0), columnName);
        if (nullptr == in_node.GetChild(1))
        {
            PS_THROW_INVALID_PT(DDL_BUILDER_UNIT);
        }
        const AEColumnType type = ReadColumnType(*in_node.GetChild(1), in_context);

        // NOT NULL holds for every type, an interval's included.
        std::int32_t nullable = SQL_NULLABLE_UNKNOWN;
        // Without a column constraint the value stays SQL_NULLABLE_UNKNOWN, which keeps a column
        // where nothing was said apart from one declared NULL (SQL_NULLABLE) or NOT NULL
        // (SQL_NO_NULLS).
        const PSParseNode* constraint = in_node.GetChild(2);
        KELVO_ASSERT(constraint);
        if (!IsNull(constraint))
        {
            KELVO_ASSERT(IsParentOfKind(*constraint, PS_NT_COLUMN_CONSTRAINT_DEFINITION));
            KELVO_ASSERT((0 < constraint->GetChildCount()) && (nullptr != constraint->GetChild(0)) &&
                         (PS_DT_FLAG == constraint->GetChild(0)->GetDataType()));
            const std::int32_t flag = constraint->GetChild(0)->GetFlagValue();
            if (PS_FLAG_NULL == flag)
            {
                nullable = SQL_NULLABLE;
            }
            else if (PS_FLAG_NOT_NULL == flag)
            {
                nullable = SQL_NO_NULLS;
            }
            else
            {
                PS_THROW_INVALID_PT(DDL_BUILDER_UNIT);
            }
        }
        return in_columnFactory.CreateColumn(
            in_catalogName, in_schemaName, in_tableName, columnName, type.m_name, type.m_parameters, nullable);
    }

    // Turns the column names of a constraint into positions in in_columns, in written order. For a
    // table with columns a, b, c, PRIMARY KEY (c, a) gives the positions 2 and 0.
    std::unique_ptr<TableConstraint> AEDdlStatementBuilder::CreateTableConstraint(
        const PSParseNode& in_node,
        const DSI::DSIResultSetColumns& in_columns,
        bool in_isUnquotedCaseSensitive) const
    {
        KELVO_ASSERT(IsParentOfKind(in_node, PS_NT_TABLE_CONSTRAINT_DEFINITION));
        KELVO_ASSERT(2 == in_node.GetChildCount());
        const PSParseNode* kind = in_node.GetChild(0);
        const PSParseNode* names = in_node.GetChild(1);
        if ((nullptr == kind) || (nullptr == names) || IsNull(names))
        {
            PS_THROW_INVALID_PT(DDL_BUILDER_UNIT);
        }
        const bool quotedSensitive =
            DSI_IC_SENSITIVE == Context().GetConnectionProperty(DSI::DSI_CONN_QUOTED_IDENTIFIER_CASE)->GetUInt16Value();
        std::vector<std::uint16_t> positions;
        for (std::uint32_t i = 0; i < names->GetChildCount(); ++i)
        {
            const PSParseNode* identifier = names->GetChild(i);
            if ((nullptr == identifier) || (PS_DT_IDENTIFIER != identifier->GetDataType()))
            {
                PS_THROW_INVALID_PT(DDL_BUILDER_UNIT);
            }
            kelvo_wstring written;
            GetIdentifier(identifier, written);
            // The rule is chosen for each name, since quoted and unquoted names may stand side by
            // side in one constraint.
            const bool caseSensitive = identifier->IsQuoted() ? quotedSensitive : in_isUnquotedCaseSensitive;
            const std::optional<std::uint16_t> found = FindColumn(in_columns, written, caseSensitive);
            if (!found)
            {
                ThrowNamed(SE_ERR_COLUMN_NOT_FOUND, written);
            }
            // Positions are compared, not spellings, so a column named twice in different case is
            // caught whenever both names resolve to it.
            if (positions.end() != std::find(positions.begin(), positions.end(), *found))
            {
                ThrowNamed(SE_ERR_DUPLICATED_COL_NAME, in_columns.GetColumn(*found)->GetName());
            }
            positions.push_back(*found);
        }
        if (positions.empty())
        {
            PS_THROW_INVALID_PT(DDL_BUILDER_UNIT);
        }
        // The kind is looked at only after the names, so an unknown column is reported before an
        // unknown kind of constraint. A kind that is neither UNIQUE nor PRIMARY KEY is an invalid
        // parse tree.
        if (IsFlag(*kind, PS_FLAG_UNIQUE))
        {
            return std::make_unique<UniqueConstraint>(std::move(positions));
        }
        if (IsFlag(*kind, PS_FLAG_PRIMARY_KEY))
        {
            return std::make_unique<PrimaryKeyConstraint>(std::move(positions));
        }
        PS_THROW_INVALID_PT(DDL_BUILDER_UNIT);
    }

    // The children are the table name, an optional column list and the query. The query is built
    // in a root scope of its own; then either the listed names or, without a list, the query's own
    // names must be unique.
    void AEDdlStatementBuilder::BuildCreateTableAsSelect(PSNonTerminalParseNode& in_node)
    {
        KELVO_ASSERT(PS_NT_CREATE_TABLE_AS_SELECT_STATEMENT == in_node.GetNonTerminalType());
        // A table made from a query is a new table all the same: the source must create tables.
        VerifyConnectionModeAndCreateTableSupport();
        // Child 1 is left out of the null test, because a statement without a column list has a
        // null placeholder there.
        if ((3 != in_node.GetChildCount()) || IsNull(in_node.GetChild(0)) || IsNull(in_node.GetChild(2)))
        {
            PS_THROW_INVALID_PT(DDL_BUILDER_UNIT);
        }
        const TableName name = ResolveTable(in_node.GetChild(0));
        if (m_dataEngine->DoesTableExist(name.m_catalog, name.m_schema, name.m_table))
        {
            ThrowNamed(SE_ERR_TABLE_OR_VIEW_ALREADY_EXISTS, name.m_table);
        }
        KELVO_ASSERT(in_node.GetChild(1));
        const std::vector<kelvo_wstring> columnNames =
            IsNull(in_node.GetChild(1)) ? std::vector<kelvo_wstring>() : GetRenamedColumnNames(in_node.GetChild(1));

        // The query reads its tables; its unnamed columns get generated names only when the
        // column list names them anyway.
        const auto registry = std::make_shared<AEQueryScopeRegistry>();
        const SharedPtr<AEQueryScope> scope(new AEQueryScope(*m_dataEngine));
        AEQueryScopeRegistry::Register(registry, scope);
        // Declared after the scope and therefore destroyed before it, also when a later step
        // throws.
        AEScopeLinksGuard clearRoot(*scope);
        scope->SetTableOpenType(TABLE_OPEN_READ_ONLY);
        scope->SetCurrentClause(AE_QS_NONE);
        scope->SetGenerateNames(!columnNames.empty());
        const PSParseNode* queryNode = in_node.GetChild(2);
        // A top-level SELECT goes to the query builder; a query of another kind goes to the
        // general relational builder with the same scope.
        AERelationalExprPtr query = IsParentOfKind(*queryNode, PS_NT_TOP_LEVEL_SELECT_STATEMENT)
            ? AEQueryBuilder::BuildTopLevelSelectStatement(*queryNode, scope)
            : AERelationalExprBuilder(scope, true).Build(queryNode);

        // Names differing in case are the same name unless the source tells case apart:
        // mixed case (4) stores names as written but compares them ignoring case.
        const bool caseSensitive =
            DSI_IC_SENSITIVE == Context().GetConnectionProperty(DSI::DSI_CONN_IDENTIFIER_CASE)->GetUInt16Value();
        const kelvo_wstring noCorrelation;
        if (!columnNames.empty())
        {
            // The width of the query is known only once it is built, so this check cannot come
            // earlier. Two listed names for a query of three columns throw, with 3 and then 2 as
            // the text parameters.
            if (columnNames.size() != query->GetColumnCount())
            {
                SETHROW_SQL_ERROR(
                    SESqlError(SE_ERR_AS_CLAUSE_INVALID_NUM_COLUMNS),
                    AEMakeTextParams(
                        {kelvo_wstring(std::to_string(query->GetColumnCount())), kelvo_wstring(std::to_string(columnNames.size()))}));
            }
            // Only the listed names are checked here. A query that selects x twice is accepted
            // with the column list (a, b).
            AEUtils::CheckNameUniqueness(caseSensitive, columnNames, noCorrelation);
        }
        else
        {
            std::vector<kelvo_wstring> queryNames;
            // Without a column list the query's own names have to differ, so selecting x twice is
            // refused.
            for (std::uint16_t i = 0; i < query->GetColumnCount(); ++i)
            {
                queryNames.push_back(query->GetColumn(i)->GetName());
            }
            AEUtils::CheckNameUniqueness(caseSensitive, queryNames, noCorrelation);
        }
        m_nodePtr = std::make_unique<AECreateTableAsSelect>(name.m_catalog, name.m_schema, name.m_table, columnNames, std::move(query));
        // The registry is a local shared pointer, while the query tree lives on in the statement.
        // Handing the statement a share keeps the registry alive after this method returns.
        m_nodePtr->RetainScopeRegistry(registry);
    }

    // The children are the index name and the table. Whether the table has an index of that name
    // is not looked up here; the name goes into the statement as it was read.
    void AEDdlStatementBuilder::BuildDropIndex(PSNonTerminalParseNode& in_node)
    {
        KELVO_ASSERT(PS_NT_DROP_INDEX_STATEMENT == in_node.GetNonTerminalType());
        if (0 == (GetMaskProperty(DSI::DSI_CONN_DDL_INDEX) & DDL_DROP_INDEX))
        {
            ThrowUnsupported(SE_ERR_DROP_INDEX_NOT_SUPPORTED);
        }
        AEUtils::CheckReadOnly(&Context(), kelvo_wstring(u"DROP"));
        if ((2 != in_node.GetChildCount()) || IsNull(in_node.GetChild(0)) || IsNull(in_node.GetChild(1)))
        {
            PS_THROW_INVALID_PT(DDL_BUILDER_UNIT);
        }
        KELVO_ASSERT(PS_DT_IDENTIFIER == in_node.GetChild(0)->GetDataType());
        kelvo_wstring indexName;
        GetIdentifier(in_node.GetChild(0), indexName);
        // A missing table throws inside this call, so the statement below is made only with an
        // open table.
        const SharedPtr<DSIExtResultSet> table = OpenTableForChange(ResolveTable(in_node.GetChild(1)));
        m_nodePtr = std::make_unique<AEDropIndex>(indexName, table);
    }

    // Takes the table name as its only child. Unlike DROP INDEX it does not open the table: it
    // asks whether the table exists and passes on the three parts of its name.
    void AEDdlStatementBuilder::BuildDropTable(PSNonTerminalParseNode& in_node)
    {
        KELVO_ASSERT(PS_NT_DROP_TABLE_STATEMENT == in_node.GetNonTerminalType());
        if (0 == (GetMaskProperty(DSI::DSI_CONN_DROP_TABLE) & DROP_TABLE_SUPPORTED))
        {
            ThrowUnsupported(SE_ERR_DROP_TABLE_NOT_SUPPORTED);
        }
        AEUtils::CheckReadOnly(&Context(), kelvo_wstring(u"DROP"));
        if ((1 != in_node.GetChildCount()) || IsNull(in_node.GetChild(0)))
        {
            PS_THROW_INVALID_PT(DDL_BUILDER_UNIT);
        }
        const TableName name = ResolveTable(in_node.GetChild(0));
        // The error carries the table name alone, without catalog and schema, as the other table
        // errors here do.
        if (!m_dataEngine->DoesTableExist(name.m_catalog, name.m_schema, name.m_table))
        {
            ThrowNamed(SE_ERR_TABLE_OR_VIEW_NOT_FOUND, name.m_table);
        }
        m_nodePtr = std::make_unique<AEDropTable>(name.m_catalog, name.m_schema, name.m_table);
    }
}
