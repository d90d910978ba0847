#include "DataEngine/SQLizer/TolvaSQLizer.h"

#include <charconv>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <utility>

#include <sqlext.h>
#include <unicode/unistr.h>

#include "DriverCommon/TolvaSettings.h"
#include "DSI/IColumn.h"
#include "DSI/IParameterSet.h"
#include "DSI/IParameterSetIter.h"
#include "DSI/IParameterSource.h"
#include "DataEngine/SQLizer/TolvaAETreeAnalyzer.h"
#include "DataEngine/SQLizer/TolvaDialectForms.h"
#include "DataEngine/SQLizer/TolvaInsertValuesWriter.h"
#include "DataEngine/SQLizer/TolvaSQLizerDetail.h"
#include "DataEngine/SQLizer/TolvaPlainName.h"
#include "DataEngine/TolvaMetadataCache.h"
#include "DataEngine/TolvaServerScalarFunction.h"
#include "DataEngine/TolvaTable.h"
#include "DataEngine/TolvaTableColumnsStore.h"
#include "SQLEngine/Executor/ETree/Value/ScalarFn/ETScalarFnFactory.h"
#include "SQLEngine/Parser/PSParseNode.h"
#include "SQLEngine/Parser/PSParseTypes.h"
#include "SQLEngine/Parser/PSNonTerminalType.h"
#include "SQLEngine/Parser/PSRootParseNode.h"
#include "SQLizer/SQLizerAliasManager.h"
#include "SQLizer/SQLizerNodes.h"
#include "SQLizer/SQLizerOptions.h"
#include "SQLizer/SQLizerQueryScopeManager.h"
#include "Support/ErrorException.h"
#include "Support/KelvoLogging.h"
#include "Support/KelvoStringUtils.h"
#include "Support/LocalizableString.h"
#include "Support/TypedDataWrapper/SqlData.h"
#include "Support/TypedDataWrapper/SqlTypeMetadata.h"
#include "Utils/TolvaSQLStatementTexts.h"

// TolvaSQLizer: quoted identifiers and correlation names, qualified column names and the column
// items of a select list (kept item names), base table names.

namespace Kelvo::Tolva
{
    using namespace Kelvo::SQLEngine;
    using SQLizer::AppendText;
    using SQLizer::SQLizerBase;

    using namespace TolvaSQLizerDetail;

    namespace
    {
        /// A column item's alias clause (none without an alias) written after its name, which
        /// ends at io_at (null: the name has no short form, nor then the item), within the
        /// room AppendIfPlainName gives it; the end of the item, or null.
        [[gnu::always_inline]] inline char* WriteItemAlias(const std::string* in_alias, char* io_at)
        {
            if ((nullptr == in_alias) || (nullptr == io_at))
            {
                return io_at;
            }
            const char* const end = io_at + SQLizerBase::COLUMN_ITEM_ROOM / 2;
            char* const at = WriteIfFits(" AS ", io_at, end);
            return (nullptr == at) ? nullptr : WriteIfPlainName(in_alias->data(), in_alias->size(), at, end);
        }

        /// WriteItemAlias as a call of its own, for an alias the common item's road does not write.
        [[gnu::noinline]] char* WriteItemAliasApart(const std::string* in_alias, char* io_at)
        {
            return WriteItemAlias(in_alias, io_at);
        }
    }

    void TolvaSQLizer::QuoteIdentifier(std::string& io_name)
    {
        std::string quoted;
        AppendQuotedIdentifier(io_name, quoted);
        io_name.swap(quoted);
    }

    void TolvaSQLizer::QuoteCorrIdentifier(std::string& io_name)
    {
        // Generated names are plain, but a correlation name may come from the application's
        // text: quoted like any name, it cannot end the statement's syntax early.
        QuoteIdentifier(io_name);
    }

    void TolvaSQLizer::AppendQuotedCorrIdentifier(const std::string& in_name, std::string& io_text)
    {
        AppendQuotedIdentifier(in_name, io_text);
    }

    void TolvaSQLizer::AppendQuotedIdentifier(const std::string& in_name, std::string& io_text)
    {
        // QuoteIdentifier's form, written in place; a plain name (every generated one, most
        // others) without the general quoting's calls.
        if (!AppendIfPlainName(in_name.data(), in_name.size(), io_text))
        {
            AppendQuotedName(in_name, io_text);
        }
    }

    void TolvaSQLizer::AppendAliasClause(const std::string& in_alias, std::string& io_text)
    {
        // A plain alias (every generated one) is written with its AS in one append.
        if (!AppendIfPlainName(in_alias.data(), in_alias.size(), io_text, " AS "))
        {
            SQLizerBase::AppendAliasClause(in_alias, io_text);
        }
    }

    void TolvaSQLizer::AppendQuotedColumnName(const AEValueExpr& in_expression, std::string& io_text)
    {
        AppendQualifiedColumnName({}, in_expression, io_text);
    }

    void TolvaSQLizer::AppendQualifiedColumnName(std::string_view in_qualifier, const AEValueExpr& in_expression, std::string& io_text)
    {
        // Nearly every column's name is plain: copied from its code units once, after its
        // qualifier, in one append, as a select item without an alias is written (the same
        // code, which a select list has run already). Any other name takes the general
        // quoting, which escapes or refuses what it holds.
        char item[COLUMN_ITEM_ROOM];
        const char* const at = TolvaSQLizer::WriteQualifiedColumnItem(in_qualifier, in_expression, nullptr, item);
        if (nullptr == at)
        {
            AppendText(io_text, in_qualifier);
            SQLizerBase::AppendQuotedColumnName(in_expression, io_text);
            return;
        }
        io_text.append(item, static_cast<std::size_t>(at - item));
    }

    char* TolvaSQLizer::WriteReadColumnItem(std::string_view in_qualifier,
                                            const AEValueExpr& in_expression,
                                            const std::string* in_alias,
                                            char* io_at)
    {
        // WriteQualifiedColumnItem's form with the column's name read and checked here.
        constexpr std::size_t PART_ROOM = COLUMN_ITEM_ROOM / 2;
        const char* const end = io_at + PART_ROOM;
        const Support::kelvo_wstring* kept = in_expression.GetKeptName();
        const icu::UnicodeString* units = (nullptr == kept) ? nullptr : kept->GetICUString();
        char* at = (nullptr == units) ? nullptr : WriteIfFits(in_qualifier, io_at, end);
        at = (nullptr == at) ? nullptr : WriteIfPlainName(units->getBuffer(), static_cast<std::size_t>(units->length()), at, end);
        return WriteItemAlias(in_alias, at);
    }

    char* TolvaSQLizer::WriteQualifiedColumnItem(std::string_view in_qualifier,
                                                 const AEValueExpr& in_expression,
                                                 const std::string* in_alias,
                                                 char* io_at)
    {
        // The common item: a column of the kept table the previous item asked about, with a
        // short qualifier, name and alias. Its text is written with no call made and no
        // loop: the qualifier and the ready quoted name copied, the alias checked and copied
        // a few words at a time. Any other item takes the general form, and any other alias
        // its general form: each writes what this one would.
        constexpr std::size_t BLOCK = TolvaKeptColumnItemNames::READABLE_AFTER_START;
        constexpr std::size_t SHORT_QUALIFIER = 2 * BLOCK;
        static_assert(SHORT_QUALIFIER + BLOCK + 4 + SHORT_PLAIN_NAME + 2 <= COLUMN_ITEM_ROOM / 2);
        if ((AE_NT_VX_COLUMN != in_expression.GetNodeType()) || (in_qualifier.size() > SHORT_QUALIFIER))
        {
            return WriteGeneralColumnItem(in_qualifier, in_expression, in_alias, io_at);
        }
        const auto& column = static_cast<const AEColumn&>(in_expression);
        if (!column.HasNamedRelation())
        {
            return WriteGeneralColumnItem(in_qualifier, in_expression, in_alias, io_at);
        }
        if (column.GetNamedRelationalExpr() != m_itemNamesRelation)
        {
            return WriteItemOfNewRelation(in_qualifier, column, in_alias, io_at);
        }
        // No names: no count (and names left from another statement are not read).
        const std::uint16_t number = column.GetColumnInfo().GetColumnNumberInNamedRelationalExpr();
        if (number >= m_itemNamesCount)
        {
            return WriteGeneralColumnItem(in_qualifier, in_expression, in_alias, io_at);
        }
        const std::string_view quoted = m_itemNames->Get(number);
        if (quoted.empty() || (quoted.size() > BLOCK))
        {
            return WriteGeneralColumnItem(in_qualifier, in_expression, in_alias, io_at);
        }
        CopyShort(in_qualifier.data(), in_qualifier.size(), io_at);
        char* const at = io_at + in_qualifier.size();
        std::memcpy(at, quoted.data(), BLOCK);
        if (nullptr == in_alias)
        {
            return at + quoted.size();
        }
        // A short alias (every name the generator counts) is checked and copied in a word
        // or a few bytes; any other is written after the name by the general form's own code.
        char* const name = at + quoted.size();
        const std::size_t length = in_alias->size();
        if ((0 == length) || (length >= sizeof(std::uint64_t)))
        {
            return WriteItemAliasApart(in_alias, name);
        }
        std::memcpy(name, " AS ", 4);
        char* const written = WriteIfShortPlainName(in_alias->data(), length, name + 4);
        return (nullptr != written) ? written : WriteItemAliasApart(in_alias, name);
    }

    void TolvaSQLizer::AskAboutRelation(const AENamedRelationalExpr* in_relation)
    {
        m_itemNamesRelation = in_relation;
        m_itemNames = FindKeptItemNames(in_relation);
        m_itemNamesCount = (nullptr == m_itemNames) ? 0 : m_itemNames->GetCount();
    }

    char* TolvaSQLizer::WriteItemOfNewRelation(std::string_view in_qualifier,
                                               const AEColumn& in_column,
                                               const std::string* in_alias,
                                               char* io_at)
    {
        // The relation's kept names are looked for once, as KeptItemName would; the item is
        // then the relation's like the ones after it.
        const AENamedRelationalExpr* const relation = in_column.GetNamedRelationalExpr();
        AskAboutRelation(relation);
        return TolvaSQLizer::WriteQualifiedColumnItem(in_qualifier, in_column, in_alias, io_at);
    }

    char* TolvaSQLizer::WriteGeneralColumnItem(std::string_view in_qualifier,
                                               const AEValueExpr& in_expression,
                                               const std::string* in_alias,
                                               char* io_at)
    {
        // A plain column with a plain alias (nearly every select item) is written as it is
        // read; any other takes its two parts' own forms. Each part within the room its own
        // form gives it (AppendIfPlainName's), so that the same names take the general forms
        // as before.
        constexpr std::size_t PART_ROOM = COLUMN_ITEM_ROOM / 2;
        const char* const end = io_at + PART_ROOM;
        const std::string_view quoted = KeptItemName(in_expression);
        if (quoted.empty())
        {
            return WriteReadColumnItem(in_qualifier, in_expression, in_alias, io_at);
        }
        // A kept table's name was found plain once: only its room is asked here. A short name
        // is moved whole in one block (the kept names can be read a block past each start,
        // and the item has the room).
        char* at = (in_qualifier.size() + quoted.size() <= PART_ROOM) ? WriteIfFits(in_qualifier, io_at, end) : nullptr;
        if (nullptr != at)
        {
            constexpr std::size_t BLOCK = TolvaKeptColumnItemNames::READABLE_AFTER_START;
            static_assert(PART_ROOM + BLOCK <= COLUMN_ITEM_ROOM);
            if (quoted.size() <= BLOCK)
            {
                std::memcpy(at, quoted.data(), BLOCK);
            }
            else
            {
                std::memcpy(at, quoted.data(), quoted.size());
            }
            at += quoted.size();
        }
        return WriteItemAlias(in_alias, at);
    }

    inline std::string_view TolvaSQLizer::KeptItemName(const AEValueExpr& in_expression)
    {
        // What the reference's kept name (GetKeptName) is: its relation's column's name.
        if (AE_NT_VX_COLUMN != in_expression.GetNodeType())
        {
            return {};
        }
        const auto& column = static_cast<const AEColumn&>(in_expression);
        if (!column.HasNamedRelation())
        {
            return {};
        }
        const AENamedRelationalExpr* const relation = column.GetNamedRelationalExpr();
        if (relation != m_itemNamesRelation)
        {
            AskAboutRelation(relation);
        }
        const std::uint16_t number = column.GetColumnInfo().GetColumnNumberInNamedRelationalExpr();
        if (number >= m_itemNamesCount)
        {
            return {};
        }
        return m_itemNames->Get(number);
    }

    const TolvaKeptColumnItemNames* TolvaSQLizer::FindKeptItemNames(const AENamedRelationalExpr* in_relation)
    {
        // The relation's columns are then the kept ones, in their order (a table's references
        // are holders over its select columns): renamed columns, or a table of another kind,
        // are read as they stand.
        if ((AE_NT_RX_TABLE != in_relation->GetNodeType()) || in_relation->HasOverridingColumnNames())
        {
            return nullptr;
        }
        const DSIExtResultSet* const table = static_cast<const AETable*>(in_relation)->GetTable().Get();
        if ((nullptr == table) || (typeid(*table) != typeid(TolvaTable)))
        {
            return nullptr;
        }
        const TolvaKeptTableColumns* const kept = static_cast<const TolvaTable*>(table)->GetKeptColumnsInUse();
        if (nullptr == kept)
        {
            return nullptr;
        }
        const TolvaKeptColumnItemNames& names = kept->GetItemNames();
        return (names.GetCount() == in_relation->GetColumnCount()) ? &names : nullptr;
    }

    void TolvaSQLizer::AppendQualifiedColumnItem(std::string_view in_qualifier,
                                                 const AEValueExpr& in_expression,
                                                 const std::string* in_alias,
                                                 std::string& io_text)
    {
        // The short form in one append.
        char item[COLUMN_ITEM_ROOM];
        const char* at = WriteQualifiedColumnItem(in_qualifier, in_expression, in_alias, item);
        if (nullptr == at)
        {
            SQLizerBase::AppendQualifiedColumnItem(in_qualifier, in_expression, in_alias, io_text);
            return;
        }
        io_text.append(item, static_cast<std::size_t>(at - item));
    }

    void TolvaSQLizer::RectifyBaseTableName(std::string& io_name)
    {
        if (nullptr != m_metadataCache)
        {
            const std::string given = io_name;
            m_metadataCache->ConverToBackendTableName(m_currentSchema, io_name);
            m_isTableRenamed = m_isTableRenamed || (given != io_name);
        }
    }
}
