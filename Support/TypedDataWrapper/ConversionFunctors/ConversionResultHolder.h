#pragma once

#include <memory>

#include "Support/TypedDataWrapper/IConversionListener.h"

namespace Kelvo::Support
{
    /// The listener a single-value conversion hands its body: it keeps a copy of the last
    /// result posted (a later post replaces an earlier one), which the caller takes over
    /// afterwards. One conversion at a time uses it.
    class ConversionResultHolder : public IConversionListener
    {
    public:
        ConversionResultHolder() = default;
        ~ConversionResultHolder() override;

        ConversionResultHolder(const ConversionResultHolder&) = delete;
        ConversionResultHolder& operator=(const ConversionResultHolder&) = delete;

        void PostWarning(const ConversionResult& in_result) override;

        /// The kept result, or null; the holder is empty afterwards.
        std::unique_ptr<ConversionResult> TakeResult() noexcept
        {
            return std::move(m_result);
        }

        /// The kept result without taking it, or null.
        const ConversionResult* GetResult() const noexcept
        {
            return m_result.get();
        }

    private:
        std::unique_ptr<ConversionResult> m_result;
    };
}
