#include "SQLizer/SQLizerBase.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "SQLEngine/DSIExt/DSIExtResultSet.h"
#include "SQLEngine/Parser/PSParserThrow.h"
#include "SQLizer/SQLizerAETreeAnalyzer.h"
#include "SQLizer/SQLizerAETreeVisitor.h"
#include "SQLizer/SQLizerAliasManager.h"
#include "SQLizer/SQLizerBaseDetail.h"
#include "SQLizer/SQLizerNodes.h"
#include "SQLizer/SQLizerOptions.h"
#include "SQLizer/SQLizerQueryScopeManager.h"
#include "Support/KelvoStringUtils.h"
#include "Support/KelvoTextEscapes.h"
#include "Support/ShortStack.h"
#include "Support/ThreadKept.h"
#include "Support/TypedDataWrapper/AsciiWidening.h"

#include <unicode/unistr.h>

// SQLizerBase: making, binding and releasing the generator, the entry that writes a statement,
// and the kinds it refuses. The clauses are written by SQLizerBase*.cpp beside it.

namespace Kelvo::SQLizer
{
    using namespace Kelvo::SQLEngine;
    using namespace SQLizerBaseDetail;

    void AppendText(std::string& io_text, std::string_view in_part)
    {
        io_text.append(in_part);
    }

    SQLizerBase::SQLizerBase(
        void* in_opaque,
        AEStatement* in_root,
        std::unique_ptr<SQLizerAETreeAnalyzer> in_analyzer,
        Support::ILogger* in_logger,
        const Tolva::TolvaSettings* in_settings,
        std::string in_catalogName) :
        SQLizerBase(in_opaque,
                    in_root,
                    *(in_analyzer ? in_analyzer : (in_analyzer = std::make_unique<SQLizerAETreeAnalyzer>())),
                    in_logger,
                    in_settings,
                    std::move(in_catalogName))
    {
        // Taken over once the generator is made: a failed making frees it with the argument.
        m_ownedAnalyzer = std::move(in_analyzer);
    }

    SQLizerBase::SQLizerBase(void* in_opaque,
                             AEStatement* in_root,
                             SQLizerAETreeAnalyzer& in_analyzer,
                             Support::ILogger* in_logger,
                             const Tolva::TolvaSettings* in_settings,
                             std::string in_catalogName) :
        m_analyzer(&in_analyzer),
        m_scopeManager(in_root, &m_clauses, m_analyzer),
        m_options(&m_scopeManager),
        m_aliasManager(&m_clauses, &m_scopeManager, &m_options),
        m_visitor(this, &m_scopeManager),
        m_catalogName(std::move(in_catalogName)),
        m_root(in_root),
        m_opaque(in_opaque),
        m_logger(in_logger),
        m_settings(in_settings)
    {
        m_scopeManager.SetAliasManager(&m_aliasManager);
        m_analyzer->SetOptions(&m_options);
        m_analyzer->SetScopeManager(&m_scopeManager);
    }

    SQLizerBase::~SQLizerBase()
    {
        // The room a qualifier took is kept for the thread's next generator (see
        // WriteColumnQualifier), unless the name was very long.
        std::string& text = m_lastQualifier.m_text;
        if ((text.capacity() <= IN_PLACE_CAPACITY) || (text.capacity() > MAX_KEPT_QUALIFIER))
        {
            return;
        }
        std::string* const kept = KeptQualifierText();
        if ((nullptr != kept) && (kept->capacity() < text.capacity()))
        {
            text.clear();
            kept->swap(text);
        }
    }

    bool SQLizerBase::ReleaseStatement()
    {
        // Both tables are emptied whatever the other's answer; the rest is made as new when
        // the generator is bound again.
        const bool isScopeKeepable = m_scopeManager.ReleaseStatement();
        const bool isAliasKeepable = m_aliasManager.ReleaseStatement();
        return isScopeKeepable && isAliasKeepable && (m_lastQualifier.m_text.capacity() <= MAX_KEPT_QUALIFIER);
    }

    void SQLizerBase::RebindStatement(void* in_opaque,
                                      AEStatement* in_root,
                                      Support::ILogger* in_logger,
                                      const Tolva::TolvaSettings* in_settings,
                                      std::string&& in_catalogName)
    {
        m_scopeManager.RebindStatement(in_root);
        m_visitor.Reset();
        m_clauses.Reset();
        m_lastQualifier.m_relation = nullptr;
        m_lastQualifier.m_scope = nullptr;
        m_lastQualifier.m_build = 0;
        m_lastQualifier.m_text.clear();
        TakeTextIfChanged(m_catalogName, std::move(in_catalogName));
        m_root = in_root;
        m_opaque = in_opaque;
        m_logger = in_logger;
        m_settings = in_settings;
        m_qualifyDefaultSchema = true;
        m_lastTextLength = 0;
        m_isShortRoads = true;
    }

    std::string* SQLizerBase::KeptQualifierText()
    {
        return Support::ThreadKept<std::string, WrittenQualifier>::Get();
    }

    void SQLizerBase::Generate(std::string& out_text)
    {
        // Written into a text of its own: a refused statement leaves the caller's text as
        // it was, with no part written.
        std::string text;
        WriteStatement(text);
        out_text = std::move(text);
    }

    void SQLizerBase::WriteStatement(std::string& io_text)
    {
        if (nullptr == m_root)
        {
            PS_THROW_INVALID_ARG(SQLIZER_BASE_UNIT);
        }
        m_aliasManager.Reset();
        m_scopeManager.Reset();
        m_clauses.Reset();
        // A first text gets room by the tree's size (some ten to twenty bytes per node in the statements
        // seen, a name or a value and its punctuation): no step of growth per few nodes. The
        // room stays within the allocator's per-thread cache of freed blocks (requests up to
        // about 1 KiB), where the text of the statement before, freed, is found again at once;
        // a larger request searches the heap and first merges the small blocks freed before
        // it, some thousands of instructions. A longer text grows by doubling, a copy or two
        // against writing it.
        constexpr std::size_t BYTES_PER_NODE = 24;
        constexpr std::size_t MAX_FIRST_ROOM = 1024;
        io_text.reserve((0 != m_lastTextLength) ? m_lastTextLength
                                                : std::min(BYTES_PER_NODE * m_scopeManager.GetNodeCount(), MAX_FIRST_ROOM));
        AppendNode(m_root, io_text);
        m_lastTextLength = io_text.size();
    }

    // Kinds the generic generator writes no text for refuse the whole statement.
#define SQLIZER_REFUSE(in_operation, in_class)                                  \
    void SQLizerBase::in_operation(in_class* in_node, std::string& out_text)     \
    {                                                                           \
        DefaultHandle(reinterpret_cast<AENode*>(in_node), out_text);            \
    }


    SQLIZER_REFUSE(HandleAlterTable, AENode)
    SQLIZER_REFUSE(HandleCreateIndex, AECreateIndex)
    SQLIZER_REFUSE(HandleCreateTable, AECreateTable)
    SQLIZER_REFUSE(HandleCreateView, AENode)
    SQLIZER_REFUSE(HandleDropIndex, AEDropIndex)
    SQLIZER_REFUSE(HandleDropTable, AEDropTable)
    SQLIZER_REFUSE(HandleDropView, AENode)
    SQLIZER_REFUSE(HandleGrant, AENode)
    SQLIZER_REFUSE(HandleInsert, AEInsert)
    SQLIZER_REFUSE(HandleInsertDefaults, AEInsertDefaults)
    SQLIZER_REFUSE(HandleProcedure, AEProcedure)
    SQLIZER_REFUSE(HandleRevoke, AENode)
    SQLIZER_REFUSE(HandleSetCatalog, AENode)
    SQLIZER_REFUSE(HandleSetSchema, AENode)
    SQLIZER_REFUSE(HandleDefault, AEDefault)
    SQLIZER_REFUSE(HandleProcedureCall, AEProcedureCall)
#undef SQLIZER_REFUSE
}
