#pragma once

// Shared checks of the value-class tests: which Support error a call raised and with which
// parameters.

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Support/ErrorException.h"
#include "Support/TypedDataWrapper/TDWTimestamp.h"
#include "Support/kelvo_wstring.h"

namespace Kelvo::Support::Testing
{
    /// A timestamp with any fields, also ones no valid value has (second 61, year 10000),
    /// which the checking constructor refuses.
    inline TDWTimestamp RawTimestamp(std::int16_t in_year, std::uint16_t in_month, std::uint16_t in_day, std::uint16_t in_hour,
                                     std::uint16_t in_minute, std::uint16_t in_second, std::uint32_t in_fraction)
    {
        TDWTimestamp value;
        value.Year = in_year;
        value.Month = in_month;
        value.Day = in_day;
        value.Hour = in_hour;
        value.Minute = in_minute;
        value.Second = in_second;
        value.Fraction = in_fraction;
        return value;
    }

    /// The message key and parameters of the ErrorException that in_call raises; the key
    /// "<none>" when it raises nothing, "<other>" for another exception type.
    struct RaisedError
    {
        std::string m_key;
        std::vector<std::string> m_parameters;
    };

    inline RaisedError CatchError(const std::function<void()>& in_call)
    {
        try
        {
            in_call();
        }
        catch (const ErrorException& e)
        {
            RaisedError result{e.GetMessageKeyOrText().GetAsUTF8(), {}};
            for (const kelvo_wstring& parameter : e.GetMessageParameters())
            {
                result.m_parameters.push_back(parameter.GetAsUTF8());
            }
            return result;
        }
        catch (...)
        {
            return RaisedError{"<other>", {}};
        }
        return RaisedError{"<none>", {}};
    }

    /// A date, time or timestamp set from text, a malformed text raising its error.
    template <typename T>
    T ParseValue(const std::string& in_text)
    {
        T value;
        value.Set(in_text.c_str(), in_text.size(), true);
        return value;
    }

    inline std::string RaisedKey(const std::function<void()>& in_call)
    {
        return CatchError(in_call).m_key;
    }

    /// The text of a std::exception that is not an ErrorException ("<none>" when nothing is
    /// raised).
    inline std::string RaisedStdText(const std::function<void()>& in_call)
    {
        try
        {
            in_call();
        }
        catch (const ErrorException&)
        {
            return "<ErrorException>";
        }
        catch (const std::exception& e)
        {
            return e.what();
        }
        return "<none>";
    }

    /// The sort key of a value, checking that GetSortKey fills exactly SORTKEY_LENGTH bytes.
    template <typename T>
    std::vector<unsigned char> SortKey(const T& in_value)
    {
        std::vector<unsigned char> key(T::SORTKEY_LENGTH);
        EXPECT_EQ(T::SORTKEY_LENGTH, in_value.GetSortKey(key.data(), key.size()));
        return key;
    }
}
