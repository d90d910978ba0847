/*
 * Gathers the parameters of an error message through a chain of calls, each returning the same
 * builder. The overloads for text, numbers and raw buffers turn their argument into a
 * LocalizableString and pass it to the one overload that appends to m_parameters, so the order of
 * the calls is the order of the parameters.
 */
#include "Support/LocalizableStringVecBuilder.h"

#include "Support/TypedDataWrapper/NumberConverter.h"

namespace Kelvo::Support
{
    LocalizableStringVecBuilder::LocalizableStringVecBuilder(std::uint32_t in_expectedCount)
    {
        // Reserves capacity only: the list stays empty, and adding more parameters than announced
        // still works at the cost of a reallocation.
        m_parameters.reserve(in_expectedCount);
    }

    LocalizableStringVecBuilder& LocalizableStringVecBuilder::AddParameter(const LocalizableString& in_parameter)
    {
        // The single place where the list grows; the other overloads end here.
        m_parameters.push_back(in_parameter);
        return *this;
    }

    LocalizableStringVecBuilder& LocalizableStringVecBuilder::AddParameter(const kelvo_wstring& in_parameter)
    {
        return AddParameter(LocalizableString(in_parameter));
    }

    LocalizableStringVecBuilder& LocalizableStringVecBuilder::AddParameter(const kelvo_string& in_parameter)
    {
        return AddParameter(LocalizableString(kelvo_wstring(in_parameter)));
    }

    LocalizableStringVecBuilder& LocalizableStringVecBuilder::AddParameter(const char* in_parameter)
    {
        return AddParameter(LocalizableString(kelvo_wstring(in_parameter)));
    }

    LocalizableStringVecBuilder& LocalizableStringVecBuilder::AddParameter(const std::u16string& in_parameter)
    {
        return AddParameter(LocalizableString(kelvo_wstring(in_parameter)));
    }

    LocalizableStringVecBuilder& LocalizableStringVecBuilder::AddParameter(double in_parameter)
    {
        return AddParameter(LocalizableString(NumberConverter::ConvertDoubleToWString(in_parameter)));
    }

    // A plain int converts equally well to double, unsigned and signed 64-bit, which makes the
    // call ambiguous, so callers convert it first.
    LocalizableStringVecBuilder& LocalizableStringVecBuilder::AddParameter(std::uint64_t in_parameter)
    {
        return AddParameter(LocalizableString(NumberConverter::ConvertUInt64ToWString(in_parameter)));
    }

    LocalizableStringVecBuilder& LocalizableStringVecBuilder::AddParameter(std::int64_t in_parameter)
    {
        return AddParameter(LocalizableString(NumberConverter::ConvertInt64ToWString(in_parameter)));
    }

    LocalizableStringVecBuilder& LocalizableStringVecBuilder::AddParameter(
        const void* in_buffer,
        std::int32_t in_byteLength,
        EncodingType in_encoding)
    {
        return AddParameter(LocalizableString(kelvo_wstring(in_buffer, in_byteLength, in_encoding)));
    }

    LocalizableStringVecBuilder& LocalizableStringVecBuilder::AddParameter(const char16_t* in_parameter, std::int32_t in_count)
    {
        return AddParameter(LocalizableString(kelvo_wstring(in_parameter, in_count)));
    }
}
