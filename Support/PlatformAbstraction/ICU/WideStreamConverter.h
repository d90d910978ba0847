#pragma once

#include <cstdint>
#include <vector>

#include "Support/PlatformAbstraction/ICU/AbstractWideStreamConverter.h"

struct UConverter;

namespace Kelvo::Support
{
    /// The stream converter for any encoding pair, over two ICU converters: the source is
    /// decoded into a UTF-16 pivot of 7168 units at a time, which is encoded into the output
    /// in bulk up to one character before the end of each output buffer and unit by unit
    /// after that.
    ///
    /// Without a NUL, output buffers are filled to the last byte and a character may be
    /// split between two buffers (ICU keeps the bytes that did not fit). With a NUL, every
    /// buffer holds whole characters only: the first bytes of a character that did not fit
    /// are taken back from the output and written first into the next buffer. In a stateful
    /// encoding the character keeps its escape sequences with it, so a buffer needs room
    /// for those too. A UTF-16 buffer with a NUL is the exception: it is filled to its last
    /// whole unit and may end with the high half of a surrogate pair.
    class WideStreamConverter : public AbstractWideStreamConverter
    {
    public:
        /// Fails with "ICUCreateUConverterErr" naming the side whose converter cannot be
        /// opened.
        WideStreamConverter(EncodingType in_sourceEnc, EncodingType in_targetEnc, bool in_nulTerminate);

        ~WideStreamConverter() override;

        WideStreamConverter(const WideStreamConverter&) = delete;
        WideStreamConverter& operator=(const WideStreamConverter&) = delete;

        void Reset() override;

        bool HasPendingSource() const override;

        /// UTF-16 units decoded into the pivot at a time.
        static constexpr std::int32_t PIVOT_SIZE = 7168;

    protected:
        void DoConvert() override;

        void DoConvertWithNul() override;

    private:
        /// Decodes the rest of the source chunk into the emptied pivot.
        void FillPivot();

        /// Encodes the pivot (refilling it from the source) into the output up to in_limit;
        /// true when the output is full.
        bool ConvertPivot(unsigned char* in_limit);

        /// Encodes the text before in_limit unit by unit, so that a character that does not
        /// fit can be taken back whole; ends the buffer.
        void ConvertCarefully(unsigned char* in_limit);

        /// One call of the target converter on the pivot up to in_sourceLimit.
        int EncodePivot(const char16_t* in_sourceLimit, unsigned char* in_limit);

        /// Moves what was written since in_stepStart back out of the output into
        /// m_targetPartialBuffer.
        void TakeBackPartial(unsigned char* in_stepStart);

        /// True while the source can still add to the pivot.
        bool CanRefill() const;

        /// True when the pivot up to in_sourceLimit ends the whole text, so that the target
        /// converter may be flushed.
        bool IsEndOfText(const char16_t* in_sourceLimit) const;

        /// Passes success and overflow; throws "ICUEncodingError" for bad input and
        /// "ICUConvError" for anything else.
        void CheckError(int in_status) const;

        UConverter* m_sourceConverter = nullptr;
        UConverter* m_targetConverter = nullptr;

        char16_t m_pivot[PIVOT_SIZE];
        char16_t* m_pivotRead;
        char16_t* m_pivotWrite;

        /// The most bytes one encoding step can write, and so the most taken back.
        std::int32_t m_takeBackLimit = 0;
        std::vector<unsigned char> m_targetPartialBuffer;
        std::int32_t m_targetPartialCount = 0;

        // The source converter was last called with flushing.
        bool m_sourceFlushed = false;
    };
}
