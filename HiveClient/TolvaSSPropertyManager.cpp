/*
 * Keeps a driver setting in step with a server-side property that statements can change. Before a
 * statement runs, its text is parsed for an assignment to the property's key; a value found is
 * parked in the execution context and the value lock is taken. After the run the value is applied
 * if the statement succeeded, and the lock is released. Opening a session marks the value as
 * stale, and a refresh then asks the server and reads the answer with the same parser. The value
 * lock spans a whole statement, while the state lock guards just the refresh flag.
 */
#include "HiveClient/TolvaSSPropertyManager.h"

#include <cstring>

#include "DSI/DSIMessageSource.h"
#include "HiveClient/ITolvaHiveClient.h"
#include "HiveClient/TolvaMessageText.h"
#include "HiveClient/TolvaQueryExecutionContext.h"
#include "Support/ErrorException.h"
#include "Support/KelvoLogging.h"

namespace Kelvo::Tolva
{
    using Support::CriticalSectionLock;

    namespace
    {
        constexpr const char* SSP_LOG_NAMESPACE = "Kelvo::QuarventisODBC";
        constexpr const char* SSP_LOG_CLASS = "QOTolvaSSPropertyManager";

        void SSPSkipBlanks(const char*& io_cursor, const char* in_end)
        {
            while ((io_cursor < in_end) && Support::IsBlank(*io_cursor))
            {
                ++io_cursor;
            }
        }

        /// Moves past the word when the text at the cursor begins with it; each character
        /// must equal the word's or its upper-case form.
        bool SSPSkipWord(const char*& io_cursor, const char* in_end, const char* in_word, std::size_t in_length)
        {
            // Checked first so that the loop below cannot read past the end of the text.
            if (static_cast<std::size_t>(in_end - io_cursor) < in_length)
            {
                return false;
            }
            for (std::size_t i = 0; i < in_length; ++i)
            {
                const char expected = in_word[i];
                // The match is one-sided: "a" in the word accepts "a" or "A", but "A" in the word
                // accepts only "A".
                const char upper = (('a' <= expected) && (expected <= 'z')) ? static_cast<char>(expected - 'a' + 'A')
                                                                              : expected;
                if ((io_cursor[i] != expected) && (io_cursor[i] != upper))
                {
                    return false;
                }
            }
            // The cursor moves only on a full match, so after a failure the caller can try another
            // word at the same place.
            io_cursor += in_length;
            return true;
        }

        bool SSPSkipWord(const char*& io_cursor, const char* in_end, const std::string& in_word)
        {
            return SSPSkipWord(io_cursor, in_end, in_word.data(), in_word.size());
        }
    }

    TolvaSSPropertyManager::TolvaSSPropertyManager(
        Support::ILogger* in_logger,
        TolvaSettings* in_settings,
        Support::SharedPtr<DSI::DSIMessageSource> in_messageSource)
        : m_settings(in_settings), m_logger(in_logger), m_messageSource(std::move(in_messageSource))
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_logger, SSP_LOG_NAMESPACE, SSP_LOG_CLASS);
    }

    TolvaSSPropertyManager::~TolvaSSPropertyManager()
    {
        KELVO_LOG_TRACE(m_logger, SSP_LOG_NAMESPACE, SSP_LOG_CLASS, "%s", "~QOTolvaSSPropertyManager");
    }

    // False lets NotifyExecBegin go on to parse the text; true would end it before a value is
    // parked or the lock taken.
    bool TolvaSSPropertyManager::HandleExecBegin(TolvaQueryExecutionContext&, ITolvaHiveClient*)
    {
        return false;
    }

    // True would make NotifyExecEnd return before it releases the value lock, so it does not fit a
    // statement for which NotifyExecBegin took that lock.
    bool TolvaSSPropertyManager::HandleExecEnd(TolvaQueryExecutionContext&)
    {
        return false;
    }

    // Returns a pointer into in_text, valid as long as that text is unchanged, or null when the
    // text does not assign the key. With the key "a.b", both "a.b=5" and "SET a.b=5" yield "5".
    const char* TolvaSSPropertyManager::GetSSPValue(const std::string& in_text) const
    {
        if (in_text.empty())
        {
            return nullptr;
        }
        const std::string& key = KeyName();
        const char* cursor = in_text.data();
        const char* const end = cursor + in_text.size();
        SSPSkipBlanks(cursor, end);
        if (!SSPSkipWord(cursor, end, key))
        {
            if (!SSPSkipWord(cursor, end, "set", 3))
            {
                return nullptr;
            }
            SSPSkipBlanks(cursor, end);
            if (!SSPSkipWord(cursor, end, key))
            {
                return nullptr;
            }
        }
        SSPSkipBlanks(cursor, end);
        // This also rejects longer names that begin with the key: for "a.bc=5" the cursor stands
        // at "c", not at the equals sign.
        if ((cursor == end) || ('=' != *cursor))
        {
            return nullptr;
        }
        // Blanks after the equals sign stay in the value. For "a.b=" the pointer is the end of the
        // text, which is an empty value and not null.
        return cursor + 1;
    }

    const std::string& TolvaSSPropertyManager::KeyName() const
    {
        // Every statement of the connection is read for the key: it is made once, not per
        // statement. Statements of several threads may be the first.
        if (!m_isKeyMade.load(std::memory_order_acquire))
        {
            const std::lock_guard<std::mutex> lock(m_keyMutex);
            // Looked at again under the mutex, since another thread may have made the key while
            // this one waited.
            if (!m_isKeyMade.load(std::memory_order_relaxed))
            {
                m_key = GetSSPKeyName();
                // Stored after the key is written; the release pairs with the acquire above, so a
                // thread that sees true can read m_key without the mutex.
                m_isKeyMade.store(true, std::memory_order_release);
            }
        }
        return m_key;
    }

    void TolvaSSPropertyManager::NotifyExecBegin(TolvaQueryExecutionContext& io_context, ITolvaHiveClient* in_client)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_logger, SSP_LOG_NAMESPACE, SSP_LOG_CLASS);
        if (HandleExecBegin(io_context, in_client))
        {
            return;
        }
        const std::string& text = io_context.GetStatementText();
        const char* const value = GetSSPValue(text);
        if (nullptr == value)
        {
            // An entry left in the context from before would make NotifyExecEnd release a lock
            // that this call did not take.
            io_context.m_pendingSSPValues.erase(this);
            return;
        }
        io_context.m_pendingSSPValues[this] = std::string(value, text.data() + text.size());
        // Raised before the lock is entered, so the count includes statements still waiting for
        // it.
        m_settingStatements.fetch_add(1, std::memory_order_acq_rel);
        // Held until NotifyExecEnd is called with the same context, so that call must follow even
        // when the statement fails. Other setting statements wait here meanwhile.
        m_valueLock.Enter();
    }

    void TolvaSSPropertyManager::NotifyExecEnd(TolvaQueryExecutionContext& io_context)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_logger, SSP_LOG_NAMESPACE, SSP_LOG_CLASS);
        if (HandleExecEnd(io_context))
        {
            return;
        }
        const auto pending = io_context.m_pendingSSPValues.find(this);
        if (io_context.m_pendingSSPValues.end() == pending)
        {
            return;
        }
        // Copied because the erase destroys the entry the iterator points to.
        const std::string value = pending->second;
        io_context.m_pendingSSPValues.erase(pending);
        // The lock goes whatever happens below, once the value is applied (or not).
        struct ValueLockRelease
        {
            Support::CriticalSection& m_lock;
            std::atomic<std::uint32_t>& m_settingStatements;
            ~ValueLockRelease()
            {
                // Lowered before the lock is left, so the next statement to enter no longer finds
                // this one in the count.
                m_settingStatements.fetch_sub(1, std::memory_order_release);
                m_lock.Leave();
            }
        } release{m_valueLock, m_settingStatements};
        // The value of a failed statement is dropped, and the driver's setting stays as it was.
        if (io_context.m_isSucceeded)
        {
            {
                // The inner block ends the state lock before the value is applied. The flag is
                // cleared because the statement itself has just told the driver the value.
                CriticalSectionLock lock(m_stateLock);
                m_isRefreshRequired = false;
            }
            ApplySettingsFromSSPValue(value);
        }
    }

    void TolvaSSPropertyManager::NotifyOpenSession()
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_logger, SSP_LOG_NAMESPACE, SSP_LOG_CLASS);
        CriticalSectionLock lock(m_stateLock);
        m_isRefreshRequired = true;
    }

    bool TolvaSSPropertyManager::IsRefreshRequired()
    {
        CriticalSectionLock lock(m_stateLock);
        return m_isRefreshRequired;
    }

    void TolvaSSPropertyManager::RefreshSSProperty(ITolvaHiveClient* in_client)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_logger, SSP_LOG_NAMESPACE, SSP_LOG_CLASS);
        // IsRefreshRequired gives up the state lock before it returns, so the lock is not held
        // during the call to the server.
        if (!IsRefreshRequired() || !IsSSPRefreshSupported())
        {
            return;
        }
        const std::string key = GetSSPKeyName();
        try
        {
            const std::string answer = in_client->GetServerSideProperty(key);
            const char* const value = GetSSPValue(answer);
            // Without a readable assignment in the answer the refresh flag stays set, so the next
            // call asks again. The same holds when an exception ends the attempt.
            if (nullptr != value)
            {
                ApplySettingsFromSSPValue(std::string(value, answer.data() + answer.size()));
                CriticalSectionLock lock(m_stateLock);
                m_isRefreshRequired = false;
            }
        }
        catch (const Support::ErrorException& e)
        {
            // The error is logged and goes no further, so a failed refresh does not fail the
            // caller.
            KELVO_LOG_DEBUG(m_logger, SSP_LOG_NAMESPACE, SSP_LOG_CLASS, "Error occured while getting server side property %s: %s",
                            key.c_str(), RenderErrorTextEnUS(e, m_messageSource.Get()).c_str());
        }
        catch (...)
        {
            // A server-side property that cannot be read leaves the driver's own value in force.
            KELVO_LOG_DEBUG(m_logger, SSP_LOG_NAMESPACE, SSP_LOG_CLASS,
                            "Unknown error occured while getting server side property %s.", key.c_str());
        }
    }
}
