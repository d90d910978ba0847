/*
 * Reads an XML file of error messages piece by piece through Expat and hands each finished message
 * to a sink. The constructor opens the way by loading the first piece; ParseXMLFile then feeds
 * pieces to Expat, whose callbacks go through the static trampolines to the handlers, and these
 * move m_state from outside to messages, package and error and back. When the sink asks for a
 * pause the parser is suspended, ParseXMLFile returns true, and the next call resumes at that
 * place; false means the file is finished. Handler failures are logged and stop the parser, and
 * ParseXMLFile turns that into an exception.
 */
#include "DSI/ParserContext.h"

#include <stdexcept>

#include "DSI/DSIException.h"
#include "DSI/DSIMessageLog.h"
#include "DSI/IMessageSink.h"
#include "Support/Assertions.h"
#include "Support/ErrorException.h"
#include "Support/ErrorTrace.h"
#include "Support/PlatformAbstraction/IFile.h"
#include "Support/TypedDataWrapper/NumberConverter.h"
#include "tools/kelvo_trace.h"

namespace Kelvo::DSI
{
    using Support::kelvo_wstring;
    using Support::NumberConverter;

    namespace
    {
        constexpr const char* PARSER_CONTEXT_LOG_CLASS = "ParserContext";

        /// A message text from UTF-8 bytes.
        kelvo_wstring FromUTF8(const char* in_data, std::size_t in_length)
        {
            // The length is passed on because the collected character data has no terminating NUL.
            return kelvo_wstring::CreateFromUTF8(kelvo_string(in_data, in_length));
        }
    }

    // AutoSetter ---------------------------------------------------------------------------

    ParserContext::AutoSetter::AutoSetter(ParserContext& io_context, IMessageSink* in_sink) : m_context(io_context)
    {
        // One context serves one parse at a time: a sink that called ParseXMLFile on the same
        // context from OnMessage would be caught here.
        KELVO_ASSERT_MSG(!m_context.m_sink, "%s", "!m_context.m_sink");
        KELVO_ASSERT(in_sink);
        m_context.m_sink = in_sink;
    }

    ParserContext::AutoSetter::~AutoSetter()
    {
        KELVO_ABORT_ASSERT(m_context.m_sink);
        // Runs on every way out of ParseXMLFile, whether it returns or throws, so the context
        // never keeps a pointer to a sink that may be gone; the destructor of ParserContext relies
        // on this.
        m_context.m_sink = nullptr;
    }

    // ExpatMap -----------------------------------------------------------------------------

    ParserContext::ExpatMap::ExpatMap(const XML_Char** in_map) : m_map(in_map)
    {
        // Expat passes an array even for an element without attributes; it then holds just the
        // closing null.
        KELVO_ASSERT(in_map);
    }

    // Looks up an attribute by exact, case-sensitive name and returns null when it is absent. The
    // result points into Expat's memory, which is valid only during the callback, so the handlers
    // convert it before they return.
    const char* ParserContext::ExpatMap::Find(std::string_view in_name) const
    {
        // The array alternates names and values and ends with a null name, hence the step of two.
        // For Key, K1, NativeErrorCode, 5, null, a search for NativeErrorCode skips the first pair
        // and returns "5".
        for (const XML_Char** attribute = m_map; nullptr != attribute[0]; attribute += 2)
        {
            if (in_name == attribute[0])
            {
                return attribute[1];
            }
        }
        return nullptr;
    }

    // ParserContext ------------------------------------------------------------------------

    ParserContext::ParserContext(std::unique_ptr<Support::IFile> in_file, bool in_tagging)
        : m_file(std::move(in_file)), m_tagging(in_tagging)
    {
        KELVO_ASSERT_MSG(m_file, "%s", "!m_file.IsNull()");
        // Kept as UTF-8 because the log calls below format it with %s, and they still need it
        // after the file is closed.
        m_fileName = m_file->GetName().GetAsUTF8();

        // With no encoding given, Expat goes by the document's own declaration or byte order mark.
        // Whatever the input encoding is, the handlers receive UTF-8.
        m_parser = XML_ParserCreate(nullptr);
        if (nullptr == m_parser)
        {
            KELVO_THROW(DSIException(true,
                                     kelvo_wstring(u"Cannot create XML parser (XML_ParserCreate() returned NULL)."),
                                     DSI_INVALID_ERRORCODE));
        }
        // Expat keeps this address and gives it back to each trampoline, so the context must stay
        // where it was constructed for as long as the parser lives.
        XML_SetUserData(m_parser, this);
        XML_SetElementHandler(m_parser, &StartElementTrampoline, &EndElementTrampoline);
        XML_SetCharacterDataHandler(m_parser, &CharacterDataTrampoline);

        try
        {
            // A read error throws rather than looking like the end of the file.
            m_file->SetErrorMode(Support::ERRORMODE_THROW);
            // The first piece is loaded before any parse because ParseXMLFile parses first and
            // refills afterwards.
            FillBuffer();
            if ((0 == m_bufferFilled) && m_isFileDone)
            {
                DSIMessageLog::TraceAndLogError(nullptr, PARSER_CONTEXT_LOG_CLASS, "ParserContext",
                                                "Error message file '%s' was empty.", m_fileName.c_str());
                KELVO_THROW(std::runtime_error("Error message file was empty."));
            }
        }
        catch (...)
        {
            // The destructor does not run for an object whose constructor threw, so the parser has
            // to be freed here; the file is released by its own member.
            XML_ParserFree(m_parser);
            m_parser = nullptr;
            KELVO_RETHROW();
        }
    }

    ParserContext::~ParserContext()
    {
        // A context is only destroyed between parses; a running parse would still use it.
        KELVO_ABORT_ASSERT(!m_sink);
        // Must come before XML_ParserFree, since it still uses the parser. It also closes the file
        // when parsing was given up halfway, for instance after a suspension that was never
        // resumed.
        StopParser();
        XML_ParserFree(m_parser);
    }

    // Runs until the sink asks for a pause (true) or the document ends (false); one call may
    // deliver several messages if the sink keeps returning false from OnMessage. STATE_STOPPED is
    // final: after the end or a failure, a further call skips the loop and returns false.
    bool ParserContext::ParseXMLFile(IMessageSink* in_sink)
    {
        AutoSetter setter(*this, in_sink);
        while (STATE_STOPPED != m_state)
        {
            XML_Status status;
            // Tells whether the piece being parsed, or resumed, is the last one. FillBuffer at the
            // bottom of the loop may set m_isFileDone for the next piece, so the value belongs to
            // this round only.
            const bool isFinalPiece = m_isFileDone;
            if (PARSER_SUSPENDED == m_parserStatus)
            {
                // A suspended parser holds the unparsed rest itself and refuses new input through
                // XML_Parse, so it has to be resumed and the buffer is not passed again.
                status = XML_ResumeParser(m_parser);
            }
            else
            {
                // The piece after the last byte is empty; Expat is still told it is final,
                // so that a file whose size is a whole number of pieces ends properly.
                status = XML_Parse(m_parser, m_buffer, static_cast<int>(m_bufferFilled),
                                   m_isFileDone ? XML_TRUE : XML_FALSE);
            }

            // Covers malformed XML as well as a stop requested by StopParser from inside a
            // handler, which Expat also reports as an error. In the second case the real cause was
            // logged by the handler, and the caller gets the general exception below.
            if (XML_STATUS_ERROR == status)
            {
                m_state = STATE_STOPPED;
                const XML_Error error = XML_GetErrorCode(m_parser);
                // True only for the empty piece that follows the last byte. A document cut off
                // inside a short last piece has m_bufferFilled above 0 and takes the general path
                // with line number and Expat error instead.
                if (isFinalPiece && (0 == m_bufferFilled) && (PARSER_PARSING == m_parserStatus))
                {
                    // Only the end itself was left to parse: the file ended inside the
                    // document.
                    KELVO_THROW(std::runtime_error("unexpected EOF while parsing error message file."));
                }
                DSIMessageLog::TraceAndLogError(nullptr, PARSER_CONTEXT_LOG_CLASS, "ParseXMLFile",
                                                "Parsing error occurred at line %llu of file \"%s\": (%d) %s",
                                                GetCurrentLine(), m_fileName.c_str(), static_cast<int>(error),
                                                XML_ErrorString(error));
                KELVO_THROW(std::runtime_error("XML_Parse() failed while parsing error message file."));
            }
            if (XML_STATUS_SUSPENDED == status)
            {
                // The sink has its message; the rest of the piece waits in the parser.
                m_parserStatus = PARSER_SUSPENDED;
                return true;
            }

            // A resumed piece has now been used up, so the next round must feed new data with
            // XML_Parse again.
            m_parserStatus = PARSER_PARSING;
            if (isFinalPiece)
            {
                // A well-formed document without a package has delivered no message, so it is
                // treated as a wrong file and not as an empty one.
                if (!m_packageSeen)
                {
                    m_state = STATE_STOPPED;
                    KELVO_THROW(std::runtime_error("Error message file contained no package tag."));
                }
                m_state = STATE_STOPPED;
                break;
            }
            FillBuffer();
        }
        return false;
    }

    // Replaces the buffer with the next piece and notes whether the file is done. It may be called
    // only after the previous piece is fully parsed and while the file has more to give, since the
    // file is closed as soon as its end is seen.
    void ParserContext::FillBuffer()
    {
        KELVO_ASSERT_MSG(!m_isFileDone, "%s", "!m_isFileDone");
        // The size comes from sizeof, so m_buffer has to remain an array; with a pointer it would
        // yield the size of the pointer.
        const std::int64_t ret =
            m_file->Read(Support::ByteSpan(m_buffer, static_cast<std::uint32_t>(sizeof(m_buffer))));
        KELVO_ASSERT_MSG(ret >= 0, "%s", "ret >= 0");
        // Only a read of 0 bytes marks the end. This is the path of a file that fills its last
        // piece exactly: that piece was not known to be final, so an empty one follows it.
        if (0 == ret)
        {
            m_bufferFilled = 0;
            m_isFileDone = true;
        }
        else
        {
            KELVO_ASSERT_MSG(static_cast<std::uint64_t>(ret) <= sizeof(m_buffer), "%s", "ret <= sizeof(m_buffer)");
            m_bufferFilled = static_cast<std::size_t>(ret);
            if (m_bufferFilled < sizeof(m_buffer))
            {
                // A short read: either the end, or the rest of the piece comes now.
                const std::int64_t secondReadRet = m_file->Read(Support::ByteSpan(
                    m_buffer + m_bufferFilled, static_cast<std::uint32_t>(sizeof(m_buffer) - m_bufferFilled)));
                KELVO_ASSERT_MSG(secondReadRet >= 0, "%s", "secondReadRet >= 0");
                // Example: a first read of 100 bytes, less than the buffer holds, followed by a
                // read of 0 leaves 100 bytes marked as the final piece, which saves the extra
                // empty round.
                if (0 == secondReadRet)
                {
                    m_isFileDone = true;
                }
                else
                {
                    KELVO_ASSERT_MSG(static_cast<std::uint64_t>(secondReadRet) <= sizeof(m_buffer) - m_bufferFilled,
                                     "%s", "secondReadRet <= sizeof(m_buffer) - m_bufferFilled");
                    // The piece may still be short after two reads. That does no harm, since
                    // m_isFileDone stays false and the next call reads on.
                    m_bufferFilled += static_cast<std::size_t>(secondReadRet);
                }
            }
        }
        if (m_isFileDone)
        {
            m_file->Close();
        }
    }

    // Moves one level down when the expected element opens and stores its attributes for the
    // messages that follow. An element with an unknown name outside an error leaves the state
    // unchanged here, and its end tag is then rejected by EndElementHandler.
    void ParserContext::StartElementHandler(const char* in_name, const ExpatMap& in_attributes)
    {
        const std::string_view name(in_name);
        switch (m_state)
        {
            case STATE_OUTSIDE:
                if (g_messagesTag == name)
                {
                    m_state = STATE_IN_MESSAGES;
                }
                break;

            case STATE_IN_MESSAGES:
                if (g_packageTag == name)
                {
                    m_state = STATE_IN_PACKAGE;
                    // Set as soon as the tag is seen; if an attribute turns out to be missing, the
                    // parser is stopped and the parse fails for that reason.
                    m_packageSeen = true;
                    const char* defaultComponent = in_attributes.Find("DefaultComponent");
                    if (nullptr == defaultComponent)
                    {
                        OnMissingAttribute("ProcessPackage", g_packageTag, "DefaultComponent");
                        return;
                    }
                    const char* id = in_attributes.Find("ID");
                    if (nullptr == id)
                    {
                        OnMissingAttribute("ProcessPackage", g_packageTag, "ID");
                        return;
                    }
                    // Both values hold for every error element up to the next package: the default
                    // component fills in for a missing Component, and the ID goes to the sink with
                    // each message.
                    m_packageDefaultComponent = kelvo_wstring::CreateFromUTF8(defaultComponent);
                    m_componentId = NumberConverter::ConvertCStringToInt32(id, true);
                }
                break;

            case STATE_IN_PACKAGE:
                if (g_errorTag == name)
                {
                    m_state = STATE_IN_ERROR;
                    // The text of the previous message is still there, since the end tag only
                    // reads it; without this, messages would run together.
                    m_characterData.clear();
                    const char* key = in_attributes.Find("Key");
                    if (nullptr == key)
                    {
                        OnMissingAttribute("ProcessError", g_errorTag, "Key");
                        return;
                    }
                    m_key = kelvo_wstring::CreateFromUTF8(key);
                    const char* nativeErrorCode = in_attributes.Find("NativeErrorCode");
                    if (nullptr == nativeErrorCode)
                    {
                        OnMissingAttribute("ProcessError", g_errorTag, "NativeErrorCode");
                        return;
                    }
                    m_nativeErrorCode = NumberConverter::ConvertCStringToInt32(nativeErrorCode, true);
                    const char* component = in_attributes.Find("Component");
                    // A missing attribute is stored as a null string, which EndElementHandler
                    // takes as the sign to use the package's default. Assigning it each time also
                    // drops the component of the previous error.
                    m_component = (nullptr != component) ? kelvo_wstring::CreateFromUTF8(component) : kelvo_wstring();
                    const char* params = in_attributes.Find("Params");
                    // Checked for form; the marker count itself is not used.
                    m_parameterCount = (nullptr != params) ? NumberConverter::ConvertCStringToUInt16(params, true) : 0;
                }
                break;

            case STATE_IN_ERROR:
                // A message may hold plain text only. Nested markup ends the whole parse, because
                // its end tag would otherwise be taken for the end of the message.
                DSIMessageLog::TraceAndLogError(
                    nullptr, PARSER_CONTEXT_LOG_CLASS, "StartElementHandler",
                    "Unexpected nested element '%s' found under '%.*s' element in file '%s' line %llu", in_name,
                    static_cast<int>(g_errorTag.size()), g_errorTag.data(), m_fileName.c_str(), GetCurrentLine());
                StopParser();
                break;

            default:
                KELVO_ASSERT_MSG(false, "%s", "Shouldn't be stopped at this point.");
        }
    }

    // Moves one level up again; the end of an error element is also where a message is put
    // together and delivered. Exceptions thrown here go no further than EndElementTrampoline.
    void ParserContext::EndElementHandler(const char* in_name)
    {
        const std::string_view name(in_name);
        switch (m_state)
        {
            // Expat itself rejects an end tag without a matching start, so this is reached when
            // the start tag was passed over in STATE_OUTSIDE, for instance because the root
            // element has another name.
            case STATE_OUTSIDE:
            {
                const XML_Error error = XML_GetErrorCode(m_parser);
                DSIMessageLog::TraceAndLogError(nullptr, PARSER_CONTEXT_LOG_CLASS, "EndElementHandler",
                                                "Unexpected end tag '%s' occurred on line %llu of file \"%s\": (%d) %s",
                                                in_name, GetCurrentLine(), m_fileName.c_str(), static_cast<int>(error),
                                                XML_ErrorString(error));
                KELVO_THROW(std::runtime_error("Unexpected end tag."));
            }

            case STATE_IN_MESSAGES:
                KELVO_ASSERT_MSG(g_messagesTag == name, "%s", "g_messagesTag == in_name");
                m_state = STATE_OUTSIDE;
                break;

            case STATE_IN_PACKAGE:
                KELVO_ASSERT_MSG(g_packageTag == name, "%s", "g_packageTag == in_name");
                m_state = STATE_IN_MESSAGES;
                break;

            case STATE_IN_ERROR:
            {
                KELVO_ASSERT_MSG(g_errorTag == name, "%s", "g_errorTag == in_name");
                kelvo_wstring text;
                if (m_tagging)
                {
                    const kelvo_wstring* component = &m_component;
                    if (m_component.IsNull())
                    {
                        // Holds because a package without DefaultComponent stops the parser before
                        // any of its errors is read.
                        KELVO_ASSERT_MSG(!m_packageDefaultComponent.IsNull(), "%s",
                                         "!m_packageDefaultComponent.IsNull()");
                        component = &m_packageDefaultComponent;
                    }
                    text = kelvo_wstring(u"[") + *component + kelvo_wstring(u"] ");
                }
                else
                {
                    // Gives text a value that is not null before the code is appended.
                    text = kelvo_wstring::GetEmptyString();
                }
                // With component "Core", code 10 and text "Bad value", the result is "[Core] (10)
                // Bad value" with tagging and "(10) Bad value" without.
                text += kelvo_wstring(u"(") + NumberConverter::ConvertInt32ToWString(m_nativeErrorCode) +
                        kelvo_wstring(u") ");
                if (m_characterData.empty())
                {
                    // An empty message is still delivered, with just its prefix, so that its key
                    // can be found.
                    DSIMessageLog::LogDebug(PARSER_CONTEXT_LOG_CLASS, "EndElementHandler",
                                            "Message for messagekey '%s' in file '%s' is empty.",
                                            m_key.GetAsUTF8().c_str(), m_fileName.c_str());
                }
                else
                {
                    text += FromUTF8(m_characterData.data(), m_characterData.size());
                }

                KELVO_ASSERT_MSG(m_sink, "%s", "m_sink");
                // Changed before the sink is called, so that after a suspension the next tag is
                // read as part of the package.
                m_state = STATE_IN_PACKAGE;
                // True from the sink means it wants no more for now. The suspension takes effect
                // once this handler returns, and ParseXMLFile then returns true.
                if (m_sink->OnMessage(m_componentId, m_key, std::move(text), m_nativeErrorCode))
                {
                    SuspendParser();
                }
                break;
            }

            default:
                KELVO_ASSERT_MSG(false, "%s", "Shouldn't be stopped at this point.");
        }
    }

    void ParserContext::CharacterDataHandler(const char* in_data, int in_length)
    {
        switch (m_state)
        {
            case STATE_IN_ERROR:
                if (in_length > 0)
                {
                    // Expat may deliver one text in several calls, for example around an entity
                    // reference or a line break, and without a terminating NUL. The parts are
                    // therefore appended here and converted together at the end tag.
                    m_characterData.insert(m_characterData.end(), in_data, in_data + in_length);
                }
                break;
            case STATE_STOPPED:
                KELVO_ASSERT_MSG(false, "%s", "Shouldn't be stopped at this point.");
                break;
            default:
                // Layout between elements.
                break;
        }
    }

    // Logs the place and stops the parser. It returns normally, so the caller must return at once
    // and not go on with the null attribute.
    void ParserContext::OnMissingAttribute(const char* in_functionName, std::string_view in_element,
                                           const char* in_attribute)
    {
        DSIMessageLog::TraceAndLogError(nullptr, PARSER_CONTEXT_LOG_CLASS, in_functionName,
                                        "'%.*s' element with no '%s' attribute found in file '%s' line %llu",
                                        static_cast<int>(in_element.size()), in_element.data(), in_attribute,
                                        m_fileName.c_str(), GetCurrentLine());
        StopParser();
    }

    // Ends parsing for good and closes the file. It is called from handlers in the middle of a
    // parse and from the destructor, so a second call does nothing. It leaves m_state alone:
    // ParseXMLFile sets that when Expat reports the stop.
    void ParserContext::StopParser()
    {
        if (m_stopped)
        {
            return;
        }
        const XML_Status result = XML_StopParser(m_parser, XML_FALSE);
        if (XML_STATUS_OK != result)
        {
            // A parser that already finished cannot be stopped; nothing is lost.
            KELVO_TRACE(2, "Unexpected result from XML_StopParser: %d", static_cast<int>(result));
        }
        // FillBuffer has already closed the file if its end was reached.
        if (m_file->IsOpen())
        {
            try
            {
                m_file->Close();
            }
            catch (...)
            {
                // Closing a file that was only read: nothing is lost when it fails.
                KELVO_ERROR_TRACE();
            }
        }
        // From here on the trampolines drop whatever Expat still reports.
        m_stopped = true;
    }

    void ParserContext::SuspendParser()
    {
        // XML_TRUE makes the stop resumable. m_stopped is left unset and the file stays open if it
        // has more data, as both are needed when the parse continues.
        const XML_Status result = XML_StopParser(m_parser, XML_TRUE);
        KELVO_ASSERT_MSG(XML_STATUS_OK == result, "XML_StopParser(%p, 1) failed: %d", static_cast<void*>(m_parser),
                         static_cast<int>(XML_GetErrorCode(m_parser)));
    }

    // Must be called from within a catch block, because it reads the exception being handled. The
    // exception ends here: its text goes to the log, and the caller of ParseXMLFile sees only the
    // general parse failure.
    void ParserContext::OnHandlerException() noexcept
    {
        try
        {
            const kelvo_string text = Support::GetCurrentExceptionMessage().GetAsUTF8();
            DSIMessageLog::TraceAndLogError(nullptr, PARSER_CONTEXT_LOG_CLASS, "OnHandlerException",
                                            "Exception occured at line %lld of file '%s': %s",
                                            static_cast<long long>(GetCurrentLine()), m_fileName.c_str(), text.c_str());
        }
        catch (...)
        {
            // A failing log must not replace what the caller is doing; the trace keeps it.
            KELVO_TRACE(1, "Exception thrown during %s", "OnHandlerException");
        }
        StopParser();
    }

    unsigned long long ParserContext::GetCurrentLine() const
    {
        // The width of Expat's line type depends on how the library was built; the cast gives the
        // log formats one fixed type.
        return static_cast<unsigned long long>(XML_GetCurrentLineNumber(m_parser));
    }

    void XMLCALL ParserContext::StartElementTrampoline(void* in_userData, const XML_Char* in_name,
                                                       const XML_Char** in_attributes)
    {
        KELVO_ABORT_ASSERT(in_userData);
        ParserContext* const context = static_cast<ParserContext*>(in_userData);
        if (context->m_stopped)
        {
            // Expat may still report what it had in hand when it was stopped.
            return;
        }
        // Expat is C code, and an exception must not unwind through its frames. Each trampoline
        // therefore catches everything and turns it into a stopped parser.
        try
        {
            context->StartElementHandler(in_name, ExpatMap(in_attributes));
        }
        catch (...)
        {
            context->OnHandlerException();
        }
    }

    void XMLCALL ParserContext::EndElementTrampoline(void* in_userData, const XML_Char* in_name)
    {
        KELVO_ABORT_ASSERT(in_userData);
        ParserContext* const context = static_cast<ParserContext*>(in_userData);
        // After an element fails on a missing attribute, its end tag may still arrive if it was
        // written as an empty element; handling it would deliver a half-filled message.
        if (context->m_stopped)
        {
            return;
        }
        try
        {
            context->EndElementHandler(in_name);
        }
        catch (...)
        {
            context->OnHandlerException();
        }
    }

    void XMLCALL ParserContext::CharacterDataTrampoline(void* in_userData, const XML_Char* in_data, int in_length)
    {
        KELVO_ABORT_ASSERT(in_userData);
        ParserContext* const context = static_cast<ParserContext*>(in_userData);
        // Keeps text that arrives after a stop out of the handler, whose state still is the one in
        // which the failure happened.
        if (context->m_stopped)
        {
            return;
        }
        try
        {
            context->CharacterDataHandler(in_data, in_length);
        }
        catch (...)
        {
            context->OnHandlerException();
        }
    }
}
