#pragma once

#include "Support/PlatformAbstraction/ICU/AbstractWideStreamConverter.h"
#include "tools/PrintBuffer.h"
#include "tools/siconv.h"

namespace Kelvo::Support
{
    /// The stream converter over the fast transcoders, for pairs among UTF-8, UTF-16,
    /// UTF-32, Latin-1 and Windows-1252 that have a transcoder. UTF-8 input is decoded
    /// strictly.
    ///
    /// The start of a character cut by the end of a chunk waits in a small buffer for the
    /// next chunk. Without a NUL, output buffers are filled to the last byte: a converted
    /// character that does not fit is held back and its remaining bytes go first into the
    /// next buffer. With a NUL, every buffer holds whole characters only, except that a
    /// UTF-16 buffer is filled to its last whole unit and may end with a pair's high half.
    class SiconvStreamConverter : public AbstractWideStreamConverter
    {
    public:
        /// The pair must have a transcoder (assertion "m_siconvConv").
        SiconvStreamConverter(EncodingType in_sourceEnc, EncodingType in_targetEnc, bool in_nulTerminate);

        SiconvStreamConverter(const SiconvStreamConverter&) = delete;
        SiconvStreamConverter& operator=(const SiconvStreamConverter&) = delete;

        void Reset() override;

        bool HasPendingSource() const override;

    protected:
        void DoConvert() override;

        void DoConvertWithNul() override;

    private:
        /// Converts held and source bytes into the output; true when the output is full
        /// (the next character does not fit).
        bool DoSiconvConvert(PrintBuffer& io_output);

        /// Fills the output up to in_targetEndPtr to the last byte, splitting the last
        /// character when it does not fit.
        void DoSiconvConvertWithPartials(unsigned char* in_targetEndPtr);

        int GetFlags() const;

        siconv_fn m_siconvConv;

        // The bytes of a source character that is not complete yet.
        char m_unconvertedArea[7];
        PrintBuffer m_unconvertedBuff;

        // The bytes of a converted character that did not fit the output buffer.
        char m_convertedArea[16];
        PrintBuffer m_convertedBuff;
    };
}
