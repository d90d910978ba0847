// The catalog, table and procedure services of the data engine.
#include "DataEngine/TolvaDataEngine.h"

#include <sqlext.h>

#include <typeinfo>

#include "DataEngine/ITolvaDataEngineConnection.h"
#include "DriverCommon/TolvaSettings.h"
#include "DataEngine/ITolvaDataEngineStatement.h"
#include "DSI/Client/DSIMetadataSource.h"
#include "DSI/DSIResultSetColumns.h"
#include "DSI/IConnection.h"
#include "DSI/IStatement.h"
#include "DSI/Client/DSIMetadataFilter.h"
#include "DSI/Client/DSIMetadataFilterFactory.h"
#include "DSI/Client/MatchLikePattern.h"
#include "DSI/Client/PVMetadataFilter.h"
#include "DataEngine/TolvaCaseInsensitiveLikeFilter.h"
#include "DataEngine/TolvaCaseInsensitiveMetadataResult.h"
#include "DataEngine/TolvaCatalogFunctionHelper.h"
#include "DataEngine/TolvaCustomBehaviorProvider.h"
#include "DataEngine/TolvaEmptyProcedure.h"
#include "DataEngine/TolvaHiveTemporaryTable.h"
#include "DataEngine/TolvaMetadataHelper.h"
#include "DataEngine/TolvaPrimaryKeysForeignKeysResult.h"
#include "DataEngine/TolvaProcedure.h"
#include "DataEngine/TolvaProcedureColumnsMetadataSource.h"
#include "DataEngine/TolvaProceduresMetadataSource.h"
#include "DataEngine/TolvaTypeInfoMetadataSource.h"
#include "HiveClient/TolvaHiveClientUtils.h"
#include "HiveClient/TolvaHiveResultSetUtilities.h"
#include "Support/TypedDataWrapper/SqlTypeMetadata.h"
#include "Utils/TolvaUtils.h"
#include "shared-driversupport/Source/DSIExt/DSCatalogListMetadataSource.h"
#include "shared-driversupport/Source/DSIExt/DSDSIExtColumnMetadataSource.h"
#include "shared-driversupport/Source/DSIExt/DSDSIExtTablesMetadataSource.h"
#include "shared-driversupport/Source/DSIExt/DSSchemaListMetadataSource.h"
#include "SQLEngine/DSIExt/DSIExtCustomBehaviorProvider.h"
#include "DataEngine/TolvaSysEnvTable.h"
#include "DataEngine/TolvaTable.h"
#include "DataEngine/TolvaTemporaryTable.h"
#include "DataEngine/TolvaTemporaryTableManager.h"
#include "SQLEngine/DSIExt/DSIExtResultSet.h"
#include "SQLEngine/DSIExt/TableSpecification.h"
#include "DSI/DSIConnProperties.h"
#include "Support/AttributeData.h"
#include "Support/ErrorException.h"
#include "Support/KelvoLogging.h"

namespace Kelvo::Tolva
{
    using Support::kelvo_wstring;

    namespace
    {
        // These two strings label the log calls below. They differ from the C++ namespace and
        // class names, so a search through a log has to use these strings.
        constexpr const char* DATA_ENGINE_CATALOG_NAMESPACE = "Kelvo::QuarventisODBC";
        constexpr const char* DATA_ENGINE_CATALOG_CLASS = "QODataEngine";

        // Catalog function ids (metadata table ids).
        constexpr std::int32_t DATA_ENGINE_TABLES = 0;
        // The ids from here to 17 have gaps: 4, 6, 9, 10 and 14 to 16 have no constant, yet calls
        // with those ids still pass through the code below and take its default roads.
        constexpr std::int32_t DATA_ENGINE_CATALOGS_ONLY = 1;
        constexpr std::int32_t DATA_ENGINE_SCHEMAS_ONLY = 2;
        constexpr std::int32_t DATA_ENGINE_TABLE_TYPES_ONLY = 3;
        constexpr std::int32_t DATA_ENGINE_COLUMNS = 5;
        constexpr std::int32_t DATA_ENGINE_FOREIGN_KEYS = 7;
        constexpr std::int32_t DATA_ENGINE_PRIMARY_KEYS = 8;
        constexpr std::int32_t DATA_ENGINE_PROCEDURES = 11;
        constexpr std::int32_t DATA_ENGINE_PROCEDURE_COLUMNS = 12;
        constexpr std::int32_t DATA_ENGINE_TYPE_INFO = 13;
        constexpr std::int32_t DATA_ENGINE_LAST_CATALOG_ID = 17;

        /// The functions whose first argument is a catalog the server's rules apply to.
        bool DataEngineIsCatalogId(std::int32_t in_tableId)
        {
            // Written as a range with exceptions, so an id without a constant counts as a catalog
            // id: 4 and 9 give true, while 2, 3, 7, 8, 13, -1 and 18 give false.
            // RecordCatalogFilters, which asks this, does not see 7 or 8, because
            // MakeNewMetadataResult sends the key calls elsewhere first.
            return (in_tableId >= 0) && (in_tableId <= DATA_ENGINE_LAST_CATALOG_ID) &&
                   (DATA_ENGINE_SCHEMAS_ONLY != in_tableId) && (DATA_ENGINE_TABLE_TYPES_ONLY != in_tableId) &&
                   (DATA_ENGINE_FOREIGN_KEYS != in_tableId) && (DATA_ENGINE_PRIMARY_KEYS != in_tableId) &&
                   (DATA_ENGINE_TYPE_INFO != in_tableId);
        }

        /// The text of a restriction; NULL when not given (or not text).
        kelvo_wstring DataEngineRestriction(const std::vector<Support::Variant>& in_restrictions, std::size_t in_position)
        {
            // The position is tested before the element is read, so a list shorter than the
            // function's usual arguments reads as "not given" instead of running past its end. An
            // empty string is not NULL and comes back as an empty text; callers rely on that
            // difference.
            if ((in_position >= in_restrictions.size()) || in_restrictions[in_position].IsNull() ||
                (Support::VARIANT_WSTRING != in_restrictions[in_position].GetType()))
            {
                return kelvo_wstring();
            }
            return in_restrictions[in_position].GetWString();
        }

        // Works in place and keeps the number and order of the entries, because the rest of the
        // code addresses restrictions by position.
        void DataEngineLowerRestrictions(std::vector<Support::Variant>& io_restrictions)
        {
            for (Support::Variant& restriction : io_restrictions)
            {
                // An entry can lack text in three ways: a null variant, a variant of another type,
                // or a text variant that holds a NULL string. All three stay as they are, so "not
                // given" does not turn into an empty text.
                if (restriction.IsNull() || (Support::VARIANT_WSTRING != restriction.GetType()) ||
                    restriction.GetWString().IsNull())
                {
                    continue;
                }
                kelvo_wstring text = restriction.GetWString();
                text.ToLower(Support::CASE_LOCALE_US);
                restriction = Support::Variant(text);
            }
        }

        /// What OpenTable's decision reads besides the names: whether the statement is
        /// prepared, the current catalog and schema, and the settings it asks.
        TolvaTableColumnsStore::OpenedState DataEngineOpenedState(const TolvaSettings& in_settings,
                                                                  bool in_isPrepared,
                                                                  const std::string& in_currentCatalog,
                                                                  const std::string& in_currentDatabase)
        {
            // Packs the switches into one number so that two states compare cheaply: a prepared
            // statement with temporary tables on and the other two off gives 1 + 8 = 9. A further
            // setting that changes how OpenNamedTable resolves a name needs a bit of its own here,
            // or a reference remembered under one value of it would be reused under the other.
            const std::uint32_t flags = (in_isPrepared ? 1U : 0U) | (in_settings.m_isServerSupportsCatalogs ? 2U : 0U) |
                                        (in_settings.m_isConvertSyntheticCatalogToCurrentCatalogForQuery ? 4U : 0U) |
                                        (in_settings.m_isEnableTempTable ? 8U : 0U);
            return TolvaTableColumnsStore::OpenedState{in_currentCatalog, in_currentDatabase,
                                                       in_settings.m_globalTempViewSchemaName, flags};
        }

        // Compares schema and table with the same name, in any letter case. The catalog is not
        // looked at, so both callers test for the synthetic catalog themselves.
        bool DataEngineIsSysEnvTable(const std::string& in_schema, const std::string& in_table)
        {
            return Support::EqualsNoCase(in_schema, TolvaMetadataCache::SYSTEM_ENV_NAME) &&
                   Support::EqualsNoCase(in_table, TolvaMetadataCache::SYSTEM_ENV_NAME);
        }
    }

    // RecordCatalogFilters, MakeNewMetadataTable and OpenProcedure all ask this one rule and have
    // to agree: the schema and name filters of a procedure call are recorded only when it holds,
    // and the sources that read them are made only then.
    bool TolvaDataEngine::IsProceduresRule() const
    {
        return m_settings->m_isServerProtocolV1OrLaterForProcedures && !m_settings->m_isGetProceduresWithShowFunctionsQuery;
    }

    // Records the call in members before any result is built, because MakeNewMetadataTable ignores
    // its own escape, quote and filter parameters and works from these members instead. The order
    // of the steps below therefore matters.
    std::unique_ptr<DSI::IResult> TolvaDataEngine::MakeNewMetadataResult(std::int32_t in_tableId,
                                                                         const std::vector<Support::Variant>& in_restrictions,
                                                                         const kelvo_wstring& in_escapeChar,
                                                                         const kelvo_wstring& in_identifierQuoteChar,
                                                                         bool in_filterAsIdentifier)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_logger, DATA_ENGINE_CATALOG_NAMESPACE, DATA_ENGINE_CATALOG_CLASS);
        const TolvaSettings& s = *m_settings;
        m_lastMetadataTableId = in_tableId;
        // Tables opened from now on serve this catalog call, not a prepared statement.
        m_isPrepared = false;
        // Key calls leave here, before m_restrictions and the filter members are overwritten;
        // MakeKeysResult works on its own copy of the restrictions.
        if ((DATA_ENGINE_FOREIGN_KEYS == in_tableId) || (DATA_ENGINE_PRIMARY_KEYS == in_tableId))
        {
            return MakeKeysResult(in_tableId, in_restrictions, in_escapeChar, in_identifierQuoteChar, in_filterAsIdentifier);
        }

        // A copy, since both the lower-casing below and RecordCatalogFilters change entries, and
        // the caller's list is const.
        m_restrictions = in_restrictions;
        if (s.m_isCaseInsensitiveMetadataFilter)
        {
            DataEngineLowerRestrictions(m_restrictions);
        }
        // An empty escape text is stored as NULL, so later code needs a single IsNull test to know
        // that there is no escape character. The engine still receives the argument as the caller
        // gave it.
        m_escapeChar = (in_escapeChar.IsNull() || (0 == in_escapeChar.GetLength())) ? kelvo_wstring() : in_escapeChar;
        m_isMetadataId = in_filterAsIdentifier;
        // Two flags are needed because SQLColumns takes a plain name for the catalog but patterns
        // for schema and table. For an ODBC 3 application with the metadata id attribute off,
        // SQLColumns gives m_isIdentifierFilter true and m_isMetadataId false, while SQLTables
        // gives false for both.
        m_isIdentifierFilter = (DATA_ENGINE_COLUMNS == in_tableId) || in_filterAsIdentifier || !IsODBC3Behavior();
        // Has to come after the three assignments above, which it reads, and before the
        // restrictions are handed on below, because it may replace the catalog entry
        // m_restrictions[0].
        RecordCatalogFilters(in_tableId);

        if (s.m_isMixedCaseIdentifier)
        {
            return MakeNewCaseInsensitiveMetadataResult(in_tableId, m_restrictions, in_escapeChar, in_identifierQuoteChar,
                                                        in_filterAsIdentifier);
        }
        // The result receives the recorded restrictions and a callback that builds the engine's
        // result from the folded ones. The callback holds a bare pointer to this engine, so it may
        // run only while the engine is alive.
        return std::make_unique<TolvaCaseInsensitiveMetadataResult>(
            in_tableId, m_restrictions, in_escapeChar, in_identifierQuoteChar, in_filterAsIdentifier,
            [this](std::int32_t in_id, const std::vector<Support::Variant>& in_folded, const kelvo_wstring& in_escape,
                   const kelvo_wstring& in_quote, bool in_isMetadataId) {
                return MakeNewCaseInsensitiveMetadataResult(in_id, in_folded, in_escape, in_quote, in_isMetadataId);
            },
            m_logger);
    }

    // Leaves two outputs that can differ: the filter members, which the driver's own sources and
    // the metadata helper read, and m_restrictions[0], which the engine filters with. The catalog
    // filter is taken first and keeps what the application asked for, even where the restriction
    // is replaced afterwards.
    void TolvaDataEngine::RecordCatalogFilters(std::int32_t in_tableId)
    {
        const TolvaSettings& s = *m_settings;
        // Each call starts from no filter: an engine serves every catalog call of its statement.
        m_catalogFilter = kelvo_wstring();
        m_schemaFilter = kelvo_wstring();
        m_tableFilter = kelvo_wstring();
        m_columnFilter = kelvo_wstring();
        const bool isProcedures = (DATA_ENGINE_PROCEDURES == in_tableId) || (DATA_ENGINE_PROCEDURE_COLUMNS == in_tableId);
        const bool isProceduresRule = isProcedures && IsProceduresRule();
        if (DataEngineIsCatalogId(in_tableId))
        {
            // A given catalog wins, even an empty one; only NULL gets the default of the procedure
            // rule. That default goes into the filter member alone and leaves m_restrictions[0] as
            // NULL, so the engine does not discard rows for it.
            if (!DataEngineRestriction(m_restrictions, 0).IsNull())
            {
                m_catalogFilter = DataEngineRestriction(m_restrictions, 0);
            }
            else if (isProceduresRule)
            {
                // The system catalog's information_schema lists the procedures of every catalog.
                m_catalogFilter = kelvo_wstring(u"system");
            }
            // The test for an empty list protects the writes to m_restrictions[0] below. For a
            // server without catalogs the restriction stays as given, and WorkOutCatalogPattern
            // does the matching against the synthetic name.
            if (s.m_isServerSupportsCatalogs && !m_restrictions.empty())
            {
                if (s.m_isConvertSyntheticCatalogFilterToNullFilter && !m_catalogFilter.IsNull() &&
                    Support::EqualsNoCase(m_catalogFilter.GetAsUTF8(), TolvaMetadataCache::SYNTHETIC_CATALOG))
                {
                    // The synthetic name is no catalog the server knows, so filtering with it
                    // would match no row. It becomes the current catalog where the arguments are
                    // identifiers and the setting asks for it, otherwise a null variant, meaning
                    // no catalog restriction. WorkOutCatalogPattern makes the same choice for
                    // m_catalogFilter, so the two have to change together.
                    m_restrictions[0] = (m_isMetadataId && s.m_isResolveSyntheticCatalogToCurrentCatalogWhenMetadataIdTrue)
                                            ? Support::Variant(kelvo_wstring::CreateFromUTF8(m_currentCatalog))
                                            : Support::Variant();
                }
                // Runs after the synthetic-name step and overrides it: with these settings the
                // restriction becomes the current catalog even if the application named another
                // one or none. One of the three query switches is enough, whichever function was
                // called.
                if ((s.m_getSchemasWithQuery || s.m_isGetTablesWithQuery || s.m_isGetColumnsWithQuery) &&
                    s.m_isGetMetadataWithQueryFromCurrentCatalogOnly)
                {
                    const kelvo_wstring current = kelvo_wstring::CreateFromUTF8(m_currentCatalog);
                    if (m_isIdentifierFilter)
                    {
                        // An identifier is compared as a plain name, so it needs no escaping;
                        // escape characters would become part of the name.
                        m_restrictions[0] = Support::Variant(current);
                    }
                    else
                    {
                        kelvo_wstring escaped;
                        // Here the argument is read as a pattern although the current catalog is a
                        // plain name. Unescaped, a catalog called my_cat would also match myxcat,
                        // since "_" stands for any one character.
                        TolvaUtils::EscapeLikePatternValue(escaped, current, m_escapeChar);
                        m_restrictions[0] = Support::Variant(escaped);
                    }
                }
            }
        }
        // Names are folded unless identifiers are mixed case and the case-insensitive filter is
        // off. With that filter on the restrictions were already lower-cased, so folding them
        // again changes nothing. The catalog filter does not go through this step.
        const bool isNamesFolded = !s.m_isMixedCaseIdentifier || s.m_isCaseInsensitiveMetadataFilter;
        // Copies one restriction into a filter member. A restriction that was not given leaves the
        // member NULL as reset above, which later reads as "no filter" rather than as an empty
        // name.
        const auto take = [&](std::size_t in_position, kelvo_wstring& out_filter) {
            kelvo_wstring value = DataEngineRestriction(m_restrictions, in_position);
            if (value.IsNull())
            {
                return;
            }
            if (isNamesFolded)
            {
                value.ToLower(Support::CASE_LOCALE_US);
            }
            out_filter = value;
        };
        // Positions 1 and 2 are schema and object name in all of these functions, so for the
        // procedure calls m_tableFilter holds the procedure name. With the procedure rule off,
        // procedure calls leave these filters NULL.
        if ((DATA_ENGINE_TABLES == in_tableId) || (DATA_ENGINE_COLUMNS == in_tableId) || isProceduresRule)
        {
            take(1, m_schemaFilter);
            take(2, m_tableFilter);
        }
        // Position 3 is the column name, or for the procedure columns call the parameter name.
        // SQLProcedures has no such argument and so leaves the column filter NULL.
        if ((DATA_ENGINE_COLUMNS == in_tableId) || ((DATA_ENGINE_PROCEDURE_COLUMNS == in_tableId) && isProceduresRule))
        {
            take(3, m_columnFilter);
        }
    }

    std::unique_ptr<DSI::IResult> TolvaDataEngine::MakeNewCaseInsensitiveMetadataResult(
        std::int32_t in_tableId,
        const std::vector<Support::Variant>& in_restrictions,
        const kelvo_wstring& in_escapeChar,
        const kelvo_wstring& in_identifierQuoteChar,
        bool in_filterAsIdentifier)
    {
        m_lastMetadataTableId = in_tableId;
        // The base class is named on purpose: an unqualified call would reach this class's own
        // MakeNewMetadataResult, which leads back here and would recurse without end.
        return DSIExtSqlDataEngine::MakeNewMetadataResult(in_tableId, in_restrictions, in_escapeChar, in_identifierQuoteChar,
                                                          in_filterAsIdentifier);
    }

    // Decides from the catalog names alone, before the server is asked. A primary key call without
    // a catalog counts as empty. A foreign key call is empty when neither side names a catalog or
    // when either side names one without keys: NULL and "main" go on, "hive_metastore" and "main"
    // do not.
    bool TolvaDataEngine::IsKeysResultEmpty(std::int32_t in_tableId, const std::vector<Support::Variant>& in_restrictions) const
    {
        // The server's keys live in real catalogs: none in the synthetic or the metastore one.
        const auto isKeyless = [](const kelvo_wstring& in_catalog) {
            // NULL is not judged here, because its meaning depends on the call: each caller has
            // its own rule for a catalog that was not given. An empty name, by contrast, counts as
            // keyless below.
            if (in_catalog.IsNull())
            {
                return false;
            }
            const std::string catalog = in_catalog.GetAsUTF8();
            return catalog.empty() || Support::EqualsNoCase(catalog, TolvaMetadataCache::SYNTHETIC_CATALOG) ||
                   Support::EqualsNoCase(catalog, "hive_metastore");
        };
        const kelvo_wstring first = DataEngineRestriction(in_restrictions, 0);
        if (DATA_ENGINE_PRIMARY_KEYS == in_tableId)
        {
            const bool isEmpty = first.IsNull() || isKeyless(first);
            if (isEmpty)
            {
                KELVO_LOG_INFO(m_logger, DATA_ENGINE_CATALOG_NAMESPACE, DATA_ENGINE_CATALOG_CLASS,
                               "SQLPrimaryKeys returns empty resultset due to CatalogName is %s",
                               first.IsNull() ? "NULL" : first.GetAsUTF8().c_str());
            }
            return isEmpty;
        }
        // SQLForeignKeys takes three names for the primary key side and then three for the foreign
        // key side, so position 3 is the foreign key catalog.
        const kelvo_wstring foreign = DataEngineRestriction(in_restrictions, 3);
        const bool isEmpty = (first.IsNull() && foreign.IsNull()) || isKeyless(first) || isKeyless(foreign);
        if (isEmpty)
        {
            // Chooses the log message only; the answer is already settled in isEmpty.
            if (first.IsNull() && foreign.IsNull())
            {
                KELVO_LOG_INFO(m_logger, DATA_ENGINE_CATALOG_NAMESPACE, DATA_ENGINE_CATALOG_CLASS, "%s",
                               "SQLForeignKeys returns empty resultset due to CatalogName is NULL");
            }
            else
            {
                KELVO_LOG_INFO(m_logger, DATA_ENGINE_CATALOG_NAMESPACE, DATA_ENGINE_CATALOG_CLASS,
                               "SQLForeignKeys returns empty resultset due to CatalogName is %s, %s",
                               first.IsNull() ? "NULL" : first.GetAsUTF8().c_str(),
                               foreign.IsNull() ? "NULL" : foreign.GetAsUTF8().c_str());
            }
        }
        return isEmpty;
    }

    std::unique_ptr<DSI::IResult> TolvaDataEngine::MakeKeysResult(std::int32_t in_tableId,
                                                                  const std::vector<Support::Variant>& in_restrictions,
                                                                  const kelvo_wstring& in_escapeChar,
                                                                  const kelvo_wstring& in_identifierQuoteChar,
                                                                  bool in_filterAsIdentifier)
    {
        const TolvaSettings& s = *m_settings;
        // With the switch off the application still gets a well-formed result with the right
        // columns, but no rows: the last argument marks it empty, and no filters are needed. The
        // restriction check further down is not reached, so it cannot raise its error in this
        // case.
        if (!s.m_isEnablePKFK)
        {
            KELVO_LOG_DEBUG(m_logger, DATA_ENGINE_CATALOG_NAMESPACE, DATA_ENGINE_CATALOG_CLASS, "%s",
                            "Enable primary key and foreign key: 0");
            return std::make_unique<TolvaPrimaryKeysForeignKeysResult>(
                m_statement, m_settings, in_tableId, in_restrictions, std::vector<std::unique_ptr<DSI::DSIMetadataFilter>>(),
                in_filterAsIdentifier, true);
        }
        // A copy of its own, lower-cased on request, which leaves both the caller's list and
        // m_restrictions as they were.
        std::vector<Support::Variant> restrictions = in_restrictions;
        if (s.m_isCaseInsensitiveMetadataFilter)
        {
            DataEngineLowerRestrictions(restrictions);
        }
        // Covers the building of the filters and the construction of the result, so an error
        // raised by either is judged below. Errors that come later, while the result is being
        // read, do not pass through here.
        try
        {
            std::vector<std::unique_ptr<DSI::DSIMetadataFilter>> filters;
            DSI::DSIMetadataFilterFactory::PopulateDSIMetadataFilterList(restrictions, in_tableId, in_escapeChar,
                                                                         in_identifierQuoteChar, in_filterAsIdentifier, filters,
                                                                         m_statement->GetDSIStatement()->GetParentConnection());
            // Worked out before the restriction check, yet it does not shield from it: a call that
            // names only the primary key side raises the error even when its catalog would have
            // given an empty result.
            const bool isEmpty = IsKeysResultEmpty(in_tableId, restrictions);
            if (s.m_throwOnPKFKRestriction && (DATA_ENGINE_FOREIGN_KEYS == in_tableId))
            {
                const auto given = [&](std::size_t in_position) {
                    return !DataEngineRestriction(restrictions, in_position).IsNull();
                };
                // True when the primary key side is given in full and nothing of the foreign key
                // side is, that is, a request for all tables that refer to one table. Adding just
                // a foreign key table name at position 5 makes it false. The error thrown has
                // another key than the one the handler looks for, so it reaches the caller.
                if (given(0) && given(1) && given(2) && !given(3) && !given(4) && !given(5))
                {
                    throw Support::ErrorException(Support::DIAG_GENERAL_ERROR, 100,
                                                  kelvo_wstring(u"TolvaRestrictionsOnPkFkNotSupported"));
                }
            }
            return std::make_unique<TolvaPrimaryKeysForeignKeysResult>(m_statement, m_settings, in_tableId, restrictions,
                                                                       std::move(filters), in_filterAsIdentifier, isEmpty);
        }
        catch (const Support::ErrorException& e)
        {
            // The message key decides, not the text, which may be localized. Errors with any other
            // key are rethrown unchanged.
            if (u"TolvaUnknownThriftClientAPI" != e.GetLocalizableDiagnostic().GetMessageKey())
            {
                throw;
            }
            // A server without key calls has no keys to report.
            KELVO_LOG_DEBUG(m_logger, DATA_ENGINE_CATALOG_NAMESPACE, DATA_ENGINE_CATALOG_CLASS,
                            "Unknown Thrift Client API method error occurred. Error from Thrift client layer: %s", e.what());
        }
        // Reached only from the handler. The filters built in the try block may already have been
        // moved away, so this empty result gets a fresh, empty list.
        return std::make_unique<TolvaPrimaryKeysForeignKeysResult>(m_statement, m_settings, in_tableId, restrictions,
                                                                   std::vector<std::unique_ptr<DSI::DSIMetadataFilter>>(),
                                                                   in_filterAsIdentifier, true);
    }

    kelvo_wstring TolvaDataEngine::ToCacheForm(const kelvo_wstring& in_filter, bool in_isIdentifier) const
    {
        if (in_filter.IsNull())
        {
            return in_filter;
        }
        kelvo_wstring pattern;
        // Uses the escape character of the last catalog call, so the conversion is right only for
        // filters recorded by that same call. As an identifier the text is a literal name;
        // otherwise its wildcards keep their meaning.
        TolvaUtils::ConvertLikePatternEscape(pattern, in_filter, m_escapeChar, in_isIdentifier);
        return pattern;
    }

    // Returns the pattern for the prefetch and may also rewrite m_catalogFilter. It must therefore
    // run before a metadata helper is made for the same call, since the helper is given that
    // member.
    kelvo_wstring TolvaDataEngine::WorkOutCatalogPattern(bool& out_isCatalogCanMatch)
    {
        const TolvaSettings& s = *m_settings;
        const std::string escape = m_escapeChar.IsNull() ? std::string() : m_escapeChar.GetAsUTF8();
        if (s.m_isServerSupportsCatalogs)
        {
            out_isCatalogCanMatch = true;
            // The counterpart of the synthetic-name step in RecordCatalogFilters, here for the
            // filter member, which still holds the name the application gave.
            if (s.m_isConvertSyntheticCatalogFilterToNullFilter && !m_catalogFilter.IsNull() &&
                Support::EqualsNoCase(m_catalogFilter.GetAsUTF8(), TolvaMetadataCache::SYNTHETIC_CATALOG))
            {
                if (m_isMetadataId && s.m_isResolveSyntheticCatalogToCurrentCatalogWhenMetadataIdTrue)
                {
                    m_catalogFilter = kelvo_wstring::CreateFromUTF8(m_currentCatalog);
                    return ToCacheForm(m_catalogFilter, m_isIdentifierFilter);
                }
                // The two forms of "any catalog" differ: the helper gets a NULL filter, the
                // prefetch gets the pattern that matches everything.
                m_catalogFilter = kelvo_wstring();
                return kelvo_wstring(u"%");
            }
            return ToCacheForm(m_catalogFilter, m_isIdentifierFilter);
        }
        // The server has no catalogs: its one catalog is the synthetic one.
        if (m_catalogFilter.IsNull())
        {
            out_isCatalogCanMatch = true;
        }
        else if (m_isIdentifierFilter)
        {
            std::string catalog = m_catalogFilter.GetAsUTF8();
            // Removes trailing blanks and tabs, so "abc  " becomes "abc". For a text of blanks
            // alone find_last_not_of returns npos, npos + 1 wraps to 0, and the whole text is
            // erased, which is the result wanted.
            catalog.erase(catalog.find_last_not_of(" \t") + 1);
            m_catalogFilter = kelvo_wstring::CreateFromUTF8(catalog);
            // With the metadata id attribute the name matches in any letter case; an identifier
            // for any other reason, such as the catalog of SQLColumns, has to match exactly.
            out_isCatalogCanMatch = m_isMetadataId ? Support::EqualsNoCase(catalog, TolvaMetadataCache::SYNTHETIC_CATALOG)
                                                   : (TolvaMetadataCache::SYNTHETIC_CATALOG == catalog);
        }
        else
        {
            // The roles are reversed from the usual filter: the one catalog name is the value, and
            // the application's filter is the pattern tried on it. A filter of "%" matches.
            // Without an escape character a null pointer is passed rather than an empty text.
            out_isCatalogCanMatch = DSI::MatchLikePattern(TolvaMetadataCache::SYNTHETIC_CATALOG,
                                                          m_catalogFilter.GetAsUTF8().c_str(),
                                                          escape.empty() ? nullptr : escape.c_str());
        }
        // Returned even when the filter cannot match; the caller passes the flag along with it,
        // and the flag is what tells the cache that no table can qualify.
        return kelvo_wstring::CreateFromUTF8(TolvaMetadataCache::SYNTHETIC_CATALOG);
    }

    std::unique_ptr<DSI::DSIMetadataSource> TolvaDataEngine::MakeNewMetadataTable(
        std::int32_t in_tableId,
        const DSI::DSIMetadataRestrictions& in_restrictions,
        std::vector<std::unique_ptr<DSI::DSIMetadataFilter>>& /* in_filters */,
        const kelvo_wstring& /* in_escapeChar */,
        const kelvo_wstring& /* in_identifierQuoteChar */,
        bool /* in_filterAsIdentifier */)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_logger, DATA_ENGINE_CATALOG_NAMESPACE, DATA_ENGINE_CATALOG_CLASS);
        // Makes the cache if there is none yet, also for the ids that end in a null source below.
        // From then on OpenTable no longer asks the connection's store of kept tables.
        TolvaMetadataCache* const cache = GetMetadataCache();
        switch (in_tableId)
        {
            case DATA_ENGINE_TABLES:
            {
                bool isCatalogCanMatch = false;
                const kelvo_wstring catalogPattern = WorkOutCatalogPattern(isCatalogCanMatch);
                // The catalog went through m_isIdentifierFilter, while schema and table go by
                // m_isMetadataId, because an ODBC 2 application's schema and table arguments are
                // still patterns. The prefetch comes before the source is made, so that the source
                // finds the tables in the cache.
                cache->PrefetchTablesMetadata(catalogPattern, ToCacheForm(m_schemaFilter, m_isMetadataId),
                                              ToCacheForm(m_tableFilter, m_isMetadataId), isCatalogCanMatch);
                // The source is given bare pointers to the cache and to this engine, so neither
                // may go away while the source is in use.
                return std::make_unique<DriverSupport::DSDSIExtTablesMetadataSource>(in_restrictions, CreateMetadataHelper(), cache,
                                                                                     cache, this, m_logger);
            }
            case DATA_ENGINE_CATALOGS_ONLY:
                return std::make_unique<DriverSupport::DSCatalogListMetadataSource>(in_restrictions,
                                                                                    cache->GetCatalogsForSQLTablesCatalogOnly());
            case DATA_ENGINE_SCHEMAS_ONLY:
                return std::make_unique<DriverSupport::DSSchemaListMetadataSource>(in_restrictions,
                                                                                   cache->GetSchemasForSQLTablesSchemaOnly());
            case DATA_ENGINE_COLUMNS:
            {
                bool isCatalogCanMatch = false;
                const kelvo_wstring catalogPattern = WorkOutCatalogPattern(isCatalogCanMatch);
                // Every column of the matched tables: the cache keeps what a prefetch brings as
                // the tables' whole column lists, so a column pattern here would hide columns
                // from later calls. The column filter of the call picks the rows.
                cache->PrefetchColumnsMetadata(catalogPattern, ToCacheForm(m_schemaFilter, m_isMetadataId),
                                               ToCacheForm(m_tableFilter, m_isMetadataId), kelvo_wstring(),
                                               isCatalogCanMatch);
                // The helper is created here, after WorkOutCatalogPattern, and so sees the catalog
                // filter in its final form.
                return std::make_unique<DriverSupport::DSDSIExtColumnMetadataSource>(in_restrictions, CreateMetadataHelper(),
                                                                                     cache, this, m_logger);
            }
            case DATA_ENGINE_PROCEDURES:
                // No prefetch and no catalog pattern on this road: the helper is given
                // m_catalogFilter just as RecordCatalogFilters left it, for example "system" where
                // the application named no catalog.
                if (IsProceduresRule())
                {
                    return std::make_unique<TolvaProceduresMetadataSource>(in_restrictions, this, MakeTolvaMetadataHelper(),
                                                                           m_logger);
                }
                return nullptr;
            case DATA_ENGINE_PROCEDURE_COLUMNS:
                if (IsProceduresRule())
                {
                    return std::make_unique<TolvaProcedureColumnsMetadataSource>(in_restrictions, this, MakeTolvaMetadataHelper(),
                                                                                 m_logger);
                }
                return nullptr;
            case DATA_ENGINE_TYPE_INFO:
                return std::make_unique<TolvaTypeInfoMetadataSource>(in_restrictions, m_logger, m_settings, IsODBC3Behavior());
            default:
                return nullptr;
        }
    }

    std::unique_ptr<DSI::IResult> TolvaDataEngine::GetMetadataResultImplementation(
        std::int32_t in_tableId,
        const DSI::DSIMetadataRestrictions& in_restrictions,
        std::unique_ptr<DSI::DSIMetadataSource> in_metadataSource,
        std::vector<std::unique_ptr<DSI::DSIOutputMetadataColumn>>& io_columns,
        std::vector<std::unique_ptr<DSI::DSIMetadataFilter>>& io_filters)
    {
        // Limited to pattern arguments: under the metadata id attribute they are identifiers, and
        // those are left to the engine's own filters.
        if (m_settings->m_isCaseInsensitiveMetadataFilter && (DATA_ENGINE_COLUMNS == in_tableId) && !m_isMetadataId)
        {
            // The pattern arguments were lower-cased; the server's names keep their case.
            const std::string escape = m_escapeChar.IsNull() ? std::string() : m_escapeChar.GetAsUTF8();
            // Taken by reference because a filter is replaced in its own slot; the number and
            // order of the filters stay the same.
            for (std::unique_ptr<DSI::DSIMetadataFilter>& filter : io_filters)
            {
                if (nullptr != dynamic_cast<DSI::PVMetadataFilter*>(filter.get()))
                {
                    // Ownership moves from the slot to a pointer of the derived type and from
                    // there into the wrapper, which keeps the original filter. The cast needs no
                    // second check, since the dynamic_cast above has just succeeded on the same
                    // object.
                    std::unique_ptr<DSI::PVMetadataFilter> pattern(static_cast<DSI::PVMetadataFilter*>(filter.release()));
                    filter = std::make_unique<TolvaCaseInsensitiveLikeFilter>(std::move(pattern), escape);
                }
            }
        }
        return DSIExtSqlDataEngine::GetMetadataResultImplementation(in_tableId, in_restrictions, std::move(in_metadataSource),
                                                                    io_columns, io_filters);
    }

    // Built from the filter members as they stand at this moment, so it belongs after the
    // recording of the catalog call. A later call overwrites the members, and a helper for it has
    // to be made anew.
    std::unique_ptr<TolvaMetadataHelper> TolvaDataEngine::MakeTolvaMetadataHelper()
    {
        return std::make_unique<TolvaMetadataHelper>(m_logger, GetMetadataCache(), m_catalogFilter, m_schemaFilter,
                                                     m_tableFilter, m_columnFilter,
                                                     m_escapeChar.IsNull() ? std::string() : m_escapeChar.GetAsUTF8(),
                                                     m_isIdentifierFilter, m_isMetadataId, m_settings, m_currentCatalog,
                                                     m_lastMetadataTableId);
    }

    std::unique_ptr<SQLEngine::DSIExtMetadataHelper> TolvaDataEngine::CreateMetadataHelper()
    {
        return MakeTolvaMetadataHelper();
    }

    DSI::DSIDataEngine::CatalogFunctionHelper* TolvaDataEngine::GetCatalogFunctionHelper()
    {
        // The engine keeps ownership; the pointer is good for as long as the engine lives.
        return m_catalogFunctionHelper.get();
    }

    std::unique_ptr<SQLEngine::DSIExtCustomBehaviorProvider> TolvaDataEngine::CreateCustomBehaviorProvider()
    {
        return std::make_unique<TolvaCustomBehaviorProvider>(m_statement->GetDSIStatement()->GetParentConnection());
    }

    std::unique_ptr<Support::SqlTypeMetadata> TolvaDataEngine::DescribeResultColumn(const Support::SqlTypeMetadata& in_type) const
    {
        return TolvaHiveResultSetUtilities::DescribeAsServer(in_type, *m_settings);
    }

    std::int32_t TolvaDataEngine::DescribeResultNullability(std::int32_t) const
    {
        return SQL_NULLABLE;
    }

    bool TolvaDataEngine::IsCustomBehaviorProviderReusable(const SQLEngine::DSIExtCustomBehaviorProvider& in_provider) const
    {
        // typeid asks for exactly this class, where a dynamic_cast would also accept a class
        // derived from it. The connection has to be the same one too, because
        // CreateCustomBehaviorProvider builds the provider over it.
        return (typeid(in_provider) == typeid(TolvaCustomBehaviorProvider)) &&
               (in_provider.GetConnection() == m_statement->GetDSIStatement()->GetParentConnection());
    }

    // Tries two kinds of procedure in turn: first a stored procedure found by its exact name, then
    // a function the server lists by name. A miss on the first road, or a server where the
    // procedure rule is off, goes on to the second.
    Support::SharedPtr<SQLEngine::DSIExtProcedure> TolvaDataEngine::OpenProcedure(const kelvo_wstring& in_catalogName,
                                                                                  const kelvo_wstring& in_schemaName,
                                                                                  const kelvo_wstring& in_procedureName)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_logger, DATA_ENGINE_CATALOG_NAMESPACE, DATA_ENGINE_CATALOG_CLASS);
        // Procedures are looked up with statements (information_schema, SHOW FUNCTIONS), which
        // translation alone (SQLNativeSql) never sends: the call is answered as written.
        if (m_isTranslationOnly)
        {
            // The flag separates "not looked up" from "not there"; both return the same empty
            // pointer.
            m_isLookupLeftOut = true;
            return Support::SharedPtr<SQLEngine::DSIExtProcedure>();
        }
        TolvaMetadataCache* const cache = GetMetadataCache();
        if (IsProceduresRule() && !in_procedureName.IsNull())
        {
            // Exact names, as LIKE values, so that "_" in a name matches only itself.
            const kelvo_wstring backslash(u"\\");
            kelvo_wstring schemaPattern;
            kelvo_wstring procedurePattern;
            // The escaped forms serve the fetch alone. The helper below gets the plain names,
            // which it compares as identifiers.
            TolvaUtils::EscapeLikePatternValue(schemaPattern, in_schemaName, backslash);
            TolvaUtils::EscapeLikePatternValue(procedurePattern, in_procedureName, backslash);
            cache->GetProcedures(in_catalogName, schemaPattern, procedurePattern, kelvo_wstring(), true);
            // A helper of its own rather than MakeTolvaMetadataHelper, whose filters are those of
            // the last catalog call and have nothing to do with this procedure. Both identifier
            // flags are true and the escape is empty, so the names count as literal names. It
            // reads what GetProcedures has just brought into the cache, hence the order.
            TolvaMetadataHelper helper(m_logger, cache, in_catalogName, in_schemaName, in_procedureName, kelvo_wstring(),
                                       std::string(), true, true, m_settings, m_currentCatalog, DATA_ENGINE_PROCEDURE_COLUMNS);
            Support::SharedPtr<TolvaProcedure> procedure;
            if (helper.OpenStoredProcedure({in_catalogName, in_schemaName, in_procedureName}, procedure))
            {
                return Support::SharedPtr<SQLEngine::DSIExtProcedure>(procedure);
            }
        }
        // The function list covers the current catalog alone, so a call has to name that catalog
        // and leave the schema out. With "main" as current catalog, function f named with catalog
        // main and no schema goes on to the look-up, while main.s.f does not.
        const bool isCurrentCatalog =
            !in_catalogName.IsNull() && Support::EqualsNoCase(in_catalogName.GetAsUTF8(), m_currentCatalog);
        const bool isSchemaGiven = !in_schemaName.IsNull() && (0 != in_schemaName.GetLength());
        // The look-up in the cache stands last, because it may have to send a statement and the
        // tests before it cost nothing. A NULL procedure name fails here as it failed the first
        // road, and the answer is empty.
        if (isCurrentCatalog && !isSchemaGiven && !in_procedureName.IsNull() &&
            cache->HasProcedure(in_procedureName.GetAsUTF8()))
        {
            return Support::SharedPtr<SQLEngine::DSIExtProcedure>(
                new TolvaEmptyProcedure(in_catalogName, in_schemaName, in_procedureName));
        }
        return Support::SharedPtr<SQLEngine::DSIExtProcedure>();
    }

    bool TolvaDataEngine::IsTempTable(const std::string& in_tableName) const
    {
        // With the setting off a name such as #t is treated like any other and goes to the server.
        return m_settings->m_isEnableTempTable && TolvaHiveTemporaryTable::IsTemporaryTableName(in_tableName);
    }

    void TolvaDataEngine::NoteDriverOnlyTable(const Support::kelvo_wstring& in_catalogName,
                                              const Support::kelvo_wstring& in_schemaName,
                                              const Support::kelvo_wstring& in_tableName)
    {
        // Notes nothing for a catalog call, which reads no table on behalf of a statement, and
        // keeps the first table found: one name is enough for the refusal message.
        if (!m_isPrepared || !m_driverOnlyTable.empty())
        {
            return;
        }
        const std::string table = in_tableName.GetAsUTF8();
        const std::string catalog = in_catalogName.IsNull() ? std::string() : in_catalogName.GetAsUTF8();
        const std::string schema = in_schemaName.IsNull() ? std::string() : in_schemaName.GetAsUTF8();
        if (Support::EqualsNoCase(catalog, TolvaMetadataCache::SYNTHETIC_CATALOG) && DataEngineIsSysEnvTable(schema, table))
        {
            // Kept in the letter case of the statement, so that a message shows the name as the
            // user wrote it.
            m_driverOnlyTable = catalog + "." + schema + "." + table;
        }
        else if (IsTempTable(table))
        {
            m_driverOnlyTable = table;
        }
    }

    inline Support::SharedPtr<SQLEngine::DSIExtResultSet> TolvaDataEngine::OpenKeptTable(const TolvaTableColumnsStore& in_store,
                                                                                  const Support::kelvo_wstring& in_catalogName,
                                                                                  const Support::kelvo_wstring& in_schemaName,
                                                                                  const Support::kelvo_wstring& in_tableName)
    {
        // The state has to be built by the same function that RememberOpened uses; otherwise an
        // entry could be found under a state in which its names mean another table.
        const TolvaTableColumnsStore::OpenedEntry found = in_store.FindOpened(
            in_catalogName, in_schemaName, in_tableName,
            DataEngineOpenedState(*m_settings, m_isPrepared, m_currentCatalog, m_currentDatabase));
        if (!found)
        {
            return Support::SharedPtr<SQLEngine::DSIExtResultSet>();
        }
        // The statement reads one entry per table, as the other road holds it. The select
        // columns are the kept ones: nothing is left to look up.
        const TolvaTableColumnsStore::Opened& opened = *found;
        // A statement that names a table twice, as in a join of t with itself, holds it on the
        // first opening and finds it on the second, so both share one set of columns. The caller
        // has checked that there is still room for Hold.
        const TolvaKeptTableColumns* kept =
            m_borrowedTables.IsEmpty() ? nullptr
                                       : m_borrowedTables.Find(opened.m_key.m_catalog, opened.m_key.m_schema, opened.m_key.m_table);
        if (nullptr == kept)
        {
            kept = m_borrowedTables.Hold(opened.m_key.View(), opened.m_kept);
        }
        return Support::SharedPtr<SQLEngine::DSIExtResultSet>(new TolvaTable(GetClient(), m_logger, m_settings, opened, *kept));
    }

    void TolvaDataEngine::RememberOpened(TolvaTableColumnsStore& io_store,
                                         const TolvaTable& in_table,
                                         const Support::kelvo_wstring& in_catalogName,
                                         const Support::kelvo_wstring& in_schemaName,
                                         const Support::kelvo_wstring& in_tableName) const
    {
        // Taken now, in the state in which the table was just opened; the entry answers later only
        // for names given in an equal state.
        const TolvaTableColumnsStore::OpenedState state =
            DataEngineOpenedState(*m_settings, m_isPrepared, m_currentCatalog, m_currentDatabase);
        auto opened = std::make_shared<TolvaTableColumnsStore::Opened>();
        // The names as written, before OpenNamedTable filled in the schema or lower-cased the
        // catalog, because FindOpened is asked with the written names too.
        opened->m_givenCatalog = in_catalogName;
        opened->m_givenSchema = in_schemaName;
        opened->m_givenTable = in_tableName;
        // The entry gets its own copy of the text, since it stays in the store long after this
        // engine's state is gone.
        opened->m_settingsText = std::string(state.m_settingsText);
        opened->m_flags = state.m_flags;
        // Adds what the names were resolved to, which is what OpenKeptTable reads when it opens
        // the table without resolving them again.
        in_table.DescribeOpened(*opened, m_currentDatabase);
        io_store.KeepOpened(std::move(opened));
    }

    Support::SharedPtr<SQLEngine::DSIExtResultSet> TolvaDataEngine::OpenTable(
        const Support::kelvo_wstring& in_catalogName,
        const Support::kelvo_wstring& in_schemaName,
        const Support::kelvo_wstring& in_tableName,
        std::int32_t in_openType)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_logger, DATA_ENGINE_CATALOG_NAMESPACE, DATA_ENGINE_CATALOG_CLASS);
        // Comes before any look-up, so the table is noted whichever road opens it and even when it
        // is not found.
        NoteDriverOnlyTable(in_catalogName, in_schemaName, in_tableName);
        // Until the statement needs its cache, a reference an earlier statement wrote alike,
        // in the same state, is opened as that one was, from the connection's kept columns.
        TolvaTableColumnsStore* const store = m_metadataCache ? nullptr : m_statement->GetTableColumnsStore();
        // Full borrowed tables rule out a kept reference, because OpenKeptTable would have no
        // place to hold it. The store is still passed on below, but then nothing new is
        // remembered.
        const bool isOpenedAsked = (nullptr != store) && !m_borrowedTables.IsFull();
        if (isOpenedAsked)
        {
            if (Support::SharedPtr<SQLEngine::DSIExtResultSet> kept = OpenKeptTable(*store, in_catalogName, in_schemaName, in_tableName))
            {
                return kept;
            }
        }
        return OpenNamedTable(store, isOpenedAsked, in_catalogName, in_schemaName, in_tableName, in_openType);
    }

    Support::SharedPtr<SQLEngine::DSIExtResultSet> TolvaDataEngine::OpenNamedTable(
        TolvaTableColumnsStore* in_store,
        bool in_isOpenedAsked,
        const Support::kelvo_wstring& in_catalogName,
        const Support::kelvo_wstring& in_schemaName,
        const Support::kelvo_wstring& in_tableName,
        std::int32_t in_openType)
    {
        const TolvaSettings& s = *m_settings;
        std::string catalog = in_catalogName.IsNull() ? std::string() : in_catalogName.GetAsUTF8();
        const bool isSynthetic = Support::EqualsNoCase(catalog, TolvaMetadataCache::SYNTHETIC_CATALOG);
        // Without catalogs on the server only the synthetic name can qualify a table. An empty
        // pointer tells the engine that there is no such table.
        if (!s.m_isServerSupportsCatalogs && !isSynthetic)
        {
            return Support::SharedPtr<SQLEngine::DSIExtResultSet>();
        }
        std::string schema = in_schemaName.IsNull() ? std::string() : in_schemaName.GetAsUTF8();
        const std::string table = in_tableName.GetAsUTF8();
        if (schema.empty())
        {
            // Filled in before the test for the system-environment table and before the
            // temporary-table look-up, both of which use the completed schema.
            schema = m_currentDatabase;
        }
        const bool isSysEnv = isSynthetic && DataEngineIsSysEnvTable(schema, table);
        if (s.m_isServerSupportsCatalogs)
        {
            // The outcome for a prepared statement with current catalog "Main": a table in catalog
            // "Sales" gets "sales"; the synthetic catalog gets "main" if it is to be converted,
            // else an empty catalog. For a catalog call "Sales" keeps its case and the synthetic
            // name becomes empty. The system-environment table always loses its catalog here,
            // since it exists in none of the server's.
            if (!isSynthetic)
            {
                if (m_isPrepared)
                {
                    Support::ToLowerAscii(catalog);
                }
            }
            else if (!m_isPrepared || !s.m_isConvertSyntheticCatalogToCurrentCatalogForQuery || isSysEnv)
            {
                catalog.clear();
            }
            else
            {
                catalog = m_currentCatalog;
                Support::ToLowerAscii(catalog);
            }
        }

        ITolvaHiveClient* const client = GetClient();
        Support::SharedPtr<TolvaTable> opened;
        try
        {
            if (isSysEnv) [[unlikely]]
            {
                std::string version;
                const Support::SharedAttributeData property =
                    m_statement->GetDSIStatement()->GetParentConnection()->GetProperty(DSI::DSI_CONN_DBMS_VER);
                // The property may be absent or of another type; the version then stays empty and
                // the table is opened all the same.
                if ((nullptr != property) && (Support::ATTR_WSTRING == property->GetAttributeType()))
                {
                    version = property->GetWStringValue().GetAsUTF8();
                }
                // Translation alone reads no rows: the set command is not sent.
                opened = Support::SharedPtr<TolvaTable>(new TolvaSysEnvTable(
                    client, m_logger, m_settings, GetMetadataCache(), m_currentCatalog, version, !m_isTranslationOnly));
            }
            else if (IsTempTable(table)) [[unlikely]]
            {
                TolvaTemporaryTableManager* const manager = m_statement->GetTemporaryTableManager();
                // A name with "#" that the manager does not know is reported missing at once and
                // is not looked for on the server.
                if (!manager->HasTempTable(schema, table))
                {
                    return Support::SharedPtr<SQLEngine::DSIExtResultSet>();
                }
                // The one branch that uses the open type. Like the branch above it asks for the
                // metadata cache and so has it made, after which later tables of the statement are
                // served by the cache and not by the store.
                opened = Support::SharedPtr<TolvaTable>(new TolvaTemporaryTable(client, m_logger, m_settings,
                                                                                GetMetadataCache(), manager, catalog,
                                                                                m_currentCatalog, schema, table, in_openType));
            }
            else
            {
                // The cache pointer may still be null here. The table then gets its columns in one
                // of two ways before it is read: from the store just below, or from the cache set
                // on it further down.
                opened = Support::SharedPtr<TolvaTable>(
                    new TolvaTable(client, m_logger, m_settings, m_metadataCache.get(), catalog, m_currentCatalog, schema, table));
                // Until the statement needs its cache, a table the connection keeps is served from
                // the store as the cache would serve it (the cache takes what was served): a
                // statement of kept tables alone makes none.
                bool isKept = false;
                if (!m_metadataCache)
                {
                    isKept = (nullptr != in_store) && opened->TakeKeptColumns(m_borrowedTables, *in_store, m_currentDatabase);
                    // Remembered only if the store was asked and had no answer, so that the next
                    // statement with the same names takes the short road through OpenKeptTable.
                    if (isKept && in_isOpenedAsked)
                    {
                        RememberOpened(*in_store, *opened, in_catalogName, in_schemaName, in_tableName);
                    }
                }
                // Translation alone (SQLNativeSql) sends the server nothing, neither a DESC
                // statement nor a catalog call: a table the connection has not described yet
                // stays unknown, and the text is answered as written.
                if (m_isTranslationOnly && !isKept)
                {
                    m_isLookupLeftOut = true;
                    return Support::SharedPtr<SQLEngine::DSIExtResultSet>();
                }
                // Neither a cache nor kept columns so far: the cache is made now, taking over the
                // tables borrowed up to this point, and the table looks itself up there. Without
                // this step the next call would have nothing to read from.
                if (!m_metadataCache && !isKept)
                {
                    opened->SetMetadataCache(GetMetadataCache());
                }
            }
            // Called for its effect, not its result: it makes the table work out its columns
            // inside the try block, so that a table which is gone shows itself here, where it can
            // still be answered as missing, and not later in the engine.
            opened->GetSelectColumns();
        }
        catch (const Support::ErrorException& e)
        {
            const std::string key = e.GetLocalizableDiagnostic().GetMessageKey().GetAsUTF8();
            // These two keys mean that the server does not know the table or can no longer read
            // it. Any other error is rethrown, so that a real failure is not passed off as a
            // missing table.
            if (("TolvaHQLSyntaxOrSemanticError" == key) || ("TolvaTableNoLongerExistError" == key))
            {
                // Gone between the catalog lookup and the open: the engine reports it missing.
                KELVO_LOG_DEBUG(m_logger, DATA_ENGINE_CATALOG_NAMESPACE, DATA_ENGINE_CATALOG_CLASS,
                                "Table %s.%s is not there: %s", schema.c_str(), table.c_str(), e.what());
                return Support::SharedPtr<SQLEngine::DSIExtResultSet>();
            }
            throw;
        }
        return Support::SharedPtr<SQLEngine::DSIExtResultSet>(opened.Get());
    }

    void TolvaDataEngine::CreateTable(SQLEngine::TableSpecification* in_specification)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_logger, DATA_ENGINE_CATALOG_NAMESPACE, DATA_ENGINE_CATALOG_CLASS);
        // The engine's own DDL: the connection's kept columns may describe what it replaces.
        m_statement->GetTableColumnsStore()->Clear();
        std::string schema = in_specification->GetSchemaName().GetAsUTF8();
        if (schema.empty())
        {
            schema = m_currentDatabase;
        }
        const std::string table = in_specification->GetTableName().GetAsUTF8();
        ITolvaHiveClient& client = *m_statement->GetClient();
        const DSI::DSIResultSetColumns& columns = *in_specification->GetColumns();
        // A temporary table is filed under schema and name only; a catalog written before it is
        // not passed on.
        if (IsTempTable(table))
        {
            m_statement->GetTemporaryTableManager()->CreateTable(schema, table, columns, client, GetMetadataCache());
            return;
        }
        TolvaTable::CreateTable(in_specification->GetCatalogName(), m_currentCatalog, schema, table, columns, *m_settings,
                                client, m_logger, false, nullptr, GetMetadataCache());
    }

    void TolvaDataEngine::DropTable(const Support::kelvo_wstring& in_catalogName,
                                    const Support::kelvo_wstring& in_schemaName,
                                    const Support::kelvo_wstring& in_tableName)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_logger, DATA_ENGINE_CATALOG_NAMESPACE, DATA_ENGINE_CATALOG_CLASS);
        // Done before the table is dropped and whichever kind of table it is. If the drop then
        // fails, the cost is that the columns are read once more; kept columns of a dropped table
        // would let a later statement open it.
        m_statement->GetTableColumnsStore()->Clear();
        std::string schema = in_schemaName.IsNull() ? std::string() : in_schemaName.GetAsUTF8();
        if (schema.empty())
        {
            schema = m_currentDatabase;
        }
        const std::string table = in_tableName.GetAsUTF8();
        ITolvaHiveClient* const client = m_statement->GetClient();
        // The same test and the same default schema as in CreateTable, so that a table is dropped
        // from the place where it was created.
        if (IsTempTable(table))
        {
            m_statement->GetTemporaryTableManager()->DropTable(schema, table, client);
            return;
        }
        TolvaTable::DropTable(in_catalogName, schema, table, *client, *m_settings, m_logger);
    }
}
