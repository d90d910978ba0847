#pragma once

#include <vector>

#include "Support/ErrorException.h"
#include "Support/IWarningListener.h"
#include "Support/PostingWarningListener.h"
#include "Support/PlatformAbstraction/Threading/CriticalSection.h"

namespace Kelvo::DSI
{
    class IWarningSource;

    /// The warning listener a statement carries while it runs a batch: errors posted
    /// meanwhile are held back, so that the batch can attribute them to the text that
    /// raised them, while warnings still reach the statement's own listener at once.
    ///
    /// Attached, it stands in for the statement's listener (which it keeps in m_wrapped);
    /// detached, it passes every post to the statement's current listener. The executor may
    /// post from any of its threads, so every operation runs under the interceptor's lock.
    class InterceptingWarningListener : public Support::PostingWarningListener
    {
    public:
        /// The statement (not owned) outlives the interceptor.
        explicit InterceptingWarningListener(IWarningSource* in_statement);

        ~InterceptingWarningListener() override;

        InterceptingWarningListener(const InterceptingWarningListener&) = delete;
        InterceptingWarningListener& operator=(const InterceptingWarningListener&) = delete;

        /// Takes the statement's listener (assertion "m_wrapped" when it has none) and
        /// registers the interceptor in its place. Must be detached ("!m_wrapped").
        void Attach();

        /// Forwards what is still pending, registers the statement's own listener again and
        /// forgets it. Must be attached ("m_wrapped").
        void Detach();

        bool IsAttached() const;

        /// Appends an error to the pending list.
        void AddPending(const Support::ErrorException& in_error);

        bool HasPending() const;

        /// The pending errors, in posting order; the list is left empty.
        std::vector<Support::ErrorException> TakePending();

        /// Posts the pending errors to the statement's own listener, the last posted first,
        /// and empties the list.
        void ForwardPending();

        // IWarningListener -----------------------------------------------------------------

        /// The locale of the statement's own listener; "en-US" while detached.
        const Support::kelvo_string& GetLocale() const override;

        /// Attached: the statement's locale is accepted (and ignored), any other is an
        /// internal error. Detached: ignored.
        void SetLocale(const Support::kelvo_string& in_locale) override;

    private:
        /// Takes the lock; an error is held back while attached (as the exception it makes),
        /// anything else is handed to the target.
        void Post(const Support::WarningPosting& in_posting) override;

        /// Under the lock: the listener posts go to when not intercepted.
        Support::IWarningListener& Target() const;

        void ForwardPendingLocked();

        IWarningSource* m_statement;

        /// The statement's own listener while attached; null while detached.
        Support::IWarningListener* m_wrapped;

        std::vector<Support::ErrorException> m_pending;

        mutable Support::CriticalSection m_lock;
    };
}
