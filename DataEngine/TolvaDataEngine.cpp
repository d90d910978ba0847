#include "DataEngine/TolvaDataEngine.h"

#include <algorithm>
#include <cctype>
#include <iterator>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "DataEngine/ITolvaDataEngineConnection.h"
#include "HiveClient/TolvaCurrentDatabaseManager.h"
#include "DriverCommon/TolvaSettings.h"
#include "DataEngine/ITolvaDataEngineStatement.h"
#include "DSI/IConnection.h"
#include "DSI/IStatement.h"
#include "DSI/IQueryExecutor.h"
#include "DataEngine/SQLizer/TolvaAETreeXmlGenerator.h"
#include "DataEngine/SQLizer/TolvaInsertValuesWriter.h"
#include "DataEngine/TolvaCatalogFunctionHelper.h"
#include "DataEngine/TolvaMetadataCache.h"
#include "DataEngine/TolvaQueryExecutor.h"
#include "DataEngine/TolvaPushdownGenerator.h"
#include "DataEngine/TolvaStatementText.h"
#include "DataEngine/TolvaServerScalarFunction.h"
#include "DataEngine/TolvaTableColumnsStore.h"
#include "DataEngine/TolvaTemporaryTableManager.h"
#include "SQLEngine/AEProcessor/AETree/AEStatement.h"
#include "SQLEngine/AEProcessor/AETree/AEStatements.h"
#include "SQLEngine/DSIExt/DSIExtDataEngineContext.h"
#include "SQLEngine/DSIExt/DataEnginePropertyKey.h"
#include "Support/AttributeData.h"
#include "SQLEngine/Parser/PSParserException.h"
#include "SQLEngine/Parser/PSRootParseNode.h"
#include "Support/ErrorException.h"
#include "Support/KelvoLogging.h"
#include "Support/LocalizableString.h"
#include "shared-thriftextension/Source/Utils/TEUtils.h"

namespace Kelvo::Tolva
{
    using Support::kelvo_wstring;

    namespace
    {
        constexpr const char* DATA_ENGINE_NAMESPACE = "Kelvo::QuarventisODBC";
        constexpr const char* DATA_ENGINE_CLASS = "QODataEngine";

        /// The message keys of SQL engine errors that end preparation (compared without
        /// regard to ASCII case).
        constexpr const char* DATA_ENGINE_RETHROWN_KEYS[] = {
            "TolvaRESTErr", "TempTableNotExistError", "TempTableAlreadyExistsError", "TolvaUnknownHttpRequestType",
            "JSONParseError", "TolvaTempTableNoLongerExistError", "InsertNotSupportedError", "LoadDataIntoTempTableError",
            "InvalidVarcharColLenError", "ScalarFnDomainError", "TolvaReconnectFailed", "TolvaQueryCancelled",
            "TolvaUnsupportedTimestampInterval",
            // The engine's limits: the statement is understood but refused, and sending it as
            // written would only trade the engine's reason for whatever the server answers.
            "TooManyParameterMarkers", "MaxIdentifierLenExceeded", "MaxStatementLenExceeded"};

        /// The most parameters one statement can have: parameter numbers are 16-bit.
        constexpr std::size_t DATA_ENGINE_MAX_PARAMETERS = std::numeric_limits<std::uint16_t>::max();
    }

    bool IsKeptByUtf8(const kelvo_wstring& in_text)
    {
        const char16_t* const units = in_text.GetConstBuffer();
        const std::int32_t length = in_text.GetLength();
        std::int32_t index = 0;
        // Several units a step while none of them is NUL or a surrogate (the whole of nearly
        // every text); the step that holds one is read unit by unit below.
#if defined(__SSE2__)
        const __m128i zero = _mm_setzero_si128();
        const __m128i topBits = _mm_set1_epi16(static_cast<short>(0xF800));
        const __m128i surrogateBits = _mm_set1_epi16(static_cast<short>(0xD800));
        for (; index + 8 <= length; index += 8)
        {
            const __m128i step = _mm_loadu_si128(reinterpret_cast<const __m128i*>(units + index));
            const __m128i stops = _mm_or_si128(_mm_cmpeq_epi16(step, zero),
                                               _mm_cmpeq_epi16(_mm_and_si128(step, topBits), surrogateBits));
            if (0 != _mm_movemask_epi8(stops))
            {
                break;
            }
        }
#else
        // A 16-bit lane is zero in the word, or in the word with each unit's top five bits
        // compared with a surrogate's, only for such a unit.
        constexpr std::uint64_t LOW_BITS = 0x0001000100010001ULL;
        constexpr std::uint64_t HIGH_BITS = 0x8000800080008000ULL;
        const auto hasZeroUnit = [](std::uint64_t in_word) { return 0 != ((in_word - LOW_BITS) & ~in_word & HIGH_BITS); };
        for (; index + 4 <= length; index += 4)
        {
            std::uint64_t word = 0;
            std::memcpy(&word, units + index, sizeof(word));
            if (hasZeroUnit(word) || hasZeroUnit((word & 0xF800F800F800F800ULL) ^ 0xD800D800D800D800ULL))
            {
                break;
            }
        }
#endif
        for (; index < length; ++index)
        {
            const char16_t unit = units[index];
            if (0 == unit)
            {
                return false;
            }
            if ((unit >= 0xD800) && (unit <= 0xDBFF) && (index + 1 < length) && (units[index + 1] >= 0xDC00) &&
                (units[index + 1] <= 0xDFFF))
            {
                ++index;
            }
            else if ((unit >= 0xD800) && (unit <= 0xDFFF))
            {
                return false;
            }
        }
        return true;
    }

    bool MayBeTransactionStatement(const kelvo_string& in_text)
    {
        // Nearly every statement begins with a letter that begins no BEGIN, COMMIT or ROLLBACK;
        // a comment begins with no letter at all.
        const char first = in_text.empty() ? '\0' : static_cast<char>(in_text.front() | 0x20);
        return !(('a' <= first) && (first <= 'z') && ('b' != first) && ('c' != first) && ('r' != first));
    }

    TolvaDataEngine::TolvaDataEngine(
        ITolvaDataEngineStatement* in_statement,
        TolvaSettings* in_settings,
        TolvaCurrentDatabaseManager* in_currentDatabaseManager)
        : DSIExtSqlDataEngine(in_statement->GetDSIStatement(), true),
          m_statement(in_statement),
          m_settings(in_settings),
          m_currentDatabaseManager(in_currentDatabaseManager),
          m_logger(in_statement->GetDSIStatement()->GetLog())
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_logger, DATA_ENGINE_NAMESPACE, DATA_ENGINE_CLASS);
        if (nullptr != m_currentDatabaseManager)
        {
            m_currentCatalog = m_currentDatabaseManager->GetCurrentCatalog();
            m_currentDatabase = m_currentDatabaseManager->GetCurrentDatabase();
        }
        // The temporary-table cache when "#" tables are emulated: it hides their backend tables.
        // Asked for now, as the metadata cache's parts are: the connection makes it at the first
        // request, with the catalog current then.
        m_temporaryTables = m_settings->m_isEnableTempTable ? in_statement->GetTemporaryTableManager() : nullptr;
        m_catalogFunctionHelper = std::make_unique<TolvaCatalogFunctionHelper>(in_statement->GetDSIStatement()->GetParentConnection(), m_settings);
        // Every engine of the driver starts from the same values: the first engine's list,
        // shared by the others instead of a copy made and freed per statement (and never
        // freed itself).
        static const std::shared_ptr<SQLEngine::DSIExtPropertyList>* const s_properties = [this] {
            // The driver's tables are read forward once, from one server statement: a relation
            // that a correlated subquery or a join reads again must be kept as it is first read.
            SetProperty(SQLEngine::DEP_RELATIONAL_POST_PASS,
                        Support::AttributeData::MakeNewWStringAttributeData(kelvo_wstring(u"Y")));
            // The server raises to any DOUBLE power: an exponent of 0.5 is not an integer's.
            SetProperty(SQLEngine::DEP_POWER_DOUBLE_EXPONENT,
                        Support::AttributeData::MakeNewWStringAttributeData(kelvo_wstring(u"Y")));
            return new std::shared_ptr<SQLEngine::DSIExtPropertyList>(ShareProperties());
        }();
        AdoptProperties(*s_properties);
    }

    TolvaMetadataCache* TolvaDataEngine::GetMetadataCache() const
    {
        if (!m_metadataCache)
        {
            m_metadataCache = TolvaMetadataCache::Create(GetClient(), m_settings, m_logger, m_currentCatalog,
                                                         m_statement->GetDSIStatement()->GetWarningListener(), m_temporaryTables);
            m_metadataCache->ShareColumnsThrough(m_statement->GetTableColumnsStore(), m_currentDatabase);
            m_metadataCache->AdoptBorrowed(m_borrowedTables);
        }
        return m_metadataCache.get();
    }

    ITolvaHiveClient* TolvaDataEngine::GetClient() const
    {
        if (nullptr == m_client)
        {
            m_client = m_statement->GetClient();
        }
        return m_client;
    }

    TolvaDataEngine::~TolvaDataEngine()
    {
        KELVO_LOG_TRACE(m_logger, DATA_ENGINE_NAMESPACE, DATA_ENGINE_CLASS, "%s", "~QODataEngine");
        m_metadataCache.reset();
    }

    const char* TolvaDataEngine::GetTextLabel() const
    {
        return m_settings->m_useNativeQuery ? "Incoming HiveQL" : "Incoming SQL";
    }

    std::unique_ptr<DSI::IQueryExecutor> TolvaDataEngine::Prepare(const kelvo_wstring& in_sqlQuery, bool in_isAutoIPD)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_logger, DATA_ENGINE_NAMESPACE, DATA_ENGINE_CLASS);
        m_isPrepared = true;
        m_driverOnlyTable.clear();
        m_engineRefusal.reset();
        m_reusable.reset();
        m_isPlainPushedQuery = false;
        // Read before the preparation reads anything: a change meanwhile leaves a key that
        // matches no longer.
        const bool isKeyed = IsDirectExecute() && !m_isTranslationOnly && !m_settings->m_useNativeQuery;
        const PreparationKey key = isKeyed ? ReadPreparationKey() : PreparationKey();
        if (0 == in_sqlQuery.GetLength())
        {
            throw Support::ErrorException(Support::DIAG_INVALID_STR_OR_BUFFER_LENGTH, 100,
                                          kelvo_wstring(u"TolvaEmptyStatementString"));
        }
        // Statement texts may carry secrets (SET clauses): never above DEBUG.
        kelvo_string received = in_sqlQuery.GetAsUTF8();
        KELVO_LOG_DEBUG(m_logger, DATA_ENGINE_NAMESPACE, DATA_ENGINE_CLASS, "%s: %s", GetTextLabel(), received.c_str());

        m_insertClause.clear();
        // The received text is read again only to count the markers of native text whose
        // parameters are described; otherwise it becomes the text cleaned below.
        const bool isMarkerCounted =
            m_settings->m_isNativeParameterizedQueryEffective && m_settings->m_isPopulateParametersForNativeQuery;
        kelvo_string text = isMarkerCounted ? received : std::move(received);
        const bool isBlanked = TolvaStatementText::BlankTrailingSemicolons(text);
        // The wide text of the narrow one, as the engine reads it once semicolons were blanked.
        m_preparedText = isBlanked ? kelvo_wstring::CreateFromUTF8(text) : kelvo_wstring();
        // The text as the engine's road reads it before the qualifiers go; native text never
        // takes that road.
        kelvo_string preparedNarrow = m_settings->m_useNativeQuery ? kelvo_string() : text;

        if (TolvaStatementText::IsTempSchemaOperation(text))
        {
            std::vector<Support::LocalizableString> parameters;
            parameters.emplace_back(kelvo_wstring::CreateFromUTF8("SQL String is: " + text));
            throw Support::ErrorException(Support::DIAG_INVALID_SCHEMA_NAME, 100,
                                          kelvo_wstring(u"InvalidSparkTempTableOperation"), parameters);
        }
        // Both qualifiers go in one pass over the text where the catalog's removal cannot change
        // what is read of its beginning: the statement begins with a word (nothing before it to
        // remove, and it stays), neither SET (whose text keeps the catalog) nor BEGIN (whose
        // second word counts too).
        const std::size_t firstWord = std::min(text.find_first_not_of(" \v\n\t\r\f"), text.size());
        const char firstLetter = (firstWord < text.size()) ? static_cast<char>(text[firstWord] | 0x20) : '\0';
        const char* const begun = text.data() + firstWord;
        const bool isOnePass = !m_settings->m_isUseLegacyCatalogAndTempSchemaRemovalLogic && ('a' <= firstLetter) &&
                               (firstLetter <= 'z') && !Support::StartsWithNoCase(begun, text.size() - firstWord, "set ") &&
                               !Support::StartsWithNoCase(begun, text.size() - firstWord, "begin");
        if (isOnePass)
        {
            TolvaStatementText::TrimLeadingBlanks(text);
            ThriftExtension::TEUtils::RemoveTempSchemaAndCatalogFromQueryString("#[Tt][Ee][Mm][Pp]", "[Ss][Pp][Aa][Rr][Kk]",
                                                                                text, m_logger);
        }
        else if (m_settings->m_isUseLegacyCatalogAndTempSchemaRemovalLogic)
        {
            TolvaStatementText::RemoveTempSchemaQualifiers(text);
        }
        else
        {
            ThriftExtension::TEUtils::RemoveCatalogOrTempSchemaFromQueryString("#[Tt][Ee][Mm][Pp]", text, true, m_logger);
        }
        TolvaStatementText::TrimLeadingBlanks(text);
        NotifyTransactionStatement(text);
        // A statement that may change a table's definition: what the connection's statements
        // learnt of tables goes now, and again when it runs (translated alone, it never runs).
        if (!m_isTranslationOnly && TolvaTableColumnsStore::MayChangeDefinitions(text))
        {
            m_statement->GetTableColumnsStore()->Clear();
        }
        if (!isOnePass && !Support::StartsWithNoCase(text, "set "))
        {
            if (m_settings->m_isUseLegacyCatalogAndTempSchemaRemovalLogic)
            {
                TolvaStatementText::RemoveSyntheticCatalogQualifiers(text);
            }
            else
            {
                ThriftExtension::TEUtils::RemoveCatalogOrTempSchemaFromQueryString("[Ss][Pp][Aa][Rr][Kk]", text, false,
                                                                                  m_logger);
            }
        }
        // The server has no procedures that return a value, and the engine none to run: such
        // a call is refused as what it is, before any look-up reaches the server.
        if (TolvaStatementText::IsCallWithReturnValue(text))
        {
            throw Support::ErrorException(Support::DIAG_OPTL_FEAT_NOT_IMPLD, 100, kelvo_wstring(u"TolvaCallReturnValueUsed"));
        }
        const bool isCall = TolvaStatementText::ExtractProcedureCall(text);
        // The cleaned text is kept once, as the member, for the fallback and the executors.
        m_ansiText = std::move(text);
        const kelvo_string& cleaned = m_ansiText;
        if (!m_settings->m_useNativeQuery && !isCall)
        {
            // The engine's road reads the received text no more: a large statement's copy
            // is not held while the engine builds its trees (only a counted text kept its
            // own copy; otherwise it became the cleaned text).
            if (isMarkerCounted)
            {
                kelvo_string().swap(received);
            }
            // Otherwise the engine reads the received text itself (not copied: it may be the
            // caller's) when its UTF-8 form holds it whole; native text is never scanned for that.
            const kelvo_wstring* const preparedWide =
                isBlanked ? &m_preparedText : (IsKeptByUtf8(in_sqlQuery) ? &in_sqlQuery : nullptr);
            std::unique_ptr<DSI::IQueryExecutor> executor =
                PrepareThroughSqlEngine(cleaned, std::move(preparedNarrow), preparedWide, isCall, in_isAutoIPD);
            // Only the engine's first reading of the text, made into a query for the server.
            if ((nullptr != executor) && isKeyed && m_isPlainPushedQuery && !m_engineRefusal && (0 != key.m_connectionProperties) &&
                (0 == executor->GetNumParams()) && IsKeyedText() && !HoldsUnkeyedCharacter(in_sqlQuery))
            {
                m_reusable.emplace(ReusablePreparation{in_sqlQuery, key});
            }
            return executor;
        }

        if (isMarkerCounted)
        {
            const std::size_t markers = TolvaStatementText::CountParameterMarkers(received);
            CheckParameterMarkerCount(markers);
            std::unique_ptr<TolvaQueryExecutor> executor = CreateNativeExecutor(cleaned, false);
            executor->SetNumParams(static_cast<std::uint16_t>(markers));
            return executor;
        }
        if (!m_settings->m_useNativeQuery)
        {
            // A call, which the engine does not run: it goes as written, and its parameters
            // as any refused text's do (beside the text where the server takes them, else
            // written in), so it is described and runs with its markers.
            return CreateFallbackExecutor(cleaned, isCall);
        }
        std::unique_ptr<TolvaQueryExecutor> executor = CreateNativeExecutor(cleaned, isCall);
        if (0 != TolvaStatementText::CountParameterMarkers(cleaned))
        {
            executor->SetHoldsBareMarkers();
        }
        return executor;
    }

    std::unique_ptr<DSI::IQueryExecutor> TolvaDataEngine::TryPrepareWithSqlEngine(const kelvo_wstring& in_text,
                                                                                   bool in_isAutoIPD,
                                                                                   bool in_isSubQuery,
                                                                                   kelvo_string&& in_utf8Text)
    {
        try
        {
            return PrepareWithSqlEngine(in_text, in_isAutoIPD, std::move(in_utf8Text));
        }
        catch (const Support::ErrorException& e)
        {
            NoteParseFailure(e, in_isSubQuery);
            // A text the parser refused opened no table, nor did one the engine refused
            // before it looked its tables up (a window function, RLIKE): where it names a
            // table only the driver has, the server would only answer that it has no such
            // table, so the engine's own reason is given instead (the statement is refused,
            // not sent). The server never holds the environment table, whatever refused the
            // text; a temporary table stands on a server table the server may read in the
            // driver's place, so only the parser's refusal keeps a text over one from it.
            if (m_driverOnlyTable.empty())
            {
                const kelvo_string text = in_text.GetAsUTF8();
                const bool parserRefused = (nullptr != dynamic_cast<const SQLEngine::PSParserException*>(&e));
                if (TolvaStatementText::NamesSystemEnvironmentTable(text))
                {
                    m_driverOnlyTable = std::string(TolvaMetadataCache::SYNTHETIC_CATALOG) + "." +
                                        TolvaMetadataCache::SYSTEM_ENV_NAME + "." + TolvaMetadataCache::SYSTEM_ENV_NAME;
                }
                else if (const kelvo_string temporary = parserRefused ? TolvaStatementText::FindTemporaryTableName(text) : kelvo_string();
                         parserRefused && IsTempTable(temporary))
                {
                    m_driverOnlyTable = temporary;
                }
            }
        }
        return nullptr;
    }

    std::unique_ptr<DSI::IQueryExecutor> TolvaDataEngine::PrepareThroughSqlEngine(
        const kelvo_string& in_cleanedText,
        kelvo_string&& io_preparedText,
        const kelvo_wstring* in_preparedWide,
        bool in_isCall,
        bool in_isAutoIPD)
    {
        // The text given is the caller's, handed over: rewritten in place. Nearly every text
        // comes decoded and holds no "#" to quote: it runs through none of the lines that quote
        // and decode.
        kelvo_string& prepared = io_preparedText;
        if ((nullptr == in_preparedWide) || (kelvo_string::npos != prepared.find('#'))) [[unlikely]]
        {
            in_preparedWide = QuoteAndDecode(prepared, in_preparedWide);
        }
        KELVO_LOG_DEBUG(m_logger, DATA_ENGINE_NAMESPACE, DATA_ENGINE_CLASS, "%s (synthetic identifiers removed): %s",
                        GetTextLabel(), m_ansiText.c_str());
        // The engine's grammar knows the row limit as LIMIT; the standard OFFSET/FETCH form
        // becomes that (the server reads neither form as the engine does). The engine reads
        // wide text: the prepared text's, decoded again only when the rewrite changed it.
        // The prepared wide text is read no more once rewritten: the rewritten one takes its place.
        if (TolvaStatementText::RewriteOffsetFetch(prepared)) [[unlikely]]
        {
            m_preparedText = kelvo_wstring::CreateFromUTF8(prepared);
            in_preparedWide = &m_preparedText;
        }
        const kelvo_wstring& engineText = *in_preparedWide;
        // The narrow form is the engine text's UTF-8 form (the wide text given is read whole by
        // its UTF-8 form, and a decoded one is the decoding of valid UTF-8): the parser scans it
        // instead of converting the wide text again, and frees it before the trees are built.
        // It is read again only when the engine refuses the text, and comes back from the wide
        // one then.
        if (std::unique_ptr<DSI::IQueryExecutor> executor = TryPrepareWithSqlEngine(engineText, true, false, std::move(prepared)))
        {
            return executor;
        }
        prepared = engineText.GetAsUTF8();
        return PrepareRefusedText(in_cleanedText, prepared, in_isCall, in_isAutoIPD);
    }

    const kelvo_wstring* TolvaDataEngine::QuoteAndDecode(kelvo_string& io_preparedText, const kelvo_wstring* in_preparedWide)
    {
        const std::size_t unquotedSize = io_preparedText.size();
        TolvaStatementText::QuoteTempSchemaQualifiers(io_preparedText);
        // A quote lengthens the text; without one the wide text the engine reads is the one
        // given, and a large statement is not decoded a second time.
        if ((nullptr == in_preparedWide) || (io_preparedText.size() != unquotedSize))
        {
            m_preparedText = kelvo_wstring::CreateFromUTF8(io_preparedText);
            return &m_preparedText;
        }
        return in_preparedWide;
    }

    std::unique_ptr<DSI::IQueryExecutor> TolvaDataEngine::PrepareRefusedText(const kelvo_string& in_cleanedText,
                                                                              kelvo_string& io_preparedText,
                                                                              bool in_isCall,
                                                                              bool in_isAutoIPD)
    {
        kelvo_string& prepared = io_preparedText;
        if (m_settings->m_isFixUnquotedDefaultSchemaNameInQuery)
        {
            const kelvo_string before = prepared;
            TolvaStatementText::QuoteDefaultSchemaQualifiers(prepared);
            if (before != prepared)
            {
                m_preparedText = kelvo_wstring::CreateFromUTF8(prepared);
                KELVO_LOG_DEBUG(m_logger, DATA_ENGINE_NAMESPACE, DATA_ENGINE_CLASS, "%s (quoted default schema): %s",
                                GetTextLabel(), prepared.c_str());
                if (std::unique_ptr<DSI::IQueryExecutor> executor = TryPrepareWithSqlEngine(m_preparedText, in_isAutoIPD, false))
                {
                    return executor;
                }
            }
        }
        kelvo_string clause;
        kelvo_string select;
        if (TolvaStatementText::SplitInsertSelect(prepared, clause, select))
        {
            m_insertClause = clause;
            m_preparedText = kelvo_wstring::CreateFromUTF8(select);
            KELVO_LOG_DEBUG(m_logger, DATA_ENGINE_NAMESPACE, DATA_ENGINE_CLASS, "INSERT INTO/OVERWRITE clause: %s",
                            clause.c_str());
            KELVO_LOG_DEBUG(m_logger, DATA_ENGINE_NAMESPACE, DATA_ENGINE_CLASS, "SELECT sub-query: %s", select.c_str());
            if (std::unique_ptr<DSI::IQueryExecutor> executor = TryPrepareWithSqlEngine(m_preparedText, in_isAutoIPD, true))
            {
                return executor;
            }
        }
        else
        {
            m_insertClause.clear();
        }
        RefuseDriverOnlyStatement();
        kelvo_string rewritten;
        if (TolvaStatementText::RewriteCreateTableAsSelect(in_cleanedText, rewritten))
        {
            return CreateFallbackExecutor(rewritten, false);
        }
        const TolvaSelectTop top = TolvaStatementText::GetSelectTop(in_cleanedText);
        if (TolvaSelectTop::Percent == top)
        {
            throw Support::ErrorException(Support::DIAG_OPTL_FEAT_NOT_IMPLD, 100, kelvo_wstring(u"TolvaTopPercentUsed"));
        }
        // Where translation alone left a look-up out, the engine's refusal says nothing of
        // the text: it is answered as written.
        if ((TolvaStatementText::HoldsOdbcEscape(in_cleanedText) || (TolvaSelectTop::Rows == top)) &&
            !m_isLookupLeftOut)
        {
            // The server reads no escape clause and no TOP and would only report a syntax
            // error there: the engine's own reason (the function it does not know, TOP n
            // PERCENT) is reported.
            return PrepareWithSqlEngine(kelvo_wstring::CreateFromUTF8(prepared), in_isAutoIPD);
        }
        return CreateFallbackExecutor(in_cleanedText, in_isCall);
    }

    std::unique_ptr<DSI::IQueryExecutor> TolvaDataEngine::CreateFallbackExecutor(const kelvo_string& in_text, bool in_isCall)
    {
        std::unique_ptr<TolvaQueryExecutor> executor = CreateNativeExecutor(in_text, in_isCall);
        // The server would refuse the bare markers: the values go beside the text where the
        // server takes them, else the executor writes them in.
        std::vector<std::size_t> markers = TolvaStatementText::FindParameterMarkers(in_text);
        if (!markers.empty())
        {
            CheckParameterMarkerCount(markers.size());
            executor->SetFallbackParameters(std::move(markers), m_settings->m_isNativeParameterSupported);
        }
        return executor;
    }

    void TolvaDataEngine::CheckParameterMarkerCount(std::size_t in_markers)
    {
        if (in_markers > DATA_ENGINE_MAX_PARAMETERS)
        {
            std::vector<Support::LocalizableString> parameters;
            parameters.emplace_back(kelvo_wstring::CreateFromUTF8(std::to_string(in_markers)));
            parameters.emplace_back(kelvo_wstring::CreateFromUTF8(std::to_string(DATA_ENGINE_MAX_PARAMETERS)));
            throw Support::ErrorException(Support::DIAG_WRONG_NUM_PARAMS, 100, kelvo_wstring(u"TolvaTooManyParameterMarkers"),
                                          parameters);
        }
    }

    void TolvaDataEngine::RefuseDriverOnlyStatement() const
    {
        if (m_driverOnlyTable.empty() || !m_engineRefusal)
        {
            return;
        }
        std::vector<Support::LocalizableString> parameters;
        parameters.emplace_back(kelvo_wstring::CreateFromUTF8(m_driverOnlyTable));
        parameters.push_back(m_engineRefusal->GetLocalizableDiagnostic());
        // The refusal's own SQLSTATE where it has one (the server's, for the same statement).
        throw Support::ErrorException(m_engineRefusal->GetDiagState(), m_engineRefusal->GetCustomState(),
                                      Support::LocalizableDiagnostic(100, kelvo_wstring(u"TolvaDriverOnlyStatementRefused"),
                                                                     std::move(parameters)));
    }

    void TolvaDataEngine::NoteParseFailure(const Support::ErrorException& in_exception, bool in_isSubQuery)
    {
        m_engineRefusal.emplace(in_exception);
        // A table translation alone did not look up is not known to be missing.
        if (!m_isLookupLeftOut || (Support::DIAG_BASE_TABLE_OR_VIEW_MISSING != in_exception.GetDiagState()))
        {
            ClassifyParseFailure(in_exception);
        }
        const std::string message = in_exception.what();
        if (in_isSubQuery)
        {
            KELVO_LOG_DEBUG(m_logger, DATA_ENGINE_NAMESPACE, DATA_ENGINE_CLASS,
                            "Failed to parse SELECT sub-query of INSERT INTO SELECT statement. %s", message.c_str());
        }
        else
        {
            KELVO_LOG_INFO(m_logger, DATA_ENGINE_NAMESPACE, DATA_ENGINE_CLASS,
                           "Exception caught while parsing statement: %s", message.c_str());
        }
    }

    void TolvaDataEngine::ClassifyParseFailure(const Support::ErrorException& in_exception)
    {
        switch (in_exception.GetDiagState())
        {
            case Support::DIAG_COMM_LINK_FAILURE:
            case Support::DIAG_BASE_TABLE_OR_VIEW_EXISTS:
            case Support::DIAG_BASE_TABLE_OR_VIEW_MISSING:
            case Support::DIAG_OPER_CANCELED:
                throw;
            default:
                break;
        }
        if (nullptr != dynamic_cast<const SQLEngine::PSNestingTooDeepException*>(&in_exception))
        {
            throw;
        }
        const kelvo_string key = in_exception.GetLocalizableDiagnostic().GetMessageKey().GetAsUTF8();
        for (const char* rethrown : DATA_ENGINE_RETHROWN_KEYS)
        {
            if (Support::EqualsNoCase(key, rethrown))
            {
                throw;
            }
        }
    }

    Support::SharedPtr<SQLEngine::DSIExtCustomScalarFunction> TolvaDataEngine::OpenScalarFunction(const kelvo_wstring& in_name,
                                                                                                  std::size_t in_argumentCount)
    {
        return TolvaServerScalarFunction::Open(in_name, in_argumentCount);
    }

    std::unique_ptr<DSI::IQueryExecutor> TolvaDataEngine::PrepareWithSqlEngine(const kelvo_wstring& in_text,
                                                                                bool,
                                                                                kelvo_string&& in_utf8Text)
    {
        return DSIExtSqlDataEngine::PrepareUtf8(in_text, std::move(in_utf8Text));
    }

    std::unique_ptr<DSI::IQueryExecutor> TolvaDataEngine::CreateQueryExecutor(std::unique_ptr<SQLEngine::AEStatements> in_statements)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_logger, DATA_ENGINE_NAMESPACE, DATA_ENGINE_CLASS);
        SQLEngine::AEStatement* const statement =
            ((nullptr == in_statements) || (0 == in_statements->GetCount())) ? nullptr : in_statements->GetStatement(0);
        if (nullptr == statement) [[unlikely]]
        {
            return DSIExtSqlDataEngine::CreateQueryExecutor(std::move(in_statements));
        }
        const SQLEngine::AENodeType kind = statement->GetNodeType();
        if ((SQLEngine::AE_NT_STMT_CREATETABLEASSELECT == kind) && !m_settings->m_isEnableTranslationForCTAS)
        {
            throw Support::ErrorException(Support::DIAG_GENERAL_ERROR, 200, kelvo_wstring(u"TETranslationForCtasDisabled"));
        }
        // The dump is asked for only at the most detailed level: the common statement does
        // not call out for it.
        if ((nullptr != m_logger) && (Support::LOG_TRACE <= m_logger->GetLogLevel()))
        {
            LogAETreeXML(statement);
        }
        // Only an INSERT can be one of VALUES rows.
        if ((SQLEngine::AE_NT_STMT_INSERT == kind) && IsInsertValuesStatement(statement))
        {
            CheckInsertValuesSupported(*m_settings);
        }
        if ((SQLEngine::AE_NT_STMT_CREATETABLE == kind) || (SQLEngine::AE_NT_STMT_DROPTABLE == kind)) [[unlikely]]
        {
            return DSIExtSqlDataEngine::CreateQueryExecutor(std::move(in_statements));
        }

        TolvaPushdownStatement pushdown;
        pushdown.m_dataEngine = this;
        pushdown.m_statement = statement;
        pushdown.m_parseTree = TakeParseTree();
        pushdown.m_logger = m_logger;
        // The generator asks the cache only of the tables it writes, each opened through this
        // engine (which made the cache then): a statement without one needs none.
        pushdown.m_metadataCache = m_metadataCache.get();
        pushdown.m_settings = m_settings;
        pushdown.m_insertClause = m_insertClause;
        pushdown.m_catalog = m_currentCatalog;
        std::unique_ptr<TolvaPushdownGenerator> generator = CreatePushdownGenerator(std::move(pushdown));
        kelvo_string text;
        generator->Generate(text);
        if (generator->IsSysEnvTableQuery()) [[unlikely]]
        {
            generator.reset();
            return DSIExtSqlDataEngine::CreateQueryExecutor(std::move(in_statements));
        }
        m_isPlainPushedQuery = (SQLEngine::AE_NT_STMT_QUERY == kind) && m_insertClause.empty() && !generator->IsInsertValues();
        return std::make_unique<TolvaQueryExecutor>(std::move(in_statements), std::move(generator), std::move(text),
                                                    m_statement, GetContextHolder(), m_settings, m_currentDatabaseManager,
                                                    m_ansiText);
    }

    TolvaDataEngine::PreparationKey TolvaDataEngine::ReadPreparationKey() const
    {
        PreparationKey key;
        const DSI::IConnection* const connection = m_statement->GetDSIStatement()->GetParentConnection();
        key.m_connectionProperties = (nullptr == connection) ? 0 : connection->GetPropertyGeneration();
        const TolvaTableColumnsStore* const store = m_statement->GetTableColumnsStore();
        key.m_keptColumns = (nullptr == store) ? 0 : store->GetChangeCount();
        const TolvaSettings& s = *m_settings;
        // One bit each, spelled out: each switch is read once, by its own load.
        const auto bit = [](bool in_isSet, unsigned in_at) { return (in_isSet ? 1U : 0U) << in_at; };
        key.m_sessionSwitches = bit(static_cast<bool>(s.m_useNativeQuery), 0) | bit(static_cast<bool>(s.m_isServerSupportsCatalogs), 1) |
                                bit(static_cast<bool>(s.m_isServerSupportsQuarventisCatalogSsp), 2) |
                                bit(static_cast<bool>(s.m_isServerProtocolV1OrLater), 3) |
                                bit(static_cast<bool>(s.m_isServerProtocolV2OrLater), 4) |
                                bit(static_cast<bool>(s.m_isServerProtocolV2OrLaterForSchemas), 5) |
                                bit(static_cast<bool>(s.m_isDirectResultsEnabledForSession), 6);
        key.m_serverType = s.m_serverType;
        return key;
    }

    bool HoldsUnkeyedCharacter(const kelvo_wstring& in_text)
    {
        // A temporary table or its schema ('#'), an escape clause ('{'), a parameter marker
        // ('?'): each reads what the key does not hold. Also inside literals and comments,
        // where they change nothing: such a text is only prepared each time.
        const char16_t* const units = in_text.GetConstBuffer();
        for (std::int32_t index = 0; index < in_text.GetLength(); ++index)
        {
            if ((u'#' == units[index]) || (u'{' == units[index]) || (u'?' == units[index]))
            {
                return true;
            }
        }
        return false;
    }

    bool TolvaDataEngine::IsKeyedText() const
    {
        const kelvo_string& text = m_ansiText;
        // A statement that tells the connection something, or that drops the kept columns,
        // does so at each preparation; the driver-only table and the global temporary views
        // are read anew at each (their columns are not kept).
        if (MayBeTransactionStatement(text) || TolvaTableColumnsStore::MayChangeDefinitions(text) ||
            TolvaStatementText::NamesSystemEnvironmentTable(text))
        {
            return false;
        }
        const std::string& views = m_settings->m_globalTempViewSchemaName;
        const auto sameLetter = [](char in_left, char in_right) {
            return std::tolower(static_cast<unsigned char>(in_left)) == std::tolower(static_cast<unsigned char>(in_right));
        };
        return views.empty() || (text.end() == std::search(text.begin(), text.end(), views.begin(), views.end(), sameLetter));
    }

    bool TolvaDataEngine::IsDirectPreparationReusable(const kelvo_wstring& in_text) const
    {
        if (!m_reusable || !(m_reusable->m_text == in_text) || !(ReadPreparationKey() == m_reusable->m_key))
        {
            return false;
        }
        if (nullptr == m_currentDatabaseManager)
        {
            return true;
        }
        // A fresh engine takes both from the manager when it is made.
        try
        {
            return (m_currentDatabaseManager->GetCurrentCatalog() == m_currentCatalog) &&
                   (m_currentDatabaseManager->GetCurrentDatabase() == m_currentDatabase);
        }
        catch (...)
        {
            // A fresh preparation reports what failed.
            return false;
        }
    }

    void TolvaDataEngine::LogAETreeXML(SQLEngine::AEStatement* in_statement)
    {
        if ((nullptr == m_logger) || (Support::LOG_TRACE > m_logger->GetLogLevel()))
        {
            return;
        }
        if (!m_aeTreeXmlGenerator)
        {
            m_aeTreeXmlGenerator = std::make_unique<TolvaAETreeXmlGenerator>();
        }
        std::string xml;
        m_aeTreeXmlGenerator->Generate(in_statement, xml);
        KELVO_LOG_INFO(m_logger, DATA_ENGINE_NAMESPACE, DATA_ENGINE_CLASS, "AE Tree dump: %s", xml.c_str());
    }

    std::unique_ptr<TolvaQueryExecutor> TolvaDataEngine::CreateNativeExecutor(const kelvo_string& in_text, bool in_isCall)
    {
        return std::make_unique<TolvaQueryExecutor>(in_text, m_statement, m_settings, m_currentDatabaseManager, in_isCall);
    }

    void TolvaDataEngine::NotifyTransactionStatement(const kelvo_string& in_text)
    {
        // The text is read before the connection is asked whether transactions are on (which
        // asks its session each time).
        if (!MayBeTransactionStatement(in_text))
        {
            return;
        }
        ITolvaDataEngineConnection* const connection = m_statement->GetDataEngineConnection();
        if (m_isTranslationOnly || (nullptr == connection) || !connection->IsTransactionEnabled())
        {
            return;
        }
        switch (TolvaStatementText::GetTransactionKind(in_text))
        {
            case TolvaStatementText::TRANSACTION_BEGIN: connection->NotifyBegin(); break;
            case TolvaStatementText::TRANSACTION_COMMIT: connection->NotifyCommit(); break;
            case TolvaStatementText::TRANSACTION_ROLLBACK: connection->NotifyRollback(); break;
            case TolvaStatementText::TRANSACTION_NONE: break;
        }
    }
}
