#include "SQLEngine/Parser/PSLexer.h"

#include <utility>

#include "SQLEngine/Parser/Generated/PSFlexScanner.h"
#include "SQLEngine/Parser/PSParserException.h"
#include "Support/Assertions.h"
#include "SQLEngine/Parser/PSThreadKept.h"

/// Puts the scanner back into its normal start state (defined with the scanner's rules).
void PSResetScannerState(yyscan_t in_scanner);

/// Points the scanner's present buffer state at a text ending in two NULs, as yy_scan_buffer
/// does with a new one; false (nothing changed) when the state is not the scanner's present one.
bool PSScanBufferAgain(void* io_bufferState, char* in_base, yy_size_t in_size, yyscan_t in_scanner);

namespace Kelvo::SQLEngine
{
    PSLexer::PSLexer() : m_scanExtra(std::make_unique<Support::TrackedMallocWrapper>())
    {
        yyscan_t scanner = nullptr;
        if (0 != pslex_init_extra(m_scanExtra.get(), &scanner))
        {
            KELVO_THROW(PSParserLogicException(Support::kelvo_wstring(u"LexerScannerInitFail")));
        }
        KELVO_ASSERT(nullptr != scanner);
        m_scanner = scanner;
    }

    PSLexer::~PSLexer()
    {
        if (nullptr != m_bufferState)
        {
            ps_delete_buffer(static_cast<YY_BUFFER_STATE>(m_bufferState), m_scanner);
        }
        KELVO_ABORT_ASSERT(!pslex_destroy(m_scanner));
    }

    namespace
    {
        /// The copy of a statement's text a kept scanner may hold on to for the next one: a
        /// usual statement's, not a large one's.
        constexpr std::size_t KEPT_TEXT_CAPACITY = 16 * 1024;
    }

    std::unique_ptr<PSLexer> PSLexer::Take()
    {
        PSThreadKept* const kept = PSGetThreadKept();
        std::unique_ptr<PSLexer> lexer = (nullptr != kept) ? std::move(kept->m_lexer) : nullptr;
        return lexer ? std::move(lexer) : std::make_unique<PSLexer>();
    }

    void PSLexer::Keep(std::unique_ptr<PSLexer> in_lexer) noexcept
    {
        if (in_lexer)
        {
            in_lexer->DropText();
            // Kept when the thread keeps none yet (a nested statement's builder gives its
            // scanner back first); what cannot be kept is deleted here.
            PSThreadKept* const kept = PSGetThreadKept();
            if ((nullptr != kept) && !kept->m_lexer)
            {
                kept->m_lexer = std::move(in_lexer);
            }
        }
    }

    void PSLexer::DropText() noexcept
    {
        m_isTextUnset = false;
        // The buffer state stays for the next text (one allocation less per statement); it is
        // pointed at that text before the scanner reads again.
        if (m_buffer.capacity() > KEPT_TEXT_CAPACITY)
        {
            std::string().swap(m_buffer);
        }
        else
        {
            m_buffer.clear();
        }
    }

    void PSLexer::SetStringToParse(const std::string& in_text)
    {
        DropText();
        m_place = PSLTYPE{1, 1, 1, 1};
        m_previousEnd = 1;
        try
        {
            m_buffer.reserve(in_text.size() + 2);
            m_buffer.assign(in_text);
            m_buffer.push_back('\0');
            m_buffer.push_back('\0');
            m_isTextUnset = true;
            // A scanner's first text needs a buffer state of its own, whose failure is this
            // call's; later texts reuse it, which needs no memory.
            if (nullptr == m_bufferState)
            {
                PointScannerAtText();
            }
        }
        catch (...)
        {
            m_isTextUnset = false;
            std::string().swap(m_buffer);
            KELVO_RETHROW();
        }
    }

    void PSLexer::PointScannerAtText()
    {
        PSResetScannerState(m_scanner);
        if (!PSScanBufferAgain(m_bufferState, m_buffer.data(), m_buffer.size(), m_scanner))
        {
            if (nullptr != m_bufferState)
            {
                ps_delete_buffer(static_cast<YY_BUFFER_STATE>(m_bufferState), m_scanner);
                m_bufferState = nullptr;
            }
            m_bufferState = ps_scan_buffer(m_buffer.data(), m_buffer.size(), m_scanner);
        }
        KELVO_ASSERT(nullptr != m_bufferState);
        m_isTextUnset = false;
    }

    void PSThrowScannerFatalError(const char* in_message)
    {
        KELVO_THROW(PSParserLogicException(
            Support::kelvo_wstring(u"LexerFatalError"),
            {Support::LocalizableString(Support::kelvo_wstring(nullptr == in_message ? "" : in_message))}));
    }
}
