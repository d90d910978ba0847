#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "SQLEngine/Parser/PSNodeArena.h"
#include "SQLEngine/Parser/PSNonTerminalParseNode.h"
#include "SQLEngine/Parser/PSParserException.h"
#include "Support/Assertions.h"
#include "Support/kelvo_wstring.h"

namespace Kelvo::DSI
{
    class IConnection;
}

struct PSLTYPE;

namespace Kelvo::SQLEngine
{
    class PSLexer;
    class PSLimitChecker;
    class PSParseNode;

    /// Runs the scanner and the grammar over one statement and offers the grammar's actions
    /// the operations that create parse nodes. Every node it creates is made in the arena of
    /// the builder responsible for it (GetArena), so no node is lost when a parse fails. The
    /// first parse error is recorded and turned into PSParserException when the grammar
    /// returns.
    class PSAbstractParseTreeBuilder
    {
    public:
        /// Converts the text to UTF-8 and checks its length against the data source's
        /// maximum statement length (SESqlErrorException) before anything is scanned. A caller
        /// that holds the text's UTF-8 form already (its GetAsUTF8 bytes) hands it over as
        /// in_utf8Text, which is scanned instead of a conversion of its own; empty converts.
        PSAbstractParseTreeBuilder(
            DSI::IConnection* in_connection,
            PSLimitChecker& in_limitChecker,
            const Support::kelvo_wstring& in_sqlText,
            std::string&& in_utf8Text = std::string());

        PSAbstractParseTreeBuilder(const PSAbstractParseTreeBuilder&) = delete;
        PSAbstractParseTreeBuilder& operator=(const PSAbstractParseTreeBuilder&) = delete;

        /// Takes a node back from the builder responsible for it; empty when it has none. A
        /// node of the builder's arena stays the arena's: deleting the pointer does nothing,
        /// and the node lives until the tree goes.
        virtual std::unique_ptr<PSParseNode> Release(PSParseNode* in_node) = 0;

        /// The arena the builder's nodes are made in (read without a virtual call: nearly
        /// every action asks for it).
        PSNodeArena& GetArena()
        {
            KELVO_ASSERT(nullptr != m_nodeArena);
            return *m_nodeArena;
        }

        /// True for the builder of a RETURN escape's inner statement.
        virtual bool IsNested() const = 0;

        virtual ~PSAbstractParseTreeBuilder();

        /// Scans and parses the statement. Throws PSParserException for a syntax error
        /// (42000, with the statement marked where the error lies), std::bad_alloc when
        /// memory ran out, PSParserLogicException when the scanner cannot start or the
        /// grammar failed without a reason, and passes on the limit checker's errors.
        void Parse();

        // Node operations of the grammar's actions: each returns the new node, which the
        // builder owns, or null when memory ran out.

        /// Inline, up to the node's making: the grammar makes one per interior node.
        PSNonTerminalParseNode* BuildNonTerminalNode(std::int32_t in_ntType)
        {
            try
            {
                PSNodeArena& arena = GetArena();
                char* const room = static_cast<char*>(arena.AllocateBytes(PSNodeArena::NodeBytes<PSNonTerminalParseNode>()));
                return PSNonTerminalParseNode::MakeAt(arena, room, in_ntType, nullptr, 0);
            }
            catch (const std::bad_alloc&)
            {
                return nullptr;
            }
        }

        PSParseNode* BuildFlagNode(std::int32_t in_ntType, std::int32_t in_flagValue);

        /// A null text is an assertion failure.
        PSParseNode* BuildIdentifierNode(const char* in_identifier, bool in_isQuoted);

        PSParseNode* BuildLiteralNode(const char* in_literal, std::int32_t in_literalType);
        /// The arena's one null node (PSNodeArena::SharedNull). Inline: most nodes the grammar
        /// builds have an omitted element.
        PSParseNode* BuildNullNode()
        {
            try
            {
                return &GetArena().SharedNull();
            }
            catch (const std::bad_alloc&)
            {
                return nullptr;
            }
        }

        /// The next "?" marker, numbered from 1 in text order. The 65,535th marker of a
        /// statement is refused (PSParserException, 42000): its number would be the default
        /// marker's.
        PSParseNode* BuildParameterNode();

        /// The marker of an argument left out of a procedure call (index 0xFFFF).
        PSParseNode* BuildDefaultParameterNode();

        PSParseNode* BuildScalarOrAggrFnNode(const char* in_functionName);

        /// A PS_NT_DATA_TYPE node over an interval data type node. A leading precision of 0
        /// or above 9, or a fractional precision above 9, is a PSParserException; without a
        /// precision node both are 9.
        PSParseNode* BuildIntervalDataTypeNode(
            std::int32_t in_intervalType,
            PSParseNode* in_leadingPrecisionNode,
            PSParseNode* in_fractionalSecondsPrecisionNode);

        /// An interval literal; precisions default to 2 and, with a seconds field, 6.
        PSParseNode* BuildIntervalLiteralNode(
            std::int32_t in_literalType,
            PSParseNode* in_signNode,
            PSParseNode* in_stringNode,
            PSParseNode* in_leadingPrecisionNode,
            PSParseNode* in_fractionalSecondsPrecisionNode);

        /// Parses the statement inside a RETURN escape's string and checks that the data
        /// source supports it; a RETURN escape inside another is refused.
        PSParseNode* BuildReturnEscapeNode(PSParseNode* in_columnNameListNode, PSParseNode* in_DMLQuery);

        /// Appends the target type of CAST or CONVERT to the target node.
        void AppendDataTypeArguments(PSParseNode* in_target, PSParseNode* in_dataTypeNode);

        /// A zero-filled buffer living until the parse ends (token texts); null when memory
        /// ran out.
        char* AllocateUTF8Buffer(std::size_t in_size) noexcept;

        /// Records the first error of the parse: the message of the key in the SQL engine's
        /// messages (the key's own text when there is none or the lookup fails) and the
        /// 1-based byte position just past the offending token. Throws nothing but
        /// std::bad_alloc (recorded as memory exhaustion).
        void SetError(const Support::kelvo_wstring& in_messageKey, std::int32_t in_position);

        void SetRootNode(PSParseNode* in_rootNode)
        {
            m_rootNode = in_rootNode;
        }

        PSParseNode* GetRootNode() const
        {
            return m_rootNode;
        }

        void SetBadAlloc()
        {
            m_badAlloc = true;
        }

        bool HasBadAlloc() const
        {
            return m_badAlloc;
        }

        const PSParserErrorData& GetErrorData() const
        {
            return m_errorData;
        }

        /// Whether a SELECT of the common forms may be read without the grammar's automaton
        /// (PSCommonSelectParser; on by default). Off, every statement goes through the
        /// grammar, which a test compares the trees of both roads with.
        void SetCommonSelectRoad(bool in_allowed)
        {
            m_commonSelectRoad = in_allowed;
        }

        /// Whether the last parse built its tree without the grammar's automaton.
        bool TookCommonSelectRoad() const
        {
            return m_tookCommonSelectRoad;
        }

        /// The scanner, taken on the first call of the parse: a statement the common SELECT
        /// reader cuts whole never needs one.
        PSLexer& GetLexer()
        {
            if (!m_lexer)
            {
                TakeLexer();
            }
            return *m_lexer;
        }

        PSLimitChecker& GetLimitChecker()
        {
            return *m_limitChecker;
        }

        /// The statement as UTF-8.
        const std::string& GetSqlText() const
        {
            return m_sqlText;
        }

        /// The same, for a reader that cuts tokens from it in place (pointers into it that the
        /// scanner's rules take are not const); it is not changed.
        std::string& GetSqlTextToRead()
        {
            return m_sqlText;
        }

        /// The statement with "<<< ??? >>>" at a 1-based byte position (clamped to the text
        /// and moved back to the start of a character), at most 1,000 characters of the
        /// statement on each side.
        static Support::kelvo_wstring MarkErrorPosition(const std::string& in_sqlText, std::int32_t in_position);

        /// A copy of in_length bytes of a token, NUL terminated, living until the parse ends;
        /// std::bad_alloc when memory ran out.
        char* CopyTokenText(const char* in_text, std::size_t in_length)
        {
            return m_tokenTexts.CopyChars(std::string_view(in_text, in_length));
        }

    protected:
        /// Names the arena the nodes are made in; each builder's constructor does.
        void SetArena(PSNodeArena& in_arena)
        {
            m_nodeArena = &in_arena;
        }

        PSParseNode* m_rootNode = nullptr;

    private:
        /// Constructs a node in the arena and returns it; null when memory ran out.
        template <typename TNode, typename... TArgs>
        TNode* MakeNode(TArgs&&... in_args);

        [[noreturn]] void ThrowParsingFailure() const;

        /// Takes the thread's kept scanner, or makes one (PSParserLogicException
        /// "LexerScannerInitFail" when it cannot).
        void TakeLexer();

        /// The root, the markers' numbering and the errors as before any parse. Inline: every
        /// parse starts so.
        void ForgetParse()
        {
            m_rootNode = nullptr;
            m_nextParamIndex = 1;
            m_badAlloc = false;
            // Only an error recorded changes the error data: a parse after none starts from it.
            if (m_errorData.m_hasError)
            {
                m_errorData = PSParserErrorData();
            }
        }

        /// Points the scanner at the statement's start; PSParserLogicException
        /// "LexerScannerInitFail" when it cannot.
        void StartScanner();

        /// Builds the tree: a common SELECT without the grammar's automaton, every other
        /// statement (and one the common road declined, from its start again) by the grammar.
        /// The grammar's result.
        int BuildTree();

        /// BuildTree's grammar road, out of line: a common SELECT runs none of it. After the
        /// common road declined, what it made and read is forgotten first.
        [[gnu::noinline]] int BuildTreeByGrammar(bool in_isDeclined);

        DSI::IConnection* m_connection;
        /// Null until the parse first asks for the scanner.
        std::unique_ptr<PSLexer> m_lexer;
        PSLimitChecker* m_limitChecker;
        std::string m_sqlText;
        std::uint16_t m_nextParamIndex = 1;
        PSParserErrorData m_errorData;
        bool m_badAlloc = false;
        bool m_commonSelectRoad = true;
        bool m_tookCommonSelectRoad = false;
        /// The token texts of the parse running (node texts are copied into the tree's arena).
        PSNodeArena m_tokenTexts;
        PSNodeArena* m_nodeArena = nullptr;
    };
}

/// The grammar's error report: records the key (or the parser's own text) at the location's
/// last column. Never throws and never stops the process; memory exhaustion is recorded.
void pserror(PSLTYPE* in_yyllocp, Kelvo::SQLEngine::PSAbstractParseTreeBuilder* in_ptBuilder, const char* in_errMsgKey);
