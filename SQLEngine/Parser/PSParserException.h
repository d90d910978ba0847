#pragma once

#include <cstdint>
#include <vector>

#include "SQLEngine/Common/SESqlEngineException.h"
#include "Support/kelvo_wstring.h"

namespace Kelvo::SQLEngine
{
    /// The empty message, made once: every parse's error data starts with a copy of it, which
    /// takes no text of its own. Inline: every statement's builder makes its error data, and
    /// the message is then a load where it is copied, not a call. Never destroyed, so a parse
    /// in a static's teardown still finds it.
    inline const Support::kelvo_wstring& PSEmptyErrorMessage()
    {
        static const Support::kelvo_wstring* const s_empty = new Support::kelvo_wstring(u"");
        return *s_empty;
    }

    /// The first error of one parse: its message and the 1-based byte position just past
    /// the offending token in the statement's UTF-8 text.
    struct PSParserErrorData
    {
        bool m_hasError = false;
        Support::kelvo_wstring m_message{PSEmptyErrorMessage()};
        std::int32_t m_errorPosition = 0;
    };

    /// A statement the parser refuses. Without message parameters the diagnostic is a
    /// general error (HY000), with them a syntax error (42000); always in the SQL engine's
    /// messages, without row or column.
    class PSParserException : public SESqlEngineException
    {
    public:
        PSParserException(const PSParserErrorData& in_errorData, const Support::kelvo_wstring& in_messageKey);

        PSParserException(
            const PSParserErrorData& in_errorData,
            const Support::kelvo_wstring& in_messageKey,
            const std::vector<Support::LocalizableString>& in_messageParams);

        ~PSParserException() override;

        const PSParserErrorData& GetErrorData() const
        {
            return m_errorData;
        }

    private:
        PSParserErrorData m_errorData;
    };

    /// A statement refused because its tree nests deeper than the later stages may walk on
    /// the thread's stack: a limit of the engine, not a statement the engine cannot read.
    class PSNestingTooDeepException : public PSParserException
    {
    public:
        using PSParserException::PSParserException;
    };

    /// A failure of the parser's own machinery (the scanner could not start or failed, the
    /// grammar stopped without a reason); a general error (HY000).
    class PSParserLogicException : public SESqlEngineException
    {
    public:
        explicit PSParserLogicException(const Support::kelvo_wstring& in_messageKey);

        PSParserLogicException(
            const Support::kelvo_wstring& in_messageKey,
            const std::vector<Support::LocalizableString>& in_messageParams);

        ~PSParserLogicException() override;
    };
}
