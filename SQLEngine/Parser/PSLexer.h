#pragma once

#include <memory>
#include <string>

#include "Support/TrackedMallocWrapper.h"

namespace Kelvo::SQLEngine
{
    class PSAbstractParseTreeBuilder;
}

union PSSTYPE;

/// A token's place in the statement: its first byte's column and 1 plus the bytes scanned
/// through its last (the columns count bytes from 1; the lines are not kept apart).
struct PSLTYPE
{
    int first_line;
    int first_column;
    int last_line;
    int last_column;
};

/// The scanner: the next token of the builder's statement, its value (a builder-owned
/// UTF-8 text, or null) and its byte location; 0 at the end of the input.
int pslex(PSSTYPE* io_value, PSLTYPE* io_location, void* in_scanner, Kelvo::SQLEngine::PSAbstractParseTreeBuilder* in_ptBuilder);

/// The next token as pslex reads it (code, value and place). The usual ones (white space, a
/// plain word, an integer, a character token no other rule starts with) are found from the
/// bytes without the scanner's automaton; any other token, and any text a rule before or
/// longer than theirs could also match, is read by pslex from where that left off.
int PSNextToken(PSSTYPE* io_value, PSLTYPE* io_location, void* in_scanner, Kelvo::SQLEngine::PSAbstractParseTreeBuilder* in_ptBuilder);

/// The next token by the scanner's rules (as pslex reads it: code, value and place), read
/// from a cursor into the text the scanner was pointed at (PSLexer::GetTextStart), which is
/// moved past it; the text is left whole. For a reader that cuts the usual tokens itself.
int PSScanByRulesAt(char** io_cursor, PSSTYPE* io_value, PSLTYPE* io_location, void* in_scanner, Kelvo::SQLEngine::PSAbstractParseTreeBuilder* in_ptBuilder);

namespace Kelvo::SQLEngine
{
    /// Owns the scanner of one statement: a reentrant scanner reading the statement's UTF-8
    /// text in place, whose every allocation goes through the lexer's own tracked allocator.
    class PSLexer
    {
    public:
        /// PSParserLogicException "LexerScannerInitFail" when the scanner cannot be made.
        PSLexer();

        PSLexer(const PSLexer&) = delete;
        PSLexer& operator=(const PSLexer&) = delete;

        ~PSLexer();

        /// A scanner for a statement: the one this thread kept from its last statement, else
        /// a new one (PSParserLogicException "LexerScannerInitFail" when it cannot be made).
        static std::unique_ptr<PSLexer> Take();

        /// Keeps the scanner for this thread's next statement, without the statement it read;
        /// deletes it when the thread keeps one already or is ending.
        static void Keep(std::unique_ptr<PSLexer> in_lexer) noexcept;

        /// Makes the scanner read a copy of the text from its start (two NULs are appended, as
        /// the scanner requires). On failure the text is dropped and the exception passes on.
        /// A scanner that read a text before is pointed at the copy only when first asked for
        /// (GetScanner): a reader that cuts every token itself never needs it.
        void SetStringToParse(const std::string& in_text);

        /// The scanner handle to pass to pslex, reading the text set last from its start when
        /// it has not been asked for since.
        void* GetScanner()
        {
            if (m_isTextUnset)
            {
                PointScannerAtText();
            }
            return m_scanner;
        }

        /// The copy of the text set last: its first byte, read in place (the scanner leaves it
        /// whole for a reader only between PSScanByRulesAt calls).
        char* GetTextStart()
        {
            return m_buffer.data();
        }

        /// The end of the copy of the text set (the first of the two NULs after it).
        const char* GetTextEnd() const
        {
            return m_buffer.data() + (m_buffer.size() - 2);
        }

        /// The place for pslex to set to the next token's; the place of the token read last
        /// is kept as the previous one.
        PSLTYPE* StartToken()
        {
            m_previousEnd = m_place.last_column;
            return &m_place;
        }

        /// The place of the token read last (where a syntax error is marked).
        PSLTYPE* GetPlace()
        {
            return &m_place;
        }

        /// The place of what the parser reduces: it ends where the last token taken into the
        /// rule ends, the token before the lookahead when the parser has read one. The place is
        /// the lexer's scratch copy, valid until the next call.
        PSLTYPE* GetRulePlace(bool in_lookaheadRead)
        {
            m_rulePlace = m_place;
            if (in_lookaheadRead)
            {
                m_rulePlace.last_column = m_previousEnd;
            }
            return &m_rulePlace;
        }

        /// The allocator of the scanner (and of the parser's stack).
        Support::TrackedMallocWrapper& GetAllocator()
        {
            return *m_scanExtra;
        }

    private:
        /// Forgets the statement read: the copy of the text goes unless it is small enough to
        /// keep for the next statement; the scanner's buffer state stays, to be pointed at the
        /// next text.
        void DropText() noexcept;

        /// Puts the scanner in its start state reading the copy of the text from its start.
        void PointScannerAtText();

        void* m_bufferState = nullptr;
        void* m_scanner = nullptr;
        std::string m_buffer;
        std::unique_ptr<Support::TrackedMallocWrapper> m_scanExtra;
        PSLTYPE m_place{1, 1, 1, 1};
        PSLTYPE m_rulePlace{1, 1, 1, 1};
        int m_previousEnd = 1;
        /// Whether a text was set that the scanner was not pointed at yet.
        bool m_isTextUnset = false;
    };

    /// What the scanner does on an internal failure: throws PSParserLogicException
    /// "LexerFatalError" with the scanner's text; the process never stops.
    [[noreturn]] void PSThrowScannerFatalError(const char* in_message);
}
