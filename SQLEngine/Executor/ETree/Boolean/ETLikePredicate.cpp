/*
 * Evaluates LIKE with a compiled matcher and a remembered result, both renewed only on demand. Two
 * dependency flags drive this: a raised pattern flag makes Evaluate fetch the escape and compile,
 * and either flag makes it match again. A flag is lowered only once its work has succeeded, so
 * evaluations that return early or fail to compile leave it raised. RegisterDependencies connects
 * the flags to the operands, without which later changes would go unnoticed.
 */
#include "SQLEngine/Executor/ETree/Boolean/ETLikePredicate.h"

#include "SQLEngine/AEProcessor/AETree/Boolean/AELikePredicate.h"
#include "SQLEngine/Common/SESqlErrorException.h"
#include "SQLEngine/Common/SEUtilities.h"
#include "SQLEngine/Executor/ETree/ETNodeVisitor.h"
#include "Support/Assertions.h"
#include "Support/TypedDataWrapper/SqlData.h"
#include "Support/TypedDataWrapper/SqlTypeMetadata.h"
#include "Support/PlatformAbstraction/ICU/IWStringConverter.h"
#include "Support/PlatformHooks.h"
#include "Support/kelvo_wstring.h"

namespace Kelvo::SQLEngine
{
    namespace
    {
        bool IsNullOrEmpty(const Support::SqlData* in_data)
        {
            return in_data->IsNull() || (0 == in_data->GetLength());
        }
    }

    // The SqlData pointers are taken once from the requests and used in every evaluation. The
    // requests are declared before them in the class, so they are already constructed at this
    // point.
    ETLikePredicate::ETLikePredicate(
        Support::SqlTypeMetadata* in_metadata,
        ETValueExprPtr in_matchValue,
        ETValueExprPtr in_pattern,
        ETValueExprPtr in_escape,
        Support::SharedPtr<DSI::ICollation> in_matcherFactory,
        bool in_emptyStringIsNull) :
        ETLikePredicateBase(std::move(in_matchValue), std::move(in_pattern)),
        m_matchValueRequest(in_metadata, true),
        m_patternRequest(in_metadata, true),
        m_matcherFactory(std::move(in_matcherFactory)),
        m_escape(std::move(in_escape)),
        m_matchValueSqlData(m_matchValueRequest.GetSqlData()),
        m_patternValueSqlData(m_patternRequest.GetSqlData()),
        m_emptyStringIsNull(in_emptyStringIsNull)
    {
        KELVO_ASSERT(!m_matcherFactory.IsNull());
        m_matchValueRequest.SetMaxSize(-1);
        m_patternRequest.SetMaxSize(-1);
        if (!m_escape.IsNull())
        {
            // The escape request exists exactly when there is an escape expression; Evaluate
            // relies on that when it tests one or the other.
            m_escapeRequest = std::make_unique<ETDataRequest>(in_metadata, true);
            m_escapeRequest->SetMaxSize(-1);
            m_escapeSqlData = m_escapeRequest->GetSqlData();
        }
        else
        {
            // Without an ESCAPE clause the backslash escapes, as on the server: "\%" is a
            // percent sign, "\\" a backslash, and any other use of it is refused.
            const char16_t backslash = u'\\';
            bool truncated = false;
            // The matcher takes the escape as raw bytes in the pattern's encoding, so the
            // backslash is converted once here: one byte in UTF-8, two in UTF-16.
            const std::int32_t length = Support::PlatformHooks::GetWStringConverter().ConvertFromWString(
                &backslash, 1, m_defaultEscape, static_cast<std::int32_t>(sizeof(m_defaultEscape)),
                m_patternValueSqlData->GetMetadata()->GetEncoding(), &truncated);
            KELVO_ASSERT(!truncated && (0 < length));
            m_defaultEscapeLength = static_cast<std::uint32_t>(length);
        }
        // CompilePattern passes on the pattern's encoding only, and IsMatch gets bare bytes of the
        // match value, so differing encodings would be compared as if they were the same.
        KELVO_ASSERT(
            m_patternValueSqlData->GetMetadata()->GetEncoding() == m_matchValueSqlData->GetMetadata()->GetEncoding());
    }

    ETLikePredicate::~ETLikePredicate() = default;

    void ETLikePredicate::AcceptVisitor(ETNodeVisitor* in_visitor)
    {
        KELVO_ASSERT(in_visitor);
        in_visitor->Visit(*this);
    }

    void ETLikePredicate::RegisterDependencies(AELikePredicate& in_aeNode)
    {
        // Pattern and escape share one flag because both go into the compiled matcher. The match
        // value has its own: for a column LIKE 'a%', a new row calls for another match but not
        // another compilation.
        m_patternListener.RegisterDependencies(in_aeNode.GetRightOperand(), nullptr);
        if (in_aeNode.HasEscapeCharacter())
        {
            m_patternListener.RegisterDependencies(in_aeNode.GetEscapeCharacter(), nullptr);
        }
        m_valueListener.RegisterDependencies(in_aeNode.GetLeftOperand(), nullptr);
    }

    void ETLikePredicate::Open()
    {
        ETLikePredicateBase::Open();
        if (!m_escape.IsNull())
        {
            try
            {
                m_escape->Open();
            }
            catch (...)
            {
                // The base operands are already open here and are closed again, so a failed Open
                // leaves neither of them open.
                ETLikePredicateBase::Close();
                KELVO_RETHROW();
            }
        }
    }

    void ETLikePredicate::Close()
    {
        ETLikePredicateBase::Close();
        if (!m_escape.IsNull())
        {
            m_escape->Close();
        }
    }

    bool ETLikePredicate::IsOpen() const
    {
        return ETLikePredicateBase::IsOpen() && (m_escape.IsNull() || m_escape->IsOpen());
    }

    void ETLikePredicate::Reset()
    {
        ETLikePredicateBase::Reset();
        if (!m_escape.IsNull())
        {
            m_escape->Reset();
        }
    }

    ETBoolean ETLikePredicate::Evaluate()
    {
        ClearRequestValue(m_matchValueRequest);
        ClearRequestValue(m_patternRequest);
        if (m_escapeRequest)
        {
            ClearRequestValue(*m_escapeRequest);
        }
        // Both flags are copied first. CompilePattern lowers the pattern flag, and without the
        // copy the match below would be skipped after a compilation.
        const bool patternChanged = m_patternListener.IsInvalidated();
        const bool valueChanged = m_valueListener.IsInvalidated();

        m_leftOperand->RetrieveData(m_matchValueRequest);
        m_rightOperand->RetrieveData(m_patternRequest);

        // This has to precede the NULL test, which would turn a pair of NULLs into UNKNOWN. With
        // the option on, '' LIKE NULL is TRUE, whereas '' LIKE 'a' goes on to the matcher and NULL
        // LIKE 'a' is UNKNOWN.
        if (m_emptyStringIsNull && IsNullOrEmpty(m_matchValueSqlData) && IsNullOrEmpty(m_patternValueSqlData))
        {
            return ET_TRUE;
        }
        if (m_matchValueSqlData->IsNull() || m_patternValueSqlData->IsNull())
        {
            return ET_UNKNOWN;
        }

        if (patternChanged)
        {
            if (!m_escape.IsNull())
            {
                // The escape is read only when a compilation is due. A NULL escape returns before
                // CompilePattern, so the pattern flag stays raised and the escape is read again
                // next time.
                m_escape->RetrieveData(*m_escapeRequest);
                if (m_escapeSqlData->IsNull())
                {
                    return ET_UNKNOWN;
                }
            }
            CompilePattern();
        }
        if (patternChanged || valueChanged)
        {
            // m_matcher is set by now: the pattern flag starts raised, so the first evaluation to
            // get this far has compiled.
            m_cachedResult = m_matcher->IsMatch(m_matchValueSqlData->GetBuffer(), m_matchValueSqlData->GetLength())
                                 ? ET_TRUE
                                 : ET_FALSE;
            // Lowered only when m_cachedResult belongs to the current value; the NULL returns
            // above leave the flag as it was.
            m_valueListener.SetInvalidated(false);
        }
        return m_cachedResult;
    }

    void ETLikePredicate::CompilePattern()
    {
        const void* escapeBytes = m_defaultEscape;
        std::uint32_t escapeLength = m_defaultEscapeLength;
        if (!m_escape.IsNull())
        {
            // The check comes before the bytes are used, so an escape of the wrong length is
            // reported as such and not as a bad sequence in the pattern.
            SECheckLikeEscapeCharacter(Support::kelvo_wstring(m_escapeSqlData));
            escapeBytes = m_escapeSqlData->GetBuffer();
            escapeLength = m_escapeSqlData->GetLength();
        }
        try
        {
            m_matcher = m_matcherFactory->CreateLikeMatcher(
                m_patternValueSqlData->GetBuffer(),
                m_patternValueSqlData->GetLength(),
                escapeBytes,
                escapeLength,
                m_patternValueSqlData->GetMetadata()->GetEncoding());
        }
        catch (const Support::ErrorException& e)
        {
            // A misplaced escape is the engine's refusal, reported with the server's state.
            if (Support::DIAG_INVALID_ESC_SQNCE != e.GetDiagState())
            {
                throw;
            }
            SETHROW_SQL_ERROR(SESqlError(SE_ERR_INVALID_ESC_SQNCE));
        }
        // Reached only after a successful compilation. A refused pattern keeps its flag raised, so
        // the next evaluation that gets here compiles again and does not fall back on an older
        // matcher.
        m_patternListener.SetInvalidated(false);
    }
}
