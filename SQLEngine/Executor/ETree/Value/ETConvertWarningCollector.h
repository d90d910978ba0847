#pragma once

#include <vector>

#include "Support/ErrorException.h"
#include "Support/IWarningListener.h"
#include "Support/PostingWarningListener.h"
#include "Support/PlatformAbstraction/Threading/CriticalSection.h"

namespace Kelvo::SQLEngine
{
    /// Stands between a conversion node and its warning listener. While collecting, every
    /// posted error and warning is kept (as the exception the listener would have made) instead
    /// of being posted; Replay posts the kept ones, in order. Otherwise postings pass through.
    class ETConvertWarningCollector : public Support::PostingWarningListener
    {
    public:
        /// The listener is borrowed and may be null (postings are then dropped).
        explicit ETConvertWarningCollector(Support::IWarningListener* in_listener);

        ~ETConvertWarningCollector() override;

        void SetCollecting(bool in_isCollecting);

        /// Posts every kept diagnostic to the listener, in the order collected.
        void Replay();

        /// Forgets the kept diagnostics.
        void Clear();

        std::size_t GetCollectedCount();

        const Support::kelvo_string& GetLocale() const override;
        void SetLocale(const Support::kelvo_string& in_locale) override;

    private:
        struct Collected
        {
            Support::ErrorException m_exception;
            bool m_isError;
            /// The state a warning is posted with (its own unless given).
            Support::DiagState m_warningState;
        };

        /// Keeps the diagnostic when collecting (true), else leaves it to the caller to pass on.
        bool Collect(const Support::ErrorException& in_exception, bool in_isError, Support::DiagState in_warningState);

        /// Under the lock: keeps the exception the listener would have made when collecting,
        /// else passes the posting on to the listener.
        void Post(const Support::WarningPosting& in_posting) override;

        Support::CriticalSection m_criticalSection;
        Support::IWarningListener* m_listener;
        std::vector<Collected> m_collected;
        bool m_isCollecting = false;
    };
}
