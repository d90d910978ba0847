/*
 * Turns posted diagnostics into comparable text and sets up the shared objects that typed-data
 * code looks up. Each post overload of the listener reduces its arguments to one Record call, and
 * the lines pile up in posting order until Take hands them over and empties the list.
 * InstallTypedDataServices fills the empty singleton slots under one lock and leaves occupied ones
 * alone. MetadataFactory runs it first, so a test can ask for the factory without any setup of its
 * own.
 */
#pragma once

// Shared pieces of the value-holder, conversion-result, converter-factory, metadata and
// data-source tests: a warning listener that records what is posted, a conversion-flags
// source, and the process-wide typed-data services those classes reach.

#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Support/ErrorException.h"
#include "Support/IWarningListener.h"
#include "Support/LocalizableString.h"
#include "Support/SQLState.h"
#include "Support/TypedDataWrapper/IConversionFlagsSource.h"
#include "Support/TypedDataWrapper/SqlCDataTypeUtilities.h"
#include "Support/TypedDataWrapper/SqlDataFactory.h"
#include "Support/TypedDataWrapper/SqlDataTypeUtilities.h"
#include "Support/TypedDataWrapper/SqlTypeMetadataFactory.h"
#include "Support/SingletonWrapperT.h"
#include "Support/kelvo_wstring.h"

namespace Kelvo::Support::Testing
{
    /// Conversion flags with every flag off but the kept leading zero of numeric strings,
    /// which the test chooses.
    class ConversionFlags : public IConversionFlagsSource
    {
    public:
        // The choice is fixed for the object's lifetime, so a test that needs both settings makes
        // two objects.
        explicit ConversionFlags(bool in_keepLeadingZero) : m_keepLeadingZero(in_keepLeadingZero)
        {
        }

        bool KeepNumStringLeadingZero() const override
        {
            return m_keepLeadingZero;
        }

        bool TruncateNumStringZero() const override
        {
            return false;
        }

        bool PadLeadingIntervalField() const override
        {
            return false;
        }

        bool KeepTimestampStringFractionZero() const override
        {
            return false;
        }

        bool KeepTimeStringFractionZero() const override
        {
            return false;
        }

    private:
        bool m_keepLeadingZero;
    };

    /// Records every post as one line: "error|warning SQLSTATE component key-or-text
    /// [parameters] row column".
    class RecordingWarningListener : public IWarningListener
    {
    public:
        // Returns a reference to the member, so a later SetLocale changes what the caller sees
        // through it.
        const kelvo_string& GetLocale() const override
        {
            return m_locale;
        }

        // The locale is merely stored. Recorded lines hold message keys rather than translated
        // messages, so they don't depend on it.
        void SetLocale(const kelvo_string& in_locale) override
        {
            m_locale = in_locale;
        }

        void PostError(const ErrorException& in_error) override
        {
            // An exception's parameters are left out: the null pointer means the line gets no
            // brackets, even if the exception carries some.
            Record("error", StateOf(in_error), in_error.GetComponentId(), in_error.GetMessageKeyOrText(), nullptr,
                in_error.GetRowNumber(), in_error.GetColumnNumber());
        }

        void PostError(SQLState in_state, std::int32_t in_component, const kelvo_wstring& in_key, std::int32_t in_row,
            std::int32_t in_column) override
        {
            Record("error", in_state.GetCString(), in_component, in_key, nullptr, in_row, in_column);
        }

        void PostError(SQLState in_state, std::int32_t in_component, const kelvo_wstring& in_key,
            const std::vector<LocalizableString>& in_params, std::int32_t in_row, std::int32_t in_column) override
        {
            // Passing the address, and not null, makes the brackets appear even for an empty list,
            // which is recorded as "[]".
            Record("error", in_state.GetCString(), in_component, in_key, &in_params, in_row, in_column);
        }

        void PostError(DiagState in_state, std::int32_t in_component, const kelvo_wstring& in_key,
            std::int32_t in_row, std::int32_t in_column) override
        {
            // Going through SQLState gives a DiagState the same textual form as a state passed
            // directly, so expected lines look alike for both overloads. The temporary lives until
            // Record returns.
            Record("error", SQLState(in_state).GetCString(), in_component, in_key, nullptr, in_row, in_column);
        }

        void PostError(DiagState in_state, std::int32_t in_component, const kelvo_wstring& in_key,
            const std::vector<LocalizableString>& in_params, std::int32_t in_row, std::int32_t in_column) override
        {
            Record("error", SQLState(in_state).GetCString(), in_component, in_key, &in_params, in_row, in_column);
        }

        void PostErrorText(SQLState in_state, const kelvo_wstring& in_text, std::int32_t in_row,
            std::int32_t in_column) override
        {
            // Free text has no component, so -1 takes its place and the line keeps the same number
            // of fields.
            Record("error", in_state.GetCString(), -1, in_text, nullptr, in_row, in_column);
        }

        void PostErrorText(DiagState in_state, const kelvo_wstring& in_text, std::int32_t in_row,
            std::int32_t in_column) override
        {
            Record("error", SQLState(in_state).GetCString(), -1, in_text, nullptr, in_row, in_column);
        }

        void PostWarning(const ErrorException& in_warning, DiagState in_state) override
        {
            // The state passed in is recorded and the one inside the exception is ignored, unlike
            // in the overload that takes the exception alone.
            Record("warning", SQLState(in_state).GetCString(), in_warning.GetComponentId(),
                in_warning.GetMessageKeyOrText(), nullptr, in_warning.GetRowNumber(), in_warning.GetColumnNumber());
        }

        void PostWarningText(DiagState in_state, const kelvo_wstring& in_text, std::int32_t in_row,
            std::int32_t in_column) override
        {
            Record("warning", SQLState(in_state).GetCString(), -1, in_text, nullptr, in_row, in_column);
        }

        void PostWarningText(SQLState in_state, const kelvo_wstring& in_text, std::int32_t in_row,
            std::int32_t in_column) override
        {
            Record("warning", in_state.GetCString(), -1, in_text, nullptr, in_row, in_column);
        }

        void PostWarning(SQLState in_state, std::int32_t in_component, const kelvo_wstring& in_key,
            std::int32_t in_row, std::int32_t in_column) override
        {
            Record("warning", in_state.GetCString(), in_component, in_key, nullptr, in_row, in_column);
        }

        void PostWarning(SQLState in_state, std::int32_t in_component, const kelvo_wstring& in_key,
            const std::vector<LocalizableString>& in_params, std::int32_t in_row, std::int32_t in_column) override
        {
            Record("warning", in_state.GetCString(), in_component, in_key, &in_params, in_row, in_column);
        }

        void PostWarning(DiagState in_state, std::int32_t in_component, const kelvo_wstring& in_key,
            const std::vector<LocalizableString>& in_params, std::int32_t in_row, std::int32_t in_column) override
        {
            Record("warning", SQLState(in_state).GetCString(), in_component, in_key, &in_params, in_row, in_column);
        }

        void PostWarning(const ErrorException& in_warning) override
        {
            // With no separate state given, it is read from the exception in the same way as for
            // errors.
            Record("warning", StateOf(in_warning), in_warning.GetComponentId(), in_warning.GetMessageKeyOrText(),
                nullptr, in_warning.GetRowNumber(), in_warning.GetColumnNumber());
        }

        void PostWarning(DiagState in_state, std::int32_t in_component, const kelvo_wstring& in_key,
            std::int32_t in_row, std::int32_t in_column) override
        {
            Record("warning", SQLState(in_state).GetCString(), in_component, in_key, nullptr, in_row, in_column);
        }

        /// The recorded lines, cleared.
        std::vector<std::string> Take()
        {
            // Swapping with an empty vector hands over the lines without copying them and clears
            // the list in one step. A second call with no post in between returns an empty vector.
            std::vector<std::string> posts;
            posts.swap(m_posts);
            return posts;
        }

    private:
        // A custom state takes precedence; otherwise the DiagState is mapped to its SQLState text.
        // Returning a std::string copies the characters while the temporary SQLState still exists,
        // whereas a plain pointer could outlive it.
        static std::string StateOf(const ErrorException& in_error)
        {
            return in_error.HasCustomState() ? in_error.GetCustomState().GetCString()
                                             : SQLState(in_error.GetDiagState()).GetCString();
        }

        // Builds the line that tests compare. For example, kind "error", state "22003", component
        // 10, key "Overflow", parameters a and b, row 1 and column 2 give "error 22003 10 Overflow
        // [a,b] 1 2". Changing the order or spacing here breaks each expectation written against
        // it.
        void Record(const char* in_kind, const std::string& in_state, std::int32_t in_component,
            const kelvo_wstring& in_key, const std::vector<LocalizableString>* in_params, std::int32_t in_row,
            std::int32_t in_column)
        {
            std::string line = std::string(in_kind) + " " + in_state + " " + std::to_string(in_component) + " " +
                               in_key.GetAsUTF8();
            // Null means that the overload had no parameter list, which is different from an empty
            // one.
            if (nullptr != in_params)
            {
                line += " [";
                for (std::size_t i = 0; i < in_params->size(); ++i)
                {
                    // The comma goes before each parameter but the first, so none trails at the
                    // end.
                    line += (i ? "," : "") + (*in_params)[i].ToString().GetAsUTF8();
                }
                line += "]";
            }
            line += " " + std::to_string(in_row) + " " + std::to_string(in_column);
            m_posts.push_back(line);
        }

        kelvo_string m_locale = "en-US";
        // In posting order. No lock guards the list, so posts and Take must not run at the same
        // time on different threads.
        std::vector<std::string> m_posts;
    };

    /// Installs the process-wide typed-data services the holders and requests use (UTF-8
    /// and UTF-16LE database encodings); they stay installed for later tests.
    inline void InstallTypedDataServices()
    {
        // Test threads may make their first values at the same time: two installing at once
        // would each replace, and so delete, the instance the other had just returned.
        static std::mutex s_installing;
        // Held until the function returns, so that each check and the install that follows it are
        // one step for other callers.
        const std::lock_guard<std::mutex> installing(s_installing);
        // An instance that is already there is kept, because SetInstance would delete it while
        // others may still hold pointers to it.
        if (nullptr == SingletonWrapperT<SqlDataTypeUtilities>::GetInstanceIfSet())
        {
            SingletonWrapperT<SqlDataTypeUtilities>::SetInstance(new SqlDataTypeUtilities());
        }
        if (nullptr == SingletonWrapperT<SqlCDataTypeUtilities>::GetInstanceIfSet())
        {
            SingletonWrapperT<SqlCDataTypeUtilities>::SetInstance(new SqlCDataTypeUtilities());
        }
        // The encodings given here count only if the slot was empty. A factory installed earlier
        // keeps its own.
        if (nullptr == SingletonWrapperT<SqlTypeMetadataFactory>::GetInstanceIfSet())
        {
            SingletonWrapperT<SqlTypeMetadataFactory>::SetInstance(new SqlTypeMetadataFactory(ENC_UTF8, ENC_UTF16_LE));
        }
        if (nullptr == SingletonWrapperT<SqlDataFactory>::GetInstanceIfSet())
        {
            SingletonWrapperT<SqlDataFactory>::SetInstance(new SqlDataFactory());
        }
    }

    /// The process-wide SQL metadata factory.
    inline SqlTypeMetadataFactory& MetadataFactory()
    {
        // Must come first, since GetInstance throws when nothing has been installed.
        InstallTypedDataServices();
        // The reference stays valid until the installed factory is replaced or deleted, so don't
        // keep it across a SetInstance for this type.
        return *SingletonWrapperT<SqlTypeMetadataFactory>::GetInstance();
    }
}
