#include "SQLEngine/Parser/PSLexer.h"

#include <utility>

#include "SQLEngine/Parser/Generated/PSFlexScanner.h"
#include "SQLEngine/Parser/PSParserException.h"
#include "Support/Assertions.h"

/// Puts the scanner back into its normal start state (defined with the scanner's rules).
void PSResetScannerState(yyscan_t in_scanner);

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

    void PSLexer::SetStringToParse(std::string in_text)
    {
        if (nullptr != m_bufferState)
        {
            ps_delete_buffer(static_cast<YY_BUFFER_STATE>(m_bufferState), m_scanner);
            m_bufferState = nullptr;
        }
        PSResetScannerState(m_scanner);
        try
        {
            in_text.push_back('\0');
            in_text.push_back('\0');
            m_buffer = std::move(in_text);
            m_bufferState = ps_scan_buffer(m_buffer.data(), m_buffer.size(), m_scanner);
            KELVO_ASSERT(nullptr != m_bufferState);
        }
        catch (...)
        {
            m_buffer.clear();
            KELVO_RETHROW();
        }
    }

    void PSThrowScannerFatalError(const char* in_message)
    {
        KELVO_THROW(PSParserLogicException(
            Support::kelvo_wstring(u"LexerFatalError"),
            {Support::LocalizableString(Support::kelvo_wstring(nullptr == in_message ? "" : in_message))}));
    }
}
