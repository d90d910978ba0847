#pragma once

// Small helpers shared by the tests of the wide string and the error model.

#include <cstdlib>
#include <functional>
#include <iostream>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Support/ErrorException.h"
#include "Support/PlatformAbstraction/ICU/ICUUtils.h"
#include "Support/kelvo_wstring.h"

namespace Kelvo::Support::TestHelpers
{
    /// A wide string of UTF-8 text, for short literals in expectations.
    inline kelvo_wstring W(const std::string& in_utf8)
    {
        return kelvo_wstring::CreateFromUTF8(in_utf8);
    }

    /// Whether a text (a captured trace, an exception's what()) holds the part.
    inline bool Contains(const std::string& in_text, const std::string& in_part)
    {
        return in_text.find(in_part) != std::string::npos;
    }

    /// The what() of the std::runtime_error a call throws (assertions throw one), or
    /// "<nothing thrown>".
    inline std::string WhatOf(const std::function<void()>& in_call)
    {
        try
        {
            in_call();
        }
        catch (const std::runtime_error& e)
        {
            return e.what();
        }
        return "<nothing thrown>";
    }

    /// "NULL" or the text in single quotes (UTF-8), for readable expectations.
    inline std::string Describe(const kelvo_wstring& in_string)
    {
        return in_string.IsNull() ? std::string("NULL") : "'" + in_string.GetAsUTF8() + "'";
    }

    /// The message key of an error, as UTF-8 text.
    inline std::string MessageKeyOf(const ErrorException& in_exception)
    {
        return in_exception.GetLocalizableDiagnostic().GetMessageKey().GetAsUTF8();
    }

    /// The message parameters of an error, as UTF-8 texts.
    inline std::vector<std::string> MessageParametersOf(const ErrorException& in_exception)
    {
        std::vector<std::string> parameters;
        for (const kelvo_wstring& parameter : in_exception.GetMessageParameters())
        {
            parameters.push_back(parameter.GetAsUTF8());
        }
        return parameters;
    }

    /// Runs a check in a fresh process (the process-wide encodings and the locale cache
    /// start unset there). The check returns an empty text on success, else what failed.
    inline void RunInFreshProcess(const std::function<std::string()>& in_check)
    {
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        EXPECT_EXIT(
            {
                const std::string failures = in_check();
                std::cerr << failures;
                std::_Exit(failures.empty() ? 0 : 1);
            },
            ::testing::ExitedWithCode(0),
            "");
    }

    /// Sets the application ANSI encoding through the environment variable for the life of
    /// the object, then goes back to UTF-8.
    class ScopedAppEncoding
    {
    public:
        explicit ScopedAppEncoding(const char* in_name)
        {
            ::setenv("KELVO_APP_ANSI_ENCODING", in_name, 1);
            kelvo_wstring::InitializeAppCharEncoding();
        }

        ~ScopedAppEncoding()
        {
            ::setenv("KELVO_APP_ANSI_ENCODING", "UTF-8", 1);
            kelvo_wstring::InitializeAppCharEncoding();
            ::unsetenv("KELVO_APP_ANSI_ENCODING");
        }

        ScopedAppEncoding(const ScopedAppEncoding&) = delete;
        ScopedAppEncoding& operator=(const ScopedAppEncoding&) = delete;
    };
}
