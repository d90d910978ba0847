#pragma once

namespace Kelvo::Support
{
    /// The switches that shape the text of converted values, answered by each connection
    /// from its properties and by the driver for code without a connection.
    class IConversionFlagsSource
    {
    public:
        virtual ~IConversionFlagsSource() = default;

        /// Numeric text below 1 keeps its leading zero ("0.5", not ".5").
        virtual bool KeepNumStringLeadingZero() const = 0;

        /// Trailing fraction zeros of numeric text are removed.
        virtual bool TruncateNumStringZero() const = 0;

        /// The leading field of interval text is padded to its leading precision.
        virtual bool PadLeadingIntervalField() const = 0;

        /// A zero fraction of a timestamp is written.
        virtual bool KeepTimestampStringFractionZero() const = 0;

        /// A zero fraction of a time is written.
        virtual bool KeepTimeStringFractionZero() const = 0;
    };
}
