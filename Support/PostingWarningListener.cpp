#include "Support/PostingWarningListener.h"

#include "Support/ErrorException.h"
#include "Support/LocalizableString.h"

namespace Kelvo::Support
{
    WarningPosting::WarningPosting(
        bool in_isError, const ErrorException& in_exception, const DiagState* in_warningState) :
        m_isError(in_isError),
        m_form(Form::EXCEPTION),
        m_exception(&in_exception),
        m_diagState(in_warningState)
    {
    }

    WarningPosting::WarningPosting(
        bool in_isError,
        Form in_form,
        const SQLState* in_customState,
        const DiagState* in_diagState,
        std::int32_t in_componentId,
        const kelvo_wstring& in_text,
        const std::vector<LocalizableString>* in_params,
        std::int32_t in_rowNumber,
        std::int32_t in_columnNumber) :
        m_isError(in_isError),
        m_form(in_form),
        m_customState(in_customState),
        m_diagState(in_diagState),
        m_componentId(in_componentId),
        m_text(&in_text),
        m_params(in_params),
        m_rowNumber(in_rowNumber),
        m_columnNumber(in_columnNumber)
    {
    }

    // The keyed and text forms differ only in their state's type: one call site each, with
    // the state the posting was made with.
    template <typename State>
    ErrorException WarningPosting::MakeWithState(State in_state, std::int32_t in_textNativeError) const
    {
        if (Form::TEXT == m_form)
        {
            return ErrorException(
                in_state, PREFORMATTED_MESSAGE, in_textNativeError, *m_text, m_rowNumber, m_columnNumber);
        }
        if (nullptr != m_params)
        {
            return ErrorException(in_state, m_componentId, *m_text, *m_params, m_rowNumber, m_columnNumber);
        }
        return ErrorException(in_state, m_componentId, *m_text, m_rowNumber, m_columnNumber);
    }

    template <typename State>
    void WarningPosting::PostWithState(IWarningListener& io_listener, State in_state) const
    {
        if (Form::TEXT == m_form)
        {
            if (m_isError)
            {
                io_listener.PostErrorText(in_state, *m_text, m_rowNumber, m_columnNumber);
            }
            else
            {
                io_listener.PostWarningText(in_state, *m_text, m_rowNumber, m_columnNumber);
            }
        }
        else if (nullptr != m_params)
        {
            if (m_isError)
            {
                io_listener.PostError(in_state, m_componentId, *m_text, *m_params, m_rowNumber, m_columnNumber);
            }
            else
            {
                io_listener.PostWarning(in_state, m_componentId, *m_text, *m_params, m_rowNumber, m_columnNumber);
            }
        }
        else if (m_isError)
        {
            io_listener.PostError(in_state, m_componentId, *m_text, m_rowNumber, m_columnNumber);
        }
        else
        {
            io_listener.PostWarning(in_state, m_componentId, *m_text, m_rowNumber, m_columnNumber);
        }
    }

    ErrorException WarningPosting::MakeException(std::int32_t in_textNativeError) const
    {
        if (Form::EXCEPTION == m_form)
        {
            return *m_exception;
        }
        return (nullptr != m_customState) ? MakeWithState(*m_customState, in_textNativeError)
                                          : MakeWithState(*m_diagState, in_textNativeError);
    }

    DiagState WarningPosting::WarningState(const ErrorException& in_made) const
    {
        // Only a posted exception carries a warning state apart from its own.
        if ((Form::EXCEPTION == m_form) && (nullptr != m_diagState))
        {
            return *m_diagState;
        }
        return in_made.GetDiagState();
    }

    void WarningPosting::PostTo(IWarningListener& io_listener) const
    {
        if (Form::EXCEPTION == m_form)
        {
            if (m_isError)
            {
                io_listener.PostError(*m_exception);
            }
            else if (nullptr != m_diagState)
            {
                io_listener.PostWarning(*m_exception, *m_diagState);
            }
            else
            {
                io_listener.PostWarning(*m_exception);
            }
            return;
        }
        if (nullptr != m_customState)
        {
            PostWithState(io_listener, *m_customState);
        }
        else
        {
            PostWithState(io_listener, *m_diagState);
        }
    }
}
