/*
 * Gathers a component id, a message key and parameters, and turns them into a diagnostic. The key
 * doubles as the state of the builder: NULL means spent, and AddParameter and Build test it before
 * they change anything. The typed AddParameter overloads wrap their argument as a literal text and
 * end in the LocalizableString overload, which alone tests the state and appends.
 */
#include "Support/LocalizableDiagnosticBuilder.h"

#include <utility>

#include "Support/Exceptions/InvalidOperationException.h"
#include "Support/LocalizableStringVecBuilder.h"
#include "tools/kelvo_trace.h"

namespace Kelvo::Support
{
    LocalizableDiagnosticBuilder::LocalizableDiagnosticBuilder(
        std::int32_t in_componentId,
        const kelvo_wstring& in_messageKey,
        std::uint32_t in_expectedParameterCount) :
        m_messageKey(in_messageKey),
        m_componentId(in_componentId)
    {
        // Refusing a NULL key here means that a NULL key found later can only come from a Build
        // that moved it out.
        if (m_messageKey.IsNull())
        {
            ThrowInvalidOperation("LocalizableDiagnosticBuilder::LocalizableDiagnosticBuilder", __LINE__);
        }
        m_parameters.reserve(in_expectedParameterCount);
    }

    LocalizableDiagnosticBuilder& LocalizableDiagnosticBuilder::AddParameter(const LocalizableString& in_parameter)
    {
        if (m_messageKey.IsNull())
        {
            ThrowInvalidOperation("LocalizableDiagnosticBuilder::AddParameter", __LINE__);
        }
        m_parameters.push_back(in_parameter);
        return *this;
    }

    LocalizableDiagnosticBuilder& LocalizableDiagnosticBuilder::AddParameter(const kelvo_wstring& in_parameter)
    {
        return AddParameter(LocalizableString(in_parameter));
    }

    // The conversion to UTF-16 runs before the state test, so on a spent builder a failing
    // conversion is reported first.
    LocalizableDiagnosticBuilder& LocalizableDiagnosticBuilder::AddParameter(const kelvo_string& in_parameter)
    {
        return AddParameter(LocalizableString(kelvo_wstring(in_parameter)));
    }

    LocalizableDiagnosticBuilder& LocalizableDiagnosticBuilder::AddParameter(const char* in_parameter)
    {
        return AddParameter(LocalizableString(kelvo_wstring(in_parameter)));
    }

    LocalizableDiagnosticBuilder& LocalizableDiagnosticBuilder::AddParameter(
        const void* in_buffer,
        std::int32_t in_byteLength,
        EncodingType in_encoding)
    {
        return AddParameter(LocalizableString(kelvo_wstring(in_buffer, in_byteLength, in_encoding)));
    }

    LocalizableDiagnosticBuilder& LocalizableDiagnosticBuilder::AddParameter(const char16_t* in_parameter, std::int32_t in_count)
    {
        return AddParameter(LocalizableString(kelvo_wstring(in_parameter, in_count)));
    }

    LocalizableDiagnostic LocalizableDiagnosticBuilder::Build(bool in_keep)
    {
        if (m_messageKey.IsNull())
        {
            ThrowInvalidOperation("LocalizableDiagnosticBuilder::Build", __LINE__);
        }
        if (in_keep)
        {
            // The diagnostic gets its own copy of the list, so parameters added to the builder
            // afterwards don't show up in it.
            return LocalizableDiagnostic(m_componentId, m_messageKey, m_parameters);
        }
        // The moved-from key is NULL: the builder is spent.
        LocalizableDiagnostic diagnostic(m_componentId, std::move(m_messageKey), std::move(m_parameters));
        // A moved-from vector is valid but its content is unspecified; clearing it gives a
        // definite empty state.
        m_parameters.clear();
        return diagnostic;
    }

    void LocalizableDiagnosticBuilder::ThrowInvalidOperation(const char* in_operation, int in_line) const
    {
        // Uses the separate vector builder, since this one refuses parameters while its key is
        // NULL. The exception carries operation, file and line in that order; the line is that of
        // the failed test, passed in by the caller.
        LocalizableStringVecBuilder parameters(3);
        parameters.AddParameter(kelvo_wstring::CreateFromUTF8(in_operation))
            .AddParameter(kelvo_wstring::CreateFromUTF8(__FILE__))
            .AddParameter(static_cast<std::int64_t>(in_line));
        KELVO_THROW(InvalidOperationException(SupportError(KV_ERR_INVALID_OPR), std::move(parameters.GetParameters())));
    }
}
